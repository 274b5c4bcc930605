// Internal to the peer sources: one factory and one vocabulary (the options
// and plan steps it reads) per peer kind. Each kind's class lives in an
// unnamed namespace in its own source file, its vocabulary beside it; MakePeer
// picks the factory by the ticket's peer type.
#pragma once

#include <memory>

#include "card/peers/peer.h"

namespace tb::peer_kinds {

std::unique_ptr<Peer> MakeNonePeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeScriptPeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeResponderPeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeFlowPeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeAckerPeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeSenderPeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeXmodemRxPeer(const tb::Mission& ticket, const MissionTest& test);
std::unique_ptr<Peer> MakeXmodemTxPeer(const tb::Mission& ticket, const MissionTest& test);

extern const PeerVocabulary kScriptVocabulary;
extern const PeerVocabulary kResponderVocabulary;
extern const PeerVocabulary kFlowVocabulary;
extern const PeerVocabulary kAckerVocabulary;
extern const PeerVocabulary kSenderVocabulary;
extern const PeerVocabulary kXmodemRxVocabulary;
extern const PeerVocabulary kXmodemTxVocabulary;

}  // namespace tb::peer_kinds
