// The classic chrome painters ("win31": sixteen-colour faces with two-tone
// bevels; "macintosh": one-bit paper with pinstripes and hard shadows) and
// the pixel-unit drawing they share: every size is a whole multiple of one
// pixel unit that follows the UI scale, and rectangles are snapped to whole
// DIPs. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/chrome/chrome_painter.h"

namespace vx::ui {

class Renderer;

std::shared_ptr<ChromePainter> MakeWin31ChromePainter();
std::shared_ptr<ChromePainter> MakeMacintoshChromePainter();

// The UI scale rounded half away from zero, at least 1.
float ClassicPixelUnit();
// Left and top rounded; width and height to the rounded right and bottom
// edges, at least 0.
Rect SnapRectToWholeUnits(const Rect& rect);

// A small bitmap: `height` rows of `width` characters, "#" set, "." clear.
struct PixelGlyph {
  std::int32_t width = 0;
  std::int32_t height = 0;
  const char* const* rows = nullptr;
};
extern const PixelGlyph kArrowUpGlyph;
extern const PixelGlyph kArrowDownGlyph;
extern const PixelGlyph kArrowLeftGlyph;
extern const PixelGlyph kArrowRightGlyph;
extern const PixelGlyph kCrossGlyph;
extern const PixelGlyph kCheckGlyph;

// The glyph centred in the snapped rectangle, in cells of the pixel unit
// (smaller cells, down to 1, while it does not fit); one FillRect per run of
// set cells in a row.
void DrawPixelGlyph(Renderer& renderer, const PixelGlyph& glyph, const Rect& rect, const Color& color);
// The four bands of thickness t just inside the rectangle.
void FillOutline(Renderer& renderer, const Rect& rect, const Color& color, float thickness);
// Top and left bands in `light`, right (full height) and bottom in `dark`.
void FillBevel(Renderer& renderer, const Rect& rect, const Color& light, const Color& dark, float thickness);
// The arrow glyph of an arrow kind (any other kind: right).
const PixelGlyph& ArrowGlyph(ChromeElement kind);
// The arrow kind of a direction: 3 up, 4 down, 5 left, anything else right.
ChromeElement ArrowElementForDirection(std::uint8_t direction);

}  // namespace vx::ui
