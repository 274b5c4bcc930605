// The painter's point lists: polylines and segment lists on both paths with
// their geometry cache, and filled polygons (the convex fan on the recorder).
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "tests/toolkit/painter/shape_test_support.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;
using Caching = Renderer::GeometryCaching;
using Caps = Renderer::LineCaps;

// An L whose two strokes meet at (20, 10). Its odd count also serves the segment-list case that
// must be refused, as the last point has no partner.
const Point kThree[] = {{2, 10}, {20, 10}, {20, 30}};
// As a segment list this is two separate strokes, points 0 to 1 and 2 to 3. The stretch from (20,
// 10) down to (20, 30) stays undrawn, so a black pixel at (20, 20) tells segments from a polyline.
const Point kFour[] = {{2, 10}, {20, 10}, {20, 30}, {30, 30}};

TEST(PainterPolylines, StrokedListsOnBothPaths) {
  struct Case {
    const char* name;
    std::function<bool(Renderer&)> draw;
    bool result;
    // The kinds expected with a recorder current, in order: the lines first, then one circle per
    // point for round ends and corners. A refused call leaves nothing.
    std::vector<PrimitiveKind> records;
    // Strokes, not calls: the three-point polyline moves the counter by 2, and its circles add
    // nothing.
    std::uint32_t lines;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"polyline", [](Renderer& r) { return r.DrawPolyline(kThree, 3, kRed, 2, Caching::On); }, true,
       {PrimitiveKind::Line, PrimitiveKind::Line, PrimitiveKind::Circle, PrimitiveKind::Circle, PrimitiveKind::Circle},
       2, {{10, 10, kRedPixel}, {20, 20, kRedPixel}, {10, 20, kBlackPixel}}},
      {"one point", [](Renderer& r) { return r.DrawPolyline(kThree, 1, kRed, 2, Caching::On); }, false, {}, 0,
       {{10, 10, kBlackPixel}}},
      {"width 0", [](Renderer& r) { return r.DrawPolyline(kThree, 3, kRed, 0, Caching::On); }, false, {}, 0, {}},
      {"null points", [](Renderer& r) { return r.DrawPolyline(nullptr, 3, kRed, 1, Caching::On); }, false, {}, 0, {}},
      {"segments, flat", [](Renderer& r) { return r.DrawLineSegments(kFour, 4, kRed, 2, Caps::Flat, Caching::Off); },
       true, {PrimitiveKind::Line, PrimitiveKind::Line}, 2,
       {{10, 10, kRedPixel}, {25, 30, kRedPixel}, {20, 20, kBlackPixel}, {1, 10, kBlackPixel}}},
      {"segments, round", [](Renderer& r) { return r.DrawLineSegments(kFour, 4, kRed, 2, Caps::Round, Caching::On); },
       true,
       {PrimitiveKind::Line, PrimitiveKind::Line, PrimitiveKind::Circle, PrimitiveKind::Circle, PrimitiveKind::Circle,
        PrimitiveKind::Circle},
       2, {{10, 10, kRedPixel}}},
      {"odd segment count", [](Renderer& r) { return r.DrawLineSegments(kThree, 3, kRed, 2, Caps::Flat, Caching::On); },
       false, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const UseRecorder recorder : {UseRecorder::Yes, UseRecorder::No}) {
      ShapeRun run;
      // Starting from the opposite of the expected value makes the check fail if the callback does
      // not run.
      bool result = !c.result;
      PaintShapes(run, [&](Renderer& r) { result = c.draw(r); }, recorder);
      EXPECT_EQ(result, c.result);
      const auto& records = run.recorder.Records();
      // Without a recorder current the run's recorder must stay empty. The assertion also stops
      // the test before the loop could index past the end of c.records.
      ASSERT_EQ(records.size(), recorder == UseRecorder::Yes ? c.records.size() : 0u);
      for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].kind, c.records[i]) << i;
        // A circle carries its radius, half the stroke width of 2; a line carries the full width.
        EXPECT_FLOAT_EQ(records[i].param, records[i].kind == PrimitiveKind::Circle ? 1.0f : 2.0f) << i;
      }
      EXPECT_EQ(run.counters.lines, c.lines);
      for (const Probe& p : c.probes) EXPECT_EQ(run.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
    }
  }
  // Round caps reach half a width past the ends; flat ones stop there.
  for (const Caps caps : {Caps::Flat, Caps::Round}) {
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) { r.DrawLineSegments(kFour, 4, kRed, 2, caps, Caching::On); }, UseRecorder::No);
    // The stroke starts at x = 2, so a round cap of radius 1 covers a quarter disc of pixel (1,
    // 10), about 79% of it. Hence the threshold on the red channel instead of a comparison with
    // full red.
    EXPECT_EQ(run.Pixel(1, 10)[2] > 100, caps == Caps::Round);
  }
  // A thick polyline's corner is rounded, not mitred: the outer corner of the
  // square a mitre would fill stays empty.
  {
    ShapeRun run;
    PaintShapes(run, [](Renderer& r) { r.DrawPolyline(kThree, 3, kRed, 10, Caching::On); }, UseRecorder::No);
    // With a width of 10 the join is a disc of radius 5 around (20, 10). Pixel (21, 8) lies
    // outside both strokes and is red through the join alone. A mitre would reach (25, 5), but
    // even the nearest corner of pixel (24, 5) is about 5.7 away from the centre.
    EXPECT_EQ(run.Pixel(21, 8), kRedPixel);
    EXPECT_EQ(run.Pixel(24, 5), kBlackPixel);
  }
  // Recorder alone: recorded, counted and true.
  Renderer unbound;
  render::PrimitiveRecorder recorder;
  unbound.SetDrawCounting(DrawCounting::On);
  unbound.SetCurrentRecorderForTesting(&recorder);
  EXPECT_TRUE(unbound.DrawPolyline(kThree, 3, kRed, 2, Caching::On));
  EXPECT_EQ(recorder.Records().size(), 5u);
  EXPECT_EQ(unbound.DrawCounters().lines, 2u);
  // The recorder was declared after the painter and is destroyed before it, so the pointer is
  // cleared while both still exist.
  unbound.SetCurrentRecorderForTesting(nullptr);
  EXPECT_FALSE(unbound.DrawPolyline(kThree, 3, kRed, 2, Caching::On));  // neither back end
}

