// Runs a ticket's reference firmware on every test: what it transmits and
// delivers becomes each test's expectation, and its ticks and lines the pars.
#pragma once

#include <string>

namespace tb {

struct Mission;

// Assembles the reference for the ticket's card and runs it on every test.
// On success the reference program, the per-test reference runs and both pars
// are set; on failure `error` names the first problem and the ticket must not
// be offered to the player.
bool CheckReference(Mission& ticket, std::string& error);

}  // namespace tb
