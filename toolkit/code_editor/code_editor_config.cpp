// The code editor's owner-facing surface: replacing the document, the option
// setters with their limits, the markers (marked and current line,
// annotations, coloured ranges), navigation and saved view state, the
// completion list's selection and listener, and the modal state's reset.
#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_text.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

namespace {

constexpr float kMinFontSize = 8.0f;
constexpr float kMaxFontSize = 32.0f;
constexpr std::int32_t kMinTabWidth = 1;
constexpr std::int32_t kMaxTabWidth = 16;
// Float options closer than this to their current value count as unchanged.
constexpr float kFloatTolerance = 0.01f;


}  // namespace

// ---- Text ----

void CodeEditor::SetText(std::wstring newText, TextNotify notify) {
  // Setting identical text returns before the resets below, so the cursor, undo history and
  // diagnostics survive a redundant call.
  if (newText == text) return;
  text = std::move(newText);
  // Diagnostics hold character positions in the old text. Annotations and marked lines go by line
  // number and are left in place.
  diagnostics.clear();
  ResetViState();
  cursor = anchor = 0;
  scrollX = scrollY = 0;
  // The history is dropped, so this replacement cannot be undone. ReplaceTextUndoable is the route
  // that keeps it.
  undoStack.clear();
  redoStack.clear();
  // A composition belongs to the document it was started on.
  compositionText.clear();
  compositionStart = compositionEnd = 0;
  findMatchesValid = 0;
  completionOpen = 0;
  modified = 0;
  MarkTextChanged();
  UpdateBracketMatch();
  SyncScrollBars();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
  // The owner's callback comes last, when the cursor, bracket match and scroll bars already fit
  // the new text.
  if (notify == TextNotify::kNotify && onTextChanged) onTextChanged(text);
}

// Keeps the caret by line and column instead of by index, since an index would land elsewhere once
// the text before it changes length.
void CodeEditor::ReplaceTextUndoable(std::wstring newText) {
  if (readOnly || newText == text) return;
  std::uint64_t line = static_cast<std::uint64_t>(LineOfIndex(cursor));
  std::int32_t column = CursorColumn();
  PushUndoState(UndoCoalesce::kNewStep);
  text = std::move(newText);
  MarkTextChanged();
  GoToLineColumn(static_cast<std::int32_t>(std::min<std::uint64_t>(line + 1, INT32_MAX)), column);
  anchor = cursor;
  AfterEdit();
}

void CodeEditor::ClearModified() {
  if (!modified) return;
  modified = 0;
  Invalidate(kDirtyPaint);
}

std::wstring CodeEditor::CurrentLineText() {
  return std::wstring(LineText(static_cast<std::uint64_t>(LineOfIndex(cursor))));
}

// Strips trailing blanks line by line and ends the result with one newline: "x" becomes "x\n".
// Text made up of blanks and newlines gives an empty string.
std::wstring CodeEditor::TrimmedText() {
  std::wstring result;
  result.reserve(text.size() + 1);
  std::uint64_t lines = LineCount();
  for (std::uint64_t l = 0; l < lines; ++l) {
    std::wstring_view line = LineText(l);
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\t')) line.remove_suffix(1);
    result.append(line);
    result.push_back(L'\n');
  }
  // Stopping at two characters leaves a lone "\n" for blank text, which the next step turns into
  // an empty string.
  while (result.size() >= 2 && result[result.size() - 1] == L'\n' && result[result.size() - 2] == L'\n') {
    result.pop_back();
  }
  if (result == L"\n") result.clear();
  return result;
}

// ---- Setters ----

void CodeEditor::SetFontSize(float size) {
  // Zero, negative and NaN sizes select the theme's monospace size, which then passes through the
  // same limits as an explicit size.
  float wanted = size > 0 ? size : CurrentTheme().FontSizeMono;
  wanted = std::clamp(wanted, kMinFontSize, kMaxFontSize);
  if (std::fabs(wanted - fontSize) < kFloatTolerance) return;
  fontSize = wanted;
  metricsValid = 0;
  InvalidateDisplayRows();
  Invalidate(kDirtyMeasure);
}

void CodeEditor::ResetFontSize() {
  if (fontSize == 0) return;
  ZoomReset();
}

