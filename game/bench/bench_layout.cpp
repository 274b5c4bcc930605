// The Bench's layout and painting: the split of the area into the SPEC,
// FIRMWARE, CARD and LINE panes by width and unlock stage, the SPEC pane with
// its links and hint button, the LINE pane's test tabs and zoom controls,
// the trace view's inputs, and the coach's ghost text and pointing marks
// drawn over the editor.
#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/bench_items.h"
#include "game/shell/coaching.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {
namespace {

// Coach prompts by their step number.
enum CoachPrompt : std::int32_t {
  // Compared directly with coachStep_, where 0 means no coach step. DescribeStatus in
  // bench_keys.cpp tests for 6 as a plain number, so renumbering kRegister would break the F2
  // highlight there.
  kGhost = 1, kByte = 2, kRun = 3, kHalt = 4, kVerify = 5, kRegister = 6, kChips = 7, kStep = 8, kExec = 9, kLimit = 10,
};

constexpr std::int32_t kWideColumns = 100;
// The test list's tab of the final inspection, after the numbered tests.
constexpr std::string_view kInspectionTab = " Final ";
// The two values of sidePane_. F2 in bench_keys.cpp toggles them as plain 0 and 1.
constexpr std::uint32_t kSpecPane = 0;
constexpr std::uint32_t kCardPane = 1;
// How far the modern mark's fill lies from the base colour toward the accent.
constexpr float kMarkTint = 0.28f;
constexpr float kMarkRadius = 3.0f;

// Hidden panes are stored as an empty CellRect, so this is also the test for whether a pane shows.
bool HasArea(const CellRect& rect) { return rect.width >= 1 && rect.height >= 1; }

}  // namespace

// Gives LINE the full width at the bottom and divides the rows above among the other panes. It
// must run before any pane is painted, since they all draw into the rectangles set here.
void Bench::Layout(const CellRect& area) {
  const std::int32_t stage = shell()->UnlockStage();
  const std::int32_t x = area.x;
  const std::int32_t y = area.y;
  const std::int32_t w = area.width;
  const std::int32_t h = area.height;
  wide_ = w >= kWideColumns;
  // F2 is locked at stage 0, so a CARD pane left over in sidePane_ could not be switched away.
  if (stage < 1) sidePane_ = kSpecPane;

  const std::int32_t lanes = mission_ != nullptr ? TraceRowsNeeded(*mission_) : 0;
  // LINE takes its trace rows plus two for the frame, at least 4, but leaves 10 rows above it
  // where the height allows. With h = 30, 8 lanes give 10 rows, and 25 lanes are cut from 27 to
  // 20. With h = 12 the cap itself rises to 4, leaving 8 above.
  const std::int32_t bottom = std::min(std::max(4, h - 10), std::max(4, lanes + 2));
  const std::int32_t top = h - bottom;
  lineRect_ = {x, y + top, w, bottom};

  if (wide_) {
    // At 120 columns SPEC gets 32, CARD is raised from 25 to its minimum of 28, and the editor
    // keeps the remaining 60. At stage 0 the card's share goes to the editor, making it 88.
    const std::int32_t spec = std::clamp(w * 27 / 100, 30, 48);
    const std::int32_t cardWithPane = std::clamp(w * 21 / 100, 28, 36);
    const std::int32_t card = stage >= 1 ? cardWithPane : 0;
    specRect_ = {x, y, spec, top};
    cardRect_ = card > 0 ? CellRect{x + w - card, y, card, top} : CellRect{};
    editorRect_ = {x + spec, y, w - card - spec, top};
    // Counts the card as if it showed, so the reference stays at 60 in that example at every
    // stage.
    referenceEditorWidth_ = w - cardWithPane - spec;
  } else {
    // At 80 columns the editor gets 44 and the side pane 36. The minimum of 40 can leave the side
    // without a column, and HasArea then keeps it from being painted.
    const std::int32_t editor = std::max(w * 55 / 100, 40);
    editorRect_ = {x, y, editor, top};
    referenceEditorWidth_ = editor;
    const CellRect side{x + editor, y, w - editor, top};
    // One pane gets the whole side and the other an empty rectangle, which hides it.
    specRect_ = sidePane_ == kSpecPane ? side : CellRect{};
    cardRect_ = sidePane_ == kCardPane ? side : CellRect{};
  }
}

