// The code editor's two small tools: the completion list fed by the owner's
// provider (prefix, request, keys, acceptance) and find and replace (query,
// case folding per UTF-16 unit, non-overlapping matches capped at 100,001,
// next and previous with wrap-around, replace one and all, the bar's keys,
// saved state). Their painting is in code_editor_paint.cpp.
#include <algorithm>
#include <string>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_keys.h"
#include "toolkit/code_editor/editor_text.h"
#include "toolkit/controls/text_boundaries.h"

namespace vx::ui {

using namespace editor_keys;

namespace {

// The match list stops growing once it holds more than this many matches.
constexpr std::size_t kMatchLimit = 100000;
// Rows a Page key moves the completion selection by.
constexpr std::int32_t kCompletionPage = 10;


}  // namespace

// ---- Completion ----

std::wstring CodeEditor::CompletionPrefix(std::uint64_t index) {
  // The prefix ends at the index even inside a word: with the cursor between "foo" and "bar" in
  // "foobar" it is "foo".
  std::uint64_t end = std::min<std::uint64_t>(index, text.size());
  std::uint64_t start = end;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  return text.substr(start, end - start);
}

void CodeEditor::RequestCompletions() {
  if (!completionProvider) {
    completionOpen = 0;
    NotifyCompletionChanged();
    return;
  }
  std::wstring prefix = CompletionPrefix(cursor);
  // Remembers where the replaced word begins: cursor 10 with a three-character prefix gives 7.
  // AcceptCompletion later replaces from here to wherever the cursor is by then.
  completionStart = std::min<std::uint64_t>(cursor, text.size()) - prefix.size();
  // The provider is asked even when the prefix is empty. An empty answer closes the list.
  completionItems = completionProvider(prefix);
  if (!completionItems.empty()) {
    completionSelected = 0;
    completionOpen = 1;
  } else {
    completionOpen = 0;
  }
  NotifyCompletionChanged();
}

void CodeEditor::TriggerCompletion() {
  if (readOnly) return;
  RequestCompletions();
  Invalidate(kDirtyPaint);
}

bool CodeEditor::AcceptCompletion() {
  if (!completionOpen || completionItems.empty()) return false;
  std::int32_t last = static_cast<std::int32_t>(completionItems.size()) - 1;
  // The label is copied because DismissCompletion, called next, clears the items. The clamp keeps
  // the index inside the list.
  std::wstring label = completionItems[static_cast<std::size_t>(std::clamp(completionSelected, 0, last))].label;
  DismissCompletion();
  // The prefix was edited away (Backspace or Delete keep the list open):
  // there is nothing to replace, and nothing outside it may go.
  if (completionStart > text.size() || cursor < completionStart || readOnly) return false;
  // vi mode records the change so that "." replays the accepted word.
  std::wstring before_vi = viEnabled ? text : std::wstring();
  std::uint64_t cursor_before = cursor;
  // The snapshot is taken before the text changes and starts its own step, so one undo removes the
  // whole completion.
  PushUndoState(UndoCoalesce::kNewStep);
  // In "x = pri" with completionStart 4 and cursor 7, accepting "print" replaces three characters,
  // and the cursor moves to 4 + 5 = 9.
  text.replace(completionStart, cursor - completionStart, label);
  cursor = anchor = completionStart + label.size();
  if (viEnabled) RecordViTextChange(before_vi, text, cursor_before, cursor);
  MarkTextChanged();
  AfterEdit();
  return true;
}

// True means the key ends here, false sends it on to the editor. The dismiss helper closes the
// list and returns false, so Left, for instance, closes the list and still moves the cursor.
bool CodeEditor::HandleCompletionKey(const KeyEvent& event) {
  if (!completionOpen) return false;
  std::int32_t n = static_cast<std::int32_t>(completionItems.size());
  bool shift = (event.modifiers & kModShift) != 0;
  std::int32_t selected = completionSelected;
  auto dismiss = [this] {
    DismissCompletion();
    return false;
  };
  switch (event.virtual_key) {
    case kTab:
      if (shift) return dismiss();
      return AcceptCompletion();
    case kEnter: return AcceptCompletion();
    case kEscape: DismissCompletion(); return true;
    case kPageUp:
      if (selected < 1) return dismiss();
      // From row 14 the selection goes to 4, then to 0, and a further Page Up closes the list.
      // Page Down mirrors this at the last row.
      selected = std::max(selected - kCompletionPage, 0);
      break;
    case kPageDown:
      if (selected >= n - 1) return dismiss();
      selected = std::min(selected + kCompletionPage, n - 1);
      break;
    case kUp:
      if (selected < 1) return dismiss();
      --selected;
      break;
    case kDown:
      if (selected + 1 >= n) return dismiss();
      ++selected;
      break;
    case kHome:
    case kEnd:
    case kLeft:
    case kRight: return dismiss();
    // Other keys leave the list open and go on to the editor.
    default: return false;
  }
  completionSelected = selected;
  NotifyCompletionChanged();
  Invalidate(kDirtyPaint);
  return true;
}

// ---- Find ----

void CodeEditor::OpenFind(bool withReplace) {
  findOpen = 1;
  replaceVisible = withReplace ? 1 : 0;
  findFocusReplace = 0;
  // A selection within one line becomes the query. One that spans lines leaves the previous query
  // in place.
  if (HasSelection()) {
    std::wstring selected = SelectedText();
    if (selected.find(L'\n') == std::wstring::npos) {
      findQuery = std::move(selected);
    }
  }
  // Counted afresh: closing the bar with Escape empties the matches without
  // marking them stale, and the status would read "No results".
  findMatchesValid = 0;
  RefreshFindMatches();
  // The bar takes its strip from the text area.
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void CodeEditor::CloseFindBar() {
  if (!findOpen) return;
  findOpen = 0;
  // The query and the replacement text stay, so reopening the bar can count the matches again.
  findMatches.clear();
  findCurrent = -1;
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void CodeEditor::SetFindQuery(std::wstring query) {
  if (query == findQuery) return;
  findQuery = std::move(query);
  findMatchesValid = 0;
  RefreshFindMatches();
  Invalidate(kDirtyPaint);
}

void CodeEditor::SetFindMatchCase(bool matchCase) {
  if (matchCase == (findMatchCase != 0)) return;
  findMatchCase = matchCase ? 1 : 0;
  findMatchesValid = 0;
  RefreshFindMatches();
  Invalidate(kDirtyPaint);
}

void CodeEditor::RefreshFindMatches() {
  // The list is built on demand. Code that changes the text, the query or the case option has to
  // clear findMatchesValid first, or the old matches stay in use.
  if (findMatchesValid) return;
  findMatches.clear();
  findCurrent = -1;
  // Set before the empty-query return, so an empty query counts as a finished search with no
  // matches.
  findMatchesValid = 1;
  if (findQuery.empty()) return;
  std::wstring folded_text;
  std::wstring folded_query;
  if (!findMatchCase) {
    // Folding unit by unit keeps the length, so positions found in the folded copy are also
    // positions in the text.
    folded_text = ToLowerCopy(text);
    folded_query = ToLowerCopy(findQuery);
  }
  std::wstring_view haystack = findMatchCase ? std::wstring_view(text) : std::wstring_view(folded_text);
  std::wstring_view needle = findMatchCase ? std::wstring_view(findQuery) : std::wstring_view(folded_query);
  std::size_t from = 0;
  while (from + needle.size() <= haystack.size() && findMatches.size() <= kMatchLimit) {
    std::size_t at = haystack.find(needle, from);
    if (at == std::wstring_view::npos) break;
    findMatches.push_back({.start = at, .length = needle.size()});
    // Continuing after the match keeps matches apart: "aa" in "aaa" is found once, at 0. The query
    // is not empty here, so the search moves forward on each pass.
    from = at + needle.size();
  }
  if (findMatches.empty()) return;
  // The current match is the first one starting at or after the cursor, or the first of all if
  // none does. With matches at 3, 10 and 20, cursor 12 gives index 2 and cursor 25 gives index 0.
  findCurrent = 0;
  for (std::size_t k = 0; k < findMatches.size(); ++k) {
    if (findMatches[k].start >= cursor) {
      findCurrent = static_cast<std::int32_t>(k);
      break;
    }
  }
}

std::int32_t CodeEditor::FindMatchCount() {
  RefreshFindMatches();
  return static_cast<std::int32_t>(findMatches.size());
}

std::int32_t CodeEditor::FindCurrentIndex() {
  RefreshFindMatches();
  return findCurrent;
}

// The index must lie inside findMatches. The cursor goes to the end of the match and the anchor to
// its start, so the match becomes the selection.
void CodeEditor::SelectMatch(std::size_t match) {
  findCurrent = static_cast<std::int32_t>(match);
  anchor = findMatches[match].start;
  cursor = findMatches[match].start + findMatches[match].length;
  UpdateBracketMatch();
  ScrollCursorIntoView();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
}

bool CodeEditor::FindNext() {
  // The matches are rebuilt on each call, which costs a pass over the text but ties the choice to
  // its present content.
  findMatchesValid = 0;
  RefreshFindMatches();
  if (findMatches.empty()) return false;
  bool selection = HasSelection();
  std::size_t chosen = 0;
  for (std::size_t k = 0; k < findMatches.size(); ++k) {
    std::uint64_t start = findMatches[k].start;
    if (start > cursor || (start == cursor && !selection)) {
      chosen = k;
      break;
    }
  }
  SelectMatch(chosen);
  return true;
}

bool CodeEditor::FindPrevious() {
  findMatchesValid = 0;
  RefreshFindMatches();
  if (findMatches.empty()) return false;
  // Searching back from the selection's lower end, with a strict comparison, skips the match that
  // is selected now.
  std::uint64_t before = std::min(cursor, anchor);
  // Stays in force when no match lies before the cursor, which wraps the search to the end.
  std::size_t chosen = findMatches.size() - 1;
  for (std::size_t k = findMatches.size(); k-- > 0;) {
    if (findMatches[k].start < before) {
      chosen = k;
      break;
    }
  }
  SelectMatch(chosen);
  return true;
}

void CodeEditor::ReplaceCurrent() {
  if (readOnly || findQuery.empty()) return;
  if (HasSelection()) {
    std::wstring selected = SelectedText();
    // The selection is replaced if it equals the query under the same case rule as the search.
    // Otherwise this call just moves to the next match, and a second call can replace it.
    bool equal = findMatchCase ? selected == findQuery : ToLowerCopy(selected) == ToLowerCopy(findQuery);
    if (equal) {
      PushUndoState(UndoCoalesce::kNewStep);
      TextRange range = SelectionRange();
      text.replace(range.start, range.end - range.start, replaceText);
      cursor = anchor = range.start + replaceText.size();
      MarkTextChanged();
      AfterEdit();
    }
  }
  // Also runs when nothing was replaced. After a replacement the selection is collapsed, so a
  // match beginning right at the cursor can be chosen.
  FindNext();
}

std::int32_t CodeEditor::ReplaceAll() {
  if (readOnly || findQuery.empty()) return 0;
  findMatchesValid = 0;
  RefreshFindMatches();
  if (findMatches.empty()) return 0;
  PushUndoState(UndoCoalesce::kNewStep);
  // The copy keeps the positions and the returned count independent of what the later calls do to
  // findMatches.
  std::vector<FindMatch> matches = findMatches;
  // Working from the last match to the first keeps the earlier positions valid. Replacing "a" by
  // "xyz" in "a-a" changes index 2 first, and the match at 0 has not moved.
  for (std::size_t k = matches.size(); k-- > 0;) text.replace(matches[k].start, matches[k].length, replaceText);
  cursor = anchor = std::min<std::uint64_t>(cursor, text.size());
  MarkTextChanged();
  AfterEdit();
  return static_cast<std::int32_t>(matches.size());
}

void CodeEditor::SelectWordOrFindNext() {
  // The first call just selects the word at the cursor. Later calls use that selection as the
  // query and step through its matches.
  if (!HasSelection()) {
    auto [start, end] = WordAround(text, cursor);
    anchor = start;
    cursor = end;
    Invalidate(kDirtyPaint);
    NotifyCursorMoved();
    return;
  }
  std::wstring selected = SelectedText();
  if (selected != findQuery) {
    findQuery = std::move(selected);
    findMatchesValid = 0;
    RefreshFindMatches();
    Invalidate(kDirtyPaint);
  }
  FindNext();
}

bool CodeEditor::HandleFindBarKey(const KeyEvent& event) {
  if (!findOpen) return false;
  bool ctrl = (event.modifiers & kModCtrl) != 0;
  bool shift = (event.modifiers & kModShift) != 0;
  switch (event.virtual_key) {
    case kBackspace: {
      std::wstring& field = findFocusReplace ? replaceText : findQuery;
      // Backspace is consumed even when the field is empty, so it does not go on to delete from
      // the document.
      if (!field.empty()) {
        field.pop_back();
        if (!findFocusReplace) {
          findMatchesValid = 0;
          RefreshFindMatches();
        }
      }
      Invalidate(kDirtyPaint);
      return true;
    }
    case kTab:
      if (!replaceVisible) return false;
      findFocusReplace = findFocusReplace ? 0 : 1;
      Invalidate(kDirtyPaint);
      return true;
    case kEnter:
      // Ctrl+Enter is tested first and works from either field. With the replace field focused,
      // Shift makes no difference to Enter.
      if (ctrl && replaceVisible) {
        ReplaceAll();
      } else if (findFocusReplace) {
        ReplaceCurrent();
      } else if (shift) {
        FindPrevious();
      } else {
        FindNext();
      }
      // Enter is consumed even without a match, so no line break reaches the document.
      return true;
    case kEscape:
      findOpen = 0;
      findMatches.clear();
      findCurrent = -1;
      Invalidate(kDirtyArrange | kDirtyPaint);
      Focus();
      return true;
    default: return false;
  }
}

void CodeEditor::RestoreFindState(const FindState& state) {
  findQuery = state.query;
  replaceText = state.replacement;
  findOpen = state.open ? 1 : 0;
  replaceVisible = state.replaceVisible ? 1 : 0;
  // The replace field can hold the focus only while its row is visible.
  findFocusReplace = state.replaceVisible && state.focusReplace ? 1 : 0;
  findMatchCase = state.matchCase ? 1 : 0;
  findMatchesValid = 0;
  RefreshFindMatches();
  Invalidate(kDirtyArrange | kDirtyPaint);
}

}  // namespace vx::ui
