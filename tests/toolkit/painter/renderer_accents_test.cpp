// Animated accent strokes: the rotating axis, the glow passes, polygon
// corners, the spectrum outline's rectangle path, band lengths, and each
// fallback (motion off, high contrast, no target), on an offscreen painter
// and the recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "platform/d2d/d2d.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;

// Sets the motion mode for one scope.
class MotionScope {
 public:
  explicit MotionScope(Motion mode) : previous_(MotionMode()) { SetMotionMode(mode); }
  ~MotionScope() { SetMotionMode(previous_); }

 private:
  Motion previous_;
};

// Turns high contrast on for one scope.
class HighContrastScope {
 public:
  HighContrastScope() {
    detail::SystemAppearance appearance;
    appearance.high_contrast = true;
    detail::SetSystemAppearanceForTesting(appearance);
    RefreshSystemAccessibility();
  }
  ~HighContrastScope() {
    detail::ClearSystemAppearanceForTesting();
    RefreshSystemAccessibility();
  }
};

d2d::LinearGradientBrush MakeBrush() {
  const d2d::GradientStop stops[] = {{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 1}}};
  auto collection = std::make_shared<d2d::GradientStopCollection>(
      std::vector<d2d::GradientStop>(stops, stops + 2), d2d::Gamma::GAMMA_2_2, d2d::ExtendMode::CLAMP);
  return d2d::LinearGradientBrush({{0, 0}, {1, 0}}, collection, {});
}


TEST(PainterAccents, RotatingAxis) {
  d2d::LinearGradientBrush brush = MakeBrush();
  const Rect box{10, 20, 30, 40};  // centre (25, 40), diagonal 50
  SetRotatingAxis(&brush, box, 0, 0.42f);
  EXPECT_FLOAT_EQ(brush.GetStartPoint().x, 0);
  EXPECT_FLOAT_EQ(brush.GetStartPoint().y, 40);
  EXPECT_FLOAT_EQ(brush.GetEndPoint().x, 50);
  EXPECT_FLOAT_EQ(brush.GetEndPoint().y, 40);
  SetRotatingAxis(&brush, box, 2 * std::numbers::pi_v<float> / 0.42f, 0.42f);
  EXPECT_NEAR(brush.GetStartPoint().x, 0, 1e-3f) << "a whole turn later";
  EXPECT_NEAR(brush.GetEndPoint().y, 40, 1e-3f);
  SetRotatingAxis(&brush, box, std::numbers::pi_v<float> / 2 / 0.42f, 0.42f);
  EXPECT_NEAR(brush.GetStartPoint().x, 25, 1e-3f) << "a quarter turn: vertical";
  EXPECT_NEAR(brush.GetStartPoint().y, 15, 1e-3f);
  {
    MotionScope still(Motion::Off);
    SetSpectrumAxis(&brush, box, 7);
    EXPECT_FLOAT_EQ(brush.GetStartPoint().y, 40) << "no rotation without motion";
  }
  MotionScope moving(Motion::On);
  SetSpectrumAxis(&brush, box, std::numbers::pi_v<float> / 2 / 0.55f);
  EXPECT_NEAR(brush.GetEndPoint().y, 65, 1e-3f);
}

TEST(PainterAccents, ColourHelpersAndBandLengths) {
  const Color c = LerpColor({0, 0.5f, 1, 0}, {1, 0.5f, 0, 1}, 0.25f);
  EXPECT_FLOAT_EQ(c.r, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.75f);
  EXPECT_FLOAT_EQ(c.a, 0.25f);
  const Color l = LightenColor({0, 0.5f, 1, 0.5f}, 0.34f);
  EXPECT_FLOAT_EQ(l.r, 0.34f);
  EXPECT_FLOAT_EQ(l.g, 0.67f);
  EXPECT_FLOAT_EQ(l.b, 1);
  EXPECT_FLOAT_EQ(l.a, 0.67f);
  EXPECT_FLOAT_EQ(ShimmerBandLength(100, 1), 72);
  EXPECT_FLOAT_EQ(ShimmerBandLength(1000, 1), 160);
  EXPECT_FLOAT_EQ(ShimmerBandLength(200, 1), 110);
  EXPECT_FLOAT_EQ(ShimmerBandLength(1000, 2), 320);
}

