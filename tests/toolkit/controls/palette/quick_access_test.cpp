// The quick-access overlay: panel commands replacing the host's commands for
// the same panel, the panel and setting sources, the two shortcuts and the
// focus given back on close, the texts of each mode, the menu search box
// and the top bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/dialog_support.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/palette/quick_access.h"
#include "toolkit/controls/palette/settings_panel.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/dock/dockable_panel.h"
#include "toolkit/element/panels/stack_panel.h"

namespace vx::ui {
namespace {

using Command = CommandPaletteDialog::Command;
using Commands = CommandPaletteDialog::Commands;

constexpr std::uint32_t kP = 80;

Command QuickCommand(std::wstring title, std::wstring detail = {}) {
  Command c;
  c.title = std::move(title);
  c.detail = std::move(detail);
  c.action = [] {};
  return c;
}

dock::PanelDescriptor Panel(std::wstring id, std::wstring title) {
  dock::PanelDescriptor panel;
  panel.id = std::move(id);
  panel.title = std::move(title);
  return panel;
}

class QuickAccessTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Host(1000, 800);
    overlay_ = AddDialog<QuickAccessOverlay>();
    registry_.panels.push_back(Panel(L"files", L"Files"));
    registry_.panels.push_back(Panel(L"mixer", L"Mixer"));
    overlay_->BindPanels(registry_, [this](const std::wstring& id) { opened_.push_back(L"panel " + id); });
    FocusOpener();
  }
  // The titles and details of all listed commands, in list order.
  std::vector<std::wstring> Listed() const {
    std::vector<std::wstring> out;
    for (const Command& c : overlay_->commands) out.push_back(c.detail.empty() ? c.title : c.title + L" | " + c.detail);
    return out;
  }
  void Type(const std::wstring& text) {
    for (wchar_t unit : text) host_->Char(unit, 0);
  }

  std::shared_ptr<QuickAccessOverlay> overlay_;
  dock::PanelRegistry registry_;
  std::vector<std::wstring> opened_;
};

TEST_F(QuickAccessTest, PanelCommandsReplaceTheHostsCommandsForTheSamePanel) {
  overlay_->commandProvider = [] {
    return Commands{QuickCommand(L"Focus Mixer", L"Ctrl+3"), QuickCommand(L"focus mixer"),
                    QuickCommand(L"Show Files", L"Ctrl+1"), QuickCommand(L"Files", L"Alt+F"),
                    QuickCommand(L"Open Files Panel"), QuickCommand(L"Mixer Settings")};
  };
  overlay_->extraProviders.push_back(nullptr);
  overlay_->extraProviders.push_back([] { return Commands{QuickCommand(L"Open Mixer"), QuickCommand(L"Solo")}; });
  overlay_->ToggleQuickCommands();
  ASSERT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  // A removed command's detail goes over; of several, the last one's.
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"focus mixer", L"Mixer Settings", L"Solo",
                                                 L"Open Files Panel | Alt+F", L"Open Mixer Panel | Ctrl+3"}));
}

TEST_F(QuickAccessTest, APanelCommandWithoutANameRemovesNothing) {
  registry_.panels = {Panel(L"blank", L"")};
  overlay_->commandProvider = [] { return Commands{QuickCommand(L""), QuickCommand(L"Focus "), QuickCommand(L"Open ")}; };
  overlay_->ToggleQuickCommands();
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"", L"Focus ", L"Open ", L"Open  Panel | PANEL"}));

  // A panel command named otherwise than "Open X Panel" removes nothing, nor
  // does "Open Panel", whose "Open " and " Panel" share the blank.
  overlay_->Close();
  overlay_->commandProvider = [] { return Commands{QuickCommand(L"Files"), QuickCommand(L"Mixer"), QuickCommand(L"Panel")}; };
  overlay_->panelProvider = [] {
    return Commands{QuickCommand(L"Show Files Panel"), QuickCommand(L"Open Mixer Panes"), QuickCommand(L"Open Panel")};
  };
  overlay_->ToggleQuickCommands();
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"Files", L"Mixer", L"Panel", L"Show Files Panel", L"Open Mixer Panes",
                                                 L"Open Panel"}));
}

TEST_F(QuickAccessTest, PanelCommandsOpenTheirPanelAndAreFoundByTheId) {
  overlay_->ToggleQuickCommands();
  EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"Open Files Panel | PANEL", L"Open Mixer Panel | PANEL"}));
  EXPECT_EQ(overlay_->commands[1].keywords, L"panel window view Mixer mixer");
  Type(L"mixer");
  ASSERT_FALSE(overlay_->visibleRows.empty());
  EXPECT_EQ(overlay_->commands[overlay_->visibleRows[0]].title, L"Open Mixer Panel");
  Press(kKeyEnter);
  EXPECT_EQ(opened_, std::vector<std::wstring>{L"panel mixer"});
  EXPECT_EQ(overlay_->mode, QuickAccessMode::Closed);
}

