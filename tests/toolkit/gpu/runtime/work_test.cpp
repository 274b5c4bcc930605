// GPU work on the Fake backend: queues and their handles, the allocator
// pool, render-target-view slots, clears, read-backs and the failures that
// must not let the GPU's memory be reused early.
#include <gtest/gtest.h>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;

// Drives the runtime through its interface and, through RuntimeD3D12, its internals, then checks
// the streams, live objects and pool counts that result on the Fake backend. A FakeRuntime's
// system decides when work finishes: at once by default, or at CompleteAll when auto_complete is
// off. Faults are switched on in system->fail, before CreateRuntime when the runtime must come up
// without something, and after it when a later call must fail. The two tests that install the
// backend by hand destroy the runtime first and take the backend out after it.
constexpr float kOrange[4] = {1.0f, 0.5f, 0.0f, 1.0f};

TEST(GpuQueues, OrdinalsSkipAbsentKinds) {
  auto system = d3d12::fake::Install();
  system->adapters.push_back(testing::Hardware());
  // Set before CreateRuntime, so that the runtime comes up with its other queues and no compute
  // queue.
  system->fail.queue[static_cast<int>(d3d12::CommandListType::COMPUTE)] = true;
  auto runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(runtime);
  EXPECT_FALSE(runtime->HasQueue(QueueKind::Compute));
  EXPECT_FALSE(runtime->QueueHandle(QueueKind::Compute).IsValid());
  EXPECT_FALSE(runtime->HasQueue(static_cast<QueueKind>(6)));
  // Indices number the queues that exist, not the kinds: with compute missing, copy moves up to 1,
  // right behind direct at 0.
  EXPECT_EQ(runtime->QueueHandle(QueueKind::Direct).index, 0u);
  EXPECT_EQ(runtime->QueueHandle(QueueKind::Copy).index, 1u);
  EXPECT_EQ(runtime->QueueHandle(QueueKind::VideoEncode).index, 4u);
  EXPECT_EQ(runtime->QueueHandle(QueueKind::Copy).generation, 1u);

  // The fake completes signals at once here, so the copy queue's first point reads as both
  // signalled and completed at 1.
  const TimelinePoint point = runtime->Signal(QueueKind::Copy);
  const QueueStatus status = runtime->QueueStatus(point.queue);
  EXPECT_EQ(status.kind, QueueKind::Copy);
  EXPECT_EQ(status.lastSignalled, 1u);
  EXPECT_EQ(status.completed, 1u);
  EXPECT_FALSE(runtime->QueueStatus({}).queue.IsValid());
  EXPECT_FALSE(runtime->Signal(QueueKind::Compute).IsValid());
  // The point is valid, so this refusal comes from the missing compute queue; the direct queue
  // accepts the same point, and the "wait 1" in its stream is the value signalled on the copy
  // queue.
  EXPECT_FALSE(runtime->QueueWait(QueueKind::Compute, point));
  EXPECT_TRUE(runtime->QueueWait(QueueKind::Direct, point));
  EXPECT_EQ(system->Stream(d3d12::CommandListType::DIRECT), (std::vector<std::string>{"wait 1"}));
  runtime.reset();
  d3d12::InstallBackend(nullptr);
}

TEST(GpuQueues, AQueueWithoutItsFenceIsAbsent) {
  auto system = d3d12::fake::Install();
  system->adapters.push_back(testing::Hardware());
  // Only the fence fails, not the queue. Without a fence nothing could tell when the queue's work
  // is finished, so the queue counts as missing.
  system->fail.fence = true;
  auto runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(runtime);
  EXPECT_FALSE(runtime->HasQueue(QueueKind::Direct));
  EXPECT_FALSE(runtime->Signal(QueueKind::Direct).IsValid());
  runtime.reset();
  d3d12::InstallBackend(nullptr);
}

