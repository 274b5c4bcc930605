// The shared core of a docking workspace: the panel instances by id, the
// registry consulted for capabilities, titles and factories, the remembered
// place of every panel that left a tab group, the floating dock windows and
// the operations that move panels within and between the hosts.
//
// Every host of a workspace points to one manager; the first host that
// reaches it becomes its main host, and the main host clears that link when
// it is destroyed. Refusals are answered by the result (false, null or an
// empty string) and leave the trees as they were. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"
#include "toolkit/dock/dock_drag_overlay.h"
#include "toolkit/dock/dock_node.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/foundation/json/json_node.h"

namespace vx::ui {
class GraphicsDeviceProvider;
struct KeyEvent;
}  // namespace vx::ui

namespace vx::ui::dock {

class DockHost;
class DockManager;

// A tab drag in progress; at rest when no drag runs.
struct PanelDragState {
  bool active = false;
  DockHost* sourceHost = nullptr;
  std::wstring panelId;
  // The host under the pointer that offers a drop target, the tab group
  // under the pointer there (null with an edge zone over no group), the zone
  // and, for the centre over a tab strip, the tab position (-1 appends).
  DockHost* targetHost = nullptr;
  DockNode* targetNode = nullptr;
  DockZone zone = DockZone::None;
  std::int32_t insertIndex = -1;
  // Pointer minus the dragged tab's top-left corner, screen units.
  float grabOffsetX = 0;
  float grabOffsetY = 0;
  // Where a float would place the new window, screen pixels.
  std::int32_t floatX = 0;
  std::int32_t floatY = 0;
  std::int32_t floatWidth = 0;
  std::int32_t floatHeight = 0;
  bool wasMaximized = false;
  std::wstring maximizedPanelId;
};

// One window of a captured workspace: its layout tree, its placement (all
// zero for the main window), whether it was the main window when captured
// (applying ignores it: the first entry is the main window) and the panel it
// shows maximized, empty for none.
struct WorkspaceWindow {
  std::unique_ptr<DockNode> root;
  PanelWindowPlacement placement;
  bool isMain = false;
  std::wstring maximizedPanelId;
};

using DockWindowFactory = std::function<std::unique_ptr<DockWindowHost>(
    DockManager&, GraphicsDeviceProvider*, std::wstring, PanelWindowPlacement)>;

// Both canMove and canFloat: the panel may live in a floating window.
bool CanFloat(const PanelCapabilities& capabilities);

// Moves the id within a tab group to the gap `index` counts (the gaps as
// they stand before the move; past the end means the end) and makes it the
// active tab. False, with the tab made active, when it already stands there;
// false for no tab group, a negative index or an id not in the group.
bool MoveTabTo(DockNode* tabs, std::wstring_view id, std::int32_t index);

class DockManager {
 public:
  DockManager();
  ~DockManager();
  DockManager(const DockManager&) = delete;
  DockManager& operator=(const DockManager&) = delete;

  // Null: every panel has every capability, titles are the ids and nothing
  // is made on demand.
  const PanelRegistry* registry = nullptr;
  // Set by the first host constructed with this manager; cleared when that
  // host is destroyed.
  DockHost* mainHost = nullptr;
  // Handed to every new floating window.
  GraphicsDeviceProvider* deviceProvider = nullptr;
  // Makes a floating window; MakeDockWindow unless the owner replaces it.
  DockWindowFactory windowFactory;
  std::unordered_map<std::wstring, std::shared_ptr<DockablePanel>> panels;
  std::unordered_map<std::wstring, std::wstring> placementAnchors;
  std::unordered_map<std::wstring, bool> placementBefore;
  std::unordered_map<std::wstring, DockZone> placementZones;
  std::unordered_map<std::wstring, float> placementRatios;
  // Oldest first; an entry may hold a closed window until it is pruned.
  std::vector<std::unique_ptr<DockWindowHost>> floatingWindows;
  std::function<void()> onLayoutChanged;
  std::function<void()> onPanelsChanged;
  std::function<bool(const KeyEvent&, bool)> windowKeyHandler;
  PanelDragState drag;
  std::unique_ptr<DockDragOverlay> dragOverlay;
  // Makes the chip on the first drag from a host in a native window;
  // MakeDockDragOverlay unless the owner replaces it. Empty or answering
  // null: drags run without a chip.
  std::function<std::unique_ptr<DockDragOverlay>()> overlayFactory;

  // Panels.
  std::shared_ptr<DockablePanel> FindPanel(std::wstring_view id) const;
  // The stored panel, or one the registry's factory makes (then stored).
  std::shared_ptr<DockablePanel> AcquirePanel(std::wstring_view id);
  // Forgets a panel that no host shows, with its remembered place and the
  // places anchored at it.
  bool UnregisterPanel(std::wstring_view id);
  dock::PanelCapabilities PanelCapabilities(std::wstring_view id) const;
  JsonNode CapturePanelStates() const;
  void RestorePanelStates(const JsonNode& states);
  void NotifyPanels();

  // Remembered places. Nothing is recorded for an empty id or anchor or a
  // panel anchored at itself.
  void RememberPlacement(std::wstring_view id, std::wstring_view anchor, bool before, DockZone zone, float ratio);
  std::wstring PlacementAnchor(std::wstring_view id) const;
  DockZone PlacementZone(std::wstring_view id) const;  // Center when none
  float PlacementRatio(std::wstring_view id) const;     // 0.5 when none
  // Puts the panel back beside its remembered anchor inside the group.
  void RestoreTabOrder(DockNode* tabs, std::wstring_view id) const;
  // Records where the panel stands among the other tabs of its group before
  // it leaves it; nothing for a lone tab.
  void RememberTabPlace(const DockNode& tabs, std::wstring_view id);

