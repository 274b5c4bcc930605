// The emitter, the temporary registers, loop fix-ups and the frames of
// functions, modules and the master block.
#include <cstring>

#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {

// One set bit for each temporary register, so the complement of a busy mask, cut with this, leaves
// just the temporaries that are free.
constexpr std::uint32_t kTempMask = (1u << TV_TEMP_REGISTERS) - 1;

// Room in the code and debug buffers for one more instruction (taken from
// the arena and grown as the emitter fills them).
bool HaveRoom(tv_compiler* ctx) {
  // Both buffers are asked for room at the same count, which keeps code[i] and debug[i] describing
  // the same instruction. Each returned pointer is stored at once, since growing may have moved
  // that buffer.
  const std::uint32_t n = ctx->instruction_count;
  auto* code = static_cast<tv_instruction*>(
      tv_arena_room(ctx, ctx->code, sizeof(tv_instruction), n, &ctx->code_capacity, TV_CODE_CAPACITY));
  if (!code) return false;
  ctx->code = code;
  auto* debug = static_cast<tv_debug_record*>(
      tv_arena_room(ctx, ctx->debug, sizeof(tv_debug_record), n, &ctx->debug_capacity, TV_CODE_CAPACITY));
  if (!debug) return false;
  ctx->debug = debug;
  return true;
}

std::uint32_t Alloc(tv_codegen_state* s, std::uint32_t* busy, const char* message) {
  const std::uint32_t free_bits = ~*busy & kTempMask;
  if (!free_bits) {
    tv_error_at(s->ctx, s->line != 0 ? s->line : 1, 1, "%s", message);
    return 0;
  }
  // __builtin_ctz is undefined for 0, so the check for an empty mask has to come first.
  const auto reg = static_cast<std::uint32_t>(__builtin_ctz(free_bits));
  *busy |= 1u << reg;
  return reg;
}

// Drops whatever the previous routine left and sets the defaults of a frame-relative routine. It
// overwrites function, module, master and the addressing fields, so callers must set theirs after
// this call. The loop records need no clearing because tv_loop_push resets their counts.
void ResetRoutineState(tv_codegen_state* s, tv_local* locals, std::int32_t count) {
  s->locals = locals;
  s->local_count = count;
  s->int_busy = 0;
  s->float_busy = 0;
  s->loop_depth = 0;
  s->discard = 0;
  s->module = -1;
  s->function = -1;
  s->master = 0;
  s->module_locals_base = 0;
  s->frame_relative = 1;
}

}  // namespace

// ---- Emitter ----------------------------------------------------------------------

std::uint32_t tv_emit(tv_codegen_state* s, std::uint8_t op, std::uint8_t rd, std::uint8_t ra, std::uint8_t rb,
                      std::int32_t imm, std::uint32_t line) {
  tv_compiler* ctx = s->ctx;
  // The fixed limit is tested before the buffers grow. On either failure nothing is appended and
  // the count stays as it was.
  if (ctx->instruction_count >= TV_CODE_CAPACITY) {
    tv_error_at(ctx, line, 1, "code too large");
    return 0;
  }
  if (!HaveRoom(ctx)) return 0;
  // This index is what callers keep to complete a forward jump with tv_patch.
  const std::uint32_t index = ctx->instruction_count++;
  tv_instruction& ins = ctx->code[index];
  // Clearing the whole record first leaves padding and unassigned fields at zero.
  std::memset(&ins, 0, sizeof ins);
  ins.op = op;
  ins.rd = rd;
  ins.ra = ra;
  ins.rb = rb;
  ins.imm = imm;
  ins.line = line;
  std::memset(&ctx->debug[index], 0, sizeof(tv_debug_record));
  return index;
}

// The index the next emitted instruction will get, which makes it both a jump target for code
// still to come and the boundary of a local's scope.
std::uint32_t tv_here(const tv_codegen_state* s) { return s->ctx->instruction_count; }

// Forward jumps are emitted with imm 0 and completed here once the target, an absolute instruction
// index, is known. An index beyond the emitted code is ignored.
void tv_patch(tv_codegen_state* s, std::uint32_t index, std::uint32_t target) {
  if (index < s->ctx->instruction_count) s->ctx->code[index].imm = static_cast<std::int32_t>(target);
}

// ---- Registers ----------------------------------------------------------------------

std::uint32_t tv_alloc_int(tv_codegen_state* s) { return Alloc(s, &s->int_busy, "ran out of integer registers"); }

std::uint32_t tv_alloc_float(tv_codegen_state* s) { return Alloc(s, &s->float_busy, "ran out of float registers"); }

// Numbers outside the temporary range have no bit in the mask and are ignored, and freeing a free
// register changes nothing.
void tv_free_int(tv_codegen_state* s, std::uint32_t reg) {
  if (reg < TV_TEMP_REGISTERS) s->int_busy &= ~(1u << reg);
}

void tv_free_float(tv_codegen_state* s, std::uint32_t reg) {
  if (reg < TV_TEMP_REGISTERS) s->float_busy &= ~(1u << reg);
}

void tv_free_value(tv_codegen_state* s, tv_value value) {
  if (value.kind == TV_VALUE_FLOAT) {
    tv_free_float(s, value.reg);
  } else {
    tv_free_int(s, value.reg);
  }
}

// Anything that is not a float gets an integer register, the same split tv_free_value uses to give
// it back.
tv_value tv_new_value(tv_codegen_state* s, std::uint32_t kind) {
  return {kind, kind == TV_VALUE_FLOAT ? tv_alloc_float(s) : tv_alloc_int(s)};
}

