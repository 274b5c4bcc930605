// The dock manager's panel drag: starting it from a host's tab, choosing the
// drop target under the pointer across the hosts, the chip beside the cursor
// and the end of the drag in a dock, a float or a cancel.
#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::dock {

namespace {

// The band along a host's edges that docks beside the whole host, in DIPs.
constexpr float kEdgeBand = 22;
// Size limits for a panel dropped as a float: a panel 300 wide opens at 480, one 1200 wide at 960.
constexpr float kFloatMinWidth = 480;
constexpr float kFloatMaxWidth = 960;
constexpr float kFloatMinHeight = 320;
constexpr float kFloatMaxHeight = 900;


// The edge band under the point, in the order left, right, top, bottom;
// None away from every edge.
DockZone EdgeBandAt(const Rect& b, Point p) {
  // The first match wins, so a point 5 from both the left and the top edge gives Left.
  if (p.x - b.x < kEdgeBand) return DockZone::Left;
  if (b.x + b.width - p.x < kEdgeBand) return DockZone::Right;
  if (p.y - b.y < kEdgeBand) return DockZone::Top;
  if (b.y + b.height - p.y < kEdgeBand) return DockZone::Bottom;
  return DockZone::None;
}

}  // namespace

bool DockManager::BeginPanelDrag(DockHost& host, std::wstring_view id, Point press) {
  if (drag.active || id.empty() || !host.ContainsPanelAnyLayout(id)) return false;
  // The capability is checked only for panels the registry knows; without a registry, or for an
  // unlisted id, the drag may start.
  if (registry != nullptr && registry->Contains(id) && !PanelCapabilities(id).canMove) return false;
  drag = PanelDragState{};
  drag.active = true;
  drag.sourceHost = &host;
  drag.panelId = std::wstring(id);
  // Maximized state is read before ToggleMaximize below changes it, so that CancelPanelDrag can
  // restore it.
  drag.wasMaximized = host.IsMaximized();
  drag.maximizedPanelId = host.MaximizedPanelId();

  const Point pressScreen = host.HostToScreen(press);
  // The tab and panel rectangles are also measured before the layout is restored, while they still
  // match what the user pressed.
  const Rect tab = host.VisibleTabRect(id);
  const Point corner = host.HostToScreen({tab.x, tab.y});
  // Remembers where in the tab the press fell, so a float keeps that spot under the pointer. A
  // press at (130, 48) on a tab whose corner is (100, 40) stores (30, 8).
  drag.grabOffsetX = pressScreen.x - corner.x;
  drag.grabOffsetY = pressScreen.y - corner.y;
  drag.floatX = NearestPixel(pressScreen.x - drag.grabOffsetX);
  drag.floatY = NearestPixel(pressScreen.y - drag.grabOffsetY);
  const Rect panel = host.PanelScreenRect(id);
  drag.floatWidth = NearestPixel(std::clamp(panel.width, kFloatMinWidth, kFloatMaxWidth));
  drag.floatHeight =
      NearestPixel(std::clamp(panel.height + CurrentTheme().DockTabHeight, kFloatMinHeight, kFloatMaxHeight));

  // Every group of the full tree can take the drop.
  if (drag.wasMaximized) host.ToggleMaximize(L"");
  // The overlay is created once and kept for later drags.
  if (!dragOverlay && host.IsAttached() && overlayFactory) dragOverlay = overlayFactory();
  ClearDropTarget();
  return true;
}

void DockManager::UpdatePanelDrag(Point position, std::uint32_t modifiers) {
  if (!drag.active || drag.sourceHost == nullptr) return;
  const Point screen = drag.sourceHost->HostToScreen(position);
  drag.floatX = NearestPixel(screen.x - drag.grabOffsetX);
  drag.floatY = NearestPixel(screen.y - drag.grabOffsetY);
  const dock::PanelCapabilities caps = PanelCapabilities(drag.panelId);
  // Holding Ctrl suppresses docking: the target is dropped, so a release floats the panel at the
  // pointer.
  if ((modifiers & kModCtrl) != 0) {
    ClearDropTarget();
    UpdateDragOverlay(screen, false);
    return;
  }

  DockHost* host = nullptr;
  if (CanFloat(caps)) {
    // Searched from the back of the list, and before the main host, so a floating window lying
    // over it gets the drop. A panel that may not float skips these windows altogether.
    for (auto it = floatingWindows.rbegin(); it != floatingWindows.rend() && host == nullptr; ++it) {
      DockWindowHost* window = it->get();
      if (window == nullptr || !window->IsOpen()) continue;
      DockHost* candidate = window->Host();
      if (candidate != nullptr && candidate->ContainsScreenPoint(screen) && candidate->IsTopmostAt(screen)) {
        host = candidate;
      }
    }
  }
  if (host == nullptr && mainHost != nullptr && mainHost->ContainsScreenPoint(screen) && mainHost->IsTopmostAt(screen)) {
    host = mainHost;
  }

  DockNode* node = nullptr;
  DockZone zone = DockZone::None;
  std::int32_t index = -1;
  if (host != nullptr) {
    const Point p = host->ScreenToHost(screen);
    DockNode* group = host->GroupAt(p);
    // The tab strip comes before the edge band, because a strip along the top of the host lies
    // within the band and would otherwise dock above the host instead of adding a tab.
    if (group != nullptr && group->tabStrip.Contains(p) && caps.opensAsTab) {
      node = group;
      zone = DockZone::Center;
      index = host->TabInsertIndexAt(*group, p.x);
    } else if (const DockZone band = EdgeBandAt(host->Bounds(), p); band != DockZone::None) {
      // The group may be null here, since the edge band applies to the host as a whole.
      node = group;
      zone = band;
    } else if (group != nullptr) {
      node = group;
      zone = host->DropZoneAt(group, p, caps.opensAsTab);
    }
  }

  const bool target = host != nullptr && zone != DockZone::None;
  if (target) {
    // Only a change of host needs the old preview removed; within one host the new preview
    // replaces it.
    if (drag.targetHost != nullptr && drag.targetHost != host) drag.targetHost->SetDropPreview(nullptr, DockZone::None);
    drag.targetHost = host;
    drag.targetNode = node;
    drag.zone = zone;
    drag.insertIndex = index;
    host->SetDropPreview(node, zone);
  } else {
    ClearDropTarget();
  }
  UpdateDragOverlay(screen, target);
}

