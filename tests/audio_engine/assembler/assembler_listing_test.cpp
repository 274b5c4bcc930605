// What the assembler emits: the listing of each form, and the program record
// it fills (module table and instances, data layout and initial values,
// routine table and line map).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "audio_engine/runtime/tv_bytecode.h"
#include "tests/audio_engine/assembler/assembler_support.h"

namespace asmtest {
namespace {

using Lines = std::vector<std::string>;

TEST(AssemblerListing, EachForm) {
  const struct {
    const char* what;
    const char* text;
    Lines listing;
  } cases[] = {
      {"a lone dac in the master", ".master\ndac #0, #0.5\n",
       {"lf      f15, 0.5", "li      i15, 0", "storef  [i15], f15", "ret"}},
      {".main opens the master; a register is stored as it is", ".main\n  dac #-0, f2\n  dac #3, f2\n",
       {"li      i15, 0", "storef  [i15], f2", "li      i15, 12", "storef  [i15], f2", "ret"}},
      {"yield waits at least one frame, truncated toward zero",
       ".module m\n.entry\n  yield #0.5\n  yield #2.9\n  yield\n  yield #-4\n  yield #1e30\n",
       {"li      i15, 1", "wait    i15", "li      i15, 2", "wait    i15", "li      i15, 1", "wait    i15",
        "li      i15, 1", "wait    i15", "li      i15, 2147483647", "wait    i15",
        // the closing of the pass, then the lone ret of the missing master
        "li      i15, 1", "wait    i15", "jmp     m", "ret"}},
      {"a module that ends in a jmp gets no closing; one that does not is closed",
       ".module a\n.entry\n  dac #0, #0\ntop:\n  dac #0, #1\n  jmp top\n.module b\n.entry\n  dac #1, #1\n",
       {"lf      f15, 0", "li      i15, 0", "storef  [i15], f15", "lf      f15, 1", "li      i15, 0",
        "storef  [i15], f15", "jmp     @3", "lf      f15, 1", "li      i15, 4", "storef  [i15], f15",
        "li      i15, 1", "wait    i15", "jmp     b", "ret"}},
      {"a label at the end of a module that ends in a jmp still leads to the closing",
       ".module a\n.entry\n  jmp done\nspin:\n  jmp spin\ndone:\n",
       {"jmp     @2", "jmp     @1", "li      i15, 1", "wait    i15", "jmp     a", "ret"}},
      {"outputs: this.v and another module's v",
       ".module src\n.entry\n  this.v = #0.25\n.module dst\n.entry\n  this.v = src.v\n  f3 = this.v + f1\n",
       {"lf      f15, 0.25", "this    i15", "storef  [i15], f15", "li      i15, 1", "wait    i15", "jmp     src",
        "li      i15, 1412", "loadf   f15, [i15]", "this    i15", "storef  [i15], f15", "this    i15",
        "loadf   f3, [i15]", "addf    f3, f3, f1", "li      i15, 1", "wait    i15", "jmp     dst", "ret"}},
      {"oscillators take the frequency in f0 and the phase slot's address in i0",
       ".module o\n.local a\n.local b, f32\n.entry\n  sine f1, #440, b\n  phasor f0, f2, a\n  tri f3, f0, a\n"
       "  sq f0, #-2, b\n  saw f7, #1.5e3, a\n",
       {"lf      f0, 440", "li      i0, 1420", "svc     sine", "fmov    f1, f0", "fmov    f0, f2",
        "li      i0, 1416", "svc     phasor", "li      i0, 1416", "svc     tri", "fmov    f3, f0", "lf      f0, -2",
        "li      i0, 1420", "svc     sq", "lf      f0, 1500", "li      i0, 1416", "svc     saw", "fmov    f7, f0",
        "li      i15, 1", "wait    i15", "jmp     o", "ret"}},
      {"comments and structure declarations are skipped",
       "; a patch\n.struct Voice ; skipped\n  float x; int y;\n.end\n.master ; the mix\n  dac #0, #1 ; left\n",
       {"lf      f15, 1", "li      i15, 0", "storef  [i15], f15", "ret"}},
      {"labels and jumps in the master", ".master\n  jmp skip\nback:\n  dac #0, f1\nskip:\n  jmp back\n",
       {"jmp     @3", "li      i15, 0", "storef  [i15], f1", "jmp     @1", "ret"}},
  };
  for (const auto& c : cases) {
    Assembled a(c.text);
    ASSERT_TRUE(a.ok()) << c.what << "\n" << (a.messages().empty() ? "" : a.messages()[0]);
    EXPECT_EQ(a.Listing(), c.listing) << c.what;
  }
}

TEST(AssemblerListing, ArithmeticOperandOrder) {
  // The right operand is used directly unless it is the target, which is
  // saved in f15 first; f015 is f15.
  Assembled a(".master\n  f2 = f2 - f3\n  f2 = f3 - f2\n  f1 = #2 * f4\n  f4 = f6 / f015\n  f5 = f6\n  f5 = f5\n");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.Listing(), (Lines{"subf    f2, f2, f3", "fmov    f15, f2", "fmov    f2, f3", "subf    f2, f2, f15",
                                "lf      f1, 2", "mulf    f1, f1, f4", "fmov    f4, f6", "divf    f4, f4, f15",
                                "fmov    f5, f6", "ret"}));
}

// Reads a word of the program's data image.
template <typename T>
T Word(const tv_program* p, std::uint32_t address) {
  T value{};
  std::memcpy(&value, p->data + address, 4);
  return value;
}

using Words = std::vector<std::uint32_t>;

Words Fields(const tv_module_instance& m) {
  return {m.entry, m.loop, m.this_address, m.locals_base, m.stack_base, m.frame_size, m.stack_size, m.type_size};
}

TEST(AssemblerProgram, LayoutTablesAndInitialValues) {
  Assembled a(
      ".module lfo : Wave\n"     // 1
      ".local ph\n"              // 2
      ".local x, i32, #-2.7\n"   // 3
      ".local y, f32, 3\n"       // 4
      ".local big, i32, 1e10\n"  // 5
      ".entry\n"                 // 6
      "  saw f0, #1, ph\n"       // 7
      "  this.v = f0\n"          // 8
      ".module out\n"            // 9
      ".entry\n"                 // 10
      "  dac #0, lfo.v\n");      // 11
  ASSERT_TRUE(a.ok()) << a.messages()[0];
  const tv_program* p = a.program();

  // Output word, slots, then 8192 bytes of stack per module; the master's
  // stack after the last module, 8256 bytes of memory beyond it.
  ASSERT_EQ(p->module_count, 2);
  EXPECT_STREQ(p->modules[0].name, "lfo");
  EXPECT_STREQ(p->modules[0].type_name, "Wave");
  EXPECT_EQ(p->modules[0].this_address, 1412u);
  EXPECT_EQ(p->modules[0].type_size, 4u);
  EXPECT_STREQ(p->modules[1].name, "out");
  EXPECT_EQ(p->modules[1].type_name, nullptr);
  EXPECT_EQ(p->modules[1].this_address, 9624u);
  // entry, loop, this, locals base, stack base, frame size, stack size, type size
  ASSERT_EQ(p->instance_count, 2);
  EXPECT_EQ(Fields(p->instances[0]), (Words{0, 0, 1412, 1416, 1432, 16, 8192, 4}));
  EXPECT_EQ(Fields(p->instances[1]), (Words{8, 8, 9624, 9628, 9628, 0, 8192, 4}));
  EXPECT_EQ(p->memory_size, 17820u + 8256u);
  EXPECT_EQ(p->master_stack_base, 17820u);
  EXPECT_EQ(p->master_stack_size, 8192u);
  EXPECT_EQ(p->has_master, 1u);
  EXPECT_EQ(p->master_entry, 15u);
  EXPECT_EQ(p->instruction_count, 16u);
  EXPECT_EQ(p->param_count, 0);
  EXPECT_EQ(p->debug, nullptr);

  // Slot initial values; the host block keeps no defaults.
  EXPECT_EQ(Word<float>(p, 1416), 0.0f);
  EXPECT_EQ(Word<std::int32_t>(p, 1420), -2);
  EXPECT_EQ(Word<float>(p, 1424), 3.0f);
  EXPECT_EQ(Word<std::int32_t>(p, 1428), INT_MAX);
  {
    // A positive fraction is cut toward zero too.
    Assembled positive(".module m\n.local k, i32, #2.7\n.entry\n  this.v = #0\n");
    ASSERT_TRUE(positive.ok()) << positive.messages()[0];
    EXPECT_EQ(Word<std::int32_t>(positive.program(), positive.program()->instances[0].locals_base), 2);
  }
  EXPECT_EQ(Word<std::int32_t>(p, 108), 0);
  EXPECT_EQ(Word<std::int32_t>(p, 112), 0);

  // Routine table, sorted by entry.
  ASSERT_EQ(tv_program_routine_count(p), 3);
  const struct {
    std::uint32_t entry, kind;
    const char* name;
    std::uint32_t line;
  } routines[] = {{0, 1, "lfo", 1}, {8, 1, "out", 9}, {15, 2, "master", 0}};
  for (int i = 0; i < 3; ++i) {
    const tv_routine* r = tv_program_routine(p, i);
    EXPECT_EQ(r->entry, routines[i].entry) << i;
    EXPECT_EQ(r->kind, routines[i].kind) << i;
    EXPECT_STREQ(r->name, routines[i].name);
    EXPECT_STREQ(r->file, "test.sonas");
    EXPECT_EQ(r->line, routines[i].line) << i;
  }

  // Each statement's instructions carry its line: the closing of lfo belongs
  // to the .module that closes it; what the end of the text appends has none.
  const std::uint32_t lines[] = {7, 7, 7, 8, 8, 9, 9, 9, 11, 11, 11, 11, 0, 0, 0, 0};
  for (std::uint32_t i = 0; i < 16; ++i) {
    const char* file = nullptr;
    EXPECT_EQ(tv_program_line(p, i, &file), lines[i]) << i;
    EXPECT_EQ(p->code[i].line, lines[i]) << i;
    if (lines[i] > 0) {
      EXPECT_STREQ(file, "test.sonas");
    }
  }
}

TEST(AssemblerProgram, EverySlotOfAFullTableKeepsItsInitialValue) {
  std::string text = ".module m\n";
  for (int i = 0; i < 256; ++i) text += ".local s" + std::to_string(i) + ", f32, #" + std::to_string(i + 1) + "\n";
  Assembled a(text + ".entry\n  this.v = #0\n");
  ASSERT_TRUE(a.ok()) << a.messages()[0];
  const std::uint32_t base = a.program()->instances[0].locals_base;
  EXPECT_EQ(Word<float>(a.program(), base), 1.0f);
  EXPECT_EQ(Word<float>(a.program(), base + 255 * 4), 256.0f);
}

TEST(AssemblerProgram, MasterRoutineAndLine) {
  Assembled a("\n.module m\n.entry\n  yield\n\n.master\n  dac #0, f0\n");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.Listing("master"), (Lines{"li      i15, 0", "storef  [i15], f0", "ret"}));
  const tv_routine* master = tv_program_routine(a.program(), 1);
  EXPECT_STREQ(master->name, "master");
  EXPECT_EQ(master->line, 6u);
  EXPECT_EQ(master->entry, a.program()->master_entry);
  // The closing of m belongs to the .master statement that closed it.
  EXPECT_EQ(tv_program_line(a.program(), 2, nullptr), 6u);
}

TEST(AssemblerProgram, MasterFirstIsListedFirst) {
  // Only a "." followed by "end" closes a .struct, and the routine table is
  // sorted by entry whatever the order of declaration.
  Assembled a(".struct S\n  f32 end\n.end\n.master\n  dac #0, #1\n.module m\n.entry\n  yield\n");
  ASSERT_TRUE(a.ok()) << a.messages()[0];
  const tv_program* p = a.program();
  ASSERT_EQ(tv_program_routine_count(p), 2);
  EXPECT_STREQ(tv_program_routine(p, 0)->name, "master");
  EXPECT_EQ(tv_program_routine(p, 0)->entry, 0u);
  EXPECT_STREQ(tv_program_routine(p, 1)->name, "m");
  EXPECT_EQ(tv_program_routine(p, 1)->entry, 4u);  // after lf, li, storef and the master's ret
}

}  // namespace
}  // namespace asmtest
