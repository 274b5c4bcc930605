// The painter's gradient fills: pixel snapping, the rounded gradient on both
// paths with its brush cache, and the colour and spectrum bands.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/system_appearance.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/shape_geometry.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;

TEST(PainterGradients, SnapRectToPixels) {
  struct Case {
    Rect in;
    float scale;
    Rect want;
  } cases[] = {
      {{0.4f, 0.4f, 10, 10}, 1.5f, {2 / 3.0f, 2 / 3.0f, 10, 10}},
      {{3.3f, 1.2f, 0.2f, 0.2f}, 1, {3, 1, 1, 1}},  // never thinner than a device pixel
      {{3.1f, 1.1f, 0.2f, 0.2f}, 1, {3, 1, 1, 1}},  // edges round together: still one pixel
      {{0.4f, 0.6f, 5, 5}, 0, {0, 1, 5, 5}},        // scale 0 counts as 1
      {{0.4f, 0.6f, 5, 5}, 0.00005f, {0, 1, 5, 5}},  // and so does a scale of a ten-thousandth or less
      {{0.4f, 0.6f, 0, 5}, 2, {0.4f, 0.6f, 0, 5}},  // empty: unchanged
      {{0.4f, 0.6f, 5, 0}, 2, {0.4f, 0.6f, 5, 0}},  // either way
      {{-2.5f, 0, 3, 2}, 1, {-3, 0, 4, 2}},        // halves round away from zero
  };
  for (const Case& c : cases) {
    const Rect r = SnapRectToPixels(c.in, c.scale);
    EXPECT_NEAR(r.x, c.want.x, 1e-4);
    EXPECT_NEAR(r.y, c.want.y, 1e-4);
    EXPECT_NEAR(r.width, c.want.width, 1e-4);
    EXPECT_NEAR(r.height, c.want.height, 1e-4);
  }
}

TEST(PainterGradients, RoundedGradientOnBothPaths) {
  using Axis = Renderer::GradientAxis;
  struct Case {
    const char* name;
    Rect rect;
    float radius;
    Axis axis;
    std::uint8_t flags;
    // Pixels: red channel near the start, near the end, and at the corner.
    std::uint32_t sx, sy, ex, ey;
    bool corner_full;
  } cases[] = {
      {"vertical, plain", {0.3f, 0, 40, 40}, 0.5f, Axis::Vertical, 0, 20, 0, 20, 39, true},
      {"vertical, rounded", {0, 0, 40, 40}, 0.6f, Axis::Vertical, 0, 20, 0, 20, 39, false},
      {"horizontal", {0, 0, 40, 40}, 0, Axis::Horizontal, render::kRecordHorizontalGradient, 0, 20, 39, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) { r.FillRoundedRectGradient(c.rect, c.radius, kRed, kBlue, c.axis); });
    ASSERT_EQ(run.recorder.Records().size(), 1u);
    const auto& rec = run.recorder.Records()[0];
    EXPECT_EQ(rec.kind, PrimitiveKind::RoundedGradient);
    EXPECT_EQ(rec.flags, c.flags);
    EXPECT_EQ(rec.geometry, (std::array<float, 4>{0, 0, 40, 40}));  // snapped
    EXPECT_EQ(rec.color, kPackedRed);
    EXPECT_EQ(rec.aux, kPackedBlue);
    EXPECT_FLOAT_EQ(rec.param, c.radius);
    EXPECT_EQ(run.counters.rounded_rects, 1u);
    EXPECT_EQ(run.counters.full_surface_fills, 1u);
    EXPECT_GT(run.Pixel(c.sx, c.sy)[2], 230);
    EXPECT_LT(run.Pixel(c.sx, c.sy)[0], 25);
    EXPECT_GT(run.Pixel(c.ex, c.ey)[0], 230);
    EXPECT_LT(run.Pixel(c.ex, c.ey)[2], 25);
    const auto corner = run.Pixel(0, 0);
    if (c.corner_full) {
      EXPECT_GE(corner[2], 250);
    } else {
      EXPECT_LT(corner[2], 245);
    }
  }
  // Stops interpolate in linear light; their alphas are the colours' times
  // the opacity.
  ShapeRun blend;
  PaintShapes(blend, [](Renderer& r) {
    r.FillRoundedRectGradient({0, 0, 10, 40}, 0, kRed, kBlue, Axis::Vertical);
    r.FillRoundedRectGradient({10, 0, 10, 40}, 0, kRed, {0, 0, 1, 0}, Axis::Vertical);
    r.PushOpacity(0.5f);
    r.FillRoundedRectGradient({20, 0, 10, 40}, 0, kRed, kBlue, Axis::Vertical);
  });
  EXPECT_GT(blend.Pixel(5, 20)[2], 170) << "the middle of red to blue is bright";
  EXPECT_LT(blend.Pixel(15, 39)[0], 10) << "a transparent end";
  EXPECT_NEAR(blend.Pixel(25, 0)[2], 128, 4) << "half opacity at the start";

  ShapeRun empty;
  PaintShapes(empty, [](Renderer& r) { r.FillRoundedRectGradient({0, 0, 0, 4}, 2, kRed, kBlue, Axis::Vertical); });
  EXPECT_TRUE(empty.recorder.Records().empty());
  EXPECT_EQ(empty.counters.Total(), 0u);
}

