// Small campaigns built in the tests: tickets with only the fields the rules
// read, and shift records that list them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card/content/campaign.h"
#include "card/content/progress.h"

namespace Vesk::testing {

struct TicketSpec {
  const char* id;
  std::int32_t shift;
  bool optional = false;
  std::uint32_t reference_lines = 10;
  std::uint32_t reference_ticks = 100;
};

// The tickets in the given order; one shift record per shift number, in
// order of first appearance, listing its tickets.
inline tb::Campaign MakeCampaign(const std::vector<TicketSpec>& specs) {
  tb::Campaign campaign;
  for (const TicketSpec& spec : specs) {
    tb::Mission ticket;
    ticket.id = spec.id;
    ticket.shift = spec.shift;
    ticket.optional = spec.optional;
    ticket.reference_lines = spec.reference_lines;
    ticket.reference_ticks = spec.reference_ticks;
    campaign.tickets.push_back(std::move(ticket));
    if (campaign.shifts.empty() || campaign.shifts.back().number != spec.shift) {
      tb::Shift shift;
      shift.number = spec.shift;
      campaign.shifts.push_back(std::move(shift));
    }
    campaign.shifts.back().missions.push_back(spec.id);
  }
  return campaign;
}

// Marks a ticket closed with the given scores.
inline void Close(tb::Progress& progress, const std::string& id, std::int32_t lines = 10, std::uint32_t ticks = 100,
                  std::int32_t hints = 0) {
  tb::TicketProgress& entry = progress.tickets[id];
  entry.solved = true;
  entry.lines = lines;
  entry.ticks = ticks;
  entry.hints = hints;
}

}  // namespace Vesk::testing
