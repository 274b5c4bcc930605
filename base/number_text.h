// Numbers as text, locale-free: hexadecimal digits, integers and doubles in
// the forms the project's JSON writers and readers share.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other byte.
int HexDigitValue(char c);

// Appends the decimal form of an integer: an optional "-", then digits
// without leading zeros.
void AppendInteger(std::string& out, std::int64_t value);
void AppendInteger(std::string& out, std::uint64_t value);

// Appends a finite double as "%.17g" writes it in the "C" locale (17
// significant digits, fixed or exponent form, trailing zeros dropped), a text
// that reads back as the same double. Callers decide what a NaN or an
// infinity becomes.
void AppendDoubleText(std::string& out, double value);

}  // namespace vx
