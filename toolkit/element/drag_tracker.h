// In-window drag and drop: the tracker that routes a drag through the
// element drag slots and paints its chip, and the small shared routines for
// drags and rubber-band selections (threshold, edge auto-scroll, spanned rectangle).
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "toolkit/chrome/host_data.h"
#include "toolkit/element/element_links.h"

namespace vx::ui {

class Element;
class Renderer;

struct DropTargetResult {
  Element* element = nullptr;
  std::uint32_t effect = 0;
};

// Walks up from the element hit at the position: the current target is asked
// OnDragOver; any other element that accepts or answers an effect ends the
// search; the rest are told OnDragLeave.
DropTargetResult FindDropTarget(Element* root, Point position, const DragEvent& event, Element* current);

class DragTracker {
 public:
  bool Active = false;
  DragPayload Payload;
  ChipPainter Chip;
  Element* Target = nullptr;  // not owning
  Point LastPoint;
  std::uint32_t LastEffect = 0;

  void Begin(DragPayload payload, ChipPainter chip, Point start);
  // Routes a move; the effect of the target, 0 when idle or without target.
  std::uint32_t Over(Element* root, Point point, std::uint32_t modifiers);
  // Routes the drop and ends the drag; whether the target took it.
  bool Drop(Element* root, Point point, std::uint32_t modifiers);
  // Tells the target the drag left and ends the drag.
  void Cancel();
  void PaintChip(Renderer& renderer);
  // Keeps the target only when it is the root or lies under it.
  void ForgetElement(Element* root);
  // A different target: the old one is told OnDragLeave.
  void SetTarget(Element* element);

 private:
  void Route(Element* root, Point point, std::uint32_t modifiers);
  void End();
};

// (bx - ax)^2 + (by - ay)^2 > threshold^2.
bool IsBeyondDragThreshold(Point a, Point b, float threshold);
Rect RectFromPoints(Point a, Point b);
// Scroll distance for this step near the viewport edges (24-DIP band, up to
// 1200 DIPs per second); axes 1 horizontal, 2 vertical, 3 both.
Point DragAutoScrollVelocity(const Rect& viewport, Point pointer, double seconds, std::uint32_t axes);

}  // namespace vx::ui
