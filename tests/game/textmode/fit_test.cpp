// Sizing a grid for a window in both looks: cells, font pixels, large text,
// the size factor, centring, the whole-pixel rows of the modern look, and
// the font pixel the fitted cells give.
#include <gtest/gtest.h>

#include "game/textmode/cell_grid.h"
#include "game/textmode/font_pixel.h"

namespace Vesk {
namespace {

TEST(FitTest, SizesTheGridForTheArea) {
  struct Case {
    Look look;
    std::int32_t width, height;
    TextSize size;
    float dpi;
    float factor;
    bool nineAvailable;
    // Expected:
    std::int32_t columns, rows, p, k;
    bool nineWide, large, largePossible;
    float originX, originY, rowPixelHeight;
    std::int32_t cellPixelHeight;
  };
  const Case cases[] = {
      {Look::Classic, 1440, 900, TextSize::Normal, 1, 1.0f, true, 160, 50, 9, 1, true, false, true, 0, 0, 18, 18},
      {Look::Classic, 1440, 900, TextSize::Large, 1, 1.0f, true, 80, 25, 18, 2, true, true, true, 0, 0, 36, 36},
      {Look::Classic, 1280, 800, TextSize::Normal, 1, 1.0f, true, 160, 50, 8, 1, false, false, true, 0, 0, 16, 16},
      {Look::Classic, 1280, 800, TextSize::Large, 1, 1.0f, true, 80, 25, 16, 2, false, true, true, 0, 0, 32, 32},
      {Look::Classic, 1440, 900, TextSize::Normal, 1, 0.8f, true, 205, 64, 7, 0, true, false, true, 18.0f / 7,
       18.0f / 7, 14, 14},
      {Look::Classic, 1920, 1080, TextSize::Normal, 1, 1.0f, true, 213, 60, 9, 1, true, false, true, 1, 0, 18, 18},
      {Look::Classic, 600, 380, TextSize::Large, 1, 1.0f, true, 200, 63, 3, 0, false, false, false, 0, 3, 6, 6},
      {Look::Classic, 1440, 900, TextSize::Normal, 1, 1.0f, false, 180, 56, 8, 1, false, false, true, 0, 2.25f, 16,
       16},
      {Look::Classic, 0, -4, TextSize::Normal, 1, 1.0f, true, 1, 1, 1, 0, false, false, false, 0, 0, 2, 2},
      // A tie between nine- and eight-pixel multiples goes to nine-wide cells.
      {Look::Classic, 11520, 7200, TextSize::Normal, 1, 1.0f, true, 160, 50, 72, 8, true, false, true, 0, 0, 144, 144},
      // The nine-wide large cells would leave only 24 rows: the eight-wide ones are taken.
      {Look::Classic, 1440, 880, TextSize::Large, 1, 1.0f, true, 90, 27, 16, 2, false, true, true, 0, 4.5f, 32, 32},
      // The size factor rounds (8.55 gives 9) and keeps a font multiple only when it divides.
      {Look::Classic, 1440, 900, TextSize::Normal, 1, 0.95f, true, 160, 50, 9, 1, true, false, true, 0, 0, 18, 18},
      {Look::Classic, 1440, 900, TextSize::Large, 1, 0.8f, true, 102, 32, 14, 0, true, true, true, 54.0f / 14,
       18.0f / 14, 28, 28},
      // A tall area: the width limits the cells.
      {Look::Classic, 1440, 1800, TextSize::Normal, 1, 1.0f, true, 160, 100, 9, 1, true, false, true, 0, 0, 18, 18},
      // Large nine-wide cells would leave only 72 columns: the eight-wide ones are taken.
      {Look::Classic, 1300, 1000, TextSize::Large, 1, 1.0f, true, 81, 31, 16, 2, false, true, true, 1.125f, 2.25f, 32,
       32},
      // Without the nine-wide font large cells are eight-wide too.
      {Look::Classic, 1440, 900, TextSize::Large, 1, 1.0f, false, 90, 28, 16, 2, false, true, true, 0, 1.125f, 32, 32},
      // A scaled eight-wide cell keeps a multiple of eight font pixels.
      {Look::Classic, 1280, 800, TextSize::Normal, 1, 2.0f, true, 80, 25, 16, 2, false, false, true, 0, 0, 32, 32},
      // A negative width counts as one pixel.
      {Look::Classic, -4, 0, TextSize::Normal, 1, 1.0f, true, 1, 1, 1, 0, false, false, false, 0, 0, 2, 2},
      // A cell larger than the area is centred on it and overhangs it.
      {Look::Classic, 1, 1, TextSize::Normal, 1, 3.0f, true, 1, 1, 3, 0, false, false, false, -3, -6, 6, 6},
      {Look::Modern, 1440, 900, TextSize::Normal, 1, 1.0f, true, 205, 58, 7, 0, false, false, true, 18.0f / 7,
       27.0f / 7, 15.4f, 15},
      {Look::Modern, 1440, 900, TextSize::Large, 1, 1.0f, true, 160, 45, 9, 0, false, true, true, 0, 4, 19.8f, 20},
      {Look::Modern, 2880, 1800, TextSize::Normal, 2, 1.0f, true, 192, 54, 15, 0, false, false, true, 0, 5.4f, 33,
       33},
      {Look::Modern, 2880, 1800, TextSize::Large, 2, 1.0f, true, 160, 45, 18, 0, false, true, true, 0, 9.0f / 2,
       39.6f, 40},
      // A DPI scale below one half counts as one half; large cells are at least a pixel larger.
      // 102 rows of 8.8 take 897.6 pixels, 898 when rounded: one spare pixel above.
      {Look::Modern, 1440, 901, TextSize::Normal, 0.25f, 1.0f, true, 360, 102, 4, 0, false, false, true, 0, 2.25f,
       8.8f, 9},
      // Large cells are at most twice the normal ones (three times would be 5 pixels here).
      {Look::Modern, 1440, 300, TextSize::Large, 1, 1.0f, true, 360, 34, 4, 0, false, true, true, 0, 0, 8.8f, 9},
      // 1078 pixels hold exactly 70 rows of 15.4, though the division falls just short of 70.
      {Look::Modern, 1440, 1078, TextSize::Normal, 1, 1.0f, true, 205, 70, 7, 0, false, false, true, 18.0f / 7, 0,
       15.4f, 15},
      // Large cells leave at least 80 columns: none here.
      {Look::Modern, 150, 900, TextSize::Large, 1, 1.0f, true, 150, 409, 1, 0, false, false, false, 0, 0, 2.2f, 2},
      // The size factor is the classic look's alone.
      {Look::Modern, 1440, 900, TextSize::Normal, 1, 0.8f, true, 205, 58, 7, 0, false, false, true, 18.0f / 7,
       27.0f / 7, 15.4f, 15},
      // Two-pixel rows would leave fewer than 25: no large text.
      {Look::Modern, 400, 50, TextSize::Large, 1, 1.0f, true, 400, 22, 1, 0, false, false, false, 0, 9, 2.2f, 2},
  };
  for (const Case& c : cases) {
    CellGrid grid;
    grid.look = c.look;
    grid.sizeFactor = c.factor;
    grid.nineWideFontAvailable = c.nineAvailable;
    grid.dirty = true;
    grid.shapes.resize(3);
    const float scale = grid.Fit(c.width, c.height, c.size, c.dpi);
    SCOPED_TRACE(::testing::Message() << int(c.look) << " " << c.width << "x" << c.height << " large "
                                      << int(c.size) << " factor " << c.factor);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.cellPixelWidth, c.p);
    EXPECT_EQ(grid.fontPixelMultiple, c.k);
    EXPECT_EQ(grid.nineWide, c.nineWide);
    EXPECT_EQ(grid.largeText, c.large);
    EXPECT_EQ(grid.largeTextPossible, c.largePossible);
    EXPECT_FLOAT_EQ(grid.originX, c.originX);
    EXPECT_FLOAT_EQ(grid.originY, c.originY);
    EXPECT_FLOAT_EQ(grid.rowPixelHeight, c.rowPixelHeight);
    EXPECT_EQ(grid.cellPixelHeight, c.cellPixelHeight);
    EXPECT_FLOAT_EQ(scale, static_cast<float>(c.p) / 9.0f);
    EXPECT_EQ(grid.cellWidth, 9.0f);
    EXPECT_EQ(grid.cellHeight, c.look == Look::Modern ? 19.8f : 18.0f);
    ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(c.columns) * c.rows);
    EXPECT_FALSE(grid.dirty);
    EXPECT_EQ(grid.shapes.size(), c.look == Look::Modern ? 0u : 3u);
  }
}

