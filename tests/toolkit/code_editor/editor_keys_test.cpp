// The editor's key, character and pointer input: the key tables as a table
// of events, vertical and page moves, smart home, the Tab key and its
// translated character, presses and drags by word and line, gutter clicks,
// the wheel and its precise zoom remainder, the mouse cursor and hover text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using testing::Char;
using testing::EmptyTheClipboard;
using testing::FocusHost;
using testing::kCell;
using testing::Key;
using testing::kRow;
using testing::MakeEditor;
using testing::Type;
using testing::UseGameSettings;

constexpr std::uint32_t kCtrl = kModCtrl;
constexpr std::uint32_t kShift = kModShift;
constexpr std::uint32_t kAlt = kModAlt;

struct KeyCase {
  const char* name;
  std::wstring text;
  std::uint64_t anchor;
  std::uint64_t cursor;
  KeyEvent key;
  bool consumed;
  std::wstring expected_text;
  std::uint64_t expected_anchor;
  std::uint64_t expected_cursor;
};

TEST(EditorKeys, KeyTable) {
  const std::vector<KeyCase> cases = {
      {"ctrl+a selects all", L"ab\ncd", 1, 1, Key('A', kCtrl), true, L"ab\ncd", 0, 5},
      {"ctrl+shift+k deletes the line", L"ab\ncd", 1, 1, Key('K', kCtrl | kShift), true, L"cd", 0, 0},
      {"ctrl+k is left alone", L"ab", 1, 1, Key('K', kCtrl), false, L"ab", 1, 1},
      {"ctrl+backspace deletes a word", L"ab cd", 5, 5, Key(8, kCtrl), true, L"ab ", 3, 3},
      {"ctrl+delete deletes a word", L"ab cd", 0, 0, Key(46, kCtrl), true, L"cd", 0, 0},
      {"ctrl+right stops at a line feed", L"ab\ncd", 2, 2, Key(39, kCtrl), true, L"ab\ncd", 2, 2},
      {"ctrl+left stops at a line start", L"ab\ncd", 3, 3, Key(37, kCtrl), true, L"ab\ncd", 3, 3},
      {"ctrl+shift+right extends by a word", L"ab cd", 0, 0, Key(39, kCtrl | kShift), true, L"ab cd", 0, 3},
      {"ctrl+end", L"ab\ncd", 0, 0, Key(35, kCtrl), true, L"ab\ncd", 5, 5},
      {"ctrl+slash comments", L"x", 0, 0, Key(191, kCtrl), true, L"// x", 0, 0},
      {"ctrl+] indents", L"x", 0, 0, Key(221, kCtrl), true, L"    x", 0, 5},
      {"ctrl+[ outdents", L"    x", 5, 5, Key(219, kCtrl), true, L"x", 1, 1},
      {"ctrl+up acts as up", L"ab\ncd", 4, 4, Key(38, kCtrl), true, L"ab\ncd", 1, 1},
      {"ctrl+tab acts as tab", L"", 0, 0, Key(9, kCtrl), true, L"    ", 4, 4},
      {"alt+down moves the line", L"a\nb", 0, 0, Key(40, kAlt), true, L"b\na", 2, 2},
      {"alt+up moves the line", L"a\nb", 2, 2, Key(38, kAlt), true, L"b\na", 0, 0},
      {"alt+shift+up duplicates below", L"a\nb", 0, 0, Key(38, kAlt | kShift), true, L"a\na\nb", 2, 2},
      {"alt+left is left alone", L"ab", 1, 1, Key(37, kAlt), false, L"ab", 1, 1},
      {"alt+end acts as end", L"ab", 0, 0, Key(35, kAlt), true, L"ab", 2, 2},
      {"ctrl+alt+a is left alone", L"ab", 1, 1, Key('A', kCtrl | kAlt), false, L"ab", 1, 1},
      {"ctrl+alt+down acts as down", L"a\nb", 0, 0, Key(40, kCtrl | kAlt), true, L"a\nb", 2, 2},
      {"escape collapses at the cursor", L"abc", 0, 2, Key(27), true, L"abc", 2, 2},
      {"escape without a selection", L"abc", 1, 1, Key(27), false, L"abc", 1, 1},
      {"left collapses from the cursor", L"abc", 0, 2, Key(37), true, L"abc", 1, 1},
      {"shift+right extends", L"abc", 1, 1, Key(39, kShift), true, L"abc", 1, 2},
      {"right over a surrogate pair", L"\xD83D\xDE00x", 0, 0, Key(39), true, L"\xD83D\xDE00x", 2, 2},
      {"left over a surrogate pair", L"x\xD83D\xDE00", 3, 3, Key(37), true, L"x\xD83D\xDE00", 1, 1},
      {"shift+end extends", L"ab\ncd", 0, 0, Key(35, kShift), true, L"ab\ncd", 0, 2},
      {"end of the line", L"ab\ncd", 0, 0, Key(35), true, L"ab\ncd", 2, 2},
      {"backspace deletes the selection", L"abc", 0, 2, Key(8), true, L"c", 0, 0},
      {"delete", L"abc", 0, 0, Key(46), true, L"bc", 0, 0},
      {"shift+tab outdents the cursor's line", L"    ab", 6, 6, Key(9, kShift), true, L"ab", 2, 2},
      {"tab with a selection indents", L"a\nb", 0, 3, Key(9), true, L"    a\n    b", 0, 11},
      {"enter", L"ab", 1, 1, Key(13), true, L"a\nb", 2, 2},
      {"f3 without a query is still consumed", L"ab", 1, 1, Key(114), true, L"ab", 1, 1},
      {"ctrl+0 resets the zoom even at the theme size", L"ab", 1, 1, Key(48, kCtrl), true, L"ab", 1, 1},
      {"a letter is left for its character", L"ab", 1, 1, Key('Q'), false, L"ab", 1, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto editor = MakeEditor(c.text);
    editor->SetSelection(c.anchor, c.cursor);
    EXPECT_EQ(editor->OnKeyDown(c.key), c.consumed);
    EXPECT_EQ(editor->text, c.expected_text);
    EXPECT_EQ(editor->anchor, c.expected_anchor);
    EXPECT_EQ(editor->cursor, c.expected_cursor);
  }
}

TEST(EditorKeys, GameSettingsLeaveZoomKeysAndPairsAlone) {
  auto editor = MakeEditor(L"x");
  UseGameSettings(*editor);
  for (std::uint32_t key : {48u, 187u, 189u}) EXPECT_FALSE(editor->OnKeyDown(Key(key, kCtrl)));
  EXPECT_EQ(editor->fontSize, 0.0f);
  editor->zoomShortcuts = 1;
  EXPECT_TRUE(editor->OnKeyDown(Key(187, kCtrl)));
  EXPECT_EQ(editor->fontSize, CurrentTheme().FontSizeMono + 1);
  EXPECT_TRUE(editor->OnKeyDown(Key(189, kCtrl)));
  EXPECT_EQ(editor->fontSize, CurrentTheme().FontSizeMono);
  EXPECT_TRUE(editor->OnKeyDown(Key(48, kCtrl)));
  EXPECT_EQ(editor->fontSize, 0.0f);
}

TEST(EditorKeys, ReadOnlyConsumesEditingKeysAndChangesNothing) {
  auto editor = MakeEditor(L"ab");
  editor->SetSelection(1, 1);
  editor->SetReadOnly(true);
  for (KeyEvent key : {Key(8), Key(9), Key(13), Key(46), Key(8, kCtrl), Key(46, kCtrl)}) {
    EXPECT_TRUE(editor->OnKeyDown(key));
  }
  EXPECT_FALSE(editor->OnChar(Char(L'x')));
  EXPECT_EQ(editor->text, L"ab");
  // Copying still works.
  ASSERT_TRUE(vx::platform::SetClipboardText(L"none"));
  editor->SetSelection(0, 1);
  EXPECT_TRUE(editor->OnKeyDown(Key('C', kCtrl)));
  EXPECT_EQ(vx::platform::GetClipboardText(), L"a");
  EmptyTheClipboard();
}

TEST(EditorKeys, ClipboardHistoryAndFindKeys) {
  auto editor = MakeEditor(L"abc");
  editor->SetSelection(0, 1);
  EXPECT_TRUE(editor->OnKeyDown(Key('X', kCtrl)));
  EXPECT_EQ(editor->text, L"bc");
  editor->SetSelection(2, 2);
  EXPECT_TRUE(editor->OnKeyDown(Key('V', kCtrl)));
  EXPECT_EQ(editor->text, L"bca");
  EXPECT_TRUE(editor->OnKeyDown(Key('Z', kCtrl)));
  EXPECT_EQ(editor->text, L"bc");
  EXPECT_TRUE(editor->OnKeyDown(Key('Y', kCtrl)));
  EXPECT_EQ(editor->text, L"bca");
  editor->Undo();
  EXPECT_TRUE(editor->OnKeyDown(Key('Z', kCtrl | kShift)));
  EXPECT_EQ(editor->text, L"bca");
  EXPECT_TRUE(vx::platform::SetClipboardText(L""));
  // Ctrl+G opens the find bar without the replace field, Ctrl+H with it.
  EXPECT_TRUE(editor->OnKeyDown(Key('G', kCtrl)));
  EXPECT_TRUE(editor->findOpen);
  EXPECT_FALSE(editor->replaceVisible);
  EXPECT_TRUE(editor->OnKeyDown(Key('H', kCtrl)));
  EXPECT_TRUE(editor->replaceVisible);
  // F3 finds forward, Shift+F3 back.
  auto finding = MakeEditor(L"ab ab ab");
  finding->SetFindQuery(L"ab");
  finding->SetSelection(4, 4);
  EXPECT_TRUE(finding->OnKeyDown(Key(114)));
  EXPECT_EQ(finding->SelectionRange().start, 6u);
  EXPECT_TRUE(finding->OnKeyDown(Key(114, kShift)));
  EXPECT_EQ(finding->SelectionRange().start, 3u);
  EmptyTheClipboard();
}

TEST(EditorKeys, TheKeyFilterComesFirst) {
  auto editor = MakeEditor(L"ab");
  std::vector<std::uint32_t> seen;
  editor->onKeyFilter = [&](const KeyEvent& key) {
    seen.push_back(key.virtual_key);
    return key.virtual_key == 'A';
  };
  EXPECT_TRUE(editor->OnKeyDown(Key('A', kCtrl)));
  EXPECT_EQ(editor->anchor, editor->cursor);
  EXPECT_TRUE(editor->OnKeyDown(Key(35)));
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{'A', 35}));
}

