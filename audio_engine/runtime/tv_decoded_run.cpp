// The decoded loop: runs a context on its instance's decoded records. Each
// record ends with its own jump to the next record's code (labels as values,
// a GCC extension). Stack and frame pointers stay in the context, so only the
// record pointer, the register files and the memory are kept in locals.
// Whatever this loop does not take on (a failing check, a budget that cannot
// cover the next record, an unknown opcode) goes to the record loop at that
// instruction with the budget left, and the record loop does the rest of the
// run; so every error is raised there, with its text and its instruction.
#include <cmath>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_builtins.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_decode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_interpreter_ops.h"
#include "audio_engine/runtime/tv_program.h"

// Needs a non-null `decoded` array and a ctx->pc of at most `count`, since neither is tested here.
// The decoder refuses memories under 4 bytes, which keeps `last` below from wrapping. A run leaves
// in one of three ways: a stop that stores the next pc, a failed built-in, or the hand-over at
// `bail`.
void tv_run_decoded(tv_instance* inst, tv_context* ctx, bool master_mode) {
  const tv_decoded_op* const base = inst->decoded;
  const std::uint32_t count = inst->program->instruction_count;
  std::uint8_t* const mem = inst->memory;
  const std::uint32_t mem_size = inst->memory_size;
  const std::uint32_t last = mem_size - 4;
  const std::uint32_t stack_base = ctx->stack_base;
  // Summed in 64 bits so that a stack ending near 2^32 does not wrap to a small limit; the stack
  // checks below widen their sums for the same reason.
  const std::uint64_t stack_end = static_cast<std::uint64_t>(ctx->stack_base) + ctx->stack_size;
  std::int32_t* const I = ctx->i;
  float* const F = ctx->f;
  const tv_decoded_op* op = base + ctx->pc;
  const tv_decoded_op* prev = nullptr;  // the record run last, for the hand-over
  std::uint32_t budget = TV_RUN_BUDGET;

#define TV_SINGLE_LABEL(name) &&k_##name,
#define TV_FUSED_LABEL(name, sign, form, n) &&k_##name##_##form,
#define TV_FORM_LABELS(form, n) TV_DECODED_FLOAT_OPS(TV_FUSED_LABEL, form, n)
  // Indexed by kind, so its order must match tv_decoded_kind. Both expand the same two lists in
  // the same order, and a kind added there without a handler here fails to compile.
  static const void* const kLabels[TV_D_KIND_COUNT] = {
      TV_DECODED_SINGLE_KINDS(TV_SINGLE_LABEL) TV_DECODED_FLOAT_FORMS(TV_FORM_LABELS)};
#undef TV_FORM_LABELS
#undef TV_FUSED_LABEL
#undef TV_SINGLE_LABEL

// Each record first takes the instructions it covers from the run's budget
// (a constant of its kind, so that no load of the record stands between one
// record and the next) and hands over when the budget cannot cover them.
#define TV_BUDGET(n)              \
  do {                            \
    if (budget < (n)) goto bail;  \
    budget -= (n);                \
  } while (0)
// The kind is not range-checked: the array may hold only kinds below TV_D_KIND_COUNT, which is all
// the decoder writes.
#define TV_DISPATCH() goto* kLabels[op->kind]
// `prev` must be taken before `op` moves, because the hand-over works out the last finished
// instruction from it.
#define TV_NEXT_BY(n) \
  do {                \
    prev = op;        \
    op += (n);        \
    TV_DISPATCH();    \
  } while (0)
#define TV_NEXT() TV_NEXT_BY(1)
// The target may be at most `count`, where the final BAIL record stands. The decoder clamps jump
// and call targets to that, and RET clamps its own.
#define TV_JUMP(target)      \
  do {                       \
    prev = op;               \
    op = base + (target);    \
    TV_DISPATCH();           \
  } while (0)
// Ends the run after the record at `op` (a single instruction).
#define TV_STOP()                                                     \
  do {                                                                \
    ctx->pc = static_cast<std::uint32_t>(op - base) + 1;              \
    inst->current_pc = static_cast<std::uint32_t>(op - base);         \
    return;                                                           \
  } while (0)
#define TV_LOADF(address) tv_load_f32(mem + (address))
#define TV_BITS(word) tv_float_bits(static_cast<std::int32_t>(word))

  TV_DISPATCH();

// Reached by dispatch on a BAIL record or by goto from a handler whose check failed. The record
// loop runs the instruction at `op` again from its start, so a handler may only come here before
// it has changed a register, the memory or the stack pointers.
k_BAIL:
bail:
  // Names the last instruction that finished: after a joined record at index 10 covering 3
  // instructions this is 10 + 3 - 1 = 12. When the first record hands over there is no previous
  // one and the value stays as it was.
  if (prev) inst->current_pc = static_cast<std::uint32_t>(prev - base) + prev->n - 1;
  tv_run_records(inst, ctx, master_mode, static_cast<std::uint32_t>(op - base), budget);
  return;

k_NOP:
  TV_BUDGET(1);
  TV_NEXT();
k_HALT:
  TV_BUDGET(1);
  inst->halted = 1;
  TV_STOP();
k_LI:
  TV_BUDGET(1);
  I[op->d] = static_cast<std::int32_t>(op->x);
  TV_NEXT();
k_LF:
  TV_BUDGET(1);
  F[op->d] = TV_BITS(op->x);
  TV_NEXT();
k_MOV:
  TV_BUDGET(1);
  I[op->d] = I[op->a];
  TV_NEXT();
k_FMOV:
  TV_BUDGET(1);
  F[op->d] = F[op->a];
  TV_NEXT();
k_LOAD_ABS:
  TV_BUDGET(1);
  I[op->d] = tv_load_i32(mem + op->x);
  TV_NEXT();
k_LOADF_ABS:
  TV_BUDGET(1);
  F[op->d] = TV_LOADF(op->x);
  TV_NEXT();
k_LOAD_ZERO:
  TV_BUDGET(1);
  I[op->d] = 0;
  TV_NEXT();
k_LOADF_ZERO:
  TV_BUDGET(1);
  F[op->d] = 0.0f;
  TV_NEXT();
k_LOAD_REL:
k_LOADF_REL: {
  TV_BUDGET(1);
  const std::uint32_t from = static_cast<std::uint32_t>(I[op->a]);
  // A null base stays null whatever the offset; plain addition would turn 0xFFFFFFFF + 8 into 7
  // and read low memory. For other bases the unsigned sum wraps on purpose, so an offset of -4 on
  // base 100 gives 96.
  const std::uint32_t address = from == TV_NULL_ADDRESS ? TV_NULL_ADDRESS : from + op->x;
  const bool is_float = op->kind == TV_D_LOADF_REL;
  if (address <= last) {
    if (is_float) {
      F[op->d] = TV_LOADF(address);
    } else {
      I[op->d] = tv_load_i32(mem + address);
    }
  } else if (address == TV_NULL_ADDRESS) {
    if (is_float) {
      F[op->d] = 0.0f;
    } else {
      I[op->d] = 0;
    }
  } else {
    goto bail;
  }
  TV_NEXT();
}
k_STORE_ABS:
  TV_BUDGET(1);
  tv_store_i32(mem + op->x, I[op->b]);
  TV_NEXT();
k_STOREF_ABS:
  TV_BUDGET(1);
  tv_store_f32(mem + op->x, F[op->b]);
  TV_NEXT();
k_STORE_REL:
k_STOREF_REL: {
  TV_BUDGET(1);
  const std::uint32_t from = static_cast<std::uint32_t>(I[op->a]);
  // Same address rule as the relative loads. A null address falls through both branches and the
  // store is skipped, while another address outside memory hands over with nothing written.
  const std::uint32_t address = from == TV_NULL_ADDRESS ? TV_NULL_ADDRESS : from + op->x;
  if (address <= last) {
    if (op->kind == TV_D_STOREF_REL) {
      tv_store_f32(mem + address, F[op->b]);
    } else {
      tv_store_i32(mem + address, I[op->b]);
    }
  } else if (address != TV_NULL_ADDRESS) {
    goto bail;
  }
  TV_NEXT();
}
// Keeps null as null, so an address derived from a null base is still recognised by the loads and
// stores that use it. No bounds check is needed, as memory is not touched.
k_LEA: {
  TV_BUDGET(1);
  const std::uint32_t from = static_cast<std::uint32_t>(I[op->a]);
  I[op->d] = static_cast<std::int32_t>(from == TV_NULL_ADDRESS ? TV_NULL_ADDRESS : from + op->x);
  TV_NEXT();
}
// Both operands are copied before the result is written, so the destination may be the same
// register as either source.
#define TV_INT_OP(name, expr)                  \
  k_##name : {                                 \
    TV_BUDGET(1);                              \
    const std::int32_t a = I[op->a];           \
    const std::int32_t b = I[op->b];           \
    I[op->d] = (expr);                         \
    TV_NEXT();                                 \
  }