TEST(GpuWork, ClearThenReadBackPacksRows) {
  FakeRuntime fake;
  const TextureRef texture = fake.Texture(TextureFormat::Bgra8Unorm, 3, 2);
  // The clear moves the texture out of state 0 and back into it before the signal, so the next
  // user, such as the read-back below, can again start from state 0.
  const TimelinePoint cleared = fake.runtime->ClearTexture(texture, kOrange);
  ASSERT_TRUE(cleared.IsValid());
  EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT),
            (std::vector<std::string>{"barrier 0->4", "clear 1 0.5 0 1", "barrier 4->0", "signal 1"}));
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(fake.runtime->ReadbackTexture(texture, pixels, 1000));
  EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT),
            (std::vector<std::string>{"barrier 0->4", "clear 1 0.5 0 1", "barrier 4->0", "signal 1", "barrier 0->2048",
                                      "copy texture->buffer", "barrier 2048->0", "signal 2"}));
  // 3 pixels x 4 bytes x 2 rows = 24. D3D12 aligns the rows of a texture copied to a buffer to 256
  // bytes, so the padding has to be dropped on the way out.
  ASSERT_EQ(pixels.size(), 24u);
  // Bytes come as blue, green, red, alpha. For kOrange, blue 0.0 gives 0x00, green 0.5 x 255 =
  // 127.5 rounds up to 0x80, and red and alpha at 1.0 give 0xFF.
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 0], 0x00);
    EXPECT_EQ(pixels[i + 1], 0x80);
    EXPECT_EQ(pixels[i + 2], 0xFF);
    EXPECT_EQ(pixels[i + 3], 0xFF);
  }
  EXPECT_FALSE(fake.runtime->ReadbackTexture(fake.Texture(TextureFormat::Bgra8UnormSrgb), pixels, 1000));

  // Each format packs its own bytes a pixel (3 x 2 pixels).
  const std::pair<TextureFormat, std::size_t> sizes[] = {
      {TextureFormat::Rgba32Float, 16}, {TextureFormat::Rgba16Float, 8}, {TextureFormat::Rgb10A2Unorm, 4},
      {TextureFormat::Rgba8Unorm, 4},   {TextureFormat::R32Float, 4},    {TextureFormat::Rg8Unorm, 2},
      {TextureFormat::R16Float, 2},     {TextureFormat::R16Unorm, 2},    {TextureFormat::R8Unorm, 1}};
  // One vector serves all formats, so a read-back must also shrink it: 96 bytes for Rgba32Float,
  // down to 6 for R8Unorm.
  for (const auto& [format, bytes] : sizes) {
    SCOPED_TRACE(static_cast<int>(format));
    ASSERT_TRUE(fake.runtime->ReadbackTexture(fake.Texture(format), pixels, 1000));
    EXPECT_EQ(pixels.size(), 6 * bytes);
  }
}

TEST(GpuWork, BadTexturesAreRefused) {
  FakeRuntime fake;
  FakeRuntime other;  // the Fake system of `fake` was replaced; both runtimes still work
  // A valid reference, but to a texture of another runtime, so checking for validity alone would
  // let it through.
  const TextureRef foreign = other.Texture();
  std::vector<std::uint8_t> pixels;
  EXPECT_FALSE(fake.runtime->ClearTexture({}, kOrange).IsValid());
  EXPECT_FALSE(fake.runtime->ClearTexture(foreign, kOrange).IsValid());
  EXPECT_FALSE(fake.runtime->ReadbackTexture({}, pixels, 0));
  EXPECT_FALSE(fake.runtime->ReadbackTexture(foreign, pixels, 0));

  const TextureRef own = other.Texture();
  EXPECT_FALSE(other.runtime->ClearTexture(own, nullptr).IsValid());  // no colour
  other.runtime->MarkDeviceLost();  // a lost device records no work
  // Counted after the loss, so the equal count at the end shows that the refused calls left
  // nothing in the stream.
  const std::size_t recorded = other.system->Stream(d3d12::CommandListType::DIRECT).size();
  EXPECT_FALSE(other.runtime->ClearTexture(own, kOrange).IsValid());
  EXPECT_FALSE(other.runtime->ReadbackTexture(own, pixels, 0));
  EXPECT_EQ(other.system->Stream(d3d12::CommandListType::DIRECT).size(), recorded);
}

