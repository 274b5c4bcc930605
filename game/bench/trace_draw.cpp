// Painting the trace view: the lane labels, grid dots, deadline brackets, the
// byte lanes built afresh from the reference run and the session, the timer
// spans and run-outs, the card's activity, the ruler with its far-end and
// failure marks, the cursor, the scroll bar, and the explanation sentence.
#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "card/run/frame_codec.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/run_history.h"
#include "game/bench/trace_view.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {

namespace {

// Paints the trace of a run into text cells and records notes that say what stands at a given row
// and column. DrawTraceView resets the view and lays out its rectangles, then one TracePaint
// object makes a single pass through Run. FixWindow comes first because the later steps map ticks
// to columns through the window it fixes. Later steps paint over earlier ones, so their order
// decides what stays visible. Explain comes last, since it picks its sentence from the notes
// gathered on the way.
constexpr std::uint32_t kMiddleDot = 0x00B7;
constexpr std::uint32_t kBlackSquare = 0x25A0;
constexpr std::uint32_t kNoBreakSpace = 0x00A0;
// Tick counts are 64-bit but the scroll bar takes 32-bit values; 2^30 fits, so clamping to it
// keeps the narrowing casts from overflowing.
constexpr std::int64_t kBarCap = std::int64_t{1} << 30;

std::string TraceNumber(std::int64_t value) { return std::to_string(value); }

// An event without its sentence and flag yet.
TraceEvent MakeEvent(std::int64_t tick, std::int32_t value, const CellStyle& style) {
  TraceEvent event;
  event.tick = tick;
  event.value = value;
  event.style = style;
  return event;
}

// How a CARD-lane column shows a card state.
struct StateLook {
  std::uint32_t glyph;
  const char* word;
};

// Running and faulted share the full block and most waits share the half block, so the colour
// chosen in DrawCardLane has to tell them apart. A state number not listed here reads as plain
// "waiting".
StateLook LookOfState(std::uint8_t state) {
  switch (state) {
    case 0: return {0x2588, "running"};
    case 1: return {0x2584, "waiting for a byte"};
    case 2: return {0x2584, "waiting for the host"};
    case 3: return {0x2584, "waiting for the transmitter"};
    case 4: return {0x2591, "in a wait"};
    case 5: return {U' ', "halted"};
    case 6: return {0x2588, "faulted"};
    default: return {0x2584, "waiting"};
  }
}

// Everything one paint shares once the window is fixed.
class TracePaint {
 public:
  // Apart from the lane list, which is moved in, the arguments are kept as references or a pointer
  // and must outlive the paint. Only the session may be null.
  TracePaint(TraceView& view, Painter& painter, const BoxStyle& palette, const tb::Mission& ticket,
             const tb::ReferenceRun& reference, const tb::Session* session, const RunHistory& history,
             std::vector<std::int32_t> lanes)
      : view_(view),
        painter_(painter),
        palette_(palette),
        theme_(*painter.theme),
        ticket_(ticket),
        reference_(reference),
        session_(session),
        history_(history),
        lanes_(std::move(lanes)) {}

  void Run();

 private:
  void FixWindow();
  void DrawLabels();
  void DrawGridDots();
  void DrawDeadlines();
  void BuildSpecLanes(const std::vector<std::string>& labels);
  void BuildCardLanes(const std::vector<std::string>& labels);
  void WalkTrace();
  void CloseSpan(std::int64_t at);
  void DrawCardLane();
  void FindRulerMarks();
  void DrawRulerLabels();
  void DrawRulerMarks();
  void ThinGridDots();
  void DrawCursor();
  void DrawBar();
  void Explain();
  void DrawLane(TraceLane lane, std::vector<TraceEvent> events);

  // The window is half open: with start_ 100 and end_ 200, tick 100 is visible and tick 200 is
  // not.
  bool Visible(std::int64_t tick) const { return tick >= start_ && tick < end_; }
  std::int32_t Col(std::int64_t tick) const { return view_.ColumnOfTick(tick); }
  // The lane's grid row, or -1 when it is not on screen.
  std::int32_t RowOf(TraceLane lane) const;
  vx::Color LaneColour(std::int32_t lane) const;
  CellStyle On(const vx::Color& foreground) const { return {foreground, background_, false}; }
  // The column range is half open too, so a one-cell mark at column c is noted as c to c + 1.
  void Note(std::int32_t row, std::int32_t first, std::int32_t end, std::string text) {
    view_.notes.push_back({row, first, end, std::move(text)});
  }
  // Multiples of the ruler step inside the window, ascending.
  std::vector<std::int64_t> RulerTicks() const;

