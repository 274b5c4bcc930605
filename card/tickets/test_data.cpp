/*
 * Hashes a text into a 64-bit seed and advances a caller-held state from which bounded values are
 * drawn, so equal seeds and an equal order of calls give equal data.
 */
#include "card/tickets/test_data.h"

namespace tb {

namespace {

constexpr std::uint64_t kSeedBasis = 0x14650FB0739D0383ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

}  // namespace

std::uint64_t TestSeed(std::string_view text) {
  std::uint64_t h = kSeedBasis;
  for (const char c : text) {
    h ^= static_cast<std::uint8_t>(c);
    h *= kFnvPrime;
  }
  return h;
}

std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int32_t RandomInRange(std::uint64_t& state, std::int32_t lo, std::int32_t hi) {
  if (hi <= lo) return lo;
  // hi - lo + 1 lies in 2..2^32: exact in 64 bits, never zero.
  const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
  // The remainder is 0 to width - 1: lo 32 and hi 126 give width 95, so 94 is the largest offset.
  const std::int64_t offset = static_cast<std::int64_t>(SplitMix64(state) % width);
  return static_cast<std::int32_t>(lo + offset);
}

}  // namespace tb
