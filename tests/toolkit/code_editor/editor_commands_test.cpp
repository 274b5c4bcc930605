// The editor's editing commands on text, cursor, selection and the headless
// clipboard: a table of cases (text, selection, settings, command -> text,
// selection, clipboard), then the rules a table cannot show (snapshots,
// the paste limit, typed pairs).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/ole.h"
#include "tests/toolkit/code_editor/editor_fixture.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"

namespace vx::ui {
namespace {

using testing::Char;
using testing::MakeEditor;
using testing::Type;
using testing::UseGameSettings;

// Empties the process's clipboard after each test.
class EditorCommands : public ::testing::Test {
 protected:
  // The clipboard outlives a single test, so text left by one would be there for the next one's
  // Paste. EmptyClipboard needs the clipboard open, and CloseClipboard must follow a successful
  // open; if opening fails, nothing is emptied and the test does not fail.
  void TearDown() override {
    if (win32::OpenClipboard(nullptr)) {
      win32::EmptyClipboard();
      win32::CloseClipboard();
    }
  }
};

// One row of the table. Positions are offsets into the text counted in wide characters, line feeds
// included: in "ab\ncd" offset 3 is the start of the second line. Equal anchor and cursor mean a
// caret without a selection.
struct CommandCase {
  const char* name;
  std::wstring text;
  // The anchor may lie behind the cursor, as in the move down row with 3 and 2, so a command has
  // to cope with a selection made backwards.
  std::uint64_t anchor;
  std::uint64_t cursor;
  // Runs on the new editor before the selection is set and before the command, so a row can rely
  // on its tab width and indent mode being in force.
  std::function<void(CodeEditor&)> settings;
  std::function<void(CodeEditor&)> command;
  std::wstring expected_text;
  std::uint64_t expected_anchor;
  std::uint64_t expected_cursor;
  // With nullopt the row neither prepares nor compares the clipboard, so what the command did to
  // it goes unnoticed.
  std::optional<std::wstring> clipboard;  // expected clipboard, when checked
};

// Keeps the settings MakeEditor gives, under which an opening bracket or quote gets its partner;
// the rows with UseGameSettings expect no pairing.
void Defaults(CodeEditor&) {}

// Soft tabs of width four. Backspace among leading spaces then removes a whole tab only from a tab
// stop: from column 8 it goes to 4, but from column 6 just to 5.
void SpacesOfFour(CodeEditor& editor) {
  editor.SetTabWidth(4);
  editor.insertSpaces = 1;
}

TEST_F(EditorCommands, CommandTable) {
  // One character outside the 16-bit range, stored as two units, so "a" + smile has length 3. It
  // is joined to other text with + because a hex escape takes in every hex digit after it: a "b"
  // written directly behind \xDE00 would become part of the number.
  const std::wstring smile = L"\xD83D\xDE00";
  // Rows give text, anchor, cursor, settings, command, then the expected text, anchor, cursor and
  // clipboard. In the first row the caret at 3 stands between the brackets: Enter adds a line feed
  // and ten spaces, the line's two plus a tab width of eight, so the caret lands at 3 + 1 + 10 =
  // 14, and the closing bracket gets its own line with the old two spaces.
  const std::vector<CommandCase> cases = {
      {"enter between brackets", L"  []", 3, 3, UseGameSettings, [](CodeEditor& e) { e.InsertNewline(); },
       L"  [\n          \n  ]", 14, 14, std::nullopt},
      {"enter keeps the indentation", L"  ab", 3, 3, UseGameSettings, [](CodeEditor& e) { e.InsertNewline(); },
       L"  a\n  b", 6, 6, std::nullopt},
      {"enter inside the indentation copies all of it", L"    ab", 2, 2, Defaults,
       [](CodeEditor& e) { e.InsertNewline(); }, L"  \n      ab", 7, 7, std::nullopt},
      {"enter replaces the selection", L"abcd", 1, 3, Defaults, [](CodeEditor& e) { e.InsertNewline(); }, L"a\nd", 2,
       2, std::nullopt},
      {"enter before a closing bracket alone", L"a)", 1, 1, Defaults, [](CodeEditor& e) { e.InsertNewline(); },
       L"a\n)", 2, 2, std::nullopt},
      {"enter after an opening bracket alone", L"  [", 3, 3, UseGameSettings, [](CodeEditor& e) { e.InsertNewline(); },
       L"  [\n          ", 14, 14, std::nullopt},
      {"comment toggle over mixed lines", L"mov a\n\n; x", 0, 10, UseGameSettings,
       [](CodeEditor& e) { e.ToggleLineComment(); }, L"; mov a\n\n; ; x", 0, 10, std::nullopt},
      {"comment after the indentation", L"  mov", 0, 0, UseGameSettings,
       [](CodeEditor& e) { e.ToggleLineComment(); }, L"  ; mov", 0, 0, std::nullopt},
      {"uncomment removes prefix and space", L"  ; mov\n;x", 0, 9, UseGameSettings,
       [](CodeEditor& e) { e.ToggleLineComment(); }, L"  mov\nx", 0, 7, std::nullopt},
      {"uncomment across a blank line", L"; a\n\n; b", 0, 7, UseGameSettings,
       [](CodeEditor& e) { e.ToggleLineComment(); }, L"a\n\nb", 0, 4, std::nullopt},
      {"blank lines only: no change", L"  \n", 0, 3, UseGameSettings, [](CodeEditor& e) { e.ToggleLineComment(); },
       L"  \n", 0, 3, std::nullopt},
      {"soft tab backspace after 8 spaces", L"        x", 8, 8, SpacesOfFour,
       [](CodeEditor& e) { e.DeleteBackward(); }, L"    x", 4, 4, std::nullopt},
      {"backspace after 6 spaces", L"      x", 6, 6, SpacesOfFour, [](CodeEditor& e) { e.DeleteBackward(); },
       L"     x", 5, 5, std::nullopt},
      {"backspace after 8 spaces with tabs", L"        x", 8, 8,
       [](CodeEditor& e) {
         // The same width as SpacesOfFour but with tab characters as the indent, which shows that
         // the mode, not the width, decides: backspace at column 8 takes one space and leaves
         // seven.
         e.SetTabWidth(4);
         e.insertSpaces = 0;
       },
       [](CodeEditor& e) { e.DeleteBackward(); }, L"       x", 7, 7, std::nullopt},
      {"backspace at a line start joins the lines", L"ab\ncd", 3, 3, SpacesOfFour,
       [](CodeEditor& e) { e.DeleteBackward(); }, L"abcd", 2, 2, std::nullopt},
      {"backspace after a surrogate pair", L"a" + smile, 3, 3, Defaults, [](CodeEditor& e) { e.DeleteBackward(); },
       L"a", 1, 1, std::nullopt},
      {"delete before a surrogate pair", smile + L"b", 0, 0, Defaults, [](CodeEditor& e) { e.DeleteForward(); },
       L"b", 0, 0, std::nullopt},
      {"word backspace stops at a line feed", L"ab\ncd", 3, 3, Defaults,
       [](CodeEditor& e) { e.DeleteWordBackward(); }, L"ab\ncd", 3, 3, std::nullopt},
      {"word backspace", L"mov  ab", 7, 7, Defaults, [](CodeEditor& e) { e.DeleteWordBackward(); }, L"mov  ", 5, 5,
       std::nullopt},
      {"word delete", L"ab  cd", 0, 0, Defaults, [](CodeEditor& e) { e.DeleteWordForward(); }, L"cd", 0, 0,
       std::nullopt},
      {"word backspace takes the selection", L"ab cd", 1, 5, Defaults, [](CodeEditor& e) { e.DeleteWordBackward(); },
       L"a", 1, 1, std::nullopt},
      {"word delete takes the selection", L"ab cd", 0, 1, Defaults, [](CodeEditor& e) { e.DeleteWordForward(); },
       L"b cd", 0, 0, std::nullopt},
      {"delete takes the selection", L"abc", 0, 2, Defaults, [](CodeEditor& e) { e.DeleteForward(); }, L"c", 0, 0,
       std::nullopt},
      {"copy the caret's last line", L"ab\ncd", 4, 4, Defaults, [](CodeEditor& e) { e.Copy(); }, L"ab\ncd", 4, 4,
       L"cd\n"},
      {"copy a selection", L"ab\ncd", 1, 4, Defaults, [](CodeEditor& e) { e.Copy(); }, L"ab\ncd", 1, 4, L"b\nc"},
      {"cut the only line", L"abc", 1, 1, Defaults, [](CodeEditor& e) { e.Cut(); }, L"", 0, 0, L"abc\n"},
      {"cut the last of two lines", L"ab\ncd", 4, 4, Defaults, [](CodeEditor& e) { e.Cut(); }, L"ab", 2, 2,
       L"cd\n"},
      {"cut the first of two lines", L"ab\ncd", 1, 1, Defaults, [](CodeEditor& e) { e.Cut(); }, L"cd", 0, 0,
       L"ab\n"},
      {"cut a selection", L"abcd", 1, 3, Defaults, [](CodeEditor& e) { e.Cut(); }, L"ad", 1, 1, L"bc"},
      {"delete lines of a selection", L"a\nb\nc\n", 0, 3, Defaults, [](CodeEditor& e) { e.DeleteLines(); }, L"c\n",
       0, 0, std::nullopt},
      {"delete a middle line", L"a\nb\nc\n", 2, 2, Defaults, [](CodeEditor& e) { e.DeleteLines(); }, L"a\nc\n", 2, 2,
       std::nullopt},
      {"move down above a last line", L"a\nb\nc", 3, 2, Defaults, [](CodeEditor& e) { e.MoveLinesDown(); },
       L"a\nc\nb", 5, 4, std::nullopt},
      {"move up a last line", L"a\nb", 3, 3, Defaults, [](CodeEditor& e) { e.MoveLinesUp(); }, L"b\na", 1, 1,
       std::nullopt},
      {"move up two lines", L"a\nb\nc\n", 2, 5, Defaults, [](CodeEditor& e) { e.MoveLinesUp(); }, L"b\nc\na\n", 0,
       3, std::nullopt},
      {"duplicate keeps the column", L"abc\nx", 1, 1, Defaults, [](CodeEditor& e) { e.DuplicateLines(); },
       L"abc\nabc\nx", 5, 5, std::nullopt},
      {"duplicate a selection's lines", L"a\nb\nc", 0, 3, Defaults, [](CodeEditor& e) { e.DuplicateLines(); },
       L"a\nb\na\nb\nc", 7, 7, std::nullopt},
      {"indent skips empty lines", L"a\n\nb", 0, 4, SpacesOfFour, [](CodeEditor& e) { e.IndentLines(); },
       L"    a\n\n    b", 0, 12, std::nullopt},
      {"indent with tabs", L"a\nb", 0, 0, [](CodeEditor& e) { e.insertSpaces = 0; },
       [](CodeEditor& e) { e.IndentLines(); }, L"\ta\nb", 0, 2, std::nullopt},
      {"outdent removes only a tab", L"\t  a", 4, 4, Defaults, [](CodeEditor& e) { e.OutdentLines(); }, L"  a", 3,
       3, std::nullopt},
      {"outdent removes at most a tab width", L"      a\n  b", 0, 11, SpacesOfFour,
       [](CodeEditor& e) { e.OutdentLines(); }, L"  a\nb", 0, 5, std::nullopt},
      {"outdent a last line of blanks narrower than a tab", L"a\n  ", 4, 4, SpacesOfFour,
       [](CodeEditor& e) { e.OutdentLines(); }, L"a\n", 2, 2, std::nullopt},
      {"tab to the next stop", L"ab", 2, 2, UseGameSettings, [](CodeEditor& e) { e.InsertTab(); }, L"ab      ", 8,
       8, std::nullopt},
      {"tab after a tab character", L"\tx", 2, 2, SpacesOfFour, [](CodeEditor& e) { e.InsertTab(); }, L"\tx   ", 5,
       5, std::nullopt},
      {"closing bracket takes the partner's indentation", L"  [\n      ", 10, 10, UseGameSettings,
       [](CodeEditor& e) { e.TypeCharacter(L']'); }, L"  [\n  ]", 7, 7, std::nullopt},
      {"closing bracket after text stays", L"  [\n  x", 7, 7, UseGameSettings,
       [](CodeEditor& e) { e.TypeCharacter(L']'); }, L"  [\n  x]", 8, 8, std::nullopt},
      {"game settings add no pair", L"", 0, 0, UseGameSettings, [](CodeEditor& e) { e.TypeCharacter(L'['); }, L"[",
       1, 1, std::nullopt},
      {"pair before a space", L" ", 0, 0, Defaults, [](CodeEditor& e) { e.TypeCharacter(L'('); }, L"() ", 1, 1,
       std::nullopt},
      {"no pair before a word", L"x", 0, 0, Defaults, [](CodeEditor& e) { e.TypeCharacter(L'('); }, L"(x", 1, 1,
       std::nullopt},
      {"game settings type no bracket over", L"[]", 1, 1, UseGameSettings,
       [](CodeEditor& e) { e.TypeCharacter(L']'); }, L"[]]", 2, 2, std::nullopt},
      {"type over the closing half", L"()", 1, 1, Defaults, [](CodeEditor& e) { e.TypeCharacter(L')'); }, L"()", 2,
       2, std::nullopt},
      {"type over a quote", L"\"\"", 1, 1, Defaults, [](CodeEditor& e) { e.TypeCharacter(L'"'); }, L"\"\"", 2, 2,
       std::nullopt},
      {"no type-over of another character", L"(x", 1, 1, Defaults, [](CodeEditor& e) { e.TypeCharacter(L')'); },
       L"()x", 2, 2, std::nullopt},
      {"no type-over of a letter", L"ab", 1, 1, Defaults, [](CodeEditor& e) { e.TypeCharacter(L'b'); }, L"abb", 2, 2,
       std::nullopt},
      {"no type-over of a selection", L"()", 0, 1, Defaults, [](CodeEditor& e) { e.TypeCharacter(L')'); }, L"))", 1,
       1, std::nullopt},
      {"a closing bracket replaces the selection", L"xy", 0, 2, Defaults,
       [](CodeEditor& e) { e.TypeCharacter(L')'); }, L")", 1, 1, std::nullopt},
      {"a square bracket pairs with its own partner", L"", 0, 0, Defaults,
       [](CodeEditor& e) { e.TypeCharacter(L'['); }, L"[]", 1, 1, std::nullopt},
      {"quotes wrap a selection", L"ab", 0, 2, Defaults, [](CodeEditor& e) { e.TypeCharacter(L'"'); },
       L"\"ab\"", 1, 3, std::nullopt},
      {"select line", L"ab\ncd", 1, 1, Defaults, [](CodeEditor& e) { e.SelectLine(); }, L"ab\ncd", 0, 3,
       std::nullopt},
      {"select word", L"mov r1_x, 2", 6, 6, Defaults, [](CodeEditor& e) { e.SelectWordOrFindNext(); },
       L"mov r1_x, 2", 4, 8, std::nullopt},
  };
  // Each row gets a new editor, so undo history, settings and selection cannot pass from row to
  // row; only the clipboard is shared.
  for (const CommandCase& c : cases) {
    // Adds the row's name to any failure below, which would otherwise point at the same line for
    // every row.
    SCOPED_TRACE(c.name);
    auto editor = MakeEditor(c.text);
    c.settings(*editor);
    editor->SetSelection(c.anchor, c.cursor);
    // The marker replaces what an earlier row copied. Without it a Copy or Cut that did nothing
    // could still pass if the old contents happened to match.
    if (c.clipboard) {
      ASSERT_TRUE(vx::platform::SetClipboardText(L"untouched"));
    }
    c.command(*editor);
    EXPECT_EQ(editor->text, c.expected_text);
    // Anchor and cursor are compared separately, so a command that swaps them fails even with the
    // right range. Moving a line down past "c" and its line feed shifts 3 and 2 to 5 and 4. The
    // comment toggle rows keep their offsets up to the new length: 10 stays 10 in a text grown to
    // 14, and 9 becomes 7 when only 7 characters remain.
    EXPECT_EQ(editor->anchor, c.expected_anchor);
    EXPECT_EQ(editor->cursor, c.expected_cursor);
    if (c.clipboard) {
      // Copying or cutting without a selection takes the whole line and ends it with a line feed
      // even where the text has none: the last line "cd" arrives as "cd\n". A selection is copied
      // exactly as it stands.
      EXPECT_EQ(vx::platform::GetClipboardText(), c.clipboard);
    }
  }
}

TEST_F(EditorCommands, PasteNormalisesLineEnds) {
  // A CR LF pair becomes one line feed and a lone CR becomes one too. In "a\r\r\nb" the first CR
  // stands alone and the second belongs to the pair, which makes two line feeds, not one or three.
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"x\r\ny", L"[x\ny]"}, {L"\r", L"[\n]"}, {L"a\r\r\nb", L"[a\n\nb]"}};
  for (const auto& [clip, expected] : cases) {
    auto editor = MakeEditor(L"[]");
    editor->SetSelection(1, 1);
    ASSERT_TRUE(vx::platform::SetClipboardText(clip));
    editor->Paste();
    EXPECT_EQ(editor->text, expected);
    // The caret ends behind the pasted text, just before the closing bracket: "[x\ny]" has five
    // characters, so it stands at 4.
    EXPECT_EQ(editor->cursor, expected.size() - 1);
    // One undo must take back the whole paste, line ends included.
    editor->Undo();
    EXPECT_EQ(editor->text, L"[]");
  }
}

