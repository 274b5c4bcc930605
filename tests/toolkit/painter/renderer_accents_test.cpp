// Animated accent strokes: the rotating axis, the glow passes, polygon
// corners, the spectrum outline's rectangle path, band lengths, and each
// fallback (motion off, high contrast, no target), on an offscreen painter
// and the recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>

#include "platform/d2d/d2d.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/outline_geometry.h"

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
  EXPECT_FLOAT_EQ(GlowCornerRadii(square, 4, -3)[1], 0) << "a negative radius is a sharp corner";
  const Point ell[] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  const std::vector<float> radii = GlowCornerRadii(ell, 6, 8);
  EXPECT_FLOAT_EQ(radii[3], 0) << "the concave corner stays sharp";
  EXPECT_FLOAT_EQ(radii[1], 4.9f);
  const Point tiny[] = {{0, 0}, {1, 0}, {1, 1}};
  EXPECT_FLOAT_EQ(GlowCornerRadii(tiny, 3, 8)[1], 0) << "edges of 1 DIP or less";
  const Point short_in[] = {{0, 0}, {1, 0}, {1, 10}};
  const Point short_out[] = {{0, 0}, {10, 0}, {10, 1}};
  EXPECT_FLOAT_EQ(GlowCornerRadii(short_in, 3, 8)[1], 0) << "an edge of 1 DIP into the corner";
  EXPECT_FLOAT_EQ(GlowCornerRadii(short_out, 3, 8)[1], 0) << "an edge of 1 DIP out of it";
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
  EXPECT_NE(run.Pixel(50, 4), kBlackPixel) << "the wide band is 5.5 wide";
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

  // The wide band follows the current opacity.
  ShapeRun faded;
  {
    MotionScope scope(Motion::On);
    PaintShapes(
        faded,
        [](Renderer& r) {
          r.PushOpacity(0.5f);
          r.StrokeRoundedRectGlow({0, 0, 100, 40}, 6, 0, 2);
          r.PopOpacity();
        },
        UseRecorder::No, 120);
  }
  EXPECT_NEAR(faded.Pixel(50, 0)[1], light.g * 0.24f * 0.5f * 255, 3);
  // The band lies on the rectangle inset by half its width, with the radius
  // reduced to match, so a wide band still fills the rectangle's corner.
  ShapeRun thick;
  {
    MotionScope scope(Motion::On);
    PaintShapes(thick, [](Renderer& r) { r.StrokeRoundedRectGlow({0, 0, 100, 100}, 30, 0, 8); }, UseRecorder::No, 120);
  }
  EXPECT_NE(thick.Pixel(10, 10), kBlackPixel);
  // No width, no glow.
  ShapeRun none;
  {
    MotionScope scope(Motion::On);
    PaintShapes(none, [](Renderer& r) { r.StrokeRoundedRectGlow({0, 0, 100, 40}, 6, 0, 0); }, UseRecorder::Yes, 120);
  }
  EXPECT_TRUE(none.recorder.Records().empty());
  EXPECT_EQ(none.counters.rounded_rects, 0u);
  EXPECT_EQ(none.Pixel(50, 0), kBlackPixel);
}

// The glow turns its accent gradient at 0.42 radians a second and marches
// its dashes at 30 DIPs a second, both scaled with the UI.
TEST(PainterAccents, GlowAxisAndDashesFollowTheTime) {
  MotionScope moving(Motion::On);
  const float ui_scale = UiScale();
  SetUiScale(2);
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(120, 120, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  const float quarter_turn = std::numbers::pi_v<float> / 2 / 0.42f;
  renderer.StrokeRoundedRectGlow({0, 0, 100, 40}, 6, quarter_turn, 2);
  const Theme& theme = CurrentTheme();
  const d2d::LinearGradientBrush* brush = renderer.AccentBrush(theme.Accent, ThemeColorAt(theme, 29));
  ASSERT_NE(brush, nullptr);
  const float half_diagonal = std::hypot(100.0f, 40.0f) / 2;
  EXPECT_NEAR(brush->GetStartPoint().x, 50, 1e-3f);
  EXPECT_NEAR(brush->GetStartPoint().y, 20 - half_diagonal, 1e-3f);
  EXPECT_EQ(renderer.DashStyleCount(), 1u);
  renderer.DashStrokeStyle(7 * 2, 2, -30 * 2 * quarter_turn, 0);
  EXPECT_EQ(renderer.DashStyleCount(), 1u) << "the glow's dashes used this style";
  // A polygon's axis spans the inset polygon's bounds.
  const Point triangle[] = {{5, 5}, {35, 5}, {20, 35}};
  renderer.StrokePolygonGlow(triangle, 3, 4, 0, 2);
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const Point& p : OffsetPolygon(triangle, 2.75f)) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  EXPECT_NEAR(brush->GetStartPoint().x, (left + right) / 2 - std::hypot(right - left, bottom - top) / 2, 1e-3f);
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  SetUiScale(ui_scale);
}

