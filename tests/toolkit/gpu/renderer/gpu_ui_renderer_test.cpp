// The GPU UI renderer on the Fake backend: set-up, the texture table with its
// delayed retirement, the offscreen surface, frame pacing, failed frames,
// the timing rings, captures and the atlas upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/pipelines.h"
#include "toolkit/gpu/text/glyph_atlas.h"

namespace vx::ui::render {
namespace {

using gpu::testing::FakeRuntime;

// Stands for a window only by not being null, which is what set-up asks of it here.
win32::HWND const kRendererWindow = reinterpret_cast<win32::HWND>(0x5200);
// The first three channels differ, so a read-back shows their order as well as their values.
const float kRendererClear[4] = {0.25f, 0.5f, 0.75f, 1.0f};

// The stream holds what the direct queue was given so far, atlas uploads included. Tests therefore
// take the difference of two calls, and first render a frame where the atlas upload would mix in.
std::size_t CountUploads(const FakeRuntime& fake) {
  const auto stream = fake.system->Stream(d3d12::CommandListType::DIRECT);
  return static_cast<std::size_t>(std::count(stream.begin(), stream.end(), "copy buffer->texture"));
}

// One frame with whatever the renderer hands out; false when it hands out none.
bool RenderOneFrame(GpuUiRenderer& renderer) {
  // Asking also takes: the answer is a recorder from a pool of three, and RenderFrame gives it
  // back. That holds for failed frames too, or the tests with over a hundred failures in a row
  // would run out of recorders.
  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  if (recorder == nullptr) return false;
  return renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1);
}

TEST(GpuUiRendererSetUp, AZeroSideCreatesNoRuntime) {
  struct Case {
    std::int32_t width, height;
  };
  for (const Case c : {Case{0, 8}, Case{8, 0}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    FakeRuntime fake;
    // Counted before the set-ups, because the Fake already comes with a runtime of its own.
    const int before = fake.system->device_creations;
    GpuUiRenderer window;
    EXPECT_FALSE(window.InitializeForWindow(kRendererWindow, c.width, c.height));
    GpuUiRenderer offscreen;
    EXPECT_FALSE(offscreen.InitializeOffscreen(c.width, c.height));
    EXPECT_EQ(fake.system->device_creations, before);
    EXPECT_FALSE(window.IsUsable());
    // A renderer whose set-up was refused still takes calls. It answers with no recorder, no
    // handle, no frames and the invalid index, so a caller need not guard each of them.
    EXPECT_EQ(window.IsFrameReady(), nullptr);
    EXPECT_EQ(window.SharedDeviceHandle(), nullptr);
    EXPECT_EQ(window.SurfaceFrameCount(), 0u);
    const std::uint8_t pixel[4] = {};
    EXPECT_EQ(offscreen.CreateImageTexture(1, pixel, 1, 1, 1, 1, 0), kInvalidTextureIndex);
  }
}

TEST(GpuUiRendererSetUp, AWindowSetUpWithoutAWindowCreatesNoRuntime) {
  FakeRuntime fake;
  const int before = fake.system->device_creations;
  GpuUiRenderer window;
  EXPECT_FALSE(window.InitializeForWindow(nullptr, 8, 8));
  EXPECT_EQ(fake.system->device_creations, before);
}

// No device stays alive without a surface to draw into.
TEST(GpuUiRendererSetUp, ASetUpWithoutASurfaceReleasesItsRuntime) {
  {
    FakeRuntime fake;
    // The device can be made here and only the swap chain fails, so there was a runtime to let go
    // of again.
    fake.system->swap_chain.create = d3d12::E_FAIL;
    GpuUiRenderer window;
    EXPECT_FALSE(window.InitializeForWindow(kRendererWindow, 8, 8));
    EXPECT_EQ(window.Runtime(), nullptr);
  }
  {
    FakeRuntime fake;
    // An offscreen surface is itself a texture, so refusing textures refuses the surface. A window
    // can be set up under the same refusal, only without its atlas texture.
    fake.system->fail.texture = true;
    GpuUiRenderer offscreen;
    EXPECT_FALSE(offscreen.InitializeOffscreen(8, 8));
    EXPECT_EQ(offscreen.Runtime(), nullptr);
  }
}

// The window's swap chain (three buffers, no tearing even where it is
// offered, one frame of latency), the atlas texture and the shared fence.
TEST(GpuUiRendererSetUp, AWindowSetUpMakesItsSwapChainAtlasAndSharedFence) {
  FakeRuntime fake;
  fake.system->swap_chain.tearing = true;
  GpuUiRenderer window;
  ASSERT_TRUE(window.InitializeForWindow(kRendererWindow, 64, 48));
  const std::vector<std::string> calls = fake.system->SwapChainCalls();
  ASSERT_GE(calls.size(), 3u);
  // Compared as one text, so size, buffer count, format and flags are all fixed by this line. The
  // call after it is passed over, and the latency is the third.
  EXPECT_EQ(calls[0], "create 64x48 buffers 3 format 87 flags 0x40");
  EXPECT_EQ(calls[2], "latency 1");
  EXPECT_TRUE(IsUsableTexture(window.AtlasTexture()));
  EXPECT_NE(window.SharedDeviceHandle(), nullptr);
  ASSERT_TRUE(RenderOneFrame(window));
  EXPECT_EQ(window.SharedFenceValue(), 1u) << "signalled after the presented frame";
}

// Waits on another device's fence: only for a handle and a value above 0,
// and a value already waited for is not waited for again.
TEST(GpuUiRendererSetUp, ExternalFenceWaits) {
  FakeRuntime fake;
  GpuUiRenderer producer;
  ASSERT_TRUE(producer.InitializeOffscreen(4, 4));
  // One rendered frame brings the producer's fence to 1, the value waited for below.
  ASSERT_TRUE(RenderOneFrame(producer));
  void* const handle = producer.SharedDeviceHandle();
  ASSERT_NE(handle, nullptr);
  GpuUiRenderer renderer;
  EXPECT_FALSE(renderer.WaitExternalFence(handle, 1)) << "a renderer not set up has no fence to wait with";
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  EXPECT_FALSE(renderer.WaitExternalFence(reinterpret_cast<void*>(std::uintptr_t{0x7777}), 1)) << "opens nothing";
  EXPECT_TRUE(renderer.WaitExternalFence(handle, 1));
  EXPECT_FALSE(renderer.WaitExternalFence(nullptr, 1));
  EXPECT_FALSE(renderer.WaitExternalFence(handle, 0));
  // With the queue refusing waits, a true answer for value 1 can only come from the renderer's own
  // memory of it. Value 2 is new, reaches the queue and fails.
  fake.system->fail.wait = true;  // a wait the queue would refuse
  EXPECT_TRUE(renderer.WaitExternalFence(handle, 1)) << "a value already waited for is not waited for again";
  EXPECT_FALSE(renderer.WaitExternalFence(handle, 2));
  fake.system->fail.wait = false;
}

// What the renderer passes on from its runtime, and answers without one.
TEST(GpuUiRendererSetUp, TheRuntimesReportBudgetAndIdentity) {
  d3d12::fake::AdapterScript script = gpu::testing::Hardware();
  script.has_budget = true;
  // Budget and usage differ, so one reported in place of the other would show.
  script.local.budget = 1u << 30;
  script.local.current_usage = 1u << 20;
  FakeRuntime fake(script);
  GpuUiRenderer renderer;
  EXPECT_TRUE(renderer.DiagnosticsReport().empty());
  EXPECT_EQ(renderer.MemoryBudget().localBudget, 0u);
  // The renderer's own runtime is null at this point, and a null argument must still not count as
  // a match.
  EXPECT_FALSE(renderer.UsesRuntime(nullptr));
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  EXPECT_FALSE(renderer.DiagnosticsReport().empty());
  EXPECT_EQ(renderer.MemoryBudget().localBudget, 1u << 30);
  EXPECT_TRUE(renderer.UsesRuntime(renderer.Runtime()));
  // The Fake's runtime belongs to the same system but is another object, so the comparison is by
  // identity and not by device.
  EXPECT_FALSE(renderer.UsesRuntime(fake.runtime));
}

TEST(GpuUiRendererSetUp, BothSetUpsGiveAUsableRenderer) {
  FakeRuntime fake;
  GpuUiRenderer window;
  EXPECT_TRUE(window.InitializeForWindow(kRendererWindow, 64, 48));
  EXPECT_TRUE(window.IsUsable());
  // Remembered so that the two refused sizes can be shown to make no swap chain call. The window
  // stays usable after them, as checked further down.
  const std::size_t calls = fake.system->SwapChainCalls().size();
  EXPECT_FALSE(window.Resize(-4, 48));
  EXPECT_FALSE(window.Resize(64, -4));
  EXPECT_EQ(fake.system->SwapChainCalls().size(), calls) << "a negative side is refused before the swap chain";
  GpuUiRenderer offscreen;
  EXPECT_TRUE(offscreen.InitializeOffscreen(64, 48));
  EXPECT_TRUE(offscreen.IsUsable());
  offscreen.MarkDeviceLost();
  EXPECT_FALSE(offscreen.IsUsable());
  EXPECT_FALSE(offscreen.Resize(64, 48));
  EXPECT_TRUE(window.IsUsable()) << "each renderer has a runtime of its own";
  GpuUiRenderer resized;
  ASSERT_TRUE(resized.InitializeOffscreen(64, 48));
  // Unlike a refused size, a failed resize to a new size costs the target. With nothing left to
  // draw into, the renderer is no longer usable.
  fake.system->fail.texture = true;
  EXPECT_FALSE(resized.Resize(32, 16));
  EXPECT_FALSE(resized.IsUsable()) << "its target is gone";
}

// The renderer's own runtime: the adapter first in high-performance order
// (the discrete one before an integrated one), no debug layer, named objects.
TEST(GpuUiRendererSetUp, TheRuntimeTakesTheFastAdapterNamesItsObjectsAndSkipsTheDebugLayer) {
  FakeRuntime fake;
  d3d12::fake::AdapterScript integrated = gpu::testing::Hardware(0, 0x20);
  // The test recognises the chosen adapter by this identifier, so it has to differ from the one of
  // the first adapter.
  integrated.desc.luid = 0x0000000100000003ull;
  fake.system->adapters.push_back(integrated);
  // The layer is on offer, so finding it off below means that the renderer did not ask for it.
  fake.system->debug_layer = true;
  GpuUiRenderer renderer;
  ASSERT_TRUE(renderer.InitializeOffscreen(8, 8));
  EXPECT_EQ(renderer.Runtime()->DeviceInfo().adapter.luid, gpu::testing::Hardware().desc.luid);
  EXPECT_FALSE(fake.system->debug_layer_enabled);
  const std::vector<std::string> names = fake.system->Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "glyph atlas"), names.end());
}