  // Hosts and windows.
  // Moves the panel from the source to the zone of the target node (the
  // target's root when null); for Center, `index` places the tab (negative:
  // at the end). Across hosts a failure restores both trees.
  bool DockPanelAt(DockHost& source, DockHost& target, std::wstring_view id, DockNode* targetNode, DockZone zone,
                   std::int32_t index);
  // Closes an open panel, or reopens a closed one in the main host.
  bool TogglePanel(std::wstring_view id);
  DockWindowHost* FindFloatingWindowOf(std::wstring_view id) const;
  bool IsPanelFloating(std::wstring_view id) const;
  bool IsPanelOpen(std::wstring_view id) const;
  bool ActivateFloatingPanel(std::wstring_view id);
  enum class FloatingWindows { Skip, Include };
  DockHost* HostAtScreenPoint(Point screen, FloatingWindows floating) const;
  DockHost* ActiveHost() const;
  std::wstring ActivePanelId() const;
  bool IsActiveHostMaximized() const;
  bool ToggleMaximizeActive();
  static std::unique_ptr<DockNode> CaptureHostTree(const DockHost& host);
  // Inserts the panels of the open floating windows that the root lacks,
  // beside their remembered anchors.
  void MergeFloatingPanels(std::unique_ptr<DockNode>& root) const;
  // Removes the panels of `tree` from the floating windows, closing windows
  // left empty, then prunes.
  void RemovePanelsFromFloatingWindows(const DockNode* tree);
  void PruneClosedWindows();
  bool HandleWindowKey(const KeyEvent& event, bool flag);

  // Panel drag. The source host runs it from its pointer capture; points
  // are in the source host's coordinates, modifiers the kMod* bits.
  bool IsDragging() const { return drag.active; }
  // False when a drag runs, the id is empty, the host lacks the panel or the
  // panel may not move.
  bool BeginPanelDrag(DockHost& host, std::wstring_view id, Point press);
  // Ctrl floats; otherwise the target is the strip, an edge band or a zone
  // of the group under the pointer in the topmost host there.
  void UpdatePanelDrag(Point position, std::uint32_t modifiers);
  // Docks or floats the panel; false when no drag runs or the move failed.
  bool FinishPanelDrag(Point position, std::uint32_t modifiers);
  // Ends the drag where it started (a maximized panel is maximized again);
  // false when no drag runs.
  bool CancelPanelDrag();
  void ClearDropTarget();
  void UpdateDragOverlay(Point screen, bool hasTarget);
  // Floating windows.
  // Moves the panel from the host into a new floating window at the
  // placement (a lone panel of a floating window moves its window instead).
  // False when the panel may not float, the host lacks it, there is no
  // factory, it is the main host's last panel or no window could be made.
  bool DropPanelAsFloat(DockHost& host, std::wstring_view id, PanelWindowPlacement placement);
  // The same, but a panel already floating only brings its window to the
  // front, and a maximized host is restored first.
  bool FloatPanel(DockHost& host, std::wstring_view id, PanelWindowPlacement placement);
  // Moves a floating panel back into the main host at its remembered place.
  // False, with the floating window as it was, when the main host does not
  // take it.
  bool RedockPanel(std::wstring_view id);
  // Takes every panel out of the window's host (the instances stay), unless
  // one of them may not close: then false and nothing changes.
  bool CloseWindowPanels(DockWindowHost& window);
  // The close handler installed on every window the manager makes: false for
  // no window, else CloseWindowPanels of it. A window closed while it had
  // the keyboard hands it to the main window (its focus as it was, else the
  // active panel of its first group), which says what closed ("Registers
  // closed"): the user hears where the keys went and what left the screen.
  std::function<bool()> WindowCloseHandler(DockWindowHost* window);

  // Workspaces: the main window first, then the open floating windows.
  std::vector<WorkspaceWindow> CaptureWorkspace() const;
  // Replaces the main host's tree and every floating window by the
  // workspace, after dropping the ids the registry does not list. False,
  // changing nothing, without a main host, for an empty workspace or one
  // whose first window is left empty; false too (the rest applied) when a
  // window could not be made: its tree then joins the main window on the
  // right.
  bool ApplyWorkspace(std::vector<WorkspaceWindow> windows);

  // The host is going away: forget it as main host, as the drag's source
  // (the drag returns to rest without callbacks and the chip hides) and as
  // its target (the drag goes on without one).
  void ForgetHost(const DockHost* host);

 private:
  bool DockPanelWithinHost(DockHost& host, std::wstring_view id, DockNode* targetNode, DockZone zone,
                           std::int32_t index);
  bool DockPanelAcrossHosts(DockHost& source, DockHost& target, std::wstring_view id, DockNode* targetNode,
                            DockZone zone, std::int32_t index);
  void ForgetPlacement(const std::wstring& id);
  // The keyboard back in the main window after a floating window with it
  // closed, with the titles of the panels that closed said there.
  void ReturnKeyboardToMain(const std::vector<std::wstring>& closed_titles);
};

}  // namespace vx::ui::dock
