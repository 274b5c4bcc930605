// The list view's column layout: laid-out widths from the stored columns
// (hide priorities, minimums, wants of the fixed columns, flexible shares),
// hit tests of columns and borders, the border drag, and showing, hiding,
// resetting, saving and restoring columns.
#include <algorithm>
#include <cmath>

#include "toolkit/collections/list_view.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Turns the stored columns into pixel widths and keeps the stored columns consistent as they are
// dragged, hidden or restored. ColumnWidths computes a fresh vector parallel to columns, in which
// 0 means not shown; the hit tests walk that vector and skip the zeros. A border drag writes new
// stored widths, and the next layout turns them back into pixels. Stored widths are unscaled,
// laid-out ones are multiplied by UiScale. The methods that hide or replace columns keep at least
// one visible as long as there are columns.
constexpr float kColumnInset = 8;  // DIPs from the content's left edge to the first column
constexpr float kBorderSlop = 5;   // DIPs either side of a border that hit it
// Absorbs rounding, so that minimums that fit exactly do not cost a column its place.
constexpr float kSumTolerance = 0.01f;

std::size_t VisibleCount(const std::vector<ListView::Column>& columns) {
  return static_cast<std::size_t>(
      std::count_if(columns.begin(), columns.end(), [](const ListView::Column& c) { return c.visible; }));
}

}  // namespace

// Works on a local mask, so a column dropped for lack of room keeps its visible flag and returns
// once the list is wide enough. Minimums are served first, then the wants of fixed columns, then
// the flexible columns share what is left.
std::vector<float> ListView::ColumnWidths() const {
  const float s = UiScale();
  const Rect bounds = ContentBounds();
  const float bar = scrollArea.IsScrollable() && scrollArea.Bar() ? scrollArea.Bar()->Thickness() : 0;
  const float available = std::max(bounds.width - kColumnInset * s - bar, 0.0f);
  const std::size_t n = columns.size();
  std::vector<float> widths(n, 0);
  std::vector<bool> mask(n);
  for (std::size_t i = 0; i < n; ++i) mask[i] = columns[i].visible;
  auto minimum_sum = [&] {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (mask[i]) sum += s * columns[i].minWidth;
    return sum;
  };
  // Each pass drops one column, the one with the highest hidePriority; the strict comparison in a
  // right-to-left scan gives ties to the rightmost. Columns with priority 0 or less are not
  // candidates, so the loop can end with the minimums still too wide.
  while (minimum_sum() > available + kSumTolerance) {
    int candidate = -1;
    for (std::size_t k = n; k-- > 0;) {
      if (!mask[k] || columns[k].hidePriority <= 0) continue;
      if (candidate < 0 || columns[k].hidePriority > columns[static_cast<std::size_t>(candidate)].hidePriority)
        candidate = static_cast<int>(k);
    }
    if (candidate < 0) break;
    mask[static_cast<std::size_t>(candidate)] = false;
  }
  const double minimums = minimum_sum();
  if (minimums > available + kSumTolerance) {
    // Nothing more can be dropped, so the minimums shrink in proportion: 400 wanted in 300 gives a
    // factor of 0.75, and a minimum of 100 becomes 75.
    const double factor = minimums > 0 ? available / minimums : 0;
    for (std::size_t i = 0; i < n; ++i)
      if (mask[i]) widths[i] = static_cast<float>(s * columns[i].minWidth * factor);
    return widths;
  }
  double wants = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask[i]) continue;
    widths[i] = s * columns[i].minWidth;
    if (!columns[i].flexible) wants += std::max(s * columns[i].width - s * columns[i].minWidth, 0.0f);
  }
  const double free_space = std::max(available - minimums, 0.0);
  // Fixed columns never get more than they want. With wants of 60 and 40 and only 50 free, they
  // receive 30 and 20, and nothing remains for the flexible ones.
  const double granted = std::min(wants, free_space);
  if (wants > 0)
    for (std::size_t i = 0; i < n; ++i)
      if (mask[i] && !columns[i].flexible)
        widths[i] +=
            static_cast<float>(std::max(s * columns[i].width - s * columns[i].minWidth, 0.0f) / wants * granted);
  const double rest = free_space - granted;
  double weights = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i] && columns[i].flexible) weights += std::max(columns[i].width, 0.0f);
  // For a flexible column width is a weight, not a size: weights 1 and 3 split a rest of 200 into
  // 50 and 150. Without a positive weight the rest stays empty.
  if (weights > 0 && rest > 0)
    for (std::size_t i = 0; i < n; ++i)
      if (mask[i] && columns[i].flexible)
        widths[i] += static_cast<float>(std::max(columns[i].width, 0.0f) / weights * rest);
  return widths;
}

