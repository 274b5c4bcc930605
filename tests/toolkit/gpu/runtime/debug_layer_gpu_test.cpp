// The debug layer on the Vulkan backend (the validation layer, which the
// set-up installs), on the software adapter: ordinary work gives no message,
// a deliberate misuse is reported in the diagnostics report under the name
// the object was given; and the feature queries answer from the device. The
// debug layer stays on for the rest of a process once switched on, so these
// cases have an executable of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/d3d12/d3d12.h"
#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "toolkit/gpu/runtime/pipelines.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {
namespace {

std::shared_ptr<GpuRuntime> OpenUnderTheDebugLayer() {
  const std::int32_t index = testing::SoftwareIndex();
  if (index < 0) return nullptr;
  CreateRuntimeError error;
  auto runtime = CreateRuntime({.adapterIndex = index, .enableDebugLayer = true, .debugNames = true}, &error);
  EXPECT_TRUE(runtime) << error.message;
  return runtime;
}

TEST(LavapipeDebugLayer, ReportsAMisuseUnderTheObjectsName) {
  auto runtime = OpenUnderTheDebugLayer();
  ASSERT_TRUE(runtime);
  ASSERT_TRUE(runtime->DeviceInfo().debugLayerActive) << "is vulkan-validationlayers installed?";

  // Ordinary work: a clear, an upload, a drawing and a read-back.
  const TextureRef texture = runtime->CreateTexture({.width = 16, .height = 8, .format = TextureFormat::Bgra8Unorm,
                                                     .usage = TextureUsage::RenderTarget | TextureUsage::CopySource |
                                                              TextureUsage::CopyDestination,
                                                     .lifetime = Lifetime::Persistent, .owner = "test"});
  ASSERT_TRUE(texture.IsValid());
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  ASSERT_TRUE(runtime->ClearTexture(texture, grey).IsValid());
  const std::vector<std::uint8_t> pixels(16 * 8 * 4, 0x40);
  ASSERT_TRUE(runtime->UploadTexture(texture, pixels.data(), 16 * 4, 8).IsValid());
  const PrimitiveVertex triangle[3] = {{0, 0, 1, 0, 0, 1}, {16, 0, 1, 0, 0, 1}, {0, 8, 1, 0, 0, 1}};
  ASSERT_TRUE(runtime->DrawPrimitives(texture, grey, triangle, 3).IsValid());
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(runtime->ReadbackTexture(texture, read, 5000));
  EXPECT_NE(runtime->DiagnosticsReport().find("\n  debug layer: 0 messages\n"), std::string::npos)
      << runtime->DiagnosticsReport();

  // The misuse: a copy of a 64 x 64 texture into a buffer of 256 bytes,
  // recorded and never run.
  d3d12::Device& device = *dynamic_cast<RuntimeD3D12&>(*runtime).Device();
  std::shared_ptr<d3d12::Resource> image;
  ASSERT_TRUE(d3d12::Succeeded(device.CreateCommittedResource(
      d3d12::HeapType::DEFAULT,
      {.dimension = d3d12::ResourceDimension::TEXTURE2D, .width = 64, .height = 64,
       .format = d3d12::Format::B8G8R8A8_UNORM},
      d3d12::ResourceState::COMMON, &image)));
  std::shared_ptr<d3d12::Resource> buffer;
  ASSERT_TRUE(d3d12::Succeeded(device.CreateCommittedResource(
      d3d12::HeapType::READBACK, {.dimension = d3d12::ResourceDimension::BUFFER, .width = 256},
      d3d12::ResourceState::COPY_DEST, &buffer)));
  buffer->SetName(L"vx::gpu misused buffer");
  std::shared_ptr<d3d12::CommandAllocator> allocator;
  ASSERT_TRUE(d3d12::Succeeded(device.CreateCommandAllocator(d3d12::CommandListType::DIRECT, &allocator)));
  std::shared_ptr<d3d12::GraphicsCommandList> list;
  ASSERT_TRUE(d3d12::Succeeded(device.CreateCommandList(d3d12::CommandListType::DIRECT, allocator.get(), &list)));
  list->CopyTextureRegion({.resource = buffer.get(), .footprint = true,
                           .placed = {.format = d3d12::Format::B8G8R8A8_UNORM, .width = 64, .height = 64, .depth = 1,
                                      .row_pitch = 256},
                           .top = 0},
                          {.resource = image.get(), .footprint = false, .placed = {}, .top = 0});
  list->Close();

  const std::string report = runtime->DiagnosticsReport();
  EXPECT_EQ(report.find("\n  debug layer: 0 messages"), std::string::npos) << report;
  const std::size_t line = report.find("\n  debug: error: ");
  ASSERT_NE(line, std::string::npos) << report;
  const std::string message = report.substr(line, report.find('\n', line + 1) - line);
  EXPECT_NE(message.find("vkCmdCopyImageToBuffer"), std::string::npos) << message;
  EXPECT_NE(message.find("vx::gpu misused buffer"), std::string::npos) << message;
}

// What lavapipe offers: every wave operation in fragment and compute shaders
// on subgroups of one size (4, 8 or 16 lanes, after the processor's vector
// width), 16-bit storage and arithmetic, and synchronization2 (the layer's
// devices need it).
TEST(LavapipeDebugLayer, FeatureQueriesAnswerFromTheDevice) {
  auto runtime = OpenUnderTheDebugLayer();
  ASSERT_TRUE(runtime);
  const DeviceInfo& info = runtime->DeviceInfo();
  EXPECT_TRUE(info.waveOps);
  EXPECT_EQ(info.waveLaneCountMin, info.waveLaneCountMax);
  EXPECT_TRUE(info.waveLaneCountMin == 4 || info.waveLaneCountMin == 8 || info.waveLaneCountMin == 16)
      << info.waveLaneCountMin;
  EXPECT_TRUE(info.native16BitShaderOps);
  EXPECT_TRUE(info.enhancedBarriers);
  // Asking for them gives the layer nothing to say.
  EXPECT_NE(runtime->DiagnosticsReport().find("\n  debug layer: 0 messages"), std::string::npos)
      << runtime->DiagnosticsReport();
}

}  // namespace
}  // namespace vx::gpu
