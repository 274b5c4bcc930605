// The dock layout tree: a binary tree of splits whose leaves are tab groups
// of panel ids, the free functions that build, copy, compare, search and edit
// it, and the layout results a dock host stores in its nodes.
//
// Trees are edited only through the functions here, which take the owning
// slot and return whether they changed the tree; a refused edit leaves the
// tree as it was. Panel ids are compared exactly (UTF-16 units,
// case-sensitive) and every search takes the first match, depth first,
// `first` before `second`. None of these functions touches an element, a
// window or the theme. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "toolkit/element/orientation.h"

namespace vx::ui::dock {

enum class DockNodeKind : std::uint32_t { Split = 0, Tabs = 1 };

// Where a panel goes relative to a node; Center joins the group as a tab.
enum class DockZone : std::uint32_t { None = 0, Left = 1, Top = 2, Right = 3, Bottom = 4, Center = 5 };

// One node: a split (two children and the share of the first) or a tab group
// (panel ids in tab order and the active index). The first seven fields are
// the layout proper; the rest are the host's layout results.
//
// Invariants the editing functions keep: a split has two children and a
// ratio in 0.05..0.95; a tab group has at least one panel and `active` lies
// in 0..panels-1; a panel id occurs at most once in a tree.
struct DockNode {
  DockNodeKind kind = DockNodeKind::Tabs;
  // Horizontal: children side by side, `first` on the left; vertical:
  // stacked, `first` on top.
  Orientation orientation = Orientation::Horizontal;
  float ratio = 0.5f;  // the share of the split's extent given to `first`
  std::unique_ptr<DockNode> first;
  std::unique_ptr<DockNode> second;
  std::vector<std::wstring> panels;
  std::int32_t active = 0;

  Rect bounds;
  Rect tabStrip;
  Rect content;   // under the strip, where the active panel is shown
  Rect splitBar;  // between the two children of a split
  std::vector<Rect> tabRects;
  float tabScroll = 0;   // horizontal scroll of the tab strip in DIPs
  Rect overflowButton;   // all zero when every tab fits
  float tabsWidth = 0;   // the summed width of all tabs
  // Cached tab widths; used only while their count equals the panel count.
  std::vector<float> tabWidths;
  // Asks the next layout to scroll the active tab into view.
  bool revealActive = true;
};

using DockNodeVisitor = std::function<void(DockNode&)>;

// A tab group without panels, every other field at its default.
std::unique_ptr<DockNode> MakeDockNode();

// A split of the two subtrees, the ratio clamped to 0.05..0.95 (a NaN ratio
// gives 0.95). With one subtree empty the result is the other one, unchanged;
// with both empty it is empty.
std::unique_ptr<DockNode> MakeSplitNode(Orientation orientation, float ratio, std::unique_ptr<DockNode> first,
                                        std::unique_ptr<DockNode> second);

// A tab group owning the ids, `active` clamped to 0..ids-1 (0 when empty).
std::unique_ptr<DockNode> MakeTabsNode(std::vector<std::wstring> ids, int active);

// A deep copy of the layout proper; the copy's layout results are the
// defaults. Empty for a null node.
std::unique_ptr<DockNode> CloneDockNode(const DockNode* node);

// Same kinds; splits with the same orientation, ratios within 0.001 and equal
// children (absent in both or equal in both); tab groups with the same ids in
// the same order and the same active index. Two null nodes are equal.
bool DockNodesEqual(const DockNode* a, const DockNode* b);

// The number of tab groups in the subtree (0 for a null node).
int CountTabsNodes(const DockNode* node);

// The first tab group holding the id, or null.
DockNode* FindTabsNode(DockNode* root, std::wstring_view id);
const DockNode* FindTabsNode(const DockNode* root, std::wstring_view id);
bool ContainsPanel(const DockNode* root, std::wstring_view id);

// The slot under `slot` (itself included) that holds `target`, or null.
std::unique_ptr<DockNode>* FindNodeSlot(std::unique_ptr<DockNode>& slot, const DockNode* target);

// The split under `node` (itself included) whose `first` or `second` is
// `child`, or null.
DockNode* FindParentSplit(DockNode* node, const DockNode* child);

// Appends the ids of every tab group of the subtree, in tab order.
void CollectPanelIds(const DockNode* node, std::vector<std::wstring>& out);

// Call `visit` for every tab group, or for every node (each before its
// subtrees). Both throw std::bad_function_call for an empty `visit`.
void ForEachTabsNode(DockNode* node, const DockNodeVisitor& visit);
void ForEachNode(DockNode* node, const DockNodeVisitor& visit);

// The active tab's id of a tab group with panels; else an empty string.
const std::wstring& ActivePanelId(const DockNode* node);

// Makes the tab holding the id active and asks for it to be revealed.
// False when the root is null or no group holds the id.
bool SetActivePanel(DockNode* root, std::wstring_view id);

// Adds the id beside `target` (the root when null) on the side the zone
// names, or as the active tab of a target tab group for Center. Into an empty
// root the id goes as a one-tab group whatever the target and zone. False
// for an empty id, zone None or a target not in the tree.
bool InsertPanel(std::unique_ptr<DockNode>& root, std::wstring_view id, DockNode* target, DockZone zone);

// Removes the id from its group; a group left empty is removed and a split
// left with one child is replaced by it. False when no group holds the id.
bool RemovePanel(std::unique_ptr<DockNode>& root, std::wstring_view id);

// Moves the panel to the zone of `target` (the root when null). The target
// is found again after the removal through its first other panel id, so a
// pointer into the tree is never used after the tree changed; any pointer the
// caller keeps may dangle afterwards. A lone tab cannot be split against its
// own group; Center on its own group only activates it.
bool MovePanel(std::unique_ptr<DockNode>& root, std::wstring_view id, DockNode* target, DockZone zone);

// "horizontal" for Horizontal, "vertical" for any other value.
std::string_view OrientationName(Orientation orientation);

}  // namespace vx::ui::dock
