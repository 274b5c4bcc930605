// The painter's basic shapes, each case drawn once on an offscreen painter
// with a recorder current: the records it leaves, the pixels it paints and
// the counter it moves. Also the pattern-brush cache and the dot grid.
#include <gtest/gtest.h>

#include <optional>

#include "platform/d2d/d2d.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/shape_geometry.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;

// The expected content of one record, compared field by field. The colour is packed with alpha in
// the top byte, then red, green and blue, so opaque black is 0xFF000000.
struct Rec {
  PrimitiveKind kind;
  std::uint8_t flags;
  // Position and size for rectangles and patterns. A circle stores its bounding box, so centre
  // (10, 10) with radius 5 becomes {5, 5, 10, 10}; a line stores its two end points.
  std::array<float, 4> geometry;
  std::uint32_t color;
  // The pattern number for patterns. A stroked rounded rectangle needs param for its radius, and
  // here reads 512 for a stroke width of 2.
  std::uint32_t aux;
  // The meaning follows the kind: stroke width for lines and for stroked rectangles and circles,
  // radius for rounded rectangles and filled circles, cell scale for patterns.
  float param;
};

// Records, pixels and counters are expected separately because they can disagree: a stroked circle
// of radius 0 records and paints nothing but still counts as a circle, and a filled one of radius
// 0 is even recorded.
struct ShapeCase {
  const char* name;
  std::function<void(Renderer&)> draw;
  std::vector<Rec> records;
  std::vector<Probe> probes;
  std::uint32_t DrawCounters::*counter;  // expected to read 1 (null: all stay 0)
};

// The cases pass a point count with this list to choose the hole: 4 gives the square, 3 the
// triangle above its diagonal, which holds (12, 8) but not (8, 12), and 2 encloses nothing, so the
// whole rectangle is filled.
const Point kSquareHole[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};

