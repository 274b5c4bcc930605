// The chrome style fills on both targets, the raster primitives and the blur.
#include "toolkit/chrome/chrome_style_fills.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "toolkit/chrome/surface_effects.h"
#include "toolkit/painter/coverage_canvas.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Builds gradients, glows, ribbons, arcs and simple shapes out of flat-coloured rectangles,
// circles and polygons, and blurs pixel buffers. The fills are templates whose calls resolve by
// overload to a Renderer or a CoverageCanvas, so both targets get the same geometry. On a canvas,
// the raster primitives first turn DIPs into canvas pixels by origin and scale. Softness lowers
// the number of gradient bands but widens glows, ribbons and arcs. The blur is separate: it
// unpacks pixels to floats, runs box passes back and forth between two buffers and packs the
// result.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A non-finite softness counts as 0.
float Soft(float softness) { return std::isfinite(softness) ? softness : 0.0f; }



// Alpha is interpolated like the colour channels. The factor is not clamped here, so the gradient
// and ribbon code clamps it first.
Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Angles are in turns: 0 points right and 0.25 towards larger y, which is down, so growing turns
// run clockwise on screen.
Point OnCircle(Point c, float r, float turn) {
  return {c.x + r * std::cos(kTwoPi * turn), c.y + r * std::sin(kTwoPi * turn)};
}

// These overload pairs let a fill template be written once; the type of the target picks the
// drawing call.
void Circle(Renderer& r, Point c, float radius, const Color& color) { r.FillCircle(c, radius, color); }
void Circle(CoverageCanvas& c, Point centre, float radius, const Color& color) {
  RasterFillCircle(c, centre, radius, color);
}
void Polygon(Renderer& r, const Point* p, std::size_t n, const Color& color) { r.FillPolygon(p, n, color); }
void Polygon(CoverageCanvas& c, const Point* p, std::size_t n, const Color& color) {
  RasterFillPolygon(c, p, n, color);
}

// How many bands cover a length: at most the whole DIPs of the length.
std::int32_t BandCount(float length, std::int32_t wanted, std::int32_t least) {
  // A length shorter than the wanted count gets one band per whole DIP, without applying the
  // minimum: 10.7 DIPs with 40 wanted give 10 bands.
  if (length < static_cast<float>(wanted)) return static_cast<std::int32_t>(length);
  return std::max(wanted, least);
}

template <typename Target>
void FillBand(Target& target, const Rect& rect, bool vertical, float length, std::int32_t i, std::int32_t count,
              const Color& color) {
  const float start = static_cast<float>(i) * length / static_cast<float>(count);
  // A band runs 1 DIP past its share so that no seam shows, and the next band covers the excess,
  // so bands must be drawn in rising order. With length 100 and 4 bands, the first covers 0 to 26
  // and the second 25 to 51; the last stops at 100.
  const float end = std::min(static_cast<float>(i + 1) * length / static_cast<float>(count) + 1.0f, length);
  const Rect band = vertical ? Rect{rect.x, rect.y + start, rect.width, end - start}
                             : Rect{rect.x + start, rect.y, end - start, rect.height};
  StyleFillRect(target, band, color);
}

}  // namespace

std::int32_t RoundClamped(float value, std::int32_t lo, std::int32_t hi) {
  // The negated test sends NaN to the lower bound. Both range checks come before the conversion,
  // so lround only sees values that fit.
  if (!(value >= static_cast<float>(lo))) return lo;
  if (!(value <= static_cast<float>(hi))) return hi;
  return static_cast<std::int32_t>(std::lround(value));
}

// ---- raster primitives ----

void RasterFillRect(CoverageCanvas& canvas, const Rect& rect, const Color& color) {
  // The negated comparisons also reject NaN. An alpha of 0.002 or less is skipped as invisible.
  if (!IsFinite(rect) || !(rect.width > 0) || !(rect.height > 0) || !(color.a > 0.002f)) return;
  // The origin is in DIPs, so it is subtracted before scaling. With origin 10 and scale 2, x 15
  // and width 4 become pixels 10 to 18. The edges stay fractional.
  const float left = (rect.x - canvas.OriginX()) * canvas.ScaleX();
  const float right = (rect.x + rect.width - canvas.OriginX()) * canvas.ScaleX();
  const float top = (rect.y - canvas.OriginY()) * canvas.ScaleY();
  const float bottom = (rect.y + rect.height - canvas.OriginY()) * canvas.ScaleY();
  canvas.FillRectRows(top, bottom, {left, right}, color);
}

