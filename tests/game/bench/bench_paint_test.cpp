// The Bench's painting on a 160 x 50 classic VGA grid: the four panes by
// stage, the LINE pane's test tabs and zoom controls, the SPEC pane's
// scrolling and links, the trace view's inputs and the coach's marks.
#include <set>
#include <string>

#include "card/tickets/mission.h"
#include "game/bench/trace_view.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"

namespace Vesk::testing {
namespace {


class BenchPaint : public BenchHost {
 protected:
  Bench& OpenAt(std::int32_t stage) { return OpenAtStage(kLoopback, stage); }
  // Paints the Bench below a title row and above a status row.
  void PaintOn(Bench& bench) {
    Painter painter = MakePainter();
    bench.Paint(painter);
  }
  Painter MakePainter() {
    Painter painter = canvas.MakePainter();
    painter.area = {0, 1, 160, 48};
    return painter;
  }
  const Cell& At(std::int32_t column, std::int32_t row) const {
    return canvas.grid.cells[static_cast<std::size_t>(row * canvas.grid.columns + column)];
  }
  Canvas canvas{160, 50};
};

struct StageCase {
  std::int32_t stage;
  bool card;
  std::size_t testTabs;
  bool slotTabs;
  bool zoom;
  std::set<std::int32_t> buttons;
};

TEST_F(BenchPaint, EachStageRevealsItsPanesAndControls) {
  const StageCase cases[] = {
      {0, false, 0, false, false, {3, 6}},
      {1, true, 6, true, false, {1, 2, 3, 6}},
      {2, true, 6, true, true, {1, 2, 3, 4, 5, 6}},
      {3, true, 6, true, true, {1, 2, 3, 4, 5, 6}},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    Bench& bench = OpenAt(c.stage);
    PaintOn(bench);
    const std::string screen = canvas.All();
    for (const char* title : {" SPEC ", " FIRMWARE ", " LINE "}) EXPECT_NE(screen.find(title), std::string::npos) << title;
    EXPECT_EQ(screen.find(" CARD ") != std::string::npos, c.card) << screen;
    EXPECT_EQ(Stage(bench).testTabRects().size(), c.testTabs);
    EXPECT_EQ(Stage(bench).slotTabRects()[2].width == 3, c.slotTabs);
    EXPECT_EQ(Stage(bench).zoomInRect().width == 3, c.zoom);
    EXPECT_EQ(canvas.Row(Stage(bench).lineRect().y).find(" Whole ") != std::string::npos, c.zoom);
    EXPECT_EQ(Stage(bench).shownButtons(), c.buttons);
    EXPECT_EQ(Stage(bench).traceRect().x, Stage(bench).lineRect().x + 1);
    EXPECT_EQ(Stage(bench).traceRect().width, Stage(bench).lineRect().width - 2);
    EXPECT_EQ(Stage(bench).trace().simpleView, c.stage < 2);
  }
}

TEST_F(BenchPaint, WithThreeTicketsClosedTheGridShowsTheFourTitles) {
  Bench& bench = OpenAt(3);
  EXPECT_EQ(shell->progress().tickets.size(), 3u);
  PaintOn(bench);
  const std::string top = canvas.Row(1);
  const std::size_t spec = top.find(" SPEC ");
  const std::size_t firmware = top.find(" FIRMWARE ");
  const std::size_t card = top.find(" CARD ");
  ASSERT_NE(spec, std::string::npos) << top;
  ASSERT_NE(firmware, std::string::npos) << top;
  ASSERT_NE(card, std::string::npos) << top;
  EXPECT_LT(spec, 43u);
  EXPECT_GT(firmware, 43u);
  EXPECT_LT(firmware, 127u);
  EXPECT_GT(card, 127u);
  EXPECT_NE(canvas.Row(Stage(bench).lineRect().y).find(" LINE "), std::string::npos);
  EXPECT_EQ(Stage(bench).lineRect().y + Stage(bench).lineRect().height, 49);
}

TEST_F(BenchPaint, TestTabsShowTheirVerdictsAndZoomControlsTheirHover) {
  Bench& bench = OpenAt(2);
  Stage(bench).testStatus() = {TestStatus::Passed, TestStatus::Failed, TestStatus::NotRun,
                      TestStatus::NotRun, TestStatus::NotRun, TestStatus::NotRun};
  Stage(bench).selectedTest() = 2;
  PaintOn(bench);
  const Theme& theme = canvas.theme;
  const CellRect& passed = Stage(bench).testTabRects()[0];
  const Cell& check = At(passed.x + 2, passed.y);
  EXPECT_EQ(check.codePoint, U'\u221A');
  EXPECT_EQ(check.foreground, PackColor(theme.good));
  EXPECT_EQ(At(Stage(bench).testTabRects()[1].x + 1, passed.y).background, PackColor(theme.alert.background));
  EXPECT_EQ(At(Stage(bench).testTabRects()[2].x + 1, passed.y).background, PackColor(theme.window.selection.background));
  EXPECT_EQ(At(Stage(bench).testTabRects()[3].x + 1, passed.y).background, PackColor(theme.window.frameInactive.background));

  const CellRect zoomOut = Stage(bench).zoomOutRect();
  const CellRect& line = Stage(bench).lineRect();
  EXPECT_EQ(Stage(bench).zoomInRect().x, line.x + line.width - 15);
  EXPECT_EQ(zoomOut.x, line.x + line.width - 12);
  EXPECT_EQ(Stage(bench).wholeRect().x, line.x + line.width - 9);
  EXPECT_EQ(Stage(bench).wholeRect().width, 7);
  EXPECT_EQ(canvas.Row(Stage(bench).lineRect().y).substr(static_cast<std::size_t>(zoomOut.x), 3), " - ");
  Stage(bench).hasPointerCell() = true;
  Stage(bench).pointerCell() = {zoomOut.x + 1, zoomOut.y};
  PaintOn(bench);
  EXPECT_EQ(At(zoomOut.x + 1, zoomOut.y).background, PackColor(theme.window.selection.background));
  EXPECT_EQ(canvas.grid.statusHint, "Zoom out.");
  Stage(bench).pointerCell() = {Stage(bench).testTabRects()[1].x, Stage(bench).lineRect().y};
  PaintOn(bench);
  EXPECT_EQ(canvas.grid.statusHint, "Test 2: " + Stage(bench).mission()->tests[1].name + ".");
}

TEST_F(BenchPaint, TheSpecPaneJumpsToItsHintsAndStylesItsLinks) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  ASSERT_TRUE(Stage(bench).specScroll().barShown);
  EXPECT_EQ(Stage(bench).specScroll().first, 0);
  Stage(bench).specJump() = -3;
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).specJump(), 0);
  std::int32_t tips = 0;
  std::int32_t hints = 0;
  Stage(bench).BuildSpecRows(static_cast<std::uint32_t>(Stage(bench).specRect().width - 5), tips, hints);
  EXPECT_EQ(Stage(bench).specScroll().first, std::min(hints, Stage(bench).specScroll().MaxFirst()));
  // The Tips section with its four binder links.
  Stage(bench).specJump() = -2;
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).specScroll().first, std::min(tips, Stage(bench).specScroll().MaxFirst()));
  ASSERT_EQ(Stage(bench).specLinks().size(), 4u);
  const Theme& theme = canvas.theme;
  const CellRect link = Stage(bench).specLinks()[0].rect;
  EXPECT_EQ(Stage(bench).specLinks()[0].id, 200);
  EXPECT_EQ(At(link.x + 1, link.y).foreground, PackColor(theme.window.hotkey.foreground));
  Stage(bench).form().hoveredId = 201;
  PaintOn(bench);
  const CellRect hovered = Stage(bench).specLinks()[1].rect;
  EXPECT_EQ(At(hovered.x + 1, hovered.y).foreground, PackColor(theme.window.emphasis.foreground));
  EXPECT_EQ(canvas.grid.statusHint, "A binder page.");
}

