// The Bench's painting on a 160 x 50 classic VGA grid: the four panes by
// stage, the LINE pane's test tabs and zoom controls, the SPEC pane's
// scrolling and links, the trace view's inputs and the coach's marks.
#include <algorithm>
#include <set>
#include <string>

#include "card/tickets/mission.h"
#include "game/bench/trace_view.h"
#include "game/textmode/text.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"

namespace Vesk::testing {
namespace {


// Fixture for tests that paint a Bench and then read the grid back. Paint records the layout
// rectangles and the scroll state in the Bench, and Stage(bench) hands them out, so a test must
// paint before it can trust a rectangle. The canvas lives as long as the test, and its cells and
// status hint carry over from one paint to the next.
class BenchPaint : public BenchHost {
 protected:
  // Opens the loopback ticket. Tests that need another ticket call OpenAtStage themselves.
  Bench& OpenAt(std::int32_t stage) { return OpenAtStage(kLoopback, stage); }
  // Paints the Bench below a title row and above a status row.
  void PaintOn(Bench& bench) {
    // A fresh painter each time keeps a motion or clock value set by one test step from reaching
    // the next paint. Nothing is cleared here, so whatever the Bench does not draw over stays on
    // the grid.
    Painter painter = MakePainter();
    bench.Paint(painter);
  }
  Painter MakePainter() {
    Painter painter = canvas.MakePainter();
    // Rows 1 to 48 belong to the Bench, which leaves row 0 and row 49 of the 50 untouched. Row 1
    // is therefore the top frame of the panes.
    painter.area = {0, 1, 160, 48};
    return painter;
  }
  const Cell& At(std::int32_t column, std::int32_t row) const {
    // Cells lie row by row: column 5 of row 2 is cell 2 * 160 + 5 = 325. The position must be on
    // the grid, since a column of 160 would give the first cell of the next row.
    return canvas.grid.cells[static_cast<std::size_t>(row * canvas.grid.columns + column)];
  }
  Canvas canvas{160, 50};
};

// What one stage must show. The flags are compared with the outcome of a search or a width check,
// so a false demands that the control is absent, and the button ids are compared as a whole set,
// so an extra button fails as well as a missing one.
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
    EXPECT_EQ(screen.find("Not running") != std::string::npos, c.card);  // the inspector inside it
    EXPECT_EQ(Stage(bench).testTabRects().size(), c.testTabs);
    // A tab or zoom control on show is three cells wide, so its recorded width tells whether the
    // paint laid it out. The third slot tab stands for its row.
    EXPECT_EQ(Stage(bench).slotTabRects()[2].width == 3, c.slotTabs);
    EXPECT_EQ(Stage(bench).zoomInRect().width == 3, c.zoom);
    EXPECT_EQ(canvas.Row(Stage(bench).lineRect().y).find(" Whole ") != std::string::npos, c.zoom);
    EXPECT_EQ(Stage(bench).shownButtons(), c.buttons);
    // The trace fills the LINE pane between its side frames: one column in from the left, and two
    // columns narrower than the pane.
    EXPECT_EQ(Stage(bench).traceRect().x, Stage(bench).lineRect().x + 1);
    EXPECT_EQ(Stage(bench).traceRect().width, Stage(bench).lineRect().width - 2);
    // Stages 0 and 1 use the simple view, stages 2 and 3 the full one, the same step at which the
    // zoom controls appear.
    EXPECT_EQ(Stage(bench).trace().simpleView, c.stage < 2);
  }
}

TEST_F(BenchPaint, WithThreeTicketsClosedTheGridShowsTheFourTitles) {
  Bench& bench = OpenAt(3);
  EXPECT_EQ(shell->progress().tickets.size(), 3u);
  PaintOn(bench);
  // The three upper panes share their top frame row, so one row of text holds three titles. The
  // offset of a title in that string serves as its column, checked against the pane borders near
  // columns 43 and 127.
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
  // The area starts at row 1 and is 48 rows high, so the LINE pane must end just before row 49
  // with no gap above the status row.
  EXPECT_EQ(Stage(bench).lineRect().y + Stage(bench).lineRect().height, 49);
}

