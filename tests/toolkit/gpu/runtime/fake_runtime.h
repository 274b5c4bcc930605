// A runtime on the Fake backend with one scripted hardware adapter.
#pragma once

#include <memory>

#include "platform/d3d12/d3d12_fake.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu::testing {

// Sets up a GPU runtime on the Fake backend and takes it down again. Hardware and Software build
// adapter scripts; FakeRuntime installs the system, adds one script and creates the runtime, so a
// fault that must strike during creation cannot be set through its system member. Tests then steer
// the backend through system and reach the runtime's internals through d3d().
inline d3d12::fake::AdapterScript Hardware(std::uint32_t dedicated = 1u << 30, std::uint32_t device = 0x10) {
  d3d12::fake::AdapterScript script;
  script.desc.description = L"Fake GPU";
  script.desc.vendor_id = 0x1234;
  script.desc.device_id = device;
  script.desc.dedicated_video_memory = dedicated;
  script.desc.luid = 0x0000000100000002ull;
  return script;
}

// Starts from Hardware, so the vendor and the LUID stay the same as there.
inline d3d12::fake::AdapterScript Software() {
  d3d12::fake::AdapterScript script = Hardware(0, 0x8c);
  script.desc.description = L"Fake software rasterizer";
  script.desc.flags = d3d12::DXGI_ADAPTER_FLAG_SOFTWARE;
  script.shader_model = 0x62;
  return script;
}

struct FakeRuntime {
  std::shared_ptr<d3d12::fake::System> system = d3d12::fake::Install();
  std::shared_ptr<GpuRuntime> runtime;

  explicit FakeRuntime(d3d12::fake::AdapterScript script = Hardware(), RuntimeOptions options = {}) {
    // Comes first, because CreateRuntime works with the adapters present when it runs.
    system->adapters.push_back(std::move(script));
    runtime = CreateRuntime(options, nullptr);
  }
  FakeRuntime(const FakeRuntime&) = delete;
  FakeRuntime& operator=(const FakeRuntime&) = delete;
  ~FakeRuntime() {
    // The runtime is released while its backend is still installed.
    runtime.reset();
    d3d12::InstallBackend(nullptr);
  }
  RuntimeD3D12& d3d() { return dynamic_cast<RuntimeD3D12&>(*runtime); }

  TextureRef Texture(TextureFormat format = TextureFormat::Bgra8Unorm, std::uint32_t width = 3,
                     std::uint32_t height = 2, Lifetime lifetime = Lifetime::Persistent) {
    return runtime->CreateTexture({.width = width, .height = height, .format = format,
                                   .usage = TextureUsage::RenderTarget, .lifetime = lifetime, .owner = "test"});
  }
};

}  // namespace vx::gpu::testing
