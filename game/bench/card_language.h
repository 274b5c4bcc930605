// The card's assembly language for the firmware editor: the line tokenizer
// that colours mnemonics, registers, numbers, literals, comments and labels,
// and the completion list of mnemonics, registers and the text's labels.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/code_editor/editor_types.h"

namespace Vesk {

// Token kinds of the runs, as the editor colours them.
enum class CardToken : std::uint8_t {
  Other = 0,        // any other single character
  Mnemonic = 1,     // an instruction in the mnemonic position
  Register = 2,     // a register name in operand position
  Number = 4,       // "$1F", "%1010", "0x1F", "-5"
  Character = 6,    // a character literal, "'a'"
  Comment = 7,      // from ";" to the end of the line
  Separator = 8,    // "," or ":"
  Bracket = 9,      // "[" or "]"
  Definition = 10,  // a label definition with its colon, or "def"
  Name = 11,        // any other identifier
};

// Appends the runs of one line (UTF-16 units) to `runs` and returns `state`
// unchanged: no construct spans lines. Every run lies inside the line.
std::uint32_t TokenizeCardLine(std::wstring_view line, std::uint32_t state, std::vector<vx::ui::TokenRun>& runs);

// The completions of `prefix` (the word before the cursor) in the editor
// text `text`: the mnemonics with their syntax, then the registers, then the
// labels defined in `text` in text order (each definition once). A name
// matches when it is longer than the prefix and starts with it, ignoring
// case. An empty prefix gives nothing.
std::vector<vx::ui::CompletionItem> CompleteCardWord(std::wstring_view prefix, std::wstring_view text);

}  // namespace Vesk
