// Safe-area inset arithmetic.
#include "toolkit/element/safe_area.h"

#include <algorithm>

namespace vx::ui {

// Works out how far the root's edge bands reach into an element, clamping each overlap at zero.
// The pair helper then scales opposite insets down in proportion, so 30 and 10 in an extent of 20
// become 15 and 5.
void FitInsetPair(float& first, float& second, float extent) {
  float sum = first + second;
  if (sum > extent && sum > 0) {
    float k = extent / sum;
    first *= k;
    second *= k;
  }
}

Insets ElementSafeAreaInsets(const Rect& bounds, Size root_size, const Insets& root_insets) {
  const Insets& r = root_insets;
  // If the insets together exceed the root's width, the safe span collapses to zero at the left
  // inset instead of turning negative. A 400 wide root with insets 20 and 30 is safe up to 370.
  float safe_right = r.left + std::max(root_size.width - (r.left + r.right), 0.0f);
  float safe_bottom = r.top + std::max(root_size.height - (r.top + r.bottom), 0.0f);
  Insets out;
  out.left = std::max(r.left - bounds.x, 0.0f);
  out.top = std::max(r.top - bounds.y, 0.0f);
  out.right = std::max(bounds.x + bounds.width - safe_right, 0.0f);
  out.bottom = std::max(bounds.y + bounds.height - safe_bottom, 0.0f);
  FitInsetPair(out.left, out.right, std::max(bounds.width, 0.0f));
  FitInsetPair(out.top, out.bottom, std::max(bounds.height, 0.0f));
  return out;
}

Insets InsetsFromRect(Size container, const Rect& inner) {
  return {inner.x, inner.y, std::max(container.width - (inner.x + inner.width), 0.0f),
          std::max(container.height - (inner.y + inner.height), 0.0f)};
}

Rect WithMinimumHeight(const Rect& rect, float a, float b) {
  Rect out = rect;
  if (a - b > 0) out.height = std::max(a - b, rect.height);
  return out;
}

}  // namespace vx::ui
