// High contrast, the animation switch and the desktop query's overrides.
#include "toolkit/foundation/theme/high_contrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/toolkit/foundation/theme/theme_fixture.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using testing::Desktop;
using testing::Hex;
using HighContrast = testing::ThemeTest;

// Installs a made-up desktop and then refreshes. The order matters, because the refresh is what
// reads the desktop and rebuilds the current theme from it.
void TurnHighContrast(bool on, bool animations = true) {
  detail::SetSystemAppearanceForTesting(Desktop(on, animations));
  RefreshSystemAccessibility();
}

TEST_F(HighContrast, SystemColoursReplaceThePreset) {
  TurnHighContrast(true);
  ASSERT_TRUE(IsHighContrast());
  // The preset is applied while high contrast is on. It lands in BaseTheme, while CurrentTheme
  // shows the system colours laid over it.
  ASSERT_TRUE(ApplyThemePreset("win31"));
  const Theme& t = CurrentTheme();
  EXPECT_EQ(Hex(BaseTheme().WindowBackground), "#c0c0c0");
  // Each row refers to a field of the current theme instead of copying it, so the table has to be
  // checked before SetTheme installs another theme further down.
  const struct {
    const Color& field;
    std::string hex;
    float alpha;
  } cases[] = {
      {t.WindowBackground, "#102030", 1}, {t.ControlBackgroundAlt, "#102030", 1}, {t.MenuBackground, "#040506", 1},
      {t.HoverBackground, "#ffff00", 0.35f}, {t.SelectionBackground, "#0080ff", 1}, {t.Text, "#f0e0d0", 1},
      {t.TextSecondaryAlt, "#f0e0d0", 1}, {t.TextOnSelection, "#010000", 1}, {t.BorderStrong, "#f0e0d0", 1},
      {t.AccentPressed, "#0080ff", 1},   {t.AccentMuted, "#ffff00", 1},       {t.InfoStrong, "#0080ff", 1},
      {t.BorderFaint, "#808080", 1},     {t.ScrollBarTrack, "#111111", 1},    {t.CaptionBackground, "#222222", 1},
      {t.CaptionText, "#333333", 1},     {t.OverlayHover, "#f0e0d0", 1},      {t.OverlayInverse, "#102030", 1},
      {t.AccentIndicator, "#0080ff", 1}, {t.PlotHighlight, "#010000", 1},     {t.FieldBackground, "#102030", 1},
      {t.SurfaceSunken, "#102030", 1},   {t.PlotBackground, "#102030", 1},    {t.Backdrop, "#102030", 1},
      {t.TextSecondary, "#f0e0d0", 1},   {t.TextMuted, "#f0e0d0", 1},         {t.Emphasis, "#f0e0d0", 1},
      {t.Separator, "#f0e0d0", 1},       {t.BorderSubtle, "#f0e0d0", 1},      {t.OverlayPressed, "#f0e0d0", 1},
      {t.OverlayStrong, "#f0e0d0", 1},   {t.TextDisabled, "#808080", 1},      {t.ScrollBarThumb, "#808080", 1},
      {t.FocusBorder, "#0080ff", 1},     {t.InfoAlt, "#0080ff", 1},
      // Copies of the preset's own status colours, at full alpha.
      {t.HighlightStrong, Hex(BaseTheme().Warning), 1}, {t.ErrorSubtle, Hex(BaseTheme().Error), 1},
      {t.WarningSubtle, Hex(BaseTheme().Warning), 1}, {t.SuccessSubtle, Hex(BaseTheme().Success), 1},
      // Unchanged fields.
      {t.TextTertiary, Hex(BaseTheme().TextTertiary), 1}, {t.Syntax1, Hex(BaseTheme().Syntax1), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.field), c.hex);
    EXPECT_FLOAT_EQ(c.field.a, c.alpha);
  }
  // Disabled parts are drawn at full opacity under high contrast, while the base theme keeps the
  // preset's 0.72 for the way back.
  EXPECT_EQ(t.DisabledOpacity, 1.0f);
  EXPECT_EQ(BaseTheme().DisabledOpacity, 0.72f);

  // A theme whose warning colour is translucent still gives opaque highlights.
  Theme translucent = BaseTheme();
  // The warning colour is the source of the highlight colours, so its alpha of 0.5 would show
  // through if it were copied along.
  translucent.Warning.a = 0.5f;
  SetTheme(translucent);
  EXPECT_EQ(CurrentTheme().Highlight.a, 1.0f);
}

