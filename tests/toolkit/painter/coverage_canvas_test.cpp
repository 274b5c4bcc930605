// The coverage canvas: construction rules, span coverage, blending and the
// shapes' sample lines.
#include "toolkit/painter/coverage_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vx::ui::CanvasSpan;
using vx::ui::CoverageCanvas;

constexpr vx::Color kWhite{1, 1, 1, 1};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Alpha, red, green and blue of a pixel.
struct Argb {
  int a, r, g, b;
};
Argb Channels(std::uint32_t p) {
  return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF),
          static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

void ExpectCoverageClear(const CoverageCanvas& canvas) {
  for (float c : canvas.Coverage()) ASSERT_EQ(c, 0.0f);
}

TEST(PackArgb, ClampsRoundsAndPacks) {
  EXPECT_EQ(vx::ui::PackArgb(255, 128, 0, 255), 0xFFFF8000u);
  EXPECT_EQ(vx::ui::PackArgb(300, -4, 127.4f, 127.5f), 0x80FF007Fu);
  EXPECT_EQ(vx::ui::PackArgb(kNaN, 1, 2, kNaN), 0x00000102u);
  EXPECT_EQ(CoverageCanvas::ToByte(254.6f), 255);
  EXPECT_EQ(CoverageCanvas::ToByte(kNaN), 0);
  EXPECT_EQ(vx::ui::PixelCanvas::ChannelToByte(-1), 0);
}

TEST(CoverageCanvas, ConstructionRaisesSizeAndScales) {
  const CoverageCanvas tiny(0, -5, {0, 0, 0, 10});
  EXPECT_EQ(tiny.Width(), 1);
  EXPECT_EQ(tiny.Height(), 1);
  EXPECT_EQ(tiny.ScaleX(), 1.0f);
  EXPECT_EQ(tiny.ScaleY(), 0.1f);
  ASSERT_EQ(tiny.Pixels().size(), 1u);
  EXPECT_EQ(tiny.Pixels()[0], 0xFF000000u);
  const CoverageCanvas reversed(4, 4, {0, 0, -2, -3});  // an extent not above 0 scales by 1
  EXPECT_EQ(reversed.ScaleX(), 1.0f);
  EXPECT_EQ(reversed.ScaleY(), 1.0f);

  const vx::ui::PixelCanvas canvas(200, 100, vx::Rect{5, 6, 100, 50});
  EXPECT_EQ(canvas.OriginX(), 5);
  EXPECT_EQ(canvas.OriginY(), 6);
  EXPECT_EQ(canvas.ScaleX(), 2);
  EXPECT_EQ(canvas.ScaleY(), 2);
}

TEST(CoverageCanvas, RectangleEdgesAreHalfCovered) {
  CoverageCanvas canvas(4, 2, {0, 0, 4, 2});
  canvas.FillRectRows(0, 1, CanvasSpan{0.5f, 2.5f}, kWhite);
  const Argb expected[] = {
      {255, 128, 128, 128}, {255, 255, 255, 255}, {255, 128, 128, 128}, {255, 0, 0, 0}};
  for (int x = 0; x < 4; ++x) {
    const Argb p = Channels(canvas.PixelAt(x, 0));
    EXPECT_EQ(p.a, expected[x].a) << x;
    EXPECT_EQ(p.r, expected[x].r) << x;
    EXPECT_EQ(p.g, expected[x].g) << x;
    EXPECT_EQ(p.b, expected[x].b) << x;
  }
  EXPECT_EQ(canvas.PixelAt(1, 1), 0xFF000000u);  // row 1 untouched
  ExpectCoverageClear(canvas);
}

TEST(CoverageCanvas, RowBandSamplesThreeLinesPerRow) {
  struct Case {
    float y0, y1;
    vx::Color color;
    int red;  // of pixel (0, 0), over opaque black
  };
  const Case cases[] = {
      {0.4f, 1.0f, kWhite, 170},     // samples 0.5 and 0.8333: two thirds
      {0, 0.6f, kWhite, 170},        // samples 0.1667 and 0.5 of a band ending inside the row
      {0, 0.5f, kWhite, 85},         // a sample on the band's bottom is outside it
      {0.5f, 1, kWhite, 170},        // one on its top is inside
      {0, 1, {1, 1, 1, 0.5f}, 128},  // c = 0.5
      {0, 1, {1, 1, 1, 0.001f}, 0},  // too faint to draw
      {0, 1, {1, 1, 1, kNaN}, 0},    // NaN alpha draws nothing
      {0, 1, {kNaN, 1, 1, 1}, 0},    // NaN red counts as 0
      {1, 1, kWhite, 0},             // empty band
      {kNaN, 1, kWhite, 0},
      {-1e30f, 1e30f, kWhite, 255},  // huge bands are clamped to the canvas
  };
  for (const Case& c : cases) {
    CoverageCanvas canvas(2, 1, {0, 0, 2, 1});
    canvas.FillRectRows(c.y0, c.y1, CanvasSpan{0, 2}, c.color);
    EXPECT_EQ(Channels(canvas.PixelAt(0, 0)).r, c.red) << c.y0 << ".." << c.y1;
    EXPECT_EQ(Channels(canvas.PixelAt(0, 0)).a, 255);
    ExpectCoverageClear(canvas);
  }
}

