// The trace view's geometry and operations over a plot of known width: the
// window per zoom level, fits, following a run, centring a failure, zooming
// around an anchor, the start limit, the cursor keys and the pointer.
#include <gtest/gtest.h>

#include <cstdint>

#include "card/tickets/mission.h"
#include "game/bench/trace_view.h"
#include "game/screen/virtual_keys.h"

namespace Vesk {
namespace {

// A ticket whose test 0 has a reference run of the given length, with
// transmitted bytes at the given ticks.
tb::Mission TicketOf(std::uint32_t ticks, std::initializer_list<std::uint32_t> txTicks = {}) {
  tb::Mission mission;
  mission.tests.emplace_back();
  tb::ReferenceRun run;
  run.ticks = ticks;
  for (const std::uint32_t t : txTicks) run.tx.push_back({t, 0x41});
  mission.reference_runs.push_back(run);
  return mission;
}

// A view laid out as a paint of a rect plotWidth + 9 wide would lay it out.
TraceView ViewOver(std::int32_t plotWidth) {
  TraceView view;
  view.area = {0, 0, plotWidth + 9, 6};
  view.plot = {9, 0, plotWidth, 5};
  view.bar = {9, 6, plotWidth, 1};
  return view;
}

// The window of a view whose fit is done.
struct Window {
  std::int64_t length = 120;
  std::int32_t zoom = 3;
  std::int64_t start = 0;
};

TraceView FittedView(std::int32_t plotWidth, const Window& window) {
  TraceView view = ViewOver(plotWidth);
  view.fitPending = false;
  view.length = window.length;
  view.zoom = window.zoom;
  view.start = window.start;
  return view;
}

TEST(TraceViewTest, StartsAsDocumented) {
  const TraceView view;
  EXPECT_EQ(view.zoom, 3);
  EXPECT_EQ(view.start, 0);
  EXPECT_EQ(view.length, 120);
  EXPECT_EQ(view.focus, -1);
  EXPECT_EQ(view.last, -1);
  EXPECT_TRUE(view.fitPending);
  EXPECT_FALSE(view.fitWhole);
  EXPECT_EQ(view.test, -1);
  EXPECT_EQ(view.specByteMark, -1);
  EXPECT_EQ(view.receiveMark, -1);
  EXPECT_EQ(view.hover.column, -1);
  EXPECT_EQ(view.hover.row, -1);
}

TEST(TraceViewTest, WindowAndRulerStepPerLevel) {
  struct Case {
    std::int32_t level;
    std::int64_t visible;    // over 100 cells
    std::int32_t columnOf9;  // column of tick 9 from start 0, plot at 9
    std::int64_t tickOf30;   // tick of column 30
    std::int64_t rulerStep;
  };
  const Case cases[] = {
      {0, 25, 45, 5, 2},          {1, 33, 36, 7, 5},         {2, 50, 27, 10, 5},
      {3, 100, 18, 21, 10},       {4, 200, 13, 42, 20},      {5, 400, 11, 84, 50},
      {6, 800, 10, 168, 100},     {7, 1600, 9, 336, 200},    {8, 3200, 9, 672, 500},
      {9, 6400, 9, 1344, 1000},   {10, 12800, 9, 2688, 2000}, {11, 25600, 9, 5376, 5000},
      {12, 51200, 9, 10752, 10000},
  };
  for (const Case& c : cases) {
    TraceView view = ViewOver(100);
    view.zoom = c.level;
    EXPECT_EQ(view.VisibleTicks(), c.visible) << c.level;
    EXPECT_EQ(view.ColumnOfTick(9), c.columnOf9) << c.level;
    EXPECT_EQ(view.TickOfColumn(30), c.tickOf30) << c.level;
    EXPECT_EQ(view.CellsPerStep(), kTraceZoomLevels[static_cast<std::size_t>(c.level)].cellsPerStep);
    EXPECT_EQ(view.TicksPerStep(), kTraceZoomLevels[static_cast<std::size_t>(c.level)].ticksPerStep);
    EXPECT_EQ(TraceRulerStep(view.CellsPerStep(), view.TicksPerStep()), c.rulerStep) << c.level;
  }
  EXPECT_EQ(TraceRulerStep(1, 20000), 100000);
  EXPECT_EQ(TraceRulerStep(2, 5), 25);    // wants 25
  EXPECT_EQ(TraceRulerStep(2, 45), 250);  // wants 225
  // An unpainted view still shows at least one cell's worth of ticks.
  TraceView unpainted;
  EXPECT_EQ(unpainted.VisibleTicks(), 1);
  unpainted.zoom = 12;
  EXPECT_EQ(unpainted.VisibleTicks(), 512);
}

TEST(TraceViewTest, FreshTestsFitShortRunsWholeAndLongOnesFromTheStart) {
  struct Case {
    std::uint32_t ticks;
    std::int64_t length;
    std::int32_t fitted;  // level after the first paint's fit
    std::int32_t whole;   // level after the whole-view control
  };
  // Over 100 cells: level 5 shows 400 ticks, 6 shows 800, 7 shows 1600.
  const Case cases[] = {{400, 412, 6, 6}, {389, 401, 6, 6}, {408, 420, 6, 6}, {1000, 1012, 5, 7}, {10, 60, 3, 3}};
  for (const Case& c : cases) {
    const tb::Mission ticket = TicketOf(c.ticks);
    TraceView view = ViewOver(100);
    view.zoom = 0;
    view.start = 50;
    view.pendingZoom = 2;  // counted for the test shown before
    view.SetTest(ticket, 0);
    EXPECT_EQ(view.length, c.length);
    EXPECT_EQ(view.start, 0);
    EXPECT_TRUE(view.fitPending);
    view.OnPointerDown({108, 6});  // the bar's arrow scrolls before the first paint
    view.ApplyPending();
    EXPECT_FALSE(view.fitPending);
    EXPECT_EQ(view.zoom, c.fitted) << c.ticks;
    EXPECT_EQ(view.start, 0);
    EXPECT_GE(view.VisibleTicks(), std::min<std::int64_t>(c.length, 260));
    view.FitAll();
    EXPECT_EQ(view.zoom, c.whole) << c.ticks;
    EXPECT_GE(view.VisibleTicks(), c.length);
    EXPECT_EQ(view.start, 0);
  }
}

TEST(TraceViewTest, WholeFitAndZoomStepsAskedForBeforeThePaintWait) {
  const tb::Mission ticket = TicketOf(1000);
  TraceView view = ViewOver(100);
  view.SetTest(ticket, 0);
  view.Zoom(+1);
  view.Zoom(+1);
  EXPECT_EQ(view.pendingZoom, 2);
  view.FitAll();  // clears the counted steps and asks for the whole length
  EXPECT_EQ(view.pendingZoom, 0);
  EXPECT_TRUE(view.fitWhole);
  view.Zoom(-1);
  view.focus = 900;  // a cursor set before the paint anchors the step
  view.ApplyPending();
  EXPECT_EQ(view.zoom, 6);  // level 7 fits 1012 ticks, then one step closer
  EXPECT_EQ(view.start, 448);
  EXPECT_FALSE(view.fitWhole);
  EXPECT_EQ(view.pendingZoom, 0);
  // Before the plot's width is known nothing is applied.
  TraceView unpainted;
  unpainted.SetTest(ticket, 0);
  unpainted.ApplyPending();
  EXPECT_TRUE(unpainted.fitPending);
}

TEST(TraceViewTest, SimpleViewKeepsTheClosestExpectedBytesApart) {
  // Bytes two ticks apart: a fit of 60 ticks over 100 cells is level 3 (one
  // cell a tick); the simple view steps to level 2 so they lie 4 cells apart.
  const tb::Mission ticket = TicketOf(10, {5, 7, 7, 20});
  for (const bool simple : {false, true}) {
    TraceView view = ViewOver(100);
    view.simpleView = simple;
    view.SetTest(ticket, 0);
    EXPECT_EQ(view.minGap, 2);
    view.ApplyPending();
    EXPECT_EQ(view.zoom, simple ? 2 : 3);
  }
  TraceView single = ViewOver(100);
  single.SetTest(ticket, 0);
  single.SetTest(TicketOf(10, {5}), 0);
  EXPECT_EQ(single.minGap, 0);
  // With no gap to keep, the simple view fits as the other does.
  std::int32_t plainZoom = -1;
  for (const bool simple : {false, true}) {
    TraceView one = ViewOver(100);
    one.simpleView = simple;
    one.SetTest(TicketOf(10, {5}), 0);
    one.ApplyPending();
    if (!simple) plainZoom = one.zoom;
    EXPECT_EQ(one.zoom, plainZoom) << simple;
  }
  EXPECT_GT(plainZoom, 0);
}

TEST(TraceViewTest, FollowJumpsAtEightyEightPercentLeavingSeventy) {
  TraceView view = FittedView(100, {.length = 1000});
  view.focus = 5;
  view.Follow(88);
  EXPECT_EQ(view.start, 0);
  EXPECT_EQ(view.focus, -1);
  view.Follow(89);
  EXPECT_EQ(view.start, 19);
  view.Follow(19);
  EXPECT_EQ(view.start, 19);
  view.Follow(10);  // behind the window: a quarter in
  EXPECT_EQ(view.start, 0);
  view.Follow(1500);
  EXPECT_EQ(view.length, 1512);
  EXPECT_EQ(view.start, 1430);

  // While a fit is pending the length grows and the window stays.
  TraceView pending = ViewOver(100);
  pending.Follow(500);
  EXPECT_EQ(pending.length, 512);
  EXPECT_EQ(pending.start, 0);
}

TEST(TraceViewTest, AFailureIsCentredWithAtMost160Ticks) {
  TraceView view = FittedView(80, {.zoom = 7});
  view.ShowTick(1000);
  EXPECT_EQ(view.length, 1012);
  view.ApplyPending();
  EXPECT_EQ(view.zoom, 4);
  EXPECT_EQ(view.VisibleTicks(), 160);
  EXPECT_EQ(view.start, 920);
  EXPECT_EQ(view.centreRequest, -1);
  // A closer window is kept.
  view.zoom = 2;
  view.ShowTick(100);
  view.ApplyPending();
  EXPECT_EQ(view.zoom, 2);
  EXPECT_EQ(view.start, 80);
}

TEST(TraceViewTest, ZoomKeepsTheCursorOrTheCentreInItsColumn) {
  TraceView view = FittedView(100, {.length = 5000, .zoom = 4, .start = 1000});
  view.focus = 1040;  // off the window's centre at 1100
  const std::int32_t column = view.ColumnOfTick(1040);
  view.Zoom(-1);
  EXPECT_EQ(view.zoom, 3);
  EXPECT_EQ(view.ColumnOfTick(1040), column);
  view.Zoom(+1);
  view.Zoom(+1);
  EXPECT_EQ(view.zoom, 5);
  EXPECT_EQ(view.ColumnOfTick(1040), column);

  view.focus = -1;
  const std::int64_t centre = view.start + view.VisibleTicks() / 2;
  const std::int32_t centreColumn = view.ColumnOfTick(centre);
  view.Zoom(-1);
  EXPECT_EQ(view.ColumnOfTick(centre), centreColumn);
  EXPECT_EQ(view.start % view.TicksPerStep(), 0);
}

TEST(TraceViewTest, ZoomStopsAtTheClosestAndFarthestLevels) {
  TraceView view = FittedView(100, {.length = 100000, .zoom = 0, .start = 40});
  view.Zoom(-1);
  EXPECT_EQ(view.zoom, 0);
  EXPECT_EQ(view.start, 40);
  view.zoom = 12;
  view.start = 512;
  view.OnKey(Vk::Down);
  EXPECT_EQ(view.zoom, 12);
  EXPECT_EQ(view.start, 512);
  view.OnKey(Vk::Up);
  EXPECT_EQ(view.zoom, 11);
  view.FitAll();  // no level shows all 100000 ticks: the farthest is taken
  EXPECT_EQ(view.zoom, 12);
}

TEST(TraceViewTest, TheStartStaysBetweenZeroAndAQuarterWindowBeforeTheEnd) {
  TraceView view = ViewOver(100);
  view.length = 1000;
  view.zoom = 4;  // 200 ticks in view
  view.SetStart(5000);
  EXPECT_EQ(view.start, 950);
  view.SetStart(-30);
  EXPECT_EQ(view.start, 0);
  view.SetStart(333);
  EXPECT_EQ(view.start, 332);  // floored to the level's two ticks
  view.length = 20;
  view.SetStart(10);
  EXPECT_EQ(view.start, 0);
}

TEST(TraceViewTest, CursorKeysStepACellOrATickAndScroll) {
  TraceView view = FittedView(100, {.length = 2000, .zoom = 5});  // four ticks a cell
  view.last = 30;
  EXPECT_TRUE(view.OnKey(Vk::Right));
  EXPECT_EQ(view.focus, 34);
  EXPECT_TRUE(view.OnKey(Vk::Left));
  EXPECT_TRUE(view.OnKey(Vk::Left));
  EXPECT_EQ(view.focus, 26);
  EXPECT_FALSE(view.OnKey(Vk::Home));
  view.zoom = 1;  // three cells a tick
  view.OnKey(Vk::Right);
  EXPECT_EQ(view.focus, 27);
  view.focus = 1;
  view.OnKey(Vk::Left);
  view.OnKey(Vk::Left);
  EXPECT_EQ(view.focus, 0);
  // Past the window's end the window follows the cursor.
  view.zoom = 3;
  view.focus = 99;
  view.OnKey(Vk::Right);
  EXPECT_EQ(view.focus, 100);
  EXPECT_EQ(view.start, 1);
  view.start = 50;
  view.focus = 50;
  view.OnKey(Vk::Left);
  EXPECT_EQ(view.start, 49);
  // The cursor may sit on the length itself, not past it.
  view.focus = 1999;
  view.OnKey(Vk::Right);
  EXPECT_EQ(view.focus, 2000);
  view.OnKey(Vk::Right);
  EXPECT_EQ(view.focus, 2000);
}

TEST(TraceViewTest, PointerPansThePlotAndDragsTheBar) {
  TraceView view = FittedView(100, {.length = 1000, .zoom = 3, .start = 200});
  // A press on the plot sets the cursor and pans.
  EXPECT_TRUE(view.OnPointerDown({19, 2}));
  EXPECT_EQ(view.focus, 210);
  EXPECT_TRUE(view.OnPointerMove({9, 2}));
  EXPECT_EQ(view.start, 210);
  EXPECT_TRUE(view.OnPointerUp());
  EXPECT_FALSE(view.OnPointerUp());
  EXPECT_TRUE(view.OnPointerMove({30, 2}));  // over the view without a drag
  EXPECT_TRUE(view.OnPointerMove({30, 6}));  // over the bar
  // A pan moves by the level's ticks per cell; a press past the timeline
  // puts the cursor on its end.
  view.zoom = 5;
  view.OnPointerDown({19, 2});
  view.OnPointerMove({9, 2});
  EXPECT_EQ(view.start, 248);
  view.OnPointerUp();
  view.zoom = 3;
  view.start = 975;
  view.OnPointerDown({108, 2});
  EXPECT_EQ(view.focus, 1000);
  view.OnPointerUp();
  view.start = 210;
  // The labels take the press without effect; outside nothing is taken.
  EXPECT_TRUE(view.OnPointerDown({3, 2}));
  EXPECT_FALSE(view.panning);
  EXPECT_FALSE(view.OnPointerDown({3, 9}));
  EXPECT_FALSE(view.OnPointerMove({3, 9}));
  EXPECT_EQ(view.hover.row, 9);
  // The bar's arrows step a quarter window; its track scrolls to a position.
  view.OnPointerDown({9, 6});
  EXPECT_EQ(view.start, 185);
  view.OnPointerDown({108, 6});
  EXPECT_EQ(view.start, 210);
  EXPECT_TRUE(view.OnPointerDown({10, 6}));
  EXPECT_TRUE(view.barDragging);
  EXPECT_EQ(view.start, 0);
  view.OnPointerMove({107, 6});
  EXPECT_EQ(view.start, 900);
  view.OnPointerMove({58, 6});
  EXPECT_EQ(view.start, 445);  // 48 / 97 of 900, rounded
  view.OnPointerMove({12, 6});
  EXPECT_EQ(view.start, 19);  // 2 / 97 of 900 is 18.56
  EXPECT_TRUE(view.OnPointerUp());
  EXPECT_FALSE(view.barDragging);
  // A track of one cell, or a timeline that fits the window, does not scroll.
  struct Still {
    std::int32_t barWidth;
    std::int64_t length;
  };
  for (const Still& still : {Still{3, 1000}, Still{100, 100}}) {
    view.bar.width = still.barWidth;
    view.length = still.length;
    view.start = 50;
    view.OnPointerDown({10, 6});
    view.OnPointerMove({11, 6});
    EXPECT_EQ(view.start, 50) << still.barWidth;
    view.OnPointerUp();
  }
}

TEST(TraceViewTest, SettingTheCursorBringsItIntoView) {
  TraceView view = FittedView(100, {.length = 1000});
  view.SetFocus(-5);
  EXPECT_EQ(view.focus, 0);
  view.SetFocus(500);
  view.ApplyPending();
  EXPECT_EQ(view.start, 450);
  EXPECT_EQ(view.revealRequest, -1);
  view.SetFocus(540);  // already in view: the window stays
  view.ApplyPending();
  EXPECT_EQ(view.start, 450);
}

TEST(TraceViewTest, WheelZoomsAroundThePointedTick) {
  TraceView view = FittedView(100, {.length = 5000, .zoom = 4, .start = 400});
  view.laneCount = 5;
  view.shownLanes = 5;
  const std::int64_t tick = view.TickOfColumn(40);
  EXPECT_TRUE(view.OnWheel({40, 1}, 120.0f));
  EXPECT_EQ(view.zoom, 3);
  EXPECT_EQ(view.TickOfColumn(40), tick);
  EXPECT_TRUE(view.OnWheel({40, 1}, -120.0f));
  EXPECT_EQ(view.zoom, 4);
  // Over the labels with every lane shown the wheel zooms too.
  EXPECT_TRUE(view.OnWheel({2, 1}, -120.0f));
  EXPECT_EQ(view.zoom, 5);
  EXPECT_TRUE(view.OnWheel({40, 6}, 120.0f));  // over the bar
  EXPECT_EQ(view.zoom, 4);
  EXPECT_FALSE(view.OnWheel({40, 20}, 120.0f));
  // With lanes hidden, the wheel over the plot still zooms; the lanes stay.
  view.laneCount = 8;
  EXPECT_TRUE(view.OnWheel({40, 1}, -120.0f));
  EXPECT_EQ(view.zoom, 5);
  EXPECT_EQ(view.firstLane, 0);
}

TEST(TraceViewTest, NoteAtTakesTheLastAddedNoteCoveringTheCell) {
  TraceView view;
  view.notes = {{2, 10, 14, "wide"}, {2, 12, 13, "narrow"}, {3, 10, 14, "other row"}, {2, 20, 20, "empty span"}};
  EXPECT_EQ(view.NoteAt(2, 12), "narrow");
  EXPECT_EQ(view.NoteAt(2, 13), "wide");
  EXPECT_EQ(view.NoteAt(2, 14), "");
  EXPECT_EQ(view.NoteAt(3, 10), "other row");
  EXPECT_EQ(view.NoteAt(2, 20), "");
}

TEST(TraceViewTest, RestartKeepsTheZoomForTheSameTest) {
  const tb::Mission ticket = TicketOf(200);
  TraceView view = ViewOver(100);
  view.SetTest(ticket, 0);
  view.ApplyPending();
  view.zoom = 2;
  view.start = 40;
  view.focus = 44;
  view.length = 900;
  view.panning = true;
  view.ShowTick(150);
  view.Restart(ticket, 0);
  EXPECT_EQ(view.zoom, 2);
  EXPECT_EQ(view.start, 0);
  EXPECT_EQ(view.focus, -1);
  EXPECT_EQ(view.centreRequest, -1);  // a failure of the last run is not centred
  EXPECT_EQ(view.length, 212);
  EXPECT_FALSE(view.panning);
  EXPECT_FALSE(view.fitPending);
  // Another test, or one without a reference run, is pointed at afresh.
  view.Restart(ticket, 3);
  EXPECT_EQ(view.test, 3);
  EXPECT_EQ(view.length, 212);
  // That test again still has no run to restart: the view is left as it is.
  view.start = 7;
  view.Restart(ticket, 3);
  EXPECT_EQ(view.start, 7);
  EXPECT_EQ(view.length, 212);
  view.Restart(ticket, 0);
  EXPECT_TRUE(view.fitPending);
}

}  // namespace
}  // namespace Vesk
