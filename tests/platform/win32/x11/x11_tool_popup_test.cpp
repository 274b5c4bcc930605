// Unowned tool popups that never activate (a drag chip) on a real X server:
// unmanaged, raised topmost without taking the focus, with the opacity hint
// of a layered window; a plain unowned popup stays managed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/gdi_paint.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win32 {
namespace {

// Drives windows through Win32 calls and checks the result over a second X connection, so the
// assertions read what the server holds rather than what the backend reports about itself.
class X11ToolPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x11::Install()) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
    testing::RegisterRecordingClass(L"X11ToolPopup");
  }
  void TearDown() override {
    // Runs even after a skipped SetUp, when made_ is empty and peer_ is still null.
    for (HWND h : made_) DestroyWindow(h);
    if (peer_) XCloseDisplay(peer_);
    testing::Pump();
  }
  HWND MakePopup(DWORD style, DWORD ex_style, RECT r, int show) {
    // RECT edges become a size here: 150,150,310,186 gives a window 160 wide and 36 high.
    HWND h = CreateWindowExW(ex_style, L"X11ToolPopup", L"", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(h);
    ShowWindow(h, show);
    CatchUp();
    return h;
  }
  void CatchUp() {
    // Both connections are flushed before pumping, so that checks made afterwards do not race with
    // requests still under way.
    XSync(peer_, False);
    x11::Sync();
    testing::Pump();
  }
  ::Window XOf(HWND h) {
    x11::NativeWindow native;
    EXPECT_TRUE(x11::NativeHandles(h, &native));
    return native.window;
  }
  unsigned long Opacity(::Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // Xlib hands back format-32 items as unsigned longs, 64 bits wide on LP64, hence the cast and
    // mask. A missing property still returns Success but with no items, so the result stays 0.
    if (XGetWindowProperty(peer_, w, XInternAtom(peer_, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
      value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;  // 32 bits on the wire
    }
    if (data) XFree(data);
    return value;
  }

  Display* peer_ = nullptr;
  std::vector<HWND> made_;
};

TEST_F(X11ToolPopupTest, NeverActivatingToolPopupIsUnmanagedAndKeepsTheFocus) {
  HWND main = MakePopup(WS_OVERLAPPEDWINDOW, 0, RECT{100, 100, 500, 400}, SW_SHOW);
  ::Window focus_before = 0;
  int revert = 0;
  // Sampled before the chip exists, as the baseline for the later focus comparison.
  XGetInputFocus(peer_, &focus_before, &revert);
  HWND chip = MakePopup(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT,
                        RECT{150, 150, 310, 186}, SW_SHOWNOACTIVATE);
  // SWP_NOSIZE makes the two zeros ignored; the chip moves by 10 pixels and keeps its size.
  SetWindowPos(chip, HWND_TOPMOST, 160, 160, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(SetLayeredWindowAttributes(chip, 0, 236, LWA_ALPHA));
  CatchUp();
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(peer_, XOf(chip), &a));
  EXPECT_TRUE(a.override_redirect);
  EXPECT_EQ(a.map_state, IsViewable);
  ::Window focus = 0;
  XGetInputFocus(peer_, &focus, &revert);
  EXPECT_EQ(focus, focus_before);
  EXPECT_NE(GetForegroundWindow(), chip);
  // Alpha 236 is 0xEC; repeating that byte four times stretches 0..255 over the full 32-bit range.
  EXPECT_EQ(Opacity(XOf(chip)), 0xECECECECul);
  EXPECT_EQ(Opacity(XOf(main)), 0ul);  // never set

  // Also shown without activation, so only the extended styles and later calls set it apart from
  // the chip.
  HWND plain = MakePopup(WS_POPUP, 0, RECT{600, 100, 700, 200}, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(XGetWindowAttributes(peer_, XOf(plain), &a));
  EXPECT_FALSE(a.override_redirect);
}

}  // namespace
}  // namespace win32
