/*
 * Builds bounded message strings from printf-style arguments, single bytes and plain text; the
 * variadic form hands its argument list to the va_list one.
 */
#include "card/run/verdicts.h"

#include <cstdio>

namespace tb {

std::string FormatList(const char* format, std::va_list args) {
  char buffer[kMaxMessageLength + 1];
  // An overlong text is cut to fit and still null-terminated, so only a negative return means
  // failure.
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (written < 0) return std::string();
  return std::string(buffer);
}

std::string CutMessage(std::string_view text) {
  return std::string(text.substr(0, kMaxMessageLength));
}

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

std::string CharSuffix(std::uint8_t byte) {
  if (byte < 32 || byte > 126) return std::string();
  return Format(" ('%c')", static_cast<char>(byte));
}

}  // namespace tb
