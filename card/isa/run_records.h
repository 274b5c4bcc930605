// The plain records one run of the card leaves behind: timed line bytes,
// trace events, the far end's narration notes and the reference run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tb {

struct LineByte {
  std::uint32_t tick = 0;
  std::uint8_t byte = 0;
};

struct Narration {
  std::uint32_t tick = 0;
  std::string text;
  std::uint8_t incident = 0;  // 1: traffic the line damaged or lost
};

enum class TraceKind : std::uint8_t {
  Transmit = 0,
  Arrive = 1,
  Receive = 2,
  Overflow = 3,
  HostIn = 4,
  HostOut = 5,
  TimerStart = 6,
  TimerStop = 7,
  TimerExpired = 8,
  Timeout = 9,
  Halt = 10,
  Fault = 11,
  Wrap = 12,
};

struct TraceEvent {
  std::uint32_t tick = 0;
  TraceKind kind = TraceKind::Transmit;
  std::uint16_t value = 0;
  std::uint16_t index = 0;  // clamped to 0..65535
  std::uint16_t line = 0;   // source line, 0 where none

  // Clamps a position (which may exceed 16 bits on long runs) to the index field.
  static std::uint16_t ClampIndex(long long position) {
    return static_cast<std::uint16_t>(position < 0 ? 0 : position > 65535 ? 65535 : position);
  }
};

struct ReferenceRun {
  std::vector<LineByte> tx;
  std::vector<LineByte> host;
  std::uint32_t output_end = 0;  // last output tick + 1, 0 without output
  std::uint32_t ticks = 0;
  std::vector<TraceEvent> trace;
  std::vector<Narration> notes;
  std::vector<LineByte> arrivals;
};

enum class WindowKind : std::uint8_t {
  Deadline = 0,   // the next transmission must start no later than the bound
  NotBefore = 1,  // it may not start before the bound
};

}  // namespace tb
