// The grid view: layout arithmetic, hit testing, selection rules, the press
// and marquee sequences, keys, type-ahead, the smooth wheel, the automation
// items and painting, driven through the headless host.
#include "toolkit/controls/grid_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

// A grid filling a headless host of the given size, recording its callbacks.
class GridViewTest : public testing::ControlsTest {
 protected:
  void Host(std::uint32_t width, std::uint32_t height, std::uint64_t count) {
    log_.clear();
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(width, height, 96, nullptr);
    grid_ = std::make_shared<GridView>();
    grid_->SetItemCount(count);
    grid_->SelectionCallback = [this](int index) { log_.push_back("select " + std::to_string(index)); };
    grid_->ActivationCallback = [this](int index) { log_.push_back("activate " + std::to_string(index)); };
    grid_->DragStartCallback = [this](int index) { log_.push_back("drag " + std::to_string(index)); };
    host_->SetRoot(grid_);
    host_->Layout();
  }
  // The centre of an item's cell.
  Point Centre(std::uint64_t index) const {
    const Rect r = grid_->ItemRect(index);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  std::vector<std::uint32_t> Selected() const { return grid_->SelectedIndices(); }
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<GridView> grid_;
  std::vector<std::string> log_;
};

using Indices = std::vector<std::uint32_t>;
using Log = std::vector<std::string>;

TEST_F(GridViewTest, MetricsFollowWidthStretchAndScrollBar) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    bool stretch;
    std::int32_t columns;
    float cell_width, content_height;
    bool needs_bar;
  };
  const Case cases[] = {
      {"200 wide: two columns", 200, 400, false, 2, 64, 344, false},
      {"stretched cells fill the width", 200, 400, true, 2, 97, 344, false},
      {"274 high fits 274", 220, 274, false, 3, 64, 274, false},
      {"273 high needs the bar", 220, 273, false, 3, 64, 274, true},
  };
  for (const Case& c : cases) {
    Host(c.width, c.height, 10);
    grid_->SetStretchCells(c.stretch);
    host_->Layout();
    const GridLayoutMetrics m = grid_->ComputeGridMetrics();
    EXPECT_EQ(m.columns, c.columns) << c.name;
    EXPECT_FLOAT_EQ(m.cell_width, c.cell_width) << c.name;
    EXPECT_FLOAT_EQ(m.content_height, c.content_height) << c.name;
    EXPECT_EQ(m.needs_scroll_bar, c.needs_bar) << c.name;
    EXPECT_EQ(grid_->VerticalScrollBar()->IsVisible(), c.needs_bar) << c.name;
    const float bar = c.needs_bar ? grid_->VerticalScrollBar()->Thickness() : 0.0f;
    EXPECT_FLOAT_EQ(m.content_rect.width, c.width - bar) << c.name;
    if (c.needs_bar) {
      EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Bounds().x, c.width - bar) << c.name << ": the bar at the right";
    }
  }
  EXPECT_TRUE(grid_->IsFocusable());
  EXPECT_TRUE(grid_->ClipsChildren());
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_EQ(grid_->ScaledCellSize(), (std::pair<float, float>{128, 128}));
  EXPECT_FLOAT_EQ(grid_->ScaledSpacing(), 12);
  SetUiScale(saved_scale);
}

