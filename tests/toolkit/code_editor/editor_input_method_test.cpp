// The editor as an input-method client: composition, commits, replacement,
// the composed text shown in place, selection and caret geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"

namespace vx::ui {
namespace {

using testing::kCell;
using testing::kRow;
using testing::MakeEditor;

TEST(EditorInputMethod, CommitReplacesTheComposedRange) {
  auto editor = MakeEditor(L"hello world");
  editor->SetSelection(0, 5);
  editor->SetComposition(L"ab", 2, 0);
  EXPECT_TRUE(editor->HasComposition());
  EXPECT_EQ(editor->text, L"hello world");  // composing leaves the document alone
  EXPECT_EQ(editor->Text(), L"ab world");
  CompositionSpan composed = editor->CompositionRange();
  EXPECT_EQ(composed.start, 0u);
  EXPECT_EQ(composed.length, 2u);
  EXPECT_EQ(editor->compositionCaret, 2u);
  EXPECT_EQ(editor->compositionLength, 0u);
  // The selection moves before the commit; the composed range still wins.
  editor->SetSelection(6, 11);
  editor->SetComposition(L"abc", 3, 0);
  editor->CommitText(L"X");
  EXPECT_EQ(editor->text, L"X world");
  EXPECT_EQ(editor->cursor, 1u);
  EXPECT_FALSE(editor->HasComposition());
  editor->Undo();
  EXPECT_EQ(editor->text, L"hello world");
}

TEST(EditorInputMethod, OneCommittedUnitIsTypedAsACharacter) {
  auto editor = MakeEditor(L" x");
  editor->SetSelection(0, 0);
  editor->CommitText(L"(");  // typed: the pair comes with it
  EXPECT_EQ(editor->text, L"() x");
  EXPECT_EQ(editor->cursor, 1u);
  // With vi mode on outside Insert mode, an open find bar takes the text.
  editor->SetViMode(true);
  editor->OpenFind(false);
  editor->CommitText(L"x");
  EXPECT_EQ(editor->findQuery, L"x");
  EXPECT_EQ(editor->text, L"() x");
}

TEST(EditorInputMethod, ACompositionStaysInsideAShortenedText) {
  auto editor = MakeEditor(L"abcdef");
  editor->SetSelection(6, 6);
  editor->SetComposition(L"x", 1, 0);
  // An edit shortens the text under the composition, which survives it.
  editor->SetSelection(0, 6);
  editor->InsertText(L"ab", UndoCoalesce::kNewStep);
  ASSERT_TRUE(editor->HasComposition());
  EXPECT_EQ(editor->Text(), L"abx");
  CompositionSpan composed = editor->CompositionRange();
  EXPECT_EQ(composed.start, 2u);
  EXPECT_EQ(composed.length, 1u);
  editor->CommitText(L"xy");
  EXPECT_EQ(editor->text, L"abxy");
  EXPECT_EQ(editor->cursor, 4u);
}

TEST(EditorInputMethod, SetTextEndsTheComposition) {
  auto editor = MakeEditor(L"abcdef");
  editor->SetSelection(4, 6);
  editor->SetComposition(L"zz", 0, 0);
  editor->SetText(L"a", TextNotify::kSilent);
  EXPECT_FALSE(editor->HasComposition());
  EXPECT_EQ(editor->Text(), L"a");
  editor->CommitText(L"b");
  EXPECT_EQ(editor->text, L"ba");
}

TEST(EditorInputMethod, ReplaceTextReplacesALimitedRange) {
  auto editor = MakeEditor(L"abcdef");
  editor->SetComposition(L"q", 0, 0);
  editor->ReplaceText(2, 2, L"XYZ");
  EXPECT_EQ(editor->text, L"abXYZef");
  EXPECT_EQ(editor->cursor, 5u);
  EXPECT_FALSE(editor->HasComposition());
  editor->ReplaceText(5, ~std::uint64_t{0}, L"!");
  EXPECT_EQ(editor->text, L"abXYZ!");
  editor->ReplaceText(100, 1, L"?");
  EXPECT_EQ(editor->text, L"abXYZ!?");
}

TEST(EditorInputMethod, ReadOnlyIgnoresInput) {
  auto editor = MakeEditor(L"abc");
  editor->SetComposition(L"z", 1, 0);  // begun before the editor turned read-only
  editor->SetReadOnly(true);
  editor->CommitText(L"x");
  EXPECT_TRUE(editor->HasComposition());  // the commit is ignored, composition and all
  editor->ClearComposition();
  EXPECT_FALSE(editor->HasComposition());
  editor->SetComposition(L"x", 1, 0);
  EXPECT_FALSE(editor->HasComposition());
  editor->CommitText(L"x");
  editor->ReplaceText(0, 1, L"y");
  EXPECT_EQ(editor->text, L"abc");
  EXPECT_EQ(editor->cursor, 0u);  // nor does it select the range
  // Selection and geometry still answer.
  editor->SetSelection(3, 1);
  TextRange selected = editor->SelectionRange();
  EXPECT_EQ(selected.start, 1u);
  EXPECT_EQ(selected.end, 3u);
  editor->SetSelection(99, 1);
  EXPECT_EQ(editor->anchor, 3u);
}

TEST(EditorInputMethod, OutsideTextMayNotGrowTheDocumentPastItsLimit) {
  auto editor = MakeEditor(L"ab");
  const std::wstring huge(4194304 - 1, L'x');
  editor->SetSelection(0, 0);
  editor->CommitText(huge);  // 4,194,305 units in all: refused whole
  EXPECT_EQ(editor->text, L"ab");
  editor->ReplaceText(0, 1, huge);  // exactly at the limit
  EXPECT_EQ(editor->text.size(), 4194304u);
  editor->ReplaceText(0, 0, L"y");
  EXPECT_EQ(editor->text.size(), 4194304u);
  editor->ReplaceText(0, 1, L"y");  // same length: allowed
  EXPECT_EQ(editor->text[0], L'y');
  // A composition longer than the limit is not taken; one at the limit is.
  auto composing = MakeEditor(L"ab");
  composing->SetComposition(std::wstring(4194304 + 1, L'x'), 0, 0);
  EXPECT_FALSE(composing->HasComposition());
  composing->SetComposition(std::wstring(4194304, L'x'), 0, 0);
  EXPECT_TRUE(composing->HasComposition());
}

TEST(EditorInputMethod, RectanglesInViewCoordinates) {
  auto editor = MakeEditor(L"abc\nde\nf", 40, 10, 10, 20);
  std::vector<Rect> rects = editor->RangeRects(0, 6);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 10);
  EXPECT_EQ(rects[0].y, 20);
  EXPECT_EQ(rects[0].width, 3 * kCell);
  EXPECT_EQ(rects[0].height, kRow);
  EXPECT_EQ(rects[1].x, 10);
  EXPECT_EQ(rects[1].y, 20 + kRow);
  EXPECT_EQ(rects[1].width, 2 * kCell);
  // Ending right after a line feed adds an empty rectangle on the next line.
  rects = editor->RangeRects(4, 3);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1].y, 20 + 2 * kRow);
  EXPECT_EQ(rects[1].width, 0);
  EXPECT_TRUE(editor->RangeRects(3, 0).empty());
  EXPECT_TRUE(editor->RangeRects(50, 5).empty());
  // A range ending where a wrapped row starts: its end lies left of its
  // start, and the rectangle is empty rather than negative.
  auto wrapped = MakeEditor(std::wstring(30, L'a'), 10);
  wrapped->SetWordWrap(true);
  wrapped->EnsureDisplayRows();
  ASSERT_GT(wrapped->displayRows.size(), 1u);
  std::uint64_t row_start = wrapped->displayRows[1].start;
  ASSERT_LT(wrapped->CharacterRect(row_start).x, wrapped->CharacterRect(1).x);
  rects = wrapped->RangeRects(1, row_start - 1);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].width, 0);

  editor->SetSelection(5, 5);
  Rect caret = editor->CaretRect();
  EXPECT_EQ(caret.x, 10 + kCell);
  EXPECT_EQ(caret.y, 20 + kRow);
  EXPECT_EQ(caret.width, kCell);
  EXPECT_EQ(editor->PositionFromPoint(10 + 1.6f * kCell), 6u);  // on the caret's row
  EXPECT_EQ(editor->PositionFromViewPoint({10, 20 + 2 * kRow}), 7u);
  Rect past = editor->CharacterRect(99);
  EXPECT_EQ(past.x, 10 + kCell);  // the text end, after "f"
  EXPECT_EQ(past.y, 20 + 2 * kRow);
  editor->charWidth = 0.5f;
  EXPECT_EQ(editor->CaretRect().width, 1);  // never narrower than one DIP
}

TEST(EditorInputMethod, SetSelectionAlwaysTellsTheOwner) {
  auto editor = MakeEditor(L"ab\ncd");
  int told = 0;
  editor->onCursorMoved = [&](int, int) { ++told; };
  editor->SetSelection(0, 0);
  editor->SetSelection(9, 9);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(editor->cursor, 5u);
  // The cursor is scrolled into view.
  auto tall = MakeEditor(std::wstring(30, L'\n'), 40, 10);
  tall->SetSelection(0, 25);
  EXPECT_EQ(tall->scrollY, 16 * kRow);
}

}  // namespace
}  // namespace vx::ui
