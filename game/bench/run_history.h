// The run history of the Bench's current session: for every simulated tick,
// the card state after the tick and the source line the card was at before
// it. The run control writes it; the trace view, the failure explanation and
// the coaching read it.
#pragma once

#include <cstdint>
#include <vector>

namespace tb {
class Session;
}

namespace Vesk {

// Invariant: both vectors have one entry per tick simulated since the session
// was made.
struct RunHistory {
  std::vector<std::uint8_t> tickStates;  // tb::CardState after each tick
  std::vector<std::uint32_t> tickLines;  // source line before each tick; 0 none

  void Clear();
  // Extends both vectors to the session's tick count: the session's current
  // card state for every missing tick, and lineBefore (the line the card was
  // at before the ticks just run) for every missing line.
  void Extend(const tb::Session& session, std::int32_t lineBefore);
  // Runs one tick of the session and records it; false once the run has ended.
  bool Step(tb::Session& session);
};

}  // namespace Vesk
