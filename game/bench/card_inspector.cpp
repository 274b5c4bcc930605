// Drawing the card inspector section by section, top to bottom, each section
// stopping where the panel ends, and tracking which registers and RAM cells
// the last step changed.
#include "game/bench/card_inspector.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>
#include <string_view>

#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {

// Draws a card's state as text sections stacked in one panel and highlights values that changed
// recently. CardInspectorPanel builds a short-lived InspectorPaint whose Run calls the sections in
// order; they share row_, which moves down as rows are drawn until it reaches bottom_. The
// caller's state outlives the paints: a tracked register or RAM cell is compared with its stored
// value, and a difference stores the new value with the clock, so changes are noticed when
// painting. Reset sets the register change times to -10, so with a clock that starts at zero
// nothing begins bright, and crc starts at 0xFFFF, the value shown without a run.
void CardInspectorState::Reset() {
  registerValues = {0, 0, 0, 0, 0xFFFF};
  registerChanged.fill(-10.0);
  ramValues.clear();
  ramChanged.clear();
}

namespace {

std::string Num(std::int64_t value) { return std::to_string(value); }

// Whether a register row takes part in change tracking.
enum class Tracking : std::uint8_t { Untracked, Tracked };

// The panel's columns and its next free row, and the drawing primitives
// every section uses.
class InspectorPaint {
 public:
  // One column is left free at each side: a rect at column 40 with width 30 gives x_ 41 and w_ 28.
  // A rect narrower than two cells makes w_ negative, so code that turns w_ into a length or count
  // has to clamp it. The references are kept, so the object must not outlive the arguments.
  InspectorPaint(CardInspectorState& state, Painter& painter, const CellRect& rect, const BoxStyle& palette,
                 const tb::Mission& ticket, const tb::Session* run, double clock)
      : state_(state),
        painter_(painter),
        palette_(palette),
        theme_(*painter.theme),
        ticket_(ticket),
        run_(run),
        clock_(clock),
        x_(rect.x + 1),
        w_(rect.width - 2),
        row_(rect.y),
        bottom_(rect.y + rect.height),
        value_(run != nullptr ? palette.body : palette.dim) {}

  // Each section starts where the previous one stopped, so this order is the layout, and on a
  // short panel the later sections lose their rows first.
  void Run() {
    Registers();
    StateLine();
    Position();
    Timer();
    CallStack();
    Blank();
    ReceiveBuffer();
    Host();
    Ram();
  }

 private:
  void Heading(std::string_view title, std::string_view note) {
    // A heading needs a row for itself and one for content. With a single row left, row_ jumps to
    // bottom_, which also silences the lines that would follow, so no heading stands alone at the
    // bottom.
    if (bottom_ - row_ < 2) {
      row_ = bottom_;
      return;
    }
    painter_.PutText(x_, row_, title.substr(0, static_cast<std::size_t>(std::max(w_, 0))), palette_.label);
    const std::int32_t noteWidth = TextWidth(note);
    // The note is right-aligned and dropped unless a blank column fits between it and the title:
    // "RAM" with "64 cells" needs 3 + 1 + 8 = 12 columns.
    if (!note.empty() && TextWidth(title) + 1 + noteWidth <= w_) {
      painter_.PutText(x_ + w_ - noteWidth, row_, note, palette_.dim);
    }
    ++row_;
  }

  void Line(std::string_view text, const CellStyle& style) {
    if (row_ >= bottom_) return;
    painter_.PutTextAligned(x_, row_, w_, text, style, TextAlign::Left);
    ++row_;
  }

  void Blank() {
    if (row_ < bottom_) ++row_;
  }

  CellStyle OnPanel(const vx::Color& foreground) const { return {foreground, palette_.body.background, false}; }

