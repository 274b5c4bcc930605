// The grid view: layout arithmetic, hit testing, selection rules, the press
// and marquee sequences, keys, type-ahead, the smooth wheel, the automation
// items and painting, driven through the headless host.
#include "toolkit/controls/grid_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

// A grid filling a headless host of the given size, recording its callbacks.
class GridViewTest : public testing::ControlsTest {
 protected:
  // Builds a new host and grid each time, so a loop that calls it per case starts without
  // selection, scroll offset, hover or press. Settings made on the earlier grid, such as
  // MultiSelect or ItemText, are gone and must be set again after the call.
  void Host(std::uint32_t width, std::uint32_t height, std::uint64_t count) {
    log_.clear();
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(width, height, 96, nullptr);
    grid_ = std::make_shared<GridView>();
    grid_->SetItemCount(count);
    // The callbacks are attached after the item count is set, so the log holds nothing from the
    // setup. A selection is logged with the index the grid passes, which is -1 when a plain press
    // on empty space clears it.
    grid_->SelectionCallback = [this](int index) { log_.push_back("select " + std::to_string(index)); };
    grid_->ActivationCallback = [this](int index) { log_.push_back("activate " + std::to_string(index)); };
    grid_->DragStartCallback = [this](int index) { log_.push_back("drag " + std::to_string(index)); };
    host_->SetRoot(grid_);
    // Cell positions depend on the width and height the grid gets here; Centre and the layout
    // checks need this pass first.
    host_->Layout();
  }
  // The centre of an item's cell.
  Point Centre(std::uint64_t index) const {
    // The rectangle moves with the scroll offset, so a centre taken before a scroll no longer
    // points at its item afterwards. Unscrolled at scale 1, item 4 in three columns lies at 70, 70
    // and its centre is 102, 102.
    const Rect r = grid_->ItemRect(index);
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // The indices come back in ascending order whatever order they were selected in, so expected
  // lists are written sorted.
  std::vector<std::uint32_t> Selected() const { return grid_->SelectedIndices(); }
  // Hands over the log and leaves it empty, so each check sees just the callbacks since the
  // previous one. Calling it without using the result drops the noise of a setup step.
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

  std::unique_ptr<HeadlessHost> host_;
  // Shared with the host, whose root it is, so a test can drive the host and ask the same grid for
  // the outcome.
  std::shared_ptr<GridView> grid_;
  std::vector<std::string> log_;
};

using Indices = std::vector<std::uint32_t>;
using Log = std::vector<std::string>;

// Each case lays out ten items, then compares the computed metrics with the scroll bar that is
// really shown, so the arithmetic and the child control cannot drift apart.
TEST_F(GridViewTest, MetricsFollowWidthStretchAndScrollBar) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    bool stretch;
    std::int32_t columns;
    float cell_width, content_height;
    bool needs_bar;
  };
  // A column needs 64 plus a gap of 6, with no gap after the last. In 200 that gives (200 + 6) /
  // 70, so 2 columns and 5 rows: 5 x 70 - 6 = 344 high. Stretching shares 200 - 6 between two
  // cells, 97 each, and leaves the height alone. In 220 there are 3 columns and 4 rows, 4 x 70 - 6
  // = 274: a view of exactly 274 needs no bar, one of 273 does.
  const Case cases[] = {
      {"200 wide: two columns", 200, 400, false, 2, 64, 344, false},
      {"stretched cells fill the width", 200, 400, true, 2, 97, 344, false},
      {"274 high fits 274", 220, 274, false, 3, 64, 274, false},
      {"273 high needs the bar", 220, 273, false, 3, 64, 274, true},
  };
  for (const Case& c : cases) {
    Host(c.width, c.height, 10);
    grid_->SetStretchCells(c.stretch);
    // Stretching was changed after the layout in Host, so a second pass is needed before the bar's
    // visibility and bounds are read.
    host_->Layout();
    const GridLayoutMetrics m = grid_->ComputeGridMetrics();
    EXPECT_EQ(m.columns, c.columns) << c.name;
    EXPECT_FLOAT_EQ(m.cell_width, c.cell_width) << c.name;
    EXPECT_FLOAT_EQ(m.content_height, c.content_height) << c.name;
    EXPECT_EQ(m.needs_scroll_bar, c.needs_bar) << c.name;
    EXPECT_EQ(grid_->VerticalScrollBar()->IsVisible(), c.needs_bar) << c.name;
    // The bar takes its thickness from the content width when it shows and nothing when it is
    // hidden.
    const float bar = c.needs_bar ? grid_->VerticalScrollBar()->Thickness() : 0.0f;
    EXPECT_FLOAT_EQ(m.content_rect.width, c.width - bar) << c.name;
    if (c.needs_bar) {
      EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Bounds().x, c.width - bar) << c.name << ": the bar at the right";
    }
  }
  EXPECT_TRUE(grid_->IsFocusable());
  EXPECT_TRUE(grid_->ClipsChildren());
  // The scale is shared by the whole process, not owned by the grid, so it is saved and put back
  // for the tests that run after this one.
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_EQ(grid_->ScaledCellSize(), (std::pair<float, float>{128, 128}));
  EXPECT_FLOAT_EQ(grid_->ScaledSpacing(), 12);
  SetUiScale(saved_scale);
}

// Every setter case starts from the same scrolled grid, so a setter that shortens the content has
// to pull the offset back to the new maximum without a layout pass in between.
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
    // Scrolling marks the grid dirty too; clearing here leaves the flags checked below to the
    // setter alone.
    grid_->ClearDirtyFlags(kDirtyAll);
    c.set(*grid_);
    EXPECT_FLOAT_EQ(grid_->ScrollOffset(), c.offset) << c.name;
    EXPECT_FLOAT_EQ(grid_->ScaledCellSize().second, c.cell_height) << c.name;
    EXPECT_EQ(grid_->DirtyFlags(), kDirtyAll) << c.name;
  }
  // This reuses the grid of the last case; the width has the same lower limit of 1 as the height.
  grid_->SetCellSize(0.5f, 64);
  EXPECT_FLOAT_EQ(grid_->ScaledCellSize().first, 1) << "a cell is at least 1 wide";
  // A set offset is kept within the content and moves the bar with it.
  Host(220, 150, 30);
  // 30 items in 3 columns are 10 rows, 694 high, so the furthest offset in a view of 150 is 544.
  grid_->SetScrollOffset(1000);
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 544);
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), 544);
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->LineStep(), 70) << "a row a line";
  grid_->ClearDirtyFlags(kDirtyAll);
  grid_->SetFillWidth(false);
  EXPECT_EQ(grid_->DirtyFlags(), 0u) << "an unchanged fill setting";
  // The empty text does not move any cell, so a repaint is enough and no layout is asked for.
  grid_->SetEmptyText(L"Nothing here");
  EXPECT_EQ(grid_->DirtyFlags(), kDirtyPaint);
}

