// The popup menu's rows: metrics, labels, measuring, row layout with the
// scroll arrows, highlighting, scrolling, automation items and painting.
#include "toolkit/chrome/menus/popup_menu.h"

#include <algorithm>
#include <cmath>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/menus/menu_seams.h"
#include "toolkit/foundation/format/shortcut_text.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Lays the items out as one column of rows and keeps highlight, scrolling, automation and painting
// on the same rectangles. LayoutRows derives the rows, viewport and scroll arrows from the
// arranged bounds, the items and the scroll offset, and ScrollBy runs it again after moving the
// offset. SetItems empties the rows until the next layout, so code that reads them checks their
// size. Highlight and press are item indices that count separators, while automation indices skip
// them and pass through AccessibleRow. Measuring and painting split the translated text the same
// way, into a label and a shortcut.
std::wstring ShownText(const MenuItem& item) { return item.translate ? Translate(item.text) : item.text; }

// The comparisons are strict, so a row that merely touches the viewport's edge does not count.
bool OverlapsVertically(const Rect& a, const Rect& b) { return a.y < b.y + b.height && a.y + a.height > b.y; }

}  // namespace

PopupMenu::PopupMenu(std::vector<MenuItem> items) : items_(std::move(items)) {
  SetAccessibleName(L"Menu", false);
  SetFocusable(true);
}

PopupMenu::~PopupMenu() = default;

float PopupMenu::RowHeight() {
  const Theme& t = CurrentTheme();
  // A theme without a positive menu height falls back to its general row height.
  return t.MenuHeight > 0 ? t.MenuHeight : t.RowHeight;
}
float PopupMenu::SeparatorHeight() {
  const Theme& t = CurrentTheme();
  return std::max(2 * t.BorderWidth, t.Spacing3);
}
float PopupMenu::SwatchRowHeight() {
  const Theme& t = CurrentTheme();
  // One swatch box with a margin above and below, but never lower than an ordinary row.
  return std::max(2 * t.Spacing3 + t.Spacing7, RowHeight());
}
// Labels, swatches and separator lines all start after this column, so they line up whether or not
// a row has a check mark.
float PopupMenu::LeadColumn() {
  const Theme& t = CurrentTheme();
  return 2 * t.Spacing3 + t.Spacing7;
}
// Kept free for the submenu arrow on rows without one too, so that shortcuts share one right edge.
float PopupMenu::TrailColumn() {
  const Theme& t = CurrentTheme();
  return 2 * t.Spacing3 + t.CheckMarkSize;
}

bool PopupMenu::IsSeparator(const MenuItem& item) {
  // All four must be empty: an item with id 0 but some text is an ordinary row.
  return item.id == 0 && item.text.empty() && item.children.empty() && item.swatches.empty();
}

// Stops at the tab, drops single ampersands and turns a doubled one into one. "&Save &&
// Exit\tCtrl+Q" gives "Save & Exit". A lone ampersand at the end is dropped too.
std::wstring PopupMenu::ItemLabel(const MenuItem& item) {
  const std::wstring text = ShownText(item);
  std::wstring label;
  for (std::size_t i = 0; i < text.size() && text[i] != L'\t'; ++i) {
    if (text[i] != L'&') {
      label.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == L'&') {
      label.push_back(L'&');
      ++i;
    }
  }
  return label;
}

std::wstring PopupMenu::ItemShortcut(const MenuItem& item) {
  const std::wstring text = ShownText(item);
  const std::size_t tab = text.find(L'\t');
  // The empty result means no shortcut to OnMeasure and PaintRow.
  if (tab == std::wstring::npos) return {};
  return FormatShortcut(std::wstring_view(text).substr(tab + 1), ShortcutPlatform());
}

// OnMeasure and LayoutRows both add up these heights, so a popup that gets its measured size needs
// no scroll arrows.
float PopupMenu::ItemHeight(const MenuItem& item) const {
  if (IsSeparator(item)) return SeparatorHeight();
  if (!item.swatches.empty()) return SwatchRowHeight();
  return RowHeight();
}

bool PopupMenu::IsSelectable(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  const MenuItem& item = items_[static_cast<std::size_t>(index)];
  return !IsSeparator(item) && item.enabled;
}

// Never negative, which std::clamp relies on where this is its upper bound.
float PopupMenu::MaxScroll() const { return std::max(content_height_ - viewport_.height, 0.0f); }

