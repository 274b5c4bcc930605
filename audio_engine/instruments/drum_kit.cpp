// The built-in drum kit: eight synthesized one-shots per sample rate, a
// per-rate kit cache, and interpolated playback for the instances.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "audio_engine/instruments/instrument_cache.h"
#include "audio_engine/instruments/tv_instruments.h"
#include "audio_engine/instruments/tv_math.h"

namespace {

constexpr float kDrumTwoPi = 6.2831855f;
constexpr std::uint32_t kNoiseSeed = 0xC0FFEE11u;

// Only the thread that builds a kit touches its noise sequence.
thread_local std::uint32_t t_noise_state = kNoiseSeed;

// The lock is created on first use, so it is ready even for a caller that runs during static
// initialisation.
std::shared_mutex& KitCacheLock() {
  static std::shared_mutex lock;
  return lock;
}

tv_drum_kit* g_drum_kits[TV_DRUM_KIT_SLOTS];


bool BufferUsable(const float* buffer, std::int32_t length, std::uint32_t rate) {
  return buffer != nullptr && length > 0 && rate > 0;
}

// A phase in [0, 1) advanced by f / sr before each use.
float Advance(float& phase, float f, float sr) {
  // The phase moves before the sine is taken, so a voice does not start at zero: 480 Hz at 48000
  // adds 0.01 per sample, and the first value is sin(2 * pi * 0.01), about 0.063.
  phase = tv_wrap01(f / sr + phase);
  return std::sin(kDrumTwoPi * phase);
}

// Adds one noise burst at `start` that decays by k per sample until its
// envelope falls below 0.0008 or the buffer ends.
void AddBurst(float* buffer, std::int32_t length, std::int32_t start, float gain, float k) {
  float e = 1.0f;
  for (std::int32_t j = start; j < length; ++j) {
    const float noise = tv_drum_noise();
    // The envelope is squared, so at the cutoff a burst adds at most 0.00000064 times its gain.
    // Samples are added to what is there, which lets bursts overlap but needs an initialised
    // buffer.
    buffer[j] += noise * e * e * gain;
    e *= k;
    if (e < 0.0008f) break;
  }
}

// int(rate * seconds), computed in double so that decimal durations land on
// whole samples, and saturated to the i32 range.
std::int32_t Samples(std::uint32_t rate, double seconds) {
  // The fraction is dropped: 44100 * 0.012 = 529.2 gives 529. The cap comes before the cast
  // because converting an out-of-range double to an integer is undefined.
  return static_cast<std::int32_t>(std::min(static_cast<double>(rate) * seconds, 2147483647.0));
}

void RenderVoice(std::uint32_t voice, float* buffer, std::int32_t length, std::uint32_t rate) {
  switch (voice) {
    case TV_DRUM_KICK: tv_drum_kick(buffer, length, rate); break;
    case TV_DRUM_SNARE: tv_drum_snare(buffer, length, rate); break;
    case TV_DRUM_HAT: tv_drum_noise_hat(buffer, length, rate, 0.055f); break;
    case TV_DRUM_OPEN_HAT: tv_drum_noise_hat(buffer, length, rate, 0.28f); break;
    case TV_DRUM_TOM: tv_drum_tom(buffer, length, rate); break;
    case TV_DRUM_CLAP: tv_drum_clap(buffer, length, rate); break;
    case TV_DRUM_RIM: tv_drum_rim(buffer, length, rate); break;
    case TV_DRUM_RIDE: tv_drum_ride(buffer, length, rate); break;
    default: break;
  }
}

const tv_drum_kit* KitLookup(std::uint32_t rate) {
  if (!TvInstrumentRateSupported(rate)) return nullptr;
  // The lock is held exclusively for the lookup and the build, so two threads asking for the same
  // rate cannot both build it. Other callers wait meanwhile, even for a rate that is already
  // cached.
  std::unique_lock<std::shared_mutex> lock(KitCacheLock());
  return tv_cache_find_or_build(g_drum_kits, rate,
                                [](std::uint32_t r) { return tv_drum_kit_build(static_cast<std::int32_t>(r)); });
}

}  // namespace

// Affects the calling thread's sequence only.
void tv_drum_noise_seed(std::uint32_t state) { t_noise_state = state; }

