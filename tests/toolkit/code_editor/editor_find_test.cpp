// The editor's find and replace (matching, the cap, next and previous,
// replace one and all, the bar's keys and typed characters) and its
// completion list (opening by typing, keys, acceptance, the listener).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"

namespace vx::ui {
namespace {

using testing::Char;
using testing::Key;
using testing::MakeEditor;
using testing::Type;
using testing::UseGameSettings;

std::vector<std::uint64_t> MatchStarts(CodeEditor& editor) {
  editor.RefreshFindMatches();
  std::vector<std::uint64_t> starts;
  for (const FindMatch& m : editor.findMatches) starts.push_back(m.start);
  return starts;
}

TEST(EditorFind, MatchesDoNotOverlapAndFoldCase) {
  struct Case {
    std::wstring text;
    std::wstring query;
    bool match_case;
    std::vector<std::uint64_t> starts;
  };
  const std::vector<Case> cases = {
      {L"aaaa", L"aa", false, {0, 2}},
      {L"aaa", L"aa", false, {0}},
      {L"Mov mov MOV", L"mov", false, {0, 4, 8}},
      {L"Mov mov MOV", L"mov", true, {4}},
      {L"\x00C4x \x00E4x", L"\x00E4X", false, {0, 3}},
      {L"ab", L"abc", false, {}},
      {L"ab", L"", false, {}},
  };
  for (const Case& c : cases) {
    auto editor = MakeEditor(c.text);
    editor->SetFindMatchCase(c.match_case);
    editor->SetFindQuery(c.query);
    EXPECT_EQ(MatchStarts(*editor), c.starts) << editor->text.size() << " " << c.match_case;
    EXPECT_EQ(editor->FindMatchCount(), static_cast<std::int32_t>(c.starts.size()));
  }
  // Switching the case rule after the query counts again.
  auto editor = MakeEditor(L"Mov mov");
  editor->SetFindQuery(L"mov");
  ASSERT_EQ(editor->FindMatchCount(), 2);
  editor->SetFindMatchCase(true);
  EXPECT_EQ(editor->FindMatchCount(), 1);
}

TEST(EditorFind, TheMatchListIsCapped) {
  auto editor = MakeEditor(std::wstring(150000, L'a'));
  editor->SetFindQuery(L"a");
  EXPECT_EQ(editor->FindMatchCount(), 100001);
}

TEST(EditorFind, NextAndPreviousWrapAround) {
  auto editor = MakeEditor(L"ab ab ab");
  editor->SetSelection(3, 3);
  editor->SetFindQuery(L"ab");
  EXPECT_EQ(editor->FindCurrentIndex(), 1);  // the first match at or after the cursor
  EXPECT_TRUE(editor->FindNext());  // at the cursor, nothing selected
  EXPECT_EQ(editor->anchor, 3u);
  EXPECT_EQ(editor->cursor, 5u);
  EXPECT_TRUE(editor->FindNext());
  EXPECT_EQ(editor->anchor, 6u);
  EXPECT_TRUE(editor->FindNext());
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->FindCurrentIndex(), 0);
  EXPECT_TRUE(editor->FindPrevious());
  EXPECT_EQ(editor->anchor, 6u);
  EXPECT_TRUE(editor->FindPrevious());
  EXPECT_EQ(editor->anchor, 3u);
  // A selection that starts at the cursor moves on past the match there.
  editor->SetSelection(5, 3);
  EXPECT_TRUE(editor->FindNext());
  EXPECT_EQ(editor->anchor, 6u);
  editor->SetFindQuery(L"zz");
  EXPECT_FALSE(editor->FindNext());
}

TEST(EditorFind, ReplaceAllWithTheQueryInsideTheReplacementEnds) {
  auto editor = MakeEditor(L"ab ab");
  editor->SetFindQuery(L"AB");
  editor->replaceText = L"xabx";
  editor->SetSelection(5, 5);
  EXPECT_EQ(editor->ReplaceAll(), 2);
  EXPECT_EQ(editor->text, L"xabx xabx");
  EXPECT_EQ(editor->cursor, 5u);
  editor->Undo();
  EXPECT_EQ(editor->text, L"ab ab");
  editor->readOnly = 1;
  EXPECT_EQ(editor->ReplaceAll(), 0);
}

TEST(EditorFind, EnterInTheReplacementFieldSelectsThenReplaces) {
  auto editor = MakeEditor(L"x ab ab");
  editor->OnKeyDown(Key('H', kModCtrl));
  ASSERT_TRUE(editor->findOpen && editor->replaceVisible);
  Type(*editor, L"ab");
  EXPECT_TRUE(editor->OnKeyDown(Key(9)));  // to the replacement field
  EXPECT_TRUE(editor->OnChar(Char(L'\t')));  // the Tab key's own character
  Type(*editor, L"c");
  EXPECT_EQ(editor->findQuery, L"ab");
  EXPECT_EQ(editor->replaceText, L"c");
  editor->OnKeyDown(Key(13));
  EXPECT_EQ(editor->text, L"x ab ab");
  EXPECT_EQ(editor->anchor, 2u);
  editor->OnKeyDown(Key(13));
  EXPECT_EQ(editor->text, L"x c ab");
  EXPECT_EQ(editor->anchor, 4u);
  EXPECT_EQ(editor->cursor, 6u);
  // Ctrl+Enter replaces every match.
  editor->OnKeyDown(Key(13, kModCtrl));
  EXPECT_EQ(editor->text, L"x c c");
}

TEST(EditorFind, TheBarTakesCharactersAndBackspace) {
  auto editor = MakeEditor(L"abc");
  editor->OnKeyDown(Key('F', kModCtrl));
  Type(*editor, L"bx");
  EXPECT_EQ(editor->FindMatchCount(), 0);
  EXPECT_TRUE(editor->OnKeyDown(Key(8)));
  EXPECT_EQ(editor->findQuery, L"b");
  EXPECT_EQ(editor->FindMatchCount(), 1);
  EXPECT_EQ(editor->text, L"abc");
  // Without a replacement row Tab reaches the document; a typed tab the query.
  EXPECT_TRUE(editor->OnKeyDown(Key(9)));
  EXPECT_TRUE(editor->OnChar(Char(L'\t')));
  EXPECT_EQ(editor->text, L"    abc");
  EXPECT_TRUE(editor->OnChar(Char(L'\t')));
  EXPECT_EQ(editor->findQuery, L"b\t");
  // Ctrl+Enter without the replacement row only finds.
  editor->SetFindQuery(L"b");
  editor->replaceText = L"Z";
  EXPECT_TRUE(editor->OnKeyDown(Key(13, kModCtrl)));
  EXPECT_EQ(editor->text, L"    abc");
  EXPECT_EQ(editor->anchor, 5u);
  // Backspace takes from the focused field only.
  editor->OnKeyDown(Key('H', kModCtrl));
  editor->OnKeyDown(Key(9));
  EXPECT_TRUE(editor->OnKeyDown(Key(8)));
  EXPECT_EQ(editor->replaceText, L"");
  EXPECT_EQ(editor->findQuery, L"b");
}

// The bar's and the list's key handlers answer only while they are open.
TEST(EditorFind, AClosedBarOrListTakesNoKeys) {
  auto editor = MakeEditor(L"abc");
  editor->SetFindQuery(L"bc");
  ASSERT_FALSE(editor->findOpen);
  EXPECT_FALSE(editor->HandleFindBarKey(Key(8)));
  EXPECT_EQ(editor->findQuery, L"bc");
  ASSERT_FALSE(editor->completionOpen);
  EXPECT_FALSE(editor->HandleCompletionKey(Key(27)));
}

TEST(EditorFind, ReplaceOneComparesTheSelectionWithTheQuery) {
  auto editor = MakeEditor(L"AB ab");
  editor->SetFindQuery(L"ab");
  editor->replaceText = L"xab";
  editor->SetSelection(0, 2);  // equal but for case
  editor->ReplaceCurrent();
  EXPECT_EQ(editor->text, L"xab ab");
  EXPECT_EQ(editor->anchor, 4u);  // then the next match, not the one inside the replacement
  EXPECT_EQ(editor->cursor, 6u);
  editor->Undo();
  EXPECT_EQ(editor->text, L"AB ab");
  editor->SetSelection(0, 1);  // not the query: only passed over
  editor->ReplaceCurrent();
  EXPECT_EQ(editor->text, L"AB ab");
  EXPECT_EQ(editor->anchor, 3u);
  editor->SetFindMatchCase(true);
  editor->SetSelection(0, 2);  // with case matched, "AB" is not the query
  editor->ReplaceCurrent();
  EXPECT_EQ(editor->text, L"AB ab");
  editor->SetFindMatchCase(false);
  editor->SetReadOnly(true);
  editor->SetSelection(0, 2);
  editor->ReplaceCurrent();
  EXPECT_EQ(editor->text, L"AB ab");
  EXPECT_EQ(editor->anchor, 0u);  // not even moved on
}

TEST(EditorFind, EscapeClosesAndOldMatchesReturnAfterAnEdit) {
  auto editor = MakeEditor(L"ab ab");
  editor->OnKeyDown(Key('F', kModCtrl));
  Type(*editor, L"ab");
  EXPECT_EQ(editor->findMatches.size(), 2u);
  // Escape hands the keyboard back to the editor itself.
  testing::FocusHost host;
  editor->SetHeadlessHost(&host);
  EXPECT_TRUE(editor->OnKeyDown(Key(27)));
  EXPECT_EQ(host.FocusedElement(), editor.get());
  editor->SetHeadlessHost(nullptr);
  EXPECT_FALSE(editor->findOpen);
  EXPECT_TRUE(editor->findMatches.empty());
  EXPECT_EQ(editor->findQuery, L"ab");
  editor->SetSelection(5, 5);
  Type(*editor, L" ab");
  EXPECT_EQ(MatchStarts(*editor), (std::vector<std::uint64_t>{0, 3, 6}));
}

TEST(EditorFind, ReopeningAfterEscapeCountsTheQueryAgain) {
  auto editor = MakeEditor(L"ab ab");
  editor->OnKeyDown(Key('F', kModCtrl));
  Type(*editor, L"ab");
  EXPECT_TRUE(editor->OnKeyDown(Key(27)));
  for (const wchar_t key : {L'H', L'F'}) {
    editor->OnKeyDown(Key(key, kModCtrl));
    EXPECT_EQ(editor->findMatches.size(), 2u) << "Ctrl+" << static_cast<char>(key);
    EXPECT_EQ(editor->findCurrent, 0);
    EXPECT_TRUE(editor->OnKeyDown(Key(27)));
  }
  // F3 with the bar closed counts again too, selects the match, tells the
  // owner and, with every match before the cursor, wraps to the first.
  int moves = 0;
  editor->onCursorMoved = [&](int, int) { ++moves; };
  editor->SetSelection(5, 5);
  moves = 0;
  EXPECT_TRUE(editor->OnKeyDown(Key(114)));
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->cursor, 2u);
  EXPECT_EQ(moves, 1);
  editor->SetSelection(5, 5);
  editor->SetFindQuery(L"b");
  EXPECT_EQ(editor->FindCurrentIndex(), 0);
}

