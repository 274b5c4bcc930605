// The dock host's pointer side: what lies under a point (split bars,
// overflow buttons, tabs and their close boxes, groups, drop zones), the
// pointer states (close press, split drag, pending tab press, panel drag),
// double clicks, the wheel, the cursor and the drop preview with its fade.
//
// The split-drag, hover and preview nodes point into the tree, which code may
// edit at any time (a panel closed by the owner, a drop from another window);
// each is checked against the tree before it is used.
#include <algorithm>
#include <cmath>

#include "toolkit/chrome/chrome_style_inset.h"
#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace vx::ui::dock {

namespace {

// Lengths in DIPs at UI scale 1.
constexpr float kDragThreshold = 4;      // travel before a tab press drags
constexpr float kCloseBoxSize = 18;      // the close glyph with its slack
// Measured from the tab's right edge: a box that starts 22 in and is 18 wide leaves 4 DIPs free
// beside that edge.
constexpr float kCloseBoxFromRight = 22;
// The glyph with the slack on both sides gives the box: 14 + 2 * 2 = 18, so these three lengths
// must change together.
constexpr float kCloseGlyph = 14;
constexpr float kCloseSlack = 2;
constexpr float kSplitMinimum = 80;      // the least a split half keeps
constexpr float kWheelStep = 60;         // one wheel notch over a strip
constexpr float kPreviewGrow = 4;        // the preview grows by this as it fades in

// Cursor kinds.
constexpr std::uint32_t kCursorArrow = 1;
constexpr std::uint32_t kCursorHand = 2;
constexpr std::uint32_t kCursorWestEast = 4;
constexpr std::uint32_t kCursorNorthSouth = 5;

// Orientation is the direction in which the halves follow each other: Vertical stacks them, so its
// bar moves up and down.
std::uint32_t SplitCursor(const DockNode& split) {
  return split.orientation == Orientation::Vertical ? kCursorNorthSouth : kCursorWestEast;
}

Rect Inset(const Rect& r, float by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

// Scales the alpha the colour already has, so a translucent theme colour keeps its proportion. The
// colour is taken by value and the theme stays unchanged.
Color WithOpacity(Color c, float opacity) {
  c.a *= opacity;
  return c;
}

}  // namespace

bool DockHost::IsLiveNode(const DockNode* node) const { return ContainsGroup(node); }

// Runs first in the handlers that use these pointers, because the tree may have been edited since
// the last event. A split drag whose node is gone simply ends, and the next move is treated as
// hovering.
void DockHost::ForgetStaleNodes() {
  if (split_drag_node_ != nullptr && !IsLiveNode(split_drag_node_)) split_drag_node_ = nullptr;
  if (hover_tab_node_ != nullptr && !IsLiveNode(hover_tab_node_)) {
    hover_tab_node_ = nullptr;
    hover_tab_index_ = -1;
    hover_close_ = 0;
  }
  if (hover_overflow_node_ != nullptr && !IsLiveNode(hover_overflow_node_)) hover_overflow_node_ = nullptr;
  // The zone has to go with the node: a null node with a zone left set would mean a drop on the
  // whole host.
  if (drop_preview_node_ != nullptr && !IsLiveNode(drop_preview_node_)) {
    drop_preview_node_ = nullptr;
    drop_preview_zone_ = DockZone::None;
  }
}

void DockHost::RedrawFloatingWindow() {
  if (floating_host_ != nullptr) floating_host_->RequestRedraw();
}

// ---- Hit tests ----

DockNode* DockHost::SplitBarAt(Point point) const {
  DockNode* found = nullptr;
  if (!root_) return nullptr;
  // The walk visits the whole tree, so the null check on the result is what makes the first match
  // win.
  ForEachNode(root_.get(), [&](DockNode& node) {
    if (found == nullptr && node.kind == DockNodeKind::Split && node.splitBar.Contains(point)) found = &node;
  });
  return found;
}

DockNode* DockHost::OverflowAt(Point point) const {
  DockNode* found = nullptr;
  if (!root_) return nullptr;
  ForEachTabsNode(root_.get(), [&](DockNode& tabs) {
    // A width of zero marks a strip without an overflow button.
    if (found == nullptr && tabs.overflowButton.width > 0 && tabs.overflowButton.Contains(point)) found = &tabs;
  });
  return found;
}

DockHost::TabHit DockHost::TabAt(Point point) const {
  TabHit hit;
  if (!root_) return hit;
  ForEachTabsNode(root_.get(), [&](DockNode& tabs) {
    if (hit.tabs != nullptr || !tabs.tabStrip.Contains(point)) return;
    // The button lies inside the strip's rectangle, so it is ruled out here before the tabs are
    // tried.
    if (tabs.overflowButton.width > 0 && tabs.overflowButton.Contains(point)) return;
    const Rect viewport = TabStripViewport(tabs);
    // The rectangles date from the last layout and the panel list may have changed since; the
    // shorter length keeps the index valid for both.
    const std::size_t count = std::min(tabs.tabRects.size(), tabs.panels.size());
    for (std::size_t i = 0; i < count; ++i) {
      // Only the part inside the viewport can be hit: a tab from 90 to 150 in a viewport that ends
      // at 120 answers up to 120.
      const Rect cut = Rect::Intersect(tabs.tabRects[i], viewport);
      if (cut.width <= 0 || cut.height <= 0 || !cut.Contains(point)) continue;
      hit = {&tabs, static_cast<std::int32_t>(i), cut, 0};
      break;
    }
  });
  if (hit.tabs == nullptr) return hit;
  const std::wstring& id = hit.tabs->panels[static_cast<std::size_t>(hit.index)];
  // The close box counts only where the panel may be closed and the visible part has room for it
  // beside the title; elsewhere the same spot is an ordinary part of the tab.
  if (!manager_->PanelCapabilities(id).canClose || !TitleFits(hit.visible, PanelTitle(id), TitleIsLiteral(id))) {
    return hit;
  }
  const float s = UiScale();
  const Rect& v = hit.visible;
  // Centres the box vertically. At scale 1 a visible tab at 0, 0 of 100 by 30 gets a box from x 78
  // to 96 and, from (30 - 14) / 2 - 2, y 6 to 24.
  const Rect box{v.x + v.width - kCloseBoxFromRight * s, v.y + (v.height - kCloseGlyph * s) / 2 - kCloseSlack * s,
                 kCloseBoxSize * s, kCloseBoxSize * s};
  hit.close = box.Contains(point) ? 1 : 0;
  return hit;
}

std::int32_t DockHost::TabInsertIndexAt(const DockNode& tabs, float x) {
  if (tabs.kind != DockNodeKind::Tabs) return -1;
  const std::size_t count = std::min(tabs.tabRects.size(), tabs.panels.size());
  for (std::size_t i = 0; i < count; ++i) {
    const Rect& r = tabs.tabRects[i];
    // A tab's midpoint decides the side. With tabs at 0 to 100 and 100 to 200, x 40 gives 0, x 60
    // gives 1, and x 150 or more gives 2, the place after the last tab.
    if (r.x + r.width / 2 > x) return static_cast<std::int32_t>(i);
  }
  return static_cast<std::int32_t>(tabs.panels.size());
}

DockZone DockHost::DropZoneAt(const DockNode* node, Point point, bool allowCenter) const {
  const Rect r = node != nullptr ? node->bounds : Bounds();
  if (r.width <= 0 || r.height <= 0) return DockZone::None;
  // Position as a fraction of the rectangle, so the zones scale with its shape; the checks above
  // keep the divisor positive.
  const float fx = (point.x - r.x) / r.width;
  const float fy = (point.y - r.y) / r.height;
  if (fx < 0 || fx > 1 || fy < 0 || fy > 1) return DockZone::None;
  if (allowCenter && fx > 0.35f && fx < 0.65f && fy > 0.35f && fy < 0.65f) return DockZone::Center;
  // Takes the distance to the nearer side on each axis, then the smaller of the two. At fx 0.9 and
  // fy 0.3, h is 0.1 and v is 0.3, so the answer is Right. On a tie the order of the tests below
  // decides: Left, Right, Top, Bottom.
  const float h = 1 - fx < fx ? 1 - fx : fx;
  const float v = 1 - fy < fy ? 1 - fy : fy;
  const float m = h > v ? v : h;
  if (m == fx) return DockZone::Left;
  if (m == 1 - fx) return DockZone::Right;
  if (m == fy) return DockZone::Top;
  return DockZone::Bottom;
}

Rect DockHost::DropPreviewRect(const DockNode* node, DockZone zone) const {
  const Rect r = node != nullptr ? node->bounds : Bounds();
  switch (zone) {
    case DockZone::Left: return {r.x, r.y, r.width / 2, r.height};
    case DockZone::Top: return {r.x, r.y, r.width, r.height / 2};
    case DockZone::Right: return {r.x + r.width / 2, r.y, r.width / 2, r.height};
    case DockZone::Bottom: return {r.x, r.y + r.height / 2, r.width, r.height / 2};
    // A drop into the centre of a group fills its content area only, while the edge zones halve
    // the full bounds, strip included.
    case DockZone::Center: return node != nullptr ? node->content : Bounds();
    case DockZone::None: break;
  }
  return {};
}

float DockHost::MinimumWidth(const DockNode* node) const {
  Window* window = HostWindow();
  // Tab widths are measured with the window's renderer, so without a window there is no minimum.
  if (node == nullptr || window == nullptr) return 0;
  if (node->kind == DockNodeKind::Tabs) {
    // Only a group with a single panel claims its tab's width; a group with several adds nothing.
    return node->panels.size() == 1 ? MeasureTabWidth(*window->WindowRenderer(), node->panels.front()) : 0.0f;
  }
  const float first = MinimumWidth(node->first.get());
  const float second = MinimumWidth(node->second.get());
  // Stacked halves share one width, halves side by side add up: with 120 and 90 and a bar of 6,
  // the results are 120 and 216.
  if (node->orientation == Orientation::Vertical) return std::max(first, second);
  return first + node->splitBar.width + second;
}

Rect DockHost::VisibleTabRect(std::wstring_view id) const {
  const DockNode* tabs = FindTabsNode(root_.get(), id);
  if (tabs == nullptr) return {};
  const auto at = static_cast<std::size_t>(std::find(tabs->panels.begin(), tabs->panels.end(), id) -
                                           tabs->panels.begin());
  // The panel may have joined the group after the last layout and have no rectangle yet.
  if (at >= tabs->tabRects.size()) return {};
  return Rect::Intersect(tabs->tabRects[at], TabStripViewport(*tabs));
}

Rect DockHost::PanelScreenRect(std::wstring_view id) const {
  const std::shared_ptr<DockablePanel> panel = manager_->FindPanel(id);
  if (!panel) return {};
  if (const Window* window = HostWindow()) return window->ElementBoundsToScreen(panel.get());
  const Rect b = panel->Bounds();
  if (floating_host_ == nullptr) return b;
  // Converts both corners, so the size is in screen units as well as the position.
  const Point a = floating_host_->ClientToScreen({b.x, b.y});
  const Point c = floating_host_->ClientToScreen({b.x + b.width, b.y + b.height});
  return {a.x, a.y, c.x - a.x, c.y - a.y};
}

// ---- Pointer states ----

bool DockHost::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !root_) return false;
  ForgetStaleNodes();
  const Point p = event.position;
  if (DockNode* split = SplitBarAt(p)) {
    split_drag_node_ = split;
    // The ratio at the press is the base for every move of the drag and the value that a cancel
    // puts back.
    ratio_at_press_ = split->ratio;
    bar_press_point_ = p;
    return true;
  }
  if (DockNode* overflow = OverflowAt(p)) {
    OpenTabOverflowMenu(overflow);
    return true;
  }
  const TabHit hit = TabAt(p);
  if (hit.tabs == nullptr || hit.index < 0) return false;
  // A copy, because the sync, the listeners and the focus change below may edit the tree that
  // holds the string.
  const std::wstring id = hit.tabs->panels[static_cast<std::size_t>(hit.index)];
  if (hit.close) {
    // A press on the close box only arms it; the panel closes on release, if the pointer is then
    // on the box.
    close_pressed_ = 1;
    close_hot_ = 1;
    close_pressed_panel_id_ = id;
    SetPressed(true);
    Invalidate(kDirtyPaint);
    return true;
  }
  const bool focused_here = FocusedPanelId() == id;
  // Must be read before the active index is overwritten on the next line.
  const bool changed = hit.tabs->active != hit.index;
  hit.tabs->active = hit.index;
  hit.tabs->revealActive = true;
  // A panel that may not move is still activated, but no press is left pending, so no drag can
  // grow out of it.
  if (manager_->PanelCapabilities(id).canMove) {
    pressed_tab_panel_id_ = id;
    tab_press_pending_ = 1;
    panel_drag_active_ = 0;
    tab_press_point_ = p;
  }
  if (changed) {
    SyncPanels();
    if (manager_->onPanelsChanged) manager_->onPanelsChanged();
  }
  if (!focused_here) FocusPanel(id);
  // A tab that was already active needs only a repaint; a new one changes which panel is shown.
  Invalidate(changed ? kDirtyAll : kDirtyPaint);
  return true;
}