TEST(PainterPolylines, GeometryCache) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  std::vector<Point> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back({float(i), float(i % 7)});
  ASSERT_TRUE(renderer.DrawPolyline(hundred.data(), 100, kRed, 1, Caching::On));
  // The repeat is served from the cache: builds stays at 1 and the 100 points are held once.
  ASSERT_TRUE(renderer.DrawPolyline(hundred.data(), 100, kRed, 1, Caching::On));
  EXPECT_EQ(renderer.PathCache().builds, 1u);
  EXPECT_EQ(renderer.PathCache().entries, 1u);
  EXPECT_EQ(renderer.PathCache().points, 100u);
  // The same points as segments are another entry.
  ASSERT_TRUE(renderer.DrawLineSegments(hundred.data(), 100, kRed, 1, Caps::Flat, Caching::On));
  EXPECT_EQ(renderer.PathCache().entries, 2u);
  // Points that differ only in y are another entry too.
  std::vector<Point> lifted = hundred;
  for (Point& p : lifted) p.y += 1;
  ASSERT_TRUE(renderer.DrawPolyline(lifted.data(), 100, kRed, 1, Caching::On));
  EXPECT_EQ(renderer.PathCache().entries, 3u);
  // These two lists differ only in y and share a key: each replaces the other.
  const Point shared_key_a[] = {{0, 56633.8125f}, {20, 10}, {30, 2}};
  // The collision depends on the exact bits of these coordinates, hence the bit_cast. If a number
  // here or the way the key is computed changes, the lists may take two entries and the check for
  // one more entry fails.
  const Point shared_key_b[] = {{0, 11200.84375f}, {20, 10}, {30, std::bit_cast<float>(0x3c61de50u)}};
  const auto held = renderer.PathCache();
  ASSERT_TRUE(renderer.DrawPolyline(shared_key_a, 3, kRed, 1, Caching::On));
  ASSERT_TRUE(renderer.DrawPolyline(shared_key_b, 3, kRed, 1, Caching::On));
  // Replacing keeps the totals down: two lists of three points add one entry and three points, not
  // two and six, though both had to be built.
  EXPECT_EQ(renderer.PathCache().entries, held.entries + 1);
  EXPECT_EQ(renderer.PathCache().points, held.points + 3);
  EXPECT_EQ(renderer.PathCache().builds, held.builds + 2);
  // The first list lost its place to the second, so it is built again. A cache that trusted the
  // key without comparing the points would return the other list's geometry and leave builds
  // lower.
  ASSERT_TRUE(renderer.DrawPolyline(shared_key_a, 3, kRed, 1, Caching::On));
  EXPECT_EQ(renderer.PathCache().builds, held.builds + 3);
  // And these two differ only in x and share a key.
  const Point shared_x_a[] = {{2090, 10}, {30, 2}};
  const Point shared_x_b[] = {{152609.25f, 10}, {std::bit_cast<float>(0x89707b50u), 2}};
  ASSERT_TRUE(renderer.DrawPolyline(shared_x_a, 2, kRed, 1, Caching::On));
  ASSERT_TRUE(renderer.DrawPolyline(shared_x_b, 2, kRed, 1, Caching::On));
  EXPECT_EQ(renderer.PathCache().builds, held.builds + 5);

  // Lists that are drawn but not kept: both calls return true and both build, while the number of
  // entries stands still.
  struct Uncached {
    const char* name;
    std::vector<Point> points;
    Caching caching;
  } uncached[] = {
      {"infinite", {{0, 0}, {std::numeric_limits<float>::infinity(), 1}}, Caching::On},
      {"not a number", {{0, 0}, {1, std::numeric_limits<float>::quiet_NaN()}}, Caching::On},
      {"2049 points", std::vector<Point>(2049, Point{1, 1}), Caching::On},
      {"caching off", {{0, 0}, {5, 5}}, Caching::Off},
  };
  for (const Uncached& u : uncached) {
    SCOPED_TRACE(u.name);
    const auto before = renderer.PathCache();
    EXPECT_TRUE(renderer.DrawPolyline(u.points.data(), u.points.size(), kRed, 1, u.caching));
    EXPECT_TRUE(renderer.DrawPolyline(u.points.data(), u.points.size(), kRed, 1, u.caching));
    EXPECT_EQ(renderer.PathCache().entries, before.entries);
    EXPECT_EQ(renderer.PathCache().builds, before.builds + 2);
  }

  // Fill to 1024 entries, use the oldest again, then one more evicts the
  // least recently used (the second list).
  renderer.ReleaseDeviceResources();
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  // The array is a temporary that lives to the end of the full expression, so data() stays valid
  // throughout the DrawPolyline call.
  auto pair = [](int i) { return std::array<Point, 2>{Point{0, 0}, Point{float(i), 1}}; };
  for (int i = 0; i < 1024; ++i) renderer.DrawPolyline(pair(i).data(), 2, kRed, 1, Caching::On);
  EXPECT_EQ(renderer.PathCache().entries, 1024u);
  renderer.DrawPolyline(pair(0).data(), 2, kRed, 1, Caching::On);
  renderer.DrawPolyline(pair(1024).data(), 2, kRed, 1, Caching::On);
  EXPECT_EQ(renderer.PathCache().entries, 1024u);
  // These are 1024 lists of two points; the points of the evicted list have been taken off the
  // total.
  EXPECT_EQ(renderer.PathCache().points, 2048u);
  const auto builds = renderer.PathCache().builds;
  renderer.DrawPolyline(pair(0).data(), 2, kRed, 1, Caching::On);
  EXPECT_EQ(renderer.PathCache().builds, builds);  // still cached
  renderer.DrawPolyline(pair(1).data(), 2, kRed, 1, Caching::On);
  EXPECT_EQ(renderer.PathCache().builds, builds + 1);  // was evicted

  // The point budget: 40 lists of 2048 points cannot all stay.
  for (int i = 0; i < 40; ++i) {
    // The 40 lists hold 81920 points together, while the budget of 65536 has room for 32 of them.
    // Checking after each draw shows that the limit holds at every step, not just at the end.
    std::vector<Point> big(2048, Point{float(i), 0});
    renderer.DrawPolyline(big.data(), big.size(), kRed, 1, Caching::On);
    EXPECT_LE(renderer.PathCache().points, 65536u);
  }
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  renderer.ReleaseDeviceResources();
  EXPECT_EQ(renderer.PathCache().entries, 0u);
  EXPECT_EQ(renderer.PathCache().points, 0u);
}

