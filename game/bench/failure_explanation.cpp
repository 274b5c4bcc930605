// The failure explanation: what a test that ran into its tick limit while
// producing little did in its last ticks, in plain sentences.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <set>
#include <string>

#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/run_history.h"

namespace Vesk {
namespace {

// The explanation looks back this many ticks.
constexpr std::size_t kWindowTicks = 400;

// Scans every event Trace() returns, with no window of ticks, so a single early event is enough to
// make this true.
bool TraceHas(const tb::Session& session, tb::TraceKind kind) {
  const std::vector<tb::TraceEvent>& trace = session.Trace();
  return std::any_of(trace.begin(), trace.end(), [kind](const tb::TraceEvent& e) { return e.kind == kind; });
}

// Whether the program holds an instruction of that kind on a recent line.
bool RanRecently(const Bench::FailureContext& context, std::uint8_t opcode) {
  // Needs context.program set and recentLines filled; DescribeFailure does both before its first
  // call. The match is by source line.
  const std::vector<tb::Instruction>& instructions = context.program->instructions;
  return std::any_of(instructions.begin(), instructions.end(), [&](const tb::Instruction& instruction) {
    return instruction.opcode == opcode && context.recentLines.count(instruction.line) != 0;
  });
}

const char* Verb(bool single, const char* one, const char* many) { return single ? one : many; }

}  // namespace

std::string Bench::DescribeNeverRuns(const FailureContext& context, std::string_view mnemonic) {
  return context.s1 + " " + context.s2 + " and never " + Verb(context.single, "runs ", "run ") +
         std::string(mnemonic) + ".";
}

// Names the first instruction of that kind, in program order, that lies inside the repeating range
// without having run.
std::string Bench::DescribeSkippedInstruction(const FailureContext& context, std::uint8_t opcode,
                                              std::string_view mnemonic) {
  assert(context.program != nullptr);
  for (const tb::Instruction& instruction : context.program->instructions) {
    const std::int32_t line = instruction.line;
    // Both ends are left out because lo and hi are themselves recent lines. With a single
    // repeating line no line can qualify.
    if (instruction.opcode != opcode || line <= context.lo || line >= context.hi) continue;
    if (context.recentLines.count(line) != 0) continue;
    return context.s1 + " " + context.s2 + ", and the " + std::string(mnemonic) + " on line " +
           std::to_string(line) + " never runs.";
  }
  // Reached when the program has no such instruction or holds it only outside the range.
  return DescribeNeverRuns(context, mnemonic);
}

// The cases run from the most specific to the most general and the first that holds returns, so
// their order decides the sentence. An empty string means there is nothing to explain.
std::string Bench::DescribeFailure(const tb::Mission& ticket, const tb::ReferenceRun& reference,
                                   const tb::Session& session, const tb::Program& program,
                                   const RunHistory& history) {
  if (!session.Ended() || session.Outcome() != tb::RunOutcome::Failed ||
      session.Failure().reason != tb::FailReason::Limit) {
    return {};
  }
  // Both outputs are added up, so a surplus on one can hide a shortage on the other here; the tx
  // and hout cases below compare them separately.
  const std::size_t expected = reference.tx.size() + reference.host.size();
  const std::size_t produced = session.TxLog().size() + session.HostLog().size();
  // Half of the expected output is enough to stay silent: of 10 bytes, 4 go on (8 < 10) and 5
  // return (10 >= 10).
  if (expected == 0 || produced * 2 >= expected) return {};

  FailureContext context;
  context.program = &program;
  const std::string limit = std::to_string(ticket.max_ticks);
  context.s1 = produced == 0 ? "Your program ran " + limit + " ticks without producing output."
                             : "Your program ran " + limit + " ticks and produced " + std::to_string(produced) +
                                   " of " + std::to_string(expected) + " expected bytes.";
  // Without instructions or recorded ticks only the first sentence has data behind it.
  if (program.instructions.empty() || history.tickLines.empty()) return context.s1;

  // The last ticks: W ticks with a line, the lines seen, and A ticks spent on
  // the current line in the current state.
  assert(history.tickStates.size() == history.tickLines.size());
  const std::size_t end = history.tickLines.size();
  // The comparison keeps the unsigned subtraction from wrapping: 1000 ticks begin at 600, 300
  // ticks begin at 0.
  const std::size_t begin = end > kWindowTicks ? end - kWindowTicks : 0;
  const std::int32_t currentLine = session.CurrentLine();
  const auto currentState = static_cast<std::uint8_t>(session.State());
  std::size_t withLine = 0;
  std::size_t atCurrent = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t line = history.tickLines[i];
    // A tick without a line stays out of withLine too, so it does not dilute the nine-tenths test.
    if (line < 1) continue;
    ++withLine;
    context.recentLines.insert(static_cast<std::int32_t>(std::min<std::uint32_t>(line, INT32_MAX)));
    // Widening to 64 bits keeps a negative currentLine from matching a large unsigned line.
    if (static_cast<std::int64_t>(line) == currentLine && history.tickStates[i] == currentState) ++atCurrent;
  }
  // Every tick of the window may lack a line; begin() and rbegin() below need at least one entry.
  if (context.recentLines.empty()) return context.s1;

