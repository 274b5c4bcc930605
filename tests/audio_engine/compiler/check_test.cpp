// The checker: memory layout and frames, constant evaluation into initial
// data, scopes and bindings, the output-write rules and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

const tv_global_def* Global(const Context& ctx, const char* name) {
  const std::int32_t i = tv_find_global(ctx.get(), tv_intern(ctx.get(), name));
  return i >= 0 ? &ctx->globals[i] : nullptr;
}

const tv_module_def& Module(const Context& ctx, const char* name) {
  return ctx->modules[tv_find_module(ctx.get(), tv_intern(ctx.get(), name))];
}

const tv_function_def& Function(const Context& ctx, const char* name) {
  return ctx->functions[tv_find_function(ctx.get(), tv_intern(ctx.get(), name))];
}

std::uint32_t StructSize(const Context& ctx, const char* name) {
  return ctx->structs[tv_find_struct(ctx.get(), tv_intern(ctx.get(), name))].size;
}

std::int32_t IntAt(const std::uint8_t* bytes, std::uint32_t offset) {
  std::int32_t v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

float FloatAt(const std::uint8_t* bytes, std::uint32_t offset) {
  float v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

TEST(Layout, StructsGlobalsModulesAndFrames) {
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx,
                          "struct V { int a; float b[3]; int* p; };\n"
                          "struct Out36 { float c[9]; };\n"
                          "struct Later;\n"
                          "int a;\n"
                          "float b[3];\n"
                          "Later l[2];\n"
                          "param float tempo = 90;\n"
                          "struct Later { int x; int y; };\n"
                          "float f(float x, Note* n, int k) { float m; int arr[3]; static float keep; return x; }\n"
                          "void g() { }\n"
                          "module Out36* one { int x; float y; }\n"
                          "module Out36* two { static int s; float t; }\n"
                          "master { float q[2]; static int calls; }\n"
                          "void h() { for (int i = 0; i < 2; i++) { int j; } }\n"
                          "struct E { };\n"
                          "module E* three { }\n"
                          "abstract module Out36* base { }\n"
                          "module Out36* own : base { int z; }\n"
                          "void k(int c) { if (c) { int then; } else { int other; } }\n"))
      << ctx.Messages().front();
  EXPECT_EQ(StructSize(ctx, "V"), 20u);
  EXPECT_EQ(StructSize(ctx, "Sound"), 36u);
  EXPECT_EQ(StructSize(ctx, "Input"), 36u);
  EXPECT_EQ(StructSize(ctx, "MidiMsg"), 16u);
  EXPECT_EQ(StructSize(ctx, "Midi"), 1296u);  // the host block ends at 116 + 1296 = 1412

  // Host names at their fixed addresses; the data starts at 1412 with the
  // first global (the library's), in table order, each rounded up to 4.
  const struct {
    const char* name;
    std::uint32_t address;
  } addresses[] = {
      {"sound", 0},        {"input", 36},         {"sr", 72},       {"ksmps", 76},    {"sample", 80},
      {"time", 84},        {"bpm", 88},           {"beat", 92},     {"playing", 96},  {"bar", 100},
      {"bar_beat", 104},   {"timesig_n", 108},    {"timesig_d", 112}, {"midi", 116},  {"lib_marker", 1412},
      {"a", 1416},         {"b", 1420},           {"l", 1432},      {"tempo", 1448},  {"TAU", 1452},
      {"PI", 1456},        {"SIXTY_FOURTH", 1484}, {"REST", 1488},  {"INST_PIANO", 1492}, {"C1", 1496},
      {"B7", 1496 + 4 * 83},
  };
  for (const auto& a : addresses) {
    const tv_global_def* g = Global(ctx, a.name);
    ASSERT_NE(g, nullptr) << a.name;
    EXPECT_EQ(g->address, a.address) << a.name;
  }
  EXPECT_EQ(Global(ctx, "l")->type->size, 16u);  // laid out with Later's final size
  EXPECT_EQ(Global(ctx, "input")->type->is_const, 1u);
  EXPECT_EQ(Global(ctx, "sound")->type->is_const, 0u);
  const std::uint32_t after_globals = 1496 + 4 * 84;

  // Function frames: parameters 4 bytes each from 0, then the locals; the
  // frame is the end rounded up to 4 plus 16, at least 32.
  const tv_function_def& f = Function(ctx, "f");
  ASSERT_EQ(f.local_count, 6);
  const std::uint32_t offsets[] = {0, 4, 8, 12, 16, 28};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.locals[i].offset, offsets[i]) << i;
  EXPECT_EQ(f.locals[1].is_param, 1u);
  EXPECT_EQ(f.frame_size, 48u);
  EXPECT_EQ(Function(ctx, "g").frame_size, 32u);
  // Static locals of functions, then of the master, follow the globals.
  EXPECT_EQ(f.locals[5].static_address, static_cast<std::int32_t>(after_globals));
  EXPECT_EQ(ctx->master_locals[1].static_address, static_cast<std::int32_t>(after_globals + 4));
  EXPECT_EQ(ctx->master_frame_size, 32u);

  // Modules: output, locals, an 8192-byte stack, one after the other.
  const tv_module_def& one = Module(ctx, "one");
  const tv_module_def& two = Module(ctx, "two");
  EXPECT_EQ(one.this_address, after_globals + 8);
  EXPECT_EQ(one.locals_base, one.this_address + 36);
  EXPECT_EQ(one.frame_size, 8u);
  EXPECT_EQ(one.stack_base, one.locals_base + 8);
  EXPECT_EQ(two.this_address, one.stack_base + 8192);
  // A module's static local has a guard word right after it.
  EXPECT_EQ(two.locals[0].offset, 0u);
  EXPECT_EQ(two.locals[0].guard_offset, 4);
  EXPECT_EQ(two.locals[1].offset, 8u);
  EXPECT_EQ(two.frame_size, 12u);
  EXPECT_EQ(one.instance_number, 0u);
  EXPECT_EQ(two.instance_number, 1u);
  // An empty output struct and an empty body still take 4 bytes each.
  const tv_module_def& three = Module(ctx, "three");
  EXPECT_EQ(three.this_address, two.stack_base + 8192);
  EXPECT_EQ(three.frame_size, 4u);
  EXPECT_EQ(three.locals_base, three.this_address + 4);
  EXPECT_EQ(three.stack_base, three.locals_base + 4);
  // A module with a body of its own still records its parent.
  const tv_module_def& own = Module(ctx, "own");
  EXPECT_EQ(own.parent, tv_find_module(ctx.get(), tv_intern(ctx.get(), "base")));
  EXPECT_EQ(own.this_address, three.stack_base + 8192);
  EXPECT_EQ(ctx->data_size, own.stack_base + 8192 + 8448);
  // A for's own declaration comes before the locals of its body.
  const tv_function_def& h = Function(ctx, "h");
  ASSERT_EQ(h.local_count, 2);
  EXPECT_STREQ(h.locals[0].name, "i");
  EXPECT_STREQ(h.locals[1].name, "j");
  // An if's branch comes before its else branch.
  const tv_function_def& k = Function(ctx, "k");
  ASSERT_EQ(k.local_count, 3);
  EXPECT_STREQ(k.locals[1].name, "then");
  EXPECT_STREQ(k.locals[2].name, "other");
}

