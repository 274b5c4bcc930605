// Input on a real X server, end to end: keys typed through XTest reach a
// focused text element as characters and shortcuts, Tab moves the focus,
// clicks arrive as presses and double clicks at their client point, the
// cursor follows the kind the element under the pointer asks for, and
// fullscreen covers the screen and gives the window back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/input.h"
#include "platform/win32/window.h"
#include "platform/win32/x11/x11.h"
#include "tests/platform/win32/harness.h"
#include "toolkit/element/element.h"
#include "tests/toolkit/window/x11/x11_driver.h"
#include "toolkit/window/window.h"

// Xlib last: its macros (None, Bool, ...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace vx::ui {
namespace {

// Records keys, characters and presses; asks for a configurable cursor.
class Target : public Element {
 public:
  bool AcceptsTextInput() override { return takes_text; }
  bool OnKeyDown(const KeyEvent& e) override {
    keys.push_back(e);
    // Reporting the key as not handled lets it travel on to the parent, which is how the typing
    // test finds Ctrl+S in the root's list while the field has the focus.
    return false;
  }
  bool OnChar(const KeyEvent& e) override {
    text += e.character;
    return true;
  }
  bool OnPointerDown(const PointerEvent& e) override {
    presses.push_back(e);
    return true;
  }
  // Shares one list with plain presses, so a test counts both kinds by size and tells them apart
  // by click_count.
  bool OnPointerDoubleClick(const PointerEvent& e) override {
    presses.push_back(e);
    return true;
  }
  bool OnPointerMove(const PointerEvent&) override {
    ++pointer_moves;
    return false;
  }
  std::uint32_t QueryCursor(Point, std::uint32_t) override { return cursor; }
  void ArrangeChildren(const Rect&) override {
    // The cast is unchecked, so every child of a Target must itself be a Target. Slots are passed
    // on as they stand, not offset by the parent's bounds.
    for (const auto& child : Children()) child->Arrange(static_cast<Target*>(child.get())->slot);
  }

  bool takes_text = false;
  Rect slot;
  std::uint32_t cursor = 0;
  std::size_t pointer_moves = 0;
  std::wstring text;
  std::vector<KeyEvent> keys;
  std::vector<PointerEvent> presses;
};

// Each test gets its own window with a text field above a button, drives it with faked input over
// a separate X connection, and pumps messages until the expected state shows.
class WindowX11Input : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static local runs the install once per process, and later tests reuse its result. At 96
    // DPI the scale is 1, so client points in the tests equal pixels.
    static const bool installed = win32::x11::Install({.dpi_override = 96});
    if (!installed) GTEST_SKIP() << "no X display (set DISPLAY, or run tools/run_x11_tests.sh)";
    peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(peer, &event_base, &error_base, &major, &minor));
    root = std::make_shared<Target>();
    field = std::make_shared<Target>();
    button = std::make_shared<Target>();
    field->takes_text = true;
    field->slot = {0, 0, 200, 100};
    // The field takes y from 0 up to 100 and the button from 100 up to 200, so a pointer at (10,
    // 110) is over the button.
    button->slot = {0, 100, 200, 100};
    field->SetFocusable(true);
    button->SetFocusable(true);
    root->AddChild(field);
    root->AddChild(button);
    ASSERT_TRUE(window.CreateWithDefaults(L"Input on X", 400, 300));
    window.SetContent(root);
    window.SetClientSize(400, 300);
    window.ShowAndActivate();
    window.Relayout();
    // The X server sends faked keys to whichever window has the input focus, so no test may type
    // before this window is in front.
    ASSERT_TRUE(PumpUntil([&] { return window.IsForeground(); }));
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, where peer is still null.
    if (peer) XCloseDisplay(peer);
  }

  template <typename Condition>
  bool PumpUntil(Condition done) {
    return testing::PumpUntil(peer, done);
  }
  // A keycode names a key, not a character, so a capital needs Shift held as well. The event may
  // stay in Xlib's buffer until the caller syncs.
  void Key(KeySym symbol, bool down) {
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, symbol), down ? True : False, 0);
  }
  // Holds the modifiers around the key and lets them go in reverse order: {XK_Control_L} with XK_s
  // gives Control down, S down, S up, Control up.
  void Type(std::vector<KeySym> modifiers, KeySym symbol) {
    for (KeySym m : modifiers) Key(m, true);
    Key(symbol, true);
    Key(symbol, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, false);
    XSync(peer, False);
  }
  // Moves the real pointer to a client point.
  void MoveTo(int x, int y) { testing::MovePointerTo(peer, window, x, y); }
  // Presses and releases wherever the pointer is, so call MoveTo first.
  void Click() {
    XTestFakeButtonEvent(peer, 1, True, 0);
    XTestFakeButtonEvent(peer, 1, False, 0);
    XSync(peer, False);
  }

  Display* peer = nullptr;
  std::shared_ptr<Target> root, field, button;
  Window window;
};

