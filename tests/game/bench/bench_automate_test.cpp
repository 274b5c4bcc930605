// The Bench's automation hooks in a Shell that keeps no files, on the
// shipped tickets: the action commands with their effects, every query once
// holding and once broken, and the lines the printing queries write.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/screen/virtual_keys.h"
#include "game/textmode/text.h"
#include "game/textmode/wrap.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "tests/game/bench/run_fixture.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {

constexpr const char* kAutomateCarrier = "1-01-carrier-check";  // coached bytes $54 $45 $53 $54 $0D, then halt
constexpr const char* kAutomateCarrierComment = "; Each tx sends one byte. Then halt.\n";

class BenchAutomate : public BenchHost {
 protected:
  void SetUp() override {
    BenchHost::SetUp();
    Start(RunKind::Automation, Destinations::Recorded);
  }

  // The ticket's Bench with the first `stage` other tickets closed.
  Bench& OpenTicket(const char* ticket, std::int32_t stage) {
    testing::Stage(*shell).progress() = tb::Progress{};
    CloseTickets(stage, ticket);
    return Open(ticket);
  }

  // Paints the Bench into the Shell's own main grid, below a title row and
  // above a status row, as a frame would.
  void PaintMain(Bench& bench, std::int32_t columns = 160) {
    CellGrid& grid = testing::Stage(*shell).mainGrid();
    grid.columns = columns;
    grid.rows = 50;
    grid.cells.assign(static_cast<std::size_t>(columns * 50), Cell{});
    Painter painter(nullptr, &shell->fonts(), &shell->theme(), nullptr, &grid, {0, 0, columns, 50}, 1.0f, 0.0, false,
                    false);
    painter.area = {0, 1, columns, 48};
    bench.Paint(painter);
  }

  // Makes the first byte each test transmits the flags byte of a frame
  // named `flags` (the widest report then names it whole), and answers
  // check:fail-fits at that message width and room with the line it printed.
  std::pair<bool, std::string> FailFitsNamingFlags(Bench& bench, std::string flags, std::int32_t width,
                                                   std::int32_t rows) {
    tb::Mission& ticket = Ticket(kLoopback);
    ticket.frame.present = true;
    ticket.frame.length = false;
    ticket.frame.flags = true;
    ticket.labels.flags = std::move(flags);
    Stage(bench).messageWidth() = width;
    Stage(bench).messageRowsMax() = rows;
    ::testing::internal::CaptureStdout();
    const bool holds = bench.Automate("check:fail-fits");
    return {holds, ::testing::internal::GetCapturedStdout()};
  }

  tb::Mission& Ticket(std::string_view id) {
    for (tb::Mission& ticket : testing::Stage(*shell).campaign().tickets) {
      if (ticket.id == id) return ticket;
    }
    ADD_FAILURE() << "no ticket " << id;
    return testing::Stage(*shell).campaign().tickets.front();
  }
};

struct CommandCase {
  std::string command;
  bool answer;
  std::function<void(Bench&, const std::vector<std::string>& journal)> effect;
};

