// The editor's text model: line index, display rows with soft wrap and tabs,
// index and point mapping, bracket matching, selected lines, the scroll
// extents and the measured size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"
#include "toolkit/code_editor/editor_keys.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using testing::ArrangeWrapped;
using testing::kBar;
using testing::kCell;
using testing::kRow;
using testing::MakeEditor;

struct RowShape {
  std::uint64_t line;
  std::uint64_t start;
  std::uint64_t length;
  std::uint8_t continuation;
};

void ExpectRows(CodeEditor& editor, const std::vector<RowShape>& expected) {
  const std::vector<DisplayRow>& rows = editor.DisplayRows();
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].line, expected[r].line) << "row " << r;
    EXPECT_EQ(rows[r].start, expected[r].start) << "row " << r;
    EXPECT_EQ(rows[r].length, expected[r].length) << "row " << r;
    EXPECT_EQ(rows[r].continuation, expected[r].continuation) << "row " << r;
  }
}

TEST(EditorLines, EmptyTextHasOneLineAndOneRow) {
  auto editor = MakeEditor(L"");
  EXPECT_EQ(editor->verticalBar->Thickness(), kBar);
  EXPECT_EQ(editor->LineCount(), 1u);
  EXPECT_TRUE(editor->LineText(0).empty());
  ExpectRows(*editor, {{0, 0, 0, 0}});
  EXPECT_EQ(editor->CursorLine(), 1);
  EXPECT_EQ(editor->CursorColumn(), 1);
}

