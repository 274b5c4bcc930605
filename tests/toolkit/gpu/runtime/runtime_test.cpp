// The runtime object on the Fake backend: value-type names, fence states,
// the memory budget, texture creation and its refusals, leases and listeners.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;
using testing::Hardware;

// Every entry of every name table, and the name past each table's end: a log
// line or a diagnostics dump names a value by these texts.
TEST(GpuRuntimeNames, TablesAndUnknownValues) {
  // Each table is indexed by the enumerator's numeric value, so the texts must stand in
  // declaration order. The last entry checks the first value past the enum: here i = 6 is cast to
  // a QueueKind that has no enumerator and must still give a printable name. A new enumerator
  // needs its text inserted before that last entry.
  const char* const queues[] = {"Direct", "Compute", "Copy", "VideoDecode", "VideoProcess", "VideoEncode", "Unknown"};
  for (unsigned i = 0; i < std::size(queues); ++i) EXPECT_STREQ(QueueKindName(static_cast<QueueKind>(i)), queues[i]) << i;
  const char* const lifetimes[] = {"Critical", "Persistent", "Transient", "Streaming", "Optional", "Unknown"};
  for (unsigned i = 0; i < std::size(lifetimes); ++i) EXPECT_STREQ(LifetimeName(static_cast<Lifetime>(i)), lifetimes[i]) << i;
  const char* const errors[] = {"Ok",       "Unsupported", "OutOfMemory", "DeviceRemoved", "InvalidArgument",
                                "NotReady", "Abandoned",   "Failed",      "Unknown"};
  for (unsigned i = 0; i < std::size(errors); ++i) EXPECT_STREQ(ErrorKindName(static_cast<ErrorKind>(i)), errors[i]) << i;
  // Unlike the other name functions, this one takes a plain byte, the same type of level that
  // MemoryPressure() is compared with in the PressureLevels test.
  const char* const pressures[] = {"none", "soft", "trimming", "critical", "unknown"};
  for (unsigned i = 0; i < std::size(pressures); ++i) EXPECT_STREQ(MemoryPressureName(static_cast<std::uint8_t>(i)), pressures[i]) << i;
  const char* const adapters[] = {"Discrete", "Integrated", "Software", "Unknown"};
  for (unsigned i = 0; i < std::size(adapters); ++i) EXPECT_STREQ(AdapterKindName(static_cast<AdapterKind>(i)), adapters[i]) << i;
  const char* const codecs[] = {"H264",      "HEVC 8-bit", "HEVC 10-bit", "AV1 8-bit", "AV1 10-bit",
                                "VP9 8-bit", "VP9 10-bit", "MPEG-2",      "VC-1",      "Unknown"};
  for (unsigned i = 0; i < std::size(codecs); ++i) EXPECT_STREQ(VideoCodecName(static_cast<VideoCodec>(i)), codecs[i]) << i;

  struct Format {
    const char* name;
    std::uint32_t bytes;
  };
  // Rows follow the numeric order of TextureFormat, from Unknown at 0 to D24UnormS8Uint at 21. Row
  // 22 is the value past the end, and the budget test reuses 22 as a format to be refused. Nv12
  // and P010 report 0 bytes because their planes are sampled at different rates, so no whole
  // number of bytes per pixel describes them.
  const Format formats[] = {
      {"Unknown", 0},   {"Bgra8Unorm", 4}, {"Bgra8UnormSrgb", 4}, {"Rgba8Unorm", 4}, {"Rgba8UnormSrgb", 4},
      {"Rgb10A2Unorm", 4}, {"Rgba16Float", 8}, {"Rgba16Unorm", 8}, {"Rgba32Float", 16}, {"R8Unorm", 1},
      {"R16Unorm", 2},  {"R16Uint", 2},    {"R16Float", 2},       {"R32Uint", 4},    {"R32Float", 4},
      {"Rg8Unorm", 2},  {"Rg16Unorm", 4},  {"Rg16Float", 4},      {"Nv12", 0},       {"P010", 0},
      {"D32Float", 4},  {"D24UnormS8Uint", 4}, {"Unknown", 0},
  };
  for (unsigned i = 0; i < std::size(formats); ++i) {
    const auto format = static_cast<TextureFormat>(i);
    EXPECT_STREQ(TextureFormatName(format), formats[i].name) << i;
    EXPECT_EQ(BytesPerPixel(format), formats[i].bytes) << i;
    // Both predicates are checked against every row, so a format wrongly counted as depth or video
    // fails too, and the value past the end must be neither.
    EXPECT_EQ(IsDepthFormat(format), format == TextureFormat::D32Float || format == TextureFormat::D24UnormS8Uint) << i;
    EXPECT_EQ(IsVideoFormat(format), format == TextureFormat::Nv12 || format == TextureFormat::P010) << i;
  }
}

