// The acknowledging peer: reassembles the card's frames and answers each one
// with ACK, NAK or BUSY, or stages a line fault, as the test's plan says.
// Between frames it answers single control bytes (an ENQ, an EOT) and can
// require a final byte to have been answered before it counts as done. Under
// "await_answers" the card must wait for such an answer before it sends on,
// and "answer_plan" can lose an answer, which the card then has to repeat, or
// hold one up until the card has repeated the byte: the held-up answer then
// arrives just ahead of the repeat's own.
// Under "ack_seq", "ack_previous" answers a sound frame with an ACK that
// carries the other number: it answers an earlier copy, so the frame is still
// owed, and the card sends it again as after a NAK.
// "nak_held" refuses a frame with a NAK that is held up on the line: the card
// hears nothing and sends the frame again after the silence, and the NAK
// then arrives just ahead of the answer to that copy, which must be sent
// again at once as after any NAK.
// "busy_noise" is a BUSY with a stray byte halfway through its wait, which
// leaves the wait as it was; "busy_ready" is a BUSY whose wait the far end
// cuts short halfway with its "ready" byte: the retry is then due from that
// byte on, within the same slack, and the run of BUSYs goes on.
// "noise_busy" puts a stray byte on the line one tick ahead of the BUSY, and
// "busy_noise_ready" one tick ahead of the READY: a card that is still
// passing over the noise when the answer arrives may start its retry
// "noise_slack" ticks later than the usual slack allows.
// With "byte_within" set, each byte of a frame after its sync is due within
// that many ticks of the one before, up to the frame's last check byte.
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/peers/peer_kinds.h"
#include "card/peers/peer_options.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

// "ack_late" holds the ACK back this many ticks beyond the usual delay.
constexpr std::int64_t kLateAckTicks = 20;
// "ack_stale" holds it back so long that it comes this many ticks after the
// latest start that "retry_after" allows the card's resend.
constexpr std::int64_t kStaleAckMargin = 4;