TEST_F(BenchPaint, TestTabsShowTheirVerdictsAndZoomControlsTheirHover) {
  Bench& bench = OpenAt(2);
  // With the selection below, the first four tabs take four different looks in one paint: passed,
  // failed, selected and plain. The selected tab is one that has not run, so no verdict colour
  // competes with the selection colour.
  Stage(bench).testStatus() = {TestStatus::Passed, TestStatus::Failed, TestStatus::NotRun,
                      TestStatus::NotRun, TestStatus::NotRun, TestStatus::NotRun};
  Stage(bench).selectedTest() = 2;
  PaintOn(bench);
  const Theme& theme = canvas.theme;
  const CellRect& passed = Stage(bench).testTabRects()[0];
  // The tab covers cells 0 to 2, so the tick is in its last cell.
  const Cell& check = At(passed.x + 2, passed.y);
  EXPECT_EQ(check.codePoint, U'\u221A');
  EXPECT_EQ(passed.width, 3);  // the tick's cell belongs to the tab
  EXPECT_EQ(check.foreground, PackColor(theme.good));
  EXPECT_EQ(At(Stage(bench).testTabRects()[1].x + 1, passed.y).background, PackColor(theme.alert.background));
  EXPECT_EQ(At(Stage(bench).testTabRects()[2].x + 1, passed.y).background, PackColor(theme.window.selection.background));
  EXPECT_EQ(At(Stage(bench).testTabRects()[3].x + 1, passed.y).background, PackColor(theme.window.frameInactive.background));

  const CellRect zoomOut = Stage(bench).zoomOutRect();
  const CellRect& line = Stage(bench).lineRect();
  // The controls sit side by side, counted from the right edge: zoom in starts at -15, zoom out
  // three cells later at -12, Whole at -9. Whole is seven cells wide and ends before -2, which
  // leaves two columns at the edge.
  EXPECT_EQ(Stage(bench).zoomInRect().x, line.x + line.width - 15);
  EXPECT_EQ(zoomOut.x, line.x + line.width - 12);
  EXPECT_EQ(Stage(bench).wholeRect().x, line.x + line.width - 9);
  EXPECT_EQ(Stage(bench).wholeRect().width, 7);
  EXPECT_EQ(canvas.Row(Stage(bench).lineRect().y).substr(static_cast<std::size_t>(zoomOut.x), 3), " - ");
  // The pointer position counts only while this flag is set, so a hover needs both values.
  // Dropping the flag further down ends the hover although the position is still stored.
  Stage(bench).hasPointerCell() = true;
  Stage(bench).pointerCell() = {zoomOut.x + 1, zoomOut.y};
  PaintOn(bench);
  EXPECT_EQ(At(zoomOut.x + 1, zoomOut.y).background, PackColor(theme.window.selection.background));
  EXPECT_EQ(canvas.grid.statusHint, "Zoom out.");
  // Tabs are indexed from 0 but named from 1, so index 1 must give the hint for Test 2.
  Stage(bench).pointerCell() = {Stage(bench).testTabRects()[1].x, Stage(bench).lineRect().y};
  PaintOn(bench);
  EXPECT_EQ(canvas.grid.statusHint, "Test 2: " + Stage(bench).mission()->tests[1].name + ".");
  // Off the controls the hint of the last paint is gone.
  Stage(bench).hasPointerCell() = false;
  // The hint is emptied by hand because it lives on the grid and outlasts a paint. Whatever is
  // found afterwards was written by the paint that follows.
  canvas.grid.statusHint.clear();
  PaintOn(bench);
  EXPECT_EQ(canvas.grid.statusHint.find("Test 2"), std::string::npos) << canvas.grid.statusHint;
  // Below stage 2 the zoom controls are gone, clicks included.
  SetStage(1);
  // The rectangles still hold the stage 2 layout at this point. The paint must reset them to zero
  // width, or the pointer could still hit controls that are no longer drawn.
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).zoomInRect().width, 0);
  EXPECT_EQ(Stage(bench).zoomOutRect().width, 0);
  EXPECT_EQ(Stage(bench).wholeRect().width, 0);
}

