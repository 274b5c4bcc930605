// The list view's construction, its row geometry and its small queries.
#include "toolkit/collections/list_view.h"

#include <algorithm>
#include <cmath>

#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// The five columns of a new list: a list of audio files.
std::vector<ListView::Column> DefaultListColumns() {
  // Name and path are the flexible columns, so their widths act as weights: spare room is shared
  // 280 to 200. The path is shortened at its start, which keeps the file name at its end readable.
  auto column = [](const wchar_t* key, const wchar_t* title, float width, float min_width, bool flexible,
                   bool truncate_start) {
    ListView::Column c;
    c.key = key;
    c.title = title;
    c.width = width;
    c.minWidth = min_width;
    c.flexible = flexible;
    c.truncateStart = truncate_start;
    return c;
  };
  return {
      column(L"name", L"Name", 280, 80, true, false),      column(L"duration", L"Time", 64, 48, false, false),
      column(L"format", L"Format", 110, 48, false, false), column(L"sampleRate", L"SR", 72, 48, false, false),
      column(L"path", L"Path", 200, 60, true, true),
  };
}

}  // namespace

ListView::ListView() {
  SetClipsChildren(true);
  Invalidate(kDirtyPaint);
  SetBackgroundSelector(&Theme::SurfaceSunken);
  SetFocusable(true);
  scrollArea.Attach(*this, Orientation::Vertical);
  // A value from the scroll bar stops a running scroll animation first, since the animation would
  // otherwise go on moving the offset away from it.
  scrollArea.OnValueChanged = [this](float value) {
    StopScrollAnimation();
    scrollOffset = value;
    Invalidate(kDirtyPaint);
  };
  columns = DefaultListColumns();
}

ListView::~ListView() = default;

void ListView::SetEmptyText(std::wstring text) {
  if (text == emptyText) return;
  emptyText = std::move(text);
  Invalidate(kDirtyPaint);
}

// A rowHeight of the list's own is unscaled and multiplied here; the theme's height is used as it
// is.
float ListView::RowHeightDip() const { return rowHeight > 0 ? rowHeight * UiScale() : CurrentTheme().RowHeight; }

float ListView::HeaderHeightDip() const { return headerHeight * UiScale(); }

float ListView::Metric(float v) { return v * UiScale(); }

// Row 0 starts below the header and the scroll offset moves rows up. With a header of 26, rows of
// 24 and an offset of 30, row 3 starts at 26 + 72 - 30 = 68 below the content's top.
Rect ListView::RowBounds(std::size_t row) const {
  const Rect c = ContentBounds();
  const float h = RowHeightDip();
  return {c.x, c.y + HeaderHeightDip() + static_cast<float>(row) * h - scrollOffset, c.width, h};
}

// The inverse of RowBounds: with a header of 26, rows of 24 and an offset of 30, y = 78 below the
// top gives floor(82 / 24) = 3. The index stays a double until it is known to be in range, so the
// cast to int cannot overflow. The header and the space below the last row give -1.
int ListView::RowAtY(float y) const {
  const Rect c = ContentBounds();
  const float header = HeaderHeightDip();
  const float h = RowHeightDip();
  if (y < c.y + header || y > c.y + c.height || h <= 0) return -1;
  const double index = std::floor((y - c.y - header + scrollOffset) / h);
  if (index < 0 || index >= static_cast<double>(rowCount)) return -1;
  return static_cast<int>(index);
}

int ListView::RowAtPoint(Point p) const {
  if (!ContentBounds().Contains(p) || scrollArea.HitTestBar(p)) return -1;
  return RowAtY(p.y);
}

Rect ListView::RowsViewport() const {
  Rect body = ContentBounds();
  const float header = HeaderHeightDip();
  body.y += header;
  body.height = std::max(body.height - header, 0.0f);
  return scrollArea.ViewportRect(body);
}

