// The preset catalogue: its fixed data, readable text in every preset,
// applying, registering and custom themes.
#include "toolkit/foundation/theme/presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

#include "tests/toolkit/foundation/theme/theme_fixture.h"
#include "toolkit/foundation/theme/accents.h"

namespace vx::ui {
namespace {

using testing::Hex;
using Presets = testing::ThemeTest;

// Returns a reference into the catalogue, so registering a preset may change what it refers to. An
// unknown id is reported as a failure, yet the first preset is returned so that the caller still
// has a valid reference and the test can go on.
const ThemePreset& Find(std::string_view id) {
  for (const ThemePreset& p : ThemePresets())
    if (p.id == id) return p;
  ADD_FAILURE() << "no preset " << id;
  return ThemePresets().front();
}

// Position counts here as well as content: row i is compared with catalogue entry i, so a preset
// moved or inserted among the built-in ones fails.
TEST_F(Presets, CatalogueInOrder) {
  // The floats are listed in the order shadow strength, style size, style radius, panel gap, style
  // amount, style spread and style opacity.
  const struct {
    const char* id;
    const wchar_t* name;
    const char* family;
    bool classic;
    const wchar_t* ui_font;
    const wchar_t* mono_font;
    SurfaceFinish finish;
    float shadow, size, radius, gap, amount, spread, opacity;
  } cases[] = {
      {"default", L"Default", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Satin, 1, 12, 8, 12, 0.18f, 18, 0.36f},
      {"elegant-pink", L"Elegant Pink", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Gloss, 1, 12, 8, 12, 0.22f, 24, 0.42f},
      {"machi", L"Machi", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Satin, 1, 12, 8, 12, 0.2f, 20, 0.34f},
      {"black", L"Film Noir", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Grain, 1, 12, 8, 12, 0.14f, 14, 0.5f},
      {"purple-studio", L"Purple Studio", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Gloss, 1, 12, 8, 12, 0.24f, 28, 0.42f},
      {"prism", L"Prism", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Gloss, 1, 12, 8, 12, 0.26f, 24, 0.36f},
      {"rainbow", L"Rainbow", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Gloss, 1, 12, 8, 12, 0.22f, 18, 0.35f},
      {"emo", L"Emo", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Grain, 0.9f, 12, 8, 12, 0.18f, 16, 0.56f},
      {"light", L"Light", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Matte, 1, 12, 8, 12, 0.12f, 28, 0.78f},
      {"light-pink", L"Light Pink", "default", false, L"Urbanist", L"Cascadia Mono", SurfaceFinish::Matte, 1, 12, 8, 12, 0.14f, 30, 0.74f},
      {"win31", L"Redmond", "win31", true, L"unscii", L"unscii", SurfaceFinish::Satin, 0, 8, 0, 6, 0, 0, 0},
      {"win31-midnight", L"Redmond Midnight", "win31", true, L"unscii", L"unscii", SurfaceFinish::Satin, 0, 8, 0, 6, 0, 0, 0},
      {"win31-hotdog", L"Redmond Hotdog Stand", "win31", true, L"unscii", L"unscii", SurfaceFinish::Satin, 0, 8, 0, 6, 0, 0, 0},
      {"macintosh", L"Cupertino", "macintosh", true, L"Silkscreen", L"Lucida Console", SurfaceFinish::Satin, 0, 8, 0, 4, 0.14f, 16, 0.7f},
      {"macintosh-dark", L"Cupertino Midnight", "macintosh", true, L"Silkscreen", L"Lucida Console", SurfaceFinish::Satin, 0, 8, 0, 4, 0.16f, 16, 0.6f},
  };
  const auto& catalog = ThemePresets();
  // Presets registered at run time come after these fifteen.
  ASSERT_GE(catalog.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const ThemePreset& p = catalog[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.displayName, c.name);
    EXPECT_EQ(p.chromeFamily, c.family);
    EXPECT_EQ(p.classicChrome, c.classic);
    EXPECT_EQ(p.theme.UiFontFamily, c.ui_font);
    EXPECT_EQ(p.theme.MonoFontFamily, c.mono_font);
    // The theme stores the finish as a plain byte, so the enum value is converted before
    // comparing.
    EXPECT_EQ(p.theme.SurfaceFinish, static_cast<std::uint8_t>(c.finish));
    EXPECT_FLOAT_EQ(p.theme.ShadowStrength, c.shadow);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleSize, c.size);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleRadius, c.radius);
    EXPECT_FLOAT_EQ(p.theme.PanelGap, c.gap);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleAmount, c.amount);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleSpread, c.spread);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleOpacity, c.opacity);
    // The style name inside the theme must repeat the preset's id, so a preset copied from another
    // needs both changed.
    EXPECT_EQ(p.theme.ChromeStyleName, c.id);
    EXPECT_TRUE(p.theme.ChromeStyleAllowed);
    // The slow motion time is the same in each of these presets, including the classic ones whose
    // fast and medium times are 0.
    EXPECT_FLOAT_EQ(p.theme.MotionSlowMs, 340);
  }
}

