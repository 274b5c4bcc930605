// The list view's model: default columns and their laid-out widths, saved
// layouts, row geometry, the selection operations, a changed row count, page
// moves, the marquee and the selection snapshot.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/collections/list_view_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/element/scroll_bar.h"

namespace vx::ui {
namespace {

using ListModelTest = testing::ListViewTest;

std::vector<std::wstring> KeysOf(const ListView& list) {
  std::vector<std::wstring> keys;
  for (const auto& c : list.columns) keys.push_back(c.key);
  return keys;
}

TEST_F(ListModelTest, DefaultColumnsFillEightHundredDips) {
  auto list = MakeList(0, {0, 0, 800, 306});
  const auto layout = list->ColumnLayout();
  ASSERT_EQ(layout.size(), 5u);
  const std::vector<std::wstring> keys = {L"name", L"duration", L"format", L"sampleRate", L"path"};
  const float stored[] = {280, 64, 110, 72, 200};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(layout[i].key, keys[i]);
    EXPECT_EQ(layout[i].width, stored[i]);
    EXPECT_TRUE(layout[i].visible);
  }
  const auto widths = list->ColumnWidths();
  const float expected[] = {316.83f, 64, 110, 72, 229.17f};
  float sum = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(widths[i], expected[i], 0.005f) << i;
    sum += widths[i];
  }
  EXPECT_NEAR(sum, 792, 0.01f);
  EXPECT_EQ(list->ColumnBorderAtX(8 + widths[0] + 4, widths), 0);
  EXPECT_EQ(list->ColumnBorderAtX(800, widths), -1);  // the last column's right edge is no border
  EXPECT_EQ(list->ColumnBorderAtX(8 + widths[0] + 6, widths), -1);  // more than 5 DIPs away

  // At UI scale 2 the inset, minimums and wants are scaled; the flexible
  // weights stay the stored widths. A hidden column gets no width.
  SetUiScale(2.0f);
  const auto scaled = list->ColumnWidths();
  const int scaledBorder = list->ColumnBorderAtX(16 + scaled[0] + 8, scaled);  // within 5 DIPs at scale 2
  list->columns[2].visible = false;
  const auto hidden = list->ColumnWidths();
  SetUiScale(1.0f);
  const float expectedScaled[] = {167, 128, 220, 144, 125};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(scaled[i], expectedScaled[i], 0.01f) << i;
  EXPECT_EQ(hidden[2], 0);
  EXPECT_EQ(scaledBorder, 0);
  const auto shown = list->ColumnWidths();
  EXPECT_EQ(list->ColumnAtX(7, shown), -1);  // left of the first column
  EXPECT_EQ(list->ColumnAtX(8, shown), 0);
  EXPECT_EQ(list->ColumnAtX(8 + shown[0], shown), 1);  // a right edge belongs to the next column
  EXPECT_EQ(list->ColumnAtX(8 + shown[0] + shown[1] + 1, shown), 3);  // the hidden column is skipped

  // A row whose first cell spans the row answers column 0 over any column.
  auto spans = MakeList(3);
  spans->rowOutline = [](std::size_t) {
    ListView::RowOutline outline;
    outline.spanColumns = true;
    return outline;
  };
  const auto spanWidths = spans->ColumnWidths();
  EXPECT_EQ(spans->CellColumnAtX(8 + spanWidths[0] + 1, spanWidths, 1), 0);
  EXPECT_EQ(spans->CellColumnAtX(2, spanWidths, 1), -1);

  // A border hits at exactly 5 DIPs; a hidden first column has no border at
  // the inset.
  auto exact = MakeList(0, {0, 0, 292, 200});  // every column at its minimum
  EXPECT_EQ(exact->ColumnBorderAtX(88 + 5, exact->ColumnWidths()), 0);
  exact->columns[0].visible = false;
  EXPECT_EQ(exact->ColumnBorderAtX(8, exact->ColumnWidths()), -1);

  // Fixed columns share the free space by their wants when it is short.
  auto tight = MakeList(0, {0, 0, 342, 306});
  const auto shared = tight->ColumnWidths();
  EXPECT_NEAR(shared[1], 48 + 16 * 50 / 102.0f, 0.01f);
  EXPECT_NEAR(shared[2], 48 + 62 * 50 / 102.0f, 0.01f);
  EXPECT_NEAR(shared[0], 80, 0.01f);
}

TEST_F(ListModelTest, ColumnsShortOfRoomLoseHidePrioritiesFirstThenShrink) {
  struct Case {
    const char* name;
    float width;
    std::vector<float> expected;
    std::int32_t formatPriority = 2;
  };
  // Minimums 80, 48, 48, 48, 60; "format" has priority 2, "sampleRate" 1.
  const Case cases[] = {
      {"every minimum fits", 292, {80, 48, 48, 48, 60}},
      {"priority 2 goes first", 250, {80, 48, 0, 48, 60}},
      {"then priority 1", 200, {80, 48, 0, 0, 60}},
      {"then all shrink", 102, {80 * 94 / 188.0f, 48 * 94 / 188.0f, 0, 0, 60 * 94 / 188.0f}},
      {"on a tie the later column goes first", 250, {80, 48, 48, 0, 60}, 1},
  };
  for (const Case& c : cases) {
    auto list = MakeList(0, {0, 0, c.width, 200});
    for (auto& column : list->columns) {
      column.flexible = false;
      column.width = column.minWidth;
    }
    list->columns[2].hidePriority = c.formatPriority;
    list->columns[3].hidePriority = 1;
    const auto widths = list->ColumnWidths();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(widths[i], c.expected[i], 0.01f) << c.name << " column " << i;
  }
}

