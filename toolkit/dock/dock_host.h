// The dock host: the element that shows one dock layout tree. It lays the
// tree out (split halves and bars, tab strips, tab rectangles, overflow
// buttons, content areas), keeps the panels the tree names among its children
// with only each group's active panel visible, and offers the panel
// operations that the manager, menus and pointer code call by panel id:
// close, float, focus, activate, maximize, replace the tree, the focus
// history and the per-frame step.
//
// A host owns its manager when it is constructed without one; otherwise it
// shares the given one. The first host to reach a manager is its main host.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {
class Renderer;
class Window;
struct Theme;
}  // namespace vx::ui

namespace vx::ui::dock {

class DockManager;
class DockWindowHost;
class DockablePanel;

// The active panel id of the first tab group, depth first, that has one;
// empty for null.
std::wstring FirstActivePanelId(const DockNode* node);

class DockHost : public Element, public MotionTarget {
 public:
  // The last child of the host: paints the tab strips and group chrome above
  // the panels. The pointer passes through it.
  class ChromeLayer : public Element {
   public:
    explicit ChromeLayer(DockHost* owner);
    ~ChromeLayer() override;
    DockHost* Owner() const { return owner_; }
    // Paints the host's chrome again, above the panels, while the host's
    // window is live.
    void OnPaint(Renderer& renderer) override;

   private:
    DockHost* owner_;
  };

  // One tab of the host in tree order.
  struct TabRef {
    DockNode* tabs = nullptr;
    std::uint64_t index = 0;
  };

  // What lies under a point in a tab strip: the group (null for none), the
  // tab index (-1 for none), the tab cut to the strip's viewport and whether
  // the point is on the tab's close box.
  struct TabHit {
    DockNode* tabs = nullptr;
    std::int32_t index = -1;
    Rect visible;
    std::uint8_t close = 0;
  };

  // Shares the manager, or makes and owns one when it is null.
  explicit DockHost(DockManager* manager);
  // Makes and owns a new manager and is its main host.
  DockHost();
  ~DockHost() override;

