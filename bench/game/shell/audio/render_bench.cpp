// The live mix's cost per output buffer: Render of 256 stereo frames at
// 48,000 Hz with all sixteen sound voices and all ten line voices busy, the
// music taken from a full ring and muffled.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/shell/audio/soundtrack.h"

namespace {

using Vesk::Soundtrack;

void Render(benchmark::State& state) {
  Soundtrack soundtrack;
  if (!soundtrack.OpenOffline()) {
    state.SkipWithError("the soundtrack did not load");
    return;
  }
  Soundtrack::Player& player = *soundtrack.player;
  while (player.FramesAhead() < 12000) player.RenderAhead(512);
  const std::uint64_t full = player.writePos.load();
  soundtrack.SetCueFlag(true);
  std::vector<float> out(256 * 2);
  for (auto _ : state) {
    // Keep every voice busy and the ring full.
    for (std::size_t i = 0; i < soundtrack.soundVoices.size(); ++i) {
      Soundtrack::SoundVoice& v = soundtrack.soundVoices[i];
      if (v.effect < 0) v = Soundtrack::SoundVoice{.effect = 10, .time = 0, .gain = 1.0f, .pan = 0.0f};
    }
    for (Soundtrack::LineVoice& v : soundtrack.lineVoices) {
      if (!v.active) v = Soundtrack::LineVoice{.active = true, .firstHz = 440, .secondHz = 880, .length = 0.09f, .accent = true};
    }
    player.readPos.store(full - 12000);
    soundtrack.Render(out.data(), 256, 2, 48000);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(Render);

}  // namespace

BENCHMARK_MAIN();