TEST_F(QuickAccessTest, SettingCommandsCarryTheirSectionTitle) {
  SettingsPanel panel;
  panel.sections = {{L"view", L"Appearance"}, {L"d", L"Display"}, {L"d", L"Second"}};
  panel.settings = {{L"k", L"d", L"Label", L"T", {L"a", L"b"}}, {L"k2", L"nowhere", L"Other", L"U", {}}};
  std::vector<std::wstring> opened;
  overlay_->BindSettings(panel, [&](const std::wstring& key) { opened.push_back(key); });
  overlay_->ToggleQuickCommands();
  ASSERT_EQ(overlay_->commands.size(), 4u);
  const Command& first = overlay_->commands[2];
  EXPECT_EQ(first.title, L"Preferences: Label");
  EXPECT_EQ(first.detail, L"SETTING");
  EXPECT_EQ(first.keywords, L"settings preferences k d T a b Display");
  EXPECT_EQ(overlay_->commands[3].keywords, L"settings preferences k2 nowhere U");
  overlay_->commands[3].action();
  EXPECT_EQ(opened, std::vector<std::wstring>{L"k2"});

  // The settings alone are enough to open Quick Commands.
  overlay_->Close();
  overlay_->panelProvider = nullptr;
  overlay_->ToggleQuickCommands();
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  EXPECT_EQ(overlay_->commands.size(), 2u);
}

TEST_F(QuickAccessTest, ShortcutsToggleAndSwitchTheModes) {
  overlay_->itemsFallbackProvider = [] { return Commands{QuickCommand(L"Readme")}; };
  struct Step {
    std::uint32_t modifiers;
    bool taken;
    QuickAccessMode mode;
  };
  const Step steps[] = {
      {kModCtrl, true, QuickAccessMode::QuickOpen},
      {kModCtrl, true, QuickAccessMode::Closed},
      {kModCtrl, true, QuickAccessMode::QuickOpen},
      {kModCtrl | kModShift, true, QuickAccessMode::QuickCommands},
      {kModCtrl | kModAlt, false, QuickAccessMode::QuickCommands},
      {kModCtrl, true, QuickAccessMode::QuickOpen},
      {kModCtrl | kModShift, true, QuickAccessMode::QuickCommands},
      {kModCtrl | kModShift, true, QuickAccessMode::Closed},
      {kModCtrl | kModShift | kModAlt, false, QuickAccessMode::Closed},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "modifiers " << step.modifiers << " to mode "
                                    << static_cast<int>(step.mode));
    // The host offers keys to the closed overlay; once open, its field
    // has the focus and they reach it from there.
    const bool taken = overlay_->open ? Press(kP, step.modifiers) : overlay_->OnKeyDown(testing::Key(kP, step.modifiers));
    EXPECT_EQ(taken, step.taken);
    EXPECT_EQ(overlay_->mode, step.mode);
    EXPECT_EQ(overlay_->open, step.mode != QuickAccessMode::Closed);
    EXPECT_EQ(host_->FocusedElement(),
              overlay_->open ? static_cast<Element*>(overlay_->input.get()) : opener_.get());
  }
}

TEST_F(QuickAccessTest, AShortcutWithNothingToShowPassesOnButTheHostTestTakesIt) {
  // A request for the closed mode, or Quick Open without a provider, opens nothing.
  overlay_->OpenList(QuickAccessMode::Closed, Commands{QuickCommand(L"Readme")}, L"", false);
  overlay_->OpenQuickOpen(QuickAccessMode::QuickOpen, nullptr, L"", false);
  overlay_->OpenQuickOpen(
      QuickAccessMode::Closed, [](std::wstring_view) { return Commands{QuickCommand(L"Readme")}; }, L"", false);
  EXPECT_FALSE(overlay_->open);
  EXPECT_EQ(overlay_->mode, QuickAccessMode::Closed);
  EXPECT_FALSE(overlay_->OnKeyDown(testing::Key(kP, kModCtrl)));
  EXPECT_TRUE(overlay_->HandleShortcut(testing::Key(kP, kModCtrl)));
  EXPECT_FALSE(overlay_->open);
  EXPECT_FALSE(overlay_->HandleShortcut(testing::Key(kP, kModCtrl | kModAlt)));
  EXPECT_TRUE(overlay_->HandleShortcut(testing::Key(kP, kModCtrl | kModShift)));
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  EXPECT_FALSE(overlay_->OnKeyDown(testing::Key(kKeyEnter, kModCtrl | kModAlt)));
  // Other Ctrl keys act on the list like the plain keys.
  EXPECT_TRUE(overlay_->OnKeyDown(testing::Key(kKeyEnd, kModCtrl)));
}