TEST(EditorKeys, VerticalMovesKeepThePreferredColumn) {
  auto editor = MakeEditor(L"abcdef\nab\nabcdef");
  editor->SetSelection(5, 5);
  editor->OnKeyDown(Key(40));
  EXPECT_EQ(editor->cursor, 9u);  // end of the short line
  editor->OnKeyDown(Key(40));
  EXPECT_EQ(editor->cursor, 15u);  // column 5 again
  editor->OnKeyDown(Key(40));
  EXPECT_EQ(editor->cursor, 15u);  // the last line keeps it
  // End, Home, Left and Right forget the column.
  for (std::uint32_t key : {35u, 36u, 37u, 39u}) {
    editor->SetSelection(5, 5);
    editor->OnKeyDown(Key(40));
    ASSERT_GE(editor->preferredColumn, 0.0f);
    editor->OnKeyDown(Key(key));
    EXPECT_EQ(editor->preferredColumn, -1.0f) << key;
  }
  // So does a press in the text.
  editor->SetSelection(5, 5);
  editor->OnKeyDown(Key(40));
  editor->OnPointerDown(testing::Pointer({kCell, 1}));
  editor->OnPointerUp(testing::Pointer({kCell, 1}));
  EXPECT_EQ(editor->preferredColumn, -1.0f);
  // Select all forgets the column and tells where the cursor went.
  std::vector<std::pair<int, int>> told;
  editor->onCursorMoved = [&](int line, int column) { told.push_back({line, column}); };
  EXPECT_TRUE(editor->OnKeyDown(Key('A', kCtrl)));
  EXPECT_EQ(editor->preferredColumn, -1.0f);
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{3, 7}}));
  auto top = MakeEditor(L"abcdef\nab");
  top->SetSelection(2, 2);
  top->OnKeyDown(Key(38));
  EXPECT_EQ(top->cursor, 2u);  // the first line keeps it
  // Tabs count by display column.
  auto tabs = MakeEditor(L"\tx\nabcdefgh");
  tabs->SetSelection(1, 1);
  tabs->OnKeyDown(Key(40));
  EXPECT_EQ(tabs->cursor, 7u);  // column 4 of the next line
  tabs->OnKeyDown(Key(38, kShift));
  EXPECT_EQ(tabs->cursor, 1u);
  EXPECT_EQ(tabs->anchor, 7u);
}