TEST_F(BenchPaint, TheSpecPaneJumpsToItsHintsAndStylesItsLinks) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  // The text has to be longer than the pane, otherwise there is nowhere to scroll and the jumps
  // below would prove nothing.
  ASSERT_TRUE(Stage(bench).specScroll().barShown);
  EXPECT_EQ(Stage(bench).specScroll().first, 0);
  // A negative jump is a request that the next paint carries out and then resets to 0: -3 goes to
  // the hints and -2 to the tips.
  Stage(bench).specJump() = -3;
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).specJump(), 0);
  std::int32_t tips = 0;
  std::int32_t hints = 0;
  // BuildSpecRows takes the wrap width and returns the rows, storing the row of each section in
  // its two out parameters. The 5 columns taken off are the left frame and a blank, then a blank,
  // the scroll bar and the right frame.
  Stage(bench).BuildSpecRows(static_cast<std::uint32_t>(Stage(bench).specRect().width - 5), tips, hints);
  // A section near the end cannot reach the top of the pane. With the hints at row 30 and a
  // largest first row of 24, the scroll stops at 24.
  EXPECT_EQ(Stage(bench).specScroll().first, std::min(hints, Stage(bench).specScroll().MaxFirst()));
  // The Tips section with its four binder links.
  Stage(bench).specJump() = -2;
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).specScroll().first, std::min(tips, Stage(bench).specScroll().MaxFirst()));
  EXPECT_EQ(Stage(bench).specScroll().selected, Stage(bench).specScroll().first);
  ASSERT_EQ(Stage(bench).specLinks().size(), 4u);
  const Theme& theme = canvas.theme;
  const CellRect link = Stage(bench).specLinks()[0].rect;
  EXPECT_EQ(Stage(bench).specLinks()[0].id, 200);
  const std::vector<SpecRow> rows =
      Stage(bench).BuildSpecRows(static_cast<std::uint32_t>(Stage(bench).specRect().width - 5), tips, hints);
  // A link row carries the id of its form control in item, which is how the row text is matched to
  // the rectangle. The ids run on from 200 in the order of the links.
  const auto labelled = std::find_if(rows.begin(), rows.end(), [](const SpecRow& row) { return row.item == 200; });
  ASSERT_NE(labelled, rows.end());
  EXPECT_EQ(link.width, TextWidth(labelled->text) + 2);  // a blank either side of the label
  EXPECT_EQ(At(link.x + 1, link.y).foreground, PackColor(theme.window.hotkey.foreground));
  Stage(bench).form().hoveredId = 201;
  PaintOn(bench);
  const CellRect hovered = Stage(bench).specLinks()[1].rect;
  EXPECT_EQ(At(hovered.x + 1, hovered.y).foreground, PackColor(theme.window.emphasis.foreground));
  EXPECT_EQ(canvas.grid.statusHint, "A binder page.");
  // A focused link keeps the form's focus look unless the editor has the keys.
  Stage(bench).form().hoveredId = 0;
  Stage(bench).form().focusedId = 202;
  // A waiting coach prompt makes the form hide its focus, so the prompt is switched off before the
  // focus look is tested.
  Stage(bench).coachStep() = 0;
  const CellRect focused = Stage(bench).specLinks()[2].rect;
  testing::Stage(*shell).editorFocused() = false;
  PaintOn(bench);
  EXPECT_NE(At(focused.x + 1, focused.y).background, PackColor(theme.window.hotkey.background));
  testing::Stage(*shell).editorFocused() = true;
  PaintOn(bench);
  EXPECT_EQ(At(focused.x + 1, focused.y).background, PackColor(theme.window.hotkey.background));
  EXPECT_EQ(At(focused.x + 1, focused.y).foreground, PackColor(theme.window.hotkey.foreground));
}

TEST_F(BenchPaint, TheSpecRowsAreWrappedBesideTheScrollBar) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  const CellRect spec = Stage(bench).specRect();
  std::int32_t tips = 0;
  std::int32_t hints = 0;
  const std::vector<SpecRow> rows =
      Stage(bench).BuildSpecRows(static_cast<std::uint32_t>(spec.width - 5), tips, hints);
  std::int32_t compared = 0;
  // The pane is not scrolled yet, so row r of the list is painted r rows below the top frame. Rows
  // past the inner height, which is the pane less its two frame rows, are not on screen.
  for (std::size_t r = 0; r < rows.size() && static_cast<std::int32_t>(r) < spec.height - 2; ++r) {
    const SpecRow& row = rows[r];
    // Links and hint buttons are left out because they are controls, a link for one having a blank
    // before its label. A byte with the top bit set belongs to a multi-byte UTF-8 character, for
    // which the byte count of the text no longer equals its columns.
    if (row.kind == static_cast<std::uint32_t>(SpecRowKind::BinderLink) ||
        row.kind == static_cast<std::uint32_t>(SpecRowKind::HintButton) ||
        std::any_of(row.text.begin(), row.text.end(), [](char c) { return (c & 0x80) != 0; })) {
      continue;
    }
    const std::int32_t y = spec.y + 1 + static_cast<std::int32_t>(r);
    // One cell more than the text is compared and must be blank, which catches leftovers or a
    // longer row behind the text.
    EXPECT_EQ(canvas.Row(y).substr(static_cast<std::size_t>(spec.x + 2), row.text.size() + 1), row.text + " ") << r;
    if (row.text.empty()) continue;
    const Theme& theme = canvas.theme;
    const CellStyle& style = row.kind == static_cast<std::uint32_t>(SpecRowKind::Client)    ? theme.window.emphasis
                             : row.kind == static_cast<std::uint32_t>(SpecRowKind::Heading) ? theme.window.label
                             : row.kind == static_cast<std::uint32_t>(SpecRowKind::Fact)    ? theme.window.dim
                                                                                            : theme.window.body;
    EXPECT_EQ(At(spec.x + 2, y).foreground, PackColor(style.foreground)) << r << " " << row.text;
    ++compared;
  }
  // Guards against a loop that skipped nearly all rows and so passed without checking anything.
  EXPECT_GT(compared, 5);
  // The pointer scrolls the rows right of the link column.
  EXPECT_EQ(Stage(bench).specScroll().rect.x, spec.x + 2);
  // Starting at spec.x + 2 and three columns narrower than the pane, the scroll area ends at
  // spec.x + spec.width - 2. It takes in the scroll bar's column but not the frame.
  EXPECT_EQ(Stage(bench).specScroll().rect.width, spec.width - 3);
  // Scrolled anywhere, the rows stay inside the frame.
  const std::int32_t bottom = spec.y + spec.height - 1;
  for (std::int32_t first = 0; first < 6; ++first) {
    Stage(bench).specScroll().first = first;
    PaintOn(bench);
    for (std::int32_t c = spec.x + 1; c < spec.x + spec.width - 1; ++c) {
      // The bottom frame is one repeated character between its corners, so comparing each cell
      // with the one beside the right corner shows up a text row that was drawn over it.
      EXPECT_EQ(At(c, bottom).codePoint, At(spec.x + spec.width - 2, bottom).codePoint) << first << " " << c;
    }
  }
  // The scroll bar's thumb follows the scroll.
  const auto bar = [&] {
    std::u32string column;
    for (std::int32_t r = spec.y + 1; r < bottom; ++r) column += static_cast<char32_t>(At(spec.x + spec.width - 2, r).codePoint);
    return column;
  };
  Stage(bench).specScroll().first = 0;
  PaintOn(bench);
  const std::u32string top = bar();
  Stage(bench).specScroll().first = Stage(bench).specScroll().MaxFirst();
  PaintOn(bench);
  EXPECT_NE(bar(), top);
}

