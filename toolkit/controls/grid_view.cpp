// The grid view: layout arithmetic, hit testing, selection, press and marquee
// records, accessibility items, painting, pointer, wheel, keys, type-ahead
// and the motion tick of smooth scrolling and marquee auto-scroll.
#include "toolkit/controls/grid_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/drag_chip.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Shows a scrolling grid of equal cells, filled row by row, without keeping a rectangle for each
// item. ComputeGridMetrics derives columns, cell size and content height on demand, and hit
// testing, painting, the marquee and the wheel work from it. A press first saves the selection,
// then becomes a click, an item drag or a marquee; a cancel puts the saved selection back. Code
// that changes the scroll offset clamps it before the scroll bar is updated and a repaint asked
// for. Tick moves the offset for wheel animation and marquee auto-scroll.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Caps at the largest 32-bit value instead of wrapping, so a huge count can't turn negative and be
// taken for the -1 that means no item.
std::int32_t Saturate32(std::uint64_t value) {
  return value > static_cast<std::uint64_t>(kInt32Max) ? std::numeric_limits<std::int32_t>::max()
                                                        : static_cast<std::int32_t>(value);
}

// Rectangles that merely share an edge don't overlap. One without height or width still does when
// it lies inside the other, so a marquee drawn as a straight line catches the cells it crosses.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

GridView::GridView() {
  SetFocusable(true);
  SetClipsChildren(true);
  scroll_bar_ = std::make_shared<ScrollBar>(kScrollVertical);
  // The user moved the bar, so a running wheel animation has to end first; otherwise the next Tick
  // would overwrite the new offset. The bar already holds this value, so it isn't sent back.
  scroll_bar_->OnValueChanged = [this](float value) {
    StopScrollAnimation();
    scroll_offset_ = value;
    Invalidate(kDirtyPaint);
  };
  // The grid scrolls from its own keys; Tab passes the bar by.
  scroll_bar_->SetTabStop(false);
  AddChild(scroll_bar_);
  Invalidate(kDirtyPaint);
}

GridView::~GridView() {
  // The handler captures this, and the bar is shared, so it is unhooked in case the bar outlives
  // the grid.
  if (scroll_bar_) scroll_bar_->OnValueChanged = nullptr;
  marquee_base_.clear();
  press_.saved.Reset(0);
  scroll_bar_.reset();
  CellPainter = nullptr;
  DragStartCallback = nullptr;
}

// ---- Layout ----

GridLayoutMetrics GridView::MetricsForWidth(const Rect& content, float width) const {
  const float s = UiScale();
  const double w = static_cast<double>(cell_width_) * s;
  const double h = static_cast<double>(cell_height_) * s;
  const double gap = static_cast<double>(spacing_) * s;
  GridLayoutMetrics m;
  m.cell_height = static_cast<float>(h);
  m.spacing = static_cast<float>(gap);
  if (w + gap > 0) {
    // n cells need n widths but just n - 1 gaps, so one gap is added to the available width before
    // dividing. At width 350, cell 100 and gap 10 this is 360 / 110, which gives 3 columns. A view
    // narrower than one cell still gets one column.
    const double fit = std::trunc((width + gap) / (w + gap));
    m.columns = static_cast<std::int32_t>(std::clamp(fit, 1.0, static_cast<double>(kInt32Max)));
  }
  // Filling shares what is left after the gaps: (350 - 2 * 10) / 3 makes each cell 110 wide
  // instead of 100.
  m.cell_width = fill_width_ ? static_cast<float>(std::max(1.0, (width - (m.columns - 1) * gap) / m.columns))
                             : static_cast<float>(w);
  const std::uint64_t columns = static_cast<std::uint64_t>(m.columns);
  // Rounds up by testing the remainder; adding columns - 1 before dividing could overflow for a
  // very large count.
  const std::uint64_t rows = item_count_ / columns + (item_count_ % columns != 0 ? 1 : 0);
  // The last row has no gap below it: 10 items in 3 columns make 4 rows, and with height 50 and
  // gap 10 that is 4 * 60 - 10 = 230.
  m.content_height = item_count_ > 0 ? static_cast<float>(static_cast<double>(rows) * (h + gap) - gap) : 0.0f;
  // The height here is that of the viewport, not of the scrolled content; callers use it for hit
  // tests and for the scroll limit.
  m.content_rect = {content.x, content.y, width, content.height};
  return m;
}

// Lays out at full width first and repeats with the bar's thickness taken off if the content is
// too tall. One repeat is enough: a narrower width can't add columns, so the content can't get
// shorter and make the bar needless. With cells of 100, a gap of 10 and a bar 12 thick, a width of
// 320 goes from 3 columns to 2.
GridLayoutMetrics GridView::ComputeGridMetrics() const {
  const Rect content = ContentBounds();
  GridLayoutMetrics m = MetricsForWidth(content, content.width);
  // Half a unit of slack keeps rounding from bringing up a bar; OnArrange uses the same slack when
  // it shows the bar.
  if (m.content_height > content.height + 0.5f) {
    const float narrowed = std::max(0.0f, content.width - scroll_bar_->Thickness());
    m = MetricsForWidth(content, narrowed);
    m.needs_scroll_bar = true;
  }
  return m;
}

