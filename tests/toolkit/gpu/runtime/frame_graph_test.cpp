// The frame-graph executor on the Fake backend: the barriers, clears and
// copies it records for small graphs, refused graphs, and transient textures
// that live until the GPU has passed the graph's point.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "toolkit/gpu/runtime/frame_graph.h"
#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;
using Lines = std::vector<std::string>;

// Runs small frame graphs through ExecuteFrameGraph on a scripted device and checks what reaches
// the direct queue. A graph is a list of resources and a list of passes; an access pairs a
// resource index with an access value, and the plan's order says which passes run and when. For a
// pass the executor moves the resources into the needed states and acts on the callback's result,
// which may ask for a clear or a copy by access index. At the end the resources return to state 0
// and a signal closes the stream. Tests turn auto_complete off when work must stay pending.
FrameGraphResource Transient(const char* name) {
  return {.name = name, .width = 2, .height = 2, .format = TextureFormat::Bgra8Unorm, .transient = true,
          .usage = TextureUsage::RenderTarget};
}

// The order of the accesses matters: the indices in a FramePassResult and the entries of
// context.resources both follow it.
FrameGraphPass Pass(std::vector<FrameGraphAccess> accesses) { return {std::move(accesses)}; }

struct GraphCase {
  const char* name;
  FrameGraph graph;
  std::vector<std::uint32_t> order;
  FramePassResult result;  // what the callback answers for every pass
  Lines stream;
};

