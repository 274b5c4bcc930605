// Filters whose state lives in the caller's variables: one-pole (zero-delay
// feedback and plain), DC blocker, state-variable, RBJ coefficients, biquad
// and the four-pole ladder. Coefficients come from the cutoff on every call;
// the tangent behind a cutoff's gain is remembered per filter.
#include <cmath>
#include <cstdint>

#include "audio_engine/runtime/tv_builtins_internal.h"

namespace {

constexpr float kPi = 3.14159265f;

// The cutoff kept within 1 Hz .. 0.49 x rate (a NaN cutoff becomes 1 Hz).
float LimitCutoff(float cutoff, float sr) { return std::fmin(sr * 0.49f, std::fmax(1.0f, cutoff)); }

// The integrator gain of a cutoff: tan(c' x pi / sr). Most filters hold their
// cutoff for many samples, and the tangent is the dearest part of a step, so
// the gain is remembered in a slot chosen by the filter's state address.
float CutoffGain(tv_instance* inst, std::int32_t state, float cutoff) {
  const std::uint32_t key = static_cast<std::uint32_t>(state) + 1u;
  tv_cutoff_gain& slot = inst->cutoff_gains[((static_cast<std::uint32_t>(state) >> 2) * 0x9E3779B1u) >> 26];
  static_assert(TV_CUTOFF_GAINS == 64, "the slot index takes the hash's top six bits");
  if (slot.key == key && slot.rate == inst->sample_rate && slot.cutoff == cutoff) return slot.gain;
  const float sr = static_cast<float>(inst->sample_rate);
  const float gain = std::tan(LimitCutoff(cutoff, sr) * kPi / sr);
  slot = tv_cutoff_gain{key, inst->sample_rate, cutoff, gain};
  return gain;
}

struct SvfOut {
  float low, band, high;
};

// One step of the state-variable filter with integrator gain g and damping k;
// updates ic1 and ic2.
SvfOut SvfStep(float x, float g, float k, float* ic1, float* ic2) {
  const float a1 = 1.0f / (1.0f + g * (g + k));
  const float a2 = g * a1;
  const float a3 = g * a2;
  const float u3 = x - *ic2;
  const float u1 = a1 * *ic1 + a2 * u3;
  const float u2 = *ic2 + a2 * *ic1 + a3 * u3;
  *ic1 = 2.0f * u1 - *ic1;
  *ic2 = 2.0f * u2 - *ic2;
  return SvfOut{u2, u1, x - k * u1 - u2};
}

// One zero-delay one-pole stage with G = g / (1 + g): returns the low-pass
// output and updates the state.
float OnePoleStage(float in, float big_g, float* s) {
  const float v = (in - *s) * big_g;
  const float y = v + *s;
  *s = y + v;
  return y;
}

// State-variable filters 40..42: x = f0, ic1 at i0, ic2 at i1, cutoff f1, q f2.
void Svf(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  const std::int32_t p1 = ctx->i[0];
  const std::int32_t p2 = ctx->i[1];
  if (!tv_builtin_pointer(inst, p1) || !tv_builtin_pointer(inst, p2)) return;
  const float q = ctx->f[2];
  const float k = q == 0.0f ? 1.0f : 1.0f / q;
  float ic1 = tv_builtin_getf(inst, p1);
  float ic2 = tv_builtin_getf(inst, p2);
  const SvfOut out = SvfStep(ctx->f[0], CutoffGain(inst, p1, ctx->f[1]), k, &ic1, &ic2);
  tv_builtin_setf(inst, p1, ic1);
  tv_builtin_setf(inst, p2, ic2);
  ctx->f[0] = number == 40 ? out.low : (number == 41 ? out.band : out.high);
}

// svf_tick: g and k given (f1, f2); low, band and high stored at i2, i3, i4,
// each skipped when its pointer does not lie inside memory.
void SvfTick(tv_instance* inst, tv_context* ctx) {
  const std::int32_t p1 = ctx->i[0];
  const std::int32_t p2 = ctx->i[1];
  if (!tv_builtin_pointer(inst, p1) || !tv_builtin_pointer(inst, p2)) return;
  float ic1 = tv_builtin_getf(inst, p1);
  float ic2 = tv_builtin_getf(inst, p2);
  const SvfOut out = SvfStep(ctx->f[0], ctx->f[1], ctx->f[2], &ic1, &ic2);
  tv_builtin_setf(inst, p1, ic1);
  tv_builtin_setf(inst, p2, ic2);
  const float values[3] = {out.low, out.band, out.high};
  for (int k = 0; k < 3; ++k) {
    const std::int32_t p = ctx->i[2 + k];
    if (tv_builtin_words_fit(inst, p, 1)) tv_builtin_setf(inst, p, values[k]);
  }
}

// RBJ low-pass (44) and high-pass (45) coefficients: cutoff f0, q f1; b0, b1,
// b2, a1, a2 stored at i0..i4 only when all five pointers are valid.
void Rbj(tv_instance* inst, tv_context* ctx, std::uint32_t number, float sr) {
  for (int k = 0; k < 5; ++k) {
    if (!tv_builtin_pointer(inst, ctx->i[k])) return;
  }
  const float q = std::fmax(ctx->f[1], 0.0001f);
  const float w = TV_TWO_PI * LimitCutoff(ctx->f[0], sr) / sr;
  const float cw = std::cos(w);
  const float alpha = std::sin(w) / (2.0f * q);
  const float a0 = 1.0f + alpha;
  float b0, b1;
  if (number == 44) {
    b0 = (1.0f - cw) / 2.0f / a0;
    b1 = (1.0f - cw) / a0;
  } else {
    b0 = (1.0f + cw) / 2.0f / a0;
    b1 = -(1.0f + cw) / a0;
  }
  const float values[5] = {b0, b1, b0, -2.0f * cw / a0, (1.0f - alpha) / a0};
  for (int k = 0; k < 5; ++k) tv_builtin_setf(inst, ctx->i[k], values[k]);
}

// ladder4: x = f0, four states at i0, cutoff f1, resonance f2, drive f3.
void Ladder(tv_instance* inst, tv_context* ctx) {
  const std::int32_t p = ctx->i[0];
  if (!tv_builtin_pointer(inst, p, 4)) return;
  const float g = CutoffGain(inst, p, ctx->f[1]);
  const float big_g = g / (1.0f + g);
  float s[4];
  for (std::uint32_t k = 0; k < 4; ++k) s[k] = tv_builtin_getf(inst, p, k);
  float y = std::tanh(std::tanh(ctx->f[3] * ctx->f[0]) - ctx->f[2] * s[3]);
  for (float& state : s) y = OnePoleStage(y, big_g, &state);
  for (std::uint32_t k = 0; k < 4; ++k) tv_builtin_setf(inst, p, s[k], k);
  ctx->f[0] = y;
}

}  // namespace