void RasterFillCircle(CoverageCanvas& canvas, Point centre, float radius, const Color& color) {
  // Uses the mean of the two scales, so the shape stays a circle when they differ: scales 1 and 2
  // turn a radius of 4 into 6. The check below tests the scaled value, which also catches a scale
  // that is not finite.
  const float rp = radius * (canvas.ScaleX() + canvas.ScaleY()) / 2.0f;
  if (!IsFinite(centre) || !std::isfinite(rp) || !(rp > 0)) return;
  const float cx = (centre.x - canvas.OriginX()) * canvas.ScaleX();
  const float cy = (centre.y - canvas.OriginY()) * canvas.ScaleY();
  canvas.FillCircleRows(cy - rp, cy + rp, {cx, cy, rp}, color);
}

void RasterFillPolygon(CoverageCanvas& canvas, const Point* points, std::size_t count, const Color& color) {
  if (points == nullptr || count < 3) return;
  // Up to 16 points fit on the stack, which covers the polygons built by the fills in this unit;
  // larger ones use the heap vectors.
  std::array<float, 16> local_x{};
  std::array<float, 16> local_y{};
  std::vector<float> heap_x;
  std::vector<float> heap_y;
  float* xs = local_x.data();
  float* ys = local_y.data();
  if (count > local_x.size()) {
    heap_x.resize(count);
    heap_y.resize(count);
    xs = heap_x.data();
    ys = heap_y.data();
  }
  float low = 0;
  float high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // One bad point drops the whole polygon. Nothing has been drawn yet, as the canvas is called
    // only after the loop.
    if (!IsFinite(points[i])) return;
    xs[i] = (points[i].x - canvas.OriginX()) * canvas.ScaleX();
    ys[i] = (points[i].y - canvas.OriginY()) * canvas.ScaleY();
    // The first point seeds both limits, since starting from 0 would stretch the row range of a
    // polygon that lies away from row 0.
    low = i == 0 ? ys[i] : std::min(low, ys[i]);
    high = i == 0 ? ys[i] : std::max(high, ys[i]);
  }
  canvas.FillPolygonRows(low, high, {std::span<const float>(xs, count), std::span<const float>(ys, count)}, color);
}

void RasterFillRoundedRect(CoverageCanvas& canvas, const Rect& rect, float radius, const Color& color) {
  if (!IsFinite(rect) || !(rect.width > 0) || !(rect.height > 0)) return;
  const float left = (rect.x - canvas.OriginX()) * canvas.ScaleX();
  const float right = (rect.x + rect.width - canvas.OriginX()) * canvas.ScaleX();
  const float top = (rect.y - canvas.OriginY()) * canvas.ScaleY();
  const float bottom = (rect.y + rect.height - canvas.OriginY()) * canvas.ScaleY();
  float rp = radius * (canvas.ScaleX() + canvas.ScaleY()) / 2.0f;
  // The radius may not exceed half the shorter side, or opposite corners would overlap: a 10 by 4
  // pixel rectangle with radius 8 gets 2. A radius that is not finite gives square corners.
  rp = std::isfinite(rp) ? std::clamp(rp, 0.0f, std::min((right - left) / 2.0f, (bottom - top) / 2.0f)) : 0.0f;
  canvas.FillRoundedRectRows(top, bottom, {rp, top, bottom, left, right}, color);
}

void StyleFillRect(Renderer& renderer, const Rect& rect, const Color& color) { renderer.FillRect(rect, color); }
void StyleFillRect(CoverageCanvas& canvas, const Rect& rect, const Color& color) {
  RasterFillRect(canvas, rect, color);
}
void StyleFillRoundedRect(Renderer& renderer, const Rect& rect, float radius, const Color& color) {
  renderer.FillRoundedRect(rect, radius, color);
}
void StyleFillRoundedRect(CoverageCanvas& canvas, const Rect& rect, float radius, const Color& color) {
  RasterFillRoundedRect(canvas, rect, radius, color);
}

// ---- fills ----

std::int32_t GradientStepCount(const Color& a, const Color& b) {
  // Takes the channel that changes most, in steps of 1/255, since more bands than that would
  // repeat colours. Red going from 0.2 to 0.6 gives 102. Alpha is left out of the count.
  const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
  return RoundClamped(d * 255.0f, 0, 255 * 4);
}