void PopupMenu::SetItems(std::vector<MenuItem>&& items) {
  // Moving a vector onto itself leaves its contents unspecified, so the menu's own list is left in
  // place.
  if (&items != &items_) items_ = std::move(items);
  // The old rectangles and indices describe the previous items. The rows stay empty until the next
  // arrange.
  rows_.clear();
  highlighted_ = -1;
  pressed_ = -1;
  pointer_down_ = false;
  // A closed menu can be used again by giving it items.
  open_ = true;
  type_ahead_.clear();
  type_ahead_time_ = 0;
  viewport_ = {};
  up_arrow_ = {};
  down_arrow_ = {};
  content_height_ = 0;
  scroll_offset_ = 0;
  hover_arrow_ = 0;
  arrow_pressed_ = false;
  Invalidate(kDirtyAll);
}

void PopupMenu::Close() {
  // Makes a second Close do nothing, so OnClosed runs once for each closing.
  if (!open_) return;
  pointer_down_ = false;
  open_ = false;
  hover_arrow_ = 0;
  arrow_pressed_ = false;
  pressed_ = -1;
  Invalidate(kDirtyPaint);
  // Called last, with the state already settled: a handler may call Close again or set new items,
  // and nothing here reads the menu afterwards.
  if (OnClosed) OnClosed();
}

void PopupMenu::SetHoverArrow(int arrow) {
  if (hover_arrow_ == arrow) return;
  hover_arrow_ = arrow;
  Invalidate(kDirtyPaint);
}

void PopupMenu::PressRow(int row) {
  if (pressed_ == row) return;
  pressed_ = row;
  Invalidate(kDirtyPaint);
}

// An index out of range or a separator clears the highlight, as does a disabled row unless
// allow_disabled is set. A newly highlighted row is scrolled into view by the smallest distance.
void PopupMenu::SetHighlight(int index, bool allow_disabled) {
  int value = index;
  if (index < 0 || index >= static_cast<int>(items_.size()) || IsSeparator(items_[static_cast<std::size_t>(index)]))
    value = -1;
  else if (!allow_disabled && !IsSelectable(index))
    value = -1;
  if (value == highlighted_) return;
  highlighted_ = value;
  if (value >= 0 && static_cast<std::size_t>(value) < rows_.size()) {
    // This reference dies inside ScrollBy, which rebuilds rows_, so the distance is worked out
    // first and the row is not read again. With a viewport from 20 to 120, a row at 110 of height
    // 24 ends at 134 and scrolls by 14.
    const Rect& row = rows_[static_cast<std::size_t>(value)];
    if (row.y < viewport_.y)
      ScrollBy(row.y - viewport_.y);
    else if (row.y + row.height > viewport_.y + viewport_.height)
      ScrollBy(row.y + row.height - (viewport_.y + viewport_.height));
  }
  Invalidate(kDirtyPaint);
}

void PopupMenu::ClearHighlight() {
  if (highlighted_ != -1) {
    highlighted_ = -1;
    Invalidate(kDirtyPaint);
  }
  // The press is dropped as well, which SetHighlight does not do.
  PressRow(-1);
}

// Walks in one direction with wrap-around and tries the start itself last, so a sole selectable
// item finds itself. A start of -1 works both ways: among three items, forward tries 0, 1, 2 and
// backward tries 2, 1, 0.
int PopupMenu::FindSelectable(int start, int direction) const {
  const int count = static_cast<int>(items_.size());
  if (count == 0 || direction == 0) return -1;
  int index = start;
  for (int step = 0; step < count; ++step) {
    index += direction > 0 ? 1 : -1;
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    if (IsSelectable(index)) return index;
  }
  return -1;
}

int PopupMenu::ItemAt(Point point) const {
  // Rows scrolled out of view keep their rectangles and can lie under the arrows, so the viewport
  // is tested first. Separators and disabled rows are still returned; selectability is a separate
  // question.
  if (!viewport_.Contains(point)) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].Contains(point)) return static_cast<int>(i);
  return -1;
}

int PopupMenu::ArrowAt(Point point) const {
  if (up_arrow_.Contains(point)) return -1;
  if (down_arrow_.Contains(point)) return 1;
  return 0;
}

