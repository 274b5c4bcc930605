// Opcode names and the listing text of one instruction. Integers go through
// integer-only printf conversions and floats through std::to_chars, so the
// text does not depend on the process locale.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "audio_engine/runtime/tv_builtin_table.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

// Indexed directly by opcode value, so the order must follow the opcode numbering. Leaving out a
// name still compiles: later names shift down by one and the last slot becomes a null pointer.
constexpr const char* kOpcodeNames[TV_OPCODE_COUNT] = {
    "nop",    "halt",    "li",     "lf",      "mov",    "fmov",    "load",     "store",  "loadf",  "storef",
    "lea",    "add",     "sub",    "mul",     "div",    "mod",     "and",      "or",     "xor",    "shl",
    "shr",    "sar",     "neg",    "not",     "addf",   "subf",    "mulf",     "divf",   "fmod",   "negf",
    "i2f",    "f2i",     "cmpeq",  "cmpne",   "cmplt",  "cmple",   "cmpgt",    "cmpge",  "fcmpeq", "fcmpne",
    "fcmplt", "fcmple",  "fcmpgt", "fcmpge",  "jmp",    "jz",      "jnz",      "call",   "ret",    "wait",
    "this",   "push",    "pop",    "fpget",   "svc",    "enter",   "aload",    "aloadf", "aloadw", "aloadwf",
    "astore", "astoref", "astorew", "astorewf", "arowa", "aroww",  "pushf",    "popf",
};

// Text of a float as printf's "%g" writes it in the "C" locale.
void FloatText(float value, char* out, std::size_t size) {
  // Six significant digits in general form, so 0.5 gives "0.5" and 1000000 gives "1e+06". One byte
  // is held back for the terminator, because to_chars writes none. If the text does not fit, the
  // result is an empty string.
  const auto result = std::to_chars(out, out + size - 1, static_cast<double>(value), std::chars_format::general, 6);
  *(result.ec == std::errc() ? result.ptr : out) = '\0';
}

// Writes the address part of a load, store or lea. TV_NO_BASE in ra marks an absolute address,
// shown in hex. Otherwise ra is the base register and imm a signed offset.
void MemoryOperand(const tv_instruction& ins, char* out, std::size_t size) {
  if (ins.ra == TV_NO_BASE) {
    std::snprintf(out, size, "[0x%x]", static_cast<unsigned>(ins.imm));
  } else if (ins.imm != 0) {
    // "%+d" always prints the sign, which doubles as the operator: base 3 gives "[i3+16]" for an
    // offset of 16 and "[i3-8]" for -8.
    std::snprintf(out, size, "[i%u%+d]", static_cast<unsigned>(ins.ra), static_cast<int>(ins.imm));
  } else {
    std::snprintf(out, size, "[i%u]", static_cast<unsigned>(ins.ra));
  }
}

// The routine's name when a routine starts at the target, else "@index" in scratch.
const char* TargetText(const tv_program* program, std::uint32_t target, char* scratch, std::size_t size) {
  // The count is 0 when the program has no routine table, so every target then prints as an index.
  const std::int32_t n = tv_program_routine_count(program);
  for (std::int32_t i = 0; i < n; ++i) {
    const tv_routine* routine = tv_program_routine(program, i);
    // The first match in table order wins, and a routine without a name is passed over. The
    // returned pointer belongs to the program, so the name is not cut to the size of scratch.
    if (routine->entry == target && routine->name) return routine->name;
  }
  std::snprintf(scratch, size, "@%u", target);
  return scratch;
}

}  // namespace

// The bound check keeps an unknown opcode from reading past the table; such an opcode reads "?".
const char* tv_opcode_name(std::uint32_t op) { return op < TV_OPCODE_COUNT ? kOpcodeNames[op] : "?"; }

