// The cursor glyph tables and their rasterised images.
#include "toolkit/chrome/cursor_glyphs.h"

#include "toolkit/painter/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vx::ui {
namespace {

TEST(CursorGlyphsTest, TheTablesCoverTheDrawnKindsOnly) {
  for (int k = 0; k <= 31; ++k) {
    auto kind = static_cast<CursorKind>(k);
    bool drawn = (k >= 6 && k <= 24) || (k >= 26 && k <= 28);
    EXPECT_EQ(CursorGlyphFor(kind).LayerCount > 0, drawn) << k;
    bool software = drawn || (k >= 1 && k <= 5) || k == 25;
    EXPECT_EQ(SoftwareCursorGlyphFor(kind).LayerCount > 0, software) << k;
  }
  CursorGlyph pen_add = CursorGlyphFor(CursorKind::PenAdd);
  ASSERT_EQ(pen_add.LayerCount, 2u);
  EXPECT_STREQ(pen_add.Layers[0].Svg, CursorGlyphFor(CursorKind::Pen).Layers[0].Svg);
  EXPECT_FLOAT_EQ(pen_add.Layers[1].Box.x, 19);
  EXPECT_FLOAT_EQ(pen_add.Hotspot.x, 5);
  EXPECT_EQ(CursorGlyphFor(CursorKind::ChevronRight).Layers[0].Color, 0xFFE5484Du);
  EXPECT_EQ(CursorGlyphFor(CursorKind::DoubleChevronLeft).Layers[0].Color, 0xFFF5C518u);
  EXPECT_FLOAT_EQ(CursorGlyphFor(CursorKind::Pipette).Hotspot.y, 28);
  EXPECT_NE(std::strstr(SoftwareCursorGlyphFor(CursorKind::Crosshair).Layers[0].Svg, "<circle"), nullptr);
}

TEST(CursorGlyphsTest, ImagesAreSizedFromTheClampedScale) {
  struct Case {
    CursorKind kind;
    float scale;
    int size, hot_x, hot_y;
  };
  const Case cases[] = {
      {CursorKind::ChevronRight, 0.25f, 16, 8, 8},
      {CursorKind::ChevronRight, 1.0f, 32, 16, 16},
      {CursorKind::Pipette, 1.5f, 48, 6, 42},
      {CursorKind::ZoomIn, 10.0f, 128, 56, 56},
  };
  for (const Case& c : cases) {
    CursorImage image = RenderCursorImage(c.kind, c.scale);
    ASSERT_EQ(image.Width, c.size) << c.scale;
    EXPECT_EQ(image.Height, c.size);
    EXPECT_EQ(image.HotspotX, c.hot_x);
    EXPECT_EQ(image.HotspotY, c.hot_y);
    ASSERT_EQ(image.Pixels.size(), static_cast<std::size_t>(c.size * c.size));
  }
}

TEST(CursorGlyphsTest, AGlyphIsDrawnInItsColourOverADarkOutline) {
  CursorImage image = RenderCursorImage(CursorKind::ChevronRight, 1.0f);
  ASSERT_EQ(image.Width, 32);
  auto at = [&](int x, int y) { return image.Pixels[static_cast<std::size_t>(y * 32 + x)]; };
  EXPECT_EQ(at(0, 0), 0u) << "the corner stays transparent";
  // The chevron's tip at (15, 12) of the 24-unit box lies at 3 + 15 x 26/24.
  std::uint32_t tip = at(19, 16);
  EXPECT_EQ(tip >> 24, 0xFFu);
  EXPECT_GT((tip >> 16) & 0xFF, 0xC0u) << "red in the middle of the stroke";
  EXPECT_LT(tip & 0xFF, 0x80u);
  bool dark_edge = false;
  for (std::uint32_t p : image.Pixels)
    if ((p >> 24) >= 0x80 && ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40) dark_edge = true;
  EXPECT_TRUE(dark_edge);
}

TEST(CursorGlyphsTest, NativeAndUnknownKindsHaveNoImage) {
  for (int k : {0, 1, 3, 6, 7, 25, 29, 30, 1000}) {
    CursorImage image = RenderCursorImage(static_cast<CursorKind>(k), 1.0f);
    EXPECT_EQ(image.Width, 0) << k;
    EXPECT_TRUE(image.Pixels.empty());
  }
}

}  // namespace
}  // namespace vx::ui

