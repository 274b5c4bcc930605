// The X11 backend under an X server (Xvfb in the test scripts): input injected
// with XTest arrives as the layer's messages, presented frames read back from
// the server, close requests, exposure, placement, fullscreen and popups.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
#include "platform/win32/present.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "tests/platform/win32/x11/spare_keys.h"

// The X headers come last: their macros would rename words in the ones above.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include "tests/platform/win32/x11/x11_peer.h"

namespace win32 {
namespace {

using testing::FileSource;
using testing::FileTarget;
using testing::ReadAll;
using testing::StartXclip;
using testing::Xclip;
using testing::Log;
using testing::Only;
using testing::Pump;
using testing::SpareKeys;

// A second client on the same display: it injects input and reads pixels, as
// a user and a screen grabber would.
class X11Test : public ::testing::Test {
 protected:
  // installed_ is static, so the tests of the suite share one installed backend. A failed install
  // leaves it false: SetUp then skips the test, and a later suite set-up would try again.
  static void SetUpTestSuite() {
    if (!installed_) installed_ = x11::Install();
  }
  // The peer connection is new for each test. The log is shared beyond the fixture and has to be
  // emptied here, or messages of the test before would satisfy WaitFor at once.
  void SetUp() override {
    if (!installed_) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer_ = XOpenDisplay(nullptr);
    ASSERT_NE(peer_, nullptr);
    Log().clear();
  }
  // Runs after a skipped or failed test too, hence the check of peer_. made_ may still list
  // windows the test has destroyed itself; the result of the second DestroyWindow is ignored.
  void TearDown() override {
    for (HWND h : made_) DestroyWindow(h);
    // The clipboard's blocks live until it is emptied.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    if (peer_) {
      // Parks the pointer in the screen's corner, so that a window the next test makes further in
      // does not start with the pointer over it. Closing the connection sends this request along.
      XTestFakeMotionEvent(peer_, -1, 0, 0, 0);
      XCloseDisplay(peer_);
    }
    Pump();
  }

