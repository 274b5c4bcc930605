// A named chrome style on a real X window, painted as the docking host
// paints it: the sharp style over the host's bounds, then two panels that
// each show their part of the same style blurred, as another client reads
// the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

// Xlib last: its macros (WhitePixel, None, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 300;
constexpr vx::Rect kHost{0, 0, kWidth, kHeight};
constexpr vx::Rect kLeftPanel{20, 20, 200, 180};
constexpr vx::Rect kRightPanel{260, 20, 200, 180};

using vx::ui::testing::Settle;

// One client row of the window as 0xRRGGBB, from x0 for `count` pixels.
std::vector<std::uint32_t> ScreenRow(Display* peer, win32::HWND window, int x0, int y, int count) {
  win32::POINT client{0, 0};
  EXPECT_TRUE(win32::ClientToScreen(window, &client));
  std::vector<std::uint32_t> row;
  XImage* shot = XGetImage(peer, DefaultRootWindow(peer), client.x + x0, client.y + y,
                           static_cast<unsigned>(count), 1, AllPlanes, ZPixmap);
  if (shot == nullptr) return row;
  for (int x = 0; x < count; ++x) row.push_back(XGetPixel(shot, x, 0) & 0xFFFFFF);
  XDestroyImage(shot);
  return row;
}

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

bool Near(std::uint32_t got, std::uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance) return false;
  }
  return true;
}

// The largest difference of one channel between neighbouring pixels.
int LargestStep(const std::vector<std::uint32_t>& row) {
  int largest = 0;
  for (std::size_t i = 1; i < row.size(); ++i) {
    for (int shift : {16, 8, 0}) largest = std::max(largest, std::abs(Channel(row[i], shift) - Channel(row[i - 1], shift)));
  }
  return largest;
}

void PaintHost(vx::ui::Renderer& painter) {
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear({0, 0, 0, 1});
  vx::ui::PaintChromeStyle(painter, kHost, "prism", 0);
  for (const vx::Rect& panel : {kLeftPanel, kRightPanel}) {
    painter.PushClip(panel);
    vx::ui::PaintChromeStyle(painter, kHost, "prism", 18);
    painter.PopClip();
  }
  ASSERT_TRUE(painter.EndFrame(nullptr, nullptr));
}

TEST(ChromeStylesOnX11, SharpBackdropAndBlurredPanels) {
  if (!win32::x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  win32::HWND window = win32::testing::MakeWindow(100, 80, kWidth, kHeight, L"ChromeStylesX11");
  ASSERT_NE(window, nullptr);
  Settle(peer);
  vx::ui::SetUiScale(1.0f);
  vx::ui::Renderer painter;
  ASSERT_TRUE(painter.AttachWindow(window, vx::ui::GpuUse::Deny));
  PaintHost(painter);
  Settle(peer);

  const std::vector<std::uint32_t> middle = ScreenRow(peer, window, 0, kHeight / 2, kWidth);
  ASSERT_EQ(middle.size(), static_cast<std::size_t>(kWidth));
  // The spectrum runs from blue on the left to coral on the right; the glows
  // tint its ends a little.
  EXPECT_TRUE(Near(middle.front(), 0x1578D0, 24)) << std::hex << middle.front();
  EXPECT_TRUE(Near(middle.back(), 0xE85A48, 24)) << std::hex << middle.back();

  // Below the panels the sharp bands step from one to the next; inside a
  // panel the blurred picture changes smoothly.
  const std::vector<std::uint32_t> backdrop = ScreenRow(peer, window, 20, 250, 440);
  const std::vector<std::uint32_t> left = ScreenRow(peer, window, 30, 100, 180);
  const std::vector<std::uint32_t> right = ScreenRow(peer, window, 270, 100, 180);
  ASSERT_FALSE(backdrop.empty());
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  EXPECT_LT(LargestStep(left), LargestStep(backdrop));
  EXPECT_LT(LargestStep(right), LargestStep(backdrop));
  // The panels show the same picture as the backdrop, not a blank.
  EXPECT_FALSE(Near(left.front(), right.back(), 40));

  win32::DestroyWindow(window);
  XCloseDisplay(peer);
}

}  // namespace
