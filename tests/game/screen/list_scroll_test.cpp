// List scrolling: content clamping, selection into view, keys, the scroll
// bar's arrows, track and thumb, the wheel and the row hit test.
#include <gtest/gtest.h>

#include <limits>

#include "game/screen/list_scroll.h"
#include "game/screen/virtual_keys.h"

namespace Vesk {
namespace {

// A list of `count` rows in a 20 x 10 rectangle at (5, 2), first row `first`.
ListScroll MakeList(std::int32_t count, std::int32_t first = 0) {
  ListScroll list;
  list.SetContent({5, 2, 20, 10}, count);
  list.first = first;
  return list;
}

TEST(ListScrollTest, SetContentClampsAndDecidesTheBar) {
  ListScroll list;
  list.selected = 7;
  list.first = 3;
  list.SetContent({0, 0, 10, 4}, -5);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(list.first, 0);
  EXPECT_FALSE(list.barShown);

  list.selected = 30;
  list.first = 30;
  list.SetContent({0, 0, 10, 4}, 12);
  EXPECT_EQ(list.selected, 11);
  EXPECT_EQ(list.first, 8);
  EXPECT_TRUE(list.barShown);

  list.SetContent({0, 0, 1, 4}, 12);  // one column leaves no room for a bar
  EXPECT_FALSE(list.barShown);
  list.SetContent({0, 0, 10, 12}, 12);  // every row fits
  EXPECT_FALSE(list.barShown);
  EXPECT_EQ(list.first, 0);
}

TEST(ListScrollTest, KeysSelectAndScrollIntoView) {
  struct Case {
    std::int32_t selected;
    std::int32_t first;
    std::uint32_t key;
    bool taken;
    std::int32_t wantSelected;
    std::int32_t wantFirst;
  };
  // 30 rows, 10 visible: a page is 9 rows.
  const Case cases[] = {
      {0, 0, Vk::Down, true, 1, 0},       {9, 0, Vk::Down, true, 10, 1},
      {0, 0, Vk::Up, true, 0, 0},         {12, 5, Vk::Up, true, 11, 5},
      {5, 5, Vk::Up, true, 4, 4},         {0, 0, Vk::PageDown, true, 9, 0},
      {25, 20, Vk::PageDown, true, 29, 20}, {20, 15, Vk::PageUp, true, 11, 11},
      {3, 0, Vk::PageUp, true, 0, 0},     {3, 0, Vk::End, true, 29, 20},
      {29, 20, Vk::Home, true, 0, 0},     {4, 0, Vk::Left, false, 4, 0},
      {4, 0, Vk::Enter, false, 4, 0},
  };
  for (const Case& c : cases) {
    ListScroll list = MakeList(30, c.first);
    list.selected = c.selected;
    EXPECT_EQ(list.OnKey(c.key), c.taken) << c.key;
    EXPECT_EQ(list.selected, c.wantSelected) << c.key << " from " << c.selected;
    EXPECT_EQ(list.first, c.wantFirst) << c.key << " from " << c.selected;
  }
}

TEST(ListScrollTest, ScrollBarArrowsTrackAndThumb) {
  struct Case {
    std::int32_t first;
    std::int32_t row;  // the bar's column is 24; rows 2 to 11
    std::int32_t wantFirst;
    bool wantDragging;
  };
  // 100 rows, 10 visible: range 90, the thumb at offset 1 + lround(first / 90 x 7).
  const Case cases[] = {
      {5, 2, 4, false},     // up arrow
      {0, 2, 0, false},     // up arrow at the top
      {5, 11, 6, false},    // down arrow
      {90, 11, 90, false},  // down arrow at the bottom
      {0, 3, 0, true},      // the thumb at the top
      {45, 7, 45, true},    // thumb offset 1 + lround(3.5) = 5
      {45, 4, 36, false},   // track above the thumb: a page back
      {45, 9, 54, false},   // track below the thumb: a page forward
      {83, 10, 90, false},  // thumb at offset 7; a page forward stops at the end
      {0, 8, 9, false},
  };
  for (const Case& c : cases) {
    ListScroll list = MakeList(100, c.first);
    list.selected = 50;
    ASSERT_TRUE(list.OnScrollBar({24, c.row}));
    list.PressScrollBar({24, c.row});
    EXPECT_EQ(list.first, c.wantFirst) << "first " << c.first << " row " << c.row;
    EXPECT_EQ(list.dragging, c.wantDragging) << "first " << c.first << " row " << c.row;
    EXPECT_EQ(list.selected, 50);
  }
}

TEST(ListScrollTest, ThumbDragMapsTrackRowsToTheRange) {
  ListScroll list = MakeList(100);
  list.DragThumb({24, 11});  // not dragging yet: nothing
  EXPECT_EQ(list.first, 0);
  list.PressScrollBar({24, 3});
  ASSERT_TRUE(list.dragging);
  list.DragThumb({24, 10});  // the last track row
  EXPECT_EQ(list.first, 90);
  list.DragThumb({24, 6});  // offset 4: lround(3 / 7 x 90)
  EXPECT_EQ(list.first, 39);
  list.DragThumb({3, 40});  // far below, off the bar: clamped to the end
  EXPECT_EQ(list.first, 90);
  list.DragThumb({24, -4});
  EXPECT_EQ(list.first, 0);
  // A drag left on with no track to map (two rows) or nothing to scroll
  // (three items in five rows) moves nothing.
  for (const auto& [height, count] : {std::pair{2, 10}, std::pair{5, 3}}) {
    ListScroll small;
    small.SetContent({0, 0, 10, height}, count);
    small.dragging = true;
    small.DragThumb({9, 3});
    EXPECT_EQ(small.first, 0) << height << " rows of " << count;
  }
}

TEST(ListScrollTest, WheelAndScrollBy) {
  struct Case {
    std::int32_t count;
    std::int32_t first;
    float notches;
    std::int32_t wantFirst;
  };
  const Case cases[] = {
      {30, 5, -0.5f, 7},  // -1.5 rounds away from zero: two rows down
      {30, 5, 0.5f, 3},   {30, 5, 1.0f, 2},  {30, 5, 3.0f, 0},
      {30, 15, -2.0f, 20}, {8, 0, -4.0f, 0}, {8, 0, 2.0f, 0},  // all rows fit
      {30, 5, std::numeric_limits<float>::quiet_NaN(), 5},
  };
  for (const Case& c : cases) {
    ListScroll list = MakeList(c.count, c.first);
    list.selected = 4;
    list.OnWheel(c.notches);
    EXPECT_EQ(list.first, c.wantFirst) << c.notches;
    EXPECT_EQ(list.selected, 4);
  }
  ListScroll list = MakeList(30, 5);
  EXPECT_EQ(list.ScrollBy(7), 12);
  EXPECT_EQ(list.ScrollBy(100), 20);
  EXPECT_EQ(list.ScrollBy(-25), 0);
}

TEST(ListScrollTest, RowHitTestAndRowRectangles) {
  ListScroll list = MakeList(14, 3);  // bar shown: rows 5..23, bar column 24
  EXPECT_EQ(list.RowAt({5, 2}), 3);
  EXPECT_EQ(list.RowAt({23, 11}), 12);
  EXPECT_EQ(list.RowAt({24, 5}), -1);  // the bar column
  EXPECT_EQ(list.RowAt({4, 5}), -1);
  EXPECT_EQ(list.RowAt({10, 12}), -1);  // below the rectangle
  EXPECT_FALSE(list.OnScrollBar({23, 5}));
  EXPECT_FALSE(list.OnScrollBar({24, 1}));   // above the rectangle
  EXPECT_FALSE(list.OnScrollBar({24, 12}));  // below it

  ListScroll few = MakeList(4);  // no bar: the last column is a row cell
  EXPECT_EQ(few.RowAt({24, 3}), 1);
  EXPECT_EQ(few.RowAt({10, 6}), -1);  // past the last entry
  EXPECT_FALSE(few.OnScrollBar({24, 3}));

  const CellRect row = list.RowRect(5);
  EXPECT_EQ(row.x, 5);
  EXPECT_EQ(row.y, 4);
  EXPECT_EQ(row.width, 19);
  EXPECT_EQ(row.height, 1);
  EXPECT_EQ(list.RowRect(0).y, -1);  // not clipped
  const CellRect rows = list.RowsRect();
  EXPECT_EQ(rows.width, 19);
  EXPECT_EQ(rows.height, 10);
  EXPECT_EQ(few.RowsRect().width, 20);
}

}  // namespace
}  // namespace Vesk
