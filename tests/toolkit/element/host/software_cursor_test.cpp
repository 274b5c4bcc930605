// Cursor glyphs by kind and the software cursor painted into an offscreen frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/element/host/software_cursor.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

TEST(CursorGlyphTest, TableAndSoftwareGlyphs) {
  EXPECT_EQ(CursorGlyphFor(4).LayerCount, 0u);  // a system cursor in a window
  EXPECT_EQ(SoftwareCursorGlyphFor(4).LayerCount, 1u);
  EXPECT_EQ(SoftwareCursorGlyphFor(25).LayerCount, 1u);
  for (CursorKind empty : {0, 29, 30, 40}) EXPECT_EQ(SoftwareCursorGlyphFor(empty).LayerCount, 0u) << empty;

  const CursorGlyph arrow = SoftwareCursorGlyphFor(kCursorArrow);
  EXPECT_FLOAT_EQ(arrow.Hotspot.x, 5.3827f);
  EXPECT_FLOAT_EQ(arrow.Layers[0].Box.width, 32);

  const CursorGlyph pen_add = CursorGlyphFor(20);
  ASSERT_EQ(pen_add.LayerCount, 2u);
  EXPECT_EQ(pen_add.Layers[0].Svg, CursorGlyphFor(19).Layers[0].Svg);
  EXPECT_FLOAT_EQ(pen_add.Layers[1].Box.x, 19);
  EXPECT_EQ(CursorGlyphFor(28).Layers[0].Color, 0xFFE5484Du);
  EXPECT_EQ(CursorGlyphFor(10).Layers[0].Color, 0xFFF5C518u);
  EXPECT_FLOAT_EQ(CursorGlyphFor(26).Hotspot.y, 28);
  const CursorGlyph plain = CursorGlyphFor(22);
  EXPECT_FLOAT_EQ(plain.Layers[0].Box.x, 3);
  EXPECT_FLOAT_EQ(plain.Hotspot.x, 16);
}

// Pixels of a painted cursor that are not the transparent background.
int PaintedPixels(CursorKind kind, float size) {
  Renderer r;
  if (!r.AttachOffscreen(64, 64, 96) || !r.BeginFrame()) return -1;
  r.Clear({0, 0, 0, 0});
  PaintCursor(r, kind, {32, 32}, size);
  if (!r.EndFrame(nullptr, nullptr)) return -1;
  std::vector<std::uint8_t> pixels;
  std::uint32_t w = 0, h = 0;
  if (!r.ReadbackPixels(&pixels, &w, &h)) return -1;
  int count = 0;
  for (std::size_t i = 3; i < pixels.size(); i += 4) count += pixels[i] != 0;
  return count;
}

TEST(PaintCursorTest, DrawsGlyphsAndNothingForEmptyKinds) {
  EXPECT_EQ(PaintedPixels(kCursorDefault, 32), 0);
  EXPECT_EQ(PaintedPixels(kCursorHidden, 32), 0);
  EXPECT_EQ(PaintedPixels(30, 32), 0);
  const int arrow = PaintedPixels(kCursorArrow, 32);
  EXPECT_GT(arrow, 50);
  // An unknown kind draws the arrow.
  EXPECT_EQ(PaintedPixels(40, 32), arrow);
  EXPECT_GT(PaintedPixels(22, 32), 50);
  // Sizes below 16 draw at 16.
  EXPECT_EQ(PaintedPixels(kCursorArrow, 8), PaintedPixels(kCursorArrow, 16));
}

}  // namespace
}  // namespace vx::ui