// Lays out, then paints the panes, which register their form items and may each leave a text in
// statusHint_. The hint goes to the painter last, so a later writer replaces an earlier one.
void Bench::Paint(Painter& painter) {
  painter.ClearArea(painter.area, Shading::Plain);
  statusHint_.clear();
  const BoxStyle& palette = painter.theme->window;
  if (mission_ == nullptr) {
    // Emptied so that no text area of an earlier ticket stays in use.
    textRect_ = {};
    painter.PutText(painter.area.x + 1, painter.area.y + 1, "Ticket not found: " + ticketId_, palette.body);
    return;
  }
  Shell& host = *shell();
  Layout(painter.area);
  form_.Begin(painter, palette);
  if (HasArea(specRect_)) PaintSpecPane(painter, palette);
  PaintRunPanel(painter, palette);
  if (HasArea(cardRect_)) {
    const CellRect inner = painter.DrawBox(cardRect_, "CARD", palette, BoxFocus::Inactive, DropShadow::None);
    CardInspectorPanel(inspector_, painter, inner, palette, *mission_, session_.get(), clock_);
  }
  PaintTimeline(painter, palette);
  // The coach's marks stand alone until OnKey moves the focus and sets focusShown_.
  form_.focusHidden = coachStep_ != 0 && !focusShown_;
  form_.End();

  // Binder links look like links unless the form draws its own focus on one.
  for (const SpecLink& link : specLinks_) {
    // A link keeps its link colours while the editor has the focus, even if it is the form's
    // focused item. The restyling comes after form_.End so that the form can't paint over it.
    if (static_cast<std::uint32_t>(link.id) == form_.focusedId && !host.editorFocused()) continue;
    painter.Restyle(link.rect, static_cast<std::uint32_t>(link.id) == form_.hoveredId ? palette.emphasis : palette.hotkey);
  }

  const CoachEntry* coach = host.FindCoachConst(ticketId_);
  const std::string mark = coach != nullptr ? coach->mark : std::string();
  trace_.simpleView = host.UnlockStage() < 2;
  // The value is a byte index, or -1 for no mark. In the ghost step a coach entry without a mark
  // name counts as "spec-tx", and so does a ticket without an entry.
  trace_.specByteMark =
      coachStep_ == kByte || (coachStep_ == kGhost && (mark == "spec-tx" || mark.empty())) ? coachByte_ : -1;
  trace_.receiveMark = coachStep_ == kGhost && mark == "rx" ? 0 : -1;
  trace_.hostInputMark = (coachStep_ == kGhost && mark == "host-in") || coachStep_ == kLimit;
  trace_.haltMark = coachStep_ == kHalt;
  trace_.blinkOn = painter.CaretVisible();
  // With the final inspection's row selected, selectedTest_ lies one past the ticket's tests.
  // RunTicket and RunTest then give the inspection's deck and its failing case, so the trace never
  // indexes the wrong list.
  DrawTraceView(trace_, painter, traceRect_, palette, RunTicket(), RunTest(), session_.get(), history_);

  // An explanation from the trace replaces a hint the tabs or zoom controls left earlier in this
  // frame.
  if (!trace_.explanation.empty()) statusHint_ = trace_.explanation;
  if (!statusHint_.empty()) painter.SetStatusHint(statusHint_);
}

