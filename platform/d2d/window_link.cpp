// The window link through a replaceable process-wide hook. When the
// window-system layer is linked in, these two functions call
// win32::PresentFrame and win32::GetClientSizeInPixels instead.
#include "platform/d2d/window_link.h"

#include <atomic>

namespace d2d::window_link {
namespace {
std::atomic<const Hooks*> g_hooks{nullptr};
}

void SetHooks(const Hooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }

bool PresentFrame(win32::HWND window, const void* bgra_premultiplied, int width, int height, int stride_bytes) {
  const Hooks* hooks = g_hooks.load(std::memory_order_acquire);
  if (hooks == nullptr || hooks->present_frame == nullptr) return false;
  return hooks->present_frame(window, bgra_premultiplied, width, height, stride_bytes);
}

bool GetClientSizeInPixels(win32::HWND window, int* width, int* height) {
  const Hooks* hooks = g_hooks.load(std::memory_order_acquire);
  if (hooks == nullptr || hooks->get_client_size_in_pixels == nullptr) return false;
  return hooks->get_client_size_in_pixels(window, width, height);
}

}  // namespace d2d::window_link
