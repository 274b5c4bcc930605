// The canvas view: the transform between canvas and view, hit testing, the
// selection rules, zoom, fit and scroll-into-view, the spatial index, drag
// snapping, gestures, painting, wheel and keys.
#include "toolkit/controls/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Shows rectangles kept in canvas coordinates through a view made of an origin and a zoom, and
// lets the user select, drag, pan and zoom. A press records its starting state and a tentative
// gesture, movement turns that into an item drag or a marquee, and EndGesture commits or reverts
// it. Drags do not change the items: the offset lives in drag_delta_ and goes to the owner through
// a callback. Hit testing and painting look items up in a bucket index of resting positions, which
// they bypass while items move.
constexpr float kZoomStep = 1.15f;
// A drag starts when the pointer has moved more than this (squared) from the press.
constexpr float kDragDistanceSquared = 16;
// How far outside the content a moving drag leaves the view.
constexpr float kDragOutMargin = 12;
// The margins are in view units and are divided by the zoom when applied to the origin, so the gap
// looks the same at any zoom.
constexpr float kRevealMargin = 12;
constexpr float kFitMargin = 22;
constexpr float kWheelStep = 48;
// Item indices travel as signed 32-bit numbers with -1 for none, so scans that yield such an index
// stop at this count.
constexpr std::int32_t kCanvasIndexMax = std::numeric_limits<std::int32_t>::max();


// Rectangles that merely share an edge do not overlap: 0 to 10 and 10 to 20 fail because 10 < 10
// is false. A band of zero width inside an item still counts.
bool StrictlyOverlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A bucket coordinate: trunc(value) clamped to 0..last; NaN gives 0.
std::int32_t BucketOf(double value, std::int32_t last) {
  // Written as a negation so that NaN ends here too. Both range checks must come before the cast,
  // which is undefined for NaN and for values that do not fit.
  if (!(value >= 0)) return 0;
  if (value >= last) return last;
  return static_cast<std::int32_t>(value);
}

}  // namespace

CanvasView::CanvasView() {
  SetFocusable(true);
  SetClipsChildren(true);
  SetPressed(false);
  Invalidate(kDirtyPaint);
}

CanvasView::~CanvasView() {
  ItemPainter = nullptr;
  RenameCallback = nullptr;
  DeleteCallback = nullptr;
  DragOutCallback = nullptr;
  ItemsNudgedCallback = nullptr;
  ItemsMovedCallback = nullptr;
  ZoomCallback = nullptr;
}

// ---- Model ----

void CanvasView::SetItems(std::vector<Rect> items) {
  // Must be read before the move. Only going from no items to some asks for a fit, so replacing a
  // list that had items keeps the user's view.
  const bool first_items = items_.empty() && !items.empty();
  items_ = std::move(items);
  // The old indices mean nothing in the new list, so the selection, the current item and the hover
  // are dropped.
  selection_.mask.Reset(items_.size());
  selection_.current = -1;
  selection_.hover = -1;
  hover_position_ = 0;
  RebuildSpatialIndex();
  // The fit itself runs in OnArrange, when the content size is known.
  if (first_items) fit_pending_ = true;
  Invalidate(kDirtyAll);
}

void CanvasView::SetEmptyText(std::wstring text) {
  EmptyText = std::move(text);
  Invalidate(kDirtyPaint);
}

// ---- Transform ----

Point CanvasView::CanvasToView(Point canvas) const {
  const Rect c = ContentBounds();
  // With the content at x 5, origin 10 and zoom 2, canvas x 30 lands at view x (30 - 10) * 2 + 5 =
  // 45.
  return {(canvas.x - origin_.x) * zoom_ + c.x, (canvas.y - origin_.y) * zoom_ + c.y};
}

// The inverse of CanvasToView, apart from float rounding: view x 45 in the same setting gives 40 /
// 2 + 10 = 30.
Point CanvasView::ViewToCanvas(Point view) const {
  const Rect c = ContentBounds();
  return {(view.x - c.x) / zoom_ + origin_.x, (view.y - c.y) / zoom_ + origin_.y};
}

Rect CanvasView::ItemRectInView(std::uint64_t index) const {
  if (index >= Count()) return {};
  Rect r = items_[index];
  // The one place where a running drag shifts items. Painting, hit testing and the marquee get
  // their rectangles here, so they agree while items_ keeps the resting positions.
  if (gesture_ == CanvasGesture::MovingItems && selection_.mask.Test(index)) {
    r.x += drag_delta_.x;
    r.y += drag_delta_.y;
  }
  const Point at = CanvasToView({r.x, r.y});
  return {at.x, at.y, r.width * zoom_, r.height * zoom_};
}

std::int32_t CanvasView::ItemAtPoint(Point point) const {
  // Items are clipped to the content when painted, so a point outside it cannot be on a visible
  // one.
  if (!ContentBounds().Contains(point)) return -1;
  const std::int64_t last = static_cast<std::int64_t>(std::min<std::size_t>(Count(), kCanvasIndexMax)) - 1;
  // The index files resting positions, so during an item drag it would look in the wrong buckets.
  // The scan runs from the highest index down because later items are painted on top.
  if (!HasSpatialIndex() || gesture_ == CanvasGesture::MovingItems) {
    for (std::int64_t i = last; i >= 0; --i)
      if (ItemRectInView(static_cast<std::uint64_t>(i)).Contains(point)) return static_cast<std::int32_t>(i);
    return -1;
  }
  // The buckets around the canvas point; the margin covers the rounding of
  // the two transforms.
  const Point p = ViewToCanvas(point);
  // Grows with the coordinates because float precision shrinks as they do. With a cell of 100 at
  // point (1000, 500) it is 0.1 + 0.015 + 0.001 = 0.116.
  const double margin = index_cell_ * 1e-3 + (std::fabs(p.x) + std::fabs(p.y)) * 1e-5 + 1e-3;
  const double left = (p.x - margin - index_bounds_.x) / index_cell_;
  const double right = (p.x + margin - index_bounds_.x) / index_cell_;
  const double top = (p.y - margin - index_bounds_.y) / index_cell_;
  const double bottom = (p.y + margin - index_bounds_.y) / index_cell_;
  // Needed because BucketOf clamps: a point far outside the grid would otherwise search an edge
  // bucket. The negation also turns away NaN.
  if (!(right >= 0 && bottom >= 0 && left <= index_columns_ && top <= index_rows_)) return -1;
  std::int32_t best = -1;
  for (std::int32_t row = BucketOf(top, index_rows_ - 1); row <= BucketOf(bottom, index_rows_ - 1); ++row) {
    for (std::int32_t column = BucketOf(left, index_columns_ - 1); column <= BucketOf(right, index_columns_ - 1);
         ++column) {
      const auto& bucket = buckets_[static_cast<std::size_t>(row) * index_columns_ + column];
      // RebuildSpatialIndex fills the buckets in ascending order, so the first hit from the back
      // is the topmost item in this bucket.
      for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        // An item at or below the best hit so far cannot be on top of it, so the costlier
        // rectangle test is skipped.
        if (static_cast<std::int64_t>(*it) <= best || static_cast<std::int64_t>(*it) > last) continue;
        if (ItemRectInView(*it).Contains(point)) {
          best = static_cast<std::int32_t>(*it);
          break;
        }
      }
    }
  }
  for (auto it = large_items_.rbegin(); it != large_items_.rend(); ++it) {
    // This list is ascending as well, so once an entry is not above the best bucket hit, the rest
    // cannot be either.
    if (static_cast<std::int64_t>(*it) <= best) break;
    if (static_cast<std::int64_t>(*it) > last) continue;
    if (ItemRectInView(*it).Contains(point)) return static_cast<std::int32_t>(*it);
  }
  return best;
}