TEST_F(WindowX11Input, TypedKeysBecomeCharactersShortcutsAndTabTraversal) {
  window.SetFocusedElement(field.get());
  Type({}, XK_a);
  Type({XK_Shift_L}, XK_b);
  ASSERT_TRUE(PumpUntil([&] { return field->text == L"aB"; })) << field->text.size();
  Type({XK_Control_L}, XK_s);
  // The control character is the third after "aB". It comes after the key press, so once it is
  // here the root's list can be searched.
  ASSERT_TRUE(PumpUntil([&] { return field->text.size() == 3; }));
  EXPECT_EQ(field->text[2], 0x13) << "Ctrl+S's control character follows the shortcut";
  bool shortcut_at_root = false;
  // The list also holds the other keys typed so far, so the shortcut is searched for instead of
  // read at a fixed index.
  for (const KeyEvent& e : root->keys)
    if (e.virtual_key == 'S' && e.modifiers == kModCtrl) shortcut_at_root = true;
  EXPECT_TRUE(shortcut_at_root);
  Type({}, XK_Tab);
  EXPECT_TRUE(PumpUntil([&] { return window.FocusedElement() == button.get(); }));
}

TEST_F(WindowX11Input, ClicksArriveAsPressesAndQuickSecondClicksAsDoubleClicks) {
  MoveTo(10, 110);
  Click();
  ASSERT_TRUE(PumpUntil([&] { return button->presses.size() == 1; }));
  EXPECT_EQ(button->presses[0].button, 1u);
  EXPECT_FLOAT_EQ(button->presses[0].position.x, 10);
  // Positions are in client coordinates; relative to the button, whose slot starts at y 100, this
  // would be 10.
  EXPECT_FLOAT_EQ(button->presses[0].position.y, 110);
  EXPECT_EQ(button->presses[0].click_count, 1u);
  Click();
  ASSERT_TRUE(PumpUntil([&] { return button->presses.size() == 2; }));
  EXPECT_EQ(button->presses[1].click_count, 2u);
}

TEST_F(WindowX11Input, LeavingTheWindowEndsTheHover) {
  MoveTo(10, 110);
  ASSERT_TRUE(PumpUntil([&] { return window.HoveredElement() == button.get(); }));
  win32::RECT outer{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &outer));
  // Screen -1 means the one the pointer is on, and the coordinates are the root window's. The
  // point lies 20 pixels beyond the outer rectangle's lower right corner.
  XTestFakeMotionEvent(peer, -1, outer.right + 20, outer.bottom + 20, 0);
  XSync(peer, False);
  EXPECT_TRUE(PumpUntil([&] { return window.HoveredElement() == nullptr; }));
  EXPECT_FALSE(button->IsHovered());
}

