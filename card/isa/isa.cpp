/*
 * Holds the card's vocabulary and turns it from text to numbers and back. Two name tables, indexed
 * by opcode and by register number, serve both the lookups that read source words and the
 * formatters that print instructions. Printing an instruction starts with its mnemonic and goes
 * operand by operand, using the program's labels to name jump targets. The help table and the CRC
 * step stand apart from this, and the only state is constant tables.
 */
#include "card/isa/isa.h"

#include <cstdio>

namespace tb {
namespace {

// Views, so that a lookup compares lengths before bytes without measuring
// the names again.
constexpr std::string_view kMnemonics[kOpcodeCount] = {
    "nop", "mov", "add", "sub", "and", "or",  "xor", "shl",  "shr",
    "jmp", "jeq", "jne", "jlt", "jgt", "djn", "call", "ret", "tx",
    "rx",  "hin", "hout", "wait", "tmr", "crc", "halt",
};

// The position of a name is its register number, so reordering changes what stored operands mean.
// The word "crc" is also a mnemonic, and both lookups accept it, so a caller must decide by its
// place in the line.
constexpr std::string_view kRegisterNames[kRegisterCount] = {"a", "b", "c", "d", "crc", "clk", "rxn"};

// Folds only the ASCII letters and leaves other bytes alone, whatever the locale or the sign of
// char.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The longest name of a table: anything longer cannot be in it, which is
// most of what a lookup is asked (labels, constants, numbers).
template <std::size_t N>
constexpr std::size_t LongestName(const std::string_view (&names)[N]) {
  std::size_t longest = 0;
  for (std::string_view name : names) longest = name.size() > longest ? name.size() : longest;
  return longest;
}
// Worked out at compile time: 4 for the mnemonics and 3 for the registers, so a five-letter label
// is turned away without a single comparison.
constexpr std::size_t kLongestMnemonic = LongestName(kMnemonics);
constexpr std::size_t kLongestRegisterName = LongestName(kRegisterNames);

}  // namespace

// Non-fatal diagnostics do not count against the program, and an empty list is a pass.
bool Program::Ok() const {
  for (const Diagnostic& d : diagnostics) {
    if (!d.non_fatal) return false;
  }
  return true;
}

// Gives the first instruction that came from the line, or -1 for a line that produced none, so
// check the result before using it as an index.
std::int32_t Program::IndexOfLine(std::int32_t line) const {
  for (std::size_t i = 0; i < instructions.size(); ++i) {
    if (instructions[i].line == line) return static_cast<std::int32_t>(i);
  }
  return -1;
}

const std::vector<InstructionInfo>& InstructionTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Rows are not in opcode order: nop comes near the end here but first in kMnemonics, so
  // find a row by its opcode, not its position.
  static const std::vector<InstructionInfo> table = {
      {kOpMov, "mov", "mov dst, src",
       "Copies src into dst. Either side may be a RAM cell such as [b], but not both."},
      {kOpAdd, "add", "add r, v", "Adds v to register r. Results wrap at 16 bits."},
      {kOpSub, "sub", "sub r, v", "Subtracts v from register r."},
      {kOpAnd, "and", "and r, v", "Bitwise AND of r and v, stored in r."},
      {kOpOr, "or", "or r, v", "Bitwise OR of r and v, stored in r."},
      {kOpXor, "xor", "xor r, v", "Bitwise exclusive OR of r and v, stored in r."},
      {kOpShl, "shl", "shl r, n", "Shifts r left by n bits."},
      {kOpShr, "shr", "shr r, n", "Shifts r right by n bits, filling with zeros."},
      {kOpJmp, "jmp", "jmp label", "Continues at label."},
      {kOpJeq, "jeq", "jeq x, y, label", "Continues at label when x equals y."},
      {kOpJne, "jne", "jne x, y, label", "Continues at label when x differs from y."},
      {kOpJlt, "jlt", "jlt x, y, label", "Continues at label when x is less than y (signed)."},
      {kOpJgt, "jgt", "jgt x, y, label", "Continues at label when x is greater than y (signed)."},
      {kOpDjn, "djn", "djn r, label", "Subtracts 1 from r and continues at label unless r reached 0."},
      {kOpCall, "call", "call label", "Saves the next line and continues at label."},
      {kOpRet, "ret", "ret", "Returns to the line after the last call."},
      {kOpTx, "tx", "tx v", "Transmits the low byte of v on the line."},
      {kOpRx, "rx", "rx r [, label]",
       "Waits for a received byte and stores it in r. If the timer runs out first, continues at label."},
      {kOpHin, "hin", "hin r [, label]",
       "Reads the next byte the host wants sent; -1 marks the end of a message. If the timer runs "
       "out while waiting, continues at label."},
      {kOpHout, "hout", "hout v", "Delivers the low byte of v to the host."},
      {kOpWait, "wait", "wait n", "Idles for n ticks."},
      {kOpTmr, "tmr", "tmr n", "Starts the timer for n ticks. tmr 0 stops it."},
      {kOpCrc, "crc", "crc v", "Feeds the low byte of v to the CRC engine (CRC-16/CCITT)."},
      {kOpNop, "nop", "nop", "Does nothing for one tick."},
      {kOpHalt, "halt", "halt", "Stops the card."},
  };
  return table;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Leaves `opcode` untouched when the name is unknown. The table index becomes the opcode, so
// kMnemonics must keep the order of the opcode values.
bool FindInstruction(std::string_view name, std::uint8_t& opcode) {
  if (name.size() > kLongestMnemonic) return false;
  for (int i = 0; i < kOpcodeCount; ++i) {
    if (EqualsIgnoreCase(name, kMnemonics[i])) {
      opcode = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  return false;
}

// An opcode outside the table prints as "?" instead of reading past its end.
std::string InstructionName(std::uint8_t opcode) {
  return std::string(opcode < kOpcodeCount ? kMnemonics[opcode] : "?");
}

bool FindRegister(std::string_view name, std::int32_t& index) {
  if (name.size() > kLongestRegisterName) return false;
  for (int i = 0; i < kRegisterCount; ++i) {
    if (EqualsIgnoreCase(name, kRegisterNames[i])) {
      index = i;
      return true;
    }
  }
  return false;
}

std::string RegisterName(std::int32_t index) {
  return std::string((index >= 0 && index < kRegisterCount) ? kRegisterNames[index] : "?");
}

// The numbers found are thrown away; only success matters. "def" is tested separately because it
// is in neither table.
bool IsReservedWord(std::string_view word) {
  std::uint8_t opcode = 0;
  std::int32_t reg = 0;
  return FindInstruction(word, opcode) || FindRegister(word, reg) || EqualsIgnoreCase(word, "def");
}

std::string FormatOperand(const Operand& operand, const Program& program) {
  // Large enough for the longest text printed into it, a bracketed negative 32-bit number of 13
  // characters.
  char buffer[32];
  switch (operand.kind) {
    case OperandKind::Register:
      return RegisterName(operand.value);
    case OperandKind::Number:
      std::snprintf(buffer, sizeof buffer, "%d", operand.value);
      return buffer;
    case OperandKind::RamByRegister: {
      std::string text(1, '[');
      text += RegisterName(operand.value);
      text += ']';
      return text;
    }
    case OperandKind::RamFixed:
      std::snprintf(buffer, sizeof buffer, "[%d]", operand.value);
      return buffer;
    case OperandKind::Label:
      // The first label with this index wins, so when two labels mark the same instruction, the
      // text may show a different name from the source.
      for (const Label& label : program.labels) {
        if (label.index == operand.value) return label.name;
      }
      // A target without a label still prints, as "@12" for index 12.
      std::snprintf(buffer, sizeof buffer, "@%d", operand.value);
      return buffer;
    case OperandKind::None:
      break;
  }
  return std::string();
}

std::string FormatInstruction(const Instruction& instruction, const Program& program) {
  std::string text = InstructionName(instruction.opcode);
  bool first = true;
  for (const Operand& operand : instruction.operands) {
    // Empty operand slots are skipped, and `first` follows what was printed, not the slot number,
    // so the separators stay right: "rx a" without a label, "rx a, late" with one.
    if (operand.kind == OperandKind::None) continue;
    text += first ? " " : ", ";
    first = false;
    text += FormatOperand(operand, program);
  }
  return text;
}

// Takes in one byte, high bit first. The caller supplies the starting value and passes each result
// into the next call.
std::uint16_t CrcStep(std::uint16_t crc, std::uint8_t byte) {
  unsigned value = crc ^ (static_cast<unsigned>(byte) << 8);
  for (int bit = 0; bit < 8; ++bit) {
    // The polynomial is applied when the bit about to leave the top is set. From crc 0 and byte 1,
    // the value starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
    value = (value & 0x8000u) ? ((value << 1) ^ 0x1021u) : (value << 1);
    // `value` is wider than 16 bits, so the bit shifted out must be cleared here or it would stay
    // in the register.
    value &= 0xFFFFu;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace tb