TEST_F(GridViewTest, SettersClampTheScrollOffsetAndAskForLayout) {
  struct Case {
    const char* name;
    std::function<void(GridView&)> set;
    float offset, cell_height;
  };
  // Ten rows of 64 + 6 in a view 150 high, scrolled to 500 of at most 544.
  const Case cases[] = {
      {"six items fit", [](GridView& g) { g.SetItemCount(6); }, 0, 64},
      {"rows of 10 + 6", [](GridView& g) { g.SetCellSize(64, 10); }, 4, 10},
      {"a cell is at least 1 high", [](GridView& g) { g.SetCellSize(64, 0.5f); }, 0, 1},
      {"no spacing", [](GridView& g) { g.SetSpacing(0); }, 490, 64},
      {"NaN spacing is none", [](GridView& g) { g.SetSpacing(NAN); }, 490, 64},
      {"a negative spacing is none", [](GridView& g) { g.SetSpacing(-3); }, 490, 64},
  };
  for (const Case& c : cases) {
    Host(220, 150, 30);
    grid_->SetScrollOffset(500);
    grid_->ClearDirtyFlags(kDirtyAll);
    c.set(*grid_);
    EXPECT_FLOAT_EQ(grid_->ScrollOffset(), c.offset) << c.name;
    EXPECT_FLOAT_EQ(grid_->ScaledCellSize().second, c.cell_height) << c.name;
    EXPECT_EQ(grid_->DirtyFlags(), kDirtyAll) << c.name;
  }
  grid_->SetCellSize(0.5f, 64);
  EXPECT_FLOAT_EQ(grid_->ScaledCellSize().first, 1) << "a cell is at least 1 wide";
  // A set offset is kept within the content and moves the bar with it.
  Host(220, 150, 30);
  grid_->SetScrollOffset(1000);
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 544);
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), 544);
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->LineStep(), 70) << "a row a line";
  grid_->ClearDirtyFlags(kDirtyAll);
  grid_->SetFillWidth(false);
  EXPECT_EQ(grid_->DirtyFlags(), 0u) << "an unchanged fill setting";
  grid_->SetEmptyText(L"Nothing here");
  EXPECT_EQ(grid_->DirtyFlags(), kDirtyPaint);
}

TEST_F(GridViewTest, HitTestLeavesGapsAndCountsRightEdges) {
  Host(220, 300, 10);  // three columns of 64 + 6
  struct Case {
    Point point;
    std::int32_t item;
  };
  const Case cases[] = {
      {{1, 1}, 0},    {{64, 10}, 0},   {{67, 10}, -1},
      {{71, 10}, 1},  {{10, 67}, -1},  {{10, 71}, 3},
      {{150, 145}, 8}, {{80, 215}, -1} /* item 10 does not exist */,
      {{-1, 10}, -1}, {{219, 1}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_->ItemAtPoint(c.point), c.item) << c.point.x << ", " << c.point.y;
  }
  EXPECT_EQ(grid_->ItemRect(10).width, 0);
}

TEST_F(GridViewTest, AScrolledGridHitsNamesAndMenusTheItemsWhereTheyShow) {
  Host(220, 150, 30);  // three columns of 64 + 6, ten rows
  grid_->SetScrollOffset(100);  // row 1 shows from -30 to 34
  struct Case {
    Point point;
    std::int32_t item;
  };
  const Case cases[] = {{{80, 10}, 4}, {{80, 36}, -1} /* the gap under row 1 */, {{80, 40}, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(grid_->ItemAtPoint(c.point), c.item) << c.point.x << ", " << c.point.y;
  }
  // The clickable point is the middle of the current item's shown part, not
  // of the first selected item.
  grid_->SetSelectedIndices({1, 4}, 4, false);
  const Point clickable = grid_->ClickablePoint();
  EXPECT_FLOAT_EQ(clickable.x, 70 + 32);
  EXPECT_FLOAT_EQ(clickable.y, 34 / 2.0f);

  EXPECT_FALSE(grid_->OnContextMenu({80, 10})) << "no menu without a callback";
  std::vector<std::pair<int, Point>> menus;
  grid_->ContextMenuCallback = [&](int index, Point at) { menus.emplace_back(index, at); };
  EXPECT_TRUE(grid_->OnContextMenu({80, 10}));
  EXPECT_TRUE(grid_->OnContextMenu({215, 10}));
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].first, 4);
  EXPECT_FLOAT_EQ(menus[0].second.y, 10);
  EXPECT_EQ(menus[1].first, -1) << "empty space";

  // Selecting through automation brings the item into view.
  EXPECT_TRUE(grid_->SelectAccessibleItem(29));
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 9 * 70 + 64 - 150);
}