TEST_F(BenchPaint, ARevealedHintIsScrolledIntoView) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  ASSERT_TRUE(Stage(bench).specScroll().barShown);
  ASSERT_EQ(Stage(bench).specScroll().first, 0);
  const std::size_t hints = Stage(bench).mission()->hints.size();
  ASSERT_GE(hints, 2u);
  for (std::uint32_t k = 0; k < hints && k < 3; ++k) {
    SCOPED_TRACE(k);
    Stage(bench).ApplyFormEvent(FormEvent{.id = 100 + k, .kind = FormEventKind::Activated});
    PaintOn(bench);
    std::int32_t tips = 0;
    std::int32_t hintsRow = 0;
    const std::vector<SpecRow> rows =
        Stage(bench).BuildSpecRows(static_cast<std::uint32_t>(Stage(bench).specRect().width - 5), tips, hintsRow);
    const auto rowOf = [&](auto&& match) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (match(rows[i])) return static_cast<std::int32_t>(i);
      }
      return -1;
    };
    const std::string number = std::to_string(k + 1) + ". ";
    const std::int32_t hint = rowOf([&](const SpecRow& row) { return row.text.starts_with(number); });
    ASSERT_GT(hint, hintsRow);
    const std::int32_t first = Stage(bench).specScroll().first;
    const std::int32_t height = Stage(bench).specScroll().rect.height;
    EXPECT_GE(hint, first);
    EXPECT_LT(hint, first + height);
    // The next hint's button comes into view with it.
    const std::int32_t button = rowOf([&](const SpecRow& row) { return row.item == 101 + k; });
    if (button >= 0) {
      EXPECT_LT(button, first + height);
    }
  }
}

