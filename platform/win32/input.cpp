// Input state and the input sink: key state, capture, mouse-leave tracking,
// activation and focus, the cursor, gestures, and the conversion of display
// events into the queued input of the thread that owns the target window.
#include <algorithm>

#include "platform/win32/backend.h"
#include "platform/win32/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

namespace {

// Builds the low word of a mouse message's wParam. The high bit of each entry means down; with the
// left button and Shift held the result is MK_LBUTTON | MK_SHIFT, 1 | 4 = 5.
DWORD MouseKeyBits(const std::array<BYTE, 256>& keys) {
  DWORD bits = 0;
  if (keys[VK_LBUTTON] & 0x80) bits |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) bits |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) bits |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) bits |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) bits |= MK_CONTROL;
  return bits;
}

// Sets one key in the system-wide table, then derives the generic Shift, Ctrl and Alt entries from
// their left and right keys. With both Shift keys down, releasing the left one leaves VK_SHIFT
// down. A generic code passed as vk would be overwritten by that step, so callers pass sided
// codes. The caller holds the lock.
void SetAsync(int vk, bool down) {
  System& s = Sys();
  if (down) s.async_keys[vk] |= 0x80;
  else s.async_keys[vk] &= ~0x80;
  auto generic = [&](int g, int l, int r) {
    if ((s.async_keys[l] | s.async_keys[r]) & 0x80) s.async_keys[g] |= 0x80;
    else s.async_keys[g] &= ~0x80;
  };
  generic(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  generic(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  generic(VK_MENU, VK_LMENU, VK_RMENU);
}

// Queues a mouse event for the window holding the capture, else the window
// under the pointer (caller holds the lock).
void QueueMouse(UINT raw_msg, WPARAM extra_high, INPUT_MESSAGE_DEVICE_TYPE device) {
  System& s = Sys();
  // A captured mouse reports to the capturing window wherever the pointer is.
  HWND target = s.capture ? s.capture : WindowAt(s.cursor);
  Window* w = Find(target);
  // With no window to receive it the event is dropped, but the pointer and key state the caller
  // has set remain.
  if (!w) return;
  auto q = QueueOf(w->thread);
  if (!q) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.target = target;
  e.raw_msg = raw_msg;
  // Callers update the key table first, so a button's own bit is set in its down message and clear
  // in its up message. The high word carries the wheel delta or the X button number.
  e.wparam = MouseKeyBits(s.async_keys) | (extra_high << 16);
  e.pt = s.cursor;
  // The sum is cut to its low 32 bits, so message times wrap around as a tick count does.
  e.time = static_cast<DWORD>(static_cast<std::uint64_t>(NowMs() + s.clock_offset_ms));
  e.source = INPUT_MESSAGE_SOURCE{device, IMO_HARDWARE};
  e.captured = s.capture == target;
  QueueInput(*q, e);
}

// Display events may name a modifier without its side; it then counts as the left key, since
// SetAsync derives the generic entries from the sided ones.
int SidedKey(int vk) {
  switch (vk) {
    case VK_SHIFT:
      return VK_LSHIFT;
    case VK_CONTROL:
      return VK_LCONTROL;
    case VK_MENU:
      return VK_LMENU;
    default:
      return vk;
  }
}

// The reverse direction, for the wParam of key messages, which carries VK_SHIFT for either Shift
// key.
int GenericKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

// The root last activated, guarded by the system lock. It outlives s.foreground, which is cleared
// when the application loses activation, so that ApplicationActivation can bring the same window
// back.
HWND g_last_foreground = nullptr;

// Tells a window that it is no longer active; `next` is the window taking over, or null. The high
// word of the WM_ACTIVATE wParam says whether the window is minimized. Call it without the lock,
// as window procedures run.
void Deactivate(HWND root, HWND next) {
  SendOrNotify(root, WM_NCACTIVATE, FALSE, 0);
  SendOrNotify(root, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(root) ? 1 : 0), reinterpret_cast<LPARAM>(next));
}

}  // namespace

