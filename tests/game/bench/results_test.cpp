// Closing a ticket from the Bench and the Results overlay: the recorded solve
// and best scores, the achievements, the message, the overlay's figures,
// box, buttons and "best" markers, its choices and "check:board".
#include <algorithm>
#include <string>
#include <vector>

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


// Types a source into a ticket's Bench, verifies it and checks what the closing leaves behind:
// saved progress, message, sounds and the Results overlay on top of the shell. Close drives that
// whole path, and Overlay then fetches the screen it put up. Tests of drawing and input skip the
// run: they build Results from a summary filled by hand and call Paint, Apply or the pointer
// handlers on it directly. Within a test the one shell keeps its progress from one Close to the
// next, so the order of the calls decides what counts as a first solve or a new best.
class Closing : public BenchHost {
 protected:
  // Verifies `text` on the ticket without motion so that it closes at once.
  Bench& Close(const std::string& text, const char* id = kLoopback) {
    // A test that must change the campaign or the progress first calls Start itself; that shell,
    // and what was recorded in it, is then kept here.
    if (shell == nullptr) Start();
    testing::Stage(*shell).settings().motion = false;
    Bench& bench = Open(id);
    bench.SetEditorText(text);
    bench.StartVerify();
    // Drops the sounds heard so far, so that the caller's next Heard() begins with those of the
    // closing.
    Heard();
    Stage(bench).inspection().Wait();  // the final inspection runs on its own thread
    // One frame takes up the finished inspection and closes the ticket. It has to follow the Wait,
    // or the frame could pass before the result is there.
    shell->Update(0.01);
    return bench;
  }
  // Null when the top screen is of another type. Fetch it again after each Close instead of
  // keeping the pointer.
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
  EXPECT_EQ(summary.nextTicketLabel, "1-03 Uplink");
  EXPECT_EQ(Stage(bench).message(), "Verify: 6 of 6 passed. " + FormatThousands(summary.ticks) + " ticks, 2 lines.");
  EXPECT_FALSE(Stage(bench).messageIsFailure());
  // Six passing verdicts revealed, the achievements' own sounds, then the
  // closing sound.
  const std::vector<HeardSound> heard = Heard();
  // Six passes and the closing sound make seven. The achievements' sounds in between are not
  // counted, so only the first six and the last are compared.
  ASSERT_GE(heard.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(heard[i] == (HeardSound{InterfaceSound::Pass, 0.7f})) << i;
  EXPECT_TRUE(heard.back() == (HeardSound{InterfaceSound::Ship, 1.0f}));
  EXPECT_EQ(bench.MusicCue(), Cue::Celebration);
  tb::Progress saved;
  // Read back from the file, not from the shell's memory, to show that closing the ticket wrote
  // the progress.
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_TRUE(saved.IsSolved(kLoopback));
  EXPECT_EQ(saved.tickets[kLoopback].lines, 2);
  EXPECT_GT(saved.tickets[kLoopback].solved_at, 0u);
  EXPECT_TRUE(saved.achievements.count("FIRST_SHIP"));
  EXPECT_TRUE(saved.achievements.count("TWO_LINES"));
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx a\ntx a\n");
}

// The three refusals run before the success because one progress is carried through: an
// achievement already unlocked would hide a later refusal.
TEST_F(Closing, BothScoresAtParUnlockTheAchievementOneAboveDoesNot) {
  Start();
  std::vector<tb::Mission>& tickets = testing::Stage(*shell).campaign().tickets;
  // A reference into the shell's own campaign, so that the par figures changed below are the ones
  // the next closing compares with. The campaign must contain the ticket.
  tb::Mission& loopback =
      *std::find_if(tickets.begin(), tickets.end(), [](const tb::Mission& m) { return m.id == kLoopback; });
  const std::string reference = loopback.reference_source;
  // The added nop makes one line more than the reference has, which is enough to miss par on
  // lines.
  Close(reference + "\nnop\n");
  EXPECT_FALSE(shell->progress().achievements.count("BOTH_PAR"));
  // The reference's lines with one tick above its ticks, then its ticks with
  // one line above its lines.
  const std::uint32_t parTicks = loopback.reference_ticks;
  const auto parLines = loopback.reference_lines;
  // The par is lowered instead of slowing the run: if the reference takes 100 ticks, par becomes
  // 99 and the same source is one above it. The lines stay at par, so the ticks alone refuse the
  // achievement.
  loopback.reference_ticks = parTicks - 1;
  Close(reference);
  EXPECT_FALSE(shell->progress().achievements.count("BOTH_PAR"));
  // Put back before the lines are lowered, so that again just one of the two figures is over par.
  loopback.reference_ticks = parTicks;
  loopback.reference_lines = parLines - 1;
  Close(reference);
  EXPECT_FALSE(shell->progress().achievements.count("BOTH_PAR"));
  loopback.reference_lines = parLines;
  Close(reference);
  EXPECT_TRUE(shell->progress().achievements.count("BOTH_PAR"));
  // Both figures equal the reference, so the unlock above happened exactly at par and not below
  // it.
  EXPECT_EQ(Overlay()->summary.ticks, loopback.reference_ticks);
  EXPECT_EQ(Overlay()->summary.lines, static_cast<std::int32_t>(loopback.reference_lines));
}

TEST_F(Closing, ALaterSolveMarksOnlyStrictlyBetterFigures) {
  Start();
  // Recorded under another ticket, so the board is offered while this ticket has no solve of its
  // own yet.
  testing::Stage(*shell).progress().RecordSolve("1-01-carrier-check", 10, 1, 1);  // opens the board
  Close("rx a\ntx a\nnop\n");
  // Copied out, because the next Close brings up another overlay with its own summary.
  const std::uint32_t firstTicks = Overlay()->summary.ticks;
  EXPECT_TRUE(Overlay()->summary.boardOffered);
  EXPECT_TRUE(Overlay()->Automate("check:board"));
  Close("rx a\ntx a\n");
  const ResultsSummary& summary = Overlay()->summary;
  EXPECT_FALSE(summary.firstSolve);
  EXPECT_TRUE(summary.newBestLines);
  // Whether dropping the nop saves ticks is left open; the marker only has to agree with the
  // strict comparison. The lines are certain: 2 against 3.
  EXPECT_EQ(summary.newBestTicks, summary.ticks < firstTicks);
  EXPECT_EQ(summary.bestLines, 2);
  Close("rx a\ntx a\n");  // ties: no marker
  // The same source again gives 2 lines against a best of 2, and equal is not better.
  EXPECT_FALSE(Overlay()->summary.newBestLines);
  EXPECT_FALSE(Overlay()->summary.newBestTicks);
  // A record better in both: the best figures are the record's, not the run's.
  tb::TicketProgress& record = testing::Stage(*shell).progress().tickets[kLoopback];
  record.ticks = 5;
  record.lines = 1;
  // The run has 2 lines against the record's 1, so the overlay has to take its best figures from
  // the record edited in place above.
  Close("rx a\ntx a\n");
  EXPECT_EQ(Overlay()->summary.bestTicks, 5u);
  EXPECT_EQ(Overlay()->summary.bestLines, 1);
}

TEST_F(Closing, ASolveKeepsTheSlotAndTheLargerHintCountAndIsSaved) {
  Start();
  testing::Stage(*shell).settings().motion = false;
  // Does the work of Close by hand, since the slot and the hint count must be set after the Bench
  // opens and before the verify starts. Returns a copy of the entry, so a later solve does not
  // change it.
  const auto close = [this](std::uint32_t slot, std::uint32_t hintsShown) {
    Bench& bench = Open(kLoopback);
    bench.SetEditorText("rx a\ntx a\n");
    Stage(bench).slot() = slot;
    Stage(bench).hintsShown() = hintsShown;
    Stage(bench).dirty() = false;  // no firmware to write, which would note the slot again
    bench.StartVerify();
    Stage(bench).inspection().Wait();
    shell->Update(0.01);
    return shell->progress().tickets.at(kLoopback);
  };
  testing::Stage(*shell).progress().tickets[kLoopback] = tb::TicketProgress{.hints = 3};
  // The Bench shows 1 hint and the record holds 3, so the larger, 3, stays; the slot is simply
  // replaced.
  tb::TicketProgress entry = close(2, 1);
  EXPECT_EQ(entry.slot, 2);
  EXPECT_EQ(entry.hints, 3);  // the record's count is not lowered
  entry = close(1, 5);  // a later solve that unlocks nothing new
  EXPECT_EQ(entry.slot, 1);
  EXPECT_EQ(entry.hints, 5);
  // The file must hold the second closing's slot 1 and 5 hints. Slot 2 and 3 hints would mean that
  // only the first closing was saved.
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_EQ(saved.tickets[kLoopback].hints, 5);
  EXPECT_EQ(saved.tickets[kLoopback].slot, 1);
}

TEST_F(Closing, TheOverlayShowsFiguresMarkersAndButtons) {
  Start();
  // The ticks equal the best and are marked new, while 3 lines stand against a best of 2: one
  // figure has to carry the marker and the other must not.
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
    // Offsets count from the label, so they hold wherever the box sits: with the label at column 4
    // the figures start at 12, 27 and 42. The search for "Ticks" after the loop makes sure that
    // some row was really compared.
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
  EXPECT_TRUE(results.form.Items()[0].isDefault);  // keep editing, with no next ticket
  // The 14-row box centred in 24 rows spans rows 5 to 18; the buttons sit on
  // the third row up from its inner bottom.
  EXPECT_EQ(results.form.Items()[0].rect.y, 15);
}

TEST_F(Closing, TheOverlayDrawsEachRowInPlace) {
  Start();
  // With the number in front the heading has 61 characters, more than the 53 that fit in columns 4
  // to 56.
  const std::string title = "Loopback with a title long enough to be cut at the frame";
  // Both new-best flags are set together with the first solve, to show that the first solve
  // suppresses the markers.
  ResultsSummary summary{.number = "1-02", .title = title, .testCount = 6, .ticks = 1234, .referenceTicks = 1300,
                         .bestTicks = 1100, .lines = 3, .referenceLines = 2, .bestLines = 1, .newBestTicks = true,
                         .newBestLines = true, .firstSolve = true, .nextTicketId = "1-03-uplink",
                         .nextTicketLabel = "1-03 Uplink", .boardOffered = true};
  Results results(*shell, summary, nullptr);
  // The 57 by 14 box centred in 61 by 24 cells spans columns 2 to 58 and
  // rows 5 to 18; its text starts at column 4.
  Canvas canvas(61);
  Painter painter = canvas.MakePainter();
  // Enter is not called here: painting alone has to lay out the buttons whose places are checked
  // below.
  results.Paint(painter);
  EXPECT_NE(canvas.Row(5).find("VERIFY"), std::string::npos) << canvas.All();
  const std::string heading = "1-02 " + title;
  EXPECT_EQ(canvas.Row(7).substr(4, 53), heading.substr(0, 53));
  EXPECT_EQ(canvas.Row(7)[57], ' ');  // the last inner column stays blank
  EXPECT_EQ(canvas.Row(9).substr(4, 35), "Tests   6 of 6 passed. First solve.");
  EXPECT_EQ(canvas.Row(11).substr(12, 34), "This run       Reference      Best");
  // A first solve marks no figure "best".
  EXPECT_EQ(canvas.Row(12).substr(4, 43), "Ticks   1,234          1,300          1,100");
  EXPECT_EQ(canvas.Row(13).substr(4, 39), "Lines   3              2              1");
  const BoxStyle& dialog = canvas.theme.dialog;
  const auto styled = [&canvas](std::int32_t column, std::int32_t row, const CellStyle& style) {
    // Cells are stored row by row: column 12 of row 12 in a grid 61 wide is index 12 * 61 + 12 =
    // 744.
    const Cell& cell = canvas.grid.cells[static_cast<std::size_t>(row * canvas.grid.columns + column)];
    return cell.foreground == PackColor(style.foreground) && cell.background == PackColor(style.background);
  };
  EXPECT_TRUE(styled(4, 7, dialog.emphasis));    // the heading
  EXPECT_TRUE(styled(12, 12, dialog.emphasis));  // this run's figure
  // The buttons: next ticket (the default), keep editing, ticket board, each
  // four cells wider than its label and two cells apart, on row 15.
  const std::vector<FormItem>& items = results.form.Items();
  ASSERT_EQ(items.size(), 3u);
  // "Next ticket" has 11 letters, so it is 15 wide from column 4; the next button starts at 4 + 15
  // + 2 = 21, is 16 wide, and the third starts at 21 + 16 + 2 = 39.
  const struct {
    std::uint32_t id;
    std::int32_t x, width;
    bool isDefault;
    const char* help;
  } buttons[] = {{1, 4, 15, true, "Opens 1-03 Uplink."},
                 {2, 21, 16, false, "Back to the firmware."},
                 {3, 39, 16, false, "Shifts and tickets."}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].id, buttons[i].id) << i;
    EXPECT_EQ(items[i].rect.x, buttons[i].x) << i;
    EXPECT_EQ(items[i].rect.y, 15) << i;
    EXPECT_EQ(items[i].rect.width, buttons[i].width) << i;
    EXPECT_EQ(items[i].isDefault, buttons[i].isDefault) << i;
    EXPECT_EQ(items[i].help, buttons[i].help) << i;
  }

  // The labels in the modern look, where they differ from the plain text.
  Canvas modern(61);
  modern.theme = MakeLookTheme(Monitor::Vga, Look::Modern);
  // If the two colours were equal, the label checks below would pass for plain body text too.
  ASSERT_NE(PackColor(modern.theme.dialog.label.foreground), PackColor(modern.theme.dialog.body.foreground));
  Painter modernPainter = modern.MakePainter();
  results.Paint(modernPainter);
  const auto labelled = [&modern](std::int32_t column, std::int32_t row) {
    const Cell& cell = modern.grid.cells[static_cast<std::size_t>(row * modern.grid.columns + column)];
    return cell.foreground == PackColor(modern.theme.dialog.label.foreground);
  };
  EXPECT_TRUE(labelled(4, 9));    // Tests
  EXPECT_TRUE(labelled(12, 11));  // This run
  EXPECT_TRUE(labelled(4, 12));   // Ticks
}

