// Stepping an IC model: the model's state lives in a caller-owned buffer, the
// kernel instance is scratch space that each step loads from the buffer, runs
// for exactly one instruction and writes back. A buffer is untrusted between
// calls: its size must match exactly, the context fields that come from the
// program (entry, stack base and size, ...) are never taken from it, and every
// address read from it is bounds-checked before use (by the interpreter while
// stepping, here while walking the call chain).
#include <cmath>
#include <cstddef>
#include <cstring>

#include "audio_engine/ic/tv_ic.h"
#include "audio_engine/ic/tv_ic_internal.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

// The saved master context is the context record as it lies in memory.
static_assert(TV_IC_MEMORY - TV_IC_CONTEXT == sizeof(tv_context));
// SaveState copies the record whole, while the readers fetch single fields by offset, so a moved
// field must stop the build. The offsets add up as 24 + 16 * 4 = 88 for the float registers and 88
// + 64 = 152 for sp.
static_assert(TV_IC_CTX_I == TV_IC_CONTEXT + offsetof(tv_context, i));
static_assert(TV_IC_CTX_F == TV_IC_CONTEXT + offsetof(tv_context, f));
static_assert(TV_IC_CTX_SP == TV_IC_CONTEXT + offsetof(tv_context, sp));
static_assert(TV_IC_CTX_FP == TV_IC_CONTEXT + offsetof(tv_context, fp));
static_assert(TV_IC_CTX_PC == TV_IC_CONTEXT + offsetof(tv_context, pc));
static_assert(TV_IC_CTX_WAKE == TV_IC_CONTEXT + offsetof(tv_context, wake));
static_assert(TV_IC_CTX_ENTRY == TV_IC_CONTEXT + offsetof(tv_context, entry));
static_assert(TV_IC_CTX_LOOP == TV_IC_CONTEXT + offsetof(tv_context, loop));
static_assert(TV_IC_CTX_THIS == TV_IC_CONTEXT + offsetof(tv_context, this_address));
static_assert(TV_IC_CTX_LOCALS == TV_IC_CONTEXT + offsetof(tv_context, locals_base));
static_assert(TV_IC_CTX_STACK_BASE == TV_IC_CONTEXT + offsetof(tv_context, stack_base));
static_assert(TV_IC_CTX_STACK_SIZE == TV_IC_CONTEXT + offsetof(tv_context, stack_size));
static_assert(TV_IC_CTX_FRAME_SIZE == TV_IC_CONTEXT + offsetof(tv_context, frame_size));
static_assert(TV_IC_CTX_ZERO == TV_IC_CONTEXT + offsetof(tv_context, zero));
constexpr std::uint32_t kWakePadding = TV_IC_CTX_PC + 4;  // 4 bytes before the wake frame

// Copies bytes because the buffer may be unaligned. There is no range check, so the caller must
// know that offset + 4 lies inside the buffer.
std::uint32_t Word(const std::uint8_t* buffer, std::uint32_t offset) {
  std::uint32_t value;
  std::memcpy(&value, buffer + offset, 4);
  return value;
}

void PutWord(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t value) {
  std::memcpy(buffer + offset, &value, 4);
}

// The kernel must already be known to be non-null. With 4096 bytes of memory only a size of
// exactly 4304 is accepted, which is what makes the fixed offsets and the image copy fit.
bool SizeMatches(const tv_instance* kernel, std::uint64_t size) {
  return kernel->program && kernel->memory && size == tv_ic_state_size(kernel);
}

// Only the value a successful step writes marks a state as valid.
bool IsValid(const std::uint8_t* buffer) { return Word(buffer, TV_IC_VALID) == 1; }

// The parts of the master context that running changes.
void LoadRunningContext(const std::uint8_t* buffer, tv_context* master) {
  std::memcpy(master->i, buffer + TV_IC_CTX_I, sizeof master->i);
  std::memcpy(master->f, buffer + TV_IC_CTX_F, sizeof master->f);
  // These three are taken as saved, without a check here. Entry, stack base and size, and the
  // other context fields not loaded keep the kernel's own values.
  master->sp = Word(buffer, TV_IC_CTX_SP);
  master->fp = Word(buffer, TV_IC_CTX_FP);
  master->pc = Word(buffer, TV_IC_CTX_PC);
  std::memcpy(&master->wake, buffer + TV_IC_CTX_WAKE, sizeof master->wake);
}

// Memory, the wake frame and the random state are left alone, so a model restarted after a halt
// keeps its variables and begins again at the master's entry.
void RestartMaster(const tv_program* program, tv_context* master) {
  std::memset(master->i, 0, sizeof master->i);
  std::memset(master->f, 0, sizeof master->f);
  master->pc = program->master_entry;
  master->sp = master->stack_base;
  master->fp = master->stack_base;
}

