// The Bench's coaching on the shipped tickets and coach entries: the ghost
// prompt (vi modes, capitals, an empty ghost), the byte lesson of the first
// ticket with its missing-byte, run and halt prompts, the register, chips,
// step and verify prompts, the coaching-stage fixture and the text helpers.
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf.h"
#include "card/content/progress.h"
#include "card/run/session.h"
#include "game/bench/coach_text.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {

constexpr const char* kCarrier = "1-01-carrier-check";  // bytes $54 $45 $53 $54 $0D, then halt
constexpr const char* kDownlink = "1-04-downlink";      // step
constexpr const char* kCarrierComment = "; Each tx sends one byte. Then halt.\n";

class BenchCoach : public BenchHost {
 protected:
  void SetUp() override {
    BenchHost::SetUp();
    // A run that keeps no files: every Bench opens on the coached starter.
    Start(RunKind::Automation);
  }

  Bench& OpenAt(const char* ticket, std::int32_t stage) {
    testing::Stage(*shell).progress() = tb::Progress{};
    CloseTickets(stage, ticket);
    Bench& bench = Open(ticket);
    EXPECT_EQ(shell->UnlockStage(), stage);
    Stage(bench).UpdateCoach();
    return bench;
  }

  // The prompt as "step: text @ line".
  static std::string Prompt(Bench& bench) {
    Stage(bench).UpdateCoach();
    return std::to_string(Stage(bench).coachStep()) + ": " + Stage(bench).coachPrompt() + " @ " + std::to_string(Stage(bench).coachLine());
  }

  // The prompt of a Bench opened at a stage and put into a coaching stage.
  std::string PromptAfter(const char* ticket, std::int32_t stage, const char* progress) {
    Bench& bench = OpenAt(ticket, stage);
    Stage(bench).CoachProgress(progress);
    return Prompt(bench);
  }
};

TEST_F(BenchCoach, TheGhostPromptAsksForTheGhostText) {
  Bench& bench = OpenAt(kLoopback, 0);
  EXPECT_EQ(Stage(bench).ghostLine(), 2);
  EXPECT_EQ(Prompt(bench), "1: Type rx a on line 2. @ 2");
  EXPECT_EQ(Stage(bench).coachByte(), 0);
  // Part of it typed, in capitals, still counts; all of it moves on.
  bench.SetEditorText("; Read a byte, send it back.\nRX ");
  EXPECT_EQ(Prompt(bench), "1: Type rx a on line 2. @ 2");
  bench.SetEditorText("; Read a byte, send it back.\nRX A");
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  // Something else on the ghost line, or code on another line, is not it.
  bench.SetEditorText("; Read a byte, send it back.\nrx b");
  EXPECT_NE(Stage(bench).coachStep(), 1);
  bench.SetEditorText("tx a\n\n");
  EXPECT_NE(Prompt(bench), "1: Type rx a on line 2. @ 2");
  // A start that departs from the ghost text, or an error on another line
  // (here a label defined twice), is not typing it.
  bench.SetEditorText("; Read a byte, send it back.\ntx");
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  bench.SetEditorText("x:\nrx\nx:");
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  // Without a ghost line there is nothing to type.
  bench.SetEditorText("; Read a byte, send it back.\n; later");
  Stage(bench).ghostLine() = 0;
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  // A ghost text in capitals is matched in either case too.
  shell->FindCoach(kLoopback)->ghost = "RX A";
  Bench& upper = OpenAt(kLoopback, 0);
  upper.SetEditorText("; Read a byte, send it back.\nrx");
  EXPECT_EQ(Prompt(upper), "1: Type RX A on line 2. @ 2");
}

TEST_F(BenchCoach, WithViKeysTheGhostPromptSaysToPressI) {
  testing::Stage(*shell).settings().vi_keys = true;
  shell->SetViKeys();
  Bench& bench = OpenAt(kLoopback, 0);
  EXPECT_EQ(Prompt(bench), "1: Press i, then type rx a on line 2. @ 2");
  shell->editor()->HandleViInput('i');
  EXPECT_EQ(Prompt(bench), "1: Type rx a on line 2. @ 2");
}

