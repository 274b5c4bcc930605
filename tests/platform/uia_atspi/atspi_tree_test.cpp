// The accessibility bridge's objects without a bus: the table of roles and
// interfaces, and the objects over the real providers of a headless window
// (all on one thread, so every provider call runs in place): tree, actions,
// values, text with its caret and selection, requests from outside that are out of range, and elements
// that leave the tree becoming defunct.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/utf.h"
#include "platform/uia/atspi/bridge.h"
#include "platform/uia/atspi/mapping.h"
#include "platform/uia/atspi/tree.h"
#include "platform/uia/atspi/watch.h"
#include "platform/uia/client.h"
#include "platform/win32/headless.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "tests/toolkit/window/window_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/agent_instructions_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/modal_dialog.h"
#include "toolkit/controls/shortcut_capture_dialog.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/text_dialogs.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/dock/dock_manager.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/window/accessibility/accessibility_provider.h"
#include "toolkit/window/accessibility/automation_adapters.h"
#include "toolkit/window/accessibility_hooks.h"
#include "toolkit/window/window.h"
#include "tools/dock_demo/dock_demo.h"
#include "tools/gallery/gallery.h"

namespace uia::atspi {
namespace {

struct MappingCase {
  int control_type;
  unsigned patterns;
  AtkRole role;
  unsigned interfaces;
};

TEST(AtspiMapping, ControlTypesAndPatternsGiveRolesAndInterfaces) {
  constexpr unsigned kBase = kInterfaceComponent;
  const MappingCase cases[] = {
      {UIA_ButtonControlTypeId, kPatternInvoke, ATK_ROLE_PUSH_BUTTON, kBase | kInterfaceAction},
      {UIA_CheckBoxControlTypeId, kPatternToggle | kPatternInvoke, ATK_ROLE_CHECK_BOX, kBase | kInterfaceAction},
      {UIA_SliderControlTypeId, kPatternRangeValue, ATK_ROLE_SLIDER, kBase | kInterfaceValue},
      {UIA_EditControlTypeId, kPatternValue, ATK_ROLE_ENTRY, kBase | kInterfaceText},
      {UIA_EditControlTypeId, 0, ATK_ROLE_ENTRY, kBase},
      {UIA_DocumentControlTypeId, kPatternValue, ATK_ROLE_DOCUMENT_TEXT, kBase | kInterfaceText},
      // A spinner's value is a number, not text.
      {UIA_SpinnerControlTypeId, kPatternValue | kPatternRangeValue, ATK_ROLE_SPIN_BUTTON, kBase | kInterfaceValue},
      {UIA_ComboBoxControlTypeId, kPatternSelection | kPatternValue | kPatternExpandCollapse, ATK_ROLE_COMBO_BOX,
       kBase | kInterfaceAction | kInterfaceSelection},
      {UIA_ListControlTypeId, kPatternSelection, ATK_ROLE_LIST, kBase | kInterfaceSelection},
      {UIA_ListItemControlTypeId, kPatternInvoke | kPatternSelectionItem, ATK_ROLE_LIST_ITEM, kBase | kInterfaceAction},
      {UIA_TreeItemControlTypeId, kPatternSelectionItem, ATK_ROLE_TREE_ITEM, kBase},
      {UIA_TabItemControlTypeId, kPatternSelectionItem, ATK_ROLE_PAGE_TAB, kBase},
      {UIA_DataItemControlTypeId, 0, ATK_ROLE_TABLE_CELL, kBase},
      {UIA_MenuItemControlTypeId, kPatternInvoke, ATK_ROLE_MENU_ITEM, kBase | kInterfaceAction},
      {UIA_TextControlTypeId, 0, ATK_ROLE_LABEL, kBase},
      {UIA_WindowControlTypeId, 0, ATK_ROLE_FRAME, kBase},
      {UIA_GroupControlTypeId, 0, ATK_ROLE_PANEL, kBase},
      {12345, 0, ATK_ROLE_PANEL, kBase},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.control_type);
    EXPECT_EQ(RoleOfControlType(c.control_type), c.role);
    EXPECT_EQ(InterfacesOf(c.control_type, c.patterns), c.interfaces);
  }
}

TEST(AtspiMapping, ActionsComeInPatternOrder) {
  unsigned patterns[3] = {};
  ASSERT_EQ(ActionsOf(kPatternExpandCollapse | kPatternToggle | kPatternInvoke | kPatternValue, patterns), 3);
  EXPECT_STREQ(ActionName(patterns[0]), "click");
  EXPECT_STREQ(ActionName(patterns[1]), "toggle");
  EXPECT_STREQ(ActionName(patterns[2]), "expand or collapse");
  EXPECT_EQ(ActionsOf(kPatternRangeValue | kPatternSelection, patterns), 0);
}

// What an element shows on the bus from what its provider answers.
TEST(AtspiMapping, RolesNamesAndListingFollowTheWholeAnswer) {
  struct ShownCase {
    const char* what;
    Snapshot snap;
    AtkRole role;
    const char* name;
    bool listed;
  };
  auto make = [](int type, const char* name, auto&& more) {
    Snapshot s;
    s.control_type = type;
    s.name = name;
    s.offscreen = false;
    more(s);
    return s;
  };
  const ShownCase cases[] = {
      {"a window root is a frame named by its title",
       make(UIA_WindowControlTypeId, "Korvane", [](Snapshot& s) { s.is_root = true, s.window_title = "Gallery"; }),
       ATK_ROLE_FRAME, "Gallery", true},
      {"a popup menu's root is a menu named by its opener",
       make(UIA_MenuControlTypeId, "", [](Snapshot& s) { s.is_root = true, s.window_title = "Menu", s.title = "File"; }),
       ATK_ROLE_MENU, "File", true},
      {"an open dialog is named by its title",
       make(UIA_WindowControlTypeId, "Delete the ticket?. Its firmware is lost.",
            [](Snapshot& s) { s.modal = true, s.title = "Delete the ticket?"; }),
       ATK_ROLE_DIALOG, "Delete the ticket?", true},
      {"a closed dialog is not listed",
       make(UIA_WindowControlTypeId, "ConfirmationDialog", [](Snapshot& s) { s.offscreen = true; }), ATK_ROLE_DIALOG,
       "ConfirmationDialog", false},
      {"a text area is a multi-line text", make(UIA_EditControlTypeId, "Notes", [](Snapshot& s) {
         s.multi_line = true, s.patterns = kPatternValue;
       }),
       ATK_ROLE_TEXT, "Notes", true},
      {"a text box is an entry", make(UIA_EditControlTypeId, "Name", [](Snapshot& s) { s.patterns = kPatternValue; }),
       ATK_ROLE_ENTRY, "Name", true},
      {"a window's menu bar is a menu bar, whatever its control type",
       make(UIA_GroupControlTypeId, "Menu bar", [](Snapshot& s) { s.menu_bar = true; }), ATK_ROLE_MENU_BAR,
       "Menu bar", true},
      {"a container there only for layout is a filler",
       make(UIA_GroupControlTypeId, "", [](Snapshot& s) { s.layout_only = true; }), ATK_ROLE_FILLER, "", true},
      {"a named group is a panel", make(UIA_GroupControlTypeId, "Channels", [](Snapshot&) {}), ATK_ROLE_PANEL,
       "Channels", true},
      {"an unnamed element of another type keeps its role",
       make(UIA_ButtonControlTypeId, "", [](Snapshot& s) { s.layout_only = true; }), ATK_ROLE_PUSH_BUTTON, "", true},
      {"a hidden element stays listed", make(UIA_DocumentControlTypeId, "Code editor", [](Snapshot& s) {
         s.offscreen = true;
       }),
       ATK_ROLE_DOCUMENT_TEXT, "Code editor", true},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RoleOf(c.snap), c.role);
    EXPECT_EQ(NameOf(c.snap), c.name);
    EXPECT_EQ(IsListed(c.snap), c.listed);
  }
}

TEST(AtspiMapping, StatesFollowTheWholeAnswer) {
  struct StateCase {
    const char* what;
    Snapshot snap;
    std::vector<AtkStateType> on, off;
  };
  auto make = [](int type, auto&& more) {
    Snapshot s;
    s.control_type = type;
    s.offscreen = false;
    more(s);
    return s;
  };
  const StateCase cases[] = {
      {"a tree item with children, collapsed", make(UIA_TreeItemControlTypeId, [](Snapshot& s) {
         s.selected = 0, s.level = 1, s.item_expand = ExpandCollapseState_Collapsed;
       }),
       {ATK_STATE_EXPANDABLE, ATK_STATE_SELECTABLE}, {ATK_STATE_EXPANDED, ATK_STATE_SELECTED}},
      {"a tree item without children", make(UIA_TreeItemControlTypeId, [](Snapshot& s) {
         s.item_expand = ExpandCollapseState_LeafNode;
       }),
       {}, {ATK_STATE_EXPANDABLE, ATK_STATE_EXPANDED}},
      {"a submenu opener whose submenu is open", make(UIA_MenuItemControlTypeId, [](Snapshot& s) {
         s.item_expand = ExpandCollapseState_Expanded;
       }),
       {ATK_STATE_EXPANDABLE, ATK_STATE_EXPANDED}, {}},
      {"a selected segment is a checked radio button", make(UIA_RadioButtonControlTypeId, [](Snapshot& s) {
         s.selected = 1;
       }),
       {ATK_STATE_CHECKABLE, ATK_STATE_CHECKED}, {}},
      {"an open dialog is modal", make(UIA_WindowControlTypeId, [](Snapshot& s) { s.modal = true; }),
       {ATK_STATE_MODAL, ATK_STATE_SHOWING}, {}},
      {"a hidden editor is not showing", make(UIA_DocumentControlTypeId, [](Snapshot& s) {
         s.offscreen = true, s.patterns = kPatternValue, s.read_only = false, s.multi_line = true;
       }),
       {ATK_STATE_EDITABLE, ATK_STATE_MULTI_LINE}, {ATK_STATE_SHOWING, ATK_STATE_VISIBLE}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    AtkStateSet* set = atk_state_set_new();
    AddStates(set, c.snap);
    for (AtkStateType state : c.on) EXPECT_TRUE(atk_state_set_contains_state(set, state)) << state;
    for (AtkStateType state : c.off) EXPECT_FALSE(atk_state_set_contains_state(set, state)) << state;
    g_object_unref(set);
  }
}

// A headless window with a panel of a button, a slider and a text box, and
// the tree of objects the bridge would hand out for it.
class AtspiTreeTest : public vx::ui::testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    vx::ui::InstallAutomationProvider();
    panel = std::make_shared<vx::ui::StackPanel>(vx::ui::Orientation::Vertical);
    button = std::make_shared<vx::ui::Button>(L"Go");
    button->ClickCallback = [this] { ++clicks; };
    slider = std::make_shared<vx::ui::Slider>();
    slider->Maximum = 10;
    text_box = std::make_shared<vx::ui::TextBox>();
    text_box->SetText(L"h\u00e9llo\nworld");
    panel->AddChild(button);
    panel->AddChild(slider);
    panel->AddChild(text_box);
    window = std::make_unique<vx::ui::Window>();
    ASSERT_TRUE(window->CreateWithDefaults(L"Tree", 400, 300));
    window->SetContent(panel);
    tree = std::make_unique<Tree>("Test application", [this] {
      std::vector<WindowRoot> roots;
      if (!window) return roots;
      WindowRoot root;
      root.hwnd = window->NativeHandle();
      Client client;
      if (client.Connect(window->NativeHandle(), &root.node) == S_OK &&
          ReadRuntimeId(root.node, &root.runtime_id) == S_OK)
        roots.push_back(std::move(root));
      return roots;
    });
  }
  void TearDown() override {
    tree.reset();
    window.reset();
    vx::ui::InstallAccessibilityHooks({});
    WindowFixture::TearDown();
  }

  // The first object below `from` (depth first) with the role.
  static AtkObject* FindRole(AtkObject* from, AtkRole role) {
    if (atk_object_get_role(from) == role) return from;
    for (gint i = 0; i < atk_object_get_n_accessible_children(from); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(from, i);
      AtkObject* found = child ? FindRole(child, role) : nullptr;
      if (child) g_object_unref(child);
      if (found) return found;
    }
    return nullptr;
  }

  std::unique_ptr<vx::ui::Window> window;
  std::shared_ptr<vx::ui::StackPanel> panel;
  std::shared_ptr<vx::ui::Button> button;
  std::shared_ptr<vx::ui::Slider> slider;
  std::shared_ptr<vx::ui::TextBox> text_box;
  int clicks = 0;
  std::unique_ptr<Tree> tree;
};

