// Device creation, the device's queries over the drawing layer's processor
// device, textures in processor memory, fences, shared handles and the fault
// hook.
#include "platform/d3d12/d3d11.h"

#include <cstring>
#include <new>

#include "platform/d2d/dxgi.h"
#include "platform/d3d12/shared_kinds.h"
#include "platform/win32/sync.h"

namespace d3d11 {
namespace {

// The kinds of shared objects this layer files in the kernel-object table.
constexpr std::uint32_t kSharedTexture = d3dshared::kD3D11Texture;
// OpenSharedFence asks the table for this same kind, which is what makes its unchecked cast from
// void back to the counter type right.
constexpr std::uint32_t kSharedFence = d3dshared::kD3D11Fence;

// One bit per FaultPoint, shared by the whole process. Different points can be pending together,
// but arming one point twice before it is used still gives a single failure.
std::atomic<std::uint32_t> g_faults{0};

// True (and the fault used) when the next call of point is to fail.
bool TakeFault(testing::FaultPoint point) {
  const auto bit = static_cast<std::uint32_t>(point);
  // Clearing the bit and reading the old value is one atomic step, so two threads cannot both use
  // the same fault. With points 1 and 2 pending (3), taking kMap gives 3 & 2, which is true, and
  // leaves 1.
  return (g_faults.fetch_and(~bit) & bit) != 0;
}

// Zero doubles as the mark of an unsupported format; ValidDesc refuses such a format before a size
// is computed from it.
std::uint32_t BytesPerPixel(d2d::DxgiFormat format) {
  switch (format) {
    case d2d::DxgiFormat::B8G8R8A8_UNORM:
    case d2d::DxgiFormat::R10G10B10A2_UNORM: return 4;
    case d2d::DxgiFormat::R16G16B16A16_FLOAT: return 8;
    default: return 0;
  }
}

// Runs before CreateTexture2D allocates, and its limits are what that method's size arithmetic and
// row copies rely on.
bool ValidDesc(const Texture2DDesc& d, const SubresourceData* initial) {
  const std::uint32_t bpp = BytesPerPixel(d.format);
  if (bpp == 0 || d.width == 0 || d.height == 0) return false;
  if (d.width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || d.height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION) return false;
  // 15 levels is the full chain of the largest side: 16384 halved 14 times is 1.
  if (d.mip_levels == 0 || d.mip_levels > 15 || d.array_size != 1 || d.sample_count != 1 || d.sample_quality != 0) {
    return false;
  }
  // One shared flag without the other is refused, which lets Texture2D::CreateSharedHandle test
  // just the NT-handle bit.
  if (d.misc_flags != 0 &&
      d.misc_flags != (D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_NTHANDLE)) {
    return false;
  }
  switch (d.usage) {
    case Usage::DEFAULT:
      if (d.cpu_access_flags != 0) return false;
      break;
    case Usage::IMMUTABLE:
      // The pixels must come now: CopyResource refuses an immutable destination and Map takes
      // staging textures alone.
      if (initial == nullptr || d.cpu_access_flags != 0 || d.misc_flags != 0) return false;
      break;
    case Usage::STAGING:
      if (d.bind_flags != 0 || d.misc_flags != 0 || d.cpu_access_flags == 0) return false;
      break;
    // DYNAMIC ends here too, so it is refused like an unknown value.
    default: return false;
  }
  // The product is taken in 64 bits before comparing. A row of 100 pixels at 4 bytes needs a pitch
  // of at least 400; a larger pitch is fine, as rows are copied one by one.
  if (initial != nullptr &&
      (initial->sys_mem == nullptr || std::uint64_t{initial->sys_mem_pitch} < std::uint64_t{d.width} * bpp)) {
    return false;
  }
  return true;
}

}  // namespace

namespace testing {
void FailNext(FaultPoint point) { g_faults.fetch_or(static_cast<std::uint32_t>(point)); }
void ClearFaults() { g_faults.store(0); }
}  // namespace testing

// ---- textures ----

Texture2D::Texture2D(const Texture2DDesc& desc, std::shared_ptr<d2d::PixelStore> store)
    : desc_(desc), store_(std::move(store)) {}

Texture2D::~Texture2D() = default;

void Texture2D::GetDesc(Texture2DDesc* desc) const {
  if (desc != nullptr) *desc = desc_;
}

HRESULT Texture2D::QueryDxgiSurface(std::shared_ptr<d2d::DxgiSurface>* surface) const {
  if (surface == nullptr) return d2d::E_INVALIDARG;
  *surface = std::make_shared<d2d::DxgiSurface>(store_, desc_.format);
  return d2d::S_OK;
}

namespace {

// Files a shared object in the kernel-object table.
HRESULT MakeSharedHandle(std::uint32_t type, std::shared_ptr<void> object, const wchar_t* name,
                         win32::HANDLE* handle) {
  if (handle == nullptr || name != nullptr) return d2d::E_INVALIDARG;
  *handle = nullptr;
  // Tested after the arguments, so a call refused for bad arguments does not use up a pending
  // fault.
  if (TakeFault(testing::FaultPoint::kCreateSharedHandle)) return d2d::E_FAIL;
  win32::HANDLE made = win32::CreateSharedObjectHandle(type, std::move(object));
  if (made == nullptr) return d2d::E_OUTOFMEMORY;
  *handle = made;
  return d2d::S_OK;
}

}  // namespace

// The handle holds the texture's memory and description, so a texture
// opened from it is the same texture even after the maker released its own.
// It is filed as its TexturePixels part, which the Direct3D 12 layer reads.
struct SharedTexture : d3dshared::TexturePixels {
  // TexturePixels carries just the size, format number and memory; OpenSharedResource1 needs the
  // full description to rebuild the texture with its usage and flags.
  Texture2DDesc desc;
};

HRESULT Texture2D::CreateSharedHandle(const void*, std::uint32_t, const wchar_t* name, win32::HANDLE* handle) {
  if ((desc_.misc_flags & D3D11_RESOURCE_MISC_SHARED_NTHANDLE) == 0) {
    if (handle != nullptr) *handle = nullptr;
    return d2d::E_INVALIDARG;
  }
  auto shared = std::make_shared<SharedTexture>();
  shared->width = desc_.width;
  shared->height = desc_.height;
  shared->format = static_cast<std::uint32_t>(desc_.format);
  // The pixel store is shared, not copied, so writes through either texture show in the other.
  shared->store = store_;
  shared->desc = desc_;
  // The pointer must become a TexturePixels pointer before its type is erased to void, because
  // both readers cast the void pointer back to exactly that type. Filing it as SharedTexture would
  // make those casts wrong.
  std::shared_ptr<d3dshared::TexturePixels> filed = std::move(shared);
  return MakeSharedHandle(kSharedTexture, std::move(filed), name, handle);
}

HRESULT Fence::CreateSharedHandle(const void*, std::uint32_t, const wchar_t* name, win32::HANDLE* handle) {
  if (!shared_) {
    if (handle != nullptr) *handle = nullptr;
    return d2d::E_INVALIDARG;
  }
  // Files the counter rather than this Fence object, so the value lives on in the handle after the
  // fence is gone, and the Direct3D 12 layer can wrap the same counter in a CpuFence.
  return MakeSharedHandle(kSharedFence, value_, name, handle);
}

// ---- the immediate context ----

HRESULT DeviceContext::QueryMultithread(std::shared_ptr<Multithread>* multithread) {
  if (multithread == nullptr) return d2d::E_INVALIDARG;
  *multithread = multithread_;
  return d2d::S_OK;
}

// Needs the context to be owned by a shared_ptr, as the device's immediate_ is.
HRESULT DeviceContext::QueryContext4(std::shared_ptr<DeviceContext>* context4) {
  if (context4 == nullptr) return d2d::E_INVALIDARG;
  *context4 = shared_from_this();
  return d2d::S_OK;
}

void DeviceContext::CopyResource(Texture2D* destination, Texture2D* source) {
  if (destination == nullptr || source == nullptr || destination == source) return;
  const Texture2DDesc& d = destination->desc_;
  const Texture2DDesc& s = source->desc_;
  if (d.width != s.width || d.height != s.height || d.format != s.format || d.usage == Usage::IMMUTABLE ||
      destination->mapped_) {
    return;
  }
  const d2d::PixelStore& from = *source->store_;
  d2d::PixelStore& to = *destination->store_;
  // Just the pixel bytes of each row are copied, since the two strides may differ. At width 10 and
  // 4 bytes a pixel the row is 40 bytes, while a staging texture's stride is 64 and a default
  // one's is 40.
  const std::size_t row = std::size_t{s.width} * BytesPerPixel(s.format);
  for (std::uint32_t y = 0; y < s.height; ++y) {
    std::memcpy(to.bytes.data() + std::size_t{y} * to.stride, from.bytes.data() + std::size_t{y} * from.stride, row);
  }
}

HRESULT DeviceContext::Map(Texture2D* texture, std::uint32_t subresource, MapType type, std::uint32_t,
                           MappedSubresource* mapped) {
  // Cleared first, so a failed map leaves a null data pointer instead of an old one.
  if (mapped != nullptr) *mapped = {};
  if (texture == nullptr || mapped == nullptr || subresource != 0 || texture->mapped_) return d2d::E_INVALIDARG;
  const Texture2DDesc& d = texture->desc_;
  // Every type other than READ is held to need write access.
  const std::uint32_t access = type == MapType::READ ? D3D11_CPU_ACCESS_READ : D3D11_CPU_ACCESS_WRITE;
  if (d.usage != Usage::STAGING || (d.cpu_access_flags & access) == 0) return d2d::E_INVALIDARG;
  if (TakeFault(testing::FaultPoint::kMap)) return d2d::E_OUTOFMEMORY;
  // Set after the last check, so a failed map needs no Unmap. While it is set, a second Map fails
  // and CopyResource will not write to this texture.
  texture->mapped_ = true;
  *mapped = {.data = texture->store_->bytes.data(),
             .row_pitch = texture->store_->stride,
             .depth_pitch = static_cast<std::uint32_t>(texture->store_->bytes.size())};
  return d2d::S_OK;
}

// There is nothing to write back, because Map handed out a pointer into the store itself. Calling
// it on a texture that is not mapped changes nothing.
void DeviceContext::Unmap(Texture2D* texture, std::uint32_t subresource) {
  if (texture != nullptr && subresource == 0) texture->mapped_ = false;
}

HRESULT DeviceContext::Signal(Fence* fence, std::uint64_t value) {
  if (fence == nullptr) return d2d::E_INVALIDARG;
  // A plain store that replaces the old value and wakes nobody; CpuFence::WaitForCompletion in the
  // Direct3D 12 layer notices it by polling the same counter.
  fence->value_->value.store(value);
  return d2d::S_OK;
}

// The value is not compared with the counter, so S_OK says no more than that a fence was given.
HRESULT DeviceContext::Wait(Fence* fence, std::uint64_t) { return fence == nullptr ? d2d::E_INVALIDARG : d2d::S_OK; }

// ---- the device ----

Device::Device(FeatureLevel level, std::shared_ptr<d2d::DxgiDevice> dxgi) : level_(level), dxgi_(std::move(dxgi)) {}

void Device::GetImmediateContext(std::shared_ptr<DeviceContext>* context) {
  if (context != nullptr) *context = immediate_;
}

HRESULT Device::QueryDxgiDevice(std::shared_ptr<d2d::DxgiDevice>* dxgi) {
  if (dxgi == nullptr) return d2d::E_INVALIDARG;
  *dxgi = dxgi_;
  return d2d::S_OK;
}

HRESULT Device::GetAdapterDesc1(AdapterDesc1* desc) const {
  if (desc == nullptr) return d2d::E_INVALIDARG;
  *desc = AdapterDesc1{.description = L"Software rasterizer", .flags = DXGI_ADAPTER_FLAG_SOFTWARE};
  return d2d::S_OK;
}

HRESULT Device::QueryVideoMemoryInfo(VideoMemoryInfo* info) const {
  // Zeroed even though the call fails, so a caller that ignores the result reads a budget of 0.
  if (info != nullptr) *info = {};
  return E_NOINTERFACE;
}

HRESULT Device::CreateRenderTargetViewOfSwapChainBuffer(d2d::SwapChain*, std::shared_ptr<RenderTargetView>* view) {
  if (view != nullptr) view->reset();
  return E_NOINTERFACE;
}

HRESULT Device::QueryDevice5(std::shared_ptr<Device>* device5) {
  if (device5 == nullptr) return d2d::E_INVALIDARG;
  *device5 = shared_from_this();
  return d2d::S_OK;
}

HRESULT Device::CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial,
                                std::shared_ptr<Texture2D>* texture) {
  if (texture == nullptr) return d2d::E_INVALIDARG;
  // Emptied before the checks, so every later failure leaves a null texture.
  texture->reset();
  if (!ValidDesc(desc, initial)) return d2d::E_INVALIDARG;
  if (TakeFault(testing::FaultPoint::kCreateTexture2D)) return d2d::E_OUTOFMEMORY;
  const std::uint32_t bpp = BytesPerPixel(desc.format);
  // Sides are at most 16384, so a row fits in 32 bits and the whole in 64.
  const std::uint64_t row = std::uint64_t{desc.width} * bpp;
  // Staging rows are rounded up to 64 bytes: a 40-byte row gives (40 + 63) / 64 * 64 = 64, and a
  // 64-byte row stays 64. Other textures are packed tightly.
  const std::uint64_t pitch = desc.usage == Usage::STAGING ? (row + 63) / 64 * 64 : row;
  // The largest case, 16384 by 16384 at 8 bytes a pixel, is 131072 * 16384 = 2147483648 bytes, one
  // more than a signed 32-bit number can hold.
  const std::uint64_t bytes = pitch * desc.height;
  // Turns a failed allocation into a result code, and the partly built store is freed on the way
  // out.
  try {
    auto store = std::make_shared<d2d::PixelStore>();
    store->width = desc.width;
    store->height = desc.height;
    store->stride = static_cast<std::uint32_t>(pitch);
    // Pixels start as zero, so a texture made without initial data has defined contents, row
    // padding included.
    store->bytes.assign(static_cast<std::size_t>(bytes), 0);
    if (initial != nullptr) {
      const auto* in = static_cast<const std::uint8_t*>(initial->sys_mem);
      for (std::uint32_t y = 0; y < desc.height; ++y) {
        // Each side steps by its own pitch while the length is the unpadded row, so padding in the
        // caller's data is skipped.
        std::memcpy(store->bytes.data() + y * pitch, in + std::uint64_t{y} * initial->sys_mem_pitch, row);
      }
    }
    *texture = std::make_shared<Texture2D>(desc, std::move(store));
  } catch (const std::bad_alloc&) {
    return d2d::E_OUTOFMEMORY;
  }
  return d2d::S_OK;
}

