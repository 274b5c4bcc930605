// Requests an element makes of its window or, without one, of the nearest
// headless host: menus, menu states, announcements, drags, the renderer, and
// the tooltip text composed from help texts and disabled reasons.
#include "toolkit/element/element.h"

namespace vx::ui {

// Hands an element's request to one receiver: window_ when set, otherwise the first host_ that
// SubstituteHost meets walking up parent_ from the element itself. True means only that a receiver
// took the request; false means that there was none, or that an empty text or payload was refused
// first. The tooltip methods stand apart: they take a root and a fallback element and read text
// from the tree, without asking a window or host.
ElementHostLink* Element::SubstituteHost() {
  for (Element* e = this; e; e = e->parent_)
    if (e->host_) return e->host_;
  return nullptr;
}

bool Element::ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                            std::uint8_t option, const Rect& exclusion) {
  if (window_) {
    // The window drops the callback uncalled when it has no native window or gets no items, yet
    // the result is still true, so callers must not wait for the callback.
    window_->ShowPopupMenu(anchor, std::move(items), std::move(callback), option, exclusion);
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->ShowPopupMenu(anchor, std::move(items), std::move(callback), option, exclusion);
    return true;
  }
  return false;  // the items and the callback die with the arguments
}

bool Element::ShowContextMenu(Point anchor, const std::vector<std::pair<std::int32_t, std::wstring>>& entries,
                              std::function<void(int)> callback) {
  std::vector<MenuItem> items;
  items.reserve(entries.size());
  for (const auto& [id, label] : entries) {
    MenuItem item;
    item.id = id;
    item.text = label;
    items.push_back(std::move(item));
  }
  return ShowPopupMenu(anchor, std::move(items), std::move(callback), 0, Rect{});
}

bool Element::SetMenuChecked(std::int32_t id, bool checked) {
  if (window_) {
    window_->SetMenuChecked(id, checked);
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->SetMenuChecked(id, checked);
    return true;
  }
  return false;
}

bool Element::SetMenuEnabled(std::int32_t id, bool enabled) {
  if (window_) {
    window_->SetMenuEnabled(id, enabled);
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->SetMenuEnabled(id, enabled);
    return true;
  }
  return false;
}

bool Element::Announce(std::wstring text) {
  if (text.empty()) return false;
  if (window_) {
    window_->RaiseAccessibilityNotification(text);
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->Announce(std::move(text));
    return true;
  }
  return false;
}

bool Element::BeginDrag(DragPayload payload, ChipPainter chip) {
  if (payload.IsEmpty()) return false;
  if (window_) {
    window_->BeginElementDrag(std::move(payload), std::move(chip));
    return true;
  }
  if (ElementHostLink* host = SubstituteHost()) {
    host->BeginDrag(std::move(payload), std::move(chip));
    return true;
  }
  return false;
}

Renderer* Element::RendererOf() {
  if (window_) return window_->WindowRenderer();
  if (ElementHostLink* host = SubstituteHost()) return host->HostRenderer();
  return nullptr;
}

namespace {

// The first help text found walking up from the element.
bool HelpTextUpFrom(Element* e, Point p, TooltipText& out) {
  for (; e; e = e->Parent()) {
    std::wstring_view text = e->HelpText(p);
    if (!text.empty()) {
      // The view is copied so that the result owns its text.
      out = {std::wstring(text), e->HelpTextOptions(p)};
      return true;
    }
  }
  return false;
}

}  // namespace

TooltipText Element::TooltipTextAt(Element* root, Element* fallback, Point p) {
  TooltipText out;
  Element* e = root ? root->FindElementAt(p) : nullptr;
  for (Element* w = e; w; w = w->parent_) {
    // An enabled element without a parent ends the search, which also guarantees a non-null
    // parent_ for the call on the next line.
    if (w->enabled_ && !w->parent_) break;
    if (w->enabled_ && w->parent_->IsEffectivelyEnabled()) continue;
    // Reached when the element is disabled itself or its parent is not effectively enabled. The
    // nearest non-empty reason wins over help texts: for an enabled button without a reason in a
    // disabled panel that has one, the panel's reason is returned.
    if (!w->disabled_reason_.empty()) return {w->disabled_reason_, 0};
  }
  if (e && HelpTextUpFrom(e, p, out)) return out;
  if (HelpTextUpFrom(fallback, p, out)) return out;
  return {};
}

std::wstring Element::TooltipStringAt(Element* root, Element* fallback, Point p) {
  return TooltipTextAt(root, fallback, p).text;
}

}  // namespace vx::ui
