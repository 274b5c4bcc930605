// Cost of typing into a long wrapped text area: one character at the end of
// 2,000 lines, plus the frame that paints it on a headless 800 x 600 target
// with the built-in fonts only. Painting visits only the visible lines.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/dwrite/dwrite.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/host/headless_host.h"

namespace {

// 2,000 lines of 40 to 119 units; the longer ones wrap in a 480-wide area.
std::wstring LongText() {
  std::wstring text;
  for (int i = 0; i < 2000; ++i) {
    std::wstring line = L"line " + std::to_wstring(i) + L":";
    const int words = 6 + (i * 7) % 16;
    for (int w = 0; w < words; ++w) line += L" word" + std::to_wstring((i + w) % 97);
    text += line;
    if (i + 1 < 2000) text += L'\n';
  }
  return text;
}

void BM_TypeAtTheEndOfAWrappedArea(benchmark::State& state) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  vx::ui::HeadlessHost host;
  if (!host.Initialize(800, 600, 96, nullptr)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  auto area = std::make_shared<vx::ui::TextArea>();
  area->SetWordWrap(true);
  area->SetText(LongText(), false);
  host.SetRoot(area);
  host.Focus(area.get());
  const std::size_t end = area->CommittedText().size();
  area->Select(end, end);
  host.RenderFrame();
  std::size_t typed = 0;
  for (auto _ : state) {
    host.Char(L'a', 0);
    host.RenderFrame();
    if (++typed == 200) {
      // Keep the last line from growing without end.
      state.PauseTiming();
      host.KeyDown(8, 1, vx::ui::HeadlessHost::KeyRepeat::No);
      typed = 0;
      state.ResumeTiming();
    }
  }
  state.counters["lines"] = static_cast<double>(area->Lines().size());
}
BENCHMARK(BM_TypeAtTheEndOfAWrappedArea)->Unit(benchmark::kMillisecond);

}  // namespace
