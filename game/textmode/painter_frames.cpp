// Frames, rules and boxes: every line cell goes through PutBoxJoin so that
// lines drawn across each other meet in junctions; the classic drop shadow
// and the modern box panel with its edge marks.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {
namespace {

// The arms of a box character that a cell painted earlier in this frame holds.
bool PaintedArms(const Cell* cell, Arms* arms) {
  // The tests run left to right, so a null cell is never dereferenced and a cell without the
  // Painted flag never lends its leftover character to a join. Callers read arms only after a true
  // result.
  return cell != nullptr && (cell->flags & CellFlag::Painted) != 0 && FindArms(cell->codePoint, arms);
}

bool IsUpperAscii(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsLowerAscii(char32_t c) { return c >= U'a' && c <= U'z'; }

// A title without lower-case letters shows each run of four or more capitals
// with only its first letter capital ("TICKET" -> "Ticket"; "RAM" stays).
void SoftenCapitals(std::u32string& title) {
  // One lower-case ASCII letter anywhere leaves the whole title as it is, so "Save GAME" is not
  // touched.
  if (std::any_of(title.begin(), title.end(), IsLowerAscii)) return;
  std::size_t i = 0;
  while (i < title.size()) {
    if (!IsUpperAscii(title[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < title.size() && IsUpperAscii(title[end])) ++end;
    // A space, digit or non-ASCII character ends a run, so each word is judged alone: "SAVE AS"
    // becomes "Save AS", because SAVE has four letters and AS only two.
    if (end - i >= 4) {
      for (std::size_t k = i + 1; k < end; ++k) title[k] = title[k] - U'A' + U'a';
    }
    // The run holds at least the capital at i, so end lies past i and the loop moves on.
    i = end;
  }
}

}  // namespace

// Merges the requested arms with those already painted in the cell and puts the character for the
// result. A horizontal line passing over a painted vertical one thus asks for left and right,
// finds up and down, and gets a crossing. Cells off the grid are skipped, so callers need not clip
// their lines.
void Painter::PutBoxJoin(std::int32_t column, std::int32_t row, const Arms& arms, const CellStyle& style) {
  const Cell* cell = grid->CellAt(column, row);
  if (cell == nullptr) return;
  std::uint32_t packed = PackArms(arms);
  Arms old;
  if (PaintedArms(cell, &old)) packed = MergeArms(PackArms(old), packed);
  const std::uint32_t codePoint = ArmsToChar(packed);
  if (grid->look != Look::Modern) {
    PutCell(column, row, codePoint, style);
    return;
  }
  // This looks at the arms of this call, not at the merged ones. A later line without a double arm
  // therefore recolours a shared cell with Line, even where a LineStrong line was there before.
  const bool doubleAsked = arms.up == 2 || arms.down == 2 || arms.left == 2 || arms.right == 2;
  const vx::Color& line = theme->Palette(doubleAsked ? PaletteEntry::LineStrong : PaletteEntry::Line);
  // In the modern look the theme decides the line colour. Of the caller's style only the
  // background is used; its foreground and strong setting are dropped.
  PutCell(column, row, codePoint, {line, style.background, false});
}

// Writes only the border cells and leaves the interior alone. Each corner asks for the two arms
// that point along its edges, and the loops fill the cells between the corners.
void Painter::DrawFrame(const CellRect& rect, const CellStyle& style, LineWeight weight) {
  // With a width or height of 1, opposite corners would fall on the same cell and merge into a
  // junction.
  if (rect.width < 2 || rect.height < 2) return;
  const auto w = static_cast<std::uint8_t>(weight);
  // The last column and row are inclusive: x = 2 with width 5 gives x2 = 6, and the top edge then
  // fills columns 3 to 5.
  const std::int32_t x2 = rect.x + rect.width - 1;
  const std::int32_t y2 = rect.y + rect.height - 1;
  PutBoxJoin(rect.x, rect.y, {.down = w, .right = w}, style);
  PutBoxJoin(x2, rect.y, {.down = w, .left = w}, style);
  PutBoxJoin(rect.x, y2, {.up = w, .right = w}, style);
  PutBoxJoin(x2, y2, {.up = w, .left = w}, style);
  for (std::int32_t x = rect.x + 1; x < x2; ++x) {
    PutBoxJoin(x, rect.y, {.left = w, .right = w}, style);
    PutBoxJoin(x, y2, {.left = w, .right = w}, style);
  }
  for (std::int32_t y = rect.y + 1; y < y2; ++y) {
    PutBoxJoin(rect.x, y, {.up = w, .down = w}, style);
    PutBoxJoin(x2, y, {.up = w, .down = w}, style);
  }
}

void Painter::DrawHorizontalRule(std::int32_t column, std::int32_t row, std::int32_t length, const CellStyle& style,
                                 LineWeight weight) {
  const auto w = static_cast<std::uint8_t>(weight);
  for (std::int32_t i = 0; i < length; ++i) {
    // The old arms must be read before PutBoxJoin overwrites the cell.
    Arms old;
    // An end on a vertical line stops there, making a T junction.
    const bool joins = PaintedArms(grid->CellAt(column + i, row), &old) && (old.up != 0 || old.down != 0);
    // If the first cell already holds a vertical line, its left arm is left out, so up, down and
    // right meet in a T. Cells in the middle keep both arms and make a crossing. A rule of length
    // 1 on such a line asks for no arms at all.
    const std::uint8_t left = (i == 0 && joins) ? 0 : w;
    const std::uint8_t right = (i == length - 1 && joins) ? 0 : w;
    PutBoxJoin(column + i, row, {.left = left, .right = right}, style);
  }
}

// The same method as DrawHorizontalRule turned by a quarter: here a painted cell with a left or
// right arm stops the end of the rule.
void Painter::DrawVerticalRule(std::int32_t column, std::int32_t row, std::int32_t length, const CellStyle& style,
                               LineWeight weight) {
  const auto w = static_cast<std::uint8_t>(weight);
  for (std::int32_t i = 0; i < length; ++i) {
    Arms old;
    const bool joins = PaintedArms(grid->CellAt(column, row + i), &old) && (old.left != 0 || old.right != 0);
    const std::uint8_t up = (i == 0 && joins) ? 0 : w;
    const std::uint8_t down = (i == length - 1 && joins) ? 0 : w;
    PutBoxJoin(column, row + i, {.up = up, .down = down}, style);
  }
}

// Fills the body, draws the frame and writes the title over the top edge, then adds the depth: the
// classic look darkens cells beside the box, the modern one registers a panel shape and marks the
// border cells with its index. The result is the rect inset by one cell for the contents.
CellRect Painter::DrawBox(const CellRect& rect, std::string_view title, const BoxStyle& palette, BoxFocus focus,
                          DropShadow shadow) {
  const bool active = focus == BoxFocus::Active;
  const bool modern = grid->look == Look::Modern;
  const CellStyle& frameStyle = active ? palette.frame : palette.frameInactive;
  // The colour the modern box is drawn over.
  vx::Color under = theme->screen.background;
  // The corner has to be sampled before FillRect replaces its colour. An unpainted or off-grid
  // corner leaves the screen background in use.
  if (const Cell* corner = grid->CellAt(rect.x, rect.y); corner != nullptr && (corner->flags & CellFlag::Painted)) {
    under = UnpackColor(corner->background);
  }

  // The fill also puts blanks over earlier lines, so the frame drawn next does not join with what
  // the box covers.
  FillRect(rect, palette.body, U' ');
  // A modern box keeps single lines even when active; there the LineStrong panel border shows the
  // state.
  DrawFrame(rect, frameStyle, (active && !modern) ? LineWeight::Double : LineWeight::Single);

  if (!title.empty() && (modern ? rect.width >= 5 : rect.width > 4)) {
    std::u32string t = Utf8ToUtf32(title);
    if (modern) SoftenCapitals(t);
    // Six cells are kept back: two corners, a blank on each side of the title and at least one
    // line cell beyond each blank.
    const std::size_t room = static_cast<std::size_t>(std::max(rect.width - 6, 0));
    if (t.size() > room) t.resize(room);
    const auto length = static_cast<std::int32_t>(t.size());
    // With width 20 and a title of 7 characters the offset is (20 - 7 - 2) / 2 = 5: blanks at
    // offsets 5 and 13, text at 6 to 12.
    const std::int32_t x0 = rect.x + (rect.width - length - 2) / 2;
    PutCell(x0, rect.y, U' ', frameStyle);
    for (std::int32_t i = 0; i < length; ++i) PutCell(x0 + 1 + i, rect.y, t[static_cast<std::size_t>(i)], frameStyle);
    PutCell(x0 + length + 1, rect.y, U' ', frameStyle);
    if (modern && active) MarkBarCells({x0 + 1, rect.y, length, 1});
  }

  if (!modern) {
    if (shadow == DropShadow::Cast) DrawShadow(rect);
  } else if (rect.width >= 2 && rect.height >= 2) {
    // The inset grows with the cell: 8 device pixels of width round to a factor of 1, 16 round to
    // 3.
    const float unit = PixelUnit() * std::max(1.0f, std::roundf(static_cast<float>(grid->cellPixelWidth) / 6.0f));
    const vx::Rect r = CellRectToPixels(rect);
    PanelShape panel;
    panel.kind = PanelShapeKind::Box;
    panel.x = r.x + unit;
    panel.y = r.y + unit;
    panel.width = r.width - 2 * unit;
    panel.height = r.height - 2 * unit;
    panel.fill = palette.body.background;
    panel.border = theme->Palette(active ? PaletteEntry::LineStrong : PaletteEntry::Line);
    panel.headerFill = active ? MixColor(palette.body.background, theme->Palette(PaletteEntry::TextBright), 0.06f)
                              : palette.body.background;
    // The header reaches from the inset top of the panel to the top of the next row, so it covers
    // the title row.
    panel.headerHeight = grid->RowTop(rect.y + 1) - (r.y + unit);
    panel.under = under;
    panel.radius = 3.0f;
    panel.weight = 1.0f;
    panel.shadow = shadow == DropShadow::Cast;
    const auto index = static_cast<std::uint16_t>(AddShape(panel));
    auto mark = [&](std::int32_t column, std::int32_t row, std::uint16_t bit) {
      if (Cell* cell = grid->CellAt(column, row)) {
        // The bits are OR-ed in, so a corner carries both of its edges. The index is overwritten,
        // so a border cell shared by two boxes belongs to the later one.
        cell->flags |= bit;
        cell->shapeIndex = index;
      }
    };
    const std::int32_t right = rect.x + rect.width - 1;
    const std::int32_t bottom = rect.y + rect.height - 1;
    for (std::int32_t x = rect.x; x <= right; ++x) {
      mark(x, rect.y, CellFlag::BoxTop);
      mark(x, bottom, CellFlag::BoxBottom);
    }
    for (std::int32_t y = rect.y; y <= bottom; ++y) {
      mark(rect.x, y, CellFlag::BoxLeft);
      mark(right, y, CellFlag::BoxRight);
    }
  }
  return InsetRect(rect, 1, 1);
}

CellRect Painter::DrawDialogBox(const CellRect& rect, std::string_view title) {
  return DrawBox(rect, title, theme->dialog, BoxFocus::Active, DropShadow::Cast);
}

// Recolours the cells beside and below the box but keeps their characters, so the text under the
// shadow stays readable. A box at 10,5 of 20 by 4 cells shades columns 30 and 31 in rows 6 to 9,
// and columns 12 to 29 in row 9.
void Painter::DrawShadow(const CellRect& rect) {
  if (grid->look == Look::Modern) return;
  const std::uint32_t foreground = PackColor(theme->shadow.foreground);
  const std::uint32_t background = PackColor(theme->shadow.background);
  auto dim = [&](std::int32_t column, std::int32_t row) {
    Cell* cell = grid->CellAt(column, row);
    if (cell == nullptr) return;
    cell->foreground = foreground;
    cell->background = background;
    // These writes bypass PutCell, so the flags and the grid's dirty mark are set here by hand.
    cell->flags = static_cast<std::uint16_t>((cell->flags & ~CellFlag::Strong) | CellFlag::Touched | CellFlag::Painted);
    grid->dirty = true;
  };
  const std::int32_t right = rect.x + rect.width;
  for (std::int32_t row = rect.y + 1; row <= rect.y + rect.height; ++row) {
    dim(right, row);
    dim(right + 1, row);
  }
  for (std::int32_t column = rect.x + 2; column < right; ++column) dim(column, rect.y + rect.height);
}

}  // namespace Vesk
