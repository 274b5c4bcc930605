// Safe-area inset arithmetic: how much of the root's edge bands covers an
// element, and the small helpers around it. Pure functions; no state.
#pragma once

#include "base/geometry.h"

namespace vx {

// Four edge distances in DIPs.
struct Insets {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  bool operator==(const Insets&) const = default;
};

}  // namespace vx

namespace vx::ui {

// The part of each root inset band that covers an element with the given
// bounds (root coordinates, root at 0, 0), each opposite pair scaled down so
// that together it never exceeds the element's extent.
Insets ElementSafeAreaInsets(const Rect& bounds, Size root_size, const Insets& root_insets);
// Insets of an inner rectangle inside a container; right and bottom are at
// least 0, left and top are taken as they are.
Insets InsetsFromRect(Size container, const Rect& inner);
// When first + second exceeds a positive sum above extent, scales both by
// extent / (first + second); otherwise leaves both.
void FitInsetPair(float& first, float& second, float extent);
// The rectangle with its height raised to a - b when a - b is positive.
Rect WithMinimumHeight(const Rect& rect, float a, float b);

}  // namespace vx::ui
