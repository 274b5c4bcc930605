// Keyboard, character, focus and pointer routing of the window on the
// headless desktop, with elements that record what reaches them: the order
// keys travel in, characters with Ctrl and AltGr, Tab traversal, refused
// injections, wheels and pinches, clicks, hover, capture and cursors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/chrome/cursor_glyphs.h"
#include "toolkit/chrome/effects.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::WindowFixture;

// Records the slots it is offered into a shared log as "name.slot" and
// answers as configured. A container places its children at their slots.
class Probe : public Element {
 public:
  // The log is borrowed, not owned. It must outlive the probe, because slots such as OnLostFocus
  // can still write into it while a window lets go of its elements.
  Probe(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  // In window DIPs, not relative to the parent. A leaf inside the button at {100, 10, 80, 30} is
  // given {105, 15, 20, 20}, not {5, 5, 20, 20}.
  Rect slot;
  bool takes_text = false;
  // The answer decides how far an event travels: false passes it on, true ends it. Key presses,
  // releases and plain pointer events are passed on by default, so a test sees the whole route.
  // Characters, wheels, cancels and double clicks are taken by default, so they stop at the first
  // probe.
  bool handles_keys = false;
  bool handles_chars = true;
  bool handles_up = false;
  bool handles_pointer = false;
  bool handles_wheel = true;
  bool handles_cancel = true;
  bool handles_double = true;
  std::uint32_t cursor = 0;
  // When set, a press or double click reports an opened menu to this window before it is answered,
  // as an element that pops up a menu would. Null means the probe opens none.
  Window* opens_menu_on = nullptr;
  // Runs inside OnKeyDown before the event is recorded. It may take the probe out of the tree, but
  // the probe is still written to afterwards, so whoever routes the key has to keep it alive until
  // the call returns.
  std::function<void()> during_key_down;
  std::vector<PointerEvent> pointer_events;
  std::vector<KeyEvent> key_events;

  // The content rectangle is ignored, since the slots are already in window coordinates. The cast
  // is unchecked: whatever hangs under a Probe must itself be a Probe or derive from one. A test
  // that needs other element types builds its own window.
  void ArrangeChildren(const Rect&) override {
    for (const auto& child : Children()) {
      auto* probe = static_cast<Probe*>(child.get());
      probe->Arrange(probe->slot);
    }
  }
  bool AcceptsTextInput() override { return takes_text; }
  bool OnKeyDown(const KeyEvent& e) override {
    if (during_key_down) during_key_down();
    return Key("down", e, handles_keys);
  }
  bool OnKeyUp(const KeyEvent& e) override { return Key("up", e, handles_up); }
  bool OnChar(const KeyEvent& e) override { return Key("char", e, handles_chars); }
  // Enter and leave answer false whatever the flags say; handles_pointer governs moves, presses
  // and releases.
  bool OnPointerEnter(const PointerEvent& e) override { return Pointer("enter", e, false); }
  bool OnPointerLeave(const PointerEvent& e) override { return Pointer("leave", e, false); }
  bool OnPointerMove(const PointerEvent& e) override { return Pointer("move", e, handles_pointer); }
  bool OnPointerDown(const PointerEvent& e) override {
    // The menu is noted before the answer is given, so the window already knows of it when it
    // decides on capture and focus.
    if (opens_menu_on) opens_menu_on->NoteMenuOpened();
    return Pointer("press", e, handles_pointer);
  }
  bool OnPointerUp(const PointerEvent& e) override { return Pointer("release", e, handles_pointer); }
  bool OnPointerWheel(const PointerEvent& e) override { return Pointer("wheel", e, handles_wheel); }
  bool OnPointerCancel(const PointerEvent& e) override { return Pointer("cancel", e, handles_cancel); }
  bool OnPointerDoubleClick(const PointerEvent& e) override {
    if (opens_menu_on) opens_menu_on->NoteMenuOpened();
    return Pointer("double", e, handles_double);
  }
  // Answering true says that the change was taken, which is what makes the window ask for a
  // repaint in the modifier test.
  bool OnCapturedPointerTick(Point, std::uint32_t modifiers) override {
    ticks.push_back(modifiers);
    return true;
  }
  std::vector<std::uint32_t> ticks;
  // Effect 0 refuses the drop. File drags over probes therefore fall through to the window's own
  // handlers.
  std::uint32_t OnDragOver(const DragEvent& e) override {
    drag_modifiers.push_back(e.modifiers);
    return 0;
  }
  std::vector<std::uint32_t> drag_modifiers;
  // Logs the state after the change. No pointer event comes with it, so the log can hold more
  // entries than pointer_events, which matters wherever a test picks an event by index.
  void OnHoverChanged() override { log_->push_back(name_ + (IsHovered() ? ".hovered" : ".unhovered")); }
  void OnLostFocus() override { log_->push_back(name_ + ".lost"); }
  // Kind 0 means no opinion and leaves the choice to the parent.
  std::uint32_t QueryCursor(Point, std::uint32_t) override { return cursor; }

 private:
  // Records the whole event, then its name, whatever the answer. Presses, releases and characters
  // share key_events in order of arrival; the tests tell a character by its zero virtual_key or
  // its non-zero character.
  bool Key(const char* slot, const KeyEvent& e, bool answer) {
    key_events.push_back(e);
    log_->push_back(name_ + "." + slot);
    return answer;
  }
  bool Pointer(const char* slot, const PointerEvent& e, bool answer) {
    pointer_events.push_back(e);
    log_->push_back(name_ + "." + slot);
    return answer;
  }
  std::string name_;
  std::vector<std::string>* log_;
};

// A shown, active 400 x 300 window whose root holds a panel with a text
// field and a button beside it, and a second button.
class WindowInputTest : public WindowFixture {
 protected:
  // Builds the tree, then the window, and lays it out once it is shown, since the pointer tests
  // need the slots in place for hit testing. The log is cleared last so that a case starts from an
  // empty one; the probes' event vectors are not cleared here.
  void SetUp() override {
    WindowFixture::SetUp();
    root = std::make_shared<Probe>("root", &log);
    panel = std::make_shared<Probe>("panel", &log);
    field = std::make_shared<Probe>("field", &log);
    button = std::make_shared<Probe>("button", &log);
    other = std::make_shared<Probe>("other", &log);
    panel->slot = {0, 0, 200, 100};
    field->slot = {10, 10, 80, 30};
    button->slot = {100, 10, 80, 30};
    other->slot = {10, 150, 80, 30};
    field->takes_text = true;
    field->handles_chars = true;
    // The panel and the root stay unfocusable, so Tab order is field, button, other, and the ends
    // of that list are where traversal wraps.
    for (auto* e : {field.get(), button.get(), other.get()}) e->SetFocusable(true);
    panel->AddChild(field);
    panel->AddChild(button);
    root->AddChild(panel);
    root->AddChild(other);
    ASSERT_TRUE(window.Create(L"input", 400, 300, {.noRenderer = true}));
    window.SetContent(root);
    window.SetClientSize(400, 300);
    window.ShowAndActivate();
    Pump();
    window.Relayout();
    log.clear();
  }

  void Pump() { win32::testing::Pump(); }

  // Calls the window procedure directly, past the queue. A key press sent this way is not
  // translated into a character: a Space sent to the text field logs "field.down" and no
  // "field.char". Tests that need the character press the headless keyboard and pump instead.
  std::intptr_t Send(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
    return win32::SendMessageW(window.NativeHandle(), msg, wparam, lparam);
  }

  // A client point as a mouse message's lParam.
  static std::intptr_t At(int x, int y) {
    // x goes in the low word and y in the high one: At(110, 20) is 20 * 65536 + 110 = 1310830. The
    // masks keep a negative x from spilling into y. WM_SETCURSOR uses the same packing for its hit
    // code and message.
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
  }
  // A client point in screen pixels.
  win32::POINT Screen(int x, int y) {
    // The headless mouse works in screen pixels while sent mouse messages carry client points. The
    // result holds just while the window stays where it is, so it is worked out again after a DPI
    // change.
    win32::POINT p{x, y};
    win32::ClientToScreen(window.NativeHandle(), &p);
    return p;
  }
  // Sets the keyboard state that later messages take their modifiers from. The key messages
  // themselves also reach the focused element, so callers clear the log or read the last event
  // afterwards. Pair it with ReleaseKeys, or the keys stay down for the rest of the case.
  void HoldKeys(const std::vector<int>& keys) {
    for (int k : keys) win32::headless::KeyDown(k);
    Pump();
  }
  void ReleaseKeys(const std::vector<int>& keys) {
    for (int k : keys) win32::headless::KeyUp(k);
    Pump();
  }
  // The log entries of one slot.
  std::vector<std::string> Only(const std::string& slot) {
    // Matches by suffix, so pass the leading dot: ".hovered" finds "button.hovered" but not
    // "button.unhovered", which a bare "hovered" would also match. The order of the log is kept.
    std::vector<std::string> out;
    for (const auto& entry : log)
      if (entry.size() > slot.size() && entry.compare(entry.size() - slot.size(), slot.size(), slot) == 0)
        out.push_back(entry);
    return out;
  }

