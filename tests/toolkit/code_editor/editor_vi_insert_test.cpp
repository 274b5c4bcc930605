// vi Insert mode (pairs, line breaks with indentation, deletions, cursor
// keys), Escape, the recording budget, undo grouping of a change and the "."
// repeat, including text committed by an input method.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/code_editor/vi_fixture.h"

namespace vx::ui::testing {
namespace {

using ViKey = CodeEditor::ViKey;
using ViMode = CodeEditor::ViMode;

struct InsertCase {
  const wchar_t* text;
  std::uint64_t cursor;
  bool autoPairs;
  const wchar_t* keys;  // after "i"
  const wchar_t* wantText;
  std::uint64_t wantCursor;
};

TEST(ViInsertTest, Keys) {
  const InsertCase cases[] = {
      {L"", 0, true, L"(", L"()", 1},
      {L"", 0, true, L"'", L"''", 1},
      {L"", 0, true, L"()", L"()", 2},                         // types over the partner
      {L"()", 1, true, L"\b", L"", 0},                         // deletes the pair
      {L"()", 1, false, L"\b", L")", 0},                       // without pairing: one unit
      {L"\"\"", 1, true, L"\b", L"\"", 0},                     // quotes are not deleted in pairs
      {L"a", 0, true, L"(", L"(a", 1},                         // before a letter: no partner
      {L"a b", 1, true, L"(", L"a() b", 2},                    // before a blank mid-text: a partner
      {L"\"", 0, true, L"\"", L"\"", 1},                       // over a quote
      {L"()", 1, true, L")x", L"()x", 3},                      // typing over leaves no selection
      {L"a", 0, true, L"a", L"aa", 1},                         // only quotes and closing brackets type over
      {L"(x", 1, true, L")", L"()x", 2},                       // and only their own twin
      {L"", 0, false, L"(", L"(", 1},
      {L"  {}", 3, true, L"\r", L"  {\n      \n  }", 10},
      {L"  {}", 3, false, L"\r", L"  {\n  }", 6},
      {L"    x", 2, true, L"\r", L"  \n    x", 5},             // indentation up to the cursor only
      {L"abcd", 0, true, L"\r", L"\nabcd", 1},                  // at the text's start
      {L"ab", 0, true, L"\t", L"\tab", 1},
      {L"ab\ncd", 3, true, L"\b", L"abcd", 2},
      {L"a\xD83D\xDE00", 3, true, L"\b", L"a", 1},             // a whole code point
      {L"ab", 0, true, L"\xE00A", L"b", 0},
      {L"\xD83D\xDE00" L"b", 0, true, L"\xE00A", L"b", 0},    // Delete: a whole code point
      {L"foo bar", 7, true, L"\xE00F", L"foo ", 4},
      {L"foo  ", 5, true, L"\xE00F", L"", 0},
      {L"a\nb", 2, true, L"\xE00F", L"ab", 1},            // at a line start: joins
      {L"ab", 0, true, L"\xE00F", L"ab", 0},               // at the text start: nothing
      {L"  foo", 4, true, L"\xE010", L"  o", 2},
      {L"  foo", 2, true, L"\xE010", L"foo", 0},
      {L"a\nb", 2, true, L"\xE010", L"ab", 1},             // at a line start: joins
      {L"abc", 0, true, L"\xE002\xE002x", L"abxc", 3},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "on " << ::testing::PrintToString(std::wstring(c.text)));
    auto editor = MakeViEditor(c.text, c.cursor);
    editor->SetAutoClosePairs(c.autoPairs);
    editor->HandleViInput(L'i');
    TypeVi(*editor, c.keys);
    EXPECT_EQ(editor->text, c.wantText);
    EXPECT_EQ(editor->cursor, c.wantCursor);
    EXPECT_EQ(ModeOf(*editor), ViMode::Insert);
  }
}

// A quote names no pair: Backspace after one takes that unit alone, whatever
// follows it, a NUL unit included.
TEST(ViInsertTest, BackspaceAfterAQuoteTakesOneUnitBeforeANul) {
  auto editor = MakeViEditor(std::wstring(L"'\0", 2), 1);
  editor->SetAutoClosePairs(true);
  editor->HandleViInput(L'i');
  TypeVi(*editor, L"\b");
  EXPECT_EQ(editor->text, std::wstring(1, L'\0'));
  EXPECT_EQ(editor->cursor, 0u);
}

TEST(ViInsertTest, SelectionIsReplaced) {
  auto editor = MakeViEditor(L"abcd", 1);
  editor->HandleViInput(L'i');
  editor->anchor = 3;
  editor->HandleViInput(L'(');
  EXPECT_EQ(editor->text, L"a(d");
  EXPECT_EQ(editor->cursor, 2u);
  // Backspace and Delete remove the selection alone.
  for (std::uint32_t key : {std::uint32_t{ViKey::Backspace}, std::uint32_t{ViKey::Delete}}) {
    editor = MakeViEditor(L"abcd", 1);
    editor->HandleViInput(L'i');
    editor->anchor = 3;
    editor->HandleViInput(key);
    EXPECT_EQ(editor->text, L"ad") << key;
  }
  // No partner either when a blank follows the selection.
  editor = MakeViEditor(L"ab cd", 2);
  editor->HandleViInput(L'i');
  editor->anchor = 0;
  editor->HandleViInput(L'(');
  EXPECT_EQ(editor->text, L"( cd");
}

TEST(ViInsertTest, EscapeStepsBackAndLeavesNoStickyColumn) {
  auto editor = MakeViEditor(L"  {}", 3);
  TypeVi(*editor, L"i\r");
  editor->HandleViInput(ViKey::Escape);
  EXPECT_EQ(editor->cursor, 9u);
  EXPECT_EQ(ModeOf(*editor), ViMode::Normal);

  editor = MakeViEditor(L"abc", 3);
  TypeVi(*editor, L"ad\x1b");
  EXPECT_EQ(editor->text, L"abcd");
  EXPECT_EQ(editor->cursor, 3u);
  editor = MakeViEditor(L"ab\ncd", 3);
  TypeVi(*editor, L"i\x1b");
  EXPECT_EQ(editor->cursor, 3u);  // at a line start: stays
  editor = MakeViEditor(L"ab\ncd", 2);  // Normal mode, the cursor put after the line's last character
  editor->HandleViInput(ViKey::Escape);
  EXPECT_EQ(editor->cursor, 1u);

  editor = MakeViEditor(L"0123456789\nabc\n0123456789", 8);
  editor->HandleViInput(L'i');
  editor->HandleViInput(ViKey::Down);
  EXPECT_EQ(editor->cursor, 13u);  // the short line's last character
  editor->HandleViInput(ViKey::Down);
  EXPECT_EQ(editor->cursor, 17u);  // column 2 kept, not 8
}

TEST(ViInsertTest, RepeatOfAnInsertion) {
  auto editor = MakeViEditor(L"xy", 1);
  TypeVi(*editor, L"iabcde\x1b");
  EXPECT_EQ(editor->text, L"xabcdey");
  EXPECT_EQ(editor->cursor, 5u);
  TypeVi(*editor, L"0.");
  EXPECT_EQ(editor->text, L"abcdexabcdey");
  EXPECT_EQ(editor->cursor, 4u);
  // "i" and Escape with no change leave the last change alone.
  TypeVi(*editor, L"i\x1b$.");
  EXPECT_EQ(editor->text, L"abcdexabcdeabcdey");
  // A change begun in Visual mode replays in Normal mode, where its typed
  // "." becomes a repeat inside the replay: that one does nothing.
  editor = MakeViEditor(L"abcdef");
  TypeVi(*editor, L"vlcx.\x1b" L"0.");
  EXPECT_EQ(editor->text, L".cdef");
}

TEST(ViInsertTest, ChangeWordThenRepeat) {
  auto editor = MakeViEditor(L"foo  bar");
  TypeVi(*editor, L"cwx\x1b");
  EXPECT_EQ(editor->text, L"x  bar");
  EXPECT_EQ(editor->cursor, 0u);
  TypeVi(*editor, L"w.");
  EXPECT_EQ(editor->text, L"x  x");
}

TEST(ViInsertTest, CountGivenToRepeatMultipliesTheRecordedCount) {
  auto editor = MakeViEditor(L"abcdefghij");
  TypeVi(*editor, L"3x");
  EXPECT_EQ(editor->text, L"defghij");
  TypeVi(*editor, L"2.");
  EXPECT_EQ(editor->text, L"j");
}

TEST(ViInsertTest, RepeatWithCountUndoesStepByStep) {
  auto editor = MakeViEditor(L"1\n2\n3\n4\n5");
  TypeVi(*editor, L"dd3.");
  EXPECT_EQ(editor->text, L"5");
  TypeVi(*editor, L"u");
  EXPECT_EQ(editor->text, L"4\n5");
  TypeVi(*editor, L"u");
  EXPECT_EQ(editor->text, L"3\n4\n5");
  TypeVi(*editor, L"u");
  EXPECT_EQ(editor->text, L"2\n3\n4\n5");
  TypeVi(*editor, L"u");
  EXPECT_EQ(editor->text, L"1\n2\n3\n4\n5");
}

TEST(ViInsertTest, InsertionUndoesAsOneStepAcrossPauses) {
  auto editor = MakeViEditor(L"z");
  std::int64_t now = 1000;
  editor->SetClock([&] { return now; });
  TypeVi(*editor, L"ia");
  now += 5000;
  TypeVi(*editor, L"b");
  now += 5000;
  TypeVi(*editor, L"c\x1b");
  EXPECT_EQ(editor->text, L"abcz");
  TypeVi(*editor, L"u");
  EXPECT_EQ(editor->text, L"z");
  EXPECT_FALSE(editor->CanUndo());
  // "cw" and its insertion are one step too.
  editor = MakeViEditor(L"foo bar");
  TypeVi(*editor, L"cwxy\x1bu");
  EXPECT_EQ(editor->text, L"foo bar");
  EXPECT_FALSE(editor->CanUndo());
}

TEST(ViInsertTest, RecordingBudget) {
  // "i" and 16382 keys and Escape fill the budget exactly: still repeatable.
  auto editor = MakeViEditor(L"");
  TypeVi(*editor, L"i" + std::wstring(16382, L'a') + L"\x1b");
  EXPECT_EQ(editor->viState.message, L"");
  EXPECT_EQ(editor->viState.lastChange.size(), 16384u);

  // One key more overflows it.
  editor = MakeViEditor(L"");
  TypeVi(*editor, L"i" + std::wstring(16383, L'a') + L"\x1b");
  EXPECT_EQ(editor->text.size(), 16383u);
  EXPECT_EQ(editor->viState.message, L"Repeat unavailable for this insertion");
  EXPECT_TRUE(editor->viState.lastChange.empty());
  editor->HandleViInput(ViKey::Escape);  // every Escape shows it again
  EXPECT_EQ(editor->viState.message, L"Repeat unavailable for this insertion");
  TypeVi(*editor, L".");
  EXPECT_EQ(editor->text.size(), 16383u);
  editor->HandleViInput(ViKey::Escape);  // "." began a fresh recording
  EXPECT_EQ(editor->viState.message, L"");

  // A committed text costs 64 plus 2 per unit: beside "i" and Escape,
  // 524192 units fill the budget exactly and one more overflows it.
  for (const std::size_t units : {524192u, 524193u}) {
    editor = MakeViEditor(L"");
    TypeVi(*editor, L"i");
    editor->CommitText(std::wstring(units, L'x'));
    editor->HandleViInput(ViKey::Escape);
    EXPECT_EQ(editor->viState.lastChange.size(), units == 524192u ? 3u : 0u) << units;
  }
  // The overflow drops the last change at once, and every further record is
  // refused until a new command begins.
  editor = MakeViEditor(L"ab");
  TypeVi(*editor, L"xi");
  editor->CommitText(std::wstring(524300, L'x'));
  EXPECT_TRUE(editor->viState.lastChange.empty());
  TypeVi(*editor, L"y");
  EXPECT_TRUE(editor->viState.recording.empty());
  // Switching vi mode turns the recording back on: Escape then shows nothing.
  editor->SetViMode(false);
  editor->SetViMode(true);
  editor->HandleViInput(ViKey::Escape);
  EXPECT_EQ(editor->viState.message, L"");
}

TEST(ViInsertTest, InputMethodCommitIsReplayed) {
  auto editor = MakeViEditor(L"abc");
  TypeVi(*editor, L"i");
  editor->CommitText(L"xy");
  EXPECT_EQ(editor->text, L"xyabc");
  ASSERT_EQ(editor->viState.recording.size(), 2u);
  EXPECT_EQ(editor->viState.recording[1].key, 0u);
  EXPECT_EQ(editor->viState.recording[1].text, L"xy");
  TypeVi(*editor, L"\x1b$.");
  EXPECT_EQ(editor->text, L"xyabxyc");
  EXPECT_EQ(editor->cursor, 5u);
  // The replay leaves the last change as it was, so "." repeats it again.
  TypeVi(*editor, L".");
  EXPECT_EQ(editor->text, L"xyabxxyyc");
}

TEST(ViInsertTest, ReplayPutsTheCursorWhereTheCommitLeftIt) {
  // "bb" committed before a "b": the change found starts after the first
  // "b", so the cursor rests inside the inserted units, not after them.
  auto editor = MakeViEditor(L"ab", 1);
  TypeVi(*editor, L"i");
  editor->CommitText(L"bb");
  EXPECT_EQ(editor->viState.recording.back().cursorAfter, 1);
  TypeVi(*editor, L"\x1b");
  EXPECT_EQ(editor->cursor, 2u);
  TypeVi(*editor, L".");
  EXPECT_EQ(editor->text, L"abbbbb");
  EXPECT_EQ(editor->cursor, 3u);
}

TEST(ViInsertTest, TextChangeRecordKeepsOffsetAndRemovedUnits) {
  auto editor = MakeViEditor(L"hello world", 5);
  editor->RecordViTextChange(L"hello world", L"heLP world", 5, 4);  // outside Insert mode: ignored
  EXPECT_TRUE(editor->viState.recording.empty());
  EXPECT_EQ(editor->viState.editCount, 0u);
  TypeVi(*editor, L"i");
  const std::size_t recorded = editor->viState.recording.size();
  editor->RecordViTextChange(L"hello world", L"hello world", 5, 5);  // no change: nothing recorded
  EXPECT_EQ(editor->viState.recording.size(), recorded);
  // An outside change that replaced "llo" before the cursor by "LP".
  editor->RecordViTextChange(L"hello world", L"heLP world", 5, 4);
  const CodeEditor::ViKeyRecord& record = editor->viState.recording.back();
  EXPECT_EQ(record.text, L"LP");
  EXPECT_EQ(record.offset, -3);
  EXPECT_EQ(record.removed, 3u);
  EXPECT_EQ(record.cursorAfter, 2);
  EXPECT_TRUE(editor->viState.changeStarted);
  EXPECT_EQ(editor->viState.editCount, 1u);
}

TEST(ViInsertTest, RepeatIsEmptyAfterResets) {
  auto editor = MakeViEditor(L"abc");
  TypeVi(*editor, L"x");
  editor->SetText(L"abc", TextNotify::kSilent);
  TypeVi(*editor, L".");
  EXPECT_EQ(editor->text, L"abc");
  TypeVi(*editor, L"x");
  editor->SetViMode(false);
  editor->SetViMode(true);
  TypeVi(*editor, L".");
  EXPECT_EQ(editor->text, L"bc");
}

}  // namespace
}  // namespace vx::ui::testing