  // A card that sat waiting on its line for nine tenths of the last ticks.
  const tb::CardState state = session.State();
  // The ratio is kept in integers: of 400 ticks with a line, 360 at the current one are enough
  // (3600 >= 3600).
  if ((state == tb::CardState::WaitingForByte || state == tb::CardState::WaitingForHost) &&
      atCurrent * 10 >= withLine * 9) {
    return context.s1 + " Line " + std::to_string(currentLine) +
           (state == tb::CardState::WaitingForByte ? " waits at rx, and no byte arrives."
                                                   : " waits at hin, and the host sends nothing more.");
  }

  // Takes the first entry as the lowest and the last as the highest, so recentLines has to stay an
  // ordered set.
  context.lo = *context.recentLines.begin();
  context.hi = *context.recentLines.rbegin();
  context.single = context.lo == context.hi;
  context.s2 = context.single ? "Line " + std::to_string(context.lo) + " repeats"
                              : "Lines " + std::to_string(context.lo) + " to " + std::to_string(context.hi) + " repeat";

  const std::vector<tb::HostMessage>& host = session.Test().host;
  // A first message due only at or after the limit cannot be what the program missed. The empty
  // test must come first, as front() needs an element.
  if (!host.empty() && host.front().at < ticket.max_ticks && !TraceHas(session, tb::TraceKind::HostIn) &&
      !RanRecently(context, tb::kOpHin)) {
    return DescribeNeverRuns(context, "hin");
  }
  // Bytes reached the card, yet none was received and no recent line holds an rx.
  if (TraceHas(session, tb::TraceKind::Arrive) && !TraceHas(session, tb::TraceKind::Receive) &&
      !RanRecently(context, tb::kOpRx)) {
    return DescribeNeverRuns(context, "rx");
  }
  // From here on the output is compared with the reference, one kind at a time, tx before hout.
  if (reference.tx.size() > session.TxLog().size() && !RanRecently(context, tb::kOpTx)) {
    return DescribeSkippedInstruction(context, tb::kOpTx, "tx");
  }
  if (reference.host.size() > session.HostLog().size() && !RanRecently(context, tb::kOpHout)) {
    return DescribeSkippedInstruction(context, tb::kOpHout, "hout");
  }
  // The last resort: no input or output instruction explains the shortage, so the missing end of
  // the program is named, by the first halt if there is one.
  const std::string never = context.s1 + " " + context.s2 + " and never " + Verb(context.single, "reaches", "reach");
  const auto halt = std::find_if(program.instructions.begin(), program.instructions.end(),
                                 [](const tb::Instruction& instruction) { return instruction.opcode == tb::kOpHalt; });
  if (halt != program.instructions.end()) return never + " the halt on line " + std::to_string(halt->line) + ".";
  return never + " a halt.";
}

}  // namespace Vesk