std::int32_t GridView::RowCount() const {
  const std::uint64_t columns = static_cast<std::uint64_t>(std::max(1, ColumnCount()));
  return Saturate32(item_count_ / columns + (item_count_ % columns != 0 ? 1 : 0));
}

std::int32_t GridView::RowOfItem(std::uint64_t index) const {
  if (index >= item_count_) return -1;
  return Saturate32(index / static_cast<std::uint64_t>(std::max(1, ColumnCount())));
}

std::int32_t GridView::ColumnOfItem(std::uint64_t index) const {
  if (index >= item_count_) return -1;
  return Saturate32(index % static_cast<std::uint64_t>(std::max(1, ColumnCount())));
}

float GridView::RowPitch() const { return (cell_height_ + spacing_) * UiScale(); }

std::pair<float, float> GridView::ScaledCellSize() const {
  return {cell_width_ * UiScale(), cell_height_ * UiScale()};
}

float GridView::ScaledSpacing() const { return spacing_ * UiScale(); }

// Gives the cell in view coordinates, so the rectangle of a scrolled-away item lies outside the
// viewport. Item 7 in 3 columns is row 2, column 1; with pitches of 110 and 60, the content at the
// origin and an offset of 30, it starts at (110, 90).
Rect GridView::ItemRect(std::uint64_t index) const {
  if (index >= item_count_) return {};
  const GridLayoutMetrics m = ComputeGridMetrics();
  const std::uint64_t columns = static_cast<std::uint64_t>(m.columns);
  const double row = static_cast<double>(index / columns);
  const double column = static_cast<double>(index % columns);
  // The row product is formed in double and the offset taken off before narrowing, because a float
  // would lose whole units far down a long grid.
  return {static_cast<float>(m.content_rect.x + column * (m.cell_width + m.spacing)),
          static_cast<float>(m.content_rect.y + row * (m.cell_height + m.spacing) - scroll_offset_), m.cell_width,
          m.cell_height};
}

// Inverts ItemRect by dividing by the pitch, then rejects points in the gap after the cell. With
// cell 100 and pitch 110, x = 205 is 95 into column 1 and hits, while x = 215 is 105 in and
// misses. The blank places after the last item and the strip beside the narrowed content give -1
// too.
std::int32_t GridView::ItemAtPoint(Point point) const {
  const GridLayoutMetrics m = ComputeGridMetrics();
  const Rect& c = m.content_rect;
  if (!(point.x >= c.x && point.y >= c.y && point.x < c.x + c.width && point.y < c.y + c.height)) return -1;
  const double dx = point.x - c.x;
  const double dy = static_cast<double>(point.y) - c.y + scroll_offset_;
  if (dy < 0) return -1;
  const double pitch_x = static_cast<double>(m.cell_width) + m.spacing;
  const double pitch_y = static_cast<double>(m.cell_height) + m.spacing;
  if (pitch_x <= 0 || pitch_y <= 0) return -1;
  const double column = std::trunc(dx / pitch_x);
  if (column >= m.columns || dx - column * pitch_x > m.cell_width) return -1;
  const double row = std::trunc(dy / pitch_y);
  if (dy - row * pitch_y > m.cell_height) return -1;
  const double index = row * m.columns + column;
  // Compared as doubles before the cast, since an index too large for 32 bits can't be returned.
  if (index < 0 || index >= static_cast<double>(item_count_) || index > static_cast<double>(kInt32Max)) return -1;
  return static_cast<std::int32_t>(index);
}

// Changes the offset alone. Callers must follow it with UpdateScrollBar, or with an invalidation
// that brings a new arrangement, or the bar shows a stale position.
void GridView::ClampScrollOffset() {
  const float limit = std::max(0.0f, ContentHeight() - ContentBounds().height);
  scroll_offset_ = std::max(0.0f, std::min(scroll_offset_, limit));
}

// Returns a half-open range made of whole rows, partly visible ones included. With 40 items in 3
// columns, pitch 60, offset 130 and view height 200, the rows run from 2 to 5 and the result is
// {6, 18}.
std::pair<std::uint64_t, std::uint64_t> GridView::VisibleRange() const {
  const GridLayoutMetrics m = ComputeGridMetrics();
  const float view_height = ContentBounds().height;
  const double pitch = static_cast<double>(m.cell_height) + m.spacing;
  if (item_count_ == 0 || view_height <= 0 || m.columns <= 0 || pitch <= 0) return {0, 0};
  const double first_row = std::max(0.0, std::trunc(scroll_offset_ / pitch));
  const double last_row = std::max(first_row, std::trunc((scroll_offset_ + view_height) / pitch));
  const double count = static_cast<double>(item_count_);
  const double first = std::min(first_row * m.columns, count);
  const double end = std::min((last_row + 1) * m.columns, count);
  return {static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(end)};
}

// ---- Setters ----