HRESULT Device::OpenSharedResource1(win32::HANDLE handle, std::shared_ptr<Texture2D>* texture) {
  if (texture == nullptr) return d2d::E_INVALIDARG;
  texture->reset();
  // Every texture handle of this kind was filed by CreateSharedHandle above.
  auto pixels =
      std::static_pointer_cast<d3dshared::TexturePixels>(win32::OpenSharedObjectHandle(handle, kSharedTexture));
  if (!pixels) return d2d::E_INVALIDARG;
  auto shared = std::static_pointer_cast<SharedTexture>(pixels);
  *texture = std::make_shared<Texture2D>(shared->desc, shared->store);
  return d2d::S_OK;
}

HRESULT Device::CreateFence(std::uint64_t initial_value, FenceFlag flags, std::shared_ptr<Fence>* fence) {
  if (fence == nullptr) return d2d::E_INVALIDARG;
  fence->reset();
  // The flags are compared as whole values, not as bits, so a combination is refused.
  if (flags != FenceFlag::NONE && flags != FenceFlag::SHARED) return d2d::E_INVALIDARG;
  if (TakeFault(testing::FaultPoint::kCreateFence)) return d2d::E_OUTOFMEMORY;
  // The counter is a separate object from the fence so that shared handles and fences opened from
  // them can hold it too.
  auto value = std::make_shared<Fence::Value>();
  value->value.store(initial_value);
  *fence = std::make_shared<Fence>(std::move(value), flags == FenceFlag::SHARED);
  return d2d::S_OK;
}