std::pair<std::size_t, std::size_t> ListView::VisibleRowRange() const {
  const float h = RowHeightDip();
  const Rect area = RowsViewport();
  if (h <= 0 || rowCount == 0 || area.height <= 0) return {0, 0};
  // A negative offset counts as 0, because converting a negative quotient to size_t would be
  // undefined.
  const double s = std::max(scrollOffset, 0.0f);
  const auto first = static_cast<std::size_t>(s / h);
  if (first >= rowCount) return {0, 0};
  // Rounding up includes a row that is only partly visible. Rows of 24, an offset of 30 and a
  // height of 100 give first = 1 and end = ceil(130 / 24) = 6, so rows 1 to 5 are returned as {1,
  // 6}.
  const double end = std::ceil((s + area.height) / h);
  std::size_t last = end >= static_cast<double>(rowCount) ? rowCount : static_cast<std::size_t>(end);
  return {first, std::max(last, first)};
}

int ListView::InsertionIndexAtY(float y) const {
  const float h = RowHeightDip();
  if (h <= 0 || rowCount == 0) return 0;
  const Rect area = RowsViewport();
  // Adding a half picks the nearest boundary between rows: with rows of 24, a distance of 82 gives
  // 3 and 90 gives 4. The clamps below allow rowCount itself, meaning behind the last row.
  double index = std::floor((y - area.y + scrollOffset) / h + 0.5);
  index = std::min(index, static_cast<double>(rowCount));
  return static_cast<int>(std::max(index, 0.0));
}

bool ListView::IsRowActive(std::size_t row) const {
  if (row >= rowCount || !rowActive) return false;
  return rowActive(row);
}

// Start of a segment that travels from just before the length to its end once per period. With
// period 2, length 100 and segment 30, t = 0.5 gives 130 * 0.25 - 30 = 2.5. A negative t leaves
// fmod negative, so adding 1 wraps the phase into the same cycle.
float ListView::SweepOffset(float t, float period, float length, float segment) {
  if (period <= 0) return 0;
  float phase = std::fmod(t, period) / period;
  if (phase < 0) phase += 1;
  return (length + segment) * phase - segment;
}

bool ListView::IsAccessibleItemSelectable(std::uint32_t) { return true; }

// Tries the focused row, then the first selected item with a visible part, then the centre of the
// list. Each candidate is clipped to the list's bounds, so a row scrolled out of them is passed
// over.
Point ListView::ClickablePoint() {
  const Rect& b = Bounds();
  auto centre_of_overlap = [&b](const Rect& r, Point* out) {
    const float left = std::max(r.x, b.x);
    const float right = std::min(r.x + r.width, b.x + b.width);
    const float top = std::max(r.y, b.y);
    const float bottom = std::min(r.y + r.height, b.y + b.height);
    if (!(left < right && top < bottom)) return false;
    *out = {(left + right) / 2, (top + bottom) / 2};
    return true;
  };
  Point p;
  if (focusRow >= 0 && static_cast<std::size_t>(focusRow) < rowCount &&
      centre_of_overlap(RowBounds(static_cast<std::size_t>(focusRow)), &p))
    return p;
  const std::uint32_t count = AccessibleItemCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!IsAccessibleItemSelected(i)) continue;
    const Rect r = AccessibleItemBounds(i);
    if (r.width > 0 && r.height > 0 && centre_of_overlap(r, &p)) return p;
  }
  return {b.x + b.width / 2, b.y + b.height / 2};
}

ListView::RowOutline ListView::OutlineOf(std::size_t row) const {
  if (!rowOutline || row >= rowCount) return RowOutline{};
  return rowOutline(row);
}

void ListView::NotifySelection() {
  if (onSelectionChanged) onSelectionChanged(focusRow);
}

void ListView::ActivateRow(int row, std::uint32_t modifiers) {
  if (onRowActivatedEx)
    onRowActivatedEx(row, modifiers);
  else if (onRowActivated)
    onRowActivated(row);
}

}  // namespace vx::ui
