// The quick-access overlay: its two modes, the gathering of each mode's
// list (panel commands replace the host's commands for the same panel), the
// opening and toggling rules, the close step that gives the focus back, the
// panel and setting sources and the two shortcuts.
#include "toolkit/controls/palette/quick_access.h"

#include <utility>

#include "base/keys.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/palette/settings_panel.h"
#include "toolkit/dock/dockable_panel.h"

namespace vx::ui {
namespace {


// Feeds the palette from several sources in one of two modes and handles where the focus goes
// afterwards. A shortcut or toggle call gathers the mode's list, then a shared opening step either
// closes the overlay, when the same mode is already showing, or records the mode and lets the
// palette present the list. The focus is remembered only on the way from closed to open, and the
// close step hands it back before it tells the host. Quick open can run on a live provider asked
// at each query change, whereas the command list is gathered once per opening and then only
// filtered.
struct ModeTexts {
  const wchar_t* title;
  const wchar_t* hint;
  const wchar_t* placeholder;
  const wchar_t* empty;
  bool keep_order;
};

// Keeping the order means an empty query shows the first ten items just as the source listed them;
// the command texts below ask for ranking instead.
constexpr ModeTexts kQuickOpenTexts{L"Quick Open", L"Arrow keys Select   Enter Open   Esc Close",
                                    L"Search items, documents, and panels...", L"No matching items", true};
constexpr ModeTexts kQuickCommandsTexts{L"Quick Commands", L"Arrow keys Select   Tab Select   Enter Run   Esc Close",
                                        L"Search commands...", L"No matching commands", false};

// Any mode but QuickOpen gets the command texts, so OpenList turns Closed away before asking.
const ModeTexts& TextsOf(QuickAccessMode mode) {
  return mode == QuickAccessMode::QuickOpen ? kQuickOpenTexts : kQuickCommandsTexts;
}

// Appends the source's commands, when it is set, in order.
void AppendSourceCommands(CommandPaletteDialog::Commands& list, const QuickAccessOverlay::Source& source) {
  if (!source) return;
  CommandPaletteDialog::Commands more = source();
  list.reserve(list.size() + more.size());
  for (auto& c : more) list.push_back(std::move(c));
}

// The X of a title "Open X Panel" with a non-empty X, else empty.
std::wstring_view PanelName(std::wstring_view title) {
  constexpr std::wstring_view kOpen = L"Open ";
  constexpr std::wstring_view kPanel = L" Panel";
  // The extra 1 demands a name of at least one character. Without the length test "Open Panel"
  // would pass, as its single space serves both prefix and suffix, and the length below would wrap
  // around.
  if (title.size() < kOpen.size() + kPanel.size() + 1 || !title.starts_with(kOpen) || !title.ends_with(kPanel))
    return {};
  // "Open Layers Panel" has 17 characters, so 17 - 5 - 6 = 6 are taken from position 5: "Layers".
  return title.substr(kOpen.size(), title.size() - kOpen.size() - kPanel.size());
}

// Appends a panel command after removing the commands it stands for: the
// ones titled X, "Focus X", "Show X", "Open X" or its own title; it takes
// over the detail of the last removed one that has a detail.
void MergePanelCommand(CommandPaletteDialog::Commands& list, CommandPaletteDialog::Command panel) {
  const std::wstring_view name = PanelName(panel.title);
  if (!name.empty()) {
    const std::wstring x(name);
    // Whole titles are compared, case included: for "Layers" the command "Show Layers" goes, while
    // "Show Layers Menu" stays.
    const std::wstring replaced[] = {x, L"Focus " + x, L"Show " + x, L"Open " + x, panel.title};
    std::erase_if(list, [&](const CommandPaletteDialog::Command& c) {
      for (const std::wstring& t : replaced)
        if (c.title == t) {
          // Keeps what the removed command showed on the right, such as a shortcut, in place of
          // the plain "PANEL".
          if (!c.detail.empty()) panel.detail = c.detail;
          return true;
        }
      return false;
    });
  }
  list.push_back(std::move(panel));
}

CommandPaletteDialog::Command OpenCommand(std::wstring title, std::wstring detail, std::wstring keywords,
                                          const std::function<void(const std::wstring&)>& open, std::wstring key) {
  CommandPaletteDialog::Command c;
  c.title = std::move(title);
  c.detail = std::move(detail);
  c.keywords = std::move(keywords);
  // The function and key are copied into the action, so it works without the source that built it.
  // With no function set, running the command just closes the palette.
  c.action = [open, key = std::move(key)] {
    if (open) open(key);
  };
  return c;
}

}  // namespace

QuickAccessOverlay::QuickAccessOverlay() {
  SetName(L"QuickAccess.Overlay");
  // The overlay owns its palette base: the close step never outlives it.
  onClose = [this] { CloseStep(); };
}

QuickAccessOverlay::~QuickAccessOverlay() = default;

void QuickAccessOverlay::CloseStep() {
  // Mode and remembered focus are settled before onClosed runs, so a handler may open the overlay
  // again without this step wiping the new state.
  mode = QuickAccessMode::Closed;
  // The reference is weak, so the overlay does not keep the element alive; if it is gone, the
  // focus is left alone.
  const std::shared_ptr<Element> target = returnFocus.lock();
  returnFocus.reset();
  // Only a live element of the overlay's own tree takes the focus back.
  if (target && target->Root() == Root() && target->Focus()) RequestRedraw();
  RunDialogCallback(onClosed);
}

void QuickAccessOverlay::RefreshCommands(QuickAccessMode requested, std::wstring query, bool toggle) {
  if (requested == QuickAccessMode::QuickOpen && itemProvider) {
    OpenQuickOpen(requested, itemProvider, std::move(query), toggle);
    return;
  }
  const bool commands_mode = requested == QuickAccessMode::QuickCommands;
  const Source& source = requested == QuickAccessMode::QuickOpen ? itemsFallbackProvider : commandProvider;
  // With nothing to ask, the overlay stays as it is. Command mode also opens on panels or settings
  // alone, but extra providers by themselves do not open it.
  if (!source && (!commands_mode || (!panelProvider && !settingsProvider))) return;
  Commands list = source ? source() : Commands();
  if (!commands_mode) {
    OpenList(requested, std::move(list), std::move(query), toggle);
    return;
  }
  // The order matters: panel commands replace matching ones from both the host and the extra
  // sources, so those must be in the list already. Settings come last and are not subject to that
  // replacement.
  for (const Source& extra : extraProviders) AppendSourceCommands(list, extra);
  if (panelProvider)
    for (Command& panel : panelProvider()) MergePanelCommand(list, std::move(panel));
  AppendSourceCommands(list, settingsProvider);
  OpenList(requested, std::move(list), std::move(query), toggle);
}

bool QuickAccessOverlay::BeginOpening(QuickAccessMode requested, bool toggle) {
  // Switching modes while open keeps the element remembered at first, since by then the focus is
  // usually in the search field.
  if (!open) {
    Element* focused = FocusedElement();
    if (focused != this && focused != input.get())
      returnFocus = focused ? focused->weak_from_this() : std::weak_ptr<Element>();
  }
  // Asking for the showing mode again closes it only when toggling; otherwise the list is
  // presented anew. A different mode replaces the content without closing, so onClosed does not
  // run in between.
  if (open && mode == requested && toggle) {
    Close();
    return true;
  }
  mode = requested;
  return false;
}

void QuickAccessOverlay::FinishOpening(std::wstring query) {
  // Presenting has just cleared the field, so a starting query must be set afterwards; the change
  // callback then filters by it.
  if (!query.empty()) input->SetText(std::move(query));
  input->Focus();
  RequestRedraw();
  Invalidate(kDirtyAll);
}

void QuickAccessOverlay::OpenList(QuickAccessMode requested, Commands list, std::wstring query, bool toggle) {
  if (requested == QuickAccessMode::Closed) return;
  if (BeginOpening(requested, toggle)) return;
  const ModeTexts& texts = TextsOf(requested);
  OpenWithCommands(std::move(list), texts.title, texts.hint, texts.placeholder, texts.empty, texts.keep_order);
  FinishOpening(std::move(query));
}

void QuickAccessOverlay::OpenQuickOpen(QuickAccessMode requested, Provider live, std::wstring query, bool toggle) {
  // Tested before BeginOpening, which would otherwise change the mode or close the overlay for a
  // request that cannot be shown.
  if (requested == QuickAccessMode::Closed || !live) return;
  if (BeginOpening(requested, toggle)) return;
  const ModeTexts& texts = kQuickOpenTexts;
  Open(std::move(live), texts.title, texts.hint, texts.placeholder, texts.empty, texts.keep_order);
  FinishOpening(std::move(query));
}

void QuickAccessOverlay::ToggleQuickOpen() { RefreshCommands(QuickAccessMode::QuickOpen, {}, true); }
void QuickAccessOverlay::ToggleQuickCommands() { RefreshCommands(QuickAccessMode::QuickCommands, {}, true); }
// Shows a ready-made list without asking the providers, yet shares the quick-open mode, so a
// second call while it shows closes it.
void QuickAccessOverlay::ToggleItemList(Commands items) {
  OpenList(QuickAccessMode::QuickOpen, std::move(items), {}, true);
}
void QuickAccessOverlay::ToggleCommandList(Commands list) {
  OpenList(QuickAccessMode::QuickCommands, std::move(list), {}, true);
}

void QuickAccessOverlay::BindPanels(const dock::PanelRegistry& registry,
                                    std::function<void(const std::wstring&)> open_panel) {
  // The registry is held by reference and read at each opening, so later panels appear, but it
  // must outlive this provider. The title form "Open X Panel" is what PanelName recognises;
  // changing it here would stop the replacement of the host's commands.
  panelProvider = [&registry, open_panel = std::move(open_panel)] {
    Commands list;
    list.reserve(registry.panels.size());
    for (const dock::PanelDescriptor& p : registry.panels)
      list.push_back(OpenCommand(L"Open " + p.title + L" Panel", L"PANEL",
                                 L"panel window view " + p.title + L" " + p.id, open_panel, p.id));
    return list;
  };
}

void QuickAccessOverlay::BindSettings(const SettingsPanel& panel,
                                      std::function<void(const std::wstring&)> open_setting) {
  // The settings panel is also held by reference and must outlive this provider; settings are read
  // afresh at each opening.
  settingsProvider = [&panel, open_setting = std::move(open_setting)] {
    Commands list;
    list.reserve(panel.settings.size());
    for (const SettingsPanel::Setting& s : panel.settings) {
      std::wstring keywords = L"settings preferences " + s.key + L" " + s.sectionKey + L" " + s.text;
      for (const std::wstring& term : s.extraTerms) keywords += L" " + term;
      // Adds the section's title so that a setting is found by it too; the first section with the
      // key counts.
      for (const SettingsPanel::Section& section : panel.sections)
        if (section.key == s.sectionKey) {
          keywords += L" " + section.title;
          break;
        }
      list.push_back(OpenCommand(L"Preferences: " + s.label, L"SETTING", std::move(keywords), open_setting, s.key));
    }
    return list;
  };
}

bool QuickAccessOverlay::ToggleByShortcut(const KeyEvent& event) {
  if (event.virtual_key != kKeyP) return false;
  // Modifiers must match exactly, so P with Ctrl and Alt is not a shortcut here.
  if (event.modifiers == kModCtrl)
    RefreshCommands(QuickAccessMode::QuickOpen, {}, true);
  else if (event.modifiers == (kModCtrl | kModShift))
    RefreshCommands(QuickAccessMode::QuickCommands, {}, true);
  else
    return false;
  // The shortcut counts as recognised even when no source was there to open.
  return true;
}

bool QuickAccessOverlay::HandleShortcut(const KeyEvent& event) { return ToggleByShortcut(event); }

bool QuickAccessOverlay::OnKeyDown(const KeyEvent& event) {
  const bool was_open = open;
  const QuickAccessMode was_mode = mode;
  // Unlike HandleShortcut, this reports the key as taken only when the overlay opened, closed or
  // changed mode.
  if (ToggleByShortcut(event)) return open != was_open || mode != was_mode;
  // The palette swallows every key while open, so combinations with Ctrl and Alt must be let go
  // before it is asked.
  if ((event.modifiers & (kModCtrl | kModAlt)) == (kModCtrl | kModAlt)) return false;
  return CommandPaletteDialog::OnKeyDown(event);
}

}  // namespace vx::ui
