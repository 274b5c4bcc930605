// The painter's animated accent strokes: glowing accent outlines of rounded
// rectangles and polygons, spectrum outlines, rainbow outlines and lines, and
// the shimmering line, each driven by the caller's time and falling back to a
// plain stroke without motion, in high contrast or without a target.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/outline_geometry.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_geometry.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {

// At this rate the glow's gradient axis needs about 15 seconds for a full turn (2π / 0.42); the
// spectrum's, at 0.55, needs about 11.4.
constexpr float kGlowRate = 0.42f;      // radians per second
constexpr float kSpectrumRate = 0.55f;  // radians per second
constexpr float kGlowWidthFactor = 2.75f;
constexpr float kGlowOpacity = 0.24f;
constexpr float kDashLength = 7;        // DIPs at UI scale 1
constexpr float kDashSpeed = 30;        // DIPs per second at UI scale 1
// Like kDashSpeed, this and the rainbow speed are distances per second at UI scale 1; the callers
// multiply them by UiScale() before asking for a phase.
constexpr float kShimmerSpeed = 54;
constexpr float kRainbowSpeed = 78;
constexpr ColorTag kSpectrumTag = 8;
constexpr ColorTag kRainbowTag = 1;

d2d::ColorF ToColorF(const Color& c) { return {c.r, c.g, c.b, c.a}; }
d2d::Point2F ToPoint2F(Point p) { return {p.x, p.y}; }

// Exact float comparison is enough here because it only decides whether a cached brush still fits.
// A tiny difference costs a rebuild and never shows the wrong colours.
bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

Color WithAlphaScaled(const Color& c, float scale) { return {c.r, c.g, c.b, c.a * scale}; }

// The phase of a band travelling at speed along a period of length L, in 0..L.
float TravelPhase(float speed, float time, float length) {
  // The remainder keeps the coordinates near the shape however large time grows. With speed 54,
  // time 10 and length 160, the travel of 540 becomes a phase of 60.
  float phase = std::fmod(speed * time, length);
  // A zero length or an infinite time makes fmod return NaN, which would otherwise reach the
  // brush's axis points.
  if (!std::isfinite(phase)) phase = 0;
  // fmod keeps the sign of its first argument, so a negative time needs one more period: -54 with
  // length 160 becomes 106.
  if (phase < 0) phase += length;
  return phase;
}

// Needs at least one point, since the first seeds all four edges. Both callers have already turned
// away outlines with fewer than three.
Rect BoundsOf(std::span<const Point> points) {
  float left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (const Point& p : points) {
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left, bottom - top};
}

// The stroke of width w lies inside the rectangle: inset by w/2, radius
// reduced to match; false when nothing is left.
bool InsetForStroke(const Rect& rect, float radius, float w, d2d::RoundedRect* out) {
  // Direct2D centres a stroke on its outline, hence the half width. A 100 x 40 rectangle with
  // radius 8 and w 5.5 gives 94.5 x 34.5 with radius 5.25.
  const Rect inner = DeflateRect(rect, w / 2, w / 2);
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones. *out is left untouched in that case.
  if (!(inner.width > 0) || !(inner.height > 0)) return false;
  const float r = std::max(radius - w / 2, 0.0f);
  *out = {ToRectF(inner), r, r};
  return true;
}

// Sets the brush's axis along a segment from a + dir x (phase - L) to
// a + dir x phase.
void SetTravellingAxis(d2d::LinearGradientBrush* brush, Point a, Point dir, float phase, float length) {
  // The axis is exactly one period long and the brushes used with it wrap, so the colours repeat
  // along the whole line or outline. Phases 0 and length look the same, which hides the jump when
  // the phase starts over.
  brush->SetStartPoint({a.x + dir.x * (phase - length), a.y + dir.y * (phase - length)});
  brush->SetEndPoint({a.x + dir.x * phase, a.y + dir.y * phase});
}

}  // namespace

