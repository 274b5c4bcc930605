// Rasterising the grid: the entry point for both looks, the classic look's
// three passes (merged background runs, shade tiles and drawn glyphs, text
// runs and underlines) and the text runs both looks share.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <string>
#include <vector>

#include "game/textmode/font_pixel.h"
#include "game/textmode/image_cache.h"
#include "game/textmode/painter.h"
#include "game/textmode/raster_cells.h"
#include "game/textmode/text.h"
#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

// Paints a character grid through the renderer or, while the renderer probes, compares the grid
// with what the same pass held before and reports the difference as damage. Render chooses between
// the two and between the looks; the classic look goes over all rows once per RasterPass. The
// probe keeps copies of a frame's passes, and RenderKept replays them in that frame, matched by
// call order. A pass with something to draw ends in EndRenderPass, which clears Touched and dirty,
// so whatever reads those must run before it.
std::int32_t WholeFontPixel(float fontPixel) {
  return std::max(1, static_cast<std::int32_t>(std::lroundf(fontPixel)));
}

}  // namespace

// Probing is tested before dirty because a pass with nothing to draw still has to take its number
// in the frame and be compared with the kept one. Drawing clears dirty at its end, so a repeated
// call does nothing until the grid is dirty again.
void Painter::Render() {
  if (renderer != nullptr && renderer->Probing()) {
    ComparePainted();
    return;
  }
  if (!grid->dirty) return;
  assert(renderer != nullptr && "rendering needs the window's renderer");
  if (grid->look == Look::Modern) {
    RasterModern();
    return;
  }
  std::vector<bool> reaches(static_cast<std::size_t>(std::max(grid->rows, 0)));
  for (std::int32_t row = 0; row < grid->rows; ++row) reaches[static_cast<std::size_t>(row)] = RowReachesFrame(row);
  // The pass is the outer loop, so all backgrounds are down before the first glyph. With rows
  // outermost, a row's background would cover ink reaching down from the row above.
  for (const RasterPass pass : {RasterPass::Backgrounds, RasterPass::Glyphs, RasterPass::Text}) {
    for (std::int32_t row = 0; row < grid->rows; ++row) {
      if (reaches[static_cast<std::size_t>(row)]) RasterClassicRow(row, pass);
    }
  }
  EndRenderPass();
}

// Tests a band one row taller at top and bottom and one cell wider at each side, so ink
// overhanging its cells still gets the row drawn. Row 5 tests from RowTop(4) to RowTop(7).
bool Painter::RowReachesFrame(std::int32_t row) const {
  const float top = grid->RowTop(row - 1);
  const float bottom = grid->RowTop(row + 2);
  return renderer->ReachesFrameRegion({grid->originX - grid->cellWidth, top,
                                       static_cast<float>(grid->columns + 2) * grid->cellWidth, bottom - top});
}

// Two cells of margin each way cover shadow and border, as in ComparePainted's whole-grid damage.
bool Painter::ShapeReachesFrame(const PanelShape& shape) const {
  const float x = 2 * grid->cellWidth;
  const float y = 2 * grid->cellHeight;
  return renderer->ReachesFrameRegion({shape.x - x, shape.y - y, shape.width + 2 * x, shape.height + 2 * y});
}

// Replays what the probe recorded: the nth call in a frame takes the nth pass ComparePainted kept
// in that frame. Calls must therefore follow the order of the probed Render calls, and a call that
// finds nothing to replay still uses up its number. The grid's current cells and shapes are
// overwritten.
void Painter::RenderKept() {
  if (renderer == nullptr) return;
  if (grid->keptFrame != renderer->FramesBegun()) {
    grid->keptFrame = renderer->FramesBegun();
    grid->keptPasses = 0;
  }
  const std::size_t pass = grid->keptPasses++;
  // Only the passes the probe of this very frame kept.
  if (grid->paintedFrame != renderer->FramesBegun() || pass >= grid->paintedPasses ||
      pass >= grid->painted.size()) {
    return;
  }
  const PaintedLayer& kept = grid->painted[pass];
  if (kept.cells.size() != grid->cells.size()) return;  // the pass wrote nothing
  grid->cells.assign(kept.cells.begin(), kept.cells.end());
  grid->shapes.assign(kept.shapes.begin(), kept.shapes.end());
  // The probe left the grid clean, and Render returns early on a clean grid. The kept cells still
  // have their Touched flags, having been copied before the clearing.
  grid->dirty = true;
  Render();
}

