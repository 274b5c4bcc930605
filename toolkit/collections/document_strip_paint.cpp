// The open-documents strip's geometry and look: fitting the tabs into the
// strip (pinned tabs first, a scroll offset, an overflow button, the rule
// that keeps the playing or active tab in view), the per-frame step of the
// open and close width animations, and painting.
#include <algorithm>
#include <vector>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {


constexpr const char* kStopIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"2\"/></svg>";
constexpr const char* kCloseIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/></svg>";
constexpr const char* kOverflowIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"m6 9 6 6 6-6\"/></svg>";

// The rectangle shrunk to a centred square of `side` (never grown).
Rect CentredSquare(const Rect& r, float side) {
  // Clamping at zero leaves a side that is already short enough unchanged. For a width of 20 and a
  // side of 13, dx is 3.5 and the result is 13 wide.
  const float dx = std::max((r.width - side) * 0.5f, 0.0f);
  const float dy = std::max((r.height - side) * 0.5f, 0.0f);
  return {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
}

void PaintPressedBackground(Renderer& renderer, const Rect& rect) {
  ChromeElementArgs args;
  args.Bounds = rect;
  args.State = 2;
  args.Fill = ThemeColorNumber(theme_number::kSelectionBackground);
  args.Radius = ThemeMetricNumber(theme_number::kRadiusSmall);
  CurrentChromePainter().Paint(renderer, ChromeElement::Card, args);
}

}  // namespace

float DocumentStrip::OverflowButtonWidth() { return Dip(28); }

// While a document has an entry in tabWidths its animated width is used; without one the tab takes
// its natural width.
float DocumentStrip::DisplayedTabWidth(std::uint64_t id, float natural) const {
  const auto it = tabWidths.find(id);
  return it == tabWidths.end() ? natural : it->second.current;
}

Size DocumentStrip::OnMeasure(const SizeConstraints& constraints) {
  // The strip asks for all the width on offer. An unbounded width cannot be requested, so a fixed
  // one stands in for it.
  const Size preferred{constraints.max_width < kUnbounded ? constraints.max_width : Dip(200),
                       2 * ThemeMetricNumber(theme_number::kSpacing3) + ThemeMetricNumber(theme_number::kFontSize)};
  return constraints.Clamp(preferred);
}

void DocumentStrip::OnArrange(const Rect&) { LayoutTabs(); }

// Rebuilds the slots from the documents, so pointers and references into tabSlots do not survive a
// call. With no width or no documents the slots stay empty, and the hit tests and queries then
// find nothing.
void DocumentStrip::LayoutTabs() {
  tabSlots.clear();
  overflowBounds = {};
  overflowVisible = false;
  const Rect c = ContentBounds();
  const std::size_t n = documents.size();
  if (c.width <= 0 || n == 0) return;

  const std::size_t p = PinnedCount();
  std::vector<float> natural(n);
  float pinned_width = 0;
  float rest_width = 0;
  for (std::size_t i = 0; i < n; ++i) {
    natural[i] = TabWidth(documents[i]);
    (i < p ? pinned_width : rest_width) += natural[i];
  }
  float available = std::max(c.width - pinned_width, 0.0f);
  // Overflow is decided from the natural widths, not the animated ones, so the button does not
  // come and go while a tab grows or shrinks.
  const bool overflow = rest_width > available && n > p;
  // The button takes its room from the normal tabs; the pinned ones keep their full width.
  if (overflow) available = std::max(available - OverflowButtonWidth(), 0.0f);
  if (scrollOffset > n - p) scrollOffset = 0;

  int keep = ActiveDocumentIndex();
  const int playing = PlayingDocumentIndex();
  // A playing normal tab takes precedence over the active one as the tab to keep in view. A pinned
  // one does not, since pinned tabs are never scrolled out.
  if (playing >= 0 && static_cast<std::size_t>(playing) >= p) keep = playing;
  const bool keeps_normal_tab = keep >= 0 && static_cast<std::size_t>(keep) >= p;
  // When the kept tab lies left of the window, the window moves back to start with it.
  if (keeps_normal_tab && keep - p < scrollOffset) scrollOffset = keep - p;

  std::size_t fit = 0;
  float sum = 0;
  // Counts how many tabs fit from the offset onwards. With 250 available and widths of 100, 120
  // and 90 the sums are 100, 220 and 310, so fit is 2. The j > 0 test lets the first tab through
  // even when it alone is too wide.
  for (std::size_t j = 0; p + scrollOffset + j < n; ++j) {
    const std::size_t i = p + scrollOffset + j;
    sum += DisplayedTabWidth(documents[i].id, natural[i]);
    if (j > 0 && sum > available) break;
    fit = j + 1;
  }
  if (overflow && fit == 0 && p < n) fit = 1;
  // When the kept tab lies right of the window, the window moves just far enough to end with it.
  // With p = 1, keep = 6, fit = 3 and offset 0, the new offset is 5 - 3 + 1 = 3, which shows
  // indices 4 to 6.
  if (keeps_normal_tab && fit > 0 && keep - p >= scrollOffset + fit) scrollOffset = keep - p - fit + 1;

  tabSlots.resize(n);
  float x = c.x;
  const float b = ButtonSize();
  for (std::size_t i = 0; i < n; ++i) {
    TabSlot& slot = tabSlots[i];
    slot.index = i;
    // Without overflow no tab is hidden, whatever scrollOffset holds. Hidden slots stay in the
    // vector with empty bounds, so there is one slot for each document, and they do not advance x.
    if (i >= p && overflow && (i - p < scrollOffset || i - p >= scrollOffset + fit)) {
      slot.hidden = true;
      continue;
    }
    const float w = DisplayedTabWidth(documents[i].id, natural[i]);
    slot.bounds = {x, c.y, w, c.height};
    // Pinned tabs get no close rectangle even when their document is closable.
    if (i >= p && documents[i].closable) slot.closeBounds = {x + w - b, c.y + (c.height - b) * 0.5f, b, b};
    x += w;
  }
  const float xs = ThemeMetricNumber(theme_number::kSpacing1);
  // The stop button sits at the tab's left edge, and pinned tabs get one too.
  for (TabSlot& slot : tabSlots) {
    if (slot.hidden || !documents[slot.index].playing) continue;
    const Rect& t = slot.bounds;
    slot.stopBounds = {t.x + xs, t.y + (t.height - b) * 0.5f, b, b};
  }
  if (overflow) {
    overflowVisible = true;
    overflowBounds = {c.x + c.width - OverflowButtonWidth(), c.y, OverflowButtonWidth(), c.height};
  }
}

