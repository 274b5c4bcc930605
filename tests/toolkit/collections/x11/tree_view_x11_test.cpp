// The tree view on a real window, end to end through XTest: a click on a
// collapsed node's chevron expands it and loads its children once, and the
// Down and Right arrows move the selection and expand.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/input.h"
#include "toolkit/collections/tree_view.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

std::shared_ptr<TreeNode> TreeX11Node(const std::wstring& id) {
  auto node = std::make_shared<TreeNode>();
  node->id = id;
  node->text = id;
  return node;
}

// Two roots whose children are loaded on demand, filling the window.
class TreeViewX11 : public testing::ControlsX11Test {
 protected:
  void SetUp() override {
    ControlsX11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = std::make_shared<TreeView>();
    auto archive = TreeX11Node(L"archive");
    archive->childrenPending = true;
    auto projects = TreeX11Node(L"projects");
    projects->childrenPending = true;
    tree_->onLoadChildren = [this](const std::shared_ptr<TreeNode>& node) {
      loads_.push_back(node->id);
      for (const wchar_t* suffix : {L"-1", L"-2"}) {
        auto child = TreeX11Node(node->id + suffix);
        child->parent = node;
        node->children.push_back(child);
      }
    };
    tree_->onSelectionChanged = [this](const std::wstring& id) { told_.push_back(id); };
    tree_->SetRootNodes({archive, projects});
    Place(tree_, {0, 0, 400, 300});
    Show();
  }

  // A click far enough in time from the one before not to make a double
  // click, which the view does not take as a press.
  void ClickAfterAPause(int x, int y) {
    std::this_thread::sleep_for(std::chrono::milliseconds(win32::GetDoubleClickTime() + 100));
    ClickAt(x, y);
  }

  // The centre line of row `row` at scroll offset 0 (rows of 28).
  static int TreeRowCentre(int row) { return 28 * row + 14; }

  std::shared_ptr<TreeView> tree_;
  std::vector<std::wstring> loads_;
  std::vector<std::wstring> told_;
};

TEST_F(TreeViewX11, ClickingAChevronExpandsAndLoadsOnce) {
  ClickAt(16, TreeRowCentre(0));
  ASSERT_TRUE(PumpUntil([&] { return tree_->rows.size() == 4; }));
  EXPECT_EQ(loads_, (std::vector<std::wstring>{L"archive"}));
  EXPECT_EQ(tree_->rows[1].node->id, L"archive-1");
  EXPECT_TRUE(tree_->selectedId.empty());

  ClickAfterAPause(16, TreeRowCentre(0));
  ASSERT_TRUE(PumpUntil([&] { return tree_->rows.size() == 2; }));
  ClickAfterAPause(16, TreeRowCentre(0));
  ASSERT_TRUE(PumpUntil([&] { return tree_->rows.size() == 4; }));
  EXPECT_EQ(loads_.size(), 1u);
}

TEST_F(TreeViewX11, DownAndRightArrowsMoveAndExpand) {
  window().SetFocusedElement(tree_.get());
  Type(XK_Down);
  ASSERT_TRUE(PumpUntil([&] { return tree_->selectedId == L"archive"; }));
  Type(XK_Down);
  ASSERT_TRUE(PumpUntil([&] { return tree_->selectedId == L"projects"; }));
  Type(XK_Right);
  ASSERT_TRUE(PumpUntil([&] { return tree_->rows.size() == 4; }));
  EXPECT_EQ(loads_, (std::vector<std::wstring>{L"projects"}));
  Type(XK_Right);
  ASSERT_TRUE(PumpUntil([&] { return tree_->selectedId == L"projects-1"; }));
  EXPECT_EQ(told_, (std::vector<std::wstring>{L"archive", L"projects", L"projects-1"}));
}

}  // namespace
}  // namespace vx::ui