// Points are tried around the cell borders, past the last column and past the last item, then
// again with a count too large for the signed 32-bit answer.
TEST_F(GridViewTest, HitTestLeavesGapsAndCountsRightEdges) {
  Host(220, 300, 10);  // three columns of 64 + 6
  struct Case {
    Point point;
    std::int32_t item;
  };
  // Cells start at 0, 70 and 140 and are 64 wide. The right edge still belongs to its cell, so x =
  // 64 hits item 0, while 67 lies in the gap and 71 is in item 1. Downwards, y = 71 is in row 1,
  // giving item 3. The point 150, 145 is row 2, column 2: 2 x 3 + 2 = 8. At x = 219 the last
  // column, which ends at 204, is already passed.
  const Case cases[] = {
      {{1, 1}, 0},    {{64, 10}, 0},   {{67, 10}, -1},
      {{71, 10}, 1},  {{10, 67}, -1},  {{10, 71}, 3},
      {{150, 145}, 8}, {{80, 215}, -1} /* item 10 does not exist */,
      {{-1, 10}, -1}, {{219, 1}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_->ItemAtPoint(c.point), c.item) << c.point.x << ", " << c.point.y;
  }
  // Asking for the rectangle of an item that does not exist is allowed and gives an empty one.
  EXPECT_EQ(grid_->ItemRect(10).width, 0);

  // Three thousand million items: a hit answers an index up to the largest
  // int32 and nothing past it, though the item exists. The offsets are whole
  // rows of 70 that a float holds exactly.
  Host(220, 300, 3'000'000'000ull);
  // Row 614 400 000 is now at the top, so column 1 holds item 614 400 000 x 3 + 1 = 1 843 200 001,
  // still below the int32 limit of 2 147 483 647. The next offset puts 800 000 000 x 3 + 1 there,
  // which is above it, and the answer must be -1 and not a wrapped number.
  grid_->SetScrollOffset(70.0f * 614'400'000);
  EXPECT_EQ(grid_->ItemAtPoint({80, 10}), 1'843'200'001);
  grid_->SetScrollOffset(70.0f * 800'000'000);
  EXPECT_EQ(grid_->ItemAtPoint({80, 10}), -1) << "item 2 400 000 001";
}

// One scrolled position is used for hit testing, the clickable point and the context menu, since
// all three have to add the same offset to a point in the view.
TEST_F(GridViewTest, AScrolledGridHitsNamesAndMenusTheItemsWhereTheyShow) {
  Host(220, 150, 30);  // three columns of 64 + 6, ten rows
  grid_->SetScrollOffset(100);  // row 1 shows from -30 to 34
  struct Case {
    Point point;
    std::int32_t item;
  };
  // With row 1 ending at 34, the gap runs up to 40, where row 2 begins. So y = 10 is row 1, item
  // 4; y = 36 is no item; y = 40 is the first line of row 2, item 7.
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

  // Refusing the request lets it be offered elsewhere; once a callback is set, the grid accepts it
  // even over empty space, reporting -1.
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
  // Item 29 is in row 9, from 630 to 694. The view moves just far enough for that bottom edge to
  // meet its own: 694 - 150 = 544.
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 9 * 70 + 64 - 150);
}

// Goes through the answers given to assistive tools in order: names, selectability, table
// positions, then the actions, which share the selection and callbacks with the pointer and the
// keys.
TEST_F(GridViewTest, AutomationNamesAndGridPatternAnswers) {
  Host(220, 300, 10);
  // Positions are spoken from one: item 7 in three columns is row 7 / 3 = 2 and column 7 % 3 = 1,
  // so row 3, column 2. An index past the end has an empty name.
  EXPECT_EQ(grid_->AccessibleItemName(7), L"Row 3, column 2");
  EXPECT_EQ(grid_->AccessibleItemName(0), L"Row 1, column 1");
  EXPECT_EQ(grid_->AccessibleItemName(10), L"");
  // An item whose text and tooltip are both empty falls back to its position. Here item 1 has just
  // a tooltip and item 2 just a text, so each source is seen to work on its own.
  grid_->TooltipText = [](std::size_t i) { return i == 1 ? std::wstring(L"tip") : std::wstring(); };
  grid_->ItemText = [](std::size_t i) { return i == 2 ? std::wstring(L"two") : std::wstring(); };
  EXPECT_EQ(grid_->AccessibleItemName(1), L"tip");
  EXPECT_EQ(grid_->AccessibleItemName(2), L"two");
  EXPECT_FALSE(grid_->IsAccessibleItemSelectable(2));
  // Off by default. When on, an item counts as selectable if it exists and its ItemText is not
  // empty, so the tooltip of item 1 does not help it.
  grid_->TextsMakeItemsSelectable = true;
  EXPECT_TRUE(grid_->IsAccessibleItemSelectable(2));
  EXPECT_FALSE(grid_->IsAccessibleItemSelectable(1));
  // Only items that exist, and only by a text that is there to ask.
  const auto text_before = grid_->ItemText;
  grid_->ItemText = [](std::size_t) { return std::wstring(L"any"); };
  EXPECT_TRUE(grid_->IsAccessibleItemSelectable(9));
  EXPECT_FALSE(grid_->IsAccessibleItemSelectable(10));
  grid_->ItemText = nullptr;
  EXPECT_FALSE(grid_->IsAccessibleItemSelectable(2));
  grid_->ItemText = text_before;
  // Ten items in three columns leave a fourth row with a single item; it counts as a row. The
  // index 10 does not exist and has row -1.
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
  // Deselecting item 7 is reported with its own index, not -1, hence the second "select 7". The
  // refused request for item 10 reports nothing, and invoking selects before it activates.
  EXPECT_EQ(Take(), (Log{"select 7", "select 7", "select 5", "activate 5"}));

  // Adding to the selection keeps the others while multi-select is on;
  // invoking selects the item alone.
  grid_->SetItemSelection(1, true, false);
  EXPECT_EQ(Selected(), (Indices{1, 5}));
  grid_->InvokeAccessibleItem(3);
  EXPECT_EQ(Selected(), (Indices{3}));
  // With multi-select off, adding an item has to replace the earlier one, or two items would be
  // selected.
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

// Each case plays a list of SelectItem calls on a new grid and compares the selection, the current
// item, the anchor and the number of notifications. The flags are 0 for a plain click, 1 for Ctrl,
// 2 for Shift and 3 for both.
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
  // In the second case 1 is selected, 3 is toggled in and 1 is toggled out: {3} is left, yet
  // current and anchor are both 1, since a toggle moves them even to an item it deselects. In the
  // fifth, 2 is selected, 7 is toggled in and becomes the anchor, and the range to 4 replaces
  // everything, so 2 is lost although Ctrl is held. A range moves the current item but leaves the
  // anchor where it was.
  const Case cases[] = {
      {"plain click replaces", true, {{1, 0}, {3, 0}}, {3}, 3, 3, 2},
      {"Ctrl toggles and moves the anchor", true, {{1, 0}, {3, 1}, {1, 1}}, {3}, 1, 1, 3},
      {"Shift selects from the anchor", true, {{4, 0}, {1, 2}}, {1, 2, 3, 4}, 1, 4, 2},
      {"Shift without an anchor is a plain click", true, {{5, 2}}, {5}, 5, 5, 1},
      {"Ctrl+Shift selects the range", true, {{2, 0}, {7, 1}, {4, 3}}, {4, 5, 6, 7}, 4, 7, 3},
      {"single selection ignores Ctrl", false, {{1, 0}, {3, 1}}, {3}, 3, 3, 2},
      {"single selection ignores Shift", false, {{1, 0}, {3, 2}}, {3}, 3, 3, 2},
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
    // Each step that acts notifies once, whether or not it adds items; the ignored -1 with a flag
    // is the step that stays silent.
    EXPECT_EQ(Take().size(), c.notifications) << c.name;
  }
}

// A press remembers the selection it found. The cases shrink the item count while the button is
// down, then restore, so the remembered indices have to be checked against the new count.
TEST_F(GridViewTest, RestoringAPressKeepsWhatStillExists) {
  struct Case {
    const char* name;
    std::uint64_t count_during_press;
    std::int32_t selected_first, range_to;  // a plain click, then Shift to the second: current first, anchor second
    Indices selected;
    std::int32_t current, anchor;
  };
  // In the second case 15 is clicked and Shift extends to 3, giving 3 to 15 with current 3 and
  // anchor 15. With 10 items left, 10 to 15 are dropped and the vanished anchor falls back to the
  // current item. In the third, item 15 was all there was, so nothing is left to select, make
  // current or anchor.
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
    // Ctrl toggles item 0 into the selection, so restoring has a real change to undo. The press
    // has to come before the count changes, because it takes the snapshot.
    host_->PointerDown(Centre(0), 1, kModCtrl);
    grid_->SetItemCount(c.count_during_press);
    // True means that there was a press to restore, even if none of its items exist any longer.
    // The snapshot is used up by this, so the second call below answers false.
    EXPECT_TRUE(grid_->RestorePressSelection()) << c.name;
    EXPECT_EQ(Selected(), c.selected) << c.name;
    EXPECT_EQ(grid_->CurrentIndex(), c.current) << c.name;
    EXPECT_EQ(grid_->AnchorIndex(), c.anchor) << c.name;
    EXPECT_FALSE(grid_->RestorePressSelection()) << c.name << ": the press is over";
    host_->PointerUp(Centre(0), 1, 0);
  }
}

