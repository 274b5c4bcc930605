/*
 * Pins the seed hash, the generator step and the range draw to exact numbers, so that a seed keeps
 * giving the same test data. The generator state is passed by reference and moves on with a draw,
 * which lets the tests compare states to see how many draws were made.
 */
#include "card/tickets/test_data.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(TestData, SeedUsesItsOwnBasis) {
  EXPECT_EQ(TestSeed("abc"), 0xE16801510DB89EFDull);
  EXPECT_EQ(TestSeed(""), 0x14650FB0739D0383ull);
  // Bytes above 127 are hashed as unsigned values.
  EXPECT_NE(TestSeed("\xFF"), TestSeed("\x7F"));
  EXPECT_EQ(TestSeed("\xFF"), 0x44BD24D473CCEBB4ull);
}

TEST(TestData, SplitMix64Steps) {
  // Starting from zero, the state after one step is the generator's increment itself.
  std::uint64_t state = 0;
  EXPECT_EQ(SplitMix64(state), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(state, 0x9E3779B97F4A7C15ull);
  state = TestSeed("abc");
  EXPECT_EQ(SplitMix64(state), 0xD90CE9636B103E03ull);
}

TEST(TestData, RandomInRangeEmptyRangeDrawsNothing) {
  std::uint64_t state = 42;
  EXPECT_EQ(RandomInRange(state, 7, 7), 7);
  EXPECT_EQ(RandomInRange(state, 9, 3), 9);
  EXPECT_EQ(state, 42u);
}

TEST(TestData, RandomInRangeIsNextValueModuloWidth) {
  std::uint64_t state = TestSeed("abc");
  // 0xD90CE9636B103E03 mod 6 is 5.
  EXPECT_EQ(RandomInRange(state, 10, 15), 15);
  // One manual step on a copy must reach the same state, which shows that the range took a single
  // draw.
  std::uint64_t copy = TestSeed("abc");
  SplitMix64(copy);
  EXPECT_EQ(state, copy);
}

TEST(TestData, RandomInRangeSurvivesTheWidestRanges) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  std::uint64_t state = 0;
  // The width 2^32 must neither wrap to zero nor overflow: the value is
  // kMin + (0xE220A8397B1DCDAF mod 2^32) = kMin + 0x7B1DCDAF.
  EXPECT_EQ(RandomInRange(state, kMin, kMax), kMin + 0x7B1DCDAF);
  for (int i = 0; i < 1000; ++i) {
    // This range holds 2147483653 values, more than a signed 32-bit width can express.
    const std::int32_t v = RandomInRange(state, -5, kMax);
    ASSERT_GE(v, -5);
    const std::int32_t w = RandomInRange(state, kMin, 3);
    ASSERT_LE(w, 3);
  }
}

}  // namespace
}  // namespace tb
