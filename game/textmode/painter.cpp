// The painter's cell operations: the flag and layer-stamp rules of a cell
// write, rectangles, panel shapes and the small geometric helpers.
#include "game/textmode/painter.h"

#include <algorithm>
#include <cmath>

#include "game/textmode/theme.h"
#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

// Writes cells into a shared grid and appends panel shapes beside them, without drawing anything
// itself. PutCell, FillRect and the modern Restyle go through PutPackedCell, which decides the
// flags that survive and stamps a cell with the number of shapes appended so far, so the order of
// cell writes and AddShape calls matters. The caret functions work from the clock alone, and
// CellKeeper tells a frame whether it can skip its cell writes.
constexpr std::uint16_t kPlainWriteFlags = CellFlag::Touched | CellFlag::Painted;
constexpr std::uint16_t kStrongWriteFlags = kPlainWriteFlags | CellFlag::Strong;
constexpr std::uint16_t kKeptOnSameBackground = CellFlag::BoxBits | CellFlag::OnPanelFill;
// The count is capped before it is narrowed to 16 bits: 70000 shapes give stamp 65535, where a
// bare cast would wrap to 4464.
constexpr std::uint16_t kMaxLayerStamp = 65535;

// Calls fn(column, row) for every cell of rect, row by row.
template <typename Fn>
void ForEachCell(const CellRect& rect, Fn fn) {
  // A width or height of zero or less makes no calls. Positions are not clipped to the grid, so
  // each callback has to test the cell pointer.
  for (std::int32_t row = rect.y; row < rect.y + rect.height; ++row) {
    for (std::int32_t column = rect.x; column < rect.x + rect.width; ++column) fn(column, row);
  }
}

}  // namespace

Painter::Painter(vx::ui::Renderer* renderer_, const CellFonts* fonts_, const Theme* theme_, CellImageCache* images_,
                 CellGrid* grid_, CellRect area_, float cellScale_, double clock_, bool motion_, bool crt_)
    : renderer(renderer_),
      fonts(fonts_),
      theme(theme_),
      images(images_),
      grid(grid_),
      area(area_),
      cellScale(cellScale_),
      clock(clock_),
      motion(motion_),
      crt(crt_) {}

// In the modern look the old flags and background decide what is kept, so both are read before
// they are overwritten. The classic look replaces the flags outright. OwnGlyph is lost in either
// look, so MarkOwnGlyphs has to follow the write.
void Painter::PutPackedCell(Cell& cell, std::uint32_t codePoint, std::uint32_t foreground, std::uint32_t background,
                            bool strong) {
  const std::uint16_t base = strong ? kStrongWriteFlags : kPlainWriteFlags;
  cell.codePoint = codePoint;
  cell.foreground = foreground;
  if (grid->look == Look::Modern) {
    const std::uint16_t old = cell.flags;
    // Box bits always survive a write; OnPanelFill only while the background
    // stays; BarText never.
    const std::uint16_t kept = old & (cell.background == background ? kKeptOnSameBackground : CellFlag::BoxBits);
    // A cell that is part of a box keeps its earlier stamp: written after one shape and again
    // after three, it stays at 1, while a cell without box bits moves to 3.
    if ((old & CellFlag::BoxBits) == 0) {
      cell.shapeIndex = static_cast<std::uint16_t>(std::min<std::size_t>(grid->shapes.size(), kMaxLayerStamp));
    }
    cell.flags = static_cast<std::uint16_t>(base | kept);
  } else {
    cell.flags = base;
  }
  cell.background = background;
  grid->dirty = true;
}

void Painter::PutCell(std::int32_t column, std::int32_t row, std::uint32_t codePoint, const CellStyle& style) {
  Cell* cell = grid->CellAt(column, row);
  if (cell == nullptr) return;
  PutPackedCell(*cell, codePoint, PackColor(style.foreground), PackColor(style.background), style.strong);
}

// Colours are packed once, before the loop, as they are the same for the whole rectangle.
void Painter::FillRect(const CellRect& rect, const CellStyle& style, std::uint32_t codePoint) {
  const bool modern = grid->look == Look::Modern;
  const std::uint32_t foreground = PackColor(style.foreground);
  const std::uint32_t background = PackColor(style.background);
  ForEachCell(rect, [&](std::int32_t column, std::int32_t row) {
    Cell* cell = grid->CellAt(column, row);
    if (cell == nullptr) return;
    // The cell leaves any box or panel it belonged to and takes a fresh stamp.
    if (modern) cell->flags &= static_cast<std::uint16_t>(~kKeptOnSameBackground);
    PutPackedCell(*cell, codePoint, foreground, background, style.strong);
  });
}

void Painter::MarkOwnGlyphs(const CellRect& rect) {
  ForEachCell(rect, [&](std::int32_t column, std::int32_t row) {
    if (Cell* cell = grid->CellAt(column, row)) cell->flags |= CellFlag::OwnGlyph;
  });
}

