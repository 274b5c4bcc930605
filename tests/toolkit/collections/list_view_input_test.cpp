// The list view's gestures as event sequences: clicks with and without
// modifiers, the deferred single selection, row reordering, header clicks
// against header drags, border drags, panning, Esc, the wheel, keys,
// type-ahead and the header menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/collections/list_view_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using testing::Key;

// The centre line of row `row` at scroll offset 0.
float ListRowY(int row) { return 26 + 28.0f * row + 14; }

struct ListStep {
  enum Kind { Down, Move, Up, Cancel } kind;
  float x;
  float y;
  std::uint32_t modifiers = 0;
  std::uint32_t button = 1;
};

void Drive(ListView& list, const std::vector<ListStep>& steps) {
  for (const ListStep& s : steps) {
    PointerEvent e = testing::At(s.x, s.y, s.button);
    e.modifiers = s.modifiers;
    switch (s.kind) {
      case ListStep::Down:
        list.OnPointerDown(e);
        break;
      case ListStep::Move:
        list.OnPointerMove(e);
        break;
      case ListStep::Up:
        list.OnPointerUp(e);
        break;
      case ListStep::Cancel:
        list.OnPointerCancel(e);
        break;
    }
  }
}

// Types `text` with the clock standing still (no pause between characters);
// returns whether the last character was consumed.
bool TypeInto(ListView& list, const std::wstring& text) {
  list.typeAhead.SetClock([] { return std::uint64_t{5000}; });
  bool consumed = false;
  for (wchar_t ch : text) {
    KeyEvent e;
    e.character = ch;
    consumed = list.OnChar(e);
  }
  return consumed;
}

class ListInputTest : public testing::ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    list_ = MakeList(100);
    list_->onSelectionChanged = [this](int row) { told_.push_back(row); };
  }
  std::shared_ptr<ListView> list_;
  std::vector<int> told_;
};

TEST_F(ListInputTest, CtrlClickNeverEmptiesTheSelection) {
  list_->SelectRow(3, false, 0);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(3), kModCtrl}, {ListStep::Up, 100, ListRowY(3), kModCtrl}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{3}));
  Drive(*list_, {{ListStep::Down, 100, ListRowY(5), kModCtrl}, {ListStep::Up, 100, ListRowY(5), kModCtrl}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{3, 5}));
  EXPECT_EQ(list_->anchorRow, 5);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(3), kModCtrl}, {ListStep::Up, 100, ListRowY(3), kModCtrl}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{5}));
  EXPECT_EQ(told_, (std::vector<int>{3, 5, 3}));
}

TEST_F(ListInputTest, PressInsideASelectionSelectsAloneOnlyOnRelease) {
  list_->SelectRange(1, 3, false);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}});
  EXPECT_EQ(list_->selectedCount, 3u);
  EXPECT_EQ(list_->focusRow, 2);
  EXPECT_FALSE(list_->OnPointerUp(testing::At(100, ListRowY(2), 2)));  // another button's release
  EXPECT_EQ(list_->selectedCount, 3u);
  EXPECT_FALSE(list_->OnPointerUp(testing::At(100, ListRowY(2))));  // a row's release is not consumed
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{2}));

  // Cancelled before its release, the press reduces nothing.
  list_->SelectRange(1, 3, false);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}});
  EXPECT_TRUE(list_->OnPointerCancel(testing::At(100, ListRowY(2))));
  Drive(*list_, {{ListStep::Up, 100, ListRowY(2)}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{1, 2, 3}));

  // A drag out instead keeps the whole selection.
  list_->SelectRange(1, 3, false);
  std::vector<int> dragged;
  list_->onRowDragStart = [&](int row, Point) { dragged.push_back(row); };
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}});
  EXPECT_TRUE(list_->OnPointerMove(testing::At(105, ListRowY(2))));  // the pressed row holds the pointer
  EXPECT_TRUE(dragged.empty());                                      // within 6 DIPs of the press
  Drive(*list_, {{ListStep::Move, 107, ListRowY(2)}, {ListStep::Move, 110, ListRowY(2)}});
  EXPECT_EQ(dragged, (std::vector<int>{2}));  // told once
  // The drag out owns the gesture now: Esc no longer puts back the selection
  // from before the press.
  list_->SelectRow(7, false, 0);
  list_->OnKeyDown(testing::Key(kKeyEscape));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{7}));
  list_->SelectRange(1, 3, false);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}, {ListStep::Move, 107, ListRowY(2)}, {ListStep::Up, 107, ListRowY(2)}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{1, 2, 3}));

  // A press on the only selected row selects it again at once, which brings
  // a row half under the header fully into view before any drag.
  list_->SelectRow(0, false, 0);
  list_->SetScrollOffset(14);
  Drive(*list_, {{ListStep::Down, 100, 30}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 0);
  EXPECT_TRUE(list_->OnKeyDown(testing::Key(kKeyEscape)));  // Esc ends the pending press
  EXPECT_FALSE(list_->pressPending);
}