HRESULT Device::OpenSharedFence(win32::HANDLE handle, std::shared_ptr<Fence>* fence) {
  if (fence == nullptr) return d2d::E_INVALIDARG;
  fence->reset();
  // The fence made from this counter sees signals given through any other fence on it, and it is
  // marked shared so it can be handed on again.
  auto value = std::static_pointer_cast<Fence::Value>(win32::OpenSharedObjectHandle(handle, kSharedFence));
  if (!value) return d2d::E_INVALIDARG;
  *fence = std::make_shared<Fence>(std::move(value), /*shared=*/true);
  return d2d::S_OK;
}

HRESULT D3D11CreateDevice(DriverType driver, std::uint32_t, const FeatureLevel* levels, std::uint32_t level_count,
                          std::uint32_t sdk_version, std::shared_ptr<Device>* device, FeatureLevel* chosen_level,
                          std::shared_ptr<DeviceContext>* immediate) {
  if (device == nullptr || sdk_version != D3D11_SDK_VERSION || (levels == nullptr && level_count != 0)) {
    return d2d::E_INVALIDARG;
  }
  device->reset();
  // Has its own error, so a caller can tell a missing hardware driver from a bad argument and try
  // WARP next.
  if (driver == DriverType::HARDWARE) return DXGI_ERROR_UNSUPPORTED;
  if (driver != DriverType::WARP) return d2d::E_INVALIDARG;
  std::shared_ptr<d2d::DxgiDevice> dxgi;
  if (const HRESULT hr = d2d::CreateDxgiDevice(&dxgi); d2d::FAILED(hr)) return hr;
  // Later entries are not looked at: a list of 11_1 then 11_0 gives 11_1.
  const FeatureLevel level = level_count > 0 ? levels[0] : FeatureLevel::k11_0;
  auto made = std::make_shared<Device>(level, std::move(dxgi));
  // The optional outputs are written after the last error return; on an error result they keep
  // what the caller had in them.
  if (chosen_level != nullptr) *chosen_level = level;
  if (immediate != nullptr) made->GetImmediateContext(immediate);
  *device = std::move(made);
  return d2d::S_OK;
}

}  // namespace d3d11
