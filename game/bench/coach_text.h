// Small text helpers of the Bench's coaching: one line of a text by number
// and ASCII lower-casing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vesk {

// Line n (1-based) of the text without its line feed and without a trailing
// carriage return; empty for n below 1 or past the last line.
std::string_view LineOf(std::string_view text, std::int32_t n);

// The text with A to Z lowered; every other byte unchanged.
std::string AsciiLower(std::string_view text);

}  // namespace Vesk
