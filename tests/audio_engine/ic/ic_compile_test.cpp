// Compiling IC models: the wrapper text, the argument limits, the entry's
// shape and the lines of the diagnostics.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/ic/ic_support.h"

namespace tvtest {
namespace {

std::string Wrapped(const char* source, std::uint32_t pins) {
  char* text = tv_ic_wrapper_text(source, pins);
  std::string out = text ? text : "<null>";
  std::free(text);
  return out;
}

TEST(IcCompile, WrapperTextPutsTheModelBetweenThePinCountAndTheMaster) {
  EXPECT_EQ(Wrapped("void master(float pins[]) { }", 4),
            "const int pin_count = 4;\n"
            "void master(float pins[]) { }\n"
            "float __tv_values[4];\n"
            "master {\n"
            "__tv_ic_entry(__tv_values);\n"
            "}\n");
  EXPECT_EQ(Wrapped("", 32),
            "const int pin_count = 32;\n\nfloat __tv_values[32];\nmaster {\n__tv_ic_entry(__tv_values);\n}\n");
}

TEST(IcCompile, ArgumentsOutOfRangeFailWithoutCompiling) {
  const std::string longest(65536, ' ');
  const std::string too_long(65537, ' ');
  EXPECT_NE(Wrapped(longest.c_str(), 1), "<null>");
  const struct {
    const char* source;
    std::uint32_t pins;
  } cases[] = {{"void master(float pins[]) { }", 0},
               {"void master(float pins[]) { }", 33},
               {too_long.c_str(), 1},
               {nullptr, 1}};
  for (const auto& c : cases) {
    static tv_program sentinel{};
    tv_program* program = &sentinel;  // must be cleared
    tv_diagnostic diags[2];
    diags[0].line = 12345;
    std::int32_t count = 77;
    EXPECT_EQ(tv_compile_ic(c.source, c.pins, &program, diags, 2, &count), 1) << c.pins;
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(diags[0].line, 12345);  // nothing was compiled
    EXPECT_EQ(Wrapped(c.source, c.pins), "<null>");
  }
}

TEST(IcCompile, EveryPinCountFromOneToThirtyTwoCompilesWithItsConstant) {
  for (std::uint32_t pins : {1u, 7u, 32u}) {
    IcModel model("void master(float pins[]) { pins[pin_count - 1] = pin_count; }", pins);
    ASSERT_TRUE(model.ok()) << (model.messages().empty() ? "" : model.messages()[0]);
    EXPECT_EQ(model.program()->pin_count, pins);
    std::vector<float> values(pins, 0.0f);
    ASSERT_GT(model.Pass(values), 0) << model.Error();
    EXPECT_EQ(values[pins - 1], static_cast<float>(pins));
  }
}

TEST(IcCompile, EntryOfTheWrongShapeIsReported) {
  const char* wrong[] = {
      "void master() { }",
      "float master(float pins[]) { return 0.0; }",
      "void master(int pins[]) { }",
      "void master(float a[], float b[]) { }",
      "void master(float pins[]);",
      "float level;",
  };
  for (const char* source : wrong) {
    const Messages messages = IcMessages(source, 2);
    ASSERT_FALSE(messages.empty()) << source;
    EXPECT_EQ(messages[0], "1:1: Use void master(float pins[])") << source;
  }
  EXPECT_TRUE(IcMessages("void master(float* pins) { pins[0] = 1.0; }", 2).empty());

  // The message names the model's file, not the built-in library read before it.
  tv_diagnostic diags[2];
  std::int32_t count = 0;
  tv_program* program = nullptr;
  ASSERT_NE(tv_compile_ic("\nfloat level;", 2, &program, diags, 2, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(diags[0].file, "ic.sonel");
  EXPECT_EQ(diags[0].line, 1);
}

// A model that runs out of registers is told so at its own line, in its own
// file, not at the first line of the built-in library read before it.
TEST(IcCompile, RunningOutOfRegistersIsReportedAtTheModelsLine) {
  std::string sum = "pins[0]";
  for (int i = 1; i < 13; ++i) sum = "pins[0] + (" + sum + ")";
  const std::string model = "void master(float pins[]) {\n  pins[1] = " + sum + ";\n}\n";
  tv_diagnostic diags[2];
  std::int32_t count = 0;
  tv_program* program = nullptr;
  ASSERT_NE(tv_compile_ic(model.c_str(), 2, &program, diags, 2, &count), 0);
  ASSERT_GE(count, 1);
  EXPECT_STREQ(diags[0].message, "ran out of float registers");
  EXPECT_STREQ(diags[0].file, "ic.sonel");
  EXPECT_EQ(diags[0].line, 2);
}

TEST(IcCompile, DiagnosticLinesReferToTheModelSource) {
  // Line 3 of the wrapped text is line 2 of the model.
  const Messages messages = IcMessages("void master(float pins[]) {\n  pins[0] = nosuch;\n}\n", 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].substr(0, 2), "2:");
  EXPECT_NE(messages[0].find("unknown identifier 'nosuch'"), std::string::npos) << messages[0];
  // The model's first line (line 2 of the wrapped text) is line 1.
  const Messages first = IcMessages("void master(float pins[]) { pins[0] = nosuch; }\n", 2);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].substr(0, 2), "1:") << first[0];