// Draws a two-colour gradient as flat bands. An empty or non-finite rectangle draws nothing.
template <typename Target>
void FillGradientBands(Target& target, const Rect& rect, const Color& from, const Color& to, bool vertical,
                       float softness) {
  if (!IsFinite(rect) || !(rect.width > 0) || !(rect.height > 0)) return;
  const float length = vertical ? rect.height : rect.width;
  const std::int32_t steps = std::clamp(GradientStepCount(from, to), 1, 40);
  // Softness 0.5 keeps 70% of the steps, so black to white drops from 40 bands to 28. The result
  // may round to 0, and BandCount then supplies its minimum of 1.
  const std::int32_t n = RoundClamped((1.0f - 0.6f * Soft(softness)) * static_cast<float>(steps), 0, 40);
  const std::int32_t count = BandCount(length, n, 1);
  for (std::int32_t i = 0; i < count; ++i) {
    // Samples at the middle of the band: four bands use 0.125, 0.375, 0.625 and 0.875, so neither
    // end colour appears unmixed.
    const float f = std::clamp((static_cast<float>(i) + 0.5f) / static_cast<float>(count), 0.0f, 1.0f);
    FillBand(target, rect, vertical, length, i, count, Lerp(from, to, f));
  }
}

// Spreads the stops evenly along the length. At least two colours are needed, because a band mixes
// a neighbouring pair.
template <typename Target>
void FillMultiStopBands(Target& target, const Rect& rect, const Color* colors, std::int32_t n, bool vertical,
                        float softness) {
  if (colors == nullptr || n < 2) return;
  if (!IsFinite(rect) || !(rect.width > 0) || !(rect.height > 0)) return;
  const float length = vertical ? rect.height : rect.width;
  std::int32_t steps = 0;
  // Capping after each addition keeps a long list of stops from overflowing the sum.
  for (std::int32_t i = 0; i + 1 < n; ++i) steps = std::min(steps + GradientStepCount(colors[i], colors[i + 1]), 4096);
  // At least one step per stop, and at most 64 unless there are more stops than that.
  steps = std::clamp(steps, n, std::max(n, 64));
  const std::int32_t m = RoundClamped((1.0f - 0.6f * Soft(softness)) * static_cast<float>(steps), 0, steps);
  const std::int32_t count = BandCount(length, m, n);
  for (std::int32_t i = 0; i < count; ++i) {
    // The position is measured in stops. With 3 stops and 8 bands, band 5 lies at 5.5 / 8 * 2 =
    // 1.375, which mixes colours 1 and 2 at 0.375.
    const float pos = (static_cast<float>(i) + 0.5f) / static_cast<float>(count) * static_cast<float>(n - 1);
    // The upper limit n - 2 keeps k + 1 inside the array.
    const std::int32_t k = std::clamp(static_cast<std::int32_t>(pos), 0, n - 2);
    const float f = std::clamp(pos - static_cast<float>(k), 0.0f, 1.0f);
    FillBand(target, rect, vertical, length, i, count, Lerp(colors[k], colors[k + 1], f));
  }
}

// Stacks concentric discs of one low alpha, so the glow builds up towards the centre. The strength
// comes from the alpha argument; the colour's own alpha is ignored.
template <typename Target>
void FillSoftGlow(Target& target, Point centre, float radius, const Color& color, float alpha, float softness) {
  if (!(radius > 0) || !(alpha > 0.002f) || !std::isfinite(radius) || !IsFinite(centre)) return;
  const float big = radius * (1.0f + 0.6f * Soft(softness));
  const std::int32_t n = RoundClamped(alpha * 255.0f * 0.6f, 4, 14);
  // Chosen so that n layers together reach the wanted alpha, because 1 - (1 - layer)^n equals it.
  // Alpha 0.5 with 14 layers gives about 0.048 each. The cap of 0.95 stops a single layer from
  // being opaque, which would leave a hard disc with no falloff.
  const float layer = 1.0f - std::pow(1.0f - std::min(alpha, 0.95f), 1.0f / static_cast<float>(n));
  const Color c{color.r, color.g, color.b, layer};
  for (std::int32_t i = 0; i < n; ++i) {
    // Radii shrink evenly from the full size to 1/n of it, so the rim gets one layer, the centre
    // gets all n, and no disc has radius 0.
    Circle(target, centre, (1.0f - static_cast<float>(i) / static_cast<float>(n)) * big, c);
  }
}

