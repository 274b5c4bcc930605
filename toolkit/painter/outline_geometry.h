// Pure polygon geometry for outlines: the boundary of a union of rectangles
// traced into closed polygons, polygon simplification and inset, and two
// polygon tests. Coordinates are DIPs with y growing downward; a polygon is
// implicitly closed.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/geometry.h"

namespace vx::ui {

using Polygon = std::vector<Point>;

// Every boundary of the union of the rectangles (those with positive width
// and height), snapped to a grid of their merged coordinates (tolerance
// 0.25): outer boundaries clockwise on screen, holes counter-clockwise, each
// with at least 3 points, in the order they were found.
std::vector<Polygon> RectUnionContours(std::span<const Rect> rects);
// The first polygon of RectUnionContours (through the left-most, then
// top-most grid corner), or an empty polygon.
Polygon RectUnionOutline(std::span<const Rect> rects);

// Sorts the values and merges each one within the tolerance of the last kept
// value into it (their average), so that a run of close values drifts.
void MergeCoordinates(std::vector<float>& values, float tolerance);

// The polygon without the vertices whose turn, measured against their
// neighbours in the input, is 0.05 or less in magnitude.
Polygon SimplifyPolygon(const Polygon& polygon);

// Each vertex moved by distance along the sum of the unit normals of its two
// edges (inward for a clockwise polygon). The distance is limited to the
// shortest edge / 2.2; below 0.25 after that, or 0 or less, the points come
// back unchanged. Empty for fewer than 3 points.
Polygon OffsetPolygon(std::span<const Point> points, float distance);

// False for fewer than 3 points or when two turns have opposite signs;
// collinear runs count as convex.
bool IsConvexPolygon(std::span<const Point> points);

// The rectangle when the four points are its corners in any order (each side
// within 0.05, width and height at least 0.5).
std::optional<Rect> IsAxisAlignedRectangle(std::span<const Point> points);

}  // namespace vx::ui
