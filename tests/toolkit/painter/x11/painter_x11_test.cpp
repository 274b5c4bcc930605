// A painter bound to a real X window: a cleared frame shows on the screen as
// another client reads it, and after the window shrinks to 1 x 1 the painter
// resizes its target and keeps presenting.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/painter/renderer.h"

// Xlib last: its macros (WhitePixel, None, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Lets the server and the layer catch up with what was asked of them.
void Settle(Display* peer) {
  XSync(peer, False);
  win32::x11::Sync();
  win32::testing::Pump();
}

TEST(PainterOnX11, PresentsAFrameAndResizesToOnePixel) {
  if (!win32::x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  win32::HWND window = win32::testing::MakeWindow(200, 150, 40, 30, L"PainterX11");
  ASSERT_NE(window, nullptr);
  Settle(peer);

  vx::ui::Renderer painter;
  ASSERT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));
  ASSERT_TRUE(painter.IsReady());
  EXPECT_EQ(painter.PixelWidth(), 40u);
  EXPECT_EQ(painter.PixelHeight(), 30u);
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear(vx::Color{1, 0, 0, 1});
  ASSERT_TRUE(painter.EndFrame(nullptr, nullptr));
  Settle(peer);
  EXPECT_EQ(win32::testing::PixelsNotOf(peer, window, 40, 30, 0xFF0000), 0);

  ASSERT_TRUE(win32::SetWindowPos(window, nullptr, 0, 0, 1, 1, win32::SWP_NOMOVE | win32::SWP_NOZORDER));
  Settle(peer);
  painter.Resize(1, 1);
  EXPECT_EQ(painter.PixelWidth(), 1u);
  EXPECT_EQ(painter.PixelHeight(), 1u);
  ASSERT_TRUE(painter.IsReady());
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear(vx::Color{0, 1, 0, 1});
  EXPECT_TRUE(painter.EndFrame(nullptr, nullptr));
  Settle(peer);
  EXPECT_EQ(win32::testing::PixelsNotOf(peer, window, 1, 1, 0x00FF00), 0);

  win32::DestroyWindow(window);
  XCloseDisplay(peer);
}

}  // namespace