void tv_builtins_filter(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  float* f = ctx->f;
  const std::int32_t* i = ctx->i;
  const float sr = static_cast<float>(inst->sample_rate);
  switch (number) {
    case 36:
    case 37: {  // lpf1, hpf1: x = f0, state at i0, cutoff f1
      if (!tv_builtin_pointer(inst, i[0])) return;
      const float g = CutoffGain(inst, i[0], f[1]);
      float s = tv_builtin_getf(inst, i[0]);
      const float y = OnePoleStage(f[0], g / (1.0f + g), &s);
      tv_builtin_setf(inst, i[0], s);
      f[0] = number == 36 ? y : f[0] - y;
      return;
    }
    case 38: {  // onepole: state at i0, x = f0, coefficient f1
      if (!tv_builtin_pointer(inst, i[0])) return;
      const float s = tv_builtin_getf(inst, i[0]);
      const float y = (f[0] - s) * f[1] + s;
      tv_builtin_setf(inst, i[0], y);
      f[0] = y;
      return;
    }
    case 39: {  // dcblock: x = f0, previous input at i0, previous output at i1
      if (!tv_builtin_pointer(inst, i[0]) || !tv_builtin_pointer(inst, i[1])) return;
      const float x = f[0];
      const float y = x - tv_builtin_getf(inst, i[0]) + 0.995f * tv_builtin_getf(inst, i[1]);
      tv_builtin_setf(inst, i[0], x);
      tv_builtin_setf(inst, i[1], y);
      f[0] = y;
      return;
    }
    case 40:
    case 41:
    case 42: Svf(inst, ctx, number); return;
    case 43: SvfTick(inst, ctx); return;
    case 44:
    case 45: Rbj(inst, ctx, number, sr); return;
    case 46: {  // biquad, transposed direct form II: x = f0, z1 at i0, z2 at i1, b0 b1 b2 a1 a2 = f1..f5
      if (!tv_builtin_pointer(inst, i[0]) || !tv_builtin_pointer(inst, i[1])) return;
      const float x = f[0];
      const float y = f[1] * x + tv_builtin_getf(inst, i[0]);
      const float z1 = f[2] * x - f[4] * y + tv_builtin_getf(inst, i[1]);
      const float z2 = f[3] * x - f[5] * y;
      tv_builtin_setf(inst, i[0], z1);
      tv_builtin_setf(inst, i[1], z2);
      f[0] = y;
      return;
    }
    case 49: Ladder(inst, ctx); return;
    default: return;
  }
}