TEST_F(BenchAutomate, CommandsAnswerAndAct) {
  const std::string reference = Ticket(kLoopback).reference_source;
  const tb::ReferenceRun& first = Ticket(kLoopback).reference_runs.front();
  const std::vector<CommandCase> cases = {
      {"text:", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).source(), ""); }},
      {"text:rx a\ntx a\n", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).source(), "rx a\ntx a\n"); }},
      {"text", false, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).source(), kEcho); }},
      {"reference", true, [&](Bench& b, auto&) { EXPECT_EQ(Stage(b).source(), reference); }},
      {"cursor", false, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).trace().focus, -1); }},
      {"cursor-5", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).trace().focus, 0); }},
      {"cursor 12", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).trace().focus, 12); }},
      {"cursor99999999999999999999", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).trace().focus, INT_MAX); }},
      {"test3", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).selectedTest(), 2); }},
      {"test0", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).selectedTest(), 0); }},
      {"test-99999999999999999999", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).selectedTest(), 0); }},
      {"test99999999999999999999", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).selectedTest(), 5); }},
      {"test", false, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).selectedTest(), 0); }},
      {"break4", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).breakpoints(), (std::set<std::int32_t>{4})); }},
      {"break-99999999999999999999", true,
       [](Bench& b, auto&) { EXPECT_EQ(Stage(b).breakpoints(), (std::set<std::int32_t>{-INT_MAX})); }},
      {"zoomin", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).trace().pendingZoom, -1); }},
      {"zoomout", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).trace().pendingZoom, 1); }},
      {"whole", true, [](Bench& b, auto&) { EXPECT_TRUE(Stage(b).trace().fitWhole); }},
      {"run", true,
       [](Bench& b, auto&) {
         ASSERT_NE(Stage(b).session(), nullptr);
         EXPECT_TRUE(Stage(b).session()->Ended());
       }},
      {"half", true,
       [&](Bench& b, auto&) {
         ASSERT_NE(Stage(b).session(), nullptr);
         EXPECT_EQ(Stage(b).session()->Tick(), first.ticks / 2 + 1);
         EXPECT_EQ(Stage(b).history().tickLines.size(), first.ticks / 2 + 1);  // every tick recorded
         EXPECT_EQ(Stage(b).message(), "Paused at tick " + std::to_string(first.ticks / 2 + 1) + ".");
         EXPECT_EQ(Stage(b).nextLine(), Stage(b).session()->CurrentLine());
         EXPECT_EQ(shell->editor()->currentLine, Stage(b).nextLine());
         EXPECT_FALSE(Stage(b).messageIsFailure());
         EXPECT_EQ(Stage(b).trace().focus, -1);  // the view follows the tick, not a cursor
       }},
      {"verify", true, [](Bench& b, auto&) { EXPECT_TRUE(Stage(b).verifying()); }},
      {"notes", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).specJump(), -2); }},
      {"hints", true,
       [](Bench& b, auto&) {
         EXPECT_EQ(Stage(b).hintsShown(), 1u);
         EXPECT_EQ(Stage(b).specJump(), -3);
       }},
      {"card", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).sidePane(), 1); }},
      {"spec", true, [](Bench& b, auto&) { EXPECT_EQ(Stage(b).sidePane(), 0); }},
      {"binder", true,
       [](Bench& b, const std::vector<std::string>& journal) {
         EXPECT_EQ(Stage(b).helpPresses(), 1u);
         ASSERT_FALSE(journal.empty());
         EXPECT_EQ(journal.back().rfind("binder ", 0), 0u) << journal.back();
       }},
      {"coach:", true, [](Bench& b, auto&) { EXPECT_NE(Stage(b).source(), kEcho); }},  // an empty event too
      {"coach:solved", true,
       [](Bench& b, auto&) { EXPECT_EQ(Stage(b).source(), "; Read a byte, send it back.\nrx a\ntx a"); }},
      {"vi-normal", false, [](Bench&, auto&) {}},
      {"vi-line=w", false,
       [this](Bench&, auto&) {
         EXPECT_EQ(vx::Utf16ToUtf8(shell->editor()->text), kEcho);
         EXPECT_TRUE(shell->editor()->viState.commandText.empty());
         EXPECT_TRUE(shell->toastText().empty());
       }},
      {"frob", false, [](Bench&, auto&) {}},
      {"", false, [](Bench&, auto&) {}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE("command \"" + c.command + "\"");
    Bench& bench = OpenTicket(kLoopback, 1);
    ASSERT_FALSE(shell->settings().vi_keys);
    ASSERT_GE(Stage(bench).ghostLine(), 1);
    bench.SetEditorText(kEcho);
    if (c.command == "spec") Stage(bench).sidePane() = 1;
    if (c.command == "half") Stage(bench).trace().focus = 3;
    journal.clear();
    EXPECT_EQ(bench.Automate(c.command), c.answer);
    c.effect(bench, journal);
  }
  // "hints" keeps a larger count.
  Bench& bench = OpenTicket(kLoopback, 3);
  Stage(bench).hintsShown() = 2;
  EXPECT_TRUE(bench.Automate("hints"));
  EXPECT_EQ(Stage(bench).hintsShown(), 2u);
}

TEST_F(BenchAutomate, ViCommandsFeedTheEditorWhenItsViKeysAreOn) {
  Bench& bench = OpenTicket(kLoopback, 3);
  shell->editor()->viEnabled = 1;
  PaintMain(bench);
  shell->PlaceEditor();
  ASSERT_TRUE(shell->editor()->IsVisible());
  shell->SetEditorFocus(false);
  ASSERT_FALSE(shell->editorFocused());
  EXPECT_TRUE(bench.Automate("vi-normal"));
  EXPECT_TRUE(shell->editorFocused());
  EXPECT_TRUE(shell->editor()->viState.commandText.empty());
  // Insert mode before the cursor, which stays where it was.
  shell->editor()->SetSelection(0, 0);
  EXPECT_TRUE(bench.Automate("vi-insert"));
  EXPECT_EQ(shell->editor()->viState.mode, static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert));
  EXPECT_EQ(shell->editor()->cursor, 0u);
  shell->editor()->HandleViInput(27);
  EXPECT_TRUE(bench.Automate("vi-line=w"));
  EXPECT_EQ(shell->editor()->viState.commandText, L"w");
}

TEST_F(BenchAutomate, AnUnknownTicketAnswersEverythingFalse) {
  Bench& bench = OpenTicket("bench:msg", 3);
  ASSERT_EQ(Stage(bench).mission(), nullptr);
  for (const char* command : {"text:rx a\n", "reference", "card", "run", "half", "verify", "binder", "hints", "cursor5",
                              "test1", "break3", "zoomin", "whole", "check:running", "check:coach:none",
                              "check:unlock", "check:trace", "check:ok", "check:error", "check:readable"}) {
    EXPECT_FALSE(bench.Automate(command)) << command;
  }
  // Nor does it switch firmware slots.
  bench.SwitchFirmwareSlot(1);
  EXPECT_EQ(Stage(bench).slot(), 0u);
}

