// Shared fences and textures on the Fake backend, with a handle table in
// memory or the process's kernel-object table.
#include <gtest/gtest.h>

#include "tests/toolkit/gpu/runtime/d3d11_fence.h"
#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;

// Installs an in-memory handle table for the length of one test and takes it out again at the end.
// Tests declare it first, so it is destroyed last: a SharedFence closes its handle in its
// destructor, and that must happen while the table holding the handle is still in force.
struct WithHandles {
  // The test keeps its own reference so that it can count the open handles or make the table
  // refuse new ones.
  std::shared_ptr<d3d12::fake::HandleTable> table = std::make_shared<d3d12::fake::HandleTable>();
  WithHandles() { d3d12::SetSharedHandleTable(table); }
  // A copy's destructor would take the table out while the first object still relies on it.
  WithHandles(const WithHandles&) = delete;
  WithHandles& operator=(const WithHandles&) = delete;
  // Without this, later tests in the same process would go on using this table instead of the
  // kernel one.
  ~WithHandles() { d3d12::SetSharedHandleTable(nullptr); }
};

TEST(SharedFence, SignalsCountUpOnTheDirectQueue) {
  WithHandles handles;
  FakeRuntime fake;
  {
    // The fence lives in an inner scope so that its destructor has run before the handles are
    // counted again below.
    SharedFence fence(fake.runtime);
    EXPECT_EQ(fence.SignalShared(), 1u);
    EXPECT_EQ(fence.SignalShared(), 2u);
    EXPECT_EQ(fence.SignalShared(), 3u);
    fake.system->fail.signal = true;
    // Zero stands for failure, which is why the first good signal is 1 and not 0.
    EXPECT_EQ(fence.SignalShared(), 0u) << "a failed signal";
    fake.system->fail.signal = false;
    // The failed call had already taken 4. Skipping it means that no value is handed out twice, so
    // the stream below goes from 3 to 5.
    EXPECT_EQ(fence.SignalShared(), 5u) << "the failed signal used its value";
    EXPECT_NE(fence.SharedHandle(), nullptr);
    // Five signal calls and one SharedHandle call share a single handle.
    EXPECT_EQ(handles.table->open_count(), 1u);
  }
  EXPECT_EQ(handles.table->open_count(), 0u);  // the destructor closes the handle
  EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT),
            (std::vector<std::string>{"signal 1", "signal 2", "signal 3", "signal 5"}));
}

TEST(SharedFence, FailedCreationIsNotRetried) {
  WithHandles handles;
  FakeRuntime fake;
  SharedFence fence(fake.runtime);
  // The fence was constructed while the table still worked, yet the next signal fails: the shared
  // handle is made at first use, not in the constructor.
  handles.table->refuse = true;
  EXPECT_EQ(fence.SignalShared(), 0u);
  handles.table->refuse = false;
  // The table works again, but the fence remembers its first failure and stays without a handle
  // for the rest of its life.
  EXPECT_EQ(fence.SignalShared(), 0u);
  EXPECT_EQ(fence.SharedHandle(), nullptr);
}

TEST(SharedFence, TheKernelTableIsInForceByDefault) {
  FakeRuntime fake;
  // Kept outside the inner scope so that the same handle value can be tried again after the fence
  // has gone.
  void* handle = nullptr;
  {
    SharedFence fence(fake.runtime);
    EXPECT_EQ(fence.SignalShared(), 1u);
    handle = fence.SharedHandle();
    ASSERT_NE(handle, nullptr);
    std::shared_ptr<d3d12::Fence> opened;
    // The handle opens while its fence lives, which shows that the E_INVALIDARG below comes from
    // the closing and not from a bad handle.
    EXPECT_EQ(d3d12::OpenSharedHandle(handle, &opened), d3d12::S_OK);
  }
  std::shared_ptr<d3d12::Fence> opened;
  EXPECT_EQ(d3d12::OpenSharedHandle(handle, &opened), d3d12::E_INVALIDARG) << "the destructor closes the handle";
  SharedFence empty(nullptr);
  EXPECT_EQ(empty.SignalShared(), 0u);
  EXPECT_FALSE(empty.WaitShared(reinterpret_cast<void*>(0x9999), 1)) << "no runtime to wait with";
}