TEST(EditorFind, NextScrollsTheMatchIntoView) {
  auto editor = MakeEditor(std::wstring(60, L'\n') + L"ab");
  editor->SetFindQuery(L"ab");
  ASSERT_EQ(editor->scrollY, 0);
  EXPECT_TRUE(editor->FindNext());
  EXPECT_GT(editor->scrollY, 0);
}

TEST(EditorFind, OpeningTakesAOneLineSelectionAsTheQuery) {
  auto editor = MakeEditor(L"ab\ncd");
  editor->SetSelection(0, 2);
  editor->OpenFind(false);
  EXPECT_EQ(editor->findQuery, L"ab");
  editor->SetSelection(0, 4);
  editor->OpenFind(true);
  EXPECT_EQ(editor->findQuery, L"ab");
  EXPECT_EQ(editor->SaveFindState().replaceVisible, 1);
  editor->SetFindMatchCase(true);
  EXPECT_EQ(editor->SaveFindState().matchCase, 1);
  // Opening again puts the focus back in the query field; the bar's strip
  // changes the text area, so the editor is laid out again.
  editor->OnKeyDown(Key(9));
  ASSERT_EQ(editor->findFocusReplace, 1);
  editor->ClearDirtyFlags(kDirtyAll);
  editor->OpenFind(true);
  EXPECT_EQ(editor->findFocusReplace, 0);
  EXPECT_NE(editor->DirtyFlags() & kDirtyArrange, 0u);
  // Closing forgets the matches.
  ASSERT_EQ(editor->FindMatchCount(), 1);
  editor->CloseFindBar();
  EXPECT_EQ(editor->FindMatchCount(), 0);
}