// A new count keeps at most the current item. The rest of the selection is dropped even where its
// indices would still be valid.
TEST_F(GridViewTest, SetItemCountKeepsOnlyAValidCurrentItem) {
  Host(220, 300, 20);
  grid_->SetSelectedIndices({3, 12, 15}, 12, false);
  grid_->SetItemCount(10);
  // Item 3 still exists among ten, but the current item 12 does not, and the whole selection goes
  // with it.
  EXPECT_EQ(Selected(), Indices{});
  EXPECT_EQ(grid_->CurrentIndex(), -1);
  grid_->SetItemCount(20);
  grid_->SetSelectedIndices({3, 5}, 3, false);
  grid_->SelectItem(5, kSelectRange);  // current 5, anchor 3
  Take();
  grid_->SetItemCount(10);
  // The range made {3, 4, 5}. All three exist among ten items, yet just the current one survives,
  // and the old anchor 3 is no longer selected.
  EXPECT_EQ(Selected(), Indices{5});
  EXPECT_EQ(grid_->AnchorIndex(), 5) << "the current item becomes the anchor";
  grid_->ClearDirtyFlags(kDirtyAll);
  grid_->SetItemCount(10);
  EXPECT_EQ(grid_->DirtyFlags(), 0u);
  // Nothing has been taken from the log since before the count fell from 20 to 10, so this also
  // shows that dropping items through the count does not notify.
  EXPECT_TRUE(Take().empty());
  host_->PointerMove(Centre(4), 0);
  ASSERT_EQ(grid_->HoverIndex(), 4);
  // Item 4 still exists among eight; the hover is forgotten all the same and is found again by the
  // next pointer move.
  grid_->SetItemCount(8);
  EXPECT_EQ(grid_->HoverIndex(), -1) << "a new count forgets the hovered item";
}

// The range is half open, first item to one past the last, and covers whole rows, with its end
// held to the item count.
TEST_F(GridViewTest, VisibleRangeCoversTheRowsInView) {
  Host(360, 100, 100);  // five columns of 64 + 6 beside the scroll bar
  ASSERT_EQ(grid_->ColumnCount(), 5);
  grid_->SetScrollOffset(140);
  // Offset 140 is the top of row 2 and the view ends at 240. Row 3 starts at 210 and row 4 at 280,
  // so rows 2 and 3 are in view: items 10 up to, but not including, 20.
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{10, 20}));
  grid_->SetScrollOffset(0);
  grid_->ScrollItemIntoView(12);  // row 2 at 140: its bottom at 204 meets the view's
  EXPECT_EQ(grid_->ScrollOffset(), 140 + 64 - 100);
  grid_->ScrollItemIntoView(0);
  EXPECT_EQ(grid_->ScrollOffset(), 0);
  // 98 items still make 20 rows, 1394 high, so the offset is held at 1294. That lies inside row
  // 18, from 1260 to 1324, so the range starts at 18 x 5 = 90 and ends at the count, not at 100.
  grid_->SetItemCount(98);
  grid_->SetScrollOffset(1e4);
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{90, 98})) << "a short last row";
  // A view without height shows nothing, even though the offset still points into the items.
  grid_->Arrange({0, 0, 360, 0});
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{0, 0})) << "no height";
  grid_->SetItemCount(0);
  EXPECT_EQ(grid_->VisibleRange(), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

// A pointer or key event of a sequence.
struct GridEvent {
  // Down and Up use button 1, RightDown and RightUp button 2. Escape is a key and ignores the item
  // and the point.
  enum Kind { Down, Move, Up, Escape, RightDown, RightUp } kind;
  std::int32_t item;  // the event's point is the item's centre; -1: `point`
  Point point;
  std::uint32_t modifiers = 0;
};

// One sequence with its expected end: `before` is set without a callback, the events are played in
// order, then the selection and the full log are compared.
struct GridSequence {
  const char* name;
  Indices before;  // selected with the last one current before the sequence
  std::vector<GridEvent> events;
  Indices selected;
  Log log;
};

// Plays each sequence through the host as user input. Most cases turn on when a press takes
// effect: on a member of the selection a plain click waits for the release, so that a drag can
// take the whole selection along, while on another item it selects at once.
TEST_F(GridViewTest, PointerSequences) {
  using E = GridEvent;
  const Point empty{215, 10};  // right of the last column
  // For the plain marquee, pressing empty space clears the selection, "select -1". The move to
  // 100, 60 spans x 100 to 215 and y 10 to 60, meeting items 1 and 2. Moving on to y = 100 reaches
  // row 1, which starts at 70, and adds 4 and 5; each change reports the last item taken. A band
  // ending exactly at x = 70 touches column 1 without overlapping it and takes nothing. With Ctrl
  // the press clears nothing and the band's items are added to the old ones.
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
    // The last argument keeps the selection callback quiet, so the log below starts with the first
    // event of the sequence. An empty list has no last item and is set with -1 as the current one.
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
    // The whole log is compared, so an extra, missing or misplaced callback fails the case even
    // when the final selection is right.
    EXPECT_EQ(Take(), c.log) << c.name;
    // Every sequence has to leave the marquee disarmed, including those ended by Escape without a
    // release; otherwise later moves would start a band.
    EXPECT_FALSE(grid_->IsMarqueeArmed()) << c.name;
  }
  // The marquee starts once the pointer is more than 4 units from the press.
  Host(220, 300, 10);
  host_->PointerDown(empty, 1, 0);
  // Exactly 4 units do not start it, 5 do.
  host_->PointerMove({empty.x - 4, empty.y}, 0);
  EXPECT_FALSE(grid_->IsMarqueeActive());
  host_->PointerMove({empty.x - 5, empty.y}, 0);
  EXPECT_TRUE(grid_->IsMarqueeActive());
  host_->PointerUp({empty.x - 5, empty.y}, 1, 0);
}

// Activation on a click needs press and release on the same item. The later half replaces the
// plain callback by the one with modifiers and activates by double click.
TEST_F(GridViewTest, ClickActivationAndDoubleClick) {
  Host(220, 300, 10);
  grid_->ActivateOnClick = true;
  host_->Click(Centre(4), 0);
  EXPECT_EQ(Take(), (Log{"select 4", "activate 4"}));
  host_->PointerDown(Centre(5), 1, 0);
  // Released over a different item, so the press has selected 5 but neither item is activated.
  host_->PointerUp(Centre(6), 1, 0);
  EXPECT_EQ(Take(), (Log{"select 5"}));
  // A secondary press off the items, then a primary release there: no item
  // was pressed, so none is activated.
  host_->PointerDown({215, 10}, 2, 0);
  host_->PointerUp({215, 10}, 1, 0);
  EXPECT_TRUE(Take().empty());
  std::uint32_t seen = 0;
  grid_->ActivationWithModifiersCallback = [&](int, std::uint32_t modifiers) { seen = modifiers; };
  EXPECT_TRUE(grid_->OnPointerDoubleClick(testing::At(Centre(6).x, Centre(6).y)));
  EXPECT_FALSE(grid_->OnPointerDoubleClick(testing::At(215, 10)));
  // With the modifier callback set, the plain one is not called as well, or the double click on
  // item 6 would have logged "activate 6".
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(seen, 0u);
  host_->Click(Centre(7), kModShift);
  EXPECT_EQ(seen, kModShift) << "a click passes its modifiers on";
}

// Holds a band near the lower edge and drives the clock by hand, so the automatic scroll does not
// depend on real time.
TEST_F(GridViewTest, MarqueeAutoScrollsNearTheBottomEdge) {
  Host(220, 150, 30);  // ten rows, two in view
  host_->PointerDown({205, 5}, 1, 0);  // in the gap after the last column
  // The band spans x 100 to 205 and y 5 to 140. It takes items 1, 2, 4 and 5 but not row 2, which
  // starts at 140 and is merely touched, so the lowest item before scrolling is 5.
  host_->PointerMove({100, 140}, 0);
  ASSERT_TRUE(grid_->IsMarqueeActive());
  EXPECT_TRUE(grid_->IsRegistered()) << "an active band ticks";
  const std::uint32_t lowest_in_view = Selected().back();
  for (int i = 0; i < 10; ++i) grid_->Tick(0.05);
  EXPECT_GT(grid_->ScrollOffset(), 0);
  // Rows scrolled under the stationary pointer join the band.
  EXPECT_GT(Selected().back(), lowest_in_view + 3);
  host_->PointerUp({100, 140}, 1, 0);
  // False tells that the grid has no more use for ticks once the button is up.
  EXPECT_FALSE(grid_->Tick(0.05));
}

