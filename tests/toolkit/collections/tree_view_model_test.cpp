// The tree view's model: expansion remembered across reloads, children
// loaded once and before a reloaded forest is installed, inserting and
// removing roots with the first visible row kept in place, and moving among
// siblings with wrap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/collections/tree_view_fixture.h"
#include "toolkit/collections/tree_view.h"

namespace vx::ui {
namespace {

using testing::RowIds;
using testing::TreeNodeOf;

class TreeModelTest : public testing::TreeViewTest {};

// A mail forest: "mail" holding "inbox" (holding "work") and "sent", then
// "notes" expanded by its owner.
std::vector<std::shared_ptr<TreeNode>> MailForest() {
  auto notes = TreeNodeOf(L"notes", {TreeNodeOf(L"n1")});
  notes->expanded = true;
  return {TreeNodeOf(L"mail", {TreeNodeOf(L"inbox", {TreeNodeOf(L"work")}), TreeNodeOf(L"sent")}), notes};
}

TEST_F(TreeModelTest, ExpansionSetThroughTheViewSurvivesAReloadByIdOthersKeepTheirOwn) {
  auto view = MakeTree(MailForest());
  view->SetNodeExpanded(view->roots[0], true);
  view->SetNodeExpanded(view->roots[0]->children[0], true);
  view->SetNodeExpanded(view->roots[0]->children[0], false);
  view->SetSelectedId(L"sent", false);
  int told = 0;
  view->onSelectionChanged = [&](const std::wstring&) { ++told; };

  // New node objects with the same ids; the owner marks "inbox" expanded.
  auto reloaded = MailForest();
  reloaded[0]->children[0]->expanded = true;
  view->SetRootNodes(reloaded);
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"mail", L"inbox", L"sent", L"notes", L"n1"}));
  EXPECT_EQ(view->SelectedRowIndex(), 2);
  EXPECT_EQ(told, 0);

  // Remembered ids that left the tree do no harm, and apply when they return.
  view->SetRootNodes({TreeNodeOf(L"other")});
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"other"}));
  EXPECT_EQ(view->SelectedRowIndex(), -1);
  EXPECT_EQ(view->selectedId, L"sent");
  view->SetRootNodes(MailForest());
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"mail", L"inbox", L"sent", L"notes", L"n1"}));
  view->SetRootNodes({});
  EXPECT_TRUE(view->rows.empty());
  EXPECT_EQ(view->selectedId, L"sent");
}

TEST_F(TreeModelTest, PendingChildrenOfARestoredNodeLoadOnceBeforeTheForestIsInstalled) {
  auto view = MakeTree(MailForest());
  auto pending = TreeNodeOf(L"archive");
  pending->childrenPending = true;
  view->SetRootNodes({pending});
  view->SetNodeExpanded(pending, true);  // remembered as expanded

  std::vector<std::wstring> loads;
  std::vector<std::wstring> roots_at_load;
  view->onLoadChildren = [&](const std::shared_ptr<TreeNode>& node) {
    loads.push_back(node->id);
    roots_at_load.push_back(view->roots.empty() ? L"" : view->roots[0]->text);
    node->children.push_back(TreeNodeOf(node->id + L"-2025"));
  };
  view->SetNodeExpanded(pending, true);  // no longer pending: nothing to load
  EXPECT_TRUE(loads.empty());

  // A reloaded node with the remembered id comes back expanded and pending.
  auto fresh = TreeNodeOf(L"archive");
  fresh->text = L"fresh archive";
  fresh->childrenPending = true;
  view->SetRootNodes({fresh});
  EXPECT_EQ(loads, (std::vector<std::wstring>{L"archive"}));
  EXPECT_EQ(roots_at_load, (std::vector<std::wstring>{L"archive"}));
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"archive", L"archive-2025"}));

  for (bool expanded : {false, true, false, true}) view->SetNodeExpanded(fresh, expanded);
  view->SetRootNodes({fresh});
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(TreeModelTest, ANodeWhoseChildrenNeverArriveStopsBeingExpandableAndBlocksNothing) {
  auto pending = TreeNodeOf(L"remote");
  pending->childrenPending = true;
  auto view = MakeTree({pending, TreeNodeOf(L"local")});
  int loads = 0;
  view->onLoadChildren = [&](const std::shared_ptr<TreeNode>&) { ++loads; };
  view->SetNodeExpanded(pending, true);
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(TreeView::IsExpandable(pending.get()));
  EXPECT_EQ(view->ExpanderRect(0).width, 0);
  view->SetNodeExpanded(pending, false);  // no longer expandable: nothing happens
  EXPECT_TRUE(pending->expanded);
  EXPECT_TRUE(view->OnKeyDown(testing::Key(kKeyDown)));
  EXPECT_TRUE(view->OnKeyDown(testing::Key(kKeyDown)));
  EXPECT_EQ(view->selectedId, L"local");

  // A leaf that was never pending: nothing happens and nothing is stored.
  view->SetNodeExpanded(view->roots[1], true);
  EXPECT_FALSE(view->roots[1]->expanded);
  EXPECT_EQ(view->expansionMemory.count(L"local"), 0u);
}

