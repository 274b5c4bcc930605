// Instances: creation, reset, the per-frame render loop, the host block,
// parameters, clips, taps, probes and the small accessors.
#include "audio_engine/runtime/tv_instance.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_decode.h"
#include "audio_engine/runtime/tv_program.h"
#include "audio_engine/runtime/tv_time.h"

namespace {

// Creations the test fault hook still refuses.
std::atomic<std::int32_t> g_refused_creates{0};

// True (and one refusal used) when the fault hook refuses this creation.
bool TakeRefusal() {
  // On success `left` keeps the count from before the decrement, so a positive value at the end
  // means this call took one refusal. With the counter at 1, the first caller swaps 1 for 0 and
  // returns true; the next loads 0, skips the loop and returns false.
  std::int32_t left = g_refused_creates.load();
  // A failed exchange reloads `left`, so the loop tests the fresh count again; two threads cannot
  // use up the same refusal or push the counter below 0.
  while (left > 0 && !g_refused_creates.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

// Copies the program's initial data over the start of memory, limited to the smaller of the two
// sizes. A 1000-byte program in a 4096-byte instance fills 1000 bytes and leaves 3096 as they
// were, so callers must hand over zeroed memory.
void CopyImage(tv_instance* inst) {
  const tv_program* prog = inst->program;
  if (!prog->data) return;
  const std::uint32_t bytes = prog->memory_size < inst->memory_size ? prog->memory_size : inst->memory_size;
  std::memcpy(inst->memory, prog->data, bytes);
}

// Clears the registers and empties the stack, but leaves `pc` and `wake` alone; the caller has to
// set the entry point itself.
void ResetContext(tv_context* ctx) {
  std::memset(ctx->i, 0, sizeof ctx->i);
  std::memset(ctx->f, 0, sizeof ctx->f);
  ctx->sp = ctx->stack_base;
  ctx->fp = ctx->stack_base;
}

// Writes one word of a parameter, failing the instance when the word lies outside memory.
int WriteParamWord(tv_instance* inst, const tv_param_info* param, std::uint32_t bits) {
  const std::uint32_t address = param->address;
  if (!tv_word_fits(inst, address)) {
    // A parameter at the null address has no word to write, so the value is dropped quietly.
    // Another address that does not fit sets the error flag, and the return value stays 0 in both
    // cases.
    if (address != TV_NULL_ADDRESS) tv_instance_range_error(inst, "memory store", address);
    return 0;
  }
  std::memcpy(inst->memory + address, &bits, 4);
  if (inst->single_step) tv_mark_pin(inst, address);
  return 0;
}

// Goes through memcpy because reading a float through an integer pointer would break the aliasing
// rules.
std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

}  // namespace

// The newest message replaces an earlier one, and vsnprintf cuts it to fit and terminates it. Once
// `failed` is set, rendering stops until tv_instance_reset clears it.
void tv_instance_set_error(tv_instance* instance, const char* format, ...) {
  if (!instance) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(instance->error, sizeof instance->error, format, args);
  va_end(args);
  instance->failed = 1;
}

void tv_mark_pin(tv_instance* instance, std::uint32_t address) {
  if (!instance || !instance->program) return;
  const tv_program* prog = instance->program;
  // Held in 64 bits so that the end of the pin block, computed below, cannot wrap around for a
  // block near the top of the 32-bit address range.
  const std::uint64_t pins = prog->pin_block;
  if (address >= pins && address < pins + 4ull * prog->pin_count) {
    // One bit per 4-byte pin: with the block at 2000, a store at 2008 sets bit 2. The mask has 32
    // bits, so pin 33 shares bit 1 with pin 1.
    instance->changed_pins |= 1u << (((address - prog->pin_block) / 4) & 31);
  }
}

void tv_instance_range_error(tv_instance* instance, const char* what, std::uint32_t address) {
  if (!instance) return;
  tv_instance_set_error(instance, "%s out of range (addr=%u size=%u pc=%u)", what, address, instance->memory_size,
                        instance->current_pc);
}

// Allocates the new module contexts before it frees the old ones, so a failed allocation returns 1
// with the instance unchanged. The instance's memory and its size must already be set, because the
// program is decoded for that memory here.
int tv_build_contexts(tv_instance* instance) {
  if (!instance || !instance->program) return 1;
  const tv_program* prog = instance->program;
  const std::int32_t count = prog->instances && prog->instance_count > 0 ? prog->instance_count : 0;
  // At least one record is requested, since calloc may return null for a size of zero and that
  // would look like running out of memory. Zeroed records also give each context cleared
  // registers.
  auto* contexts = static_cast<tv_context*>(std::calloc(count > 0 ? count : 1, sizeof(tv_context)));
  if (!contexts) return 1;
  std::free(instance->modules);
  instance->modules = contexts;
  instance->module_count = count;
  for (std::int32_t k = 0; k < count; ++k) {
    const tv_module_instance& m = prog->instances[k];
    tv_context& c = contexts[k];
    c.pc = m.entry;
    c.sp = m.stack_base;
    c.fp = m.stack_base;
    c.wake = 0;
    c.entry = m.entry;
    c.loop = m.loop;
    c.this_address = m.this_address;
    c.locals_base = m.locals_base;
    c.stack_base = m.stack_base;
    c.stack_size = m.stack_size;
    c.frame_size = m.frame_size;
  }
  std::free(instance->decoded);
  // A null result is not treated as an error: the contexts then run on the bytecode records.
  instance->decoded = tv_decode_program(instance);
  tv_context& master = instance->master;
  std::memset(&master, 0, sizeof master);
  master.pc = prog->master_entry;
  master.entry = prog->master_entry;
  master.sp = prog->master_stack_base;
  master.fp = prog->master_stack_base;
  master.stack_base = prog->master_stack_base;
  master.stack_size = prog->master_stack_size ? prog->master_stack_size : TV_DEFAULT_STACK;
  return 0;
}

// Publishes the transport, format and current input samples at the fixed offsets that programs
// read. Render calls it for each frame before running code, so changes a program made to these
// words last frame are overwritten.
void tv_host_block_write(tv_instance* instance) {
  if (!instance || !instance->memory) return;
  // Must come before the division below, which needs a denominator of at least 1.
  tv_clamp_timesig(&instance->timesig_n, &instance->timesig_d);
  // Beats are quarter notes, so 7/8 gives 7 * 4 / 8 = 3.5 beats per bar. Beat 9 is then bar 2.57
  // with 2 beats into that bar; `bar` keeps its fraction.
  const float per_bar = static_cast<float>(instance->timesig_n) * 4.0f / static_cast<float>(instance->timesig_d);
  const float bar = instance->beat / per_bar;
  float bar_beat = std::fmod(instance->beat, per_bar);
  // fmod keeps the sign of the dividend: beat -1 in 4/4 yields -1, which becomes 3.
  if (bar_beat < 0.0f) bar_beat += per_bar;
  std::uint8_t* mem = instance->memory;
  tv_store_i32(mem + TV_HOST_SOUND_NCH, instance->channels);
  tv_store_i32(mem + TV_HOST_INPUT_NCH, instance->channels);
  tv_store_i32(mem + TV_HOST_SR, static_cast<std::int32_t>(instance->sample_rate));
  tv_store_i32(mem + TV_HOST_KSMPS, static_cast<std::int32_t>(instance->block_size));
  // The program sees the low 32 bits of the frame counter, so this word wraps to 0 after 2^32
  // frames.
  tv_store_i32(mem + TV_HOST_SAMPLE, static_cast<std::int32_t>(static_cast<std::uint32_t>(instance->frames)));
  tv_store_f32(mem + TV_HOST_TIME, instance->time);
  tv_store_f32(mem + TV_HOST_BPM, instance->tempo);
  tv_store_f32(mem + TV_HOST_BEAT, instance->beat);
  tv_store_i32(mem + TV_HOST_PLAYING, static_cast<std::int32_t>(instance->playing));
  tv_store_f32(mem + TV_HOST_BAR, bar);
  tv_store_f32(mem + TV_HOST_BAR_BEAT, bar_beat);
  tv_store_i32(mem + TV_HOST_TIMESIG_N, instance->timesig_n);
  tv_store_i32(mem + TV_HOST_TIMESIG_D, instance->timesig_d);
  for (int c = 0; c < TV_MAX_CHANNELS; ++c) tv_store_f32(mem + TV_HOST_INPUT + 4 * c, instance->input[c]);
}

// Runs the master once to learn the tempo and time signature it sets, then undoes its effect on
// memory and the random state, so the first real frame starts from unchanged data. A failure flag
// raised during the run is not cleared here. If the backup cannot be allocated, the current tempo
// and signature simply stay.
void tv_master_dry_run(tv_instance* instance) {
  if (!instance || !instance->program || !instance->program->has_master || instance->failed) return;
  auto* saved = static_cast<std::uint8_t*>(std::malloc(instance->memory_size));
  if (!saved) return;
  std::memcpy(saved, instance->memory, instance->memory_size);
  const std::uint32_t random = instance->random;
  tv_run_master(instance);
  // These three words have to be read before memory is restored, as the restore brings back the
  // values from before the run.
  const float bpm = tv_load_f32(instance->memory + TV_HOST_BPM);
  std::int32_t n = tv_load_i32(instance->memory + TV_HOST_TIMESIG_N);
  std::int32_t d = tv_load_i32(instance->memory + TV_HOST_TIMESIG_D);
  std::memcpy(instance->memory, saved, instance->memory_size);
  std::free(saved);
  instance->random = random;
  instance->tempo = tv_clamp_tempo(bpm);
  tv_clamp_timesig(&n, &d);
  instance->timesig_n = n;
  instance->timesig_d = d;
  // The restored memory still holds the old tempo and signature, so the host block is written
  // again with the learned ones.
  tv_host_block_write(instance);
}

// The size floor guarantees that the 1412-byte host block fits even for a program with little or
// no memory of its own, which is why tv_host_block_write needs no bounds checks.
tv_instance* tv_instance_alloc(const tv_program* program) {
  if (!program) return nullptr;
  auto* inst = static_cast<tv_instance*>(std::calloc(1, sizeof(tv_instance)));
  if (!inst) return nullptr;
  const std::uint32_t size = program->memory_size > TV_MIN_MEMORY ? program->memory_size : TV_MIN_MEMORY;
  inst->memory = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!inst->memory) {
    std::free(inst);
    return nullptr;
  }
  inst->memory_size = size;
  inst->program = program;
  return inst;
}

// Replaces the pending count instead of adding to it, and treats a negative count as 0.
void tv_instance_refuse_next_creates(std::int32_t count) { g_refused_creates.store(count > 0 ? count : 0); }

// Brings an instance up in a fixed order: memory image, settings, contexts, instruments, host
// block, then the master's dry run, which needs all the earlier steps. Null is returned when the
// program is null, an allocation fails or the fault hook refuses.
tv_instance* tv_instance_create(const tv_program* program, const tv_instance_config* config) {
  if (TakeRefusal()) return nullptr;
  tv_instance* inst = tv_instance_alloc(program);
  if (!inst) return nullptr;
  CopyImage(inst);

  const tv_instance_config defaults{};
  const tv_instance_config& cfg = config ? *config : defaults;
  inst->sample_rate = cfg.sample_rate ? cfg.sample_rate : 48000;
  inst->block_size = cfg.block_size ? cfg.block_size : 64;
  const std::int32_t channels = cfg.channels == 0 ? 2 : cfg.channels;
  // Zero has already become 2, so -3 ends up as 1 and 12 as 8.
  inst->channels = channels < 1 ? 1 : (channels > TV_MAX_CHANNELS ? TV_MAX_CHANNELS : channels);
  inst->tempo = cfg.tempo > 0.0f ? tv_clamp_tempo(cfg.tempo) : 120.0f;
  // Saved before the dry run can change `tempo`, so a rewind returns to the configured tempo and
  // not to the one the master chose.
  inst->initial_tempo = inst->tempo;

  inst->timesig_n = 4;
  inst->timesig_d = 4;
  inst->playing = 1;
  inst->random = TV_RANDOM_SEED;
  inst->clip_count = tv_program_param_count(program);

  if (tv_build_contexts(inst) != 0) {
    // The instruments are not attached yet, so both detach functions have to accept a zeroed
    // record.
    tv_instance_free(inst);
    return nullptr;
  }
  // Borrow the drum kit and the piano of this sample rate from the shared
  // caches; a rate the caches cannot hold leaves both silent.
  tv_drum_attach(&inst->drums, inst->sample_rate);
  tv_piano_attach(&inst->piano, inst->sample_rate);

  // Written before the dry run so that the master reads valid host values, and so that the dry
  // run's backup contains them.
  tv_host_block_write(inst);
  tv_master_dry_run(inst);
  return inst;
}

// Releases what the instance allocated and hands back the borrowed instruments. The program, clip
// samples, tap buffer and probe records belong to others and are left alone.
void tv_instance_free(tv_instance* instance) {
  if (!instance) return;
  tv_drum_detach(&instance->drums);
  tv_piano_detach(&instance->piano);
  std::free(instance->modules);
  std::free(instance->decoded);
  std::free(instance->memory);
  std::free(instance);
}

// Drops tempo changes made by the master or by tv_instance_set_tempo. Both beat fields are
// cleared, because render derives `beat` from `beat64`.
void tv_transport_rewind(tv_instance* instance) {
  instance->tempo = instance->initial_tempo;
  instance->time = 0.0f;
  instance->beat = 0.0f;
  instance->beat64 = 0.0;
  instance->frames = 0;
  instance->timesig_n = 4;
  instance->timesig_d = 4;
  instance->random = TV_RANDOM_SEED;
}

// Parameter values live in instance memory, so values set earlier are lost and must be set again.
// Attached clips, taps, the probe pointer and the playing flag survive.
void tv_instance_reset(tv_instance* instance) {
  if (!instance || !instance->program) return;
  const tv_program* prog = instance->program;
  // The image may be shorter than memory, or absent, so everything is zeroed first.
  std::memset(instance->memory, 0, instance->memory_size);
  CopyImage(instance);
  // Has to be cleared before the dry run at the end, which returns at once on a failed instance.
  instance->failed = 0;
  std::memset(instance->error, 0, sizeof instance->error);

  instance->probe_seq = 0;
  if (instance->probes) {
    // Marks each record as never written but keeps its `enabled` choice. The loop relies on the
    // size check in tv_instance_set_probes.
    for (std::uint32_t k = 0; k < prog->instruction_count; ++k) instance->probes[k].seq = 0;
  }

  tv_transport_rewind(instance);
  instance->midi_read = 0;
  instance->midi_write = 0;
  instance->midi_previous = 0;
  std::memset(instance->output, 0, sizeof instance->output);
  std::memset(instance->input, 0, sizeof instance->input);

  for (std::int32_t k = 0; k < instance->module_count; ++k) {
    tv_context& c = instance->modules[k];
    ResetContext(&c);
    c.pc = c.entry;
    c.wake = 0;
  }
  ResetContext(&instance->master);
  instance->master.pc = prog->master_entry;

  tv_host_block_write(instance);
  tv_master_dry_run(instance);
}

// Produces one frame at a time: inputs, host block, MIDI, each module that is due, the master,
// then outputs and taps. On a failure it returns in the middle of a frame, leaving the rest of the
// output buffers untouched and the frame counter on the failing frame.
void tv_instance_render(tv_instance* instance, const float* const* inputs, float* const* outputs,
                        std::int32_t frames) {
  if (!instance || !instance->program || instance->failed || frames < 1) return;
  const tv_program* prog = instance->program;
  const std::int32_t channels = instance->channels;
  for (std::int32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < TV_MAX_CHANNELS; ++c) {
      // A missing buffer, or a channel past the configured count, reads as silence, so no stale
      // sample stays in the host block.
      instance->input[c] = inputs && c < channels && inputs[c] ? inputs[c][f] : 0.0f;
    }
    // Computed from the frame count instead of summed up, so rounding errors do not build up over
    // a long run.
    instance->time = static_cast<float>(static_cast<double>(instance->frames) / instance->sample_rate);
    instance->beat = static_cast<float>(instance->beat64);
    tv_host_block_write(instance);
    tv_instance_poll_midi(instance);

    const std::uint64_t now = static_cast<std::uint64_t>(instance->frames);
    for (std::int32_t k = 0; k < instance->module_count; ++k) {
      tv_context* module = &instance->modules[k];
      // A sleeping module is skipped until its frame arrives: `wake` 100 first runs again at frame
      // 100. A `wake` of 0, as set at creation and reset, is due at once.
      if (module->wake > now) continue;
      tv_run(instance, module, TV_RUN_RESUMABLE);
      if (instance->failed) return;
    }
    // Runs after the modules, so the master works on what they wrote to memory in this same frame.
    if (prog->has_master) {
      tv_run_master(instance);
      if (instance->failed) return;
    }

    tv_instance_latch_host(instance);
    if (outputs) {
      for (std::int32_t c = 0; c < channels; ++c) {
        if (outputs[c]) outputs[c][f] = instance->output[c];
      }
    }
    // `f` restarts at 0 with each call, so each render call overwrites the tap buffer from its
    // first row. Frames past `tap_frames` still render but are not recorded.
    if (instance->tap_count > 0 && f < instance->tap_frames) {
      // Rows are packed by tap: with 3 taps, frame 5 starts at float 15.
      float* row = instance->tap_buffer + static_cast<std::size_t>(instance->tap_count) * f;
      for (std::int32_t k = 0; k < instance->tap_count; ++k) {
        const tv_tap& tap = instance->taps[k];
        float value = 0.0f;
        // A tap outside memory records 0 and does not fail the instance.
        if (tv_word_fits(instance, tap.address)) {
          value = tap.is_int ? static_cast<float>(tv_load_i32(instance->memory + tap.address))
                             : tv_load_f32(instance->memory + tap.address);
        }
        row[k] = value;
      }
    }
    instance->frames += 1;
    // At 120 beats per minute and 48000 Hz this adds 1/24000 beat, so 24000 frames make one beat.
    // The sum is kept in double because such small steps would lose precision in a float. It
    // advances whether or not `playing` is set.
    instance->beat64 += static_cast<double>(instance->tempo) / (static_cast<double>(instance->sample_rate) * 60.0);
  }
}

