// The decoder: bytecode records into the decoded records that the decoded
// loop runs. Each index gets the record of its own instruction; then runs of
// float arithmetic starting there are joined when every step of the run is
// one that cannot fail (a word at an absolute address inside memory, a
// constant, register arithmetic) and the run ends in no jump, so the joined
// record does exactly what its instructions do, in the same order.
#include "audio_engine/runtime/tv_decode.h"

#include <cstdlib>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

constexpr std::uint32_t kRegisters = 16;

bool RegistersValid(const tv_instruction& ins) {
  return ins.rd < kRegisters && ins.rb < kRegisters && (ins.ra < kRegisters || ins.ra == TV_NO_BASE);
}

tv_decoded_op Op(std::uint16_t kind, const tv_instruction& ins) {
  tv_decoded_op op{};
  op.kind = kind;
  op.n = 1;
  op.d = ins.rd;
  op.a = ins.ra & 15u;
  op.b = ins.rb;
  op.x = static_cast<std::uint32_t>(ins.imm);
  return op;
}

// A target past the code lands on the hand-over record at `count`.
std::uint32_t Target(std::int32_t imm, std::uint32_t count) {
  const std::uint32_t target = static_cast<std::uint32_t>(imm);
  return target < count ? target : count;
}

// An absolute scalar access: its record when the address is inside memory,
// `null_kind` for the null address, a hand-over otherwise.
tv_decoded_op Absolute(const tv_instruction& ins, std::uint16_t kind, std::uint16_t null_kind, std::uint32_t last) {
  const std::uint32_t address = static_cast<std::uint32_t>(ins.imm);
  if (address <= last) return Op(kind, ins);
  if (address == TV_NULL_ADDRESS) return Op(null_kind, ins);
  return Op(TV_D_BAIL, ins);
}

tv_decoded_op Single(const tv_instruction& ins, std::uint32_t index, std::uint32_t count, std::uint32_t last) {
  if (!RegistersValid(ins)) return Op(TV_D_BAIL, ins);
  const bool absolute = ins.ra == TV_NO_BASE;
  switch (ins.op) {
    case TV_OP_LOAD:
      return absolute ? Absolute(ins, TV_D_LOAD_ABS, TV_D_LOAD_ZERO, last) : Op(TV_D_LOAD_REL, ins);
    case TV_OP_LOADF:
      return absolute ? Absolute(ins, TV_D_LOADF_ABS, TV_D_LOADF_ZERO, last) : Op(TV_D_LOADF_REL, ins);
    case TV_OP_STORE:
      return absolute ? Absolute(ins, TV_D_STORE_ABS, TV_D_NOP, last) : Op(TV_D_STORE_REL, ins);
    case TV_OP_STOREF:
      return absolute ? Absolute(ins, TV_D_STOREF_ABS, TV_D_NOP, last) : Op(TV_D_STOREF_REL, ins);
    case TV_OP_JMP:
    case TV_OP_JZ:
    case TV_OP_JNZ:
    case TV_OP_CALL: {
      tv_decoded_op op = Op(ins.op == TV_OP_JMP ? TV_D_JMP
                            : ins.op == TV_OP_JZ ? TV_D_JZ
                            : ins.op == TV_OP_JNZ ? TV_D_JNZ
                                                  : TV_D_CALL,
                            ins);
      op.x = Target(ins.imm, count);
      return op;
    }
    case TV_OP_SVC: {
      tv_decoded_op op = Op(TV_D_SVC, ins);
      op.y = index;
      return op;
    }
    default:
      break;
  }
  // Opcodes whose decoded kind is their own, in the same order.
  static constexpr std::uint16_t kPlain[TV_OPCODE_COUNT] = {
      TV_D_NOP,    TV_D_HALT,   TV_D_LI,      TV_D_LF,     TV_D_MOV,     TV_D_FMOV,    TV_D_BAIL,   TV_D_BAIL,
      TV_D_BAIL,   TV_D_BAIL,   TV_D_LEA,     TV_D_ADD,    TV_D_SUB,     TV_D_MUL,     TV_D_DIV,    TV_D_MOD,
      TV_D_AND,    TV_D_OR,     TV_D_XOR,     TV_D_SHL,    TV_D_SHR,     TV_D_SAR,     TV_D_NEG,    TV_D_NOT,
      TV_D_ADDF,   TV_D_SUBF,   TV_D_MULF,    TV_D_DIVF,   TV_D_FMOD,    TV_D_NEGF,    TV_D_I2F,    TV_D_F2I,
      TV_D_CMPEQ,  TV_D_CMPNE,  TV_D_CMPLT,   TV_D_CMPLE,  TV_D_CMPGT,   TV_D_CMPGE,   TV_D_FCMPEQ, TV_D_FCMPNE,
      TV_D_FCMPLT, TV_D_FCMPLE, TV_D_FCMPGT,  TV_D_FCMPGE, TV_D_BAIL,    TV_D_BAIL,    TV_D_BAIL,   TV_D_BAIL,
      TV_D_RET,    TV_D_WAIT,   TV_D_THIS,    TV_D_PUSH,   TV_D_POP,     TV_D_FPGET,   TV_D_BAIL,   TV_D_ENTER,
      TV_D_ALOAD,  TV_D_ALOADF, TV_D_ALOADW,  TV_D_ALOADWF, TV_D_ASTORE, TV_D_ASTOREF, TV_D_ASTOREW, TV_D_ASTOREWF,
      TV_D_AROWA,  TV_D_AROWW,  TV_D_PUSHF,   TV_D_POPF,
  };
  return Op(ins.op < TV_OPCODE_COUNT ? kPlain[ins.op] : static_cast<std::uint16_t>(TV_D_BAIL), ins);
}

