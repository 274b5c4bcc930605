// Shared by the window suites on a real X server: pumping the program's
// messages until a condition holds, and moving the real pointer through
// XTest to a client point of a window.
#pragma once

#include <unistd.h>

#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vx::ui::testing {

// Lets the server's events so far become messages and dispatches them once.
inline void Settle(Display* peer) {
  XSync(peer, False);
  win32::x11::Sync();
  win32::testing::Pump();
}

// Lets the server's events become messages and dispatches them until the
// condition holds (two seconds at most); `peer` is the test's own connection.
template <typename Condition>
bool PumpUntil(Display* peer, Condition done) {
  for (int i = 0; i < 500; ++i) {
    Settle(peer);
    if (done()) return true;
    usleep(4000);
  }
  return false;
}

// What a window manager sends when the user closes a window.
inline void SendDeleteWindow(Display* peer, unsigned long xwindow) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xwindow;
  ev.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(peer, xwindow, False, NoEventMask, &ev);
  XFlush(peer);
}

// Moves the real pointer to a client point of the window.
inline void MovePointerTo(Display* peer, const Window& window, int x, int y) {
  win32::POINT p{x, y};
  win32::ClientToScreen(window.NativeHandle(), &p);
  XTestFakeMotionEvent(peer, -1, p.x, p.y, 0);
  XSync(peer, False);
}

}  // namespace vx::ui::testing