int DocumentStrip::TabAtPoint(Point point) const {
  for (const TabSlot& slot : tabSlots)
    if (!slot.hidden && slot.bounds.Contains(point)) return static_cast<int>(slot.index);
  return -1;
}

// Null covers an unknown id, a hidden tab and a strip that has not been laid out. The pointer is
// good only until the next LayoutTabs.
const DocumentStrip::TabSlot* DocumentStrip::VisibleSlotOf(std::uint64_t id) const {
  const int i = IndexOfDocument(id);
  if (i < 0) return nullptr;
  for (const TabSlot& slot : tabSlots)
    if (slot.index == static_cast<std::uint64_t>(i)) return slot.hidden ? nullptr : &slot;
  return nullptr;
}

Rect DocumentStrip::TabBounds(std::uint64_t id) const {
  const TabSlot* slot = VisibleSlotOf(id);
  return slot ? slot->bounds : Rect{};
}

Rect DocumentStrip::CloseButtonBounds(std::uint64_t id) const {
  const TabSlot* slot = VisibleSlotOf(id);
  return slot ? slot->closeBounds : Rect{};
}

Rect DocumentStrip::StopButtonBounds(std::uint64_t id) const {
  const TabSlot* slot = VisibleSlotOf(id);
  return slot ? slot->stopBounds : Rect{};
}

// Unknown ids and tabs without a slot count as not hidden, so false does not prove that the tab is
// on screen.
bool DocumentStrip::IsTabHidden(std::uint64_t id) const {
  const int i = IndexOfDocument(id);
  if (i < 0) return false;
  for (const TabSlot& slot : tabSlots)
    if (slot.index == static_cast<std::uint64_t>(i)) return slot.hidden;
  return false;
}

bool DocumentStrip::Tick(double seconds) {
  bool running = false;
  bool changed = false;
  for (auto& [id, width] : tabWidths) {
    const float before = width.current;
    // Step must stand on the left of the ||; the other way round, the first running animation
    // would keep the later widths from being stepped.
    running = width.Step(seconds) || running;
    // Tracked apart from running, because the step that ends an animation can still change the
    // width and needs a new layout.
    changed = changed || width.current != before;
  }
  // A pending close is completed only when its tab's width animation has ended or has no entry.
  // This comes after the loop, so finishing it cannot disturb the iteration over tabWidths.
  if (closingId != 0) {
    const auto it = tabWidths.find(closingId);
    if (it != tabWidths.end() && it->second.animating)
      running = true;
    else
      FinishPendingClose();
  }
  if (changed) Invalidate(kDirtyArrange | kDirtyPaint);
  return running;
}

