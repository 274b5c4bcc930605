// Multiply-divide rounding, saturation and floor division tables.
#include "toolkit/foundation/format/checked_math.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kMax = INT64_MAX;
constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t k2To62 = std::int64_t{1} << 62;

struct MulDivCase {
  std::int64_t a, b, c, expected;
};

TEST(MulDivRound, Table) {
  const MulDivCase cases[] = {
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, -1, -2, 3},
      {-5, -1, -2, -3},  // three negatives
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {-2, 1, 3, -1},
      {7, 3, 0, 0},
      {0, 5, -3, 0},
      {1001 * 254016000000, 1, 30000, 8475667200},
      {kMax, kMax, kMax, kMax},       // exact: the 128-bit product divides back
      {kMin, 1, 1, kMin},
      {kMin, -1, 1, kMax},            // 2^63 saturates on the positive side
      {k2To62, 4, 2, kMax},           // product 2^64: quotient 2^63 saturates
      {-k2To62, 4, 2, kMin},          // -2^63 is exact
      {k2To62, 8, 2, kMax},           // high 64 bits equal |c|: overflow
      {-k2To62, 8, 2, kMin},
      {kMax, kMax, 1, kMax},
      {kMax, kMin, 1, kMin},
      // 31 x 1190112520884487201 / 2 is 2^64 - 1 and a half: it saturates
      // instead of rounding up past the 64 bits to 0.
      {31, 1190112520884487201, 2, kMax},
  };
  for (const MulDivCase& t : cases) {
    EXPECT_EQ(vx::MulDivRound(t.a, t.b, t.c), t.expected) << t.a << " * " << t.b << " / " << t.c;
  }
}

TEST(MulMulDivRound, ThreeWayProductsNeverWrap) {
  struct Case {
    std::int64_t a, b1, b2, c, expected;
  };
  const Case cases[] = {
      {1, 1001, 254016000000, 30000, 8475667200},
      {std::int64_t{1} << 40, std::int64_t{1} << 40, std::int64_t{1} << 40, std::int64_t{1} << 60,
       std::int64_t{1} << 60},
      {k2To62, k2To62, k2To62, 3, kMax},   // past 2^128: saturates, never wraps
      {k2To62, k2To62, -k2To62, kMax, kMin},
      {3, 5, 7, 0, 0},
      {-1, 3, 1, 2, -2},                   // -1.5 rounds away from zero
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::MulMulDivRound(t.a, t.b1, t.b2, t.c), t.expected)
        << t.a << " * " << t.b1 << " * " << t.b2 << " / " << t.c;
  }
}

TEST(FloorDiv, Table) {
  struct Case {
    std::int64_t a, b, expected;
  };
  const Case cases[] = {
      {7, 2, 3},   {-7, 2, -4}, {7, -2, -4}, {-7, -2, 3},       {-8, 2, -4},
      {0, 5, 0},   {5, 0, 0},   {kMin, -1, kMax}, {kMin, 1, kMin}, {-1, kMax, -1},
      {5, -1, -5}, {kMin, 2, kMin / 2},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::FloorDiv(t.a, t.b), t.expected) << t.a << " / " << t.b;
  }
}

}  // namespace
