// The modern look's rasteriser: background spans in layers between the
// panel shapes, flat shade tints, mark shapes, thin box lines with rounded
// corners and box stubs, bold bar text and phrase underlines.
#include <algorithm>
#include <cmath>
#include <vector>

#include "game/textmode/painter.h"
#include "game/textmode/raster_cells.h"
#include "game/textmode/theme.h"
#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

// Draws the grid in the modern look, where cell backgrounds and panel shapes interleave and
// characters lie on top. RasterModern sorts background runs into layers by shapeIndex, paints the
// layers with one shape after each but the last, then goes over the rows for glyphs and for text.
// RasterModernRow passes box characters to DrawModernBoxLines and marks to DrawMarkGlyph, which
// reuses DrawShape, the method that also draws the panels. Positions are in grid units, while line
// weights and radii count device pixels and are multiplied by PixelUnit. EndRenderPass comes last,
// since it clears the flags and shapes these steps read.
struct BackgroundSpan {
  std::int32_t row = 0;
  std::int32_t first = 0;
  std::int32_t end = 0;  // exclusive
  std::uint32_t color = 0;
  bool inset = false;
};

// The corners of an arrow as fractions of its width and height, by direction
// (up, down, left, right).
constexpr float kArrowCorners[4][3][2] = {
    {{0.0f, 0.8f}, {1.0f, 0.8f}, {0.5f, 0.2f}},
    {{0.0f, 0.2f}, {1.0f, 0.2f}, {0.5f, 0.8f}},
    {{0.8f, 0.0f}, {0.8f, 1.0f}, {0.2f, 0.5f}},
    {{0.2f, 0.0f}, {0.2f, 1.0f}, {0.8f, 0.5f}},
};

}  // namespace

// Collects all spans before painting, because row order is not layer order: a cell in the last row
// may belong beneath a shape that a cell in the first row lies on.
void Painter::RasterModern() {
  const std::size_t shapeCount = grid->shapes.size();
  // Layer i is painted just before shape i, and the extra layer after all shapes. With two shapes,
  // an ordinary cell with index 1 lies over shape 0 and under shape 1, and one with index 2 lies
  // over both.
  std::vector<std::vector<BackgroundSpan>> layers(shapeCount + 1);
  // Spans in these selection colours get rounded corners. They are recognised by the packed colour
  // alone, so another background of exactly the same value is rounded too.
  const std::uint32_t highlights[] = {
      PackColor(theme->window.selection.background), PackColor(theme->window.selectionUnfocused.background),
      PackColor(theme->dialog.selection.background), PackColor(theme->dialog.selectionUnfocused.background)};
  // The box a cell belongs to, or -1.
  auto boxOf = [&](const Cell& cell) -> std::int64_t {
    // For a box cell shapeIndex names the box itself. An index past the list, or a shape of
    // another kind, makes the cell an ordinary background.
    if ((cell.flags & CellFlag::BoxBits) == 0 || cell.shapeIndex >= shapeCount) return -1;
    return grid->shapes[cell.shapeIndex].kind == PanelShapeKind::Box ? cell.shapeIndex : -1;
  };
  // A cell marked OnPanelFill gets no background span, so what the layers painted there stays
  // visible; it also ends a run.
  auto spanned = [](const Cell* cell) { return IsTouched(cell) && (cell->flags & CellFlag::OnPanelFill) == 0; };

  for (std::int32_t row = 0; row < grid->rows; ++row) {
    for (std::int32_t c = 0; c < grid->columns;) {
      const Cell* cell = grid->CellAt(c, row);
      if (!spanned(cell)) {
        ++c;
        continue;
      }
      const std::int64_t box = boxOf(*cell);
      std::int32_t end = c + 1;
      while (end < grid->columns) {
        const Cell* next = grid->CellAt(end, row);
        // Equal colours are not enough to merge: another shapeIndex means another layer, and box
        // cells are handled apart from ordinary ones with the same index.
        if (!spanned(next) || next->background != cell->background || next->shapeIndex != cell->shapeIndex ||
            (boxOf(*next) >= 0) != (box >= 0)) {
          break;
        }
        ++end;
      }
      if (box < 0) {
        layers[std::min<std::size_t>(cell->shapeIndex, shapeCount)].push_back({row, c, end, cell->background, false});
      } else {
        const PanelShape& shape = grid->shapes[static_cast<std::size_t>(box)];
        const auto i = static_cast<std::size_t>(box);
        // The colour beneath the box shows where its rounded outline leaves
        // the edge cells uncovered.
        if (shape.under.a > 0) layers[i].push_back({row, c, end, PackColor(shape.under), false});
        // The box itself paints its fill and header colours. Another colour goes one layer up, so
        // this box does not cover it but shape i + 1 still can.
        if (cell->background != PackColor(shape.fill) && cell->background != PackColor(shape.headerFill)) {
          layers[i + 1].push_back({row, c, end, cell->background, true});
        }
      }
      c = end;
    }
  }

  const float u = PixelUnit();
  // A fifth of the cell's width in whole pixels, at least one: 12 pixels give round(2.4) = 2,
  // taken off at the top and at the bottom.
  const float inset = std::max(std::roundf(static_cast<float>(grid->cellPixelWidth) / 5.0f), 1.0f) * u;
  const float radius = 3.0f * u;
  std::vector<bool> reaches(static_cast<std::size_t>(std::max(grid->rows, 0)));
  for (std::int32_t row = 0; row < grid->rows; ++row) reaches[static_cast<std::size_t>(row)] = RowReachesFrame(row);
  for (std::size_t layer = 0; layer <= shapeCount; ++layer) {
    for (const BackgroundSpan& span : layers[layer]) {
      if (!reaches[static_cast<std::size_t>(span.row)]) continue;
      vx::Rect r = CellRectToPixels({span.first, span.row, span.end - span.first, 1});
      const vx::Color color = UnpackColor(span.color);
      if (span.inset) {
        r.y += inset;
        r.height -= 2 * inset;
        renderer->FillRoundedRect(r, radius, color);
      } else if (std::find(std::begin(highlights), std::end(highlights), span.color) != std::end(highlights)) {
        renderer->FillRoundedRect(r, radius, color);
      } else {
        renderer->FillRect(r, color);
      }
    }
    if (layer < shapeCount && ShapeReachesFrame(grid->shapes[layer])) DrawShape(grid->shapes[layer]);
  }

  // Characters follow after all layers, so no shape covers them, whatever its index.
  for (const RasterPass pass : {RasterPass::Glyphs, RasterPass::Text}) {
    for (std::int32_t row = 0; row < grid->rows; ++row) {
      if (reaches[static_cast<std::size_t>(row)]) RasterModernRow(row, pass);
    }
  }
  EndRenderPass();
}

