// The style fills: how many primitives each issues, what the degenerate and
// non-finite cases draw, the raster mapping and the blur.
#include "toolkit/chrome/chrome_style_fills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "tests/toolkit/chrome/chrome_test_support.h"
#include "toolkit/painter/coverage_canvas.h"

namespace vx::ui {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class StyleFillsTest : public testing::RecordingChromeTest {
 protected:
  void SetUp() override {
    RecordingChromeTest::SetUp();
    renderer_.SetDrawCounting(DrawCounting::On);
  }
  const DrawCounters& Counts() const { return renderer_.DrawCounters(); }
  void Reset() { renderer_.ResetDrawCounters(); }
};

const Color kBlack{0, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};
const Color kNearBlack = ColorFromRgb(0x0A0A0A, 1);

TEST_F(StyleFillsTest, GradientBandCounts) {
  struct Case {
    Color to;
    float height;
    float softness;
    std::uint32_t bands;
  } cases[] = {
      {kNearBlack, 200, 0, 10}, {kNearBlack, 200, 1, 4}, {kWhite, 200, 0, 40}, {kWhite, 200, 1, 16},
      {kNearBlack, 0.8f, 0, 0}, {kNearBlack, 6, 0, 6},   {kBlack, 200, 0, 1},
      {kBlack, 0.8f, 0, 0},  // one colour still makes one band, but not in under a DIP
  };
  for (const Case& c : cases) {
    Reset();
    FillGradientBands(renderer_, {0, 0, 50, c.height}, kBlack, c.to, true, c.softness);
    EXPECT_EQ(Counts().rects, c.bands) << c.height << " " << c.softness;
  }
  Reset();
  FillGradientBands(renderer_, {0, 0, 0, 200}, kBlack, kNearBlack, true, 0);
  EXPECT_EQ(Counts().rects, 0u) << "no width, no bands";
}

TEST_F(StyleFillsTest, BandsOverlapByOneDipAndRunFromFirstColourToLast) {
  Clear();
  FillGradientBands(renderer_, {10, 20, 100, 50}, kBlack, kNearBlack, false, 0);
  ASSERT_EQ(Records().size(), 10u);
  const Rect first = testing::GeometryRect(Records()[0]);
  const Rect last = testing::GeometryRect(Records()[9]);
  EXPECT_FLOAT_EQ(first.x, 10);
  EXPECT_FLOAT_EQ(first.width, 11);
  EXPECT_FLOAT_EQ(last.x, 100);
  EXPECT_FLOAT_EQ(last.width, 10);
  EXPECT_FLOAT_EQ(last.height, 50);
  EXPECT_LT(testing::RedByte(Records()[0].color), testing::RedByte(Records()[9].color));
}

TEST_F(StyleFillsTest, MultiStopBandsKeepAtLeastOneBandPerColour) {
  const Color stops[3] = {kBlack, kNearBlack, kBlack};
  FillMultiStopBands(renderer_, {0, 0, 500, 10}, stops, 3, false, 1);
  EXPECT_EQ(Counts().rects, 8u);  // 20 steps, less 60 %
  Reset();
  FillMultiStopBands(renderer_, {0, 0, 500, 10}, stops, 1, false, 0);
  FillMultiStopBands(renderer_, {0, 0, 500, 10}, nullptr, 3, false, 0);
  EXPECT_EQ(Counts().rects, 0u);
  struct Case {
    std::array<Color, 3> stops;
    float length;
    std::uint32_t bands;
  } cases[] = {
      {{kBlack, kWhite, kBlack}, 500, 64},  // 510 steps: at most 64
      {{kBlack, kBlack, kBlack}, 2, 2},     // no steps: one a stop, but no more bands than DIPs
  };
  for (const Case& c : cases) {
    Reset();
    FillMultiStopBands(renderer_, {0, 0, c.length, 10}, c.stops.data(), 3, false, 0);
    EXPECT_EQ(Counts().rects, c.bands) << c.length;
  }
}

TEST_F(StyleFillsTest, GlowLayerCounts) {
  struct Case {
    float alpha;
    std::uint32_t layers;
  } cases[] = {{0.13f, 14}, {0.02f, 4}, {0.002f, 0}, {kNaN, 0}};
  for (const Case& c : cases) {
    Reset();
    FillSoftGlow(renderer_, {50, 50}, 40, kWhite, c.alpha, 0);
    EXPECT_EQ(Counts().circles, c.layers) << c.alpha;
  }
}

TEST_F(StyleFillsTest, GlowLayersStackToItsAlphaAndSoftnessWidensIt) {
  Clear();
  FillSoftGlow(renderer_, {50, 50}, 40, kWhite, 0.13f, 1);
  ASSERT_EQ(Records().size(), 14u);
  EXPECT_FLOAT_EQ(Records()[0].geometry[2], 128);  // diameter of 40 x 1.6, largest first
  const float layer = 1 - std::pow(1 - 0.13f, 1 / 14.0f);
  EXPECT_NEAR(testing::AlphaByte(Records()[0].color), layer * 255, 1);
  // A full glow stacks to 0.95, not to an opaque disc.
  Clear();
  FillSoftGlow(renderer_, {50, 50}, 40, kWhite, 1, 0);
  ASSERT_EQ(Records().size(), 14u);
  EXPECT_NEAR(testing::AlphaByte(Records()[0].color), (1 - std::pow(0.05f, 1 / 14.0f)) * 255, 1);
}

TEST_F(StyleFillsTest, SegmentCounts) {
  struct Case {
    const char* what;
    float size;
    std::uint32_t polygons;
  } cases[] = {{"ribbon", 1000, 8}, {"ribbon", 100, 5}, {"ribbon", 3000, 12}, {"ring", 88, 4}, {"ring", 220, 5},
               {"ring", 2200, 12},  {"wedge", 100, 1},  {"heart", 1, 0},      {"star", 1, 0},
               {"heart", 40, 1},    {"star", 40, 6},    {"flat ring", 88, 0},
               {"wedge", 0, 0}};
  for (const Case& c : cases) {
    Reset();
    const std::string what = c.what;
    if (what == "ribbon") FillRibbon(renderer_, {0, 0, c.size, 100}, 50, 10, 0, 20, kBlack, kWhite, 0, true);
    if (what == "ring") FillRingArc(renderer_, {0, 0}, c.size - 10, c.size, 0, 0.5f, kWhite, 0);
    if (what == "flat ring") FillRingArc(renderer_, {0, 0}, c.size, c.size, 0, 0.5f, kWhite, 0);
    if (what == "wedge") FillWedge(renderer_, {0, 0}, c.size, 0, 1 / 6.0f, kWhite);
    if (what == "heart") FillHeart(renderer_, {50, 50}, c.size, kWhite);
    if (what == "star") FillStar(renderer_, {50, 50}, c.size, 0, kWhite);
    EXPECT_EQ(Counts().polygons, c.polygons) << c.what << " " << c.size;
  }
}

// A flat ribbon's half thickness where a segment edge meets column x: a
// tapered ribbon keeps 45 % of it at the ends and all of it in the middle;
// softness thickens it by up to 35 %.
TEST_F(StyleFillsTest, RibbonTaperAndSoftness) {
  struct Case {
    bool taper;
    float softness;
    float x;
    float half;
  } cases[] = {{true, 0, 0, 9}, {true, 0, 500, 20}, {true, 0, 1000, 9}, {false, 0, 0, 20}, {true, 1, 500, 27}};
  for (const Case& c : cases) {
    Clear();
    FillRibbon(renderer_, {0, 0, 1000, 100}, 50, 0, 0, 40, kBlack, kWhite, c.softness, c.taper);
    float top = 1e9f;
    for (const testing::PrimitiveRecord& r : Records()) {
      const auto& t = recorder_.Triangles()[r.aux];
      for (const Point p : {Point{t.p0x, t.p0y}, Point{t.p1x, t.p1y}, Point{t.p2x, t.p2y}}) {
        if (std::fabs(p.x - c.x) < 0.01f) top = std::min(top, p.y);
      }
    }
    EXPECT_NEAR(50 - top, c.half, 1e-3) << c.taper << " " << c.softness << " at " << c.x;
  }
}

// Softness thickens a ring arc inward by up to 40 %; a star's inner corners
// lie at 0.21 of its size, its tips at 0.5.
TEST_F(StyleFillsTest, RingArcSoftnessAndStarRadii) {
  const auto distances = [&](Point centre) {
    std::pair<float, float> range{1e9f, 0};
    for (const testing::PrimitiveRecord& r : Records()) {
      const auto& t = recorder_.Triangles()[r.aux];
      for (const Point p : {Point{t.p0x, t.p0y}, Point{t.p1x, t.p1y}, Point{t.p2x, t.p2y}}) {
        const float d = std::hypot(p.x - centre.x, p.y - centre.y);
        range = {std::min(range.first, d), std::max(range.second, d)};
      }
    }
    return range;
  };
  for (const float softness : {0.0f, 1.0f}) {
    Clear();
    FillRingArc(renderer_, {0, 0}, 80, 100, 0, 0.25f, kWhite, softness);
    EXPECT_NEAR(distances({0, 0}).first, 100 - 20 * (1 + 0.4f * softness), 1e-3) << softness;
    EXPECT_NEAR(distances({0, 0}).second, 100, 1e-3);
  }
  Clear();
  FillStar(renderer_, {50, 50}, 40, 0, kWhite);
  EXPECT_NEAR(distances({50, 50}).first, 0.21f * 40, 1e-3);
  EXPECT_NEAR(distances({50, 50}).second, 0.5f * 40, 1e-3);
  // A heart's lobes: 0.27 of its size, 0.98 of that either side, a tenth of
  // the size above the centre.
  Clear();
  FillHeart(renderer_, {50, 50}, 40, kWhite);
  std::vector<std::array<float, 3>> lobes;  // centre x, centre y, radius
  for (const testing::PrimitiveRecord& r : Records()) {
    if (r.kind == testing::PrimitiveKind::Circle) lobes.push_back({r.geometry[0] + r.param, r.geometry[1] + r.param, r.param});
  }
  const std::array<float, 3> expected_lobes[2] = {{50 - 0.98f * 10.8f, 46, 10.8f}, {50 + 0.98f * 10.8f, 46, 10.8f}};
  ASSERT_EQ(lobes.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lobes[i][k], expected_lobes[i][k], 1e-3) << i << " " << k;
  }
  CoverageCanvas heart(100, 100, {0, 0, 100, 100});
  FillHeart(heart, {50, 50}, 40, kWhite);
  EXPECT_EQ(heart.PixelAt(49, 66), 0xFFFFFFFFu) << "the tip is 0.54 of the size below the centre";
  EXPECT_EQ(heart.PixelAt(49, 74), 0xFF000000u);
  // A star's tips lie between its inner points, turned by the rotation: with
  // none a tip points at 72 degrees; a tenth of a turn moves it to 108.
  for (const auto& [rotation, at72, at108] : {std::tuple{0.0f, 0xFFFFFFFFu, 0xFF000000u},
                                              std::tuple{0.1f, 0xFF000000u, 0xFFFFFFFFu}}) {
    CoverageCanvas star(100, 100, {0, 0, 100, 100});
    FillStar(star, {50, 50}, 40, rotation, kWhite);
    EXPECT_EQ(star.PixelAt(54, 63), at72) << rotation;   // 14 from the centre at 72 degrees
    EXPECT_EQ(star.PixelAt(45, 63), at108) << rotation;  // and at 108
  }
  // Softness thickens a ring inward, but never past its centre.
  CoverageCanvas canvas(100, 100, {0, 0, 100, 100});
  FillRingArc(canvas, {50, 50}, 0, 50, 0, 0.25f, kWhite, 1);
  // Probes inside the second of four segments (22.5 to 45 degrees), away
  // from the edges it shares.
  EXPECT_EQ(canvas.PixelAt(67, 60), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.PixelAt(89, 76), 0xFFFFFFFFu) << "segments follow the arc, not one chord";
  EXPECT_EQ(canvas.PixelAt(40, 40), 0xFF000000u);
}