TEST(PainterAccents, PolygonGlowCorners) {
  const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // clockwise on screen
  const std::vector<float> convex = GlowCornerRadii(square, 4, 8);
  for (const float r : convex) EXPECT_FLOAT_EQ(r, 4.9f);
  EXPECT_FLOAT_EQ(GlowCornerRadii(square, 4, 3)[1], 3);
  const Point ell[] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  const std::vector<float> radii = GlowCornerRadii(ell, 6, 8);
  EXPECT_FLOAT_EQ(radii[3], 0) << "the concave corner stays sharp";
  EXPECT_FLOAT_EQ(radii[1], 4.9f);
  const Point tiny[] = {{0, 0}, {1, 0}, {1, 1}};
  EXPECT_FLOAT_EQ(GlowCornerRadii(tiny, 3, 8)[1], 0) << "edges of 1 DIP or less";
}

// The accent stroke of a 100 x 40 rectangle, width 2, at time 0.
ShapeRun GlowRun(Motion motion) {
  MotionScope scope(motion);
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) { r.StrokeRoundedRectGlow({0, 0, 100, 40}, 6, 0, 2); }, UseRecorder::Yes, 120);
  return run;
}

TEST(PainterAccents, GlowPassesWithMotion) {
  const ShapeRun run = GlowRun(Motion::On);
  const auto strokes = RecordsOf(run.recorder, PrimitiveKind::RoundedRect, Strokes::Keep);
  ASSERT_EQ(strokes.size(), 1u) << "the recorder gets the plain outline";
  EXPECT_EQ(strokes[0].color, render::PackColor(CurrentTheme().Accent));
  EXPECT_EQ(run.counters.rounded_rects, 1u);
  // The wide pass, 5.5 DIPs wide on the rectangle inset by 2.75, reaches the
  // edge at 24 %; at the top centre the axis (horizontal at time 0) gives the
  // lightened accent.
  const Color light = LightenColor(CurrentTheme().Accent, 0.34f);
  const auto edge = run.Pixel(50, 0);
  EXPECT_NEAR(edge[2], light.r * 0.24f * 255, 4);
  EXPECT_NEAR(edge[1], light.g * 0.24f * 255, 4);
  EXPECT_NEAR(edge[0], light.b * 0.24f * 255, 4);
  EXPECT_EQ(run.Pixel(50, 6), kBlackPixel) << "past the wide band";
  EXPECT_EQ(run.Pixel(50, 41), kBlackPixel) << "nothing outside the rectangle";
  // The dashed pass runs along the middle of the band: some of its pixels
  // are lit strongly, the gaps only by the wide pass.
  int strong = 0, faint = 0;
  for (std::uint32_t x = 20; x < 80; ++x) {
    const int g = run.Pixel(x, 2)[1];
    if (g > 150) ++strong;
    if (g > 0 && g < 80) ++faint;
  }
  EXPECT_GT(strong, 10);
  EXPECT_GT(faint, 10);
}

TEST(PainterAccents, Fallbacks) {
  const Color accent = CurrentTheme().Accent;
  {
    SCOPED_TRACE("motion off: a plain accent outline");
    const ShapeRun run = GlowRun(Motion::Off);
    const auto edge = run.Pixel(50, 0);
    EXPECT_NEAR(edge[2], accent.r * 255, 2);
    EXPECT_NEAR(edge[1], accent.g * 255, 2);
    EXPECT_EQ(run.Pixel(50, 3), kBlackPixel) << "2 wide, centred on the edge";
  }
  {
    SCOPED_TRACE("high contrast");
    MotionScope moving(Motion::On);
    HighContrastScope contrast;
    const Color hc_accent = CurrentTheme().Accent;
    ShapeRun run;
    PaintShapes(run, [](Renderer& r) {
      r.StrokeRoundedRectSpectrum({0, 0, 30, 30}, 4, 1, 2);
      r.DrawLineRainbow({0, 35}, {30, 35}, 1, 2);
    });
    const auto strokes = RecordsOf(run.recorder, PrimitiveKind::RoundedRect, Strokes::Keep);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].color, render::PackColor(hc_accent));
    const auto lines = RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, render::PackColor(hc_accent));
    // The glow too is a plain accent outline, 2 wide and centred on the edge.
    ShapeRun glow;
    PaintShapes(glow, [](Renderer& r) { r.StrokeRoundedRectGlow({0, 0, 30, 30}, 4, 1, 2); });
    const auto edge = glow.Pixel(15, 0);
    EXPECT_NEAR(edge[2], hc_accent.r * 255, 2);
    EXPECT_NEAR(edge[1], hc_accent.g * 255, 2);
    EXPECT_NEAR(edge[0], hc_accent.b * 255, 2);
  }
  {
    SCOPED_TRACE("no target: the recorder gets plain strokes");
    MotionScope moving(Motion::On);
    Renderer r;
    render::PrimitiveRecorder recorder;
    r.SetCurrentRecorderForTesting(&recorder);
    r.StrokeRoundedRectGlow({0, 0, 30, 30}, 4, 1, 2);
    r.StrokeRoundedRectRainbow({0, 0, 30, 30}, 4, 1, 2);
    r.DrawLineShimmer({0, 0}, {30, 0}, kRed, kBlue, 1, 2);
    const Point triangle[] = {{0, 0}, {30, 0}, {15, 20}};
    r.StrokePolygonSpectrum(triangle, 3, 4, 1, 2);
    r.SetCurrentRecorderForTesting(nullptr);
    const auto strokes = RecordsOf(recorder, PrimitiveKind::RoundedRect, Strokes::Keep);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].color, render::PackColor(accent));
    EXPECT_EQ(strokes[1].color, render::PackColor(ColorTagRgba(1)));
    const auto lines = RecordsOf(recorder, PrimitiveKind::Line, Strokes::Keep);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, render::PackColor(kRed));
    EXPECT_EQ(lines[1].color, render::PackColor(ColorTagRgba(8)));
  }
}