// A flat gradient shows the dither alone: a checkerboard one level apart,
// one square per device pixel, at the current opacity.
TEST(PainterGradients, DitherChecksEveryDevicePixel) {
  using Axis = Renderer::GradientAxis;
  const Color grey{0.6f, 0.6f, 0.6f, 1};
  for (const float dpi : {96.0f, 192.0f}) {
    SCOPED_TRACE(dpi);
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(8, 8, dpi));
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear(kBlack);
    renderer.FillRoundedRectGradient({0, 0, 4, 4}, 0, grey, grey, Axis::Vertical);
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
    auto red = [&](std::uint32_t x, std::uint32_t y) { return int(capture.pixels[(y * 8 + x) * 4 + 2]); };
    EXPECT_EQ(red(3, 2) - red(2, 2), 1) << "x + y odd: lighter";
    EXPECT_EQ(red(3, 3), red(2, 2));
  }
  {
    // Moved by half a DIP, the checkerboard still alternates from one device
    // pixel to the next: a square is taken whole, never blended with its
    // neighbours.
    Renderer moved;
    ASSERT_TRUE(moved.AttachOffscreen(8, 8, 96));
    ASSERT_TRUE(moved.BeginFrame());
    moved.Clear(kBlack);
    moved.PushTranslation(0.5f, 0.5f);
    moved.FillRoundedRectGradient({0, 0, 4, 4}, 0, grey, grey, Axis::Vertical);
    FrameCapture capture;
    ASSERT_TRUE(moved.EndFrame(nullptr, &capture));
    auto red = [&](std::uint32_t x, std::uint32_t y) { return int(capture.pixels[(y * 8 + x) * 4 + 2]); };
    EXPECT_EQ(std::abs(red(3, 2) - red(2, 2)), 1);
    EXPECT_EQ(red(3, 3), red(2, 2));
  }
  ShapeRun unseen;  // at opacity 0 neither the gradient nor its dither shows
  PaintShapes(unseen, [&](Renderer& r) {
    r.PushOpacity(0);
    r.FillRoundedRectGradient({0, 0, 4, 4}, 0, grey, grey, Axis::Vertical);
  }, UseRecorder::No);
  EXPECT_EQ(unseen.Pixel(3, 2), kBlackPixel);
}

