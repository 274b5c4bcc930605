// What an element asks of the window that shows its tree, and of the
// headless host of a tree shown without a window. Both are narrow interfaces
// here so that the element code does not depend on the window or the host;
// the window and the host implement them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "toolkit/chrome/host_data.h"

namespace vx::ui {

class Element;
class MenuBar;
class Renderer;

// The window's element-facing services. Element references the window keeps
// are plain pointers that the tree clears through ForgetElementReferences.
class ElementWindowLink {
 public:
  // Marks the window for a repaint (the element that changed, or null).
  virtual void RequestRedraw(Element* source) = 0;
  // Makes the element the focused one, refusing null, foreign, disabled and
  // unfocusable elements (which leave no element focused).
  virtual void SetFocusedElement(Element* element) = 0;
  virtual Element* FocusedElement() const = 0;
  virtual bool ShowsFocusCues() const = 0;
  // Clears every reference (focused, hovered, captured with its capture data,
  // focus to restore) to the element or any of its descendants.
  virtual void ForgetElementReferences(const Element& subtree_root) = 0;
  // Shows a popup menu session; releases the callback without calling it
  // when there is no native window or no item.
  virtual void ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                             std::uint8_t option, const Rect& exclusion) = 0;
  virtual void SetMenuChecked(std::int32_t id, bool checked) = 0;
  virtual void SetMenuEnabled(std::int32_t id, bool enabled) = 0;
  // Runs a menu bar's drop-down for one title in a modal menu session and
  // returns the chosen command id (0 for none).
  virtual int RunMenuBarMenu(MenuBar& bar, int index, bool pointer_pressed) = 0;
  // Takes the native pointer capture for the window again (a nested menu
  // session released it); nothing while the native window is not valid.
  virtual void TakePointerCapture() = 0;
  // Whether the element is the window's root or below it.
  virtual bool ContainsElement(const Element* element) const = 0;
  // Raises an accessibility notification with a non-empty text.
  virtual void RaiseAccessibilityNotification(const std::wstring& text) = 0;
  // Starts an in-window drag at the current cursor position.
  virtual void BeginElementDrag(DragPayload payload, ChipPainter chip) = 0;
  virtual Renderer* WindowRenderer() = 0;

 protected:
  ~ElementWindowLink() = default;
};

// The services of a host that shows a tree without a window; it records
// what it is asked.
class ElementHostLink {
 public:
  virtual void RequestRepaint() = 0;
  // Focuses the element (null: none); the host refuses what it cannot focus.
  virtual void SetFocusedElement(Element* element) = 0;
  virtual Element* FocusedElement() const = 0;
  virtual void ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                             std::uint8_t option, const Rect& exclusion) = 0;
  virtual void SetMenuChecked(std::int32_t id, bool checked) = 0;
  virtual void SetMenuEnabled(std::int32_t id, bool enabled) = 0;
  virtual void Announce(std::wstring text) = 0;
  virtual void BeginDrag(DragPayload payload, ChipPainter chip) = 0;
  // The host's renderer (the host is a renderer).
  virtual Renderer* HostRenderer() = 0;

 protected:
  ~ElementHostLink() = default;
};

}  // namespace vx::ui