TEST_F(HighContrast, RoundTrip) {
  int calls = 0;
  // The listener refers to the local counter and therefore has to be removed before the test
  // returns.
  const int id = AddThemeListener([&] { ++calls; });
  TurnHighContrast(true);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(CurrentTheme().HoverBackground.a, 0.35f);
  EXPECT_EQ(CurrentTheme().DisabledOpacity, 1.0f);
  TurnHighContrast(false);
  EXPECT_EQ(calls, 2);  // notified either way
  EXPECT_FALSE(IsHighContrast());
  // Colour, alpha and disabled opacity all come back from the base theme, which high contrast left
  // alone.
  EXPECT_EQ(Hex(CurrentTheme().HoverBackground), "#1d2229");
  EXPECT_EQ(CurrentTheme().HoverBackground.a, 1.0f);
  EXPECT_FLOAT_EQ(CurrentTheme().DisabledOpacity, 0.72f);
  RemoveThemeListener(id);
}

TEST_F(HighContrast, ScaleChangeKeepsSystemColours) {
  TurnHighContrast(true);
  // A change of scale builds the current theme anew from the base, so the system colours have to
  // be laid over it again. The font size becomes 13 * 1.3 = 16.9.
  SetUiScale(1.3f);
  EXPECT_EQ(Hex(CurrentTheme().WindowBackground), "#102030");
  EXPECT_FLOAT_EQ(CurrentTheme().FontSize, 13 * 1.3f);
  RefreshSystemAccessibility();  // the rebuild keeps the scale
  EXPECT_FLOAT_EQ(CurrentTheme().FontSize, 13 * 1.3f);
}

TEST_F(HighContrast, SetThemeRereadsTheDesktopOnlyWhileOn) {
  // Off: installing a theme does not ask the desktop, so a desktop that has
  // turned high contrast on is not noticed until the next refresh.
  detail::SetSystemAppearanceForTesting(Desktop(true, true));
  ASSERT_TRUE(ApplyThemePreset("light"));
  EXPECT_FALSE(IsHighContrast());
  EXPECT_EQ(Hex(CurrentTheme().WindowBackground), "#eef0f3");

  // On: installing a theme asks again and follows a desktop that left it.
  RefreshSystemAccessibility();
  ASSERT_TRUE(IsHighContrast());
  detail::SetSystemAppearanceForTesting(Desktop(false, false));
  // This one call first reads the desktop again, finds high contrast off, and so shows the
  // preset's own black background. The animation switch is read along with it and turns off.
  ASSERT_TRUE(ApplyThemePreset("black"));
  EXPECT_FALSE(IsHighContrast());
  EXPECT_FALSE(ClientAreaAnimationsEnabled());
  EXPECT_EQ(Hex(CurrentTheme().WindowBackground), "#000000");
}

TEST_F(HighContrast, FailedAnimationQueryKeepsTheSwitch) {
  TurnHighContrast(false, /*animations=*/false);
  ASSERT_FALSE(ClientAreaAnimationsEnabled());
  auto desktop = Desktop(false, true);
  // The desktop still says animations are on, but the query counts as failed, so that value must
  // be ignored. The test tries this with the switch off and then on, so a fixed fallback value
  // could not pass both.
  desktop.animation_query_succeeded = false;
  detail::SetSystemAppearanceForTesting(desktop);
  RefreshSystemAccessibility();
  EXPECT_FALSE(ClientAreaAnimationsEnabled());
  TurnHighContrast(false, true);
  EXPECT_TRUE(ClientAreaAnimationsEnabled());
  detail::SetSystemAppearanceForTesting(desktop);
  RefreshSystemAccessibility();
  EXPECT_TRUE(ClientAreaAnimationsEnabled());
}

