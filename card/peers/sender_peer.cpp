// The frame-sending peer: sends each of the test's frames in the ticket's
// frame format, waits for the card's ACK or NAK, resends on NAK or when the
// card stays silent past the timeout, and moves on after an ACK. Its plan
// damages frames in transit, loses them, or loses the card's answer; a frame
// damaged so that the card cannot tell where it ends ("garble_quiet:",
// "garble_length_quiet:") is owed no answer, so that one transmission arms no
// reply deadline.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

constexpr std::string_view kGarble = "garble";
// "garble:" followed by a byte index; the number starts at this position.
constexpr std::size_t kGarbleIndexAt = 7;
// "garble_quiet:" followed by a byte index: damaged like "garble:", answered by
// nothing.
constexpr std::string_view kGarbleQuiet = "garble_quiet:";
// "garble_length:" followed by a byte value: the length byte arrives as that
// value (a length the card cannot take, such as the sync's own value), the
// rest of the frame as it was; "garble_length_quiet:" the same, answered by
// nothing.
constexpr std::string_view kGarbleLength = "garble_length:";
constexpr std::string_view kGarbleLengthQuiet = "garble_length_quiet:";

// The number after `prefix` when `step` starts with it, else -1.
std::int64_t ValueAfter(std::string_view step, std::string_view prefix) {
  return step.substr(0, prefix.size()) == prefix ? StepNumber(step.substr(prefix.size())) : -1;
}

// Ticks that `count` bytes take on the line at one byte per `gap` ticks.
std::int64_t LineSpan(std::size_t count, std::int32_t gap) {
  constexpr std::size_t kMostBytes = std::size_t{1} << 31;  // keeps the product within 64 bits
  return static_cast<std::int64_t>(std::min(count, kMostBytes)) * std::max(gap, 1);
}

// True when `heard` is `answer` or the start of it.
bool StartsAnswer(const Bytes& heard, const Bytes& answer) {
  return heard.size() <= answer.size() && std::equal(heard.begin(), heard.end(), answer.begin());
}

class SenderPeer final : public Peer {
 public:
  SenderPeer(const tb::Mission& ticket, const MissionTest& test) : format_(ticket.frame), frames_(test.frames) {
    const PeerOptions options(ticket, test);
    ack_ = options.GetBytes(peer_option::kAck);
    nak_ = options.GetBytes(peer_option::kNak);
    start_ = options.GetInt(peer_option::kStart);
    gap_ = options.GetInt(peer_option::kGap);
    reply_within_ = options.GetInt(peer_option::kReplyWithin);
    answer_after_frame_ = options.GetBool(peer_option::kAnswerAfterFrame);
    timeout_ = options.GetInt(peer_option::kSenderTimeout);
    pause_ = options.GetInt(peer_option::kSenderPause);
    plan_ = PeerPlan(options);
    seq_ = options.GetBool(peer_option::kSeq);
  }

  void Start(PeerLink& link) override {
    if (!frames_.empty()) SendFrame(ClampTick(start_), link);
  }

  void OnTick(std::uint32_t tick, PeerLink& link) override {
    if (current_ >= frames_.size() || !waiting_ || tick < deadline_) return;
    link.Narrate(tick, FormatNote("No answer to frame %d; sending it again", FrameNumber()), 0);
    SendFrame(tick, link);
  }

  void OnByte(std::uint32_t tick, std::uint8_t byte, PeerLink& link) override {
    // Card bytes that reach this end before the frame has fully reached the
    // card are no answer to it.
    if (current_ >= frames_.size() || !waiting_ || tick <= sent_at_) return;
    answer_.push_back(byte);
    const bool is_ack = StartsAnswer(answer_, ack_);
    const bool is_nak = StartsAnswer(answer_, nak_);
    if (!is_ack && !is_nak) {
      answer_.clear();  // noise
      return;
    }
    if (is_ack && answer_.size() == ack_.size()) {  // a complete ACK wins over a NAK of the same bytes
      answer_.clear();
      if (lose_reply_) {
        link.Narrate(tick, FormatNote("The ACK for frame %d was lost on the line", FrameNumber()), 1);
        lose_reply_ = false;
        return;  // still waiting: the timeout sends the frame again
      }
      ++current_;
      waiting_ = false;
      if (current_ < frames_.size()) SendFrame(TickPlus(tick, pause_), link);
    } else if (is_nak && answer_.size() == nak_.size()) {
      answer_.clear();
      if (lose_reply_) {
        link.Narrate(tick, FormatNote("The NAK for frame %d was lost on the line", FrameNumber()), 1);
        lose_reply_ = false;
        return;
      }
      link.Narrate(tick, FormatNote("NAK received; sending frame %d again", FrameNumber()), 0);
      SendFrame(TickPlus(tick, pause_), link);
    }
    // Otherwise the start of an ACK or NAK: keep collecting.
  }

