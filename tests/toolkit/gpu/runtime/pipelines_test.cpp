// The two pipelines on the Fake backend, read from its command stream: the
// UI heap's sizes and cursor, the draw-skip rule, the root constants, the
// identity matrix of a frame without matrices, the views bound for texture
// indices inside and outside the table, debug names, and the counter behind
// each refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/frame_batches.h"
#include "toolkit/gpu/runtime/pipelines.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;
using vx::ui::render::UiInstance;
using vx::ui::render::UiTransform;

// A frame of `instances` instances, one identity transform and the given draws.
struct PipelineFrame {
  std::vector<UiInstance> instances;
  std::vector<UiTransform> transforms{UiTransform{}};
  std::vector<UiDraw> draws;
  std::vector<TextureRef> textures;
  TextureRef atlas;
  float scale = 1.0f;

  explicit PipelineFrame(std::size_t count = 12) : instances(count) {}
  // The description points into this frame's vectors and copies none of their elements. The frame
  // has to outlive it, and a vector that is reassigned afterwards needs a fresh call, which is why
  // the tests fill in the draws first.
  UiFrameDesc Desc() const {
    // The atlas and scale are taken as they are at the time of the call. An empty texture list
    // gives a null table, so a frame without textures has neither pointer nor count.
    return {.instances = instances.data(), .instanceCount = instances.size(), .glyphAtlas = atlas,
            .textures = textures.empty() ? nullptr : textures.data(), .textureCount = textures.size(),
            .transforms = transforms.data(), .transformCount = transforms.size(), .draws = draws.data(),
            .drawCount = draws.size(), .scale = scale};
  }
};

constexpr float kPipelineClear[4] = {0, 0, 0, 1};

