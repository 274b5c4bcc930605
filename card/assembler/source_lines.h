// The front half of the LC-1 assembler: cutting a line into labels, a
// mnemonic and operand texts with their byte columns; number literals; the
// message formatter; and the count of instruction lines in a source text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Bytes 9..13 and 32.
bool IsSpace(char c);
// A letter, an underscore or a point.
bool IsIdentifierStart(char c);
// A letter, a digit, an underscore or a point.
bool IsIdentifierChar(char c);
// Lower-cases A-Z only.
char ToLower(char c);
std::string ToLower(std::string_view text);

// The texts of tokens and lines are views into the text that was read: a
// line lives only as long as its source text. Reading a source copies none of
// its bytes.
struct SourceToken {
  std::string_view text;    // as written, trimmed where the reader says so
  std::int32_t column = 1;  // 1-based byte position of the first byte
};

struct SourceLine {
  std::int32_t line = 0;  // from 1
  std::vector<SourceToken> labels;
  std::string_view mnemonic;  // empty when the line holds no instruction and no def
  std::int32_t mnemonic_column = 1;
  std::vector<SourceToken> operands;
};

enum class NumberParse : std::int8_t {
  Malformed = -1,  // starts like a number or a character literal but is not one
  NotNumber = 0,   // does not start like a number; may be a name
  Number = 1,
};

// Largest magnitude a literal may accumulate; larger literals are malformed.
inline constexpr std::int32_t kLiteralMagnitudeLimit = 1000000;
// Assembler messages are cut to this many bytes.
inline constexpr std::size_t kMessageLimit = 255;

// The column `offset` bytes after the 1-based column `base`; a line longer
// than the 32-bit range saturates instead of wrapping.
std::int32_t Column(std::int32_t base, std::size_t offset);
std::size_t FindCommentStart(std::string_view line);
SourceToken TrimToken(std::string_view text, std::int32_t column);
std::vector<SourceToken> SplitOperands(std::string_view text, std::int32_t column);
SourceLine ReadSourceLine(std::string_view text, std::int32_t line);
// Cuts a source text at line feeds; one carriage return ending a piece is dropped.
std::vector<std::string_view> SplitSourceLines(std::string_view source);
// Calls visit(piece) for every piece of SplitSourceLines, in order, without
// collecting them.
template <typename Visit>
void ForEachSourceLine(std::string_view source, Visit&& visit) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = source.find('\n', start);
    std::string_view piece =
        source.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    visit(piece);
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}
// The number of pieces SplitSourceLines gives: one more than the line feeds.
std::size_t SourceLineCount(std::string_view source);
// True when `mnemonic` is the keyword def, in any mix of capitals.
bool IsDefKeyword(std::string_view mnemonic);
NumberParse ParseNumberLiteral(std::string_view text, std::int32_t& value);

// Fills a message: "%s" takes the name, each "%d" the next number in order.
// The result is cut to kMessageLimit bytes at a UTF-8 character boundary.
std::string FormatMessage(const char* format, std::string_view name, std::int32_t first,
                          std::int32_t second);

// Lines holding an instruction (known or not), excluding def lines.
std::int32_t CountInstructionLines(std::string_view source);

}  // namespace tb
