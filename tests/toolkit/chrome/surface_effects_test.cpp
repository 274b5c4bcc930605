// Drop shadows, sheen, grain and lit outlines of raised surfaces under the
// default theme, against the amounts their levels give.
#include "toolkit/chrome/surface_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/toolkit/chrome/chrome_test_support.h"

namespace vx::ui {
namespace {

using testing::AlphaByte;
using testing::GeometryRect;
using testing::PrimitiveKind;
using testing::RedByte;

// Tests either check computed values or paint through renderer_ and read back the recorded
// primitives, whose order in Records() is the drawing order. Records pile up over several paint
// calls until Clear(), so a test that counts them clears first, or deliberately makes several
// calls that should together leave nothing.
class SurfaceEffectsTest : public testing::RecordingChromeTest {};

// An alpha of 0.35 gives the same layers as alpha 0, which stands for the theme's own shadow
// colour; see the last case of the layer table below.
const Color kShadow{0, 0, 0, 0.35f};
// Opaque mid grey has equal room toward white and black, so a red byte above 128 means lightened
// and one below it means darkened.
const Color kGrey{0.5f, 0.5f, 0.5f, 1};

TEST_F(SurfaceEffectsTest, ToneColorMovesTowardWhiteOrBlackAndKeepsAlpha) {
  const Color c{0.5f, 0.25f, 0.75f, 0.4f};
  // A positive amount covers that share of the way to 1: 0.25 + 0.75 x 0.2 = 0.4 for green.
  const Color up = ToneColor(c, 0.2f);
  EXPECT_FLOAT_EQ(up.r, 0.6f);
  EXPECT_FLOAT_EQ(up.g, 0.4f);
  EXPECT_FLOAT_EQ(up.b, 0.8f);
  EXPECT_FLOAT_EQ(up.a, 0.4f);
  // A negative amount covers that share of the way to 0: 0.75 x (1 - 0.2) = 0.6 for blue.
  const Color down = ToneColor(c, -0.2f);
  EXPECT_FLOAT_EQ(down.r, 0.4f);
  EXPECT_FLOAT_EQ(down.g, 0.2f);
  EXPECT_FLOAT_EQ(down.b, 0.6f);
  EXPECT_FLOAT_EQ(ToneColor(c, 0).r, 0.5f);
}

// The expected alphas come from one strength k: the ambient layer gets 0.32k and the key layer
// 0.5k. Level 3 has k = 0.26, hence 0.0832 and 0.13, and level 4 has 0.38. Subtle effects scale k
// by 0.35, giving 0.091. A shadow colour's alpha scales it by alpha / 0.35, so level 4 with alpha
// 1 would reach 1.086 and is capped at 0.95.
TEST_F(SurfaceEffectsTest, ShadowLayersByLevelEffectsAndColour) {
  struct Case {
    const char* name;
    EffectsLevel effects;
    std::uint8_t level;
    float colour_alpha;
    int count;
    ShadowLayer ambient;
    ShadowLayer key;
  };
  // The key offset is 4 DIPs long at level 3 and 10 at level 4, pointing 30 degrees off straight
  // down: 4 x sin 30 = 2 and 4 x cos 30 = 3.464. The ambient offset is 0.35 of it, and the key
  // blur is 0.42 of the ambient blur, as in 12 x 0.42 = 5.04.
  const Case cases[] = {
      {"level 3", EffectsLevel::Full, 3, 0.35f, 2, {{0, 0, 0, 0.0832f}, 12, 0.7f, 1.2124f},
       {{0, 0, 0, 0.13f}, 5.04f, 2, 3.464f}},
      {"level 4", EffectsLevel::Full, 4, 0.35f, 2, {{0, 0, 0, 0.1216f}, 28, 1.75f, 3.031f},
       {{0, 0, 0, 0.19f}, 11.76f, 5, 8.66f}},
      {"subtle", EffectsLevel::Subtle, 3, 0.35f, 2, {{0, 0, 0, 0.32f * 0.091f}, 12, 0.7f, 1.2124f},
       {{0, 0, 0, 0.5f * 0.091f}, 5.04f, 2, 3.464f}},
      {"off", EffectsLevel::Off, 4, 0.35f, 0, {}, {}},
      {"level 2 has no shadow", EffectsLevel::Full, 2, 0.35f, 0, {}, {}},
      {"level 1 has no shadow", EffectsLevel::Full, 1, 0.35f, 0, {}, {}},
      {"alpha 0.7 doubles", EffectsLevel::Full, 3, 0.7f, 2, {{0, 0, 0, 0.32f * 0.52f}, 12, 0.7f, 1.2124f},
       {{0, 0, 0, 0.26f}, 5.04f, 2, 3.464f}},
      {"capped at 0.95", EffectsLevel::Full, 4, 1.0f, 2, {{0, 0, 0, 0.32f * 0.95f}, 28, 1.75f, 3.031f},
       {{0, 0, 0, 0.5f * 0.95f}, 11.76f, 5, 8.66f}},
      {"alpha 0 is the theme's", EffectsLevel::Full, 3, 0, 2, {{0, 0, 0, 0.0832f}, 12, 0.7f, 1.2124f},
       {{0, 0, 0, 0.13f}, 5.04f, 2, 3.464f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetEffectsLevel(c.effects);
    const ElevationShadow s = ComputeElevationShadow({10, 10, 200, 100}, c.level, {0, 0, 0, c.colour_alpha});
    ASSERT_EQ(s.count, c.count);
    if (c.count == 0) continue;
    // Layer 0 is the ambient one and layer 1 the key; other tests here index the layers by that
    // order.
    const ShadowLayer expected[2] = {c.ambient, c.key};
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(s.layers[i].color.a, expected[i].color.a, 1e-4);
      EXPECT_NEAR(s.layers[i].blur, expected[i].blur, 1e-4);
      EXPECT_NEAR(s.layers[i].dx, expected[i].dx, 1e-3);
      EXPECT_NEAR(s.layers[i].dy, expected[i].dy, 1e-3);
    }
  }
  SetEffectsLevel(EffectsLevel::Full);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Level 4 at full effects does cast a shadow in the table above, so a count of 0 here can come
  // only from the surface. The NaN case matters because comparisons with NaN are false, so a plain
  // test for a size of zero or less would not catch it.
  for (const Rect& surface : {Rect{10, 10, 0, 100}, Rect{10, 10, 200, 0}, Rect{nan, 10, 200, 100}})
    EXPECT_EQ(ComputeElevationShadow(surface, 4, {0, 0, 0, 0}).count, 0) << "no area, no shadow";
}

TEST_F(SurfaceEffectsTest, ShadowNeedsOneStepOfChangeOverTheSunkenSurface) {
  // The default sunken surface has a luminance of 0.081: k must reach about
  // 0.0484. At level 3 (0.26) the colour alpha sets k = 0.26 x alpha / 0.35.
  EXPECT_EQ(ComputeElevationShadow({0, 0, 50, 50}, 3, {0, 0, 0, 0.047f / 0.26f * 0.35f}).count, 0);
  // One step is 1/255, about 0.0039. With k = 0.047 the change is 0.047 x 0.081 = 0.0038, just
  // short of it; with k = 0.050 it is 0.00405, just enough.
  EXPECT_EQ(ComputeElevationShadow({0, 0, 50, 50}, 3, {0, 0, 0, 0.050f / 0.26f * 0.35f}).count, 2);
  Theme theme = CurrentTheme();
  // Black has a luminance of 0, so however large k is, the product stays 0 and never reaches a
  // step.
  theme.SurfaceSunken = {0, 0, 0, 1};
  SetTheme(theme);
  EXPECT_EQ(ComputeElevationShadow({0, 0, 50, 50}, 4, kShadow).count, 0) << "a shadow over black shows nothing";
}

TEST_F(SurfaceEffectsTest, PointerTurnsTheLightByAtMost25Degrees) {
  // The key layer's offset is 4 DIPs away from the light.
  struct Case {
    const char* name;
    Point pointer;
    float dx, dy;
  };
  // Unturned, the light is 30 degrees off vertical, giving (2, 3.464). A pointer straight above
  // the centre pulls it toward vertical, by at most 25 degrees: 5 degrees remain and 4 x sin 5 =
  // 0.3486. The pull fades with the distance from the surface and is gone at 24 DIPs; at 12 it is
  // 12.5 degrees, leaving 17.5 and 4 x sin 17.5 = 1.2027.
  const Case cases[] = {
      {"inside, above the centre: the limit", {50, 10}, 0.3486f, 3.9848f},
      {"12 DIPs above: half as far", {50, -12}, 1.2027f, 3.8149f},
      {"24 DIPs above: no effect", {50, -24}, 2, 3.464f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPointerLight(c.pointer, true);
    const ElevationShadow s = ComputeElevationShadow({0, 0, 100, 100}, 3, kShadow);
    ASSERT_EQ(s.count, 2);
    EXPECT_NEAR(s.layers[1].dx, c.dx, 1e-3);
    EXPECT_NEAR(s.layers[1].dy, c.dy, 1e-3);
  }
}

TEST_F(SurfaceEffectsTest, ShadowDrawsTwoBlurredLayers) {
  PaintElevationShadow(renderer_, {10, 10, 200, 100}, 6, 3, kShadow);
  ASSERT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::Shadow, PrimitiveKind::Shadow}));
  EXPECT_EQ(AlphaByte(Records()[0].color), 21);  // 0.0832
  EXPECT_EQ(AlphaByte(Records()[1].color), 33);  // 0.13
  // A shadow record keeps the corner radius in param.
  EXPECT_FLOAT_EQ(Records()[0].param, 6);
  Clear();
  PaintElevationShadow(renderer_, {10, 10, 0, 100}, 6, 4, kShadow);
  // A negative radius suppresses the shadow, just as a surface without area does.
  PaintElevationShadow(renderer_, {10, 10, 200, 100}, -1, 4, kShadow);
  EXPECT_TRUE(Records().empty());
}

TEST_F(SurfaceEffectsTest, SheenTonesTheTopLighterAndTheBottomDarker) {
  PaintSurfaceSheen(renderer_, {0, 0, 100, 40}, 0, kGrey, 3);
  ASSERT_EQ(Kinds(), std::vector<PrimitiveKind>{PrimitiveKind::RoundedGradient});
  // The gradient record holds the top colour in color and the bottom one in aux. Top: 0.5 + 0.5 x
  // 0.0996 = 0.5498, which is 140 of 255. Bottom: 0.5 x (1 - 0.0277) = 0.4862, which is 124.
  EXPECT_EQ(RedByte(Records()[0].color), 140);  // 0.5 toned 0.0996 toward white
  EXPECT_EQ(RedByte(Records()[0].aux), 124);    // 0.5 toned 0.0277 toward black
  Clear();
  // Even an alpha of 0.98 counts as translucent. The three calls after it change one other thing
  // each: the level, the width and the height.
  PaintSurfaceSheen(renderer_, {0, 0, 100, 40}, 0, {0.5f, 0.5f, 0.5f, 0.98f}, 3);
  PaintSurfaceSheen(renderer_, {0, 0, 100, 40}, 0, kGrey, 1);
  PaintSurfaceSheen(renderer_, {0, 0, 1, 40}, 0, kGrey, 3);
  PaintSurfaceSheen(renderer_, {0, 0, 100, 1}, 0, kGrey, 3);
  EXPECT_TRUE(Records().empty()) << "no sheen on translucent fills, at level 1 or on a sliver";
}

TEST_F(SurfaceEffectsTest, GrainSpecklesAwayFromTheCornersInDevicePixels) {
  Theme theme = CurrentTheme();
  theme.SurfaceFinish = static_cast<std::uint8_t>(SurfaceFinish::Grain);
  SetTheme(theme);
  // At 192 DPI a device pixel is half a DIP, which is why the pattern's param is expected to be
  // 0.5.
  renderer_.SetDpi(192);
  PaintSurfaceSheen(renderer_, {0, 0, 100, 40}, 10, {0, 0, 0, 1}, 2);
  // The gradient, then each pattern as its transparent background and its dots.
  ASSERT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::RoundedGradient, PrimitiveKind::Rect,
                                                 PrimitiveKind::Pattern, PrimitiveKind::Rect,
                                                 PrimitiveKind::Pattern}));
  // The sheen runs from top to bottom and keeps the surface's corners.
  EXPECT_EQ(Records()[0].flags & render::kRecordHorizontalGradient, 0);
  EXPECT_FLOAT_EQ(Records()[0].param, 10);
  // Records 1 and 3 are the backgrounds, so the dots are at 2 and 4, the white ones first.
  const auto& white = Records()[2];
  const auto& black = Records()[4];
  EXPECT_EQ(white.aux, 4u);
  EXPECT_EQ(black.aux, 5u);
  EXPECT_FLOAT_EQ(white.param, 0.5f);
  const Rect g = GeometryRect(white);
  // A radius of 10 keeps the grain 7 DIPs in from each side, which leaves 100 - 2 x 7 = 86.
  EXPECT_FLOAT_EQ(g.x, 7);
  EXPECT_FLOAT_EQ(g.width, 86);
  // The grain strength is divided by the fill's distance from the dot colour, so that the dots
  // show about equally on light and dark fills. The fill here is black: white dots get 0.01 / 1,
  // or 3 of 255. For black dots the distance is 0, and the floor of 0.06 keeps the division
  // finite: 0.1667, or 43.
  EXPECT_EQ(AlphaByte(white.color), 3);   // 0.01 / (1 - 0)
  EXPECT_EQ(AlphaByte(black.color), 43);  // 0.01 / 0.06
}