  // r gives screen edges, not a size: RECT{200, 150, 600, 450} makes a window of 400 by 300. The
  // handle is stored before the window is shown, so TearDown destroys it even when an assertion
  // ends the test early. The Settle at the end means the server knows the window when the peer
  // next asks about it.
  HWND Make(DWORD style, RECT r, HWND owner = nullptr, DWORD ex_style = 0, int show = SW_SHOW) {
    testing::RegisterRecordingClass(L"X11Recorder");
    HWND h = CreateWindowExW(ex_style, L"X11Recorder", L"x11 test", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    made_.push_back(h);
    ShowWindow(h, show);
    Settle();
    return h;
  }

  ::Window XId(HWND h) {
    // The peer can address a window only by its X id. A failed lookup is an EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    x11::NativeWindow native;
    EXPECT_TRUE(x11::NativeHandles(h, &native));
    return native.window;
  }

  // Lets the server and the layer catch up: the peer's requests are handled,
  // then the backend's, then the queue runs dry.
  void Settle() {
    // The peer goes first: once its XSync returns, the server has handled the injected input, so
    // the resulting events are ahead of the backend's own round trip below.
    if (peer_) XSync(peer_, False);
    x11::Sync();
    Pump();
  }

  // Pumps until a message arrives; the wait is bounded so a lost event fails
  // the test instead of hanging it.
  bool WaitFor(UINT msg) {
    // At most 100 waits of 20 ms, about 2 s, and less when other input wakes the wait. The whole
    // log is searched, so a message that came before the call counts as well; clear the log first
    // when a new one is meant.
    for (int i = 0; i < 100; ++i) {
      Settle();
      if (!Only(msg).empty()) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }

  // The assertion leaves this helper, not the calling test: with no key for the symbol the test
  // goes on without the key event. The event is only queued on the peer's connection until
  // something syncs or flushes it.
  void Key(KeySym sym, bool down) {
    KeyCode code = XKeysymToKeycode(peer_, sym);
    ASSERT_NE(code, 0) << "no key for keysym " << sym;
    XTestFakeKeyEvent(peer_, code, down ? True : False, 0);
  }

  // Types one character of the US layout, with Shift when it needs it.
  void Type(char c) {
    // Letters and digits have key symbols equal to their ASCII codes, so the cast serves for them;
    // the punctuation used here is named.
    KeySym sym = c == ' ' ? XK_space : c == '\'' ? XK_apostrophe : c == '!' ? XK_exclam : c == ',' ? XK_comma
                                                                                        : static_cast<KeySym>(c);
    KeyCode code = XKeysymToKeycode(peer_, sym);
    ASSERT_NE(code, 0);
    // Level 0 is what the key gives without modifiers. For 'H' the key code found is that of the h
    // key, whose level 0 is XK_h and differs from XK_H, so Shift is held; for '5' level 0 is the
    // wanted symbol and no Shift is pressed.
    bool shift = XkbKeycodeToKeysym(peer_, code, 0, 0) != sym;
    if (shift) Key(XK_Shift_L, true);
    XTestFakeKeyEvent(peer_, code, True, 0);
    XTestFakeKeyEvent(peer_, code, False, 0);
    if (shift) Key(XK_Shift_L, false);
  }

  // Shared by the suite, whereas peer_ and made_ belong to the fixture object that is made anew
  // for each test.
  static inline bool installed_ = false;
  Display* peer_ = nullptr;
  std::vector<HWND> made_;
};

// The same client point is clicked with and without a frame. For the frameless window at (200,
// 150) client (10, 10) is screen (210, 160); the captioned one shows that the frame is taken off
// the click's coordinates but not off the wheel's.
TEST_F(X11Test, ClickAndWheelArriveInClientCoordinates) {
  struct Case {
    const char* name;
    DWORD style;
  } cases[] = {{"frameless", WS_POPUP}, {"captioned", WS_OVERLAPPEDWINDOW}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    HWND h = Make(c.style, RECT{200, 150, 600, 450});
    POINT at{10, 10};
    ASSERT_TRUE(ClientToScreen(h, &at));
    XTestFakeMotionEvent(peer_, -1, at.x, at.y, 0);
    // Button 1 is the left button and button 5 is a wheel step down; X reports a wheel notch as a
    // press and a release. The wheel comes last, so once its message is in the log the click's
    // messages are there too.
    XTestFakeButtonEvent(peer_, 1, True, 0);
    XTestFakeButtonEvent(peer_, 1, False, 0);
    XTestFakeButtonEvent(peer_, 5, True, 0);
    XTestFakeButtonEvent(peer_, 5, False, 0);
    ASSERT_TRUE(WaitFor(WM_MOUSEWHEEL));
    auto downs = Only(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, h);
    EXPECT_EQ(downs[0].lparam, MAKELPARAM(10, 10));
    ASSERT_EQ(Only(WM_LBUTTONUP).size(), 1u);
    auto wheels = Only(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(static_cast<short>(HIWORD(wheels[0].wparam)), -120);  // a notch towards the user
    EXPECT_EQ(wheels[0].lparam, MAKELPARAM(at.x, at.y));           // the wheel carries screen coordinates
    // Both windows use the same rectangle, so the first has to go before the next case clicks
    // there.
    DestroyWindow(h);
  }
}

// Characters come from the server's keyboard layout and its input method
// (dead keys compose there); the built-in layouts play no part.
TEST_F(X11Test, TypedTextArrivesAsCharacters) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  // The spare key codes are used in the order of this list. They give the test keys for symbols
  // that Type cannot reach, and spare must outlive the typing below.
  SpareKeys spare(peer_, {XK_dead_acute, XK_eacute, XK_Cyrillic_a});
  ASSERT_EQ(spare.size(), 3u);
  const KeyCode dead = spare[0], eacute = spare[1], cyrillic = spare[2];
  auto tap = [&](KeyCode code) {
    XTestFakeKeyEvent(peer_, code, True, 0);
    XTestFakeKeyEvent(peer_, code, False, 0);
  };
  struct Case {
    const char* name;
    std::function<void()> typing;
    std::u16string chars;
    bool needs_input_method;
  } cases[] = {
      {"plain and shifted keys", [&] { for (char c : std::string("Hi, 5!")) Type(c); }, u"Hi, 5!", false},
      // The international built-in layout would make ' a dead key; X's does not.
      {"the built-in layout has no say",
       [&] {
         // The layout is switched inside the case, after the log was cleared; the end of the loop
         // switches it back for the following cases.
         SetKeyboardLayout(KeyboardLayout::UnitedStatesInternational);
         Type('\'');
         Type('e');
       },
       u"'e", false},
      {"keys beyond Latin letters", [&] { tap(eacute); tap(cyrillic); }, u"\u00e9\u0430", false},
      {"a dead key composes with the next key, and with a space gives the accent",
       [&] {
         // The first pair composes to U+00E9. The second pair, the accent followed by a space,
         // gives the apostrophe character, so four key strokes yield two characters.
         tap(dead);
         Type('e');
         tap(dead);
         Type(' ');
       },
       u"\u00e9'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded as a failure instead of a skip, so a display without an input method is noticed
    // while the remaining cases still run.
    if (c.needs_input_method && !x11::InputMethodActive()) {
      ADD_FAILURE() << "the display has no input method to compose with";
      continue;
    }
    Log().clear();
    c.typing();
    // Return marks the end of the typing: keys arrive in order, so when its release is in the log
    // the characters before it are there as well.
    Key(XK_Return, true);
    Key(XK_Return, false);
    // WaitFor is content with the first key release, which may belong to an earlier letter. The
    // lambda then keeps pumping until the release of Return itself is found, for at most 100
    // rounds, and gives false if it does not come.
    ASSERT_TRUE(WaitFor(WM_KEYUP) && [&] {
      for (int i = 0; i < 100; ++i) {
        for (const auto& s : Only(WM_KEYUP))
          if (s.wparam == VK_RETURN) return true;
        Settle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      }
      return false;
    }());
    std::u16string got;
    // The carriage return comes from the marker key and is no part of the case's text.
    for (const auto& s : Only(WM_CHAR))
      if (s.wparam != L'\r') got.push_back(static_cast<char16_t>(s.wparam));
    EXPECT_EQ(got, c.chars);
    for (const auto& s : Only(WM_CHAR)) EXPECT_EQ(s.hwnd, h);
    // Needed by the next case, which expects the plain layout, and by later tests, as the setting
    // is not tied to this window.
    SetKeyboardLayout(KeyboardLayout::UnitedStates);
  }
}

// AltGr is Ctrl+Alt to the window layer: keys typed with it are no system keys.
TEST_F(X11Test, AltGrIsControlAndAltAndKeepsKeysOrdinary) {
  // One physical key is expected to give two key messages, Control then Alt on the way down and
  // the reverse on the way up, around an ordinary A. The expected list therefore has six entries
  // for two keys pressed.
  Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  SpareKeys spare(peer_, {XK_ISO_Level3_Shift});
  ASSERT_EQ(spare.size(), 1u);
  XTestFakeKeyEvent(peer_, spare[0], True, 0);
  Key(XK_a, true);
  Key(XK_a, false);
  XTestFakeKeyEvent(peer_, spare[0], False, 0);
  ASSERT_TRUE(WaitFor(WM_KEYUP));
  // Three releases are due (A, Alt, Control) and the wait above returns at the first, so pumping
  // goes on until all three are logged or the rounds run out.
  for (int i = 0; i < 50 && Only(WM_KEYUP).size() < 3; ++i) WaitFor(WM_NULL);
  std::vector<std::pair<UINT, WPARAM>> keys;
  // The log is walked as a whole instead of through Only, because the order between presses and
  // releases matters. The system variants are collected too, so a key wrongly sent as
  // WM_SYSKEYDOWN shows up in the comparison.
  for (const auto& s : Log())
    if (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP || s.msg == WM_SYSKEYDOWN || s.msg == WM_SYSKEYUP)
      keys.emplace_back(s.msg, s.wparam);
  EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_CONTROL},
                                                        {WM_KEYDOWN, VK_MENU},
                                                        {WM_KEYDOWN, 'A'},
                                                        {WM_KEYUP, 'A'},
                                                        {WM_KEYUP, VK_MENU},
                                                        {WM_KEYUP, VK_CONTROL}}));
  EXPECT_TRUE(Only(WM_SYSCHAR).empty());
}

// The description of each key message taken, as a message hook reads it.
struct DescribedKey {
  UINT message;
  WPARAM key;
  DisplayKey display;
};
// A hook procedure is a plain function with no place for a context pointer, so it hands its
// findings to the test through this shared list. The test empties it before each case.
std::vector<DescribedKey>& DescribedKeys() {
  static std::vector<DescribedKey> keys;
  return keys;
}
// A message may be looked at without being taken and then be seen by the hook again; the PM_REMOVE
// test records it just when it leaves the queue. Messages for which GetDisplayKey has no
// description are left out, and display is not read for them.
LRESULT RecordDisplayKey(int code, WPARAM remove, LPARAM message) {
  const auto* msg = reinterpret_cast<const MSG*>(message);
  DisplayKey display;
  if (code == HC_ACTION && (remove & PM_REMOVE) && GetDisplayKey(msg, &display))
    DescribedKeys().push_back({msg->message, msg->wParam, display});
  return 0;
}