void SaveState(const tv_instance* kernel, std::uint8_t* buffer) {
  PutWord(buffer, TV_IC_VALID, 1);
  PutWord(buffer, TV_IC_RANDOM, kernel->random);
  PutWord(buffer, TV_IC_LAST, kernel->current_pc);
  PutWord(buffer, TV_IC_CHANGED, kernel->changed_pins);
  PutWord(buffer, TV_IC_HALTED, kernel->halted);
  PutWord(buffer, TV_IC_ZERO, 0);
  std::memcpy(buffer + TV_IC_CONTEXT, &kernel->master, sizeof(tv_context));
  // The record copy brings along alignment padding, whose content the language leaves open;
  // zeroing it gives those bytes a defined value.
  PutWord(buffer, kWakePadding, 0);
  PutWord(buffer, TV_IC_CTX_ZERO, 0);
  std::memcpy(buffer + TV_IC_MEMORY, kernel->memory, kernel->memory_size);
}

}  // namespace

std::uint64_t tv_ic_state_size(const tv_instance* kernel) {
  // Widening before the addition keeps the sum from wrapping at 32 bits.
  return kernel ? static_cast<std::uint64_t>(kernel->memory_size) + TV_IC_MEMORY : 0;
}

// Works like a transaction: the kernel is loaded and run, the result is checked, and only then are
// the buffer and the pins written. The kernel's own memory may have changed after a failure, which
// does no harm because the next step reloads it.
int tv_ic_step(tv_instance* kernel, float* pins, std::int32_t pin_count, tv_ic_state* state,
               std::uint64_t state_size, std::uint32_t* changed) {
  if (changed) *changed = 0;
  if (!kernel || !pins || !state || !changed || !SizeMatches(kernel, state_size)) return 1;
  const tv_program* program = kernel->program;
  if (pin_count < 1 || pin_count > static_cast<std::int32_t>(TV_IC_MAX_PINS) ||
      static_cast<std::uint32_t>(pin_count) != program->pin_count) {
    return 1;
  }
  const std::uint32_t pin_bytes = 4u * static_cast<std::uint32_t>(pin_count);
  // The sum is formed in 64 bits, so a large pin_block cannot wrap around and seem to fit.
  if (static_cast<std::uint64_t>(program->pin_block) + pin_bytes > kernel->memory_size) return 1;

  // Failures above this point return without touching the error text, so it still describes the
  // previous run or step.
  tv_ic_clear_error(kernel);
  kernel->halted = 0;
  kernel->changed_pins = 0;
  for (std::int32_t k = 0; k < pin_count; ++k) {
    if (!std::isfinite(pins[k])) {
      tv_instance_set_error(kernel, "IC input is not finite");
      return 1;
    }
  }

  auto* buffer = reinterpret_cast<std::uint8_t*>(state);
  tv_context& master = kernel->master;
  const bool valid = IsValid(buffer);
  if (valid) {
    std::memcpy(kernel->memory, buffer + TV_IC_MEMORY, kernel->memory_size);
    LoadRunningContext(buffer, &master);
    kernel->random = Word(buffer, TV_IC_RANDOM);
  } else {
    // The kernel may still hold another model's values, so a new model gets the data image, a zero
    // wake frame and the fixed seed.
    tv_ic_load_image(kernel);
    master.wake = 0;
    kernel->random = TV_RANDOM_SEED;
  }
  // The buffer still holds the previous step's flags here. After a halt the memory loaded above is
  // kept, and this step executes the first instruction of a new pass.
  if (!valid || Word(buffer, TV_IC_HALTED) != 0) RestartMaster(program, &master);

  std::uint8_t* pin_block = kernel->memory + program->pin_block;
  // Pins are written after the image is loaded; the other order would overwrite them with the
  // saved voltages.
  std::memcpy(pin_block, pins, pin_bytes);
  kernel->single_step = 1;
  tv_run(kernel, &master, TV_RUN_MASTER);
  // Cleared before the failure test, so that no exit path leaves the kernel in single-step mode
  // for a later full run.
  kernel->single_step = 0;
  if (kernel->failed) return 1;

  float after[TV_IC_MAX_PINS];
  std::memcpy(after, pin_block, pin_bytes);
  for (std::int32_t k = 0; k < pin_count; ++k) {
    // Inputs are only tested for being finite, so the limit also applies to pins the instruction
    // left alone: an input of 150 is accepted above, remains in the pin block and fails here,
    // while exactly 100 passes.
    if (!std::isfinite(after[k]) || std::fabs(after[k]) > TV_IC_MAX_VOLTAGE) {
      tv_instance_set_error(kernel, "IC pin voltage is outside the supported range");
      return 1;
    }
  }

  // Nothing can fail from here on, so state, pins and mask change together.
  SaveState(kernel, buffer);
  std::memcpy(pins, after, pin_bytes);
  *changed = kernel->changed_pins;
  return 0;
}

