// Building, copying, comparing, searching and editing dock layout trees.
#include "toolkit/dock/dock_node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>

namespace vx::ui::dock {

namespace {

// Builds, searches and edits a binary tree whose inner nodes are splits and whose leaves are
// ordered groups of panel ids. Edits work on the owning slot, a reference to the unique_ptr that
// holds a node, so a node can be replaced or removed in place without knowing its parent.
// MovePanel combines the other steps: it checks the request, remembers another id from the target,
// removes the panel, finds a group again by that id and inserts there. Removal collapses splits on
// the way back up, so node pointers taken before an edit may dangle after it.
constexpr float kMinRatio = 0.05f;
constexpr float kMaxRatio = 0.95f;
constexpr float kRatioTolerance = 0.001f;

// `index` limited to 0..count-1; 0 when count is 0.
std::int32_t ClampIndex(std::int64_t index, std::size_t count) {
  if (count == 0 || index < 0) return 0;
  // The zero test above has to come first, since count - 1 on an unsigned zero would wrap to a
  // huge value. With count 3, index 7 gives 2 and index -1 gives 0.
  const auto last = static_cast<std::int64_t>(count - 1);
  return static_cast<std::int32_t>(std::min(index, last));
}

bool HoldsPanel(const DockNode& group, std::wstring_view id) {
  return std::find(group.panels.begin(), group.panels.end(), id) != group.panels.end();
}

// The first id of the subtree that differs from `id`, if any.
std::optional<std::wstring> FirstOtherPanel(const DockNode* node, std::wstring_view id) {
  std::vector<std::wstring> ids;
  CollectPanelIds(node, ids);
  // The result is an owned string, so MovePanel can keep it while nodes of the tree are destroyed.
  for (std::wstring& other : ids)
    if (other != id) return std::move(other);
  return std::nullopt;
}

// A split that lost a child hands its place to the other one; with neither
// left the slot is emptied.
void CollapseSplit(std::unique_ptr<DockNode>& slot) {
  DockNode& split = *slot;
  if (split.first && split.second) return;
  // The remaining child is moved to a local before the assignment below destroys the split that
  // owned it; `split` dangles from then on.
  std::unique_ptr<DockNode> survivor = split.first ? std::move(split.first) : std::move(split.second);
  slot = std::move(survivor);
}

}  // namespace

std::unique_ptr<DockNode> MakeDockNode() { return std::make_unique<DockNode>(); }

std::unique_ptr<DockNode> MakeSplitNode(Orientation orientation, float ratio, std::unique_ptr<DockNode> first,
                                        std::unique_ptr<DockNode> second) {
  if (!first) return second;
  if (!second) return first;
  auto split = MakeDockNode();
  split->kind = DockNodeKind::Split;
  split->orientation = orientation;
  // fmin and fmax pass over a NaN operand, so a NaN ratio ends at the upper bound.
  split->ratio = std::fmax(std::fmin(ratio, kMaxRatio), kMinRatio);
  split->first = std::move(first);
  split->second = std::move(second);
  return split;
}

std::unique_ptr<DockNode> MakeTabsNode(std::vector<std::wstring> ids, int active) {
  auto group = MakeDockNode();
  // The size has to be read before the next line moves the ids away.
  group->active = ClampIndex(active, ids.size());
  group->panels = std::move(ids);
  return group;
}

std::unique_ptr<DockNode> CloneDockNode(const DockNode* node) {
  if (!node) return nullptr;
  // Fields are copied one by one so that the layout results keep their defaults. A new field of
  // the layout proper has to be added here and in DockNodesEqual.
  auto copy = MakeDockNode();
  copy->kind = node->kind;
  copy->orientation = node->orientation;
  copy->ratio = node->ratio;
  copy->panels = node->panels;
  copy->active = node->active;
  copy->first = CloneDockNode(node->first.get());
  copy->second = CloneDockNode(node->second.get());
  return copy;
}

bool DockNodesEqual(const DockNode* a, const DockNode* b) {
  // With at least one side null, the pointers are equal only when both are null.
  if (!a || !b) return a == b;
  if (a->kind != b->kind) return false;
  if (a->kind == DockNodeKind::Tabs) return a->panels == b->panels && a->active == b->active;
  return a->orientation == b->orientation && std::fabs(a->ratio - b->ratio) <= kRatioTolerance &&
         DockNodesEqual(a->first.get(), b->first.get()) && DockNodesEqual(a->second.get(), b->second.get());
}

int CountTabsNodes(const DockNode* node) {
  if (!node) return 0;
  if (node->kind == DockNodeKind::Tabs) return 1;
  return CountTabsNodes(node->first.get()) + CountTabsNodes(node->second.get());
}

const DockNode* FindTabsNode(const DockNode* root, std::wstring_view id) {
  if (!root) return nullptr;
  if (root->kind == DockNodeKind::Tabs) return HoldsPanel(*root, id) ? root : nullptr;
  if (const DockNode* found = FindTabsNode(root->first.get(), id)) return found;
  return FindTabsNode(root->second.get(), id);
}

DockNode* FindTabsNode(DockNode* root, std::wstring_view id) {
  // The const overload does the search; the cast is allowed because the caller passed a non-const
  // root.
  return const_cast<DockNode*>(FindTabsNode(static_cast<const DockNode*>(root), id));
}

bool ContainsPanel(const DockNode* root, std::wstring_view id) { return FindTabsNode(root, id) != nullptr; }

// Returns the owning pointer rather than the node, so InsertPanel can put a new split where the
// node was. The result points into the parent node or at the caller's root, and is valid only
// while that holder exists.
std::unique_ptr<DockNode>* FindNodeSlot(std::unique_ptr<DockNode>& slot, const DockNode* target) {
  if (!slot) return nullptr;
  if (slot.get() == target) return &slot;
  if (slot->kind == DockNodeKind::Tabs) return nullptr;
  if (auto* found = FindNodeSlot(slot->first, target)) return found;
  return FindNodeSlot(slot->second, target);
}

DockNode* FindParentSplit(DockNode* node, const DockNode* child) {
  if (!node || node->kind == DockNodeKind::Tabs) return nullptr;
  if (node->first.get() == child || node->second.get() == child) return node;
  if (DockNode* found = FindParentSplit(node->first.get(), child)) return found;
  return FindParentSplit(node->second.get(), child);
}

void CollectPanelIds(const DockNode* node, std::vector<std::wstring>& out) {
  if (!node) return;
  if (node->kind == DockNodeKind::Tabs) {
    out.insert(out.end(), node->panels.begin(), node->panels.end());
    return;
  }
  CollectPanelIds(node->first.get(), out);
  CollectPanelIds(node->second.get(), out);
}

void ForEachTabsNode(DockNode* node, const DockNodeVisitor& visit) {
  // Tested before the null node, so an empty visitor throws for an empty tree too.
  if (!visit) throw std::bad_function_call();
  if (!node) return;
  if (node->kind == DockNodeKind::Tabs) {
    visit(*node);
    return;
  }
  ForEachTabsNode(node->first.get(), visit);
  ForEachTabsNode(node->second.get(), visit);
}

void ForEachNode(DockNode* node, const DockNodeVisitor& visit) {
  if (!visit) throw std::bad_function_call();
  if (!node) return;
  // The children are read only after this call, so the walk follows any change the visitor makes
  // to them.
  visit(*node);
  ForEachNode(node->first.get(), visit);
  ForEachNode(node->second.get(), visit);
}

const std::wstring& ActivePanelId(const DockNode* node) {
  // Static, so the returned reference outlives the call.
  static const std::wstring kEmpty;
  if (!node || node->kind != DockNodeKind::Tabs || node->panels.empty()) return kEmpty;
  // Clamping keeps the access in range whatever `active` holds: 5 with three panels gives the last
  // one.
  return node->panels[ClampIndex(node->active, node->panels.size())];
}

bool SetActivePanel(DockNode* root, std::wstring_view id) {
  DockNode* group = FindTabsNode(root, id);
  if (!group) return false;
  // FindTabsNode has already matched the id in this group, so this search always finds it.
  const auto it = std::find(group->panels.begin(), group->panels.end(), id);
  group->active = static_cast<std::int32_t>(it - group->panels.begin());
  group->revealActive = true;
  return true;
}

bool InsertPanel(std::unique_ptr<DockNode>& root, std::wstring_view id, DockNode* target, DockZone zone) {
  // Values outside the enumeration name no side either.
  if (id.empty() || zone == DockZone::None || zone > DockZone::Center) return false;
  if (!root) {
    root = MakeTabsNode({std::wstring(id)}, 0);
    return true;
  }
  std::unique_ptr<DockNode>* slot = target ? FindNodeSlot(root, target) : &root;
  if (!slot) return false;
  DockNode& node = **slot;
  if (zone == DockZone::Center && node.kind == DockNodeKind::Tabs) {
    // The tree is not searched for the id here. MovePanel keeps ids unique by removing the panel
    // before it inserts.
    node.panels.emplace_back(id);
    node.active = static_cast<std::int32_t>(node.panels.size() - 1);
    return true;
  }
  auto group = MakeTabsNode({std::wstring(id)}, 0);
  std::unique_ptr<DockNode> old = std::move(*slot);
  // Center gets this far only when the node is a split, which has no tabs to join; the panel then
  // becomes the left half of a new horizontal split around it.
  const bool new_first = zone == DockZone::Left || zone == DockZone::Top || zone == DockZone::Center;
  const Orientation orientation =
      (zone == DockZone::Top || zone == DockZone::Bottom) ? Orientation::Vertical : Orientation::Horizontal;
  *slot = new_first ? MakeSplitNode(orientation, 0.5f, std::move(group), std::move(old))
                    : MakeSplitNode(orientation, 0.5f, std::move(old), std::move(group));
  return true;
}

bool RemovePanel(std::unique_ptr<DockNode>& root, std::wstring_view id) {
  if (!root) return false;
  DockNode& node = *root;
  if (node.kind == DockNodeKind::Split) {
    // The second subtree is tried only when the first did not hold the id, so one call removes at
    // most one panel.
    if (!RemovePanel(node.first, id) && !RemovePanel(node.second, id)) return false;
    // Runs at each split on the way back up, but changes only one that has lost a child. `node`
    // may be destroyed by this call.
    CollapseSplit(root);
    return true;
  }
  const auto it = std::find(node.panels.begin(), node.panels.end(), id);
  if (it == node.panels.end()) return false;
  const auto removed = static_cast<std::int64_t>(it - node.panels.begin());
  node.panels.erase(it);
  if (node.panels.empty()) {
    // Emptying the slot destroys the group and leaves a null child, which CollapseSplit in the
    // calling level then resolves.
    root.reset();
    return true;
  }
  // Removing the active tab, or one before it, moves the selection back by
  // one: the tab before the removed one, or the new first tab.
  const std::int64_t active = node.active < removed ? node.active : std::max<std::int64_t>(node.active - 1, 0);
  // With tabs A, B, C and C active (2), removing A gives 1, still C; removing C gives 1, which is
  // B. With A active, removing A gives 0, the new first tab B.
  node.active = ClampIndex(active, node.panels.size());
  return true;
}

bool MovePanel(std::unique_ptr<DockNode>& root, std::wstring_view id, DockNode* target, DockZone zone) {
  if (!root || zone == DockZone::None || zone > DockZone::Center) return false;
  DockNode* group = FindTabsNode(root.get(), id);
  if (!group) return false;
  // A target from outside the tree would let the removal below go through
  // and the insertion fail, losing the panel.
  if (target && !FindNodeSlot(root, target)) return false;
  if (group == target) {
    if (zone == DockZone::Center) return SetActivePanel(group, id);
    if (group->panels.size() == 1) return false;  // a lone tab cannot split its own group
  }
  // Taken before the removal, while `target` is still valid. If the target is a split of groups
  // [A] and [B] and A moves, the anchor is B; the split collapses into [B], and the insertion uses
  // that group.
  std::optional<std::wstring> anchor;
  if (target) {
    anchor = FirstOtherPanel(target, id);
    if (!anchor) return false;
  }
  // Every refusal above comes before this first change, so a rejected move leaves the tree intact.
  if (!RemovePanel(root, id)) return false;
  DockNode* new_target = nullptr;
  if (target) {
    // The old target may have collapsed or gone; the anchor's group survived.
    new_target = FindTabsNode(root.get(), *anchor);
    assert(new_target);
    if (!new_target) return false;
  }
  return InsertPanel(root, id, new_target, zone);
}

std::string_view OrientationName(Orientation orientation) {
  return orientation == Orientation::Horizontal ? "horizontal" : "vertical";
}

}  // namespace vx::ui::dock
