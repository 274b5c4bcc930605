// A window link for tests: does nothing but count the frames asked of it
// (a redraw for no element; an element's own repaints are not counted).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/element/element.h"
#include "toolkit/element/element_links.h"

namespace vx::ui::testing {

class FrameCountingWindow final : public ElementWindowLink {
 public:
  void RequestRedraw(Element* source) override { frames += source == nullptr ? 1 : 0; }
  void SetFocusedElement(Element*) override {}
  Element* FocusedElement() const override { return nullptr; }
  bool ShowsFocusCues() const override { return false; }
  void ForgetElementReferences(const Element&) override {}
  void ShowPopupMenu(Point, std::vector<MenuItem>, std::function<void(int)>, std::uint8_t, const Rect&) override {}
  void SetMenuChecked(std::int32_t, bool) override {}
  void SetMenuEnabled(std::int32_t, bool) override {}
  int RunMenuBarMenu(MenuBar&, int, bool) override { return 0; }
  void TakePointerCapture() override {}
  bool ContainsElement(const Element*) const override { return false; }
  void RaiseAccessibilityNotification(const std::wstring&) override {}
  void BeginElementDrag(DragPayload, ChipPainter) override {}
  Renderer* WindowRenderer() override { return nullptr; }

  int frames = 0;
};

}  // namespace vx::ui::testing
