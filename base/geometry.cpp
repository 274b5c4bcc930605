// Containment and intersection of DIP rectangles.
#include "base/geometry.h"

namespace vx {

bool Rect::Contains(Point p) const {
  // Half-open on both axes, so a rectangle with a zero or negative side contains no point.
  return p.x >= x && p.y >= y && x + width > p.x && y + height > p.y;
}

Rect Rect::Intersect(const Rect& a, const Rect& b) {
  const float left = b.x > a.x ? b.x : a.x;
  const float a_right = a.x + a.width;
  const float b_right = b.x + b.width;
  const float right = b_right < a_right ? b_right : a_right;
  // Rectangles that only touch count as apart: spans 0..10 and 10..20 give left 10 and right 10,
  // hence the all-zero rectangle rather than a zero-width one.
  if (!(left < right)) return {};
  const float top = b.y > a.y ? b.y : a.y;
  const float a_bottom = a.y + a.height;
  const float b_bottom = b.y + b.height;
  const float bottom = b_bottom < a_bottom ? b_bottom : a_bottom;
  if (!(top < bottom)) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace vx