TEST_F(QuickAccessTest, EachModeShowsItsTexts) {
  Commands items;
  for (int i = 0; i < 12; ++i) items.push_back(QuickCommand(L"Item " + std::to_wstring(20 - i)));
  overlay_->itemsFallbackProvider = [items] { return items; };
  overlay_->ToggleQuickOpen();
  EXPECT_EQ(overlay_->title, L"Quick Open");
  EXPECT_EQ(overlay_->hint, L"Arrow keys Select   Enter Open   Esc Close");
  EXPECT_EQ(overlay_->input->Placeholder(), L"Search items, documents, and panels...");
  EXPECT_EQ(overlay_->emptyText, L"No matching items");
  // Only the items, the first ten in the source's order while the query is empty.
  EXPECT_EQ(overlay_->commands.size(), 12u);
  ASSERT_EQ(overlay_->visibleRows.size(), 10u);
  EXPECT_EQ(overlay_->commands[overlay_->visibleRows[0]].title, L"Item 20");
  EXPECT_EQ(overlay_->commands[overlay_->visibleRows[9]].title, L"Item 11");

  overlay_->ToggleQuickCommands();
  EXPECT_EQ(overlay_->title, L"Quick Commands");
  EXPECT_EQ(overlay_->hint, L"Arrow keys Select   Tab Select   Enter Run   Esc Close");
  EXPECT_EQ(overlay_->input->Placeholder(), L"Search commands...");
  EXPECT_EQ(overlay_->emptyText, L"No matching commands");
  EXPECT_FALSE(overlay_->keepOrderWhenQueryEmpty);
}

TEST_F(QuickAccessTest, QuickOpenAsksALiveProviderWithTheQuery) {
  std::vector<std::wstring> asked;
  overlay_->itemProvider = [&](std::wstring_view query) {
    asked.emplace_back(query);
    return Commands{QuickCommand(L"Readme")};
  };
  overlay_->RefreshCommands(QuickAccessMode::QuickOpen, L"re", false);
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickOpen);
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"", L"re"}));
  EXPECT_EQ(overlay_->input->CommittedText(), L"re");

  // A live provider always opens with the Quick Open texts, whatever mode is asked for.
  overlay_->Close();
  overlay_->OpenQuickOpen(QuickAccessMode::QuickCommands, overlay_->itemProvider, L"", false);
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  EXPECT_EQ(overlay_->title, L"Quick Open");
  EXPECT_EQ(overlay_->emptyText, L"No matching items");
  EXPECT_TRUE(overlay_->keepOrderWhenQueryEmpty);
}

TEST_F(QuickAccessTest, ClosingRefocusesOnlyALiveElementOfTheSameTree) {
  overlay_->itemsFallbackProvider = [] { return Commands{QuickCommand(L"Readme")}; };
  int closed = 0;
  overlay_->onClosed = [&] { ++closed; };
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "taken out of the tree");
    auto field = std::make_shared<TextBox>();
    stage_->AddChild(field);
    host_->Focus(field.get());
    overlay_->ToggleQuickOpen();
    ASSERT_TRUE(overlay_->open);
    stage_->RemoveChild(field.get());
    if (destroy) field.reset();
    host_->Focus(overlay_->input.get());
    Press(kKeyEscape);
    EXPECT_FALSE(overlay_->open);
    EXPECT_EQ(overlay_->mode, QuickAccessMode::Closed);
    EXPECT_TRUE(overlay_->returnFocus.expired());
    if (field) {
      EXPECT_FALSE(field->HasFocusFlag());
    }
  }
  EXPECT_EQ(closed, 2);

  // Switching modes keeps the element recorded when the overlay opened.
  overlay_->commandProvider = [] { return Commands{QuickCommand(L"Mute")}; };
  auto other = std::make_shared<TextBox>();
  stage_->AddChild(other);
  FocusOpener();
  overlay_->ToggleQuickOpen();
  EXPECT_EQ(overlay_->returnFocus.lock(), opener_);
  host_->Focus(other.get());
  overlay_->ToggleQuickCommands();
  ASSERT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  EXPECT_EQ(overlay_->returnFocus.lock(), opener_);
  overlay_->Close();
  EXPECT_EQ(host_->FocusedElement(), opener_.get());

  // The close step focuses the element held to return to, after the
  // dialog's own hand-back.
  overlay_->ToggleQuickOpen();
  overlay_->returnFocus = other;
  overlay_->Close();
  EXPECT_EQ(host_->FocusedElement(), other.get());
  EXPECT_TRUE(overlay_->returnFocus.expired());

  // Opened while the overlay itself has the focus, nothing is recorded.
  overlay_->SetFocusable(true);
  host_->Focus(overlay_.get());
  ASSERT_EQ(host_->FocusedElement(), overlay_.get());
  overlay_->ToggleQuickOpen();
  EXPECT_TRUE(overlay_->returnFocus.expired());
  overlay_->Close();
  overlay_->SetFocusable(false);

  // Opened with nothing else focused, the overlay never records its own field.
  host_->Focus(nullptr);
  overlay_->ToggleQuickOpen();
  overlay_->Close();
  overlay_->ToggleQuickOpen();
  EXPECT_NE(overlay_->returnFocus.lock().get(), overlay_->input.get());
  overlay_->Close();

  // Moved into another window's tree while the overlay is open, the element
  // is not focused there on close.
  auto moved = std::make_shared<TextBox>();
  stage_->AddChild(moved);
  host_->Focus(moved.get());
  overlay_->ToggleQuickOpen();
  stage_->RemoveChild(moved.get());
  HeadlessHost second;
  second.Initialize(200, 100, 96, nullptr);
  auto second_root = std::make_shared<testing::DialogStage>();
  second_root->AddChild(moved);
  second.SetRoot(second_root);
  overlay_->Close();
  EXPECT_NE(second.FocusedElement(), moved.get());
}