Rect CanvasView::ItemsBounds() const {
  bool any = false;
  float left = 0, top = 0, right = 0, bottom = 0;
  for (const Rect& r : items_) {
    // One infinite or NaN rectangle would spoil the bounds for the fit and the index, so such
    // items are left out.
    if (!IsFinite(r)) continue;
    if (!any) {
      left = r.x;
      top = r.y;
      right = r.x + r.width;
      bottom = r.y + r.height;
      any = true;
      continue;
    }
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
  }
  // With no usable item the result is an empty rectangle, which FitToContent and
  // RebuildSpatialIndex both test for.
  if (!any) return {};
  return {left, top, right - left, bottom - top};
}

// ---- Zoom and view ----

void CanvasView::ZoomAt(Point anchor, float zoom) {
  if (!std::isfinite(zoom)) return;
  // Clamped before the comparison, so zooming further at a limit counts as no change and does not
  // call back.
  zoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
  if (std::fabs(zoom - zoom_) < 0.0001f) return;
  const Rect c = ContentBounds();
  // An unusable anchor falls back to the centre, since a NaN here would end up in the origin and
  // break each later transform.
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) anchor = {c.x + c.width / 2, c.y + c.height / 2};
  const float ax = anchor.x - c.x;
  const float ay = anchor.y - c.y;
  // Keeps the canvas point under the anchor in place, and must run while zoom_ still holds the old
  // value. With the anchor 100 units in, going from zoom 1 to 2 moves the origin by 100 - 50 = 50,
  // and canvas point 100 still shows at (100 - 50) * 2 = 100.
  origin_ = {origin_.x + ax / zoom_ - ax / zoom, origin_.y + ay / zoom_ - ay / zoom};
  zoom_ = zoom;
  // An explicit change of view cancels a waiting fit, which would otherwise overwrite it at the
  // next arrange.
  fit_pending_ = false;
  Invalidate(kDirtyPaint);
  if (ZoomCallback) {
    // A copy, so the callback may replace ZoomCallback while it runs.
    std::function<void(float)> callback = ZoomCallback;
    callback(zoom_);
  }
}

void CanvasView::ZoomAtCentre(float zoom) {
  const Rect c = ContentBounds();
  ZoomAt({c.x + c.width / 2, c.y + c.height / 2}, zoom);
}

// Steps multiply the zoom, so equal steps in and out cancel between the limits: three steps from 1
// give about 1.52, and three back return to about 1.
void CanvasView::ZoomBySteps(std::int32_t steps, std::optional<Point> anchor) {
  if (steps == 0) return;
  // Clamped before narrowing, so that many steps end at a limit rather than
  // overflowing into a non-finite zoom that ZoomAt would ignore.
  const float zoom = static_cast<float>(
      std::clamp(std::pow(static_cast<double>(kZoomStep), steps) * zoom_, double{kMinimumZoom}, double{kMaximumZoom}));
  if (anchor)
    ZoomAt(*anchor, zoom);
  else
    ZoomAtCentre(zoom);
}

void CanvasView::SetZoom(float zoom) { ZoomAtCentre(zoom); }

void CanvasView::SetOrigin(Point origin) {
  // A non-finite origin would make each transformed point non-finite, so the old view is kept.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
  origin_ = origin;
  fit_pending_ = false;
  Invalidate(kDirtyPaint);
}

void CanvasView::FitToContent() {
  const Rect c = ContentBounds();
  // Before the first layout there is no room to fit into, so the request is left for OnArrange.
  if (c.width <= 1 || c.height <= 1) {
    fit_pending_ = true;
    return;
  }
  const float before = zoom_;
  const Rect b = ItemsBounds();
  // Also taken when the items together have no width or no height. Canvas zero then sits 16 units
  // in from the top left corner.
  if (b.width <= 0 || b.height <= 0) {
    zoom_ = 1;
    origin_ = {-16, -16};
  } else {
    // The smaller ratio fits both axes, and the lower bound of 1 keeps it positive in a tiny view.
    // With content of 444 by 344 and items spanning 800 by 400, the ratios are 0.75 and 0.5, so
    // 0.5 is used.
    const float fit = std::min(std::max(1.0f, c.height - 2 * kFitMargin) / b.height,
                               std::max(1.0f, c.width - 2 * kFitMargin) / b.width);
    // The cap of 1.25 is lower than what manual zooming may allow, and stops a few small items
    // from being blown up to fill the view.
    zoom_ = std::clamp(fit, kMinimumZoom, 1.25f);
    // The content is aligned to the top left rather than centred. At zoom 0.5 the margin of 22
    // view units is 44 canvas units.
    origin_ = {b.x - kFitMargin / zoom_, b.y - kFitMargin / zoom_};
  }
  fit_pending_ = false;
  Invalidate(kDirtyPaint);
  if (std::fabs(zoom_ - before) >= 0.0001f && ZoomCallback) {
    std::function<void(float)> callback = ZoomCallback;
    callback(zoom_);
  }
}