bool DockManager::FinishPanelDrag(Point position, std::uint32_t modifiers) {
  if (!drag.active || drag.sourceHost == nullptr) return false;
  // Runs the targeting once more, so the drop uses the release point and its modifiers, not those
  // of the last move.
  UpdatePanelDrag(position, modifiers);
  // A copy is needed because the drag state is reset before the panel is moved.
  const PanelDragState state = drag;
  const bool docking = (modifiers & kModCtrl) == 0 && state.targetHost != nullptr;

  Rect settle;
  if (docking) {
    // The landing rectangle is taken before the preview is cleared and before docking rearranges
    // the groups it refers to.
    const Rect r = state.targetHost->DropPreviewRect(state.targetNode, state.zone);
    const Point a = state.targetHost->HostToScreen({r.x, r.y});
    // Both corners are converted, so the size comes out in screen units even if the host is
    // scaled.
    const Point b = state.targetHost->HostToScreen({r.x + r.width, r.y + r.height});
    settle = {a.x, a.y, b.x - a.x, b.y - a.y};
  } else if (state.floatWidth > 0 && state.floatHeight > 0) {
    settle = {static_cast<float>(state.floatX), static_cast<float>(state.floatY),
              static_cast<float>(state.floatWidth), static_cast<float>(state.floatHeight)};
  }
  ClearDropTarget();
  // Reset before the move, so code running during docking or floating finds no drag in progress.
  drag = PanelDragState{};

  bool done = false;
  if (docking) {
    done = DockPanelAt(*state.sourceHost, *state.targetHost, state.panelId, state.targetNode, state.zone,
                       state.insertIndex);
  } else {
    done = DropPanelAsFloat(*state.sourceHost, state.panelId,
                            {state.floatX, state.floatY, state.floatWidth, state.floatHeight});
  }
  if (dragOverlay) {
    const float duration = CurrentTheme().MotionSlowMs;
    // The chip glides to the landing rectangle only if the move succeeded and there is a real size
    // and duration to animate; otherwise it just disappears.
    if (done && MotionEnabled() && settle.width > 0 && settle.height > 0 && duration > 0) {
      dragOverlay->SettleTo(settle, duration);
    } else {
      dragOverlay->Hide();
    }
  }
  return done;
}

bool DockManager::CancelPanelDrag() {
  if (!drag.active) return false;
  const PanelDragState state = drag;
  ClearDropTarget();
  if (dragOverlay) dragOverlay->Hide();
  drag = PanelDragState{};
  // Puts back the maximized panel that BeginPanelDrag restored, provided the host still contains
  // it.
  if (state.wasMaximized && state.sourceHost != nullptr && !state.maximizedPanelId.empty() &&
      state.sourceHost->ContainsPanelAnyLayout(state.maximizedPanelId)) {
    state.sourceHost->ToggleMaximize(state.maximizedPanelId);
  }
  return true;
}

void DockManager::ClearDropTarget() {
  // Clears the preview on the main host and on the open floating windows, not just on the recorded
  // target, so no stale highlight stays behind.
  if (mainHost != nullptr) mainHost->SetDropPreview(nullptr, DockZone::None);
  for (const auto& window : floatingWindows) {
    if (window == nullptr || !window->IsOpen()) continue;
    if (DockHost* host = window->Host()) host->SetDropPreview(nullptr, DockZone::None);
  }
  drag.targetHost = nullptr;
  drag.targetNode = nullptr;
  drag.zone = DockZone::None;
  drag.insertIndex = -1;
}

void DockManager::UpdateDragOverlay(Point screen, bool hasTarget) {
  if (!dragOverlay) return;
  // Without a registry the chip shows the panel's id as its title.
  const std::wstring title = registry != nullptr ? registry->Title(drag.panelId) : drag.panelId;
  const Theme& theme = CurrentTheme();
  DockDragOverlayStyle style;
  style.background = theme.Surface;
  style.border = hasTarget ? theme.Accent : theme.Border;
  style.text = theme.Text;
  style.fontFamily = std::wstring(theme.UiFontFamily);
  style.fontSize = theme.FontSizeSmall;
  dragOverlay->Show(title, screen.x, screen.y, style, hasTarget);
}

}  // namespace vx::ui::dock
