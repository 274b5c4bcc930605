// Fuzz target of the byte expressions. The input is a JSON document; when it
// is an object with a "frame" member, that member sets the ticket's frame
// format first and its "bytes" member is the expression, otherwise the whole
// document is. A result stays within the expression limit, and a second
// evaluation from the same random state gives the same bytes.
#include <string>
#include <vector>

#include "card/json/json.h"
#include "card/tickets/mission.h"
#include "card/tickets/mission_reader.h"
#include "card/tickets/test_script.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Evaluate(const tb::Mission& ticket, const tb::JsonValue& expression, std::vector<std::uint8_t>& out) {
  std::string error;
  tb::LoadContext context(ticket, error);
  std::uint64_t state = 0x5EED;
  const bool ok = tb::EvalBytes(context, expression, state, out);
  VFUZZ_CHECK(ok || !error.empty());
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tb::JsonValue document;
  if (!tb::JsonValue::Parse(vfuzz::Text(data, size), document, nullptr)) return 0;
  tb::Mission ticket;
  const tb::JsonValue* expression = &document;
  if (document.IsObject() && document.Has("frame")) {
    std::string error;
    if (!tb::ReadFrameFormat(document.Get("frame"), ticket.frame, error)) return 0;
    expression = &document.Get("bytes");
  }
  std::vector<std::uint8_t> first;
  if (!Evaluate(ticket, *expression, first)) return 0;
  VFUZZ_CHECK(first.size() <= tb::kMaxExpressionBytes);
  std::vector<std::uint8_t> second;
  VFUZZ_CHECK(Evaluate(ticket, *expression, second));
  VFUZZ_CHECK(first == second);
  return 0;
}
