// The generator's limits and its own diagnostics.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/codegen/codegen_support.h"

namespace tvtest {
namespace {

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// A list "first1, first2, ..." of `count` items.
std::string Numbered(const std::string& first, int count, const std::string& suffix = "") {
  std::string out;
  for (int i = 1; i <= count; ++i) out += (i > 1 ? ", " : "") + first + std::to_string(i) + suffix;
  return out;
}

std::string Params(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "param float p" + std::to_string(i) + " = 1.0;\n";
  return out + "master { }\n";
}

std::string NestedLoops(int depth) {
  return "void deep(int n) {\n" + Repeat("while (n) {\n", depth) + "n = 0;\n" + Repeat("}\n", depth) + "}\n";
}

// A function taking `count` arguments of one type, and a call of it.
std::string WideCall(const char* type, const char* literal, int count) {
  return std::string(type) + " wide(" + Numbered(std::string(type) + " a", count) + ") { return a" +
         std::to_string(count) + "; }\nmaster { sound->channel1 = wide(" + Numbered("", count, literal) + "); }\n";
}

// a + (a + (... + a)) holds `depth` values at once.
std::string DeepSum(const char* type, int depth) {
  std::string e = "a";
  for (int i = 1; i < depth; ++i) e = "a + (" + e + ")";
  return std::string(type) + " sum(" + type + " a) { return " + e + "; }\n";
}

TEST(CodegenLimits, Diagnostics) {
  const struct {
    std::string text;
    std::vector<std::string> messages;  // empty: compiles
  } cases[] = {
      {Params(64), {}},
      {Params(65), {"65:1: too many params (the limit is 64)"}},
      {NestedLoops(32), {}},
      {NestedLoops(33), {"34:1: loops are nested too deeply"}},
      {WideCall("float", ".0", 12), {}},
      // The thirteenth argument finds no free register before the call sees thirteen.
      {WideCall("float", ".0", 13),
       {"2:1: ran out of float registers", "2:28: too many arguments of one kind in a call"}},
      {WideCall("int", "", 13),
       {"2:1: ran out of integer registers", "2:28: too many arguments of one kind in a call"}},
      {"void f() { break; }\nvoid g() { if (1) continue; }\n",
       {"1:12: 'break' is only valid inside a loop", "2:19: 'continue' is only valid inside a loop"}},
      {"void f(int n) { while (n) {\n" + Repeat("if (n) break;\n", 65) + "} }\n",
       {"66:8: too many 'break' statements in one loop"}},
      {"void f(int n) { for (;;) {\n" + Repeat("if (n) continue;\n", 65) + "} }\n",
       {"66:8: too many 'continue' statements in one loop"}},
      // The checker lets & take any operand; only an lvalue has an address.
      {"int* f(int a) { return &(a + 1); }\n", {"1:28: not an lvalue"}},
      {DeepSum("int", 12), {}},
      {DeepSum("int", 13), {"1:1: ran out of integer registers"}},
      {DeepSum("float", 13), {"1:1: ran out of float registers"}},
  };
  for (const auto& c : cases) {
    const Compiled compiled(c.text);
    if (c.messages.empty()) {
      EXPECT_TRUE(compiled.ok()) << c.text << (compiled.messages().empty() ? "" : compiled.messages()[0]);
    } else {
      EXPECT_FALSE(compiled.ok());
      ASSERT_GE(compiled.messages().size(), c.messages.size()) << c.text;
      const std::vector<std::string> first(compiled.messages().begin(),
                                           compiled.messages().begin() + static_cast<long>(c.messages.size()));
      EXPECT_EQ(first, c.messages) << c.text;
    }
  }
}

TEST(CodegenLimits, OnlyTheFirstParameterOverTheLimitIsReported) {
  const Compiled compiled(Params(70));
  EXPECT_EQ(compiled.messages(), std::vector<std::string>{"65:1: too many params (the limit is 64)"});
}

TEST(CodegenLimits, TwelveArgumentsOfOneKindArriveInOrder) {
  for (const auto& text : {WideCall("float", ".0", 12), WideCall("int", "", 12)}) {
    const Compiled c(text);
    ASSERT_TRUE(c.ok()) << text;
    Player player(c.program());
    EXPECT_EQ(player.Render(1)[0], 12.0f) << text;
  }
}

// Running out of registers is reported in the user's file, at the line of
// the expression that found none free: never at the built-in library's first
// line, which comes first in the text the compiler reads.
TEST(CodegenLimits, RunningOutOfRegistersIsReportedAtTheExpressionsLine) {
  // The innermost operand of a sum split over lines, one nesting a line.
  std::string split = "a";
  for (int i = 1; i < 13; ++i) split = "a + (\n" + split + ")";
  // S0 holds an int, each next struct the one before it.
  std::string nested_structs = "struct S0 { int v; };";
  for (int i = 1; i <= 12; ++i) {
    nested_structs += " struct S" + std::to_string(i) + " { S" + std::to_string(i - 1) + " v; };";
  }
  std::string last_argument_below = WideCall("float", "", 13);
  last_argument_below.replace(last_argument_below.rfind(", 13)"), 5, ",\n13)");
  const struct {
    std::string text;
    std::uint32_t line;
    const char* message;
  } cases[] = {
      {"// a sum\n\n" + DeepSum("int", 13), 3, "ran out of integer registers"},
      {"\n" + DeepSum("float", 13), 2, "ran out of float registers"},
      {"int sum(int a) {\n  return " + split + ";\n}\n", 14, "ran out of integer registers"},
      // The thirteenth argument of a call on line 2.
      {WideCall("float", ".0", 13), 2, "ran out of float registers"},
      // The thirteenth argument, on line 3, is an integer the call turns into
      // a float: the call, on line 2, finds no float register for it.
      {last_argument_below, 2, "ran out of float registers"},
      // An initializer list nested in twelve more holds a register a level:
      // the declaration on line 3 runs out.
      {nested_structs + "\nvoid f() {\n  S12 x = " + Repeat("{", 13) + "1" + Repeat("}", 13) + ";\n}\n", 3,
       "ran out of integer registers"},
  };
  for (const auto& c : cases) {
    tv_diagnostic diags[4];
    int count = 0;
    tv_program* program = nullptr;
    ASSERT_NE(tv_compile(c.text.c_str(), "sum.sonel", nullptr, &program, diags, 4, &count), 0) << c.text;
    ASSERT_GE(count, 1) << c.text;
    EXPECT_STREQ(diags[0].message, c.message) << c.text;
    EXPECT_STREQ(diags[0].file, "sum.sonel") << c.text;
    EXPECT_EQ(diags[0].line, static_cast<std::int32_t>(c.line)) << c.text;
    EXPECT_EQ(diags[0].column, 1u) << c.text;
  }
}

// A bare context and generator state, for the emitter and the calling convention.
class CodegenState : public ::testing::Test {
 protected:
  CodegenState() : ctx_(tv_compiler_new(0, diags_, 4, "x.sonel", nullptr)) { state_.ctx = ctx_; }
  ~CodegenState() override { tv_compiler_free(ctx_); }