TEST(GpuWork, ViewSlotsRunOutAndComeBackWithANewGeneration) {
  FakeRuntime fake;
  // With completion held back each clear keeps its view slot, so 64 clears in flight use up the
  // slots and the 65th is refused.
  fake.system->auto_complete = false;
  const TextureRef texture = fake.Texture();
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(fake.runtime->ClearTexture(texture, kOrange).IsValid()) << i;
  EXPECT_FALSE(fake.runtime->ClearTexture(texture, kOrange).IsValid());
  fake.system->CompleteAll();
  RenderTargetView view;
  ASSERT_TRUE(fake.d3d().AcquireRenderTargetView(view));
  EXPECT_EQ(view.slot, 0u);
  // The first clear used slot 0 as generation 1; handing the slot out again raises it to 2, which
  // is how a late release of the old view can be told apart.
  EXPECT_EQ(view.generation, 2u);
  RenderTargetView next;  // slot 0 records again: the next view is another slot's
  ASSERT_TRUE(fake.d3d().AcquireRenderTargetView(next));
  EXPECT_EQ(next.slot, 1u);
  EXPECT_NE(next.handle.ptr, view.handle.ptr);
}

TEST(GpuWork, AReleaseOfAnEarlierGenerationIsIgnored) {
  FakeRuntime fake;
  RuntimeD3D12& d3d = fake.d3d();
  RenderTargetView first, second, third;
  ASSERT_TRUE(d3d.AcquireRenderTargetView(first));
  // An empty point names no GPU work to wait for, which is why the slot is free straight away.
  d3d.ReleaseRenderTargetView(first, {});  // released early: slot 0 is free again
  ASSERT_TRUE(d3d.AcquireRenderTargetView(second));
  ASSERT_EQ(second.slot, 0u);
  d3d.ReleaseRenderTargetView(first, {});  // stale: slot 0 stays with its new user
  // Had the stale release been honoured, this call would get slot 0 while the second view still
  // uses it.
  ASSERT_TRUE(d3d.AcquireRenderTargetView(third));
  EXPECT_EQ(third.slot, 1u);
}

// The first clear's allocator is still tied to a pending point, so the second clear has to grow
// the pool to 2. Once all points have completed, the third finds a free allocator and the count
// stays at 2.
TEST(GpuWork, AllocatorsAreReusedOnlyAfterTheirPoint) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  const TextureRef texture = fake.Texture();
  ASSERT_TRUE(fake.runtime->ClearTexture(texture, kOrange).IsValid());
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), 1);
  ASSERT_TRUE(fake.runtime->ClearTexture(texture, kOrange).IsValid());
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), 2);
  fake.system->CompleteAll();
  ASSERT_TRUE(fake.runtime->ClearTexture(texture, kOrange).IsValid());
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), 2);
}

// One list a kind is enough because D3D12 lets a list be reset as soon as it has been submitted;
// it is the allocator's memory that has to wait for the GPU.
TEST(GpuWork, EachKindKeepsOneCommandListAndResetsItForEachUse) {
  FakeRuntime fake;
  RuntimeD3D12& d3d = fake.d3d();
  OpenCommandList first, second, third;
  ASSERT_TRUE(d3d.AcquireCommandList(QueueKind::Direct, first));
  ASSERT_TRUE(d3d.SubmitCommandList(first).IsValid());
  ASSERT_TRUE(d3d.AcquireCommandList(QueueKind::Direct, second));
  EXPECT_EQ(second.list, first.list);
  ASSERT_TRUE(d3d.SubmitCommandList(second).IsValid());
  fake.system->fail.list_reset = true;  // a list that cannot be reset is not handed out
  EXPECT_FALSE(d3d.AcquireCommandList(QueueKind::Direct, third));
}

