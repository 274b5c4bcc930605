// Transform arithmetic, arc flattening, path building, and the colour and
// half-float conversions the drawing layer shares.
#include <algorithm>
#include <numbers>
#include <cmath>
#include <cstring>

#include "platform/d2d/internal.h"

namespace d2d {

namespace {
}

// The translation part keeps c fixed: c.x maps to sx * c.x + c.x - sx * c.x. Scaling x by 2 about
// 10 gives dx = -10, so 10 stays at 10 and 11 goes to 12.
Matrix3x2F Matrix3x2F::Scale(float sx, float sy, Point2F c) {
  return {sx, 0, 0, sy, c.x - sx * c.x, c.y - sy * c.y};
}

// Moves c to the origin, turns, and moves back; the product reads left to right because operator*
// applies its left operand first. At 90 degrees (1, 0) goes to (0, 1), which looks clockwise when
// y points down.
Matrix3x2F Matrix3x2F::Rotation(float degrees, Point2F c) {
  const double r = degrees * std::numbers::pi / 180.0;
  const float cs = static_cast<float>(std::cos(r));
  const float sn = static_cast<float>(std::sin(r));
  return Translation(-c.x, -c.y) * Matrix3x2F{cs, sn, -sn, cs, 0, 0} * Translation(c.x, c.y);
}

Point2F Matrix3x2F::TransformPoint(Point2F p) const {
  return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
}

bool Matrix3x2F::IsInvertible() const {
  // The products are taken in double, where two floats multiply without overflow or underflow; two
  // factors of 1e-30 would give zero in float.
  const double det = double{m11} * m22 - double{m12} * m21;
  return std::isfinite(det) && det != 0.0;
}

// Uses the same determinant test as IsInvertible. On failure it returns false and leaves the
// matrix as it was.
bool Matrix3x2F::Invert() {
  const double det = double{m11} * m22 - double{m12} * m21;
  if (!std::isfinite(det) || det == 0.0) return false;
  const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
  // The inverse translation is the old one sent through the inverted linear part and negated, so
  // it needs i11 to i22 first.
  const double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
  *this = {static_cast<float>(i11), static_cast<float>(i12), static_cast<float>(i21),
           static_cast<float>(i22), static_cast<float>(idx), static_cast<float>(idy)};
  return true;
}

// Points are row vectors, so a * b applies a first and then b. Swapping the operands changes the
// result as soon as a translation meets a scale or rotation.
Matrix3x2F operator*(const Matrix3x2F& a, const Matrix3x2F& b) {
  return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
          a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
          a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

cairo_matrix_t ToCairo(const Matrix3x2F& m) {
  cairo_matrix_t c;
  // Cairo takes xx, yx, xy, yy, x0, y0, which is the same order as these fields, so nothing is
  // transposed.
  cairo_matrix_init(&c, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  return c;
}

bool IsFinite(const Matrix3x2F& m) {
  return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) && std::isfinite(m.m22) &&
         std::isfinite(m.dx) && std::isfinite(m.dy);
}

// The endpoint arc converted to its centre form, then cut into segments of at
// most a quarter turn, each a cubic.
void AppendArcAsCubics(Point2F from, const ArcSegment& arc, std::vector<Point2F>* out) {
  const Point2F to = arc.point;
  auto line = [&] {
    out->push_back(from);
    out->push_back(to);
    out->push_back(to);
  };
  // An arc that ends where it starts appends nothing at all, so callers cannot count on three new
  // points.
  if (from.x == to.x && from.y == to.y) return;
  double rx = std::fabs(arc.size.width), ry = std::fabs(arc.size.height);
  // The negated comparisons also catch NaN radii, which would pass a plain rx <= 0 test.
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry)) return line();
  const double phi = arc.rotationAngle * std::numbers::pi / 180.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  const double hx = (from.x - to.x) / 2.0, hy = (from.y - to.y) / 2.0;
  const double x1 = cphi * hx + sphi * hy, y1 = -sphi * hx + cphi * hy;
  // Above 1, lambda means the radii are too small to reach both ends. Both then grow by its square
  // root: ends 10 apart with radii of 1 give lambda 25, so the radii become 5.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const bool large = arc.arcSize == ArcSize::LARGE;
  const bool sweep = arc.sweepDirection == SweepDirection::CLOCKWISE;
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii were scaled up, num should be zero but can round to slightly below it; the
  // clamp keeps the square root from giving NaN.
  double coef = den > 0 ? std::sqrt(std::fmax(0.0, num / den)) : 0.0;
  // Two ellipses of these radii pass through both ends; the sign picks the centre that fits the
  // size and direction flags.
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  const double cx = cphi * cxp - sphi * cyp + (from.x + to.x) / 2.0;
  const double cy = sphi * cxp + cphi * cyp + (from.y + to.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
  const double theta1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  double delta = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  // atan2 gives the shorter way round, so a full turn is added or taken off when its sign
  // disagrees with the requested direction.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  if (!std::isfinite(delta)) return line();
  // The small tolerance keeps rounding from adding a segment: a half turn divides to about 2 and
  // must give 2 cubics, not 3.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = delta / segments;
  // Handle length for a unit circle; a quarter turn gives about 0.5523. The map lambda then
  // scales, rotates and shifts the points onto the ellipse.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto map = [&](double ux, double uy) {
    return Point2F{static_cast<float>(cx + rx * cphi * ux - ry * sphi * uy),
                   static_cast<float>(cy + rx * sphi * ux + ry * cphi * uy)};
  };
  double a = theta1;
  for (int i = 0; i < segments; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    out->push_back(map(ca - k * sa, sa + k * ca));
    out->push_back(map(cb + k * sb, sb - k * cb));
    // The last point is the given end itself, not a computed one, so the next segment joins
    // without a rounding gap.
    out->push_back(i + 1 == segments ? to : map(cb, sb));
    a = b;
  }
}

