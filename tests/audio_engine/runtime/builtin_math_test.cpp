#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/audio_engine/runtime/builtin_fixture.h"

namespace tvtest {
namespace {

constexpr float kPi = 3.14159265f;

// Compares a float result with a tolerance; a NaN or infinite expectation wants exactly that.
void ExpectNear(float got, float want, float tolerance, const char* what, int number) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << " (built-in " << number << ") gave " << got;
  } else if (std::isinf(want)) {
    EXPECT_EQ(got, want) << what << " (built-in " << number << ")";
  } else {
    EXPECT_NEAR(got, want, tolerance) << what << " (built-in " << number << ")";
  }
}

TEST(BuiltinMath, FloatFunctions) {
  struct Case {
    std::uint32_t number;
    float a, b, c;  // f0, f1, f2
    float want;
    float tolerance;
  };
  const Case cases[] = {
      {1, kPi / 2, 0, 0, 1.0f, 1e-6f},          // sin
      {2, kPi, 0, 0, -1.0f, 1e-6f},             // cos
      {3, kPi / 4, 0, 0, 1.0f, 1e-6f},          // tan
      {4, 1.0f, 0, 0, kPi / 2, 1e-6f},          // asin
      {5, -1.0f, 0, 0, kPi, 1e-6f},             // acos
      {6, 1.0f, 0, 0, kPi / 4, 1e-6f},          // atan
      {7, 1.0f, 0.0f, 0, kPi / 2, 1e-6f},       // atan2 of y = f0, x = f1
      {7, 0.0f, -1.0f, 0, kPi, 1e-6f},
      {8, 0.5f, 0, 0, 0.46211716f, 1e-6f},      // tanh
      {9, 1.0f, 0, 0, 2.7182817f, 1e-6f},       // exp
      {10, 1.0f, 0, 0, 0.0f, 0.0f},             // log
      {10, 0.0f, 0, 0, -kInf, 0.0f},
      {10, 2.7182817f, 0, 0, 1.0f, 1e-6f},
      {11, 1000.0f, 0, 0, 3.0f, 1e-6f},         // log10
      {12, 16.0f, 0, 0, 4.0f, 0.0f},            // sqrt
      {12, -4.0f, 0, 0, 0.0f, 0.0f},            //   of max(0, x)
      {12, kNaN, 0, 0, kNaN, 0.0f},
      {13, 2.0f, 10.0f, 0, 1024.0f, 0.0f},      // pow
      {14, 7.5f, 2.0f, 0, 1.5f, 0.0f},          // fmod, sign of the dividend
      {14, -7.5f, 2.0f, 0, -1.5f, 0.0f},
      {14, 1.0f, 0.0f, 0, kNaN, 0.0f},
      {15, -1.5f, 0, 0, -2.0f, 0.0f},           // floor
      {16, -1.5f, 0, 0, -1.0f, 0.0f},           // ceil
      {17, 2.5f, 0, 0, 3.0f, 0.0f},             // round: floor(x + 0.5)
      {17, -2.5f, 0, 0, -2.0f, 0.0f},
      {18, -3.25f, 0, 0, 3.25f, 0.0f},          // fabs
      {20, 1.0f, 2.0f, 0, 1.0f, 0.0f},          // min
      {20, kNaN, 2.0f, 0, 2.0f, 0.0f},          //   a NaN in either gives f1
      {20, 2.0f, kNaN, 0, kNaN, 0.0f},
      {21, 1.0f, 2.0f, 0, 2.0f, 0.0f},          // max
      {21, kNaN, 2.0f, 0, 2.0f, 0.0f},
      {21, 2.0f, kNaN, 0, kNaN, 0.0f},
      {24, 5.0f, 0.0f, 1.0f, 1.0f, 0.0f},       // clamp_f (x, lo, hi)
      {24, -5.0f, 0.0f, 1.0f, 0.0f, 0.0f},
      {24, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f},
      {24, 0.5f, 2.0f, 1.0f, 1.0f, 0.0f},       //   lo above hi: hi wins
      {25, 2.0f, 4.0f, 0.25f, 2.5f, 0.0f},      // lerp
      {26, 3e30f, 4e30f, 0, 5e30f, 1e24f},      // hypot without overflow
      {34, 69.0f, 0, 0, 440.0f, 1e-3f},         // mtof
      {34, 81.0f, 0, 0, 880.0f, 1e-3f},
      {35, 880.0f, 0, 0, 81.0f, 1e-4f},         // ftom
      {35, 0.0f, 0, 0, 0.0f, 0.0f},
      {35, -5.0f, 0, 0, 0.0f, 0.0f},
      {57, 1.5f, 0, 0, 1.0f, 0.0f},             // clip
      {57, -1.5f, 0, 0, -1.0f, 0.0f},
      {57, 0.25f, 0, 0, 0.25f, 0.0f},
      {58, 0.5f, 0, 0, 0.46211716f, 1e-6f},     // softclip
      {59, -20.0f, 0, 0, 0.1f, 1e-7f},          // dbamp
      {60, 0.1f, 0, 0, -20.0f, 1e-5f},          // ampdb
      {60, 0.0f, 0, 0, -160.0f, 0.0f},
      {60, 1e-9f, 0, 0, -160.0f, 0.0f},
      {63, 1.25f, 0, 0, 0.25f, 0.0f},           // wrap01
      {63, -0.25f, 0, 0, 0.75f, 0.0f},
      {63, -1e-9f, 0, 0, 0.0f, 0.0f},           //   never reaches 1
      {64, -0.5f, 0, 0, 0.0f, 0.0f},            // clamp01
      {64, 1.5f, 0, 0, 1.0f, 0.0f},
      {64, 0.5f, 0, 0, 0.5f, 0.0f},
      {73, 2.0f, 0, 0, 3.0f, 0.0f},             // dotted
      {74, 2.0f, 0, 0, 3.5f, 0.0f},             // dotted2
      {75, 3.0f, 0, 0, 2.0f, 1e-6f},            // triplet
  };
  BuiltinMachine m;
  for (const Case& c : cases) {
    const tv_context& ctx = m.Call(c.number, {}, {c.a, c.b, c.c});
    ExpectNear(ctx.f[0], c.want, c.tolerance, tv_builtin_name(c.number), static_cast<int>(c.number));
    // Only the result register changes.
    if (!std::isnan(c.b)) {
      EXPECT_EQ(ctx.f[1], c.b);
    }
    EXPECT_EQ(ctx.i[0], 0);
  }
  EXPECT_LT(m.F(63, {}, {-1e-9f}), 1.0f);
  EXPECT_FALSE(m.Failed());
}