TEST_F(QuickAccessTest, TheMenuSearchBoxHandsItsTextToQuickCommands) {
  overlay_->commandProvider = [] { return Commands{QuickCommand(L"Mute"), QuickCommand(L"Export")}; };
  const std::shared_ptr<TextBox> box = overlay_->CreateMenuSearchBox();
  EXPECT_EQ(box->Name(), L"QuickAccess.Search");
  EXPECT_EQ(box->Placeholder(), L"Search commands (Ctrl+Shift+P)");
  EXPECT_EQ(box->AccessibleName(), L"Search all commands");
  EXPECT_EQ(box->HelpText({0, 0}), L"Find and run any command");
  EXPECT_EQ(overlay_->Name(), L"QuickAccess.Overlay");
  stage_->AddChild(box);
  host_->Focus(box.get());
  Type(L"m");
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  EXPECT_EQ(box->CommittedText(), L"");
  EXPECT_EQ(overlay_->input->CommittedText(), L"m");
  EXPECT_FALSE(overlay_->searchBoxBusy);
  // Typing there again while open replaces the query.
  host_->Focus(box.get());
  Type(L"x");
  EXPECT_EQ(overlay_->input->CommittedText(), L"x");
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  overlay_->Close();

  // Enter in the empty box opens Quick Commands, a second Enter closes it.
  host_->Focus(box.get());
  Press(kKeyEnter);
  EXPECT_EQ(overlay_->mode, QuickAccessMode::QuickCommands);
  host_->Focus(box.get());
  Press(kKeyEnter);
  EXPECT_FALSE(overlay_->open);
}

std::vector<std::wstring> ChildNames(const Element& element) {
  std::vector<std::wstring> names;
  for (const auto& child : element.Children()) names.push_back(child->Name());
  return names;
}

