// Compiled programs rendered frame by frame: module scheduling, the frame
// counts of the waits and sustains, parameters, scores and the data image.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/codegen/codegen_support.h"

namespace tvtest {
namespace {

using Frames = std::vector<float>;

constexpr const char* kOut = "struct TOut { float l; };\n";

// Compiles and renders; fails the test on a compile or run-time error.
Frames Play(const std::string& text, int frames) {
  const Compiled c(text);
  EXPECT_TRUE(c.ok()) << (c.messages().empty() ? "" : c.messages()[0]);
  if (!c.ok()) return {};
  Player player(c.program());
  Frames out = player.Render(frames);
  EXPECT_EQ(tv_instance_failed(player.get()), 0u) << player.Error();
  return out;
}

TEST(CodegenRender, ModulesRunInTableOrderBeforeTheMaster) {
  // a yields 3 frames and then ends its pass (one more frame); b reads what a
  // wrote in the same frame.
  const Frames out = Play(std::string(kOut) +
                              "float level;\n"
                              "module TOut* a { level = level + 1.0; yield(3); }\n"
                              "module TOut* b { this->l = level; }\n"
                              "master { sound->channel1 = b.l; }\n",
                          9);
  EXPECT_EQ(out, (Frames{1, 1, 1, 1, 2, 2, 2, 2, 3}));
}

TEST(CodegenRender, SustainAndWaitFrameCounts) {
  const Frames out = Play(std::string(kOut) +
                              "float v;\n"
                              "module TOut* m {\n"
                              "  v = 0.0;\n"
                              "  sustain (3) { v = v + 1.0; }\n"  // frames 0..2
                              "  v = 10.0;\n"                     // frame 3
                              "  wait_ms(0.1);\n"                 // 4.8 frames: 5
                              "  v = 20.0;\n"                     // frame 8
                              "  sustain (0) { v = 99.0; }\n"
                              "  sustain (2) { sustain (-1) { v = 98.0; } v = v + 1.0; }\n"  // frames 8, 9
                              "}\n"
                              "master { sound->channel1 = v; }\n",
                          12);
  EXPECT_EQ(out, (Frames{1, 2, 3, 10, 10, 10, 10, 10, 21, 22, 22, 1}));
}

TEST(CodegenRender, DurationUnits) {
  // 24 frames at 48000 Hz and 120 beats per minute, in every unit: the wait
  // variants sleep that long, the sustain variants run their body that often.
  const char* waits[] = {"wait(0.0005)", "wait_ms(0.5)", "wait_beats(0.001)", "wait_note(0.001)",
                         "wait_bar(0.00025)"};
  for (const char* wait : waits) {
    const Frames out = Play(std::string(kOut) + "float v;\nmodule TOut* m { v = v + 1.0; " + wait +
                                "; }\nmaster { sound->channel1 = v; }\n",
                            26);
    EXPECT_EQ(out[24], 1.0f) << wait;
    EXPECT_EQ(out[25], 2.0f) << wait;
  }
  const char* sustains[] = {"sustain(24)", "sustain_sec(0.0005)", "sustain_ms(0.5)", "sustain_beats(0.001)",
                            "sustain_note(0.001)", "sustain_bar(0.00025)"};
  for (const char* sustain : sustains) {
    const Frames out = Play(std::string(kOut) + "float v;\nmodule TOut* m { " + sustain +
                                " { v = v + 1.0; } yield(1000); }\nmaster { sound->channel1 = v; }\n",
                            30);
    EXPECT_EQ(out[29], 24.0f) << sustain;
  }
  // A duration computed outside the first float register is moved there.
  const Frames out = Play(std::string(kOut) +
                              "float same(float x) { return x; }\nfloat v;\n"
                              "module TOut* m { v = v + 1.0; wait(0.002 - same(0.0015)); }\n"
                              "master { sound->channel1 = v; }\n",
                          26);
  EXPECT_EQ(out[24], 1.0f);
  EXPECT_EQ(out[25], 2.0f);
}

TEST(CodegenRender, ParametersStartAtTheirInitialValues) {
  const Compiled c(
      "param float gain = 0.25;\n"
      "param int count = 7;\n"
      "param float neg = -2.9;\n"
      "param float up = 2.6;\n"
      "param clip sample : mirror = \"kick.wav\";\n"
      "master { sound->channel1 = gain * count; }\n");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  ASSERT_EQ(tv_program_param_count(p), 5);
  const struct {
    const char* name;
    std::uint32_t is_int, is_clip;
    float value_f;
    std::int32_t value_i;
  } want[] = {{"gain", 0, 0, 0.25f, 0}, {"count", 1, 0, 7.0f, 7}, {"neg", 0, 0, -2.9f, -2},
                {"up", 0, 0, 2.6f, 2},       {"sample", 0, 1, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    const tv_param_info* param = tv_program_param(p, i);
    EXPECT_STREQ(param->name, want[i].name);
    EXPECT_EQ(param->is_int, want[i].is_int) << want[i].name;
    EXPECT_EQ(param->is_clip, want[i].is_clip) << want[i].name;
    EXPECT_EQ(param->value_f, want[i].value_f) << want[i].name;
    EXPECT_EQ(param->value_i, want[i].value_i) << want[i].name;
  }
  EXPECT_STREQ(tv_program_param(p, 4)->clip_text, "kick.wav");
  EXPECT_EQ(tv_program_param(p, 4)->clip_wrap, 2u);  // mirror

  Player player(p);
  // A clip parameter's word holds its own index: the handle of its clip slot.
  EXPECT_EQ(tv_instance_peek_int(player.get(), c.ParamAddress("sample")), 4);
  EXPECT_EQ(player.Render(1)[0], 1.75f);
  EXPECT_EQ(tv_instance_set_param(player.get(), "gain", 1.0f), 0);
  EXPECT_EQ(player.Render(1)[0], 7.0f);
  EXPECT_EQ(tv_instance_set_param_int(player.get(), "count", 2), 0);
  EXPECT_EQ(player.Render(1)[0], 2.0f);
}

TEST(CodegenRender, ScoresAreData) {
  const Frames out = Play(
      "score mel = \"C D E8\";\n"
      "int pos;\n"
      "master { sound->channel1 = mel[pos % len(mel)].midi + mel[pos % 3].beats; pos++; }\n",
      4);
  EXPECT_EQ(out, (Frames{61, 63, 64.5f, 61}));
}

TEST(CodegenRender, DataImageHoldsConstantsAndInitialValues) {
  const Compiled c(
      "float PI = 3.0;\n"
      "int table[3] = {4, 5};\n"
      "int next() { static int n = 5; n = n + 1; return n; }\n"
      "int pick(int i) { static int t[3] = {7, 8, 9}; return t[i]; }\n"
      "master { sound->channel1 = TAU + PI; sound->channel2 = next() + table[0] + table[1] + table[2];\n"
      "         sound->channel3 = pick(0) * 100 + pick(2); }\n");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  std::int32_t timesig[2];
  std::memcpy(timesig, p->data + 108, 8);
  EXPECT_EQ(timesig[0], 4);
  EXPECT_EQ(timesig[1], 4);
  Player player(p);
  float left[2], right[2];
  float* outputs[2] = {left, right};
  tv_instance_render(player.get(), nullptr, outputs, 2);
  EXPECT_EQ(left[0], 6.2831855f + 3.0f);  // TAU from the data image, PI from its own initializer
  EXPECT_EQ(right[0], 6.0f + 9.0f);
  EXPECT_EQ(right[1], 7.0f + 9.0f);
  // A static array is initialised whole, not only its first word.
  EXPECT_EQ(tv_instance_output(player.get(), 2), 709.0f);
}

TEST(CodegenRender, ArrayMembersStandForTheirAddress) {
  // As an array name does, an array field passed on gives its address, not its first element.
  const Frames out = Play(
      "struct Buf { float z; float b[3]; };\n"
      "Buf g;\n"
      "float second(float* p) { return p[1]; }\n"
      "master { g.b[0] = 7.0; g.b[1] = 1.5; Buf* q = &g; sound->channel1 = second(g.b) + second(q->b) * 10.0; }\n",
      1);
  EXPECT_EQ(out, Frames{16.5f});
}

TEST(CodegenRender, ModuleStaticsInitialiseOnce) {
  const Frames out = Play(std::string(kOut) +
                              "module TOut* m { static float acc = 10.0; acc = acc + 1.0; this->l = acc; }\n"
                              "master { static float k = 20.0; k = k + 1.0; sound->channel1 = m.l + 100.0 * k; }\n",
                          3);
  EXPECT_EQ(out, (Frames{2111, 2212, 2313}));
}

TEST(CodegenRender, LogicalOperatorsGiveZeroOrOne) {
  // At run time as in a constant initializer: 2 && 3 is 1, 0 || 7 is 1.
  const Compiled c(
      "int folded = (2 && 3) + 10 * (0 || 7) + 100 * (5 || 0) + 1000 * (0 && 7);\n"
      "int both(int a, int b) { return a && b; }\n"
      "int either(int a, int b) { return a || b; }\n"
      "master { sound->channel1 = both(2, 3) + 10 * either(0, 7) + 100 * either(5, 0) + 1000 * both(0, 7);\n"
      "         sound->channel2 = folded; }\n");
  ASSERT_TRUE(c.ok());
  Player player(c.program());
  player.Render(1);
  EXPECT_EQ(tv_instance_output(player.get(), 0), 111.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 1), 111.0f);
}

TEST(CodegenRender, ConditionalIsFloatWhenEitherArmIsFloat) {
  // c ? a : b is float when either arm is float, int only when both are: the
  // division by 2 shows which. k = 2 takes the first arm, k = 1 the second.
  struct Case {
    const char* arms;
    float taken;
    float not_taken;
  };
  const Case cases[] = {
      {"7 : 5", 3.0f, 2.0f},
      {"7 : 0.5", 3.5f, 0.25f},
      {"0.5 : 7", 0.25f, 3.5f},
      {"0.5 : 1.5", 0.25f, 0.75f},
  };
  for (const Case& row : cases) {
    const Compiled c(std::string("float pick(int k) { return ((k - 1) ? ") + row.arms +
                     ") / 2; }\n"
                     "master { sound->channel1 = pick(2); sound->channel2 = pick(1); }\n");
    ASSERT_TRUE(c.ok()) << row.arms;
    Player player(c.program());
    player.Render(1);
    EXPECT_EQ(tv_instance_output(player.get(), 0), row.taken) << row.arms;
    EXPECT_EQ(tv_instance_output(player.get(), 1), row.not_taken) << row.arms;
  }
}

TEST(CodegenRender, FloatTruthListInitializersAndReturnConversions) {
  // A float condition is true when it is not 0; a local list initializer
  // fills each element of an array of structs; a float returned from an int
  // function is truncated.
  const Compiled c(
      "int whole(float x) { return x; }\n"
      "struct P { float a[2]; int b; };\n"
      "master {\n"
      "  float z = 0.0; float h = 0.5; int t = 0;\n"
      "  if (h) t = t + 1; if (z) t = t + 10; if (!z) t = t + 100; t = t + 1000 * (h ? 1 : 2);\n"
      "  Note ns[2] = {{60, 1.0}, {62, 2.0}};\n"
      "  sound->channel1 = t; sound->channel2 = ns[1].midi * 10 + ns[1].beats; sound->channel3 = whole(2.7);\n"
      "  P p = {{1.0, 2.0}, 3};\n"  // a field after an array field sits at its own offset
      "  int k = 5; for (k = 0; k < 3; k++) { }\n"  // the for loop's starting expression runs
      "  sound->channel4 = p.b * 10 + p.a[1]; sound->channel5 = k;\n"
      "}\n");
  ASSERT_TRUE(c.ok()) << c.messages()[0];
  Player player(c.program());
  player.Render(1);
  EXPECT_EQ(tv_instance_output(player.get(), 0), 1101.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 1), 622.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 2), 2.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 3), 32.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 4), 3.0f);
}

