// The deck verifier: runs a program on every test of a ticket and gives the
// verdict that closes the ticket (or names why it cannot close) with the two
// scores, ticks and lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card/run/verdicts.h"

namespace tb {

struct Mission;
struct Program;

struct TestOutcome {
  bool passed = false;
  std::uint32_t ticks = 0;  // last output tick + 1 when passed, else 0
  RunFailure failure;       // the run's failure record (reason 0 when passed)
};

struct DeckResult {
  bool assembled = false;
  bool all_pass = false;
  std::uint32_t lines = 0;          // instructions in the program
  std::uint32_t ticks = 0;          // sum of the passing tests' ticks
  std::int32_t first_failing = -1;  // index of the first failing test
  std::vector<TestOutcome> outcomes;
  std::string summary;  // one line for the player
};

// The mission must carry its reference runs; neither argument is changed.
DeckResult VerifyDeck(const Mission& mission, const Program& program);
// Assembles the source for the mission's card, then verifies the result.
DeckResult VerifySource(const Mission& mission, std::string_view source);

}  // namespace tb
