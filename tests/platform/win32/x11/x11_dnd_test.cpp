// XDND with another X client, both ways: a raw-Xlib peer on a thread of its
// own drags files onto the program's window, and takes the program's file
// drag on a window of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"

// The X headers come last: their macros would rename words in the ones above.
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/platform/win32/x11/x11_peer.h"

namespace win32 {
namespace {

using testing::FileSource;
using testing::FileTarget;
using testing::Only;
using testing::Pump;

// Plays the other end of XDND against the program's windows. In the first test the peer sends the
// drag messages and a recording target shows what came through; in the second, synthetic pointer
// input drives DoDragDrop and the peer answers as the drop window. Each side waits for the other's
// replies, so the peer's script runs on its own thread while the test's thread pumps or drags. The
// script sets done_ last, and its results are read only after that.
const char kWire[] = "file:///tmp/one.txt\r\nfile:///tmp/%C3%A9t%C3%A9.png\r\n";
// The same two files as kWire, decoded: %C3%A9 is the UTF-8 for U+00E9. Keep the two in step,
// since one test decodes kWire and the other expects it back byte for byte.
const std::vector<std::wstring> kFiles = {L"/tmp/one.txt", L"/tmp/\u00e9t\u00e9.png"};

// The peer's side of the protocol, on its own connection.
class Peer {
 public:
  Peer() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    // Interned with only_if_exists False, so that A, which passes True, finds them; a name outside
    // this list may come back from A as None.
    for (const char* name : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
                             "XdndFinished", "XdndSelection", "XdndActionCopy", "text/uri-list", "PEER_DATA"})
      atoms_.push_back(XInternAtom(dpy_, name, False));
  }
  ~Peer() {
    if (thread_.joinable()) thread_.join();
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }
  Atom A(const char* name) { return XInternAtom(dpy_, name, True); }

  // Runs body on the peer's thread.
  template <class F>
  void Start(F body) {
    thread_ = std::thread(body);
  }
  bool Done() const { return done_.load(); }

  // Waits (bounded) for a client message of the type; serves conversions of
  // XdndSelection from `offer` meanwhile.
  bool WaitMessage(Atom type, XClientMessageEvent* out, const std::string& offer = "") {
    // Each idle round polls for at most 10 ms, so 300 rounds bound the wait at about 3 seconds.
    for (int waited = 0; waited < 3000; waited += 10) {
      while (XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == type) {
          *out = ev.xclient;
          return true;
        }
        if (ev.type == ClientMessage) seen.push_back(ev.xclient.message_type);
        // Answered inside the wait because the window may need the data before it sends the
        // awaited message; an empty offer refuses.
        if (ev.type == SelectionRequest) Serve(ev.xselectionrequest, offer);
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
    return false;
  }

  void Send(::Window to, Atom type, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    // XDND messages carry the sender's window in item 0, so l1 to l4 land in items 1 to 4.
    ev.xclient.data.l[0] = static_cast<long>(window);
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(dpy_, to, False, NoEventMask, &ev);
    // After XdndLeave the script waits for nothing more, so without the flush the message could
    // stay in Xlib's buffer.
    XFlush(dpy_);
  }

  // Reads XdndSelection as text/uri-list into `got`.
  bool Fetch(Time time) {
    XConvertSelection(dpy_, A("XdndSelection"), A("text/uri-list"), A("PEER_DATA"), window, time);
    XFlush(dpy_);
    for (int waited = 0; waited < 3000; waited += 10) {
      XEvent ev;
      if (XCheckTypedWindowEvent(dpy_, window, SelectionNotify, &ev)) {
        if (ev.xselection.property == None) return false;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 262144 bytes are read; True deletes the
        // property once it has been read whole. For 8-bit data, items is the byte count.
        XGetWindowProperty(dpy_, window, A("PEER_DATA"), 0, 65536, True, AnyPropertyType, &type, &format, &items,
                           &after, &data);
        if (data) {
          got.assign(reinterpret_cast<char*>(data), items);
          XFree(data);
        }
        return true;
      }
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 10);
    }
    return false;
  }