TEST_F(SurfaceEffectsTest, GrainReadsTheGrainStrengthOnly) {
  ElevationShadowParams effects;
  effects.TopHighlight = 0.5f;
  // With a top highlight but no grain nothing may be drawn, which shows that the other strengths
  // are not read.
  FillSurfaceGrain(renderer_, {0, 0, 50, 50}, 0, kGrey, effects);
  effects.Grain = 0.001f;
  FillSurfaceGrain(renderer_, {0, 0, 50, 50}, 0, kGrey, effects);
  EXPECT_TRUE(Records().empty()) << "no grain, or too faint to show";
  effects.Grain = 0.01f;
  FillSurfaceGrain(renderer_, {0, 0, 50, 50}, 0, kGrey, effects);
  // Two patterns of two records each; the gradient belongs to PaintSurfaceSheen and is absent when
  // the grain is filled directly.
  EXPECT_EQ(Records().size(), 4u);
  Clear();
  // At the 0.7 ratio seen above, a radius of 35 takes 24.5 from each side, so only 1 of the 50
  // DIPs is left.
  FillSurfaceGrain(renderer_, {0, 0, 50, 50}, 35, kGrey, effects);
  EXPECT_TRUE(Records().empty()) << "less than 2 DIPs left inside";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each of these calls has a single value that is not finite, so every one is tested on its own.
  FillSurfaceGrain(renderer_, {0, 0, std::numeric_limits<float>::infinity(), 50}, 0, kGrey, effects);
  FillSurfaceGrain(renderer_, {nan, 0, 50, 50}, 0, kGrey, effects);
  FillSurfaceGrain(renderer_, {0, 0, 50, 50}, nan, kGrey, effects);
  FillSurfaceGrain(renderer_, {0, 0, 50, 50}, -std::numeric_limits<float>::infinity(), kGrey, effects);
  EXPECT_TRUE(Records().empty()) << "a rectangle or inset that is not finite";
}