TEST_F(BenchAutomate, DrawingQueriesHoldOnlyAfterAPaint) {
  Bench& bench = OpenTicket(kLoopback, 3);
  bench.SetEditorText("rx a\ntx a\n");
  for (const char* query : {"check:trace", "check:unlock", "check:fail-fits", "check:status-full", "check:no-widow",
                            "check:silent-normal", "check:trace-input", "check:trace-restart"}) {
    EXPECT_FALSE(bench.Automate(query)) << query;
  }
  PaintMain(bench);
  ::testing::internal::CaptureStdout();
  for (const char* query : {"check:trace", "check:unlock", "check:wide", "check:fail-fits", "check:status-full",
                            "check:no-widow", "check:trace-input", "check:trace-restart"}) {
    PaintMain(bench);
    EXPECT_TRUE(bench.Automate(query)) << query;
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Stage(bench).session(), nullptr);  // the restart check's run is discarded
  // Firmware that does not assemble is not run by the restart check, so no
  // refusal sounds, though its good lines are instructions.
  bench.SetEditorText("rx a\nfly\ntx a\n");
  ASSERT_FALSE(Stage(bench).program().Ok());
  ASSERT_FALSE(Stage(bench).program().instructions.empty());
  Heard();
  EXPECT_FALSE(bench.Automate("check:trace-restart"));
  EXPECT_EQ(Heard(), std::vector<HeardSound>{});
  bench.SetEditorText("rx a\ntx a\n");
  // The input check first fits the whole test, from any zoom level.
  PaintMain(bench);
  Stage(bench).trace().zoom = kTraceZoomLevelCount - 1;
  EXPECT_TRUE(bench.Automate("check:trace-input"));
  // A cursor on tick 0 keeps the view at the start: the cursor then walks a
  // whole view to the right before the view scrolls.
  PaintMain(bench);
  Stage(bench).trace().focus = 0;
  EXPECT_TRUE(bench.Automate("check:trace-input"));
  EXPECT_EQ(Stage(bench).trace().focus, -1);  // the view is reset afterwards
  // A test tab over the probed cell takes the click: it selects test 2,
  // which clears the cursor the keys had set, and the click sets none.
  PaintMain(bench);
  const CellRect probed = Stage(bench).trace().area;
  ASSERT_GE(Stage(bench).testTabRects().size(), 2u);
  Stage(bench).testTabRects()[1] = CellRect{.x = probed.x + probed.width / 2, .y = probed.y + 1, .width = 1, .height = 1};
  EXPECT_FALSE(bench.Automate("check:trace-input"));
  EXPECT_EQ(Stage(bench).selectedTest(), 1);
  bench.SelectTest(0);
  PaintMain(bench);
  // A view with no size is not drawn, whatever the grid holds.
  const std::int32_t width = Stage(bench).trace().area.width;
  Stage(bench).trace().area.width = 0;
  EXPECT_FALSE(bench.Automate("check:trace"));
  Stage(bench).trace().area.width = width;
  EXPECT_TRUE(bench.Automate("check:trace"));
  // The lane's whole name must stand in the grid.
  CellGrid& grid = testing::Stage(*shell).mainGrid();
  const CellRect area = Stage(bench).trace().area;
  grid.cells[static_cast<std::size_t>(area.y * grid.columns + area.x + 6)].codePoint = 'Y';
  EXPECT_FALSE(bench.Automate("check:trace"));
  PaintMain(bench, 99);
  EXPECT_FALSE(bench.Automate("check:wide"));
}

TEST_F(BenchAutomate, TheUnlockCheckNoticesAStageChangeWithoutARepaint) {
  Bench& bench = OpenTicket(kLoopback, 3);
  SetStage(0);
  PaintMain(bench);
  EXPECT_TRUE(bench.Automate("check:unlock"));
  EXPECT_EQ(Stage(bench).helpPresses(), 0u);
  EXPECT_TRUE(shell->Overlays().empty());
  SetStage(2);
  EXPECT_FALSE(bench.Automate("check:unlock"));
  PaintMain(bench);
  EXPECT_TRUE(bench.Automate("check:unlock"));
  // At stage 1 the keys gated at stage 0 act, and Fast is still hidden.
  SetStage(1);
  PaintMain(bench);
  EXPECT_TRUE(bench.Automate("check:unlock"));
  // With vi keys F10 belongs to the editor and is left out.
  SetStage(0);
  testing::Stage(*shell).settings().vi_keys = true;
  PaintMain(bench);
  EXPECT_TRUE(bench.Automate("check:unlock"));
  testing::Stage(*shell).settings().vi_keys = false;
  // Each control shown against its stage breaks the check.
  const CellRect some{.x = 1, .y = 1, .width = 3, .height = 1};
  const std::vector<std::pair<std::int32_t, std::function<void(Bench&)>>> breaks = {
      {2, [](Bench& b) { Stage(b).shownButtons().erase(6); }},  // no Verify
      {2, [](Bench& b) { Stage(b).shownButtons().erase(3); }},  // no Run
      {0, [](Bench& b) { Stage(b).shownButtons().insert(2); }},  // Step
      {0, [&](Bench& b) { Stage(b).slotTabRects()[0] = some; }},
      {0, [](Bench& b) { Stage(b).shownButtons().insert(1); }},  // Reset
      {0, [&](Bench& b) { Stage(b).testTabRects().push_back(some); }},
      {1, [&](Bench& b) { Stage(b).zoomInRect() = some; }},
      {1, [](Bench& b) { Stage(b).shownButtons().insert(5); }},  // Speed
      {0, [&](Bench& b) {
         Stage(b).wide() = true;
         Stage(b).cardRect() = some;
       }},
  };
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    SetStage(breaks[i].first);
    PaintMain(bench);
    breaks[i].second(bench);
    EXPECT_FALSE(bench.Automate("check:unlock")) << i;
  }
}