TEST(CodegenRender, IntegerStepsPassMinusOne) {
  // An int at -1 is an ordinary number: constants and ++/-- move it.
  const Compiled c(
      "int a = -1;\n"
      "int b = -1;\n"
      "master { sound->channel1 = a + 1; sound->channel2 = a - 1; a++; sound->channel3 = a;\n"
      "         ++b; ++b; sound->channel4 = b;\n"
      "         float f = 0.5; f++; ++f; f--; sound->channel5 = f; }\n");
  ASSERT_TRUE(c.ok());
  Player player(c.program());
  player.Render(1);
  EXPECT_EQ(tv_instance_output(player.get(), 0), 0.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 1), -2.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 2), 0.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 3), 1.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 4), 1.5f);  // a float steps by 1.0 too
}

// A program and the values it leaves on the first channels after one frame.
struct ChannelCase {
  const char* what;
  const char* source;
  std::vector<float> channels;
};

TEST(CodegenRender, ExpressionValuesReachTheChannels) {
  const ChannelCase cases[] = {
      {"a prefix step yields the new value, a postfix step the old",
       "int a = 5;\nint b = 10;\nint c = 20;\nint d = 40;\n"
       "master { sound->channel1 = ++a; sound->channel2 = b++; sound->channel3 = --c; sound->channel4 = d--;\n"
       "         sound->channel5 = b + d; }\n",
       {6.0f, 10.0f, 19.0f, 40.0f, 50.0f}},
      {"a prefix step's value inside a larger expression",
       "int a = 5;\nint b = 100;\nmaster { sound->channel1 = b + ++a; }\n", {106.0f}},
      {"bitwise operators on variables; on a float they work on its integer conversion",
       "int p = 12;\nint q = 10;\nfloat r = 12.5;\n"
       "master { sound->channel1 = p & q; sound->channel2 = p | q; sound->channel3 = p ^ q;\n"
       "         sound->channel4 = r & q; }\n",
       {8.0f, 14.0f, 6.0f, 8.0f}},
      {"elements of an empty struct are four bytes apart",
       "struct E { };\nE es[3];\nmaster { int a = &es[2]; int b = &es[0]; sound->channel1 = a - b; }\n", {8.0f}},
  };
  for (const ChannelCase& k : cases) {
    const Compiled c(k.source);
    ASSERT_TRUE(c.ok()) << k.what << ": " << c.messages()[0];
    Player player(c.program());
    player.Render(1);
    for (std::size_t i = 0; i < k.channels.size(); ++i) {
      EXPECT_EQ(tv_instance_output(player.get(), static_cast<std::int32_t>(i)), k.channels[i])
          << k.what << ", channel " << i + 1;
    }
  }
}

