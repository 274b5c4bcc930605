// The tree view's model: construction, flattening of the forest into rows,
// expansion remembered by id, lazy children, the editing of the root list
// and the selection.
#include "toolkit/collections/tree_view.h"

#include <algorithm>
#include <cmath>

#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

// Keeps the forest in roots and its visible nodes, depth first, in rows, which is rebuilt after a
// change to the roots or to a node's expansion. Expansion lives both on the node and, by id, in
// expansionMemory, so SetRootNodes can reopen a new forest before flattening it. Selection is held
// as an id, so it survives a rebuild and its row is searched for when needed.
TreeView::TreeView() {
  SetFocusable(true);
  SetClipsChildren(true);
  SetBackgroundSelector(&Theme::SurfaceSunken);
  scrollArea.Attach(*this, Orientation::Vertical);
  scrollArea.OnValueChanged = [this](float value) {
    StopScrollAnimation();
    scrollOffset = value;
    Invalidate(kDirtyPaint);
  };
  Invalidate(kDirtyPaint);
}

TreeView::~TreeView() = default;

bool TreeView::IsExpandable(const TreeNode* node) {
  return node && (node->childrenPending || !node->children.empty());
}

void TreeView::AppendVisibleRows(const std::shared_ptr<TreeNode>& node, std::uint32_t depth) {
  // Skipping null nodes here is what lets the rest of the view dereference a row's node without a
  // check.
  if (!node) return;
  rows.push_back({node, depth});
  if (!node->expanded) return;
  // Children directly follow their parent: an expanded A with B and C, then a root D, gives A0,
  // B1, C1, D0 with depths. The Right key relies on this order.
  for (const auto& child : node->children) AppendVisibleRows(child, depth + 1);
}

void TreeView::RebuildRows() {
  ResetPointerState();
  rows.clear();
  for (const auto& root : roots) AppendVisibleRows(root, 0);
  Invalidate(kDirtyAll);
}

void TreeView::RestoreExpansion(const std::shared_ptr<TreeNode>& node) {
  if (!node) return;
  // A remembered state overrides the node's own flag; a node without an entry keeps what the owner
  // set.
  if (const auto it = expansionMemory.find(node->id); it != expansionMemory.end()) node->expanded = it->second;
  if (node->expanded && node->childrenPending) {
    // Cleared before the call, so a loader that comes back into the view does not trigger a second
    // load.
    node->childrenPending = false;
    if (onLoadChildren) onLoadChildren(node);
  }
  // Index by position: the loader may have added children just now.
  for (std::size_t i = 0; i < node->children.size(); ++i) RestoreExpansion(node->children[i]);
}

void TreeView::SetRootNodes(std::vector<std::shared_ptr<TreeNode>> newRoots) {
  ResetPointerState();
  // Loaders run here while the old roots and rows are still installed; the new forest replaces
  // them only once it is complete.
  for (std::size_t i = 0; i < newRoots.size(); ++i) RestoreExpansion(newRoots[i]);
  roots = std::move(newRoots);
  RebuildRows();
}

void TreeView::SetNodeExpanded(const std::shared_ptr<TreeNode>& node, bool expanded) {
  if (!IsExpandable(node.get()) || node->expanded == expanded) return;
  if (expanded && node->childrenPending) {
    node->childrenPending = false;
    if (onLoadChildren) onLoadChildren(node);
  }
  // Set after loading, so the single rebuild below already includes the new children.
  node->expanded = expanded;
  expansionMemory[node->id] = expanded;
  RebuildRows();
}

