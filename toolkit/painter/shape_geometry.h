// Small rectangle helpers of the painter's shape operations.
#pragma once

#include "base/geometry.h"

namespace d2d {
class GeometrySink;
}

namespace vx::ui {

// The rectangle with its edges rounded to device pixels at the scale (a
// scale of 0.0001 or less counts as 1), never thinner than one device pixel;
// unchanged when empty.
Rect SnapRectToPixels(const Rect& rect, float scale);

// Moves each edge in by (dx, dy): width and height shrink by twice the amounts.
Rect DeflateRect(const Rect& rect, float dx, float dy);
// Moves each edge out by (dx, dy): width and height grow by twice the amounts.
Rect InflateRect(const Rect& rect, float dx, float dy);
// Adds a filled, closed figure: the top-left corner, then lines to the
// top-right, bottom-right and bottom-left corners.
void AddRectangleFigure(d2d::GeometrySink* sink, const Rect& rect);

}  // namespace vx::ui

namespace vx::ui {

// The unit vector from `from` towards `to`; (0, 0) when they are at most
// 1e-6 apart.
Point UnitDirection(Point from, Point to);

}  // namespace vx::ui