  // Declared first so that it is destroyed last: the window goes first, then the probes, and the
  // log they point into outlives them all.
  std::vector<std::string> log;
  std::shared_ptr<Probe> root, panel, field, button, other;
  Window window;
};

using Log = std::vector<std::string>;

// ---- Keys and characters ----

TEST_F(WindowInputTest, CtrlSOnATextFieldTravelsToTheRootAndItsControlCharacterFollows) {
  window.SetFocusedElement(field.get());
  log.clear();
  win32::headless::PressChord({win32::VK_CONTROL}, 'S');
  Pump();
  EXPECT_EQ(Only(".down"), (Log{"field.down", "panel.down", "root.down", "field.down", "panel.down", "root.down"}))
      << "Ctrl, then S, each up the chain";
  // Both presses reached the root because nobody took them. Index 0 is Ctrl itself, index 1 the S.
  ASSERT_GE(root->key_events.size(), 2u);
  EXPECT_EQ(root->key_events[1].virtual_key, static_cast<std::uint32_t>('S'));
  EXPECT_EQ(root->key_events[1].modifiers, kModCtrl);
  ASSERT_EQ(Only(".char"), (Log{"field.char"}));
  std::vector<wchar_t> characters;
  // Presses and releases carry a virtual key, characters have it zero. Ctrl with a letter gives
  // that letter's place in the alphabet, and S is the nineteenth: 0x13.
  for (const KeyEvent& e : field->key_events)
    if (e.virtual_key == 0) characters.push_back(e.character);
  EXPECT_EQ(characters, std::vector<wchar_t>{0x13});
}

TEST_F(WindowInputTest, LettersOnATextFieldBecomeCharactersWithoutReachingTheParents) {
  window.SetFocusedElement(field.get());
  field->handles_chars = false;  // a character the field leaves is still not the root's
  std::vector<std::pair<std::uint32_t, bool>> at_handler;
  // The handler answers false, so it watches the keys without changing where they go.
  window.SetUnhandledKeyHandler([&at_handler](const KeyEvent& e, bool press) {
    at_handler.push_back({e.virtual_key, press});
    return false;
  });
  log.clear();
  // Pressed on the headless keyboard rather than sent, because the characters come from
  // translating queued key messages.
  win32::headless::PressKey('A');
  win32::headless::PressChord({win32::VK_SHIFT}, 'B');
  Pump();
  std::wstring typed;
  // Key presses and releases have a zero character and are skipped, so this gathers just the typed
  // text.
  for (const KeyEvent& e : field->key_events)
    if (e.character) typed += e.character;
  EXPECT_EQ(typed, L"aB");
  // A and B are missing from the root's list, both as presses and as releases: on an element that
  // takes text they are left to become characters. Shift makes no character, so it travels the
  // usual way.
  std::vector<std::uint32_t> at_root;
  for (const KeyEvent& e : root->key_events) at_root.push_back(e.virtual_key);
  EXPECT_EQ(at_root, (std::vector<std::uint32_t>{win32::VK_SHIFT, win32::VK_SHIFT}))
      << "only Shift's press and release reach the root";
  EXPECT_EQ(at_handler, (std::vector<std::pair<std::uint32_t, bool>>{{win32::VK_SHIFT, true}, {win32::VK_SHIFT, false}}))
      << "and the unhandled-key handler";
  EXPECT_EQ(Only(".char"), (Log{"field.char", "field.char"}));
}

TEST_F(WindowInputTest, CharactersWithCtrlAloneAreDroppedUnlessControlOrAltGr) {
  struct Case {
    std::vector<int> held;
    wchar_t character;
    bool delivered;
  };
  // With Ctrl down and Alt up, a printable character is dropped, while 0x13 and 0x7F are control
  // characters and pass. Ctrl and Alt together are how AltGr shows up, so that text is delivered,
  // as is a character with Alt alone.
  const Case cases[] = {
      {{}, L'a', true},
      {{win32::VK_CONTROL}, L'a', false},
      {{win32::VK_CONTROL}, 0x13, true},
      {{win32::VK_CONTROL}, 0x7F, true},
      {{win32::VK_CONTROL, win32::VK_MENU}, 0x20AC, true},  // AltGr: the euro sign
      {{win32::VK_MENU}, L'x', true},
      {{}, static_cast<wchar_t>(0x10062), true},  // only the low 16 bits are the character
  };
  window.SetFocusedElement(field.get());
  for (const Case& c : cases) {
    HoldKeys(c.held);
    // Cleared after the keys go down, because the presses of Ctrl and Alt land in the same vector
    // and would spoil the count below.
    field->key_events.clear();
    EXPECT_EQ(Send(win32::WM_CHAR, c.character, 1), 0);
    ASSERT_EQ(field->key_events.size(), c.delivered ? 1u : 0u) << "character " << static_cast<int>(c.character);
    if (c.delivered) {
      // For the last case 0x10062 & 0xFFFF is 0x62, the letter b.
      EXPECT_EQ(field->key_events[0].character, c.character & 0xFFFF);
    }
    ReleaseKeys(c.held);
  }
}

TEST_F(WindowInputTest, AnUnhandledKeyTravelsFocusAncestorsRootHandlerThenTab) {
  window.SetFocusedElement(button.get());
  std::vector<std::pair<std::uint32_t, bool>> handler_calls;
  // The handler writes to the probes' log, which fixes its place in the order: after the root, and
  // for presses and releases alike.
  window.SetUnhandledKeyHandler([&](const KeyEvent& e, bool press) {
    log.push_back("handler");
    handler_calls.push_back({e.virtual_key, press});
    return false;
  });
  log.clear();
  // No key flag is set, so the press is offered to everyone: the focus, each ancestor up to the
  // root, then the handler.
  Send(win32::WM_KEYDOWN, 'X', 1);
  EXPECT_EQ(log, (Log{"button.down", "panel.down", "root.down", "handler"}));
  log.clear();
  Send(win32::WM_KEYUP, 'X', 1);
  EXPECT_EQ(log, (Log{"button.up", "root.up", "handler"})) << "releases skip the ancestors";
  EXPECT_EQ(handler_calls, (std::vector<std::pair<std::uint32_t, bool>>{{'X', true}, {'X', false}}));
  // A release a root takes goes no further.
  root->handles_up = true;
  log.clear();
  Send(win32::WM_KEYUP, 'X', 1);
  EXPECT_EQ(log, (Log{"button.up", "root.up"}));
  root->handles_up = false;
  ASSERT_FALSE(button->key_events.empty());
  EXPECT_FALSE(button->key_events.front().repeat);
  Send(win32::WM_KEYDOWN, 'X', 0x40000001);
  EXPECT_TRUE(button->key_events.back().repeat) << "bit 30: the key was already down";
  // A key nobody handles goes on to the system: Alt+F4 asks to close.
  int asked = 0;
  // Answering false keeps the window open, so the second Alt+F4 below still has a window to go to.
  window.SetCloseHandler([&asked] {
    ++asked;
    return false;
  });
  // Alt is carried by the message's own flag; it is not held on the keyboard. What counts is that
  // the key comes out of the routing untaken and so reaches the system's default handling.
  Send(win32::WM_SYSKEYDOWN, win32::VK_F4, win32::KF_ALTDOWN_BIT);
  EXPECT_EQ(asked, 1);
  // One the focus takes does not.
  button->handles_keys = true;
  // The same message again, now taken by the button. The result 0 means handled, and the close
  // handler's count stays at 1.
  EXPECT_EQ(Send(win32::WM_SYSKEYDOWN, win32::VK_F4, win32::KF_ALTDOWN_BIT), 0);
  EXPECT_EQ(asked, 1) << "a taken Alt+F4 is not the system's";
}

TEST_F(WindowInputTest, AKeyAnAncestorTakesGoesNoFurtherUp) {
  auto leaf = std::make_shared<Probe>("leaf", &log);
  leaf->slot = {105, 15, 20, 20};
  leaf->SetFocusable(true);
  button->AddChild(leaf);
  // The leaf was added after the fixture's layout and has no bounds until this one.
  window.Relayout();
  window.SetFocusedElement(leaf.get());
  // The middle of the chain takes the key: the leaf below it is asked first, and the panel and
  // root above it are never reached.
  button->handles_keys = true;
  log.clear();
  Send(win32::WM_KEYDOWN, 'X', 1);
  EXPECT_EQ(log, (Log{"leaf.down", "button.down"}));
}

TEST_F(WindowInputTest, AKeyCarriesTheModifiersHeldOnTheKeyboard) {
  window.SetFocusedElement(button.get());
  const struct {
    std::vector<int> held;
    std::uint32_t modifiers;
  } cases[] = {
      {{}, 0},
      {{win32::VK_SHIFT}, kModShift},
      {{win32::VK_MENU}, kModAlt},
      {{win32::VK_CONTROL, win32::VK_SHIFT}, kModCtrl | kModShift},
  };
  for (const auto& c : cases) {
    HoldKeys(c.held);
    // The message is the same in each case, so the modifiers can come only from the keyboard
    // state.
    Send(win32::WM_KEYDOWN, 'X', 1);
    ASSERT_FALSE(button->key_events.empty());
    // The last event, since pressing Ctrl, Shift or Alt has already put events of its own into the
    // vector.
    EXPECT_EQ(button->key_events.back().modifiers, c.modifiers);
    ReleaseKeys(c.held);
  }
}

// With a menu bar the window's root hosts the content: keys reach the content
// after the root once, never twice.
TEST_F(WindowInputTest, UnderAHostingRootTheContentIsOfferedAKeyOnce) {
  window.SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"New")}}}, nullptr);
  // The host is now the window's root and the content hangs under it. A key could thus reach the
  // content twice, once on the way up from the focus and once more from the host.
  ASSERT_NE(window.Root(), root.get());
  root->SetFocusable(true);
  const struct {
    const char* what;
    Element* focus;
    std::uint32_t msg;
    Log seen;
  } cases[] = {
      {"a press under a focused child", button.get(), win32::WM_KEYDOWN, {"button.down", "panel.down", "root.down"}},
      {"a press without focus", nullptr, win32::WM_KEYDOWN, {"root.down"}},
      {"a press on the focused content", root.get(), win32::WM_KEYDOWN, {"root.down"}},
      {"a release on the focused content", root.get(), win32::WM_KEYUP, {"root.up"}},
      {"a character on the focused content", root.get(), win32::WM_CHAR, {"root.char"}},
  };
  for (const auto& c : cases) {
    window.SetFocusedElement(c.focus);
    // Characters are left unhandled so that routing goes on past the content. If it took them, a
    // second offer would never show.
    root->handles_chars = false;
    // Cleared after the focus moves, because the old focus logs its loss.
    log.clear();
    Send(c.msg, c.msg == win32::WM_CHAR ? 'x' : 'X', 1);
    EXPECT_EQ(log, c.seen) << c.what;
  }
}

