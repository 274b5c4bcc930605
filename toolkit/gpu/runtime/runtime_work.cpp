// Queues, fence timelines and GPU work of the Direct3D 12 runtime: the six
// queues, points and their states, the command-allocator pool, the
// render-target-view slots, deferred destruction, clears and read-backs.
#include <algorithm>
#include <cstring>

#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

namespace {

// Turns recorded GPU work into timeline points and uses those points to decide when anything the
// GPU touched may be reused or freed. AcquireCommandList hands out an open list on a free
// allocator, the caller records into it, and SubmitCommandList executes it and signals the queue's
// fence. The resulting point is stored on the allocator, on deferred objects and on view slots.
// Passed is the shared test for reclaiming all three, and reclaiming happens lazily, on a later
// acquire. The pool, the deferred list and the view slots each have their own mutex.
d3d12::CommandListType ListType(QueueKind kind) {
  static constexpr d3d12::CommandListType kTypes[] = {
      d3d12::CommandListType::DIRECT,       d3d12::CommandListType::COMPUTE,
      d3d12::CommandListType::COPY,         d3d12::CommandListType::VIDEO_DECODE,
      d3d12::CommandListType::VIDEO_PROCESS, d3d12::CommandListType::VIDEO_ENCODE,
  };
  return kTypes[static_cast<unsigned>(kind)];
}

// The cast to unsigned turns a negative value into a very large one, so this one comparison
// rejects values on both sides of the range.
bool KnownKind(QueueKind kind) { return static_cast<unsigned>(kind) < kQueueKindCount; }

// The epoch is left out on purpose: a handle that differs just in its epoch still finds its queue,
// which lets IsComplete answer Abandoned instead of Invalid.
bool SameQueue(const GpuHandle& a, const GpuHandle& b) {
  return a.runtimeId == b.runtimeId && a.index == b.index && a.generation == b.generation;
}

// Bytes per pixel that a read-back packs; 0 for formats it refuses.
std::uint32_t ReadbackBytes(d3d12::Format format) {
  switch (format) {
    case d3d12::Format::R32G32B32A32_FLOAT: return 16;
    case d3d12::Format::R16G16B16A16_FLOAT: return 8;
    case d3d12::Format::R10G10B10A2_UNORM:
    case d3d12::Format::R8G8B8A8_UNORM:
    case d3d12::Format::R32_FLOAT:
    case d3d12::Format::B8G8R8A8_UNORM: return 4;
    case d3d12::Format::R8G8_UNORM:
    case d3d12::Format::R16_FLOAT:
    case d3d12::Format::R16_UNORM: return 2;
    case d3d12::Format::R8_UNORM: return 1;
    default: return 0;
  }
}

}  // namespace

// A kind whose queue or fence cannot be created is left with a null commandQueue, which is what
// HasQueue and MatchQueue test; the other kinds are still created.
void RuntimeD3D12::CreateQueues() {
  std::uint32_t ordinal = 0;
  for (int k = 0; k < kQueueKindCount; ++k) {
    const auto kind = static_cast<QueueKind>(k);
    Queue& queue = queues_[k];
    if (d3d12::Failed(device_->CreateCommandQueue(ListType(kind), &queue.commandQueue)) || !queue.commandQueue) {
      queue.commandQueue.reset();
      continue;
    }
    if (d3d12::Failed(device_->CreateFence(0, d3d12::FENCE_FLAG_NONE, &queue.fence)) || !queue.fence) {
      queue.commandQueue.reset();
      queue.fence.reset();
      continue;
    }
    // Ordinals count the queues that were made, not the kinds. If the fourth kind fails, the fifth
    // sits at queues_[4] but gets ordinal 3, so a handle's index must not be used to index
    // queues_.
    queue.handle = {runtimeId_, epoch_, AdapterIndex(), ordinal++, epoch_};
    if (options_.debugNames) {
      Name(*queue.commandQueue, std::string("vx::gpu ") + QueueKindName(kind));
      Name(*queue.fence, std::string("vx::gpu ") + QueueKindName(kind) + " timeline");
    }
  }
}

