// The code editor's editing commands: clipboard, deletions, line moves and
// duplication, indentation, line comments, Enter and Tab, typed characters
// with pairs and closing-bracket re-indent, and the selection and zoom
// commands. Each text change takes one undo snapshot first and ends with
// MarkTextChanged and AfterEdit.
#include <algorithm>
#include <cassert>
#include <optional>
#include <string>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_text.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"

namespace vx::ui {

namespace {

// Every CR LF becomes LF, and every other CR becomes LF.
std::wstring NormalizeLineEnds(std::wstring_view in) {
  std::wstring out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != L'\r') {
      out.push_back(in[i]);
    } else {
      out.push_back(L'\n');
      if (i + 1 < in.size() && in[i + 1] == L'\n') ++i;
    }
  }
  return out;
}

bool IsQuote(wchar_t unit) { return unit == L'"' || unit == L'\''; }

bool Holds(const std::wstring& set, wchar_t unit) { return set.find(unit) != std::wstring::npos; }

}  // namespace

// ---- Clipboard ----

void CodeEditor::Copy() {
  std::wstring copied = HasSelection() ? SelectedText() : CurrentLineText() + L"\n";
  // A clipboard that cannot be opened is ignored.
  vx::platform::SetClipboardText(copied);
}

void CodeEditor::Cut() {
  if (readOnly) return;
  if (!HasSelection()) {
    vx::platform::SetClipboardText(CurrentLineText() + L"\n");
    DeleteLines();
    return;
  }
  vx::platform::SetClipboardText(SelectedText());
  DeleteSelection();
}

void CodeEditor::Paste() {
  if (readOnly) return;
  bool timedOut = false;
  std::optional<std::wstring> clip = vx::platform::GetClipboardText(&timedOut);
  if (timedOut && onPasteTimedOut) onPasteTimedOut();
  if (!clip || clip->empty()) return;
  std::wstring pasted = NormalizeLineEnds(*clip);
  TextRange replaced = SelectionRange();
  if (!FitsOutsideTextLimit(text.size(), replaced.end - replaced.start, pasted.size())) return;
  PushUndoState(UndoCoalesce::kNewStep);
  RemoveSelection();
  text.insert(cursor, pasted);
  cursor += pasted.size();
  anchor = cursor;
  MarkTextChanged();
  AfterEdit();
}

// ---- Deletion ----

void CodeEditor::DeleteSelection() {
  if (readOnly || !HasSelection()) return;
  PushUndoState(UndoCoalesce::kNewStep);
  RemoveSelection();
  AfterEdit();
}