int ListView::ColumnAtX(float x, const std::vector<float>& widths) const {
  float left = ContentBounds().x + kColumnInset * UiScale();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] <= 0) continue;
    if (x >= left && x < left + widths[i]) return static_cast<int>(i);
    left += widths[i];
  }
  return -1;
}

// In a row whose outline spans the columns, a hit on any column counts as column 0. A point beside
// the columns still gives -1.
int ListView::CellColumnAtX(float x, const std::vector<float>& widths, int row) const {
  const int column = ColumnAtX(x, widths);
  if (column >= 0 && row >= 0 && rowOutline && static_cast<std::size_t>(row) < rowCount &&
      rowOutline(static_cast<std::size_t>(row)).spanColumns)
    return 0;
  return column;
}

// Returns the column left of the border. The right edge of the last shown column is no border, as
// a resize needs a neighbour to trade width with; where two borders are both in reach, the left
// one wins.
int ListView::ColumnBorderAtX(float x, const std::vector<float>& widths) const {
  if (widths.empty()) return -1;
  const float slop = kBorderSlop * UiScale();
  float edge = ContentBounds().x + kColumnInset * UiScale();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] <= 0) continue;
    edge += widths[i];
    if (std::fabs(edge - x) > slop) continue;
    for (std::size_t k = i + 1; k < widths.size(); ++k)
      if (widths[k] > 0) return static_cast<int>(i);
  }
  return -1;
}

void ListView::UpdateColumnResize(float x) {
  if (resizeColumn < 0 || resizeNeighbour < 0) return;
  if (static_cast<std::size_t>(resizeColumn) >= columns.size() ||
      static_cast<std::size_t>(resizeNeighbour) >= columns.size())
    return;
  const float s = UiScale();
  const float d = std::max(s, 0.01f);
  Column& left = columns[static_cast<std::size_t>(resizeColumn)];
  Column& next = columns[static_cast<std::size_t>(resizeNeighbour)];
  // The pair keeps its combined width, measured from the start of the drag so that moves do not
  // add up errors. From 120 and 80 with minimums of 50, a move by 100 stops at 150 and 50. high is
  // never below low, which std::clamp requires; if both minimums cannot fit, the left one wins.
  const float total = resizeStartWidth + resizeNeighbourStartWidth;
  const float low = s * left.minWidth;
  const float high = std::max(total - s * next.minWidth, low);
  const float proposed = std::clamp(x - resizeStartX + resizeStartWidth, low, high);
  // At most one side of a mixed pair is written: the flexible one follows by taking the rest in
  // ColumnWidths. If both are flexible the left becomes fixed, or its width would only act as a
  // weight.
  if (left.flexible && next.flexible) {
    left.width = proposed / d;
    left.flexible = false;
  } else if (left.flexible) {
    next.width = (total - proposed) / d;
  } else {
    left.width = proposed / d;
    if (!next.flexible) next.width = (total - proposed) / d;
  }
  Invalidate(kDirtyPaint);
}

void ListView::EndColumnResize(bool commit) {
  if (resizeColumn < 0) return;
  const bool valid = resizeNeighbour >= 0 && static_cast<std::size_t>(resizeColumn) < columns.size() &&
                     static_cast<std::size_t>(resizeNeighbour) < columns.size();
  if (!commit && valid) {
    Column& left = columns[static_cast<std::size_t>(resizeColumn)];
    Column& next = columns[static_cast<std::size_t>(resizeNeighbour)];
    left.width = resizeSavedWidth;
    left.flexible = resizeSavedFlexible;
    next.width = resizeSavedNeighbourWidth;
    next.flexible = resizeSavedNeighbourFlexible;
    resizeColumn = resizeNeighbour = -1;
    SetPressed(false);
    Invalidate(kDirtyPaint);
    return;
  }
  // The drag state is cleared before the callback, so the owner sees a finished drag.
  resizeColumn = resizeNeighbour = -1;
  SetPressed(false);
  if (commit && onColumnsChanged) onColumnsChanged();
  Invalidate(kDirtyPaint);
}