TEST(EditorFind, CtrlDSelectsTheWordThenFindsItsNextUse) {
  auto editor = MakeEditor(L"ld r1\nst r1");
  editor->SetSelection(4, 4);
  editor->OnKeyDown(Key('D', kModCtrl));
  EXPECT_EQ(editor->anchor, 3u);
  EXPECT_EQ(editor->cursor, 5u);
  editor->OnKeyDown(Key('D', kModCtrl));
  EXPECT_EQ(editor->findQuery, L"r1");
  EXPECT_EQ(editor->anchor, 9u);
  EXPECT_EQ(editor->cursor, 11u);
  EXPECT_FALSE(editor->findOpen);
  editor->OnKeyDown(Key(114, kModShift));
  EXPECT_EQ(editor->anchor, 3u);
}

TEST(EditorFind, RestoringStateRecomputesMatches) {
  auto editor = MakeEditor(L"Ab ab");
  editor->SetFindQuery(L"ab");
  ASSERT_EQ(editor->FindMatchCount(), 2);
  editor->ClearDirtyFlags(kDirtyAll);
  editor->RestoreFindState({.query = L"ab", .replacement = L"x", .open = 1, .replaceVisible = 0,
                            .focusReplace = 1, .matchCase = 1});
  EXPECT_EQ(editor->findFocusReplace, 0);
  EXPECT_EQ(MatchStarts(*editor), std::vector<std::uint64_t>{3});
  EXPECT_NE(editor->DirtyFlags() & kDirtyArrange, 0u);  // the bar's strip changes the text area
  // Both rows shown, the query focused: it stays focused.
  editor->RestoreFindState({.query = L"ab", .open = 1, .replaceVisible = 1, .focusReplace = 0});
  EXPECT_EQ(editor->findFocusReplace, 0);
}

