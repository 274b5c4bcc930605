// Creating the GPU runtime: the adapter list, runtime creation with adapter
// choice and the minimum requirements, the software-adapter switch, and the
// ways a texture made elsewhere enters a runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "toolkit/gpu/runtime/gpu_runtime.h"

namespace d3d12 {
class Device;
class Fence;
class Resource;
}  // namespace d3d12

namespace vx::gpu {

// Adapters in enumeration order; empty when none can be listed.
std::vector<AdapterInfo> EnumerateAdapters();

// The runtime, or an empty pointer after a refusal described in `error`
// (which may be null; its kind is Ok on success).
std::shared_ptr<GpuRuntime> CreateRuntime(const RuntimeOptions& options, CreateRuntimeError* error);

// The one-line description of an adapter that opens the diagnostics report:
// name, kind, driver, feature level, shader model, binding tier, UMA and the
// runtime in use.
std::string AdapterSummary(const DeviceInfo& info);

// What a window surface is made with.
struct SurfaceDesc {
  std::uint32_t width = 0;   // client size in pixels; both non-zero
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Bgra8Unorm;  // recorded; the swap chain is always Bgra8Unorm
  std::uint32_t bufferCount = 0;                     // fewer than 2 gives 2
  std::uint8_t allowTearing = 0;                     // tearing presents where the system has them
  std::uint32_t maxFrameLatency = 0;                 // 0 gives 1
  const char* label = nullptr;                       // recorded, not used
};

// The swap chain of a native window on the runtime's direct queue, or an
// empty pointer when the runtime is not a Direct3D 12 one, the window has
// nothing to present on (no native handles) or the swap chain cannot be made.
std::shared_ptr<WindowSurface> CreateWindowSurface(const std::shared_ptr<GpuRuntime>& runtime, win32::HWND window,
                                                   const SurfaceDesc& desc);

// The detail lines of the minimum-requirements refusal; empty when `info`
// meets every requirement.
std::vector<std::string> RequirementShortfalls(const DeviceInfo& info);
// The line the refusal adds after them: what the levels stand for on Vulkan
// and what to update.
extern const char* const kVulkanShortfallAdvice;

// The process-wide software-adapter switch; answers the previous value.
bool SetSoftwareAdapterAllowed(bool allowed);
// True when VX_GPU_ALLOW_WARP starts with "1" (read once) or the switch is set.
bool SoftwareAdapterAllowed();

struct ExternalTextureDesc {
  std::shared_ptr<d3d12::Resource> resource;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Unknown;
  std::uint64_t bytes = 0;
  std::shared_ptr<const void> keepAlive;
};

// Wraps a resource made outside the runtime; invalid texture on refusal.
TextureRef ImportExternalTexture(const std::shared_ptr<GpuRuntime>& runtime, const ExternalTextureDesc& desc);
// Total bytes declared by imported external textures.
std::uint64_t ExternalTextureBytes(const std::shared_ptr<GpuRuntime>& runtime);

// Opens a texture another device shared by handle; `packedSize` holds the
// width in its low and the height in its high 32 bits, which must be the
// texture's. A texture of the Direct3D 11 stand-in (Bgra8Unorm only) opens
// as a copy that shows its pixels as of the direct queue's last wait for a
// fence of the stand-in (QueueWaitForFence, SharedFence::WaitShared).
// Invalid texture on refusal.
TextureRef OpenSharedTexture(const std::shared_ptr<GpuRuntime>& runtime, void* sharedHandle, std::uint64_t packedSize,
                             TextureFormat format);

// Uploads rows firstRow .. firstRow + rowCount - 1 of a texture, whole width,
// from `pixels` (rows of rowPitch bytes, the first being firstRow); the rest
// of the texture keeps its pixels. The invalid point on refusal.
TimelinePoint UploadTextureRows(const std::shared_ptr<GpuRuntime>& runtime, const TextureRef& texture,
                                const std::uint8_t* pixels, std::uint64_t rowPitch, std::uint32_t firstRow,
                                std::uint32_t rowCount);

// The runtime's platform device (no new reference), or null.
d3d12::Device* NativeDevice(const std::shared_ptr<GpuRuntime>& runtime);
// Makes the runtime's direct queue wait for `value` of `fence` (on the GPU; on
// the calling thread for a Direct3D 11 fence).
bool QueueWaitForFence(const std::shared_ptr<GpuRuntime>& runtime, d3d12::Fence* fence, std::uint64_t value);

class RuntimeD3D12;

// The fence through which a runtime's frames are ordered with other devices:
// one shared fence signalled on the direct queue, and the last fence opened
// from another device's handle. Used from one thread.
class SharedFence {
 public:
  explicit SharedFence(std::shared_ptr<GpuRuntime> runtime);
  ~SharedFence();
  SharedFence(const SharedFence&) = delete;
  SharedFence& operator=(const SharedFence&) = delete;

  // The handle of the shared fence, made on first use; null on failure.
  void* SharedHandle();
  // Signals the next value on the direct queue and answers it; 0 on failure.
  std::uint64_t SignalShared();
  // Makes the direct queue wait for `value` of the fence behind `fenceHandle`
  // (a Direct3D 11 fence is waited for on the calling thread, at most 5 s).
  bool WaitShared(void* fenceHandle, std::uint64_t value);

 private:
  // Makes the shared fence and its handle, at most once.
  void Create();

  std::shared_ptr<GpuRuntime> runtime_;
  RuntimeD3D12* d3d_ = nullptr;
  std::shared_ptr<d3d12::Fence> importedFence_;
  void* importedFrom_ = nullptr;
  std::shared_ptr<d3d12::Fence> sharedFence_;
  void* sharedHandle_ = nullptr;
  bool creationTried_ = false;
  std::uint64_t lastValue_ = 0;
};

}  // namespace vx::gpu