  tv_diagnostic diags_[4];
  tv_compiler* ctx_;
  tv_codegen_state state_{};
};

TEST_F(CodegenState, FullCodeBufferStopsAppending) {
  ASSERT_EQ(tv_emit(&state_, TV_OP_NOP, 0, 0, 0, 0, 1), 0u);
  // Fill the buffer to one short of its capacity, as a long program would.
  while (ctx_->instruction_count < TV_CODE_CAPACITY - 1) tv_emit(&state_, TV_OP_NOP, 0, 0, 0, 0, 1);
  ASSERT_EQ(ctx_->diag_count, 0);
  EXPECT_EQ(tv_emit(&state_, TV_OP_LI, 3, 0, 0, 7, 5), TV_CODE_CAPACITY - 1);
  EXPECT_EQ(ctx_->code[TV_CODE_CAPACITY - 1].imm, 7);
  EXPECT_EQ(tv_emit(&state_, TV_OP_RET, 0, 0, 0, 0, 9), 0u);
  EXPECT_EQ(ctx_->instruction_count, TV_CODE_CAPACITY);
  ASSERT_EQ(ctx_->diag_count, 1);
  EXPECT_STREQ(diags_[0].message, "code too large");
  EXPECT_EQ(diags_[0].line, 9);
  EXPECT_EQ(diags_[0].column, 1u);
}

TEST_F(CodegenState, UnknownBuiltinNumberLoadsZero) {
  tv_node call{};
  call.kind = TV_EXPR_CALL;
  call.line = 3;
  call.column = 4;
  call.binding_kind = TV_BIND_BUILTIN;
  call.index = 53;  // no built-in has this number
  const tv_value v = tv_gen_call(&state_, &call);
  EXPECT_EQ(v.kind, TV_VALUE_INT);
  ASSERT_EQ(ctx_->instruction_count, 1u);
  EXPECT_EQ(ctx_->code[0].op, TV_OP_LI);
  EXPECT_EQ(ctx_->code[0].rd, v.reg);
  EXPECT_EQ(ctx_->code[0].imm, 0);
  ASSERT_EQ(ctx_->diag_count, 1);
  EXPECT_STREQ(diags_[0].message, "unknown function");
  EXPECT_EQ(diags_[0].line, 3);
  EXPECT_EQ(diags_[0].column, 4u);
}

}  // namespace
}  // namespace tvtest