TEST_F(AtspiTreeTest, TheApplicationListsTheWindowAndItsElementsWithTheirAnswers) {
  AtkObject* application = tree->Application();
  EXPECT_STREQ(atk_object_get_name(application), "Test application");
  EXPECT_EQ(atk_object_get_role(application), ATK_ROLE_APPLICATION);
  ASSERT_EQ(atk_object_get_n_accessible_children(application), 2);  // the window and the announcer
  AtkObject* frame = atk_object_ref_accessible_child(application, 0);
  EXPECT_EQ(atk_object_get_role(frame), ATK_ROLE_FRAME);
  EXPECT_EQ(atk_object_get_parent(frame), application);
  g_object_unref(frame);

  AtkObject* go = FindRole(application, ATK_ROLE_PUSH_BUTTON);
  ASSERT_NE(go, nullptr);
  EXPECT_STREQ(atk_object_get_name(go), "Go");
  AtkStateSet* states = atk_object_ref_state_set(go);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_ENABLED));
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE));
  EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
  g_object_unref(states);
  EXPECT_EQ(atk_object_get_index_in_parent(go), 0);
  ASSERT_TRUE(ATK_IS_ACTION(go));
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(go), 0), "click");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(go), 0));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(go), 1));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(go), -1));
  EXPECT_EQ(clicks, 1);

  AtkObject* level = FindRole(application, ATK_ROLE_SLIDER);
  ASSERT_TRUE(level && ATK_IS_VALUE(level));
  atk_value_set_value(ATK_VALUE(level), 4);
  EXPECT_FLOAT_EQ(slider->Value, 4);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) atk_value_set_value(ATK_VALUE(level), bad);
  EXPECT_FLOAT_EQ(slider->Value, 4);
  AtkRange* range = atk_value_get_range(ATK_VALUE(level));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(atk_range_get_upper_limit(range), 10);
  atk_range_free(range);
}

TEST_F(AtspiTreeTest, TextAnswersInCharactersAndOutOfRangeRequestsAnswerNothing) {
  AtkObject* entry = FindRole(tree->Application(), ATK_ROLE_ENTRY);
  ASSERT_TRUE(entry && ATK_IS_TEXT(entry));
  AtkText* text = ATK_TEXT(entry);
  EXPECT_EQ(atk_text_get_character_count(text), 11);
  struct Span {
    gint start, end;
    const char* expected;  // null: ATK itself turns the request away
  };
  const Span spans[] = {{0, -1, "h\u00e9llo\nworld"}, {1, 3, "\u00e9l"}, {6, 99, "world"}, {12, 14, ""},
                        {-1, 3, nullptr},           {5, 2, nullptr}};
  for (const Span& span : spans) {
    gchar* got = atk_text_get_text(text, span.start, span.end);
    EXPECT_STREQ(got, span.expected) << span.start << ".." << span.end;
    g_free(got);
  }
  EXPECT_EQ(atk_text_get_character_at_offset(text, 1), gunichar{0xE9});
  EXPECT_EQ(atk_text_get_character_at_offset(text, 11), gunichar{0});
  gint start = 0, end = 0;
  gchar* line = atk_text_get_string_at_offset(text, 8, ATK_TEXT_GRANULARITY_LINE, &start, &end);
  EXPECT_STREQ(line, "world");
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 11);
  g_free(line);
  // Refused with an empty answer, never a null one: the bus adaptor would
  // look for an older interface on a null answer and end the program.
  gchar* outside = atk_text_get_string_at_offset(text, 40, ATK_TEXT_GRANULARITY_LINE, &start, &end);
  EXPECT_STREQ(outside, "");
  EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));
  g_free(outside);

  text_box->SetSelection(/*anchor=*/3, /*cursor=*/1);
  EXPECT_EQ(atk_text_get_caret_offset(text), 1);
  ASSERT_EQ(atk_text_get_n_selections(text), 1);
  gchar* selected = atk_text_get_selection(text, 0, &start, &end);
  EXPECT_STREQ(selected, "\u00e9l");
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  g_free(selected);
  EXPECT_EQ(atk_text_get_selection(text, 1, &start, &end), nullptr);
}

// Records the children-changed signals of one object: "+index name" and
// "-index name".
struct ChildSignals {
  std::vector<std::string> seen;
  static void Note(AtkObject*, guint index, gpointer child, gpointer self, const char* sign) {
    const char* name = child ? atk_object_get_name(ATK_OBJECT(child)) : "(none)";
    static_cast<ChildSignals*>(self)->seen.push_back(sign + std::to_string(index) + " " + (name ? name : ""));
  }
  void Follow(AtkObject* parent) {
    g_signal_connect(parent, "children-changed::add", G_CALLBACK(+[](AtkObject* o, guint i, gpointer c, gpointer s) {
                       Note(o, i, c, s, "+");
                     }),
                     this);
    g_signal_connect(parent, "children-changed::remove",
                     G_CALLBACK(+[](AtkObject* o, guint i, gpointer c, gpointer s) { Note(o, i, c, s, "-"); }), this);
  }
};

// The unit at an offset of "Go on, now. Yes!\nNext" for each granularity
// and boundary; the words are the toolkit's word stops.
TEST_F(AtspiTreeTest, TextUnitsAndBoundariesFollowTheToolkitsWordsAndTheLines) {
  const std::u32string text = U"Go on, now. Yes!\nNext";
  struct UnitCase {
    int offset;
    int unit;  // a granularity, or 10 + a boundary
    int start, end;
  };
  const UnitCase cases[] = {
      {3, ATK_TEXT_GRANULARITY_CHAR, 3, 4},
      {3, ATK_TEXT_GRANULARITY_WORD, 3, 5},        // "on": a word
      {5, ATK_TEXT_GRANULARITY_WORD, 5, 7},        // ", ": the comma and its blank
      {16, ATK_TEXT_GRANULARITY_WORD, 16, 17},     // a line break is a unit of its own
      {8, ATK_TEXT_GRANULARITY_SENTENCE, 0, 12},   // "Go on, now. "
      {13, ATK_TEXT_GRANULARITY_SENTENCE, 12, 17}, // "Yes!\n"
      {20, ATK_TEXT_GRANULARITY_LINE, 17, 21},
      {4, ATK_TEXT_GRANULARITY_PARAGRAPH, 0, 17},
      {21, ATK_TEXT_GRANULARITY_LINE, 17, 21},     // the end belongs to the last line
      {3, 10 + ATK_TEXT_BOUNDARY_CHAR, 3, 4},
      {3, 10 + ATK_TEXT_BOUNDARY_WORD_START, 3, 5},
      {3, 10 + ATK_TEXT_BOUNDARY_WORD_END, 2, 5},  // " on": from the end of "Go" to the end of "on"
      {13, 10 + ATK_TEXT_BOUNDARY_SENTENCE_START, 12, 17},
      {3, 10 + ATK_TEXT_BOUNDARY_LINE_START, 0, 17},
      {18, 10 + ATK_TEXT_BOUNDARY_LINE_END, 16, 21},  // from the line break before to the end
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " unit " + std::to_string(c.unit));
    int start = -1, end = -1;
    const bool found = c.unit >= 10
                           ? TextBoundaryAt(text, c.offset, static_cast<AtkTextBoundary>(c.unit - 10), &start, &end)
                           : TextUnitAt(text, c.offset, static_cast<AtkTextGranularity>(c.unit), &start, &end);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::pair(start, end), std::pair(c.start, c.end));
  }
  int start = 0, end = 0;
  for (int unit : {5, 99, -1}) EXPECT_FALSE(TextUnitAt(text, 3, static_cast<AtkTextGranularity>(unit), &start, &end));
  EXPECT_FALSE(TextBoundaryAt(text, 3, static_cast<AtkTextBoundary>(7), &start, &end));
  EXPECT_FALSE(TextUnitAt(text, 22, ATK_TEXT_GRANULARITY_CHAR, &start, &end));
  EXPECT_FALSE(TextUnitAt(text, -1, ATK_TEXT_GRANULARITY_CHAR, &start, &end));
}

TEST_F(AtspiTreeTest, TextExtentsAreTheCharactersRectanglesClampedToTheText) {
  window->ShowAndActivate();
  window->PaintNow(nullptr, nullptr, nullptr);
  AtkObject* entry = FindRole(tree->Application(), ATK_ROLE_ENTRY);
  ASSERT_TRUE(entry && ATK_IS_TEXT(entry));
  AtkText* text = ATK_TEXT(entry);
  gint bx = 0, by = 0, bw = 0, bh = 0;
  atk_component_get_extents(ATK_COMPONENT(entry), &bx, &by, &bw, &bh, ATK_XY_SCREEN);
  gint x0 = 0, y0 = 0, w0 = 0, h0 = 0, x1 = 0, y1 = 0, w1 = 0, h1 = 0;
  atk_text_get_character_extents(text, 0, &x0, &y0, &w0, &h0, ATK_XY_SCREEN);
  atk_text_get_character_extents(text, 1, &x1, &y1, &w1, &h1, ATK_XY_SCREEN);
  EXPECT_GT(w0, 0);
  EXPECT_GT(h0, 0);
  EXPECT_GT(x1, x0);  // the second character stands right of the first
  EXPECT_GE(x0, bx);
  EXPECT_LE(x1 + w1, bx + bw);
  // Window coordinates are the same rectangle less the window's origin.
  gint wx = 0, wy = 0, ww = 0, wh = 0;
  atk_text_get_character_extents(text, 1, &wx, &wy, &ww, &wh, ATK_XY_WINDOW);
  gint fx = 0, fy = 0;
  atk_component_get_extents(ATK_COMPONENT(atk_object_ref_accessible_child(tree->Application(), 0)), &fx, &fy, nullptr,
                            nullptr, ATK_XY_SCREEN);
  EXPECT_EQ(std::pair(wx + fx, wy + fy), std::pair(x1, y1));
  // A range far past the end is the whole text's rectangle, as is -1..huge.
  AtkTextRectangle whole{}, huge{};
  atk_text_get_range_extents(text, 0, 11, ATK_XY_SCREEN, &whole);
  atk_text_get_range_extents(text, 0, std::numeric_limits<gint>::max(), ATK_XY_SCREEN, &huge);
  EXPECT_EQ(std::tuple(huge.x, huge.y, huge.width, huge.height),
            std::tuple(whole.x, whole.y, whole.width, whole.height));
  EXPECT_GT(whole.width, w0);
}

