// Every interface an object of the bridge offers answers its basic calls: the
// objects of the gallery and of the dock demo, walked from the application in
// each state a reader meets them (at rest, with a panel floated, docked again
// and its window closed).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/uia/atspi/tree.h"
#include "platform/uia/atspi/watch.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/accessibility_hooks.h"
#include "tools/dock_demo/dock_demo.h"
#include "tools/gallery/gallery.h"

namespace uia::atspi {
namespace {

// What is wrong with one interface of an object: empty when it answers.
using Check = std::function<std::string(AtkObject*)>;

struct InterfaceCheck {
  const char* name;
  bool (*offers)(AtkObject*);
  Check check;
};

bool OffersAction(AtkObject* o) { return ATK_IS_ACTION(o); }
bool OffersValue(AtkObject* o) { return ATK_IS_VALUE(o); }
bool OffersText(AtkObject* o) { return ATK_IS_TEXT(o); }
bool OffersSelection(AtkObject* o) { return ATK_IS_SELECTION(o); }
bool OffersComponent(AtkObject* o) { return ATK_IS_COMPONENT(o); }

// The calls a reader makes first on each interface, and what a refusal looks
// like: no actions or a nameless one, no range, a text whose length and
// content disagree, a selection whose items cannot be had, no extents.
const InterfaceCheck kChecks[] = {
    {"action", OffersAction,
     [](AtkObject* o) -> std::string {
       const gint count = atk_action_get_n_actions(ATK_ACTION(o));
       if (count <= 0) return "offers no action";
       for (gint i = 0; i < count; ++i) {
         const gchar* name = atk_action_get_name(ATK_ACTION(o), i);
         if (!name || !*name) return "action " + std::to_string(i) + " has no name";
       }
       return {};
     }},
    {"value", OffersValue,
     [](AtkObject* o) -> std::string {
       AtkRange* range = atk_value_get_range(ATK_VALUE(o));
       if (!range) return "answers no range";
       const bool ordered = atk_range_get_lower_limit(range) <= atk_range_get_upper_limit(range);
       atk_range_free(range);
       return ordered ? std::string() : "answers an empty range";
     }},
    {"text", OffersText,
     [](AtkObject* o) -> std::string {
       const gint count = atk_text_get_character_count(ATK_TEXT(o));
       gchar* text = atk_text_get_text(ATK_TEXT(o), 0, -1);
       const glong length = text ? g_utf8_strlen(text, -1) : -1;
       g_free(text);
       if (count < 0 || length != count) return "its text and its length disagree";
       if (atk_text_get_caret_offset(ATK_TEXT(o)) < 0) return "answers no caret";
       return {};
     }},
    {"selection", OffersSelection,
     [](AtkObject* o) -> std::string {
       const gint count = atk_selection_get_selection_count(ATK_SELECTION(o));
       for (gint i = 0; i < count; ++i) {
         AtkObject* item = atk_selection_ref_selection(ATK_SELECTION(o), i);
         if (!item) return "selected item " + std::to_string(i) + " cannot be had";
         g_object_unref(item);
       }
       return {};
     }},
    {"component", OffersComponent,
     [](AtkObject* o) -> std::string {
       gint x = 0, y = 0, width = -1, height = -1;
       atk_component_get_extents(ATK_COMPONENT(o), &x, &y, &width, &height, ATK_XY_SCREEN);
       return width < 0 || height < 0 ? "answers no extents" : std::string();
     }},
};

// The interfaces offered by the objects of each role met, as "role:
// interface" (so that a case shows what it met).
using Offered = std::map<std::string, int>;

// Walks the tree from the application and checks every interface of every
// object below it; the findings read "<role> <name>: <interface> <fault>".
std::vector<std::string> Refusals(Tree& tree, Offered* offered) {
  std::vector<std::string> found;
  std::function<void(AtkObject*)> visit = [&](AtkObject* object) {
    for (const InterfaceCheck& check : kChecks) {
      if (!check.offers(object)) continue;
      ++(*offered)[std::string(atk_role_get_name(atk_object_get_role(object))) + ": " + check.name];
      const std::string fault = check.check(object);
      if (!fault.empty())
        found.push_back(std::string(atk_role_get_name(atk_object_get_role(object))) + " " +
                        atk_object_get_name(object) + ": " + check.name + " " + fault);
    }
    for (gint i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(object, i);
      if (!child) continue;
      if (child != tree.Application()) visit(child);
      g_object_unref(child);
    }
  };
  AtkObject* application = tree.Application();
  for (gint i = 0; i < atk_object_get_n_accessible_children(application); ++i) {
    AtkObject* window = atk_object_ref_accessible_child(application, i);
    if (atk_object_get_role(window) != ATK_ROLE_NOTIFICATION) visit(window);
    g_object_unref(window);
  }
  return found;
}

// The objects of the tree below the application, depth first.
std::vector<AtkObject*> Listed(Tree& tree) {
  std::vector<AtkObject*> out;
  std::function<void(AtkObject*)> visit = [&](AtkObject* object) {
    out.push_back(object);
    for (gint i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(object, i);
      if (!child) continue;
      visit(child);
      g_object_unref(child);
    }
  };
  visit(tree.Application());
  return out;
}

// The objects a reader met, as long as they live, and those that went
// without their parent, or a parent above, telling their removal.
struct Alive {
  struct Met {
    std::string what;
    std::vector<AtkObject*> above;  // as met, nearest first
  };
  std::map<AtkObject*, Met> objects;
  std::vector<AtkObject*> removed;  // every child a parent told the removal of
  std::vector<std::string> untold;