// Moves just specScroll_.first; the caller clamps it afterwards. With a height of 10 and the view
// at row 20, a hint on rows 34 to 40 moves the view to 31, which shows all of it. If it began at
// row 25, the view would go back to 25 and its end would stay below the pane.
void Bench::ScrollToNewestHint(const std::vector<SpecRow>& rows, std::int32_t hintsAnchor, std::int32_t height) {
  const auto count = static_cast<std::int32_t>(rows.size());
  // The newest hint ends before the next hint's button, or at the last row.
  std::int32_t end = count - 1;
  for (std::int32_t i = hintsAnchor; i < count; ++i) {
    if (rows[static_cast<std::size_t>(i)].kind == static_cast<std::uint32_t>(SpecRowKind::HintButton)) {
      end = i;
      break;
    }
  }
  // It begins at the last row before that which opens with its number.
  const std::string number = std::to_string(hintsShown_) + ". ";
  // Stays at the end row when no row opens with the number. The dot and blank in the number keep
  // hint 1 from matching "10. ".
  std::int32_t begin = end;
  for (std::int32_t i = end; i > hintsAnchor; --i) {
    if (rows[static_cast<std::size_t>(i)].text.starts_with(number)) {
      begin = i;
      break;
    }
  }
  // The end comes into view; the beginning wins when both do not fit.
  if (end >= specScroll_.first + height) specScroll_.first = end - height + 1;
  if (begin < specScroll_.first) specScroll_.first = begin;
}

// Turns the cached rows into painted text and form items for the part in view. A pending jump is
// settled before the scroll position is clamped, so a section near the end can't scroll past the
// last full page.
void Bench::PaintSpecPane(Painter& painter, const BoxStyle& palette) {
  const CellRect inner = painter.DrawBox(specRect_, "SPEC", palette, BoxFocus::Inactive, DropShadow::None);
  specLinks_.clear();
  if (inner.width < 4 || inner.height < 1) return;
  // Stays -1 when the rows have no such section, and a jump to it is then ignored.
  std::int32_t notesAnchor = -1;
  std::int32_t hintsAnchor = -1;
  // The three columns taken off are the left margin, a blank and the scroll bar. The early return
  // above keeps the wrap width at 1 or more.
  const std::vector<SpecRow>& rows =
      CachedSpecRows(static_cast<std::uint32_t>(inner.width - 3), notesAnchor, hintsAnchor);
  const auto count = static_cast<std::int32_t>(rows.size());
  const std::int32_t height = inner.height;
  if (specJump_ == kSpecJumpNotes && notesAnchor >= 0) specScroll_.first = notesAnchor;
  if (specJump_ == kSpecJumpHints && hintsAnchor >= 0) specScroll_.first = hintsAnchor;
  if (specJump_ == kSpecJumpNewHint && hintsAnchor >= 0) ScrollToNewestHint(rows, hintsAnchor, height);
  // A jump is spent after one frame, even if its section was missing. Left set, it would undo the
  // player's scrolling on every paint.
  specJump_ = 0;
  specScroll_.count = count;
  specScroll_.rect = {inner.x + 1, inner.y, inner.width - 1, height};
  specScroll_.barShown = count > height;
  // With 50 rows in a pane of 20, the first row stays within 0 to 30. This is the upper limit that
  // paging in OnKey relies on.
  specScroll_.first = std::clamp(specScroll_.first, 0, std::max(0, count - height));
  specScroll_.selected = specScroll_.first;

  const std::int32_t column = inner.x + 1;
  const std::int32_t last = std::min(specScroll_.first + height, count);
  for (std::int32_t i = specScroll_.first; i < last; ++i) {
    const SpecRow& row = rows[static_cast<std::size_t>(i)];
    const std::int32_t y = inner.y + i - specScroll_.first;
    switch (static_cast<SpecRowKind>(row.kind)) {
      case SpecRowKind::Client: painter.PutText(column, y, row.text, palette.emphasis); break;
      case SpecRowKind::Heading: painter.PutText(column, y, row.text, palette.label); break;
      case SpecRowKind::Fact: painter.PutText(column, y, row.text, palette.dim); break;
      case SpecRowKind::BinderLink:
      case SpecRowKind::HintButton: {
        const bool link = static_cast<SpecRowKind>(row.kind) == SpecRowKind::BinderLink;
        const std::int32_t width = TextWidth(row.text) + 2;
        // The two extra cells give a blank on either side of the text. A row of full wrap width
        // then ends just before the scroll bar's column.
        form_.AddCommand(row.item, inner.x, y, width, row.text, "", true);
        form_.SetHelp(link ? "A binder page." : "The next hint.");
        // Kept for Paint, which recolours the links after the form is done.
        if (link) specLinks_.push_back({static_cast<std::int32_t>(row.item), CellRect{inner.x, y, width, 1}});
        break;
      }
      default: painter.PutText(column, y, row.text, palette.body); break;
    }
  }
  if (specScroll_.barShown) {
    painter.DrawScrollBar(inner.x + inner.width - 1, inner.y, height, count, height, specScroll_.first, palette,
                          BarOrientation::Vertical);
  }
}