namespace detail {

// Makes the top-level window of hwnd active for its thread and foreground for the system. All
// state changes under the lock and the messages follow outside it, so handlers already see the new
// state. A refusal is silent; callers that must know read the state afterwards. Focus is not
// touched here.
void Activate(HWND hwnd, WORD how) {
  System& s = Sys();
  HWND root, old, old_foreground;
  bool app_was_active;
  {
    Lock lock(s.mu);
    root = RootOf(hwnd);
    Window* w = Find(root);
    // An unknown window, a disabled one or one marked WS_EX_NOACTIVATE leaves everything as it
    // was.
    if (!w || (w->ex_style & WS_EX_NOACTIVATE) || (w->style & WS_DISABLED)) return;
    auto q = QueueOf(w->thread);
    if (!q) return;
    old = q->active;
    old_foreground = s.foreground;
    app_was_active = s.app_active;
    // Nothing is sent when the window is already active, in the foreground and the application is
    // active; if one of these is missing, activation runs in full.
    if (old == root && s.foreground == root && s.app_active) return;
    q->active = root;
    if (s.backend && s.foreground != root) s.backend->ForegroundChanged(root);
    s.foreground = root;
    s.app_active = true;
    g_last_foreground = root;
  }
  // The foreground window may belong to another thread than the one being activated, so two
  // windows can lose activation. If both handles are the same, only the next line acts, and the
  // window is told once.
  if (old_foreground && old_foreground != root && old_foreground != old) Deactivate(old_foreground, root);
  if (old && old != root) Deactivate(old, root);
  // Sent when the application as a whole becomes active, not when activation moves between its
  // windows.
  if (!app_was_active) SendOrNotify(root, WM_ACTIVATEAPP, TRUE, 0);
  SendOrNotify(root, WM_NCACTIVATE, TRUE, 0);
  SendOrNotify(root, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(root) ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

// Takes capture, focus and activation away from a window that is going out of use, then passes
// activation on. The window must still exist, since its thread and owner are read here. The lock
// is released before the messages go out, so handles and not Window pointers are carried past that
// point.
void DropInputStateFor(HWND hwnd) {
  System& s = Sys();
  HWND lost_capture = nullptr, lost_focus = nullptr, deactivated = nullptr, next = nullptr;
  {
    Lock lock(s.mu);
    Window* w = Find(hwnd);
    if (!w) return;
    // The capture may sit on a descendant; that one is then the window told of the loss. The same
    // holds for the focus below.
    if (s.capture && IsDescendantOrSelf(hwnd, s.capture)) {
      lost_capture = s.capture;
      s.capture = nullptr;
    }
    auto q = QueueOf(w->thread);
    if (q && q->focus && IsDescendantOrSelf(hwnd, q->focus)) {
      lost_focus = q->focus;
      q->focus = nullptr;
    }
    if (q && q->active == hwnd) {
      deactivated = hwnd;
      q->active = nullptr;
      if (s.foreground == hwnd) {
        s.foreground = nullptr;
        if (s.backend) s.backend->ForegroundChanged(nullptr);
      }
      // The owner, or else another visible window of the thread, takes over.
      auto usable = [&](HWND h) {
        // A successor must be another visible, enabled window of the same thread that is neither
        // minimized nor being destroyed and accepts activation.
        Window* x = Find(h);
        return x && h != hwnd && x->visible && !x->destroying && !x->minimized &&
               !(x->ex_style & WS_EX_NOACTIVATE) && !(x->style & WS_DISABLED) && x->thread == w->thread;
      };
      // The owner is preferred; otherwise the first usable window in top_level order is taken.
      if (w->owner && usable(w->owner)) next = w->owner;
      for (HWND h : s.top_level)
        if (!next && usable(h)) next = h;
    }
  }
  if (lost_capture) SendOrNotify(lost_capture, WM_CAPTURECHANGED, 0, 0);
  if (lost_focus) SendOrNotify(lost_focus, WM_KILLFOCUS, 0, 0);
  if (deactivated) Deactivate(deactivated, next);
  // The thread's active window is already null here, so Activate does not deactivate the departing
  // window a second time.
  if (next) Activate(next, WA_ACTIVE);
  MouseLeaveCheck();
}

// Compares the pointer with the tracked window and posts the leave message once the pointer is
// outside the tracked area. It is called after whatever may change the answer: a move, the end of
// a capture, a new tracking request or a window going away.
void MouseLeaveCheck() {
  System& s = Sys();
  HWND leave;
  UINT msg;
  {
    Lock lock(s.mu);
    // While the tracked window holds the capture, leaving is put off; ReleaseCapture checks again.
    if (!s.leave_hwnd || s.capture == s.leave_hwnd) return;
    Window* w = Find(s.leave_hwnd);
    bool over = false;
    if (w && WindowAt(s.cursor) == s.leave_hwnd) {
      RECT c = ScreenClient(*w);
      // The right and bottom edges are exclusive: in a client area from 0 to 100, x = 100 is
      // outside.
      bool in_client = s.cursor.x >= c.left && s.cursor.x < c.right && s.cursor.y >= c.top && s.cursor.y < c.bottom;
      // With non-client tracking, entering the client area counts as leaving, even though the
      // window is still under the pointer.
      over = s.leave_nonclient ? !in_client : in_client;
    }
    if (over) return;
    leave = s.leave_hwnd;
    msg = s.leave_nonclient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE;
    // Tracking is used up by one leave message; the window has to call TrackMouseEvent again for
    // another.
    s.leave_hwnd = nullptr;
  }
  PostMessageW(leave, msg, 0, 0);
}

}  // namespace detail

// ---- Key state ----

SHORT GetKeyState(int virtual_key) {
  // Codes outside 1 to 255 read as up; the check also keeps the index within the 256-entry table.
  if (virtual_key <= 0 || virtual_key > 255) return 0;
  Lock lock(Sys().mu);
  // This is the calling thread's own table. GetAsyncKeyState reads the system-wide one, which
  // changes as soon as an event is injected.
  BYTE k = CurrentQueue().keys[virtual_key];
  // An entry of 0x81, down and toggled, gives 0x8001. As a SHORT that is negative, so callers can
  // test for a held key with < 0.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtual_key) {
  if (virtual_key <= 0 || virtual_key > 255) return 0;
  Lock lock(Sys().mu);
  // Only the down bit is answered; whether the key was pressed since the last call is not
  // reported.
  return static_cast<SHORT>((Sys().async_keys[virtual_key] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state256) {
  if (!state256) return FALSE;
  Lock lock(Sys().mu);
  const auto& keys = CurrentQueue().keys;
  // The caller's buffer must have room for 256 bytes.
  std::copy(keys.begin(), keys.end(), state256);
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

// ---- Capture and mouse leave ----

HWND SetCapture(HWND hwnd) {
  System& s = Sys();
  HWND old;
  {
    Lock lock(s.mu);
    Window* w = Find(hwnd);
    // A thread can capture only for its own windows. Null also results when there was no earlier
    // capture, so it does not by itself mean failure.
    if (!w || w->thread != CurrentThread() || s.capture_refused) return nullptr;
    old = s.capture;
    s.capture = hwnd;
    if (s.backend && old != hwnd) s.backend->CaptureChanged(hwnd);
  }
  // The capture has already moved when the old window hears of it, and lParam names the new
  // holder.
  if (old && old != hwnd) SendOrNotify(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  Lock lock(s.mu);
  // Looked up again because the handler of that message may have destroyed the old window. A
  // holder that belongs to another thread is not revealed.
  Window* ow = Find(old);
  return ow && ow->thread == CurrentThread() ? old : nullptr;
}

BOOL ReleaseCapture() {
  System& s = Sys();
  HWND old;
  {
    Lock lock(s.mu);
    Window* w = Find(s.capture);
    // Having nothing to release, or a capture held by another thread, still counts as success.
    if (!w || w->thread != CurrentThread()) return TRUE;
    old = s.capture;
    // Cleared before the message is sent, so a handler that calls GetCapture sees none.
    s.capture = nullptr;
    if (s.backend) s.backend->CaptureChanged(nullptr);
  }
  SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  // Delivers a leave message that was held back while the window had the capture.
  MouseLeaveCheck();
  return TRUE;
}

HWND GetCapture() {
  Lock lock(Sys().mu);
  Window* w = Find(Sys().capture);
  return w && w->thread == CurrentThread() ? Sys().capture : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  System& s = Sys();
  {
    Lock lock(s.mu);
    // A query comes before the window check because hwndTrack is an output here; the caller's
    // structure is overwritten with the current request.
    if (track->dwFlags & TME_QUERY) {
      track->dwFlags = s.leave_hwnd ? (TME_LEAVE | (s.leave_nonclient ? TME_NONCLIENT : 0)) : 0;
      track->hwndTrack = s.leave_hwnd;
      return TRUE;
    }
    if (!Find(track->hwndTrack)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (track->dwFlags & TME_CANCEL) {
      // Cancelling works only for the window being tracked, so one window cannot end another's
      // request.
      if ((track->dwFlags & TME_LEAVE) && s.leave_hwnd == track->hwndTrack) s.leave_hwnd = nullptr;
      return TRUE;
    }
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;  // hover tracking is not offered
    // A single request is kept for the whole system, and a new one replaces it without a message
    // to the former window.
    s.leave_hwnd = track->hwndTrack;
    s.leave_nonclient = (track->dwFlags & TME_NONCLIENT) != 0;
  }
  // A window the pointer is not over learns it at once.
  MouseLeaveCheck();
  return TRUE;
}

// ---- Activation and focus ----

HWND SetActiveWindow(HWND hwnd) {
  // Read before activation, which would replace it.
  HWND old = GetActiveWindow();
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w || w->thread != CurrentThread()) return nullptr;
  }
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  Lock lock(Sys().mu);
  return CurrentQueue().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w || (Find(RootOf(hwnd))->ex_style & WS_EX_NOACTIVATE)) return FALSE;
  }
  Activate(hwnd, WA_ACTIVE);
  // Activate may refuse silently, for example for a disabled window, so success is judged by the
  // outcome.
  return GetForegroundWindow() == RootOf(hwnd);
}

HWND GetForegroundWindow() {
  Lock lock(Sys().mu);
  return Sys().foreground;
}

HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    Lock lock(Sys().mu);
    ThreadQueue& q = CurrentQueue();
    old = q.focus;
    // A null hwnd is allowed and takes the focus away without giving it to another window.
    if (hwnd) {
      Window* w = Find(hwnd);
      if (!w || w->thread != q.id || (w->style & WS_DISABLED)) return nullptr;
    }
  }
  if (hwnd) {
    HWND root;
    bool active;
    {
      Lock lock(Sys().mu);
      root = RootOf(hwnd);
      active = CurrentQueue().active == root;
    }
    // The focus window must lie in the thread's active top-level window, so that one is activated
    // first.
    if (!active) {
      Activate(root, WA_ACTIVE);
      Lock lock(Sys().mu);
      if (CurrentQueue().active != root) return nullptr;  // the window may not be activated
    }
  }
  {
    Lock lock(Sys().mu);
    ThreadQueue& q = CurrentQueue();
    // Read again, since the messages sent by Activate may have moved the focus.
    old = q.focus;
    if (old == hwnd) return old;
    // Set before the messages, so GetFocus already answers the new window during WM_KILLFOCUS.
    q.focus = hwnd;
  }
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may itself have moved the focus; WM_SETFOCUS is then not sent to a
  // window that no longer has it.
  if (hwnd && GetFocus() == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Lock lock(Sys().mu);
  return CurrentQueue().focus;
}

// ---- Cursor ----

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  Lock lock(Sys().mu);
  *point = Sys().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  {
    Lock lock(Sys().mu);
    // The backend is told first, so that it can follow. The move then takes the same path as a
    // move from a device, with its WM_MOUSEMOVE and leave check.
    if (Sys().backend) Sys().backend->PointerWarped(POINT{x, y});
  }
  input::MouseMove(POINT{x, y}, IMDT_MOUSE);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  System& s = Sys();
  Lock lock(s.mu);
  HCURSOR old = s.current_cursor;
  s.current_cursor = cursor;
  // The backend hears of real changes only; setting the same cursor again costs no call.
  if (s.backend && old != cursor) s.backend->CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() {
  Lock lock(Sys().mu);
  return Sys().current_cursor;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  // Only predefined cursors exist here: the instance must be null and the name an integer
  // disguised as a pointer.
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  return StandardCursor(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)), false);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  // The flag is needed because the predefined icon and cursor numbers overlap: IDI_APPLICATION and
  // IDC_ARROW are both 32512.
  return StandardCursor(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)), true);
}

