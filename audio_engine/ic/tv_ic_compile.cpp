// Compiling an IC model: the model's source is wrapped into a program whose
// master block calls the model's entry with the pin array, and the driver's
// diagnostics are moved back onto the model's own lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/ic/tv_ic.h"

namespace {

constexpr const char* kIcFileName = "ic.sonel";
// Room for the wrapper's own lines around the source.
constexpr std::size_t kWrapperRoom = 16384;

}  // namespace

char* tv_ic_wrapper_text(const char* source, std::uint32_t pin_count) {
  if (!source || pin_count == 0 || pin_count > TV_IC_MAX_PINS) return nullptr;
  const std::size_t length = strnlen(source, TV_IC_MAX_SOURCE + 1);
  if (length > TV_IC_MAX_SOURCE) return nullptr;
  const std::size_t size = length + kWrapperRoom;
  auto* text = static_cast<char*>(std::malloc(size));
  if (!text) return nullptr;
  const int pins = static_cast<int>(pin_count);
  const int written = std::snprintf(text, size,
                                    "const int pin_count = %d;\n%s\n"
                                    "float __tv_values[%d];\n"
                                    "master {\n"
                                    "__tv_ic_entry(__tv_values);\n"
                                    "}\n",
                                    pins, source, pins);
  if (written < 0 || static_cast<std::size_t>(written) >= size) {
    std::free(text);
    return nullptr;
  }
  return text;
}

int tv_compile_ic(const char* source, std::uint32_t pin_count, tv_program** out_program,
                  tv_diagnostic* diagnostics, std::int32_t capacity, std::int32_t* out_count) {
  if (out_program) *out_program = nullptr;
  if (out_count) *out_count = 0;
  if (!source || pin_count == 0 || pin_count > TV_IC_MAX_PINS) return 1;
  if (strnlen(source, TV_IC_MAX_SOURCE + 1) > TV_IC_MAX_SOURCE) return 1;
  char* text = tv_ic_wrapper_text(source, pin_count);
  if (!text) return 1;

  // The model's source runs from line 2 to its last line, 2 + its line feeds.
  std::int32_t last_line = 2;
  for (const char* p = source; *p; ++p) {
    if (*p == '\n') ++last_line;
  }
  int count = 0;
  const int result = tv_compile_ex(static_cast<std::int32_t>(pin_count), last_line, text, kIcFileName, nullptr,
                                   out_program, diagnostics, capacity, &count);
  std::free(text);

  // Line 1 is the pin_count constant: every later line of the wrapped text is
  // one line further down than in the model's source. Messages about other
  // files (the built-in library, included files) keep their lines.
  const int stored = diagnostics ? (count < capacity ? count : capacity) : 0;
  for (int k = 0; k < stored; ++k) {
    tv_diagnostic& d = diagnostics[k];
    if (d.line > 1 && std::strcmp(d.file, kIcFileName) == 0) --d.line;
  }
  if (out_count) *out_count = count;
  return result;
}
