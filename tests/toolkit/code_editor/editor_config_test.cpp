// The editor's configuration: replacing the document, the setters' limits,
// markers and annotations, navigation, saved view state and trimming.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using testing::MakeEditor;

// Builds a range from its start index and a length, not an end: Range(4, 1) starts at 4 and is one
// unit long.
DiagnosticRange Range(std::uint64_t start, std::uint64_t length) {
  DiagnosticRange range;
  range.start = start;
  range.length = length;
  return range;
}

CompletionItem Item(const wchar_t* label) {
  CompletionItem item;
  item.label = label;
  return item;
}

TEST(EditorConfig, FontSizeLimits) {
  auto editor = MakeEditor(L"");
  struct Case {
    float given;
    float stored;
  };
  // Zero and negative sizes are stored as 12, the theme's mono size checked below. Other sizes are
  // limited to 8..32, so 40 becomes 32 and 4 becomes 8, while 14.5 is kept as given.
  for (const Case& c : std::vector<Case>{{0, 12}, {-3, 12}, {40, 32}, {4, 8}, {14.5f, 14.5f}}) {
    editor->SetFontSize(c.given);
    EXPECT_EQ(editor->fontSize, c.stored) << c.given;
  }
  EXPECT_EQ(CurrentTheme().FontSizeMono, 12);
  // Resetting stores 0, which makes EffectiveFontSize answer with the theme's size. SetFontSize(0)
  // is not the same: it stores the 12 itself.
  editor->ResetFontSize();
  EXPECT_EQ(editor->fontSize, 0);
  EXPECT_EQ(editor->EffectiveFontSize(), 12);
  // The tolerance is measured against the stored size, now 0, and not against the effective 12.
  // That is why 12.005 is accepted here, although 12.0 is ignored afterwards for being only 0.005
  // away from it.
  editor->SetFontSize(12.005f);
  EXPECT_EQ(editor->fontSize, 12.005f);
  editor->ClearDirtyFlags(kDirtyAll);
  editor->SetFontSize(12.0f);  // within 0.01: unchanged
  EXPECT_EQ(editor->fontSize, 12.005f);
  EXPECT_EQ(editor->DirtyFlags(), 0u);
  editor->SetFontSize(20);  // the preferred size follows the font: measure again
  EXPECT_NE(editor->DirtyFlags() & kDirtyMeasure, 0u);
}

TEST(EditorConfig, TabWidthLimitsAndRewraps) {
  auto editor = MakeEditor(L"");
  // Widths are limited to 1..16. The last pair leaves 8 stored, so the later call with 4 is a real
  // change.
  for (auto [given, stored] : std::vector<std::pair<int, int>>{{0, 1}, {100, 16}, {-5, 1}, {8, 8}}) {
    editor->SetTabWidth(given);
    EXPECT_EQ(editor->tabWidth, stored) << given;
  }
  // The rows must be valid before the setter runs, or the check for 0 would pass even if the
  // setter dropped nothing. They are built again below for the same reason.
  editor->EnsureDisplayRows();
  editor->SetTabWidth(4);
  EXPECT_EQ(editor->displayRowsValid, 0);
  editor->EnsureDisplayRows();
  editor->SetShowLineNumbers(true);  // the gutter narrows the text area
  EXPECT_EQ(editor->displayRowsValid, 0);
}