TEST_F(BenchPaint, ASpecPaneTooNarrowForTextDrawsOnlyItsBox) {
  Bench& bench = OpenAt(0);
  Painter painter = MakePainter();
  painter.area.width = 45;  // a narrow layout: 40 editor columns, 5 for the SPEC pane
  bench.Paint(painter);
  const CellRect spec = Stage(bench).specRect();
  // At this width the wrap width is 5 - 5 = 0, so there is no column left for text.
  ASSERT_EQ(spec.width, 5);
  for (std::int32_t r = spec.y + 1; r < spec.y + spec.height - 1; ++r) {
    EXPECT_EQ(canvas.Row(r).substr(static_cast<std::size_t>(spec.x + 1), 3), "   ") << r;
  }
  EXPECT_TRUE(Stage(bench).specLinks().empty());
}

TEST_F(BenchPaint, AJumpToASectionThatIsNotThereKeepsTheScroll) {
  // A short area, so that the shortened text still needs the scroll bar.
  const auto paintShort = [this](Bench& bench) {
    Painter painter = MakePainter();
    painter.area.height = 20;
    bench.Paint(painter);
  };
  for (const std::int32_t jump : {-3, -2}) {  // the hints, the tips
    SCOPED_TRACE(jump);
    Bench& bench = OpenAt(1);
    // The section is removed from a copy, and the Bench is pointed at it before the first paint
    // here, because a paint keeps its wrapped rows while width and state stay the same. The tips
    // need both the note and the binder emptied.
    tb::Mission ticket = *Stage(bench).mission();
    if (jump == -3) ticket.hints.clear();
    if (jump == -2) {
      ticket.note.clear();
      ticket.binder.clear();
    }
    const tb::Mission* shipped = Stage(bench).mission();
    Stage(bench).mission() = &ticket;
    paintShort(bench);
    ASSERT_TRUE(Stage(bench).specScroll().barShown);
    // A scroll other than 0 is needed, or a wrong jump to the top would go unnoticed.
    Stage(bench).specScroll().first = 2;
    Stage(bench).specJump() = jump;
    paintShort(bench);
    EXPECT_EQ(Stage(bench).specScroll().first, 2);
    // The request is used up even though it found no section, so it cannot take effect on a later
    // paint.
    EXPECT_EQ(Stage(bench).specJump(), 0);
    // The copy dies at the end of this pass, so the Bench must get its own ticket back first.
    Stage(bench).mission() = shipped;
  }
}

TEST_F(BenchPaint, TheSpecScrollIsClampedToItsPages) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  const ListScroll& scroll = Stage(bench).specScroll();
  ASSERT_TRUE(scroll.barShown);
  // The last page starts where the remaining rows just fill the pane: 40 rows in a height of 30
  // would give 10. The reference above follows the live scroll, so it shows the value after each
  // clamp.
  const std::int32_t last = scroll.count - scroll.rect.height;
  for (const auto& [first, clamped] : {std::pair{-3, 0}, std::pair{last + 5, last}}) {
    Stage(bench).specScroll().first = first;
    PaintOn(bench);
    EXPECT_EQ(scroll.first, clamped) << first;
  }
}

