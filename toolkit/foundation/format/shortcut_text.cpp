// Keyboard shortcut text: the key table, the shortcut reader and the writers.
#include "toolkit/foundation/format/shortcut_text.h"

#include <cwctype>

#include "toolkit/foundation/format/text_units.h"

namespace vx::ui {
namespace {

// Reads shortcut text into a key chord and writes chords back as text, using constant tables that
// link names and virtual keys. ParseShortcut normalises its input, splits it at "+" and sorts each
// token with ModifierBit and then KeyFromToken. FormatKeyChord goes the other way and asks
// NamedKeyText for keys with a fixed name. FormatShortcut builds no chord: it only replaces
// modifier names in the text it is given. A key added to the display table needs a matching name
// in the reading table if its text is to be read back.
struct NamedKey {
  std::uint32_t key;
  const wchar_t* display;
};

// Each display text, lower-cased and without spaces, must be readable by ParseShortcut: "Page Up"
// becomes "pageup" in kKeyNames. "+" has no entry there and relies on the rule for a final plus.
constexpr NamedKey kNamedKeys[] = {
    {8, L"Backspace"},
    {9, L"Tab"},
    {13, L"Enter"},
    {27, L"Esc"},
    {32, L"Space"},
    {33, L"Page Up"},
    {34, L"Page Down"},
    {35, L"End"},
    {36, L"Home"},
    {37, L"Left"},
    {38, L"Up"},
    {39, L"Right"},
    {40, L"Down"},
    {46, L"Delete"},
    {106, L"Numpad *"},
    {107, L"Numpad Add"},
    {109, L"Numpad Subtract"},
    {110, L"Numpad ."},
    {111, L"Numpad /"},
    {178, L"Media Stop"},
    {179, L"Media Play/Pause"},
    {186, L";"},
    {187, L"+"},
    {188, L","},
    {189, L"-"},
    {190, L"."},
    {191, L"/"},
    {192, L"`"},
    {219, L"["},
    {220, L"\\"},
    {221, L"]"},
    {222, L"'"},
};

struct KeyName {
  std::wstring_view name;
  std::uint32_t key;
};

// Names of the keys that are not letters, digits, numpad digits or function
// keys, as they read after normalisation.
constexpr KeyName kKeyNames[] = {
    {L"backspace", 8},
    {L"tab", 9},
    {L"enter", 13},
    {L"esc", 27},
    {L"escape", 27},
    {L"space", 32},
    {L"pageup", 33},
    {L"pagedown", 34},
    {L"end", 35},
    {L"home", 36},
    {L"left", 37},
    {L"up", 38},
    {L"right", 39},
    {L"down", 40},
    {L"delete", 46},
    {L"del", 46},
    {L"numpadmultiply", 106},
    {L"numpad*", 106},
    {L"numpadadd", 107},
    {L"numpadsubtract", 109},
    {L"numpaddecimal", 110},
    {L"numpad.", 110},
    {L"numpaddivide", 111},
    {L"numpad/", 111},
    {L"mediastop", 178},
    {L"mediaplay/pause", 179},
    {L"mediaplaypause", 179},
    {L";", 186},
    {L"plus", 187},
    {L",", 188},
    {L"minus", 189},
    {L"-", 189},
    {L".", 190},
    {L"/", 191},
    {L"`", 192},
    {L"[", 219},
    {L"\\", 220},
    {L"]", 221},
    {L"'", 222},
};

struct ModifierName {
  std::wstring_view name;
  std::uint32_t bit;
};

// "cmd" and "ctrl" share a bit, so "Cmd+K" and "Ctrl+K" read as the same chord, and the writer
// chooses the name from the convention.
constexpr ModifierName kModifierNames[] = {
    {L"ctrl", 1},  {L"control", 1}, {L"cmd", 1},    {L"command", 1},
    {L"shift", 2}, {L"alt", 4},     {L"option", 4},
};

constexpr std::uint32_t kFirstFunctionKey = 112;  // F1; F24 is 135
constexpr std::uint32_t kFirstNumpadDigit = 96;   // Numpad 0; Numpad 9 is 105

// 0 can mean "not a modifier" because each table entry has a non-zero bit.
std::uint32_t ModifierBit(std::wstring_view token) {
  for (const ModifierName& m : kModifierNames) {
    if (m.name == token) return m.bit;
  }
  return 0;
}

// The number after "f" as the C library's base-10 long reader takes it: an
// optional sign, then digits up to the first non-digit; 0 when none follow.
// Only 1 to 24 matter, so larger values stop counting at 25.
long FunctionKeyNumber(std::wstring_view digits) {
  bool negative = false;
  if (!digits.empty() && (digits.front() == L'-' || digits.front() == L'+')) {
    negative = digits.front() == L'-';
    digits.remove_prefix(1);
  }
  long value = 0;
  for (const wchar_t unit : digits) {
    if (!format_internal::IsDecimalDigit(unit)) break;
    value = value * 10 + (unit - L'0');
    // From 25 the next digit gives at least 250 and is cut back to 25, so a long digit string
    // cannot overflow the value.
    if (value > 24) value = 25;
  }
  return negative ? -value : value;
}

// The virtual key of a non-modifier token, or 0 when the token names no key.
std::uint32_t KeyFromToken(std::wstring_view token) {
  // Letter keys have the code of the upper-case letter, while the token is lower-cased: "k" gives
  // 75.
  if (token.size() == 1 && token[0] >= L'a' && token[0] <= L'z') {
    return static_cast<std::uint32_t>(token[0] - L'a' + L'A');
  }
  if (token.size() == 1 && std::iswdigit(static_cast<wint_t>(token[0]))) {
    return static_cast<std::uint32_t>(token[0]);
  }
  // This branch takes each longer token that starts with "f", so a key name with that first letter
  // in kKeyNames would not be reached. "f5" gives 111 + 5 = 116.
  if (token.size() >= 2 && token[0] == L'f') {
    const long n = FunctionKeyNumber(token.substr(1));
    return n >= 1 && n <= 24 ? kFirstFunctionKey - 1 + static_cast<std::uint32_t>(n) : 0;
  }
  // "numpad*" also has 7 units; the digit test lets it fall through to the table.
  if (token.size() == 7 && token.starts_with(L"numpad") &&
      format_internal::IsDecimalDigit(token[6])) {
    return kFirstNumpadDigit + static_cast<std::uint32_t>(token[6] - L'0');
  }
  for (const KeyName& k : kKeyNames) {
    if (k.name == token) return k.key;
  }
  return 0;
}

}  // namespace

ShortcutConvention ShortcutPlatform() { return ShortcutConvention::CtrlAlt; }

std::optional<KeyChord> ParseShortcut(std::wstring_view text) {
  const std::wstring normalized = NormalizeShortcutText(text);
  const std::wstring_view all = normalized;
  KeyChord chord;
  if (all.empty()) return chord;
  std::size_t pos = 0;
  while (pos < all.size()) {
    const std::size_t plus = all.find(L'+', pos);
    std::wstring_view token = all.substr(pos, plus == std::wstring_view::npos ? plus : plus - pos);
    // In "ctrl++" the first plus ends "ctrl" and the second is the last unit with nothing before
    // it, so it is the key. An empty token elsewhere, as in "+a", names no key and is refused.
    if (token.empty() && plus == all.size() - 1) token = L"plus";
    pos = plus == std::wstring_view::npos ? all.size() : plus + 1;

    if (const std::uint32_t bit = ModifierBit(token)) {
      chord.modifiers |= bit;
      continue;
    }
    // Tested before the assignment, so a second key refuses the text and does not replace the
    // first.
    if (chord.key != 0) return std::nullopt;
    chord.key = KeyFromToken(token);
    if (chord.key == 0) return std::nullopt;
  }
  // Text made of modifiers only, such as "ctrl+shift", gets here with key 0 and is refused.
  if (chord.key == 0 || IsChordModifierKey(chord.key)) return std::nullopt;
  return chord;
}

std::wstring FormatKeyChord(KeyChord chord, ShortcutConvention convention) {
  if (chord.key == 0) return {};
  const bool cmd_option = convention == ShortcutConvention::CmdOption;
  std::wstring text;
  if (chord.modifiers & 1) text += cmd_option ? L"Cmd+" : L"Ctrl+";
  if (chord.modifiers & 2) text += L"Shift+";
  if (chord.modifiers & 4) text += cmd_option ? L"Option+" : L"Alt+";

  const std::uint32_t key = chord.key;
  // The order of these tests matters because the codes overlap printable ASCII: 112 is F1 but also
  // "p", 97 is Numpad 1 but also "a", and 46 is Delete but also ".". The plain character branch
  // must stay after the others.
  if (key >= kFirstFunctionKey && key < kFirstFunctionKey + 24) {
    text += L'F';
    text += std::to_wstring(key - kFirstFunctionKey + 1);
  } else if (key >= kFirstNumpadDigit && key < kFirstNumpadDigit + 10) {
    text += L"Numpad ";
    text += static_cast<wchar_t>(L'0' + (key - kFirstNumpadDigit));
  } else if (const wchar_t* named = NamedKeyText(key)) {
    text += named;
  } else if (key >= 32 && key <= 126) {
    text += static_cast<wchar_t>(key);
  } else {
    text += L'?';
  }
  return text;
}

std::wstring FormatShortcut(std::wstring_view text, ShortcutConvention convention) {
  std::wstring out(text);
  if (convention == ShortcutConvention::CmdOption) {
    // The plus is part of each pattern, so a bare word such as "Alt" is left alone. No replacement
    // contains a pattern used after it, so a rewritten name is not rewritten again.
    ReplaceAll(out, L"Command+", L"Cmd+");
    ReplaceAll(out, L"Control+", L"Cmd+");
    ReplaceAll(out, L"Ctrl+", L"Cmd+");
    ReplaceAll(out, L"Alt+", L"Option+");
  } else {
    ReplaceAll(out, L"Command+", L"Ctrl+");
    ReplaceAll(out, L"Cmd+", L"Ctrl+");
    ReplaceAll(out, L"Option+", L"Alt+");
  }
  return out;
}

const wchar_t* NamedKeyText(std::uint32_t virtual_key) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == virtual_key) return k.display;
  }
  return nullptr;
}

bool IsChordModifierKey(std::uint32_t virtual_key) {
  return (virtual_key >= 16 && virtual_key <= 18) || (virtual_key >= 160 && virtual_key <= 165);
}

std::wstring NormalizeShortcutText(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (const wchar_t unit : text) {
    if (!format_internal::IsSpaceUnit(unit)) out.push_back(format_internal::LowerUnit(unit));
  }
  return out;
}

void ReplaceAll(std::wstring& text, std::wstring_view pattern, std::wstring_view replacement) {
  // An empty pattern is found at every position, so the loop below would not end.
  if (pattern.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(pattern, pos)) != std::wstring::npos) {
    text.replace(pos, pattern.size(), replacement);
    // Stepping over the inserted text keeps a replacement that contains the pattern, such as "a"
    // by "aa", from being matched again without end.
    pos += replacement.size();
  }
}

}  // namespace vx::ui