TEST_F(Presets, TellingColours) {
  // Pointers to members name the columns of the table below: hex[i] of a row belongs to fields[i].
  // A field added or moved here needs the same change in each row.
  const ThemeColorSelector fields[] = {&Theme::Accent, &Theme::WindowBackground, &Theme::Surface,
                                       &Theme::FieldBackground, &Theme::Border, &Theme::Text,
                                       &Theme::TextSecondary, &Theme::SelectionBackground, &Theme::EditorBackground,
                                       &Theme::AccentAlt};
  const struct {
    const char* id;
    const char* hex[std::size(fields)];
  } cases[] = {
      {"default", {"#22c8e0", "#0e1013", "#16191e", "#090b0e", "#262c33", "#e6eef2", "#8ea2ae", "#1c3a44", "#0a0d10", "#ff6bd6"}},
      {"elegant-pink", {"#ec3d96", "#0e1013", "#16191e", "#090b0e", "#262c33", "#e6eef2", "#8ea2ae", "#4a162d", "#0a0d10", "#c8f24e"}},
      {"machi", {"#5ec738", "#0e1013", "#16191e", "#090b0e", "#262c33", "#e6eef2", "#8ea2ae", "#20331a", "#0a0d10", "#ff6bd6"}},
      {"black", {"#f2f2f2", "#000000", "#111111", "#000000", "#2a2a2a", "#f0f0f0", "#a8a8a8", "#222222", "#000000", "#ff6bd6"}},
      {"purple-studio", {"#8a7cf6", "#0e1013", "#16191e", "#090b0e", "#262c33", "#e6eef2", "#8ea2ae", "#2c2748", "#0a0d10", "#ff6bd6"}},
      {"prism", {"#e0569a", "#0e1013", "#16191e", "#090b0e", "#262c33", "#e6eef2", "#8ea2ae", "#3a1828", "#0a0d10", "#c8f24e"}},
      {"rainbow", {"#c85aa0", "#0e1013", "#16191e", "#090b0e", "#262c33", "#e6eef2", "#8ea2ae", "#2e1424", "#0a0d10", "#c8f24e"}},
      {"emo", {"#ff3d85", "#0f0a15", "#1a1122", "#0a0710", "#33243f", "#f3ecf7", "#b3a3bf", "#2b0a1b", "#0a0d10", "#c8f24e"}},
      {"light", {"#00758a", "#eef0f3", "#f7f8fa", "#ffffff", "#c2c7cd", "#172026", "#40515b", "#d4e8ee", "#f7f9fa", "#ff6bd6"}},
      {"light-pink", {"#d6006e", "#eef0f3", "#f7f8fa", "#ffffff", "#c2c7cd", "#172026", "#40515b", "#f9d3e6", "#f7f9fa", "#c8f24e"}},
      {"win31", {"#000080", "#c0c0c0", "#c0c0c0", "#ffffff", "#000000", "#000000", "#404040", "#000080", "#ffffff", "#ff6bd6"}},
      {"win31-midnight", {"#285f93", "#171a1f", "#22262d", "#171a1f", "#858d99", "#f3f4f6", "#bec4cc", "#285f93", "#171a1f", "#ff6bd6"}},
      {"win31-hotdog", {"#a63d40", "#f4d35e", "#f4d35e", "#f4d35e", "#241a12", "#241a12", "#241a12", "#71333a", "#f4d35e", "#ff6bd6"}},
      {"macintosh", {"#000000", "#ffffff", "#ffffff", "#ffffff", "#000000", "#000000", "#404040", "#000000", "#ffffff", "#ff6bd6"}},
      {"macintosh-dark", {"#ffffff", "#000000", "#000000", "#000000", "#ffffff", "#ffffff", "#c0c0c0", "#ffffff", "#000000", "#ff6bd6"}},
  };
  for (const auto& c : cases) {
    const Theme& t = Find(c.id).theme;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      EXPECT_EQ(Hex(t.*fields[i]), c.hex[i]) << c.id << " colour " << i;
      // The hex text leaves alpha out, and these colours have to be opaque.
      EXPECT_EQ((t.*fields[i]).a, 1.0f) << c.id << " colour " << i;
    }
  }
}