std::uint32_t tv_instance_failed(const tv_instance* instance) { return instance ? instance->failed : 1; }

std::int32_t tv_instance_error(const tv_instance* instance, char* buffer, std::int32_t size) {
  if (!instance || !buffer || size < 1) return 0;
  std::size_t length = strnlen(instance->error, sizeof instance->error - 1);
  // One byte is kept for the terminator: a size of 5 copies at most 4 characters, and a size of 1
  // gives an empty string.
  if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, instance->error, length);
  buffer[length] = '\0';
  return static_cast<std::int32_t>(length);
}

// Linear search by exact name; with duplicate names the first one wins.
const tv_param_info* tv_instance_find_param(const tv_instance* instance, const char* name) {
  if (!instance || !name) return nullptr;
  const std::int32_t count = tv_program_param_count(instance->program);
  for (std::int32_t k = 0; k < count; ++k) {
    const tv_param_info* param = &instance->program->params[k];
    if (param->name && std::strcmp(param->name, name) == 0) return param;
  }
  return nullptr;
}

// Returns 1 for an unknown name or a clip, which takes samples instead of a number. The value is
// stored in the parameter's own type, converted with tv_f2i for an integer parameter.
int tv_instance_set_param(tv_instance* instance, const char* name, float value) {
  const tv_param_info* param = tv_instance_find_param(instance, name);
  if (!param || param->is_clip) return 1;
  const std::uint32_t bits = param->is_int ? static_cast<std::uint32_t>(tv_f2i(value)) : FloatBits(value);
  return WriteParamWord(instance, param, bits);
}