  TraceView& view_;
  Painter& painter_;
  const BoxStyle& palette_;
  const Theme& theme_;
  const tb::Mission& ticket_;
  const tb::ReferenceRun& reference_;
  const tb::Session* session_;
  const RunHistory& history_;
  const std::vector<std::int32_t> lanes_;
  // Run sets this before its first step, because On builds cell styles from it.
  vx::Color background_;
  // A step of b_ ticks takes a_ columns. With a_ 1 and b_ 4 four ticks share a column; with a_ 3
  // and b_ 1 each tick is three columns wide.
  std::int32_t a_ = 1;
  std::int32_t b_ = 1;
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
  std::int32_t plotLeft_ = 0;
  std::int32_t plotRight_ = 0;  // first column after the plot
  std::int32_t rulerRow_ = 0;
  std::int64_t rulerStep_ = 1;
  // The open timer span of the trace walk.
  bool spanOpen_ = false;
  std::int64_t spanStart_ = 0;
  std::int64_t spanTicks_ = 0;
  // Collected during the trace walk and painted after it, so the marks lie on top of the timer
  // lines.
  std::vector<std::int64_t> runOuts_;
  std::vector<TraceEvent> hostIn_;
  std::vector<std::int32_t> farColumns_;  // visible far-end marks
  std::int32_t failColumn_ = -1;          // -1: no failure mark
  std::int64_t cursor_ = -1;
};

// Searches only the lanes scrolled into view. With firstLane 2 and plot.y 5, the lane at index 3
// is on row 6. Callers take -1 as the sign to draw nothing.
std::int32_t TracePaint::RowOf(TraceLane lane) const {
  for (std::int32_t k = 0; k < view_.shownLanes; ++k) {
    if (lanes_[static_cast<std::size_t>(view_.firstLane + k)] == static_cast<std::int32_t>(lane)) {
      return view_.plot.y + k;
    }
  }
  return -1;
}

// Specification lanes share one colour and the two host lanes another. The card lane, whose cells
// are coloured by state, gets the dim colour for its label.
vx::Color TracePaint::LaneColour(std::int32_t lane) const {
  switch (static_cast<TraceLane>(lane)) {
    case TraceLane::SpecTx:
    case TraceLane::SpecOut: return theme_.lineSpecTx;
    case TraceLane::Tx: return theme_.lineTx;
    case TraceLane::Rx: return theme_.lineRx;
    case TraceLane::HostIn:
    case TraceLane::HostOut: return theme_.lineHostIn;
    case TraceLane::Timer: return theme_.timer;
    case TraceLane::Card: break;
  }
  return palette_.dim.foreground;
}

std::vector<std::int64_t> TracePaint::RulerTicks() const {
  std::vector<std::int64_t> ticks;
  // Rounds the window start up to a multiple of the step: with step 10, start 23 gives 30 and
  // start 30 stays 30.
  const std::int64_t first = (start_ + rulerStep_ - 1) / rulerStep_ * rulerStep_;
  for (std::int64_t k = first; k < end_; k += rulerStep_) ticks.push_back(k);
  return ticks;
}

void TracePaint::FixWindow() {
  // Must run before the window values are copied below, or this paint would use values from before
  // the pending change.
  view_.ApplyPending();
  a_ = view_.CellsPerStep();
  b_ = view_.TicksPerStep();
  start_ = view_.start;
  end_ = start_ + view_.VisibleTicks();
  plotLeft_ = view_.plot.x;
  plotRight_ = view_.plot.x + view_.plot.width;
  // The ruler takes the row right under the last shown lane.
  rulerRow_ = view_.area.y + view_.shownLanes;
  rulerStep_ = TraceRulerStep(a_, b_);
}

void TracePaint::Run() {
  background_ = palette_.body.background;
  FixWindow();
  DrawLabels();
  // The dots go down before the lanes, so bytes and spans replace them where they meet.
  DrawGridDots();
  DrawDeadlines();
  // Labels are indexed by position in the transmitted sequence, so the specification and card
  // lanes can share one list.
  const std::vector<std::string> labels = tb::TransmitLabels(ticket_, reference_);
  BuildSpecLanes(labels);
  if (session_ != nullptr) {
    BuildCardLanes(labels);
    WalkTrace();
    // WalkTrace fills hostIn_, so this lane can only be drawn after it.
    DrawLane(TraceLane::HostIn, std::move(hostIn_));
  }
  // Needs only the recorded history, so it is drawn without a session as well.
  DrawCardLane();
  // The mark columns must be known before the labels are placed, since the labels give way to the
  // marks.
  FindRulerMarks();
  DrawRulerLabels();
  DrawRulerMarks();
  // Looks at neighbouring cells for marks, so it has to wait until the lanes are painted.
  if (painter_.grid->look == Look::Modern) ThinGridDots();
  // Only restyles cells that are already there; lanes painted afterwards would cover it.
  DrawCursor();
  DrawBar();
  Explain();
}

void TracePaint::DrawLabels() {
  for (std::int32_t k = 0; k < view_.shownLanes; ++k) {
    const std::int32_t lane = lanes_[static_cast<std::size_t>(view_.firstLane + k)];
    const std::int32_t row = view_.plot.y + k;
    CellStyle style = On(LaneColour(lane));
    // While the host input mark is set, this label alternates between normal and reversed colours
    // with the blink.
    if (lane == static_cast<std::int32_t>(TraceLane::HostIn) && view_.hostInputMark && view_.blinkOn) {
      std::swap(style.foreground, style.background);
    }
    painter_.PutText(view_.area.x, row, TraceLaneName(lane), style);
    Note(row, view_.area.x, plotLeft_, std::string(TraceLaneHelp(lane)));
  }
  // The arrows use the column just left of the plot. With 8 lanes, 5 shown and firstLane 2, both
  // appear: 2 lanes are hidden above and 1 below (2 + 5 < 8).
  if (view_.firstLane > 0) painter_.PutCell(plotLeft_ - 1, view_.plot.y, 0x2191, palette_.dim);
  if (view_.firstLane + view_.shownLanes < view_.laneCount) {
    painter_.PutCell(plotLeft_ - 1, view_.plot.y + view_.shownLanes - 1, 0x2193, palette_.dim);
  }
  painter_.PutText(view_.area.x, rulerRow_, "TICK", palette_.dim);
}

void TracePaint::DrawGridDots() {
  for (const std::int64_t k : RulerTicks()) {
    for (std::int32_t row = view_.plot.y; row < view_.plot.y + view_.shownLanes; ++row) {
      painter_.PutCell(Col(k), row, kMiddleDot, palette_.dim);
    }
  }
}

void TracePaint::DrawDeadlines() {
  if (session_ == nullptr) return;
  // Brackets belong to the transmit lane; when it is scrolled away, neither they nor their notes
  // are made.
  const std::int32_t r = RowOf(TraceLane::Tx);
  if (r < 0) return;
  for (const tb::TimingWindow& window : session_->Windows()) {
    const std::int64_t due = window.bound;
    // Any kind other than a deadline is shown as an earliest tick. Its bracket goes one column
    // before the bound, which leaves the bound's own cell free for a byte.
    if (window.kind != tb::WindowKind::Deadline) {
      if (!Visible(due)) continue;
      const std::int32_t c = Col(due);
      if (c - 1 >= plotLeft_) painter_.PutText(c - 1, r, "[", On(theme_.bad));
      Note(r, c - 1, c, "Not before tick " + TraceNumber(due) + ": " + window.label + ".");
      continue;
    }
    const std::int64_t from = window.from;
    const std::int32_t c0 = Col(from) - 1;
    // The closing bracket must clear a byte sent exactly at the due tick, which takes two hex
    // digits. With a_ 1 and the due tick at column 20 it lands on 22; with a_ 4 it lands on 24.
    const std::int32_t c1 = Col(due) + std::max(2, a_);
    if (Visible(from) && c0 >= plotLeft_) painter_.PutText(c0, r, "[", On(theme_.warn));
    if (Visible(due) && c1 < plotRight_) painter_.PutText(c1, r, "]", On(theme_.warn));
    // Clipped to the plot, so a deadline with just one end in view still explains the columns it
    // crosses.
    Note(r, std::max(plotLeft_, c0), std::min(c1 + 1, plotRight_),
         "Deadline: " + window.label + " by tick " + TraceNumber(due) + ".");
  }
}

// Also builds the receive lane, which is needed with or without a session.
void TracePaint::BuildSpecLanes(const std::vector<std::string>& labels) {
  std::vector<TraceEvent> events;
  const vx::Color specColour = LaneColour(static_cast<std::int32_t>(TraceLane::SpecTx));
  for (std::size_t i = 0; i < reference_.tx.size(); ++i) {
    const tb::LineByte& logged = reference_.tx[i];
    TraceEvent event = MakeEvent(logged.tick, logged.byte, On(specColour));
    // The byte whose index equals the number already sent is the next one due, so after 3 sent
    // bytes the one at index 3 is strong.
    event.style.strong = session_ != nullptr && i == session_->TxLog().size();
    if (static_cast<std::int64_t>(i) == view_.specByteMark && view_.blinkOn) {
      event.style = {background_, specColour, false};
    }
    event.text = "Specification: " + TraceByteText(logged.byte);
    if (i < labels.size()) event.text += " as " + labels[i];
    event.text += ". The reference sent it at tick " + TraceNumber(logged.tick) + ".";
    events.push_back(std::move(event));
  }
  DrawLane(TraceLane::SpecTx, std::move(events));

  if (ticket_.machine.host) {
    // The vector was moved from above; clear brings it back to a known empty state before reuse.
    events.clear();
    for (std::size_t i = 0; i < reference_.host.size(); ++i) {
      const tb::LineByte& logged = reference_.host[i];
      TraceEvent event = MakeEvent(logged.tick, logged.byte, On(specColour));
      event.style.strong = session_ != nullptr && i == session_->HostLog().size();
      event.text =
          "Specification: deliver " + TraceByteText(logged.byte) + " to the host as byte " + TraceNumber(i + 1) + ".";
      events.push_back(std::move(event));
    }
    DrawLane(TraceLane::SpecOut, std::move(events));
  }

  events.clear();
  const vx::Color rxColour = LaneColour(static_cast<std::int32_t>(TraceLane::Rx));
  // With a session only its own arrivals are shown; without one the lane shows those of the
  // reference run.
  const std::vector<tb::LineByte>& received = session_ != nullptr ? session_->Arrivals() : reference_.arrivals;
  for (std::size_t i = 0; i < received.size(); ++i) {
    TraceEvent event = MakeEvent(received[i].tick, received[i].byte, On(rxColour));
    if (static_cast<std::int64_t>(i) == view_.receiveMark && view_.blinkOn) event.style = {background_, rxColour, false};
    event.text = "Tick " + TraceNumber(received[i].tick) + ": received " + TraceByteText(received[i].byte) + ".";
    events.push_back(std::move(event));
  }
  DrawLane(TraceLane::Rx, std::move(events));
}

void TracePaint::BuildCardLanes(const std::vector<std::string>& labels) {
  assert(session_ != nullptr);
  std::vector<TraceEvent> events;
  const std::vector<tb::LineByte>& sent = session_->TxLog();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const bool hasReference = i < reference_.tx.size();
    TraceEvent event = MakeEvent(sent[i].tick, sent[i].byte, CellStyle{});
    // Bytes are compared by position and not by tick, so a right byte at another time is not
    // flagged. A byte beyond the end of the reference is.
    event.flagged = !hasReference || sent[i].byte != reference_.tx[i].byte;
    event.style = event.flagged ? theme_.alert : On(theme_.lineTx);
    event.text = "Tick " + TraceNumber(sent[i].tick) + ": transmitted " + TraceByteText(sent[i].byte);
    if (i < labels.size()) event.text += " as " + labels[i];
    event.text += ".";
    // An extra byte has no counterpart to quote, so it gets no such sentence.
    if (event.flagged && hasReference) {
      event.text += " The specification calls for " + TraceByteText(reference_.tx[i].byte) + ".";
    }
    events.push_back(std::move(event));
  }
  DrawLane(TraceLane::Tx, std::move(events));