TEST(Layout, TooManyStructsLeavesOutTheHost) {
  // With Note and the library's struct, 74 structs of the program's own make
  // 76: no host structures and no host names are registered.
  std::string text;
  for (int i = 0; i < 74; ++i) text += "struct S" + std::to_string(i) + " { int x; };\n";
  Context full;
  EXPECT_FALSE(RunFrontEnd(full, text + "void f() { sound->nch = 1; }"));
  ASSERT_FALSE(full.Messages().empty());
  EXPECT_NE(full.Messages()[0].find("unknown identifier 'sound'"), std::string::npos);
  Context room;
  EXPECT_TRUE(RunFrontEnd(room, text.substr(text.find('\n') + 1) + "void f() { sound->nch = 1; }"));
}

TEST(Layout, ProgramGlobalsNamedLikeHostVariables) {
  // A program's own global named like a host variable takes the host's place
  // in the table and gets an ordinary data address, never address 0.
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx, "float time = 2.0;\nint TAU = 3;\nint midi = 4;\n"));
  EXPECT_EQ(Global(ctx, "time")->address, 1416u);
  EXPECT_EQ(Global(ctx, "TAU")->address, 1420u);
  EXPECT_EQ(IntAt(Global(ctx, "TAU")->initial, 0), 3);
  // A global or a local without size still takes a word of its own.
  Context sizeless;
  ASSERT_TRUE(RunFrontEnd(sizeless, "void v;\nint after;\nvoid lv() { void w; int next; }\n"))
      << sizeless.Messages().front();
  EXPECT_EQ(Global(sizeless, "after")->address, Global(sizeless, "v")->address + 4);
  EXPECT_EQ(Function(sizeless, "lv").locals[1].offset, 4u);
  // The host's input and MIDI structures are read-only; its sound output is not.
  EXPECT_EQ(Global(sizeless, "input")->type->is_const, 1u);
  EXPECT_EQ(Global(sizeless, "midi")->type->is_const, 1u);
  EXPECT_EQ(Global(sizeless, "sound")->type->is_const, 0u);
  // The host's own record of each name is not registered beside it.
  for (const char* name : {"time", "TAU", "midi"}) {
    int records = 0;
    for (std::int32_t i = 0; i < ctx->global_count; ++i) records += std::strcmp(ctx->globals[i].name, name) == 0;
    EXPECT_EQ(records, 1) << name;
  }
}