float tv_drum_noise() {
  const std::uint32_t x = tv_xorshift32(&t_noise_state);
  // 24 bits fit a float exactly. The value 0 maps to -1, 0x800000 to 0 and 0xFFFFFF to just under
  // 1, so +1 is not reached.
  return 2.0f * static_cast<float>(x & 0xFFFFFF) * (1.0f / 16777216.0f) - 1.0f;
}

// Returns the factor to multiply an envelope by per sample, so that it falls to about 1/e, or
// 0.37, after the given time. For 0.34 s at 48000 that is 1 - 1/16320. Times under a millisecond
// count as one millisecond, which avoids a division by zero.
float tv_drum_decay(std::uint32_t rate, float seconds) {
  if (rate == 0) return 0.0f;
  return 1.0f - 1.0f / (std::max(0.001f, seconds) * static_cast<float>(rate));
}

void tv_normalize_peak(float* buffer, std::int32_t length, float level) {
  if (!buffer || length < 1) return;
  float peak = 0.0f;
  for (std::int32_t i = 0; i < length; ++i) peak = std::max(peak, std::fabs(buffer[i]));
  // An almost silent buffer is left as it is, since dividing by a tiny peak would blow it up.
  // Otherwise the scale can raise as well as lower: a peak of 0.5 with level 0.95 gives 1.9.
  if (!(peak >= 1e-6f)) return;
  const float scale = level / peak;
  for (std::int32_t i = 0; i < length; ++i) buffer[i] *= scale;
}

void tv_drum_kick(float* buffer, std::int32_t length, std::uint32_t rate) {
  if (!BufferUsable(buffer, length, rate)) return;
  const float sr = static_cast<float>(rate);
  const float ka = tv_drum_decay(rate, 0.34f);
  const float kb = tv_drum_decay(rate, 0.009f);
  float phase = 0.0f, f = 152.0f, a = 1.0f, b = 1.0f;
  for (std::int32_t n = 0; n < length; ++n) {
    const float osc = Advance(phase, f, sr);
    const float noise = tv_drum_noise();
    // The squared envelopes fade the body slowly and the noise click within milliseconds; tanh
    // rounds off the driven sum and keeps it within -1 to 1.
    buffer[n] = std::tanh((osc * a * a + noise * b * b * 0.28f) * 1.4f);
    a *= ka;
    b *= kb;
    // The pitch closes 12/sr of its distance to 46 Hz per sample. At 48000 the first step goes
    // from 152 to 151.9735, and the remaining distance shrinks to about 0.37 of itself in 4000
    // samples.
    f = f + (46.0f - f) * 12.0f / sr;
  }
  tv_normalize_peak(buffer, length, 0.95f);
}

void tv_drum_snare(float* buffer, std::int32_t length, std::uint32_t rate) {
  if (!BufferUsable(buffer, length, rate)) return;
  const float sr = static_cast<float>(rate);
  const float k = tv_drum_decay(rate, 0.18f);
  float phase = 0.0f, e = 1.0f, z = 0.0f;
  for (std::int32_t n = 0; n < length; ++n) {
    // Tying the pitch to the envelope lets it slide from 238 Hz at the start towards 188 Hz as the
    // hit fades.
    const float osc = Advance(phase, e * 50.0f + 188.0f, sr);
    const float noise = tv_drum_noise();
    // z is a running low-pass of the noise, so noise - z keeps the bright part. On the first
    // sample z becomes 0.18 of the noise and 0.82 of it remains.
    z = z + (noise - z) * 0.18f;
    buffer[n] = (osc * 0.3f + (noise - z) * 0.82f) * e * e;
    e *= k;
  }
  tv_normalize_peak(buffer, length, 0.86f);
}

// The closed and open hats share this code and differ in decay time and buffer length.
void tv_drum_noise_hat(float* buffer, std::int32_t length, std::uint32_t rate, float decay_seconds) {
  if (!BufferUsable(buffer, length, rate)) return;
  const float k = tv_drum_decay(rate, decay_seconds);
  float e = 1.0f, z = 0.0f;
  for (std::int32_t n = 0; n < length; ++n) {
    const float noise = tv_drum_noise();
    z = z + (noise - z) * 0.22f;
    buffer[n] = (noise - z) * e * e;
    e *= k;
  }
  tv_normalize_peak(buffer, length, 0.55f);
}