TEST(GpuWork, AllocatorsOfTheirKindAreReusedAfterAResetOrWhenNeverSubmitted) {
  FakeRuntime fake;
  RuntimeD3D12& d3d = fake.d3d();
  OpenCommandList open;
  ASSERT_TRUE(d3d.AcquireCommandList(QueueKind::Direct, open));  // abandoned: never submitted
  ASSERT_TRUE(d3d.AcquireCommandList(QueueKind::Direct, open));
  // The abandoned allocator has no point to wait for, so the second call takes it over instead of
  // adding another.
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), 1);
  ASSERT_TRUE(d3d.SubmitCommandList(open).IsValid());  // completes at once
  // The direct allocator is free by now, but an allocator serves lists of its own type only, so
  // the copy queue adds a second one.
  ASSERT_TRUE(d3d.AcquireCommandList(QueueKind::Copy, open));
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), 2);
  // A free direct allocator exists, but it has to be reset before it can record again, and a
  // failed reset fails the whole call.
  fake.system->fail.allocator_reset = true;
  EXPECT_FALSE(d3d.AcquireCommandList(QueueKind::Direct, open));
}

TEST(GpuWorkFaults, KindWithoutAQueueRecordsNothing) {
  FakeRuntime fake;
  // The fixture's own runtime was made before this fault, so the test creates a second one on the
  // same fake system.
  fake.system->fail.queue[static_cast<int>(d3d12::CommandListType::VIDEO_DECODE)] = true;
  auto runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(runtime);
  auto& d3d = dynamic_cast<RuntimeD3D12&>(*runtime);
  OpenCommandList open;
  EXPECT_FALSE(d3d.AcquireCommandList(QueueKind::VideoDecode, open));
  // The failed call gave no usable list, so the kind is filled in by hand to reach
  // SubmitCommandList; neither call may add to the pool.
  open.kind = QueueKind::VideoDecode;
  EXPECT_FALSE(d3d.SubmitCommandList(open).IsValid());
  EXPECT_EQ(runtime->PooledCommandAllocatorCount(), 0);
}

TEST(GpuWorkFaults, WithoutAViewHeapNothingIsCleared) {
  FakeRuntime fake;
  fake.system->fail.descriptor_heap = true;
  auto runtime = CreateRuntime({}, nullptr);
  ASSERT_TRUE(runtime);
  auto& d3d = dynamic_cast<RuntimeD3D12&>(*runtime);
  RenderTargetView view;
  EXPECT_FALSE(d3d.AcquireRenderTargetView(view));
  // The texture itself can be made without the view heap, so the refusal below is the clear's own.
  const TextureRef texture = runtime->CreateTexture(
      {.width = 3, .height = 2, .format = TextureFormat::Bgra8Unorm, .usage = TextureUsage::RenderTarget,
       .owner = "test"});
  ASSERT_TRUE(texture.IsValid());
  EXPECT_FALSE(runtime->ClearTexture(texture, kOrange).IsValid());
}

TEST(GpuWorkFaults, FailedSignalLosesTheDeviceAndHoldsTheAllocator) {
  FakeRuntime fake;
  const TextureRef texture = fake.Texture();
  fake.system->fail.signal = true;
  // The work may already be with the queue when the signal fails, and then no fence value will
  // ever tell that it has finished.
  EXPECT_FALSE(fake.runtime->ClearTexture(texture, kOrange).IsValid());
  EXPECT_FALSE(fake.runtime->IsDeviceAlive());
  fake.system->fail.signal = false;
  // Even with the flag forced back, the allocator whose work may still run
  // is never handed out again.
  OpenCommandList open;
  auto& d3d = fake.d3d();
  const std::int64_t before = fake.runtime->PooledCommandAllocatorCount();
  ASSERT_TRUE(d3d.AcquireCommandList(QueueKind::Direct, open));
  // Index 0 still belongs to the held allocator, so a new one is made at index 1.
  EXPECT_EQ(open.poolIndex, 1u);
  EXPECT_EQ(fake.runtime->PooledCommandAllocatorCount(), before + 1);
}