std::vector<std::string> PipelineLines(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    // Searching backwards from position 0 can match only at the start of the line. The prefixes
    // rely on their spacing: "constant 0 @4 " finds the single constant but not the lines that
    // start with "constants".
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// The stream keeps growing over the life of the fake runtime, so a test that draws several frames
// either counts lines over all of them or looks at the last one.
std::vector<std::string> DirectStream(const FakeRuntime& fake) { return fake.system->Stream(d3d12::CommandListType::DIRECT); }

// A lease of the right runtime whose resource is gone.
class DeadLease final : public ResourceLease {
 public:
  // The owner is supplied by the caller so that the lease passes as one of the runtime under test.
  // What sets it apart is then IsValid, which returns false.
  explicit DeadLease(RuntimeIdentity owner) : owner_(owner) {}
  RuntimeIdentity Owner() const override { return owner_; }
  bool IsValid() const override { return false; }
  std::uint64_t SizeInBytes() const override { return 0; }

 private:
  RuntimeIdentity owner_;
};

// Three slots per draw, at least 1024: 341 draws fit the first heap.
TEST(UiPipeline, HeapKeepsItsSlotsUpTo341DrawsAndGrowsForMore) {
  FakeRuntime fake;
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
  PipelineFrame frame;
  // 341 draws ask for 341 * 3 = 1023 slots and stay within the minimum of 1024. One more draw
  // would ask for 1026 and force a larger heap.
  frame.draws.assign(341, UiDraw{0, 1, kNoDrawTexture});
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  auto heap = fake.d3d().UiHeap();
  EXPECT_EQ(heap.slots, 1024u);
  // The cursor moves on by one slot per draw and carries over between frames, so two frames of 341
  // leave it at 682. The factor of three is spare room for later frames, not slots used by one
  // draw.
  EXPECT_EQ(heap.cursor, 682u);
  ASSERT_EQ(fake.system->ShaderHeaps().size(), 1u);
  // A slot holds two descriptors, the atlas view and the texture view, so 1024 slots need a heap
  // of 2048.
  EXPECT_EQ(fake.system->ShaderHeaps()[0].count, 2048u);

  frame.draws.assign(500, UiDraw{0, 1, kNoDrawTexture});
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  heap = fake.d3d().UiHeap();
  // 500 draws ask for 500 * 3 = 1500 slots, above the 1024 in use, so a second heap of 3000
  // descriptors is made and the first is counted as retired.
  EXPECT_EQ(heap.slots, 1500u);
  EXPECT_EQ(heap.cursor, 500u);  // restarted at 0 with the new heap
  EXPECT_EQ(heap.retired, 1u);
  ASSERT_EQ(fake.system->ShaderHeaps().size(), 2u);
  EXPECT_EQ(fake.system->ShaderHeaps()[1].count, 3000u);
  // The draws of all three frames add up here, 341 + 341 + 500 = 1182, so changing the heap
  // between frames must not drop one.
  EXPECT_EQ(PipelineLines(DirectStream(fake), "draw ").size(), 1182u);

  // A heap that cannot grow leaves the one in use.
  fake.system->fail.shader_heap = true;
  // 600 draws would want 1800 slots, which the failing creation cannot give. The call still
  // returns true because a usable heap of 1500 remains: the result tells whether there is a heap,
  // not whether it grew.
  EXPECT_TRUE(fake.d3d().EnsureUiDescriptorHeap(600));
  EXPECT_EQ(fake.d3d().UiHeap().slots, 1500u);
  FakeRuntime fresh;
  fresh.system->fail.shader_heap = true;
  // Zero draws still need the minimum heap, and a new runtime has none to fall back on, so here
  // the same failure returns false.
  EXPECT_FALSE(fresh.d3d().EnsureUiDescriptorHeap(0));

  // Nor does a draw count whose descriptors pass a heap's 32-bit count: six
  // times 0x2AAAAAAB is 2 above 2^32, never a heap of 2.
  fake.system->fail.shader_heap = false;
  // Heap creation works again at this point, so keeping 1500 slots shows that the size itself was
  // refused before a heap was asked for.
  EXPECT_TRUE(fake.d3d().EnsureUiDescriptorHeap(0x2AAAAAABu));
  EXPECT_EQ(fake.d3d().UiHeap().slots, 1500u);
  EXPECT_EQ(fake.system->ShaderHeaps().size(), 2u);
}

TEST(UiPipeline, DrawsOnlyRangesInsideTheFrameWithOnePipelineBind) {
  FakeRuntime fake;
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
  PipelineFrame frame(12);
  // The frame has 12 instances and a draw is a first instance and a count. {10, 5} would end at 15
  // and is skipped, {10, 2} ends exactly at 12 and is kept, {3, 0} is empty, {13, 1} starts past
  // the end, and {0, 12} covers the whole frame.
  frame.draws = {{10, 5, kNoDrawTexture}, {10, 2, kNoDrawTexture}, {3, 0, kNoDrawTexture},
                 {13, 1, kNoDrawTexture}, {0, 12, kNoDrawTexture}};
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  const std::vector<std::string> stream = DirectStream(fake);
  // A skipped range leaves no trace and does not refuse the frame. The kept ones draw four
  // vertices per instance, in the order they were given.
  EXPECT_EQ(PipelineLines(stream, "draw "), (std::vector<std::string>{"draw 4 x 2", "draw 4 x 12"}));
  // The first instance reaches the shader as root constant 4 and not through the draw call, so it
  // has to be set again before each kept draw: 10, then 0.
  EXPECT_EQ(PipelineLines(stream, "constant 0 @4 "), (std::vector<std::string>{"constant 0 @4 10", "constant 0 @4 0"}));
  // Pipeline, descriptor heap and topology are set once for the frame, and the two draws share
  // them.
  EXPECT_EQ(PipelineLines(stream, "pipeline").size(), 1u);
  EXPECT_EQ(PipelineLines(stream, "descriptor heap").size(), 1u);
  EXPECT_EQ(PipelineLines(stream, "topology"), (std::vector<std::string>{"topology 5"}));
  EXPECT_EQ(fake.d3d().Counters().uiFrames.load(), 1u);
}

TEST(UiPipeline, RootConstantsMapPixelsToClipSpaceAndScaleIsPositive) {
  struct Row {
    float scale;
    const char* line;
  };
  // A positive scale passes through unchanged, while zero and negative values are replaced by 1,
  // so the shader is never handed those.
  for (const Row& row : {Row{2.0f, "constants 0 @5 2"}, Row{0.0f, "constants 0 @5 1"}, Row{-3.0f, "constants 0 @5 1"}}) {
    FakeRuntime fake;
    const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
    PipelineFrame frame;
    frame.scale = row.scale;
    frame.draws = {{0, 1, kNoDrawTexture}};
    ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
    const std::vector<std::string> stream = DirectStream(fake);
    // The factors are 2 / 64 = 0.03125 and 2 / 48 = 0.0416667, with an offset of -1 on both axes.
    // Pixel 0 therefore maps to -1 and pixel 64 to 64 * 0.03125 - 1 = 1.
    EXPECT_EQ(PipelineLines(stream, "constants 0 @0"), (std::vector<std::string>{"constants 0 @0 0.03125 0.0416667 -1 -1"}));
    EXPECT_EQ(PipelineLines(stream, "constants 0 @5"), (std::vector<std::string>{row.line})) << row.scale;
    EXPECT_EQ(PipelineLines(stream, "viewport"), (std::vector<std::string>{"viewport 0 0 64 48"}));
    EXPECT_EQ(PipelineLines(stream, "scissor"), (std::vector<std::string>{"scissor 0 0 64 48"}));
  }
}

// Matrices count only with both a pointer and a count: otherwise one identity.
TEST(UiPipeline, FrameWithoutMatricesUploadsOneIdentity) {
  const vx::ui::render::ColorMatrix own{};
  struct Case {
    const char* name;
    const vx::ui::render::ColorMatrix* matrices;
    std::uint64_t count;
  };
  for (const Case& c : {Case{"none", nullptr, 0}, Case{"a pointer without a count", &own, 0},
                        Case{"a count without a pointer", nullptr, 2}}) {
    SCOPED_TRACE(c.name);
    FakeRuntime fake;
    const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
    PipelineFrame frame;
    frame.draws = {{0, 12, kNoDrawTexture}};
    UiFrameDesc desc = frame.Desc();
    // The two matrix fields are set on the finished description because the frame helper has none.
    // Each case leaves at least one of them empty, and that has to be enough for the identity to
    // be used.
    desc.colorMatrices = c.matrices;
    desc.colorMatrixCount = c.count;
    ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, desc).IsValid());
    const auto ring = fake.d3d().UploadRingState();
    ASSERT_TRUE(ring.exists && ring.mapped);
    const std::vector<std::string> srv = PipelineLines(DirectStream(fake), "srv 4 ");
    ASSERT_EQ(srv.size(), 1u);
    // The six characters of "srv 4 " are cut off, and the rest of the line is the GPU address in
    // hexadecimal that was bound for the matrices.
    const std::uint64_t address = std::stoull(srv[0].substr(6), nullptr, 16);
    // The offset below is an unsigned subtraction. An address before the ring's start would wrap
    // to a huge value and make the copy read far outside the mapping.
    ASSERT_GE(address, ring.gpuAddress);
    float matrix[20];
    // The ring's GPU and processor addresses run in step, so the same offset from the start finds
    // the uploaded bytes through the mapped pointer.
    std::memcpy(matrix, ring.mapped + (address - ring.gpuAddress), sizeof matrix);
    // The 20 floats are a 4 x 4 identity followed by four zeros, 80 bytes in all.
    const float identity[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(matrix, matrix + 20, identity));
    // Instances (12 x 80), the transform (32) and one matrix (80), each at a multiple of 16.
    EXPECT_EQ(ring.head, 960u + 32u + 80u);
    EXPECT_EQ(ring.chunks, 1u) << "the frame's uploads are retired with its submission";
  }
}

