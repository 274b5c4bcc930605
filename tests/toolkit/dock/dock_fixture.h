// Dock hosts in headless hosts for the tests: recording panels, a fake
// floating window that records calls and answers as set, and a workspace of a
// manager, a main host and floating windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"
#include "tests/toolkit/dock/dock_tree_notation.h"
#include "toolkit/dock/dock_chrome.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui::dock::testing {

// A custom theme (no preset, so the chrome-style inset applies) with a style
// named, dock corner radius 8 and opaque panels.
inline void ApplyInsetStyleTheme() {
  Theme t = BaseTheme();
  t.ChromeStyleName = "prism";
  t.ChromeStyleAllowed = true;
  t.ChromeStyleSize = 12;
  t.ChromeStyleRadius = 8;
  t.ChromeStyleAmount = 0;
  ApplyCustomTheme(t);
  ReloadDockChromeValues();
}

// A focusable panel that counts its hooks.
class CountingPanel : public DockablePanel {
 public:
  CountingPanel(std::wstring id, std::wstring title) : DockablePanel(std::move(id), std::move(title)) {
    SetFocusable(true);
  }
  void OnHidden() override { ++hidden; }
  void OnActivated() override { ++activated; }
  void Tick(double) override { ++ticks; }
  void OnHostWindowChanged(DockWindowHost*) override { ++host_changes; }
  int hidden = 0;
  int activated = 0;
  int ticks = 0;
  int host_changes = 0;
};

// A floating window without a native window: its host lives in a headless
// host; IsOpen and IsForeground answer as set; Close and Activate are
// recorded.
class FakeWindow : public DockWindowHost {
 public:
  explicit FakeWindow(DockManager& manager) : host_(std::make_shared<DockHost>(&manager)) {
    headless_.Initialize(300, 200, 96, nullptr);
    headless_.SetRoot(host_);
    host_->SetFloatingHost(this);
  }
  DockHost* Host() override { return host_.get(); }
  PanelWindowPlacement ScreenPlacement() override { return placement; }
  void SetScreenPlacement(PanelWindowPlacement p) override { placement = p; }
  Point ClientToScreen(Point p) override { return {p.x + origin.x, p.y + origin.y}; }
  Point ScreenToClient(Point p) override { return {p.x - origin.x, p.y - origin.y}; }
  bool IsPinned() override { return false; }
  bool IsForeground() override { return foreground; }
  void Activate() override { ++activations; }
  void RequestRedraw() override { ++redraws; }
  void Close() override {
    open = false;
    ++closes;
  }
  void Show(ShowMode mode) override { shows.push_back(mode); }
  bool IsOpen() override { return open; }
  void SetCloseHandler(std::function<bool()> handler) override { close_handler = std::move(handler); }
  HeadlessHost& Headless() { return headless_; }

  bool open = true;
  bool foreground = false;
  Point origin{1000, 0};
  PanelWindowPlacement placement;
  int activations = 0;
  int closes = 0;
  int redraws = 0;
  std::function<bool()> close_handler;
  std::vector<ShowMode> shows;

 private:
  HeadlessHost headless_;
  std::shared_ptr<DockHost> host_;
};

// A window entry that offers no host, as an owner's own factory may leave one.
class HostlessWindow final : public FakeWindow {
 public:
  using FakeWindow::FakeWindow;
  DockHost* Host() override { return nullptr; }
};

// A manager passed to a main host shown 400 x 300 in a headless host, with
// panels a..z made on demand (titles are the ids in capitals).
class Workspace : public ::testing::Test {
 protected:
  Workspace() {
    for (wchar_t c = L'a'; c <= L'z'; ++c) {
      const std::wstring id(1, c);
      manager.panels[id] = std::make_shared<CountingPanel>(id, std::wstring(1, static_cast<wchar_t>(c - 32)));
    }
    headless.Initialize(400, 300, 96, nullptr);
    main = std::make_shared<DockHost>(&manager);
    headless.SetRoot(main);
  }
  ~Workspace() override {
    manager.floatingWindows.clear();
  }
  void Show(std::string_view tree) {
    main->SetRoot(Tree(tree));
    headless.Layout();
  }
  // Shows the tree with every tab 80 DIPs wide and the strips scrolled by
  // `scroll` (without a window nothing measures the titles).
  void ShowFixedTabs(std::string_view tree, float scroll = 0) {
    Show(tree);
    ForEachTabsNode(main->Root(), [&](DockNode& tabs) {
      tabs.tabWidths.assign(tabs.panels.size(), 80.0f);
      tabs.tabScroll = scroll;
      tabs.revealActive = false;
    });
    main->LayoutNode(main->Root(), main->Root()->bounds);
  }
  FakeWindow& Float(std::string_view tree) {
    auto window = std::make_unique<FakeWindow>(manager);
    FakeWindow& made = *window;
    manager.floatingWindows.push_back(std::move(window));
    made.Host()->SetRoot(Tree(tree));
    return made;
  }
  CountingPanel& Panel(std::wstring_view id) { return static_cast<CountingPanel&>(*manager.FindPanel(id)); }
  void FocusOn(HeadlessHost& in, std::wstring_view id) { in.Focus(manager.FindPanel(id).get()); }
  std::string MainTree() const { return Describe(main->Root()); }

  DockManager manager;
  HeadlessHost headless;
  std::shared_ptr<DockHost> main;
};

}  // namespace vx::ui::dock::testing
