// The tree view's input and automation hooks as tables of state before and
// after: keys, typed characters, press and release pairs, the context menu,
// accessible names and the items the automation provider reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/collections/tree_view_fixture.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::RowIds;
using testing::TreeNodeOf;

// "mail" (holding m1 and m2), the leaf "notes", and "tasks", which cannot be
// selected.
std::vector<std::shared_ptr<TreeNode>> KeyForest(bool mail_expanded) {
  auto mail = TreeNodeOf(L"mail", {TreeNodeOf(L"m1"), TreeNodeOf(L"m2")});
  mail->expanded = mail_expanded;
  auto tasks = TreeNodeOf(L"tasks");
  tasks->selectable = false;
  return {mail, TreeNodeOf(L"notes"), tasks};
}

class TreeInputTest : public testing::TreeViewTest {
 protected:
  // Records selection callbacks as "sel:id", F2 as "f2:id", menus as "menu:id".
  void Listen(TreeView& view) {
    view.onSelectionChanged = [this](const std::wstring& id) { log_.push_back(L"sel:" + id); };
    view.onF2Pressed = [this](const std::wstring& id) { log_.push_back(L"f2:" + id); };
    view.onNodeContextMenu = [this](const std::wstring& id, const Point&) { log_.push_back(L"menu:" + id); };
  }
  std::vector<std::wstring> log_;
};

TEST_F(TreeInputTest, KeyTable) {
  constexpr std::uint32_t kPageUp = 33, kPageDown = 34, kF2 = 113;
  struct Case {
    std::uint32_t key;
    const wchar_t* selected_before;
    bool mail_expanded_before;
    bool consumed;
    const wchar_t* selected_after;
    bool mail_expanded_after;
    std::vector<std::wstring> log;
  };
  const Case cases[] = {
      {kKeyDown, L"", false, true, L"mail", false, {L"sel:mail"}},
      {kKeyUp, L"", false, true, L"mail", false, {L"sel:mail"}},
      {kKeyUp, L"mail", false, true, L"mail", false, {}},
      {kKeyDown, L"mail", true, true, L"m1", true, {L"sel:m1"}},
      {kKeyDown, L"notes", false, true, L"tasks", false, {}},  // not selectable: moved, not told
      {kKeyDown, L"tasks", false, true, L"tasks", false, {}},
      {kKeyRight, L"mail", false, true, L"mail", true, {}},
      {kKeyRight, L"mail", true, true, L"m1", true, {L"sel:m1"}},
      {kKeyRight, L"notes", false, true, L"notes", false, {}},
      {kKeyRight, L"", false, false, L"", false, {}},
      {kKeyLeft, L"mail", true, true, L"mail", false, {}},
      {kKeyLeft, L"m2", true, true, L"mail", true, {L"sel:mail"}},
      {kKeyLeft, L"notes", false, true, L"notes", false, {}},
      {kKeyLeft, L"", false, false, L"", false, {}},
      {kF2, L"notes", false, true, L"notes", false, {L"f2:notes"}},
      {kF2, L"tasks", false, true, L"tasks", false, {}},
      {kF2, L"", false, false, L"", false, {}},
      {kKeyHome, L"notes", false, false, L"notes", false, {}},
      {kKeyEnd, L"mail", false, false, L"mail", false, {}},
      {kPageUp, L"notes", false, false, L"notes", false, {}},
      {kPageDown, L"mail", false, false, L"mail", false, {}},
      {kKeyEnter, L"notes", false, false, L"notes", false, {}},
      {kKeyEscape, L"notes", false, false, L"notes", false, {}},
  };
  for (const Case& c : cases) {
    auto view = MakeTree(KeyForest(c.mail_expanded_before));
    view->SetSelectedId(c.selected_before, false);
    log_.clear();
    Listen(*view);
    EXPECT_EQ(view->OnKeyDown(testing::Key(c.key)), c.consumed) << c.key << " on " << c.selected_before;
    EXPECT_EQ(view->selectedId, c.selected_after) << c.key << " on " << c.selected_before;
    EXPECT_EQ(view->roots[0]->expanded, c.mail_expanded_after) << c.key << " on " << c.selected_before;
    EXPECT_EQ(log_, c.log) << c.key << " on " << c.selected_before;
  }
  auto empty = MakeTree({});
  EXPECT_FALSE(empty->OnKeyDown(testing::Key(kKeyDown)));
  auto quiet = MakeTree(KeyForest(false));  // F2 with no one to tell
  quiet->SetSelectedId(L"notes", false);
  EXPECT_TRUE(quiet->OnKeyDown(testing::Key(kF2)));
}

