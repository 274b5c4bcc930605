// The Direct3D 12 runtime object (internal to the runtime's sources): its
// queues and fences, command-allocator pool, render-target-view slots,
// upload ring, texture ids, budget, submission counters and listeners.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d12/d3d12.h"
#include "toolkit/gpu/runtime/frame_graph.h"
#include "toolkit/gpu/runtime/gpu_runtime.h"
#include "toolkit/gpu/runtime/pipelines.h"

namespace vx::gpu {

inline constexpr std::uint32_t kRenderTargetSlots = 64;

// A lease that holds a platform resource.
class NativeLease : public ResourceLease {
 public:
  virtual d3d12::Resource* Resource() const = 0;
  virtual std::shared_ptr<d3d12::Resource> SharedResource() const = 0;
};

struct OpenCommandList {
  std::shared_ptr<d3d12::GraphicsCommandList> list;
  std::uint64_t poolIndex = 0;
  QueueKind kind = QueueKind::Direct;
};

struct RenderTargetView {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  d3d12::CpuDescriptorHandle handle;
};

d3d12::Format DxgiFormat(TextureFormat format);

// The upload ring: one persistently mapped upload buffer carved from a moving
// head; a chunk comes back once the GPU has passed the point of the work that
// read it.
inline constexpr std::uint64_t kUploadRingSize = 0x4000000;  // 64 MiB
inline constexpr std::uint64_t kTextureUploadAlignment = 512;
inline constexpr std::uint64_t kDrawUploadAlignment = 16;

struct UploadChunk {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  TimelinePoint point;
};

// A request larger than the ring: an upload buffer of its own, kept until the
// GPU has passed its point.
struct OversizedUpload {
  std::shared_ptr<d3d12::Resource> buffer;
  std::uint8_t* mapped = nullptr;
  TimelinePoint point;
};

// Retired chunks, oldest first: a circular queue that grows only when full, so
// the steady state of a frame allocates nothing.
class ChunkQueue {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  const UploadChunk& front() const { return slots_[first_]; }
  void pop_front() {
    first_ = (first_ + 1) % slots_.size();
    --count_;
  }
  void push_back(const UploadChunk& chunk);
  void clear() { first_ = count_ = 0; }

 private:
  std::vector<UploadChunk> slots_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// What the diagnostics report of the UI frame submissions; the drawing slots
// count into them.
struct SubmissionCounters {
  std::atomic<std::uint64_t> uiFrames{0};
  std::atomic<std::uint64_t> uiRefusedTarget{0};
  std::atomic<std::uint64_t> uiRefusedEmpty{0};
  std::atomic<std::uint64_t> uiRefusedPipeline{0};
  std::atomic<std::uint64_t> commandListFailures{0};  // no list to record on, or the queue did not take it
  std::atomic<std::uint64_t> uiRefusedView{0};  // every render-target view slot still in use
  std::atomic<std::uint64_t> uiUploadFailures{0};
  std::atomic<std::uint64_t> uiTransformUploadFailures{0};
};

// The number of a swap chain's buffer i in its texture handle: 0xF0000000 + i,
// never a texture id.
inline constexpr std::uint32_t kSwapChainBufferIndex = 0xF0000000u;

class RuntimeD3D12 final : public GpuRuntime {
 public:
  RuntimeD3D12(std::shared_ptr<d3d12::Device> device, std::shared_ptr<d3d12::Adapter> adapter,
               vx::gpu::DeviceInfo info, const RuntimeOptions& options);
  ~RuntimeD3D12() override;

