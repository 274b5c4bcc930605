// Clip samplers and clip facts. Positions are taken in double precision, a
// non-finite position reads as 0, every sample index is kept inside the clip
// and sample offsets are computed in 64 bits, so no program value can make a
// read leave the caller's sample buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio_engine/runtime/tv_builtins.h"
#include "audio_engine/runtime/tv_builtins_internal.h"

namespace {

enum : std::int32_t { kClamp = 0, kRepeat = 1, kMirror = 2, kZero = 3 };
enum : std::int32_t { kNearest = 0, kLinear = 1, kCubic = 2 };

// The slot behind a clip handle, or null for a handle outside the instance's slots.
const tv_clip_slot* Slot(const tv_instance* inst, std::int32_t handle) {
  const std::int32_t count = inst->clip_count < TV_MAX_CLIPS ? inst->clip_count : TV_MAX_CLIPS;
  return handle >= 0 && handle < count ? &inst->clips[handle] : nullptr;
}

bool HasSamples(const tv_clip_slot* slot) { return slot && slot->samples && slot->frames > 0; }

std::int32_t Saturate(std::uint32_t value) {
  return value > static_cast<std::uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(value);
}

// Interleaved reader of one channel; indexes outside the clip are brought in
// by clamping, or modulo the frame count in repeat mode.
struct Reader {
  const float* samples;
  std::int64_t frames;
  std::uint64_t channels;
  std::uint64_t channel;
  bool repeat;

  float At(std::int64_t j) const {
    if (repeat) {
      j %= frames;
      if (j < 0) j += frames;
    } else {
      j = j < 0 ? 0 : (j >= frames ? frames - 1 : j);
    }
    return samples[static_cast<std::uint64_t>(j) * channels + channel];
  }
};

// Applies a wrap mode to a finite position; false when the zero mode reads silence.
bool Wrap(double* x, std::int32_t wrap, double n) {
  switch (wrap) {
    case kRepeat:
      *x -= std::floor(*x / n) * n;
      if (*x < 0.0) *x += n;
      return true;
    case kMirror: {
      const double period = n < 2.0 ? 1.0 : 2.0 * n - 2.0;
      *x -= std::floor(*x / period) * period;
      if (*x < 0.0) *x += period;
      if (*x > n - 1.0) *x = period - *x;
      return true;
    }
    case kZero:
      return *x >= 0.0 && *x < n;
    default:
      *x = std::fmin(n - 1.0, std::fmax(0.0, *x));
      return true;
  }
}

float Read(const tv_clip_slot* slot, double position, std::int32_t channel, std::int32_t wrap,
           std::int32_t filter) {
  if (!HasSamples(slot)) return 0.0f;
  if (wrap < 0 || wrap > 3) wrap = slot->wrap <= 3 ? static_cast<std::int32_t>(slot->wrap) : kClamp;
  if (filter < 0 || filter > 2) filter = slot->filter <= 2 ? static_cast<std::int32_t>(slot->filter) : kLinear;
  const std::uint64_t channels = slot->channels > 0 ? slot->channels : 1;
  Reader r{slot->samples, static_cast<std::int64_t>(slot->frames), channels, 0, wrap == kRepeat};
  r.channel = channel < 0 ? 0 : std::min(static_cast<std::uint64_t>(channel), channels - 1);
  const double n = static_cast<double>(slot->frames);
  double x = std::isfinite(position) ? position : 0.0;
  if (!Wrap(&x, wrap, n)) return 0.0f;
  // After wrapping, x lies within 0..2n, so the conversion cannot overflow.
  const double base = std::floor(x);
  const std::int64_t i = static_cast<std::int64_t>(base);
  const double t = x - base;
  const std::int64_t last = r.frames - 1;
  const float y1 = r.samples[static_cast<std::uint64_t>(i < 0 ? 0 : (i > last ? last : i)) * channels + r.channel];
  if (filter == kNearest) return y1;
  const double y2 = r.At(i + 1);
  if (filter == kLinear) return static_cast<float>(y1 + (y2 - y1) * t);
  const double y0 = r.At(i - 1);
  const double y3 = r.At(i + 2);
  const double a = 1.5 * y1 - 0.5 * y0 - 1.5 * y2 + 0.5 * y3;
  const double b = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
  const double c = 0.5 * (y2 - y0);
  return static_cast<float>(((a * t + b) * t + c) * t + y1);
}

}  // namespace

float tv_sampler_read(const tv_clip_slot* slot, float position, std::int32_t channel, std::int32_t wrap,
                      std::int32_t filter) {
  return Read(slot, position, channel, wrap, filter);
}

void tv_builtins_clip(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  std::int32_t* i = ctx->i;
  float* f = ctx->f;
  const tv_clip_slot* slot = Slot(inst, i[0]);
  switch (number) {
    case 50: f[0] = Read(slot, f[0], 0, i[1], i[2]); return;
    case 51: {
      const double frames = slot ? static_cast<double>(slot->frames) : 0.0;
      f[0] = Read(slot, static_cast<double>(f[0]) * frames, 0, i[1], i[2]);
      return;
    }
    case 52: f[0] = Read(slot, f[0], i[1], i[2], i[3]); return;
    case 54: i[0] = slot ? Saturate(slot->frames) : 0; return;
    case 55: {
      const bool has = HasSamples(slot);
      switch (i[1]) {
        case 1: i[0] = has ? Saturate(slot->channels) : 0; return;
        case 2: i[0] = has ? Saturate(slot->rate) : 0; return;
        case 3:
          f[0] = has && slot->rate >= 1 ? static_cast<float>(static_cast<double>(slot->frames) / slot->rate) : 0.0f;
          return;
        default: i[0] = has ? Saturate(slot->frames) : 0; return;
      }
    }
    default: return;
  }
}
