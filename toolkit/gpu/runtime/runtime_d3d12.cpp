// The Direct3D 12 runtime object: construction, the memory budget, textures
// and their leases, imported textures and listeners.
#include "toolkit/gpu/runtime/runtime_d3d12.h"

#include <algorithm>

#include "base/utf.h"
#include "toolkit/gpu/runtime/runtime.h"

namespace vx::gpu {

namespace {

// Builds the Direct3D 12 runtime, answers budget questions from the adapter's video memory
// figures, and turns resources into TextureRef values: a handle of plain numbers plus a lease that
// owns the resource. Created and adopted textures pass through MakeLease, while swap chain buffers
// and external textures fill in their handles themselves. LeaseOf goes the other way, from a
// TextureRef back to its resource, and turns away textures of other runtimes. The texture mutex
// guards the id counter and the external totals, the listener mutex the callback list.
std::atomic<std::uint64_t> g_nextRuntimeId{1};

class TextureLease final : public NativeLease {
 public:
  TextureLease(RuntimeIdentity owner, std::shared_ptr<d3d12::Resource> resource, std::uint64_t bytes)
      : owner_(owner), resource_(std::move(resource)), bytes_(bytes) {}
  RuntimeIdentity Owner() const override { return owner_; }
  bool IsValid() const override { return resource_ != nullptr; }
  std::uint64_t SizeInBytes() const override { return bytes_; }
  d3d12::Resource* Resource() const override { return resource_.get(); }
  std::shared_ptr<d3d12::Resource> SharedResource() const override { return resource_; }

 private:
  RuntimeIdentity owner_;
  std::shared_ptr<d3d12::Resource> resource_;
  std::uint64_t bytes_;
};

// Holds a second reference, keepAlive_, so that whatever backs the imported resource lives at
// least as long as the lease.
class ExternalTextureLease final : public NativeLease {
 public:
  ExternalTextureLease(RuntimeIdentity owner, std::shared_ptr<d3d12::Resource> resource,
                       std::shared_ptr<const void> keepAlive)
      : owner_(owner), resource_(std::move(resource)), keepAlive_(std::move(keepAlive)) {}
  ~ExternalTextureLease() override {
    // The keep-alive reference goes before the resource. Reverse member order would give the same
    // result; the explicit resets hold it even if the members are reordered.
    keepAlive_.reset();
    resource_.reset();
  }
  RuntimeIdentity Owner() const override { return owner_; }
  bool IsValid() const override { return resource_ != nullptr; }
  // The lease reports no size of its own; ImportExternal adds the declared bytes to externalBytes_
  // instead.
  std::uint64_t SizeInBytes() const override { return 0; }
  d3d12::Resource* Resource() const override { return resource_.get(); }
  std::shared_ptr<d3d12::Resource> SharedResource() const override { return resource_; }