  const vx::gpu::DeviceInfo& DeviceInfo() const override { return info_; }
  RuntimeIdentity Identity() const override { return {runtimeId_, epoch_, AdapterIndex()}; }
  std::uint32_t Epoch() const override { return epoch_; }
  bool IsDeviceAlive() const override;
  MemoryBudget QueryMemoryBudget() const override;
  std::uint8_t MemoryPressure() const override;
  bool CanAllocate(Lifetime lifetime, std::uint64_t bytes) const override;
  void SetBudgetOverride(std::uint64_t bytes) override { budgetOverride_.exchange(bytes); }
  bool HasQueue(QueueKind kind) const override;
  GpuHandle QueueHandle(QueueKind kind) const override;
  vx::gpu::QueueStatus QueueStatus(const GpuHandle& queue) const override;
  TimelinePoint Signal(QueueKind kind) override;
  FenceState IsComplete(const TimelinePoint& point) const override;
  bool AreAllComplete(const TimelinePointSet& points) const override;
  FenceState Wait(const TimelinePoint& point, std::uint32_t timeoutMs) override;
  bool QueueWait(QueueKind kind, const TimelinePoint& point) override;
  TextureRef CreateTexture(const TextureDesc& desc) override;
  TimelinePoint ClearTexture(const TextureRef& target, const float color[4]) override;
  TimelinePoint DrawPrimitives(const TextureRef& target, const float clearColor[4], const void* vertices,
                               std::uint64_t vertexCount) override;
  TimelinePoint DrawUiFrame(const TextureRef& target, const float clearColor[4], const UiFrameDesc& frame) override;
  bool ReadbackTexture(const TextureRef& texture, std::vector<std::uint8_t>& pixels, std::uint32_t timeoutMs) override;
  TimelinePoint UploadTexture(const TextureRef& texture, const std::uint8_t* pixels, std::uint64_t rowPitch,
                              std::uint64_t rows) override;
  // Rows firstRow .. firstRow + rowCount - 1 of the texture, whole width,
  // from `pixels` (its first row is firstRow); the invalid point for an
  // empty band or one past the texture's bottom.
  TimelinePoint UploadTextureRows(const TextureRef& texture, const std::uint8_t* pixels, std::uint64_t rowPitch,
                                  std::uint32_t firstRow, std::uint32_t rowCount);
  TimelinePoint ExecuteFrameGraph(const FrameGraphPlan& plan, const FrameGraph& graph,
                                  const std::vector<TextureRef>& imported,
                                  const std::function<FramePassResult(const FramePassContext&)>* callback) override;
  std::int64_t PooledCommandAllocatorCount() const override;
  std::uint32_t AddListener(std::function<void()> callback) override;
  void RemoveListener(std::uint32_t id) override;
  bool MarkDeviceLost() override { return alive_.exchange(0) != 0; }
  std::string DiagnosticsReport() const override;
  void SetDebugName(std::string_view name) override;

  // Wraps an existing resource; the invalid texture when the device is not
  // alive or the resource is empty. `packedSize` holds the width in its low
  // and the height in its high 32 bits.
  TextureRef AdoptTexture(std::shared_ptr<d3d12::Resource> resource, std::uint64_t packedSize, TextureFormat format);
  TextureRef ImportExternal(std::shared_ptr<d3d12::Resource> resource, std::uint64_t bytes,
                            std::shared_ptr<const void> keepAlive);
  std::uint64_t ExternalBytes() const;

  // Submission, for the work operations of the runtime.
  bool AcquireCommandList(QueueKind kind, OpenCommandList& out);
  // Closes, executes and signals. Everything in `used` stays alive until the
  // answered point is passed (or abandoned).
  TimelinePoint SubmitCommandList(OpenCommandList& open, std::vector<std::shared_ptr<void>> used = {});
  bool AcquireRenderTargetView(RenderTargetView& out);
  void ReleaseRenderTargetView(const RenderTargetView& view, const TimelinePoint& point);
  // Keeps `object` alive until `point` is passed or abandoned.
  void DestroyAfter(const TimelinePoint& point, std::shared_ptr<void> object);
  // Objects held back for the GPU, for tests and diagnostics.
  std::size_t DeferredCount() const;

