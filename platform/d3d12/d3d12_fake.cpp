// The Fake backend: every object lives in processor memory and every command
// runs when its list is executed.
#include "platform/d3d12/d3d12_fake.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "base/utf.h"
#include "platform/win32/sync.h"

namespace d3d12::fake {

namespace {

// Counts the live objects that derive from Counted. It is atomic because objects may be made and
// dropped on different threads.
std::atomic<std::int64_t> g_live{0};
// Counts the buffers made so far in the process. It is never reset, so no two buffers get the same
// GPU address, even across Systems.
std::atomic<std::uint64_t> g_buffers{0};

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// Copying is deleted, which rules out moving too, so each increment is matched by one destructor.
struct Counted {
  Counted() { ++g_live; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --g_live; }
};

}  // namespace

// The logs and fence lists that the fake objects of one System share. Objects hold it through
// shared_ptr, so it lives until the last of them goes. The pointer back to the System does not own
// it, so an object that reads a script switch must not be called once its System is gone.
struct System::Shared {
  mutable std::mutex mutex;
  // One log for all queues, in execution order; System::Stream picks out one type.
  std::vector<std::pair<CommandListType, std::string>> stream;
  std::vector<std::string> names;
  std::vector<std::string> swapCalls;
  std::vector<DescriptorHeapDesc> shaderHeaps;
  std::vector<System::RootSignatureRecord> rootSignatures;
  std::vector<GraphicsPipelineStateDesc> pipelines;
  // Weak, so being listed here does not keep a fence alive. CompleteAll skips the expired entries.
  std::vector<std::weak_ptr<Fence>> fences;
  // Signals of Direct3D 11 fences that wait for CompleteAll.
  std::vector<std::pair<std::shared_ptr<CpuFence>, std::uint64_t>> cpu_signals;
  System* system = nullptr;

  void Name(std::wstring_view name) {
    std::lock_guard lock(mutex);
    names.push_back(vx::Utf16ToUtf8(name));
  }
  // Takes the mutex itself. The mutex is not recursive, so a caller that already holds it would
  // deadlock.
  void Log(CommandListType type, std::string line) {
    std::lock_guard lock(mutex);
    stream.emplace_back(type, std::move(line));
  }
  void SwapCall(std::string line) {
    std::lock_guard lock(mutex);
    swapCalls.push_back(std::move(line));
  }
};

namespace {

using SharedState = std::shared_ptr<System::Shared>;

// Holds its own copy of the script, taken at enumeration. Later edits to the System's adapter list
// do not reach an adapter already handed out, nor a device made from it.
class FakeAdapter final : public Adapter {
 public:
  FakeAdapter(AdapterScript script, std::size_t position) : script(std::move(script)), position(position) {}
  HRESULT GetDesc1(AdapterDesc1* desc) const override {
    if (Failed(script.desc_result)) return script.desc_result;
    *desc = script.desc;
    return S_OK;
  }
  HRESULT CheckInterfaceSupport(std::uint64_t* umd_version) const override {
    if (Failed(script.version_result)) return script.version_result;
    *umd_version = script.umd_version;
    return S_OK;
  }
  HRESULT QueryVideoMemoryInfo(std::uint32_t node, MemorySegmentGroup group, VideoMemoryInfo* info) const override {
    // Only node 0 has figures. Without a scripted budget both segment groups are refused.
    if (!script.has_budget || node != 0) return DXGI_ERROR_UNSUPPORTED;
    *info = group == MemorySegmentGroup::LOCAL ? script.local : script.non_local;
    return S_OK;
  }
  AdapterScript script;
  std::size_t position;
};


// Adds naming and live counting to an interface. A name goes to the shared log and is not kept on
// the object, so tests can still read it after the object is gone.
template <class Base>
class Named : public Base, Counted {
 public:
  explicit Named(SharedState shared) : shared_(std::move(shared)) {}
  HRESULT SetName(std::wstring_view name) override {
    shared_->Name(name);
    return S_OK;
  }

 protected:
  SharedState shared_;
};

// Memory for a buffer or texture. Commands turn a raw Resource pointer into an owning one with
// shared_from_this, so a FakeResource must always be created through a shared_ptr.
class FakeResource final : public Named<Resource>, public std::enable_shared_from_this<FakeResource> {
 public:
  FakeResource(SharedState shared, const ResourceDesc& desc, HeapType heap)
      : Named(std::move(shared)), desc_(desc), heap_(heap) {
    const bool buffer = desc.dimension == ResourceDimension::BUFFER;
    // A buffer's width is its size in bytes. A texture is packed without row padding: 4x2 texels
    // of 4 bytes take 32 bytes. CopyTextureRegion relies on this layout.
    const std::uint64_t size = buffer ? desc.width : desc.width * desc.height * FormatBytes(desc.format);
    bytes.assign(size, 0);
    // The 1 is added so that the first buffer does not get address 0, which is what textures
    // report. The shift leaves the low bits free for offsets into the buffer.
    if (buffer) address_ = (g_buffers.fetch_add(1) + 1) << GPU_ADDRESS_BUFFER_SHIFT;
  }
  ResourceDesc GetDesc() const override { return desc_; }
  GpuVirtualAddress GetGPUVirtualAddress() const override { return address_; }
  HRESULT Map(std::uint32_t subresource, void** data) override {
    // Only subresource 0 of a buffer outside the default heap can be mapped. These checks come
    // before the scripted failure, so a bad call gives E_INVALIDARG even when map failures are
    // switched on.
    if (subresource != 0 || desc_.dimension != ResourceDimension::BUFFER || heap_ == HeapType::DEFAULT) {
      return E_INVALIDARG;
    }
    if (shared_->system->fail.map) return E_FAIL;
    *data = bytes.data();
    return S_OK;
  }
  // Map hands out the storage itself, so writes are visible at once and there is nothing to flush
  // here.
  void Unmap(std::uint32_t) override {}
  std::vector<std::uint8_t> bytes;

