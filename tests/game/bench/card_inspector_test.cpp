// The card inspector drawn into a classic VGA grid: every section without a
// run, the receive-buffer and RAM cut-offs, narrow panels, the change
// highlights and their fading, the state, position, timer, call stack and
// host lines of runs stepped tick by tick.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "game/bench/card_inspector.h"
#include "tests/game/bench/run_fixture.h"

namespace Vesk {
namespace {

using testing::Bytes;

struct Inspector : testing::RunFixture {
  explicit Inspector(testing::Devices devices = {}) : RunFixture(devices, 60, 40) {}

  // Draws with the run when one was started, else without.
  void Draw(CellRect rect = {0, 0, 28, 40}, double clock = 0.0) {
    Painter painter = MakePainter(clock);
    CardInspectorPanel(state, painter, rect, theme.window, mission, session.get(), clock);
  }
  void Step(std::int32_t ticks = 1) {
    for (std::int32_t i = 0; i < ticks; ++i) history.Step(*session);
  }
  // Row text of the panel's usable width in a 28-wide box (columns 1 to 26).
  std::string Row(std::int32_t row) const { return Text(1, row, 26); }

  CardInspectorState state;
};

// The text followed by blanks up to width cells.
std::string Pad(std::string text, std::int32_t width = 26) {
  const std::int32_t cells = TextWidth(text);
  if (cells < width) text.append(static_cast<std::size_t>(width - cells), ' ');
  return text;
}

// A heading of a 26-cell panel with its note right-aligned.
std::string Heading(std::string_view title, std::string_view note) {
  return Pad(std::string(title), 26 - TextWidth(note)) + std::string(note);
}

// A register row of a 26-cell panel: the name from offset 1, the value from
// offset 6 and the decimal value ending at offset 25.
std::string Reg(std::string_view name, std::string_view value, std::string_view decimal) {
  const std::string text = Pad(" " + std::string(name), 6) + std::string(value);
  return Pad(text, 26 - TextWidth(decimal)) + std::string(decimal);
}

TEST(CardInspectorTest, WithoutARunTheFittedCardShowsEmptyValues) {
  Inspector f({.host = true, .timer = true});
  f.mission.machine.crc = true;
  f.mission.machine.clock = true;
  f.mission.tests[0].host.push_back({.at = 0, .bytes = Bytes("A")});
  f.Draw();
  const std::string rows[] = {
      "Registers",
      Reg("a", "$0000", "0"),
      Reg("b", "$0000", "0"),
      Reg("c", "$0000", "0"),
      Reg("d", "$0000", "0"),
      Reg("crc", "$FFFF", "-1"),
      Reg("clk", "$0000", "0"),
      Reg("rxn", "$0000", "0"),
      "",
      "State",
      "Not running",
      "Timer off",
      "",
      Heading("Receive buffer", "16 bytes"),
      " \u00B7\u00B7 \u00B7\u00B7 \u00B7\u00B7 \u00B7\u00B7 \u00B7\u00B7 \u00B7\u00B7 \u00B7\u00B7 \u00B7\u00B7",
      " 8 more not shown",
      "",
      "Host",
      " 1 message in test 1",
      "",
      Heading("RAM", "16 cells"),
      " 0 0000 0000 0000 0000",
      " 4 0000 0000 0000 0000",
      " 8 0000 0000 0000 0000",
      "12 0000 0000 0000 0000",
      "",
  };
  for (std::size_t row = 0; row < std::size(rows); ++row) {
    EXPECT_EQ(f.Row(static_cast<std::int32_t>(row)), Pad(rows[row])) << row;
  }
  const BoxStyle& box = f.theme.window;
  EXPECT_TRUE(f.HasStyle(1, 0, box.label));
  EXPECT_TRUE(f.HasStyle(2, 1, box.dim));   // name
  EXPECT_TRUE(f.HasStyle(7, 1, box.dim));   // value without a run
  EXPECT_TRUE(f.HasStyle(19, 13, box.dim));  // note
  EXPECT_EQ(f.state.registerRows[0].x, 2);
  EXPECT_EQ(f.state.registerRows[0].y, 1);
  EXPECT_EQ(f.state.registerRows[0].width, 10);
  EXPECT_EQ(f.state.registerRows[4].y, 5);
  EXPECT_EQ(f.state.ramValues.size(), 16u);
  EXPECT_TRUE(f.HasStyle(4, 21, box.dim)) << "a fresh RAM cell is no change";
  // Another RAM size refills the vectors.
  f.mission.machine.ram = 4;
  f.Draw();
  EXPECT_EQ(f.state.ramValues.size(), 4u);
  EXPECT_EQ(f.state.ramChanged.size(), 4u);
}

TEST(CardInspectorTest, RegistersNotFittedAreSkippedAndTheirRowsEmpty) {
  Inspector f;
  f.mission.machine.registers = 0x5;  // a and c
  f.state.registerRows[1] = {5, 5, 5, 1};
  f.Draw();
  EXPECT_EQ(f.Row(1), (Reg("a", "$0000", "0")));
  EXPECT_EQ(f.Row(2), (Reg("c", "$0000", "0")));
  EXPECT_EQ(f.Row(3), (Reg("rxn", "$0000", "0")));
  EXPECT_EQ(f.state.registerRows[1].width, 0);
  EXPECT_EQ(f.state.registerRows[4].width, 0);
  EXPECT_EQ(f.state.registerRows[2].y, 2);
}

TEST(CardInspectorTest, ReceiveBufferRowsWithAndWithoutRam) {
  for (const std::int32_t ram : {16, 0}) {
    Inspector f;
    f.mission.machine.host = false;
    f.mission.machine.ram = ram;
    f.mission.machine.rx_buffer = 20;
    tb::ScriptStep step;
    step.at = 1;
    step.bytes = Bytes("QRSTUVWXYZ");  // one a tick from tick 1
    f.mission.tests[0].rx.push_back(step);
    f.Prepare("rx a\nrx a\nhalt\n");
    std::string slow;
    for (int i = 0; i < 12; ++i) slow += "nop\n";
    f.Run(slow + "rx a\nhalt\n", 11);
    ASSERT_EQ(f.session->RxBuffer().size(), 10u);
    f.Draw();
    // Registers (heading, four, rxn, blank), state (heading, line),
    // position, blank.
    EXPECT_EQ(f.Row(5), (Reg("rxn", "$000A", "10")));
    EXPECT_EQ(f.Row(6), Pad("")) << "ram " << ram;
    EXPECT_EQ(f.Row(11), Pad(Heading("Receive buffer", "20 bytes")));
    const std::string dots = "\u00B7\u00B7";
    EXPECT_EQ(f.Row(12), Pad(" 51 52 53 54 55 56 57 58"));
    EXPECT_TRUE(f.HasStyle(2, 12, {f.theme.lineRx, f.theme.window.body.background, false}));
    if (ram > 0) {
      EXPECT_EQ(f.Row(13), Pad(" 12 more not shown")) << "counted in cells, whatever is waiting";
    } else {
      std::string second = " 59 5A";
      for (int i = 0; i < 6; ++i) second += " " + dots;
      EXPECT_EQ(f.Row(13), Pad(second));
      EXPECT_EQ(f.Row(14), Pad(" 4 more not shown"));
      EXPECT_EQ(f.Row(16), Pad("")) << "no RAM section";
    }
  }
}

TEST(CardInspectorTest, RamRowsStopWithTheLineOfCellsNotShown) {
  struct Case {
    std::int32_t height;
    std::vector<std::string> rows;  // from the RAM heading
    std::int32_t cells = 16;
  };
  // Without devices the RAM heading lands on row 14; a row holds 4 cells.
  const Case cases[] = {
      {14, {}},
      {15, {}},
      {16, {Heading("RAM", "16 cells"), " cells 0 to 15 not shown"}},
      {17, {Heading("RAM", "16 cells"), " 0 0000 0000 0000 0000", " cells 4 to 15 not shown"}},
      {19,
       {Heading("RAM", "16 cells"), " 0 0000 0000 0000 0000", " 4 0000 0000 0000 0000", " 8 0000 0000 0000 0000",
        "12 0000 0000 0000 0000"}},
      {16, {Heading("RAM", "5 cells"), " cells 0 to 4 not shown"}, 5},
      {16, {Heading("RAM", "4 cells"), " 0 0000 0000 0000 0000"}, 4},
  };
  for (const Case& c : cases) {
    Inspector f;
    f.mission.machine.host = false;
    f.mission.machine.ram = c.cells;
    f.Draw({0, 0, 28, c.height});
    EXPECT_EQ(f.Row(10), Pad(Heading("Receive buffer", "16 bytes")));
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(f.Row(14 + static_cast<std::int32_t>(i)), Pad(c.rows[i])) << c.height << " row " << i;
    }
    if (c.rows.empty()) {
      EXPECT_EQ(f.Row(14), Pad("")) << c.height;
    }
    // Nothing below the panel.
    EXPECT_EQ(f.Row(c.height), Pad("")) << c.height;
    // A panel that ends above the RAM section leaves its last values alone.
    EXPECT_EQ(f.state.ramValues.size(), c.height > 14 ? static_cast<std::size_t>(c.cells) : 0u) << c.height;
  }
}

TEST(CardInspectorTest, CellsPerRowFollowThePanelWidth) {
  // A 24-wide box (w = 22): (22 + 1) / 3 = 7 receive-buffer cells and
  // (22 - 3) / 5 = 3 RAM cells per row.
  Inspector f;
  f.mission.machine.host = false;
  f.Draw({0, 0, 24, 40});
  std::string dots;
  for (int i = 0; i < 7; ++i) dots += " \u00B7\u00B7";
  EXPECT_EQ(f.Text(1, 11, 22), Pad(dots, 22));
  EXPECT_EQ(f.Text(1, 12, 22), Pad(" 9 more not shown", 22));
  EXPECT_EQ(f.Text(1, 15, 22), Pad(" 0 0000 0000 0000", 22));
  EXPECT_EQ(f.Text(1, 16, 22), Pad(" 3 0000 0000 0000", 22));
  // One column more and the heading's note fits exactly.
  f.Draw({0, 0, 25, 40});
  EXPECT_EQ(f.Text(1, 10, 23), "Receive buffer 16 bytes");
  // A 22-wide box (w = 20): (20 + 1) / 3 = 7 cells, the last one ending in
  // the rectangle's last column.
  Inspector g;
  g.mission.machine.host = false;
  g.Draw({0, 0, 22, 40});
  EXPECT_EQ(g.Text(1, 11, 21), dots);
  EXPECT_EQ(g.Text(1, 12, 20), Pad(" 9 more not shown", 20));
  // A 52-wide box (w = 50): (50 - 3) / 5 = 9 RAM cells, capped at 8.
  Inspector h;
  h.mission.machine.host = false;
  h.Draw({0, 0, 52, 40});
  EXPECT_EQ(h.Text(1, 14, 3), "RAM");
  EXPECT_EQ(h.Text(1, 16, 2), " 8");
}

TEST(CardInspectorTest, AReceiveBufferOfNoBytesShowsOneCell) {
  Inspector f;
  f.mission.machine.host = false;
  f.mission.machine.rx_buffer = 0;
  f.Draw();
  EXPECT_EQ(f.Row(10), Heading("Receive buffer", "1 byte"));
  EXPECT_EQ(f.Row(11), Pad(" \u00B7\u00B7"));
  EXPECT_EQ(f.Row(12), Pad(""));
}

TEST(CardInspectorTest, NothingIsDrawnOnTheRowBelowAShortPanel) {
  struct Case {
    std::int32_t height;
    const char* cutOff;  // the first row that falls below the panel
  };
  // Three rows end inside the registers; eight leave no room for the State
  // heading, so its line is cut off too.
  const Case cases[] = {{3, "register c"}, {8, "the state line"}};
  for (const Case& c : cases) {
    Inspector f;
    f.mission.machine.host = false;
    f.Draw({0, 0, 28, c.height});
    EXPECT_EQ(f.Row(c.height), Pad("")) << c.cutOff;
  }
  Inspector f;
  f.Draw({0, 0, 28, 3});
  EXPECT_EQ(f.state.registerRows[2].width, 0) << "register c has no row to be clicked";
}

TEST(CardInspectorTest, ANarrowPanelLeavesTheDecimalColumnEmpty) {
  Inspector f;
  f.mission.machine.crc = true;
  f.Draw({0, 0, 14, 40});
  EXPECT_EQ(f.Text(1, 5, 12), " crc  $FFFF ");
  EXPECT_EQ(f.At(13, 5).flags, 0);  // never written
  EXPECT_EQ(f.state.registerRows[4].width, 10);
  EXPECT_EQ(f.Text(1, 11, 12), "Receive buff");  // the note no longer fits
  // A box with no usable width draws no register row wider than nothing.
  f.Draw({0, 0, 2, 40});
  EXPECT_EQ(f.state.registerRows[0].y, 1);
  EXPECT_EQ(f.state.registerRows[0].width, 0);

  // However narrow the panel, a row holds at least one receive cell and one
  // RAM cell: (1 + 1) / 3 and (7 - 3) / 5 are both raised to 1.
  Inspector one;
  one.mission.machine.host = false;
  one.Draw({0, 0, 3, 40});
  EXPECT_EQ(one.Text(2, 11, 2), "\u00B7\u00B7");
  Inspector seven;
  seven.mission.machine.host = false;
  seven.Draw({0, 0, 9, 40});
  EXPECT_EQ(seven.Text(1, 15, 7), " 0 0000");
  EXPECT_EQ(seven.Text(1, 16, 7), " 1 0000");
}

// Clocks are binary fractions so that the 0.6 s comparisons are exact.
TEST(CardInspectorTest, ChangedRegistersAndCellsStayBrightForSixTenthsOfASecond) {
  Inspector f;
  f.mission.machine.host = false;
  f.mission.machine.clock = true;
  f.Prepare("halt\n");
  f.Run("mov a, 5\nmov a, 5\nmov [3], 7\nhalt\n", 1);
  const BoxStyle& box = f.theme.window;
  f.Draw({0, 0, 28, 40}, 0.5);
  EXPECT_EQ(f.Row(1), (Reg("a", "$0005", "5")));
  EXPECT_TRUE(f.HasStyle(7, 1, box.emphasis));
  EXPECT_TRUE(f.HasStyle(7, 2, box.body));
  EXPECT_TRUE(f.HasStyle(2, 1, box.emphasis));  // names are bright with a run
  EXPECT_EQ(f.Row(5), (Reg("clk", "$0001", "1")));
  EXPECT_TRUE(f.HasStyle(7, 5, box.body));
  f.Draw({0, 0, 28, 40}, 1.0);
  EXPECT_TRUE(f.HasStyle(7, 1, box.emphasis));
  f.Step();  // writes the same value again
  f.Draw({0, 0, 28, 40}, 1.125);
  EXPECT_TRUE(f.HasStyle(7, 1, box.body));
  EXPECT_TRUE(f.HasStyle(7, 5, box.body));  // clk changed but is never bright

  f.Step();  // RAM cell 3 becomes 7
  f.Draw({0, 0, 28, 40}, 2.0);
  const std::int32_t ramRow = 17;  // registers 7, state 2, position 1, blank 1, buffer 4, heading
  EXPECT_EQ(f.Row(ramRow), Pad(" 0 0000 0000 0000 0007"));
  EXPECT_TRUE(f.HasStyle(19, ramRow, box.emphasis));
  EXPECT_TRUE(f.HasStyle(4, ramRow, box.dim));  // zero cells in the info style
  f.Draw({0, 0, 28, 40}, 2.75);
  EXPECT_TRUE(f.HasStyle(19, ramRow, box.body));

  // A new run compares against the last values unless the state was reset.
  f.Run("mov a, 5\nhalt\n", 1);
  f.Draw({0, 0, 28, 40}, 20.0);
  EXPECT_TRUE(f.HasStyle(7, 1, box.body));
  f.state.Reset();
  EXPECT_TRUE(f.state.ramValues.empty());
  EXPECT_EQ(f.state.registerValues[4], 0xFFFF);
  f.Draw({0, 0, 28, 40}, 30.0);
  EXPECT_TRUE(f.HasStyle(7, 1, box.emphasis));

  f.Run("mov a, 5\nmov [3], 7\nhalt\n", 2);
  f.Draw({0, 0, 28, 40}, 35.0);

  // Drawn without a run, the empty values are no change.
  f.session.reset();
  f.Draw({0, 0, 28, 40}, 40.0);
  EXPECT_EQ(f.state.registerValues[0], 5);
  EXPECT_EQ(f.state.registerChanged[0], 30.0);
  EXPECT_EQ(f.state.ramValues[3], 7);
  EXPECT_EQ(f.state.ramChanged[3], 35.0);
}

TEST(CardInspectorTest, TheClockRowShowsTheTickModulo65536) {
  Inspector f;
  f.mission.machine.host = false;
  f.mission.machine.clock = true;
  f.mission.max_ticks = 70000;
  f.Prepare("tx 65\nhalt\n");  // owed forever, so the run goes on
  f.Run("spin: jmp spin\n", 65540);
  f.Draw({0, 0, 28, 40}, 5.0);
  EXPECT_EQ(f.Row(5), (Reg("clk", "$0004", "4")));
  EXPECT_TRUE(f.HasStyle(7, 5, f.theme.window.body));
  EXPECT_EQ(f.Row(8), Heading("State", "tick 65540"));
}

TEST(CardInspectorTest, StateAndPositionLines) {
  Inspector f;
  f.mission.machine.host = false;
  tb::ScriptStep step;
  step.at = 4;
  step.bytes = Bytes("Q");
  f.mission.tests[0].rx.push_back(step);
  f.Prepare("rx a\ntx a\nhalt\n");
  f.Run("nop\nrx a\ntx a\nhalt\n", 2);
  const BoxStyle& box = f.theme.window;
  f.Draw();
  EXPECT_EQ(f.Row(7), Heading("State", "tick 2"));
  EXPECT_EQ(f.Row(8), Pad("Waiting for a byte"));
  EXPECT_TRUE(f.HasStyle(1, 8, box.body));
  EXPECT_EQ(f.Row(9), Pad("Line 2, 1 instruction"));
  EXPECT_TRUE(f.HasStyle(1, 9, box.dim));
  f.Run("nop\nrx a\ntx a\nhalt\n", 1);
  f.Draw();
  EXPECT_EQ(f.Row(8), Pad("Running"));
  EXPECT_TRUE(f.HasStyle(1, 8, box.emphasis));

  f.Run("nop\nrx a\ntx a\nhalt\n");
  f.Draw();
  EXPECT_EQ(f.Row(8), Pad("Test passed"));
  EXPECT_TRUE(f.HasStyle(1, 8, {f.theme.good, box.body.background, false}));
  f.Run("tx 66\nhalt\n");
  f.Draw();
  EXPECT_EQ(f.Row(8), Pad("Test failed"));
  EXPECT_TRUE(f.HasStyle(1, 8, {f.theme.bad, box.body.background, false}));
  // A program without instructions has no position line.
  Inspector empty;
  empty.mission.machine.host = false;
  empty.Prepare("halt\n");
  empty.Run("");
  empty.Draw();
  EXPECT_EQ(empty.Row(9), Pad(""));
  EXPECT_EQ(empty.Row(10), Pad(Heading("Receive buffer", "16 bytes")));
  // Nor has a run made without a program, which fails at once.
  Inspector none;
  none.mission.machine.host = false;
  none.session = std::make_unique<tb::Session>(none.mission, 0, nullptr, nullptr);
  none.Draw();
  EXPECT_EQ(none.Row(8), Pad("Test failed"));
  EXPECT_EQ(none.Row(9), Pad(""));
  EXPECT_EQ(none.Row(10), Pad(Heading("Receive buffer", "16 bytes")));
}

TEST(CardInspectorTest, TheLineTextShortensToFit) {
  struct Case {
    std::int32_t width;  // of the box; the text has width - 2
    std::string text;
  };
  const Case cases[] = {{28, "Line 4, 3 instructions"}, {24, "Line 4, 3 instructions"}, {23, "Line 4, 3 instr."},
                        {20, "Line 4, 3 instr."},        {18, "Line 4, 3 instr."},        {17, "Line 4"},
                        {16, "Line 4"}};
  for (const Case& c : cases) {
    Inspector f;
    f.mission.machine.host = false;
    f.Prepare("halt\n");
    f.Run("nop\nnop\nnop\nhalt\n", 3);
    f.Draw({0, 0, c.width, 40});
    EXPECT_EQ(f.Text(1, 9, c.width - 2), Pad(c.text, c.width - 2));
  }
}

TEST(CardInspectorTest, TimerAndCallStackLines) {
  Inspector f({.host = false, .timer = true});
  f.Prepare("halt\n");
  const std::string source = "tmr 10\ncall f\nhalt\nf: call g\nret\ng: nop\nnop\nwait 20\nret\n";
  f.Run(source, 1);
  f.Draw();
  EXPECT_EQ(f.Row(10), Pad("Timer: tick 10, 9 left"));
  EXPECT_TRUE(f.HasStyle(1, 10, {f.theme.warn, f.theme.window.body.background, false}));
  EXPECT_EQ(f.Row(11), Pad(""));
  f.Step(2);
  f.Draw();
  EXPECT_EQ(f.Row(10), Pad("Timer: tick 10, 7 left"));
  EXPECT_EQ(f.Row(11), Pad("Returns to line 5, line 3"));
  f.Step(15);
  f.Draw();
  EXPECT_EQ(f.Row(10), Pad("Timer ran out"));
  f.Run(source, 0);
  f.Draw();
  EXPECT_EQ(f.Row(10), Pad("Timer ran out"));
  f.Run("nop\nhalt\n", 1);
  f.Draw();
  EXPECT_EQ(f.Row(10), Pad("Timer off"));

  // A run that overflows its receive buffer in the tick its timer falls due
  // ends with the timer still running and its due tick behind the run's
  // tick: nothing is left, never less.
  Inspector late({.host = false, .timer = true});
  late.mission.machine.rx_buffer = 1;
  for (const auto& [at, byte] : {std::pair{1, "A"}, std::pair{5, "B"}}) {
    tb::ScriptStep step;
    step.at = at;
    step.bytes = Bytes(byte);
    late.mission.tests[0].rx.push_back(step);
  }
  late.Prepare("rx a\nrx a\nhalt\n");
  late.Run("tmr 5\nspin: jmp spin\n");
  ASSERT_TRUE(late.session->Ended());
  ASSERT_TRUE(late.session->TimerRunning());
  ASSERT_LT(late.session->TimerDeadline(), late.session->Tick());
  late.Draw();
  EXPECT_EQ(late.Row(10), Pad("Timer: tick 5, 0 left"));
}

TEST(CardInspectorTest, HostLinesFollowTheMessagesBeingRead) {
  // The reference and the player read every host message and deliver its
  // bytes: hin at ticks 0, 4, 8, ..., hout two ticks after each byte.
  constexpr std::string_view kRelay = "loop: hin a\njeq a, 65535, loop\nhout a\njmp loop\n";
  struct Case {
    std::vector<tb::HostMessage> messages;
    std::uint32_t ticks;  // 0: to the end of the run
    std::string message;
    std::string delivered;
  };
  const Case cases[] = {
      {{}, 1, " Nothing to send", " 0 bytes delivered"},
      {{{.at = 50, .bytes = Bytes("AB")}}, 1, " Message 1 at tick 50", " 0 bytes delivered"},
      {{{.at = 1, .bytes = Bytes("AB")}}, 1, " Message 1 of 1, byte 1 of 2", " 0 bytes delivered"},
      {{{.at = 0, .bytes = Bytes("AB")}}, 1, " Message 1 of 1, byte 2 of 2", " 0 bytes delivered"},
      {{{.at = 0, .bytes = Bytes("AB")}}, 5, " Message 1 of 1, byte 3 of 2", " 1 byte delivered"},
      {{{.at = 0, .bytes = Bytes("AB")}}, 9, " Message read", " 2 bytes delivered"},
      {{{.at = 0, .bytes = Bytes("AB")}, {.at = 0, .bytes = Bytes("C")}}, 0, " All 2 messages read",
       " 3 bytes delivered"},
  };
  for (const Case& c : cases) {
    Inspector f({.host = true});
    f.mission.tests[0].host = c.messages;
    f.Prepare(kRelay);
    f.Run(kRelay, c.ticks);
    f.Draw({0, 0, 40, 40});
    EXPECT_EQ(f.Text(1, 15, 38), Pad("Host", 38));
    EXPECT_EQ(f.Text(1, 16, 38), Pad(c.message, 38)) << c.ticks;
    EXPECT_EQ(f.Text(1, 17, 38), Pad(c.delivered, 38)) << c.ticks;
    EXPECT_TRUE(f.HasStyle(2, 16, f.theme.window.body));
    EXPECT_TRUE(f.HasStyle(2, 17, f.theme.window.dim));
  }
  Inspector none({.host = true});
  none.Draw();
  EXPECT_EQ(none.Row(15), Pad(" No host messages"));
  EXPECT_TRUE(none.HasStyle(2, 15, none.theme.window.dim));
  none.mission.tests[0].host.push_back({.at = 0, .bytes = Bytes("AB")});
  none.mission.tests[0].host.push_back({.at = 9, .bytes = Bytes("C")});
  none.Draw();
  EXPECT_EQ(none.Row(15), Pad(" 2 messages in test 1"));
  none.mission.tests.clear();
  none.Draw();
  EXPECT_EQ(none.Row(15), Pad(" No messages yet"));
}

}  // namespace
}  // namespace Vesk
