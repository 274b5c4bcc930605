// Outline tracing on a grid of merged rectangle coordinates, and polygon
// simplification, inset and tests.
#include "toolkit/painter/outline_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace vx::ui {
namespace {

// A unit step from grid vertex (x0, y0) to (x1, y1); vertex (i, j) stands for
// the point (xs[i], ys[j]).
struct GridEdge {
  // Vertices are kept as grid indices, not coordinates, so the end of one edge matches the start
  // of the next exactly, with no float comparison.
  std::uint32_t x0, y0, x1, y1;
};

// Grid vertex -> the edges that start there, in edge order.
using EdgeIndex = std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>>;

// Positive width and height; non-finite rectangles are ignored as well.
bool IsValid(const Rect& r) {
  return r.width > 0 && r.height > 0 && std::isfinite(r.x) && std::isfinite(r.y) &&
         std::isfinite(r.width) && std::isfinite(r.height);
}

// The cell grid: for every valid rectangle, the cells whose centres it holds.
std::vector<std::uint8_t> CoverCells(std::span<const Rect> rects, const std::vector<float>& xs,
                                     const std::vector<float>& ys) {
  // Both lists need at least two entries, which RectUnionContours checks first; an empty one would
  // wrap the subtraction.
  const std::size_t columns = xs.size() - 1;
  const std::size_t rows = ys.size() - 1;
  std::vector<std::uint8_t> cells(columns * rows, 0);
  for (const Rect& r : rects) {
    if (!IsValid(r)) continue;
    for (std::size_t c = 0; c < columns; ++c) {
      // Merging may have moved a grid line off the rectangle's own edge, so the cell's centre is
      // tested instead of its sides. With x ranges 0..10 and 10.2..20 the lines become 0, 10.1 and
      // 20; the centres 5.05 and 15.05 each lie in one range, so the small gap disappears.
      const float cx = (xs[c] + xs[c + 1]) * 0.5f;
      if (!(r.x <= cx && cx < r.x + r.width)) continue;
      for (std::size_t row = 0; row < rows; ++row) {
        const float cy = (ys[row] + ys[row + 1]) * 0.5f;
        if (r.y <= cy && cy < r.y + r.height) cells[row * columns + c] = 1;
      }
    }
  }
  return cells;
}

// The boundary edges of the covered cells: columns outer, rows inner, and for
// each cell top, right, bottom, left, so that cells run clockwise on screen.
std::vector<GridEdge> BoundaryEdges(const std::vector<std::uint8_t>& cells, std::uint32_t columns,
                                    std::uint32_t rows) {
  // Signed parameters let the callers ask for column or row -1. Everything outside the grid counts
  // as uncovered, so cells on the rim get their outer edges too.
  const auto covered = [&](std::int64_t c, std::int64_t r) {
    return c >= 0 && r >= 0 && c < columns && r < rows && cells[r * columns + c] != 0;
  };
  std::vector<GridEdge> edges;
  for (std::uint32_t c = 0; c < columns; ++c) {
    for (std::uint32_t r = 0; r < rows; ++r) {
      if (!covered(c, r)) continue;
      // A side shared by two covered cells is left out, so only the union's border remains. A lone
      // cell gives (0,0) to (1,0) to (1,1) to (0,1) and back; around a hole the same rule makes
      // the edges run the other way.
      if (!covered(c, std::int64_t{r} - 1)) edges.push_back({c, r, c + 1, r});
      if (!covered(std::int64_t{c} + 1, r)) edges.push_back({c + 1, r, c + 1, r + 1});
      if (!covered(c, std::int64_t{r} + 1)) edges.push_back({c + 1, r + 1, c, r + 1});
      if (!covered(std::int64_t{c} - 1, r)) edges.push_back({c, r + 1, c, r});
    }
  }
  return edges;
}

// Walks one closed boundary from the start edge, taking at every vertex the
// sharpest clockwise turn among the edges not yet walked.
Polygon WalkBoundary(std::size_t start, const std::vector<GridEdge>& edges, const EdgeIndex& index,
                     std::vector<bool>& walked, const std::vector<float>& xs,
                     const std::vector<float>& ys) {
  Polygon points;
  std::size_t e = start;
  for (;;) {
    walked[e] = true;
    points.push_back({xs[edges[e].x0], ys[edges[e].y0]});
    const auto found = index.find({edges[e].x1, edges[e].y1});
    if (found == index.end()) break;
    const std::int64_t dx = std::int64_t{edges[e].x1} - edges[e].x0;
    const std::int64_t dy = std::int64_t{edges[e].y1} - edges[e].y0;
    std::optional<std::size_t> best;
    std::int64_t best_turn = 0;
    bool closed = false;
    for (const std::size_t c : found->second) {
      // The start edge is already marked as walked, so it must be recognised before the test below
      // skips it; meeting it again closes the polygon without repeating its first point.
      if (c == start && points.size() >= 2) {
        closed = true;
        break;
      }
      if (walked[c]) continue;
      const std::int64_t cx = std::int64_t{edges[c].x1} - edges[c].x0;
      const std::int64_t cy = std::int64_t{edges[c].y1} - edges[c].y0;
      // With y growing downward a positive cross product is a clockwise turn: going right (1,0)
      // and then down (0,1) gives 1, going up gives -1. Where two cells touch only at a corner,
      // two edges start there, and the larger turn stays on the same cell, so the cells become
      // separate polygons.
      const std::int64_t turn = dx * cy - dy * cx;
      if (!best || turn > best_turn) {
        best = c;
        best_turn = turn;
      }
    }
    if (closed || !best) break;
    e = *best;
  }
  return points;
}

}  // namespace

