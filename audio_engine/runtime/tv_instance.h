// A running instance of a program: private memory with the fixed host block,
// one execution context per module instance plus the master's, the MIDI queue,
// clip slots, taps, probes and the transport. Every function accepts a null
// instance; failures are return values and a sticky error flag with a text.
// An instance is used by one thread at a time and takes no locks.
#pragma once

#include <cstdint>

#include "audio_engine/instruments/tv_instruments.h"

struct tv_program;
struct tv_param_info;
struct tv_decoded_op;

// One execution context (a module instance or the master block).
struct tv_context {
  std::int32_t i[16];
  float f[16];
  std::uint32_t sp;
  std::uint32_t fp;
  std::uint32_t pc;  // instruction index
  std::uint64_t wake;  // frame at which a sleeping module resumes
  std::uint32_t entry;
  std::uint32_t loop;
  std::uint32_t this_address;
  std::uint32_t locals_base;
  std::uint32_t stack_base;
  std::uint32_t stack_size;
  std::uint32_t frame_size;
  std::uint32_t zero;
};
static_assert(sizeof(tv_context) == 184, "context layout is shared with saved IC states");

// Filled by the host; zero fields take the defaults.
struct tv_instance_config {
  std::uint32_t sample_rate;  // 0 means 48000
  std::uint32_t block_size;   // 0 means 64
  std::int32_t channels;      // 0 means 2; clamped to 1..8
  float tempo;                // beats per minute; 0 or less means 120
};

// Caller-owned sample data attached to a clip parameter.
struct tv_clip_slot {
  const float* samples;  // channels interleaved frame by frame
  std::uint32_t frames;
  std::uint32_t channels;  // at least 1
  std::uint32_t rate;
  std::uint32_t wrap;      // default wrap mode: 0 clamp, 1 repeat, 2 mirror, 3 zero
  std::uint32_t filter;    // default filter mode: 0 nearest, 1 linear, 2 cubic
  std::uint32_t zero;
};

// A queued MIDI message. The due frame is kept in 64 bits so that every
// unsigned 32-bit frame stays a frame in the future; -1 means "next frame".
struct tv_midi_event {
  std::int64_t due;
  std::uint8_t bytes[3];  // status, data 1, data 2; 0 beyond the length
  std::uint8_t length;    // 1..3
};

struct tv_tap {
  std::uint32_t address;
  std::uint32_t is_int;
};

// Caller-owned, one per instruction.
struct tv_probe {
  float value;
  std::uint32_t seq;      // 0 = never written
  std::uint32_t enabled;
};

// A filter's integrator gain for the cutoff it last asked for at a sample
// rate, kept by the address of the filter's state; key 0 is an empty slot.
struct tv_cutoff_gain {
  std::uint32_t key;  // state address + 1
  std::uint32_t rate;
  float cutoff;
  float gain;
};

inline constexpr int TV_MAX_CHANNELS = 8;
inline constexpr int TV_MAX_CLIPS = 64;
inline constexpr int TV_MIDI_QUEUE = 512;
inline constexpr int TV_MAX_TAPS = 128;
inline constexpr int TV_CUTOFF_GAINS = 64;
inline constexpr std::uint32_t TV_RANDOM_SEED = 0xC0FFEE01u;
inline constexpr std::uint32_t TV_MIN_MEMORY = 4096;
inline constexpr std::uint32_t TV_DEFAULT_STACK = 8192;