TEST(EditorKeys, PageMovesKeepTheUnitColumn) {
  std::wstring text;
  for (int i = 0; i < 30; ++i) text += L"line\n";
  auto editor = MakeEditor(text, 40, 10);  // ten rows: a page is nine lines
  editor->SetSelection(2, 2);
  editor->OnKeyDown(Key(34));
  EXPECT_EQ(editor->cursor, 9u * 5 + 2);
  editor->OnKeyDown(Key(33, kShift));
  EXPECT_EQ(editor->cursor, 2u);
  EXPECT_EQ(editor->anchor, 9u * 5 + 2);
  // A second page scrolls: line 18 at the bottom of the view.
  editor->OnKeyDown(Key(34));
  editor->OnKeyDown(Key(34));
  EXPECT_EQ(editor->cursor, 18u * 5 + 2);
  EXPECT_EQ(editor->scrollY, 9 * kRow);
  editor->OnKeyDown(Key(33));  // a page up from there: nine lines up
  EXPECT_EQ(editor->cursor, 9u * 5 + 2);
  // Near the end a page stops at the last line.
  editor->SetSelection(25 * 5, 25 * 5);
  editor->OnKeyDown(Key(34));
  EXPECT_EQ(editor->cursor, 30u * 5);
  // ...and near the start at the first line, in the same column.
  editor->SetSelection(3 * 5 + 2, 3 * 5 + 2);
  editor->OnKeyDown(Key(33));
  EXPECT_EQ(editor->cursor, 2u);
  // Ctrl+End scrolls to the text's end: 31 rows in a view of ten.
  editor->GoToLineColumn(1, 1);
  ASSERT_EQ(editor->scrollY, 0);
  editor->OnKeyDown(Key(35, kCtrl));
  EXPECT_EQ(editor->scrollY, 21 * kRow);
  // Down to the eleventh line scrolls it into view.
  editor->GoToLineColumn(1, 1);
  for (int i = 0; i < 10; ++i) editor->OnKeyDown(Key(40));
  EXPECT_EQ(editor->scrollY, kRow);
  // A view one row high still pages by one line, keeping the code-unit
  // column (1, after the tab), not the display column.
  auto low = MakeEditor(L"\tx\nabcdefgh\nabcdefgh", 40, 1);
  low->SetSelection(1, 1);
  low->OnKeyDown(Key(34));
  EXPECT_EQ(low->cursor, 4u);
  // With word wrap a page counts rows: three rows high, a page is two.
  auto wrapped = MakeEditor(L"aaaaa bbbbb ccccc\nx");
  testing::ArrangeWrapped(*wrapped, 10, 3);
  wrapped->OnKeyDown(Key(34));
  EXPECT_EQ(wrapped->cursor, 12u);
  // A page up from the second row stops on the first.
  wrapped->SetSelection(7, 7);
  wrapped->OnKeyDown(Key(33));
  EXPECT_LT(wrapped->cursor, 6u);
}

