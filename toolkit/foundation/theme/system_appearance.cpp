// The desktop appearance query, answered by the window-system layer, and its
// test override.
#include "toolkit/foundation/theme/system_appearance.h"

#include <optional>

#include "platform/win32/desktop.h"

namespace vx::ui::detail {

namespace {

// Answers the appearance query from an optional process-wide override when one is set, and
// otherwise by asking the desktop afresh on each call. The override lives in a function-local
// static that starts empty. A failed desktop call is not reported as an error: high contrast stays
// off, and animations are marked unknown.
std::optional<SystemAppearance>& TestOverride() {
  static std::optional<SystemAppearance> appearance;
  return appearance;
}

}  // namespace

SystemAppearance QuerySystemAppearance() {
  if (TestOverride()) return *TestOverride();
  SystemAppearance appearance;
  win32::HIGHCONTRASTW contrast{};
  // The high-contrast query needs cbSize filled in beforehand and fails without it.
  contrast.cbSize = sizeof(contrast);
  if (win32::SystemParametersInfoW(win32::SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) {
    appearance.high_contrast = (contrast.dwFlags & win32::HCF_HIGHCONTRASTON) != 0;
    if (appearance.high_contrast && contrast.lpszDefaultScheme != nullptr) {
      appearance.scheme_name = contrast.lpszDefaultScheme;
    }
  }
  win32::BOOL animations = 1;
  appearance.animation_query_succeeded =
      win32::SystemParametersInfoW(win32::SPI_GETCLIENTAREAANIMATION, 0, &animations, 0) != 0;
  // After a failed query this is false, whatever the variable was preset to.
  appearance.animations = appearance.animation_query_succeeded && animations != 0;
  for (int i = 0; i < kSystemColorCount; ++i) appearance.colors[i] = win32::GetSysColor(i);
  return appearance;
}

void SetSystemAppearanceForTesting(const SystemAppearance& appearance) { TestOverride() = appearance; }
void ClearSystemAppearanceForTesting() { TestOverride().reset(); }

}  // namespace vx::ui::detail
