// Cost of a dock host's arrange pass over 12 tab groups with 48 tabs, its
// titles measured through the window's renderer: right after a theme change
// (every title measured again) and with nothing changed (cached measures).
#include <benchmark/benchmark.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"

namespace {

using namespace vx::ui;
using namespace vx::ui::dock;

constexpr int kGroups = 12;
constexpr int kTabsPerGroup = 4;
const wchar_t* const kTitles[] = {L"Console", L"Registers", L"Trace", L"Memory map", L"Breakpoints",
                                  L"Serial line", L"Host port", L"Timer"};

std::wstring PanelId(int group, int tab) { return L"p" + std::to_wstring(group * kTabsPerGroup + tab); }

// Groups [lo, hi) as a balanced tree of splits, alternating the orientation.
std::unique_ptr<DockNode> Build(int lo, int hi, bool vertical) {
  if (hi - lo == 1) {
    std::vector<std::wstring> ids;
    for (int tab = 0; tab < kTabsPerGroup; ++tab) ids.push_back(PanelId(lo, tab));
    return MakeTabsNode(std::move(ids), 0);
  }
  const int mid = (lo + hi) / 2;
  return MakeSplitNode(vertical ? Orientation::Vertical : Orientation::Horizontal, 0.5f, Build(lo, mid, !vertical),
                       Build(mid, hi, !vertical));
}

// A host of the workspace attached to a window of the headless backend, the
// window not laying it out itself.
struct Workspace {
  Workspace() {
    window.Create(L"dock bench", 1600, 1000, {});
    host = std::make_shared<DockHost>(&manager);
    for (int i = 0; i < kGroups * kTabsPerGroup; ++i) {
      const std::wstring id = L"p" + std::to_wstring(i);
      manager.panels[id] = std::make_shared<DockablePanel>(id, kTitles[i % 8] + std::to_wstring(i));
    }
    host->AttachToWindow(&window);
    host->SetRoot(Build(0, kGroups, false));
    host->Measure({1600, 1600, 1000, 1000});
  }
  Window window;
  DockManager manager;
  std::shared_ptr<DockHost> host;
};

void BM_ArrangeAfterThemeChange(benchmark::State& state) {
  Workspace w;
  for (auto _ : state) {
    state.PauseTiming();
    SetTheme(BaseTheme());
    state.ResumeTiming();
    w.host->Arrange({0, 0, 1600, 1000});
  }
}
BENCHMARK(BM_ArrangeAfterThemeChange)->Unit(benchmark::kMicrosecond);

void BM_ArrangeCached(benchmark::State& state) {
  Workspace w;
  w.host->Arrange({0, 0, 1600, 1000});
  for (auto _ : state) {
    w.host->Arrange({0, 0, 1600, 1000});
    benchmark::DoNotOptimize(w.host->Root()->bounds);
  }
}
BENCHMARK(BM_ArrangeCached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