TEST(SharedFence, TheDirectQueueWaitsOnlyWhileTheDeviceLives) {
  FakeRuntime fake;
  std::shared_ptr<d3d12::Fence> fence;
  ASSERT_EQ(NativeDevice(fake.runtime)->CreateFence(0, d3d12::FENCE_FLAG_NONE, &fence), d3d12::S_OK);
  EXPECT_TRUE(QueueWaitForFence(fake.runtime, fence.get(), 1));
  // Value 0 is refused, in line with SignalShared, where 0 means that nothing was signalled.
  EXPECT_FALSE(QueueWaitForFence(fake.runtime, fence.get(), 0));
  EXPECT_FALSE(fake.d3d().WaitOnDirectQueue(nullptr, 1)) << "no fence";
  // Only the accepted wait reached the queue; the two refused ones left no trace in the stream.
  EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT), (std::vector<std::string>{"wait 1"}));
  fake.runtime->MarkDeviceLost();
  // The same fence and value were accepted above, so the lost device is the one thing that can
  // refuse them here.
  EXPECT_FALSE(QueueWaitForFence(fake.runtime, fence.get(), 1));
}

// A runtime whose direct queue could not be made waits for nothing and
// signals nothing, though its shared fence is made.
TEST(SharedFence, NoWaitOrSignalWithoutADirectQueue) {
  WithHandles handles;
  FakeRuntime producer;
  SharedFence source(producer.runtime);
  // Signalled beforehand, so that the handle and the value 1 are both good and the refusals below
  // come from the missing queue.
  ASSERT_EQ(source.SignalShared(), 1u);
  std::shared_ptr<d3d12::Fence> fence;
  ASSERT_EQ(NativeDevice(producer.runtime)->CreateFence(0, d3d12::FENCE_FLAG_NONE, &fence), d3d12::S_OK);

  // The new runtime is made on the producer's Fake system, so the switch set here takes away its
  // direct queue. The switch is needed only during creation and is put back at once.
  producer.system->fail.queue[static_cast<int>(d3d12::CommandListType::DIRECT)] = true;
  const std::shared_ptr<GpuRuntime> queueless = CreateRuntime({}, nullptr);
  producer.system->fail.queue[static_cast<int>(d3d12::CommandListType::DIRECT)] = false;
  ASSERT_TRUE(queueless);
  ASSERT_FALSE(queueless->HasQueue(QueueKind::Direct));
  EXPECT_FALSE(QueueWaitForFence(queueless, fence.get(), 1));
  EXPECT_FALSE(SharedFence(queueless).WaitShared(source.SharedHandle(), 1));
  SharedFence queueless_source(queueless);
  EXPECT_NE(queueless_source.SharedHandle(), nullptr);
  EXPECT_EQ(queueless_source.SignalShared(), 0u);
}

