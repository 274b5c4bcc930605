// The Fake backend of the Direct3D 12 layer: scripted adapters, features,
// budgets and failures; an inspectable command stream per queue; clears,
// copies and read-backs on the processor; fences that complete when the test
// says so (or at once, in the automatic mode); a count of live objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d12/d3d12.h"

namespace d3d12::fake {

struct AdapterScript {
  AdapterDesc1 desc;
  HRESULT desc_result = S_OK;
  HRESULT version_result = S_OK;
  std::uint64_t umd_version = 0x001F000100020003ull;  // 31.1.2.3
  // Video-memory figures; the query fails without a budget.
  bool has_budget = false;
  VideoMemoryInfo local;
  VideoMemoryInfo non_local;
  HRESULT create_device = S_OK;
  HRESULT create_device_retry = S_OK;  // the answer of every later creation attempt
  // Features. Shader models above `shader_model` are refused with E_INVALIDARG;
  // 0 refuses every model.
  std::uint32_t feature_level = D3D_FEATURE_LEVEL_12_0;
  std::uint32_t shader_model = 0x66;
  FeatureDataOptions options{.resource_binding_tier = 2, .resource_heap_tier = 2, .tiled_resources_tier = 0};
  std::uint32_t root_signature = D3D_ROOT_SIGNATURE_VERSION_1_1;
  FeatureDataOptions1 options1;
  FeatureDataOptions4 options4;
  FeatureDataOptions12 options12;
  FeatureDataArchitecture1 architecture;
};

// Failures a test switches on.
struct Failures {
  bool queue[7] = {};  // by command-list type value
  bool fence = false;
  bool signal = false;
  bool allocator = false;
  bool close = false;
  bool execute = false;  // ExecuteCommandLists answers E_OUTOFMEMORY and runs nothing
  bool readback_buffer = false;
  bool map = false;  // Map of any buffer answers E_FAIL
  bool wait = false;  // a wait for a fence value, on the CPU or by a queue, answers E_FAIL
  bool allocator_reset = false;  // CommandAllocator::Reset answers E_FAIL
  bool list_reset = false;  // GraphicsCommandList::Reset answers E_FAIL
  bool texture = false;
  bool descriptor_heap = false;  // render-target-view heaps
  bool shader_heap = false;  // shader-visible heaps
  bool root_signature = false;
  bool pipeline = false;
  bool removed = false;  // devices report DXGI_ERROR_DEVICE_REMOVED as their removal reason
  bool info_queue = false;  // devices answer for no debug messages, as when the layer could not be loaded for them
};

// What the Fake's swap chains answer. Read live: a test may change it while a
// swap chain exists.
struct SwapChainScript {
  bool tearing = false;  // the factory's answer for PRESENT_ALLOW_TEARING
  HRESULT create = S_OK;
  // No buffer can be acquired: waits on the frame-latency object time out.
  bool busy = false;
  // The time-out of the last wait on a frame-latency object (written by the
  // wait; all bits set before the first).
  std::uint32_t last_wait_ms = 0xFFFFFFFFu;
  // Answers of the coming presents, first first (S_OK, DXGI_STATUS_OCCLUDED,
  // DXGI_ERROR_WAS_STILL_DRAWING, a failure); S_OK once used up.
  std::vector<HRESULT> presents;
  // Each present takes at least this long, as one that waits for a blank.
  std::uint32_t present_ms = 0;
  HRESULT get_buffer = S_OK;
  // get_buffer answers only buffers from this number on; the earlier ones
  // are given.
  std::uint32_t get_buffer_from = 0;
  HRESULT resize = S_OK;
  // Buffers a new swap chain holds beyond those asked for, as a surface
  // with a larger minimum makes.
  std::uint32_t extra_buffers = 0;
  // When set, the index GetCurrentBackBufferIndex answers, whatever was
  // presented (a swap chain out of step with its buffers).
  std::optional<std::uint32_t> current_index;
  // The swap chain has a frame-latency object.
  bool latency_object = true;
};

class System : public Backend {
 public:
  std::vector<AdapterScript> adapters;
  Failures fail;
  SwapChainScript swap_chain;
  // Fences complete at once when signalled; when false they wait for
  // CompleteAll.
  bool auto_complete = true;
  // The time-out of the last CPU wait for a fence value (written by the wait).
  std::atomic<std::uint32_t> last_fence_wait_ms{0};