TEST_F(GridViewTest, AutomationNamesAndGridPatternAnswers) {
  Host(220, 300, 10);
  EXPECT_EQ(grid_->AccessibleItemName(7), L"Row 3, column 2");
  EXPECT_EQ(grid_->AccessibleItemName(0), L"Row 1, column 1");
  EXPECT_EQ(grid_->AccessibleItemName(10), L"");
  grid_->TooltipText = [](std::size_t i) { return i == 1 ? std::wstring(L"tip") : std::wstring(); };
  grid_->ItemText = [](std::size_t i) { return i == 2 ? std::wstring(L"two") : std::wstring(); };
  EXPECT_EQ(grid_->AccessibleItemName(1), L"tip");
  EXPECT_EQ(grid_->AccessibleItemName(2), L"two");
  EXPECT_FALSE(grid_->IsAccessibleItemSelectable(2));
  grid_->TextsMakeItemsSelectable = true;
  EXPECT_TRUE(grid_->IsAccessibleItemSelectable(2));
  EXPECT_FALSE(grid_->IsAccessibleItemSelectable(1));
  EXPECT_EQ(grid_->RowCount(), 4);
  EXPECT_EQ(grid_->RowOfItem(7), 2);
  EXPECT_EQ(grid_->ColumnOfItem(7), 1);
  EXPECT_EQ(grid_->RowOfItem(10), -1);

  EXPECT_TRUE(grid_->SelectAccessibleItem(7));
  EXPECT_TRUE(grid_->IsAccessibleItemSelected(7));
  EXPECT_FALSE(grid_->SelectAccessibleItem(10));
  grid_->SetItemSelection(7, false, true);
  EXPECT_FALSE(grid_->IsAccessibleItemSelected(7));
  grid_->InvokeAccessibleItem(5);
  EXPECT_EQ(Take(), (Log{"select 7", "select 7", "select 5", "activate 5"}));

  // Adding to the selection keeps the others while multi-select is on;
  // invoking selects the item alone.
  grid_->SetItemSelection(1, true, false);
  EXPECT_EQ(Selected(), (Indices{1, 5}));
  grid_->InvokeAccessibleItem(3);
  EXPECT_EQ(Selected(), (Indices{3}));
  grid_->MultiSelect = false;
  grid_->SetItemSelection(1, true, false);
  EXPECT_EQ(Selected(), (Indices{1}));
  grid_->MultiSelect = true;
  Take();

  // A count beyond 32 bits in one column: the answers saturate.
  Host(64, 300, std::uint64_t{1} << 40);
  EXPECT_EQ(grid_->RowCount(), INT32_MAX);
  EXPECT_EQ(grid_->RowOfItem((std::uint64_t{1} << 40) - 1), INT32_MAX);
  EXPECT_EQ(grid_->ColumnOfItem((std::uint64_t{1} << 40) - 1), 0);
  EXPECT_EQ(grid_->AccessibleItemCount(), UINT32_MAX);
}

TEST_F(GridViewTest, SelectItemRules) {
  struct Step {
    std::int32_t index;
    std::uint32_t flags;
  };
  struct Case {
    const char* name;
    bool multi;
    std::vector<Step> steps;
    Indices selected;
    std::int32_t current, anchor;
    std::size_t notifications;
  };
  const Case cases[] = {
      {"plain click replaces", true, {{1, 0}, {3, 0}}, {3}, 3, 3, 2},
      {"Ctrl toggles and moves the anchor", true, {{1, 0}, {3, 1}, {1, 1}}, {3}, 1, 1, 3},
      {"Shift selects from the anchor", true, {{4, 0}, {1, 2}}, {1, 2, 3, 4}, 1, 4, 2},
      {"Shift without an anchor is a plain click", true, {{5, 2}}, {5}, 5, 5, 1},
      {"Ctrl+Shift selects the range", true, {{2, 0}, {7, 1}, {4, 3}}, {4, 5, 6, 7}, 4, 7, 3},
      {"single selection ignores Ctrl", false, {{1, 0}, {3, 1}}, {3}, 3, 3, 2},
      {"-1 with a flag does nothing", true, {{2, 0}, {-1, 1}}, {2}, 2, 2, 1},
      {"-1 without flags clears", true, {{2, 0}, {-1, 0}}, {}, -1, -1, 2},
  };
  for (const Case& c : cases) {
    Host(220, 300, 10);
    grid_->MultiSelect = c.multi;
    for (const Step& s : c.steps) grid_->SelectItem(s.index, s.flags);
    EXPECT_EQ(Selected(), c.selected) << c.name;
    EXPECT_EQ(grid_->CurrentIndex(), c.current) << c.name;
    EXPECT_EQ(grid_->AnchorIndex(), c.anchor) << c.name;
    EXPECT_EQ(Take().size(), c.notifications) << c.name;
  }
}

