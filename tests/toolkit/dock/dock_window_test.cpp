// Floating dock windows on the window layer's headless backend: the default
// size, the close handler asked for a user's close only, a closed window
// ignoring every operation, unhandled keys reaching the manager, and the
// stacking order the hosts ask about.
#include <gtest/gtest.h>

#include <cmath>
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
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/painter/graphics_device_provider.h"
#include "toolkit/window/accessibility_hooks.h"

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

// A native window that cannot be made (here: no window class can be
// registered) leaves the dock window closed, without a host, and
// MakeDockWindow hands out nothing.
TEST_F(DockWindowTest, AWindowThatCannotBeCreatedIsNotHandedOut) {
  ApplicationOptions& options = ApplicationOptions::Current();
  const std::wstring class_name = options.windowClassName;
  options.windowClassName = L"";
  DockWindow window(manager);
  const bool created = window.Create(nullptr, L"Float", {100, 100, 300, 200});
  const auto made = MakeDockWindow(manager, nullptr, L"Float", {100, 100, 300, 200});
  options.windowClassName = class_name;
  EXPECT_FALSE(created);
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(window.Host(), nullptr);
  EXPECT_EQ(made, nullptr);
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

// A panel floated from a host in a window opens 28 pixels below and right of
// where it was shown, at least 480 x 320 and at most 960 x 900 with room for
// a tab strip, and on the main window's device.
TEST_F(DockWindowTest, FloatingFromAWindowPlacesTheWindowOverThePanel) {
  NullDeviceProvider provider;
  for (const wchar_t* id : {L"a", L"b", L"c"}) manager.panels[id] = std::make_shared<DockablePanel>(id, id);
  Window main;
  main.SetGraphicsDeviceProvider(&provider);
  ASSERT_TRUE(main.CreateWithDefaults(L"Main", 1400, 800));
  main.RestorePlacement({.x = 100, .y = 100, .width = 1400, .height = 800, .maximized = false});
  auto host = std::make_shared<DockHost>(&manager);
  main.SetContent(host);
  host->SetRoot(dock::testing::Tree("h0.20([a*] [b* c])"));
  main.ShowAndActivate();
  struct Case {
    const wchar_t* id;
    float host_height;
    std::int32_t width;  // a is 279 wide, then b's group alone 1400
    std::int32_t height;
  };
  for (const Case& c : {Case{L"a", 800, 480, 800}, Case{L"b", 250, 960, 320}}) {
    host->Measure({1400, 1400, c.host_height, c.host_height});
    host->Arrange({0, 0, 1400, c.host_height});
    const Point corner = host->HostToScreen({0, 26});
    ASSERT_TRUE(host->FloatPanel(c.id));
    const PanelWindowPlacement p = manager.floatingWindows.back()->ScreenPlacement();
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}),
              std::vector<int>({static_cast<int>(std::lround(corner.x + 28)),
                                static_cast<int>(std::lround(corner.y + 28)), c.width, c.height}));
  }
  EXPECT_EQ(manager.deviceProvider, &provider);
  manager.floatingWindows.clear();
  host->SetRoot(nullptr);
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

  // Without a handler the user's close goes through.
  const auto plain = Make({200, 200, 300, 200});
  plain->Activate();
  Pump();
  win32::input::CloseRequest(plain->NativeWindow().NativeHandle());
  Pump();
  EXPECT_FALSE(plain->IsOpen());
}

// A panel that takes the keyboard.
class KeyPanel final : public DockablePanel {
 public:
  explicit KeyPanel(const wchar_t* id) : DockablePanel(id, id) { SetFocusable(true); }
};