 private:
  RuntimeIdentity owner_;
  std::shared_ptr<d3d12::Resource> resource_;
  std::shared_ptr<const void> keepAlive_;
};

// The budget test of one lifetime; false for an unknown lifetime.
bool Fits(Lifetime lifetime, double ratio) {
  // The ratio is usage after the allocation divided by the budget, and each limit is exclusive.
  // With a budget of 1000, usage of 650 and a request of 50, the ratio is 0.7: Optional is
  // refused, Streaming still passes. Critical passes even above 1.0.
  switch (lifetime) {
    case Lifetime::Critical: return true;
    case Lifetime::Persistent:
    case Lifetime::Transient: return ratio < 0.85;
    case Lifetime::Streaming: return ratio < 0.8;
    case Lifetime::Optional: return ratio < 0.7;
  }
  return false;
}

// Counts one full-size level: 1920 x 1080 at 4 bytes per pixel gives 8294400. CreateTexture uses
// the same figure for the budget test and for the lease, so the two agree.
std::uint64_t EstimateBytes(TextureFormat format, std::uint64_t width, std::uint64_t height) {
  return BytesPerPixel(format) * height * width;
}

}  // namespace

d3d12::Format DxgiFormat(TextureFormat format) {
  // Indexed by the numeric value of TextureFormat, so the entries must stay in the enum's order,
  // and a new format needs its entry here together with a new kLastTextureFormat.
  static constexpr d3d12::Format kFormats[] = {
      d3d12::Format::UNKNOWN,           d3d12::Format::B8G8R8A8_UNORM,     d3d12::Format::B8G8R8A8_UNORM_SRGB,
      d3d12::Format::R8G8B8A8_UNORM,    d3d12::Format::R8G8B8A8_UNORM_SRGB, d3d12::Format::R10G10B10A2_UNORM,
      d3d12::Format::R16G16B16A16_FLOAT, d3d12::Format::R16G16B16A16_UNORM, d3d12::Format::R32G32B32A32_FLOAT,
      d3d12::Format::R8_UNORM,          d3d12::Format::R16_UNORM,          d3d12::Format::R16_UINT,
      d3d12::Format::R16_FLOAT,         d3d12::Format::R32_UINT,           d3d12::Format::R32_FLOAT,
      d3d12::Format::R8G8_UNORM,        d3d12::Format::R16G16_UNORM,       d3d12::Format::R16G16_FLOAT,
      d3d12::Format::NV12,              d3d12::Format::P010,               d3d12::Format::D32_FLOAT,
      d3d12::Format::D24_UNORM_S8_UINT,
  };
  const auto value = static_cast<unsigned>(format);
  return value <= kLastTextureFormat ? kFormats[value] : d3d12::Format::UNKNOWN;
}

// The runtime id comes from a process-wide atomic counter that starts at 1, so runtimes created on
// different threads still get different ids. LeaseOf relies on this to tell their textures apart.
RuntimeD3D12::RuntimeD3D12(std::shared_ptr<d3d12::Device> device, std::shared_ptr<d3d12::Adapter> adapter,
                           vx::gpu::DeviceInfo info, const RuntimeOptions& options)
    : device_(std::move(device)),
      adapter_(std::move(adapter)),
      info_(std::move(info)),
      options_(options),
      runtimeId_(g_nextRuntimeId.fetch_add(1)) {
  CreateQueues();
  // A failed heap does not fail the construction: rtvHeap_ stays null and the increment stays 0.
  if (d3d12::Succeeded(device_->CreateDescriptorHeap(kRenderTargetSlots, &rtvHeap_))) {
    rtvIncrement_ = device_->GetDescriptorHandleIncrementSize();
  } else {
    rtvHeap_.reset();
  }
}

RuntimeD3D12::~RuntimeD3D12() {
  // Members go in reverse order of declaration: listeners, texture state,
  // deferred objects, lists and allocators, views, queues, then the device.
}

bool RuntimeD3D12::IsDeviceAlive() const {
  // The flag is tested first, so after MarkDeviceLost the device is no longer asked. Otherwise a
  // removed device is noticed here even if nobody has marked it lost.
  return Alive() && device_ && device_->GetDeviceRemovedReason() == d3d12::S_OK;
}

MemoryBudget RuntimeD3D12::QueryMemoryBudget() const {
  MemoryBudget budget;
  if (!adapter_) return budget;
  d3d12::VideoMemoryInfo local;
  // A failed query leaves its fields at their defaults, and the other segment group is still
  // queried.
  if (d3d12::Succeeded(adapter_->QueryVideoMemoryInfo(0, d3d12::MemorySegmentGroup::LOCAL, &local))) {
    budget.localBudget = local.budget;
    budget.localUsage = local.current_usage;
    budget.localReservation = local.current_reservation;
  }
  // Applied after the query so that it wins, and also when the query failed. It replaces the local
  // budget only; the usage stays the real one. 0 means no override.
  if (const std::uint64_t override = budgetOverride_.load(); override != 0) budget.localBudget = override;
  d3d12::VideoMemoryInfo nonLocal;
  if (d3d12::Succeeded(adapter_->QueryVideoMemoryInfo(0, d3d12::MemorySegmentGroup::NON_LOCAL, &nonLocal))) {
    budget.nonLocalBudget = nonLocal.budget;
    budget.nonLocalUsage = nonLocal.current_usage;
  }
  budget.refusedAllocations = refusedAllocations_.load();
  return budget;
}

std::uint8_t RuntimeD3D12::MemoryPressure() const {
  const MemoryBudget budget = QueryMemoryBudget();
  // A budget of 0 counts as unknown and gives no pressure; the test also keeps the division below
  // from dividing by zero.
  if (budget.localBudget == 0) return 0;
  const double ratio = static_cast<double>(budget.localUsage) / static_cast<double>(budget.localBudget);
  // Tested from the top down, with the same limits as Fits: level 1 is where Optional stops
  // fitting, level 2 Streaming, level 3 Persistent and Transient. Usage of 820 in a budget of 1000
  // is 0.82, hence level 2. Change both places together.
  if (ratio >= 0.85) return 3;
  if (ratio >= 0.8) return 2;
  if (ratio >= 0.7) return 1;
  return 0;
}

// A forecast only: it reserves nothing and does not count a refusal, so a later CreateTexture can
// still be refused.
bool RuntimeD3D12::CanAllocate(Lifetime lifetime, std::uint64_t bytes) const {
  const MemoryBudget budget = QueryMemoryBudget();
  if (budget.localBudget == 0) return true;
  // Adding as doubles keeps a huge request from wrapping around to a small sum.
  const double ratio =
      (static_cast<double>(budget.localUsage) + static_cast<double>(bytes)) / static_cast<double>(budget.localBudget);
  return Fits(lifetime, ratio);
}

TextureRef RuntimeD3D12::CreateTexture(const TextureDesc& desc) {
  const auto format = static_cast<unsigned>(desc.format);
  // These refusals come before the budget test and so do not show up in refusedAllocations_.
  // Format 0 is the unknown format.
  if (!Alive() || desc.width == 0 || desc.height == 0 || format == 0 || format > kLastTextureFormat ||
      desc.dimension > 1) {
    return {};
  }
  const MemoryBudget budget = QueryMemoryBudget();
  // The test of CanAllocate, repeated here so that a refusal can be counted; QueryMemoryBudget
  // reports the count. An unknown budget skips it.
  if (budget.localBudget != 0) {
    const double estimate = static_cast<double>(EstimateBytes(desc.format, desc.width, desc.height));
    const double ratio = (static_cast<double>(budget.localUsage) + estimate) / static_cast<double>(budget.localBudget);
    if (!Fits(desc.lifetime, ratio)) {
      refusedAllocations_.fetch_add(1);
      return {};
    }
  }
  d3d12::ResourceDesc resourceDesc{.dimension = d3d12::ResourceDimension::TEXTURE2D,
                                   .alignment = 0,
                                   .width = desc.width,
                                   .height = desc.height,
                                   .depth_or_array_size = desc.arraySize,
                                   .mip_levels = desc.mipLevels,
                                   .format = DxgiFormat(desc.format),
                                   .sample_count = desc.sampleCount,
                                   .sample_quality = 0,
                                   .flags = 0};
  // Direct3D 12 fixes these flags at creation: a texture made without them cannot get a
  // render-target or unordered-access view later.
  if (desc.usage & TextureUsage::RenderTarget) resourceDesc.flags |= d3d12::RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  if (desc.usage & TextureUsage::UnorderedAccess) resourceDesc.flags |= d3d12::RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
  // The allocator library has no build here: every texture is a committed
  // resource of its own.
  std::shared_ptr<d3d12::Resource> resource;
  if (d3d12::Failed(device_->CreateCommittedResource(d3d12::HeapType::DEFAULT, resourceDesc,
                                                     d3d12::ResourceState::COMMON, &resource)) ||
      !resource) {
    return {};
  }
  if (options_.debugNames && desc.label) Name(*resource, desc.label);
  return MakeLease(std::move(resource), EstimateBytes(desc.format, desc.width, desc.height));
}

// Takes textureMutex_ itself, so a caller must not hold it. Ids count up from 1 and are not handed
// back when a lease ends.
TextureRef RuntimeD3D12::MakeLease(std::shared_ptr<d3d12::Resource> resource, std::uint64_t bytes) {
  std::lock_guard lock(textureMutex_);
  const std::uint32_t id = nextTextureId_++;
  TextureRef texture;
  texture.handle = {runtimeId_, epoch_, AdapterIndex(), id, 1};
  texture.lease = std::make_shared<const TextureLease>(Identity(), std::move(resource), bytes);
  return texture;
}

// Takes no texture id and no lock: buffer 1 always gets index 0xF0000001. Wrapping the same number
// again gives an equal handle with a new lease, so the handle alone does not tell two resources
// apart.
TextureRef RuntimeD3D12::WrapSwapChainBuffer(std::shared_ptr<d3d12::Resource> resource, std::uint32_t number) {
  if (!resource) return {};
  // Read before the resource is moved into the lease, whose size needs the dimensions. The factor
  // 4 is the pixel size of the swap chain's Bgra8Unorm.
  const d3d12::ResourceDesc desc = resource->GetDesc();
  TextureRef texture;
  texture.handle = {runtimeId_, epoch_, AdapterIndex(), kSwapChainBufferIndex + number, 1};
  texture.lease = std::make_shared<const TextureLease>(Identity(), std::move(resource), desc.width * desc.height * 4);
  return texture;
}

TextureRef RuntimeD3D12::AdoptTexture(std::shared_ptr<d3d12::Resource> resource, std::uint64_t packedSize,
                                      TextureFormat format) {
  if (!Alive() || !resource) return {};
  // For 1920 x 1080 the packed value is 0x0000043800000780: the low half 0x780 is 1920, the high
  // half 0x438 is 1080. The size serves only the byte estimate and is not compared with the
  // resource here.
  const std::uint64_t width = packedSize & 0xFFFFFFFFu;
  const std::uint64_t height = packedSize >> 32;
  return MakeLease(std::move(resource), EstimateBytes(format, width, height));
}

// Does not test the resource for null; ImportExternalTexture does so before calling. No budget
// test applies, since the memory was allocated elsewhere.
TextureRef RuntimeD3D12::ImportExternal(std::shared_ptr<d3d12::Resource> resource, std::uint64_t bytes,
                                        std::shared_ptr<const void> keepAlive) {
  if (!Alive()) return {};
  std::lock_guard lock(textureMutex_);
  const std::uint32_t id = nextTextureId_++;
  TextureRef texture;
  texture.handle = {runtimeId_, epoch_, AdapterIndex(), id, 1};
  texture.lease = std::make_shared<const ExternalTextureLease>(Identity(), std::move(resource), std::move(keepAlive));
  externalBytes_ += bytes;
  ++externalCount_;
  return texture;
}

std::uint64_t RuntimeD3D12::ExternalBytes() const {
  std::lock_guard lock(textureMutex_);
  return externalBytes_;
}

// Answers a borrowed pointer, good only while the caller keeps the texture's lease alive. Null
// covers an empty texture, a foreign one and one without a platform resource.
const NativeLease* RuntimeD3D12::LeaseOf(const TextureRef& texture) const {
  if (!texture.handle.IsValid() || !texture.lease || !texture.lease->IsValid()) return nullptr;
  // A texture of another runtime names a resource of another device.
  if (texture.lease->Owner().runtimeId != runtimeId_ || texture.handle.runtimeId != runtimeId_) return nullptr;
  // The lease is held as the base type, which has no access to a platform resource; the cast finds
  // out whether this one does.
  const auto* lease = dynamic_cast<const NativeLease*>(texture.lease.get());
  return lease && lease->Resource() ? lease : nullptr;
}

std::uint32_t RuntimeD3D12::AddListener(std::function<void()> callback) {
  std::lock_guard lock(listenerMutex_);
  const std::uint32_t id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(callback));
  return id;
}