 private:
  ResourceDesc desc_;
  HeapType heap_;
  GpuVirtualAddress address_ = 0;
};

// Keeps the highest value signalled apart from the value completed. Completed catches up at once
// under auto_complete, otherwise when CompleteAll runs, and it never passes signalled.
class FakeFence final : public Named<Fence> {
 public:
  FakeFence(SharedState shared, std::uint64_t initial) : Named(std::move(shared)), completed(initial), signalled(initial) {}
  std::uint64_t GetCompletedValue() const override { return completed.load(); }
  HRESULT WaitForCompletion(std::uint64_t value, std::uint32_t timeout_ms) override {
    // Recorded even when the wait is scripted to fail, so a test can check which timeout was asked
    // for.
    shared_->system->last_fence_wait_ms = timeout_ms;
    // Returns at once whatever the timeout. S_FALSE stands for a timeout and is a success code, so
    // a caller has to compare with S_OK to know that the value was reached.
    if (shared_->system->fail.wait) return E_FAIL;
    // Nothing advances a Fake fence while the caller waits.
    return completed.load() >= value ? S_OK : d2d::S_FALSE;
  }
  std::atomic<std::uint64_t> completed;
  std::atomic<std::uint64_t> signalled;
};

class FakeAllocator final : public Named<CommandAllocator> {
 public:
  using Named::Named;
  // There is no memory to recycle, because recorded commands are stored in the list itself.
  HRESULT Reset() override { return shared_->system->fail.allocator_reset ? E_FAIL : S_OK; }
};

// Only a base number. What is written into the slots is kept by the device, in maps keyed by
// handle.
class FakeHeap final : public Named<DescriptorHeap> {
 public:
  FakeHeap(SharedState shared, std::uint64_t base) : Named(std::move(shared)), base_(base) {}
  CpuDescriptorHandle GetCPUDescriptorHandleForHeapStart() const override { return {base_}; }

 private:
  std::uint64_t base_;
};

// An unchecked cast: the resource must come from this backend. Null stays null.
FakeResource* AsFake(Resource* resource) { return static_cast<FakeResource*>(resource); }

class FakeRootSignature final : public Named<RootSignature> {
 public:
  using Named::Named;
};

class FakePipeline final : public Named<PipelineState> {
 public:
  using Named::Named;
};

// A shader resource view as written into a heap slot.
struct FakeView {
  // Weak, so a view does not keep its resource alive; once the resource is gone the view reads as
  // null.
  std::weak_ptr<FakeResource> resource;
  Format format = Format::UNKNOWN;
  bool null = true;
};

class FakeDevice;

// Records pairs of a log line and an action. Nothing touches resource memory until
// FakeQueue::ExecuteCommandLists runs the pairs in order. The device pointer does not own, so the
// device must outlive recording.
class FakeList final : public Named<GraphicsCommandList> {
 public:
  FakeList(SharedState shared, FakeDevice* device, CommandListType type)
      : Named(std::move(shared)), device_(device), type_(type) {}
  HRESULT Reset(CommandAllocator*) override {
    // A scripted failure leaves the recorded commands and the open state as they were.
    if (shared_->system->fail.list_reset) return E_FAIL;
    commands.clear();
    open_ = true;
    return S_OK;
  }
  HRESULT Close() override;
  void ResourceBarrier(Resource* resource, ResourceState before, ResourceState after) override {
    char line[64];
    std::snprintf(line, sizeof line, "barrier %u->%u", static_cast<unsigned>(before), static_cast<unsigned>(after));
    // The action is empty. The capture only keeps the resource alive until the commands are run or
    // cleared.
    Record(line, [keep = Keep(resource)] {});
  }
  void ClearRenderTargetView(CpuDescriptorHandle view, const float color[4]) override;
  void CopyTextureRegion(const TextureCopyLocation& dst, const TextureCopyLocation& src) override;
  void CopyResource(Resource* dst, Resource* src) override {
    Record("copy resource", [to = Keep(dst), from = Keep(src)] {
      // Sizes are compared when the command runs. On a mismatch or a null resource nothing is
      // copied, though the log line still appears.
      if (to && from && to->bytes.size() == from->bytes.size()) to->bytes = from->bytes;
    });
  }

