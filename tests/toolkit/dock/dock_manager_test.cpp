// The dock manager: defaults without a registry, remembered places and tab
// order, moves within and between hosts (a failed move restores both trees
// and the focus), unregistering, toggling, merging floating panels, the
// active host, and a main host destroyed before its manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/toolkit/dock/dock_fixture.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/json/json_writer.h"

namespace vx::ui::dock {
namespace {

using testing::Describe;
using testing::FakeWindow;
using testing::Tree;
using testing::Workspace;

TEST(DockManagerTest, WithoutARegistryEveryPanelMayDoEverything) {
  DockManager manager;
  // No registry is set, so these capabilities are the fallback a caller gets for an id nobody
  // described: nothing is forbidden.
  const PanelCapabilities caps = manager.PanelCapabilities(L"any");
  EXPECT_TRUE(caps.canMove && caps.canFloat && caps.canClose && caps.opensAsTab);
  EXPECT_EQ(manager.AcquirePanel(L"any"), nullptr);
  EXPECT_TRUE(manager.panels.empty());
  // With nothing remembered for an id, the three placement getters answer an empty anchor, the
  // centre zone and an even split, so a caller can ask without first checking the maps.
  EXPECT_EQ(manager.PlacementAnchor(L"any"), L"");
  EXPECT_EQ(manager.PlacementZone(L"any"), DockZone::Center);
  EXPECT_FLOAT_EQ(manager.PlacementRatio(L"any"), 0.5f);
  EXPECT_FALSE(manager.CancelPanelDrag());
  EXPECT_FALSE(manager.RedockPanel(L"any"));
}

// AcquirePanel looks in manager.panels first and runs the factory only when the id has no panel
// there. A failed attempt returns null and must leave no entry behind, or the map would list an id
// without a panel.
TEST(DockManagerTest, AcquireMakesAPanelOnceFromItsFactory) {
  PanelRegistry registry;
  int made = 0;
  registry.panels.push_back({.id = L"log",
                             .title = L"Log",
                             .factory = [&] {
                               // Counts the factory runs, so that the second AcquirePanel call
                               // below can be shown to reuse the first panel.
                               ++made;
                               return std::make_shared<DockablePanel>(L"log", L"Log");
                             },
                             .literalTitle = true});
  // Two ways for a factory to give nothing: this entry has none to call, the next one has a
  // factory that returns null. Both must end the same way for the caller.
  registry.panels.push_back({.id = L"none", .title = L"None", .factory = {}});
  registry.panels.push_back({.id = L"null", .title = L"Null", .factory = [] { return nullptr; }});
  DockManager manager;
  manager.registry = &registry;
  const auto panel = manager.AcquirePanel(L"log");
  ASSERT_NE(panel, nullptr);
  // The factory does not set this on the panel it makes, so the flag has to come from the registry
  // entry during AcquirePanel.
  EXPECT_TRUE(panel->LiteralTitle());
  EXPECT_EQ(manager.AcquirePanel(L"log"), panel);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(manager.AcquirePanel(L"none"), nullptr);
  EXPECT_EQ(manager.panels.count(L"none"), 0u);
  EXPECT_EQ(manager.AcquirePanel(L"null"), nullptr);
  EXPECT_EQ(manager.panels.count(L"null"), 0u);
}

// A panel that saves a given value, keeps what a restore hands it and counts
// broadcasts.
class StatefulPanel : public DockablePanel {
 public:
  StatefulPanel(const std::wstring& id, JsonNode saved) : DockablePanel(id, id), saved_(std::move(saved)) {}
  JsonNode SaveState() override { return saved_; }
  void RestoreState(const JsonNode& state) override {
    restored = state;
    ++restores;
  }
  void OnNotify() override { ++notified; }
  // Starts as a non-null value, so a null node handed over by a restore can be told from a restore
  // that never came.
  JsonNode restored{true};
  int restores = 0;
  int notified = 0;