TEST(EditorKeys, SmartHomeAlternates) {
  auto editor = MakeEditor(L"x\n   abc");
  editor->SetSelection(7, 7);
  const std::uint64_t expected[] = {5, 2, 5};
  for (std::uint64_t at : expected) {
    editor->OnKeyDown(Key(36));
    EXPECT_EQ(editor->cursor, at);
  }
  // With word wrap Home and End keep to the display row; End scrolls.
  auto wrapped = MakeEditor(L"aaaaa bbbbb");
  testing::ArrangeWrapped(*wrapped, 10);
  wrapped->SetSelection(8, 8);
  wrapped->OnKeyDown(Key(36));
  EXPECT_EQ(wrapped->cursor, 6u);
  wrapped->SetSelection(0, 0);
  wrapped->OnKeyDown(Key(35));
  EXPECT_EQ(wrapped->cursor, 6u);
  auto wide = MakeEditor(std::wstring(100, L'x'));
  wide->OnKeyDown(Key(35));
  EXPECT_EQ(wide->scrollX, (100 + 3 - 40) * kCell);
}

TEST(EditorKeys, TheTabKeyAndItsCharacterInsertOneTab) {
  auto spaces = MakeEditor(L"");
  UseGameSettings(*spaces);
  EXPECT_TRUE(spaces->OnKeyDown(Key(9)));
  EXPECT_TRUE(spaces->OnChar(Char(L'\t')));
  EXPECT_EQ(spaces->text, std::wstring(8, L' '));

  auto tabs = MakeEditor(L"");
  tabs->insertSpaces = 0;
  tabs->OnKeyDown(Key(9));
  tabs->OnChar(Char(L'\t'));
  EXPECT_EQ(tabs->text, L"\t");
  // A tab character without its key-down (an input-method commit) types.
  tabs->OnChar(Char(L'\t'));
  EXPECT_EQ(tabs->text, L"\t\t");
  tabs->CommitText(L"\t");
  EXPECT_EQ(tabs->text, L"\t\t\t");
  // The flag lasts for one character only.
  tabs->OnKeyDown(Key(9));
  Type(*tabs, L"a\t");
  EXPECT_EQ(tabs->text, L"\t\t\t\ta\t");
}

TEST(EditorKeys, CtrlSpaceAndCtrlBackspaceDoNotTypeTheirCharacters) {
  auto editor = MakeEditor(L"ab cd");
  editor->SetSelection(5, 5);
  EXPECT_TRUE(editor->OnKeyDown(Key(8, kCtrl)));
  EXPECT_TRUE(editor->OnChar(Char(0x7F)));
  EXPECT_TRUE(editor->OnKeyDown(Key(32, kCtrl)));
  EXPECT_TRUE(editor->OnChar(Char(L' ')));
  EXPECT_EQ(editor->text, L"ab ");
  // Other control characters are left to the host.
  EXPECT_FALSE(editor->OnChar(Char(0x01)));
  // In vi mode they are the translations of keys already routed: dropped,
  // DEL included, even in Insert mode.
  auto vi = MakeEditor(L"ab");
  vi->SetViMode(true);
  vi->OnChar(Char(L'i'));
  EXPECT_TRUE(vi->OnChar(Char(0x7F)));
  EXPECT_TRUE(vi->OnChar(Char(0x01)));
  EXPECT_EQ(vi->text, L"ab");
}

PointerEvent Press(float x, float y, std::uint32_t clicks = 1, std::uint32_t modifiers = 0) {
  return testing::Pointer({x, y}, 1, clicks, modifiers);
}

