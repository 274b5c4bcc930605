// Floating dock windows on the window layer's headless backend: the default
// size, the close handler asked for a user's close only, a closed window
// ignoring every operation, unhandled keys reaching the manager, and the
// stacking order the hosts ask about.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/dock/dock_tree_notation.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window.h"
#include "toolkit/painter/graphics_device_provider.h"

namespace vx::ui::dock {
namespace {

using vx::ui::testing::WindowFixture;

class DockWindowTest : public WindowFixture {
 protected:
  std::unique_ptr<DockWindow> Make(PanelWindowPlacement placement) {
    auto window = MakeDockWindow(manager, nullptr, L"Float", placement);
    EXPECT_NE(window, nullptr);
    return std::unique_ptr<DockWindow>(static_cast<DockWindow*>(window.release()));
  }
  void Pump() { win32::testing::Pump(); }
  DockManager manager;
};

TEST_F(DockWindowTest, EmptyPlacementsOpenAtTheDefaultSize) {
  struct Case {
    PanelWindowPlacement asked;
    PanelWindowPlacement opened;
  };
  const Case cases[] = {
      {{100, 100, 0, 0}, {100, 100, 640, 480}},
      {{100, 100, 500, 0}, {100, 100, 640, 480}},
      {{100, 100, 0, 300}, {100, 100, 640, 480}},
      {{120, 80, 500, 400}, {120, 80, 500, 400}},
  };
  for (const auto& c : cases) {
    const auto window = Make(c.asked);
    const PanelWindowPlacement p = window->ScreenPlacement();
    EXPECT_EQ(p.x, c.opened.x);
    EXPECT_EQ(p.y, c.opened.y);
    EXPECT_EQ(p.width, c.opened.width);
    EXPECT_EQ(p.height, c.opened.height);
    EXPECT_TRUE(window->IsOpen());
    ASSERT_NE(window->Host(), nullptr);
    EXPECT_EQ(window->Host()->FloatingHost(), window.get());
  }
  const auto moved = Make({120, 80, 500, 400});
  moved->SetScreenPlacement({50, 60, 320, 240});
  const PanelWindowPlacement p = moved->ScreenPlacement();
  EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}), std::vector<int>({50, 60, 320, 240}));
}

TEST_F(DockWindowTest, HostInsideIsNotTheMainHost) {
  DockHost main(&manager);
  const auto window = Make({});
  EXPECT_EQ(manager.mainHost, &main);
  const Point screen = window->ClientToScreen({10, 20});
  const Point back = window->ScreenToClient(screen);
  EXPECT_FLOAT_EQ(back.x, 10);
  EXPECT_FLOAT_EQ(back.y, 20);
}

TEST_F(DockWindowTest, HostInAWindowMapsScreenPointsThroughIt) {
  Window main;
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 400, 300));
  main.RestorePlacement({.x = 150, .y = 120, .width = 400, .height = 300, .maximized = false});
  auto host = std::make_shared<DockHost>(&manager);
  main.SetContent(host);
  const Point screen = host->HostToScreen({10, 20});
  EXPECT_GT(screen.x, 100);
  EXPECT_GT(screen.y, 100);
  const Point back = host->ScreenToHost(screen);
  EXPECT_FLOAT_EQ(back.x, 10);
  EXPECT_FLOAT_EQ(back.y, 20);
  main.SetContent(nullptr);
}

// A provider that holds no device and lets every lock through.
class NullDeviceProvider : public GraphicsDeviceProvider {
 public:
  std::shared_ptr<d3d11::Device> D3D11Device() override { return nullptr; }
  bool Lock(std::int32_t) override { return true; }
  bool TryLock() override { return true; }
  void Unlock() override {}
};

TEST_F(DockWindowTest, TheManagersDeviceProviderReachesTheFloatingWindowsPainter) {
  NullDeviceProvider provider;
  auto made = MakeDockWindow(manager, &provider, L"Float", {100, 100, 300, 200});
  ASSERT_NE(made, nullptr);
  auto& window = static_cast<DockWindow&>(*made).NativeWindow();
  EXPECT_EQ(window.DeviceProvider(), &provider);
  ASSERT_TRUE(window.EnsureRenderer());
  EXPECT_EQ(window.WindowRenderer()->DeviceProvider(), &provider);
}