// The contrast ratio of two opaque colours as the web's accessibility
// guidelines define it: 1 for equal colours, 21 for black on white.
double ContrastRatio(const Color& x, const Color& y) {
  auto luminance = [](const Color& c) {
    // Undoes the sRGB curve, which is a straight line near black and a power curve above it,
    // because the luminance weights apply to linear light.
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  const double a = luminance(x);
  const double b = luminance(y);
  // Taking the larger luminance on top makes the result independent of the argument order. The
  // 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21. Alpha plays no part,
  // so the colours must be opaque.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(Presets, EveryPresetsTextIsReadableOnItsBackgrounds) {
  // Body text at the guidelines' enhanced level (7:1), secondary text at the
  // minimum for normal text (4.5:1), labels on accent fills at the minimum
  // for large text and controls (3:1).
  for (const ThemePreset& preset : ThemePresets()) {
    SCOPED_TRACE(preset.id);
    const Theme& t = preset.theme;
    // As an example, win31 has secondary text #404040 on a window of #c0c0c0. The linear values
    // are about 0.051 and 0.527, so the ratio is 0.577 / 0.101, about 5.7, which passes 4.5 but
    // would not pass 7.
    const struct {
      const char* name;
      Color text;
      Color background;
      double least;
    } pairs[] = {
        {"text on window", t.Text, t.WindowBackground, 7},
        {"text on surface", t.Text, t.Surface, 7},
        {"text on field", t.Text, t.FieldBackground, 7},
        {"text on editor", t.Text, t.EditorBackground, 7},
        {"secondary text on window", t.TextSecondary, t.WindowBackground, 4.5},
        {"secondary text on surface", t.TextSecondary, t.Surface, 4.5},
        {"text on accent", t.TextOnAccent, t.Accent, 3},
    };
    for (const auto& pair : pairs)
      EXPECT_GE(ContrastRatio(pair.text, pair.background), pair.least)
          << pair.name << ": " << Hex(pair.text) << " on " << Hex(pair.background);
    // Beyond the pairs above, each colour field of the theme must have its four channels within 0
    // to 1. The field's name is printed, since the index alone says little.
    for (int i = 0; i < kThemeColorCount; ++i) {
      const Color c = ThemeColorAt(t, i);
      EXPECT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1 && c.a >= 0 && c.a <= 1)
          << ThemeColorName(i);
    }
  }
}

TEST_F(Presets, AccentPresetsChangeOnlyTheAccentGroup) {
  // Everything outside the listed accent group keeps the default colours.
  const Theme& base = Find("default").theme;
  const Theme& machi = Find("machi").theme;
  EXPECT_EQ(Hex(machi.TextOnAccent), "#0d140a");
  EXPECT_EQ(Hex(machi.AccentHover), "#7ee05a");
  EXPECT_FLOAT_EQ(machi.EditorSelection.a, 0.42f);
  // Walks the colours by index and sorts them by name, so a colour field added later is covered
  // without touching this test. A new one that accent presets change must either start with one of
  // the prefixes or be added to the condition.
  for (int i = 0; i < kThemeColorCount; ++i) {
    const std::string_view name = ThemeColorName(i);
    // The prefix also lets AccentAlt and AccentAltLight through, which some accent presets
    // replace. Tints are not in the group, although light-pink changes Tint6, so this rule fits
    // machi and not each accent preset.
    const bool accent_group = name.starts_with("Accent") || name == "SelectionBackground" || name == "FocusBorder" ||
                              name == "TextOnAccent" || name == "Syntax1" || name.starts_with("EditorSelection");
    if (!accent_group) {
      EXPECT_EQ(Hex(ThemeColorAt(machi, i)), Hex(ThemeColorAt(base, i))) << name;
    }
  }
  const Theme& light_pink = Find("light-pink").theme;
  EXPECT_EQ(Hex(light_pink.Tint6), "#f9d3e6");
  EXPECT_EQ(Hex(light_pink.AccentAltLight), "#f0fbc6");
  // The light preset's selection colour is opaque, where machi above uses an alpha of 0.42.
  EXPECT_FLOAT_EQ(light_pink.EditorSelection.a, 1.0f);
}

