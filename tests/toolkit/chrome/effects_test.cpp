// Effects levels, elevation parameters by level and surface finish, and the
// surface light that leans toward a nearby pointer.
#include "toolkit/chrome/effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/system_appearance.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = BaseTheme();
    SetEffectsLevel(EffectsLevel::Subtle);
    SetPointerLight({0, 0}, false);
    SuppressPointerLight(false);
  }
  void TearDown() override {
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
    SetTheme(saved_);
    SetEffectsLevel(EffectsLevel::Subtle);
    SetPointerLight({0, 0}, false);
  }
  void UseTheme(float strength, SurfaceFinish finish) {
    Theme theme = BaseTheme();
    theme.ShadowStrength = strength;
    theme.SurfaceFinish = static_cast<std::uint8_t>(finish);
    SetTheme(theme);
  }
  Theme saved_ = BaseTheme();
};

TEST_F(EffectsTest, NamesAndParsingAreExact) {
  EXPECT_STREQ(EffectsLevelName(EffectsLevel::Full), "full");
  EXPECT_STREQ(EffectsLevelName(EffectsLevel::Off), "off");
  EXPECT_STREQ(EffectsLevelName(static_cast<EffectsLevel>(7)), "subtle");
  EXPECT_EQ(ParseEffectsLevel("full"), EffectsLevel::Full);
  EXPECT_EQ(ParseEffectsLevel("off"), EffectsLevel::Off);
  EXPECT_EQ(ParseEffectsLevel("Full"), EffectsLevel::Subtle);
  EXPECT_EQ(ParseEffectsLevel(nullptr), EffectsLevel::Subtle);
}

TEST_F(EffectsTest, SubtleLevelFourScalesOpacityButNotBlur) {
  UseTheme(1, SurfaceFinish::Satin);
  ElevationShadowParams p = ElevationShadowParamsFor(4);
  EXPECT_NEAR(p.ShadowOpacity, 0.133f, 1e-6);
  EXPECT_FLOAT_EQ(p.ShadowBlur, 28);
  EXPECT_FLOAT_EQ(p.ShadowOffset, 10);
  EXPECT_NEAR(p.EdgeLight, 0.22f * 0.35f, 1e-6);
  SetEffectsLevel(EffectsLevel::Full);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(3).ShadowOpacity, 0.26f);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(0).EdgeLight, 0);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(9).EdgeLight, 0) << "levels above 4 set nothing";
}

TEST_F(EffectsTest, HighContrastTurnsEverythingOff) {
  UseTheme(1, SurfaceFinish::Satin);
  SetEffectsLevel(EffectsLevel::Full);
  detail::SystemAppearance desktop;
  desktop.high_contrast = true;
  detail::SetSystemAppearanceForTesting(desktop);
  RefreshSystemAccessibility();
  EXPECT_EQ(CurrentEffectsLevel(), EffectsLevel::Off);
  EXPECT_EQ(StoredEffectsLevel(), EffectsLevel::Full);
  EXPECT_FLOAT_EQ(EffectsStrength(), 0);
  ElevationShadowParams p = ElevationShadowParamsFor(4);
  EXPECT_FLOAT_EQ(p.ShadowOpacity, 0);
  EXPECT_FLOAT_EQ(p.ShadowBlur, 0);
  EXPECT_FLOAT_EQ(p.TopHighlight, 0);
  EXPECT_FLOAT_EQ(ComputeSurfaceLight({0, 0, 10, 10}, 2).Strength, 0);
}

TEST_F(EffectsTest, FinishesReshapeTheParameters) {
  SetEffectsLevel(EffectsLevel::Full);
  UseTheme(1, SurfaceFinish::Flat);
  for (std::uint8_t level = 1; level <= 4; ++level) {
    ElevationShadowParams p = ElevationShadowParamsFor(level);
    EXPECT_EQ(p.SheenLight + p.SheenShade + p.Gloss, 0) << int(level);
  }
  UseTheme(2, SurfaceFinish::Grain);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(1).Grain, 0);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(2).Grain, 0.02f);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(3).Gloss, 0.07f * 0.18f * 2);
  UseTheme(1, SurfaceFinish::Gloss);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(4).ShadowOpacity, 0.38f * 1.05f);
  UseTheme(0, SurfaceFinish::Satin);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(4).ShadowBlur, 0) << "no shadow strength: all zero";
}

TEST_F(EffectsTest, TheLightTurnsTowardANearbyPointerByAtMostTwentyFiveDegrees) {
  const Rect surface{100, 100, 100, 50};
  const float rest = std::atan2(-0.866f, -0.5f);
  auto angle = [&](Point pointer) {
    SetPointerLight(pointer, true);
    SurfaceLight l = ComputeSurfaceLight(surface, 2);
    return std::atan2(l.DirectionY, l.DirectionX);
  };
  EXPECT_NEAR(angle({150, 180}), rest, 1e-5) << "30 DIPs away: at rest";
  EXPECT_NEAR(angle({150, 125}), rest, 1e-5) << "on the centre: unchanged";
  EXPECT_NEAR(angle({150, 140}), rest - 0.43633232f, 1e-5) << "straight below, on the surface";
  EXPECT_NEAR(angle({150, 162}), rest - 0.5f * 0.43633232f, 1e-5) << "12 DIPs below: half the turn";
  SuppressPointerLight(true);
  EXPECT_NEAR(angle({150, 140}), rest, 1e-5);
  EXPECT_FLOAT_EQ(ComputeSurfaceLight(surface, 0).Strength, 0);
  EXPECT_FLOAT_EQ(ComputeSurfaceLight(surface, 1).Strength, 0.35f);
}

}  // namespace
}  // namespace vx::ui
