// Focus, hover and enabled state of an element, its focus requests to the
// window or headless host, and the Tab order through focus scopes.
#include <algorithm>

#include "toolkit/element/element.h"

namespace vx::ui {

// Changes an element's focus, hover and enabled flags, sends focus requests to the window link or
// else to the host from SubstituteHost, and works out the Tab order. The flag setters ignore an
// unchanged value and store the new one before calling the hook, so the hook already sees the new
// state. Focus leaves has_focus_ alone and only asks the window or host. FindNextFocusable picks a
// scope, has CollectFocusable list its tab stops in child order, and steps through them with
// wrap-around.
void Element::SetFocused(bool focused) {
  if (has_focus_ == focused) return;
  has_focus_ = focused;
  if (focused)
    OnGotFocus();
  else
    OnLostFocus();
  Invalidate(kDirtyPaint);
}

void Element::SetHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  OnHoverChanged();
  Invalidate(kDirtyPaint);
}

void Element::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  OnEnabledChanged();
  Invalidate(kDirtyPaint);
}

void Element::SetEnabled(bool enabled, std::wstring reason) {
  // Stored ahead of the setter's unchanged-value check, so disabling an already disabled element
  // still replaces its reason, without a hook call or repaint.
  disabled_reason_ = enabled ? std::wstring() : std::move(reason);
  SetEnabled(enabled);
}

bool Element::Focus() {
  if (window_) {
    window_->SetFocusedElement(this);
    // Read back because the window decides who gets focus; a true result means it really is here.
    return window_->FocusedElement() == this;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->SetFocusedElement(this);
    return host->FocusedElement() == this;
  }
  return false;
}

bool Element::ReleaseFocus() {
  if (window_) {
    if (window_->FocusedElement() != this) return false;
    window_->SetFocusedElement(nullptr);
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    if (host->FocusedElement() != this) return false;
    host->SetFocusedElement(nullptr);
    return true;
  }
  return false;
}

Element* Element::FocusedElement() {
  if (window_) return window_->FocusedElement();
  if (ElementHostLink* host = SubstituteHost()) return host->FocusedElement();
  return nullptr;
}

bool Element::HasFocus() { return FocusedElement() == this; }

bool Element::IsFocusVisible() { return has_focus_ && (!window_ || window_->ShowsFocusCues()); }

void Element::CollectFocusableFrom(Element* e, Element* root, std::vector<Element*>& list) {
  if (!e || !e->visible_ || !e->enabled_) return;
  if (e->parent_ && !e->parent_->IsEffectivelyEnabled()) return;
  if (e != root) {
    // An element without area is no stop itself, but its children are still visited.
    if (e->bounds_.width > 0 && e->bounds_.height > 0 && e->IsTabStop()) list.push_back(e);
    if (e->focus_scope_) return;  // its inside has its own order
  }
  for (auto& c : e->children_) CollectFocusableFrom(c.get(), root, list);
}

void Element::CollectFocusable(Element* root, std::vector<Element*>& list) {
  if (!root) return;
  for (auto& c : root->children_) CollectFocusableFrom(c.get(), root, list);
}

Element* Element::FindFocusScope(Element* e) {
  if (!e || !e->visible_) return nullptr;
  // Later children paint on top, so the search runs backwards and tries descendants before the
  // element: the innermost scope of the topmost branch wins.
  for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it)
    if (Element* scope = FindFocusScope(it->get())) return scope;
  return e->focus_scope_ ? e : nullptr;
}

Element* Element::FindNextFocusable(Element* from, Element* current, bool backward) {
  if (!from) return nullptr;
  Element* scope = nullptr;
  for (Element* e = current; e; e = e->parent_)
    if (e->focus_scope_) {
      scope = e;
      break;
    }
  if (!scope) {
    scope = from;
    if (from->visible_)
      for (auto& c : from->children_)
        if (Element* s = FindFocusScope(c.get())) scope = s;
  }
  std::vector<Element*> list;
  if (scope->visible_ && scope->enabled_ && (!scope->parent_ || scope->parent_->IsEffectivelyEnabled()))
    CollectFocusable(scope, list);
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), current);
  if (!backward) {
    // A current that is not in the list, null included, enters at the front, or at the back when
    // going backward. With stops A, B, C, forward from C gives A and backward from A gives C.
    if (it == list.end() || it + 1 == list.end()) return list.front();
    return *(it + 1);
  }
  if (it == list.end() || it == list.begin()) return list.back();
  return *(it - 1);
}

}  // namespace vx::ui
