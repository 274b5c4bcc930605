// The X11 backend under a window manager (openbox on a private Xvfb, each
// case in a child process, at two screen sizes): titles given at creation,
// maximizing through the window manager within the work area, leaving
// fullscreen, a window manager's own maximize and restore, and the frame
// covering the whole X window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/present.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"

// The X headers come last: their macros would rename words in the ones above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/platform/win32/x11/private_server.h"

namespace win32 {
namespace {

using testing::InChild;
using testing::PrivateDesktop;
using testing::Pump;

struct Screen {
  const char* size;
  int width;
  int height;
};

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// The program's side and a second client that reads what the server holds.
class Desktop {
 public:
  explicit Desktop(const Screen& screen) : screen_(screen), desktop_(screen.size, /*window_manager=*/true) {}
  ~Desktop() {
    if (peer_) XCloseDisplay(peer_);
  }

  // Starts the server, the window manager and the backend; false (with a
  // failure) when one of them cannot start.
  bool Start() {
    EXPECT_TRUE(desktop_.ServerRuns()) << "Xvfb could not be started";
    EXPECT_TRUE(desktop_.ManagerRuns()) << "openbox could not be started (tools/setup.sh installs it)";
    if (!desktop_.ManagerRuns()) return false;
    EXPECT_TRUE(x11::Install());
    peer_ = XOpenDisplay(nullptr);
    EXPECT_NE(peer_, nullptr);
    return peer_ != nullptr;
  }

  HWND Make(const wchar_t* title, DWORD style, int width, int height) {
    testing::RegisterRecordingClass(L"X11WmRecorder");
    return CreateWindowExW(0, L"X11WmRecorder", title, style, CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr,
                           nullptr, nullptr, nullptr);
  }

  void Settle() {
    XSync(peer_, False);
    x11::Sync();
    Pump();
  }