// The adapter the user preferred serves when it is listed; none preferred (0)
// leaves the choice to speed, even where an adapter reports the identifier 0.
TEST(GpuUiRendererSetUp, ThePreferredAdapterServesAndNoneLeavesTheFastOne) {
  FakeRuntime fake;
  d3d12::fake::AdapterScript unnamed = gpu::testing::Hardware(0, 0x21);
  unnamed.desc.luid = 0;
  fake.system->adapters.push_back(unnamed);
  d3d12::fake::AdapterScript integrated = gpu::testing::Hardware(0, 0x20);
  integrated.desc.luid = 0x0000000100000003ull;
  fake.system->adapters.push_back(integrated);
  struct Case {
    std::uint64_t preferred, taken;
  };
  for (const Case c : {Case{0, gpu::testing::Hardware().desc.luid}, Case{integrated.desc.luid, integrated.desc.luid}}) {
    SCOPED_TRACE(c.preferred);
    // The preference is static and so shared by all renderers. It is read when a set-up makes the
    // runtime, which is why it is set before that and why each case needs a new renderer.
    GpuUiRenderer::SetPreferredAdapter(c.preferred);
    GpuUiRenderer renderer;
    ASSERT_TRUE(renderer.InitializeOffscreen(8, 8));
    EXPECT_EQ(renderer.Runtime()->DeviceInfo().adapter.luid, c.taken);
  }
  // Back to none, so that tests run later in this process choose by speed again.
  GpuUiRenderer::SetPreferredAdapter(0);
}

// A machine whose only adapter is the software one: the renderer takes it
// only when the user allowed the software adapter.
TEST(GpuUiRendererSetUp, TheSoftwareAdapterServesOnlyWhenAllowed) {
  FakeRuntime fake(gpu::testing::Software());
  // The call returns the former setting, which the last line puts back. It is switched off
  // explicitly, so the test does not depend on what was set before.
  const bool was_allowed = gpu::SetSoftwareAdapterAllowed(false);
  GpuUiRenderer refused;
  EXPECT_FALSE(refused.InitializeForWindow(kRendererWindow, 64, 48));
  gpu::SetSoftwareAdapterAllowed(true);
  GpuUiRenderer window;
  EXPECT_TRUE(window.InitializeForWindow(kRendererWindow, 64, 48));
  EXPECT_TRUE(window.IsUsable());
  GpuUiRenderer offscreen;
  EXPECT_TRUE(offscreen.InitializeOffscreen(64, 48));
  gpu::SetSoftwareAdapterAllowed(was_allowed);
}

// A renderer on the Fake backend, not yet set up.
class FakeBackendRenderer : public ::testing::Test {
 protected:
  // Declared before the renderer, hence built first and destroyed last: the renderer depends on it
  // from set-up to its own end.
  FakeRuntime fake;
  GpuUiRenderer renderer;
};

// The texture table's cases, on a 16 x 16 offscreen surface.
class GpuUiRendererTextures : public FakeBackendRenderer {
 protected:
  // When this assertion fails, gtest skips the test body, so the cases can count on a usable
  // renderer.
  void SetUp() override { ASSERT_TRUE(renderer.InitializeOffscreen(16, 16)); }
};

// Frames, each case on a surface of its own size.
class GpuUiRendererFrames : public FakeBackendRenderer {};