TEST(EditorPointer, PressDragAndRelease) {
  auto editor = MakeEditor(L"alpha beta\ngamma");
  EXPECT_TRUE(editor->OnPointerDown(Press(2 * kCell, 1)));
  EXPECT_EQ(editor->cursor, 2u);
  EXPECT_EQ(editor->anchor, 2u);
  // Within the threshold nothing moves.
  EXPECT_TRUE(editor->OnPointerMove(Press(2 * kCell + 3, 1)));
  EXPECT_EQ(editor->cursor, 2u);
  EXPECT_TRUE(editor->OnPointerMove(Press(3 * kCell, kRow + 1)));
  EXPECT_EQ(editor->anchor, 2u);
  EXPECT_EQ(editor->cursor, 14u);
  EXPECT_TRUE(editor->OnPointerUp(Press(0, 0)));
  EXPECT_FALSE(editor->OnPointerMove(Press(0, 0)));
  EXPECT_FALSE(editor->OnPointerUp(Press(0, 0)));
  // Shift extends from the anchor; a double press selects a word even with Shift.
  editor->OnPointerDown(Press(8 * kCell, 1, 1, kModShift));
  EXPECT_EQ(editor->anchor, 2u);
  EXPECT_EQ(editor->cursor, 8u);
  editor->OnPointerDown(Press(8 * kCell, 1, 2, kModShift));
  EXPECT_EQ(editor->anchor, 6u);
  EXPECT_EQ(editor->cursor, 10u);
  // Dragging by words keeps the first word and extends backwards too.
  editor->OnPointerMove(Press(1 * kCell, 1));
  EXPECT_EQ(editor->anchor, 10u);
  EXPECT_EQ(editor->cursor, 0u);
  editor->OnPointerCancel(Press(0, 0));
  EXPECT_EQ(editor->pointerPressed, 0);
  // A triple press selects the line with its line feed, and drags by lines.
  editor->OnPointerDown(Press(1 * kCell, 1, 3));
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 11u);
  editor->OnPointerMove(Press(8 * kCell, 1));
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 11u);
  // Only the primary button selects; the secondary is consumed.
  EXPECT_TRUE(editor->OnPointerDown(testing::Pointer({0, kRow + 1}, 2)));
  EXPECT_FALSE(editor->OnPointerDown(testing::Pointer({0, kRow + 1}, 3)));
  EXPECT_EQ(editor->cursor, 11u);
  // Under the threshold even a move across a character's middle moves nothing.
  auto still = MakeEditor(L"abc");
  const Point down{1.5f * kCell - 1, 1}, moved{1.5f * kCell + 2, 1};
  ASSERT_NE(still->IndexAtPoint(down), still->IndexAtPoint(moved));
  still->OnPointerDown(Press(down.x, down.y));
  still->OnPointerMove(Press(moved.x, moved.y));
  EXPECT_EQ(still->cursor, still->IndexAtPoint(down));
  // A press finds the bracket's partner and tells the owner where the cursor went.
  auto brackets = MakeEditor(L"(a) b");
  brackets->SetSelection(5, 5);
  ASSERT_NE(brackets->bracketMatch, 2);
  std::vector<std::pair<int, int>> told;
  brackets->onCursorMoved = [&](int line, int column) { told.push_back({line, column}); };
  brackets->OnPointerDown(Press(kCell + 1, 1));
  EXPECT_EQ(brackets->bracketMatch, 2);
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 2}}));
  brackets->OnPointerMove(Press(4 * kCell, 1));  // and so does a drag
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 2}, {1, 5}}));
}

TEST(EditorPointer, PressesOnTouchHandlesDragThem) {
  const Theme saved = CurrentTheme();
  Theme touch = saved;
  touch.SmallControlSize = 40;
  SetTheme(touch);
  auto editor = MakeEditor(L"abc");
  editor->SetSelection(1, 2);
  const Rect start = editor->SelectionHandleRect(1), end = editor->SelectionHandleRect(2);
  // Where the two overlap the end handle wins.
  const Point both{(std::max(start.x, end.x) + std::min(start.x + start.width, end.x + end.width)) / 2,
                   (std::max(start.y, end.y) + std::min(start.y + start.height, end.y + end.height)) / 2};
  ASSERT_TRUE(start.Contains(both) && end.Contains(both));
  EXPECT_TRUE(editor->OnPointerDown(Press(both.x, both.y)));
  EXPECT_EQ(editor->dragHandle, 2u);
  // Dragging the end handle moves the cursor and keeps the start.
  EXPECT_TRUE(editor->OnPointerMove(Press(3 * kCell, 1)));
  EXPECT_EQ(editor->anchor, 1u);
  EXPECT_EQ(editor->cursor, 3u);
  EXPECT_EQ(editor->dragPoint.x, 3 * kCell);
  EXPECT_TRUE(editor->OnPointerUp(Press(both.x, both.y)));
  EXPECT_EQ(editor->dragHandle, 0u);
  editor->SetSelection(1, 2);
  const Point startOnly{start.x + 1, start.y + 1};
  ASSERT_FALSE(end.Contains(startOnly));
  EXPECT_TRUE(editor->OnPointerDown(Press(startOnly.x, startOnly.y)));
  EXPECT_EQ(editor->dragHandle, 1u);
  EXPECT_EQ(editor->pointerPressed, 0) << "no text press";
  // Dragging the start handle keeps the end.
  editor->OnPointerMove(Press(1, 1));
  EXPECT_EQ(editor->anchor, 2u);
  EXPECT_EQ(editor->cursor, 0u);
  editor->OnPointerUp(Press(1, 1));
  // Without a selection there are no handles: a press where the end handle
  // would be is a press on the text.
  editor->SetSelection(1, 1);
  const Rect none = editor->SelectionHandleRect(2);
  EXPECT_TRUE(editor->OnPointerDown(Press(none.x + none.width / 2, none.y + none.height / 2)));
  EXPECT_EQ(editor->dragHandle, 0u);
  EXPECT_NE(editor->pointerPressed, 0);
  SetTheme(saved);
}