TEST(PainterAccents, PolygonGlowRecordsTheInsetEdges) {
  MotionScope moving(Motion::On);
  const Point triangle[] = {{5, 5}, {35, 5}, {20, 35}};
  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) { r.StrokePolygonGlow(triangle, 3, 4, 0, 2); });
  const auto lines = RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_EQ(line.color, render::PackColor(CurrentTheme().Accent));
  EXPECT_GT(lines[0].geometry[1], 5) << "inset from the outline";
  EXPECT_EQ(run.counters.lines, 1u);
  EXPECT_GT(run.Pixel(20, 8)[1], 0) << "the glow is drawn";
  EXPECT_EQ(run.Pixel(20, 1), kBlackPixel) << "around the inset outline only";

  // Without motion the inset edges are three plain lines.
  MotionScope still(Motion::Off);
  ShapeRun plain;
  PaintShapes(plain, [&](Renderer& r) { r.StrokePolygonGlow(triangle, 3, 4, 0, 2); });
  EXPECT_EQ(RecordsOf(plain.recorder, PrimitiveKind::Line, Strokes::Keep).size(), 3u);
  EXPECT_EQ(plain.counters.lines, 3u);
}

TEST(PainterAccents, PolygonSpectrumOfARectangleUsesTheRoundedOutline) {
  const Point corners[] = {{30, 30}, {2, 2}, {30, 2}, {2, 30}};  // any order
  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) { r.StrokePolygonSpectrum(corners, 4, 4, 0, 2); });
  const auto strokes = RecordsOf(run.recorder, PrimitiveKind::RoundedRect, Strokes::Keep);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].color, render::PackColor(ColorTagRgba(8)));
  EXPECT_FLOAT_EQ(strokes[0].geometry[2], 28);
  EXPECT_TRUE(RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep).empty());
  EXPECT_GT(run.Pixel(16, 2)[3], 0);
  EXPECT_EQ(run.Pixel(16, 1), kBlackPixel) << "the stroke lies inside the rectangle";
  // The polygon glow of a rectangle is the rounded rectangle's glow.
  MotionScope moving(Motion::On);
  ShapeRun glow;
  PaintShapes(glow, [&](Renderer& r) { r.StrokePolygonGlow(corners, 4, 4, 0, 2); });
  EXPECT_EQ(RecordsOf(glow.recorder, PrimitiveKind::RoundedRect, Strokes::Keep).size(), 1u);
  EXPECT_TRUE(RecordsOf(glow.recorder, PrimitiveKind::Line, Strokes::Keep).empty());
}

TEST(PainterAccents, ShimmerAndRainbowDrawTravellingGradients) {
  MotionScope moving(Motion::On);
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) {
    r.DrawLineShimmer({0, 5}, {40, 5}, kRed, kBlue, 0.5f, 2);
    r.DrawLineRainbow({0, 20}, {40, 20}, 0.5f, 2);
    r.StrokeRoundedRectRainbow({0, 28, 40, 12}, 3, 0.5f, 2);
  });
  EXPECT_EQ(run.counters.lines, 2u);
  EXPECT_EQ(run.counters.rounded_rects, 1u);
  std::set<std::array<std::uint8_t, 4>> shimmer, rainbow, outline;
  for (std::uint32_t x = 0; x < 40; ++x) {
    shimmer.insert(run.Pixel(x, 5));
    rainbow.insert(run.Pixel(x, 20));
    outline.insert(run.Pixel(x, 28));
  }
  EXPECT_GT(shimmer.size(), 5u) << "a gradient, not one colour";
  EXPECT_GT(rainbow.size(), 5u);
  EXPECT_GT(outline.size(), 5u);
  EXPECT_EQ(run.Pixel(20, 27), kBlackPixel) << "the outline lies inside its rectangle";
}

}  // namespace
}  // namespace vx::ui
