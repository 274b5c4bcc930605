// Simulated input of the headless host, routed through the hosted tree with
// the window's rules: hit testing, hover, pointer capture, bubbling to
// ancestors, focus on click, keyboard focus, Tab navigation, context-menu
// keys and the drag tracker. Every element is held by a strong reference
// while its handler runs and while its parent is taken next, so a handler
// may remove its own element or an ancestor.
#include <algorithm>
#include <utility>

#include "base/keys.h"
#include "toolkit/element/element.h"
#include "toolkit/element/key_classes.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {

namespace {

// Virtual-key codes with a meaning here.

bool IsModifierKey(std::uint32_t key) {
  return (key >= 16 && key <= 18) || (key >= 160 && key <= 163) || key == 91 || key == 92;
}

// Fields not set here keep PointerEvent's defaults, so a caller that needs click_count sets it on
// the returned event. The target is dereferenced for its local position and must not be null.
PointerEvent EventFor(const Element* target, Point point, std::uint32_t button, std::uint32_t modifiers) {
  PointerEvent event;
  event.position = point;
  event.local_position = target->ToLocal(point);
  event.button = button;
  event.modifiers = modifiers;
  return event;
}

}  // namespace

// A missing root and a point that hits nothing both give null, so callers need only one check.
Element* HeadlessHost::HitTestRoot(Point point) const { return root_ ? root_->HitTest(point) : nullptr; }

// A capture outranks the hit test, so a press dragged off its element keeps reporting to that
// element until the capture ends.
Element* HeadlessHost::PointerTarget(Point point) const {
  // Only a holder still in the tree is used; otherwise the point decides.
  if (captured_ && ContainsElement(captured_)) return captured_;
  return HitTestRoot(point);
}

// Each pointer entry point calls this first, so stale targets are dropped before captured_ and
// hovered_ are read. The stored point is what ModifierKey later replays to the capture holder.
void HeadlessHost::RecordPointer(Point point, std::uint32_t modifiers) {
  pointer_ = point;
  modifiers_ = modifiers;
  pointer_known_ = true;
  DropStaleTargets();
}

namespace {

// Asks the element and then each ancestor until one answers true.
template <typename Ask>
bool BubbleUp(Element* start, Ask ask) {
  for (Element* e = start; e;) {
    // The hold lasts to the end of the iteration, past the Parent() call below, so ask may detach
    // e. A null start skips the loop and gives false.
    std::shared_ptr<Element> hold = e->weak_from_this().lock();
    if (ask(e)) return true;
    e = e->Parent();
  }
  return false;
}

}  // namespace

// Order on a change of target: leave to the old element, enter to the new one, then the move
// itself. The move goes to the target alone without bubbling, and its answer is the result.
bool HeadlessHost::PointerMove(Point point, std::uint32_t modifiers) {
  RecordPointer(point, modifiers);
  if (!root_) return false;
  // A running drag consumes the move, so neither the hovered element nor the capture holder hears
  // of it.
  if (drag_.Active) {
    drag_.ForgetElement(root_.get());
    drag_.Over(root_.get(), point, modifiers);
    return true;
  }
  Element* target = PointerTarget(point);
  // With a capture the target is the holder wherever the point lies, so the holder gets no leave
  // event merely because the pointer left its bounds.
  if (target != hovered_) {
    if (hovered_) {
      Element* old = hovered_;
      auto hold = Hold(old);
      old->OnPointerLeave(EventFor(old, point, 0, modifiers));
      old->SetHovered(false);
    }
    hovered_ = target;
    if (!target) return false;
    auto hold = Hold(target);
    target->SetHovered(true);
    target->OnPointerEnter(EventFor(target, point, 0, modifiers));
  } else if (!target) {
    return false;
  }
  auto hold = Hold(target);
  return target->OnPointerMove(EventFor(target, point, 0, modifiers));
}