  // Returning before the state is touched means a register below the panel's end keeps its old
  // stored value; if it differs when next drawn, it lights up then.
  void RegisterRow(std::int32_t index, std::uint16_t value, Tracking tracking) {
    if (row_ >= bottom_) return;
    bool highlighted = false;
    if (tracking == Tracking::Tracked) {
      assert(index >= 0 && static_cast<std::size_t>(index) < CardInspectorState::kTracked);
      const auto slot = static_cast<std::size_t>(index);
      // A panel narrower than two cells gives an empty row, never a negative width.
      state_.registerRows[slot] = {x_ + 1, row_, std::clamp(w_ - 1, 0, 10), 1};
      // Without a run the value passed in is only a placeholder, so it must not overwrite the
      // stored one or count as a change.
      if (run_ != nullptr && value != state_.registerValues[slot]) {
        state_.registerChanged[slot] = clock_;
        state_.registerValues[slot] = value;
      }
      // Brightness depends on the age of the change, not on this paint having found it, so it
      // lasts over several paints: a change at 12.0 stays bright until 12.6.
      highlighted = clock_ - state_.registerChanged[slot] < kInspectorHighlightSeconds;
    }
    painter_.PutText(x_ + 1, row_, tb::RegisterName(index), run_ != nullptr ? palette_.emphasis : palette_.dim);
    char hex[8];
    std::snprintf(hex, sizeof hex, "$%04X", static_cast<unsigned>(value));
    painter_.PutText(x_ + 6, row_, hex, highlighted ? palette_.emphasis : value_);
    // The same 16 bits are shown again as a signed number: $FFFE reads -2 here.
    painter_.PutTextAligned(x_ + 12, row_, std::max(w_ - 12, 0), Num(static_cast<std::int16_t>(value)), palette_.dim,
                            TextAlign::Right);
    ++row_;
  }

  void Registers() {
    Heading("Registers", "");
    // Clearing first leaves an all-zero rectangle for registers the card lacks and for those that
    // no longer fit.
    state_.registerRows.fill(CellRect{});
    const tb::Machine& card = ticket_.machine;
    for (std::int32_t i = 0; i < 4; ++i) {
      // Bit i of the mask stands for register i, so a mask of 5 shows registers 0 and 2.
      if ((card.registers & (1u << i)) == 0) continue;
      const std::uint16_t value = run_ != nullptr ? run_->Registers()[static_cast<std::size_t>(i)] : 0;
      RegisterRow(i, value, Tracking::Tracked);
    }
    if (card.crc) RegisterRow(4, run_ != nullptr ? run_->Crc() : 0xFFFF, Tracking::Tracked);
    if (card.clock) {
      // Only the low 16 bits are shown, so tick 65536 reads 0 here while the State heading gives
      // the full count. Indexes 5 and 6 lie outside the five tracked slots and must be passed as
      // Untracked, or the assert in RegisterRow fires.
      RegisterRow(5, run_ != nullptr ? static_cast<std::uint16_t>(run_->Tick() & 0xFFFF) : 0, Tracking::Untracked);
    }
    RegisterRow(6, run_ != nullptr ? static_cast<std::uint16_t>(run_->RxBuffer().size()) : 0, Tracking::Untracked);
    Blank();
  }

  void StateLine() {
    Heading("State", run_ != nullptr ? "tick " + Num(run_->Tick()) : std::string());
    if (run_ == nullptr) {
      Line("Not running", palette_.dim);
    } else if (run_->Ended()) {
      const bool passed = run_->Outcome() == tb::RunOutcome::Passed;
      Line(passed ? "Test passed" : "Test failed", OnPanel(passed ? theme_.good : theme_.bad));
    } else {
      std::string name = tb::CardStateName(run_->State());
      if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      Line(name, run_->State() == tb::CardState::Running ? palette_.emphasis : palette_.body);
    }
  }

  void Position() {
    if (run_ == nullptr || run_->Firmware() == nullptr || run_->Firmware()->instructions.empty()) return;
    const std::string line = "Line " + Num(run_->CurrentLine());
    std::string text = line + ", " + Plural(run_->InstructionsRun(), "instruction");
    if (TextWidth(text) > w_) text = line + ", " + Num(run_->InstructionsRun()) + " instr.";
    if (TextWidth(text) > w_) text = line;
    Line(text, palette_.dim);
  }

