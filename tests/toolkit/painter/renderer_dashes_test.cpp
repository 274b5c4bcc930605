// The painter's dashed lines and rectangles: the dashes recorded, the pixels
// of the Direct2D dashed stroke, the counters and the dashed-style cache.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "platform/d2d/d2d.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/painter/dash_emission.h"
#include "toolkit/painter/shape_geometry.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;

using Span = std::pair<float, float>;

// The x spans of the recorded horizontal Line records at height y.
std::vector<Span> HorizontalSpans(const render::PrimitiveRecorder& recorder, float y) {
  // Collects the left and right x of each record in recording order. The EXPECTs don't stop the
  // loop, so a wrong kind or height is reported and the spans are still returned for the caller's
  // comparison.
  std::vector<Span> spans;
  for (const auto& r : recorder.Records()) {
    EXPECT_EQ(r.kind, PrimitiveKind::Line);
    EXPECT_FLOAT_EQ(r.geometry[1], y);
    EXPECT_FLOAT_EQ(r.geometry[3], y);
    spans.emplace_back(r.geometry[0], r.geometry[2]);
  }
  return spans;
}

// Each case runs once, and PaintShapes gives both the recorder's records and the Direct2D pixels.
// The recorder scales dash and offset by the width, with a gap as long as the dash. In "the offset
// in widths", width 2, dash 2 and offset 1 give 4-long dashes shifted by 2, so the first is cut to
// 0..2 and the next is 6..10. Direct2D takes the same numbers as DIPs, hence column 0 lit, 1 and 2
// dark, 3 and 4 lit.
TEST(PainterDashes, FlatDashesOnBothPaths) {
  struct Case {
    const char* name;
    float width, dash, offset, length;
    std::vector<Span> recorded;
    std::vector<std::uint32_t> lit, dark;  // columns of row 10 on Direct2D
  } cases[] = {
      {"dash 2", 1, 2, 0, 20, {{0, 2}, {4, 6}, {8, 10}, {12, 14}, {16, 18}}, {0, 1, 4, 5, 16, 17}, {2, 3, 6, 7, 18, 19, 25}},
      {"offset 1", 1, 2, 1, 20, {{0, 1}, {3, 5}, {7, 9}, {11, 13}, {15, 17}, {19, 20}}, {0, 3, 4, 7, 19}, {1, 2, 5, 6}},
      {"width 2 measures in widths on the recorder, DIPs on Direct2D", 2, 2, 0, 40,
       {{0, 4}, {8, 12}, {16, 20}, {24, 28}, {32, 36}}, {0, 1, 4, 5, 8}, {2, 3, 6, 7}},
      {"non-positive width and dash count as 1", 0, 0, 0, 6, {{0, 1}, {2, 3}, {4, 5}}, {}, {}},
      {"the offset in widths", 2, 2, 1, 20, {{0, 2}, {6, 10}, {14, 18}}, {0, 3, 4, 7, 8}, {1, 2, 5, 6}},
      {"a negative offset", 1, 2, -3, 20, {{0, 1}, {3, 5}, {7, 9}, {11, 13}, {15, 17}, {19, 20}}, {0, 3, 4, 7, 8},
       {1, 2, 5, 6}},
  };
  // The line runs at y = 10.5, the centre of pixel row 10, so a stroke of width 1 covers that row
  // exactly and the pixels can be compared for equality.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) {
      r.DrawDashedLine({0, 10.5f}, {c.length, 10.5f}, kRed, c.width, c.dash, c.offset, 0);
    });
    EXPECT_EQ(HorizontalSpans(run.recorder, 10.5f), c.recorded);
    // The record keeps the width as passed, even 0, although the spans of that case were measured
    // with a width of 1.
    for (const auto& rec : run.recorder.Records()) EXPECT_FLOAT_EQ(rec.param, c.width);
    for (std::uint32_t x : c.lit) EXPECT_EQ(run.Pixel(x, 10), kRedPixel) << x;
    for (std::uint32_t x : c.dark) EXPECT_EQ(run.Pixel(x, 10), kBlackPixel) << x;
    EXPECT_EQ(run.counters.dashed_lines, 1u);
    EXPECT_EQ(run.counters.horizontal_dashed_lines, 1u);
    // The counter takes the whole length of the line, gaps included, not the sum of its dashes.
    EXPECT_DOUBLE_EQ(run.counters.horizontal_dash_length, c.length);
  }
}

