// Every assembly error, its position, and the limits of one assembly. The
// first error ends the assembly and no program comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "tests/audio_engine/assembler/assembler_support.h"

namespace asmtest {
namespace {

using Lines = std::vector<std::string>;

// A module "m" with a slot "p" (f32) and a slot "n" (i32), ready for instructions.
const std::string kModule = ".module m\n.local p\n.local n, i32\n.entry\n";

TEST(AssemblerErrors, EachMessageAtItsPosition) {
  const struct {
    // A std::string, not a literal, because many of the cases are put together from kModule and a
    // tail.
    std::string text;
    const char* message;
  } cases[] = {
      // Directives.
      {".#\n", "1:2: expected an assembler directive"},
      {".master\n.struct S\n  float x;\n", "4:1: .struct has no .end"},
      {".module f3\n", "1:9: expected the module's name"},
      {".module 7\n", "1:9: expected the module's name"},
      {".module a\n.entry\n.module a\n", "3:9: module 'a' is declared twice"},
      {".module a : 5\n", "1:13: expected the module's type after ':'"},
      {".master\n.local x\n", "2:2: .local declares a slot of a module; master has none"},
      {".local x\n", "1:2: .local declares a slot of a module; master has none"},
      {".module a\n.entry\n.local x\n", "3:2: .local goes before the module's .entry"},
      {".module a\n.local #\n", "2:8: expected the slot's name"},
      {".module a\n.local x\n.local x\n", "3:8: slot 'x' is declared twice"},
      {".module a\n.local z, #3\n", "2:11: a slot is f32 or i32"},
      {".module a\n.local z, f64\n", "2:11: a slot is f32 or i32"},
      {".module a\n.local z, f32, #y\n", "2:17: expected a number"},
      {".master\n.entry\n", "2:2: .entry belongs to a module"},
      {".entry\n", "1:2: .entry belongs to a module"},
      {".module a\n.entry\n.entry\n", "3:2: the module already has an .entry"},
      {".master\n.module a\n.entry\n.main\n", "4:2: the program already has a .master"},
      {".end\n", "1:2: the directive '.end' is not supported in assembly"},
      {".module a\n.module b\n", "1:1: module 'a' has no .entry"},
      {"\n.module a\n", "2:1: module 'a' has no .entry"},
      // Placement and statements.
      {"5\n", "1:1: expected an instruction, a label, or a directive"},
      {"dac #0, #1\n", "1:1: an instruction must be inside a .module or .master"},
      {"top:\n", "1:1: an instruction must be inside a .module or .master"},
      {".module a\n  yield\n", "2:3: a module's instructions go after its .entry"},
      {".master\nx:\n  dac #0, f0\nx:\n", "4:1: label 'x' is defined twice"},
      {".master\n  i3 = #1\n", "2:3: assembly arithmetic works on the float registers f0 to f15"},
      {".master\n  f16 = #1\n", "2:3: unknown instruction 'f16'"},
      {".master\n  f1 + #1\n", "2:6: expected '='"},
      {".master\n  mov f1, f2\n", "2:3: unknown instruction 'mov'"},
      // this.v =
      {".master\n  this.v = #1\n", "2:3: this is only meaningful inside a module"},
      {kModule + "  this = #1\n", "5:8: expected '.v'"},
      {kModule + "  this.w = #1\n", "5:8: a module in assembly has one output, v"},
      {kModule + "  this.v #1\n", "5:10: expected '='"},
      // yield and jmp
      {".master\n  yield\n", "2:3: master cannot yield"},
      {kModule + "  yield #x\n", "5:10: expected a number"},
      {kModule + "  jmp 5\n", "5:7: jmp needs a label"},
      {kModule + "  jmp nowhere\n", "5:1: jmp to an unknown label 'nowhere'"},
      {".module a\n.entry\nx:\n  yield\n.master\n  jmp x\n", "6:1: jmp to an unknown label 'x'"},
      // dac
      {".master\n  dac 0, f0\n", "2:7: expected a constant such as #0.5"},
      {".master\n  dac #8, f0\n", "2:8: dac writes channel #0 to #7"},
      {".master\n  dac #1.5, f0\n", "2:8: dac writes channel #0 to #7"},
      {".master\n  dac #-1, f0\n", "2:9: dac writes channel #0 to #7"},
      {".master\n  dac #0 f0\n", "2:10: expected ','"},
      // Oscillators.
      {".master\n  sine f0, #1, p\n", "2:3: sine keeps its phase in a .local slot, which only a module has"},
      {kModule + "  tri x, #1, p\n", "5:7: tri writes a float register, as in tri f0, #440, phase"},
      {kModule + "  saw i1, #1, p\n", "5:7: saw writes a float register, as in saw f0, #440, phase"},
      {kModule + "  sq f0 #1, p\n", "5:9: expected ','"},
      {kModule + "  sine f0, this.v, p\n", "5:12: expected a frequency: a float register or a constant"},
      {kModule + "  sine f0, #1 p\n", "5:15: expected ','"},
      {kModule + "  phasor f0, #1, #2\n", "5:18: expected the name of a .local slot for the phase"},
      {kModule + "  phasor f0, #1, n\n", "5:18: 'n' is not an f32 .local slot of this module"},
      {kModule + "  phasor f0, #1, q\n", "5:18: 'q' is not an f32 .local slot of this module"},
      // Operands.
      {".master\n  f0 = other.v\n.module other\n.entry\n", "2:8: 'other' is not a module declared above this line"},
      {".master\n  f0 = this.v\n", "2:8: this is only meaningful inside a module"},
      {".master\n  f0 = i2\n", "2:8: assembly arithmetic works on the float registers f0 to f15"},
      {".master\n  f0 = f1 * x\n", "2:13: expected a float register, a constant, or a module's output"},
      {".master\n  f0 = f1 * -2\n", "2:13: expected a float register, a constant, or a module's output"},
      {".master\n  f0 = #-x\n", "2:10: expected a number"},
      {".master\n  f0 = #-\n", "3:1: expected a number"},
      // f15 is the scratch register of an operation whose right operand is loaded.
      {".master\n  f15 = f1 + #2\n", "2:3: f15 is the assembler's scratch register here: use another register"},
      {".master\n  f2 = f15 - f2\n", "2:3: f15 is the assembler's scratch register here: use another register"},
      // The end of the text.
      {".struct S\n.end\n", "1:1: assembler found no module and no master"},
      {"; only a comment\n", "1:1: assembler found no module and no master"},
      // Lexing errors end the assembly.
      {".master\n/* open\n", "2:1: unterminated block comment"},
  };
  for (const auto& c : cases) {
    Assembled a(c.text);
    // The text is printed on failure because the table has no names for its cases.
    EXPECT_EQ(a.result(), 1) << c.text;
    // Assembled clears its pointer itself when the result is nonzero; what tv_compile leaves in
    // the caller's pointer is checked in DiagnosticsNameTheFile.
    EXPECT_EQ(a.program(), nullptr);
    // Comparing the whole list, not just its first entry, also proves that no second diagnostic
    // followed.
    EXPECT_EQ(a.messages(), Lines{c.message}) << c.text;
  }
}

// The counterpart of the two f15 errors above. There the scratch register was needed while f15 was
// in use: f15 = f1 + #2 must load the 2 somewhere other than its target, and f2 = f15 - f2 must
// save the old f2 before the left operand overwrites it. Here each right operand can be used where
// it is, so f15 serves as target, operand and dac source like any other register.
TEST(AssemblerErrors, FifteenIsFineWhereNothingIsLoadedThroughIt) {
  Assembled a(".master\n  f15 = f1 + f2\n  f2 = f3 * f15\n  f15 = f15 - f15\n  f15 = #1\n  dac #0, f15\n");
  // The message is indexed only when the assertion fails, so the empty list of a successful
  // assembly is not touched.
  ASSERT_TRUE(a.ok()) << a.messages()[0];
}

// A text with `count` copies of `line` after `head`.
std::string Repeat(const std::string& head, const std::string& line, int count) {
  std::string text = head;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// Like Repeat, but pattern is a printf format with one %d that receives 0 to count - 1. The names
// therefore differ, which the limit cases need: repeated names would end the assembly as
// duplicates before any table is full.
std::string Numbered(const std::string& head, const char* pattern, int count) {
  std::string text = head;
  // A longer line would be cut by snprintf without notice. The longest made here, a .module m256
  // line with its .entry line, has 20 characters.
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, pattern, i);
    text += line;
  }
  return text;
}

TEST(AssemblerErrors, Limits) {
  const struct {
    const char* what;
    std::string ok;
    std::string over;
    const char* message;
  } cases[] = {
      {"256 modules", Numbered("", ".module m%d\n.entry\n", 256), Numbered("", ".module m%d\n.entry\n", 257),
       "513:9: too many modules"},
      {"256 labels and slots together", Numbered(".module m\n.local s\n.entry\n", "l%d:\n", 255),
       Numbered(".module m\n.local s\n.entry\n", "l%d:\n", 256), "259:1: too many labels and slots"},
      {"256 slots", Numbered(".module m\n", ".local s%d\n", 256) + ".entry\n",
       Numbered(".module m\n", ".local s%d\n", 257) + ".entry\n", "258:8: too many labels and slots"},
      {"512 jumps", Repeat(".master\nx:\n", "jmp x\n", 512), Repeat(".master\nx:\n", "jmp x\n", 513),
       "515:5: too many jumps"},
      // Two instructions a line: 65532 lines, the closing and the lone ret
      // fill the 131068 instructions an assembly may use.
      {"131068 instructions", Repeat(".module m\n.entry\n", "yield\n", 65532),
       Repeat(".module m\n.entry\n", "yield\n", 65533), "65536:1: code too large"},
  };
  for (const auto& c : cases) {
    Assembled fits(c.ok);
    // The list is tested for being empty first, since an assembly could fail without giving a
    // message.
    EXPECT_TRUE(fits.ok()) << c.what << ": " << (fits.messages().empty() ? "" : fits.messages()[0]);
    Assembled over(c.over);
    EXPECT_EQ(over.messages(), Lines{c.message}) << c.what;
  }
  // Shows that the accepted text reaches the limit exactly and does not merely stay below it:
  // 65532 yields of two instructions make 131064, the closing of the module adds three (li, wait,
  // jmp) and the lone ret one, 131068 together.
  Assembled full(Repeat(".module m\n.entry\n", "yield\n", 65532));
  EXPECT_EQ(tv_program_instruction_count(full.program()), 131068u);
}

// After the first error nothing more is read or reported: not the lines
// after it, not the end of the text, not the other jumps.
TEST(AssemblerErrors, TheFirstErrorIsTheOnlyOne) {
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"a bad line before another", ".master\n  mov f1, f2\n  yield\n", "2:3: unknown instruction 'mov'"},
      {"a module without .entry closed by a module of its name", ".module a\n.module a\n",
       "1:1: module 'a' has no .entry"},
      {"a module without .entry at the end, a jump unresolved",
       ".module a\n.entry\n  jmp nowhere\n.module b\n", "4:1: module 'b' has no .entry"},
      {"two unknown labels", ".master\n  jmp a\n  jmp b\n", "2:1: jmp to an unknown label 'a'"},
  };
  for (const auto& c : cases) {
    Assembled a(c.text);
    EXPECT_EQ(a.result(), 1) << c.what;
    EXPECT_EQ(a.program(), nullptr) << c.what;
    EXPECT_EQ(a.messages(), Lines{c.message}) << c.what;
  }
}