TEST_F(GridViewTest, RestoringAPressKeepsWhatStillExists) {
  struct Case {
    const char* name;
    std::uint64_t count_during_press;
    std::int32_t selected_first, range_to;  // a plain click, then Shift to the second: current first, anchor second
    Indices selected;
    std::int32_t current, anchor;
  };
  const Case cases[] = {
      {"all there", 20, 3, 15, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 3, 15},
      {"the anchor gone: the current item anchors", 10, 3, 15, {3, 4, 5, 6, 7, 8, 9}, 3, 3},
      {"both gone", 10, 15, 15, {}, -1, -1},
  };
  for (const Case& c : cases) {
    Host(220, 300, 20);
    EXPECT_FALSE(grid_->RestorePressSelection()) << c.name << ": no press yet";
    grid_->SelectItem(c.range_to, 0);
    grid_->SelectItem(c.selected_first, kSelectRange);
    host_->PointerDown(Centre(0), 1, kModCtrl);
    grid_->SetItemCount(c.count_during_press);
    EXPECT_TRUE(grid_->RestorePressSelection()) << c.name;
    EXPECT_EQ(Selected(), c.selected) << c.name;
    EXPECT_EQ(grid_->CurrentIndex(), c.current) << c.name;
    EXPECT_EQ(grid_->AnchorIndex(), c.anchor) << c.name;
    EXPECT_FALSE(grid_->RestorePressSelection()) << c.name << ": the press is over";
    host_->PointerUp(Centre(0), 1, 0);
  }
}

TEST_F(GridViewTest, SetItemCountKeepsOnlyAValidCurrentItem) {
  Host(220, 300, 20);
  grid_->SetSelectedIndices({3, 12, 15}, 12, false);
  grid_->SetItemCount(10);
  EXPECT_EQ(Selected(), Indices{});
  EXPECT_EQ(grid_->CurrentIndex(), -1);
  grid_->SetItemCount(20);
  grid_->SetSelectedIndices({3, 5}, 3, false);
  grid_->SelectItem(5, kSelectRange);  // current 5, anchor 3
  Take();
  grid_->SetItemCount(10);
  EXPECT_EQ(Selected(), Indices{5});
  EXPECT_EQ(grid_->AnchorIndex(), 5) << "the current item becomes the anchor";
  grid_->ClearDirtyFlags(kDirtyAll);
  grid_->SetItemCount(10);
  EXPECT_EQ(grid_->DirtyFlags(), 0u);
  EXPECT_TRUE(Take().empty());
  host_->PointerMove(Centre(4), 0);
  ASSERT_EQ(grid_->HoverIndex(), 4);
  grid_->SetItemCount(8);
  EXPECT_EQ(grid_->HoverIndex(), -1) << "a new count forgets the hovered item";
}

TEST_F(GridViewTest, VisibleRangeCoversTheRowsInView) {
  Host(360, 100, 100);  // five columns of 64 + 6 beside the scroll bar
  ASSERT_EQ(grid_->ColumnCount(), 5);
  grid_->SetScrollOffset(140);
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{10, 20}));
  grid_->SetScrollOffset(0);
  grid_->ScrollItemIntoView(12);  // row 2 at 140: its bottom at 204 meets the view's
  EXPECT_EQ(grid_->ScrollOffset(), 140 + 64 - 100);
  grid_->ScrollItemIntoView(0);
  EXPECT_EQ(grid_->ScrollOffset(), 0);
  grid_->SetItemCount(98);
  grid_->SetScrollOffset(1e4);
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{90, 98})) << "a short last row";
  grid_->Arrange({0, 0, 360, 0});
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{0, 0})) << "no height";
  grid_->SetItemCount(0);
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

