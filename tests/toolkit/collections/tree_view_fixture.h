// Shared by the tree view suites: nodes built with their parent links, a
// view laid out at a chosen size (280 DIPs high shows ten rows of the test
// theme's 28), and the recording renderer and chrome painter of the
// controls suites.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/collections/tree_view.h"

namespace vx::ui::testing {

// A node labelled with its id, its children linked back to it.
inline std::shared_ptr<TreeNode> TreeNodeOf(const std::wstring& id,
                                            std::vector<std::shared_ptr<TreeNode>> children = {}) {
  auto node = std::make_shared<TreeNode>();
  node->id = id;
  node->text = id;
  node->children = std::move(children);
  for (const auto& child : node->children)
    if (child) child->parent = node;
  return node;
}

// The ids of the visible rows, top to bottom.
inline std::vector<std::wstring> RowIds(const TreeView& view) {
  std::vector<std::wstring> ids;
  for (const TreeRow& row : view.rows) ids.push_back(row.node->id);
  return ids;
}

class TreeViewTest : public ControlsTest {
 protected:
  std::shared_ptr<TreeView> MakeTree(std::vector<std::shared_ptr<TreeNode>> roots, Rect bounds = {0, 0, 300, 280}) {
    auto view = std::make_shared<TreeView>();
    view->SetRootNodes(std::move(roots));
    PlaceTree(*view, bounds);
    return view;
  }
  static void PlaceTree(TreeView& view, Rect bounds) {
    view.Measure({0, bounds.width, 0, bounds.height});
    view.Arrange(bounds);
  }
  // `count` leaf roots named "n0", "n1", ...
  static std::vector<std::shared_ptr<TreeNode>> FlatRoots(int count) {
    std::vector<std::shared_ptr<TreeNode>> roots;
    for (int i = 0; i < count; ++i) roots.push_back(TreeNodeOf(L"n" + std::to_wstring(i)));
    return roots;
  }
};

}  // namespace vx::ui::testing