TEST_F(ListModelTest, NarrowListShrinksEveryMinimumAlike) {
  auto list = MakeList(0, {0, 0, 250, 306});
  const auto widths = list->ColumnWidths();
  const float minimums[] = {80, 48, 48, 48, 60};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(widths[i], minimums[i] * 242 / 284, 0.001f) << i;
}

TEST_F(ListModelTest, NeededScrollBarNarrowsTheColumns) {
  auto list = MakeList(100, {0, 0, 800, 306});
  float sum = 0;
  for (float w : list->ColumnWidths()) sum += w;
  EXPECT_NEAR(sum, 792 - CurrentTheme().ScrollBarThickness, 0.01f);
}

TEST_F(ListModelTest, SavedLayoutsAreAppliedSafely) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<ListView::ColumnState> layout;
    std::vector<std::wstring> order;
    std::vector<bool> visible;
    float nameWidth;
    bool nameFlexible;
  };
  const Case cases[] = {
      {"reordered, width raised to the minimum",
       {{L"path", 0, true}, {L"name", 10, true}},
       {L"path", L"name", L"duration", L"format", L"sampleRate"},
       {true, true, true, true, true},
       80,
       false},
      {"unknown keys skipped",
       {{L"bpm", 90, true}, {L"format", 120, false}},
       {L"format", L"name", L"duration", L"sampleRate", L"path"},
       {false, true, true, true, true},
       280,
       true},
      {"every column hidden shows the first",
       {{L"name", 0, false},
        {L"duration", 0, false},
        {L"format", 0, false},
        {L"sampleRate", 0, false},
        {L"path", 0, false}},
       {L"name", L"duration", L"format", L"sampleRate", L"path"},
       {true, false, false, false, false},
       280,
       true},
      {"a repeated key applies its first entry once",
       {{L"name", 150, true}, {L"name", 400, false}},
       {L"name", L"duration", L"format", L"sampleRate", L"path"},
       {true, true, true, true, true},
       150,
       false},
      {"an infinite width is ignored",
       {{L"name", inf, true}},
       {L"name", L"duration", L"format", L"sampleRate", L"path"},
       {true, true, true, true, true},
       280,
       true},
  };
  for (const Case& c : cases) {
    auto list = MakeList(0);
    list->ApplyColumnLayout(c.layout);
    EXPECT_EQ(KeysOf(*list), c.order) << c.name;
    std::vector<bool> visible;
    for (const auto& column : list->columns) visible.push_back(column.visible);
    EXPECT_EQ(visible, c.visible) << c.name;
    const auto& name = *std::find_if(list->columns.begin(), list->columns.end(),
                                     [](const ListView::Column& col) { return col.key == L"name"; });
    EXPECT_EQ(name.width, c.nameWidth) << c.name;
    EXPECT_EQ(name.flexible, c.nameFlexible) << c.name;
    for (float w : list->ColumnWidths()) EXPECT_TRUE(std::isfinite(w)) << c.name;
  }
}

TEST_F(ListModelTest, ResizeStepsWorkInUnscaledWidthsAndEndOnlyWhatRuns) {
  const float saved_scale = UiScale();
  SetUiScale(2);
  auto list = MakeList(0);
  const std::vector<float> widths = list->ColumnWidths();
  int changed = 0;
  list->onColumnsChanged = [&] { ++changed; };
  list->resizeColumn = 1;  // "duration" and "format", both fixed
  list->resizeNeighbour = 2;
  list->resizeStartX = 0;
  list->resizeStartWidth = widths[1];
  list->resizeNeighbourStartWidth = widths[2];
  list->ClearDirtyFlags(kDirtyAll);
  list->UpdateColumnResize(30);
  SetUiScale(saved_scale);
  EXPECT_FLOAT_EQ(list->columns[1].width, (widths[1] + 30) / 2);
  EXPECT_FLOAT_EQ(list->columns[2].width, (widths[2] - 30) / 2);
  EXPECT_TRUE(list->DirtyFlags() & kDirtyPaint);

  // A cancel puts back both saved widths and flags.
  list->resizeSavedWidth = 64;
  list->resizeSavedFlexible = true;
  list->resizeSavedNeighbourWidth = 110;
  list->resizeSavedNeighbourFlexible = true;
  list->EndColumnResize(false);
  EXPECT_EQ(list->columns[1].width, 64);
  EXPECT_TRUE(list->columns[1].flexible);
  EXPECT_EQ(list->columns[2].width, 110);
  EXPECT_TRUE(list->columns[2].flexible);
  EXPECT_EQ(list->resizeColumn, -1);

  // Without a neighbour a move does nothing; a cancel then tells nothing, and
  // ending when no resize runs tells nothing either.
  list->resizeColumn = 1;
  list->resizeNeighbour = -1;
  list->UpdateColumnResize(200);
  EXPECT_EQ(list->columns[1].width, 64);
  list->EndColumnResize(false);
  list->EndColumnResize(true);
  EXPECT_EQ(changed, 0);
}

TEST_F(ListModelTest, SetColumnsKeepsDefaultsAndShowsAColumnOnlyWhenNoneIsVisible) {
  auto list = MakeList(0);
  std::vector<ListView::Column> columns = list->columns;
  for (auto& c : columns) c.visible = false;
  list->ClearDirtyFlags(kDirtyAll);
  list->SetColumns(columns);
  EXPECT_TRUE(list->DirtyFlags() & kDirtyMeasure);
  EXPECT_TRUE(list->columns[0].visible);
  EXPECT_FALSE(list->columns[1].visible);
  columns[1].visible = true;  // the first stays hidden beside a visible one
  list->SetColumns(columns);
  EXPECT_FALSE(list->columns[0].visible);
  list->columns[2].visible = true;
  list->ResetColumns();
  EXPECT_FALSE(list->columns[2].visible);
  EXPECT_EQ(list->defaultColumns.size(), 5u);
  auto bare = MakeList(0);
  bare->SetColumns({});  // no columns: none to show
  EXPECT_TRUE(bare->columns.empty());

  // A restored layout lays the list out again; a column that may not be
  // hidden comes back shown.
  list->columns[0].hideable = false;
  list->ClearDirtyFlags(kDirtyAll);
  list->ApplyColumnLayout({{L"name", 0, false}, {L"duration", 0, true}});
  EXPECT_TRUE(list->DirtyFlags() & kDirtyMeasure);
  EXPECT_TRUE(list->columns[0].visible);
}