// Code points and colours stay in the cells, but without Touched the rasterisers skip them until
// they are marked again. The modern look also drops its shapes, so those must be added anew for
// the next paint.
void Painter::EndRenderPass() {
  if (grid->look == Look::Modern) {
    for (Cell& cell : grid->cells) cell.flags &= static_cast<std::uint16_t>(~kPerPaintFlags);
    grid->shapes.clear();
  } else {
    for (Cell& cell : grid->cells) cell.flags &= static_cast<std::uint16_t>(~CellFlag::Touched);
  }
  grid->dirty = false;
}

namespace {

// A frame renders its grid a few times (below and above other drawing);
// more passes than this are not kept and damage the whole grid.
constexpr std::size_t kMaxPaintedPasses = 16;

// Cells compare byte for byte: no padding.
static_assert(std::has_unique_object_representations_v<Cell>);

// A field added to Cell must be added here too. Otherwise the memcmp in ComparePainted sees the
// row differ, no cell in it is found, and the change goes undamaged.
bool SameCell(const Cell& a, const Cell& b) {
  return a.codePoint == b.codePoint && a.foreground == b.foreground && a.background == b.background &&
         a.flags == b.flags && a.shapeIndex == b.shapeIndex;
}

bool SameColor(const vx::Color& a, const vx::Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameShape(const PanelShape& a, const PanelShape& b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         SameColor(a.fill, b.fill) && SameColor(a.border, b.border) && SameColor(a.markColor, b.markColor) &&
         SameColor(a.headerFill, b.headerFill) && a.headerHeight == b.headerHeight && SameColor(a.under, b.under) &&
         a.radius == b.radius && a.weight == b.weight && a.shadow == b.shadow && a.direction == b.direction;
}

// The grid's placement, the renderer's transform and the fonts, as a pass
// keeps them.
PaintedLayer Placement(const CellGrid& grid, const vx::ui::Transform& t, const CellFonts& fonts) {
  PaintedLayer layer;
  layer.columns = grid.columns;
  layer.rows = grid.rows;
  layer.look = grid.look;
  layer.originX = grid.originX;
  layer.originY = grid.originY;
  layer.cellPixelWidth = grid.cellPixelWidth;
  layer.rowPixelHeight = grid.rowPixelHeight;
  layer.fontPixelMultiple = grid.fontPixelMultiple;
  layer.nineWide = grid.nineWide;
  const float transform[6] = {t.m11, t.m12, t.m21, t.m22, t.dx, t.dy};
  std::copy(std::begin(transform), std::end(transform), std::begin(layer.transform));
  layer.fonts[0] = fonts.textFont;
  layer.fonts[1] = fonts.eightWideFont;
  layer.fonts[2] = fonts.nineWideFont;
  return layer;
}

// A difference in any of these moves or restyles the whole grid even if its cells are equal, so
// ComparePainted then damages everything without looking at cells.
bool SamePlacement(const PaintedLayer& a, const PaintedLayer& b) {
  return a.columns == b.columns && a.rows == b.rows && a.look == b.look && a.originX == b.originX &&
         a.originY == b.originY && a.cellPixelWidth == b.cellPixelWidth && a.rowPixelHeight == b.rowPixelHeight &&
         a.fontPixelMultiple == b.fontPixelMultiple && a.nineWide == b.nineWide &&
         std::equal(std::begin(a.transform), std::end(a.transform), std::begin(b.transform)) &&
         std::equal(std::begin(a.fonts), std::end(a.fonts), std::begin(b.fonts));
}

}  // namespace

// Stands in for drawing during the probe: reports how this pass differs from the kept one of the
// same number, then stores it in that place, for RenderKept in this frame and for the next
// comparison. The counter restarts when the frame number changes.
void Painter::ComparePainted() {
  if (grid->paintedFrame != renderer->FramesBegun()) {
    grid->paintedFrame = renderer->FramesBegun();
    grid->paintedPasses = 0;
  }
  const std::size_t pass = grid->paintedPasses++;
  // Beyond the grid by two cells each way: shape shadows and borders.
  const CellRect everything{-2, -2, grid->columns + 4, grid->rows + 4};
  if (pass >= kMaxPaintedPasses) {
    renderer->AddProbeDamage(CellRectToPixels(everything));
    EndRenderPass();
    return;
  }
  // The resize may move the layers in memory, so the reference is taken after it.
  if (grid->painted.size() <= pass) grid->painted.resize(pass + 1);
  PaintedLayer& kept = grid->painted[pass];
  PaintedLayer now = Placement(*grid, renderer->CurrentTransform(), *fonts);
  // A pass that draws nothing keeps no cells.
  const bool drawn = grid->dirty;
  // An undrawn pass is kept with empty vectors. If the pass drew before and is empty now, the
  // sizes differ and the whole grid is damaged, which gets the old picture removed; empty both
  // times reports nothing. Equal sizes also keep the comparisons below within the kept vectors.
  const bool comparable = SamePlacement(kept, now) && kept.cells.size() == (drawn ? grid->cells.size() : 0) &&
                          kept.shapes.size() == (drawn ? grid->shapes.size() : 0);
  if (!comparable) {
    renderer->AddProbeDamage(CellRectToPixels(everything));
  } else if (drawn) {
    if (!std::equal(grid->shapes.begin(), grid->shapes.end(), kept.shapes.begin(), SameShape)) {
      renderer->AddProbeDamage(CellRectToPixels(everything));
    } else {
      // Starts inside out, so the first differing cell sets all sides and right stays -1 if there
      // is none. Differences at column 3, row 2 and column 7, row 4 give the rectangle {3, 2, 5,
      // 3}.
      std::int32_t left = grid->columns, top = grid->rows, right = -1, bottom = -1;
      for (std::int32_t row = 0; row < grid->rows; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid->columns);
        // Most rows match whole; a row compares byte for byte first.
        if (std::memcmp(&grid->cells[start], &kept.cells[start], sizeof(Cell) * grid->columns) == 0) continue;
        for (std::int32_t column = 0; column < grid->columns; ++column) {
          if (SameCell(grid->cells[start + column], kept.cells[start + column])) continue;
          left = std::min(left, column);
          right = std::max(right, column);
          top = std::min(top, row);
          bottom = row;
        }
      }
      if (right >= 0) renderer->AddProbeDamage(CellRectToPixels({left, top, right - left + 1, bottom - top + 1}));
    }
  }
  // The kept buffers are reused.
  now.cells.swap(kept.cells);
  now.shapes.swap(kept.shapes);
  // Clearing keeps the capacity, so the copies below need no new memory unless the grid has grown.
  now.cells.clear();
  now.shapes.clear();
  if (drawn) {
    now.cells.assign(grid->cells.begin(), grid->cells.end());
    now.shapes.assign(grid->shapes.begin(), grid->shapes.end());
  }
  kept = std::move(now);
  // Must follow the copying: it strips the Touched flags, and in the modern look the shapes,
  // without which RenderKept would have nothing to draw.
  if (drawn) EndRenderPass();
}

