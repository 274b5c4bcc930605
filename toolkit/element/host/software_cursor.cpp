// The cursor glyphs: stroke drawings on a 24 x 24 view box fitted into a
// 32 x 32 cursor box, and the software cursor that paints them into a frame
// with a dark outline.
#include "toolkit/element/host/software_cursor.h"

#include <algorithm>

#include "toolkit/chrome/svg_icon.h"
#include "toolkit/foundation/base/color.h"

namespace vx::ui {

namespace {

// Maps a cursor kind to stroke drawings with a hot spot and paints them at a point. PaintCursor
// asks SoftwareCursorGlyphFor, which answers some kinds itself and leaves the rest to
// CursorGlyphFor; an empty glyph coming back is replaced by the arrow. Boxes and hot spots are in
// units of the 32-unit cursor box, not of the SVG's view box, and are scaled to the requested size
// only while painting. The SVG texts stroke in white; the layer's own colour reaches DrawSvgIcon
// as a tint.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Fills only the first layer; the second keeps its null Svg. The pointer is stored, not the text,
// so svg has to outlive the glyph. A view-box coordinate v lands at box.x + v * box.width / 24: in
// the box {3, 3, 26, 26} the centre 12 lands at 3 + 12 * 26 / 24 = 16, hence the hot spot {16, 16}
// of the centred glyphs.
CursorGlyph One(const char* svg, Rect box, std::uint32_t color, Point hotspot) {
  CursorGlyph glyph;
  glyph.Layers[0] = {svg, box, color};
  glyph.LayerCount = 1;
  glyph.Hotspot = hotspot;
  return glyph;
}

// Shared by kinds 19 and 20. The tip is the corner near (2, 2) of the view box, and both hot spots
// have to follow it if the drawing changes.
const char* const kPenSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M15.707 21.293a1 1 0 0 1-1.414 0l-1.586-1.586a1 1 0 0 1 0-1.414l5.586-5.586a1 1 0 0 1 1.414 0l1.586 1.586a1 1 0 0 1 0 1.414z\"/><path d=\"m18 13-1.375-6.874a1 1 0 0 0-.746-.776L3.235 2.028a1 1 0 0 0-1.207 1.207L5.35 15.879a1 1 0 0 0 .776.746L13 18\"/><path d=\"m2.3 2.3 7.286 7.286\"/><circle cx=\"11\" cy=\"11\" r=\"2\"/></svg>";
const char* const kPlusSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M5 12h14\"/><path d=\"M12 5v14\"/></svg>";

}  // namespace

// Mirrored pairs such as 6 and 7, 8 and 9, or 10 and 11 have to be edited together to stay
// symmetric, and a hot spot has to be recomputed when its drawing or box changes.
CursorGlyph CursorGlyphFor(CursorKind kind) {
  switch (kind) {
    case 6:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M19 13v6h-6\"/><path d=\"M5 11V5h6\"/><path d=\"m5 5 14 14\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 7:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M11 19H5v-6\"/><path d=\"M13 5h6v6\"/><path d=\"M19 5 5 19\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 8:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m9 18 6-6-6-6\"/></svg>",
                 {3, 3, 26, 26}, 0xFFE5484D, {16, 16});
    case 9:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m15 18-6-6 6-6\"/></svg>",
                 {3, 3, 26, 26}, 0xFFE5484D, {16, 16});
    case 10:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m6 17 5-5-5-5\"/><path d=\"m13 17 5-5-5-5\"/></svg>",
                 {3, 3, 26, 26}, 0xFFF5C518, {16, 16});
    case 11:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m11 17-5-5 5-5\"/><path d=\"m18 17-5-5 5-5\"/></svg>",
                 {3, 3, 26, 26}, 0xFFF5C518, {16, 16});
    case 12:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M8 3 4 7l4 4\"/><path d=\"M4 7h16\"/><path d=\"m16 21 4-4-4-4\"/><path d=\"M20 17H4\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 13:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m20 17-5-5 5-5\"/><path d=\"m4 17 5-5-5-5\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 14:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m9 7-5 5 5 5\"/><path d=\"m15 7 5 5-5 5\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 15:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m12 14 4-4\"/><path d=\"M3.34 19a10 10 0 1 1 17.32 0\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 16:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle cx=\"6\" cy=\"6\" r=\"3\"/><path d=\"M8.12 8.12 12 12\"/><path d=\"M20 4 8.12 15.88\"/><circle cx=\"6\" cy=\"18\" r=\"3\"/><path d=\"M14.8 14.8 20 20\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 17:
      // The hot spot sits on the chevron at the left, not in the middle: the chevron spans x 2 to
      // 5, which lands at about 5.2 to 8.4, around 7.
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><rect width=\"13\" height=\"7\" x=\"8\" y=\"3\" rx=\"1\"/><path d=\"m2 9 3 3-3 3\"/><rect width=\"13\" height=\"7\" x=\"8\" y=\"14\" rx=\"1\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {7, 16});
    case 18:
      // Mirrors kind 17: the chevron spans x 19 to 22, which lands at about 23.6 to 26.8, around
      // 25.
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><rect width=\"13\" height=\"7\" x=\"3\" y=\"3\" rx=\"1\"/><path d=\"m22 15-3-3 3-3\"/><rect width=\"13\" height=\"7\" x=\"3\" y=\"14\" rx=\"1\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {25, 16});
    case 19:
      // The tip lands at 3 + 2 * 26 / 24, about 5.2, hence {5, 5}.
      return One(kPenSvg, {3, 3, 26, 26}, kWhite, {5, 5});
    case 21:
      // Same drawing as kind 2 in SoftwareCursorGlyphFor, but in the smaller box and with the hot
      // spot in the centre.
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M18 11V6a2 2 0 0 0-2-2a2 2 0 0 0-2 2\"/><path d=\"M14 10V4a2 2 0 0 0-2-2a2 2 0 0 0-2 2v2\"/><path d=\"M10 10.5V6a2 2 0 0 0-2-2a2 2 0 0 0-2 2v8\"/><path d=\"M18 8a2 2 0 1 1 4 0v6a8 8 0 0 1-8 8h-2c-2.8 0-4.5-.86-5.99-2.34l-3.6-3.6a2 2 0 0 1 2.83-2.82L7 15\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 22:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M18 11.5V9a2 2 0 0 0-2-2a2 2 0 0 0-2 2v1.4\"/><path d=\"M14 10V8a2 2 0 0 0-2-2a2 2 0 0 0-2 2v2\"/><path d=\"M10 9.9V9a2 2 0 0 0-2-2a2 2 0 0 0-2 2v5\"/><path d=\"M6 14a2 2 0 0 0-2-2a2 2 0 0 0-2 2\"/><path d=\"M18 11a2 2 0 1 1 4 0v3a8 8 0 0 1-8 8h-4a8 8 0 0 1-8-8 2 2 0 1 1 4 0\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 23:
      // The lens is centred on (11, 11), which lands at about 14.9, so the hot spot lies inside
      // the lens rather than at the box centre. Kind 24 lacks only the vertical line; with equal
      // values the drawing does not jump between the two.
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle cx=\"11\" cy=\"11\" r=\"8\"/><line x1=\"21\" y1=\"21\" x2=\"16.65\" y2=\"16.65\"/><line x1=\"11\" y1=\"8\" x2=\"11\" y2=\"14\"/><line x1=\"8\" y1=\"11\" x2=\"14\" y2=\"11\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {14, 14});
    case 24:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle cx=\"11\" cy=\"11\" r=\"8\"/><line x1=\"21\" y1=\"21\" x2=\"16.65\" y2=\"16.65\"/><line x1=\"8\" y1=\"11\" x2=\"14\" y2=\"11\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {14, 14});
    case 26:
      // The lower end of the drawing, (2, 22), lands at about (5.2, 26.8); the hot spot lies just
      // beyond its rounded stroke end.
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m12 9-8.414 8.414A2 2 0 0 0 3 18.828v1.344a2 2 0 0 1-.586 1.414A2 2 0 0 1 3.828 21h1.344a2 2 0 0 0 1.414-.586L15 12\"/><path d=\"m18 9 .4.4a1 1 0 1 1-3 3l-3.8-3.8a1 1 0 1 1 3-3l.4.4 3.4-3.4a1 1 0 1 1 3 3z\"/><path d=\"m2 22 .414-.414\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {4, 28});
    case 27:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M12 2v20\"/><path d=\"m15 19-3 3-3-3\"/><path d=\"m19 9 3 3-3 3\"/><path d=\"M2 12h20\"/><path d=\"m5 9-3 3 3 3\"/><path d=\"m9 5 3-3 3 3\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 28:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M4.929 4.929 19.07 19.071\"/></svg>",
                 {3, 3, 26, 26}, 0xFFE5484D, {16, 16});
    case 20: {
      // This box keeps the pen at scale 1, with its tip near (4, 4), and leaves room at the bottom
      // right for the plus.
      CursorGlyph glyph = One(kPenSvg, {2, 2, 24, 24}, kWhite, {5, 5});
      // Painted second, so the plus lies over the pen where the boxes overlap (19 to 26). At a
      // scale of 11 / 24 its strokes run from about 21.3 to 27.7. The count has to be raised as
      // well, since PaintCursor draws only the counted layers.
      glyph.Layers[1] = {kPlusSvg, {19, 19, 11, 11}, kWhite};
      glyph.LayerCount = 2;
      return glyph;
    }
    default:
      // Kinds 1 to 5 and 25 also end here when asked for directly, since their drawings are in
      // SoftwareCursorGlyphFor.
      return CursorGlyph{};
  }
}