TEST_F(AtspiTreeTest, AnElementThatLeavesTheTreeBecomesDefunctAndItsParentReportsTheRemoval) {
  AtkObject* go = FindRole(tree->Application(), ATK_ROLE_PUSH_BUTTON);
  ASSERT_NE(go, nullptr);
  AtkObject* parent = atk_object_get_parent(go);
  ASSERT_NE(parent, nullptr);
  ChildSignals signals;
  signals.Follow(parent);
  panel->RemoveChild(button.get());
  button.reset();

  // The first call through the gone provider answers the bus's defunct state.
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(go), 0));
  EXPECT_TRUE(Tree::IsDefunct(go));
  AtkStateSet* states = atk_object_ref_state_set(go);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
  EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_ENABLED));
  g_object_unref(states);
  EXPECT_STREQ(atk_object_get_name(go), "");
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(go)), 0);
  EXPECT_EQ(atk_object_get_n_accessible_children(go), 0);
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(go), &x, &y, &width, &height, ATK_XY_SCREEN);
  EXPECT_EQ(width, -1);

  // The parent's children, read again, tell the removal at the button's place.
  EXPECT_EQ(atk_object_get_n_accessible_children(parent), 2);
  EXPECT_EQ(signals.seen, std::vector<std::string>{"-0 "});
  EXPECT_EQ(clicks, 0);
}

TEST_F(AtspiTreeTest, ChildrenReadAgainTellEachAdditionAndRemovalAtItsPlace) {
  AtkObject* go = FindRole(tree->Application(), ATK_ROLE_PUSH_BUTTON);
  ASSERT_NE(go, nullptr);
  AtkObject* parent = atk_object_get_parent(go);
  ChildSignals signals;
  signals.Follow(parent);
  EXPECT_EQ(atk_object_get_n_accessible_children(parent), 3);  // nothing changed: nothing told
  EXPECT_TRUE(signals.seen.empty());

  auto more = std::make_shared<vx::ui::Button>(L"More");
  panel->AddChild(more);
  panel->RemoveChild(slider.get());
  button->SetText(L"Stop");
  ASSERT_EQ(atk_object_get_n_accessible_children(parent), 3);
  EXPECT_EQ(signals.seen, (std::vector<std::string>{"-1 ", "+2 More"}));
  // Names are read when asked; indices follow the new list.
  EXPECT_STREQ(atk_object_get_name(go), "Stop");
  AtkObject* last = atk_object_ref_accessible_child(parent, 2);
  EXPECT_EQ(atk_object_get_index_in_parent(last), 2);
  EXPECT_EQ(atk_object_get_index_in_parent(go), 0);
  g_object_unref(last);
}

TEST_F(AtspiTreeTest, AClosedWindowLeavesTheApplicationAndItsObjectsDefunct) {
  AtkObject* go = FindRole(tree->Application(), ATK_ROLE_PUSH_BUTTON);
  ASSERT_NE(go, nullptr);
  window.reset();
  tree->WindowsChanged();
  EXPECT_FALSE(atk_object_get_name(go) && *atk_object_get_name(go));
  EXPECT_TRUE(Tree::IsDefunct(go));
  EXPECT_EQ(atk_object_get_n_accessible_children(tree->Application()), 1);  // the announcer
}

// Counts the emissions of one signal.
void CountAtspiSignal(AtkObject* object, const char* signal, int* count) {
  g_signal_connect_swapped(object, signal, G_CALLBACK(+[](int* n) { ++*n; }), count);
}

bool HasState(AtkObject* object, AtkStateType state) {
  AtkStateSet* set = atk_object_ref_state_set(object);
  bool has = atk_state_set_contains_state(set, state);
  g_object_unref(set);
  return has;
}

TEST_F(AtspiTreeTest, TheWindowWithTheKeyboardIsActiveAndItsChangesAreSignalled) {
  FrameWatch watch;
  window->ShowAndActivate();
  FrameWatch::Changes changes = watch.Step();
  ASSERT_TRUE(changes.active_changed);
  ASSERT_EQ(changes.active, window->NativeHandle());
  AtkObject* frame = atk_object_ref_accessible_child(tree->Application(), 0);
  ASSERT_TRUE(ATK_IS_WINDOW(frame));
  EXPECT_EQ(atk_object_get_role(frame), ATK_ROLE_FRAME);
  int activated = 0, deactivated = 0;
  CountAtspiSignal(frame, "activate", &activated);
  CountAtspiSignal(frame, "deactivate", &deactivated);
  EXPECT_FALSE(HasState(frame, ATK_STATE_ACTIVE));
  tree->SetActiveWindow(changes.active);
  EXPECT_TRUE(HasState(frame, ATK_STATE_ACTIVE));
  EXPECT_EQ(activated, 1);
  tree->SetActiveWindow(changes.active);  // no change, no signal
  EXPECT_EQ(activated, 1);
  tree->SetActiveWindow(nullptr);
  EXPECT_FALSE(HasState(frame, ATK_STATE_ACTIVE));
  EXPECT_EQ(deactivated, 1);
  g_object_unref(frame);
}

// What one object was told: "focused+", "text-insert 5 !", "caret 6" ...
struct Told {
  std::vector<std::string> seen;
  void Follow(AtkObject* object) {
    g_signal_connect(object, "state-change", G_CALLBACK(+[](AtkObject*, const char* name, gboolean on, Told* self) {
                       self->seen.push_back(std::string(name) + (on ? "+" : "-"));
                     }),
                     this);
    g_signal_connect(object, "notify::accessible-value",
                     G_CALLBACK(+[](AtkObject*, GParamSpec*, Told* self) { self->seen.push_back("value"); }), this);
    g_signal_connect(object, "notify::accessible-name",
                     G_CALLBACK(+[](AtkObject*, GParamSpec*, Told* self) { self->seen.push_back("name"); }), this);
    if (!ATK_IS_TEXT(object)) return;
    g_signal_connect(object, "text-insert",
                     G_CALLBACK(+[](AtkObject*, gint at, gint, const char* text, Told* self) {
                       self->seen.push_back("insert " + std::to_string(at) + " " + text);
                     }),
                     this);
    g_signal_connect(object, "text-remove",
                     G_CALLBACK(+[](AtkObject*, gint at, gint, const char* text, Told* self) {
                       self->seen.push_back("remove " + std::to_string(at) + " " + text);
                     }),
                     this);
    g_signal_connect(object, "text-caret-moved", G_CALLBACK(+[](AtkObject*, gint at, Told* self) {
                       self->seen.push_back("caret " + std::to_string(at));
                     }),
                     this);
  }
};

TEST_F(AtspiTreeTest, TheFrameWatchReportsFocusMovesAndTextChangesOnlyWhenTheyHappen) {
  FrameWatch watch;
  window->ShowAndActivate();
  window->SetFocusedElement(button.get());
  FrameWatch::Changes changes = watch.Step();
  ASSERT_TRUE(changes.focus_changed);
  tree->SetActiveWindow(changes.active);
  tree->Focus(changes.focus);
  AtkObject* go = tree->Focused();
  ASSERT_NE(go, nullptr);
  EXPECT_STREQ(atk_object_get_name(go), "Go");
  EXPECT_TRUE(HasState(go, ATK_STATE_FOCUSED));
  EXPECT_FALSE(watch.Step().Any());  // nothing changed

  AtkObject* entry = FindRole(tree->Application(), ATK_ROLE_ENTRY);
  ASSERT_NE(entry, nullptr);
  Told go_told, entry_told;
  go_told.Follow(go);
  entry_told.Follow(entry);
  window->SetFocusedElement(text_box.get());
  changes = watch.Step();
  ASSERT_TRUE(changes.focus_changed);
  tree->Focus(changes.focus);
  EXPECT_EQ(tree->Focused(), entry);
  // The button is followed no more: readers drop what they kept of it.
  EXPECT_EQ(go_told.seen, (std::vector<std::string>{"transient+", "focused-"}));
  EXPECT_EQ(entry_told.seen, std::vector<std::string>{"focused+"});
  EXPECT_FALSE(HasState(go, ATK_STATE_FOCUSED));

  // Typing: the text and the caret are told as they change, in characters.
  entry_told.seen.clear();
  text_box->SetSelection(5, 5);
  text_box->ReplaceText(5, 0, L"!");
  text_box->SetSelection(6, 6);
  changes = watch.Step();
  ASSERT_TRUE(changes.focus_changed);
  tree->Focus(changes.focus);
  EXPECT_EQ(entry_told.seen, (std::vector<std::string>{"insert 5 !", "caret 6"}));
  entry_told.seen.clear();
  text_box->ReplaceText(0, 2, L"");
  text_box->SetSelection(0, 0);
  tree->Focus(watch.Step().focus);
  EXPECT_EQ(entry_told.seen, (std::vector<std::string>{"remove 0 h\u00e9", "caret 0"}));
  EXPECT_FALSE(watch.Step().Any());
}

// An element of its own kind that stops answering a value, and with it the
// text interface: the focus's object is replaced by one that offers no text,
// rather than one that offers it and then refuses every call.
class ChangingField final : public vx::ui::Element, public vx::ui::AccessibleControl {
 public:
  ChangingField() { SetFocusable(true); }
  int AutomationRole() const override { return vx::ui::kRoleEdit; }
  std::optional<std::wstring> AutomationValue() const override { return value; }
  std::optional<bool> AutomationToggleState() const override { return std::nullopt; }
  std::optional<bool> AutomationIsSelected() const override { return std::nullopt; }
  std::wstring AutomationAcceleratorKey() const override { return {}; }
  bool AutomationInvoke() override { return false; }
  std::optional<std::wstring> value = L"first";
};

// Whether it has the keyboard or not: the object with the focus is replaced
// at the next focus report, any other when it is next read.
TEST_F(AtspiTreeTest, AnElementThatAnswersOtherInterfacesNowIsANewObject) {
  std::vector<std::shared_ptr<ChangingField>> fields;  // each a field of its own
  for (const bool focused : {true, false}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    auto field = fields.emplace_back(std::make_shared<ChangingField>());
    field->SetAccessibleName(L"Field", /*literal=*/true);
    panel->AddChild(field);
    FrameWatch watch;
    window->ShowAndActivate();
    window->SetFocusedElement(focused ? static_cast<vx::ui::Element*>(field.get()) : button.get());
    tree->Focus(watch.Step().focus);
    auto field_object = [&]() -> AtkObject* {
      if (focused) return tree->Focused();
      AtkObject* parent = atk_object_get_parent(FindRole(tree->Application(), ATK_ROLE_PUSH_BUTTON));
      AtkObject* last = atk_object_ref_accessible_child(parent, atk_object_get_n_accessible_children(parent) - 1);
      if (last) g_object_unref(last);  // the tree keeps it
      return last;
    };
    AtkObject* before = field_object();
    ASSERT_TRUE(before && ATK_IS_TEXT(before));
    AtkObject* parent = atk_object_get_parent(before);
    field->value.reset();
    tree->Focus(watch.Step().focus);
    if (!focused) {
      EXPECT_STREQ(atk_object_get_name(before), "");  // read: it offers text no more
    }
    AtkObject* after = field_object();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_FALSE(ATK_IS_TEXT(after));
    EXPECT_STREQ(atk_object_get_name(after), "Field");
    EXPECT_EQ(atk_object_get_parent(after), parent);
    panel->RemoveChild(field.get());
  }
}