TEST_F(HighContrast, PulsingMixColor) {
  Theme theme;
  // Mixing from transparent black to opaque white makes each channel of the result equal to the
  // mixing fraction, so the checks read that fraction directly.
  theme.HighlightStrong = Color{0, 0, 0, 0};
  theme.Highlight = Color{1, 1, 1, 1};
  TurnHighContrast(false, /*animations=*/false);
  // Without animations the fraction stays at 0.28 whatever the time.
  for (double t : {0.0, 0.7, 13.1}) {
    const Color c = PulsingMixColor(theme, t);
    EXPECT_FLOAT_EQ(c.r, 0.28f);
    EXPECT_FLOAT_EQ(c.a, 0.28f);
  }
  TurnHighContrast(false, true);
  // The samples fit a sine around 0.39 with a swing of 0.21 and a period of 2.8 s: 0.39 + 0.21 =
  // 0.60 at 0.7 s and 0.39 - 0.21 = 0.18 at 2.1 s.
  EXPECT_FLOAT_EQ(PulsingMixColor(theme, 0.0).g, 0.39f);
  EXPECT_FLOAT_EQ(PulsingMixColor(theme, 0.7).g, 0.60f);  // a quarter period: the top
  EXPECT_FLOAT_EQ(PulsingMixColor(theme, 2.1).g, 0.18f);  // three quarters: the bottom
}

TEST_F(HighContrast, SystemColor) {
  TurnHighContrast(true);
  EXPECT_EQ(Hex(SystemColor(SystemColorIndex::Window)), "#102030");
  EXPECT_EQ(SystemColor(SystemColorIndex::Window).a, 1.0f);
  // One past the last index, one far beyond it and a negative one: each gives opaque black instead
  // of reading outside the table.
  for (int index : {kSystemColorCount, 99, -1}) {
    const Color unknown = SystemColor(static_cast<SystemColorIndex>(index));
    EXPECT_EQ(Hex(unknown), "#000000") << index;
    EXPECT_EQ(unknown.a, 1.0f) << index;
  }
  // The first index is read like the others.
  detail::SystemAppearance desktop = Desktop(true, true);
  // System colours keep red in the lowest byte, so 0x030201 means red 1, green 2 and blue 3.
  desktop.colors[static_cast<int>(SystemColorIndex::ScrollBar)] = 0x030201;  // #010203
  detail::SetSystemAppearanceForTesting(desktop);
  // No refresh comes before this: SystemColor sees the new desktop at once, unlike the current
  // theme.
  EXPECT_EQ(Hex(SystemColor(SystemColorIndex::ScrollBar)), "#010203");
}

TEST_F(HighContrast, EnvironmentOverrides) {
  // Drops the made-up desktop, which would otherwise answer in place of the environment variables.
  detail::ClearSystemAppearanceForTesting();
  // A null entry means the variable is unset. Of the values tried, "1" turns a switch on, while
  // "yes" and "0" leave it off. High contrast without a scheme takes the black one.
  const struct {
    const char* high_contrast;
    const char* scheme;
    const char* reduce_motion;
    bool on;
    const wchar_t* name;
    const char* window;
    bool animations;
  } cases[] = {
      {nullptr, nullptr, nullptr, false, L"", "#ffffff", true},
      {"1", nullptr, nullptr, true, L"High Contrast Black", "#000000", true},
      {"1", "white", "1", true, L"High Contrast White", "#ffffff", false},
      {"yes", nullptr, "0", false, L"", "#ffffff", true},
  };
  auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const auto& c : cases) {
    set("VX_HIGH_CONTRAST", c.high_contrast);
    set("VX_HIGH_CONTRAST_SCHEME", c.scheme);
    set("VX_REDUCE_MOTION", c.reduce_motion);
    const auto a = detail::QuerySystemAppearance();
    EXPECT_EQ(a.high_contrast, c.on);
    EXPECT_EQ(a.scheme_name, c.name);
    EXPECT_EQ(a.animations, c.animations);
    EXPECT_EQ(Hex(SystemColor(SystemColorIndex::Window)), c.window);
  }
  // Environment variables belong to the whole process, so they are removed for the tests that
  // follow.
  for (const char* name : {"VX_HIGH_CONTRAST", "VX_HIGH_CONTRAST_SCHEME", "VX_REDUCE_MOTION"}) unsetenv(name);
}

}  // namespace
}  // namespace vx::ui