const RuntimeD3D12::Queue* RuntimeD3D12::MatchQueue(const GpuHandle& handle) const {
  if (!handle.IsValid()) return nullptr;
  for (const Queue& queue : queues_) {
    if (queue.commandQueue && SameQueue(queue.handle, handle)) return &queue;
  }
  return nullptr;
}

bool RuntimeD3D12::HasQueue(QueueKind kind) const {
  return KnownKind(kind) && queues_[static_cast<unsigned>(kind)].commandQueue != nullptr;
}

GpuHandle RuntimeD3D12::QueueHandle(QueueKind kind) const {
  return HasQueue(kind) ? queues_[static_cast<unsigned>(kind)].handle : GpuHandle{};
}

QueueStatus RuntimeD3D12::QueueStatus(const GpuHandle& handle) const {
  const Queue* queue = MatchQueue(handle);
  if (!queue) return {};
  vx::gpu::QueueStatus status;
  status.queue = queue->handle;
  // The kind comes from the position in queues_, because the ordinal in the handle can lag behind
  // it when a kind is absent.
  status.kind = static_cast<QueueKind>(queue - queues_);
  status.lastSignalled = queue->lastSignalled.load();
  status.completed = queue->fence ? queue->fence->GetCompletedValue() : 0;
  return status;
}

// Returns an empty point when the kind has no queue, the device is gone or the signal fails, so
// callers have to test IsValid before relying on it.
TimelinePoint RuntimeD3D12::Signal(QueueKind kind) {
  if (!HasQueue(kind) || !Alive()) return {};
  Queue& queue = queues_[static_cast<unsigned>(kind)];
  // The fence starts at 0 and the first value handed out is 1, so a fresh fence does not already
  // satisfy the first point.
  const std::uint64_t value = queue.lastSignalled.fetch_add(1) + 1;
  if (d3d12::Failed(queue.commandQueue->Signal(queue.fence.get(), value))) return {};
  return {queue.handle, value};
}

// With lastSignalled at 7 and the fence at 5, value 5 is Complete, 6 is Pending and 8 is Invalid,
// since no signal for it was ever issued. The epoch and Alive test comes before the fence is read,
// so points of a lost device are Abandoned whatever their value.
FenceState RuntimeD3D12::IsComplete(const TimelinePoint& point) const {
  const Queue* queue = MatchQueue(point.queue);
  if (!queue) return FenceState::Invalid;
  if (point.queue.epoch != epoch_ || !Alive()) return FenceState::Abandoned;
  if (point.value > queue->lastSignalled.load()) return FenceState::Invalid;
  return queue->fence->GetCompletedValue() >= point.value ? FenceState::Complete : FenceState::Pending;
}

// An empty set counts as complete. Abandoned points count as done too, so a caller does not wait
// on a lost device, while one Invalid or Pending point makes the answer false.
bool RuntimeD3D12::AreAllComplete(const TimelinePointSet& points) const {
  // The set has room for eight points; a larger count reads no further.
  const std::uint64_t count = std::min<std::uint64_t>(points.count, kMaxPointsInSet);
  for (std::uint64_t i = 0; i < count; ++i) {
    const FenceState state = IsComplete(points.points[i]);
    if (state != FenceState::Complete && state != FenceState::Abandoned) return false;
  }
  return true;
}

// Blocks the calling thread, and just for a Pending point; every other state is returned at once.
FenceState RuntimeD3D12::Wait(const TimelinePoint& point, std::uint32_t timeoutMs) {
  const FenceState first = IsComplete(point);
  if (first != FenceState::Pending) return first;
  const Queue* queue = MatchQueue(point.queue);
  if (!queue) return FenceState::Invalid;
  const d3d12::HRESULT waited = queue->fence->WaitForCompletion(point.value, timeoutMs);
  if (d3d12::Failed(waited)) return FenceState::Invalid;
  if (waited == d3d12::S_OK) return FenceState::Complete;
  // A success code other than S_OK means the wait ended without confirming the value, for example
  // on a timeout. Asking again catches a fence that got there in the meantime and a device lost
  // during the wait.
  return IsComplete(point);
}

