// Dockable panels and the chrome-style show-through test.
#include "toolkit/dock/dockable_panel.h"

#include <algorithm>

#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::dock {

DockablePanel::DockablePanel() {
  // Elements consult the test only once a dockable panel can exist.
  SetPanelChromeQuery(&PanelChromeShowsThrough);
}

DockablePanel::~DockablePanel() = default;

bool PanelChromeShowsThrough(const Element& element) {
  bool inside = false;
  for (const Element* e = &element; e; e = e->Parent())
    if (dynamic_cast<const DockablePanel*>(e)) {
      inside = true;
      break;
    }
  if (!inside || IsHighContrast()) return false;
  const Theme& theme = CurrentTheme();
  bool style_in_force =
      !theme.ChromeStyleName.empty() && theme.ChromeStyleAllowed && ChromeStyleEnabled() && ChromeStyleOverride();
  return style_in_force && std::clamp(theme.ChromeStyleAmount, 0.0f, 0.45f) > 0.001f;
}

}  // namespace vx::ui::dock