// Automation reports a row selected as the painting highlights it: every row
// carrying the selected id, not only the first.
TEST_F(TreeInputTest, AutomationReportsEveryRowOfTheSelectedIdSelected) {
  auto view = MakeTree({TreeNodeOf(L"a"), TreeNodeOf(L"b"), TreeNodeOf(L"a")});
  view->SetSelectedId(L"a", false);
  EXPECT_TRUE(view->AutomationIsItemSelected(0));
  EXPECT_FALSE(view->AutomationIsItemSelected(1));
  EXPECT_TRUE(view->AutomationIsItemSelected(2));
}

TEST_F(TreeInputTest, ArrowKeysRevealTheRowTheyReach) {
  auto view = MakeTree(FlatRoots(30));
  view->SetSelectedId(L"n9", false);
  ASSERT_TRUE(view->OnKeyDown(testing::Key(kKeyDown)));
  EXPECT_EQ(view->scrollOffset, 28);
  EXPECT_EQ(view->scrollArea.Value(), 28);
}

TEST_F(TreeInputTest, LeftCollapsesAnExpandedNodeOrMovesToTheParent) {
  // mail > m1 > x0..x19, and m2; all expanded, so the rows overflow the view.
  std::vector<std::shared_ptr<TreeNode>> grandchildren;
  for (int i = 0; i < 20; ++i) grandchildren.push_back(TreeNodeOf(L"x" + std::to_wstring(i)));
  auto m1 = TreeNodeOf(L"m1", std::move(grandchildren));
  m1->expanded = true;
  auto mail = TreeNodeOf(L"mail", {m1, TreeNodeOf(L"m2")});
  mail->expanded = true;
  mail->selectable = false;
  auto view = MakeTree({mail});
  Listen(*view);

  // An expanded child collapses where it is, remembered, its rows gone.
  view->SetSelectedId(L"m1", false);
  ASSERT_TRUE(view->OnKeyDown(testing::Key(kKeyLeft)));
  EXPECT_EQ(view->selectedId, L"m1");
  EXPECT_FALSE(m1->expanded);
  ASSERT_TRUE(view->expansionMemory.count(L"m1"));
  EXPECT_FALSE(view->expansionMemory.at(L"m1"));
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"mail", L"m1", L"m2"}));

  // From a deep row scrolled into view, Left moves to the parent and reveals it;
  // an unselectable parent is selected without telling the owner.
  m1->expanded = true;
  view->RebuildRows();
  view->SetSelectedId(L"x19", false);
  ASSERT_TRUE(view->OnKeyDown(testing::Key(kKeyDown)));  // onto m2, scrolling down
  ASSERT_GT(view->scrollOffset, 0);
  view->SetSelectedId(L"x19", false);
  ASSERT_TRUE(view->OnKeyDown(testing::Key(kKeyLeft)));
  EXPECT_EQ(view->selectedId, L"m1");
  EXPECT_LE(view->scrollOffset, 28);  // m1, the second row, is in view
  ASSERT_TRUE(view->OnKeyDown(testing::Key(kKeyLeft)));  // collapses m1
  ASSERT_TRUE(view->OnKeyDown(testing::Key(kKeyLeft)));  // onto mail
  EXPECT_EQ(view->selectedId, L"mail");
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"sel:m2", L"sel:m1"}));
}

