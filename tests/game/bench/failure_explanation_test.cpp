// Failure explanations of small tickets run to their end with their run
// histories recorded: each sentence shape, the half-output threshold, and the
// failures that are never explained.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/run_history.h"
#include "tests/game/bench/run_fixture.h"

namespace Vesk {
namespace {

tb::Bytes Text(std::string_view text) { return tb::Bytes(text.begin(), text.end()); }

// One byte sent toward the card at that tick.
tb::ScriptStep ByteAt(std::int32_t at) {
  tb::ScriptStep step;
  step.at = at;
  step.bytes = Text("Z");
  return step;
}

// One ticket with one test, its reference prepared the way the ticket loader
// prepares it, and a player's program run against it.
struct Ticket {
  Ticket() {
    mission.machine.rom = 256;
    mission.max_ticks = 6000;
    mission.tests.emplace_back();
  }

  // Runs the reference on the test (with referenceLimit ticks when given)
  // and keeps what it produced.
  void Prepare(std::string_view source, std::int32_t referenceLimit = 0) {
    testing::PrepareReference(mission, source, referenceLimit);
  }

  struct Result {
    tb::FailReason reason;
    std::string explanation;
    std::size_t ticks;
  };

  // Runs the program to its end, recording the history tick by tick.
  Result Run(std::string_view source) {
    program = tb::Assemble(source, mission.machine);
    EXPECT_TRUE(program.Ok()) << source;
    session = std::make_unique<tb::Session>(mission, 0, &program, &mission.reference_runs.at(0));
    history.Clear();
    while (history.Step(*session)) {
    }
    return {session->Failure().reason, Explain(), history.tickLines.size()};
  }

  // The explanation of the last run, told from the history as it stands.
  std::string Explain() const {
    return Bench::DescribeFailure(mission, mission.reference_runs[0], *session, program, history);
  }

  // Replaces the history with `ticks` ticks on these lines in turn, in one state.
  void Recount(std::size_t ticks, const std::vector<std::uint32_t>& lines, tb::CardState state) {
    history.tickLines.resize(ticks);
    history.tickStates.assign(ticks, static_cast<std::uint8_t>(state));
    for (std::size_t i = 0; i < ticks; ++i) history.tickLines[i] = lines[i % lines.size()];
  }

