// The quick-access overlay: the command palette as the application's one
// place to reach any item, panel, setting or command. Quick Open lists the
// host's items; Quick Commands gathers commands from the host's sources, one
// command per dock panel and one per setting. Ctrl+P and Ctrl+Shift+P toggle
// the two modes. The overlay also builds a menu-bar search box that hands
// what is typed to Quick Commands, and a top bar with the host's elements,
// a Themes and a Preferences button and that search box. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls/palette/command_palette.h"

namespace vx::ui {

namespace dock {
struct PanelRegistry;
}
struct SettingsPanel;
class StackPanel;
class TextBox;

enum class QuickAccessMode : std::uint32_t { Closed = 0, QuickOpen = 1, QuickCommands = 2 };

class QuickAccessOverlay : public CommandPaletteDialog {
 public:
  using Source = std::function<Commands()>;

  // Must be owned by a std::shared_ptr before the builders run.
  QuickAccessOverlay();
  ~QuickAccessOverlay() override;

  // Ctrl+P and Ctrl+Shift+P toggle their modes, taken only when the open
  // state or the mode changed; Ctrl+Alt combinations pass; otherwise as the
  // palette while open.
  bool OnKeyDown(const KeyEvent& event) override;
  // The same two shortcuts for the host's own key routing, taken always.
  bool HandleShortcut(const KeyEvent& event);

  // Gathers the mode's list from the sources and opens or updates the
  // overlay in that mode with the query; with `toggle`, a request for the
  // open mode closes instead. Nothing without a source for the mode.
  void RefreshCommands(QuickAccessMode requested, std::wstring query, bool toggle);
  // Opens the mode with a fixed list.
  void OpenList(QuickAccessMode requested, Commands list, std::wstring query, bool toggle);
  // Opens Quick Open with a live provider.
  void OpenQuickOpen(QuickAccessMode requested, Provider live, std::wstring query, bool toggle);
  void ToggleQuickOpen();
  void ToggleQuickCommands();
  void ToggleItemList(Commands items);
  void ToggleCommandList(Commands list);

  // One "Open <title> Panel" command per registered panel, read at each
  // gathering; the action opens the panel's id. The registry must outlive
  // the overlay's use of it.
  void BindPanels(const dock::PanelRegistry& registry, std::function<void(const std::wstring&)> open_panel);
  // One "Preferences: <label>" command per setting; the action opens the
  // setting's key. The panel must outlive the overlay's use of it.
  void BindSettings(const SettingsPanel& panel, std::function<void(const std::wstring&)> open_setting);

  // A search box for the menu bar wired to the overlay (held weakly).
  std::shared_ptr<TextBox> CreateMenuSearchBox();
  // The top bar: the leading elements, a spacer, the trailing elements, the
  // Themes button (only when onOpenThemes is set now), the Preferences
  // button and a menu search box. Null elements are skipped.
  std::shared_ptr<StackPanel> CreateTopBar(std::vector<std::shared_ptr<Element>> leading,
                                           std::vector<std::shared_ptr<Element>> trailing);

  std::function<void()> onClosed;
  std::function<void()> onOpenPreferences;
  std::function<void()> onOpenThemes;
  Source itemsFallbackProvider;  // Quick Open's items when itemProvider is empty
  Provider itemProvider;         // Quick Open's live, query-aware provider
  Source commandProvider;        // the base list of Quick Commands
  std::vector<Source> extraProviders;
  Source panelProvider;     // installed by BindPanels
  Source settingsProvider;  // installed by BindSettings
  // The element focused when the overlay opened from closed; refocused on
  // close only while it lives in the overlay's tree.
  std::weak_ptr<Element> returnFocus;
  QuickAccessMode mode = QuickAccessMode::Closed;
  bool searchBoxBusy = false;  // while the menu search box hands its text over

 private:
  void CloseStep();
  // Steps shared by both openings: records the focus to return to, closes
  // on a toggle of the open mode (true: stop), sets the mode.
  bool BeginOpening(QuickAccessMode requested, bool toggle);
  void FinishOpening(std::wstring query);
  bool ToggleByShortcut(const KeyEvent& event);
};

// The icons of the top bar and its search box: 24 x 24 white strokes.
extern const char* const kQuickAccessSearchIcon;
extern const char* const kQuickAccessThemesIcon;
extern const char* const kQuickAccessSettingsIcon;

}  // namespace vx::ui
