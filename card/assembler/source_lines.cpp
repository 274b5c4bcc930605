#include "card/assembler/source_lines.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tb {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Byte offsets become 1-based columns; a line longer than the 32-bit range
// saturates instead of wrapping.
std::int32_t Column(std::int32_t base, std::size_t offset) {
  const long long column = static_cast<long long>(base) + static_cast<long long>(offset);
  return column > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(column);
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Tracks character literals while scanning a line: an apostrophe opens one,
// inside it a backslash hides the next byte and an apostrophe closes it.
// Returns true when the byte at i is outside any literal and not part of one.
class LiteralScanner {
 public:
  // Advances over text[i]; i may be moved past an escaped byte.
  bool Step(std::string_view text, std::size_t& i) {
    const char c = text[i];
    if (inside_) {
      if (c == '\\') {
        ++i;  // the escaped byte (if any) is skipped by the caller's increment
      } else if (c == '\'') {
        inside_ = false;
      }
      return false;
    }
    if (c == '\'') {
      inside_ = true;
      return false;
    }
    return true;
  }

 private:
  bool inside_ = false;
};

// The operands of a def line: the name up to the first blank or comma, then,
// after any blanks and commas, the rest as the value.
std::vector<SourceToken> ReadDefOperands(std::string_view text, std::int32_t column) {
  std::vector<SourceToken> operands;
  const SourceToken trimmed = TrimToken(text, column);
  const std::string_view rest = trimmed.text;
  if (rest.empty()) return operands;
  std::size_t i = 0;
  while (i < rest.size() && !IsSpace(rest[i]) && rest[i] != ',') ++i;
  operands.push_back({std::string(rest.substr(0, i)), trimmed.column});
  while (i < rest.size() && (IsSpace(rest[i]) || rest[i] == ',')) ++i;
  if (i < rest.size()) {
    operands.push_back({std::string(rest.substr(i)), Column(trimmed.column, i)});
  }
  return operands;
}

// Drops a final partial UTF-8 sequence after a cut at `limit` bytes: the
// cut moves back to the start of the character that straddles it. At most
// three bytes are given up, so invalid text cannot shrink the message further.
void CutAtCharacter(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t cut = limit;
  for (int step = 0; step < 3 && cut > 0; ++step) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0u) != 0x80u) break;
    --cut;
  }
  if ((static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) cut = limit;
  text.resize(cut);
}

}  // namespace

bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsIdentifierStart(char c) { return IsLetter(c) || c == '_' || c == '.'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || IsDigit(c); }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

std::size_t FindCommentStart(std::string_view line) {
  LiteralScanner scanner;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (scanner.Step(line, i) && line[i] == ';') return i;
  }
  return line.size();
}

SourceToken TrimToken(std::string_view text, std::int32_t column) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsSpace(text[end - 1])) --end;
  return {std::string(text.substr(begin, end - begin)), Column(column, begin)};
}

std::vector<SourceToken> SplitOperands(std::string_view text, std::int32_t column) {
  std::vector<SourceToken> pieces;
  LiteralScanner scanner;
  long long depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!scanner.Step(text, i)) continue;
    const char c = text[i];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == ',' && depth <= 0) {
      pieces.push_back(TrimToken(text.substr(start, i - start), Column(column, start)));
      start = i + 1;
    }
  }
  pieces.push_back(TrimToken(text.substr(start), Column(column, start)));
  if (pieces.size() == 1 && pieces[0].text.empty()) pieces.clear();
  return pieces;
}

SourceLine ReadSourceLine(std::string_view text, std::int32_t line) {
  SourceLine out;
  out.line = line;
  text = text.substr(0, FindCommentStart(text));
  std::size_t pos = 0;
  for (;;) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos >= text.size()) return out;
    if (!IsIdentifierStart(text[pos])) {
      // Not a name: the rest is kept whole as the mnemonic, which the second
      // pass reports as an unknown instruction.
      out.mnemonic = TrimToken(text.substr(pos), 1).text;
      out.mnemonic_column = Column(1, pos);
      return out;
    }
    const std::size_t start = pos;
    while (pos < text.size() && IsIdentifierChar(text[pos])) ++pos;
    const std::size_t end = pos;
    std::size_t next = end;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (next < text.size() && text[next] == ':') {
      out.labels.push_back({std::string(text.substr(start, end - start)), Column(1, start)});
      pos = next + 1;
      continue;
    }
    out.mnemonic = std::string(text.substr(start, end - start));
    out.mnemonic_column = Column(1, start);
    const std::string_view operands = text.substr(end);
    const std::int32_t operand_column = Column(1, end);
    if (ToLower(out.mnemonic) == "def") {
      out.operands = ReadDefOperands(operands, operand_column);
    } else {
      out.operands = SplitOperands(operands, operand_column);
    }
    return out;
  }
}