  void Timer() {
    if (!ticket_.machine.timer) return;
    if (run_ != nullptr && run_->TimerRunning()) {
      const std::int64_t due = run_->TimerDeadline();
      const std::int64_t tick = run_->Tick();
      // The remainder stops at 0 once the deadline is reached: deadline 120 at tick 100 gives 20
      // left, at tick 125 it gives 0.
      Line("Timer: tick " + Num(due) + ", " + Num(due > tick ? due - tick : 0) + " left", OnPanel(theme_.warn));
    } else if (run_ != nullptr && run_->TimerExpired()) {
      Line("Timer ran out", OnPanel(theme_.warn));
    } else {
      Line("Timer off", palette_.dim);
    }
  }

  void CallStack() {
    if (run_ == nullptr || run_->CallStack().empty()) return;
    const std::vector<std::uint32_t>& stack = run_->CallStack();
    const tb::Program* program = run_->Firmware();
    std::string text = "Returns to";
    for (std::size_t k = stack.size(); k-- > 0;) {
      const std::uint32_t index = stack[k];
      const std::int32_t line =
          program != nullptr && index < program->instructions.size() ? program->instructions[index].line : 0;
      text += " line " + Num(line);
      if (k > 0) text += ",";
    }
    Line(text, palette_.dim);
  }

  void ReceiveBuffer() {
    const std::int32_t size = std::max(ticket_.machine.rx_buffer, 1);
    Heading("Receive buffer", Plural(static_cast<std::uint64_t>(size), "byte"));
    // A byte takes two digits and a gap, and the last gap may be missing: w_ 20 gives 21 / 3 = 7.
    // The lower limit of 1 also keeps the divisor below from being zero.
    const std::int32_t perRow = std::clamp((w_ + 1) / 3, 1, 8);
    // A card with RAM gets one row of bytes here, leaving room for the RAM section; others get
    // two. With 32 bytes, 8 per row and RAM, 8 are shown and 24 are reported as not shown.
    const std::int32_t shown = std::min(size, ticket_.machine.ram > 0 ? perRow : 2 * perRow);
    const std::size_t waiting = run_ != nullptr ? run_->RxBuffer().size() : 0;
    for (std::int32_t i = 0; i < shown && row_ < bottom_; ++i) {
      const std::int32_t column = x_ + 1 + 3 * (i % perRow);
      if (static_cast<std::size_t>(i) < waiting) {
        painter_.PutText(column, row_, Hex2(run_->RxBuffer()[static_cast<std::size_t>(i)]), OnPanel(theme_.lineRx));
      } else {
        painter_.PutText(column, row_, "\u00B7\u00B7", palette_.dim);
      }
      // The row ends when it is full or after the last byte shown, so a partly filled row still
      // moves row_ on.
      if (i % perRow == perRow - 1 || i == shown - 1) ++row_;
    }
    if (shown < size) Line(std::string(" ").append(Num(size - shown)).append(" more not shown"), palette_.dim);
    Blank();
  }

  std::string HostMessageText() const {
    if (run_ == nullptr) {
      if (ticket_.tests.empty()) return "No messages yet";
      const std::size_t count = ticket_.tests.front().host.size();
      return count > 0 ? Plural(count, "message") + " in test 1" : "No host messages";
    }
    const std::vector<tb::HostMessage>& messages = run_->Test().host;
    const std::size_t total = messages.size();
    if (total == 0) return "Nothing to send";
    const std::size_t k = run_->HostMessageIndex();
    if (k >= total) return total == 1 ? "Message read" : "All " + Num(total) + " messages read";
    const tb::HostMessage& message = messages[k];
    // A message whose tick lies ahead is announced with that tick; from the tick itself onwards,
    // progress through its bytes is shown instead.
    if (static_cast<std::int64_t>(message.at) > static_cast<std::int64_t>(run_->Tick())) {
      return "Message " + Num(k + 1) + " at tick " + Num(message.at);
    }
    const std::size_t length = message.bytes.size();
    return "Message " + Num(k + 1) + " of " + Num(total) + ", byte " +
           Num(std::min(run_->HostByteIndex(), length) + 1) + " of " + Num(length);
  }

