// The Direct3D 12 and DXGI subset the GPU runtime calls: the adapter list,
// device creation and feature queries, command queues with fences, command
// allocators and lists (transition barriers, render-target clears, texture
// copies), committed resources in the default, upload and read-back heaps,
// copyable footprints, render-target-view descriptor heaps, and DXGI swap
// chains on native windows with a frame-latency waitable object.
//
// The calls go to one backend per process. CreateDXGIFactory2 and
// D3D12CreateDevice reach the backend that InstallBackend put in place (the
// Fake one in unit tests), else the Vulkan backend. The Fake backend (d3d12_fake.h) runs
// everything on the processor with adapters, features, budgets and failures
// scripted by its test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d2d/types.h"
#include "platform/d3d12/shared_kinds.h"
#include "platform/win32/handles.h"

namespace d3d12 {

using d2d::HRESULT;
using d2d::S_OK;
using d2d::E_FAIL;
using d2d::E_INVALIDARG;
using d2d::E_OUTOFMEMORY;
inline constexpr HRESULT E_NOINTERFACE = d2d::MakeResult(0x80004002u);
inline constexpr HRESULT DXGI_ERROR_NOT_FOUND = d2d::MakeResult(0x887A0002u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = d2d::MakeResult(0x887A0005u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = d2d::MakeResult(0x887A0004u);
inline constexpr HRESULT DXGI_ERROR_INVALID_CALL = d2d::MakeResult(0x887A0001u);
inline constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = d2d::MakeResult(0x887A000Au);
// A success code: the present found the window not viewable.
inline constexpr HRESULT DXGI_STATUS_OCCLUDED = 0x087A0001;
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr std::uint32_t DXGI_ADAPTER_FLAG_SOFTWARE = 2;
inline constexpr std::uint32_t D3D_FEATURE_LEVEL_11_0 = 0xB000;
inline constexpr std::uint32_t D3D_FEATURE_LEVEL_11_1 = 0xB100;
inline constexpr std::uint32_t D3D_FEATURE_LEVEL_12_0 = 0xC000;
inline constexpr std::uint32_t D3D_FEATURE_LEVEL_12_1 = 0xC100;
inline constexpr std::uint32_t D3D_FEATURE_LEVEL_12_2 = 0xC200;
inline constexpr std::uint32_t D3D_ROOT_SIGNATURE_VERSION_1_0 = 0x1;
inline constexpr std::uint32_t D3D_ROOT_SIGNATURE_VERSION_1_1 = 0x2;

// DXGI formats the runtime names (numeric values as the runtime's tables give).
enum class Format : std::uint32_t {
  UNKNOWN = 0, R32G32B32A32_FLOAT = 2, R32G32_FLOAT = 16, R16G16B16A16_FLOAT = 10, R16G16B16A16_UNORM = 11,
  R10G10B10A2_UNORM = 24, R8G8B8A8_UNORM = 28, R8G8B8A8_UNORM_SRGB = 29, R16G16_FLOAT = 34,
  R16G16_UNORM = 35, D32_FLOAT = 40, R32_FLOAT = 41, R32_UINT = 42, D24_UNORM_S8_UINT = 45,
  R8G8_UNORM = 49, R16_FLOAT = 54, R16_UNORM = 56, R16_UINT = 57, R8_UNORM = 61,
  B8G8R8A8_UNORM = 87, B8G8R8A8_UNORM_SRGB = 91, NV12 = 103, P010 = 104,
};
// Bytes of one texel of a format the layer can store, 0 for the others
// (planar video formats, unknown values).
std::uint32_t FormatBytes(Format format);

enum class CommandListType : std::uint32_t { DIRECT = 0, COMPUTE = 2, COPY = 3, VIDEO_DECODE = 4, VIDEO_PROCESS = 5, VIDEO_ENCODE = 6 };
enum class HeapType : std::uint32_t { DEFAULT = 1, UPLOAD = 2, READBACK = 3 };
enum class ResourceDimension : std::uint32_t { BUFFER = 1, TEXTURE2D = 3 };
enum class ResourceState : std::uint32_t {
  COMMON = 0, RENDER_TARGET = 0x4, UNORDERED_ACCESS = 0x8, PIXEL_SHADER_RESOURCE = 0x80, COPY_DEST = 0x400,
  COPY_SOURCE = 0x800, GENERIC_READ = 0xAC3,
};
inline constexpr std::uint32_t RESOURCE_FLAG_ALLOW_RENDER_TARGET = 0x1;
inline constexpr std::uint32_t RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS = 0x4;
inline constexpr std::uint32_t FENCE_FLAG_NONE = 0;
inline constexpr std::uint32_t FENCE_FLAG_SHARED = 0x2;
inline constexpr std::uint32_t GENERIC_ALL = 0x10000000;

// A handle of a shared object (a kernel-object handle on the system the
// calling code was written for).
using HANDLE = void*;
inline constexpr std::uint32_t TEXTURE_DATA_PITCH_ALIGNMENT = 256;
inline constexpr std::uint32_t TEXTURE_DATA_PLACEMENT_ALIGNMENT = 512;

struct AdapterDesc1 {
  std::wstring description;  // UTF-16 code units
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  std::uint64_t dedicated_video_memory = 0;
  std::uint64_t shared_system_memory = 0;
  std::uint64_t luid = 0;  // high part in the upper 32 bits
  std::uint32_t flags = 0;
};

enum class MemorySegmentGroup : std::uint32_t { LOCAL = 0, NON_LOCAL = 1 };
struct VideoMemoryInfo {
  std::uint64_t budget = 0;
  std::uint64_t current_usage = 0;
  std::uint64_t available_for_reservation = 0;
  std::uint64_t current_reservation = 0;
};

class Adapter {
 public:
  virtual ~Adapter() = default;
  virtual HRESULT GetDesc1(AdapterDesc1* desc) const = 0;
  // The user-mode driver version (asked of the DXGI device interface).
  virtual HRESULT CheckInterfaceSupport(std::uint64_t* umd_version) const = 0;
  virtual HRESULT QueryVideoMemoryInfo(std::uint32_t node, MemorySegmentGroup group, VideoMemoryInfo* info) const = 0;
};


// Feature queries, one record per feature.
struct FeatureDataFeatureLevels {
  std::uint32_t levels_requested[3] = {};
  std::uint32_t level_count = 0;
  std::uint32_t max_supported = 0;
};
struct FeatureDataShaderModel {
  std::uint32_t highest = 0;  // in: asked, out: answered (0x66 for 6.6)
};
struct FeatureDataOptions {
  std::uint32_t resource_binding_tier = 0;
  std::uint32_t resource_heap_tier = 0;
  std::uint32_t tiled_resources_tier = 0;
  bool typed_uav_load_additional_formats = false;
};
struct FeatureDataRootSignature {
  std::uint32_t highest_version = 0;  // in: asked, out: answered
};
struct FeatureDataOptions1 {
  bool wave_ops = false;
  std::uint32_t wave_lane_count_min = 0;
  std::uint32_t wave_lane_count_max = 0;
};
struct FeatureDataOptions4 {
  bool native_16bit_shader_ops = false;
};
struct FeatureDataOptions12 {
  bool enhanced_barriers_supported = false;
};
struct FeatureDataArchitecture1 {
  std::uint32_t node_index = 0;
  bool uma = false;
  bool cache_coherent_uma = false;
};

struct ResourceDesc {
  ResourceDimension dimension = ResourceDimension::BUFFER;
  std::uint64_t alignment = 0;
  std::uint64_t width = 0;
  std::uint32_t height = 1;
  std::uint16_t depth_or_array_size = 1;
  std::uint16_t mip_levels = 1;
  Format format = Format::UNKNOWN;
  std::uint32_t sample_count = 1;
  std::uint32_t sample_quality = 0;
  std::uint32_t flags = 0;
};

struct PlacedFootprint {
  std::uint64_t offset = 0;
  Format format = Format::UNKNOWN;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  std::uint32_t row_pitch = 0;
};

struct CpuDescriptorHandle {
  std::uint64_t ptr = 0;
};

class Object {
 public:
  virtual ~Object() = default;
  // Names the object (UTF-16 code units); backends keep it for inspection.
  virtual HRESULT SetName(std::wstring_view name) = 0;
};

// A buffer's GPU virtual address: the buffer's base (unique in the process,
// a multiple of 2^40) plus the offset. Textures have none (0).
using GpuVirtualAddress = std::uint64_t;
inline constexpr unsigned GPU_ADDRESS_BUFFER_SHIFT = 40;

class Resource : public Object {
 public:
  virtual ResourceDesc GetDesc() const = 0;
  virtual GpuVirtualAddress GetGPUVirtualAddress() const = 0;
  // Buffers only: the persistent CPU address of the whole buffer.
  virtual HRESULT Map(std::uint32_t subresource, void** data) = 0;
  virtual void Unmap(std::uint32_t subresource) = 0;
};

class Fence : public Object {
 public:
  virtual std::uint64_t GetCompletedValue() const = 0;
  // Blocks until the fence reaches `value` or `timeout_ms` passes; S_OK when
  // reached, S_FALSE on a time-out, a failure code when the wait fails.
  virtual HRESULT WaitForCompletion(std::uint64_t value, std::uint32_t timeout_ms) = 0;
  // Made with FENCE_FLAG_SHARED: only such a fence takes a shared handle.
  bool shareable = false;
};

class CommandAllocator : public Object {
 public:
  virtual HRESULT Reset() = 0;
};

struct GpuDescriptorHandle {
  std::uint64_t ptr = 0;
};

class DescriptorHeap : public Object {
 public:
  virtual CpuDescriptorHandle GetCPUDescriptorHandleForHeapStart() const = 0;
  // Shader-visible heaps: the same numbers as the CPU handles.
  virtual GpuDescriptorHandle GetGPUDescriptorHandleForHeapStart() const {
    return {GetCPUDescriptorHandleForHeapStart().ptr};
  }
};

enum class DescriptorHeapType : std::uint32_t { CBV_SRV_UAV = 0, SAMPLER = 1, RTV = 2, DSV = 3 };
inline constexpr std::uint32_t DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE = 0x1;
struct DescriptorHeapDesc {
  DescriptorHeapType type = DescriptorHeapType::RTV;
  std::uint32_t count = 0;
  std::uint32_t flags = 0;
  std::uint32_t node_mask = 0;
};

// A 2-D shader resource view of mip 0 (the only kind the layer makes).
inline constexpr std::uint32_t DEFAULT_SHADER_4_COMPONENT_MAPPING = 0x1688;
struct ShaderResourceViewDesc {
  Format format = Format::UNKNOWN;
  std::uint32_t component_mapping = DEFAULT_SHADER_4_COMPONENT_MAPPING;
  std::uint32_t most_detailed_mip = 0;
  std::uint32_t mip_levels = 1;
  std::uint32_t plane_slice = 0;
  float resource_min_lod_clamp = 0.0f;
};

// Root signatures. The layer's own description; D3D12SerializeRootSignature
// turns it into the blob CreateRootSignature takes.
enum class RootParameterType : std::uint32_t { DESCRIPTOR_TABLE = 0, CONSTANTS_32BIT = 1, SRV = 3 };
enum class ShaderVisibility : std::uint32_t { ALL = 0, VERTEX = 1, PIXEL = 5 };
struct RootParameter {
  RootParameterType type = RootParameterType::CONSTANTS_32BIT;
  std::uint32_t shader_register = 0;
  std::uint32_t register_space = 0;
  // Constants: the number of 32-bit values; a table: its one SRV range's
  // descriptor count; a root SRV: 1.
  std::uint32_t count = 1;
  ShaderVisibility visibility = ShaderVisibility::ALL;
};
enum class Filter : std::uint32_t { MIN_MAG_MIP_POINT = 0, MIN_MAG_MIP_LINEAR = 0x15 };
enum class TextureAddressMode : std::uint32_t { WRAP = 1, CLAMP = 3 };
struct StaticSamplerDesc {
  Filter filter = Filter::MIN_MAG_MIP_LINEAR;
  TextureAddressMode address_u = TextureAddressMode::CLAMP;
  TextureAddressMode address_v = TextureAddressMode::CLAMP;
  TextureAddressMode address_w = TextureAddressMode::CLAMP;
  float mip_lod_bias = 0.0f;
  std::uint32_t max_anisotropy = 0;
  std::uint32_t comparison = 0;  // none
  std::uint32_t border_color = 0;  // transparent black
  float min_lod = 0.0f;
  float max_lod = 3.402823466e38f;
  std::uint32_t shader_register = 0;
  std::uint32_t register_space = 0;
  ShaderVisibility visibility = ShaderVisibility::PIXEL;
};
inline constexpr std::uint32_t ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT = 0x1;
inline constexpr std::uint32_t ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS = 0x4;
inline constexpr std::uint32_t ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS = 0x8;
inline constexpr std::uint32_t ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS = 0x10;
struct RootSignatureDesc {
  const RootParameter* parameters = nullptr;
  std::uint32_t parameter_count = 0;
  const StaticSamplerDesc* samplers = nullptr;
  std::uint32_t sampler_count = 0;
  std::uint32_t flags = 0;
};
// Serializes `desc` for `version` (D3D_ROOT_SIGNATURE_VERSION_1_0 only) into
// `blob`; on failure `error`, when given, says why.
HRESULT D3D12SerializeRootSignature(const RootSignatureDesc& desc, std::uint32_t version,
                                    std::vector<std::uint8_t>* blob, std::string* error);
// The description a serialized blob holds; false for a malformed blob.
bool ParseRootSignature(const std::uint8_t* blob, std::size_t size, std::vector<RootParameter>* parameters,
                        std::vector<StaticSamplerDesc>* samplers, std::uint32_t* flags);

class RootSignature : public Object {};
class PipelineState : public Object {};

// Shader code: SPIR-V modules (entry point "main") in this layer.
struct ShaderBytecode {
  const void* code = nullptr;
  std::size_t size = 0;
};
struct InputElementDesc {
  const char* semantic = "";
  std::uint32_t semantic_index = 0;
  Format format = Format::UNKNOWN;
  std::uint32_t input_slot = 0;
  std::uint32_t aligned_byte_offset = 0;
};
enum class Blend : std::uint32_t { ZERO = 1, ONE = 2, SRC_ALPHA = 5, INV_SRC_ALPHA = 6 };
enum class BlendOp : std::uint32_t { ADD = 1 };
struct RenderTargetBlendDesc {
  bool blend_enable = false;
  bool logic_op_enable = false;
  Blend src = Blend::ONE, dest = Blend::ZERO;
  BlendOp op = BlendOp::ADD;
  Blend src_alpha = Blend::ONE, dest_alpha = Blend::ZERO;
  BlendOp op_alpha = BlendOp::ADD;
  std::uint8_t write_mask = 0xF;
};
enum class FillMode : std::uint32_t { WIREFRAME = 2, SOLID = 3 };
enum class CullMode : std::uint32_t { NONE = 1, FRONT = 2, BACK = 3 };
enum class PrimitiveTopologyType : std::uint32_t { TRIANGLE = 3 };
enum class PrimitiveTopology : std::uint32_t { TRIANGLELIST = 4, TRIANGLESTRIP = 5 };
struct GraphicsPipelineStateDesc {
  RootSignature* root_signature = nullptr;
  ShaderBytecode vs;
  ShaderBytecode ps;
  RenderTargetBlendDesc blend;
  std::uint32_t sample_mask = 0xFFFFFFFF;
  FillMode fill = FillMode::SOLID;
  CullMode cull = CullMode::NONE;
  bool front_counter_clockwise = false;
  bool depth_clip = true;
  const InputElementDesc* input_elements = nullptr;
  std::uint32_t input_element_count = 0;
  PrimitiveTopologyType topology_type = PrimitiveTopologyType::TRIANGLE;
  std::uint32_t render_target_count = 1;
  Format render_target_format = Format::B8G8R8A8_UNORM;
  std::uint32_t sample_count = 1;
  std::uint32_t sample_quality = 0;
  std::uint32_t node_mask = 0;
  std::uint32_t flags = 0;
};

struct Viewport {
  float left = 0, top = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct VertexBufferView {
  GpuVirtualAddress location = 0;
  std::uint32_t size = 0;
  std::uint32_t stride = 0;
};

struct TextureCopyLocation {
  Resource* resource = nullptr;
  bool footprint = false;  // false: subresource 0 of a texture; true: a buffer laid out by `placed`
  PlacedFootprint placed;
  // Texture side: the first row the copy reaches; the buffer's footprint
  // gives the rows and the width (copies start at column 0).
  std::uint32_t top = 0;
};

class GraphicsCommandList : public Object {
 public:
  virtual HRESULT Reset(CommandAllocator* allocator) = 0;
  virtual HRESULT Close() = 0;
  virtual void ResourceBarrier(Resource* resource, ResourceState before, ResourceState after) = 0;
  virtual void ClearRenderTargetView(CpuDescriptorHandle view, const float color[4]) = 0;
  virtual void CopyTextureRegion(const TextureCopyLocation& dst, const TextureCopyLocation& src) = 0;
  // The whole of a texture into another of the same size and format.
  virtual void CopyResource(Resource* dst, Resource* src) = 0;

  // Drawing. Views of a descriptor table are read when the table is set: a
  // later rewrite of the heap slot does not change what this list samples.
  virtual void OMSetRenderTargets(CpuDescriptorHandle view) = 0;
  virtual void RSSetViewports(const Viewport& viewport) = 0;
  virtual void RSSetScissorRects(const Rect& rect) = 0;
  virtual void SetGraphicsRootSignature(RootSignature* signature) = 0;
  virtual void SetPipelineState(PipelineState* pipeline) = 0;
  virtual void SetGraphicsRoot32BitConstants(std::uint32_t index, std::uint32_t count, const void* values,
                                             std::uint32_t offset) = 0;
  virtual void SetGraphicsRoot32BitConstant(std::uint32_t index, std::uint32_t value, std::uint32_t offset) {
    SetGraphicsRoot32BitConstants(index, 1, &value, offset);
  }
  virtual void SetGraphicsRootShaderResourceView(std::uint32_t index, GpuVirtualAddress location) = 0;
  virtual void SetDescriptorHeaps(DescriptorHeap* heap) = 0;
  virtual void SetGraphicsRootDescriptorTable(std::uint32_t index, GpuDescriptorHandle table) = 0;
  virtual void IASetVertexBuffers(std::uint32_t slot, const VertexBufferView& view) = 0;
  virtual void IASetPrimitiveTopology(PrimitiveTopology topology) = 0;
  virtual void DrawInstanced(std::uint32_t vertices, std::uint32_t instances, std::uint32_t first_vertex,
                             std::uint32_t first_instance) = 0;
};

// One message of a device's debug layer.
enum class MessageSeverity : std::uint32_t { CORRUPTION = 0, ERROR = 1, WARNING = 2, INFO = 3, MESSAGE = 4 };
struct DebugMessage {
  MessageSeverity severity = MessageSeverity::MESSAGE;
  std::string description;  // UTF-8
};
// The messages a device's debug layer reported, oldest first; the oldest go
// once more are stored than the queue keeps.
class InfoQueue {
 public:
  virtual ~InfoQueue() = default;
  virtual std::uint64_t GetNumStoredMessages() const = 0;
  virtual bool GetMessage(std::uint64_t index, DebugMessage* message) const = 0;
  virtual std::uint64_t GetNumMessagesDiscardedByMessageCountLimit() const = 0;
};

// The debug layer: once switched on, devices created with adapters listed
// from then on run under it, for the rest of the process.
class Debug {
 public:
  virtual ~Debug() = default;
  virtual void EnableDebugLayer() = 0;
  // Checks made inside the GPU's own work, for the devices of the debug layer.
  virtual void SetEnableGPUBasedValidation(bool enable) = 0;
};
// E_NOINTERFACE when the debug layer is not installed.
HRESULT D3D12GetDebugInterface(std::shared_ptr<Debug>* debug);

class CommandQueue : public Object {
 public:
  // Fails when the list could not be handed to the queue (nothing of it runs).
  virtual HRESULT ExecuteCommandLists(GraphicsCommandList* list) = 0;
  virtual HRESULT Signal(Fence* fence, std::uint64_t value) = 0;
  virtual HRESULT Wait(Fence* fence, std::uint64_t value) = 0;
};

class Device : public Object {
 public:
  virtual HRESULT GetDeviceRemovedReason() const = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataFeatureLevels* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataShaderModel* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataOptions* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataRootSignature* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataOptions1* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataOptions4* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataOptions12* data) = 0;
  virtual HRESULT CheckFeatureSupport(FeatureDataArchitecture1* data) = 0;
  // No backend offers the video interface: always E_NOINTERFACE.
  virtual HRESULT QueryVideoDevice() { return E_NOINTERFACE; }
  // The messages of the debug layer the device runs under; E_NOINTERFACE for
  // a device without one.
  virtual HRESULT QueryInfoQueue(std::shared_ptr<InfoQueue>* /*queue*/) { return E_NOINTERFACE; }

  virtual HRESULT CreateCommandQueue(CommandListType type, std::shared_ptr<CommandQueue>* queue) = 0;
  virtual HRESULT CreateFence(std::uint64_t initial, std::uint32_t flags, std::shared_ptr<Fence>* fence) = 0;
  virtual HRESULT CreateCommandAllocator(CommandListType type, std::shared_ptr<CommandAllocator>* allocator) = 0;
  virtual HRESULT CreateCommandList(CommandListType type, CommandAllocator* allocator,
                                    std::shared_ptr<GraphicsCommandList>* list) = 0;
  virtual HRESULT CreateCommittedResource(HeapType heap, const ResourceDesc& desc, ResourceState initial,
                                          std::shared_ptr<Resource>* resource) = 0;
  // An RTV heap of `count` descriptors.
  virtual HRESULT CreateDescriptorHeap(std::uint32_t count, std::shared_ptr<DescriptorHeap>* heap) = 0;
  virtual std::uint32_t GetDescriptorHandleIncrementSize() const = 0;
  virtual void CreateRenderTargetView(Resource* resource, CpuDescriptorHandle view) = 0;
  // A heap of any type; shader-visible CBV_SRV_UAV heaps hold views for
  // descriptor tables.
  virtual HRESULT CreateDescriptorHeap(const DescriptorHeapDesc& desc, std::shared_ptr<DescriptorHeap>* heap) = 0;
  // A view of `resource`, or a null view of `desc.format` when it is null.
  virtual void CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc& desc,
                                        CpuDescriptorHandle view) = 0;
  virtual HRESULT CreateRootSignature(std::uint32_t node_mask, const void* blob, std::size_t size,
                                      std::shared_ptr<RootSignature>* signature) = 0;
  virtual HRESULT CreateGraphicsPipelineState(const GraphicsPipelineStateDesc& desc,
                                              std::shared_ptr<PipelineState>* pipeline) = 0;
  // Whether `resource` (opened from a shared handle, say) can be used by this
  // device: the Vulkan backend cannot use another device's memory.
  virtual bool CanUse(const Resource* resource) const { return resource != nullptr; }
  // Subresource 0 of a texture laid out in a buffer: rows padded to 256 bytes.
  void GetCopyableFootprints(const ResourceDesc& desc, PlacedFootprint* layout, std::uint32_t* rows,
                             std::uint64_t* row_size, std::uint64_t* total) const;
};

inline constexpr std::uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
inline constexpr std::uint32_t DXGI_SCALING_NONE = 1;
inline constexpr std::uint32_t DXGI_SWAP_EFFECT_FLIP_DISCARD = 4;
inline constexpr std::uint32_t DXGI_ALPHA_MODE_IGNORE = 3;
inline constexpr std::uint32_t DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT = 0x40;
inline constexpr std::uint32_t DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800;
inline constexpr std::uint32_t DXGI_PRESENT_DO_NOT_WAIT = 0x8;
inline constexpr std::uint32_t DXGI_PRESENT_ALLOW_TEARING = 0x200;
inline constexpr std::uint32_t DXGI_MWA_NO_ALT_ENTER = 2;
enum class DxgiFeature : std::uint32_t { PRESENT_ALLOW_TEARING = 0 };

struct SwapChainDesc1 {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = Format::UNKNOWN;
  bool stereo = false;
  std::uint32_t sample_count = 1;
  std::uint32_t sample_quality = 0;
  std::uint32_t buffer_usage = 0;
  std::uint32_t buffer_count = 0;
  std::uint32_t scaling = 0;
  std::uint32_t swap_effect = 0;
  std::uint32_t alpha_mode = 0;
  std::uint32_t flags = 0;
};

// A flip-model swap chain of a window. Its buffers are textures that rest in
// the COMMON state, like every other texture; the layer brings them into and
// out of the present layout itself.
class SwapChain : public Object {
 public:
  // The description in force; its buffer count is the number of buffers
  // there are (the Vulkan backend makes at least the surface's minimum).
  virtual HRESULT GetDesc1(SwapChainDesc1* desc) const = 0;
  virtual HRESULT GetBuffer(std::uint32_t index, std::shared_ptr<Resource>* buffer) = 0;
  // The buffer to draw into, acquiring one when none is held; an index past
  // the buffers when none can be had.
  virtual std::uint32_t GetCurrentBackBufferIndex() = 0;
  // S_OK or DXGI_STATUS_OCCLUDED on success.
  virtual HRESULT Present(std::uint32_t sync_interval, std::uint32_t flags) = 0;
  virtual HRESULT ResizeBuffers(std::uint32_t count, std::uint32_t width, std::uint32_t height, Format format,
                                std::uint32_t flags) = 0;
  virtual HRESULT SetMaximumFrameLatency(std::uint32_t latency) = 0;
  // A new handle of the platform/win32 kernel-object table (the caller closes
  // it): a wait on it succeeds once a frame may start.
  virtual win32::HANDLE GetFrameLatencyWaitableObject() = 0;
};

class Factory {
 public:
  virtual ~Factory() = default;
  // Adapters in high-performance order; DXGI_ERROR_NOT_FOUND past the last.
  virtual HRESULT EnumAdapterByGpuPreference(std::uint32_t position, std::shared_ptr<Adapter>* adapter) = 0;
  // PRESENT_ALLOW_TEARING fills a 4-byte BOOL.
  virtual HRESULT CheckFeatureSupport(DxgiFeature feature, void* data, std::uint32_t size) = 0;
  virtual HRESULT CreateSwapChainForHwnd(CommandQueue* queue, win32::HWND window, const SwapChainDesc1& desc,
                                         std::shared_ptr<SwapChain>* swap_chain) = 0;
  // Window associations (Alt+Enter and the like) are not the layer's: does nothing.
  virtual HRESULT MakeWindowAssociation(win32::HWND /*window*/, std::uint32_t /*flags*/) { return S_OK; }
};

// Where shared handles live: by default the process's kernel-object table
// (platform/win32), where the Direct3D 11 stand-in files its textures and
// fences too. Each handle carries the kind of its object (d3dshared), so an
// open call refuses a handle of another kind as it refuses a closed one.
class SharedHandleTable {
 public:
  virtual ~SharedHandleTable() = default;
  // A new handle that keeps `object` alive until it is closed; null on failure.
  virtual HANDLE Insert(std::uint32_t kind, std::shared_ptr<void> object) = 0;
  // The object behind an open handle of that kind, or null.
  virtual std::shared_ptr<void> Lookup(HANDLE handle, std::uint32_t kind) const = 0;
  virtual bool Close(HANDLE handle) = 0;
};
// Sets the process's table (null brings back the kernel-object table);
// answers the previous one.
std::shared_ptr<SharedHandleTable> SetSharedHandleTable(std::shared_ptr<SharedHandleTable> table);

// A fence of the Direct3D 11 stand-in opened here: a counter in processor
// memory. A queue's Wait for it waits on the calling thread (at most
// CPU_FENCE_WAIT_MS, else it fails with DXGI_ERROR_WAIT_TIMEOUT), so the
// queue's next submission comes after it; a queue's Signal of it sets the
// counter once the queue's work submitted before it has completed.
class CpuFence final : public Fence, public std::enable_shared_from_this<CpuFence> {
 public:
  explicit CpuFence(std::shared_ptr<d3dshared::Counter> counter) : counter_(std::move(counter)) {}
  HRESULT SetName(std::wstring_view) override { return S_OK; }
  std::uint64_t GetCompletedValue() const override { return counter_->value.load(); }
  HRESULT WaitForCompletion(std::uint64_t value, std::uint32_t timeout_ms) override;
  // Raises the counter to `value` (never lowers it).
  void Complete(std::uint64_t value);
  // The queue side of Wait: S_OK once the counter has reached `value` and
  // the stand-in's textures opened for `queue` hold their pixels of now
  // (RefreshStandInTextures); the refresh's failure otherwise.
  HRESULT WaitForQueue(CommandQueue* queue, std::uint64_t value);

 private:
  std::shared_ptr<d3dshared::Counter> counter_;
};
inline constexpr std::uint32_t CPU_FENCE_WAIT_MS = 5000;
inline constexpr HRESULT DXGI_ERROR_WAIT_TIMEOUT = d2d::MakeResult(0x887A0027u);

// A handle that shares `object` (a fence made with FENCE_FLAG_SHARED, or a
// resource) with other devices. A fence handle of the Direct3D 11 stand-in
// opens as a CpuFence.
HRESULT CreateSharedHandle(const std::shared_ptr<Object>& object, std::uint32_t access, HANDLE* handle);
HRESULT OpenSharedHandle(HANDLE handle, std::shared_ptr<Fence>* fence);
HRESULT OpenSharedHandle(HANDLE handle, std::shared_ptr<Resource>* resource);
bool CloseHandle(HANDLE handle);

// Textures of the Direct3D 11 stand-in live in processor memory, which no
// device of this layer can sample: a stand-in texture opens as a copy. The
// copy is a B8G8R8A8_UNORM texture of `device` of the same size, filled on
// `queue` (a direct queue of the device) when it is opened and filled again
// whenever that queue waits for a fence of the stand-in, so it shows the
// stand-in's pixels as they were at the last such wait. E_INVALIDARG for a
// null device, queue or out pointer, a handle that is not an open stand-in
// texture, or a texture of another format; the device's answer when the
// copy cannot be made.
HRESULT OpenStandInTexture(const std::shared_ptr<Device>& device, const std::shared_ptr<CommandQueue>& queue,
                           HANDLE handle, std::shared_ptr<Resource>* resource);
// Fills every live copy opened for `queue` again from its stand-in texture
// (a queue calls this after it waited for a stand-in fence). S_OK when there
// is none; else the first failure, the other copies still being filled.
HRESULT RefreshStandInTextures(CommandQueue* queue);

HRESULT CreateDXGIFactory2(std::uint32_t flags, std::shared_ptr<Factory>* factory);
// Creates a device at `min_level` on the adapter (which must come from the
// installed backend's factory).
HRESULT D3D12CreateDevice(Adapter* adapter, std::uint32_t min_level, std::shared_ptr<Device>* device);
// Whether a module of that name is loaded. The packaged runtime module is
// never loaded here, so this answers false.
bool IsModuleLoaded(std::wstring_view name);

// Backend plumbing: a backend is a factory plus the device creation on its
// own adapters.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual HRESULT CreateFactory(std::shared_ptr<Factory>* factory) = 0;
  virtual HRESULT CreateDevice(Adapter* adapter, std::uint32_t min_level, std::shared_ptr<Device>* device) = 0;
  virtual HRESULT GetDebugInterface(std::shared_ptr<Debug>* /*debug*/) { return E_NOINTERFACE; }
};
// Puts a backend in place for the process (null brings back the Vulkan
// backend); answers the previous one.
std::shared_ptr<Backend> InstallBackend(std::shared_ptr<Backend> backend);

// The Vulkan backend's test seam.
namespace testing {
// The backend answers its next call of the Vulkan function named
// ("vkQueueSubmit2") with `result` (a VkResult) without making it, as the
// failure of that call; an empty name takes the request back.
void FailNextVulkanCall(std::string_view function, std::int32_t result);
// The last Vulkan call that failed, as "vkQueueSubmit2: VK_ERROR_DEVICE_LOST";
// empty while none has.
std::string LastVulkanFailure();
}  // namespace testing

}  // namespace d3d12
