// Clients on other threads: their calls run on the window's thread, and a
// window destroyed between calls answers as gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/uia/client.h"
#include "platform/win32/queue.h"
#include "tests/toolkit/window/accessibility/accessibility_fixture.h"
#include "toolkit/element/element.h"
#include "toolkit/window/accessibility/automation_adapters.h"

namespace vx::ui {
namespace {

using testing::AccessibilityFixture;

// Posted to the window's thread by a client thread: ready once it has tried to connect, done as
// its last act. ServeUntil waits for one of them by number.
constexpr win32::UINT kClientReady = win32::WM_APP + 101;
constexpr win32::UINT kClientDone = win32::WM_APP + 102;

// An element that notes the thread its action ran on.
class ThreadNotingControl : public Element, public AccessibleControl {
 public:
  int AutomationRole() const override { return kRoleButton; }
  std::optional<std::wstring> AutomationValue() const override { return std::nullopt; }
  std::optional<bool> AutomationToggleState() const override { return std::nullopt; }
  std::optional<bool> AutomationIsSelected() const override { return std::nullopt; }
  std::wstring AutomationAcceleratorKey() const override { return {}; }
  bool AutomationInvoke() override {
    // Written on whichever thread runs the action, so it tells a marshalled call from one made
    // directly on the client's thread.
    invoked_on = std::this_thread::get_id();
    return true;
  }
  std::thread::id invoked_on;
};

class AccessibilityThreadTest : public AccessibilityFixture {
 protected:
  // Serves sent calls until the client thread posts `until`.
  static void ServeUntil(win32::UINT until) {
    win32::MSG message{};
    // Calls sent from other threads are delivered while GetMessageW waits. A result of 0 (WM_QUIT)
    // or -1 (an error) also ends the loop, so the caller's own checks must decide the outcome.
    while (win32::GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == until) return;
      win32::TranslateMessage(&message);
      win32::DispatchMessageW(&message);
    }
  }
};

TEST_F(AccessibilityThreadTest, CallsFromAnotherThreadRunOnTheWindowsThread) {
  auto target = std::make_shared<ThreadNotingControl>();
  target->SetName(L"target");
  auto content = std::make_shared<Element>();
  content->AddChild(target);
  Open(content);
  win32::HWND hwnd = window->NativeHandle();
  win32::DWORD window_thread = win32::GetCurrentThreadId();
  // Both start as failures, so a client that never connects cannot pass.
  uia::HRESULT found = win32::E_FAIL, invoked = win32::E_FAIL;
  std::thread client_thread([&] {
    uia::Client remote;
    uia::Node root, node;
    if (remote.Connect(hwnd, &root) == uia::S_OK) found = remote.FindByAutomationId(root, L"target", &node);
    invoked = remote.Invoke(node);
    win32::PostThreadMessageW(window_thread, kClientDone, 0, 0);
  });
  // Serving must come before the join: the client's calls need this thread, and joining first
  // would leave each waiting for the other.
  ServeUntil(kClientDone);
  client_thread.join();
  EXPECT_EQ(found, uia::S_OK);
  EXPECT_EQ(invoked, uia::S_OK);
  EXPECT_EQ(target->invoked_on, std::this_thread::get_id());
}

TEST_F(AccessibilityThreadTest, AWindowDestroyedBetweenCallsAnswersAsGone) {
  auto content = std::make_shared<Element>();
  content->SetName(L"content");
  Open(content);
  win32::HWND hwnd = window->NativeHandle();
  win32::DWORD window_thread = win32::GetCurrentThreadId();
  uia::HRESULT last = uia::S_OK;
  std::thread client_thread([&] {
    uia::Client remote;
    uia::Node root;
    // If connecting fails, the loop below is skipped and that error is what the test sees. Ready
    // is posted either way, so the window's thread does not hang.
    last = remote.Connect(hwnd, &root);
    win32::PostThreadMessageW(window_thread, kClientReady, 0, 0);
    // Polls until the first call that fails, so `last` ends as the answer given once the window is
    // gone.
    std::wstring id;
    while (last == uia::S_OK) last = remote.AutomationId(root, &id);
    win32::PostThreadMessageW(window_thread, kClientDone, 0, 0);
  });
  ServeUntil(kClientReady);
  // Destroyed on its own thread while the client is still polling. Serving goes on afterwards so
  // that a call already under way gets its answer.
  window.reset();
  ServeUntil(kClientDone);
  client_thread.join();
  // Read after the join, since the client thread writes `last` without a lock.
  EXPECT_EQ(last, uia::UIA_E_ELEMENTNOTAVAILABLE);
}

}  // namespace
}  // namespace vx::ui