TEST_F(ListInputTest, CellClickNeedsTheReleaseOnThePressedCell) {
  struct Case {
    const char* name;
    float upX;
    int upRow;
    std::vector<std::pair<int, std::wstring>> expected;
  };
  const float durationX = 8 + list_->ColumnWidths()[0] + 10;
  const Case cases[] = {
      {"same cell", 120, 4, {{4, L"name"}}},
      {"another row", 120, 5, {}},
      {"another column", durationX, 4, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::wstring>> clicked;
    std::vector<int> pressed;
    list_->onCellClicked = [&](int row, const std::wstring& key) { clicked.push_back({row, key}); };
    list_->onRowPressed = [&](int row) { pressed.push_back(row); };
    Drive(*list_, {{ListStep::Down, 100, ListRowY(4)}, {ListStep::Up, c.upX, ListRowY(c.upRow)}});
    EXPECT_EQ(clicked, c.expected) << c.name;
    EXPECT_EQ(pressed, (std::vector<int>{4})) << c.name;
  }
  list_->onRowPressed = nullptr;
  std::vector<std::pair<int, std::wstring>> clicked;
  list_->onCellClicked = [&](int row, const std::wstring& key) { clicked.push_back({row, key}); };
  Drive(*list_, {{ListStep::Down, durationX, ListRowY(4)}, {ListStep::Up, durationX, ListRowY(4)}});
  EXPECT_EQ(clicked, (std::vector<std::pair<int, std::wstring>>{{4, L"duration"}}));
  // A press that became a drag out clicks nothing on its release.
  clicked.clear();
  list_->onRowDragStart = [](int, Point) {};
  Drive(*list_, {{ListStep::Down, 100, ListRowY(4)}, {ListStep::Move, 100, ListRowY(4) + 7}, {ListStep::Up, 100, ListRowY(4)}});
  EXPECT_TRUE(clicked.empty());
}

// A press on the scroll bar where no row lies (the rows pulled down from the
// top) is the bar's: no marquee starts and the selection stays.
TEST_F(ListInputTest, APressOnTheBarBesideNoRowStartsNoMarquee) {
  list_->SelectRow(5, false, 0);
  list_->scrollOffset = -30;
  const float barX = 800 - CurrentTheme().ScrollBarThickness / 2;
  ASSERT_EQ(list_->RowAtY(26 + 10), -1);
  EXPECT_TRUE(list_->OnPointerDown(testing::At(barX, 26 + 10)));
  EXPECT_FALSE(list_->marqueePressed);
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{5}));
}

TEST_F(ListInputTest, ShiftClickExtendsFromTheAnchorEitherWay) {
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}, {ListStep::Up, 100, ListRowY(2)}});
  Drive(*list_, {{ListStep::Down, 100, ListRowY(5), kModShift}, {ListStep::Up, 100, ListRowY(5), kModShift}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(told_.back(), 5);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(0), kModShift}, {ListStep::Up, 100, ListRowY(0), kModShift}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list_->focusRow, 0);
  EXPECT_EQ(list_->anchorRow, 2);
  // With no anchor and no focus, a shift-click anchors at the row it hits.
  list_->SelectRow(-1, false, 0);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(4), kModShift}, {ListStep::Up, 100, ListRowY(4), kModShift}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{4}));
  EXPECT_EQ(list_->anchorRow, 4);
  // And so does Shift with a key.
  list_->SelectRow(-1, false, 0);
  const int last = static_cast<int>(list_->rowCount) - 1;
  EXPECT_TRUE(list_->OnKeyDown(Key(kKeyEnd, kModShift)));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{last}));
  EXPECT_EQ(list_->anchorRow, last);
}

