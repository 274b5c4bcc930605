// The tree view's geometry and painting: the row height taken from the
// theme, the scroll offset and its limits, row and chevron rectangles and
// the hit tests on them, measure and arrange with the scroll bar, the wheel
// with its short animation, and the rows with their highlight, chevron,
// dot, icon, count, status icon and label; then the focus ring.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

// A four-pointed star with a small one beside it.
const char kTreeSparkleIcon[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#FFFFFF" )"
    R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M10 3 L12 9 L18 11 L12 13 L10 19 L8 13 L2 11 L8 9 Z"/>)"
    R"(<path d="M19 3 L19 7 M17 5 L21 5"/></svg>)";

// A round face with two hands, bells at the top corners, two feet and a bar.
const char kTreeAlarmClockIcon[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#FFFFFF" )"
    R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<circle cx="12" cy="13" r="7"/><path d="M12 9 L12 13 L15 15"/>)"
    R"(<path d="M3 6 L6 3 M21 6 L18 3"/><path d="M7 19 L5 21 M17 19 L19 21"/>)"
    R"(<path d="M10 2 L14 2"/></svg>)";

// A circle struck through from corner to corner.
const char kTreeCrossedCircleIcon[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#FFFFFF" )"
    R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<circle cx="12" cy="12" r="9"/><path d="M5.6 5.6 L18.4 18.4"/></svg>)";

namespace {

// Used twice: as the step for each depth level and, in PaintRow, as the width of the chevron
// column. Like the inset below it is multiplied by UiScale where it is used.
constexpr float kIndentDip = 14;
constexpr float kRowInsetDip = 8;
constexpr std::uint8_t kChevronDown = 4;
constexpr std::uint8_t kChevronRight = 6;

}  // namespace

// Picks up a theme change lazily: the geometry, wheel and paint methods call this before they use
// rowHeight. The offset is divided by the old height before that height is overwritten, so the
// same row stays at the top. Offset 100 with rows of 20 is row 5; with rows of 30 it becomes 150,
// still row 5. An old height of zero has no such position and starts again at 0.
void TreeView::SyncRowHeightToTheme() {
  const float themed = CurrentTheme().RowHeight;
  if (std::fabs(themed - rowHeight) < 0.01f) return;
  scrollOffset = rowHeight > 0 ? scrollOffset / rowHeight * themed : 0;
  rowHeight = themed;
  ClampOffset();
}

// The total height is multiplied in double and narrowed afterwards, which keeps long lists
// accurate. 100 rows of 24 in a content height of 600 give 1800; a list shorter than its content
// gives 0, not a negative limit.
float TreeView::MaxOffset() const {
  return std::max(0.0f, static_cast<float>(static_cast<double>(rows.size()) * rowHeight) - ContentBounds().height);
}

void TreeView::ClampOffset() { scrollOffset = std::max(0.0f, std::min(scrollOffset, MaxOffset())); }

float TreeView::RowHeight() {
  SyncRowHeightToTheme();
  return rowHeight;
}

Rect TreeView::ViewportRect() const { return scrollArea.ViewportRect(ContentBounds()); }

// The rectangle is not clipped: a row scrolled out of view gets one above or below the viewport.
// With rows of 24 and offset 100, row 10 starts 140 below the viewport's top. A row past the end
// gives an empty rectangle.
Rect TreeView::AutomationItemBounds(std::size_t row) {
  if (row >= rows.size()) return {};
  SyncRowHeightToTheme();
  const Rect v = ViewportRect();
  return {v.x, v.y + static_cast<float>(row) * rowHeight - scrollOffset, v.width, rowHeight};
}

// Takes the height only, so RowAtPoint has to test the horizontal position itself. With rows of 24
// and offset 30, a point 50 below the top gives 80 / 24, hence row 3. The index is compared with
// the row count while still a double, before it is narrowed to int. Space below the last row gives
// -1.
int TreeView::RowAtY(float y) {
  SyncRowHeightToTheme();
  const Rect c = ContentBounds();
  if (y < c.y || y >= c.y + c.height || c.width <= 1 || rowHeight <= 0) return -1;
  const double i = std::trunc((y - c.y + scrollOffset) / rowHeight);
  if (i < 0 || i >= static_cast<double>(rows.size())) return -1;
  return static_cast<int>(i);
}

int TreeView::RowAtPoint(Point p) { return ViewportRect().Contains(p) ? RowAtY(p.y) : -1; }

// The left edge follows the same sum as PaintRow, inset plus depth times indent, so the two must
// change together. At scale 1 a row of depth 2 starts at 8 + 28 = 36. The target spans the full
// row height, which is taller than the painted chevron.
Rect TreeView::ExpanderRect(int row) {
  SyncRowHeightToTheme();
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
  const TreeRow& r = rows[static_cast<std::size_t>(row)];
  if (!IsExpandable(r.node.get())) return {};
  const float s = UiScale();
  const Rect b = AutomationItemBounds(static_cast<std::size_t>(row));
  return {b.x + kRowInsetDip * s + static_cast<float>(r.depth) * kIndentDip * s, b.y, 16 * s, b.height};
}

// Tests range and expandability itself, so the answer for a leaf does not hang on how an empty
// rectangle treats Contains.
bool TreeView::IsOnExpander(int row, Point p) {
  SyncRowHeightToTheme();
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return false;
  if (!IsExpandable(rows[static_cast<std::size_t>(row)].node.get())) return false;
  return ExpanderRect(row).Contains(p);
}

std::wstring TreeView::NodeIdAtPoint(Point p) {
  const int row = RowAtPoint(p);
  return row < 0 ? std::wstring() : rows[static_cast<std::size_t>(row)].node->id;
}

Rect TreeView::RowBoundsAtPoint(Point p) {
  const int row = RowAtPoint(p);
  return row < 0 ? Rect{} : AutomationItemBounds(static_cast<std::size_t>(row));
}

// Sets the animation to the offset now shown, so neither a later tick nor the next wheel notch
// carries on from the abandoned target.
void TreeView::StopScrollAnimation() {
  if (!scrollAnimation.animating) return;
  scrollAnimation.JumpTo(scrollOffset);
  Unregister();
}

// Moves the offset by the least that brings the row into the given height, and not at all when it
// is already inside. With rows of 24, offset 100 and height 300, row 20 has its top at 380 and its
// end at 404, so the offset grows by 104. The result is not clamped here.
void TreeView::ScrollRowWithin(int row, float height) {
  const float top = static_cast<float>(row) * rowHeight - scrollOffset;
  if (top < 0)
    scrollOffset += top;
  else if (top + rowHeight > height)
    scrollOffset += top + rowHeight - height;
}

// Measures against the content height and neither checks the row, clamps, nor tells the scroll
// bar. RevealRow does all of that, so a caller here needs a valid row.
void TreeView::PlainReveal(int row) {
  ScrollRowWithin(row, ContentBounds().height);
  Invalidate(kDirtyPaint);
}

void TreeView::RevealRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
  // Must come before the offset changes: a running animation would write its own value over the
  // revealed position at the next tick.
  StopScrollAnimation();
  ScrollRowWithin(row, ViewportRect().height);
  ClampOffset();
  scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
  Invalidate(kDirtyPaint);
}