TEST_F(Closing, TheBoxWidthFollowsTheArea) {
  // The widths fit the area less 4, held between 40 and 57: 50 gives 46, 100 is capped at 57, and
  // 30 is raised to 40, wider than the area itself. 61 and 44 sit exactly on the two limits.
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
  // Esc counts as choice 2, keep editing. The activation after it comes when the overlay is
  // already done, so it must add neither a second choice nor a second sound.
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
  EXPECT_EQ(results.MusicCue(), Cue::Celebration);
  EXPECT_STREQ(results.Name(), "results");

  // The pointer: a press and release on a button choose it; a secondary
  // press cancels, as Esc does.
  std::vector<std::int32_t> pointed;
  Results clicked(*shell, summary, [&pointed](std::int32_t id) { pointed.push_back(id); });
  clicked.Enter();
  Canvas canvas(61);
  Painter painter = canvas.MakePainter();
  clicked.Paint(painter);
  const CellRect next = clicked.form.Items()[0].rect;  // the next-ticket button
  // Pointer positions are in pixels, so cells are scaled by the cell size. The point is the middle
  // of the button's second cell: for a button at column 4, row 15, that is 5.5 cell widths and
  // 15.5 cell heights.
  const vx::Point centre{(static_cast<float>(next.x) + 1.5f) * canvas.grid.cellWidth,
                         (static_cast<float>(next.y) + 0.5f) * canvas.grid.cellHeight};
  EXPECT_TRUE(clicked.OnPointerDown(centre, PointerButton::Primary, 1));
  // The press alone chooses nothing; the choice is made by the release on the same button.
  EXPECT_FALSE(clicked.done);
  EXPECT_TRUE(clicked.OnPointerUp(centre, PointerButton::Primary));
  EXPECT_EQ(pointed, std::vector<std::int32_t>{1});
  Results cancelled(*shell, summary, [&pointed](std::int32_t id) { pointed.push_back(id); });
  cancelled.Enter();
  // The corner lies outside the box and nothing was painted, so a secondary press cancels wherever
  // it lands, and already on the press.
  EXPECT_TRUE(cancelled.OnPointerDown(vx::Point{0.0f, 0.0f}, PointerButton::Secondary, 1));
  EXPECT_TRUE(cancelled.done);
  // Both overlays report into the same list: 1 from the clicked button, then 2 from the cancel.
  EXPECT_EQ(pointed, (std::vector<std::int32_t>{1, 2}));
}

