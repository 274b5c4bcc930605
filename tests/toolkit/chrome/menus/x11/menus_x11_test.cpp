// The menu elements in real windows on an X server: a focused popup menu
// highlights rows under the arrow keys and chooses one with Enter, and a
// hosted root's painted caption shows its band under "win31" and, under
// "macintosh", whose caption has a close button, reports a click on it, as
// another client sees and drives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/chrome/menus/hosted_window_root.h"
#include "toolkit/chrome/menus/painted_caption.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vx::ui {
namespace {

// Packs a colour as 0xRRGGBB and drops alpha, the same layout ScreenPixel returns, so the two can
// be compared directly. For example, channels 28, 58 and 68 give 0x1C3A44.
std::uint32_t Rgb(const Color& c) {
  return (std::uint32_t{ColorChannelToByte(c.r)} << 16) | (std::uint32_t{ColorChannelToByte(c.g)} << 8) |
         std::uint32_t{ColorChannelToByte(c.b)};
}

// Drives a real window from outside. The peer member is a second connection to the X server, which
// fakes input through XTest and reads pixels back, while the window under test runs on the
// program's own connection. A test calls Open first, then sends input, then waits with PumpUntil,
// because faked input reaches the program only when its messages are pumped.
class MenusOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static makes Install run once per process and keeps its answer for later tests. With 96
    // DPI and a UI scale of 1, one DIP is one pixel, so layout coordinates can be used below as
    // client pixels.
    static const bool installed = win32::x11::Install({.dpi_override = 96});
    if (!installed) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(peer, &event_base, &error_base, &major, &minor));
    SetUiScale(1.0f);
  }
  void TearDown() override {
    ApplyThemePreset("default");
    // TearDown also runs after a skipped SetUp, which leaves before the connection is opened, so
    // the pointer may still be null here.
    if (peer) XCloseDisplay(peer);
  }

  // Shows the content in a 300 x 200 window and returns once that window is in the foreground;
  // keys faked before then could go to another window. It returns void because the ASSERT macros
  // need that.
  void Open(std::shared_ptr<Element> content, Element* focused) {
    ASSERT_TRUE(window.CreateWithDefaults(L"Menus on X", 300, 200));
    window.SetContent(std::move(content));
    window.SetClientSize(300, 200);
    window.ShowAndActivate();
    window.Relayout();
    if (focused) window.SetFocusedElement(focused);
    ASSERT_TRUE(PumpUntil([&] { return window.IsForeground(); }));
  }

  // Dispatches the program's messages until the condition holds (two
  // seconds at most).
  template <typename Condition>
  bool PumpUntil(Condition done) {
    // Each round first lets the server work through the peer's requests, then syncs the program's
    // side and dispatches its messages, and only then tests the condition. A condition that
    // already holds returns without sleeping; otherwise 500 sleeps of 4 ms make up the two
    // seconds.
    for (int i = 0; i < 500; ++i) {
      XSync(peer, False);
      win32::x11::Sync();
      win32::testing::Pump();
      if (done()) return true;
      usleep(4000);
    }
    return false;
  }

  // The screen colour (0xRRGGBB) of a client pixel of the window.
  std::uint32_t ScreenPixel(int x, int y) {
    win32::POINT p{x, y};
    win32::ClientToScreen(window.NativeHandle(), &p);
    // Reading the root window at screen coordinates gives what the screen really shows there, not
    // what the program believes it drew.
    XImage* shot = XGetImage(peer, DefaultRootWindow(peer), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    // Real results are masked to 24 bits, so this value can equal no colour, and a caller polling
    // for a colour simply tries again.
    if (shot == nullptr) return 0xFFFFFFFF;
    const std::uint32_t rgb = XGetPixel(shot, 0, 0) & 0xFFFFFF;
    XDestroyImage(shot);
    return rgb;
  }

  // Sends a press and its release. The sync makes the server handle both before returning, but the
  // program sees them only at the next PumpUntil.
  void Type(KeySym symbol) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, symbol), True, 0);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, symbol), False, 0);
    XSync(peer, False);
  }

  Display* peer = nullptr;
  Window window;
};