TEST(PainterShapes, RecordsPixelsAndCounters) {
  // A pattern leaves two records, the background rectangle and then the cells, but moves one
  // counter. The recorded scale can differ from the drawn one: 0.5 is recorded as given and drawn
  // as 1, while 0 is already recorded as 1. In the premultiplied case a channel of 1 at alpha 128
  // gives 128 / 255 = 0.502, which rounds up to 1; truncation would give 0.
  const ShapeCase cases[] = {
      {"fill rect", [](Renderer& r) { r.FillRect({2, 2, 10, 10}, kRed); },
       {{PrimitiveKind::Rect, 0, {2, 2, 10, 10}, kPackedRed, 0, 0}},
       {{5, 5, kRedPixel}, {15, 15, kBlackPixel}},
       &DrawCounters::rects},
      {"stroke rect", [](Renderer& r) { r.StrokeRect({5, 5, 20, 20}, kRed, 2); },
       {{PrimitiveKind::Rect, render::kRecordStroke, {5, 5, 20, 20}, kPackedRed, 0, 2}},
       {{5, 15, kRedPixel}, {15, 15, kBlackPixel}},
       &DrawCounters::rects},
      {"fill rounded rect", [](Renderer& r) { r.FillRoundedRect({0, 0, 20, 20}, 8, kRed); },
       {{PrimitiveKind::RoundedRect, 0, {0, 0, 20, 20}, kPackedRed, 0, 8}},
       {{10, 10, kRedPixel}, {0, 0, kBlackPixel}},
       &DrawCounters::rounded_rects},
      {"stroke rounded rect", [](Renderer& r) { r.StrokeRoundedRect({4, 4, 30, 30}, 4, kRed, 2); },
       {{PrimitiveKind::RoundedRect, render::kRecordStroke, {4, 4, 30, 30}, kPackedRed, 512, 4}},
       {{4, 20, kRedPixel}, {20, 20, kBlackPixel}},
       &DrawCounters::rounded_rects},
      {"fill circle", [](Renderer& r) { r.FillCircle({10, 10}, 5, kRed); },
       {{PrimitiveKind::Circle, 0, {5, 5, 10, 10}, kPackedRed, 0, 5}},
       {{10, 10, kRedPixel}, {5, 5, kBlackPixel}},
       &DrawCounters::circles},
      {"fill circle radius 0 still recorded", [](Renderer& r) { r.FillCircle({10, 10}, 0, kRed); },
       {{PrimitiveKind::Circle, 0, {10, 10, 0, 0}, kPackedRed, 0, 0}},
       {{10, 10, kBlackPixel}},
       &DrawCounters::circles},
      {"stroke circle", [](Renderer& r) { r.StrokeCircle({20, 20}, 10, kRed, 2); },
       {{PrimitiveKind::Circle, render::kRecordStroke, {10, 10, 20, 20}, kPackedRed, 0, 2}},
       {{20, 10, kRedPixel}, {20, 20, kBlackPixel}},
       &DrawCounters::circles},
      {"stroke circle radius 0", [](Renderer& r) { r.StrokeCircle({20, 20}, 0, kRed, 2); },
       {},
       {{20, 20, kBlackPixel}},
       &DrawCounters::circles},
      {"stroke circle width 0", [](Renderer& r) { r.StrokeCircle({20, 20}, 10, kRed, 0); },
       {},
       {{20, 10, kBlackPixel}},
       &DrawCounters::circles},
      {"line", [](Renderer& r) { r.DrawLine({0, 10}, {40, 10}, kRed, 2); },
       {{PrimitiveKind::Line, render::kRecordStroke, {0, 10, 40, 10}, kPackedRed, 0, 2}},
       {{20, 10, kRedPixel}, {20, 9, kRedPixel}, {20, 20, kBlackPixel}},
       &DrawCounters::lines},
      {"line under the shape bit", [](Renderer& r) {
         // Lines do not obey the shape bit: the expected records, pixels and counter are those of
         // the plain line case.
         r.SetPaintSuppressionForTesting(kSuppressShape);
         r.DrawLine({0, 10}, {40, 10}, kRed, 2);
       },
       {{PrimitiveKind::Line, render::kRecordStroke, {0, 10, 40, 10}, kPackedRed, 0, 2}},
       {{20, 10, kRedPixel}},
       &DrawCounters::lines},
      {"checkerboard", [](Renderer& r) { r.FillPattern({0, 0, 16, 16}, 0, kRed, kBlue, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 16, 16}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 16, 16}, kPackedRed, 0, 1}},
       {{0, 0, kRedPixel}, {1, 0, kBluePixel}, {1, 1, kRedPixel}, {9, 8, kBluePixel}, {20, 20, kBlackPixel}},
       &DrawCounters::patterns},
      {"pattern 7 is background only", [](Renderer& r) { r.FillPattern({0, 0, 16, 16}, 7, kRed, kBlue, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 16, 16}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 16, 16}, kPackedRed, 7, 1}},
       {{0, 0, kBluePixel}, {1, 0, kBluePixel}, {1, 1, kBluePixel}},
       &DrawCounters::patterns},
      {"cell scale 0.5 recorded, 1 drawn", [](Renderer& r) { r.FillPattern({0, 0, 16, 16}, 0, kRed, kBlue, 0.5f); },
       {{PrimitiveKind::Rect, 0, {0, 0, 16, 16}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 16, 16}, kPackedRed, 0, 0.5f}},
       {{0, 0, kRedPixel}, {1, 0, kBluePixel}},
       &DrawCounters::patterns},
      {"cell scale 2", [](Renderer& r) { r.FillPattern({0, 0, 16, 16}, 0, kRed, kBlue, 2); },
       {{PrimitiveKind::Rect, 0, {0, 0, 16, 16}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 16, 16}, kPackedRed, 0, 2}},
       {{1, 1, kRedPixel}, {2, 0, kBluePixel}, {3, 1, kBluePixel}, {2, 2, kRedPixel}},
       &DrawCounters::patterns},
      {"cell scale 0 recorded as 1", [](Renderer& r) { r.FillPattern({0, 0, 8, 8}, 3, kRed, kBlue, 0); },
       {{PrimitiveKind::Rect, 0, {0, 0, 8, 8}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 8, 8}, kPackedRed, 3, 1}},
       {{5, 0, kRedPixel}, {5, 1, kBluePixel}},
       &DrawCounters::patterns},
      {"pattern 4 lights one pixel a row", [](Renderer& r) { r.FillPattern({0, 0, 8, 8}, 4, kRed, kBlue, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 8, 8}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 8, 8}, kPackedRed, 4, 1}},
       {{2, 0, kRedPixel}, {0, 0, kBluePixel}, {6, 1, kRedPixel}, {0, 7, kRedPixel}, {2, 7, kBluePixel}},
       &DrawCounters::patterns},
      {"pattern 1 lights the even columns of even rows", [](Renderer& r) { r.FillPattern({0, 0, 8, 8}, 1, kRed, kBlue, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 8, 8}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 8, 8}, kPackedRed, 1, 1}},
       {{0, 0, kRedPixel}, {2, 0, kRedPixel}, {1, 0, kBluePixel}, {0, 1, kBluePixel}},
       &DrawCounters::patterns},
      {"pattern 2 lights odd columns and odd rows", [](Renderer& r) { r.FillPattern({0, 0, 8, 8}, 2, kRed, kBlue, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 8, 8}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 8, 8}, kPackedRed, 2, 1}},
       {{0, 0, kBluePixel}, {1, 0, kRedPixel}, {0, 1, kRedPixel}, {1, 1, kRedPixel}},
       &DrawCounters::patterns},
      {"cells are premultiplied with rounding",
       [](Renderer& r) { r.FillPattern({0, 0, 8, 8}, 0, {1 / 255.0f, 1 / 255.0f, 0, 128 / 255.0f}, kBlack, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 8, 8}, 0xFF000000u, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 8, 8}, 0x80010100u, 0, 1}},
       {{0, 0, {0, 1, 1, 255}}},
       &DrawCounters::patterns},
      {"pattern 5", [](Renderer& r) { r.FillPattern({0, 0, 8, 8}, 5, kRed, kBlue, 1); },
       {{PrimitiveKind::Rect, 0, {0, 0, 8, 8}, kPackedBlue, 0, 0},
        {PrimitiveKind::Pattern, 0, {0, 0, 8, 8}, kPackedRed, 5, 1}},
       {{5, 0, kRedPixel}, {0, 1, kRedPixel}, {1, 7, kRedPixel}, {0, 0, kBluePixel}},
       &DrawCounters::patterns},
      {"empty pattern rect", [](Renderer& r) { r.FillPattern({0, 0, 0, 8}, 0, kRed, kBlue, 1); },
       {},
       {{0, 0, kBlackPixel}},
       nullptr},
      {"rect with hole",
       [](Renderer& r) { r.FillRectWithHole({0, 0, 20, 20}, kSquareHole, 4, kRed); },
       {{PrimitiveKind::Rect, 0, {0, 0, 20, 20}, kPackedRed, 0, 0}},
       {{2, 2, kRedPixel}, {10, 10, kBlackPixel}, {17, 10, kRedPixel}},
       &DrawCounters::rects},
      {"triangular hole",
       [](Renderer& r) { r.FillRectWithHole({0, 0, 20, 20}, kSquareHole, 3, kRed); },
       {{PrimitiveKind::Rect, 0, {0, 0, 20, 20}, kPackedRed, 0, 0}},
       {{2, 2, kRedPixel}, {12, 8, kBlackPixel}, {8, 12, kRedPixel}},
       &DrawCounters::rects},
      {"hole of 2 points fills all",
       [](Renderer& r) { r.FillRectWithHole({0, 0, 20, 20}, kSquareHole, 2, kRed); },
       {{PrimitiveKind::Rect, 0, {0, 0, 20, 20}, kPackedRed, 0, 0}},
       {{2, 2, kRedPixel}, {10, 10, kRedPixel}},
       &DrawCounters::rects},
      {"hole with transparent colour",
       [](Renderer& r) { r.FillRectWithHole({0, 0, 20, 20}, kSquareHole, 4, {1, 0, 0, 0}); },
       {},
       {{2, 2, kBlackPixel}},
       nullptr},
      {"holed rect of no width", [](Renderer& r) { r.FillRectWithHole({0, 0, 0, 20}, kSquareHole, 4, kRed); }, {},
       {{2, 2, kBlackPixel}}, nullptr},
      {"holed rect of no height", [](Renderer& r) { r.FillRectWithHole({0, 0, 20, 0}, kSquareHole, 4, kRed); }, {},
       {{2, 2, kBlackPixel}}, nullptr},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh run for each case keeps records and counters from carrying over into the next one.
    ShapeRun run;
    PaintShapes(run, c.draw);
    const auto& records = run.recorder.Records();
    // The loop below indexes c.records by the recorded count, so a mismatch has to end the test
    // here.
    ASSERT_EQ(records.size(), c.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Rec& want = c.records[i];
      EXPECT_EQ(records[i].kind, want.kind) << i;
      EXPECT_EQ(records[i].flags, want.flags) << i;
      EXPECT_EQ(records[i].geometry, want.geometry) << i;
      EXPECT_EQ(records[i].color, want.color) << i;
      EXPECT_EQ(records[i].aux, want.aux) << i;
      EXPECT_FLOAT_EQ(records[i].param, want.param) << i;
    }
    for (const Probe& p : c.probes) EXPECT_EQ(run.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
    // Together with the check of the case's own counter, a total of 1 shows that no other counter
    // in the total moved. A case without a counter must leave the total at 0.
    EXPECT_EQ(run.counters.Total(), c.counter ? 1u : 0u);
    if (c.counter) {
      EXPECT_EQ(run.counters.*(c.counter), 1u);
    }
  }
}