void ListView::SetColumns(std::vector<Column> newColumns) {
  columns = std::move(newColumns);
  if (!columns.empty() && VisibleCount(columns) == 0) columns.front().visible = true;
  // Copied after the visibility rule is applied, so ResetColumns cannot bring back an all-hidden
  // set.
  defaultColumns = columns;
  Invalidate(kDirtyAll);
}

void ListView::ResetColumns() {
  if (defaultColumns.empty()) return;
  columns = defaultColumns;
  Invalidate(kDirtyAll);
}

// Returns true only if something changed. It reports through onColumnVisibilityChanged alone,
// whereas ToggleColumnFromMenu also calls onColumnsChanged.
bool ListView::SetColumnVisible(const std::wstring& key, bool visible) {
  const auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.key == key; });
  if (it == columns.end() || it->visible == visible) return false;
  if (!visible && (!it->hideable || VisibleCount(columns) < 2)) return false;
  it->visible = visible;
  Invalidate(kDirtyAll);
  if (onColumnVisibilityChanged) onColumnVisibilityChanged(key, visible);
  return true;
}

bool ListView::IsColumnVisible(const std::wstring& key) const {
  const auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.key == key; });
  return it != columns.end() && it->visible;
}

std::vector<ListView::ColumnState> ListView::ColumnLayout() const {
  std::vector<ColumnState> layout;
  layout.reserve(columns.size());
  for (const Column& c : columns) layout.push_back({c.key, c.width, c.visible});
  return layout;
}

// Saved entries set the order, unknown keys are skipped, and columns the layout does not name
// follow in their present order. Neither defaultColumns nor the callbacks are touched.
void ListView::ApplyColumnLayout(const std::vector<ColumnState>& layout) {
  if (columns.empty()) return;
  std::vector<Column> placed;
  auto is_placed = [&placed](const std::wstring& key) {
    return std::any_of(placed.begin(), placed.end(), [&](const Column& c) { return c.key == key; });
  };
  for (const ColumnState& entry : layout) {
    // A saved file may name a key twice; its first entry places the column.
    if (is_placed(entry.key)) continue;
    const auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.key == entry.key; });
    if (it == columns.end()) continue;
    Column copy = *it;
    // A usable width makes the column fixed; a zero, negative or non-finite one leaves its width
    // and flexible flag alone.
    if (std::isfinite(entry.width) && entry.width > 0) {
      copy.width = std::max(entry.width, copy.minWidth);
      copy.flexible = false;
    }
    copy.visible = copy.hideable ? entry.visible : true;
    placed.push_back(std::move(copy));
  }
  for (const Column& c : columns)
    if (!is_placed(c.key)) placed.push_back(c);
  // A layout that hides every column would leave an empty list.
  if (VisibleCount(placed) == 0) placed.front().visible = true;
  columns = std::move(placed);
  Invalidate(kDirtyAll);
}

void ListView::ToggleColumnFromMenu(int command) {
  if (command < 1 || static_cast<std::size_t>(command) > columns.size()) return;
  // A copy, so the key stays valid for the second callback's predecessor even if that callback
  // replaces the columns.
  const std::wstring key = columns[static_cast<std::size_t>(command - 1)].key;
  const bool show = !IsColumnVisible(key);
  const auto it = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.key == key; });
  if (it == columns.end() || it->visible == show) return;
  if (!show && (!it->hideable || VisibleCount(columns) < 2)) return;
  it->visible = show;
  Invalidate(kDirtyAll);
  if (onColumnVisibilityChanged) onColumnVisibilityChanged(key, show);
  if (onColumnsChanged) onColumnsChanged();
}

// Goes by the stored flag, so it may name a column that ColumnWidths dropped for lack of room.
int ListView::FirstVisibleColumn() const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].visible) return static_cast<int>(i);
  return -1;
}

}  // namespace vx::ui
