// The theme preset catalogue: fifteen named looks built on first use, which
// applications pick by id and may extend or replace at run time, and the
// current preset's id. UI thread only (the first-use build is thread-safe).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

struct ThemePreset {
  std::string id;           // lookup key, compared exactly
  std::wstring displayName; // shown to the user
  Theme theme;
  std::string chromeFamily; // "default", "win31" or "macintosh": picks the chrome painter
  bool classicChrome = false;  // true for the "win31" and "macintosh" families
};

// The catalogue, built with the fifteen built-in presets on the first call.
std::vector<ThemePreset>& ThemeCatalog();
const std::vector<ThemePreset>& ThemePresets();

// Adds `preset`, or replaces the entry with its id in place (installing the
// new theme at once when that entry is current; the accent id is kept).
// False, with the catalogue unchanged, for an empty id or display name.
bool RegisterThemePreset(ThemePreset preset);

// Makes the preset with `id` current: resets the accent to "preset" and
// installs its theme. True without doing anything when it is already
// current; false, changing nothing, for an id not in the catalogue.
bool ApplyThemePreset(std::string_view id);

// The current preset's id: "default" at start, empty after a custom theme.
const std::string& CurrentThemePresetId();

// The classic-chrome flag of the current preset; false when the current id
// names no catalogue entry.
bool UsesClassicChrome();

// `id`, or "default" when it is empty.
std::string_view PresetIdOrDefault(std::string_view id);

// Installs a theme that belongs to no preset: the preset id becomes empty and
// the accent id "preset".
void ApplyCustomTheme(Theme theme);

}  // namespace vx::ui