  static void Gone(gpointer self, GObject* gone) {
    auto* alive = static_cast<Alive*>(self);
    auto* object = reinterpret_cast<AtkObject*>(gone);
    const Met& met = alive->objects[object];
    bool told = alive->Told(object);
    for (AtkObject* above : met.above) told = told || alive->Told(above);
    if (!told) alive->untold.push_back(met.what);
    alive->objects.erase(object);
  }
  static void Removed(AtkObject*, guint, gpointer child, gpointer self) {
    static_cast<Alive*>(self)->removed.push_back(static_cast<AtkObject*>(child));
  }
  bool Told(AtkObject* object) const { return std::find(removed.begin(), removed.end(), object) != removed.end(); }
  void Watch(const std::vector<AtkObject*>& listed) {
    for (AtkObject* object : listed) {
      if (objects.count(object)) continue;
      Met& met = objects[object];
      met.what = std::string(atk_role_get_name(atk_object_get_role(object))) + " " + atk_object_get_name(object);
      for (AtkObject* at = atk_object_get_parent(object); at; at = atk_object_get_parent(at)) met.above.push_back(at);
      g_object_weak_ref(G_OBJECT(object), &Alive::Gone, this);
      g_signal_connect(object, "children-changed::remove", G_CALLBACK(&Alive::Removed), this);
    }
  }
  // Those met before that live on outside the tree.
  std::vector<std::string> Outside(const std::vector<AtkObject*>& listed) const {
    std::vector<std::string> out;
    for (const auto& [object, met] : objects)
      if (std::find(listed.begin(), listed.end(), object) == listed.end()) out.push_back(met.what);
    return out;
  }
  ~Alive() {
    for (const auto& [object, met] : objects) {
      g_signal_handlers_disconnect_by_data(object, this);
      g_object_weak_unref(G_OBJECT(object), &Alive::Gone, this);
    }
  }
};

class AtspiInterfacesTest : public vx::ui::testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    vx::ui::InstallAutomationProvider();
  }
  void TearDown() override {
    vx::ui::InstallAccessibilityHooks({});
    WindowFixture::TearDown();
  }

  // One frame of the bridge: what the windows' thread read, told to the tree.
  static void Step(FrameWatch& watch, Tree& tree) {
    Tell(tree, watch.Step());
    tree.Sweep();
  }
  static void Show(vx::ui::Window& window) {
    window.ShowAndActivate();
    window.Relayout();
  }
};

