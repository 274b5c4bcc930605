// Oscillators with a caller-owned phase: the phase word advances by f / sr,
// wrapped into [0, 1), is stored back, and the output is computed from the
// new phase.
#include <cmath>
#include <cstdint>

#include "audio_engine/runtime/tv_builtins_internal.h"

namespace {

// Band-limited step correction of a saw at phase p with step dt (0 < dt < 1).
float BlepCorrection(float p, float dt) {
  if (p < dt) {
    const float t = p / dt;
    return 2.0f * t - t * t - 1.0f;
  }
  if (p > 1.0f - dt) {
    const float t = (p - 1.0f) / dt;
    return t * t + 2.0f * t + 1.0f;
  }
  return 0.0f;
}

}  // namespace

void tv_builtins_osc(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  float* f = ctx->f;
  const std::int32_t phase = ctx->i[0];
  if (!tv_builtin_pointer(inst, phase)) return;
  const float sr = static_cast<float>(inst->sample_rate);
  float step = f[0] / sr;
  if (number == 80) {  // blep_saw: the step is limited to 0..0.45 of a cycle
    step = step > 0.0f ? step : 0.0f;
    step = step < 0.45f ? step : 0.45f;
  }
  const float p = tv_wrap01(step + tv_builtin_getf(inst, phase));
  tv_builtin_setf(inst, phase, p);
  switch (number) {
    case 29: f[0] = p; return;
    case 30: f[0] = std::sin(TV_TWO_PI * p); return;
    case 31: f[0] = 2.0f * p - 1.0f; return;
    case 32: f[0] = p < 0.5f ? -1.0f : 1.0f; return;
    case 33: f[0] = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p; return;
    case 66: f[0] = std::sin(TV_TWO_PI * p) * f[1]; return;
    case 80: f[0] = 2.0f * p - 1.0f - (step > 0.0f ? BlepCorrection(p, step) : 0.0f); return;
    default: return;
  }
}