// Takes all the room offered, whatever the number of rows, because the rows scroll. An axis
// without a limit falls back to 200 wide or 300 high.
Size TreeView::OnMeasure(const SizeConstraints& constraints) {
  SyncRowHeightToTheme();
  return {constraints.max_width < kUnbounded ? constraints.max_width : 200,
          constraints.max_height < kUnbounded ? constraints.max_height : 300};
}

void TreeView::OnArrange(const Rect& content) {
  SyncRowHeightToTheme();
  scrollArea.SetRange(static_cast<float>(static_cast<double>(rows.size()) * rowHeight), content.height);
  scrollArea.SetLineStep(rowHeight);
  scrollArea.Arrange(content);
  // The row count or the height may have changed since the last layout, so the offset is brought
  // back into range before the bar is told of it.
  ClampOffset();
  scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
}

// Precise input moves the offset at once, while notches animate towards a target. The event counts
// as handled even at either end of the list.
bool TreeView::OnPointerWheel(const PointerEvent& event) {
  SyncRowHeightToTheme();
  const float maximum = MaxOffset();
  if (event.precise) {
    const float target = std::clamp(scrollOffset - event.precise_delta, 0.0f, maximum);
    // Done before the early return, so precise input ends a running animation even when the offset
    // itself need not move.
    scrollAnimation.JumpTo(target);
    if (target == scrollOffset) return true;
    scrollOffset = target;
  } else {
    // Three rows a notch: with rows of 24, a notch of -1 scrolls down by 72.
    const float delta = -event.wheel_notches * rowHeight * 3;
    const bool running = scrollAnimation.animating != 0;
    // The offset may have moved by other means since the last run, so an idle animation is first
    // set to where the view really is.
    if (!running) scrollAnimation.JumpTo(scrollOffset);
    // Notches add up during a run. A second notch of 72 that arrives while the first still heads
    // for 72 aims at 144, not at the half-way offset plus 72.
    const float base = running ? scrollAnimation.target : scrollOffset;
    const float target = std::clamp(base + delta, 0.0f, maximum);
    // A running animation must still be redirected when the new target equals the present offset,
    // since it is heading elsewhere.
    if (target == scrollOffset && !running) return true;
    scrollAnimation.SetDuration(CurrentTheme().MotionFastMs);
    scrollAnimation.AnimateTo(target);
    // If AnimateTo leaves nothing running, control falls through and the target is taken at once.
    if (scrollAnimation.animating) {
      Register();
      scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
      Invalidate(kDirtyPaint);
      return true;
    }
    scrollOffset = target;
  }
  ClampOffset();
  scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
  Invalidate(kDirtyPaint);
  return true;
}