TEST(UiPipeline, EachDrawBindsTheAtlasAndItsTextureOrNullViews) {
  FakeRuntime fake;
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
  PipelineFrame frame;
  // A second runtime supplies a texture that is valid in itself but belongs elsewhere, so its
  // index lies inside the table and still has to give a null view.
  FakeRuntime other;
  frame.atlas = fake.Texture(TextureFormat::R8Unorm, 16, 16);
  // The table holds two entries; the third lies past its count.
  frame.textures = {fake.Texture(TextureFormat::Bgra8Unorm, 5, 4), other.Texture(TextureFormat::Bgra8Unorm, 6, 6),
                    fake.Texture(TextureFormat::Bgra8Unorm, 7, 7)};
  frame.draws = {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, kNoDrawTexture}};
  UiFrameDesc desc = frame.Desc();
  // The vector holds three textures but the description admits two. Index 2 therefore points at a
  // real texture past the count, which must not be bound.
  desc.textureCount = 2;
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, desc).IsValid());
  // The number after # is the first descriptor of the draw's slot, twice the slot number, so slots
  // 0 to 3 give 0, 2, 4 and 6. Each line then lists the atlas and the draw's texture as size and
  // format, where 61 is R8 and 87 is BGRA8. A texture that cannot be used leaves the draw in place
  // with a null view.
  EXPECT_EQ(PipelineLines(DirectStream(fake), "table "),
            (std::vector<std::string>{"table 3 #0 16x16:61 5x4:87", "table 3 #2 16x16:61 null:87",
                                      "table 3 #4 16x16:61 null:87", "table 3 #6 16x16:61 null:87"}));
  // Without an atlas its view is a null R8 view.
  frame.atlas = {};
  frame.draws = {{0, 1, 0}};
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  // The first frame used slots 0 to 3, so this draw takes slot 4 and its table starts at
  // descriptor 8.
  EXPECT_EQ(PipelineLines(DirectStream(fake), "table ").back(), "table 3 #8 null:61 5x4:87");
  // A count without a table binds a null view.
  frame.draws = {{0, 1, 1}};
  UiFrameDesc countOnly = frame.Desc();
  // The index 1 is below the count of 3, so only a check of the table pointer keeps this from
  // reading through null.
  countOnly.textures = nullptr;
  countOnly.textureCount = 3;
  ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, countOnly).IsValid());
  EXPECT_EQ(PipelineLines(DirectStream(fake), "table ").back(), "table 3 #10 null:61 null:87");
}

