// The adorner shown over a drop target while files are dragged over a
// window: the target highlighted in the accent (drop accepted) or the error
// colour (refused), and a pill with an icon and a message that says what
// dropping will do. Pointer input passes through it; hidden while it has no
// target.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "toolkit/element/element.h"

namespace vx::ui {

// 24 x 24 stroke icons of the pill: a folder with a plus (accepted) and a
// crossed circle (refused).
extern const char kFolderPlusIcon[];
extern const char kDropRefusedIcon[];

class FileDropAdorner : public Element {
 public:
  // Hidden, not hit-testable, named "File drop target".
  FileDropAdorner();
  ~FileDropAdorner() override;

  // A rectangle with area and a label: stored (nothing when all three are
  // unchanged), shown and repainted. Anything else hides the adorner and
  // forgets its target.
  void SetTarget(const Rect& target, std::uint32_t kind, std::wstring label);
  void Update(const Rect& target, std::uint32_t accepted, std::wstring message) {
    SetTarget(target, accepted, std::move(message));
  }

  // Fills whatever room it is given.
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  // The target in element coordinates.
  Rect Target;
  // Non-zero: the drop will be accepted.
  std::uint32_t Kind = 0;
  // What dropping will do (translated when drawn).
  std::wstring TargetLabel;
};

}  // namespace vx::ui