  events.clear();
  const std::vector<tb::LineByte>& delivered = session_->HostLog();
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    TraceEvent event = MakeEvent(delivered[i].tick, delivered[i].byte, CellStyle{});
    // The bounds test comes first and keeps the comparison from reading past the end of the
    // reference.
    event.flagged = i >= reference_.host.size() || delivered[i].byte != reference_.host[i].byte;
    event.style = event.flagged ? theme_.alert : On(theme_.lineHostIn);
    event.text =
        "Tick " + TraceNumber(delivered[i].tick) + ": delivered " + TraceByteText(delivered[i].byte) + " to the host.";
    events.push_back(std::move(event));
  }
  DrawLane(TraceLane::HostOut, std::move(events));
}

// Goes through the trace once in recorded order, tracking at most one open timer span and
// collecting run-outs and host reads for later painting.
void TracePaint::WalkTrace() {
  assert(session_ != nullptr);
  for (const tb::TraceEvent& entry : session_->Trace()) {
    const std::int64_t tick = entry.tick;
    switch (entry.kind) {
      case tb::TraceKind::TimerStart:
        // A timer started again while running ends the old span at the new start, so spans do not
        // overlap.
        CloseSpan(tick);
        spanOpen_ = true;
        spanStart_ = tick;
        spanTicks_ = static_cast<std::int16_t>(entry.value);
        break;
      case tb::TraceKind::TimerStop:
      case tb::TraceKind::TimerExpired:
        CloseSpan(tick);
        break;
      case tb::TraceKind::Timeout:
        // Only noted here; the span itself is closed by a stop, an expiry or a new start.
        runOuts_.push_back(tick);
        break;
      case tb::TraceKind::HostIn: {
        // The value is read as a signed 16-bit number, so 0xFFFF becomes -1, which marks the end
        // of a message.
        const std::int32_t value = static_cast<std::int16_t>(entry.value);
        TraceEvent event = MakeEvent(tick, value, On(theme_.lineHostIn));
        event.text = value < 0 ? "Tick " + TraceNumber(tick) + ": hin read -1, the end of a message."
                               : "Tick " + TraceNumber(tick) + ": hin read " + TraceByteText(value) + ".";
        hostIn_.push_back(std::move(event));
        break;
      }
      default:
        break;
    }
  }
  // A timer still open at the end of the trace is drawn up to now, but not past its duration.
  // Started at 40 for 100 ticks, it ends at 90 when the session is at tick 90, and at 140 when it
  // is at 160.
  if (spanOpen_) CloseSpan(std::min<std::int64_t>(session_->Tick(), spanStart_ + spanTicks_));

  const std::int32_t r = RowOf(TraceLane::Timer);
  if (r < 0) return;
  for (const std::int64_t t : runOuts_) {
    if (!Visible(t)) continue;
    painter_.PutText(Col(t), r, "!", {background_, theme_.warn, false});
    Note(r, Col(t), Col(t) + 1, "Tick " + TraceNumber(t) + ": the timer ran out.");
  }
}

