// The far end of the serial line during one test run, and the link through
// which it acts on the run. Concrete kinds live in the peer sources; outside
// them only the base class, the factory and the type check are visible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/isa/run_records.h"

namespace tb {

struct Mission;
struct MissionTest;

// What a peer may do to a run (implemented by the session).
class PeerLink {
 public:
  virtual ~PeerLink() = default;
  virtual std::uint32_t Now() const = 0;
  virtual std::uint32_t SendToCard(std::uint32_t at, const std::vector<std::uint8_t>& bytes,
                                   std::int32_t gap) = 0;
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

// Creates the peer for one run; an unknown type gives a peer that does
// nothing and is always done, and sets *error when given.
std::unique_ptr<Peer> MakePeer(const tb::Mission& ticket, const MissionTest& test, std::string* error);

}  // namespace tb
