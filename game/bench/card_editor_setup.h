// The firmware editor's set-up for the card's assembly language: comment and
// bracket characters, tabs, gutter, wrapping and key options, the line
// tokenizer and the completion list of mnemonics, registers and labels.
#pragma once

namespace tb {
struct Mission;
}

namespace vx::ui {
class CodeEditor;
}

namespace Vesk {

// Configures `editor` for the card language. The same configuration serves
// every ticket (`ticket` may be null and does not change it). The installed
// completion provider reads the editor's own text, so it must stay owned by
// `editor` (the editor holds it; replacing it drops the pointer).
void ConfigureEditor(vx::ui::CodeEditor& editor, const tb::Mission* ticket);

}  // namespace Vesk