TEST(UiPipeline, ARecordedDrawKeepsItsViewsWhenTheSlotIsRewritten) {
  FakeRuntime fake;
  fake.system->auto_complete = false;  // every frame stays in flight
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
  // One call records one frame with the given number of draws, all using the same texture. A
  // failed ASSERT inside the lambda leaves the lambda alone, and the test then goes on.
  auto draw = [&](const TextureRef& texture, std::size_t draws) {
    PipelineFrame frame;
    frame.textures = {texture};
    frame.draws.assign(draws, UiDraw{0, 1, 0});
    ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  };
  std::int64_t inFlight = 0;
  {
    const TextureRef first = fake.Texture(TextureFormat::Bgra8Unorm, 5, 4);
    draw(first, 1);  // slot 0
    // The count is taken while the local reference is still held. When the block ends that
    // reference is dropped, and an unchanged count shows that the unfinished frame keeps the
    // texture alive by itself.
    inFlight = d3d12::fake::LiveObjects();
  }
  EXPECT_EQ(d3d12::fake::LiveObjects(), inFlight) << "the GPU still reads the released texture";
  const TextureRef filler = fake.Texture(TextureFormat::Bgra8Unorm, 6, 6);
  // One slot is already used and three frames of 341 take 1023 more, which fills all 1024. No
  // single frame needs more than 1023 slots, so the heap does not grow and the next draw wraps
  // round to slot 0.
  for (int i = 0; i < 3; ++i) draw(filler, 341);  // slots 1..1023
  draw(fake.Texture(TextureFormat::Bgra8Unorm, 7, 7), 1);  // slot 0 again
  const std::vector<std::string> tables = PipelineLines(DirectStream(fake), "table ");
  // 1 + 1023 + 1 draws give 1025 tables. The first and the last name the same descriptors but
  // different textures, so reusing the slot must not change what the earlier draw recorded.
  ASSERT_EQ(tables.size(), 1025u);
  EXPECT_EQ(tables.front(), "table 3 #0 null:61 5x4:87");
  EXPECT_EQ(tables.back(), "table 3 #0 null:61 7x7:87");
  EXPECT_EQ(fake.system->ShaderHeaps().size(), 1u);
}

