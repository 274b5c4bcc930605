// Recording the per-tick card state and source line of a run.
#include "game/bench/run_history.h"

#include <algorithm>
#include <cassert>

#include "card/run/session.h"

namespace Vesk {

// Keeps one state and one line for each simulated tick.
void RunHistory::Clear() {
  tickStates.clear();
  tickLines.clear();
}

void RunHistory::Extend(const tb::Session& session, std::int32_t lineBefore) {
  const std::size_t ticks = session.Tick();
  // All missing ticks get this one state, so exact states need an Extend after each tick.
  const auto state = static_cast<std::uint8_t>(session.State());
  while (tickStates.size() < ticks) tickStates.push_back(state);
  const auto line = static_cast<std::uint32_t>(std::max(lineBefore, 0));
  while (tickLines.size() < tickStates.size()) tickLines.push_back(line);
  assert(tickLines.size() == tickStates.size());
}

bool RunHistory::Step(tb::Session& session) {
  if (session.Ended()) return false;
  // Read before the step, which may move the card to another line.
  const std::int32_t before = session.CurrentLine();
  session.Step();
  Extend(session, before);
  return !session.Ended();
}

}  // namespace Vesk