TEST_F(BenchPaint, ASpecPaneWithNoRowInsideLeavesItsScrollAlone) {
  Bench& bench = OpenAt(1);
  Painter painter = MakePainter();
  painter.area.height = 6;  // a four-row LINE pane leaves two rows: the SPEC pane's frame
  bench.Paint(painter);
  ASSERT_EQ(Stage(bench).specRect().height, 2);
  // With an inner height of zero the paint must not work out a scroll at all, so the count stays
  // at its initial 0.
  EXPECT_EQ(Stage(bench).specScroll().count, 0);
  EXPECT_FALSE(Stage(bench).specScroll().barShown);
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
    // Sends the form event straight to the Bench, as if the button of hint k had been pressed.
    // Button ids start at 100, so the first hint is 100 and the button for the second is 101.
    Stage(bench).ApplyFormEvent(FormEvent{.id = 100 + k, .kind = FormEventKind::Activated});
    PaintOn(bench);
    std::int32_t tips = 0;
    std::int32_t hintsRow = 0;
    const std::vector<SpecRow> rows =
        Stage(bench).BuildSpecRows(static_cast<std::uint32_t>(Stage(bench).specRect().width - 5), tips, hintsRow);
    // Gives the index of the first row that matches, or -1 if none does. The rows were built at
    // the painted width, so an index can be compared with the scroll position.
    const auto rowOf = [&](auto&& match) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (match(rows[i])) return static_cast<std::int32_t>(i);
      }
      return -1;
    };
    const std::string number = std::to_string(k + 1) + ". ";
    const std::int32_t hint = rowOf([&](const SpecRow& row) { return row.text.starts_with(number); });
    // Requires the numbered line to come after the heading of the hints, so a numbered line higher
    // up in the ticket cannot stand in for it.
    ASSERT_GT(hint, hintsRow);
    const std::int32_t first = Stage(bench).specScroll().first;
    const std::int32_t height = Stage(bench).specScroll().rect.height;
    EXPECT_GE(hint, first);
    EXPECT_LT(hint, first + height);
    // The next hint's button comes into view with it.
    const std::int32_t button = rowOf([&](const SpecRow& row) { return row.item == 101 + k; });
    // After the last hint there is no further button, the index is -1 and the check falls away.
    if (button >= 0) {
      EXPECT_LT(button, first + height);
    }
  }
}

TEST_F(BenchPaint, TheSpecPaneWrapsItsTextOncePerWidthNotOnEveryPaint) {
  Bench& bench = OpenAt(1);
  const tb::Mission* shipped = Stage(bench).mission();
  // An editable copy lets the test change the client name behind the Bench's back. The name on
  // screen then tells whether a paint wrapped the text again or reused its rows.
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
  // The width stays at that of the paint before, so the revealed hint alone must cause the new
  // wrap.
  Stage(bench).hintsShown() = 1;
  bench.Paint(narrower);
  EXPECT_TRUE(shows("Client Charlie"));
  // So does closing the ticket, whose rows then carry the best figures.
  ticket.client = "Client Delta";
  testing::Stage(*shell).progress().tickets[Stage(bench).ticketId()] =
      tb::TicketProgress{.solved = true, .ticks = 4321, .lines = 7};
  bench.Paint(narrower);
  EXPECT_TRUE(shows("Client Delta"));
  std::int32_t tips = 0;
  std::int32_t hints = 0;
  // A width of 200 keeps the line with the best figures in one row, so it can be compared whole.
  // The 4321 ticks must come out with a thousands separator.
  const std::vector<SpecRow> rows = Stage(bench).BuildSpecRows(200, tips, hints);
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                          [](const SpecRow& row) { return row.text == "Best 4,321 ticks, 7 lines."; }));
  // The copy is local to this test, so the Bench is given its own ticket back before the copy
  // goes.
  Stage(bench).mission() = shipped;
}

TEST_F(BenchPaint, AMissingTicketShowsOneLineAndHidesTheEditor) {
  Start();
  Bench bench(*shell, "9-99-nowhere");
  // Starts from a text area that is not empty, so that a width of 0 afterwards proves that the
  // paint reset it.
  Stage(bench).textRect() = {1, 1, 10, 10};
  Painter earlier = MakePainter();
  earlier.PutText(5, 20, "stale text", canvas.theme.window.body);
  PaintOn(bench);
  EXPECT_EQ(canvas.All().find("stale text"), std::string::npos);
  // The message is exactly 30 characters long and starts in column 1 of the second row of the
  // area.
  EXPECT_EQ(canvas.Row(2).substr(1, 30), "Ticket not found: 9-99-nowhere");
  EXPECT_EQ(Stage(bench).textRect().width, 0);
  EXPECT_EQ(canvas.All().find(" SPEC "), std::string::npos);
}

// One coach prompt and the trace marks it must produce. For the two byte marks -1 means no mark,
// while 0 is a real one, the first byte.
struct TraceMarkCase {
  const char* ticket;
  std::int32_t prompt;
  bool unmarked;  // the ticket's coach entry names no part
  std::int32_t specByte;
  std::int32_t receive;
  bool hostInput;
  bool halt;
};