TEST_F(BenchPaint, TheSpecPaneWrapsItsTextOncePerWidthNotOnEveryPaint) {
  Bench& bench = OpenAt(1);
  const tb::Mission* shipped = Stage(bench).mission();
  tb::Mission ticket = *shipped;
  Stage(bench).mission() = &ticket;
  const auto shows = [this](const char* text) { return canvas.All().find(text) != std::string::npos; };
  ticket.client = "Client Alpha";
  PaintOn(bench);
  EXPECT_TRUE(shows("Client Alpha"));
  // A changed text under the same width and state keeps the rows of the
  // first paint: they are not wrapped again.
  ticket.client = "Client Bravo";
  PaintOn(bench);
  EXPECT_TRUE(shows("Client Alpha"));
  // Another width wraps again, and so does a revealed hint.
  Painter narrower = MakePainter();
  narrower.area.width = 140;
  bench.Paint(narrower);
  EXPECT_TRUE(shows("Client Bravo"));
  ticket.client = "Client Charlie";
  Stage(bench).hintsShown() = 1;
  bench.Paint(narrower);
  EXPECT_TRUE(shows("Client Charlie"));
  Stage(bench).mission() = shipped;
}

TEST_F(BenchPaint, AMissingTicketShowsOneLineAndHidesTheEditor) {
  Start();
  Bench bench(*shell, "9-99-nowhere");
  Stage(bench).textRect() = {1, 1, 10, 10};
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(2).substr(1, 30), "Ticket not found: 9-99-nowhere");
  EXPECT_EQ(Stage(bench).textRect().width, 0);
  EXPECT_EQ(canvas.All().find(" SPEC "), std::string::npos);
}

TEST_F(BenchPaint, MarksSwapColoursOrTakeThoseOfTheFirstMarkedCharacter) {
  Bench& bench = OpenAt(1);
  Painter painter = MakePainter();
  const CellStyle plain = canvas.theme.window.body;
  const CellStyle text = canvas.theme.window.label;
  painter.PutText(10, 5, "   ", plain);
  painter.PutText(13, 5, "ab", text);
  Stage(bench).MarkCells(painter, {10, 5, 5, 2});
  EXPECT_EQ(At(10, 5).foreground, PackColor(plain.background));
  EXPECT_EQ(At(13, 5).background, PackColor(text.foreground));
  EXPECT_EQ(At(13, 5).flags & 5, 5);
  EXPECT_EQ(At(10, 6).flags & 4, 0);  // the first row only

  painter.PutText(10, 8, "   ", plain);
  painter.PutText(13, 8, "ab", text);
  Stage(bench).MarkCellsSolid(painter, {10, 8, 5, 1});
  for (std::int32_t c = 10; c < 15; ++c) {
    EXPECT_EQ(At(c, 8).foreground, PackColor(text.background)) << c;
    EXPECT_EQ(At(c, 8).background, PackColor(text.foreground)) << c;
  }
  painter.PutText(10, 9, "     ", plain);
  Stage(bench).MarkCellsSolid(painter, {10, 9, 5, 1});  // all blank: as MarkCells
  EXPECT_EQ(At(12, 9).background, PackColor(plain.foreground));
  // The modern look leaves the colours and lays a highlight panel over the row.
  canvas.grid.look = Look::Modern;
  const std::size_t shapes = canvas.grid.shapes.size();
  const std::uint32_t background = At(20, 12).background;
  Stage(bench).MarkCells(painter, {20, 12, 4, 1});
  EXPECT_EQ(At(20, 12).background, background);
  EXPECT_EQ(At(23, 12).flags & 0x105, 0x105);
  EXPECT_EQ(canvas.grid.shapes.size(), shapes + 1);
}

TEST_F(BenchPaint, TheCoachGhostAndMarksDrawOverTheEditor) {
  Bench& bench = OpenAt(1);
  testing::Stage(*shell).settings().motion = false;
  bench.SetEditorText("; Read a byte, send it back.\nrx");
  Stage(bench).coachStep() = 1;
  Stage(bench).ghostLine() = 2;
  Stage(bench).ghostText() = "rx a";
  PaintOn(bench);
  Painter painter = MakePainter();
  bench.PaintAboveEditor(painter);
  const Cell& ghost = At(Stage(bench).textRect().x + 2, Stage(bench).textRect().y + 1);
  EXPECT_EQ(ghost.codePoint, U' ');
  EXPECT_EQ(At(Stage(bench).textRect().x + 3, Stage(bench).textRect().y + 1).codePoint, U'a');
  EXPECT_EQ(ghost.foreground, PackColor(canvas.theme.editorGhost));
  EXPECT_EQ(UnpackColor(ghost.background).a, 0.0f);
  // The coach entry marks the RX lane's first byte while the ghost shows.
  EXPECT_EQ(Stage(bench).trace().receiveMark, 0);

  Stage(bench).coachStep() = 3;  // run
  PaintOn(bench);
  painter = MakePainter();
  const CellRect run = Stage(bench).buttonRects().at(3);
  const std::uint32_t before = At(run.x, run.y).foreground;
  bench.PaintAboveEditor(painter);
  EXPECT_EQ(At(run.x, run.y).background, before);
  EXPECT_EQ(Stage(bench).trace().receiveMark, -1);
}

}  // namespace
}  // namespace Vesk::testing
