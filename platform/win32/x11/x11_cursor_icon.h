// Cursors on the X server: the standard shapes from the user's cursor theme,
// falling back to the X cursor font (always on the server) when no theme has
// them, and image cursors (ARGB through Xcursor) made from a cursor's pixels.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace win32 {
struct IconPixels;
}

namespace win32::x11 {

// A standard cursor (an IDC_* id; anything unknown is the arrow) from the
// cursor theme by its usual names, else the cursor font's shape. 0 only when
// the server refuses both.
unsigned long LoadStandardCursor(Display* dpy, int standard_id);

// The cursor font's shape for a standard cursor (the arrow for unknown ids).
unsigned CursorFontShape(int standard_id);

// An ARGB image cursor from premultiplied BGRA pixels (width x height x 4
// bytes) with its hot spot, kept inside the image; 0 when the pixels do not
// describe an image of 1 to 256 pixels a side, or the server refuses it.
unsigned long LoadImageCursor(Display* dpy, const IconPixels& info, const std::vector<std::uint8_t>& bgra);

// A blank (fully transparent) cursor.
unsigned long LoadBlankCursor(Display* dpy);

}  // namespace win32::x11