// Climbs by hand instead of through BubbleUp because the element that took the press is needed
// afterwards, for the capture and for focus.
bool HeadlessHost::PointerDown(Point point, std::uint32_t button, std::uint32_t modifiers) {
  RecordPointer(point, modifiers);
  Element* target = PointerTarget(point);
  if (!target) return false;
  // Remembered so that a handler which moves the focus itself is not overruled by focus on click
  // below.
  Element* focus_before = focused_;
  PointerEvent event = EventFor(target, point, button, modifiers);
  std::shared_ptr<Element> taker_hold;
  Element* taker = nullptr;
  for (Element* e = target; e;) {
    std::shared_ptr<Element> hold = Hold(e);
    // An element still pressed from a press whose release it never saw
    // takes the capture before it sees this one.
    if (!captured_ && e->IsPressed()) {
      captured_ = e;
      capture_button_ = button;
    }
    // Each ancestor gets the point in its own coordinates, while position stays the same for all
    // of them.
    event.local_position = e->ToLocal(point);
    if (e->OnPointerDown(event)) {
      taker = e;
      // Moving the hold out of the loop keeps the taker alive through the capture and focus steps
      // below.
      taker_hold = std::move(hold);
      break;
    }
    e = e->Parent();
  }
  if (!taker) return false;
  // An existing capture keeps its holder and button. If button 1 holds the capture and button 2 is
  // pressed, capture_button_ stays 1, so the release of button 2 goes by hit test and the capture
  // lasts until button 1 comes up.
  if (!captured_) {
    captured_ = taker;
    capture_button_ = button;
  }
  // Only button 1 moves the focus. The nearest focusable element from the taker upward gets it; if
  // there is none, the focus stays where it was.
  if (button == 1 && focused_ == focus_before) {
    for (Element* e = taker; e; e = e->Parent())
      if (e->IsFocusable()) {
        Focus(e);
        break;
      }
  }
  return true;
}

bool HeadlessHost::PointerUp(Point point, std::uint32_t button, std::uint32_t modifiers) {
  RecordPointer(point, modifiers);
  if (!root_) return false;
  // The drop replaces the normal release: the capture is cleared without an OnPointerUp to its
  // holder, and the result tells whether the drop was taken.
  if (drag_.Active && button == 1) {
    drag_.ForgetElement(root_.get());
    const bool dropped = drag_.Drop(root_.get(), point, modifiers);
    captured_ = nullptr;
    capture_button_ = 0;
    return dropped;
  }
  Element* target = nullptr;
  // A recorded button of 0 matches any release; otherwise only the button that took the capture
  // ends it.
  if (captured_ && (capture_button_ == 0 || capture_button_ == button)) {
    // The capture is cleared before the handler runs, so a capture taken inside OnPointerUp is not
    // wiped out afterwards.
    target = std::exchange(captured_, nullptr);
    capture_button_ = 0;
  } else {
    target = HitTestRoot(point);
  }
  bool handled = false;
  if (target) {
    auto hold = Hold(target);
    handled = target->OnPointerUp(EventFor(target, point, button, modifiers));
  }
  // The point is hit-tested again because the release handler may have changed the tree. The menu
  // therefore goes to what lies under the point now, not to the former capture holder.
  if (button == 2 && BubbleUp(HitTestRoot(point), [point](Element* e) { return e->OnContextMenu(point); }))
    handled = true;
  return handled;
}

// The move comes first so that hover is up to date before the press. The release is sent even when
// nobody took the press.
bool HeadlessHost::Click(Point point, std::uint32_t modifiers) {
  PointerMove(point, modifiers);
  const bool down = PointerDown(point, 1, modifiers);
  const bool up = PointerUp(point, 1, modifiers);
  return up || down;
}

// Sends one full click, then the second press as a double-click event to the hit element alone,
// without bubbling. When it is taken, the capture is left open and the caller must send the
// release.
bool HeadlessHost::SendDoubleClick(Point point, std::uint32_t button, std::uint32_t modifiers) {
  PointerMove(point, modifiers);
  PointerDown(point, button, modifiers);
  PointerUp(point, button, modifiers);
  Element* target = HitTestRoot(point);
  if (!target) return false;
  PointerEvent event = EventFor(target, point, button, modifiers);
  event.click_count = 2;
  auto hold = Hold(target);
  const bool taken = target->OnPointerDoubleClick(event);
  if (taken) {
    captured_ = target;
    capture_button_ = button;
  }
  return taken;
}

bool HeadlessHost::DoubleClick(Point point, std::uint32_t button, std::uint32_t modifiers) {
  const bool taken = SendDoubleClick(point, button, modifiers);
  // The release ends the capture the double click took.
  if (taken) PointerUp(point, button, modifiers);
  return taken;
}

// The third press arrives as an ordinary click followed by a double-click event with click_count
// 3. That last event takes no capture, so no release follows it.
bool HeadlessHost::TripleClick(Point point, std::uint32_t modifiers) {
  if (!SendDoubleClick(point, 1, modifiers)) return false;
  PointerUp(point, 1, modifiers);
  PointerMove(point, modifiers);
  PointerDown(point, 1, modifiers);
  PointerUp(point, 1, modifiers);
  Element* target = HitTestRoot(point);
  if (!target) return false;
  PointerEvent event = EventFor(target, point, 1, modifiers);
  event.click_count = 3;
  auto hold = Hold(target);
  return target->OnPointerDoubleClick(event);
}