TEST_F(Presets, MetricOverrides) {
  // One preset per group is sampled here. Some of these values, such as the dock tab height of 26
  // and the pixel snap, do not appear in the tables of EveryMetricOverride, so this is where they
  // are pinned.
  const Theme& win31 = Find("win31-hotdog").theme;
  EXPECT_EQ(win31.PixelSnap, 1u);
  EXPECT_EQ(win31.CaptionHeight, 22);
  EXPECT_EQ(win31.Spacing8, 22);
  EXPECT_EQ(win31.ScrollBarButtonLength, 16);
  EXPECT_EQ(win31.RadiusMedium, 0);
  EXPECT_EQ(win31.MotionFastMs, 0);
  EXPECT_EQ(win31.DockTabHeight, 26);
  // The dark variant stands for its family: it shares the metrics of macintosh and differs in
  // colours.
  const Theme& mac = Find("macintosh-dark").theme;
  EXPECT_EQ(mac.CaptionHeight, 19);
  EXPECT_EQ(mac.ControlHeight, 26);
  EXPECT_EQ(mac.DockTabHeight, 24);
  EXPECT_EQ(mac.Spacing8, 24);
  const Theme& purple = Find("purple-studio").theme;
  EXPECT_EQ(purple.SliderThumbSize, 14);
  EXPECT_EQ(purple.RadiusLarge, 16);
  const Theme& rainbow = Find("rainbow").theme;
  // The count says how many entries of the decoration array are in use. It is fatal when wrong,
  // because the last used entry is read next.
  ASSERT_EQ(rainbow.DecorationColorCount, 6u);
  EXPECT_EQ(Hex(rainbow.DecorationColors[0]), "#e05454");
  EXPECT_EQ(Hex(rainbow.DecorationColors[5]), "#8a4aaa");
  const Theme& emo = Find("emo").theme;
  ASSERT_EQ(emo.DecorationColorCount, 3u);
  EXPECT_EQ(Hex(emo.DecorationColors[2]), "#a855f7");
  EXPECT_EQ(emo.RadiusSmall, 3);
  EXPECT_EQ(Find("light").theme.RadiusMedium, 6);
}

