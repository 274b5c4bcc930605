// The window link: forwards presents and client-size reads to the
// window-system layer.
#include "platform/d2d/window_link.h"

#include "platform/win32/present.h"

namespace d2d::window_link {

// Passes the frame's pointer, size and stride through unchanged and returns the window-system
// layer's own answer. The one conversion made here is from the dirty rectangle's edges to that
// layer's RECT, a local that lives until the call has returned.
bool PresentFrame(win32::HWND window, const void* bgra_premultiplied, int width, int height, int stride_bytes,
                  const RectU* dirty) {
  if (dirty == nullptr) return win32::PresentFrame(window, bgra_premultiplied, width, height, stride_bytes);
  const win32::RECT rect{static_cast<win32::LONG>(dirty->left), static_cast<win32::LONG>(dirty->top),
                         static_cast<win32::LONG>(dirty->right), static_cast<win32::LONG>(dirty->bottom)};
  return win32::PresentFrame(window, bgra_premultiplied, width, height, stride_bytes, &rect);
}

bool GetClientSizeInPixels(win32::HWND window, int* width, int* height) {
  return win32::GetClientSizeInPixels(window, width, height);
}

}  // namespace d2d::window_link
