// The runtime on the Vulkan backend, opened on the software adapter by its
// index: the adapter record, a first signal and a clear read back against
// the 2-D painter's clear of the same colour; fences of the Direct3D 11
// stand-in on its queues and textures shared by handle; uploads through the
// ring read back byte for byte, a frame graph's clear copied into a supplied
// texture, and the diagnostics report of the software adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/d3d12/d3d12.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"
#include "tests/toolkit/gpu/runtime/d3d11_fence.h"
#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "toolkit/gpu/runtime/frame_graph.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"
#include "toolkit/painter/renderer.h"

namespace vx::gpu {
namespace {

using testing::OpenSoftware;
using testing::SoftwareIndex;

TEST(LavapipeRuntime, SoftwareAdapterHasAStableLuid) {
  // Two separate enumerations are compared by position, so the adapter order and the LUID both
  // have to hold from one call to the next within a process.
  const std::vector<AdapterInfo> first = EnumerateAdapters();
  const std::vector<AdapterInfo> second = EnumerateAdapters();
  const std::int32_t index = SoftwareIndex();
  // SoftwareIndex returns -1 when no software adapter is listed. The check has to stop the test
  // here, because the index is used as a vector subscript below.
  ASSERT_GE(index, 0);
  ASSERT_EQ(first.size(), second.size());
  const AdapterInfo& adapter = first[index];
  EXPECT_EQ(adapter.kind, AdapterKind::Software);
  EXPECT_NE(adapter.luid, 0u);
  EXPECT_EQ(adapter.luid, second[index].luid);
  EXPECT_FALSE(adapter.name.empty());
}

TEST(LavapipeRuntime, FirstSignalIsOneAndCompletes) {
  auto runtime = OpenSoftware();
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->DeviceInfo().adapter.kind, AdapterKind::Software);
  EXPECT_TRUE(runtime->HasQueue(QueueKind::Direct));
  EXPECT_FALSE(runtime->HasQueue(QueueKind::VideoDecode));
  // Nothing has been submitted by the test before this call, so the new runtime's direct queue is
  // expected to hand out 1 as its first value. Work submitted ahead of it would break the exact
  // comparison.
  const TimelinePoint point = runtime->Signal(QueueKind::Direct);
  ASSERT_TRUE(point.IsValid());
  EXPECT_EQ(point.value, 1u);
  EXPECT_EQ(runtime->Wait(point, 5000), FenceState::Complete);
  EXPECT_EQ(runtime->IsComplete(point), FenceState::Complete);
}

TEST(LavapipeRuntime, ClearReadsBackLikeThePainter) {
  auto runtime = OpenSoftware();
  ASSERT_TRUE(runtime);
  const TextureRef texture = runtime->CreateTexture({.width = 3, .height = 2, .format = TextureFormat::Bgra8Unorm,
                                                     .usage = TextureUsage::RenderTarget | TextureUsage::CopySource,
                                                     .lifetime = Lifetime::Persistent, .owner = "test"});
  ASSERT_TRUE(texture.IsValid());
  // The texture stores blue first, so this colour reads back as the bytes 00 80 FF FF. The green
  // half is 0.5 * 255 = 127.5, which has to round up to 128, or 0x80.
  const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_TRUE(runtime->ClearTexture(texture, orange).IsValid());
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(runtime->ReadbackTexture(texture, pixels, 5000));
  // 3 x 2 texels of 4 bytes make 24, so the readback must return tightly packed rows without the
  // padding that a copy to a buffer needs.
  ASSERT_EQ(pixels.size(), 24u);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 0], 0x00) << i;
    EXPECT_EQ(pixels[i + 1], 0x80) << i;
    EXPECT_EQ(pixels[i + 2], 0xFF) << i;
    EXPECT_EQ(pixels[i + 3], 0xFF) << i;
  }

  vx::ui::Renderer painter;
  ASSERT_TRUE(painter.AttachOffscreen(3, 2, 96));
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear({.r = 1.0f, .g = 0.5f, .b = 0.0f, .a = 1.0f});
  vx::ui::FrameCapture capture;
  ASSERT_TRUE(painter.EndFrame(nullptr, &capture));
  ASSERT_TRUE(capture.valid);
  ASSERT_GE(capture.pixels.size(), pixels.size());
  // A difference of one step is accepted because 127.5 may become 127 in one renderer and 128 in
  // the other. The capture may be longer than the readback, so the loop runs over the readback's
  // 24 bytes.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_LE(std::abs(int{pixels[i]} - int{capture.pixels[i]}), 1) << i;
  }
}