// The result tells whether the press was taken, not whether a drop succeeded. An untaken press
// still gets its release, but no moves.
bool HeadlessHost::Drag(Point from, Point to, std::int32_t steps, std::uint32_t modifiers) {
  PointerMove(from, modifiers);
  const bool down = PointerDown(from, 1, modifiers);
  if (!down) {
    PointerUp(from, 1, modifiers);
    return false;
  }
  // At least one move is made, and the last one lands on the end point. From x 0 to x 100 in 4
  // steps the moves go to 25, 50, 75 and 100.
  const std::int32_t n = std::max(steps, 1);
  for (std::int32_t i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    PointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, modifiers);
  }
  PointerUp(to, 1, modifiers);
  return true;
}

// Wheel input goes by the point alone: a capture is ignored, and the recorded pointer and hover
// stay unchanged. Position, local position and button in fields are overwritten here, so callers
// need not fill them.
bool HeadlessHost::RouteWheel(Point point, const PointerEvent& fields) {
  Element* target = HitTestRoot(point);
  if (!target) return false;
  PointerEvent event = fields;
  event.position = point;
  event.local_position = target->ToLocal(point);
  event.button = 0;
  return BubbleUp(target, [&event](Element* e) { return e->OnPointerWheel(event); });
}

bool HeadlessHost::Wheel(Point point, float notches, std::uint32_t modifiers) {
  PointerEvent fields;
  fields.modifiers = modifiers;
  fields.wheel_notches = notches;
  return RouteWheel(point, fields);
}

bool HeadlessHost::HorizontalWheel(Point point, float notches, std::uint32_t modifiers) {
  PointerEvent fields;
  fields.modifiers = modifiers;
  fields.horizontal_wheel_notches = notches;
  return RouteWheel(point, fields);
}

// A delta of 106 travels both as a precise delta of 106 and as 2 notches (106 / 53).
bool HeadlessHost::HorizontalPixelScroll(Point point, float delta, std::uint32_t modifiers) {
  PointerEvent fields;
  fields.modifiers = modifiers;
  fields.precise = 1;
  fields.horizontal_precise_delta = delta;
  // The notches carry the direction for handlers that look only at notches.
  fields.horizontal_wheel_notches = delta / 53.0f;
  return RouteWheel(point, fields);
}

bool HeadlessHost::PixelScroll(Point point, float horizontal_delta, float vertical_delta, std::uint32_t modifiers) {
  PointerEvent fields;
  fields.modifiers = modifiers;
  fields.precise = 1;
  fields.horizontal_precise_delta = horizontal_delta;
  fields.precise_delta = vertical_delta;
  return RouteWheel(point, fields);
}

bool HeadlessHost::VerticalPixelScroll(Point point, float delta, std::uint32_t modifiers) {
  PointerEvent fields;
  fields.modifiers = modifiers;
  fields.precise = 1;
  fields.precise_delta = delta;
  return RouteWheel(point, fields);
}

bool HeadlessHost::Zoom(Point point, float scale, std::uint32_t modifiers) {
  PointerEvent fields;
  fields.modifiers = modifiers;
  fields.zoom = 1;
  fields.zoom_scale = scale;
  // The centre is in the same coordinates as position, not in those of the element that receives
  // the event.
  fields.zoom_centre = point;
  return RouteWheel(point, fields);
}

// KeyDown and KeyUp both call this before routing the key. The pointer has not moved, so the last
// known points are sent again with the new modifiers; other keys do nothing here.
void HeadlessHost::ModifierKey(std::uint32_t virtual_key, std::uint32_t modifiers) {
  if (!IsModifierKey(virtual_key)) return;
  // The drop effect and a captured drag follow the new modifiers.
  if (drag_.Active) {
    drag_.ForgetElement(root_.get());
    drag_.Over(root_.get(), drag_.LastPoint, modifiers);
  }
  if (captured_) {
    auto hold = Hold(captured_);
    captured_->OnCapturedPointerTick(pointer_, modifiers);
  }
}