  // Reserves `size` bytes of upload memory (see kUploadRingSize): writable at
  // `cpuAddress` at once, found by the GPU at `gpuAddress`, or as `buffer`
  // (no new reference) at `offset` (both may be null). `alignment` is a power
  // of two. False when the request is 0 bytes, does not fit the free part of
  // the ring, or its buffer cannot be made.
  bool Allocate(std::uint64_t size, std::uint64_t alignment, std::uint8_t** cpuAddress, std::uint64_t* gpuAddress,
                d3d12::Resource** buffer, std::uint64_t* offset);
  // Gives the latest allocation the (valid) point after which its bytes may
  // be reused. Callers make all allocations of a submission, submit, then
  // retire once.
  void Retire(const TimelinePoint& point);
  // Makes the ring when it does not exist yet; whether it exists.
  bool EnsureRing();
  // The ring's state, for tests and benchmarks.
  struct RingState {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t chunks = 0;
    std::size_t oversized = 0;
    bool exists = false;
    // The ring's mapped bytes and the GPU address of their start (null and 0
    // before the ring exists).
    const std::uint8_t* mapped = nullptr;
    std::uint64_t gpuAddress = 0;
  };
  RingState UploadRingState() const;

  SubmissionCounters& Counters() { return counters_; }

  // The pipelines, built once on first use; true when they exist afterwards.
  bool EnsurePrimitivePipeline();
  bool EnsureUiPipeline();
  // A shader-visible heap of at least max(3 x drawCount, 1024) two-descriptor
  // slots; true when a usable heap exists afterwards (a failed grow keeps the
  // previous heap in use).
  bool EnsureUiDescriptorHeap(std::uint32_t drawCount);
  // Writes the atlas view and the draw texture's view (or null views) into
  // the next heap slot and sets them as root parameter 3 of `list`, which
  // takes the views with the draw. The viewed resources are added to `used`
  // (when given) unless they are its last entry already.
  void BindDrawTextures(const TextureRef& glyphAtlas, const TextureRef* texture, d3d12::GraphicsCommandList& list,
                        std::vector<std::shared_ptr<void>>* used = nullptr);
  // The UI heap's bookkeeping, for tests and diagnostics.
  struct UiHeapState {
    bool exists = false;
    std::uint32_t slots = 0;
    std::uint32_t cursor = 0;
    std::size_t retired = 0;
  };
  UiHeapState UiHeap() const;

  // The texture of a swap chain's buffer `number`: handle index
  // kSwapChainBufferIndex + number, a lease of its own on the resource.
  TextureRef WrapSwapChainBuffer(std::shared_ptr<d3d12::Resource> resource, std::uint32_t number);

  d3d12::Device* Device() const { return device_.get(); }
  // The direct queue, or null.
  d3d12::CommandQueue* DirectQueue() const { return queues_[0].commandQueue.get(); }
  // The same as shared references, for objects that must notice when the
  // runtime lets them go.
  const std::shared_ptr<d3d12::Device>& DeviceReference() const { return device_; }
  const std::shared_ptr<d3d12::CommandQueue>& DirectQueueReference() const { return queues_[0].commandQueue; }
  // Makes the direct queue wait for `value` of `fence`; false unless the
  // device is alive, both are given and the queue exists.
  bool WaitOnDirectQueue(d3d12::Fence* fence, std::uint64_t value);
  bool DebugNames() const { return options_.debugNames; }

 private:
  struct Queue {
    std::shared_ptr<d3d12::CommandQueue> commandQueue;
    std::shared_ptr<d3d12::Fence> fence;
    GpuHandle handle;
    std::atomic<std::uint64_t> lastSignalled{0};
  };
  struct AllocatorEntry {
    std::shared_ptr<d3d12::CommandAllocator> allocator;
    TimelinePoint releasePoint;
    QueueKind kind = QueueKind::Direct;
    // Its commands may still run after a failed signal: never reused.
    bool held = false;
  };
  struct ViewSlot {
    std::uint32_t generation = 1;
    bool inUse = false;
    TimelinePoint releasePoint;
  };
  struct Deferred {
    TimelinePoint point;
    std::shared_ptr<void> object;
  };