TEST(Constants, InitialValues) {
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx,
                          "param float tempo = 90;\n"
                          "float g = tempo * 2;\n"
                          "int x = 7 / 0;\n"
                          "int rem0 = 7 % 0;\n"
                          "float absdiv = abs(-3) / 2;\n"
                          "float tu0 = tuplet(1.0, 0, 2);\n"
                          "int logic2 = (2 && 0) + (3 && 0.5) * 10 + (3 <= 3) * 100 + (4 <= 3) * 1000"
                          " + (pow(-1.0, 0.5) || 0) * 10000 + (1 && pow(-1.0, 0.5)) * 100000;\n"
                          "float y = 1.0 % 0.0;\n"
                          "float y2 = -7.5 % 2.0;\n"
                          "int z = 1 << 33;\n"
                          "int sh = -16 >> 2;\n"
                          "int minint = -2147483647 - 1;\n"
                          "int q = minint / -1;\n"
                          "int r = minint % -1;\n"
                          "int wrap = 2147483647 + 1;\n"
                          "int bits = ~5 & 0xFF;\n"
                          "int notes = C4 + B7 + KIT_RIDE + MIDI_CC;\n"
                          "float tau = TAU;\n"
                          "float pi = PI;\n"
                          "float lengths = WHOLE * 1000 + HALF * 100 + EIGHTH * 10 + SIXTEENTH * 100"
                          " + THIRTY_SECOND * 1000 + SIXTY_FOURTH * 10000 + QUARTER;\n"
                          "int modes = clamp + nearest + repeat + mirror * 10 + zero * 100 + linear * 1000 + cubic * 10000;\n"
                          "int kits = KIT_KICK + KIT_SNARE + KIT_HAT * 8 + KIT_OHAT * 64 + KIT_TOM * 512 + KIT_CLAP * 4096"
                          " + KIT_RIM * 32768;\n"
                          "int midis = MIDI_NOTE_ON + MIDI_NOTE_OFF * 8 + MIDI_BEND * 64 + MIDI_PRESSURE * 512;\n"
                          "float beats = dotted(QUARTER) + triplet(HALF);\n"
                          "float pitch = mtof(69) + dbamp(20);\n"
                          "int ab = abs(-3);\n"
                          "float fab = abs(-3.5);\n"
                          "float tu = tuplet(1.0, 3, 2);\n"
                          "float sq = sqrt(-4.0) + pow(2.0, 10.0) + floor(-1.5) + ceil(1.2);\n"
                          "int trunc = (int)2.9 + (int)-2.9;\n"
                          "int huge = (int)3e9;\n"
                          "int logic = (0.0 && 1) + (0 || 2.5) * 10 + (1.5 > 1) * 100 + !0.0 * 1000;\n"
                          "float pick = 0.0 ? 1.0 : 2.5;\n"
                          "int from_float = 2.75;\n"
                          "int fromg = from_float * 2;\n"
                          "int nan_ne = pow(-1.0, 0.5) != 1.0;\n"
                          "float fd0 = 1.0 / 0.0;\n"
                          "float castf = (int)2.9 / 2;\n"
                          "float from_int = 'A';\n"
                          "int a[3] = {1, 2,};\n"
                          "struct PQ { float a[2]; int b; };\n"
                          "PQ pq = {{1.0, 2.0}, 3};\n"
                          "Note n = {60, 1.5};\n"
                          "Note grid[2][2] = {{{1}, {2}}, {{3}, {4, 0.5}}};\n"
                          "void f() { static int s = REST + 5; }\n"))
      << ctx.Messages().front();
  const struct {
    const char* name;
    double value;
    bool is_float;
  } cases[] = {
      {"g", 180.0, true},       {"x", 0, false},          {"y", 0.0, true},        {"y2", -1.5, true},
      {"z", 2, false},          {"sh", -4, false},        {"q", -2147483648.0, false}, {"r", 0, false},
      {"wrap", -2147483648.0, false}, {"bits", 250, false}, {"notes", 60 + 107 + 7 + 3, false},
      {"tau", 6.2831855f, true}, {"pi", 3.1415927f, true}, {"lengths", 4981.0, true}, {"modes", 21321, false},
      {"kits", 219345, false},  {"midis", 2833, false},
      {"beats", 1.5 + 2 * 0.6666667f, true}, {"pitch", 440.0 + 10.0, true},
      {"ab", 3, false},         {"fab", 3.5, true},       {"tu", 0.6666667f, true},
      {"sq", 0.0 + 1024.0 - 2.0 + 2.0, true},            {"trunc", 0, false},
      {"huge", 2147483647.0, false}, {"logic", 0 + 10 + 100 + 1000, false}, {"pick", 2.5, true},
      {"from_float", 2, false}, {"from_int", 65.0, true},
      {"rem0", 0, false},       {"logic2", 110110, false},  // NaN counts as not 0
      {"absdiv", 1.0, true},    {"tu0", 2.0, true},
      {"fromg", 4, false},      {"nan_ne", 1, false},       {"fd0", 0.0, true},     {"castf", 1.0, true},
  };
  for (const auto& c : cases) {
    const tv_global_def* g = Global(ctx, c.name);
    ASSERT_NE(g, nullptr) << c.name;
    ASSERT_NE(g->initial, nullptr) << c.name;
    EXPECT_EQ(g->initial_size, 4u) << c.name;
    if (c.is_float) {
      EXPECT_NEAR(FloatAt(g->initial, 0), c.value, 1e-4) << c.name;
    } else {
      EXPECT_EQ(IntAt(g->initial, 0), static_cast<std::int32_t>(c.value)) << c.name;
    }
  }
  const tv_global_def* a = Global(ctx, "a");
  EXPECT_EQ(a->initial_size, 12u);
  EXPECT_EQ(IntAt(a->initial, 0), 1);
  EXPECT_EQ(IntAt(a->initial, 4), 2);
  EXPECT_EQ(IntAt(a->initial, 8), 0);
  // A field after an array field is filled at its own offset.
  EXPECT_EQ(IntAt(Global(ctx, "pq")->initial, 8), 3);
  const tv_global_def* n = Global(ctx, "n");
  EXPECT_EQ(IntAt(n->initial, 0), 60);
  EXPECT_EQ(FloatAt(n->initial, 4), 1.5f);
  EXPECT_EQ(FloatAt(n->initial, 12), 0.0f);
  const tv_global_def* grid = Global(ctx, "grid");
  ASSERT_EQ(grid->initial_size, 64u);
  EXPECT_EQ(IntAt(grid->initial, 0), 1);
  EXPECT_EQ(IntAt(grid->initial, 16), 2);
  EXPECT_EQ(IntAt(grid->initial, 32), 3);
  EXPECT_EQ(IntAt(grid->initial, 48), 4);
  EXPECT_EQ(FloatAt(grid->initial, 52), 0.5f);
  const tv_local& s = Function(ctx, "f").locals[0];
  ASSERT_NE(s.initial, nullptr);
  EXPECT_EQ(IntAt(s.initial, 0), 5);
}

