// The device context: targets, drawing state, clips and layers, and every
// fill and draw operation, rendered with Cairo onto the target's surface.
//
// Sections:
//   the context
//   helpers: sources, paths and bitmaps
//   creation
//   target and state
//   frame
//   clips and layers
//   drawing
//   the Linux edge for the text layer
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "platform/d2d/cairo_access.h"
#include "platform/d2d/color_profile.h"
#include "platform/d2d/fault.h"
#include "platform/d2d/internal.h"
#include "platform/d2d/svg.h"

namespace d2d {

// ---- the context ----

DeviceContext::Impl::~Impl() {
  // Runs before the members are destroyed, so the Cairo context lets go of the target's surface
  // while the target bitmap, and the pixels behind that surface, are still held.
  if (cr != nullptr) cairo_destroy(cr);
}

// The left factor applies first: a point goes through the caller's transform in DIPs and then to
// pixels. With a translation of 10 and a scale of 2, the origin lands on pixel 20.
Matrix3x2F DeviceContext::Impl::DeviceMatrix() const {
  return transform * Matrix3x2F::Scale(ScaleX(), ScaleY());
}

DeviceContext::DeviceContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DeviceContext::~DeviceContext() = default;

HRESULT Device::CreateDeviceContext(DeviceContextOptions options, std::shared_ptr<DeviceContext>* context) {
  if (context == nullptr || options != DeviceContextOptions::NONE) return E_INVALIDARG;
  *context = std::make_shared<DeviceContext>(std::make_unique<DeviceContext::Impl>());
  return S_OK;
}

// ---- helpers: sources, paths and bitmaps ----

namespace {

using Impl = DeviceContext::Impl;

// Beyond any target; clip coordinates are bounded by it so Cairo's fixed point stays in range.
constexpr double kFarAway = 1e6;

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN gives 0

cairo_filter_t FilterOf(InterpolationMode mode) {
  switch (mode) {
    case InterpolationMode::NEAREST_NEIGHBOR: return CAIRO_FILTER_NEAREST;
    case InterpolationMode::LINEAR: return CAIRO_FILTER_BILINEAR;
    case InterpolationMode::HIGH_QUALITY_CUBIC: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

cairo_extend_t ExtendOf(ExtendMode mode) {
  switch (mode) {
    case ExtendMode::WRAP: return CAIRO_EXTEND_REPEAT;
    case ExtendMode::MIRROR: return CAIRO_EXTEND_REFLECT;
    default: return CAIRO_EXTEND_PAD;
  }
}

// Drawing happens only between BeginDraw and EndDraw on a target.
bool Ready(Impl& s) { return s.drawing && s.cr != nullptr; }

// Sets Cairo's matrix to `world` followed by DIP scaling, the antialias mode,
// and the default operator; false when the matrix cannot be used (singular or
// not finite), in which case nothing is drawn.
bool Prepare(Impl& s, const Matrix3x2F& world) {
  // Each draw rebuilds the matrix from the current state, so changes of transform, DPI or unit
  // mode take effect on the next draw without touching the Cairo context.
  const Matrix3x2F m = world * Matrix3x2F::Scale(s.ScaleX(), s.ScaleY());
  // This test has to come before cairo_set_matrix: a singular matrix puts the Cairo context into
  // an error state that sticks, and every later draw of the frame would be lost with it.
  if (!IsFinite(m) || !m.IsInvertible()) return false;
  const cairo_matrix_t cm = ToCairo(m);
  cairo_set_matrix(s.cr, &cm);
  cairo_set_antialias(s.cr, s.antialias == AntialiasMode::ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
  // Drops whatever path an earlier user of the context left behind, which would otherwise be
  // filled or stroked together with the next shape.
  cairo_new_path(s.cr);
  return true;
}

// Gradient stops for Cairo. Gamma 2.2 stops are interpolated as given (in
// sRGB-encoded values); gamma 1.0 stops are emulated with sub-stops whose
// colours are interpolated in linear light and encoded back.
void AddStops(cairo_pattern_t* pattern, const GradientStopCollection& collection, float opacity) {
  // Works on a copy because the collection is shared and const, while sorting, dropping and
  // clamping change the list. Opacity is multiplied into each stop's alpha, so the caller has none
  // left to apply.
  std::vector<GradientStop> stops = collection.stops();
  std::stable_sort(stops.begin(), stops.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
  // Positions are clamped into 0..1; a stop without a finite position is dropped.
  stops.erase(std::remove_if(stops.begin(), stops.end(),
                             [](const GradientStop& st) { return !std::isfinite(st.position); }),
              stops.end());
  // Clamping after the sort cannot disturb the order: positions -0.5, 0.2 and 1.5 become 0, 0.2
  // and 1.
  for (GradientStop& st : stops) st.position = Clamp01(st.position);
  auto add = [&](double pos, const ColorF& c) {
    cairo_pattern_add_color_stop_rgba(pattern, pos, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a * opacity));
  };
  // A single stop has no segment to subdivide, so it takes the plain path whatever the gamma; an
  // empty list adds nothing.
  if (collection.GetColorInterpolationGamma() == Gamma::GAMMA_2_2 || stops.size() < 2) {
    for (const GradientStop& st : stops) add(st.position, st.color);
    return;
  }
  constexpr int kSubStops = 16;
  add(stops[0].position, stops[0].color);
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const GradientStop& a = stops[i - 1];
    const GradientStop& b = stops[i];
    // Two stops at the same position form a hard edge. There is no length to subdivide, so the
    // second colour is added directly and Cairo switches to it at that point.
    if (!(b.position > a.position)) {
      add(b.position, b.color);
      continue;
    }
    // Interpolate premultiplied linear values so a fade to transparent keeps its hue.
    const float la[3] = {SrgbToLinear(a.color.r), SrgbToLinear(a.color.g), SrgbToLinear(a.color.b)};
    const float lb[3] = {SrgbToLinear(b.color.r), SrgbToLinear(b.color.g), SrgbToLinear(b.color.b)};
    // Counting starts at 1 because the segment's first colour has been added already, and k = 16
    // gives t = 1, the end stop itself. A collection of three stops at distinct positions thus
    // yields 1 + 2 x 16 = 33 Cairo stops.
    for (int k = 1; k <= kSubStops; ++k) {
      const float t = static_cast<float>(k) / kSubStops;
      const float alpha = a.color.a + (b.color.a - a.color.a) * t;
      ColorF c{0, 0, 0, alpha};
      float* out[3] = {&c.r, &c.g, &c.b};
      for (int ch = 0; ch < 3; ++ch) {
        // Fading opaque red to transparent black, at t = 0.5 the premultiplied red is 0.5 and
        // alpha is 0.5, so dividing gives full red again. Where alpha is 0 the division is
        // impossible and the straight linear colours are interpolated instead.
        const float pa = la[ch] * a.color.a, pb = lb[ch] * b.color.a;
        const float premul = pa + (pb - pa) * t;
        *out[ch] = alpha > 0 ? LinearToSrgb(premul / alpha) : LinearToSrgb(la[ch] + (lb[ch] - la[ch]) * t);
      }
      add(a.position + (b.position - a.position) * t, c);
    }
  }
}

// Makes the brush Cairo's source (in the user space Prepare set). Returns the
// opacity still to apply when painting (1 when folded into the source), or a
// negative value when the brush draws nothing.
float SetSource(cairo_t* cr, Brush* brush) {
  // The negative result makes FillPath and StrokePath discard their path, so a missing brush draws
  // nothing and leaves no path behind.
  if (brush == nullptr) return -1;
  const float opacity = Clamp01(brush->GetOpacity());
  switch (brush->kind()) {
    case Brush::Kind::kSolid: {
      const ColorF c = static_cast<SolidColorBrush*>(brush)->GetColor();
      // Alpha and opacity merge into one source alpha here, which is why the return value is 1 and
      // callers can fill directly without a second step for opacity.
      const float a = Clamp01(c.a * brush->GetOpacity());
      if (a <= 0) return -1;
      cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), a);
      return 1;
    }
    case Brush::Kind::kBitmap: {
      auto* b = static_cast<BitmapBrush*>(brush);
      if (!b->GetBitmap() || opacity <= 0) return -1;
      // Cairo pattern matrices map user space to the pattern, the reverse of a brush transform, so
      // the transform is inverted. The DPI scale then turns DIPs into bitmap pixels: with an
      // identity transform and a 192 DPI bitmap, user x = 10 samples pixel 20. A transform without
      // an inverse draws nothing.
      Matrix3x2F m = b->GetTransform();
      if (!IsFinite(m) || !m.Invert()) return -1;
      float dpi_x, dpi_y;
      b->GetBitmap()->GetDpi(&dpi_x, &dpi_y);
      m = m * Matrix3x2F::Scale(dpi_x / 96.0f, dpi_y / 96.0f);
      cairo_surface_t* surface = SourceSurfaceOf(*b->GetBitmap());
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
      // The pattern holds its own reference to the surface, so the one returned by SourceSurfaceOf
      // is given up at once. The pattern is released the same way below, after the context has
      // taken its reference.
      cairo_surface_destroy(surface);
      // Cairo has one extend mode for both axes; the X axis's mode is used.
      cairo_pattern_set_extend(pattern, ExtendOf(b->properties().extendModeX));
      cairo_pattern_set_filter(pattern, FilterOf(b->properties().interpolationMode));
      const cairo_matrix_t cm = ToCairo(m);
      cairo_pattern_set_matrix(pattern, &cm);
      cairo_set_source(cr, pattern);
      cairo_pattern_destroy(pattern);
      // A surface pattern has no alpha of its own to adjust, so the opacity goes back to the
      // caller, which applies it when painting.
      return opacity;
    }
    case Brush::Kind::kLinearGradient: {
      auto* g = static_cast<LinearGradientBrush*>(brush);
      if (!g->GetGradientStopCollection() || g->GetGradientStopCollection()->stops().empty() || opacity <= 0) {
        return -1;
      }
      Matrix3x2F m = g->GetTransform();
      if (!IsFinite(m) || !m.Invert()) return -1;
      const Point2F a = g->GetStartPoint(), b = g->GetEndPoint();
      // The points are checked separately from the matrix, because a finite transform says nothing
      // about the gradient's own end points.
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return -1;
      cairo_pattern_t* pattern = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
      AddStops(pattern, *g->GetGradientStopCollection(), opacity);
      // Bitmap brushes keep their extend modes in the brush, but a gradient takes its mode from
      // the stop collection, so brushes sharing a collection also share how they continue past
      // their ends.
      cairo_pattern_set_extend(pattern, ExtendOf(g->GetGradientStopCollection()->GetExtendMode()));
      const cairo_matrix_t cm = ToCairo(m);
      cairo_pattern_set_matrix(pattern, &cm);
      cairo_set_source(cr, pattern);
      cairo_pattern_destroy(pattern);
      return 1;
    }
  }
  return -1;
}

// Consumes the current path in every branch. The path must have been built after Prepare, because
// both the path and the brush's pattern are expressed in the user space it sets.
void FillPath(Impl& s, Brush* brush, FillMode mode) {
  cairo_set_fill_rule(s.cr, mode == FillMode::WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  const float extra = SetSource(s.cr, brush);
  if (extra < 0) {
    cairo_new_path(s.cr);
  } else if (extra >= 1) {
    cairo_fill(s.cr);
  } else {
    // cairo_fill takes no opacity, so the shape becomes a temporary clip and the source is painted
    // through it with the remaining alpha. The restore removes that clip; without it, later draws
    // would be confined to this shape.
    cairo_save(s.cr);
    cairo_clip(s.cr);
    cairo_paint_with_alpha(s.cr, extra);
    cairo_restore(s.cr);
  }
}

// Expects a path built after Prepare and consumes it, as FillPath does. Width, dashes and offset
// are in user space, so the context's transform scales the line along with the shape.
void StrokePath(Impl& s, Brush* brush, float width, StrokeStyle* style) {
  // The negated comparison rejects NaN along with zero and negative widths. The path is cleared so
  // that nothing of the skipped stroke stays in the context.
  if (!(width > 0) || !std::isfinite(width)) {
    cairo_new_path(s.cr);
    return;
  }
  cairo_set_line_width(s.cr, width);
  CapStyle cap = CapStyle::FLAT;
  LineJoin join = LineJoin::MITER;
  float miter = 10;
  std::vector<double> dashes;
  double offset = 0;
  if (style != nullptr) {
    const StrokeStyleProperties& p = style->properties();
    // Cairo has a single cap setting for line ends and dashes alike. A dashed line therefore uses
    // the dash cap throughout, and an undashed one uses the start cap at both ends.
    cap = style->dashes().empty() ? p.startCap : p.dashCap;
    join = p.lineJoin;
    miter = p.miterLimit;
    for (float d : style->dashes()) dashes.push_back(static_cast<double>(d) * width);
    offset = static_cast<double>(p.dashOffset) * width;
  }
  cairo_set_line_cap(s.cr, cap == CapStyle::ROUND    ? CAIRO_LINE_CAP_ROUND
                           : cap == CapStyle::SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(s.cr, join == LineJoin::ROUND   ? CAIRO_LINE_JOIN_ROUND
                            : join == LineJoin::BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
  // Limits below 1, and NaN, are raised to 1.
  cairo_set_miter_limit(s.cr, miter >= 1 ? miter : 1);
  cairo_set_dash(s.cr, dashes.empty() ? nullptr : dashes.data(), static_cast<int>(dashes.size()), offset);
  const float extra = SetSource(s.cr, brush);
  if (extra < 0) {
    cairo_new_path(s.cr);
  } else if (extra >= 1) {
    cairo_stroke(s.cr);
  } else {
    // A stroke has no clip equivalent in Cairo, so it is drawn at full strength into a temporary
    // group and the group is painted with the remaining alpha. Places where the stroke overlaps
    // itself are thus faded once, not twice.
    cairo_push_group(s.cr);
    cairo_stroke(s.cr);
    cairo_pop_group_to_source(s.cr);
    cairo_paint_with_alpha(s.cr, extra);
  }
  // The dash pattern would otherwise stay in the Cairo context and reach whoever strokes next
  // without setting one, including callers that obtain it through CairoContextOf.
  cairo_set_dash(s.cr, nullptr, 0, 0);
}

void RoundedRectPath(cairo_t* cr, const RoundedRect& r) {
  const double w = r.rect.right - r.rect.left, h = r.rect.bottom - r.rect.top;
  // A radius is limited to half the side, so opposite corners meet at most in the middle: a radius
  // of 8 on a width of 10 becomes 5. The sign of a radius is ignored.
  double rx = std::min<double>(std::fabs(r.radiusX), std::fabs(w) / 2);
  double ry = std::min<double>(std::fabs(r.radiusY), std::fabs(h) / 2);
  if (!(rx > 1e-6) || !(ry > 1e-6)) {  // too small to scale by: square corners
    cairo_rectangle(cr, r.rect.left, r.rect.top, w, h);
    return;
  }
  // Reversed rectangles are put in order first, since the corner centres below assume that left is
  // less than right and top less than bottom.
  const double l = std::min(r.rect.left, r.rect.right), t = std::min(r.rect.top, r.rect.bottom);
  const double rr = l + std::fabs(w), b = t + std::fabs(h);
  constexpr double kHalfPi = 1.57079632679489661923;
  // Adds a quarter of a unit circle stretched to the two radii. Path points are transformed as
  // they are added, so the restore keeps the elliptical shape while a later stroke is not
  // distorted by the corner's scale.
  auto corner = [&](double cx, double cy, double start) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, start, start + kHalfPi);
    cairo_restore(cr);
  };
  // Starting a new subpath stops the first arc from being joined to an earlier point. The corners
  // then run clockwise from the top right, and cairo_arc itself draws the straight side from the
  // end of one corner to the start of the next.
  cairo_new_sub_path(cr);
  corner(rr - rx, t + ry, -kHalfPi);
  corner(rr - rx, b - ry, 0);
  corner(l + rx, b - ry, kHalfPi);
  corner(l + rx, t + ry, 2 * kHalfPi);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, const Ellipse& e) {
  // Scaling by a zero radius would make the matrix singular and put the Cairo context into error.
  // The path stays empty instead, and the fill or stroke that follows has nothing to draw.
  if (!(std::fabs(e.radiusX) > 1e-6) || !(std::fabs(e.radiusY) > 1e-6)) return;
  cairo_save(cr);
  cairo_translate(cr, e.point.x, e.point.y);
  cairo_scale(cr, std::fabs(e.radiusX), std::fabs(e.radiusY));
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// A copy of a bitmap region as its own surface (same Cairo format), so that
// sampling never reads outside it; each pixel's colour multiplied by `tint`.
cairo_surface_t* RegionSurface(Bitmap& bitmap, int x, int y, int w, int h, const ColorF* tint) {
  cairo_surface_t* source = SourceSurfaceOf(bitmap);
  const cairo_format_t format = cairo_image_surface_get_format(source);
  // Tinting multiplies alpha as well, so the copy needs a real alpha channel even when the source
  // has none. Painting an RGB24 source into ARGB32 writes opaque alpha, which the tint can then
  // scale.
  cairo_surface_t* region = cairo_image_surface_create(tint ? CAIRO_FORMAT_ARGB32 : format, w, h);
  cairo_t* cr = cairo_create(region);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The negative offset moves source pixel (x, y) to (0, 0) of the copy. With the SOURCE operator
  // set above, pixels are replaced, alpha included, instead of being blended with the empty
  // surface.
  cairo_set_source_surface(cr, source, -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(source);
  if (tint != nullptr && cairo_surface_status(region) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(region);
    std::uint8_t* data = cairo_image_surface_get_data(region);
    const int stride = cairo_image_surface_get_stride(region);
    const float a = Clamp01(tint->a);
    // Factors are in the byte order of the pixels: blue, green, red, alpha. The pixels are
    // premultiplied, so colours take the tint's alpha too: with a tint of red 0.5 and alpha 0.5, a
    // red byte of 200 becomes 50 and an alpha byte of 255 becomes 128.
    const float k[4] = {Clamp01(tint->b) * a, Clamp01(tint->g) * a, Clamp01(tint->r) * a, a};
    for (int row = 0; row < h; ++row) {
      std::uint8_t* p = data + static_cast<std::size_t>(row) * stride;
      for (int i = 0; i < w * 4; ++i) p[i] = static_cast<std::uint8_t>(std::lround(p[i] * k[i & 3]));
    }
    cairo_surface_mark_dirty(region);
  }
  return region;
}

// Paints `surface` into `dest` (user space) so that the surface rectangle
// (sx0, sy0)..(sx1, sy1) fills it, clamped at the surface's edges.
void PaintSurface(Impl& s, cairo_surface_t* surface, const RectF& dest, double sx0, double sy0, double sx1,
                  double sy1, float opacity, cairo_filter_t filter, cairo_operator_t op) {
  const double dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  // With padding, filtering near an edge repeats the edge pixel. Without it the border would be
  // mixed with transparent black and the image would fade out along its sides.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, filter);
  cairo_matrix_t m;
  // The pattern matrix maps dest back to the surface. For dest 10..30 and surface 0..40 the factor
  // is 2 and the offset 0 - 10 x 2 = -20, so user 10 samples 0 and user 30 samples 40. The
  // division needs a dest that is not empty, which callers ensure with Usable.
  const double kx = (sx1 - sx0) / dw, ky = (sy1 - sy0) / dh;
  cairo_matrix_init(&m, kx, 0, 0, ky, sx0 - dest.left * kx, sy0 - dest.top * ky);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(s.cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_set_operator(s.cr, op);
  // The clip limits the paint to dest, which matters most for the SOURCE operator: an unclipped
  // paint would replace the whole target.
  cairo_save(s.cr);
  cairo_rectangle(s.cr, dest.left, dest.top, dw, dh);
  cairo_clip(s.cr);
  cairo_paint_with_alpha(s.cr, opacity);
  cairo_restore(s.cr);
  // The operator was set before the save, so the restore does not bring the old one back and it
  // has to be reset by hand.
  cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
}

// Rejects NaN, infinite, empty and reversed rectangles. PaintSurface divides by the size of its
// destination, so a zero side must not get that far.
bool Usable(const RectF& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom) &&
         r.right > r.left && r.bottom > r.top;
}

// Draws the bitmap's source rectangle (in the bitmap's DIPs) into dest.
void DrawBitmapRegion(Impl& s, Bitmap& bitmap, const RectF& dest, float opacity, InterpolationMode mode,
                      const RectF* source, cairo_operator_t op) {
  // Reported as an error of the draw, whereas the zero opacity and unusable rectangles below are
  // ordinary cases that draw nothing without a complaint.
  if ((bitmap.GetOptions() & BITMAP_OPTIONS_CANNOT_DRAW) != 0) {
    s.Fail(D2DERR_BITMAP_CANNOT_DRAW);
    return;
  }
  const float alpha = Clamp01(opacity);
  if (alpha <= 0 || !Usable(dest)) return;
  float dpi_x, dpi_y;
  bitmap.GetDpi(&dpi_x, &dpi_y);
  const SizeU size = bitmap.GetPixelSize();
  double sx0 = 0, sy0 = 0, sx1 = size.width, sy1 = size.height;
  if (source != nullptr) {
    if (!Usable(*source)) return;
    // Source rectangles arrive in the bitmap's DIPs and are cut to its pixels: a left edge of 10
    // at 192 DPI becomes pixel 20, and a negative one becomes 0.
    sx0 = std::max(0.0, source->left * dpi_x / 96.0);
    sy0 = std::max(0.0, source->top * dpi_y / 96.0);
    sx1 = std::min<double>(size.width, source->right * dpi_x / 96.0);
    sy1 = std::min<double>(size.height, source->bottom * dpi_y / 96.0);
    if (!(sx1 > sx0) || !(sy1 > sy0)) return;
  }
  if (!Prepare(s, s.transform)) return;
  // The region is widened to whole pixels while the fraction is kept for sampling: a source of
  // 2.5..7.25 copies pixels 2..8, and PaintSurface then samples 0.5..5.25 of that copy.
  const int x0 = static_cast<int>(std::floor(sx0)), y0 = static_cast<int>(std::floor(sy0));
  const int x1 = static_cast<int>(std::ceil(sx1)), y1 = static_cast<int>(std::ceil(sy1));
  // When the region covers the entire bitmap its edges are the surface's edges, so padding already
  // confines the sampling and the pixel copy can be skipped.
  const bool whole = x0 == 0 && y0 == 0 && x1 == static_cast<int>(size.width) && y1 == static_cast<int>(size.height);
  cairo_surface_t* surface = whole ? SourceSurfaceOf(bitmap) : RegionSurface(bitmap, x0, y0, x1 - x0, y1 - y0, nullptr);
  PaintSurface(s, surface, dest, sx0 - x0, sy0 - y0, sx1 - x0, sy1 - y0, alpha, FilterOf(mode), op);
  cairo_surface_destroy(surface);
}

cairo_operator_t OperatorOf(CompositeMode mode) {
  switch (mode) {
    case CompositeMode::DESTINATION_OVER: return CAIRO_OPERATOR_DEST_OVER;
    case CompositeMode::SOURCE_COPY: return CAIRO_OPERATOR_SOURCE;
    default: return CAIRO_OPERATOR_OVER;
  }
}

// Undoes the newest push and needs a stack that is not empty. It leaves kinds to the caller: the
// public pops check for a match first, while EndDraw and SetTarget use it to unwind whatever
// remains.
void PopOne(Impl& s) {
  // Both fields are copied out first because pop_back destroys the entry they come from.
  const Impl::PushKind kind = s.pushes.back().kind;
  const float opacity = s.pushes.back().opacity;
  s.pushes.pop_back();
  if (kind == Impl::PushKind::kClip) {
    cairo_restore(s.cr);
  } else {
    // Ending the group also restores the Cairo state saved when it was pushed, so the layer's own
    // clip is gone and its picture is composited under the clips that surrounded it.
    cairo_pop_group_to_source(s.cr);
    cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(s.cr, opacity);
  }
}

}  // namespace

// ---- creation ----

HRESULT DeviceContext::CreateBitmap(SizeU size, const void* src, std::uint32_t pitch, const BitmapProperties1& props,
                                    std::shared_ptr<Bitmap>* bitmap) {
  if (bitmap == nullptr) return E_INVALIDARG;
  if (const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kCreateBitmap); FAILED(forced)) {
    return forced;
  }
  BitmapProperties1 p = props;
  if (p.pixelFormat.format == DxgiFormat::UNKNOWN) p.pixelFormat.format = DxgiFormat::B8G8R8A8_UNORM;
  if (p.pixelFormat.alphaMode == AlphaMode::UNKNOWN) p.pixelFormat.alphaMode = AlphaMode::PREMULTIPLIED;
  // Two zeros ask for the context's DPI. A single zero is not replaced and fails the test below.
  if (p.dpiX == 0 && p.dpiY == 0) GetDpi(&p.dpiX, &p.dpiY);
  if (!(p.dpiX > 0) || !(p.dpiY > 0) || !std::isfinite(p.dpiX) || !std::isfinite(p.dpiY)) return E_INVALIDARG;
  const bool bgra = p.pixelFormat.format == DxgiFormat::B8G8R8A8_UNORM;
  if (!bgra && p.pixelFormat.format != DxgiFormat::R16G16B16A16_FLOAT) return E_INVALIDARG;
  if (p.pixelFormat.alphaMode == AlphaMode::STRAIGHT) return E_INVALIDARG;
  // CPU-readable bitmaps must also be marked as not drawable, and they cannot be targets: the next
  // check refuses that, together with targets in a format other than 8-bit BGRA, the format for
  // which MakeBitmap creates a surface to draw on.
  if ((p.bitmapOptions & BITMAP_OPTIONS_CPU_READ) && !(p.bitmapOptions & BITMAP_OPTIONS_CANNOT_DRAW)) {
    return E_INVALIDARG;
  }
  if ((p.bitmapOptions & BITMAP_OPTIONS_TARGET) && (!bgra || (p.bitmapOptions & BITMAP_OPTIONS_CPU_READ))) {
    return E_INVALIDARG;
  }
  if (size.width == 0 || size.height == 0) return E_INVALIDARG;
  if (size.width > kMaximumBitmapSize || size.height > kMaximumBitmapSize) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  const std::uint32_t bpp = bgra ? 4 : 8;
  if (src != nullptr && pitch < size.width * bpp) return E_INVALIDARG;
  auto store = std::make_shared<PixelStore>();
  store->width = size.width;
  store->height = size.height;
  // CPU-readable bitmaps stand for staging copies, whose rows are aligned to
  // 64 bytes; callers must honour the mapped pitch.
  const std::uint32_t row = size.width * bpp;
  // Rounds up to a multiple of 64: 10 BGRA pixels take 40 bytes and get a stride of 64, while 17
  // pixels take 68 bytes and get 128.
  store->stride = (p.bitmapOptions & BITMAP_OPTIONS_CPU_READ) ? (row + 63u) / 64u * 64u : row;
  try {
    // The bytes are zeroed, so a bitmap made without source data starts out transparent black.
    // This must precede MakeBitmap, which hands Cairo the address of the buffer.
    store->bytes.assign(std::size_t{store->stride} * size.height, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (src != nullptr) {
    const auto* in = static_cast<const std::uint8_t*>(src);
    for (std::uint32_t y = 0; y < size.height; ++y) {
      std::memcpy(store->bytes.data() + std::size_t{y} * store->stride, in + std::size_t{y} * pitch, store->stride);
    }
  }
  std::shared_ptr<Bitmap> made = MakeBitmap(std::move(store), p);
  if (!made) return E_OUTOFMEMORY;
  *bitmap = std::move(made);
  return S_OK;
}

HRESULT DeviceContext::CreateBitmapFromDxgiSurface(DxgiSurface* surface, const BitmapProperties1& props,
                                                   std::shared_ptr<Bitmap>* bitmap) {
  if (surface == nullptr || bitmap == nullptr) return E_INVALIDARG;
  if (const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kCreateBitmap); FAILED(forced)) {
    return forced;
  }
  BitmapProperties1 p = props;
  if (p.pixelFormat.format == DxgiFormat::UNKNOWN) p.pixelFormat.format = surface->format();
  // Unlike CreateBitmap, which assumes premultiplied alpha, an unspecified alpha mode here means
  // that the surface's alpha is ignored.
  if (p.pixelFormat.alphaMode == AlphaMode::UNKNOWN) p.pixelFormat.alphaMode = AlphaMode::IGNORE;
  // The bitmap reads the surface's memory as it is: the formats must agree.
  const bool drawable = p.pixelFormat.format == DxgiFormat::B8G8R8A8_UNORM ||
                        p.pixelFormat.format == DxgiFormat::R16G16B16A16_FLOAT;
  if (p.pixelFormat.format != surface->format() || !drawable || p.pixelFormat.alphaMode == AlphaMode::STRAIGHT) {
    return E_INVALIDARG;
  }
  if (p.dpiX == 0 && p.dpiY == 0) p.dpiX = p.dpiY = 96;
  if (!(p.dpiX > 0) || !(p.dpiY > 0)) return E_INVALIDARG;
  // The store is shared, not copied: drawing on the bitmap changes the surface's own pixels, and
  // either owner keeps them alive.
  std::shared_ptr<Bitmap> made = MakeBitmap(surface->store(), p);
  if (!made) return E_OUTOFMEMORY;
  *bitmap = std::move(made);
  return S_OK;
}

HRESULT DeviceContext::CreateSolidColorBrush(const ColorF& color, std::shared_ptr<SolidColorBrush>* brush) {
  return CreateSolidColorBrush(color, BrushProperties{}, brush);
}

HRESULT DeviceContext::CreateSolidColorBrush(const ColorF& color, const BrushProperties& props,
                                             std::shared_ptr<SolidColorBrush>* brush) {
  if (brush == nullptr) return E_INVALIDARG;
  *brush = std::make_shared<SolidColorBrush>(color, props);
  return S_OK;
}

HRESULT DeviceContext::CreateBitmapBrush(std::shared_ptr<Bitmap> bitmap, const BitmapBrushProperties1& bitmap_props,
                                         const BrushProperties& props, std::shared_ptr<BitmapBrush>* brush) {
  if (brush == nullptr) return E_INVALIDARG;
  // A null bitmap is accepted. Such a brush simply draws nothing, because SetSource turns it away
  // at the time of drawing.
  if (bitmap && (bitmap->GetOptions() & BITMAP_OPTIONS_CANNOT_DRAW)) return E_INVALIDARG;
  *brush = std::make_shared<BitmapBrush>(std::move(bitmap), bitmap_props, props);
  return S_OK;
}

HRESULT DeviceContext::CreateGradientStopCollection(const GradientStop* stops, std::uint32_t count, Gamma gamma,
                                                    ExtendMode extend,
                                                    std::shared_ptr<GradientStopCollection>* collection) {
  // The stops are copied into the collection, so the caller's array may go afterwards. Their order
  // and positions are not checked here; AddStops sorts and clamps them when the gradient is drawn.
  if (collection == nullptr || stops == nullptr || count == 0) return E_INVALIDARG;
  if (gamma != Gamma::GAMMA_2_2 && gamma != Gamma::GAMMA_1_0) return E_INVALIDARG;
  *collection = std::make_shared<GradientStopCollection>(std::vector<GradientStop>(stops, stops + count), gamma, extend);
  return S_OK;
}

HRESULT DeviceContext::CreateLinearGradientBrush(const LinearGradientBrushProperties& line,
                                                 const BrushProperties& props,
                                                 std::shared_ptr<GradientStopCollection> stops,
                                                 std::shared_ptr<LinearGradientBrush>* brush) {
  if (brush == nullptr || !stops) return E_INVALIDARG;
  *brush = std::make_shared<LinearGradientBrush>(line, std::move(stops), props);
  return S_OK;
}

HRESULT DeviceContext::CreateColorContext(ColorSpace space, std::shared_ptr<ColorContext>* context) {
  if (context == nullptr) return E_INVALIDARG;
  if (space != ColorSpace::SRGB && space != ColorSpace::SCRGB) return E_INVALIDARG;
  *context = std::make_shared<ColorContext>(space);
  return S_OK;
}

HRESULT DeviceContext::CreateColorContext(ColorSpace space, const std::uint8_t* profile, std::uint32_t profile_size,
                                          std::shared_ptr<ColorContext>* context) {
  if (context == nullptr) return E_INVALIDARG;
  // Profile bytes make sense for a custom space alone, so a built-in space given with a nonzero
  // size is an error, and with none it goes to the simpler overload.
  if (space != ColorSpace::CUSTOM) return profile_size == 0 ? CreateColorContext(space, context) : E_INVALIDARG;
  std::shared_ptr<void> opened = OpenRgbProfile(profile, profile_size);
  if (!opened) return E_INVALIDARG;
  *context = std::make_shared<ColorContext>(std::move(opened));
  return S_OK;
}

HRESULT DeviceContext::CreateColorContextFromFilename(std::string_view utf8_path,
                                                      std::shared_ptr<ColorContext>* context) {
  if (context == nullptr) return E_INVALIDARG;
  // Opening at the end makes tellg return the file's size. That size is checked against the limit
  // before the buffer is allocated, and the position is moved back before reading.
  std::ifstream file(std::string(utf8_path), std::ios::binary | std::ios::ate);
  if (!file) return E_FILE_NOT_FOUND;
  const std::streamoff end = file.tellg();
  if (end < 0) return E_FILE_NOT_FOUND;
  if (end > static_cast<std::streamoff>(kMaxColorProfileBytes)) return E_INVALIDARG;
  const auto size = static_cast<std::size_t>(end);
  std::vector<std::uint8_t> bytes(size);
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return E_FILE_NOT_FOUND;
  // An empty file gets this far with a size of 0, and is then refused as an invalid profile and
  // not as a missing file.
  return CreateColorContext(ColorSpace::CUSTOM, bytes.data(), static_cast<std::uint32_t>(size), context);
}

HRESULT DeviceContext::CreateSpriteBatch(std::shared_ptr<SpriteBatch>* batch) {
  if (batch == nullptr) return E_INVALIDARG;
  *batch = std::make_shared<SpriteBatch>();
  return S_OK;
}

// ---- target and state ----

void DeviceContext::SetTarget(std::shared_ptr<Bitmap> target) {
  Impl& s = *impl_;
  // A refused bitmap leaves the previous target and its Cairo context in place.
  if (target && (target->GetOptions() & BITMAP_OPTIONS_TARGET) == 0) {
    s.Fail(D2DERR_INVALID_TARGET);
    return;
  }
  if (s.cr != nullptr) {
    // Open clips and layers live in the old Cairo context. They are unwound before it is
    // destroyed, so layer contents still reach the old target and no stale entry is left to be
    // popped from the new one.
    if (!s.pushes.empty()) {
      s.Fail(D2DERR_WRONG_STATE);
      while (!s.pushes.empty()) PopOne(s);
    }
    cairo_surface_flush(cairo_get_target(s.cr));
    cairo_destroy(s.cr);
    s.cr = nullptr;
  }
  s.target = std::move(target);
  // With a null target the Cairo context stays null, which is what makes Ready refuse every draw
  // until another target is set.
  if (s.target) s.cr = cairo_create(s.target->impl().surface);
}

std::shared_ptr<Bitmap> DeviceContext::GetTarget() const { return impl_->target; }

void DeviceContext::SetDpi(float dpi_x, float dpi_y) {
  // Two zeros restore the default of 96; other unusable values are ignored and the old DPI stays.
  // Clips already pushed were fixed in device pixels and do not move with a new DPI.
  if (dpi_x == 0 && dpi_y == 0) dpi_x = dpi_y = 96;
  if (!(dpi_x > 0) || !(dpi_y > 0) || !std::isfinite(dpi_x) || !std::isfinite(dpi_y)) return;
  impl_->dpi_x = dpi_x;
  impl_->dpi_y = dpi_y;
}

void DeviceContext::GetDpi(float* dpi_x, float* dpi_y) const {
  if (dpi_x) *dpi_x = impl_->dpi_x;
  if (dpi_y) *dpi_y = impl_->dpi_y;
}

void DeviceContext::SetUnitMode(UnitMode mode) { impl_->unit_mode = mode; }
UnitMode DeviceContext::GetUnitMode() const { return impl_->unit_mode; }
void DeviceContext::SetTransform(const Matrix3x2F& transform) { impl_->transform = transform; }
Matrix3x2F DeviceContext::GetTransform() const { return impl_->transform; }
void DeviceContext::SetAntialiasMode(AntialiasMode mode) { impl_->antialias = mode; }
AntialiasMode DeviceContext::GetAntialiasMode() const { return impl_->antialias; }
void DeviceContext::SetTextAntialiasMode(TextAntialiasMode mode) { impl_->text_antialias = mode; }
TextAntialiasMode DeviceContext::GetTextAntialiasMode() const { return impl_->text_antialias; }

// ---- frame ----

void DeviceContext::BeginDraw() {
  Impl& s = *impl_;
  if (s.drawing) {
    s.Fail(D2DERR_WRONG_STATE);
    return;
  }
  s.drawing = true;
  // The error is cleared before the target is checked, so that a missing target is recorded for
  // this frame. Drawing still counts as begun, and EndDraw must be called to collect that error.
  s.first_error = S_OK;
  if (s.cr == nullptr) s.Fail(D2DERR_INVALID_TARGET);
}

HRESULT DeviceContext::EndDraw() {
  Impl& s = *impl_;
  if (!s.drawing) return D2DERR_WRONG_STATE;
  s.drawing = false;
  if (s.cr != nullptr) {
    // Pushes left open are an error, but they are still unwound: leftover layers are composited
    // onto the target, and the next frame starts without old clips.
    if (!s.pushes.empty()) {
      s.Fail(D2DERR_PUSH_POP_UNBALANCED);
      while (!s.pushes.empty()) PopOne(s);
    }
    cairo_surface_flush(cairo_get_target(s.cr));
    // Checked after the unwinding and the flush, so that failures in those steps are noticed as
    // well. The replacement context starts with no clips or groups, which agrees with the push
    // stack emptied above.
    if (cairo_status(s.cr) != CAIRO_STATUS_SUCCESS) {
      // A Cairo context in error draws nothing more: start a fresh one.
      s.Fail(cairo_status(s.cr) == CAIRO_STATUS_NO_MEMORY ? E_OUTOFMEMORY : E_FAIL);
      cairo_destroy(s.cr);
      s.cr = cairo_create(s.target->impl().surface);
    }
  }
  const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kEndDraw);
  // A forced test result replaces the real one, but the cleanup above has run by then, so the
  // context is ready for another frame either way.
  const HRESULT result = forced != S_OK ? forced : s.first_error;
  s.first_error = S_OK;
  return result;
}

bool DeviceContext::IsDrawing() const { return impl_->drawing; }

HRESULT DeviceContext::Flush() {
  Impl& s = *impl_;
  if (s.cr != nullptr) cairo_surface_flush(cairo_get_target(s.cr));
  // Reports the pending error without clearing it, so EndDraw will still return it.
  return s.first_error;
}

// ---- clips and layers ----

void DeviceContext::PushAxisAlignedClip(const RectF& rect, AntialiasMode mode) {
  Impl& s = *impl_;
  if (!Ready(s)) return;
  // Recorded before the rectangle is examined, so even an empty clip has an entry and the matching
  // pop stays balanced. The save is what PopOne later restores, bringing back the previous clip
  // and matrix.
  s.pushes.push_back({Impl::PushKind::kClip, 1});
  cairo_save(s.cr);
  // The clip is the device-space bounding box of the transformed rectangle.
  const Matrix3x2F m = s.DeviceMatrix();
  const Point2F corners[4] = {m.TransformPoint({rect.left, rect.top}), m.TransformPoint({rect.right, rect.top}),
                              m.TransformPoint({rect.left, rect.bottom}), m.TransformPoint({rect.right, rect.bottom})};
  // A rotated rectangle clips to the upright box around its corners: a unit square turned by 45
  // degrees gives a box about 1.41 wide.
  double l = corners[0].x, r = corners[0].x, t = corners[0].y, b = corners[0].y;
  for (const Point2F& c : corners) {
    l = std::min<double>(l, c.x);
    r = std::max<double>(r, c.x);
    t = std::min<double>(t, c.y);
    b = std::max<double>(b, c.y);
  }
  auto bound = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kFarAway, kFarAway); };
  l = bound(l), r = bound(r), t = bound(t), b = bound(b);
  // Collapsing the box hides all drawing until the pop. Reversed rectangles must be caught here,
  // because the corner minimum and maximum above would have turned them into ordinary boxes.
  if (!(rect.right > rect.left) || !(rect.bottom > rect.top)) r = l, b = t;  // an empty clip
  // Rounding makes the edges half-open at pixel centres: a left edge of 2.5 becomes 2 and keeps
  // pixel 2, 2.6 becomes 3 and drops it, and a right edge of 5.5 becomes 5 and leaves out pixel 5.
  // Adjacent clips therefore neither overlap nor leave a gap.
  if (mode == AntialiasMode::ALIASED) {
    // A pixel is inside when its centre is.
    l = std::ceil(l - 0.5), r = std::ceil(r - 0.5), t = std::ceil(t - 0.5), b = std::ceil(b - 0.5);
  }
  // The box is already in device pixels, so the transform must not be applied to it a second time.
  // The next draw sets its own matrix through Prepare.
  cairo_identity_matrix(s.cr);
  cairo_new_path(s.cr);
  cairo_rectangle(s.cr, l, t, std::max(0.0, r - l), std::max(0.0, b - t));
  cairo_set_antialias(s.cr, mode == AntialiasMode::ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_clip(s.cr);
}

void DeviceContext::PopAxisAlignedClip() {
  Impl& s = *impl_;
  if (!Ready(s)) return;
  if (s.pushes.empty() || s.pushes.back().kind != Impl::PushKind::kClip) {
    s.Fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
    return;
  }
  PopOne(s);
}

void DeviceContext::PushLayer(const LayerParameters1& params) {
  Impl& s = *impl_;
  if (!Ready(s)) return;
  s.pushes.push_back({Impl::PushKind::kLayer, Clamp01(params.opacity)});
  // Drawing goes to a separate group from here on. The opacity is kept in the push entry and
  // applied once to the finished group by PopOne, so overlapping shapes inside the layer do not
  // show through one another.
  cairo_push_group(s.cr);
  const RectF& c = params.contentBounds;
  constexpr float kFar = 1e6f;
  // Huge or infinite bounds mean no limit and skip the clip, which also keeps such values out of
  // Cairo's coordinates. NaN fails the comparisons and is treated the same way.
  const bool bounded = std::fabs(c.left) < kFar && std::fabs(c.top) < kFar && std::fabs(c.right) < kFar &&
                       std::fabs(c.bottom) < kFar;
  if (bounded && Prepare(s, s.transform)) {
    // This clip follows the transform exactly, unlike the upright box of PushAxisAlignedClip. It
    // belongs to the group's saved state and disappears when the layer is popped.
    cairo_rectangle(s.cr, c.left, c.top, std::max(0.0f, c.right - c.left), std::max(0.0f, c.bottom - c.top));
    cairo_clip(s.cr);
  }
}

void DeviceContext::PopLayer() {
  Impl& s = *impl_;
  if (!Ready(s)) return;
  // A mismatch is recorded and nothing is popped: undoing a clip as if it were a layer would break
  // the nesting of Cairo's saves and groups.
  if (s.pushes.empty() || s.pushes.back().kind != Impl::PushKind::kLayer) {
    s.Fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
    return;
  }
  PopOne(s);
}

// ---- drawing ----

void DeviceContext::Clear(const ColorF* color) {
  Impl& s = *impl_;
  if (!Ready(s)) return;
  const ColorF c = color ? *color : ColorF{0, 0, 0, 0};
  // SOURCE replaces the pixels instead of blending, so clearing to transparent really erases.
  // Clips still apply, and inside a layer it is the layer's group that is cleared, not the target
  // beneath it.
  cairo_save(s.cr);
  cairo_identity_matrix(s.cr);
  cairo_set_operator(s.cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(s.cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
  cairo_paint(s.cr);
  cairo_restore(s.cr);
}

void DeviceContext::FillRectangle(const RectF& rect, Brush* brush) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  cairo_rectangle(s.cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  FillPath(s, brush, FillMode::WINDING);
}

void DeviceContext::DrawRectangle(const RectF& rect, Brush* brush, float width, StrokeStyle* style) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  cairo_rectangle(s.cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  StrokePath(s, brush, width, style);
}

void DeviceContext::FillRoundedRectangle(const RoundedRect& rect, Brush* brush) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  RoundedRectPath(s.cr, rect);
  FillPath(s, brush, FillMode::WINDING);
}

void DeviceContext::DrawRoundedRectangle(const RoundedRect& rect, Brush* brush, float width, StrokeStyle* style) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  RoundedRectPath(s.cr, rect);
  StrokePath(s, brush, width, style);
}

void DeviceContext::FillEllipse(const Ellipse& ellipse, Brush* brush) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  EllipsePath(s.cr, ellipse);
  FillPath(s, brush, FillMode::WINDING);
}

void DeviceContext::DrawEllipse(const Ellipse& ellipse, Brush* brush, float width, StrokeStyle* style) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  EllipsePath(s.cr, ellipse);
  StrokePath(s, brush, width, style);
}