// Where an operand of a joined float operation comes from.
enum Source { kRegister, kMemory, kConstant };

// A float load or constant that a joined record can take in: `loadf` from
// an absolute address inside memory, or `lf`.
bool FloatFeed(const tv_instruction& ins, std::uint32_t last, Source* source) {
  if (!RegistersValid(ins)) return false;
  if (ins.op == TV_OP_LF) {
    *source = kConstant;
    return true;
  }
  if (ins.op == TV_OP_LOADF && ins.ra == TV_NO_BASE && static_cast<std::uint32_t>(ins.imm) <= last) {
    *source = kMemory;
    return true;
  }
  return false;
}

// The joined kind of an operation (0 add, 1 sub, 2 mul) in a form.
#define TV_DECODED_FORM_KINDS(form, n) \
  constexpr std::uint16_t k##form[3] = {TV_D_ADDF_##form, TV_D_SUBF_##form, TV_D_MULF_##form};
TV_DECODED_FLOAT_FORMS(TV_DECODED_FORM_KINDS)
#undef TV_DECODED_FORM_KINDS

// Instructions a joined kind covers, as the decoded loop takes them.
std::uint32_t FormLength(std::uint16_t kind) {
#define TV_DECODED_FORM_LENGTH(op, sign, form, n) \
  if (kind == TV_D_##op##_##form) return n;
#define TV_DECODED_FORM_LENGTHS(form, n) TV_DECODED_FLOAT_OPS(TV_DECODED_FORM_LENGTH, form, n)
  TV_DECODED_FLOAT_FORMS(TV_DECODED_FORM_LENGTHS)
#undef TV_DECODED_FORM_LENGTHS
#undef TV_DECODED_FORM_LENGTH
  return 1;
}

int FloatOperation(std::uint8_t op) {
  switch (op) {
    case TV_OP_ADDF:
      return 0;
    case TV_OP_SUBF:
      return 1;
    case TV_OP_MULF:
      return 2;
    default:
      return -1;
  }
}

// The form's kind for the operands' sources; 0 (BAIL) when there is none.
std::uint16_t FormKind(int operation, Source a, Source b, bool store) {
  if (store) {
    if (a == kRegister && b == kRegister) return kRR_S[operation];
    if (a == kRegister && b == kMemory) return kRM_S[operation];
    if (a == kMemory && b == kRegister) return kMR_S[operation];
    if (a == kRegister && b == kConstant) return kRC_S[operation];
    if (a == kConstant && b == kRegister) return kCR_S[operation];
    return TV_D_BAIL;
  }
  if (a == kRegister && b == kMemory) return kRM[operation];
  if (a == kMemory && b == kRegister) return kMR[operation];
  if (a == kRegister && b == kConstant) return kRC[operation];
  if (a == kConstant && b == kRegister) return kCR[operation];
  if (a == kMemory && b == kMemory) return kMM[operation];
  if (a == kMemory && b == kConstant) return kMC[operation];
  if (a == kConstant && b == kMemory) return kCM[operation];
  return TV_D_BAIL;
}

// Joins up to two float feeds, an add, subtract or multiply that reads what
// they wrote, and a store of its result at an absolute address inside
// memory. Each feed must write one operand register of the operation, a
// different one each, so that the operation reads exactly the values fed.
bool JoinFloat(const tv_instruction* code, std::uint32_t index, std::uint32_t count, std::uint32_t last,
               tv_decoded_op* out) {
  for (std::uint32_t feeds = 2;; --feeds) {
    const std::uint32_t at = index + feeds;
    if (at < count && RegistersValid(code[at])) {
      const tv_instruction& ins = code[at];
      const int operation = FloatOperation(ins.op);
      Source source[2] = {kRegister, kRegister};
      std::uint32_t payload[2] = {0, 0};
      bool fits = operation >= 0;
      for (std::uint32_t k = 0; fits && k < feeds; ++k) {
        const tv_instruction& feed = code[index + k];
        Source s;
        fits = FloatFeed(feed, last, &s);
        if (!fits) break;
        const int slot = feed.rd == ins.ra && source[0] == kRegister   ? 0
                         : feed.rd == ins.rb && source[1] == kRegister ? 1
                                                                       : -1;
        // A feed into neither operand, into both, or into one fed already
        // would make the operation read something else.
        fits = slot >= 0 && ins.ra != ins.rb;
        if (!fits) break;
        source[slot] = s;
        payload[slot] = static_cast<std::uint32_t>(feed.imm);
      }
      if (fits) {
        const std::uint32_t store_at = at + 1;
        const bool store = feeds < 2 && store_at < count && code[store_at].op == TV_OP_STOREF &&
                           code[store_at].ra == TV_NO_BASE && code[store_at].rb == ins.rd &&
                           static_cast<std::uint32_t>(code[store_at].imm) <= last;
        if (feeds > 0 || store) {
          const std::uint16_t kind = FormKind(operation, source[0], source[1], store);
          const std::uint32_t covered = feeds + 1 + (store ? 1 : 0);
          // The decoded loop advances by its form's length, never by the record's.
          if (kind != TV_D_BAIL && covered == FormLength(kind)) {
            tv_decoded_op op = Op(kind, ins);
            op.n = static_cast<std::uint8_t>(covered);
            // The fed operands' words in order, then the store's address.
            std::uint32_t* slot = &op.x;
            for (int k = 0; k < 2; ++k) {
              if (source[k] != kRegister) *slot++ = payload[k];
            }
            if (store) *slot = static_cast<std::uint32_t>(code[store_at].imm);
            *out = op;
            return true;
          }
        }
      }
    }
    if (feeds == 0) return false;
  }
}

// `loadf` from an absolute address and `storef` of that register at another.
bool JoinCopy(const tv_instruction* code, std::uint32_t index, std::uint32_t count, std::uint32_t last,
              tv_decoded_op* out) {
  if (index + 1 >= count) return false;
  const tv_instruction& load = code[index];
  const tv_instruction& store = code[index + 1];
  Source s;
  if (!FloatFeed(load, last, &s) || s != kMemory || store.op != TV_OP_STOREF || store.ra != TV_NO_BASE ||
      store.rb != load.rd || static_cast<std::uint32_t>(store.imm) > last) {
    return false;
  }
  tv_decoded_op op = Op(TV_D_COPYF, load);
  op.n = 2;
  op.y = static_cast<std::uint32_t>(store.imm);
  *out = op;
  return true;
}

// `li` of a register followed by `svc`.
bool JoinConstantCall(const tv_instruction* code, std::uint32_t index, std::uint32_t count, tv_decoded_op* out) {
  if (index + 1 >= count) return false;
  const tv_instruction& li = code[index];
  const tv_instruction& svc = code[index + 1];
  if (li.op != TV_OP_LI || svc.op != TV_OP_SVC || !RegistersValid(li) || !RegistersValid(svc)) return false;
  tv_decoded_op op = Op(TV_D_LI_SVC, li);
  op.n = 2;
  op.b = 0;
  op.a = 0;
  op.x = static_cast<std::uint32_t>(li.imm);
  op.y = static_cast<std::uint32_t>(svc.imm);
  *out = op;
  return true;
}

}  // namespace

tv_decoded_op* tv_decode_program(const tv_instance* instance) {
  if (!instance || !instance->program || !instance->program->code || instance->memory_size < 4) return nullptr;
  const tv_program* prog = instance->program;
  const std::uint32_t count = prog->instruction_count;
  if (count == 0) return nullptr;
  auto* ops = static_cast<tv_decoded_op*>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(tv_decoded_op)));
  if (!ops) return nullptr;
  const std::uint32_t last = instance->memory_size - 4;
  const tv_instruction* code = prog->code;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (JoinFloat(code, i, count, last, &ops[i]) || JoinCopy(code, i, count, last, &ops[i]) ||
        JoinConstantCall(code, i, count, &ops[i])) {
      continue;
    }
    ops[i] = Single(code[i], i, count, last);
  }
  ops[count].kind = TV_D_BAIL;
  ops[count].n = 1;
  return ops;
}
