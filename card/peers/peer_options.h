// How peer kinds read their settings: a view of the ticket's "peer" object
// overridden key by key by the test's, the table of options with their
// built-in defaults and bounds, fault plans, and note formatting.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

class JsonValue;
class PeerLink;
struct Mission;
struct MissionTest;

// An integer option: its key, built-in default and the bounds a kind
// applies after reading ("at least n" raises a smaller value to n).
struct PeerIntOption {
  const char* key;
  std::int32_t fallback;
  std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  std::int32_t highest = std::numeric_limits<std::int32_t>::max();
};

// A byte option: its key and the hexadecimal text of its default.
struct PeerBytesOption {
  const char* key;
  const char* fallback;
};

// A boolean option.
struct PeerBoolOption {
  const char* key;
  bool fallback;
};

// The options of every kind. A kind ignores the keys of the others; where
// two kinds share a key with different defaults or bounds, each has its entry.
namespace peer_option {
inline constexpr PeerIntOption kAckerDelay{"delay", 2, 1};
inline constexpr PeerIntOption kAckerNakRetryWithin{"nak_retry_within", 0};
inline constexpr PeerIntOption kAckerBackoffSlack{"backoff_slack", 6};
inline constexpr PeerIntOption kAckerNoiseSlack{"noise_slack", 0, 0};  // more slack after noise just ahead
inline constexpr PeerIntOption kFlowBurst{"burst", 8, 1};
inline constexpr PeerIntOption kFlowPause{"pause", 20, 2};
inline constexpr PeerIntOption kFlowDelay{"delay", 1, 1};
inline constexpr PeerIntOption kFlowXoffAgain{"xoff_again", 0, 0};
inline constexpr PeerIntOption kSenderPause{"pause", 3, 1};
inline constexpr PeerIntOption kGap{"gap", 1, 1};                // responder, sender, xmodem-tx
inline constexpr PeerIntOption kReplyWithin{"reply_within", 0};  // responder, sender, xmodem-tx
inline constexpr PeerIntOption kStart{"start", 4, 0};            // sender, xmodem-rx
inline constexpr PeerIntOption kSenderTimeout{"timeout", 40, 4};
inline constexpr PeerIntOption kXmodemTxTimeout{"timeout", 60, 8};
inline constexpr PeerIntOption kXmodemBlock{"block", 16, 1, 128};  // xmodem-rx, xmodem-tx
inline constexpr PeerIntOption kXmodemDelay{"delay", 2, 1};        // xmodem-rx, xmodem-tx
inline constexpr PeerIntOption kByteWithin{"byte_within", 0};      // acker, xmodem-rx, script
inline constexpr PeerIntOption kNakEvery{"nak_every", 0};          // xmodem-rx: 0, one opening NAK
inline constexpr PeerIntOption kReplyBytes{"reply_bytes", 0};      // script
inline constexpr PeerBytesOption kAck{"ack", "06"};                // acker, sender
inline constexpr PeerBytesOption kNak{"nak", "15"};                // acker, sender
inline constexpr PeerBytesOption kBusy{"busy", "18"};
inline constexpr PeerBytesOption kNoise{"noise", "FF"};
inline constexpr PeerBytesOption kReady{"ready", "11"};  // acker: cuts a BUSY's wait short
inline constexpr PeerBytesOption kFinal{"final", ""};
inline constexpr PeerBytesOption kXoff{"xoff", "13"};
inline constexpr PeerBytesOption kXon{"xon", "11"};
inline constexpr PeerBoolOption kAckSeq{"ack_seq", false};
inline constexpr PeerBoolOption kAnswerAfterFrame{"answer_after_frame", false};
inline constexpr PeerBoolOption kSeq{"seq", false};
inline constexpr PeerBoolOption kEotNak{"eot_nak", true};
inline constexpr PeerBoolOption kAwaitAnswers{"await_answers", false};
// List and object options, read with GetIntList, GetStringList or Find:
inline constexpr const char* kFrames = "frames";  // acker; default: the test's host message count
inline constexpr const char* kPlan = "plan";
inline constexpr const char* kAnswerPlan = "answer_plan";  // acker: "ok" or "lost" per answered control byte
inline constexpr const char* kRetryAfter = "retry_after";
inline constexpr const char* kBackoff = "backoff";
inline constexpr const char* kAnswers = "answers";
}  // namespace peer_option

// A view of the ticket's and the test's peer objects, held by reference:
// build it in a peer constructor and read every option there.
class PeerOptions {
 public:
  PeerOptions(const tb::Mission& ticket, const MissionTest& test);

  // The test's member when it has one (of any kind, null included), else the
  // ticket's, else the shared null value.
  const JsonValue& Find(std::string_view key) const;
  // A number truncated toward zero to 32 bits (saturating), else the default.
  std::int32_t GetInt(std::string_view key, std::int32_t fallback) const;
  std::int32_t GetInt(const PeerIntOption& option) const;  // with the option's bounds
  bool GetBool(std::string_view key, bool fallback) const;
  bool GetBool(const PeerBoolOption& option) const { return GetBool(option.key, option.fallback); }
  // Hexadecimal text (the default text when the value is not a string);
  // text that does not parse keeps the bytes read before the fault.
  std::vector<std::uint8_t> GetBytes(std::string_view key, const char* default_text) const;
  std::vector<std::uint8_t> GetBytes(const PeerBytesOption& option) const {
    return GetBytes(option.key, option.fallback);
  }
  // For an array, one entry per item: a number truncated toward zero and held
  // to 0..2^31-1 (a tick distance), anything else 0. Other kinds: empty.
  std::vector<std::uint32_t> GetIntList(std::string_view key) const;
  // For an array, one entry per item: its text, or "" for a non-string.
  std::vector<std::string> GetStringList(std::string_view key) const;

 private:
  const JsonValue& ticket_;
  const JsonValue& test_;
};

// A fault plan: the "plan" option, one step consumed per event. An exhausted
// plan, or an empty entry, gives the kind's default step.
class PeerPlan {
 public:
  PeerPlan() = default;
  explicit PeerPlan(const PeerOptions& options, const char* key = peer_option::kPlan)
      : steps_(options.GetStringList(key)) {}

  // The step for the next event; the view stays valid as long as the plan and
  // the default text do.
  std::string_view Next(std::string_view default_step);
  std::size_t Consumed() const { return next_; }
  const std::vector<std::string>& Steps() const { return steps_; }

 private:
  std::vector<std::string> steps_;
  std::size_t next_ = 0;
};

// The "retry_after" option: after a staged loss (a lost frame, block or
// answer) the card's retransmission may not start before the event's tick
// plus item 0 and must start by the event's tick plus item 1. An item of 0
// (absent, negative or not a number) arms no window.
class RetryWindows {
 public:
  RetryWindows() = default;
  explicit RetryWindows(const PeerOptions& options);

  // Registers the windows for an event at `tick`, the not-before one first.
  void Arm(PeerLink& link, std::uint32_t tick, const std::string& label) const;
  // Ticks after the event by which the retransmission must have started.
  std::uint32_t Latest() const { return latest_; }

 private:
  std::uint32_t earliest_ = 0;
  std::uint32_t latest_ = 0;
};

// The number a plan step carries after its name ("garble:6" read from 7 on):
// the leading decimal number of `text`, read the way the C library's atoi
// reads it (blanks skipped, an optional sign, digits up to the first other
// character, 0 without digits), except that a number beyond the 32-bit range
// stops at the range's end instead of being undefined.
std::int64_t StepNumber(std::string_view text);

// printf-style text of a narration note ("Frame %d", ...).
std::string FormatNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tb