// Readers keep the answers of the focus and of the elements above it (the
// bridge follows them at every frame and tells each change); every other
// object is transient, and so is the application while the bus adaptor
// starts (it would keep what is not).
TEST_F(AtspiTreeTest, ReadersKeepTheAnswersOfTheFocusAndTheElementsAboveItWhoseChangesAreTold) {
  EXPECT_TRUE(HasState(tree->Application(), ATK_STATE_TRANSIENT));
  tree->SetAdaptorStarted();
  EXPECT_FALSE(HasState(tree->Application(), ATK_STATE_TRANSIENT));
  FrameWatch watch;
  window->ShowAndActivate();
  window->SetFocusedElement(button.get());
  FrameWatch::Changes changes = watch.Step();
  ASSERT_TRUE(changes.focus_changed);
  ASSERT_FALSE(changes.above.empty());
  tree->SetActiveWindow(changes.active);
  tree->Focus(changes.focus, changes.above);
  AtkObject* go = tree->Focused();
  ASSERT_NE(go, nullptr);
  AtkObject* frame = atk_object_get_parent(go);
  ASSERT_TRUE(frame && atk_object_get_role(frame) == ATK_ROLE_FRAME);
  AtkObject* level = FindRole(tree->Application(), ATK_ROLE_SLIDER);
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(Tree::IsFollowed(go) && Tree::IsFollowed(frame));
  EXPECT_FALSE(HasState(go, ATK_STATE_TRANSIENT));
  EXPECT_FALSE(HasState(frame, ATK_STATE_TRANSIENT));
  EXPECT_TRUE(HasState(level, ATK_STATE_TRANSIENT));
  EXPECT_EQ(atk_object_get_index_in_parent(go), 0);

  // What a reader keeps of the window changes: the change is told, once.
  Told frame_told;
  frame_told.Follow(frame);
  EXPECT_STREQ(atk_object_get_name(frame), "Tree");
  EXPECT_TRUE(HasState(frame, ATK_STATE_ACTIVE));
  window->SetTitle(L"Renamed");
  changes = watch.Step();
  EXPECT_FALSE(changes.focus_changed);
  ASSERT_TRUE(changes.above_changed);
  tree->Focus(changes.focus, changes.above);
  tree->SetActiveWindow(nullptr);
  tree->Focus(changes.focus, changes.above);
  EXPECT_EQ(frame_told.seen, (std::vector<std::string>{"name", "active-"}));
  EXPECT_STREQ(atk_object_get_name(frame), "Renamed");
  tree->SetActiveWindow(changes.active);

  // A followed element answers as of its last reading; the change comes
  // with the next one.
  button->SetText(L"Stop");
  EXPECT_STREQ(atk_object_get_name(go), "Go");
  changes = watch.Step();
  tree->Focus(changes.focus, changes.above);
  EXPECT_STREQ(atk_object_get_name(go), "Stop");

  // Away from the focus the button is transient again; a name a reader kept
  // then and that changed meanwhile is told before the focus comes back.
  window->SetFocusedElement(text_box.get());
  changes = watch.Step();
  tree->Focus(changes.focus, changes.above);
  EXPECT_TRUE(HasState(go, ATK_STATE_TRANSIENT));
  EXPECT_FALSE(Tree::IsFollowed(go));
  EXPECT_TRUE(Tree::IsFollowed(frame));
  EXPECT_STREQ(atk_object_get_name(go), "Stop");
  button->SetText(L"Halt");
  Told go_told;
  go_told.Follow(go);
  window->SetFocusedElement(button.get());
  changes = watch.Step();
  tree->Focus(changes.focus, changes.above);
  EXPECT_EQ(go_told.seen, (std::vector<std::string>{"name", "focused+"}));
  EXPECT_STREQ(atk_object_get_name(go), "Halt");
  EXPECT_FALSE(HasState(go, ATK_STATE_TRANSIENT));
}

// A colour picker's number is its brightness; moving the hue leaves it as it
// is, so the colour's text carries the change.
TEST_F(AtspiTreeTest, AColourPickerTellsAHueMoveByItsColourText) {
  auto picker = std::make_shared<vx::ui::ColorPicker>();
  picker->SetColor({1, 0, 0, 1}, false);
  panel->AddChild(picker);
  FrameWatch watch;
  window->ShowAndActivate();
  window->SetFocusedElement(picker.get());
  tree->Focus(watch.Step().focus);
  AtkObject* tint = tree->Focused();
  ASSERT_TRUE(tint && ATK_IS_VALUE(tint));
  auto said = [&] {
    gdouble number = -1;
    gchar* text = nullptr;
    atk_value_get_value_and_text(ATK_VALUE(tint), &number, &text);
    std::string out = std::to_string(number).substr(0, 3) + " " + (text ? text : "(none)");
    g_free(text);
    return out;
  };
  EXPECT_EQ(said(), "1.0 #FF0000");
  Told told;
  told.Follow(tint);
  ASSERT_TRUE(picker->OnKeyDown({.virtual_key = vx::ui::kKeyRight, .modifiers = vx::ui::kModCtrl}));
  tree->Focus(watch.Step().focus);
  EXPECT_EQ(told.seen, std::vector<std::string>{"value"});
  EXPECT_EQ(said(), "1.0 " + vx::Utf16ToUtf8(vx::ui::FormatHexColor(picker->Colour())));
  EXPECT_NE(said(), "1.0 #FF0000");
}

// A scroll bar's value is a length in the content; a reader is told where
// it stands as the share of the way to the end.
TEST_F(AtspiTreeTest, AScrollBarSaysWhereItStandsAsAPercentage) {
  auto bar = std::make_shared<vx::ui::ScrollBar>(vx::ui::kScrollVertical);
  bar->SetRange(1000, 400);
  bar->SetValue(150, vx::ui::ScrollNotify::kSilent);
  bar->SetExplicitSize(12, 100);
  panel->AddChild(bar);
  window->Relayout();
  AtkObject* shown = FindRole(tree->Application(), ATK_ROLE_SCROLL_BAR);
  ASSERT_TRUE(shown && ATK_IS_VALUE(shown));
  const auto said = [&] {
    gdouble number = -1;
    gchar* text = nullptr;
    atk_value_get_value_and_text(ATK_VALUE(shown), &number, &text);
    std::string valuetext;
    AtkAttributeSet* set = atk_object_get_attributes(shown);
    for (GSList* at = set; at; at = at->next) {
      auto* pair = static_cast<AtkAttribute*>(at->data);
      if (std::string(pair->name) == "valuetext") valuetext = pair->value;
    }
    atk_attribute_set_free(set);
    std::string out = std::to_string(static_cast<int>(number)) + " " + (text ? text : "(none)") + " " + valuetext;
    g_free(text);
    return out;
  };
  EXPECT_EQ(said(), "150 25% 25%");
  bar->SetValue(600, vx::ui::ScrollNotify::kSilent);
  EXPECT_EQ(said(), "600 100% 100%");
  bar->SetRange(300, 400);  // nothing to scroll
  EXPECT_EQ(said(), "0 0% 0%");
}

TEST_F(AtspiTreeTest, AnElementItsOwnerHidesIsNotShowingAndNotFoundAtItsPlace) {
  window->ShowAndActivate();
  window->Relayout();
  AtkObject* frame = atk_object_ref_accessible_child(tree->Application(), 0);
  AtkObject* entry = FindRole(tree->Application(), ATK_ROLE_ENTRY);
  ASSERT_TRUE(frame && entry);
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(entry), &x, &y, &width, &height, ATK_XY_SCREEN);
  ASSERT_GT(width, 0);
  // The deepest object at the entry's middle, asked down from the frame.
  auto deepest = [&]() -> AtkObject* {
    AtkObject* at = ATK_OBJECT(g_object_ref(frame));
    for (int depth = 0; depth < 8; ++depth) {
      AtkObject* next = atk_component_ref_accessible_at_point(ATK_COMPONENT(at), x + width / 2, y + height / 2,
                                                              ATK_XY_SCREEN);
      if (!next) break;
      g_object_unref(at);
      at = next;
    }
    g_object_unref(at);
    return at;
  };
  EXPECT_EQ(deepest(), entry);
  EXPECT_TRUE(HasState(entry, ATK_STATE_SHOWING));

  text_box->SetVisible(false);
  EXPECT_FALSE(HasState(entry, ATK_STATE_SHOWING));
  EXPECT_NE(deepest(), entry);
  g_object_unref(frame);
}

// A click on a list row moves the focus to the row once, never through the
// list itself, however the click's messages fall between frames.
TEST_F(AtspiTreeTest, AClickOnAListRowMovesTheFocusStraightToTheRow) {
  auto list = std::make_shared<vx::ui::ListView>();
  list->columns = {{.key = L"name", .title = L"Name", .width = 160, .flexible = true}};
  list->rowCount = 4;
  list->cellText = [](std::size_t row, const std::wstring&) { return L"row " + std::to_wstring(row); };
  panel->AddChild(list);
  list->SetExplicitSize(0, 120);
  window->ShowAndActivate();
  window->SetFocusedElement(button.get());
  window->Relayout();
  FrameWatch watch;
  tree->Focus(watch.Step().focus);
  std::vector<std::string> focus_moves;
  AtkObject* was = tree->Focused();
  // The row's middle, in screen pixels.
  const vx::Rect row = list->AutomationItemBounds(2);
  const vx::Rect screen = window->ClientToScreenRect(row);
  win32::headless::Click(static_cast<int>(screen.x + screen.width / 2), static_cast<int>(screen.y + screen.height / 2));
  // Message by message, with a frame's look after each.
  for (int i = 0; i < 20; ++i) {
    win32::MSG msg;
    if (!win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) break;
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
    FrameWatch::Changes changes = watch.Step();
    if (!changes.focus_changed) continue;
    tree->Focus(changes.focus);
    if (tree->Focused() != was) {
      focus_moves.push_back(atk_object_get_name(tree->Focused()));
      was = tree->Focused();
    }
  }
  EXPECT_EQ(focus_moves, std::vector<std::string>{"Name: row 2"});
  EXPECT_EQ(atk_object_get_role(tree->Focused()), ATK_ROLE_LIST_ITEM);
}

TEST_F(AtspiTreeTest, ADialogIsListedAndActiveOnlyWhileOpenAndNamedByItsTitle) {
  auto dialog = std::make_shared<vx::ui::ConfirmationDialog>();
  panel->AddChild(dialog);
  AtkObject* parent = atk_object_get_parent(FindRole(tree->Application(), ATK_ROLE_PUSH_BUTTON));
  ASSERT_EQ(atk_object_get_n_accessible_children(parent), 3);  // closed: not listed
  FrameWatch watch;
  window->ShowAndActivate();
  window->SetFocusedElement(button.get());
  watch.Step();
  ChildSignals signals;
  signals.Follow(parent);

  dialog->Open(L"Delete the ticket?", L"Its firmware is lost.", L"Delete", L"Keep");
  window->Relayout();  // as the frame lays it out before the watch reads
  FrameWatch::Changes changes = watch.Step();
  ASSERT_EQ(changes.dialogs_opened.size(), 1u);
  for (const auto& id : changes.parents) tree->ChildrenChanged(id);
  tree->DialogOpened(changes.dialogs_opened[0].node, changes.dialogs_opened[0].runtime_id);
  tree->Focus(changes.focus);
  EXPECT_EQ(signals.seen, std::vector<std::string>{"+3 Delete the ticket?"});
  AtkObject* shown = atk_object_ref_accessible_child(parent, 3);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(atk_object_get_role(shown), ATK_ROLE_DIALOG);
  EXPECT_STREQ(atk_object_get_name(shown), "Delete the ticket?");
  EXPECT_TRUE(HasState(shown, ATK_STATE_MODAL));
  EXPECT_TRUE(HasState(shown, ATK_STATE_ACTIVE));
  // The focus is on one of its buttons.
  AtkObject* focus = tree->Focused();
  ASSERT_NE(focus, nullptr);
  while (focus && focus != shown) focus = atk_object_get_parent(focus);
  EXPECT_EQ(focus, shown);

  signals.seen.clear();
  int deactivated = 0, window_activated = 0;
  CountAtspiSignal(shown, "deactivate", &deactivated);
  AtkObject* frame = atk_object_ref_accessible_child(tree->Application(), 0);
  tree->SetActiveWindow(window->NativeHandle());
  CountAtspiSignal(frame, "activate", &window_activated);
  dialog->Cancel();
  changes = watch.Step();
  ASSERT_EQ(changes.dialogs_closed.size(), 1u);
  for (const auto& id : changes.parents) tree->ChildrenChanged(id);
  tree->DialogClosed(changes.dialogs_closed[0]);
  EXPECT_EQ(signals.seen, std::vector<std::string>{"-3 Delete the ticket?"});
  EXPECT_FALSE(HasState(shown, ATK_STATE_ACTIVE));
  EXPECT_EQ(atk_object_get_n_accessible_children(parent), 3);
  // The closed dialog's object is gone for good, and the window it covered
  // is told it has the keyboard again.
  EXPECT_TRUE(Tree::IsDefunct(shown));
  EXPECT_TRUE(HasState(shown, ATK_STATE_DEFUNCT));
  EXPECT_EQ(deactivated, 1);
  EXPECT_EQ(window_activated, 1);

  // Opened again, it is a new object at its place.
  dialog->Open(L"Delete the ticket?", L"Its firmware is lost.", L"Delete", L"Keep");
  window->Relayout();
  changes = watch.Step();
  for (const auto& id : changes.parents) tree->ChildrenChanged(id);
  AtkObject* again = atk_object_ref_accessible_child(parent, 3);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, shown);
  EXPECT_FALSE(Tree::IsDefunct(again));
  EXPECT_EQ(atk_object_get_index_in_parent(again), 3);
  g_object_unref(again);
  g_object_unref(frame);
  g_object_unref(shown);
}