// A pointer or key event of a sequence.
struct GridEvent {
  enum Kind { Down, Move, Up, Escape, RightDown, RightUp } kind;
  std::int32_t item;  // the event's point is the item's centre; -1: `point`
  Point point;
  std::uint32_t modifiers = 0;
};

struct GridSequence {
  const char* name;
  Indices before;  // selected with the last one current before the sequence
  std::vector<GridEvent> events;
  Indices selected;
  Log log;
};

TEST_F(GridViewTest, PointerSequences) {
  using E = GridEvent;
  const Point empty{215, 10};  // right of the last column
  const GridSequence cases[] = {
      {"a click on a member of a selection collapses it on release",
       {1, 2},
       {{E::Down, 2, {}}, {E::Up, 2, {}}},
       {2},
       {"select 2"}},
      {"pressing a member and moving starts a drag with the selection intact",
       {1, 2},
       {{E::Down, 1, {}}, {E::Move, -1, {40, 35}}, {E::Up, -1, {40, 35}}},
       {1, 2},
       {"drag 1"}},
      {"a move of four units is no drag", {}, {{E::Down, 0, {}}, {E::Move, -1, {36, 32}}}, {0}, {"select 0"}},
      {"Escape after a drag start leaves the selection",
       {1, 2},
       {{E::Down, 1, {}}, {E::Move, -1, {40, 40}}, {E::Escape, -1, {}}},
       {1, 2},
       {"drag 1"}},
      {"Escape during a press restores the selection",
       {1},
       {{E::Down, 4, {}, kModCtrl}, {E::Escape, -1, {}}},
       {1},
       {"select 4", "select 1"}},
      {"Escape after Ctrl takes the current item out puts it back",
       {2, 4},
       {{E::Down, 4, {}, kModCtrl}, {E::Escape, -1, {}}},
       {2, 4},
       {"select 4", "select 4"}},
      {"Escape during a press that changed nothing tells nothing",
       {1, 2},
       {{E::Down, 2, {}}, {E::Escape, -1, {}}},
       {1, 2},
       {}},
      {"a marquee replaces the selection",
       {5},
       {{E::Down, -1, empty}, {E::Move, -1, {100, 60}}, {E::Move, -1, {100, 100}}, {E::Up, -1, {100, 100}}},
       {1, 2, 4, 5},
       {"select -1", "select 2", "select 5"}},
      {"a band that only touches a cell takes nothing",
       {},
       {{E::Down, -1, {66, 100}}, {E::Move, -1, {70, 110}}, {E::Up, -1, {70, 110}}},
       {},
       {"select -1", "select -1"}},
      {"a marquee with Ctrl adds to the selection",
       {8},
       {{E::Down, -1, empty, kModCtrl}, {E::Move, -1, {100, 60}, kModCtrl}, {E::Up, -1, {100, 60}}},
       {1, 2, 8},
       {"select 2"}},
      {"Escape during a Ctrl marquee restores the selection",
       {8},
       {{E::Down, -1, empty, kModCtrl}, {E::Move, -1, {100, 60}, kModCtrl}, {E::Escape, -1, {}}},
       {8},
       {"select 2", "select 8"}},
      {"Escape during a plain marquee restores the selection",
       {8},
       {{E::Down, -1, empty}, {E::Move, -1, {100, 60}}, {E::Escape, -1, {}}},
       {8},
       {"select -1", "select 2", "select 8"}},
      {"a right click on an unselected item selects it", {1, 2}, {{E::RightDown, 4, {}}, {E::RightUp, 4, {}}}, {4},
       {"select 4"}},
      {"a right click on a member keeps the selection", {1, 2}, {{E::RightDown, 1, {}}, {E::RightUp, 1, {}}},
       {1, 2}, {}},
  };
  for (const GridSequence& c : cases) {
    Host(220, 300, 10);
    std::vector<int> before(c.before.begin(), c.before.end());
    grid_->SetSelectedIndices(before, before.empty() ? -1 : before.back(), false);
    for (const GridEvent& e : c.events) {
      const Point p = e.item >= 0 ? Centre(static_cast<std::uint64_t>(e.item)) : e.point;
      switch (e.kind) {
        case E::Down: host_->PointerDown(p, 1, e.modifiers); break;
        case E::Move: host_->PointerMove(p, e.modifiers); break;
        case E::Up: host_->PointerUp(p, 1, e.modifiers); break;
        case E::Escape: host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No); break;
        case E::RightDown: host_->PointerDown(p, 2, e.modifiers); break;
        case E::RightUp: host_->PointerUp(p, 2, e.modifiers); break;
      }
    }
    EXPECT_EQ(Selected(), c.selected) << c.name;
    EXPECT_EQ(Take(), c.log) << c.name;
    EXPECT_FALSE(grid_->IsMarqueeArmed()) << c.name;
  }
  // The marquee starts once the pointer is more than 4 units from the press.
  Host(220, 300, 10);
  host_->PointerDown(empty, 1, 0);
  host_->PointerMove({empty.x - 4, empty.y}, 0);
  EXPECT_FALSE(grid_->IsMarqueeActive());
  host_->PointerMove({empty.x - 5, empty.y}, 0);
  EXPECT_TRUE(grid_->IsMarqueeActive());
  host_->PointerUp({empty.x - 5, empty.y}, 1, 0);
}