void RuntimeD3D12::RemoveListener(std::uint32_t id) {
  std::lock_guard lock(listenerMutex_);
  // An unknown id is ignored. Erasing destroys the callback under the lock, so an object it
  // captured must not call the listener methods from its destructor.
  const auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& entry) { return entry.first == id; });
  if (it != listeners_.end()) listeners_.erase(it);
}

void RuntimeD3D12::Name(d3d12::Object& object, const std::string& name) const {
  object.SetName(vx::Utf8ToUtf16(name));
}

void RuntimeD3D12::SetDebugName(std::string_view name) {
  // Name needs a std::string, and a string_view does not convert to one implicitly, hence the
  // explicit copy.
  if (options_.debugNames && device_) Name(*device_, std::string(name));
}

std::size_t RuntimeD3D12::DeferredCount() const {
  std::lock_guard lock(deferredMutex_);
  return deferred_.size();
}

TextureRef ImportExternalTexture(const std::shared_ptr<GpuRuntime>& runtime, const ExternalTextureDesc& desc) {
  // The cast gives null both for an empty runtime and for one that is not Direct3D 12, so one test
  // covers the two.
  auto* d3d = dynamic_cast<RuntimeD3D12*>(runtime.get());
  if (!d3d || !desc.resource || desc.width == 0 || desc.height == 0) return {};
  return d3d->ImportExternal(desc.resource, desc.bytes, desc.keepAlive);
}

std::uint64_t ExternalTextureBytes(const std::shared_ptr<GpuRuntime>& runtime) {
  const auto* d3d = dynamic_cast<const RuntimeD3D12*>(runtime.get());
  return d3d ? d3d->ExternalBytes() : 0;
}

}  // namespace vx::gpu
