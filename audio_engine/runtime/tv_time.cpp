/*
 * Applies the tempo and meter limits and turns musical time into frames. The helpers read the host
 * block in instance memory on each call and limit what they find, since it may hold any value.
 * Latching copies the same block into the instance's own fields, under the same limits.
 */
#include "audio_engine/runtime/tv_time.h"

#include <cmath>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_instance.h"

float tv_clamp_tempo(float bpm) {
  // A NaN fails both comparisons and so reaches the default of 120; infinity ends at 280.
  if (bpm >= 30.0f) return bpm < 280.0f ? bpm : 280.0f;
  if (bpm > 0.0f) return 30.0f;
  return 120.0f;
}

void tv_clamp_timesig(std::int32_t* numerator, std::int32_t* denominator) {
  // Either pointer may be null to skip that half.
  if (numerator) *numerator = *numerator < 1 ? 1 : (*numerator > 16 ? 16 : *numerator);
  if (denominator) *denominator = *denominator < 1 ? 1 : (*denominator > 64 ? 64 : *denominator);
}

bool tv_word_fits(const tv_instance* instance, std::uint32_t address) {
  // Subtracting from the size avoids the wrap that address + 4 could have, and the size test
  // before it keeps the subtraction from going below 0. With 64 bytes, address 60 fits and 61 does
  // not.
  return instance && instance->memory && instance->memory_size >= 4 && address <= instance->memory_size - 4;
}

float tv_instance_tempo(const tv_instance* instance) {
  if (!instance || !instance->memory) return 120.0f;
  return tv_clamp_tempo(tv_load_f32(instance->memory + TV_HOST_BPM));
}

void tv_instance_timesig(const tv_instance* instance, std::int32_t* numerator, std::int32_t* denominator) {
  std::int32_t n = 4;
  std::int32_t d = 4;
  if (instance && instance->memory) {
    n = tv_load_i32(instance->memory + TV_HOST_TIMESIG_N);
    d = tv_load_i32(instance->memory + TV_HOST_TIMESIG_D);
    tv_clamp_timesig(&n, &d);
  }
  if (numerator) *numerator = n;
  if (denominator) *denominator = d;
}

float tv_bar_quarters(const tv_instance* instance) {
  std::int32_t n = 4;
  std::int32_t d = 4;
  tv_instance_timesig(instance, &n, &d);
  // 6/8 gives 3 quarters. The divisor is at least 1 after limiting.
  return static_cast<float>(n) * 4.0f / static_cast<float>(d);
}

std::int32_t tv_beats_to_frames(const tv_instance* instance, float beats) {
  // Written as a negation so that NaN also gives 1.
  if (!(beats > 0.0f)) return 1;
  const double rate = instance ? static_cast<double>(instance->sample_rate) : 48000.0;
  const double tempo = static_cast<double>(tv_instance_tempo(instance));
  // Clamped in double before the conversion, so huge or infinite durations cannot overflow.
  double frames = std::floor(static_cast<double>(beats) * 60.0 / tempo * rate + 0.5);
  if (!(frames < 1073741823.0)) frames = 1073741823.0;
  if (frames < 1.0) frames = 1.0;
  return static_cast<std::int32_t>(frames);
}

void tv_instance_latch_host(tv_instance* instance) {
  if (!instance || !instance->memory) return;
  const std::uint8_t* mem = instance->memory;
  // The output channels are consecutive 4-byte floats.
  for (int c = 0; c < TV_MAX_CHANNELS; ++c) instance->output[c] = tv_load_f32(mem + TV_HOST_SOUND + 4 * c);
  instance->tempo = tv_clamp_tempo(tv_load_f32(mem + TV_HOST_BPM));
  instance->playing = static_cast<std::uint32_t>(tv_load_i32(mem + TV_HOST_PLAYING));
  std::int32_t n = tv_load_i32(mem + TV_HOST_TIMESIG_N);
  std::int32_t d = tv_load_i32(mem + TV_HOST_TIMESIG_D);
  tv_clamp_timesig(&n, &d);
  instance->timesig_n = n;
  instance->timesig_d = d;
}
