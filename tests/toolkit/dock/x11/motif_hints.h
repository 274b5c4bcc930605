// For the floating-window suites on a real X server: the decorations a
// window asks its window manager for.
#pragma once

// Xlib last: its macros (None, Bool, ...) would clash with names included
// before this header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vx::ui::testing {

// The decorations field of the window's Motif hints; -1 when there are none.
inline long MotifDecorations(Display* peer, unsigned long xwindow) {
  const Atom hints = XInternAtom(peer, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long decorations = -1;
  if (XGetWindowProperty(peer, xwindow, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32 && count >= 3) {
    decorations = reinterpret_cast<long*>(data)[2];
  }
  if (data != nullptr) XFree(data);
  return decorations;
}

}  // namespace vx::ui::testing