TEST_F(Presets, AccentPresetColours) {
  // One row per field that a preset sets for itself. The editor selections are spelled out instead
  // of being taken from the accent, because they can differ slightly: elegant-pink has #ed3d96
  // there and #ec3d96 as its accent.
  const struct {
    const char* id;
    ThemeColorSelector field;
    const char* hex;
    float alpha;
  } cases[] = {
      {"elegant-pink", &Theme::SelectionBackground, "#4a162d", 1.0f},
      {"elegant-pink", &Theme::FocusBorder, "#ec3d96", 1.0f},
      {"elegant-pink", &Theme::Accent, "#ec3d96", 1.0f},
      {"elegant-pink", &Theme::AccentHover, "#f26db5", 1.0f},
      {"elegant-pink", &Theme::AccentPressed, "#e5378e", 1.0f},
      {"elegant-pink", &Theme::AccentMuted, "#8e1a56", 1.0f},
      {"elegant-pink", &Theme::AccentAlt, "#c8f24e", 1.0f},
      {"elegant-pink", &Theme::AccentAltLight, "#f0fbc6", 1.0f},
      {"elegant-pink", &Theme::Syntax1, "#f07dbe", 1.0f},
      {"elegant-pink", &Theme::EditorSelection, "#ed3d96", 0.45f},
      {"elegant-pink", &Theme::EditorSelectionInactive, "#ed3d96", 0.22f},
      {"elegant-pink", &Theme::AccentMark, "#ec3d96", 1.0f},
      {"elegant-pink", &Theme::AccentLine, "#ec3d96", 1.0f},
      {"elegant-pink", &Theme::AccentIndicator, "#ec3d96", 1.0f},
      {"machi", &Theme::SelectionBackground, "#20331a", 1.0f},
      {"machi", &Theme::FocusBorder, "#5ec738", 1.0f},
      {"machi", &Theme::Accent, "#5ec738", 1.0f},
      {"machi", &Theme::AccentHover, "#7ee05a", 1.0f},
      {"machi", &Theme::AccentPressed, "#449e23", 1.0f},
      {"machi", &Theme::AccentMuted, "#3a612c", 1.0f},
      {"machi", &Theme::TextOnAccent, "#0d140a", 1.0f},
      {"machi", &Theme::Syntax1, "#7edb5c", 1.0f},
      {"machi", &Theme::EditorSelection, "#5ec738", 0.42f},
      {"machi", &Theme::EditorSelectionInactive, "#5ec738", 0.2f},
      {"machi", &Theme::AccentMark, "#5ec738", 1.0f},
      {"machi", &Theme::AccentLine, "#5ec738", 1.0f},
      {"machi", &Theme::AccentIndicator, "#5ec738", 1.0f},
      {"purple-studio", &Theme::SelectionBackground, "#2c2748", 1.0f},
      {"purple-studio", &Theme::FocusBorder, "#8a7cf6", 1.0f},
      {"purple-studio", &Theme::Accent, "#8a7cf6", 1.0f},
      {"purple-studio", &Theme::AccentHover, "#a89bfa", 1.0f},
      {"purple-studio", &Theme::AccentPressed, "#6a5cde", 1.0f},
      {"purple-studio", &Theme::AccentMuted, "#4a4088", 1.0f},
      {"purple-studio", &Theme::TextOnAccent, "#0c0918", 1.0f},
      {"purple-studio", &Theme::Syntax1, "#b4a8ff", 1.0f},
      {"purple-studio", &Theme::EditorSelection, "#8a7df5", 0.42f},
      {"purple-studio", &Theme::EditorSelectionInactive, "#8a7df5", 0.2f},
      {"purple-studio", &Theme::AccentMark, "#8a7cf6", 1.0f},
      {"purple-studio", &Theme::AccentLine, "#8a7cf6", 1.0f},
      {"purple-studio", &Theme::AccentIndicator, "#8a7cf6", 1.0f},
      {"prism", &Theme::SelectionBackground, "#3a1828", 1.0f},
      {"prism", &Theme::FocusBorder, "#e0569a", 1.0f},
      {"prism", &Theme::Accent, "#e0569a", 1.0f},
      {"prism", &Theme::AccentHover, "#f07ab4", 1.0f},
      {"prism", &Theme::AccentPressed, "#b03a72", 1.0f},
      {"prism", &Theme::AccentMuted, "#6a2a48", 1.0f},
      {"prism", &Theme::TextOnAccent, "#14060c", 1.0f},
      {"prism", &Theme::AccentAlt, "#c8f24e", 1.0f},
      {"prism", &Theme::AccentAltLight, "#f0fbc6", 1.0f},
      {"prism", &Theme::Syntax1, "#f07ab4", 1.0f},
      {"prism", &Theme::EditorSelection, "#e05799", 0.42f},
      {"prism", &Theme::EditorSelectionInactive, "#e05799", 0.2f},
      {"prism", &Theme::AccentMark, "#e0569a", 1.0f},
      {"prism", &Theme::AccentLine, "#e0569a", 1.0f},
      {"prism", &Theme::AccentIndicator, "#e0569a", 1.0f},
      {"rainbow", &Theme::SelectionBackground, "#2e1424", 1.0f},
      {"rainbow", &Theme::FocusBorder, "#c85aa0", 1.0f},
      {"rainbow", &Theme::Accent, "#c85aa0", 1.0f},
      {"rainbow", &Theme::AccentHover, "#dc78b4", 1.0f},
      {"rainbow", &Theme::AccentPressed, "#9a3a78", 1.0f},
      {"rainbow", &Theme::AccentMuted, "#5a2848", 1.0f},
      {"rainbow", &Theme::TextOnAccent, "#12080e", 1.0f},
      {"rainbow", &Theme::AccentAlt, "#c8f24e", 1.0f},
      {"rainbow", &Theme::AccentAltLight, "#f0fbc6", 1.0f},
      {"rainbow", &Theme::Syntax1, "#dc78b4", 1.0f},
      {"rainbow", &Theme::EditorSelection, "#c759a1", 0.42f},
      {"rainbow", &Theme::EditorSelectionInactive, "#c759a1", 0.2f},
      {"rainbow", &Theme::AccentMark, "#c85aa0", 1.0f},
      {"rainbow", &Theme::AccentLine, "#c85aa0", 1.0f},
      {"rainbow", &Theme::AccentIndicator, "#c85aa0", 1.0f},
      {"light-pink", &Theme::SelectionBackground, "#f9d3e6", 1.0f},
      {"light-pink", &Theme::FocusBorder, "#d6006e", 1.0f},
      {"light-pink", &Theme::Accent, "#d6006e", 1.0f},
      {"light-pink", &Theme::AccentHover, "#bc0061", 1.0f},
      {"light-pink", &Theme::AccentPressed, "#9e0052", 1.0f},
      {"light-pink", &Theme::AccentMuted, "#f6c9df", 1.0f},
      {"light-pink", &Theme::AccentAlt, "#c8f24e", 1.0f},
      {"light-pink", &Theme::AccentAltLight, "#f0fbc6", 1.0f},
      {"light-pink", &Theme::Syntax1, "#bc0061", 1.0f},
      {"light-pink", &Theme::EditorSelection, "#f3bfd9", 1.0f},
      {"light-pink", &Theme::EditorSelectionInactive, "#f8daea", 1.0f},
      {"light-pink", &Theme::Tint6, "#f9d3e6", 1.0f},
      {"light-pink", &Theme::AccentMark, "#d6006e", 1.0f},
      {"light-pink", &Theme::AccentLine, "#d6006e", 1.0f},
      {"light-pink", &Theme::AccentIndicator, "#d6006e", 1.0f},
  };
  for (const auto& c : cases) {
    // Find returns a reference into the catalogue, and nothing is registered during the loop, so
    // this reference stays valid for both checks.
    const Color& colour = Find(c.id).theme.*c.field;
    // A pointer to member has no printable name, so the expected colour is added to the message to
    // tell the rows of one preset apart.
    EXPECT_EQ(Hex(colour), c.hex) << c.id << " " << c.hex;
    EXPECT_FLOAT_EQ(colour.a, c.alpha) << c.id << " " << c.hex;
  }
}

