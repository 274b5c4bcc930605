// Exact multiply-divide over 192-bit products, and floor division.
#include "toolkit/foundation/format/checked_math.h"

namespace vx {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// round(p / c) for a product p = a × b1 × b2 of magnitudes, c not 0; the
// largest u64 stands for a quotient of 2^64 or more.
u64 RoundedQuotient(u64 a, u64 b1, u64 b2, u64 c) {
  // Long multiplication in 64-bit limbs: each half of a × b1 is multiplied by b2, and the carry of
  // the low part goes into the high one. That sum can't wrap, since (2^64 - 1)^2 + 2^64 - 1 is
  // below 2^128.
  const u128 ab = static_cast<u128>(a) * b1;
  const u128 low = static_cast<u128>(static_cast<u64>(ab)) * b2;
  const u128 high = static_cast<u128>(static_cast<u64>(ab >> 64)) * b2 + (low >> 64);
  const u64 limb2 = static_cast<u64>(high >> 64);
  const u64 limb1 = static_cast<u64>(high);
  const u64 limb0 = static_cast<u64>(low);
  // Past this check the high limb is below c, so the quotient fits in 64 bits.
  if (limb2 != 0 || limb1 >= c) return UINT64_MAX;
  const u128 dividend = (static_cast<u128>(limb1) << 64) | limb0;
  u64 quotient = static_cast<u64>(dividend / c);
  const u64 remainder = static_cast<u64>(dividend % c);
  // Tests 2 × remainder >= c without doubling, which could wrap. 7 / 2 leaves 1, and 1 >= 2 - 1
  // rounds 3 up to 4.
  if (remainder >= c - remainder && quotient != UINT64_MAX) ++quotient;
  return quotient;
}

}  // namespace

std::int64_t MulMulDivRound(std::int64_t a, std::int64_t b1, std::int64_t b2, std::int64_t c) {
  if (c == 0) return 0;
  const int negatives = (a < 0) + (b1 < 0) + (b2 < 0) + (c < 0);
  const u64 q = RoundedQuotient(UnsignedMagnitude(a), UnsignedMagnitude(b1), UnsignedMagnitude(b2),
                                UnsignedMagnitude(c));
  constexpr u64 kMaxMagnitude = static_cast<u64>(INT64_MAX);
  if (negatives % 2 == 1) {
    // A magnitude of exactly 2^63 also lands here, and INT64_MIN is its exact value.
    return q > kMaxMagnitude ? INT64_MIN : -static_cast<std::int64_t>(q);
  }
  return q > kMaxMagnitude ? INT64_MAX : static_cast<std::int64_t>(q);
}

std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  return MulMulDivRound(a, b, 1, c);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  if (b == 0) return 0;
  if (a == INT64_MIN && b == -1) return INT64_MAX;
  std::int64_t q = a / b;
  // Integer division truncates toward zero, so inexact negative quotients need one less: -7 / 2
  // gives -3, then -4.
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace vx
