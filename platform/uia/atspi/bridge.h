// The bridge to the desktop accessibility bus: the automation trees of the
// application's windows, served to screen readers of other processes as ATK
// objects through the bus adaptor.
//
// The bridge runs a GLib main loop on a thread of its own. Every provider
// call it makes runs on the window's thread (Client::Run), so those
// threads must keep taking messages while the bridge runs; events raised
// there are queued to the bridge's thread, never waited for. A key a
// window's thread is about to take waits in its input while the bus's key
// listeners are asked (KeyRelay); the thread goes on meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/win32/types.h"

namespace uia::atspi {

struct BridgeOptions {
  // The application's name on the bus.
  std::string application_name;
  // Start even when the environment names no bus.
  bool force = false;
};

// Whether the environment names a bus the bridge can reach: the accessibility
// bus itself or a session bus that knows where it is. Reads only the
// environment.
bool BusAddressKnown();

class Bridge {
 public:
  // Starts the bridge, listing the top-level windows of the calling thread
  // that answer the get-object message with a root. Null when no bus is
  // known (and the start is not forced) or another bridge runs.
  static std::unique_ptr<Bridge> Start(const BridgeOptions& options);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  // Stops the loop and waits for the thread, serving the calls it still
  // sends to the calling thread meanwhile. Call on a thread whose windows the
  // bridge lists (or after they are gone). A thread still held up in the
  // bus adaptor's start after two seconds (a bus that does not answer), or
  // still ending after ten, is left behind with its state, serving nothing;
  // no other bridge starts in the process after that.
  ~Bridge();

  // Lists the windows of another thread too.
  void WatchThread(win32::DWORD thread);
  // Whether the bus adaptor came up (false while starting and after a
  // failed start).
  bool Connected() const;
  // Whether the bus adaptor did not come up (no accessibility bus reachable,
  // or NO_AT_BRIDGE=1): the bridge has then removed its key hooks and ended
  // its thread; it serves nothing, and its owner may end it.
  bool Failed() const;
  // What the key path holds (for tests and diagnostics): the key holds on
  // watched threads, and the keys waiting for the listeners' answer.
  std::size_t KeyHooks() const;
  std::size_t KeysWaiting() const;

  struct State;

 private:
  explicit Bridge(std::unique_ptr<State> state);
  // Leaves the thread behind (see ~Bridge).
  void Abandon();
  std::unique_ptr<State> state_;
};

}  // namespace uia::atspi