int tv_instance_set_param_int(tv_instance* instance, const char* name, std::int32_t value) {
  const tv_param_info* param = tv_instance_find_param(instance, name);
  if (!param || param->is_clip) return 1;
  // An integer given to a float parameter is converted by value: 3 is stored as the bits of 3.0f.
  const std::uint32_t bits =
      param->is_int ? static_cast<std::uint32_t>(value) : FloatBits(static_cast<float>(value));
  return WriteParamWord(instance, param, bits);
}

// Attaches samples by pointer without copying them, so the caller must keep them alive while the
// clip is in use. A missing channel count counts as mono and a missing rate as the instance's own.
int tv_instance_set_clip(tv_instance* instance, const char* name, const float* samples, std::uint32_t frames,
                         std::int32_t channels, std::int32_t rate) {
  if (!instance || !name) return 1;
  const std::int32_t count = tv_program_param_count(instance->program);
  for (std::int32_t k = 0; k < count; ++k) {
    const tv_param_info& param = instance->program->params[k];
    if (!param.is_clip || !param.name || std::strcmp(param.name, name) != 0) continue;
    // Slots are indexed by parameter position, not by clip order: a clip that is the second
    // parameter uses slot 1 even when it is the only clip.
    tv_clip_slot& slot = instance->clips[k];
    slot.samples = samples;
    slot.frames = frames;
    slot.channels = channels <= 0 ? 1u : static_cast<std::uint32_t>(channels);
    slot.rate = rate <= 0 ? instance->sample_rate : static_cast<std::uint32_t>(rate);
    slot.wrap = param.clip_wrap;
    slot.filter = 1;
    slot.zero = 0;
    return 0;
  }
  return 1;
}

