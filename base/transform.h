// The toolkit's 2-D affine transform in the row-vector convention, with its
// composition and the mirror about a rectangle's centre.
#pragma once

namespace vx {
struct Point;
struct Rect;
}  // namespace vx

namespace vx::ui {

// Six floats m11, m12, m21, m22, dx, dy; a point (x, y) maps to
// (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy). Default-constructed: the identity.
struct Transform {
  float m11 = 1;
  float m12 = 0;
  float m21 = 0;
  float m22 = 1;
  float dx = 0;
  float dy = 0;

  // True only when the six values are exactly 1, 0, 0, 1, 0, 0.
  bool IsIdentity() const;

  // The transform that applies `first`, then `then`.
  static Transform Compose(const Transform& first, const Transform& then);

  // The point mapped through this transform.
  Point Apply(Point p) const;
};

// The mirror about the rectangle's centre: m11 = -1 with flip_x, m22 = -1 with
// flip_y, and the offsets that keep the centre in place.
enum class MirrorX { Keep, Flip };
enum class MirrorY { Keep, Flip };
Transform MirrorTransform(const Rect& rect, MirrorX x, MirrorY y);

}  // namespace vx::ui
