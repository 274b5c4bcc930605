// The fills the decorative chrome styles are drawn from: gradient bands, soft
// glows, ribbons, ring arcs, wedges, hearts and stars. Each fill is one body
// made for two targets, the window's Renderer (a display list) and a
// CoverageCanvas (a small raster that is blurred afterwards), and reduces
// every shape to rectangles, circles and convex polygons, which both targets
// have. Also here: the DIP-to-pixel raster primitives, the raster blur and a
// few small colour and outline helpers of the chrome code.
//
// Angles are in turns (1 turn = 2 pi), growing clockwise on the screen.
// Softness is 0..1; a non-finite softness counts as 0. A non-finite or empty
// rectangle, radius or size draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

class Renderer;
class CoverageCanvas;

// Raster primitives: DIP geometry mapped to canvas pixels by the canvas's
// origin and scales (radii by the mean of the two scales).
void RasterFillRect(CoverageCanvas& canvas, const Rect& rect, const Color& color);
void RasterFillCircle(CoverageCanvas& canvas, Point centre, float radius, const Color& color);
void RasterFillPolygon(CoverageCanvas& canvas, const Point* points, std::size_t count, const Color& color);
void RasterFillRoundedRect(CoverageCanvas& canvas, const Rect& rect, float radius, const Color& color);

// The rectangle and rounded-rectangle primitives on either target (the
// renderer's own operations, or the raster ones above).
void StyleFillRect(Renderer& renderer, const Rect& rect, const Color& color);
void StyleFillRect(CoverageCanvas& canvas, const Rect& rect, const Color& color);
void StyleFillRoundedRect(Renderer& renderer, const Rect& rect, float radius, const Color& color);
void StyleFillRoundedRect(CoverageCanvas& canvas, const Rect& rect, float radius, const Color& color);

// The fills; Target is Renderer or CoverageCanvas.
//
// Bands from `from` to `to` (top to bottom when vertical, else left to
// right), one per colour step (1..40) less 60 % at softness 1, never more than
// the length in DIPs; each band overlaps the next by 1 DIP.
template <typename Target>
void FillGradientBands(Target& target, const Rect& rect, const Color& from, const Color& to, bool vertical,
                       float softness);
// The same through n >= 2 evenly spaced colours (n..64 bands).
template <typename Target>
void FillMultiStopBands(Target& target, const Rect& rect, const Color* colors, std::int32_t n, bool vertical,
                        float softness);
// 4..14 stacked circles whose centre adds up to `alpha`; only the colour's
// red, green and blue count. Softness widens the glow by up to 60 %.
template <typename Target>
void FillSoftGlow(Target& target, Point centre, float radius, const Color& color, float alpha, float softness);
// A band across rect's width (5..12 segments) whose centre line follows 0.85
// of a sine period; tapered ribbons keep 45 % of their thickness at the ends.
template <typename Target>
void FillRibbon(Target& target, const Rect& rect, float centre_y, float amplitude, float phase, float thickness,
                const Color& left, const Color& right, float softness, bool taper);
// Part of a ring (4..12 segments); softness thickens it inward by up to 40 %.
template <typename Target>
void FillRingArc(Target& target, Point centre, float inner, float outer, float start_turn, float end_turn,
                 const Color& color, float softness);
// A pie slice of 2..10 segments.
template <typename Target>
void FillWedge(Target& target, Point centre, float radius, float start_turn, float end_turn, const Color& color);
// Two circles and a triangle; nothing for a size of 1 or less.
template <typename Target>
void FillHeart(Target& target, Point centre, float size, const Color& color);
// A five-pointed star whose tips span `size`; nothing for a size of 1 or less.
template <typename Target>
void FillStar(Target& target, Point centre, float size, float rotation_turns, const Color& color);

// round(largest red, green or blue difference x 255); alpha ignored.
std::int32_t GradientStepCount(const Color& a, const Color& b);

// The centre line of a ribbon: base + amplitude x sin(u x 2 pi x 0.85 + phase).
struct RibbonCentreY {
  const float& base;
  const float& amplitude;
  const float& phase;
  float operator()(float u) const;
};

// A Gaussian blur of `sigma` pixels approximated by three box blurs, on all
// four channels of 0xAARRGGBB pixels; nothing when sigma is 0.35 or less (or
// not finite) or the vector is smaller than width x height.
void BlurPixels(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height, float sigma);
// Box blurs of radius r over 4-float pixels, along rows or columns, edge
// pixels repeated.
void BoxBlurRows(const std::vector<float>& source, std::vector<float>& destination, std::int32_t width,
                 std::int32_t height, std::int32_t r);
void BoxBlurColumns(const std::vector<float>& source, std::vector<float>& destination, std::int32_t width,
                    std::int32_t height, std::int32_t r);
// The box radius BlurPixels uses for sigma; 0 when it leaves the pixels alone.
std::int32_t BlurBoxRadius(float sigma);
// round(value) clamped to lo..hi; NaN gives lo. Safe for any float.
std::int32_t RoundClamped(float value, std::int32_t lo, std::int32_t hi);

Point RectFractionPoint(const Rect& rect, float fx, float fy);
float MinSideScaled(const Rect& rect, float k);
// Red, green and blue moved toward white by strength x amount (amount > 0)
// or toward black by strength x -amount; alpha kept.
Color ShadeColor(const Color& color, float strength, float amount);
// colour + (opaque black - colour) x k, on all four channels.
Color DarkenColor(const Color& color, float k);
// The negated y of a direction, clamped to 0..1.
float UpwardFactor(Point direction);

// Outlines a rectangle in a colour: rounded when the radius exceeds 0.5.
struct StrokeChromeOutline {
  const float& radius;
  Renderer& renderer;
  const Rect& rect;
  const float& width;
  void operator()(const Color& color) const;
};

}  // namespace vx::ui