// Draws a wavy band as a chain of quads whose centre line comes from RibbonCentreY. Thickness is
// measured vertically, not across the curve.
template <typename Target>
void FillRibbon(Target& target, const Rect& rect, float centre_y, float amplitude, float phase, float thickness,
                const Color& left, const Color& right, float softness, bool taper) {
  if (!IsFinite(rect) || !(rect.width > 0) || !(thickness > 0)) return;
  // One segment per 130 DIPs within 5 to 12: a ribbon 1040 wide has 8.
  const std::int32_t n = RoundClamped(rect.width / 130.0f, 5, 12);
  const float half = (1.0f + 0.35f * Soft(softness)) * thickness * 0.5f;
  const RibbonCentreY centre{centre_y, amplitude, phase};
  const auto edge = [&](float u) {
    // With taper the factor is 0 at both ends and 1 in the middle; without it, 1 throughout.
    return taper ? std::sin(std::clamp(u, 0.0f, 1.0f) * std::numbers::pi_v<float>) : 1.0f;
  };
  for (std::int32_t i = 0; i < n; ++i) {
    const float u0 = static_cast<float>(i) / static_cast<float>(n);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(n);
    const float x0 = rect.x + rect.width * u0;
    const float x1 = rect.x + rect.width * u1;
    // The 0.45 share keeps the ends from closing to a point. At thickness 20 and softness 0, a
    // tapered ribbon has a half height of 4.5 at its ends and 10 in the middle.
    const float h0 = (0.55f * edge(u0) + 0.45f) * half;
    const float h1 = (0.55f * edge(u1) + 0.45f) * half;
    const float y0 = centre(u0);
    // The end of one segment is computed from the same u as the start of the next, so neighbouring
    // quads meet without a gap.
    const float y1 = centre(u1);
    const Color c = Lerp(left, right, std::clamp((u0 + u1) / 2.0f, 0.0f, 1.0f));
    const Point quad[4] = {{x0, y0 - h0}, {x1, y1 - h1}, {x1, y1 + h1}, {x0, y0 + h0}};
    Polygon(target, quad, 4, c);
  }
}

// Draws part of a ring as quads between two radii. A negative sweep runs the other way round,
// while an empty sweep or an inner radius not below the outer draws nothing.
template <typename Target>
void FillRingArc(Target& target, Point centre, float inner, float outer, float start_turn, float end_turn,
                 const Color& color, float softness) {
  if (!(inner < outer) || !(std::fabs(end_turn - start_turn) > 0.0001f)) return;
  // Softness thickens the ring inwards and leaves the outer edge where it is: radii 20 and 30 with
  // softness 0.5 give an inner radius of 18. It stops at the centre.
  const float ri = std::max(outer - (1.0f + 0.4f * Soft(softness)) * (outer - inner), 0.0f);
  const float sweep = end_turn - start_turn;
  const std::int32_t n = RoundClamped(outer * std::fabs(sweep) / 22.0f, 4, 12);
  for (std::int32_t k = 0; k < n; ++k) {
    const float b0 = start_turn + static_cast<float>(k) * sweep / static_cast<float>(n);
    const float b1 = start_turn + static_cast<float>(k + 1) * sweep / static_cast<float>(n);
    // The inner points follow in reverse order so that the outline does not cross itself.
    const Point quad[4] = {OnCircle(centre, outer, b0), OnCircle(centre, outer, b1), OnCircle(centre, ri, b1),
                           OnCircle(centre, ri, b0)};
    Polygon(target, quad, 4, color);
  }
}

// Draws a pie slice as one polygon: the centre, then points along the arc.
template <typename Target>
void FillWedge(Target& target, Point centre, float radius, float start_turn, float end_turn, const Color& color) {
  if (!(radius > 0) || !(std::fabs(end_turn - start_turn) > 0.0001f)) return;
  const float sweep = end_turn - start_turn;
  const std::int32_t n = RoundClamped(radius * std::fabs(sweep) / 16.0f, 2, 10);
  // The limit of 10 segments needs 11 arc points plus the centre, which fills this array exactly;
  // raising one means raising the other.
  std::array<Point, 12> points{};
  points[0] = centre;
  // Runs to n inclusive so that the arc ends exactly on end_turn.
  for (std::int32_t k = 0; k <= n; ++k) {
    points[static_cast<std::size_t>(k + 1)] =
        OnCircle(centre, radius, start_turn + static_cast<float>(k) * sweep / static_cast<float>(n));
  }
  Polygon(target, points.data(), static_cast<std::size_t>(n + 2), color);
}