  // This and the other calls that only set state leave a log line with an empty action. The handle
  // itself is not logged.
  void OMSetRenderTargets(CpuDescriptorHandle) override { Record("render target", [] {}); }
  void RSSetViewports(const Viewport& v) override {
    char line[96];
    std::snprintf(line, sizeof line, "viewport %g %g %g %g", v.left, v.top, v.width, v.height);
    Record(line, [] {});
  }
  void RSSetScissorRects(const Rect& r) override {
    char line[96];
    std::snprintf(line, sizeof line, "scissor %d %d %d %d", r.left, r.top, r.right, r.bottom);
    Record(line, [] {});
  }
  void SetGraphicsRootSignature(RootSignature*) override { Record("root signature", [] {}); }
  void SetPipelineState(PipelineState*) override { Record("pipeline", [] {}); }
  // Each 32-bit value is printed as a float, so integer bits show as whatever float they form.
  // Values 1.0 and 0.5 for index 0 at offset 4 give "constants 0 @4 1 0.5". The text is built now,
  // so the caller may reuse its memory after the call.
  void SetGraphicsRoot32BitConstants(std::uint32_t index, std::uint32_t count, const void* values,
                                     std::uint32_t offset) override {
    std::string line = "constants " + std::to_string(index) + " @" + std::to_string(offset);
    for (std::uint32_t i = 0; i < count; ++i) {
      float value;
      // Copied bytewise because the caller's pointer need not be aligned for a float.
      std::memcpy(&value, static_cast<const std::uint8_t*>(values) + 4 * i, 4);
      char text[32];
      std::snprintf(text, sizeof text, " %g", value);
      line += text;
    }
    Record(std::move(line), [] {});
  }
  // Unlike the array form, this value is logged as an unsigned integer.
  void SetGraphicsRoot32BitConstant(std::uint32_t index, std::uint32_t value, std::uint32_t offset) override {
    Record("constant " + std::to_string(index) + " @" + std::to_string(offset) + " " + std::to_string(value), [] {});
  }
  void SetGraphicsRootShaderResourceView(std::uint32_t index, GpuVirtualAddress location) override {
    char line[64];
    std::snprintf(line, sizeof line, "srv %u 0x%llx", index, static_cast<unsigned long long>(location));
    Record(line, [] {});
  }
  void SetDescriptorHeaps(DescriptorHeap*) override { Record("descriptor heap", [] {}); }
  void SetGraphicsRootDescriptorTable(std::uint32_t index, GpuDescriptorHandle table) override;
  // Logged as size/stride: 96 bytes with a stride of 24 in slot 0 gives "vertex buffer 0 96/24".
  void IASetVertexBuffers(std::uint32_t slot, const VertexBufferView& view) override {
    Record("vertex buffer " + std::to_string(slot) + " " + std::to_string(view.size) + "/" +
               std::to_string(view.stride),
           [] {});
  }
  void IASetPrimitiveTopology(PrimitiveTopology topology) override {
    Record("topology " + std::to_string(static_cast<unsigned>(topology)), [] {});
  }
  // The start vertex and start instance are left out of the log line.
  void DrawInstanced(std::uint32_t vertices, std::uint32_t instances, std::uint32_t, std::uint32_t) override {
    Record("draw " + std::to_string(vertices) + " x " + std::to_string(instances), [] {});
  }

  CommandListType type() const { return type_; }
  std::vector<std::pair<std::string, std::function<void()>>> commands;

 private:
  // Owning pointers let the caller release a resource between recording and execution. They also
  // count as outside references when a swap chain is resized.
  std::shared_ptr<FakeResource> Keep(Resource* resource) {
    return resource ? AsFake(resource)->shared_from_this() : nullptr;
  }
  void Record(std::string line, std::function<void()> run) { commands.emplace_back(std::move(line), std::move(run)); }

  FakeDevice* device_;
  CommandListType type_;
  // A list starts out recording, as in Direct3D 12, so it needs Close before its first Reset cycle
  // ends.
  bool open_ = true;
};

class FakeQueue final : public Named<CommandQueue> {
 public:
  FakeQueue(SharedState shared, System* system, CommandListType type)
      : Named(std::move(shared)), system_(system), type_(type) {}
  // Runs the whole list on the calling thread before returning. The list must come from this
  // backend. A scripted failure runs and logs nothing and keeps the commands.
  HRESULT ExecuteCommandLists(GraphicsCommandList* list) override {
    auto* fake = static_cast<FakeList*>(list);
    if (system_->fail.execute) return E_OUTOFMEMORY;
    for (auto& [line, run] : fake->commands) {
      // Log releases the mutex before the action runs, so actions never execute under it.
      shared_->Log(type_, line);
      run();
    }
    // Drops the captured resources at once. Executing the same list again without new recording
    // therefore does nothing.
    fake->commands.clear();
    return S_OK;
  }
  // A scripted failure leaves neither a log line nor a change to the fence. The fence must not be
  // null.
  HRESULT Signal(Fence* fence, std::uint64_t value) override {
    if (system_->fail.signal) return DXGI_ERROR_DEVICE_REMOVED;
    shared_->Log(type_, "signal " + std::to_string(value));
    // A queue can be given either kind of fence: a CpuFence shared with Direct3D 11, or this
    // backend's own. The cast tells them apart.
    if (auto* cpu = dynamic_cast<CpuFence*>(fence)) {
      if (system_->auto_complete) {
        cpu->Complete(value);
      } else {
        std::lock_guard lock(shared_->mutex);
        // The owning pointer keeps the fence alive until CompleteAll completes it.
        shared_->cpu_signals.emplace_back(cpu->shared_from_this(), value);
      }
      return S_OK;
    }
    auto* fake = static_cast<FakeFence*>(fence);
    // A lower signal does not take the value back: after 5, signalling 3 leaves 5.
    fake->signalled = std::max(fake->signalled.load(), value);
    if (system_->auto_complete) fake->completed = fake->signalled.load();
    return S_OK;
  }
  // For a FakeFence the wait is only logged and never blocks, whatever the fence has completed. A
  // CpuFence decides for itself through WaitForQueue.
  HRESULT Wait(Fence* fence, std::uint64_t value) override {
    if (system_->fail.wait) return E_FAIL;
    shared_->Log(type_, "wait " + std::to_string(value));
    auto* cpu = dynamic_cast<CpuFence*>(fence);
    return cpu ? cpu->WaitForQueue(this, value) : S_OK;
  }

 private:
  System* system_;
  CommandListType type_;
};

// The test's list of messages, as the debug layer's.
class FakeInfoQueue final : public InfoQueue {
 public:
  // The messages are read from the System on every call, so those a test adds later are seen
  // through a queue it already holds.
  explicit FakeInfoQueue(System* system) : system_(system) {}
  std::uint64_t GetNumStoredMessages() const override { return system_->debug_messages.size(); }
  bool GetMessage(std::uint64_t index, DebugMessage* message) const override {
    // Past the end the call returns false and leaves the message untouched.
    if (!message || index >= system_->debug_messages.size()) return false;
    *message = system_->debug_messages[index];
    return true;
  }
  std::uint64_t GetNumMessagesDiscardedByMessageCountLimit() const override {
    return system_->debug_messages_discarded;
  }