TEST_F(DockWindowTest, AnAppliedWorkspaceDrawsOnTheMainWindowsDevice) {
  NullDeviceProvider provider;
  PanelRegistry registry;
  registry.panels.push_back({.id = L"a", .title = L"A", .factory = {}});
  manager.registry = &registry;
  manager.panels[L"a"] = std::make_shared<DockablePanel>(L"a", L"A");
  Window main;
  main.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 400, 300));
  auto host = std::make_shared<DockHost>(&manager);
  main.SetContent(host);
  std::vector<WorkspaceWindow> workspace(1);
  workspace[0].root = dock::testing::Tree("[a*]");
  EXPECT_TRUE(manager.ApplyWorkspace(std::move(workspace)));
  EXPECT_EQ(manager.deviceProvider, &provider);
  host->SetRoot(nullptr);
  manager.registry = nullptr;
}

TEST_F(DockWindowTest, UserCloseAsksTheHandlerAndProgramCloseNever) {
  const auto window = Make({200, 200, 300, 200});
  int asked = 0;
  bool allow = false;
  window->SetCloseHandler([&] {
    ++asked;
    return allow;
  });
  window->Activate();
  Pump();
  const win32::HWND hwnd = window->NativeWindow().NativeHandle();
  win32::input::CloseRequest(hwnd);
  Pump();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_TRUE(win32::IsWindow(hwnd));
  allow = true;
  win32::input::CloseRequest(hwnd);
  Pump();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window->IsOpen());

  const auto other = Make({200, 200, 300, 200});
  other->SetCloseHandler([&] {
    ++asked;
    return false;
  });
  other->Close();
  EXPECT_FALSE(other->IsOpen());
  Pump();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(win32::IsWindow(other->NativeWindow().NativeHandle()));
}

TEST_F(DockWindowTest, ClosedWindowIgnoresEveryOperation) {
  const auto window = Make({200, 200, 300, 200});
  const win32::HWND hwnd = window->NativeWindow().NativeHandle();
  int asked = 0;
  window->SetCloseHandler([&] {
    ++asked;
    return true;
  });
  // Opening another window takes the foreground from it.
  const auto other = Make({400, 400, 300, 200});
  ASSERT_FALSE(window->IsForeground());
  window->Close();
  window->Activate();
  window->Show(DockWindowHost::ShowMode::Activate);
  window->RequestRedraw();
  window->Close();
  EXPECT_FALSE(window->IsForeground());
  EXPECT_TRUE(other->IsForeground());
  EXPECT_TRUE(win32::IsWindow(hwnd));
  EXPECT_FALSE(window->IsOpen());
  Pump();
  EXPECT_EQ(asked, 0);
}

TEST_F(DockWindowTest, UnhandledKeysReachTheManager) {
  const auto window = Make({200, 200, 300, 200});
  std::vector<std::pair<std::uint32_t, bool>> keys;
  manager.windowKeyHandler = [&](const KeyEvent& event, bool press) {
    keys.emplace_back(event.virtual_key, press);
    return true;
  };
  const win32::HWND hwnd = window->NativeWindow().NativeHandle();
  win32::SendMessageW(hwnd, win32::WM_KEYDOWN, 'Q', 1);
  win32::SendMessageW(hwnd, win32::WM_KEYUP, 'Q', 1);
  EXPECT_EQ(keys, (std::vector<std::pair<std::uint32_t, bool>>{{'Q', true}, {'Q', false}}));
}

// A panel docked again from the floating window the keyboard was in takes
// the keyboard back to the main window, which comes to the front.
TEST_F(DockWindowTest, DockingAPanelFromTheWindowInFrontBringsTheMainWindowForward) {
  PanelRegistry registry;
  for (const wchar_t* id : {L"a", L"b"}) {
    registry.panels.push_back({.id = id, .title = id, .factory = {}});
    manager.panels[id] = std::make_shared<DockablePanel>(id, id);
    manager.panels[id]->SetFocusable(true);
  }
  manager.registry = &registry;
  Window main;
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 400, 300));
  auto host = std::make_shared<DockHost>(&manager);
  main.SetContent(host);
  host->SetRoot(dock::testing::Tree("[a* b]"));
  main.ShowAndActivate();
  ASSERT_TRUE(manager.FloatPanel(*host, L"b", {300, 300, 200, 150}));
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  ASSERT_TRUE(manager.floatingWindows[0]->IsForeground());
  ASSERT_TRUE(manager.RedockPanel(L"b"));
  EXPECT_TRUE(main.IsForeground());
  EXPECT_EQ(host->FocusedPanelId(), L"b");
  host->SetRoot(nullptr);
  manager.floatingWindows.clear();
  manager.registry = nullptr;
}

