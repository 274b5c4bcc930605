// The item views on a real window through XTest: a click and a Shift+click
// select a range of a grid, a rubber band dragged over a grid selects what it
// covers, and Ctrl with the wheel zooms a canvas about the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/grid_view.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

using ViewsX11 = testing::ControlsX11InputTest;

// Four columns of 64 + 6 at (20, 20): item i's centre in client pixels.
int GridX(int item) { return 20 + (item % 4) * 70 + 32; }
int GridY(int item) { return 20 + (item / 4) * 70 + 32; }

TEST_F(ViewsX11, ClickThenShiftClickSelectsARange) {
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(10);
  std::vector<int> seen;
  grid->SelectionCallback = [&](int index) { seen.push_back(index); };
  Place(grid, {20, 20, 290, 220});
  Show();
  ASSERT_EQ(grid->ColumnCount(), 4);
  ClickAt(GridX(2), GridY(2));
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  MoveTo(GridX(6), GridY(6));
  Key(XK_Shift_L, true);
  Button(1, true);
  Button(1, false);
  Key(XK_Shift_L, false);
  ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(seen.back(), 6);
  EXPECT_EQ(grid->AnchorIndex(), 2);
}

TEST_F(ViewsX11, AMarqueeDragSelectsTheItemsItCovers) {
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(10);
  Place(grid, {20, 20, 290, 220});
  Show();
  // From the empty cell after item 9 up and left over three columns.
  MoveTo(GridX(10), GridY(10));
  Button(1, true);
  MoveTo(150, 150);
  MoveTo(40, 60);
  ASSERT_TRUE(PumpUntil([&] { return grid->IsMarqueeActive() && grid->SelectedIndices().size() == 8; }));
  Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return !grid->IsMarqueeArmed(); }));
  EXPECT_EQ(grid->SelectedIndices(), (std::vector<std::uint32_t>{0, 1, 2, 4, 5, 6, 8, 9}));
}

TEST_F(ViewsX11, CtrlWheelZoomsTheCanvasAboutThePointer) {
  auto canvas = std::make_shared<CanvasView>();
  canvas->SetItems({{0, 0, 50, 50}, {120, 80, 60, 40}});
  Place(canvas, {20, 20, 300, 200});
  Show();
  canvas->ZoomAt({20, 20}, 1);
  canvas->SetOrigin({0, 0});
  const Point pointer{140, 110};
  const Point under = canvas->ViewToCanvas(pointer);
  MoveTo(140, 110);
  Key(XK_Control_L, true);
  Button(4, true);
  Button(4, false);
  Key(XK_Control_L, false);
  ASSERT_TRUE(PumpUntil([&] { return canvas->Zoom() != 1; }));
  EXPECT_NEAR(canvas->Zoom(), 1.15f, 1e-5);
  EXPECT_NEAR(canvas->ViewToCanvas(pointer).x, under.x, 1e-3);
  EXPECT_NEAR(canvas->ViewToCanvas(pointer).y, under.y, 1e-3);
}

}  // namespace
}  // namespace vx::ui