TEST_F(GridViewTest, ClickActivationAndDoubleClick) {
  Host(220, 300, 10);
  grid_->ActivateOnClick = true;
  host_->Click(Centre(4), 0);
  EXPECT_EQ(Take(), (Log{"select 4", "activate 4"}));
  host_->PointerDown(Centre(5), 1, 0);
  host_->PointerUp(Centre(6), 1, 0);
  EXPECT_EQ(Take(), (Log{"select 5"}));
  std::uint32_t seen = 0;
  grid_->ActivationWithModifiersCallback = [&](int, std::uint32_t modifiers) { seen = modifiers; };
  EXPECT_TRUE(grid_->OnPointerDoubleClick(testing::At(Centre(6).x, Centre(6).y)));
  EXPECT_FALSE(grid_->OnPointerDoubleClick(testing::At(215, 10)));
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(seen, 0u);
  host_->Click(Centre(7), kModShift);
  EXPECT_EQ(seen, kModShift) << "a click passes its modifiers on";
}

TEST_F(GridViewTest, MarqueeAutoScrollsNearTheBottomEdge) {
  Host(220, 150, 30);  // ten rows, two in view
  host_->PointerDown({205, 5}, 1, 0);  // in the gap after the last column
  host_->PointerMove({100, 140}, 0);
  ASSERT_TRUE(grid_->IsMarqueeActive());
  EXPECT_TRUE(grid_->IsRegistered()) << "an active band ticks";
  const std::uint32_t lowest_in_view = Selected().back();
  for (int i = 0; i < 10; ++i) grid_->Tick(0.05);
  EXPECT_GT(grid_->ScrollOffset(), 0);
  // Rows scrolled under the stationary pointer join the band.
  EXPECT_GT(Selected().back(), lowest_in_view + 3);
  host_->PointerUp({100, 140}, 1, 0);
  EXPECT_FALSE(grid_->Tick(0.05));
}