void DeviceContext::DrawLine(Point2F a, Point2F b, Brush* brush, float width, StrokeStyle* style) {
  Impl& s = *impl_;
  if (!Ready(s) || !Prepare(s, s.transform)) return;
  cairo_move_to(s.cr, a.x, a.y);
  cairo_line_to(s.cr, b.x, b.y);
  StrokePath(s, brush, width, style);
}

void DeviceContext::FillGeometry(PathGeometry* geometry, Brush* brush) {
  Impl& s = *impl_;
  if (geometry == nullptr || !geometry->ready() || !Ready(s) || !Prepare(s, s.transform)) return;
  // Filling asks for the filled figures alone, while DrawGeometry passes false for its outlines.
  AppendPath(s.cr, *geometry, /*filled_only=*/true);
  FillPath(s, brush, geometry->fill_mode());
}

void DeviceContext::DrawGeometry(PathGeometry* geometry, Brush* brush, float width, StrokeStyle* style) {
  Impl& s = *impl_;
  if (geometry == nullptr || !geometry->ready() || !Ready(s) || !Prepare(s, s.transform)) return;
  AppendPath(s.cr, *geometry, /*filled_only=*/false);
  StrokePath(s, brush, width, style);
}

void DeviceContext::DrawBitmap(Bitmap* bitmap, const RectF* destination, float opacity, InterpolationMode mode,
                               const RectF* source) {
  Impl& s = *impl_;
  if (bitmap == nullptr || !Ready(s)) return;
  const SizeF size = bitmap->GetSize();
  const RectF dest = destination ? *destination : RectF{0, 0, size.width, size.height};
  DrawBitmapRegion(s, *bitmap, dest, opacity, mode, source, CAIRO_OPERATOR_OVER);
}