  HRESULT CreateFactory(std::shared_ptr<Factory>* factory) override;
  HRESULT CreateDevice(Adapter* adapter, std::uint32_t min_level, std::shared_ptr<Device>* device) override;

  // Advances every fence to the last value signalled on it.
  void CompleteAll();
  // The commands every queue of one type has run, one line each ("barrier
  // 0->4", "clear 1 0.5 0 1", "copy texture->buffer", "signal 3", "wait 2").
  std::vector<std::string> Stream(CommandListType type) const;
  // Drawing commands are recorded, not rasterised: "render target",
  // "viewport 0 0 64 48", "scissor 0 0 64 48", "root signature", "pipeline",
  // "constants 0 @0 0.03125 0.0416667 -1 -1" (floats), "constant 0 @4 10"
  // (an unsigned value), "srv 1 0x10000000040" (the GPU address),
  // "descriptor heap", "table 3 #6 256x256:61 null:87" (the first descriptor's
  // index in its heap, then each view as it is when the table is set: the
  // resource's size and format, or null and the view's format),
  // "vertex buffer 0 72/24", "topology 4", "draw 4 x 12".
  // Shader-visible heaps made so far, in order.
  std::vector<DescriptorHeapDesc> ShaderHeaps() const;
  // Root signatures made so far, in order, as their blobs read back.
  struct RootSignatureRecord {
    std::vector<RootParameter> parameters;
    std::vector<StaticSamplerDesc> samplers;
    std::uint32_t flags = 0;
  };
  std::vector<RootSignatureRecord> RootSignatures() const;
  // Pipeline states made so far, in order, as asked for; the pointers in each
  // (root signature, shaders, input elements) are cleared.
  std::vector<GraphicsPipelineStateDesc> Pipelines() const;
  // Every name given with SetName, as UTF-8, in order.
  std::vector<std::string> Names() const;
  // The calls made of swap chains and of the factory about them, one line
  // each: "create 64x48 buffers 2 format 87 flags 0x40", "association 2",
  // "latency 1", "present 1 0x0", "resize 2 10x20 format 87 flags 0x40".
  std::vector<std::string> SwapChainCalls() const;
  // The debug layer: offered (D3D12GetDebugInterface succeeds) when
  // `debug_layer` is set; what was switched on through it. Devices created
  // while it is on report `debug_messages` (read live) in their info queue.
  bool debug_layer = false;
  bool debug_layer_enabled = false;
  bool gpu_validation_enabled = false;
  std::vector<DebugMessage> debug_messages;
  // Messages the queue reports as dropped past its count limit.
  std::uint64_t debug_messages_discarded = 0;
  HRESULT GetDebugInterface(std::shared_ptr<Debug>* debug) override;

  // Device creations and shader-model queries so far.
  int device_creations = 0;
  std::vector<std::uint32_t> shader_model_queries;

  // Internal record keeping of the backend.
  struct Shared;
  std::shared_ptr<Shared> shared;

  System();
};

// A handle table in memory: handles count up from 0x100; `refuse` makes
// Insert fail.
class HandleTable final : public SharedHandleTable {
 public:
  HANDLE Insert(std::uint32_t kind, std::shared_ptr<void> object) override;
  std::shared_ptr<void> Lookup(HANDLE handle, std::uint32_t kind) const override;
  bool Close(HANDLE handle) override;
  std::size_t open_count() const;
  bool refuse = false;

 private:
  mutable std::mutex mutex_;
  std::uintptr_t next_ = 0x100;
  struct Entry {
    std::uintptr_t handle;
    std::uint32_t kind;
    std::shared_ptr<void> object;
  };
  std::vector<Entry> open_;
};

// Puts a new Fake system in place for the process and answers it.
std::shared_ptr<System> Install();
// Objects of the Fake backend alive now (adapters excluded).
std::int64_t LiveObjects();

}  // namespace d3d12::fake
