// The dock chrome values: how translucent dock panels are, how strong the
// chrome style's pattern is behind a group and how much sheen lies over it,
// taken from the current theme and cached per theme preset id, with the
// queries the dock painters and the element background pass make.
//
// The cache is process-wide and follows the preset id only: a theme change
// that keeps the id (a UI scale or accent change) does not reach it until
// ReloadDockChromeValues. UI thread only.
#pragma once

namespace vx::ui {
class Element;
}

namespace vx::ui::dock {

struct DockChromeValues {
  float translucency = 0;     // 0..0.45; above 0.001 panels leave their surface unpainted
  float patternStrength = 0;  // 0..40; handed to the chrome style behind a group
  float sheen = 0;            // 0..1; the light or dark overlay on a group
};

// Whether a named decorative chrome style is in force. The one place the dock
// decides it; everything else here asks through it.
bool ChromeStyleInForce();

// All zero with high contrast on or no chrome style in force; otherwise the
// cache, refreshed.
DockChromeValues CurrentDockChromeValues();
// False under the same two conditions; otherwise whether the refreshed
// translucency is above 0.001.
bool DockPanelsTranslucent();
// Whether a chrome style is in force, whatever the high-contrast mode.
bool DockChromeStyled();
// Whether an ancestor of the element (the element itself not counted) is a
// dockable panel and dock panels are translucent.
bool IsInTranslucentDockPanel(const Element& element);

// The cache, refreshed, without the high-contrast and style conditions.
DockChromeValues CachedDockChromeValues();
// When the preset id differs from the cached one (or nothing was taken
// yet), copies the current theme's values as they are and remembers the id.
void RefreshDockChromeValues();
// Takes the current theme's values, clamped, under the current preset id.
void ReloadDockChromeValues();
// Stores the values, clamped, under the current preset id; they stay until
// the preset id changes. A NaN value stores 0.
void SetDockChromeValues(const DockChromeValues& values);
// The current theme's values as they are, bypassing the cache.
DockChromeValues ThemeDockChromeValues();

}  // namespace vx::ui::dock