void DeviceContext::DrawImage(Image* image, const Point2F* target_offset, const RectF* image_rect,
                              InterpolationMode mode, CompositeMode composite) {
  Impl& s = *impl_;
  if (image == nullptr || !Ready(s)) return;
  const Point2F offset = target_offset ? *target_offset : Point2F{};
  if (image->kind() == Image::Kind::kBitmap) {
    auto* bitmap = static_cast<Bitmap*>(image);
    const SizeF size = bitmap->GetSize();
    const RectF src = image_rect ? *image_rect : RectF{0, 0, size.width, size.height};
    // The destination has the source's size, so the image is moved but not scaled: a rectangle of
    // 10..30 drawn at offset 5 covers 5..25.
    const RectF dest{offset.x, offset.y, offset.x + (src.right - src.left), offset.y + (src.bottom - src.top)};
    DrawBitmapRegion(s, *bitmap, dest, 1, mode, &src, OperatorOf(composite));
    return;
  }
  FloatImage out;
  // Effects are computed on the CPU before any Cairo state changes, so running out of memory here
  // abandons this draw alone and records the error.
  try {
    out = RenderEffect(*static_cast<Effect*>(image));
  } catch (const std::bad_alloc&) {
    s.Fail(E_OUTOFMEMORY);
    return;
  }
  if (out.width <= 0 || out.height <= 0) return;
  RectF region{static_cast<float>(out.x0), static_cast<float>(out.y0), static_cast<float>(out.x0 + out.width),
               static_cast<float>(out.y0 + out.height)};
  if (image_rect != nullptr) {
    // Cutting the region to the effect's output keeps it from sampling pixels that do not exist;
    // if nothing overlaps, the region is empty and Usable ends the draw.
    region = {std::max(region.left, image_rect->left), std::max(region.top, image_rect->top),
              std::min(region.right, image_rect->right), std::min(region.bottom, image_rect->bottom)};
  }
  if (!Usable(region) || !Prepare(s, s.transform)) return;
  cairo_surface_t* surface = FloatToSurface(out);
  // The image rectangle's top-left corner lands on the offset, as it does for
  // bitmaps; without one the image keeps its own coordinates.
  const Point2F shift = image_rect != nullptr ? Point2F{offset.x - image_rect->left, offset.y - image_rect->top}
                                              : offset;
  const RectF dest{region.left + shift.x, region.top + shift.y, region.right + shift.x, region.bottom + shift.y};
  // Sampling positions are relative to the output's own origin: an effect starting at x0 = -4 with
  // a region starting at 0 is read from surface column 4.
  PaintSurface(s, surface, dest, region.left - out.x0, region.top - out.y0, region.right - out.x0,
               region.bottom - out.y0, 1, FilterOf(mode), OperatorOf(composite));
  cairo_surface_destroy(surface);
}