void MergeCoordinates(std::vector<float>& values, float tolerance) {
  if (values.size() < 2) return;
  // NaN has no place in the order; it is dropped before sorting.
  std::erase_if(values, [](float v) { return std::isnan(v); });
  // Each value is compared only with the last one kept, so close values must be neighbours.
  std::sort(values.begin(), values.end());
  std::vector<float> merged;
  merged.reserve(values.size());
  for (const float v : values) {
    // With tolerance 0.25 the values 0, 0.2 and 0.3 become one: 0 and 0.2 average to 0.1, then 0.3
    // is within 0.2 of that and the average moves to 0.2.
    if (!merged.empty() && std::fabs(v - merged.back()) <= tolerance) {
      merged.back() = (merged.back() + v) * 0.5f;
    } else {
      merged.push_back(v);
    }
  }
  values = std::move(merged);
}

std::vector<Polygon> RectUnionContours(std::span<const Rect> rects) {
  std::vector<float> xs;
  std::vector<float> ys;
  for (const Rect& r : rects) {
    // CoverCells applies the same test, so a skipped rectangle adds neither grid lines nor cells.
    if (!IsValid(r)) continue;
    xs.push_back(r.x);
    xs.push_back(r.x + r.width);
    ys.push_back(r.y);
    ys.push_back(r.y + r.height);
  }
  if (xs.empty()) return {};
  MergeCoordinates(xs, 0.25f);
  MergeCoordinates(ys, 0.25f);
  // Fewer than two lines on an axis leave no cell. A single rectangle 0.2 wide merges to one x and
  // yields no contour.
  if (xs.size() < 2 || ys.size() < 2) return {};

  const auto columns = static_cast<std::uint32_t>(xs.size() - 1);
  const auto rows = static_cast<std::uint32_t>(ys.size() - 1);
  const std::vector<GridEdge> edges = BoundaryEdges(CoverCells(rects, xs, ys), columns, rows);
  if (edges.empty()) return {};

  EdgeIndex index;
  for (std::size_t i = 0; i < edges.size(); ++i) index[{edges[i].x0, edges[i].y0}].push_back(i);
  std::vector<bool> walked(edges.size(), false);

  std::vector<Polygon> result;
  // Each pass walks one boundary and marks at least its start edge, so the loop ends once every
  // edge is used.
  for (;;) {
    // The start: smallest x0, then smallest y0, then largest x1.
    std::optional<std::size_t> start;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (walked[i]) continue;
      if (!start) {
        start = i;
        continue;
      }
      const GridEdge& a = edges[i];
      const GridEdge& s = edges[*start];
      // Starting from the left-most free corner puts an outer boundary first, since a hole lies to
      // the right of the boundary around it. RectUnionOutline relies on this order.
      if (a.x0 < s.x0 || (a.x0 == s.x0 && (a.y0 < s.y0 || (a.y0 == s.y0 && a.x1 > s.x1))))
        start = i;
    }
    if (!start) break;
    // The walk yields a point at every grid line it crosses; simplifying removes those in the
    // middle of straight sides.
    Polygon polygon = SimplifyPolygon(WalkBoundary(*start, edges, index, walked, xs, ys));
    if (polygon.size() >= 3) result.push_back(std::move(polygon));
  }
  return result;
}

