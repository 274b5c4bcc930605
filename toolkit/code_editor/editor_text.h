// Pure helpers of the code editor over a view of its UTF-16 text: the line
// around an index, how an index moves when units are removed before it, the
// word around an index, leading blanks, case folding for find, and the size
// limit on text that comes from outside. Lines end at a line feed alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vx::ui {

// A 1-based line, column or length as given, values below 1 taken as 1.
inline std::uint64_t AtLeastOne(std::int32_t value) { return static_cast<std::uint64_t>(value < 1 ? 1 : value); }

// Just after the last line feed before min(index, length), or 0.
std::uint64_t LineStartBefore(std::wstring_view text, std::uint64_t index);
// The first line feed at or after the index, or the length.
std::uint64_t LineEndAt(std::wstring_view text, std::uint64_t index);
// Just after the line feed that ends the index's line, or the length.
std::uint64_t NextLineStart(std::wstring_view text, std::uint64_t index);
// Where `index` lands when `count` units are removed at `start`: unchanged
// before the removed range, `start` inside it, shifted back after it.
std::uint64_t AdjustForRemoval(std::uint64_t index, std::uint64_t start, std::uint64_t count);
// The run of word characters around the index: scanned back from it and
// forward from it; empty (start == end == index) when it touches no word.
std::pair<std::uint64_t, std::uint64_t> WordAround(std::wstring_view text, std::uint64_t index);
// The number of spaces and tabs that start the view.
std::uint64_t LeadingBlankCount(std::wstring_view line);
// A copy with every unit mapped by towlower (lengths, so indices, stay).
std::wstring ToLowerCopy(std::wstring_view text);

// Text from outside (pasted, from the input method) may not grow the
// document beyond this many units, or beyond its current length when that
// is larger already.
inline constexpr std::uint64_t kMaxOutsideTextUnits = 4194304;
// Whether replacing `replaced` of `current` units by `inserted` units keeps
// the document within that limit.
bool FitsOutsideTextLimit(std::uint64_t current, std::uint64_t replaced, std::uint64_t inserted);

}  // namespace vx::ui