#define TV_UNSIGNED(v) static_cast<std::uint32_t>(v)
  // Add, subtract and multiply go through unsigned because signed overflow is undefined in C++;
  // 2147483647 + 1 thus wraps to -2147483648. Shift counts use their low five bits, so a shift by
  // 33 shifts by 1.
  TV_INT_OP(ADD, static_cast<std::int32_t>(TV_UNSIGNED(a) + TV_UNSIGNED(b)))
  TV_INT_OP(SUB, static_cast<std::int32_t>(TV_UNSIGNED(a) - TV_UNSIGNED(b)))
  TV_INT_OP(MUL, static_cast<std::int32_t>(TV_UNSIGNED(a) * TV_UNSIGNED(b)))
  TV_INT_OP(DIV, tv_div(a, b))
  TV_INT_OP(MOD, tv_mod(a, b))
  TV_INT_OP(AND, a & b)
  TV_INT_OP(OR, a | b)
  TV_INT_OP(XOR, a ^ b)
  TV_INT_OP(SHL, static_cast<std::int32_t>(TV_UNSIGNED(a) << (b & 31)))
  TV_INT_OP(SHR, static_cast<std::int32_t>(TV_UNSIGNED(a) >> (b & 31)))
  TV_INT_OP(SAR, a >> (b & 31))
  TV_INT_OP(CMPEQ, a == b)
  TV_INT_OP(CMPNE, a != b)
  TV_INT_OP(CMPLT, a < b)
  TV_INT_OP(CMPLE, a <= b)
  TV_INT_OP(CMPGT, a > b)
  TV_INT_OP(CMPGE, a >= b)
