#include "card/assembler/source_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace tb {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the character literal whose opening apostrophe stands at `open`
// ends: the index of its closing apostrophe, or the length of the text when
// it is never closed. Inside a literal a backslash hides the next byte.
std::size_t LiteralEnd(std::string_view text, std::size_t open) {
  std::size_t i = open + 1;
  while (i < text.size() && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
  return std::min(i, text.size());
}

// The bytes that cut operands or open a literal; every other byte is only
// stepped over.
constexpr std::array<bool, 256> kOperandMarks = [] {
  std::array<bool, 256> marks{};
  marks[static_cast<unsigned char>('\'')] = true;
  marks[static_cast<unsigned char>('[')] = true;
  marks[static_cast<unsigned char>(']')] = true;
  marks[static_cast<unsigned char>(',')] = true;
  return marks;
}();

// The operands of a def line: the name up to the first blank or comma, then,
// after any blanks and commas, the rest as the value.
std::vector<SourceToken> ReadDefOperands(std::string_view text, std::int32_t column) {
  std::vector<SourceToken> operands;
  const SourceToken trimmed = TrimToken(text, column);
  const std::string_view rest = trimmed.text;
  if (rest.empty()) return operands;
  std::size_t i = 0;
  while (i < rest.size() && !IsSpace(rest[i]) && rest[i] != ',') ++i;
  operands.push_back({rest.substr(0, i), trimmed.column});
  while (i < rest.size() && (IsSpace(rest[i]) || rest[i] == ',')) ++i;
  if (i < rest.size()) {
    operands.push_back({rest.substr(i), Column(trimmed.column, i)});
  }
  return operands;
}

// Where a text of `size` bytes is cut to `limit` bytes: a final partial UTF-8
// sequence is dropped, so the cut moves back to the start of the character
// that straddles it. At most three bytes are given up, so invalid text cannot
// shrink the message further.
std::size_t CutAtCharacter(const char* text, std::size_t size, std::size_t limit) {
  if (size <= limit) return size;
  std::size_t cut = limit;
  for (int step = 0; step < 3 && cut > 0; ++step) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0u) != 0x80u) break;
    --cut;
  }
  if ((static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) cut = limit;
  return cut;
}

// A message is filled into a buffer that holds a little more than the cut
// and becomes a string once, at its final length.
class MessageBuffer {
 public:
  // Past this length the rest of the format cannot survive the cut.
  static constexpr std::size_t kEnough = kMessageLimit + 4;

  bool Full() const { return size_ > kEnough; }
  void Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), sizeof bytes_ - size_);
    std::copy_n(text.data(), n, bytes_ + size_);
    size_ += n;
  }
  void Push(char c) { Append(std::string_view(&c, 1)); }
  std::size_t Room() const { return kEnough - std::min(size_, kEnough); }
  std::string Cut() const { return std::string(bytes_, CutAtCharacter(bytes_, size_, kMessageLimit)); }

 private:
  // The longest fill: kEnough bytes, then one number of at most 11 digits.
  char bytes_[kEnough + 16] = {};
  std::size_t size_ = 0;
};

}  // namespace

std::int32_t Column(std::int32_t base, std::size_t offset) {
  const long long column = static_cast<long long>(base) + static_cast<long long>(offset);
  return column > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(column);
}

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
  // Only semicolons and apostrophes matter outside a literal: the search
  // jumps from one to the next.
  std::size_t semicolon = line.find(';');
  std::size_t quote = line.find('\'');
  while (quote < semicolon) {  // npos is above every index
    const std::size_t close = LiteralEnd(line, quote);
    if (close >= line.size()) return line.size();  // an open literal hides the rest
    if (semicolon < close) semicolon = line.find(';', close + 1);
    quote = line.find('\'', close + 1);
  }
  return semicolon == std::string_view::npos ? line.size() : semicolon;
}

SourceToken TrimToken(std::string_view text, std::int32_t column) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsSpace(text[end - 1])) --end;
  return {text.substr(begin, end - begin), Column(column, begin)};
}

std::vector<SourceToken> SplitOperands(std::string_view text, std::int32_t column) {
  std::vector<SourceToken> pieces;
  long long depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!kOperandMarks[static_cast<unsigned char>(c)]) continue;
    if (c == '\'') {
      i = LiteralEnd(text, i);  // on the closing apostrophe, or past the end
    } else if (c == '[') {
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
      out.labels.push_back({text.substr(start, end - start), Column(1, start)});
      pos = next + 1;
      continue;
    }
    out.mnemonic = text.substr(start, end - start);
    out.mnemonic_column = Column(1, start);
    const std::string_view operands = text.substr(end);
    const std::int32_t operand_column = Column(1, end);
    if (IsDefKeyword(out.mnemonic)) {
      out.operands = ReadDefOperands(operands, operand_column);
    } else {
      out.operands = SplitOperands(operands, operand_column);
    }
    return out;
  }
}

std::size_t SourceLineCount(std::string_view source) {
  std::size_t count = 1;
  for (std::size_t at = source.find('\n'); at != std::string_view::npos; at = source.find('\n', at + 1)) ++count;
  return count;
}

bool IsDefKeyword(std::string_view mnemonic) {
  return mnemonic.size() == 3 && ToLower(mnemonic[0]) == 'd' && ToLower(mnemonic[1]) == 'e' &&
         ToLower(mnemonic[2]) == 'f';
}

std::vector<std::string_view> SplitSourceLines(std::string_view source) {
  std::vector<std::string_view> lines;
  lines.reserve(SourceLineCount(source));
  ForEachSourceLine(source, [&](std::string_view piece) { lines.push_back(piece); });
  return lines;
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
  MessageBuffer out;
  const std::int32_t numbers[2] = {first, second};
  int next_number = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] != '%') {
      // The text up to the next placeholder, in one piece.
      const char* end = std::strchr(p + 1, '%');
      const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
      out.Append(std::string_view(p, length));
      p += length - 1;
    } else if (p[1] == 's') {
      // Only as much of the player's text as can survive the cut is copied.
      out.Append(name.substr(0, out.Room()));
      ++p;
    } else if (p[1] == 'd') {
      char digits[16];
      const std::int32_t number = next_number < 2 ? numbers[next_number] : 0;
      ++next_number;
      const auto result = std::to_chars(digits, digits + sizeof digits, number);
      out.Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
      ++p;
    } else if (p[1] == '%') {
      out.Push('%');
      ++p;
    } else {
      out.Push('%');  // a lone percent sign stands for itself
    }
    if (out.Full()) break;  // enough to find the cut
  }
  return out.Cut();
}

std::int32_t CountInstructionLines(std::string_view source) {
  std::int32_t count = 0;
  std::int32_t number = 0;
  ForEachSourceLine(source, [&](std::string_view text) {
    const SourceLine line = ReadSourceLine(text, ++number);
    if (!line.mnemonic.empty() && !IsDefKeyword(line.mnemonic)) ++count;
  });
  return count;
}

}  // namespace tb
