// Cursor glyphs by cursor kind and the software cursor painted into a frame
// (the headless host draws it at the simulated pointer).
#pragma once

#include <cstdint>

#include "toolkit/foundation/base/geometry.h"

namespace vx::ui {

class Renderer;

using CursorKind = std::int32_t;
inline constexpr CursorKind kCursorDefault = 0;
inline constexpr CursorKind kCursorArrow = 1;
inline constexpr CursorKind kCursorHidden = 29;

// One drawing of a glyph: an SVG text with a 24 x 24 view box (static
// lifetime, null when unused), fitted into Box (cursor-box units), stroked in
// Color (0xAARRGGBB).
struct CursorLayer {
  const char* Svg = nullptr;
  Rect Box;
  std::uint32_t Color = 0xFFFFFFFF;
};

// A cursor drawn in a 32 x 32 box; the empty glyph has no layers.
struct CursorGlyph {
  CursorLayer Layers[2];
  std::uint32_t LayerCount = 0;
  Point Hotspot{16, 16};
};

// The drawn glyphs (kinds 6 to 24 and 26 to 28); the empty glyph otherwise.
CursorGlyph CursorGlyphFor(CursorKind kind);
// Adds the glyphs of the kinds a window shows with system cursors (1 to 5
// and 25); the empty glyph for 0, 29 and 30.
CursorGlyph SoftwareCursorGlyphFor(CursorKind kind);
// Paints the cursor of the kind with its hot spot at the point, `size` DIPs
// square (at least 16), outlined in near-black. Kinds 0, 29 and 30 draw
// nothing; a kind without a glyph draws the arrow.
void PaintCursor(Renderer& renderer, CursorKind kind, Point hotspot, float size);

}  // namespace vx::ui