#undef TV_UNSIGNED
#undef TV_INT_OP
#define TV_FLOAT_OP(name, expr)                \
  k_##name : {                                 \
    TV_BUDGET(1);                              \
    const float a = F[op->a];                  \
    const float b = F[op->b];                  \
    F[op->d] = (expr);                         \
    TV_NEXT();                                 \
  }
  TV_FLOAT_OP(ADDF, a + b)
  TV_FLOAT_OP(SUBF, a - b)
  TV_FLOAT_OP(MULF, a * b)
  TV_FLOAT_OP(DIVF, b == 0.0f ? 0.0f : a / b)
  TV_FLOAT_OP(FMOD, tv_fmod_trunc(a, b))
#undef TV_FLOAT_OP
#define TV_COMPARE_OP(name, expr)              \
  k_##name : {                                 \
    TV_BUDGET(1);                              \
    const float a = F[op->a];                  \
    const float b = F[op->b];                  \
    I[op->d] = (expr);                         \
    TV_NEXT();                                 \
  }
  TV_COMPARE_OP(FCMPEQ, a == b)
  TV_COMPARE_OP(FCMPNE, a != b)
  TV_COMPARE_OP(FCMPLT, a < b)
  TV_COMPARE_OP(FCMPLE, a <= b)
  TV_COMPARE_OP(FCMPGT, a > b)
  TV_COMPARE_OP(FCMPGE, a >= b)
#undef TV_COMPARE_OP
k_NEG:
  TV_BUDGET(1);
  // Subtracting from unsigned zero keeps the negation of -2147483648 defined; it yields the same
  // value again.
  I[op->d] = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(I[op->a]));
  TV_NEXT();
k_NOT:
  TV_BUDGET(1);
  I[op->d] = ~I[op->a];
  TV_NEXT();
k_NEGF:
  TV_BUDGET(1);
  F[op->d] = -F[op->a];
  TV_NEXT();
k_I2F:
  F[op->d] = static_cast<float>(I[op->a]);
  TV_NEXT();
k_F2I:
  I[op->d] = tv_f2i(F[op->a]);
  TV_NEXT();
k_JMP:
  TV_BUDGET(1);
  TV_JUMP(op->x);
k_JZ:
  TV_BUDGET(1);
  // A taken jump leaves through the dispatch inside the macro, so the TV_NEXT below runs only when
  // the condition is false.
  if (I[op->a] == 0) TV_JUMP(op->x);
  TV_NEXT();