// Keys carry the server's own description: the keypad's Enter is KP_Enter
// though the window layer sees VK_RETURN, Insert is Insert, and a shifted
// letter is its capital with the Shift state.
TEST_F(X11Test, KeysCarryTheServersKeySymbolKeyCodeAndModifiers) {
  Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  // Bound to this thread, whose queue Pump empties. It is removed at the end of the test so that
  // later tests do not add to the list.
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &RecordDisplayKey, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  struct Case {
    // sym is the key pressed, key the virtual key the window layer reports and told the symbol the
    // description must carry. The keypad's Enter and Return share VK_RETURN and differ in told;
    // the last row presses the t key with Shift and expects XK_T.
    KeySym sym;
    bool shift;
    WPARAM key;
    KeySym told;
  } cases[] = {
      {XK_KP_Enter, false, VK_RETURN, XK_KP_Enter},
      {XK_Return, false, VK_RETURN, XK_Return},
      {XK_Insert, false, VK_INSERT, XK_Insert},
      {XK_t, true, 'T', XK_T},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    Log().clear();
    DescribedKeys().clear();
    if (c.shift) Key(XK_Shift_L, true);
    Key(c.sym, true);
    Key(c.sym, false);
    if (c.shift) Key(XK_Shift_L, false);
    ASSERT_TRUE(WaitFor(WM_KEYUP));
    // With Shift there are two releases, the letter's and then Shift's own. Waiting for both keeps
    // a late Shift release from landing in the next case's log.
    for (int i = 0; i < 50 && Only(WM_KEYUP).size() < (c.shift ? 2u : 1u); ++i) WaitFor(WM_NULL);
    const unsigned code = XKeysymToKeycode(peer_, c.sym);
    std::vector<DescribedKey> mine;
    // Drops the messages of Shift itself, which leaves one press and one release of the key under
    // test.
    for (const DescribedKey& d : DescribedKeys())
      if (d.key == c.key) mine.push_back(d);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(mine[1].message, static_cast<UINT>(WM_KEYUP));
    for (const DescribedKey& d : mine) {
      EXPECT_EQ(d.display.keysym, c.told);
      EXPECT_EQ(d.display.keycode, code);
      // Shift goes down before the key and up after it, so the press and the release must both
      // carry the Shift state, and in the unshifted cases neither may.
      EXPECT_EQ((d.display.modifiers & ShiftMask) != 0, c.shift);
    }
  }
  UnhookWindowsHookEx(hook);
}

TEST_F(X11Test, HeldKeyRepeatsWithTheRepeatBit) {
  Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  // The server repeats a held key; a quick repeat keeps the test short.
  unsigned delay = 0, interval = 0;
  // The repeat rate is a setting of the server's keyboard, not of this connection, so the old
  // values are kept and put back.
  XkbGetAutoRepeatRate(peer_, XkbUseCoreKbd, &delay, &interval);
  // First repeat after 30 ms, then one each 30 ms: the three presses waited for below take about
  // 60 ms instead of the usual delay.
  XkbSetAutoRepeatRate(peer_, XkbUseCoreKbd, 30, 30);
  Key(XK_a, true);
  for (int i = 0; i < 100 && Only(WM_KEYDOWN).size() < 3; ++i) {
    Settle();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  // The key is released and the old rate restored before the first assertion, so a failing check
  // cannot leave a key held down or the quick rate in force for later tests.
  Key(XK_a, false);
  XkbSetAutoRepeatRate(peer_, XkbUseCoreKbd, delay, interval);
  ASSERT_TRUE(WaitFor(WM_KEYUP));
  auto downs = Only(WM_KEYDOWN);
  // How many repeats arrive depends on timing, so the test asks for a minimum: one real press and
  // at least two repeats.
  ASSERT_GE(downs.size(), 3u);
  EXPECT_EQ(downs[0].wparam, static_cast<WPARAM>('A'));
  // The bit tells whether the key was down before the message. It must be clear on the first press
  // and set on the ones that follow.
  EXPECT_EQ(downs[0].lparam & KF_REPEAT_BIT, 0);
  for (std::size_t i = 1; i < downs.size(); ++i) EXPECT_NE(downs[i].lparam & KF_REPEAT_BIT, 0);
  // Repeats come as presses only: one release, at the end.
  auto ups = Only(WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wparam, static_cast<WPARAM>('A'));
  EXPECT_NE(ups[0].lparam & KF_UP_BIT, 0);
}

TEST_F(X11Test, PresentedFrameReadsBackFromTheServer) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{300, 200, 700, 500});
  // A row takes 64 * 4 + 16 = 272 bytes, 256 of them pixels. The padding is filled with 0xEE, so
  // code that took the rows as packed would show shifted or foreign pixels from the second row on.
  constexpr int kW = 64, kH = 40, kStride = kW * 4 + 16;  // rows padded past the pixels
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kStride) * kH, 0xEE);
  auto pixel = [](int x, int y) {
    // The colour depends on the position, so a shifted or swapped row, column or channel is found.
    // No channel leaves its byte: x * 4 reaches 252, y * 6 reaches 234 and x + y reaches 102.
    return std::uint32_t(0xFF000000u | (x * 4) << 16 | (y * 6) << 8 | ((x + y) & 0xFF));
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint32_t p = pixel(x, y);
      // The offset is in bytes: the pixel at x = 2, y = 1 starts at 272 + 8 = 280.
      std::memcpy(&frame[static_cast<std::size_t>(y) * kStride + x * 4], &p, 4);
    }
  // Twice: the second frame reuses the buffer the first one made.
  for (int round = 0; round < 2; ++round) ASSERT_TRUE(PresentFrame(h, frame.data(), kW, kH, kStride));
  Settle();
  POINT client{0, 0};
  ASSERT_TRUE(ClientToScreen(h, &client));
  // Taken from the root window at the client area's screen position, so the check covers where the
  // frame appears as well as what it shows.
  XImage* shot = XGetImage(peer_, DefaultRootWindow(peer_), client.x, client.y, kW, kH, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  int wrong = 0;
  // Compares the three colour bytes and ignores the top byte, which an ordinary window does not
  // have to keep. Mismatches are counted, so a bad frame gives one failure instead of one for each
  // of 2560 pixels.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((XGetPixel(shot, x, y) & 0xFFFFFF) != (pixel(x, y) & 0xFFFFFF)) ++wrong;
  XDestroyImage(shot);
  EXPECT_EQ(wrong, 0);
  // A window that has gone takes no frames.
  DestroyWindow(h);
  EXPECT_FALSE(PresentFrame(h, frame.data(), kW, kH, kStride));
}

// A window shrunk by another client (no window manager) keeps its old
// pixels where X leaves them: the next frame of the new size leaves none of
// the old frame anywhere in the window.
TEST_F(X11Test, AFrameAfterAShrinkLeavesNothingOfTheOldFrame) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  // Fills the client area, at the size the window layer holds at that moment, with one colour.
  // Called again after a resize it makes a frame of the new size, provided that the resize has
  // been pumped.
  auto present = [&](std::uint32_t colour) {
    RECT client;
    EXPECT_TRUE(GetClientRect(h, &client));
    const int w = client.right, hh = client.bottom;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(w) * hh, colour);
    EXPECT_TRUE(PresentFrame(h, frame.data(), w, hh, w * 4));
    Settle();
  };
  constexpr std::uint32_t kRed = 0xFFFF0000u;
  present(kRed);
  Log().clear();
  XMoveResizeWindow(peer_, XId(h), 100, 100, 300, 220);
  // Without this wait GetClientRect could still give the old size, and the second frame would
  // cover the old area instead of the new one.
  ASSERT_TRUE(WaitFor(WM_SIZE));
  present(0xFF0000FFu);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(peer_, XId(h), &a));
  // The size comes from the server, not from the client rectangle, so a leftover strip at any edge
  // of the X window is looked at too.
  XImage* shot = XGetImage(peer_, XId(h), 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  int red = 0;
  // The second frame is plain blue, so a red pixel can only come from the first.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if ((XGetPixel(shot, x, y) & 0xFFFFFF) == (kRed & 0xFFFFFF)) ++red;
  XDestroyImage(shot);
  EXPECT_EQ(red, 0) << "pixels of the frame before the shrink";
  DestroyWindow(h);
}

