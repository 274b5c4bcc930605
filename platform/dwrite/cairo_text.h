// Drawing text layouts and glyph runs onto a cairo context: the edge where
// the 2-D drawing layer hands over its cairo_t (with its transform, clip and
// layers applied).
#pragma once

typedef struct _cairo cairo_t;

namespace vx {
struct Color;
}

namespace dwrite {

class TextLayout;
struct GlyphRun;

// How glyph coverage is made: grayscale antialiasing, or monochrome glyphs
// placed at whole device pixels.
enum class TextAntialias { Grayscale, Aliased };

// Whether the layout is clipped to its box (x, y, max width, max height).
enum class TextClip { None, LayoutBox };

struct TextDrawOptions {
  TextAntialias antialias = TextAntialias::Grayscale;
  TextClip clip = TextClip::None;
};

// Draws the layout with its box's top-left corner at (x, y) in the context's
// user space, in a colour whose alpha carries the opacity. The context's
// state (source, clip, font) is left as it was.
void DrawTextLayout(cairo_t* cr, float x, float y, const TextLayout& layout, const vx::Color& color,
                    const TextDrawOptions& options);

// Draws one glyph run with its baseline origin at (baselineX, baselineY).
void DrawGlyphRun(cairo_t* cr, float baselineX, float baselineY, const GlyphRun& run,
                  const vx::Color& color, TextAntialias antialias);

}  // namespace dwrite