TEST_F(ListModelTest, ColumnVisibilityKeepsOneColumnAndResetNeedsDefaults) {
  auto list = MakeList(0);
  std::vector<std::pair<std::wstring, bool>> told;
  int layoutsChanged = 0;
  std::wstring order;  // "v" for a visibility told, "c" for a layout told
  list->onColumnsChanged = [&] {
    ++layoutsChanged;
    order += L"c";
  };
  list->onColumnVisibilityChanged = [&](const std::wstring& key, bool visible) {
    told.push_back({key, visible});
    order += L"v";
  };
  list->ResetColumns();
  EXPECT_EQ(list->columns.size(), 5u);
  EXPECT_FALSE(list->SetColumnVisible(L"duration", true));  // already shown
  list->columns[0].hideable = false;
  EXPECT_FALSE(list->SetColumnVisible(L"name", false));
  list->ToggleColumnFromMenu(1);
  EXPECT_TRUE(list->IsColumnVisible(L"name"));
  list->columns[0].hideable = true;
  for (const wchar_t* key : {L"duration", L"format", L"sampleRate", L"path"})
    EXPECT_TRUE(list->SetColumnVisible(key, false));
  EXPECT_FALSE(list->ColumnLayout()[1].visible);
  EXPECT_FALSE(list->SetColumnVisible(L"name", false));
  EXPECT_FALSE(list->SetColumnVisible(L"bpm", true));
  EXPECT_TRUE(list->IsColumnVisible(L"name"));
  EXPECT_EQ(told.size(), 4u);
  list->ToggleColumnFromMenu(0);
  list->ToggleColumnFromMenu(6);
  EXPECT_EQ(told.size(), 4u);
  EXPECT_EQ(layoutsChanged, 0);
  list->ToggleColumnFromMenu(1);  // the last visible column stays
  EXPECT_TRUE(list->IsColumnVisible(L"name"));
  list->ToggleColumnFromMenu(2);
  EXPECT_TRUE(list->IsColumnVisible(L"duration"));
  EXPECT_EQ(layoutsChanged, 1);
  ASSERT_EQ(told.size(), 5u);
  EXPECT_EQ(told.back(), (std::pair<std::wstring, bool>{L"duration", true}));
  EXPECT_EQ(order, L"vvvvvc");  // the menu tells the visibility, then the layout
  // Showing a column needs no second visible one; an unknown column is not visible.
  ASSERT_TRUE(list->SetColumnVisible(L"duration", false));
  EXPECT_TRUE(list->SetColumnVisible(L"format", true));
  EXPECT_FALSE(list->IsColumnVisible(L"nosuch"));
}

TEST_F(ListModelTest, NewListClipsOnThePanelAndBarValuesStopTheSmoothScroll) {
  auto list = MakeList(100);
  EXPECT_TRUE(list->ClipsChildren());
  EXPECT_EQ(Packed(list->ResolvedBackground()), Packed(CurrentTheme().SurfaceSunken));
  list->typeAheadEnabled = false;
  EXPECT_FALSE(list->AcceptsTypeAhead());
  PointerEvent wheel = testing::At(100, 100, 0);
  wheel.wheel_notches = -1;
  list->OnPointerWheel(wheel);
  ASSERT_TRUE(list->scrollAnimation.animating);
  list->ClearDirtyFlags(kDirtyAll);
  list->scrollArea.Bar()->SetValue(280, ScrollNotify::kNotify);
  EXPECT_TRUE(list->DirtyFlags() & kDirtyPaint);
  EXPECT_FALSE(list->scrollAnimation.animating);
  EXPECT_FALSE(list->IsRegistered());
  EXPECT_FLOAT_EQ(list->scrollOffset, 280);
  // A direct offset also stops it, is limited to the rows and the header
  // below the body, and moves the bar without telling it back.
  list->OnPointerWheel(wheel);
  ASSERT_TRUE(list->scrollAnimation.animating);
  list->SetScrollOffset(1e6f);
  EXPECT_FALSE(list->scrollAnimation.animating);
  EXPECT_FALSE(list->IsRegistered());
  EXPECT_FLOAT_EQ(list->scrollOffset, 100 * 28 + 26 - 306);
  EXPECT_FLOAT_EQ(list->scrollArea.Bar()->Value(), 100 * 28 + 26 - 306);

  // A new empty text repaints; the same text again does not.
  list->ClearDirtyFlags(kDirtyAll);
  list->SetEmptyText(L"No files");
  EXPECT_EQ(list->emptyText, L"No files");
  EXPECT_TRUE(list->DirtyFlags() & kDirtyPaint);
  list->ClearDirtyFlags(kDirtyAll);
  list->SetEmptyText(L"No files");
  EXPECT_EQ(list->DirtyFlags(), 0u);
}

