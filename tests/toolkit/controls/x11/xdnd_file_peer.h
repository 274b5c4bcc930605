// Another X client for the x11 suites: a raw-Xlib XDND source that drags a
// file list onto a window, on a connection and a thread of its own.
#pragma once

#include <poll.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include <X11/Xlib.h>

#include "tests/platform/win32/x11/x11_peer.h"

namespace vx::ui::testing {

// Another X client that drags a file list onto a window over XDND, on a
// connection and a thread of its own.
class XdndFilePeer {
 public:
  // Offers `wire` (text/uri-list lines) as the dragged data.
  explicit XdndFilePeer(std::string wire) : wire_(std::move(wire)) {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy_, Atom("XdndSelection"), window_, CurrentTime);
    XSync(dpy_, False);
  }
  ~XdndFilePeer() {
    release_drop_ = true;
    if (thread_.joinable()) thread_.join();
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }

  // Enters the target at a root point, waits for its status, then holds
  // until ReleaseDrop and drops.
  void Run(::Window target, int root_x, int root_y) {
    thread_ = std::thread([this, target, root_x, root_y] {
      Send(target, "XdndEnter", 5L << 24, static_cast<long>(Atom("text/uri-list")), 0, 0);
      Send(target, "XdndPosition", 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
           static_cast<long>(Atom("XdndActionCopy")));
      XClientMessageEvent status{};
      accepted_ = Wait("XdndStatus", &status) && (status.data.l[1] & 1) != 0;
      status_seen_ = true;
      XClientMessageEvent unused{};
      while (!release_drop_) Wait(nullptr, &unused, 10);
      Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
      XClientMessageEvent finished{};
      finished_ = Wait("XdndFinished", &finished);
      done_ = true;
    });
  }
  void ReleaseDrop() { release_drop_ = true; }

  std::atomic<bool> status_seen_{false};
  std::atomic<bool> accepted_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> done_{false};

 private:
  ::Atom Atom(const char* name) { return XInternAtom(dpy_, name, False); }

  void Send(::Window to, const char* type, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = Atom(type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(window_);
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(dpy_, to, False, NoEventMask, &ev);
    XFlush(dpy_);
  }

  // Serves requests for the file list until a client message of the type
  // arrives (null: none awaited) or `ms` pass.
  bool Wait(const char* type, XClientMessageEvent* out, int ms = 3000) {
        const ::Atom wanted = type ? Atom(type) : 0;
    for (int waited = 0; waited < ms; waited += 10) {
      while (XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == ClientMessage && wanted != 0 && ev.xclient.message_type == wanted) {
          *out = ev.xclient;
          return true;
        }
        if (ev.type == SelectionRequest) {
          const XSelectionRequestEvent& req = ev.xselectionrequest;
          ::win32::testing::AnswerSelection(dpy_, req, req.target == Atom("text/uri-list") ? &wire_ : nullptr);
        }
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
    return false;
  }

  std::string wire_;
  Display* dpy_ = nullptr;
  ::Window window_ = 0;
  std::atomic<bool> release_drop_{false};
  std::thread thread_;
};

}  // namespace vx::ui::testing