// One event sent to a fresh overlay and the choice it should report. Zero can stand for "none"
// because the buttons are numbered from 1.
struct ApplyCase {
  FormEvent event;
  bool boardOffered;
  std::int32_t chosen;  // 0: the overlay stays open
};

TEST_F(Closing, OnlyEscOrAnActivatedButtonChooses) {
  Start();
  // Neighbouring cases differ in little: button 3 chooses with the board offered and not without
  // it, and button 1 chooses when activated but not when the selection merely moves to it. Cancel
  // names no button and still gives 2.
  const ApplyCase cases[] = {
      {FormEvent{.id = 1, .kind = FormEventKind::Activated}, false, 1},
      {FormEvent{.id = 2, .kind = FormEventKind::Activated}, false, 2},
      {FormEvent{.id = 3, .kind = FormEventKind::Activated}, true, 3},
      {FormEvent{.id = 3, .kind = FormEventKind::Activated}, false, 0},
      {FormEvent{.id = 0, .kind = FormEventKind::Activated}, true, 0},
      {FormEvent{.id = 1, .kind = FormEventKind::SelectionMoved}, true, 0},
      {FormEvent{.id = 1, .kind = FormEventKind::None}, true, 0},
      {FormEvent{.kind = FormEventKind::Cancel}, false, 2},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.event.kind)) + " on " + std::to_string(c.event.id));
    std::vector<std::int32_t> chosen;
    ResultsSummary summary;
    summary.nextTicketId = "1-03-uplink";
    summary.boardOffered = c.boardOffered;
    // Built anew for each case, since an overlay that has chosen once stays done and would ignore
    // the next event.
    Results results(*shell, summary, [&chosen](std::int32_t id) { chosen.push_back(id); });
    results.Apply(c.event);
    EXPECT_EQ(results.done, c.chosen != 0);
    EXPECT_EQ(chosen, c.chosen != 0 ? std::vector<std::int32_t>{c.chosen} : std::vector<std::int32_t>{});
  }
}