TEST(EditorLines, LineTable) {
  struct Case {
    std::wstring text;
    std::vector<std::wstring> lines;
    std::vector<std::uint64_t> starts;
  };
  const std::vector<Case> cases = {
      {L"a\n", {L"a", L""}, {0, 2}},
      {L"ab\r\ncd\r\n", {L"ab\r", L"cd\r", L""}, {0, 4, 8}},
      {L"x\ry", {L"x\ry"}, {0}},
      {L"\n\n", {L"", L"", L""}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    auto editor = MakeEditor(c.text);
    ASSERT_EQ(editor->LineCount(), c.lines.size());
    for (std::size_t l = 0; l < c.lines.size(); ++l) {
      EXPECT_EQ(editor->LineText(l), c.lines[l]);
      EXPECT_EQ(editor->LineStart(l), c.starts[l]);
    }
    // Lines past the last count as the last; an index past the end is on it.
    EXPECT_EQ(editor->LineStart(99), c.starts.back());
    EXPECT_EQ(editor->LineOfIndex(999), static_cast<std::int64_t>(c.lines.size() - 1));
  }
  auto editor = MakeEditor(L"a\n");
  EXPECT_EQ(editor->LineOfIndex(2), 1);
  EXPECT_EQ(editor->LineOfIndex(1), 0);
  EXPECT_EQ(editor->IndexOfLineColumn(0, 50), 1u);
}

TEST(EditorRows, SoftWrapEndsRowsAfterWhiteSpace) {
  auto editor = MakeEditor(L"aaaaa bbbbb ccccc");
  ArrangeWrapped(*editor, 10);
  ExpectRows(*editor, {{0, 0, 6, 0}, {0, 6, 6, 1}, {0, 12, 5, 1}});
  EXPECT_EQ(editor->RowOfIndex(5), 0u);
  EXPECT_EQ(editor->RowOfIndex(6), 1u);   // the break belongs to the later row
  EXPECT_EQ(editor->RowOfIndex(17), 2u);  // the line's end to its last row
}

TEST(EditorRows, LongWordsBreakHardAtTheLimit) {
  auto editor = MakeEditor(L"abcdefghijklmnopqrstuvwxy\nz");
  ArrangeWrapped(*editor, 10);
  ExpectRows(*editor, {{0, 0, 10, 0}, {0, 10, 10, 1}, {0, 20, 5, 1}, {1, 26, 1, 0}});
  EXPECT_EQ(editor->RowOfIndex(25), 2u);
  EXPECT_EQ(editor->RowOfIndex(26), 3u);
  // Half a cell more gives no extra column.
  ArrangeWrapped(*editor, 10.5f);
  ExpectRows(*editor, {{0, 0, 10, 0}, {0, 10, 10, 1}, {0, 20, 5, 1}, {1, 26, 1, 0}});
  // One column, or less than one, still wraps at one unit a row.
  for (float columns : {1.0f, 0.5f}) {
    ArrangeWrapped(*editor, columns);
    EXPECT_EQ(editor->DisplayRows().size(), 26u) << columns;
    for (const DisplayRow& row : editor->DisplayRows()) EXPECT_EQ(row.length, 1u);
  }
  // A blank that starts a row is no place to end it: the word breaks hard.
  auto indented = MakeEditor(L" abcdefghijkl");
  ArrangeWrapped(*indented, 5);
  ExpectRows(*indented, {{0, 0, 5, 0}, {0, 5, 5, 1}, {0, 10, 3, 1}});
}

TEST(EditorRows, RowsFollowTheWidthOnlyWithWordWrap) {
  auto editor = MakeEditor(L"aaaaa bbbbb ccccc");
  EXPECT_EQ(editor->DisplayRows().size(), 1u);
  ArrangeWrapped(*editor, 10);
  EXPECT_EQ(editor->DisplayRows().size(), 3u);
  ArrangeWrapped(*editor, 20);
  EXPECT_EQ(editor->DisplayRows().size(), 1u);
  // A thicker scroll bar narrows the text area before the next arrange.
  const Theme saved = BaseTheme();
  Theme thick = saved;
  thick.ScrollBarThickness = kBar + 10 * kCell;
  SetTheme(thick);
  EXPECT_EQ(editor->DisplayRows().size(), 3u);
  SetTheme(saved);
  editor->SetWordWrap(false);
  EXPECT_EQ(editor->DisplayRows().size(), 1u);
}

TEST(EditorRows, TabsExpandFromTheRowStart) {
  EXPECT_EQ(CodeEditor::DisplayColumns(L"abc\tx", 5, 4), 5u);   // tab at column 3: one wide
  EXPECT_EQ(CodeEditor::DisplayColumns(L"abcd\tx", 6, 4), 9u);  // at column 4: four wide
  EXPECT_EQ(CodeEditor::DisplayColumns(L"ab\t", 99, 8), 8u);
  EXPECT_EQ(CodeEditor::DisplayColumns(L"ab\t", 2, 8), 2u);
  // The second row of a wrapped line starts again at column 0.
  auto editor = MakeEditor(L"aaaaaaaaaa\tb");
  ArrangeWrapped(*editor, 10);
  ExpectRows(*editor, {{0, 0, 10, 0}, {0, 10, 2, 1}});
  Point b = editor->PointOfIndex(11);
  EXPECT_EQ(b.x, 4 * kCell);
  EXPECT_EQ(b.y, kRow);
}

TEST(EditorGeometry, ColumnToIndexRoundsToTheNearerEdge) {
  struct Case {
    float x;
    std::uint64_t expected;
  };
  // "a\tb" with tab width 4: a at 0..1, the tab 1..4, b 4..5.
  const std::vector<Case> cases = {{0.0f, 0}, {0.4f, 0}, {0.6f, 1}, {2.4f, 1}, {2.6f, 2},
                                   {4.4f, 2}, {4.6f, 3}, {50.0f, 3}};
  for (const Case& c : cases) EXPECT_EQ(CodeEditor::ColumnToIndex(L"a\tb", c.x, 4), c.expected) << c.x;
}

TEST(EditorGeometry, PointsAndIndicesRoundTripThroughTabs) {
  const std::wstring text = L"\tab\n\tcd\n";
  auto editor = MakeEditor(text, 40, 10, 30, 50);
  for (std::uint64_t i = 0; i <= text.size(); ++i) {
    Rect cell = editor->CharacterRect(i);
    EXPECT_EQ(editor->IndexAtPoint({cell.x, cell.y}), i) << i;
  }
  Rect vp = editor->ViewportRect();
  EXPECT_EQ(vp.x, 30);
  EXPECT_EQ(vp.y, 50);
  // The right half of a cell lands after its character; past a row's end
  // gives the row's end; left of the text the row start; below, the last row.
  EXPECT_EQ(editor->IndexAtPoint({vp.x + 4 * kCell + 0.75f * kCell, vp.y + 1}), 2u);
  EXPECT_EQ(editor->IndexAtPoint({vp.x + 1, vp.y + kRow - 1}), 0u);  // the lower half of a row is still it
  EXPECT_EQ(editor->IndexAtPoint({vp.x + 30 * kCell, vp.y - 5}), 3u);  // above the text: its first row
  EXPECT_EQ(editor->IndexAtPoint({vp.x + 30 * kCell, vp.y + kRow + 1}), 7u);
  EXPECT_EQ(editor->IndexAtPoint({vp.x - 100, vp.y + kRow + 1}), 4u);
  EXPECT_EQ(editor->IndexAtPoint({vp.x + 30 * kCell, vp.y + 40 * kRow}), 8u);
}

TEST(EditorBrackets, MatchingBracket) {
  auto editor = MakeEditor(L"(a(b)c)");
  struct Case {
    std::uint64_t at;
    std::int64_t partner;
  };
  for (const Case& c : std::vector<Case>{{0, 6}, {6, 0}, {2, 4}, {4, 2}, {1, -1}, {7, -1}}) {
    EXPECT_EQ(editor->MatchingBracket(c.at), c.partner) << c.at;
  }
  auto lone = MakeEditor(L"(");
  EXPECT_EQ(lone->MatchingBracket(0), -1);
}

TEST(EditorBrackets, CursorPrefersTheBracketUnderIt) {
  auto editor = MakeEditor(L"(a)(b)");
  editor->SetCursor(3, SelectionExtend::kMove);
  EXPECT_EQ(editor->bracketAt, 3);
  EXPECT_EQ(editor->bracketMatch, 5);
  editor->SetCursor(2, SelectionExtend::kMove);  // under: ")" at 2
  EXPECT_EQ(editor->bracketAt, 2);
  EXPECT_EQ(editor->bracketMatch, 0);
  // A bracket without partner under the cursor does not stop the search.
  auto unmatched = MakeEditor(L"()(");
  unmatched->SetCursor(2, SelectionExtend::kMove);
  EXPECT_EQ(unmatched->bracketAt, 1);
  EXPECT_EQ(unmatched->bracketMatch, 0);
  editor->SetBracketPairs(L"[", L"]");
  EXPECT_EQ(editor->bracketAt, -1);
  // An edit matches again at the new cursor.
  auto typed = MakeEditor(L"(");
  typed->SetCursor(1, SelectionExtend::kMove);
  EXPECT_EQ(typed->bracketAt, -1);
  typed->InsertText(L")", UndoCoalesce::kNewStep);
  EXPECT_EQ(typed->bracketAt, 1);
  EXPECT_EQ(typed->bracketMatch, 0);
  // An opening bracket past the end of the closing list has no partner.
  auto uneven = MakeEditor(L"[)]");
  uneven->SetBracketPairs(L"([", L")");
  EXPECT_EQ(uneven->MatchingBracket(0), -1);
}

TEST(EditorSelection, SelectedLineRange) {
  auto editor = MakeEditor(L"ab\ncd\nef");
  struct Case {
    std::uint64_t anchor;
    std::uint64_t cursor;
    std::uint64_t first;
    std::uint64_t end;
  };
  const std::vector<Case> cases = {
      {0, 3, 0, 1},  // ends at the start of line 1: line 1 not taken
      {3, 0, 0, 1},  // the same backwards
      {4, 4, 1, 2},  // a caret: its own line
      {1, 4, 0, 2},
      {3, 6, 1, 2},
  };
  for (const Case& c : cases) {
    editor->SetCursor(c.anchor, SelectionExtend::kMove);
    editor->SetCursor(c.cursor, SelectionExtend::kExtend);
    TextRange lines = editor->SelectedLineRange();
    EXPECT_EQ(lines.start, c.first) << c.anchor << "-" << c.cursor;
    EXPECT_EQ(lines.end, c.end) << c.anchor << "-" << c.cursor;
  }
}

TEST(EditorSelection, SetCursorLimitsAndNotifiesOnlyMoves) {
  auto editor = MakeEditor(L"ab\ncd");
  std::vector<std::pair<int, int>> told;
  editor->onCursorMoved = [&](int line, int column) { told.push_back({line, column}); };
  editor->SetCursor(99, SelectionExtend::kMove);
  editor->SetCursor(99, SelectionExtend::kMove);
  EXPECT_EQ(editor->cursor, 5u);
  EXPECT_EQ(editor->anchor, 5u);
  editor->SetCursor(1, SelectionExtend::kExtend);
  EXPECT_EQ(editor->anchor, 5u);
  EXPECT_EQ(editor->SelectedText(), L"b\ncd");
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{2, 3}, {1, 2}}));
}