// Does nothing when no span is open, so WalkTrace can call it on any timer event without checking.
void TracePaint::CloseSpan(std::int64_t at) {
  if (!spanOpen_) return;
  // Cleared before the visibility tests, so a span that is off screen still counts as closed.
  spanOpen_ = false;
  const std::int32_t r = RowOf(TraceLane::Timer);
  if (r < 0 || at < start_ || spanStart_ >= end_) return;
  const std::int32_t x0 = std::max(plotLeft_, Col(std::max(spanStart_, start_)));
  // The added 1 makes the line cover the closing tick's column. With plotLeft_ 9, start_ 0, a_ 1,
  // b_ 2 and a close at tick 10, the end is 15 and the last cell drawn is column 14. The result
  // stays 64-bit until it is clipped to the plot.
  const std::int64_t reach = plotLeft_ + 1 + (std::min(end_, at) - start_) * a_ / b_;
  const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(reach, plotRight_));
  for (std::int32_t c = x0; c < x1; ++c) painter_.PutCell(c, r, 0x2500, On(theme_.timer));
  // The tee marks a start inside the window; a line without it began earlier.
  if (Visible(spanStart_)) painter_.PutCell(Col(spanStart_), r, 0x251C, On(theme_.timer));
  Note(r, x0, x1, "Timer started at tick " + TraceNumber(spanStart_) + " for " + TraceNumber(spanTicks_) + " ticks.");
}