// Each case starts from one selected item, which is also the anchor for the Shift cases, and sends
// one key through the host to the focused grid.
TEST_F(GridViewTest, KeysMoveTheCurrentItem) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    std::int32_t start;
    std::uint32_t key, modifiers;
    Indices selected;
    std::int32_t current;
  };
  // A view 290 wide has four columns, so Down goes from 2 to 6 and Shift selects all between. For
  // the page keys, 175 / 70 is 2.5, cut to 2 whole rows of 3 items: 1 + 6 = 7 going down, while 4
  // - 6 is below zero and stops at 0. Right simply goes to the next index, so it passes from the
  // end of one row to the start of the next.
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
  // The key without Ctrl is refused, which leaves it free for others; with Ctrl it selects all 20
  // items and, as nothing was current, makes item 0 current.
  EXPECT_FALSE(host_->KeyDown(65, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_TRUE(host_->KeyDown(65, kModCtrl, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(Selected().size(), 20u);
  EXPECT_EQ(grid_->CurrentIndex(), 0);
  EXPECT_TRUE(host_->KeyDown(kKeyEnter, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(Take(), (Log{"select 0", "activate 0"}));
  grid_->SelectItem(5, 0);
  // The range leaves the anchor at 5 and the current item at 2, so the check can tell which of the
  // two select-all respects.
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
  // An empty grid still consumes the arrow key, but there is no item to move to and nothing is
  // reported.
  EXPECT_TRUE(host_->KeyDown(kKeyDown, 0, HeadlessHost::KeyRepeat::No));
  grid_->SelectAll();
  EXPECT_TRUE(Take().empty());
}

// Types letters against a clock under the test's control. A space cannot begin a search, but it
// counts as part of the text once a letter has been typed.
TEST_F(GridViewTest, TypeAheadNeedsALeadingNonSpace) {
  Host(220, 300, 4);
  std::uint64_t now = 1000;
  // The clock reads `now` by reference, so adding to it in the loop below is what makes time pass
  // between the keys.
  grid_->TypeAhead.SetClock([&] { return now; });
  const std::vector<std::wstring> names{L"alpha", L"b a", L"b c", L"beta"};
  grid_->ItemText = [&](std::size_t i) { return names[i]; };
  host_->Focus(grid_.get());
  EXPECT_FALSE(host_->Char(L' ', 0));
  EXPECT_TRUE(Take().empty());
  // The letter b alone would stop at item 1, "b a"; so would "b" with the space. Just the complete
  // "b c" tells item 2 from it, so reaching 2 proves that the space was kept in the prefix.
  for (wchar_t ch : std::wstring(L"b c")) {
    host_->Char(ch, 0);
    now += 100;
  }
  EXPECT_EQ(grid_->CurrentIndex(), 2);
  EXPECT_EQ(Selected(), Indices{2});
  grid_->OnLostFocus();
  EXPECT_TRUE(grid_->TypeAhead.prefix.empty());
  EXPECT_EQ(grid_->TypeAhead.last_key_time, 0u) << "losing the focus forgets the typed time too";
  // Type-ahead can be off in two ways, by its own switch or for want of an ItemText; both leave
  // the character to others.
  grid_->TypeAheadEnabled = false;
  EXPECT_FALSE(grid_->AcceptsTypeAhead());
  EXPECT_FALSE(grid_->OnChar({.virtual_key = 0, .character = L'a'}));
  grid_->TypeAheadEnabled = true;
  grid_->ItemText = nullptr;
  EXPECT_FALSE(grid_->OnChar({.virtual_key = 0, .character = L'a'})) << "no texts to match";
}

// A notch sets a target one row away and ticks move the offset there, while precise data and the
// scroll bar move it directly. The bar has to follow in each case.
TEST_F(GridViewTest, WheelScrollsOneRowSmoothly) {
  Host(220, 150, 30);  // content 10 x 70 - 6 = 694 high
  EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
  EXPECT_TRUE(grid_->ScrollAnimation().animating);
  EXPECT_FLOAT_EQ(grid_->ScrollAnimation().target, 70);
  EXPECT_TRUE(grid_->IsRegistered());
  // After 0.045 s the scroll is under way, so the offset lies strictly between start and target; a
  // further 0.05 s is enough to finish, and it lands on the target without overshooting.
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
  // The wheel has already asked for a repaint; clearing here shows that moving the bar asks for
  // one itself.
  grid_->ClearDirtyFlags(kDirtyAll);
  grid_->VerticalScrollBar()->SetValue(40, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 40);
  EXPECT_FALSE(grid_->ScrollAnimation().animating);
  EXPECT_EQ(grid_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // At the top of a tall grid the notch is still taken; a grid that fits leaves it.
  grid_->SetScrollOffset(0);
  // Taken although the offset cannot go below 0, so the notch does not scroll a parent instead.
  // Three items are 64 high in a view of 150, there is nothing to scroll, and the notch is passed
  // on.
  EXPECT_TRUE(host_->Wheel({50, 50}, 1, 0));
  grid_->SetItemCount(3);
  EXPECT_FALSE(host_->Wheel({50, 50}, -1, 0));
}

// Both ways of placing the offset directly must cancel a running animation, or its next tick would
// carry the view away again.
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
    // A late tick with the animation gone must change nothing; one still alive would pull the
    // offset towards its target of 70.
    grid_->Tick(0.05);
    EXPECT_FLOAT_EQ(grid_->ScrollOffset(), c.offset) << c.name;
    EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), c.offset) << c.name;
  }
}

// Drives the marquee directly, without pointer events, and looks at what the overlay records
// before, during and after the band.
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
    // Each record names its clip rectangle by index. The padding of 10 on both sides leaves 220 -
    // 20 = 200 for the band to be drawn in.
    const Rect& clip = recorder_.ClipRects()[r.clip_id];
    EXPECT_FLOAT_EQ(clip.x, 10);
    EXPECT_FLOAT_EQ(clip.width, 200);
  }
  grid_->EndMarquee(false);
  // The recorder keeps the earlier drawing; without clearing it, the old band would still be found
  // below.
  recorder_.ClearForReuse();
  grid_->PaintMarqueeOverlay(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "the band is gone after its release";
}

// The painter is never passed to the grid: its calls fill up merely because it exists, so it is
// created before anything is painted.
TEST_F(GridViewTest, PaintsSelectionHoverAndFocusThroughTheChromePainter) {
  testing::RecordingChromePainter painter;
  Host(220, 150, 5);
  grid_->SetSelectedIndex(1, false);
  host_->PointerMove(Centre(2), 0);
  std::vector<std::size_t> painted;
  grid_->CellPainter = [&](Renderer&, std::size_t i, const Rect&, bool, bool) { painted.push_back(i); };
  grid_->OnPaint(renderer_);
  EXPECT_EQ(painted, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // The selected item gives two calls, a background and then an outline, and the hovered one a
  // third. The grid has no focus here, so no ring follows. The background starts at 68 because
  // item 1 lies at 70 and its highlight reaches 2 beyond the cell.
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

// Measures grids that stand alone, without host or items, so the size asked for comes from the
// cell size, the spacing and the scale alone.
TEST_F(GridViewTest, MeasureAsksForThreeCellsAndOneRow) {
  struct Case {
    const char* name;
    float scale, cell_width, cell_height, spacing, max_width, max_height;
    Size size;
  };
  // The width is three cells and the two gaps between them, 3 x 64 + 2 x 6 = 204; the height is
  // one cell and one gap, 70. Both double at scale 2, and the maximum wins where it is smaller.
  const Case cases[] = {
      {"the default cells", 1, 64, 64, 6, 1e9f, 1e9f, {3 * 64 + 2 * 6, 64 + 6}},
      {"wide, low cells", 1, 80, 40, 4, 1e9f, 1e9f, {3 * 80 + 2 * 4, 40 + 4}},
      {"scaled twice", 2, 64, 64, 6, 1e9f, 1e9f, {2 * (3 * 64 + 2 * 6), 2 * (64 + 6)}},
      {"held to the maximum", 1, 64, 64, 6, 100, 50, {100, 50}},
  };
  const float saved_scale = UiScale();
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    GridView grid;
    grid.SetCellSize(c.cell_width, c.cell_height);
    grid.SetSpacing(c.spacing);
    const Size size = grid.Measure({0, c.max_width, 0, c.max_height});
    EXPECT_FLOAT_EQ(size.width, c.size.width) << c.name;
    EXPECT_FLOAT_EQ(size.height, c.size.height) << c.name;
  }
  SetUiScale(saved_scale);
}

// The grid has the focus on purpose: with items it would draw a ring, so an empty one has to leave
// that out on its own account.
TEST_F(GridViewTest, AnEmptyGridDrawsOnlyItsEmptyText) {
  testing::RecordingChromePainter painter;
  Host(220, 150, 0);
  host_->Focus(grid_.get());
  ASSERT_TRUE(grid_->IsFocusVisible());
  grid_->OnPaint(renderer_);
  EXPECT_TRUE(recorder_.Records().empty()) << "no empty text: nothing at all";
  EXPECT_TRUE(painter.calls.empty()) << "not even the focus ring";

  grid_->SetEmptyText(L"Nothing here");
  grid_->OnPaint(renderer_);
  EXPECT_TRUE(painter.calls.empty());
  ASSERT_EQ(DrawnTexts(), std::vector<std::wstring>{L"Nothing here"});
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(theme_number::kTextMuted)});
  // The first paint recorded nothing, so the first record is the text. Its `aux` field is the
  // index of the text run that holds size and flags.
  const render::PrimitiveRecord& text = recorder_.Records().front();
  const render::TextRunRecord& run = recorder_.TextRuns()[text.aux];
  EXPECT_FLOAT_EQ(run.size, ThemeMetricNumber(theme_number::kFontSize));
  EXPECT_EQ(run.flags & kTextRunBold, 0) << "not bold";
  EXPECT_NE(run.flags & kTextRunEllipsis, 0) << "trimmed with an ellipsis";
  // The alignments are stored in the flags as two-bit fields, across from bit 3 and down from bit
  // 5.
  EXPECT_EQ((run.flags >> 3) & 3, kTextAlignCentre) << "centred across";
  EXPECT_EQ((run.flags >> 5) & 3, kTextAlignCentre) << "centred down";
  EXPECT_EQ(text.geometry, (std::array<float, 4>{0, 0, 220, 150})) << "the content bounds";
}