TEST_F(BenchPaint, TheCoachPromptPointsTheTraceAtItsPart) {
  const TraceMarkCase cases[] = {
      {kLoopback, 1, false, -1, 0, false, false},              // ghost, "rx"
      {kLoopback, 1, true, 3, -1, false, false},               // ghost, no mark
      {"1-01-carrier-check", 1, false, 3, -1, false, false},   // ghost, "spec-tx"
      {"1-03-uplink", 1, false, -1, -1, true, false},          // ghost, "host-in"
      {kLoopback, 2, false, 3, -1, false, false},              // byte
      {kLoopback, 4, false, -1, -1, false, true},              // halt
      {kLoopback, 10, false, -1, -1, true, false},             // limit
      {kLoopback, 3, false, -1, -1, false, false},             // run
      // Another prompt leaves each part unmarked, whatever the entry's mark.
      {kLoopback, 3, true, -1, -1, false, false},
      {"1-01-carrier-check", 3, false, -1, -1, false, false},
      {"1-03-uplink", 3, false, -1, -1, false, false},
  };
  for (const TraceMarkCase& c : cases) {
    SCOPED_TRACE(std::string(c.ticket) + " prompt " + std::to_string(c.prompt));
    Bench& bench = OpenAtStage(c.ticket, 1);
    if (c.unmarked) testing::Stage(*shell).coaching()[c.ticket].mark.clear();
    Stage(bench).coachStep() = c.prompt;
    // A byte other than 0 makes the SPEC mark recognisable as the coach's byte. For the ghost
    // prompt with the "rx" mark the paint gives receive 0 and SPEC -1; with the mark cleared it
    // gives receive -1 and SPEC 3.
    Stage(bench).coachByte() = 3;
    PaintOn(bench);
    EXPECT_EQ(Stage(bench).trace().specByteMark, c.specByte);
    EXPECT_EQ(Stage(bench).trace().receiveMark, c.receive);
    EXPECT_EQ(Stage(bench).trace().hostInputMark, c.hostInput);
    EXPECT_EQ(Stage(bench).trace().haltMark, c.halt);
  }
  // The marks blink with the caret.
  Bench& bench = OpenAtStage(kLoopback, 1);
  for (const double clock : {0.1, 0.4}) {
    Painter painter = MakePainter();
    // The clock matters only with motion on; the tests that want steady marks turn it off. At 0.1
    // the marks are lit, at 0.4 they are past the 0.267 limit and dark.
    painter.motion = true;
    painter.clock = clock;
    bench.Paint(painter);
    EXPECT_EQ(Stage(bench).trace().blinkOn, clock < 0.267) << clock;
  }
}

TEST_F(BenchPaint, TheTraceUnderThePointerExplainsItselfOnTheStatusLine) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  const CellRect trace = Stage(bench).traceRect();
  // The hover is placed from the rectangle of the first paint, and the second paint works out the
  // explanation for it.
  Stage(bench).trace().hover = {trace.x + trace.width - 4, trace.y};
  canvas.grid.statusHint.clear();
  PaintOn(bench);
  // Two empty strings would be equal, so the explanation must be shown to hold text before it is
  // compared.
  ASSERT_FALSE(Stage(bench).trace().explanation.empty());
  EXPECT_EQ(canvas.grid.statusHint, Stage(bench).trace().explanation);
}

TEST_F(BenchPaint, MarksSwapColoursOrTakeThoseOfTheFirstMarkedCharacter) {
  Bench& bench = OpenAt(1);
  Painter painter = MakePainter();
  const CellStyle plain = canvas.theme.window.body;
  const CellStyle text = canvas.theme.window.label;
  painter.PutText(10, 5, "   ", plain);
  painter.PutText(13, 5, "ab", text);
  // MarkCells swaps the colours of each cell on its own: the blanks at 10 to 12 keep the body pair
  // and the letters at 13 and 14 the label pair, each reversed. The area is two rows high to show
  // that the second is ignored.
  Stage(bench).MarkCells(painter, {10, 5, 5, 2});
  EXPECT_EQ(At(10, 5).foreground, PackColor(plain.background));
  EXPECT_EQ(At(13, 5).background, PackColor(text.foreground));
  EXPECT_EQ(At(13, 5).flags & 5, 5);
  EXPECT_EQ(At(10, 6).flags & 4, 0);  // the first row only

  painter.PutText(10, 8, "   ", plain);
  painter.PutText(13, 8, "ab", text);
  // MarkCellsSolid looks for the first character that is not blank, here the "a" in column 13, and
  // gives its swapped colours to all five cells, so the blanks before it change to the label pair
  // too.
  Stage(bench).MarkCellsSolid(painter, {10, 8, 5, 1});
  for (std::int32_t c = 10; c < 15; ++c) {
    EXPECT_EQ(At(c, 8).foreground, PackColor(text.background)) << c;
    EXPECT_EQ(At(c, 8).background, PackColor(text.foreground)) << c;
  }
  painter.PutText(10, 9, "     ", plain);
  Stage(bench).MarkCellsSolid(painter, {10, 9, 5, 1});  // all blank: as MarkCells
  EXPECT_EQ(At(12, 9).background, PackColor(plain.foreground));
  // Marks flag even cells never written, and ask for a repaint.
  canvas.grid.dirty = false;
  Stage(bench).MarkCells(painter, {30, 20, 2, 1});
  EXPECT_EQ(At(30, 20).flags & 5, 5);
  EXPECT_TRUE(canvas.grid.dirty);
  painter.PutText(32, 21, "x", text);
  Stage(bench).MarkCellsSolid(painter, {30, 21, 4, 1});
  EXPECT_EQ(At(30, 21).flags & 5, 5);
  // A row that starts left of the grid marks the cells on it.
  painter.PutText(1, 22, "x", text);
  Stage(bench).MarkCellsSolid(painter, {-2, 22, 5, 1});
  EXPECT_EQ(At(0, 22).background, PackColor(text.foreground));
  // The modern look leaves the colours and lays a highlight panel over the row.
  canvas.theme = MakeLookTheme(Monitor::Vga, Look::Modern);
  canvas.grid.look = Look::Modern;
  // The panel is counted against the shapes already on the grid, and the new one is then read from
  // the end of the list.
  const std::size_t shapes = canvas.grid.shapes.size();
  const std::uint32_t background = At(20, 12).background;
  Stage(bench).MarkCells(painter, {20, 12, 4, 1});
  EXPECT_EQ(At(20, 12).background, background);
  EXPECT_EQ(At(23, 12).flags & 0x105, 0x105);
  EXPECT_EQ(canvas.grid.shapes.size(), shapes + 1);
  // Its fill lies a little over a quarter of the way from the tint to the accent.
  const vx::Color& tint = canvas.theme.Palette(PaletteEntry::TintAccent);
  const vx::Color& accent = canvas.theme.Palette(PaletteEntry::Accent);
  const PanelShape& shape = canvas.grid.shapes.back();
  // For example, a tint of 0.2 and an accent of 0.7 give 0.2 + 0.5 * 0.28 = 0.34.
  EXPECT_NEAR(shape.fill.r, tint.r + (accent.r - tint.r) * 0.28f, 1e-4f);
  EXPECT_NEAR(shape.fill.g, tint.g + (accent.g - tint.g) * 0.28f, 1e-4f);
  EXPECT_NEAR(shape.fill.b, tint.b + (accent.b - tint.b) * 0.28f, 1e-4f);
  EXPECT_EQ(shape.border.r, accent.r);
  EXPECT_EQ(shape.border.g, accent.g);
  EXPECT_EQ(shape.border.b, accent.b);
}

