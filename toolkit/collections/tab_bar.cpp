// The tab bar: selection by pointer, wrapping arrow keys and automation,
// equal tab spans, and painting through the chrome painter with a label size
// that shrinks until the widest label fits a tab.
#include "toolkit/collections/tab_bar.h"

#include <algorithm>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Presses, arrow keys and SetSelectedIndex all end in SelectTab, which stores the new index,
// requests a repaint and then tells the owner. Tab geometry is not stored: TabAtX and TabRect each
// divide the current content width by the number of labels, so hit testing, automation bounds and
// painting follow a resize without any update step. Pointer moves only maintain hoveredIndex,
// which OnPaint combines with selectedIndex and the enabled state to choose each tab's look.
constexpr std::uint16_t kStateHovered = 1;
constexpr std::uint16_t kStateFocused = 4;
constexpr std::uint16_t kStateDisabled = 8;
constexpr std::uint16_t kStateSelected = 0x10;
constexpr std::uint8_t kUnderlineBottom = 4;
// Room kept beside the widest label (not scaled).
constexpr float kLabelRoom = 8;

}  // namespace

TabBar::TabBar(std::vector<std::wstring> tabLabels) : labels(std::move(tabLabels)) { SetFocusable(true); }

TabBar::~TabBar() = default;

void TabBar::SelectTab(int index) {
  if (index < 0 || index >= TabCount() || index == selectedIndex) return;
  // Stored before the callback runs, so a handler that reads selectedIndex sees the new tab, and
  // one that selects the same tab again stops at the check above.
  selectedIndex = index;
  Invalidate(kDirtyPaint);
  if (onSelectionChanged) onSelectionChanged(index);
}

void TabBar::SetSelectedIndex(std::size_t index) {
  // Compared as size_t before the cast, since a huge index could otherwise narrow to a valid tab
  // number.
  if (index < labels.size()) SelectTab(static_cast<int>(index));
}

int TabBar::TabAtX(float x) const {
  const int n = TabCount();
  if (n == 0) return -1;
  const Rect c = ContentBounds();
  // The floor of 1 keeps the division below finite when the content has no width. With 4 tabs
  // across 300 the span is 75, so an offset of 160 gives 2.13 and hits tab 2, while an offset of
  // 300 gives 4 and falls outside.
  const float hit_width = std::max(c.width / static_cast<float>(n), 1.0f);
  const float t = (x - c.x) / hit_width;
  if (t < 0) return -1;  // truncation toward zero would map (-1, 0) to tab 0
  const int i = static_cast<int>(t);
  return i < n ? i : -1;
}

Rect TabBar::TabRect(std::size_t index) const {
  const Rect c = ContentBounds();
  // With no labels the divisor becomes 1 instead of 0. The index is not checked here;
  // AutomationItemBounds checks it first.
  const float w = c.width / static_cast<float>(std::max<std::size_t>(labels.size(), 1));
  return {c.x + static_cast<float>(index) * w, c.y, w, c.height};
}

std::wstring TabBar::AutomationItemName(std::size_t index) const {
  return index < labels.size() ? labels[index] : std::wstring();
}

Rect TabBar::AutomationItemBounds(std::size_t index) const { return index < labels.size() ? TabRect(index) : Rect{}; }

bool TabBar::AutomationIsItemSelected(std::size_t index) const {
  return index < labels.size() && static_cast<std::int32_t>(index) == selectedIndex;
}

bool TabBar::OnKeyDown(const KeyEvent& event) {
  const int n = TabCount();
  if (!IsEffectivelyEnabled() || n == 0) return false;
  if (event.virtual_key == kKeyLeft) {
    // Adding n first matters because % keeps the sign of a negative operand: from tab 0 of 4, (0 -
    // 1 + 4) % 4 is 3, where -1 % 4 would be -1 and SelectTab would ignore it.
    SelectTab((selectedIndex - 1 + n) % n);
    return true;
  }
  if (event.virtual_key == kKeyRight) {
    SelectTab((selectedIndex + 1) % n);
    return true;
  }
  return false;
}

bool TabBar::OnPointerDown(const PointerEvent& event) {
  if (!IsEffectivelyEnabled() || event.button != 1) return false;
  const int i = TabAtX(event.position.x);
  if (i >= 0) SelectTab(i);
  return true;
}

