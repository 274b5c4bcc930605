// IC models and kernels: a Sonel program run as the model of an integrated
// circuit, advanced one instruction per call against the host's pin voltages,
// or as a stateless kernel that maps 8 inputs to 8 outputs in one full run of
// its master block.
//
// Both run on a kernel instance (a tv_instance without clip slots, piano or
// drum kit). An IC model keeps its whole state (memory image and master
// context) in a buffer that the caller owns, so one kernel instance can step
// several models, one per buffer. Every function accepts null arguments and
// returns 0 for success and 1 for failure unless stated otherwise.
#pragma once

#include <cstdint>

struct tv_program;
struct tv_instance;
struct tv_diagnostic;

// A caller-owned IC state buffer of tv_ic_state_size() bytes, all zero before
// the first step. Its layout (little-endian; offsets below):
//   0 valid (u32, 1 after the first successful step), 4 random state,
//   8 last executed instruction, 12 changed-pin mask of the last step,
//   16 halted (1 when the last step ended the master), 20 zero,
//   24 the master context (184 bytes, see the TV_IC_CTX_* offsets),
//   208 the memory image (the kernel's memory size).
// The buffer need not be aligned; it is read and written byte-wise.
struct tv_ic_state;

inline constexpr std::uint32_t TV_IC_VALID = 0;
inline constexpr std::uint32_t TV_IC_RANDOM = 4;
inline constexpr std::uint32_t TV_IC_LAST = 8;
inline constexpr std::uint32_t TV_IC_CHANGED = 12;
inline constexpr std::uint32_t TV_IC_HALTED = 16;
inline constexpr std::uint32_t TV_IC_ZERO = 20;
inline constexpr std::uint32_t TV_IC_CONTEXT = 24;
// Within the buffer: 16 integer registers (i32), then 16 float registers (f32).
inline constexpr std::uint32_t TV_IC_CTX_I = 24;
inline constexpr std::uint32_t TV_IC_CTX_F = 88;
inline constexpr std::uint32_t TV_IC_CTX_SP = 152;
inline constexpr std::uint32_t TV_IC_CTX_FP = 156;
inline constexpr std::uint32_t TV_IC_CTX_PC = 160;
// 164: four zero bytes that align the wake frame.
inline constexpr std::uint32_t TV_IC_CTX_WAKE = 168;  // u64
inline constexpr std::uint32_t TV_IC_CTX_ENTRY = 176;
inline constexpr std::uint32_t TV_IC_CTX_LOOP = 180;
inline constexpr std::uint32_t TV_IC_CTX_THIS = 184;
inline constexpr std::uint32_t TV_IC_CTX_LOCALS = 188;
inline constexpr std::uint32_t TV_IC_CTX_STACK_BASE = 192;
inline constexpr std::uint32_t TV_IC_CTX_STACK_SIZE = 196;
inline constexpr std::uint32_t TV_IC_CTX_FRAME_SIZE = 200;
inline constexpr std::uint32_t TV_IC_CTX_ZERO = 204;
inline constexpr std::uint32_t TV_IC_MEMORY = 208;

inline constexpr std::uint32_t TV_IC_MAX_PINS = 32;
inline constexpr std::uint32_t TV_IC_MAX_SOURCE = 65536;  // bytes of model source
inline constexpr std::uint32_t TV_KERNEL_MAX_MEMORY = 0x40000;
inline constexpr int TV_KERNEL_CHANNELS = 8;
// Pin voltages read back after a step must stay within +-this.
inline constexpr float TV_IC_MAX_VOLTAGE = 100.0f;

// What a saved state holds, read by tv_ic_state_info.
struct tv_ic_summary {
  std::uint32_t last_instruction;
  std::uint32_t pc;
  std::uint32_t sp;
  std::uint32_t fp;
  std::uint32_t stack_base;
  std::uint32_t stack_size;
  std::uint32_t pin_block;  // from the program
  std::uint32_t changed_pins;
  std::uint32_t halted;
  std::int32_t i[16];
  float f[16];
  const std::uint8_t* memory;  // the memory image inside the state buffer
  std::uint64_t memory_size;
};

// One entry of a backtrace, innermost first.
struct tv_ic_frame {
  std::uint32_t instruction;
  std::uint32_t fp;
  std::uint32_t sp;
};

// The text that tv_compile_ic compiles: a pin_count constant, the model's
// source, the pin array __tv_values and a master block that calls the model's
// entry with it. A malloc'd text the caller frees with free(); null when the
// source is null or longer than TV_IC_MAX_SOURCE bytes, the pin count is
// outside 1..32, or memory fails.
char* tv_ic_wrapper_text(const char* source, std::uint32_t pin_count);

// Compiles an IC model whose entry is `void master(float pins[])` under the
// name "ic.sonel". Diagnostic lines of that file refer to the model's source.
// *out_program and *out_count are cleared first; the caller frees the program
// with tv_program_free.
int tv_compile_ic(const char* source, std::uint32_t pin_count, tv_program** out_program,
                  tv_diagnostic* diagnostics, std::int32_t capacity, std::int32_t* out_count);

// A kernel instance of a program with a master block, no module instances, no
// clip parameter and at most TV_KERNEL_MAX_MEMORY bytes of memory; null
// otherwise or when memory fails. The program must outlive the kernel.
tv_instance* tv_kernel_create(const tv_program* program);
void tv_kernel_free(tv_instance* kernel);
// The error text of the last run or step ("" after success); "null kernel" for null.
const char* tv_kernel_error(const tv_instance* kernel);

// One full run of the master from the data image: inputs (8 values, all 0 when
// null) appear as the input channels, outputs receive the 8 sound channels.
// Outputs are zeroed first and stay zero on failure.
int tv_kernel_run(tv_instance* kernel, const float* inputs, float* outputs);

// Bytes of an IC state buffer for this kernel: memory size + 208; 0 for null.
std::uint64_t tv_ic_state_size(const tv_instance* kernel);

// Advances the IC model held in the state buffer by one instruction: pins go
// into the pin block before it and are read back after it; *changed receives
// the mask of the pins the instruction wrote. A failed step leaves the state
// buffer and the pins unchanged.
int tv_ic_step(tv_instance* kernel, float* pins, std::int32_t pin_count, tv_ic_state* state,
               std::uint64_t state_size, std::uint32_t* changed);

// Fills the summary of a valid state; the memory reference points into the buffer.
int tv_ic_state_info(const tv_instance* kernel, const tv_ic_state* state, std::uint64_t state_size,
                     tv_ic_summary* summary);

// The call chain of a valid state, innermost frame first: the saved position,
// then each call instruction with the frame it was made from. 0 when the chain
// reaches the outermost frame (or the state is halted, with no entries); 1 when
// a frame is damaged or the capacity runs out (the entries so far are kept).
int tv_ic_backtrace(const tv_instance* kernel, const tv_ic_state* state, std::uint64_t state_size,
                    tv_ic_frame* frames, std::int32_t capacity, std::int32_t* count);