void TracePaint::DrawCardLane() {
  const std::int32_t r = RowOf(TraceLane::Card);
  const auto& states = history_.tickStates;
  if (r < 0 || states.empty()) return;
  const auto size = static_cast<std::int64_t>(states.size());
  for (std::int32_t c = plotLeft_; c < plotRight_; ++c) {
    // Turns a column back into its ticks. With start_ 0, a_ 1 and b_ 4, the column at offset 2
    // covers ticks 8 to 11. With a_ 3 and b_ 1, offset 4 gives t0 and t1 both 1, and tEnd then
    // makes it one whole tick.
    const std::int64_t t0 = start_ + static_cast<std::int64_t>(c - plotLeft_) * b_ / a_;
    const std::int64_t t1 = start_ + static_cast<std::int64_t>(c - plotLeft_ + 1) * b_ / a_;
    const std::int64_t tEnd = std::max(t0 + 1, t1);
    // Columns beyond the recorded states keep what is already there.
    if (t0 < 0 || t0 >= size) continue;
    std::uint8_t state = states[static_cast<std::size_t>(t0)];
    // When several ticks share a column, the state of highest rank is shown, so a brief but
    // important one is not lost. On equal rank the earlier one stays.
    for (std::int64_t t = t0 + 1; t < std::min(tEnd, size); ++t) {
      const std::uint8_t later = states[static_cast<std::size_t>(t)];
      if (TraceStateRank(later) > TraceStateRank(state)) state = later;
    }
    vx::Color colour = palette_.dim.foreground;
    // A wait takes the colour of the lane it concerns: receive, host or transmit. States without a
    // case stay dim.
    switch (state) {
      case 0: colour = palette_.body.foreground; break;
      case 1: colour = theme_.lineRx; break;
      case 2: colour = theme_.lineHostIn; break;
      case 3: colour = theme_.lineTx; break;
      case 6: colour = theme_.bad; break;
      default: break;
    }
    const StateLook look = LookOfState(state);
    painter_.PutCell(c, r, look.glyph, On(colour));
    std::string text =
        t1 <= t0 + 1 ? "Tick " + TraceNumber(t0) : "Ticks " + TraceNumber(t0) + " to " + TraceNumber(tEnd - 1);
    text += ": the card was ";
    text += look.word;
    if (static_cast<std::size_t>(t0) < history_.tickLines.size()) {
      const std::uint32_t line = history_.tickLines[static_cast<std::size_t>(t0)];
      if (line > 0) text += ", line " + TraceNumber(line);
    }
    text += ".";
    Note(r, c, c + 1, std::move(text));
  }
}

