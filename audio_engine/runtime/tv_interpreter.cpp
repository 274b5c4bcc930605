// The bytecode interpreter: one dispatch loop over 16-byte records. The loop is
// built twice: a lean form and a watched form that also updates probes and
// stops after one instruction when single-stepping, so the lean path carries
// neither check; the lean form also jumps from the end of each instruction
// straight to the next one's code (labels as values, a GCC extension).
// Registers live in the context; the program counter, stack and frame
// pointers live in locals while running. An instance with a decoded program
// (tv_decode.h) renders on the decoded loop, which hands the rest of a run to
// the lean form wherever it stops short.
#include <cassert>
#include <cmath>
#include <cstring>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_builtins.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_decode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_interpreter_ops.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

[[gnu::cold, gnu::noinline]] void Fail(tv_instance* inst, const char* text) {
  tv_instance_set_error(inst, "%s", text);
}

[[gnu::cold, gnu::noinline]] void FailRange(tv_instance* inst, std::uint32_t pc, const char* what,
                                            std::uint32_t address) {
  inst->current_pc = pc;
  tv_instance_range_error(inst, what, address);
}

void UpdateProbe(tv_instance* inst, const tv_context* ctx, std::uint32_t index) {
  const tv_program* prog = inst->program;
  const tv_debug_record& debug = prog->debug[index];
  tv_probe& probe = inst->probes[index];
  if (debug.text_length == 0 || probe.enabled == 0 || inst->failed) return;
  // The code generator only records registers 0..15 for a probe.
  assert(debug.probe_reg < 16 && "a probe names a register past the sixteen");
  const std::uint32_t reg = debug.probe_reg;
  float value;
  switch (debug.probe_kind) {
    case TV_PROBE_INT_REG:
      value = static_cast<float>(ctx->i[reg]);
      break;
    case TV_PROBE_FLOAT_REG:
      value = ctx->f[reg];
      break;
    case TV_PROBE_INT_MEM:
    case TV_PROBE_FLOAT_MEM: {
      const std::uint32_t address = static_cast<std::uint32_t>(ctx->i[reg]);
      if (address > inst->memory_size - 4) return;
      value = debug.probe_kind == TV_PROBE_INT_MEM ? static_cast<float>(tv_load_i32(inst->memory + address))
                                                   : tv_load_f32(inst->memory + address);
      break;
    }
    default:
      return;
  }
  probe.value = value;
  if (++inst->probe_seq == 0) inst->probe_seq = 1;
  probe.seq = inst->probe_seq;
}

// Address of a scalar memory access: absolute without a base register, null
// when the base holds the null address, else base + offset (wrapping).
inline std::uint32_t EffectiveAddress(const tv_instruction& ins, std::int32_t base_value) {
  if (ins.ra == TV_NO_BASE) return static_cast<std::uint32_t>(ins.imm);
  const std::uint32_t base = static_cast<std::uint32_t>(base_value);
  return base == TV_NULL_ADDRESS ? TV_NULL_ADDRESS : base + static_cast<std::uint32_t>(ins.imm);
}

// Every opcode in number order: the lean loop's jump table is built from this
// list, so its order is checked against the opcode numbers below.
#define TV_OPCODES(X) X(NOP) X(HALT) X(LI) X(LF) X(MOV) X(FMOV) X(LOAD) X(STORE) X(LOADF) X(STOREF) X(LEA) X(ADD) \
  X(SUB) X(MUL) X(DIV) X(MOD) X(AND) X(OR) X(XOR) X(SHL) X(SHR) X(SAR) X(NEG) X(NOT) X(ADDF) X(SUBF) X(MULF) X(DIVF) \
  X(FMOD) X(NEGF) X(I2F) X(F2I) X(CMPEQ) X(CMPNE) X(CMPLT) X(CMPLE) X(CMPGT) X(CMPGE) X(FCMPEQ) X(FCMPNE) X(FCMPLT) \
  X(FCMPLE) X(FCMPGT) X(FCMPGE) X(JMP) X(JZ) X(JNZ) X(CALL) X(RET) X(WAIT) X(THIS) X(PUSH) X(POP) X(FPGET) X(SVC) \
  X(ENTER) X(ALOAD) X(ALOADF) X(ALOADW) X(ALOADWF) X(ASTORE) X(ASTOREF) X(ASTOREW) X(ASTOREWF) X(AROWA) X(AROWW) \
  X(PUSHF) X(POPF)