struct tv_instance {
  const tv_program* program;  // not owned; must outlive the instance
  std::uint8_t* memory;
  std::uint32_t memory_size;  // max(program memory size, 4096)
  tv_context* modules;        // one per module instance, at least one allocated
  std::int32_t module_count;
  tv_context master;
  std::uint32_t single_step;   // set only while an IC model steps
  std::uint32_t halted;        // set by halt and by a return from the outermost frame
  std::uint32_t changed_pins;  // pins written during a single step
  std::uint32_t sample_rate;
  std::uint32_t block_size;
  std::int32_t channels;       // 1..8
  std::int64_t frames;         // frames rendered since creation or the last reset
  float time;
  float tempo;
  float initial_tempo;
  float beat;                  // beat position as f32
  double beat64;               // beat position as f64
  std::int32_t timesig_n;      // 1..16
  std::int32_t timesig_d;      // 1..64
  std::uint32_t playing;
  float output[TV_MAX_CHANNELS];  // the last frame's output samples
  float input[TV_MAX_CHANNELS];
  tv_clip_slot clips[TV_MAX_CLIPS];
  std::int32_t clip_count;     // = the program's parameter count
  std::uint32_t failed;
  char error[256];
  std::uint32_t random;
  std::uint32_t current_pc;    // the instruction being executed, for messages
  // The drum kit's voices and the piano's key table for this sample rate,
  // borrowed from the process-wide caches: filled by their attach at creation
  // and cleared by their detach at free.
  tv_drum_voices drums;
  tv_piano_table piano;
  tv_midi_event midi[TV_MIDI_QUEUE];
  std::uint32_t midi_read;
  std::uint32_t midi_write;
  std::uint32_t midi_previous;  // messages listed in the previous frame
  tv_tap taps[TV_MAX_TAPS];
  std::int32_t tap_count;
  float* tap_buffer;            // caller-owned: tap_count floats per frame
  std::int32_t tap_frames;      // rows the buffer holds
  tv_probe* probes;             // caller-owned, one per instruction, or null
  std::uint32_t probe_seq;
  // Filters' last gains: a gain depends only on the cutoff and the rate, so
  // a slot serves whenever both match, whichever filter filled it.
  tv_cutoff_gain cutoff_gains[TV_CUTOFF_GAINS];
  // The program decoded for this instance's memory (tv_decode.h), made with
  // the contexts; null runs every context on the bytecode records.
  tv_decoded_op* decoded;
};

// Host block: the first 1412 bytes of instance memory.
inline constexpr std::uint32_t TV_HOST_SOUND = 0;       // 8 x f32, read back
inline constexpr std::uint32_t TV_HOST_SOUND_NCH = 32;  // i32
inline constexpr std::uint32_t TV_HOST_INPUT = 36;      // 8 x f32
inline constexpr std::uint32_t TV_HOST_INPUT_NCH = 68;  // i32
inline constexpr std::uint32_t TV_HOST_SR = 72;
inline constexpr std::uint32_t TV_HOST_KSMPS = 76;
inline constexpr std::uint32_t TV_HOST_SAMPLE = 80;
inline constexpr std::uint32_t TV_HOST_TIME = 84;
inline constexpr std::uint32_t TV_HOST_BPM = 88;
inline constexpr std::uint32_t TV_HOST_BEAT = 92;
inline constexpr std::uint32_t TV_HOST_PLAYING = 96;
inline constexpr std::uint32_t TV_HOST_BAR = 100;
inline constexpr std::uint32_t TV_HOST_BAR_BEAT = 104;
inline constexpr std::uint32_t TV_HOST_TIMESIG_N = 108;
inline constexpr std::uint32_t TV_HOST_TIMESIG_D = 112;
inline constexpr std::uint32_t TV_HOST_MIDI = 116;
inline constexpr std::uint32_t TV_MIDI_KEY = TV_HOST_MIDI;             // 128 x f32 velocities
inline constexpr std::uint32_t TV_MIDI_CC = TV_HOST_MIDI + 512;        // 128 x f32, 0..1
inline constexpr std::uint32_t TV_MIDI_BEND = TV_HOST_MIDI + 1024;     // f32, -1..1
inline constexpr std::uint32_t TV_MIDI_PRESSURE = TV_HOST_MIDI + 1028; // f32, 0..1
inline constexpr std::uint32_t TV_MIDI_HELD = TV_HOST_MIDI + 1032;     // i32
inline constexpr std::uint32_t TV_MIDI_COUNT = TV_HOST_MIDI + 1036;    // i32, 0..16
inline constexpr std::uint32_t TV_MIDI_MSG = TV_HOST_MIDI + 1040;      // 16 x {kind, channel, key, value}
inline constexpr std::uint32_t TV_MIDI_MSG_BYTES = 16;
inline constexpr int TV_MIDI_MSG_MAX = 16;
inline constexpr std::uint32_t TV_HOST_BLOCK_SIZE = 1412;

// Creation, reset, rendering.
tv_instance* tv_instance_create(const tv_program* program, const tv_instance_config* config);
// The bare record with zeroed memory of max(program memory, TV_MIN_MEMORY)
// bytes and its program set; nothing else is filled. Null on failure.
tv_instance* tv_instance_alloc(const tv_program* program);
// Test fault hook: the next `count` calls of tv_instance_create in the
// process return null, as when memory runs out; 0 drops those not yet used.
void tv_instance_refuse_next_creates(std::int32_t count);
void tv_instance_free(tv_instance* instance);
void tv_instance_reset(tv_instance* instance);
void tv_instance_render(tv_instance* instance, const float* const* inputs, float* const* outputs,
                        std::int32_t frames);