// With dash 1 and width 1 the period is 2, so dash number i starts at 2i. The last of 512 dashes
// has i = 511 and spans 1022..1023, though the line goes on to 10000.
TEST(PainterDashes, LongLinesStopAt512DashesAndEmptyLinesAreCounted) {
  render::PrimitiveRecorder recorder;
  RecordFlatDashes(recorder, {0, 0}, {10000, 0}, kPackedRed, 1, 1, 0);
  EXPECT_EQ(recorder.Records().size(), 512u);
  EXPECT_FLOAT_EQ(recorder.Records().back().geometry[2], 1023);
  render::PrimitiveRecorder shifted;  // the first dash falls before the line: not one of the 512
  RecordFlatDashes(shifted, {0, 0}, {10000, 0}, kPackedRed, 1, 1, 1.5f);
  EXPECT_EQ(shifted.Records().size(), 512u);

  ShapeRun run;
  PaintShapes(run, [](Renderer& r) {
    // A line without length draws nothing but still adds to dashed_lines, which is why three lines
    // are counted below.
    r.DrawDashedLine({5, 5}, {5, 5}, kRed, 1, 2, 0, 0);
    r.DrawDashedLine({5, 5}, {5, 25}, kRed, 1, 2, 0, 1);  // vertical: not horizontal
    r.DrawDashedLine({5, 0}, {22, 0.01f}, kRed, 1, 2, 0, 0);  // a hundredth off: not horizontal
  });
  EXPECT_EQ(run.counters.dashed_lines, 3u);
  EXPECT_EQ(run.counters.horizontal_dashed_lines, 0u);
  // The vertical line is 20 long with period 4: five pills. The last line is about 17 long, with
  // dashes starting at 0, 4, 8, 12 and 16, the final one cut short.
  EXPECT_EQ(run.recorder.Records().size(), 10u);  // five pills, five dashes
}

// A round cap adds half a width at each end, so the dash is first shortened by one width. Width 2
// and dash 3 give a dash of 6, shortened to 4, and the pill then spans -1..5, which is 6 wide.
// With dash 1 nothing would remain, so a twentieth of a width is kept and the pill is 1.05 long.
TEST(PainterDashes, RoundCapsRecordPillsOrLinesWithDots) {
  struct Rec {
    PrimitiveKind kind;
    std::array<float, 4> geometry;
    float param;
  };
  struct Case {
    const char* name;
    Point a, b;
    float width, dash;
    std::size_t count;
    std::vector<Rec> first;  // the leading records
  } cases[] = {
      {"horizontal pills", {0, 10}, {20, 10}, 2, 3, 2,
       {{PrimitiveKind::RoundedRect, {-1, 9, 6, 2}, 1}, {PrimitiveKind::RoundedRect, {11, 9, 6, 2}, 1}}},
      {"vertical pills of dash 1", {5, 0}, {5, 20}, 1, 1, 10,
       {{PrimitiveKind::RoundedRect, {4.5f, -0.5f, 1, 1.05f}, 0.5f}, {PrimitiveKind::RoundedRect, {4.5f, 1.5f, 1, 1.05f}, 0.5f}}},
      {"diagonal lines with two dots", {0, 0}, {30, 40}, 2, 3, 15,
       {{PrimitiveKind::Line, {0, 0, 2.4f, 3.2f}, 2}, {PrimitiveKind::Circle, {-1, -1, 2, 2}, 1},
        {PrimitiveKind::Circle, {1.4f, 2.2f, 2, 2}, 1}}},
  };
  // The diagonal is 50 long with period 12, so dashes start at 0, 12, 24, 36 and 48. Each makes a
  // line and two end circles, 15 records in all. Its direction is (0.6, 0.8), so the shortened
  // dash of 4 ends at (2.4, 3.2), and the second circle's box starts one radius before that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) { r.DrawDashedLine(c.a, c.b, kRed, c.width, c.dash, 0, 1); });
    const auto& records = run.recorder.Records();
    ASSERT_EQ(records.size(), c.count);
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(records[i].kind, c.first[i].kind) << i;
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(records[i].geometry[j], c.first[i].geometry[j], 1e-4) << i << "," << j;
      EXPECT_FLOAT_EQ(records[i].param, c.first[i].param) << i;
    }
  }
  // The shortened dash without the pills: plain lines.
  render::PrimitiveRecorder recorder;
  // Width 2 and dash 3 make a dash of 6 and a gap of 6, which fills the line of 12 with one dash.
  // The cap argument 1 shortens it from 6 to 4.
  RecordDashSegments(recorder, {0, 0}, {12, 0}, kPackedRed, 2, 3, 0, 1);
  ASSERT_EQ(recorder.Records().size(), 1u);
  EXPECT_FLOAT_EQ(recorder.Records()[0].geometry[2], 4);
}

