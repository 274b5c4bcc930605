// The dock host: layout numbers of splits, strips, tabs and overflow, the
// children kept in step with the tree, closing panels, and the panel
// operations (reopening where a panel stood, maximizing, the focus history,
// busy repaints, unlisted ids).
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/dock/dock_fixture.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui::dock {
namespace {

using testing::Describe;
using testing::Tree;
using testing::Workspace;

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.width, w);
  EXPECT_FLOAT_EQ(r.height, h);
}

// Layout without a window: the tab widths are the cached ones or estimates.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ApplyThemePreset("default"); }
  DockHost host;
};

TEST_F(LayoutTest, ANewHostIsNamedAndHoldsOnlyItsChromeLayer) {
  EXPECT_EQ(host.Name(), L"DockHost");
  EXPECT_EQ(host.Style().background_selector, &Theme::WindowBackground);
  EXPECT_TRUE(host.IsPressed());
  ASSERT_EQ(host.Children().size(), 1u);
  const Element* layer = host.Children().front().get();
  EXPECT_EQ(layer, host.Chrome());
  EXPECT_EQ(layer->Name(), L"DockChrome");
  EXPECT_TRUE(layer->IsOverlay());
  EXPECT_FALSE(layer->IsHitTestable());
}

TEST_F(LayoutTest, SplitAtHalfGivesBothChildrenTheRestAroundTheBar) {
  struct Case {
    const char* tree;
    Rect area, first, bar, second;
  };
  const Case cases[] = {
      {"h0.50([a*] [b*])", {0, 0, 400, 300}, {0, 0, 197.5f, 300}, {197.5f, 0, 5, 300}, {202.5f, 0, 197.5f, 300}},
      {"h0.30([a*] [b*])", {0, 0, 405, 300}, {0, 0, 120, 300}, {120, 0, 5, 300}, {125, 0, 280, 300}},
      {"v0.70([a*] [b*])", {10, 20, 300, 205}, {10, 20, 300, 140}, {10, 160, 300, 5}, {10, 165, 300, 60}},
      {"h0.50([a*] [b*])", {10, 20, 3, 50}, {10, 20, 0, 50}, {10, 20, 5, 50}, {15, 20, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    auto split = Tree(c.tree);
    host.LayoutNode(split.get(), c.area);
    ExpectRect(split->first->bounds, c.first.x, c.first.y, c.first.width, c.first.height);
    ExpectRect(split->splitBar, c.bar.x, c.bar.y, c.bar.width, c.bar.height);
    ExpectRect(split->second->bounds, c.second.x, c.second.y, c.second.width, c.second.height);
  }
  auto root = Tree("h0.50([a*] [b*])");
  // The gap follows the UI scale.
  SetUiScale(2.0f);
  host.LayoutNode(root.get(), {0, 0, 400, 300});
  SetUiScale(1.0f);
  ExpectRect(root->splitBar, 195, 0, 10, 300);
}

TEST_F(LayoutTest, SplitNarrowerThanItsGapKeepsTheWholeBar) {
  auto root = Tree("v0.50([a*] [b*])");
  host.LayoutNode(root.get(), {10, 20, 50, 3});
  ExpectRect(root->first->bounds, 10, 20, 50, 0);
  ExpectRect(root->splitBar, 10, 20, 50, 5);
  ExpectRect(root->second->bounds, 10, 25, 50, 0);
}

TEST_F(LayoutTest, GroupLowerThanTheStripHasNoContent) {
  auto root = Tree("[a*]");
  host.LayoutNode(root.get(), {0, 0, 300, 20});
  ExpectRect(root->tabStrip, 0, 0, 300, 20);
  ExpectRect(root->content, 0, 20, 300, 0);
}

TEST_F(LayoutTest, LoneTabShrinksToTheStripInsteadOfOverflowing) {
  // "abcdefghij" is estimated 10 x 7 + 38 = 108; 22 + 108 + 0.5 >= 120.
  auto root = Tree("[abcdefghij*]");
  root->tabScroll = 30;
  host.LayoutNode(root.get(), {0, 0, 120, 100});
  ExpectRect(root->tabRects.at(0), 0, 0, 120, 26);
  ExpectRect(root->overflowButton, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(root->tabScroll, 0);
  EXPECT_FLOAT_EQ(root->tabsWidth, 120);
}

TEST_F(LayoutTest, OverflowingTabsScrollTheActiveOneIntoView) {
  auto root = Tree("[a b c*]");
  root->tabWidths = {100, 100, 100};
  host.LayoutNode(root.get(), {0, 0, 250, 100});
  ExpectRect(root->overflowButton, 228, 0, 22, 26);
  EXPECT_FLOAT_EQ(root->tabScroll, 72);
  EXPECT_FALSE(root->revealActive);
  ExpectRect(root->tabRects.at(0), -72, 0, 100, 26);
  ExpectRect(root->tabRects.at(2), 128, 0, 100, 26);
  EXPECT_FLOAT_EQ(root->tabsWidth, 300);
  // The strip's visible width is 228 each time.
  struct Case {
    const char* tree;
    std::vector<float> widths;
    float scroll;
    bool reveal;
    float scrolled;
  };
  const Case cases[] = {
      // An active tab wider than the strip shows its right end.
      {"[a b* c]", {50, 300, 50}, 0, true, 122},
      // One in view leaves the offset alone; one left of the view comes in
      // at the left edge.
      {"[a b* c]", {100, 100, 100}, 72, true, 72},
      {"[a* b c]", {100, 100, 100}, 72, true, 0},
      // Without the flag the offset only stays within 0..largest.
      {"[a* b c]", {100, 100, 100}, 500, false, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    auto node = Tree(c.tree);
    node->tabWidths = c.widths;
    node->tabScroll = c.scroll;
    node->revealActive = c.reveal;
    host.LayoutNode(node.get(), {0, 0, 250, 100});
    EXPECT_FLOAT_EQ(node->tabScroll, c.scrolled);
  }
}

TEST_F(LayoutTest, TabsOverflowOnlyMoreThanHalfADipPastTheStrip) {
  struct Case {
    float second;
    bool overflows;
  };
  for (const Case c : {Case{100.4f, false}, Case{100.6f, true}}) {
    SCOPED_TRACE(c.second);
    auto root = Tree("[a* b]");
    root->tabWidths = {100, c.second};
    host.LayoutNode(root.get(), {0, 0, 200, 100});
    EXPECT_EQ(root->overflowButton.width > 0, c.overflows);
  }
}

TEST_F(LayoutTest, CachedWidthsOfAnotherCountAreDropped) {
  auto root = Tree("[a* b]");
  root->tabWidths = {100, 100, 100};
  host.LayoutNode(root.get(), {0, 0, 400, 100});
  EXPECT_TRUE(root->tabWidths.empty());
  EXPECT_FLOAT_EQ(root->tabRects.at(1).x, 60);  // the 60-DIP minimum of "a"
}

TEST_F(LayoutTest, TitleIsEstimatedWithoutAWindow) {
  EXPECT_FLOAT_EQ(host.EstimateTabWidth(L"Console"), 87);
  EXPECT_FLOAT_EQ(host.EstimateTabWidth(L"x"), 60);
  SetUiScale(2.0f);
  const float scaled = host.EstimateTabWidth(L"Console");
  SetUiScale(1.0f);
  EXPECT_FLOAT_EQ(scaled, 174);
}

TEST_F(LayoutTest, TabAccentsCycleThroughThePaletteInBothDirections) {
  Theme t = CurrentTheme();
  t.DecorationColorCount = 3;
  for (int i = 0; i < 3; ++i) t.DecorationColors[static_cast<std::size_t>(i)] = Color{0.25f * (i + 1), 0, 0, 1};
  t.Accent = Color{0, 0.5f, 0, 1};
  const std::pair<int, std::size_t> rows[] = {{0, 0}, {4, 1}, {-1, 2}, {-4, 2}};
  for (const auto& [index, entry] : rows) {
    EXPECT_FLOAT_EQ(DockHost::TabAccentColor(t, index).r, t.DecorationColors[entry].r) << index;
  }
  t.DecorationColorCount = 0;
  EXPECT_FLOAT_EQ(DockHost::TabAccentColor(t, 1).g, 0.5f);
}

TEST_F(LayoutTest, UnboundedMeasureIs800By600) {
  const Size size = host.OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_FLOAT_EQ(size.width, 800);
  EXPECT_FLOAT_EQ(size.height, 600);
  const Size bounded = host.OnMeasure({0, 320, 0, 240});
  EXPECT_FLOAT_EQ(bounded.width, 320);
  EXPECT_FLOAT_EQ(bounded.height, 240);
}

TEST_F(LayoutTest, ChromeStyleInsetShrinksTheLayoutAndWidensTheGap) {
  const bool enabled = ChromeStyleEnabled();
  const bool override_on = ChromeStyleOverride();
  const Theme saved = BaseTheme();
  SetChromeStyleEnabled(true);
  SetChromeStyleOverride(true);
  Theme t = BaseTheme();
  t.ChromeStyleName = "prism";
  t.ChromeStyleAllowed = true;
  t.ChromeStyleSize = 12;
  t.ChromeStyleRadius = 20;
  ApplyCustomTheme(t);
  host.SetRoot(Tree("h0.50([a*] [b*])"));
  host.Measure({400, 400, 300, 300});
  host.Arrange({0, 0, 400, 300});
  const DockNode* root = host.Root();
  ExpectRect(root->bounds, 12, 12, 376, 276);
  ExpectRect(root->splitBar, 194, 12, 12, 276);
  ExpectRect(root->second->bounds, 206, 12, 182, 276);
  // The strips keep a side padding of the corner radius, at most half their
  // height (13 of 26).
  EXPECT_FLOAT_EQ(root->second->tabRects.at(0).x, 206 + 13);
  SetChromeStyleEnabled(enabled);
  SetChromeStyleOverride(override_on);
  ApplyThemePreset("default");
  SetTheme(saved);
}

using HostTest = Workspace;

TEST_F(HostTest, SyncShowsOnlyActivePanelsWithTheChromeLayerLast) {
  Show("h0.50([a b*] [c*])");
  const auto& children = main->Children();
  ASSERT_EQ(children.size(), 4u);
  EXPECT_EQ(children.back().get(), main->Chrome());
  EXPECT_FALSE(Panel(L"a").IsVisible());
  EXPECT_TRUE(Panel(L"b").IsVisible());
  EXPECT_TRUE(Panel(L"c").IsVisible());
  // Only the panel that was visible was told it is hidden; the arrange pass
  // placed the shown ones in their content areas.
  EXPECT_EQ(Panel(L"a").hidden, 1);
  EXPECT_EQ(Panel(L"b").hidden, 0);
  main->SyncPanels();
  EXPECT_EQ(Panel(L"a").hidden, 1);
  ExpectRect(Panel(L"c").Bounds(), 202.5f, 26, 197.5f, 274);
  ExpectRect(main->Chrome()->Bounds(), 0, 0, 400, 300);
  // A panel that leaves the tree stays a child, hidden.
  Show("[c*]");
  EXPECT_EQ(Panel(L"b").Parent(), main.get());
  EXPECT_FALSE(Panel(L"b").IsVisible());
  EXPECT_EQ(Panel(L"b").hidden, 1);
  // A panel its application hid is left where it was arranged last.
  Panel(L"c").SetVisible(false);
  main->Measure({200, 200, 100, 100});
  main->Arrange({0, 0, 200, 100});
  ExpectRect(Panel(L"c").Bounds(), 0, 26, 400, 274);
}

// Cached tab widths last until the theme, the language or the tab text size
// (here through the UI scale) changes; then the next arrange pass measures
// (here: estimates) again.
TEST_F(HostTest, ThemeLanguageOrTextSizeChangesDropTheCachedTabWidths) {
  struct Case {
    std::function<void()> change;
    float estimate;  // of "A", 60 DIPs at the scale in force
  };
  const Case cases[] = {
      {[] { NotifyThemeChanged(); }, 60},
      {[] { NotifyLanguageChanged(); }, 60},
      {[] { SetUiScale(1.5f); }, 90},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Show("[a* b]");
    main->Root()->tabWidths = {100, 100};
    main->Invalidate(kDirtyAll);
    headless.Layout();
    EXPECT_FLOAT_EQ(main->Root()->tabRects.at(1).x, 100);
    cases[i].change();
    main->Invalidate(kDirtyAll);
    headless.Layout();
    EXPECT_FLOAT_EQ(main->Root()->tabRects.at(1).x, cases[i].estimate);
    SetUiScale(1.0f);
  }
}

TEST_F(HostTest, ClosingRecordsThePlaceAndFocusesTheSuccessor) {
  struct Case {
    const char* tree;
    const wchar_t* close;
    const char* after;
    const wchar_t* anchor;
    bool before;
    DockZone zone;
    float ratio;
    const wchar_t* focused;
  };
  const Case cases[] = {
      {"[a b* c]", L"b", "[a c*]", L"c", true, DockZone::Center, 0.5f, L"c"},
      {"[a b c*]", L"c", "[a b*]", L"b", false, DockZone::Center, 0.5f, L"b"},
      {"h0.30([a*] [b*])", L"a", "[b*]", L"b", true, DockZone::Left, 0.3f, L"b"},
      {"v0.70([a*] [b c*])", L"c", "v0.70([a*] [b*])", L"b", false, DockZone::Center, 0.5f, L"b"},
      {"v0.70([a*] h0.50([b*] [c*]))", L"a", "h0.50([b*] [c*])", L"b", true, DockZone::Top, 0.7f, L"b"},
      {"h0.60([a b*] [c*])", L"c", "[a b*]", L"b", false, DockZone::Right, 0.6f, L"b"},
  };
  int layouts = 0;
  manager.onLayoutChanged = [&] { ++layouts; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    Show(c.tree);
    FocusOn(headless, c.close);
    layouts = 0;
    main->ClosePanel(c.close);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(MainTree(), c.after);
    EXPECT_EQ(manager.PlacementAnchor(c.close), c.anchor);
    EXPECT_EQ(manager.placementBefore.at(c.close), c.before);
    EXPECT_EQ(manager.PlacementZone(c.close), c.zone);
    EXPECT_FLOAT_EQ(manager.PlacementRatio(c.close), c.ratio);
    EXPECT_EQ(main->FocusedPanelId(), c.focused);
  }
}

TEST_F(HostTest, ClosingIsRefusedForTheLastPanelAndWhereForbidden) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"b", .title = L"B", .factory = {}, .canClose = false});
  manager.registry = &registry;
  int layouts = 0;
  manager.onLayoutChanged = [&] { ++layouts; };
  for (const char* tree : {"[a*]", "[a b*]"}) {
    Show(tree);
    main->ClosePanel(tree[2] == '*' ? L"a" : L"b");
    main->ClosePanel(L"zz");
    EXPECT_EQ(MainTree(), tree);
  }
  EXPECT_EQ(layouts, 0);
  EXPECT_TRUE(manager.placementAnchors.empty());
}

TEST_F(HostTest, ClosingTheLastPanelOfAFloatingWindowClosesTheWindow) {
  Show("[a*]");
  testing::FakeWindow& window = Float("[f*]");
  window.Host()->ClosePanel(L"f");
  EXPECT_EQ(window.closes, 1);
  EXPECT_EQ(window.Host()->Root(), nullptr);
  EXPECT_EQ(Panel(L"f").hidden, 1);
}

TEST_F(HostTest, FocusingAPanelTellsItAndGivesItTheKeyboard) {
  Show("h0.50([a*] [b*])");
  main->FocusPanel(L"b");
  EXPECT_EQ(Panel(L"b").activated, 1);
  EXPECT_EQ(main->FocusedPanelId(), L"b");
}

// Closing a focused panel whose neighbour holds no panel (an empty group made
// by code) hands the focus to the first shown panel.
TEST_F(HostTest, ClosingAFocusedPanelWithoutANeighbourFocusesTheFirstShownPanel) {
  main->SetRoot(MakeSplitNode(Orientation::Horizontal, 0.5f,
                              MakeSplitNode(Orientation::Horizontal, 0.5f, MakeTabsNode({L"a"}, 0), MakeTabsNode({}, 0)),
                              MakeTabsNode({L"b"}, 0)));
  headless.Layout();
  FocusOn(headless, L"a");
  main->ClosePanel(L"a");
  EXPECT_FALSE(main->ContainsPanel(L"a"));
  EXPECT_EQ(main->FocusedPanelId(), L"b");
}

TEST_F(HostTest, ClosingAPanelOutsideTheMaximizedGroupRestoresFirst) {
  Show("h0.50([a*] [b* c])");
  main->ToggleMaximize(L"a");
  main->ClosePanel(L"c");
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(MainTree(), "h0.50([a*] [b*])");
}

TEST_F(HostTest, AnEmptyIdIsNeverActivatedEvenWhenAPanelHoldsIt) {
  Show("h0.50([a*] [b*])");
  ASSERT_TRUE(main->ToggleMaximize(L"a"));
  manager.panels[L""] = std::make_shared<testing::CountingPanel>(L"", L"");
  main->ActivatePanel(L"", DockHost::TakeFocus::No);
  EXPECT_TRUE(main->IsMaximized());  // the maximized group stays as it is
  manager.panels.erase(L"");
}

TEST_F(HostTest, ReopenedPanelReturnsBesideItsAnchor) {
  Show("h0.30([a*] [b*])");
  main->ClosePanel(L"a");
  int layouts = 0;
  manager.onLayoutChanged = [&] { ++layouts; };
  main->ActivatePanel(L"a", DockHost::TakeFocus::Yes);
  EXPECT_EQ(MainTree(), "h0.30([a*] [b*])");
  EXPECT_EQ(layouts, 1);
  manager.onLayoutChanged = nullptr;
  EXPECT_EQ(main->FocusedPanelId(), L"a");
  // Closed beside b in a group: back as a tab before b.
  Show("[a b* c]");
  main->ClosePanel(L"a");
  main->ActivatePanel(L"a", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "[a* b c]");
}

TEST_F(HostTest, PanelWithoutAnOpenAnchorOpensAtTheRight) {
  Show("v0.40([a*] [b*])");
  main->ActivatePanel(L"c", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50(v0.40([a*] [b*]) [c*])");
  manager.RememberPlacement(L"d", L"q", true, DockZone::Left, 0.2f);
  main->ActivatePanel(L"d", DockHost::TakeFocus::No);
  // An anchor that is not open leaves the side at the right; the remembered
  // ratio still applies.
  EXPECT_EQ(MainTree(), "h0.20(h0.50(v0.40([a*] [b*]) [c*]) [d*])");
  // A remembered ratio of 0 or 1 is no ratio: the new split halves.
  manager.RememberPlacement(L"f", L"q", true, DockZone::Left, 1.0f);
  main->ActivatePanel(L"f", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50(h0.20(h0.50(v0.40([a*] [b*]) [c*]) [d*]) [f*])");
  manager.RememberPlacement(L"g", L"q", true, DockZone::Left, 0.0f);
  main->ActivatePanel(L"g", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50(h0.50(h0.20(h0.50(v0.40([a*] [b*]) [c*]) [d*]) [f*]) [g*])");
  main->SetRoot(nullptr);
  main->ActivatePanel(L"e", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "[e*]");
}

TEST_F(HostTest, ContainmentQueriesKeepToTheTreeAndTheBounds) {
  Show("h0.50([a b*] [c*])");
  const auto loose = Tree("[c*]");
  EXPECT_TRUE(main->ContainsGroup(main->Root()->second.get()));
  EXPECT_FALSE(main->ContainsGroup(loose.get()));
  EXPECT_FALSE(main->ContainsGroup(nullptr));
  // Outside a window screen points are host points; the 400 x 300 host holds
  // its left and top edges, not its right and bottom ones.
  const std::pair<Point, bool> points[] = {
      {{0, 0}, true}, {{399.9f, 299.9f}, true}, {{400, 10}, false}, {{10, 300}, false}, {{-0.1f, 10}, false}};
  for (const auto& [point, inside] : points) {
    EXPECT_EQ(main->ContainsScreenPoint(point), inside) << point.x << ", " << point.y;
  }
}

TEST_F(HostTest, ALayoutChangeAsksForAWholePassAndReportsTheLayoutThenThePanels) {
  Show("[a* b]");
  std::string calls;
  manager.onLayoutChanged = [&] { calls += "layout "; };
  manager.onPanelsChanged = [&] { calls += "panels "; };
  main->ClearDirtyFlags(kDirtyAll);
  main->NotifyLayoutChanged();
  EXPECT_EQ(main->DirtyFlags() & kDirtyAll, kDirtyAll);
  EXPECT_EQ(calls, "layout panels ");
}

TEST_F(HostTest, ActivatingTheActiveTabOnlyRepaints) {
  Show("[a b*]");
  int panels_changed = 0;
  manager.onPanelsChanged = [&] { ++panels_changed; };
  main->ClearDirtyFlags(kDirtyAll);
  main->ActivatePanel(L"b", DockHost::TakeFocus::No);
  EXPECT_EQ(panels_changed, 0);
  EXPECT_EQ(main->DirtyFlags() & kDirtyArrange, 0u);
  main->ActivatePanel(L"a", DockHost::TakeFocus::No);
  EXPECT_EQ(panels_changed, 1);
  EXPECT_EQ(MainTree(), "[a* b]");
  EXPECT_TRUE(Panel(L"a").IsVisible());
  EXPECT_FALSE(Panel(L"b").IsVisible());
  // Tabs without panel elements show and hide nothing, yet the newly active
  // tab is laid out again to be scrolled into view.
  Show("[p1 p2*]");
  main->ClearDirtyFlags(kDirtyAll);
  main->ActivatePanel(L"p1", DockHost::TakeFocus::No);
  EXPECT_NE(main->DirtyFlags() & kDirtyArrange, 0u);
}

TEST_F(HostTest, ActivatingWithoutTheFlagTakesTheFocusOnlyFromItsOwnGroup) {
  Show("h0.50([a b*] [c*])");
  FocusOn(headless, L"b");
  main->ActivatePanel(L"a", DockHost::TakeFocus::No);
  EXPECT_EQ(main->FocusedPanelId(), L"a");
  FocusOn(headless, L"c");
  main->ActivatePanel(L"b", DockHost::TakeFocus::No);
  EXPECT_EQ(main->FocusedPanelId(), L"c");
  // Reopened into the group that has the focus, it takes it as well.
  main->ClosePanel(L"b");
  manager.RememberPlacement(L"b", L"c", true, DockZone::Center, 0.5f);
  main->ActivatePanel(L"b", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50([a*] [b* c])");
  EXPECT_EQ(main->FocusedPanelId(), L"b");
  // Reopened into another group, it leaves the focus where it is.
  FocusOn(headless, L"a");
  main->ClosePanel(L"b");
  main->ActivatePanel(L"b", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50([a*] [b* c])");
  EXPECT_EQ(main->FocusedPanelId(), L"a");
}

TEST_F(HostTest, RememberedCentreOpensAsATabOnlyWhenThePanelJoinsGroups) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"b", .title = L"B", .factory = {}, .opensAsTab = false});
  registry.panels.push_back({.id = L"c", .title = L"C", .factory = {}});
  manager.registry = &registry;
  Show("[a*]");
  manager.RememberPlacement(L"b", L"a", true, DockZone::Center, 0.5f);
  main->ActivatePanel(L"b", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50([a*] [b*])");
  // A remembered place without a zone is a tab beside the anchor too.
  manager.RememberPlacement(L"c", L"a", false, DockZone::None, 0.5f);
  main->ActivatePanel(L"c", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50([a c*] [b*])");
}

TEST_F(HostTest, FloatingPanelComesToTheFrontOnlyWithTheFocusFlag) {
  Show("[a*]");
  testing::FakeWindow& window = Float("[f*]");
  main->ActivatePanel(L"f", DockHost::TakeFocus::No);
  EXPECT_EQ(window.activations, 0);
  main->ActivatePanel(L"f", DockHost::TakeFocus::Yes);
  EXPECT_EQ(window.activations, 1);
  EXPECT_EQ(MainTree(), "[a*]");
  EXPECT_EQ(Describe(window.Host()->Root()), "[f*]");
}

TEST_F(HostTest, UnlistedIdActivatesAndUnknownIdDoesNot) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"a", .title = L"Alpha", .factory = {}});
  manager.registry = &registry;
  Show("[a*]");
  main->ActivatePanel(L"b", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50([a*] [b*])");
  main->ActivatePanel(L"nobody", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.50([a*] [b*])");
}

TEST_F(HostTest, MaximizeShowsOneGroupAndRestoresTheExactTree) {
  Show("h0.35([a b* c] v0.60([d*] [e*]))");
  EXPECT_TRUE(main->ToggleMaximize(L"c"));
  EXPECT_EQ(MainTree(), "[a b c*]");
  EXPECT_TRUE(main->IsMaximized());
  EXPECT_EQ(main->MaximizedPanelId(), L"c");
  EXPECT_TRUE(main->ContainsPanelAnyLayout(L"e"));
  EXPECT_FALSE(main->ContainsPanel(L"e"));
  EXPECT_FALSE(Panel(L"d").IsVisible());
  EXPECT_TRUE(main->ToggleMaximize(L""));
  EXPECT_EQ(MainTree(), "h0.35([a b* c] v0.60([d*] [e*]))");
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(main->MaximizedPanelId(), L"");
  EXPECT_TRUE(Panel(L"d").IsVisible());
  EXPECT_FALSE(main->ToggleMaximize(L"zz"));
  EXPECT_FALSE(main->ToggleMaximize(L""));
  // Activating a panel outside the maximized group restores first.
  main->ToggleMaximize(L"a");
  main->ActivatePanel(L"e", DockHost::TakeFocus::No);
  EXPECT_EQ(MainTree(), "h0.35([a b* c] v0.60([d*] [e*]))");
  main->ToggleMaximize(L"a");
  main->ActivatePanel(L"d", DockHost::TakeFocus::Yes);
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(main->FocusedPanelId(), L"d");
}

TEST_F(HostTest, PanelReopenedWhileMaximizedEndsTheMaximize) {
  Show("h0.50([a*] v0.50([b*] [c*]))");
  main->ClosePanel(L"c");
  main->ToggleMaximize(L"a");
  EXPECT_TRUE(manager.TogglePanel(L"c"));
  // Put back in the full layout, not in the one-group copy that the restore
  // would drop.
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(MainTree(), "h0.50([a*] v0.50([b*] [c*]))");
  EXPECT_TRUE(main->ToggleMaximize(L"c"));
  EXPECT_TRUE(main->ToggleMaximize(L""));
  EXPECT_TRUE(main->ContainsPanel(L"c"));
  EXPECT_TRUE(main->TogglePanel(L"c"));  // the host's toggle is the manager's
  EXPECT_FALSE(main->ContainsPanel(L"c"));
}

TEST_F(HostTest, MaximizingAtAPointOrTheFocusedPanelTakesTheActiveTab) {
  Show("h0.50([a b*] [c*])");
  main->ToggleMaximizeAt({50, 100});
  EXPECT_EQ(MainTree(), "[a b*]");
  EXPECT_EQ(main->MaximizedPanelId(), L"b");
  EXPECT_TRUE(main->ToggleMaximizeFocused());  // while maximized: restores
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_FALSE(main->ToggleMaximizeFocused());  // nothing has the focus
  EXPECT_EQ(MainTree(), "h0.50([a b*] [c*])");
  FocusOn(headless, L"c");
  EXPECT_TRUE(main->ToggleMaximizeFocused());
  EXPECT_EQ(MainTree(), "[c*]");
}

TEST_F(HostTest, FocusHistoryKeepsTheLastSixteenDistinctPanels) {
  Show("[a b c d e f g h i j k l m n o p q r*]");
  main->RememberFocusedPanel();  // nothing has the focus: nothing to keep
  EXPECT_TRUE(main->FocusHistory().empty());
  for (wchar_t c = L'a'; c <= L'r'; ++c) {
    FocusOn(headless, std::wstring(1, c));
    main->RememberFocusedPanel();
    main->RememberFocusedPanel();
  }
  const auto& history = main->FocusHistory();
  ASSERT_EQ(history.size(), 16u);
  EXPECT_EQ(history.front(), L"c");
  EXPECT_EQ(history.back(), L"r");
  // The newest entry is the focused panel and is skipped.
  EXPECT_TRUE(main->RestoreFocusFromHistory());
  EXPECT_EQ(main->FocusedPanelId(), L"q");
  EXPECT_EQ(ActivePanelId(main->Root()), L"q");
  EXPECT_EQ(history.size(), 14u);
}

TEST_F(HostTest, PlayingPanelRepaintsTheChromeOnTenthSecondBoundaries) {
  Show("[a* b]");  // b is a hidden tab: it does not tick
  Panel(L"a").SetPlaying(true);
  std::string repaints;
  for (int frame = 0; frame < 6; ++frame) {
    main->Chrome()->ClearDirtyFlags(kDirtyAll);
    main->Update(0.0625);
    repaints += (main->Chrome()->DirtyFlags() & kDirtyPaint) ? '1' : '0';
  }
  // Busy time 0.0625, 0.125, 0.1875, 0.25, 0.3125, 0.375: tenths 0 1 1 2 3 3.
  EXPECT_EQ(repaints, "010110");
  EXPECT_EQ(Panel(L"a").ticks, 6);
  EXPECT_EQ(Panel(L"b").ticks, 0);
  // A pause forgets the painted tenth but keeps the time: playing again
  // within the same tenth (0.375 + 0.01) repaints once.
  Panel(L"a").SetPlaying(false);
  main->Update(0.0625);
  Panel(L"a").SetPlaying(true);
  main->Chrome()->ClearDirtyFlags(kDirtyAll);
  main->Update(0.01);
  EXPECT_NE(main->Chrome()->DirtyFlags() & kDirtyPaint, 0u);
}

TEST_F(HostTest, NewFloatingHostIsToldToThePanelsNotYetInIt) {
  Show("h0.50([a*] [b*])");
  testing::FakeWindow& window = Float("[c*]");
  // A panel attached to a floating window's host learns its window.
  EXPECT_EQ(Panel(L"c").HostWindow(), &window);
  EXPECT_EQ(Panel(L"c").host_changes, 1);
  Panel(L"b").SetHostWindow(&window);
  main->SetFloatingHost(&window);
  EXPECT_EQ(Panel(L"a").HostWindow(), &window);
  EXPECT_EQ(Panel(L"a").host_changes, 1);
  EXPECT_EQ(Panel(L"b").host_changes, 0);
  main->SetFloatingHost(nullptr);
  EXPECT_EQ(Panel(L"a").HostWindow(), nullptr);
  EXPECT_EQ(Panel(L"a").host_changes, 2);
}

TEST_F(HostTest, OnlyTheMainHostsStepPrunesClosedWindows) {
  Show("[a*]");
  manager.floatingWindows.push_back(std::make_unique<testing::FakeWindow>(manager));
  auto& closed = static_cast<testing::FakeWindow&>(*manager.floatingWindows.back());
  closed.open = false;
  closed.Host()->Update(0.016);
  EXPECT_EQ(manager.floatingWindows.size(), 1u);
  main->Update(0.016);
  EXPECT_TRUE(manager.floatingWindows.empty());
}

TEST_F(HostTest, SetRootLeavesAMaximizeAndKeepsTheFocusedGroup) {
  Show("[a b*]");
  FocusOn(headless, L"b");
  main->ToggleMaximize(L"b");
  int panels_changed = 0;
  manager.onPanelsChanged = [&] { ++panels_changed; };
  main->SetRoot(Tree("h0.50([c*] [d b*])"));
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(main->MaximizedPanelId(), L"");
  EXPECT_EQ(main->FocusedPanelId(), L"b");
  EXPECT_EQ(MainTree(), "h0.50([c*] [d b*])");
  EXPECT_EQ(panels_changed, 1);
  // The focus goes to the shown tab of the group that holds the focused
  // panel, else to the first shown panel.
  main->SetRoot(Tree("h0.50([c*] [b d*])"));
  EXPECT_EQ(main->FocusedPanelId(), L"d");
  main->SetRoot(Tree("v0.50([e*] [a*])"));
  EXPECT_EQ(main->FocusedPanelId(), L"e");
  // A panel drag under way is cancelled.
  manager.overlayFactory = nullptr;
  ASSERT_TRUE(manager.BeginPanelDrag(*main, L"e", {10, 10}));
  main->SetRoot(Tree("[a*]"));
  EXPECT_FALSE(manager.IsDragging());
}

TEST_F(HostTest, OnlyTheMainHostsNewTreeTakesPanelsOutOfFloatingWindows) {
  Show("[a*]");
  testing::FakeWindow& first = Float("[b* c]");
  testing::FakeWindow& second = Float("[d*]");
  second.Host()->SetRoot(Tree("[c* d]"));
  EXPECT_EQ(Describe(first.Host()->Root()), "[b* c]");
  main->SetRoot(Tree("h0.50([a*] [c*])"));
  EXPECT_EQ(Describe(first.Host()->Root()), "[b*]");
}

TEST_F(HostTest, PanelTitlesComeFromTheInstanceTheRegistryOrTheId) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"log", .title = L"Log", .factory = {}, .literalTitle = true});
  manager.registry = &registry;
  EXPECT_EQ(main->PanelTitle(L"a"), L"A");
  EXPECT_EQ(main->PanelTitle(L"log"), L"Log");
  EXPECT_TRUE(main->TitleIsLiteral(L"log"));
  EXPECT_EQ(main->PanelTitle(L"other"), L"other");
  EXPECT_FALSE(main->TitleIsLiteral(L"other"));
}

}  // namespace
}  // namespace vx::ui::dock