TEST_F(StyleFillsTest, WedgeOfASixthTurnHasTwoSegments) {
  Clear();
  FillWedge(renderer_, {0, 0}, 100, 0, 1 / 6.0f, kWhite);
  // The centre and three rim points: two triangles in the record.
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].kind, testing::PrimitiveKind::Triangle);
}

TEST_F(StyleFillsTest, NonFiniteInputDrawsNothing) {
  const Rect bad[] = {{kNaN, 0, 100, 100}, {0, 0, kInf, 100}, {0, 0, 100, kNaN}};
  for (const Rect& r : bad) {
    FillGradientBands(renderer_, r, kBlack, kWhite, true, 0);
    FillRibbon(renderer_, r, 50, 10, 0, 20, kBlack, kWhite, 0, true);
  }
  FillSoftGlow(renderer_, {50, 50}, kNaN, kWhite, 0.2f, 0);
  FillSoftGlow(renderer_, {50, 50}, kInf, kWhite, 0.2f, 0);
  FillSoftGlow(renderer_, {kNaN, 50}, 10, kWhite, 0.2f, 0);
  // Nor does a glow of radius 0 or less.
  FillSoftGlow(renderer_, {50, 50}, 0, kWhite, 0.2f, 0);
  FillSoftGlow(renderer_, {50, 50}, -10, kWhite, 0.2f, 0);
  FillRingArc(renderer_, {0, 0}, kNaN, 100, 0, 0.5f, kWhite, 0);
  FillHeart(renderer_, {0, 0}, kInf, kWhite);
  FillStar(renderer_, {0, 0}, kInf, 0, kWhite);
  // Nor does an arc or wedge of no sweep.
  FillRingArc(renderer_, {0, 0}, 50, 100, 0.25f, 0.25f, kWhite, 0);
  FillWedge(renderer_, {0, 0}, 100, 0.25f, 0.25f, kWhite);
  EXPECT_EQ(Counts().Total(), 0u);
  // A non-finite softness counts as 0.
  FillGradientBands(renderer_, {0, 0, 50, 200}, kBlack, kNearBlack, true, kNaN);
  EXPECT_EQ(Counts().rects, 10u);
  Reset();
  FillSoftGlow(renderer_, {0, 0}, 10, kWhite, 0.13f, kInf);
  EXPECT_EQ(Counts().circles, 14u);
  // Each band takes the colour at its middle: the first of 40 is 1/80 of the way.
  Clear();
  FillGradientBands(renderer_, {0, 0, 100, 50}, kBlack, kWhite, false, 0);
  ASSERT_EQ(Records().size(), 40u);
  EXPECT_EQ((Records()[0].color >> 16) & 0xFFu, 3u);
}

