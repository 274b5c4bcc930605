// The chrome painters on a real X window: a caption band, a button face, a
// field and a scroll track painted through the painter in force; switching
// the theme preset switches the look on the next frame, as another client
// reads the screen.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

// Xlib last: its macros (WhitePixel, None, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using vx::Color;
using vx::Rect;
using vx::ui::ChromeElement;
using vx::ui::CurrentChromePainter;
using vx::ui::testing::Settle;

// The screen colour (0xRRGGBB) of a client pixel of the window.
std::uint32_t ScreenPixel(Display* peer, win32::HWND window, int x, int y) {
  win32::POINT client{0, 0};
  EXPECT_TRUE(win32::ClientToScreen(window, &client));
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), client.x + x, client.y + y, 1, 1, AllPlanes, ZPixmap);
  if (shot == nullptr) return 0xFFFFFFFF;
  const std::uint32_t rgb = XGetPixel(shot, 0, 0) & 0xFFFFFF;
  XDestroyImage(shot);
  return rgb;
}

std::uint32_t Rgb(const Color& c) {
  return (std::uint32_t{vx::ColorChannelToByte(c.r)} << 16) | (std::uint32_t{vx::ColorChannelToByte(c.g)} << 8) |
         std::uint32_t{vx::ColorChannelToByte(c.b)};
}

// One frame of the scene, painted by whatever painter is in force.
void PaintScene(vx::ui::Renderer& painter) {
  ASSERT_TRUE(painter.BeginFrame());
  const vx::ui::Theme& theme = vx::ui::CurrentTheme();
  painter.Clear(theme.WindowBackground);
  vx::ui::ChromePainter& chrome = CurrentChromePainter();
  chrome.Paint(painter, ChromeElement::Caption,
               {.Bounds = {0, 0, 400, 32}, .State = vx::ui::kChromeActive, .Fill = theme.Surface});
  chrome.Paint(painter, ChromeElement::Card, {.Bounds = {20, 60, 100, 30}});
  chrome.Paint(painter, ChromeElement::Field,
               {.Bounds = {140, 60, 100, 30}, .Fill = theme.FieldBackground, .Stroke = theme.Border, .StrokeWidth = 1});
  chrome.Paint(painter, ChromeElement::ScrollTrack, {.Bounds = {300, 60, 16, 200}});
  ASSERT_TRUE(painter.EndFrame(nullptr, nullptr));
}

TEST(ChromeOnX11, ThePresetSwitchesTheLookOnTheNextFrame) {
  if (!win32::x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  win32::HWND window = win32::testing::MakeWindow(100, 80, 400, 300, L"ChromeX11");
  ASSERT_NE(window, nullptr);
  Settle(peer);
  vx::ui::SetUiScale(1.0f);
  vx::ui::Renderer painter;
  ASSERT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));

  ASSERT_TRUE(vx::ui::ApplyThemePreset("default"));
  PaintScene(painter);
  Settle(peer);
  EXPECT_EQ(vx::ui::CurrentChromeFamily(), "default");
  const vx::ui::Theme& theme = vx::ui::CurrentTheme();
  EXPECT_EQ(ScreenPixel(peer, window, 200, 0), Rgb(theme.Accent)) << "the active caption's accent band";
  EXPECT_EQ(ScreenPixel(peer, window, 200, 31), Rgb(theme.Separator)) << "the caption divider";

  ASSERT_TRUE(vx::ui::ApplyThemePreset("win31"));
  PaintScene(painter);
  Settle(peer);
  EXPECT_EQ(vx::ui::CurrentChromeFamily(), "win31");
  EXPECT_EQ(ScreenPixel(peer, window, 20, 60), Rgb(theme.Border)) << "the face's outline";
  EXPECT_EQ(ScreenPixel(peer, window, 40, 61), Rgb(theme.FieldBackground)) << "the bevel's light top";
  EXPECT_EQ(ScreenPixel(peer, window, 118, 75), Rgb(theme.Separator)) << "the bevel's dark right";
  EXPECT_EQ(ScreenPixel(peer, window, 60, 75), Rgb(theme.WindowBackground)) << "the face";
  EXPECT_NE(Rgb(theme.FieldBackground), Rgb(theme.Separator));

  ASSERT_TRUE(vx::ui::ApplyThemePreset("macintosh"));
  PaintScene(painter);
  Settle(peer);
  EXPECT_EQ(vx::ui::CurrentChromeFamily(), "macintosh");
  // Inside the track's outline the checkerboard alternates pixel by pixel.
  for (int x = 302; x < 306; ++x) {
    const std::uint32_t a = ScreenPixel(peer, window, x, 100);
    const std::uint32_t b = ScreenPixel(peer, window, x + 1, 100);
    const std::uint32_t ink = Rgb(theme.Border);
    const std::uint32_t paper = Rgb(theme.FieldBackground);
    EXPECT_TRUE((a == ink && b == paper) || (a == paper && b == ink)) << x;
    EXPECT_EQ(ScreenPixel(peer, window, x, 101), b) << x;
  }

  ASSERT_TRUE(vx::ui::ApplyThemePreset("default"));
  PaintScene(painter);
  Settle(peer);
  EXPECT_EQ(ScreenPixel(peer, window, 200, 0), Rgb(theme.Accent)) << "back to the default look";
  EXPECT_EQ(ScreenPixel(peer, window, 303, 100), ScreenPixel(peer, window, 304, 100)) << "a plain track again";

  win32::DestroyWindow(window);
  XCloseDisplay(peer);
}

}  // namespace