  // Tabs as automation items, in CollectTabs order; an index past the last
  // tab answers empty or false. Every call reads the tree anew.
  std::uint32_t AccessibleItemCount() override;
  // The panel's title; a playing panel's is "<title>, playing", translated.
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemNameLiteral(std::uint32_t index) override;
  // The tab cut to its strip's viewport, in host coordinates.
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemOffscreen(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;
  std::uint8_t AccessibleItemKind(std::uint32_t index) override;  // 2, a tab
  // What selecting an item does: shows the tab's panel and focuses it.
  void ActivateTabAt(std::uint32_t index);

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  // Paints the tree below the panels (the chrome layer repeats the chrome
  // above them).
  void OnPaint(Renderer& renderer) override;
  // Steps the drop preview's fade; true while it runs.
  bool Tick(double seconds) override;

  // Pointer interaction: tab presses (activate at once, drag the panel past
  // 4 DIPs), close boxes, split bars, overflow buttons, the wheel over an
  // overflowing strip, double clicks and the tab context menu.
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnCapturedPointerTick(Point point, std::uint32_t modifiers) override;
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnContextMenu(Point point) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  // The drop preview, above the panels.
  void OnPaintOverlay(Renderer& renderer) override;

  DockManager& Manager() const { return *manager_; }
  DockNode* Root() const { return root_.get(); }
  // The root's slot for the tree functions; the editor calls
  // NotifyLayoutChanged (or SyncPanels) afterwards.
  std::unique_ptr<DockNode>& RootSlot() { return root_; }
  const DockNode* SavedTree() const { return saved_tree_.get(); }
  ChromeLayer* Chrome() const { return chrome_layer_.get(); }
  DockWindowHost* FloatingHost() const { return floating_host_; }
  bool IsMaximized() const { return maximized_; }
  const std::wstring& MaximizedPanelId() const { return maximized_panel_id_; }
  const std::vector<std::wstring>& FocusHistory() const { return focus_history_; }

  // Tree upkeep.
  // Makes the children match the tree: every panel attached, the chrome
  // layer last, only active panels visible.
  void SyncPanels();
  std::shared_ptr<DockablePanel> EnsurePanelAttached(std::wstring_view id);
  // Empties the cached tab widths when the theme, the language or the tab
  // text size changed since the last call.
  void SyncTabMeasurementsToTheme();
  // After any change of the tree: clears the hover state, syncs the panels,
  // invalidates everything and tells the manager's listeners.
  void NotifyLayoutChanged();
  // Lays the node out into the rectangle (nothing for null).
  void LayoutNode(DockNode* node, const Rect& rect);

  // Queries.
  // The part of the group's tab strip in which tabs show: the strip less its
  // side padding, ending at the overflow button.
  Rect TabStripViewport(const DockNode& tabs) const;
  // Whether a tab of that visible rectangle leaves room for its close box
  // beside the title.
  static bool TitleFits(const Rect& visible, std::wstring_view title, bool literal);
  std::vector<TabRef> CollectTabs() const;
  bool ContainsGroup(const DockNode* tabs) const;
  bool ContainsPanel(std::wstring_view id) const;
  // Also looks into the saved tree while a panel is maximized.
  bool ContainsPanelAnyLayout(std::wstring_view id) const;
  std::wstring FocusedPanelId() const;
  static Color TabAccentColor(const Theme& theme, std::int32_t index);
  float MeasureTabWidth(Renderer& renderer, std::wstring_view id) const;
  float EstimateTabWidth(std::wstring_view id) const;
  bool ContainsScreenPoint(Point screen) const;
  bool IsTopmostAt(Point screen) const;
  // A copy of the full layout; the main host's copy also holds the panels of
  // the open floating windows.
  std::unique_ptr<DockNode> CaptureLayout() const;
  Point HostToScreen(Point point) const;
  Point ScreenToHost(Point screen) const;
  void ActivateWindow();

  // Panel operations.
  void FocusPanel(std::wstring_view id);
  bool RedockPanel(std::wstring_view id);
  void ClosePanel(std::wstring_view id);
  bool FloatPanel(std::wstring_view id);
  enum class TakeFocus { No, Yes };
  // Shows and selects the panel, reopening a closed one where it stood.
  void ActivatePanel(std::wstring_view id, TakeFocus focus);
  // Shows only the panel's group, or restores the full layout (any id).
  bool ToggleMaximize(std::wstring_view id);
  void ToggleMaximizeAt(Point point);
  bool ToggleMaximizeFocused();
  // Replaces the tree (null leaves the host empty); a maximize ends.
  void SetRoot(std::unique_ptr<DockNode> root);
  void RememberFocusedPanel();
  bool RestoreFocusFromHistory();
  void SetFloatingHost(DockWindowHost* host);
  // The per-frame step: panel ticks, busy repaints, pruning of closed
  // floating windows (main host only).
  void Update(double seconds);
  std::wstring PanelTitle(std::wstring_view id) const;
  bool TitleIsLiteral(std::wstring_view id) const;
  std::shared_ptr<DockablePanel> PanelElement(std::wstring_view id) const;
  bool TogglePanel(std::wstring_view id);
  // The tab group whose bounds hold the point (window DIPs), or null.
  DockNode* GroupAt(Point point) const;

  // Shown in a window, or in a headless host standing in for one.
  bool IsAttached() { return WindowOf() != nullptr || SubstituteHost() != nullptr; }

  // Hit tests on the last layout (window DIPs; left and top edges inside).
  DockNode* SplitBarAt(Point point) const;
  DockNode* OverflowAt(Point point) const;
  TabHit TabAt(Point point) const;
  // The index before which a tab dropped at x goes; -1 for a split.
  static std::int32_t TabInsertIndexAt(const DockNode& tabs, float x);
  // The zone of the node (the host's bounds for null) under the point.
  DockZone DropZoneAt(const DockNode* node, Point point, bool allowCenter) const;
  // What a drop into the zone of the node (the host for null) would fill.
  Rect DropPreviewRect(const DockNode* node, DockZone zone) const;
  // The narrowest width the subtree takes during a split drag.
  float MinimumWidth(const DockNode* node) const;
  // The tab of the panel cut to its strip's viewport; empty for none.
  Rect VisibleTabRect(std::wstring_view id) const;
  // The panel element's rectangle in screen units; empty for none.
  Rect PanelScreenRect(std::wstring_view id) const;
  // Shows, moves or removes (null, None) the drop preview.
  void SetDropPreview(DockNode* node, DockZone zone);
  DockNode* DropPreviewNode() const { return drop_preview_node_; }
  DockZone DropPreviewZone() const { return drop_preview_zone_; }
  float DropPreviewFade() const { return drop_preview_fade_.current; }
  bool IsDropPreviewFading() const { return drop_preview_fade_.animating != 0; }
  DockNode* SplitDragNode() const { return split_drag_node_; }
  bool IsTabPressPending() const { return tab_press_pending_ != 0; }

  // Menus. The tab-overflow menu lists the group's tabs; choosing one shows
  // it. A choice for a group that left the tree does nothing.
  void OpenTabOverflowMenu(DockNode* tabs);
  void OnTabOverflowChosen(const DockNode* tabs, int command);

  // Test seam: the pointer state that painting reads, as the pointer code
  // leaves it (a hovered tab and its close box, a hovered overflow button,
  // the close box of a panel held down with the pointer still on it).
  struct PointerState {
    DockNode* hoverTabs = nullptr;
    std::int32_t hoverIndex = -1;
    bool hoverClose = false;
    DockNode* hoverOverflow = nullptr;
    std::wstring heldClosePanelId;
  };
  void SetPointerStateForTesting(const PointerState& state);

 private:
  struct PaintPass;
  enum class Pass { Host, Chrome };
  void PaintInternal(Renderer& renderer, Pass pass);
  void PublishFocusedTabProbes(Window& window);
  void PaintNode(PaintPass& pass, DockNode& node);
  void PaintTabs(PaintPass& pass, DockNode& node);
  void PaintTab(PaintPass& pass, DockNode& node, std::size_t index, const Rect& viewport, float tab_radius);
  void PaintOverflowButton(PaintPass& pass, const DockNode& node, float tab_radius);
  static void PaintDockSurface(PaintPass& pass, const Rect& rect, float radius, const Color& color);
  // The tab behind an automation item, or none for an index past the last.
  bool TabAtItem(std::uint32_t index, TabRef& tab) const;

  void Construct(DockManager* manager, bool always_main);
  Window* HostWindow() const;
  bool ActivatePanelInTree(std::wstring_view id, TakeFocus focus, const std::wstring& prior);
  void ResetPointerState();
  // Whether the node is still one of the tree's (by identity).
  bool IsLiveNode(const DockNode* node) const;
  // Forgets the split drag, hover and preview nodes that left the tree.
  void ForgetStaleNodes();
  void FadeOutDropPreview();
  void RedrawFloatingWindow();
  void LayoutTabs(DockNode& node, const Rect& rect);

  std::shared_ptr<ChromeLayer> chrome_layer_;
  std::unique_ptr<DockManager> owned_manager_;
  DockManager* manager_ = nullptr;
  DockWindowHost* floating_host_ = nullptr;
  std::unique_ptr<DockNode> root_;
  DockNode* split_drag_node_ = nullptr;
  float ratio_at_press_ = 0.5f;
  Point bar_press_point_;
  std::uint8_t tab_press_pending_ = 0;
  std::uint8_t panel_drag_active_ = 0;
  std::wstring pressed_tab_panel_id_;
  Point tab_press_point_;
  std::uint8_t close_pressed_ = 0;
  std::uint8_t close_hot_ = 0;
  std::wstring close_pressed_panel_id_;
  DockNode* drop_preview_node_ = nullptr;
  DockZone drop_preview_zone_ = DockZone::None;
  AnimatedFloat drop_preview_fade_;
  Rect saved_preview_rect_;
  Rect saved_preview_bounds_;
  DockNode* hover_tab_node_ = nullptr;
  std::int32_t hover_tab_index_ = -1;
  std::uint8_t hover_close_ = 0;
  DockNode* hover_overflow_node_ = nullptr;
  std::uint8_t maximized_ = 0;
  std::unique_ptr<DockNode> saved_tree_;
  std::wstring maximized_panel_id_;
  std::vector<std::wstring> focus_history_;
  std::uint64_t theme_revision_seen_ = 0;
  std::uint64_t language_revision_seen_ = 0;
  float tab_text_size_seen_ = -1;
  double busy_time_ = 0;
  std::int64_t busy_ticks_ = 0;
};

}  // namespace vx::ui::dock
