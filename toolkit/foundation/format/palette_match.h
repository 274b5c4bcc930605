// Command-palette search text and matching: the folded search text of a
// command, the score of a typed term against it, word starts and character
// sets. Scores of 0 or more keep a command; higher scores rank first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx::ui {

// Lower-cases the text unit by unit, drops leading and trailing whitespace and
// turns every inner run of whitespace into one space.
std::wstring NormalizeSearchText(std::wstring_view text);

// Scores a normalised term against a normalised text; -1 means no match.
// An empty term scores 1. A contiguous occurrence at index i scores
// 100000 + term length - 3 × i - text length. Otherwise a greedy subsequence
// match scores 35 per unit at a word start and 17 elsewhere, 5 × the length
// of the run so far for consecutive units, less half the length difference
// and the first matched index; it fails when the matched units span more than
// 3 × term length + 8 units. Scores are limited to the 32-bit range.
std::int32_t PaletteTermMatch(std::wstring_view term, std::wstring_view text);

// PaletteTermMatch of the two texts after NormalizeSearchText.
std::int32_t PaletteMatch(std::wstring_view term, std::wstring_view text);

// True at position 0 and after a word separator (TAB, LF, CR, space, "-",
// "/", ":", "_", or a non-ASCII whitespace unit); false past the text's end.
bool IsSearchWordStart(std::wstring_view text, std::size_t position);

// Bits 0 to 25 for the letters "a" to "z" and 26 to 35 for the digits that
// occur in the text, after FoldSearchChar.
std::uint64_t SearchCharacterMask(std::wstring_view text);

// "A" to "Z" lower-cased, other ASCII units unchanged, units above 127
// through the C library's lower-casing.
wchar_t FoldSearchChar(wchar_t unit);

}  // namespace vx::ui
