/*
 * Proves a ticket solvable by running its own reference firmware on the tests, and stores the
 * results that VerifyDeck later compares decks with. CheckReference first bounds the total run
 * time, then assembles, then plays the tests in order, stopping at the first problem.
 */
#include "card/tickets/reference_check.h"

#include "card/assembler/assembler.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"

namespace tb {

std::uint64_t ReferenceTickBound(const Mission& ticket) {
  // Worst case, not a forecast: 20 tests of 6000 ticks count as 120000. A limit of zero or below
  // counts as 0.
  const std::uint64_t per_test = ticket.max_ticks > 0 ? static_cast<std::uint64_t>(ticket.max_ticks) : 0;
  return per_test * ticket.tests.size();
}

bool CheckReference(Mission& ticket, std::string& error) {
  const std::uint64_t bound = ReferenceTickBound(ticket);
  if (bound > kMaxReferenceTicksPerTicket) {
    error = "the tests may run for " + std::to_string(bound) + " ticks, over the limit of " +
            std::to_string(kMaxReferenceTicksPerTicket) + " ticks per ticket";
    return false;
  }
  ticket.reference_program = Assemble(ticket.reference_source, ticket.machine);
  const Program& program = ticket.reference_program;
  if (!program.Ok()) {
    const Diagnostic& first = program.diagnostics.front();
    error = "reference line " + std::to_string(first.line) + ": " + first.text;
    return false;
  }
  ticket.reference_runs.clear();
  ticket.reference_ticks = 0;
  for (std::size_t i = 0; i < ticket.tests.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    ReferenceRun run;
    {
      // No reference run is passed, since this session is the one that produces it.
      Session session(ticket, static_cast<std::int32_t>(i), &program, nullptr);
      session.RunToEnd();
      // Leaving here keeps only the runs of earlier tests; VerifyDeck refuses such a short list.
      if (session.Outcome() != RunOutcome::Passed) {
        error = "reference fails test " + number + ": " + session.Failure().message;
        return false;
      }
      run = session.MakeReferenceRun();
    }
    if (run.tx.empty() && run.host.empty()) {
      error = "test " + number + " produces no output";
      return false;
    }
    ticket.reference_ticks += run.output_end;
    ticket.reference_runs.push_back(std::move(run));
  }
  ticket.reference_lines = static_cast<std::uint32_t>(program.instructions.size());
  return true;
}

}  // namespace tb