void CanvasView::ScrollItemIntoView(std::uint64_t index) {
  if (index >= Count()) return;
  const Rect r = ItemRectInView(index);
  const Rect b = ContentBounds();
  // Adding a non-finite distance to the origin would lose the view for good.
  if (!IsFinite(r)) return;
  // The left edge is tested first, so an item too wide for the view shows its start. For the right
  // edge, with content from 0 to 200, an item ending at 230 and zoom 2, the origin moves by (230 -
  // 188) / 2 = 21.
  if (b.x + kRevealMargin > r.x)
    origin_.x -= (b.x + kRevealMargin - r.x) / zoom_;
  else if (r.x + r.width > b.x + b.width - kRevealMargin)
    origin_.x += (r.x + r.width - (b.x + b.width - kRevealMargin)) / zoom_;
  if (b.y + kRevealMargin > r.y)
    origin_.y -= (b.y + kRevealMargin - r.y) / zoom_;
  else if (r.y + r.height > b.y + b.height - kRevealMargin)
    origin_.y += (r.y + r.height - (b.y + b.height - kRevealMargin)) / zoom_;
  Invalidate(kDirtyPaint);
}

float CanvasView::GridSpacing() const {
  // Canvas units, doubled until the lines are at least 16 view units apart: at zoom 0.2 the
  // spacing goes 32, 64, 128, where 128 * 0.2 = 25.6.
  float g = 32;
  while (g * zoom_ < 16) g *= 2;
  return g;
}

// ---- Selection ----

// A press passes its modifier bits as the flags.
static_assert(CanvasView::kSelectToggle == kModCtrl && CanvasView::kSelectAdd == kModShift);

void CanvasView::SelectItem(std::int32_t index, std::uint32_t flags) {
  // A negative index stands for empty canvas. With a toggle or add flag held the selection
  // survives a miss.
  if (index < 0) {
    if ((flags & (kSelectToggle | kSelectAdd)) == 0) ClearSelection();
    return;
  }
  if (!IsItemIndex(index, Count())) return;
  const std::size_t i = static_cast<std::size_t>(index);
  // Toggle wins when both flags are set. Without MultiSelect both flags are ignored and the item
  // is selected alone.
  if (MultiSelect && (flags & kSelectToggle)) {
    selection_.mask.Toggle(i);
  } else if (MultiSelect && (flags & kSelectAdd)) {
    selection_.mask.Set(i);
  } else if (!selection_.mask.Test(i)) {
    // Reached only if the item is not selected yet. A plain press on a selected item keeps the
    // whole group, which is what lets the group be dragged.
    selection_.mask.ClearAll();
    selection_.mask.Set(i);
  }
  // Moves even when the toggle has just deselected the item, so keyboard navigation goes on from
  // where the user last clicked.
  selection_.current = index;
  selection_.anchor = index;
  SelectionChanged();
}

void CanvasView::SetItemSelection(std::int64_t index, bool additive, bool remove) {
  if (!IsItemIndex(index, Count()) || index > kCanvasIndexMax) return;
  if (remove) {
    selection_.mask.Clear(static_cast<std::size_t>(index));
    // The current item is dropped only when it is the one removed; the rest of the selection stays
    // as it is.
    if (selection_.current == index) selection_.current = -1;
    SelectionChanged();
    return;
  }
  SelectItem(static_cast<std::int32_t>(index), additive && MultiSelect ? kSelectToggle : kSelectAlone);
  ScrollItemIntoView(static_cast<std::uint64_t>(index));
}

void CanvasView::ActivateItem(std::int64_t index) {
  if (!IsItemIndex(index, Count()) || index > kCanvasIndexMax) return;
  // If the item already belongs to a multiple selection, that selection is kept, as SelectItem
  // does for a plain press.
  SelectItem(static_cast<std::int32_t>(index), kSelectAlone);
  ScrollItemIntoView(static_cast<std::uint64_t>(index));
  CallActivation(static_cast<std::int32_t>(index), 0);
}

void CanvasView::SelectAll() {
  if (!MultiSelect || items_.empty()) return;
  selection_.mask.Reset(Count());
  selection_.mask.SetAll();
  // Keeps the current item if there is one and otherwise takes the first, so navigation has a
  // starting point.
  if (selection_.current < 0) selection_.current = 0;
  selection_.anchor = selection_.current;
  SelectionChanged();
}

void CanvasView::SelectOnlyAndReveal(std::int32_t index) {
  selection_.SelectOnly(index, Count());
  SelectionChanged();
  ScrollItemIntoView(static_cast<std::uint64_t>(index));
}

// ---- Spatial index ----

