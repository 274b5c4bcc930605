// The window's element-facing services: the element tree it shows, its
// focused, hovered, captured and focus-to-restore element references,
// focus cues, redraw requests, the menu-bar states elements set, the
// in-window drag tracker, Tab handling, and the layout and paint passes it
// runs over its tree. The native window itself is not part of this object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/chrome/drag/drag_tracker.h"
#include "toolkit/element/element_links.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

class Element;

// A plain object, neither copied nor moved; used on its own thread only.
class Window final : public ElementWindowLink {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Installs the tree the window shows (null: none) and links it to the window.
  void SetContent(std::shared_ptr<Element> content);
  Element* Root() const { return root_.get(); }

  // ElementWindowLink.
  void RequestRedraw(Element* source) override;
  void SetFocusedElement(Element* element) override;
  Element* FocusedElement() const override { return focused_; }
  bool ShowsFocusCues() const override { return focus_cues_visible_; }
  void ForgetElementReferences(const Element& subtree_root) override;
  void ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                     std::uint8_t option, const Rect& exclusion) override;
  void SetMenuChecked(std::int32_t id, bool checked) override;
  void SetMenuEnabled(std::int32_t id, bool enabled) override;
  void RaiseAccessibilityNotification(const std::wstring& text) override;
  void BeginElementDrag(DragPayload payload, ChipPainter chip) override;
  Renderer* WindowRenderer() override { return &renderer_; }

  // Redraw requests: the client area is invalidated only when no repaint is
  // pending; a finished frame clears the pending mark.
  bool IsRedrawPending() const { return redraw_pending_; }
  std::uint64_t ClientInvalidations() const { return client_invalidations_; }
  void FrameDone() { redraw_pending_ = false; }

  // Element references kept by pointer input and activation.
  Element* HoveredElement() const { return hovered_; }
  void SetHoveredElement(Element* element) { hovered_ = element; }
  Element* CapturedElement() const { return captured_; }
  std::int32_t CaptureButton() const { return capture_button_; }
  void SetCapture(Element* element, std::int32_t button);
  Element* RememberedFocus() const { return remembered_focus_; }
  void SetRememberedFocus(Element* element) { remembered_focus_ = element; }
  void SetShowsFocusCues(bool visible) { focus_cues_visible_ = visible; }
  // The last pointer position in window DIPs (where element drags start).
  void SetPointerPosition(Point position) { pointer_ = position; }

  // The menu bar's menus, whose check and enable states elements set.
  void SetMenus(std::vector<MenuItem> menus) { menus_ = std::move(menus); }
  const std::vector<MenuItem>& Menus() const { return menus_; }

  DragTracker& Drag() { return drag_; }

  // Tab (backward with Shift): focus cues on, focus moves to the next Tab
  // stop of the current focus scope. Returns the element focused, or null.
  Element* HandleTab(bool backward);
  // Measures the root with the client size as minimum and maximum, arranges
  // it at 0, 0 with that size.
  void Layout(Size client);
  // Paints the tree, then the drag chip.
  void Paint();
  // One frame: ticks the thread's animations by the elapsed seconds, lays the
  // tree out when it asks for measure or arrange or the client size changed,
  // then paints.
  void RunFrame(double elapsed_seconds, Size client);

 private:
  Renderer renderer_;
  std::shared_ptr<Element> root_;
  DragTracker drag_;
  Element* hovered_ = nullptr;
  Element* captured_ = nullptr;
  std::int32_t capture_button_ = 0;
  Element* focused_ = nullptr;
  Element* remembered_focus_ = nullptr;
  bool focus_cues_visible_ = true;
  bool redraw_pending_ = false;
  std::uint64_t client_invalidations_ = 0;
  Point pointer_;
  Size laid_out_client_{-1, -1};
  std::vector<MenuItem> menus_;
};

}  // namespace vx::ui
