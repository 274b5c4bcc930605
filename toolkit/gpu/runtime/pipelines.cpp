// The runtime's two graphics pipelines: the primitive pipeline, which draws a
// caller's coloured triangles, and the UI pipeline, which draws a whole frame
// of instances built by the frame builder with one draw per batch. Both are
// built on first use from the shaders embedded at build time.
#include <algorithm>
#include <cstdint>
#include <cstring>

// The generated SPIR-V arrays name uint32_t unqualified.
using std::uint32_t;
#include "shaders/primitive_frag.h"
#include "shaders/primitive_vert.h"
#include "shaders/ui_frag.h"
#include "shaders/ui_vert.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

namespace {

// Records and submits the two kinds of draw, creating pipeline objects and the UI descriptor heap
// when first needed. A draw checks its input, makes sure its pipeline exists, copies the caller's
// data to upload memory, records one direct command list and submits it, returning the point that
// marks its completion. An invalid point means failure. Creation of pipelines and heap is
// serialized by pipelineMutex_, while UI draws claim descriptor slots through an atomic cursor.
// Both draws take the target from COMMON to RENDER_TARGET and back, so consecutive draws can start
// from the same state.
constexpr std::uint32_t kMinUiHeapSlots = 1024;
// Position of the descriptor table in the parameters array of EnsureUiPipeline; reordering that
// array means changing this too.
constexpr std::uint32_t kUiTextureParameter = 3;

template <std::size_t N>
d3d12::ShaderBytecode Code(const std::uint32_t (&words)[N]) {
  // Taking the array by reference keeps its length, so sizeof gives the whole shader in bytes; on
  // a pointer it would give the pointer's size.
  return {words, sizeof words};
}

// The settings both pipelines share, with the shaders and blend of one.
d3d12::GraphicsPipelineStateDesc PipelineDesc(d3d12::RootSignature* signature, d3d12::ShaderBytecode vs,
                                              d3d12::ShaderBytecode ps, const d3d12::RenderTargetBlendDesc& blend) {
  // With culling off, triangles draw whichever way they wind. The pipelines are fixed to one
  // single-sampled B8G8R8A8_UNORM target, and the TRIANGLE topology type covers both the list used
  // by DrawPrimitives and the strip used by DrawUiFrame.
  return {.root_signature = signature, .vs = vs, .ps = ps, .blend = blend, .sample_mask = 0xFFFFFFFF,
          .fill = d3d12::FillMode::SOLID, .cull = d3d12::CullMode::NONE, .front_counter_clockwise = false,
          .depth_clip = true, .topology_type = d3d12::PrimitiveTopologyType::TRIANGLE, .render_target_count = 1,
          .render_target_format = d3d12::Format::B8G8R8A8_UNORM, .sample_count = 1, .sample_quality = 0,
          .node_mask = 0, .flags = 0};
}

// Serializes and creates a root signature; null on failure (the error text
// is dropped unread).
std::shared_ptr<d3d12::RootSignature> MakeRootSignature(d3d12::Device& device, const d3d12::RootSignatureDesc& desc) {
  std::vector<std::uint8_t> blob;
  if (d3d12::Failed(d3d12::D3D12SerializeRootSignature(desc, d3d12::D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr))) {
    return nullptr;
  }
  std::shared_ptr<d3d12::RootSignature> signature;
  if (d3d12::Failed(device.CreateRootSignature(0, blob.data(), blob.size(), &signature))) return nullptr;
  return signature;
}

// A 4x4 identity followed by four zeros. DrawUiFrame uploads it when a frame brings no colour
// matrices, so the matrix buffer is bound in either case.
constexpr float kIdentityMatrix[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};

}  // namespace