TEST_F(EditorCommands, PasteReplacesTheSelectionAndNeedsText) {
  auto editor = MakeEditor(L"abc");
  editor->SetSelection(0, 2);
  // Empty clipboard text must not count as a replacement: Paste would otherwise delete the
  // selected "ab" and leave an undo step.
  ASSERT_TRUE(vx::platform::SetClipboardText(L""));
  editor->Paste();
  EXPECT_EQ(editor->text, L"abc");
  EXPECT_FALSE(editor->CanUndo());
  ASSERT_TRUE(vx::platform::SetClipboardText(L"Z"));
  // The clipboard now holds usable text, so only the read-only flag can stop this paste.
  editor->readOnly = 1;
  editor->Paste();
  EXPECT_EQ(editor->text, L"abc");
  editor->readOnly = 0;
  // Neither refused paste touched the selection, so it still covers 0 to 2 and "Z" replaces "ab".
  editor->Paste();
  EXPECT_EQ(editor->text, L"Zc");
}

TEST_F(EditorCommands, PasteThatWouldPassTheSizeLimitIsRefused) {
  // 4 * 1024 * 1024 characters. The test works at the exact boundary, so this number has to change
  // together with the editor's limit.
  const std::size_t limit = 4194304;
  auto editor = MakeEditor(L"");
  // Fills the text to the limit. The CanUndo check below also relies on SetText leaving no undo
  // step behind.
  editor->SetText(std::wstring(limit, L'a'), TextNotify::kSilent);
  editor->SetSelection(0, 0);
  ASSERT_TRUE(vx::platform::SetClipboardText(L"bb"));
  editor->Paste();
  // The paste is refused as a whole: it is not cut to fit, and it takes no snapshot.
  EXPECT_EQ(editor->text.size(), limit);
  EXPECT_FALSE(editor->CanUndo());
  // Replacing as much as it adds keeps the length: allowed.
  editor->SetSelection(0, 2);
  // The check has to count the selection that goes away: limit - 2 + 2 is still the limit.
  editor->Paste();
  EXPECT_EQ(editor->text.size(), limit);
  EXPECT_EQ(editor->text.substr(0, 3), L"bba");
  EXPECT_TRUE(editor->CanUndo());
}

