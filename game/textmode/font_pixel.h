// The font pixel of a text-mode grid: how many device pixels one pixel of
// the classic bitmap font covers, which both the classic rasteriser and the
// CRT scanlines scale with.
#pragma once

namespace Vesk {

struct CellGrid;

// The grid's whole font-pixel multiple when it has one (1 or more); else the
// cell's pixel width over the face's width (9, or 8 for the narrow face).
float ClassicFontPixel(const CellGrid& grid);

}  // namespace Vesk