TEST(CodegenRender, ShiftComplementAndPointerSteps) {
  // >> keeps the sign, ~ flips every bit, and p += n steps over n elements.
  const Compiled c(
      "int m = -16;\n"
      "int five = 5;\n"
      "float arr[3] = {1.0, 2.0, 3.0};\n"
      "master { float* p = arr; p += 2; sound->channel1 = m >> 2; sound->channel2 = ~five; sound->channel3 = *p; }\n");
  ASSERT_TRUE(c.ok()) << c.messages()[0];
  Player player(c.program());
  player.Render(1);
  EXPECT_EQ(tv_instance_output(player.get(), 0), -4.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 1), -6.0f);
  EXPECT_EQ(tv_instance_output(player.get(), 2), 3.0f);
}

TEST(CodegenRender, ProbesReportTheValuesOfNamedVariables) {
  const Compiled c(
      "float x;\n"
      "master { x = 2.5; sound->channel1 = x; }\n");
  ASSERT_TRUE(c.ok());
  const tv_program* p = c.program();
  std::vector<tv_probe> probes(tv_program_instruction_count(p));
  for (tv_probe& probe : probes) probe = tv_probe{0, 0, 1};
  Player player(p);
  ASSERT_EQ(tv_instance_set_probes(player.get(), probes.data(), static_cast<std::uint32_t>(probes.size())), 0u);
  player.Render(1);
  struct Seen {
    std::uint32_t column, length, decl_line, decl_column;
    float value;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (std::uint32_t i = 0; i < probes.size(); ++i) {
    tv_probe_info info;
    if (!tv_program_probe(p, i, &info) || std::string(info.file) != "test.sonel") continue;
    EXPECT_EQ(info.line, 2);
    seen.push_back({info.text_start, info.text_length, info.decl_line, info.decl_column, probes[i].value});
  }
  // The store into x, the read of x (both declared at 1:7), the store into sound->channel1.
  EXPECT_EQ(seen, (std::vector<Seen>{{10, 1, 1, 7, 2.5f}, {37, 1, 1, 7, 2.5f}, {26, 8, 0, 0, 2.5f}}));
}

}  // namespace
}  // namespace tvtest