TEST(AssemblerErrors, CodeTooLargeOnceWhereTheCodeRunsOut) {
  // 65534 yields fill the 131068 instructions: the next instruction is one
  // too many, reported once at the token after its statement.
  const std::string full = Repeat(".module m\n.entry\n", "yield\n", 65534);
  Assembled next(full + "  f0 = #1\n  f1 = #2\n");
  EXPECT_EQ(next.messages(), Lines{"65538:3: code too large"});
  Assembled yield(full + "yield\n");
  EXPECT_EQ(yield.messages(), Lines{"65538:1: code too large"});
  // The master's ret at the end does not fit: reported at the end, and the
  // jumps are not looked at.
  Assembled end(Repeat(".module m\n.entry\n", "yield\n", 65533) + "  f0 = #1\n  jmp nowhere\n");
  // 65533 yields make 131066 instructions, and the assignment and the jmp bring them to exactly
  // 131068. A module that ends in a jmp gets no closing, so the ret is the first instruction
  // without room.
  EXPECT_EQ(end.messages(), Lines{"65538:1: code too large"});
}

TEST(AssemblerErrors, ConnectionsBeyondTheTableAreNotRecorded) {
  // 256 reads of src.v fill the connection table: the dac after them is not
  // recorded, so the graph has no audio output, while the program plays it.
  Assembled a(Repeat(".module src\n.entry\n  this.v = #1\n.master\n", "  f0 = src.v\n", 256) + "  dac #0, f0\n");
  ASSERT_TRUE(a.ok()) << a.messages()[0];
  // The 256 reads appear as a single wire, yet each of them used up a place in the table. No sound
  // node is listed either, because the lost dac was the only thing that would have led to it.
  EXPECT_EQ(GraphText(a.program()),
            "0 src | module Mono | test.sonas:1 | in: | out: v@1412\n"
            "1 master | master | test.sonas:0 | in: src.v@1412 | out:\n"
            "src.v -> master.src.v\n");
  // One read fewer leaves the last place to the dac, and its wire to the audio output appears.
  Assembled b(Repeat(".module src\n.entry\n  this.v = #1\n.master\n", "  f0 = src.v\n", 255) + "  dac #0, f0\n");
  EXPECT_NE(GraphText(b.program()).find("master.sound.channel1 -> sound.channel1"), std::string::npos);
}

// Calls tv_compile directly because Assembled always passes test.sonas and keeps only the line,
// column and message of a diagnostic, not its file.
TEST(AssemblerErrors, DiagnosticsNameTheFile) {
  tv_diagnostic d[2];
  int count = 0;
  tv_program* program = nullptr;
  EXPECT_EQ(tv_compile(".master\n  yield\n", "songs/lead.sonas", nullptr, &program, d, 2, &count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(d[0].file, "songs/lead.sonas");
  EXPECT_EQ(program, nullptr);
}

}  // namespace
}  // namespace asmtest
