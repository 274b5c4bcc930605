// The drawing layer's only contact with the window system: presenting a
// finished frame and reading a window's client size in pixels.
//
// Until the window-system layer is linked in, both calls go through a
// process-wide hook that tests replace; with no hook installed they fail
// (no window can be presented to). When the layers are merged, the .cpp calls
// win32::PresentFrame and win32::GetClientSizeInPixels directly.
#pragma once

#include "platform/d2d/dxgi.h"

namespace d2d::window_link {

struct Hooks {
  bool (*present_frame)(win32::HWND window, const void* bgra_premultiplied, int width, int height,
                        int stride_bytes) = nullptr;
  bool (*get_client_size_in_pixels)(win32::HWND window, int* width, int* height) = nullptr;
};

// Installs hooks for the whole process (null removes them). The hooks object
// must outlive its installation.
void SetHooks(const Hooks* hooks);

bool PresentFrame(win32::HWND window, const void* bgra_premultiplied, int width, int height, int stride_bytes);
bool GetClientSizeInPixels(win32::HWND window, int* width, int* height);

}  // namespace d2d::window_link