namespace vx::ui {
namespace {

TEST(CursorGlyphsTest, APaintedCursorIsAtLeastSixteenDipsWithItsHotSpotOnThePoint) {
  struct Case {
    CursorKind kind;
    float size;
    bool draws;
    float side, outline, origin_x, origin_y;
  };
  const Case cases[] = {
      {CursorKind::ChevronRight, 8, true, 16, 2, 92, 92},
      {CursorKind::ChevronRight, 64, true, 64, 4, 68, 68},
      {CursorKind::Pipette, 32, true, 32, 2, 96, 72},
      {static_cast<CursorKind>(31), 32, true, 32, 2, 100 - 5.3827f, 100 - 6.2507f},  // no glyph: the arrow
      {CursorKind::Default, 32, false, 0, 0, 0, 0},
      {CursorKind::Hidden, 32, false, 0, 0, 0, 0},
      {static_cast<CursorKind>(30), 32, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CursorPaintPlan plan = PlanCursorPaint(c.kind, {100, 100}, c.size);
    EXPECT_EQ(plan.Draws, c.draws) << static_cast<int>(c.kind);
    if (!c.draws) continue;
    EXPECT_FLOAT_EQ(plan.Size, c.side);
    EXPECT_FLOAT_EQ(plan.Outline, c.outline);
    EXPECT_NEAR(plan.Origin.x, c.origin_x, 1e-4) << static_cast<int>(c.kind);
    EXPECT_NEAR(plan.Origin.y, c.origin_y, 1e-4);
  }
  Renderer offline;  // no frame: nothing to paint into, and nothing happens
  PaintCursor(offline, CursorKind::ChevronRight, {10, 10}, 32);
}

TEST(CursorGlyphsTest, APaintedCursorShowsItsColourInsideADarkOutline) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(64, 64, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({1, 1, 1, 1});
  // The chevron's hot spot (16, 16) at (32, 32): its tip (15, 12 of the
  // 24-unit box) lands near (35, 32).
  PaintCursor(renderer, CursorKind::ChevronRight, {32, 32}, 32);
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(renderer.ReadbackPixels(&pixels, &width, &height));
  ASSERT_EQ(width, 64u);
  auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>((y * 64 + x) * 4)]; };
  EXPECT_GT(at(35, 32)[2], 0xC0) << "red in the stroke";
  EXPECT_LT(at(35, 32)[1], 0x80);
  int dark = 0;
  for (int x = 36; x < 44; ++x)
    if (at(x, 32)[0] < 0x40 && at(x, 32)[1] < 0x40 && at(x, 32)[2] < 0x40) ++dark;
  EXPECT_GT(dark, 0) << "the outline right of the tip";
  EXPECT_EQ(at(2, 2)[0], 0xFF) << "the background stays";
}

// The painted cursor's look, pinned pixel by pixel: the chevron's red stroke
// inside its dark outline on white, and the pen with its plus (two layers)
// on grey, with the outline around both.
TEST(CursorGlyphsTest, PaintedCursorsKeepTheirLook) {
  struct Probe {
    int x, y;
    std::uint32_t argb;
  };
  struct Case {
    CursorKind kind;
    Point hotspot;
    float size;
    Color background;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {CursorKind::ChevronRight, {32, 32}, 32, {1, 1, 1, 1},
       {{35, 32, 0xFFE0464B}, {36, 32, 0xFF34191C}, {37, 32, 0xFF141416}, {38, 32, 0xFFD7D7D7},
        {27, 23, 0xFF141416}, {30, 28, 0xFFAD393E}, {20, 20, 0xFFFFFFFF}}},
      {CursorKind::PenAdd, {16, 16}, 48, {0.5f, 0.5f, 0.5f, 1},
       {{15, 15, 0xFFFFFFFF}, {16, 14, 0xFFFFFFFF}, {11, 15, 0xFF101012}, {45, 40, 0xFFEAEAEA},
        {45, 45, 0xFFFEFEFE}, {42, 45, 0xFFEFEFEF}, {45, 48, 0xFFF0F0F0}, {47, 47, 0xFF161618},
        {5, 5, 0xFF808080}}},
  };
  for (const Case& c : cases) {
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(64, 64, 96));
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear(c.background);
    PaintCursor(renderer, c.kind, c.hotspot, c.size);
    ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(renderer.ReadbackPixels(&pixels, &width, &height));
    ASSERT_EQ(width, 64u);
    for (const Probe& p : c.probes) {
      const std::uint8_t* px = &pixels[static_cast<std::size_t>((p.y * 64 + p.x) * 4)];
      for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(px[channel], static_cast<int>((p.argb >> (8 * channel)) & 0xFF), 2)
            << "kind " << static_cast<int>(c.kind) << " at (" << p.x << ", " << p.y << ") channel " << channel;
    }
  }
}

}  // namespace
}  // namespace vx::ui
