// Fuzz target of the content JSON reader: any input either fails with an
// error position inside the text, or parses into a value whose written form
// parses again and writes identically.
#include <string>

#include "card/json/json.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vfuzz::Text(data, size);
  tb::JsonValue value;
  tb::JsonError error;
  if (!tb::JsonValue::Parse(text, value, &error)) {
    VFUZZ_CHECK(error.line >= 1 && error.column >= 1);
    VFUZZ_CHECK(!error.message.empty());
    return 0;
  }
  const std::string written = value.Dump(2);
  tb::JsonValue again;
  VFUZZ_CHECK(tb::JsonValue::Parse(written, again, nullptr));
  VFUZZ_CHECK(again.Dump(2) == written);
  return 0;
}
