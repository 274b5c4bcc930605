// The responder: waits for the request bytes of each of the test's "replies"
// in turn and answers each one, optionally requiring the card's next request
// to follow in time.
#include <algorithm>
#include <vector>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

class ResponderPeer final : public Peer {
 public:
  ResponderPeer(const tb::Mission& ticket, const MissionTest& test) : replies_(test.replies) {
    const PeerOptions options(ticket, test);
    gap_ = options.GetInt(peer_option::kGap);
    reply_within_ = options.GetInt(peer_option::kReplyWithin);
  }

  void OnTick(std::uint32_t tick, PeerLink&) override { now_ = tick; }

  void OnByte(std::uint32_t tick, std::uint8_t byte, PeerLink& link) override {
    if (next_ >= replies_.size()) return;
    const ScriptReply& reply = replies_[next_];
    // Only the end of what was heard is compared with the request, so no
    // more than the request's length needs keeping.
    heard_.push_back(byte);
    if (heard_.size() > reply.after.size()) {
      heard_.erase(heard_.begin(), heard_.end() - static_cast<std::ptrdiff_t>(reply.after.size()));
    }
    if (heard_ != reply.after) return;

    heard_.clear();
    const std::uint32_t at = TickPlus(tick, std::max(reply.delay, 1));
    const std::uint32_t start = std::max(at, link.LineFreeAt());
    std::uint32_t end = start;
    if (!reply.send.empty()) end = link.SendToCard(at, reply.send, gap_);
    link.Narrate(start, reply.label.empty() ? "Reply " + HexBytes(reply.send, 12) : reply.label, 0);
    if (reply_within_ > 0 && next_ + 1 < replies_.size()) {
      link.Expect(WindowKind::Deadline, TickPlus(end, reply_within_), "the next request", end);
    }
    last_reply_end_ = end;
    ++next_;
  }

  bool IsDone() const override { return next_ >= replies_.size() && now_ >= last_reply_end_; }

 private:
  std::vector<ScriptReply> replies_;
  std::size_t next_ = 0;
  std::vector<std::uint8_t> heard_;
  std::int32_t gap_ = 1;
  std::int32_t reply_within_ = 0;
  std::uint32_t last_reply_end_ = 0;
  std::uint32_t now_ = 0;
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kResponderOptions[] = {
    peer_option::kGap.key,
    peer_option::kReplyWithin.key,
};

}  // namespace

const PeerVocabulary peer_kinds::kResponderVocabulary{.options = kResponderOptions, .steps = {}};

std::unique_ptr<Peer> peer_kinds::MakeResponderPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<ResponderPeer>(ticket, test);
}

}  // namespace tb