void TracePaint::FindRulerMarks() {
  const std::vector<tb::Narration>& farNotes = session_ != nullptr ? session_->Notes() : reference_.notes;
  for (const tb::Narration& note : farNotes) {
    if (Visible(note.tick)) farColumns_.push_back(Col(note.tick));
  }
  // Only a run that has ended in failure gets a mark, and only when its tick is in the window.
  if (session_ != nullptr && session_->Ended() && session_->Outcome() == tb::RunOutcome::Failed &&
      Visible(session_->Failure().tick)) {
    // "FAIL" is four columns wide, so near the right edge it is pulled back to fit: with
    // plotRight_ 80, a failure at column 79 is written at 76.
    failColumn_ = std::min(plotRight_ - 4, Col(session_->Failure().tick));
  }
}

void TracePaint::DrawRulerLabels() {
  // The first column the next label may use. Labels go from left to right, and one that would
  // overlap or run past the plot is left out, never moved.
  std::int32_t free = plotLeft_;
  for (const std::int64_t k : RulerTicks()) {
    const std::string label = TraceNumber(k);
    const std::int32_t c = Col(k);
    const std::int32_t e = c + TextWidth(label);
    if (c < free || e > plotRight_) continue;
    const bool onFarMark =
        std::any_of(farColumns_.begin(), farColumns_.end(), [&](std::int32_t m) { return c <= m && m < e; });
    if (onFarMark) continue;
    // Keeps one blank column on either side of the failure mark. With the mark at 30, a label
    // ending at column 29 is dropped and one ending at 28 stays; on the right, 34 is too close and
    // 35 is fine.
    if (failColumn_ >= 0 && e >= failColumn_ && c <= failColumn_ + 4) continue;
    painter_.PutText(c, rulerRow_, label, palette_.dim);
    free = e + 1;
  }
}

void TracePaint::DrawRulerMarks() {
  const std::vector<tb::Narration>& farNotes = session_ != nullptr ? session_->Notes() : reference_.notes;
  for (const tb::Narration& note : farNotes) {
    if (!Visible(note.tick)) continue;
    const std::int32_t c = Col(note.tick);
    painter_.PutCell(c, rulerRow_, 0x25B2, On(note.incident != 0 ? theme_.bad : palette_.dim.foreground));
    Note(rulerRow_, c, c + 1, "Far end, tick " + TraceNumber(note.tick) + ": " + note.text + ".");
  }
  // A set failColumn_ also implies a session, so the failure can be read below without a null
  // test.
  if (failColumn_ < 0) return;
  CellStyle style = theme_.failMark;
  // On the dark half of the blink the word stays readable, in the mark's background colour on the
  // panel's background.
  if (view_.haltMark && !view_.blinkOn) style = On(theme_.failMark.background);
  painter_.PutText(failColumn_, rulerRow_, "FAIL", style);
  const tb::RunFailure& failure = session_->Failure();
  Note(rulerRow_, failColumn_, failColumn_ + 4, "Tick " + TraceNumber(failure.tick) + ": " + failure.message);
}

