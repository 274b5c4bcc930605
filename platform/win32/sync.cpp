// Kernel objects on Linux descriptors: events on eventfd, waitable timers on
// timerfd; the handles of shared device objects; waits for objects and for
// messages; sleeping and the tick count.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/win32/internal.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

namespace {

// One event or timer, or a device object shared by handle. A wait holds its
// own reference, so the descriptor stays open until CloseHandle and every
// wait that resolved the handle before it are done: its number cannot pass to
// another file meanwhile. Shared objects and wait sources have no descriptor
// (fd -1).
struct Object {
  enum class Kind { Event, Timer, Shared, Source };
  Object(Kind kind_, int fd_, bool manual_reset_) : kind(kind_), fd(fd_), manual_reset(manual_reset_) {}
  Object(std::uint32_t type, std::shared_ptr<void> object)
      : kind(Kind::Shared), fd(-1), manual_reset(false), shared_type(type), shared(std::move(object)) {}
  explicit Object(std::shared_ptr<WaitSource> source_)
      : kind(Kind::Source), fd(-1), manual_reset(false), source(std::move(source_)) {}
  ~Object() {
    if (fd >= 0) close(fd);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const Kind kind;
  const int fd;
  const bool manual_reset;
  const std::uint32_t shared_type = 0;
  const std::shared_ptr<void> shared;
  const std::shared_ptr<WaitSource> source;
};
using ObjectRef = std::shared_ptr<const Object>;

std::mutex g_objects_mu;
std::unordered_map<HANDLE, ObjectRef> g_objects;
std::uintptr_t g_next_object = 0x30000;

// Every look at a signal that may take it, and every taking, holds this lock,
// so that no two takers see the same signal of an auto-reset object (and a
// wait for all objects takes all of theirs at once). Signals are added
// without it: SetEvent, and the kernel for timers.
std::mutex g_signal_mu;

HANDLE AddObject(ObjectRef object) {
  std::lock_guard lock(g_objects_mu);
  HANDLE h = reinterpret_cast<HANDLE>(g_next_object += 4);
  g_objects[h] = std::move(object);
  return h;
}

// The object of a handle, kept alive by the reference; null for an unknown handle.
ObjectRef Lookup(HANDLE h) {
  std::lock_guard lock(g_objects_mu);
  auto it = g_objects.find(h);
  return it == g_objects.end() ? nullptr : it->second;
}

bool Signalled(const Object& o) {
  pollfd p{o.fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Clears the descriptor's count; false when it was already zero. The caller
// holds g_signal_mu.
bool Drain(const Object& o) {
  std::uint64_t value;
  return read(o.fd, &value, sizeof value) == sizeof value;
}

// Takes the signal of an object that has one: an auto-reset object loses it,
// a manual-reset one stays signalled. The caller holds g_signal_mu.
bool Take(const Object& o) { return Signalled(o) && (o.manual_reset || Drain(o)); }

// Takes the signal of the first signalled object: its index, or -1.
int TakeFirst(const std::vector<ObjectRef>& objects) {
  std::lock_guard lock(g_signal_mu);
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (Take(*objects[i])) return static_cast<int>(i);
  return -1;
}

// Takes the signals of all objects when every one is signalled.
bool TakeAll(const std::vector<ObjectRef>& objects) {
  std::lock_guard lock(g_signal_mu);
  if (!std::all_of(objects.begin(), objects.end(), [](const ObjectRef& o) { return Signalled(*o); })) return false;
  // Nothing else takes a signal while the lock is held, so each is still there.
  for (const ObjectRef& o : objects) Take(*o);
  return true;
}

HANDLE AddObject(Object::Kind kind, int fd, bool manual_reset) {
  return AddObject(std::make_shared<const Object>(kind, fd, manual_reset));
}

// Resolves handles into objects; false (ERROR_INVALID_HANDLE) for an unknown
// one or one that cannot be waited on.
bool Resolve(DWORD count, const HANDLE* handles, std::vector<ObjectRef>* out) {
  for (DWORD i = 0; i < count; ++i) {
    ObjectRef o = Lookup(handles[i]);
    if (!o || o->kind == Object::Kind::Shared || o->kind == Object::Kind::Source) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    out->push_back(std::move(o));
  }
  return true;
}

int RemainingMs(Clock::time_point deadline, DWORD timeout_ms) {
  if (timeout_ms == INFINITE) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<std::int64_t>(left, 0));
}

}  // namespace

HANDLE CreateEventW(void*, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  int fd = eventfd(initial_state ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return AddObject(Object::Kind::Event, fd, manual_reset != FALSE);
}

BOOL SetEvent(HANDLE event) {
  ObjectRef o = Lookup(event);
  if (!o || o->kind != Object::Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Signalled(*o)) return TRUE;
  std::uint64_t one = 1;
  return write(o->fd, &one, sizeof one) == sizeof one ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE event) {
  ObjectRef o = Lookup(event);
  if (!o || o->kind != Object::Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(g_signal_mu);
  Drain(*o);
  return TRUE;
}

HANDLE CreateWaitableTimerExW(void*, LPCWSTR name, DWORD flags, DWORD) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return AddObject(Object::Kind::Timer, fd, (flags & CREATE_WAITABLE_TIMER_MANUAL_RESET) != 0);
}

HANDLE CreateWaitableTimerW(void* attributes, BOOL manual_reset, LPCWSTR name) {
  return CreateWaitableTimerExW(attributes, name, manual_reset ? CREATE_WAITABLE_TIMER_MANUAL_RESET : 0,
                                TIMER_ALL_ACCESS);
}

BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period_ms, PTIMERAPCROUTINE routine, void*,
                      BOOL) {
  ObjectRef o = Lookup(timer);
  if (!o || o->kind != Object::Kind::Timer || !due || period_ms < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (routine) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::int64_t ticks = due->QuadPart;  // 100 ns units
  std::int64_t relative_ns;
  if (ticks <= 0) {
    relative_ns = -ticks * 100;
  } else {
    // Absolute: 100 ns units since 1601; 11644473600 s lie between 1601 and 1970.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t now_ticks = (static_cast<std::int64_t>(now.tv_sec) + 11644473600LL) * 10000000LL + now.tv_nsec / 100;
    relative_ns = std::max<std::int64_t>(ticks - now_ticks, 0) * 100;
  }
  relative_ns = std::max<std::int64_t>(relative_ns, 1);  // 0 would disarm the timer
  itimerspec setting{};
  setting.it_value.tv_sec = static_cast<time_t>(relative_ns / 1000000000LL);
  setting.it_value.tv_nsec = static_cast<long>(relative_ns % 1000000000LL);
  setting.it_interval.tv_sec = period_ms / 1000;
  setting.it_interval.tv_nsec = static_cast<long>(period_ms % 1000) * 1000000L;
  // Setting a timer clears its signal, as the descriptor's count restarts.
  std::lock_guard lock(g_signal_mu);
  Drain(*o);
  return timerfd_settime(o->fd, 0, &setting, nullptr) == 0 ? TRUE : FALSE;
}

BOOL CancelWaitableTimer(HANDLE timer) {
  ObjectRef o = Lookup(timer);
  if (!o || o->kind != Object::Kind::Timer) return FALSE;
  itimerspec setting{};
  return timerfd_settime(o->fd, 0, &setting, nullptr) == 0 ? TRUE : FALSE;
}

HANDLE CreateSharedObjectHandle(std::uint32_t type, std::shared_ptr<void> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return AddObject(std::make_shared<const Object>(type, std::move(object)));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

std::shared_ptr<void> OpenSharedObjectHandle(HANDLE handle, std::uint32_t type) {
  ObjectRef o = Lookup(handle);
  if (!o || o->kind != Object::Kind::Shared || o->shared_type != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o->shared;
}

HANDLE CreateWaitSourceHandle(std::shared_ptr<WaitSource> source) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return AddObject(std::make_shared<const Object>(std::move(source)));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL CloseHandle(HANDLE handle) {
  ObjectRef closed;  // the descriptor closes here at the earliest, outside the lock
  std::lock_guard lock(g_objects_mu);
  auto it = g_objects.find(handle);
  if (it == g_objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  closed = std::move(it->second);
  g_objects.erase(it);
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  std::vector<ObjectRef> objects;
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles || !Resolve(count, handles, &objects))
    return WAIT_FAILED;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms == INFINITE ? 0 : timeout_ms);
  for (;;) {
    // A waiter that another one beat to the signal waits on for the time left.
    if (wait_all) {
      if (TakeAll(objects)) return WAIT_OBJECT_0;
    } else if (int i = TakeFirst(objects); i >= 0) {
      return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    }
    int left = RemainingMs(deadline, timeout_ms);
    if (left == 0) return WAIT_TIMEOUT;
    std::vector<pollfd> polls;
    for (const ObjectRef& o : objects) polls.push_back(pollfd{o->fd, POLLIN, 0});
    // With wait_all, a signalled object keeps poll from sleeping: step instead.
    poll(polls.data(), polls.size(), wait_all ? std::min(left < 0 ? 5 : left, 5) : left);
  }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  if (ObjectRef o = Lookup(handle); o && o->kind == Object::Kind::Source) {
    return o->source->Wait(timeout_ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  return WaitForMultipleObjects(1, &handle, FALSE, timeout_ms);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD timeout_ms, BOOL /*alertable*/) {
  return WaitForSingleObject(handle, timeout_ms);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout_ms, DWORD wake_mask,
                                  DWORD flags) {
  std::vector<ObjectRef> objects;
  if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles) || !Resolve(count, handles, &objects)) return WAIT_FAILED;
  if (flags & MWMO_WAITALL) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  ThreadQueue& q = CurrentQueue();
  std::vector<int> fds;
  for (const ObjectRef& o : objects) fds.push_back(o->fd);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms == INFINITE ? 0 : timeout_ms);
  bool first = true;
  for (;;) {
    ServeSent(q);
    CurrentBackend().PumpEvents();
    if (int i = TakeFirst(objects); i >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    int timer_ms;
    {
      Lock lock(Sys().mu);
      DWORD queued = QueuedBits(q) & wake_mask;
      bool fresh = q.arrivals != q.seen;
      // Input already waiting counts only with MWMO_INPUTAVAILABLE; otherwise
      // only what arrived since the thread last looked at its queue.
      if (queued && ((first && (flags & MWMO_INPUTAVAILABLE)) || fresh || (queued & (QS_TIMER | QS_PAINT)))) {
        q.seen = q.arrivals;
        return WAIT_OBJECT_0 + count;
      }
      timer_ms = (wake_mask & QS_TIMER) ? NextTimerMs(q) : -1;
    }
    first = false;
    int left = RemainingMs(deadline, timeout_ms);
    if (left == 0) return WAIT_TIMEOUT;
    int wait = left < 0 ? timer_ms : (timer_ms < 0 ? left : std::min(left, timer_ms));
    WaitOn(q, fds.data(), static_cast<int>(fds.size()), wait);
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeout_ms, wake_mask, wait_all ? MWMO_WAITALL : 0);
}

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

DWORD GetTickCount() { return TickNow(); }

ULONGLONG GetTickCount64() {
  Lock lock(Sys().mu);
  return static_cast<ULONGLONG>(NowMs() + Sys().clock_offset_ms);
}

}  // namespace win32
