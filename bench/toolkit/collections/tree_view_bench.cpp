// Cost of the tree view's hot paths on a forest of 100,000 nodes (1,000
// roots of 99 children each): flattening the rows after one node expands,
// with few or with all nodes visible, and one frame's paint of ten screens'
// worth of rows out of a small and of the large forest.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace {

using vx::ui::TreeNode;
using vx::ui::TreeView;

constexpr float kTreeWidth = 400;
constexpr float kTreeHeight = 30 * 28;  // 30 rows

// `roots` roots of `children` children each; every fifth node has a count,
// every seventh a status.
std::vector<std::shared_ptr<TreeNode>> BenchForest(int roots, int children) {
  std::vector<std::shared_ptr<TreeNode>> forest;
  int serial = 0;
  auto make = [&serial](const std::wstring& id) {
    auto node = std::make_shared<TreeNode>();
    node->id = id;
    node->text = L"folder " + id;
    node->literal = true;
    if (serial % 5 == 0) node->count = serial % 300;
    if (serial % 7 == 0) node->status = 1 + serial % 3;
    ++serial;
    return node;
  };
  for (int r = 0; r < roots; ++r) {
    auto root = make(std::to_wstring(r));
    for (int c = 0; c < children; ++c) {
      auto child = make(std::to_wstring(r) + L"/" + std::to_wstring(c));
      child->parent = root;
      root->children.push_back(child);
    }
    forest.push_back(root);
  }
  return forest;
}

std::shared_ptr<TreeView> BenchTree(std::vector<std::shared_ptr<TreeNode>> forest) {
  auto view = std::make_shared<TreeView>();
  view->SetRootNodes(std::move(forest));
  view->Measure({0, kTreeWidth, 0, kTreeHeight});
  view->Arrange({0, 0, kTreeWidth, kTreeHeight});
  return view;
}

// Expands root 500 of the large forest with the first `pre` roots already
// open (0: 1,099 rows result; 1000: all 100,000).
void BM_TreeExpandOne(benchmark::State& state) {
  auto forest = BenchForest(1000, 99);
  const auto pre = static_cast<int>(state.range(0));
  for (int r = 0; r < pre; ++r)
    if (r != 500) forest[static_cast<std::size_t>(r)]->expanded = true;
  auto view = BenchTree(forest);
  const std::shared_ptr<TreeNode> node = view->roots[500];
  for (auto _ : state) {
    view->SetNodeExpanded(node, true);
    benchmark::DoNotOptimize(view->rows.data());
    state.PauseTiming();
    view->SetNodeExpanded(node, false);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(view->rows.size() + 99);
}
BENCHMARK(BM_TreeExpandOne)->ArgName("open_roots")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One frame's paint in the middle of a fully open forest of `roots` x 100 nodes.
void BM_TreePaintFrame(benchmark::State& state) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  auto forest = BenchForest(static_cast<int>(state.range(0)), 99);
  for (const auto& root : forest) root->expanded = true;
  auto view = BenchTree(forest);
  view->scrollOffset = 28.0f * static_cast<float>(view->rows.size() / 2);
  view->SetSelectedId(view->rows[view->rows.size() / 2 + 3].node->id, false);
  vx::ui::Renderer renderer;
  if (!renderer.AttachOffscreen(static_cast<std::uint32_t>(kTreeWidth), static_cast<std::uint32_t>(kTreeHeight), 96)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  vx::ui::render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  view->OnPaint(renderer);  // warms the text caches
  for (auto _ : state) {
    recorder.ClearForReuse();
    view->OnPaint(renderer);
    benchmark::DoNotOptimize(recorder.Records().data());
  }
  renderer.SetCurrentRecorderForTesting(nullptr);
  state.counters["nodes"] = static_cast<double>(view->rows.size());
}
BENCHMARK(BM_TreePaintFrame)->ArgName("roots")->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
