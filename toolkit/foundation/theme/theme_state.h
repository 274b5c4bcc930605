// Internal links between the theme files of this library: write access to the
// current theme, the bare revision bump, the default preset's theme and the
// system-settings read. Not for use outside toolkit/foundation/theme.
#pragma once

#include <string_view>

namespace vx::ui {
struct Theme;
}

namespace vx::ui::detail {

// The current theme, for the high-contrast builder.
Theme& MutableCurrentTheme();
// Increments the theme revision without calling the listeners (text locale).
void BumpThemeRevision();
// The "default" preset's theme: a default theme with the "default" chrome
// style. The base theme starts as this.
Theme DefaultPresetTheme();
// Re-reads the high-contrast and animation switches from the desktop.
void ReadSystemAccessibility();

}  // namespace vx::ui::detail

namespace vx::ui::detail {

// The accent id kept beside the current preset id.
void SetCurrentThemeAccentId(std::string_view accent_id);

}  // namespace vx::ui::detail
