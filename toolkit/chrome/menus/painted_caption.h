// The caption band a window draws itself: window-menu, minimize, maximize or
// restore and close buttons painted by the chrome painter in force, the hot
// and pressed parts, clicks reported through a callback, and the buttons as
// accessibility items. The caption holds no window handle: the window maps
// its non-client messages onto PartAt, SetHotPart, PressPart and ReleasePart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/element/element.h"

namespace vx::ui {

enum class CaptionPart : std::uint8_t { None = 0, WindowMenu = 1, Minimize = 2, Maximize = 3, Restore = 4, Close = 5 };

class PaintedCaption : public Element {
 public:
  // Empty functions count as active, not maximized, untitled and deaf.
  struct Callbacks {
    std::function<bool()> IsActive;
    std::function<bool()> IsMaximized;
    std::function<std::wstring()> Title;
    std::function<void(CaptionPart)> OnPartActivated;
  };

  explicit PaintedCaption(Callbacks callbacks);
  ~PaintedCaption() override;

  // The caption layout of the arranged bounds with the theme's caption
  // height and button width and the painter's caption style.
  CaptionLayout ComputeLayout() const;
  // The part under a point in window DIPs (the space of the arranged bounds
  // and of the layout): close, then
  // maximize or restore, minimize and window menu; None elsewhere.
  CaptionPart PartAt(Point point) const;
  void SetHotPart(CaptionPart part);
  // Makes the part both hot and pressed.
  void PressPart(CaptionPart part);
  // Ends a press over `part` (None when the capture was lost): returns the
  // part to activate, which is the pressed one released over itself, else None.
  CaptionPart ReleasePart(CaptionPart part);
  CaptionPart GetPressedPart() const { return pressed_part_; }
  CaptionPart GetHotPart() const { return hot_part_; }

  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemInvokable(std::uint32_t index) override;
  void InvokeAccessibleItem(std::uint32_t index) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

 private:
  struct PartRecord {
    CaptionPart Kind = CaptionPart::None;
    Rect Bounds;
    std::wstring Name;
  };
  bool Maximized() const;
  std::vector<PartRecord> BuildPartRecords() const;

  Callbacks callbacks_;
  CaptionPart hot_part_ = CaptionPart::None;
  CaptionPart pressed_part_ = CaptionPart::None;
};

}  // namespace vx::ui