// The edges run clockwise and each starts at the distance already covered. With period 6, the
// right edge starts at 10, which is 4 into the period and inside the gap, so its first dash begins
// 2 further on. The bottom starts at 20, 2 into the period, leaving 1 of a dash.
TEST(PainterDashes, DashedRectCarriesThePhaseAroundCorners) {
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) { r.StrokeDashedRect({0, 0, 10, 10}, kRed, 1, 3, 0); });
  const std::vector<std::array<float, 4>> want = {
      {0, 0, 3, 0},   {6, 0, 9, 0},     // top, phase 0
      {10, 2, 10, 5}, {10, 8, 10, 10},  // right, phase 10: first dash before the corner
      {10, 10, 9, 10}, {6, 10, 3, 10},  // bottom, phase 20
      {0, 10, 0, 7},  {0, 4, 0, 1},     // left, phase 30
  };
  std::vector<std::array<float, 4>> got;
  for (const auto& r : run.recorder.Records()) got.push_back(r.geometry);
  EXPECT_EQ(got, want);
  // StrokeDashedRect adds nothing to the draw counters, unlike DrawDashedLine.
  EXPECT_EQ(run.counters.Total(), 0u);
  EXPECT_EQ(run.counters.dashed_lines, 0u);
  // Direct2D: the top edge is dashed in DIPs.
  EXPECT_EQ(run.Pixel(1, 0)[2] > 0, true);
  // Byte 2 of a BGRA pixel is red. The first dash covers x 0..3 and the gap 3..6, so column 1 has
  // some red and column 4 has none.
  EXPECT_EQ(run.Pixel(4, 0)[2], 0);

  // A rectangle flat in either direction records nothing, not even its one remaining long edge.
  for (const Rect flat : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}}) {
    ShapeRun empty;
    PaintShapes(empty, [&](Renderer& r) { r.StrokeDashedRect(flat, kRed, 1, 3, 0); });
    EXPECT_TRUE(empty.recorder.Records().empty()) << flat.width << " x " << flat.height;
  }

  // A 12 x 6 rectangle of width 0 (taken as 1), dash 4: the right edge
  // starts at phase 12 (in a gap), the bottom at 18, the short edge counting
  // short.
  ShapeRun oblong;
  // The period is 8. The right edge starts at 12, exactly at a gap of 4, so its dash begins at y =
  // 14 and is cut at the corner, y = 16. The bottom starts at 18, 2 into a dash, so 2 remain: 22
  // to 20.
  PaintShapes(oblong, [](Renderer& r) { r.StrokeDashedRect({10, 10, 12, 6}, kRed, 0, 4, 0); });
  std::vector<std::array<float, 4>> right, bottom;
  for (const auto& r : oblong.recorder.Records()) {
    if (r.geometry[0] == 22 && r.geometry[2] == 22) right.push_back(r.geometry);
    if (r.geometry[1] == 16 && r.geometry[3] == 16) bottom.push_back(r.geometry);
  }
  ASSERT_FALSE(right.empty());
  ASSERT_FALSE(bottom.empty());
  EXPECT_EQ(right[0], (std::array<float, 4>{22, 14, 22, 16}));
  EXPECT_EQ(bottom[0], (std::array<float, 4>{22, 16, 20, 16}));

  // On Direct2D the outline's dashes have flat caps.
  ShapeRun flat;
  // Without the recorder, dash 4 means 4 DIPs despite the width of 2: the top edge is red over x
  // 10..14 and empty over 14..18. The stroke covers y 9..11, so row 10 is fully covered.
  PaintShapes(flat, [](Renderer& r) { r.StrokeDashedRect({10, 10, 20, 20}, kRed, 2, 4, 0); }, UseRecorder::No);
  EXPECT_EQ(flat.Pixel(13, 10), kRedPixel);
  EXPECT_EQ(flat.Pixel(15, 10), kBlackPixel);
}

