// The code editor's text model: construction with the two scroll bars, the
// line index, tab expansion, soft-wrapped display rows, the mapping between
// indices and points, the selection, the insertion primitive, the end-of-edit
// steps and bracket matching.
#include "toolkit/code_editor/code_editor.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cwctype>
#include <limits>

#include "toolkit/controls/text_boundaries.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

namespace {

// The width of one unit at display column c: a tab reaches the next multiple
// of the tab width, anything else (each surrogate half too) is one column.
std::uint64_t UnitWidth(wchar_t unit, std::uint64_t column, std::uint64_t tab) {
  // With a tab width of 4, a tab at column 5 is 4 - 1 = 3 wide and ends at column 8; a tab already
  // on a stop takes the full 4.
  return unit == L'\t' ? tab - column % tab : 1;
}

// The clamp keeps the modulo in UnitWidth from dividing by zero, and a negative width from turning
// into a huge unsigned one, in builds where the assert is compiled out.
std::uint64_t TabOf(std::int32_t tabWidth) {
  assert(tabWidth >= 1 && "a tab width below one column");
  return static_cast<std::uint64_t>(std::max(tabWidth, 1));
}

std::int32_t SaturateToInt32(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CodeEditor::CodeEditor() : clock_(SteadyClockMilliseconds) {
  Element::SetAccessibleName(L"Code editor", false);
  SetFocusable(true);
  SetClipsChildren(true);
  Invalidate(kDirtyPaint);
  verticalBar = std::make_shared<ScrollBar>(kScrollVertical);
  horizontalBar = std::make_shared<ScrollBar>(kScrollHorizontal);
  // The callback captures a bare `this`, which is why the destructor has to detach it. Changes
  // below 0.01 are dropped, so a bar repeating the current offset causes no repaint.
  verticalBar->OnValueChanged = [this](float value) {
    if (std::fabs(scrollY - value) >= 0.01f) {
      scrollY = value;
      Invalidate(kDirtyPaint);
    }
  };
  horizontalBar->OnValueChanged = [this](float value) {
    if (std::fabs(scrollX - value) >= 0.01f) {
      scrollX = value;
      Invalidate(kDirtyPaint);
    }
  };
  AddChild(verticalBar);
  AddChild(horizontalBar);
}

CodeEditor::~CodeEditor() {
  // The bars are shared and may outlive the editor; their callbacks point here.
  verticalBar->OnValueChanged = nullptr;
  horizontalBar->OnValueChanged = nullptr;
}

// An empty function restores the steady clock, so clock_ can be called without a check.
void CodeEditor::SetClock(MillisecondClock clock) {
  clock_ = clock ? std::move(clock) : MillisecondClock(SteadyClockMilliseconds);
}

// ---- Lines ----

void CodeEditor::EnsureLineIndex() {
  // Entry 0 is pushed before the scan, so even an empty text has one line and `lineStarts.size() -
  // 1` cannot wrap. For "a\nb\n" the starts are 0, 2 and 4: a final line feed opens an empty last
  // line.
  if (lineIndexValid) return;
  lineStarts.clear();
  lineStarts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n') lineStarts.push_back(i + 1);
  }
  lineStates.resize(lineStarts.size(), 0);
  // Resizing keeps old tokenizer states in place; the zero count is what marks them all as stale.
  lineStatesValidCount = 0;
  lineIndexValid = 1;
}

std::uint64_t CodeEditor::LineCount() {
  EnsureLineIndex();
  return lineStarts.size();
}

std::int64_t CodeEditor::LineOfIndex(std::uint64_t index) {
  EnsureLineIndex();
  auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), index);
  return static_cast<std::int64_t>(after - lineStarts.begin()) - 1;
}

std::uint64_t CodeEditor::LineStart(std::uint64_t line) {
  EnsureLineIndex();
  return lineStarts[std::min<std::uint64_t>(line, lineStarts.size() - 1)];
}

