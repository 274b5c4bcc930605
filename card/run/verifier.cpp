/*
 * Plays a program through a mission's tests and folds the results into one verdict. VerifySource
 * assembles text and hands the program to VerifyDeck, which returns early if it did not assemble
 * or the reference runs do not match the tests. Otherwise each test gets its own Session, paired
 * with the reference run of the same index, and the summary is written once the loop has filled
 * the result.
 */
#include "card/run/verifier.h"

#include <algorithm>

#include "card/assembler/assembler.h"
#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"

namespace tb {

DeckResult VerifyDeck(const Mission& mission, const Program& program) {
  DeckResult result;
  result.assembled = program.Ok();
  result.lines = static_cast<std::uint32_t>(std::min<std::size_t>(program.instructions.size(), 0xFFFFFFFFu));
  if (!result.assembled) {
    const Diagnostic& first = program.diagnostics.front();
    result.summary = Format("Line %d: %s", first.line, first.text.c_str());
    return result;
  }
  // The loop reads reference_runs[i] for test i, so a shorter list would be read past its end.
  if (mission.reference_runs.size() != mission.tests.size()) {
    result.summary = "This ticket's reference has not been prepared.";
    return result;
  }

  result.all_pass = true;
  std::uint64_t total_ticks = 0;
  result.outcomes.reserve(mission.tests.size());
  for (std::size_t i = 0; i < mission.tests.size(); ++i) {
    Session session(mission, static_cast<std::int32_t>(i), &program, &mission.reference_runs[i]);
    session.RunToEnd();
    TestOutcome outcome;
    outcome.passed = session.Outcome() == RunOutcome::Passed;
    outcome.ticks = outcome.passed ? TickPlus(session.LastOutput(), 1) : 0;
    outcome.failure = session.Failure();
    if (outcome.passed) {
      total_ticks += outcome.ticks;
    } else {
      // Only the first failure sets the index; later tests still run, so outcomes gets one entry
      // per test.
      if (result.first_failing < 0) result.first_failing = static_cast<std::int32_t>(i);
      result.all_pass = false;
    }
    result.outcomes.push_back(std::move(outcome));
  }
  // Summed in 64 bits and then capped, so a huge total cannot wrap round to a small score.
  result.ticks = static_cast<std::uint32_t>(std::min<std::uint64_t>(total_ticks, 0xFFFFFFFFu));

  const int count = static_cast<int>(result.outcomes.size());
  if (result.all_pass) {
    result.summary = Format("All %d tests pass in %u ticks with %u lines.", count, result.ticks, result.lines);
  } else {
    const TestOutcome& failing = result.outcomes[static_cast<std::size_t>(result.first_failing)];
    result.summary = Format("Test %d of %d: %s", result.first_failing + 1, count, failing.failure.message.c_str());
  }
  return result;
}

DeckResult VerifySource(const Mission& mission, std::string_view source) {
  const Program program = Assemble(source, mission.machine);
  return VerifyDeck(mission, program);
}

}  // namespace tb