void CodeEditor::DeleteLines() {
  if (readOnly) return;
  PushUndoState(UndoCoalesce::kNewStep);
  TextRange lines = SelectedLineRange();
  std::uint64_t start = LineStart(lines.start);
  std::uint64_t end = lines.end < LineCount() ? LineStart(lines.end) : text.size();
  bool reached_end = end == text.size();
  text.erase(start, end - start);
  // Deleting the last lines also removes the line break before them.
  if (start != 0 && reached_end && !text.empty() && text.back() == L'\n') text.pop_back();
  cursor = anchor = std::min<std::uint64_t>(start, text.size());
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::DeleteBackward() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  if (cursor == 0) return;
  PushUndoState(UndoCoalesce::kJoinTyping);
  std::uint64_t n = cursor - PreviousCodePointIndex(text, cursor);
  std::uint64_t line_start = LineStart(static_cast<std::uint64_t>(LineOfIndex(cursor)));
  std::uint64_t tab = static_cast<std::uint64_t>(tabWidth);
  if (insertSpaces && cursor != line_start && (cursor - line_start) % tab == 0 &&
      LeadingBlankCount(std::wstring_view(text).substr(line_start, cursor - line_start)) == cursor - line_start) {
    n = tab;
  }
  n = std::min(n, cursor);
  text.erase(cursor - n, n);
  cursor = anchor = cursor - n;
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::DeleteForward() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  if (cursor >= text.size()) return;
  PushUndoState(UndoCoalesce::kJoinTyping);
  text.erase(cursor, NextCodePointIndex(text, cursor) - cursor);
  anchor = cursor;
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::DeleteWordBackward() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  std::uint64_t boundary = PreviousWordBoundary(text, cursor);
  if (boundary >= cursor) return;
  PushUndoState(UndoCoalesce::kNewStep);
  text.erase(boundary, cursor - boundary);
  cursor = anchor = boundary;
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::DeleteWordForward() {
  if (readOnly) return;
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  std::uint64_t boundary = NextWordBoundary(text, cursor);
  if (boundary <= cursor) return;
  PushUndoState(UndoCoalesce::kNewStep);
  text.erase(cursor, boundary - cursor);
  anchor = cursor;
  MarkTextChanged();
  AfterEdit();
}

// ---- Lines ----

void CodeEditor::DuplicateLines() {
  if (readOnly) return;
  PushUndoState(UndoCoalesce::kNewStep);
  TextRange lines = SelectedLineRange();
  std::uint64_t start = LineStart(lines.start);
  std::uint64_t end = LineEnd(lines.end - 1);
  std::wstring copy = L"\n" + text.substr(start, end - start);
  text.insert(end, copy);
  cursor += copy.size();
  anchor = cursor;
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::MoveLinesDown() {
  if (readOnly) return;
  TextRange lines = SelectedLineRange();
  std::uint64_t count = LineCount();
  if (lines.end >= count) return;
  PushUndoState(UndoCoalesce::kNewStep);
  std::uint64_t start = LineStart(lines.start);
  std::uint64_t block_end = LineStart(lines.end);
  std::uint64_t below_end = lines.end + 1 < count ? LineStart(lines.end + 1) : text.size();
  std::wstring block = text.substr(start, block_end - start);
  std::wstring below = text.substr(block_end, below_end - block_end);
  if (!below.empty() && below.back() != L'\n') {
    // The line below is the last one: the break moves between the two.
    below.push_back(L'\n');
    assert(!block.empty() && block.back() == L'\n' && "a moved block that does not end its line");
    block.pop_back();
  }
  text.replace(start, below_end - start, below + block);
  cursor += below.size();
  anchor += below.size();
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::MoveLinesUp() {
  if (readOnly) return;
  TextRange lines = SelectedLineRange();
  if (lines.start == 0) return;
  PushUndoState(UndoCoalesce::kNewStep);
  std::uint64_t above_start = LineStart(lines.start - 1);
  std::uint64_t start = LineStart(lines.start);
  std::uint64_t block_end = lines.end < LineCount() ? LineStart(lines.end) : text.size();
  std::wstring above = text.substr(above_start, start - above_start);
  std::wstring block = text.substr(start, block_end - start);
  std::uint64_t shift = above.size();
  if (!block.empty() && block.back() != L'\n') {
    block.push_back(L'\n');
    above.pop_back();
  }
  text.replace(above_start, block_end - above_start, block + above);
  cursor -= shift;
  anchor -= shift;
  MarkTextChanged();
  AfterEdit();
}

// ---- Indentation ----

void CodeEditor::IndentLines() {
  if (readOnly) return;
  PushUndoState(UndoCoalesce::kNewStep);
  TextRange lines = SelectedLineRange();
  std::wstring unit = insertSpaces ? std::wstring(static_cast<std::size_t>(tabWidth), L' ') : L"\t";
  for (std::uint64_t l = lines.end; l-- > lines.start;) {
    if (LineText(l).empty()) continue;
    text.insert(LineStart(l), unit);
    MarkTextChanged();
  }
  anchor = LineStart(lines.start);
  cursor = LineEnd(lines.end - 1);
  AfterEdit();
}

void CodeEditor::OutdentLines() {
  if (readOnly) return;
  TextRange lines = SelectedLineRange();
  std::vector<std::uint64_t> removals;
  bool any = false;
  for (std::uint64_t l = lines.start; l < lines.end; ++l) {
    std::wstring_view line = LineText(l);
    std::uint64_t n = 0;
    if (!line.empty() && line[0] == L'\t') {
      n = 1;
    } else {
      while (n < line.size() && n < static_cast<std::uint64_t>(tabWidth) && line[n] == L' ') ++n;
    }
    removals.push_back(n);
    any = any || n > 0;
  }
  if (!any) return;
  PushUndoState(UndoCoalesce::kNewStep);
  for (std::uint64_t l = lines.end; l-- > lines.start;) {
    std::uint64_t n = removals[l - lines.start];
    if (n == 0) continue;
    std::uint64_t start = LineStart(l);
    text.erase(start, n);
    cursor = AdjustForRemoval(cursor, start, n);
    anchor = AdjustForRemoval(anchor, start, n);
    MarkTextChanged();
  }
  AfterEdit();
}

void CodeEditor::ToggleLineComment() {
  if (readOnly || lineCommentPrefix.empty()) return;
  PushUndoState(UndoCoalesce::kNewStep);
  TextRange lines = SelectedLineRange();
  bool any = false;
  bool all_commented = true;
  for (std::uint64_t l = lines.start; l < lines.end; ++l) {
    std::wstring_view line = LineText(l);
    std::uint64_t blanks = LeadingBlankCount(line);
    if (blanks == line.size()) continue;
    any = true;
    if (line.substr(blanks).substr(0, lineCommentPrefix.size()) != lineCommentPrefix) all_commented = false;
  }
  // Blank lines only: the snapshot stays, nothing else happens.
  if (!any) return;
  for (std::uint64_t l = lines.end; l-- > lines.start;) {
    std::wstring_view line = LineText(l);
    std::uint64_t blanks = LeadingBlankCount(line);
    if (blanks == line.size()) continue;
    std::uint64_t at = LineStart(l) + blanks;
    if (all_commented) {
      std::uint64_t n = lineCommentPrefix.size();
      if (at + n < text.size() && text[at + n] == L' ') ++n;
      text.erase(at, n);
    } else {
      text.insert(at, lineCommentPrefix + L" ");
    }
    MarkTextChanged();
  }
  cursor = std::min<std::uint64_t>(cursor, text.size());
  anchor = std::min<std::uint64_t>(anchor, text.size());
  AfterEdit();
}

// ---- Enter, Tab and typed characters ----

void CodeEditor::InsertNewline() {
  if (readOnly) return;
  PushUndoState(UndoCoalesce::kNewStep);
  RemoveSelection();
  std::wstring_view line = LineText(static_cast<std::uint64_t>(LineOfIndex(cursor)));
  std::wstring indent(line.substr(0, LeadingBlankCount(line)));
  bool after_open = cursor > 0 && Holds(openBrackets, text[cursor - 1]);
  bool before_close = cursor < text.size() && Holds(closeBrackets, text[cursor]);
  std::wstring inserted = L"\n" + indent;
  if (after_open) inserted += insertSpaces ? std::wstring(static_cast<std::size_t>(tabWidth), L' ') : L"\t";
  text.insert(cursor, inserted);
  cursor += inserted.size();
  // The closing bracket goes to a line of its own at the old indentation.
  if (after_open && before_close) text.insert(cursor, L"\n" + indent);
  anchor = cursor;
  MarkTextChanged();
  AfterEdit();
}

void CodeEditor::InsertTab() {
  if (!insertSpaces) {
    InsertText(L"\t", UndoCoalesce::kJoinTyping);
    return;
  }
  std::uint64_t line_start = LineStart(static_cast<std::uint64_t>(LineOfIndex(cursor)));
  std::uint64_t column = DisplayColumns(std::wstring_view(text).substr(line_start), cursor - line_start, tabWidth);
  std::uint64_t tab = static_cast<std::uint64_t>(tabWidth);
  InsertText(std::wstring(tab - column % tab, L' '), UndoCoalesce::kJoinTyping);
}

bool CodeEditor::TypeCharacter(wchar_t c) {
  if ((c < 0x20 && c != L'\t') || readOnly) return false;
  bool at_same = cursor < text.size() && text[cursor] == c;
  // Type-over of a closing bracket or quote.
  if (autoClosePairs && anchor == cursor && at_same && (Holds(closeBrackets, c) || IsQuote(c))) {
    SetCursor(cursor + 1, SelectionExtend::kMove);
    return true;
  }
  // Pairs.
  std::size_t open = openBrackets.find(c);
  bool pairs = autoClosePairs && ((open != std::wstring::npos && open < closeBrackets.size()) || IsQuote(c));
  if (pairs) {
    wchar_t partner = IsQuote(c) ? c : closeBrackets[open];
    if (HasSelection()) {
      PushUndoState(UndoCoalesce::kNewStep);
      TextRange range = SelectionRange();
      text.insert(range.end, 1, partner);
      text.insert(range.start, 1, c);
      anchor = range.start + 1;
      cursor = range.end + 1;
      MarkTextChanged();
      AfterEdit();
      return true;
    }
    if (!(cursor < text.size() && IsWordChar(text[cursor]))) {
      const wchar_t pair[2] = {c, partner};
      InsertText(std::wstring_view(pair, 2), UndoCoalesce::kJoinTyping);
      SetCursor(cursor - 1, SelectionExtend::kMove);
      return true;
    }
    // Before a word: the character alone.
  }
  if (!Holds(closeBrackets, c)) {
    InsertText(std::wstring_view(&c, 1), UndoCoalesce::kJoinTyping);
    AfterTypedCharacter(c);
    return true;
  }
  // A closing bracket: inserted, then re-indented to its partner's line.
  PushUndoState(UndoCoalesce::kJoinTyping);
  RemoveSelection();
  text.insert(cursor, 1, c);
  ++cursor;
  MarkTextChanged();
  std::uint64_t bracket = cursor - 1;
  std::uint64_t line_start = LineStart(static_cast<std::uint64_t>(LineOfIndex(bracket)));
  std::uint64_t blanks = bracket - line_start;
  if (LeadingBlankCount(std::wstring_view(text).substr(line_start, blanks)) == blanks) {
    std::int64_t partner = MatchingBracket(bracket);
    if (partner >= 0) {
      std::wstring_view partner_line = LineText(static_cast<std::uint64_t>(LineOfIndex(static_cast<std::uint64_t>(partner))));
      std::wstring indent(partner_line.substr(0, LeadingBlankCount(partner_line)));
      if (std::wstring_view(text).substr(line_start, blanks) != indent) {
        text.replace(line_start, blanks, indent);
        cursor = cursor - blanks + indent.size();
        MarkTextChanged();
      }
    }
  }
  anchor = cursor;
  AfterEdit();
  AfterTypedCharacter(c);
  return true;
}

void CodeEditor::AfterTypedCharacter(wchar_t c) {
  if (!completionProvider || !IsWordChar(c)) {
    DismissCompletion();
    return;
  }
  if (CompletionPrefix(cursor).size() >= 2 || completionOpen) RequestCompletions();
}

// ---- Selection and zoom ----

bool CodeEditor::CollapseSelection() {
  if (!HasSelection()) return false;
  SetCursor(cursor, SelectionExtend::kMove);
  return true;
}

void CodeEditor::SelectAll() {
  anchor = 0;
  cursor = text.size();
  preferredColumn = -1.0f;
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
}

void CodeEditor::SelectLine() {
  anchor = LineStartBefore(text, cursor);
  cursor = NextLineStart(text, cursor);
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
}

void CodeEditor::ZoomIn() { SetFontSize(EffectiveFontSize() + 1); }

void CodeEditor::ZoomOut() { SetFontSize(EffectiveFontSize() - 1); }

void CodeEditor::ZoomReset() {
  fontSize = 0;
  metricsValid = 0;
  InvalidateDisplayRows();
  Invalidate(kDirtyMeasure);
}

std::uint64_t CodeEditor::PreviousCodeUnitBoundary(std::wstring_view view, std::uint64_t index) {
  if (index <= 1) return 0;
  std::uint64_t i = index - 1;
  while (i > 0 && i < view.size() && IsLowSurrogate(view[i])) --i;
  return i;
}

}  // namespace vx::ui