TEST(FitTest, RefitResetsEveryCell) {
  CellGrid grid;
  grid.Fit(1440, 900, TextSize::Normal, 1);
  grid.cells[5] = {U'x', 0xFF00FF00, 0xFF0000FF, CellFlag::Painted, 4};
  grid.Fit(1440, 900, TextSize::Normal, 1);
  EXPECT_EQ(grid.cells[5].codePoint, U' ');
  EXPECT_EQ(grid.cells[5].foreground, 0u);
  EXPECT_EQ(grid.cells[5].flags, 0);
  EXPECT_EQ(grid.cells[5].shapeIndex, 0);
}

TEST(FitTest, ModernRowTopsFallOnWholePixels) {
  CellGrid grid;
  grid.look = Look::Modern;
  grid.Fit(1440, 900, TextSize::Normal, 1);
  ASSERT_EQ(grid.cellPixelWidth, 7);
  const float unit = 9.0f / 7.0f;
  const std::int32_t pixels[] = {0, 15, 31, 46, 62, 77};
  for (std::int32_t row = 0; row < 6; ++row) {
    EXPECT_NEAR(grid.RowTop(row), grid.originY + static_cast<float>(pixels[row]) * unit, 1e-4) << row;
  }
  const vx::Rect r = grid.CellRectToPixels({2, 1, 3, 2});
  EXPECT_FLOAT_EQ(r.x, 18.0f / 7 + 18.0f);
  EXPECT_NEAR(r.y, grid.originY + 15 * unit, 1e-4);
  EXPECT_NEAR(r.height, 31 * unit, 1e-4);
  EXPECT_FLOAT_EQ(r.width, 27.0f);
}

