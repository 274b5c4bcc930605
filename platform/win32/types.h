// Scalar types, records and constants of the window-system layer.
//
// The names and numeric values are those the window code is written against
// (messages, hit-test codes, virtual keys, modifier bits, show and position
// flags, styles, system-metric and parameter indexes, result codes). Wide
// characters hold UTF-16 code units. Only constants and plain records live
// here; the operations are declared in the headers beside this one.
//
// Sections:
//   Scalar types
//   Points, rectangles, packing and callbacks
//   Records
//   Messages
//   Hit tests, mouse and keys
//   Windows: show, position, styles, longs, relations
//   Queues, mouse tracking and monitors
//   System metrics, parameters and colours
//   Cursors, icons, menus and gestures
//   Result and error codes
#pragma once

#include <cstdint>

#include "platform/win32/handles.h"

namespace win32 {

// ---- Scalar types ----
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using ULONGLONG = std::uint64_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t;
using WCHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using CLIPFORMAT = std::uint16_t;
using DROPEFFECT = DWORD;

// BOOL is a plain int and any nonzero value counts as true, so test against FALSE or zero instead
// of comparing with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---- Points, rectangles, packing and callbacks ----
struct POINT {
  LONG x = 0;
  LONG y = 0;
};
// Same fields as POINT but a distinct type, so the two do not convert to each other; DEVMODEW uses
// this one.
struct POINTL {
  LONG x = 0;
  LONG y = 0;
};
// Coordinates in 16 bits, from -32768 to 32767, as the gesture records carry them.
struct POINTS {
  SHORT x = 0;
  SHORT y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
// By convention right and bottom lie just outside the area, so width is right - left: left 10 and
// right 30 cover 20 pixels, 10 to 29.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
// Two views of the same 64 bits, with the low half first to match little-endian memory: QuadPart
// 0x0000000100000002 reads as LowPart 2 and HighPart 1. There are no default values, so set it
// before use. SetWaitableTimer takes QuadPart in 100 ns units, where -10000 means 1 ms from now.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  std::int64_t QuadPart;
};

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Bits above the low 32 are dropped: 0x00050003 gives 5 here and 3 from LOWORD, whatever the upper
// half of a 64-bit value holds.
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The cast to SHORT restores the sign. A low word of 0xFFF6 gives -10; without the cast it would
// be 65526, which breaks points left of the primary monitor.
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))); }
// Signed like the coordinates: a high word of 0xFF88 is -120, one notch towards the user.
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<SHORT>(HIWORD(wp)); }
// Each half is masked so that a negative low value cannot spill into the high one: (-10, 20) packs
// to 0x0014FFF6. The shift is done unsigned to avoid int overflow, and the DWORD cast makes the
// widening to 64 bits fill with zeros rather than copies of the sign bit. GET_X_LPARAM and
// GET_Y_LPARAM undo it for values that fit 16 bits.
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<DWORD>((static_cast<DWORD>(low) & 0xFFFF) |
                                                ((static_cast<DWORD>(high) & 0xFFFF) << 16)));
}
// Packs through MAKELPARAM, so the same masking holds: (1, 2) gives 0x00020001.
constexpr WPARAM MAKEWPARAM(int low, int high) { return static_cast<WPARAM>(static_cast<DWORD>(MAKELPARAM(low, high))); }
// Red sits in the lowest byte, the reverse of the usual 0xRRGGBB notation: RGB(255, 128, 0) is
// 0x000080FF. Components are masked, not clamped, so 256 becomes 0.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// A resource or standard-object id passed where a name is expected.
inline LPCWSTR MAKEINTRESOURCEW(int id) {
  // The id is cut to 16 bits and becomes the pointer value itself: 32512 turns into address
  // 0x7F00. It must not be dereferenced.
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
// True for pointer values below 0x10000, null included. Test this before reading a name as a
// string.
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int code, WPARAM wparam, LPARAM lparam);
constexpr int WH_GETMESSAGE = 3;
// The code a hook receives when it should act on the message. By convention a hook passes calls
// with negative codes straight on.
constexpr int HC_ACTION = 0;
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);

// ---- Records ----
struct MSG {
  // Null for a message posted to a thread rather than to a window; dispatching reaches no window
  // procedure then.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // In milliseconds and 32 bits wide, so it wraps after about 49.7 days. Compare times by unsigned
  // subtraction, not with a plain less-than.
  DWORD time = 0;
  POINT pt;
};

