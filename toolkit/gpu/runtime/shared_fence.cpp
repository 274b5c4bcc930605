// Textures and fences shared with other devices through handles.
#include "platform/d3d12/d3d12.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

// Connects the runtime's direct queue with fences and textures that other devices own.
// OpenSharedTexture turns a foreign handle into a runtime texture after checking device and size.
// SharedFence works in both directions: it exports a fence of its own, which SignalShared
// advances, and it imports a foreign one for WaitShared. The waits are queued on the GPU, so the
// calling thread does not block, and fence value 0 is refused as a wait target throughout.
bool RuntimeD3D12::WaitOnDirectQueue(d3d12::Fence* fence, std::uint64_t value) {
  if (!Alive() || !fence || value == 0 || !DirectQueue()) return false;
  return d3d12::Succeeded(DirectQueue()->Wait(fence, value));
}

// packedSize carries the width in its low 32 bits and the height in its high 32 bits: 1920 by 1080
// is 0x0000043800000780. A zero in either half is refused.
TextureRef OpenSharedTexture(const std::shared_ptr<GpuRuntime>& runtime, void* sharedHandle, std::uint64_t packedSize,
                             TextureFormat format) {
  if (!runtime || !sharedHandle || (packedSize & 0xFFFFFFFFu) == 0 || (packedSize >> 32) == 0) return {};
  auto* d3d = dynamic_cast<RuntimeD3D12*>(runtime.get());
  if (!d3d) return {};
  if (!d3d->Device()) return {};
  std::shared_ptr<d3d12::Resource> resource;
  if (d3d12::Failed(d3d12::OpenSharedHandle(sharedHandle, &resource)) || !resource) {
    // A texture of the Direct3D 11 stand-in opens as a copy that the direct
    // queue refreshes at each wait for the stand-in's fence.
    if (format != TextureFormat::Bgra8Unorm ||
        d3d12::Failed(d3d12::OpenStandInTexture(d3d->DeviceReference(), d3d->DirectQueueReference(), sharedHandle,
                                                &resource)) ||
        !resource) {
      return {};
    }
  }
  // A texture of another device is refused where the back end cannot share memory between devices.
  if (!d3d->Device()->CanUse(resource.get())) return {};
  // The texture is drawn as the size the caller names: another size is not it.
  const d3d12::ResourceDesc desc = resource->GetDesc();
  if (desc.width != (packedSize & 0xFFFFFFFFu) || desc.height != (packedSize >> 32)) return {};
  return d3d->AdoptTexture(std::move(resource), packedSize, format);
}

// Returns null for a null runtime or one of another back end. The pointer is borrowed and does not
// keep the device alive.
d3d12::Device* NativeDevice(const std::shared_ptr<GpuRuntime>& runtime) {
  const auto* d3d = dynamic_cast<const RuntimeD3D12*>(runtime.get());
  return d3d ? d3d->Device() : nullptr;
}

bool QueueWaitForFence(const std::shared_ptr<GpuRuntime>& runtime, d3d12::Fence* fence, std::uint64_t value) {
  auto* d3d = dynamic_cast<RuntimeD3D12*>(runtime.get());
  return d3d && fence && d3d->WaitOnDirectQueue(fence, value);
}

// d3d_ is a borrowed view of the object that runtime_ owns, null for another back end. Its
// initialiser reads runtime_, so runtime_ has to stay declared before d3d_ in the class.
SharedFence::SharedFence(std::shared_ptr<GpuRuntime> runtime)
    : runtime_(std::move(runtime)), d3d_(dynamic_cast<RuntimeD3D12*>(runtime_.get())) {}

SharedFence::~SharedFence() {
  if (sharedHandle_) d3d12::CloseHandle(sharedHandle_);
  // The fences go before the runtime, since this may be the last reference that keeps it alive.
  sharedFence_.reset();
  importedFence_.reset();
  runtime_.reset();
}

void SharedFence::Create() {
  if (creationTried_ || !d3d_ || !d3d_->Device()) return;
  // Set before the attempt, so a failed creation is not repeated on every call. The fence and its
  // handle are stored together at the end, so a non-null sharedHandle_ implies a usable
  // sharedFence_.
  creationTried_ = true;
  std::shared_ptr<d3d12::Fence> fence;
  if (d3d12::Failed(d3d_->Device()->CreateFence(0, d3d12::FENCE_FLAG_SHARED, &fence)) || !fence) return;
  d3d12::HANDLE handle = nullptr;
  if (d3d12::Failed(d3d12::CreateSharedHandle(fence, d3d12::GENERIC_ALL, &handle)) || !handle) return;
  sharedFence_ = std::move(fence);
  sharedHandle_ = handle;
}

// Creates the fence on first use. The handle stays owned by this object, which closes it in its
// destructor.
void* SharedFence::SharedHandle() {
  if (!d3d_) return nullptr;
  Create();
  return sharedHandle_;
}

std::uint64_t SharedFence::SignalShared() {
  if (!SharedHandle() || !d3d_->DirectQueue()) return 0;
  // Values start at 1, which leaves 0 free to report failure.
  const std::uint64_t value = ++lastValue_;
  return d3d12::Succeeded(d3d_->DirectQueue()->Signal(sharedFence_.get(), value)) ? value : 0;
}

bool SharedFence::WaitShared(void* fenceHandle, std::uint64_t value) {
  if (!d3d_ || !d3d_->Device() || !d3d_->DirectQueue() || !fenceHandle || value == 0) return false;
  // The opened fence is kept and reused while the caller passes the same handle value, so a wait
  // per frame does not reopen it.
  if (!importedFence_ || importedFrom_ != fenceHandle) {
    // Both fields are cleared first, so a failed open leaves nothing cached that a later call
    // could match.
    importedFence_.reset();
    importedFrom_ = nullptr;
    if (d3d12::Failed(d3d12::OpenSharedHandle(fenceHandle, &importedFence_)) || !importedFence_) return false;
    importedFrom_ = fenceHandle;
  }
  return d3d12::Succeeded(d3d_->DirectQueue()->Wait(importedFence_.get(), value));
}

}  // namespace vx::gpu
