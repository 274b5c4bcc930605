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

// Appends a finite double in the shortest text that reads back as the same
// double: a whole number below 9e15 in full, without a point or an exponent
// ("100000", "-0"); any other in the shorter of the fixed and exponent forms
// ("0.35", "1e+20", "1.5e-07").
void AppendShortestDoubleText(std::string& out, double value);

// The double that a float's shortest text reads back as: the float widened
// as it is written, so 0.35f gives 0.35 rather than 0.3499999940395355.
double WidenAsWritten(float value);

}  // namespace vx