TEST(EditorPointer, GutterClickSelectsLinesAndDragsByLines) {
  auto editor = MakeEditor(L"a\nb\nc\nd");
  editor->SetShowLineNumbers(true);
  editor->Arrange(editor->Bounds());
  std::vector<std::int32_t> clicked;
  editor->onGutterClick = [&](std::int32_t line) { clicked.push_back(line); };
  float gutter = editor->GutterWidth();
  ASSERT_GT(gutter, 0.0f);
  EXPECT_EQ(editor->CursorAt({gutter - 1, 1}, 0), 1u);
  EXPECT_EQ(editor->CursorAt({gutter + 1, 1}, 0), 3u);
  EXPECT_TRUE(editor->OnPointerDown(Press(1, 2 * kRow + 1)));
  EXPECT_EQ(clicked, std::vector<std::int32_t>{3});
  EXPECT_EQ(editor->anchor, 4u);
  EXPECT_EQ(editor->cursor, 6u);
  editor->OnPointerMove(Press(1, 3 * kRow + 1));
  EXPECT_EQ(editor->anchor, 4u);
  EXPECT_EQ(editor->cursor, 7u);
  editor->OnPointerMove(Press(1, 1));
  EXPECT_EQ(editor->anchor, 6u);
  EXPECT_EQ(editor->cursor, 0u);
}

TEST(EditorPointer, DoubleClickSelectsTheWordAndShiftExtends) {
  auto editor = MakeEditor(L"mov ax, bx");
  editor->SetSelection(0, 0);
  EXPECT_TRUE(editor->OnPointerDoubleClick(Press(9 * kCell, 1, 2, kModShift)));
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 10u);
  editor->OnPointerDoubleClick(Press(5 * kCell, 1, 2));
  EXPECT_EQ(editor->anchor, 4u);
  EXPECT_EQ(editor->cursor, 6u);
  // With Shift, a word before the anchor extends to the word's start.
  editor->OnPointerDoubleClick(Press(1 * kCell, 1, 2, kModShift));
  EXPECT_EQ(editor->anchor, 4u);
  EXPECT_EQ(editor->cursor, 0u);
  EXPECT_FALSE(editor->OnPointerDoubleClick(testing::Pointer({0, 1}, 2, 2)));
  // A third click selects the line; so does a double click in the gutter.
  editor->OnPointerDoubleClick(Press(5 * kCell, 1, 3));
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 10u);
  auto lines = MakeEditor(L"ab cd\nef");
  lines->SetShowLineNumbers(true);
  lines->Arrange(lines->Bounds());
  ASSERT_GT(lines->GutterWidth(), 1.0f);
  lines->OnPointerDoubleClick(Press(1, 1, 2));
  EXPECT_EQ(lines->anchor, 0u);
  EXPECT_EQ(lines->cursor, 6u);
  // It ends a press's drag.
  editor->OnPointerDown(Press(1 * kCell, 1));
  editor->OnPointerDoubleClick(Press(1 * kCell, 1, 2));
  EXPECT_EQ(editor->pointerPressed, 0);
  // On the open find bar it is consumed and selects nothing.
  editor->SetSelection(1, 1);
  editor->OpenFind(false);
  const Rect bar = editor->FindBarRect(editor->Bounds());
  EXPECT_TRUE(editor->OnPointerDoubleClick(Press(bar.x + 100, bar.y + 6, 2)));
  EXPECT_EQ(editor->anchor, editor->cursor);
}

PointerEvent Wheel(std::uint32_t modifiers, float notches, float precise_delta, bool precise) {
  PointerEvent event = testing::Pointer({0, 0}, 0, 1, modifiers);
  event.wheel_notches = notches;
  event.precise = precise ? 1 : 0;
  event.precise_delta = precise_delta;
  return event;
}