TEST(PainterAccents, GradientStops) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  auto stops = [](const d2d::LinearGradientBrush* brush) { return brush->GetGradientStopCollection()->stops(); };
  auto expect_stops = [&](const d2d::LinearGradientBrush* brush, d2d::ExtendMode extend,
                          const std::vector<std::pair<float, Color>>& expected) {
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetGradientStopCollection()->GetExtendMode(), extend);
    const std::vector<d2d::GradientStop> got = stops(brush);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(got[i].position, expected[i].first);
      EXPECT_FLOAT_EQ(got[i].color.r, expected[i].second.r);
      EXPECT_FLOAT_EQ(got[i].color.g, expected[i].second.g);
      EXPECT_FLOAT_EQ(got[i].color.b, expected[i].second.b);
      EXPECT_FLOAT_EQ(got[i].color.a, expected[i].second.a);
    }
  };
  const Color a{0.2f, 0.4f, 0.6f, 0.8f};
  const Color b{0.9f, 0.1f, 0.1f, 1};
  const Color a_end{a.r, a.g, a.b, a.a * 0.38f};
  {
    SCOPED_TRACE("accent");
    expect_stops(renderer.AccentBrush(a, b), d2d::ExtendMode::CLAMP,
                 {{0, a_end}, {0.22f, b}, {0.5f, LightenColor(a, 0.34f)}, {0.78f, b}, {1, a_end}});
  }
  {
    SCOPED_TRACE("spectrum");
    std::vector<std::pair<float, Color>> expected;
    const ColorTag tags[] = {8, 7, 1, 2, 3, 8};
    for (int i = 0; i < 6; ++i) expected.push_back({0.2f * static_cast<float>(i), ColorTagRgba(tags[i])});
    expect_stops(renderer.SpectrumBrush(), d2d::ExtendMode::WRAP, expected);
  }
  {
    SCOPED_TRACE("rainbow");
    std::vector<std::pair<float, Color>> expected;
    const ColorTag tags[] = {1, 2, 3, 4, 5, 6, 7, 8, 1};
    for (int i = 0; i < 9; ++i) expected.push_back({0.125f * static_cast<float>(i), ColorTagRgba(tags[i])});
    expect_stops(renderer.RainbowBrush(), d2d::ExtendMode::WRAP, expected);
  }
  // The two-colour gradients are kept while their colours stay, and made
  // again when either changes, an alpha alone included.
  const d2d::LinearGradientBrush* accent = renderer.AccentBrush(a, b);
  EXPECT_EQ(renderer.AccentBrush(a, b), accent);
  const Color c{0.1f, 0.8f, 0.2f, 1};
  EXPECT_FLOAT_EQ(stops(renderer.AccentBrush(a, c))[1].color.g, c.g);
  const Color faded{a.r, a.g, a.b, 0.5f};
  EXPECT_FLOAT_EQ(stops(renderer.AccentBrush(faded, c))[0].color.a, 0.5f * 0.38f);
  // ... or any one colour channel alone.
  for (float Color::*channel : {&Color::r, &Color::g, &Color::b}) {
    renderer.AccentBrush(faded, c);
    Color moved = c;
    moved.*channel += 0.05f;
    const auto second = stops(renderer.AccentBrush(faded, moved))[1].color;
    EXPECT_FLOAT_EQ(second.r, moved.r);
    EXPECT_FLOAT_EQ(second.g, moved.g);
    EXPECT_FLOAT_EQ(second.b, moved.b);
  }
}

// A glow around a rectangle of no width or height draws and records nothing.
TEST(PainterAccents, AGlowOfNoAreaDrawsNothing) {
  MotionScope moving(Motion::On);
  for (const Rect& rect : {Rect{0, 0, 0, 40}, Rect{0, 0, 100, 0}}) {
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) { r.StrokeRoundedRectGlow(rect, 6, 0, 2); });
    EXPECT_EQ(run.counters.rounded_rects, 0u);
    EXPECT_TRUE(RecordsOf(run.recorder, PrimitiveKind::RoundedRect, Strokes::Keep).empty());
  }
}

