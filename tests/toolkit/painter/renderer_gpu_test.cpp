// The painter's GPU back end on the Fake runtime: GPU frames through an
// offscreen target, the one-way fallback after a lost device, and a failed
// set-up that leaves the painter on Direct2D.
#include <gtest/gtest.h>

#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using gpu::testing::FakeRuntime;

TEST(RendererGpu, FramesGoThroughTheRendererUntilTheDeviceIsLost) {
  FakeRuntime fake;
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
  EXPECT_FALSE(renderer.MarkGpuDeviceLost()) << "no GPU renderer yet";
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  EXPECT_TRUE(renderer.HasGpuRenderer());
  EXPECT_TRUE(renderer.IsReady());
  EXPECT_EQ(renderer.Direct2DContext(), nullptr) << "nothing draws on the kept Direct2D objects";
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr)) << "no GPU frame was begun";

  ASSERT_TRUE(renderer.BeginFrame());
  ASSERT_NE(renderer.CurrentRecorder(), nullptr);
  renderer.FillRect({0, 0, 4, 6}, Color{1, 0, 0, 1});
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  EXPECT_EQ(renderer.CurrentRecorder(), nullptr);
  EXPECT_TRUE(capture.valid);
  EXPECT_EQ(capture.width, 8u);
  EXPECT_EQ(capture.height, 6u);
  EXPECT_EQ(renderer.GpuFramesPresented(), 1u);
  EXPECT_EQ(renderer.GpuAtlasUploads(), 1u);

  ASSERT_TRUE(renderer.MarkGpuDeviceLost());
  EXPECT_FALSE(renderer.IsReady());
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_FALSE(renderer.HasGpuRenderer());
  EXPECT_EQ(renderer.GpuRecoveries(), 1u);
  EXPECT_NE(renderer.Direct2DContext(), nullptr);
  EXPECT_EQ(renderer.CurrentRecorder(), nullptr);
  renderer.Clear(Color{0, 0, 1, 1});
  FrameCapture fallback;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &fallback));
  ASSERT_TRUE(fallback.valid);
  EXPECT_EQ(fallback.width, 8u);
  EXPECT_EQ(fallback.pixels[0], 255) << "drawn by Direct2D: blue";
  EXPECT_EQ(fallback.pixels[2], 0);
  EXPECT_EQ(renderer.GpuFramesPresented(), 0u);

  ASSERT_TRUE(renderer.BeginFrame());
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_EQ(renderer.GpuRecoveries(), 1u) << "the painter stays on Direct2D";
}

TEST(RendererGpu, AFailedSetUpStaysOnDirect2DWithTheRecordSet) {
  FakeRuntime fake(gpu::testing::Software());  // a software adapter only: the renderer's runtime is refused
  GraphicsDevice::SetGpuRendererActive(false);
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(4, 4, 96));
  EXPECT_FALSE(renderer.CreateOffscreenTarget());
  EXPECT_TRUE(GraphicsDevice::GpuRendererActive());
  EXPECT_FALSE(renderer.HasGpuRenderer());
  EXPECT_NE(renderer.Direct2DContext(), nullptr);
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  EXPECT_EQ(renderer.GpuRecoveries(), 0u);
  GraphicsDevice::SetGpuRendererActive(false);
}

}  // namespace
}  // namespace vx::ui