TEST_F(QuickAccessTest, TheTopBarLinesUpTheHostsElementsButtonsAndSearch) {
  auto named = [](const wchar_t* name) {
    auto e = std::make_shared<Element>();
    e->SetName(name);
    return e;
  };
  const std::shared_ptr<StackPanel> plain = overlay_->CreateTopBar({named(L"a"), nullptr, named(L"b")}, {named(L"c")});
  EXPECT_EQ(ChildNames(*plain), (std::vector<std::wstring>{L"a", L"b", L"QuickAccess.Spacer", L"c",
                                                           L"QuickAccess.Settings", L"QuickAccess.Search"}));
  EXPECT_EQ(plain->Name(), L"QuickAccess.Bar");
  // At least the toolbar height, plus the root's top inset when the bar
  // applies the root insets.
  EXPECT_FLOAT_EQ(plain->Measure({0, 1000, 0, 1000}).height, 44.0f);
  plain->SetRootInsets({0, 20, 0, 0});
  EXPECT_FLOAT_EQ(plain->Measure({0, 1000, 0, 1000}).height, 44.0f);
  plain->SetUsesRootInsets(true);
  EXPECT_FLOAT_EQ(plain->Measure({0, 1000, 0, 1000}).height, 64.0f);
  // Its own answer, as a panel holding it reads it, lies within the offer.
  EXPECT_FLOAT_EQ(plain->OnMeasure({0, 1000, 0, 50}).height, 50.0f);
  // A child taller than the toolbar makes the bar as high as it and its padding.
  auto tall = named(L"tall");
  tall->SetExplicitSize(10, 60);
  EXPECT_FLOAT_EQ(overlay_->CreateTopBar({tall}, {})->Measure({0, 1000, 0, 1000}).height, 68.0f);
  // Centred across, no spacing, padding 8 by 4 of its own, the surface behind.
  EXPECT_EQ(plain->alignment, kAlignCentre);
  EXPECT_EQ(plain->ResolvedSpacing(), 0.0f);
  const Insets padding = plain->Style().padding;
  EXPECT_EQ((std::vector<float>{padding.left, padding.top, padding.right, padding.bottom}),
            (std::vector<float>{8, 4, 8, 4}));
  for (const auto selector : plain->Style().padding_selectors) EXPECT_EQ(selector, nullptr);
  EXPECT_EQ(plain->Style().background_selector, ThemeColorNumberField(theme_number::kSurface));
  // Six to the right of each element and button; the spacer grows from its
  // themed size; the icon button is 30 square and the search box 30 high
  // with its magnifier.
  const std::vector<float> right_margins = {6, 6, 0, 6, 6, 0};
  for (std::size_t i = 0; i < plain->Children().size(); ++i)
    EXPECT_EQ(plain->Children()[i]->Style().margins.right, right_margins[i]) << i;
  const Element& spacer = *plain->Children()[2];
  EXPECT_EQ((std::vector<float>{spacer.Grow(), spacer.Shrink(), spacer.Basis()}), (std::vector<float>{1, 1, -1}));
  EXPECT_EQ(spacer.ExplicitSize().width, ThemeMetricNumber(theme_number::kSpacing1));
  EXPECT_EQ(spacer.ExplicitSize().height, ThemeMetricNumber(theme_number::kControlHeight));
  EXPECT_EQ(static_cast<IconButton&>(*plain->Children()[4]).SquareSize, 30.0f);
  auto& search = static_cast<TextBox&>(*plain->Children()[5]);
  EXPECT_EQ(search.ExplicitSize().height, 30.0f);
  search.Arrange({0, 0, 200, 30});
  EXPECT_GT(search.TextRect().x, search.ContentBounds().x);

  int themes = 0, preferences = 0;
  overlay_->onOpenThemes = [&] { ++themes; };
  overlay_->onOpenPreferences = [&] { ++preferences; };
  EXPECT_EQ(plain->Children().size(), 6u);  // a handler set later adds no button
  const std::shared_ptr<StackPanel> bar = overlay_->CreateTopBar({}, {});
  EXPECT_EQ(ChildNames(*bar), (std::vector<std::wstring>{L"QuickAccess.Spacer", L"QuickAccess.Themes",
                                                         L"QuickAccess.Settings", L"QuickAccess.Search"}));
  auto& theme_button = static_cast<IconButton&>(*bar->Children()[1]);
  auto& settings_button = static_cast<IconButton&>(*bar->Children()[2]);
  EXPECT_EQ(theme_button.Icon, kQuickAccessThemesIcon);
  EXPECT_EQ(settings_button.Icon, kQuickAccessSettingsIcon);
  EXPECT_EQ(bar->AccessibleName(), L"Quick access");
  EXPECT_EQ(theme_button.AccessibleName(), L"Themes");
  EXPECT_EQ(theme_button.HelpText({0, 0}), L"Open Themes");
  EXPECT_EQ(settings_button.AccessibleName(), L"Preferences");
  EXPECT_EQ(settings_button.HelpText({0, 0}), L"Open Preferences");
  theme_button.Activate();
  settings_button.Activate();
  EXPECT_EQ(themes, 1);
  EXPECT_EQ(preferences, 1);

  // Without the overlay the bar's buttons and box do nothing.
  stage_->RemoveChild(overlay_.get());
  overlay_.reset();
  theme_button.Activate();
  static_cast<TextBox&>(*bar->Children()[3]).SetText(L"m");
  EXPECT_EQ(themes, 1);
}

TEST_F(QuickAccessTest, BuildersNeedASharedOwner) {
  QuickAccessOverlay unowned;
  EXPECT_THROW(unowned.CreateTopBar({}, {}), std::bad_weak_ptr);
  EXPECT_THROW(unowned.CreateMenuSearchBox(), std::bad_weak_ptr);
}

}  // namespace
}  // namespace vx::ui