void Painter::RasterModernRow(std::int32_t row, RasterPass pass) {
  const float u = PixelUnit();
  const std::int32_t p = grid->cellPixelWidth;
  const float top = grid->RowTop(row);
  const float h = RowHeight(row);
  const std::int32_t rowPx = std::max(1, static_cast<std::int32_t>(std::lroundf(h / u)));
  auto x = [&](std::int32_t column) { return grid->originX + static_cast<float>(column) * grid->cellWidth; };

  if (pass == RasterPass::Glyphs) {
    RendererRectSink sink(*renderer);
    for (std::int32_t c = 0; c < grid->columns; ++c) {
      const Cell* cell = grid->CellAt(c, row);
      if (!IsTouched(cell)) continue;
      const std::uint32_t cp = cell->codePoint;
      Arms arms;
      if (IsShade(cp)) {
        // Flat tints: light, medium and dark.
        const float weights[] = {0.25f, 0.45f, 0.7f};
        // Indexing by code point holds for U+2591 to U+2593, so it depends on IsShade accepting
        // nothing else.
        renderer->FillRect({x(c), top, grid->cellWidth, h},
                           MixColor(UnpackColor(cell->background), UnpackColor(cell->foreground),
                                    weights[cp - 0x2591]));
      } else if (IsMarkGlyph(cp)) {
        DrawMarkGlyph(*cell, {x(c), top, grid->cellWidth, h});
      } else if (FindArms(cp, &arms)) {
        DrawModernBoxLines(c, row, *cell, arms);
      } else if (IsBlockElement(cp)) {
        DrawBlockGlyph(p, rowPx, cp, {sink, x(c), top, u, UnpackColor(cell->foreground)});
      }
    }
    return;
  }
  if (pass != RasterPass::Text) return;

  DrawTextRuns(row);
  // The underline is t pixels thick with 2 * t pixels left below it. With p = 18 and a row of 36
  // pixels, t is 2 and the line covers pixels 30 and 31.
  const std::int32_t t = std::max(1, p / 9);
  // The scans below can step past either end of the row and rely on CellAt giving null there,
  // which IsTouched turns into false.
  auto strong = [&](std::int32_t column) {
    const Cell* cell = grid->CellAt(column, row);
    return IsTouched(cell) && (cell->flags & CellFlag::Strong) != 0;
  };
  // Has no null check, so it is called only for columns where strong has just held.
  auto blankAt = [&](std::int32_t column) { return IsBlank(grid->CellAt(column, row)->codePoint); };
  for (std::int32_t c = 0; c < grid->columns; ++c) {
    if (!strong(c)) continue;
    if (blankAt(c)) {
      // A blank is underlined only inside a phrase: strong blanks on both
      // sides lead to a strong character.
      std::int32_t l = c - 1;
      while (strong(l) && blankAt(l)) --l;
      std::int32_t r = c + 1;
      while (strong(r) && blankAt(r)) ++r;
      // With "ab cd  " strong throughout, the blank at 2 finds strong characters at 1 and 3 and is
      // underlined. The blank at 5 scans right to column 7, which is not strong, and is skipped.
      if (!strong(l) || !strong(r)) continue;
    }
    const Cell* cell = grid->CellAt(c, row);
    renderer->FillRect({x(c), top + static_cast<float>(rowPx - 3 * t) * u, grid->cellWidth, static_cast<float>(t) * u},
                       UnpackColor(cell->foreground));
  }
}

