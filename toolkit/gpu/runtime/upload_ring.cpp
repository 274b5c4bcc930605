// The upload ring of the Direct3D 12 runtime: every byte the processor hands
// the GPU goes through one persistently mapped 64 MiB upload buffer, carved
// into chunks from a moving head and reclaimed in the order of their points;
// a request larger than the ring gets an upload buffer of its own. Texture
// uploads copy from the ring straight into the texture.
#include <algorithm>
#include <cstring>

#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

namespace {

d3d12::ResourceDesc UploadBufferDesc(std::uint64_t size) {
  return {.dimension = d3d12::ResourceDimension::BUFFER,
          .alignment = 0,
          .width = size,
          .height = 1,
          .depth_or_array_size = 1,
          .mip_levels = 1,
          .format = d3d12::Format::UNKNOWN,
          .sample_count = 1,
          .sample_quality = 0,
          .flags = 0};
}

// A mapped upload buffer of `size` bytes, or null.
std::shared_ptr<d3d12::Resource> MakeMappedUpload(d3d12::Device& device, std::uint64_t size, std::uint8_t** mapped) {
  std::shared_ptr<d3d12::Resource> buffer;
  if (d3d12::Failed(device.CreateCommittedResource(d3d12::HeapType::UPLOAD, UploadBufferDesc(size),
                                                   d3d12::ResourceState::GENERIC_READ, &buffer)) ||
      !buffer) {
    return nullptr;
  }
  void* address = nullptr;
  if (d3d12::Failed(buffer->Map(0, &address)) || !address) return nullptr;
  *mapped = static_cast<std::uint8_t*>(address);
  return buffer;
}

}  // namespace

void ChunkQueue::push_back(const UploadChunk& chunk) {
  if (count_ == slots_.size()) {
    std::vector<UploadChunk> grown(std::max<std::size_t>(16, slots_.size() * 2));
    for (std::size_t i = 0; i < count_; ++i) grown[i] = slots_[(first_ + i) % slots_.size()];
    slots_ = std::move(grown);
    first_ = 0;
  }
  slots_[(first_ + count_) % slots_.size()] = chunk;
  ++count_;
}

bool RuntimeD3D12::EnsureRingLocked() {
  if (ringBuffer_) return true;
  std::uint8_t* mapped = nullptr;
  ringBuffer_ = MakeMappedUpload(*device_, kUploadRingSize, &mapped);
  if (!ringBuffer_) return false;
  ringMapped_ = mapped;
  if (options_.debugNames) Name(*ringBuffer_, "vx::gpu upload ring");
  return true;
}

bool RuntimeD3D12::EnsureRing() { return EnsureRingLocked(); }

bool RuntimeD3D12::Allocate(std::uint64_t size, std::uint64_t alignment, std::uint8_t** cpuAddress,
                            std::uint64_t* gpuAddress, d3d12::Resource** buffer, std::uint64_t* offset) {
  std::lock_guard lock(uploadMutex_);
  if (!EnsureRingLocked() || size == 0) return false;
  if (size > kUploadRingSize) return AllocateOversized(size, cpuAddress, gpuAddress, buffer, offset);

  // Reclaim from the oldest end, stopping at the first chunk the GPU may
  // still read.
  while (!chunks_.empty() && Passed(chunks_.front().point)) {
    tail_ = chunks_.front().end;
    chunks_.pop_front();
  }

  if (alignment == 0) alignment = 1;
  const std::uint64_t aligned = (head_ + alignment - 1) & ~(alignment - 1);
  const bool fitsAtHead = aligned + size <= kUploadRingSize;
  std::uint64_t at = 0;
  if (chunks_.empty()) {
    // Nothing in flight: the whole ring is free.
    at = fitsAtHead ? aligned : 0;
  } else if (tail_ < head_) {
    // In flight from tail to head: free after head, and before tail.
    if (fitsAtHead) {
      at = aligned;
    } else if (size <= tail_) {
      at = 0;
    } else {
      return false;
    }
  } else {
    // The in-flight region wraps past the end of the buffer: only the gap
    // from head to tail is free. Head back at tail with chunks in flight is
    // a ring filled to the last byte.
    if (tail_ == head_ || aligned + size > tail_) return false;
    at = aligned;
  }

  *cpuAddress = ringMapped_ + at;
  if (gpuAddress) *gpuAddress = ringBuffer_->GetGPUVirtualAddress() + at;
  if (buffer) *buffer = ringBuffer_.get();
  if (offset) *offset = at;
  pending_ = {at, at + size, {}};
  head_ = at + size;
  lastWasOversized_ = false;
  return true;
}

