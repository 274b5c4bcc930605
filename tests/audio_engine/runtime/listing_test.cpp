/*
 * Checks the text form of bytecode: opcode names from tv_opcode_name and whole lines from
 * tv_format_instruction. Programs are put together with ProgramBuilder and formatted but not run,
 * so rows need not form a sensible sequence. Format wraps the formatter for texts that fit its
 * buffer, while the cut and refused cases call tv_format_instruction directly.
 */
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {
namespace {

// Packs count into the low 16 bits and stride into the high 16: count 8 and stride 4 give
// 0x00040008. Both must stay below 65536, or count would spill into stride. A stride of 65535 sets
// the sign bit of imm, so the listing must read the fields as unsigned.
std::uint32_t Descriptor(std::uint32_t count, std::uint32_t stride) { return count | (stride << 16); }

TEST(Listing, OpcodeNames) {
  const struct {
    std::uint32_t op;
    const char* name;
  } cases[] = {{0, "nop"},     {3, "lf"},        {10, "lea"},    {21, "sar"},     {28, "fmod"},
               {31, "f2i"},    {37, "cmpge"},    {38, "fcmpeq"}, {49, "wait"},    {54, "svc"},
               {59, "aloadwf"}, {63, "astorewf"}, {65, "aroww"},  {67, "popf"},    {68, "?"},
               {39, "fcmpne"}, {62, "astorew"}, {255, "?"},    {0xFFFFFFFFu, "?"}};
  for (const auto& c : cases) EXPECT_STREQ(tv_opcode_name(c.op), c.name) << c.op;
  std::set<std::string> names;
  for (std::uint32_t op = 0; op < TV_OPCODE_COUNT; ++op) names.insert(tv_opcode_name(op));
  // A set drops duplicates, so two opcodes sharing a name would make it smaller than 68. This also
  // pins the last valid opcode at 67, next to the "?" expected for 68 above.
  EXPECT_EQ(names.size(), 68u);
  EXPECT_EQ(names.count("?"), 0u);
}

struct Line {
  std::uint8_t op, rd, ra, rb;
  std::int32_t imm;
  const char* text;
};

// The returned length must equal the text's own length, which also proves that 128 bytes were
// enough: a cut text would still report its full length.
std::string Format(const tv_program* p, std::uint32_t index) {
  char text[128];
  const int n = tv_format_instruction(p, index, text, sizeof text);
  EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
  return text;
}

TEST(Listing, InstructionTexts) {
  // Fields a format does not use are filled in some rows, as in ret, to show they are not printed.
  // For lf, imm holds the bits of a float, so 0x3F000000 reads 0.5. Base register 255 means no
  // base, and the offset prints as a hex address: 1412 becomes 0x584.
  const Line lines[] = {
      {TV_OP_NOP, 0, 0, 0, 0, "nop"},
      {TV_OP_RET, 1, 2, 3, 4, "ret"},
      {TV_OP_LI, 3, 0, 0, -42, "li      i3, -42"},
      {TV_OP_LF, 2, 0, 0, 0x3F000000, "lf      f2, 0.5"},
      {TV_OP_LF, 2, 0, 0, 0x33D6BF95, "lf      f2, 1e-07"},
      {TV_OP_LF, 2, 0, 0, 0x49742410, "lf      f2, 1e+06"},
      {TV_OP_LF, 2, 0, 0, static_cast<std::int32_t>(0xC0490FDB), "lf      f2, -3.14159"},
      {TV_OP_LF, 2, 0, 0, 0x7F800000, "lf      f2, inf"},
      {TV_OP_MOV, 1, 2, 0, 0, "mov     i1, i2"},
      {TV_OP_NOT, 1, 2, 0, 0, "not     i1, i2"},
      {TV_OP_NEGF, 1, 2, 0, 0, "negf    f1, f2"},
      {TV_OP_LOAD, 4, 14, 0, 8, "load    i4, [i14+8]"},
      {TV_OP_LOAD, 4, 14, 0, -4, "load    i4, [i14-4]"},
      {TV_OP_LEA, 4, 3, 0, 0, "lea     i4, [i3]"},
      {TV_OP_LOADF, 4, 255, 0, 1412, "loadf   f4, [0x584]"},
      {TV_OP_STORE, 0, 12, 5, 16, "store   [i12+16], i5"},
      {TV_OP_STOREF, 0, 255, 6, 0, "storef  [0x0], f6"},
      {TV_OP_ADD, 1, 2, 3, 0, "add     i1, i2, i3"},
      {TV_OP_SAR, 1, 2, 3, 0, "sar     i1, i2, i3"},
      {TV_OP_CMPLE, 0, 1, 2, 0, "cmple   i0, i1, i2"},
      {TV_OP_CMPEQ, 0, 1, 2, 0, "cmpeq   i0, i1, i2"},
      {TV_OP_CMPGE, 0, 1, 2, 0, "cmpge   i0, i1, i2"},
      {TV_OP_ADDF, 0, 1, 2, 0, "addf    f0, f1, f2"},
      {TV_OP_FCMPEQ, 0, 1, 2, 0, "fcmpeq  i0, f1, f2"},
      {TV_OP_FMOD, 0, 1, 2, 0, "fmod    f0, f1, f2"},
      {TV_OP_I2F, 0, 1, 0, 0, "i2f     f0, i1"},
      {TV_OP_F2I, 0, 1, 0, 0, "f2i     i0, f1"},
      {TV_OP_FCMPGT, 0, 1, 2, 0, "fcmpgt  i0, f1, f2"},
      {TV_OP_JMP, 0, 0, 0, 7, "jmp     @7"},
      {TV_OP_CALL, 0, 0, 0, 30, "call    voice"},
      {TV_OP_JZ, 0, 9, 0, 30, "jz      i9, voice"},
      {TV_OP_JNZ, 0, 9, 0, 31, "jnz     i9, @31"},
      {TV_OP_WAIT, 1, 15, 0, 0, "wait    i15"},
      {TV_OP_PUSH, 1, 4, 0, 0, "push    i4"},
      {TV_OP_THIS, 2, 4, 0, 0, "this    i2"},
      {TV_OP_FPGET, 14, 0, 0, 0, "fpget   i14"},
      {TV_OP_SVC, 0, 0, 0, 30, "svc     sine"},
      {TV_OP_SVC, 0, 0, 0, 55, "svc     clip meta"},
      {TV_OP_SVC, 0, 0, 0, 53, "svc     53"},
      {TV_OP_SVC, 0, 0, 0, -1, "svc     -1"},
      {TV_OP_ENTER, 0, 0, 0, 264, "enter   264"},
      {TV_OP_ALOAD, 1, 2, 3, static_cast<std::int32_t>(Descriptor(8, 4)), "aload   i1, i2[i3]  count 8, stride 4"},
      {TV_OP_AROWW, 1, 2, 3, static_cast<std::int32_t>(Descriptor(0, 65535)),
       "aroww   i1, i2[i3]  count 0, stride 65535"},
      {TV_OP_ALOADWF, 1, 2, 3, static_cast<std::int32_t>(Descriptor(3, 12)),
       "aloadwf f1, i2[i3]  count 3, stride 12"},
      {TV_OP_ASTORE, 1, 2, 3, static_cast<std::int32_t>(Descriptor(4, 4)), "astore  i2[i3], i1  count 4, stride 4"},
      {TV_OP_ASTOREWF, 1, 2, 3, static_cast<std::int32_t>(Descriptor(4, 4)),
       "astorewfi2[i3], f1  count 4, stride 4"},  // an 8-letter name meets its operand
      {TV_OP_PUSHF, 1, 4, 0, 0, "pushf   f4"},
      {TV_OP_POPF, 1, 4, 0, 0, "popf    f1"},
      {70, 1, 2, 3, -9, "?       rd=1 ra=2 rb=3 imm=-9"},
  };
  ProgramBuilder b;
  // One instruction is emitted per row, so row k sits at program index k and the loop below can
  // use one number for both.
  for (const Line& l : lines) b.Emit(l.op, l.rd, l.ra, l.rb, l.imm);
  // Jump and call targets equal to 30 print this name, while target 31 falls on no routine entry
  // and stays @31. The svc row with 30 prints sine, as service numbers have their own names.
  b.Routine("voice", 30);
  ProgramPtr p = b.Build();
  for (std::uint32_t k = 0; k < sizeof lines / sizeof lines[0]; ++k) EXPECT_EQ(Format(p.get(), k), lines[k].text);
  // A routine without a name leaves its target as an index.
  std::free(p->routines[0].name);
  // Clearing the pointer selects the index form and keeps the freed name from being read or freed
  // again.
  p->routines[0].name = nullptr;
  std::uint32_t call = 0;
  while (lines[call].op != TV_OP_CALL) ++call;
  EXPECT_EQ(Format(p.get(), call), "call    @30");
}

TEST(Listing, BuffersAndBounds) {
  ProgramBuilder b;
  b.Emit(TV_OP_LI, 3, 0, 0, 12345);
  ProgramPtr p = b.Build();
  char text[8] = "xxxxxxx";
  // The whole text "li      i3, 12345" has 17 characters. A size of 6 leaves room for five of them
  // and the terminator.
  EXPECT_EQ(tv_format_instruction(p.get(), 0, text, 6), 17);  // the full length, the text cut to fit
  EXPECT_STREQ(text, "li   ");
  // The program holds one instruction, so index 1 is already out of range. As with a null program,
  // the result is 0 and the old text is replaced by an empty one.
  EXPECT_EQ(tv_format_instruction(p.get(), 1, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  std::strcpy(text, "x");
  EXPECT_EQ(tv_format_instruction(nullptr, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(tv_format_instruction(p.get(), 0, nullptr, 8), 0);
  std::strcpy(text, "x");
  // With size 0 not even a terminator may be written, so the "x" must survive.
  EXPECT_EQ(tv_format_instruction(p.get(), 0, text, 0), 0);
  EXPECT_STREQ(text, "x");
}

TEST(Listing, NumbersDoNotFollowTheLocale) {
  // Only meaningful where a locale with a decimal comma is installed.
  const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    // A successful call has already switched the locale, so the loop stops at the first name
    // accepted; a null result leaves the setting as it was.
    if (std::setlocale(LC_NUMERIC, name)) {
      chosen = name;
      break;
    }
  }
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ProgramBuilder b;
  b.Emit(TV_OP_LF, 1, 0, 0, 0x3FC00000);
  ProgramPtr p = b.Build();
  const std::string text = Format(p.get(), 0);
  // The locale belongs to the whole process, so it is set back before the check. The text was
  // copied while the other locale was active, so a formatter that followed it would have given
  // "1,5".
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "lf      f1, 1.5") << chosen;
}

}  // namespace
}  // namespace tvtest