// The shimmer's band of a 100-DIP line is 72 DIPs long and, at time 0, ends
// where the line starts, so the wrapped gradient starts again there: c1 at
// the start, the lightened mean of c1 and c2 half a band in.
TEST(PainterAccents, ShimmerGradientWrapsAndFollowsItsColours) {
  MotionScope moving(Motion::On);
  const Color kGreen{0, 1, 0, 1};
  ShapeRun run;
  PaintShapes(
      run,
      [&](Renderer& r) {
        r.DrawLineShimmer({0, 5}, {100, 5}, kRed, kBlue, 0, 2);
        r.DrawLineShimmer({0, 15}, {100, 15}, kGreen, kBlue, 0, 2);
        r.DrawLineShimmer({0, 25}, {100, 25}, kRed, kBlue, 2.0f / 3, 2);  // moved 36 DIPs on
      },
      UseRecorder::Yes, 120);
  const auto records = RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].color, render::PackColor(kRed)) << "recorded in c1";
  const Color middle = LightenColor(LerpColor(kRed, kBlue, 0.5f), 0.18f);
  const auto half_band = run.Pixel(36, 4);
  EXPECT_NEAR(half_band[2], middle.r * 255, 12);
  EXPECT_NEAR(half_band[0], middle.b * 255, 12);
  EXPECT_GT(run.Pixel(0, 4)[2], 200) << "c1 where the band starts";
  EXPECT_GT(run.Pixel(0, 14)[1], 200) << "the gradient is made again for new colours";
  EXPECT_LT(run.Pixel(0, 14)[2], 50);
  // Two thirds of a second later the band has moved 54 x 2/3 = 36 DIPs on.
  EXPECT_GT(run.Pixel(36, 24)[2], 200);
  EXPECT_NEAR(run.Pixel(0, 24)[2], middle.r * 255, 12);
  // Without motion, and in high contrast, the line is plain c1.
  for (const bool contrast : {false, true}) {
    MotionScope mode(contrast ? Motion::On : Motion::Off);
    std::optional<HighContrastScope> high;
    if (contrast) high.emplace();
    ShapeRun plain;
    PaintShapes(plain, [](Renderer& r) { r.DrawLineShimmer({0, 5}, {100, 5}, kRed, kBlue, 0, 2); },
                UseRecorder::No, 120);
    EXPECT_EQ(plain.Pixel(36, 4), kRedPixel) << (contrast ? "high contrast" : "motion off");
  }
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
      const Point triangle[] = {{0, 0}, {30, 0}, {15, 20}};
      r.StrokePolygonSpectrum(triangle, 3, 4, 1, 2);
    });
    const auto strokes = RecordsOf(run.recorder, PrimitiveKind::RoundedRect, Strokes::Keep);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].color, render::PackColor(hc_accent));
    const auto lines = RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) EXPECT_EQ(line.color, render::PackColor(hc_accent));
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
    r.DrawLineRainbow({0, 0}, {30, 0}, 1, 2);
    r.SetCurrentRecorderForTesting(nullptr);
    const auto strokes = RecordsOf(recorder, PrimitiveKind::RoundedRect, Strokes::Keep);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].color, render::PackColor(accent));
    EXPECT_EQ(strokes[1].color, render::PackColor(ColorTagRgba(1)));
    const auto lines = RecordsOf(recorder, PrimitiveKind::Line, Strokes::Keep);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].color, render::PackColor(kRed));
    EXPECT_EQ(lines[1].color, render::PackColor(ColorTagRgba(8)));
    EXPECT_EQ(lines[4].color, render::PackColor(ColorTagRgba(1)));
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
  // Inset by half the 5.5-wide band.
  const Polygon inset = OffsetPolygon(triangle, 2.75f);
  ASSERT_EQ(inset.size(), 3u);
  EXPECT_NEAR(lines[0].geometry[0], inset[0].x, 1e-3f);
  EXPECT_NEAR(lines[0].geometry[1], inset[0].y, 1e-3f);
  EXPECT_EQ(run.counters.lines, 1u);
  EXPECT_GT(run.Pixel(20, 8)[1], 0) << "the glow is drawn";
  EXPECT_EQ(run.Pixel(20, 1), kBlackPixel) << "around the inset outline only";
  // With a corner radius of 8 the first corner is rounded too: the path
  // starts past it, so the inset corner's tip stays dark.
  ShapeRun rounded;
  PaintShapes(rounded, [&](Renderer& r) { r.StrokePolygonGlow(triangle, 3, 8, 0, 2); });
  const auto tip_x = static_cast<std::uint32_t>(lines[0].geometry[0]);
  const auto tip_y = static_cast<std::uint32_t>(lines[0].geometry[1]);
  EXPECT_EQ(rounded.Pixel(tip_x, tip_y), kBlackPixel) << tip_x << "," << tip_y;
  EXPECT_NE(rounded.Pixel(20, 8), kBlackPixel);
  // The corner's arc turns clockwise, bulging towards the corner: (10, 9),
  // about 1.4 DIPs from it, lies inside the band (an arc round the other way,
  // about the tip, passes 3.7 DIPs away).
  EXPECT_NE(rounded.Pixel(10, 9), kBlackPixel);
  // The figure is closed: the middle of the edge back to the first vertex
  // is drawn.
  const auto mid_x = static_cast<std::uint32_t>((lines[2].geometry[0] + lines[2].geometry[2]) / 2);
  const auto mid_y = static_cast<std::uint32_t>((lines[2].geometry[1] + lines[2].geometry[3]) / 2);
  EXPECT_NE(rounded.Pixel(mid_x, mid_y), kBlackPixel) << mid_x << "," << mid_y;

  // Without motion the inset edges are three plain lines.
  MotionScope still(Motion::Off);
  ShapeRun plain;
  PaintShapes(plain, [&](Renderer& r) { r.StrokePolygonGlow(triangle, 3, 4, 0, 2); });
  const auto plain_lines = RecordsOf(plain.recorder, PrimitiveKind::Line, Strokes::Keep);
  ASSERT_EQ(plain_lines.size(), 3u);
  EXPECT_NEAR(plain_lines[0].geometry[0], inset[0].x, 1e-3f);
  EXPECT_NEAR(plain_lines[0].geometry[1], inset[0].y, 1e-3f);
  EXPECT_EQ(plain.counters.lines, 3u);
  // High contrast does the same while motion is on.
  MotionScope moving_again(Motion::On);
  HighContrastScope contrast;
  ShapeRun contrasted;
  PaintShapes(contrasted, [&](Renderer& r) { r.StrokePolygonGlow(triangle, 3, 4, 0, 2); });
  EXPECT_EQ(contrasted.counters.lines, 3u);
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

