// Command-palette query terms: a typed query split into terms with quoting and
// key:value terms, and readers for typed values (booleans, byte sizes,
// durations). Numbers are read the same whatever the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::ui {

struct PaletteTerm {
  std::wstring text;     // the whole term, lower-cased, quotes removed
  std::wstring key;      // the part before the first ":" (empty without one)
  std::wstring value;    // the part after the first ":"
  bool has_key = false;  // a ":" follows at least one unit
};

// "true", "yes", "1" give true; "false", "no", "0" give false; nothing else
// gives a value.
std::optional<bool> ParseQueryBool(std::wstring_view text);

//   size = number [ "b" | "k" | "kb" | "m" | "mb" | "g" | "gb" ]   (any case)
// Binary multiples. The number is read as the C library reads a double,
// leading whitespace included; negative numbers and byte counts of 2^64 or
// more (or not finite) give no value. The count is truncated toward zero.
std::optional<std::uint64_t> ParseQueryByteSize(const std::wstring& text);

//   duration = number [ "ms" | "s" | "m" | "min" ]   (any case), in seconds
// Negative numbers are allowed; a result that is not finite gives no value.
std::optional<double> ParseQueryDuration(const std::wstring& text);

}  // namespace vx::ui

namespace vx {

// Splits a query into terms, lower-cased:
//   query  = { space } [ term { space { space } term } ] { space }
//   term   = { unit | quoted }
//   quoted = '"' { unit | "\" unit } [ '"' ]     (an unclosed quote runs to the end)
// Quotes are not kept; a backslash escapes the next unit only inside quotes
// (a backslash left at the end is kept). Empty terms are dropped. A term with
// a ":" after its first unit is split at the first ":" into key and value.
std::vector<ui::PaletteTerm> ParsePaletteQuery(std::wstring_view query);

}  // namespace vx
