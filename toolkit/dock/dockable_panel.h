// The element base of panels a dock host shows, and whether a panel lets
// the decorative chrome style show through its sunken surfaces.
#pragma once

#include "toolkit/element/element.h"

namespace vx::ui::dock {

class DockablePanel : public Element {
 public:
  DockablePanel();
  ~DockablePanel() override;
};

// True when the element lies inside a dockable panel, high contrast is off,
// a named chrome style is in force and its panel transparency is above 0.001.
bool PanelChromeShowsThrough(const Element& element);

}  // namespace vx::ui::dock