// Paints a scrolled, focused grid with one selected and one hovered item, and checks both the
// cells handed to CellPainter and the order and arguments of the chrome calls.
TEST_F(GridViewTest, PaintsTheRowsInViewWithTheirHighlightsOutlinesAndFocusRing) {
  // The outline is compared with the accent colour and the ring with the focus colour; if the two
  // were equal, a mix-up between them would go unnoticed.
  SeparateFocusFromAccent();
  struct Cell {
    std::size_t index;
    Rect rect;
    bool selected, hovered;
  };
  struct Case {
    const char* name;
    std::int32_t hovered;
  };
  // Three columns of 64 + 6 beside the scroll bar, scrolled by 200: rows 2
  // (partly above the view) to 5 (starting on its bottom edge) are painted.
  const Case cases[] = {{"item 11 hovered", 11}, {"the selected item hovered", 10}};
  for (const Case& c : cases) {
    testing::RecordingChromePainter painter;
    Host(220, 150, 30);
    // Scrolling comes before the pointer move, since Centre answers for the offset at the time it
    // is called. Item 11 is in row 3, which now starts at 210 - 200 = 10.
    grid_->SetScrollOffset(200);
    grid_->SetSelectedIndex(10, false);
    host_->PointerMove(Centre(static_cast<std::uint64_t>(c.hovered)), 0);
    host_->Focus(grid_.get());
    std::vector<Cell> cells;
    grid_->CellPainter = [&](Renderer&, std::size_t i, const Rect& r, bool selected, bool hovered) {
      cells.push_back({i, r, selected, hovered});
    };
    grid_->OnPaint(renderer_);
    std::vector<std::size_t> painted;
    for (const Cell& cell : cells) painted.push_back(cell.index);
    EXPECT_EQ(painted, (std::vector<std::size_t>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})) << c.name;
    for (const Cell& cell : cells) {
      testing::ExpectRect(cell.rect, grid_->ItemRect(cell.index));
      EXPECT_EQ(cell.selected, cell.index == 10) << c.name << ": " << cell.index;
      EXPECT_EQ(cell.hovered, cell.index == static_cast<std::size_t>(c.hovered)) << c.name << ": " << cell.index;
    }

    const float radius = ThemeMetricNumber(theme_number::kRadiusSmall);
    // Item 10 is in row 3, column 1, so its cell is at 70, 10. The highlight reaches 2 beyond it
    // on all sides: 68, 8 and 64 + 4 = 68 across and down.
    const Rect grown10{68, 8, 68, 68};
    std::vector<ChromeElement> kinds;
    for (const auto& call : painter.calls) kinds.push_back(call.kind);
    // An item both selected and hovered is drawn as selected, so the Card call for the hover is
    // missing and the ring moves up to third place.
    const bool apart = c.hovered != 10;
    EXPECT_EQ(kinds, apart ? (std::vector<ChromeElement>{ChromeElement::EditArea, ChromeElement::Button,
                                                         ChromeElement::Card, ChromeElement::FocusRing})
                           : (std::vector<ChromeElement>{ChromeElement::EditArea, ChromeElement::Button,
                                                         ChromeElement::FocusRing}))
        << c.name;
    ASSERT_EQ(painter.calls.size(), apart ? 4u : 3u) << c.name;
    const ChromeElementArgs& background = painter.calls[0].args;
    testing::ExpectRect(background.Bounds, grown10);
    EXPECT_EQ(background.State, kChromeSelected) << c.name;
    EXPECT_EQ(Packed(background.Fill), Packed(theme_number::kSelectionBackground)) << c.name;
    // Background and outline are separate calls: the first has no visible stroke, the second no
    // visible fill.
    EXPECT_EQ(background.Stroke.a, 0) << c.name;
    EXPECT_EQ(background.StrokeWidth, 0) << c.name;
    EXPECT_FLOAT_EQ(background.Radius, radius) << c.name;
    EXPECT_EQ(background.Elevation, 0) << c.name << ": a selected item lies flat";
    const ChromeElementArgs& outline = painter.calls[1].args;
    testing::ExpectRect(outline.Bounds, grown10);
    EXPECT_EQ(outline.State, kChromeSelected) << c.name;
    EXPECT_EQ(outline.Fill.a, 0) << c.name;
    EXPECT_EQ(Packed(outline.Stroke), Packed(theme_number::kAccent)) << c.name;
    EXPECT_FLOAT_EQ(outline.StrokeWidth, ThemeMetricNumber(theme_number::kBorderWidth)) << c.name;
    EXPECT_FLOAT_EQ(outline.Radius, radius) << c.name;
    if (apart) {
      const ChromeElementArgs& hover = painter.calls[2].args;
      testing::ExpectRect(hover.Bounds, {138, 8, 68, 68});
      EXPECT_EQ(hover.State, kChromeHot) << c.name;
      EXPECT_EQ(Packed(hover.Fill), Packed(theme_number::kHoverBackground)) << c.name;
      EXPECT_EQ(hover.Stroke.a, 0) << c.name;
      EXPECT_EQ(hover.StrokeWidth, 0) << c.name;
      EXPECT_FLOAT_EQ(hover.Radius, radius) << c.name;
      EXPECT_EQ(hover.Elevation, 1) << c.name << ": a hovered item is raised";
    }
    const ChromeElementArgs& ring = painter.calls.back().args;
    // The ring follows the whole view of 220 by 150, set in by half a unit on each side, and so
    // does not move with the scrolled cells.
    testing::ExpectRect(ring.Bounds, {0.5f, 0.5f, 219, 149});
    EXPECT_EQ(ring.State, kChromeFocused) << c.name;
    EXPECT_EQ(ring.Fill.a, 0) << c.name;
    // The stroke is the focus border colour at half opacity.
    Color half = ThemeColorNumber(theme_number::kFocusBorder);
    half.a = 0.5f;
    EXPECT_EQ(Packed(ring.Stroke), Packed(half)) << c.name;
    EXPECT_FLOAT_EQ(ring.StrokeWidth, ThemeMetricNumber(theme_number::kFocusRingWidth)) << c.name;
    EXPECT_EQ(ring.Radius, 0) << c.name;
  }
}

