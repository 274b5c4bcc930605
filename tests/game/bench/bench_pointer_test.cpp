// The Bench's pointer and wheel against the rectangles of the last paint:
// buttons, slot and test tabs, zoom controls, the gutter, binder links, a
// secondary or middle click, and the wheel over the trace and the SPEC pane.
#include <string>

#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"

namespace Vesk::testing {
namespace {


// Fixture for pointer tests. Hit rectangles come from the last paint, so a test that needs
// rectangles for a changed screen calls Repaint before it reads them.
class BenchPointer : public BenchHost {
 protected:
  // Opens the loopback ticket at the given stage with a two-instruction program. Heard hands over
  // the sounds collected so far and empties the list, so the last call here leaves a test with its
  // own sounds alone.
  Bench& OpenAt(std::int32_t stage) {
    Bench& bench = OpenAtStage(kLoopback, stage);
    testing::Stage(*shell).editorFocused() = false;
    bench.SetEditorText("rx a\ntx a\n");
    bench.SaveIfChanged();
    Repaint(bench);
    Heard();
    return bench;
  }
  // Paints on a grid with the main grid's geometry, as the Shell would.
  void Repaint(Bench& bench) {
    // A new canvas replaces the old one, so a status hint or text left by an earlier paint can't
    // satisfy a later check.
    canvas = Canvas(160, 50);
    const CellGrid& main = shell->mainGrid();
    canvas.grid.originX = main.originX;
    canvas.grid.originY = main.originY;
    canvas.grid.cellWidth = main.cellWidth;
    canvas.grid.cellHeight = main.cellHeight;
    Painter painter = canvas.MakePainter();
    // Rows 1 to 48 of the 50 are painted; row 0 and row 49 stay outside the Bench's area.
    painter.area = {0, 1, 160, 48};
    bench.Paint(painter);
  }
  // The centre of a cell in main-grid pixels.
  vx::Point At(std::int32_t column, std::int32_t row) const {
    // Adding half a cell keeps the point off cell borders, where rounding could pick a neighbour.
    // With origin 0 and a cell width of 10, column 3 gives 35.
    const CellGrid& main = shell->mainGrid();
    return {main.originX + (static_cast<float>(column) + 0.5f) * main.cellWidth,
            main.originY + (static_cast<float>(row) + 0.5f) * main.cellHeight};
  }
  // Takes the middle column of the rectangle's top row: x 10 and width 6 give column 13. A width
  // of 1 gives x itself.
  vx::Point Inside(const CellRect& rect) const { return At(rect.x + rect.width / 2, rect.y); }
  // A primary press and release at the point.
  bool Click(Bench& bench, vx::Point point) {
    // The result is that of the press; what the release returns is dropped. Both use one point, so
    // a click never drags.
    const bool taken = bench.OnPointerDown(point, PointerButton::Primary, 1);
    bench.OnPointerUp(point, PointerButton::Primary);
    return taken;
  }
  Canvas canvas{160, 50};
};

TEST_F(BenchPointer, ClicksActOnButtonsAndTabs) {
  Bench& bench = OpenAt(1);
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).buttonRects().at(3))));
  EXPECT_TRUE(Stage(bench).running());
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Start, 1.0f}}));

  // The click above changed the Bench's state, so the tabs are painted again before their
  // rectangles are read.
  Repaint(bench);
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).testTabRects()[2])));
  EXPECT_EQ(Stage(bench).selectedTest(), 2);

  Repaint(bench);
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).slotTabRects()[1])));
  EXPECT_EQ(Stage(bench).slot(), 1u);
}

TEST_F(BenchPointer, ZoomControlsStepAndFitTheTrace) {
  Bench& bench = OpenAt(2);
  // Zooming in lowers the number. From a start of z, one click in gives z - 1 and two clicks out
  // give z + 1.
  const std::int32_t zoom = Stage(bench).trace().zoom;
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).zoomInRect())));
  EXPECT_EQ(Stage(bench).trace().zoom, zoom - 1);
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).zoomOutRect())));
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).zoomOutRect())));
  EXPECT_EQ(Stage(bench).trace().zoom, zoom + 1);
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{
                         {InterfaceSound::Move, 0.6f}, {InterfaceSound::Move, 0.6f}, {InterfaceSound::Move, 0.6f}}));
  // Moves the trace away from its start, so that the return to 0 is visible.
  Stage(bench).trace().start = 40;
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).wholeRect())));
  EXPECT_EQ(Stage(bench).trace().start, 0);
}