TEST_F(TreeInputTest, RightOnAnExpandedNodeWithoutShownChildrenStays) {
  // An expanded node whose children are still to come has no deeper row below it.
  auto pending = TreeNodeOf(L"pending");
  auto view = MakeTree({pending, TreeNodeOf(L"notes")});
  pending->childrenPending = true;
  pending->expanded = true;
  view->SetSelectedId(L"pending", false);
  EXPECT_TRUE(view->OnKeyDown(testing::Key(kKeyRight)));
  EXPECT_EQ(view->selectedId, L"pending");
  // Nor as the last row, where a deeper row of the longer rows before stood.
  auto child = TreeNodeOf(L"child");
  auto last = TreeNodeOf(L"last", {child});
  last->expanded = true;
  auto tail = MakeTree({TreeNodeOf(L"notes"), last});
  ASSERT_EQ(tail->rows.size(), 3u);
  last->children.clear();
  tail->RebuildRows();
  last->childrenPending = true;
  tail->SetSelectedId(L"last", false);
  EXPECT_TRUE(tail->OnKeyDown(testing::Key(kKeyRight)));
  EXPECT_EQ(tail->selectedId, L"last");
}

TEST_F(TreeInputTest, TypeAheadTable) {
  std::vector<std::shared_ptr<TreeNode>> roots;
  for (const wchar_t* label : {L"alpha", L"a note", L"bravo", L"Bob", L"bz", L"baker"}) roots.push_back(TreeNodeOf(label));
  roots[4]->selectable = false;
  auto view = MakeTree(roots);
  std::uint64_t now = 10000;
  view->typeAhead.SetClock([&now] { return now; });
  Listen(*view);
  struct Case {
    std::uint64_t later_ms;
    wchar_t character;
    bool consumed;
    const wchar_t* selected_after;
  };
  const Case cases[] = {
      {0, L' ', false, L""},        // a space cannot start a prefix
      {0, L'b', true, L"bravo"},    // the first selectable match from the top
      {100, L'b', true, L"Bob"},    // the same letter again: the next one
      {100, L'b', true, L"baker"},  // "bz" cannot be selected
      {100, L'b', true, L"bravo"},  // and round again
      {1000, L'b', true, L"bravo"},  // after a pause, from the top again
      {1000, L'a', true, L"alpha"},
      {100, L' ', true, L"a note"},  // a space continues the prefix
      {100, L'q', true, L"a note"},  // no match: consumed, nothing moves
      {1000, L'b', true, L"bravo"},
      {100, L'a', true, L"baker"},  // "ba"
      {0, L'\x7f', false, L"baker"},
      {0, L'\x08', false, L"baker"},  // a control character
  };
  for (const Case& c : cases) {
    now += c.later_ms;
    KeyEvent e;
    e.character = c.character;
    EXPECT_EQ(view->OnChar(e), c.consumed) << static_cast<int>(c.character);
    EXPECT_EQ(view->selectedId, c.selected_after) << static_cast<int>(c.character);
  }
  EXPECT_EQ(log_.front(), L"sel:bravo");
  view->typeAheadEnabled = false;
  KeyEvent e;
  e.character = L'a';
  EXPECT_FALSE(view->OnChar(e));
  EXPECT_FALSE(MakeTree({})->OnChar(e));  // no rows
  view->typeAheadEnabled = true;
  view->SetEnabled(false);
  EXPECT_FALSE(view->OnChar(e));
  EXPECT_EQ(view->selectedId, L"baker");
}