void CanvasView::RebuildSpatialIndex() {
  // Everything is emptied first, so the early returns below leave no buckets that refer to an old
  // list.
  buckets_.clear();
  large_items_.clear();
  index_bounds_ = {};
  index_cell_ = 0;
  index_columns_ = 0;
  index_rows_ = 0;
  if (Count() < kIndexThreshold) return;
  const Rect bounds = ItemsBounds();
  // The negated test catches NaN as well as empty bounds, and the finite test catches extents that
  // overflowed even though each item was finite.
  if (!(bounds.width > 0 && bounds.height > 0) || !IsFinite(bounds)) return;
  const double width = bounds.width;
  const double height = bounds.height;
  // Aims for about sqrt(count / 4) cells along the longer side. 10000 items over 5000 by 2500 give
  // 50, so the guess is 100, with 50 columns and 25 rows.
  const double guess =
      std::max(1.0, std::max(width, height) / std::max(1.0, std::sqrt(static_cast<double>(Count()) * 0.25)));
  const std::int32_t columns = static_cast<std::int32_t>(std::clamp(std::ceil(width / guess), 1.0, 512.0));
  const std::int32_t rows = static_cast<std::int32_t>(std::clamp(std::ceil(height / guess), 1.0, 512.0));
  // Cells are square, and the larger of the two quotients is needed for the grid to cover the
  // bounds on both axes.
  const double cell = std::max(height / rows, width / columns);
  if (!(cell > 0)) return;
  index_bounds_ = bounds;
  index_cell_ = static_cast<float>(cell);
  index_columns_ = columns;
  index_rows_ = rows;
  buckets_.resize(static_cast<std::size_t>(columns) * rows);
  const std::size_t count = std::min<std::size_t>(Count(), std::numeric_limits<std::uint32_t>::max());
  for (std::size_t i = 0; i < count; ++i) {
    const Rect& r = items_[i];
    if (!IsFinite(r)) continue;
    // An edge exactly on the far side falls one past the grid, such as column 50 of 50, and the
    // clamp puts it in the last bucket, 49.
    const std::int32_t x0 = BucketOf((r.x - bounds.x) / cell, columns - 1);
    const std::int32_t x1 = BucketOf((r.x + r.width - bounds.x) / cell, columns - 1);
    const std::int32_t y0 = BucketOf((r.y - bounds.y) / cell, rows - 1);
    const std::int32_t y1 = BucketOf((r.y + r.height - bounds.y) / cell, rows - 1);
    // Filing a large item in every bucket it touches would make the index
    // quadratic in the number of such items.
    if (std::int64_t{x1 - x0 + 1} * (y1 - y0 + 1) > kMaxItemCells) {
      // Added in ascending order, which ItemAtPoint relies on to stop early.
      large_items_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    for (std::int32_t row = y0; row <= y1; ++row)
      for (std::int32_t column = x0; column <= x1; ++column)
        buckets_[static_cast<std::size_t>(row) * columns + column].push_back(static_cast<std::uint32_t>(i));
  }
}

std::size_t CanvasView::IndexEntryCount() const {
  std::size_t entries = 0;
  // An item counts once for each bucket it is filed in, and large items are not counted, so this
  // differs from the number of items.
  for (const auto& bucket : buckets_) entries += bucket.size();
  return entries;
}

const std::vector<std::uint32_t>& CanvasView::CollectVisibleItems() {
  // The buffer is reused between calls, so the returned reference holds its contents only until
  // the next call.
  visible_.clear();
  const std::size_t count = std::min<std::size_t>(Count(), std::numeric_limits<std::uint32_t>::max());
  // During a drag the indexed positions are out of date, so all items are returned and OnPaint
  // sorts out those off screen.
  if (!HasSpatialIndex() || gesture_ == CanvasGesture::MovingItems) {
    visible_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) visible_.push_back(static_cast<std::uint32_t>(i));
    return visible_;
  }
  const Rect c = ContentBounds();
  const double left = origin_.x;
  const double top = origin_.y;
  const double right = left + c.width / zoom_;
  const double bottom = top + c.height / zoom_;
  const Rect& b = index_bounds_;
  // Without this the clamping in BucketOf would map a view that lies wholly off the grid to its
  // edge buckets.
  if (right < b.x || bottom < b.y || left > b.x + b.width || top > b.y + b.height) return visible_;
  const std::int32_t x0 = BucketOf((left - b.x) / index_cell_, index_columns_ - 1);
  const std::int32_t x1 = BucketOf((right - b.x) / index_cell_, index_columns_ - 1);
  const std::int32_t y0 = BucketOf((top - b.y) / index_cell_, index_rows_ - 1);
  const std::int32_t y1 = BucketOf((bottom - b.y) / index_cell_, index_rows_ - 1);
  for (std::int32_t row = y0; row <= y1; ++row)
    for (std::int32_t column = x0; column <= x1; ++column) {
      const auto& bucket = buckets_[static_cast<std::size_t>(row) * index_columns_ + column];
      // Whole buckets are taken, so the result can hold items just outside the view, and the same
      // item more than once.
      visible_.insert(visible_.end(), bucket.begin(), bucket.end());
    }
  for (std::uint32_t i : large_items_) {
    const Rect& r = items_[i];
    if (r.x <= right && r.y <= bottom && r.x + r.width >= left && r.y + r.height >= top) visible_.push_back(i);
  }
  // Sorting restores the paint order, in which higher indices lie on top as ItemAtPoint assumes.
  // It also brings duplicates together, which unique needs.
  std::sort(visible_.begin(), visible_.end());
  visible_.erase(std::unique(visible_.begin(), visible_.end()), visible_.end());
  return visible_;
}

// ---- Gestures ----

Point CanvasView::SnapDragOffset(Point delta) const {
  // First the box around the selected items at rest, then that box moved by the raw offset. The
  // selection snaps as one block, not item by item.
  bool any = false;
  float left = 0, right = 0, top = 0, bottom = 0;
  for (std::size_t i = 0; i < Count(); ++i) {
    if (!selection_.mask.Test(i) || !IsFinite(items_[i])) continue;
    const Rect& r = items_[i];
    if (!any) {
      left = r.x;
      right = r.x + r.width;
      top = r.y;
      bottom = r.y + r.height;
      any = true;
      continue;
    }
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.width);
    top = std::min(top, r.y);
    bottom = std::max(bottom, r.y + r.height);
  }
  if (!any) return delta;
  left += delta.x;
  right += delta.x;
  top += delta.y;
  bottom += delta.y;
  // Eight view units whatever the zoom: at zoom 2 the edges must come within 4 canvas units.
  const float threshold = 8 / zoom_;
  // Starts just beyond the threshold, so an axis with no edge near enough is left unchanged.
  float best_x = threshold + 1;
  float best_y = threshold + 1;
  // Keeps the signed distance, since its sign says which way to move. The strict comparison keeps
  // the first of two equally near edges.
  const auto consider = [](float& best, float item_edge, float box_edge) {
    const float d = item_edge - box_edge;
    if (std::fabs(d) < std::fabs(best)) best = d;
  };
  for (std::size_t i = 0; i < Count(); ++i) {
    if (selection_.mask.Test(i) || !IsFinite(items_[i])) continue;
    const Rect& r = items_[i];
    // Both edges of the box are tried against both edges of the item, so boxes can line up or sit
    // side by side. A box ending at 97 next to an item starting at 100 gives 3, which is added to
    // the offset.
    for (float box_edge : {left, right}) {
      consider(best_x, r.x, box_edge);
      consider(best_x, r.x + r.width, box_edge);
    }
    for (float box_edge : {top, bottom}) {
      consider(best_y, r.y, box_edge);
      consider(best_y, r.y + r.height, box_edge);
    }
  }
  if (std::fabs(best_x) <= threshold) delta.x += best_x;
  if (std::fabs(best_y) <= threshold) delta.y += best_y;
  return delta;
}