// None of these calls has anything to change. They share the checks at the end, so a snapshot
// taken by any one of them fails the test without saying which.
TEST_F(EditorCommands, MovesThatCannotMoveTakeNoSnapshot) {
  auto editor = MakeEditor(L"a\nb");
  editor->MoveLinesUp();
  // The end of the text, on the last line: there is no line below to swap with, and "b" has no
  // indentation to remove.
  editor->SetSelection(3, 3);
  editor->MoveLinesDown();
  editor->OutdentLines();
  editor->SetSelection(2, 2);
  editor->DeleteWordBackward();  // at a line start
  editor->SetSelection(1, 1);
  editor->DeleteWordForward();  // before a line feed
  // With an empty prefix there is nothing to insert or look for, so the toggle must leave the
  // lines alone.
  editor->SetLineCommentPrefix(L"");
  editor->ToggleLineComment();
  EXPECT_EQ(editor->text, L"a\nb");
  EXPECT_FALSE(editor->CanUndo());
}

TEST_F(EditorCommands, ReadOnlyChangesNothing) {
  auto editor = MakeEditor(L"a\nb");
  editor->SetSelection(0, 1);
  editor->readOnly = 1;
  // The text serves twice: Paste has something it could insert, so its silence comes from the
  // read-only flag, and a Cut that copied would overwrite it.
  ASSERT_TRUE(vx::platform::SetClipboardText(L"untouched"));
  // With a selection, then with a caret on either line.
  for (const auto& [anchor, cursor] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {1, 1}, {3, 3}}) {
    // Set again for each round. Offset 1 is on the first line and 3 on the second, so
    // MoveLinesDown and MoveLinesUp each get a caret from which they could move a line.
    editor->SetSelection(anchor, cursor);
    // The braced list needs one common pointer type, so it can only hold commands with the same
    // signature. TypeCharacter takes a character and returns a bool, and is therefore called on
    // its own after the loop.
    for (auto command : {&CodeEditor::Cut, &CodeEditor::Paste, &CodeEditor::DeleteSelection, &CodeEditor::DeleteLines,
                         &CodeEditor::DuplicateLines, &CodeEditor::MoveLinesDown, &CodeEditor::MoveLinesUp,
                         &CodeEditor::IndentLines,
                         &CodeEditor::OutdentLines, &CodeEditor::ToggleLineComment, &CodeEditor::DeleteBackward,
                         &CodeEditor::DeleteForward, &CodeEditor::DeleteWordBackward, &CodeEditor::DeleteWordForward,
                         &CodeEditor::InsertNewline}) {
      ((*editor).*command)();
    }
  }
  EXPECT_FALSE(editor->TypeCharacter(L'x'));
  EXPECT_EQ(editor->text, L"a\nb");
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_EQ(vx::platform::GetClipboardText(), L"untouched");  // a read-only cut copies nothing either
  // SetText still replaces the text while readOnly is set. The new line has four leading spaces,
  // which gives OutdentLines something to remove; "a\nb" had no indentation.
  editor->SetText(L"    a", TextNotify::kSilent);
  editor->OutdentLines();
  EXPECT_EQ(editor->text, L"    a");
}