TEST_F(TreeInputTest, TypeAheadMatchesTheShownLabelAndRevealsIt) {
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"z" + std::wstring(core); });
  auto alpha = TreeNodeOf(L"alpha");  // shown as "zalpha"
  auto zeta = TreeNodeOf(L"zeta");
  zeta->literal = true;  // shown as it stands
  auto view = MakeTree({alpha, zeta});
  std::uint64_t now = 10000;
  view->typeAhead.SetClock([&now] { return now; });
  KeyEvent e;
  e.character = L'z';
  EXPECT_TRUE(view->OnChar(e));
  EXPECT_EQ(view->selectedId, L"alpha");
  e.character = L'e';
  EXPECT_TRUE(view->OnChar(e));
  EXPECT_EQ(view->selectedId, L"zeta");
  SetTranslateHook(nullptr);
  SetLanguage(L"en");

  // A match far down is scrolled into view, stopping a running scroll; losing
  // the focus forgets the typed prefix.
  view = MakeTree(FlatRoots(30));
  view->typeAhead.SetClock([&now] { return now; });
  PointerEvent wheel = testing::At(100, 100, 0);
  wheel.wheel_notches = -1;
  view->OnPointerWheel(wheel);
  view->Tick(0.02);
  ASSERT_TRUE(view->scrollAnimation.animating);
  for (const wchar_t ch : {L'n', L'2', L'9'}) {
    e.character = ch;
    EXPECT_TRUE(view->OnChar(e));
  }
  EXPECT_EQ(view->selectedId, L"n29");
  EXPECT_FALSE(view->scrollAnimation.animating);
  EXPECT_GE(view->scrollOffset, 30 * 28 - 280);
  now += 1000;
  for (const wchar_t ch : {L'n', L'1'}) {
    e.character = ch;
    view->OnChar(e);
  }
  view->OnLostFocus();
  e.character = L'2';  // "2" alone matches nothing
  EXPECT_TRUE(view->OnChar(e));
  EXPECT_EQ(view->selectedId, L"n1");

  // A press stops a running scroll too.
  view->OnPointerWheel(wheel);
  view->Tick(0.02);
  ASSERT_TRUE(view->scrollAnimation.animating);
  ASSERT_TRUE(view->OnPointerDown(testing::At(100, 14)));
  EXPECT_FALSE(view->scrollAnimation.animating);
}

TEST_F(TreeInputTest, ClickTable) {
  // Rows of 28: "mail" (expandable), "group" (expandable, not selectable),
  // "label" (neither), "notes". The chevron box of a root spans x 8..24.
  constexpr float kChevron = 16, kBody = 100;
  struct Case {
    const char* name;
    float press_x;
    int press_row;
    float release_x;
    int release_row;
    const wchar_t* selected_after;
    std::vector<std::wstring> expanded_after;
    bool moved = true;  // a move to the release point comes first
    bool left = false;  // the pointer leaves the view after the press
  };
  const Case cases[] = {
      {"chevron click toggles", kChevron, 0, kChevron, 0, L"", {L"mail"}},
      {"chevron press released on the body", kChevron, 0, kBody, 0, L"", {}},
      {"body press released on the chevron", kBody, 0, kChevron, 0, L"", {}},
      {"body click selects without toggling", kBody, 0, kBody, 0, L"mail", {}},
      {"released on another row", kBody, 3, kBody, 0, L"", {}},
      {"body of an unselectable parent toggles", kBody, 1, kBody, 1, L"", {L"group"}},
      {"body of an unselectable leaf", kBody, 2, kBody, 2, L"", {}},
      {"body of a leaf", kBody, 3, kBody, 3, L"notes", {}},
      {"chevron press released on the body with no move between", kChevron, 0, kBody, 0, L"", {}, false},
      {"released on another row with no move between", kBody, 3, kBody, 0, L"", {}, false},
      {"released below the rows with no move between", kBody, 3, kBody, 4, L"", {}, false},
      {"released where it was pressed after leaving", kBody, 3, kBody, 3, L"", {}, false, true},
  };
  for (const Case& c : cases) {
    auto group = TreeNodeOf(L"group", {TreeNodeOf(L"g1")});
    group->selectable = false;
    auto label = TreeNodeOf(L"label");
    label->selectable = false;
    auto view = MakeTree({TreeNodeOf(L"mail", {TreeNodeOf(L"m1")}), group, label, TreeNodeOf(L"notes")});
    log_.clear();
    Listen(*view);
    EXPECT_TRUE(view->OnPointerDown(testing::At(c.press_x, 28.0f * c.press_row + 14))) << c.name;
    EXPECT_EQ(view->PressedRowIndex(), c.press_row) << c.name;
    EXPECT_EQ(view->hoveredRow, c.press_row) << c.name;
    if (c.left) {
      EXPECT_TRUE(view->OnPointerLeave({})) << c.name;
    }
    if (c.moved) {
      EXPECT_TRUE(view->OnPointerMove(testing::At(c.release_x, 28.0f * c.release_row + 14))) << c.name;
      // Inside only over the pressed row and on the part pressed.
      EXPECT_EQ(view->pressedInside, c.release_row == c.press_row && c.release_x == c.press_x) << c.name;
    }
    EXPECT_TRUE(view->OnPointerUp(testing::At(c.release_x, 28.0f * c.release_row + 14))) << c.name;
    EXPECT_EQ(view->selectedId, c.selected_after) << c.name;
    std::vector<std::wstring> expanded;
    for (const auto& root : view->roots)
      if (root->expanded) expanded.push_back(root->id);
    EXPECT_EQ(expanded, c.expanded_after) << c.name;
    EXPECT_EQ(log_, std::wstring(c.selected_after).empty() ? std::vector<std::wstring>{}
                                                           : std::vector<std::wstring>{L"sel:" + std::wstring(c.selected_after)})
        << c.name;
    EXPECT_FALSE(view->pressed) << c.name;
    EXPECT_EQ(view->PressedRowIndex(), -1) << c.name;
  }
}

