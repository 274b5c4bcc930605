// The one check of the Vulkan backend (d3d12_vulkan.cpp and its Xlib side)
// that every Vulkan call answering a VkResult goes through: the test seam
// may fail the call instead of making it (d3d12::testing::FailNextVulkanCall),
// a lost device is marked, and a failure is kept with the function's name
// (d3d12::testing::LastVulkanFailure) and written once per function to
// stderr as "gpu: <function> failed: <result>".
#pragma once

#include <vulkan/vulkan.h>

#include <atomic>

namespace d3d12::vulkan {

// Whether the test seam fails this call of `function`; `result` then holds
// the answer it gives.
bool SeamFails(const char* function, VkResult* result);
// Keeps the failure of `function` and says it on stderr (once per function).
void NoteFailure(const char* function, VkResult result);

// Makes the call (unless the seam fails it) and checks its result: a lost
// device is marked in `lost` (null where no device is concerned). Timeouts,
// "not ready", a suboptimal or out-of-date swap chain and other answers at
// or above VK_SUCCESS are outcomes, not failures.
template <class Call>
VkResult Checked(std::atomic<bool>* lost, const char* function, Call&& call) {
  VkResult result = VK_SUCCESS;
  if (!SeamFails(function, &result)) result = call();
  if (result == VK_ERROR_DEVICE_LOST && lost) *lost = true;
  if (result < VK_SUCCESS && result != VK_ERROR_OUT_OF_DATE_KHR) NoteFailure(function, result);
  return result;
}

}  // namespace d3d12::vulkan

// A checked call of a Vulkan function; VX_VULKAN_ON for one that concerns the
// device of `core` (a Core of the backend), which a lost device marks.
#define VX_VULKAN(function, ...) \
  ::d3d12::vulkan::Checked(nullptr, #function, [&] { return function(__VA_ARGS__); })
#define VX_VULKAN_ON(core, function, ...) \
  ::d3d12::vulkan::Checked(&(core).lost, #function, [&] { return function(__VA_ARGS__); })
