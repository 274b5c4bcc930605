// Locale-free number texts over std::to_chars.
#include "base/number_text.h"

#include <cassert>
#include <charconv>
#include <cmath>

namespace vx {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

template <typename Integer>
void AppendDecimal(std::string& out, Integer value) {
  // The longest 64-bit text has 20 characters, so to_chars cannot run out of room here. It writes
  // no terminator, so result.ptr marks the end.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void AppendInteger(std::string& out, std::int64_t value) { AppendDecimal(out, value); }
void AppendInteger(std::string& out, std::uint64_t value) { AppendDecimal(out, value); }

void AppendDoubleText(std::string& out, double value) {
  assert(std::isfinite(value));
  char buffer[40];
  // Seventeen significant digits are enough to read the same double back; 0.1 comes out as
  // 0.10000000000000001.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  out.append(buffer, result.ptr);
}

void AppendShortestDoubleText(std::string& out, double value) {
  assert(std::isfinite(value));
  constexpr double kWholeInFull = 9e15;
  char buffer[40];
  const bool whole = value == std::floor(value) && std::fabs(value) < kWholeInFull;
  // Fixed keeps 100000 from becoming 1e+05, which the shortest form would choose; the bound limits
  // whole values to 16 digits, well within the buffer.
  const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

double WidenAsWritten(float value) {
  if (!std::isfinite(value)) return value;
  char buffer[24];
  // The text must come from the float itself: 0.1f is written as 0.1 and read back as the double
  // 0.1, whereas a plain conversion gives about 0.10000000149.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double widened = value;
  std::from_chars(buffer, written.ptr, widened);
  return widened;
}

}  // namespace vx