TEST_F(Presets, EveryMetricOverride) {
  using Metric = float Theme::*;
  // Shared by the three win31 presets, which differ in colours and not in these sizes. Corner
  // radii and the two shorter motion times are 0, while the slow one stays at 340.
  const std::pair<Metric, float> win31[] = {
      {&Theme::FontSize, 12},         {&Theme::FontSizeSmall, 10},      {&Theme::FontSizeTitle, 14},
      {&Theme::FocusRingWidth, 1},    {&Theme::Spacing3, 7},            {&Theme::Spacing4, 10},
      {&Theme::Spacing5, 14},         {&Theme::Spacing6, 14},           {&Theme::Spacing7, 18},
      {&Theme::Spacing8, 22},         {&Theme::ScrollBarThickness, 16}, {&Theme::ScrollBarButtonLength, 16},
      {&Theme::CheckMarkSize, 13},    {&Theme::SliderThumbSize, 13},    {&Theme::CaptionHeight, 22},
      {&Theme::CaptionButtonWidth, 22}, {&Theme::MenuHeight, 22},       {&Theme::RadiusSmall, 0},
      {&Theme::RadiusMedium, 0},      {&Theme::RadiusLarge, 0},         {&Theme::RowHeight, 26},
      {&Theme::ToolbarHeight, 38},    {&Theme::MotionFastMs, 0},        {&Theme::MotionMediumMs, 0},
      {&Theme::MotionSlowMs, 340},
  };
  // Shared by both macintosh presets. The spacing fields and the slider thumb are left out here,
  // although the win31 table has them, and a dock tab height and a control height come in.
  const std::pair<Metric, float> macintosh[] = {
      {&Theme::FontSize, 12},          {&Theme::FontSizeSmall, 10},      {&Theme::FontSizeTitle, 14},
      {&Theme::FocusRingWidth, 1},     {&Theme::ScrollBarThickness, 15}, {&Theme::ScrollBarButtonLength, 15},
      {&Theme::CheckMarkSize, 12},     {&Theme::CaptionHeight, 19},      {&Theme::CaptionButtonWidth, 17},
      {&Theme::MenuHeight, 19},        {&Theme::RadiusSmall, 0},         {&Theme::RadiusMedium, 0},
      {&Theme::RadiusLarge, 0},        {&Theme::RowHeight, 24},          {&Theme::ToolbarHeight, 34},
      {&Theme::DockTabHeight, 24},     {&Theme::ControlHeight, 26},      {&Theme::MotionFastMs, 0},
      {&Theme::MotionMediumMs, 0},     {&Theme::MotionSlowMs, 340},
  };
  const std::pair<Metric, float> purple[] = {{&Theme::SliderTrackThickness, 5}, {&Theme::SliderThumbSize, 14},
                                             {&Theme::RadiusSmall, 6}, {&Theme::RadiusMedium, 10},
                                             {&Theme::RadiusLarge, 16}};
  // Used for rainbow as well, which has the same corner radii as prism.
  const std::pair<Metric, float> prism[] = {{&Theme::RadiusSmall, 5}, {&Theme::RadiusMedium, 8}, {&Theme::RadiusLarge, 12}};
  const std::pair<Metric, float> emo[] = {{&Theme::RadiusSmall, 3}, {&Theme::RadiusMedium, 5}, {&Theme::RadiusLarge, 8}};
  // The tables differ in length, so each row holds a span over one of them. A span owns nothing:
  // the arrays must stay alive until the loop is done.
  const struct {
    const char* id;
    std::span<const std::pair<Metric, float>> metrics;
  } cases[] = {
      {"win31", win31},         {"win31-midnight", win31}, {"win31-hotdog", win31}, {"macintosh", macintosh},
      {"macintosh-dark", macintosh}, {"purple-studio", purple}, {"prism", prism},       {"rainbow", prism},
      {"emo", emo},
  };
  for (const auto& c : cases) {
    const Theme& t = Find(c.id).theme;
    for (std::size_t i = 0; i < c.metrics.size(); ++i)
      EXPECT_FLOAT_EQ(t.*c.metrics[i].first, c.metrics[i].second) << c.id << " metric " << i;
  }
  // The order of the decoration colours counts, as each is compared by position. The number of
  // colours in use is checked in MetricOverrides.
  const char* rainbow[] = {"#e05454", "#e08a3a", "#c8b03a", "#3a9a5a", "#4a6ec8", "#8a4aaa"};
  for (std::size_t i = 0; i < std::size(rainbow); ++i)
    EXPECT_EQ(Hex(Find("rainbow").theme.DecorationColors[i]), rainbow[i]) << i;
  const char* emo_decorations[] = {"#ff3d85", "#ff7a2f", "#a855f7"};
  for (std::size_t i = 0; i < std::size(emo_decorations); ++i)
    EXPECT_EQ(Hex(Find("emo").theme.DecorationColors[i]), emo_decorations[i]) << i;
}