Color LerpColor(const Color& a, const Color& b, float t) { return MixColor(a, b, t); }

// Moves each channel the fraction t of the way to 1, alpha included, so a translucent colour also
// becomes more opaque: alpha 0.5 with t 0.34 gives 0.67.
Color LightenColor(const Color& c, float t) {
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a + (1 - c.a) * t};
}

void SetRotatingAxis(d2d::LinearGradientBrush* brush, const Rect& box, float time, float rate) {
  if (brush == nullptr) return;
  // Reducing the angle to one turn keeps the sine and cosine arguments small. An infinite or NaN
  // time falls back to angle 0, a left-to-right axis.
  float angle = std::fmod(time * rate, 2 * std::numbers::pi_v<float>);
  if (!std::isfinite(angle)) angle = 0;
  // Half the diagonal is the farthest a corner lies from the centre, so the axis spans the whole
  // box at every angle. A 30 x 40 box gives 25.
  const float half = std::hypot(box.width, box.height) / 2;
  const Point c{box.x + box.width / 2, box.y + box.height / 2};
  const float dx = std::cos(angle) * half;
  const float dy = std::sin(angle) * half;
  brush->SetStartPoint({c.x - dx, c.y - dy});
  brush->SetEndPoint({c.x + dx, c.y + dy});
}

void SetSpectrumAxis(d2d::LinearGradientBrush* brush, const Rect& box, float time) {
  // Without motion the time is pinned to 0, so the outline keeps its gradient but stands still.
  SetRotatingAxis(brush, box, MotionEnabled() ? time : 0.0f, kSpectrumRate);
}

// Returns one radius per point, in the same order, with 0 meaning a sharp corner.
// StrokePolygonGlow uses the value both as the distance cut from the two edges and as the arc's
// radius.
std::vector<float> GlowCornerRadii(const Point* points, std::size_t count, float corner_radius) {
  std::vector<float> radii(count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    const Point prev = points[(i + count - 1) % count];
    const Point here = points[i];
    const Point next = points[(i + 1) % count];
    const Point in = UnitDirection(prev, here);
    const Point out = UnitDirection(here, next);
    const float len_in = std::hypot(here.x - prev.x, here.y - prev.y);
    const float len_out = std::hypot(next.x - here.x, next.y - here.y);
    // A clockwise turn on the y-down screen is a convex corner of a
    // clockwise outline; the others stay sharp.
    if (in.x * out.y - in.y * out.x > 0.01f && len_in > 1 && len_out > 1) {
      // The 0.49 factor stops the cuts at both ends of an edge from meeting. On an edge of length
      // 20 each corner takes at most 9.8, leaving 0.4 straight. The outer max turns a negative
      // corner_radius into a sharp corner.
      radii[i] = std::max(std::min(corner_radius, 0.49f * std::min(len_in, len_out)), 0.0f);
    }
  }
  return radii;
}

// ---- Gradients ----

d2d::LinearGradientBrush* Renderer::AccentBrush(const Color& accent, const Color& accent2) {
  if (!d2d_->context) return nullptr;
  AccentGradient& g = Shapes().accent;
  // The cache holds a single colour pair, so alternating between two accents rebuilds the brush on
  // each switch. The returned pointer is borrowed from the cache entry; don't keep it past the
  // next call with other colours.
  if (g.brush && SameColor(g.first, accent) && SameColor(g.second, accent2)) return g.brush.get();
  const d2d::GradientStop stops[] = {{0.0f, ToColorF(WithAlphaScaled(accent, 0.38f))},
                                     {0.22f, ToColorF(accent2)},
                                     {0.5f, ToColorF(LightenColor(accent, 0.34f))},
                                     {0.78f, ToColorF(accent2)},
                                     {1.0f, ToColorF(WithAlphaScaled(accent, 0.38f))}};
  // Clamping suffices because SetRotatingAxis makes the axis span the whole box. The end points
  // given here are placeholders: the axis must be set before drawing.
  g = {CreateGradientBrush(*d2d_->context, stops, 5, d2d::ExtendMode::CLAMP, {0, 0}, {1, 1}), accent, accent2};
  return g.brush.get();
}

