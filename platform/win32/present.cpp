// Presentation of finished frames through the backend, and the client size.
#include "platform/win32/present.h"

#include <algorithm>

#include "platform/win32/internal.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

// Checks a caller's pixel buffer and passes it to the current backend, and reads a window's client
// size; the lock covers just the window lookup, so the backend draws without it.
bool PresentFrame(HWND hwnd, const void* bgra_premultiplied, int width, int height, int stride_bytes,
                  const RECT* dirty) {
  // With width capped at 16384, width * 4 is at most 65536 and can't overflow the int.
  if (!bgra_premultiplied || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
      stride_bytes < width * 4)
    return false;
  Backend& backend = CurrentBackend();
  {
    Lock lock(Sys().mu);
    if (!Find(hwnd)) return false;
  }
  RECT clipped{0, 0, width, height};
  if (dirty != nullptr) {
    clipped = {std::max<LONG>(dirty->left, 0), std::max<LONG>(dirty->top, 0), std::min<LONG>(dirty->right, width),
               std::min<LONG>(dirty->bottom, height)};
    // A dirty rectangle wholly outside the frame changes no pixels, so this counts as success
    // without calling the backend.
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return true;
  }
  return backend.Present(hwnd, bgra_premultiplied, width, height, stride_bytes, dirty != nullptr ? &clipped : nullptr);
}

bool GetClientSizeInPixels(HWND hwnd, int* width, int* height) {
  RECT r;
  if (!width || !height || !GetClientRect(hwnd, &r)) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

}  // namespace win32
