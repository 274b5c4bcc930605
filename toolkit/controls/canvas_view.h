// The canvas view: rectangles ("items") placed freely on an unbounded canvas
// that the user pans and zooms, with a multiple selection by click, Ctrl,
// Shift, marquee and keys, move drags with optional edge snapping, drags out
// of the view, nudges and spatial navigation. The view never moves an item
// itself: it reports moves and the application passes new rectangles back.
// From 64 items a uniform-grid spatial index bounds hit testing and painting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/item_selection.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Renderer;

// The gestures of the canvas.
enum class CanvasGesture : std::int32_t {
  None = 0,
  PressOnItem = 1,
  MovingItems = 2,
  PressOnCanvas = 3,
  Marquee = 4,
  Panning = 5,
};

// How a gesture ends.
enum class GestureEnd { Commit, Revert };

class CanvasView : public Element, public ItemViewShared {
 public:
  static constexpr float kMinimumZoom = 0.25f;
  static constexpr float kMaximumZoom = 4.0f;
  // The spatial index exists from this many items.
  static constexpr std::size_t kIndexThreshold = 64;
  // An item touching more buckets than this is not filed in buckets: it
  // joins the large items, which every query scans.
  static constexpr std::int64_t kMaxItemCells = 16;
  static constexpr std::int32_t kMaximumIndexSide = 512;

  CanvasView();
  ~CanvasView() override;

  // ---- Callbacks and providers (assigned by the owner) ----
  std::function<void(float)> ZoomCallback;
  // Selected indices and the delta in canvas units.
  std::function<void(const std::vector<int>&, Point)> ItemsMovedCallback;
  std::function<void(const std::vector<int>&, Point)> ItemsNudgedCallback;
  std::function<void(int)> DragOutCallback;
  std::function<void()> DeleteCallback;
  std::function<void(int)> RenameCallback;
  // Paints one item: index, view rectangle, selected, hovered.
  std::function<void(Renderer&, std::size_t, const Rect&, bool, bool)> ItemPainter;

  // ---- Model ----
  // Takes the rectangles; a view that had none fits the first ones into view
  // at the next arrangement.
  void SetItems(std::vector<Rect> items);
  const std::vector<Rect>& Items() const { return items_; }
  void SetEmptyText(std::wstring text);

  // ---- Transform ----
  Point CanvasToView(Point canvas) const;
  Point ViewToCanvas(Point view) const;
  // The item's rectangle in view units (shifted by the drag delta while
  // selected items are moved); all zero outside the items.
  Rect ItemRectInView(std::uint64_t index) const;
  // The topmost item under a view point, or -1.
  std::int32_t ItemAtPoint(Point point) const;
  Rect ItemsBounds() const;

  // ---- Zoom and view ----
  // Zooms to `zoom` (clamped to 0.25..4) keeping the canvas point under the
  // anchor; a change below 0.0001 or a non-finite zoom changes nothing.
  void ZoomAt(Point anchor, float zoom);
  // Zooms by 1.15^steps at the anchor, or at the centre of the content.
  void ZoomBySteps(std::int32_t steps, std::optional<Point> anchor);
  void SetZoom(float zoom);
  void FitToContent();
  void ScrollItemIntoView(std::uint64_t index);
  float Zoom() const { return zoom_; }
  Point Origin() const { return origin_; }
  void SetOrigin(Point origin);
  bool IsFitPending() const { return fit_pending_; }
  // The background grid's spacing in canvas units at the current zoom.
  float GridSpacing() const;

  // ---- Selection ----
  // SelectItem's flags, the modifier bits of the press that selects: toggle
  // the item (Ctrl), add it (Shift); with neither, select it alone (unless
  // it is selected already). A negative index clears the selection unless a
  // flag is set.
  static constexpr std::uint32_t kSelectAlone = 0;
  static constexpr std::uint32_t kSelectToggle = 1;
  static constexpr std::uint32_t kSelectAdd = 2;
  void SelectItem(std::int32_t index, std::uint32_t flags);
  void SetItemSelection(std::int64_t index, bool additive, bool remove);
  void ActivateItem(std::int64_t index);
  void SelectAll();
  float HoverPosition() const { return hover_position_; }

  // ---- Spatial index and painting order ----
  void RebuildSpatialIndex();
  bool HasSpatialIndex() const { return index_columns_ > 0 && index_rows_ > 0; }
  std::int32_t IndexColumns() const { return index_columns_; }
  std::int32_t IndexRows() const { return index_rows_; }
  float IndexCellSize() const { return index_cell_; }
  // Bucket entries of the index and the items kept apart from it because
  // they would fill more than kMaxItemCells buckets.
  std::size_t IndexEntryCount() const;
  std::size_t LargeItemCount() const { return large_items_.size(); }
  // The items to paint this frame, ascending.
  const std::vector<std::uint32_t>& CollectVisibleItems();

  // ---- Gestures ----
  CanvasGesture Gesture() const { return gesture_; }
  Point DragDelta() const { return drag_delta_; }
  // The proposed delta with the dragged selection's edges snapped to the
  // edges of unselected items within 8 / zoom canvas units.
  Point SnapDragOffset(Point delta) const;
  Point SnapDragDelta(Point delta) const { return SnapDragOffset(delta); }
  void UpdateHover(Point point);
  void UpdateMarquee(Point point);
  bool AutoScrollStep(double seconds);
  void EndGesture(GestureEnd end);

  // ---- Element slots ----
  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemSelectable(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool SelectAccessibleItem(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;
  bool IsAccessibleItemInvokable(std::uint32_t index) override;
  void InvokeAccessibleItem(std::uint32_t index) override;
  Point ClickablePoint() override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnContextMenu(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  std::size_t SelectableCount() const override { return items_.size(); }
  void RepaintItems() override { Invalidate(kDirtyPaint); }
  std::size_t Count() const { return items_.size(); }
  void SelectOnlyAndReveal(std::int32_t index);
  // The item with the smallest (or largest) top edge, ties by the left edge.
  std::int32_t ExtremeItem(bool last) const;
  std::int32_t Neighbour(std::int32_t from, int dx, int dy) const;
  bool Navigate(int dx, int dy, std::uint32_t modifiers);
  bool Nudge(int dx, int dy, std::uint32_t modifiers);
  void ZoomAtCentre(float zoom);

  std::vector<std::vector<std::uint32_t>> buckets_;
  std::vector<std::uint32_t> large_items_;  // ascending
  Rect index_bounds_;
  float index_cell_ = 0;
  std::int32_t index_columns_ = 0;
  std::int32_t index_rows_ = 0;
  std::vector<std::uint32_t> visible_;
  std::vector<Rect> items_;
  float hover_position_ = 0;
  float zoom_ = 1.0f;
  double wheel_remainder_ = 0;
  Point origin_{-16, -16};
  bool fit_pending_ = false;
  CanvasGesture gesture_ = CanvasGesture::None;
  std::uint32_t gesture_button_ = 0;
  Point press_point_;
  Point pointer_point_;
  Point press_canvas_;
  Point saved_origin_;
  std::int32_t pressed_index_ = -1;
  Point drag_delta_;
  SelectionMask saved_selection_;
};

}  // namespace vx::ui