// Makes one queue wait for another's point on the GPU; the calling thread does not block. True
// says that the wait was queued, not that the point was reached.
bool RuntimeD3D12::QueueWait(QueueKind kind, const TimelinePoint& point) {
  if (!HasQueue(kind) || point.queue.runtimeId != runtimeId_) return false;
  const Queue* source = MatchQueue(point.queue);
  if (!source) return false;
  Queue& waiting = queues_[static_cast<unsigned>(kind)];
  return d3d12::Succeeded(waiting.commandQueue->Wait(source->fence.get(), point.value));
}

// The reclaim test: what a point guards may go once the GPU got past it or the device is lost. An
// Invalid point does not pass, so callers that treat an empty point as free check IsValid
// themselves.
bool RuntimeD3D12::Passed(const TimelinePoint& point) const {
  const FenceState state = IsComplete(point);
  return state == FenceState::Complete || state == FenceState::Abandoned;
}

std::int64_t RuntimeD3D12::PooledCommandAllocatorCount() const {
  std::lock_guard lock(poolMutex_);
  return static_cast<std::int64_t>(pool_.size());
}

bool RuntimeD3D12::AcquireCommandList(QueueKind kind, OpenCommandList& out) {
  // A kind without a queue could never submit what it records.
  if (!HasQueue(kind)) return false;
  // Each acquire is also the moment when deferred objects are freed. It runs before poolMutex_ is
  // taken, so their destructors do not run under that lock.
  SweepDeferred();
  std::lock_guard lock(poolMutex_);
  const auto k = static_cast<unsigned>(kind);
  // The pool size doubles as "nothing found": if the search leaves it unchanged, the push_back
  // below places the new entry at exactly this index.
  std::size_t index = pool_.size();
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    const AllocatorEntry& entry = pool_[i];
    // A held entry ran work whose end cannot be observed, so it is skipped whatever its release
    // point says.
    if (entry.kind != kind || entry.held) continue;
    if (!entry.releasePoint.IsValid() || Passed(entry.releasePoint)) {
      index = i;
      break;
    }
  }
  if (index < pool_.size()) {
    // An allocator owns the memory of the commands recorded on it and may be reset only after the
    // GPU has finished them; the test in the loop above ensures that.
    if (d3d12::Failed(pool_[index].allocator->Reset())) return false;
  } else {
    std::shared_ptr<d3d12::CommandAllocator> allocator;
    if (d3d12::Failed(device_->CreateCommandAllocator(ListType(kind), &allocator)) || !allocator) return false;
    pool_.push_back({std::move(allocator), {}, kind, false});
    allocatorsCreated_.fetch_add(1);
  }
  d3d12::CommandAllocator* allocator = pool_[index].allocator.get();
  // There is one list object per kind, created on first use and then reset onto whichever
  // allocator was picked. A newly created list is already open for recording, so that branch needs
  // no Reset.
  if (lists_[k]) {
    if (d3d12::Failed(lists_[k]->Reset(allocator))) return false;
  } else if (d3d12::Failed(device_->CreateCommandList(ListType(kind), allocator, &lists_[k])) || !lists_[k]) {
    lists_[k].reset();
    return false;
  }
  out = {lists_[k], index, kind};
  return true;
}

// `used` holds the objects the GPU reads or writes while the list runs; they stay referenced until
// the returned point has passed. An empty result means the work cannot be tracked.
TimelinePoint RuntimeD3D12::SubmitCommandList(OpenCommandList& open, std::vector<std::shared_ptr<void>> used) {
  if (!open.list || !HasQueue(open.kind)) return {};
  if (d3d12::Failed(open.list->Close())) return {};
  Queue& queue = queues_[static_cast<unsigned>(open.kind)];
  // A list the queue did not take runs nothing: its allocator may be reused
  // at once.
  if (d3d12::Failed(queue.commandQueue->ExecuteCommandLists(open.list.get()))) {
    std::lock_guard lock(poolMutex_);
    if (open.poolIndex < pool_.size()) pool_[open.poolIndex].releasePoint = {};
    return {};
  }
  // Signalled after the execute on the same queue, so reaching this value proves that the list has
  // finished.
  const TimelinePoint point = Signal(open.kind);
  {
    std::lock_guard lock(poolMutex_);
    if (open.poolIndex < pool_.size()) {
      AllocatorEntry& entry = pool_[open.poolIndex];
      entry.releasePoint = point;
      // The list ran but its end cannot be observed: keep its allocator out
      // of reuse and stop issuing work.
      if (!point.IsValid()) entry.held = true;
    }
  }
  if (!point.IsValid()) {
    MarkDeviceLost();
    return {};
  }
  for (auto& object : used) DestroyAfter(point, std::move(object));
  return point;
}

