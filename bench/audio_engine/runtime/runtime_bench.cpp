// Interpreter throughput on a representative mix: a master block that runs a
// bank of oscillator voices (array loads and stores, float arithmetic, a
// data-dependent branch, a call per voice, frame-relative accumulation) plus a
// few modules scheduled every frame, rendered in 512-frame chunks at 48 kHz.
// The counter "instructions" is interpreted instructions per second.
#include <clocale>
#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace {

using tvtest::ProgramBuilder;
using tvtest::ProgramPtr;

constexpr std::uint8_t kAbs = TV_NO_BASE;
constexpr std::int32_t kPhases = 2000;
constexpr std::int32_t kSteps = 3000;
constexpr std::uint32_t kModules = 4;
constexpr std::uint32_t kModuleBody = 10;  // instructions between a module's enter and its wait

ProgramPtr Arrangement(std::int32_t voices) {
  ProgramBuilder b(65536);
  for (std::int32_t v = 0; v < voices; ++v) b.SetFloat(kSteps + 4 * v, 0.001f + 0.0007f * static_cast<float>(v % 13));
  const std::int32_t descriptor = voices | (4 << 16);

  // Master: for each voice, advance and wrap its phase, shape it, and mix it.
  b.Emit(TV_OP_ENTER, 0, 0, 0, 16);
  b.Emit(TV_OP_FPGET, 14);
  b.Li(1, 0);
  b.Li(2, voices);
  b.Li(5, kPhases);
  b.Li(6, kSteps);
  b.Lf(3, 1.0f);
  b.Lf(4, 2.0f);
  const std::uint32_t loop = b.Emit(TV_OP_ALOADF, 1, 5, 1, descriptor);
  b.Emit(TV_OP_ALOADF, 2, 6, 1, descriptor);
  b.Emit(TV_OP_ADDF, 1, 1, 2);
  b.Emit(TV_OP_FCMPGE, 7, 1, 3);
  const std::uint32_t skip = b.Emit(TV_OP_JZ, 0, 7);
  b.Emit(TV_OP_SUBF, 1, 1, 3);
  b.Patch(skip, static_cast<std::int32_t>(b.Here()));
  b.Emit(TV_OP_ASTOREF, 1, 5, 1, descriptor);
  const std::uint32_t call = b.Emit(TV_OP_CALL);
  b.Emit(TV_OP_LOADF, 5, 14, 0, 0);
  b.Emit(TV_OP_ADDF, 5, 5, 0);
  b.Emit(TV_OP_STOREF, 0, 14, 5, 0);
  b.Li(8, 1);
  b.Emit(TV_OP_ADD, 1, 1, 8);
  b.Emit(TV_OP_CMPLT, 9, 1, 2);
  b.Emit(TV_OP_JNZ, 0, 9, 0, static_cast<std::int32_t>(loop));
  b.Emit(TV_OP_LOADF, 5, 14, 0, 0);
  b.Emit(TV_OP_STOREF, 0, kAbs, 5, TV_HOST_SOUND);
  b.Emit(TV_OP_STOREF, 0, kAbs, 5, TV_HOST_SOUND + 4);
  b.Emit(TV_OP_RET);
  // The shaping function: a saw from the phase.
  b.Patch(call, static_cast<std::int32_t>(b.Here()));
  b.Emit(TV_OP_MULF, 0, 1, 4);
  b.Emit(TV_OP_SUBF, 0, 0, 3);
  b.Emit(TV_OP_RET);

  // Modules: a short control body each, then the pass's wait.
  for (std::uint32_t m = 0; m < kModules; ++m) {
    const std::uint32_t entry = b.Emit(TV_OP_ENTER);
    const std::int32_t state = 1600 + 8 * static_cast<std::int32_t>(m);
    b.Emit(TV_OP_LOADF, 1, kAbs, 0, state);
    b.Lf(2, 0.01f);
    b.Emit(TV_OP_MULF, 3, 1, 2);
    b.Emit(TV_OP_ADDF, 1, 1, 3);
    b.Emit(TV_OP_ADDF, 1, 1, 2);
    b.Emit(TV_OP_STOREF, 0, kAbs, 1, state);
    b.Emit(TV_OP_LOAD, 4, kAbs, 0, TV_HOST_SAMPLE);
    b.Li(5, 7);
    b.Emit(TV_OP_AND, 4, 4, 5);
    b.Emit(TV_OP_STORE, 0, kAbs, 4, state + 4);
    b.EndPass(entry);
    b.Module(entry);
  }
  b.Master(0);
  return b.Build();
}

// Instructions the master executes per frame, averaged over `frames` frames,
// counted by single-stepping a separate instance.
double MasterInstructionsPerFrame(const ProgramPtr& program, int frames) {
  tvtest::InstancePtr inst = tvtest::Instantiate(program);
  std::uint64_t steps = 0;
  for (int f = 0; f < frames; ++f) {
    tv_context& m = inst->master;  // restarted as every frame restarts the master
    std::memset(m.i, 0, sizeof m.i);
    std::memset(m.f, 0, sizeof m.f);
    m.pc = program->master_entry;
    m.sp = m.stack_base;
    m.fp = m.stack_base;
    inst->halted = 0;
    while (!inst->halted && !inst->failed) {
      tv_run(inst.get(), &m, TV_RUN_SINGLE_STEP);
      ++steps;
    }
  }
  return static_cast<double>(steps) / frames;
}

void BM_RenderArrangement(benchmark::State& state) {
  const auto voices = static_cast<std::int32_t>(state.range(0));
  ProgramPtr program = Arrangement(voices);
  const double per_frame =
      MasterInstructionsPerFrame(program, 2048) + kModules * static_cast<double>(kModuleBody + 4);
  tvtest::InstancePtr inst = tvtest::Instantiate(program);
  tv_instance_render(inst.get(), nullptr, nullptr, 1);  // modules settle into their pass loop
  float left[512];
  float right[512];
  float* outputs[] = {left, right};
  std::int64_t frames = 0;
  for (auto _ : state) {
    tv_instance_render(inst.get(), nullptr, outputs, 512);
    benchmark::DoNotOptimize(left[511]);
    frames += 512;
  }
  if (tv_instance_failed(inst.get())) state.SkipWithError("the instance failed");
  state.counters["instructions_per_frame"] = per_frame;
  state.counters["instructions"] =
      benchmark::Counter(per_frame * static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderArrangement)->Arg(40)->Arg(160);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