// ---- Loops ----------------------------------------------------------------------------

int tv_loop_push(tv_codegen_state* s, std::uint32_t line) {
  // After a 0 the caller must leave out its tv_loop_pop, or it would close the enclosing loop
  // instead.
  if (s->loop_depth >= TV_MAX_LOOP_DEPTH) {
    tv_error_at(s->ctx, line, 1, "loops are nested too deeply");
    return 0;
  }
  // Slots are reused by later loops at the same depth, so the counts have to restart at 0.
  tv_loop_fixups& loop = s->loops[s->loop_depth++];
  loop.break_count = 0;
  loop.continue_count = 0;
  return 1;
}

// Call this once both targets are known. A break recorded at instruction 12 of a loop that ends at
// 20 gets imm 20 here.
void tv_loop_pop(tv_codegen_state* s, std::uint32_t continue_target, std::uint32_t break_target) {
  if (s->loop_depth <= 0) return;
  const tv_loop_fixups& loop = s->loops[--s->loop_depth];
  for (std::int32_t i = 0; i < loop.break_count; ++i) tv_patch(s, loop.breaks[i], break_target);
  for (std::int32_t i = 0; i < loop.continue_count; ++i) tv_patch(s, loop.continues[i], continue_target);
}

// ---- Routine frames ---------------------------------------------------------------------

void tv_gen_function(tv_codegen_state* s, std::int32_t function) {
  tv_function_def& fn = s->ctx->functions[function];
  ResetRoutineState(s, fn.locals, fn.local_count);
  s->function = function;
  const std::uint32_t line = fn.line;
  fn.entry = tv_here(s);
  // The frame has to be opened before its address is read into TV_REG_FRAME, which the parameter
  // stores below use as their base.
  tv_emit(s, TV_OP_ENTER, 0, 0, 0, static_cast<std::int32_t>(fn.frame_size), line);
  tv_emit(s, TV_OP_FPGET, TV_REG_FRAME, 0, 0, 0, line);
  // Arguments arrive in i0.. and f0.. by kind; each is stored in its frame slot.
  const std::int32_t params = fn.param_count < fn.local_count ? fn.param_count : fn.local_count;
  // The two kinds are numbered separately: parameters (int, float, int) arrive in i0, f0 and i1.
  std::uint8_t ints = 0;
  std::uint8_t floats = 0;
  for (std::int32_t k = 0; k < params; ++k) {
    const tv_local& p = fn.locals[k];
    // The slot address goes into a fixed register instead of a temporary, because a temporary
    // could overwrite an argument that is not stored yet.
    tv_emit(s, TV_OP_LEA, TV_REG_COUNTER, TV_REG_FRAME, 0, static_cast<std::int32_t>(p.offset), line);
    if (tv_type_is_float(fn.param_types[k])) {
      tv_emit(s, TV_OP_STOREF, 0, TV_REG_COUNTER, floats++, 0, line);
    } else {
      tv_emit(s, TV_OP_STORE, 0, TV_REG_COUNTER, ints++, 0, line);
    }
  }
  // Parameter scopes open only after the last store, when every slot holds its argument.
  for (std::int32_t k = 0; k < params; ++k) fn.locals[k].scope_start = tv_here(s);
  tv_gen_stmt(s, fn.body);
  // Ends a body that runs off its end without a return statement.
  tv_emit(s, TV_OP_RET, 0, 0, 0, 0, line);
  // Closes what no block has closed, such as the parameters, which have no declaration statement
  // in the body.
  for (std::int32_t k = 0; k < fn.local_count; ++k) {
    if (fn.locals[k].scope_end == 0) fn.locals[k].scope_end = tv_here(s);
  }
}

void tv_gen_module(tv_codegen_state* s, std::int32_t module) {
  tv_module_def& m = s->ctx->modules[module];
  ResetRoutineState(s, m.locals, m.local_count);
  s->module = module;
  // Module locals are addressed from locals_base and not from a frame, which is why the ENTER
  // below reserves 0 bytes. This must follow the reset, which sets frame_relative to 1.
  s->frame_relative = 0;
  s->module_locals_base = m.locals_base;
  const std::uint32_t line = m.line;
  m.entry = m.loop = tv_here(s);
  tv_emit(s, TV_OP_ENTER, 0, 0, 0, 0, line);
  tv_gen_stmt(s, m.body);
  // Each pass ends by sleeping one frame and starts again at its enter.
  tv_emit(s, TV_OP_LI, TV_REG_SCRATCH, 0, 0, 1, line);
  tv_emit(s, TV_OP_WAIT, 0, TV_REG_SCRATCH, 0, 0, line);
  tv_emit(s, TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(m.loop), line);
}

void tv_gen_master(tv_codegen_state* s) {
  tv_compiler* ctx = s->ctx;
  ResetRoutineState(s, ctx->master_locals, ctx->master_local_count);
  s->master = 1;
  const std::uint32_t line = ctx->master_line;
  tv_emit(s, TV_OP_ENTER, 0, 0, 0, static_cast<std::int32_t>(ctx->master_frame_size), line);
  tv_emit(s, TV_OP_FPGET, TV_REG_FRAME, 0, 0, 0, line);
  tv_gen_stmt(s, ctx->master_body);
  tv_emit(s, TV_OP_RET, 0, 0, 0, 0, line);
}