void DeviceContext::DrawSpriteBatch(SpriteBatch* batch, Bitmap* bitmap, BitmapInterpolationMode mode,
                                    SpriteOptions options) {
  if (batch != nullptr) DrawSpriteBatch(batch, 0, batch->GetSpriteCount(), bitmap, mode, options);
}

void DeviceContext::DrawSpriteBatch(SpriteBatch* batch, std::uint32_t start, std::uint32_t count, Bitmap* bitmap,
                                    BitmapInterpolationMode mode, SpriteOptions) {
  Impl& s = *impl_;
  if (batch == nullptr || bitmap == nullptr || !Ready(s)) return;
  if ((bitmap->GetOptions() & BITMAP_OPTIONS_CANNOT_DRAW) != 0) {
    s.Fail(D2DERR_BITMAP_CANNOT_DRAW);
    return;
  }
  const std::vector<SpriteBatch::Sprite>& sprites = batch->sprites();
  if (start >= sprites.size()) return;
  // The sum is made in size_t because start + count could wrap in 32 bits: a count of 4294967295
  // from start 10 simply runs to the end of the batch.
  const std::size_t end = std::min<std::size_t>(sprites.size(), std::size_t{start} + count);
  const SizeU size = bitmap->GetPixelSize();
  const cairo_filter_t filter =
      mode == BitmapInterpolationMode::NEAREST_NEIGHBOR ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR;
  // Sampling is always clamped to each sprite's source rectangle (a region copy).
  cairo_surface_t* source = SourceSurfaceOf(*bitmap);
  if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(source);
    s.Fail(E_OUTOFMEMORY);
    return;
  }
  // These pointers stay valid because the source reference is held until after the loop.
  const std::uint8_t* pixels = cairo_image_surface_get_data(source);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(source));
  const bool opaque = cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24;
  for (std::size_t i = start; i < end; ++i) {
    const SpriteBatch::Sprite& sp = sprites[i];
    RectU src = sp.whole_source ? RectU{0, 0, size.width, size.height} : sp.source;
    src.right = std::min(src.right, size.width);
    src.bottom = std::min(src.bottom, size.height);
    if (src.right <= src.left || src.bottom <= src.top || !Usable(sp.destination)) continue;
    // A sprite's own transform applies first and the context's second. One sprite with an unusable
    // matrix is skipped without stopping the rest of the batch.
    if (!Prepare(s, sp.transform * s.transform)) continue;
    const RectF& d = sp.destination;
    if (src.right - src.left == 1 && src.bottom - src.top == 1) {
      // One source pixel (the waveform's white texel): a solid fill of its tinted colour.
      const std::uint8_t* p = pixels + std::size_t{src.top} * stride + std::size_t{src.left} * 4;
      const double k = Clamp01(sp.color.a);
      // In an RGB24 surface the fourth byte has no meaning, so such pixels count as opaque instead
      // of reading it.
      const double a = (opaque ? 1.0 : p[3] / 255.0) * k;
      if (a > 0) {
        // Cairo expects straight colour, but the pixel is premultiplied: red 64 with alpha 128
        // becomes 0.5. The tint multiplies that colour, and its alpha enters through a alone. The
        // lower bound of 1 avoids a division by zero.
        const double unpremultiply = opaque ? 1.0 : 255.0 / std::max<int>(p[3], 1);
        cairo_set_source_rgba(s.cr, std::min(1.0, p[2] / 255.0 * unpremultiply) * Clamp01(sp.color.r),
                              std::min(1.0, p[1] / 255.0 * unpremultiply) * Clamp01(sp.color.g),
                              std::min(1.0, p[0] / 255.0 * unpremultiply) * Clamp01(sp.color.b), a);
        cairo_rectangle(s.cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
        cairo_fill(s.cr);
      }
      continue;
    }
    cairo_surface_t* region = RegionSurface(*bitmap, static_cast<int>(src.left), static_cast<int>(src.top),
                                            static_cast<int>(src.right - src.left),
                                            static_cast<int>(src.bottom - src.top), &sp.color);
    // Tint and opacity are already in the region's pixels, so the paint uses full opacity. The
    // region starts at (0, 0), hence the source rectangle does too.
    PaintSurface(s, region, d, 0, 0, src.right - src.left, src.bottom - src.top, 1, filter, CAIRO_OPERATOR_OVER);
    cairo_surface_destroy(region);
  }
  cairo_surface_destroy(source);
}

