// The measure, arrange and paint passes of an element, its default layout of
// stacked and anchored children, its background, and hit testing.
#include <algorithm>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/element/element.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Sizes, places and paints a tree of elements and finds the one under a point. Measure wraps
// OnMeasure with the size limits and stores the result, margins included, in desired_; Arrange
// turns a slot into bounds_ and hands the content rectangle to OnArrange. PaintSubtree and the hit
// tests then read bounds_, so they depend on a finished arrange pass. Parent and child bounds
// share one coordinate space, which is why no step translates points or rectangles between levels.
PanelChromeQuery g_panel_chrome_query = nullptr;

}  // namespace

void SetPanelChromeQuery(PanelChromeQuery query) { g_panel_chrome_query = query; }

Size SizeConstraints::Clamp(Size size) const {
  return {std::max(std::min(size.width, max_width), min_width),
          std::max(std::min(size.height, max_height), min_height)};
}

ElementPlacement::Axis ElementPlacement::ResolveAxis(float parent_origin, float parent_length, float anchor_min,
                                                     float anchor_max, float offset_start, float offset_end,
                                                     float pivot, float size, float measured) {
  // Anchors are fractions of the parent. For a parent at 0 with length 400, anchors 0.25 and 0.75
  // with offsets of 10 give origin 110 and length 300 - 10 - 110 = 180.
  float a = parent_origin + parent_length * anchor_min;
  Axis out;
  if (anchor_max > anchor_min) {
    out.origin = a + offset_start;
    out.length = (parent_origin + parent_length * anchor_max) - offset_end - out.origin;
  } else {
    out.length = size >= 0 ? size : measured;
    // With both anchors at one point, the end offset moves the element back instead of shrinking
    // it, and the pivot says which part sits on the anchor: parent length 400, anchor 0.5, size
    // 100 and pivot 0.5 give origin 200 - 50 = 150, which is centred.
    out.origin = a + offset_start - offset_end - out.length * pivot;
  }
  out.length = std::max(out.length, 0.0f);
  return out;
}

Rect ElementPlacement::Resolve(const Rect& parent, Size measured) const {
  Axis h = ResolveAxis(parent.x, parent.width, anchor_min_x, anchor_max_x, offset_left, offset_right, pivot_x,
                       width, measured.width);
  Axis v = ResolveAxis(parent.y, parent.height, anchor_min_y, anchor_max_y, offset_top, offset_bottom, pivot_y,
                       height, measured.height);
  return {h.origin, v.origin, h.length, v.length};
}

Insets Element::ResolvedPadding() const {
  const auto& sel = style_.padding_selectors;
  // The first selector of either pair switches the whole padding to theme values; the stored
  // insets, which are the ones multiplied by UiScale, are then ignored on all four sides.
  if (!sel[0] && !sel[2]) {
    float k = UiScale();
    const Insets& p = style_.padding;
    return {p.left * k, p.top * k, p.right * k, p.bottom * k};
  }
  const Theme& theme = CurrentTheme();
  auto value = [&theme](ThemeFloatSelector s) { return s ? theme.*s : 0.0f; };
  // The pair is summed and the sum used on both sides: metrics of 8 and 4 give 12 left and 12
  // right.
  float h = value(sel[0]) + value(sel[1]);
  float v = value(sel[2]) + value(sel[3]);
  return {h, v, h, v};
}

Rect Element::ContentBounds() const {
  Insets p = ResolvedPadding();
  float b = ResolvedBorderThickness();
  return {bounds_.x + p.left + b, bounds_.y + p.top + b,
          std::max(0.0f, bounds_.width - (p.left + p.right) - 2 * b),
          std::max(0.0f, bounds_.height - (p.top + p.bottom) - 2 * b)};
}

