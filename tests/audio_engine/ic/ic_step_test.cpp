// Stepping IC models one instruction at a time: pins in and out, the mask of
// written pins, the state kept in the caller's buffer, the voltage range and
// the errors of a step.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/ic/ic_support.h"

namespace tvtest {
namespace {

using Pins = std::vector<float>;

constexpr const char* kDoubler =
    "void master(float pins[]) {\n"
    "  pins[1] = pins[0] * 2.0;\n"
    "  pins[2] = pins[1] + 1.0;\n"
    "}\n";

// The n-th value of rand() from a fresh random state.
float NthRand(int n) {
  std::uint32_t x = TV_RANDOM_SEED;
  for (int k = 0; k < n; ++k) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
  }
  return static_cast<float>(x & 0xFFFFFF) * (1.0f / 16777216.0f);
}

// Steps until a step writes a pin; the mask of that step (0 when a step fails
// or none writes within 200 steps).
std::uint32_t StepToFirstPinWrite(IcModel& model, Pins& pins) {
  std::uint32_t mask = 0;
  for (int step = 0; step < 200 && mask == 0; ++step) {
    if (model.Step(pins, &mask) != 0) return 0;
  }
  return mask;
}

TEST(IcStep, OneInstructionPerStepWithTheMaskOfThePinsItWrote) {
  IcModel model(kDoubler, 3);
  ASSERT_TRUE(model.ok());
  const tv_program* p = model.program();
  Pins pins{3.0f, 0.0f, 0.0f};
  struct Written {
    std::uint32_t mask;
    Pins pins;
  };
  std::vector<Written> written;
  std::uint32_t expected_next = p->master_entry;
  bool halted = false;
  for (int step = 0; step < 200 && !halted; ++step) {
    std::uint32_t mask = 0xDEAD;
    ASSERT_EQ(model.Step(pins, &mask), 0) << model.Error();
    const tv_ic_summary s = model.Summary();
    // Each step executes exactly the instruction the previous one left next.
    ASSERT_EQ(s.last_instruction, expected_next) << step;
    EXPECT_EQ(s.changed_pins, mask);
    expected_next = s.pc;
    if (mask != 0) {
      EXPECT_EQ(p->code[s.last_instruction].op, TV_OP_ASTOREF);
      written.push_back({mask, pins});
    }
    halted = s.halted != 0;
    if (halted) {
      EXPECT_EQ(p->code[s.last_instruction].op, TV_OP_RET);
    }
  }
  ASSERT_TRUE(halted);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].mask, 0b010u);
  EXPECT_EQ(written[0].pins, (Pins{3, 6, 0}));
  EXPECT_EQ(written[1].mask, 0b100u);
  EXPECT_EQ(written[1].pins, (Pins{3, 6, 7}));

  // After the master returned, the next step starts it again from its entry.
  ASSERT_EQ(model.Step(pins), 0);
  EXPECT_EQ(model.Summary().last_instruction, p->master_entry);
  EXPECT_EQ(model.Summary().halted, 0u);
}

TEST(IcStep, AHaltedStateRestartsFromEmptyRegistersAndStack) {
  // Step into the entry, where registers and the stack are in use, then mark
  // the buffer halted: its next step must be the first step of a new pass.
  IcModel model(kDoubler, 3);
  ASSERT_TRUE(model.ok());
  Pins pins{3.0f, 0.0f, 0.0f};
  ASSERT_EQ(StepToFirstPinWrite(model, pins), 0b010u);
  const tv_ic_summary deep = model.Summary();
  ASSERT_NE(deep.sp, deep.stack_base);
  ASSERT_NE(deep.f[0] + deep.f[1] + deep.f[2], 0.0f);
  // The summary reads each word of the saved context from its own place.
  std::uint32_t words[3];
  std::memcpy(&words[0], model.state().data() + TV_IC_CTX_SP, 4);
  std::memcpy(&words[1], model.state().data() + TV_IC_CTX_FP, 4);
  std::memcpy(&words[2], model.state().data() + TV_IC_CTX_STACK_SIZE, 4);
  ASSERT_NE(words[0], words[1]);
  EXPECT_EQ(deep.sp, words[0]);
  EXPECT_EQ(deep.fp, words[1]);
  EXPECT_EQ(deep.stack_size, words[2]);
  EXPECT_NE(deep.stack_size, 0u);
  EXPECT_EQ(std::memcmp(deep.i, model.state().data() + TV_IC_CTX_I, sizeof deep.i), 0);
  EXPECT_EQ(std::memcmp(deep.f, model.state().data() + TV_IC_CTX_F, sizeof deep.f), 0);
  const std::uint32_t halted = 1;
  std::memcpy(model.state().data() + TV_IC_HALTED, &halted, 4);
  ASSERT_EQ(model.Step(pins), 0);
  const tv_ic_summary restarted = model.Summary();

  IcModel fresh(kDoubler, 3);
  Pins fresh_pins = pins;
  ASSERT_EQ(fresh.Step(fresh_pins), 0);
  const tv_ic_summary first = fresh.Summary();
  EXPECT_EQ(restarted.last_instruction, model.program()->master_entry);
  EXPECT_EQ(restarted.pc, first.pc);
  EXPECT_EQ(restarted.sp, first.sp);
  EXPECT_EQ(restarted.fp, first.fp);
  EXPECT_EQ(std::memcmp(restarted.i, first.i, sizeof first.i), 0);
  EXPECT_EQ(std::memcmp(restarted.f, first.f, sizeof first.f), 0);
}