void tv_instance_prime(tv_instance* instance) {
  // Lets the master's tempo and signature follow parameters set since creation. After the first
  // frame it does nothing, so a running transport is not disturbed.
  if (instance && instance->frames == 0) tv_master_dry_run(instance);
}

// Copies the tap list but keeps the caller's buffer, which must hold `count` * `frame_limit`
// floats. A zero count or a missing argument turns taps off and still returns 0; too many taps
// returns 1 and keeps the previous setup.
int tv_instance_set_taps(tv_instance* instance, const tv_tap* taps, std::uint32_t count, float* buffer,
                         std::int32_t frame_limit) {
  if (!instance) return 1;
  if (count > TV_MAX_TAPS) return 1;
  if (count > 0 && taps && buffer && frame_limit > 0) {
    std::memcpy(instance->taps, taps, count * sizeof(tv_tap));
    instance->tap_count = static_cast<std::int32_t>(count);
    instance->tap_buffer = buffer;
    instance->tap_frames = frame_limit;
  } else {
    instance->tap_count = 0;
    instance->tap_buffer = nullptr;
    instance->tap_frames = 0;
  }
  return 0;
}

std::uint32_t tv_instance_set_probes(tv_instance* instance, tv_probe* records, std::uint32_t count) {
  if (!instance) return 0xFFFFFFFFu;
  // Null records detach the probes whatever the count. Otherwise there must be one per
  // instruction, as reset walks them all.
  if (records && count < tv_program_instruction_count(instance->program)) return 0xFFFFFFFFu;
  instance->probes = records;
  return 0;
}

