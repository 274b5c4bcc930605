// The Xlib side of the Vulkan backend's swap chains, kept apart so that Xlib's
// macros stay out of the backend: surfaces of X windows, whether a window is
// viewable, and the present modes a display offers.
#pragma once

#include <vulkan/vulkan.h>

namespace d3d12::xlib {

// Whether the loader offers the Xlib surface extension (and so the instance
// enables it with VK_KHR_surface).
bool SurfaceExtensionOffered();
inline constexpr const char* kSurfaceExtension = "VK_KHR_xlib_surface";

// A surface of `window` on `display` (a Display*).
VkResult CreateSurface(VkInstance instance, void* display, unsigned long window, VkSurfaceKHR* surface);

// Whether the window is mapped and all its ancestors are (not minimized,
// not hidden); false when the server cannot say.
bool Viewable(void* display, unsigned long window);

// Whether `physical` offers the IMMEDIATE present mode on the root window of
// the display that DISPLAY names; false without a display.
bool OffersImmediate(VkInstance instance, VkPhysicalDevice physical);

}  // namespace d3d12::xlib
