// Runs a ticket's reference firmware on every test: what it transmits and
// delivers becomes each test's expectation, and its ticks and lines the pars.
#pragma once

#include <cstdint>
#include <string>

namespace tb {

struct Mission;

// Content folders come from outside the program, and a ticket's tests decide
// how long its reference check runs. The check of one ticket, and those of one
// campaign load together, may ask for at most these many ticks, counted as
// the ticket's tick limit for every test. The game's own tickets stay far
// below both.
inline constexpr std::uint64_t kMaxReferenceTicksPerTicket = 2000000;
inline constexpr std::uint64_t kMaxReferenceTicksPerLoad = 20000000;

// The most ticks the reference check of `ticket` can run: its tick limit
// once for every test.
std::uint64_t ReferenceTickBound(const Mission& ticket);

// Assembles the reference for the ticket's card and runs it on every test.
// On success the reference program, the per-test reference runs and both pars
// are set; on failure `error` names the first problem and the ticket must not
// be offered to the player. A ticket whose ReferenceTickBound is above
// kMaxReferenceTicksPerTicket fails before anything runs, with a message that
// names the limit.
bool CheckReference(Mission& ticket, std::string& error);

}  // namespace tb