TEST_F(GridViewTest, KeysMoveTheCurrentItem) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    std::int32_t start;
    std::uint32_t key, modifiers;
    Indices selected;
    std::int32_t current;
  };
  const Case cases[] = {
      {"Shift+Down from the anchor in four columns", 290, 300, 2, kKeyDown, kModShift, {2, 3, 4, 5, 6}, 6},
      {"Page Down by whole rows (2.5 rows of 3)", 220, 175, 1, 34, 0, {7}, 7},
      {"Page Up stops at the first item", 220, 175, 4, 33, 0, {0}, 0},
      {"Right crosses into the next row", 220, 300, 2, kKeyRight, 0, {3}, 3},
      {"End", 220, 300, 2, kKeyEnd, 0, {19}, 19},
      {"Home with Shift", 220, 300, 2, kKeyHome, kModShift, {0, 1, 2}, 0},
      {"Ctrl has no effect on arrows", 220, 300, 2, kKeyDown, kModCtrl, {5}, 5},
  };
  for (const Case& c : cases) {
    Host(c.width, c.height, 20);
    host_->Focus(grid_.get());
    grid_->SetSelectedIndex(c.start, false);
    EXPECT_TRUE(host_->KeyDown(c.key, c.modifiers, HeadlessHost::KeyRepeat::No)) << c.name;
    EXPECT_EQ(Selected(), c.selected) << c.name;
    EXPECT_EQ(grid_->CurrentIndex(), c.current) << c.name;
  }
  Host(220, 300, 20);
  host_->Focus(grid_.get());
  EXPECT_FALSE(host_->KeyDown(65, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_TRUE(host_->KeyDown(65, kModCtrl, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(Selected().size(), 20u);
  EXPECT_EQ(grid_->CurrentIndex(), 0);
  EXPECT_TRUE(host_->KeyDown(kKeyEnter, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(Take(), (Log{"select 0", "activate 0"}));
  grid_->SelectItem(5, 0);
  grid_->SelectItem(2, kSelectRange);
  grid_->SelectAll();
  EXPECT_EQ(grid_->AnchorIndex(), 5) << "select-all leaves the anchor";
  grid_->SetSelectedIndex(3, false);
  Take();
  grid_->MultiSelect = false;
  grid_->SelectAll();
  EXPECT_EQ(Selected(), Indices{3}) << "select-all needs multiple selection";
  EXPECT_TRUE(Take().empty());
  Host(220, 300, 0);
  host_->Focus(grid_.get());
  EXPECT_TRUE(host_->KeyDown(kKeyDown, 0, HeadlessHost::KeyRepeat::No));
  grid_->SelectAll();
  EXPECT_TRUE(Take().empty());
}

TEST_F(GridViewTest, TypeAheadNeedsALeadingNonSpace) {
  Host(220, 300, 4);
  std::uint64_t now = 1000;
  grid_->TypeAhead.SetClock([&] { return now; });
  const std::vector<std::wstring> names{L"alpha", L"b a", L"b c", L"beta"};
  grid_->ItemText = [&](std::size_t i) { return names[i]; };
  host_->Focus(grid_.get());
  EXPECT_FALSE(host_->Char(L' ', 0));
  EXPECT_TRUE(Take().empty());
  for (wchar_t ch : std::wstring(L"b c")) {
    host_->Char(ch, 0);
    now += 100;
  }
  EXPECT_EQ(grid_->CurrentIndex(), 2);
  EXPECT_EQ(Selected(), Indices{2});
  grid_->OnLostFocus();
  EXPECT_TRUE(grid_->TypeAhead.prefix.empty());
  grid_->TypeAheadEnabled = false;
  EXPECT_FALSE(grid_->AcceptsTypeAhead());
  EXPECT_FALSE(grid_->OnChar({.virtual_key = 0, .character = L'a'}));
  grid_->TypeAheadEnabled = true;
  grid_->ItemText = nullptr;
  EXPECT_FALSE(grid_->OnChar({.virtual_key = 0, .character = L'a'})) << "no texts to match";
}

TEST_F(GridViewTest, WheelScrollsOneRowSmoothly) {
  Host(220, 150, 30);  // content 10 x 70 - 6 = 694 high
  EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
  EXPECT_TRUE(grid_->ScrollAnimation().animating);
  EXPECT_FLOAT_EQ(grid_->ScrollAnimation().target, 70);
  EXPECT_TRUE(grid_->IsRegistered());
  grid_->Tick(0.045);
  EXPECT_GT(grid_->ScrollOffset(), 0);
  EXPECT_LT(grid_->ScrollOffset(), 70);
  grid_->Tick(0.05);
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 70);
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), 70);
  // Precise wheel data moves at once.
  EXPECT_TRUE(host_->VerticalPixelScroll({50, 50}, -30, 0));
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 100);
  // Moving the bar moves the grid at once and ends a smooth scroll.
  EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
  grid_->ClearDirtyFlags(kDirtyAll);
  grid_->VerticalScrollBar()->SetValue(40, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 40);
  EXPECT_FALSE(grid_->ScrollAnimation().animating);
  EXPECT_EQ(grid_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // At the top of a tall grid the notch is still taken; a grid that fits leaves it.
  grid_->SetScrollOffset(0);
  EXPECT_TRUE(host_->Wheel({50, 50}, 1, 0));
  grid_->SetItemCount(3);
  EXPECT_FALSE(host_->Wheel({50, 50}, -1, 0));
}

TEST_F(GridViewTest, ASetOrRevealedOffsetEndsASmoothScroll) {
  struct Case {
    const char* name;
    std::function<void(GridView&)> scroll;
    float offset;
  };
  const Case cases[] = {
      {"a set offset", [](GridView& g) { g.SetScrollOffset(10); }, 10},
      {"revealing the first item", [](GridView& g) { g.ScrollItemIntoView(0); }, 0},
  };
  for (const Case& c : cases) {
    Host(220, 150, 30);
    ASSERT_TRUE(host_->Wheel({50, 50}, -1, 0));
    grid_->Tick(0.02);
    ASSERT_TRUE(grid_->ScrollAnimation().animating) << c.name;
    c.scroll(*grid_);
    EXPECT_FALSE(grid_->ScrollAnimation().animating) << c.name;
    EXPECT_FALSE(grid_->IsRegistered()) << c.name;
    grid_->Tick(0.05);
    EXPECT_FLOAT_EQ(grid_->ScrollOffset(), c.offset) << c.name;
    EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), c.offset) << c.name;
  }
}

