// The Xlib side of the Vulkan backend's swap chains.
#include "platform/d3d12/d3d12_vulkan_xlib.h"

#include "platform/d3d12/d3d12_vulkan_check.h"

#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace d3d12::xlib {

bool SurfaceExtensionOffered() {
  std::uint32_t count = 0;
  // The first call only fetches the count, the second fills the list. Should the list grow in
  // between, the second answers VK_INCOMPLETE, which is not VK_SUCCESS, so the result is false.
  if (VX_VULKAN(vkEnumerateInstanceExtensionProperties, nullptr, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkExtensionProperties> list(count);
  if (VX_VULKAN(vkEnumerateInstanceExtensionProperties, nullptr, &count, list.data()) != VK_SUCCESS) return false;
  bool surface = false;
  bool xlib = false;
  for (const VkExtensionProperties& e : list) {
    surface = surface || std::strcmp(e.extensionName, VK_KHR_SURFACE_EXTENSION_NAME) == 0;
    xlib = xlib || std::strcmp(e.extensionName, kSurfaceExtension) == 0;
  }
  return surface && xlib;
}

VkResult CreateSurface(VkInstance instance, void* display, unsigned long window, VkSurfaceKHR* surface) {
  // The loader gives null here unless the instance was created with the Xlib surface extension;
  // that case ends in the early return below, which NoteFailure never sees.
  auto create = reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(vkGetInstanceProcAddr(instance, "vkCreateXlibSurfaceKHR"));
  if (!create || !display || window == 0) return VK_ERROR_INITIALIZATION_FAILED;
  VkXlibSurfaceCreateInfoKHR info{};
  info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
  info.dpy = static_cast<Display*>(display);
  info.window = window;
  // Calls Checked directly because VX_VULKAN would record the name of the local pointer, "create",
  // instead of the Vulkan function's.
  return vulkan::Checked(nullptr, "vkCreateXlibSurfaceKHR", [&] { return create(instance, &info, nullptr, surface); });
}

bool Viewable(void* display, unsigned long window) {
  XWindowAttributes attributes;
  if (!display || XGetWindowAttributes(static_cast<Display*>(display), window, &attributes) == 0) return false;
  return attributes.map_state == IsViewable;
}

bool OffersImmediate(VkInstance instance, VkPhysicalDevice physical) {
  // One connection of the layer's own, kept for the process: the driver may
  // remember things per connection.
  static Display* display = nullptr;
  static std::once_flag once;
  // Runs once per process, so a failed open is not retried and later calls keep answering false.
  std::call_once(once, [] { display = XOpenDisplay(nullptr); });
  if (!display) return false;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (CreateSurface(instance, display, DefaultRootWindow(display), &surface) != VK_SUCCESS) return false;
  std::uint32_t count = 0;
  std::vector<VkPresentModeKHR> modes;
  if (VX_VULKAN(vkGetPhysicalDeviceSurfacePresentModesKHR, physical, surface, &count, nullptr) == VK_SUCCESS) {
    modes.resize(count);
    if (VX_VULKAN(vkGetPhysicalDeviceSurfacePresentModesKHR, physical, surface, &count, modes.data()) != VK_SUCCESS) {
      // The resized entries start as zero, which is the value of VK_PRESENT_MODE_IMMEDIATE_KHR;
      // left in place after a failed call, they would read as an offer of that mode.
      modes.clear();
    }
  }
  // Failed queries also come through here with an empty list, so the temporary surface is
  // destroyed on each path that created it.
  vkDestroySurfaceKHR(instance, surface, nullptr);
  for (VkPresentModeKHR mode : modes) {
    if (mode == VK_PRESENT_MODE_IMMEDIATE_KHR) return true;
  }
  return false;
}

}  // namespace d3d12::xlib