#define TV_OPCODE_ENUM(name) TV_OP_##name,
constexpr tv_opcode kOpcodeOrder[] = {TV_OPCODES(TV_OPCODE_ENUM)};
#undef TV_OPCODE_ENUM

constexpr bool OpcodesInNumberOrder() {
  if (sizeof kOpcodeOrder / sizeof kOpcodeOrder[0] != TV_OPCODE_COUNT) return false;
  for (std::uint32_t k = 0; k < TV_OPCODE_COUNT; ++k) {
    if (kOpcodeOrder[k] != k) return false;
  }
  return true;
}
static_assert(OpcodesInNumberOrder(), "the opcode list must name every opcode in number order");

// The record loop, from the context's state at instruction `pc` with
// `budget` instructions left of this run; tv_run has checked the program
// counter and the error flag.
template <bool kWatch>
void Run(tv_instance* inst, tv_context* ctx, bool master_mode, bool single_step, std::uint32_t pc,
         std::uint32_t budget) {
  const tv_program* prog = inst->program;
  const tv_instruction* const code = prog->code;
  const std::uint32_t count = code ? prog->instruction_count : 0;
  std::uint8_t* const mem = inst->memory;
  const std::uint32_t mem_size = inst->memory_size;
  const std::uint32_t last = mem_size - 4;  // highest address a word fits at (memory is >= 4096 bytes)
  const std::uint32_t stack_base = ctx->stack_base;
  const std::uint64_t stack_end = static_cast<std::uint64_t>(ctx->stack_base) + ctx->stack_size;
  const bool probes = kWatch && inst->probes && prog->debug;
  std::int32_t* const I = ctx->i;
  float* const F = ctx->f;
  std::uint32_t sp = ctx->sp;
  std::uint32_t fp = ctx->fp;
  std::uint32_t current = inst->current_pc;
  const tv_instruction* ins = nullptr;
  std::uint32_t rd = 0;
  std::uint32_t ra = 0;
  std::uint32_t rb = 0;
  [[maybe_unused]] bool ending = false;
  [[maybe_unused]] bool skip_probe = false;
  // The lean loop jumps from the end of each instruction straight to the
  // next one's code through this table (one indirect jump per instruction
  // site, which the processor predicts far better than a single shared
  // switch); the watched loop goes round the switch for its per-instruction
  // bookkeeping.
#define TV_OPCODE_LABEL(name) &&op_##name,
  static const void* const kLabels[TV_OPCODE_COUNT] = {TV_OPCODES(TV_OPCODE_LABEL)};
#undef TV_OPCODE_LABEL


// Ends the run after this instruction (its probe still updates when watched).
// (Used directly inside the switch: `break` leaves the switch.)
#define TV_END_RUN()          \
  {                           \
    if constexpr (kWatch) {   \
      ending = true;          \
      break;                  \
    } else {                  \
      goto stop;              \
    }                         \
  }
#define TV_FAIL(text)         \
  do {                        \
    inst->current_pc = current; \
    Fail(inst, text);         \
    goto fail;                \
  } while (0)
#define TV_FAIL_RANGE(what, address)            \
  do {                                          \
    FailRange(inst, current, what, address);    \
    goto fail;                                  \
  } while (0)
// Starts an instruction: the run's budget, the program counter's range, then
// the record and its registers. The code generator and the assembler only
// write registers 0..15, and TV_NO_BASE in ra for an absolute address: ra
// keeps its mask so that it still names a register there.
#define TV_FETCH()                                                                 \
  do {                                                                             \
    if (budget == 0) TV_FAIL("runaway module (missing wait)");                     \
    --budget;                                                                      \
    if (pc >= count) TV_FAIL("program counter walked off the end");                \
    current = pc;                                                                  \
    ins = &code[pc++];                                                             \
    assert(ins->rd < 16 && ins->rb < 16 && (ins->ra < 16 || ins->ra == TV_NO_BASE) && \
           "an instruction names a register past the sixteen");                     \
    rd = ins->rd;                                                                  \
    ra = ins->ra & 15u;                                                            \
    rb = ins->rb;                                                                  \
  } while (0)
// An instruction's entry: its case in the switch and its label in the table.
#define TV_CASE(name) \
  case TV_OP_##name:  \
  op_##name:
// Ends an instruction: the watched loop leaves the switch for its
// bookkeeping; the lean loop fetches the next instruction and jumps to it.
#define TV_NEXT()                                       \
  {                                                     \
    if constexpr (kWatch) {                             \
      break;                                            \
    } else {                                            \
      TV_FETCH();                                       \
      if (ins->op >= TV_OPCODE_COUNT) goto op_unknown;  \
      goto* kLabels[ins->op];                           \
    }                                                   \
  }

  for (;;) {
    ending = false;
    skip_probe = false;
    TV_FETCH();
    switch (ins->op) {
      TV_CASE(NOP)
        TV_NEXT();
      TV_CASE(HALT)
        inst->halted = 1;
        TV_END_RUN();
      TV_CASE(LI)
        I[rd] = ins->imm;
        TV_NEXT();
      TV_CASE(LF)
        F[rd] = tv_float_bits(ins->imm);
        TV_NEXT();
      TV_CASE(MOV)
        I[rd] = I[ra];
        TV_NEXT();
      TV_CASE(FMOV)
        F[rd] = F[ra];
        TV_NEXT();
      TV_CASE(LOAD) {
        const std::uint32_t address = EffectiveAddress(*ins, I[ra]);
        if (address <= last) {
          I[rd] = tv_load_i32(mem + address);
        } else {
          I[rd] = 0;
          if (address != TV_NULL_ADDRESS) TV_FAIL_RANGE("int load", address);
        }
        TV_NEXT();
      }
      TV_CASE(LOADF) {
        const std::uint32_t address = EffectiveAddress(*ins, I[ra]);
        if (address <= last) {
          F[rd] = tv_load_f32(mem + address);
        } else {
          F[rd] = 0.0f;
          if (address != TV_NULL_ADDRESS) TV_FAIL_RANGE("float load", address);
        }
        TV_NEXT();
      }
      TV_CASE(STORE)
      TV_CASE(STOREF) {
        const std::uint32_t address = EffectiveAddress(*ins, I[ra]);
        if (address <= last) {
          // Integer and float registers are both 4-byte words: store the bits.
          std::memcpy(mem + address, ins->op == TV_OP_STORE ? static_cast<const void*>(&I[rb]) : &F[rb], 4);
          if constexpr (kWatch) {
            if (single_step) tv_mark_pin(inst, address);
          }
        } else if (address != TV_NULL_ADDRESS) {
          TV_FAIL_RANGE("memory store", address);
        }
        TV_NEXT();
      }
      TV_CASE(LEA) {
        const std::uint32_t base = static_cast<std::uint32_t>(I[ra]);
        I[rd] = static_cast<std::int32_t>(base == TV_NULL_ADDRESS ? TV_NULL_ADDRESS
                                                                  : base + static_cast<std::uint32_t>(ins->imm));
        TV_NEXT();
      }
      TV_CASE(ADD)
        I[rd] = static_cast<std::int32_t>(static_cast<std::uint32_t>(I[ra]) + static_cast<std::uint32_t>(I[rb]));
        TV_NEXT();
      TV_CASE(SUB)
        I[rd] = static_cast<std::int32_t>(static_cast<std::uint32_t>(I[ra]) - static_cast<std::uint32_t>(I[rb]));
        TV_NEXT();
      TV_CASE(MUL)
        I[rd] = static_cast<std::int32_t>(static_cast<std::uint32_t>(I[ra]) * static_cast<std::uint32_t>(I[rb]));
        TV_NEXT();
      TV_CASE(DIV)
        I[rd] = tv_div(I[ra], I[rb]);
        TV_NEXT();
      TV_CASE(MOD)
        I[rd] = tv_mod(I[ra], I[rb]);
        TV_NEXT();
      TV_CASE(AND)
        I[rd] = I[ra] & I[rb];
        TV_NEXT();
      TV_CASE(OR)
        I[rd] = I[ra] | I[rb];
        TV_NEXT();
      TV_CASE(XOR)
        I[rd] = I[ra] ^ I[rb];
        TV_NEXT();
      TV_CASE(SHL)
        I[rd] = static_cast<std::int32_t>(static_cast<std::uint32_t>(I[ra]) << (I[rb] & 31));
        TV_NEXT();
      TV_CASE(SHR)
        I[rd] = static_cast<std::int32_t>(static_cast<std::uint32_t>(I[ra]) >> (I[rb] & 31));
        TV_NEXT();
      TV_CASE(SAR)
        I[rd] = I[ra] >> (I[rb] & 31);
        TV_NEXT();
      TV_CASE(NEG)
        I[rd] = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(I[ra]));
        TV_NEXT();
      TV_CASE(NOT)
        I[rd] = ~I[ra];
        TV_NEXT();
      TV_CASE(ADDF)
        F[rd] = F[ra] + F[rb];
        TV_NEXT();
      TV_CASE(SUBF)
        F[rd] = F[ra] - F[rb];
        TV_NEXT();
      TV_CASE(MULF)
        F[rd] = F[ra] * F[rb];
        TV_NEXT();
      TV_CASE(DIVF)
        F[rd] = F[rb] == 0.0f ? 0.0f : F[ra] / F[rb];
        TV_NEXT();
      TV_CASE(FMOD) {
        F[rd] = tv_fmod_trunc(F[ra], F[rb]);
        TV_NEXT();
      }
      TV_CASE(NEGF)
        F[rd] = -F[ra];
        TV_NEXT();
      TV_CASE(I2F)
        F[rd] = static_cast<float>(I[ra]);
        TV_NEXT();
      TV_CASE(F2I)
        I[rd] = tv_f2i(F[ra]);
        TV_NEXT();
      TV_CASE(CMPEQ)
        I[rd] = I[ra] == I[rb];
        TV_NEXT();
      TV_CASE(CMPNE)
        I[rd] = I[ra] != I[rb];
        TV_NEXT();
      TV_CASE(CMPLT)
        I[rd] = I[ra] < I[rb];
        TV_NEXT();
      TV_CASE(CMPLE)
        I[rd] = I[ra] <= I[rb];
        TV_NEXT();
      TV_CASE(CMPGT)
        I[rd] = I[ra] > I[rb];
        TV_NEXT();
      TV_CASE(CMPGE)
        I[rd] = I[ra] >= I[rb];
        TV_NEXT();
      TV_CASE(FCMPEQ)
        I[rd] = F[ra] == F[rb];
        TV_NEXT();
      TV_CASE(FCMPNE)
        I[rd] = F[ra] != F[rb];
        TV_NEXT();
      TV_CASE(FCMPLT)
        I[rd] = F[ra] < F[rb];
        TV_NEXT();
      TV_CASE(FCMPLE)
        I[rd] = F[ra] <= F[rb];
        TV_NEXT();
      TV_CASE(FCMPGT)
        I[rd] = F[ra] > F[rb];
        TV_NEXT();
      TV_CASE(FCMPGE)
        I[rd] = F[ra] >= F[rb];
        TV_NEXT();
      TV_CASE(JMP)
        pc = static_cast<std::uint32_t>(ins->imm);
        TV_NEXT();
      TV_CASE(JZ)
        if (I[ra] == 0) pc = static_cast<std::uint32_t>(ins->imm);
        TV_NEXT();
      TV_CASE(JNZ)
        if (I[ra] != 0) pc = static_cast<std::uint32_t>(ins->imm);
        TV_NEXT();
      TV_CASE(CALL) {
        // Checked in 64 bits so that a stack pointer near the top of the
        // address range cannot wrap past the checks.
        const std::uint64_t frame = sp;
        if (stack_end < frame + TV_CALL_FRAME_BYTES + 128 || mem_size < frame + TV_CALL_FRAME_BYTES) {
          TV_FAIL("call stack overflow");
        }
        std::uint8_t* at = mem + sp;
        std::memcpy(at, I, 64);
        std::memcpy(at + 64, F, 64);
        tv_store_i32(at + 128, static_cast<std::int32_t>(pc));
        tv_store_i32(at + 132, static_cast<std::int32_t>(fp));
        sp += TV_CALL_FRAME_BYTES;
        fp = sp;
        pc = static_cast<std::uint32_t>(ins->imm);
        TV_NEXT();
      }
      TV_CASE(RET) {
        if (fp <= stack_base) {
          inst->halted = 1;
          TV_END_RUN();
        }
        if (fp < static_cast<std::uint64_t>(stack_base) + TV_CALL_FRAME_BYTES || fp > mem_size) {
          TV_FAIL("return with a damaged stack");
        }
        const std::uint8_t* at = mem + (fp - TV_CALL_FRAME_BYTES);
        std::memcpy(I + 1, at + 4, 60);  // i0 and f0 carry the result
        std::memcpy(F + 1, at + 68, 60);
        pc = static_cast<std::uint32_t>(tv_load_i32(at + 128));
        sp = fp - TV_CALL_FRAME_BYTES;
        fp = static_cast<std::uint32_t>(tv_load_i32(at + 132));
        TV_NEXT();
      }
      TV_CASE(WAIT) {
        if (master_mode) TV_FAIL("wait from master");
        const std::int32_t n = I[ra];
        ctx->wake = static_cast<std::uint64_t>(inst->frames) + static_cast<std::uint64_t>(n > 1 ? n : 1);
        TV_END_RUN();
      }
      TV_CASE(THIS)
        I[rd] = static_cast<std::int32_t>(ctx->this_address);
        TV_NEXT();
      TV_CASE(PUSH)
      TV_CASE(PUSHF) {
        if (stack_end < static_cast<std::uint64_t>(sp) + 4) TV_FAIL("call stack overflow");
        if (sp > last) TV_FAIL_RANGE("memory store", sp);
        if (ins->op == TV_OP_PUSH) {
          tv_store_i32(mem + sp, I[ra]);
        } else {
          tv_store_f32(mem + sp, F[ra]);
        }
        if constexpr (kWatch) {
          if (single_step) tv_mark_pin(inst, sp);
        }
        sp += 4;
        TV_NEXT();
      }
      TV_CASE(POP)
      TV_CASE(POPF) {
        if (sp < static_cast<std::uint64_t>(stack_base) + 4) TV_FAIL("call stack underflow");
        sp -= 4;
        const bool fits = sp <= last;
        if (ins->op == TV_OP_POP) {
          I[rd] = fits ? tv_load_i32(mem + sp) : 0;
          if (!fits) TV_FAIL_RANGE("int load", sp);
        } else {
          F[rd] = fits ? tv_load_f32(mem + sp) : 0.0f;
          if (!fits) TV_FAIL_RANGE("float load", sp);
        }
        TV_NEXT();
      }
      TV_CASE(FPGET)
        I[rd] = static_cast<std::int32_t>(fp);
        TV_NEXT();
      TV_CASE(SVC)
        ctx->sp = sp;
        ctx->fp = fp;
        inst->current_pc = current;
        tv_call_builtin(inst, ctx, static_cast<std::uint32_t>(ins->imm));
        if (inst->failed) goto fail;
        TV_NEXT();
      TV_CASE(ENTER) {
        const std::uint32_t top = fp + static_cast<std::uint32_t>(ins->imm);
        if (top > stack_end) TV_FAIL("frame overflow");
        sp = top;
        TV_NEXT();
      }
      TV_CASE(ALOAD)
      TV_CASE(ALOADW)
      TV_CASE(ALOADF)
      TV_CASE(ALOADWF) {
        const bool wrapped = ins->op == TV_OP_ALOADW || ins->op == TV_OP_ALOADWF;
        const bool is_float = ins->op == TV_OP_ALOADF || ins->op == TV_OP_ALOADWF;
        std::uint32_t address = 0;
        if (!tv_array_address(I[ra], I[rb], static_cast<std::uint32_t>(ins->imm), wrapped, &address)) {
          if (is_float) {
            F[rd] = 0.0f;
          } else {
            I[rd] = 0;
          }
          TV_NEXT();
        }
        const bool fits = address <= last;
        if (is_float) {
          F[rd] = fits ? tv_load_f32(mem + address) : 0.0f;
          if (!fits) TV_FAIL_RANGE("float load", address);
        } else {
          I[rd] = fits ? tv_load_i32(mem + address) : 0;
          if (!fits) TV_FAIL_RANGE("int load", address);
        }
        TV_NEXT();
      }
      TV_CASE(ASTORE)
      TV_CASE(ASTOREW)
      TV_CASE(ASTOREF)
      TV_CASE(ASTOREWF) {
        const bool wrapped = ins->op == TV_OP_ASTOREW || ins->op == TV_OP_ASTOREWF;
        std::uint32_t address = 0;
        if (!tv_array_address(I[ra], I[rb], static_cast<std::uint32_t>(ins->imm), wrapped, &address)) {
          skip_probe = true;
          TV_NEXT();
        }
        if (address > last) TV_FAIL_RANGE("memory store", address);
        if (ins->op == TV_OP_ASTORE || ins->op == TV_OP_ASTOREW) {
          tv_store_i32(mem + address, I[rd]);
        } else {
          tv_store_f32(mem + address, F[rd]);
        }
        if constexpr (kWatch) {
          if (single_step) tv_mark_pin(inst, address);
        }
        TV_NEXT();
      }
      TV_CASE(AROWA)
      TV_CASE(AROWW) {
        std::uint32_t address = TV_NULL_ADDRESS;
        if (!tv_array_address(I[ra], I[rb], static_cast<std::uint32_t>(ins->imm), ins->op == TV_OP_AROWW, &address)) {
          address = TV_NULL_ADDRESS;
        }
        I[rd] = static_cast<std::int32_t>(address);
        TV_NEXT();
      }
      default:
      [[maybe_unused]] op_unknown:
        TV_FAIL("unknown opcode");
    }
    if constexpr (kWatch) {
      if (single_step) ending = true;
      if (probes && ins->probe && !skip_probe) UpdateProbe(inst, ctx, current);
      if (ending) goto stop;
    }
  }