// The kinds of control the gallery shows, with the interface each must
// offer (and answer): every other interface one offers is checked as well.
struct ControlKind {
  const char* role;
  const char* interface;
};
const ControlKind kGalleryKinds[] = {
    {"push button", "action"}, {"check box", "action"}, {"radio button", "action"},  {"page tab", "action"},
    {"list item", "action"},   {"tree item", "action"}, {"combo box", "selection"},  {"list", "selection"},
    {"tree", "selection"},     {"page tab list", "selection"}, {"slider", "value"},  {"spin button", "value"},
    {"entry", "text"},         {"text", "text"},        {"label", "component"},      {"progress bar", "component"},
};

TEST_F(AtspiInterfacesTest, EveryInterfaceTheGalleryOffersAnswers) {
  vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
  ASSERT_TRUE(gallery);
  Show(vesk::gallery::WindowOf(*gallery));
  FrameWatch watch;
  Tree tree("Gallery", [&watch] { return watch.Windows(); });
  Step(watch, tree);
  Offered offered;
  EXPECT_EQ(Refusals(tree, &offered), std::vector<std::string>{});
  for (const ControlKind& kind : kGalleryKinds)
    EXPECT_GT(offered[std::string(kind.role) + ": " + kind.interface], 0) << kind.role << " offers no " << kind.interface;
}

constexpr int kSecondOfFrames = 61;

// The dock demo at rest, with a panel floated (and the focus in it), with
// the panel docked again, and with a floated panel's window closed.
TEST_F(AtspiInterfacesTest, EveryInterfaceTheDockDemoOffersAnswersInEachState) {
  vesk::dock_demo::DockDemo demo;
  ASSERT_TRUE(vesk::dock_demo::SetUp(demo, 1000, 700));
  Show(*demo.window);
  vx::ui::dock::DockManager& manager = demo.host->Manager();
  FrameWatch watch;
  // Reads are served again within a frame, as the bridge serves them.
  std::atomic<std::uint64_t> frames{1};
  Tree tree("Dock demo", [&watch] { return watch.Windows(); }, &frames);
  auto frame = [&] {
    frames.fetch_add(1);
    demo.host->Update(0.016);
    for (auto& window : manager.floatingWindows)
      if (window && window->Host()) window->Host()->Update(0.016);
    Step(watch, tree);
  };
  struct State {
    const char* name;
    std::function<void()> enter;
  };
  const State states[] = {
      {"at rest", [] {}},
      {"Registers focused",
       [&] { demo.host->ActivatePanel(vesk::dock_demo::kRegisters, vx::ui::dock::DockHost::TakeFocus::Yes); }},
      {"Registers floated", [&] { ASSERT_TRUE(demo.host->FloatPanel(vesk::dock_demo::kRegisters)); }},
      {"Registers docked again", [&] { ASSERT_TRUE(manager.RedockPanel(vesk::dock_demo::kRegisters)); }},
      {"Console floated", [&] { ASSERT_TRUE(demo.host->FloatPanel(vesk::dock_demo::kConsole)); }},
      {"Console's window closed",
       [&] {
         ASSERT_FALSE(manager.floatingWindows.empty());
         ASSERT_TRUE(manager.CloseWindowPanels(*manager.floatingWindows.back()));
         manager.floatingWindows.back()->Close();
       }},
  };
  Alive alive;
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.enter();
    for (int i = 0; i < 3; ++i) frame();
    Offered offered;
    EXPECT_EQ(Refusals(tree, &offered), std::vector<std::string>{});
    EXPECT_GT(offered["page tab: action"], 0);
    // A second and more on, what left the tree is gone.
    for (int i = 0; i < kSecondOfFrames; ++i) frame();
    const std::vector<AtkObject*> listed = Listed(tree);
    EXPECT_EQ(alive.Outside(listed), std::vector<std::string>{});
    EXPECT_EQ(std::exchange(alive.untold, {}), std::vector<std::string>{});
    alive.Watch(listed);
  }
  manager.floatingWindows.clear();
}

}  // namespace
}  // namespace uia::atspi