TEST_F(WindowInputTest, AFocusedElementThatLeavesTheTreeDuringItsKeyIsRoutedSafely) {
  window.SetFocusedElement(button.get());
  // A plain pointer, since the hook resets the fixture's shared one while the key is still being
  // delivered.
  Probe* seen = button.get();
  button->during_key_down = [&] {
    seen->during_key_down = nullptr;
    panel->RemoveChild(seen);
    button.reset();
  };
  Send(win32::WM_KEYDOWN, 'X', 1);
  // Just the first entry is fixed. Who else is offered the key once its target has left the tree
  // is left open; what counts is that the call returns and the focus is gone.
  EXPECT_EQ(log.front(), "button.down");
  EXPECT_EQ(window.FocusedElement(), nullptr);
}

TEST_F(WindowInputTest, SpaceWithoutModifiersGoesToTheRootFirstWhenTheFocusTakesNoText) {
  window.SetFocusedElement(button.get());
  log.clear();
  Send(win32::WM_KEYDOWN, win32::VK_SPACE, 1);
  // The root is asked first, which lets a window-wide Space shortcut win over a focused button. As
  // nobody takes the key, it then goes the usual way and meets the root a second time at the end.
  EXPECT_EQ(log, (Log{"root.down", "button.down", "panel.down", "root.down"}));
  window.SetFocusedElement(field.get());
  log.clear();
  Send(win32::WM_KEYDOWN, win32::VK_SPACE, 1);
  EXPECT_EQ(log, (Log{"field.down"})) << "a text field's Space is left to become a character";
  window.SetFocusedElement(button.get());
  HoldKeys({win32::VK_SHIFT});
  // Holding Shift has already sent a press up the chain; without this its entries would come
  // before those of Space.
  log.clear();
  Send(win32::WM_KEYDOWN, win32::VK_SPACE, 1);
  EXPECT_EQ(log, (Log{"button.down", "panel.down", "root.down"})) << "Shift+Space goes to the focus first";
  ReleaseKeys({win32::VK_SHIFT});
}

TEST_F(WindowInputTest, TabAndShiftTabMoveTheFocusAndWrap) {
  // Switched off first, so that finding them on afterwards is the work of the Tab key.
  window.SetShowsFocusCues(false);
  window.SetFocusedElement(field.get());
  Send(win32::WM_KEYDOWN, win32::VK_TAB, 1);
  EXPECT_EQ(window.FocusedElement(), button.get());
  EXPECT_TRUE(window.ShowsFocusCues());
  HoldKeys({win32::VK_SHIFT});
  window.SetFocusedElement(field.get());
  Send(win32::WM_KEYDOWN, win32::VK_TAB, 1);
  // The order is field, button, other, so one step back from the field comes round to the last.
  EXPECT_EQ(window.FocusedElement(), other.get()) << "Shift+Tab from the first wraps to the last";
  ReleaseKeys({win32::VK_SHIFT});
  HoldKeys({win32::VK_CONTROL});
  Send(win32::WM_KEYDOWN, win32::VK_TAB, 1);
  EXPECT_EQ(window.FocusedElement(), other.get()) << "Ctrl+Tab is not traversal";
  ReleaseKeys({win32::VK_CONTROL});
  // The search stays inside the given subtree: the last stop in the panel is the button, although
  // the window's last is the other button.
  EXPECT_TRUE(window.FocusFirstOrLast(panel.get(), ScopeEnd::Last));
  EXPECT_EQ(window.FocusedElement(), button.get());
  EXPECT_TRUE(window.FocusFirstOrLast(panel.get(), ScopeEnd::First));
  EXPECT_EQ(window.FocusedElement(), field.get());
  // A null scope is refused; it does not stand for the whole window.
  EXPECT_FALSE(window.FocusFirstOrLast(nullptr, ScopeEnd::First));
  window.SetShowsFocusCues(false);
  EXPECT_TRUE(window.MoveFocus(TabDirection::Forward));
  EXPECT_TRUE(window.ShowsFocusCues()) << "moving the focus without a key shows the cues too";
}

TEST_F(WindowInputTest, NavigationKeysSwitchTheFocusCuesOnAndRepaint) {
  // The misses sit at the edges of the hits. Page Up to Down are 0x21 to 0x28, with Space just
  // below at 0x20 and 0x29 just above; F6 is 0x75, with F5 just below at 0x74. A bound that is off
  // by one fails here.
  const struct {
    std::uint32_t key;
    bool on;
  } cases[] = {
      {win32::VK_PRIOR, true}, {win32::VK_HOME, true}, {win32::VK_LEFT, true}, {win32::VK_DOWN, true},
      {0x75, true},  // F6
      {win32::VK_SPACE, false}, {0x29, false}, {0x74, false}, {'X', false},
  };
  for (const auto& c : cases) {
    window.SetShowsFocusCues(false);
    // Cleared before the key, so a paint flag found afterwards was set by it.
    root->ClearDirtyFlags(kDirtyAll);
    Send(win32::WM_KEYDOWN, c.key, 1);
    EXPECT_EQ(window.ShowsFocusCues(), c.on) << "key " << c.key;
    if (c.on) {
      EXPECT_NE(root->DirtyFlags() & kDirtyPaint, 0u) << "key " << c.key;
    }
  }
  // Tab switches them on even when the focused element takes it.
  window.SetFocusedElement(field.get());
  // The field takes the Tab, so the focus stays where it is, yet the cues come on: they do not
  // depend on whether traversal happens.
  field->handles_keys = true;
  window.SetShowsFocusCues(false);
  Send(win32::WM_KEYDOWN, win32::VK_TAB, 1);
  EXPECT_EQ(window.FocusedElement(), field.get());
  EXPECT_TRUE(window.ShowsFocusCues()) << "a Tab the field took";
}

TEST_F(WindowInputTest, TabWithNothingFocusableIsLeftToTheDefault) {
  for (auto* e : {field.get(), button.get(), other.get()}) e->SetFocusable(false);
  EXPECT_FALSE(window.MoveFocus(TabDirection::Forward));
  EXPECT_FALSE(window.FocusFirstOrLast(panel.get(), ScopeEnd::First));
  KeyEvent tab;
  tab.virtual_key = win32::VK_TAB;
  // False tells the caller that the Tab was not used, so it can go on to the default handling. The
  // message sent below takes the full route with the same outcome.
  EXPECT_FALSE(window.HandleTabKey(tab));
  Send(win32::WM_KEYDOWN, win32::VK_TAB, 1);
  EXPECT_EQ(window.FocusedElement(), nullptr);
}

TEST_F(WindowInputTest, FocusIsRefusedUnderADisabledParentAndTheOldFocusIsTold) {
  window.SetFocusedElement(other.get());
  // The field itself stays enabled. The refusal comes from its parent, so the check has to look up
  // the chain and not just at the element.
  panel->SetEnabled(false);
  log.clear();
  window.SetFocusedElement(field.get());
  // A refused request clears the focus; it does not leave it on the element that had it.
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_EQ(log, (Log{"other.lost"}));
  EXPECT_FALSE(field->HasFocusFlag());
}

TEST_F(WindowInputTest, FocusGoesOnlyToAFocusableElementOfThisWindowAndOnce) {
  window.SetFocusedElement(button.get());
  EXPECT_TRUE(button->HasFocusFlag());
  log.clear();
  window.SetFocusedElement(button.get());
  EXPECT_TRUE(log.empty()) << "focusing the focus again tells nobody";

  auto stranger = std::make_shared<Probe>("stranger", &log);
  stranger->SetFocusable(true);
  // Declared after the stranger, so the window is destroyed before its element.
  Window elsewhere;
  ASSERT_TRUE(elsewhere.Create(L"elsewhere", 100, 100, {.noRenderer = true}));
  elsewhere.SetContent(stranger);
  const struct {
    const char* what;
    Element* element;
  } refused[] = {{"an element of another window", stranger.get()}, {"an element that takes no focus", panel.get()}};
  for (const auto& c : refused) {
    // The button is focused again each time, so that a null focus below shows the refused request
    // cleared it.
    window.SetFocusedElement(button.get());
    window.SetFocusedElement(c.element);
    EXPECT_EQ(window.FocusedElement(), nullptr) << c.what;
    EXPECT_FALSE(c.element->HasFocusFlag()) << c.what;
  }
}

TEST_F(WindowInputTest, TheNewFocusIsScrolledIntoView) {
  auto viewer = std::make_shared<ScrollViewer>();
  auto content = std::make_shared<Element>();
  // Far taller than the 300 high view, so that there is something to scroll: up to 1000 - 300 =
  // 700.
  content->SetExplicitSize(100, 1000);
  auto far = std::make_shared<Probe>("far", &log);
  far->SetFocusable(true);
  content->AddChild(far);
  viewer->SetContent(content);
  // A window of its own, because the fixture's root casts its children to Probe and could not hold
  // a ScrollViewer.
  Window scrolled;
  ASSERT_TRUE(scrolled.Create(L"scrolled", 300, 300, {.noRenderer = true}));
  scrolled.SetContent(viewer);
  scrolled.SetClientSize(300, 300);
  scrolled.Relayout();
  // Placed by hand after the layout, which would otherwise overwrite it. Its top at 400 lies below
  // the view's bottom at 300, so the view has to move to show it.
  far->Arrange({0, 400, 50, 40});  // below the view
  ASSERT_EQ(viewer->OffsetY(), 0.0f);
  scrolled.SetFocusedElement(far.get());
  EXPECT_GT(viewer->OffsetY(), 0.0f);
}