std::uint32_t tv_instance_sample_rate(const tv_instance* instance) { return instance ? instance->sample_rate : 0; }
std::int32_t tv_instance_channels(const tv_instance* instance) { return instance ? instance->channels : 0; }
float tv_instance_get_tempo(const tv_instance* instance) { return instance ? instance->tempo : 0.0f; }
std::uint32_t tv_instance_playing(const tv_instance* instance) { return instance ? instance->playing : 0; }

std::uint64_t tv_instance_frames(const tv_instance* instance) {
  return instance ? static_cast<std::uint64_t>(instance->frames) : 0;
}

std::uint32_t tv_instance_frames_low(const tv_instance* instance) {
  // Wraps after 2^32 frames, about 24.9 hours at 48000 Hz.
  return static_cast<std::uint32_t>(tv_instance_frames(instance));
}

float tv_instance_output(const tv_instance* instance, std::uint32_t channel) {
  // Checked against the array size, not the configured channel count.
  return instance && channel < TV_MAX_CHANNELS ? instance->output[channel] : 0.0f;
}

void tv_instance_set_tempo(tv_instance* instance, float bpm) {
  // The comparison also rejects NaN. `initial_tempo` is untouched, so a reset undoes the change.
  if (instance && bpm > 0.0f) instance->tempo = bpm;
}