// Only success is remembered: after a failure primitivePipeline_ stays empty and the next call
// tries again. Once it is set, this method leaves both the pipeline and its root signature alone,
// so DrawPrimitives can use them after the lock is released.
bool RuntimeD3D12::EnsurePrimitivePipeline() {
  std::lock_guard lock(pipelineMutex_);
  if (primitivePipeline_) return true;
  if (!device_) return false;
  // Four 32-bit constants, filled by DrawPrimitives with the scale and offset for x and y.
  const d3d12::RootParameter constants{.type = d3d12::RootParameterType::CONSTANTS_32BIT, .shader_register = 0,
                                       .register_space = 0, .count = 4,
                                       .visibility = d3d12::ShaderVisibility::VERTEX};
  auto signature = MakeRootSignature(
      *device_, {.parameters = &constants, .parameter_count = 1,
                 .flags = d3d12::ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT});
  if (!signature) return false;
  primitiveRootSignature_ = std::move(signature);
  if (options_.debugNames) Name(*primitiveRootSignature_, "vx::gpu primitive root signature");

  // The colour starts at byte 8, straight after the two position floats. These offsets must match
  // the layout of PrimitiveVertex, whose size is the stride at draw time.
  const d3d12::InputElementDesc elements[2] = {
      {"POSITION", 0, d3d12::Format::R32G32_FLOAT, 0, 0},
      {"COLOR", 0, d3d12::Format::R32G32B32A32_FLOAT, 0, 8}};
  d3d12::GraphicsPipelineStateDesc desc =
      PipelineDesc(primitiveRootSignature_.get(), Code(kShader_primitive_vert), Code(kShader_primitive_frag),
                   {.blend_enable = false, .src = d3d12::Blend::ONE, .dest = d3d12::Blend::ZERO,
                    .src_alpha = d3d12::Blend::ONE, .dest_alpha = d3d12::Blend::ZERO});
  // The description only points at the local array, so elements has to stay in scope until the
  // pipeline has been created.
  desc.input_elements = elements;
  desc.input_element_count = 2;
  std::shared_ptr<d3d12::PipelineState> pipeline;
  if (d3d12::Failed(device_->CreateGraphicsPipelineState(desc, &pipeline)) || !pipeline) return false;
  primitivePipeline_ = std::move(pipeline);
  if (options_.debugNames) Name(*primitivePipeline_, "vx::gpu primitive pipeline");
  return true;
}

bool RuntimeD3D12::EnsureUiDescriptorHeap(std::uint32_t drawCount) {
  std::lock_guard lock(pipelineMutex_);
  return EnsureUiDescriptorHeapLocked(drawCount);
}

// Expects pipelineMutex_ to be held. The result tells whether some heap exists, not whether it is
// large enough: if growing fails, the old heap stays in use and its slots are reused sooner.
bool RuntimeD3D12::EnsureUiDescriptorHeapLocked(std::uint32_t drawCount) {
  const std::uint64_t triple = 3ull * drawCount;
  // Three slots per draw, with a floor of 1024. For 341 draws 3 * 341 = 1023, so the floor
  // applies; 500 draws need 1500 slots. The 3ull keeps the product from overflowing 32 bits.
  const std::uint64_t need = std::max<std::uint64_t>(triple, kMinUiHeapSlots);
  if (uiHeap_ && uiHeapSlots_ >= need) return true;
  if (!device_) return uiHeap_ != nullptr;
  // Two descriptors per slot.
  const std::uint64_t descriptors = triple > kMinUiHeapSlots ? 6ull * drawCount : 2ull * kMinUiHeapSlots;
  std::shared_ptr<d3d12::DescriptorHeap> heap;
  // The heap's count field is 32 bits wide, so a larger total is refused before the cast could cut
  // it down. The || order means that no heap is requested in that case.
  if (descriptors > 0xFFFFFFFFull ||
      d3d12::Failed(device_->CreateDescriptorHeap({.type = d3d12::DescriptorHeapType::CBV_SRV_UAV,
                                                    .count = static_cast<std::uint32_t>(descriptors),
                                                    .flags = d3d12::DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE,
                                                    .node_mask = 0},
                                                   &heap)) ||
      !heap) {
    return uiHeap_ != nullptr;
  }
  // The replaced heap is kept instead of released, because command lists recorded earlier may
  // still refer to its descriptors.
  if (uiHeap_) retiredUiHeaps_.push_back(std::move(uiHeap_));
  uiHeap_ = std::move(heap);
  uiHeapSlots_ = static_cast<std::uint32_t>(need);
  // The new heap is empty, so slots are handed out from the start again. The slot count and
  // increment are replaced under the same lock, so a reader holding it sees values that belong
  // together.
  uiHeapCursor_.store(0);
  uiHeapIncrement_ = device_->GetDescriptorHandleIncrementSize();
  if (options_.debugNames) Name(*uiHeap_, "vx::gpu ui shader-visible heap");
  return true;
}