// Another window holds the pointer for a while (as a popup does) and asks
// for leave tracking of its own; once it lets go, the pointer goes on over
// this window and then leaves it: the hover ends as it leaves.
TEST_F(WindowX11Input, LeavingEndsTheHoverAfterAnotherWindowHeldThePointer) {
  MoveTo(10, 110);
  ASSERT_TRUE(PumpUntil([&] { return window.HoveredElement() == button.get(); }));
  Window popup;
  ASSERT_TRUE(popup.Create(L"holder", 100, 100, {.toolPopup = true}));
  popup.SetContent(std::make_shared<Element>());
  popup.ShowAndActivate();
  // With the capture set, pointer input goes to the popup even though (20, 110) lies over the main
  // window.
  win32::SetCapture(popup.NativeHandle());
  MoveTo(20, 110);
  ASSERT_TRUE(PumpUntil([&] {
    // TME_QUERY only fills in the current tracking request and changes nothing, so polling it does
    // not disturb the state under test.
    win32::TRACKMOUSEEVENT query{sizeof(win32::TRACKMOUSEEVENT), win32::TME_QUERY, nullptr, 0};
    win32::TrackMouseEvent(&query);
    return query.hwndTrack == popup.NativeHandle();
  })) << "the holder asked for its own tracking";
  win32::ReleaseCapture();
  MoveTo(30, 110);
  ASSERT_TRUE(PumpUntil([&] { return button->pointer_moves > 0; }));
  win32::RECT outer{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &outer));
  XTestFakeMotionEvent(peer, -1, outer.right + 20, outer.bottom + 20, 0);
  XSync(peer, False);
  EXPECT_TRUE(PumpUntil([&] { return window.HoveredElement() == nullptr; }));
  EXPECT_FALSE(button->IsHovered());
}

TEST_F(WindowX11Input, TheCursorImageFollowsTheKindAskedFor) {
  auto cursor_image = [&] { return XFixesGetCursorImage(peer); };
  // Set before the move, because the window asks for the cursor kind as the pointer moves.
  button->cursor = 29;
  MoveTo(20, 150);
  bool blank = PumpUntil([&] {
    XFixesCursorImage* image = cursor_image();
    if (!image) return false;
    bool clear = true;
    // Pixels are ARGB with alpha in bits 24 to 31. Opaque black, 0xFF000000, still counts as
    // drawn; only alpha 0 throughout is blank.
    for (int i = 0; i < image->width * image->height; ++i)
      if ((image->pixels[i] >> 24) & 0xFF) clear = false;
    // Every poll gets a newly allocated image, so each must be freed before returning.
    XFree(image);
    return clear;
  });
  EXPECT_TRUE(blank) << "kind 29 hides the cursor";
  button->cursor = 8;
  // A different point from the last one, so that a real motion event makes the window ask again.
  MoveTo(22, 152);
  bool drawn = PumpUntil([&] {
    XFixesCursorImage* image = cursor_image();
    if (!image) return false;
    bool match = image->width == 32 && image->height == 32 && image->xhot == 16 && image->yhot == 16;
    XFree(image);
    return match;
  });
  EXPECT_TRUE(drawn) << "kind 8 is a 32 x 32 image with its hot spot in the middle";
}

TEST_F(WindowX11Input, FullscreenCoversTheScreenAndGivesBackTheRectangle) {
  win32::RECT before{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &before));
  win32::x11::NativeWindow native;
  ASSERT_TRUE(win32::x11::NativeHandles(window.NativeHandle(), &native));
  // Asks the X server instead of the toolkit. The attributes give a position relative to the
  // parent, which may be a window manager's frame, so the origin is translated to the root: a 400
  // x 300 window at (100, 50) yields {100, 50, 500, 350}.
  auto on_screen = [&] {
    XWindowAttributes a{};
    XGetWindowAttributes(peer, native.window, &a);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(peer, native.window, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
    return win32::RECT{x, y, x + a.width, y + a.height};
  };
  window.SetFullscreen(true);
  EXPECT_TRUE(PumpUntil([&] {
    win32::RECT r = on_screen();
    // Holds only on a screen of exactly this size.
    return r.left == 0 && r.top == 0 && r.right == 1920 && r.bottom == 1080;
  })) << "fullscreen covers the 1920 x 1080 screen";
  window.SetFullscreen(false);
  EXPECT_TRUE(PumpUntil([&] {
    win32::RECT r = on_screen();
    return r.left == before.left && r.top == before.top && r.right == before.right && r.bottom == before.bottom;
  })) << "leaving gives back the earlier rectangle";
}

}  // namespace
}  // namespace vx::ui