TEST_F(SurfaceEffectsTest, LitBorderTonesEdgesTowardTheLight) {
  PaintLitBorder(renderer_, {10, 10, 100, 50}, 0, kGrey, 1, 3);
  // The order is the outline, the top and bottom bands, the left and right lines, and last the
  // gloss line. The checks below and in the next tests index the records by it.
  ASSERT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::Rect, PrimitiveKind::Rect, PrimitiveKind::Rect,
                                                 PrimitiveKind::Line, PrimitiveKind::Line, PrimitiveKind::Rect}));
  const auto& r = Records();
  EXPECT_EQ(RedByte(r[0].color), 128);
  // 0.1905 and 0.11 are 0.22 times the cosine and sine of the light's 30 degrees, so the top and
  // bottom edges, which face the light more squarely, change more than the sides. For the top, 0.5
  // + 0.5 x 0.1905 = 0.595, which is 152 of 255.
  EXPECT_EQ(RedByte(r[1].color), 152);  // top: 0.1905 toward white
  EXPECT_EQ(RedByte(r[2].color), 103);  // bottom: 0.1905 toward black
  EXPECT_EQ(RedByte(r[3].color), 142);  // left line: 0.11 toward white
  EXPECT_EQ(RedByte(r[4].color), 113);  // right line: 0.11 toward black
  // The outline of 1 DIP moves half a pixel inward, from 10 to 10.5, and the side line runs along
  // it.
  EXPECT_FLOAT_EQ(r[3].geometry[0], 10.5f);
  EXPECT_FLOAT_EQ(r[3].geometry[1], 11.5f);
  EXPECT_EQ(AlphaByte(r[5].color), 35);  // gloss 0.1386
  const Rect gloss = GeometryRect(r[5]);
  // The gloss line lies just inside the outline: 10.5 plus the width of 1.
  EXPECT_FLOAT_EQ(gloss.y, 11.5f);
  EXPECT_FLOAT_EQ(gloss.height, 1);
  // The bands are clipped from a margin of 1 outside the edge to the band
  // depth (here the outline width) inside it.
  const Rect top_clip = recorder_.ClipRects()[r[1].clip_id];
  const Rect bottom_clip = recorder_.ClipRects()[r[2].clip_id];
  // The top edge at 10 gives a clip from 9 to 11, and the bottom edge at 60 one from 59 to 61.
  EXPECT_FLOAT_EQ(top_clip.y, 9);
  EXPECT_FLOAT_EQ(top_clip.height, 2);
  EXPECT_FLOAT_EQ(bottom_clip.y, 59);
  EXPECT_FLOAT_EQ(bottom_clip.height, 2);
}