// Two independent halves: the reach of the highlight at scale 2, then the clip around the cells
// when the grid has padding.
TEST_F(GridViewTest, HighlightsGrowWithTheScaleAndCellsAreClippedToThePadding) {
  const float saved_scale = UiScale();
  SetUiScale(2);
  {
    testing::RecordingChromePainter painter;
    Host(440, 300, 4);
    grid_->SetSelectedIndex(0, false);
    grid_->OnPaint(renderer_);
    ASSERT_FALSE(painter.calls.empty());
    // At scale 2 the cell of item 0 is 128 wide at 0, 0 and the reach of 2 becomes 4, so the
    // highlight starts at -4 and measures 128 + 8 = 136.
    testing::ExpectRect(painter.calls[0].args.Bounds, {-4, -4, 136, 136});
  }
  SetUiScale(saved_scale);

  Host(220, 150, 4);
  grid_->SetPadding({10, 10, 10, 10});
  host_->Layout();
  grid_->CellPainter = [](Renderer& r, std::size_t, const Rect& cell, bool, bool) {
    r.FillRect(cell, Color{1, 0, 0, 1});
  };
  grid_->OnPaint(renderer_);
  // One fill per item, as nothing is selected, hovered or focused that would draw more. The clip
  // is the view less 10 on each side, 200 by 130.
  ASSERT_EQ(recorder_.Records().size(), 4u);
  for (const auto& r : recorder_.Records()) testing::ExpectRect(recorder_.ClipRects()[r.clip_id], {10, 10, 200, 130});
}

// Each case leaves the grid in some state of a scroll; the loop then runs the clock on and checks
// where grid and bar come to rest.
TEST_F(GridViewTest, WheelNotchesMeetARunningAnimation) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    float offset;  // once the animation has run out
  };
  // Ten rows of 64 + 6 in a view 150 high: at most 544.
  const Case cases[] = {
      {"a second notch during the scroll goes a row further",
       [this] {
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         EXPECT_TRUE(grid_->Tick(0.02)) << "a running scroll keeps ticking";
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
       },
       140},
      {"a notch back before the first tick returns to the top",
       [this] {
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         EXPECT_TRUE(host_->Wheel({50, 50}, 1, 0));
       },
       0},
      {"a precise delta that cannot move stops the scroll",
       [this] {
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         EXPECT_TRUE(host_->VerticalPixelScroll({50, 50}, 30, 0));
       },
       0},
      {"a precise delta ends the scroll where it lands",
       [this] {
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         EXPECT_TRUE(host_->VerticalPixelScroll({50, 50}, -30, 0));
       },
       30},
      {"a notch after a set offset starts from it",
       [this] {
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         grid_->Tick(0.5);
         grid_->SetScrollOffset(300);
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         grid_->Tick(0.01);
         EXPECT_GT(grid_->ScrollOffset(), 300);
         EXPECT_LT(grid_->ScrollOffset(), 370);
       },
       370},
      {"items taken away during the scroll keep the offset inside",
       [this] {
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         grid_->SetItemCount(3);
       },
       0},
      {"a notch down at the bottom leaves the scroll idle",
       [this] {
         grid_->SetScrollOffset(544);
         EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
         EXPECT_FALSE(grid_->ScrollAnimation().animating);
       },
       544},
      {"a sideways wheel is left to the grid's parents",
       [this] { EXPECT_FALSE(host_->HorizontalWheel({50, 50}, -1, 0)); }, 0},
      {"a wheel or precise delta that is not a number is left to the grid's parents",
       [this] {
         grid_->SetScrollOffset(70);
         for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()}) {
           EXPECT_FALSE(host_->Wheel({50, 50}, bad, 0)) << bad;
           EXPECT_FALSE(host_->VerticalPixelScroll({50, 50}, bad, 0)) << bad;
           EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 70) << bad;
           EXPECT_FALSE(grid_->ScrollAnimation().animating) << bad;
         }
       },
       70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host(220, 150, 30);
    // The steps reach the grid through the fixture when they run, not when the table was built, so
    // they act on the grid Host has just made.
    c.steps();
    // Half a second is ample for a notch to finish, and it would also expose an animation that
    // should have been stopped.
    for (int i = 0; i < 10; ++i) grid_->Tick(0.05);
    EXPECT_FLOAT_EQ(grid_->ScrollOffset(), c.offset);
    EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), c.offset);
  }
  // A grid that fits its view leaves precise deltas either way to others.
  Host(220, 150, 3);
  EXPECT_FALSE(host_->VerticalPixelScroll({50, 50}, 30, 0));
  EXPECT_FALSE(host_->VerticalPixelScroll({50, 50}, -30, 0));
}

// The step of a notch is the scaled row, 2 x (64 + 6) = 140. With motion off the same notch sets
// the offset directly and starts no animation.
TEST_F(GridViewTest, ANotchIsARowAtAnyScaleAndJumpsWithMotionOff) {
  const float saved_scale = UiScale();
  SetUiScale(2);
  Host(440, 300, 30);
  EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
  EXPECT_FLOAT_EQ(grid_->ScrollAnimation().target, 140);
  SetUiScale(saved_scale);

  SetMotionMode(Motion::Off);
  Host(220, 150, 30);
  EXPECT_TRUE(host_->Wheel({50, 50}, -1, 0));
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 70) << "at once";
  EXPECT_FALSE(grid_->ScrollAnimation().animating);
  // Like the scale, the motion mode outlives the test and has to be switched back for others.
  SetMotionMode(Motion::On);
}

// The grid is already at its last offset. The band keeps asking for ticks, but as no row moves
// under it the selection is not worked out and reported again.
TEST_F(GridViewTest, AMarqueeHeldAtTheBottomKeepsTickingButSelectsOnlyWhenItScrolls) {
  Host(220, 150, 30);
  grid_->SetScrollOffset(544);
  host_->PointerDown({205, 5}, 1, 0);
  host_->PointerMove({100, 140}, 0);
  ASSERT_TRUE(grid_->IsMarqueeActive());
  // Drops what the press and the start of the band reported, so the check below sees the ticks
  // alone.
  Take();
  EXPECT_TRUE(grid_->Tick(0.05));
  EXPECT_TRUE(grid_->Tick(0.05));
  EXPECT_FLOAT_EQ(grid_->ScrollOffset(), 544);
  EXPECT_TRUE(Take().empty()) << "nothing scrolled under the band";
  host_->PointerUp({100, 140}, 1, 0);
}

// Covers keys the grid refuses, moves without a current item, and single steps. A refused key must
// leave the current item alone as well.
TEST_F(GridViewTest, KeysAtTheEdgesOfTheTable) {
  struct Case {
    const char* name;
    std::uint32_t height;
    std::int32_t start;  // -1: nothing current
    std::uint32_t key, modifiers;
    bool handled;
    std::int32_t current;
  };
  // A view of 50 holds no whole row, 50 / 70 being 0, so Page Down is raised to one row: 1 + 3 =
  // 4. Enter without a current item is consumed but activates nothing.
  const Case cases[] = {
      {"a bare Escape is left to others", 300, 4, kKeyEscape, 0, false, 4},
      {"Tab is left to others", 300, 4, kKeyTab, 0, false, 4},
      {"Space is left to others", 300, 4, kKeySpace, 0, false, 4},
      {"Home with nothing current", 300, -1, kKeyHome, 0, true, 0},
      {"End with nothing current", 300, -1, kKeyEnd, 0, true, 19},
      {"Left", 300, 2, kKeyLeft, 0, true, 1},
      {"Up", 300, 5, kKeyUp, 0, true, 2},
      {"Page Down in a view lower than a row moves a row", 50, 1, kKeyPageDown, 0, true, 4},
      {"Enter with nothing current", 300, -1, kKeyEnter, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host(220, c.height, 20);
    host_->Focus(grid_.get());
    if (c.start >= 0) grid_->SetSelectedIndex(c.start, false);
    Take();
    EXPECT_EQ(host_->KeyDown(c.key, c.modifiers, HeadlessHost::KeyRepeat::No), c.handled);
    EXPECT_EQ(grid_->CurrentIndex(), c.current);
    // Searching backwards from position 0 can match just at the start, so this tests whether the
    // line begins with "activate".
    for (const std::string& line : Take()) EXPECT_EQ(line.rfind("activate", 0), std::string::npos) << line;
  }
  // Escape that cancels a press is consumed; Shift+Enter passes Shift on.
  Host(220, 300, 20);
  grid_->SetSelectedIndex(4, false);
  host_->PointerDown(Centre(4), 1, 0);
  // The same key is refused in the table above, where no button is down; here the press on item 4
  // gives it something to cancel.
  EXPECT_TRUE(host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No));
  host_->PointerUp(Centre(4), 1, 0);
  std::vector<std::pair<int, std::uint32_t>> activated;
  grid_->ActivationWithModifiersCallback = [&](int i, std::uint32_t m) { activated.emplace_back(i, m); };
  EXPECT_TRUE(host_->KeyDown(kKeyEnter, kModShift, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::uint32_t>>{{4, kModShift}}));
}