// Each operator folds to its own result: one global per row, each value
// chosen so that any other operator of its group gives another result.
TEST(Constants, EveryOperatorFoldsToItsOwnResult) {
  const struct {
    const char* expression;
    double value;
    bool is_float;
  } cases[] = {
      {"3 == 4", 0, false},       {"3 == 3", 1, false},       {"4 != 3", 1, false},      {"4 != 4", 0, false},
      {"4 < 4", 0, false},        {"3 < 4", 1, false},        {"4 <= 4", 1, false},      {"5 <= 4", 0, false},
      {"5 > 4", 1, false},        {"4 > 4", 0, false},        {"5 >= 4", 1, false},      {"3 >= 4", 0, false},
      {"1.5 == 2.5", 0, false},   {"2.5 == 2.5", 1, false},   {"1.5 != 1.5", 0, false},  {"2.5 < 1.5", 0, false},
      {"1.5 < 2.5", 1, false},    {"2.5 <= 1.5", 0, false},   {"2.5 <= 2.5", 1, false},  {"1.5 > 2.5", 0, false},
      {"2.5 > 1.5", 1, false},    {"1.5 >= 2.5", 0, false},   {"2.5 >= 2.5", 1, false},
      {"7 + 3", 10, false},       {"7 - 3", 4, false},        {"7 * 3", 21, false},      {"7 / 2", 3, false},
      {"7 % 3", 1, false},        {"-7 % 3", -1, false},      {"6 & 3", 2, false},       {"6 | 3", 7, false},
      {"6 ^ 3", 5, false},        {"3 << 4", 48, false},      {"-64 >> 4", -4, false},
      {"1.5 + 2.25", 3.75, true}, {"1.5 - 2.25", -0.75, true}, {"1.5 * 3.0", 4.5, true}, {"3.0 / 2.0", 1.5, true},
      {"+5", 5, false},           {"+-2.5", -2.5, true},      {"-(3)", -3, false},       {"~5", -6, false},
      {"!3", 0, false},           {"!0", 1, false},           {"1 ? 2 : 3", 2, false},   {"0 ? 2 : 3", 3, false},
      {"2 ? 1.5 : 2.5", 1.5, true}, {"(1 ? 3 : 4) * 2", 6, false}, {"sqrt(6.25)", 2.5, true},
      {"2 || 0", 1, false},       {"0 || 0", 0, false},
  };
  std::string text;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    text += std::string(cases[k].is_float ? "float" : "int") + " v" + std::to_string(k) + " = " +
            cases[k].expression + ";\n";
  }
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx, text)) << ctx.Messages().front();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    const tv_global_def* g = Global(ctx, ("v" + std::to_string(k)).c_str());
    ASSERT_NE(g, nullptr) << c.expression;
    ASSERT_NE(g->initial, nullptr) << c.expression;
    if (c.is_float) {
      EXPECT_EQ(FloatAt(g->initial, 0), static_cast<float>(c.value)) << c.expression;
    } else {
      EXPECT_EQ(IntAt(g->initial, 0), static_cast<std::int32_t>(c.value)) << c.expression;
    }
  }
}