TEST(EditorPointer, PreciseZoomKeepsItsRemainder) {
  auto editor = MakeEditor(L"");
  const float base = CurrentTheme().FontSizeMono;
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModCtrl, 0, 60, true)));
  EXPECT_EQ(editor->fontSize, 0.0f);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModCtrl, 0, 60, true)));
  EXPECT_EQ(editor->fontSize, base + 1);
  EXPECT_EQ(editor->wheelZoomRemainder, 0.0);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModCtrl, 0, 300, true)));
  EXPECT_EQ(editor->fontSize, base + 3);
  EXPECT_EQ(editor->wheelZoomRemainder, 60.0);
  // A zero delta drops the remainder and is left alone.
  EXPECT_FALSE(editor->OnPointerWheel(Wheel(kModAlt, 0, 0, true)));
  EXPECT_EQ(editor->wheelZoomRemainder, 0.0);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModCtrl, -1, 0, false)));
  EXPECT_EQ(editor->fontSize, base + 2);
  // Notches drop the remainder and zoom one step however many there are;
  // Alt zooms as Ctrl does.
  editor->OnPointerWheel(Wheel(kModCtrl, 0, 60, true));
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModCtrl, 3, 0, false)));
  EXPECT_EQ(editor->fontSize, base + 3);
  EXPECT_EQ(editor->wheelZoomRemainder, 0.0);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModAlt, -1, 0, false)));
  EXPECT_EQ(editor->fontSize, base + 2);
  // So does a wheel that scrolls.
  editor->OnPointerWheel(Wheel(kModCtrl, 0, 60, true));
  editor->OnPointerWheel(Wheel(0, -1, 0, false));
  EXPECT_EQ(editor->wheelZoomRemainder, 0.0);
}

TEST(EditorPointer, WheelScrollsByRowsAndShiftScrollsSideways) {
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"a line that is longer than the text area is wide, surely\n";
  auto editor = MakeEditor(text, 20, 10);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(0, -1, 0, false)));
  EXPECT_EQ(editor->scrollY, 3 * kRow);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModShift, -1, 0, false)));
  EXPECT_EQ(editor->scrollX, 4 * kCell);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(0, 0, -20, true)));
  EXPECT_EQ(editor->scrollY, 3 * kRow + 20);
  EXPECT_FALSE(editor->OnPointerWheel(Wheel(0, 0, 0, false)));
  // Horizontal notches scroll sideways; vertical notches in the same event
  // still scroll down.
  PointerEvent sideways = Wheel(0, 0, 0, false);
  sideways.horizontal_wheel_notches = -1;
  EXPECT_TRUE(editor->OnPointerWheel(sideways));
  EXPECT_EQ(editor->scrollX, 8 * kCell);
  sideways.wheel_notches = -1;
  EXPECT_TRUE(editor->OnPointerWheel(sideways));
  EXPECT_EQ(editor->scrollX, 12 * kCell);
  EXPECT_EQ(editor->scrollY, 6 * kRow + 20);
  // A precise sideways delta alone scrolls by itself.
  PointerEvent fine = Wheel(0, 0, 0, true);
  fine.horizontal_precise_delta = -12;
  EXPECT_TRUE(editor->OnPointerWheel(fine));
  EXPECT_EQ(editor->scrollX, 12 * kCell + 12);
  // With precise deltas, sideways notches and Shift with the wheel scroll by
  // the delta, not by cells.
  fine.horizontal_wheel_notches = -1;
  fine.horizontal_precise_delta = -5;
  EXPECT_TRUE(editor->OnPointerWheel(fine));
  EXPECT_EQ(editor->scrollX, 12 * kCell + 17);
  EXPECT_TRUE(editor->OnPointerWheel(Wheel(kModShift, 0, -7, true)));
  EXPECT_EQ(editor->scrollX, 12 * kCell + 24);
}

TEST(EditorPointer, ADragPastTheViewScrollsARow) {
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"line\n";
  auto editor = MakeEditor(text, 20, 10);
  // Part of row 3 shows at the top: a row up leaves it in view.
  editor->scrollY = 3 * kRow + 4;
  const Rect vp = editor->ViewportRect();
  editor->OnPointerDown(Press(kCell, vp.y + kRow + 1));
  editor->OnPointerMove(Press(kCell, vp.y - 1));
  EXPECT_EQ(editor->scrollY, 2 * kRow + 4);
  editor->OnPointerMove(Press(kCell, vp.y + vp.height + 1));
  EXPECT_EQ(editor->scrollY, 3 * kRow + 4);
}