TEST_F(TreeModelTest, InsertRootNodeClampsTheIndexAndRefusesShownIds) {
  auto view = MakeTree({TreeNodeOf(L"a", {TreeNodeOf(L"hidden")}), TreeNodeOf(L"b"), TreeNodeOf(L"c")});
  EXPECT_TRUE(view->InsertRootNode(1000, TreeNodeOf(L"d")));
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  EXPECT_FALSE(view->InsertRootNode(0, TreeNodeOf(L"b")));
  EXPECT_FALSE(view->InsertRootNode(0, nullptr));
  EXPECT_EQ(view->roots.size(), 4u);
  // Only shown rows count: an id under a collapsed node does not block.
  auto stray = TreeNodeOf(L"hidden");
  stray->parent = view->roots[0];
  EXPECT_TRUE(view->InsertRootNode(1, stray));
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"a", L"hidden", L"b", L"c", L"d"}));
  EXPECT_TRUE(stray->parent.expired());
  // Without rows before there is no row to keep in place: an id-less row
  // further down does not stand in for one.
  auto fresh = MakeTree({}, {0, 0, 300, 28});
  auto holder = TreeNodeOf(L"holder", {TreeNodeOf(L"x"), TreeNodeOf(L"")});
  holder->expanded = true;
  EXPECT_TRUE(fresh->InsertRootNode(0, holder));
  ASSERT_EQ(fresh->rows.size(), 3u);
  EXPECT_EQ(fresh->scrollOffset, 0);
}

TEST_F(TreeModelTest, RemovingARootAboveTheTopKeepsTheFirstVisibleRowInPlace) {
  struct Case {
    const wchar_t* removed;
    float offset_before;
    bool removed_ok;
    float offset_after;
    const wchar_t* first_visible;
  };
  const Case cases[] = {
      {L"n2", 150, true, 122, L"n5"},   // a row above the top: the offset shifts by one row
      {L"n7", 150, true, 150, L"n5"},   // a row below: nothing moves
      {L"n5", 150, true, 150, L"n6"},   // the anchor itself is gone: the offset stays
      {L"n5", 160, true, 160, L"n6"},   // more than half of the anchor row scrolled out: still the anchor
      {L"n19", 280, true, 252, L"n9"},  // near the end the offset limit decides
      {L"zz", 150, false, 150, L"n5"},
  };
  for (const Case& c : cases) {
    auto view = MakeTree(FlatRoots(20));
    view->scrollOffset = c.offset_before;
    EXPECT_EQ(view->RemoveRootNode(c.removed), c.removed_ok) << c.removed;
    EXPECT_EQ(view->scrollOffset, c.offset_after) << c.removed;
    EXPECT_EQ(view->rows[static_cast<std::size_t>(view->RowAtY(0))].node->id, c.first_visible) << c.removed;
    if (c.removed_ok) {
      EXPECT_EQ(view->scrollArea.Value(), c.offset_after) << c.removed;
    }
  }
  // The hovered row follows its node, and with a repeated id the first row
  // carrying the anchor's id is the anchor.
  auto roots = FlatRoots(20);
  roots[15]->id = L"n5";
  auto view = MakeTree(roots);
  view->scrollOffset = 150;
  view->hoveredRow = 7;
  ASSERT_TRUE(view->RemoveRootNode(L"n2"));
  EXPECT_EQ(view->scrollOffset, 122);
  EXPECT_EQ(view->hoveredRow, 6);
  ASSERT_TRUE(view->RemoveRootNode(L"n7"));
  EXPECT_EQ(view->hoveredRow, -1);
  view->SetSelectedId(L"n5", false);
  EXPECT_EQ(view->SelectedRowIndex(), 4);  // the first row with the id
  ASSERT_TRUE(view->RemoveRootNode(L"n5"));  // the first root with the id
  EXPECT_EQ(view->roots[4]->id, L"n6");
  // The bar learns the new extent: eleven rows overflow 280 DIPs, ten fit.
  auto eleven = MakeTree(FlatRoots(11));
  ASSERT_TRUE(eleven->scrollArea.IsScrollable());
  ASSERT_TRUE(eleven->RemoveRootNode(L"n10"));
  EXPECT_FALSE(eleven->scrollArea.IsScrollable());
}