// A floating window the user closes while it has the keyboard hands it to
// the main window: to the focus the main window kept, else to the active
// panel of its first group; the main window says which panels closed. Closed
// while another window has the keyboard, it moves nothing and says nothing.
TEST_F(DockWindowTest, AUserCloseHandsTheKeyboardToTheMainWindowAndSaysWhatClosed) {
  static std::vector<std::wstring> announced;
  AccessibilityHooks hooks;
  hooks.notification = [](Window&, const std::wstring& text) { announced.push_back(text); };
  InstallAccessibilityHooks(hooks);
  struct Case {
    const char* name;
    const wchar_t* focused_before;  // in the main window, before the float; null: none
    bool keyboard_in_float;         // the floating window has the keyboard when closed
    const wchar_t* focused_after;
    std::vector<std::wstring> said;
  };
  const Case cases[] = {
      {"the floated panel had the keys", L"Registers", true, L"Editor", {L"Registers closed"}},
      {"the main window kept its focus", L"Console", true, L"Console", {L"Registers closed"}},
      {"closed from the main window", L"Console", false, L"Console", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    announced.clear();
    Window main;
    ASSERT_TRUE(main.CreateWithDefaults(L"Main", 600, 400));
    auto host = std::make_shared<DockHost>();
    DockManager& docks = host->Manager();
    PanelRegistry registry;
    for (const wchar_t* id : {L"Editor", L"Registers", L"Console"}) {
      registry.panels.push_back({.id = id, .title = id, .factory = {}});
      docks.panels[id] = std::make_shared<KeyPanel>(id);
    }
    docks.registry = &registry;
    main.SetContent(host);
    host->SetRoot(MakeSplitNode(Orientation::Horizontal, 0.5f, MakeTabsNode({L"Editor", L"Registers"}, 0),
                                MakeTabsNode({L"Console"}, 0)));
    main.ShowAndActivate();
    main.Relayout();
    host->ActivatePanel(c.focused_before, DockHost::TakeFocus::Yes);
    Pump();
    ASSERT_TRUE(host->FloatPanel(L"Registers"));
    Pump();
    ASSERT_EQ(docks.floatingWindows.size(), 1u);
    DockWindowHost& floating = *docks.floatingWindows.front();
    ASSERT_TRUE(floating.IsForeground());
    if (!c.keyboard_in_float) {
      main.ShowAndActivate();
      Pump();
    }
    win32::input::CloseRequest(static_cast<DockWindow&>(floating).NativeWindow().NativeHandle());
    Pump();
    EXPECT_FALSE(floating.IsOpen());
    EXPECT_EQ(win32::GetForegroundWindow(), main.NativeHandle());
    ASSERT_NE(main.FocusedElement(), nullptr);
    EXPECT_EQ(main.FocusedElement(), docks.FindPanel(c.focused_after).get());
    EXPECT_EQ(announced, c.said);
    docks.floatingWindows.clear();
  }
  InstallAccessibilityHooks({});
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
  window->NativeWindow().HandleMessage(win32::WM_PAINT, 0, 0);
  ASSERT_FALSE(window->NativeWindow().IsRedrawPending());
  window->Close();
  window->Activate();
  window->Show(DockWindowHost::ShowMode::Activate);
  window->RequestRedraw();
  window->Close();
  EXPECT_FALSE(window->IsForeground());
  EXPECT_TRUE(other->IsForeground());
  EXPECT_TRUE(win32::IsWindow(hwnd));
  EXPECT_FALSE(window->IsOpen());
  EXPECT_FALSE(window->NativeWindow().IsRedrawPending());
  // The two closes posted one close request.
  std::vector<win32::MSG> closes;
  for (win32::MSG msg{}; win32::PeekMessageW(&msg, hwnd, win32::WM_CLOSE, win32::WM_CLOSE, win32::PM_REMOVE);) {
    closes.push_back(msg);
  }
  EXPECT_EQ(closes.size(), 1u);
  for (const win32::MSG& msg : closes) win32::DispatchMessageW(&msg);
  Pump();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(win32::IsWindow(hwnd));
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
  // Showing without activation leaves the foreground where it is; showing
  // with activation takes it.
  upper->Show(DockWindowHost::ShowMode::Inactive);
  Pump();
  EXPECT_TRUE(lower->IsForeground());
  upper->Show(DockWindowHost::ShowMode::Activate);
  Pump();
  EXPECT_TRUE(upper->IsForeground());
  EXPECT_FALSE(lower->IsForeground());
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

// Counts the seconds its host's steps give it.
class TickingPanel : public DockablePanel {
 public:
  using DockablePanel::DockablePanel;
  void Tick(double seconds) override { ticked += seconds; }
  double ticked = 0;
};

TEST_F(DockWindowTest, FrameCallbackStepsTheHost) {
  const auto window = Make({200, 200, 300, 200});
  const auto panel = std::make_shared<TickingPanel>(L"a", L"A");
  manager.panels[L"a"] = panel;
  window->Host()->SetRoot(dock::testing::Tree("[a*]"));
  // Not the main host: it never prunes the manager's windows.
  manager.floatingWindows.push_back(std::make_unique<DockWindow>(manager));
  Window::TickAllWindows(0.25);
  EXPECT_DOUBLE_EQ(panel->ticked, 0.25);
  EXPECT_EQ(manager.floatingWindows.size(), 1u);
  // A redraw request of an open window reaches its native window.
  window->NativeWindow().HandleMessage(win32::WM_PAINT, 0, 0);
  ASSERT_FALSE(window->NativeWindow().IsRedrawPending());
  window->RequestRedraw();
  EXPECT_TRUE(window->NativeWindow().IsRedrawPending());
}

}  // namespace
}  // namespace vx::ui::dock
