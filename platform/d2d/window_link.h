// The drawing layer's only contact with the window system: presenting a
// finished frame and reading a window's client size in pixels. Both go to the
// window-system layer (platform/win32/present.h).
#pragma once

#include "platform/d2d/dxgi.h"

namespace d2d::window_link {

// Hands premultiplied BGRA rows to the window; false for an unknown or
// destroyed window or a bad frame.
// With a dirty rectangle (pixels of the frame) only those pixels change.
bool PresentFrame(win32::HWND window, const void* bgra_premultiplied, int width, int height, int stride_bytes,
                  const RectU* dirty = nullptr);
// False for an unknown or destroyed window.
bool GetClientSizeInPixels(win32::HWND window, int* width, int* height);

}  // namespace d2d::window_link