TEST_F(WindowInputTest, StaleReferencesAreDroppedWhenTheirElementIsHiddenOrDisabled) {
  window.SetFocusedElement(field.get());
  field->SetVisible(false);
  window.DropStaleElementReferences();
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_FALSE(field->HasFocusFlag());

  window.SetCapture(button.get(), 1);
  // The element capture and the Win32 mouse capture are two things. Both are held here, so the
  // checks below can tell that dropping the element lets the mouse go too.
  win32::SetCapture(window.NativeHandle());
  button->SetEnabled(false);
  log.clear();
  window.DropStaleElementReferences();
  EXPECT_EQ(window.CapturedElement(), nullptr);
  EXPECT_EQ(window.CaptureButton(), 0);
  EXPECT_EQ(win32::GetCapture(), nullptr);
  EXPECT_EQ(Only(".cancel"), (Log{"button.cancel"}));

  // A disabled focus is told it lost the focus; a disabled hover is unhovered.
  button->SetEnabled(true);
  window.SetFocusedElement(other.get());
  // The point lies inside the other button, {10, 150, 80, 30}, so it is now both the focus and the
  // hover.
  Send(win32::WM_MOUSEMOVE, 0, At(20, 160));
  ASSERT_EQ(window.HoveredElement(), other.get());
  other->SetEnabled(false);
  log.clear();
  window.DropStaleElementReferences();
  EXPECT_EQ(window.FocusedElement(), nullptr);
  EXPECT_EQ(window.HoveredElement(), nullptr);
  EXPECT_EQ(log, (Log{"other.lost", "other.unhovered"}));

  // Keys and characters drop a focus disabled since, before they are routed.
  for (const std::uint32_t msg : {win32::WM_KEYDOWN, win32::WM_CHAR}) {
    field->SetEnabled(true);
    window.SetFocusedElement(field.get());
    field->SetEnabled(false);
    log.clear();
    Send(msg, msg == win32::WM_CHAR ? 'x' : 'X', 1);
    EXPECT_EQ(log, (Log{"field.lost", msg == win32::WM_CHAR ? "root.char" : "root.down"})) << msg;
  }
}

TEST_F(WindowInputTest, EveryKeyCharacterAndPointerMessageCountsAsOneInput) {
  // The last two cases are injection hooks, which are refused outside test mode.
  SetTestMode(true);
  struct Case {
    const char* name;
    std::uint32_t msg;
    std::uintptr_t wparam;
    std::intptr_t lparam;
  };
  const Case cases[] = {
      {"move", win32::WM_MOUSEMOVE, 0, At(110, 20)},
      {"press", win32::WM_LBUTTONDOWN, win32::MK_LBUTTON, At(110, 20)},
      {"release", win32::WM_LBUTTONUP, 0, At(110, 20)},
      {"key press", win32::WM_KEYDOWN, 'A', 1},
      {"key release", win32::WM_KEYUP, 'A', static_cast<std::intptr_t>(0xC0000001u)},
      {"character", win32::WM_CHAR, 'a', 1},
      {"keyboard context menu", win32::WM_CONTEXTMENU, 0, -1},
      {"key hook", win32::WM_APP + 1, 'A', 0},
      {"character hook", win32::WM_APP + 2, 'a', 0},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = window.InputCount();
    Send(c.msg, c.wparam, c.lparam);
    // Exactly one more. A hook is routed like a key or character message, and counting at both
    // places would give two.
    EXPECT_EQ(window.InputCount(), before + 1) << c.name;
  }
}

TEST_F(WindowInputTest, EscCancelsACapturedPressAndTheKeyIsTaken) {
  // Nobody takes the press, so the element under the pointer holds the capture, and the window
  // takes the mouse with it.
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  ASSERT_EQ(window.CapturedElement(), button.get());
  ASSERT_EQ(win32::GetCapture(), window.NativeHandle());
  log.clear();
  EXPECT_EQ(Send(win32::WM_KEYDOWN, win32::VK_ESCAPE, 1), 0);
  EXPECT_EQ(window.CapturedElement(), nullptr);
  EXPECT_EQ(win32::GetCapture(), nullptr) << "the mouse is let go too";
  // Letting the mouse go makes Win32 report a lost capture, so the element capture has to be
  // cleared before that for the button to hear one cancel and not two.
  EXPECT_EQ(log.front(), "button.cancel");
  EXPECT_EQ(Only(".cancel"), Log{"button.cancel"}) << "told once, not again by the loss of the capture";
  EXPECT_EQ(Only(".down"), Log{}) << "a taken Esc goes no further";
}

TEST_F(WindowInputTest, APointerCancelReachesTheNamedElementAndCancelModeAPopupsRoot) {
  // True because the probe takes cancels; the element needs neither the capture nor the focus for
  // this.
  EXPECT_TRUE(window.CancelPointerOn(field.get()));
  EXPECT_EQ(log, Log{"field.cancel"});
  EXPECT_FALSE(window.CancelPointerOn(nullptr));
  EXPECT_FALSE(window.CancelPointerCapture()) << "nothing was captured";
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  ASSERT_EQ(window.CapturedElement(), button.get());
  // The fixture still owns the button, so the pointer stays valid. Leaving the tree is what ends
  // the capture, and the button is not told.
  panel->RemoveChild(button.get());
  log.clear();
  EXPECT_FALSE(window.CancelPointerCapture()) << "a captured element that left the tree is dropped untold";
  EXPECT_EQ(Only(".cancel"), Log{});
  Send(win32::WM_LBUTTONDOWN, 0, At(20, 20));
  ASSERT_EQ(window.CapturedElement(), field.get());
  // A disabled element is still in the tree, so unlike the removed one it does get its cancel. The
  // call answers false in both cases, because the capture was dropped as stale before there was
  // anything to cancel.
  field->SetEnabled(false);
  log.clear();
  EXPECT_FALSE(window.CancelPointerCapture()) << "a disabled captured element is dropped as stale";
  EXPECT_EQ(Only(".cancel"), Log{"field.cancel"});
  field->SetEnabled(true);
  log.clear();

  auto popup_root = std::make_shared<Probe>("popup", &log);
  Window popup;
  ASSERT_TRUE(popup.Create(L"popup", 100, 50,
                           WindowOptions{.noRenderer = true, .ownedPopup = true, .owner = &window, .position = {50, 50}}));
  popup.SetContent(popup_root);
  log.clear();
  EXPECT_EQ(win32::SendMessageW(popup.NativeHandle(), win32::WM_CANCELMODE, 0, 0), 0);
  EXPECT_EQ(log, Log{"popup.cancel"});
  log.clear();
  Send(win32::WM_CANCELMODE, 0, 0);
  EXPECT_EQ(Only(".cancel"), Log{}) << "a top-level window's root is not cancelled";

  // A popup whose capture goes to a window it does not own cancels its root.
  Window child;
  // Owned by the popup, not by the main window. That makes it the one target in the table below
  // that leaves the popup undisturbed.
  ASSERT_TRUE(child.Create(L"child", 40, 20,
                           WindowOptions{.noRenderer = true, .ownedPopup = true, .owner = &popup, .position = {60, 60}}));
  struct Case {
    const char* to_what;
    win32::HWND to;
    Log expected;
  };
  const Case cases[] = {
      {"nobody", nullptr, Log{"popup.cancel"}},
      {"its owner", window.NativeHandle(), Log{"popup.cancel"}},
      {"a popup of its own", child.NativeHandle(), Log{}},
  };
  for (const Case& c : cases) {
    log.clear();
    // The lParam names the window that gains the capture. A popup's own popup taking the mouse is
    // part of using it; a move to nobody or up to the owner means that the popup has lost the
    // pointer.
    win32::SendMessageW(popup.NativeHandle(), win32::WM_CAPTURECHANGED, 0, reinterpret_cast<std::intptr_t>(c.to));
    EXPECT_EQ(Only(".cancel"), c.expected) << c.to_what;
  }
}

TEST_F(WindowInputTest, EscWhileDraggingCancelsOnlyTheDrag) {
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  DragPayload payload;
  payload.kind = L"item";
  payload.data = std::make_shared<int>(1);
  // The drag starts from a pressed button, so Esc finds both a press and a drag. It ends the drag,
  // and the button gets no cancel.
  window.BeginDrag(std::move(payload), nullptr);
  ASSERT_TRUE(window.Drag().Active);
  log.clear();
  EXPECT_EQ(Send(win32::WM_KEYDOWN, win32::VK_ESCAPE, 1), 0);
  EXPECT_FALSE(window.Drag().Active);
  EXPECT_EQ(Only(".cancel"), Log{});
  EXPECT_EQ(Only(".down"), Log{}) << "the Esc goes no further";
  EXPECT_EQ(window.CapturedElement(), nullptr);

  // Losing the mouse ends a drag as well, and says so in test mode.
  SetTestMode(true);
  // A new payload, since the first was moved into the window.
  DragPayload again;
  again.kind = L"item";
  again.data = std::make_shared<int>(2);
  window.BeginDrag(std::move(again), nullptr);
  ASSERT_TRUE(window.Drag().Active);
  // The lParam 0 says that no window holds the mouse now.
  Send(win32::WM_CAPTURECHANGED, 0, 0);
  EXPECT_FALSE(window.Drag().Active);
  // Starts at 0, so a missing probe fails the check just as a wrong value does.
  double lost = 0;
  for (const ProbeEntry& p : window.TestProbes())
    if (p.name == "test_drag_capture_lost") lost = p.value;
  EXPECT_EQ(lost, 1);
}

