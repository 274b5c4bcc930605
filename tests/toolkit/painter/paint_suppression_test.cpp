// The paint-suppression mask with the "line" and "shape" words set for the
// whole process (the painter reads it once, so this binary sets it before any
// painter exists): which operations skip Direct2D, which skip both back ends
// and which ignore the mask.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/painter/backend_choice.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;

// Runs before main, so before the first painter reads the mask.
const int kMaskSet = setenv("VXI_PAINT_SUPPRESS", "line shape", 1);

const Point kTriangle[] = {{0, 0}, {30, 0}, {0, 30}};
const Point kPolyline[] = {{0, 10}, {30, 10}};
const Point kHole[] = {{30, 30}, {35, 30}, {30, 35}};

TEST(PaintSuppression, WhichOperationsTheMaskSkips) {
  ASSERT_EQ(kMaskSet, 0);
  ASSERT_EQ(PaintSuppressionMask(), kSuppressLine | kSuppressShape);
  struct Case {
    const char* name;
    std::function<void(Renderer&)> draw;
    std::size_t records;
    bool drawn;  // pixel (5, 10) painted on Direct2D
  } cases[] = {
      {"fill rect: recorded only", [](Renderer& r) { r.FillRect({0, 0, 20, 20}, kRed); }, 1, false},
      {"stroke rect: recorded only", [](Renderer& r) { r.StrokeRect({5, 0, 20, 20}, kRed, 2); }, 1, false},
      {"rounded rect: recorded only", [](Renderer& r) { r.FillRoundedRect({0, 0, 20, 20}, 2, kRed); }, 1, false},
      {"stroked rounded rect: recorded only",
       [](Renderer& r) { r.StrokeRoundedRect({5, 0, 20, 20}, 2, kRed, 2); }, 1, false},
      {"line: recorded only", [](Renderer& r) { r.DrawLine({0, 10}, {30, 10}, kRed, 2); }, 1, false},
      {"holed rect: recorded only", [](Renderer& r) { r.FillRectWithHole({0, 0, 40, 40}, kHole, 3, kRed); }, 1,
       false},
      {"stroke circle: neither", [](Renderer& r) { r.StrokeCircle({5, 5}, 5, kRed, 2); }, 0, false},
      {"fill circle ignores the mask", [](Renderer& r) { r.FillCircle({5, 10}, 4, kRed); }, 1, true},
      {"pattern ignores the mask", [](Renderer& r) { r.FillPattern({0, 0, 20, 20}, 7, kBlue, kRed, 1); }, 2, true},
      {"polygon ignores the mask", [](Renderer& r) { r.FillPolygon(kTriangle, 3, kRed); }, 1, true},
      {"dashed line ignores the mask", [](Renderer& r) { r.DrawDashedLine({0, 10.5f}, {30, 10.5f}, kRed, 2, 20, 0, 0); },
       1, true},
      {"gradient: recorded only",
       [](Renderer& r) { r.FillRoundedRectGradient({0, 0, 20, 20}, 0, kRed, kRed, Renderer::GradientAxis::Vertical); },
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, c.draw);
    EXPECT_EQ(run.recorder.Records().size(), c.records);
    EXPECT_EQ(run.Pixel(5, 10), c.drawn ? kRedPixel : kBlackPixel);
  }
  // A polyline under the "line" bit: true, nothing recorded or drawn.
  ShapeRun run;
  bool result = false;
  PaintShapes(run, [&](Renderer& r) { result = r.DrawPolyline(kPolyline, 2, kRed, 2, Renderer::GeometryCaching::On); });
  EXPECT_TRUE(result);
  EXPECT_TRUE(run.recorder.Records().empty());
  EXPECT_EQ(run.Pixel(5, 10), kBlackPixel);
}

}  // namespace
}  // namespace vx::ui