void CodeEditor::SetTabWidth(std::int32_t width) {
  // Clamping before the comparison makes out-of-range requests compare equal to the limit: asking
  // for 40 when the width is 16 does nothing.
  width = std::clamp(width, kMinTabWidth, kMaxTabWidth);
  if (width == tabWidth) return;
  tabWidth = width;
  // Tabs take a different number of columns now, so the places where wrapped rows break can move.
  InvalidateDisplayRows();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetWordWrap(bool wrap) {
  if (wrap == (wordWrap != 0)) return;
  wordWrap = wrap ? 1 : 0;
  // The horizontal offset returns to the left edge whether wrapping is turned on or off.
  scrollX = 0;
  InvalidateDisplayRows();
  Invalidate(kDirtyMeasure);
}

void CodeEditor::SetShowLineNumbers(bool show) {
  if (show == (showLineNumbers != 0)) return;
  showLineNumbers = show ? 1 : 0;
  // The gutter takes its width from the text, so showing or hiding it can change where rows wrap.
  InvalidateDisplayRows();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetHighlightCurrentLine(bool highlight) {
  if (highlight == (highlightCurrentLine != 0)) return;
  highlightCurrentLine = highlight ? 1 : 0;
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetPreferredLines(float lines) {
  // NaN counts as the minimum.
  float wanted = lines >= 1.0f ? lines : 1.0f;
  if (std::fabs(wanted - preferredLines) < kFloatTolerance) return;
  preferredLines = wanted;
  Invalidate(kDirtyMeasure);
}

void CodeEditor::SetReadOnly(bool readOnlyFlag) {
  if (readOnlyFlag == (readOnly != 0)) return;
  readOnly = readOnlyFlag ? 1 : 0;
  if (readOnly) completionOpen = 0;
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetLineCommentPrefix(std::wstring prefix) {
  if (prefix != lineCommentPrefix) lineCommentPrefix = std::move(prefix);
}

void CodeEditor::SetBracketPairs(std::wstring opening, std::wstring closing) {
  openBrackets = std::move(opening);
  closeBrackets = std::move(closing);
  // The match at the cursor was found with the old pairs and has to be looked up again.
  UpdateBracketMatch();
}

void CodeEditor::SetTokenizer(Tokenizer callback) {
  tokenizer = std::move(callback);
  // No line has this number, so tokens cached from the previous callback are not reused.
  tokenCacheLine = -1;
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetCompletionProvider(CompletionProvider provider) { completionProvider = std::move(provider); }

void CodeEditor::SetViMode(bool enabled) {
  if (enabled == (viEnabled != 0)) return;
  viEnabled = enabled ? 1 : 0;
  // Done in both directions, so switching vi mode on again starts in Normal mode without a
  // half-typed command.
  ResetViState();
  DismissCompletion();
  NotifyCursorMoved();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetAccessibleName(std::wstring name) { Element::SetAccessibleName(std::move(name), false); }

// ---- Markers ----

void CodeEditor::SetMarkedLines(std::vector<std::int32_t> lines) {
  // Line numbers count from 1. Filtering, sorting and removing duplicates give one form per set,
  // so {5, 2, 5, 0} becomes {2, 5} and the comparison below ignores order and repeats.
  std::erase_if(lines, [](std::int32_t line) { return line < 1; });
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (lines == markedLines) return;
  markedLines = std::move(lines);
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetCurrentLine(std::int32_t line) {
  // Repeating the same line does not jump again, so the user's own scrolling is left alone. Zero
  // and negative values are stored without a jump.
  if (line == currentLine) return;
  currentLine = line;
  if (line > 0) JumpTo(LineStart(static_cast<std::uint64_t>(line - 1)));
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetLineAnnotations(std::vector<LineAnnotation> annotations) {
  // The given order is kept and matters: both lookups below return the first annotation that fits.
  lineAnnotations = std::move(annotations);
  Invalidate(kDirtyPaint);
}

void CodeEditor::ClearLineAnnotations() {
  if (lineAnnotations.empty()) return;
  lineAnnotations.clear();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetDiagnostics(std::vector<DiagnosticRange> ranges) {
  if (ranges.empty() && diagnostics.empty()) return;
  // The order of ranges with equal starts is unspecified, because std::sort is not stable.
  std::sort(ranges.begin(), ranges.end(),
            [](const DiagnosticRange& a, const DiagnosticRange& b) { return a.start < b.start; });
  diagnostics = std::move(ranges);
  Invalidate(kDirtyPaint);
}

std::int64_t CodeEditor::LineAnnotationAt(std::uint64_t index) {
  if (lineAnnotations.empty() || index > text.size()) return -1;
  std::uint64_t line = static_cast<std::uint64_t>(LineOfIndex(index));
  std::uint64_t k = index - LineStart(line);
  for (std::size_t i = 0; i < lineAnnotations.size(); ++i) {
    const LineAnnotation& a = lineAnnotations[i];
    if (AtLeastOne(a.line) - 1 != line) continue;
    std::uint64_t c0 = AtLeastOne(a.column) - 1;
    std::uint64_t n = AtLeastOne(a.length);
    // The hit range reaches one unit beyond either side of the annotation. Column 5 with length 3
    // gives c0 = 4 and n = 3, so offsets 3 to 7 match. Adding 1 to k, instead of subtracting it
    // from c0, avoids unsigned wrap-around at c0 = 0.
    if (k + 1 >= c0 && k <= c0 + n) return static_cast<std::int64_t>(i);
  }
  return -1;
}

std::int64_t CodeEditor::LineAnnotationForLine(std::uint64_t line) {
  for (std::size_t i = 0; i < lineAnnotations.size(); ++i) {
    if (AtLeastOne(lineAnnotations[i].line) - 1 == line) return static_cast<std::int64_t>(i);
  }
  return -1;
}

// ---- Navigation and view ----

void CodeEditor::JumpTo(std::uint64_t index) {
  // The old position is kept so that listeners hear about real cursor movement. Collapsing a
  // selection around an unmoved cursor does not notify.
  std::uint64_t before = cursor;
  cursor = anchor = std::min<std::uint64_t>(index, text.size());
  UpdateBracketMatch();
  if (cursor != before) NotifyCursorMoved();
  Invalidate(kDirtyPaint);
  ScrollCursorIntoView();
}

void CodeEditor::GoToLineColumn(std::int32_t line, std::int32_t column) {
  // Lines past the end go to the last line. The subtraction needs LineCount() to be at least 1.
  std::uint64_t l = std::min<std::uint64_t>(AtLeastOne(line) - 1, LineCount() - 1);
  JumpTo(IndexOfLineColumn(l, AtLeastOne(column) - 1));
}

EditorViewState CodeEditor::SaveViewState() { return {cursor, anchor, scrollX, scrollY, preferredColumn}; }

void CodeEditor::RestoreViewState(const EditorViewState& state) {
  // The saved positions may come from a longer text, so both are cut to the current length.
  cursor = std::min<std::uint64_t>(state.cursor, text.size());
  anchor = std::min<std::uint64_t>(state.anchor, text.size());
  preferredColumn = state.preferredColumn;
  // NaN counts as 0.
  scrollX = state.scrollX > 0 ? state.scrollX : 0.0f;
  scrollY = state.scrollY > 0 ? state.scrollY : 0.0f;
  SyncScrollBars();
  UpdateBracketMatch();
  // The current match follows the restored cursor.
  findMatchesValid = 0;
  RefreshFindMatches();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
}

FindState CodeEditor::SaveFindState() {
  return {.query = findQuery,
          .replacement = replaceText,
          .open = findOpen,
          .replaceVisible = replaceVisible,
          .focusReplace = findFocusReplace,
          .matchCase = findMatchCase};
}

// ---- Completion list state ----

void CodeEditor::NotifyCompletionChanged() {
  // Items can still be passed while the list is closed, so a listener has to go by the last
  // argument.
  if (onCompletionChanged) onCompletionChanged(completionItems, completionSelected, completionOpen != 0);
}

// Does nothing when the list is closed, so callers need not check first and listeners get no
// repeated closing notice.
void CodeEditor::DismissCompletion() {
  if (!completionOpen) return;
  completionOpen = 0;
  completionItems.clear();
  completionPopupRect = {};
  NotifyCompletionChanged();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetCompletionSelection(std::int32_t index) {
  // Without items the upper bound would be -1, below the lower bound, which std::clamp does not
  // allow.
  if (completionItems.empty()) return;
  completionSelected = std::clamp(index, 0, static_cast<std::int32_t>(completionItems.size()) - 1);
  NotifyCompletionChanged();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetCompletionListener(CompletionListener listener) {
  onCompletionChanged = std::move(listener);
  completionPopupRect = {};
  // A new listener is told the current state at once instead of waiting for the next change.
  NotifyCompletionChanged();
  Invalidate(kDirtyPaint);
}

// ---- Modal state ----

void CodeEditor::ResetViState() {
  viState.mode = static_cast<std::uint32_t>(ViMode::Normal);
  viState.recordingBytes = 0;
  viState.recordingEnabled = 1;
  viState.stickyColumn = -1;
  ClearViPending();
  viState.recording.clear();
  // The change that "." would replay is forgotten too, so it cannot carry over into a new
  // document.
  viState.lastChange.clear();
  viState.changeStarted = 0;
}

}  // namespace vx::ui
