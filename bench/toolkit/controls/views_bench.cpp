// Cost of the item views' hot paths: a hit test on a canvas of 10,000 items
// (through the spatial index), one frame's paint of that canvas zoomed in on
// a part of it, recorded (the painter visits only the items in view), the
// index built for 16,000 items that each cover most of the canvas and a hit
// test among them, and select-all and a Shift range on a grid of 100,000
// items (word operations on the selection mask).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace {

constexpr std::size_t kCanvasItems = 10000;
constexpr std::uint64_t kGridItems = 100000;

// `count` rectangles, each made by `make` from a fixed pseudo-random draw
// of numbers in [0, 1).
template <class Make>
std::vector<vx::Rect> Generated(std::size_t count, std::uint32_t seed, const Make& make) {
  std::vector<vx::Rect> items;
  std::uint32_t state = seed;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  for (std::size_t i = 0; i < count; ++i) items.push_back(make(next));
  return items;
}

// 10,000 items of 20 to 60 units, scattered over 10,000 x 10,000 units.
std::vector<vx::Rect> Scattered() {
  return Generated(kCanvasItems, 777, [](const auto& next) {
    const float w = 20 + next() * 40;
    const float h = 20 + next() * 40;
    return vx::Rect{next() * 10000, next() * 10000, w, h};
  });
}

// An 800 x 600 canvas showing the middle of the items at zoom 1.
std::shared_ptr<vx::ui::CanvasView> MakeCanvas() {
  auto canvas = std::make_shared<vx::ui::CanvasView>();
  canvas->SetItems(Scattered());
  canvas->Measure({0, 800, 0, 600});
  canvas->Arrange({0, 0, 800, 600});
  canvas->SetZoom(1);
  canvas->SetOrigin({4600, 4700});
  return canvas;
}

void BM_CanvasHitTest(benchmark::State& state) {
  auto canvas = MakeCanvas();
  std::uint32_t step = 0;
  std::int64_t hits = 0;
  for (auto _ : state) {
    const vx::Point p{static_cast<float>(step * 37 % 800), static_cast<float>(step * 53 % 600)};
    const std::int32_t item = canvas->ItemAtPoint(p);
    hits += item >= 0;
    benchmark::DoNotOptimize(item);
    ++step;
  }
  state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(step);
}
BENCHMARK(BM_CanvasHitTest)->Unit(benchmark::kMicrosecond);

void BM_CanvasPaintFrame(benchmark::State& state) {
  auto canvas = MakeCanvas();
  std::size_t painted = 0;
  canvas->ItemPainter = [&painted](vx::ui::Renderer& renderer, std::size_t, const vx::Rect& r, bool, bool) {
    renderer.FillRect(r, {0.3f, 0.5f, 0.7f, 1});
    ++painted;
  };
  canvas->SetSelectedIndices({5000, 5001, 5002}, 5000, false);
  vx::ui::Renderer renderer;
  vx::ui::render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  for (auto _ : state) {
    recorder.ClearForReuse();
    painted = 0;
    canvas->OnPaint(renderer);
    benchmark::DoNotOptimize(recorder);
  }
  renderer.SetCurrentRecorderForTesting(nullptr);
  state.counters["items_painted"] = static_cast<double>(painted);
  state.counters["items"] = static_cast<double>(kCanvasItems);
}
BENCHMARK(BM_CanvasPaintFrame)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kLargeItems = 16000;

// 16,000 items, each 60 to 90 % of a 10,000 x 10,000 canvas on a side.
std::vector<vx::Rect> Large() {
  return Generated(kLargeItems, 991, [](const auto& next) {
    const float w = 6000 + next() * 3000;
    const float h = 6000 + next() * 3000;
    return vx::Rect{next() * (10000 - w), next() * (10000 - h), w, h};
  });
}

// SetItems of the large items: the spatial index is built anew.
void BM_CanvasIndexLargeItems(benchmark::State& state) {
  auto canvas = std::make_shared<vx::ui::CanvasView>();
  const std::vector<vx::Rect> items = Large();
  for (auto _ : state) {
    canvas->SetItems(items);
    benchmark::DoNotOptimize(canvas->IndexColumns());
  }
  state.counters["items"] = static_cast<double>(kLargeItems);
}
BENCHMARK(BM_CanvasIndexLargeItems)->Unit(benchmark::kMillisecond);

void BM_CanvasHitTestLargeItems(benchmark::State& state) {
  auto canvas = std::make_shared<vx::ui::CanvasView>();
  canvas->SetItems(Large());
  canvas->Measure({0, 800, 0, 600});
  canvas->Arrange({0, 0, 800, 600});
  canvas->SetZoom(0.06f);
  canvas->SetOrigin({0, 0});
  std::uint32_t step = 0;
  for (auto _ : state) {
    const vx::Point p{static_cast<float>(step * 37 % 800), static_cast<float>(step * 53 % 600)};
    benchmark::DoNotOptimize(canvas->ItemAtPoint(p));
    ++step;
  }
}
BENCHMARK(BM_CanvasHitTestLargeItems)->Unit(benchmark::kMicrosecond);

std::shared_ptr<vx::ui::GridView> MakeGrid() {
  auto grid = std::make_shared<vx::ui::GridView>();
  grid->SetItemCount(kGridItems);
  grid->Measure({0, 800, 0, 600});
  grid->Arrange({0, 0, 800, 600});
  return grid;
}

void BM_GridSelectAll(benchmark::State& state) {
  auto grid = MakeGrid();
  for (auto _ : state) {
    grid->SelectAll();
    grid->SelectItem(7, 0);
  }
}
BENCHMARK(BM_GridSelectAll)->Unit(benchmark::kMicrosecond);

void BM_GridShiftRange(benchmark::State& state) {
  auto grid = MakeGrid();
  grid->SelectItem(3, 0);
  for (auto _ : state) {
    grid->SelectItem(static_cast<std::int32_t>(kGridItems - 5), vx::ui::kSelectRange);
    grid->SelectItem(3, vx::ui::kSelectRange);
  }
}
BENCHMARK(BM_GridShiftRange)->Unit(benchmark::kMicrosecond);

}  // namespace
