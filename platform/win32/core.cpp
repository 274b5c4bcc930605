// The process-wide state of the window-system core: the lock, the thread
// queues, window lookup and the helpers every other source file shares.
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cwctype>

#include "platform/win32/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace win32::detail {
namespace {

std::atomic<DWORD> g_next_thread{1000};
thread_local DWORD t_last_error = 0;

void ThreadEnded(DWORD id);

// Gives each thread its id and tells the core when the thread ends.
struct ThreadIdentity {
  DWORD id = g_next_thread.fetch_add(1);
  ~ThreadIdentity() { ThreadEnded(id); }
};
thread_local ThreadIdentity t_identity;

// A thread that ends takes its windows with it (no messages can reach them any
// more) and fails every send still waiting for it.
void ThreadEnded(DWORD id) {
  System& s = Sys();
  Lock lock(s.mu);
  auto it = s.threads.find(id);
  if (it == s.threads.end()) return;
  std::shared_ptr<ThreadQueue> q = it->second;
  q->alive = false;
  for (auto& sent : q->sent) {
    sent->state = SentMessage::State::Failed;
    if (auto sender = QueueOf(sent->sender)) Wake(*sender);
  }
  q->sent.clear();
  std::vector<HWND> gone;
  for (auto& [h, w] : s.windows)
    if (w->thread == id) gone.push_back(h);
  for (HWND h : gone) {
    if (auto w = FindShared(h)) ForgetDropTarget(*w);
    s.windows.erase(h);
    std::erase(s.top_level, h);
    if (s.capture == h) s.capture = nullptr;
    if (s.foreground == h) s.foreground = nullptr;
    if (s.leave_hwnd == h) s.leave_hwnd = nullptr;
    if (s.backend) s.backend->WindowDestroyed(h);
  }
  for (auto& [h, w] : s.windows) std::erase_if(w->children, [&](HWND c) { return !s.windows.count(c); });
  if (q->wake_fd >= 0) close(q->wake_fd);
  q->wake_fd = -1;
  s.threads.erase(it);
}

}  // namespace

System& Sys() {
  // Never destroyed: threads may end after static destruction has begun.
  static System* system = new System();
  return *system;
}

DWORD CurrentThread() { return t_identity.id; }

ThreadQueue& CurrentQueue() {
  System& s = Sys();
  Lock lock(s.mu);
  DWORD id = CurrentThread();
  auto& slot = s.threads[id];
  if (!slot) {
    slot = std::make_shared<ThreadQueue>();
    slot->id = id;
    slot->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  return *slot;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
  System& s = Sys();
  Lock lock(s.mu);
  auto it = s.threads.find(thread);
  return it == s.threads.end() ? nullptr : it->second;
}

void Wake(ThreadQueue& q) {
  ++q.arrivals;
  // A thread that queues for itself is awake and looks at its queue before
  // it waits again; a readable descriptor would only end its next wait at once.
  if (q.wake_fd >= 0 && q.id != CurrentThread()) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(q.wake_fd, &one, sizeof one);
  }
}

void PostTo(ThreadQueue& q, const MSG& msg) {
  q.posted.push_back(msg);
  Wake(q);
}

void QueueInput(ThreadQueue& q, const InputEvent& event) {
  // Pointer and gesture input always names the window it is for.
  assert((event.kind == InputEvent::Kind::Key || event.target) && "pointer input without a window");
  // Pointer motion coalesces: a move replaces a move still waiting for the
  // same window, as a display's motion events do.
  if (event.kind == InputEvent::Kind::Mouse && event.raw_msg == WM_MOUSEMOVE && !q.input.empty()) {
    InputEvent& last = q.input.back();
    if (last.kind == InputEvent::Kind::Mouse && last.raw_msg == WM_MOUSEMOVE && last.target == event.target) {
      last = event;
      Wake(q);
      return;
    }
  }
  q.input.push_back(event);
  q.input.back().serial = ++q.inputs;
  Wake(q);
}

Window* Find(HWND hwnd) {
  System& s = Sys();
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return nullptr;
  return it->second.get();
}

std::shared_ptr<Window> FindShared(HWND hwnd) {
  System& s = Sys();
  Lock lock(s.mu);
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second;
}

namespace {
// A rectangle in a window's parent-client coordinates, moved to the screen.
RECT ToScreen(const Window& w, RECT r) {
  if (!w.parent) return r;
  Window* p = Find(w.parent);
  if (!p) return r;
  RECT pc = ScreenClient(*p);
  return RECT{r.left + pc.left, r.top + pc.top, r.right + pc.left, r.bottom + pc.top};
}
}  // namespace

RECT ScreenRect(const Window& w) { return ToScreen(w, w.rect); }
RECT ScreenClient(const Window& w) { return ToScreen(w, w.client); }

HWND RootOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = Find(hwnd);
  }
  return w ? hwnd : nullptr;
}

bool IsDescendantOrSelf(HWND ancestor, HWND hwnd) {
  while (hwnd) {
    if (hwnd == ancestor) return true;
    Window* w = Find(hwnd);
    if (!w) return false;
    hwnd = w->parent;
  }
  return false;
}

namespace {
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

HWND DescendAt(HWND hwnd, POINT pt) {
  Window* w = Find(hwnd);
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (!cw || !cw->visible || (cw->style & WS_DISABLED)) continue;
    if (Contains(ScreenRect(*cw), pt)) return DescendAt(c, pt);
  }
  return hwnd;
}

HWND WindowAt(POINT pt) {
  System& s = Sys();
  for (HWND h : s.top_level) {
    Window* w = Find(h);
    if (!w || !w->visible || (w->ex_style & WS_EX_TRANSPARENT)) continue;
    if (Contains(ScreenRect(*w), pt)) return DescendAt(h, pt);
  }
  return nullptr;
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = nullptr;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wparam, lparam) : DefWindowProcW(hwnd, msg, wparam, lparam);
}

LRESULT SendOrNotify(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  DWORD thread = 0;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return 0;
    thread = w->thread;
    if (thread != CurrentThread()) {
      if (auto q = QueueOf(thread)) PostTo(*q, MSG{hwnd, msg, wparam, lparam, TickNow(), Sys().cursor});
      return 0;
    }
  }
  return CallProc(hwnd, msg, wparam, lparam);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = x - L'A' + L'a';
    if (y >= L'A' && y <= L'Z') y = y - L'A' + L'a';
    if (x != y) return false;
  }
  return true;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

DWORD TickNow() {
  std::int64_t offset;
  {
    Lock lock(Sys().mu);
    offset = Sys().clock_offset_ms;
  }
  return static_cast<DWORD>(static_cast<std::uint64_t>(NowMs() + offset));
}

}  // namespace win32::detail

namespace win32 {

DWORD GetLastError() { return detail::t_last_error; }
void SetLastError(DWORD code) { detail::t_last_error = code; }

DWORD GetCurrentThreadId() { return detail::CurrentThread(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

void InstallBackend(std::unique_ptr<Backend> backend) {
  detail::System& s = detail::Sys();
  detail::Lock lock(s.mu);
  s.backend = std::move(backend);
  detail::RefreshMonitors();
}

Backend& CurrentBackend() {
  detail::System& s = detail::Sys();
  detail::Lock lock(s.mu);
  if (!s.backend) {
    s.backend = detail::MakeHeadlessBackend();
    detail::RefreshMonitors();
  }
  return *s.backend;
}

}  // namespace win32
