/*
 * Looks up each peer setting by key and converts the JSON value found into a number, flag, byte
 * string or list; a value of the wrong type gives the default or an empty list, not an error.
 * Fault plans and retry windows are built from such lists and keep their own copies, so they can
 * outlive the options view, which only refers to the ticket and the test.
 */
#include "card/peers/peer_options.h"

#include <algorithm>
#include <cstdarg>
#include <limits>

#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/run/frame_codec.h"
#include "card/run/verdicts.h"
#include "card/tickets/mission.h"

namespace tb {

PeerOptions::PeerOptions(const tb::Mission& ticket, const MissionTest& test) : ticket_(ticket.peer), test_(test.peer) {}

const JsonValue& PeerOptions::Find(std::string_view key) const {
  // Presence decides, not type: with "delay" 5 in the ticket and null in the test, GetInt returns
  // the fallback, not 5.
  if (test_.Has(key)) return test_.Get(key);
  return ticket_.Get(key);
}

std::int32_t PeerOptions::GetInt(std::string_view key, std::int32_t fallback) const {
  const JsonValue& value = Find(key);
  return value.IsNumber() ? value.AsInt(fallback) : fallback;
}

std::int32_t PeerOptions::GetInt(const PeerIntOption& option) const {
  // The bounds hold for the fallback too. For kXmodemBlock, 500 becomes 128 and 0 becomes 1.
  return std::clamp(GetInt(option.key, option.fallback), option.lowest, option.highest);
}

bool PeerOptions::GetBool(std::string_view key, bool fallback) const {
  const JsonValue& value = Find(key);
  return value.IsBool() ? value.boolean : fallback;
}

std::vector<std::uint8_t> PeerOptions::GetBytes(std::string_view key, const char* default_text) const {
  const JsonValue& value = Find(key);
  std::vector<std::uint8_t> bytes;
  ParseHexBytes(value.IsString() ? std::string_view(value.text) : std::string_view(default_text), bytes);
  return bytes;
}

std::vector<std::uint32_t> PeerOptions::GetIntList(std::string_view key) const {
  const JsonValue& value = Find(key);
  std::vector<std::uint32_t> list;
  if (!value.IsArray()) return list;
  list.reserve(value.items.size());
  for (const JsonValue& item : value.items) {
    // Raising to 0 must come before the cast, or -3 would turn into 4294967293. A bad item still
    // takes its place, so later items keep their index.
    list.push_back(static_cast<std::uint32_t>(std::max(item.IsNumber() ? item.AsInt(0) : 0, 0)));
  }
  return list;
}

std::vector<std::string> PeerOptions::GetStringList(std::string_view key) const {
  const JsonValue& value = Find(key);
  std::vector<std::string> list;
  if (!value.IsArray()) return list;
  list.reserve(value.items.size());
  for (const JsonValue& item : value.items) list.push_back(item.IsString() ? item.text : std::string());
  return list;
}

std::string_view PeerPlan::Next(std::string_view default_step) {
  if (next_ >= steps_.size()) {
    // Counting goes on past the end, so Consumed() gives events, not steps used: two steps and
    // five calls give 5.
    ++next_;
    return default_step;
  }
  const std::string& step = steps_[next_++];
  return step.empty() ? default_step : std::string_view(step);
}

RetryWindows::RetryWindows(const PeerOptions& options) {
  const std::vector<std::uint32_t> items = options.GetIntList(peer_option::kRetryAfter);
  if (!items.empty()) earliest_ = items[0];
  if (items.size() > 1) latest_ = items[1];
}

void RetryWindows::Arm(PeerLink& link, std::uint32_t tick, const std::string& label) const {
  // With items 10 and 30, an event at tick 100 sets the bounds 110 and 130.
  if (earliest_ > 0) link.Expect(WindowKind::NotBefore, TickPlus(tick, earliest_), label, 0);
  if (latest_ > 0) link.Expect(WindowKind::Deadline, TickPlus(tick, latest_), label, 0);
}

namespace {

bool IsStepBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::int64_t StepNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsStepBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One above the largest positive value, so that -2147483648 can be reached; capping at every
  // digit also keeps value * 10 from overflowing.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) return -value;
  return std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max());
}

std::string FormatNote(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

}  // namespace tb
