// The per-thread message queue: posting, sending across threads, retrieval in
// order (sent, posted, quit, input, paint, timer), translation, dispatch,
// invalidation and painting, and window timers.
//
// Sections:
//   Filters, key state and mouse input
//   Taking messages in order
//   Sending across threads and waiting
//   Posting, sending and retrieval
//   Translation and dispatch
//   Painting
//   Window timers
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/input.h"
#include "platform/win32/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

// ---- Filters, key state and mouse input ----

namespace {

// Gives each thread a Win32 message loop built on poll. GetMessageW and PeekMessageW pump the
// backend and call Retrieve, which runs waiting sends and then looks for a message that passes the
// filters; when none does, GetMessageW sleeps in WaitOn until a descriptor or the next timer ends
// the wait. Queues and windows shared between threads are guarded by Sys().mu. Window procedures,
// hooks and the key hold run with that lock released, so state read before such a call must be
// looked up again. Paint and timer messages are built on demand from a window's invalid flag and a
// timer's due time.
HWND const kThreadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Window timers run on the tick clock: the steady clock moved by the headless
// backend's AdvanceClock, so that tests step timers without waiting. Called
// under the lock.
Clock::time_point TimerNow() { return Clock::now() + std::chrono::milliseconds(Sys().clock_offset_ms); }

// Two zero bounds mean no filter. Otherwise both ends belong to the range, so equal bounds select
// a single message.
bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND filter, HWND hwnd) {
  if (!filter) return true;
  // This filter value selects messages that belong to the thread and carry a null window. It must
  // be tested before the descendant check, because it is a marker and not the handle of a window.
  if (filter == kThreadOnly) return hwnd == nullptr;
  return hwnd && IsDescendantOrSelf(filter, hwnd);
}

void DrainWake(ThreadQueue& q) {
  std::uint64_t value;
  // The loop ends at the first read that yields fewer than eight bytes. The descriptor must
  // therefore be non-blocking, or the read after the last value would hang the thread.
  while (q.wake_fd >= 0 && read(q.wake_fd, &value, sizeof value) == sizeof value) {
  }
}

void SetKeyDown(ThreadQueue& q, int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  if (down) {
    // Bit 0x80 means held down and bit 0x01 is the toggle. From 0, a press gives 0x81, an
    // auto-repeat leaves it at 0x81, the release gives 0x01 and the next press 0x80. Without the
    // test, auto-repeat would keep flipping the toggle.
    if (!(q.keys[vk] & 0x80)) q.keys[vk] ^= 0x01;  // toggle on each press
    q.keys[vk] |= 0x80;
  } else {
    q.keys[vk] &= ~0x80;
  }
}

// Keeps the generic Shift, Ctrl and Alt entries in step with the sided ones.
void UpdateKeyState(ThreadQueue& q, int sided_vk, bool down) {
  SetKeyDown(q, sided_vk, down);
  auto generic = [&](int vk, int left, int right) {
    // The generic key is down while either side is. If both Shift keys are held and the left one
    // is released, VK_SHIFT stays down until the right one goes up too. Only the down bit is
    // copied, so the generic entry's toggle bit does not change here.
    bool any = (q.keys[left] & 0x80) || (q.keys[right] & 0x80);
    if (any) q.keys[vk] |= 0x80;
    else q.keys[vk] &= ~0x80;
  };
  switch (sided_vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      generic(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
      break;
    case VK_LCONTROL:
    case VK_RCONTROL:
      generic(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
      break;
    case VK_LMENU:
    case VK_RMENU:
      generic(VK_MENU, VK_LMENU, VK_RMENU);
      break;
    default:
      break;
  }
}

UINT NonClientFor(UINT msg) {
  if (msg == WM_MOUSEMOVE) return WM_NCMOUSEMOVE;
  // Client and non-client button codes run in the same order, so a fixed offset converts them:
  // WM_RBUTTONUP (0x205) becomes 0x205 - 0x201 + 0xA1 = 0xA5, which is WM_NCRBUTTONUP.
  if (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) return msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
  return msg;
}

bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_XBUTTONDOWN;
}

int ButtonKey(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return VK_MBUTTON;
    default:
      // Zero stands for messages with no key entry here, such as moves and wheel turns. SetKeyDown
      // ignores it, so callers may pass the result on unchecked.
      return 0;
  }
}