// Every open stock dialog is a dialog named by the title it shows, with its
// message (where it has one) as its description, whatever control type its
// provider answers.
TEST_F(AtspiTreeTest, OpenStockDialogsAreDialogsNamedByTheirTitlesAndDescribedByTheirMessages) {
  struct Case {
    const char* name;
    const char* description;
    std::function<void(vx::ui::StackPanel&)> open;  // makes, adds and opens the dialog
    // The push buttons below the dialog, depth first (not checked when empty).
    std::vector<std::string> buttons = {};
    // The names of the list items below it (not checked when empty).
    std::vector<std::string> items = {};
  };
  const Case cases[] = {
      {"Tree Puzzles", "Sort the grid.",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::AboutDialog>();
         host.AddChild(d);
         d->title = L"Tree Puzzles", d->description = L"Sort the grid.";
         d->links = {{L"Project page", L"https://example.org"}};
         d->Open();
       },
       {"Project page", "Close"}},
      {"Delete the ticket?", "Its firmware is lost.",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::ConfirmationDialog>();
         host.AddChild(d);
         d->Open(L"Delete the ticket?", L"Its firmware is lost.", L"Delete", L"Keep");
       },
       {"Delete", "Keep"}},
      {"Scanning", "Reading the deck.",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::ModalDialog>();
         host.AddChild(d);
         d->Open(L"Scanning", L"Reading the deck.");
       }},
      {"Rename", "",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::PromptDialog>();
         host.AddChild(d);
         d->Open(L"Rename", L"Name", L"Deck 1");
       }},
      {"Edit notes", "",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::TextAreaDialog>();
         host.AddChild(d);
         d->Open(L"Edit notes", L"Notes", L"", L"", false);
       }},
      {"Shortcut for Undo", "Press the new key combination. Esc cancels. Current: Ctrl+Z",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::ShortcutCaptureDialog>();
         host.AddChild(d);
         d->Open(L"Undo", L"Ctrl+Z");
       }},
      {"Keyboard Shortcuts", "",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::ShortcutsDialog>();
         host.AddChild(d);
         d->SetSections({{L"File", {{L"Ctrl+N", L"New"}, {L"Ctrl+O", L"Open"}}}, {L"Edit", {{L"Ctrl+Z", L"Undo"}}}});
         d->Open();
       },
       {},
       {"File", "Ctrl+N: New", "Ctrl+O: Open", "Edit", "Ctrl+Z: Undo"}},
      {"Configure MCP and Agents", "",
       [](vx::ui::StackPanel& host) {
         auto d = std::make_shared<vx::ui::AgentInstructionsDialog>();
         host.AddChild(d);
         d->OpenWith(L"Use the tools.");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->ClearChildren();
    c.open(*panel);
    window->Relayout();
    // A fresh tree reads the window as it now stands.
    tree = std::make_unique<Tree>("Test application", [this] {
      std::vector<WindowRoot> roots;
      WindowRoot root;
      root.hwnd = window->NativeHandle();
      if (Client().Connect(window->NativeHandle(), &root.node) == S_OK &&
          ReadRuntimeId(root.node, &root.runtime_id) == S_OK)
        roots.push_back(std::move(root));
      return roots;
    });
    AtkObject* shown = FindRole(tree->Application(), ATK_ROLE_DIALOG);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(atk_object_get_name(shown), c.name);
    EXPECT_STREQ(atk_object_get_description(shown), c.description);
    EXPECT_TRUE(HasState(shown, ATK_STATE_MODAL));
    if (!c.buttons.empty()) {
      std::vector<std::string> buttons;
      std::function<void(AtkObject*)> collect = [&](AtkObject* at) {
        for (gint i = 0; i < atk_object_get_n_accessible_children(at); ++i) {
          AtkObject* child = atk_object_ref_accessible_child(at, i);
          if (atk_object_get_role(child) == ATK_ROLE_PUSH_BUTTON && HasState(child, ATK_STATE_SHOWING))
            buttons.push_back(atk_object_get_name(child));
          collect(child);
          g_object_unref(child);
        }
      };
      collect(shown);
      EXPECT_EQ(buttons, c.buttons);
    }
    // Nothing below repeats the dialog's title, and a label showing its
    // message says that it describes the dialog.
    std::function<void(AtkObject*)> check = [&](AtkObject* at) {
      for (gint i = 0; i < atk_object_get_n_accessible_children(at); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(at, i);
        if (atk_object_get_role(child) == ATK_ROLE_PANEL) {
          EXPECT_STRNE(atk_object_get_name(child), c.name);
        }
        if (atk_object_get_role(child) == ATK_ROLE_LABEL && *c.description &&
            std::string(atk_object_get_name(child)) == c.description) {
          AtkRelationSet* relations = atk_object_ref_relation_set(child);
          AtkRelation* described = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIPTION_FOR);
          EXPECT_TRUE(described && atk_relation_get_target(described)->len == 1 &&
                      g_ptr_array_index(atk_relation_get_target(described), 0) == shown);
          g_object_unref(relations);
        }
        check(child);
        g_object_unref(child);
      }
    };
    check(shown);
    if (!c.items.empty()) {
      std::vector<std::string> items;
      for (gint i = 0; i < atk_object_get_n_accessible_children(shown); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(shown, i);
        if (atk_object_get_role(child) == ATK_ROLE_LIST_ITEM) items.push_back(atk_object_get_name(child));
        g_object_unref(child);
      }
      EXPECT_EQ(items, c.items);
    }
  }
}

// A bridge whose bus adaptor does not start (NO_AT_BRIDGE=1, or no bus)
// unhooks itself and says so; the keys typed after go to the program and
// none waits for listeners that will never answer.
TEST_F(AtspiTreeTest, ABridgeWithoutABusUnhooksItselfAndHoldsNoKeys) {
  const char* was = std::getenv("NO_AT_BRIDGE");
  const std::string saved = was ? was : "";
  setenv("NO_AT_BRIDGE", "1", 1);
  window->ShowAndActivate();
  window->SetFocusedElement(text_box.get());
  text_box->SetText(L"");
  auto bridge = Bridge::Start({.application_name = "Test application", .force = true});
  ASSERT_NE(bridge, nullptr);
  // The bridge's thread may already have found the bus missing and unhooked.
  EXPECT_LE(bridge->KeyHooks(), 1u);
  auto pump = [] {
    win32::MSG msg;
    while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
    }
  };
  // The bridge's thread finds out on its own; the wait ends on the answer.
  for (int i = 0; i < 60000 && !bridge->Failed(); ++i) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (was) setenv("NO_AT_BRIDGE", saved.c_str(), 1);
  else unsetenv("NO_AT_BRIDGE");
  ASSERT_TRUE(bridge->Failed());
  EXPECT_FALSE(bridge->Connected());
  EXPECT_EQ(bridge->KeyHooks(), 0u);
  for (int i = 0; i < 200; ++i) {
    win32::headless::KeyDown('K');
    win32::headless::KeyUp('K');
    pump();
  }
  EXPECT_EQ(bridge->KeysWaiting(), 0u);
  EXPECT_EQ(text_box->Text(), std::wstring(200, L'k'));
  bridge.reset();
}

// The first button below `root` (depth first from the last child) showing
// the label; null when none does.
vx::ui::Button* ButtonLabelled(vx::ui::Element* root, const std::wstring& label) {
  std::vector<vx::ui::Element*> pending{root};
  while (!pending.empty()) {
    vx::ui::Element* at = pending.back();
    pending.pop_back();
    if (auto* button = dynamic_cast<vx::ui::Button*>(at); button && button->Label == label) return button;
    for (const auto& child : at->Children()) pending.push_back(child.get());
  }
  return nullptr;
}

// The window signals of the bridge's objects, in order: "activate NAME" or
// "deactivate NAME", each with the object it came from (held while noted).
struct WindowSignals {
  std::vector<std::string> seen;
  std::vector<AtkObject*> objects;
  gulong hooks[2] = {};
  guint ids[2] = {};
  WindowSignals() {
    const char* names[] = {"activate", "deactivate"};
    for (int i = 0; i < 2; ++i) {
      ids[i] = g_signal_lookup(names[i], ATK_TYPE_WINDOW);
      hooks[i] = g_signal_add_emission_hook(ids[i], 0, &WindowSignals::Note, this, nullptr);
    }
  }
  ~WindowSignals() {
    for (int i = 0; i < 2; ++i) g_signal_remove_emission_hook(ids[i], hooks[i]);
    Clear();
  }
  static gboolean Note(GSignalInvocationHint* hint, guint, const GValue* params, gpointer data) {
    auto* self = static_cast<WindowSignals*>(data);
    auto* object = ATK_OBJECT(g_value_get_object(&params[0]));
    const char* name = atk_object_get_name(object);
    self->seen.push_back(std::string(g_signal_name(hint->signal_id)) + " " + (name ? name : ""));
    self->objects.push_back(ATK_OBJECT(g_object_ref(object)));
    return TRUE;
  }
  void Clear() {
    seen.clear();
    for (AtkObject* object : std::exchange(objects, {})) g_object_unref(object);
  }
};