TEST(PainterPolylines, PolygonFanOrUnsupported) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    // One edge mask per fan triangle, in order. A set bit marks an outer edge, and the diagonals
    // between fan triangles have theirs clear: a lone triangle has all three (7), the
    // quadrilateral's two halves have two each (5 and 3), and the middle triangle of the
    // five-point case has one (1).
    std::vector<std::uint32_t> masks;
    std::uint32_t unsupported;
    std::vector<Probe> probes;
    std::uint32_t polygons;
  } cases[] = {
      {"triangle", {{0, 0}, {30, 0}, {0, 30}}, {7}, 0, {{5, 5, kRedPixel}, {25, 25, kBlackPixel}}, 1},
      {"quadrilateral", {{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {5, 3}, 0, {{5, 5, kRedPixel}, {25, 25, kRedPixel}}, 1},
      {"concave arrow", {{0, 0}, {30, 15}, {0, 30}, {10, 15}}, {}, 1,
       {{20, 15, kRedPixel}, {5, 15, kBlackPixel}, {3, 3, kRedPixel}}, 1},
      {"collinear only", {{0, 0}, {10, 0}, {20, 0}}, {}, 0, {}, 1},  // convex, triangle dropped
      {"vertex on an edge", {{0, 0}, {30, 0}, {30, 30}, {15, 30}, {0, 30}}, {5, 1, 3}, 0,
       {{5, 25, kRedPixel}, {25, 5, kRedPixel}}, 1},
      {"two points", {{0, 0}, {10, 0}}, {}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) { r.FillPolygon(c.points.data(), c.points.size(), kRed); });
    ASSERT_EQ(run.recorder.Triangles().size(), c.masks.size());
    for (std::size_t i = 0; i < c.masks.size(); ++i) EXPECT_EQ(run.recorder.Triangles()[i].edge_mask, c.masks[i]);
    // Recording and painting part ways for the concave arrow: the recorder gets one unsupported
    // command and no triangles, yet the pixels show the shape with its notch left empty.
    EXPECT_EQ(run.recorder.unsupported_commands, c.unsupported);
    EXPECT_EQ(run.counters.polygons, c.polygons);
    for (const Probe& p : c.probes) EXPECT_EQ(run.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace vx::ui