// An exposed window shows its last frame again without a new present: a
// program that finds nothing changed presents nothing.
TEST_F(X11Test, ExposureRestoresTheLastFrame) {
  HWND h = Make(WS_POPUP, RECT{100, 100, 200, 160});
  constexpr int kW = 100, kH = 60;
  constexpr std::uint32_t kGreen = 0xFF00FF00u;
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(kW) * kH, kGreen);
  ASSERT_TRUE(PresentFrame(h, frame.data(), kW, kH, kW * 4));
  Settle();
  // Zero width and height reach to the window's edges. The area is cleared to the window's
  // background, and the True asks the server for an Expose event; from here on the test presents
  // nothing, so green read back below was drawn again by the backend.
  XClearArea(peer_, XId(h), 0, 0, 0, 0, True);
  XSync(peer_, False);
  ASSERT_TRUE(WaitFor(WM_PAINT));
  XImage* shot = XGetImage(peer_, XId(h), 0, 0, kW, kH, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((XGetPixel(shot, x, y) & 0xFFFFFF) != (kGreen & 0xFFFFFF)) ++wrong;
  XDestroyImage(shot);
  EXPECT_EQ(wrong, 0);
  DestroyWindow(h);
}

TEST_F(X11Test, WindowIconsBecomeTheIconPropertyInStraightArgb) {
  // Two pixels: opaque blue, and red at half coverage (premultiplied 0x80).
  const std::uint8_t pixels[] = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x80, 0x80};
  // The bytes are in the order blue, green, red, alpha: FF 00 00 FF is opaque blue and 00 00 80 80
  // is red at half coverage.
  ASSERT_TRUE(RegisterIconResource(7101, 2, 1, pixels));
  auto icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(7101), IMAGE_ICON, 0, 0, LR_SHARED));
  ASSERT_NE(icon, nullptr);
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 300, 200});
  Atom property = XInternAtom(peer_, "_NET_WM_ICON", False);
  auto read = [&] {
    // The property is written on the backend's connection and read on the peer's; settling first
    // makes sure that the write has reached the server before the read.
    Settle();
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for at most 64 values, enough for the four expected here. A missing property also
    // reports success but leaves data null, which gives an empty list.
    if (XGetWindowProperty(peer_, XId(h), property, 0, 64, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      // Format 32 arrives as longs, sign-extended: the value is the low 32 bits.
      auto* longs = reinterpret_cast<long*>(data);
      for (unsigned long i = 0; i < items; ++i) values.push_back(static_cast<unsigned long>(longs[i]) & 0xFFFFFFFFul);
      XFree(data);
    }
    return values;
  };
  SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // The property holds width, height and then the pixels. The half-covered red is divided by its
  // alpha again: 0x80 * 255 / 0x80 = 0xFF, hence 0x80FF0000, while the opaque pixel stays as it
  // was.
  EXPECT_EQ(read(), (std::vector<unsigned long>{2, 1, 0xFF0000FF, 0x80FF0000}));
  SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION)));
  EXPECT_TRUE(read().empty()) << "a standard icon has no pixels to show";
}

TEST_F(X11Test, LayeredClickThroughWindowKeepsItsAlphaAndLetsClicksPass) {
  HWND below = Make(WS_POPUP, RECT{100, 100, 400, 300});
  HWND chip = Make(WS_POPUP, RECT{150, 150, 250, 200}, nullptr,
                   WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE, SW_SHOWNOACTIVATE);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(peer_, XId(chip), &a));
  // A depth of 32 leaves room for an alpha byte next to the 24 colour bits; the comparison of
  // whole pixels below depends on it.
  EXPECT_EQ(a.depth, 32);
  constexpr int kW = 100, kH = 50;
  std::vector<std::uint32_t> frame(kW * kH);
  // Half-covered and fully transparent pixels take turns, so alpha that is dropped or made uniform
  // changes at least every second pixel.
  for (int i = 0; i < kW * kH; ++i) frame[i] = i % 2 ? 0x80402010u : 0x00000000u;  // premultiplied
  ASSERT_TRUE(PresentFrame(chip, frame.data(), kW, kH, kW * 4));
  Settle();
  XImage* shot = XGetImage(peer_, XId(chip), 0, 0, kW, kH, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  int wrong = 0;
  // Unlike the tests of opaque windows this one compares without a mask, because the alpha byte is
  // what must survive.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (XGetPixel(shot, x, y) != frame[y * kW + x]) ++wrong;
  XDestroyImage(shot);
  EXPECT_EQ(wrong, 0);
  // The server finds the window below under the chip.
  XTestFakeMotionEvent(peer_, -1, 200, 175, 0);
  XSync(peer_, False);
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  // child is the root's direct child that the server finds under the pointer. With no window
  // manager's frame in between, that is the program's own window and can be compared with its X
  // id.
  XQueryPointer(peer_, DefaultRootWindow(peer_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(child, XId(below));
  XTestFakeButtonEvent(peer_, 1, True, 0);
  XTestFakeButtonEvent(peer_, 1, False, 0);
  ASSERT_TRUE(WaitFor(WM_LBUTTONUP));
  EXPECT_EQ(Only(WM_LBUTTONUP)[0].hwnd, below);
}

TEST_F(X11Test, StandardCursorsShowTheirShapes) {
  HWND h = Make(WS_POPUP, RECT{100, 100, 400, 300});
  // The server shows the cursor of the window under the pointer, so the pointer has to be inside h
  // before a shape can be read.
  XTestFakeMotionEvent(peer_, -1, 200, 200, 0);
  Settle();
  // The server's cursor image (size, hot spot, pixels) where the pointer is.
  auto on_screen = [&] {
    XFixesCursorImage* image = XFixesGetCursorImage(peer_);
    // Size and hot spot go in front of the pixels, so one comparison of two vectors also tells
    // apart cursors that differ in nothing but these.
    std::vector<unsigned long> pixels{image->width, image->height, image->xhot, image->yhot};
    pixels.insert(pixels.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return pixels;
  };
  auto shown = [&](LPCWSTR id) {
    SetCursor(LoadCursorW(nullptr, id));
    Settle();
    return on_screen();
  };
  auto arrow = shown(IDC_ARROW);
  auto beam = shown(IDC_IBEAM);
  auto hand = shown(IDC_HAND);
  EXPECT_NE(arrow, beam);
  EXPECT_NE(arrow, hand);
  EXPECT_NE(beam, hand);
  EXPECT_EQ(shown(IDC_IBEAM), beam);
  // A window made later shows the cursor already set.
  DestroyWindow(h);
  // The new window is made without a SetCursor after it. The last shape set was the beam, which
  // must therefore appear on it too.
  Make(WS_POPUP, RECT{100, 100, 400, 300});
  XTestFakeMotionEvent(peer_, -1, 210, 200, 0);
  Settle();
  EXPECT_EQ(on_screen(), beam);
  // The cursor set carries over to windows made later, as just checked, so the arrow is put back
  // for the tests that follow.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(X11Test, CursorMadeFromPixelsShowsThemWithItsHotSpot) {
  HWND h = Make(WS_POPUP, RECT{100, 100, 400, 300});
  XTestFakeMotionEvent(peer_, -1, 200, 200, 0);
  // 3 x 2 premultiplied BGRA: opaque red, green, blue; then half-covered
  // white, transparent, opaque black.
  const std::uint32_t argb[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80808080, 0x00000000, 0xFF000000};
  // The hot spot (2, 1) is the last pixel of the 3 by 2 image, so swapped coordinates or a hot
  // spot left at the origin are noticed.
  HCURSOR cursor = testing::CursorFromPixels(3, 2, argb, 2, 1);  // little-endian words are BGRA bytes
  ASSERT_NE(cursor, nullptr);
  for (int round = 0; round < 2; ++round) {  // made once, shown again from the handle
    SCOPED_TRACE(round);
    SetCursor(cursor);
    Settle();
    XFixesCursorImage* image = XFixesGetCursorImage(peer_);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->xhot, 2);
    EXPECT_EQ(image->yhot, 1);
    std::vector<std::uint32_t> shown;
    // XFixes hands out each pixel in an unsigned long, which may be 64 bits wide; the pixel is in
    // the low 32. Its pixels are premultiplied ARGB like the ones given in, so they compare
    // without conversion.
    for (int i = 0; i < image->width * image->height; ++i) shown.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    EXPECT_EQ(shown, std::vector<std::uint32_t>(std::begin(argb), std::end(argb)));
    XFree(image);
    // Going back to the arrow makes the second round a real change of cursor. It also means that
    // the cursor is no longer the current one when it is destroyed at the end.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Settle();
  }
  DestroyWindow(h);
  DestroyCursor(cursor);
}

// The dark frame a window asks for (its immersive dark mode) is the dark
// variant of the theme window managers read for their decorations.
TEST_F(X11Test, ADarkFrameIsTheDarkThemeVariant) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 400, 300});
  const Atom variant = XInternAtom(peer_, "_GTK_THEME_VARIANT", False);
  // Turns the property into one string that covers three things: "(none)" when it is absent, its
  // text when it is there, and a note behind the text when its type is wrong. A single comparison
  // then checks presence, value and type.
  auto read = [&] {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text = "(none)";
    if (XGetWindowProperty(peer_, XId(h), variant, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      text = std::string(reinterpret_cast<const char*>(data), count) + (type == XInternAtom(peer_, "UTF8_STRING", False)
                                                                            ? ""
                                                                            : " (not UTF8_STRING)");
    }
    if (data) XFree(data);
    return text;
  };
  EXPECT_EQ(read(), "(none)");
  // On, off, on again: switching off has to remove the property, as an empty or different text
  // would not read as "(none)", and the last step shows that it can come back.
  for (BOOL dark : {TRUE, FALSE, TRUE}) {
    ASSERT_EQ(DwmSetWindowAttribute(h, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark), S_OK);
    Settle();
    EXPECT_EQ(read(), dark ? "dark" : "(none)");
  }
}

