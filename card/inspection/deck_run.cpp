#include "card/inspection/deck_run.h"

#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/run/verifier.h"
#include "card/tickets/mission.h"

namespace tb::stress {

DeckOutcome RunDeck(const Mission& deck, const Program& program, const std::atomic<bool>* stop) {
  DeckOutcome outcome;
  // A program the card cannot hold (too long, an unknown register) fails
  // every deck with the assembler's verdict, as the Bench's verify says.
  if (!program.Ok()) {
    outcome.verdict = VerifyDeck(deck, program).summary;
    return outcome;
  }
  const std::size_t count = deck.tests.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      outcome.stopped = true;
      return outcome;
    }
    Session session(deck, static_cast<std::int32_t>(i), &program, &deck.reference_runs[i]);
    session.RunToEnd();
    if (session.Outcome() != RunOutcome::Passed) {
      outcome.failing_test = static_cast<std::int32_t>(i);
      outcome.failure = session.Failure();
      outcome.test_name = deck.tests[i].name;
      outcome.verdict = Format("Test %zu of %zu: %s", i + 1, count, outcome.failure.message.c_str());
      return outcome;
    }
  }
  outcome.passed = true;
  return outcome;
}

}  // namespace tb::stress
