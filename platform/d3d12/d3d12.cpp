// The backend-independent part of the Direct3D 12 layer: format sizes, copy
// footprints and the process-wide backend.
#include "platform/d3d12/d3d12.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win32/sync.h"

namespace d3d12 {

// The process's default backend (d3d12_vulkan.cpp).
std::shared_ptr<Backend> VulkanBackendInstance();
// The memory behind an open texture handle of the Direct3D 11 stand-in, or
// null (used by d3d12_stand_in.cpp).
std::shared_ptr<d3dshared::TexturePixels> LookupStandInTexture(HANDLE handle);

namespace {

// Guards both the installed backend and the installed handle table. It is not recursive, so code
// holding it must not call CurrentTable or CurrentBackend. As a function-local static it is ready
// on first use, even during static initialization.
std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}

// Null means that none was installed and the Vulkan default applies. Callers hold BackendMutex,
// since this returns a bare reference to the shared slot.
std::shared_ptr<Backend>& InstalledBackend() {
  static std::shared_ptr<Backend> backend;
  return backend;
}

// The process's kernel-object table, where the Direct3D 11 stand-in files
// its shared objects too.
class KernelHandleTable final : public SharedHandleTable {
 public:
  HANDLE Insert(std::uint32_t kind, std::shared_ptr<void> object) override {
    return win32::CreateSharedObjectHandle(kind, std::move(object));
  }
  std::shared_ptr<void> Lookup(HANDLE handle, std::uint32_t kind) const override {
    return win32::OpenSharedObjectHandle(handle, kind);
  }
  bool Close(HANDLE handle) override { return win32::CloseHandle(handle) != 0; }
};

// Read and swapped under BackendMutex, like the backend slot.
std::shared_ptr<SharedHandleTable>& InstalledTable() {
  static std::shared_ptr<SharedHandleTable> table = std::make_shared<KernelHandleTable>();
  return table;
}

// Returns its own reference, so the table stays alive if another thread swaps it out, and calls on
// the table run without the lock held.
std::shared_ptr<SharedHandleTable> CurrentTable() {
  std::lock_guard lock(BackendMutex());
  return InstalledTable();
}

// The object of `kind` behind an open handle, or null.
template <class T>
std::shared_ptr<T> LookupShared(HANDLE handle, std::uint32_t kind) {
  // The cast is unchecked: T must be the very type whose pointer was filed under this kind,
  // because the kind number is all that ties the two together.
  const std::shared_ptr<SharedHandleTable> table = CurrentTable();
  return table ? std::static_pointer_cast<T>(table->Lookup(handle, kind)) : nullptr;
}

std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard lock(BackendMutex());
  // VulkanBackendInstance runs with BackendMutex held, so it must not call back into functions
  // that take that lock.
  return InstalledBackend() ? InstalledBackend() : VulkanBackendInstance();
}

// Uses division rather than a bit mask, so the alignment need not be a power of two, but it must
// not be zero. 1000 aligned to 256 gives 1255 / 256 * 256 = 1024.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

std::uint32_t FormatBytes(Format format) {
  switch (format) {
    case Format::R32G32B32A32_FLOAT: return 16;
    case Format::R16G16B16A16_FLOAT:
    case Format::R16G16B16A16_UNORM:
    case Format::R32G32_FLOAT: return 8;
    case Format::R10G10B10A2_UNORM:
    case Format::R8G8B8A8_UNORM:
    case Format::R8G8B8A8_UNORM_SRGB:
    case Format::R16G16_FLOAT:
    case Format::R16G16_UNORM:
    case Format::D32_FLOAT:
    case Format::R32_FLOAT:
    case Format::R32_UINT:
    case Format::D24_UNORM_S8_UINT:
    case Format::B8G8R8A8_UNORM:
    case Format::B8G8R8A8_UNORM_SRGB: return 4;
    case Format::R8G8_UNORM:
    case Format::R16_FLOAT:
    case Format::R16_UNORM:
    case Format::R16_UINT: return 2;
    case Format::R8_UNORM: return 1;
    // Zero marks a format with no known size; GetCopyableFootprints then reports an empty layout
    // for it.
    default: return 0;
  }
}