 private:
  JsonNode saved_;
};

TEST(DockManagerTest, PanelStatesAreKeyedByIdAndEveryPanelHearsARestore) {
  DockManager manager;
  EXPECT_EQ(ToJsonText(manager.CapturePanelStates(), 0), "{}");
  // The id has letters outside ASCII because the ids are wide strings while the JSON keys are
  // UTF-8: each accented letter must come out as the two bytes C3 A9.
  auto saving = std::make_shared<StatefulPanel>(L"\u00e9t\u00e9", JsonNode(7));
  auto quiet = std::make_shared<StatefulPanel>(L"quiet", JsonNode());
  manager.panels[saving->Id()] = saving;
  manager.panels[quiet->Id()] = quiet;
  manager.panels[L"plain"] = std::make_shared<DockablePanel>(L"plain", L"Plain");  // saves nothing by default
  // An id may be listed without a panel. Capturing, restoring and notifying all walk this map and
  // have to step over such an entry.
  manager.panels[L"gone"] = nullptr;

  const JsonNode states = manager.CapturePanelStates();
  // Only one key is left of four entries: a panel whose saved state is null is not written at all,
  // and the null entry is skipped.
  EXPECT_EQ(ToJsonText(states, 0), "{\"\xC3\xA9t\xC3\xA9\":7}");

  manager.RestorePanelStates(states);
  EXPECT_EQ(ToJsonText(saving->restored, 0), "7");
  // The captured object has no key for this panel, yet RestoreState is still called, with a null
  // node. A panel can therefore drop old state when the layout being restored knows nothing about
  // it.
  EXPECT_TRUE(quiet->restored.IsNull());
  EXPECT_EQ(quiet->restores, 1);
  manager.RestorePanelStates(JsonNode(3));  // no object: every panel hears a null node
  EXPECT_TRUE(saving->restored.IsNull());
  EXPECT_EQ(saving->restores, 2);

  manager.NotifyPanels();
  // One notification for each of the two panels, counted as a sum.
  EXPECT_EQ(saving->notified + quiet->notified, 2);
}

// An anchor must be a panel other than the one being placed. An empty panel id, an empty anchor or
// a panel anchored to itself is refused as a whole, so no map gets a part of the record.
TEST(DockManagerTest, PlacementNeedsTwoDifferentIds) {
  DockManager manager;
  manager.RememberPlacement(L"a", L"", true, DockZone::Left, 0.3f);
  manager.RememberPlacement(L"a", L"a", true, DockZone::Left, 0.3f);
  manager.RememberPlacement(L"", L"b", true, DockZone::Left, 0.3f);
  EXPECT_TRUE(manager.placementAnchors.empty());
  EXPECT_TRUE(manager.placementBefore.empty());
  EXPECT_TRUE(manager.placementZones.empty());
  EXPECT_TRUE(manager.placementRatios.empty());
  EXPECT_TRUE(manager.placementZones.empty());
}

TEST(DockManagerTest, MoveTabToCountsTheGapsBeforeTheMove) {
  // The index names a gap between tabs, counted while the moved tab still stands in the row. In [a
  // b c] gap 0 is before a and gap 3 is after c; b touches gaps 1 and 2, so both leave the order
  // alone and return false.
  struct Case {
    const char* name;
    std::int32_t index;
    bool result;
    const char* after;
  };
  const Case cases[] = {
      {"gap right after itself", 2, false, "[a b* c]"},
      {"gap right before itself", 1, false, "[a b* c]"},
      {"to the front", 0, true, "[b* a c]"},
      {"past the end", 9, true, "[a c b*]"},
      {"negative", -1, false, "[a* b c]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tabs = Tree("[a* b c]");
    // Placeholder measurements, one per tab. They belong to tab positions, so they would describe
    // the wrong tabs if they outlived a change of order.
    tabs->tabWidths = {1, 2, 3};
    tabs->tabRects = {{}, {}, {}};
    tabs->revealActive = false;
    // False means that the order did not change, not that nothing happened: for gaps 1 and 2 the
    // tab still becomes the active one. Index 9 is past the last gap and is taken as the end,
    // while a negative index is refused outright and leaves a active.
    EXPECT_EQ(MoveTabTo(tabs.get(), L"b", c.index), c.result);
    EXPECT_EQ(Describe(tabs.get()), c.after);
    EXPECT_EQ(tabs->tabWidths.empty(), c.result);  // the caches go with a reorder
    EXPECT_EQ(tabs->tabRects.empty(), c.result);
    // Scrolling the active tab into view is requested even when the order stays, because b has
    // just become active. Only the refused negative index leaves the flag alone.
    EXPECT_EQ(tabs->revealActive, c.index >= 0);
  }
  auto split = Tree("h0.50([a*] [b*])");
  EXPECT_FALSE(MoveTabTo(split.get(), L"a", 0));
  split->panels = {L"a", L"b"};  // stray ids on a split do not make it a group
  EXPECT_FALSE(MoveTabTo(split.get(), L"b", 0));
  EXPECT_EQ(split->panels, (std::vector<std::wstring>{L"a", L"b"}));
  // A null node is refused like a split, so the result of a failed lookup can be passed straight
  // in.
  EXPECT_FALSE(MoveTabTo(nullptr, L"a", 0));
}

TEST(DockManagerTest, RestoreTabOrderPutsThePanelBesideItsAnchor) {
  // Both cases anchor x to b. In the first, taking x out leaves a b c, b is at 1, and x goes in at
  // 1. In the second, x goes in one past b, at 2. The active tab is followed by identity: x stays
  // active in the first case and a in the second, although their positions change.
  struct Case {
    const char* tree;
    bool before;
    const char* after;
  };
  const Case cases[] = {
      {"[a b c x*]", true, "[a x* b c]"},
      {"[x a* b c]", false, "[a* b x c]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    DockManager manager;
    manager.RememberPlacement(L"x", L"b", c.before, DockZone::Center, 0.5f);
    auto tabs = Tree(c.tree);
    tabs->tabWidths = {1, 2, 3, 4};
    tabs->revealActive = false;
    manager.RestoreTabOrder(tabs.get(), L"x");
    EXPECT_EQ(Describe(tabs.get()), c.after);
    EXPECT_TRUE(tabs->tabWidths.empty());
    EXPECT_TRUE(tabs->revealActive);
  }
  DockManager manager;
  auto tabs = Tree("[a* x]");
  manager.RestoreTabOrder(tabs.get(), L"x");  // no anchor remembered
  EXPECT_EQ(Describe(tabs.get()), "[a* x]");
  // Here x stands before a, so a move made by mistake would show in the order.
  tabs = Tree("[x a* b]");
  manager.RememberPlacement(L"x", L"c", true, DockZone::Center, 0.5f);
  manager.RestoreTabOrder(tabs.get(), L"x");  // the anchor is not in this group
  EXPECT_EQ(Describe(tabs.get()), "[x a* b]");
  // Written straight into the maps to get a record RememberPlacement would not leave: an anchor
  // with no side. With x taken out, a is at 0, so x lands at 1.
  manager.placementAnchors[L"x"] = L"a";
  manager.placementBefore.erase(L"x");
  manager.RestoreTabOrder(tabs.get(), L"x");  // no before flag: after the anchor
  EXPECT_EQ(Describe(tabs.get()), "[a* x b]");
  tabs = Tree("[a* b]");
  manager.RestoreTabOrder(tabs.get(), L"x");  // the panel itself is not in this group
  EXPECT_EQ(Describe(tabs.get()), "[a* b]");
}

// The neighbour is the next tab if there is one, otherwise the previous one. For a b c that gives
// c as the anchor of b, and b as the anchor of c, which has no tab after it.
TEST(DockManagerTest, RememberTabPlaceNamesTheNeighbourOfAPanelInTheGroup) {
  DockManager manager;
  const auto tabs = Tree("[a* b c]");
  manager.RememberTabPlace(*tabs, L"b");
  EXPECT_EQ(manager.PlacementAnchor(L"b"), L"c");
  manager.RememberTabPlace(*tabs, L"c");
  EXPECT_EQ(manager.PlacementAnchor(L"c"), L"b");
  manager.RememberTabPlace(*tabs, L"x");  // not in the group: nothing to remember
  EXPECT_EQ(manager.PlacementAnchor(L"x"), L"");
  // The temporary tree lives until the end of this statement, long enough for the call that takes
  // a reference into it.
  manager.RememberTabPlace(*Tree("[a*]"), L"a");  // alone: no neighbour
  EXPECT_EQ(manager.PlacementAnchor(L"a"), L"");
}

using ManagerTest = Workspace;

TEST_F(ManagerTest, DockWithinOneHost) {
  // An index of -1 means that no tab position was given. A centre drop then appends to another
  // group, and leaves the order alone when the group is the panel's own. The layouts field is the
  // number of onLayoutChanged calls expected: none when the tree ends as it began, even if the
  // move counts as a success.
  struct Case {
    const char* name;
    const char* tree;
    const wchar_t* id;
    const wchar_t* target;  // a panel of the target group; null for the root
    DockZone zone;
    std::int32_t index;
    bool result;
    const char* after;
    int layouts;
  };
  const Case cases[] = {
      {"to a side of another group", "h0.50([a b*] [c*])", L"a", L"c", DockZone::Bottom, -1, true,
       "h0.50([b*] v0.50([c*] [a*]))", 1},
      {"to the left of the root", "[a b*]", L"b", nullptr, DockZone::Left, -1, true, "h0.50([b*] [a*])", 1},
      {"into another group", "h0.50([a b*] [c*])", L"a", L"c", DockZone::Center, -1, true, "h0.50([b*] [c a*])",
       1},
      {"within its group", "[a* b c]", L"a", L"a", DockZone::Center, 3, true, "[b c a*]", 1},
      {"where it stands", "[a* b c]", L"a", L"a", DockZone::Center, 0, true, "[a* b c]", 0},
      {"into its group without an index", "[a* b c]", L"b", L"b", DockZone::Center, -1, true, "[a b* c]", 0},
      {"to the side it already has", "h0.50([a*] [b*])", L"b", nullptr, DockZone::Right, -1, true,
       "h0.50([a*] [b*])", 0},
      {"beside its own lone group", "h0.50([a*] [b*])", L"a", L"a", DockZone::Right, -1, false,
       "h0.50([a*] [b*])", 0},
      {"zone none", "[a* b]", L"a", L"a", DockZone::None, -1, false, "[a* b]", 0},
      {"a panel it does not hold", "[a* b]", L"z", L"a", DockZone::Center, -1, false, "[a* b]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.tree);
    int layouts = 0;
    manager.onLayoutChanged = [&] { ++layouts; };
    // A null target stands for the whole root, so the panel is docked against the edge of the
    // window and not beside one group.
    DockNode* target = c.target != nullptr ? FindTabsNode(main->Root(), c.target) : nullptr;
    // Building the tree marks the host dirty, so the flags are cleared to make sure the paint flag
    // checked below comes from DockPanelAt.
    main->ClearDirtyFlags(kDirtyAll);
    EXPECT_EQ(manager.DockPanelAt(*main, *main, c.id, target, c.zone, c.index), c.result);
    EXPECT_EQ(MainTree(), c.after);
    EXPECT_EQ(layouts, c.layouts);
    if (c.result) {
      // A drop that changes nothing is still answered with success and focus. A panel that is
      // alone in its group cannot be split off from that same group, so that case returns false.
      EXPECT_EQ(main->FocusedPanelId(), c.id);
      EXPECT_NE(main->DirtyFlags() & kDirtyPaint, 0u);  // repainted even when nothing moved
    }
    // The handler holds a reference to this pass's counter, so it has to go before the pass ends.
    manager.onLayoutChanged = nullptr;
  }
}

TEST_F(ManagerTest, DockAcrossHostsMovesThePanelAndItsFocus) {
  Show("h0.50([a b*] [c*])");
  FakeWindow& window = Float("[d*]");
  // The focus is put on a child of the panel, because the move must bring back that exact element
  // and not merely focus the panel.
  auto field = std::make_shared<Element>();
  field->SetFocusable(true);
  Panel(L"b").AddChild(field);
  headless.Focus(field.get());
  int layouts = 0;
  manager.onLayoutChanged = [&] { ++layouts; };
  // The target is the floating window's only group and the index is 0, so b goes in front of d.
  EXPECT_TRUE(manager.DockPanelAt(*main, *window.Host(), L"b", window.Host()->Root(), DockZone::Center, 0));
  EXPECT_EQ(layouts, 2);  // the source's and the target's
  manager.onLayoutChanged = nullptr;
  EXPECT_TRUE(field->HasFocus());  // the element that had focus, not the panel
  EXPECT_EQ(MainTree(), "h0.50([a*] [c*])");
  EXPECT_EQ(Describe(window.Host()->Root()), "[b* d]");
  // The place is taken from the source group before the panel leaves it. b was the last tab of [a
  // b*], so it is remembered as standing after a.
  EXPECT_EQ(manager.PlacementAnchor(L"b"), L"a");
  EXPECT_FALSE(manager.placementBefore.at(L"b"));
  EXPECT_EQ(manager.PlacementZone(L"b"), DockZone::Center);
  EXPECT_FLOAT_EQ(manager.PlacementRatio(L"b"), 0.5f);
  EXPECT_EQ(window.activations, 1);
  EXPECT_EQ(manager.FindPanel(L"b")->Parent(), window.Host());
  EXPECT_EQ(manager.FindPanel(L"b")->HostWindow(), &window);
  EXPECT_EQ(window.Host()->FocusedPanelId(), L"b");
  // The last panels out of a floating host close its window.
  EXPECT_TRUE(manager.DockPanelAt(*window.Host(), *main, L"d", nullptr, DockZone::Right, -1));
  // d has left, but b is still in this window, so it has to stay open until the next move empties
  // it.
  EXPECT_TRUE(window.open);
  EXPECT_TRUE(manager.DockPanelAt(*window.Host(), *main, L"b", nullptr, DockZone::Top, -1));
  EXPECT_FALSE(window.open);
  EXPECT_EQ(window.closes, 1);
  // Both moves dock against the whole root: d first splits it to the right, then b goes above the
  // result, which is why the first split ends up nested in the second.
  EXPECT_EQ(MainTree(), "v0.50([b*] h0.50(h0.50([a*] [c*]) [d*]))");
  EXPECT_EQ(manager.FindPanel(L"b")->HostWindow(), nullptr);
  // Closing only marks the window; its entry in the list goes here. The window reference may be
  // dangling after this call and is not used again.
  manager.PruneClosedWindows();
  EXPECT_TRUE(manager.floatingWindows.empty());
}

TEST_F(ManagerTest, FailedMoveAcrossHostsRestoresBothTreesAndTheFocus) {
  // The ratio is 0.40 and not the usual 0.50, so a tree rebuilt with a default ratio instead of
  // being restored would be noticed.
  Show("h0.40([a b*] [c*])");
  FakeWindow& window = Float("[d*]");
  FocusOn(headless, L"b");
  // A target node of the source's tree is not in the target's: insertion fails
  // after the removal.
  DockNode* foreign = FindTabsNode(main->Root(), L"c");
  EXPECT_FALSE(manager.DockPanelAt(*main, *window.Host(), L"b", foreign, DockZone::Left, -1));
  EXPECT_EQ(MainTree(), "h0.40([a b*] [c*])");
  EXPECT_EQ(Describe(window.Host()->Root()), "[d*]");
  EXPECT_EQ(main->FocusedPanelId(), L"b");
  // The removal took the panel out of its host, so undoing it has to bring back its visibility and
  // its parent as well as the tree.
  EXPECT_TRUE(manager.FindPanel(L"b")->IsVisible());
  EXPECT_EQ(manager.FindPanel(L"b")->Parent(), main.get());
  // The place recorded before the failed step stays recorded.
  EXPECT_EQ(manager.PlacementAnchor(L"b"), L"a");
}

TEST_F(ManagerTest, DockAcrossHostsIsRefusedWhereThePanelMustStay) {
  PanelRegistry registry;
  // b may not float: a move from the main host into a floating one must be refused, while the
  // opposite direction stays open to it.
  registry.panels.push_back({.id = L"b", .title = L"B", .factory = {}, .canFloat = false});
  manager.registry = &registry;
  Show("[a* b]");
  FakeWindow& window = Float("[d*]");
  EXPECT_FALSE(manager.DockPanelAt(*main, *window.Host(), L"b", nullptr, DockZone::Left, -1));
  // No zone, or a panel the source does not hold: refused before anything
  // is recorded or copied.
  Show("[a* c]");
  // Compares the address of the root and not only its shape: a refusal up front must leave the
  // same nodes in place, without a copy having been swapped in.
  const DockNode* shown = main->Root();
  EXPECT_FALSE(manager.DockPanelAt(*main, *window.Host(), L"a", nullptr, DockZone::None, -1));
  EXPECT_FALSE(manager.DockPanelAt(*main, *window.Host(), L"z", nullptr, DockZone::Left, -1));
  EXPECT_EQ(manager.PlacementAnchor(L"a"), L"");
  EXPECT_EQ(main->Root(), shown);
  Show("[a*]");
  // a is allowed to float but is the main host's last panel, and that one may not leave for a
  // floating window.
  EXPECT_FALSE(manager.DockPanelAt(*main, *window.Host(), L"a", nullptr, DockZone::Left, -1));
  EXPECT_EQ(MainTree(), "[a*]");
  EXPECT_EQ(Describe(window.Host()->Root()), "[d*]");
  // Into the main window it may go.
  FakeWindow& other = Float("[b* e]");
  // Float placed b in this window directly, without asking DockPanelAt. The restriction counts for
  // the target, so going back to the main host is allowed.
  EXPECT_TRUE(manager.DockPanelAt(*other.Host(), *main, L"b", nullptr, DockZone::Left, -1));
  EXPECT_EQ(MainTree(), "h0.50([b*] [a*])");
}

TEST_F(ManagerTest, UnregisterIsRefusedWhileThePanelIsShownAnywhere) {
  Show("[a* b]");
  FakeWindow& window = Float("[c*]");
  window.open = false;  // closed but not yet pruned
  // A chain of two records: e is anchored to d and d to a. Unregistering d must remove both, the
  // one it owns and the one that names it as an anchor.
  manager.RememberPlacement(L"e", L"d", true, DockZone::Left, 0.3f);
  manager.RememberPlacement(L"d", L"a", true, DockZone::Left, 0.3f);
  EXPECT_FALSE(manager.UnregisterPanel(L"a"));
  // The window is closed, but its host still has c in its tree until it is pruned, so c counts as
  // shown.
  EXPECT_FALSE(manager.UnregisterPanel(L"c"));
  manager.panels[L""] = nullptr;  // even an entry under the empty id stays
  EXPECT_FALSE(manager.UnregisterPanel(L""));
  EXPECT_TRUE(manager.panels.contains(L""));
  EXPECT_FALSE(manager.UnregisterPanel(L"nobody"));
  // Takes b out of the tree, which is what lets it be unregistered next.
  Show("[a*]");
  EXPECT_TRUE(manager.UnregisterPanel(L"b"));
  EXPECT_EQ(manager.FindPanel(L"b"), nullptr);
  EXPECT_TRUE(manager.UnregisterPanel(L"d"));
  EXPECT_EQ(manager.PlacementAnchor(L"e"), L"");
  // The record of e named d as its anchor, so it leaves all four maps together with the record of
  // d.
  EXPECT_TRUE(manager.placementAnchors.empty());
  EXPECT_TRUE(manager.placementBefore.empty());
  EXPECT_TRUE(manager.placementZones.empty());
  EXPECT_TRUE(manager.placementRatios.empty());
  // Dropping b from the manager is not enough: a host that kept it as a child would keep the panel
  // alive.
  for (const auto& child : main->Children()) EXPECT_NE(child->Name(), L"b");
}

TEST_F(ManagerTest, AnUnregisteredPanelLeavesTheWindowThatLastShowedIt) {
  FakeWindow& window = Float("[c*]");
  // Held here as any caller still holding the panel would: the manager lets
  // its own reference go.
  const auto held = manager.FindPanel(L"c");
  testing::CountingPanel& c = static_cast<testing::CountingPanel&>(*held);
  ASSERT_EQ(c.HostWindow(), &window);
  ASSERT_EQ(c.Parent(), window.Host());
  // Out of the tree, c may be unregistered, yet it is still tied to the window. The counter is
  // read after this step so that the one further change belongs to UnregisterPanel cutting that
  // tie.
  window.Host()->SetRoot(nullptr);
  const int changes = c.host_changes;
  EXPECT_TRUE(manager.UnregisterPanel(L"c"));
  EXPECT_EQ(c.Parent(), nullptr);
  EXPECT_EQ(c.HostWindow(), nullptr);
  EXPECT_EQ(c.host_changes, changes + 1);
}

TEST_F(ManagerTest, ActivatingAFloatingPanelBringsItsWindowForward) {
  Show("[a*]");
  FakeWindow& closed = Float("[b*]");
  closed.open = false;
  FakeWindow& window = Float("[c* d]");
  // False for a panel in the main host and for one in a closed window: only open floating windows
  // are searched, and a caller learns that it has to look elsewhere.
  EXPECT_FALSE(manager.ActivateFloatingPanel(L"a"));
  EXPECT_FALSE(manager.ActivateFloatingPanel(L"b"));
  EXPECT_TRUE(manager.ActivateFloatingPanel(L"d"));
  EXPECT_EQ(Describe(window.Host()->Root()), "[c d*]");
  EXPECT_EQ(window.Host()->FocusedPanelId(), L"d");
  EXPECT_EQ(window.activations, 1);
  // Selecting the tab, focusing the panel and raising the window add up to a single activation of
  // the panel.
  EXPECT_EQ(Panel(L"d").activated, 1);
  // Already focused: only the window comes forward.
  EXPECT_TRUE(manager.ActivateFloatingPanel(L"d"));
  EXPECT_EQ(Panel(L"d").activated, 1);
  EXPECT_EQ(window.activations, 2);
}

TEST_F(ManagerTest, AMaximizedMainHostStillHoldsThePanelsItHides) {
  Show("h0.50([a*] [b*])");
  FocusOn(headless, L"a");
  ASSERT_TRUE(main->ToggleMaximizeFocused());
  ASSERT_FALSE(ContainsPanel(main->Root(), L"b"));
  // While a group is maximized, Root() holds only that group. Questions about what is open must be
  // put to the full tree that CaptureHostTree returns, or a hidden panel would look closed and
  // could be unregistered.
  EXPECT_TRUE(manager.IsPanelOpen(L"b"));
  EXPECT_FALSE(manager.UnregisterPanel(L"b"));
  EXPECT_EQ(Describe(DockManager::CaptureHostTree(*main).get()), "h0.50([a*] [b*])");
  // A toggle sees the hidden panel as open: refused while it may not close
  // (the group stays maximized), closed once it may.
  PanelRegistry registry;
  registry.panels.push_back({.id = L"b", .title = L"B", .factory = {}, .canClose = false});
  manager.registry = &registry;
  EXPECT_FALSE(manager.TogglePanel(L"b"));
  EXPECT_TRUE(main->IsMaximized());
  manager.registry = nullptr;
  EXPECT_TRUE(manager.TogglePanel(L"b"));
  EXPECT_FALSE(manager.IsPanelOpen(L"b"));
}

TEST_F(ManagerTest, TogglePanelClosesAndReopens) {
  PanelRegistry registry;
  registry.panels.push_back({.id = L"b", .title = L"B", .factory = {}, .canClose = false});
  registry.panels.push_back({.id = L"c", .title = L"C", .factory = {}});
  manager.registry = &registry;
  Show("[a* b c]");
  EXPECT_FALSE(manager.TogglePanel(L"b"));
  EXPECT_EQ(MainTree(), "[a* b c]");
  // c closes as the last tab after b. The next toggle puts it back in the same group at the same
  // place, now active and focused.
  EXPECT_TRUE(manager.TogglePanel(L"c"));
  EXPECT_EQ(MainTree(), "[a* b]");
  EXPECT_TRUE(manager.TogglePanel(L"c"));
  EXPECT_EQ(MainTree(), "[a b c*]");
  EXPECT_EQ(main->FocusedPanelId(), L"c");
  // Open in a floating window: closed there.
  FakeWindow& window = Float("[d e*]");
  EXPECT_TRUE(manager.IsPanelOpen(L"e"));
  EXPECT_TRUE(manager.TogglePanel(L"e"));
  EXPECT_EQ(Describe(window.Host()->Root()), "[d*]");
  EXPECT_FALSE(manager.IsPanelOpen(L"e"));
}

TEST_F(ManagerTest, MergeIntoANullRootPlacesFloatingPanelsByTheirAnchors) {
  Float("[a* b]");
  Float("[c*]");
  FakeWindow& closed = Float("[z*]");
  closed.open = false;
  manager.RememberPlacement(L"b", L"a", false, DockZone::Center, 0.5f);
  manager.RememberPlacement(L"c", L"a", true, DockZone::Center, 0.5f);
  // With no tree to start from, the first floating panel becomes the root. The tree then grows as
  // [a*], [a b*] and [c* a b], each panel placed by its remembered side of a; z is left out
  // because its window is closed.
  std::unique_ptr<DockNode> root;
  manager.MergeFloatingPanels(root);
  EXPECT_EQ(Describe(root.get()), "[c* a b]");
  // The floating windows stay as they were.
  EXPECT_EQ(Describe(manager.floatingWindows[0]->Host()->Root()), "[a* b]");
}

TEST_F(ManagerTest, MergeDocksBesideTheLayoutWithoutAnAnchor) {
  Show("[a*]");
  Float("[b*]");
  // The captured layout of the main host includes the floating panels, while the host's own tree
  // stays without them.
  const auto layout = main->CaptureLayout();
  EXPECT_EQ(Describe(layout.get()), "h0.50([a*] [b*])");
  EXPECT_EQ(MainTree(), "[a*]");
  // A panel the root holds already is not added twice.
  Float("[a* c]");
  auto root = Tree("[a*]");
  manager.MergeFloatingPanels(root);
  // b splits the root first. The second window's a is skipped as already present, and c then
  // splits the whole result, which gives the nested split.
  EXPECT_EQ(Describe(root.get()), "h0.50(h0.50([a*] [b*]) [c*])");
}

TEST_F(ManagerTest, MergeDocksAPanelThatOpensAloneBesideItsAnchor) {
  PanelRegistry registry;
  // b remembers the centre zone, which would make it a tab of c's group. As it must not open as a
  // tab, it is docked to the right of that group instead.
  registry.panels.push_back({.id = L"b", .title = L"B", .factory = {}, .opensAsTab = false});
  manager.registry = &registry;
  Float("[b*]");
  manager.RememberPlacement(L"b", L"c", false, DockZone::Center, 0.5f);
  auto root = Tree("v0.50([a*] [c*])");
  manager.MergeFloatingPanels(root);
  EXPECT_EQ(Describe(root.get()), "v0.50([a*] h0.50([c*] [b*]))");
}

TEST_F(ManagerTest, SetRootOfTheMainHostTakesPanelsFromFloatingWindows) {
  FakeWindow& one = Float("[a b*]");
  Float("[c*]");
  // A panel can be in only one host. b and c are taken out of their windows by giving the main
  // host this tree.
  Show("h0.50([b*] [c*])");
  EXPECT_EQ(Describe(one.Host()->Root()), "[a*]");
  EXPECT_TRUE(Panel(L"a").IsVisible());  // the tab that is left shows
  EXPECT_TRUE(one.open);
  // The emptied window was closed, and pruned with it.
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(manager.floatingWindows[0].get(), &one);
}

TEST_F(ManagerTest, PruningDropsClosedWindowsAndEmptyEntriesOnly) {
  FakeWindow& closed = Float("[a*]");
  closed.open = false;
  FakeWindow& open = Float("[b*]");
  manager.floatingWindows.push_back(nullptr);
  // A null tree names no panels to take away. The call returns without pruning either, so all
  // three entries are still counted.
  manager.RemovePanelsFromFloatingWindows(nullptr);  // no tree: nothing happens
  EXPECT_EQ(manager.floatingWindows.size(), 3u);
  manager.PruneClosedWindows();
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(manager.floatingWindows[0].get(), &open);
}

TEST_F(ManagerTest, APanelLeavingItsGroupRemembersTheNextTab) {
  Show("h0.50([a b* c] [x*])");
  FakeWindow& window = Float("[d*]");
  // b is a middle tab, so the record names the following tab and sets the before flag; a panel at
  // the end is remembered after its previous tab instead.
  ASSERT_TRUE(manager.DockPanelAt(*main, *window.Host(), L"b", nullptr, DockZone::Left, -1));
  EXPECT_EQ(manager.PlacementAnchor(L"b"), L"c");
  EXPECT_TRUE(manager.placementBefore.at(L"b"));
  EXPECT_EQ(window.Host()->FocusedPanelId(), L"b");  // nothing had focus: the panel takes it
}

TEST_F(ManagerTest, ActiveHostPrefersTheForegroundFloatingWindow) {
  Show("[a* b]");
  FakeWindow& older = Float("[c*]");
  FakeWindow& newer = Float("[d*]");
  // No host has had the focus and no window is in front, so there is nothing to choose.
  EXPECT_EQ(manager.ActiveHost(), nullptr);
  FocusOn(older.Headless(), L"c");
  EXPECT_EQ(manager.ActiveHost(), older.Host());
  // The host that took the focus last wins, whether it floats or is the main one.
  FocusOn(newer.Headless(), L"d");
  EXPECT_EQ(manager.ActiveHost(), newer.Host());
  FocusOn(headless, L"a");
  EXPECT_EQ(manager.ActiveHost(), main.get());
  EXPECT_EQ(manager.ActivePanelId(), L"a");
  // A floating window in the foreground goes before the focus history: a in the main host was
  // focused last, yet c is now the active panel.
  older.foreground = true;
  EXPECT_EQ(manager.ActiveHost(), older.Host());
  EXPECT_EQ(manager.ActivePanelId(), L"c");
  // The foreground flag stays set, but a closed window may not be chosen, so the choice falls back
  // to the host focused last.
  older.open = false;
  EXPECT_EQ(manager.ActiveHost(), main.get());
  EXPECT_FALSE(manager.IsActiveHostMaximized());
  EXPECT_TRUE(manager.ToggleMaximizeActive());
  EXPECT_TRUE(manager.IsActiveHostMaximized());
}

TEST_F(ManagerTest, HostAtScreenPointSkipsClosedWindows) {
  Show("[a*]");
  FakeWindow& window = Float("[b*]");
  // Hit testing needs the bounds that a layout pass gives, so each window is laid out before it is
  // asked about.
  window.Headless().Layout();
  using Floating = DockManager::FloatingWindows;
  EXPECT_EQ(manager.HostAtScreenPoint({1010, 10}, Floating::Include), window.Host());
  EXPECT_EQ(manager.HostAtScreenPoint({10, 10}, Floating::Include), main.get());
  // Skipping floating windows leaves only the main host, which does not reach this point.
  EXPECT_EQ(manager.HostAtScreenPoint({1010, 10}, Floating::Skip), nullptr);
  FakeWindow& above = Float("[c*]");  // newer, over the same place
  above.Headless().Layout();
  // Where windows overlap the newest one is hit first; once it is closed, the older one beneath is
  // found again.
  EXPECT_EQ(manager.HostAtScreenPoint({1010, 10}, Floating::Include), above.Host());
  above.open = false;
  EXPECT_EQ(manager.HostAtScreenPoint({1010, 10}, Floating::Include), window.Host());
  window.open = false;
  EXPECT_EQ(manager.HostAtScreenPoint({1010, 10}, Floating::Include), nullptr);
}

TEST_F(ManagerTest, WindowKeysReachTheHandler) {
  KeyEvent key;
  key.virtual_key = 0x70;
  // Without a handler the key is reported as not taken. With one, both arguments are passed on and
  // the handler's answer is returned unchanged.
  EXPECT_FALSE(manager.HandleWindowKey(key, true));
  std::uint32_t seen = 0;
  manager.windowKeyHandler = [&](const KeyEvent& event, bool flag) {
    seen = event.virtual_key;
    return flag;
  };
  EXPECT_TRUE(manager.HandleWindowKey(key, true));
  EXPECT_EQ(seen, 0x70u);
}

TEST(DockHostLifetimeTest, ManagerOutlivesItsMainHost) {
  DockManager manager;
  manager.panels[L"a"] = std::make_shared<DockablePanel>(L"a", L"A");
  auto main = std::make_shared<DockHost>(&manager);
  main->SetRoot(Tree("[a*]"));
  EXPECT_EQ(manager.mainHost, main.get());
  main.reset();
  // mainHost is a plain pointer, so the host has to clear it when it is destroyed; the calls below
  // would otherwise go through a dead host.
  EXPECT_EQ(manager.mainHost, nullptr);
  EXPECT_FALSE(manager.TogglePanel(L"a"));
  EXPECT_EQ(manager.ActiveHost(), nullptr);
  EXPECT_FALSE(manager.IsPanelOpen(L"a"));
  // The next host becomes the main host.
  DockHost next(&manager);
  EXPECT_EQ(manager.mainHost, &next);
}

TEST(DockHostLifetimeTest, OnlyTheFirstHostBecomesMain) {
  // A host made without a manager brings its own and is its main host. The second host shares that
  // manager, finds the place taken and leaves it alone; it must not outlive the owner.
  DockHost owner;
  DockHost second(&owner.Manager());
  EXPECT_EQ(owner.Manager().mainHost, &owner);
  DockHost own;
  EXPECT_EQ(own.Manager().mainHost, &own);
  EXPECT_NE(&own.Manager(), &owner.Manager());
}

}  // namespace
}  // namespace vx::ui::dock