TEST(StyleRasterTest, PrimitivesMapDipsToPixels) {
  // 20 x 10 pixels over the DIP space (100, 100, 40, 20): two DIPs a pixel.
  CoverageCanvas canvas(20, 10, {100, 100, 40, 20});
  RasterFillRect(canvas, {110, 104, 20, 8}, kWhite);
  EXPECT_EQ(canvas.PixelAt(5, 2), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.PixelAt(14, 5), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.PixelAt(4, 2), 0xFF000000u);
  EXPECT_EQ(canvas.PixelAt(15, 5), 0xFF000000u);
  EXPECT_EQ(canvas.PixelAt(5, 6), 0xFF000000u);
  CoverageCanvas circle(20, 20, {0, 0, 40, 40});
  RasterFillCircle(circle, {20, 20}, 10, kWhite);  // 5 pixels around (10, 10)
  EXPECT_EQ(circle.PixelAt(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(circle.PixelAt(10, 16), 0xFF000000u);
  const Point tri[3] = {{0, 0}, {kNaN, 10}, {10, 10}};
  RasterFillPolygon(circle, tri, 3, kWhite);
  RasterFillPolygon(circle, nullptr, 3, kWhite);  // no points at all
  RasterFillRect(circle, {0, 0, kInf, 10}, kWhite);
  EXPECT_EQ(circle.PixelAt(1, 1), 0xFF000000u);
  // Half a pixel a DIP across, a quarter down: the radius takes the mean
  // scale (16 DIPs, 6 pixels) around the centre (10, 5).
  CoverageCanvas uneven(20, 10, {0, 0, 40, 40});
  RasterFillCircle(uneven, {20, 20}, 16, kWhite);
  EXPECT_EQ(uneven.PixelAt(10, 0), 0xFFFFFFFFu);
  EXPECT_EQ(uneven.PixelAt(2, 5), 0xFF000000u);
}

TEST(StyleRasterTest, RoundedRectCutsItsCorners) {
  CoverageCanvas canvas(20, 20, {0, 0, 20, 20});
  RasterFillRoundedRect(canvas, {0, 0, 20, 20}, 8, kWhite);
  EXPECT_EQ(canvas.PixelAt(0, 0), 0xFF000000u);
  EXPECT_EQ(canvas.PixelAt(10, 0), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.PixelAt(0, 10), 0xFFFFFFFFu);
  // A radius beyond half the side is cut to it: a pill, still full across
  // its middle at the top.
  CoverageCanvas pill(20, 10, {0, 0, 20, 10});
  RasterFillRoundedRect(pill, {0, 0, 20, 10}, 20, kWhite);
  EXPECT_EQ(pill.PixelAt(10, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pill.PixelAt(0, 0), 0xFF000000u);
  // A negative or non-finite radius counts as 0: square corners.
  for (float radius : {-5.0f, kInf}) {
    CoverageCanvas square(20, 20, {0, 0, 20, 20});
    RasterFillRoundedRect(square, {0, 0, 20, 20}, radius, kWhite);
    EXPECT_EQ(square.PixelAt(0, 0), 0xFFFFFFFFu) << radius;
    EXPECT_EQ(square.PixelAt(19, 19), 0xFFFFFFFFu) << radius;
  }
}

TEST(StyleBlurTest, BoxRadiusFollowsSigma) {
  struct Case {
    float sigma;
    std::int32_t radius;
  } cases[] = {{1.6f, 1}, {0.35f, 0}, {10, 10}, {0.36f, 1}, {kNaN, 0}, {kInf, 0}, {-kInf, 0}};
  for (const Case& c : cases) EXPECT_EQ(BlurBoxRadius(c.sigma), c.radius) << c.sigma;
}

TEST(StyleBlurTest, BlurSpreadsAPixelAndKeepsAFlatImage) {
  std::vector<std::uint32_t> flat(16 * 8, 0xFF336699u);
  BlurPixels(flat, 16, 8, 3);
  for (std::uint32_t p : flat) EXPECT_EQ(p, 0xFF336699u);

  std::vector<std::uint32_t> dot(9 * 9, 0xFF000000u);
  dot[4 * 9 + 4] = 0xFFFFFFFFu;
  std::vector<std::uint32_t> kept = dot;
  BlurPixels(kept, 9, 9, 0.35f);
  EXPECT_EQ(kept, dot);
  BlurPixels(kept, 9, 9, kNaN);
  EXPECT_EQ(kept, dot);
  BlurPixels(dot, 9, 9, 1.6f);  // box radius 1: three passes reach 3 pixels out
  const auto red = [&](int x, int y) { return static_cast<int>((dot[y * 9 + x] >> 16) & 0xFF); };
  EXPECT_GT(red(4, 4), red(5, 4));
  EXPECT_GT(red(5, 4), red(6, 4));
  EXPECT_GT(red(7, 4), 0);
  EXPECT_EQ(red(8, 4), 0);
  EXPECT_EQ(red(3, 4), red(5, 4));
  EXPECT_EQ(red(4, 5), red(5, 4)) << "down the columns as along the rows";
  EXPECT_EQ(dot[0] >> 24, 0xFFu);
  std::vector<std::uint32_t> clear_dot(9 * 9, 0);
  clear_dot[4 * 9 + 4] = 0xFFFFFFFFu;
  BlurPixels(clear_dot, 9, 9, 1.6f);
  EXPECT_GT(clear_dot[4 * 9 + 5] >> 24, 0u) << "alpha is blurred alike";
  EXPECT_LT(clear_dot[4 * 9 + 4] >> 24, 0xFFu);

  std::vector<std::uint32_t> short_vector(10, 0xFFFFFFFFu);
  BlurPixels(short_vector, 9, 9, 4);  // fewer pixels than 9 x 9: untouched
  EXPECT_EQ(short_vector[0], 0xFFFFFFFFu);
}

TEST(StyleColourTest, SmallHelpers) {
  EXPECT_EQ(GradientStepCount(kBlack, kNearBlack), 10);
  EXPECT_EQ(GradientStepCount(kBlack, {0, 0, 0.4f, 1}), 102) << "blue counts";
  EXPECT_EQ(GradientStepCount({0, 0, 0, 0}, {0, 0, 0, 1}), 0);
  const Color d = DarkenColor({1, 0.5f, 0, 0.5f}, 0.5f);
  EXPECT_FLOAT_EQ(d.r, 0.5f);
  EXPECT_FLOAT_EQ(d.g, 0.25f);
  EXPECT_FLOAT_EQ(d.a, 0.75f);
  const Color up = ShadeColor({0.5f, 0.5f, 0.5f, 0.3f}, 0.5f, 0.4f);
  EXPECT_FLOAT_EQ(up.r, 0.6f);
  EXPECT_FLOAT_EQ(up.a, 0.3f);
  EXPECT_FLOAT_EQ(ShadeColor({0.5f, 0.5f, 0.5f, 1}, 0.5f, -0.4f).g, 0.4f);
  // The sign of the amount picks the direction; a negative strength reverses
  // the move without changing its direction.
  EXPECT_FLOAT_EQ(ShadeColor({0.2f, 0.2f, 0.2f, 1}, -0.5f, 0.4f).r, 0.04f);
  EXPECT_FLOAT_EQ(ShadeColor({0.2f, 0.2f, 0.2f, 1}, -0.5f, -0.4f).r, 0.24f);
  EXPECT_FLOAT_EQ(UpwardFactor({0, -2}), 1);
  EXPECT_FLOAT_EQ(UpwardFactor({0, 0.5f}), 0);
  const Point p = RectFractionPoint({10, 20, 100, 50}, 0.5f, -0.2f);
  EXPECT_FLOAT_EQ(p.x, 60);
  EXPECT_FLOAT_EQ(p.y, 10);
  EXPECT_FLOAT_EQ(MinSideScaled({0, 0, 300, 100}, 2.2f), 220);
  const float base = 10, amp = 4, phase = 0;
  const RibbonCentreY centre{base, amp, phase};
  EXPECT_FLOAT_EQ(centre(0), 10);
  EXPECT_NEAR(centre(0.25f / 0.85f), 14, 1e-4);
}

TEST_F(StyleFillsTest, OutlineIsRoundedAboveHalfADip) {
  const Rect r{0, 0, 40, 20};
  const float width = 1;
  float radius = 4;
  const StrokeChromeOutline outline{radius, renderer_, r, width};
  outline(kWhite);
  radius = 0.5f;
  outline(kWhite);
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].kind, testing::PrimitiveKind::RoundedRect);
  EXPECT_EQ(Records()[1].kind, testing::PrimitiveKind::Rect);
}

}  // namespace
}  // namespace vx::ui