// The texture table through one sequence of calls: which index each call
// answers and how many uploads it makes.
TEST_F(GpuUiRendererTextures, TableKeepsIndicesAndRetiresAfterFourFrames) {
  ASSERT_TRUE(RenderOneFrame(renderer));  // the atlas upload is out of the way
  // Enough for the widest step, 3 x 2 pixels of 4 bytes. The steps of width 2 read only the first
  // 16 bytes.
  const std::vector<std::uint8_t> pixels(3 * 2 * 4, 0x7F);
  enum class Op { Create, Release, Frames };
  struct Step {
    const char* what;
    Op op;
    std::uint64_t key;
    std::uint64_t version;  // Frames: how many
    std::int32_t width;
    std::uint32_t index;  // expected (Create)
    std::size_t uploads;
  };
  // Slot 0 goes out when key 10 changes size and slot 2 when key 20 is released. Both stay taken
  // through four frames, so keys 20 and 30 get 3 and 4. The fifth frame frees them, and the slot
  // freed last is given out first: 2, then 0. Key 60 finds none free and gets 5. A change of
  // version alone keeps the index and costs one upload.
  const Step steps[] = {
      {"first creation", Op::Create, 10, 1, 2, 0, 1},
      {"same key and version", Op::Create, 10, 1, 2, 0, 0},
      {"new version, same index", Op::Create, 10, 2, 2, 0, 1},
      {"the new version is held", Op::Create, 10, 2, 2, 0, 0},
      {"new size, new index", Op::Create, 10, 2, 3, 1, 1},
      {"the replaced index is not reused at once", Op::Create, 20, 1, 2, 2, 1},
      {"release", Op::Release, 20, 0, 0, 0, 0},
      {"released key comes back with another index", Op::Create, 20, 1, 2, 3, 1},
      {"four frames", Op::Frames, 0, 4, 0, 0, 0},
      {"retired slots still held", Op::Create, 30, 1, 2, 4, 1},
      {"the fifth frame's sweep", Op::Frames, 0, 1, 0, 0, 0},
      {"a later sweep frees them only once", Op::Frames, 0, 1, 0, 0, 0},
      {"a freed slot", Op::Create, 40, 1, 2, 2, 1},
      {"the other freed slot", Op::Create, 50, 1, 2, 0, 1},
      {"then the table grows", Op::Create, 60, 1, 2, 5, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::size_t before = CountUploads(fake);
    switch (s.op) {
      case Op::Create:
        EXPECT_EQ(renderer.CreateImageTexture(s.key, pixels.data(), s.width, 2, s.version, 1, 0), s.index);
        break;
      case Op::Release:
        renderer.ReleaseTexture(s.key);
        EXPECT_EQ(renderer.TextureIndexOf(s.key), kInvalidTextureIndex);
        break;
      case Op::Frames:
        for (std::uint64_t i = 0; i < s.version; ++i) ASSERT_TRUE(RenderOneFrame(renderer));
        break;
    }
    EXPECT_EQ(CountUploads(fake) - before, s.uploads);
  }
  // Slots 0 and 2, once each. If the second sweep had freed them again, a slot would be on offer
  // twice and two keys could end up sharing it.
  EXPECT_EQ(renderer.TexturesRetired(), 2u);
  // Keys 10, 20, 30, 40, 50 and 60, in slots 1, 3, 4, 2, 0 and 5.
  EXPECT_EQ(renderer.LiveTextureCount(), 6u);
}

// The frame's copies of the table are taken afresh each frame, slot for slot:
// a released texture lives through four frames and is gone with the sweep of
// the fifth, and the texture after its emptied slot is still bound as itself.
TEST_F(GpuUiRendererTextures, ASweptSlotLeavesTheFrameAndTheNextKeepsItsPlace) {
  const std::vector<std::uint8_t> pixels(3 * 2 * 4, 0x7F);
  const std::uint32_t released = renderer.CreateImageTexture(7, pixels.data(), 2, 2, 1, 1, 0);
  const std::uint32_t kept = renderer.CreateImageTexture(8, pixels.data(), 3, 2, 1, 1, 0);
  ASSERT_EQ(released, 0u);
  ASSERT_EQ(kept, 1u);
  // A weak pointer watches the texture without holding it. A shared one would keep it alive by
  // itself, and the check after the fifth frame could not pass.
  const std::weak_ptr<const gpu::ResourceLease> lease = renderer.TextureAt(released).lease;
  ASSERT_TRUE(RenderOneFrame(renderer));
  renderer.ReleaseTexture(7);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_FALSE(lease.expired());
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_TRUE(lease.expired());

  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  ASSERT_NE(recorder, nullptr);
  // Slot 0 is empty by now and the image names slot 1. If the frame's copy closed the gap, this
  // index would point at the wrong place.
  recorder->DrawImage({0, 0, 4, 4}, kept, 1.0f);
  ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1));
  std::string table;
  for (const std::string& line : fake.system->Stream(d3d12::CommandListType::DIRECT)) {
    if (line.starts_with("table ")) table = line;
  }
  // The loop keeps the last table line, the one of this draw. The kept texture is 3 x 2 and the
  // released one was 2 x 2, so the size tells which of them was bound.
  EXPECT_NE(table.find(" 3x2:"), std::string::npos) << table;
}

// Images of two textures make two draws at the frame's scale; each starts at
// its own batch's first instance and samples the glyph atlas.
TEST_F(GpuUiRendererTextures, EachDrawStartsAtItsBatchsFirstInstance) {
  const std::vector<std::uint8_t> pixels(2 * 2 * 4, 0x7F);
  const std::uint32_t first = renderer.CreateImageTexture(1, pixels.data(), 2, 2, 1, 1, 0);
  const std::uint32_t second = renderer.CreateImageTexture(2, pixels.data(), 2, 2, 1, 1, 0);
  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  ASSERT_NE(recorder, nullptr);
  recorder->DrawImage({0, 0, 4, 4}, first, 1.0f);
  recorder->DrawImage({4, 4, 4, 4}, second, 1.0f);
  ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 2.0f, 1));
  std::vector<std::string> starts;
  std::vector<std::string> scales;
  std::size_t tables = 0;
  for (const std::string& line : fake.system->Stream(d3d12::CommandListType::DIRECT)) {
    // The space after the word matters: it keeps the "constants" lines, which carry the scale, out
    // of this list.
    if (line.starts_with("constant 0 @4 ")) starts.push_back(line);
    if (line.starts_with("constants 0 @5 ")) scales.push_back(line);
    if (!line.starts_with("table ")) continue;
    ++tables;
    EXPECT_NE(line.find(" 2048x2048:"), std::string::npos) << "each draw samples the glyph atlas: " << line;
  }
  // One start for each draw, in order: the first batch begins at instance 0 and the second at 1.
  // The scale below is sent once and serves both draws.
  EXPECT_EQ(starts, (std::vector<std::string>{"constant 0 @4 0", "constant 0 @4 1"}));
  EXPECT_EQ(tables, 2u);
  EXPECT_EQ(scales, (std::vector<std::string>{"constants 0 @5 2"})) << "the frame's scale reaches the draw";
}

// An image's colour matrix goes up with its frame, after the identity the
// frame's table starts with.
TEST_F(GpuUiRendererFrames, AnImagesColourMatrixGoesUpWithItsFrame) {
  ASSERT_TRUE(renderer.InitializeOffscreen(8, 8));
  const std::vector<std::uint8_t> pixels(2 * 2 * 4, 0x7F);
  const std::uint32_t texture = renderer.CreateImageTexture(1, pixels.data(), 2, 2, 1, 1, 0);
  ColorMatrix grey;
  grey.m.fill(0.25f);
  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  ASSERT_NE(recorder, nullptr);
  // The source names the texture and leaves the rest at its defaults, so the matrix is what this
  // frame adds to a plain image.
  recorder->DrawImageTransformed({0, 0, 4, 4}, ImageSource{.texture = texture}, &grey,
                                 PrimitiveRecorder::ExtendedRange::No);
  ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1));
  // The matrices are the frame's last upload: they end at the ring's head.
  const auto ring = dynamic_cast<gpu::RuntimeD3D12&>(*renderer.Runtime()).UploadRingState();
  // Makes sure that stepping back two matrices stays inside the ring. The identity then lies at
  // the head minus two matrices and the image's own at the head minus one.
  ASSERT_GE(ring.head, 2 * gpu::kColorMatrixBytes);
  const ColorMatrix identity;
  EXPECT_EQ(std::memcmp(ring.mapped + ring.head - 2 * gpu::kColorMatrixBytes, identity.m.data(), gpu::kColorMatrixBytes), 0);
  EXPECT_EQ(std::memcmp(ring.mapped + ring.head - gpu::kColorMatrixBytes, grey.m.data(), gpu::kColorMatrixBytes), 0);
}

// A refused call leaves the key's entry as it was; a failed texture takes no
// slot.
TEST_F(GpuUiRendererTextures, RefusedCreationsKeepTheKeysEntryAndTakeNoSlot) {
  const std::uint8_t pixels[16] = {};
  ASSERT_EQ(renderer.CreateImageTexture(1, pixels, 2, 2, 1, 1, 0), 0u);
  struct Case {
    const char* what;
    std::uint64_t key;
    const std::uint8_t* pixels;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {"key 0", 0, pixels, 2, 2},
      {"no pixels", 1, nullptr, 2, 2},
      {"zero width", 1, pixels, 0, 2},
      {"zero height", 1, pixels, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Version 2 is asked for while the key holds version 1, so a call that went ahead in part
    // would show as a changed entry in the check below.
    EXPECT_EQ(renderer.CreateImageTexture(c.key, c.pixels, c.width, c.height, 2, 1, 0), kInvalidTextureIndex);
    EXPECT_TRUE(renderer.HoldsTexture(1, 1, 2, 2, 1, 0));
  }
  // Closing the command list fails, which is after the texture was made. The second failure below
  // comes earlier, at the texture itself. Both must leave the key unknown.
  fake.system->fail.close = true;
  EXPECT_EQ(renderer.CreateImageTexture(2, pixels, 2, 2, 1, 1, 0), kInvalidTextureIndex) << "the upload failed";
  fake.system->fail.close = false;
  EXPECT_EQ(renderer.TextureIndexOf(2), kInvalidTextureIndex);
  fake.system->fail.texture = true;
  EXPECT_EQ(renderer.CreateImageTexture(2, pixels, 2, 2, 1, 1, 0), kInvalidTextureIndex);
  fake.system->fail.texture = false;
  // Index 1 is the next one after key 1's slot. Had either failure taken a slot, this answer would
  // be higher.
  EXPECT_EQ(renderer.CreateImageTexture(2, pixels, 2, 2, 1, 1, 0), 1u);
}

// Any change but the version gives the key a new texture at a new index.
TEST_F(GpuUiRendererTextures, AChangeOfShapeMakesANewTexture) {
  const std::vector<std::uint8_t> pixels(2 * 3 * 8, 0x3C);
  struct Case {
    const char* what;
    std::int32_t height;
    std::uint8_t premultiplied, wide;
  };
  // Each row differs from the one before in a single property, so each new index can be laid to
  // that property. The version stays 1 throughout.
  const Case cases[] = {{"height", 3, 1, 0}, {"alpha mode", 3, 0, 0}, {"pixel size", 3, 0, 1}};
  std::uint32_t last = renderer.CreateImageTexture(1, pixels.data(), 2, 2, 1, 1, 0);
  ASSERT_EQ(last, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t index = renderer.CreateImageTexture(1, pixels.data(), 2, c.height, 1, c.premultiplied, c.wide);
    EXPECT_NE(index, kInvalidTextureIndex);
    EXPECT_NE(index, last);
    EXPECT_TRUE(renderer.HoldsTexture(1, 1, 2, c.height, c.premultiplied, c.wide));
    last = index;
  }
  EXPECT_EQ(renderer.LiveTextureCount(), 1u) << "the replaced ones are retiring";
  // The first four frames may still use the replaced textures, and the fifth sweeps them: three
  // retired, and the count of live ones unchanged, since it had already left them out.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.TexturesRetired(), 3u);
  EXPECT_EQ(renderer.LiveTextureCount(), 1u) << "their slots are empty";
  renderer.DestroyImageTexture(1);
  EXPECT_EQ(renderer.TextureIndexOf(1), kInvalidTextureIndex);
  EXPECT_EQ(renderer.LiveTextureCount(), 0u);
}

// A wide image's rows are 8 bytes a pixel: the texture holds them all.
TEST_F(GpuUiRendererTextures, AWideImageUploadsEightBytesAPixel) {
  std::vector<std::uint8_t> pixels(2 * 2 * 8);
  // The 32 bytes are all different, so a row cut to half its length or put in the wrong place
  // would not compare equal.
  std::iota(pixels.begin(), pixels.end(), std::uint8_t{1});
  const std::uint32_t index = renderer.CreateImageTexture(3, pixels.data(), 2, 2, 1, 1, 1);
  ASSERT_NE(index, kInvalidTextureIndex);
  std::vector<std::uint8_t> held;
  ASSERT_TRUE(renderer.Runtime()->ReadbackTexture(renderer.TextureAt(index), held, 0));
  EXPECT_EQ(held, pixels);
}

TEST_F(GpuUiRendererTextures, AFailedRefreshKeepsTheOldVersion) {
  const std::uint8_t pixels[16] = {};
  ASSERT_EQ(renderer.CreateImageTexture(7, pixels, 2, 2, 1, 1, 0), 0u);
  fake.system->fail.close = true;
  // The answer is the old index and not the invalid one: the key still has a texture that can be
  // drawn, only with its former pixels.
  EXPECT_EQ(renderer.CreateImageTexture(7, pixels, 2, 2, 2, 1, 0), 0u);
  fake.system->fail.close = false;
  const std::size_t before = CountUploads(fake);
  // Version 2 is asked for again. If the failed attempt had been noted as held, this call would
  // upload nothing and the old pixels would stay.
  EXPECT_EQ(renderer.CreateImageTexture(7, pixels, 2, 2, 2, 1, 0), 0u);
  EXPECT_EQ(CountUploads(fake) - before, 1u) << "the version that failed is uploaded again";
}

TEST(GpuUiRendererImports, AnImportOfAKnownKeyKeepsItsIndex) {
  std::shared_ptr<d3d12::fake::HandleTable> table = std::make_shared<d3d12::fake::HandleTable>();
  // Set for the process, so it is taken away again at the end. The inner block makes sure that the
  // renderer and the Fake are gone before that happens.
  d3d12::SetSharedHandleTable(table);
  {
    FakeRuntime fake;
    GpuUiRenderer renderer;
    ASSERT_TRUE(renderer.InitializeOffscreen(16, 16));
    const gpu::TextureRef source = fake.Texture(gpu::TextureFormat::Bgra8Unorm, 4, 2);
    // The cast reaches the native resource behind the lease, which the shared handle is made from.
    // Being a cast to a reference, it throws if the lease is of another type.
    const auto& lease = dynamic_cast<const gpu::NativeLease&>(*source.lease);
    d3d12::HANDLE handle = nullptr;
    ASSERT_EQ(d3d12::CreateSharedHandle(lease.SharedResource(), d3d12::GENERIC_ALL, &handle), d3d12::S_OK);
    EXPECT_EQ(renderer.ImportSharedTexture(5, nullptr, 4, 2), kInvalidTextureIndex);
    EXPECT_EQ(renderer.ImportSharedTexture(5, handle, 4, 2), 0u);
    EXPECT_EQ(renderer.ImportSharedTexture(5, handle, 8, 8), 0u) << "a known key keeps its index";
    EXPECT_EQ(renderer.ImportSharedTexture(5, nullptr, 4, 2), kInvalidTextureIndex) << "no handle, even for a known key";
    EXPECT_EQ(renderer.ImportSharedTexture(5, handle, 0, 2), kInvalidTextureIndex) << "no width, even for a known key";
    EXPECT_EQ(renderer.ImportSharedTexture(5, handle, 4, 0), kInvalidTextureIndex) << "no height, even for a known key";
    EXPECT_EQ(renderer.ImportSharedTexture(0, handle, 4, 2), kInvalidTextureIndex);
    EXPECT_EQ(renderer.ImportSharedTexture(7, reinterpret_cast<d3d12::HANDLE>(std::uintptr_t{0x7777}), 4, 2),
              kInvalidTextureIndex) << "a handle that opens nothing";
    EXPECT_EQ(renderer.LiveTextureCount(), 1u);
    // The 8 x 8 asked for above changed nothing: the entry is still 4 x 2. An import is held as
    // version 1 with both format flags 0.
    EXPECT_TRUE(renderer.HoldsTexture(5, 1, 4, 2, 0, 0));
    renderer.MarkDeviceLost();
    EXPECT_EQ(renderer.ImportSharedTexture(5, handle, 4, 2), kInvalidTextureIndex) << "not even a known key";
  }
  d3d12::SetSharedHandleTable(nullptr);
}

TEST(GpuUiRendererSurface, OffscreenResize) {
  FakeRuntime fake;
  auto runtime = fake.runtime;
  // The size is packed into 64 bits, height in the upper half and width in the lower, so this is
  // 64 x 48. The cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
  OffscreenSurface surface(runtime, (std::uint64_t{48} << 32) | 64);
  ASSERT_TRUE(surface.IsValid());
  const auto& target = dynamic_cast<const gpu::NativeLease&>(*surface.CurrentTarget().lease);
  EXPECT_NE(target.Resource()->GetDesc().flags & d3d12::RESOURCE_FLAG_ALLOW_RENDER_TARGET, 0u)
      << "the pipeline draws into the target";
  // The handle's index serves as the texture's identity: the same index later means that no new
  // texture was made.
  const std::uint32_t firstTexture = surface.CurrentTarget().handle.index;
  EXPECT_TRUE(surface.Resize({64, 48}));
  EXPECT_EQ(surface.CurrentTarget().handle.index, firstTexture) << "the same size makes no texture";
  for (const gpu::SurfaceSize zero : {gpu::SurfaceSize{0, 48}, gpu::SurfaceSize{64, 0}}) {
    EXPECT_FALSE(surface.Resize(zero)) << zero.width << "x" << zero.height;
    EXPECT_EQ(surface.CurrentTarget().handle.index, firstTexture);
    EXPECT_TRUE(surface.IsValid());
  }
  EXPECT_TRUE(surface.Resize({32, 16}));
  EXPECT_NE(surface.CurrentTarget().handle.index, firstTexture);
  EXPECT_EQ(surface.Size().width, 32u);
  EXPECT_EQ(surface.Size().height, 16u);
  fake.system->fail.texture = true;
  EXPECT_FALSE(surface.Resize({8, 8}));
  // Size and validity part here: the size still reads 32 x 16 although there is no target left. A
  // caller has to ask IsValid and cannot conclude it from the size.
  EXPECT_EQ(surface.Size().width, 32u) << "the old size stays";
  EXPECT_FALSE(surface.IsValid());
}

TEST_F(GpuUiRendererFrames, OneLatencyWaitAdmitsOnePresentedFrame) {
  ASSERT_TRUE(renderer.InitializeForWindow(kRendererWindow, 32, 24));
  fake.system->swap_chain.busy = true;
  EXPECT_EQ(renderer.IsFrameReady(), nullptr);
  EXPECT_EQ(fake.system->swap_chain.last_wait_ms, 0u) << "the frame only asks, it never blocks";
  EXPECT_EQ(renderer.IsFrameReady(), nullptr);
  // Each refused call counts, not each frame: two questions while the chain is busy make two.
  EXPECT_EQ(renderer.FramesPacedOut(), 2u);
  fake.system->swap_chain.busy = false;
  PrimitiveRecorder* first = renderer.IsFrameReady();
  ASSERT_NE(first, nullptr);
  // Busy again right after the first recorder, so a further wait would refuse. The next two
  // recorders can only come because the one wait is still good.
  fake.system->swap_chain.busy = true;
  EXPECT_NE(renderer.IsFrameReady(), nullptr) << "no second wait before a present";
  EXPECT_NE(renderer.IsFrameReady(), nullptr) << "the pool holds three recorders";
  EXPECT_EQ(renderer.IsFrameReady(), nullptr);
  // An empty pool counts as a dropped frame and not as a paced one, so the paced count below stays
  // at 2.
  EXPECT_EQ(renderer.FramesDropped(), 1u);
  EXPECT_EQ(renderer.FramesPacedOut(), 2u);
  EXPECT_TRUE(renderer.RenderFrame(first, kRendererClear, 1.0f, 1));
  // The rendered recorder is back in the pool, so the refusal comes from the swap chain and not
  // from a lack of recorders.
  EXPECT_EQ(renderer.IsFrameReady(), nullptr) << "the present asks for a new wait";
  EXPECT_EQ(renderer.FramesPacedOut(), 3u);
}

// Three frames the GPU has not finished hold the next one back (counted as
// paced out) until one of them completes.
TEST_F(GpuUiRendererFrames, ThreeFramesInFlightHoldTheNextBack) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  // Frames now stay unfinished until CompleteAll. The surface is offscreen, so there is no swap
  // chain wait that could be the one holding frames back.
  fake.system->auto_complete = false;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.IsFrameReady(), nullptr);
  EXPECT_EQ(renderer.FramesPacedOut(), 1u);
  fake.system->CompleteAll();
  EXPECT_NE(renderer.IsFrameReady(), nullptr);
}

// The frame's sync interval reaches the swap chain's present; 0 presents
// without waiting.
TEST_F(GpuUiRendererFrames, TheSyncIntervalReachesThePresent) {
  ASSERT_TRUE(renderer.InitializeForWindow(kRendererWindow, 8, 8));
  for (const std::uint32_t interval : {0u, 2u}) {
    PrimitiveRecorder* recorder = renderer.IsFrameReady();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, interval));
    // The last swap chain call is compared, so nothing may follow the present. The flags belong to
    // the text, and interval 0 differs from 2 in them as well.
    EXPECT_EQ(fake.system->SwapChainCalls().back(), interval == 0 ? "present 0 0x8" : "present 2 0x0");
  }
}

// The present ring holds the time spent presenting, which the submit ring
// leaves out.
TEST_F(GpuUiRendererFrames, ThePresentRingTimesThePresent) {
  ASSERT_TRUE(renderer.InitializeForWindow(kRendererWindow, 8, 8));
  ASSERT_TRUE(RenderOneFrame(renderer));  // the atlas upload is out of the way
  // Drops the first frame's samples, so the maxima below come from the slow present alone.
  renderer.ResetTimings();
  fake.system->swap_chain.present_ms = 300;  // far above an empty frame's own work
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_GE(renderer.PresentP99Ms().maximum, 300.0);
  // If the submit ring held the present as well, its maximum could not be the smaller one.
  EXPECT_LT(renderer.Statistics().maximum, renderer.PresentP99Ms().maximum)
      << "an empty frame's own work takes less than its present";
}

