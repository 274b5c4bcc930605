// Cost of the list view's hot paths: one frame's paint of a list showing 30
// rows of five columns (recorded as the GPU path records it), for a
// thousand and for a million rows, with the number of provider calls per
// frame; and selecting every row or a Shift range of a million rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/dwrite/dwrite.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace {

using vx::ui::ListView;
using vx::ui::Renderer;

constexpr float kWidth = 1000;
constexpr float kHeight = 26 + 30 * 28;  // header and 30 rows

// A list of `rows` rows laid out to show 30 of them, every cell with text,
// counting the provider calls.
std::shared_ptr<ListView> MakeList(std::size_t rows, std::size_t* calls) {
  auto list = std::make_shared<ListView>();
  list->rowHeight = 28;
  list->SetRowCount(rows);
  list->cellText = [calls](std::size_t row, const std::wstring& key) {
    ++*calls;
    if (key == L"name") return L"take-" + std::to_wstring(row) + L".wav";
    if (key == L"duration") return std::wstring(L"3:07");
    if (key == L"format") return std::wstring(L"WAV 24-bit");
    if (key == L"sampleRate") return std::wstring(L"48000");
    return L"/home/user/library/sessions/march/drums/take-" + std::to_wstring(row) + L".wav";
  };
  list->rowTint = [calls](std::size_t row) {
    ++*calls;
    return row % 7 == 0 ? vx::Color{0.3f, 0.1f, 0.1f, 0.4f} : vx::Color{};
  };
  list->Measure({0, kWidth, 0, kHeight});
  list->Arrange({0, 0, kWidth, kHeight});
  list->SetScrollOffset(28.0f * static_cast<float>(rows / 2));
  list->SelectRange(static_cast<int>(rows / 2), static_cast<int>(rows / 2 + 3), false);
  return list;
}

void BM_PaintFrame(benchmark::State& state) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  const auto rows = static_cast<std::size_t>(state.range(0));
  std::size_t calls = 0;
  auto list = MakeList(rows, &calls);
  Renderer renderer;
  if (!renderer.AttachOffscreen(static_cast<std::uint32_t>(kWidth), static_cast<std::uint32_t>(kHeight), 96)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  vx::ui::render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  list->OnPaint(renderer);  // warms the text caches
  calls = 0;
  for (auto _ : state) {
    recorder.ClearForReuse();
    list->OnPaint(renderer);
    benchmark::DoNotOptimize(recorder.Records().data());
  }
  renderer.SetCurrentRecorderForTesting(nullptr);
  state.counters["provider_calls_per_frame"] =
      static_cast<double>(calls) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_PaintFrame)->ArgName("rows")->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_SelectAll(benchmark::State& state) {
  std::size_t calls = 0;
  auto list = MakeList(1000000, &calls);
  for (auto _ : state) {
    list->SelectAll();
    benchmark::DoNotOptimize(list->selectedCount);
  }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMicrosecond);

void BM_ShiftRange(benchmark::State& state) {
  std::size_t calls = 0;
  auto list = MakeList(1000000, &calls);
  list->SelectRow(10, false, 0);
  for (auto _ : state) {
    list->ExtendSelectionTo(list->anchorRow, 999990, true);
    benchmark::DoNotOptimize(list->selectedCount);
  }
}
BENCHMARK(BM_ShiftRange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