// Separates characters that are refused, so that others may use them, from those consumed without
// a match. Typing z finds nothing but still belongs to the search.
TEST_F(GridViewTest, TypeAheadIsRefusedOrConsumedAsItShouldBe) {
  struct Case {
    const char* name;
    std::uint64_t count;
    bool enabled;
    wchar_t ch;
    bool handled;
    std::int32_t current;
  };
  const Case cases[] = {
      {"a disabled grid", 30, false, L'b', false, -1},
      {"an empty grid", 0, true, L'b', false, -1},
      {"a control character", 30, true, L'\b', false, -1},
      {"Delete", 30, true, wchar_t{127}, false, -1},
      {"no item matches", 30, true, L'z', true, -1},
      {"a match far down", 30, true, L'q', true, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host(220, 150, c.count);
    grid_->ItemText = [](std::size_t i) { return i == 29 ? std::wstring(L"quiet") : std::wstring(L"item"); };
    grid_->SetEnabled(c.enabled);
    host_->Focus(grid_.get());
    EXPECT_EQ(grid_->OnChar({.virtual_key = 0, .character = c.ch}), c.handled);
    EXPECT_EQ(grid_->CurrentIndex(), c.current);
    EXPECT_EQ(Take(), c.current >= 0 ? Log{"select 29"} : Log{});
    // Item 29 is in the last row, so showing it needs the largest offset, 694 - 150 = 544; the
    // other cases must not scroll at all.
    EXPECT_FLOAT_EQ(grid_->ScrollOffset(), c.current >= 0 ? 544 : 0) << "the match is brought into view";
  }
  // The same letter again moves on from the current item to the next match.
  Host(220, 150, 4);
  const std::vector<std::wstring> names{L"alpha", L"b a", L"b c", L"beta"};
  grid_->ItemText = [&](std::size_t i) { return names[i]; };
  std::uint64_t now = 1000;
  grid_->TypeAhead.SetClock([&] { return now; });
  EXPECT_TRUE(grid_->OnChar({.virtual_key = 0, .character = L'b'}));
  now += 100;
  // No name starts with "bb", so a prefix built from both letters would find nothing. The repeated
  // letter goes from item 1, "b a", on to item 2, "b c".
  EXPECT_TRUE(grid_->OnChar({.virtual_key = 0, .character = L'b'}));
  EXPECT_EQ(grid_->CurrentIndex(), 2);
}

// One grid is taken through a chain of presses, and each part starts from the selection the
// previous one left, so the order of the parts matters.
TEST_F(GridViewTest, PressesReleasesAndLeavesAnswerAsTheyShould) {
  Host(220, 300, 10);
  EXPECT_FALSE(host_->PointerDown(Centre(4), 3, 0)) << "a middle press is not the grid's";
  EXPECT_FALSE(grid_->HasFocus());
  EXPECT_FALSE(grid_->OnPointerUp(testing::At(Centre(4).x, Centre(4).y))) << "no press to release";
  // Moving onto item 4 gives the following leave something to end; the second leave finds no
  // hovered item and answers false.
  EXPECT_TRUE(grid_->OnPointerMove(testing::At(Centre(4).x, Centre(4).y)));
  EXPECT_TRUE(grid_->OnPointerLeave(testing::At(-5, -5)));
  EXPECT_EQ(grid_->HoverIndex(), -1);
  EXPECT_FALSE(grid_->OnPointerLeave(testing::At(-5, -5))) << "nothing hovered any more";

  // A press takes the focus; on a member of the selection it makes that item
  // current at once and collapses the selection on release, also with Alt.
  grid_->SetSelectedIndices({1, 2}, 2, false);
  Take();
  EXPECT_TRUE(host_->PointerDown(Centre(1), 1, kModAlt));
  EXPECT_TRUE(grid_->HasFocus());
  EXPECT_EQ(grid_->CurrentIndex(), 1);
  EXPECT_EQ(Selected(), (Indices{1, 2}));
  EXPECT_TRUE(Take().empty());
  host_->PointerUp(Centre(1), 1, kModAlt);
  EXPECT_EQ(Selected(), (Indices{1}));
  EXPECT_EQ(Take(), (Log{"select 1"}));

  // Shift on a member selects the range from the anchor at once; Ctrl+click
  // on another item adds it, and the release keeps both.
  grid_->SelectItem(3, 0);
  grid_->SelectItem(1, kSelectToggle);
  grid_->SelectItem(3, kSelectToggle);
  grid_->SelectItem(3, kSelectToggle);  // {1, 3}, anchored at 3
  host_->PointerDown(Centre(1), 1, kModShift);
  EXPECT_EQ(Selected(), (Indices{1, 2, 3}));
  EXPECT_TRUE(grid_->OnPointerUp(testing::At(Centre(1).x, Centre(1).y)));
  host_->Click(Centre(6), kModCtrl);
  EXPECT_EQ(Selected(), (Indices{1, 2, 3, 6}));
  Take();

  // A right press on empty space keeps the selection and drags nothing.
  host_->PointerDown({215, 10}, 2, 0);
  host_->PointerMove({100, 100}, 0);
  host_->PointerUp({100, 100}, 2, 0);
  EXPECT_EQ(Selected(), (Indices{1, 2, 3, 6}));
  EXPECT_TRUE(Take().empty());

  // Without a drag callback a moved press is only a press.
  grid_->DragStartCallback = nullptr;
  host_->PointerDown(Centre(0), 1, 0);
  host_->PointerMove({150, 200}, 0);
  host_->PointerUp({150, 200}, 1, 0);
  EXPECT_EQ(Selected(), (Indices{0}));

  // After a release a cancel has no press to restore.
  EXPECT_FALSE(host_->KeyDown(kKeyEscape, 0, HeadlessHost::KeyRepeat::No));
  EXPECT_EQ(Selected(), (Indices{0}));

  // A right click never activates; a double click does, with its modifiers.
  grid_->ActivateOnClick = true;
  std::vector<std::pair<int, std::uint32_t>> activated;
  grid_->ActivationWithModifiersCallback = [&](int i, std::uint32_t m) { activated.emplace_back(i, m); };
  host_->PointerDown(Centre(5), 2, 0);
  host_->PointerUp(Centre(5), 2, 0);
  EXPECT_TRUE(activated.empty());
  // The helper builds an event without modifiers, so a copy is changed and passed on in one
  // expression.
  EXPECT_TRUE(grid_->OnPointerDoubleClick([&] {
    PointerEvent e = testing::At(Centre(5).x, Centre(5).y);
    e.modifiers = kModCtrl;
    return e;
  }()));
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::uint32_t>>{{5, kModCtrl}}));
}

