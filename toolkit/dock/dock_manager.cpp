// The dock manager: panel instances, remembered places, moves within and
// between hosts, and the floating-window bookkeeping.
#include "toolkit/dock/dock_manager.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/utf.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_window.h"
#include "toolkit/element/element.h"
#include "toolkit/window/window.h"

namespace vx::ui::dock {

// DockPanelAcrossHosts asks this before it touches a tree, so a panel lacking either right never
// enters a floating host.
bool CanFloat(const PanelCapabilities& capabilities) { return capabilities.canMove && capabilities.canFloat; }

// `index` counts gaps before the move, so a target to the right of the tab shrinks by one once the
// tab is taken out. In [A, B, C, D], A to gap 2 gives slot 1 and [B, A, C, D]; D to gap 1 gives
// [A, D, B, C]. An index of 9 is clamped to gap 4, the end.
bool MoveTabTo(DockNode* tabs, std::wstring_view id, std::int32_t index) {
  if (tabs == nullptr || tabs->kind != DockNodeKind::Tabs || index < 0) return false;
  auto& ids = tabs->panels;
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return false;
  const auto cur = static_cast<std::int32_t>(found - ids.begin());
  const auto target = std::min<std::int32_t>(index, static_cast<std::int32_t>(ids.size()));
  const std::int32_t moved_to = target <= cur ? target : target - 1;
  tabs->revealActive = true;
  // The gaps on both sides of a tab mean its own place: for B at 1, gap 1 and gap 2 both give 1.
  // The result stays false so that callers do not report a layout change.
  if (moved_to == cur) {
    tabs->active = cur;
    return false;
  }
  std::wstring moving = std::move(*found);
  ids.erase(found);
  ids.insert(ids.begin() + moved_to, std::move(moving));
  tabs->active = moved_to;
  // Both lists describe the old order, so they are emptied rather than reordered.
  tabs->tabWidths.clear();
  tabs->tabRects.clear();
  return true;
}

DockManager::DockManager() : windowFactory(MakeDockWindow), overlayFactory(MakeDockDragOverlay) {}

// Torn down in a fixed order while the drag state is still a live object:
// the floating windows' hosts reach back through ForgetHost.
DockManager::~DockManager() {
  dragOverlay.reset();
  // With source and target null, the ForgetHost calls made while the windows go find no drag to
  // end.
  drag = PanelDragState{};
  windowKeyHandler = nullptr;
  onPanelsChanged = nullptr;
  onLayoutChanged = nullptr;
  // Cleared by hand because `drag` and `dragOverlay` are declared after this list: implicit
  // destruction would end them first, while ForgetHost still reads them.
  floatingWindows.clear();
}

std::shared_ptr<DockablePanel> DockManager::FindPanel(std::wstring_view id) const {
  const auto found = panels.find(std::wstring(id));
  return found == panels.end() ? nullptr : found->second;
}

// A stored panel wins, so the factory runs only for an id without one. When the factory answers
// null nothing is stored, and a later call tries again.
std::shared_ptr<DockablePanel> DockManager::AcquirePanel(std::wstring_view id) {
  if (auto panel = FindPanel(id)) return panel;
  if (registry == nullptr) return nullptr;
  const PanelDescriptor* descriptor = registry->Find(id);
  if (descriptor == nullptr || !descriptor->factory) return nullptr;
  std::shared_ptr<DockablePanel> panel = descriptor->factory();
  if (!panel) return nullptr;
  panel->SetLiteralTitle(descriptor->literalTitle);
  panels[std::wstring(id)] = panel;
  return panel;
}

// Refuses while any host still has the id in one of its layouts; only then is the element detached
// and the instance dropped, followed by the places that refer to it.
bool DockManager::UnregisterPanel(std::wstring_view id) {
  if (id.empty()) return false;
  if (mainHost != nullptr && mainHost->ContainsPanelAnyLayout(id)) return false;
  for (const auto& window : floatingWindows) {
    DockHost* host = window ? window->Host() : nullptr;
    if (host != nullptr && host->ContainsPanelAnyLayout(id)) return false;
  }
  // An owned key stays valid for the erasures below even if `id` views a string that they destroy.
  const std::wstring key(id);
  const auto found = panels.find(key);
  if (found == panels.end()) return false;
  if (const std::shared_ptr<DockablePanel> panel = found->second) {
    // The checks above looked at layouts only; here the element itself is taken out of whichever
    // host has it as a child.
    if (mainHost != nullptr) mainHost->RemoveChild(panel.get());
    for (const auto& window : floatingWindows) {
      if (DockHost* host = window ? window->Host() : nullptr) host->RemoveChild(panel.get());
    }
    if (panel->HostWindow() != nullptr) {
      // The link is cleared before the hook runs, so the panel is told of a change that has
      // already happened.
      panel->SetHostWindow(nullptr);
      panel->OnHostWindowChanged(nullptr);
    }
  }
  panels.erase(key);
  ForgetPlacement(key);
  // The ids are collected first because ForgetPlacement erases from `placementAnchors`, which
  // would invalidate the iterator of a loop running over it.
  std::vector<std::wstring> anchored;
  for (const auto& [panel_id, anchor] : placementAnchors) {
    if (anchor == key) anchored.push_back(panel_id);
  }
  for (const auto& panel_id : anchored) ForgetPlacement(panel_id);
  return true;
}

// The four maps share their keys: RememberPlacement writes all of them and this erases all of
// them. A new placement map must be added in both places.
void DockManager::ForgetPlacement(const std::wstring& id) {
  placementAnchors.erase(id);
  placementBefore.erase(id);
  placementZones.erase(id);
  placementRatios.erase(id);
}

PanelCapabilities DockManager::PanelCapabilities(std::wstring_view id) const {
  // Inside the class the method's name hides the type of the same name, hence the `dock::`
  // qualifier.
  return registry != nullptr ? registry->Capabilities(id) : dock::PanelCapabilities{};
}

// Keys are the panel ids in UTF-8, the same conversion RestorePanelStates uses to look them up. A
// panel whose state is null gets no entry.
JsonNode DockManager::CapturePanelStates() const {
  JsonNode states{JsonNode::Object{}};
  for (const auto& [id, panel] : panels) {
    if (!panel) continue;
    JsonNode state = panel->SaveState();
    if (!state.IsNull()) states.Set(Utf16ToUtf8(id), std::move(state));
  }
  return states;
}

// Goes by the panels held now, not by the saved entries: a panel without an entry is still called,
// and an entry without a panel is ignored.
void DockManager::RestorePanelStates(const JsonNode& states) {
  for (const auto& [id, panel] : panels) {
    if (panel) panel->RestoreState(JsonFind(&states, Utf16ToUtf8(id)));
  }
}

void DockManager::NotifyPanels() {
  for (const auto& [id, panel] : panels) {
    if (panel) panel->OnNotify();
  }
}

void DockManager::RememberPlacement(std::wstring_view id, std::wstring_view anchor, bool before, DockZone zone,
                                    float ratio) {
  // A panel anchored at itself would break RestoreTabOrder, which takes the panel out of the group
  // and then searches for the anchor. An empty anchor is refused because PlacementAnchor answers
  // empty for "none".
  if (id.empty() || anchor.empty() || id == anchor) return;
  const std::wstring key(id);
  placementAnchors[key] = std::wstring(anchor);
  placementBefore[key] = before;
  placementZones[key] = zone;
  placementRatios[key] = ratio;
}

std::wstring DockManager::PlacementAnchor(std::wstring_view id) const {
  const auto found = placementAnchors.find(std::wstring(id));
  return found == placementAnchors.end() ? std::wstring() : found->second;
}

DockZone DockManager::PlacementZone(std::wstring_view id) const {
  const auto found = placementZones.find(std::wstring(id));
  return found == placementZones.end() ? DockZone::Center : found->second;
}

float DockManager::PlacementRatio(std::wstring_view id) const {
  const auto found = placementRatios.find(std::wstring(id));
  return found == placementRatios.end() ? 0.5f : found->second;
}

// Does nothing unless the panel and its anchor are both in this group. With C anchored after A,
// [A, B, C] becomes [A, C, B]; if C was active, the active index goes from 2 to 1.
void DockManager::RestoreTabOrder(DockNode* tabs, std::wstring_view id) const {
  if (tabs == nullptr || tabs->kind != DockNodeKind::Tabs) return;
  const std::wstring anchor = PlacementAnchor(id);
  if (anchor.empty()) return;
  auto& ids = tabs->panels;
  const auto panel = std::find(ids.begin(), ids.end(), id);
  if (panel == ids.end() || std::find(ids.begin(), ids.end(), anchor) == ids.end()) return;
  // The active tab is kept by id, since taking out and reinserting a tab can shift every index.
  const std::wstring active = dock::ActivePanelId(tabs);
  std::wstring moving = std::move(*panel);
  ids.erase(panel);
  const auto before = placementBefore.find(moving);
  // Searched for again because the erase may have invalidated earlier iterators. The anchor is
  // still there, as it is never the panel itself.
  auto at = std::find(ids.begin(), ids.end(), anchor);
  if (before == placementBefore.end() || !before->second) ++at;
  ids.insert(at, std::move(moving));
  const auto now_active = std::find(ids.begin(), ids.end(), active);
  tabs->active = now_active == ids.end() ? 0 : static_cast<std::int32_t>(now_active - ids.begin());
  tabs->tabWidths.clear();
  tabs->tabRects.clear();
  tabs->revealActive = true;
}

// The right neighbour is preferred, with "before"; the last tab falls back to its left neighbour,
// with "after". In [A, B, C], B is remembered before C, and C after B. A lone tab keeps whatever
// place was recorded earlier.
void DockManager::RememberTabPlace(const DockNode& tabs, std::wstring_view id) {
  const auto& ids = tabs.panels;
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end() || ids.size() < 2) return;
  if (found + 1 != ids.end()) {
    RememberPlacement(id, *(found + 1), true, DockZone::Center, 0.5f);
  } else {
    RememberPlacement(id, *(found - 1), false, DockZone::Center, 0.5f);
  }
}

