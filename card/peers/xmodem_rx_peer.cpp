// The XMODEM receiving peer: the card sends a file. The peer opens with one
// NAK, collects each packet from its SOH, checks the number's complement and
// the checksum, and answers ACK or NAK or stages a loss as the plan says. The
// first EOT is refused once (by default) and the next one ends the transfer.
// With "byte_within" set, each byte of a packet after its SOH is due within
// that many ticks of the byte before it, as a receiver's character timeout.
// With "nak_every" set, the opening NAK is sent again every that many ticks
// until the card's first SOH or EOT arrives, as receivers that wait for a
// sender do; a repeat due on the tick the first byte arrives is not sent.
#include <string>
#include <string_view>
#include <vector>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
#include "card/peers/xmodem.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

class XmodemRxPeer final : public Peer {
 public:
  XmodemRxPeer(const tb::Mission& ticket, const MissionTest& test) {
    const PeerOptions options(ticket, test);
    block_ = options.GetInt(peer_option::kXmodemBlock);
    start_ = options.GetInt(peer_option::kStart);
    delay_ = options.GetInt(peer_option::kXmodemDelay);
    plan_ = PeerPlan(options);
    eot_nak_ = options.GetBool(peer_option::kEotNak);
    retry_after_ = RetryWindows(options);
    byte_within_ = options.GetInt(peer_option::kByteWithin);
    nak_every_ = options.GetInt(peer_option::kNakEvery);
    packet_.reserve(PacketSize());
  }

  void Start(PeerLink& link) override {
    const std::uint32_t at = ClampTick(start_);
    link.SendToCard(at, {kXmodemNak}, 1);
    link.Narrate(at, "Receiver ready: NAK", 0);
    if (nak_every_ > 0) next_nak_ = TickPlus(at, nak_every_);
  }

  void OnTick(std::uint32_t tick, PeerLink& link) override {
    now_ = tick;
    if (nak_every_ <= 0 || heard_ || tick < next_nak_) return;
    link.SendToCard(tick, {kXmodemNak}, 1);
    link.Narrate(tick, "No block yet: NAK again", 0);
    next_nak_ = TickPlus(tick, nak_every_);
  }

  void OnByte(std::uint32_t tick, std::uint8_t byte, PeerLink& link) override {
    if (done_) return;
    if (byte == kXmodemSoh || byte == kXmodemEot) heard_ = true;
    const std::uint32_t at = TickPlus(tick, delay_);
    if (packet_.empty()) {
      if (byte == kXmodemEot) {
        if (eot_nak_ && !eot_nak_sent_) {
          eot_nak_sent_ = true;
          link.SendToCard(at, {kXmodemNak}, 1);
          link.Narrate(at, "EOT answered with NAK, as XMODEM receivers do once", 0);
        } else {
          link.SendToCard(at, {kXmodemAck}, 1);
          link.Narrate(at, "EOT acknowledged; transfer complete", 0);
          done_ = true;
          done_at_ = at;
        }
        return;
      }
      if (byte != kXmodemSoh) return;  // noise between packets
    }
    packet_.push_back(byte);
    if (packet_.size() < PacketSize()) {
      // The byte went out on the tick before this one; the next is due
      // byte_within ticks after that.
      if (byte_within_ > 0) link.Expect(WindowKind::Deadline, TickPlus(tick, byte_within_ - 1), NextByteLabel(), tick);
      return;
    }

    const std::uint8_t number = packet_[1];
    const bool intact = packet_[2] == static_cast<std::uint8_t>(255 - number) &&
                        packet_.back() == Sum8(packet_.data() + 3, packet_.size() - kXmodemOverhead);
    packet_.clear();
    const std::string_view step = plan_.Next("ok");
    const std::string label = FormatNote("block %d", number);

    if (step == "garble") {
      link.Narrate(tick, "Line noise damaged " + label, 1);
    } else if (intact && step == "drop") {
      link.Narrate(tick, label + " was lost on the line", 1);
      retry_after_.Arm(link, tick, "the retransmission of " + label);
      return;
    } else if (intact && step == "lost_ack") {
      link.Narrate(tick, "The ACK for " + label + " was lost on the line", 1);
      retry_after_.Arm(link, tick, "the retransmission of " + label);
      return;
    } else if (intact) {
      link.SendToCard(at, {kXmodemAck}, 1);
      link.Narrate(at, "ACK " + label, 0);
      return;
    }
    // A garbled or damaged packet is refused; for a damaged one the plan
    // step is used up without effect.
    link.SendToCard(at, {kXmodemNak}, 1);
    link.Narrate(at, "NAK " + label, 0);
  }

  bool IsDone() const override { return done_ && now_ >= done_at_; }

 private:
  std::size_t PacketSize() const { return static_cast<std::size_t>(block_) + kXmodemOverhead; }

  // The packet byte that comes next, as the player counts it.
  std::string NextByteLabel() const {
    const std::size_t next = packet_.size();
    if (next == 1) return "the block number after SOH";
    const int number = packet_[1];
    if (next == 2) return FormatNote("the complement of block %d", number);
    if (next + 1 == PacketSize()) return FormatNote("the checksum of block %d", number);
    return FormatNote("data byte %d of block %d", static_cast<int>(next - 2), number);
  }

  std::int32_t block_ = 16;
  std::int32_t start_ = 4;
  std::int32_t delay_ = 2;
  PeerPlan plan_;
  bool eot_nak_ = true;
  bool eot_nak_sent_ = false;
  bool done_ = false;
  RetryWindows retry_after_;
  std::int32_t byte_within_ = 0;
  std::int32_t nak_every_ = 0;  // 0: the opening NAK is sent once
  std::uint32_t next_nak_ = 0;
  bool heard_ = false;  // the card's first SOH or EOT has come
  Bytes packet_;
  std::uint32_t done_at_ = 0;
  std::uint32_t now_ = 0;
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kXmodemRxOptions[] = {
    peer_option::kXmodemBlock.key,
    peer_option::kStart.key,
    peer_option::kXmodemDelay.key,
    peer_option::kPlan,
    peer_option::kEotNak.key,
    peer_option::kRetryAfter,
    peer_option::kByteWithin.key,
    peer_option::kNakEvery.key,
};
// The plan steps the kind acts on.
constexpr const char* kXmodemRxSteps[] = {"ok", "garble", "drop", "lost_ack"};

}  // namespace

const PeerVocabulary peer_kinds::kXmodemRxVocabulary{.options = kXmodemRxOptions, .steps = kXmodemRxSteps};

std::unique_ptr<Peer> peer_kinds::MakeXmodemRxPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<XmodemRxPeer>(ticket, test);
}

}  // namespace tb
