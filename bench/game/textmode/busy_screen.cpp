// The busy screen: fixed content, so that every run draws the same pixels.
#include "bench/game/textmode/busy_screen.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/textmode/painter.h"
#include "game/textmode/theme.h"

namespace Vesk {
namespace {

// A line of dense assembly-like text, its start shifted by the row so rows differ.
std::string CodeLine(std::int32_t row, std::int32_t width) {
  static const std::string kText =
      "LDA#$0F;STA$D020,X;JSR@PUT_CELL;BNE<LOOP>;ADC($FB),Y;ROR_A;CMP#'~';SEI;CLI;RTS;";
  std::string line;
  for (std::int32_t i = 0; i < width; ++i) {
    // The index wraps at the 79 characters of kText, so any width can be filled. Each row starts 7
    // characters further on than the one above: row 2 starts at character 14, row 12 at 84 % 79 =
    // 5. Since 7 and 79 share no factor, no two of 79 successive rows start alike.
    line += kText[static_cast<std::size_t>(row * 7 + i) % kText.size()];
  }
  return line;
}

// Fills the inside of a box with code lines whose styles vary by column band.
void FillBox(Painter& p, const CellRect& inside, const BoxStyle& palette) {
  const CellStyle* bands[] = {&palette.body, &palette.emphasis, &palette.label, &palette.dim, &palette.hotkey};
  for (std::int32_t r = 0; r < inside.height; ++r) {
    // The row passed is the screen row, not the row within the box, so boxes at different heights
    // start their text at different points.
    const std::string line = CodeLine(inside.y + r, inside.width);
    std::int32_t column = inside.x;
    for (std::int32_t band = 0; column < inside.x + inside.width; ++band) {
      // Band lengths cycle through 6, 9, 12 and 15 cells, and the last is cut at the right edge.
      // An inside 76 cells wide gets 6, 9, 12, 15, 6, 9, 12 and then 7. The loop condition keeps
      // the length at 1 or more, so the column always advances.
      const std::int32_t length = std::min<std::int32_t>(6 + band % 4 * 3, inside.x + inside.width - column);
      // The text offset is the column's distance from the inside's left edge, so the bands join
      // into one unbroken line. Adding r to the band number moves the styles along by one on each
      // row.
      p.PutText(column, inside.y + r,
                std::string_view(line).substr(static_cast<std::size_t>(column - inside.x),
                                              static_cast<std::size_t>(length)),
                *bands[static_cast<std::size_t>(band + r) % 5]);
      column += length;
    }
  }
}

}  // namespace

void WriteBusyScreen(Painter& p) {
  const Theme& theme = *p.theme;
  const std::int32_t last = p.area.y + p.area.height - 1;
  p.ClearArea(p.area, Shading::Shaded);
  p.PutTextAligned(0, 0, p.area.width, " File  Edit  View  Card  Trace  Music  Help", theme.menuBar, TextAlign::Left);
  const CellRect left = p.DrawBox({1, 2, 78, 30}, "BENCH.ASM", theme.window, BoxFocus::Active, DropShadow::Cast);
  FillBox(p, left, theme.window);
  // Must follow FillBox, whose text puts carry their own styles and would write over the
  // selection's.
  p.Restyle({left.x, left.y + 6, left.width, 4}, theme.window.selection);
  const CellRect right =
      p.DrawBox({81, 2, 77, 30}, "TRACE", theme.window, BoxFocus::Inactive, DropShadow::Cast);
  FillBox(p, right, theme.window);
  const CellRect bottom = p.DrawBox({4, 33, 150, 13}, "OUTPUT", theme.dialog, BoxFocus::Inactive, DropShadow::None);
  FillBox(p, bottom, theme.dialog);
  // In a 50-row area starting at row 0 this is row 47, between the OUTPUT box, which ends at row
  // 45, and the status bar on row 49.
  WriteCounterRow(p, 0);
  p.PutTextAligned(0, last, p.area.width, " F1 Help  F2 Save  F5 Run  F9 Build  Alt-X Exit", theme.statusBar,
                   TextAlign::Left);
}

void WriteCounterRow(Painter& p, std::uint32_t value) {
  // All three figures derive from the one value: 6000 shows frame 100 and 6000 % 4096 = 1904 bytes
  // sent.
  const std::string text = "CYCLES " + std::to_string(value) + "  FRAME " + std::to_string(value / 60) +
                           "  BYTES SENT " + std::to_string(value % 4096);
  p.PutTextAligned(0, p.area.y + p.area.height - 3, p.area.width, text, p.theme->console, TextAlign::Left);
}

}  // namespace Vesk
