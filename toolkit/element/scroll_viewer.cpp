// The scroll viewer's measure and arrange with the reserved bar strip, the
// animated and precise wheel, middle-button panning and bringing into view.
#include "toolkit/element/scroll_viewer.h"

#include <algorithm>
#include <cmath>

#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Shows one content element through a vertical window by arranging it shifted up by offset_y_. The
// wheel, panning, the bar's callback and ScrollTo change the offset and invalidate; OnArrange then
// clamps it, places content and bar, and pushes the value back into the bar. OnMeasure must have
// filled content_size_ first, since every scroll range is derived from it. An animated notch lives
// in motion_, and Tick copies its current value into offset_y_, so code that sets the offset
// directly also has to stop or move the motion.
constexpr float kNotchDistance = 48;
constexpr std::uint32_t kMiddleButton = 3;

}  // namespace

ScrollViewer::ScrollViewer() {
  SetClipsChildren(true);
  Invalidate(kDirtyPaint);
  bar_ = std::make_shared<ScrollBar>(kScrollVertical);
  bar_->OnValueChanged = [this](float v) {
    StopMotion();
    // The bar reports an absolute position, so a ScrollBy amount still waiting would be added on
    // top of it at the next arrange.
    pending_delta_ = 0;
    offset_y_ = v;
    Invalidate(kDirtyArrange | kDirtyPaint);
  };
  AddChild(bar_);
}

ScrollViewer::~ScrollViewer() {
  // The bar may be held elsewhere and outlive this viewer.
  bar_->OnValueChanged = nullptr;
  Unregister();
}

// OnMeasure and OnArrange must take the same width from the content, or it would be laid out for
// one width and placed in another.
float ScrollViewer::Reserve() const { return bar_->Thickness() + CurrentTheme().Spacing3; }

void ScrollViewer::SetContent(std::shared_ptr<Element> content) {
  // Clearing also detaches the bar, which bar_ keeps alive until it is added again behind the new
  // content.
  ClearChildren();
  pending_delta_ = 0;
  content_ = std::move(content);
  if (content_) AddChild(content_);
  AddChild(bar_);
  Invalidate(kDirtyAll);
}

Rect ScrollViewer::ViewportRect() const { return ViewportRect(ContentBounds()); }

Rect ScrollViewer::ViewportRect(const Rect& rect) const {
  Rect r = rect;
  r.width = std::max(r.width - Reserve(), 0.0f);
  return r;
}

void ScrollViewer::ClampOffsets() {
  Rect c = ContentBounds();
  float max_x = std::max(0.0f, content_size_.width - ViewportRect(c).width);
  // Content 1000 tall in a view of 300 gives a maximum of 700, so 900 becomes 700 and -20 becomes
  // 0. Content that fits has a maximum of 0.
  float max_y = std::max(0.0f, content_size_.height - c.height);
  offset_x_ = std::max(std::min(offset_x_, max_x), 0.0f);
  offset_y_ = std::max(std::min(offset_y_, max_y), 0.0f);
}

void ScrollViewer::StopMotion() {
  if (!motion_.animating) return;
  motion_.JumpTo(offset_y_);
  Unregister();
}

void ScrollViewer::SyncScrollBar(const Rect& rect) {
  bar_->SetRange(content_size_.height, rect.height);
  // A notifying update would reach OnValueChanged, which stops the animation and drops the pending
  // delta.
  bar_->SetValue(offset_y_, ScrollNotify::kSilent);
}

void ScrollViewer::ScrollTo(float x, float y) {
  StopMotion();
  offset_x_ = x;
  offset_y_ = y;
  pending_delta_ = 0;
  ClampOffsets();
  Invalidate(kDirtyArrange);
}

void ScrollViewer::ScrollBy(float dy) {
  // Written as a negated comparison so that a NaN is turned away too.
  if (!(std::fabs(dy) >= 0.01f)) return;
  StopMotion();
  // Calls before the next arrange add up. The sum waits because the remeasure requested here may
  // change content_size_, and clamping now would use the old range.
  pending_delta_ += dy;
  Invalidate(kDirtyMeasure | kDirtyArrange);
}

Size ScrollViewer::OnMeasure(const SizeConstraints& c) {
  Insets p = ResolvedPadding();
  float border = ResolvedBorderThickness();
  float h = p.left + p.right + 2 * border;
  float v = p.top + p.bottom + 2 * border;
  float reserve = Reserve();
  if (content_) {
    float w = c.max_width <= kUnbounded ? std::max(0.0f, c.max_width - h - reserve) : kUnbounded;
    // The unbounded height lets the content report its full height, which the scroll range needs.
    content_size_ = content_->Measure({0, w, 0, kUnbounded});
  }
  // A bounded axis takes all it is offered; an unbounded one wraps the content with its padding
  // and border.
  float width = c.max_width < kUnbounded ? c.max_width : h + content_size_.width + reserve;
  float height = c.max_height < kUnbounded ? c.max_height : v + content_size_.height;
  return {width, height};
}