TEST(EditorSelection, VisualModesWidenTheSelection) {
  auto editor = MakeEditor(L"ab\ncd\nef");
  editor->viEnabled = 1;
  editor->SetCursor(4, SelectionExtend::kMove);
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Visual);
  EXPECT_TRUE(editor->HasSelection());
  EXPECT_EQ(editor->SelectedText(), L"d");
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::VisualLine);
  EXPECT_EQ(editor->SelectedText(), L"cd\n");
  editor->SetCursor(7, SelectionExtend::kExtend);
  EXPECT_EQ(editor->SelectedText(), L"cd\nef");
  // Without a Visual mode, or with vi off, an empty range selects nothing.
  editor->SetCursor(4, SelectionExtend::kMove);
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Normal);
  EXPECT_FALSE(editor->HasSelection());
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Visual);
  editor->viEnabled = 0;
  EXPECT_FALSE(editor->HasSelection());
  // An empty text has nothing to select, in any mode.
  auto empty = MakeEditor(L"");
  empty->viEnabled = 1;
  empty->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Visual);
  EXPECT_FALSE(empty->HasSelection());
}

TEST(EditorEditing, InsertReplacesTheSelectionAndNotifies) {
  auto editor = MakeEditor(L"hello world");
  std::wstring told;
  editor->onTextChanged = [&](const std::wstring& text) { told = text; };
  std::vector<std::pair<int, int>> moves;
  editor->onCursorMoved = [&](int line, int column) { moves.push_back({line, column}); };
  std::uint64_t revision = editor->revision;
  editor->SetCursor(6, SelectionExtend::kMove);
  editor->SetCursor(11, SelectionExtend::kExtend);
  moves.clear();
  editor->InsertText(L"there", UndoCoalesce::kNewStep);
  EXPECT_EQ(editor->text, L"hello there");
  EXPECT_EQ(told, L"hello there");
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 12}}));
  EXPECT_EQ(editor->cursor, 11u);
  EXPECT_EQ(editor->anchor, 11u);
  EXPECT_EQ(editor->modified, 1);
  EXPECT_GT(editor->revision, revision);
  // A view into the editor's own text is inserted as it was.
  editor->SetCursor(0, SelectionExtend::kMove);
  editor->SetCursor(5, SelectionExtend::kExtend);
  editor->InsertText(std::wstring_view(editor->text).substr(6), UndoCoalesce::kNewStep);
  EXPECT_EQ(editor->text, L"there there");
  editor->SetReadOnly(true);
  editor->InsertText(L"x", UndoCoalesce::kNewStep);
  EXPECT_EQ(editor->text, L"there there");
  // Deleting a selection across a line feed leaves one line.
  auto joined = MakeEditor(L"ab\ncd");
  ASSERT_EQ(joined->LineCount(), 2u);
  joined->SetSelection(1, 4);
  joined->DeleteSelection();
  EXPECT_EQ(joined->text, L"ad");
  EXPECT_EQ(joined->LineCount(), 1u);
}

