// Cost of the media views: the spectrogram of ten seconds of 48 kHz stereo
// (640 transforms of 2048 points; the goal is under 40 ms on one core), and
// one frame of an audio meter, its ballistics step and its recorded paint
// (the goal is under 20 microseconds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "toolkit/controls/audio_meter.h"
#include "toolkit/controls/spectrogram.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace {

// Ten seconds of a two-tone stereo signal at 48 kHz, interleaved.
std::vector<float> TenSecondsOfStereo() {
  constexpr std::size_t kFrames = 480000;
  std::vector<float> samples(2 * kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / 48000;
    samples[2 * i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    samples[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 3100 * t));
  }
  return samples;
}

void BM_SpectrogramOfTenSecondsStereo(benchmark::State& state) {
  const std::vector<float> samples = TenSecondsOfStereo();
  vx::ui::SpectrogramImage image;
  for (auto _ : state) {
    vx::ui::ComputeSpectrogram(samples.data(), samples.size(), 2, 48000, image);
    benchmark::DoNotOptimize(image.values.data());
  }
}
BENCHMARK(BM_SpectrogramOfTenSecondsStereo)->Unit(benchmark::kMillisecond);

void BM_MeterAdvanceAndPaint(benchmark::State& state) {
  const auto channels = static_cast<std::size_t>(state.range(0));
  auto meter = std::make_shared<vx::ui::AudioMeter>();
  meter->ShowScale = true;
  meter->Arrange({0, 0, 240, 60});
  vx::ui::Renderer renderer;
  vx::ui::render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  std::vector<float> levels(channels);
  std::size_t frame = 0;
  for (auto _ : state) {
    for (std::size_t c = 0; c < channels; ++c)
      levels[c] = 0.5f + 0.5f * std::sin(static_cast<float>(frame + 7 * c) * 0.1f);
    ++frame;
    meter->SetLevels(levels);
    meter->Advance(1.0 / 60);
    recorder.ClearForReuse();
    meter->OnPaint(renderer);
    benchmark::DoNotOptimize(recorder.Records().data());
  }
  renderer.SetCurrentRecorderForTesting(nullptr);
}
BENCHMARK(BM_MeterAdvanceAndPaint)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