Size Element::Measure(const SizeConstraints& c) {
  if (!visible_) {
    dirty_ &= ~kDirtyMeasure;
    // A hidden element takes no room, not even its margins.
    desired_ = {};
    return desired_;
  }
  Size s = OnMeasure(c);
  if (explicit_width_ > 0) s.width = explicit_width_;
  if (explicit_height_ > 0) s.height = explicit_height_;
  Size m = MinimumSize();
  float width = std::max(std::min(s.width, max_width_), m.width);
  float height = std::max(std::min(s.height, max_height_), m.height);
  // The caller's limits come last and override the explicit size and MinimumSize: an explicit
  // width of 300 under a maximum of 200 ends at 200. Equal minimum and maximum force an exact
  // size.
  width = std::max(std::min(width, c.max_width), c.min_width);
  height = std::max(std::min(height, c.max_height), c.min_height);
  const Insets& mg = style_.margins;
  // Margins are added after clamping, so the desired size may exceed the constraint: width 200
  // with margins of 10 gives 220. Arrange takes them off the slot again.
  desired_ = {width + mg.left + mg.right, height + mg.top + mg.bottom};
  dirty_ &= ~kDirtyMeasure;
  return desired_;
}

void Element::Arrange(const Rect& slot) {
  if (!visible_) {
    bounds_ = {};
    dirty_ &= ~kDirtyArrange;
    return;
  }
  const Insets& mg = style_.margins;
  bounds_ = {slot.x + mg.left, slot.y + mg.top, std::max(0.0f, slot.width - mg.left - mg.right),
             std::max(0.0f, slot.height - mg.top - mg.bottom)};
  Rect content = ContentBounds();
  // Root insets come off after padding and border, and only the content shrinks; bounds_ still
  // covers the full area.
  if (uses_root_insets_) {
    Insets i = EffectiveRootInsets();
    content = {content.x + i.left, content.y + i.top, std::max(0.0f, content.width - (i.left + i.right)),
               std::max(0.0f, content.height - (i.top + i.bottom))};
  }
  OnArrange(content);
  dirty_ &= ~kDirtyArrange;
  dirty_ |= kDirtyPaint;
  if (parent_) parent_->InvalidateFrom(kDirtyPaint, this);
  if (window_) window_->RequestRedraw(this);
}

Size Element::OnMeasure(const SizeConstraints& c) {
  Insets p = ResolvedPadding();
  float b = ResolvedBorderThickness();
  float hx = 2 * b + p.left + p.right;
  float vy = 2 * b + p.top + p.bottom;
  SizeConstraints inner;
  // An unbounded limit stays at kUnbounded instead of losing the padding, while a bounded one
  // stops at zero when padding and border use it up.
  inner.max_width = c.max_width > kUnbounded ? kUnbounded : std::max(0.0f, c.max_width - hx);
  inner.max_height = c.max_height > kUnbounded ? kUnbounded : std::max(0.0f, c.max_height - vy);
  float width = 0;
  float height = 0;
  for (auto& child : children_) {
    if (!child || !child->visible_) continue;
    Size s = child->Measure(inner);
    // Children stack downwards, so the widest sets the width and the heights add up: 100 by 20 and
    // 60 by 30 give 100 by 50 before padding and border.
    width = std::max(width, s.width);
    height += s.height;
  }
  return {hx + width, vy + height};
}

void Element::ArrangeChildren(const Rect& r) {
  float y = r.y;
  for (auto& child : children_) {
    if (!child || !child->visible_) continue;
    Size size = child->desired_;
    // A width of zero counts as not measured, as with the empty size Measure stores for a hidden
    // child.
    if ((child->dirty_ & kDirtyMeasure) || size.width <= 0)
      size = child->Measure({0, r.width, 0, r.height});
    if (!child->IsAnchored()) {
      child->Arrange({r.x, y, r.width, size.height});
      y += size.height;
      continue;
    }
    const ElementPlacement& P = child->placement_;
    Size a = child->AnchoredMinimumSize();
    // A negative size must stay negative, because ResolveAxis reads it as a request for the
    // measured length. Only a given size is raised: width 50 with an anchored minimum of 80
    // becomes 80.
    float ew = P.width < 0 ? P.width : std::max(a.width, P.width);
    float eh = P.height < 0 ? P.height : std::max(a.height, P.height);
    auto h = ElementPlacement::ResolveAxis(r.x, r.width, P.anchor_min_x, P.anchor_max_x, P.offset_left,
                                           P.offset_right, P.pivot_x, ew, size.width);
    auto v = ElementPlacement::ResolveAxis(r.y, r.height, P.anchor_min_y, P.anchor_max_y, P.offset_top,
                                           P.offset_bottom, P.pivot_y, eh, size.height);
    // Measured again with minimum equal to maximum, so the child's subtree is sized for its final
    // rectangle before Arrange uses it.
    child->Measure({h.length, h.length, v.length, v.length});
    child->Arrange({h.origin, v.origin, h.length, v.length});
  }
}

