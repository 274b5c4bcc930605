// The keys of the watched threads on their way to the key listeners of the
// accessibility bus (a screen reader hears each key before the program, and
// consumes its own commands).
//
// A key press or release that a watched thread is about to take waits in the
// thread's input (win32::SetKeyHold) while the listeners are asked on the
// teller's thread, in the order the keys came; the thread goes on with its
// other messages and its frames meanwhile, and takes the key once they
// answered. A key a listener consumed never reaches the program. A key whose
// answer takes longer than the bound reaches it all the same, and so does
// every key after it (told to the listeners all the same) until the
// listeners have caught up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/uia/atspi/keys.h"
#include "platform/win32/queue.h"
#include "platform/win32/types.h"

namespace uia::atspi {

class KeyRelay {
 public:
  struct Hooks {
    // On a key's thread, before the key is asked for: tells what the
    // thread's earlier messages changed, so that the listeners hear of it
    // before the key.
    std::function<void()> before;
    // On a key's thread: the teller has keys to tell (Tell is to run on the
    // teller's thread).
    std::function<void()> schedule;
  };

  // How long a thread keeps a key waiting for the listeners' answer.
  static constexpr win32::DWORD kDefaultBoundMs = 400;

  explicit KeyRelay(Hooks hooks, win32::DWORD bound_ms = kDefaultBoundMs);
  KeyRelay(const KeyRelay&) = delete;
  KeyRelay& operator=(const KeyRelay&) = delete;
  // Lets every waiting key through and removes the holds.
  ~KeyRelay();

  // Holds the keys of a thread for the listeners; false when the thread has
  // no queue. The relay takes keys only once Start has been called.
  bool Hold(win32::DWORD thread);
  void Start();
  // Removes every hold (the keys waiting go to their threads unasked).
  void Release();
  // Takes no more keys, and answers every key not yet told as not consumed.
  void End();

  // On the teller's thread: asks `tell` (whether a listener consumed the key)
  // for each key waiting, in order, until none is left. A `tell` that runs
  // the teller's loop may call Tell again: that call returns at once, and the
  // outer one tells the keys that came meanwhile.
  void Tell(const std::function<bool(const KeyFacts&)>& tell);

  // What the relay holds (for tests and diagnostics).
  std::size_t Holds() const;
  std::size_t Waiting() const;

 private:
  struct Call;
  static win32::KeyHold Ask(const win32::MSG& key, const win32::DisplayKey* display, std::uint64_t serial,
                            void* context);
  // Queues a key for the teller; null when the relay takes no keys.
  std::shared_ptr<Call> Queue(KeyFacts key);

  const Hooks hooks_;
  const win32::DWORD bound_ms_;
  mutable std::mutex mutex_;  // guards threads_, calls_, scheduled_, started_, ended_
  std::vector<win32::DWORD> threads_;
  std::deque<std::shared_ptr<Call>> calls_;
  bool scheduled_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool telling_ = false;  // the teller's thread only
  // Set when a key's answer came too late for its thread; until the
  // listeners have caught up, keys are told without waiting.
  std::atomic<bool> late_{false};
};

}  // namespace uia::atspi
