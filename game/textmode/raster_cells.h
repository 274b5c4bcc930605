// Cell tests the rasterisers and widgets share: touched cells, blanks, the
// modern look's mark characters, the characters never drawn as text, and the
// snap to whole device pixels.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/textmode/cell_grid.h"
#include "game/textmode/glyphs.h"

namespace Vesk {

// The flags a modern Render clears after drawing; the classic look clears
// Touched only.
constexpr std::uint16_t kPerPaintFlags = CellFlag::Touched | CellFlag::BarText | CellFlag::BoxBits |
                                         CellFlag::OnPanelFill | CellFlag::OwnGlyph;

inline bool IsTouched(const Cell* cell) { return cell != nullptr && (cell->flags & CellFlag::Touched) != 0; }

// U+0000, U+0020 and U+00A0.
inline bool IsBlank(std::uint32_t c) { return c == 0 || c == U' ' || c == 0xA0; }

// The bullet, check mark, square and triangles the modern look draws as shapes.
inline bool IsMarkGlyph(std::uint32_t c) {
  switch (c) {
    case 0x2022: case 0x221A: case 0x25A0: case 0x25B2: case 0x25B4: case 0x25B8:
    case 0x25BA: case 0x25BC: case 0x25BE: case 0x25C2: case 0x25C4:
      return true;
    default:
      return false;
  }
}

// Drawn as a tile, shape or glyph in the look, never as text.
inline bool IsDrawnGlyph(std::uint32_t c, Look look) {
  return IsBlockElement(c) || FindArms(c, nullptr) || (look == Look::Modern && IsMarkGlyph(c));
}

// v rounded (halves away from zero) to whole device pixels of u grid units.
inline float SnapToPixels(float v, float u) { return std::roundf(v / u) * u; }

}  // namespace Vesk
