// Presentation of finished frames to a window, and the client size in pixels.
#pragma once

#include "platform/win32/handles.h"
#include "platform/win32/types.h"

namespace win32 {

// Hands a finished frame (premultiplied BGRA rows, top to bottom) to the
// window. On the headless backend the frame is kept as the window's last
// presented frame. With a dirty rectangle (pixels of the frame) only those
// pixels change on the window; the rest keeps the last presented frame of
// the same size (a frame of another size is presented whole). False for a
// destroyed or unknown window or a bad frame.
bool PresentFrame(HWND hwnd, const void* bgra_premultiplied, int width, int height, int stride_bytes,
                  const RECT* dirty = nullptr);
// The size of the client area in pixels; false for a destroyed or unknown window.
bool GetClientSizeInPixels(HWND hwnd, int* width, int* height);

}  // namespace win32