TEST(IcStep, HostPinsAreWrittenBeforeEveryInstruction) {
  IcModel model(kDoubler, 3);
  ASSERT_TRUE(model.ok());
  Pins pins{3.0f, 0.0f, 0.0f};
  ASSERT_EQ(StepToFirstPinWrite(model, pins), 0b010u);
  // The host drives pin 1 from here on; the model's next read sees it.
  pins[1] = 50.0f;
  ASSERT_GT(model.Pass(pins), 0) << model.Error();
  EXPECT_EQ(pins, (Pins{3, 50, 51}));
}

TEST(IcStep, FirstStepStartsFromTheDataImageAndTheMasterEntry) {
  IcModel model("int start = 7;\nvoid master(float pins[]) { pins[0] = start; }\n", 1);
  ASSERT_TRUE(model.ok());
  const tv_program* p = model.program();
  Pins pins{0.0f};
  ASSERT_EQ(model.Step(pins), 0);
  const std::vector<std::uint8_t>& state = model.state();
  std::uint32_t valid, random, zero;
  std::memcpy(&valid, state.data() + TV_IC_VALID, 4);
  std::memcpy(&random, state.data() + TV_IC_RANDOM, 4);
  std::memcpy(&zero, state.data() + TV_IC_ZERO, 4);
  EXPECT_EQ(valid, 1u);
  EXPECT_EQ(random, TV_RANDOM_SEED);
  EXPECT_EQ(zero, 0u);
  const tv_ic_summary s = model.Summary();
  EXPECT_EQ(s.last_instruction, p->master_entry);
  EXPECT_EQ(s.pc, p->master_entry + 1);
  EXPECT_EQ(s.stack_base, p->master_stack_base);
  EXPECT_EQ(s.pin_block, p->pin_block);
  ASSERT_EQ(s.memory, state.data() + TV_IC_MEMORY);
  ASSERT_EQ(s.memory_size + TV_IC_MEMORY, state.size());
  std::int32_t start, timesig_n;
  std::memcpy(&start, s.memory + IcGlobalAddress(p, "start"), 4);
  std::memcpy(&timesig_n, s.memory + TV_HOST_TIMESIG_N, 4);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(timesig_n, 4);
  ASSERT_GT(model.Pass(pins), 0);
  EXPECT_EQ(pins[0], 7.0f);
}

constexpr const char* kCounter =
    "int count;\n"
    "void master(float pins[]) {\n"
    "  count = count + 1;\n"
    "  pins[0] = count;\n"
    "  pins[1] = rand();\n"
    "}\n";

TEST(IcStep, MemoryAndRandomStateLiveInTheBuffer) {
  IcModel model(kCounter, 2);
  ASSERT_TRUE(model.ok());
  Pins pins{0.0f, 0.0f};
  for (int pass = 1; pass <= 3; ++pass) {
    ASSERT_GT(model.Pass(pins), 0) << model.Error();
    EXPECT_EQ(pins[0], static_cast<float>(pass));
    EXPECT_EQ(pins[1], NthRand(pass));
  }
}

