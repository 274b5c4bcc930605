// Text on a drawing-layer context: the context's DrawTextLayout and
// DrawGlyphRun, drawn with Cairo onto the context's target under its current
// transform, clips, layers and text antialias mode.
#pragma once

#include <cstdint>

#include "platform/d2d/types.h"

namespace d2d {
class Brush;
class DeviceContext;
}  // namespace d2d

namespace dwrite {

class TextLayout;
struct GlyphRun;

// Whether a layout is clipped to its box, as the context's text options say.
enum class DrawTextOptions : std::uint32_t { NONE = 0, NO_SNAP = 1, CLIP = 2 };

// Draws the layout with its box's top-left corner at `origin` (DIPs). Only a
// solid brush carries a colour for text: its colour's alpha times the brush
// opacity (clamped into 0..1) is the text's opacity; other brushes, a null
// brush or a context outside BeginDraw/EndDraw draw nothing. An aliased text
// antialias mode draws monochrome glyphs at whole pixels, every other mode
// grayscale coverage.
void DrawTextLayout(d2d::DeviceContext* context, d2d::Point2F origin, const TextLayout& layout,
                    const d2d::Brush* brush, DrawTextOptions options = DrawTextOptions::NONE);

// Draws one glyph run with its baseline origin at `baseline` (DIPs), with the
// same brush and antialias rules.
void DrawGlyphRun(d2d::DeviceContext* context, d2d::Point2F baseline, const GlyphRun& run,
                  const d2d::Brush* brush);

}  // namespace dwrite
