// An automation client against a fixture's window on the X server: the
// client runs on a second thread while the test's thread keeps taking the
// window's messages, which is where every provider call runs. The provider
// is installed for the client's run only.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/uia/client.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"

namespace vx::ui::testing {

// Connects to the window and runs `body` with the client and the root on a
// second thread; `pump` serves the window's thread once per call until the
// body ends.
template <typename Pump>
void RunAutomationClient(Window& window, Pump pump,
                         const std::function<void(uia::Client&, const uia::Node&)>& body) {
  InstallAutomationProvider();
  std::atomic<bool> done{false};
  const win32::HWND hwnd = window.NativeHandle();
  std::thread client_thread([&] {
    uia::Client client;
    uia::Node root;
    const uia::HRESULT connected = client.Connect(hwnd, &root);
    EXPECT_EQ(connected, uia::S_OK);
    if (connected == uia::S_OK) body(client, root);
    done = true;
  });
  // Served until it ends: a client whose call is not taken waits for it, so
  // stopping after a count of pumps (quick ones on a busy machine) would
  // leave the join waiting for ever. A run past the limit is a failure; the
  // pumping goes on so the client can still end.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool late = false;
  while (!done) {
    pump();
    if (!late && std::chrono::steady_clock::now() > limit) {
      late = true;
      ADD_FAILURE() << "the automation client ran for over 60 s";
    }
  }
  client_thread.join();
  InstallAccessibilityHooks({});
}

// The node with an automation id, found from the root.
inline uia::Node FindAutomationNode(uia::Client& client, const uia::Node& root, std::wstring_view id) {
  uia::Node node;
  EXPECT_EQ(client.FindByAutomationId(root, id, &node), uia::S_OK) << "no element with this id";
  return node;
}

}  // namespace vx::ui::testing
