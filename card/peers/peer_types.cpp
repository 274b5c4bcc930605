#include <string>

#include "card/peers/peer.h"

namespace tb {

void Peer::Start(PeerLink&) {}
void Peer::OnTick(std::uint32_t, PeerLink&) {}
void Peer::OnByte(std::uint32_t, std::uint8_t, PeerLink&) {}

bool IsKnownPeerType(const std::string& type) {
  static const char* const kTypes[] = {"none", "script", "acker", "sender", "flow", "responder", "xmodem-rx",
                                       "xmodem-tx"};
  for (const char* known : kTypes) {
    if (type == known) return true;
  }
  return false;
}

}  // namespace tb
