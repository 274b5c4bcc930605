// Kernel instances and the stateless kernel run: every run starts from the
// program's data image and a fresh transport, runs the master block once and
// hands back the 8 sound channels.
#include <cmath>
#include <cstring>

#include "audio_engine/ic/tv_ic.h"
#include "audio_engine/ic/tv_ic_internal.h"
#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

bool HasClipParameter(const tv_program* program) {
  const std::int32_t count = tv_program_param_count(program);
  for (std::int32_t k = 0; k < count; ++k) {
    if (tv_program_param(program, k)->is_clip) return true;
  }
  return false;
}

// The transport every kernel run starts from; also the kernel's transport
// between runs, so that an IC step sees the same one whether or not a kernel
// run came before it.
void FreshTransport(tv_instance* kernel) {
  kernel->sample_rate = 48000;
  kernel->block_size = 1;
  kernel->channels = TV_KERNEL_CHANNELS;
  kernel->initial_tempo = 120.0f;
  kernel->playing = 1;
  tv_transport_rewind(kernel);
}

bool AllFinite(const float* values, int count) {
  for (int k = 0; k < count; ++k) {
    if (!std::isfinite(values[k])) return false;
  }
  return true;
}

}  // namespace

void tv_ic_clear_error(tv_instance* kernel) {
  kernel->failed = 0;
  std::memset(kernel->error, 0, sizeof kernel->error);
}

void tv_ic_load_image(tv_instance* kernel) {
  const tv_program* program = kernel->program;
  std::memset(kernel->memory, 0, kernel->memory_size);
  if (!program->data) return;
  const std::uint32_t bytes =
      program->memory_size < kernel->memory_size ? program->memory_size : kernel->memory_size;
  std::memcpy(kernel->memory, program->data, bytes);
}

tv_instance* tv_kernel_create(const tv_program* program) {
  if (!program || !program->has_master || program->instance_count > 0 ||
      program->memory_size > TV_KERNEL_MAX_MEMORY || HasClipParameter(program)) {
    return nullptr;
  }
  tv_instance* kernel = tv_instance_alloc(program);
  if (!kernel) return nullptr;
  kernel->clip_count = 0;
  // No piano is attached: its key map reads "no key" everywhere.
  tv_piano_detach(&kernel->piano);
  FreshTransport(kernel);
  if (tv_build_contexts(kernel) != 0) {
    tv_instance_free(kernel);
    return nullptr;
  }
  return kernel;
}

void tv_kernel_free(tv_instance* kernel) { tv_instance_free(kernel); }

const char* tv_kernel_error(const tv_instance* kernel) { return kernel ? kernel->error : "null kernel"; }

int tv_kernel_run(tv_instance* kernel, const float* inputs, float* outputs) {
  if (!outputs) return 1;
  for (int c = 0; c < TV_KERNEL_CHANNELS; ++c) outputs[c] = 0.0f;
  if (!kernel || !kernel->program || !kernel->memory) return 1;

  tv_ic_clear_error(kernel);
  float in[TV_KERNEL_CHANNELS] = {};
  if (inputs) std::memcpy(in, inputs, sizeof in);
  if (!AllFinite(in, TV_KERNEL_CHANNELS)) {
    tv_instance_set_error(kernel, "kernel input is not finite");
    return 1;
  }

  tv_ic_load_image(kernel);
  std::memcpy(kernel->input, in, sizeof in);
  std::memset(kernel->output, 0, sizeof kernel->output);
  FreshTransport(kernel);
  tv_host_block_write(kernel);

  tv_run_master(kernel);
  if (kernel->failed) return 1;

  float out[TV_KERNEL_CHANNELS];
  for (int c = 0; c < TV_KERNEL_CHANNELS; ++c) out[c] = tv_load_f32(kernel->memory + TV_HOST_SOUND + 4 * c);
  if (!AllFinite(out, TV_KERNEL_CHANNELS)) {
    tv_instance_set_error(kernel, "kernel output is not finite");
    return 1;
  }
  std::memcpy(outputs, out, sizeof out);
  return 0;
}
