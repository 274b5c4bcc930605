#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

std::vector<std::string> Messages(const tv_diagnostic* d, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(std::string(d[i].file) + ":" + std::to_string(d[i].line) + ":" + std::to_string(d[i].column) + ": " +
                  d[i].message);
  }
  return out;
}

TEST(AssemblyDetection, Table) {
  const struct {
    const char* text;
    bool assembly;
  } cases[] = {
      {nullptr, false},
      {"", false},
      {".module osc\n", true},
      {"  \r\n\t.master\n", true},
      {".master\n{\n", true},  // an opener decides at once, before any brace is counted
      {"; comment\n// another\n/* block\n*/ .entry\n", true},
      {".mainloop\n", true},  // the openers are prefixes
      {".foo\n", true},       // one directive line against no braces or modules
      {".foo\n{\n", false},   // ties are not assembly
      {".a\n.b\n{\nmodule X\n", true},
      {"module Out* m {\n", false},
      {"module_x\n.a\n", false},  // '_' is not a letter or digit: a module line
      {"modules\n.a\n", true},    // a longer word is not
      {"/* never closed .module\n", false},
      {"{\n{\n{\n{\n{\n{\n{\n{\n{\n.module x\n", false},  // nine brace lines end the scan
      {"{\n{\n{\n{\n{\n{\n{\n{\n.module x\n", true},
      {"float x;\n.x\n", true},
      {"int x;\n.x\n", true},  // a short line is a module line only when it says module
  };
  for (const auto& c : cases) EXPECT_EQ(tv_is_assembly(c.text), c.assembly) << (c.text ? c.text : "(null)");
}

TEST(Driver, CleanSourceGivesAProgram) {
  const struct {
    const char* text;
    std::uint32_t has_master;
  } cases[] = {{nullptr, 0}, {"", 0}, {"float x;\nmaster { }\n", 1}};
  for (const auto& c : cases) {
    tv_diagnostic diags[4];
    int count = -1;
    tv_program* program = nullptr;
    ASSERT_EQ(tv_compile(c.text, "track.sonel", nullptr, &program, diags, 4, &count), 0) << count;
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tv_program_has_master(program), c.has_master);
    EXPECT_GT(tv_program_instruction_count(program), 0u);
    tv_program_free(program);
  }
}

TEST(Driver, ParseAndCheckErrorsAreReportedInstead) {
  const struct {
    const char* text;
    std::vector<std::string> messages;
  } cases[] = {
      // The parser's errors stop the compilation before the check.
      {"int a\nvoid f() { nope(); }\n", {"track.sonel:2:1: expected ';'"}},
      {"void f() { nope(); }\nmaster { f(); yield(1); }\n",
       {"track.sonel:1:12: unknown function 'nope'", "track.sonel:2:15: master cannot yield, wait, or sustain",
        "track.sonel:2:1: master cannot yield, wait, or sustain"}},
  };
  for (const auto& c : cases) {
    tv_diagnostic diags[8];
    int count = -1;
    EXPECT_EQ(tv_compile(c.text, "track.sonel", nullptr, nullptr, diags, 8, &count), 1);
    EXPECT_EQ(Messages(diags, count), c.messages) << c.text;
  }
}

TEST(Driver, AssemblyGoesToTheAssembler) {
  // A ".sonas" name sends even a Sonel-looking text to the assembler, and an
  // opening directive does so under any name: the assembler's messages show it.
  const struct {
    const char* text;
    const char* name;
    const char* message;
  } cases[] = {{"master { }\n", "x.sonas", "x.sonas:1:1: an instruction must be inside a .module or .master"},
               {".module m\n", "x.sonel", "x.sonel:1:1: module 'm' has no .entry"}};
  for (const auto& c : cases) {
    tv_diagnostic diags[2];
    int count = -1;
    EXPECT_EQ(tv_compile(c.text, c.name, nullptr, nullptr, diags, 2, &count), 1);
    EXPECT_EQ(Messages(diags, count), std::vector<std::string>{c.message});
  }
}

TEST(Driver, LexingErrorsStopTheCompilation) {
  tv_diagnostic diags[8];
  int count = -1;
  EXPECT_EQ(tv_compile("x\n\"open\n/* never", nullptr, nullptr, nullptr, diags, 8, &count), 1);
  EXPECT_EQ(Messages(diags, count), (std::vector<std::string>{"<input>:2:1: unterminated quoted literal",
                                                              "<input>:3:1: unterminated block comment"}));
}

