// Word wrap in code points: splitting a text into lines and words, the
// first-fit wrap, the balanced wrap that keeps the first-fit row count with
// even rows, and the self-check that compares the two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vesk {

// One line cut at U+0020: the leading spaces, the words, and the space runs
// between words (one fewer than the words; trailing spaces dropped).
struct LineWords {
  std::u32string indent;
  std::vector<std::u32string> words;
  std::vector<std::u32string> gaps;
};

// Decodes and cuts at every U+000A, keeping empty lines too (so "" gives one
// empty line and "a\n" gives "a" and "").
std::vector<std::u32string> SplitLines(std::string_view text);
LineWords SplitWords(std::u32string_view line);
// Words first to last - 1 with their source gaps; the indent when first is 0.
std::u32string JoinWords(const LineWords& line, std::size_t first, std::size_t last);

// First-fit rows of every line; a width below 1 counts as 1. A word longer
// than the width is cut into rows of width code points.
std::vector<std::string> WrapParagraph(std::string_view text, std::int32_t width);
// The first-fit rows of one line (a line of SplitLines).
std::vector<std::string> WrapFirstFit(std::u32string_view line, std::int32_t width);
// Balanced rows of one line: as many rows as the first-fit wrap, with the
// minimum sum of squared free cells, penalties against ending a row on "of",
// starting one with a digit, and a lone last word. Falls back to the
// first-fit rows when balancing does not apply or its tables would be too big.
std::vector<std::string> WrapBalanced(std::u32string_view line, std::int32_t width);
// Balanced rows of every line.
std::vector<std::string> WrapLines(std::string_view text, std::int32_t width);

// Checks one line's balanced rows against its first-fit rows; false with the
// first failure's message (when message is not null).
bool CheckWrapRows(std::u32string_view line, std::int32_t width, const std::vector<std::string>& balanced,
                   const std::vector<std::string>& firstFit, std::string* message);
// CheckWrapRows on the balanced and first-fit wraps of every line of text.
bool CheckWrapLayout(std::string_view text, std::int32_t width, std::string* message);

}  // namespace Vesk