TEST_F(MenusOnX11, ArrowKeysHighlightARowAndEnterChoosesIt) {
  ASSERT_TRUE(ApplyThemePreset("default"));
  MenuItem disabled(2, L"Paste");
  disabled.enabled = false;
  auto menu = std::make_shared<PopupMenu>(
      std::vector<MenuItem>{MenuItem(1, L"&Cut"), disabled, MenuItem(3, L"Copy"), MenuItem(4, L"Delete")});
  std::vector<int> chosen;
  menu->OnChosen = [&](int id) { chosen.push_back(id); };
  Open(menu, menu.get());
  ASSERT_EQ(window.FocusedElement(), menu.get());

  // The first Down lands on row 0 and the second must pass over the disabled row 1, so row 2 is
  // expected. Highlighted counts rows, whereas OnChosen reports the item's id, which is 3 for that
  // row.
  Type(XK_Down);
  Type(XK_Down);
  ASSERT_TRUE(PumpUntil([&] { return menu->Highlighted() == 2; })) << menu->Highlighted();
  const Rect row = menu->Rows()[2];
  const std::uint32_t pressed_fill = Rgb(CurrentTheme().SelectionBackground);
  EXPECT_EQ(pressed_fill, 0x1C3A44u) << "the pressed fill (28, 58, 68)";
  const int x = static_cast<int>(row.x + 12);
  const int y = static_cast<int>(row.y + row.height / 2);
  // Painting follows the change of state at some later pump, so the pixel is polled, not read
  // once.
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(x, y) == pressed_fill; })) << std::hex << ScreenPixel(x, y);
  // Row 0 was highlighted after the first Down, so this also shows that the highlight left it.
  EXPECT_NE(ScreenPixel(x, static_cast<int>(menu->Rows()[0].y + row.height / 2)), pressed_fill);

  Type(XK_Return);
  EXPECT_TRUE(PumpUntil([&] { return !chosen.empty(); }));
  // Comparing the whole list also catches a second report of the same choice.
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_FALSE(menu->IsOpen());
}

TEST_F(MenusOnX11, ThePaintedCaptionShowsItsBandAndReportsTheCloseButton) {
  ASSERT_TRUE(ApplyThemePreset("win31"));
  std::vector<CaptionPart> activated;
  PaintedCaption::Callbacks callbacks;
  callbacks.OnPartActivated = [&](CaptionPart part) { activated.push_back(part); };
  auto caption = std::make_shared<PaintedCaption>(std::move(callbacks));
  auto root = std::make_shared<HostedWindowRoot>(caption, nullptr, std::make_shared<Element>());
  Open(root, nullptr);
  // The layout is read only after the caption has been given a width.
  ASSERT_TRUE(PumpUntil([&] { return caption->Bounds().width > 0; }));
  const CaptionLayout layout = caption->ComputeLayout();
  EXPECT_EQ(layout.Close.width, 0) << "the win31 caption has no close button";
  const std::uint32_t accent = Rgb(CurrentTheme().Accent);
  const int band_x = static_cast<int>(layout.Title.x + layout.Title.width / 2);
  const int band_y = static_cast<int>(layout.Band.y + layout.Band.height / 2);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(band_x, band_y) == accent; }))
      << std::hex << ScreenPixel(band_x, band_y);

  // The other classic family puts a close button at the left.
  ASSERT_TRUE(ApplyThemePreset("macintosh"));
  // The new preset changes the caption's parts, so the window is laid out again before the close
  // button's place is read.
  window.Relayout();
  const Rect close = caption->ComputeLayout().Close;
  ASSERT_GT(close.width, 0);
  win32::POINT p{static_cast<int>(close.x + close.width / 2), static_cast<int>(close.y + close.height / 2)};
  win32::ClientToScreen(window.NativeHandle(), &p);
  // The motion must come first: the faked button events carry no position and act wherever the
  // pointer is. Screen -1 means the screen the pointer is already on.
  XTestFakeMotionEvent(peer, -1, p.x, p.y, 0);
  XTestFakeButtonEvent(peer, 1, True, 0);
  XTestFakeButtonEvent(peer, 1, False, 0);
  XSync(peer, False);
  EXPECT_TRUE(PumpUntil([&] { return !activated.empty(); }));
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(static_cast<int>(activated[0]), 5) << "the close part";
}

}  // namespace
}  // namespace vx::ui
