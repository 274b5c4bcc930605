// Presentation of finished frames to a window, and the client size in pixels.
#pragma once

#include "platform/win32/handles.h"

namespace win32 {

// Hands a finished frame (premultiplied BGRA rows, top to bottom) to the
// window. On the headless backend the frame is kept as the window's last
// presented frame. False for a destroyed or unknown window or a bad frame.
bool PresentFrame(HWND hwnd, const void* bgra_premultiplied, int width, int height, int stride_bytes);
// The size of the client area in pixels; false for a destroyed or unknown window.
bool GetClientSizeInPixels(HWND hwnd, int* width, int* height);

}  // namespace win32