void CanvasView::UpdateHover(Point point) {
  const std::int32_t index = ItemAtPoint(point);
  float position = 0;
  if (index >= 0) {
    const Rect r = ItemRectInView(static_cast<std::uint64_t>(index));
    // How far across the item the pointer is, from 0 at its left edge to 1 at its right. An item
    // of zero width keeps 0, which avoids dividing by zero.
    if (r.width > 0) position = std::clamp((point.x - r.x) / r.width, 0.0f, 1.0f);
  }
  // Spares a repaint and a tooltip request when nothing changed. Moving sideways within an item
  // does change the position and goes on.
  if (index == selection_.hover && position == hover_position_) return;
  selection_.hover = index;
  hover_position_ = position;
  SetHelpText(index >= 0 && TooltipText ? TooltipText(static_cast<std::size_t>(index)) : std::wstring());
  Invalidate(kDirtyPaint);
}

void CanvasView::UpdateMarquee(Point point) {
  pointer_point_ = point;
  const Rect band = RectFromPoints(press_point_, point);
  // Starts again from the selection saved at the press, so items the band has left are deselected
  // while those kept with Ctrl or Shift stay.
  selection_.mask = saved_selection_;
  selection_.mask.Resize(Count());
  std::int32_t highest = -1;
  const std::int64_t count = static_cast<std::int64_t>(std::min<std::size_t>(Count(), kCanvasIndexMax));
  for (std::int64_t i = 0; i < count; ++i) {
    if (!StrictlyOverlaps(ItemRectInView(static_cast<std::uint64_t>(i)), band)) continue;
    selection_.mask.Set(static_cast<std::size_t>(i));
    highest = static_cast<std::int32_t>(i);
  }
  // The topmost item touched becomes the current one. A band that touches nothing leaves the
  // current item as it was.
  if (highest >= 0) selection_.current = highest;
  SelectionChanged();
}

bool CanvasView::AutoScrollStep(double seconds) {
  if (gesture_ != CanvasGesture::MovingItems && gesture_ != CanvasGesture::Marquee) return false;
  const Rect c = ContentBounds();
  const Point v = DragAutoScrollVelocity(c, pointer_point_, seconds, 3);
  if (v.x == 0 && v.y == 0) return false;
  fit_pending_ = false;
  // The velocity is in view units: a value of 10 at zoom 2 moves the origin by 5.
  origin_.x += v.x / zoom_;
  origin_.y += v.y / zoom_;
  if (gesture_ == CanvasGesture::MovingItems) {
    // The pointer is still but the canvas has slid under it, so the offset is worked out anew from
    // the new origin. Otherwise the dragged items would scroll away from the pointer.
    drag_delta_ = {(pointer_point_.x - c.x) / zoom_ + origin_.x - press_canvas_.x,
                   (pointer_point_.y - c.y) / zoom_ + origin_.y - press_canvas_.y};
    Invalidate(kDirtyPaint);
  } else {
    // Scrolling brings other items under the band, so the selection has to be tested again.
    UpdateMarquee(pointer_point_);
  }
  return true;
}

void CanvasView::EndGesture(GestureEnd end) {
  const CanvasGesture gesture = gesture_;
  // Selection and offset are captured before the reset below clears the offset, as the callback at
  // the end needs both.
  std::vector<int> selected;
  for (std::uint32_t i : selection_.mask.Indices())
    if (i <= static_cast<std::uint32_t>(kCanvasIndexMax)) selected.push_back(static_cast<int>(i));
  const Point delta = drag_delta_;
  bool selection_changed = false;
  if (end == GestureEnd::Revert) {
    // Only these two gestures give back the selection; reverting an item drag needs no undo,
    // because clearing the offset puts the items back.
    if (gesture == CanvasGesture::PressOnCanvas || gesture == CanvasGesture::Marquee) {
      SelectionMask saved = std::move(saved_selection_);
      saved.Resize(Count());
      const std::int32_t current = saved.Highest();
      // Compared before the move below, which hands over the saved mask. It keeps a revert that
      // changes nothing from reporting a change.
      selection_changed = !(saved == selection_.mask) || current != selection_.current;
      selection_.mask = std::move(saved);
      selection_.current = current;
    } else if (gesture == CanvasGesture::Panning) {
      origin_ = saved_origin_;
    }
  }
  // All gesture state is reset before anything is reported, so a callback finds the view idle and
  // may safely change it.
  gesture_ = CanvasGesture::None;
  gesture_button_ = 0;
  pressed_index_ = -1;
  drag_delta_ = {};
  saved_selection_.Reset(0);
  SetPressed(false);
  Invalidate(kDirtyPaint);
  if (selection_changed) SelectionChanged();
  // A drag that ends less than half a canvas unit from its start on both axes is not reported. The
  // items stay in place here, so the owner has to apply the offset and set the new rectangles.
  if (end == GestureEnd::Commit && gesture == CanvasGesture::MovingItems &&
      (std::fabs(delta.x) >= 0.5f || std::fabs(delta.y) >= 0.5f) && ItemsMovedCallback) {
    std::function<void(const std::vector<int>&, Point)> callback = ItemsMovedCallback;
    callback(selected, delta);
  }
}

// ---- Accessibility ----

std::uint32_t CanvasView::AccessibleItemCount() {
  return static_cast<std::uint32_t>(std::min<std::size_t>(Count(), std::numeric_limits<std::uint32_t>::max()));
}

std::wstring CanvasView::AccessibleItemName(std::uint32_t index) {
  if (index >= Count()) return {};
  if (std::optional<std::wstring> name = ProvidedName(index)) return *name;
  // Counts from one, so index 0 reads as item 1. Widening before the addition keeps the highest
  // index from wrapping to 0.
  return L"Canvas item " + std::to_wstring(static_cast<std::uint64_t>(index) + 1);
}

bool CanvasView::IsAccessibleItemSelectable(std::uint32_t index) {
  return IsSelectableByText(index, Count());
}

Rect CanvasView::AccessibleItemBounds(std::uint32_t index) { return ItemRectInView(index); }

bool CanvasView::SelectAccessibleItem(std::uint32_t index) {
  // SetItemSelection silently ignores such indices, so they are refused here rather than reported
  // as selected.
  if (index >= Count() || index > static_cast<std::uint32_t>(kCanvasIndexMax)) return false;
  SetItemSelection(index, false, false);
  return true;
}

bool CanvasView::IsAccessibleItemSelected(std::uint32_t index) { return selection_.mask.Test(index); }

bool CanvasView::IsAccessibleItemInvokable(std::uint32_t index) { return index < Count(); }

void CanvasView::InvokeAccessibleItem(std::uint32_t index) { ActivateItem(index); }

