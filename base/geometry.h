// The toolkit's floating-point geometry in device-independent pixels (DIPs).
#pragma once

#include <cmath>
#include <cstdint>

namespace vx {

struct Point {
  float x = 0;
  float y = 0;
};

struct Size {
  float width = 0;
  float height = 0;
};

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  // Left and top edges are inside, right and bottom edges outside; a NaN
  // point is never inside.
  bool Contains(Point p) const;
  // The overlap of two rectangles, or the all-zero rectangle when they are apart.
  static Rect Intersect(const Rect& a, const Rect& b);
};

// The nearest whole number of pixels, halves away from zero.
inline std::int32_t NearestPixel(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// True when every coordinate is finite.
inline bool IsFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool IsFinite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
// True when the rectangle covers some area (a NaN side covers none).
inline bool HasArea(const Rect& r) { return r.width > 0 && r.height > 0; }

}  // namespace vx