// The hovered item and the help text are kept apart: moving into a gap clears the text, but
// leaving the grid ends the hover and keeps the text.
TEST_F(GridViewTest, AMarqueeLeavesTheHoverAndTheTooltipWhereTheyWere) {
  Host(220, 300, 10);
  grid_->TooltipText = [](std::size_t i) { return L"tip " + std::to_wstring(i); };
  EXPECT_TRUE(grid_->OnPointerMove(testing::At(Centre(4).x, Centre(4).y)));
  ASSERT_EQ(grid_->HoverIndex(), 4);
  EXPECT_EQ(grid_->HelpText(Centre(4)), L"tip 4");
  EXPECT_TRUE(grid_->OnPointerMove(testing::At(67, 10)));  // the gap between two cells
  EXPECT_EQ(grid_->HelpText({67, 10}), L"");
  grid_->OnPointerMove(testing::At(Centre(4).x, Centre(4).y));
  EXPECT_TRUE(grid_->OnPointerLeave(testing::At(-5, -5)));
  EXPECT_EQ(grid_->HelpText(Centre(4)), L"tip 4") << "leaving keeps the text";

  grid_->OnPointerMove(testing::At(Centre(4).x, Centre(4).y));
  // Pressed right of the last column, so the move over item 1 stretches a band. Item 4 was hovered
  // before the press and must stay so until the band ends.
  EXPECT_TRUE(grid_->OnPointerDown(testing::At(215, 10)));
  EXPECT_TRUE(grid_->OnPointerMove(testing::At(Centre(1).x, Centre(1).y)));
  EXPECT_TRUE(grid_->IsMarqueeActive());
  EXPECT_EQ(grid_->HoverIndex(), 4) << "the band does not hover";
  EXPECT_TRUE(grid_->OnPointerUp(testing::At(Centre(1).x, Centre(1).y)));
}

// The second press has to drop the deferred click of the first; otherwise the release would
// collapse the selection to item 1. Events go straight to the grid, so the host's own handling of
// buttons plays no part.
TEST_F(GridViewTest, ASecondPressWithoutARelease) {
  using E = GridEvent;
  // Item 1 of {1, 2} is pressed and held (its click deferred); a second press
  // arrives before any release.
  const GridSequence cases[] = {
      {"a Ctrl press adds its item, and the release keeps all three",
       {1, 2},
       {{E::Down, 1, {}}, {E::Down, 4, {}, kModCtrl}, {E::Up, 4, {}, kModCtrl}},
       {1, 2, 4},
       {"select 4"}},
      {"a right press on a member changes nothing, nor does its release",
       {1, 2},
       {{E::Down, 1, {}}, {E::RightDown, 2, {}}, {E::RightUp, 2, {}}},
       {1, 2},
       {}},
  };
  for (const GridSequence& c : cases) {
    SCOPED_TRACE(c.name);
    Host(220, 300, 10);
    std::vector<int> before(c.before.begin(), c.before.end());
    grid_->SetSelectedIndices(before, before.back(), false);
    Take();
    for (const GridEvent& e : c.events) {
      const Point p = Centre(static_cast<std::uint64_t>(e.item));
      switch (e.kind) {
        case E::Down: grid_->OnPointerDown([&] { PointerEvent v = testing::At(p.x, p.y); v.modifiers = e.modifiers; return v; }()); break;
        case E::Up: grid_->OnPointerUp([&] { PointerEvent v = testing::At(p.x, p.y); v.modifiers = e.modifiers; return v; }()); break;
        case E::RightDown: grid_->OnPointerDown(testing::At(p.x, p.y, 2)); break;
        case E::RightUp: grid_->OnPointerUp(testing::At(p.x, p.y, 2)); break;
        default: break;
      }
    }
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Take(), c.log);
  }
}

// The distance is compared with 4 times the scale: at scale 2 the limit is 8, so 6 units are
// neither drag nor band while 9 are both.
TEST_F(GridViewTest, DragAndBandThresholdsAreFourUnitsScaled) {
  struct Case {
    const char* name;
    float scale, distance;
    bool drag, band;
  };
  const Case cases[] = {
      {"5 units at scale 1", 1, 5, true, true},
      {"6 units at scale 2", 2, 6, false, false},
      {"9 units at scale 2", 2, 9, true, true},
  };
  const float saved_scale = UiScale();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUiScale(c.scale);
    // The view grows with the scale, which keeps three columns and the same free strip to the
    // right of them in every case.
    Host(static_cast<std::uint32_t>(220 * c.scale), static_cast<std::uint32_t>(300 * c.scale), 10);
    const Point item = Centre(4);
    host_->PointerDown(item, 1, 0);
    host_->PointerMove({item.x + c.distance, item.y}, 0);
    EXPECT_EQ(Take(), c.drag ? (Log{"select 4", "drag 4"}) : (Log{"select 4"}));
    host_->PointerUp({item.x + c.distance, item.y}, 1, 0);
    // Five units from the right edge is past the last column, which ends at 204 at scale 1 and at
    // 408 of 440 at scale 2.
    const Point empty{grid_->Bounds().width - 5, 5};
    host_->PointerDown(empty, 1, 0);
    host_->PointerMove({empty.x - c.distance, empty.y}, 0);
    EXPECT_EQ(grid_->IsMarqueeActive(), c.band);
    host_->PointerUp({empty.x - c.distance, empty.y}, 1, 0);
  }
  SetUiScale(saved_scale);
}

// Cancels are sent directly to the grid, as a key and as a pointer event, and each has to bring
// back item 4. The table after that checks that visible changes ask for a repaint.
TEST_F(GridViewTest, CancelsAnswerForThemselvesAndChangesRepaint) {
  Host(220, 150, 30);
  // Escape to the grid itself during a press and during a band.
  grid_->SetSelectedIndex(4, false);
  grid_->OnPointerDown(testing::At(Centre(1).x, Centre(1).y));
  EXPECT_TRUE(grid_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(Selected(), Indices{4});
  grid_->OnPointerDown(testing::At(Centre(1).x, Centre(1).y));
  EXPECT_TRUE(grid_->OnPointerCancel(testing::At(0, 0)));
  grid_->OnPointerDown(testing::At(215, 5));
  grid_->OnPointerMove(testing::At(100, 100));
  ASSERT_TRUE(grid_->IsMarqueeActive());
  EXPECT_TRUE(grid_->OnPointerCancel(testing::At(0, 0)));
  EXPECT_EQ(Selected(), Indices{4});
  // Press and band have both been cancelled already, so nothing is left to undo and the event is
  // refused.
  EXPECT_FALSE(grid_->OnPointerCancel(testing::At(0, 0)));

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a new hovered item", [this] { grid_->OnPointerMove(testing::At(Centre(1).x, Centre(1).y)); }},
      {"leaving the hovered item", [this] { grid_->OnPointerLeave(testing::At(-5, -5)); }},
      {"a notch", [this] { host_->Wheel({50, 50}, -1, 0); }},
      {"a precise delta", [this] { host_->VerticalPixelScroll({50, 50}, -30, 0); }},
  };
  // Puts the hover on item 0 so that the first case is a change. The cases share one grid and run
  // in order: leaving needs the hover on item 1 that the case before it set up.
  grid_->OnPointerMove(testing::At(Centre(0).x, Centre(0).y));
  for (const Case& c : cases) {
    grid_->ClearDirtyFlags(kDirtyAll);
    c.change();
    EXPECT_EQ(grid_->DirtyFlags() & kDirtyPaint, kDirtyPaint) << c.name;
  }
  // A precise delta moves the bar with the grid, no tick needed; none at all is no scroll.
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), grid_->ScrollOffset());
  // A delta of zero is refused even though the grid could scroll either way.
  EXPECT_FALSE(host_->VerticalPixelScroll({50, 50}, 0, 0));
}

// The bottom padding sets the content's edge apart from the view's, to show which of them starts
// the automatic scroll.
TEST_F(GridViewTest, AMarqueeScrollsAtTheContentsEdgeAndMovesTheBar) {
  Host(220, 200, 30);
  grid_->SetPadding({0, 0, 0, 40});  // the content ends 40 above the bottom
  host_->Layout();
  EXPECT_TRUE(grid_->OnPointerDown(testing::At(205, 5)));
  EXPECT_TRUE(grid_->HasFocus()) << "a press takes the focus";
  // The content ends at 200 - 40 = 160, so the pointer is 10 above that edge but 50 above the
  // bottom of the view.
  grid_->OnPointerMove(testing::At(100, 150));
  ASSERT_TRUE(grid_->IsMarqueeActive());
  for (int i = 0; i < 5; ++i) grid_->Tick(0.05);
  EXPECT_GT(grid_->ScrollOffset(), 0);
  EXPECT_FLOAT_EQ(grid_->VerticalScrollBar()->Value(), grid_->ScrollOffset());
  grid_->OnPointerUp(testing::At(100, 150));
}

}  // namespace
}  // namespace vx::ui
