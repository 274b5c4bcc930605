// Input state: key state, capture, mouse-leave tracking, activation and focus,
// the cursor, input sources and gestures, and the keyboard layout.
//
// Key state per thread changes as input messages are retrieved; the async key
// state changes as input arrives. Capture and focus belong to the thread of the
// window that holds them. Owned popups created with WS_EX_NOACTIVATE never take
// activation.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

SHORT GetKeyState(int virtual_key);
SHORT GetAsyncKeyState(int virtual_key);
BOOL GetKeyboardState(BYTE* state256);
UINT GetDoubleClickTime();

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// A null cursor shows no cursor. Cursor handles are process-wide and work on
// every thread.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);

// The source of the input message being handled (the last one retrieved).
BOOL GetCurrentInputMessageSource(INPUT_MESSAGE_SOURCE* source);

// A key as the display described it (an X key event): the key symbol the
// key and its modifiers give (the keypad's Enter is KP_Enter, not Return),
// the display's own key code, and the modifier state as the key came.
struct DisplayKey {
  UINT keysym = 0;
  UINT keycode = 0;
  UINT modifiers = 0;  // X modifier bits: 1 Shift, 2 Lock, 4 Control, 8 Mod1 ...
};
// The display's description of `msg` when it is the key message last taken
// out of the calling thread's queue (GetMessageW, PeekMessageW with
// PM_REMOVE); FALSE for any other message and for keys no display described
// (a headless backend's, synthesized ones).
BOOL GetDisplayKey(const MSG* msg, DisplayKey* key);

BOOL SetGestureConfig(HWND hwnd, DWORD reserved, UINT count, GESTURECONFIG* configs, UINT size);
BOOL GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info);
BOOL CloseGestureInfoHandle(HGESTUREINFO handle);

// Keyboard translation, usable on its own: the characters a key gives with the
// given key state (256 bytes, 0x80 down, 0x01 toggled). Writes at most
// capacity units; answers the count, -1 for a dead key (its accent written),
// 0 for none.
int ToUnicode(UINT virtual_key, UINT scan_code, const BYTE* key_state, LPWSTR buffer, int capacity, UINT flags);
UINT MapVirtualKeyW(UINT code, UINT map_type);
// The key that types the character on the current layout: the virtual key in
// the low byte, the shift state in the high byte (1 Shift, 2 Ctrl, 4 Alt);
// -1 when no key types it. Main-block keys come before the numeric keypad.
SHORT VkKeyScanW(WCHAR character);
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;

// The built-in layouts: the US layout, and the US layout with dead keys for
// ' ` ~ ^ and " (the international variant).
enum class KeyboardLayout { UnitedStates, UnitedStatesInternational };
void SetKeyboardLayout(KeyboardLayout layout);
KeyboardLayout CurrentKeyboardLayout();

}  // namespace win32