struct WNDCLASSEXW {
  // By the Win32 convention the caller puts the size of the record here. The default is 0, so it
  // has to be filled in explicitly.
  UINT cbSize = 0;
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  // By the Win32 convention this holds a brush or a system colour index plus one; COLOR_WINDOW is
  // passed as 6. The added one keeps index 0 apart from a null brush.
  HBRUSH hbrBackground = nullptr;
  LPCWSTR lpszMenuName = nullptr;
  LPCWSTR lpszClassName = nullptr;
  HICON hIconSm = nullptr;
};

struct CREATESTRUCTW {
  // The last argument of the create call, typically the object that owns the window; WM_NCCREATE
  // is the first usual chance to store it in GWLP_USERDATA.
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  // Height comes before width and y before x, the reverse of WINDOWPOS. Positional initialisation
  // written in the usual order would swap them silently.
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  // Signed here, while the WS_ constants are DWORD: a WS_POPUP style shows up as a negative
  // number, so test bits and not the sign.
  LONG style = 0;
  LPCWSTR lpszName = nullptr;
  LPCWSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// Passed with WM_WINDOWPOSCHANGING, where the handler may edit it, and with WM_WINDOWPOSCHANGED.
// The flags tell which fields count: with SWP_NOMOVE, x and y are to be ignored.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
  // On entry to WM_NCCALCSIZE the first rectangle is the proposed window; the handler replaces it
  // with the client area. Leaving it unchanged makes the client area cover the whole window, which
  // removes the standard frame.
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

// WM_GETMINMAXINFO hands this over with defaults filled in, and the handler changes what it needs.
// The track sizes limit resizing by dragging; the max fields describe the maximised window.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// During WM_STYLECHANGING the handler may alter styleNew; by WM_STYLECHANGED the change has been
// made.
struct STYLESTRUCT {
  DWORD styleOld = 0;
  DWORD styleNew = 0;
};

struct WINDOWPLACEMENT {
  UINT length = 0;
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  // The restored rectangle, kept while the window is minimised or maximised, so it is the one to
  // save between runs. By convention it is in workspace coordinates, which can differ from screen
  // coordinates when a taskbar is docked at the top or left.
  RECT rcNormalPosition;
};

// BeginPaint fills it and EndPaint needs the same record back. rcPaint bounds the area that needs
// drawing.
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};

// A request is spent once its message has been delivered, so code that wants the next leave or
// hover must ask again.
struct TRACKMOUSEEVENT {
  DWORD cbSize = 0;
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};

// Bounds and work area are in virtual-screen coordinates, so they can be negative on a monitor
// left of or above the primary. rcWork leaves out docked bars.
struct MONITORINFO {
  DWORD cbSize = 0;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};
constexpr int CCHDEVICENAME = 32;
// Derived so that its address passes where a MONITORINFO pointer is expected; by convention cbSize
// tells the callee whether szDevice is there to fill.
struct MONITORINFOEXW : MONITORINFO {
  WCHAR szDevice[CCHDEVICENAME] = {};
};

// The display-settings record, reduced to the fields the layer fills.
struct DEVMODEW {
  WCHAR dmDeviceName[32] = {};
  WORD dmSpecVersion = 0;
  WORD dmDriverVersion = 0;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  DWORD dmFields = 0;
  POINTL dmPosition;
  DWORD dmDisplayOrientation = 0;
  DWORD dmBitsPerPel = 0;
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmDisplayFlags = 0;
  // In hertz. By the Win32 convention 0 and 1 mean the hardware's default rate, so do not divide
  // by them when working out a frame time.
  DWORD dmDisplayFrequency = 0;
};
// Takes the place of a mode index; the value is -1 as a DWORD, so it cannot clash with a real
// index counted up from 0.
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;

struct HIGHCONTRASTW {
  UINT cbSize = 0;
  DWORD dwFlags = 0;
  LPWSTR lpszDefaultScheme = nullptr;
};
// One bit of dwFlags among others, so test it with & and not by equality.
constexpr DWORD HCF_HIGHCONTRASTON = 0x1;

// dwWant switches gestures on and dwBlock switches them off. By convention id 0 with
// GC_ALLGESTURES addresses every gesture at once.
struct GESTURECONFIG {
  DWORD dwID = 0;
  DWORD dwWant = 0;
  DWORD dwBlock = 0;
};

