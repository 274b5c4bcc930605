// The dock host's panel operations: activating (and reopening where a panel
// last stood), maximizing and restoring, replacing the tree, the focus
// history, the floating-window link, the per-frame step and panel facts.
#include <algorithm>
#include <utility>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"

namespace vx::ui::dock {

namespace {

// When a 17th entry arrives, the oldest one is dropped.
constexpr std::size_t kFocusHistoryLength = 16;
// The pulse's repaint step: at most about ten repaints a second, whatever the frame rate.
constexpr double kBusyTickSeconds = 0.1;

bool IsSideZone(DockZone zone) {
  return zone == DockZone::Left || zone == DockZone::Top || zone == DockZone::Right || zone == DockZone::Bottom;
}

// Whether the id is among the panels of the group.
bool GroupHolds(const DockNode* group, std::wstring_view id) {
  return group != nullptr && std::find(group->panels.begin(), group->panels.end(), id) != group->panels.end();
}

}  // namespace

// Looks for the panel in the current tree, then in the layout hidden by a maximized group, then
// among the floating windows, and inserts it near its remembered place if none of them has it.
void DockHost::ActivatePanel(std::wstring_view id, TakeFocus focus) {
  // An id the registry does not list still opens (it has every capability);
  // only an id that nothing knows is refused.
  const bool known = (manager_->registry != nullptr && manager_->registry->Contains(id)) ||
                     manager_->FindPanel(id) != nullptr || ContainsPanelAnyLayout(id) ||
                     manager_->IsPanelOpen(id);
  if (id.empty() || !known) return;
  // Read before the tree changes. If the activated panel covers the focused one in the same group,
  // focus moves to it instead of staying on a hidden panel.
  const std::wstring prior = focus == TakeFocus::Yes ? std::wstring() : FocusedPanelId();
  if (ActivatePanelInTree(id, focus, prior)) return;
  // The panel is hidden behind a maximized group, so the full layout is restored first. The check
  // that the tree now holds it makes the nested call end in ActivatePanelInTree.
  if (maximized_ && saved_tree_ && dock::ContainsPanel(saved_tree_.get(), id)) {
    ToggleMaximize(L"");
    if (ContainsPanel(id)) {
      ActivatePanel(id, focus);
      return;
    }
  }
  if (manager_->IsPanelFloating(id)) {
    if (focus == TakeFocus::Yes) manager_->ActivateFloatingPanel(id);
    return;
  }
  // A panel put back goes into the full layout: inserted into the maximized
  // group's copy it would be dropped by the restore, and be open nowhere.
  if (maximized_) ToggleMaximize(L"");
  DockZone zone = DockZone::Right;
  DockNode* target = nullptr;
  const std::wstring anchor = manager_->PlacementAnchor(id);
  if (root_ && !anchor.empty()) {
    if (DockNode* group = FindTabsNode(root_.get(), anchor)) {
      target = group;
      zone = manager_->PlacementZone(id);
      // No side was remembered, so the panel's capability chooses between a tab in the anchor's
      // group and a split to its right.
      if (zone == DockZone::Center || zone == DockZone::None) {
        zone = manager_->PanelCapabilities(id).opensAsTab ? DockZone::Center : DockZone::Right;
      }
    }
  }
  // In an empty host the panel becomes the whole tree, with nothing to split.
  if (!root_) {
    zone = DockZone::Center;
    target = nullptr;
  }
  if (!InsertPanel(root_, id, target, zone)) return;
  if (IsSideZone(zone)) {
    // The ratio can be set only now, because the insertion creates the split. A remembered 0.3 is
    // applied; 0, 1 or anything outside leaves the ratio InsertPanel chose.
    const float ratio = manager_->PlacementRatio(id);
    DockNode* split = FindParentSplit(root_.get(), FindTabsNode(root_.get(), id));
    if (split != nullptr && ratio > 0 && ratio < 1) split->ratio = ratio;
  } else {
    manager_->RestoreTabOrder(FindTabsNode(root_.get(), id), id);
  }
  NotifyLayoutChanged();
  SetActivePanel(root_.get(), id);
  SyncPanels();
  if (focus == TakeFocus::Yes || (!prior.empty() && GroupHolds(FindTabsNode(root_.get(), id), prior))) {
    FocusPanel(id);
  }
}

// Returns false when the panel is not in the current tree, leaving the other places to
// ActivatePanel. A panel that is already active costs a repaint and raises no change callback.
bool DockHost::ActivatePanelInTree(std::wstring_view id, TakeFocus focus, const std::wstring& prior) {
  DockNode* group = FindTabsNode(root_.get(), id);
  if (group == nullptr) return false;
  if (ActivePanelId(group) == id) {
    Invalidate(kDirtyPaint);
  } else {
    SetActivePanel(root_.get(), id);
    SyncPanels();
    if (manager_->onPanelsChanged) manager_->onPanelsChanged();
    Invalidate(kDirtyAll);
  }
  if (focus == TakeFocus::Yes || (!prior.empty() && GroupHolds(group, prior))) FocusPanel(id);
  return true;
}

// While a group is maximized the id is ignored and the call restores, which is why callers pass an
// empty one. The saved tree replaces the maximized copy, so changes made to that copy are lost.
bool DockHost::ToggleMaximize(std::wstring_view id) {
  if (maximized_) {
    if (saved_tree_) root_ = std::move(saved_tree_);
    maximized_ = 0;
    maximized_panel_id_.clear();
    SyncPanels();
    Invalidate(kDirtyAll);
    return true;
  }
  if (!root_ || id.empty()) return false;
  const DockNode* group = FindTabsNode(root_.get(), id);
  if (group == nullptr) return false;
  saved_tree_ = CloneDockNode(root_.get());
  maximized_panel_id_ = std::wstring(id);
  // The group lives inside root_, so it must be cloned before root_ is replaced.
  std::unique_ptr<DockNode> single = CloneDockNode(group);
  root_ = std::move(single);
  // The hover pointers refer to nodes of the tree that was just destroyed.
  hover_tab_node_ = nullptr;
  hover_overflow_node_ = nullptr;
  hover_tab_index_ = -1;
  SetActivePanel(root_.get(), id);
  maximized_ = 1;
  SyncPanels();
  Invalidate(kDirtyAll);
  return true;
}

void DockHost::ToggleMaximizeAt(Point point) {
  // The id is copied because ToggleMaximize takes a view, replaces the tree and still uses the id
  // afterwards.
  if (const DockNode* group = GroupAt(point)) ToggleMaximize(std::wstring(ActivePanelId(group)));
}

bool DockHost::ToggleMaximizeFocused() {
  if (maximized_) return ToggleMaximize(L"");
  const std::wstring focused = FocusedPanelId();
  return !focused.empty() && ToggleMaximize(focused);
}

// The walk does not stop early; the null test keeps the first match.
DockNode* DockHost::GroupAt(Point point) const {
  DockNode* found = nullptr;
  if (!root_) return nullptr;
  ForEachTabsNode(root_.get(), [&](DockNode& tabs) {
    if (found == nullptr && tabs.bounds.Contains(point)) found = &tabs;
  });
  return found;
}

// Drops the raw node pointers along with the press, drag and preview state. SetRoot calls it right
// after the swap, since those pointers would refer to freed nodes.
void DockHost::ResetPointerState() {
  hover_tab_node_ = nullptr;
  hover_tab_index_ = -1;
  hover_overflow_node_ = nullptr;
  split_drag_node_ = nullptr;
  close_pressed_ = 0;
  close_hot_ = 0;
  close_pressed_panel_id_.clear();
  SetPressed(false);
  drop_preview_node_ = nullptr;
  drop_preview_zone_ = DockZone::None;
  drop_preview_fade_.JumpTo(0);
  saved_preview_rect_ = {};
  saved_preview_bounds_ = {};
}

// The drag is cancelled and the focused id read while the old tree still stands. A maximized state
// is discarded, not restored, because the new tree is the full layout.
void DockHost::SetRoot(std::unique_ptr<DockNode> root) {
  if (manager_->IsDragging()) manager_->CancelPanelDrag();
  const std::wstring prior = FocusedPanelId();
  maximized_ = 0;
  saved_tree_.reset();
  maximized_panel_id_.clear();
  // For the main host, panels named in the new tree leave their floating windows first, so that
  // none is in both places.
  if (manager_->mainHost == this) manager_->RemovePanelsFromFloatingWindows(root.get());
  root_ = std::move(root);
  ResetPointerState();
  SyncPanels();
  if (manager_->onPanelsChanged) manager_->onPanelsChanged();
  if (!prior.empty() && root_) {
    const DockNode* group = FindTabsNode(root_.get(), prior);
    // Focus goes to the active tab of the group that holds the old panel, which may be a different
    // panel, or to the first active one if the old panel is gone.
    const std::wstring target = group != nullptr ? ActivePanelId(group) : FirstActivePanelId(root_.get());
    if (!target.empty()) FocusPanel(target);
  }
  Invalidate(kDirtyAll);
}

void DockHost::RememberFocusedPanel() {
  std::wstring id = FocusedPanelId();
  // Just consecutive repeats are dropped: focusing A, B, A keeps three entries.
  if (id.empty() || (!focus_history_.empty() && focus_history_.back() == id)) return;
  focus_history_.push_back(std::move(id));
  if (focus_history_.size() > kFocusHistoryLength) focus_history_.erase(focus_history_.begin());
}

bool DockHost::RestoreFocusFromHistory() {
  while (!focus_history_.empty()) {
    const std::wstring id = std::move(focus_history_.back());
    focus_history_.pop_back();
    // Entries for the panel that already has focus are used up on the way, so the step goes back
    // to a different panel.
    if (id.empty() || id == FocusedPanelId()) continue;
    ActivatePanel(id, TakeFocus::Yes);
    FocusPanel(id);
    return true;
  }
  return false;
}

void DockHost::SetFloatingHost(DockWindowHost* host) {
  if (host == floating_host_) return;
  floating_host_ = host;
  // A copy of the list, so a panel's callback may change the host's children during the loop.
  const std::vector<std::shared_ptr<Element>> children = Children();
  for (const auto& child : children) {
    auto* panel = dynamic_cast<DockablePanel*>(child.get());
    if (panel == nullptr || panel->HostWindow() == host) continue;
    panel->SetHostWindow(host);
    panel->OnHostWindowChanged(host);
  }
}

void DockHost::Update(double seconds) {
  bool playing = false;
  const std::vector<std::shared_ptr<Element>> children = Children();
  for (const auto& child : children) {
    auto* panel = dynamic_cast<DockablePanel*>(child.get());
    if (panel == nullptr) continue;
    if (panel->IsVisible()) panel->Tick(seconds);
    // Hidden panels are not ticked but still count as playing, since their tabs pulse too.
    playing |= panel->IsPlaying();
  }
  if (playing) {
    busy_time_ += seconds;
    const auto ticks = static_cast<std::int64_t>(busy_time_ / kBusyTickSeconds);
    // Repaints when a whole tick has passed: going from 0.19 to 0.21 seconds moves the count from
    // 1 to 2, while 0.21 to 0.25 does nothing.
    if (ticks != busy_ticks_) {
      busy_ticks_ = ticks;
      if (chrome_layer_) {
        chrome_layer_->Invalidate(kDirtyPaint);
      } else {
        Invalidate(kDirtyPaint);
      }
    }
  } else {
    busy_ticks_ = 0;
  }
  // Left to a host outside a floating window, so floating hosts do not prune the list as well.
  if (floating_host_ == nullptr) manager_->PruneClosedWindows();
}

std::wstring DockHost::PanelTitle(std::wstring_view id) const {
  if (const auto panel = manager_->FindPanel(id)) return panel->Title();
  if (manager_->registry != nullptr) return manager_->registry->Title(id);
  return std::wstring(id);
}

// Asks the same sources in the same order as PanelTitle, so the flag belongs to the title shown.
// An id unknown to both counts as translatable.
bool DockHost::TitleIsLiteral(std::wstring_view id) const {
  if (const auto panel = manager_->FindPanel(id)) return panel->LiteralTitle();
  if (manager_->registry != nullptr) {
    if (const PanelDescriptor* descriptor = manager_->registry->Find(id)) return descriptor->literalTitle;
  }
  return false;
}

std::shared_ptr<DockablePanel> DockHost::PanelElement(std::wstring_view id) const { return manager_->FindPanel(id); }

bool DockHost::TogglePanel(std::wstring_view id) { return manager_->TogglePanel(id); }

}  // namespace vx::ui::dock