void tv_instance_set_playing(tv_instance* instance, std::int32_t playing) {
  // Render does not stop for this flag; it only reaches the program through the host block.
  if (instance) instance->playing = playing != 0 ? 1 : 0;
}

namespace {

bool WordAt(const tv_instance* instance, std::uint32_t address) {
  return address % 4 == 0 && tv_word_fits(instance, address);
}

}  // namespace

// A misaligned or out-of-range address reads as 0, which looks the same as a stored zero, and does
// not fail the instance.
float tv_instance_peek_float(const tv_instance* instance, std::uint32_t address) {
  return WordAt(instance, address) ? tv_load_f32(instance->memory + address) : 0.0f;
}

std::int32_t tv_instance_peek_int(const tv_instance* instance, std::uint32_t address) {
  return WordAt(instance, address) ? tv_load_i32(instance->memory + address) : 0;
}

// Unlike a parameter write, a bad address is reported by returning 1 with no error flag set, and
// no changed pin is marked.
int tv_instance_poke_float(tv_instance* instance, std::uint32_t address, float value) {
  if (!WordAt(instance, address)) return 1;
  tv_store_f32(instance->memory + address, value);
  return 0;
}

int tv_instance_poke_int(tv_instance* instance, std::uint32_t address, std::int32_t value) {
  if (!WordAt(instance, address)) return 1;
  tv_store_i32(instance->memory + address, value);
  return 0;
}

std::uint32_t tv_instance_random(tv_instance* instance) {
  // Draws from the same state that the master's dry run saves and restores, so each call shifts
  // the values later draws will get until a reset reseeds it.
  return instance ? tv_random_step(&instance->random) : 0;
}
