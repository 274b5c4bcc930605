// The accent choices of each preset and the accent recolouring rule.
#include "toolkit/foundation/theme/accents.h"

#include <algorithm>
#include <cstdint>

#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/theme/theme_state.h"

namespace vx::ui {

namespace {

// Pairs each theme preset with four accent choices and recolours a theme from the one picked.
// Constant tables hold the alternatives, while the preset's own accent is read from the catalogue
// on each call. ApplyThemeAccent looks up the current preset, checks the id against its choices,
// recolours a copy of the catalogue theme through SetThemeAccent, records the id and installs the
// result. The current preset and accent ids are state shared with the preset code, and catalogue
// entries are only read here.
struct Alternative {
  std::string_view id;
  std::wstring_view label;
  std::uint32_t rgb;
};

// The id must equal the catalogue id exactly; a row whose id differs is never matched, and that
// preset gets kOtherAccents instead.
struct PresetAccents {
  std::string_view preset_id;
  Alternative alternatives[3];
};

constexpr PresetAccents kAccentTable[] = {
    {"elegant-pink", {{"rose", L"Rose", 0xe74c7b}, {"lavender", L"Lavender", 0xaa78e8}, {"peach", L"Peach", 0xf08a68}}},
    {"machi", {{"leaf", L"Leaf", 0x3faf68}, {"gold", L"Gold", 0xd4aa32}, {"aqua", L"Aqua", 0x34b9a5}}},
    {"black", {{"ice", L"Ice", 0x72c9e8}, {"amber", L"Amber", 0xe2a53a}, {"crimson", L"Crimson", 0xd94b5b}}},
    {"purple-studio", {{"orchid", L"Orchid", 0xc46dce}, {"cyan", L"Cyan", 0x43bed2}, {"gold", L"Gold", 0xd4a844}}},
    {"prism", {{"violet", L"Violet", 0x9674e8}, {"teal", L"Teal", 0x35b2a5}, {"amber", L"Amber", 0xe09b3d}}},
    {"rainbow", {{"orange", L"Orange", 0xe17b38}, {"green", L"Green", 0x42a967}, {"blue", L"Blue", 0x527bd5}}},
    {"emo", {{"crimson", L"Crimson", 0xe33362}, {"violet", L"Violet", 0xa855f7}, {"tangerine", L"Tangerine", 0xff7a2f}}},
    {"light", {{"teal", L"Teal", 0x16877e}, {"violet", L"Violet", 0x6d5bc4}, {"amber", L"Amber", 0xb56a18}}},
    {"light-pink", {{"coral", L"Coral", 0xcc5f61}, {"lavender", L"Lavender", 0x8a68c7}, {"ruby", L"Ruby", 0xb83d67}}},
    {"win31", {{"teal", L"Teal", 0x008080}, {"maroon", L"Maroon", 0x800040}, {"purple", L"Purple", 0x5b3f8c}}},
    {"win31-midnight", {{"sky", L"Sky", 0x3c8dce}, {"violet", L"Violet", 0x7a68c9}, {"teal", L"Teal", 0x278f8b}}},
    {"win31-hotdog", {{"mustard", L"Mustard", 0xc69b16}, {"blue", L"Blue", 0x315daa}, {"green", L"Green", 0x3b8b45}}},
    {"macintosh", {{"purple", L"Purple", 0x7654b5}, {"teal", L"Teal", 0x178a83}, {"red", L"Red", 0xb84b4b}}},
    {"macintosh-dark", {{"violet", L"Violet", 0x9775dd}, {"teal", L"Teal", 0x3baa9d}, {"orange", L"Orange", 0xd47c3a}}},
};

// "default" and every id without a row of its own.
constexpr PresetAccents kOtherAccents = {
    "", {{"blue", L"Blue", 0x4f8edc}, {"mint", L"Mint", 0x3fb58b}, {"amber", L"Amber", 0xd49a32}}};

constexpr std::uint32_t kFallbackAccent = 0x22c8e0;

}  // namespace

std::array<ThemeAccentChoice, 4> BuildThemePresetAccents(std::string_view preset_id) {
  const auto& catalog = ThemePresets();
  const auto entry =
      std::find_if(catalog.begin(), catalog.end(), [&](const ThemePreset& p) { return p.id == preset_id; });
  // Taken from the catalogue and not from the installed theme, so "preset" keeps its colour after
  // an alternative is applied.
  const Color own = entry != catalog.end() ? entry->theme.Accent : ColorFromRgb(kFallbackAccent);

  const auto row = std::find_if(std::begin(kAccentTable), std::end(kAccentTable),
                                [&](const PresetAccents& r) { return r.preset_id == preset_id; });
  const PresetAccents& accents = row != std::end(kAccentTable) ? *row : kOtherAccents;

  std::array<ThemeAccentChoice, 4> choices;
  choices[0] = ThemeAccentChoice{.id = "preset", .label = L"Theme Preset", .color = own};
  for (int i = 0; i < 3; ++i) {
    const Alternative& alt = accents.alternatives[i];
    // The views point at string literals in the constant tables, so they stay valid after the
    // array is gone.
    choices[i + 1] = ThemeAccentChoice{.id = alt.id, .label = alt.label, .color = ColorFromRgb(alt.rgb)};
  }
  return choices;
}

bool ThemePresetHasAccent(std::string_view preset_id, std::string_view accent_id) {
  const auto choices = BuildThemePresetAccents(preset_id);
  return std::any_of(choices.begin(), choices.end(), [&](const ThemeAccentChoice& c) { return c.id == accent_id; });
}

bool ApplyThemeAccent(std::string_view accent_id) {
  const std::string& preset_id = CurrentThemePresetId();
  if (preset_id.empty()) return false;
  const auto& catalog = ThemePresets();
  const auto entry =
      std::find_if(catalog.begin(), catalog.end(), [&](const ThemePreset& p) { return p.id == preset_id; });
  if (entry == catalog.end()) return false;
  const auto choices = BuildThemePresetAccents(preset_id);
  const auto choice = std::find_if(choices.begin(), choices.end(),
                                   [&](const ThemeAccentChoice& c) { return c.id == accent_id; });
  if (choice == choices.end()) return false;

  // A fresh copy each time, so accents do not pile up: after "rose", choosing "peach" starts from
  // the preset's colours again.
  Theme theme = entry->theme;
  // "preset" skips the rule and keeps the preset's listed hover, pressed and muted colours instead
  // of computed ones.
  if (choice->id != "preset") SetThemeAccent(theme, choice->color);
  // Recorded before SetTheme, so code that runs during the install already reads the new id.
  detail::SetCurrentThemeAccentId(choice->id);
  SetTheme(std::move(theme));
  return true;
}

void SetThemeAccent(Theme& theme, Color c) {
  const Color bg = theme.WindowBackground;
  theme.Accent = theme.FocusBorder = theme.AccentMark = theme.AccentLine = theme.AccentIndicator = c;
  theme.AccentHover = MixColor(c, Color{1, 1, 1, 1}, 0.18f);
  // An 18 % step toward opaque black: a component of 0.5 becomes 0.41 and an alpha of 0.5 becomes
  // 0.59.
  theme.AccentPressed = Color{c.r * (1 - 0.18f), c.g * (1 - 0.18f), c.b * (1 - 0.18f), c.a + (1 - c.a) * 0.18f};
  theme.AccentMuted = MixColor(c, bg, 0.56f);
  theme.SelectionBackground = MixColor(c, bg, 0.68f);
  theme.TextOnAccent = ContrastTextColor(c);
}

Color ContrastTextColor(Color fill) {
  // Green weighs most: pure green gives 0.7152 and black text, pure red 0.2126 and white text.
  // Alpha is not considered.
  const float luminance = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
  return luminance >= 0.52f ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

}  // namespace vx::ui
