// The classic font pixel of a grid (see font_pixel.h).
#include "game/textmode/font_pixel.h"

#include "game/textmode/cell_grid.h"

namespace Vesk {

float ClassicFontPixel(const CellGrid& grid) {
  if (grid.fontPixelMultiple >= 1) return static_cast<float>(grid.fontPixelMultiple);
  return static_cast<float>(grid.cellPixelWidth) / (grid.nineWide ? 9.0f : 8.0f);
}

}  // namespace Vesk