CursorGlyph SoftwareCursorGlyphFor(CursorKind kind) {
  switch (kind) {
    case 1:
      // The full box scales by 32 / 24, and the hot spot is the path's first point: 4.037 * 32 /
      // 24 = 5.3827 and 4.688 * 32 / 24 = 6.2507.
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M4.037 4.688a.495.495 0 0 1 .651-.651l16 6.5a.5.5 0 0 1-.063.947l-6.124 1.58a2 2 0 0 0-1.438 1.435l-1.579 6.126a.5.5 0 0 1-.947.063z\"/></svg>",
                 {0, 0, 32, 32}, kWhite, {5.3827, 6.2507});
    case 2:
      // The hot spot is (8, 2) in the view box times 32 / 24, just above the top of the leftmost
      // upright finger at (8, 4).
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M18 11V6a2 2 0 0 0-2-2a2 2 0 0 0-2 2\"/><path d=\"M14 10V4a2 2 0 0 0-2-2a2 2 0 0 0-2 2v2\"/><path d=\"M10 10.5V6a2 2 0 0 0-2-2a2 2 0 0 0-2 2v8\"/><path d=\"M18 8a2 2 0 1 1 4 0v6a8 8 0 0 1-8 8h-2c-2.8 0-4.5-.86-5.99-2.34l-3.6-3.6a2 2 0 0 1 2.83-2.82L7 15\"/></svg>",
                 {0, 0, 32, 32}, kWhite, {10.6667, 2.6667});
    case 3:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><polyline points=\"4 7 4 4 20 4 20 7\"/><line x1=\"9\" y1=\"20\" x2=\"15\" y2=\"20\"/><line x1=\"12\" y1=\"4\" x2=\"12\" y2=\"20\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 4:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m18 8 4 4-4 4\"/><path d=\"M2 12h20\"/><path d=\"m6 8-4 4 4 4\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 5:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M8 18 12 22 16 18\"/><path d=\"m8 6 4-4 4 4\"/><path d=\"M12 2v20\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    case 25:
      return One("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><circle cx=\"12\" cy=\"12\" r=\"10\"/><line x1=\"22\" y1=\"12\" x2=\"18\" y2=\"12\"/><line x1=\"6\" y1=\"12\" x2=\"2\" y2=\"12\"/><line x1=\"12\" y1=\"6\" x2=\"12\" y2=\"2\"/><line x1=\"12\" y1=\"22\" x2=\"12\" y2=\"18\"/></svg>",
                 {3, 3, 26, 26}, kWhite, {16, 16});
    default:
      return CursorGlyphFor(kind);
  }
}

