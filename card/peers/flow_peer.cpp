// The flow-control peer: a slow printer that answers every burst of card
// bytes with XOFF, then XON after a pause, and requires the card to stay
// silent in between. A printer still full may say XOFF a second time
// inside the pause, so that only the XON itself lets the card go on.
#include <algorithm>
#include <vector>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

class FlowPeer final : public Peer {
 public:
  FlowPeer(const tb::Mission& ticket, const MissionTest& test) {
    const PeerOptions options(ticket, test);
    burst_ = options.GetInt(peer_option::kFlowBurst);
    pause_ = options.GetInt(peer_option::kFlowPause);
    delay_ = options.GetInt(peer_option::kFlowDelay);
    xoff_ = options.GetBytes(peer_option::kXoff);
    xon_ = options.GetBytes(peer_option::kXon);
    xoff_again_ = options.GetInt(peer_option::kFlowXoffAgain);
  }

  void OnTick(std::uint32_t tick, PeerLink&) override { now_ = tick; }

  void OnByte(std::uint32_t tick, std::uint8_t, PeerLink& link) override {
    if (++count_ < burst_) return;
    count_ = 0;
    const std::uint32_t xoff_end = link.SendToCard(TickPlus(tick, delay_), xoff_, 1);
    const bool again = xoff_again_ > 0 && xoff_again_ < pause_;
    const std::uint32_t again_end = again ? link.SendToCard(TickPlus(xoff_end, xoff_again_), xoff_, 1) : xoff_end;
    const std::uint32_t xon_end = link.SendToCard(TickPlus(xoff_end, pause_), xon_, 1);
    link.Narrate(xoff_end, "XOFF: the printer's buffer is full", 0);
    if (again) link.Narrate(again_end, "XOFF again: the printer is still full", 0);
    link.Narrate(xon_end, "XON: the printer is ready", 0);
    link.Expect(WindowKind::NotBefore, xon_end, "the first byte after XOFF", xoff_end);
    last_xon_ = std::max(last_xon_, xon_end);
  }

  bool IsDone() const override { return now_ >= last_xon_; }

 private:
  std::int32_t burst_ = 8;
  std::int32_t pause_ = 20;
  std::int32_t delay_ = 1;
  std::int32_t xoff_again_ = 0;  // ticks after the XOFF's end; 0 sends one XOFF only
  std::int32_t count_ = 0;
  std::vector<std::uint8_t> xoff_;
  std::vector<std::uint8_t> xon_;
  std::uint32_t last_xon_ = 0;
  std::uint32_t now_ = 0;
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kFlowOptions[] = {
    peer_option::kFlowBurst.key,
    peer_option::kFlowPause.key,
    peer_option::kFlowDelay.key,
    peer_option::kXoff.key,
    peer_option::kXon.key,
    peer_option::kFlowXoffAgain.key,
};

}  // namespace

const PeerVocabulary peer_kinds::kFlowVocabulary{.options = kFlowOptions, .steps = {}};

std::unique_ptr<Peer> peer_kinds::MakeFlowPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<FlowPeer>(ticket, test);
}

}  // namespace tb