bool RuntimeD3D12::AllocateOversized(std::uint64_t size, std::uint8_t** cpuAddress, std::uint64_t* gpuAddress,
                                     d3d12::Resource** buffer, std::uint64_t* offset) {
  // Sweep from the newest entry to the oldest: buffers whose point was passed go.
  for (std::size_t i = oversized_.size(); i-- > 0;) {
    const OversizedUpload& entry = oversized_[i];
    if (entry.point.IsValid() && Passed(entry.point)) oversized_.erase(oversized_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::uint8_t* mapped = nullptr;
  std::shared_ptr<d3d12::Resource> made = MakeMappedUpload(*device_, size, &mapped);
  if (!made) return false;
  *cpuAddress = mapped;
  if (gpuAddress) *gpuAddress = made->GetGPUVirtualAddress();
  if (buffer) *buffer = made.get();
  if (offset) *offset = 0;
  oversized_.push_back({std::move(made), mapped, {}});
  lastWasOversized_ = true;
  return true;
}

void RuntimeD3D12::Retire(const TimelinePoint& point) {
  std::lock_guard lock(uploadMutex_);
  if (lastWasOversized_) {
    lastWasOversized_ = false;
    if (!oversized_.empty()) oversized_.back().point = point;
    return;
  }
  pending_.point = point;
  chunks_.push_back(pending_);
}

RuntimeD3D12::RingState RuntimeD3D12::UploadRingState() const {
  std::lock_guard lock(uploadMutex_);
  return {head_, tail_, chunks_.size(), oversized_.size(), ringBuffer_ != nullptr, ringMapped_,
          ringBuffer_ ? ringBuffer_->GetGPUVirtualAddress() : 0};
}

TimelinePoint RuntimeD3D12::UploadTexture(const TextureRef& texture, const std::uint8_t* pixels,
                                          std::uint64_t rowPitch, std::uint64_t rows) {
  const NativeLease* lease = LeaseOf(texture);
  if (!IsDeviceAlive() || !lease || !pixels || rows == 0) return {};
  return UploadBand(*lease, pixels, rowPitch, rows, 0, lease->Resource()->GetDesc().height);
}

TimelinePoint RuntimeD3D12::UploadTextureRows(const TextureRef& texture, const std::uint8_t* pixels,
                                              std::uint64_t rowPitch, std::uint32_t firstRow,
                                              std::uint32_t rowCount) {
  const NativeLease* lease = LeaseOf(texture);
  if (!IsDeviceAlive() || !lease || !pixels || rowCount == 0) return {};
  const std::uint32_t height = lease->Resource()->GetDesc().height;
  if (firstRow >= height || rowCount > height - firstRow) return {};
  return UploadBand(*lease, pixels, rowPitch, rowCount, firstRow, rowCount);
}

TimelinePoint UploadTextureRows(const std::shared_ptr<GpuRuntime>& runtime, const TextureRef& texture,
                                const std::uint8_t* pixels, std::uint64_t rowPitch, std::uint32_t firstRow,
                                std::uint32_t rowCount) {
  auto* d3d = dynamic_cast<RuntimeD3D12*>(runtime.get());
  return d3d ? d3d->UploadTextureRows(texture, pixels, rowPitch, firstRow, rowCount) : TimelinePoint{};
}

TimelinePoint RuntimeD3D12::UploadBand(const NativeLease& lease, const std::uint8_t* pixels, std::uint64_t rowPitch,
                                       std::uint64_t rows, std::uint32_t firstRow, std::uint32_t bandHeight) {
  d3d12::Resource* resource = lease.Resource();
  d3d12::ResourceDesc band = resource->GetDesc();
  band.height = bandHeight;
  d3d12::PlacedFootprint footprint;
  std::uint32_t footprintRows = 0;
  std::uint64_t rowSize = 0;
  std::uint64_t total = 0;
  device_->GetCopyableFootprints(band, &footprint, &footprintRows, &rowSize, &total);
  if (total == 0) return {};
  std::uint8_t* cpu = nullptr;
  d3d12::Resource* ring = nullptr;
  std::uint64_t offset = 0;
  if (!Allocate(total, kTextureUploadAlignment, &cpu, nullptr, &ring, &offset)) return {};

  // Every byte the copy reads is written: rows and row parts the caller did
  // not give are zero, never what an earlier upload left in the ring.
  const std::uint64_t given = std::min<std::uint64_t>(footprintRows, rows);
  const std::uint64_t rowBytes = std::min(rowSize, rowPitch);
  for (std::uint64_t r = 0; r < footprintRows; ++r) {
    std::uint8_t* row = cpu + footprint.row_pitch * r;
    const std::uint64_t copied = r < given ? rowBytes : 0;
    if (copied != 0) std::memcpy(row, pixels + rowPitch * r, copied);
    std::memset(row + copied, 0, rowSize - copied);
  }

  OpenCommandList open;
  if (!AcquireCommandList(QueueKind::Direct, open)) return {};
  open.list->ResourceBarrier(resource, d3d12::ResourceState::COMMON, d3d12::ResourceState::COPY_DEST);
  footprint.offset = offset;
  open.list->CopyTextureRegion({.resource = resource, .footprint = false, .placed = {}, .top = firstRow},
                               {.resource = ring, .footprint = true, .placed = footprint});
  open.list->ResourceBarrier(resource, d3d12::ResourceState::COPY_DEST, d3d12::ResourceState::COMMON);
  const TimelinePoint point = SubmitCommandList(open, {lease.SharedResource()});
  if (point.IsValid()) Retire(point);
  return point;
}

}  // namespace vx::gpu