// Decides what a mouse event becomes: asks the window for its hit-test code
// (unless the window holds the capture), chooses a client or non-client
// message and synthesises double clicks from the double-click time and
// rectangle. Called without the lock, on the receiving thread.
bool Cook(ThreadQueue& q, std::size_t index) {
  InputEvent e;
  {
    Lock lock(Sys().mu);
    e = q.input[index];
  }
  if (!IsWindow(e.target)) return false;
  LRESULT hit = HTCLIENT;
  bool wheel = e.raw_msg == WM_MOUSEWHEEL || e.raw_msg == WM_MOUSEHWHEEL;
  if (!e.captured) hit = SendMessageW(e.target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y));
  Lock lock(Sys().mu);
  Window* w = Find(e.target);
  // The hit test ran the window procedure without the lock, which may have destroyed the window or
  // changed the input queue. The window and the slot are checked again before anything is written
  // to them.
  if (!w || index >= q.input.size() || q.input[index].target != e.target) return false;
  MSG m{e.target, e.raw_msg, e.wparam, 0, e.time, e.pt};
  bool client = e.captured || hit == HTCLIENT;
  if (wheel) {
    m.lParam = MAKELPARAM(e.pt.x, e.pt.y);
  } else if (client) {
    RECT c = ScreenClient(*w);
    // Client messages carry positions relative to the client area. During a capture the pointer
    // may lie outside it: with c.left at 100 and the pointer at 90, x becomes -10, so receivers
    // have to read the halves as signed 16-bit values.
    m.lParam = MAKELPARAM(e.pt.x - c.left, e.pt.y - c.top);
  } else {
    m.message = NonClientFor(e.raw_msg);
    m.wParam = static_cast<WPARAM>(hit);
    m.lParam = MAKELPARAM(e.pt.x, e.pt.y);
  }
  // In the client area a double click needs the CS_DBLCLKS class style; outside it, the style does
  // not matter. Without the style a second quick press stays an ordinary press.
  if (IsButtonDown(e.raw_msg) && (!client || (w->cls->style & CS_DBLCLKS))) {
    int half_x = GetSystemMetrics(SM_CXDOUBLECLK) / 2, half_y = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    bool same = q.click_valid && q.click_hwnd == e.target && q.click_msg == e.raw_msg &&
                e.time - q.click_time <= GetDoubleClickTime() && std::abs(e.pt.x - q.click_pt.x) <= half_x &&
                std::abs(e.pt.y - q.click_pt.y) <= half_y;
    if (same) {
      m.message += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK, also for the non-client codes
      // Forgetting the click makes a third quick press start a new pair, so three presses give
      // down, double click, down and not two double clicks in a row.
      q.click_valid = false;
    } else {
      q.click_valid = true;
      q.click_hwnd = e.target;
      q.click_msg = e.raw_msg;
      q.click_time = e.time;
      q.click_pt = e.pt;
    }
  }
  InputEvent& slot = q.input[index];
  // The event stays in the queue with its finished message stored beside it. TakeInput finds it
  // cooked on its next pass and applies the filters to this message, whose code may differ from
  // the raw one.
  slot.cooked = true;
  slot.cooked_msg = m;
  slot.hit = hit;
  return true;
}

// ---- Taking messages in order ----

// The window a key event goes to: the focus window, else the active window.
HWND KeyTarget(ThreadQueue& q) { return q.focus ? q.focus : q.active; }

// Retry means that the queue changed or the lock was released without a message to return.
// Retrieve then starts over from the sent messages, because a window procedure may meanwhile have
// posted, sent or destroyed something. None lets it go on to painting and timers.
enum class Found { None, Message, Retry };