TEST(EditorPointer, HoverTextComesFromAnnotationsThenRanges) {
  auto editor = MakeEditor(L"mov a, b\nnop");
  editor->SetHelpText(L"editor");
  editor->SetLineAnnotations({{.line = 1, .column = 5, .length = 1, .severity = 0, .message = L"bad operand"}});
  // A range without text gives way to a later one.
  editor->SetDiagnostics({{.start = 9, .length = 3, .colour = {}, .text = L""},
                          {.start = 9, .length = 3, .colour = {}, .text = L"range"}});
  EXPECT_EQ(editor->HelpText({4 * kCell, 1}), L"bad operand");
  EXPECT_EQ(editor->HelpText({3 * kCell, 1}), L"bad operand");  // one column of slack
  EXPECT_EQ(editor->HelpText({1 * kCell, 1}), L"editor");
  EXPECT_EQ(editor->HelpText({1 * kCell, kRow + 1}), L"range");
  EXPECT_EQ(editor->HelpText({3 * kCell + 1, kRow + 1}), L"editor") << "the range's end is outside it";
  // Outside the text area (here the gutter beside the range) only the
  // element's own text shows.
  editor->SetShowLineNumbers(true);
  editor->Arrange(editor->Bounds());
  ASSERT_EQ(editor->IndexAtPoint({1, kRow + 1}), 9u);
  EXPECT_EQ(editor->HelpText({1, kRow + 1}), L"editor");
  // A range that runs on to the end of everything still starts at its start.
  editor->SetShowLineNumbers(false);
  editor->Arrange(editor->Bounds());
  editor->SetDiagnostics({{.start = 9, .length = UINT64_MAX, .colour = {}, .text = L"to the end"}});
  EXPECT_EQ(editor->HelpText({1 * kCell, 1}), L"editor");
  EXPECT_EQ(editor->HelpText({1 * kCell, kRow + 1}), L"to the end");
}

TEST(EditorPointer, ContextMenuMovesTheCursorOutsideTheSelection) {
  auto editor = MakeEditor(L"abcdef");
  EXPECT_FALSE(editor->OnContextMenu({1, 1}));
  std::vector<Point> shown;
  editor->onContextMenu = [&](Point p) { shown.push_back(p); };
  EXPECT_TRUE(editor->HasContextMenu());
  EXPECT_TRUE(static_cast<Element&>(*editor).HasTouchHandles());
  editor->SetSelection(1, 3);
  EXPECT_TRUE(editor->OnContextMenu({2 * kCell, 1}));
  EXPECT_EQ(editor->anchor, 1u);
  EXPECT_EQ(editor->cursor, 3u);
  // The selection's end counts as inside it.
  editor->OnContextMenu({3 * kCell + 1, 1});
  EXPECT_EQ(editor->anchor, 1u);
  EXPECT_EQ(editor->cursor, 3u);
  editor->OnContextMenu({kCell + 1, 1});  // and so does its start
  EXPECT_EQ(editor->anchor, 1u);
  EXPECT_EQ(editor->cursor, 3u);
  editor->OnContextMenu({1, 1});  // before it: the cursor goes there
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 0u);
  editor->OnContextMenu({5 * kCell, 1});
  EXPECT_EQ(editor->anchor, 5u);
  EXPECT_EQ(editor->cursor, 5u);
  // Outside the text area (the gutter) the menu leaves the cursor alone.
  editor->SetShowLineNumbers(true);
  editor->Arrange(editor->Bounds());
  ASSERT_EQ(editor->IndexAtPoint({1, 1}), 0u);
  editor->OnContextMenu({1, 1});
  EXPECT_EQ(editor->cursor, 5u);
  EXPECT_EQ(shown.size(), 6u);
}

TEST(EditorPointer, FocusLossEndsThePressAndTheList) {
  FocusHost host;
  auto editor = MakeEditor(L"ab");
  editor->SetHeadlessHost(&host);
  editor->SetCompletionProvider([](std::wstring_view) { return std::vector<CompletionItem>{{L"abc", L"", 0}}; });
  editor->OnPointerDown(Press(1, 1));
  EXPECT_TRUE(editor->HasFocus());
  editor->TriggerCompletion();
  ASSERT_TRUE(editor->completionOpen);
  editor->SetComposition(L"x", 1, 0);
  ASSERT_TRUE(editor->HasComposition());
  ASSERT_TRUE(editor->completionOpen);
  editor->OnLostFocus();
  EXPECT_EQ(editor->pointerPressed, 0);
  EXPECT_EQ(editor->completionOpen, 0);
  EXPECT_FALSE(editor->HasComposition());
  editor->SetHeadlessHost(nullptr);
  // ...and a vi command waiting for its motion.
  auto vi = MakeEditor(L"ab cd");
  vi->SetViMode(true);
  vi->OnChar(Char(L'd'));
  vi->OnLostFocus();
  vi->OnChar(Char(L'w'));
  EXPECT_EQ(vi->text, L"ab cd");
  EXPECT_EQ(vi->cursor, 3u);
}

}  // namespace
}  // namespace vx::ui
