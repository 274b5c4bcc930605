// The engine's built-in instruments: a synthesized piano (one 16-bit sample
// per third key, played back resampled) and an eight-voice drum kit (f32
// one-shots). Both are synthesized the first time a sample rate is needed and
// kept in small process-wide caches for the life of the process; an instance
// borrows the tables of its rate through the per-instance records below.
//
// Plain functions, no exceptions; every function accepts null records.
#pragma once

#include <cstdint>

// Highest sample rate for which a piano set or a drum kit is built. A higher
// rate gets neither (its instruments are silent), which bounds every buffer
// size and keeps absurd rates from filling a cache slot.
inline constexpr std::uint32_t TV_INSTRUMENT_MAX_RATE = 384000;
inline constexpr bool TvInstrumentRateSupported(std::uint32_t rate) {
  return rate >= 1 && rate <= TV_INSTRUMENT_MAX_RATE;
}

// ---------------------------------------------------------------------------
// Piano

inline constexpr int TV_PIANO_KEYS = 128;
inline constexpr int TV_PIANO_SET_SLOTS = 6;

// One key's samples; empty when samples is null or length is 0.
struct tv_piano_key {
  const std::int16_t* samples;
  std::uint32_t length;
};

// The sample set of one rate. Only the keys 21, 24, ..., 108 have samples;
// the set owns them.
struct tv_piano_set {
  std::int32_t rate;
  tv_piano_key keys[TV_PIANO_KEYS];
};

// What an instance keeps of the piano: a copy of its rate's key slots (the
// samples stay the set's) and, per MIDI key, the synthesized key that plays
// it or -1.
struct tv_piano_table {
  tv_piano_key keys[TV_PIANO_KEYS];
  std::int8_t map[TV_PIANO_KEYS];
};

// The cached set of a rate (below 1 means 48000), built into the first free
// cache slot when missing. Null when all six slots hold other rates, the rate
// is above TV_INSTRUMENT_MAX_RATE or the build fails. Thread-safe.
const tv_piano_set* tv_piano_get(std::int32_t rate);

// A new set that the caller owns and frees with tv_piano_free; null for rate
// 0, a rate above TV_INSTRUMENT_MAX_RATE or when memory runs out.
tv_piano_set* tv_piano_build(std::uint32_t rate);
// Frees a set made by tv_piano_build (never one returned by tv_piano_get).
void tv_piano_free(tv_piano_set* set);

// Number of samples of a synthesized key at a rate: 15 s halved every two
// octaves above key 21, kept within 1.2 s .. 6 s. 0 for keys outside 0..127
// and rates outside 1..TV_INSTRUMENT_MAX_RATE.
std::uint32_t tv_piano_key_length(std::int32_t key, std::uint32_t rate);

// Synthesizes one key into samples[0..length). scratch must hold length
// floats. Does nothing for a bad key, rate or buffer.
void tv_piano_render_key(std::int32_t key, std::uint32_t rate, std::int16_t* samples,
                         std::uint32_t length, float* scratch);

// The key that plays MIDI key `key` from the 128 slots `keys`: the key itself
// when it has samples, else the nearest one within 23 semitones (the lower
// one on a tie), else -1.
std::int32_t tv_piano_nearest(const tv_piano_key* keys, std::int32_t key);

// Fills the table from the set of `rate` (0 means 48000); without a set the
// table stays cleared and the piano is silent.
void tv_piano_attach(tv_piano_table* table, std::uint32_t rate);
void tv_piano_detach(tv_piano_table* table);

// One output sample of instrument 0 (the piano) at *position, in samples of
// the synthesized key, then advances *position by the key's pitch ratio.
// A non-finite position reads as 0.
float tv_piano_play(const tv_piano_table* table, std::int32_t instrument, std::uint32_t key,
                    float velocity, float* position);