TEST_F(BenchPointer, GutterClicksToggleBreakpointsOnlyOnLines) {
  Bench& bench = OpenAt(1);
  const CellRect gutter = Stage(bench).gutterRect();
  EXPECT_TRUE(Click(bench, At(gutter.x + 1, gutter.y + 1)));
  EXPECT_EQ(Stage(bench).breakpoints(), (std::set<std::int32_t>{2}));
  // "rx a\ntx a\n" has three lines; the fourth row lies below the last.
  EXPECT_TRUE(Click(bench, At(gutter.x + 1, gutter.y + 3)));
  EXPECT_TRUE(Click(bench, At(gutter.x + 1, gutter.y + 2)));
  EXPECT_EQ(Stage(bench).breakpoints(), (std::set<std::int32_t>{2, 3}));
  EXPECT_TRUE(Click(bench, At(gutter.x + 1, gutter.y + 1)));
  EXPECT_EQ(Stage(bench).breakpoints(), (std::set<std::int32_t>{3}));
}

TEST_F(BenchPointer, ABinderLinkOpensItsPage) {
  Bench& bench = OpenAt(1);
  // The jump is set before the paint, so that links are on show when specLinks is read.
  Stage(bench).specJump() = -2;
  Repaint(bench);
  ASSERT_FALSE(Stage(bench).specLinks().empty());
  // The editor gets the focus first, so that the click can be seen to take it away.
  testing::Stage(*shell).editorFocused() = true;
  EXPECT_TRUE(Click(bench, Inside(Stage(bench).specLinks()[0].rect)));
  EXPECT_FALSE(shell->editorFocused());
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Open, 1.0f}}));
}

TEST_F(BenchPointer, ASecondaryOrMiddleClickDoesNothing) {
  Bench& bench = OpenAt(1);
  const CellRect gutter = Stage(bench).gutterRect();
  for (const vx::Point point : {Inside(Stage(bench).buttonRects().at(3)), At(gutter.x + 1, gutter.y), Inside(Stage(bench).testTabRects()[1])}) {
    for (const PointerButton button : {PointerButton::Secondary, PointerButton::Middle}) {
      EXPECT_FALSE(bench.OnPointerDown(point, button, 1));
      EXPECT_FALSE(bench.OnPointerUp(point, button));
    }
  }
  EXPECT_FALSE(Stage(bench).running());
  EXPECT_TRUE(Stage(bench).breakpoints().empty());
  EXPECT_EQ(Stage(bench).selectedTest(), 0);
  EXPECT_TRUE(Heard().empty());
}

TEST_F(BenchPointer, TheWheelOverTheTraceWaitsForStageTwo) {
  Bench& bench = OpenAt(1);
  const vx::Point trace = At(Stage(bench).trace().plot.x + 4, Stage(bench).trace().plot.y);
  const std::int32_t zoom = Stage(bench).trace().zoom;
  // At stage 1 the Bench takes the wheel over the trace but leaves the zoom alone. The same point
  // serves again once the stage is 2.
  EXPECT_TRUE(bench.OnWheel(trace, 1.0f));
  EXPECT_EQ(Stage(bench).trace().zoom, zoom);
  SetStage(2);
  EXPECT_TRUE(bench.OnWheel(trace, 1.0f));
  EXPECT_EQ(Stage(bench).trace().zoom, zoom - 1);
}

TEST_F(BenchPointer, TheWheelScrollsTheSpecPaneThreeRowsANotch) {
  Bench& bench = OpenAt(1);
  const vx::Point spec = At(Stage(bench).specRect().x + 5, Stage(bench).specRect().y + 5);
  // A negative notch scrolls down by three rows, from 0 to 3. The half notch up is 1.5 rows,
  // rounded to 2, which gives 1.
  EXPECT_TRUE(bench.OnWheel(spec, -1.0f));
  EXPECT_EQ(Stage(bench).specScroll().first, 3);
  EXPECT_TRUE(bench.OnWheel(spec, 0.5f));  // half a notch rounds away from zero
  EXPECT_EQ(Stage(bench).specScroll().first, 1);
  // Fifteen rows up from row 1 stop at 0, and 300 rows down stop at MaxFirst.
  EXPECT_TRUE(bench.OnWheel(spec, 5.0f));
  EXPECT_EQ(Stage(bench).specScroll().first, 0);
  EXPECT_TRUE(bench.OnWheel(spec, -100.0f));
  EXPECT_EQ(Stage(bench).specScroll().first, Stage(bench).specScroll().MaxFirst());
  // Over the editor the Bench declines the wheel.
  EXPECT_FALSE(bench.OnWheel(At(Stage(bench).editorRect().x + 10, Stage(bench).editorRect().y + 3), 1.0f));
}

