// The grid view: a count of equal cells that flow left to right and then top
// to bottom, scrolled vertically with a scroll bar and a smooth wheel, with a
// multiple selection by click, Ctrl, Shift, rubber band (marquee) and keys,
// type-ahead over the items' texts, item drags and the automation items.
// The view knows only the count; the application paints the cells and
// supplies their texts through callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/item_selection.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

class Renderer;
class ScrollBar;

// The grid's layout, computed on demand.
struct GridLayoutMetrics {
  std::int32_t columns = 1;  // at least 1
  float cell_width = 0;      // scaled; stretched when the cells fill the width
  float cell_height = 0;     // scaled
  float spacing = 0;         // scaled
  float content_height = 0;  // all rows; 0 without items
  bool needs_scroll_bar = false;
  Rect content_rect;  // content bounds, less the scroll bar when it is needed
};

// Flags of GridView::SelectItem.
inline constexpr std::uint32_t kSelectToggle = 1;  // Ctrl
inline constexpr std::uint32_t kSelectRange = 2;   // Shift

class GridView : public Element, public MotionTarget, public ItemViewShared {
 public:
  GridView();
  ~GridView() override;

  // ---- Callbacks and providers (assigned by the owner) ----
  std::function<void(int)> DragStartCallback;
  // Paints one cell: index, cell rectangle, selected, hovered.
  std::function<void(Renderer&, std::size_t, const Rect&, bool, bool)> CellPainter;
  TypeAheadState TypeAhead;
  bool TypeAheadEnabled = true;
  // A primary click (press and release on one item, no drag) also activates.
  bool ActivateOnClick = false;

  // ---- Layout and geometry ----
  GridLayoutMetrics ComputeGridMetrics() const;
  std::int32_t ColumnCount() const { return ComputeGridMetrics().columns; }
  // The automation grid pattern's answers, computed in 64 bits and saturated
  // to the int32 range; -1 for an index outside the items.
  std::int32_t RowCount() const;
  std::int32_t RowOfItem(std::uint64_t index) const;
  std::int32_t ColumnOfItem(std::uint64_t index) const;
  float ContentHeight() const { return ComputeGridMetrics().content_height; }
  // The cell rectangle; all zero for an index outside the items.
  Rect ItemRect(std::uint64_t index) const;
  // The item under a point, or -1.
  std::int32_t ItemAtPoint(Point point) const;
  void ClampScrollOffset();
  // The half-open range of the items in the rows that meet the view.
  std::pair<std::uint64_t, std::uint64_t> VisibleRange() const;
  Rect ContentRect() const { return ComputeGridMetrics().content_rect; }
  std::pair<float, float> ScaledCellSize() const;
  float ScaledSpacing() const;

  // ---- Setters ----
  void SetItemCount(std::uint64_t count);
  void SetCellSize(float width, float height);
  void SetSpacing(float spacing);
  void SetFillWidth(bool fill);
  void SetStretchCells(bool stretch) { SetFillWidth(stretch); }
  void SetEmptyText(std::wstring text);
  void SetScrollOffset(float offset);
  void StopScrollAnimation();
  void ScrollItemIntoView(std::uint64_t index);
  void UpdateScrollBar();

  // ---- Selection (each change repaints, then notifies) ----
  // flags: kSelectToggle, kSelectRange. A negative index clears without
  // flags and does nothing with them.
  void SelectItem(std::int32_t index, std::uint32_t flags);
  // The automation selection entry; nothing for an index outside the items.
  void SetItemSelection(std::int64_t index, bool additive, bool remove);
  // The automation invoke entry.
  void ActivateItem(std::int64_t index);
  void MoveCurrent(std::int64_t delta, std::uint32_t flags);
  void SelectAll();

  // ---- Press and marquee ----
  // Puts back the selection taken at the press (resized to the count) and
  // resets the press record; repaints and notifies only when it changed.
  // False without a press.
  bool RestoreSavedSelection();
  bool RestorePressSelection() { return RestoreSavedSelection(); }
  void BeginMarquee(Point point, std::uint32_t modifiers);
  void UpdateMarquee(Point point);
  void SelectItemsInMarquee();
  void EndMarquee(bool restore);
  void PaintMarqueeOverlay(Renderer& renderer);

  // ---- State ----
  std::uint64_t ItemCount() const { return item_count_; }
  float ScrollOffset() const { return scroll_offset_; }
  const AnimatedFloat& ScrollAnimation() const { return scroll_animation_; }
  bool IsPressInProgress() const { return press_.pressed; }
  bool IsDeferredClick() const { return deferred_click_; }
  bool IsMarqueeArmed() const { return marquee_armed_; }
  bool IsMarqueeActive() const { return marquee_active_; }
  Rect MarqueeRect() const;
  const std::shared_ptr<ScrollBar>& VerticalScrollBar() const { return scroll_bar_; }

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
  bool OnChar(const KeyEvent& event) override;
  bool AcceptsTypeAhead() override { return TypeAheadEnabled; }
  void OnLostFocus() override;
  bool OnContextMenu(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  bool Tick(double seconds) override;

 private:
  std::size_t SelectableCount() const override { return static_cast<std::size_t>(item_count_); }
  void RepaintItems() override { Invalidate(kDirtyPaint); }
  struct PressRecord {
    Point point;
    std::int32_t index = -1;
    bool pressed = false;
    SelectionMask saved;
    std::int32_t saved_current = -1;
    std::int32_t saved_anchor = -1;
  };

  GridLayoutMetrics MetricsForWidth(const Rect& content, float width) const;
  float RowPitch() const;
  void TakePress(Point point, std::int32_t index);
  void ResetPress();
  void EndPressGesture();

  std::uint64_t item_count_ = 0;
  float cell_width_ = 64;
  float cell_height_ = 64;
  float spacing_ = 6;
  bool fill_width_ = false;
  float scroll_offset_ = 0;
  AnimatedFloat scroll_animation_;
  std::shared_ptr<ScrollBar> scroll_bar_;
  PressRecord press_;
  bool drag_started_ = false;
  bool deferred_click_ = false;
  bool marquee_armed_ = false;
  bool marquee_active_ = false;
  Point marquee_start_;
  Point marquee_end_;
  std::vector<int> marquee_base_;
};

}  // namespace vx::ui