void DeviceContext::DrawSvgDocument(SvgDocument* document) {
  Impl& s = *impl_;
  if (document == nullptr || !Ready(s) || !Prepare(s, s.transform)) return;
  RenderSvgDocument(s.cr, *document);
}

// ---- the Linux edge for the text layer ----

cairo_t* CairoContextOf(DeviceContext* context) {
  if (context == nullptr) return nullptr;
  Impl& s = context->impl();
  // The pointer returned below is borrowed. SetTarget destroys the context, and EndDraw replaces
  // it after a Cairo error, so it should be fetched anew for each use and not kept.
  if (!Ready(s)) return nullptr;
  if (!Prepare(s, s.transform)) return nullptr;  // a singular transform draws nothing
  return s.cr;
}

CairoDrawState CairoDrawStateOf(const DeviceContext* context) {
  CairoDrawState state;
  // A null context yields the defaults of 96 DPI and a scale of 1. No draw needs to be in
  // progress, since nothing but stored settings is read.
  if (context == nullptr) return state;
  const Impl& s = context->impl();
  state.dpi_x = s.dpi_x;
  state.dpi_y = s.dpi_y;
  state.pixels_per_dip_x = s.ScaleX();
  state.pixels_per_dip_y = s.ScaleY();
  state.antialias = s.antialias;
  state.text_antialias = s.text_antialias;
  return state;
}

}  // namespace d2d
