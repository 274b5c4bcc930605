// Floating windows and workspaces: floating a lone floating panel moves its
// window, the main window keeps its last panel, a re-docked panel returns
// beside its old neighbour (or stays floating when the main host refuses
// it), a panel that may not close keeps its window, and workspaces are
// captured and applied, cleaned of unknown panels, with windows that cannot
// be made joining the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/dock/dock_fixture.h"

namespace vx::ui::dock {
namespace {

using testing::Describe;
using testing::FakeWindow;
using testing::Tree;

// A workspace window of the tree, at the default placement, maximizing none.
WorkspaceWindow WorkspaceEntry(const char* tree) {
  WorkspaceWindow entry;
  entry.root = Tree(tree);
  return entry;
}

// How the workspace's window factory answers.
enum class Factory { Fake, Null, Empty, Foreign };

// The workspace fixture with a window factory that makes fake windows and
// records the titles it was asked for.
class FloatingTest : public testing::Workspace {
 protected:
  FloatingTest() { Make(Factory::Fake); }
  void Make(Factory kind) {
    switch (kind) {
      case Factory::Fake:
        manager.windowFactory = [this](DockManager& m, GraphicsDeviceProvider*, std::wstring title,
                                       PanelWindowPlacement placement) -> std::unique_ptr<DockWindowHost> {
          titles.push_back(std::move(title));
          auto window = std::make_unique<FakeWindow>(m);
          window->placement = placement;
          return window;
        };
        break;
      case Factory::Null:
        manager.windowFactory = [](DockManager&, GraphicsDeviceProvider*, std::wstring, PanelWindowPlacement) {
          return std::unique_ptr<DockWindowHost>();
        };
        break;
      case Factory::Empty:
        manager.windowFactory = nullptr;
        break;
      case Factory::Foreign:
        manager.windowFactory = [this](DockManager&, GraphicsDeviceProvider*, std::wstring,
                                       PanelWindowPlacement) -> std::unique_ptr<DockWindowHost> {
          return std::make_unique<FakeWindow>(other);
        };
        break;
    }
  }
  // Lists a..f (capitalised titles), b or the id given unable to close.
  void List(std::wstring_view fixed = L"") {
    for (wchar_t c = L'a'; c <= L'f'; ++c) {
      const std::wstring id(1, c);
      registry.panels.push_back({.id = id, .title = L"Title " + id, .factory = {}, .canClose = id != fixed});
    }
    manager.registry = &registry;
  }
  FakeWindow& Window(std::size_t i) { return static_cast<FakeWindow&>(*manager.floatingWindows.at(i)); }
  std::string WindowTree(std::size_t i) { return Describe(manager.floatingWindows.at(i)->Host()->Root()); }
  // Each window of a workspace as "tree @x,y,w,h max=id".
  static std::vector<std::string> Summary(const std::vector<WorkspaceWindow>& windows) {
    std::vector<std::string> out;
    for (const auto& w : windows) {
      out.push_back(Describe(w.root.get()) + " @" + std::to_string(w.placement.x) + "," +
                    std::to_string(w.placement.y) + "," + std::to_string(w.placement.width) + "," +
                    std::to_string(w.placement.height) + " max=" + Utf16ToUtf8(w.maximizedPanelId) +
                    (w.isMain ? " main" : ""));
    }
    return out;
  }

