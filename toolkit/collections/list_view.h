// The list view: a virtual multi-column list. A header row of column titles
// sits above a vertically scrolled body of rows of equal height. The list
// owns no row data: the owner states the row count and answers for each row
// through provider callbacks (cell text, tint, strip, badges, icons, progress,
// outline); what the user does is reported through event callbacks. Sorting
// belongs to the owner, which learns of header clicks and tells the list
// which column carries the sort mark.
//
// Everything runs on the UI thread; the automation hooks are called there by
// the automation provider, which carries the requests over from its threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"
#include "toolkit/element/scroll_area.h"

namespace vx::ui {

class Renderer;

class ListView : public Element, public MotionTarget {
 public:
  // One column. `width` and `minWidth` are DIPs at UI scale 1; for a
  // flexible column `width` is its weight when spare width is shared.
  struct Column {
    std::wstring key;
    std::wstring title;
    float width = 100;
    float minWidth = 40;
    bool flexible = false;
    bool truncateStart = false;     // shorten the text at its start, keeping the tail
    std::int32_t hidePriority = 0;  // left out first when short of room; 0 never
    bool visible = true;
    bool hideable = true;
  };

  // One entry of a saved column layout.
  struct ColumnState {
    std::wstring key;
    float width = 0;
    bool visible = true;
  };

  // One running row highlight, fading from 1 to 0.
  struct RowFlash {
    std::int32_t row = -1;
    AnimatedFloat intensity;
  };

  // Lets a flat list show a tree: expander, indentation and guide lines of
  // the first cell, or a first cell spanning every column.
  struct RowOutline {
    std::int32_t expander = 0;  // 0 none, 1 collapsed, 2 expanded
    float indent = 0;           // unscaled DIPs
    std::int32_t guide = 0;     // 0 none, 1 through the row, 2 ending mid-row
    bool spanColumns = false;
    float expanderWidth = 16;      // unscaled DIPs
    Color guideColor{0, 0, 0, 1};  // alpha 0.01 or less: the theme's colour
  };

  // A badge drawn in the first cell before the text.
  struct RowBadge {
    std::wstring text;
    Color color{0, 0, 0, 0};  // alpha 0.01 or less: the badge painter chooses
    bool swatch = false;
    bool literal = false;
  };

  // An icon at the start of a cell.
  struct CellIcon {
    const char* svg = nullptr;  // UTF-8 SVG text; null for none
    bool tile = false;
    Color color{0, 0, 0, 0};
    std::wstring label;  // accessible text of the icon
  };

  // The progress of a row: a fill behind it and, while animated, a shimmer
  // over its first cell's text.
  struct RowProgress {
    bool animated = false;
    float progress = -1;  // 0..1; negative: no fill; above 1 counts as 1
    Color color{0, 0, 0, 0};
  };

  // The most rows SetRowCount takes: every row is an int to the callbacks.
  static constexpr std::size_t kMaxRowCount = 0x7fffffff;

  ListView();
  ~ListView() override;

  // ---- Event callbacks (told after the change) ----
  std::function<void()> onColumnsChanged;
  std::function<void(int row)> onExpanderToggled;
  std::function<void(int focusRow)> onSelectionChanged;
  std::function<void(int row)> onRowActivated;
  std::function<void(int row, std::uint32_t modifiers)> onRowActivatedEx;  // wins over onRowActivated
  std::function<void(int row, const std::wstring& columnKey)> onCellClicked;
  std::function<void(int row, const std::wstring& columnKey)> onCellActivated;
  std::function<void(int row)> onRowNavigated;
  std::function<void(int row)> onRowPressed;
  std::function<void(const std::wstring& columnKey)> onHeaderClicked;
  std::function<void(const std::wstring& columnKey, bool visible)> onColumnVisibilityChanged;
  std::function<void(int row, Point at)> onRowContextMenu;
  std::function<void(int row, Point at)> onRowDragStart;
  std::function<void(int from, int to)> onRowsReordered;

