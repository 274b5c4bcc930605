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
  for (const KeyEvent& key : {Key(kKeyF10, kModShift), Key(kKeyApplications)}) {
    FocusOn(headless, L"b");
    ASSERT_TRUE(HandleDockKey(*main, key));
    ASSERT_TRUE(headless.PopupMenu().Open);
    EXPECT_EQ(headless.PopupMenu().Items.front().text, L"Float Panel");
    ASSERT_TRUE(headless.InvokeMenuCommand(4));  // Close Panel acts on the focused panel
    EXPECT_EQ(MainTree(), "[a*]");
    Show("[a* b]");
  }
}

}  // namespace
}  // namespace vx::ui::dock