TEST(PrimitivePipeline, DrawsATriangleListAndRefusesNothingToDraw) {
  FakeRuntime fake;
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 64, 48);
  const PrimitiveVertex triangle[3] = {{0, 0, 1, 0, 0, 1}, {10, 0, 1, 0, 0, 1}, {0, 10, 1, 0, 0, 1}};
  // The vertices are valid here and the count is zero; the next call turns that round, so either
  // one missing is enough for a refusal.
  EXPECT_FALSE(fake.runtime->DrawPrimitives(target, kPipelineClear, triangle, 0).IsValid());
  EXPECT_FALSE(fake.runtime->DrawPrimitives(target, kPipelineClear, nullptr, 3).IsValid());
  EXPECT_TRUE(PipelineLines(DirectStream(fake), "draw").empty());
  EXPECT_TRUE(fake.system->Pipelines().empty()) << "nothing to draw builds nothing";
  const SubmissionCounters& counters = fake.d3d().Counters();
  // These refusals raise neither counter: no UI frame was drawn, and the calls returned before a
  // command list was wanted.
  EXPECT_EQ(counters.uiFrames.load() + counters.commandListFailures.load(), 0u);

  ASSERT_TRUE(fake.runtime->DrawPrimitives(target, kPipelineClear, triangle, 3).IsValid());
  const std::vector<std::string> stream = DirectStream(fake);
  EXPECT_EQ(PipelineLines(stream, "constants 0 @0"), (std::vector<std::string>{"constants 0 @0 0.03125 0.0416667 -1 -1"}));
  // A vertex is six floats, or 24 bytes, so three of them make a buffer of 72 bytes with a stride
  // of 24.
  EXPECT_EQ(PipelineLines(stream, "vertex buffer"), (std::vector<std::string>{"vertex buffer 0 72/24"}));
  EXPECT_EQ(PipelineLines(stream, "topology"), (std::vector<std::string>{"topology 4"}));
  EXPECT_EQ(PipelineLines(stream, "draw"), (std::vector<std::string>{"draw 3 x 1"}));
  EXPECT_EQ(fake.d3d().UploadRingState().chunks, 1u) << "the vertices are retired with the draw";
}

TEST(PrimitivePipeline, RefusesWhatCannotBeDrawnAndGivesBackItsViewSlots) {
  FakeRuntime fake;
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 8, 8);
  const PrimitiveVertex triangle[3] = {{0, 0, 1, 0, 0, 1}, {8, 0, 1, 0, 0, 1}, {0, 8, 1, 0, 0, 1}};
  auto draw = [&] { return fake.runtime->DrawPrimitives(target, kPipelineClear, triangle, 3).IsValid(); };
  fake.system->fail.pipeline = true;
  EXPECT_FALSE(draw()) << "no pipeline";
  fake.system->fail.pipeline = false;
  fake.system->fail.allocator = true;
  EXPECT_FALSE(draw()) << "no command list";
  // Two draws have been refused by now but the counter stands at 1, so the missing pipeline is not
  // counted as a command list failure.
  EXPECT_EQ(fake.d3d().Counters().commandListFailures.load(), 1u);
  fake.system->fail.allocator = false;
  // The loop draws once more than there are view slots. The fake completes its work at once by
  // default, so the last draw succeeds only if finished draws give their slots back and the two
  // refusals above kept none.
  for (std::uint32_t i = 0; i <= kRenderTargetSlots; ++i) ASSERT_TRUE(draw()) << i;
  const std::size_t drawn = PipelineLines(DirectStream(fake), "draw").size();
  // Targets that name no texture of this runtime, and a missing clear colour.
  FakeRuntime other;
  // The handle is left in place and only the lease is removed, so the refusal cannot come from an
  // empty handle.
  TextureRef noLease = target;
  noLease.lease = nullptr;
  for (const TextureRef& bad : {noLease, other.Texture(TextureFormat::Bgra8Unorm, 8, 8)}) {
    EXPECT_FALSE(fake.runtime->DrawPrimitives(bad, kPipelineClear, triangle, 3).IsValid());
  }
  EXPECT_FALSE(fake.runtime->DrawPrimitives(target, nullptr, triangle, 3).IsValid()) << "no clear colour";
  EXPECT_EQ(PipelineLines(DirectStream(fake), "draw").size(), drawn) << "a refused target runs nothing";
  // The device is lost last, because the refusals above must be seen on a working device to show
  // their own causes.
  fake.runtime->MarkDeviceLost();
  EXPECT_FALSE(draw()) << "a lost device";
  EXPECT_EQ(PipelineLines(DirectStream(fake), "draw").size(), drawn) << "a lost device runs nothing";
}

