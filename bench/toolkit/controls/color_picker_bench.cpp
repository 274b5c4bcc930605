// Cost of the colour picker's field image: rebuilding the 128 x 128 image
// for a new hue (the goal is under 0.3 ms), and a saturation or value change,
// which reuses the image and rebuilds nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "toolkit/controls/color_picker.h"

namespace {

void BM_ColorFieldImageForANewHue(benchmark::State& state) {
  auto picker = std::make_shared<vx::ui::ColorPicker>();
  float hue = 0;
  for (auto _ : state) {
    hue = hue >= 359 ? 0 : hue + 1;  // a new quarter-degree key each time
    picker->SetColor(vx::ui::HsvToRgb(hue, 1, 1, 1), false);
    benchmark::DoNotOptimize(picker->FieldPixels().data());
  }
  state.counters["rebuilds"] = static_cast<double>(picker->FieldRevision());
}
BENCHMARK(BM_ColorFieldImageForANewHue)->Unit(benchmark::kMicrosecond);

void BM_ColorFieldSaturationAndValueChange(benchmark::State& state) {
  auto picker = std::make_shared<vx::ui::ColorPicker>();
  picker->SetColor(vx::ui::HsvToRgb(200, 1, 1, 1), false);
  const std::uint64_t revision = picker->FieldRevision();
  float amount = 0.5f;
  for (auto _ : state) {
    amount = amount >= 0.99f ? 0.5f : amount + 0.01f;
    picker->SetColor(vx::ui::HsvToRgb(200, amount, 1.5f - amount, 1), false);
    benchmark::DoNotOptimize(picker->FieldPixels().data());
  }
  // Nothing was rebuilt: the count stays 0.
  state.counters["rebuilds"] = static_cast<double>(picker->FieldRevision() - revision);
}
BENCHMARK(BM_ColorFieldSaturationAndValueChange)->Unit(benchmark::kMicrosecond);

}  // namespace