  Display* dpy_ = nullptr;
  ::Window window = 0;
  std::vector<Atom> atoms_;
  std::vector<Atom> seen;  // other client messages, in order
  std::string got;
  // The atomic store makes what the script wrote before it, such as got and positions, visible to
  // the thread that sees it true.
  std::atomic<bool> done_{false};

 private:
  void Serve(const XSelectionRequestEvent& req, const std::string& offer) {
    testing::AnswerSelection(dpy_, req, req.target == A("text/uri-list") && !offer.empty() ? &offer : nullptr);
  }

  std::thread thread_;
};

class X11Dnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!installed_) installed_ = x11::Install();
  }
  void SetUp() override {
    if (!installed_) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    OleInitialize(nullptr);
    testing::Log().clear();
  }
  void TearDown() override {
    for (HWND h : made_) DestroyWindow(h);
    OleUninitialize();
    Pump();
  }

  HWND Make(RECT r) {
    testing::RegisterRecordingClass(L"X11DndRecorder");
    HWND h = CreateWindowExW(0, L"X11DndRecorder", L"dnd test", WS_POPUP, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(h);
    ShowWindow(h, SW_SHOW);
    x11::Sync();
    Pump();
    return h;
  }

  ::Window XId(HWND h) {
    x11::NativeWindow native;
    EXPECT_TRUE(x11::NativeHandles(h, &native));
    return native.window;
  }

  // Pumps the program until the peer's script ends (bounded).
  static void PumpUntil(const Peer& peer) {
    // The window's messages are handled on this thread, so the peer gets its replies only while it
    // pumps. 500 rounds of up to 10 ms allow about 5 seconds.
    for (int i = 0; i < 500 && !peer.Done(); ++i) {
      x11::Sync();
      Pump();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  static inline bool installed_ = false;
  std::vector<HWND> made_;
};

TEST_F(X11Dnd, AnotherClientsFileDropReachesTheWindowsTarget) {
  enum class End { Drop, Leave };
  struct Case {
    const char* name;
    const char* type;  // what the drag offers
    End end;
    bool accepted;
    // Two positions are sent: the first is expected to show up as enter, the second as over.
    // Without a file list the target must not be called at all.
    std::vector<std::string> calls;
  } cases[] = {
      {"dropped", "text/uri-list", End::Drop, true, {"enter", "over", "drop"}},
      {"left", "text/uri-list", End::Leave, true, {"enter", "over", "leave"}},
      {"no files", "text/plain", End::Drop, false, {}},
  };
  HWND to = Make(RECT{500, 100, 700, 300});
  ::Window target_id = XId(to);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileTarget target;
    ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
    Peer peer;
    ASSERT_TRUE(peer.ok());
    peer.window = XCreateSimpleWindow(peer.dpy_, DefaultRootWindow(peer.dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(peer.dpy_, peer.A("XdndSelection"), peer.window, CurrentTime);
    Atom offered = XInternAtom(peer.dpy_, c.type, False);
    XSync(peer.dpy_, False);
    XClientMessageEvent status{}, finished{};
    bool got_status = false, got_finished = false;
    peer.Start([&] {
      // The top byte of item 1 is the protocol version, 5. Its lowest bit is clear, which says
      // that the offered types fit in items 2 to 4; here there is one.
      peer.Send(target_id, peer.A("XdndEnter"), 5L << 24, static_cast<long>(offered), 0, 0);
      // Item 2 packs the root position as x << 16 | y: 540 and 150 give 0x021C0096. Both positions
      // lie inside the window, which spans 500 to 700 by 100 to 300.
      peer.Send(target_id, peer.A("XdndPosition"), 0, (540L << 16) | 150, CurrentTime,
                static_cast<long>(peer.A("XdndActionCopy")));
      got_status = peer.WaitMessage(peer.A("XdndStatus"), &status, kWire);
      peer.Send(target_id, peer.A("XdndPosition"), 0, (560L << 16) | 170, CurrentTime,
                static_cast<long>(peer.A("XdndActionCopy")));
      // This wait overwrites status, so the checks below see the answer to the second position; it
      // is skipped if the first wait timed out.
      got_status = got_status && peer.WaitMessage(peer.A("XdndStatus"), &status, kWire);
      if (c.end == End::Drop) {
        peer.Send(target_id, peer.A("XdndDrop"), 0, CurrentTime, 0, 0);
        got_finished = peer.WaitMessage(peer.A("XdndFinished"), &finished, kWire);
      } else {
        peer.Send(target_id, peer.A("XdndLeave"), 0, 0, 0, 0);
      }
      peer.done_ = true;
    });
    PumpUntil(peer);
    ASSERT_TRUE(peer.Done());
    ASSERT_TRUE(got_status);
    EXPECT_EQ(static_cast<::Window>(status.data.l[0]), target_id);
    // Bit 0 of item 1 says whether a drop would be accepted; item 4 holds the action, checked only
    // for a yes.
    EXPECT_EQ((status.data.l[1] & 1) != 0, c.accepted);
    EXPECT_EQ(target.calls, c.calls);
    if (c.accepted) {
      EXPECT_EQ(static_cast<Atom>(status.data.l[4]), peer.A("XdndActionCopy"));
      EXPECT_EQ(target.files, kFiles);
      EXPECT_EQ(target.last_point.x, 560);
      EXPECT_EQ(target.last_point.y, 170);
    }
    if (c.end == End::Drop) {
      ASSERT_TRUE(got_finished);
      EXPECT_EQ((finished.data.l[1] & 1) != 0, c.accepted);
      if (c.accepted) {
        EXPECT_EQ(static_cast<Atom>(finished.data.l[2]), peer.A("XdndActionCopy"));
      }
    }
    EXPECT_EQ(RevokeDragDrop(to), S_OK);
    // The 1 left is the test's own reference: registration and drag have given theirs back, so the
    // target can leave scope.
    EXPECT_EQ(target.refs, 1u);
  }
}

TEST_F(X11Dnd, TheProgramsFileDragDropsOnAnotherClientsWindow) {
  struct Case {
    const char* name;
    bool escape;
    HRESULT result;
    DWORD effect;
  } cases[] = {{"dropped", false, DRAGDROP_S_DROP, DROPEFFECT_COPY},
               {"cancelled with Escape", true, DRAGDROP_S_CANCEL, DROPEFFECT_NONE}};
  HWND from = Make(RECT{100, 100, 300, 300});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peer peer;
    ASSERT_TRUE(peer.ok());
    // An XDND-aware window of the peer's where the drag ends.
    XSetWindowAttributes a{};
    // A window manager leaves such a window alone, so it stays at 500,100 and its 200 by 200 area
    // covers the drop point 560,170.
    a.override_redirect = True;
    peer.window = XCreateWindow(peer.dpy_, DefaultRootWindow(peer.dpy_), 500, 100, 200, 200, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    // Xlib takes format-32 data as an array of long, even where long has 64 bits.
    long version = 5;
    XChangeProperty(peer.dpy_, peer.window, peer.A("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    XMapRaised(peer.dpy_, peer.window);
    XSync(peer.dpy_, False);
    std::vector<long> positions;
    bool entered = false, dropped = false, left = false;
    peer.Start([&] {
      XClientMessageEvent ev{};
      entered = peer.WaitMessage(peer.A("XdndEnter"), &ev);
      entered = entered && static_cast<Atom>(ev.data.l[2]) == peer.A("text/uri-list");
      // Accept each position with a copy until the drop (or a second of
      // silence after a leave).
      for (;;) {
        bool any = false;
        for (int waited = 0; waited < 1000 && !any; waited += 10) {
          while (XPending(peer.dpy_) > 0) {
            XEvent e;
            XNextEvent(peer.dpy_, &e);
            if (e.type != ClientMessage) continue;
            ev = e.xclient;
            any = true;
            break;
          }
          if (!any) {
            pollfd p{ConnectionNumber(peer.dpy_), POLLIN, 0};
            poll(&p, 1, 10);
          }
        }
        if (!any) break;
        ::Window source = static_cast<::Window>(ev.data.l[0]);
        if (ev.message_type == peer.A("XdndPosition")) {
          positions.push_back(ev.data.l[2]);
          XEvent reply{};
          reply.xclient.type = ClientMessage;
          reply.xclient.window = source;
          reply.xclient.message_type = peer.A("XdndStatus");
          reply.xclient.format = 32;
          reply.xclient.data.l[0] = static_cast<long>(peer.window);
          // Item 1 says yes to the drop; items 2 and 3 stay zero, an empty rectangle, which asks
          // for a position on each further move.
          reply.xclient.data.l[1] = 1;
          reply.xclient.data.l[4] = static_cast<long>(peer.A("XdndActionCopy"));
          XSendEvent(peer.dpy_, source, False, NoEventMask, &reply);
          XFlush(peer.dpy_);
        } else if (ev.message_type == peer.A("XdndDrop")) {
          dropped = peer.Fetch(static_cast<Time>(ev.data.l[2]));
          peer.Send(source, peer.A("XdndFinished"), dropped ? 1 : 0,
                    dropped ? static_cast<long>(peer.A("XdndActionCopy")) : 0, 0, 0);
          break;
        } else if (ev.message_type == peer.A("XdndLeave")) {
          // The loop goes on after a leave, so a drop sent afterwards would still set dropped and
          // fail the check.
          left = true;
        }
      }
      peer.done_ = true;
    });
    // Press on the program's window, move onto the peer's, let go there.
    Display* input = XOpenDisplay(nullptr);
    ASSERT_NE(input, nullptr);
    XTestFakeMotionEvent(input, -1, c.escape ? 250 : 150, 150, 0);
    XTestFakeButtonEvent(input, 1, True, 0);
    XSync(input, False);
    // The press has to reach the program's window before the drag starts; the message log shows
    // when it has.
    for (int i = 0; i < 100 && Only(WM_LBUTTONDOWN).empty(); ++i) {
      x11::Sync();
      Pump();
    }
    ASSERT_FALSE(Only(WM_LBUTTONDOWN).empty());
    EXPECT_EQ(Only(WM_LBUTTONDOWN).back().hwnd, from);
    // The rest of the gesture is queued up front because DoDragDrop holds this thread until the
    // drag ends. 400 lies between the windows, 560,170 on the peer's.
    XTestFakeMotionEvent(input, -1, 400, 150, 0);
    XTestFakeMotionEvent(input, -1, 560, 170, 0);
    if (c.escape) {
      // Escape is queued ahead of the release, so the drag is cancelled with the button still
      // down; the release then leaves the button up for what follows.
      XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), True, 0);
      XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_Escape), False, 0);
    }
    XTestFakeButtonEvent(input, 1, False, 0);
    XSync(input, False);
    FileSource source(kFiles);
    // 99 matches neither expected effect, so the check proves that DoDragDrop wrote one, even for
    // a cancelled drag.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&source, &source, DROPEFFECT_COPY, &effect), c.result);
    EXPECT_EQ(effect, c.effect);
    PumpUntil(peer);
    ASSERT_TRUE(peer.Done());
    EXPECT_TRUE(entered);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), (560L << 16) | 170);
    if (c.escape) {
      EXPECT_TRUE(left);
      EXPECT_FALSE(dropped);
    } else {
      EXPECT_TRUE(dropped);
      EXPECT_EQ(peer.got, kWire);
      // The cursor showed the copy the peer accepted.
      ASSERT_FALSE(source.feedback.empty());
      EXPECT_EQ(source.feedback.back(), DROPEFFECT_COPY);
    }
    XTestFakeMotionEvent(input, -1, 0, 0, 0);
    XCloseDisplay(input);
    // Otherwise the next case's wait would find this case's WM_LBUTTONDOWN and go on too early.
    testing::Log().clear();
  }
}

}  // namespace
}  // namespace win32