TEST_F(WindowInputTest, InjectedKeysOutsideTestModeAreRefusedWithOneDebugLine) {
  win32::ClearDebugOutputForTesting();
  // The count belongs to the process, not to the window, and earlier cases may have added to it.
  // The checks compare against this value.
  std::uint64_t before = Window::RefusedInjectionCount();
  // The debug line is written once per process. Its text can be checked here only if no earlier
  // case has used it up, that is if the count was still 0.
  bool first_in_process = before == 0;
  EXPECT_EQ(Send(win32::WM_APP + 1, 'A', 0), -1);
  EXPECT_EQ(Send(win32::WM_APP + 2, 'a', 0), -1);
  EXPECT_EQ(Window::RefusedInjectionCount(), before + 2);
  if (first_in_process) {
    EXPECT_EQ(win32::DebugOutputForTesting(),
              L"VXI: refused injected keyboard input from another process. Set the application's UI test mode "
              L"environment variable to allow it.\n");
  }
  win32::ClearDebugOutputForTesting();
  EXPECT_EQ(Send(win32::WM_APP + 1, 'A', 0), -1);
  EXPECT_EQ(win32::DebugOutputForTesting(), L"") << "later refusals write nothing";
  EXPECT_EQ(Window::RefusedInjectionCount(), before + 3);
  EXPECT_TRUE(log.empty()) << "a refused key reaches no element";
  SetTestMode(true);
  // The hook answers -1 for a refusal, so any other result means that the key was let in.
  EXPECT_NE(Send(win32::WM_APP + 1, 'A', 0), -1);
  EXPECT_EQ(Window::RefusedInjectionCount(), before + 3);
  EXPECT_FALSE(log.empty()) << "in test mode the key is routed";
}

TEST_F(WindowInputTest, KeyboardContextMenuKeysOfferTheFocusedElementsChain) {
  // A probe that takes the context menu and remembers where. The point starts at {-1, -1}, which
  // no slot here contains, so an untouched value shows that it was not asked.
  struct Menu : Probe {
    using Probe::Probe;
    bool OnContextMenu(Point p) override {
      at = p;
      return true;
    }
    Point at{-1, -1};
  };
  auto menu = std::make_shared<Menu>("menu", &log);
  menu->slot = {200, 200, 40, 20};
  menu->SetFocusable(true);
  root->AddChild(menu);
  window.Relayout();
  window.SetFocusedElement(menu.get());
  HoldKeys({win32::VK_SHIFT});
  EXPECT_EQ(Send(win32::WM_KEYDOWN, win32::VK_F10, 1), 0);
  ReleaseKeys({win32::VK_SHIFT});
  // A menu opened from the keyboard has no pointer position and goes to the middle of the focused
  // element: 200 + 40 / 2 = 220 and 200 + 20 / 2 = 210.
  EXPECT_EQ(menu->at.x, 220);
  EXPECT_EQ(menu->at.y, 210);
  menu->at = {-1, -1};
  // The lParam -1 is how Win32 marks a context menu asked for from the keyboard.
  EXPECT_EQ(Send(win32::WM_CONTEXTMENU, 0, -1), 0);
  EXPECT_EQ(menu->at.x, 220);
  menu->at = {-1, -1};
  EXPECT_EQ(Send(win32::WM_KEYDOWN, 0x5D, 1), 0) << "the Applications key";
  EXPECT_EQ(menu->at.x, 220);
  // A focused child without a menu of its own: its parent's menu, at the child's point.
  auto inner = std::make_shared<Probe>("inner", &log);
  inner->slot = {200, 200, 10, 10};
  inner->SetFocusable(true);
  menu->AddChild(inner);
  window.Relayout();
  window.SetFocusedElement(inner.get());
  EXPECT_EQ(Send(win32::WM_CONTEXTMENU, 0, -1), 0);
  // Half of the child's 10 by 10, added to 200. The parent's own middle would have been 220, 210.
  EXPECT_EQ(menu->at.x, 205);
  EXPECT_EQ(menu->at.y, 205);
  // Shift+F10 a root takes opens no menu.
  menu->at = {-1, -1};
  root->handles_keys = true;
  HoldKeys({win32::VK_SHIFT});
  EXPECT_EQ(Send(win32::WM_KEYDOWN, win32::VK_F10, 1), 0);
  ReleaseKeys({win32::VK_SHIFT});
  EXPECT_EQ(menu->at.x, -1) << "the root took Shift+F10";
}

// ---- Pointer ----

TEST_F(WindowInputTest, WheelDeltasBecomeNotchesAndFineDeltas) {
  struct Case {
    int delta;
    win32::input::WheelAxis axis;
    win32::INPUT_MESSAGE_DEVICE_TYPE device;
    float notches, horizontal;
    bool precise;
    float fine, horizontal_fine;
  };
  // A notch is 120 units: 60 / 120 = 0.5. The horizontal axis changes sign, so 120 gives -1 and
  // -240 gives 2. An input is precise if it comes from a touchpad or touch, or is not a whole
  // notch. A precise input has 48 fine units per notch: 0.5 * 48 = 24 and 2 * 48 = 96.
  const Case cases[] = {
      {60, win32::input::WheelAxis::Vertical, win32::IMDT_MOUSE, 0.5f, 0, true, 24, 0},
      {120, win32::input::WheelAxis::Vertical, win32::IMDT_MOUSE, 1, 0, false, 0, 0},
      {120, win32::input::WheelAxis::Horizontal, win32::IMDT_MOUSE, 0, -1, false, 0, 0},
      {120, win32::input::WheelAxis::Vertical, win32::IMDT_TOUCHPAD, 1, 0, true, 48, 0},
      {-240, win32::input::WheelAxis::Horizontal, win32::IMDT_TOUCH, 0, 2, true, 0, 96},
  };
  win32::POINT p = Screen(20, 160);
  // A wheel goes to the element under the pointer, so the mouse is put over the other button
  // first. The move this causes is cleared at the start of each case.
  win32::headless::MoveMouse(p.x, p.y);
  Pump();
  for (const Case& c : cases) {
    other->pointer_events.clear();
    win32::headless::Wheel(c.delta, c.axis, c.device);
    Pump();
    ASSERT_EQ(other->pointer_events.size(), 1u) << c.delta;
    const PointerEvent& e = other->pointer_events[0];
    EXPECT_FLOAT_EQ(e.wheel_notches, c.notches);
    EXPECT_FLOAT_EQ(e.horizontal_wheel_notches, c.horizontal);
    EXPECT_EQ(e.precise != 0, c.precise) << c.delta;
    EXPECT_FLOAT_EQ(e.precise_delta, c.fine);
    EXPECT_FLOAT_EQ(e.horizontal_precise_delta, c.horizontal_fine);
    EXPECT_FLOAT_EQ(e.position.x, 20);
    // The position 20 less the button's left edge at 10.
    EXPECT_FLOAT_EQ(e.local_position.x, 10);
  }
}

TEST_F(WindowInputTest, APinchThatDoublesTheDistanceIsOneCtrlWheelOfEightNotches) {
  // A point inside the other button, which gets the zoom although it has no focus and no capture.
  win32::POINT p = Screen(30, 170);
  win32::headless::Pinch(p.x, p.y, {100, 200});
  Pump();
  ASSERT_EQ(other->pointer_events.size(), 1u);
  const PointerEvent& e = other->pointer_events[0];
  EXPECT_FLOAT_EQ(e.wheel_notches, 8);
  EXPECT_FLOAT_EQ(e.precise_delta, 100);
  EXPECT_FLOAT_EQ(e.zoom_scale, 2);
  EXPECT_TRUE(e.zoom && e.precise);
  EXPECT_EQ(e.modifiers & kModCtrl, kModCtrl);
  EXPECT_FLOAT_EQ(e.zoom_centre.x, 30);
  EXPECT_FLOAT_EQ(e.zoom_centre.y, 170);

  // Each step zooms by its ratio to the step before; a step that keeps the
  // distance sends nothing, and no gesture handle is left open.
  const std::size_t open = win32::headless::OpenGestureHandles();
  other->pointer_events.clear();
  // The steps are 200 / 100 = 2, then 200 / 200 = 1, which is not sent, then 300 / 200 = 1.5. That
  // makes two events from three steps.
  win32::headless::Pinch(p.x, p.y, {100, 200, 200, 300});
  Pump();
  ASSERT_EQ(other->pointer_events.size(), 2u);
  EXPECT_FLOAT_EQ(other->pointer_events[0].zoom_scale, 2);
  EXPECT_FLOAT_EQ(other->pointer_events[1].zoom_scale, 1.5f);
  EXPECT_EQ(win32::headless::OpenGestureHandles(), open);

  // A pinch that began outside the window zooms nothing here, not even
  // against the distance the last pinch here ended at.
  other->pointer_events.clear();
  // The last pinch here ended at 300. Had that been kept, the 120 would come out as a zoom of 0.4,
  // and the 240 as one of 2.
  win32::headless::Pinch(p.x, p.y, {120, 240}, false);
  Pump();
  EXPECT_TRUE(other->pointer_events.empty());

  // At two pixels per DIP the centre's pixel position is halved.
  ASSERT_NO_FATAL_FAILURE(testing::DoubleTheDpi(window.NativeHandle()));
  ASSERT_FLOAT_EQ(window.DpiScale(), 2.0f);
  other->pointer_events.clear();
  // Worked out again, as the window has grown. The pixels 60, 340 are 30, 170 in DIPs, the same
  // spot of the other button as before.
  p = Screen(60, 340);
  win32::headless::Pinch(p.x, p.y, {100, 200});
  Pump();
  ASSERT_EQ(other->pointer_events.size(), 1u);
  EXPECT_FLOAT_EQ(other->pointer_events[0].zoom_centre.x, 30);
  EXPECT_FLOAT_EQ(other->pointer_events[0].zoom_centre.y, 170);
}

