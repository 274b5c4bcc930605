// A small CPU rasteriser: a 32-bit 0xAARRGGBB image with one row of coverage
// accumulators, into which circles, convex polygons, rectangles and rounded
// rectangles are drawn with anti-aliased edges, three samples per pixel row.
// Shapes are given in canvas pixels; callers map their DIPs with the origin
// and scale the canvas offers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

// Each value clamped to 0..255 (NaN counts as 0), plus 0.5, truncated, packed
// as 0xAARRGGBB.
std::uint32_t PackArgb(float red, float green, float blue, float alpha);

struct CanvasCircle {
  float centre_x = 0;
  float centre_y = 0;
  float radius = 0;
};

// A convex polygon: xs and ys of the same length.
struct CanvasPolygon {
  std::span<const float> xs;
  std::span<const float> ys;
};

// A horizontal extent on one sample line; for FillRectRows, the rectangle's
// left and right (its top and bottom are the filler's row range).
struct CanvasSpan {
  float left = 0;
  float right = 0;
};

struct CanvasRoundedRect {
  float radius = 0;
  float top = 0;
  float bottom = 0;
  float left = 0;
  float right = 0;
};

class CoverageCanvas {
 public:
  // Width and height are raised to at least 1. The region's x and y are the
  // DIP origin shown at pixel (0, 0); scale = pixels / region extent, 1 when
  // the extent is not above 0. Every pixel starts opaque black.
  CoverageCanvas(std::int32_t width, std::int32_t height, const Rect& region);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  float OriginX() const { return origin_x_; }
  float OriginY() const { return origin_y_; }
  float ScaleX() const { return scale_x_; }
  float ScaleY() const { return scale_y_; }
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  // The pixel at column x of row y; the caller keeps both inside the canvas.
  std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  // The coverage row; all 0 between row operations.
  const std::vector<float>& Coverage() const { return coverage_; }

  // Fill the shape between canvas rows y0 and y1: nothing when the colour's
  // alpha is 0.002 or less (or NaN) or y0 >= y1.
  void FillCircleRows(float y0, float y1, const CanvasCircle& circle, const Color& color);
  void FillPolygonRows(float y0, float y1, const CanvasPolygon& polygon, const Color& color);
  void FillRectRows(float y0, float y1, const CanvasSpan& rect, const Color& color);
  void FillRoundedRectRows(float y0, float y1, const CanvasRoundedRect& rect, const Color& color);

  // The shape's extent on the sample line sy, or none.
  static std::optional<CanvasSpan> CircleSpan(const CanvasCircle& circle, float sy);
  static std::optional<CanvasSpan> PolygonSpan(const CanvasPolygon& polygon, float sy);
  static std::optional<CanvasSpan> RectSpan(const CanvasSpan& rect, float sy);
  static std::optional<CanvasSpan> RoundedRectSpan(const CanvasRoundedRect& rect, float sy);

  // Adds the coverage of one sample line: whole pixels get the weight, the
  // end pixels their covered fraction of it.
  void AddSpan(float left, float right, float weight);
  void AccumulateSpan(float left, float right, float weight) { AddSpan(left, right, weight); }
  // Blends the row's coverage from first to last into its pixels (source
  // over, straight alpha) and clears it.
  void BlendRow(std::int32_t row, std::int32_t first, std::int32_t last, const Color& color);
  void CompositeRow(std::int32_t row, std::int32_t first, std::int32_t last, const Color& color) {
    BlendRow(row, first, last, color);
  }

  // trunc(clamp(value, 0, 255) + 0.5); NaN gives 0.
  static std::int32_t ToByte(float value);
  static std::int32_t ChannelToByte(float value) { return ToByte(value); }
  // a + (b - a) * clamp(t, 0, 1), channel by channel.
  static Color LerpColor(const Color& a, const Color& b, float t);
  // The point at fraction t of a full turn round the circle.
  static Point PointOnCircle(Point centre, float radius, float t);

 private:
  template <typename SpanOf>
  void FillRows(float y0, float y1, const Color& color, const SpanOf& span_of);

  std::int32_t width_;
  std::int32_t height_;
  float origin_x_;
  float origin_y_;
  float scale_x_;
  float scale_y_;
  std::vector<std::uint32_t> pixels_;
  std::vector<float> coverage_;
};

// The name the window chrome's raster styles use for the same canvas.
using PixelCanvas = CoverageCanvas;

}  // namespace vx::ui