Polygon RectUnionOutline(std::span<const Rect> rects) {
  std::vector<Polygon> contours = RectUnionContours(rects);
  if (contours.empty()) return {};
  // Holes and separate parts of the union are dropped here; callers that need them use
  // RectUnionContours.
  return std::move(contours.front());
}

Polygon SimplifyPolygon(const Polygon& polygon) {
  const std::size_t n = polygon.size();
  if (n < 3) return polygon;
  Polygon kept;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = polygon[(i + n - 1) % n];
    const Point& v = polygon[i];
    const Point& q = polygon[(i + 1) % n];
    // This cross product grows with the edge lengths and is not an angle: a right angle between
    // edges of length 10 gives 100, but between edges of 0.2 only 0.04, which is dropped.
    const float turn = (v.x - p.x) * (q.y - v.y) - (v.y - p.y) * (q.x - v.x);
    if (std::fabs(turn) > 0.05f) kept.push_back(v);
  }
  return kept;
}

Polygon OffsetPolygon(std::span<const Point> points, float distance) {
  const std::size_t n = points.size();
  if (n < 3) return {};
  const Polygon copy(points.begin(), points.end());
  // Written as a negation so that NaN also returns the points unchanged.
  if (!(distance > 0)) return copy;
  float shortest = 1e9f;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % n];
    shortest = std::min(shortest, std::hypot(b.x - a.x, b.y - a.y));
  }
  // A right-angled corner moves by distance along both axes, so a side can shrink by twice the
  // distance. A square of side 10 with distance 6 is limited to about 4.55 and keeps a side of
  // about 0.9 instead of turning inside out.
  if (distance * 2.2f > shortest) {
    distance = shortest / 2.2f;
    if (distance < 0.25f) return copy;
  }
  // An edge of almost no length gives a zero vector instead of a division by zero, and so adds no
  // normal.
  const auto unit = [](float x, float y) {
    const float length = std::hypot(x, y);
    return length > 1e-6f ? Point{x / length, y / length} : Point{0, 0};
  };
  Polygon result;
  result.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point& prev = points[(i + n - 1) % n];
    const Point& p = points[i];
    const Point& next = points[(i + 1) % n];
    // The normal of a direction (x, y) is (-y, x). At the top right corner (10, 0) of a clockwise
    // square the directions are (1, 0) and (0, 1), so distance 1 moves the corner to (9, 1).
    const Point e1 = unit(p.x - prev.x, p.y - prev.y);
    const Point e2 = unit(next.x - p.x, next.y - p.y);
    // The normals are summed, not renormalised: a right angle moves by
    // distance * sqrt(2), a vertex between collinear edges by twice distance.
    result.push_back({p.x + distance * (-e1.y - e2.y), p.y + distance * (e1.x + e2.x)});
  }
  return result;
}

bool IsConvexPolygon(std::span<const Point> points) {
  const std::size_t n = points.size();
  if (n < 3) return false;
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % n];
    const Point& c = points[(i + 2) % n];
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    const int turn = cross > 1e-6f ? 1 : (cross < -1e-6f ? -1 : 0);
    // Straight or nearly straight vertices leave the sign alone, so the next real turn is compared
    // with the last real one. Either winding direction is accepted.
    if (turn == 0) continue;
    if (sign != 0 && turn != sign) return false;
    sign = turn;
  }
  return true;
}

std::optional<Rect> IsAxisAlignedRectangle(std::span<const Point> points) {
  if (points.size() != 4) return std::nullopt;
  // This must come before the sorting, because NaN breaks the ordering that std::sort requires.
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  float xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = points[i].x;
    ys[i] = points[i].y;
  }
  // x and y are sorted separately, so the order of the points does not matter: the two lowest
  // values must agree, and the two highest.
  std::sort(xs, xs + 4);
  std::sort(ys, ys + 4);
  if (!(xs[1] - xs[0] <= 0.05f && xs[3] - xs[2] <= 0.05f)) return std::nullopt;
  if (!(ys[1] - ys[0] <= 0.05f && ys[3] - ys[2] <= 0.05f)) return std::nullopt;
  const float width = xs[3] - xs[0];
  const float height = ys[3] - ys[0];
  if (!(width >= 0.5f && height >= 0.5f)) return std::nullopt;
  // The outermost values are used, so the result encloses all four points even when they differ
  // within the tolerance.
  return Rect{xs[0], ys[0], width, height};
}

}  // namespace vx::ui
