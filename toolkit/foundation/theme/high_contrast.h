// High contrast and the client-area animation switch: while high contrast is
// on the current theme takes its surfaces, text, borders, selection and
// caption colours from the system colours and stops dimming disabled
// elements; the animation switch tells animated values and pulsing highlights
// whether to move. Both are read from the desktop (system_appearance.h).
// UI thread only.
#pragma once

#include "base/color.h"
#include "toolkit/foundation/theme/system_appearance.h"

namespace vx::ui {

struct Theme;

// Plain reads of the two switches (initially off and on).
bool IsHighContrast();
bool ClientAreaAnimationsEnabled();

// Re-reads both settings from the desktop and rebuilds the current theme.
// The window calls it when the desktop reports a setting or theme change.
void RefreshSystemAccessibility();

// Re-derives the current theme from the base theme at the current UI scale,
// applies the high-contrast colours when the mode is on, and notifies the
// theme listeners (in either case).
void BuildHighContrastTheme();

// One system colour, opaque; black for an index the desktop does not know.
Color SystemColor(SystemColorIndex index);

// The pulsing highlight between `HighlightStrong` and `Highlight` at time `t`
// seconds (period 2.8 s); still at 28 % of the way when animations are off.
Color PulsingMixColor(const Theme& theme, double t);

}  // namespace vx::ui