bool DockManager::DockPanelAt(DockHost& source, DockHost& target, std::wstring_view id, DockNode* targetNode,
                              DockZone zone, std::int32_t index) {
  if (zone == DockZone::None || !source.ContainsPanelAnyLayout(id)) return false;
  if (&source == &target) return DockPanelWithinHost(source, id, targetNode, zone, index);
  return DockPanelAcrossHosts(source, target, id, targetNode, zone, index);
}

// A drop on the panel's own group only reorders its tabs; anything else edits the tree through
// MovePanel.
bool DockManager::DockPanelWithinHost(DockHost& host, std::wstring_view id, DockNode* targetNode, DockZone zone,
                                      std::int32_t index) {
  DockNode* group = FindTabsNode(host.Root(), id);
  bool changed = false;
  if (zone == DockZone::Center && group != nullptr && group == targetNode) {
    // A negative index leaves the tab where it stands; the next line still makes it active.
    changed = index >= 0 && MoveTabTo(group, id, index);
    SetActivePanel(host.Root(), id);
  } else {
    // MovePanel can succeed and yet give the same arrangement, so a copy from before the move
    // decides whether the layout really changed. Without that, such a drop would be reported as a
    // change.
    std::unique_ptr<DockNode> before = CloneDockNode(host.Root());
    if (!MovePanel(host.RootSlot(), id, targetNode, zone)) return false;
    changed = !(before && host.Root() && DockNodesEqual(before.get(), host.Root()));
    SetActivePanel(host.Root(), id);
  }
  if (changed) {
    host.NotifyLayoutChanged();
  } else {
    host.Invalidate(kDirtyPaint);
  }
  host.FocusPanel(id);
  return true;
}

