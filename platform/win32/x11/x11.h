// The X11 backend of the window-system layer: top-level windows mirrored as X
// windows, X input turned into the layer's input, frames shown with XShm (or
// plain put-image), monitors and DPI from RandR and the X resources.
//
// The headless backend stays installed until a program calls Install; a
// program without a display keeps running headless.
#pragma once

#include "platform/win32/handles.h"

namespace win32::x11 {

// Where Install takes the DPI from: the X resources (Xft.dpi, 96 when unset)
// or a fixed value (tests and users who override it).
// Where typed characters come from: the display's input method (XIM) when it
// has one, falling back to the keyboard layout; or the keyboard layout alone.
enum class InputMethodUse { FromDisplay, LayoutOnly };

// Where pointer events come from: XInput 2 while a pointer device scrolls
// smoothly (touchpads, most mice under libinput; core events otherwise), or
// XInput 2 always (tests on a server whose devices have no scroll axes).
enum class XInput2Pointer { WhileADeviceScrollsSmoothly, Forced };

struct Options {
  unsigned dpi_override = 0;  // 0: from the X resources
  InputMethodUse input_method = InputMethodUse::FromDisplay;
  XInput2Pointer xinput2_pointer = XInput2Pointer::WhileADeviceScrollsSmoothly;
};

// Whether the display was taken, or why not: there is none, its default screen has a depth
// other than 24 or 32 bits, or its 24- or 32-bit pixels are not the
// little-endian red, green, blue bytes that frames are written in.
enum class DisplayRefusal { Taken, NoDisplay, ColourDepth, PixelLayout };

struct InstallOutcome {
  DisplayRefusal refusal = DisplayRefusal::Taken;  // Taken: installed
  int depth = 0;  // the default screen's depth in bits; 0 without a display
};

// Opens the display named by DISPLAY and installs the X11 backend in place of
// the installed one. Call before the first window is made. A refusal leaves
// the installed backend as it was and says why.
InstallOutcome InstallOrSayWhy(const Options& options = {});

// The same, answering only whether the backend was installed.
bool Install(const Options& options = {});

// The display connection and X window id of a top-level window; false for an
// unknown window or when the X11 backend is not installed.
struct NativeWindow {
  void* display = nullptr;        // Display*
  unsigned long window = 0;       // Window
};
bool NativeHandles(HWND hwnd, NativeWindow* out);

// The same for the X window over a top-level window's client area, for a GPU
// path that makes its own surface: a child of its X window, made and shown on
// the first ask and kept over the client area. A frame presented the ordinary
// way hides it again.
bool ClientSurfaceHandles(HWND hwnd, NativeWindow* out);

// Sends every request made so far and waits until the X server has handled
// them, then turns the events that arrived into input. For tests and callers
// that must see the server's state.
void Sync();

// The exit code of the WM_QUIT that ends the message loops when the X
// connection is lost (the server went away): EX_IOERR of sysexits.
constexpr int kExitDisplayLost = 74;

// Whether the X connection was lost. The windows got WM_CLOSE and their
// threads WM_QUIT with kExitDisplayLost; the process goes on, and the backend
// shows nothing from then on.
bool ConnectionLost();

// Whether typed characters go through an input method (false: the keyboard
// layout alone, also when the X11 backend is not installed).
bool InputMethodActive();

// X protocol errors recorded since Install (they are logged, never fatal),
// and the error code of the last one.
unsigned long ErrorCount();
int LastErrorCode();

// How many times a monitor's colour profile was read from the server since
// Install: once for each change of a profile that a pump finds, however many
// changes it finds and whatever else changed on the display.
unsigned long ColorProfileReads();

}  // namespace win32::x11