TEST_F(Closing, OnlyTheBoardQueryIsAnswered) {
  Start();
  ResultsSummary summary;
  summary.boardOffered = true;
  Results results(*shell, summary, nullptr);
  EXPECT_TRUE(results.Automate("check:board"));
  // The board is offered here, so these fail on the text alone; even one trailing blank makes it
  // another query.
  for (const char* query : {"check:next", "check:board ", "", "board"}) EXPECT_FALSE(results.Automate(query)) << query;
}

TEST_F(Closing, TheClosingMessageSeparatesTheThousandsOfTicks) {
  Start();
  // This ticket serves because its reference takes at least 1,000 ticks; a shorter run would have
  // no separator to look for.
  const tb::Mission& checksum = *shell->campaign().FindMission("2-04-checksum");
  Bench& bench = Close(checksum.reference_source, "2-04-checksum");
  ASSERT_NE(Overlay(), nullptr);
  const std::string ticks = FormatThousands(checksum.reference_ticks);
  // Stops the test if the reference ever drops below 1,000 ticks, when the message check would
  // prove nothing about separators.
  ASSERT_NE(ticks.find(','), std::string::npos) << ticks;
  EXPECT_NE(Stage(bench).message().find(" passed. " + ticks + " ticks, "), std::string::npos) << Stage(bench).message();
}