// Writes one instruction as text and returns what snprintf returns: the length of the full text,
// which exceeds size - 1 when the buffer was too small and the text was cut. Bad arguments give 0,
// with an empty string if there is a buffer to hold it.
int tv_format_instruction(const tv_program* program, std::uint32_t index, char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = '\0';
  if (!program || !program->code || index >= program->instruction_count) return 0;
  const tv_instruction& ins = program->code[index];
  const std::size_t n = static_cast<std::size_t>(size);
  const char* name = tv_opcode_name(ins.op);
  const unsigned rd = ins.rd;
  const unsigned ra = ins.ra;
  const unsigned rb = ins.rb;
  const int imm = ins.imm;
  // The array instructions pack two numbers into imm, the count in the low 16 bits and the stride
  // in the high 16: 0x00080010 means count 16, stride 8. Shifting as unsigned keeps a stride of
  // 0x8000 or more from turning negative. Other opcodes ignore both values.
  const unsigned count = static_cast<std::uint32_t>(imm) & 0xFFFFu;
  const unsigned stride = static_cast<std::uint32_t>(imm) >> 16;
  char operand[64];
  switch (ins.op) {
    case TV_OP_NOP:
    case TV_OP_HALT:
    case TV_OP_RET:
      return std::snprintf(buffer, n, "%s", name);
    case TV_OP_LI:
      // The name is padded to eight columns so that operands line up. Integer registers print as i
      // and float registers as f.
      return std::snprintf(buffer, n, "%-8si%u, %d", name, rd, imm);
    case TV_OP_LF: {
      float value;
      // imm holds the bits of the float, not an integer to convert: 0x3F800000 prints as 1.
      std::memcpy(&value, &ins.imm, 4);
      FloatText(value, operand, sizeof operand);
      return std::snprintf(buffer, n, "%-8sf%u, %s", name, rd, operand);
    }
    case TV_OP_MOV:
    case TV_OP_NEG:
    case TV_OP_NOT:
      return std::snprintf(buffer, n, "%-8si%u, i%u", name, rd, ra);
    case TV_OP_FMOV:
    case TV_OP_NEGF:
      return std::snprintf(buffer, n, "%-8sf%u, f%u", name, rd, ra);
    case TV_OP_LOAD:
    case TV_OP_LEA:
      MemoryOperand(ins, operand, sizeof operand);
      return std::snprintf(buffer, n, "%-8si%u, %s", name, rd, operand);
    // Stores list the destination address first and take their value from rb, whereas loads write
    // to rd.
    case TV_OP_STORE:
      MemoryOperand(ins, operand, sizeof operand);
      return std::snprintf(buffer, n, "%-8s%s, i%u", name, operand, rb);
    case TV_OP_LOADF:
      MemoryOperand(ins, operand, sizeof operand);
      return std::snprintf(buffer, n, "%-8sf%u, %s", name, rd, operand);
    case TV_OP_STOREF:
      MemoryOperand(ins, operand, sizeof operand);
      return std::snprintf(buffer, n, "%-8s%s, f%u", name, operand, rb);
    case TV_OP_I2F:
      return std::snprintf(buffer, n, "%-8sf%u, i%u", name, rd, ra);
    case TV_OP_F2I:
      return std::snprintf(buffer, n, "%-8si%u, f%u", name, rd, ra);
    // The target is an absolute instruction index in imm, the same numbering as a routine's entry,
    // so it can be matched to a name.
    case TV_OP_JMP:
    case TV_OP_CALL:
      return std::snprintf(buffer, n, "%-8s%s", name,
                           TargetText(program, static_cast<std::uint32_t>(imm), operand, sizeof operand));
    case TV_OP_JZ:
    case TV_OP_JNZ:
      return std::snprintf(buffer, n, "%-8si%u, %s", name, ra,
                           TargetText(program, static_cast<std::uint32_t>(imm), operand, sizeof operand));
    case TV_OP_WAIT:
    case TV_OP_PUSH:
      return std::snprintf(buffer, n, "%-8si%u", name, ra);
    case TV_OP_THIS:
    case TV_OP_POP:
    case TV_OP_FPGET:
      return std::snprintf(buffer, n, "%-8si%u", name, rd);
    case TV_OP_SVC:
      // An id without a built-in falls through to the plain number.
      if (const tv_builtin* builtin = tv_builtin_by_id(static_cast<std::uint32_t>(imm))) {
        return std::snprintf(buffer, n, "%-8s%s", name, builtin->name);
      }
      return std::snprintf(buffer, n, "%-8s%d", name, imm);
    case TV_OP_ENTER:
      return std::snprintf(buffer, n, "%-8s%d", name, imm);
    case TV_OP_ALOAD:
    case TV_OP_ALOADW:
    case TV_OP_AROWA:
    case TV_OP_AROWW:
      return std::snprintf(buffer, n, "%-8si%u, i%u[i%u]  count %d, stride %d", name, rd, ra, rb,
                           static_cast<int>(count), static_cast<int>(stride));
    case TV_OP_ALOADF:
    case TV_OP_ALOADWF:
      return std::snprintf(buffer, n, "%-8sf%u, i%u[i%u]  count %d, stride %d", name, rd, ra, rb,
                           static_cast<int>(count), static_cast<int>(stride));
    // ra and rb are taken by the base and the index, so an array store carries its value in rd,
    // the field that is a destination in the loads.
    case TV_OP_ASTORE:
    case TV_OP_ASTOREW:
      return std::snprintf(buffer, n, "%-8si%u[i%u], i%u  count %d, stride %d", name, ra, rb, rd,
                           static_cast<int>(count), static_cast<int>(stride));
    case TV_OP_ASTOREF:
    case TV_OP_ASTOREWF:
      return std::snprintf(buffer, n, "%-8si%u[i%u], f%u  count %d, stride %d", name, ra, rb, rd,
                           static_cast<int>(count), static_cast<int>(stride));
    case TV_OP_PUSHF:
      return std::snprintf(buffer, n, "%-8sf%u", name, ra);
    case TV_OP_POPF:
      return std::snprintf(buffer, n, "%-8sf%u", name, rd);
    default:
      break;
  }
  // The range tests from here on rely on each group of opcodes being numbered without gaps. An
  // opcode inserted inside a group is printed in that group's form.
  if (ins.op >= TV_OP_ADD && ins.op <= TV_OP_SAR) {
    return std::snprintf(buffer, n, "%-8si%u, i%u, i%u", name, rd, ra, rb);
  }
  if (ins.op >= TV_OP_CMPEQ && ins.op <= TV_OP_CMPGE) {
    return std::snprintf(buffer, n, "%-8si%u, i%u, i%u", name, rd, ra, rb);
  }
  if (ins.op >= TV_OP_ADDF && ins.op <= TV_OP_FMOD) {
    return std::snprintf(buffer, n, "%-8sf%u, f%u, f%u", name, rd, ra, rb);
  }
  // Float comparisons read float registers but put their result in an integer register.
  if (ins.op >= TV_OP_FCMPEQ && ins.op <= TV_OP_FCMPGE) {
    return std::snprintf(buffer, n, "%-8si%u, f%u, f%u", name, rd, ra, rb);
  }
  // Opcodes with no form of their own, unknown ones included, show their raw fields.
  return std::snprintf(buffer, n, "%-8srd=%u ra=%u rb=%u imm=%d", name, rd, ra, rb, imm);
}