// Takes a snapshot under the lock. The cursor is the running number of slots claimed since the
// heap was made, not wrapped to the slot count, so it can be larger than the number of slots.
RuntimeD3D12::UiHeapState RuntimeD3D12::UiHeap() const {
  std::lock_guard lock(pipelineMutex_);
  return {uiHeap_ != nullptr, uiHeapSlots_, uiHeapCursor_.load(), retiredUiHeaps_.size()};
}

// Like the primitive pipeline, this is created once and retried after a failure. It also ensures a
// descriptor heap, so a UI pipeline is not built without one.
bool RuntimeD3D12::EnsureUiPipeline() {
  std::lock_guard lock(pipelineMutex_);
  if (uiPipeline_) return true;
  // Calls the Locked variant because this method already holds pipelineMutex_. A draw count of 0
  // asks for the minimum heap; DrawUiFrame grows it later to suit the frame.
  if (!EnsureUiDescriptorHeapLocked(0) || !device_) return false;
  using d3d12::RootParameterType;
  using d3d12::ShaderVisibility;
  // DrawUiFrame addresses these by position: 0 holds six constants (0 to 3 scale and offset, 4 the
  // first instance, 5 the UI scale), 1 the instances, 2 the transforms, 3 the texture table and 4
  // the colour matrices. The table covers registers 2 and 3, which is why the matrices sit at
  // register 4.
  const d3d12::RootParameter parameters[5] = {
      {RootParameterType::CONSTANTS_32BIT, 0, 0, 6, ShaderVisibility::VERTEX},
      {RootParameterType::SRV, 0, 0, 1, ShaderVisibility::VERTEX},
      {RootParameterType::SRV, 1, 0, 1, ShaderVisibility::VERTEX},
      {RootParameterType::DESCRIPTOR_TABLE, 2, 0, 2, ShaderVisibility::PIXEL},
      {RootParameterType::SRV, 4, 0, 1, ShaderVisibility::PIXEL}};
  const d3d12::StaticSamplerDesc sampler{.filter = d3d12::Filter::MIN_MAG_MIP_LINEAR,
                                         .address_u = d3d12::TextureAddressMode::CLAMP,
                                         .address_v = d3d12::TextureAddressMode::CLAMP,
                                         .address_w = d3d12::TextureAddressMode::CLAMP,
                                         .mip_lod_bias = 0, .max_anisotropy = 0, .comparison = 0,
                                         .border_color = 0, .min_lod = 0, .max_lod = 3.402823466e38f,
                                         .shader_register = 0, .register_space = 0,
                                         .visibility = ShaderVisibility::PIXEL};
  auto signature = MakeRootSignature(
      *device_, {.parameters = parameters, .parameter_count = 5, .samplers = &sampler, .sampler_count = 1,
                 .flags = d3d12::ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                          d3d12::ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                          d3d12::ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS});
  if (!signature) return false;
  uiRootSignature_ = std::move(signature);
  if (options_.debugNames) Name(*uiRootSignature_, "vx::gpu ui primitive root signature");
  // Colour is blended by source alpha, but alpha itself uses ONE so that coverage accumulates:
  // alpha 0.5 over an opaque target gives 0.5 + 1 * (1 - 0.5) = 1, whereas SRC_ALPHA would give
  // 0.75.
  const d3d12::GraphicsPipelineStateDesc desc =
      PipelineDesc(uiRootSignature_.get(), Code(kShader_ui_vert), Code(kShader_ui_frag),
                   {.blend_enable = true, .src = d3d12::Blend::SRC_ALPHA, .dest = d3d12::Blend::INV_SRC_ALPHA,
                    .op = d3d12::BlendOp::ADD, .src_alpha = d3d12::Blend::ONE,
                    .dest_alpha = d3d12::Blend::INV_SRC_ALPHA, .op_alpha = d3d12::BlendOp::ADD});
  std::shared_ptr<d3d12::PipelineState> pipeline;
  if (d3d12::Failed(device_->CreateGraphicsPipelineState(desc, &pipeline)) || !pipeline) return false;
  uiPipeline_ = std::move(pipeline);
  if (options_.debugNames) Name(*uiPipeline_, "vx::gpu ui primitive pipeline");
  return true;
}