TEST_F(X11Test, CloseRequestFromTheWindowManagerArrivesAsClose) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 400, 300});
  XEvent ev{};
  // The form in which a window manager asks for a close: type WM_PROTOCOLS, format 32, and the
  // WM_DELETE_WINDOW atom as the first long.
  ev.xclient.type = ClientMessage;
  ev.xclient.window = XId(h);
  ev.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the backend, whatever events it has selected.
  XSendEvent(peer_, XId(h), False, NoEventMask, &ev);
  ASSERT_TRUE(WaitFor(WM_CLOSE));
  EXPECT_EQ(Only(WM_CLOSE)[0].hwnd, h);
}

TEST_F(X11Test, ExposureRepaintsAndOutsideMovesReachTheWindow) {
  HWND h = Make(WS_POPUP, RECT{100, 100, 400, 300});
  // The window was just made and may have paint messages behind it. Validating it and clearing the
  // log leaves the exposure below as the cause of the WM_PAINT waited for.
  ValidateRect(h, nullptr);
  Log().clear();
  XClearArea(peer_, XId(h), 0, 0, 0, 0, True);
  EXPECT_TRUE(WaitFor(WM_PAINT));
  XMoveResizeWindow(peer_, XId(h), 250, 260, 320, 180);
  ASSERT_TRUE(WaitFor(WM_WINDOWPOSCHANGED));
  RECT r;
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 260);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 180);
}

