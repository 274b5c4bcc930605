// The painter's point lists: stroked polylines and segment lists through a
// bounded cache of Direct2D path geometries, and filled polygons (a convex
// fan on the recorder).
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {

// Strokes and fills lists of points, sending each shape to the recorder, to Direct2D, or to both
// when both are present. The two line entry points only choose a list kind and caps; one shared
// routine validates the list, records it line by line and then strokes a path geometry. That
// geometry comes from a cache in the shared shape resources, keyed by a hash of the coordinates
// and bounded by entry count and total points. Filled polygons skip the cache and build their
// geometry on every call.
constexpr std::size_t kMaxPathEntries = 1024;
constexpr std::uint64_t kMaxPathPoints = 65536;
// Longer lists are built afresh on each draw. As this is far below kMaxPathPoints, eviction can
// make room for a cacheable list: 65536 / 2048 leaves space for 32 of the largest.
constexpr std::size_t kMaxCachedListPoints = 2048;
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// An exponent field of all ones means infinity or NaN, whatever the sign. 1.0f is 0x3F800000, so
// it passes as finite. NaN must stay out of the cache because it never equals itself, and
// SamePoints could then never match the entry.
bool NotFinite(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) == 0x7F800000u; }

// The list's key; empty when a coordinate is infinite or not a number.
std::optional<std::uint64_t> PointListKey(const Point* points, std::size_t count, bool segments) {
  // Different seeds keep a strip and a segment list with the same points from sharing a key.
  std::uint64_t h = segments ? kFnvPrime : kFnvOffset;
  for (std::size_t i = 0; i < count; ++i) {
    if (NotFinite(points[i].x) || NotFinite(points[i].y)) return std::nullopt;
    h = (h ^ std::bit_cast<std::uint32_t>(points[i].x)) * kFnvPrime;
    h = (h ^ std::bit_cast<std::uint32_t>(points[i].y)) * kFnvPrime;
  }
  return h;
}

// Compares exactly, since equal hashes do not prove equal lists.
bool SamePoints(const std::vector<Point>& held, const Point* points, std::size_t count) {
  if (held.size() != count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (held[i].x != points[i].x || held[i].y != points[i].y) return false;
  }
  return true;
}

}  // namespace

// Reads the cache without creating the shape resources, so asking for statistics has no side
// effect. The build count also covers geometries that were never cached.
Renderer::PathCacheStats Renderer::PathCache() const {
  if (!shape_resources_) return {};
  return {shape_resources_->paths.size(), shape_resources_->path_points, shape_resources_->path_builds};
}

// Builds the style once and lends out a pointer that the shape resources own. A failed creation
// leaves the slot empty, so the next call tries again. With solid dashes and round joins, the dash
// cap and miter limit have no effect.
d2d::StrokeStyle* Renderer::RoundStrokeStyle() {
  ShapeResources& shapes = Shapes();
  if (shapes.round_stroke) return shapes.round_stroke.get();
  d2d::StrokeStyleProperties props;
  props.startCap = d2d::CapStyle::ROUND;
  props.endCap = d2d::CapStyle::ROUND;
  props.dashCap = d2d::CapStyle::FLAT;
  props.lineJoin = d2d::LineJoin::ROUND;
  props.miterLimit = 10.0f;
  props.dashStyle = d2d::DashStyle::SOLID;
  props.dashOffset = 0;
  if (d2d::FAILED(d2d_->factory->CreateStrokeStyle(props, nullptr, 0, &shapes.round_stroke))) {
    shapes.round_stroke.reset();
  }
  return shapes.round_stroke.get();
}

