// The grid's track sizing, measure and arrange.
#include "toolkit/element/panels/grid.h"

#include <algorithm>

#include "toolkit/element/panels/stack_panel.h"

namespace vx::ui {
namespace {

// Turns column and row definitions into track sizes and places each child over the tracks its cell
// spans. ComputeTracks handles one axis at a time: fixed lengths, then auto tracks from the
// children's desired sizes, then star shares of the rest. OnMeasure must measure the children
// before it computes tracks, because auto tracks read those desired sizes. OnArrange computes the
// tracks again for the final size and measures each child at exactly its cell's size.
constexpr float kUnboundedStarLength = 200;
constexpr float kMinimumStarWeight = 0.001f;

// Three tracks with spacing 8 have 16 of gaps. The check also keeps the unsigned count - 1 from
// wrapping for an empty list.
float GapsTotal(std::size_t count, float spacing) {
  return count >= 2 ? static_cast<float>(count - 1) * spacing : 0;
}

bool HasStar(const std::vector<GridLength>& definitions) {
  return std::any_of(definitions.begin(), definitions.end(),
                     [](const GridLength& d) { return d.unit == kGridStar; });
}

// Start and length of the span [index, index + span) over the tracks, with
// the spacing between tracks; an index past the end starts after the last
// track and has length 0.
struct Span {
  float start;
  float length;
};

// Uses 64-bit positions so that a large index plus a large span cannot overflow. For sizes 100,
// 50, 80 with spacing 10, index 1 and span 5 start at 110, stop at the last track and cover 50 +
// 10 + 80 = 140.
Span SpanOf(const std::vector<float>& sizes, float spacing, std::int32_t index, std::int32_t span) {
  const std::int64_t count = static_cast<std::int64_t>(sizes.size());
  const std::int64_t first = std::max<std::int64_t>(index, 0);
  Span result{0, 0};
  for (std::int64_t i = 0; i < std::min(first, count); ++i) result.start += sizes[i] + spacing;
  if (span <= 0 || first >= count) return result;
  const std::int64_t last = std::min(first + static_cast<std::int64_t>(span), count);
  for (std::int64_t i = first; i < last; ++i) {
    if (i > first) result.length += spacing;
    result.length += sizes[i];
  }
  return result;
}

}  // namespace

// One star track on each axis gives the whole area to cell (0, 0), which is also where children
// without a cell go.
Grid::Grid() : columns_{{kGridStar, 1}}, rows_{{kGridStar, 1}} {}

Grid::~Grid() = default;

void Grid::SetColumns(std::vector<GridLength> columns) {
  columns_ = std::move(columns);
  Invalidate(kDirtyAll);
}

void Grid::SetRows(std::vector<GridLength> rows) {
  rows_ = std::move(rows);
  Invalidate(kDirtyAll);
}

void Grid::SetCell(const Element* child, GridCell cell) {
  if (!child) return;
  cells_.Upsert(child, cell) = cell;
  Invalidate(kDirtyAll);
}

GridCell Grid::CellOf(const Element* child) {
  const GridCell* found = cells_.Find(child);
  return found ? *found : GridCell{};
}

std::vector<float> Grid::ComputeTracks(const std::vector<GridLength>& definitions, float available) {
  // The axis is told by the list's address, not its contents: a copy of columns_ would be sized as
  // rows, with row spacing and row indices.
  const bool columns = &definitions == &columns_;
  const std::size_t n = definitions.size();
  std::vector<float> sizes(n, 0);
  float gaps = GapsTotal(n, columns ? column_spacing : row_spacing);
  float used = 0;
  float star_total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (definitions[i].unit == kGridFixed) {
      sizes[i] = definitions[i].value;
      used += sizes[i];
    } else if (definitions[i].unit == kGridStar) {
      // The floor keeps the divisor above zero when every star weight is 0; such tracks then get
      // length 0.
      star_total += std::max(definitions[i].value, kMinimumStarWeight);
    }
  }
  // OnMeasure passes 0 for an unbounded axis, and children measured here then get no limit.
  const float measure_limit = available > 0 ? available : kUnboundedLength;
  for (std::size_t i = 0; i < n; ++i) {
    if (definitions[i].unit != kGridAuto) continue;
    float largest = 0;
    for (const auto& child : Children()) {
      if (!child || !child->IsVisible()) continue;
      GridCell cell = CellOf(child.get());
      // A child counts only for the track it starts in, and with its full size: one 120 wide
      // spanning columns 0 and 1 makes an auto column 0 at least 120 wide.
      std::int32_t index = std::max(columns ? cell.column : cell.row, 0);
      if (static_cast<std::size_t>(index) != i) continue;
      Size desired = child->DesiredSize();
      // Reuses the size from an earlier measure; only a child with no size on either axis is
      // measured here.
      if (desired.width <= 0 && desired.height <= 0)
        desired = child->Measure({0, measure_limit, 0, measure_limit});
      largest = std::max(largest, columns ? desired.width : desired.height);
    }
    sizes[i] = largest;
    used += largest;
  }
  // With 400 available, a fixed 100, an auto 60 and two stars with spacing 10, 400 - 160 - 30 =
  // 210 remains, and weights 1 and 2 get 70 and 140. When the other tracks use up everything, the
  // stars get 0.
  float remaining = std::max(0.0f, available - used - gaps);
  for (std::size_t i = 0; i < n; ++i)
    if (definitions[i].unit == kGridStar) sizes[i] = definitions[i].value / star_total * remaining;
  return sizes;
}

Size Grid::OnMeasure(const SizeConstraints& c) {
  Size insets = PanelInsets(*this);
  float aw = c.max_width >= kUnboundedLength ? kUnboundedLength : std::max(0.0f, c.max_width - insets.width);
  float ah = c.max_height >= kUnboundedLength ? kUnboundedLength : std::max(0.0f, c.max_height - insets.height);
  for (const auto& child : Children())
    if (child && child->IsVisible()) child->Measure({0, aw, 0, ah});
  auto total = [](const std::vector<float>& sizes, float spacing) {
    float sum = GapsTotal(sizes.size(), spacing);
    for (float s : sizes) sum += s;
    return sum;
  };
  float w = total(ComputeTracks(columns_, aw >= kUnboundedLength ? 0 : aw), column_spacing);
  float h = total(ComputeTracks(rows_, ah >= kUnboundedLength ? 0 : ah), row_spacing);
  // Star tracks fill a bounded axis completely. On an unbounded one they were computed as 0, so
  // the length is that of the other tracks and gaps, or 200 if that is nothing: a fixed 100 beside
  // a star gives 100, a lone star 200.
  auto star_length = [](float length, float available) {
    if (available < kUnboundedLength) return available;
    return length <= 0 ? kUnboundedStarLength : length;
  };
  if (HasStar(columns_)) w = star_length(w, aw);
  if (HasStar(rows_)) h = star_length(h, ah);
  return {w + insets.width, h + insets.height};
}

void Grid::OnArrange(const Rect& r) {
  std::vector<float> widths = ComputeTracks(columns_, r.width);
  std::vector<float> heights = ComputeTracks(rows_, r.height);
  for (const auto& child : Children()) {
    if (!child || !child->IsVisible()) continue;
    GridCell cell = CellOf(child.get());
    Span x = SpanOf(widths, column_spacing, cell.column, cell.column_span);
    Span y = SpanOf(heights, row_spacing, cell.row, cell.row_span);
    child->Measure({x.length, x.length, y.length, y.length});
    child->Arrange({r.x + x.start, r.y + y.start, x.length, y.length});
  }
}

}  // namespace vx::ui