TEST_F(BenchAutomate, TraceQueriesBreakWithTheirConditions) {
  Bench& bench = OpenTicket(kLoopback, 1);
  bench.SetEditorText("rx a\ntx a\n");
  PaintMain(bench);
  // Before any run the current tick is 0, the view's first.
  EXPECT_TRUE(bench.Automate("check:trace-now"));
  // Below stage 2 Alt+Up does not zoom.
  EXPECT_FALSE(bench.Automate("check:trace-input"));

  EXPECT_TRUE(bench.Automate("run"));
  // The cursor shows the line that ran at its tick.
  const std::vector<std::uint32_t>& lines = Stage(bench).history().tickLines;
  std::size_t other = 1;
  while (other < lines.size() && (lines[other] == lines[0] || lines[other] == 0)) ++other;
  ASSERT_LT(other, lines.size());
  for (const std::size_t tick : {std::size_t{0}, other}) {
    ASSERT_GE(lines[tick], 1u);
    EXPECT_TRUE(bench.Automate("cursor" + std::to_string(tick)));
    EXPECT_EQ(shell->editor()->currentLine, static_cast<std::int32_t>(lines[tick]));
  }
  PaintMain(bench);
  EXPECT_TRUE(bench.Automate("check:trace-now"));
  TraceView& view = Stage(bench).trace();
  // Halfway through the longest test at the closest zoom, the view follows
  // the tick out of its start.
  const std::vector<tb::ReferenceRun>& runs = Ticket(kLoopback).reference_runs;
  const auto longest = std::max_element(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return a.ticks < b.ticks;
  });
  EXPECT_TRUE(bench.Automate("test" + std::to_string(longest - runs.begin() + 1)));
  PaintMain(bench, 60);  // a narrow view
  view.zoom = 0;
  EXPECT_TRUE(bench.Automate("half"));
  const std::int64_t half = static_cast<std::int64_t>(Stage(bench).session()->Tick());
  ASSERT_GT(half, view.VisibleTicks());
  EXPECT_GT(view.start, 0);
  EXPECT_TRUE(half >= view.start && half < view.start + view.VisibleTicks()) << view.start;
  EXPECT_TRUE(bench.Automate("run"));
  PaintMain(bench);
  const std::int64_t last = static_cast<std::int64_t>(Stage(bench).session()->Tick()) - 1;
  view.start = view.length + 1000;
  EXPECT_FALSE(bench.Automate("check:trace-now"));
  view.ShowTick(last);  // a pending request is applied first
  EXPECT_TRUE(bench.Automate("check:trace-now"));
  // The tick before the current one must lie inside the window's ends.
  view.start = last + 1 - view.VisibleTicks();
  EXPECT_TRUE(bench.Automate("check:trace-now"));
  view.start = last - view.VisibleTicks();
  EXPECT_FALSE(bench.Automate("check:trace-now"));
  view.start = last;
  EXPECT_TRUE(bench.Automate("check:trace-now"));

  ASSERT_GT(Stage(bench).trace().minGap, 0);
  Stage(bench).trace().zoom = 0;
  EXPECT_TRUE(bench.Automate("check:readable"));
  Stage(bench).trace().zoom = kTraceZoomLevelCount - 1;
  EXPECT_FALSE(bench.Automate("check:readable"));
  // One cell per tick: bytes three ticks apart are just far enough apart, two are not.
  Stage(bench).trace().zoom = 3;
  Stage(bench).trace().minGap = 3;
  EXPECT_TRUE(bench.Automate("check:readable"));
  Stage(bench).trace().minGap = 2;
  EXPECT_FALSE(bench.Automate("check:readable"));
  Stage(bench).trace().minGap = 0;  // no two bytes to tell apart
  EXPECT_TRUE(bench.Automate("check:readable"));

  bench.SetEditorText("frob a\n");
  EXPECT_FALSE(bench.Automate("check:trace-restart"));
  EXPECT_EQ(Stage(bench).session(), nullptr);
}

TEST_F(BenchAutomate, ProgramAndRunQueries) {
  Bench& bench = OpenTicket(kLoopback, 3);
  bench.SetEditorText("rx a\ntx a\n");
  EXPECT_TRUE(bench.Automate("check:ok"));
  EXPECT_FALSE(bench.Automate("check:error"));
  bench.SetEditorText("frob a\n");
  EXPECT_FALSE(bench.Automate("check:ok"));
  EXPECT_TRUE(bench.Automate("check:error"));
  bench.SetEditorText("; nothing\n");
  EXPECT_FALSE(bench.Automate("check:ok"));
  EXPECT_FALSE(bench.Automate("check:error"));
  // Nothing to run: the restart check does not try, so no refusal is shown.
  const std::string message = Stage(bench).message();
  EXPECT_FALSE(bench.Automate("check:trace-restart"));
  EXPECT_EQ(Stage(bench).message(), message);

  bench.SetEditorText("rx a\ntx a\n");
  bench.StartRun();
  EXPECT_TRUE(bench.Automate("check:running"));
  bench.PauseRun();
  EXPECT_FALSE(bench.Automate("check:running"));
}