TEST(GpuRuntimeHandles, ValidOnlyWithRuntimeAdapterAndIndex) {
  EXPECT_FALSE(GpuHandle{}.IsValid());
  // Zero is a usable adapter index and a usable texture index. Absence is marked by kInvalidIndex
  // for those two fields, but by 0 for the runtime id.
  const GpuHandle whole{.runtimeId = 1, .adapterIndex = 0, .index = 0};
  EXPECT_TRUE(whole.IsValid());
  GpuHandle noRuntime = whole;
  noRuntime.runtimeId = 0;
  GpuHandle noAdapter = whole;
  noAdapter.adapterIndex = kInvalidIndex;
  GpuHandle noIndex = whole;
  noIndex.index = kInvalidIndex;
  for (const GpuHandle& handle : {noRuntime, noAdapter, noIndex}) EXPECT_FALSE(handle.IsValid());
  // This differs from the valid handle above in its index alone, which is left at its default. The
  // default index must therefore be an invalid one, or a half-filled handle would seem to name
  // texture 0.
  GpuHandle defaultIndex;
  defaultIndex.runtimeId = 1;
  defaultIndex.adapterIndex = 0;
  EXPECT_FALSE(defaultIndex.IsValid());
  // A valid handle is not enough for a TextureRef: without a lease nothing keeps the texture
  // alive.
  EXPECT_FALSE((TextureRef{.handle = whole, .lease = nullptr}).IsValid());
}

TEST(GpuRuntimeDeviceInfo, CodecSupportReadsItsOwnList) {
  // The two lists share no codec, so a lookup that read the other list would get all four answers
  // wrong.
  DeviceInfo info;
  info.decodeCodecs = {VideoCodec::H264};
  info.encodeCodecs = {VideoCodec::Av1_8};
  EXPECT_TRUE(info.SupportsDecode(VideoCodec::H264));
  EXPECT_FALSE(info.SupportsDecode(VideoCodec::Av1_8));
  EXPECT_TRUE(info.SupportsEncode(VideoCodec::Av1_8));
  EXPECT_FALSE(info.SupportsEncode(VideoCodec::H264));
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
  // The base implementation refuses by returning an invalid result and writing the reason through
  // the error pointer. The text is compared whole, so rewording it means changing this test.
  EXPECT_FALSE(runtime.CreateRenderPipeline(nullptr, &error).IsValid());
  EXPECT_EQ(error, "This GPU backend does not implement render pipeline creation yet.");
  EXPECT_EQ(runtime.Reserved30(), 0u);
  const RuntimeIdentity identity = runtime.Identity();
  EXPECT_NE(identity.runtimeId, 0u);
  // The epoch starts at 1, which is why the fence tests can use 2 and 7 as epochs this runtime is
  // not in.
  EXPECT_EQ(identity.epoch, 1u);
  EXPECT_EQ(identity.adapterIndex, 0u);
  EXPECT_TRUE(runtime.IsDeviceAlive());
  // The call returns true just for the change from alive to lost. The second call finds the device
  // already lost and returns false, so a caller can tell whether it was the first to report the
  // loss.
  EXPECT_TRUE(runtime.MarkDeviceLost());
  EXPECT_FALSE(runtime.MarkDeviceLost());
  EXPECT_FALSE(runtime.IsDeviceAlive());
}

