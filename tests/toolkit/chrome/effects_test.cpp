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

// Read while the program starts, before any test sets a level.
const EffectsLevel kLevelAtStart = StoredEffectsLevel();

// The value captured at program start is compared because the fixture below stores Subtle in its
// own SetUp, so a level read inside one of its tests could not reveal the starting one.
TEST(EffectsStartTest, TheProcessStartsAtTheSubtleLevel) { EXPECT_EQ(kLevelAtStart, EffectsLevel::Subtle); }

// The theme, effects level, pointer light and system appearance are process-wide, so each test
// starts from a known state and puts back what it may have changed. Tests that need full strength
// must ask for it, since the level starts at Subtle.
class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = BaseTheme();
    SetEffectsLevel(EffectsLevel::Subtle);
    SetPointerLight({0, 0}, false);
    // The pointer light test ends with suppression on, and this call lifts it for the test that
    // follows.
    SuppressPointerLight(false);
  }
  void TearDown() override {
    // The override is dropped before the refresh, so that the refresh no longer picks up the faked
    // desktop.
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
    SetTheme(saved_);
    SetEffectsLevel(EffectsLevel::Subtle);
    SetPointerLight({0, 0}, false);
  }
  // Changes only the strength and the finish, leaving the rest of the base theme as it is. Each
  // call sets both, so nothing carries over from an earlier pair.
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
  // A value outside the enum still gets a name, the one for Subtle.
  EXPECT_STREQ(EffectsLevelName(static_cast<EffectsLevel>(7)), "subtle");
  EXPECT_EQ(ParseEffectsLevel("full"), EffectsLevel::Full);
  EXPECT_EQ(ParseEffectsLevel("off"), EffectsLevel::Off);
  // Matching is case-sensitive and covers the whole string: a longer word, a cut-off one and null
  // all fall back to Subtle.
  EXPECT_EQ(ParseEffectsLevel("Full"), EffectsLevel::Subtle);
  EXPECT_EQ(ParseEffectsLevel("fullest"), EffectsLevel::Subtle);
  EXPECT_EQ(ParseEffectsLevel("of"), EffectsLevel::Subtle);
  EXPECT_EQ(ParseEffectsLevel(nullptr), EffectsLevel::Subtle);
}

TEST_F(EffectsTest, SubtleLevelFourScalesOpacityButNotBlur) {
  UseTheme(1, SurfaceFinish::Satin);
  ElevationShadowParams p = ElevationShadowParamsFor(4);
  // Subtle multiplies by 0.35, so the full 0.38 becomes 0.133, while blur and offset keep their
  // full 28 and 10.
  EXPECT_NEAR(p.ShadowOpacity, 0.133f, 1e-6);
  EXPECT_FLOAT_EQ(p.ShadowBlur, 28);
  EXPECT_FLOAT_EQ(p.ShadowOffset, 10);
  EXPECT_NEAR(p.EdgeLight, 0.22f * 0.35f, 1e-6);
  EXPECT_NEAR(p.SheenLight, 0.045f * 0.35f, 1e-6);
  EXPECT_NEAR(p.SheenShade, 0.032f * 0.35f, 1e-6);
  EXPECT_NEAR(p.TopHighlight, 0.16f * 0.35f, 1e-6);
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
  // High contrast overrides the level in use but leaves the stored one alone, so the user's choice
  // is not lost.
  EXPECT_EQ(CurrentEffectsLevel(), EffectsLevel::Off);
  EXPECT_EQ(StoredEffectsLevel(), EffectsLevel::Full);
  EXPECT_FLOAT_EQ(EffectsStrength(), 0);
  ElevationShadowParams p = ElevationShadowParamsFor(4);
  EXPECT_FLOAT_EQ(p.ShadowOpacity, 0);
  // Subtle leaves the blur unscaled, but Off has to clear it too.
  EXPECT_FLOAT_EQ(p.ShadowBlur, 0);
  EXPECT_FLOAT_EQ(p.TopHighlight, 0);
  EXPECT_FLOAT_EQ(ComputeSurfaceLight({0, 0, 10, 10}, 2).Strength, 0);
}

