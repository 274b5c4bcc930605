// A window on the GPU back end under a real X server, with lavapipe named as
// the preferred adapter: it paints through its GPU renderer, presents three
// frames and publishes them as probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <string_view>

#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "toolkit/element/element.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/window/window.h"

// Xlib last (through the driver and the screen reader too): its macros
// (None, Bool, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xlib.h>

namespace vx::ui {
namespace {

constexpr int kGpuWindowWidth = 200;
constexpr int kGpuWindowHeight = 120;

// Orange on the left, teal on the right (swapped on request), a white bar
// across.
class GpuWindowPanel : public Element {
 public:
  void OnPaint(Renderer& renderer) override {
    const Rect& b = Bounds();
    const Color orange{1.0f, 0.55f, 0.1f, 1};
    const Color teal{0.2f, 0.8f, 0.7f, 1};
    renderer.FillRect({b.x, b.y, b.width / 2, b.height}, swapped ? teal : orange);
    renderer.FillRect({b.x + b.width / 2, b.y, b.width / 2, b.height}, swapped ? orange : teal);
    renderer.FillRect({b.x + 20, b.y + 40, b.width - 40, 20}, {1, 1, 1, 1});
  }
  bool swapped = false;
};

double ProbeOf(const Window& window, std::string_view name) {
  for (const ProbeEntry& probe : window.TestProbes()) {
    if (probe.name == name) return probe.value;
  }
  ADD_FAILURE() << "no probe " << name;
  return -1;
}

// How many client pixels the screen shows more than 1 per channel away from
// the captured frame (B, G, R, A bytes; the screen answers 0xRRGGBB).
int GpuWindowPixelsOffFrame(Display* peer, const Window& w, const FrameCapture& frame) {
  XSync(peer, 0);
  int differing = 0;
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      const std::uint8_t* bgra = &frame.pixels[(std::size_t{y} * frame.width + x) * 4];
      const std::uint32_t screen =
          win32::testing::ClientPixel(peer, w.NativeHandle(), static_cast<int>(x), static_cast<int>(y));
      const int gap = std::max({std::abs(static_cast<int>(screen >> 16 & 0xFF) - bgra[2]),
                                std::abs(static_cast<int>(screen >> 8 & 0xFF) - bgra[1]),
                                std::abs(static_cast<int>(screen & 0xFF) - bgra[0])});
      if (gap > 1 && differing++ == 0) {
        ADD_FAILURE() << "first at " << x << "," << y << ": screen " << std::hex << screen << ", frame "
                      << static_cast<int>(bgra[2]) << " " << static_cast<int>(bgra[1]) << " "
                      << static_cast<int>(bgra[0]);
      }
    }
  }
  return differing;
}