 private:
  System* system_;
};

class FakeDebug final : public Debug {
 public:
  explicit FakeDebug(System* system) : system_(system) {}
  // Affects only devices created afterwards, since FakeDevice copies the flag in its constructor.
  // Nothing here turns it off again.
  void EnableDebugLayer() override { system_->debug_layer_enabled = true; }
  void SetEnableGPUBasedValidation(bool enable) override { system_->gpu_validation_enabled = enable; }

 private:
  System* system_;
};

// Makes the fake objects and remembers what each descriptor handle was last written with. Lists
// come back to it while recording, through View and DescribeView, to turn a handle into a resource
// or a description.
class FakeDevice final : public Named<Device> {
 public:
  FakeDevice(SharedState shared, System* system, const AdapterScript& script)
      : Named(std::move(shared)), system_(system), script_(script), debug_(system->debug_layer_enabled) {}

  // The switch changes this answer only. The create calls and the queues have failure switches of
  // their own.
  HRESULT GetDeviceRemovedReason() const override { return system_->fail.removed ? DXGI_ERROR_DEVICE_REMOVED : S_OK; }
  HRESULT CheckFeatureSupport(FeatureDataFeatureLevels* data) override {
    // The highest level asked for that the device reaches, or the device's own
    // level when it is below every one asked for.
    std::uint32_t best = 0;
    // At most three entries are read, even if level_count is larger.
    for (std::uint32_t i = 0; i < data->level_count && i < 3; ++i) {
      best = std::max(best, std::min(data->levels_requested[i], script_.feature_level));
    }
    // Best stays 0 when the list is empty or the device's own level is 0.
    if (best == 0) return E_INVALIDARG;
    data->max_supported = best;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataShaderModel* data) override {
    // Logged before the answer is chosen, so refused queries show as well.
    system_->shader_model_queries.push_back(data->highest);
    // The value asked for is accepted or refused, never lowered. A caller finds the highest model
    // by asking downwards until one is accepted.
    if (script_.shader_model == 0 || data->highest > script_.shader_model) return E_INVALIDARG;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataOptions* data) override {
    *data = script_.options;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataRootSignature* data) override {
    if (script_.root_signature == 0) return E_INVALIDARG;
    // Lowers the request to what the device has: asked for 2 with a device at 1 gives 1, and asked
    // for 1 with a device at 2 stays 1.
    data->highest_version = std::min(data->highest_version, script_.root_signature);
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataOptions1* data) override {
    *data = script_.options1;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataOptions4* data) override {
    *data = script_.options4;
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataOptions12* data) override {
    *data = script_.options12;
    return S_OK;
  }
  HRESULT QueryInfoQueue(std::shared_ptr<InfoQueue>* queue) override {
    // Depends on the layer having been on when the device was created, not on whether it is on
    // now.
    if (!debug_ || system_->fail.info_queue) return E_NOINTERFACE;
    *queue = std::make_shared<FakeInfoQueue>(system_);
    return S_OK;
  }
  HRESULT CheckFeatureSupport(FeatureDataArchitecture1* data) override {
    // Only these two fields are written; the rest of the caller's structure keeps its values.
    data->uma = script_.architecture.uma;
    data->cache_coherent_uma = script_.architecture.cache_coherent_uma;
    return S_OK;
  }