  void Host() {
    if (!ticket_.machine.host) return;
    Heading("Host", "");
    Line(std::string(" ").append(HostMessageText()), value_);
    if (run_ != nullptr)
      Line(std::string(" ").append(Plural(run_->HostLog().size(), "byte")).append(" delivered"), palette_.dim);
    Blank();
  }

  void Ram() {
    const std::int32_t cells = ticket_.machine.ram;
    if (cells <= 0 || row_ >= bottom_) return;
    Heading("RAM", Plural(static_cast<std::uint64_t>(cells), "cell"));
    const auto count = static_cast<std::size_t>(cells);
    // A different cell count, or vectors emptied by Reset, restarts both vectors together, so they
    // always share one length and one index.
    if (state_.ramValues.size() != count) {
      state_.ramValues.assign(count, 0);
      state_.ramChanged.assign(count, -10.0);
    }
    // The cell number takes three columns and each cell five: w_ 28 gives 25 / 5 = 5 cells per
    // row.
    const std::int32_t perRow = std::clamp((w_ - 3) / 5, 1, 8);
    std::int32_t i = 0;
    while (i < cells && row_ < bottom_) {
      // The last free row is given up for a notice only if the remaining cells would not fit in
      // it. With 64 cells, 8 per row and i at 16, it says cells 16 to 63 are not shown.
      if (bottom_ - row_ == 1 && cells - i > perRow) {
        Line(" cells " + Num(i) + " to " + Num(cells - 1) + " not shown", palette_.dim);
        return;
      }
      painter_.PutTextAligned(x_, row_, 2, Num(i), palette_.dim, TextAlign::Right);
      for (std::int32_t p = 0; p < perRow && i < cells; ++p, ++i) {
        const auto cell = static_cast<std::size_t>(i);
        std::int16_t value = 0;
        if (run_ != nullptr && cell < run_->Ram().size()) value = static_cast<std::int16_t>(run_->Ram()[cell]);
        // Only cells that are drawn get compared, so one hidden below the panel's end keeps its
        // old stored value.
        if (run_ != nullptr && value != state_.ramValues[cell]) {
          state_.ramValues[cell] = value;
          state_.ramChanged[cell] = clock_;
        }
        // A recent change is tested first, so a cell that has just become zero is still bright
        // before it turns dim.
        const CellStyle& style = clock_ - state_.ramChanged[cell] < kInspectorHighlightSeconds ? palette_.emphasis
                                 : value == 0                                                   ? palette_.dim
                                                                                                : value_;
        painter_.PutText(x_ + 3 + 5 * p, row_, Hex4(static_cast<std::uint16_t>(value)), style);
      }
      ++row_;
    }
  }

  CardInspectorState& state_;
  Painter& painter_;
  const BoxStyle& palette_;
  const Theme& theme_;
  const tb::Mission& ticket_;
  const tb::Session* run_;
  const double clock_;
  const std::int32_t x_;       // first column of the panel
  const std::int32_t w_;       // usable width
  std::int32_t row_;           // next free row
  const std::int32_t bottom_;  // first row not drawn
  const CellStyle value_;      // values: text style with a run, info style without
};

}  // namespace

void CardInspectorPanel(CardInspectorState& state, Painter& painter, const CellRect& rect, const BoxStyle& palette,
                        const tb::Mission& ticket, const tb::Session* run, double clock) {
  InspectorPaint(state, painter, rect, palette, ticket, run, clock).Run();
}

}  // namespace Vesk
