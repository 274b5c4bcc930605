// Unit-level helpers shared by the value-text readers of this library.
#include "toolkit/foundation/format/text_units.h"

#include <algorithm>
#include <cwctype>

namespace vx::format_internal {

// Wraps the C library's wide-character tests and case mapping for single units, so whitespace and
// case follow the current locale while decimal digits stay ASCII. Case mapping keeps the text's
// length.
bool IsSpaceUnit(wchar_t unit) { return std::iswspace(static_cast<wint_t>(unit)) != 0; }

wchar_t LowerUnit(wchar_t unit) {
  const wint_t lower = std::towlower(static_cast<wint_t>(unit));
  return lower <= 0xFFFF ? static_cast<wchar_t>(lower) : unit;
}

std::wstring LowerUnits(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& unit : out) unit = LowerUnit(unit);
  return out;
}

std::wstring_view TrimSpaces(std::wstring_view text) {
  while (!text.empty() && IsSpaceUnit(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceUnit(text.back())) text.remove_suffix(1);
  return text;
}

bool AllDecimalDigits(std::wstring_view text) {
  // The empty test is needed because all_of is true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDecimalDigit);
}

}  // namespace vx::format_internal