  HRESULT CreateCommandQueue(CommandListType type, std::shared_ptr<CommandQueue>* queue) override {
    // Failures are scripted per queue type, with the type's numeric value as the index, so that
    // value must lie within the array.
    if (system_->fail.queue[static_cast<unsigned>(type)]) return E_FAIL;
    *queue = std::make_shared<FakeQueue>(shared_, system_, type);
    return S_OK;
  }
  HRESULT CreateFence(std::uint64_t initial, std::uint32_t flags, std::shared_ptr<Fence>* fence) override {
    if (system_->fail.fence) return E_FAIL;
    auto made = std::make_shared<FakeFence>(shared_, initial);
    made->shareable = (flags & FENCE_FLAG_SHARED) != 0;
    {
      std::lock_guard lock(shared_->mutex);
      // Registered under the lock so that CompleteAll can find the fence later.
      shared_->fences.push_back(made);
    }
    *fence = std::move(made);
    return S_OK;
  }
  HRESULT CreateCommandAllocator(CommandListType, std::shared_ptr<CommandAllocator>* allocator) override {
    if (system_->fail.allocator) return E_FAIL;
    *allocator = std::make_shared<FakeAllocator>(shared_);
    return S_OK;
  }
  HRESULT CreateCommandList(CommandListType type, CommandAllocator*, std::shared_ptr<GraphicsCommandList>* list) override {
    *list = std::make_shared<FakeList>(shared_, this, type);
    return S_OK;
  }
  HRESULT CreateCommittedResource(HeapType heap, const ResourceDesc& desc, ResourceState,
                                  std::shared_ptr<Resource>* resource) override {
    // Readback and default heaps have separate failure switches, tested before the description.
    // Other heap types have none.
    if (heap == HeapType::READBACK && system_->fail.readback_buffer) return E_OUTOFMEMORY;
    if (heap == HeapType::DEFAULT && system_->fail.texture) return E_OUTOFMEMORY;
    // Applies to buffers too, so a buffer needs a nonzero height although its size comes from the
    // width alone.
    if (desc.width == 0 || desc.height == 0) return E_INVALIDARG;
    // A format with no known texel size would give a texture without storage.
    if (desc.dimension == ResourceDimension::TEXTURE2D && FormatBytes(desc.format) == 0) return E_INVALIDARG;
    *resource = std::make_shared<FakeResource>(shared_, desc, heap);
    return S_OK;
  }
  HRESULT CreateDescriptorHeap(std::uint32_t count, std::shared_ptr<DescriptorHeap>* heap) override {
    if (system_->fail.descriptor_heap) return E_FAIL;
    // The heap number fills the upper 32 bits and the slot offset the lower ones. The first heap
    // starts at 0x100000000, so its slot 3 is 0x100000060. No base is 0, and heaps do not overlap.
    const std::uint64_t base = (++heaps_) << 32;
    views_.resize(views_.size() + count);
    bases_.push_back(base);
    *heap = std::make_shared<FakeHeap>(shared_, base);
    return S_OK;
  }
  // The distance between slots. SetGraphicsRootDescriptorTable divides by it to get a slot number
  // back.
  std::uint32_t GetDescriptorHandleIncrementSize() const override { return 32; }
  void CreateRenderTargetView(Resource* resource, CpuDescriptorHandle view) override {
    // Writing a handle again replaces its earlier view. A null resource is stored as an empty
    // pointer, which View returns as null.
    views_by_handle_[view.ptr] = resource ? AsFake(resource)->shared_from_this() : nullptr;
  }
  HRESULT CreateDescriptorHeap(const DescriptorHeapDesc& desc, std::shared_ptr<DescriptorHeap>* heap) override {
    // Heaps that are not shader visible take the simpler path, with its own failure switch, and
    // are not listed in ShaderHeaps.
    if (!(desc.flags & DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE)) return CreateDescriptorHeap(desc.count, heap);
    if (system_->fail.shader_heap || desc.count == 0) return E_FAIL;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->shaderHeaps.push_back(desc);
    }
    *heap = std::make_shared<FakeHeap>(shared_, (++heaps_) << 32);
    return S_OK;
  }
  void CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc& desc,
                                CpuDescriptorHandle view) override {
    // Creates the slot on first use and overwrites it afterwards. Tables already recorded keep the
    // description they were logged with.
    FakeView& slot = shader_views_[view.ptr];
    slot.resource = resource ? AsFake(resource)->shared_from_this() : nullptr;
    slot.format = desc.format;
    slot.null = resource == nullptr;
  }
  // How the view at `handle` reads now: "WxH:format" or "null:format".
  std::string DescribeView(std::uint64_t handle) const {
    const auto it = shader_views_.find(handle);
    // Tells a slot that was never written from one deliberately given a null view.
    if (it == shader_views_.end()) return "unwritten";
    const auto resource = it->second.resource.lock();
    const std::string format = std::to_string(static_cast<unsigned>(it->second.format));
    // A released resource reads the same as a null view.
    if (it->second.null || !resource) return "null:" + format;
    const ResourceDesc d = resource->GetDesc();
    // The size is the resource's but the format is the view's. A 64x32 texture seen through format
    // number 28 gives "64x32:28".
    return std::to_string(d.width) + "x" + std::to_string(d.height) + ":" + format;
  }
  HRESULT CreateRootSignature(std::uint32_t, const void* blob, std::size_t size,
                              std::shared_ptr<RootSignature>* signature) override {
    std::vector<RootParameter> parameters;
    std::vector<StaticSamplerDesc> samplers;
    std::uint32_t flags = 0;
    if (system_->fail.root_signature) return E_FAIL;
    // The blob is parsed into locals first, so one that is refused leaves no record. Tests then
    // see the parsed parameters and samplers, not the bytes.
    if (!ParseRootSignature(static_cast<const std::uint8_t*>(blob), size, &parameters, &samplers, &flags)) {
      return E_INVALIDARG;
    }
    {
      std::lock_guard lock(shared_->mutex);
      shared_->rootSignatures.push_back({std::move(parameters), std::move(samplers), flags});
    }
    *signature = std::make_shared<FakeRootSignature>(shared_);
    return S_OK;
  }
  HRESULT CreateGraphicsPipelineState(const GraphicsPipelineStateDesc& desc,
                                      std::shared_ptr<PipelineState>* pipeline) override {
    if (system_->fail.pipeline) return E_FAIL;
    if (!desc.root_signature || !desc.vs.code || !desc.ps.code) return E_INVALIDARG;
    {
      GraphicsPipelineStateDesc kept = desc;
      // The record outlives this call, while these pointers lead to memory the caller may free
      // afterwards. They are cleared so that System::Pipelines never returns a dangling one.
      kept.root_signature = nullptr;
      kept.vs = {};
      kept.ps = {};
      kept.input_elements = nullptr;
      std::lock_guard lock(shared_->mutex);
      shared_->pipelines.push_back(kept);
    }
    *pipeline = std::make_shared<FakePipeline>(shared_);
    return S_OK;
  }
  std::shared_ptr<FakeResource> View(CpuDescriptorHandle view) const {
    // Gives null both for a handle that was never written and for a resource since released.
    const auto it = views_by_handle_.find(view.ptr);
    return it == views_by_handle_.end() ? nullptr : it->second.lock();
  }
  System* system() const { return system_; }

 private:
  System* system_;
  AdapterScript script_;
  bool debug_;  // created while the debug layer was on
  // Shared by both kinds of heap, so their handle ranges stay apart.
  std::uint64_t heaps_ = 0;
  std::vector<int> views_;
  std::vector<std::uint64_t> bases_;
  std::map<std::uint64_t, std::weak_ptr<FakeResource>> views_by_handle_;
  std::map<std::uint64_t, FakeView> shader_views_;
};

void FakeList::SetGraphicsRootDescriptorTable(std::uint32_t index, GpuDescriptorHandle table) {
  // Views are stored under CPU handles but looked up here by the GPU handle, so both handles of a
  // slot must have the same number. With a step of 32, table 0x100000040 is slot 2, and slots 2
  // and 3 are described. The mask drops the heap number from the logged slot.
  const std::uint64_t step = device_->GetDescriptorHandleIncrementSize();
  // The views are read now, as the table is set.
  Record("table " + std::to_string(index) + " #" + std::to_string((table.ptr & 0xFFFFFFFFull) / step) + " " +
             device_->DescribeView(table.ptr) + " " + device_->DescribeView(table.ptr + step),
         [] {});
}

