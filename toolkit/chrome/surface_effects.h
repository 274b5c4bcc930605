// What raised surfaces of the default chrome are drawn with: the two-layer
// drop shadow, the sheen (and grain) over an opaque fill, and the lit
// outline with its gloss line, all from one light that shines from the upper
// left and leans toward the pointer. Each scales with the elevation level,
// the theme's shadow strength and finish, and the effects level; at level 0,
// with effects off or at strength 0 only the plain outline remains.
// UI thread only.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/chrome/effects.h"

namespace vx::ui {

class Renderer;

// The colour's red, green and blue moved toward white by `amount` (>= 0) or
// toward black by -amount (< 0); alpha kept.
Color ToneColor(const Color& color, float amount);

// One blurred layer of a drop shadow.
struct ShadowLayer {
  Color color;
  float blur = 0;
  float dx = 0;
  float dy = 0;
};
// The ambient and key layers of a surface's drop shadow; count is 0 when
// nothing would show (no shadow at the level, no light, a transparent or
// imperceptible shadow over the theme's sunken surface, an empty rectangle).
struct ElevationShadow {
  int count = 0;
  ShadowLayer layers[2];
};
ElevationShadow ComputeElevationShadow(const Rect& surface, std::uint8_t level, const Color& color);

// The surface's drop shadow, under the surface (draw it first).
void PaintElevationShadow(Renderer& renderer, const Rect& surface, float radius, std::uint8_t level,
                          const Color& color);
// The vertical sheen and the grain over a surface just filled with `fill`;
// only over opaque fills (alpha 0.99 or more).
void PaintSurfaceSheen(Renderer& renderer, const Rect& surface, float radius, const Color& fill,
                       std::uint8_t level);
// The surface's outline (thin ones inset half a device pixel), its edges
// toned toward and away from the light, and a gloss line under the top edge.
void PaintLitBorder(Renderer& renderer, const Rect& surface, float radius, const Color& color, float width,
                    std::uint8_t level);
// Two one-device-pixel speckle patterns (light and dark) over the rectangle
// shrunk by 0.7 x inset, at the grain strength of `effects`; light specks
// show more on dark bases and dark specks on light ones.
void FillSurfaceGrain(Renderer& renderer, const Rect& rect, float inset, const Color& base,
                      const ElevationShadowParams& effects);

}  // namespace vx::ui