// The refusals come first, while both trees are untouched. Then focus and tab place are noted, as
// both are lost once the panel leaves, and both trees are copied in case the removal works but the
// insertion fails.
bool DockManager::DockPanelAcrossHosts(DockHost& source, DockHost& target, std::wstring_view id,
                                       DockNode* targetNode, DockZone zone, std::int32_t index) {
  if (target.FloatingHost() != nullptr && !CanFloat(PanelCapabilities(id))) return false;
  std::vector<std::wstring> source_ids;
  CollectPanelIds(source.Root(), source_ids);
  // The main host must keep at least one panel. A floating host may give up its last one, and its
  // window is then closed at the end.
  if (&source == mainHost && source_ids.size() <= 1) return false;
  Element* refocus = nullptr;
  if (source.FocusedPanelId() == id) {
    if (const auto panel = FindPanel(id)) refocus = panel->FocusedElement();
  }
  if (const DockNode* group = FindTabsNode(source.Root(), id)) RememberTabPlace(*group, id);
  std::unique_ptr<DockNode> source_copy = CloneDockNode(source.Root());
  std::unique_ptr<DockNode> target_copy = CloneDockNode(target.Root());
  const bool moved = RemovePanel(source.RootSlot(), id) && InsertPanel(target.RootSlot(), id, targetNode, zone);
  if (!moved) {
    // Assigning the copies destroys the edited trees, so node pointers taken before the call,
    // `targetNode` included, must not be used after this failure.
    source.RootSlot() = std::move(source_copy);
    target.RootSlot() = std::move(target_copy);
    source.SyncPanels();
    target.SyncPanels();
    source.Invalidate(kDirtyAll);
    target.Invalidate(kDirtyAll);
    if (refocus != nullptr) refocus->Focus();
    return false;
  }
  // InsertPanel takes no index, so the tab is put in its gap afterwards, in the group that now
  // holds it.
  if (zone == DockZone::Center && index >= 0) MoveTabTo(FindTabsNode(target.Root(), id), id, index);
  SetActivePanel(target.Root(), id);
  source.NotifyLayoutChanged();
  target.NotifyLayoutChanged();
  target.ActivateWindow();
  // The control that had the focus inside the panel gets it back; the panel itself is focused only
  // if there was none or it refuses.
  if (refocus == nullptr || !refocus->Focus()) target.FocusPanel(id);
  // Closing comes last because `source` belongs to that window.
  if (source.Root() == nullptr && source.FloatingHost() != nullptr) source.FloatingHost()->Close();
  return true;
}

