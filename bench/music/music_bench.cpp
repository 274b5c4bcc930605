// Per track: the time to compile its source (aim: under 20 ms) and the
// speed of rendering it on one core (aim: at least 20 times real time).
// "realtime" is seconds of audio rendered per second of processor time.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/instruments/tv_instruments.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

constexpr const char* kTracks[] = {"mainloop", "pipeline", "autoexec", "finale",
                                   "bluenote", "holdtune", "warmboot", "idletime"};

std::string ReadTrack(const std::string& name) {
  std::ifstream in(std::string(VESK_MUSIC_DIR) + "/" + name + ".sonel", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

tv_program* Compile(const std::string& text, const char* name) {
  tv_diagnostic diags[8];
  int count = 0;
  tv_program* program = nullptr;
  if (tv_compile(text.c_str(), name, nullptr, &program, diags, 8, &count) != 0) {
    tv_program_free(program);
    return nullptr;
  }
  return program;
}

void BM_Compile(benchmark::State& state) {
  const char* name = kTracks[state.range(0)];
  const std::string text = ReadTrack(name);
  for (auto _ : state) {
    tv_program* program = Compile(text, name);
    if (!program) {
      state.SkipWithError("the track does not compile");
      break;
    }
    tv_program_free(program);
  }
  state.SetLabel(name);
}

// Renders one whole pass in chunks of 512 frames, as the game's music thread
// does, so quiet and busy sections weigh as they do in play.
void BM_Render(benchmark::State& state) {
  const char* name = kTracks[state.range(0)];
  tv_program* program = Compile(ReadTrack(name), name);
  if (!program) {
    state.SkipWithError("the track does not compile");
    return;
  }
  tv_drum_kit_get(48000);
  const tv_instance_config config{48000, 64, 2, 0.0f};
  constexpr int kChunk = 512;
  // The pass from the declared tempo and bars, as the game computes it.
  double tempo = 76, bars = 32;
  for (std::int32_t i = 0; i < tv_program_param_count(program); ++i) {
    const tv_param_info* p = tv_program_param(program, i);
    if (std::string(p->name) == "tempo") tempo = p->value_f;
    if (std::string(p->name) == "bars") bars = p->value_f;
  }
  const int frames = static_cast<int>(std::llround(bars * 11520000.0 / tempo));
  std::vector<float> left(kChunk), right(kChunk);
  float* channels[2] = {left.data(), right.data()};
  for (auto _ : state) {
    state.PauseTiming();
    tv_instance* instance = tv_instance_create(program, &config);
    state.ResumeTiming();
    for (int at = 0; at < frames; at += kChunk) tv_instance_render(instance, nullptr, channels, kChunk);
    benchmark::DoNotOptimize(left.data());
    state.PauseTiming();
    if (tv_instance_failed(instance)) state.SkipWithError("the track failed while rendering");
    tv_instance_free(instance);
    state.ResumeTiming();
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / 48000.0, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(name);
  tv_program_free(program);
}

BENCHMARK(BM_Compile)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
