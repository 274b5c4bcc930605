// The drag tracker and the shared drag routines.
#include "toolkit/element/drag_tracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/element/element.h"

namespace vx::ui {

DropTargetResult FindDropTarget(Element* root, Point position, const DragEvent& event, Element* current) {
  if (!root) return {};
  for (Element* e = root->HitTest(position); e; e = e->Parent()) {
    // The current target keeps the drag even when it answers 0, and is not asked CanAcceptDrop
    // again. An ancestor is therefore not tried while the walk reaches the target first.
    if (e == current) return {e, e->OnDragOver(event)};
    bool accepts = e->CanAcceptDrop(event);
    std::uint32_t effect = e->OnDragOver(event);
    if (accepts || effect != 0) return {e, effect};
    // This element has just been asked OnDragOver, so it is told to drop any feedback it began to
    // show.
    e->OnDragLeave();
  }
  return {};
}

void DragTracker::Begin(DragPayload payload, ChipPainter chip, Point start) {
  Payload = std::move(payload);
  Chip = std::move(chip);
  Active = true;
  Target = nullptr;
  // Gives PaintChip a position before the first move arrives.
  LastPoint = start;
  LastEffect = 0;
}

void DragTracker::SetTarget(Element* element) {
  if (element == Target) return;
  if (Target) Target->OnDragLeave();
  Target = element;
}

void DragTracker::Route(Element* root, Point point, std::uint32_t modifiers) {
  LastPoint = point;
  // The event only points at Payload, so it must not be used after End has reset it.
  DragEvent event{point, &Payload, modifiers};
  DropTargetResult found = FindDropTarget(root, point, event, Target);
  SetTarget(found.element);
  LastEffect = found.effect;
}

std::uint32_t DragTracker::Over(Element* root, Point point, std::uint32_t modifiers) {
  if (!Active) return 0;
  Route(root, point, modifiers);
  return LastEffect;
}

bool DragTracker::Drop(Element* root, Point point, std::uint32_t modifiers) {
  if (!Active) return false;
  // Routed once more, so the drop goes to the element under the release point and not to that of
  // the last move.
  Route(root, point, modifiers);
  if (!Target) {
    End();
    return false;
  }
  DragEvent event{point, &Payload, modifiers};
  // The answer is kept in a local and End runs afterwards, because the target still reads the
  // payload through the event.
  bool taken = Target->OnDrop(event);
  Target->OnDragLeave();
  Target = nullptr;
  End();
  return taken;
}

void DragTracker::Cancel() {
  if (Target) Target->OnDragLeave();
  End();
}

// Tells the target nothing; callers that have one send OnDragLeave first.
void DragTracker::End() {
  Active = false;
  Payload = DragPayload{};
  Chip = nullptr;
  Target = nullptr;
  LastEffect = 0;
}

void DragTracker::PaintChip(Renderer& renderer) {
  if (Active && Chip) Chip(renderer, LastPoint);
}

void DragTracker::ForgetElement(Element* root) {
  if (!Target || !root) return;
  // Searched downward from the root, comparing addresses only: a target
  // that left the tree may already be destroyed, so its parents are not read.
  std::vector<const Element*> stack{root};
  while (!stack.empty()) {
    const Element* e = stack.back();
    stack.pop_back();
    if (e == Target) return;
    for (const auto& child : e->Children())
      if (child) stack.push_back(child.get());
  }
  // Cleared without OnDragLeave, since the target may no longer exist.
  Target = nullptr;
}

bool IsBeyondDragThreshold(Point a, Point b, float threshold) {
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  // Comparing squares saves the root. With threshold 4, a move of (3, 3) gives 18 against 16 and
  // counts; (4, 0) gives exactly 16 and does not.
  return dx * dx + dy * dy > threshold * threshold;
}

Rect RectFromPoints(Point a, Point b) {
  // Works for any drag direction: (10, 8) to (4, 20) gives x 4, y 8, width 6, height 12.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

namespace {

constexpr float kEdgeBand = 24;

// Runs from -1 at the low edge through 0 to 1 at the high edge: with lo 0, p 6 gives -(24 - 6) /
// 24 = -0.75. The clamp holds pointers outside the viewport at full strength, and where the bands
// overlap the low edge wins.
float EdgeFactor(float lo, float hi, float p) {
  if (p < lo + kEdgeBand) return -std::clamp((lo + kEdgeBand - p) / kEdgeBand, 0.0f, 1.0f);
  if (p > hi - kEdgeBand) return std::clamp((p - (hi - kEdgeBand)) / kEdgeBand, 0.0f, 1.0f);
  return 0;
}

}  // namespace

Point DragAutoScrollVelocity(const Rect& viewport, Point pointer, double seconds, std::uint32_t axes) {
  if (axes == 0 || viewport.width <= 0 || viewport.height <= 0 || seconds <= 0) return {};
  if (axes > 3) return {};
  // A long frame counts as at most 0.05 seconds, so a stall does not make the view jump.
  float t = static_cast<float>(std::min(seconds, 0.05));
  Point out;
  if (axes & 1) {
    float e = EdgeFactor(viewport.x, viewport.x + viewport.width, pointer.x);
    // The factor is squared but keeps its sign, so scrolling starts gently: -0.5 for a full 0.05
    // second step gives -0.25 x 1200 x 0.05 = -15.
    out.x = std::fabs(e) * e * 1200 * t;
  }
  if (axes & 2) {
    float e = EdgeFactor(viewport.y, viewport.y + viewport.height, pointer.y);
    out.y = std::fabs(e) * e * 1200 * t;
  }
  return out;
}

}  // namespace vx::ui