  // Settles until the condition holds (bounded at 15 s: a loaded machine
  // runs the window manager late).
  bool Until(const std::function<bool()>& holds) {
    for (int i = 0; i < 750; ++i) {
      Settle();
      if (holds()) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }

  ::Window XId(HWND h) {
    x11::NativeWindow native;
    EXPECT_TRUE(x11::NativeHandles(h, &native));
    return native.window;
  }

  std::string TextProperty(HWND h, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(peer_, XId(h), XInternAtom(peer_, name, False), 0, 1024, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
      text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
  }

  std::vector<long> Cardinals(::Window id, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(peer_, id, XInternAtom(peer_, name, False), 0, 64, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
      values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    if (data) XFree(data);
    return values;
  }

  // Whether the window manager shows the window maximized both ways.
  bool MaximizedByManager(HWND h) {
    const std::vector<long> states = Cardinals(XId(h), "_NET_WM_STATE", XA_ATOM);
    int found = 0;
    for (long atom : states)
      if (atom == static_cast<long>(XInternAtom(peer_, "_NET_WM_STATE_MAXIMIZED_VERT", False)) ||
          atom == static_cast<long>(XInternAtom(peer_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)))
        ++found;
    return found == 2;
  }

  // The X window's rectangle on the screen.
  RECT XRect(HWND h) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(peer_, XId(h), &a)) return RECT{};
    ::Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(peer_, XId(h), DefaultRootWindow(peer_), 0, 0, &x, &y, &child);
    return RECT{x, y, x + a.width, y + a.height};
  }

  // The program's client area on the screen.
  static RECT ClientOnScreen(HWND h) {
    RECT client{};
    GetClientRect(h, &client);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }

  // The window manager has put the window in its frame and shows it, and the
  // program's client area is the X window.
  bool InStep(HWND h) {
    XWindowAttributes a{};
    return XGetWindowAttributes(peer_, XId(h), &a) && a.map_state == IsViewable && testing::Framed(peer_, XId(h)) &&
           Same(ClientOnScreen(h), XRect(h));
  }

  // The window with the window manager's frame around it
  // (_NET_FRAME_EXTENTS: left, right, top, bottom) on the screen.
  RECT Framed(HWND h) {
    const RECT r = XRect(h);
    const std::vector<long> e = Cardinals(XId(h), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() != 4) return RECT{-1, -1, -1, -1};
    return RECT{static_cast<LONG>(r.left - e[0]), static_cast<LONG>(r.top - e[2]), static_cast<LONG>(r.right + e[1]),
                static_cast<LONG>(r.bottom + e[3])};
  }
  bool FrameOnScreen(HWND h) {
    const RECT f = Framed(h);
    return f.left >= 0 && f.top >= 0 && f.right <= screen_.width && f.bottom <= screen_.height;
  }
  // What the window and its frame look like, for a failure.
  std::string Seen(HWND h) {
    return "client " + Describe(ClientOnScreen(h)) + ", X window " + Describe(XRect(h)) + ", framed " +
           Describe(Framed(h)) + (IsZoomed(h) ? ", zoomed" : "");
  }

  static bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  Display* peer() { return peer_; }
  const Screen& screen() const { return screen_; }

 private:
  Screen screen_;
  PrivateDesktop desktop_;
  Display* peer_ = nullptr;
};

class X11WindowManagerTest : public ::testing::TestWithParam<Screen> {};

TEST_P(X11WindowManagerTest, TitlesGivenAtCreationReachTheServer) {
  InChild([this] {
    Desktop d(GetParam());
    if (!d.Start()) return;
    HWND h = d.Make(L"Dock demo \u2013 floating", WS_OVERLAPPEDWINDOW, 400, 300);
    ASSERT_NE(h, nullptr);
    d.Settle();
    EXPECT_EQ(d.TextProperty(h, "_NET_WM_NAME", XInternAtom(d.peer(), "UTF8_STRING", False)),
              "Dock demo \xE2\x80\x93 floating");
    EXPECT_EQ(d.TextProperty(h, "WM_NAME", AnyPropertyType), "Dock demo \xE2\x80\x93 floating");
    DestroyWindow(h);
  });
}

TEST_P(X11WindowManagerTest, MaximizedWindowFillsTheWorkAreaInsideTheManagersFrame) {
  InChild([this] {
    Desktop d(GetParam());
    if (!d.Start()) return;
    // Asked larger than a small screen: it is made no larger than the screen.
    HWND h = d.Make(L"maximized", WS_OVERLAPPEDWINDOW, 1440, 900);
    ASSERT_NE(h, nullptr);
    RECT made{};
    ASSERT_TRUE(GetWindowRect(h, &made));
    EXPECT_LE(made.right - made.left, d.screen().width);
    EXPECT_LE(made.bottom - made.top, d.screen().height);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(d.Until([&] { return d.MaximizedByManager(h) && d.InStep(h) && d.FrameOnScreen(h); })) << d.Seen(h);
    EXPECT_TRUE(IsZoomed(h));
    // The window manager's frame takes part of the screen; the rest is the
    // window's, so it is no narrower than the screen less a border.
    EXPECT_GT(d.XRect(h).right - d.XRect(h).left, d.screen().width - 16);
    // The restored rectangle stays the one the window was made with.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(h, &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(Desktop::Same(placement.rcNormalPosition, made)) << Describe(placement.rcNormalPosition);
    DestroyWindow(h);
  });
}

// Fullscreen as the toolkit's window enters and leaves it: the style loses
// its frame and the window covers the monitor, then both come back with the
// placement saved on entry.
TEST_P(X11WindowManagerTest, LeavingFullscreenReturnsToTheMaximizedWindow) {
  InChild([this] {
    Desktop d(GetParam());
    if (!d.Start()) return;
    HWND h = d.Make(L"fullscreen", WS_OVERLAPPEDWINDOW, 800, 600);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(d.Until([&] { return d.MaximizedByManager(h) && d.InStep(h); })) << d.Seen(h);
    WINDOWPLACEMENT saved{};
    saved.length = sizeof saved;
    ASSERT_TRUE(GetWindowPlacement(h, &saved));
    const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
    SetWindowLongPtrW(h, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    SetWindowPos(h, nullptr, 0, 0, d.screen().width, d.screen().height, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    ASSERT_TRUE(d.Until([&] {
      return Desktop::Same(d.XRect(h), RECT{0, 0, d.screen().width, d.screen().height}) &&
             Desktop::Same(Desktop::ClientOnScreen(h), d.XRect(h));
    })) << d.Seen(h);
    SetWindowLongPtrW(h, GWL_STYLE, style);
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    SetWindowPlacement(h, &saved);
    // The window learns that it is maximized from the manager's state
    // change, which may arrive a pump after the frame has settled.
    ASSERT_TRUE(d.Until([&] { return d.MaximizedByManager(h) && d.InStep(h) && d.FrameOnScreen(h) && IsZoomed(h); }))
        << d.Seen(h);
    DestroyWindow(h);
  });
}

// A user maximizing and restoring the window through the window manager (a
// pager's or title bar's request): the window's state and its restored
// rectangle follow.
TEST_P(X11WindowManagerTest, TheManagersMaximizeAndRestoreReachTheWindow) {
  InChild([this] {
    Desktop d(GetParam());
    if (!d.Start()) return;
    HWND h = d.Make(L"by the manager", WS_OVERLAPPEDWINDOW, 500, 400);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    ASSERT_TRUE(d.Until([&] { return d.InStep(h); })) << d.Seen(h);
    RECT normal{};
    ASSERT_TRUE(GetWindowRect(h, &normal));
    auto ask = [&](bool on) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = d.XId(h);
      ev.xclient.message_type = XInternAtom(d.peer(), "_NET_WM_STATE", False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = on ? 1 : 0;
      ev.xclient.data.l[1] = static_cast<long>(XInternAtom(d.peer(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
      ev.xclient.data.l[2] = static_cast<long>(XInternAtom(d.peer(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
      ev.xclient.data.l[3] = 2;  // a pager
      XSendEvent(d.peer(), DefaultRootWindow(d.peer()), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &ev);
    };
    // Each wait reads the server's geometry once for all its checks: read
    // twice, the window manager may size the window between the reads, and
    // a window in step with the old size would pass for one at the new.
    ask(true);
    ASSERT_TRUE(d.Until([&] {
      const RECT x = d.XRect(h);
      return IsZoomed(h) && d.InStep(h) && d.FrameOnScreen(h) && Desktop::Same(Desktop::ClientOnScreen(h), x) &&
             x.right - x.left > 500;
    })) << d.Seen(h);
    ask(false);
    ASSERT_TRUE(d.Until([&] {
      const RECT x = d.XRect(h);
      return !IsZoomed(h) && d.InStep(h) && Desktop::Same(Desktop::ClientOnScreen(h), x) &&
             x.right - x.left == 500;
    })) << d.Seen(h);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(h, &placement));
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, normal.right - normal.left);
    EXPECT_EQ(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top, normal.bottom - normal.top);
    DestroyWindow(h);
  });
}

// The X window is the client area: a frame of its size covers all of it,
// with no band of the window left unpainted above or beside it.
TEST_P(X11WindowManagerTest, AFrameCoversTheWholeXWindow) {
  InChild([this] {
    Desktop d(GetParam());
    if (!d.Start()) return;
    HWND h = d.Make(L"painted", WS_OVERLAPPEDWINDOW, 320, 200);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    ASSERT_TRUE(d.Until([&] { return d.InStep(h); })) << d.Seen(h);
    RECT client{};
    ASSERT_TRUE(GetClientRect(h, &client));
    const RECT x = d.XRect(h);
    ASSERT_EQ(client.right, x.right - x.left);
    ASSERT_EQ(client.bottom, x.bottom - x.top);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(client.right) * client.bottom, 0xFF3366CCu);
    ASSERT_TRUE(PresentFrame(h, frame.data(), client.right, client.bottom, client.right * 4));
    d.Settle();
    XImage* shot = XGetImage(d.peer(), d.XId(h), 0, 0, static_cast<unsigned>(client.right),
                             static_cast<unsigned>(client.bottom), AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    int wrong = 0;
    for (int row = 0; row < client.bottom; ++row)
      for (int column = 0; column < client.right; ++column)
        if ((XGetPixel(shot, column, row) & 0xFFFFFF) != 0x3366CCu) ++wrong;
    XDestroyImage(shot);
    EXPECT_EQ(wrong, 0);
    DestroyWindow(h);
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, X11WindowManagerTest,
                         ::testing::Values(Screen{"1920x1080", 1920, 1080}, Screen{"1366x768", 1366, 768}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return "At" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace win32