TEST(BuiltinMath, NothingRunsWithoutAnInstanceOrAContext) {
  BuiltinMachine m;
  tv_context context{};
  context.f[0] = 0.5f;
  tv_call_builtin(nullptr, &context, 1);  // sin
  EXPECT_EQ(context.f[0], 0.5f);
  tv_call_builtin(m.inst(), nullptr, 1);
  EXPECT_FALSE(m.Failed());
}

TEST(BuiltinMath, IntegerVariants) {
  struct Case {
    std::uint32_t number;
    std::int32_t a, b, want;
  };
  const Case cases[] = {
      {19, -3, 0, 3},       {19, 7, 0, 7},         {19, INT_MIN, 0, INT_MIN},
      {22, -5, 3, -5},      {22, INT_MAX, INT_MIN, INT_MIN},
      {23, -5, 3, 3},       {23, INT_MIN, -1, -1},
  };
  BuiltinMachine m;
  for (const Case& c : cases) {
    const tv_context& ctx = m.Call(c.number, {c.a, c.b}, {9.0f});
    EXPECT_EQ(ctx.i[0], c.want) << c.number << " " << c.a << ", " << c.b;
    EXPECT_EQ(ctx.f[0], 9.0f);
  }
}

TEST(BuiltinRandom, StepsTheInstanceState) {
  BuiltinMachine m;
  tv_instance* inst = m.inst();
  ASSERT_EQ(inst->random, TV_RANDOM_SEED);
  // One xorshift step of 1 (<< 13, >> 17, << 5) gives 0x42021.
  inst->random = 1;
  const float r = m.F(27, {}, {});
  EXPECT_EQ(inst->random, 0x42021u);
  EXPECT_EQ(r, static_cast<float>(0x42021) / 16777216.0f);
  // rand maps the low 24 bits to [0, 1), noise to [-1, 1).
  for (int k = 0; k < 1000; ++k) {
    const float x = m.F(27, {}, {});
    EXPECT_EQ(x, static_cast<float>(inst->random & 0xFFFFFFu) / 16777216.0f);
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 1.0f);
    const float y = m.F(56, {}, {});
    EXPECT_EQ(y, 2.0f * static_cast<float>(inst->random & 0xFFFFFFu) / 16777216.0f - 1.0f);
    ASSERT_GE(y, -1.0f);
    ASSERT_LT(y, 1.0f);
  }
  // irand: x mod n (unsigned) after one step; n < 1 gives 0 without a step.
  inst->random = 1;
  EXPECT_EQ(m.I(28, {1000}, {}), static_cast<std::int32_t>(0x42021u % 1000u));
  inst->random = 0x80000000u;
  const std::uint32_t before = inst->random;
  EXPECT_EQ(m.I(28, {0}, {}), 0);
  EXPECT_EQ(m.I(28, {-7}, {}), 0);
  EXPECT_EQ(inst->random, before);
  // The step from 0x80000000 gives 0x80084000: its top bit set, the modulo is unsigned.
  EXPECT_EQ(m.I(28, {1000}, {}), 320);
  inst->random = 0xFFFFFFFFu;
  const std::int32_t big = m.I(28, {INT_MAX}, {});
  EXPECT_GE(big, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(big), inst->random % static_cast<std::uint32_t>(INT_MAX));
}

TEST(BuiltinRandom, StateZeroStartsFromTheFallbackSeed) {
  BuiltinMachine a;
  BuiltinMachine b;
  for (const std::uint32_t number : {27u, 56u}) {
    a.inst()->random = 0;
    b.inst()->random = 0xA341316Cu;
    EXPECT_EQ(a.F(number, {}, {}), b.F(number, {}, {})) << number;
    EXPECT_EQ(a.inst()->random, b.inst()->random);
  }
}

TEST(BuiltinShaping, ExponentialEnvelope) {
  BuiltinMachine m;
  m.SetF(kScratch, 0.0f);
  // Gate on: toward 1 with the attack coefficient; gate off: toward 0 with the release.
  EXPECT_FLOAT_EQ(m.F(65, {kScratch, 1}, {0.5f, 0.1f}), 0.5f);
  EXPECT_FLOAT_EQ(m.F(65, {kScratch, -3}, {0.5f, 0.1f}), 0.75f);
  EXPECT_FLOAT_EQ(m.F(65, {kScratch, 0}, {0.5f, 0.1f}), 0.675f);
  EXPECT_FLOAT_EQ(m.GetF(kScratch), 0.675f);
}

}  // namespace
}  // namespace tvtest