namespace {

// One layer in its box (cursor-box units scaled by s) at the origin.
void DrawLayer(Renderer& renderer, const CursorLayer& layer, Point origin, float s, std::uint32_t color) {
  // A value with a zero top byte counts as opaque, so 0x00E5484D and 0xFFE5484D draw alike and
  // full transparency cannot be expressed; 0x80FFFFFF gives 128 / 255, about 0.5.
  const float alpha = color > 0xFFFFFF ? static_cast<float>((color >> 24) & 0xFF) / 255.0f : 1.0f;
  const Color tint{static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(color & 0xFF) / 255.0f, alpha};
  DrawSvgIcon(renderer, layer.Svg,
              {origin.x + s * layer.Box.x, origin.y + s * layer.Box.y, s * layer.Box.width, s * layer.Box.height},
              tint);
}

}  // namespace

void PaintCursor(Renderer& renderer, CursorKind kind, Point hotspot, float size) {
  // These kinds have to leave before the lookup: they have no glyph, and the fallback below would
  // draw the arrow for them.
  if (kind == kCursorDefault || kind == kCursorHidden || kind == 30) return;
  CursorGlyph glyph = SoftwareCursorGlyphFor(kind);
  if (glyph.LayerCount == 0 || !glyph.Layers[0].Svg) glyph = SoftwareCursorGlyphFor(kCursorArrow);
  size = std::max(size, 16.0f);
  const float s = size / 32.0f;
  // The outline offset stays at 2 or more however small the cursor: size 16 gives s = 0.5 and 2 *
  // s = 1, raised to 2, while size 64 gives 4.
  const float o = std::max(2.0f * s, 2.0f);
  // Places the box so that the glyph's hot spot falls on the given point: for the point (100,
  // 100), size 64 and a glyph hot spot of (4, 28), the origin is (92, 44).
  const Point origin{hotspot.x - s * glyph.Hotspot.x, hotspot.y - s * glyph.Hotspot.y};
  constexpr std::uint32_t kOutline = 0xFF101012;
  const Point offsets[8] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o, -o}, {o, -o}, {-o, o}, {o, o}};
  // All outlines go down before any colour. Finishing one layer at a time would let the dark
  // copies of the plus in kind 20 cover the pen's white strokes. That kind takes 16 outline draws
  // and 2 colour draws.
  for (const Point& d : offsets)
    for (std::uint32_t i = 0; i < glyph.LayerCount; ++i)
      DrawLayer(renderer, glyph.Layers[i], {origin.x + d.x, origin.y + d.y}, s, kOutline);
  for (std::uint32_t i = 0; i < glyph.LayerCount; ++i)
    DrawLayer(renderer, glyph.Layers[i], origin, s, glyph.Layers[i].Color);
}

}  // namespace vx::ui