void ScrollViewer::OnArrange(const Rect& r) {
  if (pending_delta_ != 0) {
    // With a maximum of 700, offset 650 plus a pending 100 becomes 750 and is clamped to 700
    // below.
    offset_y_ += pending_delta_;
    pending_delta_ = 0;
    motion_.JumpTo(offset_y_);
  }
  ClampOffsets();
  float t = bar_->Thickness();
  float g = CurrentTheme().Spacing3;
  if (content_) {
    // content_size_ keeps the measured height, so stretching short content creates no scroll
    // range.
    float height = fill_viewport ? std::max(r.height, content_size_.height) : content_size_.height;
    content_->Arrange({r.x - offset_x_, r.y - offset_y_, std::max(0.0f, r.width - t - g), height});
  }
  bar_->Measure({t, t, r.height, r.height});
  bar_->Arrange({r.x + r.width - t, r.y, t, r.height});
  SyncScrollBar(r);
  // Hiding the bar does not give its strip back, so the content keeps its width when the bar comes
  // and goes.
  bar_->SetVisible(bar_->IsScrollable());
}

bool ScrollViewer::OnPointerWheel(const PointerEvent& e) {
  float max_y = std::max(0.0f, content_size_.height - ContentBounds().height);
  if (max_y == 0) {
    StopMotion();
    // Only a viewer with nothing to scroll declines the wheel; one resting at either end still
    // returns true.
    return false;
  }
  if (e.precise) {
    float target = std::clamp(offset_y_ - e.precise_delta, 0.0f, max_y);
    if (target == offset_y_) {
      motion_.JumpTo(offset_y_);
      return true;
    }
    offset_y_ = target;
    motion_.JumpTo(target);
    ClampOffsets();
    Invalidate(kDirtyArrange);
    return true;
  }
  bool running = motion_.animating != 0;
  if (!running) motion_.JumpTo(offset_y_);
  // Notches add to the goal, not to the position reached: from 0, a second notch down at offset 20
  // aims for 96, not 68.
  float base = running ? motion_.target : offset_y_;
  float target = std::clamp(base - e.wheel_notches * kNotchDistance, 0.0f, max_y);
  if (target == offset_y_ && !running) return true;
  motion_.SetDuration(CurrentTheme().MotionFastMs);
  motion_.AnimateTo(target);
  if (motion_.animating) {
    Register();
    return true;
  }
  offset_y_ = target;
  ClampOffsets();
  Invalidate(kDirtyArrange);
  return true;
}

bool ScrollViewer::Tick(double seconds) {
  bool running = motion_.Step(seconds);
  offset_y_ = motion_.current;
  // The content may have shrunk since the target was chosen.
  ClampOffsets();
  Invalidate(kDirtyArrange);
  return running;
}

bool ScrollViewer::OnPointerDown(const PointerEvent& e) {
  if (e.button != kMiddleButton || !(ContentBounds().height < content_size_.height)) return false;
  StopMotion();
  dragging_ = true;
  drag_start_y_ = e.position.y;
  drag_start_offset_ = offset_y_;
  SetPressed(true);
  return true;
}

bool ScrollViewer::OnPointerMove(const PointerEvent& e) {
  if (!dragging_) return false;
  // Measured from the press, not from the last move: a start offset of 100 and a pointer 30 higher
  // give 130. Movement past an end is therefore not accumulated.
  ScrollTo(offset_x_, drag_start_offset_ - (e.position.y - drag_start_y_));
  return true;
}

bool ScrollViewer::OnPointerUp(const PointerEvent&) {
  if (!dragging_) return false;
  dragging_ = false;
  SetPressed(false);
  return true;
}

bool ScrollViewer::OnPointerCancel(const PointerEvent& e) { return OnPointerUp(e); }

std::uint32_t ScrollViewer::CursorAt(Point, std::uint32_t) { return dragging_ ? kCursorClosedHand : 0; }

void ScrollViewer::BringSpanIntoView(float top, float height) {
  Rect view = ContentBounds();
  float vy = view.y;
  float vh = view.height;
  float bottom = top + height;
  float delta = 0;
  if (height <= vh) {
    if (top < vy)
      delta = top - vy;
    else if (vy + vh < bottom)
      delta = bottom - (vy + vh);
  } else if (vy < bottom && vy + vh <= top) {
    // A span taller than the view moves only when wholly outside it. From below its top meets the
    // view's top, from above its bottom meets the view's bottom; one that already overlaps stays
    // put.
    delta = top - vy;
  } else if (bottom <= vy) {
    delta = bottom - (vy + vh);
  }
  if (delta != 0) ScrollTo(offset_x_, offset_y_ + delta);
}

void ScrollViewer::ScrollIntoView(const Rect& rect) { BringSpanIntoView(rect.y, rect.height); }

void ScrollViewer::BringIntoView(Element* element) {
  if (!element || !element->Parent()) return;
  // Read once for all viewers, as ScrollTo only requests an arrange and moves no bounds itself.
  const Rect span = element->Bounds();
  for (Element* e = element->Parent(); e; e = e->Parent())
    if (auto* viewer = dynamic_cast<ScrollViewer*>(e)) viewer->ScrollIntoView(span);
}

}  // namespace vx::ui