TEST_F(ListModelTest, RowGeometryOfTheHundredRowList) {
  auto list = MakeList(100);
  list->SetScrollOffset(14);
  EXPECT_EQ(list->VisibleRowRange(), (std::pair<std::size_t, std::size_t>{0, 11}));
  EXPECT_EQ(list->RowAtY(10), -1);                     // the header
  EXPECT_EQ(list->RowAtY(306), (306 - 26 + 14) / 28);  // the bottom edge counts in
  EXPECT_EQ(list->RowAtPoint({795, 100}), -1);         // over the scroll bar
  EXPECT_EQ(list->InsertionIndexAtY(26 - 14 + 28 * 3 + 20), 4);
  EXPECT_EQ(list->InsertionIndexAtY(-500), 0);
  EXPECT_EQ(list->InsertionIndexAtY(1e6f), 100);
  EXPECT_EQ(MakeList(0)->InsertionIndexAtY(std::nanf("")), 0);  // no rows: 0 for any y
  EXPECT_EQ(ListView::SweepOffset(0.5f, 1, 100, 20), 40);
  EXPECT_EQ(ListView::SweepOffset(0.5f, 0, 100, 20), 0);
  EXPECT_EQ(ListView::SweepOffset(-0.25f, 1, 100, 20), 70);  // a time before 0 wraps into the period
  EXPECT_EQ(list->RowAtY(26 + 20), 1);  // the scroll offset counts
  EXPECT_EQ(list->RowAtY(307), -1);     // below the body
  EXPECT_EQ(list->RowAtPoint({-1, 100}), -1);  // left of the content
  list->SetScrollOffset(100);
  EXPECT_EQ(list->RowAtY(10), -1);  // the header, with rows scrolled under it
  EXPECT_EQ(list->RowAtY(26), 100 / 28);  // the body's top edge counts in
  auto five = MakeList(5);
  EXPECT_EQ(five->RowAtY(26 + 28 * 4 + 27), 4);
  EXPECT_EQ(five->RowAtY(26 + 28 * 5 + 1), -1);  // past the last row
  // A list lower than its header has a rows area of no height.
  auto flat = MakeList(5, {0, 0, 400, 10});
  EXPECT_EQ(flat->RowsViewport().height, 0);
  EXPECT_FLOAT_EQ(flat->RowsViewport().y, 26);
  flat->scrollOffset = 14;
  EXPECT_EQ(flat->VisibleRowRange(), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_FLOAT_EQ(list->RowsViewport().width, 800 - CurrentTheme().ScrollBarThickness);
  // The visible range ends at the last row, starts at 0 above the top and is
  // empty once scrolled past the rows.
  EXPECT_EQ(five->VisibleRowRange(), (std::pair<std::size_t, std::size_t>{0, 5}));
  list->scrollOffset = -30;
  EXPECT_EQ(list->VisibleRowRange(), (std::pair<std::size_t, std::size_t>{0, 10}));
  five->scrollOffset = 5 * 28;
  EXPECT_EQ(five->VisibleRowRange(), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_FALSE(five->IsRowActive(0));  // no row is active without a provider
  five->rowActive = [](std::size_t row) { return row != 2; };
  EXPECT_TRUE(five->IsRowActive(4));
  EXPECT_FALSE(five->IsRowActive(2));
  EXPECT_FALSE(five->IsRowActive(5));
  // A width not above 0 is a hidden column: it takes no room.
  EXPECT_EQ(five->ColumnAtX(8 + 45, {-10.0f, 50.0f}), 1);

  // Heights are stored at UI scale 1; without a row height the theme's
  // (already scaled) is used.
  list->rowHeight = 30;
  SetUiScale(2.0f);
  const float row = list->RowHeightDip();
  const float header = list->HeaderHeightDip();
  const float metric = ListView::Metric(3);
  list->rowHeight = 0;
  const float themed = list->RowHeightDip();
  const float theme_row = CurrentTheme().RowHeight;
  SetUiScale(1.0f);
  EXPECT_FLOAT_EQ(row, 60);
  EXPECT_FLOAT_EQ(header, 52);
  EXPECT_FLOAT_EQ(metric, 6);
  EXPECT_FLOAT_EQ(themed, theme_row);
  EXPECT_NE(themed, 60);

  // Without any row height no row is shown or hit, and every drop goes first.
  Theme theme = BaseTheme();
  theme.RowHeight = 0;
  SetTheme(theme);
  for (const float offset : {0.0f, 14.0f}) {
    list->scrollOffset = offset;
    EXPECT_EQ(list->VisibleRowRange(), (std::pair<std::size_t, std::size_t>{0, 0})) << offset;
  }
  list->scrollOffset = 0;
  for (const float y : {26.0f, 100.0f}) EXPECT_EQ(list->RowAtY(y), -1) << y;  // the rows' top edge too
  EXPECT_EQ(list->InsertionIndexAtY(100), 0);
}

TEST_F(ListModelTest, ScrollRowIntoViewKeepsContextRows) {
  auto list = MakeList(100);
  PointerEvent wheel = testing::At(100, 100, 0);
  wheel.wheel_notches = -1;
  list->OnPointerWheel(wheel);
  ASSERT_TRUE(list->scrollAnimation.animating);
  list->ScrollRowIntoView(50, 4);
  EXPECT_FLOAT_EQ(list->scrollOffset, 1260);
  EXPECT_FALSE(list->scrollAnimation.animating);  // a direct offset stops the smooth scroll
  // A row above the view comes down to the margin below the header.
  list->ScrollRowIntoView(10, 2);
  EXPECT_FLOAT_EQ(list->scrollOffset, 10 * 28 - 2 * 28);
  list->ScrollRowIntoView(50, 4);
  // A body three rows high centres the row instead.
  auto small = MakeList(100, {0, 0, 400, 26 + 84});
  small->ScrollRowIntoView(50, 4);
  EXPECT_FLOAT_EQ(small->scrollOffset, 50 * 28 - 28);
  // A focus row in view: the centre of its row.
  list->focusRow = 52;
  EXPECT_TRUE(list->ClickablePoint().x == 400 && list->ClickablePoint().y == 26 + 52 * 28 - 1260 + 14);
  // A focus row out of view: the centre of the element.
  list->focusRow = 0;
  EXPECT_TRUE(list->ClickablePoint().x == 400 && list->ClickablePoint().y == 153);
}

TEST_F(ListModelTest, SelectionOperations) {
  auto list = MakeList(5, {0, 0, 400, 306});
  std::vector<int> told;
  list->onSelectionChanged = [&](int row) { told.push_back(row); };

  list->anchorRow = 1;
  list->SelectRange(7, 2, true);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(list->focusRow, 4);
  EXPECT_EQ(list->anchorRow, 1);

  list->SetSelectedRows({3, 3, 9}, 9, true);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{3}));
  EXPECT_EQ(list->selectedCount, 1u);
  EXPECT_EQ(list->focusRow, 3);
  EXPECT_EQ(list->anchorRow, 3);

  told.clear();
  list->SelectRow(3, true, 0);  // already the only selected focus row
  EXPECT_TRUE(told.empty());
  list->SelectRow(-1, true, 0);
  list->SelectRow(-5, true, 0);  // any row below -1 is no row too
  EXPECT_EQ(told, (std::vector<int>{-1}));
  EXPECT_EQ(list->selectedCount, 0u);
  EXPECT_EQ(list->focusRow, -1);
  EXPECT_EQ(list->anchorRow, -1);

  auto empty = MakeList(0);
  int emptyTold = 7;
  empty->onSelectionChanged = [&](int row) { emptyTold = row; };
  empty->SelectAll();
  EXPECT_EQ(emptyTold, -1);
}