d2d::LinearGradientBrush* Renderer::ShimmerBrush(const Color& c1, const Color& c2) {
  if (!d2d_->context) return nullptr;
  AccentGradient& g = Shapes().shimmer;
  if (g.brush && SameColor(g.first, c1) && SameColor(g.second, c2)) return g.brush.get();
  // The stops mirror around 0.5 and both ends are c1, so neighbouring periods join without a seam
  // when the brush wraps.
  const d2d::GradientStop stops[] = {{0.0f, ToColorF(c1)},
                                     {0.24f, ToColorF(c2)},
                                     {0.5f, ToColorF(LightenColor(LerpColor(c1, c2, 0.5f), 0.18f))},
                                     {0.76f, ToColorF(c2)},
                                     {1.0f, ToColorF(c1)}};
  // Wrapping is needed because the band is often shorter than the line: a 400 long line at UI
  // scale 1 has a 160 band and shows two and a half periods.
  g = {CreateGradientBrush(*d2d_->context, stops, 5, d2d::ExtendMode::WRAP, {0, 0}, {1, 1}), c1, c2};
  return g.brush.get();
}

d2d::LinearGradientBrush* Renderer::SpectrumBrush() {
  if (!d2d_->context) return nullptr;
  AccentGradient& g = Shapes().spectrum;
  // Unlike the accent and shimmer brushes, this one has no colour key: the tag colours are read
  // once, when the entry has no brush, and kept as long as the entry holds one.
  if (!g.brush) {
    // The first and last tags must stay equal, or a hard edge appears wherever the gradient wraps.
    // Six entries match the 0.2 spacing, which puts the last stop at 1.
    static constexpr ColorTag kTags[] = {8, 7, 1, 2, 3, 8};
    d2d::GradientStop stops[6];
    for (int i = 0; i < 6; ++i) stops[i] = {0.2f * static_cast<float>(i), ToColorF(ColorTagRgba(kTags[i]))};
    g.brush = CreateGradientBrush(*d2d_->context, stops, 6, d2d::ExtendMode::WRAP, {0, 0}, {1, 0});
  }
  return g.brush.get();
}

d2d::LinearGradientBrush* Renderer::RainbowBrush() {
  if (!d2d_->context) return nullptr;
  AccentGradient& g = Shapes().rainbow;
  if (!g.brush) {
    d2d::GradientStop stops[9];
    for (int i = 0; i < 9; ++i) {
      // The index runs through tags 1 to 8 and returns to 1 at the ninth stop, so position 1 has
      // the same colour as position 0 and the wrap is seamless.
      stops[i] = {0.125f * static_cast<float>(i), ToColorF(ColorTagRgba(static_cast<ColorTag>(i % 8 + 1)))};
    }
    g.brush = CreateGradientBrush(*d2d_->context, stops, 9, d2d::ExtendMode::WRAP, {0, 0}, {1, 0});
  }
  return g.brush.get();
}

// ---- Fallbacks ----

void Renderer::StrokeClosedEdges(const Point* points, std::size_t count, const Color& color, float width) {
  // The modulo joins the last point back to the first. The edges are separate DrawLine calls, so
  // corners are neither rounded nor joined as one path.
  for (std::size_t i = 0; i < count; ++i) DrawLine(points[i], points[(i + 1) % count], color, width);
}

void Renderer::RecordClosedEdges(const Point* points, std::size_t count, const Color& color, float width) {
  // The recorder is optional. It receives the outline as plain single-colour lines, without
  // gradient, dashes or rounded corners.
  if (!current_recorder_) return;
  const std::uint32_t packed = render::PackColor(color);
  for (std::size_t i = 0; i < count; ++i) current_recorder_->DrawLine(points[i], points[(i + 1) % count], packed, width);
}