TEST(EditorEditing, AnEditForgetsThePreferredColumnAndScrollsToTheCursor) {
  auto editor = MakeEditor(L"abcdef\nabcdef\nab", 40, 2);
  editor->SetCursor(5, SelectionExtend::kMove);
  editor->OnKeyDown(testing::Key(editor_keys::kDown));  // column 5 of line 2
  EXPECT_EQ(editor->cursor, 12u);
  editor->InsertText(L"\n", UndoCoalesce::kNewStep);  // the cursor now starts line 3
  EXPECT_EQ(editor->preferredColumn, -1.0f);
  EXPECT_EQ(editor->scrollY, kRow);  // row 3 of a text area two rows high
  editor->OnKeyDown(testing::Key(editor_keys::kUp));  // Up keeps the new column 0
  EXPECT_EQ(editor->cursor, 7u);
}

TEST(EditorEditing, AModalInsertionRecordsTheCursorFromBeforeTheSelectionWent) {
  auto editor = MakeEditor(L"abcdef");
  editor->SetViMode(true);
  editor->HandleViInput(L'i');
  editor->SetSelection(1, 3);  // "bc", the cursor at its end
  editor->CommitText(L"XY");
  EXPECT_EQ(editor->text, L"aXYdef");
  const CodeEditor::ViKeyRecord& change = editor->viState.recording.back();
  EXPECT_EQ(change.offset, -2);  // the insertion starts two units before that cursor
  EXPECT_EQ(change.removed, 2u);
}

