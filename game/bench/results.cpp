// Closing a ticket: the Bench records the solve and the best scores, keeps
// the firmware, grants achievements and pushes the Results overlay, which
// shows the figures and offers the next ticket, more editing or the board.
#include "game/bench/results.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

#include "card/content/progress.h"
#include "game/bench/bench.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {
namespace {

// Turns a passed verify into a recorded solve and a modal dialog. Ship reads the old progress,
// records the solve, reads the progress again and packs the difference into a ResultsSummary that
// the Results screen then owns. Paint draws that summary and declares the buttons; key and pointer
// events go through the form to Apply, which accepts one choice, sets done and calls back. The
// callback made in Ship opens the next ticket or the board.
constexpr double kCelebrateSeconds = 8.0;
constexpr std::int32_t kBoxHeight = 14;
// Columns of the figures, from the inner left edge plus one.
constexpr std::int32_t kRunColumn = 8;
// Leaves 15 cells from kRunColumn for the run's figure and the "best" mark that may follow it.
constexpr std::int32_t kReferenceColumn = 23;
constexpr std::int32_t kBestColumn = 38;

// The first four characters of a ticket id (the whole id when shorter).
std::string TicketNumber(std::string_view id) { return std::string(id.substr(0, 4)); }

}  // namespace

// Call only with a loaded mission and a verdict in which all tests passed. What the solve changes
// has to be read before RecordSolve, and the new bests after it.
void Bench::Ship() {
  assert(mission_ != nullptr && verdict_.all_pass);
  Shell& host = *shell();
  const bool wasSolved = host.progress().IsSolved(ticketId_);
  // Read before RecordSolve, since this solve may raise the unlock stage and the summary tells
  // whether the board was open earlier.
  const bool boardOffered = host.UnlockStage() >= 1;
  const auto found = host.progress().tickets.find(ticketId_);
  // A copy, not a reference, so that RecordSolve cannot change the figures compared below. A
  // ticket without an entry gets a default one.
  const tb::TicketProgress earlier = found != host.progress().tickets.end() ? found->second : tb::TicketProgress{};
  host.RecordSolve({.ticketId = ticketId_,
                    .ticks = verdict_.ticks,
                    .lines = static_cast<std::int32_t>(verdict_.lines),
                    .slot = static_cast<std::int32_t>(slot_),
                    .hints = static_cast<std::int32_t>(hintsShown_)});
  SaveIfChanged();

  ResultsSummary summary;
  summary.number = TicketNumber(ticketId_);
  summary.title = mission_->title;
  summary.testCount = static_cast<std::int64_t>(mission_->tests.size());
  summary.ticks = verdict_.ticks;
  summary.lines = static_cast<std::int32_t>(verdict_.lines);
  summary.referenceTicks = mission_->reference_ticks;
  summary.referenceLines = static_cast<std::int32_t>(mission_->reference_lines);
  // Both figures have to be at or below the reference; equal counts, so 12 lines against 12 still
  // qualify.
  if (summary.lines <= summary.referenceLines && summary.ticks <= summary.referenceTicks) {
    host.UnlockAchievement("BOTH_PAR");
  }
  host.EvaluateAchievements();
  // Relies on RecordSolve having left an entry for this ticket, as at() throws when the key is
  // absent.
  const tb::TicketProgress& now = host.progress().tickets.at(ticketId_);
  summary.bestTicks = now.ticks;
  summary.bestLines = now.lines;
  summary.firstSolve = !wasSolved;
  // On a first solve the earlier entry may be a default one, so its figures are not consulted.
  summary.newBestTicks = !wasSolved || summary.ticks < earlier.ticks;
  summary.newBestLines = !wasSolved || summary.lines < earlier.lines;
  summary.boardOffered = boardOffered;
  summary.nextTicketId = host.NextOpenTicket(ticketId_);
  // The label stays empty when no mission is found under the id.
  if (const tb::Mission* next = host.campaign().FindMission(summary.nextTicketId)) {
    summary.nextTicketLabel = TicketNumber(next->id) + " " + next->title;
  }

  celebrateUntil_ = host.clock() + kCelebrateSeconds;
  host.PlaySound(InterfaceSound::Ship);
  // One number serves for both "passed" and "of", which holds because Ship requires all_pass.
  const std::string count = std::to_string(summary.testCount);
  SetMessage("Verify: " + count + " of " + count + " passed. " + FormatThousands(summary.ticks) + " ticks, " +
                 Plural(static_cast<std::uint64_t>(std::max(summary.lines, 0)), "line") + ".",
             MessageKind::Plain);

  Shell* owner = &host;
  // Copied before summary is moved into MakeResults. The callback keeps its own ids and the Shell
  // pointer and never touches this Bench, so it does not depend on the Bench while screens change.
  std::string nextId = summary.nextTicketId;
  std::string currentId = ticketId_;
  host.PushScreen(MakeResults(host, std::move(summary),
                              [owner, nextId = std::move(nextId), currentId = std::move(currentId)](std::int32_t id) {
                                // KeepEditing matches neither branch: nothing is opened.
                                if (id == static_cast<std::int32_t>(ResultsChoice::NextTicket)) {
                                  if (!nextId.empty()) owner->OpenBench(nextId);
                                } else if (id == static_cast<std::int32_t>(ResultsChoice::TicketBoard)) {
                                  owner->OpenBoard(currentId);
                                }
                              }));
}

