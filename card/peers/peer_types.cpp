#include <string>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

using Factory = std::unique_ptr<Peer> (*)(const tb::Mission&, const MissionTest&);

struct PeerKind {
  const char* type;
  Factory make;
};

// Every known type name, in the order MakePeer compares them.
constexpr PeerKind kKinds[] = {
    {"none", peer_kinds::MakeNonePeer},
    {"script", peer_kinds::MakeScriptPeer},
    // The acknowledging, frame-sending and XMODEM kinds are not built yet:
    // their names are known (tickets that use them load), and until their
    // sources exist a run gets the none peer for them.
    {"acker", nullptr},
    {"sender", nullptr},
    {"flow", peer_kinds::MakeFlowPeer},
    {"responder", peer_kinds::MakeResponderPeer},
    {"xmodem-rx", nullptr},
    {"xmodem-tx", nullptr},
};

// The far end that does nothing and is always done.
class NonePeer final : public Peer {
 public:
  bool IsDone() const override { return true; }
};

}  // namespace

void Peer::Start(PeerLink&) {}
void Peer::OnTick(std::uint32_t, PeerLink&) {}
void Peer::OnByte(std::uint32_t, std::uint8_t, PeerLink&) {}

std::unique_ptr<Peer> peer_kinds::MakeNonePeer(const tb::Mission&, const MissionTest&) {
  return std::make_unique<NonePeer>();
}

bool IsKnownPeerType(const std::string& type) {
  for (const PeerKind& kind : kKinds) {
    if (type == kind.type) return true;
  }
  return false;
}

std::unique_ptr<Peer> MakePeer(const tb::Mission& ticket, const MissionTest& test, std::string* error) {
  for (const PeerKind& kind : kKinds) {
    if (ticket.peer_type != kind.type) continue;
    if (kind.make == nullptr) return std::make_unique<NonePeer>();  // kind not built yet (see kKinds)
    return kind.make(ticket, test);
  }
  if (error != nullptr) *error = "unknown peer type \"" + ticket.peer_type + "\"";
  return std::make_unique<NonePeer>();
}

}  // namespace tb