std::uint64_t CodeEditor::LineEnd(std::uint64_t line) {
  EnsureLineIndex();
  line = std::min<std::uint64_t>(line, lineStarts.size() - 1);
  // The next line's start less one is the position of this line's line feed.
  return line + 1 < lineStarts.size() ? lineStarts[line + 1] - 1 : text.size();
}

std::wstring_view CodeEditor::LineText(std::uint64_t line) {
  std::uint64_t start = LineStart(line);
  return std::wstring_view(text).substr(start, LineEnd(line) - start);
}

std::uint64_t CodeEditor::IndexOfLineColumn(std::uint64_t line, std::uint64_t column) {
  std::uint64_t start = LineStart(line);
  return start + std::min(column, LineEnd(line) - start);
}

std::int32_t CodeEditor::CursorLine() { return SaturateToInt32(static_cast<std::uint64_t>(LineOfIndex(cursor)) + 1); }

std::int32_t CodeEditor::CursorColumn() {
  return SaturateToInt32(cursor - LineStart(static_cast<std::uint64_t>(LineOfIndex(cursor))) + 1);
}

// ---- Display rows ----

std::uint64_t CodeEditor::DisplayColumns(std::wstring_view run, std::uint64_t count, std::int32_t tabWidth) {
  // Tab stops are counted from the start of `run`, not of the line, so callers pass a display row
  // to agree with the wrapping in EnsureDisplayRows. For "a\tb", two units and a tab width of 4
  // give 1 + 3 = 4 columns.
  std::uint64_t tab = TabOf(tabWidth);
  std::uint64_t column = 0;
  std::uint64_t n = std::min<std::uint64_t>(count, run.size());
  for (std::uint64_t k = 0; k < n; ++k) column += UnitWidth(run[k], column, tab);
  return column;
}

std::uint64_t CodeEditor::ColumnToIndex(std::wstring_view run, float x, std::int32_t tabWidth) {
  std::uint64_t tab = TabOf(tabWidth);
  std::uint64_t column = 0;
  for (std::uint64_t k = 0; k < run.size(); ++k) {
    std::uint64_t width = UnitWidth(run[k], column, tab);
    // Compares x with the middle of the cell. For a tab spanning columns 0 to 4, an x below 2
    // lands before it and an x of 2 or more after it.
    if (static_cast<double>(column) + static_cast<double>(width) * 0.5 > x) return k;
    column += width;
  }
  return run.size();
}

void CodeEditor::EnsureDisplayRows() {
  EnsureLineIndex();
  float width = ViewportRect().width;
  // Without wrapping the rows don't depend on the width, so a resize keeps them. Only the width is
  // compared here: a change to the text, the wrapping, or the tab or character width while
  // wrapping must go through InvalidateDisplayRows.
  if (displayRowsValid && (!wordWrap || std::fabs(displayRowsWidth - width) < 0.5f)) return;
  displayRows.clear();
  displayRowsWidth = width;
  // Wrap limit in columns; 0 means none.
  std::uint64_t limit = 0;
  if (wordWrap && charWidth > 0 && width > 0) {
    // A viewport of 85 with 8-wide characters gives 10 columns. The minimum of 1 stops a very
    // narrow viewport from producing 0, which would mean no wrapping.
    limit = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::floor(width / charWidth)), 1);
  }
  std::uint64_t tab = TabOf(tabWidth);
  for (std::uint64_t line = 0; line < lineStarts.size(); ++line) {
    std::uint64_t start = lineStarts[line];
    std::wstring_view row_text = LineText(line);
    // An empty line needs its row from here, since the wrapping loop below would add none for it.
    if (limit == 0 || row_text.empty()) {
      displayRows.push_back({.line = line, .start = start, .length = row_text.size(), .continuation = 0});
      continue;
    }
    std::uint64_t p = 0;
    std::uint8_t continuation = 0;
    while (p < row_text.size()) {
      // As many units as fit, tab widths counted from the row start; at least one.
      std::uint64_t fitting = 0;
      std::uint64_t column = 0;
      for (std::uint64_t q = p; q < row_text.size(); ++q) {
        std::uint64_t w = UnitWidth(row_text[q], column, tab);
        // The first unit is accepted whatever its width, so a tab wider than the limit still gets
        // a row and the outer loop advances.
        if (fitting > 0 && column + w > limit) break;
        column += w;
        ++fitting;
        if (column >= limit) break;
      }
      std::uint64_t take = std::min<std::uint64_t>(row_text.size() - p, std::max<std::uint64_t>(fitting, 1));
      // More text follows: end the row after its last white space, if any.
      if (p + take < row_text.size() && take > 1) {
        // The white space stays at the end of its row, so the rows of a line cover it without
        // gaps. At a limit of 8, "hello world" first takes "hello wo", then backs up to "hello "
        // (6 units) and leaves "world" for the next row. A stretch with no white space after its
        // first unit is cut at the limit.
        for (std::uint64_t k = take; k >= 2; --k) {
          if (std::iswspace(static_cast<std::wint_t>(row_text[p + k - 1]))) {
            take = k;
            break;
          }
        }
      }
      displayRows.push_back({.line = line, .start = start + p, .length = take, .continuation = continuation});
      p += take;
      continuation = 1;
    }
  }
  // RowOfIndex and IndexAtPoint use the rows without testing for an empty list, so at least one
  // must exist.
  if (displayRows.empty()) displayRows.push_back({});
  displayRowsValid = 1;
}

