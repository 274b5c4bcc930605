// Presentation of finished frames through the backend, and the client size.
#include "platform/win32/present.h"

#include "platform/win32/internal.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

bool PresentFrame(HWND hwnd, const void* bgra_premultiplied, int width, int height, int stride_bytes) {
  if (!bgra_premultiplied || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
      stride_bytes < width * 4)
    return false;
  Backend& backend = CurrentBackend();
  {
    Lock lock(Sys().mu);
    if (!Find(hwnd)) return false;
  }
  return backend.Present(hwnd, bgra_premultiplied, width, height, stride_bytes);
}

bool GetClientSizeInPixels(HWND hwnd, int* width, int* height) {
  RECT r;
  if (!width || !height || !GetClientRect(hwnd, &r)) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

}  // namespace win32