// ---- Glows ----

void Renderer::StrokeRoundedRectGlow(const Rect& rect, float radius, float time, float width) {
  const Theme& theme = CurrentTheme();
  // These two tests have to be made here, because StrokeRoundedRectGlowEffect checks only the
  // sizes and the target and would animate regardless.
  if (!IsHighContrast() && MotionEnabled()) {
    StrokeRoundedRectGlowEffect(rect, radius, theme.Accent, ThemeColorAt(theme, 29), time, width);
  } else {
    StrokeRoundedRect(rect, radius, theme.Accent, width);
  }
}

// The wide band at 24 % of the current opacity, then the marching dashes,
// along a rounded rectangle (rect) or a path.
void Renderer::DrawGlowPasses(const Rect* rect, float radius, d2d::PathGeometry* path, float width, float time) {
  d2d::DeviceContext& context = *d2d_->context;
  // Takes the brush straight from the cache without a null test. The caller must first have got a
  // non-null result from AccentBrush and then set the axis for its shape.
  d2d::LinearGradientBrush* brush = Shapes().accent.brush.get();
  const float o = CurrentOpacity();
  const float g = kGlowWidthFactor * width;
  const float s = UiScale();
  d2d::RoundedRect rounded{};
  // The inset uses the wide band's width for both passes, so the dashes run along the band's
  // centre line. A rectangle with a side no larger than 2.75 x width gets neither pass.
  if (rect != nullptr && !InsetForStroke(*rect, radius, g, &rounded)) return;
  brush->SetOpacity(o * kGlowOpacity);
  if (rect != nullptr) {
    context.DrawRoundedRectangle(rounded, brush, g);
  } else {
    context.DrawGeometry(path, brush, g);
  }
  // The brush is shared and still carries the band's reduced opacity, so it must be raised again
  // before the dashes are drawn.
  brush->SetOpacity(o);
  // The offset passed grows more negative with time, which makes the dashes march: at UI scale 1
  // and time 2 it is -60, against a dash length of 7.
  d2d::StrokeStyle* style = DashStrokeStyle(kDashLength * s, width, -kDashSpeed * s * time, 0);
  if (rect != nullptr) {
    context.DrawRoundedRectangle(rounded, brush, width, style);
  } else {
    context.DrawGeometry(path, brush, width, style);
  }
}

void Renderer::StrokeRoundedRectGlowEffect(const Rect& rect, float radius, const Color& accent,
                                           const Color& accent2, float time, float width) {
  if (!(rect.width > 0) || !(rect.height > 0) || !(width > 0)) return;
  if (!d2d_->target) {
    StrokeRoundedRect(rect, radius, accent, width);
    return;
  }
  // Counting and recording come before the brush is requested, so they happen even when no
  // gradient can be had. The record holds a plain accent outline.
  if (draw_counting_) ++counters_.rounded_rects;
  if (current_recorder_) current_recorder_->StrokeRoundedRect(rect, radius, render::PackColor(accent), width);
  d2d::LinearGradientBrush* brush = AccentBrush(accent, accent2);
  if (brush == nullptr) return;
  SetRotatingAxis(brush, rect, time, kGlowRate);
  DrawGlowPasses(&rect, radius, nullptr, width, time);
}