TEST_F(SurfaceEffectsTest, LitBorderKeepsClearOfRoundedCorners) {
  // Radius 8: the side lines and the gloss line stop 8 short of each corner.
  PaintLitBorder(renderer_, {10, 10, 100, 50}, 8, kGrey, 1, 3);
  ASSERT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::RoundedRect, PrimitiveKind::RoundedRect,
                                                 PrimitiveKind::RoundedRect, PrimitiveKind::Line,
                                                 PrimitiveKind::Line, PrimitiveKind::Rect}));
  EXPECT_FLOAT_EQ(Records()[3].geometry[1], 18.5f);
  const Rect gloss = GeometryRect(Records()[5]);
  // The outline starts at 10.5 and is 99 wide after its move inward. Taking 8 off at each end
  // gives a start of 18.5 and a width of 99 - 16 = 83.
  EXPECT_FLOAT_EQ(gloss.x, 18.5f);
  EXPECT_FLOAT_EQ(gloss.width, 83);
  // A surface no taller than its two corners has no straight sides to light.
  Clear();
  // Two corners of 8 use up the height of 16, so both side lines drop out. The gloss line stays,
  // because the width of 100 still leaves it a straight run.
  PaintLitBorder(renderer_, {10, 10, 100, 16}, 8, kGrey, 1, 3);
  EXPECT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::RoundedRect, PrimitiveKind::RoundedRect,
                                                 PrimitiveKind::RoundedRect, PrimitiveKind::Rect}));
  // Slivers: one DIP high, the outline alone; without an outline, half a DIP
  // below the gloss line's top is too little room for it.
  Clear();
  PaintLitBorder(renderer_, {10, 10, 100, 1}, 0, kGrey, 1, 3);
  EXPECT_EQ(Records().size(), 1u);
  Clear();
  PaintLitBorder(renderer_, {10, 10, 100, 1.5f}, 0, kGrey, 0, 3);
  EXPECT_TRUE(Records().empty());
  Clear();
  PaintLitBorder(renderer_, {10, 10, 1, 50}, 0, kGrey, 1, 3);
  EXPECT_EQ(Records().size(), 1u) << "one DIP wide: the outline alone";
  // An upright pill: its round top leaves no straight run for the gloss line.
  Clear();
  PaintLitBorder(renderer_, {10, 10, 16, 50}, 8, kGrey, 1, 3);
  const auto kinds = Kinds();
  EXPECT_FALSE(kinds.empty());
  // With a radius of 8 the outline and bands are recorded as rounded rectangles, so a plain Rect
  // here could only be the gloss line.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PrimitiveKind::Rect), 0);
}