void TracePaint::ThinGridDots() {
  CellGrid& grid = *painter_.grid;
  // A column outside the grid counts as holding no mark, as do blanks, empty cells and other grid
  // dots.
  const auto holdsMark = [&](std::int32_t column, std::int32_t row) {
    const Cell* cell = grid.CellAt(column, row);
    if (cell == nullptr) return false;
    const std::uint32_t cp = cell->codePoint;
    return cp != U' ' && cp != kNoBreakSpace && cp != 0 && cp != kMiddleDot;
  };
  for (const std::int64_t k : RulerTicks()) {
    const std::int32_t x = Col(k);
    for (std::int32_t row = view_.plot.y; row < view_.plot.y + view_.shownLanes; ++row) {
      Cell* cell = grid.CellAt(x, row);
      if (cell == nullptr || cell->codePoint != kMiddleDot) continue;
      // A dot within two columns of a mark is removed. Since dots do not count as marks, removing
      // one cannot affect the test of another.
      if (holdsMark(x - 2, row) || holdsMark(x - 1, row) || holdsMark(x + 1, row) || holdsMark(x + 2, row)) {
        cell->codePoint = U' ';
        // The cell is changed directly and not through the painter, so its flags and the grid's
        // dirty state are set by hand.
        cell->flags |= CellFlag::Touched | CellFlag::Painted;
        grid.dirty = true;
      }
    }
  }
}

void TracePaint::DrawCursor() {
  // A focused tick takes precedence. Otherwise the cursor follows the last tick, except after a
  // failed run, which shows none.
  if (view_.focus >= 0) {
    cursor_ = view_.focus;
  } else if (session_ != nullptr && session_->Ended() && session_->Outcome() == tb::RunOutcome::Failed) {
    cursor_ = -1;
  } else {
    cursor_ = view_.last;
  }
  if (cursor_ < 0 || !Visible(cursor_)) return;
  // As wide as one tick but at least one column, and over the lanes only, not the ruler.
  painter_.Restyle({Col(cursor_), view_.plot.y, std::max(1, a_), view_.shownLanes}, theme_.traceCursor);
}

void TracePaint::DrawBar() {
  const CellRect& bar = view_.bar;
  painter_.DrawScrollBar(bar.x, bar.y, bar.width, static_cast<std::int32_t>(std::min(view_.length, kBarCap)),
                         static_cast<std::int32_t>(std::min(view_.VisibleTicks(), kBarCap)),
                         static_cast<std::int32_t>(std::min(start_, kBarCap)), palette_, BarOrientation::Horizontal);
}

void TracePaint::Explain() {
  const CellPoint hover = view_.hover;
  std::string& out = view_.explanation;
  // During a pan the notes under the pointer are passed over, and the focused tick can still
  // supply the text.
  if (CellInRect(view_.area, hover) && !view_.panning) {
    out = view_.NoteAt(hover.row, hover.column);
    // Empty spots in the plot fall back to the tick number; the label column has no tick to name.
    if (out.empty() && hover.column >= plotLeft_) {
      out = "Tick " + TraceNumber(std::max<std::int64_t>(0, view_.TickOfColumn(hover.column))) + ".";
    }
    return;
  }
  if (CellInRect(view_.bar, hover)) {
    out = "Ticks " + TraceNumber(start_) + " to " + TraceNumber(end_ - 1) + ".";
    return;
  }
  if (view_.focus < 0) return;
  const std::int32_t c = Col(view_.focus);
  if (Visible(view_.focus) && c >= 0) {
    for (std::int32_t row = view_.plot.y; row <= rulerRow_; ++row) {
      const std::string text = view_.NoteAt(row, c);
      // The same sentence may be noted on more than one row, so text already in the explanation is
      // not added twice.
      if (text.empty() || out.find(text) != std::string::npos) continue;
      // On the ruler only the failure and far-end notes are wanted, told by how their text begins.
      if (row == rulerRow_ && text.rfind("Tick", 0) != 0 && text.rfind("Far", 0) != 0) continue;
      if (!out.empty()) out += ' ';
      out += text;
    }
  }
  // Also covers a focused tick outside the window, which has no column to collect notes from.
  if (out.empty()) out = "Tick " + TraceNumber(view_.focus) + ".";
}

