// Accent choices of the theme presets: each preset offers its own accent
// ("preset") and three alternatives; choosing one recolours the accent group of
// the preset's theme from that colour and installs it. UI thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/color.h"

namespace vx::ui {

struct Theme;

struct ThemeAccentChoice {
  std::string_view id;      // "preset" or the label in lower case
  std::wstring_view label;  // shown to the user
  Color color;
};

// The four choices of a preset id (matched exactly): entry 0 is "preset" with
// the catalogue entry's accent (#22c8e0 for an id outside the catalogue);
// entries 1 to 3 are the preset's alternatives (Blue, Mint and Amber for
// "default" and every id without its own).
std::array<ThemeAccentChoice, 4> BuildThemePresetAccents(std::string_view preset_id);

// Whether `accent_id` is one of the four choices of `preset_id`.
bool ThemePresetHasAccent(std::string_view preset_id, std::string_view accent_id);

// Installs the current preset's theme recoloured with that accent ("preset":
// the preset's own colours). False, changing nothing, when no catalogue
// preset is current or the accent is not one of its choices.
bool ApplyThemeAccent(std::string_view accent_id);

// Recolours the accent group of `theme` from `accent`, mixing toward the
// theme's own WindowBackground. Only the accent group changes.
void SetThemeAccent(Theme& theme, Color accent);

// Opaque black text on a fill whose luminance is 0.52 or more, else white.
Color ContrastTextColor(Color fill);

// "preset" at start and after a preset or custom theme is applied.
const std::string& CurrentThemeAccentId();

}  // namespace vx::ui
