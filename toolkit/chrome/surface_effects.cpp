// Drop shadows, sheen, grain and lit outlines of raised surfaces.
#include "toolkit/chrome/surface_effects.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// The theme's shadow colour has this alpha; a caller's shadow alpha is
// taken relative to it.
constexpr float kThemeShadowAlpha = 0.35f;


bool FiniteWithArea(const Rect& r) { return IsFinite(r) && HasArea(r); }

// Uses the Rec. 709 weights on the channels as stored, without linearising them first; pure green
// gives 0.7152.
float Luminance(const Color& c) { return std::clamp(0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b, 0.0f, 1.0f); }

// The share of the light that comes from above.
float LightFromAbove(const SurfaceLight& light) { return std::clamp(-light.DirectionY, 0.0f, 1.0f); }

// A radius of half a unit or less is drawn as a plain rectangle.
void StrokeOutline(Renderer& renderer, const Rect& rect, float radius, const Color& color, float width) {
  if (radius > 0.5f)
    renderer.StrokeRoundedRect(rect, radius, color, width);
  else
    renderer.StrokeRect(rect, color, width);
}

}  // namespace

// Positive amounts move each channel toward white and negative ones toward black, leaving alpha
// alone. A channel of 0.4 becomes 0.7 at 0.5 and 0.2 at -0.5. Nothing is clamped, so amounts
// should stay within -1 to 1.
Color ToneColor(const Color& color, float amount) {
  Color c = color;
  if (amount >= 0) {
    c.r += (1 - c.r) * amount;
    c.g += (1 - c.g) * amount;
    c.b += (1 - c.b) * amount;
  } else {
    c.r -= c.r * -amount;
    c.g -= c.g * -amount;
    c.b -= c.b * -amount;
  }
  return c;
}

// Builds the shadow as data, which PaintElevationShadow then draws. Each early return hands back
// the shadow as constructed, with no layers filled in here. The negated comparisons also turn away
// NaN parameters, which a plain "<=" would let through.
ElevationShadow ComputeElevationShadow(const Rect& surface, std::uint8_t level, const Color& color) {
  ElevationShadow shadow;
  const ElevationShadowParams p = ElevationShadowParamsFor(level);
  if (!(p.ShadowOpacity > 0.001f) || !(p.ShadowBlur > 0) || !FiniteWithArea(surface)) return shadow;
  const SurfaceLight light = ComputeSurfaceLight(surface, level);
  if (!(light.Strength > 0)) return shadow;
  // A colour with the theme's alpha of 0.35 keeps the level's opacity, and one of 0.175 halves it.
  // A colour with almost no alpha counts as unscaled rather than as invisible.
  float k = p.ShadowOpacity * (color.a > 0.001f ? color.a / kThemeShadowAlpha : 1.0f);
  k = std::clamp(k, 0.0f, 0.95f);
  if (k <= 0.002f) return shadow;
  // Below one 8-bit step of change over the sunken surface nothing shows.
  if (Luminance(CurrentTheme().SurfaceSunken) * 255 * k < 1) return shadow;
  // The shadow falls away from the light: with light straight from above, DirectionY is -1, and an
  // offset of 8 moves the shadow down by 8.
  const float ox = -light.DirectionX * p.ShadowOffset;
  const float oy = -light.DirectionY * p.ShadowOffset;
  shadow.count = 2;
  // The wide, faint layer stays close under the surface with about a third of the offset, and the
  // tighter, stronger one takes all of it. A blur of 20 and an offset of 8 give blurs of 20 and
  // 8.4 at offsets of 2.8 and 8.
  shadow.layers[0] = {WithAlpha(color, 0.32f * k), std::max(4.0f, p.ShadowBlur), 0.35f * ox, 0.35f * oy};
  shadow.layers[1] = {WithAlpha(color, 0.5f * k), std::max(1.5f, 0.42f * p.ShadowBlur), ox, oy};
  return shadow;
}

void PaintElevationShadow(Renderer& renderer, const Rect& surface, float radius, std::uint8_t level,
                          const Color& color) {
  if (!std::isfinite(radius) || radius < 0) return;
  const ElevationShadow shadow = ComputeElevationShadow(surface, level, color);
  for (int i = 0; i < shadow.count; ++i) {
    const ShadowLayer& layer = shadow.layers[i];
    renderer.DrawShadow(surface, radius, layer.color, layer.blur, layer.dx, layer.dy);
  }
}

void PaintSurfaceSheen(Renderer& renderer, const Rect& surface, float radius, const Color& fill,
                       std::uint8_t level) {
  if (!std::isfinite(radius) || radius < 0 || !IsFinite(surface)) return;
  const ElevationShadowParams p = ElevationShadowParamsFor(level);
  const bool any = p.SheenLight > 0 || p.SheenShade > 0 || p.Gloss > 0 || p.Grain > 0;
  // The gradient repaints the whole surface in toned versions of the fill, so a translucent fill
  // is left out: it would be laid on twice.
  if (!any || !(surface.width > 1) || !(surface.height > 1) || !(fill.a >= 0.99f)) return;
  const SurfaceLight light = ComputeSurfaceLight(surface, level);
  if (!(light.Strength > 0)) return;
  const float u = LightFromAbove(light);
  // Light from above brightens the top and darkens the bottom: gloss 0.04 plus sheen 0.06 at u =
  // 0.5 gives 0.05. When the light comes from below, u is 0 and only the grain is drawn.
  const float top = (p.Gloss + p.SheenLight) * u;
  const float bottom = -u * p.SheenShade;
  if (std::fabs(top) > 0.0005f || std::fabs(bottom) > 0.0005f) {
    renderer.FillRoundedRectGradient(surface, radius, ToneColor(fill, top), ToneColor(fill, bottom),
                                     Renderer::GradientAxis::Vertical);
  }
  // Must follow the gradient, which would otherwise cover the grain. The corner radius serves as
  // the inset.
  FillSurfaceGrain(renderer, surface, radius, fill, p);
}