TEST_F(Closing, TheBoardChoiceOpensTheBoardOnTheClosedTicket) {
  // Must come before Close, which would otherwise start the shell with the default destinations.
  // With these, the base screen's name tells which screen was asked for and on which ticket.
  Start(RunKind::Interactive, Destinations::Recorded);
  // Without this other solve the board would not be offered, and the activation of button 3 would
  // be ignored.
  testing::Stage(*shell).progress().RecordSolve("1-01-carrier-check", 10, 1, 1);  // opens the board
  Close("rx a\ntx a\n");
  ASSERT_NE(Overlay(), nullptr);
  Overlay()->Apply(FormEvent{.id = 3, .kind = FormEventKind::Activated});
  shell->Update(0.01);
  ASSERT_NE(shell->BaseScreen(), nullptr);
  EXPECT_EQ(std::string(shell->BaseScreen()->Name()), std::string("board ") + kLoopback);
}

TEST_F(Closing, TheNextTicketChoiceOpensItsBench) {
  Close("rx a\ntx a\n");
  // Copied before the choice, because choosing takes the overlay down and its summary goes with
  // it.
  const std::string next = Overlay()->summary.nextTicketId;
  ASSERT_FALSE(next.empty());
  Overlay()->Apply(FormEvent{.id = 1, .kind = FormEventKind::Activated});
  shell->Update(0.01);
  // Asked of the shell again, since the next ticket's Bench is now the base screen; the cast gives
  // null if some other screen is there.
  Bench* bench = dynamic_cast<Bench*>(shell->BaseScreen());
  ASSERT_NE(bench, nullptr);
  EXPECT_EQ(Stage(*bench).ticketId(), next);
  // The overlay must be gone, not left standing over the new Bench.
  EXPECT_EQ(shell->Overlays().size(), 0u);
}

}  // namespace
}  // namespace Vesk::testing