TEST(FitTest, ClassicRowTopsAndCellRectanglesStartAtTheOrigin) {
  CellGrid grid;
  grid.nineWideFontAvailable = false;
  grid.Fit(1440, 900, TextSize::Normal, 1);  // eight-wide cells, two spare pixels above
  ASSERT_FLOAT_EQ(grid.originY, 2.25f);
  EXPECT_FLOAT_EQ(grid.RowTop(3), 2.25f + 54.0f);
  EXPECT_FLOAT_EQ(grid.RowTop(-1), 2.25f - 18.0f);
  const vx::Rect r = grid.CellRectToPixels({2, 1, 3, 2});
  EXPECT_FLOAT_EQ(r.x, 18.0f);
  EXPECT_FLOAT_EQ(r.y, 2.25f + 18.0f);
  EXPECT_FLOAT_EQ(r.width, 27.0f);
  EXPECT_FLOAT_EQ(r.height, 36.0f);
}

// The whole multiple wins over the cell width; without one the cell width
// is shared among the face's 9 or 8 font pixels.
TEST(FontPixelTest, WholeMultipleElseCellWidthOverTheFaceWidth) {
  struct Case {
    std::int32_t multiple;
    std::int32_t cellPixelWidth;
    bool nineWide;
    float fontPixel;
  };
  const Case cases[] = {
      {1, 9, true, 1.0f},       {2, 18, true, 2.0f},  {3, 13, true, 3.0f},  {2, 16, false, 2.0f},
      {0, 13, true, 13.0f / 9}, {0, 12, false, 1.5f}, {0, 7, true, 7.0f / 9}, {0, 9, false, 9.0f / 8},
  };
  for (const Case& c : cases) {
    CellGrid grid;
    grid.fontPixelMultiple = c.multiple;
    grid.cellPixelWidth = c.cellPixelWidth;
    grid.nineWide = c.nineWide;
    EXPECT_FLOAT_EQ(ClassicFontPixel(grid), c.fontPixel) << c.multiple << " " << c.cellPixelWidth << " " << c.nineWide;
  }
  // Fitted at 0.8 of the full size the 7-pixel cells have no whole multiple.
  CellGrid fitted;
  fitted.sizeFactor = 0.8f;
  fitted.Fit(1440, 900, TextSize::Normal, 1.0f);
  EXPECT_FLOAT_EQ(ClassicFontPixel(fitted), 7.0f / 9);
}

}  // namespace
}  // namespace Vesk