// Positive values move towards the end. The result tells whether anything moved, so it is false at
// either end. With 500 of content in a viewport of 200 the limit is 300, and a delta of 24 from
// 290 moves just 10.
bool PopupMenu::ScrollBy(float delta) {
  if (viewport_.height <= 0 || !(content_height_ - viewport_.height > 0)) return false;
  const float offset = std::clamp(scroll_offset_ + delta, 0.0f, MaxScroll());
  if (std::fabs(offset - scroll_offset_) < 0.01f) return false;
  scroll_offset_ = offset;
  LayoutRows();
  Invalidate(kDirtyPaint);
  return true;
}

bool PopupMenu::ScrollSteps(int direction, float rows) {
  if (direction == 0 || rows <= 0) return false;
  // Endless rows of no height, or a count that is not a number, measure
  // nothing.
  const float length = RowHeight() * rows;
  if (std::isnan(length)) return false;
  // An infinite row count is allowed: the clamp in ScrollBy turns it into a jump to the end.
  return ScrollBy(static_cast<float>(direction) * length);
}

Rect PopupMenu::ContentRect() const {
  const ChromeInsets insets = CurrentChromePainter().PopupInsets();
  const float border = CurrentTheme().BorderWidth;
  const Rect& b = Bounds();
  // The sizes stop at zero, so a popup smaller than its frame gets an empty area, not a negative
  // one.
  return {b.x + insets.left + border, b.y + insets.top + border,
          std::max(b.width - insets.left - insets.right - 2 * border, 0.0f),
          std::max(b.height - insets.top - insets.bottom - 2 * border, 0.0f)};
}

void PopupMenu::LayoutRows() {
  const Rect inner = ContentRect();
  content_height_ = 0;
  for (const MenuItem& item : items_) content_height_ += ItemHeight(item);
  // Half a unit of overflow still counts as fitting, so rounding does not bring up the arrows:
  // 300.4 of rows fit in 300.
  if (content_height_ <= inner.height + 0.5f) {
    viewport_ = inner;
    up_arrow_ = {};
    down_arrow_ = {};
    scroll_offset_ = 0;
    hover_arrow_ = 0;
    arrow_pressed_ = false;
  } else {
    const Theme& t = CurrentTheme();
    // Tall enough for the arrow mark and its margins, but at most a third of the area, so that
    // rows keep the last third. An inner height of 60 limits each arrow to 20 and leaves a
    // viewport of 20.
    const float arrow = std::min(std::max(std::min(RowHeight(), 24 * UiScale()), 2 * t.Spacing2 + t.CheckMarkSize),
                                 inner.height / 3);
    up_arrow_ = {inner.x, inner.y, inner.width, arrow};
    down_arrow_ = {inner.x, inner.y + inner.height - arrow, inner.width, arrow};
    viewport_ = {inner.x, inner.y + arrow, inner.width, std::max(inner.height - 2 * arrow, 0.0f)};
  }
  // Has to follow the viewport and content height, which MaxScroll reads. It pulls the offset back
  // when the popup has grown or the content has shrunk.
  scroll_offset_ = std::clamp(scroll_offset_, 0.0f, MaxScroll());
  rows_.clear();
  rows_.reserve(items_.size());
  // Rows out of view get rectangles too, so a row's index is always its item's index.
  float y = viewport_.y - scroll_offset_;
  for (const MenuItem& item : items_) {
    const float h = ItemHeight(item);
    rows_.push_back({inner.x, y, inner.width, h});
    y += h;
  }
}

// The argument is not needed, because ContentRect starts from the element's own bounds.
void PopupMenu::OnArrange(const Rect&) { LayoutRows(); }

Size PopupMenu::OnMeasure(const SizeConstraints& c) {
  const Theme& t = CurrentTheme();
  const ChromeInsets insets = CurrentChromePainter().PopupInsets();
  float label = 0;
  float shortcut = 0;
  float height = 0;
  for (const MenuItem& item : items_) {
    height += ItemHeight(item);
    if (IsSeparator(item)) continue;
    // Labels and shortcuts are measured as two columns, so the widest of each counts even when
    // they come from different rows.
    label = std::max(label, MeasureMenuText(ItemLabel(item), t.FontSize).width);
    const std::wstring keys = ItemShortcut(item);
    if (!keys.empty()) shortcut = std::max(shortcut, MeasureMenuText(keys, t.FontSize).width);
  }
  height += 2 * t.BorderWidth + insets.top + insets.bottom;
  // The fixed part is the lead and trail columns, a Spacing5 gap between label and shortcut, and
  // the frame.
  float width = label + shortcut + 4 * t.Spacing3 + t.Spacing7 + t.Spacing5 + t.CheckMarkSize + 2 * t.BorderWidth +
                insets.left + insets.right;
  // At a scale of 1.5 the limits are 240 and 720. Text too long for the upper limit is shortened
  // with an ellipsis when painted.
  width = std::clamp(width, 160 * UiScale(), 480 * UiScale());
  return c.Clamp({width, height});
}