k_JNZ:
  TV_BUDGET(1);
  if (I[op->a] != 0) TV_JUMP(op->x);
  TV_NEXT();
k_CALL: {
  TV_BUDGET(1);
  const std::uint64_t frame = ctx->sp;
  // Asks for the 136-byte frame plus 128 bytes of room above it: with the stack ending at 1000, a
  // call at sp 736 goes through and one at 737 hands over. Memory has to hold only the frame
  // itself.
  if (stack_end < frame + TV_CALL_FRAME_BYTES + 128 || mem_size < frame + TV_CALL_FRAME_BYTES) goto bail;
  std::uint8_t* at = mem + ctx->sp;
  // Frame layout, which RET reads back at the same offsets: integer registers at 0, float
  // registers at 64, return index at 128, caller's frame pointer at 132.
  std::memcpy(at, I, 64);
  std::memcpy(at + 64, F, 64);
  tv_store_i32(at + 128, static_cast<std::int32_t>(op - base) + 1);
  tv_store_i32(at + 132, static_cast<std::int32_t>(ctx->fp));
  ctx->sp += TV_CALL_FRAME_BYTES;
  // The new frame pointer sits just above the saved frame, which is how RET finds it at fp - 136.
  ctx->fp = ctx->sp;
  TV_JUMP(op->x);
}
k_RET: {
  TV_BUDGET(1);
  const std::uint32_t fp = ctx->fp;
  // A frame pointer at the stack base means no call is open, so returning from the outermost frame
  // ends the run as a halt.
  if (fp <= stack_base) {
    inst->halted = 1;
    TV_STOP();
  }
  // At least one whole frame must lie between the stack base and fp; otherwise fp - 136 would
  // point below the stack or wrap.
  if (fp < static_cast<std::uint64_t>(stack_base) + TV_CALL_FRAME_BYTES || fp > mem_size) goto bail;
  const std::uint8_t* at = mem + (fp - TV_CALL_FRAME_BYTES);
  // Copies 15 registers of 4 bytes, skipping register 0 of each file: integers start at byte 4 and
  // floats at 64 + 4 = 68.
  std::memcpy(I + 1, at + 4, 60);  // i0 and f0 carry the result
  std::memcpy(F + 1, at + 68, 60);
  const std::uint32_t back = static_cast<std::uint32_t>(tv_load_i32(at + 128));
  ctx->sp = fp - TV_CALL_FRAME_BYTES;
  ctx->fp = static_cast<std::uint32_t>(tv_load_i32(at + 132));
  // The return index comes from memory the program can write, so it is clamped here; a negative
  // one reads as a huge unsigned number and lands on the final record.
  TV_JUMP(back < count ? back : count);
}
k_WAIT: {
  TV_BUDGET(1);
  // Waiting is an error for the master, and the record loop is the one that raises it.
  if (master_mode) goto bail;
  const std::int32_t n = I[op->a];
  // A wait below 1 counts as 1, so the wake time is always later than the present frame: at frame
  // 1000, a wait of 0 wakes at 1001. The stop stores the following pc, so the context resumes
  // after the wait.
  ctx->wake = static_cast<std::uint64_t>(inst->frames) + static_cast<std::uint64_t>(n > 1 ? n : 1);
  TV_STOP();
}
k_THIS:
  TV_BUDGET(1);
  I[op->d] = static_cast<std::int32_t>(ctx->this_address);
  TV_NEXT();
k_PUSH:
k_PUSHF: {
  TV_BUDGET(1);
  const std::uint32_t sp = ctx->sp;
  // The stack grows upward and sp names the next free word. The slot has to fit both the context's
  // stack and the memory, and sp moves only after the store.
  if (stack_end < static_cast<std::uint64_t>(sp) + 4 || sp > last) goto bail;
  if (op->kind == TV_D_PUSH) {
    tv_store_i32(mem + sp, I[op->a]);
  } else {
    tv_store_f32(mem + sp, F[op->a]);
  }
  ctx->sp = sp + 4;
  TV_NEXT();
}
k_POP:
k_POPF: {
  TV_BUDGET(1);
  const std::uint32_t sp = ctx->sp;
  // The first test guarantees that sp - 4 cannot wrap before the second one uses it.
  if (sp < static_cast<std::uint64_t>(stack_base) + 4 || sp - 4 > last) goto bail;
  if (op->kind == TV_D_POP) {
    I[op->d] = tv_load_i32(mem + sp - 4);
  } else {
    F[op->d] = tv_load_f32(mem + sp - 4);
  }
  ctx->sp = sp - 4;
  TV_NEXT();
}
k_FPGET:
  TV_BUDGET(1);
  I[op->d] = static_cast<std::int32_t>(ctx->fp);
  TV_NEXT();