HRESULT FakeList::Close() {
  // A second Close fails until Reset opens the list again. A scripted failure below leaves the
  // list open, so Close can be retried.
  if (!open_) return E_FAIL;
  if (device_->system()->fail.close) return E_FAIL;
  open_ = false;
  return S_OK;
}

// Writes one texel of `color` in the texture's format; only the 8-bit
// four-channel formats and Rgba32Float are cleared exactly, others get zeros.
void WriteTexel(Format format, const float color[4], std::uint8_t* texel) {
  auto unorm = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // The added half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to
    // 255.
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
  };
  switch (format) {
    case Format::B8G8R8A8_UNORM:
    case Format::B8G8R8A8_UNORM_SRGB:
      // The colour comes as red, green, blue, alpha, but blue is first in memory. Opaque red is
      // written as 0, 0, 255, 255.
      texel[0] = unorm(color[2]), texel[1] = unorm(color[1]), texel[2] = unorm(color[0]), texel[3] = unorm(color[3]);
      break;
    case Format::R8G8B8A8_UNORM:
    case Format::R8G8B8A8_UNORM_SRGB:
      for (int c = 0; c < 4; ++c) texel[c] = unorm(color[c]);
      break;
    // Four floats copied as they are, without clamping.
    case Format::R32G32B32A32_FLOAT: std::memcpy(texel, color, 16); break;
    default: std::memset(texel, 0, FormatBytes(format)); break;
  }
}

void FakeList::ClearRenderTargetView(CpuDescriptorHandle view, const float color[4]) {
  char line[96];
  std::snprintf(line, sizeof line, "clear %g %g %g %g", color[0], color[1], color[2], color[3]);
  // The view is resolved while recording. Rewriting the slot later does not redirect this clear,
  // and the captured pointer keeps the target alive until it runs.
  std::shared_ptr<FakeResource> target = device_->View(view);
  // Copied because the caller's array may be gone by the time the list is executed.
  const std::array<float, 4> c{color[0], color[1], color[2], color[3]};
  Record(line, [target, c] {
    if (!target) return;
    const Format format = target->GetDesc().format;
    const std::size_t bytes = FormatBytes(format);
    if (bytes == 0 || target->bytes.size() < bytes) return;
    // One texel, then copies of what is written so far, doubling each time.
    const std::size_t whole = target->bytes.size() / bytes * bytes;
    std::uint8_t* data = target->bytes.data();
    WriteTexel(format, c.data(), data);
    for (std::size_t done = bytes; done < whole;) {
      // The step never exceeds what is already written, so source and destination do not overlap
      // and memcpy is allowed. For 28 bytes of 4-byte texels, done goes 4, 8, 16, and the last
      // step is min(16, 12) = 12.
      const std::size_t step = std::min(done, whole - done);
      std::memcpy(data + done, data, step);
      done += step;
    }
  });
}

void FakeList::CopyTextureRegion(const TextureCopyLocation& dst, const TextureCopyLocation& src) {
  std::shared_ptr<FakeResource> to = Keep(dst.resource);
  std::shared_ptr<FakeResource> from = Keep(src.resource);
  // The destination alone decides the direction: if it is a footprint the source is taken as the
  // texture, otherwise the other way round.
  const bool to_buffer = dst.footprint;
  Record(to_buffer ? "copy texture->buffer" : "copy buffer->texture", [to, from, dst, src, to_buffer] {
    if (!to || !from) return;
    const FakeResource& texture = to_buffer ? *from : *to;
    const PlacedFootprint& footprint = to_buffer ? dst.placed : src.placed;
    const std::uint32_t top = to_buffer ? src.top : dst.top;
    const ResourceDesc desc = texture.GetDesc();
    // Whole texture rows are copied; the footprint's width is not consulted.
    const std::uint64_t row = desc.width * FormatBytes(desc.format);
    // The footprint's rows from `top` on, never past the texture's last row.
    const std::uint32_t rows = top < desc.height ? std::min(footprint.height, desc.height - top) : 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      // Buffer rows lie row_pitch apart while texture rows are packed. With offset 0, pitch 256,
      // top 80 and 64-byte rows, r = 2 pairs buffer byte 512 with texture byte 82 * 64 = 5248.
      // Widening to 64 bits keeps the products from overflowing.
      const std::uint64_t at = footprint.offset + std::uint64_t{r} * footprint.row_pitch;
      const std::uint64_t texel = (std::uint64_t{top} + r) * row;
      if (to_buffer) {
        // Only the row's own bytes must fit, not its padding: two 64-byte rows at pitch 256 need
        // 320 bytes. When a row does not fit the copy stops, and the rows before it stay copied.
        if (at + row > to->bytes.size()) return;
        std::memcpy(&to->bytes[at], &from->bytes[texel], row);
      } else {
        if (at + row > from->bytes.size()) return;
        std::memcpy(&to->bytes[texel], &from->bytes[at], row);
      }
    }
  });
}

