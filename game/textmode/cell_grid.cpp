// Packed colours and the grid's lookups, clearing and cell-to-grid-unit mapping.
#include "game/textmode/cell_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Vesk {
namespace {

// Sizes a text-mode grid to an area of device pixels and maps between cells, grid units and packed
// colours. Fit reads the look, font availability and size factor already set on the grid, picks a
// cell width in pixels, then derives the counts, margins and cell storage from it. The lookups and
// mappings rely on those results, so a change of look or size needs another Fit first. A cell is 9
// grid units wide whatever its pixel size.
std::uint32_t PackChannel(float c) {
  // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
  // replaced first.
  const float clamped = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
  // lroundf of a value in 0..255, without the library call: the float plus a
  // half is exact in double, and truncating a non-negative value floors it.
  return static_cast<std::uint32_t>(static_cast<double>(clamped * 255.0f) + 0.5);
}

// The classic cell size in device pixels and its font pixels.
struct ClassicCells {
  std::int32_t p = 1;  // cell width
  std::int32_t k = 0;  // device pixels per font pixel, 0 when not whole
  bool nineWide = false;
};

// The largest cells, in whole font pixels, that leave 160 x 50 cells.
ClassicCells BaseClassicCells(std::int32_t w, std::int32_t h, bool nineAvailable) {
  // Cells are twice as high as wide, so 50 rows need h / 100. For 1920 x 1080 this is min(12, 10)
  // = 10, which gives a nine-wide cell at one device pixel per font pixel.
  const std::int32_t s = std::max(1, std::min(w / 160, h / 100));
  const std::int32_t nineFit = nineAvailable ? (s / 9) * 9 : 0;
  const std::int32_t eightFit = (s / 8) * 8;
  // Below 8 pixels no whole font pixel fits; k = 0 makes LargeClassicCells try multiple 1 next.
  if (eightFit == 0) return {s, 0, false};
  if (nineFit >= eightFit) return {nineFit, s / 9, true};
  return {eightFit, s / 8, false};
}

// Cells one font pixel larger, when they leave at least 80 x 25 cells.
bool LargeClassicCells(std::int32_t w, std::int32_t h, bool nineAvailable, std::int32_t k, ClassicCells* out) {
  const std::int32_t next = k + 1;
  if (nineAvailable && w / (9 * next) >= 80 && h / (18 * next) >= 25) {
    *out = {9 * next, next, true};
    return true;
  }
  if (w / (8 * next) >= 80 && h / (16 * next) >= 25) {
    *out = {8 * next, next, false};
    return true;
  }
  return false;
}

// Rows of p x 2.2 device pixels that fit in h, floored in double precision.
std::int32_t ModernRowsFitting(std::int32_t h, std::int32_t p) {
  // The small addend keeps a quotient that should be whole from losing a row when division lands
  // just under it.
  return static_cast<std::int32_t>(std::floor(h / (p * 2.2) + 1e-6));
}

// The left margin that centres the whole cells, in device pixels.
std::int32_t CentringMargin(std::int32_t w, std::int32_t p) {
  // With fewer than two columns the one cell kept by Fit counts as used, even if it is wider than
  // the area; the margin is then negative.
  const std::int32_t used = w / p > 1 ? w - w % p : p;
  return (w - used) / 2;
}

}  // namespace

CellRect InsetRect(const CellRect& rect, std::int32_t dx, std::int32_t dy) {
  return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

bool CellInRect(const CellRect& rect, CellPoint cell) {
  return cell.column >= rect.x && cell.column < rect.x + rect.width && cell.row >= rect.y &&
         cell.row < rect.y + rect.height;
}

std::uint32_t PackColor(const vx::Color& color) {
  return PackChannel(color.a) << 24 | PackChannel(color.r) << 16 | PackChannel(color.g) << 8 | PackChannel(color.b);
}

vx::Color UnpackColor(std::uint32_t packed) {
  return ColorFromBytes(static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                        static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 24));
}

vx::Color ColorFromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

bool CellGrid::Contains(std::int32_t column, std::int32_t row) const {
  return column >= 0 && row >= 0 && column < columns && row < rows;
}

Cell* CellGrid::CellAt(std::int32_t column, std::int32_t row) {
  return const_cast<Cell*>(static_cast<const CellGrid*>(this)->CellAt(column, row));
}

const Cell* CellGrid::CellAt(std::int32_t column, std::int32_t row) const {
  // A grid that has not been fitted has 160 x 50 bounds but no cells, so the bounds test alone is
  // not enough.
  if (cells.empty() || !Contains(column, row)) return nullptr;
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column;
  // Fit keeps cells at rows x columns.
  assert(index < cells.size());
  return &cells[index];
}

CellPoint CellGrid::PixelToCell(vx::Point point) const {
  // Floor, not truncation, puts a point just left of the origin in column -1 instead of column 0.
  return {static_cast<std::int32_t>(std::floor((point.x - originX) / cellWidth)),
          static_cast<std::int32_t>(std::floor((point.y - originY) / cellHeight))};
}