TEST_F(ListInputTest, ReorderReportsTheIndexWithoutTheMovedRow) {
  struct Case {
    int index;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {{5, {{2, 4}}}, {2, {}}, {3, {}}, {0, {{2, 0}}}};
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> reported;
    list_->onRowsReordered = [&](int from, int to) { reported.push_back({from, to}); };
    const float gap = 26 + 28.0f * c.index;
    Drive(*list_, {{ListStep::Down, 100, ListRowY(2)},
                   {ListStep::Move, 100, ListRowY(2) + 10},  // the drag starts over gap 3
                   {ListStep::Move, 100, gap},
                   {ListStep::Up, 100, gap}});
    EXPECT_EQ(reported, c.expected) << c.index;
    EXPECT_EQ(list_->dragSourceRow, -1);
  }
  // A cancelled reorder reports nothing, also on a later release.
  std::vector<std::pair<int, int>> reported;
  list_->onRowsReordered = [&](int from, int to) { reported.push_back({from, to}); };
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}, {ListStep::Move, 100, 26 + 28.0f * 5}, {ListStep::Cancel, 100, 0}});
  EXPECT_EQ(list_->dragSourceRow, -1);
  EXPECT_FALSE(list_->IsPressed());
  Drive(*list_, {{ListStep::Up, 100, 26 + 28.0f * 5}});
  EXPECT_TRUE(reported.empty());
  // An owner that drops its handler during the drag is told nothing; the drag ends.
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}, {ListStep::Move, 100, ListRowY(2) + 10}});
  ASSERT_EQ(list_->dragSourceRow, 2);
  list_->onRowsReordered = nullptr;
  Drive(*list_, {{ListStep::Move, 100, 26 + 28.0f * 5}, {ListStep::Up, 100, 26 + 28.0f * 5}});
  EXPECT_EQ(list_->dragSourceRow, -1);
  EXPECT_TRUE(reported.empty());
}

TEST_F(ListInputTest, HeaderClickAgainstHeaderDrag) {
  // Columns at 800 DIPs less the bar: "Time" spans about 321..385.
  const float time = 350;
  struct Case {
    float dx;
    int clicks;
    std::vector<std::wstring> order;
  };
  const std::vector<std::wstring> unchanged = {L"name", L"duration", L"format", L"sampleRate", L"path"};
  const Case cases[] = {
      {5, 1, unchanged},
      {6, 1, unchanged},
      {7, 0, unchanged},  // a drag that ends on its own column moves nothing
      {350, 0, {L"name", L"format", L"sampleRate", L"path", L"duration"}},
      {-345, 0, {L"duration", L"name", L"format", L"sampleRate", L"path"}},  // left of the columns: first
  };
  for (const Case& c : cases) {
    auto list = MakeList(100);
    int clicks = 0;
    int changed = 0;
    list->onHeaderClicked = [&](const std::wstring& key) {
      EXPECT_EQ(key, L"duration");
      ++clicks;
    };
    list->onColumnsChanged = [&] { ++changed; };
    Drive(*list, {{ListStep::Down, time, 10}, {ListStep::Move, time + c.dx, 10}, {ListStep::Up, time + c.dx, 10}});
    EXPECT_EQ(clicks, c.clicks) << c.dx;
    EXPECT_EQ(list->headerPressColumn, -1) << c.dx;
    EXPECT_FLOAT_EQ(list->headerDragX, c.clicks == 0 ? time + c.dx : 0) << c.dx;
    std::vector<std::wstring> order;
    for (const auto& col : list->columns) order.push_back(col.key);
    EXPECT_EQ(order, c.order) << c.dx;
    EXPECT_EQ(changed, order == unchanged ? 0 : 1) << c.dx;
  }
  // A header press cancelled before its release clicks nothing.
  int clicks = 0;
  list_->onHeaderClicked = [&](const std::wstring&) { ++clicks; };
  Drive(*list_, {{ListStep::Down, time, 10}, {ListStep::Cancel, time, 10}, {ListStep::Up, time, 10}});
  EXPECT_EQ(clicks, 0);
}