// Direct2D measures dash patterns in stroke widths, so dash 4 at width 2 becomes 2. Round caps
// move a width from dash to gap and leave the period alone: 2 and 2 become 1 and 3. The offset is
// wrapped and rounded down to a sixteenth of the period: -0.3 in a period of 4 is 3.7, which falls
// to 3.5.
TEST(PainterDashes, Direct2DStylesInStrokeWidths) {
  struct Case {
    const char* name;
    float dash, width, offset;
    std::int32_t cap;
    float first, second;  // the dash pattern, in widths
    float offset_widths;
    d2d::CapStyle caps;
  } cases[] = {
      {"dash 4 at width 2", 4, 2, 0, 0, 2, 2, 0, d2d::CapStyle::FLAT},
      {"at least a quarter width", 0.5f, 4, 0, 0, 0.25f, 0.25f, 0, d2d::CapStyle::FLAT},
      {"width 0 counts as 1", 3, 0, 0, 0, 3, 3, 0, d2d::CapStyle::FLAT},
      {"round caps shorten the dash by a width", 4, 2, 0, 1, 1, 3, 0, d2d::CapStyle::ROUND},
      {"round caps keep a twentieth of a width", 2, 2, 0, 1, 0.05f, 1.95f, 0, d2d::CapStyle::ROUND},
      {"the offset in sixteenths of the period", 2, 1, 1, 0, 2, 2, 1, d2d::CapStyle::FLAT},
      {"a negative offset wraps into the period", 2, 1, -0.3f, 0, 2, 2, 3.5f, d2d::CapStyle::FLAT},
      {"dash keys round to hundredths", 1.001f, 1, 0, 0, 1.001f, 1.001f, 0, d2d::CapStyle::FLAT},
      {"a dash rounding to the next hundredth is another style", 1.006f, 1, 0, 0, 1.006f, 1.006f, 0,
       d2d::CapStyle::FLAT},
      {"one rounding to the same shares it", 1.0095f, 1, 0, 0, 1.006f, 1.006f, 0, d2d::CapStyle::FLAT},
  };
  // One renderer serves every case because the last row relies on the row before it: 1.0095 rounds
  // to the same key as 1.006 and gets back the style already made with 1.006.
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const d2d::StrokeStyle* style = renderer.DashStrokeStyle(c.dash, c.width, c.offset, c.cap);
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(style->dashes().size(), 2u);
    EXPECT_NEAR(style->dashes()[0], c.first, 1e-4f);
    EXPECT_NEAR(style->dashes()[1], c.second, 1e-4f);
    const d2d::StrokeStyleProperties& props = style->properties();
    EXPECT_NEAR(props.dashOffset, c.offset_widths, 1e-4f);
    EXPECT_EQ(props.dashStyle, d2d::DashStyle::CUSTOM);
    EXPECT_EQ(props.startCap, c.caps);
    EXPECT_EQ(props.endCap, c.caps);
    EXPECT_EQ(props.dashCap, c.caps);
    EXPECT_EQ(props.lineJoin, d2d::LineJoin::MITER);
    EXPECT_EQ(props.miterLimit, 10.0f);
  }
  Renderer unbound;
  EXPECT_EQ(unbound.DashStrokeStyle(2, 1, 0, 0), nullptr) << "no factory";
}

TEST(PainterDashes, StyleCacheQuantisesThePhaseAndHoldsAtMost65) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.DrawDashedLine({0, 0}, {8, 0}, kRed, 1, 2, 0, 0);
  renderer.DrawDashedLine({0, 0}, {8, 0}, kRed, 1, 2, 0.2f, 0);  // under 1/16 of the period 4
  EXPECT_EQ(renderer.DashStyleCount(), 1u);
  // 0.25 is exactly one sixteenth of the period, so it needs a second style. The round caps on the
  // next line need a third.
  renderer.DrawDashedLine({0, 0}, {8, 0}, kRed, 1, 2, 0.25f, 0);
  renderer.DrawDashedLine({0, 0}, {8, 0}, kRed, 1, 2, 0, 1);  // round caps
  EXPECT_EQ(renderer.DashStyleCount(), 3u);
  // Dashes 13 to 74 are all different and add 62 styles to the 3 present.
  for (int i = 3; i < 65; ++i) renderer.DrawDashedLine({0, 0}, {8, 0}, kRed, 1, 10.0f + i, 0, 0);
  EXPECT_EQ(renderer.DashStyleCount(), 65u);
  // A style beyond the 65th empties the whole cache first, so only the new one is counted
  // afterwards.
  renderer.DrawDashedLine({0, 0}, {8, 0}, kRed, 1, 200, 0, 0);
  EXPECT_EQ(renderer.DashStyleCount(), 1u);
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  renderer.ReleaseDeviceResources();
  EXPECT_EQ(renderer.DashStyleCount(), 0u);
}

TEST(PainterDashes, UnitDirection) {
  const Point d = UnitDirection({1, 1}, {4, 5});
  EXPECT_FLOAT_EQ(d.x, 0.6f);
  EXPECT_FLOAT_EQ(d.y, 0.8f);
  // The two points differ by one float step, so the distance is tiny but not zero. It still gives
  // the zero vector instead of a direction made of rounding noise.
  const Point z = UnitDirection({1, 1}, {1, 1.0000001f});
  EXPECT_EQ(z.x, 0);
  EXPECT_EQ(z.y, 0);
}

}  // namespace
}  // namespace vx::ui