// Sizes the program asks for in a row reach the server before the answer to
// the first comes back: that answer is the program's own, not someone else's
// change, so the window settles at the last size instead of going back and
// forth between the two. Another client's change made after them still
// reaches the window; one made before them is replaced by them.
TEST_F(X11Test, ResizesInARowSettleAtTheLastAndOutsideResizesStillArrive) {
  // When the other client's resize reaches the server, compared with the program's two: not at
  // all, ahead of them, or behind them.
  enum class Outside { Never, Before, After };
  struct Case {
    const char* name;
    Outside outside;  // when another client resizes the window, if it does
    RECT last;
    // The program's own sizes, 500 by 350 and 640 by 360, make two. A foreign size set before them
    // is overtaken and adds none; one set after them adds a third, 256 by 128.
    std::size_t sizes;  // WM_SIZE messages: one for each size the window took
  } cases[] = {
      {"the program's own sizes", Outside::Never, RECT{140, 130, 780, 490}, 2},
      {"another client's size, then the program's", Outside::Before, RECT{140, 130, 780, 490}, 2},
      {"the program's sizes, then another client's", Outside::After, RECT{300, 200, 556, 328}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(WS_POPUP, RECT{100, 100, 400, 300});
    x11::NativeWindow native;
    ASSERT_TRUE(x11::NativeHandles(h, &native));
    Log().clear();
    // The server handles the other client's request, and its event waits
    // unread while the program asks for its sizes.
    if (c.outside == Outside::Before) {
      // The server has carried this out when XSync returns, but nothing is pumped before the
      // SetWindowPos calls. The window layer thus asks for its sizes without having seen this one.
      XMoveResizeWindow(peer_, XId(h), 300, 200, 256, 128);
      XSync(peer_, False);
    }
    // The second call gives the final rectangle of the first two cases: 140 + 640 = 780 and 130 +
    // 360 = 490.
    SetWindowPos(h, nullptr, 120, 110, 500, 350, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(h, nullptr, 140, 130, 640, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    if (c.outside == Outside::After) {
      // Syncs the backend's own connection, not the peer's. Requests on two connections have no
      // order between them, so this makes sure that the program's sizes are handled before the
      // peer's resize is sent.
      XSync(static_cast<Display*>(native.display), False);
      XMoveResizeWindow(peer_, XId(h), 300, 200, 256, 128);
    }
    // Each round lets the server answer and the window react; a window that
    // goes back and forth keeps resizing in every round.
    for (int round = 0; round < 10; ++round) {
      Settle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    auto sizes = Only(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().lparam, MAKELPARAM(c.last.right - c.last.left, c.last.bottom - c.last.top));
    EXPECT_EQ(sizes.size(), c.sizes);
    // A second look with an empty log: a window that has settled gets no further WM_SIZE, while
    // one that swings between two sizes would log some in these rounds.
    Log().clear();
    for (int round = 0; round < 5; ++round) {
      Settle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    EXPECT_TRUE(Only(WM_SIZE).empty()) << "the window kept resizing";
    RECT r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    EXPECT_EQ(r.left, c.last.left);
    EXPECT_EQ(r.top, c.last.top);
    EXPECT_EQ(r.right, c.last.right);
    EXPECT_EQ(r.bottom, c.last.bottom);
    // Asks the server as well, since the window layer's rectangle could be right while the X
    // window has another size.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(peer_, XId(h), &a));
    EXPECT_EQ(a.width, c.last.right - c.last.left);
    EXPECT_EQ(a.height, c.last.bottom - c.last.top);
    DestroyWindow(h);
  }
}

TEST_F(X11Test, FullscreenAndMaximizedWindowsTakeTheirGeometryWithoutAWindowManager) {
  int sw = DisplayWidth(peer_, DefaultScreen(peer_)), sh = DisplayHeight(peer_, DefaultScreen(peer_));
  struct Case {
    const char* name;
    DWORD style;
    RECT rect;
    int show;
  } cases[] = {
      {"frameless on the monitor", WS_POPUP, RECT{0, 0, sw, sh}, SW_SHOW},
      {"maximized", WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400}, SW_MAXIMIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Make(c.style, c.rect, nullptr, 0, c.show);
    // The rectangle the window layer claims is taken as the expected one, and the server's
    // geometry is compared with it. The check below keeps this from passing on a wrong claim: the
    // popup must be as wide as the screen, and the maximized window wider than the 400 it was made
    // with.
    RECT expected;
    ASSERT_TRUE(GetWindowRect(h, &expected));
    if (c.style == WS_POPUP) EXPECT_EQ(expected.right - expected.left, sw);
    else EXPECT_GT(expected.right - expected.left, 400);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(peer_, XId(h), &a));
    EXPECT_EQ(a.map_state, IsViewable);
    ::Window child;
    // The position in the attributes is relative to the parent window, so the window's origin is
    // translated to the root to get screen coordinates.
    int x = -1, y = -1;
    XTranslateCoordinates(peer_, XId(h), DefaultRootWindow(peer_), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, expected.left);
    EXPECT_EQ(y, expected.top);
    EXPECT_EQ(a.width, expected.right - expected.left);
    EXPECT_EQ(a.height, expected.bottom - expected.top);
    DestroyWindow(h);
  }
}

TEST_F(X11Test, AnotherApplicationTakingTheFocusDeactivatesThisOne) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  ASSERT_EQ(GetForegroundWindow(), h);
  ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 600, 100, 200, 200, 0, 0, 0);
  // Must come before the focus request: X refuses the focus to a window that is not viewable.
  XMapWindow(peer_, other);
  XSetInputFocus(peer_, other, RevertToParent, CurrentTime);
  ASSERT_TRUE(WaitFor(WM_ACTIVATEAPP));
  EXPECT_EQ(Only(WM_ACTIVATEAPP).back().wparam, static_cast<WPARAM>(FALSE));
  // The foreground window belongs to another client now, and the window layer has no handle for
  // it.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // The deactivation is still in the log and is the same message as the activation waited for
  // next; without clearing, WaitFor would return at once.
  Log().clear();
  XSetInputFocus(peer_, XId(h), RevertToParent, CurrentTime);
  ASSERT_TRUE(WaitFor(WM_ACTIVATEAPP));
  EXPECT_EQ(Only(WM_ACTIVATEAPP).back().wparam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(GetForegroundWindow(), h);
  XDestroyWindow(peer_, other);
}

TEST_F(X11Test, DpiFollowsTheXResources) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  ASSERT_EQ(GetDpiForWindow(h), 96u);  // Xvfb sets no resources
  Atom resources = XInternAtom(peer_, "RESOURCE_MANAGER", False);
  // Replaces the whole resource text on the root window, where X clients look for such settings. A
  // case therefore does not inherit lines from the one before it.
  auto set = [&](const std::string& text) {
    XChangeProperty(peer_, DefaultRootWindow(peer_), resources, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  };
  struct Case {
    const char* resources;
    UINT dpi;
  } cases[] = {
      {"Xft.antialias:\t1\nXft.dpi:\t144\n", 144},
      {"Xft.dpi: 120.4\n", 120},
      {"Xft.dpi: 9000\n", 96},   // out of bounds: ignored
      {"Xft.dpi: lots\n", 96},   // not a number: ignored
      {"NotXft.dpi: 144\n", 96}, // another resource
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resources);
    Log().clear();
    set(c.resources);
    // Polls the value instead of waiting for a message, because a case may leave the value
    // unchanged: the expected values run 144, 120, 96, 96, 96, and the last two steps bring no new
    // one.
    for (int i = 0; i < 100 && GetDpiForWindow(h) != c.dpi; ++i) {
      Settle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_EQ(GetDpiForWindow(h), c.dpi);
  }
  set("Xft.dpi: 192\n");
  ASSERT_TRUE(WaitFor(WM_DPICHANGED));
  EXPECT_EQ(LOWORD(Only(WM_DPICHANGED).back().wparam), 192);
  // Without the resource the value falls back to 96. Clearing the log after this request loses
  // nothing, as nothing is pumped before the WaitFor.
  XDeleteProperty(peer_, DefaultRootWindow(peer_), resources);
  Log().clear();
  ASSERT_TRUE(WaitFor(WM_DPICHANGED));
  EXPECT_EQ(GetDpiForWindow(h), 96u);
}

// A burst of colour-profile changes (a large profile and a small one in turn,
// keys typed among them) costs one read of the profile and one display change
// for all the changes a pump finds; the keys arrive and the profile read is
// the last one set. A display change of another kind reads no profile again.
TEST_F(X11Test, ABurstOfColourProfileChangesIsReadOnceAndKeysStillArrive) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  const Atom icc = XInternAtom(peer_, "_ICC_PROFILE", False);
  const ::Window root = DefaultRootWindow(peer_);
  auto set = [&](const std::vector<unsigned char>& bytes) {
    XChangeProperty(peer_, root, icc, XA_CARDINAL, 8, PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
  };
  // Reads the profile through the window layer, as a program would; an empty vector stands for no
  // profile.
  auto primary_profile = [] {
    std::vector<BYTE> bytes;
    GetMonitorColorProfile(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &bytes);
    return bytes;
  };
  // Counts the messages of this one window, so the result is the number of display changes and not
  // that number times the windows there are.
  auto display_changes = [h] {
    std::size_t n = 0;
    for (const auto& s : Only(WM_DISPLAYCHANGE)) n += s.hwnd == h ? 1 : 0;
    return n;
  };
  std::vector<unsigned char> large(4u << 20), small(3144);
  // i * 7 alone repeats its bytes every 256, so 4096-byte blocks would all be alike. The added i
  // >> 12 makes neighbouring blocks differ, and pieces lost or joined in the wrong order would
  // show.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<unsigned char>(255 - i % 251);
  Log().clear();
  const unsigned long reads_before = x11::ColorProfileReads();
  const std::string typed = "burst";
  // Nothing is pumped inside the loop, so the 300 changes pile up for the one Settle below. Even
  // rounds set the large profile and odd ones the small; the last round is 299, which is why the
  // small one is expected at the end.
  for (int i = 0; i < 300; ++i) {
    set(i % 2 == 0 ? large : small);
    // Holds for i = 30, 90, 150, 210 and 270, and i / 60 then gives 0 to 4: the five letters are
    // spread through the burst in order.
    if (i % 60 == 30) Type(typed[static_cast<std::size_t>(i / 60)]);
  }
  Settle();
  EXPECT_EQ(x11::ColorProfileReads() - reads_before, 1u);
  EXPECT_EQ(display_changes(), 1u);
  std::string got;
  for (const auto& s : Only(WM_CHAR))
    if (s.hwnd == h) got.push_back(static_cast<char>(s.wparam));
  EXPECT_EQ(got, typed);
  // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of bytes.
  EXPECT_TRUE(primary_profile() == std::vector<BYTE>(small.begin(), small.end()));

  // The DPI changes: the display changes again, the profile is not read again.
  const unsigned long reads_after = x11::ColorProfileReads();
  const Atom resources = XInternAtom(peer_, "RESOURCE_MANAGER", False);
  const std::string dpi = "Xft.dpi: 120\n";
  Log().clear();
  XChangeProperty(peer_, root, resources, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(dpi.data()), static_cast<int>(dpi.size()));
  ASSERT_TRUE(WaitFor(WM_DISPLAYCHANGE));
  EXPECT_EQ(x11::ColorProfileReads(), reads_after);
  EXPECT_TRUE(primary_profile() == std::vector<BYTE>(small.begin(), small.end()));

  // Both properties sit on the root window and would outlive this test's windows, so they are
  // removed for the tests after it.
  XDeleteProperty(peer_, root, resources);
  XDeleteProperty(peer_, root, icc);
  Log().clear();
  ASSERT_TRUE(WaitFor(WM_DISPLAYCHANGE));
  // Two properties were deleted, and the display change waited for above may stem from the
  // resolution alone. The loop gives the removal of the profile time to arrive as well.
  for (int i = 0; i < 100 && !primary_profile().empty(); ++i) Settle();
  EXPECT_TRUE(primary_profile().empty());
}

TEST_F(X11Test, TheMonitorsRefreshRateIsTheRateRandrReports) {
  XRRScreenConfiguration* config = XRRGetScreenInfo(peer_, DefaultRootWindow(peer_));
  ASSERT_NE(config, nullptr);
  // The expected rate is asked of the server over the peer's connection, so the test holds for
  // whatever rate the display runs at.
  short reported = XRRConfigCurrentRate(config);
  XRRFreeScreenConfigInfo(config);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  // The monitor's device name links the two calls: it is filled in here and names the display
  // whose current mode is read next.
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmDisplayFrequency, static_cast<DWORD>(reported));
}

TEST_F(X11Test, OwnedPopupNeverTakesTheFocus) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  HWND popup = Make(WS_POPUP, RECT{150, 150, 250, 200}, owner, WS_EX_NOACTIVATE, SW_SHOWNOACTIVATE);
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(peer_, &focus, &revert);
  EXPECT_EQ(focus, XId(owner));
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(peer_, XId(popup), &a));
  // Window managers leave override-redirect windows alone, so none will give the popup the focus
  // or a frame.
  EXPECT_TRUE(a.override_redirect);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_EQ(GetForegroundWindow(), owner);
  // A click on the popup reaches it without moving the focus.
  XTestFakeMotionEvent(peer_, -1, 160, 160, 0);
  XTestFakeButtonEvent(peer_, 1, True, 0);
  XTestFakeButtonEvent(peer_, 1, False, 0);
  ASSERT_TRUE(WaitFor(WM_LBUTTONUP));
  EXPECT_EQ(Only(WM_LBUTTONUP)[0].hwnd, popup);
  // Asked of the server again, since the click could have moved the X focus without the window
  // layer taking notice.
  XGetInputFocus(peer_, &focus, &revert);
  EXPECT_EQ(focus, XId(owner));
}