TEST(Pipelines, BuiltOnceWithTheirStatesAndRootSignatures) {
  FakeRuntime fake;
  const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 8, 8);
  const PrimitiveVertex triangle[3] = {{0, 0, 1, 0, 0, 1}, {8, 0, 1, 0, 0, 1}, {0, 8, 1, 0, 0, 1}};
  PipelineFrame frame;
  frame.draws = {{0, 1, kNoDrawTexture}};
  // Both pipelines are used twice, yet the fake must list two in all, so the second round has to
  // reuse them. Drawing primitives first fixes the order that the indices 0 and 1 below depend on.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(fake.runtime->DrawPrimitives(target, kPipelineClear, triangle, 3).IsValid());
    ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
  }
  const std::vector<d3d12::GraphicsPipelineStateDesc> pipelines = fake.system->Pipelines();
  ASSERT_EQ(pipelines.size(), 2u);  // the primitive pipeline, then the UI one
  for (const d3d12::GraphicsPipelineStateDesc& state : pipelines) {
    EXPECT_EQ(state.sample_mask, 0xFFFFFFFFu);
    EXPECT_EQ(state.fill, d3d12::FillMode::SOLID);
    EXPECT_EQ(state.cull, d3d12::CullMode::NONE);
    EXPECT_EQ(state.render_target_format, d3d12::Format::B8G8R8A8_UNORM);
    EXPECT_EQ(state.sample_count, 1u);
  }
  // The primitive pipeline overwrites the target and reads its vertices through two input
  // elements. The UI pipeline blends and has no input elements, so its geometry comes from bound
  // buffers.
  EXPECT_FALSE(pipelines[0].blend.blend_enable);
  EXPECT_EQ(pipelines[0].input_element_count, 2u);
  EXPECT_TRUE(pipelines[1].blend.blend_enable);
  EXPECT_EQ(pipelines[1].input_element_count, 0u);

  const auto signatures = fake.system->RootSignatures();
  ASSERT_EQ(signatures.size(), 2u);
  EXPECT_EQ(signatures[0].flags, d3d12::ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
  EXPECT_TRUE(signatures[0].samplers.empty());
  // The bit that allows an input layout is not set in this value, in keeping with a UI pipeline
  // without input elements.
  EXPECT_EQ(signatures[1].flags, 0x1Cu);
  ASSERT_EQ(signatures[1].samplers.size(), 1u);
  const d3d12::StaticSamplerDesc& sampler = signatures[1].samplers[0];
  EXPECT_EQ(sampler.filter, d3d12::Filter::MIN_MAG_MIP_LINEAR);
  for (const d3d12::TextureAddressMode mode : {sampler.address_u, sampler.address_v, sampler.address_w}) {
    EXPECT_EQ(mode, d3d12::TextureAddressMode::CLAMP);
  }
  EXPECT_EQ(sampler.min_lod, 0.0f);
  // This is the largest finite float, so the sampler sets no practical upper limit on the mip
  // level.
  EXPECT_EQ(sampler.max_lod, 3.402823466e38f);
}

TEST(Pipelines, NamedOnlyWithDebugNames) {
  for (const bool names : {false, true}) {
    FakeRuntime fake(testing::Hardware(), {.debugNames = names});
    const TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 8, 8);
    const PrimitiveVertex triangle[3] = {{0, 0, 1, 0, 0, 1}, {8, 0, 1, 0, 0, 1}, {0, 8, 1, 0, 0, 1}};
    ASSERT_TRUE(fake.runtime->DrawPrimitives(target, kPipelineClear, triangle, 3).IsValid());
    PipelineFrame frame;
    frame.draws = {{0, 1, kNoDrawTexture}};
    ASSERT_TRUE(fake.runtime->DrawUiFrame(target, kPipelineClear, frame.Desc()).IsValid());
    std::vector<std::string> pipelineNames;
    for (const std::string& name : fake.system->Names()) {
      // The fake lists the names of other objects as well, so the list is cut down to root
      // signatures, pipelines and the shader-visible heap before it is compared.
      if (name.find("pipeline") != std::string::npos || name.find("root signature") != std::string::npos ||
          name.find("shader-visible") != std::string::npos) {
        pipelineNames.push_back(name);
      }
    }
    if (names) {
      // The names come in the order of creation: a root signature before the pipeline that needs
      // it, the primitive pair first because it is drawn first, and the UI heap ahead of the UI
      // root signature.
      EXPECT_EQ(pipelineNames, (std::vector<std::string>{
                                   "vx::gpu primitive root signature", "vx::gpu primitive pipeline",
                                   "vx::gpu ui shader-visible heap", "vx::gpu ui primitive root signature",
                                   "vx::gpu ui primitive pipeline"}));
    } else {
      EXPECT_TRUE(pipelineNames.empty());
    }
  }
}