TEST_F(TreeModelTest, SelectSiblingWrapsAmongVisibleSiblingsOnly) {
  // "a" holds a1..a3, "b" holds b1 (collapsed), "c" holds c1 alone.
  auto b = TreeNodeOf(L"b", {TreeNodeOf(L"b1")});
  auto forest = std::vector<std::shared_ptr<TreeNode>>{
      TreeNodeOf(L"a", {TreeNodeOf(L"a1"), TreeNodeOf(L"a2"), TreeNodeOf(L"a3")}), b,
      TreeNodeOf(L"c", {TreeNodeOf(L"c1")})};
  forest[0]->expanded = true;
  forest[2]->expanded = true;
  struct Case {
    const wchar_t* from;
    int direction;
    bool moved;
    const wchar_t* to;
  };
  const Case cases[] = {
      {L"a3", 1, true, L"a1"},  {L"a1", -1, true, L"a3"}, {L"a2", 5, true, L"a3"},
      {L"c1", 1, false, L"c1"},  // an only child; b1 is hidden and not its sibling
      {L"c", 1, true, L"a"},    {L"a2", 0, false, L"a2"}, {L"zz", 1, false, L"zz"},
  };
  for (const Case& c : cases) {
    auto view = MakeTree(forest);
    view->SetSelectedId(c.from, false);
    std::vector<std::wstring> told;
    view->onSelectionChanged = [&](const std::wstring& id) { told.push_back(id); };
    EXPECT_EQ(view->SelectSibling(c.direction), c.moved) << c.from;
    EXPECT_EQ(view->selectedId, c.to) << c.from;
    EXPECT_EQ(told.size(), c.moved ? 1u : 0u) << c.from;
  }
  // A child whose owner left its parent link empty is still no sibling of the roots.
  auto a = TreeNodeOf(L"a");
  a->children.push_back(TreeNodeOf(L"orphan"));
  a->expanded = true;
  auto view = MakeTree({a, TreeNodeOf(L"b")});
  view->SetSelectedId(L"b", false);
  EXPECT_TRUE(view->SelectSibling(-1));
  EXPECT_EQ(view->selectedId, L"a");
  // A move stops a smooth scroll where it is before revealing its row.
  auto flat = MakeTree(FlatRoots(30));
  flat->SetSelectedId(L"n1", false);
  PointerEvent notch = testing::At(10, 10, 0);
  notch.wheel_notches = -1;
  flat->OnPointerWheel(notch);
  ASSERT_TRUE(flat->scrollAnimation.animating);
  EXPECT_TRUE(flat->SelectSibling(1));
  EXPECT_FALSE(flat->scrollAnimation.animating);
}

TEST_F(TreeModelTest, SettingTheSameSelectionAgainNotifiesNothing) {
  auto view = MakeTree(FlatRoots(3));
  std::vector<std::wstring> told;
  view->onSelectionChanged = [&](const std::wstring& id) { told.push_back(id); };
  view->SetSelectedId(L"n1", true);
  view->SetSelectedId(L"n1", true);
  view->SetSelectedId(L"n2", false);
  EXPECT_EQ(told, (std::vector<std::wstring>{L"n1"}));
  // An empty id is no selection, even beside a node whose id is empty.
  auto blank = MakeTree({TreeNodeOf(L""), TreeNodeOf(L"x")});
  EXPECT_EQ(blank->SelectedRowIndex(), -1);
  EXPECT_FALSE(blank->AutomationIsItemSelected(0));
}

TEST_F(TreeModelTest, AnExpansionEndsAPressAndAsksForANewLayout) {
  auto view = MakeTree(MailForest());
  ASSERT_TRUE(view->OnPointerDown(testing::At(100, 14)));
  ASSERT_TRUE(view->IsPressed());
  view->ClearDirtyFlags(kDirtyAll);
  view->SetNodeExpanded(view->roots[0], true);
  EXPECT_EQ(RowIds(*view), (std::vector<std::wstring>{L"mail", L"inbox", L"sent", L"notes", L"n1"}));
  EXPECT_FALSE(view->pressed);
  EXPECT_FALSE(view->IsPressed());
  EXPECT_EQ(view->DirtyFlags(), kDirtyAll);
}

TEST_F(TreeModelTest, ExpansionCallsThatOpenNothingLoadAndStoreNothing) {
  // Inserted as it is: open, with its children not asked for yet.
  auto remote = TreeNodeOf(L"remote");
  remote->expanded = true;
  remote->childrenPending = true;
  auto view = MakeTree(MailForest());
  int loads = 0;
  view->onLoadChildren = [&](const std::shared_ptr<TreeNode>&) { ++loads; };
  ASSERT_TRUE(view->InsertRootNode(0, remote));
  view->SetNodeExpanded(view->roots[2], true);  // "notes", open already
  view->SetNodeExpanded(remote, false);
  view->SetNodeExpanded(nullptr, true);  // no node: nothing to open
  EXPECT_FALSE(TreeView::IsExpandable(nullptr));
  EXPECT_EQ(loads, 0);
  EXPECT_FALSE(remote->expanded);
  EXPECT_EQ(view->expansionMemory.count(L"notes"), 0u);
}

}  // namespace
}  // namespace vx::ui