// The process starts on the default preset with the preset's own accent,
// before anything applies one: checked in a fresh copy of this program.
TEST(PresetStartDeathTest, TheDefaultPresetIsCurrentBeforeAnyIsApplied) {
  // In this style the child starts the program from the beginning instead of continuing from a
  // fork, so presets applied by earlier tests cannot colour the answer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child has no other way to report than its exit code: 0 when all three conditions hold, 1
  // otherwise. The empty pattern accepts whatever it prints.
  EXPECT_EXIT(std::exit(CurrentThemePresetId() == "default" && CurrentThemeAccentId() == "preset" &&
                                Hex(BaseTheme().Accent) == "#22c8e0"
                            ? 0
                            : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(Presets, ApplyWin31) {
  // Set before the listener is added, so the counter sees only what applying the preset causes.
  SetUiScale(1.5f);
  int calls = 0;
  const int id = AddThemeListener([&] { ++calls; });
  EXPECT_TRUE(ApplyThemePreset("win31"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CurrentThemePresetId(), "win31");
  EXPECT_EQ(BaseTheme().CaptionHeight, 22);
  // The preset is stored unscaled and the current theme is the scaled copy: 22 * 1.5 = 33.
  EXPECT_EQ(CurrentTheme().CaptionHeight, 33);
  EXPECT_TRUE(UsesClassicChrome());
  // Applying the current preset again counts as success although no work is done, so a true result
  // does not promise that listeners were called.
  EXPECT_TRUE(ApplyThemePreset("win31"));
  EXPECT_EQ(calls, 1);  // already current: not installed again
  RemoveThemeListener(id);
}

TEST_F(Presets, ApplyUnknownChangesNothing) {
  ASSERT_TRUE(ApplyThemePreset("machi"));
  // An accent other than the preset's own is chosen so that a refused call which reset it would be
  // noticed.
  ASSERT_TRUE(ApplyThemeAccent("gold"));
  const auto revision = ThemeRevision();
  // Ids are matched exactly: wrong case, an empty id and a trailing space are each refused.
  for (const char* id : {"Win31", "", "machi "}) {
    EXPECT_FALSE(ApplyThemePreset(id)) << id;
  }
  EXPECT_EQ(CurrentThemePresetId(), "machi");
  EXPECT_EQ(CurrentThemeAccentId(), "gold");
  EXPECT_EQ(ThemeRevision(), revision);
}

TEST_F(Presets, RegisterReplacesInPlace) {
  // A copy and not a reference: registering under the same id overwrites the entry that Find
  // refers to, and the original is needed at the end to put the catalogue back.
  const ThemePreset original = Find("light");
  const std::size_t size = ThemePresets().size();
  ThemePreset replacement = original;
  replacement.theme.CaptionHeight = 50;

  // Not current: only stored.
  EXPECT_TRUE(RegisterThemePreset(replacement));
  EXPECT_EQ(ThemePresets().size(), size);
  // Index 8 is the place of light in the built-in order. The replacement keeps that place instead
  // of moving to the end.
  EXPECT_EQ(ThemePresets()[8].theme.CaptionHeight, 50);
  // The current preset is still the default one, so its caption height of 32 must not be touched
  // by a change to light.
  EXPECT_EQ(BaseTheme().CaptionHeight, 32);

  // Current: installed at once, accent id kept.
  ASSERT_TRUE(ApplyThemePreset("light"));
  // A chosen accent has to survive the replacement that follows, which installs the new theme
  // without going through ApplyThemePreset and its reset of the accent.
  ASSERT_TRUE(ApplyThemeAccent("teal"));
  replacement.theme.CaptionHeight = 60;
  EXPECT_TRUE(RegisterThemePreset(replacement));
  // The new height shows in the base theme without another call to apply it.
  EXPECT_EQ(BaseTheme().CaptionHeight, 60);
  EXPECT_EQ(CurrentThemeAccentId(), "teal");

  // The catalogue lasts for the whole process, so other tests would otherwise find light with a
  // caption height of 60.
  EXPECT_TRUE(RegisterThemePreset(original));
}

TEST_F(Presets, RegisterRefusesEmptyAndAppendsNew) {
  // Taken before the refused calls, so the check after them shows that neither left an entry
  // behind.
  const std::size_t size = ThemePresets().size();
  // This entry has an id but an empty display name, and the next one the reverse. Either gap alone
  // is enough for a refusal.
  ThemePreset nameless{.id = "tavrin-test", .displayName = L"", .theme = Theme(), .chromeFamily = "default"};
  EXPECT_FALSE(RegisterThemePreset(nameless));
  ThemePreset idless{.id = "", .displayName = L"Nameless", .theme = Theme(), .chromeFamily = "default"};
  EXPECT_FALSE(RegisterThemePreset(idless));
  EXPECT_EQ(ThemePresets().size(), size);

  // A new id is appended after the built-in presets (and stays for the run).
  ThemePreset added{.id = "registered-test", .displayName = L"Test", .theme = Theme(), .chromeFamily = "default"};
  // From here on the preset takes part in tests that walk the whole catalogue, such as the one for
  // readable text, so the colours of a plain Theme have to meet those limits too.
  EXPECT_TRUE(RegisterThemePreset(added));
  EXPECT_EQ(ThemePresets().back().id, "registered-test");
  EXPECT_TRUE(ApplyThemePreset("registered-test"));
  // The initialiser does not mention classicChrome, and its default counts as not classic.
  EXPECT_FALSE(UsesClassicChrome());
}

TEST_F(Presets, PresetIdOrDefault) {
  // An empty id stands for no choice and becomes the default preset, while a known id comes back
  // as it is.
  EXPECT_EQ(PresetIdOrDefault(""), "default");
  EXPECT_EQ(PresetIdOrDefault("machi"), "machi");
}

TEST_F(Presets, CustomTheme) {
  // Starts from a classic preset, so that the change to ordinary chrome under the custom theme can
  // be seen.
  ASSERT_TRUE(ApplyThemePreset("macintosh"));
  ASSERT_TRUE(UsesClassicChrome());
  Theme custom;
  custom.RowHeight = 40;
  ApplyCustomTheme(custom);
  // An empty id is how the theme system says that no preset is current. Accent choices depend on
  // it: without a current preset, named accents are refused.
  EXPECT_EQ(CurrentThemePresetId(), "");
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  // The classic look belongs to the preset and not to the theme's values, so it ends as soon as a
  // custom theme takes over.
  EXPECT_FALSE(UsesClassicChrome());
  EXPECT_EQ(BaseTheme().RowHeight, 40);
  // Applying a preset afterwards installs it even though it was the last one.
  EXPECT_TRUE(ApplyThemePreset("macintosh"));
  // The row height goes from the custom 40 to the 24 of macintosh, which shows that the shortcut
  // for a preset already in use did not apply here.
  EXPECT_EQ(BaseTheme().RowHeight, 24);
}

}  // namespace
}  // namespace vx::ui
