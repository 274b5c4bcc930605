// The element base of panels a dock host shows, whether a panel lets the
// decorative chrome style show through its sunken surfaces, and the
// application's registry of the panels it offers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/element/element.h"
#include "toolkit/foundation/json/json_node.h"

namespace vx::ui::dock {

class DockWindowHost;

// An application derives its panels from this class. A panel has a stable id
// (the string layout trees store), a tab title, two display flags the hosts
// read and a link to the floating window that shows it; it paints a
// background and a focus outline that fit the dock chrome. The manager and
// the hosts tell it what happens to it through the hooks, which do nothing
// by default.
class DockablePanel : public Element {
 public:
  // Names the element after the id, gives it the title as accessible name,
  // clips its painting to its bounds and takes the sunken surface colour as
  // background.
  DockablePanel(std::wstring id, std::wstring title);
  ~DockablePanel() override;

  const std::wstring& Id() const { return id_; }
  const std::wstring& Title() const { return title_; }
  const std::wstring& Detail() const { return detail_; }
  // The title is shown and announced untranslated.
  bool LiteralTitle() const { return literal_title_; }
  // The panel reports ongoing playback; hosts pulse its tab.
  bool IsPlaying() const { return playing_; }
  // The floating dock window whose host shows the panel; null in the main
  // window.
  DockWindowHost* HostWindow() const { return host_window_; }

  // Stores the title as tab text and accessible name; repaints even when
  // the title is unchanged.
  void SetTitle(std::wstring title);
  // The setters below repaint only on a change.
  void SetDetail(std::wstring detail);
  void SetLiteralTitle(bool literal);
  void SetPlaying(bool playing);
  // Written by hosts and the manager right before they call
  // OnHostWindowChanged.
  void SetHostWindow(DockWindowHost* window) { host_window_ = window; }

  void OnPaintBackground(Renderer& renderer) override;
  void OnPaintOverlay(Renderer& renderer) override;

  // The panel's state to keep with a workspace; null when there is nothing
  // to save.
  virtual JsonNode SaveState();
  // The state saved under the panel's id, or a null node when there is none.
  virtual void RestoreState(const JsonNode& state);
  // The manager's broadcast to every panel.
  virtual void OnNotify();
  // The host activates the panel; focus follows when it is focusable.
  virtual void OnActivated();
  // The panel is about to be hidden, or its floating window is closing.
  virtual void OnHidden();
  // Called right after HostWindow changed.
  virtual void OnHostWindowChanged(DockWindowHost* window);
  // Each frame while the panel is visible, with the elapsed seconds.
  virtual void Tick(double seconds);

 private:
  std::wstring id_;
  std::wstring title_;
  std::wstring detail_;
  bool literal_title_ = false;
  bool playing_ = false;
  DockWindowHost* host_window_ = nullptr;
};

// True when the element is or lies inside a dockable panel and dock panels
// are translucent. The element background pass asks it (SetPanelChromeQuery)
// for sunken surfaces.
bool PanelChromeShowsThrough(const Element& element);

// What the manager may do with a panel.
struct PanelCapabilities {
  bool canMove = true;     // its tab may be dragged; also needed to float it
  bool canFloat = true;    // with canMove, it may float in its own window
  bool canClose = true;
  bool opensAsTab = true;  // opening it joins a group as a tab instead of docking at a side
};

struct PanelDescriptor {
  std::wstring id;
  std::wstring title;  // the tab text while no instance exists
  std::function<std::shared_ptr<DockablePanel>()> factory;  // may be empty
  bool canMove = true;
  bool canFloat = true;
  bool canClose = true;
  bool opensAsTab = true;
  bool literalTitle = false;  // copied into a newly made panel
};

// The application's catalogue of panels, in the order it gives them. Every
// lookup compares ids exactly and takes the first match; a panel the
// registry does not list has every capability.
struct PanelRegistry {
  std::vector<PanelDescriptor> panels;

  const PanelDescriptor* Find(std::wstring_view id) const;
  bool Contains(std::wstring_view id) const;
  PanelCapabilities Capabilities(std::wstring_view id) const;
  // The display title; the id itself when not listed.
  std::wstring Title(std::wstring_view id) const;
  // A new panel from the descriptor's factory, its literal-title flag taken
  // from the descriptor; null without a descriptor, without a factory or when
  // the factory makes nothing.
  std::shared_ptr<DockablePanel> CreatePanel(std::wstring_view id) const;
};

}  // namespace vx::ui::dock