TEST_F(EffectsTest, EachLevelHasItsOwnRowAtFullStrength) {
  SetEffectsLevel(EffectsLevel::Full);
  UseTheme(1, SurfaceFinish::Satin);
  // Opacity, blur, offset, sheen light, sheen shade, gloss, edge light, top highlight, grain.
  const ElevationShadowParams rows[4] = {
      {0, 0, 0, 0, 0, 0, 0.2f, 0.16f, 0},
      {0, 0, 0, 0.032f, 0.022f, 0.05f, 0.16f, 0.1f, 0},
      {0.26f, 12, 4, 0.045f, 0.032f, 0.07f, 0.22f, 0.16f, 0},
      {0.38f, 28, 10, 0.045f, 0.032f, 0.07f, 0.22f, 0.16f, 0},
  };
  for (std::uint8_t level = 1; level <= 4; ++level) {
    const ElevationShadowParams p = ElevationShadowParamsFor(level);
    // Level 0 has no row, so level 1 reads index 0.
    const ElevationShadowParams& want = rows[level - 1];
    // The cast makes a failure print the level as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_FLOAT_EQ(p.ShadowOpacity, want.ShadowOpacity) << int(level);
    EXPECT_FLOAT_EQ(p.ShadowBlur, want.ShadowBlur) << int(level);
    EXPECT_FLOAT_EQ(p.ShadowOffset, want.ShadowOffset) << int(level);
    EXPECT_FLOAT_EQ(p.SheenLight, want.SheenLight) << int(level);
    EXPECT_FLOAT_EQ(p.SheenShade, want.SheenShade) << int(level);
    EXPECT_FLOAT_EQ(p.Gloss, want.Gloss) << int(level);
    EXPECT_FLOAT_EQ(p.EdgeLight, want.EdgeLight) << int(level);
    EXPECT_FLOAT_EQ(p.TopHighlight, want.TopHighlight) << int(level);
    EXPECT_FLOAT_EQ(p.Grain, want.Grain) << int(level);
  }
}

TEST_F(EffectsTest, EachFinishScalesItsFieldsOfTheSatinRecord) {
  SetEffectsLevel(EffectsLevel::Full);
  UseTheme(1, SurfaceFinish::Satin);
  // Satin is the baseline for the factors below. At level 3 its opacity is 0.26, so Matte should
  // give 0.26 * 0.85 = 0.221.
  const ElevationShadowParams satin = ElevationShadowParamsFor(3);
  // Factors on opacity, sheen light, sheen shade, gloss, edge light and top
  // highlight; -1 means the field is set to 0. Blur and offset never change.
  struct Row {
    SurfaceFinish finish;
    float opacity, sheen_light, sheen_shade, gloss, edge, highlight, grain;
  };
  const Row rows[] = {
      {SurfaceFinish::Matte, 0.85f, 1.15f, 1.15f, 0.18f, 0.9f, 0.4f, 0},
      {SurfaceFinish::Gloss, 1.05f, 0.75f, 0.75f, 1.12f, 1.12f, 1.25f, 0},
      {SurfaceFinish::Flat, 1, -1, -1, -1, 1.05f, 0.35f, 0},
      {SurfaceFinish::Grain, 0.85f, 1.15f, 1.15f, 0.18f, 0.9f, 0.4f, 0.01f},
  };
  auto scaled = [](float value, float factor) { return factor < 0 ? 0 : value * factor; };
  for (const Row& row : rows) {
    UseTheme(1, row.finish);
    const ElevationShadowParams p = ElevationShadowParamsFor(3);
    const int finish = static_cast<int>(row.finish);
    EXPECT_FLOAT_EQ(p.ShadowOpacity, scaled(satin.ShadowOpacity, row.opacity)) << finish;
    EXPECT_FLOAT_EQ(p.ShadowBlur, satin.ShadowBlur) << finish;
    EXPECT_FLOAT_EQ(p.ShadowOffset, satin.ShadowOffset) << finish;
    EXPECT_FLOAT_EQ(p.SheenLight, scaled(satin.SheenLight, row.sheen_light)) << finish;
    EXPECT_FLOAT_EQ(p.SheenShade, scaled(satin.SheenShade, row.sheen_shade)) << finish;
    EXPECT_FLOAT_EQ(p.Gloss, scaled(satin.Gloss, row.gloss)) << finish;
    EXPECT_FLOAT_EQ(p.EdgeLight, scaled(satin.EdgeLight, row.edge)) << finish;
    EXPECT_FLOAT_EQ(p.TopHighlight, scaled(satin.TopHighlight, row.highlight)) << finish;
    // Compared directly rather than scaled: Satin's grain is 0, so no factor could produce the
    // 0.01 of the Grain finish.
    EXPECT_FLOAT_EQ(p.Grain, row.grain) << finish;
  }
}