TEST_F(BenchCoach, AnEmptyGhostNeverGivesTheGhostPrompt) {
  shell->FindCoach(kLoopback)->ghost.clear();
  Bench& bench = OpenAt(kLoopback, 0);
  EXPECT_EQ(Stage(bench).ghostText(), "");
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  bench.SetEditorText("; Read a byte, send it back.\nr");
  EXPECT_EQ(Stage(bench).coachStep(), 0);
}

TEST_F(BenchCoach, TheGhostByteIsWrittenInCapitals) {
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  tb::Mission& carrier = campaign.tickets[static_cast<std::size_t>(campaign.MissionIndex(kCarrier))];
  ASSERT_FALSE(carrier.reference_runs.empty());
  ASSERT_FALSE(carrier.reference_runs[0].tx.empty());
  carrier.reference_runs[0].tx[0].byte = 0xAB;
  Bench& bench = OpenAt(kCarrier, 0);
  EXPECT_EQ(Stage(bench).ghostText(), "tx $AB");
}

TEST_F(BenchCoach, TheByteLessonAsksForEachByteThenAHalt) {
  Bench& bench = OpenAt(kCarrier, 0);
  EXPECT_EQ(Stage(bench).ghostText(), "tx $54");
  EXPECT_EQ(Prompt(bench), "1: Type tx $54 on line 2. @ 2");
  const std::string comment = kCarrierComment;
  struct Case {
    std::string firmware;
    std::string prompt;
    std::int32_t byte;
  };
  const std::vector<Case> cases = {
      // The next byte goes on the line after the last instruction.
      {comment + "tx $54\n", "2: Line 3: tx $45. @ 3", 1},
      {comment + "tx $54\ntx $45\ntx $53\ntx $54\n", "2: Line 6: tx $0D. @ 6", 4},
      // A wrong byte's line is the one to mend.
      {comment + "tx $54\ntx $99\ntx $53\n", "2: Line 3: tx $45. @ 3", 1},
      // Only a wrong byte sent by the instruction owed next names its line.
      {comment + "tx $54\nnop\ntx $99\n", "2: Line 5: tx $45. @ 5", 1},
      {comment + "tx $54\nloop: jmp loop\n", "2: Line 4: tx $45. @ 4", 1},
      // A loop that sends four bytes right from four lines: the wrong fifth
      // byte comes from no line of its own, so the next byte goes after them.
      {comment + "l: tx $54\ntx $45\ntx $53\njmp l\n", "2: Line 6: tx $0D. @ 6", 4},
      // A halt is replaced; an empty program starts on the ghost line.
      {comment + "tx $54\nhalt\n", "2: Line 3: tx $45. @ 3", 1},
      {comment + "; next\n", "2: Line 2: tx $54. @ 2", 0},
      // Every byte sent: run it first; a halt ends the lesson's prompts
      // until the program passes.
      {comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\n", "3: F5 Run. @ 7", -1},
      {comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\nhalt\n", "3: F5 Run. @ 0", -1},
      // A program that does not assemble gets no prompt.
      {comment + "tx $54\nfrob\n", "0:  @ 0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firmware);
    bench.SetEditorText(c.firmware);
    EXPECT_EQ(Prompt(bench), c.prompt);
    EXPECT_EQ(Stage(bench).coachByte(), c.byte);
  }
  // After a run of all the bytes without a halt: the halt goes on line 7,
  // where the cursor is taken.
  bench.SetEditorText(comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\n");
  bench.RunToEnd();
  EXPECT_EQ(Prompt(bench), "4: Line 7: halt. @ 7");
  EXPECT_EQ(shell->editor()->CursorLine(), 7);
}

TEST_F(BenchCoach, TheByteLessonFollowsTheSelectedTestAndStopsAtAHalt) {
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  tb::Mission& carrier = campaign.tickets[static_cast<std::size_t>(campaign.MissionIndex(kCarrier))];
  ASSERT_EQ(carrier.reference_runs.size(), 1u);
  // A second test whose first byte is $41, and a first test of four bytes.
  carrier.tests.push_back(carrier.tests[0]);
  carrier.reference_runs.push_back(carrier.reference_runs[0]);
  carrier.reference_runs[1].tx[0].byte = 0x41;
  carrier.reference_runs[0].tx.pop_back();
  Bench& bench = OpenAt(kCarrier, 0);
  const std::string comment = kCarrierComment;
  bench.SetEditorText(comment + "tx $54\n");
  EXPECT_EQ(Prompt(bench), "2: Line 3: tx $45. @ 3");
  bench.SelectTest(1);
  EXPECT_EQ(Prompt(bench), "2: Line 2: tx $41. @ 2");
  // All four bytes of the first test sent, one more and a halt: the lesson
  // asks for nothing more, before a run or after it.
  bench.SelectTest(0);
  bench.SetEditorText(comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\nhalt\n");
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  bench.RunToEnd();
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
}

TEST_F(BenchCoach, PromptsGoAwayWhileRunningAndVerifying) {
  Bench& bench = OpenAt(kCarrier, 0);
  Stage(bench).CoachProgress("ready");
  EXPECT_EQ(Prompt(bench), "3: F5 Run. @ 0");
  Stage(bench).focusShown() = true;
  bench.StartRun();
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  EXPECT_FALSE(Stage(bench).focusShown());
  bench.StopRun();
  bench.StartVerify();
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  // Coaching switched off: none either.
  Stage(bench).verifying() = false;
  testing::Stage(*shell).settings().coaching = Coaching::Off;
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
}

TEST_F(BenchCoach, RegisterChipsAndVerifyPromptsOfTheLoopback) {
  Bench& bench = OpenAt(kLoopback, 1);
  // A program that does not pass yet, before any step: the register.
  bench.SetEditorText("; Read a byte, send it back.\nrx a\n");
  EXPECT_EQ(Prompt(bench), "6: F2 Card. @ 0");
  Stage(bench).cardRect() = CellRect{.x = 120, .y = 1, .width = 33, .height = 0};
  EXPECT_EQ(Prompt(bench), "6: F2 Card. @ 0");
  Stage(bench).cardRect() = CellRect{.x = 120, .y = 1, .width = 0, .height = 20};
  EXPECT_EQ(Prompt(bench), "6: F2 Card. @ 0");
  Stage(bench).cardRect() = CellRect{.x = 120, .y = 1, .width = 33, .height = 20};
  EXPECT_EQ(Prompt(bench), "6: F6 Step. CARD shows register a. @ 0");
  // A run paused before its first tick has not stepped yet: still the register.
  bench.StartRun();
  bench.PauseRun();
  ASSERT_NE(Stage(bench).session(), nullptr);
  ASSERT_EQ(Stage(bench).session()->Tick(), 0u);
  EXPECT_EQ(Prompt(bench), "6: F6 Step. CARD shows register a. @ 0");
  bench.StopRun();
  // Nothing to step through yet: no register lesson.
  bench.SetEditorText("; Read a byte, send it back.\n; later");
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  bench.SetEditorText("; Read a byte, send it back.\nrx a\n");
  EXPECT_EQ(Stage(bench).CoachRegisterIndex(), 0);
  // A passing run on test 1 sends the player to test 2.
  Stage(bench).CoachProgress("solved-run");
  EXPECT_EQ(Prompt(bench), "7: Ctrl+PgDn: test 2 of 6. @ 0");
  // Test 2 chosen before it ran: straight to verifying.
  Stage(bench).CoachProgress("test2");
  EXPECT_EQ(Stage(bench).selectedTest(), 1);
  EXPECT_EQ(Prompt(bench), "5: F8 Verify. @ 0");
  // Test 2 already run, or test 2 selected, or no chips lesson: no chips prompt.
  bench.SelectTest(0);
  Stage(bench).CoachProgress("solved-run");
  ASSERT_NE(Stage(bench).testStatus()[1], TestStatus::NotRun);
  EXPECT_EQ(Prompt(bench), "5: F8 Verify. @ 0");
  bench.SelectTest(1);
  Stage(bench).CoachProgress("solved-run");
  Stage(bench).testStatus()[1] = TestStatus::NotRun;
  EXPECT_EQ(Prompt(bench), "5: F8 Verify. @ 0");
  shell->FindCoach(kLoopback)->chips = false;
  EXPECT_EQ(PromptAfter(kLoopback, 1, "solved-run"), "5: F8 Verify. @ 0");
  shell->FindCoach(kLoopback)->chips = true;
  // At stage 0 there are no register or chips prompts.
  Bench& first = OpenAt(kLoopback, 0);
  Stage(first).CoachProgress("solved-run");
  EXPECT_EQ(Prompt(first), "5: F8 Verify. @ 0");
  first.SetEditorText("; Read a byte, send it back.\nrx a\n");
  EXPECT_EQ(Prompt(first), "0:  @ 0");
}

TEST_F(BenchCoach, StepPromptsOfTheDownlink) {
  Bench& bench = OpenAt(kDownlink, 1);
  Stage(bench).CoachProgress("first-run");
  EXPECT_EQ(Stage(bench).source(), "; Line bytes go to the host.\nloop:   rx a");
  EXPECT_EQ(Prompt(bench), "8: F6 Step: one line. @ 0");
  Stage(bench).CoachProgress("first-step");
  ASSERT_NE(Stage(bench).session(), nullptr);
  EXPECT_EQ(Prompt(bench), "9: F6 Step again. @ " + std::to_string(Stage(bench).session()->CurrentLine()));
  // A run paused before its first tick is not stepping yet.
  bench.StopRun();
  bench.StartRun();
  bench.PauseRun();
  ASSERT_NE(Stage(bench).session(), nullptr);
  ASSERT_EQ(Stage(bench).session()->Tick(), 0u);
  EXPECT_EQ(Prompt(bench), "0:  @ 0");
  // A run that passed is not told to step.
  Stage(bench).CoachProgress("solved-run");
  ASSERT_TRUE(Stage(bench).session() != nullptr && Stage(bench).session()->Ended());
  ASSERT_EQ(Stage(bench).session()->Outcome(), tb::RunOutcome::Passed) << Stage(bench).message();
  EXPECT_NE(Stage(bench).coachStep(), 8) << Prompt(bench);
  // Neither at stage 0 nor without the step lesson.
  EXPECT_EQ(PromptAfter(kDownlink, 0, "first-step"), "0:  @ 0");
  EXPECT_EQ(PromptAfter(kDownlink, 0, "first-run"), "0:  @ 0");
  shell->FindCoach(kDownlink)->step = false;
  EXPECT_EQ(PromptAfter(kDownlink, 1, "first-step"), "0:  @ 0");
}

TEST_F(BenchCoach, AHostInputTicketPointsAtHinWhenNothingWasRead) {
  Bench& bench = OpenAt("2-01-length-prefix", 1);
  // Spinning until the tick limit explains itself and never reads the host.
  bench.SetEditorText("loop: jmp loop\n");
  bench.RunToEnd();
  ASSERT_TRUE(Stage(bench).session() != nullptr && Stage(bench).session()->Ended());
  ASSERT_FALSE(Stage(bench).failureExplanation().empty()) << Stage(bench).message();
  EXPECT_EQ(Prompt(bench), "10: HOST IN: hin reads each byte. @ 0");
  // A failure without an explanation does not point at hin.
  const std::string explanation = Stage(bench).failureExplanation();
  Stage(bench).failureExplanation().clear();
  EXPECT_EQ(Prompt(bench), "8: F6 Step: one line. @ 0");
  Stage(bench).failureExplanation() = explanation;
  // A byte read from the host before spinning: the step prompt.
  bench.SetEditorText("hin a\nloop: jmp loop\n");
  bench.RunToEnd();
  ASSERT_TRUE(Stage(bench).session() != nullptr && Stage(bench).session()->Ended());
  ASSERT_FALSE(Stage(bench).failureExplanation().empty()) << Stage(bench).message();
  EXPECT_EQ(Prompt(bench), "8: F6 Step: one line. @ 0");
}

TEST_F(BenchCoach, CoachProgressPutsTheFirmwareIntoAStage) {
  struct Case {
    const char* ticket;
    const char* stage;
    std::string source;
    std::string prompt;
  };
  const std::string comment = kCarrierComment;
  const std::string bytes = "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\n";
  const std::vector<Case> cases = {
      {kLoopback, "first", "; Read a byte, send it back.\nrx a", "0:  @ 0"},
      {kCarrier, "byte", comment + "tx $54", "2: Line 3: tx $45. @ 3"},
      {kCarrier, "run", comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D", "3: F5 Run. @ 7"},  // not run
      {kCarrier, "halt", comment + bytes, "4: Line 7: halt. @ 7"},
      {kCarrier, "verify", comment + bytes + "halt", "5: F8 Verify. @ 0"},
      {kCarrier, "solved", comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\nhalt", "3: F5 Run. @ 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ticket) + " " + c.stage);
    Bench& bench = OpenAt(c.ticket, 0);
    Stage(bench).CoachProgress(c.stage);
    EXPECT_EQ(Stage(bench).source(), c.source);
    EXPECT_EQ(vx::Utf16ToUtf8(shell->editor()->text), c.source);
    EXPECT_EQ(Prompt(bench), c.prompt);
  }
  // "test2" selects the second test and runs it.
  Bench& bench = OpenAt(kLoopback, 1);
  Stage(bench).CoachProgress("test2");
  EXPECT_EQ(Stage(bench).source(), "; Read a byte, send it back.\nrx a\ntx a");
  ASSERT_NE(Stage(bench).session(), nullptr);
  EXPECT_EQ(Stage(bench).session()->TestIndex(), 1);
  EXPECT_TRUE(Stage(bench).session()->Ended());
  // The staged lines end in a line feed before the lines after the ghost
  // line; the first code line loses its blanks and tabs.
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  campaign.tickets[static_cast<std::size_t>(campaign.MissionIndex(kLoopback))].reference_source = "\n \t rx a\ntx a";
  for (const auto& [stage, staged] : {std::pair{"first", "; a\nrx a\n; b"}, std::pair{"solved", "; a\n\n \t rx a\ntx a\n; b"}}) {
    Bench& later = OpenAt(kLoopback, 0);
    Stage(later).loadedText() = "; a\n\n; b";
    Stage(later).ghostLine() = 2;
    Stage(later).CoachProgress(stage);
    EXPECT_EQ(Stage(later).source(), staged) << stage;
  }
  // Without a ghost line nothing is staged.
  Bench& unstaged = OpenAt(kLoopback, 0);
  unstaged.SetEditorText("; edited");
  Stage(unstaged).ghostLine() = 0;
  Stage(unstaged).CoachProgress("verify");
  EXPECT_EQ(Stage(unstaged).source(), "; edited");
  EXPECT_EQ(Stage(unstaged).session(), nullptr);
}

TEST_F(BenchCoach, TheGhostLineIsReplacedInTheLoadedText) {
  Bench& bench = OpenAt(kLoopback, 0);
  Stage(bench).loadedText() = "; a\r\n\nstart\n";
  Stage(bench).ghostLine() = 2;
  EXPECT_EQ(Stage(bench).ComposeWithGhostLine("rx a\n"), "; a\nrx a\nstart\n");
  Stage(bench).ghostLine() = 4;
  EXPECT_EQ(Stage(bench).ComposeWithGhostLine("end"), "; a\n\nstart\nend");
}

TEST_F(BenchCoach, TheRegisterIndexOfTheCoachEntry) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"a", 0}, {"d", 3}, {"e", -1}, {"ab", -1}, {"", -1}, {"A", -1}};
  for (const auto& [name, index] : cases) {
    shell->FindCoach(kLoopback)->register_name = name;
    Bench& bench = OpenAt(kLoopback, 0);
    EXPECT_EQ(Stage(bench).CoachRegisterIndex(), index) << name;
  }
  EXPECT_EQ(Stage(OpenAt(kCarrier, 0)).CoachRegisterIndex(), -1);
}

TEST(CoachText, LineOfAndAsciiLower) {
  const std::vector<std::tuple<std::string, std::int32_t, std::string>> lines = {
      {"a\nb\r\nc", 1, "a"}, {"a\nb\r\nc", 2, "b"}, {"a\nb\r\nc", 3, "c"}, {"a\nb\r\nc", 4, ""},
      {"a\n", 2, ""},        {"", 1, ""},           {"a", 0, ""},          {"x\r", 1, "x"},
  };
  for (const auto& [text, n, line] : lines) EXPECT_EQ(LineOf(text, n), line) << text << " " << n;
  EXPECT_EQ(AsciiLower("TX $0D Ä"), "tx $0d Ä");
  EXPECT_EQ(AsciiLower("@AZ[`az{"), "@az[`az{");
}

}  // namespace
}  // namespace Vesk::testing