// Joins two circles and a downward triangle. For size 100 the circles have radius 27 and centres
// 26.46 to either side, the triangle's top corners lie 52.92 out, just within the circles' outer
// edges, and the tip is 54 below the centre.
template <typename Target>
void FillHeart(Target& target, Point centre, float size, const Color& color) {
  if (!(size > 1) || !std::isfinite(size)) return;
  const float lobe = 0.27f * size;
  const float top = centre.y - 0.1f * size;
  Circle(target, {centre.x - 0.98f * lobe, top}, lobe, color);
  Circle(target, {centre.x + 0.98f * lobe, top}, lobe, color);
  const Point tip[3] = {{centre.x - 1.96f * lobe, top}, {centre.x + 1.96f * lobe, top}, {centre.x, centre.y + 0.54f * size}};
  Polygon(target, tip, 3, color);
}

// Splits the star into a pentagon and five triangles, so the polygon fill only gets convex shapes.
// With rotation 0 one tip points right.
template <typename Target>
void FillStar(Target& target, Point centre, float size, float rotation_turns, const Color& color) {
  if (!(size > 1) || !std::isfinite(size)) return;
  Point inner[5];
  for (int i = 0; i < 5; ++i) {
    inner[i] = OnCircle(centre, 0.21f * size, static_cast<float>(i) / 5.0f + rotation_turns + 0.1f);
  }
  Polygon(target, inner, 5, color);
  for (int i = 0; i < 5; ++i) {
    // A tip lies half a step between two inner corners, at 0.5 of the size against 0.21 for the
    // corners: 50 and 21 for size 100.
    const Point tip = OnCircle(centre, 0.5f * size, (static_cast<float>(i) + 0.5f) / 5.0f + rotation_turns + 0.1f);
    // The remainder closes the ring, joining the last corner to the first.
    const Point triangle[3] = {inner[i], inner[(i + 1) % 5], tip};
    Polygon(target, triangle, 3, color);
  }
}

// The template bodies live in this source file, so other units can link only to what is
// instantiated here. A new fill needs a line in this list, and a new target another use of the
// macro.
#define VX_CHROME_STYLE_FILLS(Target)                                                                         \
  template void FillGradientBands<Target>(Target&, const Rect&, const Color&, const Color&, bool, float);    \
  template void FillMultiStopBands<Target>(Target&, const Rect&, const Color*, std::int32_t, bool, float);   \
  template void FillSoftGlow<Target>(Target&, Point, float, const Color&, float, float);                     \
  template void FillRibbon<Target>(Target&, const Rect&, float, float, float, float, const Color&,           \
                                   const Color&, float, bool);                                               \
  template void FillRingArc<Target>(Target&, Point, float, float, float, float, const Color&, float);        \
  template void FillWedge<Target>(Target&, Point, float, float, float, const Color&);                        \
  template void FillHeart<Target>(Target&, Point, float, const Color&);                                      \
  template void FillStar<Target>(Target&, Point, float, float, const Color&);
VX_CHROME_STYLE_FILLS(Renderer)
VX_CHROME_STYLE_FILLS(CoverageCanvas)
#undef VX_CHROME_STYLE_FILLS

float RibbonCentreY::operator()(float u) const { return base + amplitude * std::sin(u * kTwoPi * 0.85f + phase); }

// ---- blur ----

std::int32_t BlurBoxRadius(float sigma) {
  // A result of 0 means no blur, which BlurPixels uses to return early.
  if (!std::isfinite(sigma) || !(sigma > 0.35f)) return 0;
  // Three box passes of radius r have a combined variance of r * r + r; setting that equal to
  // sigma squared gives this root. Sigma 2 yields 1.56, rounded to 2. Sigma 0.4 would round to 0,
  // so the floor of 1 keeps the blur from vanishing.
  return std::max(RoundClamped(std::sqrt(sigma * sigma + 0.25f) - 0.5f, 0, 4096), 1);
}

