// A window's swap chain on lavapipe under a real X server: a drawn and
// presented buffer shows in the window as another client reads it, the
// swap chain keeps drawing and presenting after the window shrinks to 1 x 1
// and grows back, and presents that do not wait are never refused for being
// busy; a swap chain is not made without its semaphores.
#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/d3d12/d3d12.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "toolkit/gpu/runtime/pipelines.h"
#include "toolkit/gpu/runtime/runtime.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx::gpu {
namespace {

void SettleX(Display* peer) {
  XSync(peer, False);
  win32::x11::Sync();
  win32::testing::Pump();
}

// How many pixels of the client area's top-left width x height, as another
// client reads the screen, differ from rgb (0xRRGGBB) by more than 1 in a
// channel.
int PixelsOff(Display* peer, win32::HWND window, int width, int height, std::uint32_t rgb) {
  win32::POINT client{0, 0};
  EXPECT_TRUE(win32::ClientToScreen(window, &client));
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), client.x, client.y, width, height, AllPlanes, ZPixmap);
  if (!shot) return width * height;
  int off = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 1) {
          ++off;
          break;
        }
      }
    }
  }
  XDestroyImage(shot);
  return off;
}

// Waits (at most 3 s) until the window shows rgb; the pixels still off.
int AwaitColour(Display* peer, win32::HWND window, int width, int height, std::uint32_t rgb) {
  int off = width * height;
  for (int tries = 0; tries < 60 && off != 0; ++tries) {
    SettleX(peer);
    off = PixelsOff(peer, window, width, height, rgb);
    if (off != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return off;
}

// One frame drawn with the primitive pipeline: two triangles over the whole
// buffer in `colour` (on black), then presented.
void DrawAndPresent(GpuRuntime& runtime, WindowSurface& surface, const float colour[4]) {
  ASSERT_TRUE(surface.WaitForFrame(2000));
  const TextureRef target = surface.CurrentTarget();
  ASSERT_TRUE(target.IsValid());
  const SurfaceSize size = surface.Size();
  const auto w = static_cast<float>(size.width);
  const auto h = static_cast<float>(size.height);
  const float corners[6][2] = {{0, 0}, {w, 0}, {0, h}, {w, 0}, {w, h}, {0, h}};
  PrimitiveVertex vertices[6];
  for (int i = 0; i < 6; ++i) {
    vertices[i] = {corners[i][0], corners[i][1], colour[0], colour[1], colour[2], colour[3]};
  }
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const TimelinePoint drawn = runtime.DrawPrimitives(target, black, vertices, 6);
  ASSERT_TRUE(drawn.IsValid());
  const TimelinePoint presented = surface.Present(drawn);
  ASSERT_TRUE(presented.IsValid());
  EXPECT_EQ(runtime.Wait(presented, 5000), FenceState::Complete);
}

TEST(SwapChainOnX11, PresentsADrawnBufferAndResizes) {
  if (!win32::x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  win32::HWND window = win32::testing::MakeWindow(120, 90, 64, 48, L"GpuSwapChainX11");
  ASSERT_NE(window, nullptr);
  SettleX(peer);

  auto runtime = testing::OpenSoftware();
  ASSERT_TRUE(runtime);
  auto surface = CreateWindowSurface(runtime, window, {.width = 64, .height = 48, .format = TextureFormat::Bgra8Unorm,
                                                       .bufferCount = 3, .maxFrameLatency = 1, .label = "vxi window"});
  ASSERT_TRUE(surface);
  ASSERT_TRUE(surface->IsValid());

  const float blue[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  DrawAndPresent(*runtime, *surface, blue);
  EXPECT_EQ(surface->PresentCount(), 1u);
  EXPECT_EQ(surface->OccludedCount(), 0u);
  EXPECT_EQ(AwaitColour(peer, window, 64, 48, 0x4080BF), 0);

  // The window and then its swap chain take a new size, and a drawn frame
  // shows: the buffers' render-target views follow their new images.
  const auto resizeAndShow = [&](int width, int height, const float colour[4], std::uint32_t rgb) {
    ASSERT_TRUE(win32::SetWindowPos(window, nullptr, 0, 0, width, height, win32::SWP_NOMOVE | win32::SWP_NOZORDER));
    SettleX(peer);
    ASSERT_TRUE(surface->Resize({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}));
    DrawAndPresent(*runtime, *surface, colour);
    EXPECT_EQ(AwaitColour(peer, window, width, height, rgb), 0);
  };
  const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  resizeAndShow(1, 1, green, 0x00FF00);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  resizeAndShow(64, 48, red, 0xFF0000);
  EXPECT_EQ(surface->PresentCount(), 3u);

  // Interval 0: frames back to back, without the frame-latency wait.
  surface->SetSyncInterval(0);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int frame = 0; frame < 6; ++frame) {
    const TextureRef target = surface->CurrentTarget();
    ASSERT_TRUE(target.IsValid()) << frame;
    ASSERT_TRUE(surface->Present(runtime->ClearTexture(target, white)).IsValid()) << frame;
  }
  EXPECT_EQ(surface->PresentCount(), 9u);
  EXPECT_EQ(AwaitColour(peer, window, 64, 48, 0xFFFFFF), 0);

  surface.reset();
  runtime.reset();
  win32::DestroyWindow(window);
  XCloseDisplay(peer);
}

// A swap chain needs every one of its semaphores: without one it is not made
// (and a resize that cannot make one leaves the surface invalid until a
// later resize succeeds), rather than acquiring images with nothing to wait on.
TEST(SwapChainOnX11, IsNotMadeWithoutItsSemaphores) {
  if (!win32::x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  win32::HWND window = win32::testing::MakeWindow(120, 90, 64, 48, L"GpuSwapChainSemaphores");
  ASSERT_NE(window, nullptr);
  SettleX(peer);
  auto runtime = testing::OpenSoftware();
  ASSERT_TRUE(runtime);
  const SurfaceDesc desc{.width = 64, .height = 48, .format = TextureFormat::Bgra8Unorm, .bufferCount = 3,
                         .maxFrameLatency = 1, .label = "vxi window"};

  d3d12::testing::FailNextVulkanCall("vkCreateSemaphore", VK_ERROR_OUT_OF_HOST_MEMORY);
  EXPECT_FALSE(CreateWindowSurface(runtime, window, desc));
  EXPECT_EQ(d3d12::testing::LastVulkanFailure(), "vkCreateSemaphore: VK_ERROR_OUT_OF_HOST_MEMORY");

  auto surface = CreateWindowSurface(runtime, window, desc);
  ASSERT_TRUE(surface);
  const float blue[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  DrawAndPresent(*runtime, *surface, blue);

  ASSERT_TRUE(win32::SetWindowPos(window, nullptr, 0, 0, 40, 30, win32::SWP_NOMOVE | win32::SWP_NOZORDER));
  SettleX(peer);
  d3d12::testing::FailNextVulkanCall("vkCreateSemaphore", VK_ERROR_OUT_OF_HOST_MEMORY);
  EXPECT_FALSE(surface->Resize({40, 30}));
  EXPECT_FALSE(surface->IsValid());
  ASSERT_TRUE(surface->Resize({40, 30}));
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  DrawAndPresent(*runtime, *surface, red);
  EXPECT_EQ(AwaitColour(peer, window, 40, 30, 0xFF0000), 0);
  EXPECT_TRUE(runtime->IsDeviceAlive());

  surface.reset();
  runtime.reset();
  win32::DestroyWindow(window);
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::gpu
