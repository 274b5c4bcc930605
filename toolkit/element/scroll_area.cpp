// The scroll area's bar management, arrangement and hit testing.
#include "toolkit/element/scroll_area.h"

#include <algorithm>

#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"

namespace vx::ui {

// Wraps a shared scroll bar for an owner that scrolls its own content: after Attach, range, step
// and position calls go straight to the bar, and its changes come back through OnValueChanged. The
// range should be set before Arrange, which decides from it whether the bar shows and how much
// room is left. The target's child list may keep the bar alive longer than this object, so the
// callback that captures this object is cleared here.
ScrollArea::~ScrollArea() {
  if (bar_) bar_->OnValueChanged = nullptr;
}

void ScrollArea::Attach(Element& target, Orientation orientation) {
  target_ = &target;
  orientation_ = orientation;
  if (bar_) bar_->OnValueChanged = nullptr;
  bar_ = std::make_shared<ScrollBar>(orientation == Orientation::Vertical ? kScrollVertical : kScrollHorizontal);
  bar_->OnValueChanged = [this](float value) {
    if (OnValueChanged) OnValueChanged(value);
  };
  // The owner scrolls from its own keys; Tab passes the bar by.
  bar_->SetTabStop(false);
  target.AddChild(bar_);
}

bool ScrollArea::IsScrollable() const { return bar_ && bar_->IsScrollable(); }

bool ScrollArea::HitTestBar(Point point) const {
  return IsScrollable() && bar_->IsVisible() && bar_->Bounds().Contains(point);
}

float ScrollArea::Value() const { return bar_ ? bar_->Value() : 0; }

void ScrollArea::SetRange(float extent, float viewport) {
  if (bar_) bar_->SetRange(extent, viewport);
}

void ScrollArea::SetLineStep(float step) {
  if (bar_) bar_->SetLineStep(std::max(step, 1.0f));
}

void ScrollArea::ScrollTo(float value, ScrollNotify notify) {
  if (bar_) bar_->SetValue(value, notify);
}

void ScrollArea::ScrollBy(float delta, ScrollNotify notify) {
  if (bar_) bar_->ScrollBy(delta, notify);
}

Rect ScrollArea::Arrange(const Rect& content) {
  if (!bar_) return content;
  bool scrollable = IsScrollable();
  // Visibility is updated before the early return, so a bar whose content now fits is hidden.
  bar_->SetVisible(scrollable);
  if (!scrollable) return content;
  float t = bar_->Thickness();
  Rect slot = orientation_ == Orientation::Vertical
                  ? Rect{content.x + content.width - t, content.y, t, content.height}
                  : Rect{content.x, content.y + content.height - t, content.width, t};
  // Equal minimum and maximum pin the bar to the slot, since by itself it asks for no length along
  // its axis.
  bar_->Measure({slot.width, slot.width, slot.height, slot.height});
  bar_->Arrange(slot);
  return ViewportRect(content);
}

// Uses the same test and thickness as Arrange, so a caller gets the same rectangle without moving
// the bar. A 300 wide view with a bar 12 thick leaves 260 + 28 = 288.
Rect ScrollArea::ViewportRect(const Rect& content) const {
  if (!IsScrollable()) return content;
  float t = bar_->Thickness();
  Rect r = content;
  if (orientation_ == Orientation::Vertical)
    r.width = std::max(r.width - t, 0.0f);
  else
    r.height = std::max(r.height - t, 0.0f);
  return r;
}

}  // namespace vx::ui