TEST_F(SurfaceEffectsTest, ThinOutlinesMoveHalfADevicePixelInward) {
  // Corners are rounded only beyond a radius of half a DIP.
  struct Case {
    float width;
    float dpi;
    float inset;
    float radius = 0;
    PrimitiveKind kind = PrimitiveKind::Rect;
  };
  // The first two cases sit on either side of the limit, 2.5 being still thin and 2.6 not. The
  // third shows that the shift is in device pixels: half a pixel at 192 DPI is 0.25 DIP.
  const Case cases[] = {{2.5f, 96, 0.5f},
                        {2.6f, 96, 0},
                        {1, 192, 0.25f},
                        {3, 96, 0, 0.5f},
                        {3, 96, 0, 0.6f, PrimitiveKind::RoundedRect},
                        {1, 96, 0.5f, 6, PrimitiveKind::RoundedRect}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Clear();
    renderer_.SetDpi(c.dpi);
    // Level 0 adds no lighting, so the plain outline is the only record.
    PaintLitBorder(renderer_, {10, 10, 100, 50}, c.radius, kGrey, c.width, 0);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].kind, c.kind);
    const Rect o = GeometryRect(Records()[0]);
    EXPECT_FLOAT_EQ(o.x, 10 + c.inset);
    EXPECT_FLOAT_EQ(o.width, 100 - 2 * c.inset);
    // What param holds depends on the kind: the stroke width for a plain rectangle, the corner
    // radius for a rounded one. In the last case that radius is 6 - 0.5 = 5.5.
    if (c.kind == PrimitiveKind::Rect) {
      EXPECT_FLOAT_EQ(Records()[0].param, c.width);
    } else {
      EXPECT_FLOAT_EQ(Records()[0].param, c.radius - c.inset);  // the corners shrink with the inset
    }
  }
}

