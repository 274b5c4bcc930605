// The adorner shown over a drop target while files are dragged over a
// window: the target rectangle, a kind chosen by the owner and a label.
// Hidden while it has no target.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/element/element.h"

namespace vx::ui {

class FileDropAdorner : public Element {
 public:
  FileDropAdorner();
  ~FileDropAdorner() override;

  // A rectangle with area and a label: stored (nothing when all three are
  // unchanged), shown and repainted. Anything else hides the adorner and
  // forgets its target.
  void SetTarget(const Rect& target, std::uint32_t kind, std::wstring label);

  Rect Target;
  std::uint32_t Kind = 0;
  std::wstring TargetLabel;
};

}  // namespace vx::ui
