// The Direct3D 11 subset the 2-D painter binds to: device creation with the
// hardware and WARP drivers, the immediate context, the DXGI device behind a
// device, the adapter description, the video-memory query and render-target
// views of swap-chain buffers.
//
// There is no GPU driver here: the hardware driver is unavailable and the WARP
// driver stands for the processor that the drawing layer (platform/d2d)
// renders with. Its adapter is marked software, it reports no video memory,
// and swap-chain buffers (processor memory) cannot be viewed as textures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d2d/types.h"

namespace d2d {
class DxgiDevice;
class SwapChain;
}  // namespace d2d

namespace d3d11 {

using d2d::HRESULT;

inline constexpr HRESULT E_NOINTERFACE = d2d::MakeResult(0x80004002u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = d2d::MakeResult(0x887A0004u);

enum class DriverType : std::uint32_t { HARDWARE = 1, WARP = 5 };
enum class FeatureLevel : std::uint32_t { k10_0 = 0xA000, k10_1 = 0xA100, k11_0 = 0xB000, k11_1 = 0xB100 };
inline constexpr std::uint32_t D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
inline constexpr std::uint32_t D3D11_SDK_VERSION = 7;
inline constexpr std::uint32_t DXGI_ADAPTER_FLAG_SOFTWARE = 2;

// The immediate context. Work runs synchronously, so Flush has nothing to do.
class DeviceContext {
 public:
  void Flush() { ++flushes_; }
  std::uint64_t flush_count() const { return flushes_; }

 private:
  std::uint64_t flushes_ = 0;
};

struct AdapterDesc1 {
  std::wstring description;
  std::uint32_t vendor_id = 0;
  std::uint64_t dedicated_video_memory = 0;
  std::uint32_t flags = 0;
};

struct VideoMemoryInfo {
  std::uint64_t budget = 0;
  std::uint64_t current_usage = 0;
};

// A render-target view of a texture; none can be made here (see above).
class RenderTargetView {};

class Device {
 public:
  Device(FeatureLevel level, std::shared_ptr<d2d::DxgiDevice> dxgi);

  FeatureLevel GetFeatureLevel() const { return level_; }
  void GetImmediateContext(std::shared_ptr<DeviceContext>* context);
  // The DXGI device of this device (the drawing layer's processor device).
  HRESULT QueryDxgiDevice(std::shared_ptr<d2d::DxgiDevice>* dxgi);
  // The adapter behind the device: the software rasteriser.
  HRESULT GetAdapterDesc1(AdapterDesc1* desc) const;
  // The adapter has no IDXGIAdapter3 side: E_NOINTERFACE, info zeroed.
  HRESULT QueryVideoMemoryInfo(VideoMemoryInfo* info) const;
  // A view of buffer 0 of a swap chain as a texture: E_NOINTERFACE, since
  // the buffers are processor memory, not textures.
  HRESULT CreateRenderTargetViewOfSwapChainBuffer(d2d::SwapChain* swap_chain,
                                                  std::shared_ptr<RenderTargetView>* view);

 private:
  FeatureLevel level_;
  std::shared_ptr<d2d::DxgiDevice> dxgi_;
  std::shared_ptr<DeviceContext> immediate_ = std::make_shared<DeviceContext>();
};

// Creates a device and its immediate context. HARDWARE fails with
// DXGI_ERROR_UNSUPPORTED; WARP succeeds at the first requested level (11_0
// for an empty list). E_INVALIDARG for another driver, a null device out
// pointer or an SDK version other than 7. Out pointers may be null except
// the device.
HRESULT D3D11CreateDevice(DriverType driver, std::uint32_t flags, const FeatureLevel* levels,
                          std::uint32_t level_count, std::uint32_t sdk_version, std::shared_ptr<Device>* device,
                          FeatureLevel* chosen_level, std::shared_ptr<DeviceContext>* immediate);

}  // namespace d3d11
