// Fuzz target of the ticket reader and the reference check. The input is a
// ticket's JSON document, then a line starting with "@@" and the reference
// firmware after it. A ticket that loads is checked; a ticket that passes has
// one reference run per test and pars taken from them. The check runs every
// test of the deck to its end, so a deck that may run longer than any real
// ticket (kFuzzDeckTicks) is only checked for its refusal over the game's
// own bound: a longer deck runs the same code as a short one, for longer.
#include <cstdint>
#include <string>

#include "card/json/json.h"
#include "card/tickets/mission.h"
#include "card/tickets/mission_reader.h"
#include "card/tickets/reference_check.h"
#include "fuzz/fuzz_support.h"

namespace {

// Ticks of the longest deck checked: above every ticket the game ships (the
// longest may run 108,000), far below the game's bound of 2,000,000.
constexpr std::uint64_t kFuzzDeckTicks = 120000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<vfuzz::Part> parts = vfuzz::CutAtMarkers(vfuzz::Text(data, size), "@@");
  const std::string reference = parts.size() > 1 ? std::string(parts[1].body) : std::string();
  tb::JsonValue document;
  if (!tb::JsonValue::Parse(parts[0].body, document, nullptr)) return 0;
  tb::Mission ticket;
  std::string error;
  if (!tb::LoadMission(document, reference, ticket, error)) {
    VFUZZ_CHECK(!error.empty());
    return 0;
  }
  VFUZZ_CHECK(ticket.tests.size() <= tb::kMaxTests);
  const std::uint64_t bound = tb::ReferenceTickBound(ticket);
  if (bound > kFuzzDeckTicks && bound <= tb::kMaxReferenceTicksPerTicket) return 0;
  if (!tb::CheckReference(ticket, error)) {
    VFUZZ_CHECK(!error.empty());
    return 0;
  }
  VFUZZ_CHECK(ticket.reference_runs.size() == ticket.tests.size());
  VFUZZ_CHECK(ticket.reference_lines == ticket.reference_program.instructions.size());
  return 0;
}