// Draws one layer of one row, in cells of 9 by 18 grid units. A cell is p device pixels wide and 2
// * p high, and u is one such pixel in grid units: p = 12 gives u = 0.75 and a row of 24 pixels.
void Painter::RasterClassicRow(std::int32_t row, RasterPass pass) {
  const float y0 = static_cast<float>(row) * 18.0f + grid->originY;
  auto x = [&](std::int32_t column) { return static_cast<float>(column) * 9.0f + grid->originX; };
  const std::int32_t p = grid->cellPixelWidth;
  const float u = 9.0f / static_cast<float>(p);
  const float fontPixel = ClassicFontPixel(*grid);
  const std::int32_t fp = WholeFontPixel(fontPixel);

  if (pass == RasterPass::Backgrounds) {
    for (std::int32_t c = 0; c < grid->columns;) {
      const Cell* cell = grid->CellAt(c, row);
      if (!IsTouched(cell)) {
        ++c;
        continue;
      }
      std::int32_t end = c + 1;
      while (end < grid->columns) {
        const Cell* next = grid->CellAt(end, row);
        if (!IsTouched(next) || next->background != cell->background) break;
        ++end;
      }
      renderer->FillRect({x(c), y0, 9.0f * static_cast<float>(end - c), 18.0f}, UnpackColor(cell->background));
      c = end;
    }
    return;
  }

  if (pass == RasterPass::Glyphs) {
    RendererRectSink sink(*renderer);
    for (std::int32_t c = 0; c < grid->columns;) {
      const Cell* cell = grid->CellAt(c, row);
      if (!IsTouched(cell)) {
        ++c;
        continue;
      }
      if (IsShade(cell->codePoint)) {
        std::int32_t last = c;
        while (last + 1 < grid->columns) {
          const Cell* next = grid->CellAt(last + 1, row);
          // The tile is made for one character and one pair of colours, so all three must agree
          // for cells to share a run.
          if (!IsTouched(next) || next->codePoint != cell->codePoint || next->foreground != cell->foreground ||
              next->background != cell->background) {
            break;
          }
          ++last;
        }
        DrawClassicShadeRun(row, c, last, *cell);
        c = last + 1;
        continue;
      }
      const GlyphPen pen{sink, x(c), y0, u, UnpackColor(cell->foreground)};
      Arms arms;
      if (FindArms(cell->codePoint, &arms)) {
        DrawBoxGlyph(p, 2 * p, fontPixel, arms, pen);
      } else if (IsBlockElement(cell->codePoint)) {
        DrawBlockGlyph(p, 2 * p, cell->codePoint, pen);
      }
      ++c;
    }
    return;
  }

  DrawTextRuns(row);
  for (std::int32_t c = 0; c < grid->columns; ++c) {
    const Cell* cell = grid->CellAt(c, row);
    // Strong blanks are underlined too, unlike in the modern look. With p = 12 and fp = 1 the line
    // starts 23 pixels down, at y0 + 17.25, and its height of 0.75 ends it exactly at the row's
    // edge.
    if (!IsTouched(cell) || (cell->flags & CellFlag::Strong) == 0) continue;
    // The cell's bottom row of font pixels.
    renderer->FillRect({x(c), y0 + static_cast<float>(2 * p - fp) * u, 9.0f, static_cast<float>(fp) * u},
                       UnpackColor(cell->foreground));
  }
}