TEST(Driver, CapacityBoundsTheStoredDiagnostics) {
  const char* five = "\"a\n\"b\n\"c\n\"d\n\"e\n";
  tv_diagnostic diags[4];
  std::memset(diags, 0x5A, sizeof diags);
  const struct {
    tv_diagnostic* array;
    int capacity;
  } empty[] = {{nullptr, 8}, {nullptr, 0}, {diags, 0}, {diags, -3}};
  for (const auto& c : empty) {
    int count = -1;
    EXPECT_EQ(tv_compile(five, nullptr, nullptr, nullptr, c.array, c.capacity, &count), 1);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(diags[0].line, 0x5A5A5A5A);
  int count = -1;
  EXPECT_EQ(tv_compile(five, nullptr, nullptr, nullptr, diags, 3, &count), 1);
  EXPECT_EQ(Messages(diags, count), (std::vector<std::string>{"<input>:1:1: unterminated quoted literal",
                                                              "<input>:2:1: unterminated quoted literal",
                                                              "<input>:3:1: unterminated quoted literal"}));
  EXPECT_EQ(diags[3].line, 0x5A5A5A5A);  // nothing written past the capacity
}

TEST(Diagnostics, MessagesAndFileNamesAreCut) {
  const std::string long_name(300, 'f');
  Context ctx(long_name.c_str());
  const std::string long_message(500, 'm');
  tv_error_at(ctx.get(), 7, 2, "%s", long_message.c_str());
  // A cut never leaves half of a UTF-8 character: "é" is two bytes at 382 and 383.
  tv_error_at(ctx.get(), 1, 1, "%s\xC3\xA9tail", std::string(382, 'x').c_str());
  tv_error_token(ctx.get(), nullptr, "at %d", 5);
  ASSERT_EQ(ctx->diag_count, 3);
  const tv_diagnostic* d = ctx->diags;
  EXPECT_EQ(std::string(d[0].file), long_name.substr(0, 255));
  EXPECT_EQ(std::string(d[0].message), long_message.substr(0, 383));
  EXPECT_EQ(d[0].line, 7);
  EXPECT_EQ(d[0].column, 2u);
  EXPECT_EQ(std::string(d[1].message), std::string(382, 'x'));
  EXPECT_STREQ(d[2].message, "at 5");
  EXPECT_EQ(d[2].line, 0);
  EXPECT_EQ(d[2].column, 0u);
}

TEST(Diagnostics, ErrorFlagIsSetWithoutRoomToStore) {
  Context ctx(nullptr, nullptr, 0);
  EXPECT_EQ(ctx->error, 0u);
  tv_error_at(ctx.get(), 1, 1, "lost");
  EXPECT_EQ(ctx->diag_count, 0);
  EXPECT_EQ(ctx->error, 1u);
}

TEST(Diagnostics, SourcePositionFollowsTheLineMap) {
  Context ctx("main.sonel");
  tv_compiler* c = ctx.get();
  tv_strbuf out{};
  out.ctx = c;
  const char* inc = tv_intern(c, "inc.sonel");
  tv_line_map_add(c, &out, ctx->main_file, 1);  // lines 1.. of main
  tv_strbuf_append(&out, "a\nb\n", -1);
  tv_line_map_add(c, &out, inc, 1);  // line 3 is inc:1
  tv_strbuf_append(&out, "c\n", -1);
  tv_line_map_add(c, &out, inc, 9);             // replaces nothing: a new segment at line 4
  tv_line_map_add(c, &out, ctx->main_file, 3);  // same line: replaces the last segment
  const struct {
    std::uint32_t line;
    const char* file;
    std::int32_t file_line;
  } cases[] = {{0, "main.sonel", 0}, {1, "main.sonel", 1}, {2, "main.sonel", 2},
               {3, "inc.sonel", 1},  {4, "main.sonel", 3}, {10, "main.sonel", 9}};
  for (const auto& k : cases) {
    std::int32_t line = -1;
    EXPECT_STREQ(tv_source_position(c, k.line, &line), k.file) << k.line;
    EXPECT_EQ(line, k.file_line) << k.line;
  }
  EXPECT_EQ(ctx->line_map_count, 3);
}

}  // namespace
}  // namespace tvtest