TEST_F(ListInputTest, BorderDragsHonourMinimumsAndCancelRestores) {
  struct Case {
    const char* name;
    int left;  // the column whose right border is dragged
    float dx;
    bool cancel;
    float leftWidth;
    bool leftFlexible;
    float rightWidth;
    int right = -1;  // the neighbour; -1 the next column
    bool rightFlexible = false;
  };
  const Case cases[] = {
      {"fixed pair", 1, 30, false, 94, false, 80},
      {"fixed pair at the minimum", 1, 200, false, 126, false, 48},
      {"fixed pair at the left column's minimum", 1, -200, false, 48, false, 126},
      {"a flexible neighbour keeps its width", 3, 10, false, 82, false, 200, -1, true},
      {"fixed pair cancelled", 1, 30, true, 64, false, 110},
      {"flexible name gives to a fixed neighbour", 0, -10, false, 280, true, 74},
      {"flexible pair cancelled", 0, 30, true, 280, true, 200, 4, true},
  };
  for (const Case& c : cases) {
    auto list = MakeList(0);
    if (c.right >= 0)  // hide the columns between the pair
      for (int i = c.left + 1; i < c.right; ++i) list->columns[static_cast<std::size_t>(i)].visible = false;
    int changed = 0;
    list->onColumnsChanged = [&] { ++changed; };
    const auto widths = list->ColumnWidths();
    float border = 8;
    for (int i = 0; i <= c.left; ++i) border += widths[static_cast<std::size_t>(i)];
    EXPECT_EQ(list->CursorAt({border + 3, 10}, 0), 4u) << c.name;
    Drive(*list, {{ListStep::Down, border + 3, 10},
                  {ListStep::Move, border + 3 + c.dx, 10},
                  {c.cancel ? ListStep::Cancel : ListStep::Up, border + 3 + c.dx, 10}});
    const auto& l = list->columns[static_cast<std::size_t>(c.left)];
    const auto& r = list->columns[static_cast<std::size_t>(c.right >= 0 ? c.right : c.left + 1)];
    EXPECT_NEAR(l.width, c.leftWidth, 0.01f) << c.name;
    EXPECT_EQ(l.flexible, c.leftFlexible) << c.name;
    EXPECT_NEAR(r.width, c.rightWidth, 0.01f) << c.name;
    EXPECT_EQ(r.flexible, c.rightFlexible) << c.name;
    EXPECT_EQ(changed, c.cancel ? 0 : 1) << c.name;
    EXPECT_EQ(list->resizeColumn, -1) << c.name;
    EXPECT_FALSE(list->IsPressed()) << c.name;
  }
  // Hidden columns between the border and the next shown column are passed
  // over: the flexible pair name | path gives the name a fixed width.
  auto list = MakeList(0);
  for (int i = 1; i < 4; ++i) list->columns[static_cast<std::size_t>(i)].visible = false;
  const float name = list->ColumnWidths()[0];
  Drive(*list, {{ListStep::Down, 8 + name + 3, 10}, {ListStep::Move, 8 + name + 33, 10}});
  EXPECT_TRUE(list->IsPressed());
  EXPECT_EQ(list->CursorAt({8 + name + 33, 200}, 0), 4u);  // the sizing cursor stays on for the whole drag
  Drive(*list, {{ListStep::Up, 8 + name + 33, 10}});
  EXPECT_EQ(list->CursorAt({8 + name + 33, 200}, 0), 1u);  // below the header a border is no handle
  EXPECT_FALSE(list->columns[0].flexible);
  EXPECT_NEAR(list->columns[0].width, name + 30, 0.01f);
}

TEST_F(ListInputTest, APressFocusesTheListBeforeTellingTheOwner) {
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(800, 306, 96, nullptr));
  host.SetRoot(list_);
  host.Layout();
  Element* focused = nullptr;
  list_->onSelectionChanged = [&](int) { focused = host.FocusedElement(); };
  host.PointerDown({100, ListRowY(3)}, 1, 0);
  EXPECT_EQ(focused, list_.get());
}

TEST_F(ListInputTest, MiddleButtonPansAndCancelPutsTheOffsetBack) {
  list_->SetScrollOffset(100);
  Drive(*list_, {{ListStep::Down, 100, 200, 0, 3}, {ListStep::Move, 100, 150, 0, 3}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 150);
  EXPECT_TRUE(list_->IsPressed());
  Drive(*list_, {{ListStep::Cancel, 100, 150}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 100);
  EXPECT_FALSE(list_->panning);
  EXPECT_FALSE(list_->IsPressed());
  Drive(*list_, {{ListStep::Down, 100, 200, 0, 3}, {ListStep::Move, 100, 120, 0, 3}, {ListStep::Up, 100, 120, 0, 3}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 180);
  EXPECT_FALSE(list_->panning);
  EXPECT_FALSE(list_->IsPressed());
  // A list whose rows all fit has nothing to pan; other buttons are the parent's.
  EXPECT_FALSE(MakeList(5)->OnPointerDown(testing::At(100, 200, 3)));
  EXPECT_FALSE(list_->OnPointerDown(testing::At(100, 200, 2)));
}

TEST_F(ListInputTest, AMiddlePressStopsASmoothScrollWhereItIs) {
  SetMotionMode(Motion::On);
  PointerEvent wheel = testing::At(100, 100, 0);
  wheel.wheel_notches = -1;
  list_->OnPointerWheel(wheel);
  list_->Tick(0.02);
  ASSERT_TRUE(list_->scrollAnimation.animating);
  const float at = list_->scrollOffset;
  EXPECT_TRUE(list_->OnPointerDown(testing::At(100, 200, 3)));
  EXPECT_FALSE(list_->scrollAnimation.animating);
  list_->Tick(0.05);
  EXPECT_FLOAT_EQ(list_->scrollOffset, at);
}

TEST_F(ListInputTest, EscDuringAMarqueeRestoresTheSelection) {
  auto list = MakeList(5);
  EXPECT_FALSE(list->OnKeyDown(Key(kKeyEscape)));  // nothing to end
  std::vector<int> told;
  list->onSelectionChanged = [&](int row) { told.push_back(row); };
  list->SelectRow(1, false, 0);
  Drive(*list, {{ListStep::Down, 300, 250}});
  EXPECT_EQ(list->selectedCount, 0u);
  EXPECT_EQ(told, (std::vector<int>{-1}));
  Drive(*list, {{ListStep::Move, 300, 40}});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(list->OnKeyDown(Key(kKeyEscape)));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(list->focusRow, 1);
  EXPECT_FALSE(list->marqueePressed);
  // Nothing selected before the press: cancelling changes nothing and tells nothing.
  list->ClearSelectionAndNotify();
  Drive(*list, {{ListStep::Down, 300, 250}, {ListStep::Move, 300, 252}});
  told.clear();
  EXPECT_TRUE(list->OnKeyDown(Key(kKeyEscape)));
  EXPECT_EQ(list->selectedCount, 0u);
  EXPECT_TRUE(told.empty());
  // Esc before a Ctrl-click is released takes the click back.
  list->SelectRow(1, false, 0);
  Drive(*list, {{ListStep::Down, 100, ListRowY(3), kModCtrl}});
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 3}));
  EXPECT_TRUE(list->OnKeyDown(Key(kKeyEscape)));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
  // A release ends the marquee and keeps what it selected.
  Drive(*list, {{ListStep::Down, 300, 250}, {ListStep::Move, 300, 40}, {ListStep::Up, 300, 40}});
  EXPECT_FALSE(list->marqueePressed);
  EXPECT_FALSE(list->marqueeActive);
  EXPECT_EQ(list->selectedCount, 5u);
}

