// The backend interface under the window-system core, and the input sink that
// backends feed.
//
// The core keeps every window, queue and input state itself; a backend mirrors
// windows on a display (or, headless, in memory), shows frames and cursors,
// describes the monitors, runs the drag loop of DoDragDrop, and turns display
// events into calls of the input sink. The headless backend is installed by
// default; a display backend replaces it with InstallBackend before the first
// window is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/input.h"
#include "platform/win32/types.h"

namespace win32 {

class IDataObject;
class IDropSource;

struct MonitorDesc {
  RECT rect;
  RECT work;
  UINT dpi = 96;
  UINT refresh_hz = 60;
  std::wstring device_name;
  // The monitor's ICC colour profile as the display gives it (empty: none,
  // the monitor counts as sRGB).
  std::vector<std::uint8_t> color_profile;
};

// The clipboard's contents in the forms other programs exchange.
struct ClipboardContents {
  bool has_text = false;
  std::wstring text;
  bool has_files = false;
  std::vector<std::wstring> files;
};

// How a display moves or sizes a window whose caption or border was pressed:
// not at all, by its window manager (done when the call returns), or by the
// core following the pointer with the window's geometry while the button
// is held.
enum class MoveSize { Unsupported, WindowManager, FollowPointer };

// What changed about a window, for the backend to mirror.
enum class WindowChange { Geometry, Visibility, Style, Text, ZOrder, Icon, Opacity, FrameTheme };

class Backend {
 public:
  virtual ~Backend() = default;
  // The monitors, the primary one first.
  virtual std::vector<MonitorDesc> Monitors() = 0;
  virtual void WindowCreated(HWND hwnd) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  virtual void WindowChanged(HWND hwnd, WindowChange change) = 0;
  virtual void CursorChanged(HCURSOR cursor) = 0;
  // The window holding the pointer capture (null: released), the foreground
  // window (null: none of this program), a pointer moved by the program, and
  // a change of the clipboard's contents, for a display that must follow them.
  virtual void CaptureChanged(HWND) {}
  virtual void ForegroundChanged(HWND) {}
  virtual void PointerWarped(POINT) {}
  virtual void ClipboardChanged() {}
  // When another program owns the clipboard, fills contents with what it
  // offers and answers true (the core then holds that instead of its own);
  // false when this program owns it or nobody does. A read that gave up on
  // the owner (no answer in time, or reads abandoned) answers true with
  // empty contents and sets the last error to ERROR_TIMEOUT. Called with no
  // lock held.
  virtual bool ForeignClipboard(ClipboardContents*) { return false; }
  // Another format of the foreign contents last taken with ForeignClipboard
  // (a bitmap or a registered format): with bytes null, whether the owner
  // offers it; else its bytes (false, the last error ERROR_TIMEOUT, when the
  // read gave up on the owner). Called with no lock held.
  virtual bool ForeignClipboardFormat(UINT, std::vector<std::uint8_t>*) { return false; }
  // How many times another program has taken (or given up) the clipboard;
  // the program's own writes are counted by the core.
  virtual DWORD ForeignClipboardChanges() { return 0; }
  // The stacking order at a screen point, for a display that stacks the
  // windows itself: sets top to this program's uppermost top-level window at
  // the point (null when another program's window or none is there) and
  // answers true. False when the backend keeps no stacking of its own; the
  // core's z-order answers then. Called with no lock held.
  virtual bool StackedTopLevelAt(POINT, HWND* top) {
    *top = nullptr;
    return false;
  }
  // A press on a window's caption (HTCAPTION) or sizing border (HTLEFT to
  // HTBOTTOMRIGHT) at a screen point asks to move or size it. Called with
  // no lock held.
  virtual MoveSize BeginMoveSize(HWND, LRESULT, POINT) { return MoveSize::Unsupported; }
  // Whether the display shows a menu installed with SetMenu as a menu bar.
  virtual bool ShowsNativeMenuBars() { return true; }
  // Whether the display frames top-level windows itself (a window manager
  // draws any caption and border outside the window, or nothing does): a
  // top-level window then has no non-client area (its client area is the
  // whole window, whatever WM_NCCALCSIZE answers), a maximized one covers
  // its monitor's work area, and none is larger than its monitor. Called
  // with the core's lock held.
  virtual bool FramesWindows() { return false; }
  // The taskbar progress a window's taskbar object was given (state and
  // completed of total), for a display with a place to show it. Called with
  // no lock held.
  virtual void TaskbarProgressChanged(HWND, DWORD /*TBPFLAG*/, ULONGLONG, ULONGLONG) {}
  // dirty: null for the whole frame, else the pixels to change (inside the
  // frame); a backend may present more.
  virtual bool Present(HWND hwnd, const void* bgra_premultiplied, int width, int height, int stride_bytes,
                       const RECT* dirty) = 0;
  virtual HRESULT RunDragLoop(IDataObject* data, IDropSource* source, DWORD allowed_effects, DWORD* effect) = 0;
  // A descriptor that becomes readable when display events wait (-1: none),
  // and the call that turns them into input-sink calls on the calling thread.
  virtual int EventFd() = 0;
  virtual void PumpEvents() = 0;
};

void InstallBackend(std::unique_ptr<Backend> backend);
// What this program put on the clipboard (for a backend serving other
// programs): a copy of its text, its file list, or both.
ClipboardContents ClipboardSnapshot(bool with_text = true, bool with_files = true);
// What this program put on the clipboard without a copy of it: whether it
// holds text and a file list, and the UTF-16 units of the text and of the
// paths together, each counted up to most_units (a longer one counts as
// most_units). For answering other programs cheaply when no conversion is due.
struct ClipboardOutline {
  bool has_text = false;
  std::size_t text_units = 0;
  bool has_files = false;
  std::size_t path_units = 0;
};
ClipboardOutline OutlineClipboard(std::size_t most_units);
// Whether AbandonClipboardReads was called: a backend's reads of another
// program's clipboard give up at once.
bool ClipboardReadsAbandoned();
Backend& CurrentBackend();

// The input sink: display events enter the core here and become the message
// streams a window expects. Points are screen pixels; times are tick counts.
namespace input {

enum class Button { Left = 1, Right = 2, Middle = 3, X1 = 4, X2 = 5 };
enum class WheelAxis { Vertical, Horizontal };
enum class Press { Down, Up };

void MouseMove(POINT screen, INPUT_MESSAGE_DEVICE_TYPE device);
void MouseButton(Button button, Press press);
void MouseWheel(int delta, WheelAxis axis, INPUT_MESSAGE_DEVICE_TYPE device);
// virtual_key may be a sided code (VK_LSHIFT, VK_RCONTROL, VK_RMENU ...);
// the message carries the generic code with the extended bit for right keys.
// `display`, when given, is the display's own description of the key, which
// GetDisplayKey answers for its message.
void Key(int virtual_key, Press press, const DisplayKey* display = nullptr);
// A key whose characters the display made itself (its keyboard layout, dead
// keys, input method): TranslateMessage posts text for it (nothing when text
// is empty) instead of the built-in layout's characters.
void KeyWithText(int virtual_key, Press press, const std::wstring& text, const DisplayKey* display = nullptr);
// Characters an input method commits without a key of their own: WM_CHAR
// messages for the focus window, queued in order with the other input.
void Characters(std::wstring_view text);
// The input method's composition (preedit) for the focus window: Start posts
// WM_IME_STARTCOMPOSITION, Update stores the text and caret (UTF-16 units)
// that ImmGetCompositionStringW reads and posts WM_IME_COMPOSITION with
// GCS_COMPSTR | GCS_CURSORPOS, End clears them and posts
// WM_IME_ENDCOMPOSITION. The committed text comes through Characters.
enum class CompositionStage { Start, Update, End };
void Composition(CompositionStage stage, std::wstring_view text, int caret);
// A pinch centred at a screen point through a list of finger distances:
// WM_GESTURENOTIFY, then WM_GESTURE with GID_BEGIN, GID_ZOOM (first with
// GF_BEGIN, last with GF_END) and GID_END. A pinch that did not begin here
// (it began outside the window under the centre) gives that window only its
// GID_ZOOM steps, none with GF_BEGIN, the last with GF_END, and GID_END.
void Pinch(POINT centre, const std::vector<ULONGLONG>& distances, bool begins_here = true);
// One phase of a pinch as a device reports it: Begin picks the window under
// the centre (WM_GESTURENOTIFY, GID_BEGIN, GID_ZOOM with GF_BEGIN), Update
// adds a GID_ZOOM, End a GID_ZOOM with GF_END and GID_END. Distances are in
// any unit; their ratios are the zoom.
enum class PinchStage { Begin, Update, End };
void PinchPhase(POINT centre, PinchStage stage, ULONGLONG distance);
// The window manager asks a window to close (WM_CLOSE is posted).
void CloseRequest(HWND hwnd);
// Another application takes (false) or gives back (true) the foreground.
void ApplicationActivation(bool active);
// The monitors changed: windows get WM_DISPLAYCHANGE and, where their
// monitor's DPI changed, WM_DPICHANGED with a suggested rectangle.
void DisplayChanged();

}  // namespace input
}  // namespace win32
