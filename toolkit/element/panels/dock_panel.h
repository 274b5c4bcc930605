// The dock panel (children docked against the sides of the free space, one
// fill child taking the rest) and the anchor panel (children placed by their
// anchor placement records). Both take all the space offered to them.
#pragma once

#include <cstdint>

#include "toolkit/element/element.h"
#include "toolkit/element/panels/child_table.h"

namespace vx::ui {

// A dock side. Any other value: measured and arranged over the whole free
// space without using it up.
enum class Dock : std::uint32_t { Left = 0, Top = 1, Right = 2, Bottom = 3, Fill = 4, None = 5 };

class DockPanel : public Element {
 public:
  DockPanel();
  ~DockPanel() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  // Called at the end of every arrange with the rectangle it received.
  virtual void OnDockArranged(const Rect& content);

  void SetDock(const Element* child, Dock dock);
  // The child's side, Fill when it has none.
  Dock GetDock(const Element* child);

 private:
  ChildTable<Dock> docks_;
};

class AnchorPanel : public Element {
 public:
  AnchorPanel();
  ~AnchorPanel() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
};

}  // namespace vx::ui
