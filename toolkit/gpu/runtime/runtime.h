// Creating the GPU runtime: the adapter list, runtime creation with adapter
// choice and the minimum requirements, the software-adapter switch, and the
// ways a texture made elsewhere enters a runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/gpu/runtime/gpu_runtime.h"

namespace d3d12 {
class Resource;
}  // namespace d3d12

namespace vx::gpu {

// Adapters in enumeration order; empty when none can be listed.
std::vector<AdapterInfo> EnumerateAdapters();

// The runtime, or an empty pointer after a refusal described in `error`
// (which may be null; its kind is Ok on success).
std::shared_ptr<GpuRuntime> CreateRuntime(const RuntimeOptions& options, CreateRuntimeError* error);

// The detail lines of the minimum-requirements refusal; empty when `info`
// meets every requirement.
std::vector<std::string> RequirementShortfalls(const DeviceInfo& info);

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

}  // namespace vx::gpu
