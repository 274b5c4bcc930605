// Tokenizer and completion for the card's assembly language.
#include "game/bench/card_language.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "base/utf.h"
#include "card/isa/isa.h"

namespace Vesk {
namespace {

// Splits a line of the card's assembly language into coloured runs and builds the completion list
// for a partly typed word. TokenizeCardLine walks the line from left to right and picks a branch
// by the character it stands on, with words handled last. Words are narrowed to plain ASCII and
// looked up in the card core through IsMnemonic and IsRegister. CompleteCardWord draws on the
// core's instruction table and register names, then scans the whole text for labels. Neither keeps
// anything between calls.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
bool IsDigit(wchar_t c) { return std::iswdigit(static_cast<std::wint_t>(c)) != 0; }
bool IsAlnum(wchar_t c) { return std::iswalnum(static_cast<std::wint_t>(c)) != 0; }
bool IsIdentifierStart(wchar_t c) {
  return std::iswalpha(static_cast<std::wint_t>(c)) != 0 || c == L'_' || c == L'.';
}
bool IsIdentifierChar(wchar_t c) { return IsAlnum(c) || c == L'_' || c == L'.'; }

// The word for the card core's lookups: every unit of 128 or above becomes
// "?", so that such a word names no mnemonic and no register.
std::string NarrowWord(std::wstring_view word) {
  std::string narrow;
  narrow.reserve(word.size());
  // The test for c >= 0 matters where wchar_t is signed. Each unit yields exactly one character,
  // so the length stays the same.
  for (const wchar_t c : word) narrow += (c >= 0 && c < 128) ? static_cast<char>(c) : '?';
  return narrow;
}

bool IsMnemonic(const std::string& word) {
  std::uint8_t opcode = 0;
  return tb::FindInstruction(word, opcode);
}

bool IsRegister(const std::string& word) {
  std::int32_t index = 0;
  return tb::FindRegister(word, index);
}

// `end` is exclusive: start 4 and end 7 give a run of length 3.
void AddRun(std::vector<vx::ui::TokenRun>& runs, std::size_t start, std::size_t end, CardToken kind) {
  runs.push_back({.start = start, .length = end - start, .kind = static_cast<std::uint8_t>(kind)});
}

// The end of a character literal that opens at `quote`: after its closing
// quote, or the end of the line; "\" escapes the next unit.
std::size_t LiteralEnd(std::wstring_view line, std::size_t quote) {
  std::size_t i = quote + 1;
  while (i < line.size()) {
    if (line[i] == L'\\') {
      // A backslash as the last unit takes i past the end; the loop then stops and the line's size
      // is returned. In '\'' the escaped quote is skipped and the result is 4.
      i += 2;
      continue;
    }
    if (line[i] == L'\'') return i + 1;
    ++i;
  }
  return line.size();
}

bool StartsNumber(std::wstring_view line, std::size_t i) {
  const wchar_t c = line[i];
  // A minus sign starts a number only directly before a digit, so "-5" is one run, while in "- 5"
  // the sign is a run of its own.
  return c == L'$' || c == L'%' || IsDigit(c) || (c == L'-' && i + 1 < line.size() && IsDigit(line[i + 1]));
}

// Whether `name` is longer than `prefix` and begins with it, ignoring case.
bool MatchesPrefix(std::wstring_view name, std::wstring_view prefix) {
  // Equal length is refused too, so a word already typed in full is not offered; the check also
  // keeps name[i] in range.
  if (name.size() <= prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::towlower(static_cast<std::wint_t>(name[i])) != std::towlower(static_cast<std::wint_t>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t TokenizeCardLine(std::wstring_view line, std::uint32_t state, std::vector<vx::ui::TokenRun>& runs) {
  // Stays false until a mnemonic or "def" is recognised; an unknown word does not set it. Once it
  // is true, later words can only become registers or names.
  bool mnemonic_seen = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == L';') {
      AddRun(runs, i, line.size(), CardToken::Comment);
      break;
    } else if (c == L'\'') {
      const std::size_t end = std::min(LiteralEnd(line, i), line.size());
      AddRun(runs, i, end, CardToken::Character);
      i = end;
    } else if (StartsNumber(line, i)) {
      // Letters and underscores are taken as well, so "0x1F" is a single run; the digits are not
      // checked, and "12zz" is coloured as a number too.
      std::size_t end = i + 1;
      while (end < line.size() && (IsAlnum(line[end]) || line[end] == L'_')) ++end;
      AddRun(runs, i, end, CardToken::Number);
      i = end;
    } else if (!IsIdentifierStart(c)) {
      CardToken kind = CardToken::Other;
      if (c == L'[' || c == L']') kind = CardToken::Bracket;
      if (c == L',' || c == L':') kind = CardToken::Separator;
      AddRun(runs, i, i + 1, kind);
      ++i;
    } else {
      std::size_t end = i + 1;
      while (end < line.size() && IsIdentifierChar(line[end])) ++end;
      std::size_t next = end;
      while (next < line.size() && IsBlank(line[next])) ++next;
      const std::wstring_view word = line.substr(i, end - i);
      const std::string narrow = NarrowWord(word);

      // Tested before the mnemonic lookup, so a mnemonic's name followed by a colon is still a
      // label. "loop :" gives one run of 6 units. The flag stays false, so an instruction after
      // the label on the same line is still recognised.
      if (!mnemonic_seen && next < line.size() && line[next] == L':') {
        // A label definition: the name, any blanks and the colon.
        AddRun(runs, i, next + 1, CardToken::Definition);
        i = next + 1;
        continue;
      }
      CardToken kind = IsRegister(narrow) ? CardToken::Register : CardToken::Name;
      if (!mnemonic_seen && IsMnemonic(narrow)) {
        kind = CardToken::Mnemonic;
        mnemonic_seen = true;
      } else if (!mnemonic_seen && (word == L"def" || word == L"DEF")) {
        kind = CardToken::Definition;
        mnemonic_seen = true;
      }
      AddRun(runs, i, end, kind);
      i = end;
    }
  }
  return state;
}

std::vector<vx::ui::CompletionItem> CompleteCardWord(std::wstring_view prefix, std::wstring_view text) {
  std::vector<vx::ui::CompletionItem> items;
  if (prefix.empty()) return items;

  for (const tb::InstructionInfo& row : tb::InstructionTable()) {
    std::wstring mnemonic = vx::Utf8ToUtf16(row.mnemonic);
    if (MatchesPrefix(mnemonic, prefix)) {
      items.push_back({.label = std::move(mnemonic),
                       .detail = vx::Utf8ToUtf16(row.syntax),
                       .kind = static_cast<std::uint8_t>(CardToken::Mnemonic)});
    }
  }
  for (std::int32_t index = 0; index < tb::kRegisterCount; ++index) {
    std::wstring name = vx::Utf8ToUtf16(tb::RegisterName(index));
    if (MatchesPrefix(name, prefix)) {
      items.push_back(
          {.label = std::move(name), .detail = L"register", .kind = static_cast<std::uint8_t>(CardToken::Register)});
    }
  }

  // Labels: at the start of a line after blanks, identifier characters
  // followed at once by ":".
  std::size_t line_start = 0;
  // With <=, the empty line after a final newline is visited too. Since line_end is at most the
  // text's size, line_start finally passes it: "a:\nb:" has size 5 and gives starts 0, 3 and 6.
  while (line_start <= text.size()) {
    std::size_t line_end = text.find(L'\n', line_start);
    if (line_end == std::wstring_view::npos) line_end = text.size();
    std::size_t i = line_start;
    while (i < line_end && IsBlank(text[i])) ++i;
    std::size_t end = i;
    while (end < line_end && IsIdentifierChar(text[end])) ++end;
    // A lone colon has no name and is rejected, and end < line_end must hold before text[end] is
    // read.
    if (end > i && end < line_end && text[end] == L':') {
      const std::wstring_view label = text.substr(i, end - i);
      if (MatchesPrefix(label, prefix)) {
        items.push_back({.label = std::wstring(label),
                         .detail = L"label",
                         .kind = static_cast<std::uint8_t>(CardToken::Name)});
      }
    }
    line_start = line_end + 1;
  }
  return items;
}

}  // namespace Vesk