// Each modal dialog of the gallery, opened and closed with the keys, tells a
// reader once that it is the active window, as the object the tree lists and
// keeps (a reader reads the dialog through it), with nothing of its owner in
// between; closing tells it inactive and the gallery's window active again.
// The frames run as the program runs them; the bridge tells what each found
// once the window's thread has gone on to the next one.
TEST_F(AtspiTreeTest, AModalDialogOpensAsOneActivationOfItsListedObjectAndClosesBackToItsWindow) {
  window.reset();
  struct Case {
    const wchar_t* opener;
    const char* title;
  };
  const Case cases[] = {{L"Delete ticket", "Delete the ticket?"},
                        {L"Tags", "Tags"},
                        {L"Keyboard shortcuts", "Keyboard Shortcuts"},
                        {L"Set shortcut", "Shortcut for Play"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vx::Utf16ToUtf8(c.opener));
    vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
    ASSERT_TRUE(gallery);
    vx::ui::Window& shown = vesk::gallery::WindowOf(*gallery);
    vx::ui::Button* opener = ButtonLabelled(shown.Root(), c.opener);
    ASSERT_NE(opener, nullptr);
    shown.ShowAndActivate();
    shown.SetFocusedElement(opener);
    std::atomic<std::uint64_t> frames{0};
    FrameWatch watch;
    Tree objects("Dialogs", [&watch] { return watch.Windows(); }, &frames);
    // The window's thread looks for changes after each frame and before
    // each key press and release; the bridge's thread tells them later, when
    // the window's thread may have gone on to its next frame.
    std::vector<FrameWatch::Changes> found;
    auto look = [&] {
      frames.fetch_add(1);
      found.push_back(watch.Step());
    };
    auto tell = [&] {
      for (const FrameWatch::Changes& changes : std::exchange(found, {})) Tell(objects, changes);
      objects.Sweep();
    };
    auto frame = [&] {
      vx::ui::Window::TickAllWindows(1.0 / 60);
      look();
    };
    auto key = [&](win32::WPARAM vk) {
      for (win32::UINT message : {win32::WM_KEYDOWN, win32::WM_KEYUP}) {
        look();
        win32::SendMessageW(shown.NativeHandle(), message, vk, 0);
      }
      for (int i = 0; i < 5; ++i) {
        frame();
        tell();
      }
    };
    for (int i = 0; i < 3; ++i) frame();
    tell();
    AtkObject* owner = objects.ActiveWindow();
    ASSERT_NE(owner, nullptr);
    WindowSignals told;

    key(win32::VK_RETURN);
    EXPECT_EQ(told.seen, std::vector<std::string>{"activate " + std::string(c.title)});
    AtkObject* dialog = told.objects.empty() ? nullptr : told.objects.front();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(atk_object_get_role(dialog), ATK_ROLE_DIALOG);
    EXPECT_FALSE(Tree::IsDefunct(dialog));
    EXPECT_TRUE(HasState(dialog, ATK_STATE_ACTIVE));
    AtkObject* parent = atk_object_get_parent(dialog);
    ASSERT_NE(parent, nullptr);
    AtkObject* listed = atk_object_ref_accessible_child(parent, atk_object_get_index_in_parent(dialog));
    EXPECT_EQ(listed, dialog);
    if (listed) g_object_unref(listed);
    // The focus is inside that object.
    AtkObject* focus = objects.Focused();
    while (focus && focus != dialog) focus = atk_object_get_parent(focus);
    EXPECT_EQ(focus, dialog);

    g_object_ref(dialog);
    told.Clear();
    key(win32::VK_ESCAPE);
    EXPECT_EQ(told.seen, (std::vector<std::string>{"deactivate " + std::string(c.title), "activate Gallery"}));
    EXPECT_EQ(told.objects, (std::vector<AtkObject*>{dialog, owner}));
    EXPECT_TRUE(Tree::IsDefunct(dialog));
    EXPECT_EQ(objects.ActiveWindow(), owner);
    g_object_unref(dialog);
  }
}

// Each element that takes the keyboard as Tab goes round the gallery (also
// with its tag dialog open) and the dock demo is the child of its parent at
// the index it gives, up to the application (a reader drops a focus whose
// index in its parent is -1), and has a name to be heard by.
TEST_F(AtspiTreeTest, EveryTabStopIsItsParentsChildAtItsIndex) {
  window.reset();
  struct Case {
    const char* name;
    const wchar_t* opener;  // a gallery button pressed first; null for the dock demo
  };
  const Case cases[] = {{"gallery", L""}, {"gallery, Tags dialog", L"Tags"}, {"dock demo", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vesk::gallery::GalleryPtr gallery;
    vesk::dock_demo::DockDemo demo;
    vx::ui::Window* shown = nullptr;
    if (c.opener) {
      gallery = vesk::gallery::SetUp(1200, 760);
      ASSERT_TRUE(gallery);
      shown = &vesk::gallery::WindowOf(*gallery);
    } else {
      ASSERT_TRUE(vesk::dock_demo::SetUp(demo, 1000, 700));
      shown = demo.window.get();
    }
    if (c.opener && *c.opener) {
      vx::ui::Button* opener = ButtonLabelled(shown->Root(), c.opener);
      ASSERT_TRUE(opener && opener->ClickCallback);
      opener->ClickCallback();
    }
    shown->ShowAndActivate();
    shown->Relayout();
    FrameWatch watch;
    Tree objects("Tab stops", [&watch] { return watch.Windows(); });
    std::vector<std::string> misplaced, unnamed;
    std::vector<vx::ui::Element*> visited;
    for (int press = 0; press < 200; ++press) {
      FrameWatch::Changes changes = watch.Step();
      if (changes.active_changed) objects.SetActiveWindow(changes.active);
      if (changes.focus_changed) objects.Focus(changes.focus);
      vx::ui::Element* element = shown->FocusedElement();
      if (press > 0) {
        if (!element || std::find(visited.begin(), visited.end(), element) != visited.end()) break;
        visited.push_back(element);
        AtkObject* focused = objects.Focused();
        EXPECT_NE(focused, nullptr) << "no object for the focus";
        std::string label = focused ? atk_object_get_name(focused) : "";
        if (label.empty()) {
          label = atk_role_get_name(focused ? atk_object_get_role(focused) : ATK_ROLE_INVALID);
          unnamed.push_back(label);
        }
        for (AtkObject* at = focused; at && at != objects.Application(); at = atk_object_get_parent(at)) {
          AtkObject* parent = atk_object_get_parent(at);
          gint index = atk_object_get_index_in_parent(at);
          AtkObject* listed = parent && index >= 0 ? atk_object_ref_accessible_child(parent, index) : nullptr;
          if (listed) g_object_unref(listed);
          if (listed != at) {
            misplaced.push_back(label);
            break;
          }
        }
      }
      if (!shown->MoveFocus(vx::ui::TabDirection::Forward)) break;
    }
    EXPECT_FALSE(visited.empty());
    EXPECT_EQ(misplaced, std::vector<std::string>{});
    EXPECT_EQ(unnamed, std::vector<std::string>{});
  }
}

// A panel floated from the dock demo with the focus lives in a window of its
// own: the focus there is a new object under that window. Neither that
// window's tree nor the main window's shows an element by its automation
// id, as the layout containers and the tab chrome layer would be.
TEST_F(AtspiTreeTest, AFloatedPanelIsANewObjectInAWindowThatShowsNoAutomationIdsAsNames) {
  window.reset();
  vesk::dock_demo::DockDemo demo;
  ASSERT_TRUE(vesk::dock_demo::SetUp(demo, 1000, 700));
  demo.window->ShowAndActivate();
  demo.window->Relayout();
  demo.host->ActivatePanel(vesk::dock_demo::kRegisters, vx::ui::dock::DockHost::TakeFocus::Yes);
  FrameWatch watch;
  Tree objects("Floated", [&watch] { return watch.Windows(); });
  FrameWatch::Changes changes = watch.Step();
  objects.SetActiveWindow(changes.active);
  objects.Focus(changes.focus);
  AtkObject* docked = objects.Focused();
  ASSERT_NE(docked, nullptr);
  ASSERT_TRUE(demo.host->FloatPanel(vesk::dock_demo::kRegisters));
  changes = watch.Step();
  objects.WindowsChanged();
  objects.SetActiveWindow(changes.active);
  objects.Focus(changes.focus);
  AtkObject* floated = objects.Focused();
  ASSERT_NE(floated, nullptr);
  EXPECT_NE(floated, docked);
  EXPECT_STREQ(atk_object_get_name(floated), "Registers");
  AtkObject* frame = floated;
  while (atk_object_get_parent(frame) && atk_object_get_parent(frame) != objects.Application())
    frame = atk_object_get_parent(frame);
  EXPECT_EQ(frame, objects.ActiveWindow());
  EXPECT_STREQ(atk_object_get_name(frame), "Registers");
  std::vector<std::string> names;
  std::function<void(AtkObject*)> collect = [&](AtkObject* at) {
    names.push_back(atk_object_get_name(at));
    for (gint i = 0; i < atk_object_get_n_accessible_children(at); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(at, i);
      collect(child);
      g_object_unref(child);
    }
  };
  collect(objects.Application());
  // The floating window, its tab and its panel.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Registers"), 3);
  for (const char* id : {"DockHost", "DockChrome"}) EXPECT_EQ(std::count(names.begin(), names.end(), id), 0) << id;
  demo.host->Manager().floatingWindows.clear();
}

// Tabs and list rows tell their place among their siblings of
// their kind ("2 of 3"), as readers read it from the object attributes.
TEST_F(AtspiTreeTest, ItemsTellTheirPlaceInTheirSet) {
  window.reset();
  vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
  ASSERT_TRUE(gallery);
  vx::ui::Window& shown = vesk::gallery::WindowOf(*gallery);
  shown.ShowAndActivate();
  shown.Relayout();
  FrameWatch watch;
  Tree objects("Places", [&watch] { return watch.Windows(); });
  watch.Step();
  auto attribute = [](AtkObject* object, const char* name) {
    std::string found;
    AtkAttributeSet* set = atk_object_get_attributes(object);
    for (GSList* at = set; at; at = at->next) {
      auto* pair = static_cast<AtkAttribute*>(at->data);
      if (std::string(pair->name) == name) found = pair->value;
    }
    atk_attribute_set_free(set);
    return found;
  };
  // The places of the container's children, "place/count" each ("-" for none).
  auto places = [&](AtkObject* container) {
    std::vector<std::string> out;
    for (gint i = 0; container && i < atk_object_get_n_accessible_children(container); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(container, i);
      const std::string place = attribute(child, "posinset");
      out.push_back(place.empty() ? "-" : place + "/" + attribute(child, "setsize"));
      g_object_unref(child);
    }
    return out;
  };
  AtkObject* sections = nullptr;
  std::vector<AtkObject*> pending{objects.Application()};
  while (!pending.empty() && !sections) {
    AtkObject* at = pending.back();
    pending.pop_back();
    if (atk_object_get_role(at) == ATK_ROLE_PAGE_TAB_LIST && std::string(atk_object_get_name(at)) == "Sections")
      sections = at;
    for (gint i = 0; i < atk_object_get_n_accessible_children(at); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(at, i);
      pending.push_back(child);
      g_object_unref(child);  // the tree keeps its objects
    }
  }
  ASSERT_NE(sections, nullptr);
  EXPECT_EQ(places(sections), (std::vector<std::string>{"1/3", "2/3", "3/3"}));
  EXPECT_EQ(attribute(sections, "posinset"), "");
  // The Files list scrolls (a header and four rows in 120 DIPs), and its
  // children are its four rows alone: a reader counts a row's place among
  // all of them, so a scroll bar there would make the first row "1 of 5".
  AtkObject* files = FindRole(objects.Application(), ATK_ROLE_LIST);
  ASSERT_NE(files, nullptr);
  std::vector<vx::ui::Element*> elements{shown.Root()};
  vx::ui::ListView* list = nullptr;
  while (!elements.empty() && !list) {
    vx::ui::Element* at = elements.back();
    elements.pop_back();
    list = dynamic_cast<vx::ui::ListView*>(at);
    for (const auto& child : at->Children()) elements.push_back(child.get());
  }
  ASSERT_TRUE(list && list->scrollArea.IsScrollable());
  EXPECT_EQ(places(files), (std::vector<std::string>{"1/4", "2/4", "3/4", "4/4"}));
}

// Right in an open menu of a menu bar shows the next title's menu in the same
// level; to a reader that is another menu, named by its title, whose first
// row is a new object (not the old first row renamed).
TEST_F(AtspiTreeTest, MovingToTheNextMenuOfTheBarFocusesARowOfANewMenuNamedByItsTitle) {
  window->SetMenuBar({vx::ui::MenuSpec{L"&File", {vx::ui::MenuItem(1, L"New"), vx::ui::MenuItem(2, L"Open")}},
                      vx::ui::MenuSpec{L"&Help", {vx::ui::MenuItem(3, L"About")}}},
                     nullptr);
  window->ShowAndActivate();
  window->Relayout();
  FrameWatch watch;
  Tree objects("Menus", [&watch] { return watch.Windows(); });
  watch.Step();
  struct Seen {
    std::string row, menu, menu_role;
    AtkObject* object = nullptr;
    // The row that had the focus before, as a reader finds it when it looks
    // back from the new focus: its name ("" when defunct).
    std::string before;
    std::string place;  // "posinset/setsize"
  };
  std::vector<Seen> seen;
  auto look = [&] {
    FrameWatch::Changes changes = watch.Step();
    objects.WindowsChanged();
    objects.Focus(changes.focus);
    AtkObject* row = objects.Focused();
    Seen s;
    if (!seen.empty() && seen.back().object && !Tree::IsDefunct(seen.back().object))
      s.before = atk_object_get_name(seen.back().object);
    if (row) {
      s.object = row;
      s.row = atk_object_get_name(row);
      AtkAttributeSet* set = atk_object_get_attributes(row);
      std::string place, size;
      for (GSList* at = set; at; at = at->next) {
        auto* pair = static_cast<AtkAttribute*>(at->data);
        if (std::string(pair->name) == "posinset") place = pair->value;
        if (std::string(pair->name) == "setsize") size = pair->value;
      }
      atk_attribute_set_free(set);
      s.place = place + "/" + size;
      if (AtkObject* menu = atk_object_get_parent(row)) {
        s.menu = atk_object_get_name(menu);
        s.menu_role = atk_role_get_name(atk_object_get_role(menu));
      }
    }
    seen.push_back(s);
  };
  auto key = [&](int virtual_key) {
    win32::PostMessageW(window->NativeHandle(), win32::WM_KEYDOWN, static_cast<win32::WPARAM>(virtual_key), 0);
  };
  std::vector<std::function<void()>> steps = {
      [&] { look(); },
      [&] { key(win32::VK_RIGHT); },
      [&] {
        // A reader asks for the menu's name before the focus move is told.
        atk_object_get_name(atk_object_get_parent(seen[0].object));
        look();
      },
      [&] { key(win32::VK_LEFT); }, [&] { look(); }, [&] { key(win32::VK_ESCAPE); key(win32::VK_ESCAPE); },
  };
  std::size_t next = 0;
  vx::ui::Window driver;
  driver.SetFrameCallback([&](double) {
    if (next < steps.size()) steps[next++]();
    else win32::ReleaseCapture();  // ends a session the keys did not end
  });
  window->PaintedMenuBar()->TrackMenu(0, false);
  driver.SetFrameCallback(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].row, "New");
  EXPECT_EQ(seen[0].place, "1/2");  // its place among the menu's rows
  EXPECT_EQ(seen[0].menu, "File");
  EXPECT_EQ(seen[0].menu_role, "menu");
  EXPECT_EQ(seen[1].row, "About");
  EXPECT_EQ(seen[1].menu, "Help");
  EXPECT_NE(seen[1].object, seen[0].object);
  EXPECT_EQ(seen[1].before, "New");  // not defunct while the reader looks back
  EXPECT_TRUE(Tree::IsDefunct(seen[0].object));  // from the next report on
  EXPECT_EQ(seen[2].row, "New");
  EXPECT_EQ(seen[2].menu, "File");
  EXPECT_NE(seen[2].object, seen[1].object);
}

}  // namespace
}  // namespace uia::atspi

