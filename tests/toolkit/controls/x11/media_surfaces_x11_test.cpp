// The media views and surfaces on a real window: an XTest click in a
// waveform view seeks to the time under the pointer, a click on the empty
// state's action runs it, and a file dragged onto the window by another X
// client shows the drop adorner over the target and reaches the owner.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/x11/x11.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/empty_state.h"
#include "toolkit/controls/file_drop_adorner.h"
#include "toolkit/controls/waveform_view.h"

// Last: they bring in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"
#include "tests/platform/win32/x11/x11_peer.h"

namespace vx::ui {
namespace {

using MediaSurfacesX11 = testing::ControlsX11Test;

const char kDroppedWire[] = "file:///tmp/take-one.wav\r\n";

// Another X client that drags a file list onto a window over XDND, on a
// connection and a thread of its own.
class XdndFilePeer {
 public:
  XdndFilePeer() {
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
    const std::string offer = kDroppedWire;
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
          win32::testing::AnswerSelection(dpy_, req, req.target == Atom("text/uri-list") ? &offer : nullptr);
        }
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
    return false;
  }

  Display* dpy_ = nullptr;
  ::Window window_ = 0;
  std::atomic<bool> release_drop_{false};
  std::thread thread_;
};

TEST_F(MediaSurfacesX11, AClickInTheWaveformSeeksToThePointer) {
  auto view = std::make_shared<WaveformView>();
  view->SetSamples(std::vector<float>(400, 0.25f));
  view->Duration = 8;
  float seeked = -1;
  view->PositionCallback = [&](float p) { seeked = p; };
  Place(view, {20, 20, 200, 60});
  Show();
  ClickAt(170, 50);
  ASSERT_TRUE(PumpUntil([&] { return seeked >= 0; }));
  EXPECT_FLOAT_EQ(seeked, 0.75f);
  EXPECT_FLOAT_EQ(view->Position, 0.75f);
  EXPECT_FALSE(view->Pressed);
}

TEST_F(MediaSurfacesX11, AClickOnTheEmptyStatesActionRunsIt) {
  auto state = std::make_shared<EmptyState>(L"No recordings", L"Recordings you make appear here.");
  int runs = 0;
  state->SetAction(L"Record", [&] { ++runs; });
  Place(state, {0, 0, 400, 300});
  Show();
  const Rect b = state->ActionButton()->Bounds();
  ASSERT_GT(b.width, 0);
  ClickAt(static_cast<int>(b.x + b.width / 2), static_cast<int>(b.y + b.height / 2));
  ASSERT_TRUE(PumpUntil([&] { return runs > 0; }));
  EXPECT_EQ(runs, 1);
}

TEST_F(MediaSurfacesX11, AFileDraggedOnTheWindowShowsTheAdornerAndReachesTheOwner) {
  auto adorner = std::make_shared<FileDropAdorner>();
  Place(adorner, {0, 0, 400, 300});
  Show();
  const Rect target{40, 40, 240, 140};
  window().SetFileDragHoverHandler([&](const std::vector<std::wstring>& paths, Point) -> std::uint32_t {
    if (paths.empty()) {
      adorner->Update({}, 0, L"");
      return 0;
    }
    adorner->Update(target, 1, L"Open recording");
    return 1;
  });
  std::vector<std::wstring> dropped;
  window().SetFileDropHandler([&](const std::vector<std::wstring>& paths, Point) { dropped = paths; });

  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(window().NativeHandle(), &native));
  win32::POINT root{100, 100};
  win32::ClientToScreen(window().NativeHandle(), &root);
  XdndFilePeer peer;
  ASSERT_TRUE(peer.ok());
  peer.Run(native.window, root.x, root.y);

  ASSERT_TRUE(PumpUntil([&] { return peer.status_seen_.load() && adorner->IsVisible(); }));
  EXPECT_TRUE(peer.accepted_);
  EXPECT_EQ(adorner->Target.x, target.x);
  EXPECT_EQ(adorner->Target.width, target.width);
  EXPECT_EQ(adorner->TargetLabel, L"Open recording");
  peer.ReleaseDrop();
  ASSERT_TRUE(PumpUntil([&] { return peer.done_.load() && !dropped.empty(); }));
  EXPECT_TRUE(peer.finished_);
  EXPECT_EQ(dropped, (std::vector<std::wstring>{L"/tmp/take-one.wav"}));
  PumpUntil([&] { return !adorner->IsVisible(); });
  EXPECT_FALSE(adorner->IsVisible()) << "the drag ended, so the owner hid the adorner";
  // The handlers hold this test's locals.
  window().SetFileDragHoverHandler(nullptr);
  window().SetFileDropHandler(nullptr);
}

}  // namespace
}  // namespace vx::ui