struct ClipCase {
  // One row serves both directions: text or files is what the program holds, depending on format,
  // and wire is the same content as the other client sees it under target.
  const char* name;
  UINT format;
  std::wstring text;                // CF_UNICODETEXT
  std::vector<std::wstring> files;  // CF_HDROP
  const char* target;               // what xclip asks for or offers
  std::string wire;                 // the bytes between the programs
};

// The first wire text is split after \x9f because a following e would be read as one more hex
// digit of the escape. In the file list a space becomes %20, U+00E9 becomes its two UTF-8 bytes
// %C3%A9, and each address ends with a carriage return and line feed.
const ClipCase kClipCases[] = {
    {"text", CF_UNICODETEXT, L"Gr\u00fc\u00dfe, \u732b!", {}, "UTF8_STRING", "Gr\xc3\xbc\xc3\x9f" "e, \xe7\x8c\xab!"},
    {"files", CF_HDROP, L"", {L"/tmp/a b", L"/tmp/\u00e9"}, "text/uri-list",
     "file:///tmp/a%20b\r\nfile:///tmp/%C3%A9\r\n"},
};

std::vector<std::wstring> FilesOn(HANDLE block) {
  std::vector<std::wstring> out;
  auto drop = static_cast<HDROP>(block);
  // The index 0xFFFFFFFF asks for the number of files instead of a name. In the loop the call
  // returns the length without the terminator, which is why name is copied with n.
  UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t name[260];
    UINT n = DragQueryFileW(drop, i, name, 260);
    out.emplace_back(name, n);
  }
  return out;
}