TEST(GpuWindowOnX11, PaintsThroughTheGpuAndShowsTheFrame) {
  // The back end is decided once per process, at the first window.
  setenv("VX_GPU_RENDERER", "1", 1);
  if (!win32::x11::Install({.dpi_override = 96})) GTEST_SKIP() << "no X display";
  for (const gpu::AdapterInfo& adapter : gpu::EnumerateAdapters()) {
    if (adapter.kind == gpu::AdapterKind::Software) render::GpuUiRenderer::SetPreferredAdapter(adapter.luid);
  }
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  test::ScratchFolder folder;
  SetTestMode(true);
  Window::SetAutomationOutputFolder(folder.path());
  {
    Window w;
    ASSERT_TRUE(w.CreateWithDefaults(L"GPU window", kGpuWindowWidth, kGpuWindowHeight));
    auto panel = std::make_shared<GpuWindowPanel>();
    w.SetContent(panel);
    w.SetClientSize(kGpuWindowWidth, kGpuWindowHeight);
    w.ShowAndActivate();
    testing::Settle(peer);
    Renderer& renderer = *w.WindowRenderer();
    ASSERT_TRUE(renderer.HasGpuRenderer());
    {
      // Its owned popups draw through Direct2D whatever the back end.
      Window popup;
      ASSERT_TRUE(popup.Create(L"popup", 40, 20, {.ownedPopup = true, .owner = &w}));
      ASSERT_TRUE(popup.WindowRenderer()->IsReady());
      EXPECT_FALSE(popup.WindowRenderer()->HasGpuRenderer());
    }
    const std::uint64_t before = renderer.GpuFramesPresented();
    FrameCapture capture;
    // A frame starts once the swap chain lets it (the latency wait does not
    // block), so each paint is tried until it goes through.
    for (int i = 0; i < 3; ++i) {
      bool painted = false;
      for (int tries = 0; tries < 400 && !painted; ++tries) {
        painted = w.Paint(nullptr, i == 2 ? &capture : nullptr);
        if (!painted) usleep(5000);
      }
      ASSERT_TRUE(painted) << i;
    }
    ASSERT_TRUE(capture.valid);
    ASSERT_EQ(capture.width, static_cast<std::uint32_t>(kGpuWindowWidth));

    EXPECT_EQ(win32::SendMessageW(w.NativeHandle(), win32::WM_APP + 6, 1, 0), 1);
    EXPECT_EQ(ProbeOf(w, "gpu_frames_presented"), static_cast<double>(before + 3));
    EXPECT_EQ(ProbeOf(w, "gpu_backend"), 1.0);

    // The X window shows the frame that was captured.
    EXPECT_EQ(GpuWindowPixelsOffFrame(peer, w, capture), 0);

    // Tracking damage, a frame that records as the last one is neither drawn
    // nor presented; once the surface is uncovered the system's paint draws
    // it whole.
    w.SetDamageTracking(true);
    const auto paint = [&] {
      for (int tries = 0; tries < 400; ++tries) {
        if (w.Paint(nullptr, nullptr)) return true;
        usleep(5000);
      }
      return false;
    };
    ASSERT_TRUE(paint());
    EXPECT_EQ(w.LastFrameChange(), FrameChange::Whole) << "the frame before was drawn without a probe";
    ASSERT_TRUE(paint());
    testing::Settle(peer);
    EXPECT_EQ(w.LastFrameChange(), FrameChange{}) << "no change (Xlib's None hides the name)";
    const std::uint64_t shown = renderer.GpuFramesPresented();
    ASSERT_TRUE(paint());
    EXPECT_EQ(renderer.GpuFramesPresented(), shown);
    win32::x11::NativeWindow surface;
    ASSERT_TRUE(win32::x11::ClientSurfaceHandles(w.NativeHandle(), &surface));
    XClearArea(peer, surface.window, 0, 0, 0, 0, True);
    EXPECT_TRUE(testing::PumpUntil(peer, [&] { return renderer.GpuFramesPresented() > shown; }));
    EXPECT_EQ(w.LastFrameChange(), FrameChange::Whole);
    w.SetDamageTracking(false);

    // A lost device moves the window to Direct2D for good; its frames show
    // in the same place.
    // The device-lost hook marks it and asks for the frame again.
    win32::SendMessageW(w.NativeHandle(), win32::WM_PAINT, 0, 0);
    ASSERT_FALSE(w.IsRedrawPending());
    ASSERT_EQ(win32::SendMessageW(w.NativeHandle(), win32::WM_APP + 10, 0, 0), 1);
    EXPECT_TRUE(w.IsRedrawPending());
    panel->swapped = true;
    FrameCapture fallback;
    ASSERT_TRUE(w.Paint(nullptr, &fallback));
    ASSERT_FALSE(renderer.HasGpuRenderer());
    ASSERT_TRUE(fallback.valid);
    EXPECT_EQ(GpuWindowPixelsOffFrame(peer, w, fallback), 0);
  }
  Window::SetAutomationOutputFolder({});
  SetTestMode(false);
  render::GpuUiRenderer::SetPreferredAdapter(0);
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui
