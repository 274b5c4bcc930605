// The upload ring on the Fake backend: where requests are placed as chunks
// are retired and reclaimed, the dedicated buffers of oversized requests,
// and texture uploads with short rows, short pitches and extra rows.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"

namespace vx::gpu {
namespace {

using testing::FakeRuntime;

// Both markers lie far above any offset in the ring, so a step's expect field can hold either a
// marker or a real offset without ambiguity.
constexpr std::uint64_t kRingRefused = ~0ull;
constexpr std::uint64_t kRingDedicated = ~1ull;

// One step of a ring script: an allocation (retired at once with a new,
// pending point) and the offset it must get, or an event.
struct RingStep {
  // The kind decides which fields count. CompleteAll and LoseDevice steps leave size, alignment
  // and expect at their defaults, and the loop never reads them.
  enum Kind { Allocate, CompleteAll, LoseDevice } kind = Allocate;
  std::uint64_t size = 0;
  std::uint64_t alignment = 1;
  std::uint64_t expect = 0;
};

struct RingCase {
  const char* name;
  std::vector<RingStep> steps;
};

// The expected offset comes before the alignment here, the reverse of the field order in RingStep,
// so that most script lines can omit the alignment.
RingStep Alloc(std::uint64_t size, std::uint64_t expect, std::uint64_t alignment = 1) {
  return {RingStep::Allocate, size, alignment, expect};
}

// Each script runs on a fresh runtime and checks every placement against exact offsets. The sizes
// are chosen around a ring of 0x4000000 bytes, so changing kUploadRingSize means working out the
// table again.
TEST(UploadRing, PlacementTable) {
  const RingStep complete{RingStep::CompleteAll};
  const RingStep lose{RingStep::LoseDevice};
  // In the wrap case the first chunk fills 0 to 0x2000000 and is completed, so tail can move to
  // 0x2000000. The next chunk starts there, not at 0, and ends at 0x3000000. A request of
  // 0x1800000 would then end at 0x4800000, past the ring, so it goes to 0, where it ends before
  // tail. With 0x2000001 bytes it would pass tail by one byte and is refused. In the filled ring
  // head meets tail again, and that must count as full, not empty.
  const std::vector<RingCase> cases = {
      {"the whole ring fits at 0", {Alloc(0x4000000, 0)}},
      {"one byte more is a dedicated buffer", {Alloc(0x4000001, kRingDedicated)}},
      {"alignment after a small chunk", {Alloc(10, 0), Alloc(100, 512, 512)}},
      {"no wrap while the in-flight region starts at 0", {Alloc(0x3000000, 0), Alloc(0x1800000, kRingRefused)}},
      {"after a reclaim the request wraps to 0 when it ends at or before tail",
       {Alloc(0x2000000, 0), complete, Alloc(0x1000000, 0x2000000), Alloc(0x1800000, 0)}},
      {"after a reclaim a request that passes tail is refused",
       {Alloc(0x2000000, 0), complete, Alloc(0x1000000, 0x2000000), Alloc(0x2000001, kRingRefused)}},
      {"an abandoned chunk is reclaimed", {Alloc(0x3000000, 0), lose, Alloc(0x1800000, 0)}},
      {"a ring filled to the last byte refuses",
       {Alloc(0x2000000, 0), complete, Alloc(0x2000000, 0x2000000), Alloc(0x2000000, 0), Alloc(16, kRingRefused)}},
      {"a wrapped region leaves the gap before tail",
       {Alloc(0x2000000, 0), complete, Alloc(0x1000000, 0x2000000), Alloc(0x1800000, 0), Alloc(0x400000, 0x1800000),
        Alloc(0x400001, kRingRefused)}},
      {"a wrapped region takes a chunk that ends at tail",
       {Alloc(0x2000000, 0), complete, Alloc(0x1000000, 0x2000000), Alloc(0x1800000, 0), Alloc(0x800000, 0x1800000),
        Alloc(16, kRingRefused)}},
      {"every passed chunk is reclaimed before placing",
       {Alloc(0x1000000, 0), Alloc(0x1000000, 0x1000000), Alloc(0x1000000, 0x2000000), complete, Alloc(0x1800000, 0)}},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRuntime fake;
    // Points must stay pending until a CompleteAll step. Otherwise chunks could be reclaimed
    // between steps and the refusals in the table would not occur.
    fake.system->auto_complete = false;
    RuntimeD3D12& d3d = fake.d3d();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const RingStep& step = c.steps[i];
      if (step.kind == RingStep::CompleteAll) {
        fake.system->CompleteAll();
        continue;
      }
      // Losing the device completes no point, yet the next allocation must be able to reuse the
      // space, as the case with the abandoned chunk expects.
      if (step.kind == RingStep::LoseDevice) {
        d3d.MarkDeviceLost();
        continue;
      }
      std::uint8_t* cpu = nullptr;
      std::uint64_t gpu = 0;
      d3d12::Resource* buffer = nullptr;
      // Starting from a value no placement returns makes an offset that was never written fail the
      // comparisons with 0 below.
      std::uint64_t offset = ~0ull;
      const bool placed = d3d.Allocate(step.size, step.alignment, &cpu, &gpu, &buffer, &offset);
      // A refused step skips the Retire at the end of the loop: it made no allocation, and a
      // retire would concern an earlier one.
      if (step.expect == kRingRefused) {
        EXPECT_FALSE(placed) << "step " << i;
        continue;
      }
      ASSERT_TRUE(placed) << "step " << i;
      ASSERT_NE(cpu, nullptr);
      // A dedicated buffer is exactly as large as its request and is used from its start, so its
      // offset is 0 and the GPU address is the buffer's own, with nothing added.
      if (step.expect == kRingDedicated) {
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(buffer->GetDesc().width, step.size);
        EXPECT_EQ(gpu, buffer->GetGPUVirtualAddress());
        EXPECT_EQ(d3d.UploadRingState().oversized, 1u);
      } else {
        EXPECT_EQ(offset, step.expect) << "step " << i;
        EXPECT_EQ(buffer->GetDesc().width, kUploadRingSize);
        // A dedicated buffer of the ring's size would pass the two lines above.
        EXPECT_EQ(d3d.UploadRingState().oversized, 0u) << "step " << i;
        EXPECT_EQ(gpu, buffer->GetGPUVirtualAddress() + step.expect);
      }
      // The point of the work that reads the chunk: pending until completed.
      d3d.Retire(fake.runtime->Signal(QueueKind::Direct));
    }
  }
}

// The ring is made on the first request, even one that fails for its size, and head does not move.
// The null arguments show that a caller may leave out the outputs it does not need.
TEST(UploadRing, ZeroBytesFailButMakeTheRing) {
  FakeRuntime fake;
  std::uint8_t* cpu = nullptr;
  EXPECT_FALSE(fake.d3d().UploadRingState().exists);
  EXPECT_FALSE(fake.d3d().Allocate(0, 16, &cpu, nullptr, nullptr, nullptr));
  EXPECT_TRUE(fake.d3d().UploadRingState().exists);
  EXPECT_EQ(fake.d3d().UploadRingState().head, 0u);
}

// One Retire follows two allocations, a dedicated buffer and then a ring chunk. The count of 1
// shows that the point went to the chunk and not to the older oversized buffer.
TEST(UploadRing, ARetireGoesToTheLatestAllocationAfterAnOversizedOne) {
  FakeRuntime fake;
  RuntimeD3D12& d3d = fake.d3d();
  std::uint8_t* cpu = nullptr;
  ASSERT_TRUE(d3d.Allocate(0x4000001, 16, &cpu, nullptr, nullptr, nullptr));
  ASSERT_TRUE(d3d.Allocate(16, 16, &cpu, nullptr, nullptr, nullptr));
  d3d.Retire(fake.runtime->Signal(QueueKind::Direct));
  EXPECT_EQ(d3d.UploadRingState().chunks, 1u);
}

TEST(UploadRing, AnUnmappableBufferIsDroppedAndTheRingTriedAgain) {
  FakeRuntime fake;
  RuntimeD3D12& d3d = fake.d3d();
  std::uint8_t* cpu = nullptr;
  // The fault stays on until it is cleared, so the ring's own buffer cannot be mapped. The ring
  // must then not exist, as a half-made one would keep the next request from creating it anew.
  fake.system->fail.map = true;
  EXPECT_FALSE(d3d.Allocate(16, 16, &cpu, nullptr, nullptr, nullptr));
  EXPECT_FALSE(d3d.UploadRingState().exists);
  fake.system->fail.map = false;
  ASSERT_TRUE(d3d.Allocate(16, 16, &cpu, nullptr, nullptr, nullptr));
  EXPECT_NE(cpu, nullptr);
  d3d.Retire(fake.runtime->Signal(QueueKind::Direct));
  // The ring is already mapped by now, so this time the fault reaches only the new dedicated
  // buffer, which must not stay in the oversized list.
  fake.system->fail.map = true;
  EXPECT_FALSE(d3d.Allocate(0x4000001, 16, &cpu, nullptr, nullptr, nullptr));
  EXPECT_EQ(d3d.UploadRingState().oversized, 0u);
}

// EnsureRing makes the ring without placing anything in it. The ring's name is the last one
// recorded in the first runtime, and the second runtime records no names at all.
TEST(UploadRing, TheRingIsNamedOnlyWhenObjectsAreNamed) {
  FakeRuntime named(testing::Hardware(), {.debugNames = true});
  ASSERT_TRUE(named.d3d().EnsureRing());
  EXPECT_EQ(named.system->Names().back(), "vx::gpu upload ring");
  FakeRuntime plain;
  ASSERT_TRUE(plain.d3d().EnsureRing());
  EXPECT_TRUE(plain.system->Names().empty());
}

// Completing work does not free a dedicated buffer by itself; a later oversized request does.
// Three requests leave three buffers while their points are pending. After CompleteAll the fourth
// request drops the first two, which leaves the third and the fourth.
TEST(UploadRing, OversizedBuffersGoAtTheNextOversizedRequestOncePassed) {
  FakeRuntime fake;
  fake.system->auto_complete = false;
  RuntimeD3D12& d3d = fake.d3d();
  std::uint8_t* cpu = nullptr;
  ASSERT_TRUE(d3d.Allocate(0x4000001, 16, &cpu, nullptr, nullptr, nullptr));
  d3d.Retire(fake.runtime->Signal(QueueKind::Direct));
  ASSERT_TRUE(d3d.Allocate(0x4000001, 16, &cpu, nullptr, nullptr, nullptr));  // never retired: kept
  // This gives the second buffer its point, so the third is the only one without a point when
  // CompleteAll runs.
  d3d.Retire(fake.runtime->Signal(QueueKind::Direct));
  ASSERT_TRUE(d3d.Allocate(0x4000001, 16, &cpu, nullptr, nullptr, nullptr));
  EXPECT_EQ(d3d.UploadRingState().oversized, 3u);  // both earlier points still pending
  fake.system->CompleteAll();
  // The third has no point yet and stays with the fourth.
  ASSERT_TRUE(d3d.Allocate(0x4000001, 16, &cpu, nullptr, nullptr, nullptr));
  EXPECT_EQ(d3d.UploadRingState().oversized, 2u);
  // A retire after an oversized allocation queues no ring chunk.
  EXPECT_EQ(d3d.UploadRingState().chunks, 0u);
}

// A 3 x 2 R8 texture (rows padded to 256 bytes in the ring) uploaded over
// ring bytes that an earlier user left dirty.
struct UploadRowCase {
  // The distance in bytes between rows in the source, which may be shorter or longer than the 3
  // bytes of a texture row.
  std::uint64_t rowPitch;
  // The number of rows the source provides, independent of the texture's height of 2.
  std::uint64_t rows;
  // The six pixels read back, row after row without padding.
  std::vector<std::uint8_t> expect;
};

TEST(UploadRing, TextureRowsAndPitchesZeroWhatWasNotGiven) {
  // The 20 bytes cover the largest source in the table, 8 x 2 = 16 bytes. Each byte has a
  // different value, so a wrong pixel shows which source position it came from. With a pitch of 8,
  // for example, row 1 starts at the value 9.
  const std::uint8_t source[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const std::vector<UploadRowCase> cases = {
      {3, 2, {1, 2, 3, 4, 5, 6}},
      {2, 2, {1, 2, 0, 3, 4, 0}},   // a pitch shorter than a row
      {3, 1, {1, 2, 3, 0, 0, 0}},   // fewer rows than the texture
      {3, 5, {1, 2, 3, 4, 5, 6}},   // more rows than the texture
      {8, 2, {1, 2, 3, 9, 10, 11}}, // a longer pitch skips the rest of each row
  };
  for (const UploadRowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pitch " << c.rowPitch << ", rows " << c.rows);
    FakeRuntime fake;
    RuntimeD3D12& d3d = fake.d3d();
    const TextureRef texture = fake.Texture(TextureFormat::R8Unorm, 3, 2);
    std::uint8_t* base = nullptr;
    std::uint64_t offset = 0;
    // This one-byte chunk supplies a CPU pointer to the start of the ring and moves head to 1, so
    // the upload's chunk is placed at the next multiple of 512.
    ASSERT_TRUE(d3d.Allocate(1, 512, &base, nullptr, nullptr, &offset));
    ASSERT_EQ(offset, 0u);
    // The fill covers offsets 512 to 1535, more than the upload uses. A byte that the upload
    // neither copies nor zeroes would read back as 0xAB where the table expects 0.
    std::memset(base + 512, 0xAB, 1024);  // where the upload's chunk lands
    // The retire has to come before the upload, which makes an allocation of its own: a retire
    // goes to the latest allocation.
    d3d.Retire(fake.runtime->Signal(QueueKind::Direct));

    const TimelinePoint point = fake.runtime->UploadTexture(texture, source, c.rowPitch, c.rows);
    ASSERT_TRUE(point.IsValid());
    // The chunk holds one padded row of 256 bytes and a last row of only 3, so head ends at 771.
    // The size follows the texture, so it is the same for every pitch and row count in the table.
    EXPECT_EQ(d3d.UploadRingState().head, 512u + 256u + 3u);
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(fake.runtime->ReadbackTexture(texture, pixels, 0));
    EXPECT_EQ(pixels, c.expect);
  }
}

// The second barrier undoes the first, so the texture ends in the state it started in. The signal
// comes after the copy, and the one queued chunk shows that the upload retired its ring space.
TEST(UploadRing, TextureUploadRecordsACopyBetweenBarriers) {
  FakeRuntime fake;
  const TextureRef texture = fake.Texture(TextureFormat::Bgra8Unorm, 2, 2);
  const std::uint8_t pixels[16] = {};
  ASSERT_TRUE(fake.runtime->UploadTexture(texture, pixels, 8, 2).IsValid());
  EXPECT_EQ(fake.system->Stream(d3d12::CommandListType::DIRECT),
            (std::vector<std::string>{"barrier 0->1024", "copy buffer->texture", "barrier 1024->0", "signal 1"}));
  EXPECT_EQ(fake.d3d().UploadRingState().chunks, 1u);
}

TEST(UploadRing, RefusedUploadsRecordNothingAndKeepTheRing) {
  FakeRuntime fake;
  FakeRuntime other;
  const TextureRef texture = fake.Texture();
  const TextureRef foreign = other.Texture();
  const std::uint8_t pixels[24] = {};
  struct Refusal {
    const char* name;
    TextureRef texture;
    const std::uint8_t* pixels;
    std::uint64_t rows;
  };
  const Refusal refusals[] = {
      {"no texture", {}, pixels, 2},
      {"another runtime's texture", foreign, pixels, 2},
      {"no pixels", texture, nullptr, 2},
      {"no rows", texture, pixels, 0},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(fake.runtime->UploadTexture(r.texture, r.pixels, 12, r.rows).IsValid());
  }
  // The device is lost only after the table has run, since a lost device refuses uploads by itself
  // and would hide whether each bad argument is rejected.
  fake.runtime->MarkDeviceLost();
  EXPECT_FALSE(fake.runtime->UploadTexture(texture, pixels, 12, 2).IsValid());
  EXPECT_TRUE(fake.system->Stream(d3d12::CommandListType::DIRECT).empty());
  const RuntimeD3D12::RingState ring = fake.d3d().UploadRingState();
  // A head still at 0 shows that the refusals came before any ring space was taken.
  EXPECT_EQ(ring.head, 0u);
  EXPECT_EQ(ring.chunks, 0u);
}

// Each block has its own runtime, and creates its texture before switching on a fault, so that the
// fault meets the upload and not the texture's creation.
TEST(UploadRing, AnUploadWithoutRingSpaceOrCommandListIsRefused) {
  const std::uint8_t pixels[24] = {};
  {
    SCOPED_TRACE("the ring is full of work in flight");
    FakeRuntime fake;
    fake.system->auto_complete = false;
    const TextureRef texture = fake.Texture();
    std::uint8_t* cpu = nullptr;
    // One chunk of the full ring size still counts as a ring request, not an oversized one. With
    // its point pending, no space is left for even a small upload.
    ASSERT_TRUE(fake.d3d().Allocate(kUploadRingSize, 16, &cpu, nullptr, nullptr, nullptr));
    fake.d3d().Retire(fake.runtime->Signal(QueueKind::Direct));
    EXPECT_FALSE(fake.runtime->UploadTexture(texture, pixels, 12, 2).IsValid());
  }
  {
    SCOPED_TRACE("no command allocator");
    FakeRuntime fake;
    const TextureRef texture = fake.Texture();
    fake.system->fail.allocator = true;
    EXPECT_FALSE(fake.runtime->UploadTexture(texture, pixels, 12, 2).IsValid());
    // The chunk stays pending: nothing was submitted to retire it with.
    EXPECT_EQ(fake.d3d().UploadRingState().chunks, 0u);
  }
  {
    SCOPED_TRACE("the submission fails");
    FakeRuntime fake;
    const TextureRef texture = fake.Texture();
    // Here the commands are recorded but the list cannot be closed, so there is no valid point to
    // queue the chunk with.
    fake.system->fail.close = true;
    EXPECT_FALSE(fake.runtime->UploadTexture(texture, pixels, 12, 2).IsValid());
    EXPECT_EQ(fake.d3d().UploadRingState().chunks, 0u);
  }
}

TEST(UploadRing, RowBandsStayInsideTheTexture) {
  FakeRuntime fake;
  const TextureRef texture = fake.Texture(TextureFormat::R8Unorm, 3, 2);
  const std::uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
  struct Band {
    std::uint32_t first;
    std::uint32_t count;
    bool valid;
  };
  // The texture has rows 0 and 1. The refused bands start past the end (3), start exactly at the
  // end (2), or start inside and run over it (1 + 2 = 3). The last band ends exactly at the
  // height, 1 + 1 = 2, and is accepted.
  for (const Band band : {Band{3, 1, false}, Band{2, 1, false}, Band{1, 2, false}, Band{1, 1, true}}) {
    EXPECT_EQ(UploadTextureRows(fake.runtime, texture, pixels, 3, band.first, band.count).IsValid(), band.valid)
        << "rows " << band.first << " + " << band.count;
  }
  // The band's first row is the texture's row 1; row 0 keeps its pixels.
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(fake.runtime->ReadbackTexture(texture, read, 0));
  EXPECT_EQ(read, (std::vector<std::uint8_t>{0, 0, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace vx::gpu