// The control a coach prompt points at: PaintAboveEditor recolours its cells.
struct MarkCase {
  std::int32_t prompt;
  const char* target;  // "run", "verify", "step", "tab 2", "gutter", "register", "" for none
  std::int32_t line = 2;  // the coach's line
};

TEST_F(BenchPaint, EachCoachPromptMarksItsOwnControl) {
  const MarkCase cases[] = {
      {3, "run"}, {5, "verify"}, {8, "step"}, {7, "tab 2"}, {9, "gutter"}, {6, "register"}, {2, ""}, {1, ""},
      {9, "", 0},  // a line that is not shown marks no gutter row
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE("prompt " + std::to_string(c.prompt));
    Bench& bench = OpenAt(1);
    bench.SetEditorText("rx a\ntx a\nnop\n");
    Stage(bench).coachStep() = c.prompt;
    Stage(bench).coachLine() = c.line;
    // Without this the ghost prompt would draw its text over the editor and change cells that the
    // comparison expects untouched.
    Stage(bench).ghostText().clear();
    PaintOn(bench);
    // Taken between the two paints, so every difference found later was made by PaintAboveEditor.
    const std::vector<Cell> before = canvas.grid.cells;
    Painter painter = MakePainter();
    painter.motion = false;
    bench.PaintAboveEditor(painter);
    // Stays empty for a case without a target. No cell lies in it, so the loop then demands that
    // the whole grid is unchanged.
    CellRect expected{};
    const std::string target = c.target;
    if (target == "run") expected = Stage(bench).buttonRects().at(3);
    if (target == "verify") expected = Stage(bench).buttonRects().at(6);
    if (target == "step") expected = Stage(bench).buttonRects().at(2);
    if (target == "tab 2") expected = Stage(bench).testTabRects().at(1);
    if (target == "register") expected = Stage(bench).inspector().registerRows[0];  // the coach's "a"
    if (target == "gutter") {
      const CellRect gutter = Stage(bench).gutterRect();
      expected = {gutter.x, gutter.y + 1, gutter.width - 1, 1};  // line 2 on the second text row
    }
    for (std::int32_t r = 0; r < canvas.grid.rows; ++r) {
      for (std::int32_t col = 0; col < canvas.grid.columns; ++col) {
        const auto i = static_cast<std::size_t>(r * canvas.grid.columns + col);
        // A mark shows as a change of either colour. Comparing all cells for equality with the
        // expected area catches a mark that is missing, too small or too large, or on the wrong
        // control.
        const bool marked = canvas.grid.cells[i].foreground != before[i].foreground ||
                            canvas.grid.cells[i].background != before[i].background;
        EXPECT_EQ(marked, CellInRect(expected, {col, r})) << col << "," << r;
      }
    }
    if (target == "register") {
      // A solid mark: every cell in the colours of the register's name, swapped.
      const Cell& name = before[static_cast<std::size_t>(expected.y * canvas.grid.columns + expected.x)];
      for (std::int32_t col = expected.x; col < expected.x + expected.width; ++col) {
        EXPECT_EQ(At(col, expected.y).background, name.foreground) << col;
      }
    }
    // Out of the caret's lit phase nothing is marked.
    PaintOn(bench);
    const std::vector<Cell> unlit = canvas.grid.cells;
    painter = MakePainter();
    painter.motion = true;
    painter.clock = 0.4;
    bench.PaintAboveEditor(painter);
    for (std::size_t i = 0; i < unlit.size(); ++i) ASSERT_EQ(canvas.grid.cells[i].background, unlit[i].background) << i;
  }
}