TEST_F(EffectsTest, FinishesReshapeTheParameters) {
  SetEffectsLevel(EffectsLevel::Full);
  UseTheme(1, SurfaceFinish::Flat);
  // Satin's sheen and gloss are already 0 at level 1, so levels 2 to 4 are where Flat makes the
  // difference.
  for (std::uint8_t level = 1; level <= 4; ++level) {
    ElevationShadowParams p = ElevationShadowParamsFor(level);
    EXPECT_EQ(p.SheenLight + p.SheenShade + p.Gloss, 0) << int(level);
  }
  // Strength multiplies the finish's result: grain 0.01 * 2 = 0.02, and gloss 0.07 * 0.18 * 2 =
  // 0.0252. Level 1 gets no grain at all.
  UseTheme(2, SurfaceFinish::Grain);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(1).Grain, 0);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(2).Grain, 0.02f);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(3).Gloss, 0.07f * 0.18f * 2);
  UseTheme(1, SurfaceFinish::Gloss);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(4).ShadowOpacity, 0.38f * 1.05f);
  UseTheme(0, SurfaceFinish::Satin);
  EXPECT_FLOAT_EQ(ElevationShadowParamsFor(4).ShadowBlur, 0) << "no shadow strength: all zero";
}

// The surface's centre is (150, 125). The turn is 25 degrees, 0.43633232 radians, on the surface
// and fades linearly to nothing 24 DIPs outside its edges.
TEST_F(EffectsTest, TheLightTurnsTowardANearbyPointerByAtMostTwentyFiveDegrees) {
  const Rect surface{100, 100, 100, 50};
  // About -120 degrees, up and to the left as y grows downward. A pointer straight below lies at
  // 90 degrees, and the shorter way there is 150 degrees backwards, hence the minus signs below.
  const float rest = std::atan2(-0.866f, -0.5f);
  // Leaves the pointer light switched on at the given point, so later calls see it until it is set
  // again.
  auto angle = [&](Point pointer) {
    SetPointerLight(pointer, true);
    SurfaceLight l = ComputeSurfaceLight(surface, 2);
    return std::atan2(l.DirectionY, l.DirectionX);
  };
  EXPECT_NEAR(angle({150, 180}), rest, 1e-5) << "30 DIPs away: at rest";
  EXPECT_NEAR(angle({150, 125}), rest, 1e-5) << "on the centre: unchanged";
  EXPECT_NEAR(angle({150, 140}), rest - 0.43633232f, 1e-5) << "straight below, on the surface";
  // The bottom edge is at 150, so the pointer is 12 DIPs outside and the factor is 1 - 12 / 24 =
  // 0.5.
  EXPECT_NEAR(angle({150, 162}), rest - 0.5f * 0.43633232f, 1e-5) << "12 DIPs below: half the turn";
  // The fade depends on the distance to the surface, not to its centre, so even one DIP off the
  // centre gives the full turn.
  EXPECT_NEAR(angle({150, 126}), rest - 0.43633232f, 1e-5) << "a DIP below the centre";
  // The distance is sqrt(288), about 17, leaving a factor near 0.29. The shorter way to this
  // pointer is forwards, hence the plus.
  EXPECT_NEAR(angle({212, 162}), rest + (1 - std::sqrt(288.0f) / 24) * 0.43633232f, 1e-5)
      << "12 DIPs right and 12 below: the distance is diagonal";
  EXPECT_NEAR(angle({70, 125}), rest, 1e-5) << "30 DIPs to the left";
  EXPECT_NEAR(angle({230, 125}), rest, 1e-5) << "30 DIPs to the right";
  // A flat surface, or one without width or height, keeps the resting light.
  auto rests = [](const SurfaceLight& l) { return l.DirectionX == -0.5f && l.DirectionY == -0.866f; };
  SetPointerLight({150, 140}, true);
  EXPECT_TRUE(rests(ComputeSurfaceLight(surface, 0)));
  // The pointer lies on the collapsed surface and off its centre, so only the missing width can
  // keep the light at rest.
  SetPointerLight({100, 140}, true);
  EXPECT_TRUE(rests(ComputeSurfaceLight({100, 100, 0, 50}, 2)));
  SetPointerLight({120, 100}, true);
  EXPECT_TRUE(rests(ComputeSurfaceLight({100, 100, 100, 0}, 2)));
  // A pointer beyond the falloff leaves the resting light itself, not one
  // turned by zero degrees and rebuilt from its angle.
  for (Point far : {Point{150, 180}, Point{70, 125}, Point{230, 60}}) {
    SetPointerLight(far, true);
    EXPECT_TRUE(rests(ComputeSurfaceLight(surface, 2))) << far.x << "," << far.y;
  }
  SuppressPointerLight(true);
  EXPECT_TRUE(IsPointerLightSuppressed());
  // The same pointer gave the full turn above. The helper switches the light on again, and
  // suppression still wins.
  EXPECT_NEAR(angle({150, 140}), rest, 1e-5);
  // Strength is separate from direction: 0 for a flat surface, and Subtle's 0.35 from level 1 even
  // while the pointer is suppressed.
  EXPECT_FLOAT_EQ(ComputeSurfaceLight(surface, 0).Strength, 0);
  EXPECT_FLOAT_EQ(ComputeSurfaceLight(surface, 1).Strength, 0.35f);
}

}  // namespace
}  // namespace vx::ui