std::vector<std::string_view> SplitSourceLines(std::string_view source) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = source.find('\n', start);
    std::string_view piece =
        source.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    lines.push_back(piece);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

NumberParse ParseNumberLiteral(std::string_view text, std::int32_t& value) {
  if (text.empty()) return NumberParse::NotNumber;
  if (text[0] == '\'') {
    if (text.size() == 3 && text[1] != '\\' && text[2] == '\'') {
      value = static_cast<unsigned char>(text[1]);
      return NumberParse::Number;
    }
    if (text.size() == 4 && text[1] == '\\' && text[3] == '\'') {
      switch (text[2]) {
        case '\'': value = 39; return NumberParse::Number;
        case '0': value = 0; return NumberParse::Number;
        case '\\': value = 92; return NumberParse::Number;
        case 'n': value = 10; return NumberParse::Number;
        case 'r': value = 13; return NumberParse::Number;
        case 't': value = 9; return NumberParse::Number;
        default: return NumberParse::Malformed;
      }
    }
    return NumberParse::Malformed;
  }
  std::size_t pos = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    pos = 1;
    if (pos >= text.size()) return NumberParse::Malformed;
  }
  int radix = 10;
  if (text[pos] == '$') {
    radix = 16;
    pos += 1;
  } else if (text[pos] == '%') {
    radix = 2;
    pos += 1;
  } else if (text[pos] == '0' && pos + 1 < text.size() && ToLower(text[pos + 1]) == 'x') {
    radix = 16;
    pos += 2;
  } else if (text[pos] == '0' && pos + 1 < text.size() && ToLower(text[pos + 1]) == 'b') {
    radix = 2;
    pos += 2;
  } else if (!IsDigit(text[pos])) {
    return NumberParse::NotNumber;
  }
  if (pos >= text.size()) return NumberParse::Malformed;
  std::int32_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '_') continue;
    const int digit = DigitValue(text[pos]);
    if (digit < 0 || digit >= radix) return NumberParse::Malformed;
    magnitude = magnitude * radix + digit;  // at most 1000000 * 16 + 15
    if (magnitude > kLiteralMagnitudeLimit) return NumberParse::Malformed;
  }
  value = negative ? -magnitude : magnitude;
  return NumberParse::Number;
}

std::string FormatMessage(const char* format, std::string_view name, std::int32_t first,
                          std::int32_t second) {
  std::string out;
  const std::int32_t numbers[2] = {first, second};
  int next_number = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // Only as much of the player's text as can survive the cut is copied.
      const std::size_t room = kMessageLimit + 4 - std::min(out.size(), kMessageLimit + 4);
      out.append(name.substr(0, room));
      ++p;
    } else if (p[0] == '%' && p[1] == 'd') {
      char digits[16];
      const std::int32_t number = next_number < 2 ? numbers[next_number] : 0;
      ++next_number;
      const auto result = std::to_chars(digits, digits + sizeof digits, number);
      out.append(digits, result.ptr);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out.push_back('%');
      ++p;
    } else {
      out.push_back(*p);
    }
    if (out.size() > kMessageLimit + 4) break;  // enough to find the cut
  }
  CutAtCharacter(out, kMessageLimit);
  return out;
}

std::int32_t CountInstructionLines(std::string_view source) {
  std::int32_t count = 0;
  std::int32_t number = 0;
  for (std::string_view text : SplitSourceLines(source)) {
    const SourceLine line = ReadSourceLine(text, ++number);
    if (!line.mnemonic.empty() && ToLower(line.mnemonic) != "def") ++count;
  }
  return count;
}

}  // namespace tb
