// The stack panel's measure (with horizontal shrinking) and arrange (grow,
// shrink, cross alignment), and the panels' content insets.
#include "toolkit/element/panels/stack_panel.h"

#include <algorithm>
#include <vector>

#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// A horizontal panel shrinks its children during measure only below this width.
constexpr float kShrinkBound = 100000;
constexpr float kFitTolerance = 0.01f;

struct Measured {
  Element* child;
  Size size;
};

}  // namespace

// Sums what a panel loses to padding and border on each axis; the border counts twice because it
// runs along both edges. Padding of 8 left and right with a border of 1 gives a width of 18.
Size PanelInsets(const Element& panel) {
  Insets p = panel.ResolvedPadding();
  float b = panel.ResolvedBorderThickness();
  return {p.left + p.right + 2 * b, p.top + p.bottom + 2 * b};
}

StackPanel::StackPanel(Orientation orientation) : orientation_(orientation) {
  SetClipsChildren(false);
  Invalidate(kDirtyPaint);
}

StackPanel::~StackPanel() = default;

void StackPanel::SetSpacing(float spacing) {
  spacing_ = spacing;
  // ResolvedSpacing prefers the metric, so leaving it set would make the new spacing have no
  // effect.
  spacing_metric_ = nullptr;
  Invalidate(kDirtyAll);
}

void StackPanel::SetSpacingMetric(ThemeFloatSelector metric) {
  spacing_metric_ = metric;
  Invalidate(kDirtyAll);
}

// Only the stored spacing is multiplied by the UI scale: 8 at scale 1.5 gives 12. A theme field is
// used exactly as the theme holds it.
float StackPanel::ResolvedSpacing() const {
  return spacing_metric_ ? CurrentTheme().*spacing_metric_ : spacing_ * UiScale();
}

// Measures each visible child against the whole inner size, not against what earlier siblings left
// over, then sums along the main axis and takes the largest cross size. A horizontal panel that
// comes out too wide measures its shrinkable children a second time, because a narrower width can
// change their height.
Size StackPanel::OnMeasure(const SizeConstraints& c) {
  Size insets = PanelInsets(*this);
  float gap = ResolvedSpacing();
  bool horizontal = orientation_ == Orientation::Horizontal;
  float avail_w = std::max(0.0f, c.max_width - insets.width);
  float avail_h = std::max(0.0f, c.max_height - insets.height);
  std::vector<Measured> measured;
  float total = 0;
  float cross = 0;
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    Size s = child->Measure({0, avail_w, 0, avail_h});
    measured.push_back({child.get(), s});
    total += horizontal ? s.width : s.height;
    cross = std::max(cross, horizontal ? s.height : s.width);
  }
  float gaps = measured.size() >= 2 ? static_cast<float>(measured.size() - 1) * gap : 0;
  total += gaps;

  if (horizontal && c.max_width < kShrinkBound && total > avail_w + kFitTolerance) {
    float weighted = 0;
    for (const Measured& m : measured)
      if (m.child->Shrink() > 0) weighted += m.child->Shrink() * m.size.width;
    // The weight is zero when no child shrinks or the shrinkable ones have no width; the test also
    // guards the division below.
    if (weighted > 0) {
      float missing = avail_w - total;
      // Both sums restart because the loop adds every child again, including those that keep their
      // first size.
      total = gaps;
      cross = 0;
      for (Measured& m : measured) {
        float k = m.child->Shrink();
        if (k > 0) {
          float w = m.size.width;
          const Insets& mg = m.child->Style().margins;
          float margins = mg.left + mg.right;
          // The missing width is negative, so adding a share of it narrows the child. Shares
          // follow factor times width: widths 200 and 100 with factor 1 and 60 missing become 160
          // and 80.
          float target = (k * w / weighted) * missing + w;
          target = std::max(target, m.child->MinimumSize().width + margins);
          // Widths here include the margins, so the floor above adds them to the minimum, and they
          // come off again before the child is measured.
          target = std::max(target - margins, 0.0f);
          m.size = m.child->Measure({0, target, 0, avail_h});
        }
        total += m.size.width;
        cross = std::max(cross, m.size.height);
      }
    }
  }
  Size result = horizontal ? Size{total + insets.width, cross + insets.height}
                           : Size{cross + insets.width, total + insets.height};
  // The minimum is applied last and therefore wins if it is larger than the maximum.
  result.width = std::max(c.min_width, std::min(c.max_width, result.width));
  result.height = std::max(c.min_height, std::min(c.max_height, result.height));
  return result;
}

// Works from the sizes children reported in the last measure, so a measure pass has to come first.
// Growing and shrinking exclude each other, as the sign of the free length picks one for the whole
// pass.
void StackPanel::OnArrange(const Rect& r) {
  float gap = ResolvedSpacing();
  bool horizontal = orientation_ == Orientation::Horizontal;
  std::vector<Element*> children;
  float desired = 0;
  float grow = 0;
  float weighted = 0;
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    children.push_back(child.get());
    Size d = child->DesiredSize();
    float main = horizontal ? d.width : d.height;
    desired += main;
    grow += child->Grow();
    if (child->Shrink() > 0) weighted += child->Shrink() * main;
  }
  if (children.size() >= 2) desired += static_cast<float>(children.size() - 1) * gap;
  float free = (horizontal ? r.width : r.height) - desired;
  float p = horizontal ? r.x : r.y;
  float cross_start = horizontal ? r.y : r.x;
  float cross_extent = horizontal ? r.height : r.width;
  for (Element* child : children) {
    Size d = child->DesiredSize();
    float main_desired = horizontal ? d.width : d.height;
    float main = main_desired;
    if (free > 0 && grow > 0 && child->Grow() > 0) {
      // Free length is split by grow factor on top of the desired size: 90 free with factors 1 and
      // 2 adds 30 and 60.
      main = child->Grow() / grow * free + main_desired;
    } else if (free < 0 && child->Shrink() > 0 && weighted > 0) {
      const Insets& mg = child->Style().margins;
      Size minimum = child->MinimumSize();
      float floor = horizontal ? minimum.width + mg.left + mg.right : minimum.height + mg.top + mg.bottom;
      // A child stopped at its floor does not pass the rest of its cut to its siblings, so the row
      // can run past the content rectangle.
      main = std::max((child->Shrink() * main_desired / weighted) * free + main_desired, floor);
    }
    float c = horizontal ? d.height : d.width;
    float start = cross_start;
    float extent = cross_extent;
    switch (alignment) {
      case kAlignStart: extent = c; break;
      case kAlignCentre:
        start = cross_start + (cross_extent - c) * 0.5f;
        extent = c;
        break;
      case kAlignEnd:
        start = cross_start + cross_extent - c;
        extent = c;
        break;
      // Every other value stretches, keeping the full cross extent set above.
      default: break;
    }
    child->Arrange(horizontal ? Rect{p, start, main, extent} : Rect{start, p, extent, main});
    p += main + gap;
  }
}

}  // namespace vx::ui