void GridView::SetItemCount(std::uint64_t count) {
  if (count == item_count_) return;
  item_count_ = count;
  // The mask must match the new count before the current item is set in it. Of the old selection
  // just the current item is carried over, if it still exists: going from 10 items to 5 with item
  // 7 current leaves none.
  selection_.mask.Reset(count);
  if (!IsItemIndex(selection_.current, count))
    selection_.current = -1;
  else
    selection_.mask.Set(static_cast<std::size_t>(selection_.current));
  selection_.anchor = selection_.current;
  // The item under the pointer may be another one now; the next pointer move finds it again.
  selection_.hover = -1;
  ClampScrollOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetCellSize(float width, float height) {
  // NaN is tested by itself because std::max(NaN, 1.0f) returns NaN. The minimum of 1 keeps the
  // pitch positive for the divisions in the layout and hit tests.
  cell_width_ = std::isnan(width) ? 1.0f : std::max(width, 1.0f);
  cell_height_ = std::isnan(height) ? 1.0f : std::max(height, 1.0f);
  ClampScrollOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetSpacing(float spacing) {
  spacing_ = std::isnan(spacing) ? 0.0f : std::max(spacing, 0.0f);
  ClampScrollOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetFillWidth(bool fill) {
  if (fill == fill_width_) return;
  fill_width_ = fill;
  ClampScrollOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetEmptyText(std::wstring text) {
  EmptyText = std::move(text);
  Invalidate(kDirtyPaint);
}

void GridView::SetScrollOffset(float offset) {
  // Must come first: Tick copies the animation's value into the offset and would undo this one.
  StopScrollAnimation();
  scroll_offset_ = std::isfinite(offset) ? offset : 0.0f;
  ClampScrollOffset();
  UpdateScrollBar();
  Invalidate(kDirtyPaint);
}

// Leaves the view where it is and makes the animation agree with it. An active marquee needs the
// same tick for its auto-scroll, so the grid stays registered then.
void GridView::StopScrollAnimation() {
  if (!scroll_animation_.animating) return;
  scroll_animation_.JumpTo(scroll_offset_);
  if (!marquee_active_) Unregister();
}

// Scrolls the least distance that shows the row: up to its top, down to its bottom, or not at all.
// Item 12 in 3 columns is row 4; with pitch 60 and cell height 50 it spans 240 to 290, so a view
// 200 high at offset 0 moves to 90.
void GridView::ScrollItemIntoView(std::uint64_t index) {
  if (index >= item_count_) return;
  StopScrollAnimation();
  const GridLayoutMetrics m = ComputeGridMetrics();
  const double pitch = static_cast<double>(m.cell_height) + m.spacing;
  const float y = static_cast<float>(static_cast<double>(index / static_cast<std::uint64_t>(m.columns)) * pitch);
  const float view_height = ContentBounds().height;
  if (scroll_offset_ > y)
    scroll_offset_ = y;
  else if (y + m.cell_height > scroll_offset_ + view_height)
    scroll_offset_ = y + m.cell_height - view_height;
  ClampScrollOffset();
  UpdateScrollBar();
  Invalidate(kDirtyPaint);
}

void GridView::UpdateScrollBar() {
  if (!scroll_bar_) return;
  scroll_bar_->SetRange(ContentHeight(), ContentBounds().height);
  scroll_bar_->SetLineStep(std::max(RowPitch(), 1.0f));
  // Silent because the grid is the source here. A notification would reach the handler from the
  // constructor, which stops the animation that Tick may be in the middle of applying.
  scroll_bar_->SetValue(scroll_offset_, ScrollNotify::kSilent);
}

// ---- Selection ----

void GridView::SelectItem(std::int32_t index, std::uint32_t flags) {
  if (index < 0) {
    // A plain click on nothing clears the selection; one with a modifier keeps what has been
    // gathered so far.
    if ((flags & (kSelectToggle | kSelectRange)) == 0) ClearSelection();
    return;
  }
  if (!IsItemIndex(index, item_count_)) return;
  const std::size_t i = static_cast<std::size_t>(index);
  if (MultiSelect && (flags & kSelectRange) && selection_.anchor >= 0) {
    // The anchor stays put, so later ranges turn around it: with anchor 3, index 7 selects 3 to 7,
    // and index 1 after that selects 1 to 3.
    selection_.mask.ClearAll();
    selection_.mask.SetRange(static_cast<std::size_t>(std::min(index, selection_.anchor)),
                             static_cast<std::size_t>(std::max(index, selection_.anchor)));
  } else if (MultiSelect && (flags & kSelectToggle)) {
    selection_.mask.Toggle(i);
    selection_.anchor = index;
  } else {
    selection_.mask.ClearAll();
    selection_.mask.Set(i);
    selection_.anchor = index;
  }
  selection_.current = index;
  SelectionChanged();
}

// Removing clears the item's own bit and leaves current item, anchor and scroll position alone.
// Indexes beyond 32 bits are refused because SelectItem can't take them.
void GridView::SetItemSelection(std::int64_t index, bool additive, bool remove) {
  if (!IsItemIndex(index, item_count_) || index > kInt32Max) return;
  if (remove) {
    selection_.mask.Clear(static_cast<std::size_t>(index));
    SelectionChanged();
    return;
  }
  SelectItem(static_cast<std::int32_t>(index), additive && MultiSelect ? kSelectToggle : 0);
  ScrollItemIntoView(static_cast<std::uint64_t>(index));
}

void GridView::ActivateItem(std::int64_t index) {
  if (!IsItemIndex(index, item_count_) || index > kInt32Max) return;
  // Selection comes before activation, so the item is already current when the activation is
  // reported.
  SelectItem(static_cast<std::int32_t>(index), 0);
  ScrollItemIntoView(static_cast<std::uint64_t>(index));
  CallActivation(static_cast<std::int32_t>(index), 0);
}

// Clamps to the ends instead of refusing the move: with 10 items in 3 columns, Down from item 8
// aims at 11 and lands on 9. Without a current item the move counts from item 0.
void GridView::MoveCurrent(std::int64_t delta, std::uint32_t flags) {
  if (item_count_ == 0) return;
  const std::int64_t last = static_cast<std::int64_t>(std::min<std::uint64_t>(item_count_ - 1, kInt32Max));
  const std::int64_t from = std::max<std::int64_t>(selection_.current, 0);
  const std::int64_t target = std::clamp(from + delta, std::int64_t{0}, last);
  SelectItem(static_cast<std::int32_t>(target), flags & kSelectRange);
  ScrollItemIntoView(static_cast<std::uint64_t>(target));
}

void GridView::SelectAll() {
  if (!MultiSelect || item_count_ == 0) return;
  selection_.mask.Reset(item_count_);
  selection_.mask.SetAll();
  // Gives later key moves a starting point.
  if (selection_.current < 0) selection_.current = 0;
  SelectionChanged();
}

// ---- Press and marquee ----

void GridView::TakePress(Point point, std::int32_t index) {
  press_.point = point;
  press_.index = index;
  press_.pressed = true;
  press_.saved = selection_.mask;
  press_.saved_current = selection_.current;
  press_.saved_anchor = selection_.anchor;
  drag_started_ = false;
}

// Drops the saved selection but leaves the pressed index, which callers clear themselves when the
// gesture is over.
void GridView::ResetPress() {
  press_.pressed = false;
  press_.saved.Reset(0);
  press_.saved_current = -1;
  press_.saved_anchor = -1;
}

bool GridView::RestoreSavedSelection() {
  if (!press_.pressed) return false;
  SelectionMask saved = std::move(press_.saved);
  // The item count may have changed since the press, so the saved mask is fitted to the present
  // one and the saved indexes are checked again below.
  saved.Resize(item_count_);
  const std::int32_t current = IsItemIndex(press_.saved_current, item_count_) ? press_.saved_current : -1;
  const std::int32_t anchor = IsItemIndex(press_.saved_anchor, item_count_) ? press_.saved_anchor : current;
  // Compared before the move below empties the saved mask; a cancel that changes nothing isn't
  // reported.
  const bool unchanged = current == selection_.current && saved == selection_.mask;
  selection_.mask = std::move(saved);
  selection_.current = current;
  selection_.anchor = anchor;
  ResetPress();
  if (!unchanged) SelectionChanged();
  return true;
}

// Arms the marquee without showing it; UpdateMarquee makes it active once the pointer has moved
// far enough. With Ctrl, the present selection becomes the base that the marquee adds to.
// Otherwise it is cleared, which a cancel can still undo because TakePress has saved it.
void GridView::BeginMarquee(Point point, std::uint32_t modifiers) {
  marquee_base_.clear();
  if (modifiers & kModCtrl) {
    for (std::uint32_t index : selection_.mask.Indices())
      if (index <= static_cast<std::uint32_t>(kInt32Max)) marquee_base_.push_back(static_cast<int>(index));
  } else {
    ClearSelection();
  }
  marquee_start_ = point;
  marquee_end_ = point;
  marquee_armed_ = true;
  marquee_active_ = false;
  deferred_click_ = false;
  press_.index = -1;
}

void GridView::UpdateMarquee(Point point) {
  marquee_end_ = point;
  // The threshold counts just once: an active marquee stays active when the pointer comes back to
  // its start. Registering starts the ticks that scroll at the edges.
  if (!marquee_active_ && IsBeyondDragThreshold(marquee_start_, point, 4 * UiScale())) {
    marquee_active_ = true;
    Register();
  }
  if (marquee_active_) SelectItemsInMarquee();
  Invalidate(kDirtyPaint);
}

Rect GridView::MarqueeRect() const { return RectFromPoints(marquee_start_, marquee_end_); }

// Starts again from the base selection at each call, so items the marquee no longer touches drop
// out. The row and column range keeps the work to cells near the rectangle, not the whole grid.
void GridView::SelectItemsInMarquee() {
  const Rect r = MarqueeRect();
  std::vector<int> list = marquee_base_;
  const auto [cell_w, cell_h] = ScaledCellSize();
  if (item_count_ > 0 && cell_w > 0 && cell_h > 0) {
    const GridLayoutMetrics m = ComputeGridMetrics();
    const double pitch_x = static_cast<double>(m.cell_width) + m.spacing;
    const double pitch_y = static_cast<double>(m.cell_height) + m.spacing;
    const Rect& c = m.content_rect;
    const std::uint64_t columns = static_cast<std::uint64_t>(m.columns);
    const double rows = static_cast<double>(item_count_ / columns + (item_count_ % columns != 0 ? 1 : 0));
    // Dividing by the pitch counts the gap as part of the cell, so the range can hold a cell that
    // isn't touched. With cell 100 and pitch 110, a marquee from x = 105 starts at column 0,
    // though that cell ends at 100; the Overlaps test below drops it.
    const double first_column = std::max(0.0, std::floor((r.x - c.x) / pitch_x));
    const double last_column = std::min(m.columns - 1.0, std::floor((r.x + r.width - c.x) / pitch_x));
    const double first_row = std::max(0.0, std::floor((static_cast<double>(r.y) - c.y + scroll_offset_) / pitch_y));
    const double bottom = static_cast<double>(r.y) + r.height - c.y + scroll_offset_;
    const double last_row = std::min(rows - 1, std::max(first_row, std::floor(bottom / pitch_y)));
    // Tells quickly whether an item is in the list already, so one that is in the base and under
    // the marquee isn't added twice.
    SelectionMask listed;
    listed.Reset(item_count_);
    for (int index : list)
      if (IsItemIndex(index, item_count_)) listed.Set(static_cast<std::size_t>(index));
    for (double row = first_row; row <= last_row; ++row) {
      for (double column = first_column; column <= last_column; ++column) {
        const double index = row * m.columns + column;
        if (index >= static_cast<double>(item_count_) || index > static_cast<double>(kInt32Max)) continue;
        const std::size_t i = static_cast<std::size_t>(index);
        if (listed.Test(i) || !Overlaps(r, ItemRect(i))) continue;
        listed.Set(i);
        list.push_back(static_cast<int>(i));
      }
    }
  }
  selection_.mask.Reset(item_count_);
  for (int index : list)
    if (IsItemIndex(index, item_count_)) selection_.mask.Set(static_cast<std::size_t>(index));
  // The last item added becomes current, or the end of the base when the marquee adds nothing. The
  // front of the list is the fallback if that index is past the item count.
  std::int32_t current = -1;
  if (!list.empty() && IsItemIndex(list.back(), item_count_))
    current = list.back();
  else if (!list.empty() && IsItemIndex(list.front(), item_count_))
    current = list.front();
  selection_.current = current;
  selection_.anchor = current;
  SelectionChanged();
}

void GridView::EndMarquee(bool restore) {
  // Has to precede ResetPress below, which throws the saved selection away.
  if (restore) RestoreSavedSelection();
  marquee_armed_ = false;
  marquee_active_ = false;
  press_.index = -1;
  deferred_click_ = false;
  marquee_base_.clear();
  ResetPress();
  Invalidate(kDirtyPaint);
}

void GridView::PaintMarqueeOverlay(Renderer& renderer) {
  if (!marquee_active_) return;
  renderer.PushClip(ContentBounds());
  PaintMarquee(renderer, MarqueeRect());
  renderer.PopClip();
}

// ---- Accessibility ----

std::uint32_t GridView::AccessibleItemCount() {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(item_count_, std::numeric_limits<std::uint32_t>::max()));
}

std::wstring GridView::AccessibleItemName(std::uint32_t index) {
  if (index >= item_count_) return {};
  // A provided name wins; otherwise the position is counted from 1, so item 7 in 3 columns is "Row
  // 3, column 2".
  if (std::optional<std::wstring> name = ProvidedName(index)) return *name;
  const std::uint64_t columns = static_cast<std::uint64_t>(std::max(1, ColumnCount()));
  return L"Row " + std::to_wstring(index / columns + 1) + L", column " + std::to_wstring(index % columns + 1);
}

bool GridView::IsAccessibleItemSelectable(std::uint32_t index) {
  return IsSelectableByText(index, item_count_);
}

Rect GridView::AccessibleItemBounds(std::uint32_t index) { return ItemRect(index); }

bool GridView::SelectAccessibleItem(std::uint32_t index) {
  // Checked here because SetItemSelection ignores a bad index without reporting it.
  if (index >= item_count_ || index > kInt32Max) return false;
  SetItemSelection(index, false, false);
  return true;
}

bool GridView::IsAccessibleItemSelected(std::uint32_t index) { return selection_.mask.Test(index); }

bool GridView::IsAccessibleItemInvokable(std::uint32_t index) { return index < item_count_; }

void GridView::InvokeAccessibleItem(std::uint32_t index) { ActivateItem(index); }

// Prefers the current item, so that a click made through automation lands on it; without one, or
// without a visible centre, the element's usual point is used.
Point GridView::ClickablePoint() {
  if (IsItemIndex(selection_.current, item_count_)) {
    const Rect item = ItemRect(static_cast<std::uint64_t>(selection_.current));
    if (std::optional<Point> centre = VisibleCentre(item, Bounds())) return *centre;
  }
  return Element::ClickablePoint();
}

bool GridView::OnContextMenu(Point point) {
  // The hit test is skipped when no callback would use it.
  return CallContextMenu(ContextMenuCallback ? ItemAtPoint(point) : -1, point);
}

// ---- Measure, arrange, paint ----

Size GridView::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  return c.Clamp({std::min(3 * cell_width_ * s + 2 * spacing_ * s, c.max_width),
                  std::min(cell_height_ * s + spacing_ * s, c.max_height)});
}

void GridView::OnArrange(const Rect& content) {
  Element::OnArrange(content);
  // A new size can lower the scroll limit, so the offset is clamped before the bar gets it; the
  // bar's range must be current before its visibility is decided from it.
  ClampScrollOffset();
  UpdateScrollBar();
  const bool shown = scroll_bar_->Extent() > scroll_bar_->Viewport() + 0.5f;
  scroll_bar_->SetVisible(shown);
  if (shown) {
    const float thickness = scroll_bar_->Thickness();
    scroll_bar_->Measure({0, thickness, 0, content.height});
    // The bar takes the same strip at the right that ComputeGridMetrics leaves free of cells.
    scroll_bar_->Arrange({content.x + content.width - thickness, content.y, thickness, content.height});
  } else {
    scroll_bar_->Arrange({});
  }
}

void GridView::OnPaint(Renderer& renderer) {
  const Rect c = ContentBounds();
  const float s = UiScale();
  if (item_count_ == 0) {
    if (!EmptyText.empty())
      renderer.DrawText(EmptyText, c, ThemeColorNumber(theme_number::kTextMuted),
                        {.size = ThemeMetricNumber(theme_number::kFontSize),
                         .halign = kTextAlignCentre,
                         .valign = kTextAlignCentre,
                         .ellipsis = true});
    return;
  }
  ChromePainter& painter = CurrentChromePainter();
  const GridLayoutMetrics m = ComputeGridMetrics();
  const float radius = ThemeMetricNumber(theme_number::kRadiusSmall);
  renderer.PushClip(c);
  const double pitch = (static_cast<double>(cell_height_) + spacing_) * s;
  if (pitch > 0) {
    // Starts at the first visible row, so the cost of painting follows the view and not the item
    // count.
    const double first_row = std::max(0.0, std::trunc(scroll_offset_ / pitch));
    const double last_row = std::trunc((scroll_offset_ + c.height) / pitch);
    for (double row = first_row; row <= last_row; ++row) {
      for (std::int32_t column = 0; column < m.columns; ++column) {
        const double index = row * m.columns + column;
        if (index >= static_cast<double>(item_count_)) break;
        const std::size_t i = static_cast<std::size_t>(index);
        const Rect r = ItemRect(i);
        const bool selected = selection_.mask.Test(i);
        // Compared as signed numbers, so a hover of -1 matches no item.
        const bool hovered = static_cast<std::int64_t>(i) == selection_.hover;
        // The highlight reaches 2 scaled units beyond the cell on each side, so it shows as a rim
        // around whatever the cell painter draws.
        const Rect grown{r.x - 2 * s, r.y - 2 * s, r.width + 4 * s, r.height + 4 * s};
        if (selected || hovered)
          painter.Paint(
              renderer, selected ? ChromeElement::EditArea : ChromeElement::Card,
              {.Bounds = grown,
               .State = selected ? kChromeSelected : kChromeHot,
               .Fill = ThemeColorNumber(selected ? theme_number::kSelectionBackground : theme_number::kHoverBackground),
               .Stroke = kNoColour,
               .StrokeWidth = 0,
               .Radius = radius,
               .Elevation = static_cast<std::uint8_t>(hovered && !selected ? 1 : 0)});
        if (CellPainter) CellPainter(renderer, i, r, selected, hovered);
        // The outline comes after the cell painter, or the cell's content could cover it.
        if (selected)
          painter.Paint(renderer, ChromeElement::Button,
                        {.Bounds = grown,
                         .State = kChromeSelected,
                         .Fill = kNoColour,
                         .Stroke = ThemeColorNumber(theme_number::kAccent),
                         .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                         .Radius = radius});
      }
    }
  }
  renderer.PopClip();
  PaintMarqueeOverlay(renderer);
  if (IsFocusVisible()) {
    // The ring follows the element's bounds and not the content, so it is drawn after the clip has
    // been popped.
    const Rect& b = Bounds();
    Color ring = ThemeColorNumber(theme_number::kFocusBorder);
    ring.a = 0.5f;
    painter.Paint(renderer, ChromeElement::FocusRing,
                  {.Bounds = {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1},
                   .State = kChromeFocused,
                   .Fill = kNoColour,
                   .Stroke = ring,
                   .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                   .Radius = 0});
  }
}

// ---- Pointer ----

bool GridView::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 && event.button != 2) return false;
  Focus();
  const std::int32_t index = ItemAtPoint(event.position);
  TakePress(event.position, index);
  // The masked bits go to SelectItem as its flags, so the modifier constants must agree with the
  // select flags.
  const std::uint32_t modifiers = event.modifiers & (kModCtrl | kModShift);
  if (event.button == 1) {
    if (index < 0) {
      BeginMarquee(event.position, event.modifiers);
      return true;
    }
    // A plain press on a selected item must not reduce the selection yet, because it may start a
    // drag of the whole of it. OnPointerUp reduces it to this item if no drag followed.
    if (modifiers == 0 && selection_.mask.Test(static_cast<std::size_t>(index))) {
      selection_.current = index;
      deferred_click_ = true;
      return true;
    }
    deferred_click_ = false;
    SelectItem(index, modifiers);
    return true;
  }
  // Button 2 on a selected item keeps a multiple selection; on another item it selects that one.
  if (index >= 0 && !selection_.mask.Test(static_cast<std::size_t>(index))) SelectItem(index, 0);
  deferred_click_ = false;
  return true;
}

