// Running a program on a generated deck, test by test, up to the first test
// it fails: the final inspection of Verify (a ticket's stress deck, after its
// shipping deck passed) and the tools that prove the decks run it so.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "card/run/verdicts.h"

namespace tb {
struct Mission;
struct Program;
}  // namespace tb

namespace tb::stress {

// How a program fares on a deck.
struct DeckOutcome {
  bool passed = false;
  std::int32_t failing_test = -1;  // from 0
  std::string verdict;             // "Test 3 of 9: ..." as the Bench words it
  std::string test_name;           // the failing test's name
  RunFailure failure;              // the failing run's record
  bool stopped = false;            // `stop` was raised before the deck was run through
};

// Runs `program` on the tests of `deck` in order and stops at the first that
// fails. The deck must carry its reference runs. When `stop` is given and
// raised, no further test starts and the outcome is neither passed nor
// failed (`stopped` set).
DeckOutcome RunDeck(const Mission& deck, const Program& program, const std::atomic<bool>* stop = nullptr);

}  // namespace tb::stress