TEST(PainterGradients, CacheKeepsSixteenAndReplacesTheLeastRecentlyUsed) {
  using Axis = Renderer::GradientAxis;
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(40, 40, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  auto rect = [](int i) { return Rect{0, 0, 10.0f + i, 10}; };
  for (int i = 0; i < 16; ++i) renderer.FillRoundedRectGradient(rect(i), 2, kRed, kBlue, Axis::Vertical);
  renderer.FillRoundedRectGradient(rect(0), 2, kRed, kBlue, Axis::Vertical);  // 0 used again: 1 is oldest
  renderer.FillRoundedRectGradient(rect(16), 2, kRed, kBlue, Axis::Vertical);
  EXPECT_TRUE(renderer.HasCachedGradient(rect(16), kRed, kBlue, Axis::Vertical));
  EXPECT_TRUE(renderer.HasCachedGradient(rect(0), kRed, kBlue, Axis::Vertical));
  EXPECT_FALSE(renderer.HasCachedGradient(rect(1), kRed, kBlue, Axis::Vertical));
  EXPECT_TRUE(renderer.HasCachedGradient(rect(2), kRed, kBlue, Axis::Vertical));
  EXPECT_FALSE(renderer.HasCachedGradient(rect(2), kRed, {1, 0, 1, 1}, Axis::Vertical)) << "another end colour";

  renderer.PushOpacity(0.5f);
  EXPECT_FALSE(renderer.HasCachedGradient(rect(0), kRed, kBlue, Axis::Vertical));  // another slot
  renderer.FillRoundedRectGradient(rect(0), 2, kRed, kBlue, Axis::Vertical);
  EXPECT_TRUE(renderer.HasCachedGradient(rect(0), kRed, kBlue, Axis::Vertical));
  renderer.PopOpacity();
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  renderer.ReleaseDeviceResources();
  EXPECT_FALSE(renderer.HasCachedGradient(rect(0), kRed, kBlue, Axis::Vertical));
}

TEST(PainterGradients, Bands) {
  const Color green = ColorTagRgba(4);
  struct Case {
    const char* name;
    bool spectrum;
    float strength;
    std::size_t records;
    std::uint32_t alpha;  // of the recorded tint
    Rect rect = {0, 0, 40, 40};
  } cases[] = {
      {"colour band", false, 0.5f, 1, 128},
      {"colour band, strength 3 counts as 1", false, 3, 1, 255},
      {"colour band, strength 0", false, 0, 0, 0},
      {"colour band of no width", false, 1, 0, 0, {0, 0, 0, 40}},
      {"spectrum band of no height", true, 1, 0, 0, {0, 0, 40, 0}},
      {"spectrum band", true, 1, 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) {
      if (c.spectrum) {
        r.FillSpectrumBand(c.rect, {0, 0}, {0, 40}, c.strength);
      } else {
        r.FillColorBand(c.rect, {0, 0}, {0, 40}, kRed, c.strength);
      }
    });
    ASSERT_EQ(run.recorder.Records().size(), c.records);
    EXPECT_EQ(run.counters.rects, c.records);
    if (c.records == 0) {
      EXPECT_EQ(run.Pixel(5, 32), kBlackPixel);
      continue;
    }
    const auto& rec = run.recorder.Records()[0];
    EXPECT_EQ(rec.kind, PrimitiveKind::Rect);
    EXPECT_EQ(rec.color >> 24, c.alpha);
    EXPECT_EQ(rec.color & 0xFFFFFFu, (c.spectrum ? render::PackColor(green) : kPackedRed) & 0xFFFFFFu);
    // Nearly transparent at the start, strongest near 0.8 of the way.
    const auto channel = [&](std::uint32_t y) { return c.spectrum ? run.Pixel(5, y)[1] : run.Pixel(5, y)[2]; };
    const double full = (c.spectrum ? render::PackColor(green) >> 8 & 0xFF : 255) * c.alpha / 255.0;
    EXPECT_LT(channel(0), 6);
    EXPECT_GT(channel(31), 0.9 * full);
    EXPECT_LE(channel(31), full + 1);
    EXPECT_LT(channel(12), 0.3 * full);
    EXPECT_LT(channel(39), 0.3 * full) << "faded out again at the end";
  }

  // The spectrum's stops: magenta first, blue into teal in gamma space,
  // yellow into orange at the end.
  ShapeRun spectrum;
  PaintShapes(spectrum, [](Renderer& r) { r.FillSpectrumBand({0, 0, 40, 40}, {0, 0}, {0, 40}, 1); });
  EXPECT_GT(spectrum.Pixel(5, 5)[2], spectrum.Pixel(5, 5)[0]) << "more red than blue";
  EXPECT_NEAR(spectrum.Pixel(5, 23)[2], 25, 3);
  EXPECT_NEAR(spectrum.Pixel(5, 23)[1], 102, 3);
  EXPECT_LT(spectrum.Pixel(5, 38)[1] * 100, spectrum.Pixel(5, 38)[2] * 65) << "orange";

  // A transparent colour draws nothing; another colour, even one that differs
  // in green alone, gets its own brush; the current opacity and the strength
  // (at most 1) scale the band.
  ShapeRun colours;
  PaintShapes(colours, [](Renderer& r) {
    r.FillColorBand({0, 0, 40, 40}, {0, 0}, {0, 40}, {1, 0, 0, 0}, 1);
    r.FillColorBand({0, 0, 10, 40}, {0, 0}, {0, 40}, kRed, 1);
    r.FillColorBand({10, 0, 10, 40}, {0, 0}, {0, 40}, {1, 1, 0, 1}, 1);
    r.PushOpacity(0.5f);
    r.FillColorBand({20, 0, 10, 40}, {0, 0}, {0, 40}, kRed, 3);
  });
  EXPECT_EQ(colours.recorder.Records().size(), 3u);
  EXPECT_GT(colours.Pixel(15, 31)[1], 200) << "yellow";
  EXPECT_NEAR(colours.Pixel(25, 31)[2], 0.5 * colours.Pixel(5, 31)[2], 3);
}

TEST(PainterGradients, HighContrastFillsBandsFlat) {
  detail::SystemAppearance appearance;
  appearance.high_contrast = true;
  detail::SetSystemAppearanceForTesting(appearance);
  RefreshSystemAccessibility();
  ASSERT_TRUE(IsHighContrast());
  Color accent = CurrentTheme().Accent;
  accent.a *= 0.5f;
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) { r.FillSpectrumBand({0, 0, 40, 40}, {0, 0}, {0, 40}, 0.5f); });
  detail::ClearSystemAppearanceForTesting();
  RefreshSystemAccessibility();
  ASSERT_EQ(run.recorder.Records().size(), 1u);
  EXPECT_EQ(run.recorder.Records()[0].color, render::PackColor(accent));
  EXPECT_EQ(run.counters.rects, 1u);
  EXPECT_EQ(run.Pixel(5, 0), run.Pixel(5, 39));  // flat
}

}  // namespace
}  // namespace vx::ui