  TypeAheadState typeAhead;
  bool typeAheadEnabled = true;
  std::vector<Column> columns;
  std::vector<Column> defaultColumns;
  std::size_t rowCount = 0;
  std::wstring emptyText;
  float rowHeight = 0;      // unscaled; 0 or less: the theme's row height
  float headerHeight = 26;  // unscaled
  float scrollOffset = 0;   // scaled DIPs
  AnimatedFloat scrollAnimation;
  int dragSourceRow = -1;
  int dropIndex = -1;
  int dropTargetRow = -1;
  int externalDropIndex = -1;
  std::vector<RowFlash> flashes;
  bool panning = false;
  float panStartY = 0;
  float panStartOffset = 0;
  int focusRow = -1;
  int anchorRow = -1;
  std::vector<bool> selection;
  std::size_t selectedCount = 0;
  int hoverRow = -1;

  // ---- Providers (asked only for rows below rowCount) ----
  std::function<std::wstring(std::size_t row, const std::wstring& columnKey)> cellText;
  std::function<bool(std::size_t row, const std::wstring& columnKey)> cellTextIsLiteral;
  std::function<std::wstring(std::size_t row, const std::wstring& columnKey)> cellTooltip;
  std::function<bool(std::size_t row, const std::wstring& columnKey)> cellMuted;
  std::function<Color(std::size_t row, const std::wstring& columnKey)> cellTextColor;
  std::function<CellIcon(std::size_t row, const std::wstring& columnKey)> cellIcon;
  std::function<Color(std::size_t row)> rowTint;
  std::function<Color(std::size_t row)> rowColorStrip;
  std::function<bool(std::size_t row)> rowDimmed;
  std::function<Color(std::size_t row)> primaryTextColor;
  std::function<RowProgress(std::size_t row)> rowProgress;
  bool activeRowsAnimating = false;
  std::function<bool(std::size_t row)> rowActive;
  std::function<RowOutline(std::size_t row)> rowOutline;
  std::function<std::vector<RowBadge>(std::size_t row)> rowBadges;

  // ---- Gesture state ----
  bool pressPending = false;
  int pressRow = -1;
  int pressColumn = -1;
  Point pressPoint;
  int deferredSelectRow = -1;
  bool dragStateSaved = false;
  std::vector<bool> savedSelection;
  std::size_t savedSelectedCount = 0;
  int savedFocusRow = -1;
  int savedAnchorRow = -1;
  bool marqueePressed = false;
  bool marqueeActive = false;
  Point marqueeStart;
  Point marqueeCurrent;
  std::vector<int> marqueeBaseRows;
  ScrollArea scrollArea;
  int resizeColumn = -1;
  int resizeNeighbour = -1;
  float resizeStartX = 0;
  float resizeStartWidth = 0;
  float resizeNeighbourStartWidth = 0;
  float resizeSavedWidth = 0;
  float resizeSavedNeighbourWidth = 0;
  bool resizeSavedFlexible = false;
  bool resizeSavedNeighbourFlexible = false;
  int headerPressColumn = -1;
  bool headerDragging = false;
  float headerDragX = 0;
  Point headerPressPoint;
  std::wstring sortKey;
  bool sortAscending = true;
  std::wstring tooltipText;

  // ---- Geometry and small queries (list_view.cpp) ----
  void SetEmptyText(std::wstring text);
  float RowHeightDip() const;
  float HeaderHeightDip() const;
  static float Metric(float v);
  // Computed for any row, also past rowCount.
  Rect RowBounds(std::size_t row) const;
  int RowAtY(float y) const;
  int RowAtPoint(Point p) const;
  Rect RowsViewport() const;
  // First row and one past the last row that meet the rows area.
  std::pair<std::size_t, std::size_t> VisibleRowRange() const;
  int InsertionIndexAtY(float y) const;
  bool IsRowActive(std::size_t row) const;
  static float SweepOffset(float t, float period, float length, float segment);

