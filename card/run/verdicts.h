// How a run is judged: the failure record with its reason codes, the timing
// windows that peers register, and the printf-style message helpers that
// every card-core message is made with.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "card/isa/run_records.h"

namespace tb {

// Codes are fixed; 11 is never set.
enum class FailReason : std::uint8_t {
  None = 0,
  WrongByte = 1,
  ExtraByte = 2,
  MissingBytes = 3,
  WrongHostByte = 4,
  ExtraHostByte = 5,
  MissingHostBytes = 6,
  Late = 7,
  Early = 8,
  Overflow = 9,
  Fault = 10,
  Limit = 12,
};

// The first failure of a run; a run keeps no other.
struct RunFailure {
  FailReason reason = FailReason::None;
  std::uint32_t tick = 0;
  std::int32_t index = -1;     // position of the byte in its stream, from 0
  std::int32_t expected = -1;  // the reference's byte
  std::int32_t actual = -1;    // the card's byte
  std::int32_t line = 0;       // source line, 0 where none
  std::string message;
};

// A rule for the card's next transmission from tick `from` on.
struct TimingWindow {
  WindowKind kind = WindowKind::Deadline;
  std::uint32_t from = 0;
  std::uint32_t bound = 0;  // the deadline, or the earliest allowed tick
  std::string label;        // what the card is to transmit, quoted in verdicts
  bool done = false;
};

// Longest message text, in bytes; longer results are cut.
inline constexpr std::size_t kMaxMessageLength = 511;

// A message text cut to at most kMaxMessageLength bytes.
std::string CutMessage(std::string_view text);

// printf-style formatting into a new string of at most kMaxMessageLength bytes.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatList(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

// " ('A')" for a printable byte (32 to 126), else the empty string.
std::string CharSuffix(std::uint8_t byte);

}  // namespace tb
