// Tooltips and the start-up splash on a real X server: the pointer resting
// on an element with help text brings up an override-redirect tooltip
// window below it, which a click takes down; the splash shows its resampled
// picture centred on the screen, lets clicks through to the window below
// and goes when dismissed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/menus/popup_tooltip.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/window/startup_splash.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include "tests/platform/win32/x11/screen_pixels.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vx::ui {
namespace {

using testing::PumpUntil;
using testing::Settle;

// An element with help text at a fixed place.
class HelpSpot : public Element {
 public:
  explicit HelpSpot(Rect slot) : slot_(slot) {}
  // Ignores the rectangle it is given and puts each child at the slot that child was built with.
  // The cast is unchecked, so a HelpSpot may only have HelpSpot children.
  void ArrangeChildren(const Rect&) override {
    for (const auto& child : Children()) child->Arrange(static_cast<HelpSpot*>(child.get())->slot_);
  }
  // Counts presses so that a test can tell that a click reached this element.
  bool OnPointerDown(const PointerEvent&) override {
    ++presses;
    return true;
  }
  int presses = 0;

 private:
  Rect slot_;
};

// Xlib's default handler ends the process on a protocol error. The tests ask about windows that
// may already be destroyed, so the error is dropped and the failed call's zero result tells them
// instead. The handler applies to every connection of the process.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A destroyed window and an unmapped one both answer false: for the first the attribute call
// itself returns 0, which relies on IgnoreXErrors being installed.
bool Viewable(Display* peer, unsigned long xwindow) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(peer, xwindow, &attributes) && attributes.map_state == IsViewable;
}

// The largest difference in any one of the three colour bytes; the top byte is ignored. For
// 0x16191E and 0x1A1A1E the differences are 4, 1 and 0, so the gap is 4.
int ChannelGap(std::uint32_t a, std::uint32_t b) {
  int gap = 0;
  for (int shift : {0, 8, 16})
    gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return gap;
}

// A window with the help spot, shown and painted.
struct TipScene {
  Window window;
  std::shared_ptr<HelpSpot> root;
  std::shared_ptr<HelpSpot> spot;
};

// Returns void because ASSERT_TRUE leaves the function with a plain return; the scene is filled
// through the reference instead.
void BuildTipScene(TipScene& scene, Display* peer) {
  scene.root = std::make_shared<HelpSpot>(Rect{0, 0, 400, 300});
  // Covers x 20 to 140 and y 20 to 80 of the root, so the client point (50, 40) used by the test
  // lies on it.
  scene.spot = std::make_shared<HelpSpot>(Rect{20, 20, 120, 60});
  scene.spot->SetHelpText(L"Scroll up");
  scene.root->AddChild(scene.spot);
  ASSERT_TRUE(scene.window.CreateWithDefaults(L"Tooltips on X", 400, 300));
  scene.window.SetContent(scene.root);
  scene.window.SetClientSize(400, 300);
  scene.window.ShowAndActivate();
  ASSERT_TRUE(PumpUntil(peer, [&] { return scene.window.IsForeground(); }));
}