void FillSurfaceGrain(Renderer& renderer, const Rect& rect, float inset, const Color& base,
                      const ElevationShadowParams& effects) {
  const float g = effects.Grain;
  if (!(g > 0.001f) || !IsFinite(rect) || !std::isfinite(inset)) return;
  // The pattern fills a plain rectangle, so it is pulled in to stay clear of rounded corners; a
  // radius of 10 insets it by 7 on each side.
  const float d = 0.7f * inset;
  const Rect inner{rect.x + d, rect.y + d, rect.width - 2 * d, rect.height - 2 * d};
  if (inner.width < 2.0f || inner.height < 2.0f) return;
  const float l = Luminance(base);
  // One cell is one device pixel: 0.5 units at a scale of 2. Scales below 1 count as 1.
  const float cell = 1.0f / std::max(renderer.DpiScale(), 1.0f);
  const Color clear{0, 0, 0, 0};
  // White at alpha a raises luminance by a * (1 - l) and black lowers it by a * l, so dividing by
  // those factors makes both specks differ from the base by about g. With l = 0.8 and g = 0.02 the
  // alphas are 0.1 and 0.025. The 0.06 floor avoids dividing by zero on pure white or black.
  renderer.FillPattern(inner, 4, Color{1, 1, 1, std::min(g / std::max(1 - l, 0.06f), 1.0f)}, clear, cell);
  renderer.FillPattern(inner, 5, Color{0, 0, 0, std::min(g / std::max(l, 0.06f), 1.0f)}, clear, cell);
}

void PaintLitBorder(Renderer& renderer, const Rect& surface, float radius, const Color& color, float width,
                    std::uint8_t level) {
  if (!IsFinite(surface) || surface.width < 0 || surface.height < 0) return;
  if (!std::isfinite(radius) || radius < 0 || !std::isfinite(width) || width < 0) return;
  // 1. The outline; thin ones move half a device pixel inward so that they
  //    land on pixel centres.
  const bool outlined = width > 0 && color.a > 0.001f;
  Rect o = surface;
  float rho = radius;
  if (outlined) {
    if (width <= 2.5f) {
      const float q = 0.5f / std::max(1.0f, renderer.DpiScale());
      // At scale 1 an edge at x = 10 moves to 10.5. The lower bound keeps the size positive on
      // tiny surfaces.
      o = {surface.x + q, surface.y + q, std::max(surface.width - 2 * q, q), std::max(surface.height - 2 * q, q)};
      rho = std::max(radius - q, 0.0f);
    }
    StrokeOutline(renderer, o, rho, color, width);
  }
  // 2-3. The amounts and the light.
  const ElevationShadowParams p = ElevationShadowParamsFor(level);
  const float e = p.EdgeLight;
  const float gloss = p.TopHighlight;
  // Without edge light or gloss the plain outline drawn above is the whole result.
  if (!(e > 0 || gloss > 0) || !(surface.width > 1) || !(surface.height > 1)) return;
  const SurfaceLight light = ComputeSurfaceLight(surface, level);
  if (!(light.Strength > 0)) return;
  const float dx = light.DirectionX;
  const float dy = light.DirectionY;
  // The radius is capped at half the shorter side, d is how far the corner bands reach inward, and
  // m is the margin outside the surface that keeps the clips from cutting the stroke.
  const float r = std::min(std::min(surface.width, surface.height) / 2, radius);
  const float d = std::max(width, r);
  const float m = std::max(1.0f, width);
  const Rect& s = surface;
  // 4. Edge light: the top band and its corners toward the light, the bottom
  //    band away from it, then the straight parts of the sides.
  if (outlined && e > 0) {
    if (std::fabs(dy) > 0.02f) {
      renderer.PushClip({s.x - m, s.y - m, s.width + 2 * m, m + d});
      // Strokes the whole outline again under the clip, so the tone follows the corner curves.
      // With dy = -1 and e = 0.3 the top is toned by 0.3 and the bottom by -0.3; light from below
      // swaps them.
      StrokeOutline(renderer, o, rho, ToneColor(color, -dy * e), width);
      // Popped before the next push so that the bottom band is not confined to the top one.
      renderer.PopClip();
      renderer.PushClip({s.x - m, s.y + s.height - d, s.width + 2 * m, m + d});
      StrokeOutline(renderer, o, rho, ToneColor(color, dy * e), width);
      renderer.PopClip();
    }
    // The side lines run only between the two bands, so corners are not toned twice; when the
    // bands meet there is no straight part left.
    if (std::fabs(dx) > 0.02f && o.height > 2 * d) {
      const float top = o.y + d;
      const float bottom = o.y + o.height - d;
      renderer.DrawLine({o.x, top}, {o.x, bottom}, ToneColor(color, -dx * e), width);
      const float right = o.x + o.width;
      renderer.DrawLine({right, top}, {right, bottom}, ToneColor(color, dx * e), width);
    }
  }
  // 5. The gloss line just inside the top edge, clear of the corners.
  const float u = LightFromAbove(light);
  // Gloss does not depend on the outline, so it also appears on a surface with no border.
  if (gloss > 0 && u > 0) {
    const float top = o.y + m;
    const float line_width = o.width - 2 * r;
    // A width of 100 with r = 8 leaves a line of 84. It is skipped when no more than one unit
    // remains below its top, or when the corners use up the width.
    if (o.y + o.height - top > 1 && line_width > 0) renderer.FillRect({o.x + r, top, line_width, 1}, Color{1, 1, 1, u * gloss});
  }
}

}  // namespace vx::ui