TEST_F(ListInputTest, ANotchDuringASmoothScrollAimsPastItsTarget) {
  SetMotionMode(Motion::On);
  list_->SetScrollOffset(280);
  PointerEvent wheel = testing::At(100, 100, 0);
  wheel.wheel_notches = -1;
  list_->OnPointerWheel(wheel);
  EXPECT_TRUE(list_->IsRegistered());
  list_->Tick(0.02);
  EXPECT_GT(list_->scrollOffset, 280);  // from where the list stood
  list_->OnPointerWheel(wheel);
  EXPECT_FLOAT_EQ(list_->scrollAnimation.target, 448);
  for (int frame = 0; frame < 10; ++frame) list_->Tick(0.05);
  EXPECT_FLOAT_EQ(list_->scrollOffset, 448);
}

TEST_F(ListInputTest, OneWheelNotchScrollsThreeRows) {
  for (Motion motion : {Motion::Off, Motion::On}) {
    SetMotionMode(motion);
    auto list = MakeList(100);
    PointerEvent wheel = testing::At(100, 100, 0);
    wheel.wheel_notches = -1;
    EXPECT_TRUE(list->OnPointerWheel(wheel));
    if (motion == Motion::On) {
      EXPECT_TRUE(list->scrollAnimation.animating);
      EXPECT_FLOAT_EQ(list->scrollOffset, 0);
      for (int frame = 0; frame < 3; ++frame) list->Tick(0.05);
    }
    EXPECT_FLOAT_EQ(list->scrollOffset, 84) << static_cast<int>(motion);
  }
}