TEST_F(BenchAutomate, CoachQueriesFollowThePrompt) {
  Bench& bench = OpenTicket(kAutomateCarrier, 0);
  const std::string comment = kAutomateCarrierComment;
  EXPECT_TRUE(bench.Automate("check:coach:ghost"));
  EXPECT_FALSE(bench.Automate("check:coach:none"));
  EXPECT_TRUE(bench.Automate("check:coach-focus"));
  EXPECT_TRUE(bench.Automate("check:coach-key"));
  EXPECT_TRUE(bench.Automate("check:coach-ghost"));
  Stage(bench).ghostText() = "tx $99";
  EXPECT_FALSE(bench.Automate("check:coach-ghost"));
  // The reference's first line counts from its first character that is no
  // blank or tab, and capitals are folded on both sides.
  const std::string reference = Ticket(kAutomateCarrier).reference_source;
  Ticket(kAutomateCarrier).reference_source = "\t TX $54\nhalt\n";
  Stage(bench).ghostText() = "tx $54";
  EXPECT_TRUE(bench.Automate("check:coach-ghost"));
  Ticket(kAutomateCarrier).reference_source = reference;
  Stage(bench).focusShown() = true;
  EXPECT_FALSE(bench.Automate("check:coach-focus"));

  shell->editor()->GoToLineColumn(Stage(bench).ghostLine(), 1);
  EXPECT_TRUE(bench.Automate("check:coach-caret"));
  shell->editor()->GoToLineColumn(1, 1);
  EXPECT_FALSE(bench.Automate("check:coach-caret"));

  // The next byte goes on the line after the last instruction.
  bench.SetEditorText(comment + "tx $54\n");
  EXPECT_TRUE(bench.Automate("check:coach:byte1"));
  EXPECT_FALSE(bench.Automate("check:coach:byte"));
  EXPECT_TRUE(bench.Automate("check:coach-next-line"));
  shell->editor()->GoToLineColumn(Stage(bench).ghostLine(), 1);
  EXPECT_FALSE(bench.Automate("check:coach-caret"));  // only for the ghost prompt
  // A halt last stands on the line the next byte goes to.
  bench.SetEditorText(comment + "\nhalt\n");
  EXPECT_TRUE(bench.Automate("check:coach-next-line"));
  bench.SetEditorText(comment + "tx $54\ntx $45\ntx $53\ntx $54\n");
  EXPECT_FALSE(bench.Automate("check:coach-next-line"));
  // A wrong byte is coached on its own line: the line after the blank one,
  // but not where the next byte goes.
  bench.SetEditorText(comment + "\ntx $99\n");
  EXPECT_FALSE(bench.Automate("check:coach-next-line"));
  EXPECT_EQ(Stage(bench).coachLine(), 3);
  // That prompt's line, the cursor on it and in view, is no halt line.
  Stage(bench).textRect() = CellRect{.x = 2, .y = 4, .width = 60, .height = 20};
  shell->editor()->GoToLineColumn(3, 1);
  EXPECT_FALSE(bench.Automate("check:coach-halt-line"));

  // The halt prompt takes the cursor to its line, which must be in view.
  bench.SetEditorText(comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\n");
  bench.RunToEnd();
  Stage(bench).textRect() = CellRect{.x = 2, .y = 4, .width = 60, .height = 20};
  EXPECT_TRUE(bench.Automate("check:coach:halt"));
  EXPECT_TRUE(bench.Automate("check:coach-halt-line"));
  const std::int32_t halt_line = shell->editor()->CursorLine();
  shell->editor()->GoToLineColumn(1, 1);
  EXPECT_FALSE(bench.Automate("check:coach-halt-line"));
  shell->editor()->GoToLineColumn(halt_line, 1);
  // Scrolled so that the halt line is the first one in view, it is on
  // screen; one row further, it is above the view.
  PaintMain(bench);
  CellGrid& grid = testing::Stage(*shell).mainGrid();
  grid.cellWidth = 8;
  grid.cellHeight = 16;
  shell->PlaceEditor();
  ASSERT_TRUE(shell->editor()->IsVisible());
  const vx::Rect text = shell->BaseGridRectToDips(grid.CellRectToPixels(Stage(bench).textRect()));
  const float row = text.height / static_cast<float>(Stage(bench).textRect().height);
  for (const std::int32_t top : {halt_line - 1, halt_line}) {
    shell->editor()->scrollY = static_cast<float>(top) * row;
    ASSERT_EQ(Stage(bench).EditorTopLine(), static_cast<std::uint32_t>(top));
    EXPECT_EQ(bench.Automate("check:coach-halt-line"), top < halt_line) << top;
  }
  shell->editor()->scrollY = 0;
  Stage(bench).textRect().height = 5;
  EXPECT_FALSE(bench.Automate("check:coach-halt-line"));
  // Coming back to the halt prompt scrolls the pane's five rows to its line,
  // even when the editor's font is 12 pixels to a 16-pixel row and its own
  // jump to the line falls short.
  bench.SetEditorText(comment + "tx $54\ntx $45\ntx $53\ntx $54\ntx $0D\n" + std::string(8, '\n'));
  bench.RunToEnd();
  shell->PlaceEditor();
  shell->editor()->lineHeight = 12.0f;
  shell->editor()->scrollY = 0;
  testing::Stage(*shell).settings().coaching = Coaching::Off;
  EXPECT_TRUE(bench.Automate("check:coach:none"));
  testing::Stage(*shell).settings().coaching = Coaching::Automatic;
  EXPECT_TRUE(bench.Automate("check:coach-halt-line"));
  EXPECT_EQ(Stage(bench).EditorTopLine(), static_cast<std::uint32_t>(halt_line - 5));

  testing::Stage(*shell).settings().coaching = Coaching::Off;
  EXPECT_TRUE(bench.Automate("check:coach:none"));
  EXPECT_FALSE(bench.Automate("check:coach-focus"));

  // A host-input ticket's spin that never read the host: the limit prompt.
  testing::Stage(*shell).settings().coaching = Coaching::Automatic;
  Bench& host_in = OpenTicket("2-01-length-prefix", 1);
  host_in.SetEditorText("loop: jmp loop\n");
  host_in.RunToEnd();
  EXPECT_TRUE(host_in.Automate("check:coach:limit"));
  // Once the run is stopped its failure no longer prompts.
  host_in.StopRun();
  EXPECT_FALSE(host_in.Automate("check:coach:limit"));
}

TEST_F(BenchAutomate, TheRegisterPromptHighlightsAKeyOnlyWithoutTheCardPane) {
  Bench& bench = OpenTicket(kLoopback, 1);
  bench.SetEditorText("; Read a byte, send it back.\nrx a\n");
  // The narrow layout shows the CARD pane only on F2, which is then the key.
  Stage(bench).wide() = false;
  Stage(bench).cardRect() = CellRect{};
  EXPECT_TRUE(bench.Automate("check:coach:register"));
  EXPECT_TRUE(bench.Automate("check:coach-key"));
  // With the CARD pane shown, the register row must have been drawn.
  Stage(bench).cardRect() = CellRect{.x = 120, .y = 1, .width = 33, .height = 20};
  Stage(bench).inspector().registerRows = {};
  EXPECT_FALSE(bench.Automate("check:coach-key"));
  Stage(bench).inspector().registerRows[0] = CellRect{.x = 121, .y = 3, .width = 30, .height = 1};
  EXPECT_TRUE(bench.Automate("check:coach-key"));
}

TEST_F(BenchAutomate, CoachLinesHoldOnlyForTheUntouchedStarter) {
  Bench& bench = OpenTicket(kLoopback, 3);
  EXPECT_TRUE(bench.Automate("check:coach-lines"));
  bench.SetEditorText("; Read a byte and send it back.\n");
  EXPECT_FALSE(bench.Automate("check:coach-lines"));
  // Nor has a coached ticket whose entry has no lines.
  testing::Stage(*shell).coaching()[kLoopback].lines = std::vector<std::string>();
  EXPECT_FALSE(bench.Automate("check:coach-lines"));
  // A ticket without coaching has no starter.
  EXPECT_FALSE(OpenTicket("1-06-sign-writer", 3).Automate("check:coach-lines"));
}

TEST_F(BenchAutomate, TheSilentChecksNeedTests) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  const std::int32_t ghost = Stage(bench).ghostLine();
  // Firmware loaded without a blank line: nowhere to put the spin loop, so
  // the check runs nothing, not even the loaded firmware (which fails with
  // a wrong byte, which would be kept).
  Stage(bench).loadedText() = "tx 66\n";
  Stage(bench).ghostLine() = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(bench.Automate("check:silent-timeout"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  Stage(bench).ghostLine() = ghost;
  // Nor without a message area to measure the report against.
  for (const bool noWidth : {true, false}) {
    PaintMain(bench);
    (noWidth ? Stage(bench).messageWidth() : Stage(bench).messageRowsMax()) = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(bench.Automate("check:silent-timeout")) << noWidth;
    EXPECT_FALSE(bench.Automate("check:silent-normal")) << noWidth;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << noWidth;
  }
  PaintMain(bench);
  // With fewer ticks than the window and a line run before the spin loop,
  // the explanation names both lines, not the spin loop's alone.
  tb::Mission& ticket = Ticket(kLoopback);
  ticket.max_ticks = 300;
  Stage(bench).loadedText() = "nop\n";
  Stage(bench).ghostLine() = 2;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(bench.Automate("check:silent-timeout"));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(": Test 1 of 6: FAIL. Your program ran 300 ticks without producing output. Lines 1 to 2 repeat "),
            std::string::npos)
      << printed;
  ticket.tests.clear();
  ticket.reference_runs.clear();
  EXPECT_FALSE(bench.Automate("check:silent-timeout"));
  EXPECT_FALSE(bench.Automate("check:silent-normal"));
  // Nor is the firmware staged without a reference run.
  ASSERT_GE(Stage(bench).ghostLine(), 1);
  const std::string before = Stage(bench).source();
  bench.Automate("coach:first");
  EXPECT_EQ(Stage(bench).source(), before);
}

TEST_F(BenchAutomate, TheStatusCheckPrintsWhyTheRowsAreShort) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  Stage(bench).messageRowsMax() = 1;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(bench.Automate("check:status-full"));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("status-full: width " + std::to_string(Stage(bench).messageWidth()) + " room 1 now ", 0), 0u)
      << printed;
  // At 80 columns the sample takes 3 rows: both it and the current message
  // must fit.
  testing::Stage(*shell).settings().coaching = Coaching::Off;
  Stage(bench).messageWidth() = 80;
  std::string longMessage;
  for (int i = 0; i < 80; ++i) longMessage += "word ";
  const std::vector<std::tuple<std::int32_t, std::string, bool>> cases = {
      {3, "", true}, {2, "", false}, {3, longMessage, false}};
  for (const auto& [room, message, fits] : cases) {
    Stage(bench).messageRowsMax() = room;
    Stage(bench).message() = message;
    ::testing::internal::CaptureStdout();
    const bool holds = bench.Automate("check:status-full");
    const std::string line = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(holds, fits) << room << " " << message.size() << " " << line;
  }
}