bool GridView::OnPointerMove(const PointerEvent& event) {
  // A marquee takes over the pointer from the press on, so hover and help text stay as they were
  // until it ends.
  if (marquee_armed_) {
    UpdateMarquee(event.position);
    return true;
  }
  const std::int32_t index = ItemAtPoint(event.position);
  if (index != selection_.hover) {
    selection_.hover = index;
    SetHelpText(index >= 0 && TooltipText ? TooltipText(static_cast<std::size_t>(index)) : std::wstring());
    Invalidate(kDirtyPaint);
  }
  if (!drag_started_ && press_.pressed && press_.index >= 0 && DragStartCallback &&
      IsBeyondDragThreshold(press_.point, event.position, 4 * UiScale())) {
    drag_started_ = true;
    deferred_click_ = false;
    const std::int32_t pressed = press_.index;
    // The press ends before the callback runs. The saved selection goes with it, so a cancel
    // during the drag leaves the selection alone.
    ResetPress();
    // Called through a copy, so the callback may replace DragStartCallback while it runs.
    std::function<void(int)> callback = DragStartCallback;
    callback(pressed);
  }
  return true;
}

// Finishes a click or a marquee. The press record is cleared before the activation, which may run
// owner code. A release after a drag has started finds no press and is left unhandled.
bool GridView::OnPointerUp(const PointerEvent& event) {
  if (press_.pressed && !marquee_armed_) {
    const std::int32_t pressed = press_.index;
    if (deferred_click_ && pressed >= 0) {
      selection_.SelectOnly(pressed, item_count_);
      SelectionChanged();
    }
    const bool dragged = drag_started_;
    press_.index = -1;
    deferred_click_ = false;
    ResetPress();
    drag_started_ = false;
    // The release must be over the pressed item; sliding off it before letting go calls the click
    // off.
    if (ActivateOnClick && event.button == 1 && !dragged && pressed >= 0 && ItemAtPoint(event.position) == pressed)
      CallActivation(pressed, event.modifiers);
    return true;
  }
  if (!marquee_armed_) return false;
  // The marquee has already set the selection as it moved, so it is simply kept. For a click on
  // empty space that is the selection BeginMarquee left.
  EndMarquee(false);
  return true;
}

