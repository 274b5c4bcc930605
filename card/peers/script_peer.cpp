// The script peer: plays the test's "rx" steps toward the card at the start
// of the run and arms a reply deadline for each step that asks for one.
#include <algorithm>
#include <string>
#include <vector>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

class ScriptPeer final : public Peer {
 public:
  struct ReplyWatch {
    std::uint32_t arrival = 0;  // the tick the step's last byte reaches the card
    std::int32_t reply_within = 0;
    std::string label;
    bool armed = false;
  };

  void Start(PeerLink& link) override {
    for (const ScriptStep& step : link.Test().rx) {
      const std::uint32_t free = link.LineFreeAt();
      const std::uint32_t at = ClampTick(step.at);
      const std::uint32_t arrival = link.SendToCard(at, step.bytes, step.gap);
      if (!step.label.empty()) link.Narrate(std::max(at, free), step.label, 0);
      if (step.reply_within > 0) {
        watches_.push_back(
            {arrival, step.reply_within, step.label.empty() ? "the reply" : "the reply to " + step.label, false});
      }
      last_arrival_ = std::max(last_arrival_, arrival);
    }
    started_ = true;
  }

  void OnTick(std::uint32_t tick, PeerLink& link) override {
    // Steps are queued one behind the other on the line, so their arrival
    // ticks never decrease and the watches come due in order.
    while (next_watch_ < watches_.size() && watches_[next_watch_].arrival <= tick) {
      ReplyWatch& watch = watches_[next_watch_++];
      watch.armed = true;
      link.Expect(WindowKind::Deadline, TickPlus(watch.arrival, watch.reply_within), watch.label, 0);
    }
    now_ = tick;
  }

  bool IsDone() const override { return started_ && next_watch_ == watches_.size() && now_ >= last_arrival_; }

 private:
  std::vector<ReplyWatch> watches_;
  std::size_t next_watch_ = 0;  // watches before it are armed
  std::uint32_t last_arrival_ = 0;
  std::uint32_t now_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Peer> peer_kinds::MakeScriptPeer(const tb::Mission&, const MissionTest&) {
  return std::make_unique<ScriptPeer>();
}

}  // namespace tb