TEST_F(BenchAutomate, TheWidowCheckReadsTheRefreshedPromptAndTheMessage) {
  // 4093 words are too many for the balanced wrap's tables: at 7 columns
  // the rows it then keeps end on a lone word.
  std::string lone = "a";
  for (int i = 1; i < 4093; ++i) lone += " a";
  ASSERT_FALSE(CheckWrapLayout(lone, 7, nullptr));
  {
    Bench& bench = OpenTicket(kLoopback, 3);
    PaintMain(bench);
    Stage(bench).messageWidth() = 7;
    Stage(bench).message().clear();
    Stage(bench).coachPrompt() = lone;  // the refresh replaces it
    EXPECT_TRUE(bench.Automate("check:no-widow"));
    Stage(bench).message() = lone;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(bench.Automate("check:no-widow"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no-widow: 1-02-loopback at 7: a lone last word at width 7: a\n");
  }
  // The ghost prompt, made long by its ghost text.
  Bench& bench = OpenTicket(kAutomateCarrier, 0);
  PaintMain(bench);
  Stage(bench).messageWidth() = 7;
  Stage(bench).message().clear();
  Stage(bench).ghostText() = lone;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(bench.Automate("check:no-widow"));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Stage(bench).coachPrompt().rfind("Type a a a ", 0), 0u);
  EXPECT_EQ(printed.rfind("no-widow: 1-01-carrier-check at 7: a lone last word at width 7: ", 0), 0u) << printed;
}

TEST_F(BenchAutomate, TheFailFitsAndSilentTimeoutLines) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(bench.Automate("check:fail-fits"));
  EXPECT_TRUE(bench.Automate("check:silent-timeout"));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The widest report: "Verify: 5 of 6 passed. Test 6 of 6: FAIL. " and the
  // run-past-the-end sentence with the limit of 600 ticks; 34 rows of 80.
  EXPECT_EQ(printed,
            "smoke: 1-02-loopback worst failure 234 columns: 3 rows of 34, in full\n"
            "smoke: 1-02-loopback tick limit: 2 and 2 rows of 34 at 80: Test 1 of 6: FAIL. Your program ran 600 ticks "
            "without producing output. Line 2 repeats and never runs rx.\n");
  EXPECT_NE(Stage(bench).source().find("\nspin:   jmp spin"), std::string::npos) << Stage(bench).source();
  // At 60 columns the message takes 2 rows, but with the verify prefix 3.
  Stage(bench).messageWidth() = 60;
  Stage(bench).messageRowsMax() = 2;
  ::testing::internal::CaptureStdout();
  const bool fits = bench.Automate("check:silent-timeout");
  const std::string narrow = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fits) << narrow;
  EXPECT_NE(narrow.find(": 2 and 3 rows of 2 at 60:"), std::string::npos) << narrow;
  Stage(bench).messageWidth() = 80;
  Stage(bench).messageRowsMax() = 34;
  // The widest sentence names the tick before the limit: 999 of 1000 keeps
  // its width.
  Ticket(kLoopback).max_ticks = 1000;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(bench.Automate("check:fail-fits"));
  const std::string wider = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(wider.rfind("smoke: 1-02-loopback worst failure 234 columns:", 0), 0u) << wider;
  // Ten tests: "9 of 10 passed. Test 10 of 10" is three cells wider.
  tb::Mission& ticket = Ticket(kLoopback);
  while (ticket.tests.size() < 10) {
    ticket.tests.push_back(ticket.tests.front());
    ticket.reference_runs.push_back(ticket.reference_runs.front());
  }
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(bench.Automate("check:fail-fits"));
  const std::string ten = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ten.rfind("smoke: 1-02-loopback worst failure 237 columns:", 0), 0u) << ten;
}