TEST_F(DockWindowTest, TopmostFollowsTheStackingOrder) {
  const auto lower = Make({100, 100, 300, 200});
  const auto upper = Make({250, 150, 300, 200});
  lower->Show(DockWindowHost::ShowMode::Activate);
  upper->Show(DockWindowHost::ShowMode::Activate);
  Pump();
  EXPECT_TRUE(upper->Host()->IsTopmostAt({300, 200}));
  EXPECT_FALSE(lower->Host()->IsTopmostAt({300, 200}));
  EXPECT_TRUE(lower->Host()->IsTopmostAt({120, 120}));
  lower->Activate();
  Pump();
  EXPECT_TRUE(lower->Host()->IsTopmostAt({300, 200}));
  EXPECT_FALSE(upper->Host()->IsTopmostAt({300, 200}));
  // A host outside any window answers true.
  DockHost loose(&manager);
  EXPECT_TRUE(loose.IsTopmostAt({300, 200}));
}

TEST_F(DockWindowTest, ADragTargetsOnlyTheHostOnTopUnderThePointer) {
  for (const wchar_t* id : {L"a", L"b", L"x", L"y"}) manager.panels[id] = std::make_shared<DockablePanel>(id, id);
  manager.overlayFactory = nullptr;
  Window main;
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 400, 300));
  main.RestorePlacement({.x = 100, .y = 100, .width = 400, .height = 300, .maximized = false});
  auto host = std::make_shared<DockHost>(&manager);
  main.SetContent(host);
  host->SetRoot(dock::testing::Tree("[a* b]"));
  main.ShowAndActivate();
  auto older = Make({150, 150, 300, 200});
  auto newer = Make({300, 200, 300, 200});
  older->Host()->SetRoot(dock::testing::Tree("[x*]"));
  newer->Host()->SetRoot(dock::testing::Tree("[y*]"));
  older->Show(DockWindowHost::ShowMode::Activate);
  newer->Show(DockWindowHost::ShowMode::Activate);
  older->Activate();  // the older window now lies over the newer one
  Pump();
  for (DockHost* h : {host.get(), older->Host(), newer->Host()}) {
    h->Measure({0, 1e9f, 0, 1e9f});
    h->Arrange({0, 0, h == host.get() ? 400.0f : 300.0f, h == host.get() ? 300.0f : 200.0f});
  }
  DockWindow* older_window = older.get();
  manager.floatingWindows.push_back(std::move(older));
  manager.floatingWindows.push_back(std::move(newer));
  const Point overlap{350, 250};  // over all three windows
  ASSERT_TRUE(manager.BeginPanelDrag(*host, L"b", {70, 10}));
  manager.UpdatePanelDrag(host->ScreenToHost(overlap), 0);
  EXPECT_EQ(manager.drag.targetHost, older_window->Host());
  manager.CancelPanelDrag();
  // A panel that cannot float skips the floating windows, and the main
  // window is covered there.
  PanelRegistry registry;
  registry.panels.push_back({.id = L"a", .title = L"A", .factory = {}, .canFloat = false});
  manager.registry = &registry;
  ASSERT_TRUE(manager.BeginPanelDrag(*host, L"a", {10, 10}));
  manager.UpdatePanelDrag(host->ScreenToHost(overlap), 0);
  EXPECT_EQ(manager.drag.targetHost, nullptr);
  manager.CancelPanelDrag();
  manager.registry = nullptr;
  manager.floatingWindows.clear();
  host->SetRoot(nullptr);
}

TEST_F(DockWindowTest, FrameCallbackStepsTheHost) {
  const auto window = Make({200, 200, 300, 200});
  manager.panels[L"a"] = std::make_shared<DockablePanel>(L"a", L"A");
  window->Host()->SetRoot(dock::testing::Tree("[a*]"));
  manager.panels[L"a"]->SetPlaying(true);
  window->Host()->Chrome()->ClearDirtyFlags(kDirtyAll);
  // Not the main host: it never prunes the manager's windows.
  manager.floatingWindows.push_back(std::make_unique<DockWindow>(manager));
  window->Host()->Update(0.25);
  EXPECT_NE(window->Host()->Chrome()->DirtyFlags() & kDirtyPaint, 0u);
  EXPECT_EQ(manager.floatingWindows.size(), 1u);
}

}  // namespace
}  // namespace vx::ui::dock