TEST(EditorScrolling, HorizontalExtentComesFromRowsNearTheView) {
  std::wstring text;
  for (int line = 0; line < 1000; ++line) {
    text += line == 900 ? std::wstring(2000, L'x') : L"ab";
    text += L'\n';
  }
  auto editor = MakeEditor(text);
  editor->SyncScrollBars();
  EXPECT_EQ(editor->horizontalBar->Extent(), kCell * (2 + 4));
  EXPECT_EQ(editor->verticalBar->Extent(), 1001 * kRow + kRow);
  editor->RestoreViewState({.cursor = 0, .anchor = 0, .scrollX = 500, .scrollY = 0});
  EXPECT_EQ(editor->scrollX, 0);  // the rows near the view all fit
  EXPECT_EQ(editor->verticalBar->LineStep(), kRow);
  EXPECT_EQ(editor->horizontalBar->LineStep(), 4 * kCell);
  editor->RestoreViewState({.cursor = 0, .anchor = 0, .scrollX = 0, .scrollY = 890 * kRow});
  EXPECT_EQ(editor->scrollY, 890 * kRow);
  EXPECT_EQ(editor->horizontalBar->Extent(), kCell * (2000 + 4));
}

TEST(EditorScrolling, CursorIsScrolledIntoView) {
  std::wstring text;
  for (int line = 0; line < 50; ++line) text += std::wstring(100, L'a') + L'\n';
  auto editor = MakeEditor(text, 40, 10);
  editor->GoToLineColumn(30, 90);
  Point p = editor->PointOfIndex(editor->cursor);
  EXPECT_EQ(editor->scrollY, p.y + kRow - 10 * kRow);
  EXPECT_EQ(editor->scrollX, p.x + 3 * kCell - 40 * kCell);
  editor->GoToLineColumn(30, 50);  // back left: three cells stay left of the cursor
  EXPECT_EQ(editor->scrollX, 49 * kCell - 3 * kCell);
  Rect caret = editor->CaretRect();  // in view coordinates, after scrolling
  EXPECT_EQ(editor->IndexAtPoint({caret.x + 1, caret.y + 1}), editor->cursor);
  editor->GoToLineColumn(1, 1);
  EXPECT_EQ(editor->scrollY, 0);
  EXPECT_EQ(editor->scrollX, 0);
  // The bars move the view back.
  editor->verticalBar->SetValue(5 * kRow, ScrollNotify::kNotify);
  EXPECT_EQ(editor->scrollY, 5 * kRow);
  // An editor not arranged yet has no text area to scroll.
  auto unarranged = std::make_shared<CodeEditor>();
  unarranged->SetText(text, TextNotify::kSilent);
  unarranged->GoToLineColumn(30, 90);
  EXPECT_EQ(unarranged->scrollY, 0);
  EXPECT_EQ(unarranged->scrollX, 0);
}