TEST_F(BenchAutomate, TheWorstFailureWeighsTheVerdictsOfDroppedLines) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  tb::Mission& ticket = Ticket(kLoopback);
  const std::string prefix = "Verify: 5 of 6 passed. Test 6 of 6: FAIL. ";
  const auto failFits = [&bench] {
    ::testing::internal::CaptureStdout();
    const bool holds = bench.Automate("check:fail-fits");
    return std::make_pair(holds, ::testing::internal::GetCapturedStdout());
  };
  // Without its tx line the firmware echoes nothing, and the first key of
  // test 3 waits for its reply in vain: under a long name that verdict is
  // the widest.
  const std::string name = "key O, the first of the three keys the operator presses on the front panel once the "
                           "carrier is up and the modem has answered the call";
  ticket.tests[2].rx[0].label = name;
  const std::string late = "Tick 10: the reply to " + name +
                           " was due by tick 9, and nothing was transmitted in time. The card was waiting for a byte.";
  EXPECT_EQ(failFits(), std::make_pair(true, "smoke: 1-02-loopback worst failure " +
                                                 std::to_string(TextWidth(prefix + late)) +
                                                 " columns: 4 rows of 34, in full\n"));
  // Of two verdicts as wide, the first is kept: test 1, now a copy of test 3
  // whose reply falls due ten ticks later.
  ticket.tests[0] = ticket.tests[2];
  ticket.tests[0].rx[0].reply_within = 30;
  ticket.tests[2].rx[0].reply_within = 20;
  Stage(bench).messageRowsMax() = 1;
  const auto [cutHolds, cut] = failFits();
  EXPECT_TRUE(cutHolds);
  EXPECT_NE(cut.find(": FAIL. Tick 36: the reply to key O"), std::string::npos) << cut;
}

