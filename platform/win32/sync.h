// Kernel objects and waits: events and waitable timers (on eventfd and
// timerfd), the handles of objects that devices share, waiting for objects and
// for messages, sleeping and the tick count.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/types.h"

namespace win32 {

constexpr DWORD CREATE_WAITABLE_TIMER_MANUAL_RESET = 0x00000001;
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD TIMER_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD TIMER_ALL_ACCESS = 0x001F0003;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

using PTIMERAPCROUTINE = void (*)(void*, DWORD, DWORD);

HANDLE CreateEventW(void* attributes, BOOL manual_reset, BOOL initial_state, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Timers are auto-reset unless made with manual reset; the high-resolution
// flag is accepted (every timer here has nanosecond resolution).
HANDLE CreateWaitableTimerW(void* attributes, BOOL manual_reset, LPCWSTR name);
HANDLE CreateWaitableTimerExW(void* attributes, LPCWSTR name, DWORD flags, DWORD access);
// due: negative, a relative time in 100 ns units; positive, an absolute time
// in 100 ns units since 1601-01-01 UTC. period: milliseconds, 0 for one shot.
// Completion routines are not supported (the call fails with one).
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period_ms, PTIMERAPCROUTINE routine,
                      void* routine_arg, BOOL resume);
BOOL CancelWaitableTimer(HANDLE timer);

// Handles of objects that devices share (the NT handles of shared textures
// and fences). The table keeps a reference to the object until CloseHandle;
// type tells the layer that made it which of its objects a handle names.
// Such handles cannot be waited on. Null when the table cannot grow.
HANDLE CreateSharedObjectHandle(std::uint32_t type, std::shared_ptr<void> object);
// The object behind a shared-object handle of that type; null for a closed,
// unknown or other handle (ERROR_INVALID_HANDLE).
std::shared_ptr<void> OpenSharedObjectHandle(HANDLE handle, std::uint32_t type);

// An object whose waits its maker answers (a swap chain's frame-latency
// object): Wait blocks for at most timeout_ms and says whether the object is
// signalled. Such a handle is waited on alone (WaitForSingleObject and
// WaitForSingleObjectEx); a wait for several objects, or for messages, that
// names it fails with ERROR_INVALID_HANDLE.
class WaitSource {
 public:
  virtual ~WaitSource() = default;
  virtual bool Wait(DWORD timeout_ms) = 0;
};
// A handle that keeps `source` alive until CloseHandle; null on failure.
HANDLE CreateWaitSourceHandle(std::shared_ptr<WaitSource> source);

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
// Alertable waits are not supported: the flag is ignored.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD timeout_ms, BOOL alertable);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);
// Answers WAIT_OBJECT_0 + i for a signalled handle, WAIT_OBJECT_0 + count when
// input of the wake mask arrived (or, with MWMO_INPUTAVAILABLE, is already
// queued), WAIT_TIMEOUT or WAIT_FAILED. Sends from other threads are served
// while waiting.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout_ms, DWORD wake_mask,
                                  DWORD flags);
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask);

void Sleep(DWORD ms);
// Milliseconds of the steady clock (wrapping at 2^32), plus any time the
// headless backend's clock has been advanced by.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

}  // namespace win32
