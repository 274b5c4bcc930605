// Exact signed 64-bit multiply-divide with rounding and saturation, and floor
// division: the arithmetic under time values and frame rates.
#pragma once

#include <cstdint>

namespace vx {

// a × b / c with the product formed exactly, halves rounded away from zero.
// The result is negative when an odd number of the operands are negative, and
// saturates at the signed 64-bit limits: a magnitude of 2^64 or more (the
// product's high 64 bits not below |c|) and any magnitude past the limit gives
// INT64_MAX or INT64_MIN. Returns 0 when c is 0.
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c);

// a × b1 × b2 / c, rounded and saturated like MulDivRound; the three-way product
// is formed exactly (192 bits), so no intermediate product can wrap. Returns 0
// when c is 0.
std::int64_t MulMulDivRound(std::int64_t a, std::int64_t b1, std::int64_t b2, std::int64_t c);

// |v| as an unsigned value; exact for INT64_MIN too.
constexpr std::uint64_t UnsignedMagnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// True when v is one of the two saturation limits of MulDivRound.
constexpr bool IsSaturated(std::int64_t v) { return v == INT64_MAX || v == INT64_MIN; }

// a / b rounded toward negative infinity. Division by 0 gives 0, and
// INT64_MIN / -1 saturates to INT64_MAX.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b);

}  // namespace vx