// Covers the run with copies of one cached tile, cut at the run's edges. Without an image cache or
// its renderer the cells keep the plain background of the first pass.
void Painter::DrawClassicShadeRun(std::int32_t row, std::int32_t first, std::int32_t last, const Cell& cell) {
  if (images == nullptr || images->renderer == nullptr) return;
  ImageSink& sink = *images->renderer;
  const std::int32_t p = grid->cellPixelWidth;
  const float u = 9.0f / static_cast<float>(p);
  const std::int32_t fp = WholeFontPixel(ClassicFontPixel(*grid));
  const ShadeImage& tile = images->ShadePattern(sink, cell.codePoint, cell.foreground, cell.background, fp);
  // The size test also keeps the remainders below from dividing by zero.
  if (tile.image == 0 || tile.width < 1 || tile.height < 1) return;
  // The run's device pixels from the grid origin; tiles sit on a lattice
  // anchored there, so the pattern runs on across cells, runs and rows.
  const std::int32_t runLeft = first * p;
  const std::int32_t runRight = (last + 1) * p;
  const std::int32_t runTop = row * 2 * p;
  const std::int32_t runBottom = runTop + 2 * p;
  // Starts on the lattice line at or before the run's edge. With p = 12, cells 3 and 4 span pixels
  // 36 to 60; a tile 8 pixels wide starts at 32, so its first piece covers 36 to 40 and is taken
  // from x = 4 of the tile.
  for (std::int32_t ty = runTop - runTop % tile.height; ty < runBottom; ty += tile.height) {
    for (std::int32_t tx = runLeft - runLeft % tile.width; tx < runRight; tx += tile.width) {
      const std::int32_t left = std::max(tx, runLeft);
      const std::int32_t top = std::max(ty, runTop);
      const std::int32_t right = std::min(tx + tile.width, runRight);
      const std::int32_t bottom = std::min(ty + tile.height, runBottom);
      if (right <= left || bottom <= top) continue;
      const auto fl = [](std::int32_t v) { return static_cast<float>(v); };
      const vx::Rect destination{grid->originX + fl(left) * u, grid->originY + fl(top) * u, fl(right - left) * u,
                                 fl(bottom - top) * u};
      const vx::Rect source{fl(left - tx), fl(top - ty), fl(right - left), fl(bottom - top)};
      sink.DrawImageRegion(tile.image, destination, &source, 1.0f, ImageSampling::NearestNeighbour);
    }
  }
}

