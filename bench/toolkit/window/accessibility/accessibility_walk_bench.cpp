// A client on another thread walks a window's tree of 1,000 elements,
// reading the name, the control type and the bounds of each; the window's
// thread serves the calls. Goal: at most 50 ms per walk on one core, met by
// the walk in one trip (a snapshot); the walk call by call shows what each
// trip between the threads costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/uia/client.h"
#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "toolkit/element/element.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

namespace {

constexpr win32::UINT kWalkDone = win32::WM_APP + 201;

// 10 panels of 99 children each, under the root: 1,000 elements.
std::shared_ptr<vx::ui::Element> MakeTree() {
  auto root = std::make_shared<vx::ui::Element>();
  root->SetName(L"root");
  for (int p = 0; p < 10; ++p) {
    auto panel = std::make_shared<vx::ui::Element>();
    panel->SetName(L"panel-" + std::to_wstring(p));
    for (int c = 0; c < 99; ++c) {
      auto child = std::make_shared<vx::ui::Element>();
      child->SetName(L"item-" + std::to_wstring(p) + L"-" + std::to_wstring(c));
      panel->AddChild(child);
    }
    root->AddChild(panel);
  }
  return root;
}

std::size_t Walk(uia::Client& client, const uia::Node& node) {
  std::wstring name;
  int type = 0;
  uia::UiaRect bounds;
  client.Name(node, &name);
  client.ControlType(node, &type);
  client.Bounds(node, &bounds);
  std::vector<uia::Node> children;
  client.Children(node, &children);
  std::size_t count = 1;
  for (const uia::Node& child : children) count += Walk(client, child);
  return count;
}

// `snapshot`: one trip for the whole subtree; otherwise one trip per call.
void WalkFromAnotherThread(benchmark::State& state, bool snapshot) {
  win32::headless::Reset();
  vx::ui::InstallAutomationProvider();
  vx::ui::Window window;
  if (!window.Create(L"walk", 800, 600, {.secondary = true})) {
    state.SkipWithError("no window");
    return;
  }
  window.SetContent(MakeTree());
  win32::HWND hwnd = window.NativeHandle();
  win32::DWORD window_thread = win32::GetCurrentThreadId();
  std::size_t walked = 0;
  for (auto _ : state) {
    std::thread client_thread([&] {
      uia::Client client;
      uia::Node root;
      if (client.Connect(hwnd, &root) == uia::S_OK) {
        if (snapshot) {
          std::vector<uia::NodeFacts> facts;
          client.Snapshot(root, &facts);
          walked = facts.size();
        } else {
          walked = Walk(client, root);
        }
      }
      win32::PostThreadMessageW(window_thread, kWalkDone, 0, 0);
    });
    win32::MSG message{};
    while (win32::GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != kWalkDone)
      win32::DispatchMessageW(&message);
    client_thread.join();
  }
  state.counters["elements"] = static_cast<double>(walked);
  vx::ui::InstallAccessibilityHooks({});
}
void BM_WalkThousandElementsInOneTrip(benchmark::State& state) { WalkFromAnotherThread(state, true); }
void BM_WalkThousandElementsCallByCall(benchmark::State& state) { WalkFromAnotherThread(state, false); }
BENCHMARK(BM_WalkThousandElementsInOneTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkThousandElementsCallByCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