TEST_F(SurfaceEffectsTest, NoOutlineStillDrawsTheGlossLine) {
  // A width of 0 and a fully transparent colour are the two ways to have no outline. Each call
  // leaves one record, its gloss line.
  PaintLitBorder(renderer_, {10, 10, 100, 50}, 0, kGrey, 0, 3);
  PaintLitBorder(renderer_, {10, 10, 100, 50}, 0, {0.5f, 0.5f, 0.5f, 0}, 1, 3);
  ASSERT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::Rect, PrimitiveKind::Rect}));
  // With no outline there is no half-pixel shift, yet the line still starts 1 DIP below the top:
  // 10 + 1, not 11.5.
  EXPECT_EQ(GeometryRect(Records()[0]).y, 11);
  // The gloss keeps its usual alpha although the border colour passed in has none, so its strength
  // does not depend on that colour's alpha.
  EXPECT_EQ(AlphaByte(Records()[1].color), 35);
  Clear();
  SetEffectsLevel(EffectsLevel::Off);
  PaintLitBorder(renderer_, {10, 10, 100, 50}, 0, kGrey, 1, 3);
  EXPECT_EQ(Records().size(), 1u) << "effects off: the plain outline only";
}

TEST_F(SurfaceEffectsTest, AVanishingTopHighlightDrawsNoGlossLine) {
  // A flat theme with a shadow strength of a few of the smallest floats: the
  // top highlight rounds to 0 while the edge light keeps a trace, so the lit
  // edges are drawn but there is no gloss line to draw.
  Theme theme = CurrentTheme();
  theme.SurfaceFinish = static_cast<std::uint8_t>(SurfaceFinish::Flat);
  // Among the smallest floats, a product below half of the smallest one rounds to 0, so two
  // strengths scaled from this value can end up as zero and not zero.
  theme.ShadowStrength = 4 * std::numeric_limits<float>::denorm_min();
  SetTheme(theme);
  // These two checks guard the setup: if both strengths were zero, or neither, the expectation
  // below would no longer test this case.
  ASSERT_EQ(ElevationShadowParamsFor(3).TopHighlight, 0);
  ASSERT_GT(ElevationShadowParamsFor(3).EdgeLight, 0);
  PaintLitBorder(renderer_, {10, 10, 100, 50}, 0, kGrey, 1, 3);
  // The same sequence as a fully lit border, without the gloss Rect at its end.
  EXPECT_EQ(Kinds(), (std::vector<PrimitiveKind>{PrimitiveKind::Rect, PrimitiveKind::Rect, PrimitiveKind::Rect,
                                                 PrimitiveKind::Line, PrimitiveKind::Line}));
}

}  // namespace
}  // namespace vx::ui