TEST(Constants, NullArgumentsAreNotConstant) {
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx, "int v = 2;\n")) << ctx.Messages().front();
  const tv_node* init = Global(ctx, "v")->init;
  ASSERT_NE(init, nullptr);
  tv_const value;
  EXPECT_EQ(tv_const_eval(ctx.get(), init, &value, 0), 1);
  EXPECT_EQ(tv_const_eval(ctx.get(), nullptr, &value, 0), 0);
  EXPECT_EQ(tv_const_eval(ctx.get(), init, nullptr, 0), 0);
  // Registering the host names on no context does nothing.
  tv_register_host(nullptr);
  EXPECT_EQ(tv_check(nullptr), 1);
}

TEST(Constants, NotConstant) {
  // Shared by every case: what is not a constant leaves a global without a
  // value and reports it.
  const char* const cases[] = {
      "int v = sizeof(float);",  // sizeof is folded only inside bodies
      "float f(float x) { return x; }\nfloat v = f(1.0);",
      "float mtof(float x) { return x; }\nfloat v = mtof(1.0);",  // a user function is never folded
      "int v = 1.5 << 1;",
      "int v = ~2.5;",
      "int v = *0;",
      "int v = v + 1;",  // refers to itself until the depth limit
      "float v = (float*)0;",
      "float v = sin(1.0);",
      "float v = pow(2.0, 3.0, 1.0);",  // pow folds with two arguments only
      "int x = 1;\nint v = (x = 5);",
  };
  for (const char* text : cases) {
    Context ctx;
    EXPECT_FALSE(RunFrontEnd(ctx, text)) << text;
    ASSERT_FALSE(ctx.Messages().empty()) << text;
    EXPECT_NE(ctx.Messages()[0].find("an initial value here must be a constant expression"), std::string::npos)
        << text << ": " << ctx.Messages()[0];
  }
  // More than 64 nested levels are not constant either: 64 signs fold, 65 do not.
  std::string deep = "int v = ";
  for (int i = 0; i < 64; ++i) deep += "- ";
  Context fits;
  ASSERT_TRUE(RunFrontEnd(fits, deep + "1;")) << fits.Messages().front();
  EXPECT_EQ(IntAt(Global(fits, "v")->initial, 0), 1);
  Context ctx;
  EXPECT_FALSE(RunFrontEnd(ctx, deep + "- 1;"));
}