TEST(GpuWorkFaults, ReadbackBufferOutlivesATimedOutWait) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  const TextureRef texture = fake.Texture();
  const std::int64_t before = d3d12::fake::LiveObjects();
  std::vector<std::uint8_t> pixels;
  // A wait of 0 ms on work that never completes by itself times out at once. The copy is already
  // submitted, though, so the GPU may still write to the buffer and read the texture.
  EXPECT_FALSE(fake.runtime->ReadbackTexture(texture, pixels, 0));
  EXPECT_EQ(fake.system->last_fence_wait_ms, 0u);  // waited no longer than asked
  EXPECT_EQ(fake.d3d().DeferredCount(), 2u);  // the buffer and the texture
  const std::int64_t held = d3d12::fake::LiveObjects();
  EXPECT_GT(held, before);
  fake.system->CompleteAll();
  // The sweep drops the two finished entries, then this clear, itself pending, adds its own
  // texture: 2 - 2 + 1 = 1.
  fake.runtime->ClearTexture(texture, kOrange);  // any later submission sweeps
  EXPECT_EQ(fake.d3d().DeferredCount(), 1u);    // only the clear's texture
}

TEST(GpuWorkFaults, ReleasedTextureStaysAliveWhileTheGpuUsesIt) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  std::int64_t inFlight = 0;
  {
    const TextureRef texture = fake.Texture();
    ASSERT_TRUE(fake.runtime->ClearTexture(texture, kOrange).IsValid());
    inFlight = d3d12::fake::LiveObjects();
  }
  // The only TextureRef is gone, yet the count has not moved: the runtime keeps the texture until
  // its clear has finished.
  EXPECT_EQ(d3d12::fake::LiveObjects(), inFlight);
  EXPECT_EQ(fake.d3d().DeferredCount(), 1u);
  // The point is still pending, so only the null object can explain why the count stays at 1.
  fake.d3d().DestroyAfter(fake.runtime->Signal(QueueKind::Direct), nullptr);
  EXPECT_EQ(fake.d3d().DeferredCount(), 1u) << "nothing is held back for no object";
  fake.system->CompleteAll();
  OpenCommandList open;
  // Acquiring a list sweeps too, without a submission. Just the texture goes, and the finished
  // allocator is reused, so the live count falls by exactly one.
  ASSERT_TRUE(fake.d3d().AcquireCommandList(QueueKind::Direct, open));
  EXPECT_EQ(fake.d3d().DeferredCount(), 0u);
  EXPECT_EQ(d3d12::fake::LiveObjects(), inFlight - 1);

  fake.system->auto_complete = true;  // work the GPU has already finished holds nothing back
  const TextureRef done = fake.Texture();
  ASSERT_TRUE(fake.runtime->ClearTexture(done, kOrange).IsValid());
  EXPECT_EQ(fake.d3d().DeferredCount(), 0u);
}

TEST(GpuWork, DebugNameOfTheDevice) {
  // Names reach the device only when debugNames is set; the plain runtime below gets the same call
  // and leaves the fake's list empty. The last name is compared because earlier objects may have
  // been named as well.
  FakeRuntime named(testing::Hardware(), {.debugNames = true});
  named.runtime->SetDebugName("vx::gpu device");
  EXPECT_EQ(named.system->Names().back(), "vx::gpu device");
  FakeRuntime plain;
  plain.runtime->SetDebugName("vx::gpu device");
  EXPECT_TRUE(plain.system->Names().empty());
}

}  // namespace
}  // namespace vx::gpu