void GridView::EndPressGesture() {
  deferred_click_ = false;
  press_.index = -1;
  ResetPress();
  drag_started_ = false;
}

// Puts the selection back as it was before the press, for a click and a marquee alike. False when
// there is no gesture, so Escape, which is routed here, stays free for others.
bool GridView::OnPointerCancel(const PointerEvent&) {
  if (press_.pressed && !marquee_armed_) {
    RestoreSavedSelection();
    EndPressGesture();
    return true;
  }
  if (marquee_armed_) {
    EndMarquee(true);
    EndPressGesture();
    return true;
  }
  return false;
}

bool GridView::OnPointerLeave(const PointerEvent&) {
  if (selection_.hover < 0) return false;
  selection_.hover = -1;
  Invalidate(kDirtyPaint);
  return true;
}

bool GridView::OnPointerDoubleClick(const PointerEvent& event) {
  const std::int32_t index = ItemAtPoint(event.position);
  if (index < 0) return false;
  CallActivation(index, event.modifiers);
  return true;
}

// Precise input moves the offset at once, while notches animate towards a target one row per
// notch. At either end the event still counts as handled if the grid can scroll; when everything
// fits it is passed on.
bool GridView::OnPointerWheel(const PointerEvent& event) {
  const GridLayoutMetrics m = ComputeGridMetrics();
  const float limit = std::max(0.0f, m.content_height - m.content_rect.height);
  if (event.precise) {
    if (event.precise_delta == 0 || !std::isfinite(event.precise_delta)) return false;
    const float target = std::clamp(scroll_offset_ - event.precise_delta, 0.0f, limit);
    if (target == scroll_offset_) {
      scroll_animation_.JumpTo(scroll_offset_);
      return limit > 0;
    }
    scroll_offset_ = target;
    // Ends a running animation at the new place, or the next Tick would pull the view back.
    scroll_animation_.JumpTo(target);
    ClampScrollOffset();
  } else {
    // A horizontal wheel has no vertical notches; the grid leaves it to others.
    if (event.wheel_notches == 0 || !std::isfinite(event.wheel_notches)) return false;
    const float step = RowPitch();
    // Keys and the bar move the offset without the animation, so an idle one is first brought to
    // the present position.
    if (!scroll_animation_.animating) scroll_animation_.JumpTo(scroll_offset_);
    // Counting from the target lets quick notches add up: with pitch 60, two notches down aim at
    // 60 and then 120, even if the view has reached just 20.
    const float base = scroll_animation_.animating ? scroll_animation_.target : scroll_offset_;
    const float target = std::clamp(base - event.wheel_notches * step, 0.0f, limit);
    if (target == scroll_offset_ && !scroll_animation_.animating) return limit > 0;
    scroll_animation_.SetDuration(ThemeMetricNumber(theme_number::kMotionFastMs));
    scroll_animation_.AnimateTo(target);
    // The animation may have nothing to run; the target then has to be applied here, as Tick won't
    // do it.
    if (!scroll_animation_.animating) {
      scroll_offset_ = target;
      ClampScrollOffset();
    } else {
      Register();
    }
  }
  UpdateScrollBar();
  Invalidate(kDirtyPaint);
  return true;
}