// Sample count of the synthesized key that plays `key`; 0 when there is none.
std::int32_t tv_piano_length(const tv_piano_table* table, std::int32_t instrument,
                             std::uint32_t key);

// ---------------------------------------------------------------------------
// Drum kit

inline constexpr int TV_DRUM_VOICES = 8;
inline constexpr int TV_DRUM_KIT_SLOTS = 4;

// Voices in kit order.
enum : std::uint32_t {
  TV_DRUM_KICK = 0,
  TV_DRUM_SNARE = 1,
  TV_DRUM_HAT = 2,
  TV_DRUM_OPEN_HAT = 3,
  TV_DRUM_TOM = 4,
  TV_DRUM_CLAP = 5,
  TV_DRUM_RIM = 6,
  TV_DRUM_RIDE = 7,
};

// The kit of one rate; owns its voice buffers. A voice whose buffer could
// not be allocated is null with length 0.
struct tv_drum_kit {
  std::uint32_t rate;
  float* voices[TV_DRUM_VOICES];
  std::int32_t lengths[TV_DRUM_VOICES];
};

// What an instance keeps of the kit: its rate's voices, borrowed.
struct tv_drum_voices {
  const float* voices[TV_DRUM_VOICES];
  std::int32_t lengths[TV_DRUM_VOICES];
};

// The cached kit of a rate (below 1 means 48000), built into the first free
// cache slot when missing; null when four other rates hold the cache, the
// rate is above TV_INSTRUMENT_MAX_RATE or the build fails. Thread-safe.
const tv_drum_kit* tv_drum_kit_get(std::int32_t rate);

// A new kit that the caller owns and frees with tv_drum_kit_free; null for a
// rate below 1 or above TV_INSTRUMENT_MAX_RATE, or when memory runs out.
tv_drum_kit* tv_drum_kit_build(std::int32_t rate);
void tv_drum_kit_free(tv_drum_kit* kit);

// Sample count of a voice at a rate (0 for a voice above 7 or a bad rate).
std::int32_t tv_drum_voice_length(std::uint32_t voice, std::uint32_t rate);

void tv_drum_attach(tv_drum_voices* drums, std::uint32_t rate);
void tv_drum_detach(tv_drum_voices* drums);

// The voice at a position in samples, linearly interpolated (toward 0 after
// the last sample); 0 outside the voice. A non-finite position reads as 0.
float tv_drum_play(const tv_drum_voices* drums, std::uint32_t voice, float position);
std::int32_t tv_drum_length(const tv_drum_voices* drums, std::uint32_t voice);

// The drum noise generator: xorshift noise in [-1, 1). A kit build seeds it
// with 0xC0FFEE11 so every kit of a rate is identical. The state belongs to
// the calling thread, so builds on different threads never disturb each other.
void tv_drum_noise_seed(std::uint32_t state);
float tv_drum_noise();

// Per-sample factor of an envelope that decays over `seconds` (at least 1 ms).
float tv_drum_decay(std::uint32_t rate, float seconds);

// Scales the buffer so that its largest magnitude becomes `level`; leaves a
// (nearly) silent buffer unchanged.
void tv_normalize_peak(float* buffer, std::int32_t length, float level);

// Voice renderers: fill buffer[0..length) and normalize it to the voice's
// level. Those with noise take one noise step per sample (the clap one per
// burst sample).
void tv_drum_kick(float* buffer, std::int32_t length, std::uint32_t rate);
void tv_drum_snare(float* buffer, std::int32_t length, std::uint32_t rate);
void tv_drum_noise_hat(float* buffer, std::int32_t length, std::uint32_t rate,
                       float decay_seconds);
void tv_drum_tom(float* buffer, std::int32_t length, std::uint32_t rate);
void tv_drum_clap(float* buffer, std::int32_t length, std::uint32_t rate);
void tv_drum_rim(float* buffer, std::int32_t length, std::uint32_t rate);
void tv_drum_ride(float* buffer, std::int32_t length, std::uint32_t rate);
