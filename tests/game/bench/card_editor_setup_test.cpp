// The firmware editor's set-up: every option it sets read back from a real
// editor, the same for every ticket, and the installed tokenizer and
// completion list working on the editor's current text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/tickets/mission.h"
#include "game/bench/card_editor_setup.h"
#include "game/bench/card_language.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {
namespace {

using vx::ui::CodeEditor;
using vx::ui::CompletionItem;
using vx::ui::TokenRun;

// An editor whose options all differ from the card language's set-up.
CodeEditor& Unconfigured(CodeEditor& editor) {
  editor.SetTabInsertsSpaces(false);
  editor.SetHighlightCursorLine(false);
  editor.SetWordWrap(true);
  editor.SetTabWidth(2);
  return editor;
}

void ExpectCardLanguageSetUp(CodeEditor& editor) {
  ASSERT_TRUE(editor.tokenizer);
  std::vector<TokenRun> installed;
  std::vector<TokenRun> direct;
  const std::wstring line = L"loop: mov [b], 'x' ; keep";
  EXPECT_EQ(editor.tokenizer(line, 9u, installed), 9u);
  TokenizeCardLine(line, 9u, direct);
  ASSERT_EQ(installed.size(), direct.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(installed[i].start, direct[i].start);
    EXPECT_EQ(installed[i].length, direct[i].length);
    EXPECT_EQ(installed[i].kind, direct[i].kind);
  }
  EXPECT_EQ(editor.lineCommentPrefix, L";");
  EXPECT_EQ(editor.openBrackets, L"[");
  EXPECT_EQ(editor.closeBrackets, L"]");
  EXPECT_EQ(editor.autoClosePairs, 0);
  EXPECT_EQ(editor.tabWidth, 8);
  EXPECT_EQ(editor.insertSpaces, 1);
  EXPECT_EQ(editor.showLineNumbers, 0);
  EXPECT_EQ(editor.highlightCurrentLine, 1);
  EXPECT_EQ(editor.wordWrap, 0);
  EXPECT_EQ(editor.zoomShortcuts, 0);
  EXPECT_TRUE(editor.completionProvider);
}

TEST(ConfigureEditor, SetsEveryOptionTheSameForAnyTicket) {
  CodeEditor without_ticket;
  ConfigureEditor(Unconfigured(without_ticket), nullptr);
  ExpectCardLanguageSetUp(without_ticket);

  tb::Mission ticket;
  ticket.id = "1-02-loopback";
  ticket.shift = 2;
  CodeEditor with_ticket;
  ConfigureEditor(Unconfigured(with_ticket), &ticket);
  ExpectCardLanguageSetUp(with_ticket);
}

TEST(ConfigureEditor, CompletionsComeFromTheCurrentText) {
  CodeEditor editor;
  ConfigureEditor(editor, nullptr);
  editor.SetText(L"copy: nop\n", vx::ui::TextNotify::kSilent);
  std::vector<CompletionItem> items = editor.completionProvider(L"co");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, L"copy");
  EXPECT_EQ(items[0].kind, 11);

  // Typing two word characters opens the list from the text as it now is.
  editor.SetText(L"count: nop\n", vx::ui::TextNotify::kSilent);
  editor.SetSelection(11, 11);
  for (wchar_t c : std::wstring(L"co")) editor.OnChar({.virtual_key = 0, .character = c, .modifiers = 0});
  ASSERT_TRUE(editor.completionOpen);
  ASSERT_EQ(editor.completionItems.size(), 1u);
  EXPECT_EQ(editor.completionItems[0].label, L"count");
  EXPECT_EQ(editor.completionStart, 11u);
}

}  // namespace
}  // namespace Vesk