TEST_F(ListModelTest, SelectionEdgesAndWhatIsTold) {
  auto list = MakeList(5, {0, 0, 400, 306});
  std::vector<int> told;
  list->onSelectionChanged = [&](int row) { told.push_back(row); };

  // A row past the end selects nothing and takes the focus away.
  list->SelectRow(2, false, 0);
  list->SelectRow(7, true, 0);
  EXPECT_EQ(list->focusRow, -1);
  EXPECT_EQ(list->selectedCount, 0u);
  EXPECT_EQ(told, (std::vector<int>{-1}));
  std::vector<int> navigated;
  list->onRowNavigated = [&](int row) { navigated.push_back(row); };
  list->MoveFocusTo(7, testing::Key(kKeyDown));  // a move past the end reaches no row to tell
  EXPECT_TRUE(navigated.empty());

  // Selecting the focus row alone is a change while other rows are selected
  // too, or while the focus row's own bit is clear.
  told.clear();
  list->SetSelectedRows({2, 3}, 3, false);
  list->SetAnchorRow(0);
  list->SelectRow(3, true, 0);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{3}));
  EXPECT_EQ(list->anchorRow, 3);
  list->SetRowSelected(3, false);
  list->SetRowSelected(1, true);
  list->SelectRow(3, true, 0);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{3}));
  EXPECT_EQ(told, (std::vector<int>{3, 3}));
  // Selecting the one selected row is a change while the focus is elsewhere.
  list->SetSelectedRows({1, 3}, 3, false);
  list->SetRowSelected(3, false);
  list->SelectRow(1, true, 0);
  EXPECT_EQ(list->focusRow, 1);
  EXPECT_EQ(told, (std::vector<int>{3, 3, 1}));

  told.clear();
  list->ClearSelectionAndNotify();
  EXPECT_EQ(list->focusRow, -1);
  EXPECT_EQ(list->anchorRow, -1);
  EXPECT_EQ(told, (std::vector<int>{-1}));

  // Clearing the selection repaints; clearing it again changes nothing.
  list->SelectRow(2, false, 0);
  list->ClearDirtyFlags(kDirtyAll);
  list->SelectRow(-1, false, 0);
  EXPECT_TRUE(list->DirtyFlags() & kDirtyPaint);
  list->ClearDirtyFlags(kDirtyAll);
  list->SelectRow(-1, false, 0);
  EXPECT_EQ(list->DirtyFlags(), 0u);

  // A range is clamped to the rows and focuses its higher end, told only
  // when asked.
  told.clear();
  list->SelectRange(-3, 2, false);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0, 1, 2}));
  list->SelectRange(1, 3, false);
  EXPECT_EQ(list->focusRow, 3);
  EXPECT_TRUE(told.empty());
  list->SetAnchorRow(1);
  list->SelectAll();
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list->focusRow, 3);
  EXPECT_EQ(list->anchorRow, 1);
  list->ClearSelectionAndNotify();
  list->SelectAll();  // without a focus row: the first row becomes focus and anchor
  EXPECT_EQ(list->focusRow, 0);
  EXPECT_EQ(list->anchorRow, 0);
  // Its focus is scrolled into view with four rows of context.
  auto tall = MakeList(100);
  tall->SelectRange(0, 50, false);
  EXPECT_FLOAT_EQ(tall->scrollOffset, 1260);
  // A replaced selection scrolls its focus into view; a focus that is not
  // among the rows falls back to the first selected row.
  tall->SetSelectedRows({5}, 5, false);
  EXPECT_FLOAT_EQ(tall->scrollOffset, 140);
  tall->SetSelectedRows({1, 3}, 2, false);
  EXPECT_EQ(tall->focusRow, 1);
  told.clear();
  list->SetSelectedRows({2}, 2, false);
  list->SetSelectedRows({4}, 4, true);
  EXPECT_EQ(told, (std::vector<int>{4}));
  auto quiet = MakeList(5);  // no one to tell
  quiet->SetSelectedRows({2}, 2, true);
  EXPECT_EQ(quiet->focusRow, 2);
  list->SetAnchorRow(9);
  EXPECT_EQ(list->anchorRow, -1);
  EXPECT_FALSE(list->IsRowSelected(9));
  EXPECT_FALSE(list->IsRowSelected(-1));
  auto none = MakeList(0);
  int noneTold = 0;
  none->onSelectionChanged = [&](int) { ++noneTold; };
  none->SelectRange(0, 3, true);
  EXPECT_EQ(noneTold, 0);

  // A focus row left unselected beside other selected rows stays unselected
  // when the rows shrink.
  list->SetSelectedRows({0, 1}, 1, false);
  list->SetRowSelected(1, false);
  list->SetRowCount(4);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0}));
  list->ClearDirtyFlags(kDirtyAll);
  list->SetRowCount(5);
  EXPECT_TRUE(list->DirtyFlags() & kDirtyMeasure);  // a new row count lays the list out again

  // A row count set directly: clearing rebuilds the bits at the new length.
  list->rowCount = 8;
  list->ClearSelection();
  EXPECT_EQ(list->selection.size(), 8u);
  // Setting one bit first brings the bits to the row count; a row past the
  // end is ignored.
  list->rowCount = 5;
  list->SetRowSelected(1, true);
  list->SetRowSelected(1, true);
  list->SetRowSelected(7, true);
  EXPECT_EQ(list->selection.size(), 5u);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(list->selectedCount, 1u);
}

