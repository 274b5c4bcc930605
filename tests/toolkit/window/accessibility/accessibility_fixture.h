// Shared by the automation suites: a headless desktop with the automation
// provider installed, one window and an in-process client.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/uia/client.h"
#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/element/element.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

namespace vx::ui::testing {

// A tree view of the two leaf roots "a" and "b", each labelled with its id.
inline std::shared_ptr<TreeView> TwoLeafTree() {
  auto tree = std::make_shared<TreeView>();
  std::vector<std::shared_ptr<TreeNode>> nodes;
  for (const wchar_t* id : {L"a", L"b"}) {
    nodes.push_back(std::make_shared<TreeNode>());
    nodes.back()->id = id;
    nodes.back()->text = id;
  }
  tree->SetRootNodes(nodes);
  return tree;
}

class AccessibilityFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Reset();
    SetTestMode(false);
    InstallAutomationProvider();
  }
  void TearDown() override {
    InstallAccessibilityHooks({});
    SetAutomationClockForTesting(nullptr);
  }

  // Creates the window with the content as its root.
  void Open(std::shared_ptr<Element> content) {
    window = std::make_unique<Window>();
    ASSERT_TRUE(window->Create(L"automation", 400, 300, {.secondary = true}));
    if (content) window->SetContent(std::move(content));
  }
  uia::Node Connect() {
    uia::Node root;
    EXPECT_EQ(client.Connect(window->NativeHandle(), &root), uia::S_OK);
    return root;
  }
  // Runs the window's queued messages.
  static void Pump() {
    win32::MSG message{};
    while (win32::PeekMessageW(&message, nullptr, 0, 0, win32::PM_REMOVE)) {
      win32::TranslateMessage(&message);
      win32::DispatchMessageW(&message);
    }
  }

  std::unique_ptr<Window> window;
  uia::Client client;
};

}  // namespace vx::ui::testing
