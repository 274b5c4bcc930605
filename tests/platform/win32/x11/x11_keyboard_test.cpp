// Characters of key events against a real server's keyboard layout: the
// lookup without an input method (the fallback), and with the display's
// input method composing a dead key.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/x11/x11_input_method.h"
#include "tests/platform/win32/x11/spare_keys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace win32::x11 {
namespace {

// Feeds hand-made key presses to InputMethod and checks the text that Lookup gives. Each event
// goes through Filter first, and only one that Filter leaves alone is looked up. The first test
// opens no input method, so the keyboard layout alone decides the text; the second needs the
// display's method, which swallows a dead key and the letter after it and later puts the composed
// letter in the event queue. The window has to exist before Attach and outlast Detach.
class X11KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
  }
  void TearDown() override {
    // googletest calls TearDown after a skip in SetUp too, and then there is no display to close.
    if (!dpy_) return;
    XDestroyWindow(dpy_, window_);
    XCloseDisplay(dpy_);
  }
  // A key press on the window as the server would report it.
  XEvent Press(KeyCode code, unsigned state) {
    XEvent ev{};
    ev.xkey.type = KeyPress;
    // The event is never sent, so the fields are filled by hand; Xlib's lookup finds the keyboard
    // mapping through this display.
    ev.xkey.display = dpy_;
    ev.xkey.window = window_;
    ev.xkey.root = DefaultRootWindow(dpy_);
    ev.xkey.keycode = code;
    ev.xkey.state = state;
    ev.xkey.same_screen = True;
    return ev;
  }
  Display* dpy_ = nullptr;
  ::Window window_ = 0;
};

TEST_F(X11KeyboardTest, WithoutAnInputMethodTheLayoutGivesTheCharacters) {
  testing::SpareKeys spare(dpy_, {XK_eacute, XK_Cyrillic_a, XK_dead_acute});
  ASSERT_EQ(spare.size(), 3u);
  InputMethod keys(dpy_, InputMethod::Open::Never);
  // With no method open, Attach has no extra events to ask for and answers an empty mask.
  EXPECT_FALSE(keys.Available());
  EXPECT_EQ(keys.Attach(window_), 0);
  struct Case {
    const char* name;
    KeyCode code;
    // The shifted digit expects "@" from the 2 key, so the table holds for a US style layout.
    unsigned state;
    std::wstring text;
  } cases[] = {
      {"letter", XKeysymToKeycode(dpy_, XK_a), 0, L"a"},
      {"shifted letter", XKeysymToKeycode(dpy_, XK_a), ShiftMask, L"A"},
      {"shifted digit", XKeysymToKeycode(dpy_, XK_2), ShiftMask, L"@"},
      {"control letter", XKeysymToKeycode(dpy_, XK_s), ControlMask, L"\x13"},
      {"control digit", XKeysymToKeycode(dpy_, XK_1), ControlMask, L""},
      {"return", XKeysymToKeycode(dpy_, XK_Return), 0, L"\r"},
      {"escape", XKeysymToKeycode(dpy_, XK_Escape), 0, L"\x1b"},
      {"delete", XKeysymToKeycode(dpy_, XK_Delete), 0, L""},
      {"function key", XKeysymToKeycode(dpy_, XK_F1), 0, L""},
      {"Latin-1 letter", spare[0], 0, L"\u00e9"},
      {"beyond Latin-1", spare[1], 0, L"\u0430"},
      {"dead key alone", spare[2], 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // XKeysymToKeycode answers 0 for a keysym that the layout has on no key.
    ASSERT_NE(c.code, 0);
    XEvent ev = Press(c.code, c.state);
    EXPECT_FALSE(keys.Filter(&ev));
    EXPECT_EQ(keys.Lookup(&ev), c.text);
  }
}

TEST_F(X11KeyboardTest, TheInputMethodTakesADeadKeyAndCommitsTheComposedLetter) {
  testing::SpareKeys spare(dpy_, {XK_dead_acute});
  ASSERT_EQ(spare.size(), 1u);
  InputMethod method(dpy_, InputMethod::Open::FromDisplay);
  if (!method.Available()) GTEST_SKIP() << "the display has no input method";
  long mask = method.Attach(window_);
  // The method's own event mask is added to the test's, because XSelectInput replaces the whole
  // selection.
  XSelectInput(dpy_, window_, KeyPressMask | KeyReleaseMask | FocusChangeMask | mask);
  XMapWindow(dpy_, window_);
  XSync(dpy_, False);
  XEvent focus{};
  focus.xfocus.type = FocusIn;
  focus.xfocus.display = dpy_;
  focus.xfocus.window = window_;
  // The hand-made FocusIn tells the method that the window has the focus, without relying on a
  // window manager to give it.
  method.Filter(&focus);
  XEvent dead = Press(spare[0], 0);
  EXPECT_TRUE(method.Filter(&dead));
  XEvent e = Press(XKeysymToKeycode(dpy_, XK_e), 0);
  EXPECT_TRUE(method.Filter(&e));
  // The method hands the composed letter back as a key press of its own.
  std::wstring committed;
  // Each empty round makes a round trip to the server, which gives the composed key time to
  // arrive; 50 rounds bound the wait.
  for (int i = 0; i < 50 && committed.empty(); ++i) {
    XEvent ev;
    if (!XCheckTypedWindowEvent(dpy_, window_, KeyPress, &ev)) {
      XSync(dpy_, False);
      continue;
    }
    if (method.Filter(&ev)) continue;
    // Keycode 0 marks a key press that carries committed text and stands for no physical key.
    EXPECT_EQ(ev.xkey.keycode, 0u);
    committed = method.Lookup(&ev);
  }
  EXPECT_EQ(committed, L"\u00e9");
  method.Detach(window_);
}

}  // namespace
}  // namespace win32::x11