// Draws a stub at most for a cell on a box's outline, a rounded bend for a plain corner and
// straight rectangles for the rest. The lines run through pixel (cx, cy), rounded towards the top
// left: p = 12 gives column 5.
void Painter::DrawModernBoxLines(std::int32_t column, std::int32_t row, const Cell& cell, const Arms& arms) {
  const float u = PixelUnit();
  const std::int32_t p = grid->cellPixelWidth;
  const float left = grid->originX + static_cast<float>(column) * grid->cellWidth;
  const float top = grid->RowTop(row);
  const std::int32_t rowPx = std::max(1, static_cast<std::int32_t>(std::lroundf(RowHeight(row) / u)));
  RendererRectSink sink(*renderer);
  const vx::Color color = UnpackColor(cell.foreground);
  const GlyphPen pen{sink, left, top, u, color};
  const std::int32_t cx = (p - 1) / 2;
  const std::int32_t cy = (rowPx - 1) / 2;

  if ((cell.flags & CellFlag::BoxBits) != 0) {
    // The panel draws the outline; only a stub leading into the box is left,
    // ending one pixel inside the panel's edge.
    if (cell.shapeIndex >= grid->shapes.size()) return;
    const PanelShape& shape = grid->shapes[cell.shapeIndex];
    // A corner cell has a flag of both kinds and gets no stub. Nor does a cell with BoxTop alone,
    // as no branch handles it.
    const bool topOrBottom = (cell.flags & (CellFlag::BoxTop | CellFlag::BoxBottom)) != 0;
    const bool leftOrRight = (cell.flags & (CellFlag::BoxLeft | CellFlag::BoxRight)) != 0;
    const auto fcy = static_cast<float>(cy);
    if ((cell.flags & CellFlag::BoxLeft) && !topOrBottom && arms.right != 0) {
      // The panel's edge may lie inside the cell, so it is measured in pixels from the cell's
      // left. An edge 4 pixels in gives start = 5, and with p = 9 the stub fills pixels 5 to 8.
      const float start = (shape.x - left) / u + 1;
      if (start < static_cast<float>(p)) pen.FillPixels(start, fcy, static_cast<float>(p), fcy + arms.right);
    } else if ((cell.flags & CellFlag::BoxRight) && !topOrBottom && arms.left != 0) {
      const float end = (shape.x + shape.width - left) / u - 1;
      if (end > 0) pen.FillPixels(0.0f, fcy, end, fcy + arms.left);
    } else if ((cell.flags & CellFlag::BoxBottom) && !leftOrRight && arms.up != 0) {
      const float bottom = (shape.y + shape.height - top) / u - 1;
      const auto fcx = static_cast<float>(cx);
      if (bottom > 0) pen.FillPixels(fcx, 0.0f, fcx + arms.up, bottom);
    }
    return;
  }

  const bool anyV = arms.up != 0 || arms.down != 0;
  const bool anyH = arms.left != 0 || arms.right != 0;
  const bool oneEach = (arms.up != 0) + (arms.down != 0) == 1 && (arms.left != 0) + (arms.right != 0) == 1;
  const bool anyDouble = arms.up == 2 || arms.down == 2 || arms.left == 2 || arms.right == 2;
  if (oneEach && !anyDouble) {
    // A rounded corner: stubs to a quarter circle of radius r through pixel
    // centres.
    const float r = static_cast<float>(std::max(2, p / 3));
    const float sx = arms.right != 0 ? 1.0f : -1.0f;
    const float sy = arms.down != 0 ? 1.0f : -1.0f;
    // The straight stubs end and the arc begins at hx and vy. For right and down arms with p = 12
    // and a row of 24 pixels, cx = 5, cy = 11 and r = 4: one stub runs from 9.5 to 12, the other
    // from 15.5 to 24.
    const float hx = static_cast<float>(cx) + 0.5f + sx * r;
    const float vy = static_cast<float>(cy) + 0.5f + sy * r;
    const auto fcx = static_cast<float>(cx);
    const auto fcy = static_cast<float>(cy);
    if (arms.right != 0) {
      pen.FillPixels(hx, fcy, static_cast<float>(p), fcy + 1);
    } else {
      pen.FillPixels(0.0f, fcy, hx, fcy + 1);
    }
    if (arms.down != 0) {
      pen.FillPixels(fcx, vy, fcx + 1, static_cast<float>(rowPx));
    } else {
      pen.FillPixels(fcx, 0.0f, fcx + 1, vy);
    }
    vx::Point arc[7];
    for (int i = 0; i < 7; ++i) {
      // Six steps of 15 degrees. In that example i = 0 gives (9.5, 11.5) and i = 6 gives (5.5,
      // 15.5), the centres of the two stub ends, so the line is unbroken.
      const float t = (static_cast<float>(i) / 6.0f) * 1.5707963f;
      const float px = hx - std::sin(t) * sx * r;
      const float py = fcy + 0.5f + (1.0f - std::cos(t)) * sy * r;
      arc[i] = {left + px * u, top + py * u};
    }
    renderer->DrawPolyline(arc, 7, color, u, vx::ui::Renderer::GeometryCaching::On);
    return;
  }

  // Straight lines, a rectangle per arm; junctions close over the crossing
  // line's weight.
  const std::int32_t wV = (arms.up == 2 || arms.down == 2) ? 2 : 1;
  // An arm's weight is its thickness in pixels, so a double line becomes one line two pixels
  // thick. With p = 9 and a single vertical line at cx = 4, the left arm fills pixels 0 to 4 and
  // so closes the junction even without a right arm.
  const std::int32_t wH = (arms.left == 2 || arms.right == 2) ? 2 : 1;
  if (arms.left != 0) pen.FillPixels(0, cy, cx + (anyV ? wV : 0), cy + arms.left);
  if (arms.right != 0) pen.FillPixels(cx, cy, p, cy + arms.right);
  if (arms.up != 0) pen.FillPixels(cx, 0, cx + arms.up, cy + (anyH ? wH : 0));
  if (arms.down != 0) pen.FillPixels(cx, cy, cx + arms.down, rowPx);
}