// Returns a stored geometry when the same list was drawn before, otherwise builds one and stores
// it if it has a key. A strip needs at least one point; StrokePointList guarantees two. The shared
// pointer keeps the geometry alive for the caller even if its entry is evicted later. Null means
// Direct2D refused a step.
std::shared_ptr<d2d::PathGeometry> Renderer::CachedPathGeometry(const Point* points, std::size_t count,
                                                                PointList list, GeometryCaching caching) {
  const bool segments = list == PointList::Segments;
  ShapeResources& shapes = Shapes();
  std::optional<std::uint64_t> key;
  if (caching == GeometryCaching::On && count <= kMaxCachedListPoints) key = PointListKey(points, count, segments);
  if (key) {
    if (auto found = shapes.paths.find(*key); found != shapes.paths.end()) {
      PathCacheEntry& entry = found->second;
      // A key match with other contents is a hash collision; the old entry is dropped so that the
      // new list can take its place.
      if (entry.segments == segments && SamePoints(entry.points, points, count)) {
        entry.stamp = ++shapes.path_stamp;
        return entry.geometry;
      }
      // Must precede the erase, which destroys the entry being read.
      shapes.path_points -= entry.points.size();
      shapes.paths.erase(found);
    }
  }
  std::shared_ptr<d2d::PathGeometry> geometry;
  std::shared_ptr<d2d::GeometrySink> sink;
  if (d2d::FAILED(d2d_->factory->CreatePathGeometry(&geometry)) || !geometry || d2d::FAILED(geometry->Open(&sink)) ||
      !sink) {
    return nullptr;
  }
  if (segments) {
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      sink->BeginFigure({points[i].x, points[i].y}, d2d::FigureBegin::HOLLOW);
      sink->AddLine({points[i + 1].x, points[i + 1].y});
      sink->EndFigure(d2d::FigureEnd::OPEN);
    }
  } else {
    sink->BeginFigure({points[0].x, points[0].y}, d2d::FigureBegin::HOLLOW);
    for (std::size_t i = 1; i < count; ++i) sink->AddLine({points[i].x, points[i].y});
    sink->EndFigure(d2d::FigureEnd::OPEN);
  }
  // Direct2D cannot draw a path until its sink is closed, and errors from the figure calls surface
  // here.
  if (d2d::FAILED(sink->Close())) return nullptr;
  ++shapes.path_builds;
  if (!key) return geometry;
  // Evicts the least recently used entries until both limits hold; hits and inserts both renew a
  // stamp. With 65000 points held and 600 coming, the sum 65600 is over the limit, so the oldest
  // go until at most 64936 remain.
  while (!shapes.paths.empty() &&
         (shapes.paths.size() >= kMaxPathEntries || shapes.path_points + count > kMaxPathPoints)) {
    auto oldest = std::min_element(shapes.paths.begin(), shapes.paths.end(),
                                   [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
    shapes.path_points -= oldest->second.points.size();
    shapes.paths.erase(oldest);
  }
  shapes.paths.emplace(*key, PathCacheEntry{*key, std::vector<Point>(points, points + count), geometry,
                                            ++shapes.path_stamp, segments});
  // Keeps path_points equal to the sum of the stored lists' sizes; each removal above subtracts
  // its share.
  shapes.path_points += count;
  return geometry;
}

bool Renderer::StrokePointList(const Point* points, std::size_t count, const Color& color, float width,
                               PointList list, LineCaps caps, GeometryCaching caching) {
  const bool segments = list == PointList::Segments;
  // Writing the width test as a negation rejects NaN along with zero and negatives. Segments take
  // their points in pairs, so an odd count is refused.
  if (points == nullptr || count < 2 || !(width > 0) || (segments && count % 2 != 0)) return false;
  if (ShapeSuppressed(kSuppressLine)) return true;
  // Six points make three separate segments, or five joined lines in a strip.
  const std::uint32_t lines = static_cast<std::uint32_t>(segments ? count / 2 : count - 1);
  if (current_recorder_) {
    const std::uint32_t packed = render::PackColor(color);
    if (segments) {
      for (std::size_t i = 0; i < count; i += 2) current_recorder_->DrawLine(points[i], points[i + 1], packed, width);
    } else {
      for (std::size_t i = 1; i < count; ++i) current_recorder_->DrawLine(points[i - 1], points[i], packed, width);
    }
    // A circle of half the line width on each point gives round ends and, in a strip, round joins
    // as well.
    if (caps == LineCaps::Round) {
      for (std::size_t i = 0; i < count; ++i) current_recorder_->FillCircle(points[i], width * 0.5f, packed);
    }
    // With no Direct2D target the work ends here, so the lines are counted here too; otherwise the
    // count waits for the end.
    if (!d2d_->context) {
      if (draw_counting_) counters_.lines += lines;
      return true;
    }
  }
  if (!d2d_->context || !d2d_->factory) return false;
  // A null style selects Direct2D's default stroke: solid, with flat caps.
  d2d::StrokeStyle* style = nullptr;
  if (caps == LineCaps::Round) {
    style = RoundStrokeStyle();
    if (!style) return false;
  }
  const auto geometry = CachedPathGeometry(points, count, list, caching);
  if (!geometry) return false;
  if (auto* brush = BrushFor(color)) d2d_->context->DrawGeometry(geometry.get(), brush, width, style);
  if (draw_counting_) counters_.lines += lines;
  return true;
}

bool Renderer::DrawPolyline(const Point* points, std::size_t count, const Color& color, float width,
                            GeometryCaching caching) {
  return StrokePointList(points, count, color, width, PointList::Strip, LineCaps::Round, caching);
}

bool Renderer::DrawLineSegments(const Point* points, std::size_t count, const Color& color, float width,
                                LineCaps caps, GeometryCaching caching) {
  return StrokePointList(points, count, color, width, PointList::Segments, caps, caching);
}

// Records the polygon as a triangle fan if its corners all turn the same way. Expects at least
// three points and a current recorder, both ensured by FillPolygon. Mixed turns raise the
// unsupported count and record nothing.
void Renderer::RecordConvexPolygon(const Point* points, std::size_t count, const Color& color) {
  int turn = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % count];
    const Point c = points[(i + 2) % count];
    // The sign gives the turn from edge ab to edge bc. For the square (0,0), (10,0), (10,10),
    // (0,10) the first value is 10*10 - 0*0 = 100. Nearly straight corners give about zero and are
    // ignored.
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    const int sign = cross > 1e-6f ? 1 : cross < -1e-6f ? -1 : 0;
    if (sign == 0) continue;
    if (turn != 0 && sign != turn) {
      ++current_recorder_->unsupported_commands;
      return;
    }
    turn = sign;
  }
  const std::uint32_t packed = render::PackColor(color);
  for (std::size_t i = 1; i + 1 < count; ++i) {
    // The mask tells outline edges from the fan's inner diagonals. Each triangle has the edge from
    // point i to i + 1; the first adds the edge from point 0 to 1, and the last the closing edge.
    // Five points give masks 5, 1 and 3; a lone triangle gives 7.
    std::uint32_t mask = 1;
    if (i == 1) mask |= 4;
    if (i == count - 2) mask |= 2;
    current_recorder_->FillTriangle(points[0], points[i], points[i + 1], packed, mask);
  }
}

void Renderer::FillPolygon(const Point* points, std::size_t count, const Color& color) {
  if (points == nullptr || count < 3) return;
  if (draw_counting_) ++counters_.polygons;
  if (current_recorder_) RecordConvexPolygon(points, count, color);
  if (!d2d_->context || !d2d_->factory) return;
  std::shared_ptr<d2d::PathGeometry> geometry;
  std::shared_ptr<d2d::GeometrySink> sink;
  if (d2d::FAILED(d2d_->factory->CreatePathGeometry(&geometry)) || !geometry || d2d::FAILED(geometry->Open(&sink)) ||
      !sink) {
    return;
  }
  sink->BeginFigure({points[0].x, points[0].y}, d2d::FigureBegin::FILLED);
  for (std::size_t i = 1; i < count; ++i) sink->AddLine({points[i].x, points[i].y});
  // Closing the figure joins the last point to the first, so callers need not repeat the first
  // point.
  sink->EndFigure(d2d::FigureEnd::CLOSED);
  if (d2d::FAILED(sink->Close())) return;
  if (auto* brush = BrushFor(color)) d2d_->context->FillGeometry(geometry.get(), brush);
}

}  // namespace vx::ui