// Writes one view at handle. A null texture, or one without a native lease, gets a null view in
// nullFormat, so the descriptor is overwritten and does not keep what an earlier draw left in the
// slot.
void RuntimeD3D12::WriteTextureView(const TextureRef* texture, d3d12::Format nullFormat,
                                    d3d12::CpuDescriptorHandle handle, std::vector<std::shared_ptr<void>>* used) {
  const NativeLease* lease = texture ? LeaseOf(*texture) : nullptr;
  if (!lease) {
    device_->CreateShaderResourceView(nullptr, {.format = nullFormat}, handle);
    return;
  }
  d3d12::Resource* resource = lease->Resource();
  device_->CreateShaderResourceView(resource, {.format = resource->GetDesc().format}, handle);
  // Compares with the last entry only, which is enough to avoid repeats when successive draws use
  // just the glyph atlas. Alternating textures are added again each time, costing extra references
  // but no search.
  if (used && (used->empty() || used->back().get() != static_cast<void*>(resource))) {
    used->push_back(lease->SharedResource());
  }
}

// Claims the next slot of the heap, writes the atlas and texture views into it and points the
// list's texture table there. The list must already have the UI root signature and the heap set.
void RuntimeD3D12::BindDrawTextures(const TextureRef& glyphAtlas, const TextureRef* texture,
                                    d3d12::GraphicsCommandList& list, std::vector<std::shared_ptr<void>>* used) {
  std::shared_ptr<d3d12::DescriptorHeap> heap;
  std::uint32_t slots = 0;
  std::uint32_t increment = 0;
  {
    // Copies the heap pointer together with its slot count and increment, so the three agree, and
    // the shared pointer keeps the heap alive after the lock is released even if another thread
    // replaces it.
    std::lock_guard lock(pipelineMutex_);
    heap = uiHeap_;
    slots = uiHeapSlots_;
    increment = uiHeapIncrement_;
  }
  if (!heap || slots == 0) return;
  // The atomic increment gives concurrent callers different cursor values, and the modulo turns
  // the heap into a ring: with 1024 slots, cursor 1024 returns to slot 0.
  const std::uint32_t slot = uiHeapCursor_.fetch_add(1) % slots;
  // A slot is two descriptors wide. With an increment of 32 bytes, slot 3 starts at 2 * 3 * 32 =
  // 192; the atlas goes there and the texture at 224.
  const std::uint64_t offset = 2ull * slot * increment;
  const d3d12::CpuDescriptorHandle cpu{heap->GetCPUDescriptorHandleForHeapStart().ptr + offset};
  const d3d12::GpuDescriptorHandle gpu{heap->GetGPUDescriptorHandleForHeapStart().ptr + offset};
  WriteTextureView(&glyphAtlas, d3d12::Format::R8_UNORM, cpu, used);
  WriteTextureView(texture, d3d12::Format::B8G8R8A8_UNORM, {cpu.ptr + increment}, used);
  // The list takes the slot's two views now: a later rewrite of the slot
  // does not reach this draw.
  list.SetGraphicsRootDescriptorTable(kUiTextureParameter, gpu);
}

