// The Direct3D 11 subset of the shared graphics device and the 2-D painter:
// device creation with the hardware and WARP drivers, the immediate context,
// the DXGI device behind a device, the adapter description, the video-memory
// query, render-target views of swap-chain buffers, 2-D textures in processor
// memory (creation, description, copies, mapping, their DXGI surfaces and
// shared NT handles) and fences (shared by NT handle, signalled and waited on
// by the immediate context).
//
// There is no GPU driver here: the hardware driver is unavailable and the WARP
// driver stands for the processor that the drawing layer (platform/d2d)
// renders with. Its adapter is marked software, it reports no video memory,
// has no video interface, and swap-chain buffers (processor memory) cannot be
// viewed as textures. Work is synchronous: a copy or a signal has taken
// effect when the call returns, and fences are plain counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d2d/types.h"
#include "platform/d3d12/shared_kinds.h"
#include "platform/win32/handles.h"

namespace d2d {
class DxgiDevice;
class DxgiSurface;
class SwapChain;
struct PixelStore;
}  // namespace d2d

namespace d3d11 {

using d2d::HRESULT;

inline constexpr HRESULT E_NOINTERFACE = d2d::MakeResult(0x80004002u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = d2d::MakeResult(0x887A0004u);

enum class DriverType : std::uint32_t { HARDWARE = 1, WARP = 5 };
enum class FeatureLevel : std::uint32_t { k10_0 = 0xA000, k10_1 = 0xA100, k11_0 = 0xB000, k11_1 = 0xB100 };
inline constexpr std::uint32_t D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
inline constexpr std::uint32_t D3D11_SDK_VERSION = 7;
inline constexpr std::uint32_t D3D11_CREATE_DEVICE_VIDEO_SUPPORT = 0x800;
inline constexpr std::uint32_t DXGI_ADAPTER_FLAG_SOFTWARE = 2;

// Texture description values (same numbers as the real interface).
enum class Usage : std::uint32_t { DEFAULT = 0, IMMUTABLE = 1, DYNAMIC = 2, STAGING = 3 };
inline constexpr std::uint32_t D3D11_BIND_SHADER_RESOURCE = 0x8;
inline constexpr std::uint32_t D3D11_BIND_RENDER_TARGET = 0x20;
inline constexpr std::uint32_t D3D11_CPU_ACCESS_WRITE = 0x10000;
inline constexpr std::uint32_t D3D11_CPU_ACCESS_READ = 0x20000;
inline constexpr std::uint32_t D3D11_RESOURCE_MISC_SHARED = 0x2;
inline constexpr std::uint32_t D3D11_RESOURCE_MISC_SHARED_NTHANDLE = 0x800;
// The largest texture side.
inline constexpr std::uint32_t D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;
enum class MapType : std::uint32_t { READ = 1, WRITE = 2 };
enum class FenceFlag : std::uint32_t { NONE = 0, SHARED = 2 };
inline constexpr std::uint32_t GENERIC_ALL = 0x10000000;

struct Texture2DDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mip_levels = 1;  // only level 0 holds pixels here
  std::uint32_t array_size = 1;
  d2d::DxgiFormat format = d2d::DxgiFormat::UNKNOWN;
  std::uint32_t sample_count = 1;
  std::uint32_t sample_quality = 0;
  Usage usage = Usage::DEFAULT;
  std::uint32_t bind_flags = 0;
  std::uint32_t cpu_access_flags = 0;
  std::uint32_t misc_flags = 0;
};

struct SubresourceData {
  const void* sys_mem = nullptr;
  std::uint32_t sys_mem_pitch = 0;
};

struct MappedSubresource {
  void* data = nullptr;
  std::uint32_t row_pitch = 0;
  std::uint32_t depth_pitch = 0;
};

// A 2-D texture: level 0 of its first slice in processor memory, rows at the
// texture's pitch (width x bytes per pixel; staging textures align rows to 64
// bytes, so readers must use the mapped pitch).
class Texture2D {
 public:
  Texture2D(const Texture2DDesc& desc, std::shared_ptr<d2d::PixelStore> store);
  ~Texture2D();
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;

  void GetDesc(Texture2DDesc* desc) const;
  // IDXGISurface: the texture's memory as the drawing layer makes bitmaps of
  // it (not a copy).
  HRESULT QueryDxgiSurface(std::shared_ptr<d2d::DxgiSurface>* surface) const;
  // IDXGIResource1::CreateSharedHandle: an NT handle (closed with
  // win32::CloseHandle) that OpenSharedResource1 opens. E_INVALIDARG unless
  // the texture was made with the shared and NT-handle misc flags, for a
  // name or a null out pointer.
  HRESULT CreateSharedHandle(const void* attributes, std::uint32_t access, const wchar_t* name,
                             win32::HANDLE* handle);
  const std::shared_ptr<d2d::PixelStore>& store() const { return store_; }

