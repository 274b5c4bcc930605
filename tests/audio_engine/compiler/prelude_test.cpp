// The prelude: a context that takes the built-in headers from it ends the
// preprocessor and the lexer holding what a context that reads them itself
// holds, and compiling reuses no state of an earlier compilation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_prelude.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_program.h"

namespace tvtest {
namespace {

constexpr int kCapacity = 8;

std::string Text(const char* text) { return text ? text : "(null)"; }

// Everything the preprocessor and the lexer leave in a context, as text (so
// that names compare by spelling, not by where they were interned).
std::string FrontState(const tv_compiler* ctx, const tv_diagnostic* diags) {
  std::string out;
  char line[512];
  for (std::int32_t i = 0; i < ctx->token_count; ++i) {
    const tv_token& t = ctx->tokens[i];
    std::snprintf(line, sizeof line, "token %u '%s' %u %u %a %u:%u %s\n", t.kind, Text(t.text).c_str(), t.length,
                  t.int_value, static_cast<double>(t.float_value), t.line, t.column, Text(t.file).c_str());
    out += line;
  }
  for (std::int32_t i = 0; i < ctx->line_map_count; ++i) {
    const tv_line_seg& s = ctx->line_map[i];
    std::snprintf(line, sizeof line, "segment %u %s %u\n", s.first_line, Text(s.file).c_str(), s.file_line);
    out += line;
  }
  for (std::int32_t i = 0; i < ctx->once_count; ++i) out += "once " + Text(ctx->once[i]) + "\n";
  for (std::int32_t i = 0; i < ctx->define_count; ++i) out += "define " + Text(ctx->defines[i]) + "\n";
  for (std::int32_t i = 0; i < ctx->diag_count && i < kCapacity; ++i) {
    out += std::string("message ") + diags[i].file + ":" + std::to_string(diags[i].line) + ":" +
           std::to_string(diags[i].column) + ": " + diags[i].message + "\n";
  }
  out += "main " + Text(ctx->main_file) + " error " + std::to_string(ctx->error) + "\n";
  return out;
}

std::string PreprocessAndLex(bool prelude, std::int32_t pins, const char* text, const char* name) {
  tv_diagnostic diags[kCapacity];
  tv_compiler* ctx = prelude ? tv_compiler_new_with_prelude(pins, diags, kCapacity, name, nullptr)
                             : tv_compiler_new(pins, diags, kCapacity, name, nullptr);
  EXPECT_NE(ctx, nullptr);
  if (!ctx) return {};
  EXPECT_EQ(ctx->prelude != nullptr, prelude);
  tv_preprocess_and_lex(ctx, text, name);
  std::string state = FrontState(ctx, diags);
  tv_compiler_free(ctx);
  return state;
}

TEST(Prelude, FrontEndEndsAsWhenTheHeadersAreReadIn) {
  const struct {
    const char* name;
    std::int32_t pins;
    const char* text;
  } cases[] = {
      {"song.sonel", 0, ""},
      {nullptr, 0, "master { sound->channel1 = 0.5; }\n"},
      {"song.sonel", 0, "float x = 1.5e3; int k = 0x1F; char c = 'a'; // no line feed at the end"},
      {"song.sonel", 0, "#include \"music\"\n#include <music.sonel>\nint a;\n"},  // once: read a single time
      {"song.sonel", 0, "#define LOUD\n#ifdef LOUD\nint a;\n#endif\n#ifndef LOUD\nint b;\n#endif\n"},
      {"music.sonel", 0, "int a;\r\nint b;\r\n"},  // the main file shares the header's name
      {"song.sonel", 0, "int a;\n/* never closed\n"},
      {"song.sonel", 0, "#include \"missing\"\nint a;\n"},
      {"chip.sonel", 4, "void master(float pins[]) { pins[0] = 1.0; }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string read = PreprocessAndLex(false, c.pins, c.text, c.name);
    EXPECT_NE(read.find("segment 1 music.sonel 1\n"), std::string::npos);  // the headers were read in
    EXPECT_EQ(PreprocessAndLex(true, c.pins, c.text, c.name), read);
  }
}

// The diagnostics and the listing of a compilation.
std::string Compiled(const char* text) {
  tv_diagnostic diags[kCapacity];
  int count = -1;
  tv_program* program = nullptr;
  const int result = tv_compile(text, "song.sonel", nullptr, &program, diags, kCapacity, &count);
  std::string out = "result " + std::to_string(result) + "\n";
  for (int i = 0; i < count; ++i) out += std::to_string(diags[i].line) + ": " + diags[i].message + "\n";
  char line[256];
  for (std::uint32_t i = 0; program && i < tv_program_instruction_count(program); ++i) {
    tv_format_instruction(program, i, line, sizeof line);
    out += std::string(line) + "\n";
  }
  tv_program_free(program);
  return out;
}

// Each compilation starts from zeroed memory, whatever ran before it on the
// thread or runs beside it on another.
TEST(Prelude, CompilationsLeaveNothingForTheNext) {
  const char* const programs[] = {
      "struct Out { float l; float r; };\nfloat level = 0.25;\n"
      "module Out* osc { float phase; this->l = sine(440.0, &phase) * level; this->r = this->l; yield(1); }\n"
      "master { sound->channel1 = osc.l; sound->channel2 = osc.r; }\n",
      "int table[64];\nmaster { int i = 0; while (i < 64) { table[i] = i * 3; i++; } sound->channel1 = 0.0; }\n",
      "master { sound->channel1 = nowhere; }\n",
  };
  std::vector<std::string> first;
  for (const char* text : programs) first.push_back(Compiled(text));
  ASSERT_NE(first[0].find("result 0"), std::string::npos);
  ASSERT_NE(first[2].find("result 1"), std::string::npos);
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(programs); ++i) EXPECT_EQ(Compiled(programs[i]), first[i]);
  }
  std::vector<std::string> other(std::size(programs));
  std::thread thread([&] {
    for (std::size_t i = 0; i < std::size(programs); ++i) other[i] = Compiled(programs[i]);
  });
  for (std::size_t i = 0; i < std::size(programs); ++i) EXPECT_EQ(Compiled(programs[i]), first[i]);
  thread.join();
  EXPECT_EQ(other, first);
}

}  // namespace
}  // namespace tvtest