// Clears the target and draws the vertices as a triangle list in a single call. Bad arguments, a
// lost device or a failed allocation give an invalid point.
TimelinePoint RuntimeD3D12::DrawPrimitives(const TextureRef& target, const float clearColor[4], const void* vertices,
                                           std::uint64_t vertexCount) {
  if (!Alive() || !target.handle.IsValid() || !target.lease || !target.lease->IsValid() || !vertices ||
      vertexCount == 0 || !clearColor) {
    return {};
  }
  const NativeLease* lease = LeaseOf(target);
  if (!lease || !EnsurePrimitivePipeline()) return {};
  d3d12::Resource* resource = lease->Resource();
  const d3d12::ResourceDesc desc = resource->GetDesc();
  const auto width = static_cast<float>(desc.width);
  const auto height = static_cast<float>(desc.height);
  // The buffer view's size and the draw's vertex count are 32 bits wide. Dividing the limit first
  // avoids overflow in the multiplication and makes the later casts lossless.
  if (vertexCount > 0xFFFFFFFFull / sizeof(PrimitiveVertex)) return {};
  const std::uint64_t bytes = vertexCount * sizeof(PrimitiveVertex);
  std::uint8_t* cpu = nullptr;
  std::uint64_t gpu = 0;
  // Upload memory is obtained before a command list is opened, so a failure here leaves no
  // half-recorded list behind.
  if (!Allocate(bytes, kDrawUploadAlignment, &cpu, &gpu, nullptr, nullptr)) return {};
  std::memcpy(cpu, vertices, bytes);
  OpenCommandList open;
  if (!AcquireCommandList(QueueKind::Direct, open)) {
    counters_.commandListFailures.fetch_add(1);
    return {};
  }
  d3d12::GraphicsCommandList& list = *open.list;
  list.ResourceBarrier(resource, d3d12::ResourceState::COMMON, d3d12::ResourceState::RENDER_TARGET);
  RenderTargetView view;
  if (!AcquireRenderTargetView(view)) return {};
  device_->CreateRenderTargetView(resource, view.handle);
  list.OMSetRenderTargets(view.handle);
  list.ClearRenderTargetView(view.handle, clearColor);
  list.RSSetViewports({0, 0, width, height, 0, 1});
  list.RSSetScissorRects({0, 0, static_cast<std::int32_t>(desc.width), static_cast<std::int32_t>(desc.height)});
  list.SetGraphicsRootSignature(primitiveRootSignature_.get());
  list.SetPipelineState(primitivePipeline_.get());
  // Scale and offset that take 0..width and 0..height to -1..1: on a 1920 wide target, x = 960
  // gives 960 * 2 / 1920 - 1 = 0.
  const float constants[4] = {2.0f / width, 2.0f / height, -1.0f, -1.0f};
  list.SetGraphicsRoot32BitConstants(0, 4, constants, 0);
  list.IASetVertexBuffers(0, {.location = gpu, .size = static_cast<std::uint32_t>(bytes),
                              .stride = sizeof(PrimitiveVertex)});
  list.IASetPrimitiveTopology(d3d12::PrimitiveTopology::TRIANGLELIST);
  list.DrawInstanced(static_cast<std::uint32_t>(vertexCount), 1, 0, 0);
  list.ResourceBarrier(resource, d3d12::ResourceState::RENDER_TARGET, d3d12::ResourceState::COMMON);
  // Shared ownership of the target is passed along with the list, so the submission does not
  // depend on the caller keeping its reference.
  const TimelinePoint point = SubmitCommandList(open, {lease->SharedResource()});
  if (point.IsValid()) Retire(point);
  ReleaseRenderTargetView(view, point);
  return point;
}