// Counters only grow; they stop at the largest value instead of wrapping.
void CountUp(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

class AckerPeer final : public Peer {
 public:
  AckerPeer(const tb::Mission& ticket, const MissionTest& test) : receiver_(ticket.frame) {
    const PeerOptions options(ticket, test);
    ack_ = options.GetBytes(peer_option::kAck);
    nak_ = options.GetBytes(peer_option::kNak);
    busy_ = options.GetBytes(peer_option::kBusy);
    noise_ = options.GetBytes(peer_option::kNoise);
    ready_ = options.GetBytes(peer_option::kReady);
    delay_ = options.GetInt(peer_option::kAckerDelay);
    plan_ = PeerPlan(options);
    ack_seq_ = options.GetBool(peer_option::kAckSeq);
    retry_after_ = RetryWindows(options);
    nak_retry_within_ = options.GetInt(peer_option::kAckerNakRetryWithin);
    byte_within_ = options.GetInt(peer_option::kByteWithin);
    const std::size_t host_messages = test.host.size();
    frames_ = options.GetInt(peer_option::kFrames,
                             static_cast<std::int32_t>(std::min<std::size_t>(
                                 host_messages, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))));
    backoff_ = options.GetIntList(peer_option::kBackoff);
    backoff_slack_ = options.GetInt(peer_option::kAckerBackoffSlack);
    noise_slack_ = options.GetInt(peer_option::kAckerNoiseSlack);
    ReadAnswers(options.Find(peer_option::kAnswers));
    const Bytes final_bytes = options.GetBytes(peer_option::kFinal);
    has_final_ = final_bytes.size() == 1;
    if (has_final_) final_byte_ = final_bytes[0];
    await_answers_ = options.GetBool(peer_option::kAwaitAnswers);
    answer_plan_ = PeerPlan(options, peer_option::kAnswerPlan);
  }

  void OnByte(std::uint32_t tick, std::uint8_t byte, PeerLink& link) override {
    // Whatever the card sends next is the resend or repeat it owed.
    owed_ = false;
    if (receiver_.state == FrameReceiver::kHunt && receiver_.matched == 0) {
      const auto answer = answer_map_.find(byte);
      if (answer != answer_map_.end()) {
        Answer(tick, byte, answer->second, link);
        return;
      }
    }
    const int result = receiver_.Push(byte);
    if (result == 0) {
      // Inside a frame the byte went out on the tick before this one; the
      // next is due byte_within ticks after that.
      const bool inside = receiver_.state != FrameReceiver::kHunt || receiver_.matched > 0;
      if (byte_within_ > 0 && inside) {
        link.Expect(WindowKind::Deadline, TickPlus(tick, byte_within_ - 1), NextByteLabel(), tick);
      }
      return;
    }

    CountUp(frames_seen_);
    const std::string label = FormatNote("frame %d", frames_seen_);
    resend_owed_ = false;  // this frame is the resend, or a new one
    if (!held_nak_label_.empty()) {
      Refuse(tick, {.bytes = WithFlags(nak_), .name = "NAK", .after = ", held up on the line until after the resend"},
             held_nak_label_, link);
      held_nak_label_.clear();
    }
    std::string_view step = plan_.Next(result == 1 ? "ack" : "nak");
    // A damaged frame is never acknowledged, whatever the plan says.
    if (result == 2 && (step == "ack" || step == "ack_late" || step == "ack_previous")) step = "nak";
    const bool busy = step == "busy" || step == "busy_noise" || step == "busy_ready" || step == "noise_busy" ||
                      step == "busy_noise_ready";
    if (!busy) busy_count_ = 0;
    const std::uint32_t at = TickPlus(tick, delay_);

    if (step == "ack" || step == "ack_late") {
      const std::uint32_t when = step == "ack" ? at : TickPlus(at, kLateAckTicks);
      link.SendToCard(when, WithFlags(ack_), 1);
      link.Narrate(when, "ACK " + label, 0);
      CountUp(frames_acknowledged_);
    } else if (step == "ack_stale") {
      const std::uint32_t when = TickPlus(tick, std::int64_t{retry_after_.Latest()} + kStaleAckMargin);
      link.SendToCard(when, WithFlags(ack_), 1);
      link.Narrate(when, "ACK " + label + ", held up on the line until after the resend", 1);
      ExpectRetransmission(tick, label, link);
      CountUp(frames_acknowledged_);
    } else if (step == "nak_held") {
      link.Narrate(at, "The NAK for " + label + " is held up on the line", 1);
      ExpectRetransmission(tick, label, link);
      held_nak_label_ = label;
    } else if (step == "ack_previous") {
      Bytes answer = WithFlags(ack_);
      if (ack_seq_) answer.back() ^= 1;
      Refuse(tick, {.bytes = answer, .name = "ACK", .after = " with the previous number"}, label, link);
    } else if (step == "nak") {
      Refuse(tick, {.bytes = WithFlags(nak_), .name = "NAK"}, label, link);
    } else if (step == "garble") {
      link.Narrate(tick, "Line noise damaged " + label + " on the way in", 1);
      Refuse(tick, {.bytes = WithFlags(nak_), .name = "NAK"}, label, link);
    } else if (busy) {
      std::uint32_t busy_at = at;
      if (step == "noise_busy") {
        busy_at = TickPlus(link.SendToCard(at, noise_, 1), 1);
        link.Narrate(at, "Line noise just ahead of the answer to " + label, 1);
      }
      const std::uint32_t end = link.SendToCard(busy_at, busy_, 1);
      link.Narrate(busy_at, "BUSY " + label, 0);
      if (!backoff_.empty()) {
        const std::size_t last = backoff_.size() - 1;
        const std::uint32_t wait = backoff_[std::min(static_cast<std::size_t>(busy_count_), last)];
        const std::string text = FormatNote("the retry after BUSY number %d", busy_count_ + 1);
        std::uint32_t halfway = TickPlus(end, wait / 2);
        const std::int64_t slack = step == "noise_busy" || step == "busy_noise_ready"
                                       ? std::int64_t{backoff_slack_} + noise_slack_
                                       : std::int64_t{backoff_slack_};
        if (step == "busy_noise" || step == "busy_noise_ready") {
          link.SendToCard(halfway, noise_, 1);
          link.Narrate(halfway, "Line noise during the wait after BUSY " + label, 1);
          if (step == "busy_noise_ready") halfway = TickPlus(halfway, 1);
        }
        if (step == "busy_ready" || step == "busy_noise_ready") {
          const std::uint32_t ready = link.SendToCard(halfway, ready_, 1);
          link.Narrate(halfway, "READY after BUSY " + label, 0);
          link.Expect(WindowKind::NotBefore, TickPlus(ready, 1), text, 0);
          link.Expect(WindowKind::Deadline, TickPlus(ready, slack), text, 0);
        } else {
          link.Expect(WindowKind::NotBefore, TickPlus(end, wait), text, 0);
          link.Expect(WindowKind::Deadline, TickPlus(TickPlus(end, wait), slack), text, 0);
        }
        resend_owed_ = true;
      } else {
        ExpectRetransmission(end, label, link);
      }
      // Kept one below the largest value so that the label's number never wraps.
      if (busy_count_ < std::numeric_limits<std::int32_t>::max() - 1) ++busy_count_;
    } else if (step == "drop") {
      link.Narrate(tick, label + " was lost on the line", 1);
      ExpectRetransmission(tick, label, link);
    } else if (step == "noise") {
      // A stray byte where the answer should be, late enough that a card
      // which starts its wait over on it resends too late.
      const std::uint32_t when = TickPlus(at, kLateAckTicks);
      link.SendToCard(when, noise_, 1);
      link.Narrate(when, "Line noise instead of the answer to " + label, 1);
      ExpectRetransmission(tick, label, link);
    } else if (step == "lost_ack") {
      link.Narrate(at, "The ACK for " + label + " was lost on the line", 1);
      ExpectRetransmission(tick, label, link);
    } else if (step == "ignore") {
      link.Narrate(tick, label + " ignored", 0);
    }
    // Any other step leaves the frame unanswered, without a note or a window.
  }

  // Not while the card owes a resend or a repeat with a deadline, whatever
  // "frames" says: the run goes on until it has gone out whole, or its
  // deadline has passed.
  bool IsDone() const override {
    return frames_acknowledged_ >= frames_ && !owed_ && !resend_owed_ && (!has_final_ || final_seen_);
  }

 private:
  // "answers": one hexadecimal byte -> the bytes to answer it with. Keys that
  // are not exactly one byte, and texts that do not parse, are skipped; a
  // later entry for the same byte replaces an earlier one.
  void ReadAnswers(const JsonValue& answers) {
    if (!answers.IsObject()) return;
    for (const JsonMember& member : answers.members) {
      Bytes key;
      if (!ParseHexBytes(member.key, key) || key.size() != 1) continue;
      Bytes value;
      if (!ParseHexBytes(member.value.AsString(), value)) continue;
      answer_map_[key[0]] = std::move(value);
    }
  }

  // Answers one control byte between frames, or loses the answer when the
  // answer plan says "lost"; the card then repeats the byte in the window
  // that "retry_after" gives, and may send nothing else before the answer.
  // "held" asks for the repeat in the same way, but the answer is not lost:
  // it comes just ahead of the answer to the next control byte.
  void Answer(std::uint32_t tick, std::uint8_t byte, const Bytes& bytes, PeerLink& link) {
    const std::uint32_t at = TickPlus(tick, delay_);
    const std::string label = "the repeat of " + ByteText(byte);
    const std::string_view step = answer_plan_.Next("ok");
    if (!held_.empty()) {
      link.SendToCard(at, held_, 1);
      link.Narrate(at, "The answer to " + ByteText(held_byte_) + ", held up on the line until after the repeat", 1);
      if (has_final_ && held_byte_ == final_byte_) final_seen_ = true;
      held_.clear();
    }
    if (step == "lost" || step == "held") {
      const char* fate = step == "lost" ? " was lost" : " is held up";
      link.Narrate(at, "The answer to " + ByteText(byte) + fate + " on the line", 1);
      retry_after_.Arm(link, tick, label);
      owed_ = retry_after_.Latest() > 0;
      if (step == "held") {
        held_ = bytes;
        held_byte_ = byte;
      }
      return;
    }
    const std::uint32_t end = link.SendToCard(at, bytes, 1);
    link.Narrate(at, "Answered " + ByteText(byte) + " with " + HexBytes(bytes, 64), 0);
    if (await_answers_) {
      link.Expect(WindowKind::NotBefore, TickPlus(end, 1), "the first byte after the answer to " + ByteText(byte),
                  TickPlus(tick, 1));
    }
    if (has_final_ && byte == final_byte_) final_seen_ = true;
  }

  // The byte of the frame under way that the card owes next.
  std::string NextByteLabel() const {
    const long long frame = frames_seen_ + 1LL;
    switch (receiver_.state) {
      case FrameReceiver::kHunt:
        return FormatNote("the sync of frame %lld", frame);
      case FrameReceiver::kLength:
        return FormatNote("the length of frame %lld", frame);
      case FrameReceiver::kFlags:
        return FormatNote("the flags of frame %lld", frame);
      case FrameReceiver::kPayload:
        return FormatNote("byte %zu of frame %lld", receiver_.payload.size() + 1, frame);
      default:
        return FormatNote("check byte %zu of frame %lld", receiver_.check.size() + 1, frame);
    }
  }

  // ACK and NAK carry the completed frame's flags byte under "ack_seq".
  Bytes WithFlags(const Bytes& answer) const {
    Bytes bytes = answer;
    if (ack_seq_) bytes.push_back(receiver_.flags_byte);
    return bytes;
  }

  // An answer that leaves the frame owed: its bytes, and its name in notes
  // and window labels, with text that follows the frame's label there.
  struct Refusal {
    Bytes bytes;
    const char* name;
    const char* after = "";
  };

  // Sends a refusal; "nak_retry_within" holds the card to a prompt resend.
  void Refuse(std::uint32_t tick, const Refusal& refusal, const std::string& label, PeerLink& link) {
    const std::uint32_t at = TickPlus(tick, delay_);
    const std::uint32_t end = link.SendToCard(at, refusal.bytes, 1);
    link.Narrate(at, refusal.name + (" " + label) + refusal.after, 0);
    if (nak_retry_within_ > 0) {
      link.Expect(WindowKind::Deadline, TickPlus(end, nak_retry_within_),
                  "the retransmission after the " + (refusal.name + (" of " + label)) + refusal.after, 0);
      resend_owed_ = true;
    }
  }

  void ExpectRetransmission(std::uint32_t tick, const std::string& label, PeerLink& link) {
    retry_after_.Arm(link, tick, "the retransmission after " + label);
    owed_ = retry_after_.Latest() > 0;
    if (owed_) resend_owed_ = true;
  }

  FrameReceiver receiver_;
  Bytes ack_;
  Bytes nak_;
  Bytes busy_;
  Bytes noise_;
  Bytes ready_;
  std::int32_t delay_ = 2;
  PeerPlan plan_;
  bool ack_seq_ = false;
  RetryWindows retry_after_;
  std::int32_t nak_retry_within_ = 0;
  std::int32_t frames_ = 0;
  std::vector<std::uint32_t> backoff_;
  std::int32_t backoff_slack_ = 6;
  std::int32_t noise_slack_ = 0;
  std::int32_t busy_count_ = 0;
  std::map<std::uint8_t, Bytes> answer_map_;
  std::uint8_t final_byte_ = 0;
  bool has_final_ = false;
  bool final_seen_ = false;
  bool await_answers_ = false;
  PeerPlan answer_plan_;
  Bytes held_;  // a held-up answer, still on its way
  std::string held_nak_label_;  // the frame whose NAK is held up, if any
  std::uint8_t held_byte_ = 0;
  std::int32_t byte_within_ = 0;  // 0: frames need not keep pace
  std::int32_t frames_seen_ = 0;
  std::int32_t frames_acknowledged_ = 0;
  bool owed_ = false;          // a resend or repeat with a deadline: until the card sends again
  bool resend_owed_ = false;  // a resend with a deadline: until a whole frame comes in
};

}  // namespace