TEST_F(X11Test, ClipboardReachesAnotherClient) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = c.format == CF_HDROP ? CreateFileDropBlock(c.files) : nullptr;
    if (c.format == CF_UNICODETEXT) {
      // Text on this clipboard is in 16-bit units, while wchar_t may be 32 bits wide on this
      // platform. The block is sized by wchar_t and thus large enough either way, with one more
      // unit for the terminator.
      block = GlobalAlloc(GMEM_MOVEABLE, (c.text.size() + 1) * sizeof(wchar_t));
      auto* units = static_cast<std::uint8_t*>(GlobalLock(block));
      // Runs one past the text to write the terminating zero. Each unit is stored low byte first:
      // U+732B becomes 0x2B, 0x73.
      for (std::size_t i = 0; i <= c.text.size(); ++i) {
        wchar_t u = i < c.text.size() ? c.text[i] : 0;
        units[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
        units[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
      }
      GlobalUnlock(block);
    }
    // From here on the clipboard owns the block, so the test does not free it.
    ASSERT_NE(SetClipboardData(c.format, block), nullptr);
    ASSERT_TRUE(CloseClipboard());
    Xclip child = StartXclip({"-o", "-t", c.target});
    close(child.to_child);
    int status = 0;
    bool ended = false;
    // Waiting for the child must not block: xclip's request is answered by this very process while
    // it pumps, and a plain waitpid would leave the two waiting for each other. The bound is 200
    // waits of 10 ms, about 2 s.
    for (int i = 0; i < 200 && !ended; ++i) {
      Settle();  // the program answers the request while it pumps
      ended = waitpid(child.pid, &status, WNOHANG) == child.pid;
      if (!ended) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (!ended) {
      // A child that got no answer is ended and reaped here. Its output pipe closes with it, so
      // ReadAll below comes to an end in this case too.
      kill(child.pid, SIGTERM);
      waitpid(child.pid, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(ReadAll(child.from_child), c.wire);
    close(child.from_child);
  }
}

TEST_F(X11Test, ClipboardComesFromAnotherClient) {
  Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    ::Window before = XGetSelectionOwner(peer_, clipboard);
    // With -quiet xclip stays in the foreground, so child.pid remains the process that holds the
    // selection and can be ended below.
    Xclip child = StartXclip({"-i", "-quiet", "-t", c.target});
    ASSERT_EQ(write(child.to_child, c.wire.data(), c.wire.size()), static_cast<ssize_t>(c.wire.size()));
    // The end of the input tells xclip that the content is complete; it takes the selection after
    // that, and the loop below waits for the owner to change.
    close(child.to_child);
    for (int i = 0; i < 200 && XGetSelectionOwner(peer_, clipboard) == before; ++i) usleep(10000);
    EXPECT_TRUE(IsClipboardFormatAvailable(c.format));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(c.format);
    ASSERT_NE(data, nullptr);
    if (c.format == CF_UNICODETEXT) {
      // 16-bit units, terminated.
      const auto* units = static_cast<const std::uint8_t*>(GlobalLock(data));
      std::wstring got;
      // Takes two bytes at a time, low byte first, and stops at a unit that is zero in both. The
      // size check keeps the loop inside the block should the terminator be absent.
      for (std::size_t i = 0; i + 1 < GlobalSize(data) && (units[i] | units[i + 1]); i += 2)
        got.push_back(static_cast<wchar_t>(units[i] | units[i + 1] << 8));
      GlobalUnlock(data);
      EXPECT_EQ(got, c.text);
    } else {
      EXPECT_EQ(FilesOn(data), c.files);
    }
    // Closed before xclip is ended, so the data has been read and compared while its owner is
    // still there.
    CloseClipboard();
    kill(child.pid, SIGTERM);
    int status;
    waitpid(child.pid, &status, 0);
    close(child.from_child);
  }
}

TEST_F(X11Test, FileDragBetweenTwoWindowsDeliversItsPaths) {
  struct Case {
    const char* name;
    bool escape;
    HRESULT result;
  } cases[] = {{"dropped", false, DRAGDROP_S_DROP}, {"cancelled with Escape", true, DRAGDROP_S_CANCEL}};
  OleInitialize(nullptr);
  HWND from = Make(WS_POPUP, RECT{100, 100, 300, 300});
  HWND to = Make(WS_POPUP, RECT{500, 100, 700, 300});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileTarget target;
    ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
    FileSource source({L"/tmp/one.txt", L"/tmp/\u00e9t\u00e9.png"});
    // Each press somewhere else, so that none makes a double click.
    XTestFakeMotionEvent(peer_, -1, c.escape ? 250 : 150, 150, 0);
    XTestFakeButtonEvent(peer_, 1, True, 0);
    ASSERT_TRUE(WaitFor(WM_LBUTTONDOWN));
    EXPECT_EQ(Only(WM_LBUTTONDOWN).back().hwnd, from);
    XTestFakeMotionEvent(peer_, -1, 400, 150, 0);
    XTestFakeMotionEvent(peer_, -1, 560, 170, 0);
    if (c.escape) {
      // Escape is sent ahead of the button's release, so the drag is cancelled before the release
      // could count as a drop.
      Key(XK_Escape, true);
      Key(XK_Escape, false);
    }
    XTestFakeButtonEvent(peer_, 1, False, 0);
    // DoDragDrop runs its own loop until the drag is over, so the test cannot inject anything
    // meanwhile. The moves, the key and the release must be with the server before the call.
    XSync(peer_, False);
    // A value that neither outcome gives, so the checks below show that the call has written the
    // effect.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&source, &source, DROPEFFECT_COPY, &effect), c.result);
    // Holds for the cancelled drag too: the target was entered before Escape took effect and has
    // the paths from then.
    EXPECT_EQ(target.files, (std::vector<std::wstring>{L"/tmp/one.txt", L"/tmp/\u00e9t\u00e9.png"}));
    ASSERT_FALSE(target.calls.empty());
    EXPECT_EQ(target.calls.front(), "enter");
    if (c.escape) {
      EXPECT_EQ(effect, DROPEFFECT_NONE);
      EXPECT_EQ(target.calls.back(), "leave");
    } else {
      EXPECT_EQ(effect, DROPEFFECT_COPY);
      EXPECT_EQ(target.calls.back(), "drop");
      EXPECT_EQ(target.last_point.x, 560);
      EXPECT_EQ(target.last_point.y, 170);
    }
    // The target is a local object of this round, so its registration has to end before it goes
    // out of scope. One reference left shows that those taken meanwhile were given back.
    EXPECT_EQ(RevokeDragDrop(to), S_OK);
    EXPECT_EQ(target.refs, 1u);
    Settle();
    // The next round waits for a button press, and the one of this round must not answer for it.
    Log().clear();
  }
  OleUninitialize();
}

TEST_F(X11Test, ProtocolErrorsAreRecordedNotFatal) {
  HWND h = Make(WS_POPUP, RECT{10, 10, 60, 60});
  x11::NativeWindow native;
  ASSERT_TRUE(x11::NativeHandles(h, &native));
  ::Window gone = native.window;
  // The id was kept above, as the lookup fails once the window has gone. It now names nothing on
  // the server, which is what makes the request below an error.
  DestroyWindow(h);
  EXPECT_FALSE(x11::NativeHandles(h, &native));
  unsigned long before = x11::ErrorCount();
  // Sent on the backend's own connection, because X reports an error to the client whose request
  // caused it. Errors come back asynchronously, so the count is compared after the Sync that
  // follows.
  XMapWindow(static_cast<Display*>(native.display), gone);
  x11::Sync();
  EXPECT_EQ(x11::ErrorCount(), before + 1);
  EXPECT_EQ(x11::LastErrorCode(), BadWindow);
}

}  // namespace
}  // namespace win32