// Counts the items that are not separators. For Open, a separator and Save, index 1 gives row 2;
// past the end it gives -1.
int PopupMenu::AccessibleRow(std::uint32_t index) const {
  std::uint32_t seen = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (IsSeparator(items_[i])) continue;
    if (seen++ == index) return static_cast<int>(i);
  }
  return -1;
}

std::uint32_t PopupMenu::AccessibleItemCount() {
  return static_cast<std::uint32_t>(
      std::count_if(items_.begin(), items_.end(), [](const MenuItem& item) { return !IsSeparator(item); }));
}

bool PopupMenu::IsAccessibleItemEnabled(std::uint32_t index) const {
  const int row = AccessibleRow(index);
  return row >= 0 && items_[static_cast<std::size_t>(row)].enabled;
}

std::wstring PopupMenu::AccessibleItemName(std::uint32_t index) {
  const int row = AccessibleRow(index);
  return row < 0 ? std::wstring() : ItemLabel(items_[static_cast<std::size_t>(row)]);
}

Rect PopupMenu::AccessibleItemBounds(std::uint32_t index) {
  const int row = AccessibleRow(index);
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
  // A partly scrolled row reports just the part that shows.
  return Rect::Intersect(rows_[static_cast<std::size_t>(row)], viewport_);
}

bool PopupMenu::IsAccessibleItemSelected(std::uint32_t index) {
  const int row = AccessibleRow(index);
  return row >= 0 && row == highlighted_;
}

void PopupMenu::InvokeAccessibleItem(std::uint32_t index) {
  const int row = AccessibleRow(index);
  if (row < 0) return;
  // This also scrolls the row into view. A disabled row clears the highlight instead, and Activate
  // is called for it all the same.
  if (highlighted_ != row) SetHighlight(row, false);
  Activate(row, true);
}

// The point is ignored: while open, the menu claims hits outside its bounds too, and once closed
// it claims none.
Element* PopupMenu::HitTest(Point) { return open_ ? this : nullptr; }

void PopupMenu::OnPaint(Renderer& renderer) {
  if (!open_) return;
  const Theme& t = CurrentTheme();
  CurrentChromePainter().Paint(renderer, ChromeElement::PopupFrame,
                               {.Bounds = Bounds(), .Fill = t.MenuBackground, .Stroke = t.Border,
                                .StrokeWidth = t.BorderWidth, .Radius = t.RadiusSmall, .Elevation = 3});
  // Cuts partly scrolled rows at the viewport's edge. The arrows lie outside it, so they are
  // painted after the clip is removed.
  renderer.PushClip(viewport_);
  for (std::size_t i = 0; i < rows_.size() && i < items_.size(); ++i)
    if (OverlapsVertically(rows_[i], viewport_)) PaintRow(renderer, static_cast<int>(i));
  renderer.PopClip();
  PaintScrollArrow(renderer, -1);
  PaintScrollArrow(renderer, 1);
}