// A theme change since the atlas was built empties it at the next frame,
// which then sends the cleared page.
TEST_F(GpuUiRendererFrames, AThemeChangeClearsTheAtlasAtTheNextFrame) {
  ASSERT_TRUE(renderer.InitializeOffscreen(16, 16));
  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  ASSERT_NE(recorder, nullptr);
  recorder->DrawIcon({0, 0, 8, 8}, 0xFFFFFFFFu, R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)");
  ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1));
  ASSERT_EQ(renderer.Atlas().PlacementCount(), 1u);
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.Atlas().PlacementCount(), 1u) << "an unchanged theme keeps the atlas";
  // The icon was packed while the first frame was built, ahead of that frame's upload, so one
  // upload carried both the new page and the icon.
  EXPECT_EQ(renderer.AtlasUploads(), 1u);
  // This only announces the change. The atlas is emptied when the next frame runs, and as that
  // frame draws nothing, no placement comes back.
  NotifyThemeChanged();
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.Atlas().PlacementCount(), 0u);
  EXPECT_EQ(renderer.AtlasUploads(), 2u);
}

// The batch ring times the frame builder alone. The clock moves only when the
// glyph atlas changes: one step for the clear that a theme change brings at
// the frame's start, one for the icon the builder places.
GpuUiRenderer* g_clocked = nullptr;
// The clock takes no argument, so it reaches the renderer through g_clocked, which must be set
// before a frame reads the time. One step of the atlas version reads as 10 ms, so an interval's
// length is ten times the atlas changes inside it.
double AtlasVersionClock() { return 10.0 * static_cast<double>(g_clocked->Atlas().Version()); }

TEST_F(GpuUiRendererFrames, TheBatchRingTimesTheBuilderAlone) {
  ASSERT_TRUE(renderer.InitializeOffscreen(16, 16));
  g_clocked = &renderer;
  renderer.SetClockForTesting(&AtlasVersionClock);
  // Brings the clear at the frame's start, a step of the clock that belongs to the frame and not
  // to the build.
  NotifyThemeChanged();
  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  ASSERT_NE(recorder, nullptr);
  recorder->DrawIcon({0, 0, 8, 8}, 0xFFFFFFFFu, R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)");
  ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1));
  ASSERT_EQ(renderer.Atlas().PlacementCount(), 1u);
  EXPECT_EQ(renderer.BatchP99Ms().maximum, 10.0) << "the builder's step only";
  EXPECT_EQ(renderer.Statistics().maximum, 20.0) << "the frame holds the clear before the build too";
  // The page is sent in this frame, but sending does not change its version, so the clock stands
  // still meanwhile. The same goes for the present.
  EXPECT_EQ(renderer.UploadP99Ms().maximum, 0.0);
  EXPECT_EQ(renderer.PresentP99Ms().maximum, 0.0);
  g_clocked = nullptr;
}

// Without an atlas texture the atlas is never sent: no upload is counted and
// none is timed, on a clock that moves at every reading.
double g_ticks = 0;
// Any two readings differ by at least 1, so a ring that shows 0 cannot have timed anything between
// two readings.
double TickingClock() { return g_ticks += 1.0; }

TEST_F(GpuUiRendererFrames, NoAtlasTextureSendsAndTimesNoUpload) {
  fake.system->fail.texture = true;  // refuses the atlas; the swap chain's buffers are its own
  ASSERT_TRUE(renderer.InitializeForWindow(kRendererWindow, 16, 16));
  ASSERT_FALSE(IsUsableTexture(renderer.AtlasTexture()));
  renderer.SetClockForTesting(&TickingClock);
  PrimitiveRecorder* recorder = renderer.IsFrameReady();
  ASSERT_NE(recorder, nullptr);
  recorder->DrawIcon({0, 0, 8, 8}, 0xFFFFFFFFu, R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)");
  ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1));
  // The builder packs the icon into the atlas in memory all the same. Only the sending is left
  // out.
  ASSERT_EQ(renderer.Atlas().PlacementCount(), 1u);
  EXPECT_EQ(renderer.AtlasUploads(), 0u);
  EXPECT_EQ(renderer.UploadP99Ms().maximum, 0.0);
  EXPECT_GT(renderer.BatchP99Ms().maximum, 0.0) << "the clock moves";
}

// Images without a texture are left out of the frame: the last frame's count
// and the running total, apart from the commands the recorder could not take.
TEST_F(GpuUiRendererFrames, LeftOutCommandsAreCountedPerFrameAndInTotal) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  // 1 + 2 + 0 = 3 left out in total. The 0 comes last to show that the count of the last frame
  // starts again while the total stays.
  for (const std::uint32_t images : {1u, 2u, 0u}) {
    PrimitiveRecorder* recorder = renderer.IsFrameReady();
    ASSERT_NE(recorder, nullptr);
    for (std::uint32_t i = 0; i < images; ++i) recorder->DrawImage({0, 0, 4, 4}, kNoTexture, 1.0f);
    // Set by hand to twice the images, so the two totals, 3 and 6, cannot be mistaken for one
    // another.
    recorder->unsupported_commands = 2 * images;
    ASSERT_TRUE(renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1));
    EXPECT_EQ(renderer.DeferredLastFrame(), images);
  }
  EXPECT_EQ(renderer.CommandsDeferred(), 3u);
  EXPECT_EQ(renderer.CommandsUnsupported(), 6u);
}

TEST_F(GpuUiRendererFrames, AnEmptyFrameIsAClearWithOneSamplePerRing) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 2));
  renderer.RequestCapture();
  ASSERT_TRUE(RenderOneFrame(renderer));
  // One frame adds one sample to each ring, so the four counts stay equal.
  for (const TimingSummary& summary :
       {renderer.Statistics(), renderer.BatchP99Ms(), renderer.UploadP99Ms(), renderer.PresentP99Ms()}) {
    EXPECT_EQ(summary.count, 1u);
  }
  EXPECT_GT(renderer.PresentP99Ms().maximum, 0.0) << "the present is timed";
  EXPECT_GT(renderer.UploadP99Ms().maximum, 0.0) << "the first frame uploads the atlas";
  EXPECT_GE(renderer.Statistics().maximum, renderer.BatchP99Ms().maximum + renderer.UploadP99Ms().maximum)
      << "the submit time holds the build and the upload";
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(renderer.TakeCapture(pixels, width, height));
  ASSERT_EQ(pixels.size(), 4u * 2u * 4u);
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(height, 2u);
  // The clear colour in the order blue, green, red, alpha: 0.75 x 255 = 191.25 gives 191, 0.5
  // gives 127.5 and so 128, and 0.25 gives 63.75 and so 64.
  const std::uint8_t bgra[4] = {191, 128, 64, 255};
  EXPECT_TRUE(std::equal(bgra, bgra + 4, pixels.begin()));
  EXPECT_EQ(renderer.SurfaceFrameCount(), 1u);
  // Taking a capture uses it up, so a second call has nothing to give.
  EXPECT_FALSE(renderer.TakeCapture(pixels, width, height));
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_FALSE(renderer.TakeCapture(pixels, width, height)) << "a request serves one frame";
}