const std::vector<DisplayRow>& CodeEditor::DisplayRows() {
  EnsureDisplayRows();
  return displayRows;
}

std::uint64_t CodeEditor::RowOfIndex(std::uint64_t index) {
  EnsureDisplayRows();
  // Rows of earlier lines end before the index's line starts, so the answer
  // is among the rows of the index's line: the first that ends after the
  // index, or the line's last row when the index is its end.
  std::uint64_t line = static_cast<std::uint64_t>(LineOfIndex(index));
  // The binary search relies on rows being stored in ascending line order, as EnsureDisplayRows
  // appends them.
  auto first = std::lower_bound(displayRows.begin(), displayRows.end(), line,
                                [](const DisplayRow& row, std::uint64_t l) { return row.line < l; });
  std::uint64_t r = static_cast<std::uint64_t>(first - displayRows.begin());
  for (; r < displayRows.size() && displayRows[r].line == line; ++r) {
    const DisplayRow& row = displayRows[r];
    std::uint64_t end = row.start + row.length;
    bool last_of_line = r + 1 == displayRows.size() || displayRows[r + 1].line != row.line;
    // With "hello " and "world" as rows 0 to 6 and 6 to 11, index 6 fails the first row and goes
    // to the second, while index 11 is accepted only because that row is the line's last.
    if (index < end || (index <= end && last_of_line)) return r;
  }
  // Reached for an index past the end of the text; the step back gives the last row.
  return r > 0 ? r - 1 : 0;
}

// The result ignores scrolling and the viewport's origin, both of which IndexAtPoint adds back
// when it maps the other way.
Point CodeEditor::PointOfIndex(std::uint64_t index) {
  std::uint64_t r = RowOfIndex(index);
  const DisplayRow& row = displayRows[r];
  std::uint64_t k = index > row.start ? std::min(row.length, index - row.start) : 0;
  std::wstring_view row_text = std::wstring_view(text).substr(row.start, row.length);
  return {static_cast<float>(DisplayColumns(row_text, k, tabWidth)) * charWidth,
          static_cast<float>(r) * lineHeight};
}

std::uint64_t CodeEditor::IndexAtPoint(Point point) {
  Rect vp = ViewportRect();
  double y = static_cast<double>(point.y) - vp.y + scrollY;
  EnsureDisplayRows();
  double last = static_cast<double>(displayRows.size() - 1);
  // Points above the first row count as row 0 and points below the last as the last row, so a drag
  // outside the text still gives a valid index.
  double row = (y > 0 && lineHeight > 0) ? std::min(std::floor(y / lineHeight), last) : 0.0;
  const DisplayRow& hit = displayRows[static_cast<std::size_t>(row)];
  float x = charWidth > 0 ? (point.x - vp.x + scrollX) / charWidth : 0.0f;
  x = std::max(x, 0.0f);
  return hit.start + ColumnToIndex(std::wstring_view(text).substr(hit.start, hit.length), x, tabWidth);
}