TEST_F(WindowInputTest, APressNearADoubleClickIsATripleClick) {
  struct Case {
    int dx;
    int dy;
    win32::DWORD pause;
    bool triple;
  };
  // Posted, so that each message has its retrieval time.
  auto post = [&](std::uint32_t msg, int x, int y) {
    win32::PostMessageW(window.NativeHandle(), msg, 0, At(x, y));
    // Pumped before the clock moves on, so that each message is handled at its own time and they
    // lie 50 ms apart.
    Pump();
    win32::headless::AdvanceClock(50);
  };
  win32::headless::AdvanceClock(1000);
  // A press 4 pixels away in both directions still counts and one 5 away in either does not. The
  // press comes 100 ms plus the pause after the double click, so a pause of the whole double-click
  // time is too late.
  const Case cases[] = {{4, 4, 0, true}, {5, 0, 0, false}, {0, 5, 0, false}, {0, 0, win32::GetDoubleClickTime(), false}};
  for (Case c : cases) {
    other->pointer_events.clear();
    post(win32::WM_LBUTTONDBLCLK, 20, 160);
    post(win32::WM_LBUTTONUP, 20, 160);
    win32::headless::AdvanceClock(c.pause);
    // The second press after the double click is a plain one: the first took the record.
    for (int press = 0; press < 2; ++press) {
      post(win32::WM_LBUTTONDOWN, 20 + c.dx, 160 + c.dy);
      post(win32::WM_LBUTTONUP, 20 + c.dx, 160 + c.dy);
    }
    // Plain presses and releases are left out. The double click gives 2 and a press close to it
    // gives 3; the second press leaves no entry, which shows that a triple click does not lead on
    // to a fourth.
    std::vector<std::uint32_t> counts;
    for (const PointerEvent& e : other->pointer_events)
      if (e.click_count > 1) counts.push_back(e.click_count);
    EXPECT_EQ(counts, c.triple ? (std::vector<std::uint32_t>{2, 3}) : (std::vector<std::uint32_t>{2}))
        << c.dx << "," << c.dy << " " << c.pause;
  }
}

TEST_F(WindowInputTest, PointerPixelsBecomeWindowDipsAtTheWindowsScale) {
  SetTestMode(true);
  // Puts the window at 200 percent, two pixels per DIP; the answer 1 says it was accepted.
  ASSERT_EQ(Send(win32::WM_APP + 5, 200, 0), 1);
  // The pixels 220, 40 become 110, 20 in DIPs. The button starts at 100, which leaves 10 as its
  // local x.
  Send(win32::WM_MOUSEMOVE, 0, At(220, 40));
  ASSERT_FALSE(button->pointer_events.empty());
  EXPECT_FLOAT_EQ(button->pointer_events.back().position.x, 110);
  EXPECT_FLOAT_EQ(button->pointer_events.back().position.y, 20);
  EXPECT_FLOAT_EQ(button->pointer_events.back().local_position.x, 10);
}

TEST_F(WindowInputTest, EveryPressAndDoubleClickSwitchesTheFocusCuesOff) {
  const std::uint32_t presses[] = {win32::WM_LBUTTONDOWN, win32::WM_LBUTTONDBLCLK, win32::WM_RBUTTONDOWN,
                                   win32::WM_MBUTTONDOWN, win32::WM_MBUTTONDBLCLK};
  // The pointer routing itself: the window procedure leaves a middle double click to the default.
  for (std::uint32_t msg : presses) {
    window.SetShowsFocusCues(true);
    // The point 300, 250 lies over the bare root, outside the panel and the other button, so the
    // cues go off even if the press lands on nothing focusable.
    window.HandlePointerMessage(msg, 0, At(300, 250));
    EXPECT_FALSE(window.ShowsFocusCues()) << std::hex << msg;
    // Ends the capture that the press took, so the next message starts afresh.
    window.CancelPointerCapture();
  }
  window.SetShowsFocusCues(true);
  Send(win32::WM_MOUSEMOVE, 0, At(300, 250));
  Send(win32::WM_LBUTTONUP, 0, At(300, 250));
  EXPECT_TRUE(window.ShowsFocusCues()) << "moves and releases leave them";
}

TEST_F(WindowInputTest, ATakenDoubleClickCapturesUnlessItOpenedAMenu) {
  struct Case {
    std::uint32_t msg;
    std::uint32_t button;
    bool opens_menu;
    bool taken;
    Element* captured;
  };
  // The left button is 1 and the middle one 3. Capture needs both a taken double click and no
  // menu: a menu needs the pointer for itself, and an untaken double click leaves nobody to hold
  // it.
  const Case cases[] = {{win32::WM_LBUTTONDBLCLK, 1, false, true, button.get()},
                        {win32::WM_MBUTTONDBLCLK, 3, false, true, button.get()},
                        {win32::WM_LBUTTONDBLCLK, 1, true, true, nullptr},
                        {win32::WM_LBUTTONDBLCLK, 1, false, false, nullptr}};
  for (const Case& c : cases) {
    button->opens_menu_on = c.opens_menu ? &window : nullptr;
    button->handles_double = c.taken;
    button->pointer_events.clear();
    window.HandlePointerMessage(c.msg, 0, At(110, 20));
    ASSERT_FALSE(button->pointer_events.empty()) << std::hex << c.msg;
    EXPECT_EQ(button->pointer_events.back().button, c.button) << std::hex << c.msg;
    EXPECT_EQ(button->pointer_events.back().click_count, 2u);
    EXPECT_EQ(window.CapturedElement(), c.captured) << std::hex << c.msg << " " << c.opens_menu << c.taken;
    window.CancelPointerCapture();
  }
}

TEST_F(WindowInputTest, AClickArrivesAsAPrimaryPressAtItsPointAndTakesFocusAndCapture) {
  window.SetShowsFocusCues(true);
  win32::POINT p = Screen(110, 20);
  win32::headless::Click(p.x, p.y);
  // The second click comes 100 ms later at the same point and so arrives as a double click in
  // place of a second press.
  win32::headless::AdvanceClock(100);
  win32::headless::Click(p.x, p.y);
  Pump();
  std::vector<std::string> presses;
  // Moves and enters are left out because their number depends on how the mouse got there. What
  // stays is the order of the clicks.
  for (const auto& entry : log)
    if (entry.rfind("button.", 0) == 0 && entry != "button.move" && entry != "button.enter") presses.push_back(entry);
  EXPECT_EQ(presses, (Log{"button.hovered", "button.press", "button.release", "button.double", "button.release"}));
  // Index 2 because an enter and a move come before the press; the hover change is in the log but
  // has no event.
  EXPECT_EQ(button->pointer_events[2].button, 1u);
  EXPECT_FLOAT_EQ(button->pointer_events[2].local_position.x, 10);
  EXPECT_EQ(window.FocusedElement(), button.get());
  EXPECT_FALSE(window.ShowsFocusCues()) << "a press switches the cues off";
  EXPECT_EQ(window.CapturedElement(), nullptr) << "released with the button";
}

// Another window holds the pointer for a while (as a popup does) and asks
// for leave tracking of its own; once it lets go, the pointer goes on over
// this window and then leaves it: the hover ends as it leaves.
TEST_F(WindowInputTest, TheHoverEndsOnLeavingAfterAnotherWindowHeldThePointer) {
  const win32::POINT on_button = Screen(110, 20);
  win32::headless::MoveMouse(on_button.x, on_button.y);
  Pump();
  ASSERT_EQ(window.HoveredElement(), button.get());
  Window popup;
  ASSERT_TRUE(popup.Create(L"popup", 100, 100, {.noRenderer = true}));
  popup.SetContent(std::make_shared<Element>());
  popup.ShowAndActivate();
  // Taken directly through Win32, so this window hears nothing of it from its own routing and its
  // hover still stands.
  win32::SetCapture(popup.NativeHandle());
  win32::headless::MoveMouse(on_button.x + 2, on_button.y);
  Pump();
  win32::ReleaseCapture();
  Pump();
  // The steps at 110, 112 and 114 all lie on the button, so the hovered element is the same
  // throughout and the leave has to be asked for again without a change of hover.
  win32::headless::MoveMouse(on_button.x + 4, on_button.y);
  Pump();
  win32::RECT frame{};
  ASSERT_TRUE(win32::GetWindowRect(window.NativeHandle(), &frame));
  win32::headless::MoveMouse(frame.right + 300, frame.bottom + 300);
  Pump();
  EXPECT_EQ(window.HoveredElement(), nullptr);
}