// Computes the buffer layout for a single 2-D image. With 4 bytes a pixel, 100 by 50 pixels and a
// pitch alignment of 256, a row is 400 bytes, the pitch 512 and the total 512 * 49 + 400 = 25488.
// Each output pointer may be null.
void Device::GetCopyableFootprints(const ResourceDesc& desc, PlacedFootprint* layout, std::uint32_t* rows,
                                   std::uint64_t* row_size, std::uint64_t* total) const {
  const std::uint64_t bytes = FormatBytes(desc.format);
  const bool texture = desc.dimension == ResourceDimension::TEXTURE2D && bytes != 0;
  const std::uint64_t unpadded = texture ? bytes * desc.width : 0;
  const std::uint64_t pitch = AlignUp(unpadded, TEXTURE_DATA_PITCH_ALIGNMENT);
  // Zero for anything but a texture of known format; the total tests for it, as height - 1 would
  // otherwise wrap round to a huge number.
  const std::uint32_t height = texture ? desc.height : 0;
  if (layout) {
    *layout = {.offset = 0,
               .format = desc.format,
               .width = static_cast<std::uint32_t>(texture ? desc.width : 0),
               .height = height,
               .depth = texture ? 1u : 0u,
               .row_pitch = static_cast<std::uint32_t>(pitch)};
  }
  if (rows) *rows = height;
  if (row_size) *row_size = unpadded;
  // The last row is not padded.
  if (total) *total = height == 0 ? 0 : pitch * (height - 1) + unpadded;
}

HRESULT CreateDXGIFactory2(std::uint32_t /*flags*/, std::shared_ptr<Factory>* factory) {
  if (!factory) return E_INVALIDARG;
  factory->reset();
  // The local reference keeps the backend alive during the call even if InstallBackend swaps it
  // out meanwhile, and the lock is already released by then.
  const std::shared_ptr<Backend> backend = CurrentBackend();
  if (!backend) return DXGI_ERROR_UNSUPPORTED;
  return backend->CreateFactory(factory);
}

HRESULT D3D12CreateDevice(Adapter* adapter, std::uint32_t min_level, std::shared_ptr<Device>* device) {
  if (!device || !adapter) return E_INVALIDARG;
  device->reset();
  const std::shared_ptr<Backend> backend = CurrentBackend();
  if (!backend) return DXGI_ERROR_UNSUPPORTED;
  return backend->CreateDevice(adapter, min_level, device);
}

HRESULT D3D12GetDebugInterface(std::shared_ptr<Debug>* debug) {
  if (!debug) return E_INVALIDARG;
  debug->reset();
  const std::shared_ptr<Backend> backend = CurrentBackend();
  // Reported as a missing interface, unlike the two creation calls above, which return
  // DXGI_ERROR_UNSUPPORTED.
  if (!backend) return E_NOINTERFACE;
  return backend->GetDebugInterface(debug);
}

// Installs a table and returns the previous one, so a caller can put it back later. Handles made
// through the old table are looked up in the new one from then on. Null goes back to the
// kernel-object table, which keeps no state of its own, so a fresh instance serves as well as the
// first.
std::shared_ptr<SharedHandleTable> SetSharedHandleTable(std::shared_ptr<SharedHandleTable> table) {
  if (!table) table = std::make_shared<KernelHandleTable>();
  std::lock_guard lock(BackendMutex());
  std::swap(InstalledTable(), table);
  return table;
}