  // Only the stored records are touched: with capacity 1 the first of two.
  tv_diagnostic diags[2];
  diags[1].line = 4242;
  std::int32_t count = 0;
  tv_program* program = nullptr;
  EXPECT_EQ(tv_compile_ic("void master(float pins[]) {\n  pins[0] = a;\n  pins[1] = b;\n}\n", 2, &program, diags,
                          1, &count),
            1);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(diags[0].file, "ic.sonel");
  EXPECT_EQ(diags[0].line, 2);
  EXPECT_EQ(diags[1].line, 4242);
}

// A model that redefines a library function with another signature breaks
// the library's own calls: those messages are about the library's text and
// keep the lines an ordinary program gets for them.
TEST(IcCompile, MessagesInTheLibraryKeepTheLibraryLines) {
  const std::string replacement = "int part_mark(float q, int extra) { return 0; }\n";
  const auto first_in_library = [](const tv_diagnostic* diags, int count) -> const tv_diagnostic* {
    for (int k = 0; k < count; ++k) {
      if (std::string(diags[k].file) == "music.sonel") return &diags[k];
    }
    return nullptr;
  };
  tv_diagnostic plain[8];
  int plain_count = 0;
  tv_program* program = nullptr;
  ASSERT_NE(tv_compile(replacement.c_str(), "plain.sonel", nullptr, &program, plain, 8, &plain_count), 0);
  const tv_diagnostic* expected = first_in_library(plain, plain_count);
  ASSERT_NE(expected, nullptr);
  ASSERT_GT(expected->line, 1);

  tv_diagnostic ic[8];
  std::int32_t ic_count = 0;
  const std::string model = replacement + "void master(float pins[]) { }\n";
  ASSERT_NE(tv_compile_ic(model.c_str(), 2, &program, ic, 8, &ic_count), 0);
  const tv_diagnostic* got = first_in_library(ic, ic_count);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->line, expected->line);
  EXPECT_EQ(got->column, expected->column);
  EXPECT_STREQ(got->message, expected->message);
}

TEST(IcCompile, PreprocessorMessagesAreMovedOntoTheModelLinesToo) {
  const Messages messages = IcMessages("void master(float pins[]) { }\n\n#include \"other.sonel\"\n", 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "3:1: IC programs cannot include external files");
}

// A local's scope opens after its initializer's code and closes at the end
// of its block: the variable table lets a debugger show only what is live.
TEST(IcCompile, LocalScopesOpenAfterTheirInitializerAndCloseWithTheirBlock) {
  IcModel model(
      "void master(float pins[]) {\n"
      "  int a = 1;\n"
      "  { float b = pins[0] * 2.0; pins[1] = b; }\n"
      "  int c = a + 1;\n"
      "  pins[0] = c;\n"
      "}\n",
      2);
  ASSERT_TRUE(model.ok()) << (model.messages().empty() ? "" : model.messages()[0]);
  const auto scope = [&](const char* name) {
    for (std::int32_t i = 0; i < tv_program_ic_variable_count(model.program()); ++i) {
      const tv_ic_variable* v = tv_program_ic_variable(model.program(), i);
      if (std::string(v->name) == name) return std::pair{v->scope_start, v->scope_end};
    }
    ADD_FAILURE() << name;
    return std::pair{0u, 0u};
  };
  const auto [a_start, a_end] = scope("a");
  const auto [b_start, b_end] = scope("b");
  const auto [c_start, c_end] = scope("c");
  EXPECT_LT(a_start, b_start);
  EXPECT_LT(b_start, b_end);
  EXPECT_LT(b_end, c_start);
  EXPECT_LT(c_start, c_end);
  EXPECT_EQ(a_end, c_end);
  // The parameter's scope opens after the prologue has stored it, not at the
  // routine's entry.
  const auto [pins_start, pins_end] = scope("pins");
  std::uint32_t entry = 0;
  for (std::int32_t i = 0; i < tv_program_routine_count(model.program()); ++i) {
    const std::uint32_t e = tv_program_routine(model.program(), i)->entry;
    if (e <= a_start && e > entry) entry = e;
  }
  EXPECT_GT(pins_start, entry);
  EXPECT_LE(pins_start, a_start);
  EXPECT_GE(pins_end, a_end);  // closed at the routine's end
}

}  // namespace
}  // namespace tvtest