void DocumentStrip::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const Rect c = ContentBounds();
  renderer.FillRect(c, ThemeColorNumber(theme_number::kWindowBackground));

  const float s = UiScale();
  const float xs = ThemeMetricNumber(theme_number::kSpacing1);
  const float sm = ThemeMetricNumber(theme_number::kSpacing2);
  const float md = ThemeMetricNumber(theme_number::kSpacing3);
  const float text_size = ThemeMetricNumber(theme_number::kFontSize);
  for (const TabSlot& slot : tabSlots) {
    // Tabs that an animation has narrowed to almost nothing are skipped.
    if (slot.hidden || slot.bounds.width <= 0.5f) continue;
    const Document& d = documents[slot.index];
    const Rect& t = slot.bounds;
    const bool active = d.id == activeId;
    const bool hovered = static_cast<std::int32_t>(slot.index) == hoverIndex;
    // Requires pressedInside, so the pressed look goes away when the pointer slides off the part
    // and returns with it.
    auto pressed_here = [&](PressedPart part) { return pressedPart == part && pressedId == d.id && pressedInside; };

    // A middle press outranks the active look, and the active look outranks hover. A tab with none
    // of them keeps zero alpha and shows the strip's background.
    Color fill{0, 0, 0, 0};
    if (pressed_here(PressedPart::MiddleClose))
      fill = ThemeColorNumber(theme_number::kSelectionBackground);
    else if (active)
      fill = ThemeColorNumber(theme_number::kSurfaceSunken);
    else if (hovered)
      fill = ThemeColorNumber(theme_number::kHoverBackground);
    if (fill.a > 0) renderer.FillRect(t, fill);

    // x is the running left edge of the content: the stop button and the unsaved dot each push it
    // right before the title is drawn.
    float x = t.x + md;
    if (d.playing) {
      if (pressed_here(PressedPart::StopButton)) PaintPressedBackground(renderer, slot.stopBounds);
      renderer.DrawIcon(kStopIcon, CentredSquare(slot.stopBounds, 13 * s), ThemeColorNumber(theme_number::kHighlight));
      x = slot.stopBounds.x + slot.stopBounds.width + xs;
    }
    if (d.unsaved) {
      const float r = sm;
      renderer.FillCircle({x + r * 0.5f, t.y + t.height * 0.5f}, r * 0.5f, ThemeColorNumber(theme_number::kAccent));
      // The dot is sm wide, so advancing by twice that leaves a gap of the same size before the
      // title.
      x += 2 * sm;
    }
    // Room for the close button is kept even while its icon is not shown, so the title is not cut
    // differently when the pointer enters the tab. For a tab from 100 to 260 with x at 112 and a
    // button 20 wide, the title gets 260 - 20 - 112 = 128.
    const float close_width = d.closable ? ButtonSize() : 0;
    Renderer::TextStyle style;
    style.size = text_size;
    style.bold = active || d.playing ? FontBold::Yes : FontBold::No;
    style.halign = kTextAlignStart;
    style.valign = kTextAlignCentre;
    style.ellipsis = true;
    const int colour = !enabled    ? theme_number::kTextDisabled
                       : d.playing ? theme_number::kHighlight
                       : active    ? theme_number::kText
                                   : theme_number::kTextMuted;
    renderer.DrawText(d.title, {x, t.y, std::max(t.x + t.width - close_width - x, 0.0f), t.height},
                      ThemeColorNumber(colour), style);

    // Leaves out pressedInside on purpose of the icon: it stays visible while the press is held,
    // even with the pointer off the tab, and only its background follows the pointer.
    const bool close_pressed = pressedPart == PressedPart::CloseButton && pressedId == d.id;
    if (d.closable && (active || hovered || close_pressed)) {
      if (pressed_here(PressedPart::CloseButton)) PaintPressedBackground(renderer, slot.closeBounds);
      renderer.DrawIcon(kCloseIcon, CentredSquare(slot.closeBounds, 12 * s),
                        ThemeColorNumber(active ? theme_number::kText : theme_number::kTextSecondary));
    }
  }

  if (overflowVisible) {
    const Rect& o = overflowBounds;
    renderer.DrawIcon(kOverflowIcon, {o.x + 6 * s, o.y + 8 * s, o.width - 12 * s, o.height - 16 * s},
                      ThemeColorNumber(theme_number::kTextSecondary));
  }

  if (dragging && dropIndex >= 0) {
    float x = c.x;
    for (const TabSlot& slot : tabSlots) {
      if (slot.hidden) continue;
      // A visible tab at the drop place puts the marker on its left edge. Otherwise x is left at
      // the right edge of the last visible tab.
      if (static_cast<std::int32_t>(slot.index) == dropIndex) {
        x = slot.bounds.x;
        break;
      }
      x = slot.bounds.x + slot.bounds.width;
    }
    // A drop behind the last document is marked at the strip's right end, short of the overflow
    // button if there is one.
    if (static_cast<std::size_t>(dropIndex) >= documents.size())
      x = c.x + c.width - (overflowVisible ? OverflowButtonWidth() : 0);
    // Starting one unit to the left centres the two-unit marker on the boundary.
    renderer.FillRect({x - 1, c.y, 2, c.height}, ThemeColorNumber(theme_number::kAccent));
  }

  if (enabled && IsFocusVisible()) {
    ChromeElementArgs args;
    // The half-unit inset on each side keeps the ring's outline inside the content rectangle's
    // edge.
    args.Bounds = {c.x + 0.5f, c.y + 0.5f, c.width - 1, c.height - 1};
    args.State = 4;
    args.Stroke = ThemeColorNumber(theme_number::kFocusBorder);
    args.Stroke.a = 0.5f;
    args.StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth);
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing, args);
  }
}

}  // namespace vx::ui