TEST_F(ListModelTest, RowCountChangesKeepWhatStays) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    int focus;
    std::size_t count;
    int focusAfter;
    std::vector<int> selectedAfter;
  };
  const Case cases[] = {
      {"focus and a selected row go", {1, 4}, 4, 2, 1, {1}},
      {"only the focus row was selected", {4}, 4, 2, 1, {1}},
      {"no rows", {1, 4}, 4, 0, -1, {}},
      {"growing keeps everything", {1, 4}, 4, 9, 4, {1, 4}},
      {"the row at the new end goes", {1, 2}, 1, 2, 1, {1}},
      {"a thousand and one rows", {1, 4}, 4, 1001, 4, {1, 4}},
  };
  for (const Case& c : cases) {
    auto list = MakeList(5, {0, 0, 400, 26 + 56});
    list->SetSelectedRows(c.selected, c.focus, false);
    list->hoverRow = 3;
    list->SetScrollOffset(40);
    int told = 0;
    list->onSelectionChanged = [&](int) { ++told; };
    list->SetRowCount(c.count);
    EXPECT_EQ(list->rowCount, c.count) << c.name;
    EXPECT_EQ(list->focusRow, c.focusAfter) << c.name;
    EXPECT_EQ(list->SelectedRows(), c.selectedAfter) << c.name;
    EXPECT_EQ(list->selectedCount, c.selectedAfter.size()) << c.name;
    EXPECT_EQ(told, 0) << c.name;
    EXPECT_EQ(list->anchorRow, c.focusAfter) << c.name;  // an anchor past the end follows the focus
    EXPECT_EQ(list->hoverRow, c.count > 3 ? 3 : -1) << c.name;
    if (c.count == 0) {
      EXPECT_EQ(list->anchorRow, -1);
      EXPECT_EQ(list->hoverRow, -1);
      EXPECT_EQ(list->scrollOffset, 0);
    }
  }
}

TEST_F(ListModelTest, PageMovesByTheBodyLessTwoRows) {
  struct Case {
    float bodyRows;
    int expected;
    float offset;  // the new focus row keeps four rows of context below it where the body allows
  };
  for (const Case& c : {Case{10, 8, 84}, Case{2, 1, 14}, Case{9.5f, 7, 70}}) {  // the header is no row
    auto list = MakeList(100, {0, 0, 400, 26 + c.bodyRows * 28});
    std::vector<int> told;
    list->onSelectionChanged = [&](int row) { told.push_back(row); };
    EXPECT_EQ(list->MovePage(1), c.expected) << c.bodyRows;
    EXPECT_EQ(list->focusRow, c.expected);
    EXPECT_FLOAT_EQ(list->scrollOffset, c.offset) << c.bodyRows;
    EXPECT_EQ(list->MovePage(-1), 0);
    EXPECT_EQ(list->MovePage(0), c.expected);  // direction 0 pages down
    EXPECT_EQ(told, (std::vector<int>{c.expected, 0, c.expected})) << c.bodyRows;
  }
  EXPECT_EQ(MakeList(0)->MovePage(1), -1);
  // A page near either end stops at the last or the first row.
  auto list = MakeList(100, {0, 0, 400, 26 + 10 * 28});
  list->SelectRow(97, false, 0);
  EXPECT_EQ(list->MovePage(1), 99);
  list->SelectRow(2, false, 0);
  EXPECT_EQ(list->MovePage(-1), 0);
}

TEST_F(ListModelTest, MarqueeSelectsTouchedRowsAndCtrlKeepsBaseRows) {
  auto list = MakeList(100);
  auto rowMiddle = [](int row) { return 26 + 28.0f * row + 14; };
  PointerEvent press = testing::At(300, rowMiddle(2));
  list->BeginMarquee(press);
  list->UpdateMarquee({300, rowMiddle(2) + 3});  // within 4 DIPs
  EXPECT_FALSE(list->marqueeActive);
  list->UpdateMarquee({300, rowMiddle(2) + 5});
  EXPECT_TRUE(list->marqueeActive);
  list->UpdateMarquee({300, rowMiddle(5)});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(list->focusRow, 5);
  list->UpdateMarquee({300, rowMiddle(4)});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3, 4}));
  list->EndMarquee(false);

  list->SetSelectedRows({8, 9}, 9, false);
  press.modifiers = kModCtrl;
  list->BeginMarquee(press);
  list->UpdateMarquee({300, rowMiddle(3)});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3, 8, 9}));
  EXPECT_EQ(list->focusRow, 3);
  list->marqueeStart = list->marqueeCurrent = {1, 1};  // over the header: no row touched
  list->UpdateMarqueeSelection();
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{8, 9}));
  EXPECT_EQ(list->focusRow, 9);
  list->EndMarquee(false);
}

