#include "toolkit/dock/dock_keys.h"

#include <memory>
#include <string>
#include <vector>

#include "base/keys.h"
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

}  // namespace

bool HandleDockKey(DockHost& host, const KeyEvent& event) {
  const std::uint32_t key = event.virtual_key;
  const std::uint32_t mods = event.modifiers;
  const std::wstring focused = host.FocusedPanelId();
  if ((key == kKeyF10 && mods == kModShift) || (key == kKeyApplications && mods == 0)) {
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
  std::vector<DockNode*> groups;
  ForEachTabsNode(host.Root(), [&groups](DockNode& node) {
    if (!node.panels.empty()) groups.push_back(&node);
  });
  if (groups.empty()) return false;
  DockNode* group = focused.empty() ? nullptr : FindTabsNode(host.Root(), focused);
  int at = -1;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i] == group) at = static_cast<int>(i);
  const int count = static_cast<int>(groups.size());
  // The tab keys act inside a group only; F6 from outside enters the first
  // (or, backwards, the last) group.
  if (!across_groups && at < 0) return false;
  std::wstring target;
  if (across_groups) {
    const int next = at < 0 ? (step > 0 ? 0 : count - 1) : Wrap(at + step, count);
    target = ActivePanelId(groups[static_cast<std::size_t>(next)]);
  } else {
    const int tabs = static_cast<int>(group->panels.size());
    target = group->panels[static_cast<std::size_t>(Wrap(group->active + step, tabs))];
  }
  if (target.empty()) return false;
  host.ActivatePanel(target, DockHost::TakeFocus::Yes);
  // A panel that takes no focus itself hands it to its first control.
  if (host.FocusedPanelId() != target) {
    if (const std::shared_ptr<DockablePanel> panel = host.PanelElement(target))
      if (Element* first = FirstTabStop(*panel)) first->Focus();
  }
  return true;
}

}  // namespace vx::ui::dock
