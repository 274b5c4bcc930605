// The per-thread message queue: posting, sending, retrieval, translation,
// dispatch, painting and window timers.
//
// Retrieval order: messages sent from other threads are delivered first (inside
// the retrieving call), then posted messages, then WM_QUIT once posted messages
// are gone, then input, then WM_PAINT while a window of the thread is invalid,
// then WM_TIMER for a timer that is due. A send to a window of the calling
// thread calls the procedure directly; a send to another thread blocks, serving
// sends that arrive meanwhile, and fails at once when the target thread has
// ended or the window is destroyed while the send waits.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace win32 {

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Nonzero when the message was handled in time; the answer goes to *result.
// SMTO_BLOCK keeps the caller from serving other sends while it waits.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            DWORD_PTR* result);
// hwnd null: any window of the thread and thread messages; HwndConstant(-1):
// thread messages only. A range of 0..0 takes every message.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// 0 for WM_QUIT, -1 for an invalid window filter, else nonzero.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL WaitMessage();
// Key messages post their characters (WM_CHAR, WM_SYSCHAR, WM_DEADCHAR,
// WM_SYSDEADCHAR) by the keyboard layout and the key state of the thread.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
LONG GetMessageTime();
DWORD GetMessagePos();
// QS_* bits of what is queued (high word: what arrived since the last call).
DWORD GetQueueStatus(UINT flags);
BOOL InSendMessage();

// ---- Painting ----
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window is invalid.
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// ---- Window timers ----
// Intervals below 10 ms count as 10 ms. A null window makes a thread timer
// whose id the layer chooses.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Hooks ----
// WH_GETMESSAGE only: the procedure runs on the hooked thread each time a
// message is taken out of its queue (GetMessageW, PeekMessageW), with
// HC_ACTION, PM_REMOVE or PM_NOREMOVE and the MSG (which it may change),
// before the caller sees it. `thread` 0 hooks every thread. The layer calls
// every hook of a thread itself, newest first; CallNextHookEx answers 0. Null
// with ERROR_INVALID_PARAMETER for another hook id or a null procedure.
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE instance, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// ---- Holding key input back (no Windows counterpart) ----
// What a key hold answers for the key at the head of a thread's input.
enum class KeyHold { Pass, Drop, Wait };
// Asked on the held thread, outside the layer's lock, whenever the thread
// looks at its input (GetMessageW, PeekMessageW, whatever their filters)
// while a key message is the first input waiting that it has not yet let
// through: `key` as the thread would take it, `display` the display's
// description of it (null when it gave none), `serial` the key's place in
// the thread's input (the same at each ask for it). Pass lets the key
// through, Drop takes it out unseen (the key state still follows it), Wait
// keeps it and every input behind it waiting and unseen (as input that has
// not yet arrived) until the next look: the thread goes on with its other
// messages, and a message posted to it makes it look again.
struct DisplayKey;
using KeyHoldProc = KeyHold (*)(const MSG& key, const DisplayKey* display, std::uint64_t serial, void* context);
// Sets the hold of a thread's key input (a null procedure removes it).
BOOL SetKeyHold(DWORD thread, KeyHoldProc proc, void* context);

// ---- Threads ----
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Accepted and ignored: every thread has its own input state here.
BOOL AttachThreadInput(DWORD attach, DWORD attach_to, BOOL attach_flag);

}  // namespace win32
