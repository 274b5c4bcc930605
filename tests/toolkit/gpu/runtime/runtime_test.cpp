// The runtime object on the Fake backend: value-type names, fence states,
// the memory budget, texture creation and its refusals, leases and listeners.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;
using testing::Hardware;

TEST(GpuRuntimeNames, TablesAndUnknownValues) {
  EXPECT_STREQ(QueueKindName(QueueKind::VideoEncode), "VideoEncode");
  EXPECT_STREQ(QueueKindName(static_cast<QueueKind>(6)), "Unknown");
  EXPECT_STREQ(TextureFormatName(TextureFormat::D24UnormS8Uint), "D24UnormS8Uint");
  EXPECT_STREQ(TextureFormatName(static_cast<TextureFormat>(22)), "Unknown");
  EXPECT_STREQ(LifetimeName(Lifetime::Optional), "Optional");
  EXPECT_STREQ(LifetimeName(static_cast<Lifetime>(5)), "Unknown");
  EXPECT_STREQ(ErrorKindName(ErrorKind::Failed), "Failed");
  EXPECT_STREQ(ErrorKindName(static_cast<ErrorKind>(8)), "Unknown");
  EXPECT_STREQ(MemoryPressureName(1), "soft");
  EXPECT_STREQ(MemoryPressureName(4), "unknown");
  EXPECT_STREQ(AdapterKindName(AdapterKind::Software), "Software");
  EXPECT_STREQ(AdapterKindName(AdapterKind::None), "Unknown");
  EXPECT_STREQ(VideoCodecName(VideoCodec::Hevc10), "HEVC 10-bit");
  EXPECT_STREQ(VideoCodecName(static_cast<VideoCodec>(9)), "Unknown");
  EXPECT_EQ(BytesPerPixel(TextureFormat::Rgba32Float), 16u);
  EXPECT_EQ(BytesPerPixel(TextureFormat::Nv12), 0u);
  EXPECT_EQ(BytesPerPixel(static_cast<TextureFormat>(30)), 0u);
  EXPECT_TRUE(IsDepthFormat(TextureFormat::D32Float));
  EXPECT_FALSE(IsDepthFormat(TextureFormat::R32Float));
  EXPECT_TRUE(IsVideoFormat(TextureFormat::P010));
}

TEST(GpuRuntime, BaseSlotsAndIdentity) {
  FakeRuntime fake;
  ASSERT_TRUE(fake.runtime);
  GpuRuntime& runtime = *fake.runtime;
  EXPECT_FALSE(runtime.SupportsFormat(TextureFormat::Unknown));
  EXPECT_TRUE(runtime.SupportsFormat(TextureFormat::P010));
  EXPECT_FALSE(runtime.Reserved19().IsValid());
  EXPECT_FALSE(runtime.Reserved20().IsValid());
  std::string error;
  EXPECT_FALSE(runtime.CreateRenderPipeline(nullptr, &error).IsValid());
  EXPECT_EQ(error, "This GPU backend does not implement render pipeline creation yet.");
  EXPECT_EQ(runtime.Reserved30(), 0u);
  const RuntimeIdentity identity = runtime.Identity();
  EXPECT_NE(identity.runtimeId, 0u);
  EXPECT_EQ(identity.epoch, 1u);
  EXPECT_EQ(identity.adapterIndex, 0u);
  EXPECT_TRUE(runtime.IsDeviceAlive());
  EXPECT_TRUE(runtime.MarkDeviceLost());
  EXPECT_FALSE(runtime.MarkDeviceLost());
  EXPECT_FALSE(runtime.IsDeviceAlive());
}

TEST(GpuRuntimeFences, States) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  GpuRuntime& runtime = *fake.runtime;
  EXPECT_EQ(runtime.IsComplete({}), FenceState::Invalid);
  EXPECT_EQ(runtime.Wait({}, 0), FenceState::Invalid);

  const TimelinePoint first = runtime.Signal(QueueKind::Direct);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first.value, 1u);
  EXPECT_EQ(runtime.IsComplete(first), FenceState::Pending);
  EXPECT_EQ(runtime.Wait(first, 0), FenceState::Pending);
  TimelinePoint above = first;
  above.value = 2;
  EXPECT_EQ(runtime.IsComplete(above), FenceState::Invalid);
  TimelinePoint otherGeneration = first;
  otherGeneration.queue.generation = 2;
  EXPECT_EQ(runtime.IsComplete(otherGeneration), FenceState::Invalid);
  TimelinePoint otherEpoch = first;
  otherEpoch.queue.epoch = 2;
  EXPECT_EQ(runtime.IsComplete(otherEpoch), FenceState::Abandoned);

  EXPECT_FALSE(runtime.QueueWait(QueueKind::Direct, otherGeneration));
  fake.system->fail.wait = true;
  EXPECT_EQ(runtime.Wait(first, 0), FenceState::Invalid);
  EXPECT_FALSE(runtime.QueueWait(QueueKind::Direct, first));
  fake.system->fail.wait = false;

  fake.system->CompleteAll();
  EXPECT_EQ(runtime.IsComplete(first), FenceState::Complete);
  EXPECT_EQ(runtime.Wait(first, 0), FenceState::Complete);

  const TimelinePoint pending = runtime.Signal(QueueKind::Direct);
  runtime.MarkDeviceLost();
  EXPECT_EQ(runtime.IsComplete(pending), FenceState::Abandoned);
  EXPECT_FALSE(runtime.Signal(QueueKind::Direct).IsValid());
  EXPECT_FALSE(fake.Texture().IsValid());
}