bool DockHost::OnPointerMove(const PointerEvent& event) {
  ForgetStaleNodes();
  const Point p = event.position;
  // The held close box takes precedence over the other states. It is matched by panel id, not by
  // tab index, so it stays with its panel if the tabs shift during the press.
  if (close_pressed_) {
    const TabHit hit = TabAt(p);
    const bool hot = hit.tabs != nullptr && hit.close &&
                     hit.tabs->panels[static_cast<std::size_t>(hit.index)] == close_pressed_panel_id_;
    if (hot != (close_hot_ != 0)) {
      close_hot_ = hot ? 1 : 0;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (split_drag_node_ != nullptr) {
    DockNode& n = *split_drag_node_;
    const float s = UiScale();
    float lo = 0;
    float hi = 0;
    float candidate = 0;
    if (n.orientation == Orientation::Horizontal) {
      // The length the two halves share; the floor of 1 avoids a division by zero in a collapsed
      // split.
      const float avail = std::max(n.bounds.width - n.splitBar.width, 1.0f);
      // With 600 to share and minimums of 80, the ratio stays between 0.133 and 0.867.
      lo = std::max(MinimumWidth(n.first.get()), kSplitMinimum * s) / avail;
      hi = 1 - std::max(MinimumWidth(n.second.get()), kSplitMinimum * s) / avail;
      // Both minimums do not fit: with 120 to share, lo is 0.667 and hi is 0.333, so the split is
      // held at the middle.
      if (lo > hi) lo = hi = 0.5f;
      // Counted from the press, not from the previous move: a ratio of 0.5 dragged 120 of 600
      // becomes 0.7. A pointer that overshoots a limit therefore moves the bar again only once it
      // has come back.
      candidate = ratio_at_press_ + (p.x - bar_press_point_.x) / avail;
    } else {
      const float avail = std::max(n.bounds.height - n.splitBar.height, 1.0f);
      // Heights have no counterpart to MinimumWidth, so both halves use the fixed least length.
      lo = kSplitMinimum * s / avail;
      hi = 1 - lo;
      candidate = ratio_at_press_ + (p.y - bar_press_point_.y) / avail;
    }
    n.ratio = std::max(std::min(candidate, hi), lo);
    Invalidate(kDirtyArrange);
    return true;
  }
  if (tab_press_pending_ && !panel_drag_active_) {
    const float dx = p.x - tab_press_point_.x;
    const float dy = p.y - tab_press_point_.y;
    // Compares squares to save the root: a travel of 3 by 3 gives 18 and starts the drag, while 4
    // by 0 gives exactly 16 and does not.
    if (dx * dx + dy * dy > kDragThreshold * kDragThreshold) {
      panel_drag_active_ = manager_->BeginPanelDrag(*this, pressed_tab_panel_id_, tab_press_point_) ? 1 : 0;
      // The manager refused the drag; forgetting the press keeps later moves from asking again.
      if (!panel_drag_active_) {
        tab_press_pending_ = 0;
        pressed_tab_panel_id_.clear();
        return true;
      }
    }
  }
  // Also reached by the move that has just started the drag, so the manager gets the current point
  // at once.
  if (panel_drag_active_) {
    manager_->UpdatePanelDrag(p, event.modifiers);
    return true;
  }
  const TabHit hit = TabAt(p);
  DockNode* node = hit.index >= 0 ? hit.tabs : nullptr;
  DockNode* overflow = OverflowAt(p);
  // Repaints only when the hovered part changes, not on every move. Hovering does not consume the
  // event.
  if (node != hover_tab_node_ || hit.index != hover_tab_index_ || hit.close != hover_close_ ||
      overflow != hover_overflow_node_) {
    hover_tab_node_ = node;
    hover_tab_index_ = hit.index;
    hover_close_ = hit.close;
    hover_overflow_node_ = overflow;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool DockHost::OnPointerUp(const PointerEvent& event) {
  ForgetStaleNodes();
  if (close_pressed_) {
    // Another button's release is swallowed and leaves the close press armed.
    if (event.button != 1) return true;
    // The state is copied out and cleared before ClosePanel runs, since closing changes the tree
    // and may call back into this host.
    const bool hot = close_hot_ != 0;
    const std::wstring id = close_pressed_panel_id_;
    close_pressed_ = 0;
    close_hot_ = 0;
    close_pressed_panel_id_.clear();
    SetPressed(false);
    Invalidate(kDirtyPaint);
    if (hot) ClosePanel(id);
    return true;
  }
  if (split_drag_node_ != nullptr) {
    split_drag_node_ = nullptr;
    // The moves changed the ratio without telling the listeners; they hear of the drag once, here.
    if (manager_->onLayoutChanged) manager_->onLayoutChanged();
    Invalidate(kDirtyArrange);
    return true;
  }
  if (panel_drag_active_) {
    tab_press_pending_ = 0;
    panel_drag_active_ = 0;
    pressed_tab_panel_id_.clear();
    // The finish may move this host's panels elsewhere; the state is clear
    // before it runs.
    return manager_->FinishPanelDrag(event.position, event.modifiers);
  }
  // A press that never became a drag did its work on the way down, so the release is only
  // consumed.
  if (tab_press_pending_) {
    tab_press_pending_ = 0;
    pressed_tab_panel_id_.clear();
    return true;
  }
  return false;
}

// Must run while the node and zone still describe the old preview. It keeps rectangles instead of
// the node, so the fade can go on after the group has left the tree.
void DockHost::FadeOutDropPreview() {
  saved_preview_rect_ = DropPreviewRect(drop_preview_node_, drop_preview_zone_);
  saved_preview_bounds_ = drop_preview_node_ != nullptr ? drop_preview_node_->bounds : Bounds();
  drop_preview_fade_.SetDuration(CurrentTheme().MotionFastMs);
  drop_preview_fade_.AnimateTo(0);
  // With no animation started there is nothing to tick, and the saved rectangle is dropped at
  // once.
  if (drop_preview_fade_.animating) {
    Register();
  } else {
    saved_preview_rect_ = {};
  }
}

bool DockHost::OnPointerCancel(const PointerEvent&) {
  ForgetStaleNodes();
  bool changed = false;
  if (close_pressed_) {
    close_pressed_ = 0;
    close_hot_ = 0;
    close_pressed_panel_id_.clear();
    SetPressed(false);
    changed = true;
  }
  std::uint32_t flags = kDirtyPaint;
  if (split_drag_node_ != nullptr) {
    // A cancelled split drag returns the bar to where it was pressed, unlike a release, which
    // keeps the new ratio.
    split_drag_node_->ratio = ratio_at_press_;
    split_drag_node_ = nullptr;
    flags = kDirtyArrange;
    changed = true;
  }
  // With no tab press or panel drag there is nothing to cancel at the manager; the event counts as
  // handled only if a state above was dropped.
  if (!tab_press_pending_ && !panel_drag_active_) {
    if (changed) Invalidate(flags);
    return changed;
  }
  manager_->CancelPanelDrag();
  tab_press_pending_ = 0;
  panel_drag_active_ = 0;
  pressed_tab_panel_id_.clear();
  if (drop_preview_node_ != nullptr || drop_preview_zone_ != DockZone::None) {
    // The fade reads the node and zone, so it has to start before they are cleared.
    if (drop_preview_zone_ != DockZone::None) FadeOutDropPreview();
    drop_preview_node_ = nullptr;
    drop_preview_zone_ = DockZone::None;
    Invalidate(kDirtyPaint);
    RedrawFloatingWindow();
  }
  Invalidate(flags);
  return true;
}

bool DockHost::OnCapturedPointerTick(Point point, std::uint32_t modifiers) {
  if (!panel_drag_active_) return false;
  manager_->UpdatePanelDrag(point, modifiers);
  return true;
}

bool DockHost::OnPointerDoubleClick(const PointerEvent& event) {
  ForgetStaleNodes();
  const Point p = event.position;
  if (DockNode* split = SplitBarAt(p)) {
    split->ratio = 0.5f;
    if (manager_->onLayoutChanged) manager_->onLayoutChanged();
    Invalidate(kDirtyArrange);
    return true;
  }
  const TabHit hit = TabAt(p);
  // Two quick clicks on a close box must not maximize the group.
  if (hit.tabs == nullptr || hit.index < 0 || hit.close) return false;
  // Uses the group's active panel. The id is copied because toggling replaces the tree it comes
  // from.
  return ToggleMaximize(std::wstring(ActivePanelId(hit.tabs)));
}

bool DockHost::OnPointerWheel(const PointerEvent& event) {
  if (!root_) return false;
  DockNode* node = nullptr;
  ForEachTabsNode(root_.get(), [&](DockNode& tabs) {
    if (node == nullptr && tabs.tabStrip.Contains(event.position)) node = &tabs;
  });
  // A strip whose tabs all fit has nothing to scroll and leaves the wheel to others.
  if (node == nullptr || node->overflowButton.width <= 0) return false;
  // The furthest scroll is what does not fit: tabs 500 wide in a viewport of 380 can scroll by
  // 120.
  const float largest = std::max(node->tabsWidth - TabStripViewport(*node).width, 0.0f);
  float d = 0;
  if (event.precise) {
    d = event.horizontal_precise_delta != 0 ? event.horizontal_precise_delta : event.precise_delta;
  } else {
    d = event.wheel_notches * kWheelStep;
  }
  if (d == 0) return false;
  // A positive delta scrolls back towards the first tab. From 100 with a limit of 120, one notch
  // up gives 40, and one notch down gives 160, cut to 120.
  const float scroll = std::max(std::min(node->tabScroll - d, largest), 0.0f);
  if (scroll != node->tabScroll) {
    node->tabScroll = scroll;
    Invalidate(kDirtyArrange);
  }
  // Consumed even at either end, so the wheel does not start to act on something else there.
  return true;
}

std::uint32_t DockHost::CursorAt(Point point, std::uint32_t) {
  ForgetStaleNodes();
  // The bar's cursor stays during a drag even when the pointer has run past a limit and is off the
  // bar. The tests after it follow the order of OnPointerDown, so the cursor matches what a press
  // would do.
  if (split_drag_node_ != nullptr) return SplitCursor(*split_drag_node_);
  if (const DockNode* split = SplitBarAt(point)) return SplitCursor(*split);
  if (OverflowAt(point) != nullptr) return kCursorHand;
  if (TabAt(point).index >= 0) return kCursorHand;
  return kCursorArrow;
}

// ---- Drop preview ----

void DockHost::SetDropPreview(DockNode* node, DockZone zone) {
  ForgetStaleNodes();
  // An unchanged target returns early, so repeated calls during a drag do not disturb the fade.
  if (node == drop_preview_node_ && zone == drop_preview_zone_) return;
  const float fast = CurrentTheme().MotionFastMs;
  // Only the step from no zone to a zone fades in. Moving between zones keeps the fade as it is
  // and just moves the rectangle.
  if (drop_preview_zone_ == DockZone::None && zone != DockZone::None) {
    drop_preview_fade_.JumpTo(0);
    drop_preview_fade_.SetDuration(fast);
    drop_preview_fade_.AnimateTo(1);
    if (drop_preview_fade_.animating) Register();
  } else if (drop_preview_zone_ != DockZone::None && zone == DockZone::None) {
    // Has to come before the two assignments below, as it saves the rectangle of the old target.
    FadeOutDropPreview();
  }
  drop_preview_node_ = node;
  drop_preview_zone_ = zone;
  Invalidate(kDirtyPaint);
  RedrawFloatingWindow();
}

bool DockHost::Tick(double seconds) {
  const bool running = drop_preview_fade_.Step(seconds);
  // The saved rectangle serves only a running fade, so it is dropped with the last step.
  if (!running) saved_preview_rect_ = {};
  Invalidate(kDirtyPaint);
  RedrawFloatingWindow();
  return running;
}

void DockHost::OnPaintOverlay(Renderer& renderer) {
  ForgetStaleNodes();
  const bool fading = drop_preview_fade_.animating != 0;
  const bool zoned = drop_preview_zone_ != DockZone::None;
  // Without a zone the preview is still painted while it fades out.
  if (!zoned && !fading) return;
  float f = 1;
  Rect rect;
  if (fading) {
    f = drop_preview_fade_.current;
    if (f <= 0.001f) return;
    // On the way out the zone is already None, so the saved rectangle stands in; on the way in the
    // live one is used.
    if (!zoned) rect = saved_preview_rect_;
  }
  if (zoned) rect = DropPreviewRect(drop_preview_node_, drop_preview_zone_);
  const Theme& theme = CurrentTheme();
  const float s = UiScale();
  const float t = theme.BorderWidth;
  if (rect.width > 1 && rect.height > 1) {
    // The inset shrinks as the fade rises: at scale 1 it is 3 for a fade of 0.25 and 0 for the
    // full preview.
    const Rect r = Inset(rect, kPreviewGrow * s * (1 - f));
    renderer.FillRect(r, WithOpacity(theme.Accent, 0.22f * f));
    renderer.StrokeRect(r, WithOpacity(theme.Accent, f), 2 * t);
  }
  // The whole target group gets a fainter outline besides the zone, so it stays visible which
  // group the drop would split or join.
  Rect group = saved_preview_bounds_;
  if (zoned) group = drop_preview_node_ != nullptr ? drop_preview_node_->bounds : Bounds();
  if (group.width > 1 && group.height > 1) renderer.StrokeRect(Inset(group, t), WithOpacity(theme.Accent, 0.5f * f), t);
}

}  // namespace vx::ui::dock