TEST_F(BenchPointer, TheSpecScrollBarScrollsThePane) {
  Bench& bench = OpenAt(1);
  // A reference, so each check below reads the scroll position as the preceding event left it.
  const ListScroll& scroll = Stage(bench).specScroll();
  ASSERT_TRUE(scroll.barShown);
  const std::int32_t column = Stage(bench).specRect().x + Stage(bench).specRect().width - 2;
  EXPECT_TRUE(Click(bench, At(column, scroll.rect.y + scroll.rect.height - 1)));  // the lower arrow
  EXPECT_EQ(scroll.first, 1);
  EXPECT_TRUE(Click(bench, At(column, scroll.rect.y)));  // the upper arrow
  EXPECT_EQ(scroll.first, 0);
  // The thumb, just below the upper arrow, drags the pane to its end; a
  // secondary release ends the drag too.
  const vx::Point bottom = At(column, scroll.rect.y + scroll.rect.height - 2);
  EXPECT_TRUE(bench.OnPointerDown(At(column, scroll.rect.y + 1), PointerButton::Primary, 1));
  EXPECT_TRUE(bench.OnPointerMove(bottom));
  EXPECT_EQ(scroll.first, scroll.MaxFirst());
  EXPECT_FALSE(bench.OnPointerUp(bottom, PointerButton::Secondary));
  // Were the thumb still held, this move back up would scroll the pane to its start.
  bench.OnPointerMove(At(column, scroll.rect.y + 1));
  EXPECT_EQ(scroll.first, scroll.MaxFirst());
}

TEST_F(BenchPointer, MovesKeepThePointerCellForTheHints) {
  Bench& bench = OpenAt(2);
  EXPECT_TRUE(bench.OnPointerMove(Inside(Stage(bench).zoomInRect())));
  EXPECT_TRUE(Stage(bench).hasPointerCell());
  EXPECT_EQ(Stage(bench).pointerCell().row, Stage(bench).zoomInRect().y);
  // The status hint is written while painting, so the pointer cell needs a paint before the hint
  // can be read.
  Repaint(bench);
  EXPECT_EQ(canvas.grid.statusHint, "Zoom in.");
  bench.OnPointerMove(Inside(Stage(bench).buttonRects().at(6)));
  EXPECT_EQ(Stage(bench).form().hoveredId, 6u);
  // The trace hears the moves too, for the sentence under the pointer.
  const CellRect plot = Stage(bench).trace().plot;
  bench.OnPointerMove(At(plot.x + 3, plot.y));
  // The hover is kept in grid cells and not relative to the plot, hence plot.x + 3 and not 3.
  EXPECT_EQ(Stage(bench).trace().hover.column, plot.x + 3);
  EXPECT_EQ(Stage(bench).trace().hover.row, plot.y);
}

TEST_F(BenchPointer, APressOnTheTraceShowsTheLineThatRanThere) {
  Bench& bench = OpenAt(1);
  bench.Step();  // the ticks of rx a waiting for its byte, with tx a next
  Repaint(bench);
  ASSERT_EQ(shell->editor()->currentLine, 2);
  const CellRect plot = Stage(bench).trace().plot;
  EXPECT_TRUE(Click(bench, At(plot.x, plot.y)));
  const std::int64_t tick = Stage(bench).trace().focus;
  // Focus is -1 when no tick is picked, so both bounds are checked before it serves as an index.
  ASSERT_GE(tick, 0);
  ASSERT_LT(static_cast<std::size_t>(tick), Stage(bench).history().tickLines.size());
  EXPECT_EQ(Stage(bench).history().tickLines[static_cast<std::size_t>(tick)], 1u);
  // The editor's current line moves from 2, the next to run, back to 1, the line that ran at the
  // pressed tick.
  EXPECT_EQ(shell->editor()->currentLine, 1);
}

}  // namespace
}  // namespace Vesk::testing
