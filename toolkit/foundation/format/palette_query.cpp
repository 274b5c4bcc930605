// Command-palette query terms and the typed value readers.
#include "toolkit/foundation/format/palette_query.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>

#include "toolkit/foundation/format/text_units.h"

namespace vx::ui {
namespace {

// Splits a typed query into terms and reads typed values out of text. ParsePaletteQuery
// lower-cases the whole query and walks it once, gathering units in a token that EndToken turns
// into a term at unquoted whitespace and at the end. The size and duration readers share
// ReadLeadingNumber, whose length tells them where the unit suffix starts. ParseQueryBool compares
// exact lower-case words, which suits values taken from terms that are lower-cased already.
struct LeadingNumber {
  double value = 0;
  std::size_t length = 0;  // units read, leading whitespace included; 0 when none
};

// Reads a number from the start of the text as the C library's double reader
// does (whitespace, sign, decimal or hexadecimal digits, exponent, "inf",
// "nan"), but always with "." as the decimal point.
LeadingNumber ReadLeadingNumber(std::wstring_view text) {
  // Created at the first call and kept for the life of the process, so later reads reuse one
  // locale object.
  static const locale_t c_numeric = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  std::size_t skipped = 0;
  while (skipped < text.size() && format_internal::IsSpaceUnit(text[skipped])) ++skipped;
  // A number is ASCII, so the ASCII run after the whitespace holds all of it.
  std::string ascii;
  // Stopping at a NUL keeps the copy equal to what a C string reader would see.
  for (std::size_t i = skipped; i < text.size() && text[i] > 0 && text[i] < 128; ++i) {
    ascii.push_back(static_cast<char>(text[i]));
  }
  char* end = nullptr;
  const double value = c_numeric != locale_t{} ? strtod_l(ascii.c_str(), &end, c_numeric)
                                               : std::strtod(ascii.c_str(), &end);
  const auto read = static_cast<std::size_t>(end - ascii.c_str());
  if (read == 0) return {};
  // The length counts from the start of the text: " 12kb" gives 1 + 2 = 3, so the caller's suffix
  // is "kb".
  return {.value = value, .length = skipped + read};
}

}  // namespace

std::optional<bool> ParseQueryBool(std::wstring_view text) {
  if (text == L"true" || text == L"yes" || text == L"1") return true;
  if (text == L"false" || text == L"no" || text == L"0") return false;
  return std::nullopt;
}

std::optional<std::uint64_t> ParseQueryByteSize(const std::wstring& text) {
  const LeadingNumber number = ReadLeadingNumber(text);
  // A NaN passes the sign test, since comparing it gives false, and is refused by the isfinite
  // test below.
  if (number.length == 0 || number.value < 0) return std::nullopt;
  // Whitespace after the number stays in the suffix, so "10 kb" matches no unit.
  const std::wstring unit =
      format_internal::LowerUnits(std::wstring_view(text).substr(number.length));
  double multiplier = 0;
  if (unit.empty() || unit == L"b") {
    multiplier = 1;
  } else if (unit == L"k" || unit == L"kb") {
    multiplier = 1024;
  } else if (unit == L"m" || unit == L"mb") {
    multiplier = 1048576;
  } else if (unit == L"g" || unit == L"gb") {
    multiplier = 1073741824;
  } else {
    return std::nullopt;
  }
  const double bytes = number.value * multiplier;
  constexpr double kTwoTo64 = 18446744073709551616.0;
  // The range is tested before the cast because converting a double that does not fit is
  // undefined. "1.5k" passes with 1536.
  if (!std::isfinite(bytes) || bytes >= kTwoTo64) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::optional<double> ParseQueryDuration(const std::wstring& text) {
  const LeadingNumber number = ReadLeadingNumber(text);
  if (number.length == 0) return std::nullopt;
  const std::wstring unit =
      format_internal::LowerUnits(std::wstring_view(text).substr(number.length));
  double seconds = 0;
  if (unit == L"ms") {
    seconds = number.value / 1000;
  } else if (unit.empty() || unit == L"s") {
    seconds = number.value;
  } else if (unit == L"m" || unit == L"min") {
    seconds = number.value * 60;
  } else {
    return std::nullopt;
  }
  // A finite number can still overflow here: "1e308m" is multiplied by 60 and becomes infinite.
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

}  // namespace vx::ui

namespace vx {
namespace {

void EndToken(std::wstring& token, std::vector<ui::PaletteTerm>& terms) {
  if (token.empty()) return;
  ui::PaletteTerm term;
  // Quotes are gone by now, so a colon typed inside them splits the term too. "a:b:c" gives key
  // "a" and value "b:c"; ":x" stays a plain term.
  const std::size_t colon = token.find(L':');
  if (colon != std::wstring::npos && colon > 0) {
    term.has_key = true;
    term.key = token.substr(0, colon);
    term.value = token.substr(colon + 1);
  }
  term.text = std::move(token);
  terms.push_back(std::move(term));
  // The move leaves the token's content unspecified, so it is cleared before the next term gathers
  // in it.
  token.clear();
}

}  // namespace

std::vector<ui::PaletteTerm> ParsePaletteQuery(std::wstring_view query) {
  const std::wstring lowered = format_internal::LowerUnits(query);
  std::vector<ui::PaletteTerm> terms;
  std::wstring token;
  bool in_quotes = false;
  bool escape = false;
  for (const wchar_t unit : lowered) {
    // Tested first, so an escaped quote or backslash is stored as it is and does not change the
    // quoting state.
    if (escape) {
      token.push_back(unit);
      escape = false;
    } else if (in_quotes && unit == L'\\') {
      escape = true;
    } else if (unit == L'"') {
      // A quote switches the state without ending the token, so type:"two words" stays one term.
      in_quotes = !in_quotes;
    } else if (!in_quotes && format_internal::IsSpaceUnit(unit)) {
      EndToken(token, terms);
    } else {
      token.push_back(unit);
    }
  }
  if (escape) token.push_back(L'\\');
  EndToken(token, terms);
  return terms;
}

}  // namespace vx
