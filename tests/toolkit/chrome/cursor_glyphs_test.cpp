// The cursor glyph tables and their rasterised images.
#include "toolkit/chrome/cursor_glyphs.h"

#include "platform/d2d/fault.h"
#include "toolkit/painter/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx::ui {
namespace {

// Checks the cursor drawings from their tables through to finished pixels. A kind is first looked
// up as a glyph made of SVG layers, each with a colour and a box, plus a hot spot on a 32-unit
// square; the glyph is then either rendered to a cursor image or painted into a renderer's frame.
// The table tests compare strings and numbers, the image and paint tests look at chosen pixels,
// and the plan test checks size and position without drawing. The pixel tests need a working
// offscreen renderer.
TEST(CursorGlyphsTest, TheTablesCoverTheDrawnKindsOnly) {
  for (int k = 0; k <= 31; ++k) {
    auto kind = static_cast<CursorKind>(k);
    bool drawn = (k >= 6 && k <= 24) || (k >= 26 && k <= 28);
    EXPECT_EQ(CursorGlyphFor(kind).LayerCount > 0, drawn) << k;
    // The software table adds kinds 1 to 5 and 25, which the first table leaves empty. Kinds 0,
    // 29, 30 and 31 have no layers in either.
    bool software = drawn || (k >= 1 && k <= 5) || k == 25;
    EXPECT_EQ(SoftwareCursorGlyphFor(kind).LayerCount > 0, software) << k;
  }
  CursorGlyph pen_add = CursorGlyphFor(CursorKind::PenAdd);
  ASSERT_EQ(pen_add.LayerCount, 2u);
  // The first layer must be the same drawing as the plain pen, so the two cursors differ only in
  // the added layer.
  EXPECT_STREQ(pen_add.Layers[0].Svg, CursorGlyphFor(CursorKind::Pen).Layers[0].Svg);
  EXPECT_FLOAT_EQ(pen_add.Layers[1].Box.x, 19);
  EXPECT_FLOAT_EQ(pen_add.Hotspot.x, 5);
  EXPECT_EQ(CursorGlyphFor(CursorKind::ChevronRight).Layers[0].Color, 0xFFE5484Du);
  EXPECT_EQ(CursorGlyphFor(CursorKind::DoubleChevronLeft).Layers[0].Color, 0xFFF5C518u);
  EXPECT_FLOAT_EQ(CursorGlyphFor(CursorKind::Pipette).Hotspot.y, 28);
  EXPECT_NE(std::strstr(SoftwareCursorGlyphFor(CursorKind::Crosshair).Layers[0].Svg, "<circle"), nullptr);
}

// Each kind's drawing, told by a stroke of its own, with its colour, hot
// spot and box; the system-drawn kinds come from the software table.
TEST(CursorGlyphsTest, EachKindHasItsDrawingColourHotSpotAndBox) {
  constexpr std::uint32_t white = 0xFFFFFFFF, red = 0xFFE5484D, amber = 0xFFF5C518;
  constexpr Rect inset{3, 3, 26, 26}, whole{0, 0, 32, 32};
  // The defaults are the common case, a white glyph in the inset box with its hot spot in the
  // centre, so a row spells out only what differs.
  struct Row {
    int kind;
    const char* stroke;
    // Needed for kind 24, whose horizontal bar could also appear in a drawing with a vertical bar
    // added; the absence of the line starting at y = 8 tells them apart.
    const char* not_in = nullptr;  // a stroke of a look-alike that must be absent
    std::uint32_t color = 0xFFFFFFFF;
    Point hotspot{16, 16};
    Rect box{3, 3, 26, 26};
  };
  // In the whole box 24 drawing units cover 32, so coordinates grow by 4/3. Kind 1 has its hot
  // spot at the start of its path: 4.037 x 4/3 = 5.3827 and 4.688 x 4/3 = 6.2507. Kind 20 has no
  // row, and a glyph of two layers would fail the layer count below.
  const Row rows[] = {
      {1, "M4.037 4.688a.495.495", nullptr, white, {5.3827f, 6.2507f}, whole},
      {2, "M18 8a2 2 0 1 1 4 0v6", nullptr, white, {10.6667f, 2.6667f}, whole},
      {3, "points=\"4 7 4 4 20 4 20 7\""},
      {4, "m18 8 4 4-4 4"},
      {5, "M8 18 12 22 16 18"},
      {6, "M19 13v6h-6"},
      {7, "M11 19H5v-6"},
      {8, "m9 18 6-6-6-6", nullptr, red},
      {9, "m15 18-6-6 6-6", nullptr, red},
      {10, "m13 17 5-5-5-5", nullptr, amber},
      {11, "m18 17-5-5 5-5", nullptr, amber},
      {12, "M20 17H4"},
      {13, "m20 17-5-5 5-5"},
      {14, "m15 7 5 5-5 5"},
      {15, "M3.34 19a10 10 0 1 1 17.32 0"},
      {16, "M14.8 14.8 20 20"},
      {17, "m2 9 3 3-3 3", nullptr, white, {7, 16}, inset},
      {18, "m22 15-3-3 3-3", nullptr, white, {25, 16}, inset},
      {19, "m2.3 2.3 7.286 7.286", nullptr, white, {5, 5}, inset},
      {21, "M14 10V4a2 2 0 0 0-2-2"},
      {22, "M6 14a2 2 0 0 0-2-2a2 2 0 0 0-2 2"},
      {23, "x1=\"11\" y1=\"8\" x2=\"11\" y2=\"14\"", nullptr, white, {14, 14}, inset},
      {24, "x1=\"8\" y1=\"11\" x2=\"14\" y2=\"11\"", "y1=\"8\"", white, {14, 14}, inset},
      {25, "x1=\"22\" y1=\"12\" x2=\"18\" y2=\"12\""},
      {26, "m2 22 .414-.414", nullptr, white, {4, 28}, inset},
      {27, "m15 19-3 3-3-3"},
      {28, "M4.929 4.929 19.07 19.071", nullptr, red},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const CursorGlyph glyph = SoftwareCursorGlyphFor(static_cast<CursorKind>(row.kind));
    ASSERT_EQ(glyph.LayerCount, 1u);
    ASSERT_NE(glyph.Layers[0].Svg, nullptr);
    EXPECT_NE(std::strstr(glyph.Layers[0].Svg, row.stroke), nullptr);
    if (row.not_in) {
      EXPECT_EQ(std::strstr(glyph.Layers[0].Svg, row.not_in), nullptr);
    }
    EXPECT_EQ(glyph.Layers[0].Color, row.color);
    EXPECT_FLOAT_EQ(glyph.Hotspot.x, row.hotspot.x);
    EXPECT_FLOAT_EQ(glyph.Hotspot.y, row.hotspot.y);
    // The expected boxes are squares with x equal to y, so only x and width are compared; a wrong
    // y or height would not show here.
    EXPECT_FLOAT_EQ(glyph.Layers[0].Box.x, row.box.x);
    EXPECT_FLOAT_EQ(glyph.Layers[0].Box.width, row.box.width);
  }
}

TEST(CursorGlyphsTest, ImagesAreSizedFromTheClampedScale) {
  struct Case {
    CursorKind kind;
    float scale;
    int size, hot_x, hot_y;
  };
  // The side is 32 times the scale, held between 16 and 128, and the hot spot uses the scale after
  // clamping. Scale 0.25 acts as 0.5, which puts 16 at 8, and scale 10 acts as 4, which puts 14 at
  // 56.
  const Case cases[] = {
      {CursorKind::ChevronRight, 0.25f, 16, 8, 8},
      {CursorKind::ChevronRight, 1.0f, 32, 16, 16},
      {CursorKind::ChevronRight, 1.55f, 50, 25, 25},  // 49.6 and 24.8 round up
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
  // The alpha test matters: a fully transparent pixel is zero in every channel and would otherwise
  // count as dark.
  bool dark_edge = false;
  for (std::uint32_t p : image.Pixels)
    if ((p >> 24) >= 0x80 && ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40) dark_edge = true;
  EXPECT_TRUE(dark_edge);
}

// The pen with its plus at scale 4: the plus's box (19, 19, 11, 11) becomes
// (76, 76, 44, 44) pixels, and its right arm reaches past the pen's box,
// white and opaque over the dark outline.
TEST(CursorGlyphsTest, BothLayersAreDrawnInTheirBoxesAtTheImageScale) {
  const CursorImage image = RenderCursorImage(CursorKind::PenAdd, 4.0f);
  ASSERT_EQ(image.Width, 128);
  ASSERT_EQ(image.Pixels.size(), 128u * 128u);
  // Green tells the white plus from its dark outline, whose channels are all low.
  auto green = [&](int x, int y) { return (image.Pixels[static_cast<std::size_t>(y * 128 + x)] >> 8) & 0xFF; };
  std::uint32_t arm = 0;
  // The box is centred on 76 + 22 = 98 both ways, so these rows lie around the middle of the right
  // arm. The brightest of the 30 pixels is taken, so the check does not hang on the exact edge of
  // the stroke.
  for (int y = 96; y <= 100; ++y)
    for (int x = 105; x <= 110; ++x) arm = std::max(arm, green(x, y));
  EXPECT_GE(arm, 0xF0u) << "the plus's right arm";
  EXPECT_EQ(image.Pixels[127 * 128 + 127], 0u) << "the corner stays transparent";
}

TEST(CursorGlyphsTest, AFailedDrawingGivesTheEmptyImageForThatRequestOnly) {
  // Applies to the next drawing that reaches this point, so it has to be set right before the
  // request it should break.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kEndDraw, d2d::E_FAIL);
  const CursorImage failed = RenderCursorImage(CursorKind::Move, 1.0f);
  EXPECT_EQ(failed.Width, 0);
  EXPECT_TRUE(failed.Pixels.empty());
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  EXPECT_EQ(RenderCursorImage(CursorKind::Move, 1.0f).Width, 0);
  // Drops a forced result that is still pending. The same kind and scale must then succeed, which
  // shows that a failed image is not remembered.
  d2d::testing::ClearForcedResults();
  EXPECT_EQ(RenderCursorImage(CursorKind::Move, 1.0f).Width, 32);
}

TEST(CursorGlyphsTest, NativeAndUnknownKindsHaveNoImage) {
  // Having a glyph is not enough for an image: 6 and 7 are in both tables and 1, 3 and 25 in the
  // software one, yet all of them give an empty image. The value 1000 lies outside the range the
  // tables are tested for.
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
  // The origin is the point less the hot spot scaled by side / 32: size 8 is raised to 16, so 100
  // - 16 x 0.5 = 92, and the pipette gives 100 - 4 = 96 and 100 - 28 = 72. The outline is 4 at
  // side 64 and 2 at 32, and stays 2 at 16. Kind 31 falls back to the arrow, but kind 30 draws
  // nothing.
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
    // The zeros in the rows that draw nothing are placeholders and are not compared.
    if (!c.draws) continue;
    EXPECT_FLOAT_EQ(plan.Size, c.side);
    EXPECT_FLOAT_EQ(plan.Outline, c.outline);
    EXPECT_NEAR(plan.Origin.x, c.origin_x, 1e-4) << static_cast<int>(c.kind);
    EXPECT_NEAR(plan.Origin.y, c.origin_y, 1e-4);
  }
  Renderer offline;  // no frame: nothing to paint into, and nothing happens
  // There is nothing to check afterwards; the test passes if the call returns.
  PaintCursor(offline, CursorKind::ChevronRight, {10, 10}, 32);
}

TEST(CursorGlyphsTest, APaintedCursorShowsItsColourInsideADarkOutline) {
  Renderer renderer;
  // At 96 DPI one DIP is one pixel, so the positions below can be used as pixel indices.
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
  // Four bytes a pixel, in the order blue, green, red, alpha: index 2 is red.
  auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>((y * 64 + x) * 4)]; };
  EXPECT_GT(at(35, 32)[2], 0xC0) << "red in the stroke";
  EXPECT_LT(at(35, 32)[1], 0x80);
  int dark = 0;
  // Scans eight pixels instead of pinning one, since only the presence of the outline beyond the
  // tip matters here. On the white background a pixel that is low in all three colour channels can
  // only come from the outline.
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
  // The pen's scale is 48 / 32 = 1.5 and its hot spot 5 lies at 7.5, so the drawing starts at 8.5.
  // The plus's box then runs from 37 to 53.5 with its centre near 45, where the second group of
  // probes sits. The last probe in each case lies outside the drawing and must show the
  // background; 0.5 grey reads as 0x80.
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
    // Each case gets a renderer of its own, so no pixels carry over from the one before.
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
      // Shifting by 8 bits a channel walks the packed value from blue up to alpha, the order of
      // the bytes read back. The tolerance of 2 allows for small rounding differences in blending.
      for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(px[channel], static_cast<int>((p.argb >> (8 * channel)) & 0xFF), 2)
            << "kind " << static_cast<int>(c.kind) << " at (" << p.x << ", " << p.y << ") channel " << channel;
    }
  }
}

}  // namespace
}  // namespace vx::ui