 private:
  friend class DeviceContext;
  Texture2DDesc desc_;
  std::shared_ptr<d2d::PixelStore> store_;
  bool mapped_ = false;
};

// A fence: a 64-bit value the context raises (Signal) and waits for. Fences
// opened from one shared handle share their value.
class Fence {
 public:
  using Value = d3dshared::Counter;
  Fence(std::shared_ptr<Value> value, bool shared) : value_(std::move(value)), shared_(shared) {}

  std::uint64_t GetCompletedValue() const { return value_->value.load(); }
  // ID3D11Fence::CreateSharedHandle: E_INVALIDARG for a fence made without
  // the shared flag, a name or a null out pointer; the fault hook may fail it.
  HRESULT CreateSharedHandle(const void* attributes, std::uint32_t access, const wchar_t* name,
                             win32::HANDLE* handle);

 private:
  friend class DeviceContext;
  std::shared_ptr<Value> value_;
  bool shared_;
};

// ID3D11Multithread of a context: the flag is kept; the layer's own work is
// safe to call from several threads one at a time either way.
class Multithread {
 public:
  bool SetMultithreadProtected(bool on) { return protected_.exchange(on); }
  bool GetMultithreadProtected() const { return protected_.load(); }

 private:
  std::atomic<bool> protected_{false};
};

// The immediate context (also its ID3D11DeviceContext4 side: fences). Work
// runs synchronously, so Flush has nothing to do but count.
class DeviceContext : public std::enable_shared_from_this<DeviceContext> {
 public:
  void Flush() { ++flushes_; }
  std::uint64_t flush_count() const { return flushes_.load(); }

  HRESULT QueryMultithread(std::shared_ptr<Multithread>* multithread);
  // ID3D11DeviceContext4: this context.
  HRESULT QueryContext4(std::shared_ptr<DeviceContext>* context4);

  // Copies level 0 when both textures have the same size and format and the
  // destination is neither immutable nor mapped; otherwise nothing happens
  // (the real call reports nothing either).
  void CopyResource(Texture2D* destination, Texture2D* source);
  // Subresource 0 of a staging texture with the matching CPU access; one map
  // at a time. E_INVALIDARG otherwise; the fault hook may fail it.
  HRESULT Map(Texture2D* texture, std::uint32_t subresource, MapType type, std::uint32_t flags,
              MappedSubresource* mapped);
  void Unmap(Texture2D* texture, std::uint32_t subresource);

  // Sets the fence's value at once (the work before it is done). E_INVALIDARG
  // for a null fence.
  HRESULT Signal(Fence* fence, std::uint64_t value);
  // Work after this waits for the fence; nothing waits here. E_INVALIDARG for
  // a null fence.
  HRESULT Wait(Fence* fence, std::uint64_t value);

 private:
  std::atomic<std::uint64_t> flushes_{0};
  std::shared_ptr<Multithread> multithread_ = std::make_shared<Multithread>();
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

class Device : public std::enable_shared_from_this<Device> {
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
  // ID3D11VideoDevice: E_NOINTERFACE, there is no video engine.
  HRESULT QueryVideoDevice() const { return E_NOINTERFACE; }
  // ID3D11Device5 (fences): this device.
  HRESULT QueryDevice5(std::shared_ptr<Device>* device5);

  // Formats B8G8R8A8_UNORM, R16G16B16A16_FLOAT and R10G10B10A2_UNORM; sides
  // 1..16384; one slice, one sample; misc flags 0 or shared with an NT
  // handle (0x802). DEFAULT textures may start without data, IMMUTABLE ones
  // need it, STAGING ones take no bind flags and need CPU access. The initial
  // data's pitch must hold a row. E_INVALIDARG for anything else;
  // E_OUTOFMEMORY when the memory cannot be had; the fault hook may fail it.
  HRESULT CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial,
                          std::shared_ptr<Texture2D>* texture);
  // ID3D11Device1::OpenSharedResource1 for a texture's NT handle: the same
  // texture. E_INVALIDARG for a closed, unknown or non-texture handle.
  HRESULT OpenSharedResource1(win32::HANDLE handle, std::shared_ptr<Texture2D>* texture);
  // The fault hook may fail it.
  HRESULT CreateFence(std::uint64_t initial_value, FenceFlag flags, std::shared_ptr<Fence>* fence);
  // Opens a fence shared by this layer: E_INVALIDARG for a closed, unknown or
  // non-fence handle (the GPU runtime's fences are Vulkan timelines, which
  // these counters cannot wait for).
  HRESULT OpenSharedFence(win32::HANDLE handle, std::shared_ptr<Fence>* fence);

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

namespace testing {

// Test double: the next call of the named operation fails (E_OUTOFMEMORY for
// creation and mapping, E_FAIL for shared handles); each forced failure is
// used once. ClearFaults drops those not yet used.
enum class FaultPoint : std::uint32_t {
  kCreateTexture2D = 1,
  kMap = 2,
  kCreateFence = 4,
  kCreateSharedHandle = 8,
};
void FailNext(FaultPoint point);
void ClearFaults();

}  // namespace testing

}  // namespace d3d11