TEST(FrameGraphExecutor, BarrierSequences) {
  FramePassResult none;
  // Clear and copy fields are indices into the pass's access list, not into the graph's resources.
  // The passes used with clearFourth and clearThird have two accesses, so 3 lies beyond the list
  // and 2 is the first index past its end.
  FramePassResult clearFourth;
  clearFourth.clearAccess = 3;
  FramePassResult clearThird;
  clearThird.clearAccess = 2;
  // Index 0 is valid in its pass, but that access names resource 1 of a graph that has just
  // resource 0. The clear must therefore be dropped when the resource is looked up, not when the
  // access is.
  FramePassResult clearFirst;
  clearFirst.clearAccess = 0;
  FramePassResult copy;
  copy.copySourceAccess = 0;
  copy.copyDestinationAccess = 1;
  // An index far below zero names no access; one read from it would land far
  // outside the pass.
  constexpr std::int32_t kFarBelow = std::numeric_limits<std::int32_t>::min();
  // A copy needs both ends. These two variants take away one each, and then not even the remaining
  // end may be moved into its copy state.
  FramePassResult copyWithoutSource = copy;
  copyWithoutSource.copySourceAccess = kFarBelow;
  FramePassResult copyWithoutDestination = copy;
  copyWithoutDestination.copyDestinationAccess = kFarBelow;
  // The access values show up as states: 0 gives 2048 (copy source), 1 gives 128 (shader read), 2
  // and 4 give 4 (render target), 3 gives 8 (unordered access), 5 gives 1024 (copy destination),
  // and 6 gives no barrier. A barrier is recorded when the state changes, so a second read adds
  // none. A copy first moves its ends, as in 4->2048 and 128->1024, unless the pass already put
  // them in the copy states.
  const std::vector<GraphCase> cases = {
      {"no passes", {{Transient("a")}, {}}, {}, none, {"signal 1"}},
      {"copy source, then render target",
       {{Transient("a")}, {Pass({{0, 0}, {0, 2}})}}, {0}, none,
       {"barrier 0->2048", "barrier 2048->4", "barrier 4->0", "signal 1"}},
      {"two reads of one resource",
       {{Transient("a"), Transient("b")}, {Pass({{1, 1}}), Pass({{1, 1}})}}, {0, 1}, none,
       {"barrier 0->128", "barrier 128->0", "signal 1"}},
      {"a clear of an access the pass does not have",
       {{Transient("a")}, {Pass({{0, 2}, {0, 2}})}}, {0}, clearFourth,
       {"barrier 0->4", "barrier 4->0", "signal 1"}},
      {"a clear of the access just past the pass",
       {{Transient("a")}, {Pass({{0, 2}, {0, 2}})}}, {0}, clearThird,
       {"barrier 0->4", "barrier 4->0", "signal 1"}},
      {"accesses and a clear of a resource the graph does not have",
       {{Transient("a")}, {Pass({{1, 2}, {0, 1}})}}, {0}, clearFirst,
       {"barrier 0->128", "barrier 128->0", "signal 1"}},
      {"passes in the plan's order, not the list's",
       {{Transient("a")}, {Pass({{0, 2}}), Pass({{0, 0}})}}, {1, 0}, none,
       {"barrier 0->2048", "barrier 2048->4", "barrier 4->0", "signal 1"}},
      {"unordered access", {{Transient("a")}, {Pass({{0, 3}})}}, {0}, none,
       {"barrier 0->8", "barrier 8->0", "signal 1"}},
      {"an access value without a state", {{Transient("a")}, {Pass({{0, 6}})}}, {0}, none, {"signal 1"}},
      {"render target, then colour write",
       {{Transient("a")}, {Pass({{0, 2}}), Pass({{0, 4}})}}, {0, 1}, none,
       {"barrier 0->4", "barrier 4->0", "signal 1"}},
      {"a copy moves its resources into the copy states",
       {{Transient("a"), Transient("b")}, {Pass({{0, 2}, {1, 1}})}}, {0}, copy,
       {"barrier 0->4", "barrier 0->128", "barrier 4->2048", "barrier 128->1024", "copy resource", "barrier 2048->0",
        "barrier 1024->0", "signal 1"}},
      {"a copy destination returns to common",
       {{Transient("a"), Transient("b")}, {Pass({{0, 0}, {1, 5}})}}, {0}, copy,
       {"barrier 0->2048", "barrier 0->1024", "copy resource", "barrier 2048->0", "barrier 1024->0", "signal 1"}},
      {"a copy without a source moves nothing",
       {{Transient("a"), Transient("b")}, {Pass({{0, 2}, {1, 1}})}}, {0}, copyWithoutSource,
       {"barrier 0->4", "barrier 0->128", "barrier 4->0", "barrier 128->0", "signal 1"}},
      {"a copy without a destination moves nothing",
       {{Transient("a"), Transient("b")}, {Pass({{0, 2}, {1, 1}})}}, {0}, copyWithoutDestination,
       {"barrier 0->4", "barrier 0->128", "barrier 4->0", "barrier 128->0", "signal 1"}},
  };
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh runtime for each case, so the stream starts empty and the first signal has the value
    // 1.
    FakeRuntime fake;
    const std::function<FramePassResult(const FramePassContext&)> callback = [&c](const FramePassContext&) {
      return c.result;
    };
    // The list of supplied textures is empty, because these graphs use transient resources
    // throughout.
    const TimelinePoint point = fake.runtime->ExecuteFrameGraph({.order = c.order, .issues = {}}, c.graph, {}, &callback);
    EXPECT_TRUE(point.IsValid());
    EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT), c.stream);
  }
}

