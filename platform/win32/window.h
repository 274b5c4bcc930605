// Window classes and windows: creation and destruction, relations, state,
// geometry, text, properties, icons and menus kept as data.
//
// A window belongs to the thread that created it; operations that change a
// window run on that thread (others fail with ERROR_ACCESS_DENIED). Window
// handles are never reused within the process, so a stale handle names no
// window and every operation on it fails. Buffers the layer fills for a caller
// are bounded by the size the caller gives.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

// ---- Classes ----
// Registers a class by name (case-insensitive); 0 when the name is taken
// (ERROR_CLASS_ALREADY_EXISTS) or the record is incomplete.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSEXW* out);
// Copies the class name into buffer (at most count units with the
// terminator); the number of units copied.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int count);
HINSTANCE GetModuleHandleW(LPCWSTR module_name);

// ---- Creation and destruction ----
// The create sequence: WM_GETMINMAXINFO, WM_NCCREATE (lParam: the
// CREATESTRUCTW with the create parameter), WM_NCCALCSIZE, WM_CREATE, then
// WM_SIZE and WM_MOVE; a window with WS_VISIBLE is shown. A procedure that
// refuses WM_NCCREATE (FALSE) or WM_CREATE (-1) gets the window destroyed and
// the call answers null.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent_or_owner, HMENU menu, HINSTANCE instance, void* param);
// Destroys owned windows first, then the window and its children (WM_DESTROY
// parent first, WM_NCDESTROY last); releases capture, focus and activation
// held by them, kills their timers and fails sends that wait on them.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// ---- Procedures ----
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Window longs ----
// Style changes send WM_STYLECHANGING and WM_STYLECHANGED and reach the
// backend; the frame is recomputed only by SetWindowPos with SWP_FRAMECHANGED.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);

// ---- Relations ----
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

// ---- State ----
BOOL ShowWindow(HWND hwnd, int command);
// ShowWindow for the calling thread's windows; for another thread's window
// only SW_HIDE, which hides it at once without waiting for that thread (its
// procedure gets no WM_SHOWWINDOW); other commands fail there with
// ERROR_ACCESS_DENIED.
BOOL ShowWindowAsync(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// ---- Geometry ----
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD ex_style, UINT dpi);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT client_point);

// ---- Text ----
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// Copies at most count - 1 units and a terminator; the number copied.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count);
int GetWindowTextLengthW(HWND hwnd);

// ---- Properties ----
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
HANDLE GetPropW(HWND hwnd, LPCWSTR name);
HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// ---- Menus, kept as data (never shown natively) ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// item is a command id, or with MF_POPUP the submenu's handle.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
// The previous state (MF_CHECKED or MF_UNCHECKED), or -1 for no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The item's flags, or 0xFFFFFFFF for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// The submenu of the item at a position; null when that item opens none.
HMENU GetSubMenu(HMENU menu, int position);
// Copies the item's text like GetWindowTextW; 0 for no such item.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int count, UINT flags);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
// This layer's own: whether the display shows a menu installed with SetMenu
// as a menu bar (the headless backend keeps it as data and answers TRUE; X
// has none and answers FALSE).
BOOL NativeMenuBarsShown();

// ---- Errors ----
DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace win32
