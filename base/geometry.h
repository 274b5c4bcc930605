// The toolkit's floating-point geometry in device-independent pixels (DIPs).
#pragma once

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

}  // namespace vx
