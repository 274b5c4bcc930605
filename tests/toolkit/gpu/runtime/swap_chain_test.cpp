// Window surfaces on the Fake backend: what the swap chain is made with, the
// sync interval and latency, tearing, present results and their counts,
// resizes, buffer handles and the frame-latency wait.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;
using Calls = std::vector<std::string>;

// The Fake takes any window; it is never looked at.
win32::HWND const kSurfaceWindow = reinterpret_cast<win32::HWND>(0x5100);

// Sides left at zero become 64 x 48, so this helper cannot be used to ask for a zero size;
// RefusedCreations calls CreateWindowSurface itself for that.
std::shared_ptr<WindowSurface> MakeSurface(FakeRuntime& fake, SurfaceDesc desc = {}) {
  if (desc.width == 0) desc.width = 64;
  if (desc.height == 0) desc.height = 48;
  return CreateWindowSurface(fake.runtime, kSurfaceWindow, desc);
}

TEST(SwapChainSurface, CreationAppliesTheMinimums) {
  struct Case {
    std::uint32_t bufferCount;
    std::uint32_t maxFrameLatency;
    Calls calls;
  };
  // Buffer counts of 0 and 1 are raised to 2 and a latency of 0 is raised to 1, while 3 and 2 pass
  // unchanged. Each creation makes exactly three calls in this order, and the sync interval test
  // counts on that number.
  const Case cases[] = {
      {0, 0, {"create 64x48 buffers 2 format 87 flags 0x40", "association 2", "latency 1"}},
      {1, 1, {"create 64x48 buffers 2 format 87 flags 0x40", "association 2", "latency 1"}},
      {3, 2, {"create 64x48 buffers 3 format 87 flags 0x40", "association 2", "latency 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bufferCount);
    FakeRuntime fake;
    auto surface = MakeSurface(fake, {.bufferCount = c.bufferCount, .maxFrameLatency = c.maxFrameLatency});
    ASSERT_TRUE(surface);
    EXPECT_TRUE(surface->IsValid());
    EXPECT_EQ(fake.system->SwapChainCalls(), c.calls);
    EXPECT_EQ(surface->Size().width, 64u);
    EXPECT_EQ(surface->Size().height, 48u);
  }
}

TEST(SwapChainSurface, RefusedCreations) {
  FakeRuntime fake;
  // Each of these four calls has one bad argument, and the other arguments are good, so each
  // refusal has a single cause.
  EXPECT_FALSE(CreateWindowSurface(fake.runtime, nullptr, {.width = 4, .height = 4}));
  EXPECT_FALSE(CreateWindowSurface(fake.runtime, kSurfaceWindow, {.width = 0, .height = 4}));
  EXPECT_FALSE(CreateWindowSurface(fake.runtime, kSurfaceWindow, {.width = 4, .height = 0}));
  EXPECT_FALSE(CreateWindowSurface(nullptr, kSurfaceWindow, {.width = 4, .height = 4}));
  EXPECT_TRUE(fake.system->SwapChainCalls().empty());  // refused before the system is asked

  fake.runtime.reset();  // a runtime without a direct queue
  // The switch must be on while CreateRuntime runs, since that is when the queue is made.
  fake.system->fail.queue[static_cast<int>(d3d12::CommandListType::DIRECT)] = true;
  fake.runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(fake.runtime);
  EXPECT_FALSE(MakeSurface(fake));
  // The refusal comes before the swap chain is asked for, as the empty call list shows.
  EXPECT_TRUE(fake.system->SwapChainCalls().empty());
  // A runtime with its direct queue back is needed from here on; without it the cases below would
  // fail for the queue and never reach the buffers.
  fake.system->fail.queue[static_cast<int>(d3d12::CommandListType::DIRECT)] = false;
  fake.runtime.reset();
  fake.runtime = CreateRuntime({}, nullptr);

  fake.system->swap_chain.get_buffer = d3d12::E_FAIL;
  // A swap chain whose buffers cannot be taken gives no surface at all, even when the failure
  // comes only after the first buffer.
  EXPECT_FALSE(MakeSurface(fake));
  fake.system->swap_chain.get_buffer_from = 1;  // the first buffer is given, the second is not
  EXPECT_FALSE(MakeSurface(fake));
  // Both buffer settings are put back first, so that the last case fails in the creation call
  // alone.
  fake.system->swap_chain.get_buffer_from = 0;
  fake.system->swap_chain.get_buffer = d3d12::S_OK;
  fake.system->swap_chain.create = d3d12::E_FAIL;
  EXPECT_FALSE(MakeSurface(fake));
}

// A surface starts at interval 1. A negative interval gives 1, which is no change and so makes no
// latency call; 9 is cut to 4. Interval 0 raises the latency to 2 and presents with flag 0x8.
// Setting 2 twice makes one latency call, because the second brings no change.
TEST(SwapChainSurface, SyncIntervalClampsAndSetsTheLatencyOnChange) {
  struct Case {
    std::vector<std::int32_t> intervals;
    Calls latencyAndPresent;  // the calls after creation, then one present
  };
  const Case cases[] = {
      {{-3}, {"present 1 0x0"}},
      {{9}, {"latency 1", "present 4 0x0"}},
      {{0}, {"latency 2", "present 0 0x8"}},
      {{2, 2}, {"latency 1", "present 2 0x0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intervals.front());
    FakeRuntime fake;
    auto surface = MakeSurface(fake);
    ASSERT_TRUE(surface);
    for (std::int32_t interval : c.intervals) surface->SetSyncInterval(interval);
    EXPECT_TRUE(surface->Present({}).IsValid());
    Calls calls = fake.system->SwapChainCalls();
    // Drops the three creation calls (create, association, latency), leaving what the intervals
    // and the present added.
    calls.erase(calls.begin(), calls.begin() + 3);
    EXPECT_EQ(calls, c.latencyAndPresent);
  }
}

TEST(SwapChainSurface, TearingPresentsWithoutWaitingWhateverTheInterval) {
  FakeRuntime fake;
  fake.system->swap_chain.tearing = true;
  auto surface = MakeSurface(fake, {.allowTearing = 1});
  ASSERT_TRUE(surface);
  surface->SetSyncInterval(0);
  // Interval 1 would present as "present 1 0x0" without tearing; here the last call must still
  // have interval 0.
  surface->SetSyncInterval(1);
  ASSERT_TRUE(surface->Present({}).IsValid());
  const Calls calls = fake.system->SwapChainCalls();
  // With tearing the creation flags gain 0x800 over the usual 0x40, and the resize below has to
  // pass the same flags again.
  EXPECT_EQ(calls.front(), "create 64x48 buffers 2 format 87 flags 0x840");
  // The flags are the 0x8 of a present at interval 0 plus 0x200 for tearing.
  EXPECT_EQ(calls.back(), "present 0 0x208");
  ASSERT_TRUE(surface->Resize({10, 20}));
  EXPECT_EQ(fake.system->SwapChainCalls().back(), "resize 2 10x20 format 87 flags 0x840");

  FakeRuntime unsupported;  // asked for, but the system has none
  auto plain = MakeSurface(unsupported, {.allowTearing = 1});
  ASSERT_TRUE(plain);
  ASSERT_TRUE(plain->Present({}).IsValid());
  EXPECT_EQ(unsupported.system->SwapChainCalls().front(), "create 64x48 buffers 2 format 87 flags 0x40");
  EXPECT_EQ(unsupported.system->SwapChainCalls().back(), "present 1 0x0");
}

TEST(SwapChainSurface, PresentResultsAndCounts) {
  FakeRuntime fake;
  auto surface = MakeSurface(fake);
  ASSERT_TRUE(surface);
  // The Fake hands these results out in order, one for each present.
  fake.system->swap_chain.presents = {d3d12::DXGI_STATUS_OCCLUDED, d3d12::DXGI_ERROR_WAS_STILL_DRAWING,
                                      d3d12::DXGI_ERROR_DEVICE_REMOVED, d3d12::S_OK};
  const TimelinePoint occluded = surface->Present({});
  // An occluded present still counts as a present: it gives a valid point and raises both counts.
  EXPECT_TRUE(occluded.IsValid());
  EXPECT_EQ(occluded.queue.index, fake.runtime->QueueHandle(QueueKind::Direct).index);
  EXPECT_EQ(surface->PresentCount(), 1u);
  EXPECT_EQ(surface->OccludedCount(), 1u);
  EXPECT_FALSE(surface->Present({}).IsValid());  // busy
  EXPECT_FALSE(surface->Present({}).IsValid());  // failed
  EXPECT_EQ(surface->PresentCount(), 1u);
  const TimelinePoint shown = surface->Present({});
  EXPECT_TRUE(shown.IsValid());
  // The busy and the failed present took no value on the timeline, so the next good one follows
  // directly on the occluded one.
  EXPECT_EQ(shown.value, occluded.value + 1);
  EXPECT_EQ(surface->PresentCount(), 2u);
  EXPECT_EQ(surface->OccludedCount(), 1u);
}

TEST(SwapChainSurface, BufferHandlesFollowTheCurrentBuffer) {
  FakeRuntime fake;
  // Made before the surface, to compare runtime ids and to show below that the buffers take no
  // slots from ordinary textures.
  const TextureRef texture = fake.Texture();
  auto surface = MakeSurface(fake, {.bufferCount = 3});
  ASSERT_TRUE(surface);
  // Buffer indices start at 0xF0000000, far from the texture indices, which count up from 1. With
  // three buffers the fourth frame is back at the first.
  const std::uint32_t expected[] = {0xF0000000u, 0xF0000001u, 0xF0000002u, 0xF0000000u};
  for (std::uint32_t index : expected) {
    const TextureRef target = surface->CurrentTarget();
    ASSERT_TRUE(target.IsValid());
    EXPECT_EQ(target.handle.index, index);
    EXPECT_EQ(target.handle.generation, 1u);
    EXPECT_EQ(target.handle.runtimeId, texture.handle.runtimeId);
    EXPECT_EQ(target.lease->SizeInBytes(), 64u * 48u * 4u);
    ASSERT_TRUE(surface->Present({}).IsValid());
  }
  // The valid indices are 0 to 2. An index past them must give an invalid target and not a read
  // beyond the buffer list.
  fake.system->swap_chain.current_index = 3;  // past the buffers
  EXPECT_FALSE(surface->CurrentTarget().IsValid());
  EXPECT_EQ(texture.handle.index, 1u);
  // The next texture gets 2, right after the 1 made at the start: the three swap chain buffers
  // used no index in between.
  EXPECT_EQ(fake.runtime->CreateTexture({.width = 1, .height = 1, .format = TextureFormat::Bgra8Unorm,
                                         .owner = "test"}).handle.index,
            2u);
}

TEST(SwapChainSurface, ResizeRefusesZeroAndSkipsTheSameSize) {
  FakeRuntime fake;
  auto surface = MakeSurface(fake);
  ASSERT_TRUE(surface);
  // The number of calls after creation, to show that neither the refused sizes nor the unchanged
  // size reach the swap chain.
  const std::size_t made = fake.system->SwapChainCalls().size();
  EXPECT_FALSE(surface->Resize({0, 48}));
  EXPECT_FALSE(surface->Resize({64, 0}));
  // The same size counts as success although nothing is done.
  EXPECT_TRUE(surface->Resize({64, 48}));
  EXPECT_EQ(fake.system->SwapChainCalls().size(), made);
  EXPECT_TRUE(fake.system->Stream(d3d12::CommandListType::DIRECT).empty());  // no drain either

  EXPECT_TRUE(surface->Resize({10, 20}));
  EXPECT_EQ(fake.system->SwapChainCalls().back(), "resize 2 10x20 format 87 flags 0x40");
  EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT), Calls{"signal 1"});  // drained first
  EXPECT_EQ(surface->Size().width, 10u);
  EXPECT_EQ(surface->CurrentTarget().lease->SizeInBytes(), 10u * 20u * 4u);
  // Changing one side at a time shows that both sides are compared; a check of the width alone
  // would skip this resize.
  EXPECT_TRUE(surface->Resize({10, 30}));  // the height alone
  EXPECT_EQ(fake.system->SwapChainCalls().back(), "resize 2 10x30 format 87 flags 0x40");
  EXPECT_EQ(surface->Size().height, 30u);
  EXPECT_TRUE(surface->Resize({20, 30}));  // the width alone
  EXPECT_EQ(fake.system->SwapChainCalls().back(), "resize 2 20x30 format 87 flags 0x40");
  EXPECT_EQ(surface->Size().width, 20u);

  // The resize call itself fails here, so the surface keeps its old size and buffers and remains
  // usable.
  fake.system->swap_chain.resize = d3d12::E_FAIL;
  EXPECT_FALSE(surface->Resize({30, 40}));
  EXPECT_EQ(surface->Size().width, 20u);
  EXPECT_EQ(surface->Size().height, 30u);
  EXPECT_TRUE(surface->IsValid());
}

TEST(SwapChainSurface, BuffersLostInAResizeLeaveASurfaceThatDrawsNothing) {
  FakeRuntime fake;
  auto surface = MakeSurface(fake);
  ASSERT_TRUE(surface);
  // Here the resize call succeeds and taking the new buffers fails. There are no old buffers to go
  // back to, so the surface becomes invalid, unlike after a refused resize.
  fake.system->swap_chain.get_buffer = d3d12::E_FAIL;
  EXPECT_FALSE(surface->Resize({10, 20}));
  EXPECT_FALSE(surface->IsValid());
  EXPECT_FALSE(surface->CurrentTarget().IsValid());
  EXPECT_FALSE(surface->Present({}).IsValid());
  EXPECT_EQ(fake.system->SwapChainCalls().back(), "resize 2 10x20 format 87 flags 0x40");  // no present
  EXPECT_EQ(surface->PresentCount(), 0u);
}

TEST(SwapChainSurface, TakesEveryBufferTheSwapChainMade) {
  FakeRuntime fake;
  // The Fake makes three buffers although two are asked for.
  fake.system->swap_chain.extra_buffers = 1;
  auto surface = MakeSurface(fake, {.bufferCount = 2});
  ASSERT_TRUE(surface);
  for (std::uint32_t index : {0xF0000000u, 0xF0000001u, 0xF0000002u}) {
    EXPECT_EQ(surface->CurrentTarget().handle.index, index);
    ASSERT_TRUE(surface->Present({}).IsValid());
  }
  ASSERT_TRUE(surface->Resize({10, 20}));
  // The resize passes on 3, the number the swap chain really has, and not the 2 from the
  // description.
  EXPECT_EQ(fake.system->SwapChainCalls().back(), "resize 3 10x20 format 87 flags 0x40");
}

TEST(SwapChainSurface, BuffersAreNamedOnlyWhenAsked) {
  for (bool debugNames : {false, true}) {
    SCOPED_TRACE(debugNames);
    FakeRuntime fake(testing::Hardware(), {.debugNames = debugNames});
    // The surface is a temporary and is gone after this line; the Fake's list still holds the
    // names that were set.
    ASSERT_TRUE(MakeSurface(fake));
    const auto names = fake.system->Names();
    // Two names, because the description leaves the buffer count at zero and the minimum is 2.
    EXPECT_EQ(std::count(names.begin(), names.end(), "vx::gpu swap chain buffer"), debugNames ? 2 : 0);
  }
}

TEST(SwapChainSurface, ABusySwapChainRefusesTheFrameAtTheWait) {
  FakeRuntime fake;
  auto surface = MakeSurface(fake);
  ASSERT_TRUE(surface);
  // A timeout of 0 only asks whether a frame may start, so the test never blocks.
  EXPECT_TRUE(surface->WaitForFrame(0));
  fake.system->swap_chain.busy = true;
  EXPECT_FALSE(surface->WaitForFrame(0));
  fake.system->swap_chain.busy = false;
  EXPECT_TRUE(surface->WaitForFrame(0));

  FakeRuntime unpaced;  // a swap chain without a frame-latency object never holds a frame back
  unpaced.system->swap_chain.latency_object = false;
  // Busy as above, but with no object to wait on the wait has nothing that could refuse the frame.
  unpaced.system->swap_chain.busy = true;
  auto free = MakeSurface(unpaced);
  ASSERT_TRUE(free);
  EXPECT_TRUE(free->WaitForFrame(0));
}

}  // namespace
}  // namespace vx::gpu