TEST_F(GpuUiRendererFrames, FailedFramesCountAndTheHundredAndTwentiethLosesTheRenderer) {
  ASSERT_TRUE(renderer.InitializeForWindow(kRendererWindow, 8, 8));
  // One failure fewer than the limit, and the loop runs as many frames. The list is then used up,
  // so the next present succeeds.
  fake.system->swap_chain.presents.assign(kLostAfterFailures - 1, d3d12::E_FAIL);
  for (std::uint32_t i = 0; i + 1 < kLostAfterFailures; ++i) ASSERT_FALSE(RenderOneFrame(renderer));
  EXPECT_TRUE(renderer.IsUsable());
  EXPECT_TRUE(RenderOneFrame(renderer)) << "one success resets the count";
  fake.system->swap_chain.presents.assign(kLostAfterFailures, d3d12::E_FAIL);
  for (std::uint32_t i = 0; i + 1 < kLostAfterFailures; ++i) ASSERT_FALSE(RenderOneFrame(renderer));
  EXPECT_TRUE(renderer.IsUsable());
  // Taken while the renderer is still usable. It lets the check after the loss pass a recorder
  // that was properly handed out, so the refusal is due to the loss alone.
  PrimitiveRecorder* late = renderer.IsFrameReady();
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(RenderOneFrame(renderer));
  EXPECT_FALSE(renderer.IsUsable());
  EXPECT_FALSE(renderer.RenderFrame(late, kRendererClear, 1.0f, 1)) << "lost: no draw, though a present would pass";
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  EXPECT_FALSE(renderer.ReadbackFrame(pixels, width, height)) << "nor reads its target back";
  const std::uint8_t pixel[4] = {};
  EXPECT_EQ(renderer.CreateImageTexture(1, pixel, 1, 1, 1, 1, 0), kInvalidTextureIndex) << "lost for good";
  // The limit less one from the first round and the full limit from the second: 119 + 120 = 239.
  // The call made after the loss is not counted.
  EXPECT_EQ(renderer.FramesRefused(), 2u * kLostAfterFailures - 1);
  EXPECT_EQ(renderer.Statistics().count, 1u) << "failed frames give no samples";
}

TEST_F(GpuUiRendererFrames, RingsKeepTheLast4096Samples) {
  ASSERT_TRUE(renderer.InitializeOffscreen(2, 2));
  for (int i = 0; i < 5000; ++i) {
    // Index 4096 is the 4097th frame, which lands on the place of the very first sample, the only
    // other upload. The frames up to 5000 fill just 904 places and so do not reach it again.
    if (i == static_cast<int>(kTimingRingSize)) renderer.ClearGlyphAtlas();  // frame 4097 uploads
    ASSERT_TRUE(RenderOneFrame(renderer));
  }
  EXPECT_GT(renderer.UploadP99Ms().maximum, 0.0) << "frame 4097 took the oldest place and keeps it";
  for (const TimingSummary& summary :
       {renderer.Statistics(), renderer.BatchP99Ms(), renderer.UploadP99Ms(), renderer.PresentP99Ms()}) {
    EXPECT_EQ(summary.count, kTimingRingSize);
  }
  renderer.ResetTimings();
  for (const TimingSummary& summary :
       {renderer.Statistics(), renderer.BatchP99Ms(), renderer.UploadP99Ms(), renderer.PresentP99Ms()}) {
    EXPECT_EQ(summary.count, 0u);
  }

  // Refilled after a reset, a full ring again overwrites its oldest sample:
  // the one upload, made by the first frame after the reset.
  renderer.ClearGlyphAtlas();
  // Runs one frame more than the ring holds, so the last sample replaces the first, which was the
  // only one with an upload. A frame without an upload gives exactly 0, hence the maximum of 0.
  for (std::size_t i = 0; i <= kTimingRingSize; ++i) ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.UploadP99Ms().maximum, 0.0);
  EXPECT_GT(renderer.BatchP99Ms().percentile50, 0.0) << "building a frame takes time, uploading none";
}

TEST(GpuUiRendererTimings, SummariesPickSamplesWithoutInterpolation) {
  struct Case {
    std::size_t n;
    double p50, p99;
  };
  // The rank is the count times the fraction, cut to a whole number: 4096 x 0.99 = 4055.04 gives
  // rank 4055 and 100 x 0.5 gives 50. The samples are 0 to n - 1, so a value is its own rank in
  // sorted order.
  for (const Case c : {Case{4096, 2048, 4055}, Case{100, 50, 99}, Case{1, 0, 0}}) {
    SCOPED_TRACE(c.n);
    std::vector<double> samples(c.n);
    std::iota(samples.rbegin(), samples.rend(), 0.0);  // descending: the summary sorts
    const TimingSummary summary = SummarizeTimings(samples);
    EXPECT_EQ(summary.percentile50, c.p50);
    EXPECT_EQ(summary.percentile99, c.p99);
    EXPECT_EQ(summary.maximum, static_cast<double>(c.n - 1));
    EXPECT_EQ(summary.count, c.n);
  }
  // Without samples there is no rank to read, so the summary is all zeros instead of an access to
  // an empty list.
  const TimingSummary empty = SummarizeTimings({});
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(empty.maximum, 0.0);
}

// A recorder the pool did not hand out is not submitted: no frame, no count.
TEST_F(GpuUiRendererFrames, ARecorderNotHandedOutDrawsNothing) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  PrimitiveRecorder stranger;
  EXPECT_FALSE(renderer.RenderFrame(&stranger, kRendererClear, 1.0f, 1));
  // Refused frames in a row lead to the loss of the renderer, so a caller's mistake like this one
  // must not be counted among them.
  EXPECT_EQ(renderer.FramesRefused(), 0u);
  EXPECT_EQ(renderer.SurfaceFrameCount(), 0u);
}

// No recorder, no frame: the swap chain is not touched, not even its latency
// for the sync interval asked.
TEST_F(GpuUiRendererFrames, ANullRecorderLeavesTheSwapChainAlone) {
  ASSERT_TRUE(renderer.InitializeForWindow(kRendererWindow, 8, 8));
  const std::vector<std::string> before = fake.system->SwapChainCalls();
  EXPECT_FALSE(renderer.RenderFrame(nullptr, kRendererClear, 1.0f, 0));
  EXPECT_EQ(fake.system->SwapChainCalls(), before);
  EXPECT_EQ(renderer.FramesRefused(), 0u);
}

// A read-back of the current target outside a frame, as for saving the last
// frame of an offscreen target.
TEST_F(GpuUiRendererFrames, AReadBackCopiesTheCurrentTarget) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 2));
  ASSERT_TRUE(RenderOneFrame(renderer));
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(renderer.ReadbackFrame(pixels, width, height));
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(height, 2u);
  ASSERT_EQ(pixels.size(), 4u * 2u * 4u);
  const std::uint8_t bgra[4] = {191, 128, 64, 255};
  // Looks at the last pixel, so a copy that stopped short of the end would be noticed.
  EXPECT_TRUE(std::equal(bgra, bgra + 4, pixels.end() - 4));
  fake.system->fail.readback_buffer = true;
  EXPECT_FALSE(renderer.ReadbackFrame(pixels, width, height));
}

TEST_F(GpuUiRendererFrames, ACaptureStaysPendingUntilAFrameDraws) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  renderer.RequestCapture();
  // The frame itself fails here, before there is anything to read back. The request therefore
  // stays open, and the final check shows that this was not counted as a failed capture.
  fake.system->fail.close = true;
  EXPECT_FALSE(RenderOneFrame(renderer));
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  EXPECT_FALSE(renderer.TakeCapture(pixels, width, height));
  fake.system->fail.close = false;
  EXPECT_TRUE(RenderOneFrame(renderer));
  EXPECT_TRUE(renderer.TakeCapture(pixels, width, height));
  EXPECT_EQ(pixels.size(), 4u * 4u * 4u);
  EXPECT_EQ(renderer.CaptureFailures(), 0u);
}