int tv_ic_state_info(const tv_instance* kernel, const tv_ic_state* state, std::uint64_t state_size,
                     tv_ic_summary* summary) {
  if (!kernel || !state || !summary || !SizeMatches(kernel, state_size)) return 1;
  const auto* buffer = reinterpret_cast<const std::uint8_t*>(state);
  if (!IsValid(buffer)) return 1;
  summary->last_instruction = Word(buffer, TV_IC_LAST);
  summary->pc = Word(buffer, TV_IC_CTX_PC);
  summary->sp = Word(buffer, TV_IC_CTX_SP);
  summary->fp = Word(buffer, TV_IC_CTX_FP);
  summary->stack_base = Word(buffer, TV_IC_CTX_STACK_BASE);
  summary->stack_size = Word(buffer, TV_IC_CTX_STACK_SIZE);
  summary->pin_block = kernel->program->pin_block;
  summary->changed_pins = Word(buffer, TV_IC_CHANGED);
  summary->halted = Word(buffer, TV_IC_HALTED);
  std::memcpy(summary->i, buffer + TV_IC_CTX_I, sizeof summary->i);
  std::memcpy(summary->f, buffer + TV_IC_CTX_F, sizeof summary->f);
  // Registers are copied, but memory points into the caller's buffer: it is valid only as long as
  // that buffer and shows the new contents after the next step.
  summary->memory = buffer + TV_IC_MEMORY;
  summary->memory_size = kernel->memory_size;
  return 0;
}

// Walks from the saved fp towards the stack base, reading each caller's position from the call
// frame stored below fp. It works on the buffer alone and does not touch the kernel's memory.
int tv_ic_backtrace(const tv_instance* kernel, const tv_ic_state* state, std::uint64_t state_size,
                    tv_ic_frame* frames, std::int32_t capacity, std::int32_t* count) {
  if (count) *count = 0;
  if (!kernel || !state || !frames || !count || capacity < 1 || !SizeMatches(kernel, state_size)) return 1;
  const auto* buffer = reinterpret_cast<const std::uint8_t*>(state);
  if (!IsValid(buffer)) return 1;
  if (Word(buffer, TV_IC_HALTED) != 0) return 0;
  const tv_program* program = kernel->program;
  // A program without code counts as having no instructions, so the pc test rejects it before the
  // code is read.
  const std::uint32_t instructions = program->code ? program->instruction_count : 0;
  std::uint32_t pc = Word(buffer, TV_IC_CTX_PC);
  if (pc >= instructions) return 1;

  std::uint32_t fp = Word(buffer, TV_IC_CTX_FP);
  std::uint32_t sp = Word(buffer, TV_IC_CTX_SP);
  const std::uint32_t base = Word(buffer, TV_IC_CTX_STACK_BASE);
  const std::uint32_t size = Word(buffer, TV_IC_CTX_STACK_SIZE);
  const std::uint32_t memory_size = kernel->memory_size;
  const std::uint8_t* image = buffer + TV_IC_MEMORY;
  // The order of these tests matters: base <= fp <= sp is established before sp - base is formed,
  // so the subtraction cannot wrap. Keeping fp within the memory size also bounds the reads from
  // the image below.
  while (base <= fp && fp <= memory_size && fp <= sp && sp <= memory_size && sp - base <= size &&
         *count < capacity) {
    frames[*count] = tv_ic_frame{pc, fp, sp};
    ++*count;
    if (fp == base) return 0;
    // Without this much room above the base, the subtraction below could wrap or reach under the
    // stack.
    if (fp - base < TV_CALL_FRAME_BYTES) return 1;
    // The call frame below fp: registers, the return index, the caller's fp.
    const std::uint32_t frame = fp - TV_CALL_FRAME_BYTES;
    const std::uint32_t ret = Word(image, frame + 128);
    const std::uint32_t caller_fp = Word(image, frame + 132);
    // The return index names the instruction after the call, so ret - 1 must be a call; ret may
    // equal the instruction count when the call is the last one. The caller's fp must lie between
    // the base and the start of the call frame. As it is strictly below fp, the walk always ends,
    // even on a damaged chain.
    if (ret == 0 || ret > instructions || program->code[ret - 1].op != TV_OP_CALL || caller_fp >= fp ||
        caller_fp > frame || caller_fp < base) {
      return 1;
    }
    pc = ret - 1;
    // The caller's stack ended where the call frame begins.
    sp = frame;
    fp = caller_fp;
  }
  // Reached when a frame fails the range tests or the capacity is used up. A chain that exactly
  // fills the capacity still succeeds, because the outermost frame returns inside the loop.
  return 1;
}