// The result tells whether the toggle took effect, not whether it was tried: after closing or
// opening, the hosts are asked again. An open panel that may not close gives false and stays.
bool DockManager::TogglePanel(std::wstring_view id) {
  const bool closable = PanelCapabilities(id).canClose;
  if (mainHost != nullptr && mainHost->ContainsPanelAnyLayout(id)) {
    if (!closable) return false;
    mainHost->ClosePanel(id);
    return !mainHost->ContainsPanelAnyLayout(id);
  }
  if (DockWindowHost* window = FindFloatingWindowOf(id)) {
    if (!closable) return false;
    window->Host()->ClosePanel(id);
    return !IsPanelOpen(id);
  }
  if (mainHost == nullptr) return false;
  mainHost->ActivatePanel(id, DockHost::TakeFocus::Yes);
  return mainHost->ContainsPanel(id);
}

// A window found here has a non-null host, which TogglePanel and ActivateFloatingPanel rely on
// when they use Host() unchecked. The pointer is borrowed from `floatingWindows` and ends with its
// entry.
DockWindowHost* DockManager::FindFloatingWindowOf(std::wstring_view id) const {
  for (const auto& window : floatingWindows) {
    if (!window || !window->IsOpen()) continue;
    const DockHost* host = window->Host();
    if (host != nullptr && dock::ContainsPanel(host->Root(), id)) return window.get();
  }
  return nullptr;
}

