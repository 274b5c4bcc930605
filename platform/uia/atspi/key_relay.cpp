// The key relay: keys held in their threads' input while the teller asks
// the listeners.
#include "platform/uia/atspi/key_relay.h"

#include <algorithm>
#include <utility>

#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"

namespace uia::atspi {

// A key on its way to the listeners, and their answer.
struct KeyRelay::Call {
  KeyFacts key;
  win32::DWORD thread = 0;
  std::atomic<bool> consumed{false};
  std::atomic<bool> answered{false};

  // On the teller's thread (or the one ending the relay); the key's thread
  // looks at its input again.
  void Answer(bool taken) {
    consumed = taken;
    answered = true;
    win32::PostThreadMessageW(thread, win32::WM_NULL, 0, 0);
  }
};

namespace {

// The relays alive; a hold asked while its relay ends finds it gone.
std::mutex g_relays_mutex;
std::vector<const KeyRelay*> g_relays;

// Brings the thread back to its input at the bound (once).
void CALLBACK_KeyBound(win32::HWND, win32::UINT, win32::UINT_PTR timer, win32::DWORD) {
  win32::KillTimer(nullptr, timer);
}

bool Passed(win32::DWORD deadline) { return static_cast<std::int32_t>(win32::GetTickCount() - deadline) >= 0; }

}  // namespace

KeyRelay::KeyRelay(Hooks hooks, win32::DWORD bound_ms) : hooks_(std::move(hooks)), bound_ms_(bound_ms) {
  std::lock_guard lock(g_relays_mutex);
  g_relays.push_back(this);
}

KeyRelay::~KeyRelay() {
  End();
  Release();
  std::lock_guard lock(g_relays_mutex);
  std::erase(g_relays, this);
}

bool KeyRelay::Hold(win32::DWORD thread) {
  std::lock_guard lock(mutex_);
  if (ended_ || !win32::SetKeyHold(thread, &KeyRelay::Ask, this)) return false;
  threads_.push_back(thread);
  return true;
}

void KeyRelay::Start() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

void KeyRelay::Release() {
  std::vector<win32::DWORD> held;
  {
    std::lock_guard lock(mutex_);
    held = std::exchange(threads_, {});
  }
  for (win32::DWORD thread : held) win32::SetKeyHold(thread, nullptr, nullptr);
}

void KeyRelay::End() {
  std::deque<std::shared_ptr<Call>> left;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    left = std::exchange(calls_, {});
    scheduled_ = false;
  }
  for (auto& call : left) call->Answer(false);
}

std::size_t KeyRelay::Holds() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

std::size_t KeyRelay::Waiting() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

std::shared_ptr<KeyRelay::Call> KeyRelay::Queue(KeyFacts key) {
  auto call = std::make_shared<Call>();
  call->key = std::move(key);
  call->thread = win32::GetCurrentThreadId();
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    if (!started_ || ended_) return nullptr;
    calls_.push_back(call);
    schedule = !std::exchange(scheduled_, true);
  }
  if (schedule && hooks_.schedule) hooks_.schedule();
  return call;
}

void KeyRelay::Tell(const std::function<bool(const KeyFacts&)>& tell) {
  if (telling_) return;
  telling_ = true;
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lock(mutex_);
      if (calls_.empty()) {
        scheduled_ = false;
        late_ = false;
        break;
      }
      call = calls_.front();
    }
    const bool consumed = tell(call->key);
    {
      std::lock_guard lock(mutex_);
      // An ended relay has answered it already.
      if (calls_.empty() || calls_.front() != call) continue;
      calls_.pop_front();
      // Caught up as the last key leaves the queue, not on the next turn of
      // the loop: a key typed in between waits for its answer again.
      if (calls_.empty()) late_ = false;
    }
    call->Answer(consumed);
  }
  telling_ = false;
}

// Runs on the held thread each time it looks at its input while a key it
// has not yet let through comes first.
win32::KeyHold KeyRelay::Ask(const win32::MSG& msg, const win32::DisplayKey* display, std::uint64_t serial,
                             void* context) {
  // The key this thread keeps waiting for its answer.
  struct Waiting {
    const KeyRelay* relay = nullptr;
    std::uint64_t serial = 0;
    std::shared_ptr<Call> call;
    win32::UINT_PTR timer = 0;
    win32::DWORD deadline = 0;

    void Clear() {
      if (timer) win32::KillTimer(nullptr, timer);
      *this = Waiting{};
    }
  };
  thread_local Waiting waiting;
  auto* relay = static_cast<KeyRelay*>(context);
  std::lock_guard live(g_relays_mutex);
  if (std::find(g_relays.begin(), g_relays.end(), relay) == g_relays.end()) return win32::KeyHold::Pass;
  if (waiting.call && waiting.relay == relay && waiting.serial == serial) {
    const bool answered = waiting.call->answered.load();
    if (!answered && !Passed(waiting.deadline)) return win32::KeyHold::Wait;
    // Too late: the program takes the key after all, and the next keys
    // without waiting until the listeners have caught up.
    if (!answered) relay->late_ = true;
    const bool consumed = answered && waiting.call->consumed.load();
    waiting.Clear();
    return consumed ? win32::KeyHold::Drop : win32::KeyHold::Pass;
  }
  // A new key (one kept before has left the input unanswered: it was let
  // through when the hold went away).
  waiting.Clear();
  KeyFacts key;
  if (!KeyFactsOf(msg, display, &key)) return win32::KeyHold::Pass;
  {
    std::lock_guard lock(relay->mutex_);
    if (!relay->started_ || relay->ended_) return win32::KeyHold::Pass;
  }
  if (relay->hooks_.before) relay->hooks_.before();
  std::shared_ptr<Call> call = relay->Queue(std::move(key));
  if (!call || relay->late_.load()) return win32::KeyHold::Pass;
  waiting.relay = relay;
  waiting.serial = serial;
  waiting.call = std::move(call);
  waiting.deadline = win32::GetTickCount() + relay->bound_ms_;
  waiting.timer = win32::SetTimer(nullptr, 0, relay->bound_ms_, &CALLBACK_KeyBound);
  return win32::KeyHold::Wait;
}

}  // namespace uia::atspi
