// The image cache's sink over a real offscreen renderer: a classic shade run
// reaches the target's pixels through it, ids the renderer never issued are
// refused or ignored, and a modern frame with a box shadow looks the same
// drawn again from the renderer's kept shadow.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/textmode/image_cache.h"
#include "game/textmode/renderer_image_sink.h"
#include "tests/game/textmode/grid_fixture.h"
#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

using testing::GridFixture;
using testing::kBlue;
using testing::kWhite;
using testing::Style;

TEST(RendererImageSinkTest, ClassicShadeRunDrawsTheTilePixels) {
  GridFixture f(Look::Classic, 8, 2);
  vx::ui::Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(72, 36, 96));
  RendererImageSink sink(renderer);
  CellImageCache cache;
  cache.Refresh(sink);
  ASSERT_NE(cache.vignette, 0u);

  Painter p(&renderer, &f.fonts, &f.theme, &cache, &f.grid, {0, 0, 8, 2}, 1.0f, 0.0, false, false);
  p.FillRect({0, 0, 8, 2}, Style(kWhite, kBlue), 0x2592);
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 0, 0, 1});
  p.Render();
  vx::ui::FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  ASSERT_TRUE(capture.valid);
  ASSERT_EQ(capture.width, 72u);
  ASSERT_EQ(capture.height, 36u);

  // Drawn one to one with nearest sampling, the frame is the tile's corner.
  const std::int32_t tileWidth = ShadeTileWidth(1);
  const std::vector<std::uint8_t> tile = BuildShadeTile(0x2592, kWhite, kBlue, 1);
  std::int32_t mismatches = 0;
  std::int32_t white = 0;
  for (std::int32_t y = 0; y < 36; ++y) {
    for (std::int32_t x = 0; x < 72; ++x) {
      const std::uint8_t* got = &capture.pixels[(static_cast<std::size_t>(y) * 72 + x) * 4];
      const std::uint8_t* want = &tile[(static_cast<std::size_t>(y) * tileWidth + x) * 4];
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2] || got[3] != want[3]) ++mismatches;
      if (got[0] == 0xFF && got[1] == 0xFF && got[2] == 0xFF) ++white;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // A medium shade: about half the pixels lit.
  EXPECT_GT(white, 72 * 36 / 4);
  EXPECT_LT(white, 72 * 36 * 3 / 4);
}

TEST(RendererImageSinkTest, RefusesWhatTheRendererCannotMakeAndIgnoresUnknownIds) {
  vx::ui::Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  RendererImageSink sink(renderer);
  const std::uint8_t pixel[4] = {1, 2, 3, 255};
  EXPECT_EQ(sink.CreateImage(nullptr, 1, 1, ImageAlpha::Opaque), 0u);
  EXPECT_EQ(sink.CreateImage(pixel, 0, 1, ImageAlpha::Opaque), 0u);
  const ImageId id = sink.CreateImage(pixel, 1, 1, ImageAlpha::Opaque);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(renderer.ImagePixelSize(static_cast<vx::ui::ImageId>(id)).width, 1.0f);
  EXPECT_EQ(sink.DeviceGeneration(), renderer.DeviceGeneration());
  // An id beyond the renderer's range must not wrap onto a real image.
  sink.DestroyImage(0x80000000u + id);
  EXPECT_EQ(renderer.ImagePixelSize(static_cast<vx::ui::ImageId>(id)).width, 1.0f);
  sink.DestroyImage(id);
  EXPECT_EQ(renderer.ImagePixelSize(static_cast<vx::ui::ImageId>(id)).width, 0.0f);
}

TEST(RendererImageSinkTest, ModernBoxShadowFromTheKeptBitmapLooksAsFirstDrawn) {
  GridFixture f(Look::Modern, 1, 1);
  vx::ui::Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(1440, 900, 96));
  const float scale = f.grid.Fit(1440, 900, TextSize::Normal, 1.0f);
  ASSERT_LT(scale, 1.0f) << "the grid's units are scaled onto the pixels";
  RendererImageSink sink(renderer);
  CellImageCache cache;
  auto frame = [&] {
    std::vector<std::uint8_t> pixels;
    if (!renderer.BeginFrame()) return pixels;
    cache.Refresh(sink);
    renderer.Clear({0, 0, 0, 1});
    Painter p(&renderer, &f.fonts, &f.theme, &cache, &f.grid, {0, 0, f.grid.columns, f.grid.rows}, scale, 0.0, false,
              false);
    p.ClearArea(p.area, Shading::Plain);
    p.DrawBox({1, 2, 78, 30}, "", f.theme.window, BoxFocus::Active, DropShadow::Cast);
    renderer.PushTransform({scale, 0, 0, scale, 0, 0});
    p.Render();
    renderer.PopTransform();
    vx::ui::FrameCapture capture;
    if (renderer.EndFrame(nullptr, &capture) && capture.valid) pixels = std::move(capture.pixels);
    return pixels;
  };
  const std::vector<std::uint8_t> cold = frame();
  ASSERT_EQ(renderer.CachedShadowCount(), 1u);
  const std::vector<std::uint8_t> warm = frame();
  EXPECT_EQ(renderer.CachedShadowCount(), 1u);
  ASSERT_EQ(cold.size(), 1440u * 900u * 4u);
  EXPECT_TRUE(cold == warm);
}

}  // namespace
}  // namespace Vesk