HRESULT CreateSharedHandle(const std::shared_ptr<Object>& object, std::uint32_t /*access*/, HANDLE* handle) {
  if (!handle || !object) return E_INVALIDARG;
  *handle = nullptr;
  // The stored pointer is the interface the open call casts back to.
  std::shared_ptr<void> filed;
  std::uint32_t kind = 0;
  // A CpuFence merely wraps a counter filed by the Direct3D 11 side, so it is kept out of the
  // Direct3D 12 fence kind; it falls through to the resource test and ends in E_INVALIDARG.
  if (auto fence = std::dynamic_pointer_cast<Fence>(object); fence && !dynamic_cast<CpuFence*>(fence.get())) {
    if (!fence->shareable) return E_INVALIDARG;
    filed = std::move(fence);
    kind = d3dshared::kD3D12Fence;
  } else if (auto resource = std::dynamic_pointer_cast<Resource>(object)) {
    filed = std::move(resource);
    kind = d3dshared::kD3D12Resource;
  } else {
    return E_INVALIDARG;
  }
  const std::shared_ptr<SharedHandleTable> table = CurrentTable();
  *handle = table->Insert(kind, std::move(filed));
  // The arguments were accepted by this point, so a null handle from the table is reported as a
  // lack of memory.
  return *handle ? S_OK : E_OUTOFMEMORY;
}

HRESULT OpenSharedHandle(HANDLE handle, std::shared_ptr<Fence>* fence) {
  if (!fence || !handle) return E_INVALIDARG;
  fence->reset();
  // The handle's kind decides the result. A Direct3D 12 fence comes back as the same object, while
  // a Direct3D 11 one is wrapped in a new CpuFence on each open, all of them sharing one counter.
  if (auto own = LookupShared<Fence>(handle, d3dshared::kD3D12Fence)) {
    *fence = std::move(own);
  } else if (auto counter = LookupShared<d3dshared::Counter>(handle, d3dshared::kD3D11Fence)) {
    *fence = std::make_shared<CpuFence>(std::move(counter));
  }
  return *fence ? S_OK : E_INVALIDARG;
}

std::shared_ptr<d3dshared::TexturePixels> LookupStandInTexture(HANDLE handle) {
  return handle ? LookupShared<d3dshared::TexturePixels>(handle, d3dshared::kD3D11Texture) : nullptr;
}

HRESULT OpenSharedHandle(HANDLE handle, std::shared_ptr<Resource>* resource) {
  if (!resource || !handle) return E_INVALIDARG;
  *resource = LookupShared<Resource>(handle, d3dshared::kD3D12Resource);
  return *resource ? S_OK : E_INVALIDARG;
}

bool CloseHandle(HANDLE handle) {
  const std::shared_ptr<SharedHandleTable> table = CurrentTable();
  // A null handle never reaches the table. Objects already opened hold their own references and
  // outlive the handle.
  return table && handle && table->Close(handle);
}

HRESULT CpuFence::WaitForCompletion(std::uint64_t value, std::uint32_t timeout_ms) {
  // The stand-in's Signal sets the counter without waking anyone: poll it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The counter is tested before the clock, so a timeout of 0 still succeeds when the value has
  // been reached.
  while (counter_->value.load() < value) {
    // S_FALSE is a success code to the usual FAILED test, so callers must compare with S_OK to
    // notice a timeout.
    if (std::chrono::steady_clock::now() >= deadline) return d2d::S_FALSE;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return S_OK;
}

// Raises the counter and never lowers it: from 5, completing 3 leaves 5 and completing 8 gives 8.
// A failed exchange reloads seen, so the loop ends once this or another thread has reached the
// value.
void CpuFence::Complete(std::uint64_t value) {
  std::uint64_t seen = counter_->value.load();
  while (seen < value && !counter_->value.compare_exchange_weak(seen, value)) {
  }
}

HRESULT CpuFence::WaitForQueue(CommandQueue* queue, std::uint64_t value) {
  // Blocks the calling thread, not the queue, until the counter arrives or CPU_FENCE_WAIT_MS runs
  // out.
  if (WaitForCompletion(value, CPU_FENCE_WAIT_MS) != S_OK) return DXGI_ERROR_WAIT_TIMEOUT;
  // Must follow the wait: the Direct3D 11 side finishes its copies before it signals, so its
  // pixels are ready to be picked up only now.
  return RefreshStandInTextures(queue);
}

bool IsModuleLoaded(std::wstring_view /*name*/) { return false; }

// Returns the previous backend so that it can be restored; installing null brings back the Vulkan
// default.
std::shared_ptr<Backend> InstallBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard lock(BackendMutex());
  std::swap(InstalledBackend(), backend);
  return backend;
}