TEST(EditorScrolling, DraggedHandleScrollsNearTheEdges) {
  std::wstring text;
  for (int line = 0; line < 50; ++line) text += L"aaaa\n";
  auto editor = MakeEditor(text, 40, 10);
  editor->SetSelection(0, 5);
  editor->dragPoint = {0, 10 * kRow};  // on the bottom edge of the text area
  EXPECT_FALSE(editor->AutoScrollHandleDrag(0.5f));  // no handle held
  editor->dragHandle = 2;
  EXPECT_FALSE(editor->AutoScrollHandleDrag(0));
  // Zone min(0.25 x 160, 24) = 24 DIPs, reached fully: 16 rows a second.
  EXPECT_TRUE(editor->AutoScrollHandleDrag(0.5f));
  EXPECT_EQ(editor->scrollY, 8 * kRow);
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 18u * 5);  // row (160 + 128) / 16 = 18
  // Far below the edge the speed stops at 24 rows a second.
  editor->dragPoint = {0, 10 * kRow + 200};
  EXPECT_TRUE(editor->AutoScrollHandleDrag(0.25f));
  EXPECT_EQ(editor->scrollY, 14 * kRow);
  // It stops where the last of the 51 rows reaches the bottom.
  EXPECT_TRUE(editor->AutoScrollHandleDrag(10.0f));
  EXPECT_EQ(editor->scrollY, 51 * kRow - 10 * kRow);
  EXPECT_FALSE(editor->AutoScrollHandleDrag(0.5f));
  editor->dragPoint = {0, 5 * kRow};  // the middle: nothing
  EXPECT_FALSE(editor->AutoScrollHandleDrag(0.5f));
  // A text area four rows high has edge zones of a quarter of it, 16 DIPs.
  auto low = MakeEditor(text, 40, 4);
  low->SetSelection(0, 5);
  low->dragHandle = 2;
  low->dragPoint = {0, 4 * kRow - 20};
  EXPECT_FALSE(low->AutoScrollHandleDrag(0.5f));
  low->dragPoint = {0, 4 * kRow - 10};
  EXPECT_TRUE(low->AutoScrollHandleDrag(0.5f));
  editor->SetSelection(0, 0);
  editor->RestoreViewState({});
  editor->dragPoint = {0, 0};  // the top edge at the top of the text
  EXPECT_FALSE(editor->AutoScrollHandleDrag(0.5f));
}

TEST(EditorSelection, HandlesSitOnTheSelectionEnds) {
  auto editor = MakeEditor(L"abc\ndef", 40, 10, 10, 20);
  editor->SetSelection(1, 6);
  EXPECT_FALSE(editor->ShowsSelectionHandles());  // the default theme is not touch-sized
  EXPECT_EQ(editor->SelectionHandleRect(0).width, 0);
  Rect start = editor->SelectionHandleRect(1);
  EXPECT_EQ(start.x, 10 + kCell - 12);
  EXPECT_EQ(start.y, 20 - 12);
  EXPECT_EQ(start.width, 24);
  Rect end = editor->SelectionHandleRect(2);
  EXPECT_EQ(end.x, 10 + 2 * kCell - 12);
  EXPECT_EQ(end.y, 20 + 2 * kRow - 12);
}

TEST(EditorLayout, MeasureAndArrange) {
  auto editor = std::make_shared<CodeEditor>();
  Size unbounded = editor->OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_EQ(unbounded.width, 480);
  EXPECT_EQ(unbounded.height, 12 * kRow + kBar);
  Size tight = editor->OnMeasure({0, 300, 0, 100});
  EXPECT_EQ(tight.width, 300);
  EXPECT_EQ(tight.height, 100);
  // Line numbers: at least three digits plus two and a half cells.
  EXPECT_EQ(editor->GutterWidth(), 5.5f * kCell);
  editor->Arrange({0, 0, 400, 300});
  Rect vp = editor->ViewportRect();
  EXPECT_EQ(vp.x, 5.5f * kCell);
  EXPECT_EQ(vp.width, 400 - 5.5f * kCell - kBar);
  EXPECT_EQ(vp.height, 300 - kBar);
  EXPECT_EQ(editor->horizontalBar->Bounds().width, vp.width);
  editor->SetWordWrap(true);
  editor->Arrange({0, 0, 400, 300});
  EXPECT_EQ(editor->ViewportRect().height, 300);
  EXPECT_EQ(editor->horizontalBar->Bounds().width, 0);
  EXPECT_EQ(editor->horizontalBar->Extent(), 0);
  // The find bar with its replace field takes 2.4 lines above the text area
  // and the vertical bar.
  editor->lineHeight = 50;
  editor->OpenFind(true);
  editor->Arrange({0, 0, 400, 300});
  EXPECT_FLOAT_EQ(editor->ViewportRect().y, 2.4f * 50);
  EXPECT_FLOAT_EQ(editor->verticalBar->Bounds().y, 2.4f * 50);
  // A minimum height above the wanted one wins; a fourth digit widens the gutter.
  EXPECT_EQ(editor->OnMeasure({0, 1e9f, 900, 1e9f}).height, 900);
  editor->SetText(std::wstring(999, L'\n'), TextNotify::kSilent);
  EXPECT_EQ(editor->GutterWidth(), 6.5f * kCell);
}

}  // namespace
}  // namespace vx::ui