void PopupMenu::PaintRow(Renderer& renderer, int index) {
  const Theme& t = CurrentTheme();
  ChromePainter& painter = CurrentChromePainter();
  const MenuItem& item = items_[static_cast<std::size_t>(index)];
  const Rect& row = rows_[static_cast<std::size_t>(index)];
  if (IsSeparator(item)) {
    painter.Paint(renderer, ChromeElement::Separator,
                  {.Bounds = {row.x + LeadColumn(), row.y + row.height / 2,
                              std::max(row.width - LeadColumn() - t.Spacing3, 0.0f), 0},
                   .Direction = 1, .Stroke = t.Separator, .StrokeWidth = t.BorderWidth});
    return;
  }
  const bool highlighted = index == highlighted_;
  std::uint16_t state = item.enabled ? 0 : kChromeDisabled;
  if (highlighted) state |= kChromeSelected;
  if (index == pressed_) state |= kChromePressed;
  // Painted for each row, with a transparent fill when not highlighted, so the painter still
  // receives the disabled and pressed states.
  painter.Paint(renderer, ChromeElement::MenuHighlight,
                {.Bounds = row, .State = state, .Fill = highlighted ? t.SelectionBackground : Color{0, 0, 0, 0}});
  // Disabled wins over highlighted, since keyboard or pointer code may highlight a disabled row
  // through allow_disabled.
  const Color text = !item.enabled ? t.TextDisabled : (highlighted ? t.TextOnSelection : t.Text);
  const float icon = t.CheckMarkSize;
  const float icon_y = row.y + (row.height - icon) / 2;
  if (item.checked)
    painter.Paint(renderer, ChromeElement::MenuCheck,
                  {.Bounds = {row.x + t.Spacing3, icon_y, icon, icon}, .State = state, .Stroke = text,
                   .StrokeWidth = t.BorderWidth});
  if (item.swatches.empty()) {
    const Rect label{row.x + LeadColumn(), row.y, std::max(row.width - LeadColumn() - TrailColumn(), 0.0f),
                     row.height};
    // Literal, because ItemLabel and ItemShortcut have already translated the text.
    Renderer::TextStyle style{.size = t.FontSize, .valign = 1, .ellipsis = true, .literal = Renderer::Literal::Yes};
    renderer.DrawText(ItemLabel(item), label, text, style);
    const std::wstring keys = ItemShortcut(item);
    // The shortcut shares the label's rectangle and differs only in alignment; the measured width
    // is what keeps the two apart.
    style.halign = 2;
    if (!keys.empty()) renderer.DrawText(keys, label, text, style);
  } else {
    const float box = t.Spacing7;
    for (std::size_t k = 0; k < item.swatches.size(); ++k) {
      // With a box of 20 and a gap of 4, the third square starts 48 after the lead column.
      const Rect square{row.x + LeadColumn() + static_cast<float>(k) * (box + t.Spacing2),
                        row.y + (row.height - box) / 2, box, box};
      // The colour is inset so that the outline of the selected swatch stands clear of it.
      const float in = t.Spacing1;
      renderer.FillRect({square.x + in, square.y + in, square.width - 2 * in, square.height - 2 * in},
                        item.swatches[k]);
      if (static_cast<int>(k) == item.selected_swatch) renderer.StrokeRect(square, text, t.BorderWidth);
    }
  }
  if (!item.children.empty())
    painter.Paint(renderer, ChromeElement::SubmenuArrow,
                  {.Bounds = {row.x + row.width - TrailColumn() + t.Spacing3, icon_y, icon, icon}, .State = state,
                   .Direction = 6, .Stroke = text, .StrokeWidth = t.BorderWidth});
  // Comes last so that it covers the row's text, marks and swatches.
  if (!item.enabled)
    painter.Paint(renderer, ChromeElement::DisabledOverlay,
                  {.Bounds = row, .State = kChromeDisabled, .Fill = t.MenuBackground});
}

void PopupMenu::PaintScrollArrow(Renderer& renderer, int which) {
  const Rect& arrow = which < 0 ? up_arrow_ : down_arrow_;
  if (!(arrow.width > 0 && arrow.height > 0)) return;
  // At an end the arrow is not painted but its band stays reserved, so the rows do not jump when
  // scrolling starts or stops. The tolerance matches the smallest move ScrollBy accepts.
  if (which < 0 ? !(scroll_offset_ > 0.01f) : !(scroll_offset_ < MaxScroll() - 0.01f)) return;
  const Theme& t = CurrentTheme();
  ChromePainter& painter = CurrentChromePainter();
  const bool hot = hover_arrow_ == which;
  painter.Paint(renderer, ChromeElement::MenuHighlight,
                {.Bounds = arrow, .State = static_cast<std::uint16_t>(hot ? kChromeHot : 0),
                 .Fill = hot ? t.SelectionBackground : t.MenuBackground});
  // Shrinks the mark to fit when the arrow's band is low or narrow.
  const float size = std::min({t.CheckMarkSize, arrow.width, arrow.height});
  painter.Paint(renderer, which < 0 ? ChromeElement::ArrowUp : ChromeElement::ArrowDown,
                {.Bounds = {arrow.x + (arrow.width - size) / 2, arrow.y + (arrow.height - size) / 2, size, size},
                 .Direction = static_cast<std::uint8_t>(which < 0 ? 3 : 4),
                 .Stroke = hot ? t.TextOnSelection : t.Text, .StrokeWidth = t.BorderWidth});
}

}  // namespace vx::ui