TEST_F(TreeInputTest, PressEndsOnEscapeAndLeaveShowsOutside) {
  auto view = MakeTree(FlatRoots(3));
  EXPECT_FALSE(view->OnPointerDown(testing::At(100, 14, 2)));
  EXPECT_FALSE(view->OnPointerDown(testing::At(100, 200)));  // below the rows
  EXPECT_FALSE(view->OnPointerCancel({}));                   // no press to end
  EXPECT_TRUE(view->OnPointerEnter(testing::At(100, 28 + 5)));
  EXPECT_EQ(view->hoveredRow, 1);
  EXPECT_TRUE(view->OnPointerMove(testing::At(100, 28 * 2 + 5)));
  EXPECT_EQ(view->hoveredRow, 2);
  EXPECT_TRUE(view->OnPointerLeave({}));  // a hover alone shows: leaving repaints
  EXPECT_EQ(view->hoveredRow, -1);
  // The pressed row is known only while a press is in progress.
  view->pressedId = L"n1";
  EXPECT_EQ(view->PressedRowIndex(), -1);
  ASSERT_TRUE(view->OnPointerDown(testing::At(100, 14)));
  EXPECT_EQ(view->PressedRowIndex(), 0);
  EXPECT_FALSE(view->OnPointerUp(testing::At(100, 14, 2)));  // another button's release
  EXPECT_FALSE(view->OnKeyDown(testing::Key(kKeyHome)));      // a key other than Esc
  EXPECT_TRUE(view->pressed);
  EXPECT_TRUE(view->OnPointerMove(testing::At(100, 200)));  // below the rows: the press is outside
  EXPECT_FALSE(view->pressedInside);
  EXPECT_TRUE(view->OnPointerMove(testing::At(100, 14)));
  EXPECT_TRUE(view->pressedInside);
  view->hoveredRow = -1;  // an inside press alone still shows
  EXPECT_TRUE(view->OnPointerLeave({}));
  EXPECT_FALSE(view->pressedInside);
  EXPECT_EQ(view->hoveredRow, -1);
  EXPECT_FALSE(view->OnPointerLeave({}));
  EXPECT_TRUE(view->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_FALSE(view->pressed);
  EXPECT_FALSE(view->OnPointerUp(testing::At(100, 14)));
  EXPECT_EQ(view->selectedId, L"");
}

TEST_F(TreeInputTest, APressFocusesTheView) {
  auto view = MakeTree(FlatRoots(3));
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(300, 280, 96, nullptr));
  host.SetRoot(view);
  host.Layout();
  ASSERT_TRUE(view->OnPointerDown(testing::At(100, 14)));
  EXPECT_EQ(host.FocusedElement(), view.get());
}

