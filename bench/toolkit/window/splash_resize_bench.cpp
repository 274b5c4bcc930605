// Resampling the start-up splash picture: a 4K picture boxed down to half
// and a small one stretched bilinearly to twice its size. The splash must
// come up while the program starts, so each stays within 20 ms on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "toolkit/window/startup_splash.h"

namespace {

std::vector<std::uint8_t> SplashBenchPicture(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  return pixels;
}

void BM_SplashResize(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int new_width = static_cast<int>(state.range(2));
  const int new_height = static_cast<int>(state.range(3));
  const std::vector<std::uint8_t> pixels = SplashBenchPicture(width, height);
  for (auto _ : state) {
    std::vector<std::uint8_t> out = vx::ui::StartupSplash::ResizeImage(pixels, width, height, new_width, new_height);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SplashResize)->Args({3840, 1920, 1920, 960})->Args({600, 300, 1200, 600})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