TEST(GpuRuntimeFences, PointOfAnotherRuntimeIsInvalid) {
  FakeRuntime fake;
  auto other = CreateRuntime({}, nullptr);
  ASSERT_TRUE(other);
  const TimelinePoint point = other->Signal(QueueKind::Direct);
  ASSERT_TRUE(point.IsValid());
  // The same value signalled here too: the point still names the other runtime's queue.
  ASSERT_TRUE(fake.runtime->Signal(QueueKind::Direct).IsValid());
  EXPECT_EQ(fake.runtime->IsComplete(point), FenceState::Invalid);
  EXPECT_FALSE(fake.runtime->QueueWait(QueueKind::Direct, point));
  EXPECT_TRUE(fake.system->Stream(d3d12::CommandListType::DIRECT).size() == 2);  // the two signals, no wait
}

TEST(GpuRuntimeFences, AreAllComplete) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  GpuRuntime& runtime = *fake.runtime;
  const TimelinePoint done = runtime.Signal(QueueKind::Copy);
  fake.system->CompleteAll();
  const TimelinePoint pending = runtime.Signal(QueueKind::Copy);
  TimelinePoint abandoned = done;
  abandoned.queue.epoch = 7;

  struct Case {
    std::vector<TimelinePoint> points;
    std::uint64_t count;
    bool complete;
  };
  const Case cases[] = {
      {{}, 0, true},
      {{pending}, 0, true},  // a count of 0 looks at nothing
      {{done, abandoned}, 2, true},
      {{done, TimelinePoint{}}, 2, false},
      {{done, pending}, 2, false},
      // More than eight counted: the ninth and later are never read.
      {{done, done, done, done, done, done, done, done}, 1000, true},
  };
  for (const Case& c : cases) {
    TimelinePointSet set;
    for (std::size_t i = 0; i < c.points.size(); ++i) set.points[i] = c.points[i];
    set.count = c.count;
    EXPECT_EQ(runtime.AreAllComplete(set), c.complete) << c.points.size() << " points, count " << c.count;
  }
}

TEST(GpuRuntimeBudget, LifetimesAgainstTheBudget) {
  d3d12::fake::AdapterScript script = Hardware();
  script.has_budget = true;
  script.local = {.budget = 1000, .current_usage = 600};
  FakeRuntime fake(script);
  GpuRuntime& runtime = *fake.runtime;
  // 10 x 5 Bgra8Unorm is 200 estimated bytes: (600 + 200) / 1000 = 0.8.
  EXPECT_FALSE(fake.Texture(TextureFormat::Bgra8Unorm, 10, 5, Lifetime::Streaming).IsValid());
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 1u);
  EXPECT_TRUE(fake.Texture(TextureFormat::Bgra8Unorm, 10, 5, Lifetime::Persistent).IsValid());
  EXPECT_FALSE(fake.Texture(TextureFormat::Bgra8Unorm, 1, 1, static_cast<Lifetime>(5)).IsValid());
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 2u);
  // Refusals of the description are not counted.
  EXPECT_FALSE(fake.Texture(static_cast<TextureFormat>(22)).IsValid());
  EXPECT_FALSE(runtime.CreateTexture({.width = 1, .height = 1, .dimension = 2, .format = TextureFormat::R8Unorm}).IsValid());
  EXPECT_FALSE(fake.Texture(TextureFormat::R8Unorm, 0, 1).IsValid());
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 2u);

  EXPECT_FALSE(runtime.CanAllocate(Lifetime::Streaming, 200));
  EXPECT_TRUE(runtime.CanAllocate(Lifetime::Streaming, 199));
  EXPECT_TRUE(runtime.CanAllocate(Lifetime::Critical, 1u << 30));
  EXPECT_FALSE(runtime.CanAllocate(static_cast<Lifetime>(5), 0));
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 2u);

  runtime.SetBudgetOverride(4ull << 30);
  EXPECT_EQ(runtime.QueryMemoryBudget().localBudget, 4ull << 30);
  runtime.SetBudgetOverride(0);
  EXPECT_EQ(runtime.QueryMemoryBudget().localBudget, 1000u);
}