float CellGrid::Fit(std::int32_t pixelWidth, std::int32_t pixelHeight, TextSize textSize, float dpiScale) {
  const std::int32_t w = std::max(pixelWidth, 1);
  const std::int32_t h = std::max(pixelHeight, 1);
  const bool asked = textSize == TextSize::Large;
  cellWidth = 9.0f;
  std::int32_t p = 1;
  if (look == Look::Modern) {
    cellHeight = 19.8f;
    // Start from the width that gives 160 columns, then shrink until 50 rows fit: 1920 x 1080
    // starts at 12 and ends at 9.
    std::int32_t s0 = std::max(w / 160, 1);
    while (s0 > 1 && ModernRowsFitting(h, s0) < 50) --s0;
    const double d = std::max(static_cast<double>(dpiScale), 0.5);
    // The DPI scale caps the normal size: at scale 1 the cap is floor(7.75) = 7, so the 9 above
    // becomes 7.
    const auto s = std::max<std::int32_t>(1, std::min<std::int32_t>(s0, static_cast<std::int32_t>(std::floor(d * 7.5 + 0.25))));
    // Large text is at most double the normal size and must leave 80 columns. With s = 7, w = 1920
    // and scale 1 this is min(14, 24, 9) = 9. On narrow areas c can fall to s or below, and large
    // text is refused.
    std::int32_t c = std::min({2 * s, w / 80, std::max(s + 1, static_cast<std::int32_t>(std::floor(d * 9.0 + 0.25)))});
    while (c > s && ModernRowsFitting(h, c) < 25) --c;
    largeTextPossible = c > s;
    largeText = asked && c > s;
    p = largeText ? c : s;
    const double rowPixels = p * 2.2;
    cellPixelWidth = p;
    rowPixelHeight = static_cast<float>(rowPixels);
    cellPixelHeight = static_cast<std::int32_t>(std::lround(rowPixels));
    fontPixelMultiple = 0;
    nineWide = false;
    columns = std::max(1, w / p);
    rows = std::max(1, ModernRowsFitting(h, p));
    const auto usedHeight = static_cast<std::int32_t>(std::lround(rowPixels * rows));
    // Margins are found in whole device pixels, then turned into grid units by 9 / p, the inverse
    // of the returned scale.
    originX = static_cast<float>(CentringMargin(w, p)) * 9.0f / static_cast<float>(p);
    originY = static_cast<float>((h - usedHeight) / 2) * 9.0f / static_cast<float>(p);
    shapes.clear();
  } else {
    cellHeight = 18.0f;
    ClassicCells size = BaseClassicCells(w, h, nineWideFontAvailable);
    ClassicCells large;
    // Worked out even when normal text is asked for, since largeTextPossible reports it either
    // way.
    largeTextPossible = LargeClassicCells(w, h, nineWideFontAvailable, size.k, &large);
    largeText = asked && largeTextPossible;
    if (largeText) size = large;
    // A scaled width may no longer be a whole number of font pixels: 9 x 1.5 rounds to 14 and sets
    // k to 0, while 9 x 2 = 18 gives k = 2.
    if (sizeFactor > 0 && sizeFactor != 1.0f) {
      size.p = std::max(1, static_cast<std::int32_t>(std::lroundf(static_cast<float>(size.p) * sizeFactor)));
      const std::int32_t font = size.nineWide ? 9 : 8;
      size.k = size.p % font == 0 ? size.p / font : 0;
    }
    p = size.p;
    nineWide = size.nineWide;
    cellPixelWidth = p;
    cellPixelHeight = 2 * p;
    rowPixelHeight = static_cast<float>(2 * p);
    fontPixelMultiple = size.k;
    columns = std::max(1, w / p);
    rows = std::max(1, h / (2 * p));
    originX = static_cast<float>(CentringMargin(w, p)) * 9.0f / static_cast<float>(p);
    originY = static_cast<float>((h - rows * 2 * p) / 2) * 9.0f / static_cast<float>(p);
  }
  // The size must equal columns x rows, because CellAt indexes by them.
  cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
  dirty = false;
  return static_cast<float>(p) / 9.0f;
}

void CellGrid::Clear() {
  std::fill(cells.begin(), cells.end(), Cell{});
  dirty = false;
  statusHint.clear();
  shapes.clear();
}

float CellGrid::RowTop(std::int32_t row) const {
  if (look != Look::Modern) return originY + static_cast<float>(row) * cellHeight;
  // round() rounds halves away from zero, as the pixel arithmetic requires.
  const double pixels = std::round(static_cast<double>(rowPixelHeight) * row);
  // With 7-pixel cells a row is 15.4 pixels, so rows 1, 2 and 3 start at 15, 31 and 46 before
  // conversion to grid units.
  return static_cast<float>(originY + pixels * 9.0 / cellPixelWidth);
}

vx::Rect CellGrid::CellRectToPixels(const CellRect& rect) const {
  vx::Rect r;
  r.x = originX + static_cast<float>(rect.x) * cellWidth;
  r.width = static_cast<float>(rect.width) * cellWidth;
  if (look == Look::Modern) {
    r.y = RowTop(rect.y);
    // Subtracting two snapped tops makes stacked rectangles meet exactly, though equal row counts
    // can differ by a pixel in height.
    r.height = RowTop(rect.y + rect.height) - r.y;
  } else {
    r.y = originY + static_cast<float>(rect.y) * cellHeight;
    r.height = static_cast<float>(rect.height) * cellHeight;
  }
  return r;
}

}  // namespace Vesk