TEST(EditorFind, ShiftEnterInTheQueryFindsBackward) {
  auto editor = MakeEditor(L"ab ab ab");
  editor->OnKeyDown(Key('F', kModCtrl));
  Type(*editor, L"ab");
  EXPECT_TRUE(editor->OnKeyDown(Key(13, kModShift)));
  EXPECT_EQ(editor->anchor, 6u);
}

std::vector<CompletionItem> Mnemonics(std::wstring_view prefix) {
  std::vector<CompletionItem> items;
  for (const wchar_t* word : {L"load", L"lower", L"loop", L"move"}) {
    if (std::wstring_view(word).substr(0, prefix.size()) == prefix) items.push_back({word, L"op", 1});
  }
  return items;
}

TEST(EditorCompletion, TwoWordCharactersOpenTheListAndEnterAccepts) {
  auto editor = MakeEditor(L"");
  UseGameSettings(*editor);
  editor->SetCompletionProvider(Mnemonics);
  Type(*editor, L"l");
  EXPECT_FALSE(editor->completionOpen);
  Type(*editor, L"o");
  ASSERT_TRUE(editor->completionOpen);
  EXPECT_EQ(editor->completionItems.size(), 3u);
  EXPECT_EQ(editor->completionStart, 0u);
  Type(*editor, L"w");  // refreshed while open
  EXPECT_EQ(editor->completionItems.size(), 1u);
  std::uint64_t revision = editor->revision;
  EXPECT_TRUE(editor->OnKeyDown(Key(13)));
  EXPECT_EQ(editor->text, L"lower");
  EXPECT_EQ(editor->revision, revision + 1);  // caches of the old text are dropped
  EXPECT_EQ(editor->cursor, 5u);
  EXPECT_FALSE(editor->completionOpen);
  editor->Undo();
  EXPECT_EQ(editor->text, L"low");
  // A non-word character closes the list.
  editor->TriggerCompletion();
  ASSERT_TRUE(editor->completionOpen);
  Type(*editor, L" ");
  EXPECT_FALSE(editor->completionOpen);
  // So does a closing bracket.
  Type(*editor, L"lo");
  ASSERT_TRUE(editor->completionOpen);
  Type(*editor, L"]");
  EXPECT_FALSE(editor->completionOpen);
  // A list opened on an empty prefix follows even one typed character.
  editor->SetText(L"", TextNotify::kSilent);
  editor->TriggerCompletion();
  ASSERT_EQ(editor->completionItems.size(), 4u);
  Type(*editor, L"m");
  EXPECT_EQ(editor->completionItems.size(), 1u);
  // A word at the text's start is the prefix from index 0.
  editor->SetText(L"loop", TextNotify::kSilent);
  editor->SetSelection(4, 4);
  editor->TriggerCompletion();
  EXPECT_EQ(editor->completionStart, 0u);
  EXPECT_EQ(editor->completionItems.size(), 1u);
}

