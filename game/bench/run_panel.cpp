// The Bench's FIRMWARE pane: the box with its slot tabs, assembly status and
// ROM count, the line-number gutter and text area under the shared editor,
// the rule, the message rows, the run buttons and the speed slider with
// their two-pass flow, and the focus parking while the editor types or a
// verify runs; with the message wrapping and eliding helpers.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/bench_items.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "game/textmode/wrap.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {
namespace {

// Lays out and draws the firmware pane from the bottom up: button rows are sized first, the
// message gets what it needs within a limit, and the editor receives the remaining height. Flow
// places the buttons, WrapMessage and ElideRow fit the text, and PaintRunPanel ties them together.
// The rectangles, row counts and shown button ids it stores in the Bench describe the latest
// paint, so they hold only until the next one.
constexpr std::int32_t kSliderWidth = 22;
constexpr std::int32_t kSliderLabelColumns = 6;
constexpr std::int32_t kSliderBarWidth = 5;
// The gutter's numbers take at least three columns, and one blank follows.
constexpr std::int32_t kGutterDigits = 3;
constexpr std::int32_t kSettleFrames = 10;
constexpr std::int32_t kRunSpeeds = 5;
// A cut row may lose up to this many characters to end at a blank instead of inside a word.
constexpr std::size_t kElideWordReach = 12;

// One table entry drives sizing, placing, help and visibility alike, so a new button needs only a
// new entry here.
struct RunControl {
  std::uint32_t id;
  const char* label;
  std::int32_t width;  // 0: the label's width plus 2
  const char* help;
  std::int32_t stage;  // the unlock stage that shows it
};

// The run buttons in flow order; Run is as wide as "Pause" in both states.
constexpr std::array<RunControl, 5> kRunButtons = {{
    {kResetItem, "Reset", 0, "Ctrl+R: tick 0.", 1},
    {kStepItem, "Step", 0, "One instruction.", 1},
    {kRunItem, "Run", 7, "Runs this test.", 0},
    {kFastItem, "Fast", 0, "F7: to the end.", 2},
    {kVerifyItem, "Verify", 0, "Runs every test.", 0},
}};

// "Step" takes 4 + 2 = 6 cells, while Run keeps its fixed 7, the width "Pause" needs.
std::int32_t ControlWidth(const RunControl& control) {
  return control.width > 0 ? control.width : MarkupWidth(control.label) + 2;
}

// Where a run of items lands when flowed into rows of `width` cells.
struct Flow {
  std::int32_t gap = 1;
  std::int32_t width = 0;
  // Where the next item would start, with the gap already added.
  std::int32_t column = 0;
  std::int32_t row = 0;

  // A button wraps when it would reach the last cell; the slider only when
  // it would pass the end.
  CellPoint Place(std::int32_t itemWidth, std::int32_t reserve) {
    // At column 24 of 30 a button of 6 wraps, as 24 + 6 + 1 > 30, while an item with reserve 0
    // fits. An item too wide for any row stays at column 0 rather than leaving an empty row above
    // it.
    if (column > 0 && column + itemWidth + reserve > width) {
      column = 0;
      ++row;
    }
    const CellPoint at{column, row};
    column += itemWidth + gap;
    return at;
  }
};

}  // namespace

// Line feeds become blanks, so the text is wrapped as one paragraph and its own line breaks are
// lost.
std::vector<std::string> WrapBalancedParagraph(std::string_view text, std::int32_t width) {
  std::u32string paragraph = Utf8ToUtf32(text);
  std::replace(paragraph.begin(), paragraph.end(), U'\n', U' ');
  return WrapBalanced(paragraph, width);
}

std::vector<std::string> Bench::WrapMessage(std::int32_t width, std::string_view text, MessageBreaks breaks) const {
  const auto wrap = [width, breaks](std::string_view part) {
    return breaks == MessageBreaks::KeepLines ? WrapLines(part, width) : WrapBalancedParagraph(part, width);
  };
  std::vector<std::string> rows;
  // The coach's prompt is wrapped apart from the text, so the message always starts on a row of
  // its own below it.
  if (coachStep_ != 0 && !coachPrompt_.empty()) rows = wrap(coachPrompt_);
  for (std::string& row : wrap(text)) rows.push_back(std::move(row));
  return rows;
}

