// vi mode driven the way a window drives the editor: every key-down goes to
// OnKeyDown and its translated character (if any) to OnChar. Covers the
// routing of keys and characters to the interpreter, Escape with the
// completion list, Ctrl+R, completions accepted in Insert mode and repeated
// with ".", and the tables that stay in charge when vi mode cannot act.
#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/toolkit/code_editor/vi_fixture.h"

namespace vx::ui {
namespace {

using testing::Char;
using testing::Key;
using testing::MakeEditor;
using testing::MakeViEditor;
using testing::ModeOf;
using ViMode = CodeEditor::ViMode;

constexpr std::uint32_t kCtrl = kModCtrl;

// One key-down followed by the character the window translates from it (0
// for keys without one). Returns what OnKeyDown answered.
bool Stroke(CodeEditor& editor, KeyEvent key, wchar_t character = 0) {
  bool consumed = editor.OnKeyDown(key);
  if (character != 0) {
    KeyEvent typed = Char(character);
    typed.modifiers = key.modifiers;
    editor.OnChar(typed);
  }
  return consumed;
}

// Types text as key-downs and characters: letters and digits come with
// their virtual-key codes, other characters with none.
void TypeKeys(CodeEditor& editor, std::wstring_view keys) {
  for (wchar_t unit : keys) {
    std::uint32_t code = 0;
    if ((unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9')) {
      code = static_cast<std::uint32_t>(std::towupper(unit));
    }
    Stroke(editor, Key(code), unit);
  }
}

void Escape(CodeEditor& editor) { Stroke(editor, Key(27), L'\x1b'); }

std::vector<CompletionItem> Mnemonics(std::wstring_view prefix) {
  std::vector<CompletionItem> items;
  for (const wchar_t* word : {L"load", L"lower", L"loop"}) {
    std::wstring_view name(word);
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) items.push_back({word, L"op", 1});
  }
  return items;
}

// A vi editor that offers the words above as completions.
std::shared_ptr<CodeEditor> CompletingViEditor(const std::wstring& text) {
  auto editor = MakeViEditor(text);
  editor->SetCompletionProvider(Mnemonics);
  return editor;
}

TEST(EditorViKeys, LettersReachTheInterpreterAsCharacters) {
  auto editor = MakeViEditor(L"foo bar\nbaz", 4);
  // A letter's key-down is left for its character.
  EXPECT_FALSE(editor->OnKeyDown(Key('D')));
  EXPECT_TRUE(editor->OnChar(Char(L'd')));
  Stroke(*editor, Key('W'), L'w');
  EXPECT_EQ(editor->text, L"foo \nbaz");
  EXPECT_EQ(editor->cursor, 3u);
  EXPECT_EQ(editor->viState.registerText, L"bar");
  EXPECT_EQ(ModeOf(*editor), ViMode::Normal);
  // Control characters are swallowed without effect, also DEL.
  EXPECT_TRUE(editor->OnChar(Char(L'\x01')));
  EXPECT_TRUE(editor->OnChar(Char(0x7F)));
  EXPECT_EQ(editor->text, L"foo \nbaz");
}

TEST(EditorViKeys, EditingAndMovementKeysAreTranslated) {
  struct Case {
    const char* name;
    std::wstring text;
    std::uint64_t cursor;
    std::wstring keys;  // typed first, as key-downs and characters
    KeyEvent key;
    std::wstring expected_text;
    std::uint64_t expected_cursor;
  };
  const std::vector<Case> cases = {
      {"right", L"abc", 0, L"", Key(39), L"abc", 1},
      {"left", L"abc", 2, L"", Key(37), L"abc", 1},
      {"left stops at the line start", L"ab\ncd", 3, L"", Key(37), L"ab\ncd", 3},
      {"delete on the last character", L"abc", 2, L"", Key(46), L"ab", 1},
      {"alt+down moves the line, not the cursor", L"a\nb", 0, L"", Key(40, kModAlt), L"b\na", 2},
      {"down", L"abc\ndef", 1, L"", Key(40), L"abc\ndef", 5},
      {"up", L"abc\ndef", 5, L"", Key(38), L"abc\ndef", 1},
      {"end on the last character", L"abc", 0, L"", Key(35), L"abc", 2},
      {"home", L"  abc", 4, L"", Key(36), L"  abc", 0},
      {"delete acts as x", L"abc", 1, L"", Key(46), L"ac", 1},
      {"shift+right still moves", L"abc", 0, L"", Key(39, kModShift), L"abc", 1},
      {"backspace in Insert mode", L"abc", 2, L"i", Key(8), L"ac", 1},
      {"enter in Insert mode", L"ab", 1, L"i", Key(13), L"a\nb", 2},
      {"delete in Insert mode", L"abc", 1, L"i", Key(46), L"ac", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto editor = MakeViEditor(c.text, c.cursor);
    TypeKeys(*editor, c.keys);
    EXPECT_TRUE(editor->OnKeyDown(c.key));
    EXPECT_EQ(editor->text, c.expected_text);
    EXPECT_EQ(editor->cursor, c.expected_cursor);
  }
}

TEST(EditorViKeys, TabInInsertModeTypesOneTab) {
  auto editor = MakeViEditor(L"ab", 1);
  testing::UseGameSettings(*editor);  // spaces for Tab outside vi mode
  TypeKeys(*editor, L"i");
  EXPECT_TRUE(Stroke(*editor, Key(9), L'\t'));
  EXPECT_EQ(editor->text, L"a\tb");
  EXPECT_EQ(editor->cursor, 2u);
}

TEST(EditorViKeys, EscapeLeavesInsertAndClosesTheList) {
  auto editor = CompletingViEditor(L"x");
  TypeKeys(*editor, L"il");
  EXPECT_FALSE(editor->completionOpen);
  TypeKeys(*editor, L"o");
  ASSERT_TRUE(editor->completionOpen);
  EXPECT_EQ(editor->completionStart, 0u);
  EXPECT_EQ(ModeOf(*editor), ViMode::Insert);
  EXPECT_TRUE(Stroke(*editor, Key(27), L'\x1b'));
  EXPECT_FALSE(editor->completionOpen);
  EXPECT_EQ(ModeOf(*editor), ViMode::Normal);
  EXPECT_EQ(editor->text, L"lox");
  EXPECT_EQ(editor->cursor, 1u);
}

TEST(EditorViKeys, BackspaceBelowTwoUnitsClosesTheList) {
  auto editor = CompletingViEditor(L"");
  TypeKeys(*editor, L"ilo");
  ASSERT_TRUE(editor->completionOpen);
  // In Insert mode Backspace is the interpreter's, and the list follows.
  Stroke(*editor, Key(8), L'\b');
  EXPECT_EQ(editor->text, L"l");
  EXPECT_FALSE(editor->completionOpen);
}

TEST(EditorViKeys, CtrlSpaceOpensTheListWithoutTypingItsSpace) {
  auto editor = CompletingViEditor(L"l");
  TypeKeys(*editor, L"A");
  EXPECT_TRUE(Stroke(*editor, Key(32, kCtrl), L' '));
  EXPECT_TRUE(editor->completionOpen);
  EXPECT_EQ(editor->text, L"l");
  // A space typed on its own is text again.
  TypeKeys(*editor, L" ");
  EXPECT_EQ(editor->text, L"l ");
  EXPECT_FALSE(editor->completionOpen);
}

TEST(EditorViKeys, CtrlRRedoesAndCtrlDPagesOutsideInsertMode) {
  auto editor = MakeViEditor(L"abc");
  TypeKeys(*editor, L"xu");
  EXPECT_EQ(editor->text, L"abc");
  Stroke(*editor, Key('E', kCtrl), L'\x05');  // a Ctrl key of no vi meaning redoes nothing
  EXPECT_EQ(editor->text, L"abc");
  EXPECT_TRUE(Stroke(*editor, Key('R', kCtrl), L'\x12'));
  EXPECT_EQ(editor->text, L"bc");
  // The second Ctrl bit counts as Ctrl for vi mode's keys.
  TypeKeys(*editor, L"xu");
  EXPECT_TRUE(editor->OnKeyDown(Key('R', 8)));
  EXPECT_EQ(editor->text, L"c");

  std::wstring lines;
  for (int i = 0; i < 30; ++i) lines += L"line\n";
  auto pager = MakeViEditor(lines);
  EXPECT_TRUE(Stroke(*pager, Key('D', kCtrl), L'\x04'));
  EXPECT_EQ(pager->LineOfIndex(pager->cursor), 12);
  EXPECT_TRUE(Stroke(*pager, Key('U', kCtrl), L'\x15'));
  EXPECT_EQ(pager->cursor, 0u);

  // In Insert mode Ctrl+R is not the interpreter's: nothing is redone.
  auto inserting = MakeViEditor(L"abc");
  TypeKeys(*inserting, L"xu");
  TypeKeys(*inserting, L"i");
  EXPECT_FALSE(Stroke(*inserting, Key('R', kCtrl), L'\x12'));
  EXPECT_EQ(inserting->text, L"abc");
}

TEST(EditorViKeys, AnAcceptedCompletionIsRepeatedByDot) {
  auto editor = CompletingViEditor(L"x");
  TypeKeys(*editor, L"A lo");
  ASSERT_TRUE(editor->completionOpen);
  ASSERT_EQ(editor->completionItems.size(), 3u);
  // Enter accepts the selected item; its translated character is ignored.
  EXPECT_TRUE(Stroke(*editor, Key(13), L'\r'));
  EXPECT_EQ(editor->text, L"x load");
  EXPECT_FALSE(editor->completionOpen);
  Escape(*editor);
  EXPECT_EQ(ModeOf(*editor), ViMode::Normal);
  TypeKeys(*editor, L".");
  EXPECT_EQ(editor->text, L"x load load");
  EXPECT_EQ(ModeOf(*editor), ViMode::Normal);
  // Tab accepts too, and its character does not type a tab after it.
  TypeKeys(*editor, L"olo");
  ASSERT_TRUE(editor->completionOpen);
  Stroke(*editor, Key(40));  // the list keeps Down in Insert mode
  EXPECT_EQ(editor->completionSelected, 1);
  EXPECT_TRUE(Stroke(*editor, Key(9), L'\t'));
  EXPECT_EQ(editor->text, L"x load load\nlower");
}

TEST(EditorViKeys, ACtrlCommandInAnInsertionStartsANewUndoStep) {
  auto editor = MakeViEditor(L"z");
  TypeKeys(*editor, L"ia");
  // Ctrl+L selects the line outside the interpreter; what is typed next is
  // a step of its own.
  Stroke(*editor, Key('L', kCtrl));
  TypeKeys(*editor, L"b");
  EXPECT_EQ(editor->text, L"b");
  Escape(*editor);
  TypeKeys(*editor, L"u");
  EXPECT_EQ(editor->text, L"az");
}

TEST(EditorViKeys, WithViOffTheKeyTablesAndTypingStay) {
  auto editor = MakeViEditor(L"ab", 1);
  editor->SetViMode(false);
  TypeKeys(*editor, L"dw");
  EXPECT_EQ(editor->text, L"adwb");
  EXPECT_FALSE(editor->OnKeyDown(Key(27)));
  EXPECT_TRUE(Stroke(*editor, Key(13), L'\r'));
  EXPECT_EQ(editor->text, L"adw\nb");
  EXPECT_FALSE(editor->OnKeyDown(Key('R', kCtrl)));
  EXPECT_TRUE(editor->OnKeyDown(Key('A', kCtrl)));
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 5u);
}

TEST(EditorViKeys, ReadOnlyOrAnOpenFindBarBypassesTheInterpreter) {
  auto locked = MakeViEditor(L"ab", 1);
  locked->SetReadOnly(true);
  EXPECT_TRUE(locked->OnKeyDown(Key(46)));  // the plain table consumes it
  EXPECT_FALSE(locked->OnChar(Char(L'x')));
  EXPECT_TRUE(locked->OnChar(Char(L'\x01')));
  EXPECT_EQ(locked->text, L"ab");

  auto finding = MakeViEditor(L"ab ab", 0);
  finding->OpenFind(false);
  TypeKeys(*finding, L"ab");
  EXPECT_EQ(finding->findQuery, L"ab");
  EXPECT_EQ(finding->text, L"ab ab");
  EXPECT_EQ(ModeOf(*finding), ViMode::Normal);
  // Backspace edits the query, not the document under vi.
  EXPECT_TRUE(finding->OnKeyDown(Key(8)));
  EXPECT_EQ(finding->findQuery, L"a");
  EXPECT_EQ(finding->cursor, 0u);
}

}  // namespace
}  // namespace vx::ui