bool DockManager::IsPanelFloating(std::wstring_view id) const { return FindFloatingWindowOf(id) != nullptr; }

bool DockManager::IsPanelOpen(std::wstring_view id) const {
  return (mainHost != nullptr && mainHost->ContainsPanelAnyLayout(id)) || IsPanelFloating(id);
}

bool DockManager::ActivateFloatingPanel(std::wstring_view id) {
  DockWindowHost* window = FindFloatingWindowOf(id);
  if (window == nullptr) return false;
  DockHost* host = window->Host();
  // Skipped when the panel already holds the focus, so the focus inside it is left alone.
  if (host->FocusedPanelId() != id) host->ActivatePanel(id, DockHost::TakeFocus::Yes);
  window->Activate();
  return true;
}

// Floating windows are tried newest first, then the main host. Each must contain the point and
// also be topmost there, so a host covered at that point is passed over.
DockHost* DockManager::HostAtScreenPoint(Point screen, FloatingWindows floating) const {
  const auto accepts = [&](const DockHost* host) {
    return host != nullptr && host->ContainsScreenPoint(screen) && host->IsTopmostAt(screen);
  };
  if (floating == FloatingWindows::Include) {
    for (auto it = floatingWindows.rbegin(); it != floatingWindows.rend(); ++it) {
      if (!*it || !(*it)->IsOpen()) continue;
      if (accepts((*it)->Host())) return (*it)->Host();
    }
  }
  return accepts(mainHost) ? mainHost : nullptr;
}

// Each host keeps a focused panel of its own, so several can qualify at once. A foreground
// floating window wins, then the main host, then the newest floating window with a focused panel.
DockHost* DockManager::ActiveHost() const {
  const auto has_focus = [](const DockHost* host) { return host != nullptr && !host->FocusedPanelId().empty(); };
  const auto floating = [&](bool need_foreground) -> DockHost* {
    for (auto it = floatingWindows.rbegin(); it != floatingWindows.rend(); ++it) {
      DockWindowHost* window = it->get();
      if (window == nullptr || !window->IsOpen()) continue;
      if (need_foreground && !window->IsForeground()) continue;
      if (has_focus(window->Host())) return window->Host();
    }
    return nullptr;
  };
  if (DockHost* host = floating(true)) return host;
  if (mainHost != nullptr) {
    const auto* window = dynamic_cast<const Window*>(mainHost->WindowOf());
    if (window != nullptr && window->IsForeground() && has_focus(mainHost)) return mainHost;
    if (has_focus(mainHost)) return mainHost;
  }
  return floating(false);
}

std::wstring DockManager::ActivePanelId() const {
  const DockHost* host = ActiveHost();
  return host != nullptr ? host->FocusedPanelId() : std::wstring();
}

bool DockManager::IsActiveHostMaximized() const {
  const DockHost* host = ActiveHost();
  return host != nullptr && host->IsMaximized();
}

bool DockManager::ToggleMaximizeActive() {
  DockHost* host = ActiveHost();
  return host != nullptr && host->ToggleMaximizeFocused();
}

// While a panel is maximized the host's root is not the full layout; the saved tree is, so that
// one is copied. The host keeps its own tree either way.
std::unique_ptr<DockNode> DockManager::CaptureHostTree(const DockHost& host) {
  if (host.IsMaximized() && host.SavedTree() != nullptr) return CloneDockNode(host.SavedTree());
  return CloneDockNode(host.Root());
}

