/*
 * Feeds small assembly sources and card settings to Assemble and compares the returned Program:
 * its diagnostics, instruction records and labels. Two large tables carry most of the cases, one
 * pinning the first message of a source together with the message count, the other pinning one
 * instruction's opcode and operands. The other tests cover what a table row cannot show, such as
 * the full order of messages, label indices after faulty lines, the ROM limit and line endings. A
 * Card starts with its devices fitted, and ToMachine turns it into the Machine that Assemble
 * takes. The tables and cards are constants, so no test depends on another.
 */
#include "card/assembler/assembler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/card/assembler/card_fixture.h"

namespace tb {
namespace {

using testing::Card;

// One source, the card it is assembled for, and where its first message must point. Lines and
// columns count from 1. A width of 0 marks a place with no text to underline, such as the gap
// before the comma in "def ,5".
struct FirstMessageCase {
  const char* source;
  Card card;
  std::int32_t line;
  std::int32_t column;
  std::int32_t width;
  const char* text;
  std::size_t count;  // all messages the source raises
};

// Cards that lack one thing each.
constexpr Card kNoRam{.ram = 0};
// Bit n of the mask fits general register n, counted from a, so 0x03 leaves a and b. The clock and
// the CRC engine have flags of their own and are not part of this mask.
constexpr Card kRegistersAB{.registers = 0x03};
constexpr Card kNoCrc{.crc = false};
constexpr Card kNoTimer{.timer = false};
constexpr Card kNoHost{.host = false};
constexpr Card kNoClock{.clock = false};
constexpr Card kRom1{.rom = 1};
// Lacks several things at once, so that one line can raise several card messages and their order
// becomes visible.
constexpr Card kBare{.registers = 0x03, .crc = false, .timer = false, .host = false, .clock = false};

// Each row gives the source, card, line, column, width, text and message count. A missing operand
// is marked where its text would begin: "add a,   " has nine characters, so the mark stands at
// column 10, one past the end. The count also guards against follow-up messages: "mov clk, 1" on a
// card without a clock raises only the missing clock, not the read-only register as well. "foo"
// and "bar" on a one-instruction ROM give 3, since unknown instructions still take up ROM and the
// size message joins theirs.
const FirstMessageCase kFirstMessages[] = {
    // Labels.
    {"a: nop", {}, 1, 1, 1, "\"a\" is a reserved word and cannot name a label.", 1},
    {"x: MOV: nop", {}, 1, 4, 3, "\"MOV\" is a reserved word and cannot name a label.", 1},
    {"  def: crc: halt", {}, 1, 3, 3, "\"def\" is a reserved word and cannot name a label.", 2},
    {"loop: nop\n\tLOOP: halt", {}, 2, 2, 4, "Label \"LOOP\" is already defined on line 1.", 1},
    // Constants.
    {"def SYNC", {}, 1, 1, 3, "def needs a name and a value, as in: def SYNC $C1", 1},
    {"  DEF", {}, 1, 3, 3, "def needs a name and a value, as in: def SYNC $C1", 1},
    {"def 1X 5", {}, 1, 5, 2, "A constant name starts with a letter.", 1},
    {"def ,5", {}, 1, 5, 0, "A constant name starts with a letter.", 1},
    {"def X-Y 5", {}, 1, 5, 3, "A constant name holds only letters, digits, and underscores.", 1},
    {"def a 1", {}, 1, 5, 1, "\"a\" is a reserved word and cannot name a constant.", 1},
    {"def Speed 1\ndef SPEED 2", {}, 2, 5, 5, "Constant \"SPEED\" is already defined on line 1.", 1},
    {"def BIG 2000000", {}, 1, 9, 7, "\"2000000\" is not a number.", 1},
    {"def Y X\ndef X 7", {}, 1, 7, 1, "\"X\" is not a number.", 1},
    {"def N 1 2", {}, 1, 7, 3, "\"1 2\" is not a number.", 1},
    {"loop: nop\ndef X loop", {}, 2, 7, 4, "\"loop\" is not a number.", 1},
    {"def CAP 65536", {}, 1, 9, 5, "The number 65536 does not fit in 16 bits.", 1},
    // Register names are reserved in any case, single capitals included.
    {"def A 65535", {}, 1, 5, 1, "\"A\" is a reserved word and cannot name a constant.", 1},
    {"def E -32769", {}, 1, 7, 6, "The number -32769 does not fit in 16 bits.", 1},
    // Mnemonics and operand counts.
    {"foo a, b", {}, 1, 1, 3, "Unknown instruction \"foo\".", 1},
    {"  42 [a]  ; note", {}, 1, 3, 6, "Unknown instruction \"42 [a]\".", 1},
    {"nop a", {}, 1, 1, 3, "nop takes no operands.", 1},
    {"HALT ,", {}, 1, 1, 4, "halt takes no operands.", 1},
    {"tx", {}, 1, 1, 2, "tx takes 1 operand.", 1},
    {"jeq a, 1", {}, 1, 1, 3, "jeq takes 3 operands.", 1},
    {"MOV A", {}, 1, 1, 3, "mov takes 2 operands.", 1},
    {"rx", {}, 1, 1, 2, "rx takes 1 or 2 operands.", 1},
    {"t: rx a, b, t", {}, 1, 4, 2, "rx takes 1 or 2 operands.", 1},
    // A bracket never closed swallows the comma, leaving mov one operand.
    {"mov [1, a", {}, 1, 1, 3, "mov takes 2 operands.", 1},
    // Operands.
    {"add a,", {}, 1, 7, 1, "An operand is missing here.", 1},
    {"add a,   ", {}, 1, 10, 1, "An operand is missing here.", 1},
    {"x: jeq a,,x", {}, 1, 10, 1, "An operand is missing here.", 1},
    {"jmp 3", {}, 1, 5, 1, "Label \"3\" is not defined.", 1},
    {"jmp a", {}, 1, 5, 1, "Label \"a\" is not defined.", 1},
    {"def GO 1\ncall GO", {}, 2, 6, 2, "Label \"GO\" is not defined.", 1},
    {"mov a, [1", {}, 1, 8, 2, "This RAM cell is missing its closing bracket.", 1},
    {"mov a, [", {}, 1, 8, 1, "This RAM cell is missing its closing bracket.", 1},
    {"add a, [1]", {}, 1, 8, 3, "Only mov can read or write a RAM cell.", 1},
    {"add a, [1", {}, 1, 8, 2, "This RAM cell is missing its closing bracket.", 1},
    {"add a, [1]", kNoRam, 1, 8, 3, "Only mov can read or write a RAM cell.", 1},
    {"tx [a]", {}, 1, 4, 3, "Only mov can read or write a RAM cell.", 1},
    {"mov [0], a", kNoRam, 1, 5, 3, "This card has no RAM.", 1},
    {"mov [16], a", {}, 1, 6, 2, "RAM address 16 is outside this card's RAM (0 to 15).", 1},
    {"mov a, [ -1 ]", {}, 1, 10, 2, "RAM address -1 is outside this card's RAM (0 to 15).", 1},
    {"mov [70000], a", {}, 1, 6, 5, "The number 70000 does not fit in 16 bits.", 1},
    {"mov a, []", {}, 1, 9, 0, "Unknown name \"\".", 1},
    {"add c, 1", kRegistersAB, 1, 5, 1, "Register c is not fitted on this card.", 1},
    {"mov [ D ], a", kRegistersAB, 1, 7, 1, "Register d is not fitted on this card.", 1},
    {"mov a, crc", kNoCrc, 1, 8, 3, "This card has no CRC engine.", 1},
    {"mov clk, 1", kNoClock, 1, 5, 3, "This card has no clock.", 1},
    {"mov a, [clk]", kNoClock, 1, 9, 3, "This card has no clock.", 1},
    {"mov clk, 1", {}, 1, 5, 3, "Register clk is read-only.", 1},
    {"x: djn RXN, x", {}, 1, 8, 3, "Register rxn is read-only.", 1},
    {"add 5, a", {}, 1, 5, 1, "add needs a register here.", 1},
    {"Shl 50, a", {}, 1, 5, 2, "shl needs a register here.", 1},
    {"mov 5, a", {}, 1, 5, 1, "mov needs a register or a RAM cell to write.", 1},
    {"mov SYNC, a", {}, 1, 5, 4, "mov needs a register or a RAM cell to write.", 1},
    {"tx $1G", {}, 1, 4, 3, "\"$1G\" is not a valid number.", 1},
    {"loop: tx loop", {}, 1, 10, 4, "\"loop\" is a label; a value is expected here.", 1},
    {"tx nothing", {}, 1, 4, 7, "Unknown name \"nothing\".", 1},
    {"tx 70000", {}, 1, 4, 5, "The number 70000 does not fit in 16 bits.", 1},
    {"mov [1], [2]", {}, 1, 1, 3, "mov cannot copy from RAM to RAM in one step.", 1},
    {"  mov [a], [ 2 ]", {}, 1, 3, 3, "mov cannot copy from RAM to RAM in one step.", 1},
    // Card checks.
    {"  crc a", kNoCrc, 1, 3, 3, "This card has no CRC engine.", 1},
    {"tmr 10", kNoTimer, 1, 1, 3, "This card has no timer.", 1},
    {"t: rx a, t", kNoTimer, 1, 10, 1, "A timeout target needs a timer, and this card has none.", 1},
    {"t: HIN a,   t", kNoTimer, 1, 13, 1, "A timeout target needs a timer, and this card has none.", 1},
    {"hin a", kNoHost, 1, 1, 3, "This card has no host port.", 1},
    {"hout 1", kNoHost, 1, 1, 4, "This card has no host port.", 1},
    {"nop\n\nnop", kRom1, 3, 1, 0, "The program needs 2 instructions; this card's ROM holds 1.", 1},
    // Order: several messages, the first of them shown.
    {"add 5, [1]", {}, 1, 5, 1, "add needs a register here.", 2},
    {"crc crc", kNoCrc, 1, 5, 3, "This card has no CRC engine.", 2},
    {"x: jeq q, [1], y", {}, 1, 8, 1, "Unknown name \"q\".", 3},
    {"tx zz\nloop: nop\nloop: nop", {}, 3, 1, 4, "Label \"loop\" is already defined on line 2.", 2},
    {"foo\nbar", kRom1, 1, 1, 3, "Unknown instruction \"foo\".", 3},
    {"t: hin clk, t", kBare, 1, 8, 3, "This card has no clock.", 3},
    // The card checks follow a count message too.
    {"tmr", kNoTimer, 1, 1, 3, "tmr takes 1 operand.", 2},
    // With three operands rx has no timeout target to check.
    {"t: rx a, t, t", kNoTimer, 1, 4, 2, "rx takes 1 or 2 operands.", 1},
};

// Only the first message is compared in full; the count catches missing or extra ones behind it.
// MessagesComeInTheOrderRaised covers a whole list.
TEST(Assembler, FirstMessageOfEachSource) {
  for (const FirstMessageCase& c : kFirstMessages) {
    const Program program = Assemble(c.source, c.card.ToMachine());
    // Must stop here when there is no message, because the next line reads element 0. A failed
    // ASSERT leaves the whole test, so the rows after it are not run.
    ASSERT_FALSE(program.diagnostics.empty()) << c.source;
    const Diagnostic& first = program.diagnostics[0];
    EXPECT_EQ(first.text, c.text) << c.source;
    EXPECT_EQ(first.line, c.line) << c.source;
    EXPECT_EQ(first.column, c.column) << c.source;
    EXPECT_EQ(first.width, c.width) << c.source;
    // Every message in this table is a real error, so it must not be marked non-fatal, and Ok must
    // then be false.
    EXPECT_FALSE(first.non_fatal) << c.source;
    EXPECT_EQ(program.diagnostics.size(), c.count) << c.source;
    EXPECT_FALSE(program.Ok()) << c.source;
  }
}

// Flattens each message to "line:column:width text", for example "3:6:1 ...", so that one
// comparison covers order, position and wording, and a failure prints readable lines.
std::vector<std::string> Texts(const Program& program) {
  std::vector<std::string> texts;
  for (const Diagnostic& d : program.diagnostics) {
    texts.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + ":" +
                    std::to_string(d.width) + " " + d.text);
  }
  return texts;
}

TEST(Assembler, MessagesComeInTheOrderRaised) {
  // First-pass messages (labels before the def on a line) precede every
  // second-pass message; on one line: count or operands, RAM to RAM, then the
  // card checks; the ROM message comes last.
  const char* source =
      "hin clk, t\n"
      "t: mov [1], [2]\n"
      "bad: a: def 9 1\n"
      "crc crc\n"
      "bad: nop a\n";
  const Program program = Assemble(source, Card{.rom = 3, .crc = false, .timer = false,
                                                .host = false, .clock = false}.ToMachine());
  const std::vector<std::string> expected = {
      "3:6:1 \"a\" is a reserved word and cannot name a label.",
      "3:13:1 A constant name starts with a letter.",
      "5:1:3 Label \"bad\" is already defined on line 3.",
      "1:5:3 This card has no clock.",
      "1:10:1 A timeout target needs a timer, and this card has none.",
      "1:1:3 This card has no host port.",
      "2:4:3 mov cannot copy from RAM to RAM in one step.",
      "4:5:3 This card has no CRC engine.",
      "4:1:3 This card has no CRC engine.",
      "5:6:3 nop takes no operands.",
      "5:1:0 The program needs 4 instructions; this card's ROM holds 3.",
  };
  EXPECT_EQ(Texts(program), expected);
}

// Describes one instruction of an assembled source. The operands may list fewer than three
// entries; the test then expects the remaining slots to be empty.
struct OperandCase {
  const char* source;
  Card card;
  std::size_t index;  // instruction to look at
  std::uint8_t opcode;
  std::vector<Operand> operands;
};

// Clears the general registers only; the other devices stay fitted.
constexpr Card kNoRegisters{.registers = 0x00};

// Registers are recorded by number: a is 0, b is 1, d is 3, crc is 4, clk is 5 and rxn is 6. A
// label operand holds the index of an instruction, not a line, so "nop" followed by "loop: jmp
// LOOP" records 1. Constants are replaced by their values: SYNC, defined as $C1, arrives as 12 *
// 16 + 1 = 193, and S, defined through seven, arrives as 7. A bracketed number becomes RamFixed
// and a bracketed register RamByRegister.
const OperandCase kOperandCases[] = {
    {"mov a, [b]", {}, 0, kOpMov, {{OperandKind::Register, 0}, {OperandKind::RamByRegister, 1}}},
    {"mov [3], 7", {}, 0, kOpMov, {{OperandKind::RamFixed, 3}, {OperandKind::Number, 7}}},
    {"mov [ b ], a", {}, 0, kOpMov, {{OperandKind::RamByRegister, 1}, {OperandKind::Register, 0}}},
    {"mov [rxn], 15", {}, 0, kOpMov, {{OperandKind::RamByRegister, 6}, {OperandKind::Number, 15}}},
    {"mov a, [15]", {}, 0, kOpMov, {{OperandKind::Register, 0}, {OperandKind::RamFixed, 15}}},
    {"mov [CLK], crc", {}, 0, kOpMov, {{OperandKind::RamByRegister, 5}, {OperandKind::Register, 4}}},
    {"MOV A, 1", {}, 0, kOpMov, {{OperandKind::Register, 0}, {OperandKind::Number, 1}}},
    {"mov crc, 0", {}, 0, kOpMov, {{OperandKind::Register, 4}, {OperandKind::Number, 0}}},
    {"mov a, clk", {}, 0, kOpMov, {{OperandKind::Register, 0}, {OperandKind::Register, 5}}},
    {"def SYNC $C1\ntx SYNC", {}, 0, kOpTx, {{OperandKind::Number, 193}}},
    {"def SEVEN 7\ndef S seven\nmov [b], S", {}, 0, kOpMov, {{OperandKind::RamByRegister, 1}, {OperandKind::Number, 7}}},
    // Names longer than a short string, in other capitals at each use.
    {"def Frame_Delimiter_Byte $7E\ndef eND_OF_fRAME frame_delimiter_BYTE\ntx END_of_FRAME", {}, 0, kOpTx,
     {{OperandKind::Number, 126}}},
    {"nop\nWait_For_The_Next_Byte: jmp wait_for_the_next_BYTE", {}, 1, kOpJmp, {{OperandKind::Label, 1}}},
    {"tx -1", {}, 0, kOpTx, {{OperandKind::Number, -1}}},
    {"tx ';' ; send a semicolon", {}, 0, kOpTx, {{OperandKind::Number, 59}}},
    {"add d, %1_0", {}, 0, kOpAdd, {{OperandKind::Register, 3}, {OperandKind::Number, 2}}},
    {"nop\nloop: jmp LOOP", {}, 1, kOpJmp, {{OperandKind::Label, 1}}},
    {"t: rx a, t", {}, 0, kOpRx, {{OperandKind::Register, 0}, {OperandKind::Label, 0}}},
    {"hin b", {}, 0, kOpHin, {{OperandKind::Register, 1}}},
    {"nop\nnop\ndone: jne rxn, 'q', done", {}, 2, kOpJne,
     {{OperandKind::Register, 6}, {OperandKind::Number, 113}, {OperandKind::Label, 2}}},
    // A label and a constant may share a name: the constant at value
    // positions, the label at label positions.
    {"def x 5\nnop\nx: jeq a, x, x", {}, 1, kOpJeq,
     {{OperandKind::Register, 0}, {OperandKind::Number, 5}, {OperandKind::Label, 1}}},
    {"ret\nhalt", {}, 1, kOpHalt, {}},
    // rxn is on every card, even one without general registers.
    {"tx rxn", kNoRegisters, 0, kOpTx, {{OperandKind::Register, 6}}},
    // A failing operand leaves its slot empty; the others are still read.
    {"x: jeq a, [1], x", {}, 0, kOpJeq, {{OperandKind::Register, 0}, {}, {OperandKind::Label, 0}}},
    // An unknown instruction keeps its place as an empty record.
    {"foo a, b", {}, 0, kOpNop, {}},
};

TEST(Assembler, OperandRecords) {
  for (const OperandCase& c : kOperandCases) {
    // Ok is not checked, because some rows are faulty on purpose and only the record they leave
    // behind matters.
    const Program program = Assemble(c.source, c.card.ToMachine());
    // Guards the element access below; an index outside the program ends the test instead of
    // reading past the records.
    ASSERT_LT(c.index, program.instructions.size()) << c.source;
    const Instruction& instruction = program.instructions[c.index];
    EXPECT_EQ(instruction.opcode, c.opcode) << c.source;
    for (std::size_t i = 0; i < 3; ++i) {
      // Slots beyond the listed operands are compared with a default Operand, so a stray value
      // left in an unused slot fails too.
      const Operand expected = i < c.operands.size() ? c.operands[i] : Operand{};
      EXPECT_EQ(instruction.operands[i].kind, expected.kind) << c.source << " operand " << i;
      EXPECT_EQ(instruction.operands[i].value, expected.value) << c.source << " operand " << i;
    }
  }
}

TEST(Assembler, RecordsCarryLineAndMnemonicColumn) {
  const Program program = Assemble("; header\n\n  start:\tTX 1\n", Card{}.ToMachine());
  ASSERT_TRUE(program.Ok());
  ASSERT_EQ(program.instructions.size(), 1u);
  EXPECT_EQ(program.instructions[0].line, 3);
  EXPECT_EQ(program.instructions[0].column, 10);
  // The record keeps the opcode and not the spelling, so TX comes back in lower case.
  EXPECT_EQ(FormatInstruction(program.instructions[0], program), "tx 1");
}

// Jumps refer to instruction indices, so a faulty line must keep its record; if it were dropped,
// every label after it would point one instruction too early.
TEST(Assembler, LabelIndicesHoldWhenEarlierLinesFail) {
  const char* source =
      "first: second: foo a, b\n"  // unknown, still one record
      "def K 1\n"                  // not an instruction
      "next: mov [1], [2]\n"       // faulty, still one record
      "a: nop\n"                   // reserved: no label
      "next: nop\n"                // twice: the first stays
      "  end :\n";                 // after the last instruction
  const Program program = Assemble(source, Card{}.ToMachine());
  ASSERT_EQ(program.instructions.size(), 4u);
  EXPECT_EQ(program.instructions[0].opcode, kOpNop);
  EXPECT_EQ(program.instructions[0].line, 1);
  EXPECT_EQ(program.instructions[1].opcode, kOpMov);
  EXPECT_EQ(program.instructions[1].line, 3);
  struct Expected {
    const char* name;
    std::int32_t line;
    std::int32_t index;
  };
  const Expected expected[] = {{"first", 1, 0}, {"second", 1, 0}, {"next", 3, 1}, {"end", 6, 4}};
  ASSERT_EQ(program.labels.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(program.labels[i].name, expected[i].name);
    EXPECT_EQ(program.labels[i].line, expected[i].line);
    EXPECT_EQ(program.labels[i].index, expected[i].index);
  }
  // Lines without an instruction, here the def and the label at the end, have no index and answer
  // -1.
  EXPECT_EQ(program.IndexOfLine(2), -1);
  EXPECT_EQ(program.IndexOfLine(6), -1);
}

TEST(Assembler, RomLimitAtAndOverTheCardSize) {
  // Same size as the fixture's default, written out because the counts below depend on it.
  const Machine card = Card{.rom = 24}.ToMachine();
  std::string source = "; firmware\n";
  for (int i = 0; i < 24; ++i) source += "nop\n";
  const Program fits = Assemble(source, card);
  EXPECT_TRUE(fits.Ok());
  EXPECT_EQ(fits.instructions.size(), 24u);

  source += "\n; one more\nhalt\n";  // the 25th instruction, on line 28
  const Program over = Assemble(source, card);
  ASSERT_EQ(over.diagnostics.size(), 1u);
  EXPECT_EQ(over.diagnostics[0].text, "The program needs 25 instructions; this card's ROM holds 24.");
  EXPECT_EQ(over.diagnostics[0].line, 28);
  EXPECT_EQ(over.diagnostics[0].column, 1);
  EXPECT_EQ(over.diagnostics[0].width, 0);
  // The instruction past the limit is still recorded; only the message tells that the program is
  // too large.
  EXPECT_EQ(over.instructions.size(), 25u);
}

TEST(Assembler, RomMessageSurvivesAnUnclampedCard) {
  // The ticket reader never gives a ROM below 1; a card built by hand still
  // gets a message and no read outside the program.
  const Program none = Assemble("", Card{.rom = -1}.ToMachine());
  ASSERT_EQ(none.diagnostics.size(), 1u);
  EXPECT_EQ(none.diagnostics[0].text, "The program needs 0 instructions; this card's ROM holds -1.");
  const Program zero = Assemble("\nnop", Card{.rom = 0}.ToMachine());
  ASSERT_EQ(zero.diagnostics.size(), 1u);
  EXPECT_EQ(zero.diagnostics[0].line, 2);
  const Program negative = Assemble("\nnop", Card{.rom = -1}.ToMachine());
  ASSERT_EQ(negative.diagnostics.size(), 1u);
  EXPECT_EQ(negative.diagnostics[0].line, 2);
}

TEST(Assembler, EmptyAndDeclarationOnlySourcesAssembleClean) {
  // The last source sits on the edges: 65535 and -32768 are the ends of the accepted range, MID
  // refers to LO in other capitals, and "end:" labels a place with no instruction after it.
  const char* sources[] = {
      "",
      "\n\n",
      "; just a comment\r\n",
      "start: loop:\ndef HI 65535\ndef LO -32768\nDef MID lo ; from LO\nend:",
  };
  for (const char* source : sources) {
    const Program program = Assemble(source, Card{}.ToMachine());
    EXPECT_TRUE(program.instructions.empty()) << source;
    EXPECT_TRUE(program.diagnostics.empty()) << source;
    EXPECT_TRUE(program.Ok()) << source;
  }
}

// The comparison covers columns and widths as well as wording, so a carriage return counted as
// part of a name or operand would show up.
TEST(Assembler, WindowsLineEndsGiveTheSameMessages) {
  const char* unix_text = "loop: tx 1\n  def X-Y 1\n\tjmp nowhere\nadd a,\n";
  const char* windows_text = "loop: tx 1\r\n  def X-Y 1\r\n\tjmp nowhere\r\nadd a,\r\n";
  const Program a = Assemble(unix_text, Card{}.ToMachine());
  const Program b = Assemble(windows_text, Card{}.ToMachine());
  // One message each for the def, the jump and the missing operand. The fixed count keeps the
  // comparison below from passing on two empty lists.
  ASSERT_EQ(a.diagnostics.size(), 3u);
  EXPECT_EQ(Texts(a), Texts(b));
  EXPECT_EQ(CountInstructionLines(unix_text), CountInstructionLines(windows_text));
}

// The shape lists the role of each required operand in order. optional_label says that a label may
// follow them, as the timeout target of hin does, which is why "hin b" and "hin a, t" are both
// accepted counts.
TEST(Assembler, OperandShapes) {
  struct Case {
    std::uint8_t opcode;
    std::vector<OperandRole> roles;
    bool optional_label;
  };
  using R = OperandRole;
  const Case cases[] = {
      {kOpNop, {}, false},
      {kOpRet, {}, false},
      {kOpHalt, {}, false},
      {kOpMov, {R::MovTarget, R::MovSource}, false},
      {kOpShr, {R::WriteRegister, R::Value}, false},
      {kOpCall, {R::Label}, false},
      {kOpJgt, {R::Value, R::Value, R::Label}, false},
      {kOpDjn, {R::WriteRegister, R::Label}, false},
      {kOpCrc, {R::Value}, false},
      {kOpHin, {R::WriteRegister}, true},
  };
  for (const Case& c : cases) {
    const OperandShape shape = OperandShapeFor(c.opcode);
    // The opcode is a std::uint8_t, which a stream would print as a character; int makes it print
    // as a number.
    EXPECT_EQ(shape.roles, c.roles) << int(c.opcode);
    EXPECT_EQ(shape.optional_label, c.optional_label) << int(c.opcode);
  }
}

}  // namespace
}  // namespace tb