// One attempt to take an input event out of the queue. Runs the side effects
// of removal (key state, WM_SETCURSOR, WM_MOUSEACTIVATE) without the lock.
Found TakeInput(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  Lock lock(Sys().mu);
  for (std::size_t i = 0; i < q.input.size(); ++i) {
    InputEvent& e = q.input[i];
    if (e.kind == InputEvent::Kind::GestureNotify) {
      // The event is copied because erasing it ends the life of the reference. It is sent and not
      // returned, so the filters and the remove flag have no say: even a peek uses it up.
      InputEvent copy = e;
      q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      lock.unlock();
      GESTURENOTIFYSTRUCT notify{sizeof(GESTURENOTIFYSTRUCT), 0, copy.target,
                                 POINTS{static_cast<SHORT>(copy.pt.x), static_cast<SHORT>(copy.pt.y)}, 0};
      SendMessageW(copy.target, WM_GESTURENOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
      return Found::Retry;
    }
    if (e.kind == InputEvent::Kind::Key) {
      // The target is looked up when the key is taken and not when it was queued. If handling one
      // key moves the focus, the keys already waiting behind it go to the new window.
      HWND target = KeyTarget(q);
      Window* w = Find(target);
      if (!w || !IsWindowEnabled(RootOf(target))) {
        // Nobody can take the key; it still changes the key state.
        UpdateKeyState(q, e.key_vk, e.raw_msg == WM_KEYDOWN || e.raw_msg == WM_SYSKEYDOWN);
        q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
        return Found::Retry;
      }
      MSG m{target, e.raw_msg, e.wparam, e.lparam, e.time, e.pt};
      if (q.key_hold && !e.let_through) {
        // The hold decides before the filters: until it lets the key
        // through, nothing behind it has arrived.
        const KeyHoldProc hold = q.key_hold;
        void* const context = q.key_hold_context;
        const std::uint64_t serial = e.serial;
        const DisplayKey display = e.display_key;
        const bool described = e.has_display_key;
        lock.unlock();
        const KeyHold answer = hold(m, described ? &display : nullptr, serial, context);
        Lock relock(Sys().mu);
        // The callback ran without the lock, so the index and the reference may be stale. The
        // serial finds the same event again wherever it now sits; if it is gone, the scan starts
        // afresh.
        auto it = std::find_if(q.input.begin(), q.input.end(), [&](const InputEvent& x) { return x.serial == serial; });
        if (it == q.input.end()) return Found::Retry;
        if (answer == KeyHold::Wait) {
          it->held = true;
          // Returning None stops the scan here, so no later input overtakes the waiting key.
          // Retrieve can still deliver paint and timer messages meanwhile, and the hold is asked
          // about this key again on the next retrieval.
          return Found::None;
        }
        it->held = false;
        if (answer == KeyHold::Pass) {
          // The mark keeps the next pass from asking about the same key again. That pass then
          // handles it like a key without a hold, including the filters.
          it->let_through = true;
        } else {
          UpdateKeyState(q, it->key_vk, it->raw_msg == WM_KEYDOWN || it->raw_msg == WM_SYSKEYDOWN);
          q.input.erase(it);
        }
        return Found::Retry;
      }
      // An event that fails the filter keeps its place, and later events are still tried. A
      // filtered call can thus take input out of order.
      if (!MatchesWindow(filter, target) || !InRange(m.message, lo, hi)) continue;
      *out = m;
      if (remove) {
        // The key table changes as the message is taken and not as the event arrives, so it
        // matches the messages the program has seen so far. A peek without removal leaves it
        // alone.
        UpdateKeyState(q, e.key_vk, e.raw_msg == WM_KEYDOWN || e.raw_msg == WM_SYSKEYDOWN);
        q.last_source = e.source;
        // The text is kept together with a copy of its message, so that TranslateMessage can tell
        // whether it is given this very key. A key without text clears the flag, so that the text
        // of an earlier key isn't used for it.
        q.key_text_valid = e.has_text;
        if (e.has_text) {
          q.key_text_msg = m;
          q.key_text = std::move(e.text);
        }
        q.display_key_valid = e.has_display_key;
        q.display_key_msg = m;
        q.display_key = e.display_key;
        q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return Found::Message;
    }
    if (e.kind == InputEvent::Kind::Gesture) {
      MSG m{e.target, WM_GESTURE, e.wparam, e.lparam, e.time, e.pt};
      if (!Find(e.target)) {
        q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
        return Found::Retry;
      }
      if (!MatchesWindow(filter, e.target) || !InRange(m.message, lo, hi)) continue;
      *out = m;
      if (remove) {
        q.last_source = e.source;
        q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return Found::Message;
    }
    // Mouse. A window of this thread that took the capture after the event
    // was queued (a press capturing for its release, both queued together)
    // receives it, as it would have had the event come later: the event is
    // cooked again for it.
    if (HWND capture = Sys().capture; capture && !e.captured) {
      Window* holder = Find(capture);
      if (holder && holder->thread == q.id) {
        e.target = capture;
        e.captured = true;
        e.cooked = false;
      }
    }
    Window* w = Find(e.target);
    if (!w || (Find(RootOf(e.target))->style & WS_DISABLED) || (w->style & WS_DISABLED)) {
      // A disabled window gets no input.
      SetKeyDown(q, ButtonKey(e.raw_msg), IsButtonDown(e.raw_msg));
      q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      return Found::Retry;
    }
    // Cooking sends a hit test and needs the lock released, after which the reference to the event
    // can't be relied on. Hence the Retry even on success: the next pass reads the cooked event
    // under a fresh lock.
    if (!e.cooked) {
      lock.unlock();
      if (!Cook(q, i)) {
        Lock relock(Sys().mu);
        if (i < q.input.size() && !q.input[i].cooked) q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return Found::Retry;
    }
    MSG m = e.cooked_msg;
    if (!MatchesWindow(filter, m.hwnd) || !InRange(m.message, lo, hi)) continue;
    *out = m;
    if (!remove) return Found::Message;
    InputEvent taken = e;
    q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
    int key = ButtonKey(taken.raw_msg);
    if (key) SetKeyDown(q, key, IsButtonDown(taken.raw_msg));
    q.last_source = taken.source;
    HWND root = RootOf(taken.target);
    // Whether the window was active is recorded before the lock is released, because it decides
    // below if a press has to ask for activation.
    bool active = q.active == root;
    lock.unlock();
    bool wheel = taken.raw_msg == WM_MOUSEWHEEL || taken.raw_msg == WM_MOUSEHWHEEL;
    // These messages go out only for an event really taken, since a peek has already returned
    // above. Captured events and wheel turns skip them.
    if (!taken.captured && !wheel) {
      if (IsButtonDown(taken.raw_msg) && !active) {
        LRESULT r = SendMessageW(taken.target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                 MAKELPARAM(static_cast<int>(taken.hit), static_cast<int>(taken.raw_msg)));
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) Activate(root, WA_CLICKACTIVE);
        // The window asked for the press to be swallowed. The event is already off the queue and
        // its button is marked down, so the caller just gets the next message instead.
        if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return Found::Retry;
      }
      SendMessageW(taken.target, WM_SETCURSOR, reinterpret_cast<WPARAM>(taken.target),
                   MAKELPARAM(static_cast<int>(taken.hit), static_cast<int>(taken.raw_msg)));
    }
    return Found::Message;
  }
  return Found::None;
}

// Each pass begins with the sent messages and tries the sources in a fixed order, so a due timer
// is reported only when no other source has a message that fits. Without PM_REMOVE the chosen
// message stays and the next call can return it again.
bool Retrieve(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, UINT flags) {
  bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    ServeSent(q);
    {
      Lock lock(Sys().mu);
      // The count is stored before the scan and under the lock. Something that arrives during the
      // later steps therefore still differs from it, and WaitMessage returns at once instead of
      // sleeping past it.
      q.seen = q.arrivals;
      for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!MatchesWindow(filter, it->hwnd) || !InRange(it->message, lo, hi)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        q.last_time = out->time;
        q.last_pos = out->pt;
        return true;
      }
      // Quitting is a flag and not a queue entry. It is looked at only after the posted messages,
      // so those that pass the filter come out first, even ones posted after PostQuitMessage.
      if (q.quit && (!filter || filter == kThreadOnly) && InRange(WM_QUIT, lo, hi)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, TickNow(), Sys().cursor};
        if (remove) q.quit = false;
        return true;
      }
    }
    Found found = TakeInput(q, out, filter, lo, hi, remove);
    if (found == Found::Retry) continue;
    Lock lock(Sys().mu);
    if (found == Found::Message) {
      q.last_time = out->time;
      q.last_pos = out->pt;
      return true;
    }
    if (InRange(WM_PAINT, lo, hi)) {
      for (auto& [h, w] : Sys().windows) {
        // The lock stays held: the table must not change under this loop.
        if (w->thread != q.id || !w->invalid || !MatchesWindow(filter, h) || !IsWindowVisible(h)) continue;
        *out = MSG{h, WM_PAINT, 0, 0, TickNow(), Sys().cursor};
        return true;
      }
    }
    if (InRange(WM_TIMER, lo, hi)) {
      auto now = TimerNow();
      Timer* best = nullptr;
      for (Timer& t : q.timers)
        if (t.due <= now && MatchesWindow(filter, t.hwnd) && (!best || t.due < best->due)) best = &t;
      if (best) {
        *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), TickNow(), Sys().cursor};
        // The next due time counts from now and not from the missed one, so late ticks merge. A
        // 100 ms timer first looked at 350 ms after it was set gives one message, and the next is
        // due 100 ms later.
        if (remove) best->due = now + std::chrono::milliseconds(best->elapse);
        q.last_time = out->time;
        return true;
      }
    }
    return false;
  }
}

