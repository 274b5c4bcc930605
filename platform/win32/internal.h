// Internal state of the window-system core, shared by its source files.
//
// One process-wide lock guards every table here. It is never held while a
// window procedure, a timer procedure or a COM callback runs, nor while a
// thread waits; code that calls out copies what it needs first.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/queue.h"
#include "platform/win32/types.h"

namespace win32 {
class IDropTarget;
}

namespace win32::detail {

using Clock = std::chrono::steady_clock;

struct WindowClass {
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  ATOM atom = 0;
};

struct Window {
  HWND handle = nullptr;
  DWORD thread = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  std::wstring text;
  DWORD style = 0;
  DWORD ex_style = 0;
  LONG_PTR user_data = 0;
  LONG_PTR id = 0;
  HWND owner = nullptr;   // top-level windows
  HWND parent = nullptr;  // child windows
  std::vector<HWND> children;  // front first
  RECT rect;                   // window rectangle in the parent's client coordinates (screen for top-level)
  RECT client;                 // client rectangle in the same coordinates
  RECT normal_rect;            // restored rectangle (screen) of a top-level window
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool destroying = false;
  bool created = false;  // WM_NCCREATE has been answered
  std::vector<std::pair<std::wstring, HANDLE>> props;
  HICON icon_big = nullptr;
  HICON icon_small = nullptr;
  HMENU menu = nullptr;
  bool invalid = false;
  bool erase = false;
  RECT update;
  UINT dpi = 96;
  bool gesture_zoom_blocked = false;
  // The window's WM_NCCALCSIZE answer starts the client area at the
  // window's top edge: the window draws its own caption.
  bool client_at_top = false;
  IDropTarget* drop_target = nullptr;
};

// A message sent from another thread, waiting for its answer.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  enum class State { Waiting, Running, Done, Failed } state = State::Waiting;
  DWORD sender = 0;
};

// An input event as it sits in a thread's queue; it becomes a message when it
// is retrieved (hit testing and double clicks are decided then, on the
// receiving thread, as the window procedure's answers require).
struct InputEvent {
  enum class Kind { Mouse, Key, Gesture, GestureNotify } kind = Kind::Mouse;
  HWND target = nullptr;  // mouse: the window under the pointer or holding capture
  UINT raw_msg = 0;       // mouse: WM_MOUSEMOVE, WM_LBUTTONDOWN ...; key: WM_KEYDOWN ...
  WPARAM wparam = 0;
  LPARAM lparam = 0;      // key: the key-message lParam; gesture: the info handle
  POINT pt;               // screen point
  DWORD time = 0;
  INPUT_MESSAGE_SOURCE source;
  bool captured = false;  // mouse: delivered in client coordinates without hit testing
  int key_vk = 0;         // key: the sided virtual key (for the key state)
  bool cooked = false;    // mouse: hit test and double click decided
  MSG cooked_msg;         // mouse: the message it became
  LRESULT hit = 0;        // mouse: the hit-test answer
  bool has_text = false;  // key: the display gave its characters (text; may be empty)
  std::wstring text;
  bool has_display_key = false;  // key: the display described it (display_key)
  DisplayKey display_key;
  std::uint64_t serial = 0;  // the input's place in its queue
  bool let_through = false;  // key: the thread's key hold let it pass
  bool held = false;         // key: the hold keeps it (and what follows) waiting
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  Clock::time_point due;
};

struct ThreadQueue {
  DWORD id = 0;
  bool alive = true;
  int wake_fd = -1;  // eventfd, readable when something arrived
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  UINT_PTR next_thread_timer = 1;
  std::uint64_t inputs = 0;     // counts the input queued
  KeyHoldProc key_hold = nullptr;  // SetKeyHold
  void* key_hold_context = nullptr;
  std::uint64_t arrivals = 0;   // counts everything queued
  std::uint64_t seen = 0;       // arrivals when the thread last looked at its queue
  DWORD last_time = 0;
  POINT last_pos;
  INPUT_MESSAGE_SOURCE last_source;
  std::array<BYTE, 256> keys{};
  HWND active = nullptr;
  HWND focus = nullptr;
  int sending_depth = 0;  // inside a cross-thread send being served
  // Double-click record.
  HWND click_hwnd = nullptr;
  UINT click_msg = 0;
  DWORD click_time = 0;
  POINT click_pt;
  bool click_valid = false;
  // Dead key waiting for the next character (0 when none).
  wchar_t dead_key = 0;
  // The last key message taken out of the queue whose characters the
  // display gave (a keyboard layout or input method of its own):
  // TranslateMessage posts those for it instead of the built-in layout's.
  bool key_text_valid = false;
  MSG key_text_msg;
  std::wstring key_text;
  // The last key message taken out of the queue, as the display described
  // it (GetDisplayKey); display_key_valid is false for a key it did not.
  bool display_key_valid = false;
  MSG display_key_msg;
  DisplayKey display_key;
  int com_count = 0;
  int ole_count = 0;
  DWORD com_mode = 0;
};

struct Gesture {
  GESTUREINFO info;
};

struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  HMENU submenu = nullptr;
  std::wstring text;
};
struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