TEST(EditorCompletion, KeysMoveTheSelectionOrDismiss) {
  auto editor = MakeEditor(L"lo");
  editor->SetSelection(2, 2);
  editor->SetCompletionProvider(Mnemonics);
  editor->TriggerCompletion();
  EXPECT_TRUE(editor->OnKeyDown(Key(40)));
  EXPECT_TRUE(editor->OnKeyDown(Key(40)));
  EXPECT_EQ(editor->completionSelected, 2);
  // Down on the last item dismisses and the key moves the cursor.
  EXPECT_TRUE(editor->OnKeyDown(Key(40)));
  EXPECT_FALSE(editor->completionOpen);
  editor->TriggerCompletion();
  EXPECT_TRUE(editor->OnKeyDown(Key(34)));
  EXPECT_EQ(editor->completionSelected, 2);
  // Home dismisses, then acts.
  EXPECT_TRUE(editor->OnKeyDown(Key(36)));
  EXPECT_FALSE(editor->completionOpen);
  EXPECT_EQ(editor->cursor, 0u);
  // Escape only closes; Tab accepts.
  editor->SetSelection(2, 2);
  editor->TriggerCompletion();
  EXPECT_TRUE(editor->OnKeyDown(Key(27)));
  EXPECT_FALSE(editor->completionOpen);
  EXPECT_EQ(editor->cursor, 2u);
  // Shift+Tab closes the list and reaches the document.
  editor->TriggerCompletion();
  EXPECT_TRUE(editor->OnKeyDown(Key(9, kModShift)));
  EXPECT_FALSE(editor->completionOpen);
  EXPECT_EQ(editor->text, L"lo");
  editor->TriggerCompletion();
  EXPECT_TRUE(editor->OnKeyDown(Key(9)));
  EXPECT_EQ(editor->text, L"load");
}

TEST(EditorCompletion, PageKeysMoveByTen) {
  auto editor = MakeEditor(L"x");
  editor->SetSelection(1, 1);
  editor->SetCompletionProvider([](std::wstring_view) { return std::vector<CompletionItem>(25, {L"xy", L"", 0}); });
  editor->TriggerCompletion();
  const std::vector<std::pair<std::uint32_t, std::int32_t>> steps = {
      {40, 1}, {34, 11}, {34, 21}, {34, 24}, {38, 23}, {33, 13}, {33, 3}, {33, 0}};
  for (const auto& [key, selected] : steps) {
    EXPECT_TRUE(editor->OnKeyDown(Key(key)));
    EXPECT_EQ(editor->completionSelected, selected) << key;
  }
  EXPECT_TRUE(editor->completionOpen);
  // Past either end a Page or Up key closes the list.
  for (const auto& [key, from] : std::vector<std::pair<std::uint32_t, std::int32_t>>{{33, 0}, {34, 24}, {38, 0}}) {
    editor->TriggerCompletion();
    editor->SetCompletionSelection(from);
    editor->OnKeyDown(Key(key));
    EXPECT_FALSE(editor->completionOpen) << key;
  }
}

