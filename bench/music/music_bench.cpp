// Per track: the time to compile its source (aim: under 20 ms), the speed of
// rendering it on one core (aim: at least 20 times real time), and what its
// synthesis costs while it plays, as a share of one core, on the decoded
// program and on the bytecode records (the loop every instance ran before
// programs were decoded; aim: the decoded run under two thirds of it).
// "realtime" is seconds of audio rendered per second of processor time.
#include <cmath>
#include <cstdlib>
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

// Synthesis while a track plays: after two seconds that build the shared
// instrument samples, each iteration renders the next four seconds of the
// pass in the music thread's 512-frame calls; its share of one core while
// the track plays is 100 / realtime %. Argument 1: 0 runs the decoded
// program as the game does, 1 the bytecode records only.
void BM_Synthesis(benchmark::State& state) {
  const char* name = kTracks[state.range(0)];
  const bool records = state.range(1) != 0;
  tv_program* program = Compile(ReadTrack(name), name);
  if (!program) {
    state.SkipWithError("the track does not compile");
    return;
  }
  const tv_instance_config config{48000, 64, 2, 0.0f};
  tv_instance* instance = tv_instance_create(program, &config);
  if (records) {
    std::free(instance->decoded);
    instance->decoded = nullptr;
  }
  constexpr int kChunk = 512;
  constexpr int kWarmUp = 2 * 48000 / kChunk;
  constexpr int kCalls = 4 * 48000 / kChunk;
  std::vector<float> left(kChunk), right(kChunk);
  float* channels[2] = {left.data(), right.data()};
  for (int k = 0; k < kWarmUp; ++k) tv_instance_render(instance, nullptr, channels, kChunk);
  for (auto _ : state) {
    for (int k = 0; k < kCalls; ++k) tv_instance_render(instance, nullptr, channels, kChunk);
    benchmark::DoNotOptimize(left.data());
  }
  if (tv_instance_failed(instance)) state.SkipWithError("the track failed while rendering");
  const double music_seconds = static_cast<double>(kCalls) * kChunk / 48000.0;
  state.counters["realtime"] = benchmark::Counter(music_seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::string(name) + (records ? " records" : " decoded"));
  tv_instance_free(instance);
  tv_program_free(program);
}

BENCHMARK(BM_Compile)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Synthesis)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
