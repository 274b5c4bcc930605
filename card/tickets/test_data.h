// Deterministic test data: the seed of each test copy and the generator that
// its random bytes come from, so every load of a ticket yields the same tests.
#pragma once

#include <cstdint>
#include <string_view>

namespace tb {

// FNV-1a 64 over the bytes of a seed text, started from this system's own
// offset basis (not the usual FNV one).
std::uint64_t TestSeed(std::string_view text);

// One SplitMix64 step: advances the state and returns the next value.
std::uint64_t SplitMix64(std::uint64_t& state);

// A value from lo to hi inclusive; lo without drawing when hi <= lo. The
// width is taken in 64 bits, so even the full 32-bit range draws safely.
std::int32_t RandomInRange(std::uint64_t& state, std::int32_t lo, std::int32_t hi);

}  // namespace tb