TEST_F(ListInputTest, KeysMoveExtendActivateAndSelectAll) {
  std::vector<int> navigated;
  std::vector<std::pair<int, std::uint32_t>> activated;
  std::vector<std::pair<int, std::wstring>> cells;
  list_->onRowNavigated = [&](int row) { navigated.push_back(row); };
  list_->onRowActivatedEx = [&](int row, std::uint32_t mods) { activated.push_back({row, mods}); };
  list_->onCellActivated = [&](int row, const std::wstring& key) { cells.push_back({row, key}); };
  ASSERT_EQ(list_->focusRow, -1);
  EXPECT_FALSE(list_->OnKeyDown(Key(kKeyEnter)));  // no focus row: nothing to activate
  struct Case {
    std::uint32_t key;
    std::uint32_t modifiers;
    int focus;
    std::size_t selected;
  };
  constexpr std::uint32_t kPageUp = 33, kPageDown = 34, kA = 65;
  const Case cases[] = {
      {kKeyDown, 0, 0, 1},       {kKeyEnd, 0, 99, 1},        {kKeyDown, 0, 99, 1},      {kPageDown, 0, 99, 1},
      {kKeyHome, 0, 0, 1},       {kPageDown, 0, 8, 1},       {kPageUp, 0, 0, 1},        {kPageDown, 0, 8, 1},
      {kKeyUp, kModShift, 7, 2}, {kKeyUp, kModShift, 6, 3},  {kKeyDown, kModCtrl, 6, 3}, {kKeyUp, kModCtrl, 6, 3},
      {kA, 0, 6, 3},             {kA, kModCtrl, 6, 100},
  };
  for (const Case& c : cases) {
    list_->OnKeyDown(Key(c.key, c.modifiers));
    EXPECT_EQ(list_->focusRow, c.focus) << c.key;
    EXPECT_EQ(list_->selectedCount, c.selected) << c.key;
  }
  EXPECT_EQ(navigated, (std::vector<int>{0, 99, 99, 99, 0, 8, 0, 8}));
  KeyEvent repeated = Key(kKeyDown);
  repeated.repeat = true;  // an auto-repeated key moves without telling the owner
  list_->OnKeyDown(repeated);
  EXPECT_EQ(list_->focusRow, 7);
  EXPECT_EQ(navigated.size(), 8u);
  list_->SelectRow(6, false, 0);
  EXPECT_FALSE(list_->OnKeyDown(Key(kKeyEnter, kModCtrl)));
  EXPECT_FALSE(list_->OnKeyDown(Key(88 /* X */)));
  EXPECT_TRUE(list_->OnKeyDown(Key(kKeyEnter, kModShift)));
  EXPECT_EQ(cells, (std::vector<std::pair<int, std::wstring>>{{6, L"name"}}));
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::uint32_t>>{{6, kModShift}}));
  // Shift without an anchor extends from the focus row, and tells.
  told_.clear();
  list_->SetAnchorRow(-1);
  list_->OnKeyDown(Key(kKeyDown, kModShift));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{6, 7}));
  EXPECT_EQ(list_->anchorRow, 6);
  EXPECT_EQ(told_, (std::vector<int>{7}));
  // A key move keeps four rows of context below the new focus row.
  list_->SelectRow(6, false, 0);
  list_->SetScrollOffset(0);
  list_->OnKeyDown(Key(kKeyDown));
  EXPECT_FLOAT_EQ(list_->scrollOffset, 56);
  // Enter activates the cell of the first shown column.
  list_->columns[0].visible = false;
  list_->OnKeyDown(Key(kKeyEnter));
  EXPECT_EQ(cells.back(), (std::pair<int, std::wstring>{7, L"duration"}));
}

TEST_F(ListInputTest, APageIsTheRowsInViewLessTwoAndAtLeastOne) {
  struct Case {
    float height;
    int focus;
  };
  // 82: two rows under the header; 130: three and a part; 306: ten.
  const Case cases[] = {{82, 1}, {130, 1}, {306, 8}};
  for (const Case& c : cases) {
    auto list = MakeList(100, {0, 0, 800, c.height});
    EXPECT_TRUE(list->OnKeyDown(Key(34)));
    EXPECT_EQ(list->focusRow, c.focus) << c.height;
  }
  auto list = MakeList(100);
  EXPECT_TRUE(list->OnKeyDown(Key(kKeyUp)));  // no focus yet: the first row
  EXPECT_EQ(list->focusRow, 0);
  EXPECT_FALSE(MakeList(0)->OnKeyDown(Key(kKeyDown)));
}

TEST_F(ListInputTest, TypeAheadFindsPrefixesAndCycles) {
  struct Case {
    const wchar_t* typed;
    int focus;
    bool lastConsumed;
  };
  const Case cases[] = {{L"b", 1, true},   {L"bo", 2, true}, {L"bb", 2, true},
                        {L" ", -1, false}, {L"bz", 1, true}, {L"b ", 1, true}};
  for (const Case& c : cases) {
    auto list = MakeList(100);
    const bool consumed = TypeInto(*list, c.typed);
    EXPECT_EQ(list->focusRow, c.focus) << c.typed;
    EXPECT_EQ(consumed, c.lastConsumed) << c.typed;
  }
}

TEST_F(ListInputTest, HeaderMenuTogglesColumnsAndIgnoresAGoneList) {
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(800, 306, 96, nullptr));
  auto list = MakeList(100);
  list->columns[3].hideable = false;
  host.SetRoot(list);
  host.Layout();
  ASSERT_TRUE(host.ContextMenuAt({100, 10}));
  const auto& menu = host.PopupMenu();
  ASSERT_EQ(menu.Items.size(), 5u);
  EXPECT_EQ(menu.Items[0].id, 1);  // ids count from 1: 0 marks a separator
  EXPECT_EQ(menu.Items[1].text, L"Time");
  EXPECT_TRUE(menu.Items[1].checked);
  EXPECT_TRUE(menu.Items[1].enabled);
  EXPECT_FALSE(menu.Items[3].enabled);  // cannot be hidden
  EXPECT_TRUE(host.InvokeMenuCommand(2));
  EXPECT_FALSE(list->IsColumnVisible(L"duration"));

  list->columns[3].hideable = true;
  for (int command : {1, 3, 4}) {
    ASSERT_TRUE(host.ContextMenuAt({100, 10}));
    EXPECT_TRUE(host.InvokeMenuCommand(command));
  }
  ASSERT_TRUE(host.ContextMenuAt({100, 10}));
  EXPECT_FALSE(host.PopupMenu().Items[4].enabled);  // the only visible column
  EXPECT_TRUE(host.PopupMenu().Items[0].enabled);
  EXPECT_FALSE(host.PopupMenu().Items[0].checked);

  // The header band ends where the first row starts; a list without columns
  // still keeps the request.
  auto other = MakeList(100);
  EXPECT_FALSE(other->OnContextMenu({100, 30}));
  other->columns.clear();
  EXPECT_TRUE(other->OnContextMenu({100, 10}));

  // A choice that arrives after the owner let the list go does nothing.
  std::weak_ptr<ListView> weak = list;
  host.SetRoot(nullptr);
  list.reset();
  ASSERT_TRUE(weak.expired());
  EXPECT_TRUE(host.InvokeMenuCommand(1));  // the menu outlived the list
}