void Renderer::StrokePolygonGlow(const Point* points, std::size_t count, float corner_radius, float time,
                                 float width) {
  if (points == nullptr || count < 3 || !(width > 0)) return;
  const std::span<const Point> input(points, count);
  // Axis-aligned rectangles take the rounded-rectangle route, which has its own motion, contrast
  // and target checks, so this must come before anything is counted.
  if (const auto rect = IsAxisAlignedRectangle(input)) {
    StrokeRoundedRectGlow(*rect, corner_radius, time, width);
    return;
  }
  const Theme& theme = CurrentTheme();
  const bool glow = MotionEnabled() && !IsHighContrast();
  const float g = kGlowWidthFactor * width;
  // Shifts the outline by half the wide band, 2.75 for a width of 2, the counterpart of the inset
  // used for rectangles. g must stay the same product that DrawGlowPasses computes.
  const Polygon p = OffsetPolygon(input, g / 2);
  // An outline that collapses under the offset draws nothing, not even the plain fallback.
  if (p.size() < 3) return;
  if (!glow || !d2d_->target || !d2d_->factory) {
    StrokeClosedEdges(p.data(), p.size(), theme.Accent, width);
    return;
  }
  if (draw_counting_) ++counters_.lines;
  RecordClosedEdges(p.data(), p.size(), theme.Accent, width);
  d2d::LinearGradientBrush* brush = AccentBrush(theme.Accent, ThemeColorAt(theme, 29));
  if (brush == nullptr) return;

  // The radii are measured on the offset polygon, whose edge lengths and point count can differ
  // from the input's, so that they match the points drawn below.
  const std::vector<float> radii = GlowCornerRadii(p.data(), p.size(), corner_radius);
  const std::size_t n = p.size();
  auto in_at = [&](std::size_t i) { return UnitDirection(p[(i + n - 1) % n], p[i]); };
  auto out_at = [&](std::size_t i) { return UnitDirection(p[i], p[(i + 1) % n]); };
  std::shared_ptr<d2d::PathGeometry> path;
  std::shared_ptr<d2d::GeometrySink> sink;
  if (d2d::FAILED(d2d_->factory->CreatePathGeometry(&path)) || d2d::FAILED(path->Open(&sink))) return;
  const Point in0 = in_at(0);
  // The figure starts where corner 0's arc begins. For a clockwise square with its corner at the
  // origin and radius 10, that is (0, 10), and the first arc ends at (10, 0).
  sink->BeginFigure({p[0].x - in0.x * radii[0], p[0].y - in0.y * radii[0]}, d2d::FigureBegin::HOLLOW);
  for (std::size_t i = 0; i < n; ++i) {
    const float r = radii[i];
    // Sharp corners hold exactly 0, so the equality test is reliable. Point 0 adds no line because
    // the figure already starts there.
    if (r == 0) {
      if (i != 0) sink->AddLine(ToPoint2F(p[i]));
      continue;
    }
    const Point in = in_at(i);
    const Point out = out_at(i);
    if (i != 0) sink->AddLine({p[i].x - in.x * r, p[i].y - in.y * r});
    // A fixed clockwise sweep is right because GlowCornerRadii gives a radius only to clockwise
    // turns.
    sink->AddArc({.point = {p[i].x + out.x * r, p[i].y + out.y * r},
                  .size = {r, r},
                  .rotationAngle = 0,
                  .sweepDirection = d2d::SweepDirection::CLOCKWISE,
                  .arcSize = d2d::ArcSize::SMALL});
  }
  // Closing the figure adds the edge from the last corner back to the start.
  sink->EndFigure(d2d::FigureEnd::CLOSED);
  // Direct2D can't draw a path geometry until its sink has closed successfully.
  if (d2d::FAILED(sink->Close())) return;
  SetRotatingAxis(brush, BoundsOf(p), time, kGlowRate);
  DrawGlowPasses(nullptr, 0, path.get(), width, time);
}

// ---- Spectrum outlines ----