namespace uia::atspi {
namespace {

// A radio group's buttons tell every change of their checked state a
// reader may keep, on every path (an arrow key, a program's call), the
// button that lost it too; the group is one Tab stop, its checked button.
TEST_F(AtspiTreeTest, RadioButtonsTellEveryCheckAndUncheck) {
  window.reset();
  vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
  ASSERT_TRUE(gallery);
  vx::ui::Window& shown = vesk::gallery::WindowOf(*gallery);
  shown.ShowAndActivate();
  shown.Relayout();
  auto loop = shown.Root()->FindByName(L"GalleryLoop");
  auto mono = std::dynamic_pointer_cast<vx::ui::RadioButton>(shown.Root()->FindByName(L"GalleryMono"));
  auto stereo = std::dynamic_pointer_cast<vx::ui::RadioButton>(shown.Root()->FindByName(L"GalleryStereo"));
  ASSERT_TRUE(loop && mono && stereo);
  ASSERT_TRUE(mono->Checked && !stereo->Checked);
  FrameWatch watch;
  Tree objects("Radio", [&watch] { return watch.Windows(); });
  auto step = [&] {
    FrameWatch::Changes changes = watch.Step();
    if (changes.active_changed) objects.SetActiveWindow(changes.active);
    objects.Focus(changes.focus, changes.above);
  };
  step();
  // Tab from the check box before the group (checked by Space) lands on
  // the group's checked button; the check box keeps its state.
  shown.SetFocusedElement(loop.get());
  step();
  AtkObject* loop_object = objects.Focused();
  ASSERT_NE(loop_object, nullptr);
  Told loop_told;
  loop_told.Follow(loop_object);
  win32::SendMessageW(shown.NativeHandle(), win32::WM_KEYDOWN, win32::VK_SPACE, 0);
  step();
  EXPECT_TRUE(HasState(loop_object, ATK_STATE_CHECKED));
  ASSERT_TRUE(shown.MoveFocus(vx::ui::TabDirection::Forward));
  EXPECT_EQ(shown.FocusedElement(), mono.get());
  step();
  EXPECT_EQ(loop_told.seen, (std::vector<std::string>{"checked+", "transient+", "focused-"}));
  AtkObject* mono_object = objects.Focused();
  ASSERT_NE(mono_object, nullptr);
  AtkObject* group = atk_object_get_parent(mono_object);
  ASSERT_NE(group, nullptr);
  AtkObject* stereo_object = atk_object_ref_accessible_child(group, 1);
  ASSERT_NE(stereo_object, nullptr);
  g_object_unref(stereo_object);  // the tree keeps it
  EXPECT_STREQ(atk_object_get_name(stereo_object), "Stereo");
  // A reader meets the group: it keeps what it was told of both.
  EXPECT_TRUE(HasState(mono_object, ATK_STATE_CHECKED));
  EXPECT_FALSE(HasState(stereo_object, ATK_STATE_CHECKED));
  Told mono_told, stereo_told;
  mono_told.Follow(mono_object);
  stereo_told.Follow(stereo_object);
  auto key = [&](int virtual_key) {
    win32::SendMessageW(shown.NativeHandle(), win32::WM_KEYDOWN, static_cast<win32::WPARAM>(virtual_key), 0);
    step();
  };
  auto told = [&] {
    std::vector<std::string> both{"Mono:"};
    both.insert(both.end(), mono_told.seen.begin(), mono_told.seen.end());
    both.push_back("Stereo:");
    both.insert(both.end(), stereo_told.seen.begin(), stereo_told.seen.end());
    mono_told.seen.clear();
    stereo_told.seen.clear();
    return both;
  };
  key(win32::VK_RIGHT);
  EXPECT_EQ(objects.Focused(), stereo_object);
  EXPECT_TRUE(stereo->Checked && !mono->Checked);
  EXPECT_EQ(told(), (std::vector<std::string>{"Mono:", "checked-", "transient+", "focused-", "Stereo:", "checked+",
                                              "focused+"}));
  EXPECT_TRUE(HasState(stereo_object, ATK_STATE_CHECKED));
  EXPECT_FALSE(HasState(mono_object, ATK_STATE_CHECKED));
  key(win32::VK_LEFT);
  EXPECT_EQ(objects.Focused(), mono_object);
  EXPECT_EQ(told(), (std::vector<std::string>{"Mono:", "checked+", "focused+", "Stereo:", "checked-", "transient+",
                                              "focused-"}));
  // A program's call, the focus staying on the button that loses the check.
  stereo->Check();
  step();
  EXPECT_EQ(told(), (std::vector<std::string>{"Mono:", "checked-", "Stereo:", "checked+"}));
  // Space checks the focus's button back.
  key(win32::VK_SPACE);
  EXPECT_EQ(told(), (std::vector<std::string>{"Mono:", "checked+", "Stereo:", "checked-"}));
  stereo->Check();
  step();
  told();
  // The group's one Tab stop is now Stereo.
  shown.SetFocusedElement(loop.get());
  ASSERT_TRUE(shown.MoveFocus(vx::ui::TabDirection::Forward));
  EXPECT_EQ(shown.FocusedElement(), stereo.get());
  ASSERT_TRUE(shown.MoveFocus(vx::ui::TabDirection::Forward));
  EXPECT_NE(shown.FocusedElement(), mono.get());
  ASSERT_TRUE(shown.MoveFocus(vx::ui::TabDirection::Backward));
  EXPECT_EQ(shown.FocusedElement(), stereo.get());
}

}  // namespace
}  // namespace uia::atspi

namespace uia::atspi {
namespace {

// A context menu opened from the keyboard has no row chosen: the menu has
// the keys and is the focus, so a reader hears it open, its rows counted
// (a disabled one unavailable); Down then takes the first row it can.
TEST_F(AtspiTreeTest, AMenuOpenedWithNoRowChosenIsTheFocus) {
  window->ShowAndActivate();
  window->Relayout();
  window->SetFocusedElement(text_box.get());
  FrameWatch watch;
  Tree objects("Context", [&watch] { return watch.Windows(); });
  struct Seen {
    std::string name, role;
    bool cut_enabled = true;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    FrameWatch::Changes changes = watch.Step();
    objects.WindowsChanged();
    if (changes.active_changed) objects.SetActiveWindow(changes.active);
    objects.Focus(changes.focus, changes.above);
    Seen s;
    if (AtkObject* focus = objects.Focused()) {
      s.name = atk_object_get_name(focus);
      s.role = atk_role_get_name(atk_object_get_role(focus));
      AtkObject* menu = s.role == "menu" ? focus : atk_object_get_parent(focus);
      AtkObject* cut = menu ? atk_object_ref_accessible_child(menu, 0) : nullptr;
      if (cut) {
        s.cut_enabled = HasState(cut, ATK_STATE_ENABLED);
        g_object_unref(cut);
      }
    }
    seen.push_back(s);
  };
  vx::ui::MenuItem cut(1, L"Cut");
  cut.enabled = false;
  std::vector<std::function<void()>> steps = {
      [&] { look(); },
      [&] { win32::PostMessageW(window->NativeHandle(), win32::WM_KEYDOWN, win32::VK_DOWN, 0); },
      [&] { look(); },
      [&] { win32::PostMessageW(window->NativeHandle(), win32::WM_KEYDOWN, win32::VK_ESCAPE, 0); },
  };
  std::size_t next = 0;
  vx::ui::Window driver;
  driver.SetFrameCallback([&](double) {
    if (next < steps.size()) steps[next++]();
    else win32::ReleaseCapture();
  });
  window->ShowPopupMenu({20, 20}, {cut, vx::ui::MenuItem(2, L"Paste")}, [](int) {}, 0, {});
  driver.SetFrameCallback(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].role, "menu");
  EXPECT_FALSE(seen[0].cut_enabled);
  EXPECT_EQ(seen[1].name, "Paste");
  EXPECT_EQ(seen[1].role, "menu item");
}

}  // namespace
}  // namespace uia::atspi