// Only `root` changes; the windows keep their panels. Panels inserted earlier in the loop can
// serve as anchors for later ones, so window order matters.
void DockManager::MergeFloatingPanels(std::unique_ptr<DockNode>& root) const {
  for (const auto& window : floatingWindows) {
    if (!window || !window->IsOpen()) continue;
    const DockHost* host = window->Host();
    if (host == nullptr || host->Root() == nullptr) continue;
    std::vector<std::wstring> ids;
    CollectPanelIds(host->Root(), ids);
    for (const auto& id : ids) {
      if (dock::ContainsPanel(root.get(), id)) continue;
      DockNode* anchor_group = nullptr;
      if (root) {
        const std::wstring anchor = PlacementAnchor(id);
        if (!anchor.empty()) anchor_group = FindTabsNode(root.get(), anchor);
      }
      // Without a tree the panel becomes its first group, in the centre. With its anchor's group
      // found, it joins as a tab if it opens as one; in the other cases it goes to the right.
      DockZone zone = DockZone::Right;
      if (!root) {
        zone = DockZone::Center;
      } else if (anchor_group != nullptr) {
        zone = PanelCapabilities(id).opensAsTab ? DockZone::Center : DockZone::Right;
      }
      // Read before InsertPanel fills the root: the very first panel has no neighbours to be
      // ordered among.
      const bool had_root = root != nullptr;
      if (InsertPanel(root, id, anchor_group, zone) && zone == DockZone::Center && had_root) {
        RestoreTabOrder(FindTabsNode(root.get(), id), id);
      }
    }
  }
}

void DockManager::RemovePanelsFromFloatingWindows(const DockNode* tree) {
  if (tree == nullptr || floatingWindows.empty()) return;
  std::vector<std::wstring> ids;
  CollectPanelIds(tree, ids);
  const std::unordered_set<std::wstring> wanted(ids.begin(), ids.end());
  for (const auto& window : floatingWindows) {
    if (!window || !window->IsOpen()) continue;
    DockHost* host = window->Host();
    if (host == nullptr || host->Root() == nullptr) continue;
    std::vector<std::wstring> shown;
    CollectPanelIds(host->Root(), shown);
    bool removed = false;
    for (const auto& id : shown) {
      if (wanted.count(id) == 0) continue;
      // `|=` calls RemovePanel for every matching id; a short-circuiting `||` would stop after the
      // first success. The loop runs over a copied id list because the tree changes under it.
      removed |= RemovePanel(host->RootSlot(), id);
    }
    if (!removed) continue;
    host->SyncPanels();
    host->Invalidate(kDirtyAll);
    if (host->Root() == nullptr) window->Close();
  }
  // Pruned after the loop, since erasing entries inside it would invalidate its iterators.
  PruneClosedWindows();
}

// Open windows are shifted forward in their order, so the list stays oldest first: [A open, B
// closed, C open] becomes [A, C], with B set aside. Until the first closed entry a window is moved
// onto itself, which leaves a unique_ptr as it was.
void DockManager::PruneClosedWindows() {
  std::vector<std::unique_ptr<DockWindowHost>> closed;
  auto kept = floatingWindows.begin();
  for (auto& window : floatingWindows) {
    if (window && window->IsOpen()) {
      *kept++ = std::move(window);
    } else {
      closed.push_back(std::move(window));
    }
  }
  // The tail holds only emptied pointers, so no window is destroyed by this erase.
  floatingWindows.erase(kept, floatingWindows.end());
  // Destroyed only after the list is consistent again.
  closed.clear();
}

bool DockManager::HandleWindowKey(const KeyEvent& event, bool flag) {
  // Without a handler the key counts as not taken.
  return windowKeyHandler ? windowKeyHandler(event, flag) : false;
}

// `host` is only compared, never read, so this can be called while the host is being destroyed.
void DockManager::ForgetHost(const DockHost* host) {
  if (mainHost == host) mainHost = nullptr;
  if (drag.sourceHost == host) {
    // Resetting the whole state clears the target too, so a host that is both source and target
    // needs no second step.
    drag = PanelDragState{};
    if (dragOverlay) dragOverlay->Hide();
  } else if (drag.targetHost == host) {
    drag.targetHost = nullptr;
    // The node belongs to the departing host's tree, so it must be dropped together with the host.
    drag.targetNode = nullptr;
    drag.zone = DockZone::None;
    drag.insertIndex = -1;
  }
}

}  // namespace vx::ui::dock