void Element::PaintSubtree(Renderer& renderer) {
  if (!visible_ || hidden_from_painting_ || bounds_.width <= 0 || bounds_.height <= 0) return;
  // Only the outermost disabled element dims; pushed opacities multiply.
  float factor = (!enabled_ && (!parent_ || parent_->IsEffectivelyEnabled())) ? CurrentTheme().DisabledOpacity : 1.0f;
  renderer.PushOpacity(factor * style_.opacity);
  OnPaintBackground(renderer);
  // The clip starts after the background, so nothing drawn there is cut by it, and it covers the
  // overlay too. It is popped before the opacity to keep the pushes nested.
  if (clips_children_) renderer.PushClip(bounds_);
  OnPaint(renderer);
  PaintChildren(renderer);
  OnPaintOverlay(renderer);
  if (clips_children_) renderer.PopClip();
  renderer.PopOpacity();
  dirty_ &= ~kDirtyPaint;
}

void Element::PaintChildren(Renderer& renderer) {
  for (auto& child : children_)
    if (child) child->PaintSubtree(renderer);
}

void Element::OnPaintBackground(Renderer& renderer) {
  Color background = ResolvedBackground();
  Color border = ResolvedBorderColor();
  float thickness = ResolvedBorderThickness();
  // The match is on the selector, not the colour. Only the fill is dropped, so a visible border
  // still paints.
  if (style_.background_selector == &Theme::SurfaceSunken && g_panel_chrome_query && g_panel_chrome_query(*this))
    background.a = 0;
  // With neither fill nor border visible the painter is not called, so elevation alone draws
  // nothing.
  if (background.a <= 0.001f && (thickness <= 0 || border.a <= 0.001f)) return;
  ChromeElementArgs args;
  args.Bounds = bounds_;
  args.State = IsEffectivelyEnabled() ? 0 : kChromeDisabled;
  args.Fill = background;
  args.Stroke = border;
  args.StrokeWidth = thickness;
  args.Radius = ResolvedCornerRadius();
  args.Elevation = style_.elevation;
  CurrentChromePainter().Paint(renderer, ChromeElement::Panel, args);
}

Element* Element::HitTest(Point p) {
  if (!visible_ || !enabled_ || !hit_testable_) return nullptr;
  if (!bounds_.Contains(p)) return nullptr;
  // Reverse paint order, so the topmost child wins. Children are reached only through their
  // parent's bounds, so a part that sticks out cannot be hit. An element that refuses the pointer
  // still offers its children.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (*it)
      if (Element* hit = (*it)->HitTest(p)) return hit;
  return accepts_pointer_ ? this : nullptr;
}

Element* Element::FindElementAt(Point p) { return FindElementAtImpl(p); }

// Unlike HitTest, this also finds disabled elements and those that refuse the pointer, and as it
// is not virtual, HitTest overrides do not affect it.
Element* Element::FindElementAtImpl(Point p) {
  if (!visible_ || !hit_testable_) return nullptr;
  if (!bounds_.Contains(p)) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (*it)
      if (Element* hit = (*it)->FindElementAtImpl(p)) return hit;
  return this;
}

}  // namespace vx::ui