// Offers the key in turn to the focused element, its ancestors, the root, the context menu and Tab
// navigation, and stops at the first taker. A key that the focused element wants as a character
// skips the ancestors, root and menu, so typing does not set off their shortcuts.
bool HeadlessHost::KeyDown(std::uint32_t virtual_key, std::uint32_t modifiers, KeyRepeat repeat) {
  DropStaleTargets();
  if (!root_) return false;
  if (virtual_key == kKeyEscape) {
    if (drag_.Active) {
      CancelDragRoute();
      captured_ = nullptr;
      capture_button_ = 0;
      return true;
    }
    // Cancelling the capture uses up Escape only if the holder says so; otherwise the key goes on
    // as a normal one.
    if (captured_) {
      Element* holder = std::exchange(captured_, nullptr);
      capture_button_ = 0;
      auto hold = Hold(holder);
      if (holder->OnPointerCancel(PointerEvent{})) return true;
    }
  }
  ModifierKey(virtual_key, modifiers);
  const KeyEvent event{.virtual_key = virtual_key,
                       .character = 0,
                       .modifiers = modifiers,
                       .repeat = static_cast<std::uint8_t>(repeat == KeyRepeat::Yes ? 1 : 0)};
  // Computed once, before any handler runs. The focused element is fetched again for each later
  // step because a handler may move the focus.
  const bool wants_character = WantsCharacterForKey(FocusedElement(), event);
  // The root may claim an unmodified Space first (a default action).
  if (virtual_key == kKeySpace && modifiers == 0 && !wants_character) {
    // The local copy keeps the root alive if the handler replaces root_. An unclaimed Space
    // reaches the root again at the end of the chain.
    std::shared_ptr<Element> root = root_;
    if (root->OnKeyDown(event)) return true;
  }
  if (Element* focused = FocusedElement()) {
    auto hold = Hold(focused);
    if (focused->OnKeyDown(event)) return true;
  }
  if (!wants_character) {
    if (Element* focused = FocusedElement()) {
      auto hold = Hold(focused);
      const Element* root = root_.get();
      // The climb stops below the root, which is asked separately afterwards and so also gets keys
      // when nothing is focused.
      for (Element* e = focused->Parent(); e && e != root;) {
        auto hold_e = Hold(e);
        if (e->OnKeyDown(event)) return true;
        e = e->Parent();
      }
    }
    if (std::shared_ptr<Element> root = root_; root && root->OnKeyDown(event)) return true;
    // The modifiers must match exactly: Ctrl+Shift+F10 does not open a menu.
    const bool context_key = (virtual_key == kKeyF10 && modifiers == kModShift) ||
                             (virtual_key == kKeyApplications && modifiers == 0);
    if (context_key) {
      if (Element* focused = FocusedElement()) {
        auto hold = Hold(focused);
        const Point at = focused->ClickablePoint();
        if (BubbleUp(focused, [at](Element* e) { return e->OnContextMenu(at); })) return true;
      }
    }
  }
  // Tab comes last so that any handler asked before can claim it.
  if (virtual_key == kKeyTab && (modifiers & kModCtrl) == 0) return MoveFocus((modifiers & kModShift) != 0);
  return false;
}

// Only the focused element and the root are asked; the ancestors in between do not see releases.
bool HeadlessHost::KeyUp(std::uint32_t virtual_key, std::uint32_t modifiers) {
  DropStaleTargets();
  if (!root_) return false;
  ModifierKey(virtual_key, modifiers);
  const KeyEvent event{.virtual_key = virtual_key, .character = 0, .modifiers = modifiers, .repeat = 0};
  if (Element* focused = FocusedElement()) {
    auto hold = Hold(focused);
    if (focused->OnKeyUp(event)) return true;
  }
  if (WantsCharacterForKey(FocusedElement(), event)) return false;
  std::shared_ptr<Element> root = root_;
  return root && root->OnKeyUp(event);
}

bool HeadlessHost::Char(wchar_t character, std::uint32_t modifiers) {
  DropStaleTargets();
  if (!root_) return false;
  const KeyEvent event{.virtual_key = 0, .character = character, .modifiers = modifiers, .repeat = 0};
  if (Element* focused = FocusedElement()) {
    auto hold = Hold(focused);
    if (focused->OnChar(event)) return true;
    // A character the focused element wants but did not handle ends here and is not passed to the
    // root.
    if (WantsCharacterForKey(focused, event)) return false;
  }
  std::shared_ptr<Element> root = root_;
  return root && root->OnChar(event);
}

bool HeadlessHost::ContextMenuAt(Point point) {
  return BubbleUp(HitTestRoot(point), [point](Element* e) { return e->OnContextMenu(point); });
}

// An answer of 0 means no opinion, so the nearest element with a non-zero kind decides, and 1 is
// the fallback. During a capture the climb starts at the holder.
std::uint32_t HeadlessHost::CursorKindAt(Point point, std::uint32_t modifiers) {
  std::uint32_t kind = 0;
  BubbleUp(PointerTarget(point), [&](Element* e) {
    kind = e->QueryCursor(point, modifiers);
    return kind != 0;
  });
  return kind != 0 ? kind : 1;
}

std::uint32_t HeadlessHost::CursorAt(Point point, std::uint32_t modifiers) {
  if (!root_) return 1;
  return CursorKindAt(point, modifiers);
}

std::wstring HeadlessHost::TooltipTextAt(Point point) {
  if (!root_) return {};
  return Element::TooltipTextAt(root_.get(), PointerTarget(point), point).text;
}

std::int32_t HeadlessHost::TooltipOptionsAt(Point point) {
  if (!root_) return 0;
  return static_cast<std::int32_t>(Element::TooltipTextAt(root_.get(), PointerTarget(point), point).options);
}

}  // namespace vx::ui