TEST(EditorConfig, SettersWithSideEffects) {
  auto editor = MakeEditor(std::wstring(200, L'a'));
  // Column 200 is index 199, far enough right to scroll the unwrapped line. Without that offset
  // the check after SetWordWrap would prove nothing, as scrollX would be 0 already.
  editor->GoToLineColumn(1, 200);
  ASSERT_GT(editor->scrollX, 0);
  editor->SetWordWrap(true);
  EXPECT_EQ(editor->scrollX, 0);
  editor->ClearDirtyFlags(kDirtyAll);
  // Fewer than one preferred line is raised to 1. The flags are cleared before both calls, so the
  // measure bit checked below may come from either.
  editor->SetPreferredLines(0.2f);
  EXPECT_EQ(editor->preferredLines, 1.0f);
  editor->SetPreferredLines(3.0f);
  EXPECT_EQ(editor->preferredLines, 3.0f);
  EXPECT_NE(editor->DirtyFlags() & kDirtyMeasure, 0u);
  // The field is set directly, so no provider is needed to have an open list for SetReadOnly to
  // close.
  editor->completionOpen = 1;
  editor->SetReadOnly(true);
  EXPECT_EQ(editor->completionOpen, 0);
  // A new tokenizer colours the line again.
  editor->SetTokenizer([](std::wstring_view, unsigned int, std::vector<TokenRun>& runs) {
    runs.push_back({.start = 0, .length = 1, .kind = 1});
    return 0u;
  });
  // Reading the tokens here gives the line a coloured result from the first tokenizer. Without
  // this read, the check for kind 2 could not show that old tokens are dropped when the tokenizer
  // changes.
  ASSERT_EQ(editor->TokensForLine(0).size(), 1u);
  editor->SetTokenizer([](std::wstring_view, unsigned int, std::vector<TokenRun>& runs) {
    runs.push_back({.start = 0, .length = 1, .kind = 2});
    return 0u;
  });
  EXPECT_EQ(editor->TokensForLine(0)[0].kind, 2);
  // Unchanged values repaint nothing.
  editor->ClearDirtyFlags(kDirtyAll);
  // This editor has no diagnostics, edits or annotations, so each of the three calls asks for the
  // state it already has.
  editor->SetDiagnostics({});
  editor->ClearModified();
  editor->ClearLineAnnotations();
  EXPECT_EQ(editor->DirtyFlags(), 0u);
}

TEST(EditorConfig, MarkedLinesAreSortedUniqueAndPositive) {
  auto editor = MakeEditor(L"a\nb\nc\nd\ne\nf");
  // Line numbers count from 1, so 0 and -2 are dropped; the rest is sorted and the second 5
  // removed, leaving 3 and 5.
  editor->SetMarkedLines({5, 0, 3, 5, -2});
  EXPECT_EQ(editor->markedLines, (std::vector<std::int32_t>{3, 5}));
  editor->ClearDirtyFlags(kDirtyAll);
  // The comparison is made with the cleaned list: 3, 5, 3 reduces to the stored 3, 5, so nothing
  // is repainted.
  editor->SetMarkedLines({3, 5, 3});
  EXPECT_EQ(editor->DirtyFlags(), 0u);
  editor->SetMarkedLines({});
  EXPECT_NE(editor->DirtyFlags() & kDirtyPaint, 0u);
}