void Painter::Restyle(const CellRect& rect, const CellStyle& style) {
  const std::uint32_t foreground = PackColor(style.foreground);
  const std::uint32_t background = PackColor(style.background);
  const bool modern = grid->look == Look::Modern;
  ForEachCell(rect, [&](std::int32_t column, std::int32_t row) {
    Cell* cell = grid->CellAt(column, row);
    if (cell == nullptr) return;
    // Going through PutPackedCell lets box bits and their stamp survive a recolouring; OnPanelFill
    // goes if the background changes.
    if (modern) {
      PutPackedCell(*cell, cell->codePoint, foreground, background, style.strong);
    } else {
      cell->foreground = foreground;
      cell->background = background;
      cell->flags = style.strong ? kStrongWriteFlags : kPlainWriteFlags;
      grid->dirty = true;
    }
  });
}

void Painter::ClearArea(const CellRect& rect, Shading shading) {
  const bool shade = shading == Shading::Shaded && grid->look != Look::Modern;
  FillRect(rect, theme->screen, shade ? U'\u2591' : U' ');
}

void Painter::MarkBarCells(const CellRect& rect) {
  if (grid->look != Look::Modern) return;
  ForEachCell(rect, [&](std::int32_t column, std::int32_t row) {
    if (Cell* cell = grid->CellAt(column, row)) cell->flags |= CellFlag::BarText;
  });
}

void Painter::SetStatusHint(std::string_view text) { grid->statusHint.assign(text); }

namespace {
// Half of the 0.534 used as the full period in the two functions below; the values have to change
// together.
constexpr double kCaretHalfPeriod = 0.267;
}  // namespace

bool CaretVisibleAt(double clock, bool motion) { return !motion || std::fmod(clock, 0.534) < kCaretHalfPeriod; }

double NextCaretEdgeIn(double clock) {
  // The phase CaretVisibleAt compares, and where it next crosses.
  const double phase = std::fmod(clock, 0.534);
  // At clock 1.0 the phase is 0.466, so the caret is dark and the next edge is 0.068 s away. A
  // phase of exactly 0.267 takes the second branch and gives 0.267, not 0.
  return phase < kCaretHalfPeriod ? kCaretHalfPeriod - phase : 0.534 - phase;
}

bool CellKeeper::Keep(const vx::ui::Renderer& renderer, bool lastFrameUnchanged, std::uint64_t revision) {
  // Returning here leaves the noted revision alone, so it still names the last frame that wrote
  // its cells. The written_ test stops a first frame from matching the initial revision 0.
  if (renderer.Probing() && lastFrameUnchanged && written_ && revision == revision_) return true;
  written_ = true;
  revision_ = revision;
  return false;
}

bool Painter::CaretVisible() const { return CaretVisibleAt(clock, motion); }

void Painter::AnnotatePoint(vx::Point) {}

CellRect Painter::CenteredRect(std::int32_t width, std::int32_t height) const {
  const std::int32_t w = std::min(area.width, width);
  const std::int32_t h = std::min(area.height, height);
  // With an area 80 wide and a width of 31, the surplus of 49 puts 24 columns on the left and 25
  // on the right.
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

float Painter::PixelUnit() const { return grid->cellWidth / static_cast<float>(grid->cellPixelWidth); }

vx::Rect Painter::CellRectToPixels(const CellRect& rect) const { return grid->CellRectToPixels(rect); }

std::int32_t Painter::AddShape(const PanelShape& shape) {
  grid->shapes.push_back(shape);
  grid->dirty = true;
  return static_cast<std::int32_t>(grid->shapes.size()) - 1;
}

// Fill the cells before calling this: OnPanelFill goes only to cells that already have the fill as
// background. Later writes keep the flag while that background stays.
std::int32_t Painter::AddPanelShape(const CellRect& rect, const vx::Color& fill, const vx::Color& border,
                                    float radius) {
  if (grid->look != Look::Modern || rect.width < 1 || rect.height < 1) return -1;
  // About a fifth of a cell width, in whole device pixels.
  const float inset = PixelUnit() * std::max(1.0f, std::roundf(static_cast<float>(grid->cellPixelWidth) / 5.0f));
  const vx::Rect r = CellRectToPixels(rect);
  const std::uint32_t packedFill = PackColor(fill);
  ForEachCell(rect, [&](std::int32_t column, std::int32_t row) {
    Cell* cell = grid->CellAt(column, row);
    // Compares packed colours, so fill has to pack to the same value as the style the cells were
    // written with.
    if (cell != nullptr && cell->background == packedFill) cell->flags |= CellFlag::OnPanelFill;
  });
  PanelShape shape;
  shape.kind = PanelShapeKind::Panel;
  shape.x = r.x;
  shape.y = r.y + inset;
  shape.width = r.width;
  shape.height = r.height - 2 * inset;
  shape.fill = fill;
  shape.border = border;
  shape.radius = radius;
  shape.weight = 1.0f;
  return AddShape(shape);
}

}  // namespace Vesk