TEST(TooltipsOnX11, RestingOnHelpTextShowsATooltipWindowThatAClickHides) {
  if (!win32::x11::Install({.dpi_override = 96}))
    GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  XSetErrorHandler(IgnoreXErrors);
  TipScene scene;
  BuildTipScene(scene, peer);
  Window& window = scene.window;

  testing::MovePointerTo(peer, window, 50, 40);
  // Taken after MovePointerTo has synced, so the server has already handled the motion and the
  // measured wait does not include sending it.
  const auto moved = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil(peer, [&] { return window.TooltipWindow() != nullptr; }));
  EXPECT_GE(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(500));
  Window* tip = window.TooltipWindow();
  win32::x11::NativeWindow native;
  // The X id is kept because it is still needed after the click, when the tooltip has gone and its
  // Window can no longer be asked.
  ASSERT_TRUE(win32::x11::NativeHandles(tip->NativeHandle(), &native));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(peer, native.window, &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  int x = 0;
  int y = 0;
  ::Window child = 0;
  // Gives the tooltip's top-left corner in root coordinates, the same space as the pointer
  // position computed below.
  XTranslateCoordinates(peer, native.window, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
  win32::POINT pointer{50, 40};
  win32::ClientToScreen(window.NativeHandle(), &pointer);
  EXPECT_EQ(x, pointer.x);
  // The tooltip starts at the pointer's x and 12 pixels below it.
  EXPECT_EQ(y, pointer.y + 12);
  EXPECT_EQ(win32::GetPropW(tip->NativeHandle(), L"VxiTooltipOwner"), &window);

  // Border, surface and text: the surface colour inside, the left edge
  // apart from it, and light text pixels on the line.
  const int width = attributes.width;
  const int height = attributes.height;
  const std::uint32_t surface = 0x16191E;
  // The probe sits near the top right corner, inside the border and above the text line. Polling
  // gives the tooltip time to paint; the streamed value shows the last colour if it never does.
  ASSERT_TRUE(PumpUntil(peer, [&] {
    return ChannelGap(win32::testing::ClientPixel(peer, tip->NativeHandle(), width - 6, 3), surface) <= 12;
  })) << std::hex << win32::testing::ClientPixel(peer, tip->NativeHandle(), width - 6, 3);
  EXPECT_GT(ChannelGap(win32::testing::ClientPixel(peer, tip->NativeHandle(), 0, height / 2), surface), 6);
  // Counts light pixels along the middle row, leaving out 10 columns at each end. The bare surface
  // is 213 away from the text colour in its green byte (0xEE - 0x19), far over the limit of 90, so
  // only text counts, including partly blended edge pixels.
  int light = 0;
  for (int column = 10; column < width - 10; ++column)
    if (ChannelGap(win32::testing::ClientPixel(peer, tip->NativeHandle(), column, height / 2), 0xE6EEF2) < 90)
      ++light;
  EXPECT_GT(light, 3) << "the text shows";

  // The pointer still rests at (50, 40), so this one click must both take the tooltip down and
  // reach the spot beneath it.
  XTestFakeButtonEvent(peer, 1, True, 0);
  XTestFakeButtonEvent(peer, 1, False, 0);
  XSync(peer, False);
  EXPECT_TRUE(PumpUntil(peer, [&] { return window.TooltipWindow() == nullptr; }));
  Settle(peer);
  EXPECT_FALSE(Viewable(peer, native.window));
  EXPECT_EQ(scene.spot->presses, 1);
  XCloseDisplay(peer);
}

TEST(TooltipsOnX11, TheSplashShowsItsResampledPictureLetsClicksThroughAndGoes) {
  if (!win32::x11::Install({.dpi_override = 96}))
    GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
  Display* peer = XOpenDisplay(nullptr);
  ASSERT_NE(peer, nullptr);
  XSetErrorHandler(IgnoreXErrors);
  // The positions expected below hold only for this screen size.
  ASSERT_EQ(DisplayWidth(peer, DefaultScreen(peer)), 1920);
  ASSERT_EQ(DisplayHeight(peer, DefaultScreen(peer)), 1080);

  // A window under the splash's centre takes the click that passes through.
  auto below = std::make_shared<HelpSpot>(Rect{0, 0, 600, 400});
  Window window;
  ASSERT_TRUE(window.Create(L"Below the splash", 600, 400, {.secondary = true, .position = {0, 0}}));
  window.SetContent(below);
  window.SetClientSize(600, 400);
  window.ShowAndActivate();
  ASSERT_TRUE(PumpUntil(peer, [&] { return window.IsForeground(); }));

  // A 1200 x 600 picture of opaque stripes and a gradient.
  constexpr int kWidth = 1200;
  constexpr int kHeight = 600;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Bytes run blue, green, red, alpha, as expected_at reads them. Red changes every 7 pixels:
      // x 0 to 6 gets 20, x 7 to 13 gets 230. The ramps end at 254, since 1199 * 255 / 1200 rounds
      // down.
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
      p[2] = (x / 7) % 2 ? 230 : 20;
      p[3] = 255;
    }
  // Static so that the bytes passed to RegisterResource stay in place after the test returns.
  static std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = pixels.data(), .width = kWidth, .height = kHeight, .stride = kWidth * 4}, &png));
  constexpr int kPicture = 32201;
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kPicture, png.data(), png.size()));
  // The reference comes from the splash's own resampler, so the probes check that its output
  // reaches the screen unchanged at the right place.
  const std::vector<std::uint8_t> expected = StartupSplash::ResizeImage(pixels, kWidth, kHeight, 960, 480);

  win32::POINT centre{960, 540};
  // Placed before the splash appears, so the later click needs no motion of its own.
  XTestFakeMotionEvent(peer, -1, centre.x, centre.y, 0);
  Settle(peer);
  ASSERT_TRUE(StartupSplash::Show(kPicture));
  const auto shown = std::chrono::steady_clock::now();
  win32::HWND splash = StartupSplash::WindowHandle();
  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(splash, &native));
  ASSERT_TRUE(PumpUntil(peer, [&] { return Viewable(peer, native.window); }));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(peer, native.window, &attributes));
  int x = 0;
  int y = 0;
  ::Window child = 0;
  XTranslateCoordinates(peer, native.window, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
  // Centred: (1920 - 960) / 2 = 480 across and (1080 - 480) / 2 = 300 down.
  EXPECT_EQ(x, 480);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(attributes.width, 960);
  EXPECT_EQ(attributes.height, 480);

  // Packs a pixel as 0xRRGGBB to match ClientPixel: bytes 0x10, 0x20, 0x30 become 0x302010.
  auto expected_at = [&](int px, int py) {
    const std::uint8_t* p = &expected[(static_cast<std::size_t>(py) * 960 + static_cast<std::size_t>(px)) * 4];
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  };
  const int probes[][2] = {{0, 0}, {3, 5}, {479, 239}, {700, 100}, {959, 479}, {123, 456}};
  // A mapped window may not be painted yet, so one pixel is awaited before the exact comparisons,
  // which include the first and last pixel of the picture.
  ASSERT_TRUE(PumpUntil(peer, [&] {
    return win32::testing::ClientPixel(peer, splash, 479, 239) == expected_at(479, 239);
  }));
  for (const auto& probe : probes)
    EXPECT_EQ(win32::testing::ClientPixel(peer, splash, probe[0], probe[1]), expected_at(probe[0], probe[1]))
        << probe[0] << "," << probe[1];

  XTestFakeButtonEvent(peer, 1, True, 0);
  XTestFakeButtonEvent(peer, 1, False, 0);
  XSync(peer, False);
  EXPECT_TRUE(PumpUntil(peer, [&] { return below->presses == 1; })) << "the click reaches the window below";

  // Counted from the return of Show, so the time the checks took is included; if 500 ms have
  // already passed, this does not wait.
  std::this_thread::sleep_until(shown + std::chrono::milliseconds(500));
  StartupSplash::Dismiss();
  EXPECT_FALSE(StartupSplash::IsShown());
  // The flag must drop as soon as Dismiss returns, while the unmap is polled for because the
  // server may handle it later.
  EXPECT_TRUE(PumpUntil(peer, [&] { return !Viewable(peer, native.window); }));
  EXPECT_FALSE(StartupSplash::IsThreadRunning());
  XCloseDisplay(peer);
}

}  // namespace
}  // namespace vx::ui
