// The dock chrome values and their cache per theme preset id.
#include "toolkit/dock/dock_chrome.h"

#include <algorithm>
#include <string>

#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::dock {

namespace {

constexpr float kMaxTranslucency = 0.45f;
constexpr float kMaxPatternStrength = 40.0f;
constexpr float kMaxSheen = 1.0f;
constexpr float kOpaqueBelow = 0.001f;

struct Cache {
  DockChromeValues values;
  std::string preset_id;
  bool taken = false;  // the empty id of a custom theme is an id too
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Above the bound gives the bound; below 0, and NaN, give 0.
float ClampValue(float value, float upper) {
  if (!(value > 0)) return 0;
  return std::min(value, upper);
}

void Store(const DockChromeValues& values) {
  Cache& cache = TheCache();
  cache.values = {.translucency = ClampValue(values.translucency, kMaxTranslucency),
                  .patternStrength = ClampValue(values.patternStrength, kMaxPatternStrength),
                  .sheen = ClampValue(values.sheen, kMaxSheen)};
  cache.preset_id = CurrentThemePresetId();
  cache.taken = true;
}

// The nearest dockable panel at or above `element`, or null.
const DockablePanel* EnclosingPanel(const Element* element) {
  for (const Element* e = element; e; e = e->Parent())
    if (const auto* panel = dynamic_cast<const DockablePanel*>(e)) return panel;
  return nullptr;
}

}  // namespace

bool ChromeStyleInForce() {
  // The host's panels take the style's look (rounded, translucent) exactly
  // while the chrome styles report a style active.
  return ChromeStyleActive();
}

DockChromeValues CurrentDockChromeValues() {
  if (IsHighContrast() || !ChromeStyleInForce()) return {};
  return CachedDockChromeValues();
}

bool DockPanelsTranslucent() {
  if (IsHighContrast() || !ChromeStyleInForce()) return false;
  return CachedDockChromeValues().translucency > kOpaqueBelow;
}

bool DockChromeStyled() { return ChromeStyleInForce(); }

bool IsInTranslucentDockPanel(const Element& element) {
  return EnclosingPanel(element.Parent()) != nullptr && DockPanelsTranslucent();
}

bool PanelChromeShowsThrough(const Element& element) {
  return EnclosingPanel(&element) != nullptr && DockPanelsTranslucent();
}

DockChromeValues CachedDockChromeValues() {
  RefreshDockChromeValues();
  return TheCache().values;
}

void RefreshDockChromeValues() {
  Cache& cache = TheCache();
  const std::string& id = CurrentThemePresetId();
  if (cache.taken && cache.preset_id == id) return;
  cache.values = ThemeDockChromeValues();
  cache.preset_id = id;
  cache.taken = true;
}

void ReloadDockChromeValues() { Store(ThemeDockChromeValues()); }

void SetDockChromeValues(const DockChromeValues& values) { Store(values); }

DockChromeValues ThemeDockChromeValues() {
  const Theme& theme = CurrentTheme();
  return {.translucency = theme.ChromeStyleAmount,
          .patternStrength = theme.ChromeStyleSpread,
          .sheen = theme.ChromeStyleOpacity};
}

}  // namespace vx::ui::dock