k_SVC:
  TV_BUDGET(1);
  // Set before the call so that the instance names this svc while the built-in runs.
  inst->current_pc = static_cast<std::uint32_t>(op - base);
  tv_call_builtin(inst, ctx, op->x);
  // A failed built-in ends the run at once; ctx->pc is left as it was.
  if (inst->failed) return;
  TV_NEXT();
k_LI_SVC:
  TV_BUDGET(2);
  // The register has to be loaded before the call, since built-ins take their arguments from the
  // context's registers. current_pc then names the svc and not the li: for a pair at 20 and 21 it
  // is 21.
  I[op->d] = static_cast<std::int32_t>(op->x);
  inst->current_pc = static_cast<std::uint32_t>(op - base) + 1;
  tv_call_builtin(inst, ctx, op->y);
  if (inst->failed) return;
  TV_NEXT_BY(2);
k_ENTER: {
  TV_BUDGET(1);
  const std::uint32_t top = ctx->fp + op->x;
  if (top > stack_end) goto bail;
  // sp is set from the frame pointer and not moved from its old value, so the frame size in x
  // counts from fp.
  ctx->sp = top;
  TV_NEXT();
}
k_ALOAD:
k_ALOADF:
k_ALOADW:
k_ALOADWF: {
  TV_BUDGET(1);
  const bool wrapped = op->kind == TV_D_ALOADW || op->kind == TV_D_ALOADWF;
  const bool is_float = op->kind == TV_D_ALOADF || op->kind == TV_D_ALOADWF;
  std::uint32_t address = 0;
  // An element that tv_array_address rejects reads as 0, while an accepted one whose address lies
  // outside memory hands over.
  const bool valid = tv_array_address(I[op->a], I[op->b], op->x, wrapped, &address);
  if (valid && address > last) goto bail;
  if (is_float) {
    F[op->d] = valid ? TV_LOADF(address) : 0.0f;
  } else {
    I[op->d] = valid ? tv_load_i32(mem + address) : 0;
  }
  TV_NEXT();
}
k_ASTORE:
k_ASTOREF:
k_ASTOREW:
k_ASTOREWF: {
  TV_BUDGET(1);
  const bool wrapped = op->kind == TV_D_ASTOREW || op->kind == TV_D_ASTOREWF;
  std::uint32_t address = 0;
  // A rejected element skips the store. Unlike in the scalar stores, the value comes from register
  // d, because a and b are taken by the address operands.
  if (tv_array_address(I[op->a], I[op->b], op->x, wrapped, &address)) {
    if (address > last) goto bail;
    if (op->kind == TV_D_ASTORE || op->kind == TV_D_ASTOREW) {
      tv_store_i32(mem + address, I[op->d]);
    } else {
      tv_store_f32(mem + address, F[op->d]);
    }
  }
  TV_NEXT();
}
k_AROWA:
k_AROWW: {
  TV_BUDGET(1);
  std::uint32_t address = TV_NULL_ADDRESS;
  // Rejected rows give the null address, so later loads through it read 0 and stores are skipped.
  // An accepted address is not compared with the memory size here; the access that uses it does
  // that.
  if (!tv_array_address(I[op->a], I[op->b], op->x, op->kind == TV_D_AROWW, &address)) address = TV_NULL_ADDRESS;
  I[op->d] = static_cast<std::int32_t>(address);
  TV_NEXT();
}
k_COPYF: {
  TV_BUDGET(2);
  const float v = TV_LOADF(op->x);
  // The register is written as well as the memory, because later instructions may still read it.
  F[op->d] = v;
  tv_store_f32(mem + op->y, v);
  TV_NEXT_BY(2);
}