TEST_F(ListModelTest, MarqueeTouchesRowsStrictlyAndTellsEveryUpdate) {
  auto list = MakeList(100, {0, 0, 800, 300});  // row 9 is cut by the bottom edge
  auto rowTop = [](int row) { return 26 + 28.0f * row; };
  std::vector<int> told;
  list->SetSelectedRows({0}, 0, false);
  list->SaveDragState();  // as a press does
  list->onSelectionChanged = [&](int row) { told.push_back(row); };
  list->marqueeBaseRows = {7};  // stale: a plain press starts afresh
  list->deferredSelectRow = 3;
  list->pressPending = true;
  list->BeginMarquee(testing::At(300, rowTop(2) + 14));
  EXPECT_TRUE(list->marqueeBaseRows.empty());
  EXPECT_EQ(list->deferredSelectRow, -1);
  EXPECT_FALSE(list->pressPending);
  EXPECT_EQ(told, (std::vector<int>{-1}));
  list->ClearDirtyFlags(kDirtyAll);
  list->UpdateMarquee({300, rowTop(2) + 17});  // within 4 DIPs: nothing selected yet
  EXPECT_TRUE(list->DirtyFlags() & kDirtyPaint);
  EXPECT_TRUE(list->SelectedRows().empty());
  EXPECT_FALSE(list->IsRegistered());
  // Down to the top edge of row 4: rows 2 and 3 only; the list now ticks.
  list->UpdateMarquee({300, rowTop(4)});
  EXPECT_TRUE(list->IsRegistered());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_EQ(list->anchorRow, 3);
  EXPECT_EQ(told, (std::vector<int>{-1, 3}));
  // Down into row 9, partly below the body: it is scrolled into view.
  list->UpdateMarquee({300, 299});
  EXPECT_EQ(list->focusRow, 9);
  EXPECT_GT(list->scrollOffset, 0);
  // Left of the rows nothing is touched.
  list->marqueeStart = {-50, rowTop(2)};
  list->marqueeCurrent = {-10, rowTop(5)};
  list->UpdateMarqueeSelection();
  EXPECT_TRUE(list->SelectedRows().empty());
  list->marqueeStart = {300, rowTop(2) + 14};
  list->marqueeCurrent = {300, 299};
  list->UpdateMarqueeSelection();
  const std::vector<int> marquee = list->SelectedRows();
  ASSERT_FALSE(marquee.empty());
  // A normal end keeps what the marquee selected, not the snapshot.
  list->EndMarquee(false);
  EXPECT_EQ(list->SelectedRows(), marquee);
}

TEST_F(ListModelTest, MarqueeBaseRowsAreInstalledOnceAndWithinTheRows) {
  auto list = MakeList(5);
  auto rowMiddle = [](int row) { return 26 + 28.0f * row + 14; };
  PointerEvent press = testing::At(300, rowMiddle(2));
  press.modifiers = kModCtrl;
  // A base row touched again is not appended twice: the focus goes to the
  // last row added, not back to the base row.
  list->SetSelectedRows({3}, 3, false);
  list->BeginMarquee(press);
  list->UpdateMarquee({300, rowMiddle(3)});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_EQ(list->focusRow, 2);
  // Below the last row: the touched rows end at the last one.
  list->UpdateMarquee({300, 290});
  EXPECT_EQ(list->focusRow, 4);
  list->EndMarquee(false);

  // Base rows counted once, and only while they are rows.
  list->ClearSelection();
  list->marqueeBaseRows = {1, 1, 4};
  list->SetRowCount(4);
  list->marqueeStart = list->marqueeCurrent = {1, 1};
  list->UpdateMarqueeSelection();
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(list->selectedCount, 1u);

  // Without a row height the base rows alone are selected.
  Theme theme = BaseTheme();
  theme.RowHeight = 0;
  SetTheme(theme);
  list->rowHeight = 0;
  list->UpdateMarqueeSelection();
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(list->focusRow, 1);
}

TEST_F(ListModelTest, MarqueeBelowTheBodyScrollsAndExtends) {
  auto list = MakeList(100);
  list->BeginMarquee(testing::At(300, 26 + 28 * 8 + 14));
  list->UpdateMarquee({300, 320});  // below the body's bottom edge
  ASSERT_TRUE(list->marqueeActive);
  const int before = list->focusRow;
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(list->Tick(0.05));
  EXPECT_GT(list->scrollOffset, 0);
  EXPECT_GT(list->focusRow, before);
  list->EndMarquee(false);
  EXPECT_FALSE(list->Tick(0.05));
}

// A smooth scroll stopped early leaves the list stepping while it has more to
// do: an edge-scrolling marquee (whose next step stops a wheel notch's scroll)
// goes on scrolling, and a flash fades out to its end.
TEST_F(ListModelTest, AMarqueeOrAFlashGoesOnAfterASmoothScrollStops) {
  SetMotionMode(Motion::On);
  auto list = MakeList(100);
  list->BeginMarquee(testing::At(300, 26 + 28 * 8 + 14));
  list->UpdateMarquee({300, 320});  // below the body's bottom edge
  ASSERT_TRUE(list->marqueeActive);
  PointerEvent wheel = testing::At(300, 100);
  wheel.wheel_notches = -1;
  ASSERT_TRUE(list->OnPointerWheel(wheel));
  ASSERT_TRUE(list->scrollAnimation.animating);
  MotionTarget::TickAll(0.05);
  const float before = list->scrollOffset;
  for (int frame = 0; frame < 5; ++frame) MotionTarget::TickAll(0.05);
  EXPECT_GT(list->scrollOffset, before);
  list->EndMarquee(false);
  EXPECT_FALSE(list->Tick(0.05));

  list->FlashRow(2);
  ASSERT_TRUE(list->OnPointerWheel(wheel));
  ASSERT_TRUE(list->scrollAnimation.animating);
  list->SetScrollOffset(0);
  for (int frame = 0; frame < 40; ++frame) MotionTarget::TickAll(0.05);
  EXPECT_TRUE(list->flashes.empty());
}