TEST_F(GridViewTest, TheBandIsDrawnInsideThePaddingOnlyWhileItRuns) {
  Host(220, 300, 10);
  grid_->SetPadding({10, 10, 10, 10});
  host_->Layout();
  grid_->BeginMarquee({200, 20}, 0);
  grid_->PaintMarqueeOverlay(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "a band that has not moved yet";
  grid_->UpdateMarquee({100, 120});
  ASSERT_TRUE(grid_->IsMarqueeActive());
  grid_->PaintMarqueeOverlay(renderer_);
  ASSERT_FALSE(recorder_.Records().empty());
  for (const auto& r : recorder_.Records()) {
    const Rect& clip = recorder_.ClipRects()[r.clip_id];
    EXPECT_FLOAT_EQ(clip.x, 10);
    EXPECT_FLOAT_EQ(clip.width, 200);
  }
  grid_->EndMarquee(false);
  recorder_.ClearForReuse();
  grid_->PaintMarqueeOverlay(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "the band is gone after its release";
}

TEST_F(GridViewTest, PaintsSelectionHoverAndFocusThroughTheChromePainter) {
  testing::RecordingChromePainter painter;
  Host(220, 150, 5);
  grid_->SetSelectedIndex(1, false);
  host_->PointerMove(Centre(2), 0);
  std::vector<std::size_t> painted;
  grid_->CellPainter = [&](Renderer&, std::size_t i, const Rect&, bool, bool) { painted.push_back(i); };
  grid_->OnPaint(renderer_);
  EXPECT_EQ(painted, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(painter.calls.size(), 3u);
  EXPECT_EQ(painter.calls[0].kind, ChromeElement::EditArea);
  EXPECT_EQ(painter.calls[0].args.State, kChromeSelected);
  EXPECT_FLOAT_EQ(painter.calls[0].args.Bounds.x, 68);
  EXPECT_EQ(Packed(painter.calls[0].args.Fill), Packed(80));
  EXPECT_EQ(painter.calls[1].kind, ChromeElement::Button);
  EXPECT_EQ(Packed(painter.calls[1].args.Stroke), Packed(208));
  EXPECT_EQ(painter.calls[2].kind, ChromeElement::Card);
  EXPECT_EQ(painter.calls[2].args.Elevation, 1);

  painter.calls.clear();
  Host(220, 150, 0);
  grid_->OnPaint(renderer_);
  EXPECT_TRUE(painter.calls.empty());
}

}  // namespace
}  // namespace vx::ui
