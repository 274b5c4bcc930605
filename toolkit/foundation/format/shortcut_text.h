// Keyboard shortcut text: reading "Ctrl+Shift+K"-style text into a key chord,
// writing a chord for display, and rewriting modifier names inside any text
// for the naming convention in force. Key codes are Windows virtual-key codes;
// modifier bits are 1 Ctrl, 2 Shift, 4 Alt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::ui {

struct KeyChord {
  std::uint32_t key = 0;        // virtual-key code; 0 means no key
  std::uint32_t modifiers = 0;  // 1 Ctrl, 2 Shift, 4 Alt
};

// How modifier names are written. Any value other than CmdOption behaves as
// CtrlAlt.
enum class ShortcutConvention : std::uint32_t {
  CtrlAlt = 0,    // "Ctrl+", "Alt+"
  CmdOption = 1,  // "Cmd+", "Option+"
};

// The convention in force: always CtrlAlt.
ShortcutConvention ShortcutPlatform();

// Reads shortcut text, case and whitespace ignored:
//   shortcut = "" | token { "+" token }
//   token    = modifier | key
//   modifier = "ctrl" | "control" | "cmd" | "command" | "shift" | "alt" | "option"
//   key      = letter | digit | "f" number (1..24) | "numpad" digit | key name
//            | "" before a "+" that ends the text (the "+" key)
// Modifiers may repeat and may follow the key; exactly one key is allowed.
// An empty or all-whitespace text gives the empty chord (key 0).
std::optional<KeyChord> ParseShortcut(std::wstring_view text);

// Display text: the modifiers in the order Ctrl, Shift, Alt ("Cmd+" and
// "Option+" in the CmdOption convention), then the key ("F5", "Numpad 7",
// "Page Up", "A", ...; "?" for a key without a text). Key 0 gives "".
std::wstring FormatKeyChord(KeyChord chord,
                            ShortcutConvention convention = ShortcutConvention::CtrlAlt);

// The text with its modifier names ("Command+", "Cmd+", "Control+", "Ctrl+",
// "Option+", "Alt+") rewritten for the convention, case-sensitively.
std::wstring FormatShortcut(std::wstring_view text, ShortcutConvention convention);

// The fixed display text of a named key ("Backspace", "Page Up", "+", ...), or
// null for letters, digits, numpad digits, function keys and unknown keys.
const wchar_t* NamedKeyText(std::uint32_t virtual_key);

// True for Shift, Ctrl and Alt (16 to 18) and their left and right forms (160
// to 165): keys that cannot be a chord's key.
bool IsChordModifierKey(std::uint32_t virtual_key);

// The text lower-cased unit by unit with every whitespace unit removed.
std::wstring NormalizeShortcutText(std::wstring_view text);

// Replaces every occurrence of `pattern` in `text`, left to right, scanning on
// after each inserted replacement. An empty pattern changes nothing.
void ReplaceAll(std::wstring& text, std::wstring_view pattern, std::wstring_view replacement);

}  // namespace vx::ui
