// Maths, pitch, random numbers and shaping: single-precision functions of the
// float registers, the integer variants, the instance's random state and the
// exponential envelope.
#include <cmath>
#include <cstdint>

#include "audio_engine/runtime/tv_builtins_internal.h"

namespace {

// 2^-24: turns the low 24 bits of a random step into [0, 1).
constexpr float kUnit24 = 1.0f / 16777216.0f;

// Reached from the default case of tv_builtins_math, so a number handled in neither switch leaves
// f0 as it was.
float Unary(std::uint32_t number, float x) {
  switch (number) {
    case 1: return std::sin(x);
    case 2: return std::cos(x);
    case 3: return std::tan(x);
    case 4: return std::asin(x);
    case 5: return std::acos(x);
    case 6: return std::atan(x);
    case 8: return std::tanh(x);
    case 9: return std::exp(x);
    case 10: return std::log(x);
    case 11: return std::log10(x);
    case 12: return std::sqrt(x < 0.0f ? 0.0f : x);  // a NaN passes through
    case 15: return std::floor(x);
    case 16: return std::ceil(x);
    // Halves round upward, also below zero: 2.5 gives 3 and -2.5 gives -2.
    case 17: return std::floor(x + 0.5f);
    case 18: return std::fabs(x);
    // Twelve steps double the frequency: 69 gives 440 and 81 gives 880. The next case inverts this
    // and returns 0 where the logarithm has no finite value.
    case 34: return 440.0f * std::exp2((x - 69.0f) / 12.0f);
    case 35: return x > 0.0f ? 12.0f * std::log2(x / 440.0f) + 69.0f : 0.0f;
    case 57: return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    case 58: return std::tanh(x);
    case 59: return std::pow(10.0f, x / 20.0f);
    // The floor meets the curve at the threshold, since 20 * log10(1e-8) is -160; zero and
    // negative input land there too.
    case 60: return x > 1e-8f ? 20.0f * std::log10(x) : -160.0f;
    case 63: return tv_wrap01(x);
    case 64: return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    default: return x;
  }
}

std::int32_t IntAbs(std::int32_t x) {
  // Negated in unsigned arithmetic, so INT_MIN stays INT_MIN.
  const std::uint32_t u = static_cast<std::uint32_t>(x);
  return static_cast<std::int32_t>(x < 0 ? 0u - u : u);
}

}  // namespace

void tv_builtins_math(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  float* f = ctx->f;
  std::int32_t* i = ctx->i;
  switch (number) {
    case 7: f[0] = std::atan2(f[0], f[1]); return;
    case 13: f[0] = std::pow(f[0], f[1]); return;
    case 14: f[0] = tv_fmod_trunc(f[0], f[1]); return;
    case 19: i[0] = IntAbs(i[0]); return;
    // A NaN in either argument makes the comparison false, so the second argument is returned; the
    // order of the operands matters.
    case 20: f[0] = f[0] < f[1] ? f[0] : f[1]; return;
    case 21: f[0] = f[0] > f[1] ? f[0] : f[1]; return;
    case 22: i[0] = i[0] < i[1] ? i[0] : i[1]; return;
    case 23: i[0] = i[0] > i[1] ? i[0] : i[1]; return;
    case 24: {
      // The lower bound f1 is applied before the upper bound f2, so f2 wins when they cross: x = 5
      // with bounds 10 and 3 gives 3.
      const float r = f[1] > f[0] ? f[1] : f[0];
      f[0] = r > f[2] ? f[2] : r;
      return;
    }
    case 25: f[0] = f[0] + (f[1] - f[0]) * f[2]; return;
    case 26: f[0] = std::hypot(f[0], f[1]); return;
    // 24 bits convert to float exactly, so the largest result stays just below 1. Numbers 27, 28
    // and 56 advance the same random state.
    case 27: f[0] = static_cast<float>(tv_random_step(&inst->random) & 0xFFFFFFu) * kUnit24; return;
    case 28:
      // Keeps the modulo from dividing by zero; the random state does not advance here.
      if (i[0] < 1) {
        i[0] = 0;
      } else {
        i[0] = static_cast<std::int32_t>(tv_random_step(&inst->random) % static_cast<std::uint32_t>(i[0]));
      }
      return;
    case 56: f[0] = 2.0f * static_cast<float>(tv_random_step(&inst->random) & 0xFFFFFFu) * kUnit24 - 1.0f; return;
    case 65: {
      // State at i0, attack f0, release f1, gate i1.
      if (!tv_builtin_pointer(inst, i[0])) return;
      const bool gate = i[1] != 0;
      const float target = gate ? 1.0f : 0.0f;
      const float coefficient = gate ? f[0] : f[1];
      float s = tv_builtin_getf(inst, i[0]);
      // Moves a fixed fraction of the remaining distance per call: from 0 with attack 0.25, the
      // state goes 0.25, then 0.4375.
      s += (target - s) * coefficient;
      tv_builtin_setf(inst, i[0], s);
      f[0] = s;
      return;
    }
    default: f[0] = Unary(number, f[0]); return;
  }
}