void TreeView::RebuildRowsKeepingScroll() {
  SyncRowHeightToTheme();
  std::wstring anchor;
  float remainder = 0;
  if (!rows.empty() && rowHeight > 0) {
    // The top row, limited to the last one if the offset lies past the end. With rows 20 high and
    // an offset of 50, k is 2 and the remainder 10; if a root is then inserted above, the anchor
    // is found at row 3 and the offset becomes 70.
    const auto k = static_cast<std::size_t>(
        std::min<double>(static_cast<double>(rows.size() - 1), std::trunc(scrollOffset / rowHeight)));
    anchor = rows[k].node->id;
    remainder = scrollOffset - static_cast<float>(k) * rowHeight;
  }
  std::wstring hovered;
  if (hoveredRow >= 0 && static_cast<std::size_t>(hoveredRow) < rows.size())
    hovered = rows[static_cast<std::size_t>(hoveredRow)].node->id;

  ResetPointerState();
  rows.clear();
  for (const auto& root : roots) AppendVisibleRows(root, 0);
  hoveredRow = -1;

  bool anchored = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::wstring& id = rows[i].node->id;
    if (!anchored && !anchor.empty() && id == anchor) {
      scrollOffset = static_cast<float>(i) * rowHeight + remainder;
      anchored = true;
    }
    if (!hovered.empty() && id == hovered) hoveredRow = static_cast<int>(i);
  }
  // If the anchor row is gone, the old offset stays and is only clamped. Clamping comes before the
  // scroll bar is told, so both hold the same value.
  ClampOffset();
  scrollArea.SetRange(static_cast<float>(static_cast<double>(rows.size()) * rowHeight), ContentBounds().height);
  scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
  Invalidate(kDirtyAll);
}

bool TreeView::InsertRootNode(std::size_t index, std::shared_ptr<TreeNode> node) {
  if (!node) return false;
  if (RowOfId(node->id) >= 0) return false;
  index = std::min(index, roots.size());
  // A root must have no parent, or the Left key would jump to the former one and SelectSibling
  // would not count the node among the roots.
  node->parent.reset();
  roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
  RebuildRowsKeepingScroll();
  return true;
}

bool TreeView::RemoveRootNode(std::wstring_view id) {
  const auto it =
      std::find_if(roots.begin(), roots.end(), [id](const std::shared_ptr<TreeNode>& r) { return r && r->id == id; });
  if (it == roots.end()) return false;
  // The id may view the removed node's own string, so it must not be read after this. selectedId
  // is left alone; if it named this node, SelectedRowIndex gives -1.
  roots.erase(it);
  RebuildRowsKeepingScroll();
  return true;
}

void TreeView::SetSelectedId(const std::wstring& id, bool notify) {
  if (id == selectedId) return;
  selectedId = id;
  Invalidate(kDirtyPaint);
  if (notify && onSelectionChanged) onSelectionChanged(selectedId);
}

int TreeView::RowOfId(const std::wstring& id) const {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].node->id == id) return static_cast<int>(i);
  return -1;
}

int TreeView::SelectedRowIndex() const { return selectedId.empty() ? -1 : RowOfId(selectedId); }

bool TreeView::SelectSibling(int direction) {
  const int current = SelectedRowIndex();
  if (rows.empty() || direction == 0 || current < 0) return false;
  const TreeRow& row = rows[static_cast<std::size_t>(current)];
  const std::shared_ptr<TreeNode> parent = row.node->parent.lock();
  std::vector<std::size_t> siblings;
  std::size_t place = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Roots match one another because their parents all lock to null; the depth test still
    // separates levels where the owner left parents unset.
    if (rows[i].depth != row.depth || rows[i].node->parent.lock() != parent) continue;
    if (i == static_cast<std::size_t>(current)) place = siblings.size();
    siblings.push_back(i);
  }
  const std::size_t n = siblings.size();
  if (n < 2) return false;
  // Adding n - 1 steps back without going below zero: with siblings at rows 1, 4 and 5 and the
  // first selected, (0 + 3 - 1) % 3 picks row 5.
  const std::size_t target = siblings[direction > 0 ? (place + 1) % n : (place + n - 1) % n];
  SyncRowHeightToTheme();
  StopScrollAnimation();
  SetSelectedId(rows[target].node->id, true);
  PlainReveal(static_cast<int>(target));
  Invalidate(kDirtyPaint);
  return true;
}

}  // namespace vx::ui