bool TreeView::Tick(double seconds) {
  // Read before Step, because the step that ends the run must still have its final value applied
  // to the offset.
  const bool was_running = scrollAnimation.animating != 0;
  const bool running = scrollAnimation.Step(seconds);
  if (was_running) {
    scrollOffset = scrollAnimation.current;
    // Rows may have gone since the target was chosen, so every animated value is clamped again.
    ClampOffset();
    scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
    Invalidate(kDirtyPaint);
  }
  return running;
}

void TreeView::OnPaint(Renderer& renderer) {
  SyncRowHeightToTheme();
  const Rect viewport = ViewportRect();
  renderer.PushClip(viewport);
  if (rowHeight > 0 && !rows.empty()) {
    const std::uint64_t ms = paintClock_ ? paintClock_() : SteadyMilliseconds();
    // One pulse takes 1800 ms: 450 ms into it the phase is a quarter turn. With client area
    // animations off the phase stays 0 and the tint is steady.
    const double phase =
        ClientAreaAnimationsEnabled() ? 2 * std::numbers::pi * static_cast<double>(ms % 1800) / 1800.0 : 0.0;
    const double f = std::trunc(scrollOffset / rowHeight);
    const double first = std::max(f, 0.0);
    // The two extra rows cover a part row at the top and another at the bottom. With rows of 24, a
    // height of 100 and offset 47, f is 1 and the end is 7; row 6 starts at 97 and still shows.
    // Only these rows are painted, so the cost does not grow with the list.
    const double end =
        std::min(f + std::trunc(viewport.height / rowHeight) + 2, static_cast<double>(rows.size()));
    for (double i = first; i < end; i += 1) PaintRow(renderer, static_cast<std::size_t>(i), phase);
  }
  renderer.PopClip();
  // Painted after the clip is popped, because the ring follows the element's whole bounds and not
  // just the viewport.
  if (IsFocusVisible()) {
    const Theme& theme = CurrentTheme();
    const Rect& b = Bounds();
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1},
                                  .State = kChromeFocused,
                                  .Stroke = WithAlpha(theme.FocusBorder, 0.5f),
                                  .StrokeWidth = theme.FocusRingWidth});
  }
}