void RuntimeD3D12::DestroyAfter(const TimelinePoint& point, std::shared_ptr<void> object) {
  // An object whose point has already passed is not queued; it is let go when this parameter goes
  // out of scope.
  if (!object || Passed(point)) return;
  std::lock_guard lock(deferredMutex_);
  deferred_.push_back({point, std::move(object)});
}

void RuntimeD3D12::SweepDeferred() {
  std::vector<std::shared_ptr<void>> released;
  {
    std::lock_guard lock(deferredMutex_);
    // Moves the entries still in use to the front and the finished ones behind `kept`, so the tail
    // can be moved out and erased in one step. The order of the entries is not preserved.
    auto kept = std::partition(deferred_.begin(), deferred_.end(), [this](const Deferred& d) { return !Passed(d.point); });
    for (auto it = kept; it != deferred_.end(); ++it) released.push_back(std::move(it->object));
    deferred_.erase(kept, deferred_.end());
  }
  // `released` goes here, outside the lock.
}

bool RuntimeD3D12::AcquireRenderTargetView(RenderTargetView& out) {
  std::lock_guard lock(viewMutex_);
  if (!rtvHeap_) return false;
  for (std::uint32_t slot = 0; slot < kRenderTargetSlots; ++slot) {
    ViewSlot& view = rtvSlots_[slot];
    if (view.inUse) {
      // A slot in use without a valid release point still belongs to a caller; one with a point
      // stays taken until the GPU passes it.
      if (!view.releasePoint.IsValid() || !Passed(view.releasePoint)) continue;
      // The new generation makes the previous holder's RenderTargetView stale, so a late release
      // from it cannot free the slot under its new owner.
      ++view.generation;
    }
    view.inUse = true;
    view.releasePoint = {};
    out.slot = slot;
    out.generation = view.generation;
    // Descriptors lie at a fixed stride in the heap: with an increment of 32, slot 3 is 96 bytes
    // past the start.
    out.handle = {rtvHeap_->GetCPUDescriptorHandleForHeapStart().ptr + std::uint64_t{slot} * rtvIncrement_};
    return true;
  }
  return false;
}

void RuntimeD3D12::ReleaseRenderTargetView(const RenderTargetView& out, const TimelinePoint& point) {
  std::lock_guard lock(viewMutex_);
  if (out.slot >= kRenderTargetSlots) return;
  ViewSlot& view = rtvSlots_[out.slot];
  // A second release after the slot was freed or handed on carries an old generation and is
  // ignored.
  if (view.generation != out.generation) return;
  // With a valid point the slot stays in use and AcquireRenderTargetView reclaims it later;
  // without one it is free again at once.
  if (point.IsValid()) {
    view.releasePoint = point;
  } else {
    view.inUse = false;
    ++view.generation;
  }
}