void TracePaint::DrawLane(TraceLane lane, std::vector<TraceEvent> events) {
  const std::int32_t row = RowOf(lane);
  if (row < 0) return;
  // The grouping below relies on ascending ticks. The stable sort keeps events of the same tick in
  // the order they were added, which decides whose text comes first.
  std::stable_sort(events.begin(), events.end(),
                   [](const TraceEvent& x, const TraceEvent& y) { return x.tick < y.tick; });
  // Column offsets compare as 32-bit values, as the columns themselves are.
  const auto offset = [&](std::int64_t tick) { return static_cast<std::int32_t>((tick - start_) * a_ / b_); };
  std::size_t i = 0;
  while (i < events.size()) {
    const TraceEvent& first = events[i];
    if (!Visible(first.tick)) {
      ++i;
      continue;
    }
    const std::int32_t c = Col(first.tick);
    const std::int32_t own = offset(first.tick);
    bool flagged = first.flagged;
    std::size_t j = i + 1;
    // Events that fall in one column form a group. With start_ 0, a_ 1 and b_ 4, ticks 8, 10 and
    // 13 have offsets 2, 2 and 3, so the first two are drawn as one square.
    while (j < events.size() && offset(events[j].tick) == own) {
      flagged = flagged || events[j].flagged;
      ++j;
    }
    // The last group gets a made-up neighbour beyond the plot, so it always passes the spacing
    // test below.
    const std::int64_t next = j < events.size() ? Col(events[j].tick) : std::int64_t{plotRight_} + 2;
    const std::size_t count = j - i;
    // Two digits need their own columns and a blank before the next event: with events at 20 and
    // 23 the digits fit, at 20 and 22 a square is drawn. The digits must also end inside the plot.
    if (count == 1 && next > c + 2 && c + 1 < plotRight_) {
      const std::string digits = first.value < 0 ? "-1" : Hex2(static_cast<std::uint8_t>(first.value));
      painter_.PutText(c, row, digits, first.flagged ? theme_.alert : first.style);
      Note(row, c, c + 2, first.text);
    } else {
      // One flagged byte is enough to put the whole group in the alert style, so crowding does not
      // hide a mismatch.
      painter_.PutCell(c, row, kBlackSquare, flagged ? theme_.alert : first.style);
      Note(row, c, c + 1, count == 1 ? first.text : Plural(count, "byte") + " here. " + first.text);
    }
    i = j;
  }
}

}  // namespace

void DrawTraceView(TraceView& view, Painter& painter, const CellRect& rect, const BoxStyle& palette,
                   const tb::Mission& ticket, std::int32_t test, const tb::Session* session,
                   const RunHistory& history) {
  view.area = rect;
  // Emptied before the early return, so a view that cannot be drawn keeps no notes from the
  // previous paint.
  view.explanation.clear();
  view.notes.clear();
  painter.FillRect(rect, palette.body, U' ');
  // The label column takes 9 of the 14 columns, leaving at least 5 for the plot; two rows hold one
  // lane and the ruler. The index is checked here because the reference run is looked up with it
  // below.
  if (test < 0 || static_cast<std::size_t>(test) >= ticket.reference_runs.size() || rect.width < 14 ||
      rect.height < 2) {
    view.plot = {};
    view.bar = {};
    return;
  }
  if (session != nullptr) {
    const std::int64_t tick = session->Tick();
    // The length only grows, and stays at least 12 ticks ahead of the session: at tick 100 it is
    // 112 or more.
    view.length = std::max(view.length, tick + 12);
    // The session's tick is the next one to run, so the last finished tick is one less; at the
    // very start it is held at 0.
    view.last = tick == 0 ? 0 : tick - 1;
  } else {
    view.last = -1;
  }
  std::vector<std::int32_t> lanes = TraceLanesFor(ticket);
  view.laneCount = static_cast<std::int32_t>(lanes.size());
  view.shownLanes = std::min(rect.height - 1, view.laneCount);
  // Keeps the scroll position valid after a resize: with 8 lanes and a height of 6, five are shown
  // and firstLane may be 0 to 3. The min above keeps the upper limit from going below 0, as clamp
  // requires.
  view.firstLane = std::clamp(view.firstLane, 0, view.laneCount - view.shownLanes);
  view.plot = {rect.x + 9, rect.y, rect.width - 9, view.shownLanes};
  // The bar lies one row below the given rectangle, so the caller has to leave that row free.
  view.bar = {rect.x + 9, rect.y + rect.height, rect.width - 9, 1};
  TracePaint paint(view, painter, palette, ticket, ticket.reference_runs[static_cast<std::size_t>(test)], session,
                   history, std::move(lanes));
  paint.Run();
}

}  // namespace Vesk
