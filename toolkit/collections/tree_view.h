// The tree view: a forest of owner-built nodes shown as one vertical list of
// rows, each visible node a row indented by its depth. The view keeps one
// selected node by id, remembers by id which nodes it expanded or collapsed
// so that a reloaded forest comes back open where it was, asks the owner for
// the children of a node marked as pending when that node is first expanded,
// and reports selection, context-menu requests and F2 through callbacks.
//
// Everything runs on the UI thread; the automation hooks are called there by
// the automation provider, which carries the requests over from its threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

// One node, created and filled by the owner. The view writes only
// `expanded`, `childrenPending` and, for a root it inserts, `parent`.
struct TreeNode {
  std::wstring id;    // identity: selection, expansion memory, lookups
  std::wstring text;  // label
  bool literal = false;  // label shown and announced untranslated
  std::string icon;      // UTF-8 SVG text drawn before the label; empty: none
  Color dotColor{0, 0, 0, 0};  // drawn only when alpha is above 0.01
  std::int32_t count = -1;     // negative: no number
  bool expanded = false;
  bool childrenPending = false;  // children not loaded yet; counts as expandable
  std::int32_t status = 0;       // 0 none; 1 alarm clock, 2 pulsing sparkle, 3 red crossed circle, other grey
  std::wstring description;      // appended to the accessible name
  bool selectable = true;
  std::vector<std::shared_ptr<TreeNode>> children;  // null entries are skipped
  std::weak_ptr<TreeNode> parent;                   // kept by the owner
};

// One visible row.
struct TreeRow {
  std::shared_ptr<TreeNode> node;  // never null
  std::uint32_t depth = 0;         // 0 for a root
};

// The status icons: 24 x 24 outline drawings, white strokes tinted when drawn.
extern const char kTreeSparkleIcon[];
extern const char kTreeAlarmClockIcon[];
extern const char kTreeCrossedCircleIcon[];

class TreeView : public Element, public MotionTarget {
 public:
  TreeView();
  ~TreeView() override;

  // ---- Callbacks ----
  std::function<void(const std::wstring& id)> onSelectionChanged;
  // Fills the children of a node whose childrenPending was just cleared.
  std::function<void(const std::shared_ptr<TreeNode>& node)> onLoadChildren;
  std::function<void(const std::wstring& id, const Point& at)> onNodeContextMenu;
  std::function<void(const std::wstring& id)> onF2Pressed;

  TypeAheadState typeAhead;
  bool typeAheadEnabled = true;
  std::vector<std::shared_ptr<TreeNode>> roots;
  std::vector<TreeRow> rows;  // always the flattening of `roots`
  std::wstring selectedId;    // empty: nothing selected
  std::unordered_map<std::wstring, bool> expansionMemory;
  float rowHeight = 0;  // DIPs; 0 until first taken from the theme
  float scrollOffset = 0;
  AnimatedFloat scrollAnimation;
  ScrollArea scrollArea;
  std::int32_t hoveredRow = -1;
  std::wstring pressedId;
  bool pressed = false;
  bool pressedInside = false;
  bool pressedOnExpander = false;

  // ---- Model (tree_view.cpp) ----
  static bool IsExpandable(const TreeNode* node);
  void SetRootNodes(std::vector<std::shared_ptr<TreeNode>> newRoots);
  // False for a null node or an id already shown in a row.
  bool InsertRootNode(std::size_t index, std::shared_ptr<TreeNode> node);
  // False when no root has the id.
  bool RemoveRootNode(std::wstring_view id);
  void SetNodeExpanded(const std::shared_ptr<TreeNode>& node, bool expanded);
  void SetSelectedId(const std::wstring& id, bool notify);
  int SelectedRowIndex() const;
  // Moves the selection to the next (direction > 0) or previous visible
  // sibling, wrapping; false when there is none to move to.
  bool SelectSibling(int direction);
  void RebuildRows();
  // Rebuilds keeping the first visible row and the hovered row in place.
  void RebuildRowsKeepingScroll();

  // ---- Geometry, scrolling and painting (tree_view_paint.cpp) ----
  void SyncRowHeightToTheme();
  float RowHeight();
  Rect ViewportRect() const;
  Rect AutomationItemBounds(std::size_t row);
  int RowAtY(float y);
  int RowAtPoint(Point p);
  Rect ExpanderRect(int row);
  bool IsOnExpander(int row, Point p);
  std::wstring NodeIdAtPoint(Point p);
  Rect RowBoundsAtPoint(Point p);
  void StopScrollAnimation();
  // Scrolls row k just into view; the offset is neither clamped nor told
  // to the scroll bar.
  void PlainReveal(int row);
  // The keyboard's reveal: clamped, told to the scroll bar.
  void RevealRow(int row);
  bool Tick(double seconds) override;
  // Replaces the steady millisecond clock of the status pulse.
  void SetPaintClock(ControlClock clock) { paintClock_ = std::move(clock); }

  // ---- Input and accessibility (tree_view_input.cpp) ----
  void ResetPointerState();
  int PressedRowIndex() const;
  void UpdateHoverAt(Point p);
  static std::wstring NodeAccessibleText(const TreeNode& node);
  std::wstring AutomationItemName(std::size_t i) const;
  bool AutomationIsItemSelected(std::size_t i) const;
  void SelectVisibleRow(std::size_t i);

  // ---- Element overrides ----
  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemSelectable(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool SelectAccessibleItem(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;
  Point ClickablePoint() override;
  bool OnPointerEnter(const PointerEvent& event) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool WantsArrowKeys() const { return true; }
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  bool AcceptsTypeAhead() override { return typeAheadEnabled; }
  void OnLostFocus() override;
  bool OnContextMenu(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  // The largest offset: rows below the content height.
  float MaxOffset() const;
  void ClampOffset();
  // Moves the offset just enough to show row k within `height`.
  void ScrollRowWithin(int row, float height);
  // Appends `node` and, while it is expanded, its children depth first.
  void AppendVisibleRows(const std::shared_ptr<TreeNode>& node, std::uint32_t depth);
  // Restores remembered expansion and loads pending children of expanded
  // nodes, depth first, before the forest is installed.
  void RestoreExpansion(const std::shared_ptr<TreeNode>& node);
  // The first row carrying the id, or -1.
  int RowOfId(const std::wstring& id) const;
  void PaintRow(Renderer& renderer, std::size_t index, double pulse_phase);

  ControlClock paintClock_;
};

}  // namespace vx::ui