Point CanvasView::ClickablePoint() {
  // Prefers the middle of the current item's visible part, and leaves the choice to the base class
  // if there is no such point.
  if (IsItemIndex(selection_.current, Count())) {
    const Rect item = ItemRectInView(static_cast<std::uint64_t>(selection_.current));
    if (std::optional<Point> centre = VisibleCentre(item, Bounds())) return *centre;
  }
  return Element::ClickablePoint();
}

bool CanvasView::OnContextMenu(Point point) {
  // The hit test is skipped when no callback is set to make use of its result.
  return CallContextMenu(ContextMenuCallback ? ItemAtPoint(point) : -1, point);
}

// ---- Measure, arrange, paint ----

Size CanvasView::OnMeasure(const SizeConstraints& c) {
  return c.Clamp({std::min(360.0f, c.max_width), std::min(240.0f, c.max_height)});
}

void CanvasView::OnArrange(const Rect& content) {
  Element::OnArrange(content);
  // The first moment the content has its new size, so a fit postponed by FitToContent or asked for
  // by SetItems runs here.
  if (fit_pending_) FitToContent();
}

void CanvasView::OnPaint(Renderer& renderer) {
  const Rect c = ContentBounds();
  renderer.FillRect(c, ThemeColorNumber(theme_number::kSurfaceSunken));
  renderer.PushClip(c);
  // Background grid, never denser than 16 view units.
  const double g = GridSpacing();
  Color line = ThemeColorNumber(theme_number::kSeparator);
  line.a = 0.42f;
  // The last grid line at or before the view's edge: with origin 70 and spacing 32, floor(70 / 32)
  // * 32 = 64. Doubles keep the lines steady far from canvas zero.
  const double first_x = std::floor(origin_.x / g) * g;
  const double first_y = std::floor(origin_.y / g) * g;
  const double last_x = c.width / zoom_ + origin_.x;
  const double last_y = c.height / zoom_ + origin_.y;
  constexpr int kMaximumLines = 4096;
  // Positions are computed from n instead of being summed, so rounding does not build up, and the
  // line limit bounds the loop if the range is huge.
  for (int n = 0; n < kMaximumLines && first_x + n * g <= last_x; ++n) {
    const float vx = static_cast<float>((first_x + n * g - origin_.x) * zoom_ + c.x);
    renderer.DrawLine({vx, c.y}, {vx, c.y + c.height}, line, 1);
  }
  for (int n = 0; n < kMaximumLines && first_y + n * g <= last_y; ++n) {
    const float vy = static_cast<float>((first_y + n * g - origin_.y) * zoom_ + c.y);
    renderer.DrawLine({c.x, vy}, {c.x + c.width, vy}, line, 1);
  }
  if (items_.empty()) {
    if (!EmptyText.empty())
      renderer.DrawText(EmptyText, c, ThemeColorNumber(theme_number::kTextMuted),
                        {.size = ThemeMetricNumber(theme_number::kFontSize),
                         .halign = kTextAlignCentre,
                         .valign = kTextAlignCentre,
                         .ellipsis = true});
  } else {
    ChromePainter& painter = CurrentChromePainter();
    const float radius = ThemeMetricNumber(theme_number::kRadiusSmall);
    for (std::uint32_t index : CollectVisibleItems()) {
      const Rect r = ItemRectInView(index);
      // CollectVisibleItems may return items outside the view, above all during a drag, when it
      // returns the full list.
      if (!StrictlyOverlaps(r, c)) continue;
      const bool selected = selection_.mask.Test(index);
      const bool hovered = static_cast<std::int64_t>(index) == selection_.hover;
      const Rect grown{r.x - 3, r.y - 3, r.width + 6, r.height + 6};
      if (hovered && !selected)
        renderer.FillRoundedRect(grown, radius, ThemeColorNumber(theme_number::kHoverBackground));
      if (selected)
        painter.Paint(renderer, ChromeElement::EditArea,
                      {.Bounds = grown,
                       .State = kChromeSelected,
                       .Fill = ThemeColorNumber(theme_number::kSelectionBackground),
                       .Stroke = kNoColour,
                       .StrokeWidth = 0,
                       .Radius = radius});
      // Runs between the selection background and the outline, so the item covers the first and
      // the second stays visible over it.
      if (ItemPainter) ItemPainter(renderer, index, r, selected, hovered);
      if (selected) renderer.StrokeRoundedRect(grown, radius, ThemeColorNumber(theme_number::kAccent), 1.5f);
    }
    if (gesture_ == CanvasGesture::Marquee) {
      const Rect band = RectFromPoints(press_point_, pointer_point_);
      Color tint = ThemeColorNumber(theme_number::kAccent);
      tint.a = 0.12f;
      renderer.FillRect(band, tint);
      renderer.StrokeRect(band, ThemeColorNumber(theme_number::kOverlayStrong), 1);
    }
  }
  renderer.PopClip();
  // Drawn after the clip is popped, because the ring follows the outer bounds and the content clip
  // could cut it off.
  if (IsFocusVisible()) {
    const Rect& b = Bounds();
    Color ring = ThemeColorNumber(theme_number::kFocusBorder);
    ring.a = 0.5f;
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1},
                                  .State = kChromeFocused,
                                  .Fill = kNoColour,
                                  .Stroke = ring,
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                  .Radius = 0});
  }
}

// ---- Pointer ----

bool CanvasView::OnPointerDown(const PointerEvent& event) {
  if (event.button < 1 || event.button > 3) return false;
  wheel_remainder_ = 0;
  Focus();
  gesture_button_ = event.button;
  press_point_ = event.position;
  pointer_point_ = event.position;
  // Kept in canvas units, so a drag offset stays right when the origin moves under the pointer
  // during auto-scroll.
  press_canvas_ = ViewToCanvas(event.position);
  pressed_index_ = ItemAtPoint(event.position);
  drag_delta_ = {};
  // The base that UpdateMarquee adds to and that a reverted gesture returns to.
  saved_selection_ = selection_.mask;
  if (event.button == 2) {
    // An item that is already selected keeps its group, so a context menu can act on the whole
    // selection.
    if (pressed_index_ >= 0 && !selection_.mask.Test(static_cast<std::size_t>(pressed_index_)))
      SelectItem(pressed_index_, kSelectAlone);
    // No gesture has been started, so OnPointerUp finds nothing to end for this button.
    return true;
  }
  if (event.button == 3) {
    saved_origin_ = origin_;
    gesture_ = CanvasGesture::Panning;
    SetPressed(true);
    return true;
  }
  if (pressed_index_ < 0) {
    if ((event.modifiers & (kModCtrl | kModShift)) == 0) {
      ClearSelection();
      // Saved again after clearing; otherwise the first marquee update would bring the old
      // selection back.
      saved_selection_ = selection_.mask;
    }
    gesture_ = CanvasGesture::PressOnCanvas;
  } else {
    SelectItem(pressed_index_, event.modifiers & (kModCtrl | kModShift));
    gesture_ = CanvasGesture::PressOnItem;
  }
  SetPressed(true);
  return true;
}