// ---- Sending across threads and waiting ----

bool SendInternal(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, DWORD timeout_ms,
                  LRESULT* result) {
  // Stays null when the window belongs to the calling thread. The procedure is then called
  // directly and timeout_ms plays no part. Otherwise the message object is shared by both threads,
  // so it outlives whichever lets go of it first.
  std::shared_ptr<ThreadQueue> target;
  auto sent = std::make_shared<SentMessage>();
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if (w->thread != CurrentThread()) {
      target = QueueOf(w->thread);
      if (!target || !target->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
      }
      sent->hwnd = hwnd;
      sent->msg = msg;
      sent->wparam = wparam;
      sent->lparam = lparam;
      sent->sender = CurrentThread();
      target->sent.push_back(sent);
      Wake(*target);
    }
  }
  if (!target) {
    *result = CallProc(hwnd, msg, wparam, lparam);
    return true;
  }
  ThreadQueue& me = CurrentQueue();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms == INFINITE ? 0 : timeout_ms);
  for (;;) {
    {
      Lock lock(Sys().mu);
      // Done is tested before the failure cases. A window that destroys itself while handling the
      // message, or an answer that arrives right at the deadline, still yields its result.
      if (sent->state == SentMessage::State::Done) {
        *result = sent->result;
        return true;
      }
      bool gone = sent->state == SentMessage::State::Failed || !Find(hwnd) || !target->alive;
      bool late = timeout_ms != INFINITE && Clock::now() >= deadline;
      if (gone || late) {
        // Taking the message off the list keeps the receiver from starting it later. If it is
        // already running it can't be stopped; the Failed state then tells ServeSent to drop the
        // result.
        std::erase(target->sent, sent);
        sent->state = SentMessage::State::Failed;
        SetLastError(gone ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TIMEOUT);
        return false;
      }
    }
    // While waiting, this thread answers messages sent to it. Without this, two threads sending to
    // each other would both wait forever. SMTO_BLOCK turns it off at the caller's wish.
    if (!(flags & SMTO_BLOCK)) ServeSent(me);
    int wait = -1;
    if (timeout_ms != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // The conversion drops fractions, so 0.6 ms left would become a wait of 0 and the loop would
      // spin until the deadline. Adding one makes that wait 1 ms.
      wait = static_cast<int>(std::max<std::int64_t>(left, 0)) + 1;
    }
    WaitOn(me, nullptr, 0, wait);
  }
}

}  // namespace

