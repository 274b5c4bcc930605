// The firmware editor's set-up for the card's assembly language.
#include "game/bench/card_editor_setup.h"

#include <string_view>
#include <vector>

#include "game/bench/card_language.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {

void ConfigureEditor(vx::ui::CodeEditor& editor, const tb::Mission* /*ticket*/) {
  editor.SetTokenizer(TokenizeCardLine);
  editor.SetLineCommentPrefix(L";");
  editor.SetBracketPairs(L"[", L"]");
  editor.SetAutoClosePairs(false);
  editor.SetTabWidth(8);
  editor.SetTabInsertsSpaces(true);
  // The bench draws its own gutter of line numbers.
  editor.SetShowLineNumbers(false);
  editor.SetHighlightCursorLine(true);
  editor.SetWordWrap(false);
  editor.SetFontZoomKeys(false);
  // The provider lives inside the editor, so the plain pointer never outlives it.
  vx::ui::CodeEditor* owner = &editor;
  editor.SetCompletionProvider([owner](std::wstring_view prefix) -> std::vector<vx::ui::CompletionItem> {
    return CompleteCardWord(prefix, owner->text);
  });
}

}  // namespace Vesk