namespace {

// One box pass over `lines` lines of `length` pixels, neighbours `step`
// floats apart along a line and `stride` floats apart between lines.
void BoxBlurLines(const std::vector<float>& source, std::vector<float>& destination, std::int32_t lines,
                  std::int32_t length, std::size_t step, std::size_t stride, std::int32_t r) {
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (std::int32_t line = 0; line < lines; ++line) {
    const std::size_t base = static_cast<std::size_t>(line) * stride;
    const auto at = [&](std::int32_t k, int channel) {
      // Positions outside the line read its end pixel, so edges do not darken. The length must be
      // at least 1 for this clamp to be valid.
      const auto i = static_cast<std::size_t>(std::clamp(k, 0, length - 1));
      return source[base + i * step + static_cast<std::size_t>(channel)];
    };
    for (int channel = 0; channel < 4; ++channel) {
      // The window around pixel 0 reaches r places to the left, all of which read pixel 0, so that
      // pixel counts r + 1 times.
      float sum = static_cast<float>(r + 1) * at(0, channel);
      for (std::int32_t k = 1; k <= r; ++k) sum += at(k, channel);
      for (std::int32_t x = 0; x < length; ++x) {
        destination[base + static_cast<std::size_t>(x) * step + static_cast<std::size_t>(channel)] = sum * scale;
        // Slides the window by adding the pixel that enters and removing the one that leaves, so
        // the cost does not grow with the radius. For 10, 20, 30 with r 1 the sums are 40, 60 and
        // 80. The source must not be the destination, as original values are still needed.
        sum += at(x + r + 1, channel) - at(x - r, channel);
      }
    }
  }
}

}  // namespace

void BoxBlurRows(const std::vector<float>& source, std::vector<float>& destination, std::int32_t width,
                 std::int32_t height, std::int32_t r) {
  // Pixels in a row are 4 floats apart and rows a full width apart; the column pass swaps these
  // two distances.
  BoxBlurLines(source, destination, height, width, 4, static_cast<std::size_t>(width) * 4, r);
}

void BoxBlurColumns(const std::vector<float>& source, std::vector<float>& destination, std::int32_t width,
                    std::int32_t height, std::int32_t r) {
  BoxBlurLines(source, destination, width, height, static_cast<std::size_t>(width) * 4, 4, r);
}

void BlurPixels(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height, float sigma) {
  if (width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A buffer shorter than the stated size is left untouched; pixels beyond that size are not
  // changed either.
  if (pixels.size() < count) return;
  const std::int32_t r = BlurBoxRadius(sigma);
  if (r == 0) return;
  std::vector<float> a(count * 4);
  std::vector<float> b(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    // The four bytes are blurred alike and packed back at the same places, so the channel order
    // does not matter.
    for (int c = 0; c < 4; ++c) a[i * 4 + static_cast<std::size_t>(c)] = static_cast<float>((pixels[i] >> (8 * c)) & 0xFF);
  }
  // Three passes bring the box filter close to a Gaussian, and BlurBoxRadius assumes this number.
  // Rows go from a to b and columns back to a, so the result is in a after each pass.
  for (int pass = 0; pass < 3; ++pass) {
    BoxBlurRows(a, b, width, height, r);
    BoxBlurColumns(b, a, width, height, r);
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t packed = 0;
    for (int c = 0; c < 4; ++c) {
      packed |= static_cast<std::uint32_t>(CoverageCanvas::ToByte(a[i * 4 + static_cast<std::size_t>(c)])) << (8 * c);
    }
    pixels[i] = packed;
  }
}

// ---- small helpers ----


Point RectFractionPoint(const Rect& rect, float fx, float fy) {
  return {rect.x + fx * rect.width, rect.y + fy * rect.height};
}

float MinSideScaled(const Rect& rect, float k) { return std::min(rect.width, rect.height) * k; }

Color ShadeColor(const Color& color, float strength, float amount) {
  // The sign of the amount alone picks white or black; the strength only
  // scales the move.
  const float k = amount > 0 ? strength * amount : strength * -amount;
  // Alpha is kept. With strength 0.4 and amount -0.5 the move is 0.2, so a channel at 0.5 drops to
  // 0.4; an amount of 0 changes nothing.
  Color c = color;
  const float target = amount > 0 ? 1.0f : 0.0f;
  c.r += (target - c.r) * k;
  c.g += (target - c.g) * k;
  c.b += (target - c.b) * k;
  return c;
}

Color DarkenColor(const Color& color, float k) { return Lerp(color, Color{0, 0, 0, 1}, k); }

// Up is negative y, so (0, -1) gives 1, while sideways and downward directions give 0.
float UpwardFactor(Point direction) { return std::clamp(-direction.y, 0.0f, 1.0f); }

void StrokeChromeOutline::operator()(const Color& color) const {
  // The same half-DIP limit as for fills decides between rounded and square corners.
  if (radius > 0.5f) {
    renderer.StrokeRoundedRect(rect, radius, color, width);
  } else {
    renderer.StrokeRect(rect, color, width);
  }
}

}  // namespace vx::ui