bool GridView::Tick(double seconds) {
  // Read before the step, so that the value of the final step, after which the animation no longer
  // runs, is still applied.
  const bool was_running = scroll_animation_.animating != 0;
  const bool still_running = scroll_animation_.Step(seconds);
  if (was_running) {
    scroll_offset_ = scroll_animation_.current;
    ClampScrollOffset();
    UpdateScrollBar();
    Invalidate(kDirtyPaint);
  }
  // Auto-scroll waits until the wheel animation is over, so the two don't move the offset in the
  // same tick.
  if (still_running) return true;
  if (!marquee_active_) return false;
  const Point v = DragAutoScrollVelocity(ContentRect(), marquee_end_, seconds, 2);
  if (v.y != 0) {
    const float before = scroll_offset_;
    scroll_offset_ += v.y;
    ClampScrollOffset();
    UpdateScrollBar();
    Invalidate(kDirtyPaint);
    // Scrolling moves other items under a pointer that stands still, so the marquee selects again,
    // but not once the offset is stuck at an end.
    if (scroll_offset_ != before) SelectItemsInMarquee();
  }
  Invalidate(kDirtyPaint);
  // Ticks go on while the marquee is active, since the pointer may reach an edge at any moment.
  return true;
}

// ---- Keys and characters ----