TEST(SharedFence, WaitsOnADirect3D11Fence) {
  FakeRuntime fake;
  testing::D3D11Fence d11;
  ASSERT_TRUE(d11.Ready());
  // No WithHandles here: the Direct3D 11 fence's handle is closed below with win32::CloseHandle,
  // so it belongs to the process's own table.
  ASSERT_TRUE(d11.Signal(2));
  const win32::HANDLE handle = d11.handle;
  SharedFence sink(fake.runtime);
  EXPECT_TRUE(sink.WaitShared(handle, 2));
  // A wait refused for its missing handle keeps the fence opened before: it
  // still serves once its handle is closed.
  EXPECT_FALSE(sink.WaitShared(nullptr, 2));
  // Not a texture: the handle's kind is checked.
  const std::uint64_t packed = (std::uint64_t{2} << 32) | 2;
  // The size, 2 x 2, is a legal one, so it cannot be the reason for the refusal.
  EXPECT_FALSE(OpenSharedTexture(fake.runtime, handle, packed, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_TRUE(win32::CloseHandle(handle));
  EXPECT_TRUE(sink.WaitShared(handle, 2));
  // A new SharedFence has no fence opened before and must open the handle itself, which fails now
  // that it is closed.
  EXPECT_FALSE(SharedFence(fake.runtime).WaitShared(handle, 1)) << "a closed handle";
}

TEST(SharedFence, WaitsOnAnOpenedFence) {
  WithHandles handles;
  FakeRuntime producer;
  SharedFence source(producer.runtime);
  ASSERT_EQ(source.SignalShared(), 1u);
  SharedFence sink(producer.runtime);
  EXPECT_FALSE(sink.WaitShared(nullptr, 1));
  EXPECT_FALSE(sink.WaitShared(source.SharedHandle(), 0));
  EXPECT_TRUE(sink.WaitShared(source.SharedHandle(), 1));
  // The source has signalled only 1 so far. The wait for 2 is still accepted, because it is queued
  // for the GPU and does not block the caller.
  EXPECT_TRUE(sink.WaitShared(source.SharedHandle(), 2));
  producer.system->fail.wait = true;
  EXPECT_FALSE(sink.WaitShared(source.SharedHandle(), 3)) << "a failed wait";
  producer.system->fail.wait = false;
  // The fence opened earlier does not stand in for a different handle: this one has to be opened,
  // and it names nothing.
  EXPECT_FALSE(sink.WaitShared(reinterpret_cast<void*>(0x9999), 1));
}

TEST(SharedTexture, OpensAnAdoptedResource) {
  WithHandles handles;
  FakeRuntime fake;
  const TextureRef own = fake.Texture(TextureFormat::Bgra8Unorm, 4, 2);
  // The cast to a reference throws if the lease is of another type, so the test fails here rather
  // than going on with a null pointer.
  const auto& lease = dynamic_cast<const NativeLease&>(*own.lease);
  d3d12::HANDLE handle = nullptr;
  ASSERT_EQ(d3d12::CreateSharedHandle(lease.SharedResource(), d3d12::GENERIC_ALL, &handle), d3d12::S_OK);
  // The height goes in the upper 32 bits and the width in the lower 32: 4 wide and 2 high.
  const std::uint64_t packed = (std::uint64_t{2} << 32) | 4;
  const TextureRef opened = OpenSharedTexture(fake.runtime, handle, packed, TextureFormat::Bgra8Unorm);
  ASSERT_TRUE(opened.IsValid());
  // The test's own texture took the slot before, so the opened one has a handle of its own
  // although both share one resource.
  EXPECT_EQ(opened.handle.index, 2u);
  // 4 x 2 pixels of 4 bytes each.
  EXPECT_EQ(opened.lease->SizeInBytes(), 32u);
  // With nothing in the upper half the height is 0.
  EXPECT_FALSE(OpenSharedTexture(fake.runtime, handle, 4, TextureFormat::Bgra8Unorm).IsValid());
  // The packed size must match the resource exactly; a smaller one that would fit inside it is
  // refused too.
  EXPECT_FALSE(OpenSharedTexture(fake.runtime, handle, (std::uint64_t{2} << 32) | 3, TextureFormat::Bgra8Unorm).IsValid())
      << "the resource is 4 wide";
  EXPECT_FALSE(OpenSharedTexture(fake.runtime, handle, (std::uint64_t{3} << 32) | 4, TextureFormat::Bgra8Unorm).IsValid())
      << "the resource is 2 high";
  EXPECT_FALSE(OpenSharedTexture(nullptr, handle, packed, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_FALSE(fake.d3d().AdoptTexture(nullptr, packed, TextureFormat::Bgra8Unorm).IsValid()) << "nothing to adopt";
  EXPECT_FALSE(OpenSharedTexture(fake.runtime, reinterpret_cast<void*>(0x9999), packed, TextureFormat::Bgra8Unorm).IsValid());
  fake.runtime->MarkDeviceLost();
  EXPECT_FALSE(OpenSharedTexture(fake.runtime, handle, packed, TextureFormat::Bgra8Unorm).IsValid());
}

// A zero side is refused before the handle is opened, so a texture of the
// Direct3D 11 stand-in is not copied up to the GPU for nothing.
TEST(SharedTexture, AZeroSideIsRefusedBeforeTheHandleIsOpened) {
  FakeRuntime fake;
  testing::D3D11SharedTexture shared(4, 2);
  ASSERT_TRUE(shared.Ready());
  // First a height of 2 with no width, then a width of 4 with no height.
  for (const std::uint64_t packed : {std::uint64_t{2} << 32, std::uint64_t{4}}) {
    SCOPED_TRACE(packed);
    EXPECT_FALSE(OpenSharedTexture(fake.runtime, shared.handle, packed, TextureFormat::Bgra8Unorm).IsValid());
  }
  // An opened handle would have left copy work on the direct queue, as the good size does below.
  EXPECT_TRUE(fake.system->Stream(d3d12::CommandListType::DIRECT).empty());
  const std::uint64_t size = (std::uint64_t{2} << 32) | 4;
  EXPECT_TRUE(OpenSharedTexture(fake.runtime, shared.handle, size, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_FALSE(fake.system->Stream(d3d12::CommandListType::DIRECT).empty()) << "the opened copy was filled";
}

}  // namespace
}  // namespace vx::gpu
