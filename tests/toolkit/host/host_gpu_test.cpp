// The headless host on a GPU offscreen texture on lavapipe: the tree's frame
// is drawn by the GPU UI renderer and its PNG file shows what was painted.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/utf.h"
#include "tests/toolkit/foundation/files/scratch_folder.h"
#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "tests/toolkit/host/probe.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/image_codec.h"

namespace vx::ui {
namespace {

using testing::Log;
using testing::Probe;

TEST(HostGpuTest, FramesOfTheTreeComeFromTheGpuTarget) {
  ASSERT_GE(gpu::testing::SoftwareIndex(), 0);
  for (const gpu::AdapterInfo& adapter : gpu::EnumerateAdapters()) {
    if (adapter.kind == gpu::AdapterKind::Software) render::GpuUiRenderer::SetPreferredAdapter(adapter.luid);
  }
  test::ScratchFolder scratch;
  {
    HeadlessHost h;
    ASSERT_TRUE(h.Initialize(48, 32, 96, nullptr));
    ASSERT_TRUE(h.UseGpuTarget());
    EXPECT_TRUE(h.HasGpuRenderer());
    Log log;
    h.SetRoot(std::make_shared<Probe>("root", &log));
    // The right half is green, the left half the theme's window background.
    h.SetOverlayPainter([](Renderer& r) { r.FillRect({24, 0, 24, 32}, {0, 1, 0, 1}); });
    const std::filesystem::path file = scratch.path() / "gpu" / "frame.png";
    ASSERT_TRUE(h.SaveFramePng(PathToUtf16(file)));
    EXPECT_EQ(h.GpuFramesPresented(), 1u);
    const DecodedImage image = DecodeImageFile(PathToUtf16(file));
    ASSERT_EQ(image.width, 48u);
    ASSERT_EQ(image.height, 32u);
    const std::size_t right = (16u * 48u + 36u) * 4u;  // blue, green, red, alpha
    EXPECT_EQ(image.pixels[right + 0], 0);
    EXPECT_EQ(image.pixels[right + 1], 255);
    EXPECT_EQ(image.pixels[right + 2], 0);
    const std::size_t left = (16u * 48u + 8u) * 4u;
    EXPECT_NE(image.pixels[left + 1], 255) << "the left half is not the overlay's green";
  }
  render::GpuUiRenderer::SetPreferredAdapter(0);
  GraphicsDevice::SetGpuRendererActive(false);
}

}  // namespace
}  // namespace vx::ui