// The blob: "RTS0", the flags, the parameter count, the sampler count, then
// the records as they are (both are plain 32-bit fields).
namespace {
// Spelled as separate characters so that the array is exactly four bytes, with no terminator.
constexpr char kRootSignatureMagic[4] = {'R', 'T', 'S', '0'};
// Applies to parameters and samplers separately, so the largest blob is 16 + 64 * 20 + 64 * 52 =
// 4624 bytes.
constexpr std::uint32_t kMaxRootParameters = 64;
// The records are copied as raw bytes, so their sizes are part of the blob format. A changed
// struct stops the build here.
static_assert(sizeof(RootParameter) == 20 && sizeof(StaticSamplerDesc) == 52);
}  // namespace

HRESULT D3D12SerializeRootSignature(const RootSignatureDesc& desc, std::uint32_t version,
                                    std::vector<std::uint8_t>* blob, std::string* error) {
  // Every check comes before the resize, so a refused description leaves the blob as it was. The
  // error text is optional.
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return E_INVALIDARG;
  };
  if (!blob) return fail("no blob");
  if (version != D3D_ROOT_SIGNATURE_VERSION_1_0) return fail("only version 1.0 is serialized");
  if (desc.parameter_count > kMaxRootParameters || desc.sampler_count > kMaxRootParameters) {
    return fail("too many parameters");
  }
  if ((desc.parameter_count && !desc.parameters) || (desc.sampler_count && !desc.samplers)) {
    return fail("missing parameters");
  }
  const std::uint32_t header[3] = {desc.flags, desc.parameter_count, desc.sampler_count};
  // Two parameters and one sampler take 4 + 12 + 2 * 20 + 52 = 108 bytes.
  blob->resize(4 + sizeof header + desc.parameter_count * sizeof(RootParameter) +
               desc.sampler_count * sizeof(StaticSamplerDesc));
  std::uint8_t* at = blob->data();
  std::memcpy(at, kRootSignatureMagic, 4);
  std::memcpy(at + 4, header, sizeof header);
  at += 4 + sizeof header;
  // Skipped for a count of zero, where the array pointer may be null and memcpy must not be given
  // it.
  if (desc.parameter_count) std::memcpy(at, desc.parameters, desc.parameter_count * sizeof(RootParameter));
  at += desc.parameter_count * sizeof(RootParameter);
  if (desc.sampler_count) std::memcpy(at, desc.samplers, desc.sampler_count * sizeof(StaticSamplerDesc));
  return S_OK;
}

// The three outputs must not be null, and they are written only after the whole blob has been
// accepted.
bool ParseRootSignature(const std::uint8_t* blob, std::size_t size, std::vector<RootParameter>* parameters,
                        std::vector<StaticSamplerDesc>* samplers, std::uint32_t* flags) {
  std::uint32_t header[3];
  if (!blob || size < 4 + sizeof header || std::memcmp(blob, kRootSignatureMagic, 4) != 0) return false;
  // Copied out instead of read in place, since a byte pointer need not be aligned for 32-bit
  // fields.
  std::memcpy(header, blob + 4, sizeof header);
  // The counts come from the blob, so they are bounded before they enter the size calculation,
  // which keeps the products small.
  if (header[1] > kMaxRootParameters || header[2] > kMaxRootParameters) return false;
  const std::size_t want = 4 + sizeof header + header[1] * sizeof(RootParameter) + header[2] * sizeof(StaticSamplerDesc);
  // The size must match exactly: a truncated blob would be read past its end, and trailing bytes
  // are refused as well.
  if (size != want) return false;
  const std::uint8_t* at = blob + 4 + sizeof header;
  parameters->resize(header[1]);
  if (header[1]) std::memcpy(parameters->data(), at, header[1] * sizeof(RootParameter));
  at += header[1] * sizeof(RootParameter);
  samplers->resize(header[2]);
  if (header[2]) std::memcpy(samplers->data(), at, header[2] * sizeof(StaticSamplerDesc));
  *flags = header[0];
  return true;
}

}  // namespace d3d12
