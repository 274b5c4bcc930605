// The LC-1 line-controller card: its instruction set, register names, the
// assembled program record and the one-byte step of its CRC engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Opcodes in table order; the numbers are fixed.
enum Opcode : std::uint8_t {
  kOpNop = 0,
  kOpMov = 1,
  kOpAdd = 2,
  kOpSub = 3,
  kOpAnd = 4,
  kOpOr = 5,
  kOpXor = 6,
  kOpShl = 7,
  kOpShr = 8,
  kOpJmp = 9,
  kOpJeq = 10,
  kOpJne = 11,
  kOpJlt = 12,
  kOpJgt = 13,
  kOpDjn = 14,
  kOpCall = 15,
  kOpRet = 16,
  kOpTx = 17,
  kOpRx = 18,
  kOpHin = 19,
  kOpHout = 20,
  kOpWait = 21,
  kOpTmr = 22,
  kOpCrc = 23,
  kOpHalt = 24,
};
inline constexpr int kOpcodeCount = 25;

// Register indexes: a, b, c, d are general; crc, clk and rxn are special.
enum Register : std::int32_t {
  kRegA = 0,
  kRegB = 1,
  kRegC = 2,
  kRegD = 3,
  kRegCrc = 4,
  kRegClk = 5,
  kRegRxn = 6,
};
inline constexpr int kRegisterCount = 7;

enum class OperandKind : std::int32_t {
  None = 0,
  Register = 1,
  Number = 2,
  RamByRegister = 3,
  RamFixed = 4,
  Label = 5,
};

struct Operand {
  OperandKind kind = OperandKind::None;
  std::int32_t value = 0;
};

struct Instruction {
  std::uint8_t opcode = kOpNop;
  Operand operands[3] = {};
  std::int32_t line = 0;    // source line, from 1
  std::int32_t column = 0;  // byte column of the mnemonic, from 1
};

struct Label {
  std::string name;
  std::int32_t line = 0;
  std::int32_t index = 0;
};

struct Diagnostic {
  std::int32_t line = 0;
  std::int32_t column = 1;
  std::int32_t width = 0;
  bool non_fatal = false;
  std::string text;
};

struct Program {
  std::vector<Instruction> instructions;  // position = program counter value
  std::vector<Diagnostic> diagnostics;    // in the order raised
  std::vector<Label> labels;              // in definition order

  // True when every diagnostic is non-fatal (also when there are none).
  bool Ok() const;
  // Index of the first instruction from the given source line, -1 when none.
  std::int32_t IndexOfLine(std::int32_t line) const;
};

struct InstructionInfo {
  std::uint8_t opcode;
  const char* mnemonic;
  const char* syntax;
  const char* help;
};

// The 25 instructions in completion order (nop after crc, halt last).
const std::vector<InstructionInfo>& InstructionTable();

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool FindInstruction(std::string_view name, std::uint8_t& opcode);
std::string InstructionName(std::uint8_t opcode);
bool FindRegister(std::string_view name, std::int32_t& index);
std::string RegisterName(std::int32_t index);
bool IsReservedWord(std::string_view word);

std::string FormatOperand(const Operand& operand, const Program& program);
std::string FormatInstruction(const Instruction& instruction, const Program& program);

// CRC-16/CCITT, MSB first, polynomial 0x1021: feeds one byte.
std::uint16_t CrcStep(std::uint16_t crc, std::uint8_t byte);

}  // namespace tb
