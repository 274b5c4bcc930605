// The dock chrome values: their conditions, clamps and cache per theme
// preset id, the translucent-panel queries, and the chrome-style inset the
// panels read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/chrome/chrome_style_inset.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/system_appearance.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::dock {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Starts every case from the "default" preset with a chrome style in force,
// and puts the switches, the scale and high contrast back afterwards.
class DockChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enabled_ = ChromeStyleEnabled();
    override_ = ChromeStyleOverride();
    scale_ = UiScale();
    ApplyThemePreset("default");
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(true);
    // Under the "default" preset a style is in force only when one is chosen.
    SetChosenChromeStyle("prism");
  }
  void TearDown() override {
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
    SetChromeStyleEnabled(enabled_);
    SetChromeStyleOverride(override_);
    SetChosenChromeStyle("");
    SetUiScale(scale_);
    ApplyThemePreset("default");
    ReloadDockChromeValues();
  }
  static void HighContrast(bool on) {
    detail::SystemAppearance appearance;
    appearance.high_contrast = on;
    detail::SetSystemAppearanceForTesting(appearance);
    RefreshSystemAccessibility();
  }
  // The current theme with these dock values, under the same preset id.
  static void ThemeValues(float translucency, float pattern, float sheen) {
    Theme t = BaseTheme();
    t.ChromeStyleAmount = translucency;
    t.ChromeStyleSpread = pattern;
    t.ChromeStyleOpacity = sheen;
    SetTheme(t);
  }
  static void ExpectValues(const DockChromeValues& v, float translucency, float pattern, float sheen) {
    EXPECT_FLOAT_EQ(v.translucency, translucency);
    EXPECT_FLOAT_EQ(v.patternStrength, pattern);
    EXPECT_FLOAT_EQ(v.sheen, sheen);
  }

  bool enabled_ = true;
  bool override_ = false;
  float scale_ = 1;
};

