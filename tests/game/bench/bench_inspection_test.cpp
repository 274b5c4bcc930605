// Verify's final inspection on the shipped loopback ticket: a program that
// passes every test of the deck but fails a case of the ticket's stress deck
// keeps the ticket open, and the case shows as one more row of the test list
// that runs it like any test; a program that passes it closes the ticket.
#include <string>
#include <utility>
#include <vector>

#include "card/assembler/assembler.h"
#include "card/inspection/deck_run.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/results.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"

namespace Vesk::testing {
namespace {

// Echoes every byte but $C3, which the shipping deck never sends.
constexpr const char* kDropsC3 = "loop: rx a\n jeq a, $C3, loop\n tx a\n";

class FinalInspection : public BenchHost {
 protected:
  Bench& VerifyWith(const char* text) {
    Start();
    testing::Stage(*shell).settings().open_all = true;
    testing::Stage(*shell).settings().motion = false;
    Bench& bench = Open(kLoopback);
    bench.SetEditorText(text);
    Heard();
    Verify(bench);
    return bench;
  }
  void Verify(Bench& bench) {
    bench.StartVerify();
    Stage(bench).inspection().Wait();
    shell->Update(0.01);
  }
  bool Closed() const { return shell->progress().IsSolved(kLoopback); }
};

TEST_F(FinalInspection, AFailedCaseKeepsTheTicketOpenAndIsReportedAsATest) {
  Bench& bench = VerifyWith(kDropsC3);
  ASSERT_TRUE(Stage(bench).verdict().all_pass);  // the shipping deck lets it through
  EXPECT_FALSE(Stage(bench).verifying());
  EXPECT_FALSE(Closed());
  EXPECT_EQ(dynamic_cast<Results*>(shell->TopScreen()), nullptr);

  // The case and verdict are the deck's own for this program.
  ASSERT_NE(Stage(bench).inspectionDeck(), nullptr);
  const tb::Mission& deck = *Stage(bench).inspectionDeck();
  const tb::stress::DeckOutcome outcome = tb::stress::RunDeck(deck, Stage(bench).program());
  ASSERT_FALSE(outcome.passed);
  EXPECT_EQ(outcome.test_name, "Every byte value, three ticks apart");
  EXPECT_EQ(Stage(bench).message(), "Verify: 6 of 6 passed. Final inspection: FAIL. Case \"" + outcome.test_name +
                                        "\": " + outcome.failure.message);
  EXPECT_NE(Stage(bench).message().find("the specification calls for $C3"), std::string::npos);
  EXPECT_TRUE(Stage(bench).messageIsFailure());

  // One more row, selected, its case replayed to its failure.
  EXPECT_EQ(Stage(bench).TestRows(), 7);
  EXPECT_EQ(Stage(bench).selectedTest(), 6);
  EXPECT_TRUE(Stage(bench).InspectionSelected());
  EXPECT_EQ(Stage(bench).inspectionCase(), outcome.failing_test);
  EXPECT_EQ(Stage(bench).inspectionStatus(), TestStatus::Failed);
  for (const TestStatus status : Stage(bench).testStatus()) EXPECT_EQ(status, TestStatus::Passed);
  ASSERT_NE(Stage(bench).session(), nullptr);
  EXPECT_EQ(Stage(bench).session()->Outcome(), tb::RunOutcome::Failed);
  EXPECT_EQ(Stage(bench).session()->Failure().tick, outcome.failure.tick);
  EXPECT_EQ(Stage(bench).trace().test, outcome.failing_test);
  EXPECT_EQ(Stage(bench).nextLine(), outcome.failure.line);
  std::vector<HeardSound> sounds = {{InterfaceSound::Start, 1.0f}};
  sounds.insert(sounds.end(), 6, HeardSound{InterfaceSound::Pass, 0.7f});
  sounds.insert(sounds.end(), {{InterfaceSound::Fail, 1.0f}, {InterfaceSound::Fail, 1.0f}});
  EXPECT_EQ(Heard(), sounds);

  // The row is a tab after the numbered ones, kept where they are cut.
  for (const auto& [width, numbered] : {std::pair{160, 6}, std::pair{40, 1}}) {
    Canvas canvas(width, 50);
    Painter painter = canvas.MakePainter();
    bench.Paint(painter);
    ASSERT_EQ(Stage(bench).testTabRects().size(), 7u) << width;
    const CellRect& tab = Stage(bench).testTabRects().back();
    const CellRect& last = Stage(bench).testTabRects()[static_cast<std::size_t>(numbered - 1)];
    EXPECT_EQ(tab.x, last.x + last.width + 1) << width;
    const std::string row = canvas.Row(tab.y);
    EXPECT_EQ(row.substr(static_cast<std::size_t>(tab.x), static_cast<std::size_t>(tab.width)), " Final ") << row;
    EXPECT_LT(tab.x + tab.width, static_cast<std::int32_t>(row.find(" LINE "))) << row;
  }

  // Coaching has nothing to say on the row: the ticket has no reference run for it.
  testing::Stage(*shell).settings().coaching = Coaching::On;
  ASSERT_TRUE(shell->IsCoaching(kLoopback));
  EXPECT_TRUE(bench.Automate("check:coach:none"));
}

TEST_F(FinalInspection, ItsRowRunsTheCaseAndAMendedProgramClosesTheTicket) {
  Bench& bench = VerifyWith(kDropsC3);
  ASSERT_TRUE(Stage(bench).InspectionSelected());
  const std::string name =
      Stage(bench).inspectionDeck()->tests[static_cast<std::size_t>(Stage(bench).inspectionCase())].name;
  bench.SelectTest(0);
  bench.SelectTest(99);  // clamped to the last row
  EXPECT_EQ(Stage(bench).message(), "Final inspection: " + name + ".");
  bench.RunToEnd();
  EXPECT_EQ(Stage(bench).message().rfind("Final inspection: FAIL. Case \"" + name + "\": ", 0), 0u)
      << Stage(bench).message();
  bench.SetEditorText(kEcho);
  bench.RunToEnd();
  EXPECT_EQ(Stage(bench).message().rfind("Final inspection: PASS. ", 0), 0u) << Stage(bench).message();
  EXPECT_EQ(Stage(bench).inspectionStatus(), TestStatus::Passed);
  EXPECT_FALSE(Closed());
  bench.StartVerify();
  EXPECT_EQ(Stage(bench).inspectionStatus(), TestStatus::NotRun);  // judged afresh
  Stage(bench).inspection().Wait();
  shell->Update(0.01);
  EXPECT_TRUE(Closed());
  EXPECT_NE(dynamic_cast<Results*>(shell->TopScreen()), nullptr);
}

TEST_F(FinalInspection, AProgramThatPassesItClosesTheTicketWithNoExtraRow) {
  Bench& bench = VerifyWith(kEcho);
  EXPECT_TRUE(Closed());
  EXPECT_NE(Stage(bench).inspectionDeck(), nullptr);  // it did run
  EXPECT_EQ(Stage(bench).TestRows(), 6);
  EXPECT_EQ(Stage(bench).inspectionStatus(), TestStatus::NotRun);
}

TEST_F(FinalInspection, AnEditDuringTheVerifyDropsIt) {
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText(kEcho);
  bench.StartVerify();
  EXPECT_TRUE(Stage(bench).inspection().Pending());
  bench.SetEditorText(kDropsC3);
  EXPECT_FALSE(Stage(bench).inspection().Pending());
  EXPECT_FALSE(Stage(bench).verifying());
  shell->Update(0.01);
  EXPECT_FALSE(Closed());
}

}  // namespace
}  // namespace Vesk::testing