TEST_F(EditorCommands, TypingJoinsOneUndoStepAndControlCharactersAreLeft) {
  auto editor = MakeEditor(L"");
  std::int64_t now = 1000;
  // The clock stands still at 1000, so no pause between keys can split the typing into several
  // undo steps, however slowly the test runs.
  editor->SetClock([&] { return now; });
  Type(*editor, L"ab");
  // A carriage return is refused and inserts nothing, while the tab below goes in as a character.
  // The single undo afterwards removes "ab" and the tab together, so the refused key does not
  // break the run.
  EXPECT_FALSE(editor->TypeCharacter(L'\r'));
  EXPECT_TRUE(editor->TypeCharacter(L'\t'));
  EXPECT_EQ(editor->text, L"ab\t");
  editor->Undo();
  EXPECT_EQ(editor->text, L"");
}

TEST_F(EditorCommands, ZoomStepsWithinTheLimits) {
  auto editor = MakeEditor(L"");
  // Starts just inside the upper limit, so that two steps would pass it; the result must be
  // exactly 32. The same is done from 9 towards the lower limit of 8.
  editor->SetFontSize(31);
  editor->ZoomIn();
  editor->ZoomIn();
  EXPECT_EQ(editor->fontSize, 32.0f);
  editor->SetFontSize(9);
  editor->ZoomOut();
  editor->ZoomOut();
  EXPECT_EQ(editor->fontSize, 8.0f);
  editor->ZoomReset();
  EXPECT_EQ(editor->fontSize, 0.0f);
  // Following the theme already: ResetFontSize does nothing, ZoomReset
  // still measures the font again.
  editor->metricsValid = 1;
  // Clears the flags left by the zooming above, so that those read afterwards come from the reset
  // calls alone.
  editor->ClearDirtyFlags(kDirtyAll);
  editor->ResetFontSize();
  EXPECT_EQ(editor->DirtyFlags(), 0u);
  editor->ZoomReset();
  EXPECT_EQ(editor->metricsValid, 0);
  EXPECT_NE(editor->DirtyFlags() & kDirtyMeasure, 0u);
}

