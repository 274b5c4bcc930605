// Row filling, span accumulation and blending of the coverage canvas.
#include "toolkit/painter/coverage_canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace vx::ui {
namespace {

// Every fill goes through FillRows, which visits each pixel row the shape may touch, asks the
// shape's span function for its extent on three sample lines, and adds a third of a pixel's weight
// per line to the shared row coverage_. BlendRow then composites the touched columns into pixels_
// and zeroes them. That clearing is what lets one row of accumulators serve the whole image:
// AddSpan has to be followed by a BlendRow over at least the same columns before another row
// starts.
constexpr float kThird = 0.33333334f;

// Clamped to 0..255 with NaN on 0.
float ClampChannel(float value) { return value > 255.0f ? 255.0f : (value > 0.0f ? value : 0.0f); }

// Clamping comes before the half is added, so the largest result is 255.5 truncated to 255 and
// PackArgb can combine the four bytes without masking. 127.5 becomes 128.
std::uint32_t ChannelByte(float value) {
  return static_cast<std::uint32_t>(ClampChannel(value) + 0.5f);
}

// Without this, one NaN colour channel would turn the whole blended sum into NaN, which packs as 0
// and loses the destination's share of that channel as well.
float NanToZero(float value) { return std::isnan(value) ? 0.0f : value; }

}  // namespace

std::uint32_t PackArgb(float red, float green, float blue, float alpha) {
  return ChannelByte(alpha) << 24 | ChannelByte(red) << 16 | ChannelByte(green) << 8 |
         ChannelByte(blue);
}

// Members are initialised in declaration order, so width_ and height_ are already raised to 1 when
// the scales and both buffers read them. 200 pixels over a region 100 DIPs wide give a scale of 2.
CoverageCanvas::CoverageCanvas(std::int32_t width, std::int32_t height, const Rect& region)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      origin_x_(region.x),
      origin_y_(region.y),
      scale_x_(region.width > 0 ? static_cast<float>(width_) / region.width : 1.0f),
      scale_y_(region.height > 0 ? static_cast<float>(height_) / region.height : 1.0f),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0xFF000000u),
      coverage_(static_cast<std::size_t>(width_), 0.0f) {}

template <typename SpanOf>
void CoverageCanvas::FillRows(float y0, float y1, const Color& color, const SpanOf& span_of) {
  // Written so that a NaN alpha or bound draws nothing.
  if (!(color.a > 0.002f) || !(y0 < y1)) return;
  // The bounds are clipped to the canvas as floats, so an infinite bound never reaches the integer
  // casts below. With y0 = -3.2 and y1 = 2.5, rows 0 to 2 are visited.
  const float low = std::max(std::floor(y0), 0.0f);
  const float high = std::min(std::ceil(y1), static_cast<float>(height_));
  if (!(low < high)) return;
  const auto last_column = static_cast<float>(width_ - 1);
  for (auto row = static_cast<std::int32_t>(low); row < static_cast<std::int32_t>(high); ++row) {
    // An empty range to begin with: if no sample line hits the shape, last stays below first and
    // the row is not blended.
    std::int32_t first = width_;
    std::int32_t last = -1;
    for (int k = 0; k < 3; ++k) {
      // The sample lines lie at 1/6, 1/2 and 5/6 of the row. The range test is half-open, so two
      // fills meeting at the same y never share a sample. With y0 = 2.5, row 2 loses its first
      // line and keeps the other two, giving coverage 2/3.
      const float sy = static_cast<float>(row) + (static_cast<float>(k) + 0.5f) / 3.0f;
      if (!(y0 <= sy && sy < y1)) continue;
      const std::optional<CanvasSpan> span = span_of(sy);
      if (!span) continue;
      const float a = std::max(span->left, 0.0f);
      const float b = std::min(span->right, static_cast<float>(width_));
      if (!(a < b)) continue;
      AddSpan(span->left, span->right, kThird);
      // The range has to include every column AddSpan touched, otherwise leftover coverage would
      // leak into a later row. A right end exactly on a column boundary may add a column with zero
      // coverage, which BlendRow skips.
      first =
          std::min(first, static_cast<std::int32_t>(std::clamp(std::floor(a), 0.0f, last_column)));
      last =
          std::max(last, static_cast<std::int32_t>(std::clamp(std::floor(b), 0.0f, last_column)));
    }
    if (last >= first) BlendRow(row, first, last, color);
  }
}