TEST(FrameGraphExecutor, ClearsASuppliedTextureAndCopiesIt) {
  FakeRuntime fake;
  const TextureRef supplied = fake.Texture(TextureFormat::Bgra8Unorm, 2, 2);
  // The executor makes resource 0, while the caller supplies resource 1. Pass 0 clears scratch and
  // pass 1 copies it to out, so the red arrives in out only if scratch keeps its pixels between
  // the passes.
  FrameGraph graph{{Transient("scratch"), {.name = "out", .width = 2, .height = 2,
                                           .format = TextureFormat::Bgra8Unorm, .transient = false}},
                   {Pass({{0, 2}}), Pass({{0, 0}, {1, 5}})}};
  std::vector<std::uint32_t> seen;
  const std::function<FramePassResult(const FramePassContext&)> callback = [&seen](const FramePassContext& context) {
    seen.push_back(context.passIndex);
    EXPECT_EQ(context.resourceCount, context.passIndex == 0 ? 1u : 2u);
    FramePassResult result;
    if (context.passIndex == 0) {
      result.clearAccess = 0;
      result.clearColor[0] = 1.0f;
      result.clearColor[1] = 0.0f;
      result.clearColor[2] = 0.0f;
    } else {
      result.copySourceAccess = 0;
      result.copyDestinationAccess = 1;
    }
    return result;
  };
  // The supplied list runs parallel to the graph's resources: an empty reference for the transient
  // one, then the texture for out.
  ASSERT_TRUE(fake.runtime->ExecuteFrameGraph({.order = {0, 1}, .issues = {}}, graph, {{}, supplied}, &callback)
                  .IsValid());
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1}));
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(fake.runtime->ReadbackTexture(supplied, pixels, 0));
  // Four BGRA pixels without row padding: red 1.0 lands in the third byte as 255. The callback
  // leaves alpha at its default, which the fourth byte shows to be opaque.
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(FrameGraphExecutor, RefusedGraphsRecordNothing) {
  FakeRuntime fake;
  const FrameGraph graph{{Transient("a")}, {Pass({{0, 2}})}};
  // The plan names pass 1 of a graph whose one pass is pass 0.
  EXPECT_FALSE(fake.runtime->ExecuteFrameGraph({.order = {0, 1}, .issues = {}}, graph, {}, nullptr).IsValid());
  // A plan that carries an issue is refused even though its order could run.
  EXPECT_FALSE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {"a cycle"}}, graph, {}, nullptr).IsValid());
  // A copy, so that graph itself stays valid for the calls that follow.
  FrameGraph unmakeable = graph;
  unmakeable.resources[0].format = TextureFormat::Unknown;
  EXPECT_FALSE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, unmakeable, {}, nullptr).IsValid());
  fake.system->fail.allocator = true;
  EXPECT_FALSE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, nullptr).IsValid());
  // Lifted again so that the next refusal comes from the lost device alone. The loss is not
  // undone, so it has to come after the cases that need a working device.
  fake.system->fail.allocator = false;
  fake.runtime->MarkDeviceLost();
  EXPECT_FALSE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, nullptr).IsValid());
  // Nothing to create, yet still refused.
  EXPECT_FALSE(fake.runtime->ExecuteFrameGraph({}, FrameGraph{}, {}, nullptr).IsValid());
  // Checked once at the end, so the two expectations cover the refusals above together: nothing
  // was recorded on the direct queue and no allocator was left in the pool.
  EXPECT_TRUE(fake.system->Stream(d3d12::CommandListType::DIRECT).empty());
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), 0);
}

TEST(FrameGraphExecutor, TransientsAreMadeFromTheirResourceAndMissingOnesAreEmpty) {
  // Debug names are switched on so that the transient's name can be found among the system's names
  // below.
  FakeRuntime fake(testing::Hardware(), {.debugNames = true});
  // The first access names resource 1, which this graph lacks. It keeps its place all the same, so
  // context.resources[0] is empty and scratch sits at index 1.
  const FrameGraph graph{{{.name = "scratch", .width = 3, .height = 2, .format = TextureFormat::Bgra8Unorm,
                           .transient = true, .usage = TextureUsage::RenderTarget | TextureUsage::UnorderedAccess}},
                         {Pass({{1, 2}, {0, 3}})}};
  int calls = 0;
  const std::function<FramePassResult(const FramePassContext&)> callback = [&calls](const FramePassContext& context) {
    ++calls;
    EXPECT_EQ(context.resourceCount, 2u);
    EXPECT_FALSE(context.resources[0].IsValid());
    const auto* lease = dynamic_cast<const NativeLease*>(context.resources[1].lease.get());
    EXPECT_NE(lease, nullptr);
    // The callback returns a value, so gtest's ASSERT macros, which return without one, cannot be
    // used in it. This test guards the dereference instead.
    if (lease) {
      const d3d12::ResourceDesc desc = lease->Resource()->GetDesc();
      EXPECT_EQ(desc.width, 3u);
      EXPECT_EQ(desc.height, 2u);
      EXPECT_EQ(desc.flags, d3d12::RESOURCE_FLAG_ALLOW_RENDER_TARGET | d3d12::RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    }
    return FramePassResult{};
  };
  ASSERT_TRUE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, &callback).IsValid());
  // Without this, the expectations in the callback would also pass if it were not called at all.
  EXPECT_EQ(calls, 1);
  const std::vector<std::string> names = fake.system->Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "scratch"), names.end());
  // An empty callback is as good as none.
  const std::function<FramePassResult(const FramePassContext&)> empty;
  // Calling an empty std::function throws, so the executor has to test the function itself and not
  // just the pointer to it.
  EXPECT_TRUE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, &empty).IsValid());
}