TEST(GpuRuntimeFences, States) {
  FakeRuntime fake;
  // With automatic completion off, a signalled value stays pending until CompleteAll() is called,
  // which lets the test look at both sides of completion.
  fake.system->auto_complete = false;
  GpuRuntime& runtime = *fake.runtime;
  EXPECT_EQ(runtime.IsComplete({}), FenceState::Invalid);
  EXPECT_EQ(runtime.Wait({}, 0), FenceState::Invalid);

  const TimelinePoint first = runtime.Signal(QueueKind::Direct);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first.value, 1u);
  EXPECT_EQ(runtime.IsComplete(first), FenceState::Pending);
  // A timeout of 0 polls: the wait comes back with Pending instead of blocking on a fence that
  // nothing here would complete.
  EXPECT_EQ(runtime.Wait(first, 0), FenceState::Pending);
  // Value 2 has not been signalled yet, as the queue's last signal was 1. It is reported as
  // Invalid rather than Pending, since no submitted work would bring the fence to it.
  TimelinePoint above = first;
  above.value = 2;
  EXPECT_EQ(runtime.IsComplete(above), FenceState::Invalid);
  TimelinePoint otherGeneration = first;
  otherGeneration.queue.generation = 2;
  EXPECT_EQ(runtime.IsComplete(otherGeneration), FenceState::Invalid);
  // A foreign epoch gives Abandoned where a foreign generation gives Invalid. The difference
  // matters to callers: AreAllComplete() counts an abandoned point as finished but an invalid one
  // as unfinished.
  TimelinePoint otherEpoch = first;
  otherEpoch.queue.epoch = 2;
  EXPECT_EQ(runtime.IsComplete(otherEpoch), FenceState::Abandoned);

  EXPECT_FALSE(runtime.QueueWait(QueueKind::Direct, otherGeneration));
  // The point itself is good here, so the refusals come from the failing backend wait. The CPU
  // wait reports it as Invalid and the queue wait as false. The switch is turned off again before
  // the completed case is tested.
  fake.system->fail.wait = true;
  EXPECT_EQ(runtime.Wait(first, 0), FenceState::Invalid);
  EXPECT_FALSE(runtime.QueueWait(QueueKind::Direct, first));
  fake.system->fail.wait = false;

  fake.system->CompleteAll();
  EXPECT_EQ(runtime.IsComplete(first), FenceState::Complete);
  EXPECT_EQ(runtime.Wait(first, 0), FenceState::Complete);

  // The point has to be signalled before the device is lost, because Signal() afterwards returns
  // an invalid point. Work still pending at the loss turns into Abandoned, so that nobody goes on
  // waiting for it.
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
  // This is the other runtime's first signal, so its value is 1, the same value the fake's own
  // runtime reaches below. Comparing values alone would accept it.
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
  // The order matters: CompleteAll() finishes value 1 but runs before value 2 is signalled, so one
  // queue supplies both a completed and a pending point.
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
  // An abandoned point counts as complete, because its work will not finish later and waiting
  // would hang. A default point does not count as complete, so a forgotten entry holds the result
  // back.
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
    // A fresh set for each case keeps points of the previous case from leaking in. A case may list
    // at most eight points, the number the set is read up to.
    TimelinePointSet set;
    for (std::size_t i = 0; i < c.points.size(); ++i) set.points[i] = c.points[i];
    set.count = c.count;
    EXPECT_EQ(runtime.AreAllComplete(set), c.complete) << c.points.size() << " points, count " << c.count;
  }
}