TEST(EditorCompletion, AcceptingWithTheCursorBeforeTheStartEditsNothing) {
  auto editor = MakeEditor(L"x lo");
  editor->SetSelection(4, 4);
  editor->SetCompletionProvider(Mnemonics);
  editor->TriggerCompletion();
  ASSERT_EQ(editor->completionStart, 2u);
  // Backspace keeps the list open; the cursor then leaves the prefix.
  editor->OnKeyDown(Key(8));
  editor->OnKeyDown(Key(8));
  editor->OnKeyDown(Key(8));
  ASSERT_TRUE(editor->completionOpen);
  ASSERT_EQ(editor->cursor, 1u);
  EXPECT_FALSE(editor->AcceptCompletion());
  EXPECT_EQ(editor->text, L"x");
  EXPECT_FALSE(editor->completionOpen);
  // A start past a shortened text edits nothing either.
  editor->SetText(L"ab lo", TextNotify::kSilent);
  editor->SetSelection(5, 5);
  editor->TriggerCompletion();
  editor->SetSelection(0, 5);
  editor->OnKeyDown(Key(8));
  ASSERT_TRUE(editor->completionOpen);
  EXPECT_FALSE(editor->AcceptCompletion());
  EXPECT_EQ(editor->text, L"");
  // An open list whose items a host emptied accepts nothing.
  editor->SetText(L"ab", TextNotify::kSilent);
  editor->completionOpen = 1;
  editor->completionItems.clear();
  EXPECT_FALSE(editor->AcceptCompletion());
  EXPECT_EQ(editor->text, L"ab");
}

TEST(EditorCompletion, NoProviderOrNoAnswerClosesTheList) {
  auto editor = MakeEditor(L"lo zz");
  editor->SetSelection(2, 2);
  editor->SetCompletionProvider(Mnemonics);
  std::vector<bool> told;
  editor->SetCompletionListener([&](const std::vector<CompletionItem>&, int, bool open) { told.push_back(open); });
  editor->TriggerCompletion();
  ASSERT_TRUE(editor->completionOpen);
  editor->SetSelection(5, 5);  // "zz": no answer
  editor->TriggerCompletion();
  EXPECT_FALSE(editor->completionOpen);
  editor->SetSelection(2, 2);
  editor->TriggerCompletion();
  editor->SetCompletionProvider(nullptr);
  editor->TriggerCompletion();
  EXPECT_FALSE(editor->completionOpen);
  EXPECT_EQ(told, (std::vector<bool>{false, true, false, true, false}));
  // A list closed by a new text accepts nothing.
  editor->SetCompletionProvider(Mnemonics);
  editor->TriggerCompletion();
  editor->SetText(L"lo", TextNotify::kSilent);
  editor->SetSelection(2, 2);
  EXPECT_FALSE(editor->AcceptCompletion());
  EXPECT_EQ(editor->text, L"lo");
}

TEST(EditorCompletion, AListenerIsToldEveryChange) {
  auto editor = MakeEditor(L"lo");
  editor->SetSelection(2, 2);
  editor->SetCompletionProvider(Mnemonics);
  std::vector<std::pair<int, bool>> told;
  editor->SetCompletionListener(
      [&](const std::vector<CompletionItem>&, int selected, bool open) { told.push_back({selected, open}); });
  editor->TriggerCompletion();
  editor->OnKeyDown(Key(40));
  editor->OnKeyDown(Key(27));
  const std::vector<std::pair<int, bool>> expected = {{0, false}, {0, true}, {1, true}, {1, false}};
  EXPECT_EQ(told, expected);
}

TEST(EditorCompletion, ReadOnlyDoesNotStartTheList) {
  auto editor = MakeEditor(L"lo");
  editor->SetSelection(2, 2);
  editor->SetCompletionProvider(Mnemonics);
  editor->SetReadOnly(true);
  EXPECT_TRUE(editor->OnKeyDown(Key(32, kModCtrl)));
  EXPECT_FALSE(editor->completionOpen);
}

}  // namespace
}  // namespace vx::ui