bool CanvasView::OnPointerMove(const PointerEvent& event) {
  UpdateHover(event.position);
  if (gesture_ == CanvasGesture::None) return true;
  pointer_point_ = event.position;
  const Point d{event.position.x - press_point_.x, event.position.y - press_point_.y};
  // The limit is 4 units: an offset of (4, 0) gives 16 and is still a click, while (3, 3) gives 18
  // and starts the drag. Going back near the press does not undo the change of gesture.
  if (d.x * d.x + d.y * d.y > kDragDistanceSquared) {
    if (gesture_ == CanvasGesture::PressOnItem) gesture_ = CanvasGesture::MovingItems;
    if (gesture_ == CanvasGesture::PressOnCanvas) gesture_ = CanvasGesture::Marquee;
  }
  switch (gesture_) {
    case CanvasGesture::Marquee:
      UpdateMarquee(event.position);
      return true;
    case CanvasGesture::Panning:
      fit_pending_ = false;
      // Taken from the origin at the press and the whole offset, so small moves do not add up
      // rounding errors. Dragging 20 units right at zoom 2 moves the origin 10 left.
      origin_ = {saved_origin_.x - d.x / zoom_, saved_origin_.y - d.y / zoom_};
      Invalidate(kDirtyPaint);
      return true;
    case CanvasGesture::MovingItems: {
      const Rect c = ContentBounds();
      const Rect outer{c.x - kDragOutMargin, c.y - kDragOutMargin, c.width + 2 * kDragOutMargin,
                       c.height + 2 * kDragOutMargin};
      if (!outer.Contains(event.position) && DragOutCallback) {
        // Copied first, because EndGesture resets pressed_index_ to -1.
        const std::int32_t pressed = pressed_index_;
        // Reverting returns the items to their places and keeps ItemsMovedCallback silent, as the
        // drag now belongs to the drag-out callback.
        EndGesture(GestureEnd::Revert);
        std::function<void(int)> callback = DragOutCallback;
        callback(pressed);
        return true;
      }
      const Point at = ViewToCanvas(event.position);
      drag_delta_ = {at.x - press_canvas_.x, at.y - press_canvas_.y};
      if (event.modifiers & kModAlt) drag_delta_ = SnapDragOffset(drag_delta_);
      Invalidate(kDirtyPaint);
      return true;
    }
    default:
      return true;
  }
}

bool CanvasView::OnPointerUp(const PointerEvent&) {
  if (gesture_ == CanvasGesture::None) return false;
  // Also ends a simple click, which has no offset and so reports no move.
  EndGesture(GestureEnd::Commit);
  return true;
}

bool CanvasView::OnPointerCancel(const PointerEvent&) {
  if (gesture_ == CanvasGesture::None) return false;
  EndGesture(GestureEnd::Revert);
  return true;
}

bool CanvasView::OnPointerLeave(const PointerEvent&) {
  wheel_remainder_ = 0;
  // During a gesture the hover is kept, since a drag may go outside the view and come back.
  if (gesture_ != CanvasGesture::None || selection_.hover < 0) return false;
  hover_position_ = 0;
  selection_.hover = -1;
  SetHelpText(std::wstring());
  Invalidate(kDirtyPaint);
  return true;
}

bool CanvasView::OnPointerDoubleClick(const PointerEvent& event) {
  const std::int32_t index = ItemAtPoint(event.position);
  if (index < 0) return false;
  CallActivation(index, event.modifiers);
  return true;
}

bool CanvasView::OnPointerWheel(const PointerEvent& event) {
  if (event.zoom && event.zoom_scale > 0 && std::isfinite(event.zoom_scale)) {
    wheel_remainder_ = 0;
    // A centre of exactly (0, 0) is taken as not given, and the pointer position is used instead.
    const bool no_centre = event.zoom_centre.x == 0 && event.zoom_centre.y == 0;
    ZoomAt(no_centre ? event.position : event.zoom_centre, zoom_ * event.zoom_scale);
    return true;
  }
  if (event.modifiers & (kModAlt | kModCtrl)) {
    // The remainder carries partial notches over to the next event. The event counts as handled
    // even without a full step, so it does not scroll as well.
    const int steps = WheelSteps(event, wheel_remainder_);
    if (steps != 0) ZoomBySteps(steps, event.position);
    return true;
  }
  // A plain scroll discards the partial zoom step, which would otherwise add to a later, unrelated
  // zoom.
  wheel_remainder_ = 0;
  float amount = 0;
  bool horizontal_moved = false;
  if (event.precise) {
    if (event.precise_delta == 0 && event.horizontal_precise_delta == 0) return false;
    if (!std::isfinite(event.precise_delta) || !std::isfinite(event.horizontal_precise_delta)) return false;
    // One precise event can move both axes: this part is applied at once and the vertical part
    // below.
    if (event.horizontal_precise_delta != 0) {
      origin_.x -= event.horizontal_precise_delta / zoom_;
      horizontal_moved = true;
    }
    amount = event.precise_delta / zoom_;
  } else {
    if (event.wheel_notches == 0 || !std::isfinite(event.wheel_notches)) return false;
    // One notch is 48 view units, so at zoom 2 it moves the origin by 24 canvas units.
    amount = kWheelStep / zoom_ * event.wheel_notches;
  }
  // Shift turns vertical motion sideways, unless the event has already moved horizontally by
  // itself.
  if (!horizontal_moved && (event.modifiers & kModShift))
    origin_.x -= amount;
  else
    origin_.y -= amount;
  fit_pending_ = false;
  Invalidate(kDirtyPaint);
  return true;
}

// ---- Keys ----

