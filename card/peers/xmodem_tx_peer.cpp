// The XMODEM sending peer: the card receives a file (the test's "frames"
// joined end to end). The peer stays silent until the card's opening NAK,
// then sends one packet at a time, advancing on ACK and repeating on NAK or
// silence; after the last block it sends EOT, repeated the same way, and is
// done once the EOT is acknowledged.
#include <algorithm>
#include <limits>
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

// "garble_number", alone or followed by ':' and the bits to flip.
constexpr std::string_view kGarbleNumber = "garble_number";
// "garble_down:" followed by how much the middle byte loses.
constexpr std::string_view kGarbleDown = "garble_down:";
// "garble_pair_down:" followed by how much the number loses and the middle byte gains.
constexpr std::string_view kGarblePairDown = "garble_pair_down:";

// The amount a step that starts with `prefix` names, or -1 for any other step.
std::int64_t StepAmount(std::string_view step, std::string_view prefix) {
  if (step.substr(0, prefix.size()) != prefix) return -1;
  return StepNumber(step.substr(prefix.size()));
}

class XmodemTxPeer final : public Peer {
 public:
  XmodemTxPeer(const tb::Mission& ticket, const MissionTest& test) {
    const PeerOptions options(ticket, test);
    Bytes file;
    for (const Bytes& frame : test.frames) file.insert(file.end(), frame.begin(), frame.end());
    blocks_ = SplitIntoBlocks(file, static_cast<std::size_t>(options.GetInt(peer_option::kXmodemBlock)), kXmodemFill);
    delay_ = options.GetInt(peer_option::kXmodemDelay);
    gap_ = options.GetInt(peer_option::kGap);
    timeout_ = options.GetInt(peer_option::kXmodemTxTimeout);
    reply_within_ = options.GetInt(peer_option::kReplyWithin);
    plan_ = PeerPlan(options);
  }

  void OnTick(std::uint32_t tick, PeerLink& link) override {
    if (!started_ || done_ || tick < deadline_) return;
    link.Narrate(tick, "No answer; sending again", 0);
    SendNext(tick, link);
  }

  void OnByte(std::uint32_t tick, std::uint8_t byte, PeerLink& link) override {
    if (done_ || tick <= sent_at_) return;
    if (!started_) {
      // Only a NAK opens the transfer; a CRC request is ignored like any other byte.
      if (byte != kXmodemNak) return;
      started_ = true;
      link.Narrate(tick, "Sender starting", 0);
      SendNext(TickPlus(tick, delay_), link);
      return;
    }
    if (byte == kXmodemAck) {
      if (lose_reply_) {
        lose_reply_ = false;
        link.Narrate(tick, "The ACK was lost on the line", 1);
        return;  // the timeout sends again
      }
      if (current_ >= blocks_.size()) {  // the ACK answers the EOT
        done_ = true;
        link.Narrate(tick, "Transfer complete", 0);
        return;
      }
      ++current_;
      SendNext(TickPlus(tick, delay_), link);
    } else if (byte == kXmodemNak) {
      if (lose_reply_) {
        lose_reply_ = false;
        return;
      }
      link.Narrate(tick, "NAK received; sending again", 0);
      SendNext(TickPlus(tick, delay_), link);
    }
  }

  bool IsDone() const override { return done_; }