bool TabBar::OnPointerMove(const PointerEvent& event) {
  // Hover is tracked even while the bar is disabled; OnPaint leaves it out until the bar is
  // enabled.
  const int i = TabAtX(event.position.x);
  if (i != hoveredIndex) {
    hoveredIndex = i;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool TabBar::OnPointerLeave(const PointerEvent&) {
  if (hoveredIndex != -1) {
    hoveredIndex = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

Size TabBar::OnMeasure(const SizeConstraints& constraints) {
  const float explicit_height = ExplicitSize().height;
  // An unbounded width falls back to 200. A positive explicit height is used as given, while the
  // default of 30 follows the UI scale.
  return constraints.Clamp({constraints.max_width < kUnbounded ? constraints.max_width : 200,
                            explicit_height > 0 ? explicit_height : 30 * UiScale()});
}

void TabBar::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const std::uint16_t selected_state = enabled ? kStateSelected : kStateSelected | kStateDisabled;
  const std::uint16_t normal_state = enabled ? 0 : kStateDisabled;
  const Rect c = ContentBounds();
  const float w = c.width / static_cast<float>(std::max(TabCount(), 1));

  const float small = ThemeMetricNumber(theme_number::kFontSizeSmall);
  float label_size = small;
  float widest = 0;
  // Measured in bold because the selected tab is drawn bold, so the common size does not depend on
  // which tab is selected.
  for (const std::wstring& label : labels)
    widest = std::max(widest, renderer.MeasureText(label, small, FontBold::Yes, 1000000, 0, FontItalic::No,
                                                   Renderer::Literal::No)
                                  .width);
  // Scales all labels by the same ratio: a tab 60 wide with a widest label of 104 at size 12 gives
  // 52 / 104 * 12 = 6. The test on widest avoids dividing by zero when the labels are empty.
  if (w - kLabelRoom < widest && widest > 0) label_size = (w - kLabelRoom) / widest * small;

  ChromeElementArgs divider;
  divider.Bounds = {c.x, c.y + c.height - 1, c.width, 0};
  divider.Direction = 1;
  divider.Stroke = ThemeColorNumber(theme_number::kSeparator);
  divider.StrokeWidth = 1;
  // Painted before the tabs, so that they and their underlines are drawn over the divider.
  CurrentChromePainter().Paint(renderer, ChromeElement::Separator, divider);

  for (int i = 0; i < TabCount(); ++i) {
    const Rect t = TabRect(static_cast<std::size_t>(i));
    const bool selected = i == selectedIndex;
    std::uint16_t state = selected ? selected_state : normal_state;
    if (enabled && !selected && i == hoveredIndex) state |= kStateHovered;
    ChromeElementArgs tab;
    tab.Bounds = t;
    tab.State = state;
    tab.Direction = kUnderlineBottom;
    if (state & kStateHovered) {
      tab.Fill = ThemeColorNumber(theme_number::kHoverBackground);
      tab.Fill.a = 0.5f;
    }
    tab.Stroke = ThemeColorNumber(enabled ? theme_number::kAccent : theme_number::kScrollBarThumb);
    // Only the selected tab gets a stroke width; the others pass 0.
    tab.StrokeWidth = selected ? 2 * ThemeMetricNumber(theme_number::kBorderWidth) : 0;
    tab.Inset = 6 * UiScale();
    CurrentChromePainter().Paint(renderer, ChromeElement::Tab, tab);

    Renderer::TextStyle style;
    style.size = label_size;
    style.bold = enabled && selected ? FontBold::Yes : FontBold::No;
    style.halign = kTextAlignCentre;
    style.valign = kTextAlignCentre;
    const int colour = !enabled   ? theme_number::kTextDisabled
                       : selected ? theme_number::kText
                                  : theme_number::kTextMuted;
    renderer.DrawText(labels[static_cast<std::size_t>(i)], t, ThemeColorNumber(colour), style);
  }

  if (enabled && IsFocusVisible()) {
    ChromeElementArgs ring;
    // Half a unit in on every side: a bar from 0 to 200 gets a ring rectangle from 0.5 to 199.5.
    ring.Bounds = {c.x + 0.5f, c.y + 0.5f, c.width - 1, c.height - 1};
    ring.State = kStateFocused;
    ring.Stroke = ThemeColorNumber(theme_number::kFocusBorder);
    ring.Stroke.a = 0.5f;
    ring.StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth);
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing, ring);
  }
}

}  // namespace vx::ui