  // ---- Selection, focus and scrolling (list_view_selection.cpp) ----
  void ClearSelection();
  void ClearSelectionAndNotify();
  void SelectRow(int row, bool notify, std::uint32_t contextRows);
  // Selects exactly the clamped rows from a to b; the focus goes to the
  // later of the two rows, the anchor stays.
  void SelectRange(int a, int b, bool notify);
  // The same range from the anchor, with the focus on the clamped target:
  // the Shift extension of keys and clicks, which must move the focus to
  // the row they reach in either direction.
  void ExtendSelectionTo(int anchor, int target, bool notify);
  void SelectAll();
  void SetRowSelected(int row, bool selected);
  void SetSelectedRows(const std::vector<int>& rows, int focus, bool notify);
  void SetAnchorRow(int row);
  int FirstSelectedRow() const;
  std::vector<int> SelectedRows() const;
  bool IsRowSelected(int row) const;
  void SyncSelectionSize();
  void SetRowCount(std::size_t count);
  int MovePage(int direction);
  void MoveFocusTo(int row, const KeyEvent& event);
  void ScrollRowIntoView(std::size_t row, std::uint32_t contextRows);
  void UpdateScrollRange();
  void SetScrollOffset(float offset);
  void StopScrollAnimation();
  void FlashRow(int row);

  // ---- Columns (list_view_columns.cpp) ----
  std::vector<float> ColumnWidths() const;
  int ColumnAtX(float x, const std::vector<float>& widths) const;
  int CellColumnAtX(float x, const std::vector<float>& widths, int row) const;
  int ColumnBorderAtX(float x, const std::vector<float>& widths) const;
  void UpdateColumnResize(float x);
  void EndColumnResize(bool commit);
  void SetColumns(std::vector<Column> newColumns);
  void ResetColumns();
  bool SetColumnVisible(const std::wstring& key, bool visible);
  bool IsColumnVisible(const std::wstring& key) const;
  std::vector<ColumnState> ColumnLayout() const;
  void ApplyColumnLayout(const std::vector<ColumnState>& layout);
  void ToggleColumnFromMenu(int command);

  // ---- Marquee and selection snapshot (list_view_selection.cpp) ----
  void BeginMarquee(const PointerEvent& event);
  void UpdateMarquee(Point point);
  void UpdateMarqueeSelection();
  void EndMarquee(bool cancel);
  void PaintMarquee(Renderer& renderer);
  void SaveDragState();
  bool RestoreDragState();
  void ClearDragState();

  // ---- Painting and animation (list_view_paint.cpp) ----
  bool Tick(double seconds) override;
  bool AutoScrollMarquee(double seconds);
  // Replaces the steady millisecond clock of the pulse and shimmer phases.
  void SetPaintClock(ControlClock clock) { paintClock_ = std::move(clock); }

  // ---- Automation hooks (list_view_access.cpp) ----
  std::wstring AutomationItemName(std::uint32_t row);
  Rect AutomationItemBounds(std::uint32_t row);
  bool AutomationIsItemSelected(std::uint32_t row);
  void AutomationSelect(std::uint32_t row, bool add, bool remove);
  void InvokeItem(std::uint32_t row);

  // ---- Element overrides ----
  bool IsAccessibleItemSelectable(std::uint32_t index) override;
  Point ClickablePoint() override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool WantsArrowKeys() const { return true; }
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  bool AcceptsTypeAhead() override { return typeAheadEnabled; }
  void OnLostFocus() override;
  bool OnContextMenu(Point point) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  std::wstring_view HelpText(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  // The outline of a row, or the default record when no provider is set.
  RowOutline OutlineOf(std::size_t row) const;
  // The index of the last row; -1 without rows.
  int LastRow() const;
  // Selects the clamped rows a..b with the focus on `focus` (in range).
  void SelectSpan(int a, int b, int focus, bool notify);
  // The first visible column, or -1.
  int FirstVisibleColumn() const;
  void NotifySelection();
  void ActivateRow(int row, std::uint32_t modifiers);
  void PaintRow(Renderer& renderer, std::size_t row, const std::vector<float>& widths, double seconds,
                std::uint64_t milliseconds);
  std::wstring TruncateAtStart(Renderer& renderer, const std::wstring& text, float width, bool literal) const;

  ControlClock paintClock_;
};

}  // namespace vx::ui
