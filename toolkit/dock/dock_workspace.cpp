// The dock manager's floating windows and workspaces: floating a panel into
// a window of its own, docking it back, closing a window's panels, and
// capturing and applying the whole arrangement of windows.
#include <string>
#include <utility>
#include <vector>

#include "toolkit/dock/dock_host.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/dock/dock_window_host.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/window.h"

namespace vx::ui::dock {

namespace {

// The split ratio at which a workspace window that could not be made joins
// the main window (the joined tree takes the remaining 28 percent).
constexpr float kJoinedWindowRatio = 0.72f;

// The element that has keyboard focus inside the panel, or null.
Element* FocusInside(const std::shared_ptr<DockablePanel>& panel) {
  return panel ? panel->FocusedElement() : nullptr;
}

}  // namespace

// The returned handler captures the manager and the window as bare pointers, so both must outlive
// it. It answers true once CloseWindowPanels has emptied the window, and false when a panel may
// not close.
std::function<bool()> DockManager::WindowCloseHandler(DockWindowHost* window) {
  return [this, window] {
    if (window == nullptr) return false;
    // The foreground state and the titles are read first, because CloseWindowPanels empties the
    // tree that the ids come from.
    const bool keyboard_there = window->IsForeground();
    std::vector<std::wstring> titles;
    if (DockHost* host = window->Host()) {
      std::vector<std::wstring> ids;
      CollectPanelIds(host->Root(), ids);
      for (const std::wstring& id : ids) titles.push_back(host->PanelTitle(id));
    }
    // A refusal leaves everything in place, so the keyboard stays where it is and nothing is
    // announced.
    if (!CloseWindowPanels(*window)) return false;
    if (keyboard_there) ReturnKeyboardToMain(titles);
    return true;
  };
}

// Settles on a focus inside the main window, activates that window and then announces the closed
// titles. It does nothing when the main host is not in a Window.
void DockManager::ReturnKeyboardToMain(const std::vector<std::wstring>& closed_titles) {
  auto* window = mainHost != nullptr ? dynamic_cast<Window*>(mainHost->WindowOf()) : nullptr;
  if (window == nullptr) return;
  // The main window's own focus, when it still shows it, is where the keys
  // land; a focus that left with a floated panel is gone.
  Element* kept = window->FocusedElement() != nullptr ? window->FocusedElement() : window->RememberedFocus();
  // A focus that still lies in the main window is left alone; otherwise the first active panel
  // gets it, unless the main tree has none.
  if (kept == nullptr || !window->ContainsElement(kept)) {
    const std::wstring id = FirstActivePanelId(mainHost->Root());
    if (!id.empty()) mainHost->FocusPanel(id);
  }
  mainHost->ActivateWindow();
  if (closed_titles.empty()) return;
  std::wstring said;
  // The separator goes before each title but the first: "Log" and "Scene" are announced as "Log,
  // Scene" followed by the translated word for closed.
  for (const std::wstring& title : closed_titles) said += (said.empty() ? L"" : L", ") + title;
  mainHost->Announce(said + L" " + Translate(L"closed"));
}

// Moves the panel out of the host's tree into a new floating window, or just repositions the
// window when the panel is already alone in one. A false result comes before any change to the
// host's tree or the list of windows.
bool DockManager::DropPanelAsFloat(DockHost& host, std::wstring_view id, PanelWindowPlacement placement) {
  if (!CanFloat(PanelCapabilities(id)) || !host.ContainsPanelAnyLayout(id) || !windowFactory) return false;
  std::vector<std::wstring> ids;
  CollectPanelIds(host.Root(), ids);
  // Making a new window for a panel that is alone in its own would only replace one window by
  // another, so the existing one is placed and activated.
  if (DockWindowHost* own = host.FloatingHost(); own != nullptr && ids.size() == 1 && ids.front() == id) {
    own->SetScreenPlacement(placement);
    own->Activate();
    return true;
  }
  // The main window keeps its last panel; a floating window may give its last one away and is
  // closed below.
  if (&host == mainHost && ids.size() <= 1) return false;
  // The focused element is noted while the panel is still in place, and only when this host's
  // focus is in that panel.
  Element* refocus = host.FocusedPanelId() == id ? FocusInside(FindPanel(id)) : nullptr;
  // The tab place can only be read while the panel is still in its group, so this precedes
  // RemovePanel.
  if (const DockNode* group = FindTabsNode(host.Root(), id)) RememberTabPlace(*group, id);
  const std::wstring title = registry != nullptr ? registry->Title(id) : std::wstring(id);
  std::unique_ptr<DockWindowHost> window = windowFactory(*this, deviceProvider, title, placement);
  DockHost* target = window ? window->Host() : nullptr;
  // The tests run left to right, so the panel leaves the tree only once a window with a host of
  // this manager exists. On a false return the unused window is destroyed with its unique_ptr.
  if (target == nullptr || &target->Manager() != this || !RemovePanel(host.RootSlot(), id)) return false;
  host.NotifyLayoutChanged();
  // The plain pointer stays usable after the unique_ptr has moved into floatingWindows, which owns
  // the window from then on.
  DockWindowHost* made = window.get();
  made->SetCloseHandler(WindowCloseHandler(made));
  target->SetRoot(MakeTabsNode({std::wstring(id)}, 0));
  floatingWindows.push_back(std::move(window));
  made->Show(DockWindowHost::ShowMode::Activate);
  // The exact element that had the focus is tried first; the panel as a whole is the fallback.
  if (refocus == nullptr || !refocus->Focus()) target->FocusPanel(id);
  if (host.Root() == nullptr && host.FloatingHost() != nullptr) host.FloatingHost()->Close();
  return true;
}

// Unlike DropPanelAsFloat, this leaves a panel that already floats where it is, even among other
// tabs, and only activates its window; the placement is then ignored.
bool DockManager::FloatPanel(DockHost& host, std::wstring_view id, PanelWindowPlacement placement) {
  if (!CanFloat(PanelCapabilities(id)) || !host.ContainsPanelAnyLayout(id) || !windowFactory) return false;
  if (DockWindowHost* window = FindFloatingWindowOf(id)) {
    window->Activate();
    return true;
  }
  // The maximized view is left first, so that DropPanelAsFloat counts and removes panels in the
  // ordinary tree.
  if (host.IsMaximized()) host.ToggleMaximize(L"");
  return DropPanelAsFloat(host, id, placement);
}

// Takes the panel out of its floating tree, lets the main host activate it, and checks that it
// arrived. If it did not, the floating tree is put back and the result is false.
bool DockManager::RedockPanel(std::wstring_view id) {
  DockWindowHost* window = mainHost != nullptr ? FindFloatingWindowOf(id) : nullptr;
  if (window == nullptr) return false;
  DockHost& floating = *window->Host();
  // The keyboard follows a panel docked from the window it was used in.
  const bool keyboard_there = window->IsForeground();
  if (floating.IsMaximized()) floating.ToggleMaximize(L"");
  Element* refocus = floating.FocusedPanelId() == id ? FocusInside(floating.PanelElement(id)) : nullptr;
  // Kept so that a panel the main host refuses goes back where it stood.
  std::unique_ptr<DockNode> before = CloneDockNode(floating.Root());
  if (!RemovePanel(floating.RootSlot(), id)) return false;
  floating.NotifyLayoutChanged();
  mainHost->ActivatePanel(id, DockHost::TakeFocus::Yes);
  // Whether the panel was taken is judged by looking for it in the main host, not by an answer
  // from ActivatePanel.
  if (!mainHost->ContainsPanelAnyLayout(id)) {
    floating.RootSlot() = std::move(before);
    floating.NotifyLayoutChanged();
    if (refocus != nullptr) refocus->Focus();
    return false;
  }
  if (refocus != nullptr) refocus->Focus();
  if (keyboard_there) mainHost->ActivateWindow();
  // Closing comes last, because the floating host and the window are used up to this point.
  if (floating.Root() == nullptr) window->Close();
  return true;
}

// All or nothing: the first loop only asks, the second closes. With three panels of which the last
// may not close, the first two stay open as well. A window without a host counts as closed.
bool DockManager::CloseWindowPanels(DockWindowHost& window) {
  DockHost* host = window.Host();
  if (host == nullptr) return true;
  std::vector<std::wstring> ids;
  CollectPanelIds(host->Root(), ids);
  for (const auto& id : ids) {
    if (!PanelCapabilities(id).canClose) return false;
  }
  for (const auto& id : ids) {
    if (const std::shared_ptr<DockablePanel> panel = FindPanel(id)) {
      // OnHidden runs while HostWindow still names the window, so a panel can read it there; the
      // link is cleared only afterwards.
      panel->OnHidden();
      if (panel->HostWindow() != nullptr) {
        panel->SetHostWindow(nullptr);
        panel->OnHostWindowChanged(nullptr);
      }
      host->RemoveChild(panel.get());
    }
    // This also runs for an id without a live panel, so the tree ends up without any of the
    // collected ids.
    RemovePanel(host->RootSlot(), id);
  }
  host->NotifyLayoutChanged();
  return true;
}

// Lists the main window first, if it has a tree, then each open floating window that has one. Only
// floating entries get a placement.
std::vector<WorkspaceWindow> DockManager::CaptureWorkspace() const {
  std::vector<WorkspaceWindow> windows;
  if (mainHost == nullptr) return windows;
  const auto entry_of = [](const DockHost& host) {
    WorkspaceWindow entry;
    entry.root = CaptureHostTree(host);
    if (host.IsMaximized()) entry.maximizedPanelId = host.MaximizedPanelId();
    return entry;
  };
  if (WorkspaceWindow main = entry_of(*mainHost); main.root) {
    main.isMain = true;
    windows.push_back(std::move(main));
  }
  for (const auto& window : floatingWindows) {
    if (!window || !window->IsOpen() || window->Host() == nullptr) continue;
    WorkspaceWindow entry = entry_of(*window->Host());
    if (!entry.root) continue;
    entry.placement = window->ScreenPlacement();
    windows.push_back(std::move(entry));
  }
  return windows;
}

// Puts the first entry into the main host, whatever its isMain flag says, and each later one into
// a window of its own. False means either that nothing was applied or that at least one window had
// to join the main one.
bool DockManager::ApplyWorkspace(std::vector<WorkspaceWindow> windows) {
  if (mainHost == nullptr || windows.empty()) return false;
  // A workspace comes from outside: only the panels the registry lists stay.
  for (WorkspaceWindow& entry : windows) {
    if (!entry.root) continue;
    std::vector<std::wstring> ids;
    CollectPanelIds(entry.root.get(), ids);
    for (const auto& id : ids) {
      // Without a registry no id passes this test, so every panel is removed and the call ends
      // with false below.
      if (registry != nullptr && registry->Contains(id)) continue;
      RemovePanel(entry.root, id);
      if (id == entry.maximizedPanelId) entry.maximizedPanelId.clear();
      if (!entry.root) break;
    }
  }
  // This is the last exit before live state changes: a workspace whose first tree came out empty
  // leaves the current windows untouched.
  if (!windows.front().root) return false;
  // The first entry has a root, so only later ones go.
  std::erase_if(windows, [](const WorkspaceWindow& entry) { return !entry.root; });

  if (IsDragging()) CancelPanelDrag();
  // The main host's focused panel wins; the floating windows are asked only when it has none, and
  // the first answer ends the search.
  std::wstring focus_id = mainHost->FocusedPanelId();
  for (const auto& window : floatingWindows) {
    if (!focus_id.empty()) break;
    if (window && window->IsOpen() && window->Host() != nullptr) focus_id = window->Host()->FocusedPanelId();
  }
  Element* refocus = focus_id.empty() ? nullptr : FocusInside(FindPanel(focus_id));

  for (const auto& window : floatingWindows) {
    if (window && window->IsOpen()) window->Close();
  }
  PruneClosedWindows();
  // The provider is taken afresh from the main window, so the windows made below are built with
  // its current one.
  if (const auto* main_window = dynamic_cast<const Window*>(mainHost->WindowOf())) {
    deviceProvider = main_window->DeviceProvider();
  }
  WorkspaceWindow& main = windows.front();
  mainHost->SetRoot(std::move(main.root));
  // Maximizing needs the panel in the tree, so it follows SetRoot; the same order is kept for the
  // floating windows.
  if (!main.maximizedPanelId.empty()) mainHost->ToggleMaximize(main.maximizedPanelId);

  bool result = true;
  for (std::size_t i = 1; i < windows.size(); ++i) {
    WorkspaceWindow& entry = windows[i];
    const std::wstring first = FirstActivePanelId(entry.root.get());
    const std::wstring title = registry != nullptr && !first.empty() ? registry->Title(first) : first;
    // An owner may have emptied the factory: that window cannot be made.
    std::unique_ptr<DockWindowHost> window =
        windowFactory ? windowFactory(*this, deviceProvider, title, entry.placement) : nullptr;
    DockHost* host = window ? window->Host() : nullptr;
    if (host != nullptr && &host->Manager() == this) {
      DockWindowHost* made = window.get();
      made->SetCloseHandler(WindowCloseHandler(made));
      host->SetRoot(std::move(entry.root));
      if (!entry.maximizedPanelId.empty()) host->ToggleMaximize(entry.maximizedPanelId);
      floatingWindows.push_back(std::move(window));
      // Shown without activation, so that a row of new windows does not pull the keyboard along;
      // the focus step at the end decides who gets it.
      made->Show(DockWindowHost::ShowMode::Inactive);
      continue;
    }
    // The main tree so far becomes the first side of a new split. With two such windows the
    // original tree ends with 0.72 x 0.72, about 52 percent, the first joined one with about 20
    // and the second with 28.
    mainHost->SetRoot(MakeSplitNode(Orientation::Horizontal, kJoinedWindowRatio, CaptureHostTree(*mainHost),
                                    std::move(entry.root)));
    result = false;
  }

  // The remembered element is used only if its panel is part of the new arrangement; otherwise the
  // pointer is not touched.
  if (refocus != nullptr && (mainHost->ContainsPanelAnyLayout(focus_id) || IsPanelFloating(focus_id))) {
    DockWindowHost* window = FindFloatingWindowOf(focus_id);
    if (window != nullptr) window->Activate();
    if (!refocus->Focus()) (window != nullptr ? window->Host() : mainHost)->FocusPanel(focus_id);
  }
  return result;
}

}  // namespace vx::ui::dock
