// The character-cell surface of the text-mode painter: cells, their flag bits,
// cell styles and rectangles, the modern look's panel shapes, packed colours,
// and the grid with its bounds test, cell lookup and cell-to-grid-unit mapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "game/textmode/look.h"

namespace Vesk {

// Bits of Cell::flags.
struct CellFlag {
  static constexpr std::uint16_t Touched = 0x001;      // written since the last Render
  static constexpr std::uint16_t Strong = 0x002;       // strong text, shown underlined
  static constexpr std::uint16_t Painted = 0x004;      // written since the last Clear
  static constexpr std::uint16_t BarText = 0x008;      // modern: bar text, drawn bold
  static constexpr std::uint16_t BoxLeft = 0x010;      // modern: left edge of a box
  static constexpr std::uint16_t BoxRight = 0x020;     // modern: right edge
  static constexpr std::uint16_t BoxTop = 0x040;       // modern: top edge
  static constexpr std::uint16_t BoxBottom = 0x080;    // modern: bottom edge
  static constexpr std::uint16_t OnPanelFill = 0x100;  // modern: the panel below gives the background
  static constexpr std::uint16_t OwnGlyph = 0x200;     // drawn on its own, apart from the text beside it
  static constexpr std::uint16_t BoxBits = 0x0F0;
};

// One cell. Colours are packed 0xAARRGGBB. In the modern look shapeIndex is
// the box's shape index for a cell with a box bit, else the layer stamp (the
// number of shapes when the cell was last written).
struct Cell {
  std::uint32_t codePoint = U' ';
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  std::uint16_t flags = 0;
  std::uint16_t shapeIndex = 0;
};

struct CellStyle {
  vx::Color foreground;
  vx::Color background;
  bool strong = false;  // shown underlined
};

// A rectangle in cells; it may lie partly or wholly outside a grid.
struct CellRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// {x + dx, y + dy, width - 2dx, height - 2dy}.
CellRect InsetRect(const CellRect& rect, std::int32_t dx, std::int32_t dy);

// A column and row pair; either may lie outside the grid.
struct CellPoint {
  std::int32_t column = 0;
  std::int32_t row = 0;
};

// True when the cell lies inside the rectangle (never for an empty one).
bool CellInRect(const CellRect& rect, CellPoint cell);

enum class PanelShapeKind : std::uint8_t { Box = 0, Panel = 1, Tick = 2, Disc = 3, Arrow = 4, Ring = 5, Cross = 6 };

// One modern-look shape; bounds in grid units, radius and weight in device
// pixels. Fields a kind does not use stay zero.
struct PanelShape {
  PanelShapeKind kind = PanelShapeKind::Box;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  vx::Color fill;
  vx::Color border;
  vx::Color markColor;
  vx::Color headerFill;
  float headerHeight = 0;
  vx::Color under;
  float radius = 0;
  float weight = 0;
  bool shadow = false;
  std::uint8_t direction = 0;  // Arrow: 0 up, 1 down, 2 left, 3 right
};

// 0xAARRGGBB, each channel lroundf(c x 255) after clamping c to 0..1 (NaN as 0).
std::uint32_t PackColor(const vx::Color& color);
// Each channel of a packed colour divided by 255.
vx::Color UnpackColor(std::uint32_t packed);
// A colour from four bytes, each divided by 255.
vx::Color ColorFromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// What one rasterising pass of a frame drew: its cells and shapes and what
// places them, kept so that the same pass of the next frame can tell what
// changed without drawing.
struct PaintedLayer {
  std::vector<Cell> cells;
  std::vector<PanelShape> shapes;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  Look look = Look::Classic;
  float originX = 0;
  float originY = 0;
  std::int32_t cellPixelWidth = 0;
  float rowPixelHeight = 0;
  std::int32_t fontPixelMultiple = 0;
  bool nineWide = false;
  float transform[6] = {};  // the renderer's transform while it drew
  std::uint32_t fonts[3] = {};
};

// The text size Fit is asked for; large text is granted only when it fits.
enum class TextSize : std::uint8_t { Normal, Large };

struct CellGrid {
  std::int32_t columns = 160;
  std::int32_t rows = 50;
  float originX = 0;
  float originY = 0;
  Look look = Look::Classic;
  float cellWidth = 9.0f;
  float cellHeight = 18.0f;
  std::int32_t cellPixelWidth = 9;
  std::int32_t cellPixelHeight = 18;
  float rowPixelHeight = 18.0f;
  std::int32_t fontPixelMultiple = 1;
  bool nineWide = true;
  bool nineWideFontAvailable = true;
  bool largeText = false;
  bool largeTextPossible = false;
  float sizeFactor = 1.0f;
  bool dirty = false;
  std::string statusHint;  // UTF-8
  std::vector<PanelShape> shapes;
  std::vector<Cell> cells;  // rows x columns, row-major
  // The rasterising passes of the last frame, in order, and the renderer's
  // frame number they belong to; see Painter::Render.
  std::vector<PaintedLayer> painted;
  std::uint64_t paintedFrame = 0;
  std::size_t paintedPasses = 0;
  // The passes of this frame drawn again from `painted` (Painter::RenderKept).
  std::uint64_t keptFrame = 0;
  std::size_t keptPasses = 0;

  // Sizes the grid in its look for an area of device pixels (below 1 counts
  // as 1), resets every cell and returns the device pixels per grid unit.
  // The DPI scale matters only in the modern look.
  float Fit(std::int32_t pixelWidth, std::int32_t pixelHeight, TextSize textSize, float dpiScale);
  // The cell, or null outside the grid or while `cells` is empty.
  Cell* CellAt(std::int32_t column, std::int32_t row);
  const Cell* CellAt(std::int32_t column, std::int32_t row) const;
  // The bounds test of CellAt without the cells.
  bool Contains(std::int32_t column, std::int32_t row) const;
  // The cell under a point in grid units, floored, not clamped.
  CellPoint PixelToCell(vx::Point point) const;
  // Every cell blank and unflagged, not dirty, hint and shapes emptied;
  // sizes, metrics and capacities stay.
  void Clear();
  // Top of a row in grid units; the modern look snaps it to a whole device
  // pixel. Rows outside the grid extrapolate.
  float RowTop(std::int32_t row) const;
  // A cell rectangle in grid units.
  vx::Rect CellRectToPixels(const CellRect& rect) const;
};

}  // namespace Vesk