// Going back from an offset must not stop inside a surrogate pair. The units are "a" at 0, the
// pair at 1 and 2, and a lone low surrogate at 3. From 3 the step goes over the pair to 1; from 4
// it also ends at 1, so the stray low half goes together with the pair before it. Offset 0 stays 0
// and does not wrap around.
TEST(EditorCodeUnits, PreviousCodeUnitBoundary) {
  const std::wstring text = L"a\xD83D\xDE00\xDC00";
  EXPECT_EQ(CodeEditor::PreviousCodeUnitBoundary(text, 0), 0u);
  EXPECT_EQ(CodeEditor::PreviousCodeUnitBoundary(text, 1), 0u);
  EXPECT_EQ(CodeEditor::PreviousCodeUnitBoundary(text, 3), 1u);
  EXPECT_EQ(CodeEditor::PreviousCodeUnitBoundary(text, 4), 1u);
}

// Without a completion provider typed words ask for no completions and the
// listener hears nothing.
TEST_F(EditorCommands, TypingWithoutAProviderOpensNoCompletions) {
  auto editor = MakeEditor(L"");
  int heard = 0;
  // Counts every call whatever its arguments, so even a notice with an empty list would fail the
  // test. It is set before the first key so that none is missed.
  editor->onCompletionChanged = [&](const std::vector<CompletionItem>&, int, bool) { ++heard; };
  for (const wchar_t c : {L'a', L'b', L'c'}) EXPECT_TRUE(editor->TypeCharacter(c));
  EXPECT_EQ(editor->text, L"abc");
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(editor->completionOpen);
}

}  // namespace
}  // namespace vx::ui
