// The switches the painter reads once per process, set for this whole binary
// before any painter exists: the paint-suppression mask with the "line" and
// "shape" words (which operations skip Direct2D, which skip both back ends
// and which ignore the mask), and the GPU back end asked for by
// VX_GPU_RENDERER (which a window can still decline).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/d2d/fault.h"
#include "platform/win32/headless.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/painter/backend_choice.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;

// Run before main, so before the first painter reads them.
const int kMaskSet = setenv("VXI_PAINT_SUPPRESS", "line shape", 1);
const int kGpuAsked = setenv("VX_GPU_RENDERER", "1", 1);

const Point kTriangle[] = {{0, 0}, {30, 0}, {0, 30}};
const Point kPolyline[] = {{0, 10}, {30, 10}};
const Point kHole[] = {{30, 30}, {35, 30}, {30, 35}};
const Point kWedge[] = {{5, 0}, {30, 0}, {5, 30}};  // its left edge runs through (5, 10)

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
      {"colour band: recorded only", [](Renderer& r) { r.FillColorBand({0, 0, 20, 20}, {0, 0}, {0, 20}, kRed, 1); },
       1, false},
      {"holed rect: recorded only", [](Renderer& r) { r.FillRectWithHole({0, 0, 40, 40}, kHole, 3, kRed); }, 1,
       false},
      {"stroke circle: neither", [](Renderer& r) { r.StrokeCircle({5, 5}, 5, kRed, 2); }, 0, false},
      {"fill circle ignores the mask", [](Renderer& r) { r.FillCircle({5, 10}, 4, kRed); }, 1, true},
      {"pattern ignores the mask", [](Renderer& r) { r.FillPattern({0, 0, 20, 20}, 7, kBlue, kRed, 1); }, 2, true},
      {"polygon ignores the mask", [](Renderer& r) { r.FillPolygon(kTriangle, 3, kRed); }, 1, true},
      {"dashed line ignores the mask", [](Renderer& r) { r.DrawDashedLine({0, 10.5f}, {30, 10.5f}, kRed, 2, 20, 0, 0); },
       1, true},
      {"spectrogram background: recorded only",
       [](Renderer& r) { r.DrawSpectrogram({0, 0, 20, 20}, nullptr, 0, 0, 1, 0); }, 1, false},
      {"inner glow: recorded only", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, kRed, 40); }, 1, false},
      {"shadow: recorded only", [](Renderer& r) { r.DrawShadow({0, 0, 20, 20}, 2, kRed, 1, 0, 0); }, 1, false},
      {"spectrum outline: recorded only", [](Renderer& r) { r.StrokeRoundedRectSpectrum({4, 0, 20, 20}, 2, 0, 4); },
       1, false},
      {"spectrum polygon: recorded only", [](Renderer& r) { r.StrokePolygonSpectrum(kWedge, 3, 0, 0, 4); }, 3, false},
      {"rainbow line: recorded only", [](Renderer& r) { r.DrawLineRainbow({0, 10}, {30, 10}, 0, 2); }, 1, false},
      {"shimmer: recorded only",
       [](Renderer& r) {
         const Motion motion = MotionMode();
         SetMotionMode(Motion::On);
         r.DrawLineShimmer({0, 10}, {30, 10}, kRed, kBlue, 0, 2);
         SetMotionMode(motion);
       },
       1, false},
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

  // A peak waveform on Direct2D under the "shape" bit: its sprites do not
  // reach the target, but both kinds of bar are counted.
  const std::vector<WaveformPeak> peaks(30, WaveformPeak{-1, 1, 1});
  ShapeRun peak_run;
  PaintShapes(peak_run, [&](Renderer& r) { r.DrawPeakWaveform({0, 0, 30, 30}, peaks.data(), peaks.size(), kRed); },
              UseRecorder::No);
  EXPECT_EQ(peak_run.Pixel(5, 10), kBlackPixel);
  EXPECT_EQ(peak_run.counters.rects, 2u);
  // Without the sprites' white pixel the bars become cached geometries, which
  // the bit keeps off the target as well.
  std::size_t slots = 0;
  ShapeRun geometry_run;
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  PaintShapes(geometry_run, [&](Renderer& r) {
    r.DrawPeakWaveform({0, 0, 30, 30}, peaks.data(), peaks.size(), kRed);
    slots = r.WaveformGeometryCount();
  }, UseRecorder::No);
  EXPECT_EQ(slots, 1u);
  EXPECT_EQ(geometry_run.Pixel(5, 10), kBlackPixel);
  EXPECT_EQ(geometry_run.counters.rects, 2u);
}

TEST(GpuChoice, AWindowThatDeclinesTheGpuDrawsWithDirect2D) {
  ASSERT_EQ(kGpuAsked, 0);
  ASSERT_TRUE(UsesGpuRenderer());
  gpu::testing::FakeRuntime fake;
  GraphicsDevice::SetGpuRendererActive(false);
  win32::headless::Reset();
  win32::HWND window = win32::testing::MakeWindow(0, 0, 8, 6, L"GpuChoice");
  ASSERT_NE(window, nullptr);
  {
    Renderer declined;
    ASSERT_TRUE(declined.AttachWindow(window, GpuUse::Deny));
    EXPECT_FALSE(declined.HasGpuRenderer());
    EXPECT_FALSE(GraphicsDevice::GpuRendererActive());
    Renderer allowed;
    ASSERT_TRUE(allowed.AttachWindow(window, GpuUse::Allow));
    EXPECT_TRUE(allowed.HasGpuRenderer());
    EXPECT_TRUE(GraphicsDevice::GpuRendererActive());
    EXPECT_EQ(allowed.Direct2DContext(), nullptr) << "parked";
    // A lost device: the next frame draws with Direct2D on a new window target.
    ASSERT_TRUE(allowed.MarkGpuDeviceLost());
    ASSERT_TRUE(allowed.BeginFrame());
    EXPECT_FALSE(allowed.HasGpuRenderer());
    EXPECT_NE(allowed.SwapChain(), nullptr);
    EXPECT_TRUE(allowed.EndFrame(nullptr, nullptr));
  }
  {
    // A fallback that cannot make its window target refuses the frame.
    win32::HWND gone = win32::testing::MakeWindow(0, 0, 8, 6, L"GpuChoice");
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachWindow(gone, GpuUse::Allow));
    ASSERT_TRUE(renderer.MarkGpuDeviceLost());
    win32::DestroyWindow(gone);
    EXPECT_FALSE(renderer.BeginFrame());
    EXPECT_EQ(renderer.GpuRecoveries(), 1u);
  }
  GraphicsDevice::SetGpuRendererActive(false);
  win32::DestroyWindow(window);
}

}  // namespace
}  // namespace vx::ui