TEST(IcStep, ASavedBufferResumesOnAnyKernelOfTheProgram) {
  IcModel model(kCounter, 2);
  ASSERT_TRUE(model.ok());
  Pins pins{0.0f, 0.0f};
  ASSERT_GT(model.Pass(pins), 0);
  for (int k = 0; k < 4; ++k) ASSERT_EQ(model.Step(pins), 0);  // into the second pass
  std::vector<std::uint8_t> saved = model.state();
  const Pins saved_pins = pins;

  std::vector<Pins> original;
  for (int k = 0; k < 60; ++k) {
    ASSERT_EQ(model.Step(pins), 0);
    original.push_back(pins);
  }
  EXPECT_EQ(original.back()[0], 3.0f);  // the run went on into the third pass

  // A second kernel resumes the copy; the first kernel meanwhile steps a
  // fresh buffer between the copy's steps, so it serves two models at once.
  tv_instance* other = tv_kernel_create(model.program());
  ASSERT_NE(other, nullptr);
  std::vector<std::uint8_t> fresh(saved.size(), 0);
  Pins resumed = saved_pins;
  Pins fresh_pins{0.0f, 0.0f};
  for (int k = 0; k < 60; ++k) {
    std::uint32_t mask = 0;
    tv_instance* kernel = k % 2 ? other : model.kernel();
    ASSERT_EQ(tv_ic_step(kernel, resumed.data(), 2, reinterpret_cast<tv_ic_state*>(saved.data()), saved.size(),
                         &mask),
              0);
    EXPECT_EQ(resumed, original[k]) << k;
    ASSERT_EQ(tv_ic_step(model.kernel(), fresh_pins.data(), 2, reinterpret_cast<tv_ic_state*>(fresh.data()),
                         fresh.size(), &mask),
              0);
  }
  EXPECT_EQ(saved, model.state());
  tv_kernel_free(other);
  // The buffer stepped in between went as it would have gone alone.
  IcModel alone(kCounter, 2);
  Pins alone_pins{0.0f, 0.0f};
  for (int k = 0; k < 60; ++k) ASSERT_EQ(alone.Step(alone_pins), 0);
  EXPECT_EQ(fresh, alone.state());
  EXPECT_EQ(fresh_pins, alone_pins);
}


TEST(IcStep, PinVoltagesAreCheckedOnTheWayInAndOut) {
  // Pin 0 follows pin 1 times 1e38: 1 gives 1e38, 100 overflows to infinity.
  IcModel model("float big = 1e38;\nvoid master(float pins[]) { pins[0] = pins[1] * big; }\n", 2);
  ASSERT_TRUE(model.ok());
  const char* kRange = "IC pin voltage is outside the supported range";
  const char* kInput = "IC input is not finite";
  const struct {
    Pins pins;
    const char* error;  // null: the pass completes
  } cases[] = {
      {{100.0f, 0.0f}, nullptr},  {{-100.0f, 0.0f}, nullptr}, {{0.0f, 100.0f}, kRange},
      {{100.5f, 0.0f}, kRange},   {{-100.5f, 0.0f}, kRange},  {{0.0f, 1.0f}, kRange},
      {{kNaN, 0.0f}, kInput},     {{0.0f, -kInf}, kInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pins[0] << ", " << c.pins[1]);
    std::fill(model.state().begin(), model.state().end(), 0);
    Pins pins = c.pins;
    if (!c.error) {
      EXPECT_GT(model.Pass(pins), 0) << model.Error();
      EXPECT_EQ(model.Error(), "");
      continue;
    }
    // Step up to the failure; the failed step changes neither state nor pins.
    int result = 0;
    std::vector<std::uint8_t> before;
    Pins pins_before;
    std::uint32_t mask = 0;
    for (int step = 0; step < 200 && result == 0; ++step) {
      before = model.state();
      pins_before = pins;
      result = model.Step(pins, &mask);
    }
    ASSERT_EQ(result, 1);
    EXPECT_EQ(model.Error(), c.error);
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(model.state() == before);
    EXPECT_EQ(std::memcmp(pins.data(), pins_before.data(), 8), 0);
    // The kernel stays usable.
    std::fill(model.state().begin(), model.state().end(), 0);
    Pins sane{1.0f, 0.0f};
    EXPECT_GT(model.Pass(sane), 0) << model.Error();
    EXPECT_EQ(model.Error(), "");
  }
}

TEST(IcStep, InterpreterErrorsFailTheStepAndKeepTheState) {
  IcModel model("void master(float pins[]) { pins[100000] = 1.0; }\n", 1);
  ASSERT_TRUE(model.ok());
  const tv_program* p = model.program();
  Pins pins{0.0f};
  std::vector<std::uint8_t> before;
  int result = 0;
  for (int step = 0; step < 200 && result == 0; ++step) {
    before = model.state();
    result = model.Step(pins);
  }
  ASSERT_EQ(result, 1);
  EXPECT_TRUE(model.state() == before);
  const tv_ic_summary s = model.Summary();
  EXPECT_EQ(p->code[s.pc].op, TV_OP_ASTOREF);
  char expected[128];
  std::snprintf(expected, sizeof expected, "memory store out of range (addr=%u size=%u pc=%u)",
                p->pin_block + 400000u, static_cast<unsigned>(s.memory_size), s.pc);
  EXPECT_EQ(model.Error(), expected);
  // Nothing moved: the same step fails the same way again.
  EXPECT_EQ(model.Step(pins), 1);
  EXPECT_EQ(model.Error(), expected);
}