// y0 and y1 only clip the circle, whose position and size come from its own fields, so separate
// calls can paint adjacent bands of it in different colours.
void CoverageCanvas::FillCircleRows(float y0, float y1, const CanvasCircle& circle,
                                    const Color& color) {
  FillRows(y0, y1, color, [&](float sy) { return CircleSpan(circle, sy); });
}

void CoverageCanvas::FillPolygonRows(float y0, float y1, const CanvasPolygon& polygon,
                                     const Color& color) {
  FillRows(y0, y1, color, [&](float sy) { return PolygonSpan(polygon, sy); });
}

void CoverageCanvas::FillRectRows(float y0, float y1, const CanvasSpan& rect, const Color& color) {
  FillRows(y0, y1, color, [&](float sy) { return RectSpan(rect, sy); });
}

void CoverageCanvas::FillRoundedRectRows(float y0, float y1, const CanvasRoundedRect& rect,
                                         const Color& color) {
  FillRows(y0, y1, color, [&](float sy) { return RoundedRectSpan(rect, sy); });
}

std::optional<CanvasSpan> CoverageCanvas::CircleSpan(const CanvasCircle& circle, float sy) {
  const float dy = sy - circle.centre_y;
  const float h2 = circle.radius * circle.radius - dy * dy;
  if (!(h2 > 0.0f)) return std::nullopt;
  const float h = std::sqrt(h2);
  return CanvasSpan{circle.centre_x - h, circle.centre_x + h};
}

std::optional<CanvasSpan> CoverageCanvas::PolygonSpan(const CanvasPolygon& polygon, float sy) {
  assert(polygon.xs.size() == polygon.ys.size() && "a polygon with more x than y coordinates or fewer");
  // The shorter length bounds the loop, so mismatched arrays are not read past their end when
  // assertions are disabled.
  const std::size_t count = std::min(polygon.xs.size(), polygon.ys.size());
  std::optional<CanvasSpan> span;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t j = (i + 1) % count;
    const float xi = polygon.xs[i], yi = polygon.ys[i];
    const float xj = polygon.xs[j], yj = polygon.ys[j];
    // Exactly one end above the line: a vertex on the line counts for the
    // edge whose other end lies below it on screen.
    if ((yi > sy) == (yj > sy)) continue;
    // The test above ensures that yi and yj differ, so the division is never by zero. The edge
    // from (0, 0) to (10, 4) crosses sy = 1 at x = 2.5.
    const float x = xi + (sy - yi) / (yj - yi) * (xj - xi);
    if (!span) {
      span = CanvasSpan{x, x};
    } else {
      // Only the outermost crossings are kept, which is exact for a convex outline; a notch in a
      // concave one would be filled over.
      span->left = std::min(span->left, x);
      span->right = std::max(span->right, x);
    }
  }
  return span;
}

std::optional<CanvasSpan> CoverageCanvas::RectSpan(const CanvasSpan& rect, float) { return rect; }

std::optional<CanvasSpan> CoverageCanvas::RoundedRectSpan(const CanvasRoundedRect& rect, float sy) {
  float inset = 0;
  if (rect.radius > 0) {
    // How far the line reaches into the top or bottom corner band; not positive between the bands,
    // where the full width applies. With top 0, bottom 20, radius 5 and sy = 1, d is 4 and the
    // inset is 5 - sqrt(25 - 16) = 2.
    const float d = std::max(sy - (rect.bottom - rect.radius), (rect.top + rect.radius) - sy);
    if (d > 0) {
      // Lines beyond the top or bottom are not rejected here, they get the full radius as inset;
      // the row range given to the filler limits the height.
      const float dc = std::min(rect.radius, d);
      inset = rect.radius - std::sqrt(std::max(rect.radius * rect.radius - dc * dc, 0.0f));
    }
  }
  return CanvasSpan{rect.left + inset, rect.right - inset};
}