// ---- Selection ----

TextRange CodeEditor::SelectionRange() {
  TextRange range{std::min(anchor, cursor), std::max(anchor, cursor)};
  if (!viEnabled) return range;
  if (viState.mode == static_cast<std::uint32_t>(ViMode::Visual)) {
    // Visual mode also covers the character at the far end: anchor 2 and cursor 4 over plain
    // letters give 2 to 5.
    range.end = NextCodePointIndex(text, range.end);
  } else if (viState.mode == static_cast<std::uint32_t>(ViMode::VisualLine)) {
    range.start = LineStart(static_cast<std::uint64_t>(LineOfIndex(range.start)));
    std::uint64_t end_line = static_cast<std::uint64_t>(LineOfIndex(range.end));
    // Ending at the next line's start takes the line feed along; the last line has none, so it
    // ends with the text.
    range.end = end_line + 1 < LineCount() ? LineStart(end_line + 1) : text.size();
  }
  return range;
}

bool CodeEditor::HasSelection() {
  // In the visual modes SelectionRange widens even a collapsed cursor, so equal ends still count
  // as a selection unless the text is empty.
  if (anchor != cursor) return true;
  bool visual = viState.mode == static_cast<std::uint32_t>(ViMode::Visual) ||
                viState.mode == static_cast<std::uint32_t>(ViMode::VisualLine);
  return viEnabled && visual && !text.empty();
}

std::wstring CodeEditor::SelectedText() {
  TextRange range = SelectionRange();
  return text.substr(range.start, range.end - range.start);
}

TextRange CodeEditor::SelectedLineRange() {
  TextRange range = SelectionRange();
  std::uint64_t first = static_cast<std::uint64_t>(LineOfIndex(range.start));
  std::uint64_t last = static_cast<std::uint64_t>(LineOfIndex(range.end));
  if (last > first && range.end == LineStart(last)) --last;
  return {first, last + 1};
}

// The anchor and bracket match are updated before the listener runs, so it sees a consistent
// state. The listener is called only if the cursor really moved, and nothing is scrolled here.
void CodeEditor::SetCursor(std::uint64_t index, SelectionExtend extend) {
  std::uint64_t before = cursor;
  cursor = std::min<std::uint64_t>(index, text.size());
  if (extend == SelectionExtend::kMove) anchor = cursor;
  UpdateBracketMatch();
  if (cursor != before) NotifyCursorMoved();
  Invalidate(kDirtyPaint);
}

// Callers take the undo snapshot beforehand and run AfterEdit afterwards, as InsertText does. Both
// ends collapse to the start of the widened range, which in VisualLine mode is a line start.
bool CodeEditor::RemoveSelection() {
  if (!HasSelection()) return false;
  TextRange range = SelectionRange();
  text.erase(range.start, range.end - range.start);
  cursor = anchor = range.start;
  MarkTextChanged();
  return true;
}

// ---- Editing primitives ----

void CodeEditor::InsertText(std::wstring_view insertion, UndoCoalesce coalesce) {
  if (readOnly) return;
  // A view into the editor's own text would shift under the removal below.
  std::wstring owned;
  if (insertion.data() >= text.data() && insertion.data() < text.data() + text.size() + 1) {
    owned.assign(insertion);
    insertion = owned;
  }
  // A vi insertion records text arriving from outside the interpreter so
  // that "." can replay it.
  bool record_vi = viEnabled && viState.mode == static_cast<std::uint32_t>(ViMode::Insert);
  // The full copy is needed because RecordViTextChange compares the text before and after; it is
  // made only in Insert mode.
  std::wstring before_vi = record_vi ? text : std::wstring();
  std::uint64_t cursor_before = cursor;
  // The snapshot precedes the removal, so one undo brings back both the replaced text and its
  // selection.
  PushUndoState(coalesce);
  RemoveSelection();
  text.insert(cursor, insertion);
  cursor += insertion.size();
  anchor = cursor;
  if (record_vi) RecordViTextChange(before_vi, text, cursor_before, cursor);
  // RemoveSelection marks the change only if it deleted something, so the insertion marks its own.
  // This must precede AfterEdit, which reads lines and rows through the caches.
  MarkTextChanged();
  AfterEdit();
}