void Painter::DrawShape(const PanelShape& shape) {
  const float u = PixelUnit();
  const float r = shape.radius * u;
  const vx::Rect rect{shape.x, shape.y, shape.width, shape.height};
  const float w = shape.width;
  const float h = shape.height;
  const vx::Point centre{shape.x + w / 2, shape.y + h / 2};
  const float s = shape.weight * u;
  switch (shape.kind) {
    case PanelShapeKind::Box:
      if (shape.shadow) renderer->DrawShadow(rect, r, theme->Palette(PaletteEntry::Scrim), 8 * u, 0, 3 * u);
      renderer->FillRoundedRect(rect, r, shape.fill);
      if (shape.headerHeight > 0) {
        if (PackColor(shape.headerFill) != PackColor(shape.fill)) {
          // A title strip with rounded top corners.
          renderer->PushClip({shape.x, shape.y, w, shape.headerHeight});
          // The whole box is drawn again and the clip keeps the strip, so its top corners follow
          // the fill's curve while its lower edge stays straight.
          renderer->FillRoundedRect(rect, r, shape.headerFill);
          renderer->PopClip();
        }
        renderer->FillRect({shape.x + u, shape.y + shape.headerHeight - u, w - 2 * u, u},
                           theme->Palette(PaletteEntry::LineFaint));
      }
      if (shape.border.a > 0) {
        // A stroke lies half on each side of its path, so moving the path in by half a pixel keeps
        // the border within the shape.
        renderer->StrokeRoundedRect({shape.x + u / 2, shape.y + u / 2, w - u, h - u}, r, shape.border, u);
      }
      return;
    case PanelShapeKind::Panel:
      if (shape.fill.a > 0) renderer->FillRoundedRect(rect, r, shape.fill);
      if (shape.border.a > 0) {
        renderer->StrokeRoundedRect({shape.x + s / 2, shape.y + s / 2, w - s, h - s}, r, shape.border, s);
      }
      return;
    case PanelShapeKind::Tick: {
      const vx::Point points[] = {{shape.x + 0.22f * w, shape.y + 0.52f * h},
                                  {shape.x + 0.43f * w, shape.y + 0.72f * h},
                                  {shape.x + 0.79f * w, shape.y + 0.30f * h}};
      renderer->DrawPolyline(points, 3, shape.markColor, s, vx::ui::Renderer::GeometryCaching::On);
      return;
    }
    case PanelShapeKind::Disc:
      renderer->FillCircle(centre, w / 2, shape.fill);
      return;
    case PanelShapeKind::Arrow: {
      // Directions above 3 are drawn as 3, pointing right. A 10 by 10 shape then has corners at
      // (2, 0), (2, 10) and (8, 5), relative to its origin.
      const auto& corners = kArrowCorners[std::min<std::uint8_t>(shape.direction, 3)];
      vx::Point points[3];
      for (std::size_t i = 0; i < 3; ++i) points[i] = {shape.x + corners[i][0] * w, shape.y + corners[i][1] * h};
      renderer->FillPolygon(points, 3, shape.fill);
      return;
    }
    case PanelShapeKind::Ring:
      // Half the weight comes off the radius to keep the ring inside the shape: width 12 and s = 2
      // give radius 5, with ink from 4 to 6.
      renderer->StrokeCircle(centre, w / 2 - s / 2, shape.border, s);
      return;
    case PanelShapeKind::Cross:
      renderer->DrawLine({shape.x, shape.y}, {shape.x + w, shape.y + h}, shape.markColor, s);
      renderer->DrawLine({shape.x + w, shape.y}, {shape.x, shape.y + h}, shape.markColor, s);
      return;
  }
}

