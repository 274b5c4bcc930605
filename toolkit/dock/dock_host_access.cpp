// The dock host's tabs as automation items: one item per tab of the tree,
// with its name, bounds cut to the strip, selection and offscreen state, and
// the activation that selecting an item performs. Each call collects the
// tabs anew; nothing is cached between calls.
#include <algorithm>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui::dock {

namespace {

constexpr std::uint8_t kTabItem = 2;

// Whether the panel instance exists and says it plays.
bool IsPlaying(const DockManager& manager, std::wstring_view id) {
  const auto panel = manager.FindPanel(id);
  return panel && panel->IsPlaying();
}

}  // namespace

bool DockHost::TabAtItem(std::uint32_t index, TabRef& tab) const {
  const std::vector<TabRef> tabs = CollectTabs();
  if (index >= tabs.size()) return false;
  tab = tabs[index];
  return true;
}

std::uint32_t DockHost::AccessibleItemCount() { return static_cast<std::uint32_t>(CollectTabs().size()); }

std::wstring DockHost::AccessibleItemName(std::uint32_t index) {
  TabRef tab;
  if (!TabAtItem(index, tab)) return {};
  const std::wstring& id = tab.tabs->panels[tab.index];
  std::wstring title = PanelTitle(id);
  if (!IsPlaying(*manager_, id)) return title;
  if (!TitleIsLiteral(id)) title = Translate(title);
  return TranslateAndFormat(L"{0}, playing", {title});
}

bool DockHost::IsAccessibleItemNameLiteral(std::uint32_t index) {
  TabRef tab;
  if (!TabAtItem(index, tab)) return false;
  const std::wstring& id = tab.tabs->panels[tab.index];
  return IsPlaying(*manager_, id) || TitleIsLiteral(id);
}

Rect DockHost::AccessibleItemBounds(std::uint32_t index) {
  TabRef tab;
  if (!TabAtItem(index, tab) || tab.index >= tab.tabs->tabRects.size()) return {};
  return Rect::Intersect(tab.tabs->tabRects[tab.index], TabStripViewport(*tab.tabs));
}

bool DockHost::IsAccessibleItemOffscreen(std::uint32_t index) {
  TabRef tab;
  if (!TabAtItem(index, tab) || tab.index >= tab.tabs->tabRects.size()) return false;
  const Rect& t = tab.tabs->tabRects[tab.index];
  const Rect v = TabStripViewport(*tab.tabs);
  const float width = std::min(v.x + v.width, t.x + t.width) - std::max(v.x, t.x);
  const float height = std::min(v.y + v.height, t.y + t.height) - std::max(v.y, t.y);
  if (width > 0 && height > 0) return t.width - 0.5f > width || t.height - 0.5f > height;
  return t.width > 0.5f || t.height > 0.5f;
}

bool DockHost::IsAccessibleItemSelected(std::uint32_t index) {
  TabRef tab;
  return TabAtItem(index, tab) && static_cast<std::int64_t>(tab.index) == tab.tabs->active;
}

std::uint8_t DockHost::AccessibleItemKind(std::uint32_t index) {
  TabRef tab;
  return TabAtItem(index, tab) ? kTabItem : 0;
}

void DockHost::ActivateTabAt(std::uint32_t index) {
  TabRef tab;
  if (!TabAtItem(index, tab)) return;
  // A copy: activating may change the tree the reference points into.
  const std::wstring id = tab.tabs->panels[tab.index];
  ActivatePanel(id, TakeFocus::Yes);
}

}  // namespace vx::ui::dock
