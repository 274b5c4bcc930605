#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/audio_engine/runtime/builtin_fixture.h"

namespace tvtest {
namespace {

constexpr float kTol = 1e-5f;
constexpr std::int32_t kPhase = kScratch;
constexpr std::int32_t kA = kScratch + 4;
constexpr std::int32_t kB = kScratch + 8;
constexpr std::int32_t kOut = kScratch + 32;  // five words of outputs
constexpr std::int32_t kBuf = kScratch + 256;

TEST(BuiltinOscillators, PhaseAdvancesBeforeTheOutput) {
  BuiltinMachine m;  // 48000 Hz
  m.SetF(kPhase, 0.0f);
  for (const float want : {0.25f, 0.5f, 0.75f, 0.0f}) {
    EXPECT_EQ(m.F(29, {kPhase}, {12000.0f}), want);
    EXPECT_EQ(m.GetF(kPhase), want);
  }
  // A negative frequency runs the phase backwards, still inside [0, 1).
  EXPECT_EQ(m.F(29, {kPhase}, {-12000.0f}), 0.75f);
  // The step is f / sr at the instance's own rate.
  m.inst()->sample_rate = 24000;
  m.SetF(kPhase, 0.0f);
  EXPECT_EQ(m.F(29, {kPhase}, {6000.0f}), 0.25f);
}

TEST(BuiltinOscillators, Waveforms) {
  struct Case {
    std::uint32_t number;
    float phase;  // with frequency 0 the new phase equals the old one
    float amplitude;
    float want;
  };
  const Case cases[] = {
      {30, 0.25f, 0, 1.0f},   {30, 0.5f, 0, 0.0f},    {31, 0.25f, 0, -0.5f}, {31, 0.0f, 0, -1.0f},
      {32, 0.5f, 0, 1.0f},    {32, 0.49f, 0, -1.0f},  {33, 0.5f, 0, 1.0f},   {33, 0.0f, 0, -1.0f},
      {33, 0.25f, 0, 0.0f},   {33, 0.75f, 0, 0.0f},   {66, 0.25f, 0.5f, 0.5f}, {66, 0.75f, 2.0f, -2.0f},
      {80, 0.25f, 0, -0.5f},  // blep_saw without a step is the plain saw
  };
  BuiltinMachine m;
  for (const Case& c : cases) {
    m.SetF(kPhase, c.phase);
    EXPECT_NEAR(m.F(c.number, {kPhase}, {0.0f, c.amplitude}), c.want, kTol) << c.number << " at " << c.phase;
  }
}

TEST(BuiltinOscillators, BandLimitedSaw) {
  struct Case {
    float frequency, phase;
    float want, new_phase;
  };
  // At 48000 Hz, 4800 Hz is a step of 0.1 cycle.
  const Case cases[] = {
      {4800.0f, 0.0f, -0.8f, 0.1f},      // away from the edge: the plain saw
      {4800.0f, 0.95f, -0.65f, 0.05f},   // just after the wrap: t = 0.5, c = -0.25
      {4800.0f, 0.85f, 0.65f, 0.95f},    // just before it: t = -0.5, c = 0.25
      {48000.0f, 0.0f, -0.1f, 0.45f},    // the step is limited to 0.45
      {-4800.0f, 0.3f, -0.4f, 0.3f},     // a negative step counts as 0
      {kNaN, 0.3f, -0.4f, 0.3f},
  };
  BuiltinMachine m;
  for (const Case& c : cases) {
    m.SetF(kPhase, c.phase);
    EXPECT_NEAR(m.F(80, {kPhase}, {c.frequency}), c.want, kTol) << c.frequency << " " << c.phase;
    EXPECT_NEAR(m.GetF(kPhase), c.new_phase, kTol);
  }
}

TEST(BuiltinFilters, OnePoles) {
  BuiltinMachine m;  // 48000 Hz: a cutoff of 12000 Hz gives g = tan(pi / 4) = 1, G = 0.5
  m.SetF(kA, 0.0f);
  EXPECT_NEAR(m.F(36, {kA}, {1.0f, 12000.0f}), 0.5f, kTol);
  EXPECT_NEAR(m.GetF(kA), 1.0f, kTol);
  EXPECT_NEAR(m.F(36, {kA}, {1.0f, 12000.0f}), 1.0f, kTol);
  m.SetF(kA, 0.0f);
  EXPECT_NEAR(m.F(37, {kA}, {1.0f, 12000.0f}), 0.5f, kTol);
  EXPECT_NEAR(m.F(37, {kA}, {1.0f, 12000.0f}), 0.0f, kTol);

  // The cutoff is kept within 1 Hz .. 0.49 x rate; a NaN cutoff counts as 1 Hz.
  const struct {
    float cutoff, same_as;
  } limits[] = {{0.0f, 1.0f}, {-5.0f, 1.0f}, {kNaN, 1.0f}, {1e9f, 23520.0f}};
  for (const auto& l : limits) {
    m.SetF(kA, 0.25f);
    const float got = m.F(36, {kA}, {1.0f, l.cutoff});
    m.SetF(kA, 0.25f);
    EXPECT_EQ(got, m.F(36, {kA}, {1.0f, l.same_as})) << l.cutoff;
  }

  m.SetF(kA, 0.5f);  // onepole: state at i0, x = f0, coefficient f1
  EXPECT_FLOAT_EQ(m.F(38, {kA}, {1.0f, 0.25f}), 0.625f);
  EXPECT_FLOAT_EQ(m.GetF(kA), 0.625f);

  m.SetF(kA, 0.2f);  // dcblock: previous input at i0, previous output at i1
  m.SetF(kB, 0.4f);
  EXPECT_FLOAT_EQ(m.F(39, {kA, kB}, {1.0f}), 1.198f);
  EXPECT_EQ(m.GetF(kA), 1.0f);
  EXPECT_FLOAT_EQ(m.GetF(kB), 1.198f);
}

TEST(BuiltinFilters, GainFollowsEachChangeOfCutoffAndRate) {
  // One filter state, its cutoff and the instance's rate changing between
  // steps: every step from a zero state gives G = g / (1 + g) with
  // g = tan(pi x limited cutoff / rate) of that step's own cutoff and rate.
  const struct {
    std::uint32_t rate;
    float cutoff;
  } steps[] = {{48000, 12000.0f}, {48000, 4000.0f}, {48000, 12000.0f}, {48000, 12000.0f},
               {24000, 12000.0f}, {24000, 6000.0f}, {48000, 6000.0f},  {48000, 12000.0f}};
  BuiltinMachine m;
  for (const auto& step : steps) {
    m.inst()->sample_rate = step.rate;
    const double rate = step.rate;
    const double g = std::tan(3.14159265358979 * std::min<double>(step.cutoff, 0.49 * rate) / rate);
    m.SetF(kA, 0.0f);
    EXPECT_NEAR(m.F(36, {kA}, {1.0f, step.cutoff}), g / (1.0 + g), 1e-4) << step.rate << " " << step.cutoff;
  }
}

TEST(BuiltinFilters, StateVariable) {
  // g = 1 (cutoff rate / 4) and k = 1 (q = 1) from ic1 = 0.3, ic2 = 0.1 with
  // x = 1: low 0.5, band 0.4, high 0.1; the states become 0.5 and 0.9.
  struct Case {
    std::uint32_t number;
    float q, want;
  };
  const Case cases[] = {{40, 1.0f, 0.5f}, {41, 1.0f, 0.4f}, {42, 1.0f, 0.1f}, {40, 0.0f, 0.5f}, {42, 0.0f, 0.1f}};
  BuiltinMachine m;
  for (const Case& c : cases) {
    m.SetF(kA, 0.3f);
    m.SetF(kB, 0.1f);
    EXPECT_NEAR(m.F(c.number, {kA, kB}, {1.0f, 12000.0f, c.q}), c.want, kTol) << c.number << " q " << c.q;
    EXPECT_NEAR(m.GetF(kA), 0.5f, kTol);
    EXPECT_NEAR(m.GetF(kB), 0.9f, kTol);
  }
  // q = 2 damps less (k = 0.5): band = a1 ic1 + a2 u3 with a1 = a2 = 1 / 2.5.
  m.SetF(kA, 0.3f);
  m.SetF(kB, 0.1f);
  EXPECT_NEAR(m.F(41, {kA, kB}, {1.0f, 12000.0f, 2.0f}), 0.48f, kTol);
  // ... and high = x - k band - low = 1 - 0.24 - 0.58.
  m.SetF(kA, 0.3f);
  m.SetF(kB, 0.1f);
  EXPECT_NEAR(m.F(42, {kA, kB}, {1.0f, 12000.0f, 2.0f}), 0.18f, kTol);

  // svf_tick takes g and k directly and stores all three outputs.
  m.SetF(kA, 0.3f);
  m.SetF(kB, 0.1f);
  m.SetF(kOut, 9.0f);
  const tv_context& ctx = m.Call(43, {kA, kB, kOut, kOut + 4, kOut + 8}, {1.0f, 1.0f, 1.0f});
  EXPECT_EQ(ctx.f[0], 1.0f);  // void: the registers stay
  EXPECT_NEAR(m.GetF(kOut), 0.5f, kTol);
  EXPECT_NEAR(m.GetF(kOut + 4), 0.4f, kTol);
  EXPECT_NEAR(m.GetF(kOut + 8), 0.1f, kTol);
  EXPECT_NEAR(m.GetF(kA), 0.5f, kTol);
  // g = 1 in f1, k = 0.5 in f2.
  m.SetF(kA, 0.3f);
  m.SetF(kB, 0.1f);
  m.Call(43, {kA, kB, kOut, kOut + 4, kOut + 8}, {1.0f, 1.0f, 0.5f});
  EXPECT_NEAR(m.GetF(kOut), 0.58f, kTol);
  EXPECT_NEAR(m.GetF(kOut + 4), 0.48f, kTol);
  EXPECT_NEAR(m.GetF(kOut + 8), 0.18f, kTol);
  // An output pointer outside memory is skipped; the others are still stored.
  m.SetF(kA, 0.3f);
  m.SetF(kB, 0.1f);
  m.Call(43, {kA, kB, -4, kOut + 12, 1 << 30}, {1.0f, 1.0f, 1.0f});
  EXPECT_FALSE(m.Failed());
  EXPECT_NEAR(m.GetF(kOut + 12), 0.4f, kTol);
  EXPECT_NEAR(m.GetF(kB), 0.9f, kTol);
}

TEST(BuiltinFilters, BiquadCoefficientsAndStep) {
  // At a quarter of the rate cos w = 0 and sin w = 1; q = 0.5 gives alpha = 1, a0 = 2.
  // At a sixth cos w = 0.5 and sin w = 0.866025; q = 0.5 gives a0 = 1.866025.
  struct Case {
    std::uint32_t number;
    float cutoff, q;
    float want[5];
  };
  const Case cases[] = {
      {44, 12000.0f, 0.5f, {0.25f, 0.5f, 0.25f, 0.0f, 0.0f}},
      {45, 12000.0f, 0.5f, {0.25f, -0.5f, 0.25f, 0.0f, 0.0f}},
      {44, 12000.0f, 1.0f, {1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f, 1.0f / 3.0f}},
      {44, 8000.0f, 0.5f, {0.133975f, 0.267949f, 0.133975f, -0.535898f, 0.071797f}},
      {45, 8000.0f, 0.5f, {0.401924f, -0.803848f, 0.401924f, -0.535898f, 0.071797f}},
  };
  BuiltinMachine m;
  for (const Case& c : cases) {
    m.Call(c.number, {kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16}, {c.cutoff, c.q});
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(m.GetF(kOut + 4 * k), c.want[k], kTol) << c.number << " word " << k;
  }
  // The cutoff is limited as for the other filters: 30000 Hz acts as 0.49 x 48000.
  float limited[5];
  m.Call(44, {kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16}, {23520.0f, 0.5f});
  for (int k = 0; k < 5; ++k) limited[k] = m.GetF(kOut + 4 * k);
  m.Call(44, {kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16}, {30000.0f, 0.5f});
  for (int k = 0; k < 5; ++k) EXPECT_EQ(m.GetF(kOut + 4 * k), limited[k]) << "word " << k;
  // q at or below 0 is taken as 0.0001, which keeps the coefficients finite.
  m.Call(44, {kOut, kOut + 4, kOut + 8, kOut + 12, kOut + 16}, {1000.0f, 0.0f});
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(m.GetF(kOut + 4 * k)));

