// The preset catalogue: its fixed data, readable text in every preset,
// applying, registering and custom themes.
#include "toolkit/foundation/theme/presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/toolkit/foundation/theme/theme_fixture.h"
#include "toolkit/foundation/theme/accents.h"

namespace vx::ui {
namespace {

using testing::Hex;
using Presets = testing::ThemeTest;

const ThemePreset& Find(std::string_view id) {
  for (const ThemePreset& p : ThemePresets())
    if (p.id == id) return p;
  ADD_FAILURE() << "no preset " << id;
  return ThemePresets().front();
}

TEST_F(Presets, CatalogueInOrder) {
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
    EXPECT_EQ(p.theme.SurfaceFinish, static_cast<std::uint8_t>(c.finish));
    EXPECT_FLOAT_EQ(p.theme.ShadowStrength, c.shadow);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleSize, c.size);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleRadius, c.radius);
    EXPECT_FLOAT_EQ(p.theme.PanelGap, c.gap);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleAmount, c.amount);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleSpread, c.spread);
    EXPECT_FLOAT_EQ(p.theme.ChromeStyleOpacity, c.opacity);
    EXPECT_EQ(p.theme.ChromeStyleName, c.id);
    EXPECT_TRUE(p.theme.ChromeStyleAllowed);
    EXPECT_FLOAT_EQ(p.theme.MotionSlowMs, 340);
  }
}

