// The dock demo: a main window whose content is a dock host with four
// panels in two groups, for seeing docking work on a real display (tabs,
// splits, menus, drags between windows). Developer tooling; the game builds
// no dock.
#pragma once

#include <memory>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/window/window.h"

namespace vesk::dock_demo {

struct DockDemo {
  // Declared before the window so that it outlives the hosts.
  vx::ui::dock::PanelRegistry registry;
  std::shared_ptr<vx::ui::dock::DockHost> host;
  std::unique_ptr<vx::ui::Window> window;
};

// Panel ids, also their titles.
inline constexpr wchar_t kEditor[] = L"Editor";
inline constexpr wchar_t kRegisters[] = L"Registers";
inline constexpr wchar_t kConsole[] = L"Console";
inline constexpr wchar_t kScope[] = L"Scope";

// Makes the window (not shown yet) with the layout
// h0.62([Editor* Registers] [Console* Scope]); the Scope panel is marked
// playing. False when the window cannot be made.
bool SetUp(DockDemo& demo, int width, int height);

}  // namespace vesk::dock_demo
