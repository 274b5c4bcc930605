// Closing a ticket from the Bench and the Results overlay: the recorded solve
// and best scores, the achievements, the message, the overlay's figures,
// box, buttons and "best" markers, its choices and "check:board".
#include <string>

#include "card/content/progress.h"
#include "game/bench/results.h"
#include "game/screen/virtual_keys.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/element/element.h"

namespace Vesk::testing {
namespace {


class Closing : public BenchHost {
 protected:
  // Verifies `text` on the ticket without motion so that it closes at once.
  Bench& Close(const std::string& text, const char* id = kLoopback) {
    if (shell == nullptr) Start();
    testing::Stage(*shell).settings().motion = false;
    Bench& bench = Open(id);
    bench.SetEditorText(text);
    bench.StartVerify();
    Heard();
    shell->Update(0.01);
    return bench;
  }
  Results* Overlay() const { return dynamic_cast<Results*>(shell->TopScreen()); }
};

TEST_F(Closing, AFirstSolveRecordsTheTicketAndOpensTheResults) {
  Bench& bench = Close("rx a\ntx a\n");
  ASSERT_NE(Overlay(), nullptr);
  const ResultsSummary& summary = Overlay()->summary;
  EXPECT_EQ(summary.number, "1-02");
  EXPECT_EQ(summary.title, Stage(bench).mission()->title);
  EXPECT_EQ(summary.testCount, 6);
  EXPECT_EQ(summary.lines, 2);
  EXPECT_EQ(summary.ticks, Stage(bench).verdict().ticks);
  EXPECT_TRUE(summary.firstSolve && summary.newBestTicks && summary.newBestLines);
  EXPECT_FALSE(summary.boardOffered);  // nothing was closed before
  EXPECT_FALSE(Overlay()->Automate("check:board"));
  EXPECT_EQ(summary.nextTicketId, shell->NextOpenTicket(kLoopback));
  EXPECT_EQ(Stage(bench).message(), "Verify: 6 of 6 passed. " + FormatThousands(summary.ticks) + " ticks, 2 lines.");
  EXPECT_FALSE(Stage(bench).messageIsFailure());
  // Six passing verdicts revealed, the achievements' own sounds, then the
  // closing sound.
  const std::vector<HeardSound> heard = Heard();
  ASSERT_GE(heard.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(heard[i] == (HeardSound{InterfaceSound::Pass, 0.7f})) << i;
  EXPECT_TRUE(heard.back() == (HeardSound{InterfaceSound::Ship, 1.0f}));
  EXPECT_EQ(bench.MusicCue(), Cue::Celebration);
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_TRUE(saved.IsSolved(kLoopback));
  EXPECT_EQ(saved.tickets[kLoopback].lines, 2);
  EXPECT_GT(saved.tickets[kLoopback].solved_at, 0u);
  EXPECT_TRUE(saved.achievements.count("FIRST_SHIP"));
  EXPECT_TRUE(saved.achievements.count("TWO_LINES"));
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx a\ntx a\n");
}

TEST_F(Closing, BothScoresAtParUnlockTheAchievementOneAboveDoesNot) {
  Start();
  const tb::Mission& loopback = *shell->campaign().FindMission(kLoopback);
  const std::string reference = loopback.reference_source;
  Close(reference + "\nnop\n");
  EXPECT_FALSE(shell->progress().achievements.count("BOTH_PAR"));
  Close(reference);
  EXPECT_TRUE(shell->progress().achievements.count("BOTH_PAR"));
  EXPECT_EQ(Overlay()->summary.ticks, loopback.reference_ticks);
  EXPECT_EQ(Overlay()->summary.lines, static_cast<std::int32_t>(loopback.reference_lines));
}

TEST_F(Closing, ALaterSolveMarksOnlyStrictlyBetterFigures) {
  Start();
  testing::Stage(*shell).progress().RecordSolve("1-01-carrier-check", 10, 1, 1);  // opens the board
  Close("rx a\ntx a\nnop\n");
  const std::uint32_t firstTicks = Overlay()->summary.ticks;
  EXPECT_TRUE(Overlay()->summary.boardOffered);
  EXPECT_TRUE(Overlay()->Automate("check:board"));
  Close("rx a\ntx a\n");
  const ResultsSummary& summary = Overlay()->summary;
  EXPECT_FALSE(summary.firstSolve);
  EXPECT_TRUE(summary.newBestLines);
  EXPECT_EQ(summary.newBestTicks, summary.ticks < firstTicks);
  EXPECT_EQ(summary.bestLines, 2);
  Close("rx a\ntx a\n");  // ties: no marker
  EXPECT_FALSE(Overlay()->summary.newBestLines);
  EXPECT_FALSE(Overlay()->summary.newBestTicks);
}

TEST_F(Closing, TheOverlayShowsFiguresMarkersAndButtons) {
  Start();
  ResultsSummary summary{.number = "1-02", .title = "Loopback", .testCount = 6, .ticks = 1234, .referenceTicks = 1300,
                         .bestTicks = 1234, .lines = 3, .referenceLines = 2, .bestLines = 2, .newBestTicks = true,
                         .newBestLines = false, .firstSolve = false, .nextTicketId = "",
                         .nextTicketLabel = "", .boardOffered = false};
  Results results(*shell, summary, nullptr);
  results.Enter();
  EXPECT_EQ(results.form.focusedId, 2u);  // no next ticket: keep editing
  Canvas canvas(61);
  Painter painter = canvas.MakePainter();
  results.Paint(painter);
  const std::string screen = canvas.All();
  EXPECT_NE(screen.find("1-02 Loopback"), std::string::npos) << screen;
  EXPECT_NE(screen.find("6 of 6 passed"), std::string::npos);
  EXPECT_EQ(screen.find("First solve"), std::string::npos);
  EXPECT_NE(screen.find("1,234 best"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("3 best"), std::string::npos);
  // This run, the reference and the best, 8, 23 and 38 cells right of the label.
  for (std::int32_t r = 0; r < canvas.grid.rows; ++r) {
    const std::string row = canvas.Row(r);
    const std::size_t label = row.find("Ticks");
    if (label == std::string::npos) continue;
    EXPECT_EQ(row.substr(label + 8, 5), "1,234");
    EXPECT_EQ(row.substr(label + 23, 5), "1,300");
    EXPECT_EQ(row.substr(label + 38, 5), "1,234");
  }
  EXPECT_NE(screen.find("Ticks"), std::string::npos);
  EXPECT_EQ(screen.find("Next ticket"), std::string::npos);
  EXPECT_EQ(screen.find("Ticket board"), std::string::npos);
  ASSERT_EQ(results.form.Items().size(), 1u);
  EXPECT_EQ(results.form.Items()[0].id, 2u);
}

TEST_F(Closing, TheBoxWidthFollowsTheArea) {
  for (const auto& [area, width] : {std::pair{100, 57}, std::pair{61, 57}, std::pair{50, 46}, std::pair{44, 40},
                                    std::pair{30, 40}}) {
    EXPECT_EQ(Results::BoxWidth(area), width) << area;
  }
}

TEST_F(Closing, ChoicesCloseTheOverlayOnce) {
  Start();
  std::vector<std::int32_t> chosen;
  ResultsSummary summary;
  summary.nextTicketId = "1-03-uplink";
  summary.boardOffered = false;
  Results results(*shell, summary, [&chosen](std::int32_t id) { chosen.push_back(id); });
  results.Enter();
  EXPECT_EQ(results.form.focusedId, 1u);
  results.Apply(FormEvent{.id = 3, .kind = FormEventKind::Activated});  // board not offered
  EXPECT_FALSE(results.done);
  Heard();
  results.Apply(FormEvent{.kind = FormEventKind::Cancel});
  results.Apply(FormEvent{.id = 1, .kind = FormEventKind::Activated});
  EXPECT_TRUE(results.done);
  EXPECT_EQ(chosen, std::vector<std::int32_t>{2});
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Accept, 1.0f}}));
  StatusInfo status;
  results.DescribeStatus(status);
  EXPECT_TRUE(status.filled);
  EXPECT_FALSE(status.titleBarMenu);
  EXPECT_EQ(status.title, "VERIFY");
  ASSERT_EQ(status.hints.size(), 2u);
  EXPECT_EQ(status.hints[1].label, "Keep editing");
  EXPECT_EQ(status.hints[1].virtualKey, 27u);
}

TEST_F(Closing, TheNextTicketChoiceOpensItsBench) {
  Close("rx a\ntx a\n");
  const std::string next = Overlay()->summary.nextTicketId;
  ASSERT_FALSE(next.empty());
  Overlay()->Apply(FormEvent{.id = 1, .kind = FormEventKind::Activated});
  shell->Update(0.01);
  Bench* bench = dynamic_cast<Bench*>(shell->BaseScreen());
  ASSERT_NE(bench, nullptr);
  EXPECT_EQ(Stage(*bench).ticketId(), next);
  EXPECT_EQ(shell->Overlays().size(), 0u);
}

}  // namespace
}  // namespace Vesk::testing
