// Composition and application of the toolkit's affine transform.
#include "base/transform.h"

#include "base/geometry.h"

namespace vx::ui {

bool Transform::IsIdentity() const {
  return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0;
}

// The matrix product a * b for row vectors: a's offset passes through b's linear part before b's
// own offset is added, so the order matters. With a moving x by 10 and b doubling x, dx is 10 * 2
// + 0 = 20; swapped, it is 10.
Transform Transform::Compose(const Transform& a, const Transform& b) {
  return {.m11 = a.m11 * b.m11 + a.m12 * b.m21,
          .m12 = a.m11 * b.m12 + a.m12 * b.m22,
          .m21 = a.m21 * b.m11 + a.m22 * b.m21,
          .m22 = a.m21 * b.m12 + a.m22 * b.m22,
          .dx = a.dx * b.m11 + a.dy * b.m21 + b.dx,
          .dy = a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

Point Transform::Apply(Point p) const {
  return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
}

Transform MirrorTransform(const Rect& rect, MirrorX x, MirrorY y) {
  const float cx = rect.x + rect.width * 0.5f;
  const float cy = rect.y + rect.height * 0.5f;
  Transform t;
  t.m11 = x == MirrorX::Flip ? -1.0f : 1.0f;
  t.m22 = y == MirrorY::Flip ? -1.0f : 1.0f;
  // Keep gives 0 and Flip gives 2 * cx. For x = 10 and width 20, cx is 20 and dx 40, so the edges
  // 10 and 30 trade places.
  t.dx = cx - cx * t.m11;
  t.dy = cy - cy * t.m22;
  return t;
}

}  // namespace vx::ui
