// Tempo-aware durations and the meter. Tempo and meter are read from the host
// block, so a value the program has just assigned counts; every frame count
// is computed in double precision and clamped before it becomes an integer.
#include <cmath>
#include <cstdint>

#include "audio_engine/runtime/tv_builtins.h"
#include "audio_engine/runtime/tv_builtins_internal.h"
#include "audio_engine/runtime/tv_time.h"

namespace {

// The cap is 2^30 - 1, so the clamped count always fits an int32, and even two such counts added
// together still do.
constexpr double kMaxFrames = 1073741823.0;

// floor(frames + 0.5) kept within lowest..1073741823 (a NaN gives lowest).
std::int32_t RoundFrames(double frames, double lowest) {
  frames = std::floor(frames + 0.5);
  // Written as a negated >= because a NaN fails every comparison; this way it takes the lowest
  // value instead of reaching the integer cast.
  if (!(frames >= lowest)) frames = lowest;
  if (frames > kMaxFrames) frames = kMaxFrames;
  return static_cast<std::int32_t>(frames);
}

}  // namespace

// At 48000 Hz and 120 bpm, amount 1 in the default unit (beats) is 60 / 120 = 0.5 s, so 24000
// frames. A zero, negative or NaN amount gives 0.
std::int32_t tv_frames_for(const tv_instance* instance, double amount, std::uint32_t unit) {
  if (!instance || !(amount > 0.0)) return 0;
  const double bpm = tv_instance_tempo(instance);
  double seconds;
  switch (unit) {
    case 1: seconds = amount; break;
    case 2: seconds = amount * 0.001; break;
    case 4: seconds = static_cast<double>(tv_bar_quarters(instance)) * amount * 60.0 / bpm; break;
    default: seconds = amount * 60.0 / bpm; break;
  }
  return RoundFrames(static_cast<double>(instance->sample_rate) * seconds, 0.0);
}

void tv_builtins_time(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  std::int32_t* i = ctx->i;
  float* f = ctx->f;
  switch (number) {
    case 67: i[0] = tv_beats_to_frames(inst, 1.0f); return;
    case 68: {
      // A divisor below 1 counts as 1, and the result is at least one frame. With 48000 Hz, 120
      // bpm and i[0] = 3 the beat of 24000 frames gives 8000.
      const double n = i[0] > 1 ? i[0] : 1;
      const double beat = 60.0 / tv_instance_tempo(inst);
      i[0] = RoundFrames(static_cast<double>(inst->sample_rate) * (1.0 / n * beat), 1.0);
      return;
    }
    case 69: i[0] = tv_beats_to_frames(inst, f[0]); return;
    case 70: i[0] = tv_beats_to_frames(inst, tv_bar_quarters(inst)); return;
    case 71: f[0] = tv_bar_quarters(inst); return;
    case 72: {
      std::int32_t n = i[0];
      std::int32_t d = i[1];
      // Clamped before either copy is written, so the instance fields and the host block hold the
      // same legal meter.
      tv_clamp_timesig(&n, &d);
      inst->timesig_n = n;
      inst->timesig_d = d;
      if (tv_word_fits(inst, TV_HOST_TIMESIG_D)) {
        tv_store_i32(inst->memory + TV_HOST_TIMESIG_N, n);
        tv_store_i32(inst->memory + TV_HOST_TIMESIG_D, d);
      }
      return;
    }
    case 73: f[0] *= 1.5f; return;
    case 74: f[0] *= 1.75f; return;
    case 75: f[0] *= 0.6666667f; return;
    case 76: {
      const std::int32_t n = i[0] > 1 ? i[0] : 1;
      const std::int32_t m = i[1] > 1 ? i[1] : 1;
      f[0] = f[0] * static_cast<float>(m) / static_cast<float>(n);
      return;
    }
    // i[0] carries the unit in and the frame count out; a negative unit becomes a large unsigned
    // number and is taken as beats.
    case 79: i[0] = tv_frames_for(inst, f[0], static_cast<std::uint32_t>(i[0])); return;
    default: return;
  }
}