namespace detail {

void ServeSent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      Lock lock(Sys().mu);
      if (q.sent.empty()) return;
      sent = q.sent.front();
      // The message leaves the queue and is marked Running before the lock is released. The
      // procedure may wait in a send of its own and enter ServeSent again, and that inner call
      // must not pick up the same message.
      q.sent.pop_front();
      assert(sent->state != SentMessage::State::Running && "a send runs once");
      if (sent->state != SentMessage::State::Waiting) continue;
      sent->state = SentMessage::State::Running;
    }
    // Counts nested calls, since a procedure can serve another send while it waits. InSendMessage
    // reads this; a send within one thread goes straight to CallProc and does not count.
    ++q.sending_depth;
    LRESULT r = CallProc(sent->hwnd, sent->msg, sent->wparam, sent->lparam);
    --q.sending_depth;
    Lock lock(Sys().mu);
    // The sender may have timed out while the procedure ran and set the state to Failed. Only a
    // state still Running takes the result.
    if (sent->state == SentMessage::State::Running) {
      sent->result = r;
      sent->state = SentMessage::State::Done;
    }
    // The sender sleeps in WaitOn and must be woken to see the new state. Its queue is looked up
    // by thread id, as the thread may have ended by now.
    if (auto sender = QueueOf(sent->sender)) Wake(*sender);
  }
}

DWORD QueuedBits(ThreadQueue& q) {
  DWORD bits = 0;
  if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
  if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const InputEvent& e : q.input) {
    if (e.held) break;  // nothing from here on has arrived yet
    if (e.kind == InputEvent::Kind::Key) bits |= QS_KEY;
    else if (e.kind == InputEvent::Kind::Mouse) bits |= e.raw_msg == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
    else bits |= QS_TOUCH;
  }
  for (auto& [h, w] : Sys().windows)
    if (w->thread == q.id && w->invalid && w->visible) bits |= QS_PAINT;
  auto now = TimerNow();
  for (const Timer& t : q.timers)
    if (t.due <= now) bits |= QS_TIMER;
  return bits;
}

int NextTimerMs(ThreadQueue& q) {
  // -1 lets poll wait without a limit, and 0 means that a timer is already due. Otherwise the
  // result is rounded up: 2.4 ms gives 3, so the wait does not end just before the timer is due
  // and cause another round.
  if (q.timers.empty()) return -1;
  auto now = TimerNow();
  auto next = q.timers.front().due;
  for (const Timer& t : q.timers) next = std::min(next, t.due);
  if (next <= now) return 0;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
}