  // The report's lines of the debug layer: how many messages it gave, then
  // the last kReportedDebugMessages of them, one line each.
  static constexpr std::uint64_t kReportedDebugMessages = 16;
  std::string DebugLayerLines() const;
  std::uint32_t AdapterIndex() const { return static_cast<std::uint32_t>(info_.adapter.index); }
  bool Alive() const { return alive_.load() != 0; }
  void CreateQueues();
  const Queue* MatchQueue(const GpuHandle& handle) const;
  // Complete or abandoned: whatever waited on the point may be reused.
  bool Passed(const TimelinePoint& point) const;
  TextureRef MakeLease(std::shared_ptr<d3d12::Resource> resource, std::uint64_t bytes);
  const NativeLease* LeaseOf(const TextureRef& texture) const;
  // Uploads `rows` given rows (the rest of the band zero) into the band of
  // bandHeight rows from firstRow on, on the direct queue.
  TimelinePoint UploadBand(const NativeLease& lease, const std::uint8_t* pixels, std::uint64_t rowPitch,
                           std::uint64_t rows, std::uint32_t firstRow, std::uint32_t bandHeight);
  void Name(d3d12::Object& object, const std::string& name) const;
  void SweepDeferred();
  bool EnsureRingLocked();
  bool AllocateOversized(std::uint64_t size, std::uint8_t** cpuAddress, std::uint64_t* gpuAddress,
                         d3d12::Resource** buffer, std::uint64_t* offset);

  std::shared_ptr<d3d12::Device> device_;
  std::shared_ptr<d3d12::Adapter> adapter_;
  vx::gpu::DeviceInfo info_;
  RuntimeOptions options_;
  std::uint64_t runtimeId_;
  std::uint32_t epoch_ = 1;
  std::atomic<std::uint8_t> alive_{1};
  std::atomic<std::uint64_t> budgetOverride_{0};
  mutable std::atomic<std::uint32_t> refusedAllocations_{0};

  Queue queues_[kQueueKindCount];

  std::shared_ptr<d3d12::DescriptorHeap> rtvHeap_;
  std::uint32_t rtvIncrement_ = 0;
  mutable std::mutex viewMutex_;
  ViewSlot rtvSlots_[kRenderTargetSlots];

  mutable std::mutex poolMutex_;
  std::vector<AllocatorEntry> pool_;
  std::atomic<std::uint64_t> allocatorsCreated_{0};
  std::shared_ptr<d3d12::GraphicsCommandList> lists_[kQueueKindCount];

  mutable std::mutex deferredMutex_;
  std::vector<Deferred> deferred_;

  mutable std::mutex uploadMutex_;
  std::shared_ptr<d3d12::Resource> ringBuffer_;
  std::uint8_t* ringMapped_ = nullptr;
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  ChunkQueue chunks_;
  UploadChunk pending_;
  std::vector<OversizedUpload> oversized_;
  bool lastWasOversized_ = false;

  SubmissionCounters counters_;

  bool EnsureUiDescriptorHeapLocked(std::uint32_t drawCount);
  // A 2-D view of `texture` at `handle`, or a null view of `nullFormat`;
  // the texture's resource goes into `used` when it is viewed.
  void WriteTextureView(const TextureRef* texture, d3d12::Format nullFormat, d3d12::CpuDescriptorHandle handle,
                        std::vector<std::shared_ptr<void>>* used);

  // The pipeline cache.
  mutable std::mutex pipelineMutex_;
  std::shared_ptr<d3d12::RootSignature> primitiveRootSignature_;
  std::shared_ptr<d3d12::PipelineState> primitivePipeline_;
  std::shared_ptr<d3d12::RootSignature> uiRootSignature_;
  std::shared_ptr<d3d12::PipelineState> uiPipeline_;
  std::shared_ptr<d3d12::DescriptorHeap> uiHeap_;
  std::uint32_t uiHeapSlots_ = 0;
  std::uint32_t uiHeapIncrement_ = 0;
  std::atomic<std::uint32_t> uiHeapCursor_{0};
  std::vector<std::shared_ptr<d3d12::DescriptorHeap>> retiredUiHeaps_;

  mutable std::mutex textureMutex_;
  std::uint32_t nextTextureId_ = 1;
  std::uint64_t externalBytes_ = 0;
  std::uint64_t externalCount_ = 0;

  std::mutex listenerMutex_;
  std::vector<std::pair<std::uint32_t, std::function<void()>>> listeners_;
  std::uint32_t nextListenerId_ = 1;
};

}  // namespace vx::gpu
