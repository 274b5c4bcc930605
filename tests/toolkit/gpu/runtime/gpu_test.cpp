// The runtime on the Vulkan backend, opened on the software adapter by its
// index: the adapter record, a first signal and a clear read back against
// the 2-D painter's clear of the same colour; fences of the Direct3D 11
// stand-in on its queues and textures shared by handle.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/d3d12/d3d12.h"
#include "tests/toolkit/gpu/runtime/d3d11_fence.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"
#include "toolkit/painter/renderer.h"

namespace vx::gpu {
namespace {

// The index of the first software adapter; fails the test when there is none.
std::int32_t SoftwareIndex() {
  for (const AdapterInfo& adapter : EnumerateAdapters()) {
    if (adapter.kind == AdapterKind::Software) return adapter.index;
  }
  ADD_FAILURE() << "no software adapter is listed (is lavapipe installed?)";
  return -1;
}

std::shared_ptr<GpuRuntime> OpenSoftware() {
  const std::int32_t index = SoftwareIndex();
  if (index < 0) return nullptr;
  CreateRuntimeError error;
  auto runtime = CreateRuntime({.adapterIndex = index, .debugNames = true}, &error);
  EXPECT_TRUE(runtime) << error.message;
  return runtime;
}

TEST(LavapipeRuntime, SoftwareAdapterHasAStableLuid) {
  const std::vector<AdapterInfo> first = EnumerateAdapters();
  const std::vector<AdapterInfo> second = EnumerateAdapters();
  const std::int32_t index = SoftwareIndex();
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
  const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  ASSERT_TRUE(runtime->ClearTexture(texture, orange).IsValid());
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(runtime->ReadbackTexture(texture, pixels, 5000));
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
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_LE(std::abs(int{pixels[i]} - int{capture.pixels[i]}), 1) << i;
  }
}

TEST(LavapipeRuntime, SharesFencesAndOwnTexturesOnly) {
  auto runtime = OpenSoftware();
  auto other = OpenSoftware();
  ASSERT_TRUE(runtime && other);

  // A fence of the Direct3D 11 stand-in: waited for on the processor, signalled once the queue's work is done.
  testing::D3D11Fence d11;
  ASSERT_TRUE(d11.Ready());
  std::shared_ptr<d3d12::Fence> opened;
  ASSERT_EQ(d3d12::OpenSharedHandle(d11.handle, &opened), d3d12::S_OK);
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
  const auto& lease = dynamic_cast<const NativeLease&>(*texture.lease);
  ASSERT_EQ(d3d12::CreateSharedHandle(lease.SharedResource(), d3d12::GENERIC_ALL, &shared), d3d12::S_OK);
  const std::uint64_t packed = (std::uint64_t{2} << 32) | 2;
  EXPECT_TRUE(OpenSharedTexture(runtime, shared, packed, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_FALSE(OpenSharedTexture(other, shared, packed, TextureFormat::Bgra8Unorm).IsValid());
  EXPECT_TRUE(d3d12::CloseHandle(shared));
}

}  // namespace
}  // namespace vx::gpu