namespace {

// The option keys the constructor above reads, in its order.
constexpr const char* kAckerOptions[] = {
    peer_option::kAck.key,
    peer_option::kNak.key,
    peer_option::kBusy.key,
    peer_option::kNoise.key,
    peer_option::kReady.key,
    peer_option::kAckerDelay.key,
    peer_option::kPlan,
    peer_option::kAckSeq.key,
    peer_option::kRetryAfter,
    peer_option::kAckerNakRetryWithin.key,
    peer_option::kByteWithin.key,
    peer_option::kFrames,
    peer_option::kBackoff,
    peer_option::kAckerBackoffSlack.key,
    peer_option::kAckerNoiseSlack.key,
    peer_option::kAnswers,
    peer_option::kFinal.key,
    peer_option::kAwaitAnswers.key,
    peer_option::kAnswerPlan,
};
// The plan steps the kind acts on.
constexpr const char* kAckerSteps[] = {"ack",        "ack_late",   "ack_stale",  "ack_previous",     "nak",
                                      "nak_held",   "garble",     "busy",       "busy_noise",       "busy_ready",
                                      "noise_busy", "busy_noise_ready", "drop", "lost_ack",         "noise",
                                      "ignore"};

}  // namespace

// The answer plan's steps: whether each answered control byte arrives.
constexpr const char* kAckerAnswerSteps[] = {"ok", "lost", "held"};
constexpr PeerPlanSteps kAckerOtherPlans[] = {{peer_option::kAnswerPlan, kAckerAnswerSteps}};

const PeerVocabulary peer_kinds::kAckerVocabulary{
    .options = kAckerOptions, .steps = kAckerSteps, .other_plans = kAckerOtherPlans};

std::unique_ptr<Peer> peer_kinds::MakeAckerPeer(const tb::Mission& ticket, const MissionTest& test) {
  return std::make_unique<AckerPeer>(ticket, test);
}

}  // namespace tb