struct GESTUREINFO {
  UINT cbSize = 0;
  DWORD dwFlags = 0;
  DWORD dwID = 0;
  HWND hwndTarget = nullptr;
  POINTS ptsLocation;
  DWORD dwInstanceID = 0;
  DWORD dwSequenceID = 0;
  // The meaning depends on dwID. For a zoom it is the distance between the fingers, so the scale
  // is the ratio of successive values: 200 then 300 means 1.5.
  ULONGLONG ullArguments = 0;
  UINT cbExtraArgs = 0;
};

struct GESTURENOTIFYSTRUCT {
  UINT cbSize = 0;
  DWORD dwFlags = 0;
  HWND hwndTarget = nullptr;
  POINTS ptsLocation;
  DWORD dwInstanceID = 0;
};

// The values are single bits, but a source record names one device at a time. The fixed DWORD base
// keeps the fields of INPUT_MESSAGE_SOURCE 32 bits wide.
enum INPUT_MESSAGE_DEVICE_TYPE : DWORD {
  IMDT_UNAVAILABLE = 0x00,
  IMDT_KEYBOARD = 0x01,
  IMDT_MOUSE = 0x02,
  IMDT_TOUCH = 0x04,
  IMDT_PEN = 0x08,
  IMDT_TOUCHPAD = 0x10,
};
enum INPUT_MESSAGE_ORIGIN_ID : DWORD {
  IMO_UNAVAILABLE = 0x00,
  IMO_HARDWARE = 0x01,
  IMO_INJECTED = 0x02,
  IMO_SYSTEM = 0x04,
};
struct INPUT_MESSAGE_SOURCE {
  INPUT_MESSAGE_DEVICE_TYPE deviceType = IMDT_UNAVAILABLE;
  INPUT_MESSAGE_ORIGIN_ID originId = IMO_UNAVAILABLE;
};

struct ICONINFO {
  // FALSE describes a cursor, for which the hotspot fields count; for an icon, Win32 takes the
  // centre as hotspot.
  BOOL fIcon = FALSE;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;
  HBITMAP hbmColor = nullptr;
};