void CoverageCanvas::AddSpan(float left, float right, float weight) {
  const float a = std::max(left, 0.0f);
  const float b = std::min(right, static_cast<float>(width_));
  if (!(a < b)) return;  // also NaN
  const auto i =
      static_cast<std::int32_t>(std::clamp(std::floor(a), 0.0f, static_cast<float>(width_ - 1)));
  // A right end at the canvas width would index one past the row, so the last column is capped at
  // width_ - 1.
  const auto j = std::max(
      i, static_cast<std::int32_t>(std::min(std::floor(b), static_cast<float>(width_ - 1))));
  if (i == j) {
    coverage_[i] += (b - a) * weight;
    return;
  }
  // From 1.25 to 4.5, column 1 gets 0.75 of the weight, columns 2 and 3 all of it, and column 4
  // half.
  coverage_[i] += (static_cast<float>(i + 1) - a) * weight;
  for (std::int32_t k = i + 1; k < j; ++k) coverage_[k] += weight;
  coverage_[j] += std::min(b - static_cast<float>(j), 1.0f) * weight;
}

void CoverageCanvas::BlendRow(std::int32_t row, std::int32_t first, std::int32_t last,
                              const Color& color) {
  assert(row >= 0 && row < height_ && first >= 0 && last < width_ && "a span outside the canvas");
  const float red = NanToZero(color.r) * 255.0f;
  const float green = NanToZero(color.g) * 255.0f;
  const float blue = NanToZero(color.b) * 255.0f;
  const float alpha = NanToZero(color.a);
  const std::uint32_t opaque = PackArgb(red, green, blue, 255.0f);
  const bool solid = alpha >= 0.998f;
  std::uint32_t* pixels = pixels_.data() + static_cast<std::size_t>(row) * width_;
  for (std::int32_t x = first; x <= last; ++x) {
    // Overlapping spans can add up to more than 1. The accumulator is reset before the early exits
    // below, so skipped pixels are cleared too.
    float c = std::min(coverage_[x], 1.0f);
    coverage_[x] = 0;
    if (c <= 0.002f) continue;
    // Full coverage by a practically opaque colour replaces the pixel without reading it; the
    // tolerance absorbs the rounding of three added thirds.
    if (solid && c >= 0.998f) {
      pixels[x] = opaque;
      continue;
    }
    c *= alpha;
    if (c <= 0.002f) continue;
    const std::uint32_t d = pixels[x];
    const auto channel = [d](int shift) { return static_cast<float>((d >> shift) & 0xFF); };
    const float keep = 1.0f - c;
    // White at c = 0.5 over black gives 127.5 per channel, stored as 128. The alpha channel blends
    // towards 255, so an opaque canvas stays opaque.
    pixels[x] = PackArgb(channel(16) * keep + c * red, channel(8) * keep + c * green,
                         channel(0) * keep + c * blue, channel(24) * keep + c * 255.0f);
  }
}

std::int32_t CoverageCanvas::ToByte(float value) {
  return static_cast<std::int32_t>(ChannelByte(value));
}

Color CoverageCanvas::LerpColor(const Color& a, const Color& b, float t) {
  const float u = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u,
          a.a + (b.a - a.a) * u};
}

// Fraction 0 lies at centre.x + radius, and growing fractions turn towards larger y: 0.25 gives
// centre.y + radius.
Point CoverageCanvas::PointOnCircle(Point centre, float radius, float t) {
  const float angle = 6.2831855f * t;
  return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

}  // namespace vx::ui