TEST_F(ListModelTest, SnapshotRestoresAfterTheRowsShrank) {
  auto list = MakeList(10);
  list->SetSelectedRows({1, 6, 8}, 8, false);
  list->SaveDragState();
  list->SelectRow(2, false, 0);
  list->SetRowCount(7);
  EXPECT_TRUE(list->RestoreDragState());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 6}));
  EXPECT_EQ(list->selectedCount, 2u);
  EXPECT_EQ(list->focusRow, -1);
  EXPECT_FALSE(list->RestoreDragState());
}

TEST_F(ListModelTest, SnapshotKeepsCountAndAnchorAndTellsOnlyAChange) {
  auto list = MakeList(10);
  std::vector<int> told;
  list->onSelectionChanged = [&](int row) { told.push_back(row); };
  list->SetSelectedRows({1, 6}, 6, false);
  list->anchorRow = 1;
  list->SaveDragState();
  list->SetSelectedRows({2, 6}, 6, false);  // other bits, the same focus
  list->anchorRow = 2;
  ASSERT_TRUE(list->RestoreDragState());
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 6}));
  EXPECT_EQ(list->selectedCount, 2u);  // the saved count, the rows unchanged
  EXPECT_EQ(list->anchorRow, 1);
  EXPECT_EQ(told, (std::vector<int>{6}));
  EXPECT_FALSE(list->dragStateSaved);
  EXPECT_TRUE(list->savedSelection.empty());

  list->SaveDragState();
  list->focusRow = 2;  // the same bits, another focus
  ASSERT_TRUE(list->RestoreDragState());
  EXPECT_EQ(told, (std::vector<int>{6, 6}));
  list->SaveDragState();
  ASSERT_TRUE(list->RestoreDragState());  // nothing differs: nothing told
  EXPECT_EQ(told, (std::vector<int>{6, 6}));

  // A saved anchor past the rows falls back to the saved focus.
  list->SetSelectedRows({1, 8}, 1, false);
  list->anchorRow = 8;
  list->SaveDragState();
  list->SetRowCount(7);
  ASSERT_TRUE(list->RestoreDragState());
  EXPECT_EQ(list->focusRow, 1);
  EXPECT_EQ(list->anchorRow, 1);
}

TEST_F(ListModelTest, AnEndedMarqueeDropsItsBaseRowsAndSnapshotAndPaintsOnlyWhileActive) {
  auto list = MakeList(100);
  list->SetSelectedRows({8}, 8, false);
  list->SaveDragState();
  PointerEvent press = testing::At(100, 60);
  press.modifiers = kModCtrl;
  list->BeginMarquee(press);
  list->UpdateMarquee({102, 61});
  list->PaintMarquee(renderer_);
  EXPECT_TRUE(recorder_.Records().empty());  // not active yet
  list->UpdateMarquee({200, 120});
  list->PaintMarquee(renderer_);
  ASSERT_FALSE(recorder_.Records().empty());
  const auto& fill = recorder_.Records().front();
  EXPECT_EQ(fill.geometry, (std::array<float, 4>{100, 60, 100, 60}));
  const Rect clip = recorder_.ClipRects()[fill.clip_id];
  EXPECT_EQ(clip.y, list->ContentBounds().y + 26);  // the body below the header
  EXPECT_EQ(clip.height, list->ContentBounds().height - 26);
  list->EndMarquee(false);
  EXPECT_TRUE(list->marqueeBaseRows.empty());
  EXPECT_FALSE(list->dragStateSaved);
}

TEST_F(ListModelTest, NinthFlashRestartsTheFirstRecord) {
  auto list = MakeList(20);
  for (int row = 0; row < 8; ++row) list->FlashRow(row);
  list->FlashRow(12);
  ASSERT_EQ(list->flashes.size(), 8u);
  EXPECT_EQ(list->flashes.front().row, 12);
  EXPECT_TRUE(list->IsRegistered());
  for (int frame = 0; frame < 3; ++frame) list->Tick(0.1);
  EXPECT_TRUE(list->flashes.empty());
  // The same row count keeps running flashes; another drops them.
  // A flash starts at full intensity; flashing a row again restarts its
  // record.
  list->ClearDirtyFlags(kDirtyAll);
  list->FlashRow(3);
  EXPECT_TRUE(list->DirtyFlags() & kDirtyPaint);
  list->FlashRow(3);
  ASSERT_EQ(list->flashes.size(), 1u);
  EXPECT_FLOAT_EQ(list->flashes.front().intensity.start, 1);
  list->SetRowCount(20);
  EXPECT_EQ(list->flashes.size(), 1u);
  list->SetRowCount(19);
  EXPECT_TRUE(list->flashes.empty());
  list->FlashRow(19);  // past the end
  EXPECT_TRUE(list->flashes.empty());
  SetMotionMode(Motion::Off);  // a flash that cannot run is not kept
  list->FlashRow(2);
  EXPECT_TRUE(list->flashes.empty());
}

}  // namespace
}  // namespace vx::ui