// The common steps of the spectrum and rainbow outlines: the rejection, the
// plain strokes in high contrast (accent) and without a target (the tag's
// colour), the count, the record and the "shape" bit. Returns the brush to
// draw with, or null when the outline is done.
d2d::LinearGradientBrush* Renderer::BeginGradientOutline(const Rect& rect, float radius, float width,
                                                        std::uint32_t tag,
                                                        d2d::LinearGradientBrush* (Renderer::*brush)()) {
  if (!(rect.width > 0) || !(rect.height > 0) || !(width > 0)) return nullptr;
  // High contrast is tested before the target, so the theme's accent wins over the tag colour even
  // when there is no target.
  if (IsHighContrast()) {
    StrokeRoundedRect(rect, radius, CurrentTheme().Accent, width);
    return nullptr;
  }
  const Color color = ColorTagRgba(tag);
  if (!d2d_->target) {
    StrokeRoundedRect(rect, radius, color, width);
    return nullptr;
  }
  if (draw_counting_) ++counters_.rounded_rects;
  if (current_recorder_) current_recorder_->StrokeRoundedRect(rect, radius, render::PackColor(color), width);
  // Suppression comes after the count and the record, so a suppressed outline still shows up in
  // both; it just isn't drawn.
  if (ShapeSuppressed(kSuppressShape)) return nullptr;
  // The brush getter is passed as a member pointer so that the gradient is created only once every
  // earlier exit has been passed. It may return null as well.
  return (this->*brush)();
}

// The outline drawn inside the rectangle with the brush at the current opacity.
void Renderer::FinishGradientOutline(const Rect& rect, float radius, float width, d2d::LinearGradientBrush* brush) {
  // The cached brush keeps the opacity of whichever call used it last, so it has to be set for
  // each outline.
  brush->SetOpacity(CurrentOpacity());
  d2d::RoundedRect rounded{};
  if (InsetForStroke(rect, radius, width, &rounded)) d2d_->context->DrawRoundedRectangle(rounded, brush, width);
}

void Renderer::StrokeRoundedRectSpectrum(const Rect& rect, float radius, float time, float width) {
  d2d::LinearGradientBrush* brush = BeginGradientOutline(rect, radius, width, kSpectrumTag, &Renderer::SpectrumBrush);
  if (brush == nullptr) return;
  // The axis must be set between the two helpers: the brush still has the position left by the
  // previous shape.
  SetSpectrumAxis(brush, rect, time);
  FinishGradientOutline(rect, radius, width, brush);
}

void Renderer::StrokePolygonSpectrum(const Point* points, std::size_t count, float corner_radius, float time,
                                     float width) {
  if (points == nullptr || count < 3 || !(width > 0)) return;
  const std::span<const Point> input(points, count);
  if (const auto rect = IsAxisAlignedRectangle(input)) {
    StrokeRoundedRectSpectrum(*rect, corner_radius, time, width);
    return;
  }
  const bool high_contrast = IsHighContrast();
  if (high_contrast || !d2d_->target || !d2d_->factory) {
    // The fallback strokes the caller's own points, with no offset, just as the gradient path
    // below does. corner_radius matters only for inputs that turn out to be rectangles.
    StrokeClosedEdges(points, count, high_contrast ? CurrentTheme().Accent : ColorTagRgba(kSpectrumTag), width);
    return;
  }
  if (draw_counting_) ++counters_.lines;
  RecordClosedEdges(points, count, ColorTagRgba(kSpectrumTag), width);
  if (ShapeSuppressed(kSuppressShape)) return;
  d2d::LinearGradientBrush* brush = SpectrumBrush();
  if (brush == nullptr) return;
  std::shared_ptr<d2d::PathGeometry> path;
  std::shared_ptr<d2d::GeometrySink> sink;
  if (d2d::FAILED(d2d_->factory->CreatePathGeometry(&path)) || d2d::FAILED(path->Open(&sink))) return;
  sink->BeginFigure(ToPoint2F(points[0]), d2d::FigureBegin::HOLLOW);
  for (std::size_t i = 1; i < count; ++i) sink->AddLine(ToPoint2F(points[i]));
  sink->EndFigure(d2d::FigureEnd::CLOSED);
  if (d2d::FAILED(sink->Close())) return;
  SetSpectrumAxis(brush, BoundsOf(input), time);
  brush->SetOpacity(CurrentOpacity());
  d2d_->context->DrawGeometry(path.get(), brush, width);
}

// ---- Travelling bands ----