void AppendPath(cairo_t* cr, const PathGeometry& path, bool filled_only) {
  for (const PathGeometry::Figure& f : path.figures()) {
    if (filled_only && !f.filled) continue;
    cairo_move_to(cr, f.start.x, f.start.y);
    // Index into this figure's points: a line uses one and a cubic three, so points must hold
    // enough entries for kinds.
    std::size_t at = 0;
    for (std::uint8_t kind : f.kinds) {
      if (kind == 0) {
        cairo_line_to(cr, f.points[at].x, f.points[at].y);
        at += 1;
      } else {
        cairo_curve_to(cr, f.points[at].x, f.points[at].y, f.points[at + 1].x, f.points[at + 1].y,
                       f.points[at + 2].x, f.points[at + 2].y);
        at += 3;
      }
    }
    if (f.closed) cairo_close_path(cr);
  }
}

// Works on the magnitude and puts the sign back, so negative channels mirror positive ones and pow
// does not see a negative base. 0.5 gives about 0.214.
float SrgbToLinear(float c) {
  const float a = std::fabs(c);
  const float v = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
  return std::copysign(v, c);
}

float LinearToSrgb(float c) {
  const float a = std::fabs(c);
  const float v = a <= 0.0031308f ? a * 12.92f : 1.055f * std::pow(a, 1 / 2.4f) - 0.055f;
  return std::copysign(v, c);
}

float HalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = (h & 0x8000u) << 16;
  const std::uint32_t exponent = (h >> 10) & 0x1F;
  const std::uint32_t mantissa = h & 0x3FF;
  float value;
  if (exponent == 0) {
    // Zero and subnormals have no implicit leading bit and count in steps of 2^-24, so 0x0001
    // becomes 2^-24.
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa ? NAN : INFINITY;
  } else {
    // Adds the implicit bit and scales: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10
    // = 1.
    value = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
  }
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // The sign goes in as a bit, which also keeps negative zero.
  bits |= sign;
  std::memcpy(&value, &bits, 4);
  return value;
}

std::uint16_t FloatToHalf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude > 0x7F800000u) {  // NaN
    // The quiet bit keeps the mantissa nonzero; without it a NaN whose payload sits in the dropped
    // low bits would turn into infinity.
    return sign | 0x7E00u | static_cast<std::uint16_t>((magnitude >> 13) & 0x3FFu);
  }
  if (magnitude >= 0x477FF000u) return sign | 0x7C00u;  // 65520 and above, infinity
  if (magnitude <= 0x33000000u) return sign;             // 2^-25 and below
  std::uint32_t result;
  std::uint32_t remainder;
  std::uint32_t halfway;
  if (magnitude < 0x38800000u) {  // below 2^-14: a subnormal half
    const std::uint32_t exponent = magnitude >> 23;
    const std::uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
    // Brings the mantissa to units of 2^-24. For 2^-24 itself the exponent field is 103, the shift
    // 23 and the result 1.
    const std::uint32_t shift = 126 - exponent;  // 14..24
    result = mantissa >> shift;
    remainder = mantissa & ((1u << shift) - 1);
    halfway = 1u << (shift - 1);
  } else {
    // For 1.0f, 0x3F800000 >> 13 is 0x1FC00, and taking off 0x1C000 leaves 0x3C00.
    result = (magnitude >> 13) - (112u << 10);  // rebias the exponent from 127 to 15
    remainder = magnitude & 0x1FFFu;
    halfway = 0x1000u;
  }
  // A carry out of the mantissa moves into the exponent, as it should.
  if (remainder > halfway || (remainder == halfway && (result & 1u) != 0)) ++result;
  return sign | static_cast<std::uint16_t>(result);
}

}  // namespace d2d