// Nothing is rebuilt here: each cache is only flagged and its next reader does the work. Any
// direct change to `text` has to be followed by this call.
void CodeEditor::MarkTextChanged() {
  ++revision;
  lineIndexValid = 0;
  InvalidateDisplayRows();
  findMatchesValid = 0;
  tokenCacheLine = -1;
}

void CodeEditor::InvalidateDisplayRows() {
  displayRowsValid = 0;
  displayRowsWidth = -1.0f;
}

// The owner's callbacks come last, once the bracket match and scroll position fit the new text.
// The negative preferredColumn forgets the column remembered for vertical moves.
void CodeEditor::AfterEdit() {
  modified = 1;
  preferredColumn = -1.0f;
  UpdateBracketMatch();
  ScrollCursorIntoView();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
  if (onTextChanged) onTextChanged(text);
}

void CodeEditor::NotifyCursorMoved() {
  if (onCursorMoved) onCursorMoved(CursorLine(), CursorColumn());
}

// ---- Brackets ----

std::int64_t CodeEditor::MatchingBracket(std::uint64_t index) {
  // Pairs are matched by position in openBrackets and closeBrackets, and only the one pair is
  // counted: other bracket kinds, and brackets inside strings or comments, get no special
  // treatment.
  if (index >= text.size()) return -1;
  wchar_t unit = text[index];
  std::size_t k = openBrackets.find(unit);
  if (k != std::wstring::npos && k < closeBrackets.size()) {
    wchar_t partner = closeBrackets[k];
    std::int64_t depth = 0;
    // Starting on the bracket itself brings the depth to 1. In "(a(b))" from index 0 the depth
    // goes 1, 2, 1 and reaches 0 at index 5.
    for (std::uint64_t j = index; j < text.size(); ++j) {
      if (text[j] == unit) {
        ++depth;
      } else if (text[j] == partner && --depth == 0) {
        return static_cast<std::int64_t>(j);
      }
    }
    return -1;
  }
  k = closeBrackets.find(unit);
  if (k != std::wstring::npos && k < openBrackets.size()) {
    wchar_t partner = openBrackets[k];
    std::int64_t depth = 0;
    // Testing before decrementing lets the unsigned index visit 0 and then stop without wrapping.
    for (std::uint64_t j = index + 1; j-- > 0;) {
      if (text[j] == unit) {
        ++depth;
      } else if (text[j] == partner && --depth == 0) {
        return static_cast<std::int64_t>(j);
      }
    }
  }
  return -1;
}

void CodeEditor::UpdateBracketMatch() {
  bracketAt = -1;
  bracketMatch = -1;
  // The bracket at the cursor is tried before the one behind it; if it has no partner, the other
  // still gets its turn. At cursor 0 the second entry wraps around, but `count` keeps it from
  // being read.
  std::uint64_t candidates[2] = {cursor, cursor - 1};
  std::size_t count = cursor > 0 ? 2 : 1;
  for (std::size_t c = 0; c < count; ++c) {
    std::uint64_t at = candidates[c];
    if (at >= text.size()) continue;
    bool bracket = openBrackets.find(text[at]) != std::wstring::npos ||
                   closeBrackets.find(text[at]) != std::wstring::npos;
    if (!bracket) continue;
    std::int64_t partner = MatchingBracket(at);
    if (partner < 0) continue;
    bracketAt = static_cast<std::int64_t>(at);
    bracketMatch = partner;
    return;
  }
}

// A stored size of 0 follows the theme, which is read again at each call.
float CodeEditor::EffectiveFontSize() { return fontSize > 0 ? fontSize : CurrentTheme().FontSizeMono; }

}  // namespace vx::ui