// Draws the tabs and zoom controls onto the top frame row of the box and leaves the inside as
// traceRect_, which Paint needs for the trace right after.
void Bench::PaintTimeline(Painter& painter, const BoxStyle& palette) {
  const CellRect r = lineRect_;
  const CellRect inner = painter.DrawBox(r, "LINE", palette, BoxFocus::Inactive, DropShadow::None);
  testTabRects_.clear();
  const std::int32_t stage = shell()->UnlockStage();
  const Theme& theme = *painter.theme;
  const auto pointerOn = [this](const CellRect& rect) {
    return hasPointerCell_ && CellInRect(rect, pointerCell_);
  };

  if (stage >= 1 && !mission_->tests.empty()) {
    // The final inspection's tab keeps its room after the test tabs.
    const bool inspection = TestRows() > static_cast<std::int32_t>(mission_->tests.size());
    // Reserved before the test tabs are placed. In a pane 80 wide starting at column 0, eight
    // one-digit tabs fit below the limit of 36; with the inspection's 7 cells and a gap set aside
    // the limit is 28, and six fit.
    const std::int32_t inspectionWidth = inspection ? static_cast<std::int32_t>(kInspectionTab.size()) + 1 : 0;
    const std::int32_t limit = (r.width - 6) / 2 + r.x - 1 - inspectionWidth;
    std::int32_t start = r.x + 2;
    for (std::size_t i = 0; i < mission_->tests.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      const auto digits = static_cast<std::int32_t>(number.size());
      // Tests past the limit get no tab but can still be chosen with Ctrl+PageUp and
      // Ctrl+PageDown.
      if (start + digits + 2 > limit) break;
      // testStatus_ may be shorter than the test list; a test without an entry counts as not run.
      const TestStatus status = i < testStatus_.size() ? testStatus_[i] : TestStatus::NotRun;
      // The selection wins over the alert colour, so a failed test shows its failure colour just
      // while another is selected.
      const CellStyle& style = static_cast<std::int32_t>(i) == selectedTest_ ? palette.selection
                               : status == TestStatus::Failed               ? theme.alert
                                                                            : palette.frameInactive;
      painter.PutText(start, r.y, " " + number + " ", style);
      // The check mark replaces the tab's trailing blank and keeps its background, so the tab's
      // width doesn't change.
      if (status == TestStatus::Passed)
        painter.PutCell(start + digits + 1, r.y, U'\u221A', CellStyle{theme.good, style.background});
      const CellRect tab{start, r.y, digits + 2, 1};
      testTabRects_.push_back(tab);
      if (pointerOn(tab)) statusHint_ = "Test " + number + ": " + mission_->tests[i].name + ".";
      start += digits + 3;
    }
    if (inspection) {
      const auto index = static_cast<std::int32_t>(mission_->tests.size());
      const CellRect tab{start, r.y, static_cast<std::int32_t>(kInspectionTab.size()), 1};
      // Tabs cut at the limit leave the inspection's after the last shown.
      testTabRects_.resize(mission_->tests.size(), CellRect{});
      const CellStyle& style = index == selectedTest_                        ? palette.selection
                               : inspectionStatus_ == TestStatus::Failed ? theme.alert
                                                                           : palette.frameInactive;
      painter.PutText(tab.x, r.y, std::string(kInspectionTab), style);
      if (inspectionStatus_ == TestStatus::Passed)
        painter.PutCell(tab.x + tab.width - 1, r.y, U'\u221A', CellStyle{theme.good, style.background});
      // After the padding above, this lands at index tests.size(), the same number selectedTest_
      // holds for the inspection's row.
      testTabRects_.push_back(tab);
      // inspectionCase_ indexes the inspection's deck, not the ticket's tests, so both are checked
      // before the name is read.
      if (pointerOn(tab) && inspectionDeck_ != nullptr && inspectionCase_ >= 0) {
        statusHint_ = "Final inspection: " + inspectionDeck_->tests[static_cast<std::size_t>(inspectionCase_)].name + ".";
      }
    }
  }

  if (stage >= 2) {
    zoomInRect_ = {r.x + r.width - 15, r.y, 3, 1};
    zoomOutRect_ = {r.x + r.width - 12, r.y, 3, 1};
    wholeRect_ = {r.x + r.width - 9, r.y, 7, 1};
    struct Control {
      const CellRect& rect;
      const char* label;
      const char* hint;
    };
    for (const Control& control : {Control{zoomInRect_, " + ", "Zoom in."}, Control{zoomOutRect_, " - ", "Zoom out."},
                                   Control{wholeRect_, " Whole ", "The whole test."}}) {
      const bool hovered = pointerOn(control.rect);
      painter.PutText(control.rect.x, control.rect.y, control.label,
                      hovered ? palette.selection : palette.frameInactive);
      if (hovered) statusHint_ = control.hint;
    }
  } else {
    // Cleared so that no control keeps a place on the frame before stage 2.
    zoomInRect_ = {};
    zoomOutRect_ = {};
    wholeRect_ = {};
  }
  traceRect_ = inner;
}