// Adds the ellipsis even to a row that fits, because the caller uses it to show that more text
// follows. Widths are counted in code points, not bytes.
std::string Bench::ElideRow(std::string_view row, std::int32_t width) {
  std::u32string points = Utf8ToUtf32(row);
  while (!points.empty() && points.back() == U' ') points.pop_back();
  // One cell is kept for the ellipsis; a width of 0 gives no room instead of wrapping around.
  const std::size_t room = static_cast<std::size_t>(std::max(width - 1, 0));
  if (points.size() > room) {
    points.resize(room);
    if (!points.empty()) {
      const std::size_t blank = points.rfind(U' ');
      // With width 12, "The card waits" is cut to "The card wa" and then back to "The card". A
      // last piece longer than the reach is cut inside the word.
      if (blank != std::u32string::npos && blank + kElideWordReach >= points.size()) points.resize(blank);
      // Keeps the ellipsis from following a blank, comma or semicolon.
      while (!points.empty() && (points.back() == U' ' || points.back() == U',' || points.back() == U';')) {
        points.pop_back();
      }
    }
  }
  points.push_back(U'\u2026');
  return Utf32ToUtf8(points);
}

// The steps depend on each other: button rows, message rows, editor height, then the rectangles
// and everything drawn inside them. Needs mission_ and a current editorRect_; the editor and the
// session may be null.
void Bench::PaintRunPanel(Painter& painter, const BoxStyle& palette) {
  Shell& host = *shell();
  const Theme& theme = *painter.theme;
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  const std::int32_t stage = host.UnlockStage();
  const CellRect r = editorRect_;
  // The pane is focused when the editor has the window's keyboard focus,
  // however it got it: a click into its text focuses it without the Shell.
  const bool focused = editor != nullptr && editor->HasFocus();
  const CellRect inner =
      painter.DrawBox(r, "FIRMWARE", palette, focused ? BoxFocus::Active : BoxFocus::Inactive, DropShadow::None);
  const CellStyle& frame = focused ? palette.frame : palette.frameInactive;

  // Emptied first so that tabs not drawn at this stage keep no rectangle from an earlier paint.
  slotTabRects_ = {};
  if (stage >= 1) {
    for (std::int32_t i = 0; i < 3; ++i) {
      const CellRect tab{r.x + 3 * i + 2, r.y, 3, 1};
      painter.PutText(tab.x, tab.y, std::string(" ").append(std::to_string(i + 1)).append(" "),
                      static_cast<std::uint32_t>(i) == slot_ ? palette.selection : frame);
      slotTabRects_[static_cast<std::size_t>(i)] = tab;
    }
  }

  // Only fatal diagnostics count as errors; with non-fatal ones alone the pane still says it is
  // assembled.
  const auto fatal = static_cast<std::uint64_t>(std::count_if(
      program_.diagnostics.begin(), program_.diagnostics.end(), [](const tb::Diagnostic& d) { return !d.non_fatal; }));
  const std::int64_t size = romLines_;
  const std::int64_t rom = mission_->machine.rom;
  const std::int32_t bottomRow = r.y + r.height - 1;
  if (fatal == 0) {
    painter.PutText(r.x + 2, bottomRow, " Assembled ", frame);
  } else {
    painter.PutText(r.x + 2, bottomRow, " " + Plural(fatal, "error") + " ", theme.alert);
  }
  const std::string romText = " ROM " + std::to_string(size) + " of " + std::to_string(rom) + " ";
  painter.PutText(r.x + r.width - TextWidth(romText) - 2, bottomRow, romText, size > rom ? theme.alert : frame);

  // The first pass sizes the button area for the pane the editor has once
  // the CARD pane shows; the second places the buttons that are shown.
  const std::int32_t gap = wide_ ? 2 : 1;
  // The width is what the inside would be at referenceEditorWidth_, never more than now: reference
  // 60, pane 80 and inside 78 give 60 - 80 + 76 = 56. Locked buttons are sized too, so unlocking
  // one does not move the rows.
  Flow sizing{.gap = gap, .width = std::min(referenceEditorWidth_ - r.width + (inner.width - 2), inner.width - 2)};
  for (const RunControl& control : kRunButtons) sizing.Place(ControlWidth(control), 1);
  const std::int32_t lastRow = sizing.row;
  const CellPoint slider = sizing.Place(kSliderWidth, 0);
  const bool sliderWrapped = slider.row > lastRow;
  // A slider that would need a row of its own goes onto the rule instead, and buttonRows below
  // reserves nothing for it.
  speedOnRule_ = sliderWrapped && stage >= 2;
  // Button rows are drawn two cells apart, so each one reserves two.
  const std::int32_t buttonRows = 2 * (lastRow + 1);

  // This pass has at least the width of the first and no more buttons, so it cannot need more rows
  // than were reserved.
  Flow placing{.gap = gap, .width = inner.width - 2};
  std::vector<std::pair<const RunControl*, CellPoint>> placed;
  for (const RunControl& control : kRunButtons) {
    if (stage < control.stage) continue;
    placed.emplace_back(&control, placing.Place(ControlWidth(control), 1));
  }

  // Leaves the editor two rows at the longest message: height 20 with 4 button rows gives 13, and
  // 20 - 13 - 4 - 1 = 2. In a very low pane the message still gets 2.
  const std::int32_t messageRoom = std::max(2, inner.height - buttonRows - 3);
  std::vector<std::string> rows = WrapMessage(inner.width - 2, message_, MessageBreaks::KeepLines);
  const bool leftOut = static_cast<std::int32_t>(rows.size()) > messageRoom;
  // Giving up the message's own line breaks can save rows, so this is tried before anything is
  // cut.
  if (leftOut) rows = WrapMessage(inner.width - 2, message_, MessageBreaks::Balanced);
  // A message that had to be rewrapped takes the whole room, even if it now needs less; a short
  // one still gets two rows.
  const std::int32_t shownRows = leftOut ? messageRoom : std::max(static_cast<std::int32_t>(rows.size()), 2);
  const bool cut = static_cast<std::int32_t>(rows.size()) > shownRows;
  messageWidth_ = inner.width - 2;
  messageRowsMax_ = messageRoom;

  const std::int32_t editorHeight = std::max(1, inner.height - shownRows - buttonRows - 1);
  // Runs before editorRows_ is overwritten, since it compares the new height with the previous
  // paint's. The first paint has no previous height and starts no settling.
  if (editorRows_ >= 1 && editorRows_ != editorHeight) {
    editorSettle_ = kSettleFrames;
    editorSettleHeight_ = editor != nullptr ? editor->ViewportRect().height : 0.0f;
  }
  editorRows_ = editorHeight;

  const std::int32_t lineCount = EditorLineCount();
  // Wide enough for the last line's number, so that no digit is cut.
  const std::int32_t digits = std::max(kGutterDigits, static_cast<std::int32_t>(std::to_string(lineCount).size()));
  gutterRect_ = {inner.x, inner.y, digits + 1, editorHeight};
  // Of 60 cells with 3 digits the gutter takes 4, the text 55 and the scroll bar the last one.
  textRect_ = {inner.x + digits + 1, inner.y, inner.width - digits - 2, editorHeight};
  painter.FillRect(gutterRect_, CellStyle{theme.editorLineNumber, theme.editorBackground}, U' ');
  painter.FillRect(textRect_, CellStyle{theme.editorText, theme.editorBackground}, U' ');

  const auto topLine = static_cast<std::int32_t>(EditorTopLine());
  // 0 matches no row, as the loop skips lines below 1.
  const std::int32_t currentLine =
      editor != nullptr && session_ != nullptr && !session_->Ended() ? session_->CurrentLine() : 0;
  for (std::int32_t j = 0; j < editorHeight; ++j) {
    const std::int32_t line = LineAtTextRow(j);
    if (line < 1) continue;  // under the find bar
    if (line > lineCount) break;
    // A breakpoint's colour wins over the current line's when both fall on one line.
    const CellStyle style = breakpoints_.count(line) != 0 ? theme.alert
                            : line == currentLine ? CellStyle{theme.editorCurrentLine, theme.editorBackground}
                                                  : CellStyle{theme.editorLineNumber, theme.editorBackground};
    painter.PutTextAligned(inner.x, inner.y + j, digits, std::to_string(line), style, TextAlign::Right);
  }
  // The total is raised to the visible height, so a short text never counts as smaller than its
  // page.
  painter.DrawScrollBar(inner.x + inner.width - 1, inner.y, editorHeight, std::max(lineCount, editorHeight),
                        editorHeight, topLine, palette, BarOrientation::Vertical);
  if (hasPointerCell_ && CellInRect(gutterRect_, pointerCell_)) statusHint_ = "Breakpoint on or off.";

  const std::int32_t ruleRow = inner.y + editorHeight;
  painter.DrawHorizontalRule(r.x, ruleRow, r.width, frame, focused ? LineWeight::Double : LineWeight::Single);

  const std::int32_t promptRows = coachStep_ != 0 && !coachPrompt_.empty()
                                      ? static_cast<std::int32_t>(WrapLines(coachPrompt_, inner.width - 2).size())
                                      : 0;
  const CellStyle messageStyle = messageIsFailure_ ? CellStyle{theme.bad, palette.body.background} : palette.body;
  for (std::int32_t i = 0; i < shownRows; ++i) {
    // The two-row minimum can exceed the wrapped rows; the rest stays blank.
    if (static_cast<std::size_t>(i) >= rows.size()) break;
    std::string text = rows[static_cast<std::size_t>(i)];
    // Only the last visible row carries the ellipsis, and only when rows were dropped.
    if (i == shownRows - 1 && cut) text = ElideRow(text, inner.width - 2);
    painter.PutText(inner.x + 1, ruleRow + 1 + i, text, i < promptRows ? palette.emphasis : messageStyle);
  }

  shownButtons_.clear();
  buttonRects_.clear();
  const std::int32_t firstButtonRow = ruleRow + 1 + shownRows;
  for (const auto& [control, at] : placed) {
    const CellRect rect{inner.x + 1 + at.column, firstButtonRow + 2 * at.row, ControlWidth(*control), 1};
    const char* label = control->id == kRunItem && running_ ? "Pause" : control->label;
    // All run buttons are disabled during a verify, while the speed slider below stays usable.
    form_.AddButton(control->id, rect.x, rect.y, rect.width, label, control->id == kVerifyItem, !verifying_);
    form_.SetHelp(control->help);
    shownButtons_.insert(static_cast<std::int32_t>(control->id));
    buttonRects_[static_cast<std::int32_t>(control->id)] = rect;
  }
  if (stage >= 2) {
    // A stored speed outside 0 to 4 is brought into range before it is shown: 0 fills a fifth of
    // the bar, 4 all of it.
    const std::int32_t speed = std::clamp(host.settings().run_speed, 0, kRunSpeeds - 1);
    const CellPoint at = speedOnRule_ ? CellPoint{inner.x + inner.width - 23, ruleRow}
                                     : CellPoint{inner.x + 1 + slider.column, firstButtonRow + 2 * slider.row};
    form_.AddSlider(kSpeedItem, at.column, at.row, kSliderWidth, "Speed", kSliderLabelColumns, kSliderBarWidth,
                   static_cast<float>(speed + 1) / static_cast<float>(kRunSpeeds), RunSpeedName(speed), true);
    form_.SetHelp("Ticks per second.");
    shownButtons_.insert(static_cast<std::int32_t>(kSpeedItem));
  }

  if (focused || verifying_) {
    // Skipped when the focus is already parked, or the parking item would overwrite the one to
    // return to.
    if (form_.focusedId != kParkingItem) savedFocus_ = form_.focusedId;
    // Lies outside the screen, so it holds the form's focus without any button looking focused.
    form_.AddItem(kParkingItem, FormItemKind::Command, CellRect{-1, -1, -1, -1}, "", true);
    form_.focusedId = kParkingItem;
  } else if (form_.focusedId == kParkingItem) {
    form_.focusedId = savedFocus_;
  }
}

}  // namespace Vesk
