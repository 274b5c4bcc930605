// The splitter's pane layout, bar dragging, cursor and bar painting.
#include "toolkit/element/panels/splitter.h"

#include <algorithm>
#include <cmath>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Divides its area between two panes by a ratio, with a draggable bar between them. OnArrange
// turns the ratio into pane slots and the bar rectangle, which hit testing, the cursor and
// painting then read, so those follow the latest arrange. A drag goes the other way: it turns the
// pointer position into a ratio and asks for a new arrange. Release and cancel both finish in
// EndDrag. A single pane gets the whole area.
constexpr float kMinimumRatio = 0.05f;
constexpr float kMaximumRatio = 0.95f;
constexpr std::uint32_t kPrimaryButton = 1;

// Turns 0.99 into 0.95 and -1 into 0.05. NaN would pass through both comparisons, so callers must
// reject it first.
float ClampRatio(float ratio) { return std::max(std::min(ratio, kMaximumRatio), kMinimumRatio); }

void PlacePane(Element& pane, const Rect& slot) {
  pane.Measure({slot.width, slot.width, slot.height, slot.height});
  pane.Arrange(slot);
}

}  // namespace

Splitter::Splitter(std::uint32_t orientation) : orientation_(orientation) {}

Splitter::~Splitter() = default;

// Adding both again keeps the first pane ahead of the second whichever was set first. The two
// members keep the panes alive while the child list is empty.
void Splitter::RebuildChildren() {
  ClearChildren();
  if (first_) AddChild(first_);
  if (second_) AddChild(second_);
}

void Splitter::SetFirst(std::shared_ptr<Element> pane) {
  if (pane == first_) return;
  first_ = std::move(pane);
  RebuildChildren();
}

void Splitter::SetSecond(std::shared_ptr<Element> pane) {
  if (pane == second_) return;
  second_ = std::move(pane);
  RebuildChildren();
}

void Splitter::SetRatio(float ratio) {
  if (std::isnan(ratio)) return;
  ratio_ = ClampRatio(ratio);
  Invalidate(kDirtyArrange);
}

Size Splitter::OnMeasure(const SizeConstraints& c) {
  return {c.max_width < kUnboundedLength ? c.max_width : 400, c.max_height < kUnboundedLength ? c.max_height : 300};
}

void Splitter::OnArrange(const Rect& r) {
  if (!first_ || !second_) {
    // Clears the bar's former place, which would otherwise still answer pointer hits.
    bar_rect_ = {};
    if (first_) PlacePane(*first_, r);
    if (second_) PlacePane(*second_, r);
    return;
  }
  const float bar = bar_thickness;
  if (SideBySide()) {
    // With a width of 600, ratio 0.5, a bar of 6 and a minimum of 80, p is 297 and the second pane
    // gets the 297 after the bar. The first pane's minimum is applied last and wins when space is
    // short: in a width of 100, p is 80 and the second pane gets 14.
    float p = std::max(minimum_pane_size, std::min(r.width * ratio_ - bar * 0.5f, r.width - minimum_pane_size - bar));
    bar_rect_ = {r.x + p, r.y, bar, r.height};
    PlacePane(*first_, {r.x, r.y, p, r.height});
    float s = r.x + p + bar;
    PlacePane(*second_, {s, r.y, r.x + r.width - s, r.height});
  } else {
    float p =
        std::max(minimum_pane_size, std::min(r.height * ratio_ - bar * 0.5f, r.height - minimum_pane_size - bar));
    bar_rect_ = {r.x, r.y + p, r.width, bar};
    PlacePane(*first_, {r.x, r.y, r.width, p});
    float t = r.y + p + bar;
    PlacePane(*second_, {r.x, t, r.width, r.y + r.height - t});
  }
}

bool Splitter::OnPointerDown(const PointerEvent& e) {
  if (e.button != kPrimaryButton || !bar_rect_.Contains(e.position)) return false;
  dragging_ = true;
  SetPressed(true);
  Invalidate(kDirtyPaint);
  return true;
}

bool Splitter::OnPointerMove(const PointerEvent& e) {
  if (!dragging_) return false;
  Rect b = ContentBounds();
  float extent = SideBySide() ? b.width : b.height;
  // No extent to divide: the ratio stays as it is.
  if (!(extent > 0)) return true;
  // The ratio comes from the pointer itself, not from where the bar was grabbed, so the bar
  // centres on the pointer within its limits. Bounds starting at 20 with a width of 400 and a
  // pointer at 120 give 100 / 400 = 0.25.
  float along = SideBySide() ? e.position.x - b.x : e.position.y - b.y;
  float ratio = along / extent;
  if (std::isnan(ratio)) return true;
  ratio_ = ClampRatio(ratio);
  Invalidate(kDirtyArrange);
  return true;
}

// Answers false when no drag is running, so an unrelated release or cancel is not reported as
// handled.
bool Splitter::EndDrag() {
  if (!dragging_) return false;
  dragging_ = false;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  return true;
}

// The button is tested first, so releasing another button leaves the drag running.
bool Splitter::OnPointerUp(const PointerEvent& e) { return e.button == kPrimaryButton && EndDrag(); }

bool Splitter::OnPointerCancel(const PointerEvent&) { return EndDrag(); }

std::uint32_t Splitter::CursorAt(Point point, std::uint32_t) {
  // During a drag the resize cursor stays even when the pointer runs ahead of a bar held back by
  // its limits.
  if (dragging_ || bar_rect_.Contains(point)) return SideBySide() ? kCursorResizeLeftRight : kCursorResizeUpDown;
  return kCursorArrow;
}

void Splitter::OnPaintOverlay(Renderer& renderer) {
  // Matches the condition in OnArrange: a bar exists only between two panes.
  if (!first_ || !second_) return;
  const Theme& theme = CurrentTheme();
  CurrentChromePainter().Paint(renderer, ChromeElement::Separator,
                               {.Bounds = bar_rect_,
                                .State = dragging_ ? kChromePressed : std::uint16_t{0},
                                .Direction = static_cast<std::uint8_t>(SideBySide() ? 2 : 1),
                                .Fill = dragging_ ? theme.Accent : theme.Separator,
                                .Stroke = Color{}});
}

}  // namespace vx::ui
