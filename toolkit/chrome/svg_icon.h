// Drawing of SVG icon texts in one tint colour on the painter's 2-D target,
// for the chrome's own glyphs (cursor glyphs, the drag chip's icon).
#pragma once

#include "toolkit/foundation/base/color.h"
#include "toolkit/foundation/base/geometry.h"

namespace vx::ui {

class Renderer;

// Draws the UTF-8 SVG text scaled uniformly to fit the rectangle and centred
// in it, every explicit stroke, fill and current colour turned into the tint
// (its alpha times the current opacity becomes the icon's opacity). The
// text's address keys a per-thread cache of parsed documents, so icon texts
// have static lifetime. Nothing without a 2-D target, for an empty
// rectangle or a text that does not parse.
void DrawSvgIcon(Renderer& renderer, const char* svg, const Rect& rect, const Color& tint);

}  // namespace vx::ui