TEST(GpuRuntimeBudget, LifetimesAgainstTheBudget) {
  d3d12::fake::AdapterScript script = Hardware();
  script.has_budget = true;
  // Usage starts at 600 of 1000, and the sums below build on that. The non-local figures are there
  // to be reported; the lifetime shares are worked out from the local ones.
  script.local = {.budget = 1000, .current_usage = 600, .current_reservation = 7};
  script.non_local = {.budget = 5000, .current_usage = 300};
  FakeRuntime fake(script);
  GpuRuntime& runtime = *fake.runtime;
  const MemoryBudget figures = runtime.QueryMemoryBudget();
  EXPECT_EQ(figures.localReservation, 7u);
  EXPECT_EQ(figures.nonLocalBudget, 5000u);
  EXPECT_EQ(figures.nonLocalUsage, 300u);
  // 10 x 5 Bgra8Unorm is 200 estimated bytes: (600 + 200) / 1000 = 0.8.
  EXPECT_FALSE(fake.Texture(TextureFormat::Bgra8Unorm, 10, 5, Lifetime::Streaming).IsValid());
  // A creation refused for lack of budget adds one to this counter.
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 1u);
  // The same 200 bytes pass for Persistent, whose share is 0.85: 0.8 lies below it. The fake's
  // usage stays at the scripted 600 after the texture exists, so the later sums still start from
  // there.
  EXPECT_TRUE(fake.Texture(TextureFormat::Bgra8Unorm, 10, 5, Lifetime::Persistent).IsValid());
  // Value 5 is past the last named lifetime. It is refused under a budget even though 4 bytes
  // would take usage to just 0.604.
  EXPECT_FALSE(fake.Texture(TextureFormat::Bgra8Unorm, 1, 1, static_cast<Lifetime>(5)).IsValid());
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 2u);
  // Refusals of the description come before the budget test and are not
  // counted, even for a lifetime the budget would refuse.
  const auto refusedByBudget = static_cast<Lifetime>(5);
  EXPECT_FALSE(fake.Texture(static_cast<TextureFormat>(22), 3, 2, refusedByBudget).IsValid());
  EXPECT_FALSE(fake.Texture(static_cast<TextureFormat>(0), 3, 2, refusedByBudget).IsValid());
  EXPECT_FALSE(runtime.CreateTexture({.width = 1, .height = 1, .dimension = 2, .format = TextureFormat::R8Unorm,
                                      .lifetime = refusedByBudget}).IsValid());
  EXPECT_FALSE(fake.Texture(TextureFormat::R8Unorm, 0, 1, refusedByBudget).IsValid());
  EXPECT_FALSE(fake.Texture(TextureFormat::R8Unorm, 1, 0, refusedByBudget).IsValid());
  // Still 2 after five further refusals, which shows that each was turned away for its description
  // and never reached the budget test.
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 2u);

  // Usage 600 of 1000: each lifetime up to just below its share.
  const struct {
    Lifetime lifetime;
    // The largest request accepted and the smallest refused. A request must end strictly below the
    // share: for Persistent, 600 + 249 = 849 is under 850 and passes, while 600 + 250 = 850 meets
    // the limit and fails. Streaming stops at 800 and Optional at 700.
    std::uint64_t fits, refused;
  } shares[] = {{Lifetime::Persistent, 249, 250},
                {Lifetime::Transient, 249, 250},
                {Lifetime::Streaming, 199, 200},
                {Lifetime::Optional, 99, 100}};
  for (const auto& c : shares) {
    EXPECT_TRUE(runtime.CanAllocate(c.lifetime, c.fits)) << static_cast<int>(c.lifetime);
    EXPECT_FALSE(runtime.CanAllocate(c.lifetime, c.refused)) << static_cast<int>(c.lifetime);
  }
  // Critical is not held to the budget: 1 GiB passes against a budget of 1000 bytes. An unknown
  // lifetime is the opposite case and is refused even for 0 bytes.
  EXPECT_TRUE(runtime.CanAllocate(Lifetime::Critical, 1u << 30));
  EXPECT_FALSE(runtime.CanAllocate(static_cast<Lifetime>(5), 0));
  // CanAllocate() just answers a question, so its refusals leave the counter of refused creations
  // unchanged.
  EXPECT_EQ(runtime.QueryMemoryBudget().refusedAllocations, 2u);

  // The override replaces the adapter's figure in the reported budget. Setting 0 removes it and
  // brings the scripted 1000 back, so 0 cannot be used to force an empty budget.
  runtime.SetBudgetOverride(4ull << 30);
  EXPECT_EQ(runtime.QueryMemoryBudget().localBudget, 4ull << 30);
  runtime.SetBudgetOverride(0);
  EXPECT_EQ(runtime.QueryMemoryBudget().localBudget, 1000u);
}

TEST(GpuRuntimeBudget, PressureLevels) {
  // Levels change on reaching 70, 80 and 85 percent of the budget: 699 of 1000 is still level 0
  // and 700 is level 1. A full budget stays at 3, the highest level.
  const std::pair<std::uint64_t, std::uint8_t> cases[] = {{699, 0}, {700, 1}, {800, 2}, {850, 3}, {1000, 3}};
  for (const auto& [usage, level] : cases) {
    // The usage is part of the script handed to the constructor, so each case builds its own
    // runtime.
    d3d12::fake::AdapterScript script = Hardware();
    script.has_budget = true;
    script.local = {.budget = 1000, .current_usage = usage};
    FakeRuntime fake(script);
    EXPECT_EQ(fake.runtime->MemoryPressure(), level) << usage;
  }
}

