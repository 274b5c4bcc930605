// Fuzz target of the IC state restore. A fixed model with calls, a loop and
// memory writes is stepped from a zero state as many times as the input's
// first byte says; the rest of the input then overwrites the state buffer
// from its start, as a damaged or hostile saved state would. Reading the
// summary and the backtrace must be safe, and so must stepping on: a step
// that fails leaves the buffer and the pins exactly as they were.
#include <algorithm>
#include <cstring>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/ic/tv_ic.h"
#include "audio_engine/runtime/tv_program.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::uint32_t kPins = 4;
constexpr int kSteps = 64;
constexpr int kFrames = 8;

constexpr const char* kModel =
    "float total;\n"
    "void add(float* p, int n) { for (int k = 0; k < n; k++) { total = total * 0.5 + p[k]; } }\n"
    "void master(float pins[]) {\n"
    "  add(pins, 3);\n"
    "  pins[3] = total;\n"
    "  if (pins[0] > 1.0) { pins[1] = -pins[1]; }\n"
    "}\n";

struct Model {
  tv_program* program = nullptr;
  tv_instance* kernel = nullptr;
};

const Model& TheModel() {
  static const Model model = [] {
    Model m;
    tv_diagnostic diagnostics[4];
    std::int32_t count = 0;
    VFUZZ_CHECK(tv_compile_ic(kModel, kPins, &m.program, diagnostics, 4, &count) == 0);
    m.kernel = tv_kernel_create(m.program);
    VFUZZ_CHECK(m.kernel != nullptr);
    return m;
  }();
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Model& model = TheModel();
  std::vector<std::uint8_t> buffer(tv_ic_state_size(model.kernel), 0);
  auto* state = reinterpret_cast<tv_ic_state*>(buffer.data());
  float pins[kPins] = {0.5f, 1.5f, 2.5f, 0.0f};
  const int warm_up = size > 0 ? data[0] : 0;
  std::uint32_t changed = 0;
  for (int step = 0; step < warm_up; ++step) {
    VFUZZ_CHECK(tv_ic_step(model.kernel, pins, kPins, state, buffer.size(), &changed) == 0);
  }
  if (size > 1) std::memcpy(buffer.data(), data + 1, std::min(size - 1, buffer.size()));

  tv_ic_summary summary;
  if (tv_ic_state_info(model.kernel, state, buffer.size(), &summary) == 0) {
    VFUZZ_CHECK(summary.memory == buffer.data() + TV_IC_MEMORY);
    VFUZZ_CHECK(summary.memory_size + TV_IC_MEMORY == buffer.size());
  }
  tv_ic_frame frames[kFrames];
  std::int32_t count = -1;
  tv_ic_backtrace(model.kernel, state, buffer.size(), frames, kFrames, &count);
  VFUZZ_CHECK(count <= kFrames);

  for (int step = 0; step < kSteps; ++step) {
    const std::vector<std::uint8_t> before = buffer;
    float pins_before[kPins];
    std::memcpy(pins_before, pins, sizeof pins);
    if (tv_ic_step(model.kernel, pins, kPins, state, buffer.size(), &changed) != 0) {
      VFUZZ_CHECK(buffer == before);
      VFUZZ_CHECK(std::memcmp(pins, pins_before, sizeof pins) == 0);
      break;
    }
  }
  return 0;
}