TEST_F(DockChromeTest, HighContrastOrNoStyleGivesZerosAndOpaquePanels) {
  SetDockChromeValues({.translucency = 0.3f, .patternStrength = 20, .sheen = 0.5f});
  ASSERT_TRUE(DockPanelsTranslucent());
  ExpectValues(CurrentDockChromeValues(), 0.3f, 20, 0.5f);

  const struct {
    const char* what;
    bool high_contrast;
    bool override_switch;
    bool styled;
  } cases[] = {{"high contrast", true, true, true}, {"no style in force", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HighContrast(c.high_contrast);
    SetChromeStyleOverride(c.override_switch);
    ExpectValues(CurrentDockChromeValues(), 0, 0, 0);
    EXPECT_FALSE(DockPanelsTranslucent());
    EXPECT_EQ(DockChromeStyled(), c.styled);
    ExpectValues(CachedDockChromeValues(), 0.3f, 20, 0.5f);  // the cache itself is kept
  }
}

TEST_F(DockChromeTest, PanelsAreTranslucentOnlyAbove0001) {
  const struct {
    float translucency;
    bool translucent;
  } cases[] = {{0.001f, false}, {0.0f, false}, {0.0011f, true}, {0.45f, true}};
  for (const auto& c : cases) {
    ThemeValues(c.translucency, 10, 0.2f);
    ReloadDockChromeValues();
    EXPECT_EQ(DockPanelsTranslucent(), c.translucent) << c.translucency;
  }
}

TEST_F(DockChromeTest, SetAndReloadClampEachValueAndStoreZeroForNaN) {
  const struct {
    DockChromeValues given;
    DockChromeValues stored;
  } cases[] = {
      {{0.9f, 55, -1}, {0.45f, 40, 0}},
      {{kNaN, kNaN, kNaN}, {0, 0, 0}},
      {{-0.2f, 12.5f, 2}, {0, 12.5f, 1}},
  };
  for (const auto& c : cases) {
    SetDockChromeValues(c.given);
    ExpectValues(CachedDockChromeValues(), c.stored.translucency, c.stored.patternStrength, c.stored.sheen);
    ThemeValues(c.given.translucency, c.given.patternStrength, c.given.sheen);
    ReloadDockChromeValues();
    ExpectValues(CachedDockChromeValues(), c.stored.translucency, c.stored.patternStrength, c.stored.sheen);
  }
}

TEST_F(DockChromeTest, TheCacheFollowsThePresetIdOnly) {
  SetDockChromeValues({.translucency = 0.4f, .patternStrength = 3, .sheen = 0.1f});
  // A theme change under the same preset id does not reach the cache.
  ThemeValues(0.05f, 30, 0.9f);
  ExpectValues(CachedDockChromeValues(), 0.4f, 3, 0.1f);
  ExpectValues(ThemeDockChromeValues(), 0.05f, 30, 0.9f);

  // Another preset replaces the hand-set values with its own.
  ASSERT_TRUE(ApplyThemePreset("machi"));
  const DockChromeValues machi = ThemeDockChromeValues();
  ExpectValues(CurrentDockChromeValues(), machi.translucency, machi.patternStrength, machi.sheen);
  // The refresh remembered that preset: a theme change under it is not taken.
  ThemeValues(0.07f, 33, 0.8f);
  ExpectValues(CachedDockChromeValues(), machi.translucency, machi.patternStrength, machi.sheen);

  // The lazy refresh passes an out-of-range theme value on as it is; a
  // reload clamps it.
  Theme wide = BaseTheme();
  wide.ChromeStyleAmount = 0.6f;
  ApplyCustomTheme(wide);
  EXPECT_FLOAT_EQ(CachedDockChromeValues().translucency, 0.6f);
  ReloadDockChromeValues();
  EXPECT_FLOAT_EQ(CachedDockChromeValues().translucency, 0.45f);
}

TEST(DockChromeStart, ACustomThemeInstalledBeforeTheFirstQueryIsRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The cache is built once per process: the check runs in a fresh one, where
  // the custom theme's empty preset id meets a cache that was never filled.
  EXPECT_EXIT(
      {
        Theme custom = BaseTheme();
        custom.ChromeStyleAmount = 0.3f;
        ApplyCustomTheme(custom);
        std::exit(CachedDockChromeValues().translucency == 0.3f ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DockChromeTest, OnlyAncestorsMakeAnElementPartOfATranslucentPanel) {
  auto panel = std::make_shared<DockablePanel>(L"p", L"P");
  auto child = std::make_shared<Element>();
  auto grandchild = std::make_shared<Element>();
  panel->AddChild(child);
  child->AddChild(grandchild);
  Element outside;

  SetDockChromeValues({.translucency = 0.2f});
  EXPECT_FALSE(IsInTranslucentDockPanel(*panel));  // a panel asking about itself
  EXPECT_TRUE(IsInTranslucentDockPanel(*child));
  EXPECT_TRUE(IsInTranslucentDockPanel(*grandchild));
  EXPECT_FALSE(IsInTranslucentDockPanel(outside));
  // The element background pass counts the panel itself.
  EXPECT_TRUE(PanelChromeShowsThrough(*panel));
  EXPECT_TRUE(PanelChromeShowsThrough(*grandchild));
  EXPECT_FALSE(PanelChromeShowsThrough(outside));

  SetDockChromeValues({.translucency = 0});
  EXPECT_FALSE(IsInTranslucentDockPanel(*child));
  EXPECT_FALSE(PanelChromeShowsThrough(*panel));
}

TEST_F(DockChromeTest, ChromeStyleInsetNeedsAStyleOutsideTheDefaultPreset) {
  const struct {
    const char* what;
    bool enabled;
    std::string_view name;
    bool default_preset;
    float size;
    float scale;
    float expected;
  } cases[] = {
      {"the theme's size", true, "prism", false, 9, 1, 9},
      {"no size: 12 at the UI scale", true, "prism", false, 0, 1.5f, 18},
      {"chrome styles off", false, "prism", false, 9, 1, 0},
      {"no style named", true, "", false, 9, 1, 0},
      {"the default preset", true, "prism", true, 9, 1, 0},
  };
  SetChosenChromeStyle("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetChromeStyleEnabled(c.enabled);
    SetUiScale(c.scale);
    Theme t = BaseTheme();
    t.ChromeStyleName = c.name;
    t.ChromeStyleSize = c.size;
    if (c.default_preset) {
      ApplyThemePreset("default");
      SetTheme(t);
    } else {
      ApplyCustomTheme(t);
    }
    EXPECT_FLOAT_EQ(ChromeStyleInset(), c.expected);
  }
}

}  // namespace
}  // namespace vx::ui::dock