BOOL GetCurrentInputMessageSource(INPUT_MESSAGE_SOURCE* source) {
  if (!source) return FALSE;
  Lock lock(Sys().mu);
  *source = CurrentQueue().last_source;
  return TRUE;
}

BOOL GetDisplayKey(const MSG* msg, DisplayKey* key) {
  if (!msg || !key) return FALSE;
  Lock lock(Sys().mu);
  const ThreadQueue& q = CurrentQueue();
  const MSG& taken = q.display_key_msg;
  // Matching five fields ties the display key to the very message it was stored for; an older
  // message or an altered copy gets FALSE.
  if (!q.display_key_valid || taken.hwnd != msg->hwnd || taken.message != msg->message ||
      taken.wParam != msg->wParam || taken.lParam != msg->lParam || taken.time != msg->time)
    return FALSE;
  *key = q.display_key;
  return TRUE;
}

// ---- Gestures ----

BOOL SetGestureConfig(HWND hwnd, DWORD, UINT count, GESTURECONFIG* configs, UINT size) {
  if (!configs || size != sizeof(GESTURECONFIG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (UINT i = 0; i < count; ++i) {
    // An ID of 0 addresses all gestures and therefore includes zoom; entries for other gestures
    // are accepted and skipped.
    if (configs[i].dwID != GID_ZOOM && configs[i].dwID != 0) continue;
    if (configs[i].dwWant & GC_ZOOM) w->gesture_zoom_blocked = false;
    // Coming second, a block wins over a want in the same entry, while a later entry overrides an
    // earlier one. The flag is read when a pinch starts, so a change does not stop one that is
    // running.
    if (configs[i].dwBlock & GC_ZOOM) w->gesture_zoom_blocked = true;
  }
  return TRUE;
}

BOOL GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info) {
  Lock lock(Sys().mu);
  auto it = Sys().gestures.find(handle);
  // An unknown handle, a null info and a wrong cbSize all report the same error; the caller must
  // fill in cbSize beforehand.
  if (it == Sys().gestures.end() || !info || info->cbSize != sizeof(GESTUREINFO)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *info = it->second.info;
  return TRUE;
}

BOOL CloseGestureInfoHandle(HGESTUREINFO handle) {
  Lock lock(Sys().mu);
  // Erasing is what frees the stored gesture, so closing the same handle twice gives FALSE the
  // second time.
  return Sys().gestures.erase(handle) ? TRUE : FALSE;
}

// ---- The input sink ----

namespace input {

void MouseMove(POINT screen, INPUT_MESSAGE_DEVICE_TYPE device) {
  {
    Lock lock(Sys().mu);
    // The pointer is updated first because QueueMouse looks for the window under it.
    Sys().cursor = screen;
    QueueMouse(WM_MOUSEMOVE, 0, device);
  }
  // Follows the queued move and runs outside the lock, as it posts a message.
  MouseLeaveCheck();
}

void MouseButton(Button button, Press press) {
  bool down = press == Press::Down;
  // Both tables are indexed by the Button value and must follow its order; slot 0 is a filler. The
  // two X buttons share one message and are told apart by the high word of wParam.
  static constexpr UINT kDown[] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
  static constexpr int kKey[] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
  int b = static_cast<int>(button);
  Lock lock(Sys().mu);
  SetAsync(kKey[b], down);
  // In the Win32 numbering each up message follows its down message: WM_LBUTTONDOWN is 0x0201 and
  // WM_LBUTTONUP 0x0202.
  UINT msg = kDown[b] + (down ? 0 : 1);
  WPARAM x = button == Button::X1 ? 1 : button == Button::X2 ? 2 : 0;
  QueueMouse(msg, x, IMDT_MOUSE);
}

void MouseWheel(int delta, WheelAxis axis, INPUT_MESSAGE_DEVICE_TYPE device) {
  Lock lock(Sys().mu);
  // The cast to WORD keeps a negative delta within 16 bits: -120 becomes 0xFF88 and fills just the
  // high word of wParam.
  QueueMouse(axis == WheelAxis::Vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL, static_cast<WORD>(delta), device);
}

namespace {

// Queues a key for the foreground window's thread; text, when given, holds
// the characters the display made of it.
void QueueKey(int virtual_key, Press press, const std::wstring* text, const DisplayKey* display) {
  bool down = press == Press::Down;
  if (virtual_key <= 0 || virtual_key > 255) return;
  System& s = Sys();
  Lock lock(s.mu);
  int sided = SidedKey(virtual_key);
  int generic = GenericKey(sided);
  // Read before SetAsync changes the entry; a press of a key already down is a repeat.
  bool was_down = (s.async_keys[sided] & 0x80) != 0;
  SetAsync(sided, down);
  // Alt and Ctrl are read after the change, so the release of Alt itself is no longer marked as
  // having Alt down.
  bool alt = (s.async_keys[VK_MENU] & 0x80) != 0;
  bool ctrl = (s.async_keys[VK_CONTROL] & 0x80) != 0;
  // Alt makes a key a system key, but Alt together with Ctrl does not, as that pair acts as AltGr
  // on many layouts. F10 and Alt itself are system keys on their own.
  bool system = (alt && !ctrl) || generic == VK_F10 || (generic == VK_MENU && !ctrl);
  if (!down && generic == VK_MENU && !ctrl) system = true;
  UINT msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  // Bits 0 to 15 hold the repeat count, here 1, and bits 16 to 23 the scan code: a scan code of
  // 0x1E gives 0x001E0001.
  LPARAM lp = 1 | (static_cast<LPARAM>(ScanCodeFor(sided) & 0xFF) << 16);
  if (IsExtendedKey(sided)) lp |= KF_EXTENDED_BIT;
  if (alt) lp |= KF_ALTDOWN_BIT;
  // The bit means the key was down before this message, which is true of every release and of a
  // repeated press.
  if (!down || was_down) lp |= KF_REPEAT_BIT;
  if (!down) lp |= KF_UP_BIT;
  Window* fg = Find(s.foreground);
  // Without a foreground window no message results, yet the key state has been updated, so
  // GetAsyncKeyState stays correct.
  if (!fg) return;
  auto q = QueueOf(fg->thread);
  if (!q) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.raw_msg = msg;
  // The message carries the generic code, while key_vk below keeps the side.
  e.wparam = static_cast<WPARAM>(generic);
  e.lparam = lp;
  e.pt = s.cursor;
  e.time = static_cast<DWORD>(static_cast<std::uint64_t>(NowMs() + s.clock_offset_ms));
  e.source = INPUT_MESSAGE_SOURCE{IMDT_KEYBOARD, IMO_HARDWARE};
  e.key_vk = sided;
  // An empty string still sets has_text: the display said the key makes no characters, which
  // differs from null, where it said nothing.
  if (text) {
    e.has_text = true;
    e.text = *text;
  }
  if (display) {
    e.has_display_key = true;
    e.display_key = *display;
  }
  QueueInput(*q, e);
}

}  // namespace

void Key(int virtual_key, Press press, const DisplayKey* display) { QueueKey(virtual_key, press, nullptr, display); }

void KeyWithText(int virtual_key, Press press, const std::wstring& text, const DisplayKey* display) {
  QueueKey(virtual_key, press, &text, display);
}

// Queues finished characters as WM_CHAR for the foreground window's thread, one event per unit in
// order. No key is involved, so the key tables do not change.
void Characters(std::wstring_view text) {
  System& s = Sys();
  Lock lock(s.mu);
  Window* fg = Find(s.foreground);
  if (!fg) return;
  auto q = QueueOf(fg->thread);
  if (!q) return;
  // Taken once, so all characters of one text bear the same time.
  DWORD time = static_cast<DWORD>(static_cast<std::uint64_t>(NowMs() + s.clock_offset_ms));
  for (wchar_t unit : text) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.raw_msg = WM_CHAR;
    e.wparam = static_cast<WPARAM>(unit);
    e.lparam = 1;
    e.pt = s.cursor;
    e.time = time;
    e.source = INPUT_MESSAGE_SOURCE{IMDT_KEYBOARD, IMO_HARDWARE};
    QueueInput(*q, e);
  }
}

namespace {

// The window a running pinch goes to (null: none), fixed at its start.
HWND g_pinch_target = nullptr;

// Queues one gesture message for the pinch's window.
void QueueGesture(System& s, HWND target, POINT centre, DWORD id, DWORD flags, ULONGLONG argument) {
  Window* w = Find(target);
  // The window may have been destroyed during the pinch; its remaining steps are then dropped.
  if (!w) return;
  auto q = QueueOf(w->thread);
  if (!q) return;
  // Counts on across pinches and windows; the lock held by the caller guards it.
  static DWORD sequence = 0;
  GESTUREINFO info;
  info.cbSize = sizeof(GESTUREINFO);
  info.dwFlags = flags;
  info.dwID = id;
  info.hwndTarget = target;
  // POINTS holds 16-bit coordinates, so a larger value is limited and does not wrap: 40000 becomes
  // 32767. The event's pt keeps the full value.
  info.ptsLocation = POINTS{static_cast<SHORT>(std::clamp<LONG>(centre.x, -32768, 32767)),
                            static_cast<SHORT>(std::clamp<LONG>(centre.y, -32768, 32767))};
  info.dwInstanceID = 1;
  info.dwSequenceID = ++sequence;
  info.ullArguments = argument;
  // The handle is a number in pointer form, a key into s.gestures that must not be dereferenced:
  // counter value 3 gives 0x30.
  void* handle = reinterpret_cast<void*>(s.next_gesture++ * 16);
  // Stored before the event is queued, so the handle in lParam can be looked up by the time the
  // window receives it.
  s.gestures[handle] = Gesture{info};
  InputEvent e;
  e.kind = InputEvent::Kind::Gesture;
  e.target = target;
  e.wparam = id;
  e.lparam = reinterpret_cast<LPARAM>(handle);
  e.pt = centre;
  e.time = static_cast<DWORD>(static_cast<std::uint64_t>(NowMs() + s.clock_offset_ms));
  e.source = INPUT_MESSAGE_SOURCE{IMDT_TOUCHPAD, IMO_HARDWARE};
  QueueInput(*q, e);
}

}  // namespace

// Turns one phase of a pinch into gesture events. The target is chosen at Begin and kept until
// End, even if the centre moves over another window.
void PinchPhase(POINT centre, PinchStage stage, ULONGLONG distance) {
  System& s = Sys();
  Lock lock(s.mu);
  if (stage == PinchStage::Begin) {
    HWND target = WindowAt(centre);
    Window* w = Find(target);
    // Cleared before the checks, so when this pinch is refused its later phases go nowhere instead
    // of to the previous target.
    g_pinch_target = nullptr;
    if (!w || w->gesture_zoom_blocked) return;
    auto q = QueueOf(w->thread);
    if (!q) return;
    g_pinch_target = target;
    // The order matters to the receiver: the notification, then GID_BEGIN, then a zoom with
    // GF_BEGIN whose distance is the base for the later ones.
    InputEvent notify;
    notify.kind = InputEvent::Kind::GestureNotify;
    notify.target = target;
    notify.pt = centre;
    notify.time = static_cast<DWORD>(static_cast<std::uint64_t>(NowMs() + s.clock_offset_ms));
    QueueInput(*q, notify);
    QueueGesture(s, target, centre, GID_BEGIN, GF_BEGIN, 0);
    QueueGesture(s, target, centre, GID_ZOOM, GF_BEGIN, distance);
    return;
  }
  if (!g_pinch_target) return;
  if (stage == PinchStage::Update) {
    QueueGesture(s, g_pinch_target, centre, GID_ZOOM, 0, distance);
    return;
  }
  // The zoom ends with its last distance before GID_END closes the sequence.
  QueueGesture(s, g_pinch_target, centre, GID_ZOOM, GF_END, distance);
  QueueGesture(s, g_pinch_target, centre, GID_END, GF_END, 0);
  g_pinch_target = nullptr;
}

void Pinch(POINT centre, const std::vector<ULONGLONG>& distances, bool begins_here) {
  if (distances.empty()) return;
  std::size_t next = 0;
  if (begins_here) {
    PinchPhase(centre, PinchStage::Begin, distances[next++]);
  } else {
    // Begun elsewhere: the window under the centre sees only the rest.
    Lock lock(Sys().mu);
    const HWND target = WindowAt(centre);
    const Window* w = Find(target);
    g_pinch_target = (w && !w->gesture_zoom_blocked) ? target : nullptr;
  }
  // Distances {100, 120, 150} give Begin 100, Update 120, End 150; when begun elsewhere, Update
  // 100, Update 120, End 150. A single distance that begins here serves as both Begin and End.
  for (; next + 1 < distances.size(); ++next) PinchPhase(centre, PinchStage::Update, distances[next]);
  PinchPhase(centre, PinchStage::End, distances.back());
}

// Posted and not sent, so the call returns at once and the window decides for itself whether to
// close.
void CloseRequest(HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }

void ApplicationActivation(bool active) {
  System& s = Sys();
  if (active) {
    HWND last;
    {
      Lock lock(s.mu);
      if (s.app_active) return;
      last = g_last_foreground;
    }
    // The remembered window may be gone; the application then stays inactive until some window is
    // activated.
    if (IsWindow(last)) Activate(last, WA_ACTIVE);
    return;
  }
  HWND fg;
  HWND focus = nullptr;
  {
    Lock lock(s.mu);
    if (!s.app_active) return;
    s.app_active = false;
    fg = s.foreground;
    s.foreground = nullptr;
    if (s.backend && fg) s.backend->ForegroundChanged(nullptr);
    if (Window* w = Find(fg)) {
      if (auto q = QueueOf(w->thread)) {
        // Focus and activation are both cleared in the foreground thread's queue; the focus window
        // is kept aside for its WM_KILLFOCUS below.
        q->active = nullptr;
        focus = q->focus;
        q->focus = nullptr;
      }
    }
  }
  if (!fg) return;
  Deactivate(fg, nullptr);
  SendOrNotify(fg, WM_ACTIVATEAPP, FALSE, 0);
  if (focus) SendOrNotify(focus, WM_KILLFOCUS, 0, 0);
}

void DisplayChanged() {
  std::vector<HWND> windows;
  LPARAM size;
  {
    Lock lock(Sys().mu);
    RefreshMonitors();
    // A copy, because handlers of the messages below may create or destroy windows. The monitors
    // are refreshed first so that the screen size is the new one.
    windows = Sys().top_level;
    size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  for (HWND h : windows) {
    // wParam is the colour depth in bits per pixel; lParam holds the width in its low word and the
    // height in its high word.
    SendOrNotify(h, WM_DISPLAYCHANGE, 32, size);
    CheckDpi(h);
  }
}

}  // namespace input
}  // namespace win32