// A filled shape that covers the surface moves this counter; a stroke of the same size does not,
// nor does a fill of 30 by 40, three quarters of the area. A rectangle with a real hole is exempt,
// but with no hole points, or just two, it is a plain fill and counts again.
TEST(PainterShapes, FullSurfaceFillsCountedExceptForTheHoledRect) {
  struct Case {
    const char* name;
    std::function<void(Renderer&)> draw;
    std::uint32_t full_surface_fills;
  } cases[] = {
      {"fill rect", [](Renderer& r) { r.FillRect({0, 0, 40, 40}, kRed); }, 1},
      {"small fill rect", [](Renderer& r) { r.FillRect({0, 0, 30, 40}, kRed); }, 0},
      {"rounded", [](Renderer& r) { r.FillRoundedRect({0, 0, 40, 40}, 3, kRed); }, 1},
      {"pattern", [](Renderer& r) { r.FillPattern({0, 0, 40, 40}, 1, kRed, kBlue, 1); }, 1},
      {"stroke rect", [](Renderer& r) { r.StrokeRect({0, 0, 40, 40}, kRed, 1); }, 0},
      {"holed rect", [](Renderer& r) { r.FillRectWithHole({0, 0, 40, 40}, kSquareHole, 4, kRed); }, 0},
      {"holed rect without hole", [](Renderer& r) { r.FillRectWithHole({0, 0, 40, 40}, nullptr, 0, kRed); }, 1},
      {"holed rect with a hole of two points",
       [](Renderer& r) { r.FillRectWithHole({0, 0, 40, 40}, kSquareHole, 2, kRed); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, c.draw, UseRecorder::No);
    EXPECT_EQ(run.counters.full_surface_fills, c.full_surface_fills);
  }
  ShapeRun tiny;  // a surface of one DIP has no near-full fills
  PaintShapes(tiny, [](Renderer& r) { r.FillRect({0, 0, 1, 1}, kRed); }, UseRecorder::No, 1);
  EXPECT_EQ(tiny.counters.full_surface_fills, 0u);
}

TEST(PainterShapes, PatternBrushesAreCachedPerKeyAndDrawnAtTheCurrentOpacity) {
  // The test drives its own painter, since it reads the brush count between draws in one frame and
  // again after the release.
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(16, 16, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear(kBlack);
  renderer.FillPattern({0, 0, 8, 8}, 0, kRed, kBlue, 1);
  renderer.FillPattern({0, 0, 8, 8}, 1, kRed, kBlue, 1);
  // In steps of 1/256 a scale of 1.001 is 256.26, which lands on the same step as 1, so the first
  // brush is reused and the count stays at 2.
  renderer.FillPattern({0, 0, 8, 8}, 0, kRed, kBlue, 1.001f);  // the same 1/256 step
  EXPECT_EQ(renderer.PatternBrushCount(), 2u);
  renderer.FillPattern({0, 0, 8, 8}, 0, kRed, kBlue, 2);      // another scale
  renderer.FillPattern({0, 0, 8, 8}, 0, kRed, kBlack, 1);     // another background
  // Scale and background colour are both part of the key, so each of the two changes adds a brush
  // to the earlier two.
  EXPECT_EQ(renderer.PatternBrushCount(), 4u);
  // Opacity is not part of the key. The first fill below reuses a brush made at full opacity and
  // the second makes one while opacity is reduced, so the count rises by one to 5, and both must
  // come out at half strength.
  renderer.PushOpacity(0.5f);
  renderer.FillPattern({8, 0, 8, 8}, 0, kRed, kBlue, 1);  // cached brush, half opacity over black
  renderer.FillPattern({8, 8, 8, 8}, 3, kRed, kBlue, 1);  // a new brush, half opacity too
  renderer.PopOpacity();
  EXPECT_EQ(renderer.PatternBrushCount(), 5u);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  // Byte offsets into rows of 16 pixels with 4 bytes each: pixel (8, 8) starts at (8 * 16 + 8) * 4
  // = 544. Offset 2 within a pixel is red and offset 0 is blue.
  for (const std::size_t at : {std::size_t{8 * 4}, std::size_t{(8 * 16 + 8) * 4}}) {  // (8, 0), (8, 8): lit
    // Red at half opacity over black is 255 * 0.5 = 127.5; the tolerance of 2 leaves room for
    // rounding.
    EXPECT_NEAR(capture.pixels[at + 2], 128, 2) << at;
    EXPECT_EQ(capture.pixels[at + 0], 0) << at;
  }
  renderer.ReleaseDeviceResources();
  EXPECT_EQ(renderer.PatternBrushCount(), 0u);
}

// Spacings from 2 to 512 are drawn, and the values just outside, 1 and 513, are refused. A current
// recorder also makes the call return false, with nothing painted and nothing recorded.
TEST(PainterShapes, DotGrid) {
  struct Case {
    const char* name;
    std::int32_t spacing;
    UseRecorder recorder;
    bool drawn;
  } cases[] = {
      {"spacing 4", 4, UseRecorder::No, true},
      {"spacing 2", 2, UseRecorder::No, true},
      {"spacing 512", 512, UseRecorder::No, true},
      {"spacing 1", 1, UseRecorder::No, false},
      {"spacing 513", 513, UseRecorder::No, false},
      {"while recording", 4, UseRecorder::Yes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    bool drawn = false;
    PaintShapes(run, [&](Renderer& r) { drawn = r.FillDotGrid({0, 0, 40, 40}, c.spacing, kRed); }, c.recorder);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_TRUE(run.recorder.Records().empty());
    // The grid moves none of the counters in the total, even when it is drawn.
    EXPECT_EQ(run.counters.Total(), 0u);
    EXPECT_EQ(run.Pixel(0, 0), c.drawn ? kRedPixel : kBlackPixel);
    EXPECT_EQ(run.Pixel(1, 1)[2], 0);  // between dots (the dot is 1.2 DIPs)
    // Just the cases with spacing 4 are probed here. The one that runs while recording must stay
    // black at the second dot too.
    if (c.spacing == 4) {
      EXPECT_EQ(run.Pixel(4, 4), c.drawn ? kRedPixel : kBlackPixel);
    }
  }
  Renderer unbound;
  // Without an attached surface there is nothing to draw on, so the call reports false.
  EXPECT_FALSE(unbound.FillDotGrid({0, 0, 40, 40}, 4, kRed));

  // Another spacing or colour on the same painter makes another brush.
  ShapeRun run;
  // The three areas do not overlap, so each probe below sees the dots of one call.
  PaintShapes(run, [](Renderer& r) {
    r.FillDotGrid({0, 0, 20, 20}, 4, kRed);
    r.FillDotGrid({20, 0, 20, 20}, 8, kRed);
    r.FillDotGrid({0, 20, 40, 20}, 8, kBlue);
  }, UseRecorder::No);
  // Dots sit at multiples of the spacing from the surface's origin, not from the rectangle's
  // corner. With spacing 8 the second area therefore has dots at x = 24 and 32; counted from its
  // left edge at 20, x = 28 would be lit. A leftover brush of spacing 4 would light it as well.
  EXPECT_EQ(run.Pixel(28, 0), kBlackPixel);
  EXPECT_EQ(run.Pixel(32, 0), kRedPixel);
  // The spacing is the same as in the call before, so blue here shows that a change of colour
  // alone is enough for another brush. The row y = 24 is again a multiple of 8 from the surface's
  // top, not from the area's top at 20.
  EXPECT_EQ(run.Pixel(32, 24), kBluePixel);

  ShapeRun faded;
  PaintShapes(faded, [](Renderer& r) {
    r.PushOpacity(0.5f);
    r.FillDotGrid({0, 0, 8, 8}, 4, kRed);
  }, UseRecorder::No);
  EXPECT_NEAR(faded.Pixel(0, 0)[2], 128, 2) << "at the current opacity";

  // At twice the DPI the third device pixel, centred 1.25 DIPs in, still
  // takes a quarter of the dot's edge: the dot is 1.2 DIPs wide and high.
  Renderer sharp;
  // The size is given in device pixels: 8 pixels at 192 DPI are 4 DIPs, the size of the area
  // filled below.
  ASSERT_TRUE(sharp.AttachOffscreen(8, 8, 192));
  ASSERT_TRUE(sharp.BeginFrame());
  sharp.Clear(kBlack);
  ASSERT_TRUE(sharp.FillDotGrid({0, 0, 4, 4}, 4, kRed));
  FrameCapture capture;
  ASSERT_TRUE(sharp.EndFrame(nullptr, &capture));
  // These are pixel indices in rows of 8, turned into bytes by the factor 4 below. The edge covers
  // the pixels in part, so red must lie strictly between 0 and 255.
  for (const std::uint32_t at : {2u, 2u * 8}) {  // pixels (2, 0) and (0, 2)
    EXPECT_GT(capture.pixels[at * 4 + 2], 0) << at;
    EXPECT_LT(capture.pixels[at * 4 + 2], 255) << at;
  }
  // The fourth pixel spans 1.5 to 2 DIPs, wholly past the dot's end at 1.2, so it must stay black.
  EXPECT_EQ(capture.pixels[3 * 4 + 2], 0) << "pixel (3, 0)";
  EXPECT_EQ(capture.pixels[3 * 8 * 4 + 2], 0) << "pixel (0, 3)";
}

// The amounts apply to each side, so the size changes by twice as much: deflating by 2 and 3 moves
// the corner from (10, 20) to (12, 23) and shrinks 30 by 40 to 26 by 34. Inflating does the
// reverse.
TEST(PainterShapes, DeflateAndInflate) {
  const Rect r{10, 20, 30, 40};
  const Rect d = DeflateRect(r, 2, 3);
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ((std::array<float, 4>{d.x, d.y, d.width, d.height}), (std::array<float, 4>{12, 23, 26, 34}));
  const Rect i = InflateRect(r, 2, 3);
  EXPECT_EQ((std::array<float, 4>{i.x, i.y, i.width, i.height}), (std::array<float, 4>{8, 17, 34, 46}));
}

// The figure is written into a real path geometry and read back from it, which fixes the order of
// the points as well as their positions.
TEST(PainterShapes, RectangleFigureRunsClockwiseFromTheTopLeft) {
  std::shared_ptr<d2d::Factory> factory;
  ASSERT_TRUE(d2d::SUCCEEDED(d2d::D2D1CreateFactory(d2d::FactoryType::SINGLE_THREADED, &factory)));
  std::shared_ptr<d2d::PathGeometry> path;
  ASSERT_TRUE(d2d::SUCCEEDED(factory->CreatePathGeometry(&path)));
  std::shared_ptr<d2d::GeometrySink> sink;
  ASSERT_TRUE(d2d::SUCCEEDED(path->Open(&sink)));
  AddRectangleFigure(sink.get(), {1, 2, 3, 4});
  // A Direct2D path geometry is complete once its sink is closed, so this comes before the figures
  // are read.
  ASSERT_TRUE(d2d::SUCCEEDED(sink->Close()));
  ASSERT_EQ(path->figures().size(), 1u);
  const auto& figure = path->figures()[0];
  EXPECT_TRUE(figure.filled);
  EXPECT_TRUE(figure.closed);
  EXPECT_EQ(figure.start.x, 1);
  EXPECT_EQ(figure.start.y, 2);
  // Three points are enough for four corners: the start is stored apart, and the closed flag
  // supplies the edge back to it.
  ASSERT_EQ(figure.points.size(), 3u);
  // The rectangle has its corner at (1, 2) and measures 3 by 4, so the right edge is at 1 + 3 = 4
  // and the bottom at 2 + 4 = 6. The order is top right, bottom right, bottom left, clockwise with
  // y pointing down.
  const float want[3][2] = {{4, 2}, {4, 6}, {1, 6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(figure.points[i].x, want[i][0]);
    EXPECT_EQ(figure.points[i].y, want[i][1]);
  }
}

}  // namespace
}  // namespace vx::ui
