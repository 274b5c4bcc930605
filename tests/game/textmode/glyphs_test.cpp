// Block elements and classic box characters as device-pixel rectangles, and
// the arm and quadrant tables behind them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/textmode/glyphs.h"

namespace Vesk {
namespace {

using Px = std::array<std::int32_t, 4>;  // x0, y0, x1, y1

// Collects the pen's rectangles back in device pixels (unit 1 at the origin).
class PixelSink final : public RectSink {
 public:
  // Turns position and size back into two corners. The casts cut off fractions, so the result is
  // exact only while pixels are whole numbers, and the colour is dropped.
  void FillRect(const vx::Rect& r, const vx::Color&) override {
    rects.push_back({static_cast<std::int32_t>(r.x), static_cast<std::int32_t>(r.y),
                     static_cast<std::int32_t>(r.x + r.width), static_cast<std::int32_t>(r.y + r.height)});
  }
  // Kept in drawing order. The tests compare whole vectors, so a change in the order of the
  // rectangles fails them even when the picture stays the same.
  std::vector<Px> rects;
};

// Draws one box character into a cell of w by h device pixels, where f is the size of a font pixel
// in device pixels and may be a fraction. The lookup is checked with EXPECT because ASSERT cannot
// be used in a function that returns a value.
std::vector<Px> BoxRects(std::uint32_t codePoint, std::int32_t w, std::int32_t h, float f) {
  PixelSink sink;
  Arms arms;
  EXPECT_TRUE(FindArms(codePoint, &arms)) << std::hex << codePoint;
  DrawBoxGlyph(w, h, f, arms, {sink, 0, 0, 1, {1, 1, 1, 1}});
  return sink.rects;
}

// Block elements are drawn straight from the code point, with no arm lookup and no font pixel
// size.
std::vector<Px> BlockRects(std::uint32_t codePoint, std::int32_t w, std::int32_t h) {
  PixelSink sink;
  DrawBlockGlyph(w, h, codePoint, {sink, 0, 0, 1, {1, 1, 1, 1}});
  return sink.rects;
}

TEST(GlyphsTest, ArmTableTypesTheCharacterNames) {
  struct Case {
    std::uint32_t codePoint;
    Arms arms;
  };
  // Arms are listed up, down, left, right: 0 is no arm, 1 a single line, 2 a double one. So 0x2552
  // has a single arm down and a double arm to the right.
  const Case cases[] = {
      {0x2500, {0, 0, 1, 1}}, {0x2502, {1, 1, 0, 0}}, {0x250C, {0, 1, 0, 1}}, {0x2518, {1, 0, 1, 0}},
      {0x253C, {1, 1, 1, 1}}, {0x2552, {0, 1, 0, 2}}, {0x2553, {0, 2, 0, 1}}, {0x2554, {0, 2, 0, 2}},
      {0x255B, {1, 0, 2, 0}}, {0x255F, {2, 2, 0, 1}}, {0x2564, {0, 1, 2, 2}}, {0x2568, {2, 0, 1, 1}},
      {0x256C, {2, 2, 2, 2}}, {0x2574, {0, 0, 1, 0}}, {0x2575, {1, 0, 0, 0}}, {0x2577, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Arms arms;
    ASSERT_TRUE(FindArms(c.codePoint, &arms)) << std::hex << c.codePoint;
    EXPECT_EQ(PackArms(arms), PackArms(c.arms)) << std::hex << c.codePoint;
  }
  // The reverse lookup gives one character per arm combination. If two entries shared their arms,
  // one of them would not lead back to itself and distinct would fall below entries.
  std::int32_t entries = 0;
  std::uint32_t distinct = 0;
  for (std::uint32_t cp = 0x2500; cp <= 0x257F; ++cp) {
    Arms arms;
    if (!FindArms(cp, &arms)) continue;
    ++entries;
    // Every entry's arms lead back to it.
    if (CharForArms(PackArms(arms)) == cp) ++distinct;
  }
  EXPECT_EQ(entries, 44);
  EXPECT_EQ(distinct, 44u);
  // Heavy, dashed, rounded and diagonal lines, a block element and a letter are not in the table.
  // A failed lookup must also leave the output pointer alone, since it is null here.
  for (const std::uint32_t none : {0x2501u, 0x2504u, 0x256Du, 0x2571u, 0x2578u, 0x2580u, 0x41u}) {
    EXPECT_FALSE(FindArms(none, nullptr)) << std::hex << none;
  }
  // Up is the lowest byte and right the highest. Four different values make any swapped pair show.
  EXPECT_EQ(PackArms({.up = 1, .down = 2, .left = 3, .right = 4}), 0x04030201u);
}

TEST(GlyphsTest, SingleLinesInANineBySixteenCell) {
  EXPECT_EQ(BoxRects(0x2500, 9, 18, 1), (std::vector<Px>{{0, 8, 9, 10}}));
  EXPECT_EQ(BoxRects(0x2502, 9, 18, 1), (std::vector<Px>{{3, 0, 5, 18}}));
  EXPECT_EQ(BoxRects(0x250C, 9, 18, 1), (std::vector<Px>{{3, 8, 9, 10}, {3, 8, 5, 18}}));
  EXPECT_EQ(BoxRects(0x253C, 9, 18, 1), (std::vector<Px>{{0, 8, 9, 10}, {3, 0, 5, 18}}));
  EXPECT_EQ(BoxRects(0x2574, 9, 18, 1), (std::vector<Px>{{0, 8, 5, 10}}));
  EXPECT_EQ(BoxRects(0x2550, 9, 18, 1), (std::vector<Px>{{0, 7, 9, 8}, {0, 9, 9, 10}}));
  EXPECT_EQ(BoxRects(0x2551, 9, 18, 1), (std::vector<Px>{{2, 0, 4, 18}, {5, 0, 7, 18}}));
}

// The arms stop short of the centre, four crossings fill the places where strokes meet, and
// closings bridge the gaps along the outer line. For 0x2554 these are the top and left gaps; the
// gaps at (4, 9) and (5, 8) stay empty, which keeps the inner line apart from the outer one.
TEST(GlyphsTest, DoubleCornerClosesItsOuterLineOnly) {
  EXPECT_EQ(BoxRects(0x2554, 9, 18, 1), (std::vector<Px>{
                                            {7, 7, 9, 8}, {7, 9, 9, 10},                              // right arm
                                            {2, 10, 4, 18}, {5, 10, 7, 18},                           // down arm
                                            {2, 7, 4, 8}, {5, 7, 7, 8}, {2, 9, 4, 10}, {5, 9, 7, 10},  // crossings
                                            {4, 7, 5, 8}, {2, 8, 4, 9},                               // closings
                                        }));
  // The opposite corner, so the closings move to the bottom and right gaps.
  EXPECT_EQ(BoxRects(0x255D, 9, 18, 1), (std::vector<Px>{
                                            {0, 7, 2, 8}, {0, 9, 2, 10},                              // left arm
                                            {2, 0, 4, 7}, {5, 0, 7, 7},                               // up arm
                                            {2, 7, 4, 8}, {5, 7, 7, 8}, {2, 9, 4, 10}, {5, 9, 7, 10},  // crossings
                                            {4, 9, 5, 10}, {5, 8, 7, 9},                              // closings
                                        }));
  // A full double cross has no closings; its gaps stay open.
  EXPECT_EQ(BoxRects(0x256C, 9, 18, 1).size(), 12u);
}

TEST(GlyphsTest, MixedWeightsMeetTheStrokes) {
  // Single vertical on double horizontal: a T stops at the upper stroke, a
  // corner runs through both.
  EXPECT_EQ(BoxRects(0x2567, 9, 18, 1), (std::vector<Px>{{0, 7, 9, 8}, {0, 9, 9, 10}, {3, 0, 5, 8}}));
  // The double strokes end at 5, the right edge of the vertical, and the vertical runs down to 10,
  // the bottom of the lower stroke.
  EXPECT_EQ(BoxRects(0x255B, 9, 18, 1), (std::vector<Px>{{0, 7, 5, 8}, {0, 9, 5, 10}, {3, 0, 5, 10}}));
  EXPECT_EQ(BoxRects(0x2552, 9, 18, 1), (std::vector<Px>{{3, 7, 9, 8}, {3, 9, 9, 10}, {3, 7, 5, 18}}));
  EXPECT_EQ(BoxRects(0x256A, 9, 18, 1), (std::vector<Px>{{0, 7, 9, 8}, {0, 9, 9, 10}, {3, 0, 5, 18}}));
  // The T pointing down starts at 9, the top of the lower stroke, so the gap between the strokes
  // stays open.
  EXPECT_EQ(BoxRects(0x2564, 9, 18, 1), (std::vector<Px>{{0, 7, 9, 8}, {0, 9, 9, 10}, {3, 9, 5, 18}}));
  // Double vertical with a single horizontal arm.
  EXPECT_EQ(BoxRects(0x255F, 9, 18, 1), (std::vector<Px>{{2, 0, 4, 18}, {5, 0, 7, 18}, {5, 8, 9, 10}}));
  // As a corner the single arm crosses both verticals to 7; in the T 0x2562 below it stops at 4,
  // the right edge of the nearer one.
  EXPECT_EQ(BoxRects(0x2556, 9, 18, 1), (std::vector<Px>{{2, 8, 4, 18}, {5, 8, 7, 18}, {0, 8, 7, 10}}));
  EXPECT_EQ(BoxRects(0x256B, 9, 18, 1), (std::vector<Px>{{2, 0, 4, 18}, {5, 0, 7, 18}, {0, 8, 9, 10}}));
  EXPECT_EQ(BoxRects(0x2562, 9, 18, 1), (std::vector<Px>{{2, 0, 4, 18}, {5, 0, 7, 18}, {0, 8, 4, 10}}));
  EXPECT_EQ(BoxRects(0x2553, 9, 18, 1), (std::vector<Px>{{2, 8, 4, 18}, {5, 8, 7, 18}, {2, 8, 9, 10}}));
}

TEST(GlyphsTest, LargeAndFractionalFontPixels) {
  // The double pair is centred again for each size, not scaled up: at 36 pixels, two strokes and a
  // gap of 2 take 6, leaving 15 above. At 18 pixels they take 3, and the 7.5 left above becomes 7.
  EXPECT_EQ(BoxRects(0x2500, 18, 36, 2), (std::vector<Px>{{0, 16, 18, 20}}));
  EXPECT_EQ(BoxRects(0x2550, 18, 36, 2), (std::vector<Px>{{0, 15, 18, 17}, {0, 19, 18, 21}}));
  EXPECT_EQ(BoxRects(0x2551, 18, 36, 2), (std::vector<Px>{{4, 0, 8, 36}, {10, 0, 14, 36}}));
  // Two font pixels are 14 / 9, about 1.56 device pixels, and give a stroke two pixels thick.
  EXPECT_EQ(BoxRects(0x2500, 7, 14, 7.0f / 9.0f), (std::vector<Px>{{0, 6, 7, 8}}));
  // A font pixel of 14 / 9 rounds to double strokes two pixels thick; one of
  // 4 / 9 still gives strokes of one pixel.
  EXPECT_EQ(BoxRects(0x2550, 14, 28, 14.0f / 9.0f), (std::vector<Px>{{0, 11, 14, 13}, {0, 15, 14, 17}}));
  EXPECT_EQ(BoxRects(0x2550, 4, 8, 4.0f / 9.0f), (std::vector<Px>{{0, 2, 4, 3}, {0, 4, 4, 5}}));
}

TEST(GlyphsTest, BlockElements) {
  struct Case {
    std::uint32_t codePoint;
    std::int32_t w, h;
    std::vector<Px> rects;
  };
  // Edges land on whole pixels: an eighth of 18 is 2.25 and gives 2 rows, half of 9 gives 4
  // columns. Quadrants come as separate rectangles, upper before lower and left before right. The
  // shades 0x2591 and 0x2593 give no rectangles at all.
  const Case cases[] = {
      {0x2588, 9, 18, {{0, 0, 9, 18}}},
      {0x2588, 7, 15, {{0, 0, 7, 15}}},
      {0x2581, 9, 18, {{0, 16, 9, 18}}},
      {0x258F, 9, 18, {{0, 0, 1, 18}}},
      {0x258C, 9, 18, {{0, 0, 4, 18}}},
      {0x2590, 9, 18, {{4, 0, 9, 18}}},
      {0x2594, 9, 18, {{0, 0, 9, 2}}},
      {0x2595, 9, 18, {{8, 0, 9, 18}}},
      {0x2596, 9, 18, {{0, 9, 4, 18}}},
      {0x2599, 9, 18, {{0, 0, 4, 9}, {0, 9, 4, 18}, {4, 9, 9, 18}}},
      {0x259A, 9, 18, {{0, 0, 4, 9}, {4, 9, 9, 18}}},
      {0x259F, 9, 18, {{4, 0, 9, 9}, {0, 9, 4, 18}, {4, 9, 9, 18}}},
      {0x2580, 7, 15, {{0, 0, 7, 7}}},
      {0x2584, 7, 15, {{0, 8, 7, 15}}},
      {0x2591, 9, 18, {}},
      {0x2593, 9, 18, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockRects(c.codePoint, c.w, c.h), c.rects) << std::hex << c.codePoint;
}

TEST(GlyphsTest, PenPlacesPixelsInGridUnitsAndDropsEmptyRectangles) {
  struct Recorded {
    vx::Rect rect;
    vx::Color color;
  };
  // Keeps the float rectangles and the colour, which PixelSink would lose: 90.75 would be cut to
  // 90.
  class Sink final : public RectSink {
   public:
    void FillRect(const vx::Rect& r, const vx::Color& c) override { seen.push_back({r, c}); }
    std::vector<Recorded> seen;
  } sink;
  // Pixel x lands at 90 + 0.5x and pixel y at 36 + 0.5y, so (2, 4) becomes (91, 38). Halves and
  // quarters are exact in a float, which allows the plain equality checks below.
  const GlyphPen pen{sink, 90.0f, 36.0f, 0.5f, {0.2f, 0.4f, 0.6f, 1}};
  pen.FillPixels(2, 4, 6, 5);
  // No width here and no height in the next call; neither may reach the sink, hence two recorded
  // rectangles from four calls.
  pen.FillPixels(3, 0, 3, 9);
  pen.FillPixels(0, 5, 4, 5);
  // Fractional pixels are not snapped: 1.5 gives x 90.75, and a height of 0.5 pixels gives 0.25
  // units.
  pen.FillPixels(1.5f, 0.5f, 2.5f, 1.0f);
  ASSERT_EQ(sink.seen.size(), 2u);
  EXPECT_EQ(sink.seen[0].rect.x, 91.0f);
  EXPECT_EQ(sink.seen[0].rect.y, 38.0f);
  EXPECT_EQ(sink.seen[0].rect.width, 2.0f);
  EXPECT_EQ(sink.seen[0].rect.height, 0.5f);
  EXPECT_EQ(sink.seen[0].color.g, 0.4f);
  EXPECT_EQ(sink.seen[1].rect.x, 90.75f);
  EXPECT_EQ(sink.seen[1].rect.height, 0.25f);
}

}  // namespace
}  // namespace Vesk
