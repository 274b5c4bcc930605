// Internal helpers shared by the piano and the drum kit: the per-rate cache
// scan and the reading of a playback position.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Returns the record of `rate` from a cache that fills its slots in order and
// never evicts: a slot holding that rate answers; the first empty slot gets a
// new record from build(rate) (a failed build leaves it empty); with every
// slot taken by other rates the answer is null. The caller holds the lock.
template <typename Record, std::size_t N, typename Build>
Record* tv_cache_find_or_build(Record* (&slots)[N], std::uint32_t rate, Build build) {
  for (Record*& slot : slots) {
    if (!slot) {
      slot = build(rate);
      return slot;
    }
    if (static_cast<std::uint32_t>(slot->rate) == rate) return slot;
  }
  return nullptr;
}

// A playback position as the players read it: NaN and infinities read as 0,
// so they never reach an integer conversion.
inline float tv_play_position(float position) { return std::isfinite(position) ? position : 0.0f; }