// A swap chain whose buffers are Fake textures. The frame-latency object and
// the presents answer as the system's script says.
class FakeSwapChain final : public Named<SwapChain> {
 public:
  FakeSwapChain(SharedState shared, System* system, const SwapChainDesc1& desc)
      : Named(std::move(shared)), system_(system), desc_(desc) {
    MakeBuffers();
  }
  HRESULT GetDesc1(SwapChainDesc1* desc) const override {
    *desc = desc_;
    return S_OK;
  }
  HRESULT GetBuffer(std::uint32_t index, std::shared_ptr<Resource>* buffer) override {
    // The scripted error applies from one index on, so with get_buffer_from at 1, buffer 0 can
    // still be fetched and buffer 1 fails.
    if (index >= system_->swap_chain.get_buffer_from && Failed(system_->swap_chain.get_buffer)) {
      return system_->swap_chain.get_buffer;
    }
    if (index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
    *buffer = buffers_[index];
    return S_OK;
  }
  // A scripted index overrides the chain's own count, which goes on advancing underneath.
  std::uint32_t GetCurrentBackBufferIndex() override { return system_->swap_chain.current_index.value_or(current_); }
  HRESULT Present(std::uint32_t sync_interval, std::uint32_t flags) override {
    shared_->SwapCall("present " + std::to_string(sync_interval) + " " + Hex(flags));
    if (system_->swap_chain.present_ms != 0) {
      // Blocks the calling thread, after the call has been logged, to imitate a slow present.
      std::this_thread::sleep_for(std::chrono::milliseconds(system_->swap_chain.present_ms));
    }
    std::vector<HRESULT>& script = system_->swap_chain.presents;
    HRESULT result = S_OK;
    if (!script.empty()) {
      // Each Present uses up one scripted result. Once the script is empty, presents succeed.
      result = script.front();
      script.erase(script.begin());
    }
    // Only a successful present moves on: with two buffers the index goes 0, 1, 0. A failed one
    // leaves the same buffer current.
    if (Succeeded(result)) current_ = (current_ + 1) % static_cast<std::uint32_t>(buffers_.size());
    return result;
  }
  HRESULT ResizeBuffers(std::uint32_t count, std::uint32_t width, std::uint32_t height, Format format,
                        std::uint32_t flags) override {
    shared_->SwapCall("resize " + std::to_string(count) + " " + std::to_string(width) + "x" + std::to_string(height) +
                      " format " + std::to_string(static_cast<unsigned>(format)) + " flags " + Hex(flags));
    // Failing here leaves the old buffers and description in place, but the call is already in the
    // log.
    if (Failed(system_->swap_chain.resize)) return system_->swap_chain.resize;
    // As a real swap chain: no buffer may be held elsewhere while it resizes.
    for (const auto& buffer : buffers_) {
      // One reference is the chain's own. Any other counts as held, including those captured by
      // commands recorded but not yet executed or cleared. Views hold weak pointers and do not
      // count.
      if (buffer.use_count() > 1) return DXGI_ERROR_INVALID_CALL;
    }
    desc_.buffer_count = count;
    desc_.width = width;
    desc_.height = height;
    // The old textures are replaced by zero-filled ones and the index returns to 0, so buffers and
    // render target views have to be fetched and made again.
    MakeBuffers();
    return S_OK;
  }
  HRESULT SetMaximumFrameLatency(std::uint32_t latency) override {
    shared_->SwapCall("latency " + std::to_string(latency));
    return S_OK;
  }
  win32::HANDLE GetFrameLatencyWaitableObject() override {
    if (!system_->swap_chain.latency_object) return nullptr;
    // Every call makes a new handle with a source of its own; all of them answer from the same
    // script.
    return win32::CreateWaitSourceHandle(std::make_shared<LatencySource>(system_));
  }

 private:
  class LatencySource final : public win32::WaitSource {
   public:
    explicit LatencySource(System* system) : system_(system) {}
    // Never blocks. It records the timeout asked for, and the busy flag alone decides whether the
    // wait succeeds.
    bool Wait(win32::DWORD timeout_ms) override {
      system_->swap_chain.last_wait_ms = static_cast<std::uint32_t>(timeout_ms);
      return !system_->swap_chain.busy;
    }

   private:
    System* system_;
  };
  void MakeBuffers() {
    buffers_.clear();
    current_ = 0;
    const ResourceDesc texture{.dimension = ResourceDimension::TEXTURE2D, .width = desc_.width,
                               .height = desc_.height, .format = desc_.format,
                               .flags = RESOURCE_FLAG_ALLOW_RENDER_TARGET};
    for (std::uint32_t i = 0; i < desc_.buffer_count; ++i) {
      // Made directly instead of through CreateCommittedResource, so the device's texture failure
      // switch does not affect swap chains. The default heap means Map refuses them.
      buffers_.push_back(std::make_shared<FakeResource>(shared_, texture, HeapType::DEFAULT));
    }
  }

  System* system_;
  SwapChainDesc1 desc_;
  std::vector<std::shared_ptr<FakeResource>> buffers_;
  std::uint32_t current_ = 0;
};

class FakeFactory final : public Factory, Counted {
 public:
  FakeFactory(System* system, SharedState shared) : system_(system), shared_(std::move(shared)) {}
  HRESULT EnumAdapterByGpuPreference(std::uint32_t position, std::shared_ptr<Adapter>* adapter) override {
    // Callers enumerate from 0 upwards until this result ends the list.
    if (position >= system_->adapters.size()) return DXGI_ERROR_NOT_FOUND;
    *adapter = std::make_shared<FakeAdapter>(system_->adapters[position], position);
    return S_OK;
  }
  HRESULT CheckFeatureSupport(DxgiFeature feature, void* data, std::uint32_t size) override {
    // The answer is a 4-byte BOOL, so any other size is refused before anything is written.
    if (feature != DxgiFeature::PRESENT_ALLOW_TEARING || !data || size != 4) return E_INVALIDARG;
    const std::int32_t allowed = system_->swap_chain.tearing ? 1 : 0;
    std::memcpy(data, &allowed, 4);
    return S_OK;
  }
  HRESULT CreateSwapChainForHwnd(CommandQueue* queue, win32::HWND window, const SwapChainDesc1& desc,
                                 std::shared_ptr<SwapChain>* swap_chain) override {
    // Logged before it is checked: a caller that asks with a bad window,
    // size or queue shows in the log.
    shared_->SwapCall("create " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + " buffers " +
                      std::to_string(desc.buffer_count) + " format " +
                      std::to_string(static_cast<unsigned>(desc.format)) + " flags " + Hex(desc.flags));
    if (!queue || !window || !swap_chain || desc.width == 0 || desc.height == 0 || desc.buffer_count == 0) {
      return DXGI_ERROR_INVALID_CALL;
    }
    // The scripted failure comes after the argument checks, so a bad call gets
    // DXGI_ERROR_INVALID_CALL regardless of the script.
    if (Failed(system_->swap_chain.create)) return system_->swap_chain.create;
    SwapChainDesc1 made = desc;
    // The chain may have more buffers than asked for: 2 with one extra makes 3. GetDesc1 reports
    // the real count, while the log shows the requested one.
    made.buffer_count += system_->swap_chain.extra_buffers;
    *swap_chain = std::make_shared<FakeSwapChain>(shared_, system_, made);
    return S_OK;
  }
  HRESULT MakeWindowAssociation(win32::HWND, std::uint32_t flags) override {
    shared_->SwapCall("association " + std::to_string(flags));
    return S_OK;
  }