// A capture waits for a slow frame (a software adapter's first frames take
// seconds), up to a minute, before it gives up.
TEST_F(GpuUiRendererFrames, ACaptureWaitsUpToAMinuteForItsFrame) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  fake.system->auto_complete = false;
  renderer.RequestCapture();
  ASSERT_TRUE(RenderOneFrame(renderer));
  // In milliseconds, so one minute. The frame still counts as rendered when the wait runs out, and
  // only the capture is given up.
  EXPECT_EQ(fake.system->last_fence_wait_ms, 60000u);
  EXPECT_EQ(renderer.CaptureFailures(), 1u) << "the Fake's frame never finishes";
}

TEST_F(GpuUiRendererFrames, AFailedCaptureIsCountedAndTheFrameStillShown) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  renderer.RequestCapture();
  ASSERT_TRUE(RenderOneFrame(renderer));  // read back, not taken
  renderer.RequestCapture();
  fake.system->fail.readback_buffer = true;
  EXPECT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.CaptureFailures(), 1u);
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  // The first capture was read back and not taken. Its pixels must not be handed out for the
  // second request, whose own read-back failed.
  EXPECT_FALSE(renderer.TakeCapture(pixels, width, height)) << "no capture is offered without pixels";
}

TEST_F(GpuUiRendererFrames, TheAtlasIsUploadedWhenItChangedOrWasCleared) {
  ASSERT_TRUE(renderer.InitializeOffscreen(4, 4));
  fake.system->fail.close = true;
  EXPECT_FALSE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.AtlasUploads(), 0u) << "a failed upload is not recorded";
  fake.system->fail.close = false;
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.AtlasUploads(), 1u);
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.AtlasUploads(), 1u);
  renderer.ClearGlyphAtlas();
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.AtlasUploads(), 2u);
  // The whole page goes up when no changed rows are known, for a new texture
  // and after a clear, whatever rows the atlas marks since.
  constexpr std::uint64_t kPage = std::uint64_t{GlyphAtlas::kSide} * GlyphAtlas::kSide;
  std::uint32_t x = 0, y = 0;
  std::uint64_t before = renderer.AtlasUploadBytes();
  ASSERT_TRUE(renderer.Atlas().Allocate(4, 4, &x, &y));
  // The allocation has changed the atlas, and this call makes it forget which rows that touched.
  // The renderer then knows that the page differs but not where, so it has to send all of it.
  renderer.Atlas().MarkRowsUploaded();
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.AtlasUploads(), 3u);
  EXPECT_EQ(renderer.AtlasUploadBytes() - before, kPage) << "no rows known";
  before = renderer.AtlasUploadBytes();
  renderer.ClearGlyphAtlas();
  renderer.Atlas().MarkRowsUploaded();
  // Marks only a few rows after the clear. Sending just those would leave the old glyphs in the
  // rest of the texture.
  ASSERT_TRUE(renderer.Atlas().Allocate(4, 4, &x, &y));
  ASSERT_TRUE(RenderOneFrame(renderer));
  EXPECT_EQ(renderer.AtlasUploadBytes() - before, kPage) << "after a clear";
  GpuUiRenderer fresh;
  ASSERT_TRUE(fresh.InitializeOffscreen(4, 4));
  // The same on a texture that has had no upload yet: with the marked rows alone, the rest of it
  // would hold no defined content.
  fresh.Atlas().MarkRowsUploaded();
  ASSERT_TRUE(fresh.Atlas().Allocate(4, 4, &x, &y));
  ASSERT_TRUE(RenderOneFrame(fresh));
  EXPECT_EQ(fresh.AtlasUploadBytes(), kPage) << "a new texture";
}

TEST_F(GpuUiRendererFrames, AFrameThatPacksOneIconUploadsOnlyItsRows) {
  // Static because the lambda below uses it while capturing only this. The rectangle leaves a
  // border free, so the page holds empty pixels as well as covered ones.
  static constexpr char kBandIcon[] = R"(<svg viewBox="0 0 10 10"><rect x="2" y="1" width="6" height="8"/></svg>)";
  constexpr std::uint64_t kPageBytes = std::uint64_t{GlyphAtlas::kSide} * GlyphAtlas::kSide;
  ASSERT_TRUE(renderer.InitializeOffscreen(32, 32));
  // Gives false when no recorder is handed out, so the callers' assertions cover both steps. The
  // icons lie on top of each other, which does not matter: the test looks at the atlas and not at
  // the picture.
  auto frame_with_icons = [this](std::initializer_list<float> sides) {
    PrimitiveRecorder* recorder = renderer.IsFrameReady();
    if (recorder == nullptr) return false;
    for (const float side : sides) recorder->DrawIcon({0, 0, side, side}, 0xFFFFFFFFu, kBandIcon);
    return renderer.RenderFrame(recorder, kRendererClear, 1.0f, 1);
  };
  const auto ring_head = [this] {
    return dynamic_cast<gpu::RuntimeD3D12&>(*renderer.Runtime()).UploadRingState().head;
  };
  ASSERT_TRUE(frame_with_icons({12}));
  EXPECT_EQ(renderer.AtlasUploadBytes(), kPageBytes) << "a new texture gets the whole page";
  const std::uint64_t head = ring_head();
  ASSERT_TRUE(frame_with_icons({12, 20}));
  // The 12-unit icon is already in the atlas, so only the 20-unit one is packed. Rows go up at the
  // page's full width with one byte a pixel: 20 x 2048 = 40960 bytes instead of about four
  // million.
  EXPECT_EQ(renderer.AtlasUploadBytes() - kPageBytes, 20u * GlyphAtlas::kSide) << "the new icon's 20 rows";
  EXPECT_LT(ring_head() - head, kPageBytes) << "only those rows took upload memory";
  ASSERT_TRUE(frame_with_icons({12, 20}));
  EXPECT_EQ(renderer.AtlasUploads(), 2u) << "nothing new, nothing sent";

  // What the pipeline samples is the page, both icons included.
  std::vector<std::uint8_t> sampled;
  ASSERT_TRUE(renderer.Runtime()->ReadbackTexture(renderer.AtlasTexture(), sampled, 0));
  const GlyphAtlas& atlas = renderer.Atlas();
  ASSERT_EQ(sampled.size(), kPageBytes);
  // Comparing the whole page shows that the upload of a few rows went to the right place and left
  // the earlier rows as they were.
  EXPECT_TRUE(std::equal(sampled.begin(), sampled.end(), atlas.Pixels()));
  // At 12 units the smaller icon's rectangle spans 7.2 x 9.6 pixels and touches at most 8 x 10 =
  // 80, so more than 96 covered pixels cannot come from it alone.
  EXPECT_GT(std::count_if(sampled.begin(), sampled.begin() + 40 * GlyphAtlas::kSide,
                          [](std::uint8_t v) { return v != 0; }),
            12 * 8) << "both icons are in the page";

  renderer.ClearGlyphAtlas();
  EXPECT_TRUE(std::all_of(atlas.Pixels(), atlas.Pixels() + kPageBytes, [](std::uint8_t v) { return v == 0; }));
  ASSERT_TRUE(frame_with_icons({12}));
  // The running total less the two earlier uploads, the first page and the 20 rows, leaves what
  // this frame sent.
  EXPECT_EQ(renderer.AtlasUploadBytes() - kPageBytes - 20u * GlyphAtlas::kSide, kPageBytes)
      << "a cleared page goes up whole";
}

}  // namespace
}  // namespace vx::ui::render