void tv_drum_tom(float* buffer, std::int32_t length, std::uint32_t rate) {
  if (!BufferUsable(buffer, length, rate)) return;
  const float sr = static_cast<float>(rate);
  const float k = tv_drum_decay(rate, 0.28f);
  float phase = 0.0f, f = 98.0f, e = 1.0f;
  for (std::int32_t n = 0; n < length; ++n) {
    buffer[n] = Advance(phase, f, sr) * e * e;
    f = f + (62.0f - f) * 10.0f / sr;
    e *= k;
  }
  tv_normalize_peak(buffer, length, 0.88f);
}

void tv_drum_clap(float* buffer, std::int32_t length, std::uint32_t rate) {
  if (!BufferUsable(buffer, length, rate)) return;
  // AddBurst accumulates, so leftover samples would otherwise be mixed into the clap.
  std::memset(buffer, 0, static_cast<std::size_t>(length) * sizeof(float));
  const float short_k = tv_drum_decay(rate, 0.035f);
  const float long_k = tv_drum_decay(rate, 0.16f);
  // Three short bursts at 0, 12 and 24 ms are followed by a louder, longer one at 41 ms. Each
  // starts while the previous one is still sounding, and a start beyond the buffer adds nothing.
  AddBurst(buffer, length, 0, 0.45f, short_k);
  AddBurst(buffer, length, Samples(rate, 0.012), 0.45f, short_k);
  AddBurst(buffer, length, Samples(rate, 0.024), 0.45f, short_k);
  AddBurst(buffer, length, Samples(rate, 0.041), 0.7f, long_k);
  tv_normalize_peak(buffer, length, 0.78f);
}

void tv_drum_rim(float* buffer, std::int32_t length, std::uint32_t rate) {
  if (!BufferUsable(buffer, length, rate)) return;
  const float sr = static_cast<float>(rate);
  const float k = tv_drum_decay(rate, 0.045f);
  float phase = 0.0f, e = 1.0f;
  for (std::int32_t n = 0; n < length; ++n) {
    const float osc = Advance(phase, 820.0f, sr);
    const float noise = tv_drum_noise();
    buffer[n] = (osc * 0.55f + noise * 0.5f) * e * e;
    e *= k;
  }
  tv_normalize_peak(buffer, length, 0.7f);
}

void tv_drum_ride(float* buffer, std::int32_t length, std::uint32_t rate) {
  if (!BufferUsable(buffer, length, rate)) return;
  const float sr = static_cast<float>(rate);
  const float k = tv_drum_decay(rate, 0.55f);
  float p1 = 0.0f, p2 = 0.0f, p3 = 0.0f, e = 1.0f, z = 0.0f;
  for (std::int32_t n = 0; n < length; ++n) {
    const float s1 = Advance(p1, 540.0f, sr);
    const float s2 = Advance(p2, 809.0f, sr);
    const float s3 = Advance(p3, 1217.0f, sr);
    const float noise = tv_drum_noise();
    z = z + (noise - z) * 0.15f;
    // The envelope is not squared here, unlike in the other voices, so the ride fades more slowly.
    // With a 0.55 s decay in a 0.62 s buffer it still stands at about 0.32 when the buffer ends.
    buffer[n] = ((s2 * 0.32f + s1 * 0.45f + s3 * 0.22f) * 0.55f + (noise - z) * 0.5f) * e;
    e *= k;
  }
  tv_normalize_peak(buffer, length, 0.5f);
}

// Gives 0 for an unsupported rate or an unknown voice; tv_drum_kit_build leaves a voice of length
// 0 empty.
std::int32_t tv_drum_voice_length(std::uint32_t voice, std::uint32_t rate) {
  if (!TvInstrumentRateSupported(rate)) return 0;
  switch (voice) {
    case TV_DRUM_KICK: return static_cast<std::int32_t>(rate / 2);
    case TV_DRUM_SNARE: return Samples(rate, 0.22);
    // Shorter than two decay times: with the 0.055 s decay, the squared envelope is still near
    // 0.05 at the last sample.
    case TV_DRUM_HAT: return Samples(rate, 0.08);
    case TV_DRUM_OPEN_HAT: return Samples(rate, 0.38);
    case TV_DRUM_TOM: return Samples(rate, 0.32);
    case TV_DRUM_CLAP: return Samples(rate, 0.28);
    case TV_DRUM_RIM: return Samples(rate, 0.08);
    case TV_DRUM_RIDE: return Samples(rate, 0.62);
    default: return 0;
  }
}