TEST_F(ListInputTest, DoubleClickActivatesTheCellAndRow) {
  std::vector<std::pair<int, std::wstring>> cells;
  std::vector<int> rows;
  list_->onCellActivated = [&](int row, const std::wstring& key) { cells.push_back({row, key}); };
  list_->onRowActivated = [&](int row) { rows.push_back(row); };
  EXPECT_TRUE(list_->OnPointerDoubleClick(testing::At(350, ListRowY(3))));
  EXPECT_EQ(cells, (std::vector<std::pair<int, std::wstring>>{{3, L"duration"}}));
  EXPECT_EQ(rows, (std::vector<int>{3}));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{3}));
  EXPECT_FALSE(list_->OnPointerDoubleClick(testing::At(350, 10)));
  std::vector<std::pair<int, std::uint32_t>> withModifiers;
  list_->onRowActivatedEx = [&](int row, std::uint32_t mods) { withModifiers.push_back({row, mods}); };
  PointerEvent shifted = testing::At(100, ListRowY(5));
  shifted.modifiers = kModShift;
  list_->OnPointerDoubleClick(shifted);
  EXPECT_EQ(withModifiers, (std::vector<std::pair<int, std::uint32_t>>{{5, kModShift}}));
  EXPECT_EQ(rows, (std::vector<int>{3}));
}

TEST_F(ListInputTest, AnExpanderPressTogglesWithoutSelecting) {
  // Row 4's expander starts at 8 + 10 (its indent) and is 16 wide; presses
  // 2 DIPs to its left still count. Row 5 has no expander.
  list_->rowOutline = [](std::size_t row) {
    ListView::RowOutline outline;
    outline.expander = row == 4 ? 1 : 0;
    outline.indent = 10;
    return outline;
  };
  struct Case {
    float x;
    int row;
    std::vector<int> toggled;
  };
  const Case cases[] = {{15, 4, {}}, {16, 4, {4}}, {34, 4, {4}}, {35, 4, {}}, {20, 5, {}}};
  for (const Case& c : cases) {
    list_->SelectRow(1, false, 0);
    std::vector<int> toggled;
    list_->onExpanderToggled = [&](int row) { toggled.push_back(row); };
    EXPECT_TRUE(list_->OnPointerDown(testing::At(c.x, ListRowY(c.row))));
    list_->OnPointerUp(testing::At(c.x, ListRowY(c.row)));
    EXPECT_EQ(toggled, c.toggled) << c.x;
    EXPECT_EQ(list_->focusRow, c.toggled.empty() ? c.row : 1) << c.x;
  }
}

TEST_F(ListInputTest, ASpanningRowAnswersForItsFirstColumn) {
  list_->rowOutline = [](std::size_t) {
    ListView::RowOutline outline;
    outline.spanColumns = true;
    return outline;
  };
  std::vector<std::pair<int, std::wstring>> clicked;
  std::vector<std::pair<int, std::wstring>> activated;
  list_->onCellClicked = [&](int row, const std::wstring& key) { clicked.push_back({row, key}); };
  list_->onCellActivated = [&](int row, const std::wstring& key) { activated.push_back({row, key}); };
  Drive(*list_, {{ListStep::Down, 350, ListRowY(3)}, {ListStep::Up, 350, ListRowY(3)}});
  list_->OnPointerDoubleClick(testing::At(350, ListRowY(3)));
  EXPECT_EQ(clicked, (std::vector<std::pair<int, std::wstring>>{{3, L"name"}}));
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::wstring>>{{3, L"name"}}));
}

