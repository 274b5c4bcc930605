// Unit-level helpers shared by the value-text readers of this library: C-library
// character classes and case mapping applied to single UTF-16 units, trimming
// and plain decimal digits. Internal to toolkit_format.
#pragma once

#include <string>
#include <string_view>

namespace vx::format_internal {

// True when the C library (iswspace, current LC_CTYPE) calls the unit whitespace.
bool IsSpaceUnit(wchar_t unit);

// The unit lower-cased by the C library (towlower); a mapping that would leave
// the 16-bit range keeps the unit as it is.
wchar_t LowerUnit(wchar_t unit);

// Every unit of the text through LowerUnit.
std::wstring LowerUnits(std::wstring_view text);

// The text without leading and trailing whitespace units.
std::wstring_view TrimSpaces(std::wstring_view text);

constexpr bool IsDecimalDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

// True when the text is non-empty and made of "0" to "9" only.
bool AllDecimalDigits(std::wstring_view text);

}  // namespace vx::format_internal
