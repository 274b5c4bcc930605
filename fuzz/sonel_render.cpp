// Compiling and rendering for the Sonel fuzz targets.
#include "fuzz/sonel_render.h"

#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "fuzz/fuzz_support.h"

namespace vfuzz {

namespace {

constexpr int kChannels = 2;
constexpr int kBlockFrames = 64;
constexpr int kBlocks = 4;
constexpr int kDiagnostics = 8;

void Render(const tv_program* program) {
  const tv_instance_config config{48000, kBlockFrames, kChannels, 120.0f};
  tv_instance* instance = tv_instance_create(program, &config);
  if (instance == nullptr) return;
  std::vector<float> left(kBlockFrames), right(kBlockFrames);
  float* outputs[kChannels] = {left.data(), right.data()};
  for (int block = 0; block < kBlocks; ++block) {
    tv_instance_render(instance, nullptr, outputs, kBlockFrames);
    if (tv_instance_failed(instance) != 0) {
      // A failed instance says why.
      char error[256];
      VFUZZ_CHECK(tv_instance_error(instance, error, sizeof error) > 0);
      break;
    }
  }
  tv_instance_free(instance);
}

}  // namespace

void WarmUp() {
  // An instance borrows the process's drum kit and piano, and a compilation
  // of Sonel source the process's copy of the built-in library, each built on
  // first use and kept: building them here keeps that one-time cost out of
  // the first input's time.
  tv_program* program = nullptr;
  int count = 0;
  VFUZZ_CHECK(tv_compile(".master\n  dac #0, #0\n", "warm.sonas", nullptr, &program, nullptr, 0, &count) == 0);
  const tv_instance_config config{48000, kBlockFrames, kChannels, 120.0f};
  tv_instance_free(tv_instance_create(program, &config));
  tv_program_free(program);
  program = nullptr;
  VFUZZ_CHECK(tv_compile("", "warm.sonel", nullptr, &program, nullptr, 0, &count) == 0);
  tv_program_free(program);
}

void CompileAndRender(const std::uint8_t* data, std::size_t size, const char* name) {
  const std::string text(Text(data, size));  // NUL-terminated for the compiler
  tv_diagnostic diagnostics[kDiagnostics];
  int count = -1;
  tv_program* program = nullptr;
  const int result = tv_compile(text.c_str(), name, nullptr, &program, diagnostics, kDiagnostics, &count);
  VFUZZ_CHECK(count >= 0);
  if (result != 0) {
    VFUZZ_CHECK(program == nullptr);
    VFUZZ_CHECK(count > 0);
    return;
  }
  VFUZZ_CHECK(program != nullptr);
  Render(program);
  tv_program_free(program);
}

}  // namespace vfuzz

// Called by libFuzzer once before the first input.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vfuzz::WarmUp();
  return 0;
}