TEST_F(BenchAutomate, AReportTooLongForTheRowsIsCutWithAnEllipsis) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  Stage(bench).messageRowsMax() = 2;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(bench.Automate("check:fail-fits"));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  const std::string head = "smoke: 1-02-loopback worst failure 234 columns: 3 rows of 2, cut: ";
  EXPECT_EQ(printed.rfind(head, 0), 0u) << printed;
  EXPECT_EQ(printed.substr(printed.size() - 4), "\u2026\n") << printed;
  EXPECT_LE(TextWidth(printed.substr(head.size(), printed.size() - head.size() - 1)), Stage(bench).messageWidth());
  // A row cut after a tab is cut badly: the widest report names a frame's
  // flags byte with words that end in tabs.
  std::string flags;
  for (int i = 0; i < 400; ++i) flags += "p\t ";
  const auto [holds, tabbed] = FailFitsNamingFlags(bench, flags + "p", 240, 1);
  EXPECT_FALSE(holds);
  EXPECT_NE(tabbed.find(" rows of 1, cut badly\n"), std::string::npos) << tabbed;
  // One column has room for the ellipsis alone, which cuts nothing well.
  const auto [narrowHolds, narrow] = FailFitsNamingFlags(bench, "F", 1, 1);
  EXPECT_FALSE(narrowHolds);
  EXPECT_NE(narrow.find(" rows of 1, cut badly\n"), std::string::npos) << narrow;
}

TEST_F(BenchAutomate, AReportShownInFullIsLaidOutByTheBalancedWrap) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  // A frame's flags byte named with 8000 words: too many for the balanced
  // wrap's tables, and the rows it then keeps at 18 columns end on a lone
  // word.
  std::string flags = "a";
  for (int i = 1; i < 8000; ++i) flags += " a";
  const auto [holds, printed] = FailFitsNamingFlags(bench, flags + " bbbb", 18, 1000);
  EXPECT_FALSE(holds);
  EXPECT_NE(printed.find(" rows of 1000, in full, a lone last word at width 18: transmitted.\n"), std::string::npos)
      << printed.substr(0, 200);
}

TEST_F(BenchAutomate, TheSilentNormalCheckKeepsThePassingRun) {
  Bench& bench = OpenTicket(kLoopback, 3);
  PaintMain(bench);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(bench.Automate("check:silent-normal"));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "smoke: 1-02-loopback tick limit: PASS kept; 0 plain, 12 core kept, 0 busy kept\n");
  // The last line is left out too when no line feed ends it.
  Ticket(kLoopback).reference_source = "rx a\ntx a";
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(bench.Automate("check:silent-normal"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "smoke: 1-02-loopback tick limit: PASS kept; 0 plain, 12 core kept, 0 busy kept\n");
  // A reference that does not pass fails the check; leaving out its only
  // instruction leaves nothing to run, so only the halt alone (with its
  // line feed left out) runs the six tests.
  Ticket(kLoopback).reference_source = "halt\n";
  ::testing::internal::CaptureStdout();
  const bool broken = bench.Automate("check:silent-normal");
  const std::string counts = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(broken);
  EXPECT_EQ(counts, "smoke: 1-02-loopback tick limit: PASS kept; 0 plain, 6 core kept, 0 busy kept\n");
  // A reference that does not assemble gives no run at all.
  Ticket(kLoopback).reference_source = "fly\n";
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(bench.Automate("check:silent-normal"));
  ::testing::internal::GetCapturedStdout();
  // Left without its jump over the loop, the firmware stops in the loop
  // after the first of its two bytes: exactly half, which is no run with
  // few bytes and gets no explanation. With a third byte after the loop,
  // the first byte alone is too few: the run gets its plain explanation,
  // which must fit the message area.
  tb::Mission& ticket = Ticket(kLoopback);
  ticket.machine.rom = 8;
  ticket.tests.resize(1);
  ticket.tests[0].rx.clear();
  const auto silentNormal = [&](const char* reference) {
    ticket.reference_source = reference;
    PrepareReference(ticket, ticket.reference_source);
    ::testing::internal::CaptureStdout();
    const bool holds = bench.Automate("check:silent-normal");
    return std::make_pair(holds, ::testing::internal::GetCapturedStdout());
  };
  EXPECT_EQ(silentNormal("tx 65\njmp out\nloop: jmp loop\nout: tx 66\nhalt\n"),
            std::make_pair(true, std::string("smoke: 1-02-loopback tick limit: PASS kept; 0 plain, 2 core kept, 1 busy kept\n")));
  constexpr const char* kThreeBytes = "tx 65\njmp out\nloop: jmp loop\nout: tx 66\ntx 67\nhalt\n";
  EXPECT_EQ(silentNormal(kThreeBytes),
            std::make_pair(true, std::string("smoke: 1-02-loopback tick limit: PASS kept; 1 plain, 3 core kept, 0 busy kept\n")));
  PaintMain(bench);
  Stage(bench).messageRowsMax() = 1;
  const auto [tooTall, wrong] = silentNormal(kThreeBytes);
  EXPECT_FALSE(tooTall);
  EXPECT_EQ(wrong.rfind("smoke: 1-02-loopback tick limit wrong after dropping line 2: Verify: 0 of 1 passed. ", 0), 0u)
      << wrong;
}

}  // namespace
}  // namespace Vesk::testing