TEST(IcStep, RefusesMissingOrMismatchedArguments) {
  IcModel model(kDoubler, 3);
  ASSERT_TRUE(model.ok());
  Pins pins{1.0f, 2.0f, 3.0f};
  tv_ic_state* state = model.state_ptr();
  const std::uint64_t size = model.state().size();
  std::uint32_t mask = 0;
  const struct {
    const char* what;
    tv_instance* kernel;
    float* pins;
    std::int32_t count;
    tv_ic_state* state;
    std::uint64_t size;
    std::uint32_t* mask;
  } cases[] = {
      {"null kernel", nullptr, pins.data(), 3, state, size, &mask},
      {"null pins", model.kernel(), nullptr, 3, state, size, &mask},
      {"null state", model.kernel(), pins.data(), 3, nullptr, size, &mask},
      {"null mask", model.kernel(), pins.data(), 3, state, size, nullptr},
      {"fewer pins", model.kernel(), pins.data(), 2, state, size, &mask},
      {"no pins", model.kernel(), pins.data(), 0, state, size, &mask},
      {"33 pins", model.kernel(), pins.data(), 33, state, size, &mask},
      {"short buffer", model.kernel(), pins.data(), 3, state, size - 1, &mask},
      {"long buffer", model.kernel(), pins.data(), 3, state, size + 1, &mask},
  };
  for (const auto& c : cases) {
    mask = 0xFFFF;
    EXPECT_EQ(tv_ic_step(c.kernel, c.pins, c.count, c.state, c.size, c.mask), 1) << c.what;
    if (c.mask) {
      EXPECT_EQ(mask, 0u) << c.what;
    }
  }
  EXPECT_EQ(model.state(), std::vector<std::uint8_t>(size, 0));
  EXPECT_EQ(pins, (Pins{1, 2, 3}));
  EXPECT_EQ(tv_ic_state_size(nullptr), 0u);
  EXPECT_EQ(size, model.kernel()->memory_size + 208u);

  // A kernel of an ordinary program has no pins to step.
  Compiled plain("master { sound->channel[0] = 1.0; }\n");
  tv_instance* kernel = tv_kernel_create(plain.program());
  ASSERT_NE(kernel, nullptr);
  std::vector<std::uint8_t> buffer(tv_ic_state_size(kernel), 0);
  EXPECT_EQ(tv_ic_step(kernel, pins.data(), 1, reinterpret_cast<tv_ic_state*>(buffer.data()), buffer.size(), &mask),
            1);
  EXPECT_EQ(tv_ic_step(kernel, pins.data(), 0, reinterpret_cast<tv_ic_state*>(buffer.data()), buffer.size(), &mask),
            1);  // not even with no pins given
  tv_kernel_free(kernel);
}

// The driver takes any pin count; a program given more pins than a step
// carries is refused, even when the count handed to the step matches it.
TEST(IcStep, RefusesAProgramWithMorePinsThanAStepCarries) {
  constexpr int kPins = 40;
  const std::string text = "const int pin_count = 40;\n"
                           "void master(float pins[]) { pins[39] = 1.0; }\n"
                           "float __tv_values[40];\n"
                           "master {\n"
                           "__tv_ic_entry(__tv_values);\n"
                           "}\n";
  tv_program* program = nullptr;
  tv_diagnostic diags[4];
  int count = 0;
  ASSERT_EQ(tv_compile_ex(kPins, 2, text.c_str(), "ic.sonel", nullptr, &program, diags, 4, &count), 0)
      << (count > 0 ? diags[0].message : "");
  ASSERT_EQ(program->pin_count, static_cast<std::uint32_t>(kPins));
  tv_instance* kernel = tv_kernel_create(program);
  ASSERT_NE(kernel, nullptr);
  std::vector<std::uint8_t> buffer(tv_ic_state_size(kernel), 0);
  Pins pins(kPins, 0.0f);
  std::uint32_t mask = 0;
  EXPECT_EQ(tv_ic_step(kernel, pins.data(), kPins, reinterpret_cast<tv_ic_state*>(buffer.data()), buffer.size(),
                       &mask),
            1);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 0));
  tv_kernel_free(kernel);
  tv_program_free(program);
}

}  // namespace
}  // namespace tvtest