// Draws the ghost text in both blink phases, then the coach's mark in the visible phase alone. It
// needs the rectangles and tabs that the panes' painting has set.
void Bench::PaintAboveEditor(Painter& painter) {
  if (mission_ == nullptr || !HasArea(textRect_)) return;
  const Theme& theme = *painter.theme;
  if (coachStep_ == kGhost) {
    // Lines count from 1, and a negative row means the line is not in view, in which case nothing
    // is drawn.
    const std::int32_t textRow = ghostLine_ >= 1 ? TextRowOfLine(ghostLine_) : -1;
    const std::int32_t row = textRect_.y + textRow;
    if (textRow >= 0) {
      // The typed part of the ghost line.
      std::size_t begin = 0;
      for (std::int32_t line = 1; line < ghostLine_ && begin != std::string::npos; ++line) {
        begin = source_.find('\n', begin);
        if (begin != std::string::npos) ++begin;
      }
      std::string typed;
      if (begin != std::string::npos && begin <= source_.size()) {
        const std::size_t end = source_.find('\n', begin);
        typed = source_.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      }
      // Just the lengths are compared: after 3 typed bytes of a 10-byte ghost, bytes 3 to 9 are
      // drawn, starting at the cell where the typed text ends. A line as long as the ghost or
      // longer shows none of it.
      if (typed.size() < ghostText_.size()) {
        vx::Color clear = theme.editorBackground;
        // Zero alpha lets the editor's own background show through behind the ghost.
        clear.a = 0.0f;
        const CellStyle style = CellStyle{theme.editorGhost, clear};
        std::int32_t column = textRect_.x + TextWidth(typed);
        for (const char32_t c : Utf8ToUtf32(std::string_view(ghostText_).substr(typed.size()))) {
          if (column >= textRect_.x + textRect_.width) break;
          painter.PutCell(column++, row, c, style);
        }
      }
    }
  }

  // The marks blink with the caret, in the same phase Paint gives the trace view.
  if (!painter.CaretVisible()) return;
  const auto markButton = [&](std::uint32_t id) {
    // A button that isn't laid out has no entry and gets no mark.
    const auto it = buttonRects_.find(static_cast<std::int32_t>(id));
    if (it != buttonRects_.end()) MarkCells(painter, it->second);
  };
  // The steps missing here are shown elsewhere: the ghost above, and the byte, halt and limit
  // marks in the trace view, set by Paint.
  switch (coachStep_) {
    case kRun: markButton(kRunItem); break;
    case kVerify: markButton(kVerifyItem); break;
    case kStep: markButton(kStepItem); break;
    // With the CARD pane hidden there is no row to mark, and the F2 key hint is highlighted
    // instead. The row's own area is checked too, since it can be empty while the pane shows.
    case kRegister: {
      const std::int32_t index = CoachRegisterIndex();
      if (!HasArea(cardRect_) || index < 0) break;
      const CellRect& rect = inspector_.registerRows.at(static_cast<std::size_t>(index));
      if (HasArea(rect)) MarkCellsSolid(painter, rect);
      break;
    }
    // The mark goes on the second test's tab, so it needs at least two tabs.
    case kChips:
      if (testTabRects_.size() >= 2) MarkCells(painter, testTabRects_[1]);
      break;
    case kExec: {
      const std::int32_t textRow = TextRowOfLine(coachLine_);
      if (textRow >= 0 && textRow < gutterRect_.height) {
        MarkCells(painter, {gutterRect_.x, gutterRect_.y + textRow, gutterRect_.width - 1, 1});
      }
      break;
    }
    default: break;
  }
}