 private:
  // One transmission of the current block, or of the EOT once every block
  // has been sent, requested for tick t; each takes the next plan step.
  void SendNext(std::uint32_t t, PeerLink& link) {
    const std::string_view step = plan_.Next("ok");
    lose_reply_ = step == "lose_reply";
    const std::uint32_t start_tick = std::max({t, link.LineFreeAt(), link.Now()});
    if (current_ >= blocks_.size()) {
      sent_at_ = link.SendToCard(t, {kXmodemEot}, 1);
      link.Narrate(start_tick, "EOT", 0);
      deadline_ = TickPlus(sent_at_, timeout_);
      return;
    }

    Bytes packet = BuildXmodemPacket(static_cast<std::uint8_t>(current_ + 1), blocks_[current_]);
    const int n = static_cast<int>(std::min<std::size_t>(current_ + 1, std::numeric_limits<int>::max()));
    std::uint8_t& middle = packet[packet.size() / 2];
    if (step == "garble") {
      middle ^= 0x10;
      link.Narrate(start_tick, FormatNote("Block %d, damaged in transit", n), 1);
    } else if (const std::int64_t down = StepAmount(step, kGarbleDown); down >= 0) {
      // The middle byte comes in lower by the amount: a data sum that only
      // checks some of its bits can miss it.
      middle = static_cast<std::uint8_t>(middle - (down & 0xFF));
      link.Narrate(start_tick, FormatNote("Block %d, damaged in transit", n), 1);
    } else if (const std::int64_t pair_down = StepAmount(step, kGarblePairDown); pair_down >= 0) {
      // The number lower and the middle byte higher by the same amount: the
      // number's complement no longer matches, but a check that only catches
      // a number and complement adding up to more than 255 lets it through,
      // and the data's sum started from the two is still right.
      packet[1] = static_cast<std::uint8_t>(packet[1] - (pair_down & 0xFF));
      middle = static_cast<std::uint8_t>(middle + (pair_down & 0xFF));
      link.Narrate(start_tick, FormatNote("Block %d, its number and a data byte damaged in transit", n), 1);
    } else if (const std::string_view rest = step.substr(std::min(step.size(), kGarbleNumber.size()));
               step.substr(0, kGarbleNumber.size()) == kGarbleNumber && (rest.empty() || rest[0] == ':')) {
      // The block number, its complement left as it was: bit 4 flipped, or
      // the bits that "garble_number:" names, such as 1, which turns an odd
      // block's number into the one before it.
      const std::int64_t bits = rest.empty() ? 0x10 : StepNumber(rest.substr(1));
      packet[1] ^= static_cast<std::uint8_t>(bits & 0xFF);
      link.Narrate(start_tick, FormatNote("Block %d, its number damaged in transit", n), 1);
    } else if (step == "garble_pair") {
      // Two bytes damaged at once, by the same amount the opposite way: the
      // number gains 16 and the middle byte loses 16, so one sum taken over
      // number, complement, data and checksum together still comes out right.
      packet[1] = static_cast<std::uint8_t>(packet[1] + 0x10);
      middle = static_cast<std::uint8_t>(middle - 0x10);
      link.Narrate(start_tick, FormatNote("Block %d, its number and a data byte damaged in transit", n), 1);
    } else if (step == "drop") {
      link.Narrate(start_tick, FormatNote("Block %d was lost on the line", n), 1);
      sent_at_ = TickPlus(start_tick, static_cast<std::int64_t>(packet.size()));  // one tick per byte
      deadline_ = TickPlus(sent_at_, timeout_);
      return;
    } else {
      link.Narrate(start_tick, FormatNote("Block %d", n), 0);
    }
    sent_at_ = link.SendToCard(t, packet, gap_);
    if (reply_within_ > 0) {
      link.Expect(WindowKind::Deadline, TickPlus(sent_at_, reply_within_), FormatNote("the answer to block %d", n), 0);
    }
    deadline_ = TickPlus(sent_at_, timeout_);
  }

  std::vector<Bytes> blocks_;
  std::size_t current_ = 0;  // equals the number of blocks while the EOT is out
  std::int32_t delay_ = 2;
  std::int32_t gap_ = 1;
  std::int32_t timeout_ = 60;
  std::int32_t reply_within_ = 0;
  PeerPlan plan_;
  bool started_ = false;
  bool done_ = false;
  bool lose_reply_ = false;
  std::uint32_t sent_at_ = 0;
  std::uint32_t deadline_ = 0;
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kXmodemTxOptions[] = {
    peer_option::kXmodemBlock.key,
    peer_option::kXmodemDelay.key,
    peer_option::kGap.key,
    peer_option::kXmodemTxTimeout.key,
    peer_option::kReplyWithin.key,
    peer_option::kPlan,
};
// The plan steps the kind acts on.
constexpr const char* kXmodemTxSteps[] = {
    "ok", "lose_reply", "garble", "garble_number", "garble_number:#", "garble_pair", "garble_down:#", "garble_pair_down:#", "drop",
};

}  // namespace

const PeerVocabulary peer_kinds::kXmodemTxVocabulary{.options = kXmodemTxOptions, .steps = kXmodemTxSteps};

std::unique_ptr<Peer> peer_kinds::MakeXmodemTxPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<XmodemTxPeer>(ticket, test);
}

}  // namespace tb