TEST(FrameGraphExecutor, ClearViewSlotsComeBackAfterThePointOrAtOnceOnFailure) {
  const FrameGraph graph{{Transient("a")}, {Pass({{0, 2}})}};
  const std::function<FramePassResult(const FramePassContext&)> clear = [](const FramePassContext&) {
    FramePassResult result;
    result.clearAccess = 0;
    return result;
  };
  FakeRuntime fake;
  // Nothing completes by itself, so a clear keeps its view slot and the loop can use up all
  // kRenderTargetSlots of them.
  fake.system->auto_complete = false;
  for (std::uint32_t i = 0; i < kRenderTargetSlots; ++i) {
    ASSERT_TRUE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, &clear).IsValid()) << i;
  }
  // With every slot held the clear is skipped and the graph still runs.
  EXPECT_TRUE(fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, &clear).IsValid());
  fake.system->CompleteAll();
  RenderTargetView view;
  ASSERT_TRUE(fake.d3d().AcquireRenderTargetView(view));
  EXPECT_EQ(view.slot, 0u);
  // Slot 0 was held by one clear in the loop, so it comes back with its generation at 2.
  EXPECT_EQ(view.generation, 2u);

  FakeRuntime failing;
  failing.system->auto_complete = false;
  // The submit fails, so there is no point whose completion could free the slot. Slot 0 at
  // generation 2 then shows that the clear took it and that the failed call gave it back.
  failing.system->fail.execute = true;
  EXPECT_FALSE(failing.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, &clear).IsValid());
  ASSERT_TRUE(failing.d3d().AcquireRenderTargetView(view));
  EXPECT_EQ(view.slot, 0u);
  EXPECT_EQ(view.generation, 2u);
}

TEST(FrameGraphExecutor, TransientsLiveUntilTheirPointCompletes) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  // Counted once the runtime exists, so the runtime's own objects are already part of the figure.
  const std::int64_t before = d3d12::fake::LiveObjects();
  const FrameGraph graph{{Transient("a"), Transient("b")}, {Pass({{0, 2}, {1, 2}})}};
  const TimelinePoint point = fake.runtime->ExecuteFrameGraph({.order = {0}, .issues = {}}, graph, {}, nullptr);
  ASSERT_TRUE(point.IsValid());
  EXPECT_EQ(fake.runtime->IsComplete(point), FenceState::Pending);
  // One deferred entry for each of the transients a and b.
  EXPECT_EQ(fake.d3d().DeferredCount(), 2u);
  const std::int64_t inFlight = d3d12::fake::LiveObjects();
  fake.system->CompleteAll();
  OpenCommandList open;
  ASSERT_TRUE(fake.d3d().AcquireCommandList(QueueKind::Direct, open));  // sweeps what the GPU has passed
  EXPECT_EQ(fake.d3d().DeferredCount(), 0u);
  // Exactly two fewer, the two textures. The acquire must therefore add nothing on balance; a
  // newly made allocator or list would raise the count.
  EXPECT_EQ(d3d12::fake::LiveObjects(), inFlight - 2);
  EXPECT_GT(inFlight, before);
}

}  // namespace
}  // namespace vx::gpu
