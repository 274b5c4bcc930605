/*
 * Checks the tables and small helpers that describe the card's instruction set: lookups between
 * names and numbers, the text form of an instruction, a program's diagnostics and line index, the
 * checksum step and the plain run records. The lookups must agree in both directions, and unknown
 * numbers come out as "?" instead of failing. Expected numbers are written out as literals, so
 * renumbering an opcode or a register fails here.
 */
#include "card/isa/isa.h"

#include <string>

#include <gtest/gtest.h>

#include "card/isa/run_records.h"

namespace tb {
namespace {

// Case is ignored but the whole name must match: "mO" is only the start of "mov" and "movx" runs
// past it, so both miss.
TEST(Isa, FindInstruction) {
  struct Case {
    const char* name;
    bool found;
    int opcode;
  };
  const Case cases[] = {
      {"mov", true, 1}, {"MOV", true, 1}, {"mO", false, 0},  {"movx", false, 0},
      {"", false, 0},   {"nop", true, 0}, {"HALT", true, 24}, {"crc", true, 23},
  };
  for (const Case& c : cases) {
    // 99 is no opcode, so a lookup that reports success without storing a number is caught.
    std::uint8_t opcode = 99;
    EXPECT_EQ(FindInstruction(c.name, opcode), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(opcode, c.opcode) << c.name;
    }
  }
}

// 25 and 7 are the first numbers past the opcodes and registers. Register numbers are signed, so
// -1 has to be caught as well. "crc" is register 4 here and also an instruction, so a name alone
// does not tell which one is meant.
TEST(Isa, NamesOfOpcodesAndRegisters) {
  EXPECT_EQ(InstructionName(0), "nop");
  EXPECT_EQ(InstructionName(20), "hout");
  EXPECT_EQ(InstructionName(25), "?");
  std::int32_t index = -1;
  EXPECT_TRUE(FindRegister("CLK", index));
  EXPECT_EQ(index, 5);
  EXPECT_TRUE(FindRegister("rxn", index));
  EXPECT_EQ(index, 6);
  EXPECT_FALSE(FindRegister("e", index));
  EXPECT_EQ(RegisterName(4), "crc");
  EXPECT_EQ(RegisterName(7), "?");
  EXPECT_EQ(RegisterName(-1), "?");
}

TEST(Isa, ReservedWords) {
  EXPECT_TRUE(IsReservedWord("def"));
  EXPECT_TRUE(IsReservedWord("DeF"));
  EXPECT_TRUE(IsReservedWord("RXN"));
  EXPECT_TRUE(IsReservedWord("halt"));
  EXPECT_FALSE(IsReservedWord("loop"));
  // A longer word that merely begins with a reserved one stays free for use as a name.
  EXPECT_FALSE(IsReservedWord("define"));
  // Lengths are compared first, also where the shorter text is a view into a longer one.
  EXPECT_FALSE(EqualsIgnoreCase("MOVX", std::string_view("movx").substr(0, 3)));
  EXPECT_TRUE(EqualsIgnoreCase("MoV", std::string_view("movx").substr(0, 3)));
  EXPECT_TRUE(EqualsIgnoreCase("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"));
  // The two bytes, 0x40 and 0x60, differ only in the bit that separates upper from lower case, so
  // folding without a range check would make them equal.
  EXPECT_FALSE(EqualsIgnoreCase("@", "`"));  // the byte before A is no letter
}

// A row's position is not its opcode: "mov" stands first with opcode 1, while "nop" has opcode 0
// and stands at 23. Code that needs an opcode must read it from the row.
TEST(Isa, TableOrderAndTexts) {
  const auto& table = InstructionTable();
  ASSERT_EQ(table.size(), 25u);
  EXPECT_STREQ(table[0].mnemonic, "mov");
  EXPECT_STREQ(table[22].mnemonic, "crc");
  EXPECT_STREQ(table[23].mnemonic, "nop");
  EXPECT_STREQ(table[24].mnemonic, "halt");
  EXPECT_STREQ(table[17].syntax, "rx r [, label]");
  EXPECT_STREQ(table[21].help, "Starts the timer for n ticks. tmr 0 stops it.");
  EXPECT_STREQ(table[13].help, "Subtracts 1 from r and continues at label unless r reached 0.");
  // Every opcode appears once and agrees with the name lookup.
  bool seen[25] = {};
  for (const InstructionInfo& info : table) {
    ASSERT_LT(info.opcode, 25);
    EXPECT_FALSE(seen[info.opcode]);
    seen[info.opcode] = true;
    EXPECT_EQ(InstructionName(info.opcode), info.mnemonic);
  }
}

TEST(Isa, FormatInstructionAndOperands) {
  Program program;
  program.labels.push_back({"loop", 1, 0});
  program.labels.push_back({"done", 4, 3});
  program.labels.push_back({"again", 6, 0});  // a second name for instruction 0: the first one is shown
  // Operands left out print nothing, not even a comma: "rx" with an empty second operand gives "rx
  // a, done".
  auto instr = [](std::uint8_t op, Operand a = {}, Operand b = {}, Operand c = {}) {
    Instruction i;
    i.opcode = op;
    i.operands[0] = a;
    i.operands[1] = b;
    i.operands[2] = c;
    return i;
  };
  const Operand reg_a{OperandKind::Register, 0};
  struct Case {
    Instruction instruction;
    const char* text;
  };
  // A label operand holds an instruction index. 3 finds "done"; 7 has no label and prints as "@7".
  // An unknown opcode or register becomes "?" while the rest is still printed.
  const Case cases[] = {
      {instr(kOpJeq, reg_a, {OperandKind::Number, -1}, {OperandKind::Label, 3}), "jeq a, -1, done"},
      {instr(kOpJmp, {OperandKind::Label, 0}), "jmp loop"},
      {instr(kOpJmp, {OperandKind::Label, 7}), "jmp @7"},
      {instr(kOpMov, {OperandKind::RamByRegister, 1}, {OperandKind::RamFixed, 12}), "mov [b], [12]"},
      {instr(kOpMov, {OperandKind::RamByRegister, 9}, {OperandKind::Register, 8}), "mov [?], ?"},
      {instr(kOpRx, reg_a, {}, {OperandKind::Label, 3}), "rx a, done"},
      {instr(kOpRet), "ret"},
      {instr(kOpHalt), "halt"},
      {instr(200, reg_a), "? a"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatInstruction(c.instruction, program), c.text);
  EXPECT_EQ(FormatOperand({}, program), "");
}

TEST(Isa, ProgramOkAndIndexOfLine) {
  Program program;
  EXPECT_TRUE(program.Ok());
  program.diagnostics.push_back({3, 1, 0, true, "note"});
  EXPECT_TRUE(program.Ok());
  program.diagnostics.push_back({4, 1, 0, false, "error"});
  EXPECT_FALSE(program.Ok());

  Instruction a;
  a.line = 2;
  Instruction b;
  b.line = 5;
  program.instructions = {a, b, b};
  EXPECT_EQ(program.IndexOfLine(2), 0);
  EXPECT_EQ(program.IndexOfLine(5), 1);
  EXPECT_EQ(program.IndexOfLine(3), -1);  // a label, comment or def line
}

TEST(Isa, CrcStep) {
  std::uint16_t crc = 0xFFFF;
  for (char c : std::string("123456789")) crc = CrcStep(crc, static_cast<std::uint8_t>(c));
  // The published check value of the CRC-16 with polynomial 0x1021 and start value 0xFFFF over
  // these nine digits.
  EXPECT_EQ(crc, 0x29B1);

  const std::string frame = "\x01\x02hello";
  crc = 0xFFFF;
  for (char c : frame) crc = CrcStep(crc, static_cast<std::uint8_t>(c));
  // The checksum is copied first because the next step already changes crc. Fed back high byte
  // first it brings the remainder to 0, which is how a receiver can check a frame; the other byte
  // order would not.
  std::uint16_t check = crc;
  crc = CrcStep(crc, static_cast<std::uint8_t>(check >> 8));
  crc = CrcStep(crc, static_cast<std::uint8_t>(check & 0xFF));
  EXPECT_EQ(crc, 0);
}

TEST(RunRecords, DefaultsAndIndexClamp) {
  ReferenceRun run;
  EXPECT_TRUE(run.tx.empty() && run.host.empty() && run.trace.empty() && run.notes.empty());
  EXPECT_EQ(run.output_end, 0u);
  EXPECT_EQ(run.ticks, 0u);
  const LineByte byte;
  EXPECT_EQ(byte.tick, 0u);
  EXPECT_EQ(byte.byte, 0);
  const Narration note;
  EXPECT_EQ(note.tick, 0u);
  EXPECT_TRUE(note.text.empty());
  EXPECT_EQ(note.incident, 0);
  const TraceEvent event;
  EXPECT_EQ(event.tick, 0u);
  EXPECT_EQ(event.kind, TraceKind::Transmit);
  EXPECT_EQ(event.value, 0);
  EXPECT_EQ(event.index, 0);
  EXPECT_EQ(event.line, 0);
  EXPECT_EQ(TraceEvent::ClampIndex(-4), 0);
  EXPECT_EQ(TraceEvent::ClampIndex(-1), 0);
  EXPECT_EQ(TraceEvent::ClampIndex(65535), 65535);
  // The index is held to the 16-bit range. Cutting 70000 to 16 bits would give 4464, a plausible
  // but wrong index.
  EXPECT_EQ(TraceEvent::ClampIndex(70000), 65535);
  EXPECT_EQ(TraceEvent::ClampIndex(12), 12);
}

}  // namespace
}  // namespace tb
