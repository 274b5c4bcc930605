// The source map: routine table, per-instruction lines, file names and the
// debug records of declarations; and the IC path of the driver.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio_engine/codegen/tv_codegen.h"
#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/codegen/codegen_support.h"

namespace tvtest {
namespace {

TEST(CodegenSourceMap, RoutineTableIsSortedAndPlaced) {
  const Compiled c(
      "struct TOut { float l; };\n"
      "abstract module TOut* base { this->l = 1.0; }\n"
      "module TOut* child : base;\n"
      "float sm_f(float x) { return x; }\n"
      "module TOut* own { this->l = sm_f(2.0); }\n"
      "master { sound->channel1 = own.l + child.l; }\n");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  const struct {
    const char* name;
    std::uint32_t kind, line;
  } want[] = {{"sm_f", 0, 4}, {"child", 1, 3}, {"own", 1, 5}, {"master", 2, 6}};
  for (const auto& w : want) {
    const int i = c.Routine(w.name);
    ASSERT_GE(i, 0) << w.name;
    const tv_routine* r = tv_program_routine(p, i);
    EXPECT_EQ(r->kind, w.kind) << w.name;
    EXPECT_STREQ(r->file, "test.sonel") << w.name;
    EXPECT_EQ(r->line, w.line) << w.name;
    const char* file = nullptr;
    EXPECT_EQ(tv_program_line(p, r->entry, &file), w.line) << w.name;
    EXPECT_STREQ(file, "test.sonel") << w.name;
  }
  EXPECT_EQ(c.Routine("base"), -1);  // abstract modules have no code of their own
  // Entry gives 0 for a missing routine, so this stops the test before the subtraction below wraps
  // around to a huge index.
  ASSERT_GT(c.Entry("child"), 0u);
  EXPECT_EQ(p->code[c.Entry("child") - 1].op, TV_OP_RET);  // sm_f's last instruction comes right before
  for (std::int32_t i = 1; i < tv_program_routine_count(p); ++i) {
    EXPECT_LE(tv_program_routine(p, i - 1)->entry, tv_program_routine(p, i)->entry);
  }
  EXPECT_EQ(tv_program_line(p, tv_program_instruction_count(p), nullptr), 0u);
  // Both concrete modules are scheduled, in table order.
  ASSERT_EQ(p->instance_count, 2);
  EXPECT_EQ(p->instances[0].entry, c.Entry("child"));
  EXPECT_EQ(p->instances[1].entry, c.Entry("own"));
  Player player(p);
  // child adds 1.0 and own adds sm_f(2.0) = 2.0. Getting 3.0 in the very first frame needs both
  // modules to run before the master. These values are exact in binary, so plain equality works.
  EXPECT_EQ(player.Render(1)[0], 3.0f);
}

// Each instance's memory is one run of output, locals and stack. With this_address A, child has
// its locals at A + 8 and its stack at A + 12; own, with 8 bytes of locals, has its stack at A +
// 16.
TEST(CodegenSourceMap, ModuleTablesAndMemoryLayout) {
  const Compiled c(
      "struct Pair { float l; float r; };\n"
      "abstract module Pair* base { this->l = 1.0; }\n"
      "module Pair* child : base;\n"
      "module Pair* own { int x; float y; x = 1; y = 2.0; this->r = y; }\n"
      "master { sound->channel1 = own.r + child.l; }\n");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  // The abstract module has neither a table entry nor an instance.
  ASSERT_EQ(p->module_count, 2);
  ASSERT_EQ(p->instance_count, 2);
  const char* const names[] = {"child", "own"};
  for (int i = 0; i < 2; ++i) {
    const tv_module_entry& m = p->modules[i];
    const tv_module_instance& e = p->instances[i];
    EXPECT_STREQ(m.name, names[i]);
    EXPECT_STREQ(m.type_name, "Pair") << names[i];
    EXPECT_EQ(m.type_size, 8u) << names[i];
    EXPECT_EQ(e.entry, c.Entry(names[i])) << names[i];
    EXPECT_EQ(e.loop, e.entry) << names[i];
    EXPECT_EQ(e.this_address, m.this_address) << names[i];
    EXPECT_GE(e.this_address, 1412u) << names[i];
    EXPECT_EQ(e.locals_base, e.this_address + 8) << names[i];
    EXPECT_EQ(e.stack_base, e.locals_base + e.frame_size) << names[i];
    EXPECT_EQ(e.stack_size, 8192u) << names[i];
    EXPECT_EQ(e.type_size, 8u) << names[i];
  }
  EXPECT_EQ(p->instances[0].frame_size, 4u);  // a module frame is at least one word
  EXPECT_EQ(p->instances[1].frame_size, 8u);
  // The master's stack sits 8448 bytes below the end of the data, and the
  // memory runs 4096 bytes past that end.
  EXPECT_EQ(p->master_stack_size, 8192u);
  // The master's stack must not start before own's 8192-byte stack ends, or the two could
  // overwrite each other.
  EXPECT_GE(p->master_stack_base, p->instances[1].stack_base + 8192);
  EXPECT_EQ(p->memory_size, p->master_stack_base + 8448 + 4096);
}

TEST(CodegenSourceMap, RoutinesOfEqualEntriesKeepTheirOrder) {
  tv_program p{};
  tv_routine table[4] = {{5, 0, nullptr, nullptr, 1}, {2, 1, nullptr, nullptr, 2}, {5, 2, nullptr, nullptr, 3},
                         {0, 0, nullptr, nullptr, 4}};
  p.routines = table;
  p.routine_count = 4;
  tv_sort_routines(&p);
  const std::uint32_t lines[] = {4, 2, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i].line, lines[i]) << i;
}

TEST(CodegenSourceMap, FileNamesAreInterned) {
  tv_program p{};
  // Indices are handed out in order of first use, and the repeat of a.sonel gets 0 again. Null and
  // the empty string count as one name, so five calls leave three files.
  EXPECT_EQ(tv_file_index(&p, "a.sonel"), 0);
  EXPECT_EQ(tv_file_index(&p, "b.sonel"), 1);
  EXPECT_EQ(tv_file_index(&p, "a.sonel"), 0);
  EXPECT_EQ(tv_file_index(&p, nullptr), 2);
  EXPECT_EQ(tv_file_index(&p, ""), 2);
  ASSERT_EQ(p.file_count, 3);
  EXPECT_STREQ(p.files[2], "");
  tv_program_free_source_map(&p);
}

TEST(CodegenSourceMap, DeclarationsAreProbes) {
  const Compiled c(
      "void decls() {\n"
      "  int k = 3;\n"
      "  float f = k;\n"
      "  float* q = &f;\n"
      "  int* r = &k;\n"
      "}\n");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  const std::uint32_t entry = c.Entry("decls");
  // enter, fpget, li, store (probe), load, i2f, storef (probe), then the
  // address of f and of k, each a probe on the variable in memory.
  const struct {
    std::uint32_t offset, column, length, kind, reg;
    std::int32_t line;
  } want[] = {{3, 7, 1, TV_PROBE_INT_REG, 0, 2}, {6, 9, 1, TV_PROBE_FLOAT_REG, 0, 3},
                {7, 15, 1, TV_PROBE_FLOAT_MEM, 0, 4}, {9, 13, 1, TV_PROBE_INT_MEM, 0, 5}};
  for (const auto& w : want) {
    tv_probe_info info;
    ASSERT_EQ(tv_program_probe(p, entry + w.offset, &info), 1u) << w.offset;
    EXPECT_EQ(info.line, w.line);
    EXPECT_EQ(info.text_start, w.column);
    EXPECT_EQ(info.text_length, w.length);
    const tv_debug_record& d = p->debug[entry + w.offset];
    EXPECT_EQ(d.probe_kind, w.kind);
    EXPECT_EQ(d.probe_reg, w.reg);
  }
  EXPECT_EQ(p->code[entry + 6].op, TV_OP_STOREF);
}

TEST(CodegenSourceMap, IcProgramGetsItsPinBlock) {
  // Line 1 is the wrapper's; line 2 is the IC author's entry.
  const char* text =
      "// wrapper\n"
      "void master(float pins[]) { pins[1] = pins[0] * 2.0; }\n"
      "float __tv_values[2];\n"
      "master { __tv_ic_entry(__tv_values); }\n";
  tv_program* program = nullptr;
  tv_diagnostic diags[4];
  int count = 0;
  ASSERT_EQ(tv_compile_ex(2, 2, text, "chip.sonel", nullptr, &program, diags, 4, &count), 0)
      << (count ? diags[0].message : "");
  EXPECT_EQ(program->pin_count, 2u);
  ASSERT_GE(program->pin_block, 1412u);
  ASSERT_GT(tv_program_ic_variable_count(program), 0);
  tv_instance* instance = tv_instance_create(program, nullptr);
  // Pins are consecutive 4-byte floats, so pin 0 is at pin_block and pin 1 at pin_block + 4.
  // Poking 1.5 and rendering one frame must leave 1.5 * 2.0 = 3.0 in pin 1.
  ASSERT_EQ(tv_instance_poke_float(instance, program->pin_block, 1.5f), 0);
  // No output buffers are passed, as the result is read from the instance's memory.
  tv_instance_render(instance, nullptr, nullptr, 1);
  EXPECT_EQ(tv_instance_peek_float(instance, program->pin_block + 4), 3.0f);
  tv_instance_free(instance);
  tv_program_free(program);
}

}  // namespace
}  // namespace tvtest
