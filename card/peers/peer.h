// The far end of the serial line during one test run, and the link through
// which it acts on the run. Concrete kinds live in the peer sources; outside
// them only the base class, the factory and the type check are visible.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "card/isa/run_records.h"

namespace tb {

struct Mission;
struct MissionTest;

// The largest tick; tick sums that would pass it stop there.
inline constexpr std::uint32_t kLastTick = std::numeric_limits<std::uint32_t>::max();

// A tick value worked out in 64 bits, held to 0..kLastTick: a negative "at"
// becomes tick 0 and a sum past the largest tick stays at the largest tick,
// so a large option can never wrap a deadline round to an early tick.
inline std::uint32_t ClampTick(std::int64_t value) {
  if (value < 0) return 0;
  if (value > static_cast<std::int64_t>(kLastTick)) return kLastTick;
  return static_cast<std::uint32_t>(value);
}

// tick + ticks (delays, pauses, gaps, timeouts, reply windows, backoffs).
inline std::uint32_t TickPlus(std::uint32_t tick, std::int64_t ticks) {
  constexpr std::int64_t kSpan = std::int64_t{1} << 33;  // beyond any tick distance
  if (ticks > kSpan) ticks = kSpan;
  if (ticks < -kSpan) ticks = -kSpan;
  return ClampTick(static_cast<std::int64_t>(tick) + ticks);
}

// What a peer may do to a run (implemented by the session).
class PeerLink {
 public:
  virtual ~PeerLink() = default;
  virtual std::uint32_t Now() const = 0;
  virtual std::uint32_t SendToCard(std::uint32_t at, const std::vector<std::uint8_t>& bytes, std::int32_t gap) = 0;
  virtual std::uint32_t LineFreeAt() const = 0;
  virtual void Expect(WindowKind kind, std::uint32_t bound, const std::string& label, std::uint32_t from) = 0;
  virtual void Narrate(std::uint32_t tick, const std::string& text, std::uint8_t incident) = 0;
  virtual const tb::Mission& Mission() const = 0;
  virtual const MissionTest& Test() const = 0;
};

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Start(PeerLink& link);
  virtual void OnTick(std::uint32_t tick, PeerLink& link);
  virtual void OnByte(std::uint32_t tick, std::uint8_t byte, PeerLink& link);
  virtual bool IsDone() const = 0;
};

// True exactly for the eight peer type names (exact, case-sensitive).
bool IsKnownPeerType(const std::string& type);

// What a peer kind reads from a ticket: the keys of its options (besides the
// ticket's "type") and, for a kind that follows a fault plan, the plan's steps.
// A step written with a final '#' (such as "garble:#") stands for that text
// followed by a decimal number. A kind may read further plans under other
// keys (the acker's "answer_plan"), each with its own steps.
struct PeerPlanSteps {
  const char* key;
  std::span<const char* const> steps;
};
struct PeerVocabulary {
  std::span<const char* const> options;
  std::span<const char* const> steps;
  std::span<const PeerPlanSteps> other_plans = {};
};

// The vocabulary of a peer type; null for an unknown type.
const PeerVocabulary* FindPeerVocabulary(std::string_view type);

// Every option key and plan step, in the ticket's "peer" object and in its
// tests' overrides, that the ticket's peer does not read, one text each, such
// as `test 2: "dealy" is not an option of the acker peer`. A reader that
// ignores unknown settings (the game's) is unaffected; the content check
// rejects a ticket with any, so that a misspelt setting cannot quietly leave a
// peer at its default.
std::vector<std::string> UnknownPeerSettings(const tb::Mission& ticket);

// Creates the peer for one run; an unknown type gives a peer that does
// nothing and is always done, and sets *error when given.
std::unique_ptr<Peer> MakePeer(const tb::Mission& ticket, const MissionTest& test, std::string* error);

}  // namespace tb