TEST(Constants, InitialDataStaysInsideItsObject) {
  // The writer is given the object's bytes and never leaves them, whatever
  // the initializer holds.
  Context ctx;
  std::uint8_t bytes[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  tv_node* list = tv_new_expr(ctx.get(), TV_EXPR_INIT_LIST, 1, 1);
  tv_node* one = tv_new_expr(ctx.get(), TV_EXPR_INT, 1, 1);
  tv_node* two = tv_new_expr(ctx.get(), TV_EXPR_INT, 1, 1);
  one->int_value = 1;
  two->int_value = 2;
  tv_node* items[] = {one, two};
  list->list = items;
  list->list_count = 2;
  tv_type* pair = tv_type_array(ctx.get(), &ctx->keywords.int_type, 2);
  tv_fill_initial(ctx.get(), list, pair, bytes, 6, 0);
  EXPECT_EQ(IntAt(bytes, 0), 1);
  EXPECT_EQ(bytes[4], 0xAA);
  EXPECT_EQ(bytes[5], 0xAA);
}

// Checks a program and returns the type kinds and bindings of the
// expression statements of function t, as "kind/binding:index".
std::vector<std::string> Bindings(const std::string& text, std::vector<std::string>* messages = nullptr) {
  Context ctx;
  const bool ok = RunFrontEnd(ctx, text);
  if (messages) *messages = ctx.Messages();
  std::vector<std::string> out;
  if (!ok && !messages) return {"failed: " + ctx.Messages().front()};
  const std::int32_t t = tv_find_function(ctx.get(), tv_intern(ctx.get(), "t"));
  if (t < 0) return out;
  // Walks the statements in order, blocks included.
  std::vector<const tv_node*> stack = {ctx->functions[t].body};
  while (!stack.empty()) {
    const tv_node* s = stack.back();
    stack.pop_back();
    if (!s) continue;
    if (s->kind == TV_STMT_BLOCK) {
      for (std::int32_t i = s->stmt_count - 1; i >= 0; --i) stack.push_back(s->stmts[i]);
    } else if (s->kind == TV_STMT_EXPR && s->expr) {
      const tv_node* e = s->expr;
      std::string kind = e->type ? std::to_string(e->type->kind) : "?";
      if (e->kind == TV_EXPR_INT) {
        out.push_back(kind + "/=" + std::to_string(e->int_value));
      } else {
        out.push_back(kind + "/" + std::to_string(e->binding_kind) + ":" + std::to_string(e->index));
      }
    }
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(Scopes, InnerDeclarationsHideOuterOnes) {
  // int 1, float 2, struct 4, pointer 5; bindings: 1 local, 2 global, 3 module,
  // 4 this, 5 function, 6 built-in; "=n" an integer literal.
  EXPECT_EQ(Bindings("void t() { int x = 1; { float x = 2.0; x; } x; }"), (Strings{"2/1:1", "1/1:0"}));
  EXPECT_EQ(Bindings("void t(float n) { int n = n + 1; n; }"), (Strings{"1/1:1"}));
  EXPECT_EQ(Bindings("int g;\nvoid t() { g; { int g; g; } g; }"), (Strings{"1/2:1", "1/1:0", "1/2:1"}));
  // Each declaration has its own local; blocks never share one.
  EXPECT_EQ(Bindings("void t() { { int a; a; } { float a; a; } }"), (Strings{"1/1:0", "2/1:1"}));
  EXPECT_EQ(Bindings("void t() { 1 + 2.0; 1.0 * 2; }"), (Strings{"2/0:-1", "2/0:-1"}));
  // Logical results are ints whatever their operands; a pointer plus or minus
  // an int stays a pointer, a pointer plus a pointer does not.
  EXPECT_EQ(Bindings("void t() { float f; float b[2]; float* p = b; !f; f < 2.0; f == f; p + 1; p - 1; p + p; }"),
            (Strings{"1/0:-1", "1/0:-1", "1/0:-1", "5/0:-1", "5/0:-1", "1/0:-1"}));
  // "." and -> both accept a struct or a pointer to one.
  EXPECT_EQ(Bindings("void t() { Note n; n->midi; n.beats; }"), (Strings{"1/0:-1", "2/0:-1"}));
  // A named integer constant becomes a literal; the built-in globals REST
  // and C4 (registered after the host names) are globals.
  EXPECT_EQ(Bindings("void t() { KIT_RIDE; REST; C4; }"), (Strings{"1/=7", "1/2:24", "1/2:62"}));

  Strings messages;
  Bindings("void t() { int n = n + 1; }", &messages);
  EXPECT_EQ(messages, (Strings{"<input>:1:20: unknown identifier 'n'"}));
  Bindings("void t() { for (int i = 0; i < 3; i++) { } i; }", &messages);
  EXPECT_EQ(messages, (Strings{"<input>:1:44: unknown identifier 'i'"}));
  // A local hides a function of the same name for calls too.
  Bindings("float g() { return 1.0; }\nvoid t() { int g = 0; g(); }", &messages);
  EXPECT_EQ(messages, (Strings{"<input>:2:23: unknown function 'g'"}));
  // A sustained statement's declarations are locals like any other.
  Bindings("void t() { sustain (2) { int s; s = 1; } }", &messages);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(Bindings("void t() { float sin = 1.0; sin(sin); }"), (Strings{"2/6:1"}));
  // A missing field reads as a float after its message; an abstract module's
  // name is no value.
  EXPECT_EQ(Bindings("void t() { Note n; n.pitch; }", &messages), (Strings{"2/0:-1"}));
  EXPECT_EQ(messages, (Strings{"<input>:1:22: no field 'pitch'"}));
  Bindings("struct A { float l; };\nabstract module A* base { this->l = 1.0; }\nvoid t() { base; }", &messages);
  EXPECT_EQ(messages, (Strings{"<input>:3:12: unknown identifier 'base'"}));
}

TEST(Scopes, FoldedNames) {
  EXPECT_EQ(Bindings("void t() { float buf[16]; len(buf); buf.length; buf.len; sizeof(Note); sizeof buf; KIT_RIDE; }"),
            (Strings{"1/=16", "1/=16", "1/=16", "1/=16", "1/=64", "1/=7"}));
}

const std::string kModules =
    "struct O { float l; float r[2]; };\n"
    "module O* track { this->l = 1.0; track.r[1] = 2.0; }\n";

TEST(ModuleOutputs, WhoMayWriteWhat) {
  const char* const accepted[] = {
      "master { track.l = 1.0; track->r[0] += 1.0; }",
      "void t() { track.l = 1.0; track.l++; }",
      "module O* reader { float v = track.l + track->r{3}; this->l = v; }",
      "void set(float* p) { *p = 0.0; }\nmodule O* m { set(&this->l); float x; set(&x); }",
      "void get(float* p) { float v = *p; }\nmodule O* m { get(&track.l); }",
      "void set(float* p) { *p = 0.0; }\nmaster { set(&track.l); }",
  };
  for (const char* text : accepted) {
    Context ctx;
    EXPECT_TRUE(RunFrontEnd(ctx, kModules + text)) << text << "\n" << ctx.Messages().front();
  }
}

TEST(ModuleOutputs, WrittenParametersFollowAssignmentsOnly) {
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx,
                          "struct V { float x; };\n"
                          "void w(float* a, V* b, float c, float* d, float* e, float* f, V g, float* h) {\n"
                          "  a[1] = 0.0; b->x += 1.0; c = 2.0; float v = *d; e++;\n"
                          "  f{1} = 0.0; g.x = 1.0; *h = 1.0;\n"
                          "}\n"))
      << ctx.Messages().front();
  EXPECT_EQ(Function(ctx, "w").written_params, 0xE7u);
}

TEST(Suspension, FollowsCallChainsOfAnyLength) {
  // Each function calls the one declared after it, so every pass of the
  // analysis learns one more function: far more than 16 passes are needed.
  std::string text;
  const int n = 40;
  for (int i = 0; i < n; ++i) text += "void f" + std::to_string(i) + "();\n";
  for (int i = 0; i < n - 1; ++i) {
    text += "void f" + std::to_string(i) + "() { f" + std::to_string(i + 1) + "(); }\n";
  }
  text += "void f" + std::to_string(n - 1) + "() { wait_beats(1); }\n";
  Context ctx;
  EXPECT_FALSE(RunFrontEnd(ctx, text + "master { f0(); }"));
  for (int i = 0; i < n; ++i) EXPECT_EQ(Function(ctx, ("f" + std::to_string(i)).c_str()).suspends, 1u) << i;
  EXPECT_EQ(ctx.Messages(), (Strings{"<input>:81:1: master cannot yield, wait, or sustain"}));
  // Calling a suspending function from a module is fine.
  Context module;
  EXPECT_TRUE(RunFrontEnd(module, text + "struct O { float l; };\nmodule O* m { f0(); }"));
}

TEST(Suspension, ReachesThroughEveryPartOfABody) {
  // s suspends; t calls it from one place of its body or another, and u only
  // calls t, so it learns of the suspension one call further on.
  const char* const places[] = {
      "void t() { if (s() > 0) { } }",
      "void t() { for (int i = 0; i < 2; i = i + s()) { } }",
      "void t() { while (1 > 2) { float x = clamp_f(s(), 0.0, 1.0); } }",
      "int t() { return 1 + s(); }",
      "void t() { int k = 0; if (k == 1) { } else { k = s(); } }",
      "void t() { int b[2]; b[s()] = 1; }",
  };
  for (const char* place : places) {
    Context ctx;
    const std::string text = std::string("int s() { wait_beats(1); return 1; }\n") + place + "\nvoid u() { t(); }\n";
    ASSERT_TRUE(RunFrontEnd(ctx, text)) << place << "\n" << ctx.Messages().front();
    EXPECT_EQ(Function(ctx, "t").suspends, 1u) << place;
    EXPECT_EQ(Function(ctx, "u").suspends, 1u) << place;
  }
  // Calls of functions that never suspend leave the flag clear.
  Context ctx;
  ASSERT_TRUE(RunFrontEnd(ctx, "int s() { return 1; }\nvoid t() { if (s() > 0) { s(); } }\nvoid u() { t(); }\n"));
  EXPECT_EQ(Function(ctx, "t").suspends, 0u);
  EXPECT_EQ(Function(ctx, "u").suspends, 0u);
}

TEST(Calls, BuiltinsBindByTheirArguments) {
  EXPECT_EQ(Bindings("void t() { abs(-3); abs(-3.0); fabs(-3); min(1, 2); max(1.0, 2); max(1, 2); timesig(3, 4); }"),
            (Strings{"1/6:19", "2/6:18", "2/6:18", "1/6:22", "2/6:21", "1/6:23", "0/6:72"}));
  EXPECT_EQ(Bindings("void t() { float x; float b[2]; int i[2]; clip c; sine(440.0, &x); saw(1, b);"
                     " comb(1.0, b, 2, i, 0.5); samp(c, 1.0); samp(c, 1, 2, 3); len(c); c.nch; c.len; c.length; c.sr;"
                     " c.dur; }"),
            (Strings{"2/6:30", "2/6:31", "2/6:47", "2/6:50", "2/6:50", "1/6:54", "1/0:-1", "1/0:-1", "1/0:-1",
                     "1/0:-1", "2/0:-1"}));
  EXPECT_EQ(Bindings("float g(float* p, int n) { return 1.0; }\nvoid t() { g(0, 2.5); }"), (Strings{"2/5:0"}));
  EXPECT_EQ(Bindings("void s() { }\nvoid t() { s(); }"), (Strings{"0/5:0"}));
}

}  // namespace
}  // namespace tvtest