  // Transposed direct form II step.
  m.SetF(kA, 0.1f);
  m.SetF(kB, 0.2f);
  EXPECT_FLOAT_EQ(m.F(46, {kA, kB}, {1.0f, 1.0f, 2.0f, 3.0f, 0.5f, 0.25f}), 1.1f);
  EXPECT_FLOAT_EQ(m.GetF(kA), 1.65f);
  EXPECT_FLOAT_EQ(m.GetF(kB), 2.725f);
  EXPECT_FALSE(m.Failed());
}

TEST(BuiltinFilters, Ladder) {
  // g = 1, G = 0.5; with zero states each stage halves its input.
  BuiltinMachine m;
  for (int k = 0; k < 4; ++k) m.SetF(kBuf + 4 * k, 0.0f);
  const float u = 0.431808f;  // tanh(tanh(0.5))
  EXPECT_NEAR(m.F(49, {kBuf}, {0.5f, 12000.0f, 0.7f, 1.0f}), u / 16, kTol);
  const float states[4] = {u, u / 2, u / 4, u / 8};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.GetF(kBuf + 4 * k), states[k], kTol) << k;
  // The resonance feeds back the last state as it was before the call:
  // u = tanh(tanh(0.5) - 1 x 1) = -0.491384; stage outputs u/2, u/4, u/8, (u/8 - 1) / 2 + 1.
  for (int k = 0; k < 3; ++k) m.SetF(kBuf + 4 * k, 0.0f);
  m.SetF(kBuf + 12, 1.0f);
  EXPECT_NEAR(m.F(49, {kBuf}, {0.5f, 12000.0f, 1.0f, 1.0f}), 0.469289f, kTol);
  EXPECT_NEAR(m.GetF(kBuf + 12), -0.061423f, kTol);
  // The drive scales the input before the first saturation: 0.25 driven by 2 is 0.5 driven by 1.
  for (int k = 0; k < 4; ++k) m.SetF(kBuf + 4 * k, 0.0f);
  EXPECT_NEAR(m.F(49, {kBuf}, {0.25f, 12000.0f, 0.7f, 2.0f}), u / 16, kTol);
}

