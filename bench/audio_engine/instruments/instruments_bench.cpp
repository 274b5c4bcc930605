// Start-up cost of the built-in instruments: synthesizing the piano set and
// the drum kit of one sample rate.
#include <clocale>

#include <benchmark/benchmark.h>

#include "audio_engine/instruments/tv_instruments.h"

namespace {

void BM_PianoBuild(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  // Each pass frees the set it built, so the sets don't pile up, and the time reported covers the
  // release as well as the build.
  for (auto _ : state) {
    tv_piano_set* set = tv_piano_build(rate);
    benchmark::DoNotOptimize(set);
    tv_piano_free(set);
  }
}
// Wall-clock time decides the iteration count and the rate, so work done on threads other than the
// benchmark's own would still count.
BENCHMARK(BM_PianoBuild)->Arg(48000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrumKitBuild(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    tv_drum_kit* kit = tv_drum_kit_build(rate);
    benchmark::DoNotOptimize(kit);
    tv_drum_kit_free(kit);
  }
}
BENCHMARK(BM_DrumKitBuild)->Arg(48000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // Must precede the run: it takes the library's own flags, such as the filter, out of argv.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
