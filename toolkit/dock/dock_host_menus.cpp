// The dock host's menus: a tab's context menu (dock or float the panel,
// maximize or restore its group, close it) and a group's tab-overflow menu.
//
// A choice may arrive after the owner destroyed the host or changed the
// tree (the headless host answers menus later, a real menu inside the call):
// the callbacks hold the host weakly and check the group against the tree.
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/chrome/host_data.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"

namespace vx::ui::dock {

namespace {

enum TabCommand : int { kDockPanel = 1, kFloatPanel = 2, kMaximizePanel = 3, kClosePanel = 4 };

MenuItem Item(int id, std::wstring text, bool enabled) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  item.enabled = enabled;
  item.translate = true;
  return item;
}

MenuItem Separator() {
  MenuItem item;
  item.enabled = true;
  return item;
}

// The host behind a weak reference, or null once it is gone.
DockHost* Lock(const std::weak_ptr<Element>& weak, std::shared_ptr<Element>& hold) {
  hold = weak.lock();
  return static_cast<DockHost*>(hold.get());
}

}  // namespace

bool DockHost::OnContextMenu(Point point) {
  ForgetStaleNodes();
  const TabHit hit = TabAt(point);
  if (hit.tabs == nullptr || hit.index < 0 || static_cast<std::size_t>(hit.index) >= hit.tabs->panels.size() ||
      !IsAttached()) {
    return false;
  }
  const std::wstring id = hit.tabs->panels[static_cast<std::size_t>(hit.index)];
  const dock::PanelCapabilities caps = manager_->PanelCapabilities(id);
  std::vector<MenuItem> items;
  if (floating_host_ != nullptr) {
    items.push_back(Item(kDockPanel, L"Dock Panel", true));
  } else {
    items.push_back(Item(kFloatPanel, L"Float Panel", CanFloat(caps)));
  }
  items.push_back(Separator());
  items.push_back(Item(kMaximizePanel, maximized_ ? L"Restore Panel" : L"Maximize Panel", true));
  items.push_back(Item(kClosePanel, L"Close Panel", caps.canClose));
  std::weak_ptr<Element> weak = weak_from_this();
  ShowPopupMenu(point, std::move(items), [weak, id](int command) {
    std::shared_ptr<Element> hold;
    DockHost* host = Lock(weak, hold);
    if (host == nullptr) return;
    switch (command) {
      case kDockPanel: host->Manager().RedockPanel(id); break;
      case kFloatPanel: host->FloatPanel(id); break;
      case kMaximizePanel: host->ToggleMaximize(id); break;
      case kClosePanel: host->ClosePanel(id); break;
      default: break;
    }
  }, 0, Rect{});
  return true;
}

void DockHost::OpenTabOverflowMenu(DockNode* tabs) {
  if (tabs == nullptr || !IsAttached() || tabs->panels.empty()) return;
  std::vector<MenuItem> items;
  for (std::size_t p = 0; p < tabs->panels.size(); ++p) {
    const std::wstring& id = tabs->panels[p];
    MenuItem item = Item(static_cast<int>(p + 1), PanelTitle(id), true);
    item.checked = static_cast<std::int32_t>(p) == tabs->active;
    item.translate = !TitleIsLiteral(id);
    items.push_back(std::move(item));
  }
  const Rect& button = tabs->overflowButton;
  std::weak_ptr<Element> weak = weak_from_this();
  const DockNode* group = tabs;
  ShowPopupMenu({button.x, button.y + button.height}, std::move(items), [weak, group](int command) {
    std::shared_ptr<Element> hold;
    if (DockHost* host = Lock(weak, hold)) host->OnTabOverflowChosen(group, command);
  }, 0, Rect{});
}

void DockHost::OnTabOverflowChosen(const DockNode* tabs, int command) {
  if (command <= 0 || !root_ || !IsLiveNode(tabs) || tabs->kind != DockNodeKind::Tabs) return;
  const auto at = static_cast<std::size_t>(command - 1);
  if (at >= tabs->panels.size()) return;
  const std::wstring id = tabs->panels[at];
  SetActivePanel(root_.get(), id);
  SyncPanels();
  if (manager_->onPanelsChanged) manager_->onPanelsChanged();
  Invalidate(kDirtyAll);
  FocusPanel(id);
}

}  // namespace vx::ui::dock
