// The keys an application gives its dock host: the next and previous tab of
// the group holding the focus, the next and previous group, and the focused
// panel's tab menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "tests/toolkit/dock/dock_fixture.h"
#include "toolkit/dock/dock_keys.h"

namespace vx::ui::dock {
namespace {

using testing::FakeWindow;
using testing::Workspace;

class DockKeysTest : public Workspace {};

KeyEvent Key(std::uint32_t key, std::uint32_t modifiers = 0) {
  KeyEvent event;
  event.virtual_key = key;
  event.modifiers = modifiers;
  return event;
}

TEST_F(DockKeysTest, TabKeysMoveWithinTheFocusedGroupAndF6BetweenGroups) {
  struct Case {
    const char* name;
    const wchar_t* focus;  // empty: no panel focused
    KeyEvent key;
    bool taken;
    std::string tree;      // after the key
    const wchar_t* focused;
  };
  const Case cases[] = {
      {"Ctrl+Tab: next tab", L"a", Key(kKeyTab, kModCtrl), true, "h0.50([a b* c] [d* e])", L"b"},
      {"Ctrl+Shift+Tab wraps to the last", L"a", Key(kKeyTab, kModCtrl | kModShift), true, "h0.50([a b c*] [d* e])",
       L"c"},
      {"Ctrl+Page Down", L"a", Key(kKeyPageDown, kModCtrl), true, "h0.50([a b* c] [d* e])", L"b"},
      {"Ctrl+Page Up", L"a", Key(kKeyPageUp, kModCtrl), true, "h0.50([a b c*] [d* e])", L"c"},
      {"F6: the next group's active panel", L"a", Key(kKeyF6), true, "h0.50([a* b c] [d* e])", L"d"},
      {"F6 wraps to the first group", L"d", Key(kKeyF6), true, "h0.50([a* b c] [d* e])", L"a"},
      {"Shift+F6: the previous group", L"a", Key(kKeyF6, kModShift), true, "h0.50([a* b c] [d* e])", L"d"},
      {"F6 from outside the dock enters the first group", L"", Key(kKeyF6), true, "h0.50([a* b c] [d* e])", L"a"},
      {"Shift+F6 from outside enters the last group", L"", Key(kKeyF6, kModShift), true, "h0.50([a* b c] [d* e])",
       L"d"},
      {"Ctrl+Tab outside the dock is not taken", L"", Key(kKeyTab, kModCtrl), false, "h0.50([a* b c] [d* e])", L""},
      {"Tab alone is not taken", L"a", Key(kKeyTab), false, "h0.50([a* b c] [d* e])", L"a"},
      {"Ctrl+Alt+Tab is not taken", L"a", Key(kKeyTab, kModCtrl | kModAlt), false, "h0.50([a* b c] [d* e])", L"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show("h0.50([a* b c] [d* e])");
    headless.Focus(nullptr);
    if (*c.focus) FocusOn(headless, c.focus);
    EXPECT_EQ(HandleDockKey(*main, c.key), c.taken);
    EXPECT_EQ(MainTree(), c.tree);
    EXPECT_EQ(main->FocusedPanelId(), c.focused);
  }
}

TEST_F(DockKeysTest, APanelThatTakesNoFocusHandsItToItsFirstControl) {
  auto panel = std::make_shared<DockablePanel>(L"b", L"B");
  auto field = std::make_shared<Element>();
  field->SetFocusable(true);
  panel->AddChild(field);
  manager.panels[L"b"] = panel;
  Show("[a* b]");
  FocusOn(headless, L"a");
  ASSERT_TRUE(HandleDockKey(*main, Key(kKeyTab, kModCtrl)));
  EXPECT_TRUE(field->HasFocus());
  EXPECT_EQ(main->FocusedPanelId(), L"b");
}

TEST_F(DockKeysTest, TheTabMenuKeysOpenTheFocusedPanelsTabMenu) {
  ShowFixedTabs("[a* b]");
  EXPECT_FALSE(HandleDockKey(*main, Key(kKeyF10, kModShift)));  // no panel focused
  EXPECT_FALSE(headless.PopupMenu().Open);
  for (const KeyEvent& key : {Key(kKeyF10, kModShift), Key(kKeyApplications), Key(kKeyF10, kModCtrl | kModShift)}) {
    FocusOn(headless, L"b");
    ASSERT_TRUE(HandleDockKey(*main, key));
    ASSERT_TRUE(headless.PopupMenu().Open);
    EXPECT_EQ(headless.PopupMenu().Items.front().text, L"Float Panel");
    ASSERT_TRUE(headless.InvokeMenuCommand(4));  // Close Panel acts on the focused panel
    EXPECT_EQ(MainTree(), "[a*]");
    Show("[a* b]");
  }
}

// The groups of the floating windows follow the main window's: F6 goes from
// window to window and back, bringing the window reached to the front, and
// the tab keys and the tab menu act in the window that took the key.
TEST_F(DockKeysTest, TheKeysReachEveryWindowOfTheDockAndComeBackToTheMainWindow) {
  struct Case {
    const char* name;
    int from;  // 0 the main window, else the floating window of that number
    const wchar_t* focus;
    KeyEvent key;
    int to;
    const wchar_t* focused;
  };
  const Case cases[] = {
      {"F6 in the main window", 0, L"a", Key(kKeyF6), 0, L"c"},
      {"F6 from the main window's last group", 0, L"c", Key(kKeyF6), 1, L"d"},
      {"F6 from a floating window to the next", 1, L"d", Key(kKeyF6), 2, L"f"},
      {"F6 from the last floating window", 2, L"f", Key(kKeyF6), 0, L"a"},
      {"Shift+F6 from a floating window", 1, L"d", Key(kKeyF6, kModShift), 0, L"c"},
      {"Shift+F6 from outside the dock", 0, L"", Key(kKeyF6, kModShift), 2, L"f"},
      {"Ctrl+Tab in a floating window", 1, L"d", Key(kKeyTab, kModCtrl), 1, L"e"},
      {"Ctrl+Shift+Tab in a floating window", 1, L"d", Key(kKeyTab, kModCtrl | kModShift), 1, L"e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.floatingWindows.clear();
    Show("h0.50([a* b] [c*])");
    FakeWindow* floating[] = {nullptr, &Float("[d* e]"), &Float("[f*]")};
    DockHost* hosts[] = {main.get(), floating[1]->Host(), floating[2]->Host()};
    headless.Focus(nullptr);
    if (*c.focus) FocusOn(c.from == 0 ? headless : floating[c.from]->Headless(), c.focus);
    ASSERT_TRUE(HandleDockKey(*hosts[c.from], c.key));
    EXPECT_EQ(hosts[c.to]->FocusedPanelId(), c.focused);
    for (int w = 1; w <= 2; ++w) EXPECT_EQ(floating[w]->activations, w == c.to && c.to != c.from ? 1 : 0) << w;
  }
  // A closed floating window takes no part.
  manager.floatingWindows.clear();
  Show("h0.50([a* b] [c*])");
  Float("[d*]").open = false;
  FocusOn(headless, L"c");
  ASSERT_TRUE(HandleDockKey(*main, Key(kKeyF6)));
  EXPECT_EQ(main->FocusedPanelId(), L"a");
}

// The keys no element of a floating window took reach the host of the
// window in front; releases and other keys are not taken.
TEST_F(DockKeysTest, TheManagerGivesAFloatingWindowsKeysToItsHost) {
  Show("h0.50([a* b] [c*])");
  FakeWindow& back = Float("[d*]");
  FakeWindow& front = Float("[f* g]");
  EXPECT_FALSE(manager.HandleWindowKey(Key(kKeyTab, kModCtrl), true));  // no handler yet
  GiveDockKeysToFloatingWindows(manager);
  front.foreground = true;
  FocusOn(front.Headless(), L"f");
  FocusOn(back.Headless(), L"d");
  EXPECT_FALSE(manager.HandleWindowKey(Key(kKeyTab, kModCtrl), false));
  EXPECT_EQ(front.Host()->FocusedPanelId(), L"f");
  EXPECT_TRUE(manager.HandleWindowKey(Key(kKeyTab, kModCtrl), true));
  EXPECT_EQ(front.Host()->FocusedPanelId(), L"g");
  EXPECT_EQ(back.Host()->FocusedPanelId(), L"d");
  EXPECT_FALSE(manager.HandleWindowKey(Key('Q'), true));
  // The tab menu of the window in front offers to dock its panel again.
  front.Headless().Layout();
  ASSERT_TRUE(manager.HandleWindowKey(Key(kKeyF10, kModShift), true));
  ASSERT_TRUE(front.Headless().PopupMenu().Open);
  EXPECT_EQ(front.Headless().PopupMenu().Items.front().text, L"Dock Panel");
  EXPECT_FALSE(back.Headless().PopupMenu().Open);
}

}  // namespace
}  // namespace vx::ui::dock