// Layers go down from back to front: highlight, press tint, status tint, then contents. Contents
// are placed by a running x from the left, while the count and status icon cut the label from the
// right. The index must be valid, as OnPaint ensures by its range.
void TreeView::PaintRow(Renderer& renderer, std::size_t index, double pulse_phase) {
  const Theme& theme = CurrentTheme();
  const float s = UiScale();
  const Rect r = AutomationItemBounds(index);
  const TreeNode& n = *rows[index].node;
  // An empty selectedId means no selection, so a node whose own id is empty is not highlighted by
  // it.
  const bool selected = n.id == selectedId && !selectedId.empty();

  ChromePainter& chrome = CurrentChromePainter();
  if (selected)
    chrome.Paint(renderer, ChromeElement::EditArea,
                 {.Bounds = r, .State = kChromeSelected, .Fill = theme.SelectionBackground});
  else if (static_cast<int>(index) == hoveredRow)
    chrome.Paint(renderer, ChromeElement::Panel, {.Bounds = r, .State = kChromeHot, .Fill = theme.HoverBackground});
  if (pressed && pressedInside && n.id == pressedId)
    chrome.Paint(renderer, ChromeElement::Button,
                 {.Bounds = r, .State = kChromePressed, .Fill = WithAlpha(theme.Accent, 0.14f)});
  if (n.status == 2) {
    // The alpha swings between 0.035 and 0.07 with the sine, and rests at 0.0525 when the phase is
    // 0.
    renderer.FillRect(r, WithAlpha(theme.Accent, static_cast<float>(0.035 + 0.035 * (0.5 + 0.5 * std::sin(pulse_phase)))));
    renderer.FillRoundedRect({r.x + s, r.y + 4 * s, 3 * s, r.height - 8 * s}, 1.5f * s, WithAlpha(theme.Accent, 0.72f));
  }

  float x = r.x + kRowInsetDip * s + static_cast<float>(rows[index].depth) * kIndentDip * s;
  if (IsExpandable(&n))
    chrome.Paint(renderer, ChromeElement::Disclosure,
                 {.Bounds = {x + 2 * s, r.y + 5 * s, 10 * s, r.height - 10 * s},
                  .State = static_cast<std::uint16_t>(selected ? kChromeSelected : 0),
                  .Direction = n.expanded ? kChevronDown : kChevronRight,
                  .Stroke = selected ? theme.TextOnSelection : theme.TextSecondary,
                  .StrokeWidth = theme.BorderWidth});
  // Added for leaves as well, so that labels at one depth line up whether or not a chevron is
  // drawn.
  x += kIndentDip * s;
  if (n.dotColor.a > 0.01f) {
    renderer.FillCircle({x + 5 * s, r.y + r.height / 2}, 5 * s, n.dotColor);
    x += 16 * s;
  }
  if (!n.icon.empty()) {
    renderer.DrawIcon(n.icon.c_str(), {x, r.y + r.height / 2 - 11 * s, 22 * s, 22 * s},
                      selected ? theme.TextOnSelection : theme.Text);
    x += 22 * s + 6 * s;
  }
  Rect label{x, r.y, r.x + r.width - x - 8 * s, r.height};

  // A negative count means no badge; zero is drawn.
  if (n.count >= 0) {
    const std::wstring digits = std::to_wstring(n.count);
    const float w = renderer.MeasureText(digits, theme.FontSizeSmall, FontBold::No, 1000000, 0, FontItalic::No,
                                         Renderer::Literal::Yes)
                        .width;
    // The least width of 28 makes labels beside short counts end at the same place. Digits 20 wide
    // still take 28; digits 30 wide take 38.
    const float badge = std::max(w + 8 * s, 28 * s);
    Renderer::TextStyle style;
    style.size = theme.FontSizeSmall;
    style.halign = kTextAlignEnd;
    style.valign = kTextAlignCentre;
    style.literal = Renderer::Literal::Yes;
    renderer.DrawText(digits, {r.x + r.width - 8 * s - badge, r.y, badge, r.height},
                      selected ? theme.TextOnSelection : theme.TextMuted, style);
    label.width = std::max(label.width - badge - 6 * s, 0.0f);
  }
  if (n.status != 0) {
    // Uses the label's right end after the count was taken off and before the icon's own share is,
    // so the icon stands left of the count.
    const Rect square{label.x + label.width - 14 * s, r.y + r.height / 2 - 7 * s, 14 * s, 14 * s};
    label.width = std::max(label.width - 14 * s - 6 * s, 0.0f);
    if (n.status == 2)
      renderer.DrawIcon(kTreeSparkleIcon, square, WithAlpha(theme.Accent, 0.88f));
    else if (n.status == 1)
      renderer.DrawIcon(kTreeAlarmClockIcon, square, WithAlpha(theme.TextMuted, 0.76f));
    else
      renderer.DrawIcon(kTreeCrossedCircleIcon, square, WithAlpha(n.status == 3 ? theme.Error : theme.TextMuted, 0.76f));
  }

  Renderer::TextStyle style;
  style.size = theme.FontSize;
  style.bold = selected ? FontBold::Yes : FontBold::No;
  style.halign = kTextAlignStart;
  style.valign = kTextAlignCentre;
  style.ellipsis = true;
  style.literal = n.literal ? Renderer::Literal::Yes : Renderer::Literal::No;
  const Color colour = selected ? theme.TextOnSelection : n.status == 1 ? theme.TextMuted : theme.TextSecondary;
  renderer.DrawText(n.text, label, colour, style);
}

}  // namespace vx::ui