std::unique_ptr<Screen> MakeResults(Shell& shell, ResultsSummary summary, Results::ChoiceFn onChoice) {
  return std::make_unique<Results>(shell, std::move(summary), std::move(onChoice));
}

Results::Results(Shell& shell, ResultsSummary s, ChoiceFn choice)
    : Screen(&shell), summary(std::move(s)), onChoice(std::move(choice)) {}

Results::~Results() = default;

void Results::Enter() {
  form.focusedId = static_cast<std::uint32_t>(summary.nextTicketId.empty() ? ResultsChoice::KeepEditing
                                                                           : ResultsChoice::NextTicket);
}

// An area of 80 gives 57 (76 capped), 50 gives 46, and 30 gives 40, which is then wider than the
// area.
std::int32_t Results::BoxWidth(std::int32_t areaWidth) { return std::clamp(areaWidth - 4, 40, 57); }

// Text runs down from the top of the box while the buttons are placed up from its bottom. The
// buttons are declared again on each paint, so they follow the summary.
void Results::Paint(Painter& painter) {
  const BoxStyle& palette = painter.theme->dialog;
  const CellStyle& text = palette.body;
  const CellStyle& bright = palette.emphasis;
  const CellStyle& heading = palette.label;
  const CellRect box = painter.CenteredRect(BoxWidth(painter.area.width), kBoxHeight);
  const CellRect inner = painter.DrawDialogBox(box, "VERIFY");
  // One blank cell stays free on either side, hence the inner.width - 2 of the title.
  const std::int32_t x = inner.x + 1;
  std::int32_t row = inner.y + 1;
  painter.PutTextAligned(x, row, inner.width - 2, summary.number + " " + summary.title, bright, TextAlign::Left);
  row += 2;
  painter.PutText(x, row, "Tests", heading);
  const std::string count = std::to_string(summary.testCount);
  painter.PutText(x + kRunColumn, row, count + " of " + count + " passed" + (summary.firstSolve ? ". First solve." : ""),
                  text);
  row += 2;
  painter.PutText(x + kRunColumn, row, "This run", heading);
  painter.PutText(x + kReferenceColumn, row, "Reference", heading);
  painter.PutText(x + kBestColumn, row, "Best", heading);
  row += 1;
  struct FigureRow {
    const char* label;
    std::uint64_t run, reference, best;
    bool newBest;
  };
  // The line counts are signed; raising a negative one to 0 keeps the cast from turning it into a
  // huge figure.
  const FigureRow rows[] = {
      {"Ticks", summary.ticks, summary.referenceTicks, summary.bestTicks, summary.newBestTicks},
      {"Lines", static_cast<std::uint64_t>(std::max(summary.lines, 0)),
       static_cast<std::uint64_t>(std::max(summary.referenceLines, 0)),
       static_cast<std::uint64_t>(std::max(summary.bestLines, 0)), summary.newBestLines},
  };
  for (const FigureRow& figures : rows) {
    painter.PutText(x, row, figures.label, heading);
    // The returned column is where the text ended, so the mark lands one blank after a figure of
    // any length.
    const std::int32_t end = painter.PutText(x + kRunColumn, row, FormatThousands(figures.run), bright);
    // A first solve sets both flags, but the Tests row already says so and the marks would add
    // nothing.
    if (figures.newBest && !summary.firstSolve) painter.PutText(end + 1, row, "best", text);
    painter.PutText(x + kReferenceColumn, row, FormatThousands(figures.reference), text);
    painter.PutText(x + kBestColumn, row, FormatThousands(figures.best), text);
    row += 1;
  }

  form.Begin(painter, palette);
  const std::int32_t buttonRow = inner.y + inner.height - 3;
  std::int32_t column = x;
  // The ids are the ResultsChoice values, which Apply casts back. SetHelp names no button, so it
  // has to follow its own AddButton directly.
  const auto addButton = [&](ResultsChoice id, const char* label, bool isDefault, const std::string& help) {
    const std::int32_t width = MarkupWidth(label) + 4;
    form.AddButton(static_cast<std::uint32_t>(id), column, buttonRow, width, label, isDefault, true);
    form.SetHelp(help);
    column += width + 2;
  };
  const bool hasNext = !summary.nextTicketId.empty();
  if (hasNext) addButton(ResultsChoice::NextTicket, "~N~ext ticket", true, "Opens " + summary.nextTicketLabel + ".");
  // Takes over as the default when there is no next ticket, so one button is the default in either
  // case, the same one Enter focuses.
  addButton(ResultsChoice::KeepEditing, "~K~eep editing", !hasNext, "Back to the firmware.");
  if (summary.boardOffered) addButton(ResultsChoice::TicketBoard, "Ticket ~b~oard", false, "Shifts and tickets.");
  form.End();
}