// Builds a temporary square shape, sized by the cell's shorter side and centred in it. It never
// enters grid->shapes; the probe notices a changed mark through the cell's code point and colours.
void Painter::DrawMarkGlyph(const Cell& cell, const vx::Rect& rect) {
  const float u = PixelUnit();
  const float m = std::min(rect.width, rect.height);
  const vx::Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
  const vx::Color foreground = UnpackColor(cell.foreground);
  PanelShape shape;
  shape.radius = 3.0f;
  shape.weight = 1.0f;
  float side = 0;
  switch (cell.codePoint) {
    case 0x2022:
      shape.kind = PanelShapeKind::Disc;
      side = 0.32f * m;
      shape.fill = foreground;
      break;
    case 0x221A:
      shape.kind = PanelShapeKind::Tick;
      side = 0.9f * m;
      shape.markColor = foreground;
      shape.weight = 1.6f;
      break;
    case 0x25A0:
      shape.kind = PanelShapeKind::Panel;
      side = 0.56f * m;
      shape.fill = foreground;
      shape.radius = 1.5f;
      break;
    // Takes the triangles, the marks left once the cases above are handled. It relies on the
    // caller having tested IsMarkGlyph, since any other character would become an arrow too.
    default: {
      shape.kind = PanelShapeKind::Arrow;
      shape.fill = foreground;
      const std::uint32_t c = cell.codePoint;
      const bool small = c == 0x25B4 || c == 0x25B8 || c == 0x25BE || c == 0x25C2;
      side = (small ? 0.5f : 0.7f) * m;
      if (c == 0x25B2 || c == 0x25B4) shape.direction = 0;
      if (c == 0x25BC || c == 0x25BE) shape.direction = 1;
      if (c == 0x25C2 || c == 0x25C4) shape.direction = 2;
      if (c == 0x25B8 || c == 0x25BA) shape.direction = 3;
      break;
    }
  }
  // Whole device pixels keep small marks crisp and symmetric.
  side = SnapToPixels(side, u);
  shape.x = SnapToPixels(centre.x - side / 2, u);
  shape.y = SnapToPixels(centre.y - side / 2, u);
  shape.width = side;
  shape.height = side;
  DrawShape(shape);
}

}  // namespace Vesk