TEST_F(WindowInputTest, MovingBetweenElementsLeavesTheOldOneBeforeEnteringTheNew) {
  Send(win32::WM_MOUSEMOVE, 0, At(20, 20));
  log.clear();
  Send(win32::WM_MOUSEMOVE, 0, At(110, 20));
  // The old element is finished with before the new one hears anything, and the hover flag changes
  // before the enter, so an element can rely on IsHovered when it is entered. The move alone is
  // offered to the parents; the enter is not, although it was answered false.
  EXPECT_EQ(log, (Log{"field.leave", "field.unhovered", "button.hovered", "button.enter", "button.move",
                      "panel.move", "root.move"}));
  EXPECT_EQ(window.HoveredElement(), button.get());
  // The field's last event is its leave, at the new pointer position: 110 less its left edge at
  // 10.
  EXPECT_FLOAT_EQ(field->pointer_events.back().local_position.x, 100) << "each in its own coordinates";
  EXPECT_FLOAT_EQ(button->pointer_events.front().local_position.x, 10);
  EXPECT_FLOAT_EQ(panel->pointer_events.back().local_position.x, 110) << "the move offered up the chain";
  log.clear();
  Send(win32::WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(log, (Log{"button.leave", "button.unhovered"}));
  EXPECT_EQ(window.HoveredElement(), nullptr);

  // The leave is asked for anew after each one, so every exit is noticed.
  for (int exit = 0; exit < 2; ++exit) {
    const win32::POINT in = Screen(110, 20);
    win32::headless::MoveMouse(in.x, in.y);
    Pump();
    ASSERT_EQ(window.HoveredElement(), button.get()) << exit;
    // Outside the 400 by 300 client area, so the window can learn of it only through a leave
    // message.
    const win32::POINT out = Screen(600, 500);
    win32::headless::MoveMouse(out.x, out.y);
    Pump();
    EXPECT_EQ(window.HoveredElement(), nullptr) << exit;
  }
}

TEST_F(WindowInputTest, APressThatOpensAMenuTakesNoCaptureAndMovesNoFocus) {
  window.SetFocusedElement(other.get());
  button->opens_menu_on = &window;
  // The button has noted a menu by the time it answers, so the window leaves capture and focus
  // alone and the menu can have the pointer.
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  EXPECT_EQ(window.CapturedElement(), nullptr);
  EXPECT_EQ(window.FocusedElement(), other.get());
  button->opens_menu_on = nullptr;
  Send(win32::WM_RBUTTONDOWN, 0, At(110, 20));
  EXPECT_EQ(window.CapturedElement(), button.get()) << "nobody handled it: the target holds the capture";
  EXPECT_EQ(window.FocusedElement(), other.get()) << "the secondary button moves no focus";
  // Releases the capture, so that the next press is judged from the same state.
  Send(win32::WM_RBUTTONUP, 0, At(110, 20));
  button->opens_menu_on = &window;
  Send(win32::WM_RBUTTONDOWN, 0, At(110, 20));
  EXPECT_EQ(window.CapturedElement(), nullptr) << "a secondary press that opened a menu takes no capture";
}

TEST_F(WindowInputTest, InjectedPressesNeverTakeTheRealCapture) {
  window.SetInjectedPointer(true, kModShift);
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  // The element is captured as in a real press, but the user's mouse is left alone: an injected
  // press must not take it from whatever window is in real use.
  EXPECT_EQ(window.CapturedElement(), button.get());
  EXPECT_EQ(win32::GetCapture(), nullptr);
  // The modifiers are the ones given with the injection. No key is held on the keyboard here.
  EXPECT_EQ(button->pointer_events.back().modifiers, kModShift);
  Send(win32::WM_LBUTTONUP, 0, At(110, 20));
  window.SetInjectedPointer(false, 0);
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  EXPECT_EQ(win32::GetCapture(), window.NativeHandle()) << "a real press does take it";
  Send(win32::WM_LBUTTONUP, 0, At(110, 20));
  EXPECT_EQ(win32::GetCapture(), nullptr);
}

TEST_F(WindowInputTest, WhileCapturedEveryEventGoesToTheCapturedElementFirst) {
  button->handles_pointer = true;
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  log.clear();
  // The point lies over the other button, which hears nothing. The local x is 20 - 100 = -80:
  // captured coordinates may fall outside the element.
  Send(win32::WM_MOUSEMOVE, 0, At(20, 160));
  EXPECT_EQ(Only(".move"), (Log{"button.move"}));
  EXPECT_FLOAT_EQ(button->pointer_events.back().local_position.x, -80);
  log.clear();
  // The message names this same window as the new holder, so nothing was lost and the press goes
  // on.
  Send(win32::WM_CAPTURECHANGED, 0, reinterpret_cast<std::intptr_t>(window.NativeHandle()));
  EXPECT_EQ(log, Log{}) << "the capture stayed with this window";
  EXPECT_EQ(window.CapturedElement(), button.get());
  Send(win32::WM_CAPTURECHANGED, 0, 0);
  EXPECT_EQ(log, (Log{"button.cancel"}));
  EXPECT_EQ(window.CapturedElement(), nullptr);
}

TEST_F(WindowInputTest, ARightButtonReleaseOffersTheContextMenuAfterTheRelease) {
  struct Menu : Probe {
    using Probe::Probe;
    bool OnContextMenu(Point p) override {
      log_copy->push_back("menu.context");
      at = p;
      return true;
    }
    // The base keeps its log pointer private, so this class needs one of its own. It must be set
    // before the first right click.
    std::vector<std::string>* log_copy = nullptr;
    Point at;
  };
  auto menu = std::make_shared<Menu>("menu", &log);
  menu->log_copy = &log;
  menu->slot = {200, 200, 40, 20};
  root->AddChild(menu);
  window.Relayout();
  root->handles_pointer = true;
  // The menu element is asked first and leaves the press to the root, which takes it. The capture
  // goes to the taker, not to the element under the pointer.
  Send(win32::WM_RBUTTONDOWN, 0, At(205, 205));
  EXPECT_EQ(window.CapturedElement(), root.get()) << "the element that took the press holds the capture";
  Send(win32::WM_RBUTTONUP, 0, At(205, 205));
  root->handles_pointer = false;
  Send(win32::WM_RBUTTONDOWN, 0, At(205, 205));
  ASSERT_FALSE(menu->pointer_events.empty());
  EXPECT_EQ(menu->pointer_events.back().button, 2u) << "the secondary button";
  log.clear();
  Send(win32::WM_RBUTTONUP, 0, At(205, 205));
  // The release is offered up the chain, and only then the menu. A menu opened on the press would
  // have to live through its own release.
  EXPECT_EQ(log, (Log{"menu.release", "root.release", "menu.context"}));
  EXPECT_EQ(menu->pointer_events.back().button, 2u) << "released by the secondary button";
  // The point of the release. The element's middle, used for a menu from the keyboard, would be
  // 220.
  EXPECT_FLOAT_EQ(menu->at.x, 205);
}

TEST_F(WindowInputTest, ModifierChangesReachTheCapturedElement) {
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  ASSERT_EQ(window.CapturedElement(), button.get());
  HoldKeys({win32::VK_SHIFT});
  ReleaseKeys({win32::VK_SHIFT});
  // One call when Shift goes down and one when it comes up, each with the modifiers as they are
  // after the change.
  EXPECT_EQ(button->ticks, (std::vector<std::uint32_t>{kModShift, 0}));
  win32::headless::PressKey('K');
  Pump();
  EXPECT_EQ(button->ticks.size(), 2u) << "other keys are not modifier changes";

  // A change that the captured element or a drag takes is painted.
  Send(win32::WM_PAINT, 0, 0);
  ASSERT_FALSE(window.IsRedrawPending());
  window.OnModifierKeysChanged(kModCtrl);
  EXPECT_EQ(button->ticks.back(), kModCtrl);
  EXPECT_TRUE(window.IsRedrawPending()) << "the captured element took the change";
  Send(win32::WM_LBUTTONUP, 0, At(110, 20));
  DragPayload payload;
  payload.kind = L"text";
  payload.data = std::make_shared<int>(1);
  // The drag starts at a point on the button, so the button is what it is over when the modifiers
  // change.
  window.BeginDrag(std::move(payload), {110, 20}, nullptr);
  // Starting the drag may already have gone over the button; just the calls caused by the modifier
  // change are to count.
  button->drag_modifiers.clear();
  Send(win32::WM_PAINT, 0, 0);
  window.OnModifierKeysChanged(kModAlt);
  EXPECT_EQ(button->drag_modifiers, std::vector<std::uint32_t>{kModAlt}) << "the drag goes over again";
  EXPECT_TRUE(window.IsRedrawPending());
  window.CancelDrag();
}

TEST_F(WindowInputTest, AFileDragDroppedWhereNoElementTakesItGoesToTheWindowsHandlers) {
  std::vector<std::wstring> dropped;
  std::vector<std::size_t> hovered_sizes;
  window.SetFileDropHandler([&](const std::vector<std::wstring>& paths, Point) { dropped = paths; });
  DragPayload files;
  files.kind = L"files";
  files.files = {L"/tmp/a.txt"};
  // Begun on the drag itself, the way files arrive from outside. BeginDrag on the window marks a
  // drag as its own, and the last part of this test shows the difference.
  window.Drag().Begin(files, nullptr, {20, 20});
  // Without a hover handler, having a drop handler is enough for effect 1; an empty list of files
  // gives 0.
  EXPECT_EQ(window.FileDropEffect(files.files, {20, 20}), 1u);
  EXPECT_EQ(window.FileDropEffect({}, {20, 20}), 0u);
  Send(win32::WM_LBUTTONUP, 0, At(20, 20));
  EXPECT_EQ(dropped, std::vector<std::wstring>{L"/tmp/a.txt"});
  EXPECT_FALSE(window.Drag().Active);

  // With a hover handler, its effect decides, and it hears the end.
  dropped.clear();
  window.SetFileDragHoverHandler([&](const std::vector<std::wstring>& paths, Point) {
    hovered_sizes.push_back(paths.size());
    return 0u;
  });
  window.Drag().Begin(files, nullptr, {20, 20});
  Send(win32::WM_LBUTTONUP, 0, At(20, 20));
  EXPECT_TRUE(dropped.empty()) << "effect 0: no drop";
  // One path for the hover during the release, then an empty list, which is how the handler hears
  // that the drag is over.
  EXPECT_EQ(hovered_sizes, (std::vector<std::size_t>{1, 0}));

  // A drag that began in the window never reaches the file handlers.
  hovered_sizes.clear();
  window.BeginDrag(files, nullptr);
  Send(win32::WM_LBUTTONUP, 0, At(20, 20));
  // Just the closing call with an empty list; the path itself was never offered.
  EXPECT_EQ(hovered_sizes, (std::vector<std::size_t>{0}));
}

// ---- Pointer light ----

TEST_F(WindowInputTest, ThePointerLightFollowsThePointerAndRestsWhileCapturedDraggingOrOutside) {
  // Whether the light on a surface (the button unless told) leans away from
  // its resting direction.
  auto leans = [&](Rect surface = Rect{100, 10, 80, 30}) {
    const SurfaceLight light = ComputeSurfaceLight(surface, 2);
    // At rest the light points along (-0.5, -0.866), a unit vector 30 degrees off the vertical.
    // The small tolerance absorbs rounding.
    return std::fabs(light.DirectionX + 0.5f) > 1e-4f || std::fabs(light.DirectionY + 0.866f) > 1e-4f;
  };
  Send(win32::WM_MOUSEMOVE, 0, At(110, 20));
  EXPECT_FALSE(IsPointerLightSuppressed());
  // The button reaches from 100 to 180 with its centre at 140, so a pointer at 110 pulls the light
  // to the left.
  EXPECT_TRUE(leans()) << "the pointer is on the button, left of its centre";
  button->handles_pointer = true;
  Send(win32::WM_LBUTTONDOWN, 0, At(110, 20));
  Send(win32::WM_MOUSEMOVE, 0, At(112, 20));
  EXPECT_TRUE(IsPointerLightSuppressed()) << "an element holds the capture";
  EXPECT_FALSE(leans());
  Send(win32::WM_LBUTTONUP, 0, At(112, 20));
  // A move after the release, because the light is brought up to date as the pointer moves.
  Send(win32::WM_MOUSEMOVE, 0, At(110, 20));
  EXPECT_FALSE(IsPointerLightSuppressed());
  DragPayload payload;
  payload.kind = L"item";
  payload.data = std::make_shared<int>(1);
  window.BeginDrag(std::move(payload), nullptr);
  Send(win32::WM_MOUSEMOVE, 0, At(112, 20));
  EXPECT_TRUE(IsPointerLightSuppressed()) << "a drag is under way";
  window.CancelDrag();
  Send(win32::WM_MOUSEMOVE, 0, At(110, 20));
  EXPECT_TRUE(leans());
  Send(win32::WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(leans()) << "the pointer left the window";
  // A second surface, nowhere near the last pointer position, to show that the light is at rest
  // everywhere and not just on the button.
  EXPECT_FALSE(leans({0, 0, 50, 50})) << "wherever the light was left";
}

TEST_F(WindowInputTest, APointerMoveRepaintsTheNearestRaisedAncestorUnlessEffectsAreOff) {
  panel->SetElevation(2);
  // The first move sets the hover, which may repaint for its own reasons. With the flags cleared
  // after it, the next move stays on the same element and shows the light alone.
  Send(win32::WM_MOUSEMOVE, 0, At(110, 20));
  auto clear = [&] {
    for (Element* e : {root.get(), panel.get(), button.get()}) e->ClearDirtyFlags(kDirtyAll);
  };
  clear();
  Send(win32::WM_MOUSEMOVE, 0, At(112, 20));
  EXPECT_NE(panel->DirtyFlags() & kDirtyPaint, 0u) << "the raised panel under the pointer";
  EXPECT_EQ(button->DirtyFlags() & kDirtyPaint, 0u) << "the hovered button is flat";
  SetEffectsLevel(EffectsLevel::Off);
  clear();
  Send(win32::WM_MOUSEMOVE, 0, At(114, 20));
  // The level is not part of the window and the fixture does not reset it, so it is put back
  // before the check and later cases do not run with effects off.
  SetEffectsLevel(EffectsLevel::Subtle);
  EXPECT_EQ(panel->DirtyFlags() & kDirtyPaint, 0u) << "no lit surface to follow the pointer";
}

// ---- Cursors ----

TEST_F(WindowInputTest, TheCursorWalkHonoursHiddenParentsCrossAndTheArrow) {
  struct Case {
    std::uint32_t child, parent;
    win32::HCURSOR expected;
  };
  win32::HCURSOR arrow = win32::LoadCursorW(nullptr, win32::IDC_ARROW);
  // The walk starts at the child. Kind 0 passes on to the parent, and so does 31, which has no
  // glyph. Kind 29 is an answer in itself: it hides the cursor and the parent's hand is not
  // considered. If nobody has an opinion the arrow is shown.
  const Case cases[] = {
      {29, 2, nullptr},
      {0, 2, win32::LoadCursorW(nullptr, win32::IDC_HAND)},
      {25, 0, win32::LoadCursorW(nullptr, win32::IDC_CROSS)},
      {4, 0, win32::LoadCursorW(nullptr, win32::IDC_SIZEWE)},
      {5, 0, win32::LoadCursorW(nullptr, win32::IDC_SIZENS)},
      {6, 0, win32::LoadCursorW(nullptr, win32::IDC_SIZENWSE)},
      {7, 0, win32::LoadCursorW(nullptr, win32::IDC_SIZENESW)},
      {0, 0, arrow},
      {31, 3, win32::LoadCursorW(nullptr, win32::IDC_IBEAM)},  // no glyph: the parent decides
  };
  win32::POINT p = Screen(110, 20);
  // WM_SETCURSOR carries no position, so the window goes by where the mouse is; it has to be over
  // the button first.
  win32::headless::MoveMouse(p.x, p.y);
  Pump();
  for (const Case& c : cases) {
    button->cursor = c.child;
    panel->cursor = c.parent;
    // Starts from the arrow, so another cursor seen below was set by this message.
    win32::SetCursor(arrow);
    EXPECT_EQ(Send(win32::WM_SETCURSOR, reinterpret_cast<std::uintptr_t>(window.NativeHandle()),
                   At(win32::HTCLIENT, win32::WM_MOUSEMOVE)),
              1);
    // The message's result 1 stops the default handling, which would set the class cursor over
    // this one.
    EXPECT_EQ(win32::headless::ShownCursor(), c.expected) << c.child << " over " << c.parent;
  }
  // A modifier key asks the element under the pointer again; another key does not.
  button->cursor = 2;
  panel->cursor = 0;
  for (int key : {static_cast<int>('K'), win32::VK_CONTROL}) {
    win32::SetCursor(arrow);
    Send(win32::WM_KEYDOWN, static_cast<std::uintptr_t>(key), 1);
    EXPECT_EQ(win32::headless::ShownCursor(),
              key == win32::VK_CONTROL ? win32::LoadCursorW(nullptr, win32::IDC_HAND) : arrow)
        << key;
  }

  // At two pixels per DIP the cursor's pixel position is halved before the hit test.
  ASSERT_NO_FATAL_FAILURE(testing::DoubleTheDpi(window.NativeHandle()));
  ASSERT_FLOAT_EQ(window.DpiScale(), 2.0f);
  button->cursor = 2;
  panel->cursor = 0;
  // The pixels 220, 40 are 110, 20 in DIPs, on the button. Taken without halving, 220 would lie
  // right of the panel, which ends at 200, and the arrow would stay.
  p = Screen(220, 40);
  win32::headless::MoveMouse(p.x, p.y);
  Pump();
  win32::SetCursor(arrow);
  Send(win32::WM_SETCURSOR, reinterpret_cast<std::uintptr_t>(window.NativeHandle()),
       At(win32::HTCLIENT, win32::WM_MOUSEMOVE));
  EXPECT_EQ(win32::headless::ShownCursor(), win32::LoadCursorW(nullptr, win32::IDC_HAND));
}

TEST_F(WindowInputTest, DrawnKindsBecomeImageCursorsMadeOncePerQuarterStep) {
  // Scales are rounded to quarters and each step has one shared handle, so asking again gives the
  // same cursor: 1.1 * 4 = 4.4 rounds to 4, which is 1.0.
  win32::HCURSOR first = Window::CursorForKind(8, 1.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Window::CursorForKind(8, 1.1f), first) << "1.1 rounds to the same quarter step";
  for (float odd : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(Window::CursorForKind(8, odd), first) << "a scale that is not finite counts as 1: " << odd;
  }
  win32::IconPixels info;
  ASSERT_TRUE(win32::DescribeIcon(first, &info));
  // The image is 32 pixels wide at scale 1 and grows with the step: 64 at 2.0 and 32 * 1.25 = 40
  // at 1.25. The hot spot at 16, 16 is the middle.
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.hot_x, 16);
  EXPECT_EQ(info.hot_y, 16);
  EXPECT_FALSE(info.is_icon);
  win32::HCURSOR large = Window::CursorForKind(8, 2.0f);
  ASSERT_TRUE(win32::DescribeIcon(large, &info));
  EXPECT_EQ(info.width, 64);
  ASSERT_TRUE(win32::DescribeIcon(Window::CursorForKind(8, 1.25f), &info));
  EXPECT_EQ(info.width, 40) << "a quarter step of its own";
  // The drawn pixels go in as they are, first row at the top.
  const CursorImage pen = RenderCursorImage(CursorKind::Pen, 1.0f);
  std::vector<std::uint8_t> bgra;
  ASSERT_TRUE(win32::CopyIconPixels(Window::CursorForKind(19, 1.0f), &info, &bgra));
  // Four bytes per pixel. The sizes must agree before the comparison below, which reads that many
  // bytes from both.
  ASSERT_EQ(bgra.size(), pen.Pixels.size() * 4);
  EXPECT_EQ(std::memcmp(bgra.data(), pen.Pixels.data(), bgra.size()), 0);
  EXPECT_EQ(Window::CursorForKind(0, 1.0f), nullptr);
  EXPECT_EQ(Window::CursorForKind(30, 1.0f), nullptr);
  // Asked a second time on purpose: a kind without an image must not leave anything behind that a
  // later call would hand out.
  EXPECT_EQ(Window::CursorForKind(30, 1.0f), nullptr) << "null every time";
}

}  // namespace
}  // namespace vx::ui
