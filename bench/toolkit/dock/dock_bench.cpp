// Cost of a dock host's arrange pass over 12 tab groups with 48 tabs, its
// titles measured through the window's renderer: right after a theme change
// (every title measured again) and with nothing changed (cached measures).
// Cost of one paint of that host (both passes) into a primitive recorder,
// in plain chrome and under a chrome style with its inset (goal: under
// 0.5 ms), and the recorded primitives as the groups hold more tabs than
// their strips show (hidden tabs must not add any).
// Cost of one pointer move of a panel drag over three hosts: the floating
// windows' hosts tried first, then the main host's hit tests, the zone and
// the preview (goal: under 50 us).
#include <benchmark/benchmark.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace {

using namespace vx::ui;
using namespace vx::ui::dock;
using vx::Point;

constexpr int kGroups = 12;
constexpr int kTabsPerGroup = 4;
const wchar_t* const kTitles[] = {L"Console", L"Registers", L"Trace", L"Memory map", L"Breakpoints",
                                  L"Serial line", L"Host port", L"Timer"};

// A panel's id and title follow its group and place only, so a group of
// more tabs holds the same first tabs.
std::wstring PanelId(int group, int tab) { return L"p" + std::to_wstring(group) + L"." + std::to_wstring(tab); }
std::wstring PanelTitle(int group, int tab) { return kTitles[tab % 8] + std::to_wstring(group); }

// Groups [lo, hi) as a balanced tree of splits, alternating the orientation.
std::unique_ptr<DockNode> Build(int lo, int hi, bool vertical, int per_group) {
  if (hi - lo == 1) {
    std::vector<std::wstring> ids;
    for (int tab = 0; tab < per_group; ++tab) ids.push_back(PanelId(lo, tab));
    return MakeTabsNode(std::move(ids), 0);
  }
  const int mid = (lo + hi) / 2;
  return MakeSplitNode(vertical ? Orientation::Vertical : Orientation::Horizontal, 0.5f,
                       Build(lo, mid, !vertical, per_group), Build(mid, hi, !vertical, per_group));
}

// A host of the workspace attached to a window of the headless backend, the
// window not laying it out itself.
struct Workspace {
  explicit Workspace(int per_group = kTabsPerGroup) {
    window.Create(L"dock bench", 1600, 1000, {});
    host = std::make_shared<DockHost>(&manager);
    for (int group = 0; group < kGroups; ++group) {
      for (int tab = 0; tab < per_group; ++tab) {
        const std::wstring id = PanelId(group, tab);
        manager.panels[id] = std::make_shared<DockablePanel>(id, PanelTitle(group, tab));
      }
    }
    host->AttachToWindow(&window);
    host->SetRoot(Build(0, kGroups, false, per_group));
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

// Both passes of one paint into a fresh recorder; the recorder keeps what
// the last paint recorded.
struct Painting {
  explicit Painting(Workspace& w) : host(*w.host) {
    w.window.EnsureRenderer();
    renderer = w.window.WindowRenderer();
    w.host->Arrange({0, 0, 1600, 1000});
  }
  void Paint() {
    recorder = vx::ui::render::PrimitiveRecorder();
    renderer->SetCurrentRecorderForTesting(&recorder);
    host.OnPaint(*renderer);
    host.Chrome()->OnPaint(*renderer);
    renderer->SetCurrentRecorderForTesting(nullptr);
  }
  DockHost& host;
  Renderer* renderer = nullptr;
  vx::ui::render::PrimitiveRecorder recorder;
};

// A chrome style with its outer inset: a theme of no preset naming it.
struct StyledChrome {
  StyledChrome() {
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(true);
    SetChosenChromeStyle("prism");
    Theme t = BaseTheme();
    t.ChromeStyleName = "prism";
    t.ChromeStyleAllowed = true;
    t.ChromeStyleSize = 12;
    t.ChromeStyleRadius = 8;
    ApplyCustomTheme(t);
    ReloadDockChromeValues();
  }
  ~StyledChrome() {
    SetChosenChromeStyle("");
    SetChromeStyleOverride(false);
    ApplyThemePreset("default");
    ReloadDockChromeValues();
  }
};

void PaintLoop(benchmark::State& state, Workspace& w) {
  Painting painting(w);
  for (auto _ : state) {
    painting.Paint();
    benchmark::DoNotOptimize(painting.recorder.Records().size());
  }
  state.counters["primitives"] = static_cast<double>(painting.recorder.Records().size());
  state.counters["text_runs"] = static_cast<double>(painting.recorder.TextRuns().size());
}

void BM_PaintPlain(benchmark::State& state) {
  Workspace w(static_cast<int>(state.range(0)));
  PaintLoop(state, w);
}
// 4 tabs a group (48 in all); 16 and 64 a group hold the same first tabs and
// more hidden behind the overflow button.
BENCHMARK(BM_PaintPlain)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_PaintStyled(benchmark::State& state) {
  StyledChrome styled;
  Workspace w(static_cast<int>(state.range(0)));
  PaintLoop(state, w);
}
BENCHMARK(BM_PaintStyled)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// A floating window whose host lies right of the main window's screen area.
class BenchFloatingWindow final : public DockWindowHost {
 public:
  BenchFloatingWindow(DockManager& manager, float origin_x) : host_(std::make_shared<DockHost>(&manager)), x_(origin_x) {
    host_->SetFloatingHost(this);
  }
  DockHost* Host() override { return host_.get(); }
  PanelWindowPlacement ScreenPlacement() override { return {}; }
  void SetScreenPlacement(PanelWindowPlacement) override {}
  Point ClientToScreen(Point p) override { return {p.x + x_, p.y}; }
  Point ScreenToClient(Point p) override { return {p.x - x_, p.y}; }
  bool IsPinned() override { return false; }
  bool IsForeground() override { return false; }
  void Activate() override {}
  void RequestRedraw() override {}
  void Close() override {}
  void Show(ShowMode) override {}
  bool IsOpen() override { return true; }
  void SetCloseHandler(std::function<bool()>) override {}

 private:
  std::shared_ptr<DockHost> host_;
  float x_;
};

void BM_PanelDragMove(benchmark::State& state) {
  Workspace w;
  w.manager.overlayFactory = nullptr;  // the chip's window is not measured
  w.window.ShowInactive();
  w.host->Arrange({0, 0, 1600, 1000});
  for (const float x : {4000.0f, 6000.0f}) {
    auto window = std::make_unique<BenchFloatingWindow>(w.manager, x);
    window->Host()->SetRoot(MakeTabsNode({L"f" + std::to_wstring(static_cast<int>(x))}, 0));
    window->Host()->Arrange({0, 0, 600, 400});
    w.manager.floatingWindows.push_back(std::move(window));
  }
  if (!w.manager.BeginPanelDrag(*w.host, PanelId(0, 0), {20, 10})) {
    state.SkipWithError("the drag did not begin");
    return;
  }
  // Two groups' zones in turn, so that every move changes the preview.
  const Point points[] = {{300, 600}, {1300, 300}};
  std::size_t i = 0;
  for (auto _ : state) {
    w.manager.UpdatePanelDrag(points[i++ & 1], 0);
    benchmark::DoNotOptimize(w.manager.drag.zone);
  }
  if (w.manager.drag.targetHost != w.host.get()) state.SkipWithError("no drop target under the pointer");
  w.manager.CancelPanelDrag();
  w.manager.floatingWindows.clear();
}
BENCHMARK(BM_PanelDragMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