void Renderer::DrawLineShimmer(Point a, Point b, const Color& c1, const Color& c2, float time, float width) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0) || !(width > 0)) return;
  // Without motion this becomes a plain c1 line, whereas the rainbow line keeps its gradient and
  // merely stops moving.
  if (!MotionEnabled() || IsHighContrast() || !d2d_->target) {
    DrawLine(a, b, c1, width);
    return;
  }
  if (draw_counting_) ++counters_.lines;
  if (current_recorder_) current_recorder_->DrawLine(a, b, render::PackColor(c1), width);
  if (ShapeSuppressed(kSuppressLine)) return;
  d2d::LinearGradientBrush* brush = ShimmerBrush(c1, c2);
  if (brush == nullptr) return;
  const float s = UiScale();
  const float length = ShimmerBandLength(len, s);
  // The division is sound because a zero length was rejected at the top.
  const Point dir{(b.x - a.x) / len, (b.y - a.y) / len};
  SetTravellingAxis(brush, a, dir, TravelPhase(kShimmerSpeed * s, time, length), length);
  brush->SetOpacity(CurrentOpacity());
  d2d_->context->DrawLine(ToPoint2F(a), ToPoint2F(b), brush, width);
}

void Renderer::StrokeRoundedRectRainbow(const Rect& rect, float radius, float time, float width) {
  d2d::LinearGradientBrush* brush = BeginGradientOutline(rect, radius, width, kRainbowTag, &Renderer::RainbowBrush);
  if (brush == nullptr) return;
  const float s = UiScale();
  // The period is 52 % of the width, held between 120 and 360 at UI scale 1: widths of 100, 500
  // and 1000 give 120, 260 and 360.
  const float length = std::min(std::max(0.52f * rect.width, 120 * s), 360 * s);
  const float t = MotionEnabled() ? time : 0.0f;
  const float y = rect.y + rect.height / 2;
  // The axis is horizontal, so colour depends on x alone: the top and bottom edges move together,
  // and each vertical side has nearly one colour at a time.
  SetTravellingAxis(brush, {rect.x, y}, {1, 0}, TravelPhase(kRainbowSpeed * s, t, length), length);
  FinishGradientOutline(rect, radius, width, brush);
}

void Renderer::DrawLineRainbow(Point a, Point b, float time, float width) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0) || !(width > 0)) return;
  if (IsHighContrast()) {
    DrawLine(a, b, CurrentTheme().Accent, width);
    return;
  }
  const Color tag = ColorTagRgba(kRainbowTag);
  if (!d2d_->target) {
    DrawLine(a, b, tag, width);
    return;
  }
  if (draw_counting_) ++counters_.lines;
  if (current_recorder_) current_recorder_->DrawLine(a, b, render::PackColor(tag), width);
  if (ShapeSuppressed(kSuppressLine)) return;
  d2d::LinearGradientBrush* brush = RainbowBrush();
  if (brush == nullptr) return;
  const float s = UiScale();
  // Lines use a larger share and a smaller minimum than outlines: at UI scale 1 a length of 200
  // gives 144, and one of 50 gives 64.
  const float length = std::min(std::max(0.72f * len, 64 * s), 360 * s);
  const float t = MotionEnabled() ? time : 0.0f;
  const Point dir{(b.x - a.x) / len, (b.y - a.y) / len};
  SetTravellingAxis(brush, a, dir, TravelPhase(kRainbowSpeed * s, t, length), length);
  brush->SetOpacity(CurrentOpacity());
  d2d_->context->DrawLine(ToPoint2F(a), ToPoint2F(b), brush, width);
}

float ShimmerBandLength(float line_length, float ui_scale) {
  // The lower limit is applied last, so short lines get a band longer than themselves. At UI scale
  // 1, lengths 100, 200 and 400 give 72, 110 and 160.
  return std::max(std::min(0.55f * line_length, 160 * ui_scale), 72 * ui_scale);
}

}  // namespace vx::ui