  PanelRegistry registry;
  DockManager other;
  std::vector<std::wstring> titles;
};

TEST_F(FloatingTest, FloatingTheOnlyPanelOfAFloatingWindowMovesThatWindow) {
  Show("[a* b]");
  FakeWindow& window = Float("[c*]");
  EXPECT_TRUE(manager.DropPanelAsFloat(*window.Host(), L"c", {40, 50, 320, 240}));
  EXPECT_EQ(window.placement.x, 40);
  EXPECT_EQ(window.placement.width, 320);
  EXPECT_EQ(window.activations, 1);
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(WindowTree(0), "[c*]");
}

TEST_F(FloatingTest, FloatingIsRefusedWhereThePanelMustStay) {
  List();
  registry.panels[1].canFloat = false;  // b
  Show("[a* b]");
  EXPECT_FALSE(manager.FloatPanel(*main, L"b", {}));
  EXPECT_FALSE(manager.FloatPanel(*main, L"z", {}));  // not shown here
  Show("[a*]");
  EXPECT_FALSE(manager.FloatPanel(*main, L"a", {}));  // the main window's last panel
  Show("[a* c]");
  Make(Factory::Null);
  EXPECT_FALSE(manager.FloatPanel(*main, L"c", {}));
  EXPECT_EQ(MainTree(), "[a* c]");
  Make(Factory::Foreign);
  EXPECT_FALSE(manager.FloatPanel(*main, L"c", {}));
  EXPECT_EQ(MainTree(), "[a* c]");
  // A refused float leaves a maximized group maximized.
  Make(Factory::Fake);
  Show("h0.50([a*] [b*])");
  main->ToggleMaximize(L"b");
  EXPECT_FALSE(manager.FloatPanel(*main, L"b", {}));
  EXPECT_TRUE(main->IsMaximized());
  EXPECT_TRUE(titles.empty());
  EXPECT_TRUE(manager.floatingWindows.empty());
}

TEST_F(FloatingTest, FloatedPanelDocksBackBesideTheTabItStoodBefore) {
  List();
  Show("h0.50([a b* c] [d*])");
  main->ToggleMaximize(L"d");
  FocusOn(headless, L"b");
  EXPECT_TRUE(manager.FloatPanel(*main, L"b", {10, 20, 300, 200}));
  EXPECT_FALSE(main->IsMaximized());
  EXPECT_EQ(MainTree(), "h0.50([a* c] [d*])");
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(titles, std::vector<std::wstring>{L"Title b"});
  FakeWindow& window = Window(0);
  EXPECT_EQ(WindowTree(0), "[b*]");
  EXPECT_EQ(window.placement.y, 20);
  EXPECT_EQ(window.Host()->FocusedPanelId(), L"b");
  EXPECT_EQ(manager.FindPanel(L"b")->HostWindow(), &window);
  EXPECT_EQ(window.shows, std::vector<DockWindowHost::ShowMode>{DockWindowHost::ShowMode::Activate});
  EXPECT_NE(window.close_handler, nullptr);
  // Floating it again only brings its window forward, where it stands.
  EXPECT_TRUE(manager.FloatPanel(*window.Host(), L"b", {}));
  EXPECT_EQ(window.activations, 1);
  EXPECT_EQ(window.placement.y, 20);

  EXPECT_TRUE(main->RedockPanel(L"b"));
  EXPECT_EQ(MainTree(), "h0.50([a b* c] [d*])");
  EXPECT_EQ(main->FocusedPanelId(), L"b");
  EXPECT_EQ(manager.FindPanel(L"b")->Parent(), main.get());
  EXPECT_FALSE(window.open);
  EXPECT_FALSE(manager.RedockPanel(L"b"));  // no longer floating
}

// A panel with a focusable field inside.
class FieldPanel : public DockablePanel {
 public:
  FieldPanel(std::wstring id, std::wstring title) : DockablePanel(std::move(id), std::move(title)) {
    SetFocusable(true);
    field = std::make_shared<Element>();
    field->SetFocusable(true);
    AddChild(field);
  }
  std::shared_ptr<Element> field;
};

TEST_F(FloatingTest, TheKeyboardFollowsAPanelOutAndBack) {
  List();
  auto b = std::make_shared<FieldPanel>(L"b", L"B");
  manager.panels[L"b"] = b;
  Show("h0.50([a b*] [c*])");
  headless.Focus(b->field.get());
  EXPECT_TRUE(manager.FloatPanel(*main, L"b", {10, 20, 300, 200}));
  FakeWindow& window = Window(0);
  EXPECT_EQ(window.Headless().FocusedElement(), b->field.get());
  EXPECT_TRUE(manager.RedockPanel(L"b"));
  EXPECT_EQ(headless.FocusedElement(), b->field.get());
  // A panel floated or docked back without the focus takes it all the same.
  FocusOn(headless, L"b");
  EXPECT_TRUE(manager.FloatPanel(*main, L"c", {10, 20, 300, 200}));
  EXPECT_EQ(Window(1).Host()->FocusedPanelId(), L"c");
  Float("[d*]");
  EXPECT_TRUE(manager.RedockPanel(L"d"));
  EXPECT_EQ(main->FocusedPanelId(), L"d");
}

TEST_F(FloatingTest, DockingBackRestoresAMaximizedWindowAndShowsWhatStays) {
  List();
  Show("[a*]");
  FakeWindow& window = Float("h0.50([b*] [c d*])");
  window.Host()->ToggleMaximize(L"d");
  EXPECT_TRUE(manager.RedockPanel(L"d"));
  EXPECT_FALSE(window.Host()->IsMaximized());
  EXPECT_EQ(WindowTree(0), "h0.50([b*] [c*])");
  EXPECT_TRUE(Panel(L"c").IsVisible());
  // Without a main host nothing docks back.
  DockHost* const main_host = manager.mainHost;
  manager.mainHost = nullptr;
  EXPECT_FALSE(manager.RedockPanel(L"c"));
  manager.mainHost = main_host;
}

TEST_F(FloatingTest, RedockThatTheMainHostRefusesLeavesThePanelFloating) {
  // No registry and no instance: nothing knows "x1" once it left its window,
  // so the main host does not take it.
  Show("[a*]");
  FakeWindow& window = Float("[x1* c]");
  EXPECT_FALSE(manager.RedockPanel(L"x1"));
  EXPECT_EQ(WindowTree(0), "[x1* c]");
  EXPECT_TRUE(window.open);
  EXPECT_EQ(MainTree(), "[a*]");
}

TEST_F(FloatingTest, AWindowHoldingAPanelThatMayNotCloseStaysOpen) {
  List(L"b");
  Show("[a*]");
  FakeWindow& fixed = Float("[b* c]");
  EXPECT_FALSE(manager.WindowCloseHandler(&fixed)());
  EXPECT_EQ(WindowTree(0), "[b* c]");
  FakeWindow& loose = Float("[c* d]");
  const int hidden_before = Panel(L"c").hidden;
  const int changes_before = Panel(L"c").host_changes;
  int layouts = 0;
  manager.onLayoutChanged = [&] { ++layouts; };
  EXPECT_TRUE(manager.WindowCloseHandler(&loose)());
  EXPECT_EQ(layouts, 1);
  manager.onLayoutChanged = nullptr;
  EXPECT_EQ(Panel(L"c").hidden, hidden_before + 1);
  EXPECT_EQ(Panel(L"c").host_changes, changes_before + 1);
  EXPECT_EQ(Describe(loose.Host()->Root()), "-");
  EXPECT_EQ(Panel(L"c").Parent(), nullptr);
  EXPECT_EQ(Panel(L"c").HostWindow(), nullptr);
  EXPECT_GE(Panel(L"c").hidden, 1);
  EXPECT_NE(manager.FindPanel(L"d"), nullptr);  // the instances stay
  EXPECT_FALSE(manager.WindowCloseHandler(nullptr)());
}

// Entries with no window or no host, as an owner's own factory may leave
// them, are not part of the workspace.
TEST_F(FloatingTest, CapturePassesOverEntriesWithoutAWindowOrAHost) {
  Show("[a*]");
  manager.floatingWindows.push_back(nullptr);
  manager.floatingWindows.push_back(std::make_unique<testing::HostlessWindow>(manager));
  EXPECT_EQ(Summary(manager.CaptureWorkspace()), (std::vector<std::string>{"[a*] @0,0,0,0 max= main"}));
}

TEST_F(FloatingTest, CaptureThenApplyRebuildsTreesPlacementsAndMaximizedPanels) {
  List();
  Show("h0.60([a b*] [c*])");
  main->ToggleMaximize(L"c");
  FakeWindow& one = Float("[d* e]");
  one.placement = {100, 110, 400, 300};
  FakeWindow& two = Float("v0.30([f*] [x9*])");  // x9 is not listed
  two.placement = {-20, 5, 0, 0};
  two.Host()->ToggleMaximize(L"f");
  Float("[x7*]").open = false;  // closed: not part of the workspace
  const std::vector<std::string> captured = Summary(manager.CaptureWorkspace());
  EXPECT_EQ(captured, (std::vector<std::string>{"h0.60([a b*] [c*]) @0,0,0,0 max=c main",
                                                "[d* e] @100,110,400,300 max=",
                                                "v0.30([f*] [x9*]) @-20,5,0,0 max=f"}));
  EXPECT_TRUE(manager.ApplyWorkspace(manager.CaptureWorkspace()));
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Title d", L"Title f"}));
  EXPECT_EQ(Summary(manager.CaptureWorkspace()),
            (std::vector<std::string>{"h0.60([a b*] [c*]) @0,0,0,0 max=c main", "[d* e] @100,110,400,300 max=",
                                      "[f*] @-20,5,0,0 max=f"}));
  EXPECT_EQ(manager.floatingWindows.size(), 2u);
  EXPECT_EQ(Window(1).close_handler != nullptr, true);
  EXPECT_EQ(Window(0).shows, std::vector<DockWindowHost::ShowMode>{DockWindowHost::ShowMode::Inactive});
}

TEST_F(FloatingTest, ApplyCleansTheWorkspaceAndJoinsWindowsThatCannotBeMade) {
  struct Case {
    const char* name;
    Factory factory;
    std::vector<const char*> trees;  // the first is the main window's
    bool result;
    const char* main;
    std::vector<const char*> windows;
  };
  const Case cases[] = {
      {"a later window none of whose panels is listed is dropped", Factory::Fake, {"[a*]", "[y1* y2]", "[c*]"},
       true, "[a*]", {"[c*]"}},
      {"a first window left empty is refused", Factory::Fake, {"[y1*]", "[c*]"}, false, "[e*]", {"[f*]"}},
      {"no windows", Factory::Fake, {}, false, "[e*]", {"[f*]"}},
      {"a window that cannot be made joins on the right", Factory::Null, {"[a* b]", "[c* y1]"}, false,
       "h0.72([a* b] [c*])", {}},
      {"an empty factory", Factory::Empty, {"[a*]", "[c*]", "[d*]"}, false, "h0.72(h0.72([a*] [c*]) [d*])", {}},
      {"a window of another manager", Factory::Foreign, {"[a*]", "[c*]"}, false, "h0.72([a*] [c*])", {}},
  };
  List();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(Factory::Fake);
    Show("[e*]");
    manager.floatingWindows.clear();
    Float("[f*]");
    Make(c.factory);
    std::vector<WorkspaceWindow> workspace;
    for (const char* tree : c.trees) workspace.push_back(WorkspaceEntry(tree));
    EXPECT_EQ(manager.ApplyWorkspace(std::move(workspace)), c.result);
    EXPECT_EQ(MainTree(), c.main);
    std::vector<std::string> windows;
    for (std::size_t i = 0; i < manager.floatingWindows.size(); ++i) windows.push_back(WindowTree(i));
    EXPECT_EQ(windows, std::vector<std::string>(c.windows.begin(), c.windows.end()));
  }
  // Without a registry every id is dropped, so nothing is ever applied.
  manager.registry = nullptr;
  const std::string before = MainTree();
  std::vector<WorkspaceWindow> workspace;
  workspace.push_back(WorkspaceEntry("[a*]"));
  EXPECT_FALSE(manager.ApplyWorkspace(std::move(workspace)));
  EXPECT_EQ(MainTree(), before);
}

TEST_F(FloatingTest, ApplyKeepsTheFocusedPanelFocused) {
  List();
  Show("[a* b]");
  FakeWindow& window = Float("[c*]");
  FocusOn(window.Headless(), L"c");
  std::vector<WorkspaceWindow> workspace;
  workspace.push_back(WorkspaceEntry("[a*]"));
  workspace.push_back(WorkspaceEntry("[b c*]"));
  EXPECT_TRUE(manager.ApplyWorkspace(std::move(workspace)));
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(Window(0).activations, 1);
  EXPECT_EQ(Window(0).Host()->FocusedPanelId(), L"c");
  EXPECT_EQ(Window(0).Headless().FocusedElement(), manager.FindPanel(L"c").get());
}

// A focused element that no longer takes the focus after the apply leaves
// its panel focused instead.
TEST_F(FloatingTest, ApplyFocusesThePanelWhoseFocusedElementRefuses) {
  List();
  auto b = std::make_shared<FieldPanel>(L"b", L"B");
  manager.panels[L"b"] = b;
  Show("h0.50([a*] [b*])");
  headless.Focus(b->field.get());
  ASSERT_EQ(headless.FocusedElement(), b->field.get());
  b->field->SetEnabled(false);
  std::vector<WorkspaceWindow> workspace;
  workspace.push_back(WorkspaceEntry("[a*]"));
  workspace.push_back(WorkspaceEntry("[b*]"));
  EXPECT_TRUE(manager.ApplyWorkspace(std::move(workspace)));
  ASSERT_EQ(manager.floatingWindows.size(), 1u);
  EXPECT_EQ(Window(0).Host()->FocusedPanelId(), L"b");
}

}  // namespace
}  // namespace vx::ui::dock