TEST(PainterAccents, GradientStrokesOnATarget) {
  const Point wedge[] = {{5, 2}, {30, 2}, {5, 30}};
  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) { r.StrokePolygonSpectrum(wedge, 3, 0, 0, 4); });
  const auto lines = RecordsOf(run.recorder, PrimitiveKind::Line, Strokes::Keep);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) EXPECT_EQ(line.color, render::PackColor(ColorTagRgba(8)));
  EXPECT_EQ(run.counters.lines, 1u);
  EXPECT_NE(run.Pixel(5, 16), kBlackPixel) << "the closing edge is drawn";
  // The gradient strokes follow the current opacity.
  const struct {
    const char* name;
    std::function<void(Renderer&)> draw;
    std::uint32_t x, y;
  } cases[] = {
      {"rounded rectangle", [](Renderer& r) { r.StrokeRoundedRectSpectrum({0, 0, 30, 30}, 4, 0, 4); }, 15, 1},
      {"polygon", [&](Renderer& r) { r.StrokePolygonSpectrum(wedge, 3, 0, 0, 4); }, 16, 2},
      {"shimmer",
       [](Renderer& r) {
         MotionScope moving(Motion::On);
         r.DrawLineShimmer({0, 5}, {40, 5}, kRed, kBlue, 0, 2);
       },
       1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun full, half;
    PaintShapes(full, c.draw, UseRecorder::No);
    PaintShapes(
        half,
        [&](Renderer& r) {
          r.PushOpacity(0.5f);
          c.draw(r);
          r.PopOpacity();
        },
        UseRecorder::No);
    const auto lit = full.Pixel(c.x, c.y);
    const auto faded = half.Pixel(c.x, c.y);
    const int brightest = std::max({lit[0], lit[1], lit[2]});
    ASSERT_GT(brightest, 100);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(faded[k], lit[k] * 0.5f, 3) << k;
  }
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

  // The rainbow outline repeats every 0.52 of its width, but at least every
  // 120 and at most every 360 DIPs.
  auto near = [](const std::array<std::uint8_t, 4>& a, const std::array<std::uint8_t, 4>& b) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(a[k] - b[k]) > 2) return false;
    }
    return true;
  };
  for (const auto& [width, band] : {std::pair{200.0f, 120u}, std::pair{800.0f, 360u}}) {
    SCOPED_TRACE(width);
    ShapeRun wide;
    PaintShapes(
        wide, [&](Renderer& r) { r.StrokeRoundedRectRainbow({0, 0, width, 10}, 2, 0, 2); }, UseRecorder::No, 810);
    EXPECT_TRUE(near(wide.Pixel(10, 1), wide.Pixel(10 + band, 1)));
    EXPECT_FALSE(near(wide.Pixel(10, 1), wide.Pixel(10 + band / 2, 1)));
  }
  {
    // With motion it travels: a second on, the colour at a point has changed.
    MotionScope moving(Motion::On);
    ShapeRun at_zero, later;
    PaintShapes(at_zero, [](Renderer& r) { r.StrokeRoundedRectRainbow({0, 0, 200, 10}, 2, 0, 2); }, UseRecorder::No,
                210);
    PaintShapes(later, [](Renderer& r) { r.StrokeRoundedRectRainbow({0, 0, 200, 10}, 2, 1, 2); }, UseRecorder::No, 210);
    EXPECT_FALSE(near(at_zero.Pixel(10, 1), later.Pixel(10, 1)));
  }
  // Without motion it stands still whatever the time.
  MotionScope still(Motion::Off);
  ShapeRun at_zero, later;
  PaintShapes(at_zero, [](Renderer& r) { r.StrokeRoundedRectRainbow({0, 0, 200, 10}, 2, 0, 2); }, UseRecorder::No, 210);
  PaintShapes(later, [](Renderer& r) { r.StrokeRoundedRectRainbow({0, 0, 200, 10}, 2, 1, 2); }, UseRecorder::No, 210);
  EXPECT_TRUE(near(at_zero.Pixel(10, 1), later.Pixel(10, 1)));

  // A rainbow line of 50 DIPs has the band's floor of 64 DIPs (not 0.72 x 50
  // = 36), travels at 78 DIPs a second, and stands still without motion.
  auto rainbow_line = [](float time) {
    ShapeRun line;
    PaintShapes(line, [&](Renderer& r) { r.DrawLineRainbow({0, 5}, {50, 5}, time, 2); }, UseRecorder::No, 60);
    return line;
  };
  const ShapeRun still_line = rainbow_line(0);
  EXPECT_FALSE(near(still_line.Pixel(5, 4), still_line.Pixel(41, 4)));
  EXPECT_TRUE(near(still_line.Pixel(5, 4), rainbow_line(1).Pixel(5, 4)));
  MotionScope moving_again(Motion::On);
  EXPECT_TRUE(near(still_line.Pixel(5, 4), rainbow_line(64.0f / 78).Pixel(5, 4))) << "one band later";
  EXPECT_FALSE(near(still_line.Pixel(5, 4), rainbow_line(0.4f).Pixel(5, 4)));

  // A time before 0 puts the band where that time one period later puts it:
  // the axis ends within one band past the line's start (0.25 s before 0 is
  // 19.5 DIPs back, so 44.5 DIPs on).
  ShapeRun early;
  PaintShapes(early, [](Renderer& r) {
    r.DrawLineRainbow({0, 5}, {50, 5}, -0.25f, 2);
    const d2d::LinearGradientBrush* brush = r.RainbowBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_NEAR(brush->GetEndPoint().x, 64 - 19.5f, 1e-3f);
    EXPECT_NEAR(brush->GetStartPoint().x, -19.5f, 1e-3f);
  });
  // On a line of 800 DIPs, 0.72 of it is past the ceiling: the band is 360.
  ShapeRun long_line;
  PaintShapes(
      long_line,
      [](Renderer& r) {
        r.DrawLineRainbow({0, 5}, {800, 5}, 0, 2);
        const d2d::LinearGradientBrush* brush = r.RainbowBrush();
        ASSERT_NE(brush, nullptr);
        EXPECT_NEAR(brush->GetEndPoint().x - brush->GetStartPoint().x, 360, 1e-3f);
      },
      UseRecorder::No, 810);
}

}  // namespace
}  // namespace vx::ui
