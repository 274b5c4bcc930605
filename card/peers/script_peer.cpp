// The script peer: plays the test's "rx" steps toward the card at the start
// of the run and arms a reply deadline for each step that asks for one.
// With "byte_within" and "reply_bytes" set, each reply also has to keep pace:
// the reply to a step with a reply deadline is the first "reply_bytes" bytes
// the card sends once that step has arrived, and each of them after the
// first is due within "byte_within" ticks of the one before, as a far end
// that gives up on a frame with a gap in it.
// A step that arrives while a reply is still under way is answered after it
// on the same carrier: its reply is due "byte_within" ticks after that
// reply's last byte, instead of "reply_within" ticks after its arrival.
#include <algorithm>
#include <string>
#include <vector>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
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

  ScriptPeer(const tb::Mission& ticket, const MissionTest& test) {
    const PeerOptions options(ticket, test);
    byte_within_ = options.GetInt(peer_option::kByteWithin);
    reply_bytes_ = options.GetInt(peer_option::kReplyBytes);
  }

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
      if (reply_left_ > 0) break;  // armed when the reply under way ends (OnByte)
      ReplyWatch& watch = watches_[next_watch_++];
      watch.armed = true;
      link.Expect(WindowKind::Deadline, TickPlus(watch.arrival, watch.reply_within), watch.label, 0);
    }
    now_ = tick;
  }

  void OnByte(std::uint32_t tick, std::uint8_t, PeerLink& link) override {
    if (byte_within_ <= 0 || reply_bytes_ < 2) return;
    if (reply_left_ == 0) {
      // A byte that reaches the far end in the tick its step arrives left the
      // card before the step had arrived; the step's watch is armed only
      // after this call, so such a byte starts no reply.
      if (next_reply_ == next_watch_) return;
      reply_label_ = watches_[next_reply_++].label;
      reply_sent_ = 1;
      reply_left_ = reply_bytes_ - 1;
    } else {
      ++reply_sent_;
      --reply_left_;
    }
    // The byte left the card on the tick before it reached the far end; the
    // next is due byte_within ticks after that.
    if (reply_left_ > 0) {
      const std::string label = FormatNote("byte %d of ", reply_sent_ + 1) + reply_label_;
      link.Expect(WindowKind::Deadline, TickPlus(tick, byte_within_ - 1), label, tick);
    } else if (next_watch_ < watches_.size() && watches_[next_watch_].arrival < tick) {
      // A step that came in during this reply: its reply keeps the carrier.
      ReplyWatch& watch = watches_[next_watch_++];
      watch.armed = true;
      link.Expect(WindowKind::Deadline, TickPlus(tick, byte_within_ - 1), watch.label, tick);
    }
  }

  bool IsDone() const override { return started_ && next_watch_ == watches_.size() && now_ >= last_arrival_; }

 private:
  std::vector<ReplyWatch> watches_;
  std::size_t next_watch_ = 0;  // watches before it are armed
  std::uint32_t last_arrival_ = 0;
  std::uint32_t now_ = 0;
  bool started_ = false;
  std::int32_t byte_within_ = 0;  // 0: replies need not keep pace
  std::int32_t reply_bytes_ = 0;
  std::size_t next_reply_ = 0;   // the armed watch whose reply comes next
  std::string reply_label_;      // the watch label of the reply under way
  std::int32_t reply_sent_ = 0;  // bytes of that reply sent so far
  std::int32_t reply_left_ = 0;  // bytes of it still to come
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kScriptOptions[] = {
    peer_option::kByteWithin.key,
    peer_option::kReplyBytes.key,
};

}  // namespace

const PeerVocabulary peer_kinds::kScriptVocabulary{.options = kScriptOptions, .steps = {}};

std::unique_ptr<Peer> peer_kinds::MakeScriptPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<ScriptPeer>(ticket, test);
}

}  // namespace tb