stop:
  ctx->pc = pc;
  ctx->sp = sp;
  ctx->fp = fp;
  inst->current_pc = current;
  return;
fail:
  ctx->sp = sp;
  ctx->fp = fp;
  inst->current_pc = current;
#undef TV_END_RUN
#undef TV_FAIL
#undef TV_FAIL_RANGE
#undef TV_FETCH
#undef TV_CASE
#undef TV_NEXT
}

#undef TV_OPCODES

}  // namespace

void tv_run(tv_instance* instance, tv_context* context, std::uint32_t mode) {
  if (!instance || !context || !instance->program || !instance->memory) return;
  const tv_program* prog = instance->program;
  if (!prog->code || context->pc >= prog->instruction_count) {
    Fail(instance, "invalid program counter");
    return;
  }
  if (instance->failed) return;
  const bool single_step = instance->single_step != 0 || mode == TV_RUN_SINGLE_STEP;
  const bool master_mode = mode != TV_RUN_RESUMABLE;
  if (single_step || (instance->probes && prog->debug)) {
    Run<true>(instance, context, master_mode, single_step, context->pc, TV_RUN_BUDGET);
  } else if (instance->decoded) {
    tv_run_decoded(instance, context, master_mode);
  } else {
    Run<false>(instance, context, master_mode, false, context->pc, TV_RUN_BUDGET);
  }
}

void tv_run_records(tv_instance* instance, tv_context* context, bool master_mode, std::uint32_t pc,
                    std::uint32_t budget) {
  Run<false>(instance, context, master_mode, false, pc, budget);
}

void tv_run_master(tv_instance* instance) {
  if (!instance || !instance->program) return;
  const tv_program* prog = instance->program;
  tv_context& m = instance->master;
  std::memset(m.i, 0, sizeof m.i);
  std::memset(m.f, 0, sizeof m.f);
  m.pc = prog->master_entry;
  m.sp = m.stack_base;
  m.fp = m.stack_base;
  tv_run(instance, &m, TV_RUN_MASTER);
}