  bool IsDone() const override { return current_ >= frames_.size(); }

 private:
  // Frames are numbered from 1 in notes and labels.
  int FrameNumber() const {
    return static_cast<int>(std::min<std::size_t>(current_ + 1, std::numeric_limits<int>::max()));
  }

  // One transmission of the current frame, requested for tick t; every
  // transmission, first send or resend, takes the next plan step.
  void SendFrame(std::uint32_t t, PeerLink& link) {
    const std::string_view step = plan_.Next("ok");
    const std::uint8_t flags = seq_ ? static_cast<std::uint8_t>(current_ & 1) : 0;
    Bytes bytes = EncodeFrame(format_, frames_[current_], flags);
    const int n = FrameNumber();
    lose_reply_ = step == "lose_reply";
    const std::uint32_t start_tick = std::max({t, link.LineFreeAt(), link.Now()});
    answer_.clear();
    waiting_ = true;

    const std::int64_t length_value = std::max(ValueAfter(step, kGarbleLength), ValueAfter(step, kGarbleLengthQuiet));
    const bool quiet = step.substr(0, kGarbleQuiet.size()) == kGarbleQuiet ||
                       step.substr(0, kGarbleLengthQuiet.size()) == kGarbleLengthQuiet;
    if (length_value >= 0) {
      const std::size_t at = format_.sync.size();
      if (format_.length && at < bytes.size()) bytes[at] = static_cast<std::uint8_t>(length_value & 0xFF);
      link.Narrate(start_tick, FormatNote("Frame %d, its length damaged in transit", n), 1);
    } else if (step.substr(0, kGarble.size()) == kGarble) {
      if (!bytes.empty()) {
        const std::int64_t k = quiet                            ? StepNumber(step.substr(kGarbleQuiet.size()))
                               : step.size() <= kGarbleIndexAt ? static_cast<std::int64_t>(bytes.size() / 2)
                                                               : StepNumber(step.substr(kGarbleIndexAt));
        const std::int64_t last = static_cast<std::int64_t>(bytes.size()) - 1;
        bytes[static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, last))] ^= 0x10;
      }
      link.Narrate(start_tick, FormatNote("Frame %d, damaged in transit", n), 1);
    } else if (step == "drop") {
      link.Narrate(start_tick, FormatNote("Frame %d was lost on the line", n), 1);
      sent_at_ = TickPlus(start_tick, LineSpan(bytes.size(), gap_));
      deadline_ = TickPlus(sent_at_, timeout_);
      return;
    } else {
      link.Narrate(start_tick, FormatNote("Frame %d", n), 0);
    }
    sent_at_ = link.SendToCard(t, bytes, gap_);
    deadline_ = TickPlus(sent_at_, timeout_);
    const std::string label = FormatNote("the answer to frame %d", n);
    if (answer_after_frame_) link.Expect(WindowKind::NotBefore, sent_at_, label, 0);
    if (reply_within_ > 0 && !quiet) link.Expect(WindowKind::Deadline, TickPlus(sent_at_, reply_within_), label, 0);
  }

  FrameFormat format_;
  std::vector<Bytes> frames_;
  Bytes ack_;
  Bytes nak_;
  std::int32_t start_ = 4;
  std::int32_t gap_ = 1;
  std::int32_t reply_within_ = 0;
  bool answer_after_frame_ = false;
  std::int32_t timeout_ = 40;
  std::int32_t pause_ = 3;
  PeerPlan plan_;
  bool seq_ = false;
  std::size_t current_ = 0;
  bool waiting_ = false;
  bool lose_reply_ = false;
  std::uint32_t sent_at_ = 0;
  std::uint32_t deadline_ = 0;
  Bytes answer_;
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kSenderOptions[] = {
    peer_option::kAck.key,
    peer_option::kNak.key,
    peer_option::kStart.key,
    peer_option::kGap.key,
    peer_option::kReplyWithin.key,
    peer_option::kAnswerAfterFrame.key,
    peer_option::kSenderTimeout.key,
    peer_option::kSenderPause.key,
    peer_option::kPlan,
    peer_option::kSeq.key,
};
// The plan steps the kind acts on.
constexpr const char* kSenderSteps[] = {"ok",       "lose_reply",     "garble",          "garble_length_quiet:#",
                                        "garble:#", "garble_quiet:#", "garble_length:#", "drop"};

}  // namespace

const PeerVocabulary peer_kinds::kSenderVocabulary{.options = kSenderOptions, .steps = kSenderSteps};

std::unique_ptr<Peer> peer_kinds::MakeSenderPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<SenderPeer>(ticket, test);
}

}  // namespace tb