// Reports every key as handled, also those the form has no use for.
bool Results::OnKey(const vx::ui::KeyEvent& event) {
  Apply(form.OnKey(event));
  return true;
}

bool Results::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) {
  Apply(form.OnPointerDown(position, button, clickCount));
  return true;
}

// A move only updates the form; its result never reaches Apply, so hovering cannot choose.
bool Results::OnPointerMove(vx::Point position) {
  form.OnPointerMove(position);
  return true;
}

bool Results::OnPointerUp(vx::Point position, PointerButton button) {
  Apply(form.OnPointerUp(position, button));
  return true;
}

void Results::DescribeStatus(StatusInfo& status) {
  status.filled = true;
  status.title = "VERIFY";
  status.hints.push_back(KeyHint{.keyText = "Enter", .label = "Choose", .virtualKey = 13, .enabled = true});
  status.hints.push_back(KeyHint{.keyText = "Esc", .label = "Keep editing", .virtualKey = 27, .enabled = true});
}

bool Results::Automate(std::string_view command) { return command == "check:board" && summary.boardOffered; }

// Events other than a cancel or an activation with an id above 0 leave the overlay open and make
// no sound.
void Results::Apply(const FormEvent& event) {
  if (done) return;
  std::int32_t choice = 0;
  if (event.kind == FormEventKind::Cancel) {
    choice = static_cast<std::int32_t>(ResultsChoice::KeepEditing);
  } else if (event.kind == FormEventKind::Activated && event.id > 0) {
    // Paint adds no board button in this case; the test keeps the rule for an activation that
    // arrives anyway, and the overlay stays open.
    if (event.id == static_cast<std::uint32_t>(ResultsChoice::TicketBoard) && !summary.boardOffered) return;
    choice = static_cast<std::int32_t>(event.id);
  } else {
    return;
  }
  shell()->PlaySound(InterfaceSound::Accept);
  // Set before the callback runs, so an event raised while it opens another screen returns at the
  // top.
  done = true;
  if (onChoice) onChoice(choice);
}

}  // namespace Vesk