// Marks the first row of the rectangle; its height is ignored in the classic look. That look swaps
// each cell's colours, so a second call on the same cells in one frame would undo the mark. Cells
// outside the grid are skipped.
void Bench::MarkCells(Painter& painter, const CellRect& rect) {
  CellGrid& grid = *painter.grid;
  if (grid.look == Look::Modern) {
    for (std::int32_t c = rect.x; c < rect.x + rect.width; ++c) {
      if (Cell* cell = grid.CellAt(c, rect.y)) cell->flags |= 0x105;
    }
    const Theme& theme = *painter.theme;
    const vx::Color& base = theme.Palette(PaletteEntry::TintAccent);
    const vx::Color& accent = theme.Palette(PaletteEntry::Accent);
    painter.AddPanelShape(rect, MixColor(base, accent, kMarkTint), accent, kMarkRadius);
    return;
  }
  for (std::int32_t c = rect.x; c < rect.x + rect.width; ++c) {
    Cell* cell = grid.CellAt(c, rect.y);
    if (cell == nullptr) continue;
    std::swap(cell->foreground, cell->background);
    cell->flags |= 5;
    grid.dirty = true;
  }
}

// Gives the whole row one pair of colours, taken from its first cell that isn't blank and swapped.
// MarkCells would swap each cell by itself and leave a row of mixed colours patchy. A blank row
// has no colour to take and falls back to it.
void Bench::MarkCellsSolid(Painter& painter, const CellRect& rect) {
  CellGrid& grid = *painter.grid;
  const Cell* sample = nullptr;
  for (std::int32_t c = rect.x; c < rect.x + rect.width && sample == nullptr; ++c) {
    const Cell* cell = grid.CellAt(c, rect.y);
    if (cell != nullptr && cell->codePoint != U' ') sample = cell;
  }
  if (sample == nullptr) {
    MarkCells(painter, rect);
    return;
  }
  // Copied before the loop, because sample points into the grid and its cell is overwritten there.
  const std::uint32_t foreground = sample->background;
  const std::uint32_t background = sample->foreground;
  for (std::int32_t c = rect.x; c < rect.x + rect.width; ++c) {
    Cell* cell = grid.CellAt(c, rect.y);
    if (cell == nullptr) continue;
    cell->foreground = foreground;
    cell->background = background;
    cell->flags |= 5;
  }
  grid.dirty = true;
}

}  // namespace Vesk