TEST(GpuRuntimeBudget, WithoutABudgetEveryLifetimeIsCreated) {
  FakeRuntime fake;  // the adapter answers no budget
  // A local budget of 0 means that none is known, not that none is left. Pressure then stays at 0
  // and the lifetime shares are not applied.
  EXPECT_EQ(fake.runtime->QueryMemoryBudget().localBudget, 0u);
  EXPECT_EQ(fake.runtime->MemoryPressure(), 0);
  // The unknown lifetime that is refused under a budget passes here, so the missing budget is
  // looked at before the lifetime.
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
  // 256 x 256 pixels at 16 bytes each make 1048576 bytes.
  EXPECT_EQ(big.lease->SizeInBytes(), 1048576u);
  // Texture ids start at 1 and go up by one with each texture created.
  EXPECT_EQ(big.handle.index, 1u);
  EXPECT_EQ(next.handle.index, 2u);
  EXPECT_EQ(big.handle.generation, 1u);
  GpuHandle sameBut = next.handle;
  sameBut.index = 1;
  // All bytes of the two handles are compared, so once the index is made equal no other field may
  // differ between textures of one runtime. Any padding in the handle would be compared as well.
  EXPECT_EQ(std::memcmp(&sameBut, &big.handle, sizeof sameBut), 0);
  EXPECT_EQ(big.lease->Owner().runtimeId, fake.runtime->Identity().runtimeId);
  // A lease alone does not make a texture: its handle must name one too.
  const TextureRef unnamed{.handle = {}, .lease = big.lease};
  EXPECT_FALSE(unnamed.IsValid());
  // Nor is a handle of this runtime that names no adapter or no texture, or
  // one without its lease.
  TextureRef noAdapter = big;
  noAdapter.handle.adapterIndex = kInvalidIndex;
  TextureRef noIndex = big;
  noIndex.handle.index = kInvalidIndex;
  const TextureRef noLease{.handle = big.handle, .lease = nullptr};
  for (const TextureRef& unusable : {noAdapter, noIndex, noLease}) {
    std::vector<std::uint8_t> pixels;
    // A refused readback returns false and leaves the output vector empty, so a caller does not
    // receive partial pixels.
    EXPECT_FALSE(fake.runtime->ReadbackTexture(unusable, pixels, 0));
    EXPECT_TRUE(pixels.empty());
  }
}

