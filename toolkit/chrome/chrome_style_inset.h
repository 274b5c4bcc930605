// The outer inset of the decorative chrome style chosen for the window: how
// far docked content stays from the window's edges while a style is chosen.
#pragma once

namespace vx::ui {

// The inset in DIPs, the chosen style's panel gap: 0 while chrome styles are
// off, while "none" is chosen, when the theme names no
// style, or when the current theme preset is "default" (whose style is shown
// only when chosen explicitly); otherwise the theme's chrome-style size when
// it is above 0, else 12 x the UI scale.
float ChromeStyleInset();

}  // namespace vx::ui