std::uint32_t tv_instance_failed(const tv_instance* instance);
// Copies at most size-1 characters of the error text; returns the length copied.
std::int32_t tv_instance_error(const tv_instance* instance, char* buffer, std::int32_t size);

// Parameters and clips.
const tv_param_info* tv_instance_find_param(const tv_instance* instance, const char* name);
int tv_instance_set_param(tv_instance* instance, const char* name, float value);
int tv_instance_set_param_int(tv_instance* instance, const char* name, std::int32_t value);
int tv_instance_set_clip(tv_instance* instance, const char* name, const float* samples, std::uint32_t frames,
                         std::int32_t channels, std::int32_t rate);

// MIDI.
int tv_instance_midi_now(tv_instance* instance, const std::uint8_t* bytes, std::int32_t length);
int tv_instance_midi_at(tv_instance* instance, std::int32_t frame, const std::uint8_t* bytes, std::int32_t length);
int tv_instance_midi_at_frame(tv_instance* instance, std::uint32_t frame, const std::uint8_t* bytes,
                              std::int32_t length);
void tv_instance_poll_midi(tv_instance* instance);

// Repeats the master's dry run while no frame has been rendered.
void tv_instance_prime(tv_instance* instance);

// Taps and probes.
int tv_instance_set_taps(tv_instance* instance, const tv_tap* taps, std::uint32_t count, float* buffer,
                         std::int32_t frame_limit);
// 0, or 0xFFFFFFFF for a null instance or records fewer than the instructions.
std::uint32_t tv_instance_set_probes(tv_instance* instance, tv_probe* records, std::uint32_t count);

// Transport and accessors.
std::uint32_t tv_instance_sample_rate(const tv_instance* instance);
std::int32_t tv_instance_channels(const tv_instance* instance);
float tv_instance_get_tempo(const tv_instance* instance);
std::uint32_t tv_instance_playing(const tv_instance* instance);
std::uint64_t tv_instance_frames(const tv_instance* instance);
std::uint32_t tv_instance_frames_low(const tv_instance* instance);
float tv_instance_output(const tv_instance* instance, std::uint32_t channel);
void tv_instance_set_tempo(tv_instance* instance, float bpm);
void tv_instance_set_playing(tv_instance* instance, std::int32_t playing);

// Word access to instance memory; a word must lie inside memory at a multiple of 4.
float tv_instance_peek_float(const tv_instance* instance, std::uint32_t address);
std::int32_t tv_instance_peek_int(const tv_instance* instance, std::uint32_t address);
int tv_instance_poke_float(tv_instance* instance, std::uint32_t address, float value);
int tv_instance_poke_int(tv_instance* instance, std::uint32_t address, std::int32_t value);

// Advances the instance's random state and returns it.
std::uint32_t tv_instance_random(tv_instance* instance);

// Building blocks shared with the kernel and IC hosts and the built-ins.
// Builds the module and master contexts from the program; 1 when memory runs out.
int tv_build_contexts(tv_instance* instance);
void tv_host_block_write(tv_instance* instance);
void tv_master_dry_run(tv_instance* instance);
// Puts the transport back to its start: frame 0 at time and beat 0, 4/4, the
// initial tempo, and the random state's seed.
void tv_transport_rewind(tv_instance* instance);
// Applies one message to the MIDI state; lists it as entry `listed` of `msg`
// while listed < 16. Returns 1 when the message is an event, 0 when ignored.
int tv_midi_apply(tv_instance* instance, const tv_midi_event* event, std::int32_t listed);
// Sets the error flag and overwrites the error text (printf-style, at most 255 characters).
void tv_instance_set_error(tv_instance* instance, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Records a store at the address in the changed-pin mask when it lies in the
// program's pin block (callers do this while the single-step flag is set).
void tv_mark_pin(tv_instance* instance, std::uint32_t address);
// "%s out of range (addr=%u size=%u pc=%u)" for a memory access outside memory.
void tv_instance_range_error(tv_instance* instance, const char* what, std::uint32_t address);
