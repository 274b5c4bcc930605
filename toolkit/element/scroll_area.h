// The scroll area: a companion embedded by value in an element that scrolls
// content of its own. It gives the element one scroll bar as a child, shows
// the bar only while the content is longer than the view, reserves the bar's
// strip when the element arranges, hit-tests the bar and forwards the bar's
// value changes to the owner.
#pragma once

#include <functional>
#include <memory>

#include "base/geometry.h"
#include "toolkit/element/orientation.h"

namespace vx::ui {

class Element;
class ScrollBar;
enum class ScrollNotify : std::uint8_t;

class ScrollArea {
 public:
  ScrollArea() = default;
  // The bar's callback holds this object's address: it never moves, and it
  // disconnects from the bar (which may outlive it) when destroyed.
  ScrollArea(const ScrollArea&) = delete;
  ScrollArea& operator=(const ScrollArea&) = delete;
  ~ScrollArea();

  // Called with the bar's new value on each change the bar reports.
  std::function<void(float)> OnValueChanged;

  // Creates the bar (vertical for Orientation::Vertical) and adds it to the
  // target's children. Called once, from the owner's constructor.
  void Attach(Element& target, Orientation orientation);

  // Every operation below does nothing (0, false, the given rectangle)
  // before Attach.
  bool IsScrollable() const;
  // The point (window DIPs) lies on the shown bar of scrollable content.
  bool HitTestBar(Point point) const;
  float Value() const;
  void SetRange(float extent, float viewport);
  // Raised to at least 1.
  void SetLineStep(float step);
  void ScrollTo(float value, ScrollNotify notify);
  void ScrollBy(float delta, ScrollNotify notify);
  // Shows or hides the bar, places it over the last strip of `content` and
  // returns the rectangle left for the content.
  Rect Arrange(const Rect& content);
  // `content` less the bar's strip while scrollable, else unchanged.
  Rect ViewportRect(const Rect& content) const;

  ScrollBar* Bar() const { return bar_.get(); }
  Element* Target() const { return target_; }

 private:
  Element* target_ = nullptr;
  std::shared_ptr<ScrollBar> bar_;
  Orientation orientation_ = Orientation::Vertical;
};

}  // namespace vx::ui