// The contrast ratio of two opaque colours as the web's accessibility
// guidelines define it: 1 for equal colours, 21 for black on white.
double ContrastRatio(const Color& x, const Color& y) {
  auto luminance = [](const Color& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  const double a = luminance(x);
  const double b = luminance(y);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(Presets, EveryPresetsTextIsReadableOnItsBackgrounds) {
  // Body text at the guidelines' enhanced level (7:1), secondary text at the
  // minimum for normal text (4.5:1), labels on accent fills at the minimum
  // for large text and controls (3:1).
  for (const ThemePreset& preset : ThemePresets()) {
    SCOPED_TRACE(preset.id);
    const Theme& t = preset.theme;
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
  for (int i = 0; i < kThemeColorCount; ++i) {
    const std::string_view name = ThemeColorName(i);
    const bool accent_group = name.starts_with("Accent") || name == "SelectionBackground" || name == "FocusBorder" ||
                              name == "TextOnAccent" || name == "Syntax1" || name.starts_with("EditorSelection");
    if (!accent_group) {
      EXPECT_EQ(Hex(ThemeColorAt(machi, i)), Hex(ThemeColorAt(base, i))) << name;
    }
  }
  const Theme& light_pink = Find("light-pink").theme;
  EXPECT_EQ(Hex(light_pink.Tint6), "#f9d3e6");
  EXPECT_EQ(Hex(light_pink.AccentAltLight), "#f0fbc6");
  EXPECT_FLOAT_EQ(light_pink.EditorSelection.a, 1.0f);
}

TEST_F(Presets, MetricOverrides) {
  const Theme& win31 = Find("win31-hotdog").theme;
  EXPECT_EQ(win31.PixelSnap, 1u);
  EXPECT_EQ(win31.CaptionHeight, 22);
  EXPECT_EQ(win31.Spacing8, 22);
  EXPECT_EQ(win31.ScrollBarButtonLength, 16);
  EXPECT_EQ(win31.RadiusMedium, 0);
  EXPECT_EQ(win31.MotionFastMs, 0);
  EXPECT_EQ(win31.DockTabHeight, 26);
  const Theme& mac = Find("macintosh-dark").theme;
  EXPECT_EQ(mac.CaptionHeight, 19);
  EXPECT_EQ(mac.ControlHeight, 26);
  EXPECT_EQ(mac.DockTabHeight, 24);
  EXPECT_EQ(mac.Spacing8, 24);
  const Theme& purple = Find("purple-studio").theme;
  EXPECT_EQ(purple.SliderThumbSize, 14);
  EXPECT_EQ(purple.RadiusLarge, 16);
  const Theme& rainbow = Find("rainbow").theme;
  ASSERT_EQ(rainbow.DecorationColorCount, 6u);
  EXPECT_EQ(Hex(rainbow.DecorationColors[0]), "#e05454");
  EXPECT_EQ(Hex(rainbow.DecorationColors[5]), "#8a4aaa");
  const Theme& emo = Find("emo").theme;
  ASSERT_EQ(emo.DecorationColorCount, 3u);
  EXPECT_EQ(Hex(emo.DecorationColors[2]), "#a855f7");
  EXPECT_EQ(emo.RadiusSmall, 3);
  EXPECT_EQ(Find("light").theme.RadiusMedium, 6);
}

TEST_F(Presets, ApplyWin31) {
  SetUiScale(1.5f);
  int calls = 0;
  const int id = AddThemeListener([&] { ++calls; });
  EXPECT_TRUE(ApplyThemePreset("win31"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CurrentThemePresetId(), "win31");
  EXPECT_EQ(BaseTheme().CaptionHeight, 22);
  EXPECT_EQ(CurrentTheme().CaptionHeight, 33);
  EXPECT_TRUE(UsesClassicChrome());
  EXPECT_TRUE(ApplyThemePreset("win31"));
  EXPECT_EQ(calls, 1);  // already current: not installed again
  RemoveThemeListener(id);
}

TEST_F(Presets, ApplyUnknownChangesNothing) {
  ASSERT_TRUE(ApplyThemePreset("machi"));
  ASSERT_TRUE(ApplyThemeAccent("gold"));
  const auto revision = ThemeRevision();
  for (const char* id : {"Win31", "", "machi "}) {
    EXPECT_FALSE(ApplyThemePreset(id)) << id;
  }
  EXPECT_EQ(CurrentThemePresetId(), "machi");
  EXPECT_EQ(CurrentThemeAccentId(), "gold");
  EXPECT_EQ(ThemeRevision(), revision);
}

TEST_F(Presets, RegisterReplacesInPlace) {
  const ThemePreset original = Find("light");
  const std::size_t size = ThemePresets().size();
  ThemePreset replacement = original;
  replacement.theme.CaptionHeight = 50;

  // Not current: only stored.
  EXPECT_TRUE(RegisterThemePreset(replacement));
  EXPECT_EQ(ThemePresets().size(), size);
  EXPECT_EQ(ThemePresets()[8].theme.CaptionHeight, 50);
  EXPECT_EQ(BaseTheme().CaptionHeight, 32);

  // Current: installed at once, accent id kept.
  ASSERT_TRUE(ApplyThemePreset("light"));
  ASSERT_TRUE(ApplyThemeAccent("teal"));
  replacement.theme.CaptionHeight = 60;
  EXPECT_TRUE(RegisterThemePreset(replacement));
  EXPECT_EQ(BaseTheme().CaptionHeight, 60);
  EXPECT_EQ(CurrentThemeAccentId(), "teal");

  EXPECT_TRUE(RegisterThemePreset(original));
}

TEST_F(Presets, RegisterRefusesEmptyAndAppendsNew) {
  const std::size_t size = ThemePresets().size();
  ThemePreset nameless{.id = "tavrin-test", .displayName = L"", .theme = Theme(), .chromeFamily = "default"};
  EXPECT_FALSE(RegisterThemePreset(nameless));
  ThemePreset idless{.id = "", .displayName = L"Nameless", .theme = Theme(), .chromeFamily = "default"};
  EXPECT_FALSE(RegisterThemePreset(idless));
  EXPECT_EQ(ThemePresets().size(), size);

  // A new id is appended after the built-in presets (and stays for the run).
  ThemePreset added{.id = "registered-test", .displayName = L"Test", .theme = Theme(), .chromeFamily = "default"};
  EXPECT_TRUE(RegisterThemePreset(added));
  EXPECT_EQ(ThemePresets().back().id, "registered-test");
  EXPECT_TRUE(ApplyThemePreset("registered-test"));
  EXPECT_FALSE(UsesClassicChrome());
}

TEST_F(Presets, PresetIdOrDefault) {
  EXPECT_EQ(PresetIdOrDefault(""), "default");
  EXPECT_EQ(PresetIdOrDefault("machi"), "machi");
}

TEST_F(Presets, CustomTheme) {
  ASSERT_TRUE(ApplyThemePreset("macintosh"));
  ASSERT_TRUE(UsesClassicChrome());
  Theme custom;
  custom.RowHeight = 40;
  ApplyCustomTheme(custom);
  EXPECT_EQ(CurrentThemePresetId(), "");
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  EXPECT_FALSE(UsesClassicChrome());
  EXPECT_EQ(BaseTheme().RowHeight, 40);
  // Applying a preset afterwards installs it even though it was the last one.
  EXPECT_TRUE(ApplyThemePreset("macintosh"));
  EXPECT_EQ(BaseTheme().RowHeight, 24);
}

}  // namespace
}  // namespace vx::ui