int WaitOn(ThreadQueue& q, const int* fds, int count, int timeout_ms) {
  std::vector<pollfd> polls;
  polls.push_back(pollfd{q.wake_fd, POLLIN, 0});
  int backend_fd = CurrentBackend().EventFd();
  if (backend_fd >= 0) polls.push_back(pollfd{backend_fd, POLLIN, 0});
  std::size_t first_extra = polls.size();
  for (int i = 0; i < count; ++i) polls.push_back(pollfd{fds[i], POLLIN, 0});
  int n = poll(polls.data(), polls.size(), timeout_ms);
  // -2 covers both a timeout and a failed or interrupted poll. -1 means that the wake or backend
  // descriptor ended the wait, and zero or more is the index in fds of the first one ready.
  // Callers loop and check their condition again, so a wait that ends early does no harm.
  if (n <= 0) return -2;
  if (polls[0].revents) DrainWake(q);
  for (std::size_t i = first_extra; i < polls.size(); ++i)
    if (polls[i].revents) return static_cast<int>(i - first_extra);
  return -1;
}

}  // namespace detail

// ---- Posting, sending and retrieval ----

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Lock lock(Sys().mu);
  if (!hwnd) {
    // Without a window the message goes to the calling thread's own queue. DispatchMessageW
    // ignores such messages, timer callbacks aside, so the loop itself has to act on them.
    PostTo(CurrentQueue(), MSG{nullptr, msg, wparam, lparam, TickNow(), Sys().cursor});
    return TRUE;
  }
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto q = QueueOf(w->thread);
  if (!q || !q->alive) return FALSE;
  PostTo(*q, MSG{hwnd, msg, wparam, lparam, TickNow(), Sys().cursor});
  return TRUE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam) {
  Lock lock(Sys().mu);
  auto q = QueueOf(thread_id);
  if (!q || !q->alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  PostTo(*q, MSG{nullptr, msg, wparam, lparam, TickNow(), Sys().cursor});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  Lock lock(Sys().mu);
  ThreadQueue& q = CurrentQueue();
  // A second call before the quit is taken replaces the exit code, as there is one flag and no
  // queue entry.
  q.quit = true;
  q.quit_code = exit_code;
  Wake(q);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  return SendInternal(hwnd, msg, wparam, lparam, SMTO_NORMAL, INFINITE, &result) ? result : 0;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            DWORD_PTR* result) {
  LRESULT r = 0;
  if (!SendInternal(hwnd, msg, wparam, lparam, flags, timeout_ms == INFINITE ? INFINITE - 1 : timeout_ms, &r))
    return 0;
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

namespace {

struct MessageHook {
  HOOKPROC proc = nullptr;
  DWORD thread = 0;  // 0: every thread
  std::uintptr_t id = 0;
};

std::mutex g_hooks_mutex;
std::vector<MessageHook> g_hooks;
std::uintptr_t g_next_hook = 1;

// Hands a taken message to the thread's hooks, newest first; the lock is not
// held while they run (a hook may unhook itself).
void RunMessageHooks(MSG* msg, UINT remove) {
  std::vector<HOOKPROC> procs;
  {
    std::lock_guard lock(g_hooks_mutex);
    if (g_hooks.empty()) return;
    const DWORD me = GetCurrentThreadId();
    for (auto it = g_hooks.rbegin(); it != g_hooks.rend(); ++it)
      if (it->thread == 0 || it->thread == me) procs.push_back(it->proc);
  }
  // The procedures were copied under the mutex and run from the copy, so a hook may change the
  // list without upsetting this loop. One removed by an earlier hook during this pass still runs
  // once more. Hooks get the message itself and can alter it before the caller sees it.
  for (HOOKPROC proc : procs) proc(HC_ACTION, remove & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
}

}  // namespace

BOOL SetKeyHold(DWORD thread, KeyHoldProc proc, void* context) {
  Lock lock(Sys().mu);
  auto q = QueueOf(thread);
  if (!q || !q->alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  q->key_hold = proc;
  q->key_hold_context = proc ? context : nullptr;
  // Keys held back by the previous callback count as arrived again. The wake makes a sleeping
  // thread look at its queue and put them to the new hold, or deliver them if proc is null.
  for (InputEvent& e : q->input) e.held = false;
  Wake(*q);
  return TRUE;
}

HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
  if (id != WH_GETMESSAGE || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(g_hooks_mutex);
  MessageHook hook{proc, thread, g_next_hook++};
  g_hooks.push_back(hook);
  return reinterpret_cast<HHOOK>(hook.id);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard lock(g_hooks_mutex);
  auto it = std::find_if(g_hooks.begin(), g_hooks.end(),
                         [&](const MessageHook& h) { return h.id == reinterpret_cast<std::uintptr_t>(hook); });
  if (it == g_hooks.end()) return FALSE;
  g_hooks.erase(it);
  return TRUE;
}

// RunMessageHooks already calls every matching hook in turn, so there is nothing to pass on here.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) return FALSE;
  ThreadQueue& q = CurrentQueue();
  CurrentBackend().PumpEvents();
  if (!Retrieve(q, msg, hwnd, filter_min, filter_max, remove)) return FALSE;
  RunMessageHooks(msg, remove);
  return TRUE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (!msg) return -1;
  // The thread-only marker is let through because it is not a window and IsWindow is meant for
  // real handles. A dead window is refused at once instead of being waited on.
  if (hwnd && hwnd != kThreadOnly && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ThreadQueue& q = CurrentQueue();
  for (;;) {
    CurrentBackend().PumpEvents();
    if (Retrieve(q, msg, hwnd, filter_min, filter_max, PM_REMOVE)) {
      RunMessageHooks(msg, PM_REMOVE);
      // The hooks have already run, so a hook that rewrites the message to or from WM_QUIT also
      // decides whether the loop ends.
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    int timeout;
    {
      Lock lock(Sys().mu);
      timeout = NextTimerMs(q);
    }
    WaitOn(q, nullptr, 0, timeout);
  }
}

BOOL WaitMessage() {
  ThreadQueue& q = CurrentQueue();
  for (;;) {
    ServeSent(q);
    CurrentBackend().PumpEvents();
    int timeout;
    {
      Lock lock(Sys().mu);
      // A timer coming due does not change the arrival count, so the timer and paint bits are
      // tested as well. Marking the arrivals as seen means that messages left unread don't end the
      // next wait; something newer has to arrive.
      if (q.arrivals != q.seen || (QueuedBits(q) & (QS_TIMER | QS_PAINT))) {
        q.seen = q.arrivals;
        return TRUE;
      }
      timeout = NextTimerMs(q);
    }
    WaitOn(q, nullptr, 0, timeout);
  }
}

// ---- Translation and dispatch ----

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  ThreadQueue& q = CurrentQueue();
  wchar_t chars[4];
  bool system = msg->message == WM_SYSKEYDOWN;
  Lock lock(Sys().mu);
  // A copy, because the Alt entries may be cleared for the translation while the thread's real key
  // state must keep them.
  std::array<BYTE, 256> keys = q.keys;
  if (system) {
    // Alt chooses the system message; the character is the one the key gives
    // without Alt.
    keys[VK_MENU] = keys[VK_LMENU] = keys[VK_RMENU] = 0;
  }
  // The text is used only if every compared field matches the key it came with. A message the
  // program built or changed itself is translated from the key table instead.
  if (q.key_text_valid && q.key_text_msg.hwnd == msg->hwnd && q.key_text_msg.message == msg->message &&
      q.key_text_msg.wParam == msg->wParam && q.key_text_msg.lParam == msg->lParam &&
      q.key_text_msg.time == msg->time) {
    // The display translated this key itself (its keyboard layout, dead keys
    // and input method): its characters, as they came.
    for (wchar_t c : q.key_text)
      PostTo(q, MSG{msg->hwnd, system ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), msg->lParam, msg->time,
                    msg->pt});
    return TRUE;
  }
  int n = TranslateKey(static_cast<int>(msg->wParam), keys, chars, 4, &q.dead_key, true);
  // A negative count means a dead key, such as an accent waiting for its letter. It is reported by
  // itself, and q.dead_key carries it over to the next key. A count of zero posts nothing.
  if (n < 0) {
    PostTo(q, MSG{msg->hwnd, system ? WM_SYSDEADCHAR : WM_DEADCHAR, static_cast<WPARAM>(chars[0]), msg->lParam,
                  msg->time, msg->pt});
  } else {
    for (int i = 0; i < n; ++i)
      PostTo(q, MSG{msg->hwnd, system ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(chars[i]), msg->lParam, msg->time,
                    msg->pt});
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // The callback travels in lParam, where Retrieve put it. This comes before the test for a null
  // window, because timers set without a window have no other way to run.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    Lock lock(Sys().mu);
    Window* w = Find(msg->hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A window procedure runs only on the thread that owns the window, so a message for another
    // thread's window is refused rather than run here.
    if (w->thread != CurrentThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LONG GetMessageTime() {
  Lock lock(Sys().mu);
  return static_cast<LONG>(CurrentQueue().last_time);
}

DWORD GetMessagePos() {
  Lock lock(Sys().mu);
  POINT p = CurrentQueue().last_pos;
  return static_cast<DWORD>(MAKELPARAM(p.x, p.y));
}

DWORD GetQueueStatus(UINT flags) {
  Lock lock(Sys().mu);
  ThreadQueue& q = CurrentQueue();
  DWORD now = QueuedBits(q) & flags;
  DWORD fresh = q.arrivals != q.seen ? now : 0;
  q.seen = q.arrivals;
  return (fresh << 16) | now;
}

BOOL InSendMessage() { return CurrentQueue().sending_depth > 0; }

// ---- Painting ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT full{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT r = rect ? *rect : full;
  r.left = std::max(r.left, full.left);
  r.top = std::max(r.top, full.top);
  r.right = std::min(r.right, full.right);
  r.bottom = std::min(r.bottom, full.bottom);
  if (r.right <= r.left || r.bottom <= r.top) {
    if (!rect && full.right > 0 && full.bottom > 0) return TRUE;
    if (rect) return TRUE;
    // The update rectangle is then empty, but the invalid flag is still set below, and that flag
    // is what Retrieve looks at.
    r = full;  // an empty client area still gets its paint message
  }
  if (w->invalid) {
    // One rectangle is kept per window, so separate areas grow into their bounding box:
    // (0,0,10,10) and (50,50,60,60) become (0,0,60,60), and the space between is painted as well.
    w->update.left = std::min(w->update.left, r.left);
    w->update.top = std::min(w->update.top, r.top);
    w->update.right = std::max(w->update.right, r.right);
    w->update.bottom = std::max(w->update.bottom, r.bottom);
  } else {
    w->update = r;
  }
  w->invalid = true;
  w->erase = w->erase || erase;
  if (auto q = QueueOf(w->thread)) Wake(*q);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // A single rectangle can't describe an area with a piece cut out. Validating only part of it
  // therefore changes nothing, and the whole area is painted; only a rectangle covering all of it,
  // or null, clears the flag.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                rect->bottom >= w->update.bottom)) {
    w->invalid = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->invalid ? w->update : RECT{};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (!w->invalid) return TRUE;
  }
  // Sent directly, so it runs before this call returns and ahead of whatever is queued. The lock
  // is released first because the procedure will take it again in BeginPaint.
  if (IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  bool erase;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = reinterpret_cast<HDC>(hwnd);
    paint->rcPaint = w->invalid ? w->update : RECT{};
    erase = w->erase;
    // Cleared before the erase message and the painting. An InvalidateRect made from either of
    // them then starts a new update area and brings another WM_PAINT instead of being lost.
    w->invalid = false;
    w->erase = false;
  }
  OpenPaintRecord(paint->hdc);
  paint->fErase = TRUE;
  if (erase) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint != nullptr) ClosePaintRecord(hwnd, paint->hdc);
  return TRUE;
}

// ---- Window timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  Lock lock(Sys().mu);
  ThreadQueue& q = CurrentQueue();
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->thread != q.id) {
      SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  // An interval of 0 is raised to USER_TIMER_MINIMUM. Otherwise the timer would be due again at
  // every retrieval.
  elapse_ms = std::clamp(elapse_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  if (!hwnd) {
    // A timer without a window keeps the caller's id only if such a timer already exists, which is
    // then replaced. Any other id is ignored and a new one handed out, so callers must keep the
    // returned value for KillTimer.
    bool known = id && std::any_of(q.timers.begin(), q.timers.end(),
                                   [&](const Timer& t) { return !t.hwnd && t.id == id; });
    if (!known) id = q.next_thread_timer++;
  }
  // Setting a timer with the same window and id replaces the old one, with its interval and
  // callback, and starts the wait anew. No two entries share both.
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  q.timers.push_back(Timer{hwnd, id, elapse_ms, proc, TimerNow() + std::chrono::milliseconds(elapse_ms)});
  Wake(q);
  // Zero means failure to the caller, so a window timer with id 0 reports 1. It is still stored
  // under 0, and KillTimer needs 0 to find it.
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Lock lock(Sys().mu);
  ThreadQueue& q = CurrentQueue();
  // Timer messages are made at retrieval and not queued, so once the entry is gone Retrieve
  // creates no further WM_TIMER for it.
  auto n = std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return n ? TRUE : FALSE;
}

}  // namespace win32