TEST_F(TreeInputTest, ContextMenuSelectsASelectableNodeAndAsksTheOwner) {
  auto view = MakeTree(KeyForest(false));
  Listen(*view);
  EXPECT_TRUE(view->OnContextMenu({100, 28 + 14}));
  EXPECT_TRUE(view->OnContextMenu({100, 56 + 14}));
  EXPECT_FALSE(view->OnContextMenu({100, 200}));
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"sel:notes", L"menu:notes", L"menu:tasks"}));
  view->onNodeContextMenu = nullptr;
  EXPECT_FALSE(view->OnContextMenu({100, 14}));
  EXPECT_EQ(view->selectedId, L"mail");
}

TEST_F(TreeInputTest, AccessibleNames) {
  struct Case {
    const wchar_t* text;
    int count;
    const wchar_t* description;
    const wchar_t* name;
  };
  const Case cases[] = {
      {L"Inbox", 3, L"2 unread", L"Inbox (3), 2 unread"},
      {L"Inbox", 0, L"", L"Inbox (0)"},
      {L"Inbox", -1, L"", L"Inbox"},
      {L"Drafts", -1, L"empty", L"Drafts, empty"},
  };
  for (const Case& c : cases) {
    TreeNode node;
    node.text = c.text;
    node.count = c.count;
    node.description = c.description;
    node.status = 2;
    node.expanded = true;
    EXPECT_EQ(TreeView::NodeAccessibleText(node), c.name);
  }
  // The label, the count pattern and the description are each translated.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return L"<" + std::wstring(core) + L">"; });
  TreeNode node;
  node.text = L"Inbox";
  node.count = 3;
  node.description = L"2 unread";
  const std::wstring name = TreeView::NodeAccessibleText(node);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_EQ(name, L"<<Inbox> (3)>, <2 unread>");
}

TEST_F(TreeInputTest, AutomationItemsAreTheVisibleRows) {
  auto view = MakeTree(KeyForest(true), {0, 0, 300, 70});
  Listen(*view);
  EXPECT_EQ(view->AccessibleItemCount(), 5u);
  EXPECT_EQ(view->AutomationItemName(3), L"notes");
  EXPECT_EQ(view->AutomationItemName(5), L"");
  const Rect none = view->AutomationItemBounds(5);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(view->ClickablePoint().y, 35);  // nothing selected: the view's centre
  EXPECT_TRUE(view->IsAccessibleItemSelectable(0));
  view->SelectVisibleRow(9);  // past the rows: nothing
  EXPECT_EQ(view->selectedId, L"");

  // Selecting a row below the view scrolls it in and tells the owner, also
  // for a node that cannot be selected by hand.
  view->SelectVisibleRow(4);
  EXPECT_EQ(view->selectedId, L"tasks");
  EXPECT_EQ(view->scrollOffset, 4 * 28 + 28 - 70);
  EXPECT_TRUE(view->AutomationIsItemSelected(4));
  EXPECT_FALSE(view->AutomationIsItemSelected(3));
  EXPECT_EQ(view->SelectedRowIndex(), 4);
  const Rect bounds = view->AutomationItemBounds(4);
  EXPECT_EQ(bounds.y, 70 - 28);
  EXPECT_EQ(log_, (std::vector<std::wstring>{L"sel:tasks"}));
  // The selected row wholly out of view: the view's centre.
  view->scrollOffset = 0;
  EXPECT_EQ(view->ClickablePoint().y, 35);

  // A selected row half out of view: the centre of its visible part.
  view->scrollOffset = 4 * 28 - 70 + 14;
  EXPECT_EQ(view->ClickablePoint().y, 70 - 7);
  PointerEvent wheel = testing::At(100, 30, 0);
  wheel.wheel_notches = 1;
  view->OnPointerWheel(wheel);
  view->Tick(0.02);
  ASSERT_TRUE(view->scrollAnimation.animating);
  EXPECT_TRUE(view->SelectAccessibleItem(1));
  EXPECT_EQ(view->selectedId, L"m1");
  EXPECT_FALSE(view->scrollAnimation.animating);
  EXPECT_FALSE(view->SelectAccessibleItem(5));
}

}  // namespace
}  // namespace vx::ui