namespace uia::atspi {
namespace {

// The items of a segmented control and of a tab bar: an arrow key moves the
// selection and the focus with it; the item left tells that it is no longer
// selected (or checked), the new one that it is, before the focus moves.
TEST_F(AtspiTreeTest, ItemsTellTheSelectionTheyLoseAndGainOnAnArrowKey) {
  window.reset();
  vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
  ASSERT_TRUE(gallery);
  vx::ui::Window& shown = vesk::gallery::WindowOf(*gallery);
  shown.ShowAndActivate();
  shown.Relayout();
  struct Case {
    const wchar_t* id;
    std::vector<std::string> left, reached;
  };
  const Case cases[] = {
      {L"GalleryPeriod", {"checked-", "selected-", "transient+", "focused-"}, {"checked+", "selected+", "focused+"}},
      {L"GalleryTabs", {"selected-", "transient+", "focused-"}, {"selected+", "focused+"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vx::Utf16ToUtf8(c.id));
    auto control = shown.Root()->FindByName(c.id);
    ASSERT_TRUE(control);
    FrameWatch watch;
    Tree objects("Items", [&watch] { return watch.Windows(); });
    auto step = [&] {
      FrameWatch::Changes changes = watch.Step();
      if (changes.active_changed) objects.SetActiveWindow(changes.active);
      objects.Focus(changes.focus, changes.above);
    };
    step();
    shown.SetFocusedElement(control.get());
    step();
    AtkObject* first = objects.Focused();
    ASSERT_NE(first, nullptr);
    AtkObject* second = atk_object_ref_accessible_child(atk_object_get_parent(first), 1);
    ASSERT_NE(second, nullptr);
    g_object_unref(second);  // the tree keeps it
    EXPECT_TRUE(HasState(first, ATK_STATE_SELECTED));
    EXPECT_FALSE(HasState(second, ATK_STATE_SELECTED));
    Told first_told, second_told;
    first_told.Follow(first);
    second_told.Follow(second);
    win32::SendMessageW(shown.NativeHandle(), win32::WM_KEYDOWN, win32::VK_RIGHT, 0);
    step();
    EXPECT_EQ(objects.Focused(), second);
    EXPECT_EQ(first_told.seen, c.left);
    EXPECT_EQ(second_told.seen, c.reached);
  }
}

}  // namespace
}  // namespace uia::atspi

namespace uia::atspi {
namespace {

// Runs `call` on a thread of its own, as the bridge's thread would; the
// window's thread takes the calls it sends meanwhile while `serve` holds.
bool RunBesideTheWindow(const std::function<void()>& call, bool serve) {
  std::future<void> done = std::async(std::launch::async, call);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool in_time = true;
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    if (!serve && std::chrono::steady_clock::now() >= limit) {
      // It waits for the window's thread: served now, so that it ends.
      in_time = false;
      serve = true;
    }
    win32::MSG msg;
    while (serve && win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
      win32::TranslateMessage(&msg);
      win32::DispatchMessageW(&msg);
    }
  }
  return in_time;
}

// The gallery shown and laid out with the keyboard on its element of the
// automation id; null when it has none.
std::shared_ptr<vx::ui::Element> ShowGalleryAt(vesk::gallery::GalleryPtr* gallery, const wchar_t* id) {
  *gallery = vesk::gallery::SetUp(1200, 760);
  if (!*gallery) return nullptr;
  vx::ui::Window& shown = vesk::gallery::WindowOf(**gallery);
  std::shared_ptr<vx::ui::Element> element = shown.Root()->FindByName(id);
  if (!element) return nullptr;
  shown.ShowAndActivate();
  shown.SetFocusedElement(element.get());
  shown.Relayout();
  return element;
}

// Tells the bridge's objects, on a thread of their own, the windows the
// watch reads, the window with the keyboard and the focus with the elements
// above it; false when the window's thread was not there to answer.
bool TellTheFocus(FrameWatch& watch, Tree& objects) {
  FrameWatch::Changes first = watch.Step();
  return RunBesideTheWindow(
      [&] {
        objects.WindowsChanged();
        objects.SetActiveWindow(first.active);
        objects.Focus(first.focus, first.above);
      },
      /*serve=*/true);
}

// Each character typed into the gallery's Name entry is told once (its
// insertion and the caret after it) from what the window's thread read
// before the key: the bridge's thread asks that thread nothing on the way,
// so a window busy drawing never holds the reader's events or the next key.
TEST_F(AtspiTreeTest, ATypedCharacterIsToldWithoutWaitingForTheWindowsThread) {
  window.reset();
  vesk::gallery::GalleryPtr gallery;
  auto name = std::dynamic_pointer_cast<vx::ui::TextBox>(ShowGalleryAt(&gallery, L"GalleryName"));
  ASSERT_TRUE(name);
  FrameWatch watch;
  Tree objects("Typing", [&watch] { return watch.Windows(); });
  ASSERT_TRUE(TellTheFocus(watch, objects));
  AtkObject* field = objects.Focused();
  ASSERT_NE(field, nullptr);
  Told told;
  told.Follow(field);
  for (const wchar_t* typed : {L"a", L"b", L"c"}) {
    name->InsertCommittedText(typed);
    FrameWatch::Changes changes = watch.Step();
    ASSERT_TRUE(changes.focus_changed);
    EXPECT_TRUE(RunBesideTheWindow([&] { objects.Focus(changes.focus, changes.above); }, /*serve=*/false));
  }
  EXPECT_EQ(objects.Focused(), field);
  EXPECT_EQ(told.seen, (std::vector<std::string>{"insert 0 a", "caret 1", "insert 1 b", "caret 2", "insert 2 c",
                                                 "caret 3"}));
}

}  // namespace
}  // namespace uia::atspi

namespace uia::atspi {
namespace {

// The text a reader says a value by (the "valuetext" attribute), or "-".
std::string ValueTextOf(AtkObject* object) {
  std::string found = "-";
  AtkAttributeSet* set = atk_object_get_attributes(object);
  for (GSList* at = set; at; at = at->next) {
    auto* pair = static_cast<AtkAttribute*>(at->data);
    if (std::string(pair->name) == "valuetext") found = pair->value;
  }
  atk_attribute_set_free(set);
  return found;
}

// The containers that only lay the gallery out sit between its Name entry and
// the window as fillers without a name, each its parent's child at its place:
// a reader walking up from the focus passes over them without asking each
// for its name, label and children. The named radio group stays a panel.
TEST_F(AtspiTreeTest, TheLayoutBetweenAFieldAndItsWindowIsUnnamedFillers) {
  window.reset();
  vesk::gallery::GalleryPtr gallery;
  ASSERT_TRUE(ShowGalleryAt(&gallery, L"GalleryName"));
  FrameWatch watch;
  Tree objects("Layout", [&watch] { return watch.Windows(); });
  ASSERT_TRUE(TellTheFocus(watch, objects));
  AtkObject* field = objects.Focused();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(atk_object_get_role(field), ATK_ROLE_ENTRY);
  std::vector<AtkRole> between;
  bool served = RunBesideTheWindow(
      [&] {
        AtkObject* at = atk_object_get_parent(field);
        for (; at && atk_object_get_role(at) != ATK_ROLE_FRAME; at = atk_object_get_parent(at)) {
          between.push_back(atk_object_get_role(at));
          EXPECT_STREQ(atk_object_get_name(at), "");
          AtkObject* parent = atk_object_get_parent(at);
          AtkObject* again = parent ? atk_object_ref_accessible_child(parent, atk_object_get_index_in_parent(at)) : nullptr;
          EXPECT_EQ(again, at);
          if (again) g_object_unref(again);
        }
        EXPECT_NE(at, nullptr);
      },
      /*serve=*/true);
  ASSERT_TRUE(served);
  ASSERT_FALSE(between.empty());
  EXPECT_EQ(between, std::vector<AtkRole>(between.size(), ATK_ROLE_FILLER));

  std::function<AtkObject*(AtkObject*)> channels = [&](AtkObject* at) -> AtkObject* {
    if (std::string(atk_object_get_name(at)) == "Channels") return at;
    for (gint i = 0; i < atk_object_get_n_accessible_children(at); ++i) {
      AtkObject* child = atk_object_ref_accessible_child(at, i);
      AtkObject* found = child ? channels(child) : nullptr;
      if (child) g_object_unref(child);
      if (found) return found;
    }
    return nullptr;
  };
  AtkObject* group = nullptr;
  ASSERT_TRUE(RunBesideTheWindow([&] { group = channels(objects.Application()); }, /*serve=*/true));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(atk_object_get_role(group), ATK_ROLE_PANEL);
}

// The gallery's start time is said as a timecode, and each change with the
// part that changed first, by its name and number (a step of frames that
// carries into the seconds names the seconds); the part is said only until
// the field loses the focus. Each change is told once.
TEST_F(AtspiTreeTest, ATimecodeChangeSaysWhichPartChanged) {
  window.reset();
  vesk::gallery::GalleryPtr gallery;
  auto time = std::dynamic_pointer_cast<vx::ui::TimecodeField>(ShowGalleryAt(&gallery, L"GalleryTime"));
  ASSERT_TRUE(time);
  ASSERT_EQ(time->Rate().numerator, 24);
  vx::ui::Window& shown = vesk::gallery::WindowOf(*gallery);
  auto name = shown.Root()->FindByName(L"GalleryName");
  FrameWatch watch;
  Tree objects("Timecode", [&watch] { return watch.Windows(); });
  auto step = [&] {
    FrameWatch::Changes changes = watch.Step();
    if (changes.active_changed) objects.SetActiveWindow(changes.active);
    objects.Focus(changes.focus, changes.above);
  };
  step();
  AtkObject* field = objects.Focused();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(atk_object_get_role(field), ATK_ROLE_SPIN_BUTTON);
  EXPECT_EQ(ValueTextOf(field), "00:00:00:00");
  Told told;
  told.Follow(field);
  constexpr std::int64_t kSecond = vx::ui::TimeUnitsPerSecond;
  struct Change {
    std::function<void()> make;
    const char* said;
  };
  auto key = [&](int virtual_key) {
    return [&shown, virtual_key] {
      win32::SendMessageW(shown.NativeHandle(), win32::WM_KEYDOWN, static_cast<win32::WPARAM>(virtual_key), 0);
    };
  };
  const Change changes[] = {
      {key(win32::VK_UP), "frames 1, 00:00:00:01"},
      {[&] { time->ApplyInteractiveValue(time->Value() + kSecond, true); }, "seconds 1, 00:00:01:01"},
      {[&] { time->ApplyInteractiveValue(time->Value() + 60 * kSecond, true); }, "minutes 1, 00:01:01:01"},
      {[&] { time->ApplyInteractiveValue(time->Value() + 3600 * kSecond, true); }, "hours 1, 01:01:01:01"},
      {key(win32::VK_DOWN), "frames 0, 01:01:01:00"},
      {key(win32::VK_DOWN), "seconds 0, 01:01:00:23"},
      {key(win32::VK_PRIOR), "seconds 1, 01:01:01:09"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.said);
    change.make();
    step();
    EXPECT_EQ(ValueTextOf(field), change.said);
    EXPECT_EQ(told.seen, std::vector<std::string>{"value"});
    told.seen.clear();
  }
  // Back on the field after another control: the timecode alone.
  shown.SetFocusedElement(name.get());
  step();
  shown.SetFocusedElement(time.get());
  step();
  EXPECT_EQ(objects.Focused(), field);
  EXPECT_EQ(ValueTextOf(field), "01:01:01:09");
}

}  // namespace
}  // namespace uia::atspi