// Joined float operations (tv_decode.cpp): the fed operands are written to
// their registers, then the result, then the store when the form has one.
#define TV_FEED_R(reg, word) F[reg]
// The assignment is also the operand's value, so the fed register ends up holding what the
// separate load would have left there.
#define TV_FEED_M(reg, word) (F[reg] = TV_LOADF(word))
#define TV_FEED_C(reg, word) (F[reg] = TV_BITS(word))
// The decoder joins feeds only when a and b are different registers, so feeding one cannot disturb
// the other. The result is written after both, which is right even when d is one of them. For two
// loads from 100 and 104 followed by a subtract, x is 100, y is 104 and r is the first minus the
// second.
#define TV_JOINED(form, name, sign, n, feed_a, word_a, feed_b, word_b, store) \
  k_##name##_##form : {                                                    \
    TV_BUDGET(n);                                                          \
    const float a = feed_a(op->a, word_a);                                 \
    const float b = feed_b(op->b, word_b);                                 \
    const float r = a sign b;                                              \
    F[op->d] = r;                                                          \
    store;                                                                 \
    TV_NEXT_BY(n);                                                         \
  }
// Runs after the operands are read, so storing to the address one was loaded from still computes
// with the old word.
#define TV_STORE_AT(word) tv_store_f32(mem + (word), r)
// The store address is in the first word not used by a feed: x here, y in the forms with one feed.
// The decoder fills the words in that order, so both sides must change together.
#define TV_JOINED_RR_S(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_R, 0, TV_FEED_R, 0, TV_STORE_AT(op->x))
#define TV_JOINED_RM(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_R, 0, TV_FEED_M, op->x, (void)0)
#define TV_JOINED_MR(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_M, op->x, TV_FEED_R, 0, (void)0)
#define TV_JOINED_RC(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_R, 0, TV_FEED_C, op->x, (void)0)
#define TV_JOINED_CR(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_C, op->x, TV_FEED_R, 0, (void)0)
#define TV_JOINED_MM(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_M, op->x, TV_FEED_M, op->y, (void)0)
#define TV_JOINED_MC(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_M, op->x, TV_FEED_C, op->y, (void)0)
#define TV_JOINED_CM(form, name, sign, n) TV_JOINED(form, name, sign, n, TV_FEED_C, op->x, TV_FEED_M, op->y, (void)0)
#define TV_JOINED_RM_S(form, name, sign, n) \
  TV_JOINED(form, name, sign, n, TV_FEED_R, 0, TV_FEED_M, op->x, TV_STORE_AT(op->y))
#define TV_JOINED_MR_S(form, name, sign, n) \
  TV_JOINED(form, name, sign, n, TV_FEED_M, op->x, TV_FEED_R, 0, TV_STORE_AT(op->y))
#define TV_JOINED_RC_S(form, name, sign, n) \
  TV_JOINED(form, name, sign, n, TV_FEED_R, 0, TV_FEED_C, op->x, TV_STORE_AT(op->y))
#define TV_JOINED_CR_S(form, name, sign, n) \
  TV_JOINED(form, name, sign, n, TV_FEED_C, op->x, TV_FEED_R, 0, TV_STORE_AT(op->y))
#define TV_JOINED_FORM(name, sign, form, n) TV_JOINED_##form(form, name, sign, n)
#define TV_JOINED_FORMS(form, n) TV_DECODED_FLOAT_OPS(TV_JOINED_FORM, form, n)
  // Expands to 36 handlers, 12 forms for each of 3 operations, and defines the joined labels that
  // kLabels refers to.
  TV_DECODED_FLOAT_FORMS(TV_JOINED_FORMS)
}

#undef TV_JOINED_FORMS
#undef TV_JOINED_FORM
#undef TV_JOINED_CR_S
#undef TV_JOINED_RC_S
#undef TV_JOINED_MR_S
#undef TV_JOINED_RM_S
#undef TV_JOINED_CM
#undef TV_JOINED_MC
#undef TV_JOINED_MM
#undef TV_JOINED_CR
#undef TV_JOINED_RC
#undef TV_JOINED_MR
#undef TV_JOINED_RM
#undef TV_JOINED_RR_S
#undef TV_STORE_AT
#undef TV_JOINED
#undef TV_FEED_C
#undef TV_FEED_M
#undef TV_FEED_R
#undef TV_BITS
#undef TV_LOADF
#undef TV_STOP
#undef TV_JUMP
#undef TV_NEXT
#undef TV_NEXT_BY
#undef TV_BUDGET
#undef TV_DISPATCH