TEST(CoverageCanvas, SpansOfTheShapes) {
  // A circle whose radius is below the distance to every sample line of its
  // row draws nothing.
  CoverageCanvas canvas(4, 4, {0, 0, 4, 4});
  canvas.FillCircleRows(0, 1, {.centre_x = 2, .centre_y = 0.1f, .radius = 0.05f}, kWhite);
  for (std::uint32_t p : canvas.Pixels()) EXPECT_EQ(p, 0xFF000000u);
  EXPECT_FALSE(CoverageCanvas::CircleSpan({.centre_x = 2, .centre_y = 2, .radius = 1}, 3.0f));
  const auto circle = CoverageCanvas::CircleSpan({.centre_x = 2, .centre_y = 2, .radius = 1}, 2.0f);
  ASSERT_TRUE(circle);
  EXPECT_FLOAT_EQ(circle->left, 1);
  EXPECT_FLOAT_EQ(circle->right, 3);

  // A rounded rectangle is inset by the corner's circle near its top and bottom.
  const vx::ui::CanvasRoundedRect rounded{
      .radius = 2, .top = 0, .bottom = 10, .left = 0, .right = 10};
  const auto middle = CoverageCanvas::RoundedRectSpan(rounded, 5);
  EXPECT_EQ(middle->left, 0);
  const auto near_top = CoverageCanvas::RoundedRectSpan(rounded, 0);
  EXPECT_FLOAT_EQ(near_top->left, 2);
  EXPECT_FLOAT_EQ(near_top->right, 8);
  const auto near_bottom = CoverageCanvas::RoundedRectSpan(rounded, 10);
  EXPECT_FLOAT_EQ(near_bottom->left, 2);
  EXPECT_FLOAT_EQ(near_bottom->right, 8);
  const auto in_corner = CoverageCanvas::RoundedRectSpan(rounded, 1);  // 2 - sqrt(3)
  EXPECT_NEAR(in_corner->left, 0.26795f, 1e-5);

  // A polygon of 0 points gives no span; a line through a vertex gives one
  // crossing there, and the span still runs to the other side.
  EXPECT_FALSE(CoverageCanvas::PolygonSpan({}, 1));
  const float xs[] = {0, 4, 2};
  const float ys[] = {0, 2, 4};
  const auto at_vertex = CoverageCanvas::PolygonSpan({xs, ys}, 2);
  ASSERT_TRUE(at_vertex);
  EXPECT_FLOAT_EQ(at_vertex->left, 1);
  EXPECT_FLOAT_EQ(at_vertex->right, 4);
  // An edge lying on the sample line has no end above it: no crossing.
  const float box_xs[] = {0, 4, 4, 0};
  const float box_ys[] = {0.5f, 0.5f, 3, 3};
  const auto on_edge = CoverageCanvas::PolygonSpan({box_xs, box_ys}, 0.5f);
  ASSERT_TRUE(on_edge);
  EXPECT_FLOAT_EQ(on_edge->left, 0);
  EXPECT_FLOAT_EQ(on_edge->right, 4);
}