TEST_F(ListInputTest, LeavingClearsTheHoverRowWithoutConsuming) {
  EXPECT_FALSE(list_->OnPointerMove(testing::At(100, ListRowY(3))));
  EXPECT_EQ(list_->hoverRow, 3);
  EXPECT_FALSE(list_->OnPointerLeave(testing::At(0, 0)));
  EXPECT_EQ(list_->hoverRow, -1);
}

TEST_F(ListInputTest, APreciseWheelDeltaScrollsByItsPixels) {
  SetMotionMode(Motion::On);
  PointerEvent notch = testing::At(100, 100, 0);
  notch.wheel_notches = -1;
  list_->OnPointerWheel(notch);
  ASSERT_TRUE(list_->scrollAnimation.animating);
  PointerEvent wheel = testing::At(100, 100, 0);
  wheel.precise = true;
  wheel.precise_delta = -10;
  EXPECT_TRUE(list_->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(list_->scrollOffset, 10);
  EXPECT_FALSE(list_->scrollAnimation.animating);  // the pixels win over a smooth scroll
  list_->Tick(0.05);
  EXPECT_FLOAT_EQ(list_->scrollOffset, 10);
  wheel.precise_delta = -100000;  // the last row ends at the bottom: 100 rows and the header less 306
  list_->OnPointerWheel(wheel);
  EXPECT_FLOAT_EQ(list_->scrollOffset, 2520);
  list_->SetScrollOffset(10);
  wheel.precise_delta = 30;  // past the top: stops at 0
  EXPECT_TRUE(list_->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(list_->scrollOffset, 0);
  EXPECT_TRUE(list_->OnPointerWheel(wheel));  // nothing to move: still consumed
  EXPECT_FLOAT_EQ(list_->scrollOffset, 0);
}

TEST_F(ListInputTest, ARowContextMenuSelectsAnUnselectedRowAndTellsTheOwner) {
  list_->SelectRange(1, 3, false);
  EXPECT_FALSE(list_->OnContextMenu({100, ListRowY(2)}));  // no handler: not consumed
  EXPECT_EQ(list_->selectedCount, 3u);
  std::vector<int> menus;
  list_->onRowContextMenu = [&](int row, Point) { menus.push_back(row); };
  EXPECT_TRUE(list_->OnContextMenu({100, ListRowY(2)}));
  EXPECT_EQ(list_->selectedCount, 3u);  // a row of the selection keeps it whole
  EXPECT_TRUE(list_->OnContextMenu({100, ListRowY(6)}));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{6}));
  EXPECT_EQ(menus, (std::vector<int>{2, 6}));
  auto shortList = MakeList(3);
  EXPECT_FALSE(shortList->OnContextMenu({100, 250}));  // below the rows
}

TEST_F(ListInputTest, TypeAheadRefusesWhatCannotSearch) {
  struct Case {
    const char* name;
    wchar_t character;
    bool enabled;
    bool typeAhead;
    bool consumed;
  };
  const Case cases[] = {
      {"a letter", L'b', true, true, true},          {"a disabled list", L'b', false, true, false},
      {"type-ahead off", L'b', true, false, false},  {"a control character", L'\b', true, true, false},
      {"delete", L'\x7f', true, true, false},
  };
  for (const Case& c : cases) {
    auto list = MakeList(100);
    list->SetEnabled(c.enabled);
    list->typeAheadEnabled = c.typeAhead;
    KeyEvent e;
    e.character = c.character;
    EXPECT_EQ(list->OnChar(e), c.consumed) << c.name;
    EXPECT_EQ(list->focusRow, c.consumed ? 1 : -1) << c.name;
  }
  // The last row is searched too, and a match far down keeps four rows of
  // context below it.
  auto five = MakeList(5);
  TypeInto(*five, L"ba");
  EXPECT_EQ(five->focusRow, 4);
  auto far = MakeList(100);
  TypeInto(*far, L"track-9");
  EXPECT_EQ(far->focusRow, 9);
  EXPECT_FLOAT_EQ(far->scrollOffset, 112);
  EXPECT_FALSE(TypeInto(*MakeList(0), L"b"));
  auto textless = MakeList(100);
  textless->cellText = nullptr;
  EXPECT_FALSE(TypeInto(*textless, L"b"));  // no cell text: nothing to search
  // The search reads the first shown column.
  auto hidden = MakeList(100);
  hidden->columns[0].visible = false;
  EXPECT_TRUE(TypeInto(*hidden, L"0"));
  EXPECT_EQ(hidden->focusRow, 0);
  // Losing the focus starts the next search afresh: "o" alone matches nothing.
  auto list = MakeList(100);
  TypeInto(*list, L"b");
  list->OnLostFocus();
  TypeInto(*list, L"o");
  EXPECT_EQ(list->focusRow, 1);
}

}  // namespace
}  // namespace vx::ui