TEST(EditorConfig, SetTextResetsTheDocumentButKeepsMarkers) {
  auto editor = MakeEditor(L"one\ntwo\nthree");
  editor->SetLineAnnotations({{.line = 2, .column = 1, .length = 3, .severity = kAnnotationWarning, .message = L"w"}});
  editor->SetMarkedLines({1});
  editor->SetCurrentLine(2);
  editor->SetDiagnostics({Range(0, 2)});
  editor->InsertText(L"x", UndoCoalesce::kNewStep);
  ASSERT_TRUE(editor->CanUndo());
  // The same text changes nothing, not even the history.
  editor->SetText(editor->text, TextNotify::kNotify);
  EXPECT_TRUE(editor->CanUndo());
  EXPECT_EQ(editor->modified, 1);
  // Undoing this insertion leaves a step to redo, so the CanRedo check after the new text shows
  // that the history was really dropped.
  editor->InsertText(L"y", UndoCoalesce::kNewStep);
  editor->Undo();
  ASSERT_TRUE(editor->CanRedo());

  std::wstring told = L"untold";
  editor->onTextChanged = [&](const std::wstring& text) { told = text; };
  editor->SetText(L"new", TextNotify::kSilent);
  EXPECT_EQ(told, L"untold");
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_FALSE(editor->CanRedo());
  EXPECT_EQ(editor->cursor, 0u);
  EXPECT_EQ(editor->scrollY, 0);
  EXPECT_EQ(editor->modified, 0);
  EXPECT_EQ(editor->lineAnnotations.size(), 1u);
  EXPECT_EQ(editor->markedLines, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(editor->currentLine, 2);
  EXPECT_TRUE(editor->diagnostics.empty());
  editor->SetText(L"newer", TextNotify::kNotify);
  EXPECT_EQ(told, L"newer");
  // The new text at the new cursor: bracket match, line 1 column 1, the
  // completion list closed without telling its listener.
  int listened = 0;
  editor->SetCompletionListener([&](const std::vector<CompletionItem>&, int, bool) { ++listened; });
  editor->completionOpen = 1;
  std::pair<int, int> moved;
  // The cursor leaves 0 before the callback is attached, so the move recorded in moved can only
  // come from SetText bringing it back to the start. The pair begins as 0, 0, which differs from
  // the expected 1, 1.
  editor->SetCursor(3, SelectionExtend::kMove);
  editor->onCursorMoved = [&](int line, int column) { moved = {line, column}; };
  editor->SetText(L"(a)", TextNotify::kSilent);
  EXPECT_EQ(editor->bracketAt, 0);
  EXPECT_EQ(editor->bracketMatch, 2);
  EXPECT_EQ(moved, std::make_pair(1, 1));
  EXPECT_EQ(editor->completionOpen, 0);
  EXPECT_EQ(listened, 1);  // only when the listener was set
  // The scroll offsets go back to 0 even where the new text could keep them.
  auto wide = MakeEditor(std::wstring(200, L'a'));
  wide->GoToLineColumn(1, 200);
  ASSERT_GT(wide->scrollX, 0);
  // One unit longer than before, because setting an equal text would change nothing and leave the
  // offset alone.
  wide->SetText(std::wstring(201, L'a'), TextNotify::kSilent);
  EXPECT_EQ(wide->scrollX, 0);
}

TEST(EditorConfig, ReplaceTextUndoableKeepsLineAndColumn) {
  auto editor = MakeEditor(L"abc\ndefgh");
  editor->GoToLineColumn(2, 5);
  editor->ReplaceTextUndoable(L"xy\nz");
  EXPECT_EQ(editor->cursor, 4u);  // line 2 ends after one unit
  EXPECT_EQ(editor->modified, 1);
  editor->ClearModified();
  EXPECT_EQ(editor->modified, 0);
  editor->Undo();
  EXPECT_EQ(editor->text, L"abc\ndefgh");
  EXPECT_EQ(editor->cursor, 8u);
  // The same text again is no edit: no undo step, nothing modified.
  editor->ClearModified();
  editor->ReplaceTextUndoable(L"abc\ndefgh");
  EXPECT_EQ(editor->modified, 0);
  EXPECT_FALSE(editor->CanUndo());
}

TEST(EditorConfig, CurrentLineMovesTheCursorWithinTheText) {
  auto editor = MakeEditor(L"ab\ncd");
  // The highlight keeps the number 3 although the text has two lines; only the cursor is limited
  // to the last line.
  editor->SetCurrentLine(3);
  EXPECT_EQ(editor->currentLine, 3);
  EXPECT_EQ(editor->cursor, 3u);  // the start of line 2, the last
  EXPECT_EQ(editor->anchor, 3u);
  editor->SetCursor(5, SelectionExtend::kMove);
  editor->SetCurrentLine(0);
  EXPECT_EQ(editor->currentLine, 0);
  EXPECT_EQ(editor->cursor, 5u);  // clearing only clears the highlight
}

TEST(EditorConfig, GoToLineColumnStopsAtTheLineEnd) {
  auto editor = MakeEditor(L"one\ntwo\nthree");
  struct Case {
    int line;
    int column;
    std::uint64_t cursor;
  };
  for (const Case& c : std::vector<Case>{{2, 100, 7}, {2, 2, 5}, {0, -4, 0}, {9, 1, 8}, {3, 6, 13}}) {
    editor->GoToLineColumn(c.line, c.column);
    EXPECT_EQ(editor->cursor, c.cursor) << c.line << ":" << c.column;
    EXPECT_EQ(editor->anchor, c.cursor);
  }
  int moves = 0;
  editor->onCursorMoved = [&](int, int) { ++moves; };
  // Relies on the last case above having left the cursor at 13.
  editor->GoToLineColumn(3, 6);  // already there: no move to tell
  EXPECT_EQ(moves, 0);
}

TEST(EditorConfig, ViewStateRestoresWithinTheText) {
  auto editor = MakeEditor(L"abcdef");
  editor->SetCursor(5, SelectionExtend::kMove);
  EditorViewState saved = editor->SaveViewState();
  editor->SetText(L"ab", TextNotify::kSilent);
  // The saved cursor and anchor of 5 lie past the new text, so both are limited to its length, 2.
  editor->RestoreViewState(saved);
  EXPECT_EQ(editor->cursor, 2u);
  EXPECT_EQ(editor->anchor, 2u);
  editor->RestoreViewState({.scrollX = -5, .scrollY = 1e6f});
  EXPECT_EQ(editor->scrollX, 0);
  EXPECT_EQ(editor->scrollY, 0);  // limited to the bar's maximum
  // The selection comes back whole; a scroll offset that is no number counts as 0.
  auto tall = MakeEditor(std::wstring(100, L'\n'));
  tall->SetCursor(1, SelectionExtend::kMove);
  tall->SetCursor(4, SelectionExtend::kExtend);
  EditorViewState selected = tall->SaveViewState();
  tall->SetCursor(0, SelectionExtend::kMove);
  int told = 0;
  tall->onCursorMoved = [&](int, int) { ++told; };
  tall->RestoreViewState(selected);
  EXPECT_EQ(tall->anchor, 1u);
  EXPECT_EQ(tall->cursor, 4u);
  EXPECT_EQ(told, 1);
  // A NaN compares false with both limits, so an ordinary clamp would let it through. The text is
  // tall so that a result of 0 does not merely come from there being nothing to scroll.
  tall->RestoreViewState({.scrollY = std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(tall->scrollY, 0);
  auto wide = MakeEditor(std::wstring(200, L'a'));
  wide->RestoreViewState({.scrollX = std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(wide->scrollX, 0);
  // The preferred column, the bracket match and the current find match
  // follow the restored state.
  auto found = MakeEditor(L"(b) ab ab");
  found->SetFindQuery(L"ab");
  // The saved column 7 is not the column of index 3, so it must come from the state. The bracket
  // found is the one just before the cursor, at 2, and its partner is at 0.
  found->RestoreViewState({.cursor = 3, .anchor = 3, .preferredColumn = 7});
  EXPECT_EQ(found->preferredColumn, 7);
  EXPECT_EQ(found->bracketAt, 2);
  EXPECT_EQ(found->bracketMatch, 0);
  // The matches start at 4 and 7. A plain cursor move leaves the current match at the first, but
  // restoring the same position picks the first match at or after 6, which is the second.
  found->SetCursor(6, SelectionExtend::kMove);
  EXPECT_EQ(found->FindCurrentIndex(), 0);
  found->RestoreViewState({.cursor = 6, .anchor = 6});
  EXPECT_EQ(found->FindCurrentIndex(), 1);
}

// Spaces and tabs are cut from line ends, and surplus breaks at the end shrink to one, which is
// added if absent. Leading empty lines stay, and a text of nothing but blanks becomes empty. The
// result is returned; the document itself is untouched.
TEST(EditorConfig, TrimmedText) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"ab  \ncd\t\n\n\n", L"ab\ncd\n"},
      {L"ab", L"ab\n"},
      {L" \t\n  \n", L""},
      {L"", L""},
      {L"\n\nx", L"\n\nx\n"},
      {L"\nab  \ncd", L"\nab\ncd\n"},  // an empty first line of a longer text
  };
  for (const auto& [text, trimmed] : cases) {
    auto editor = MakeEditor(text);
    EXPECT_EQ(editor->TrimmedText(), trimmed);
    EXPECT_EQ(editor->text, text);
  }
}

TEST(EditorConfig, LineAnnotationLookups) {
  auto editor = MakeEditor(L"mov a, b\nadd x");
  editor->SetLineAnnotations({
      {.line = 1, .column = 5, .length = 1, .message = L"first"},
      {.line = 2, .column = 0, .length = 0, .message = L"second"},
  });
  struct Case {
    std::uint64_t index;
    std::int64_t found;
  };
  // Line 1's span covers columns 4..5 (0-based) with slack at 3: indices 3..5.
  const std::vector<Case> cases = {{2, -1}, {3, 0},  {4, 0},   {5, 0},  {6, -1},
                                   {9, 1},  {10, 1}, {11, -1}, {99, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(editor->LineAnnotationAt(c.index), c.found) << c.index;
  }
  EXPECT_EQ(editor->LineAnnotationForLine(1), 1);
  EXPECT_EQ(editor->LineAnnotationForLine(2), -1);
  // Line 0 counts as line 1; the first record of a line answers for it; a
  // span reaching past the text end still answers only within the text.
  editor->SetLineAnnotations({{.line = 0, .column = 1, .length = 1, .message = L"zero"},
                              {.line = 2, .column = 1, .length = 100, .message = L"long"},
                              {.line = 2, .column = 1, .length = 1, .message = L"short"}});
  EXPECT_EQ(editor->LineAnnotationAt(0), 0);
  EXPECT_EQ(editor->LineAnnotationForLine(1), 1);
  // The text is 14 units long, so index 14, its end, still answers although 15 does not, whatever
  // the length of 100 would reach.
  EXPECT_EQ(editor->LineAnnotationAt(14), 1);
  EXPECT_EQ(editor->LineAnnotationAt(15), -1);
  editor->ClearLineAnnotations();
  EXPECT_EQ(editor->LineAnnotationAt(0), -1);
}

TEST(EditorConfig, DiagnosticsAreSortedByStart) {
  auto editor = MakeEditor(L"abcdef");
  editor->SetDiagnostics({Range(4, 1), Range(1, 2)});
  ASSERT_EQ(editor->diagnostics.size(), 2u);
  EXPECT_EQ(editor->diagnostics[0].start, 1u);
  EXPECT_EQ(editor->diagnostics[1].start, 4u);
}

TEST(EditorConfig, ViModeResetsTheModalStateAndDismissesCompletion) {
  auto editor = MakeEditor(L"abc");
  int told = 0;
  editor->SetCompletionListener([&](const std::vector<CompletionItem>&, int, bool open) {
    if (!open) ++told;
  });
  EXPECT_EQ(told, 1);  // told at once
  editor->completionOpen = 1;
  editor->completionItems = {Item(L"abc")};
  // Mode and pending keys are set away from their reset values so that the reset shows, while the
  // register text has to survive it.
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Insert);
  editor->viState.pendingKeys = {L'd'};
  editor->viState.registerText = L"kept";
  int moves = 0;
  editor->onCursorMoved = [&](int, int) { ++moves; };
  // The callback runs though the cursor stays put. Closing the open list gives the listener its
  // second call, after the one made when it was attached.
  editor->SetViMode(true);
  EXPECT_EQ(moves, 1);  // the host refreshes its status line
  EXPECT_EQ(editor->viEnabled, 1);
  EXPECT_EQ(editor->viState.mode, static_cast<std::uint32_t>(CodeEditor::ViMode::Normal));
  EXPECT_TRUE(editor->viState.pendingKeys.empty());
  EXPECT_EQ(editor->viState.registerText, L"kept");
  EXPECT_EQ(editor->completionOpen, 0);
  EXPECT_TRUE(editor->completionItems.empty());
  EXPECT_EQ(told, 2);
}

TEST(EditorConfig, CompletionSelectionIsLimitedToTheItems) {
  auto editor = MakeEditor(L"");
  int selected = -1;
  editor->SetCompletionListener([&](const std::vector<CompletionItem>&, int index, bool) { selected = index; });
  editor->SetCompletionSelection(3);  // no items: nothing
  EXPECT_EQ(editor->completionSelected, 0);
  editor->completionItems = {Item(L"a"), Item(L"b")};
  // With two items, 7 is limited to the last index, 1, and -2 to 0; the listener receives the
  // limited index, not the requested one.
  editor->SetCompletionSelection(7);
  EXPECT_EQ(editor->completionSelected, 1);
  EXPECT_EQ(selected, 1);
  editor->SetCompletionSelection(-2);
  EXPECT_EQ(selected, 0);
}

TEST(EditorConfig, PlainOptionsAndAliases) {
  auto editor = MakeEditor(L"");
  editor->SetAutoClosePairs(false);
  editor->SetTabInsertsSpaces(false);
  editor->SetFontZoomKeys(false);
  editor->SetHighlightCursorLine(false);
  EXPECT_EQ(editor->autoClosePairs, 0);
  EXPECT_EQ(editor->insertSpaces, 0);
  EXPECT_EQ(editor->zoomShortcuts, 0);
  EXPECT_EQ(editor->highlightCurrentLine, 0);
  EXPECT_EQ(editor->AccessibleName(), L"Code editor");
  editor->SetAccessibleName(L"Firmware");  // an owner's name is translated like the element's own
  EXPECT_EQ(editor->AccessibleName(), L"Firmware");
  EXPECT_FALSE(editor->IsAccessibleNameLiteral());
  editor->SetReadOnly(true);
  // A read-only editor refuses this replacement, so the text stays empty.
  editor->ReplaceTextUndoable(L"x");
  EXPECT_EQ(editor->text, L"");
}

// A new text announced with nobody listening is simply set.
TEST(EditorSetText, NobodyListening) {
  auto editor = MakeEditor(L"old");
  // With kNotify requested, the empty callback has to be skipped and the text still replaced.
  editor->onTextChanged = nullptr;
  editor->SetText(L"new", TextNotify::kNotify);
  EXPECT_EQ(editor->text, L"new");
}

}  // namespace
}  // namespace vx::ui
