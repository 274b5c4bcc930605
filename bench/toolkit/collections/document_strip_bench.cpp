// Cost of the open-documents strip's layout and of one frame's paint with
// 200 open documents (pinned, playing and unsaved among them) in a strip
// 1200 DIPs wide, the titles measured through the text caches.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace {

using vx::ui::DocumentStrip;

constexpr float kStripWidth = 1200;
constexpr float kStripHeight = 29;

std::shared_ptr<DocumentStrip> MakeStripOf200() {
  std::vector<DocumentStrip::Document> docs;
  for (std::uint64_t id = 1; id <= 200; ++id) {
    DocumentStrip::Document d;
    d.id = id;
    d.title = L"take-" + std::to_wstring(id) + L".wav";
    d.path = L"/home/user/sessions/" + d.title;
    // Ids 1 and 2 are pinned and can't be closed. Every fifth document is unsaved, 40 in all,
    // among them the active 120 and the playing 150.
    d.closable = id > 2;
    d.kind = id <= 2 ? DocumentStrip::DocumentKind::Pinned : DocumentStrip::DocumentKind::Normal;
    d.unsaved = id % 5 == 0;
    d.playing = id == 150;
    docs.push_back(std::move(d));
  }
  auto strip = std::make_shared<DocumentStrip>();
  strip->SetDocuments(std::move(docs));
  strip->ActivateDocument(120, nullptr);
  // The strip needs its bounds before the benchmarks call LayoutTabs or OnPaint directly, as no
  // host lays it out here.
  strip->Measure({0, kStripWidth, 0, kStripHeight});
  strip->Arrange({0, 0, kStripWidth, kStripHeight});
  return strip;
}

void BM_DocumentStripLayout(benchmark::State& state) {
  // Chosen before the strip is built, because building it already lays out and may measure titles.
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  auto strip = MakeStripOf200();
  for (auto _ : state) {
    strip->LayoutTabs();
    benchmark::DoNotOptimize(strip->tabSlots.data());
  }
}
BENCHMARK(BM_DocumentStripLayout)->Unit(benchmark::kMicrosecond);

void BM_DocumentStripPaint(benchmark::State& state) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  auto strip = MakeStripOf200();
  vx::ui::Renderer renderer;
  // At 96 DPI one DIP is one pixel, so the target is 1200 x 29 pixels. Failure returns before a
  // recorder is installed, leaving nothing to undo.
  if (!renderer.AttachOffscreen(static_cast<std::uint32_t>(kStripWidth), static_cast<std::uint32_t>(kStripHeight),
                                96)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  vx::ui::render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  strip->OnPaint(renderer);  // warms the text caches
  for (auto _ : state) {
    // Without this the records of every iteration would pile up and later frames would cost more.
    recorder.ClearForReuse();
    strip->OnPaint(renderer);
    benchmark::DoNotOptimize(recorder.Records().data());
  }
  // Locals are destroyed in reverse order, the recorder before the renderer, so the renderer must
  // drop its pointer first.
  renderer.SetCurrentRecorderForTesting(nullptr);
}
BENCHMARK(BM_DocumentStripPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