  tb::Mission mission;
  tb::Program program;
  std::unique_ptr<tb::Session> session;
  RunHistory history;
};

constexpr std::string_view kTwoBytes = "tx 65\ntx 66\nhalt\n";
constexpr std::string_view kFourBytes = "tx 65\ntx 65\ntx 65\ntx 65\nhalt\n";
constexpr std::string_view kTwoHundredBytes = "mov b, 200\nagain: tx 65\ndjn b, again\nhalt\n";

TEST(FailureExplanationTest, SpinningWithoutOutputNeverRunsTx) {
  Ticket t;
  t.Prepare(kTwoBytes);
  const Ticket::Result r = t.Run("spin: jmp spin\n");
  EXPECT_EQ(r.reason, tb::FailReason::Limit);
  EXPECT_EQ(r.ticks, 6000u);
  EXPECT_EQ(r.explanation, "Your program ran 6000 ticks without producing output. Line 1 repeats and never runs tx.");
}

TEST(FailureExplanationTest, SkippedTxInsideTheLoop) {
  Ticket t;
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += "tx 65\n";
  t.Prepare(fourteen + "halt\n");
  const Ticket::Result r = t.Run(
      "tx 65\n"
      "tx 65\n"
      "loop: mov a, 1\n"
      "jeq a, 1, over\n"
      "nop\n"
      "tx a\n"
      "over: nop\n"
      "nop\n"
      "jmp loop\n");
  EXPECT_EQ(r.explanation,
            "Your program ran 6000 ticks and produced 2 of 14 expected bytes. Lines 3 to 9 repeat, and the tx on "
            "line 6 never runs.");
  // A tx past the repeating lines is not inside the loop.
  t.Recount(400, {3, 4, 5}, tb::CardState::Running);
  EXPECT_EQ(t.Explain(), "Your program ran 6000 ticks and produced 2 of 14 expected bytes. Lines 3 to 5 repeat and never "
                         "run tx.");
}

// The skipped instruction named is one that did not run: a tx on a line of
// the last ticks is passed over for the next one inside the repeating lines.
TEST(FailureExplanationTest, TheSkippedInstructionNamedIsOneThatDidNotRun) {
  tb::Program program;
  for (const auto& [opcode, line] : {std::pair{tb::kOpNop, 3}, {tb::kOpTx, 4}, {tb::kOpTx, 6}, {tb::kOpNop, 8}}) {
    tb::Instruction instruction;
    instruction.opcode = opcode;
    instruction.line = line;
    program.instructions.push_back(instruction);
  }
  Bench::FailureContext context;
  context.s1 = "Ran.";
  context.s2 = "Lines 3 to 8 repeat";
  context.lo = 3;
  context.hi = 8;
  context.recentLines = {3, 4, 5, 8};
  context.program = &program;
  EXPECT_EQ(Bench::DescribeSkippedInstruction(context, tb::kOpTx, "tx"),
            "Ran. Lines 3 to 8 repeat, and the tx on line 6 never runs.");
  context.recentLines = {3, 4, 5, 6, 8};
  EXPECT_EQ(Bench::DescribeSkippedInstruction(context, tb::kOpTx, "tx"), Bench::DescribeNeverRuns(context, "tx"))
      << "every tx inside the loop ran";
}

TEST(FailureExplanationTest, WaitingAtRxOrHin) {
  {
    Ticket t;
    tb::ScriptStep late;  // offered only after the tick limit
    late.at = 9000;
    late.bytes = Text("Z");
    t.mission.tests[0].rx.push_back(late);
    t.Prepare(kTwoBytes);
    const Ticket::Result r = t.Run("nop\nnop\nnop\nnop\nrx a\ntx a\n");
    EXPECT_EQ(r.reason, tb::FailReason::Limit);
    // The line before each tick, and the state after it.
    const std::vector<std::uint32_t> firstLines(t.history.tickLines.begin(), t.history.tickLines.begin() + 6);
    EXPECT_EQ(firstLines, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(t.history.tickStates[3], static_cast<std::uint8_t>(tb::CardState::Running));
    EXPECT_EQ(t.history.tickStates[4], static_cast<std::uint8_t>(tb::CardState::WaitingForByte));
    EXPECT_EQ(t.history.tickStates.size(), t.history.tickLines.size());
    EXPECT_EQ(r.explanation, "Your program ran 6000 ticks without producing output. Line 5 waits at rx, and no byte "
                             "arrives.");
    // Ticks on the waiting line in another state, or waiting on another
    // line, are not the card waiting where it stands.
    t.Recount(400, {5}, tb::CardState::Running);
    EXPECT_EQ(t.Explain(), "Your program ran 6000 ticks without producing output. Line 5 repeats and never runs tx.");
    t.Recount(400, {4}, tb::CardState::WaitingForByte);
    EXPECT_EQ(t.Explain(), "Your program ran 6000 ticks without producing output. Line 4 repeats and never runs tx.");
    // Ticks on no line tell nothing more.
    t.Recount(400, {0}, tb::CardState::WaitingForByte);
    EXPECT_EQ(t.Explain(), "Your program ran 6000 ticks without producing output.");
  }
  {
    Ticket t;
    t.mission.tests[0].host.push_back({.at = 9000, .bytes = Text("Q")});
    t.Prepare(kTwoBytes);
    const Ticket::Result r = t.Run("nop\nnop\nnop\nnop\nhin a\ntx a\n");
    EXPECT_EQ(r.reason, tb::FailReason::Limit);
    EXPECT_EQ(r.explanation, "Your program ran 6000 ticks without producing output. Line 5 waits at hin, and the host "
                             "sends nothing more.");
  }
}

TEST(FailureExplanationTest, WaitingIsToldFromNinetyPercentOfTheLastTicks) {
  // 440 ticks: nops on the first lines, then the card waits at rx for the
  // rest, exactly 360 of the last 400 ticks with 80 nops, 359 with 81.
  for (const int nops : {80, 81}) {
    Ticket t;
    t.mission.max_ticks = 440;
    tb::ScriptStep late;  // offered only after the tick limit, so the card waits
    late.at = 9000;
    late.bytes = Text("Z");
    t.mission.tests[0].rx.push_back(late);
    t.Prepare(kTwoBytes);
    std::string source;
    for (int i = 0; i < nops; ++i) source += "nop\n";
    source += "rx a\ntx a\n";
    const Ticket::Result r = t.Run(source);
    EXPECT_EQ(r.reason, tb::FailReason::Limit);
    const bool told = r.explanation.find("waits at rx") != std::string::npos;
    EXPECT_EQ(told, nops == 80) << r.explanation;
  }
}

TEST(FailureExplanationTest, LoopsThatNeverReachAHalt) {
  struct Case {
    std::string source;
    std::string want;
  };
  const std::string loop = "mov a, 65\nloop: tx a\nwait 100\njmp loop\n";
  const Case cases[] = {
      {loop, "Your program ran 6000 ticks and produced 59 of 200 expected bytes. Lines 2 to 4 repeat and never reach "
             "a halt."},
      {loop + ";\n;\n;\n;\n;\n;\n;\nhalt\n",
       "Your program ran 6000 ticks and produced 59 of 200 expected bytes. Lines 2 to 4 repeat and never reach the "
       "halt on line 12."},
      {loop + ";\n;\n;\n;\n;\n;\n;\nhalt\nhalt\n",  // the first halt is named
       "Your program ran 6000 ticks and produced 59 of 200 expected bytes. Lines 2 to 4 repeat and never reach the "
       "halt on line 12."},
  };
  for (const Case& c : cases) {
    Ticket t;
    t.Prepare(kTwoHundredBytes);
    EXPECT_EQ(t.Run(c.source).explanation, c.want);
  }
  // One line that transmits slowly and wraps onto itself; the reference,
  // given more ticks, transmitted 200 bytes. A long settle time keeps either
  // run from ending while the card waits for its slow transmitter.
  Ticket t;
  t.mission.machine.tx_gap = 64;
  t.mission.settle = 200;
  t.Prepare(kTwoHundredBytes, 20000);
  const Ticket::Result r = t.Run("tx 65\n");
  EXPECT_EQ(r.reason, tb::FailReason::Limit);
  EXPECT_EQ(r.explanation,
            "Your program ran 6000 ticks and produced 94 of 200 expected bytes. Line 1 repeats and never reaches a "
            "halt.");
}

TEST(FailureExplanationTest, UnreadInputComesBeforeMissingOutput) {
  {
    Ticket t;
    tb::ScriptStep step;
    step.at = 10;
    step.bytes = Text("Z");
    t.mission.tests[0].rx.push_back(step);
    t.Prepare("rx a\ntx a\ntx a\nhalt\n");
    const Ticket::Result r = t.Run("; wait here\n;\n;\n;\n;\n;\nspin: jmp spin\n");
    EXPECT_EQ(r.explanation, "Your program ran 6000 ticks without producing output. Line 7 repeats and never runs rx.");
  }
  {
    Ticket t;
    t.mission.tests[0].host.push_back({.at = 0, .bytes = Text("HI")});
    t.Prepare("loop: hin a\njeq a, -1, done\ntx a\njmp loop\ndone: halt\n");
    const Ticket::Result r = t.Run("spin: jmp spin\n");
    EXPECT_EQ(r.explanation,
              "Your program ran 6000 ticks without producing output. Line 1 repeats and never runs hin.");
  }
  // A line with rx or hin among the recent ones has run it: the missing
  // output is named instead.
  for (const std::string_view mnemonic : {"rx", "hin"}) {
    Ticket t;
    if (mnemonic == "rx") t.mission.tests[0].rx.push_back(ByteAt(10));
    if (mnemonic == "hin") t.mission.tests[0].host.push_back({.at = 0, .bytes = Text("H")});
    t.Prepare(kTwoBytes);
    const std::string source = "spin: jmp spin\n" + std::string(mnemonic) + " a\n";
    EXPECT_EQ(t.Run(source).explanation, "Your program ran 6000 ticks without producing output. Line 1 repeats and "
                                         "never runs " + std::string(mnemonic) + ".");
    t.Recount(400, {1, 2}, tb::CardState::Running);
    EXPECT_EQ(t.Explain(), "Your program ran 6000 ticks without producing output. Lines 1 to 2 repeat and never run tx.");
  }
  // Input offered only after the limit, or read before the loop, is not
  // what the program missed: the missing output is.
  struct Case {
    std::int32_t byteAt;  // -1: no byte
    std::int32_t hostAt;  // -1: no host message
    std::string source;
  };
  const Case cases[] = {
      {-1, 9000, "spin: jmp spin\n"},
      {-1, 0, "hin a\nspin: jmp spin\n"},
      {10, -1, "rx a\nspin: jmp spin\n"},
  };
  for (const Case& c : cases) {
    Ticket t;
    if (c.byteAt >= 0) t.mission.tests[0].rx.push_back(ByteAt(c.byteAt));
    if (c.hostAt >= 0) t.mission.tests[0].host.push_back({.at = c.hostAt, .bytes = Text("H")});
    t.Prepare(kTwoBytes);
    const std::string line = c.source.starts_with("spin") ? "1" : "2";
    EXPECT_EQ(t.Run(c.source).explanation, "Your program ran 6000 ticks without producing output. Line " + line +
                                               " repeats and never runs tx.")
        << c.source;
  }
}

TEST(FailureExplanationTest, HostBytesCountAsOutput) {
  Ticket t;
  t.Prepare("hout 65\nhout 65\nhout 65\nhout 65\nhalt\n");
  EXPECT_EQ(t.Run("hout 65\nspin: jmp spin\n").explanation,
            "Your program ran 6000 ticks and produced 1 of 4 expected bytes. Line 2 repeats and never runs hout.");
  // With the hout among the recent lines, the loop is what is told.
  t.Recount(400, {1, 2}, tb::CardState::Running);
  EXPECT_EQ(t.Explain(),
            "Your program ran 6000 ticks and produced 1 of 4 expected bytes. Lines 1 to 2 repeat and never reach a halt.");
}

TEST(FailureExplanationTest, SpeaksOnlyOnTickLimitsBelowHalfTheOutput) {
  struct Case {
    std::string source;
    tb::FailReason reason;
    std::string want;
  };
  const Case cases[] = {
      {"tx 65\ntx 65\nspin: jmp spin\n", tb::FailReason::Limit, ""},  // exactly half
      {"tx 65\nspin: jmp spin\n", tb::FailReason::Limit,
       "Your program ran 6000 ticks and produced 1 of 4 expected bytes. Line 2 repeats and never runs tx."},
      {"tx 66\nspin: jmp spin\n", tb::FailReason::WrongByte, ""},
      {"ret\n", tb::FailReason::Fault, ""},
  };
  Ticket t;
  t.Prepare(kFourBytes);
  for (const Case& c : cases) {
    const Ticket::Result r = t.Run(c.source);
    EXPECT_EQ(r.reason, c.reason) << c.source;
    EXPECT_EQ(r.explanation, c.want) << c.source;
  }

  // A run that has not ended yet.
  const tb::Program spin = tb::Assemble("spin: jmp spin\n", t.mission.machine);
  tb::Session session(t.mission, 0, &spin, &t.mission.reference_runs[0]);
  RunHistory history;
  for (int i = 0; i < 500; ++i) history.Step(session);
  EXPECT_EQ(history.tickStates.size(), 500u);
  EXPECT_EQ(Bench::DescribeFailure(t.mission, t.mission.reference_runs[0], session, spin, history), "");

  // Judged against a reference that expects nothing, a run at its limit owes nothing.
  const Ticket::Result silent = t.Run("spin: jmp spin\n");
  ASSERT_EQ(silent.reason, tb::FailReason::Limit);
  ASSERT_NE(silent.explanation, "");
  EXPECT_EQ(Bench::DescribeFailure(t.mission, tb::ReferenceRun{}, *t.session, t.program, t.history), "");
}

}  // namespace
}  // namespace Vesk