TEST_F(BenchPaint, TheRegisterPromptMarksNothingWhileTheCardPaneIsHidden) {
  Bench& bench = OpenAt(1);
  Stage(bench).coachStep() = 6;
  PaintOn(bench);  // wide: the CARD pane records its register rows
  // Makes sure there is an old register rectangle to be misled by. The narrow paint hides the
  // pane, and the prompt must not mark the place where the row used to be.
  ASSERT_GT(Stage(bench).inspector().registerRows[0].width, 0);
  Painter narrow = MakePainter();
  narrow.area.width = 99;  // narrow, with the SPEC pane beside the editor
  Stage(bench).sidePane() = 0;
  bench.Paint(narrow);
  ASSERT_EQ(Stage(bench).cardRect().width, 0);
  const std::vector<Cell> before = canvas.grid.cells;
  Painter painter = MakePainter();
  painter.motion = false;
  bench.PaintAboveEditor(painter);
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(canvas.grid.cells[i].background, before[i].background) << i;
}

TEST_F(BenchPaint, ARegisterPromptWhoseEntryNamesNoRegisterMarksNothing) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);  // wide: the CARD pane records its register rows
  // The pane is on show here, so a missing mark can only be due to the register name and not to a
  // hidden pane.
  ASSERT_GT(Stage(bench).cardRect().width, 0);
  // The coach entry changed under a register prompt.
  shell->FindCoach(kLoopback)->register_name = "e";
  Stage(bench).coachStep() = 6;
  PaintOn(bench);
  const std::vector<Cell> before = canvas.grid.cells;
  Painter painter = MakePainter();
  painter.motion = false;
  bench.PaintAboveEditor(painter);
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(canvas.grid.cells[i].background, before[i].background) << i;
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
  // A ghost longer than the text area stops at its right edge.
  Stage(bench).ghostText() = "rx a" + std::string(200, 'x');
  PaintOn(bench);
  painter = MakePainter();
  bench.PaintAboveEditor(painter);
  const CellRect text = Stage(bench).textRect();
  EXPECT_EQ(At(text.x + text.width - 1, text.y + 1).codePoint, U'x');
  EXPECT_NE(At(text.x + text.width, text.y + 1).codePoint, U'x');
  // Without a ghost line there is no ghost, on the first row or any other.
  Stage(bench).ghostLine() = 0;
  PaintOn(bench);
  painter = MakePainter();
  bench.PaintAboveEditor(painter);
  EXPECT_NE(At(text.x + text.width - 1, text.y).codePoint, U'x');
  EXPECT_NE(At(text.x + text.width - 1, text.y + 1).codePoint, U'x');
  Stage(bench).ghostLine() = 2;
  Stage(bench).ghostText() = "rx a";
  // The coach entry marks the RX lane's first byte while the ghost shows.
  EXPECT_EQ(Stage(bench).trace().receiveMark, 0);

  Stage(bench).coachStep() = 3;  // run
  PaintOn(bench);
  painter = MakePainter();
  const CellRect run = Stage(bench).buttonRects().at(3);
  // The mark swaps the colours, so the old foreground must turn up as the background.
  const std::uint32_t before = At(run.x, run.y).foreground;
  bench.PaintAboveEditor(painter);
  EXPECT_EQ(At(run.x, run.y).background, before);
  EXPECT_EQ(Stage(bench).trace().receiveMark, -1);
  EXPECT_NE(At(Stage(bench).textRect().x + 3, Stage(bench).textRect().y + 1).codePoint, U'a');  // no ghost
  // With the editor hidden nothing is drawn over it.
  PaintOn(bench);
  painter = MakePainter();
  // Emptied after the paint, since painting lays out the text area again. The run prompt is still
  // active, yet even its button must stay unmarked.
  Stage(bench).textRect() = {};
  bench.PaintAboveEditor(painter);
  EXPECT_EQ(At(run.x, run.y).foreground, before);
  // The form hides its focus while the coach waits, until the focus is shown.
  EXPECT_TRUE(Stage(bench).form().focusHidden);
  Stage(bench).focusShown() = true;
  PaintOn(bench);
  EXPECT_FALSE(Stage(bench).form().focusHidden);
  Stage(bench).focusShown() = false;
  Stage(bench).coachStep() = 0;
  // With no prompt waiting the focus is visible again, although focusShown is off.
  PaintOn(bench);
  EXPECT_FALSE(Stage(bench).form().focusHidden);
}

}  // namespace
}  // namespace Vesk::testing