// Each refusal and the one counter it raises (besides uiFrames).
TEST(UiPipeline, EachRefusalRaisesItsCounter) {
  // The target is judged before the frame: the target faults marked "and
  // empty" come with a frame without draws.
  enum class Fault {
    // Failure messages print a fault as its number, counted from 0 in this order, so 1 in a
    // message means Lost and 20 means Execute.
    Target, Lost, ForeignTarget, NoHandleAndEmpty, NoLeaseAndEmpty, DeadLeaseAndEmpty, NoClearColor, Empty,
    NoInstances, NoInstanceCount, NoDraws, NoTransforms, NoTransformCount, RootSignature, Pipeline, Instances,
    Transforms, Matrices, Allocator, NoViewSlot, Execute
  };
  struct Row {
    Fault fault;
    // A pointer to member names the counter without an object, so one table serves the new runtime
    // that is made for each row.
    std::atomic<std::uint64_t> SubmissionCounters::*counter;
  };
  // Several faults share a counter. Instances and matrices both raise uiUploadFailures while
  // transforms have a counter of their own, and a missing allocator and a failed execution both
  // count as command list failures.
  const Row rows[] = {
      {Fault::Target, &SubmissionCounters::uiRefusedTarget},
      {Fault::Lost, &SubmissionCounters::uiRefusedTarget},
      {Fault::ForeignTarget, &SubmissionCounters::uiRefusedTarget},
      {Fault::NoHandleAndEmpty, &SubmissionCounters::uiRefusedTarget},
      {Fault::NoLeaseAndEmpty, &SubmissionCounters::uiRefusedTarget},
      {Fault::DeadLeaseAndEmpty, &SubmissionCounters::uiRefusedTarget},
      {Fault::NoClearColor, &SubmissionCounters::uiRefusedTarget},
      {Fault::Empty, &SubmissionCounters::uiRefusedEmpty},
      {Fault::NoInstances, &SubmissionCounters::uiRefusedEmpty},
      {Fault::NoInstanceCount, &SubmissionCounters::uiRefusedEmpty},
      {Fault::NoDraws, &SubmissionCounters::uiRefusedEmpty},
      {Fault::NoTransforms, &SubmissionCounters::uiRefusedEmpty},
      {Fault::NoTransformCount, &SubmissionCounters::uiRefusedEmpty},
      {Fault::RootSignature, &SubmissionCounters::uiRefusedPipeline},
      {Fault::Pipeline, &SubmissionCounters::uiRefusedPipeline},
      {Fault::Instances, &SubmissionCounters::uiUploadFailures},
      {Fault::Transforms, &SubmissionCounters::uiTransformUploadFailures},
      {Fault::Matrices, &SubmissionCounters::uiUploadFailures},
      {Fault::Allocator, &SubmissionCounters::commandListFailures},
      {Fault::NoViewSlot, &SubmissionCounters::uiRefusedView},
      {Fault::Execute, &SubmissionCounters::commandListFailures},
  };
  // The loop at the end compares each of these with the expected one, so a counter left out of
  // this list could rise by mistake unnoticed. uiFrames is checked apart from them, since it goes
  // up in every row.
  const std::atomic<std::uint64_t> SubmissionCounters::*all[] = {
      &SubmissionCounters::uiRefusedTarget,   &SubmissionCounters::uiRefusedEmpty,
      &SubmissionCounters::uiRefusedPipeline, &SubmissionCounters::uiUploadFailures,
      &SubmissionCounters::uiTransformUploadFailures, &SubmissionCounters::commandListFailures,
      &SubmissionCounters::uiRefusedView};
  for (const Row& row : rows) {
    // A new runtime per row starts the counters at zero and clears the failure switches, so no row
    // depends on the one before.
    FakeRuntime fake;
    // Declared outside the switch so that the second runtime is still alive when the draw receives
    // its texture.
    std::unique_ptr<FakeRuntime> other;
    TextureRef target = fake.Texture(TextureFormat::Bgra8Unorm, 8, 8);
    PipelineFrame frame;
    frame.draws = {{0, 1, kNoDrawTexture}};
    // Most faults change this copy and leave the frame's vectors whole, so one field is wrong at a
    // time, apart from the rows that are also made empty on purpose.
    UiFrameDesc desc = frame.Desc();
    const vx::ui::render::ColorMatrix matrix{};
    const float* clear = kPipelineClear;
    switch (row.fault) {
      case Fault::Target: target = {}; break;
      case Fault::Lost: fake.runtime->MarkDeviceLost(); break;
      case Fault::ForeignTarget:
        other = std::make_unique<FakeRuntime>();
        target = other->Texture(TextureFormat::Bgra8Unorm, 8, 8);
        break;
      case Fault::NoHandleAndEmpty:
        target.handle = {};
        desc.drawCount = 0;
        break;
      case Fault::NoLeaseAndEmpty:
        target.lease = nullptr;
        desc.drawCount = 0;
        break;
      case Fault::DeadLeaseAndEmpty:
        // The lease carries this runtime's identity, so a check of the owner alone would let it
        // through, and the refusal has to come from IsValid.
        target.lease = std::make_shared<DeadLease>(fake.runtime->Identity());
        desc.drawCount = 0;
        break;
      case Fault::NoClearColor: clear = nullptr; break;
      case Fault::Empty: desc.drawCount = 0; break;
      case Fault::NoInstances: desc.instances = nullptr; break;
      case Fault::NoInstanceCount: desc.instanceCount = 0; break;
      case Fault::NoDraws: desc.draws = nullptr; break;
      case Fault::NoTransforms: desc.transforms = nullptr; break;
      case Fault::NoTransformCount: desc.transformCount = 0; break;
      case Fault::RootSignature: fake.system->fail.root_signature = true; break;
      case Fault::Pipeline: fake.system->fail.pipeline = true; break;
      // 2^40 instances of 80 bytes are about 88 TB, far beyond what an upload can hold. The draw's
      // range {0, 1} still lies inside the count, so the upload is what fails.
      case Fault::Instances: desc.instanceCount = 1ull << 40; break;  // never read: refused before the copy
      case Fault::Transforms: desc.transformCount = 1ull << 40; break;
      case Fault::Matrices:
        // The pointer has to be set as well, because a count without one would be replaced by a
        // single identity matrix and the frame would be accepted.
        desc.colorMatrices = &matrix;
        desc.colorMatrixCount = 1ull << 40;
        break;
      case Fault::Allocator: fake.system->fail.allocator = true; break;
      case Fault::NoViewSlot:
        // Every view slot is held by a clear the GPU has not finished.
        fake.system->auto_complete = false;
        // Exactly as many clears as there are slots succeed, and each one keeps its slot while in
        // flight. The draw below then asks for one more than exists.
        for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) {
          ASSERT_TRUE(fake.runtime->ClearTexture(target, kPipelineClear).IsValid());
        }
        break;
      case Fault::Execute: fake.system->fail.execute = true; break;
    }
    EXPECT_FALSE(fake.runtime->DrawUiFrame(target, clear, desc).IsValid()) << static_cast<int>(row.fault);
    SubmissionCounters& counters = fake.d3d().Counters();
    // uiFrames counts attempts, refused ones included, so it is 1 although no frame was drawn.
    EXPECT_EQ(counters.uiFrames.load(), 1u);
    for (auto counter : all) {
      // The expected counter must be exactly 1 and the others 0, so a refusal that is counted
      // twice or under two causes fails as well.
      EXPECT_EQ((counters.*counter).load(), counter == row.counter ? 1u : 0u) << static_cast<int>(row.fault);
    }
    // This holds for the Execute row too, where the refusal comes at submission and not before
    // recording.
    EXPECT_TRUE(PipelineLines(DirectStream(fake), "draw").empty());
    // A refused frame is never among the accepted ones.
    EXPECT_NE(fake.runtime->DiagnosticsReport().find("ui submits: 0 accepted, 1 refused"), std::string::npos)
        << static_cast<int>(row.fault);
  }
}

}  // namespace
}  // namespace vx::gpu