// Cuts the row into runs that one DrawText call can render with one colour and style. Cells drawn
// as shapes or tiles end a run, because the glyph pass has already painted them.
void Painter::DrawTextRuns(std::int32_t row) {
  const bool modern = grid->look == Look::Modern;
  const float top = modern ? grid->RowTop(row) : static_cast<float>(row) * 18.0f + grid->originY;
  const float height = modern ? RowHeight(row) : 18.0f;
  const float left = grid->originX;
  const float width = modern ? grid->cellWidth : 9.0f;
  for (std::int32_t c = 0; c < grid->columns;) {
    const Cell* first = grid->CellAt(c, row);
    if (!IsTouched(first) || IsBlank(first->codePoint) || IsDrawnGlyph(first->codePoint, grid->look)) {
      ++c;
      continue;
    }
    const std::uint16_t bar = first->flags & CellFlag::BarText;
    const bool own = (first->flags & CellFlag::OwnGlyph) != 0;
    std::int32_t last = c;
    // Blanks are passed over without moving last, so they join a run only when text follows, and
    // their colour does not matter. For "AB  C  " in one colour last becomes 4: five cells are
    // drawn and the trailing blanks are left out. An OwnGlyph cell is a run by itself.
    for (std::int32_t n = c + 1; n < grid->columns && !own; ++n) {
      const Cell* next = grid->CellAt(n, row);
      if (!IsTouched(next) || IsDrawnGlyph(next->codePoint, grid->look)) break;
      if ((next->flags & CellFlag::OwnGlyph) != 0) break;
      if (IsBlank(next->codePoint)) continue;
      if (next->foreground != first->foreground) break;
      if (modern && (next->flags & CellFlag::BarText) != bar) break;
      last = n;
    }
    vx::ui::Renderer::TextStyle style{.literal = vx::ui::Renderer::Literal::Yes};
    if (modern) {
      style.size = 15.0f;
      style.font = fonts->textFont;
      style.bold = bar != 0 ? vx::ui::FontBold::Yes : vx::ui::FontBold::No;
      style.valign = 1;
    } else {
      style.size = grid->nineWide ? 16.0f : 18.0f;
      style.font = static_cast<vx::ui::FontId>(grid->nineWide ? fonts->nineWideFont : fonts->eightWideFont);
    }
    const float x = left + static_cast<float>(c) * width;
    if (style.bold == vx::ui::FontBold::Yes) {
      // The bold face runs wider than the cells: drawn as one run, it would
      // drift off the grid and lose its last glyph at the box's edge. Each
      // glyph gets its own cell instead.
      for (std::int32_t i = c; i <= last; ++i) {
        const std::uint32_t codePoint = grid->CellAt(i, row)->codePoint;
        if (IsBlank(codePoint)) continue;
        std::wstring glyph;
        AppendUtf16(glyph, codePoint);
        renderer->DrawText(glyph, {x + static_cast<float>(i - c) * width, top, width, height},
                           UnpackColor(first->foreground), style);
      }
    } else {
      std::wstring text;
      for (std::int32_t i = c; i <= last; ++i) AppendUtf16(text, grid->CellAt(i, row)->codePoint);
      const float count = static_cast<float>(last - c + 1);
      renderer->DrawText(text, {x, top, count * width, height}, UnpackColor(first->foreground), style);
    }
    c = last + 1;
  }
}

}  // namespace Vesk