 private:
  System* system_;
  SharedState shared_;
};

}  // namespace

// The pointer back is set here, before any object can be made from this System, so objects can
// read it without a null check.
System::System() : shared(std::make_shared<Shared>()) { shared->system = this; }

HRESULT System::CreateFactory(std::shared_ptr<Factory>* factory) {
  *factory = std::make_shared<FakeFactory>(this, shared);
  return S_OK;
}

HRESULT System::CreateDevice(Adapter* adapter, std::uint32_t, std::shared_ptr<Device>* device) {
  auto* fake = dynamic_cast<FakeAdapter*>(adapter);
  // Catches a null adapter as well as one from another backend. Neither counts as a creation
  // attempt.
  if (!fake) return E_INVALIDARG;
  // The first attempt on this System uses one scripted result and all later ones the other. Failed
  // attempts count, and so do attempts on other adapters.
  const HRESULT result = device_creations++ == 0 ? fake->script.create_device : fake->script.create_device_retry;
  if (Failed(result)) return result;
  *device = std::make_shared<FakeDevice>(shared, this, fake->script);
  return S_OK;
}

HRESULT System::GetDebugInterface(std::shared_ptr<Debug>* debug) {
  if (!debug_layer) return E_NOINTERFACE;
  *debug = std::make_shared<FakeDebug>(this);
  return S_OK;
}

// Stands in for the GPU finishing its work: every live fence moves to its highest signalled value,
// then the parked CpuFence signals are completed in the order they were made.
void System::CompleteAll() {
  std::lock_guard lock(shared->mutex);
  for (auto& weak : shared->fences) {
    if (auto fence = weak.lock()) {
      auto* fake = static_cast<FakeFence*>(fence.get());
      fake->completed = fake->signalled.load();
    }
  }
  // Runs with the mutex held, so nothing that Complete triggers may log or otherwise take this
  // mutex.
  for (auto& [fence, value] : shared->cpu_signals) fence->Complete(value);
  shared->cpu_signals.clear();
}

// Returns a copy made under the lock, as the other readers below do, so the result stays valid
// while objects go on logging.
std::vector<std::string> System::Stream(CommandListType type) const {
  std::lock_guard lock(shared->mutex);
  std::vector<std::string> lines;
  for (const auto& [kind, line] : shared->stream) {
    if (kind == type) lines.push_back(line);
  }
  return lines;
}

std::vector<DescriptorHeapDesc> System::ShaderHeaps() const {
  std::lock_guard lock(shared->mutex);
  return shared->shaderHeaps;
}

std::vector<System::RootSignatureRecord> System::RootSignatures() const {
  std::lock_guard lock(shared->mutex);
  return shared->rootSignatures;
}

// The root signature, shader and input element pointers in these records are cleared; the other
// fields are as the caller gave them.
std::vector<GraphicsPipelineStateDesc> System::Pipelines() const {
  std::lock_guard lock(shared->mutex);
  return shared->pipelines;
}

std::vector<std::string> System::Names() const {
  std::lock_guard lock(shared->mutex);
  return shared->names;
}

std::vector<std::string> System::SwapChainCalls() const {
  std::lock_guard lock(shared->mutex);
  return shared->swapCalls;
}

HANDLE HandleTable::Insert(std::uint32_t kind, std::shared_ptr<void> object) {
  std::lock_guard lock(mutex_);
  // A refused insert uses up no handle value.
  if (refuse || !object) return nullptr;
  const std::uintptr_t handle = next_;
  // Values only grow and are not reused after Close, so a stale handle cannot come to mean a newer
  // object. Steps of 4 resemble Windows handles.
  next_ += 4;
  open_.push_back({handle, kind, std::move(object)});
  return reinterpret_cast<HANDLE>(handle);
}

std::shared_ptr<void> HandleTable::Lookup(HANDLE handle, std::uint32_t kind) const {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : open_) {
    // The kind must match as well, so a handle of one kind cannot be opened as another. The
    // returned pointer keeps the object alive even if the handle is closed meanwhile.
    if (entry.handle == reinterpret_cast<std::uintptr_t>(handle) && entry.kind == kind) return entry.object;
  }
  return nullptr;
}

bool HandleTable::Close(HANDLE handle) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(open_.begin(), open_.end(),
                               [handle](const Entry& entry) { return entry.handle == reinterpret_cast<std::uintptr_t>(handle); });
  // An unknown or already closed handle is reported, not treated as fatal.
  if (it == open_.end()) return false;
  // If the table held the last reference, the object is destroyed here under mutex_, so its
  // destructor must not call back into the table.
  open_.erase(it);
  return true;
}

std::size_t HandleTable::open_count() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

// The caller gets the same System that is installed as the backend, so switches it sets later take
// effect on the objects' next calls.
std::shared_ptr<System> Install() {
  auto system = std::make_shared<System>();
  InstallBackend(system);
  return system;
}

// Covers the whole process, so a leak check should compare it with an earlier reading. Adapters,
// debug interfaces and info queues are not counted.
std::int64_t LiveObjects() { return g_live.load(); }

}  // namespace d3d12::fake