// Expects the texture in the COMMON state and returns it to that state, as ReadbackTexture does,
// so the two can follow each other in any order.
TimelinePoint RuntimeD3D12::ClearTexture(const TextureRef& target, const float color[4]) {
  const NativeLease* lease = LeaseOf(target);
  if (!Alive() || !lease || !color) return {};
  OpenCommandList open;
  if (!AcquireCommandList(QueueKind::Direct, open)) return {};
  d3d12::Resource* resource = lease->Resource();
  open.list->ResourceBarrier(resource, d3d12::ResourceState::COMMON, d3d12::ResourceState::RENDER_TARGET);
  RenderTargetView view;
  if (!AcquireRenderTargetView(view)) {
    // The open list is reset by the next AcquireCommandList of its kind.
    return {};
  }
  device_->CreateRenderTargetView(resource, view.handle);
  open.list->ClearRenderTargetView(view.handle, color);
  open.list->ResourceBarrier(resource, d3d12::ResourceState::RENDER_TARGET, d3d12::ResourceState::COMMON);
  const TimelinePoint point = SubmitCommandList(open, {lease->SharedResource()});
  // Must follow the submit, because the slot is tied to the point it returned; an empty point
  // frees the slot immediately.
  ReleaseRenderTargetView(view, point);
  return point;
}

// Copies the texture into a CPU-readable buffer, waits for the copy and strips the row padding.
// `pixels` is left untouched on every failure, as it is first written after the wait and the map
// have succeeded.
bool RuntimeD3D12::ReadbackTexture(const TextureRef& texture, std::vector<std::uint8_t>& pixels, std::uint32_t timeoutMs) {
  const NativeLease* lease = LeaseOf(texture);
  if (!Alive() || !lease) return false;
  d3d12::Resource* resource = lease->Resource();
  const d3d12::ResourceDesc desc = resource->GetDesc();
  d3d12::PlacedFootprint footprint;
  std::uint32_t rows = 0;
  std::uint64_t rowSize = 0;
  std::uint64_t total = 0;
  device_->GetCopyableFootprints(desc, &footprint, &rows, &rowSize, &total);
  const std::uint32_t bytes = ReadbackBytes(desc.format);
  // Refuses formats without a known packed size before any buffer or command list is made.
  if (total == 0 || bytes == 0) return false;
  const d3d12::ResourceDesc bufferDesc{.dimension = d3d12::ResourceDimension::BUFFER, .width = total};
  std::shared_ptr<d3d12::Resource> buffer;
  if (d3d12::Failed(device_->CreateCommittedResource(d3d12::HeapType::READBACK, bufferDesc,
                                                     d3d12::ResourceState::COPY_DEST, &buffer)) ||
      !buffer) {
    return false;
  }
  OpenCommandList open;
  if (!AcquireCommandList(QueueKind::Direct, open)) return false;
  open.list->ResourceBarrier(resource, d3d12::ResourceState::COMMON, d3d12::ResourceState::COPY_SOURCE);
  open.list->CopyTextureRegion({.resource = buffer.get(), .footprint = true, .placed = footprint},
                               {.resource = resource, .footprint = false, .placed = {}});
  open.list->ResourceBarrier(resource, d3d12::ResourceState::COPY_SOURCE, d3d12::ResourceState::COMMON);
  // A wait that times out leaves the buffer with the GPU until it passes.
  const TimelinePoint point = SubmitCommandList(open, {lease->SharedResource(), buffer});
  if (!point.IsValid()) return false;
  // Abandoned also fails here: on a lost device the buffer may not hold the copied pixels.
  if (Wait(point, timeoutMs) != FenceState::Complete) return false;
  void* mapped = nullptr;
  if (d3d12::Failed(buffer->Map(0, &mapped)) || !mapped) return false;
  // Rows in the buffer are padded to the 256-byte pitch that Direct3D 12 requires, rows in
  // `pixels` are not. A 100-pixel-wide R8G8B8A8 texture has a packed row of 400 bytes and a pitch
  // of 512, so row 2 is read at offset 1024 and written at 800.
  const std::uint64_t packedRow = std::uint64_t{bytes} * desc.width;
  pixels.assign(desc.height * packedRow, 0);
  const auto* source = static_cast<const std::uint8_t*>(mapped);
  for (std::uint32_t r = 0; r < rows && r < desc.height; ++r) {
    std::memcpy(&pixels[r * packedRow], source + footprint.offset + std::uint64_t{r} * footprint.row_pitch,
                std::min(rowSize, packedRow));
  }
  buffer->Unmap(0);
  return true;
}

}  // namespace vx::gpu