struct System {
  std::recursive_mutex mu;
  std::unique_ptr<Backend> backend;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> top_level;  // front first; topmost windows first
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM next_atom = 0xC000;
  std::uintptr_t next_handle = 0x10010;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> threads;
  std::vector<MonitorDesc> monitors;
  std::vector<HMONITOR> monitor_handles;
  HWND foreground = nullptr;
  bool app_active = false;  // true once a window of the program is activated
  HWND capture = nullptr;
  POINT cursor;
  HCURSOR current_cursor = nullptr;
  std::array<BYTE, 256> async_keys{};
  // Mouse-leave tracking: the window and whether it tracks the non-client area.
  HWND leave_hwnd = nullptr;
  bool leave_nonclient = false;
  std::unordered_map<void*, Gesture> gestures;
  std::uintptr_t next_gesture = 1;
  std::unordered_map<HMENU, Menu> menus;
  std::uintptr_t next_menu = 1;
  std::int64_t clock_offset_ms = 0;
  // Test settings of the headless desktop (headless.h).
  UINT menu_show_delay = 400;
  int creation_fault = -1;  // creations to let through before one fails; -1 none
  bool capture_refused = false;
};

System& Sys();
using Lock = std::unique_lock<std::recursive_mutex>;

// The window record for a handle, or null (caller holds the lock).
Window* Find(HWND hwnd);
std::shared_ptr<Window> FindShared(HWND hwnd);
// The calling thread's queue, made on first use (caller holds the lock or not).
ThreadQueue& CurrentQueue();
DWORD CurrentThread();
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread);
// Wakes a thread waiting on its queue (caller holds the lock).
void Wake(ThreadQueue& q);
// Posts into a queue (caller holds the lock).
void PostTo(ThreadQueue& q, const MSG& msg);
void QueueInput(ThreadQueue& q, const InputEvent& event);

// Screen rectangle of a window's frame and client area (caller holds the lock).
RECT ScreenRect(const Window& w);
RECT ScreenClient(const Window& w);
// The top-level window a window belongs to.
HWND RootOf(HWND hwnd);
// The window under a screen point (caller holds the lock).
HWND WindowAt(POINT pt);
// The deepest visible, enabled child of the top-level window at the point
// (the window itself when no child holds it).
HWND DescendAt(HWND top, POINT pt);
bool IsDescendantOrSelf(HWND ancestor, HWND hwnd);

// Calls a window procedure with no lock held.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Sends to a window of any thread; notify = true posts to other threads instead of waiting.
LRESULT SendOrNotify(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Serves the messages other threads sent to the calling thread.
void ServeSent(ThreadQueue& q);
// The QS_* bits of what the queue could deliver now (caller holds the lock).
DWORD QueuedBits(ThreadQueue& q);
// Milliseconds until the thread's next window timer is due (-1: none).
int NextTimerMs(ThreadQueue& q);
// Blocks until the queue is woken, the backend has events, one of fds becomes
// readable, or timeout_ms passes (-1: no limit). Answers the index of a
// readable fd, -1 for the queue or backend, -2 for the time-out. Call without
// the lock.
int WaitOn(ThreadQueue& q, const int* fds, int count, int timeout_ms);

// Activation and focus (input.cpp).
void Activate(HWND hwnd, WORD how);
void DropInputStateFor(HWND hwnd);
void MouseLeaveCheck();

// Frame metrics of a style at a DPI: how far the frame reaches outside the
// client area on each side.
RECT FrameInsets(DWORD style, DWORD ex_style, bool menu, UINT dpi);
// Whether the display frames top-level windows itself (Backend::FramesWindows;
// caller holds the lock).
bool FramesWindows();
// A top-level rectangle cut to the size of the monitor it lies on most, and
// then moved onto it whole (unchanged when it fits; caller holds the lock).
RECT KeptOnMonitor(const RECT& r);
// The display maximized or restored a window by itself (a window manager):
// the flag follows, and the geometry it gave arrives with SetWindowPos, which
// then leaves the restored rectangle alone while the window is maximized.
void SetMaximizedByDisplay(HWND hwnd, bool maximized);
// Whether a change of the desktop's appearance reached no window yet (it was
// reported before the first top-level window was made); clears it
// (desktop.cpp).
bool TakeDesktopNotice();
// The 4-byte value a window was given with DwmSetWindowAttribute (system.cpp).
bool DwmAttributeValue(HWND hwnd, DWORD attribute, DWORD* value);

// Monitors (desktop.cpp).
const MonitorDesc* MonitorForPoint(POINT pt, DWORD flags, std::size_t* index);
std::size_t MonitorIndexForRect(const RECT& rect);
void RefreshMonitors();
UINT DpiAtRect(const RECT& rect);

// The window's thread's keyboard translation (keyboard.cpp).
int TranslateKey(int vk, const std::array<BYTE, 256>& keys, wchar_t* out, int capacity, wchar_t* dead_key,
                 bool apply_dead);
int ScanCodeFor(int vk);
bool IsExtendedKey(int vk);

// Drop-target registration (ole.cpp): releases a window's target, and finds
// the registered target of the top-level window under a point (with a
// reference added; null when none).
void ForgetDropTarget(Window& w);
IDropTarget* DropTargetAt(POINT pt, HWND* hwnd);

std::int64_t NowMs();
DWORD TickNow();

}  // namespace win32::detail

namespace win32::detail {
// The headless backend, installed when no other backend is (headless.cpp).
std::unique_ptr<Backend> MakeHeadlessBackend();
// Sets a window's rectangle through the WM_WINDOWPOSCHANGING/CHANGED sequence
// (window.cpp); the rectangle is in the parent's client coordinates.
void PlaceWindow(HWND hwnd, const RECT& rect, UINT flags);
// Sends WM_DPICHANGED when a top-level window of the calling thread now lies on
// a monitor of another DPI (window.cpp).
void CheckDpi(HWND hwnd);
// The shared standard cursor or icon for an IDC_*/IDI_* id, null for an
// unknown id (gdi.cpp).
HCURSOR StandardCursor(int id, bool icon);
// Case-insensitive (ASCII) comparison of class and property names.
bool SameName(std::wstring_view a, std::wstring_view b);
}  // namespace win32::detail
