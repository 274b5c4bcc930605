// Pure helpers of the code editor over a view of its UTF-16 text: the line
// around an index and how an index moves when units are removed before it.
// Lines end at a line feed alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace vx::ui {

// Just after the last line feed before min(index, length), or 0.
std::uint64_t LineStartBefore(std::wstring_view text, std::uint64_t index);
// The first line feed at or after the index, or the length.
std::uint64_t LineEndAt(std::wstring_view text, std::uint64_t index);
// Just after the line feed that ends the index's line, or the length.
std::uint64_t NextLineStart(std::wstring_view text, std::uint64_t index);
// Where `index` lands when `count` units are removed at `start`: unchanged
// before the removed range, `start` inside it, shifted back after it.
std::uint64_t AdjustForRemoval(std::uint64_t index, std::uint64_t start, std::uint64_t count);

}  // namespace vx::ui
