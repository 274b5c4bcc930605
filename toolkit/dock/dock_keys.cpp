#include "toolkit/dock/dock_keys.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/keys.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/dock/dockable_panel.h"

namespace vx::ui::dock {

namespace {

int Wrap(int index, int count) { return ((index % count) + count) % count; }

// The first Tab stop inside the element, depth first; the panel may not be
// laid out yet (it was a hidden tab), so sizes are not asked.
Element* FirstTabStop(Element& element) {
  for (const std::shared_ptr<Element>& child : element.Children()) {
    if (!child || !child->IsVisible() || !child->IsEffectivelyEnabled()) continue;
    if (child->IsTabStop()) return child.get();
    if (Element* inside = FirstTabStop(*child)) return inside;
  }
  return nullptr;
}

// One tab group of one window of the dock.
struct Group {
  DockHost* host;
  DockNode* tabs;
};

// The hosts of the dock in the order their groups are visited: the main
// host, then the hosts of the open floating windows, oldest first. A host
// the manager does not list (one outside the dock's windows) stands alone.
std::vector<DockHost*> DockHosts(DockHost& from) {
  DockManager& manager = from.Manager();
  std::vector<DockHost*> hosts;
  if (manager.mainHost != nullptr) hosts.push_back(manager.mainHost);
  for (const std::unique_ptr<DockWindowHost>& window : manager.floatingWindows)
    if (window && window->IsOpen() && window->Host() != nullptr) hosts.push_back(window->Host());
  if (std::find(hosts.begin(), hosts.end(), &from) == hosts.end()) hosts = {&from};
  return hosts;
}

std::vector<Group> DockGroups(DockHost& from) {
  std::vector<Group> groups;
  for (DockHost* host : DockHosts(from)) {
    ForEachTabsNode(host->Root(), [&](DockNode& node) {
      if (!node.panels.empty()) groups.push_back({host, &node});
    });
  }
  return groups;
}

// The host of the floating window the keys go to (the foreground one), or
// the main host.
DockHost* KeyboardHost(DockManager& manager) {
  for (const std::unique_ptr<DockWindowHost>& window : manager.floatingWindows)
    if (window && window->IsOpen() && window->IsForeground() && window->Host() != nullptr) return window->Host();
  return manager.mainHost;
}

}  // namespace

bool HandleDockKey(DockHost& host, const KeyEvent& event) {
  const std::uint32_t key = event.virtual_key;
  const std::uint32_t mods = event.modifiers;
  const std::wstring focused = host.FocusedPanelId();
  if ((key == kKeyF10 && (mods == kModShift || mods == (kModCtrl | kModShift))) ||
      (key == kKeyApplications && mods == 0)) {
    const Rect tab = focused.empty() ? Rect{} : host.VisibleTabRect(focused);
    if (tab.width <= 0 || tab.height <= 0) return false;
    return host.OnContextMenu({tab.x + tab.width / 2, tab.y + tab.height / 2});
  }
  int step = 0;
  bool across_groups = false;
  if (key == kKeyTab && (mods == kModCtrl || mods == (kModCtrl | kModShift)))
    step = mods == kModCtrl ? 1 : -1;
  else if ((key == kKeyPageDown || key == kKeyPageUp) && mods == kModCtrl)
    step = key == kKeyPageDown ? 1 : -1;
  else if (key == kKeyF6 && (mods == 0 || mods == kModShift)) {
    step = mods == 0 ? 1 : -1;
    across_groups = true;
  } else {
    return false;
  }
  const std::vector<Group> groups = DockGroups(host);
  if (groups.empty()) return false;
  DockNode* group = focused.empty() ? nullptr : FindTabsNode(host.Root(), focused);
  int at = -1;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].host == &host && groups[i].tabs == group) at = static_cast<int>(i);
  const int count = static_cast<int>(groups.size());
  // The tab keys act inside a group only; F6 from outside enters the first
  // (or, backwards, the last) group.
  if (!across_groups && at < 0) return false;
  DockHost* target_host = &host;
  std::wstring target;
  if (across_groups) {
    const Group& next = groups[static_cast<std::size_t>(at < 0 ? (step > 0 ? 0 : count - 1) : Wrap(at + step, count))];
    target_host = next.host;
    target = ActivePanelId(next.tabs);
  } else {
    const int tabs = static_cast<int>(group->panels.size());
    target = group->panels[static_cast<std::size_t>(Wrap(group->active + step, tabs))];
  }
  if (target.empty()) return false;
  target_host->ActivatePanel(target, DockHost::TakeFocus::Yes);
  // A panel that takes no focus itself hands it to its first control.
  if (target_host->FocusedPanelId() != target) {
    if (const std::shared_ptr<DockablePanel> panel = target_host->PanelElement(target))
      if (Element* first = FirstTabStop(*panel)) first->Focus();
  }
  if (target_host != &host) target_host->ActivateWindow();
  return true;
}

void GiveDockKeysToFloatingWindows(DockManager& manager) {
  manager.windowKeyHandler = [&manager](const KeyEvent& event, bool press) {
    DockHost* host = KeyboardHost(manager);
    return press && host != nullptr && HandleDockKey(*host, event);
  };
}

}  // namespace vx::ui::dock
