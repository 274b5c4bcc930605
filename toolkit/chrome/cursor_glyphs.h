// The toolkit's cursor kinds and its own cursor drawings: stroke glyphs in a
// 32 x 32 box, drawn white or coloured over a dark outline, rasterised into
// premultiplied pixels at a scale for native cursors.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"

namespace vx::ui {

class Renderer;

// The cursor an element asks for. Kinds 30 and above have no glyph and count
// as Default.
enum class CursorKind : std::int32_t {
  Default = 0,  // no preference: the parent decides
  Arrow = 1,
  Hand = 2,
  Text = 3,
  ResizeHorizontal = 4,
  ResizeVertical = 5,
  ResizeDiagonalDown = 6,
  ResizeDiagonalUp = 7,
  ChevronRight = 8,
  ChevronLeft = 9,
  DoubleChevronRight = 10,
  DoubleChevronLeft = 11,
  SwapArrows = 12,
  ChevronsInward = 13,
  ChevronsOutward = 14,
  Gauge = 15,
  Scissors = 16,
  BlocksArrowRight = 17,
  BlocksArrowLeft = 18,
  Pen = 19,
  PenAdd = 20,
  OpenHand = 21,
  ClosedHand = 22,
  ZoomIn = 23,
  ZoomOut = 24,
  Crosshair = 25,
  Pipette = 26,
  Move = 27,
  NotAllowed = 28,
  Hidden = 29,
};

// One layer of a glyph: an SVG text with a 24 x 24 view box (static
// storage; null when unused), fitted into `box` (cursor-box units),
// stroked in `color` (0xAARRGGBB).
struct CursorGlyphLayer {
  const char* Svg = nullptr;
  Rect Box;
  std::uint32_t Color = 0xFFFFFFFF;
};

struct CursorGlyph {
  CursorGlyphLayer Layers[2];
  std::uint32_t LayerCount = 0;
  Point Hotspot{16, 16};
};

// The drawn glyphs of kinds 6 to 24 and 26 to 28; the empty glyph otherwise.
CursorGlyph CursorGlyphFor(CursorKind kind);
// As CursorGlyphFor, plus glyphs for the kinds the system draws natively
// (1 to 5 and 25), for a cursor painted into the frame.
CursorGlyph SoftwareCursorGlyphFor(CursorKind kind);

// Where a painted cursor goes: the glyph (the arrow for kinds without one),
// its scale from the 32-unit box, the side in DIPs (at least 16), the
// outline's offset and the box origin that puts the hot spot on the point.
struct CursorPaintPlan {
  bool Draws = false;  // false for Default, Hidden and kind 30
  CursorGlyph Glyph;
  float Size = 0;
  float Scale = 0;
  float Outline = 0;
  Point Origin;
};
CursorPaintPlan PlanCursorPaint(CursorKind kind, Point hotspot, float size);

// Paints the cursor into the renderer's frame with its hot spot at a point
// (DIPs), `size` DIPs square, outlined in near-black on eight sides.
void PaintCursor(Renderer& renderer, CursorKind kind, Point hotspot, float size);

// Premultiplied BGRA pixels (0xAARRGGBB words), rows top to bottom.
struct CursorImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t HotspotX = 0;
  std::int32_t HotspotY = 0;
  std::vector<std::uint32_t> Pixels;
};

// The image of a drawn glyph at a scale (clamped to 0.5..4): a square of
// max(round(32 x scale), 16) pixels. Empty for the natively drawn kinds,
// kinds without a glyph, and when drawing fails.
CursorImage RenderCursorImage(CursorKind kind, float scale);

}  // namespace vx::ui
