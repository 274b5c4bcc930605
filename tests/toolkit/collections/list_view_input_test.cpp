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
  Drive(*list_, {{ListStep::Down, 100, ListRowY(3), kModCtrl}, {ListStep::Up, 100, ListRowY(3), kModCtrl}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{5}));
  EXPECT_EQ(told_, (std::vector<int>{3, 5, 3}));
}

TEST_F(ListInputTest, PressInsideASelectionSelectsAloneOnlyOnRelease) {
  list_->SelectRange(1, 3, false);
  Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}});
  EXPECT_EQ(list_->selectedCount, 3u);
  EXPECT_EQ(list_->focusRow, 2);
  Drive(*list_, {{ListStep::Up, 100, ListRowY(2)}});
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{2}));

  // A drag out instead keeps the whole selection.
  list_->SelectRange(1, 3, false);
  std::vector<int> dragged;
  list_->onRowDragStart = [&](int row, Point) { dragged.push_back(row); };
  Drive(*list_,
        {{ListStep::Down, 100, ListRowY(2)}, {ListStep::Move, 107, ListRowY(2)}, {ListStep::Up, 107, ListRowY(2)}});
  EXPECT_EQ(dragged, (std::vector<int>{2}));
  EXPECT_EQ(list_->SelectedRows(), (std::vector<int>{1, 2, 3}));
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
    list_->onCellClicked = [&](int row, const std::wstring& key) { clicked.push_back({row, key}); };
    Drive(*list_, {{ListStep::Down, 100, ListRowY(4)}, {ListStep::Up, c.upX, ListRowY(c.upRow)}});
    EXPECT_EQ(clicked, c.expected) << c.name;
  }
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
    Drive(*list_, {{ListStep::Down, 100, ListRowY(2)}, {ListStep::Move, 100, gap}, {ListStep::Up, 100, gap}});
    EXPECT_EQ(reported, c.expected) << c.index;
    EXPECT_EQ(list_->dragSourceRow, -1);
  }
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
    std::vector<std::wstring> order;
    for (const auto& col : list->columns) order.push_back(col.key);
    EXPECT_EQ(order, c.order) << c.dx;
    EXPECT_EQ(changed, order == unchanged ? 0 : 1) << c.dx;
  }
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
  };
  const Case cases[] = {
      {"fixed pair", 1, 30, false, 94, false, 80},
      {"fixed pair at the minimum", 1, 200, false, 126, false, 48},
      {"fixed pair cancelled", 1, 30, true, 64, false, 110},
      {"flexible name gives to a fixed neighbour", 0, -10, false, 280, true, 74},
      {"flexible pair cancelled", 0, 30, true, 280, true, 200, 4},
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
    EXPECT_EQ(changed, c.cancel ? 0 : 1) << c.name;
    EXPECT_EQ(list->resizeColumn, -1) << c.name;
    EXPECT_FALSE(list->IsPressed()) << c.name;
  }
}

TEST_F(ListInputTest, MiddleButtonPansAndCancelPutsTheOffsetBack) {
  Drive(*list_, {{ListStep::Down, 100, 200, 0, 3}, {ListStep::Move, 100, 150, 0, 3}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 50);
  Drive(*list_, {{ListStep::Cancel, 100, 150}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 0);
  Drive(*list_, {{ListStep::Down, 100, 200, 0, 3}, {ListStep::Move, 100, 120, 0, 3}, {ListStep::Up, 100, 120, 0, 3}});
  EXPECT_FLOAT_EQ(list_->scrollOffset, 80);
  EXPECT_FALSE(list_->panning);
}

TEST_F(ListInputTest, EscDuringAMarqueeRestoresTheSelection) {
  auto list = MakeList(5);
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
  struct Case {
    std::uint32_t key;
    std::uint32_t modifiers;
    int focus;
    std::size_t selected;
  };
  const Case cases[] = {
      {kKeyDown, 0, 0, 1},       {kKeyEnd, 0, 99, 1},       {kKeyHome, 0, 0, 1},        {34 /* Page Down */, 0, 8, 1},
      {kKeyUp, kModShift, 7, 2}, {kKeyUp, kModShift, 6, 3}, {kKeyDown, kModCtrl, 6, 3}, {65 /* A */, kModCtrl, 6, 100},
  };
  for (const Case& c : cases) {
    list_->OnKeyDown(Key(c.key, c.modifiers));
    EXPECT_EQ(list_->focusRow, c.focus) << c.key;
    EXPECT_EQ(list_->selectedCount, c.selected) << c.key;
  }
  EXPECT_EQ(navigated, (std::vector<int>{0, 99, 0, 8}));
  KeyEvent repeated = Key(kKeyDown);
  repeated.repeat = true;  // an auto-repeated key moves without telling the owner
  list_->OnKeyDown(repeated);
  EXPECT_EQ(list_->focusRow, 7);
  EXPECT_EQ(navigated.size(), 4u);
  list_->SelectRow(6, false, 0);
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
}

TEST_F(ListInputTest, TypeAheadFindsPrefixesAndCycles) {
  struct Case {
    const wchar_t* typed;
    int focus;
    bool lastConsumed;
  };
  const Case cases[] = {{L"b", 1, true}, {L"bo", 2, true}, {L"bb", 2, true}, {L" ", -1, false}, {L"bz", 1, true}};
  for (const Case& c : cases) {
    auto list = MakeList(100);
    list->typeAhead.SetClock([] { return std::uint64_t{5000}; });
    bool consumed = false;
    for (const wchar_t* p = c.typed; *p; ++p) {
      KeyEvent e;
      e.character = *p;
      consumed = list->OnChar(e);
    }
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
  EXPECT_FALSE(list_->OnPointerDoubleClick(testing::At(350, 10)));
}

}  // namespace
}  // namespace vx::ui
