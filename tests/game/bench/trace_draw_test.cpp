// The trace view drawn into a classic VGA grid from small tickets and their
// runs: lane names and byte texts, what each lane shows with and without a
// run, flagged bytes, grouping, host-message ends, timer spans, deadlines,
// the card's activity, the ruler marks, the cursor, the explanation, and the
// areas too small to draw in.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "game/bench/trace_view.h"
#include "tests/game/bench/run_fixture.h"

namespace Vesk {
namespace {

using testing::Bytes;
using testing::RunFixture;

constexpr std::string_view kDot = "\u00B7";
constexpr std::string_view kSquare = "\u25A0";

TEST(TraceLaneTest, LaneListsFollowTheFittedDevices) {
  struct Case {
    bool host;
    bool timer;
    std::vector<std::int32_t> lanes;
  };
  const Case cases[] = {
      {false, false, {0, 1, 2, 7}},
      {true, false, {0, 1, 2, 3, 4, 5, 7}},
      {false, true, {0, 1, 2, 6, 7}},
      {true, true, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    tb::Mission ticket;
    ticket.machine.host = c.host;
    ticket.machine.timer = c.timer;
    EXPECT_EQ(TraceLanesFor(ticket), c.lanes);
    EXPECT_EQ(TraceRowsNeeded(ticket), static_cast<std::int32_t>(c.lanes.size()) + 1);
  }
  const std::pair<std::string_view, std::string_view> texts[] = {
      {"SPEC TX", "SPEC TX: what the specification transmits."},
      {"TX", "TX: what the card transmitted."},
      {"RX", "RX: what the card received."},
      {"HOST IN", "HOST IN: what hin read."},
      {"HOST OUT", "HOST OUT: what the card delivered."},
      {"SPEC OUT", "SPEC OUT: what the host expects."},
      {"TIMER", "TIMER: the card's timer."},
      {"CARD", "CARD: what the card was doing."},
  };
  for (std::int32_t lane = 0; lane < 8; ++lane) {
    EXPECT_EQ(TraceLaneName(lane), texts[lane].first);
    EXPECT_EQ(TraceLaneHelp(lane), texts[lane].second);
  }
  for (const std::int32_t lane : {-1, 8}) {
    EXPECT_EQ(TraceLaneName(lane), "");
    EXPECT_EQ(TraceLaneHelp(lane), "");
  }
}

TEST(TraceLaneTest, ByteTexts) {
  EXPECT_EQ(TraceByteText(65), "$41 'A'");
  EXPECT_EQ(TraceByteText(32), "$20 ' '");
  EXPECT_EQ(TraceByteText(126), "$7E '~'");
  EXPECT_EQ(TraceByteText(31), "$1F");
  EXPECT_EQ(TraceByteText(127), "$7F");
  EXPECT_EQ(TraceByteText(-1), "$FF");
}

// A host-port ticket with a timer. The reference transmits A at tick 0 and B
// at 3, receives Q and R at 3 and 4 (a step labelled "Greeting" that asks
// for a reply by tick 44) and delivers H at 8. The player's run transmits A
// at 0 and B at 6; starts the timer at 1 for 10 ticks and again at 3 for 5,
// which runs out at 8; hin reads A at 9 and the message end at 10; hout H
// at 11; halts at 12.
struct HostTimerRun : RunFixture {
  HostTimerRun() : RunFixture({.host = true, .timer = true}) {
    tb::ScriptStep step;
    step.at = 3;
    step.bytes = Bytes("QR");
    step.label = "Greeting";
    step.reply_within = 40;
    mission.tests[0].rx.push_back(step);
    mission.tests[0].host.push_back({.at = 0, .bytes = Bytes("A")});
    Prepare("tx 65\nnop\nnop\ntx 66\nrx a\nrx b\nhin c\nhin c\nhout 72\nhalt\n");
  }
  static constexpr std::string_view kPlayer =
      "tx 65\ntmr 10\nnop\ntmr 5\nnop\nnop\ntx 66\nrx a\nrx b\nhin c\nhin c\nhout 72\nhalt\n";
  // Rows of the eight lanes in a rect at row 0, and the ruler below them.
  enum Row { SpecTx, Tx, Rx, HostIn, HostOut, SpecOut, Timer, Card, Ruler };

  void Draw(CellRect rect = {0, 0, 69, 9}) {
    Painter painter = MakePainter();
    DrawTraceView(view, painter, rect, theme.window, mission, 0, session.get(), history);
  }

  TraceView view;
};

TEST(TraceDrawTest, AFullRunFillsEveryLane) {
  HostTimerRun f;
  f.Run(HostTimerRun::kPlayer);
  ASSERT_EQ(f.session->Outcome(), tb::RunOutcome::Passed);
  f.view.SetTest(f.mission, 0);
  f.Draw();
  // Sixty cells hold sixty ticks: tick t lies in column 9 + t.
  EXPECT_EQ(f.view.zoom, 3);
  EXPECT_EQ(f.view.plot.x, 9);
  EXPECT_EQ(f.view.plot.width, 60);
  EXPECT_EQ(f.view.bar.y, 9);
  EXPECT_EQ(f.view.last, 12);

  using R = HostTimerRun::Row;
  EXPECT_EQ(f.Text(0, R::SpecTx, 9), "SPEC TX  ");
  EXPECT_EQ(f.Text(0, R::Card, 9), "CARD     ");
  EXPECT_TRUE(f.HasColours(0, R::HostIn, f.theme.lineHostIn, f.theme.window.body.background));
  EXPECT_TRUE(f.HasColours(0, R::Tx, f.theme.lineTx, f.theme.window.body.background));
  EXPECT_TRUE(f.HasColours(0, R::Timer, f.theme.timer, f.theme.window.body.background));
  EXPECT_EQ(f.Text(0, R::Ruler, 4), "TICK");

  EXPECT_EQ(f.Text(9, R::SpecTx, 5), "41 42");
  EXPECT_EQ(f.view.NoteAt(R::SpecTx, 13), "Specification: $42 'B' as byte 2. The reference sent it at tick 3.");
  EXPECT_TRUE(f.HasStyle(12, R::SpecTx, {f.theme.lineSpecTx, f.theme.window.body.background, false}));

  EXPECT_EQ(f.Text(15, R::Tx, 2), "42");
  EXPECT_TRUE(f.HasStyle(15, R::Tx, {f.theme.lineTx, f.theme.window.body.background, false}));
  EXPECT_EQ(f.view.NoteAt(R::Tx, 15), "Tick 6: transmitted $42 'B' as byte 2.");

  // Q and R arrive one column apart: Q is a square, R fits its digits.
  EXPECT_EQ(f.Text(12, R::Rx, 3), std::string(kSquare) + "52");
  EXPECT_EQ(f.view.NoteAt(R::Rx, 12), "Tick 3: received $51 'Q'.");

  EXPECT_EQ(f.Text(18, R::HostIn, 3), std::string(kSquare) + "-1");
  EXPECT_EQ(f.view.NoteAt(R::HostIn, 18), "Tick 9: hin read $41 'A'.");
  EXPECT_EQ(f.view.NoteAt(R::HostIn, 20), "Tick 10: hin read -1, the end of a message.");

  EXPECT_EQ(f.Text(20, R::HostOut, 2), "48");
  EXPECT_EQ(f.view.NoteAt(R::HostOut, 20), "Tick 11: delivered $48 'H' to the host.");
  EXPECT_EQ(f.Text(17, R::SpecOut, 2), "48");
  EXPECT_EQ(f.view.NoteAt(R::SpecOut, 17), "Specification: deliver $48 'H' to the host as byte 1.");

  // The second start cuts the first span; the second runs out at 8.
  EXPECT_EQ(f.Text(9, R::Timer, 10),
            std::string(kDot) + "\u251C\u2500\u251C\u2500\u2500\u2500\u2500\u2500 ");
  EXPECT_TRUE(f.HasStyle(11, R::Timer, {f.theme.timer, f.theme.window.body.background, false}));
  EXPECT_EQ(f.view.NoteAt(R::Timer, 11), "Timer started at tick 1 for 10 ticks.");
  EXPECT_EQ(f.view.NoteAt(R::Timer, 12), "Timer started at tick 3 for 5 ticks.");
  EXPECT_EQ(f.view.NoteAt(R::Timer, 18), "");

  // The reply deadline: from tick 4 to tick 44.
  EXPECT_EQ(f.Text(12, R::Tx, 1), "[");
  EXPECT_EQ(f.Text(55, R::Tx, 1), "]");
  EXPECT_TRUE(f.HasStyle(55, R::Tx, {f.theme.warn, f.theme.window.body.background, false}));
  EXPECT_EQ(f.view.NoteAt(R::Tx, 30), "Deadline: the reply to Greeting by tick 44.");
  EXPECT_EQ(f.view.NoteAt(R::Tx, 55), "Deadline: the reply to Greeting by tick 44.");
  EXPECT_EQ(f.view.NoteAt(R::Tx, 56), "");

  EXPECT_EQ(f.Text(9, R::Card, 1), "\u2588");
  EXPECT_EQ(f.view.NoteAt(R::Card, 9), "Tick 0: the card was running, line 1.");
  EXPECT_EQ(f.Text(21, R::Card, 2), "  ");  // halted at 12, nothing after
  EXPECT_EQ(f.view.NoteAt(R::Card, 22), "");

  // The far end's note on the ruler, and labels every ten ticks.
  EXPECT_EQ(f.Text(9, R::Ruler, 12), "0  \u25B2      10");
  EXPECT_EQ(f.Text(12, R::Ruler, 1), "\u25B2");
  EXPECT_TRUE(f.HasStyle(12, R::Ruler, {f.theme.window.dim.foreground, f.theme.window.body.background, false}));
  EXPECT_EQ(f.view.NoteAt(R::Ruler, 12), "Far end, tick 3: Greeting.");

  // The cursor stands on the last tick run, over every lane.
  for (std::int32_t row = 0; row < 8; ++row) EXPECT_TRUE(f.HasStyle(21, row, f.theme.traceCursor)) << row;
  EXPECT_FALSE(f.HasStyle(22, 0, f.theme.traceCursor));
  EXPECT_EQ(f.view.explanation, "");
}

TEST(TraceDrawTest, WithoutARunOnlyTheReferenceShows) {
  HostTimerRun f;
  f.view.SetTest(f.mission, 0);
  f.Run(HostTimerRun::kPlayer);
  f.Draw();
  f.session.reset();  // a paint after the run was dropped forgets its last tick
  f.history.Clear();
  f.Draw();
  using R = HostTimerRun::Row;
  EXPECT_EQ(f.view.last, -1);
  EXPECT_EQ(f.Text(9, R::SpecTx, 2), "41");
  EXPECT_TRUE(f.HasStyle(9, R::SpecTx, {f.theme.lineSpecTx, f.theme.window.body.background, false}));
  EXPECT_EQ(f.view.NoteAt(R::SpecTx, 9), "Specification: $41 'A' as byte 1. The reference sent it at tick 0.");
  EXPECT_EQ(f.Text(12, R::Rx, 1), kSquare);
  EXPECT_EQ(f.Text(17, R::SpecOut, 2), "48");
  EXPECT_EQ(f.Text(12, R::Ruler, 1), "\u25B2");
  for (const std::int32_t row : {R::Tx, R::HostIn, R::HostOut, R::Timer, R::Card}) {
    for (std::int32_t column = 9; column < 69; ++column) {
      const std::string cell = f.Text(column, row, 1);
      EXPECT_TRUE(cell == " " || cell == kDot) << row << "," << column << ": " << cell;
      EXPECT_EQ(f.view.NoteAt(row, column), "") << row << "," << column;
    }
    EXPECT_EQ(f.view.NoteAt(row, 2), TraceLaneHelp(TraceLanesFor(f.mission)[static_cast<std::size_t>(row)]));
    EXPECT_EQ(f.view.NoteAt(row, 8), TraceLaneHelp(TraceLanesFor(f.mission)[static_cast<std::size_t>(row)]));
  }
  for (std::int32_t column = 9; column < 69; ++column) EXPECT_FALSE(f.HasStyle(column, 0, f.theme.traceCursor));
}

TEST(TraceDrawTest, ATimerSpanStillRunningEndsAtTheCurrentTick) {
  HostTimerRun f;
  f.Run(HostTimerRun::kPlayer, 6);
  ASSERT_EQ(f.session->Tick(), 6u);
  f.view.SetTest(f.mission, 0);
  f.Draw();
  using R = HostTimerRun::Row;
  // Ticks 3 to 6 inclusive.
  EXPECT_EQ(f.Text(12, R::Timer, 5), "\u251C\u2500\u2500\u2500 ");
  EXPECT_EQ(f.view.NoteAt(R::Timer, 15), "Timer started at tick 3 for 5 ticks.");
  EXPECT_EQ(f.view.NoteAt(R::Timer, 16), "");
  // The SPEC TX byte the card owes next is strong, and so is the SPEC OUT
  // byte it owes the host.
  EXPECT_TRUE(f.HasStyle(12, R::SpecTx, {f.theme.lineSpecTx, f.theme.window.body.background, true}));
  EXPECT_FALSE(f.HasStyle(9, R::SpecTx, {f.theme.lineSpecTx, f.theme.window.body.background, true}));
  EXPECT_TRUE(f.HasStyle(17, R::SpecOut, {f.theme.lineSpecTx, f.theme.window.body.background, true}));
  // Before tick 3 the run has received nothing, whatever the reference did.
  f.Run(HostTimerRun::kPlayer, 2);
  f.Draw();
  EXPECT_EQ(f.Text(12, R::Rx, 2), "  ");
  EXPECT_EQ(f.view.NoteAt(R::Rx, 12), "");
}

TEST(TraceDrawTest, NotBeforeMarksRunOutsAndFaultyFarEndNotes) {
  HostTimerRun f;
  f.Run("tmr 2\nrx a, out\nnop\nout: nop\nhalt\n");
  std::int64_t runOut = -1;
  for (const tb::TraceEvent& entry : f.session->Trace()) {
    if (entry.kind == tb::TraceKind::Timeout) runOut = entry.tick;
  }
  ASSERT_GE(runOut, 0);
  // What a far end adds through its link: an earliest tick and a damaged byte.
  f.session->Expect(tb::WindowKind::NotBefore, 20, "the answer", 0);
  f.session->Narrate(30, "Line noise damaged the answer", 1);
  f.view.SetTest(f.mission, 0);
  f.Draw();
  using R = HostTimerRun::Row;
  const vx::Color& panel = f.theme.window.body.background;
  EXPECT_EQ(f.Text(28, R::Tx, 1), "[");
  EXPECT_TRUE(f.HasStyle(28, R::Tx, {f.theme.bad, panel, false}));
  EXPECT_EQ(f.view.NoteAt(R::Tx, 28), "Not before tick 20: the answer.");
  const std::int32_t column = f.view.ColumnOfTick(runOut);
  EXPECT_EQ(f.Text(column, R::Timer, 1), "!");
  EXPECT_TRUE(f.HasStyle(column, R::Timer, {panel, f.theme.warn, false}));
  EXPECT_EQ(f.view.NoteAt(R::Timer, column), "Tick " + std::to_string(runOut) + ": the timer ran out.");
  // The damaged byte's mark hides the ruler label of tick 30.
  EXPECT_EQ(f.Text(39, R::Ruler, 3), "\u25B2  ");
  EXPECT_TRUE(f.HasStyle(39, R::Ruler, {f.theme.bad, panel, false}));
  EXPECT_EQ(f.view.NoteAt(R::Ruler, 39), "Far end, tick 30: Line noise damaged the answer.");
  EXPECT_EQ(f.Text(49, R::Ruler, 2), "40");
  // Scrolled past it, the run-out leaves no mark, not even over the labels.
  f.view.start = runOut + 3;
  f.Draw();
  for (std::int32_t c = 0; c < 69; ++c) EXPECT_NE(f.Text(c, R::Timer, 1), "!") << c;
  // A not-before tick at the window's start puts no bracket over the labels;
  // one before the window has neither bracket nor note.
  f.view.start = 20;
  f.Draw();
  EXPECT_EQ(f.Text(0, R::Tx, 9), "TX       ");
  f.view.start = 21;
  f.Draw();
  EXPECT_EQ(f.view.NoteAt(R::Tx, 7), "TX: what the card transmitted.");
}

TEST(TraceDrawTest, AWrongOrExtraDeliveredByteIsFlagged) {
  using R = HostTimerRun::Row;
  const std::string head = "tx 65\ntmr 10\nnop\ntmr 5\nnop\nnop\ntx 66\nrx a\nrx b\nhin c\nhin c\n";
  HostTimerRun wrong;
  wrong.Run(head + "hout 73\nhalt\n");
  wrong.view.SetTest(wrong.mission, 0);
  wrong.Draw();
  EXPECT_EQ(wrong.Text(20, R::HostOut, 2), "49");
  EXPECT_TRUE(wrong.HasStyle(20, R::HostOut, wrong.theme.alert));
  HostTimerRun extra;
  extra.Run(head + "hout 72\nhout 73\nhalt\n");
  extra.view.SetTest(extra.mission, 0);
  extra.view.focus = 100;  // the cursor column away from the bytes
  extra.Draw();
  EXPECT_TRUE(extra.HasStyle(20, R::HostOut, {extra.theme.lineHostIn, extra.theme.window.body.background, false}));
  EXPECT_TRUE(extra.HasStyle(21, R::HostOut, extra.theme.alert));
}

TEST(TraceDrawTest, TimerSpansEndAtAStopOrARunOutAndStayInTheWindow) {
  using R = HostTimerRun::Row;
  const std::string tee = "\u251C";
  const std::string line = "\u2500";
  struct Case {
    const char* player;
    std::int32_t zoom;
    std::int64_t start;
    CellRect rect;
    std::int32_t column;
    std::string cells;  // the TIMER row from that column
  };
  const Case cases[] = {
      // Started at 0 for 10 ticks, stopped at 2.
      {"tmr 10\nnop\ntmr 0\nnop\nnop\nnop\nnop\nhalt\n", 3, 0, {0, 0, 69, 9}, 9, tee + line + line + "  "},
      // Started at 0 for 2 ticks, run out at 2, started again at 5.
      {"tmr 2\nnop\nnop\nnop\nnop\ntmr 2\nnop\nnop\nnop\nhalt\n", 3, 0, {0, 0, 69, 9}, 9,
       tee + line + line + "  " + tee + line + line},
      // Two ticks a cell from tick 4: a span that ran out at 3 is not drawn.
      {"tmr 3\nnop\nnop\nnop\nnop\nnop\nhalt\n", 4, 4, {0, 0, 69, 9}, 9, " "},
      // A span that starts where the window ends, in a plot one cell wider
      // than its fifteen ticks of four cells, is not drawn.
      {"nop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\nnop\ntmr 5\nnop\nhalt\n", 0, 0,
       {0, 0, 70, 9}, 69, " "},
      // A span begun before the window puts no tee over the labels; one
      // running past the window stops at the plot's edge.
      {"nop\ntmr 200\nnop\nnop\nnop\nnop\nnop\nhalt\n", 3, 4, {0, 0, 69, 9}, 0, "TIMER    " + line},
      {"tmr 200\nloop: jmp loop\n", 3, 0, {0, 0, 29, 9}, 28, line + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    HostTimerRun f;
    f.Run(c.player, 100);
    f.view.SetTest(f.mission, 0);
    f.view.fitPending = false;
    f.view.zoom = c.zoom;
    f.view.start = c.start;
    f.Draw(c.rect);
    EXPECT_EQ(f.Text(c.column, R::Timer, static_cast<std::int32_t>(Utf8ToUtf32(c.cells).size())), c.cells);
  }
}

TEST(TraceDrawTest, ADeadlineWiderThanTheViewCoversTheWholeTxRow) {
  HostTimerRun f;
  f.Run(HostTimerRun::kPlayer);
  f.view.SetTest(f.mission, 0);
  f.view.fitPending = false;
  f.view.zoom = 0;  // 15 ticks over 60 cells
  f.view.start = 20;
  f.Draw();
  for (std::int32_t column = 9; column < 69; ++column) {
    EXPECT_EQ(f.view.NoteAt(HostTimerRun::Tx, column), "Deadline: the reply to Greeting by tick 44.") << column;
    const std::string cell = f.Text(column, HostTimerRun::Tx, 1);
    EXPECT_TRUE(cell != "[" && cell != "]") << column;
  }
  // From tick 4 the opening bracket would fall on the labels: neither it nor
  // the note goes there.
  f.view.zoom = 3;
  f.view.start = 4;
  f.Draw();
  EXPECT_EQ(f.Text(0, HostTimerRun::Tx, 9), "TX       ");
  EXPECT_EQ(f.view.NoteAt(HostTimerRun::Tx, 8), "TX: what the card transmitted.");
  // Brackets whose columns lie past the plot are not drawn.
  f.view.start = 0;
  f.Draw({0, 0, 55, 9});  // ticks 0 to 45: the closing bracket would be at 55
  EXPECT_NE(f.Text(55, HostTimerRun::Tx, 1), "]");
  f.view.zoom = 0;
  f.Draw({0, 0, 14, 9});  // tick 0 only: the opening bracket would be at 24
  EXPECT_NE(f.Text(24, HostTimerRun::Tx, 1), "[");
  // Nor one whose tick lies before the window, though its column would fall inside the plot.
  f.view.zoom = 3;
  for (const std::int64_t start : {45, 46, 47}) {
    f.view.start = start;
    f.Draw();
    EXPECT_EQ(f.Text(9, HostTimerRun::Tx, 60).find(']'), std::string::npos) << start;
  }
}

TEST(TraceDrawTest, ByteGroupsAndTheLastColumnDrawAsSquares) {
  HostTimerRun f;
  f.view.SetTest(f.mission, 0);
  f.view.fitPending = false;
  f.view.zoom = 3;
  f.Draw({0, 0, 14, 9});  // five plot cells: ticks 0 to 4
  using R = HostTimerRun::Row;
  EXPECT_EQ(f.Text(12, R::SpecTx, 2), "42");  // the list's last byte, with room
  EXPECT_EQ(f.Text(12, R::Rx, 2), std::string(kSquare) + std::string(kSquare));  // R in the last column
  EXPECT_EQ(f.view.NoteAt(R::Rx, 13), "Tick 4: received $52 'R'.");

  // Two cells a tick: Q and R lie two columns apart, too close for Q's
  // digits; R, the list's last, has room for its own.
  f.view.zoom = 2;
  f.Draw();
  EXPECT_EQ(f.Text(15, R::Rx, 1), std::string(kSquare));
  EXPECT_EQ(f.Text(17, R::Rx, 2), "52");

  // Four ticks a column: both SPEC TX bytes fall into column 9.
  f.view.zoom = 5;
  f.Draw();
  EXPECT_EQ(f.Text(9, R::SpecTx, 2), std::string(kSquare) + " ");
  EXPECT_EQ(f.view.NoteAt(R::SpecTx, 9),
            "2 bytes here. Specification: $41 'A' as byte 1. The reference sent it at tick 0.");

  // Bytes before the window are not drawn, not even over the labels.
  f.view.zoom = 3;
  f.view.start = 5;
  f.Draw();
  EXPECT_EQ(f.Text(0, R::SpecTx, 9), "SPEC TX  ");
}

TEST(TraceDrawTest, ABlinkingMarkSwapsTheCoachedBytesColours) {
  HostTimerRun f;
  f.view.SetTest(f.mission, 0);
  f.view.specByteMark = 1;
  f.view.receiveMark = 0;
  f.view.hostInputMark = true;
  f.view.blinkOn = true;
  f.Draw();
  const vx::Color& panel = f.theme.window.body.background;
  EXPECT_TRUE(f.HasStyle(12, HostTimerRun::SpecTx, {panel, f.theme.lineSpecTx, false}));
  EXPECT_TRUE(f.HasStyle(9, HostTimerRun::SpecTx, {f.theme.lineSpecTx, panel, false}));
  EXPECT_TRUE(f.HasStyle(12, HostTimerRun::Rx, {panel, f.theme.lineRx, false}));
  EXPECT_TRUE(f.HasStyle(13, HostTimerRun::Rx, {f.theme.lineRx, panel, false}));  // the byte after it is not marked
  EXPECT_TRUE(f.HasColours(0, HostTimerRun::HostIn, panel, f.theme.lineHostIn));
  EXPECT_TRUE(f.HasColours(0, HostTimerRun::SpecTx, f.theme.lineSpecTx, panel));  // no other label blinks
  // Without its mark the HOST IN label does not blink either.
  f.view.hostInputMark = false;
  f.Draw();
  EXPECT_TRUE(f.HasColours(0, HostTimerRun::HostIn, f.theme.lineHostIn, panel));
  // Every label in its lane's colour; the CARD lane's is dim.
  using R = HostTimerRun::Row;
  const std::pair<R, vx::Color> labels[] = {
      {R::SpecTx, f.theme.lineSpecTx}, {R::Tx, f.theme.lineTx},          {R::Rx, f.theme.lineRx},
      {R::HostIn, f.theme.lineHostIn}, {R::HostOut, f.theme.lineHostIn}, {R::SpecOut, f.theme.lineSpecTx},
      {R::Timer, f.theme.timer},       {R::Card, f.theme.window.dim.foreground},
  };
  for (const auto& [row, colour] : labels) EXPECT_TRUE(f.HasColours(0, row, colour, panel)) << row;
  f.view.hostInputMark = true;
  // In the other phase the marked bytes keep their lane's colours.
  f.view.blinkOn = false;
  f.Draw();
  EXPECT_TRUE(f.HasColours(0, HostTimerRun::HostIn, f.theme.lineHostIn, panel));
  EXPECT_TRUE(f.HasStyle(12, HostTimerRun::SpecTx, {f.theme.lineSpecTx, panel, false}));
  EXPECT_TRUE(f.HasStyle(12, HostTimerRun::Rx, {f.theme.lineRx, panel, false}));
}

// A plain ticket (no host port, no timer): lanes SPEC TX, TX, RX, CARD.
struct PlainRun : RunFixture {
  enum Row { SpecTx, Tx, Rx, Card, Ruler };
  void Draw(CellRect rect = {0, 0, 69, 5}) {
    Painter painter = MakePainter();
    DrawTraceView(view, painter, rect, theme.window, mission, 0, session.get(), history);
  }
  TraceView view;
};

TEST(TraceDrawTest, WrongAndExtraBytesAreFlaggedAndRightOnesAreNot) {
  struct Case {
    std::string reference;
    std::string player;
    std::int32_t column;  // of the card's second byte
    bool flagged;
    std::string note;
  };
  const Case cases[] = {
      {"tx 65\ntx 66\nhalt\n", "tx 65\ntx 67\nhalt\n", 10, true,
       "Tick 1: transmitted $43 'C' as byte 2. The specification calls for $42 'B'."},
      {"tx 65\nhalt\n", "tx 65\nnop\nnop\ntx 66\nhalt\n", 12, true, "Tick 3: transmitted $42 'B'."},
      {"tx 65\ntx 66\nhalt\n", "nop\nnop\ntx 65\nnop\nnop\ntx 66\nhalt\n", 14, false,
       "Tick 5: transmitted $42 'B' as byte 2."},
  };
  for (const Case& c : cases) {
    PlainRun f;
    f.Prepare(c.reference);
    f.Run(c.player);
    f.view.SetTest(f.mission, 0);
    f.Draw();
    const CellStyle lane{f.theme.lineTx, f.theme.window.body.background, false};
    EXPECT_TRUE(f.HasStyle(c.column, PlainRun::Tx, c.flagged ? f.theme.alert : lane)) << c.player;
    EXPECT_EQ(f.view.NoteAt(PlainRun::Tx, c.column), c.note);
    EXPECT_EQ(f.session->Outcome(), c.flagged ? tb::RunOutcome::Failed : tb::RunOutcome::Passed) << c.player;
  }
}

TEST(TraceDrawTest, AGroupOfOneTickQuotesItsFirstBuiltByte) {
  PlainRun f;
  f.Prepare("tx 65\nhalt\n");
  std::vector<tb::LineByte>& sent = f.mission.reference_runs[0].tx;
  sent.clear();
  for (std::uint8_t i = 0; i < 40; ++i) sent.push_back({.tick = 2, .byte = static_cast<std::uint8_t>(0x30 + i)});
  f.view.SetTest(f.mission, 0);
  f.Draw();
  EXPECT_EQ(f.view.NoteAt(PlainRun::SpecTx, f.view.ColumnOfTick(2)).substr(0, 38),
            "40 bytes here. Specification: $30 '0' ");
}

TEST(TraceDrawTest, OneFlaggedByteColoursItsWholeGroup) {
  PlainRun f;
  f.Prepare("tx 65\ntx 66\ntx 67\nhalt\n");
  f.Run("tx 65\ntx 68\nhalt\n");
  f.view.SetTest(f.mission, 0);
  f.view.fitPending = false;
  f.view.zoom = 5;
  f.Draw();
  EXPECT_EQ(f.Text(9, PlainRun::Tx, 1), kSquare);
  EXPECT_TRUE(f.HasStyle(9, PlainRun::Tx, f.theme.alert));
  EXPECT_EQ(f.view.NoteAt(PlainRun::Tx, 9), "2 bytes here. Tick 0: transmitted $41 'A' as byte 1.");
  EXPECT_EQ(f.view.NoteAt(PlainRun::SpecTx, 9),
            "3 bytes here. Specification: $41 'A' as byte 1. The reference sent it at tick 0.");

  // A run that went on past its wrong byte (made without the reference, so
  // nothing stopped it): the flagged byte first in its group.
  PlainRun g;
  g.Prepare("tx 65\ntx 66\ntx 67\nhalt\n");
  g.program = tb::Assemble("tx 68\ntx 66\nhalt\n", g.mission.machine);
  g.session = std::make_unique<tb::Session>(g.mission, 0, &g.program, nullptr);
  while (g.history.Step(*g.session)) {
  }
  g.view.SetTest(g.mission, 0);
  g.view.fitPending = false;
  g.view.zoom = 5;
  g.view.focus = 100;  // the cursor column away from the group (the run did not fail)
  g.Draw();
  EXPECT_EQ(g.Text(9, PlainRun::Tx, 1), kSquare);
  EXPECT_TRUE(g.HasStyle(9, PlainRun::Tx, g.theme.alert));
  EXPECT_EQ(g.view.NoteAt(PlainRun::Tx, 9),
            "2 bytes here. Tick 0: transmitted $44 'D' as byte 1. The specification calls for $41 'A'.");
}

TEST(TraceDrawTest, TheFailureMarkHidesTheRulerLabelsUnderItAndBlinks) {
  PlainRun f;
  f.Prepare("tx 65\nhalt\n");
  f.Run("tx 65\nnop\nnop\nnop\nnop\nnop\nnop\nnop\ntx 66\nhalt\n");
  ASSERT_EQ(f.session->Failure().tick, 8u);
  f.view.SetTest(f.mission, 0);
  f.Draw();
  EXPECT_EQ(f.Text(9, PlainRun::Ruler, 22), "0       FAIL        20");
  EXPECT_TRUE(f.HasStyle(17, PlainRun::Ruler, f.theme.failMark));
  EXPECT_EQ(f.view.NoteAt(PlainRun::Ruler, 20), "Tick 8: " + f.session->Failure().message);
  // A failed run shows no cursor.
  EXPECT_FALSE(f.HasStyle(17, PlainRun::SpecTx, f.theme.traceCursor));
  // The cursor tick on the mark tells the failure after the column's other notes.
  f.view.SetFocus(8);
  f.Draw();
  const std::string told = f.view.explanation;
  EXPECT_TRUE(told.ends_with(". Tick 8: " + f.session->Failure().message)) << told;
  f.view.haltMark = true;
  f.Draw();
  EXPECT_TRUE(f.HasStyle(17, PlainRun::Ruler, {f.theme.failMark.background, f.theme.window.body.background, false}));
  // A window that ends before the failure carries no mark (six ticks here).
  f.view.zoom = 3;
  f.Draw({0, 0, 15, 5});
  EXPECT_EQ(f.Text(9, PlainRun::Ruler, 6), "0     ");
  EXPECT_EQ(f.view.NoteAt(PlainRun::Ruler, 11), "");
  // Near the plot's right edge the mark ends on it (ten ticks here).
  f.Draw({0, 0, 19, 5});
  EXPECT_EQ(f.Text(15, PlainRun::Ruler, 4), "FAIL");

  // A label that would end where the mark begins is hidden too.
  PlainRun g;
  g.Prepare("tx 65\nhalt\n");
  std::string player = "tx 65\n";
  for (int i = 0; i < 11; ++i) player += "nop\n";
  g.Run(player + "tx 66\nhalt\n");
  ASSERT_EQ(g.session->Failure().tick, 12u);
  g.view.SetTest(g.mission, 0);
  g.Draw();
  EXPECT_EQ(g.Text(9, PlainRun::Ruler, 22), "0           FAIL    20");

  // A run still going at tick 100 stretches the timeline to 12 ticks past it.
  PlainRun h;
  h.Prepare("tx 65\nhalt\n");
  h.Run("loop: jmp loop\n", 100);
  h.view.SetTest(h.mission, 0);
  h.Draw();
  EXPECT_EQ(h.view.length, 112);
}

// A ruler label may end on the plot's right edge, never past it.
TEST(TraceDrawTest, ARulerLabelMayEndOnThePlotsRightEdge) {
  PlainRun f;
  f.Prepare("tx 65\nhalt\n");
  f.view.SetTest(f.mission, 0);
  f.view.fitPending = false;
  f.view.zoom = 3;
  f.Draw({0, 0, 61, 5});
  ASSERT_EQ(f.view.plot.x + f.view.plot.width, 61);
  EXPECT_EQ(f.Text(49, PlainRun::Ruler, 12), "40        50");
  f.Draw({0, 0, 60, 5});
  EXPECT_EQ(f.Text(49, PlainRun::Ruler, 11), "40         ");
  // Eight-digit labels eight cells apart would touch: every other one is left out.
  f.view.zoom = 0;
  f.view.length = 20000000;
  f.view.start = 10000000;
  f.Draw({0, 0, 69, 5});
  EXPECT_EQ(f.Text(9, PlainRun::Ruler, 24), "10000000        10000004");
}

TEST(TraceDrawTest, TheCardLaneShowsTheHighestRankedStateOfEachColumn) {
  // A fault outranks running, running any waiting state (the transmitter,
  // the host, a byte), those a wait, and a wait a halt or an unknown state.
  const std::pair<std::uint8_t, std::int32_t> ranks[] = {{6, 6}, {0, 5}, {3, 4}, {2, 3}, {1, 2},
                                                         {4, 1}, {5, 0}, {7, 0}, {255, 0}};
  for (const auto& [state, rank] : ranks) EXPECT_EQ(TraceStateRank(state), rank) << static_cast<int>(state);
  PlainRun f;
  f.Prepare("tx 65\nhalt\n");
  f.history.tickStates = {0, 1, 6, 5, 5, 1, 0, 4, 1, 4, 2, 5, 5, 5, 5, 5, 4, 9};  // tick 8: host waiting outranks byte
  f.history.tickLines = {7, 7, 7, 7, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  f.view.SetTest(f.mission, 0);
  f.view.fitPending = false;
  f.view.zoom = 5;
  f.Draw();
  const vx::Color& panel = f.theme.window.body.background;
  struct Case {
    std::int32_t column;
    std::string glyph;
    vx::Color colour;
    std::string note;
  };
  const Case cases[] = {
      {9, "\u2588", f.theme.bad, "Ticks 0 to 3: the card was faulted, line 7."},
      {10, "\u2588", f.theme.window.body.foreground, "Ticks 4 to 7: the card was running."},
      {11, "\u2584", f.theme.lineHostIn, "Ticks 8 to 11: the card was waiting for the host, line 3."},
      {12, " ", f.theme.window.dim.foreground, "Ticks 12 to 15: the card was halted, line 3."},
      {13, "\u2591", f.theme.window.dim.foreground, "Ticks 16 to 19: the card was in a wait, line 3."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.Text(c.column, PlainRun::Card, 1), c.glyph) << c.column;
    EXPECT_TRUE(f.HasStyle(c.column, PlainRun::Card, {c.colour, panel, false})) << c.column;
    EXPECT_EQ(f.view.NoteAt(PlainRun::Card, c.column), c.note);
  }
  EXPECT_EQ(f.view.NoteAt(PlainRun::Card, 14), "");

  f.view.zoom = 3;
  f.Draw();
  EXPECT_EQ(f.Text(26, PlainRun::Card, 1), "\u2584");
  EXPECT_EQ(f.view.NoteAt(PlainRun::Card, 26), "Tick 17: the card was waiting, line 3.");
  EXPECT_EQ(f.view.NoteAt(PlainRun::Card, 11), "Tick 2: the card was faulted, line 7.");
  f.history.tickStates[5] = 3;
  f.Draw();
  EXPECT_TRUE(f.HasStyle(10, PlainRun::Card, {f.theme.lineRx, panel, false}));
  EXPECT_EQ(f.view.NoteAt(PlainRun::Card, 10), "Tick 1: the card was waiting for a byte, line 7.");
  EXPECT_TRUE(f.HasStyle(14, PlainRun::Card, {f.theme.lineTx, panel, false}));
  EXPECT_EQ(f.view.NoteAt(PlainRun::Card, 14), "Tick 5: the card was waiting for the transmitter.");
}

TEST(TraceDrawTest, ExplanationsFollowThePointerTheBarOrTheCursor) {
  HostTimerRun f;
  f.Run(HostTimerRun::kPlayer);
  f.view.SetTest(f.mission, 0);
  f.Draw();
  using R = HostTimerRun::Row;
  f.view.OnPointerMove({15, R::Tx});
  f.Draw();
  EXPECT_EQ(f.view.explanation, "Tick 6: transmitted $42 'B' as byte 2.");
  f.view.OnPointerMove({40, R::Rx});
  f.Draw();
  EXPECT_EQ(f.view.explanation, "Tick 31.");
  f.view.OnPointerMove({4, R::Rx});
  f.Draw();
  EXPECT_EQ(f.view.explanation, "RX: what the card received.");
  // The bar's thumb sits where the window lies in the timeline: a quarter in.
  HostTimerRun g;
  g.view.SetTest(g.mission, 0);
  g.Draw();
  g.view.length = 120;
  g.view.start = 30;
  g.Draw();
  EXPECT_EQ(g.Text(39, 9, 1), kSquare);
  // A cursor tick just before the window restyles nothing, not even the labels.
  g.view.zoom = 0;
  g.view.start = 10;
  g.view.focus = 9;
  g.Draw();
  for (std::int32_t c = 0; c < 9; ++c) EXPECT_FALSE(g.HasStyle(c, 0, g.theme.traceCursor)) << c;
  f.view.OnPointerMove({2, R::Ruler});
  f.Draw();
  EXPECT_EQ(f.view.explanation, "");  // the ruler's label cells explain nothing
  f.view.OnPointerMove({15, R::Tx});
  f.view.panning = true;
  f.Draw();
  EXPECT_EQ(f.view.explanation, "");  // nor does a cell under a pan
  f.view.panning = false;
  f.view.OnPointerMove({30, 9});
  f.Draw();
  EXPECT_EQ(f.view.explanation, "Ticks 0 to 59.");

  // With the pointer away, the cursor tick explains each note of its column once.
  f.view.OnPointerMove({80, 20});
  f.view.SetFocus(3);
  f.Draw();
  const std::string card = f.view.NoteAt(R::Card, 12);
  EXPECT_EQ(card.rfind("Tick 3: the card was ", 0), 0u) << card;
  EXPECT_EQ(f.view.explanation,
            "Specification: $42 'B' as byte 2. The reference sent it at tick 3. Deadline: the reply to Greeting by "
            "tick 44. Tick 3: received $51 'Q'. Timer started at tick 3 for 5 ticks. " +
                card + " Far end, tick 3: Greeting.");
  f.view.SetFocus(40);
  f.Draw();
  EXPECT_EQ(f.view.explanation, "Deadline: the reply to Greeting by tick 44.");
  f.view.SetFocus(59);
  f.Draw();
  EXPECT_EQ(f.view.explanation, "Tick 59.");

  // A note already told, even inside another one, is not told again: a
  // reply deadline named after the far end's note on the same column.
  HostTimerRun q;
  tb::ScriptStep quoting;
  quoting.at = 1;
  quoting.bytes = Bytes("Z");
  quoting.label = "Far end, tick 3: Greeting.";
  quoting.reply_within = 40;
  q.mission.tests[0].rx[0].reply_within = 0;
  q.mission.tests[0].rx.insert(q.mission.tests[0].rx.begin(), quoting);
  q.Run(HostTimerRun::kPlayer);
  q.view.SetTest(q.mission, 0);
  q.view.SetFocus(3);
  q.Draw();
  EXPECT_EQ(q.view.NoteAt(R::Ruler, 12), "Far end, tick 3: Greeting.");
  const std::string& told = q.view.explanation;
  EXPECT_NE(told.find("Deadline: the reply to Far end, tick 3: Greeting. by tick 41."), std::string::npos) << told;
  EXPECT_EQ(told.find("Far end, tick 3: Greeting."), told.rfind("Far end, tick 3: Greeting.")) << told;
}

TEST(TraceDrawTest, AtTheClosestLevelTheCursorIsFourCellsWide) {
  HostTimerRun f;
  f.Run(HostTimerRun::kPlayer);
  f.view.SetTest(f.mission, 0);
  f.view.fitPending = false;
  f.view.zoom = 0;
  f.view.SetFocus(2);
  f.Draw();
  const std::int32_t column = f.view.ColumnOfTick(2);
  EXPECT_EQ(column, 17);
  for (std::int32_t row = 0; row < 8; ++row) {
    for (std::int32_t c = column; c < column + 4; ++c) EXPECT_TRUE(f.HasStyle(c, row, f.theme.traceCursor));
    EXPECT_FALSE(f.HasStyle(column + 4, row, f.theme.traceCursor));
    EXPECT_FALSE(f.HasStyle(column - 1, row, f.theme.traceCursor));
  }
}

TEST(TraceDrawTest, AreasTooSmallOrTestsWithoutAReferenceStayBlank) {
  const CellRect rects[] = {{0, 0, 13, 9}, {0, 0, 40, 1}, {0, 0, 40, 9}};
  for (const CellRect& rect : rects) {
    HostTimerRun f;
    f.Run(HostTimerRun::kPlayer);
    const std::int32_t test = rect.width == 40 && rect.height == 9 ? 1 : 0;
    f.view.SetTest(f.mission, 0);
    f.view.hover = {2, 0};
    f.view.focus = 3;
    f.Draw();  // a full paint first: the blank one clears its plot and bar
    Painter painter = f.MakePainter();
    DrawTraceView(f.view, painter, rect, f.theme.window, f.mission, test, f.session.get(), f.history);
    for (std::int32_t row = 0; row < rect.height; ++row) {
      EXPECT_EQ(f.Text(0, row, rect.width), std::string(static_cast<std::size_t>(rect.width), ' '));
      EXPECT_TRUE(f.HasStyle(0, row, f.theme.window.body));
    }
    EXPECT_TRUE(f.view.notes.empty());
    EXPECT_EQ(f.view.explanation, "");
    EXPECT_EQ(f.view.plot.width, 0);
    EXPECT_EQ(f.view.bar.width, 0);
  }
}

TEST(TraceDrawTest, MoreLanesThanRowsScrollWithTheWheelOverTheLabels) {
  HostTimerRun f;
  f.view.SetTest(f.mission, 0);
  const CellRect rect{0, 0, 69, 5};
  f.Draw(rect);
  EXPECT_EQ(f.view.shownLanes, 4);
  EXPECT_EQ(f.view.laneCount, 8);
  EXPECT_EQ(f.Text(0, 3, 9), "HOST IN \u2193");
  EXPECT_EQ(f.Text(8, 0, 1), " ");
  EXPECT_EQ(f.Text(0, 4, 4), "TICK");

  EXPECT_TRUE(f.view.OnWheel({2, 1}, -120.0f));
  EXPECT_EQ(f.view.firstLane, 1);
  f.Draw(rect);
  EXPECT_EQ(f.Text(0, 0, 9), "TX      \u2191");
  EXPECT_EQ(f.Text(0, 3, 9), "HOST OUT\u2193");
  for (int i = 0; i < 6; ++i) f.view.OnWheel({2, 1}, -120.0f);
  EXPECT_EQ(f.view.firstLane, 4);
  f.Draw(rect);
  EXPECT_EQ(f.Text(0, 0, 9), "HOST OUT\u2191");
  EXPECT_EQ(f.Text(0, 3, 9), "CARD     ");
  EXPECT_EQ(f.view.NoteAt(2, 0), "TIMER: the card's timer.");
  f.view.OnWheel({2, 1}, 120.0f);
  EXPECT_EQ(f.view.firstLane, 3);
  // A first lane past the last full page is brought back to it.
  f.view.firstLane = 7;
  f.Draw(rect);
  EXPECT_EQ(f.view.firstLane, 4);
  EXPECT_EQ(f.Text(0, 3, 9), "CARD     ");
}

TEST(TraceDrawTest, TheModernLookThinsGridDotsBesideContent) {
  PlainRun f;
  f.grid.look = Look::Modern;
  tb::ScriptStep step;
  step.at = 18;
  step.bytes = Bytes("Q");
  f.mission.tests[0].rx.push_back(step);
  f.Prepare("rx a\nhalt\n");
  ASSERT_EQ(f.mission.reference_runs[0].arrivals.at(0).tick, 18u);
  f.view.SetTest(f.mission, 0);
  f.Draw();
  EXPECT_EQ(f.Text(27, PlainRun::Rx, 3), "51 ");
  EXPECT_EQ(f.Text(29, PlainRun::SpecTx, 1), kDot);
  EXPECT_EQ(f.Text(39, PlainRun::Rx, 1), kDot);
  // A no-break space beside the view is no content: the dot of tick 50 at
  // the plot's last column stays.
  f.grid.CellAt(60, PlainRun::SpecTx)->codePoint = 0x00A0;
  f.Draw({0, 0, 60, 5});
  EXPECT_EQ(f.Text(59, PlainRun::SpecTx, 1), kDot);
  // Not-before brackets two cells or one left of the dot of tick 20 and as
  // far right of the dot of tick 30 thin both.
  for (const std::int32_t away : {2, 1}) {
    SCOPED_TRACE(away);
    f.Run("rx a\nhalt\n");
    f.session->Expect(tb::WindowKind::NotBefore, static_cast<std::uint32_t>(21 - away), "one", 0);
    f.session->Expect(tb::WindowKind::NotBefore, static_cast<std::uint32_t>(31 + away), "two", 0);
    f.Draw();
    const std::string gap(static_cast<std::size_t>(away), ' ');
    EXPECT_EQ(f.Text(29 - away, PlainRun::Tx, away + 1), "[" + gap);
    EXPECT_EQ(f.Text(39, PlainRun::Tx, away + 1), gap + "[");
  }
}

}  // namespace
}  // namespace Vesk
