// Kernels: 8 inputs to 8 outputs in one full run of the master, from the data
// image and a fresh transport every time; which programs make kernels; the
// run's errors.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/ic/ic_support.h"

namespace tvtest {
namespace {

using Eight = std::vector<float>;

// A kernel of a compiled program, freed with it.
class Kernel {
 public:
  // A text that does not compile leaves a null program, for which tv_kernel_create returns null;
  // the tests therefore check get() before running.
  explicit Kernel(const std::string& text) : compiled_(text), kernel_(tv_kernel_create(compiled_.program())) {}
  ~Kernel() { tv_kernel_free(kernel_); }
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  tv_instance* get() const { return kernel_; }
  std::string Error() const { return tv_kernel_error(kernel_); }
  int Run(const Eight* inputs, Eight* outputs) {
    // The -1 filler makes a channel the run left alone stand out from one it set to 0.
    outputs->assign(8, -1.0f);
    return tv_kernel_run(kernel_, inputs ? inputs->data() : nullptr, outputs->data());
  }

 private:
  // Must stay declared before kernel_: members are initialised in this order, so the program
  // exists when the kernel is made. On destruction the destructor body frees the kernel before
  // this member frees the program.
  Compiled compiled_;
  tv_instance* kernel_;
};

TEST(Kernel, MapsEightInputsToEightOutputs) {
  Kernel k(
      "master {\n"
      "  for (int c = 0; c < 8; c++) { sound->channel[c] = input->channel[c] * 2.0 + c; }\n"
      "}\n");
  ASSERT_NE(k.get(), nullptr);
  const Eight in{1, -2, 3.5f, 0, 10, -0.25f, 7, 100};
  Eight out;
  ASSERT_EQ(k.Run(&in, &out), 0) << k.Error();
  // Each output is twice the input plus the channel number: channel 1 gives -2 * 2 + 1 = -3,
  // channel 5 gives -0.25 * 2 + 5 = 4.5.
  EXPECT_EQ(out, (Eight{2, -3, 9, 3, 24, 4.5f, 20, 207}));
  ASSERT_EQ(k.Run(nullptr, &out), 0);  // no inputs: all 0
  EXPECT_EQ(out, (Eight{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Kernel, EveryRunStartsFromTheDataImageAndAFreshTransport) {
  Kernel k(
      "int runs;\n"
      "float acc = 0.5;\n"
      "master {\n"
      "  runs = runs + 1;\n"
      "  acc = acc * 2.0;\n"
      "  sound->channel[0] = runs;\n"
      "  sound->channel[1] = acc;\n"
      "  sound->channel[2] = rand();\n"
      "  sound->channel[3] = sr;\n"
      "  sound->channel[4] = ksmps + 10 * sound->nch;\n"
      "  sound->channel[5] = bpm + beat + sample;\n"
      "  sound->channel[6] = timesig_n * 10 + timesig_d + 100 * playing;\n"
      "  sound->channel[7] = input->nch;\n"
      "}\n");
  ASSERT_NE(k.get(), nullptr);
  // One xorshift round from the seed yields the first rand() of a run; its low 24 bits divided by
  // 2^24 fall in [0, 1).
  std::uint32_t x = TV_RANDOM_SEED;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  // If globals survived a run, the second would give runs = 2 and acc = 2 instead of 1 and 1. The
  // sums pack several fields into one channel: 81 is ksmps 1 plus 10 * 8 channels, and 144 is 4 *
  // 10 + 4 with playing at 0.
  const Eight want{1, 1, static_cast<float>(x & 0xFFFFFF) / 16777216.0f, 48000, 81, 120, 144, 8};
  for (int run = 0; run < 3; ++run) {
    // The inputs differ from run to run, but the program reads only their channel count, so the
    // expected outputs stay the same.
    const Eight in(8, static_cast<float>(run));
    Eight out;
    ASSERT_EQ(k.Run(&in, &out), 0) << k.Error();
    EXPECT_EQ(out, want) << run;
  }
}

TEST(Kernel, StepsOfAnIcModelDoNotLeakIntoARun) {
  // One kernel, both uses: the run still starts from the data image.
  IcModel model("int n;\nvoid master(float pins[]) { n = n + 1; sound->channel[0] = n; }\n", 1);
  ASSERT_TRUE(model.ok());
  std::vector<float> pins{0.0f};
  for (int k = 0; k < 3; ++k) ASSERT_GT(model.Pass(pins), 0);
  Eight out(8, -1.0f);
  // Three passes have brought n to 3 in the model's buffer; the run counts from the image's 0 and
  // so outputs 1.
  ASSERT_EQ(tv_kernel_run(model.kernel(), nullptr, out.data()), 0);
  EXPECT_EQ(out[0], 1.0f);
  // ... and the model's state is untouched by the run.
  ASSERT_GT(model.Pass(pins), 0);
  // This run comes between the fourth pass and the read of n below. Had it written to the model's
  // buffer, n would read 1 there instead of 4.
  EXPECT_EQ(tv_kernel_run(model.kernel(), nullptr, out.data()), 0);
  const std::uint32_t address = IcGlobalAddress(model.program(), "n");
  // 0 is the lookup's answer for a missing name, so it must be ruled out before the address is
  // used as an offset.
  ASSERT_NE(address, 0u);
  std::int32_t n = 0;
  std::memcpy(&n, model.Summary().memory + address, 4);
  EXPECT_EQ(n, 4);
}

TEST(Kernel, PlaysNeitherThePianoNorTheDrumKit) {
  Kernel k(
      "float pos;\n"
      "master {\n"
      "  pos = 100.0;\n"
      "  sound->channel[0] = inst(INST_PIANO, 60, 1.0, &pos);\n"
      "  sound->channel[1] = inst_len(INST_PIANO, 60);\n"
      "  sound->channel[2] = kit(KIT_KICK, 10.0);\n"
      "  sound->channel[3] = kit_len(KIT_KICK);\n"
      "  sound->channel[4] = pos;\n"
      "}\n");
  ASSERT_NE(k.get(), nullptr);
  Eight out;
  ASSERT_EQ(k.Run(nullptr, &out), 0) << k.Error();
  // Both sounds and both lengths come out as 0, and pos keeps its 100, so inst() did not advance
  // the position it was given.
  EXPECT_EQ(out, (Eight{0, 0, 0, 0, 100, 0, 0, 0}));
}

// Channel 0 of the input selects the failure: 1 puts a NaN in channel 7, 2 overflows channel 3 to
// infinity, 3 loops until the run is stopped. The last two cases take none of these branches and
// fail on the input values themselves.
TEST(Kernel, RunErrors) {
  Kernel k(
      "master {\n"
      "  for (int c = 0; c < 8; c++) { sound->channel[c] = input->channel[c]; }\n"
      "  if (input->channel[0] == 1.0) { sound->channel[7] = log(-1.0); }\n"
      "  if (input->channel[0] == 2.0) { sound->channel[3] = exp(1000.0); }\n"
      "  if (input->channel[0] == 3.0) { while (1) { } }\n"
      "}\n");
  ASSERT_NE(k.get(), nullptr);
  const struct {
    Eight in;
    const char* error;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0}, "kernel output is not finite"},
      {{2, 0, 0, 0, 0, 0, 0, 0}, "kernel output is not finite"},
      {{3, 0, 0, 0, 0, 0, 0, 0}, "runaway module (missing wait)"},
      {{0, 0, 0, 0, 0, 0, 0, kNaN}, "kernel input is not finite"},
      {{0, -kInf, 0, 0, 0, 0, 0, 0}, "kernel input is not finite"},
  };
  for (const auto& c : cases) {
    Eight out;
    EXPECT_EQ(k.Run(&c.in, &out), 1) << c.error;
    EXPECT_EQ(k.Error(), c.error);
    // The program copies its inputs to the outputs before it fails, so zeros here show that a
    // failed run hands out no partial results.
    EXPECT_EQ(out, Eight(8, 0.0f)) << c.error;
    // The next run clears the failure.
    const Eight fine{5, 4, 3, 2, 1, 0, -1, -2};
    ASSERT_EQ(k.Run(&fine, &out), 0) << k.Error();
    EXPECT_EQ(k.Error(), "");
    EXPECT_EQ(out, fine);
  }

  float outputs[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // Even without a kernel the outputs are cleared, as the 9s turning to 0 show; a null output
  // array is refused with the same result, 1.
  EXPECT_EQ(tv_kernel_run(nullptr, nullptr, outputs), 1);
  EXPECT_EQ(outputs[0], 0.0f);
  EXPECT_EQ(outputs[7], 0.0f);
  EXPECT_EQ(tv_kernel_run(k.get(), nullptr, nullptr), 1);
  EXPECT_STREQ(tv_kernel_error(nullptr), "null kernel");
}

// Every text here compiles, so a null kernel is tv_kernel_create's own refusal. A value parameter
// is accepted while a clip parameter is not. The two arrays take 2 * 40000 * 4 = 320000 bytes,
// above the 0x40000 (262144) a kernel may have.
TEST(Kernel, OnlyProgramsWithAMasterAndNothingElseToRunMakeKernels) {
  const struct {
    const char* what;
    const char* text;
    bool kernel;
  } cases[] = {
      {"master only", "master { sound->channel[0] = 1.0; }", true},
      {"no master", "float level;", false},
      {"a module", "struct T { float v; };\nmodule T* m { this->v = 1.0; }\nmaster { }", false},
      {"a clip parameter", "param clip sample = \"kick.wav\";\nmaster { }", false},
      {"a value parameter", "param float gain = 0.5;\nmaster { sound->channel[0] = gain; }", true},
      {"too much memory", "float a[40000];\nfloat b[40000];\nmaster { a[1] = b[2]; }", false},
  };
  for (const auto& c : cases) {
    Compiled compiled(c.text);
    ASSERT_NE(compiled.program(), nullptr) << c.what << ": " << compiled.messages()[0];
    tv_instance* kernel = tv_kernel_create(compiled.program());
    EXPECT_EQ(kernel != nullptr, c.kernel) << c.what;
    tv_kernel_free(kernel);
  }
  EXPECT_EQ(tv_kernel_create(nullptr), nullptr);
  tv_kernel_free(nullptr);
}

TEST(Kernel, MemoryLimitAndMinimumSize) {
  // A hand-made program: one `ret` as its master.
  tv_instruction ret{};
  ret.op = TV_OP_RET;
  // Zeroed memory leaves every field not set below at 0 or null.
  auto* program = static_cast<tv_program*>(std::calloc(1, sizeof(tv_program)));
  ASSERT_NE(program, nullptr);
  program->code = &ret;
  program->instruction_count = 1;
  program->has_master = 1;
  program->master_stack_base = 1412;
  const struct {
    std::uint32_t memory;
    bool kernel;
    std::uint64_t state;
  } cases[] = {{100, true, 4096 + 208}, {0x40000, true, 0x40000 + 208}, {0x40001, false, 0}};
  for (const auto& c : cases) {
    program->memory_size = c.memory;
    tv_instance* kernel = tv_kernel_create(program);
    EXPECT_EQ(kernel != nullptr, c.kernel) << c.memory;
    EXPECT_EQ(tv_ic_state_size(kernel), c.state) << c.memory;
    if (kernel) {
      float out[8];
      EXPECT_EQ(tv_kernel_run(kernel, nullptr, out), 0) << tv_kernel_error(kernel);
    }
    tv_kernel_free(kernel);
  }
  // Plain free matches the calloc above; code points at the local ret, which is not on the heap.
  std::free(program);
}

}  // namespace
}  // namespace tvtest
