// The text controls on a real window, end to end through XTest: typed text,
// Shift+Home and Ctrl+C put a text box's text on CLIPBOARD, where another X
// client (xclip) reads it; Ctrl+V pastes it into a text area, and a double
// click there selects one word.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/win32/ole.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"

// Last: they bring in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"
#include "tests/platform/win32/x11/x11_peer.h"

namespace vx::ui {
namespace {

// XTest keystrokes on a connection of the test's own.
class TextKeyboard {
 public:
  TextKeyboard() : display_(XOpenDisplay(nullptr)) {}
  ~TextKeyboard() {
    if (display_) XCloseDisplay(display_);
  }
  TextKeyboard(const TextKeyboard&) = delete;
  TextKeyboard& operator=(const TextKeyboard&) = delete;
  bool Ready() const { return display_ != nullptr; }

  // Presses the key with the modifier key (0: none) held.
  void Press(KeySym key, KeySym modifier) {
    const KeyCode held = modifier ? XKeysymToKeycode(display_, modifier) : 0;
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (held) XTestFakeKeyEvent(display_, held, True, 0);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    if (held) XTestFakeKeyEvent(display_, held, False, 0);
    XSync(display_, False);
  }
  // Types lower-case letters and spaces.
  void Type(const std::string& text) {
    for (char c : text) Press(c == ' ' ? XK_space : static_cast<KeySym>(XK_a + (c - 'a')), 0);
  }

 private:
  Display* display_;
};

using TextControlsX11 = testing::ControlsX11Test;

TEST_F(TextControlsX11, TypedTextReachesAnotherClientAndPastesIntoAnArea) {
  TextKeyboard keyboard;
  ASSERT_TRUE(keyboard.Ready());
  auto box = std::make_shared<TextBox>();
  auto area = std::make_shared<TextArea>();
  Place(box, {20, 20, 240, 32});
  Place(area, {20, 80, 300, 120});
  Show();
  window().SetFocusedElement(box.get());
  keyboard.Type("hello world");
  ASSERT_TRUE(PumpUntil([&] { return box->CommittedText() == L"hello world"; }));
  keyboard.Press(XK_Home, XK_Shift_L);
  ASSERT_TRUE(PumpUntil([&] { return box->Caret() == 0 && box->Anchor() == 11; }));
  keyboard.Press(XK_c, XK_Control_L);
  ASSERT_TRUE(PumpUntil([&] { return platform::GetClipboardText() == std::optional<std::wstring>(L"hello world"); }));
  // xclip asks this process, which answers while its window pumps.
  EXPECT_EQ(win32::testing::XclipOutWhilePumping("UTF8_STRING", [&](auto done) { return PumpUntil(done); }),
            std::optional<std::string>("hello world"));

  window().SetFocusedElement(area.get());
  keyboard.Press(XK_v, XK_Control_L);
  ASSERT_TRUE(PumpUntil([&] { return area->CommittedText() == L"hello world"; }));

  const Rect w = area->CharacterRect(8);
  const int x = static_cast<int>(w.x + 2);
  const int y = static_cast<int>(w.y + w.height / 2);
  ClickAt(x, y);
  ClickAt(x, y);
  ASSERT_TRUE(PumpUntil([&] { return area->Anchor() == 6 && area->Caret() == 11; }));
  EXPECT_EQ(area->SelectedText(), L"world");
  if (win32::OpenClipboard(nullptr)) {
    win32::EmptyClipboard();
    win32::CloseClipboard();
  }
}

}  // namespace
}  // namespace vx::ui