// Draws one frame in draw order, so later batches blend over earlier ones. The uiFrames counter
// includes refused calls, and each early return bumps a counter for its cause, which shows where a
// missing frame stopped.
TimelinePoint RuntimeD3D12::DrawUiFrame(const TextureRef& target, const float clearColor[4], const UiFrameDesc& frame) {
  counters_.uiFrames.fetch_add(1);
  if (!Alive() || !target.handle.IsValid() || !target.lease || !target.lease->IsValid() || !clearColor) {
    counters_.uiRefusedTarget.fetch_add(1);
    return {};
  }
  if (!frame.instances || frame.instanceCount == 0 || !frame.draws || frame.drawCount == 0 || !frame.transforms ||
      frame.transformCount == 0) {
    counters_.uiRefusedEmpty.fetch_add(1);
    return {};
  }
  const NativeLease* lease = LeaseOf(target);
  if (!lease) {
    counters_.uiRefusedTarget.fetch_add(1);
    return {};
  }
  if (!EnsureUiPipeline()) {
    counters_.uiRefusedPipeline.fetch_add(1);
    return {};
  }
  {
    std::lock_guard lock(pipelineMutex_);
    // Grows the heap before any slot is claimed for this frame. The clamp matters because a plain
    // cast would turn 2^32 draws into 0. The result is ignored on purpose: EnsureUiPipeline needed
    // a heap to succeed, and a smaller one still works as a ring.
    EnsureUiDescriptorHeapLocked(static_cast<std::uint32_t>(std::min<std::uint64_t>(frame.drawCount, 0xFFFFFFFFu)));
  }
  d3d12::Resource* resource = lease->Resource();
  const d3d12::ResourceDesc desc = resource->GetDesc();
  const auto width = static_cast<float>(desc.width);
  const auto height = static_cast<float>(desc.height);

  // Uploads, each aligned to 16 bytes. Counts too large to address fail as
  // the ring would.
  auto upload = [this](const void* data, std::uint64_t count, std::uint64_t size, std::uint64_t* gpu) {
    // Dividing the 2^40 byte limit by the record size avoids an overflow that multiplying first
    // could hide. For 64-byte records the largest accepted count is 2^34.
    if (count > (1ull << 40) / size) return false;
    std::uint8_t* cpu = nullptr;
    if (!Allocate(count * size, kDrawUploadAlignment, &cpu, gpu, nullptr, nullptr)) return false;
    std::memcpy(cpu, data, count * size);
    return true;
  };
  std::uint64_t instancesAt = 0, transformsAt = 0, matricesAt = 0;
  if (!upload(frame.instances, frame.instanceCount, kUiInstanceBytes, &instancesAt)) {
    counters_.uiUploadFailures.fetch_add(1);
    return {};
  }
  if (!upload(frame.transforms, frame.transformCount, kUiTransformBytes, &transformsAt)) {
    counters_.uiTransformUploadFailures.fetch_add(1);
    return {};
  }
  // Both the pointer and a non-zero count are needed; otherwise a single identity matrix is
  // uploaded in their place.
  const bool ownMatrices = frame.colorMatrices && frame.colorMatrixCount > 0;
  if (!upload(ownMatrices ? static_cast<const void*>(frame.colorMatrices) : kIdentityMatrix,
              ownMatrices ? frame.colorMatrixCount : 1, kColorMatrixBytes, &matricesAt)) {
    counters_.uiUploadFailures.fetch_add(1);
    return {};
  }

  OpenCommandList open;
  if (!AcquireCommandList(QueueKind::Direct, open)) {
    counters_.commandListFailures.fetch_add(1);
    return {};
  }
  d3d12::GraphicsCommandList& list = *open.list;
  list.ResourceBarrier(resource, d3d12::ResourceState::COMMON, d3d12::ResourceState::RENDER_TARGET);
  RenderTargetView view;
  if (!AcquireRenderTargetView(view)) {
    counters_.uiRefusedView.fetch_add(1);
    return {};
  }
  device_->CreateRenderTargetView(resource, view.handle);
  list.OMSetRenderTargets(view.handle);
  list.ClearRenderTargetView(view.handle, clearColor);
  list.RSSetViewports({0, 0, width, height, 0, 1});
  list.RSSetScissorRects({0, 0, static_cast<std::int32_t>(desc.width), static_cast<std::int32_t>(desc.height)});

  list.SetGraphicsRootSignature(uiRootSignature_.get());
  list.SetPipelineState(uiPipeline_.get());
  const float constants[4] = {2.0f / width, 2.0f / height, -1.0f, -1.0f};
  list.SetGraphicsRoot32BitConstants(0, 4, constants, 0);
  // Written as a positive test so that zero, negative and NaN scales all fall back to 1.
  const float scale = frame.scale > 0.0f ? frame.scale : 1.0f;
  list.SetGraphicsRoot32BitConstants(0, 1, &scale, 5);
  list.SetGraphicsRootShaderResourceView(1, instancesAt);
  list.SetGraphicsRootShaderResourceView(2, transformsAt);
  list.SetGraphicsRootShaderResourceView(4, matricesAt);
  std::shared_ptr<d3d12::DescriptorHeap> heap;
  {
    std::lock_guard lock(pipelineMutex_);
    heap = uiHeap_;
  }
  // Direct3D 12 needs the heap set on the list before a descriptor table can point into it, so
  // this comes before the BindDrawTextures calls.
  if (heap) list.SetDescriptorHeaps(heap.get());
  list.IASetPrimitiveTopology(d3d12::PrimitiveTopology::TRIANGLESTRIP);

  // Collects the target and the textures the draws use, to be handed over at submission so that
  // they stay referenced along with the list.
  std::vector<std::shared_ptr<void>> used{lease->SharedResource()};
  for (std::uint64_t i = 0; i < frame.drawCount; ++i) {
    const UiDraw& draw = frame.draws[i];
    // Skips a batch that is empty or reaches past the uploaded instances, without failing the
    // frame. Comparing with the remainder avoids overflow in first + count: with 10 instances,
    // first 8 and count 3 is skipped because 3 > 2, while count 2 is drawn.
    if (draw.instanceCount == 0 || draw.firstInstance > frame.instanceCount ||
        draw.instanceCount > frame.instanceCount - draw.firstInstance) {
      continue;
    }
    const TextureRef* texture = nullptr;
    // An index that is unset or out of range leaves texture null. The batch is still drawn, with a
    // null view in the texture's place.
    if (draw.textureIndex != kNoDrawTexture && draw.textureIndex < frame.textureCount && frame.textures) {
      texture = &frame.textures[draw.textureIndex];
    }
    BindDrawTextures(frame.glyphAtlas, texture, list, &used);
    // Must precede the draw: the start instance passed to DrawInstanced is 0, so constant 4 is how
    // the shader learns where this batch begins in the instance buffer.
    list.SetGraphicsRoot32BitConstant(0, draw.firstInstance, 4);
    // Four strip vertices make one quad per instance. No vertex buffer is bound, as the instance
    // data comes from the root views.
    list.DrawInstanced(4, draw.instanceCount, 0, 0);
  }
  list.ResourceBarrier(resource, d3d12::ResourceState::RENDER_TARGET, d3d12::ResourceState::COMMON);
  const TimelinePoint point = SubmitCommandList(open, std::move(used));
  if (point.IsValid()) {
    Retire(point);
  } else {
    counters_.commandListFailures.fetch_add(1);
  }
  // Done after submission and on both outcomes, so the view slot is given back even when the point
  // is invalid.
  ReleaseRenderTargetView(view, point);
  return point;
}

}  // namespace vx::gpu