TEST(CoverageCanvas, FilledShapesCoverTheirInterior) {
  CoverageCanvas canvas(10, 10, {0, 0, 10, 10});
  canvas.FillCircleRows(0, 10, {.centre_x = 5, .centre_y = 5, .radius = 3}, kWhite);
  EXPECT_EQ(canvas.PixelAt(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.PixelAt(0, 0), 0xFF000000u);
  const int edge = Channels(canvas.PixelAt(2, 5)).r;  // the circle's left edge at x = 2
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
  ExpectCoverageClear(canvas);

  const float xs[] = {0, 10, 0};
  const float ys[] = {0, 0, 10};
  CoverageCanvas triangle(10, 10, {0, 0, 10, 10});
  triangle.FillPolygonRows(0, 10, {xs, ys}, kWhite);
  EXPECT_EQ(triangle.PixelAt(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(triangle.PixelAt(8, 8), 0xFF000000u);
  ExpectCoverageClear(triangle);
}

TEST(CoverageCanvas, AccumulateSpanEndFractions) {
  CoverageCanvas canvas(5, 1, {0, 0, 5, 1});
  canvas.AccumulateSpan(0.25f, 3.5f, 1);
  const float expected[] = {0.75f, 1, 1, 0.5f, 0};
  for (int x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(canvas.Coverage()[x], expected[x]) << x;
  canvas.CompositeRow(0, 0, 4, kWhite);
  ExpectCoverageClear(canvas);
  canvas.AddSpan(1.2f, 1.7f, 0.5f);  // inside one pixel
  EXPECT_FLOAT_EQ(canvas.Coverage()[1], 0.25f);
  canvas.AddSpan(kNaN, 3, 1);
  canvas.AddSpan(4, 3, 1);
  EXPECT_EQ(canvas.Coverage()[3], 0.0f);

  // Spans are cut to the canvas before their end pixels are weighed.
  CoverageCanvas clamped(5, 1, {0, 0, 5, 1});
  clamped.AddSpan(-1.5f, 0.5f, 1);
  clamped.AddSpan(4.2f, 9, 1);
  EXPECT_FLOAT_EQ(clamped.Coverage()[0], 0.5f);
  EXPECT_FLOAT_EQ(clamped.Coverage()[4], 0.8f);
}

TEST(CoverageCanvas, BlendCapsCoverageAndWritesSolidColoursOpaque) {
  CoverageCanvas canvas(2, 1, {0, 0, 2, 1});
  canvas.AddSpan(0, 1, 1);
  canvas.AddSpan(0, 1, 1);  // coverage 2 counts as 1
  canvas.BlendRow(0, 0, 0, {1, 1, 1, 0.5f});
  EXPECT_EQ(Channels(canvas.PixelAt(0, 0)).r, 128);
  canvas.FillRectRows(0, 1, CanvasSpan{1, 2}, {1, 1, 1, 0.998f});  // solid: alpha 255
  EXPECT_EQ(canvas.PixelAt(1, 0), 0xFFFFFFFFu);
  ExpectCoverageClear(canvas);

  // Half coverage of alpha 0.00398 is 0.00199: too faint to change the pixel,
  // although blending it would round one channel step up.
  CoverageCanvas faint(1, 1, {0, 0, 1, 1});
  faint.AddSpan(0, 0.5f, 1);
  faint.BlendRow(0, 0, 0, {1, 1, 1, 0.00398f});
  EXPECT_EQ(faint.PixelAt(0, 0), 0xFF000000u);
  // Coverage of 0.002 or less stays out whatever the alpha, one above 1 too.
  CoverageCanvas sliver(1, 1, {0, 0, 1, 1});
  sliver.AddSpan(0, 0.0018f, 1);
  sliver.BlendRow(0, 0, 0, {1, 1, 1, 4});
  EXPECT_EQ(sliver.PixelAt(0, 0), 0xFF000000u);
}

// Coverage added beside a fill waits for its own blend: a fill takes only the
// columns its spans cover, and one that covers none (too faint, outside the
// canvas, no extent) takes nothing.
TEST(CoverageCanvas, AFillBlendsOnlyTheColumnsItCovers) {
  CoverageCanvas canvas(4, 1, {0, 0, 4, 1});
  canvas.AddSpan(0, 1, 1);
  canvas.AddSpan(3, 4, 1);
  canvas.FillRectRows(0, 1, CanvasSpan{1.5f, 2}, kWhite);
  canvas.FillRectRows(0, 1, CanvasSpan{0, 4}, {1, 1, 1, 0.001f});
  canvas.FillRectRows(0, 1, CanvasSpan{5, 6}, kWhite);
  canvas.FillCircleRows(0, 1, {.centre_x = kNaN, .centre_y = 0.5f, .radius = 4}, kWhite);
  EXPECT_EQ(canvas.PixelAt(0, 0), 0xFF000000u);
  EXPECT_EQ(canvas.PixelAt(3, 0), 0xFF000000u);
  const int half = Channels(canvas.PixelAt(1, 0)).r;
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 255);
  EXPECT_EQ(canvas.Coverage()[0], 1.0f);
  EXPECT_EQ(canvas.Coverage()[3], 1.0f);
  canvas.BlendRow(0, 0, 3, kWhite);
  EXPECT_EQ(canvas.PixelAt(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.PixelAt(3, 0), 0xFFFFFFFFu);
}

TEST(CoverageCanvas, LerpAndPointOnCircle) {
  const vx::Color c = CoverageCanvas::LerpColor({0, 0, 0, 0}, {1, 0.5f, 0, 1}, 2);
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.g, 0.5f);
  const vx::Color before = CoverageCanvas::LerpColor({0.2f, 0.2f, 0.2f, 0.2f}, {1, 1, 1, 1}, -1);
  EXPECT_EQ(before.r, 0.2f) << "no blend runs back past the first colour";
  const vx::Color half = CoverageCanvas::LerpColor({0, 0, 0, 0}, {1, 1, 1, 1}, 0.5f);
  EXPECT_EQ(half.a, 0.5f);
  const vx::Point p = CoverageCanvas::PointOnCircle({10, 10}, 2, 0.25f);
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 12, 1e-5);
}

}  // namespace