TEST(GpuRuntimeTextures, TheDescriptionReachesTheResource) {
  FakeRuntime fake;
  const struct {
    std::uint32_t usage;
    std::uint32_t flags;
  } cases[] = {{TextureUsage::RenderTarget, d3d12::RESOURCE_FLAG_ALLOW_RENDER_TARGET},
               {TextureUsage::UnorderedAccess, d3d12::RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
               {TextureUsage::RenderTarget | TextureUsage::UnorderedAccess,
                d3d12::RESOURCE_FLAG_ALLOW_RENDER_TARGET | d3d12::RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
               {0, 0}};
  for (const auto& c : cases) {
    const TextureRef texture = fake.runtime->CreateTexture({.width = 8, .height = 4, .format = TextureFormat::Rgba8Unorm,
                                                            .usage = c.usage, .mipLevels = 3, .arraySize = 2,
                                                            .sampleCount = 4, .label = "labelled"});
    ASSERT_TRUE(texture.IsValid()) << c.usage;
    // The cast to a reference throws if the lease is not a NativeLease, which fails the test at
    // once instead of going on with a null pointer.
    const d3d12::ResourceDesc desc = dynamic_cast<const NativeLease&>(*texture.lease).Resource()->GetDesc();
    EXPECT_EQ(desc.flags, c.flags) << c.usage;
    EXPECT_EQ(desc.mip_levels, 3u);
    EXPECT_EQ(desc.depth_or_array_size, 2u);
    EXPECT_EQ(desc.sample_count, 4u);
    EXPECT_EQ(desc.format, d3d12::Format::R8G8B8A8_UNORM);
  }
  // Each texture above was given a label, yet the backend received no name.
  EXPECT_TRUE(fake.system->Names().empty()) << "no names without the option";
}

TEST(GpuRuntimeTextures, LeasesOutliveNothingButThemselves) {
  FakeRuntime fake;
  // The count is taken once the runtime exists, so the objects it holds itself are part of the
  // baseline.
  const std::int64_t before = d3d12::fake::LiveObjects();
  {
    const TextureRef texture = fake.Texture();
    EXPECT_EQ(d3d12::fake::LiveObjects(), before + 1);
  }
  // Leaving the block drops the last reference to the lease, and the resource goes with it at
  // once. A runtime that kept its own reference to the texture would leave the count one higher.
  EXPECT_EQ(d3d12::fake::LiveObjects(), before);
}

TEST(GpuRuntimeTextures, ImportedTexturesCountTheirBytes) {
  FakeRuntime fake;
  const TextureRef own = fake.Texture();
  auto keep = std::make_shared<int>(5);
  // The null check lets a failed creation reach the assertion below as a refused import instead of
  // crashing here. The 24 bytes are 3 x 2 pixels at 4 bytes each.
  ExternalTextureDesc desc{.resource = own.lease ? dynamic_cast<const NativeLease&>(*own.lease).SharedResource() : nullptr,
                           .width = 3, .height = 2, .format = TextureFormat::Bgra8Unorm, .bytes = 24, .keepAlive = keep};
  const TextureRef imported = ImportExternalTexture(fake.runtime, desc);
  ASSERT_TRUE(imported.IsValid());
  EXPECT_EQ(imported.handle.index, 2u);
  // The lease of an import reports 0 bytes, while the size given in the description is counted in
  // the runtime's separate total for external textures.
  EXPECT_EQ(imported.lease->SizeInBytes(), 0u);
  EXPECT_EQ(ExternalTextureBytes(fake.runtime), 24u);
  EXPECT_EQ(keep.use_count(), 3);  // here, in the description and in the lease
  desc.width = 0;
  EXPECT_FALSE(ImportExternalTexture(fake.runtime, desc).IsValid());
  EXPECT_FALSE(ImportExternalTexture(nullptr, desc).IsValid());
  EXPECT_EQ(ExternalTextureBytes(nullptr), 0u);
  // Two imports were refused since id 2 was given out, and the next texture still gets 3: a
  // refused import uses up no id.
  EXPECT_EQ(fake.Texture().handle.index, 3u) << "the import took id 2";
  // The width is made good again so that each description below has a single fault, and a refusal
  // can be put down to that fault.
  desc.width = 3;
  ExternalTextureDesc noResource = desc;
  noResource.resource = nullptr;
  ExternalTextureDesc noHeight = desc;
  noHeight.height = 0;
  EXPECT_FALSE(ImportExternalTexture(nullptr, desc).IsValid()) << "no runtime";
  EXPECT_FALSE(ImportExternalTexture(fake.runtime, noResource).IsValid()) << "no resource";
  EXPECT_FALSE(ImportExternalTexture(fake.runtime, noHeight).IsValid()) << "no height";
  EXPECT_EQ(ExternalTextureBytes(fake.runtime), 24u) << "the refused ones count nothing";
  fake.runtime->MarkDeviceLost();
  // This description has no fault left, so the lost device alone causes the refusal.
  EXPECT_FALSE(ImportExternalTexture(fake.runtime, desc).IsValid());
}

TEST(GpuRuntimeListeners, IdsCountUpAndSurviveRemoval) {
  FakeRuntime fake;
  // Each callback holds a token: a removed callback lets go of its own.
  const auto tokens = std::vector{std::make_shared<int>(), std::make_shared<int>(), std::make_shared<int>()};
  const auto a = fake.runtime->AddListener([t = tokens[0]] {});
  const auto b = fake.runtime->AddListener([t = tokens[1]] {});
  const auto c = fake.runtime->AddListener([t = tokens[2]] {});
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  // Removing an id that was never given out does nothing: the counts below show that the other
  // callbacks are still held.
  fake.runtime->RemoveListener(99);
  fake.runtime->RemoveListener(b);
  // A count of 2 is the vector plus the stored callback. The removed callback's token is back to
  // 1, so its captures are released on removal and not when the runtime is destroyed.
  EXPECT_EQ(tokens[0].use_count(), 2);
  EXPECT_EQ(tokens[1].use_count(), 1);
  EXPECT_EQ(tokens[2].use_count(), 2);
  // The new listener gets 4, not the freed 2. Reusing an id would let a late second removal by the
  // old owner take out someone else's callback.
  EXPECT_EQ(fake.runtime->AddListener([] {}), 4u);
}

}  // namespace
}  // namespace vx::gpu