TEST(LavapipeRuntime, SharesFencesAndOwnTexturesOnly) {
  auto runtime = OpenSoftware();
  // Both runtimes sit on the same adapter but own separate devices. That lets the end of the test
  // show that sharing depends on the device and not on the adapter.
  auto other = OpenSoftware();
  ASSERT_TRUE(runtime && other);

  // A fence of the Direct3D 11 stand-in: waited for on the processor, signalled once the queue's work is done.
  testing::D3D11Fence d11;
  ASSERT_TRUE(d11.Ready());
  std::shared_ptr<d3d12::Fence> opened;
  ASSERT_EQ(d3d12::OpenSharedHandle(d11.handle, &opened), d3d12::S_OK);
  // Value 1 is reached before the queue is asked to wait for it. With the order reversed, a wait
  // done on the processor would have nothing to release it, since this thread also makes the
  // signal.
  ASSERT_TRUE(d11.Signal(1));
  EXPECT_TRUE(QueueWaitForFence(runtime, opened.get(), 1));
  const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const TextureRef texture = runtime->CreateTexture({.width = 2, .height = 2, .format = TextureFormat::Bgra8Unorm,
                                                     .usage = TextureUsage::RenderTarget | TextureUsage::CopySource,
                                                     .lifetime = Lifetime::Persistent, .owner = "test"});
  ASSERT_TRUE(texture.IsValid());
  ASSERT_TRUE(runtime->ClearTexture(texture, clear).IsValid());
  auto* d3d = dynamic_cast<RuntimeD3D12*>(runtime.get());
  ASSERT_NE(d3d, nullptr);
  ASSERT_EQ(d3d->DirectQueue()->Signal(opened.get(), 2), d3d12::S_OK);
  EXPECT_EQ(d11.fence->GetCompletedValue(), 2u);
  EXPECT_TRUE(win32::CloseHandle(d11.handle));

  // A texture opens on its own device only.
  d3d12::HANDLE shared = nullptr;
  // The cast to a reference throws std::bad_cast if the lease is not a native one, so the test
  // cannot go on with a wrong type.
  const auto& lease = dynamic_cast<const NativeLease&>(*texture.lease);
  ASSERT_EQ(d3d12::CreateSharedHandle(lease.SharedResource(), d3d12::GENERIC_ALL, &shared), d3d12::S_OK);
  // The two dimensions travel in one 64-bit value, one in each 32-bit half, here
  // 0x0000000200000002. The texture is square, so this test does not depend on which half holds
  // the width.
  const std::uint64_t packed = (std::uint64_t{2} << 32) | 2;
  EXPECT_TRUE(OpenSharedTexture(runtime, shared, packed, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_FALSE(OpenSharedTexture(other, shared, packed, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_TRUE(d3d12::CloseHandle(shared));
}

TEST(LavapipeRuntime, UploadsReadBackByteForByte) {
  auto runtime = OpenSoftware();
  ASSERT_TRUE(runtime);
  struct Case {
    TextureFormat format;
    std::uint32_t width, height, bytes;
  };
  // 300 one-byte texels make rows that the ring pads to 512 bytes.
  for (const Case c : {Case{TextureFormat::Bgra8Unorm, 256, 256, 4}, Case{TextureFormat::R8Unorm, 300, 3, 1}}) {
    SCOPED_TRACE(c.width);
    const TextureRef texture = runtime->CreateTexture({.width = c.width, .height = c.height, .format = c.format,
                                                       .usage = TextureUsage::Sampled | TextureUsage::CopyDestination,
                                                       .lifetime = Lifetime::Persistent, .owner = "test"});
    ASSERT_TRUE(texture.IsValid());
    // This is the tight row size the caller supplies: 256 * 4 = 1024 bytes in the first case and
    // 300 * 1 = 300 in the second. The second differs from the padded size, so a copy that mixed
    // up the two pitches would shift the rows after the first.
    const std::uint64_t pitch = std::uint64_t{c.width} * c.bytes;
    std::vector<std::uint8_t> picture(pitch * c.height);
    // The term i * 7 repeats after 256 bytes, and a 1024-byte row is a multiple of that, so alone
    // it would make the rows of the first case identical. Adding 13 per row tells them apart: row
    // 1 starts with 13 and row 2 with 26, so swapped or repeated rows are noticed.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>((i * 7 + i / pitch * 13) & 0xFF);
    const TimelinePoint point = runtime->UploadTexture(texture, picture.data(), pitch, c.height);
    ASSERT_TRUE(point.IsValid());
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(runtime->ReadbackTexture(texture, pixels, 5000));
    EXPECT_EQ(pixels, picture);
  }
}

TEST(LavapipeRuntime, FrameGraphClearsATransientAndCopiesItOut) {
  auto runtime = OpenSoftware();
  ASSERT_TRUE(runtime);
  const TextureRef out = runtime->CreateTexture({.width = 4, .height = 4, .format = TextureFormat::Bgra8Unorm,
                                                 .usage = TextureUsage::RenderTarget | TextureUsage::CopySource,
                                                 .lifetime = Lifetime::Persistent, .owner = "test"});
  ASSERT_TRUE(out.IsValid());
  // The first number of each access pair is the index of a resource in the list above. Pass 0
  // touches only scratch, while pass 1 touches scratch and out, so the colour can reach out
  // through the copy alone.
  const FrameGraph graph{
      {{.name = "scratch", .width = 4, .height = 4, .format = TextureFormat::Bgra8Unorm, .transient = true,
        .usage = TextureUsage::RenderTarget},
       {.name = "out", .width = 4, .height = 4, .format = TextureFormat::Bgra8Unorm, .transient = false}},
      {{{{0, 2}}}, {{{0, 0}, {1, 5}}}}};
  const std::function<FramePassResult(const FramePassContext&)> callback = [](const FramePassContext& context) {
    FramePassResult result;
    if (context.passIndex == 0) {
      result.clearAccess = 0;
      const float teal[4] = {0.0f, 0.5f, 0.5f, 1.0f};
      std::copy(teal, teal + 4, result.clearColor);
    } else {
      result.copySourceAccess = 0;
      result.copyDestinationAccess = 1;
    }
    return result;
  };
  // The supplied textures run parallel to the graph's resources. The empty first entry belongs to
  // the transient scratch, which the caller does not provide, and the second is the texture that
  // is read back.
  const TimelinePoint point = runtime->ExecuteFrameGraph({.order = {0, 1}, .issues = {}}, graph, {{}, out}, &callback);
  ASSERT_TRUE(point.IsValid());
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(runtime->ReadbackTexture(out, pixels, 5000));
  ASSERT_EQ(pixels.size(), 64u);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 0], 0x80) << i;
    EXPECT_EQ(pixels[i + 1], 0x80) << i;
    EXPECT_EQ(pixels[i + 2], 0x00) << i;
    EXPECT_EQ(pixels[i + 3], 0xFF) << i;
  }
}

TEST(LavapipeRuntime, AWindowWithoutNativeHandlesGetsNoSurface) {
  auto runtime = OpenSoftware();
  ASSERT_TRUE(runtime);
  // The headless backend's windows have nothing to present on.
  win32::HWND window = win32::testing::MakeWindow(0, 0, 32, 32, L"GpuHeadlessSurface");
  // A window must exist here, so that the refusal below comes from its lack of native handles and
  // not from a null window.
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(CreateWindowSurface(runtime, window, {.width = 32, .height = 32, .bufferCount = 2}));
  win32::DestroyWindow(window);
}

TEST(LavapipeRuntime, ReportNamesTheSoftwareAdapter) {
  auto runtime = OpenSoftware();
  ASSERT_TRUE(runtime);
  const std::string report = runtime->DiagnosticsReport();
  // A result of 0 means that the report starts with the adapter's name, not merely that it
  // contains it.
  EXPECT_EQ(report.find(runtime->DeviceInfo().adapter.name + " (Software), driver "), 0u) << report;
  EXPECT_EQ(report.find("\n  memory: "), std::string::npos) << report;
  // The later searches start from this position, so Compute and Copy have to follow Direct.
  // Without the npos check they would start past the end and fail with a less useful message.
  const std::size_t queues = report.find("\n  queues: Direct(");
  ASSERT_NE(queues, std::string::npos) << report;
  EXPECT_NE(report.find(" Compute(", queues), std::string::npos) << report;
  EXPECT_NE(report.find(" Copy(", queues), std::string::npos) << report;
}

}  // namespace
}  // namespace vx::gpu