TEST(GpuRuntimeBudget, PressureLevels) {
  const std::pair<std::uint64_t, std::uint8_t> cases[] = {{699, 0}, {700, 1}, {800, 2}, {850, 3}, {1000, 3}};
  for (const auto& [usage, level] : cases) {
    d3d12::fake::AdapterScript script = Hardware();
    script.has_budget = true;
    script.local = {.budget = 1000, .current_usage = usage};
    FakeRuntime fake(script);
    EXPECT_EQ(fake.runtime->MemoryPressure(), level) << usage;
  }
}

TEST(GpuRuntimeBudget, WithoutABudgetEveryLifetimeIsCreated) {
  FakeRuntime fake;  // the adapter answers no budget
  EXPECT_EQ(fake.runtime->QueryMemoryBudget().localBudget, 0u);
  EXPECT_EQ(fake.runtime->MemoryPressure(), 0);
  EXPECT_TRUE(fake.runtime->CanAllocate(static_cast<Lifetime>(5), 1));
  EXPECT_TRUE(fake.Texture(TextureFormat::Bgra8Unorm, 4, 4, static_cast<Lifetime>(5)).IsValid());
  EXPECT_EQ(fake.runtime->QueryMemoryBudget().refusedAllocations, 0u);
}

TEST(GpuRuntimeTextures, IdsSizesAndLeases) {
  FakeRuntime fake;
  const TextureRef big = fake.Texture(TextureFormat::Rgba32Float, 256, 256);
  const TextureRef next = fake.Texture();
  ASSERT_TRUE(big.IsValid());
  ASSERT_TRUE(next.IsValid());
  EXPECT_EQ(big.lease->SizeInBytes(), 1048576u);
  EXPECT_EQ(big.handle.index, 1u);
  EXPECT_EQ(next.handle.index, 2u);
  GpuHandle sameBut = next.handle;
  sameBut.index = 1;
  EXPECT_EQ(std::memcmp(&sameBut, &big.handle, sizeof sameBut), 0);
  EXPECT_EQ(big.lease->Owner().runtimeId, fake.runtime->Identity().runtimeId);
}

TEST(GpuRuntimeTextures, LeasesOutliveNothingButThemselves) {
  FakeRuntime fake;
  const std::int64_t before = d3d12::fake::LiveObjects();
  {
    const TextureRef texture = fake.Texture();
    EXPECT_EQ(d3d12::fake::LiveObjects(), before + 1);
  }
  EXPECT_EQ(d3d12::fake::LiveObjects(), before);
}

TEST(GpuRuntimeTextures, ImportedTexturesCountTheirBytes) {
  FakeRuntime fake;
  const TextureRef own = fake.Texture();
  auto keep = std::make_shared<int>(5);
  ExternalTextureDesc desc{.resource = own.lease ? dynamic_cast<const NativeLease&>(*own.lease).SharedResource() : nullptr,
                           .width = 3, .height = 2, .format = TextureFormat::Bgra8Unorm, .bytes = 24, .keepAlive = keep};
  const TextureRef imported = ImportExternalTexture(fake.runtime, desc);
  ASSERT_TRUE(imported.IsValid());
  EXPECT_EQ(imported.handle.index, 2u);
  EXPECT_EQ(imported.lease->SizeInBytes(), 0u);
  EXPECT_EQ(ExternalTextureBytes(fake.runtime), 24u);
  EXPECT_EQ(keep.use_count(), 3);  // here, in the description and in the lease
  desc.width = 0;
  EXPECT_FALSE(ImportExternalTexture(fake.runtime, desc).IsValid());
  EXPECT_FALSE(ImportExternalTexture(nullptr, desc).IsValid());
  EXPECT_EQ(ExternalTextureBytes(nullptr), 0u);
}

TEST(GpuRuntimeListeners, IdsCountUpAndSurviveRemoval) {
  FakeRuntime fake;
  const auto a = fake.runtime->AddListener([] {});
  const auto b = fake.runtime->AddListener([] {});
  const auto c = fake.runtime->AddListener([] {});
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  fake.runtime->RemoveListener(99);
  fake.runtime->RemoveListener(b);
  EXPECT_EQ(fake.runtime->AddListener([] {}), 4u);
}

}  // namespace
}  // namespace vx::gpu