TEST(BuiltinDelays, CombAndAllpass) {
  struct Case {
    std::uint32_t number;
    std::int32_t index;  // stored write index before the call
    float want, stored;  // output and the new buffer word
    std::int32_t slot, next_index;
  };
  // Buffer of 4 words, each 0.5; x = 1, g = 0.25.
  const Case cases[] = {
      {47, 0, 0.5f, 1.125f, 0, 1},   // comb: output d, buffer x + g d
      {47, 3, 0.5f, 1.125f, 3, 0},   // the index wraps after the last word
      {47, 99, 0.5f, 1.125f, 0, 1},  // an index outside 0..n-1 restarts at 0
      {47, -1, 0.5f, 1.125f, 0, 1},
      {48, 2, 0.25f, 1.0625f, 2, 3}, // allpass: y = d - g x, buffer x + g y
  };
  BuiltinMachine m;
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) m.SetF(kBuf + 4 * k, 0.5f);
    m.SetI(kA, c.index);
    EXPECT_FLOAT_EQ(m.F(c.number, {kBuf, 4, kA}, {1.0f, 0.25f}), c.want) << c.number << " index " << c.index;
    EXPECT_FLOAT_EQ(m.GetF(kBuf + 4 * c.slot), c.stored);
    EXPECT_EQ(m.GetI(kA), c.next_index);
  }
  // A delay of 10 with the index variable holding 99 restarts at 0.
  m.SetI(kA, 99);
  m.Call(47, {kBuf, 10, kA}, {1.0f, 0.0f});
  EXPECT_EQ(m.GetI(kA), 1);
  EXPECT_FALSE(m.Failed());
}

TEST(BuiltinDelays, DelayBelowOneFailsTheInstance) {
  for (const std::int32_t n : {0, -5}) {
    BuiltinMachine m;
    // The buffer pointer is not looked at then, so the message names the delay.
    const tv_context& ctx = m.Call(48, {-1, n, kA}, {3.0f, 0.5f});
    EXPECT_EQ(m.Error(), "comb/allpass needs a delay of 1 or more") << n;
    EXPECT_EQ(ctx.f[0], 3.0f);
  }
}

}  // namespace
}  // namespace tvtest
