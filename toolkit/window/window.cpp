// The window's element-facing services.
#include "toolkit/window/window.h"

#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

Window::Window() = default;

Window::~Window() {
  if (root_) root_->AttachToWindow(nullptr);
}

void Window::SetContent(std::shared_ptr<Element> content) {
  if (root_) {
    ForgetElementReferences(*root_);
    root_->AttachToWindow(nullptr);
  }
  root_ = std::move(content);
  if (root_) root_->AttachToWindow(this);
  drag_.ForgetElement(root_.get());
  RequestRedraw(root_.get());
}

void Window::RequestRedraw(Element*) {
  if (redraw_pending_) return;
  redraw_pending_ = true;
  ++client_invalidations_;
}

void Window::SetFocusedElement(Element* element) {
  // Only an enabled, focusable element of this window's tree can hold focus.
  if (element && (element->WindowOf() != this || !element->IsFocusable() || !element->IsEffectivelyEnabled()))
    element = nullptr;
  if (element == focused_) return;
  Element* previous = focused_;
  focused_ = element;
  if (previous) previous->SetFocused(false);
  if (element) element->SetFocused(true);
}

void Window::ForgetElementReferences(const Element& subtree_root) {
  auto forget = [&subtree_root](Element*& ref) {
    if (ref && subtree_root.IsAncestorOrSelf(ref)) ref = nullptr;
  };
  forget(focused_);
  forget(hovered_);
  forget(remembered_focus_);
  if (captured_ && subtree_root.IsAncestorOrSelf(captured_)) {
    captured_ = nullptr;
    capture_button_ = 0;
  }
  // The subtree is still linked to its parent here, so the drag target is
  // tested against the subtree itself; it is not told anything.
  if (drag_.Target && subtree_root.IsAncestorOrSelf(drag_.Target)) drag_.Target = nullptr;
}

void Window::SetCapture(Element* element, std::int32_t button) {
  captured_ = element;
  capture_button_ = element ? button : 0;
}

void Window::ShowPopupMenu(Point, std::vector<MenuItem>, std::function<void(int)> callback, std::uint8_t,
                           const Rect&) {
  // No native window here to run a menu session on: the callback is
  // released without being called.
  callback = nullptr;
}

namespace {

template <typename Apply>
void ForMenuId(std::vector<MenuItem>& items, std::int32_t id, const Apply& apply) {
  for (MenuItem& item : items) {
    if (item.id == id) apply(item);
    ForMenuId(item.children, id, apply);
  }
}

}  // namespace

void Window::SetMenuChecked(std::int32_t id, bool checked) {
  ForMenuId(menus_, id, [checked](MenuItem& item) { item.checked = checked; });
}

void Window::SetMenuEnabled(std::int32_t id, bool enabled) {
  ForMenuId(menus_, id, [enabled](MenuItem& item) { item.enabled = enabled; });
}

void Window::RaiseAccessibilityNotification(const std::wstring&) {
  // Without an automation root provider there is nobody to notify.
}

void Window::BeginElementDrag(DragPayload payload, ChipPainter chip) {
  payload.in_window = true;
  drag_.Begin(std::move(payload), std::move(chip), pointer_);
  RequestRedraw(nullptr);
}

Element* Window::HandleTab(bool backward) {
  Element* next = Element::FindNextFocusable(root_.get(), focused_, backward);
  focus_cues_visible_ = true;
  if (next) SetFocusedElement(next);
  return next;
}

void Window::Layout(Size client) {
  if (!root_) return;
  root_->Measure({client.width, client.width, client.height, client.height});
  root_->Arrange({0, 0, client.width, client.height});
  laid_out_client_ = client;
}

void Window::RunFrame(double elapsed_seconds, Size client) {
  MotionTarget::TickAll(elapsed_seconds);
  if (root_ && ((root_->DirtyFlags() & (kDirtyMeasure | kDirtyArrange)) || client.width != laid_out_client_.width ||
                client.height != laid_out_client_.height))
    Layout(client);
  Paint();
}

void Window::Paint() {
  if (root_) root_->PaintSubtree(renderer_);
  drag_.PaintChip(renderer_);
  FrameDone();
}

}  // namespace vx::ui