struct BITMAPINFOHEADER {
  // By convention the size of the header, which also tells versions apart. These fields add up to
  // 40 bytes without padding.
  DWORD biSize = 0;
  LONG biWidth = 0;
  // The sign gives the row order: 64 means the bottom row comes first in memory, -64 the top row.
  // Take the absolute value before computing sizes.
  LONG biHeight = 0;
  WORD biPlanes = 0;
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits need 9 bytes and take 12. At 32
  // bits no padding is needed.
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
// The version-5 header, reduced to the fields the layer reads; it starts with
// the same fields as BITMAPINFOHEADER, so either may be passed.
struct BITMAPV5HEADER {
  DWORD bV5Size = 0;
  LONG bV5Width = 0;
  LONG bV5Height = 0;
  WORD bV5Planes = 0;
  WORD bV5BitCount = 0;
  DWORD bV5Compression = 0;
  DWORD bV5SizeImage = 0;
  LONG bV5XPelsPerMeter = 0;
  LONG bV5YPelsPerMeter = 0;
  DWORD bV5ClrUsed = 0;
  DWORD bV5ClrImportant = 0;
  // The colour masks matter with BI_BITFIELDS. A red mask of 0x00FF0000 means red is found by
  // masking the pixel and shifting right by 16.
  DWORD bV5RedMask = 0;
  DWORD bV5GreenMask = 0;
  DWORD bV5BlueMask = 0;
  DWORD bV5AlphaMask = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first entry of a table whose real length depends on the bit depth; longer tables need
  // storage allocated past the end of the record.
  DWORD bmiColors[1] = {};
};
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct BLENDFUNCTION {
  BYTE BlendOp = 0;
  BYTE BlendFlags = 0;
  // Scales the whole source on top of any per-pixel alpha. 255 leaves it as it is, 128 makes it
  // about half transparent.
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;
};
constexpr BYTE AC_SRC_OVER = 0x00;
// With this format the source colours must be premultiplied by alpha: half-transparent pure red is
// stored as red 128, alpha 128.
constexpr BYTE AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_ALPHA = 0x02;

// Both horizontal widths come first, unlike RECT's left, top, right, bottom order. A one-pixel
// extension at the top is {0, 0, 1, 0}.
struct MARGINS {
  int cxLeftWidth = 0;
  int cxRightWidth = 0;
  int cyTopHeight = 0;
  int cyBottomHeight = 0;
};

// ---- Messages ----
constexpr UINT WM_NULL = 0x0000;
// Arrives after WM_NCCREATE although its number is lower. Returning -1 abandons the creation.
constexpr UINT WM_CREATE = 0x0001;
// The window still exists and its children have not been destroyed yet; WM_NCDESTROY follows as
// the last message.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Produced when the queue has nothing more urgent. It keeps coming until the update region is
// validated, which BeginPaint does.
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
// Ends a message loop: GetMessage returns 0 for it. It belongs to the thread, so no window
// procedure sees it.
constexpr UINT WM_QUIT = 0x0012;
// A nonzero answer says the background is done; zero leaves PAINTSTRUCT::fErase set.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
// The default handler derives WM_MOVE and WM_SIZE from this message, so a window procedure that
// consumes it will not get those two.
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_GETOBJECT = 0x003D;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window gets, hence the place to free per-window state; freeing it in
// WM_DESTROY would leave later messages with a dangling pointer.
constexpr UINT WM_NCDESTROY = 0x0082;
// With wParam TRUE, lParam points to NCCALCSIZE_PARAMS, otherwise to a single RECT. The window
// rectangle is first in both cases.
constexpr UINT WM_NCCALCSIZE = 0x0083;
// The point in lParam is in screen coordinates, and the answer is one of the HT codes below.
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
// The non-client mouse messages up to 0x00A9 lie 0x160 below their client counterparts: 0x00A1 +
// 0x160 is WM_LBUTTONDOWN. They differ in content: wParam is a hit-test code and the point is in
// screen coordinates.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// Start of the keyboard range that ends at WM_KEYLAST, for filters. It equals WM_KEYDOWN, so one
// switch cannot have cases for both.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
// Carries one UTF-16 unit; a character beyond 0xFFFF arrives as two messages, high surrogate
// first.
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
// Sent for keys pressed with Alt held and for F10. Swallowing it instead of passing it to the
// default handler disables system keys such as Alt+F4.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
// The low four bits of wParam are reserved for the system, so mask with 0xFFF0 before comparing:
// 0xF012 & 0xFFF0 is SC_MOVE.
constexpr UINT WM_SYSCOMMAND = 0x0112;
// Low priority like WM_PAINT, and missed periods do not pile up, so measure time with a clock
// rather than by counting these.
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_GESTURE = 0x0119;
constexpr UINT WM_GESTURENOTIFY = 0x011A;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
// Replaces the second press: a double click gives down, up, double click, up. Windows receive it
// if their class has CS_DBLCLKS.
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// Unlike the button messages, lParam is in screen coordinates. The distance is the signed high
// word of wParam.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// One message serves both extra buttons; the high word of wParam says which, 1 or 2.
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_NCMOUSEHOVER = 0x02A0;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
// Comes only after a TrackMouseEvent request with TME_LEAVE.
constexpr UINT WM_MOUSELEAVE = 0x02A3;
// Both words of wParam hold the new DPI, and lParam points to the suggested window rectangle,
// which keeps the window's apparent size.
constexpr UINT WM_DPICHANGED = 0x02E0;
constexpr UINT WM_THEMECHANGED = 0x031A;
// Messages from here to 0x7FFF are private to a window class; those from WM_APP to 0xBFFF are
// private to the application.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE states.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SETICON kinds.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
// The variants that eat also discard the click that caused the activation.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// System commands.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// ---- Hit tests, mouse and keys ----
// Hit-test codes.
constexpr LRESULT HTERROR = -2;
// Passes the point on to the window beneath in the same thread. Being negative, it must be kept in
// a signed type.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The eight sizing edges and corners run without a gap from 10 to 17, so a range test from HTLEFT
// to HTBOTTOMRIGHT finds them all.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// Mouse key-state bits (wParam of mouse messages, OLE key state).
constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;
constexpr DWORD MK_MBUTTON = 0x0010;
// Shares bit 0x0020 with MK_ALT. Which one is meant depends on whether the state came from a mouse
// message or from OLE drag and drop.
constexpr DWORD MK_XBUTTON1 = 0x0020;
constexpr DWORD MK_ALT = 0x0020;  // OLE key state only
constexpr DWORD MK_XBUTTON2 = 0x0040;
// One wheel notch. Fine-grained devices send smaller steps, so add up the remainders: three events
// of 40 make one notch.
constexpr int WHEEL_DELTA = 120;

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
// Sits between the mouse buttons, so the button codes are not one contiguous range.
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
// Key messages carry this code and its two neighbours for either side of the keyboard; the left
// and right codes from 0xA0 tell the sides apart.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_PROCESSKEY = 0xE5;  // a key the input method took
// The digits are contiguous: digit n is VK_NUMPAD0 + n, so 9 is 0x69.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// Function key n is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B and F24 is 0x70 + 23 = 0x87.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// The characters noted for this group are those of the US layout; other layouts place different
// characters on these codes.
constexpr int VK_OEM_1 = 0xBA;       // ;:
constexpr int VK_OEM_PLUS = 0xBB;    // =+
constexpr int VK_OEM_COMMA = 0xBC;   // ,<
constexpr int VK_OEM_MINUS = 0xBD;   // -_
constexpr int VK_OEM_PERIOD = 0xBE;  // .>
constexpr int VK_OEM_2 = 0xBF;       // /?
constexpr int VK_OEM_3 = 0xC0;       // `~
constexpr int VK_OEM_4 = 0xDB;       // [{
constexpr int VK_OEM_5 = 0xDC;       // \|
constexpr int VK_OEM_6 = 0xDD;       // ]}
constexpr int VK_OEM_7 = 0xDE;       // '"
constexpr int VK_OEM_102 = 0xE2;

// Key-message lParam bits.
constexpr LPARAM KF_EXTENDED_BIT = 1 << 24;
constexpr LPARAM KF_ALTDOWN_BIT = 1 << 29;
// Set when the key was already down before the message, which marks auto-repeat on WM_KEYDOWN.
constexpr LPARAM KF_REPEAT_BIT = 1 << 30;
// Written as an unsigned literal so that widening gives 0x0000000080000000. A negative 32-bit
// value would set the upper 32 bits as well.
constexpr LPARAM KF_UP_BIT = static_cast<LPARAM>(0x80000000u);

// ---- Windows: show, position, styles, longs, relations ----
// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
// The NO flags switch parts off, so zero applies position, size and order. NOSIZE, NOMOVE,
// NOZORDER and FRAMECHANGED together, 0x0027, just recompute the frame.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
// An integer-to-pointer cast is not allowed in a constant expression, so these handles are inline
// const instead of constexpr.
inline HWND HwndConstant(std::intptr_t v) { return reinterpret_cast<HWND>(v); }
// Equal to null, so passing no insert-after window places the window on top unless SWP_NOZORDER is
// given.
inline const HWND HWND_TOP = HwndConstant(0);
inline const HWND HWND_BOTTOM = HwndConstant(1);
inline const HWND HWND_TOPMOST = HwndConstant(-1);
inline const HWND HWND_NOTOPMOST = HwndConstant(-2);
inline const HWND HWND_MESSAGE = HwndConstant(-3);

// Window placement flags.
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

// Styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_BORDER = 0x00800000;
// Made of WS_BORDER and WS_DLGFRAME. A bare & is also nonzero for a window with just a border, so
// compare (style & WS_CAPTION) with WS_CAPTION.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;
// Adds up to 0x00CF0000.
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Extended styles live in their own word and reuse bit values of the plain styles: 0x00080000 is
// WS_SYSMENU there and WS_EX_LAYERED here.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOREDIRECTIONBITMAP = 0x00200000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// The most negative int, -2147483648. Check for it before any arithmetic on a position or size,
// since subtracting from it overflows.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Window-long indexes.
constexpr int GWLP_WNDPROC = -4;
// These indexes are negative so that offsets from 0 up can address the class's own cbWndExtra
// bytes.
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// GetWindow and GetAncestor relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// ---- Queues, mouse tracking and monitors ----
// Queue: peek flags, wait flags and wake masks.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_RAWINPUT = 0x0400;
constexpr DWORD QS_TOUCH = 0x0800;
constexpr DWORD QS_POINTER = 0x1000;
// 0x0006. The combined masks build on each other: QS_INPUT is 0x1C07, QS_ALLEVENTS 0x1CBF and
// QS_ALLINPUT 0x1CFF.
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT | QS_TOUCH | QS_POINTER;
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
constexpr DWORD MWMO_WAITALL = 0x0001;
constexpr DWORD MWMO_ALERTABLE = 0x0002;
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;
// The same bits as WAIT_FAILED, but this is a timeout passed in and the other is an answer; they
// do not meet in one place.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr int MAXIMUM_WAIT_OBJECTS = 64;
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// SendMessageTimeout flags.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// TrackMouseEvent flags.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Monitors.
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
// MDT_DEFAULT is a second name for the effective DPI, so a switch cannot list both.
enum MONITOR_DPI_TYPE { MDT_EFFECTIVE_DPI = 0, MDT_ANGULAR_DPI = 1, MDT_RAW_DPI = 2, MDT_DEFAULT = 0 };
// The DPI of 100 % scale. At 144 DPI the factor is 144 / 96 = 1.5, so 20 units become 30 pixels.
constexpr UINT USER_DEFAULT_SCREEN_DPI = 96;

// ---- System metrics, parameters and colours ----
// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
// Several metrics have two names for one index, as here; a switch may use just one of them.
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
// The origin of the box around all monitors. It is negative when one lies left of the primary, so
// do not assume the desktop starts at 0.
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
// Added to SM_CXSIZEFRAME to get the full width of a resizable border.
constexpr int SM_CXPADDEDBORDER = 92;

// System parameters.
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETHIGHCONTRAST = 0x0042;
constexpr UINT SPI_SETHIGHCONTRAST = 0x0043;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
constexpr UINT SPI_GETWHEELSCROLLCHARS = 0x006C;
constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
constexpr UINT SPI_SETCLIENTAREAANIMATION = 0x1043;
constexpr UINT SPI_GETCARETWIDTH = 0x2006;

// System colour indexes.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
// The same index as COLOR_BTNFACE, so both names give one colour.
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

// ---- Cursors, icons, menus and gestures ----
// Standard cursors and icons: names for LoadCursorW and LoadIconW (the
// numeric ids are wrapped as MAKEINTRESOURCEW does).
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline const LPCWSTR IDC_HELP = MAKEINTRESOURCEW(32651);
// The same number as IDC_ARROW; LoadIconW or LoadCursorW decides which kind of object it names.
inline const LPCWSTR IDI_APPLICATION = MAKEINTRESOURCEW(32512);

// The object id of the client area in WM_GETOBJECT.
constexpr LONG OBJID_CLIENT = -4;

// LoadImage kinds and flags.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
// A shared image belongs to the system and must not be destroyed by the code that loaded it.
constexpr UINT LR_SHARED = 0x8000;

// Menus.
constexpr UINT MF_BYCOMMAND = 0x0000;
// Zero, like the enabled, unchecked and by-command values: these are defaults and cannot be tested
// with &. Look for the opposite flag instead.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

// Gestures.
constexpr DWORD GID_BEGIN = 1;
constexpr DWORD GID_END = 2;
constexpr DWORD GID_ZOOM = 3;
constexpr DWORD GID_PAN = 4;
constexpr DWORD GID_ROTATE = 5;
constexpr DWORD GID_TWOFINGERTAP = 6;
constexpr DWORD GID_PRESSANDTAP = 7;
// The same value as GC_ALLGESTURES; dwID in GESTURECONFIG tells them apart.
constexpr DWORD GC_ZOOM = 0x00000001;
constexpr DWORD GC_ALLGESTURES = 0x00000001;
constexpr DWORD GF_BEGIN = 0x00000001;
constexpr DWORD GF_INERTIA = 0x00000002;
constexpr DWORD GF_END = 0x00000004;

// ---- Result and error codes ----
// Result codes.
constexpr HRESULT S_OK = 0;
// A success code: CoInitializeEx returns it for repeated calls. Test with SUCCEEDED, since
// comparing with S_OK would treat it as a failure.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// Codes of the form 0x8007xxxx wrap a last-error code in the low word: 0x57 is 87,
// ERROR_INVALID_PARAMETER. E_HANDLE likewise wraps 6.
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
// The failure bit is the sign bit of the 32-bit result, so a sign test is enough: 0x80004005 is
// negative.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Last-error codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;

}  // namespace win32
