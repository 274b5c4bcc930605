// The outer inset of the chosen decorative chrome style.
#include "toolkit/chrome/chrome_style_inset.h"

#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

namespace {

constexpr float kFallbackInset = 12.0f;  // DIPs at UI scale 1

}  // namespace

float ChromeStyleInset() {
  if (!ChromeStyleEnabled()) return 0;
  const Theme& theme = CurrentTheme();
  if (theme.ChromeStyleName.empty()) return 0;
  if (CurrentThemePresetId() == "default") return 0;
  return theme.ChromeStyleSize > 0 ? theme.ChromeStyleSize : kFallbackInset * UiScale();
}

}  // namespace vx::ui