tv_drum_kit* tv_drum_kit_build(std::int32_t rate) {
  if (rate < 1 || !TvInstrumentRateSupported(static_cast<std::uint32_t>(rate))) return nullptr;
  auto* kit = static_cast<tv_drum_kit*>(std::calloc(1, sizeof(tv_drum_kit)));
  if (!kit) return nullptr;
  const auto urate = static_cast<std::uint32_t>(rate);
  kit->rate = urate;
  // Restarting the sequence makes each build for a rate repeatable. The voices then draw from it
  // one after another, so changing their order, or the number of draws in one, alters the noise of
  // those that follow.
  tv_drum_noise_seed(kNoiseSeed);
  for (std::uint32_t v = 0; v < TV_DRUM_VOICES; ++v) {
    const std::int32_t length = tv_drum_voice_length(v, urate);
    if (length < 1) continue;
    auto* buffer = static_cast<float*>(std::calloc(static_cast<std::size_t>(length), sizeof(float)));
    if (!buffer) continue;  // the voice stays empty
    RenderVoice(v, buffer, length, urate);
    kit->voices[v] = buffer;
    kit->lengths[v] = length;
  }
  return kit;
}

// Voices left null are fine to pass to free. Any tv_drum_voices attached to this kit still points
// at its samples, so it must be detached or no longer played first.
void tv_drum_kit_free(tv_drum_kit* kit) {
  if (!kit) return;
  for (float* voice : kit->voices) std::free(voice);
  std::free(kit);
}

// A rate below 1 selects 48000. The kit stays in the shared cache, so the caller must not free it.
const tv_drum_kit* tv_drum_kit_get(std::int32_t rate) {
  return KitLookup(rate < 1 ? 48000u : static_cast<std::uint32_t>(rate));
}

void tv_drum_detach(tv_drum_voices* drums) {
  if (!drums) return;
  std::memset(drums, 0, sizeof(*drums));
}

void tv_drum_attach(tv_drum_voices* drums, std::uint32_t rate) {
  if (!drums) return;
  // Clearing first means that a failed lookup leaves every voice silent rather than pointing at an
  // earlier kit.
  tv_drum_detach(drums);
  const tv_drum_kit* kit = KitLookup(rate == 0 ? 48000u : rate);
  if (!kit) return;
  for (int v = 0; v < TV_DRUM_VOICES; ++v) {
    // Only pointers are copied, so all instances at one rate share the samples and playback needs
    // no lock.
    drums->voices[v] = kit->voices[v];
    drums->lengths[v] = kit->lengths[v];
  }
}

float tv_drum_play(const tv_drum_voices* drums, std::uint32_t voice, float position) {
  if (!drums || voice >= TV_DRUM_VOICES) return 0.0f;
  const float* buffer = drums->voices[voice];
  const std::int32_t length = drums->lengths[voice];
  if (!buffer || length < 1) return 0.0f;
  const float x = tv_play_position(position);
  // The comparison uses double because a large length may round when converted to float.
  if (x < 0.0f || static_cast<double>(x) >= static_cast<double>(length)) return 0.0f;
  const std::int32_t i = std::min(static_cast<std::int32_t>(x), length - 1);
  const float y0 = buffer[i];
  // Past the last sample the signal runs towards 0: with length 100 and position 99.5, the result
  // is half of sample 99.
  const float y1 = i + 1 < length ? buffer[i + 1] : 0.0f;
  return y0 + (x - static_cast<float>(i)) * (y1 - y0);
}

std::int32_t tv_drum_length(const tv_drum_voices* drums, std::uint32_t voice) {
  if (!drums || voice >= TV_DRUM_VOICES) return 0;
  return drums->lengths[voice];
}