bool GridView::OnKeyDown(const KeyEvent& event) {
  const std::uint32_t key = event.virtual_key;
  if (key == kKeyEscape) return OnPointerCancel(PointerEvent{});
  if (key == kKeyEnter) {
    if (IsItemIndex(selection_.current, item_count_)) CallActivation(selection_.current, event.modifiers);
    return true;
  }
  if (key == kKeyA) {
    // Without Ctrl the letter is left unhandled here; OnChar can use it for type-ahead.
    if (!(event.modifiers & kModCtrl)) return false;
    SelectAll();
    return true;
  }
  const GridLayoutMetrics m = ComputeGridMetrics();
  const std::int64_t columns = m.columns;
  const std::int64_t current = std::max<std::int64_t>(selection_.current, 0);
  std::int64_t delta = 0;
  switch (key) {
    case kKeyPageUp:
    case kKeyPageDown: {
      const double pitch = RowPitch();
      const double rows = pitch > 0 ? std::trunc(ContentBounds().height / pitch) : 1;
      // A page is the number of whole rows that fit, at least one: height 200 and pitch 60 give 3
      // rows, or 9 items in 3 columns. The cap of 1e9 keeps the product within 64 bits.
      const std::int64_t page = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::min(rows, 1e9))) * columns;
      delta = key == kKeyPageUp ? -page : page;
      break;
    }
    case kKeyEnd:
      // Written as a distance because MoveCurrent adds it to the current item: with 10 items and
      // item 4 current it is 5.
      delta = static_cast<std::int64_t>(std::min<std::uint64_t>(item_count_, kInt32Max)) - 1 - current;
      break;
    case kKeyHome:
      delta = -current;
      break;
    case kKeyLeft:
      delta = -1;
      break;
    case kKeyRight:
      delta = 1;
      break;
    case kKeyUp:
      delta = -columns;
      break;
    case kKeyDown:
      delta = columns;
      break;
    default:
      return false;
  }
  // Shift extends the range from the anchor; without it the target becomes the sole selection.
  MoveCurrent(delta, event.modifiers & kModShift ? kSelectRange : 0);
  return true;
}

bool GridView::OnChar(const KeyEvent& event) {
  if (!IsEffectivelyEnabled() || !TypeAheadEnabled || item_count_ == 0 || !ItemText) return false;
  const wchar_t ch = event.character;
  // Control characters are not text, and a space counts just inside a prefix, so a leading one is
  // left to others.
  if (ch < 32 || ch == 127 || (ch == L' ' && TypeAhead.prefix.empty())) return false;
  const std::function<std::wstring(int)> text = [this](int index) {
    return ItemText(static_cast<std::size_t>(index));
  };
  const std::int32_t index =
      TypeAhead.Match(ch, selection_.current, static_cast<int>(std::min<std::uint64_t>(item_count_, kInt32Max)), text);
  // A character without a match is still handled, so it doesn't go on to do something elsewhere.
  if (index < 0) return true;
  selection_.SelectOnly(index, item_count_);
  SelectionChanged();
  ScrollItemIntoView(static_cast<std::uint64_t>(index));
  return true;
}

void GridView::OnLostFocus() {
  // Typing after the focus returns starts a new search instead of continuing the old prefix.
  TypeAhead.prefix.clear();
  TypeAhead.last_key_time = 0;
}

}  // namespace vx::ui