std::int32_t CanvasView::ExtremeItem(bool last) const {
  std::int32_t best = -1;
  const std::int64_t count = static_cast<std::int64_t>(std::min<std::size_t>(Count(), kCanvasIndexMax));
  for (std::int64_t i = 0; i < count; ++i) {
    const Rect& r = items_[static_cast<std::size_t>(i)];
    if (best < 0) {
      best = static_cast<std::int32_t>(i);
      continue;
    }
    const Rect& b = items_[static_cast<std::size_t>(best)];
    // Orders by top edge and then by left edge. Exact ties keep the lower index, since neither
    // comparison is strict in its favour.
    const bool better = last ? (r.y > b.y || (r.y == b.y && r.x > b.x)) : (r.y < b.y || (r.y == b.y && r.x < b.x));
    if (better) best = static_cast<std::int32_t>(i);
  }
  return best;
}

std::int32_t CanvasView::Neighbour(std::int32_t from, int dx, int dy) const {
  const Rect& c = items_[static_cast<std::size_t>(from)];
  const float cx = c.x + c.width / 2;
  const float cy = c.y + c.height / 2;
  const bool horizontal = dx != 0;
  std::int32_t best = -1;
  bool best_overlaps = false;
  float best_score = 0;
  const std::int64_t count = static_cast<std::int64_t>(std::min<std::size_t>(Count(), kCanvasIndexMax));
  for (std::int64_t i = 0; i < count; ++i) {
    if (i == from) continue;
    const Rect& o = items_[static_cast<std::size_t>(i)];
    const float ox = o.x + o.width / 2;
    const float oy = o.y + o.height / 2;
    // Distance between centres along the direction of travel. Multiplying by the sign makes items
    // ahead positive for left and up too.
    const float a = horizontal ? (ox - cx) * dx : (oy - cy) * dy;
    // Leaves out items behind or level with this one, and the negation drops NaN positions as
    // well.
    if (!(a > 0.5f)) continue;
    const float b = horizontal ? std::fabs(oy - cy) : std::fabs(ox - cx);
    // Sideways distance counts double. Going right, an item 100 ahead and 10 aside scores 120, and
    // one 40 ahead and 30 aside scores 100.
    const float score = a + 2 * b;
    const bool overlaps = horizontal ? std::min(o.y + o.height, c.y + c.height) > std::max(o.y, c.y)
                                     : std::min(o.x + o.width, c.x + c.width) > std::max(o.x, c.x);
    // Overlap with the starting item's row or column comes before the score. With items 20 high,
    // the one scoring 120 overlaps the row and beats the nearer one scoring 100, which does not.
    const bool better = best < 0 || (overlaps && !best_overlaps) || (overlaps == best_overlaps && score < best_score);
    if (!better) continue;
    best = static_cast<std::int32_t>(i);
    best_overlaps = overlaps;
    best_score = score;
  }
  return best;
}

bool CanvasView::Navigate(int dx, int dy, std::uint32_t modifiers) {
  if (items_.empty()) return false;
  if (!IsItemIndex(selection_.current, Count())) {
    // With no current item, Left and Up start from the last item and Right and Down from the
    // first.
    SelectOnlyAndReveal(ExtremeItem(dx < 0 || dy < 0));
    return true;
  }
  const std::int32_t next = Neighbour(selection_.current, dx, dy);
  // At the edge the key still counts as handled, though nothing moves.
  if (next < 0) return true;
  if ((modifiers & kModShift) && MultiSelect) {
    // Adds to the selection without moving its anchor, and a neighbour that is already selected
    // stays selected.
    selection_.mask.Set(static_cast<std::size_t>(next));
    selection_.current = next;
    SelectionChanged();
    ScrollItemIntoView(static_cast<std::uint64_t>(next));
  } else {
    SelectOnlyAndReveal(next);
  }
  return true;
}

bool CanvasView::Nudge(int dx, int dy, std::uint32_t modifiers) {
  if (!selection_.mask.Any()) return false;
  // In the items' own units, whatever the zoom. Alt+Right asks for (8, 0), and with Shift for (32,
  // 0). The owner has to apply it, as the items are not moved here.
  const float step = (modifiers & kModShift) ? 32.0f : 8.0f;
  if (ItemsNudgedCallback) {
    std::vector<int> selected;
    for (std::uint32_t i : selection_.mask.Indices())
      if (i <= static_cast<std::uint32_t>(kCanvasIndexMax)) selected.push_back(static_cast<int>(i));
    std::function<void(const std::vector<int>&, Point)> callback = ItemsNudgedCallback;
    callback(selected, {step * dx, step * dy});
  }
  return true;
}

bool CanvasView::OnKeyDown(const KeyEvent& event) {
  const std::uint32_t key = event.virtual_key;
  switch (key) {
    case kKeyEscape:
      // Without a gesture to abandon, Escape is left unhandled for others to use.
      if (gesture_ == CanvasGesture::None) return false;
      EndGesture(GestureEnd::Revert);
      return true;
    case kKeyEnter:
      if (IsItemIndex(selection_.current, Count())) CallActivation(selection_.current, event.modifiers);
      return true;
    case kKeyPlus:
    case kKeyAdd:
      ZoomAtCentre(zoom_ * kZoomStep);
      return true;
    case kKeyMinus:
    case kKeySubtract:
      ZoomAtCentre(zoom_ / kZoomStep);
      return true;
    case kKeyZero:
      FitToContent();
      return true;
    case kKeyHome:
    case kKeyEnd:
      if (items_.empty()) return false;
      SelectOnlyAndReveal(ExtremeItem(key == kKeyEnd));
      return true;
    case kKeyA:
      if (!(event.modifiers & kModCtrl)) return false;
      SelectAll();
      return true;
    case kKeyDelete:
      if (DeleteCallback) {
        std::function<void()> callback = DeleteCallback;
        callback();
      }
      return true;
    case kKeyF2:
      if (!IsItemIndex(selection_.current, Count())) return false;
      if (RenameCallback) {
        std::function<void(int)> callback = RenameCallback;
        callback(selection_.current);
      }
      return true;
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown: {
      // Exactly one of dx and dy is non-zero, which Neighbour relies on when it picks the axis
      // from dx alone.
      const int dx = key == kKeyLeft ? -1 : (key == kKeyRight ? 1 : 0);
      const int dy = key == kKeyUp ? -1 : (key == kKeyDown ? 1 : 0);
      return (event.modifiers & kModAlt) ? Nudge(dx, dy, event.modifiers) : Navigate(dx, dy, event.modifiers);
    }
    default:
      return false;
  }
}

}  // namespace vx::ui
