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
    {"acker", peer_kinds::MakeAckerPeer},
    {"sender", peer_kinds::MakeSenderPeer},
    {"flow", peer_kinds::MakeFlowPeer},
    {"responder", peer_kinds::MakeResponderPeer},
    {"xmodem-rx", peer_kinds::MakeXmodemRxPeer},
    {"xmodem-tx", peer_kinds::MakeXmodemTxPeer},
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
    return kind.make(ticket, test);
  }
  if (error != nullptr) *error = "unknown peer type \"" + ticket.peer_type + "\"";
  return std::make_unique<NonePeer>();
}

}  // namespace tb
