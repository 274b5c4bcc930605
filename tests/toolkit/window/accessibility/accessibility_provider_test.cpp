// The provider as a client sees it: the get-object answer, stale providers,
// items past the count, navigation, runtime ids, focus events and
// notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "platform/uia/client.h"
#include "platform/win32/headless.h"
#include "platform/win32/window.h"
#include "tests/toolkit/window/accessibility/accessibility_fixture.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/audio_meter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/tag_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/window/accessibility/automation_adapters.h"
#include "toolkit/window/window.h"
#include "tools/dock_demo/dock_demo.h"
#include "tools/gallery/gallery.h"

namespace vx::ui {
namespace {

using testing::AccessibilityFixture;

// These tests drive real toolkit windows through a UI Automation client and compare its answers
// with the state of the elements. A test builds an element tree, hands it to Open and then calls
// Connect for the root node, from which other nodes are reached by navigation, by id or by point.
// Open has to come first, since a window without a root has no provider to give. Queries return a
// status and write their result through a pointer, so tests check both. Events arrive only after
// Subscribe, and TakeEvents empties the queue, so each call sees what was raised since the last
// one.
class ProviderTest : public AccessibilityFixture {};

// The automation ids of the nodes, in order.
std::vector<std::wstring> ProviderTestIds(uia::Client& client, const std::vector<uia::Node>& nodes) {
  std::vector<std::wstring> ids;
  for (const uia::Node& node : nodes) {
    // Declared inside the loop, so a node whose query fails adds an empty entry instead of the
    // previous node's id, and positions in the result still match those in the input.
    std::wstring id;
    client.AutomationId(node, &id);
    ids.push_back(id);
  }
  return ids;
}

// The name set here comes back to the client as the automation id. It is not an accessible name,
// so such a panel still counts as a plain layout container.
std::shared_ptr<Element> NamedPanel(const wchar_t* name) {
  auto panel = std::make_shared<Element>();
  panel->SetName(name);
  return panel;
}

// The time in milliseconds that the test clock reports. It lives at namespace scope because the
// lambda installed as the clock captures nothing.
std::int64_t g_provider_test_now = 0;

TEST_F(ProviderTest, OnlyTheRootObjectIdOfAWindowWithARootGetsAProvider) {
  // The clock is replaced and the recorded request forgotten before anything else, so neither real
  // time nor a request made by an earlier test in the same process can affect the checks below.
  SetAutomationClockForTesting([] { return g_provider_test_now; });
  ForgetAutomationRequestForTesting();
  g_provider_test_now = 5000;
  // The argument is a maximum age in seconds. With a limit this large a recorded request would
  // count however old it was, so false here means that none is recorded.
  EXPECT_FALSE(AutomationClientsActive(1e9));
  Open(nullptr);
  uia::Node root;
  EXPECT_EQ(client.Connect(window->NativeHandle(), &root), win32::E_FAIL);
  EXPECT_FALSE(root);
  // A window without root records no request.
  EXPECT_FALSE(AutomationClientsActive(1e9));

  window->SetContent(NamedPanel(L"content"));
  // The message carries the ordinary client-area object id instead of the one UI Automation asks
  // with, so it gets 0 as its answer even though the window now has a root.
  EXPECT_EQ(win32::SendMessageW(window->NativeHandle(), win32::WM_GETOBJECT, 0, win32::OBJID_CLIENT), 0);
  // This request is recorded at 5000 on the test clock, which is the starting point for the ages
  // checked below.
  root = Connect();
  ASSERT_TRUE(root);
  std::wstring id;
  EXPECT_EQ(client.AutomationId(root, &id), uia::S_OK);
  EXPECT_EQ(id, L"content");
  int type = 0;
  EXPECT_EQ(client.ControlType(root, &type), uia::S_OK);
  EXPECT_EQ(type, uia::UIA_WindowControlTypeId);
  // The request is aged in milliseconds; one at time 0 still counts.
  g_provider_test_now = 7000;
  // The age is 7000 - 5000 = 2000 ms. A limit of 2 s still includes it and 1.999 s does not, so
  // the limit itself is inclusive.
  EXPECT_TRUE(AutomationClientsActive(2));
  EXPECT_FALSE(AutomationClientsActive(1.999));
  // Winding the clock back to 0 gives a request with timestamp 0 and age 0. It must be accepted
  // with a limit of 0, so a timestamp of 0 cannot double as the mark for no request.
  g_provider_test_now = 0;
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(AutomationClientsActive(0));
}

TEST_F(ProviderTest, ProvidersFromBeforeARebuildAreStale) {
  auto content = NamedPanel(L"content");
  auto child = NamedPanel(L"child");
  content->AddChild(child);
  Open(content);
  uia::Node root = Connect();
  uia::Node first;
  // Both nodes are fetched and shown to work before the rebuild. Otherwise the errors expected
  // afterwards could come from nodes that were bad from the start.
  ASSERT_EQ(client.Navigate(root, uia::NavigateDirection_FirstChild, &first), uia::S_OK);
  std::wstring id;
  ASSERT_EQ(client.AutomationId(first, &id), uia::S_OK);

  // The rebuild invalidates the providers handed out so far, the root's included, even though the
  // client still holds references to them.
  window->RebuildHostedRoot();
  EXPECT_EQ(client.AutomationId(first, &id), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(client.AutomationId(root, &id), uia::UIA_E_ELEMENTNOTAVAILABLE);
  // The old root is no fragment root any more.
  EXPECT_EQ(uia::Client::Run(root.Thread(),
                             [&] {
                               void* out = nullptr;
                               return root.Provider()->QueryInterface(uia::IID_IRawElementProviderFragmentRoot, &out);
                             }),
            uia::E_NOINTERFACE);
  uia::UiaRect bounds;
  EXPECT_EQ(client.Bounds(first, &bounds), uia::UIA_E_ELEMENTNOTAVAILABLE);
  // Connecting again yields a working provider for the same content, so a client recovers by
  // asking the window anew, not by keeping its old nodes.
  uia::Node again = Connect();
  EXPECT_EQ(client.AutomationId(again, &id), uia::S_OK);
  EXPECT_EQ(id, L"content");
}

TEST_F(ProviderTest, AnItemPastTheCountFailsEverythingButItsRuntimeId) {
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"A", L"B", L"C"});
  auto content = NamedPanel(L"content");
  content->AddChild(tabs);
  Open(content);
  uia::Node root = Connect();
  uia::Node bar, last;
  ASSERT_EQ(client.Navigate(root, uia::NavigateDirection_FirstChild, &bar), uia::S_OK);
  ASSERT_EQ(client.Navigate(bar, uia::NavigateDirection_LastChild, &last), uia::S_OK);
  std::wstring id;
  ASSERT_EQ(client.AutomationId(last, &id), uia::S_OK);
  // Item ids count from 0, so the last of three tabs is number 2.
  EXPECT_EQ(id, L"library-tab-2");

  // Removing the label directly lowers the count to 2 without any rebuild. The node still refers
  // to index 2, now one past the last valid index 1, so each call has to compare its index with
  // the current count.
  tabs->labels.pop_back();
  std::wstring name;
  uia::UiaRect bounds;
  uia::Node next;
  EXPECT_EQ(client.Name(last, &name), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(client.Bounds(last, &bounds), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(client.Navigate(last, uia::NavigateDirection_Parent, &next), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(client.SetFocus(last), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_EQ(client.Select(last), uia::UIA_E_ELEMENTNOTAVAILABLE);
  // The callback would return S_OK if it ran, so the expected error shows that the pattern is
  // refused before the callback's result could matter.
  EXPECT_EQ(client.WithPattern(last, uia::UIA_InvokePatternId, [](uia::IUnknown*) { return uia::S_OK; }),
            uia::UIA_E_ELEMENTNOTAVAILABLE);
  // The runtime id needs nothing from the element's current items, so it stays readable and a
  // client can still tell which node has gone.
  std::vector<int> runtime_id;
  EXPECT_EQ(client.RuntimeId(last, &runtime_id), uia::S_OK);
  ASSERT_EQ(runtime_id.size(), 4u);
  EXPECT_EQ(runtime_id[0], uia::UiaAppendRuntimeId);
  // The last part is the item index plus one, here 2 + 1 = 3. The value 0 in that place stands for
  // the element itself, so an element and its first item cannot share an id.
  EXPECT_EQ(runtime_id[3], 3);
}

TEST_F(ProviderTest, NavigationRuntimeIdsAndTheFragmentRoot) {
  auto content = NamedPanel(L"content");
  auto shown = NamedPanel(L"shown");
  auto hidden = NamedPanel(L"hidden");
  auto list = std::make_shared<ListView>();
  list->SetName(L"list");
  list->SetRowCount(2);
  hidden->SetVisible(false);
  content->AddChild(shown);
  content->AddChild(list);
  content->AddChild(hidden);
  // The root's own parent lies outside the window's tree.
  auto outside = NamedPanel(L"outside");
  outside->AddChild(content);
  Open(content);
  uia::Node root = Connect();

  std::vector<uia::Node> children;
  ASSERT_EQ(client.Children(root, &children), uia::S_OK);
  std::vector<std::wstring> ids = ProviderTestIds(client, children);
  // Children come in the order they were added, and the invisible panel is among them. Being
  // hidden affects the offscreen property, not membership in the tree.
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"shown", L"list", L"hidden"}));

  // A list exposes its rows; its scroll bar, arranged with no area, is passed over.
  std::vector<uia::Node> rows;
  ASSERT_EQ(client.Children(children[1], &rows), uia::S_OK);
  ASSERT_EQ(rows.size(), 2u);
  std::wstring row_id;
  client.AutomationId(rows[1], &row_id);
  EXPECT_EQ(row_id, L"library-row-1");
  uia::Node up;
  ASSERT_EQ(client.Navigate(rows[1], uia::NavigateDirection_Parent, &up), uia::S_OK);
  // Runtime ids are compared instead of node objects, because two calls that reach the same
  // element may hand back separate nodes.
  std::vector<int> list_id, up_id, row_runtime;
  client.RuntimeId(children[1], &list_id);
  client.RuntimeId(up, &up_id);
  client.RuntimeId(rows[0], &row_runtime);
  EXPECT_EQ(list_id, up_id);
  // The list itself ends in 0 and its row 0 ends in 1, which is the index plus one.
  EXPECT_EQ(list_id.back(), 0);
  EXPECT_EQ(row_runtime.back(), 1);
  uia::Node before;
  std::vector<int> before_id;
  // The previous sibling of row 1 has to carry the same runtime id as row 0 had when it was
  // reached through Children.
  ASSERT_EQ(client.Navigate(rows[1], uia::NavigateDirection_PreviousSibling, &before), uia::S_OK);
  client.RuntimeId(before, &before_id);
  EXPECT_EQ(before_id, row_runtime);
  // The last child is the last entry, hidden or not.
  uia::Node last;
  ASSERT_EQ(client.Navigate(root, uia::NavigateDirection_LastChild, &last), uia::S_OK);
  std::wstring last_id;
  client.AutomationId(last, &last_id);
  EXPECT_EQ(last_id, L"hidden");

  uia::Node none;
  // Having no neighbour is not an error: the call succeeds and leaves the node empty. The root
  // answers this way for its parent although its element does have one, because navigation stops
  // at the window's root.
  EXPECT_EQ(client.Navigate(root, uia::NavigateDirection_Parent, &none), uia::S_OK);
  EXPECT_FALSE(none);
  EXPECT_EQ(client.Navigate(children[2], uia::NavigateDirection_NextSibling, &none), uia::S_OK);
  EXPECT_FALSE(none);

  // Only the root answers as the fragment root.
  auto fragment_root = [&](const uia::Node& node) {
    return uia::Client::Run(node.Thread(), [&] {
      void* out = nullptr;
      uia::HRESULT hr = node.Provider()->QueryInterface(uia::IID_IRawElementProviderFragmentRoot, &out);
      // A successful QueryInterface hands out a reference, which must be released here or the
      // provider would outlive the test's nodes. On failure the pointer stays null and there is
      // nothing to release.
      if (out) static_cast<uia::IUnknown*>(out)->Release();
      return hr;
    });
  };
  // Any provider's fragment root is the root.
  uia::Node from_row;
  // The whole chain runs in a single call on the provider's thread: row to fragment, fragment to
  // its root, root to the simple interface that a node is built from. Each early return happens
  // only when the step before it produced no interface to release.
  EXPECT_EQ(uia::Client::Run(rows[0].Thread(),
                             [&] {
                               void* fragment = nullptr;
                               uia::HRESULT hr =
                                   rows[0].Provider()->QueryInterface(uia::IID_IRawElementProviderFragment, &fragment);
                               if (hr != uia::S_OK) return hr;
                               uia::IRawElementProviderFragmentRoot* top = nullptr;
                               hr = static_cast<uia::IRawElementProviderFragment*>(fragment)->get_FragmentRoot(&top);
                               static_cast<uia::IRawElementProviderFragment*>(fragment)->Release();
                               if (hr != uia::S_OK) return hr;
                               void* simple = nullptr;
                               hr = top->QueryInterface(uia::IID_IRawElementProviderSimple, &simple);
                               top->Release();
                               // The reference gained from the last query is not released here but
                               // goes into the node, together with the thread on which later calls
                               // have to run.
                               from_row = uia::Node(static_cast<uia::IRawElementProviderSimple*>(simple), rows[0].Thread());
                               return hr;
                             }),
            uia::S_OK);
  std::vector<int> root_runtime, from_row_runtime;
  client.RuntimeId(root, &root_runtime);
  client.RuntimeId(from_row, &from_row_runtime);
  EXPECT_EQ(from_row_runtime, root_runtime);
  EXPECT_EQ(fragment_root(root), uia::S_OK);
  EXPECT_EQ(fragment_root(children[0]), uia::E_NOINTERFACE);
  EXPECT_EQ(fragment_root(rows[0]), uia::E_NOINTERFACE);
  // Starts with a value other than the expected one, so a call that reports success without
  // writing its result is caught below.
  uia::ProviderOptions options = uia::ProviderOptions_ClientSideProvider;
  EXPECT_EQ(uia::Client::Run(rows[0].Thread(), [&] { return rows[0].Provider()->get_ProviderOptions(&options); }),
            uia::S_OK);
  EXPECT_EQ(options, uia::ProviderOptions_ServerSideProvider);
}

// Each provider holds the window's lifetime record while a client holds it,
// and lets go of it when the last reference goes.
TEST_F(ProviderTest, ReleasedProvidersLetGoOfTheWindowsLifetimeRecord) {
  auto content = NamedPanel(L"content");
  content->AddChild(NamedPanel(L"child"));
  Open(content);
  // Only the difference from this count matters, since the window and the toolkit may hold
  // references of their own.
  const long before = window->Lifetime().use_count();
  {
    // The nodes live in an inner block so that they are destroyed before the final count is read.
    uia::Node root = Connect();
    std::vector<uia::Node> children;
    ASSERT_EQ(client.Children(root, &children), uia::S_OK);
    EXPECT_GT(window->Lifetime().use_count(), before);
  }
  EXPECT_EQ(window->Lifetime().use_count(), before);
}

TEST_F(ProviderTest, NavigationPassesOverScrollBarsWithoutArea) {
  // An editor's way: a bar with room, and bars it keeps no room for.
  auto content = NamedPanel(L"content");
  auto flat_first = std::make_shared<ScrollBar>(kScrollVertical);
  auto text = NamedPanel(L"text");
  auto bar = std::make_shared<ScrollBar>(kScrollVertical);
  auto flat_last = std::make_shared<ScrollBar>(kScrollHorizontal);
  bar->SetName(L"bar");
  content->AddChild(flat_first);
  content->AddChild(text);
  content->AddChild(bar);
  content->AddChild(flat_last);
  Open(content);
  // The rectangles are set after Open so that a layout made while opening cannot replace them. The
  // first bar has height but no width and the last has neither, so a single missing side is enough
  // for a bar to be passed over.
  flat_first->Arrange({0, 0, 0, 300});
  bar->Arrange({388, 0, 12, 300});
  flat_last->Arrange({0, 0, 0, 0});
  uia::Node root = Connect();

  std::vector<uia::Node> children;
  ASSERT_EQ(client.Children(root, &children), uia::S_OK);
  std::vector<std::wstring> ids = ProviderTestIds(client, children);
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"text", L"bar"}));
  uia::Node edge;
  // The last entry is the flat horizontal bar, so the search for the last child has to step back
  // to the one with room.
  ASSERT_EQ(client.Navigate(root, uia::NavigateDirection_LastChild, &edge), uia::S_OK);
  std::wstring last_id;
  client.AutomationId(edge, &last_id);
  EXPECT_EQ(last_id, L"bar");
  // Only a flat bar lies before the text. Passing over it leaves no sibling at all, and the answer
  // is an empty node with a successful status.
  ASSERT_EQ(client.Navigate(children[0], uia::NavigateDirection_PreviousSibling, &edge), uia::S_OK);
  EXPECT_FALSE(edge);
}

TEST_F(ProviderTest, ASnapshotReadsTheSubtreeDepthFirst) {
  auto content = NamedPanel(L"content");
  auto panel = NamedPanel(L"panel");
  panel->AddChild(NamedPanel(L"inner"));
  content->AddChild(panel);
  content->AddChild(NamedPanel(L"last"));
  Open(content);
  uia::Node root = Connect();
  std::vector<uia::NodeFacts> facts;
  // The snapshot covers the root and all that lies below it in one call, with each entry carrying
  // its depth so that the tree can be rebuilt from a flat list.
  ASSERT_EQ(client.Snapshot(root, &facts), uia::S_OK);
  std::vector<std::pair<int, std::wstring>> seen;
  for (const uia::NodeFacts& f : facts) seen.emplace_back(f.depth, f.automation_id);
  // The inner panel at depth 2 comes before its parent's sibling at depth 1. A breadth-first walk
  // would give both depth 1 entries first.
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::wstring>>{
                      {0, L"content"}, {1, L"panel"}, {2, L"inner"}, {1, L"last"}}));
  EXPECT_EQ(facts[0].control_type, uia::UIA_WindowControlTypeId);
  window->RebuildHostedRoot();
  // A snapshot taken from a stale root fails as a whole, as single queries do.
  EXPECT_EQ(client.Snapshot(root, &facts), uia::UIA_E_ELEMENTNOTAVAILABLE);
}

TEST_F(ProviderTest, ControlElementsOffscreenAndBounds) {
  auto content = NamedPanel(L"");
  auto container = std::make_shared<Element>();
  auto hidden = NamedPanel(L"hidden");
  hidden->SetVisible(false);
  // An automation id is no accessible name: a layout container with one is
  // no control element either.
  auto layout = NamedPanel(L"layout");
  // Unnamed as well, but a label, or able to take the keyboard.
  auto label = std::make_shared<Label>(L"Speed");
  auto focusable = std::make_shared<Element>();
  focusable->SetFocusable(true);
  content->AddChild(container);
  content->AddChild(hidden);
  content->AddChild(layout);
  content->AddChild(label);
  content->AddChild(focusable);
  Open(content);
  uia::Node root = Connect();
  std::vector<uia::Node> children;
  ASSERT_EQ(client.Children(root, &children), uia::S_OK);
  ASSERT_EQ(children.size(), 5u);
  // Indices follow the order of the AddChild calls: 0 container, 1 hidden, 2 layout, 3 label, 4
  // focusable.
  for (std::size_t i : {3, 4}) {
    bool control = false;
    EXPECT_EQ(client.BoolProperty(children[i], uia::UIA_IsControlElementPropertyId, &control), uia::S_OK);
    EXPECT_TRUE(control) << i;
  }
  // Each flag starts with the opposite of the value expected first, so an answer that was not
  // written cannot pass for a correct one.
  bool control = true, offscreen = false;
  EXPECT_EQ(client.BoolProperty(children[0], uia::UIA_IsControlElementPropertyId, &control), uia::S_OK);
  EXPECT_FALSE(control);
  control = true;
  EXPECT_EQ(client.BoolProperty(children[2], uia::UIA_IsControlElementPropertyId, &control), uia::S_OK);
  EXPECT_FALSE(control);
  // Giving the panel an accessible name turns it into a control element at once. The same node is
  // asked again without a rebuild, so the property is worked out when it is queried.
  layout->SetAccessibleName(L"Layout", /*literal=*/true);
  EXPECT_EQ(client.BoolProperty(children[2], uia::UIA_IsControlElementPropertyId, &control), uia::S_OK);
  EXPECT_TRUE(control);
  EXPECT_EQ(client.BoolProperty(children[1], uia::UIA_IsOffscreenPropertyId, &offscreen), uia::S_OK);
  EXPECT_TRUE(offscreen);

  uia::UiaRect bounds;
  ASSERT_EQ(client.Bounds(root, &bounds), uia::S_OK);
  // The client gets screen coordinates, so the expected rectangle is converted by the window
  // before the comparison.
  Rect expected = window->ElementBoundsToScreen(window->Root());
  EXPECT_DOUBLE_EQ(bounds.left, expected.x);
  EXPECT_DOUBLE_EQ(bounds.width, expected.width);
}

// Each stock control, and its first item where it has items, answers the
// control type of its role; items answer ids by their element's kind.
TEST_F(ProviderTest, StockControlsAndTheirItemsAnswerTheirControlTypesAndIds) {
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(2);
  auto canvas = std::make_shared<CanvasView>();
  canvas->SetItems({Rect{0, 0, 10, 10}});
  auto list = std::make_shared<ListView>();
  list->SetRowCount(2);
  auto tree = std::make_shared<TreeView>();
  auto node = std::make_shared<TreeNode>();
  node->id = L"n";
  node->text = L"Node";
  tree->SetRootNodes({node});
  auto strip = std::make_shared<DocumentStrip>();
  DocumentStrip::Document document;
  document.id = 1;
  document.title = L"Doc";
  strip->SetDocuments({document});
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"One", L"Two"});
  auto bar = std::make_shared<ScrollBar>(kScrollVertical);
  // One row per control. An item type of 0 means that the control is tested without items, and the
  // loop then skips the item checks for it.
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    int type;       // the element's control type
    int item_type;  // its first item's, 0 without items
    const wchar_t* item_id;
  };
  const Case cases[] = {
      {"button", std::make_shared<Button>(L"Run"), uia::UIA_ButtonControlTypeId, 0, L""},
      {"popup menu", std::make_shared<PopupMenu>(std::vector<MenuItem>{MenuItem(1, L"Open")}),
       uia::UIA_MenuControlTypeId, uia::UIA_MenuItemControlTypeId, L"library-row-0"},
      {"radio button", std::make_shared<RadioButton>(L"Mono"), uia::UIA_RadioButtonControlTypeId, 0, L""},
      {"check box", std::make_shared<CheckBox>(L"Loop"), uia::UIA_CheckBoxControlTypeId, 0, L""},
      {"slider", std::make_shared<Slider>(), uia::UIA_SliderControlTypeId, 0, L""},
      {"progress bar", std::make_shared<ProgressBar>(), uia::UIA_ProgressBarControlTypeId, 0, L""},
      {"audio meter", std::make_shared<AudioMeter>(), uia::UIA_ProgressBarControlTypeId, 0, L""},
      {"numeric field", std::make_shared<NumericField>(), uia::UIA_SpinnerControlTypeId, 0, L""},
      {"timecode field", std::make_shared<TimecodeField>(), uia::UIA_SpinnerControlTypeId, 0, L""},
      {"combo box", std::make_shared<ComboBox>(), uia::UIA_ComboBoxControlTypeId, 0, L""},
      {"scroll bar", bar, uia::UIA_ScrollBarControlTypeId, 0, L""},
      {"colour picker", std::make_shared<ColorPicker>(), uia::UIA_SliderControlTypeId, 0, L""},
      {"grid", grid, uia::UIA_DataGridControlTypeId, uia::UIA_DataItemControlTypeId, L"grid-cell-0"},
      {"canvas", canvas, uia::UIA_ListControlTypeId, uia::UIA_DataItemControlTypeId, L"canvas-item-0"},
      {"code editor", std::make_shared<CodeEditor>(), uia::UIA_DocumentControlTypeId, 0, L""},
      {"text area", std::make_shared<TextArea>(), uia::UIA_EditControlTypeId, 0, L""},
      {"text box", std::make_shared<TextBox>(), uia::UIA_EditControlTypeId, 0, L""},
      {"list", list, uia::UIA_ListControlTypeId, uia::UIA_ListItemControlTypeId, L"library-row-0"},
      {"tree", tree, uia::UIA_TreeControlTypeId, uia::UIA_TreeItemControlTypeId, L"library-tree-item-0"},
      {"tab bar", std::make_shared<TabBar>(std::vector<std::wstring>{L"Files"}), uia::UIA_TabControlTypeId,
       uia::UIA_TabItemControlTypeId, L"library-tab-0"},
      {"document strip", strip, uia::UIA_TabControlTypeId, uia::UIA_TabItemControlTypeId, L"document-tab-0"},
      {"segmented control", segments, uia::UIA_GroupControlTypeId, uia::UIA_RadioButtonControlTypeId, L"segment-0"},
      {"label", std::make_shared<Label>(L"Speed"), uia::UIA_TextControlTypeId, 0, L""},
  };
  auto content = NamedPanel(L"content");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Names are built from the position in the table, such as c0 for the button and c10 for the
    // scroll bar, so each element can be found again by id whatever its type.
    cases[i].element->SetName(L"c" + std::to_wstring(i));
    content->AddChild(cases[i].element);
  }
  Open(content);
  // A new document tab grows from nothing over its opening animation.
  strip->Tick(10);
  // Each control gets a band 56 high at steps of 60, so number 3 starts at y = 180 and no two
  // overlap. The area matters for the scroll bar above all, which would not be listed in the tree
  // without it.
  for (std::size_t i = 0; i < std::size(cases); ++i) cases[i].element->Arrange({0, 60.0f * i, 300, 56});
  uia::Node root = Connect();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    uia::Node element;
    // A missing element ends the test here, since the checks after it would run on an empty node.
    ASSERT_EQ(client.FindByAutomationId(root, L"c" + std::to_wstring(i), &element), uia::S_OK);
    int type = 0;
    EXPECT_EQ(client.ControlType(element, &type), uia::S_OK);
    EXPECT_EQ(type, c.type);
    if (!c.item_type) continue;
    uia::Node item;
    ASSERT_EQ(client.Navigate(element, uia::NavigateDirection_FirstChild, &item), uia::S_OK);
    ASSERT_TRUE(item);
    type = 0;
    EXPECT_EQ(client.ControlType(item, &type), uia::S_OK);
    EXPECT_EQ(type, c.item_type);
    std::wstring id;
    EXPECT_EQ(client.AutomationId(item, &id), uia::S_OK);
    EXPECT_EQ(id, c.item_id);
    // The item lies on its element.
    uia::UiaRect outer, inner;
    ASSERT_EQ(client.Bounds(element, &outer), uia::S_OK);
    ASSERT_EQ(client.Bounds(item, &inner), uia::S_OK);
    EXPECT_GT(inner.width, 0);
    EXPECT_GT(inner.height, 0);
    // Only the item's top edge has to lie within the element. An item may reach past the bottom of
    // the 56 high band without failing.
    EXPECT_GE(inner.top, outer.top);
    EXPECT_LE(inner.top, outer.top + outer.height);
  }
}

// A button's help text, and how a disabled panel above it makes it neither
// enabled nor focusable.
TEST_F(ProviderTest, ADisabledAncestorDisablesAndUnfocusesAnElement) {
  auto content = NamedPanel(L"content");
  auto panel = NamedPanel(L"panel");
  auto button = std::make_shared<Button>(L"Run");
  button->SetName(L"run");
  button->SetHelpText(L"Runs the card");
  panel->AddChild(button);
  content->AddChild(panel);
  Open(content);
  uia::Node root = Connect();
  uia::Node node;
  ASSERT_EQ(client.FindByAutomationId(root, L"run", &node), uia::S_OK);
  std::wstring help;
  EXPECT_EQ(client.StringProperty(node, uia::UIA_HelpTextPropertyId, &help), uia::S_OK);
  EXPECT_EQ(help, L"Runs the card");
  // The enabled state is checked first, as proof that the button answers true while nothing above
  // it is disabled. Only the panel is changed, so the second pass depends entirely on the
  // ancestor.
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    panel->SetEnabled(!disabled);
    // Both flags start with the wrong answer for the pass: with the panel disabled they start true
    // and must become false, and the other way round.
    bool enabled = disabled, focusable = disabled;
    EXPECT_EQ(client.BoolProperty(node, uia::UIA_IsEnabledPropertyId, &enabled), uia::S_OK);
    EXPECT_EQ(client.BoolProperty(node, uia::UIA_IsKeyboardFocusablePropertyId, &focusable), uia::S_OK);
    EXPECT_EQ(enabled, !disabled);
    EXPECT_EQ(focusable, !disabled);
  }
}

// A menu's disabled row answers disabled and not focusable, the others as
// their menu does.
TEST_F(ProviderTest, AMenusDisabledRowIsDisabled) {
  auto content = NamedPanel(L"content");
  MenuItem cut(2, L"Cut");
  // Only the second row is disabled while the menu stays enabled, so the answer has to come from
  // the row and not from the element that owns it.
  cut.enabled = false;
  auto menu = std::make_shared<PopupMenu>(std::vector<MenuItem>{MenuItem(1, L"Paste"), cut});
  menu->SetName(L"menu");
  content->AddChild(menu);
  Open(content);
  uia::Node root = Connect();
  uia::Node node;
  ASSERT_EQ(client.FindByAutomationId(root, L"menu", &node), uia::S_OK);
  std::vector<uia::Node> rows;
  ASSERT_EQ(client.Children(node, &rows), uia::S_OK);
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // The starting values are the reverse of those expected: false for row 0 and true for row 1.
    bool enabled = i != 0, focusable = i != 0;
    EXPECT_EQ(client.BoolProperty(rows[i], uia::UIA_IsEnabledPropertyId, &enabled), uia::S_OK);
    EXPECT_EQ(client.BoolProperty(rows[i], uia::UIA_IsKeyboardFocusablePropertyId, &focusable), uia::S_OK);
    EXPECT_EQ(enabled, i == 0);
    EXPECT_EQ(focusable, i == 0);
  }
}

// A hit test takes a screen point, rounded to whole pixels, into the
// window's DIPs and answers the element there.
TEST_F(ProviderTest, AHitTestFindsTheElementAtARoundedScreenPointInDips) {
  win32::MonitorDesc monitor;
  monitor.rect = {0, 0, 1920, 1080};
  monitor.work = {0, 0, 1920, 1040};
  // 192 is twice the Windows base of 96 dots per inch, which gives a scale of 2 and makes a mix-up
  // of pixels and DIPs visible in the results.
  monitor.dpi = 192;
  // The monitor is set before the window opens so that the window starts out with its scale. The
  // assertion after Open stops the test if it did not.
  win32::headless::SetMonitors({monitor});
  auto content = NamedPanel(L"content");
  auto upper = NamedPanel(L"upper");
  auto lower = NamedPanel(L"lower");
  content->AddChild(upper);
  content->AddChild(lower);
  Open(content);
  ASSERT_FLOAT_EQ(window->DpiScale(), 2);
  upper->Arrange({0, 0, 100, 50});
  lower->Arrange({0, 60, 100, 50});
  uia::Node root = Connect();
  // In screen pixels the lower panel is 200 wide and 100 high, and the gap above it is 20 high,
  // from the upper panel's end at 50 DIPs to 60 DIPs. A point 12 pixels up is therefore 6 DIPs
  // into the gap and hits only the content behind both panels.
  const Rect target = window->ElementBoundsToScreen(lower.get());
  struct Case {
    double x, y;
    const wchar_t* id;
  };
  const Case cases[] = {
      {target.x + 10, target.y + 10, L"lower"},
      {target.x + 10, target.y - 0.4, L"lower"},   // rounds onto its top row
      {target.x + 10, target.y - 12, L"content"},  // the gap above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y - target.y);
    uia::Node found;
    ASSERT_EQ(client.ElementFromPoint(root, c.x, c.y, &found), uia::S_OK);
    std::wstring id;
    // If nothing was found the id stays empty and the comparison below reports the case, with the
    // offset from the trace.
    if (found) client.AutomationId(found, &id);
    EXPECT_EQ(id, c.id);
  }
}

// Four items: the first has a rectangle, the others none, no height or no
// width.
class FourItems : public Element {
 public:
  std::uint32_t AccessibleItemCount() override { return 4; }
  Rect AccessibleItemBounds(std::uint32_t index) override {
    const Rect bounds[] = {{10, 10, 40, 20}, {}, {10, 40, 40, 0}, {10, 40, 0, 20}};
    // The check on the index keeps a request past the fourth item from reading beyond the array,
    // and answers with an empty rectangle instead.
    return index < 4 ? bounds[index] : Rect{};
  }
};

TEST_F(ProviderTest, ItemRectanglesAreOnTheScreenAndItemsWithoutOneOffscreen) {
  auto content = NamedPanel(L"content");
  // Overriding the item count and the item bounds is enough for a plain element to expose item
  // nodes, which are then listed as its children.
  content->AddChild(std::make_shared<FourItems>());
  Open(content);
  uia::Node root = Connect();
  uia::Node holder;
  std::vector<uia::Node> items;
  ASSERT_EQ(client.Navigate(root, uia::NavigateDirection_FirstChild, &holder), uia::S_OK);
  ASSERT_EQ(client.Children(holder, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 4u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Starts as the opposite of what is expected for the item: true for the first, false for the
    // others.
    bool offscreen = i == 0;
    EXPECT_EQ(client.BoolProperty(items[i], uia::UIA_IsOffscreenPropertyId, &offscreen), uia::S_OK);
    EXPECT_EQ(offscreen, i != 0) << i;
  }
  uia::UiaRect bounds;
  ASSERT_EQ(client.Bounds(items[0], &bounds), uia::S_OK);
  // The rectangle returned by the override goes straight from client to screen coordinates here,
  // with no offset added for the holder.
  const Rect expected = window->ClientToScreenRect({10, 10, 40, 20});
  EXPECT_EQ(std::vector<double>({bounds.left, bounds.top, bounds.width, bounds.height}),
            std::vector<double>({expected.x, expected.y, expected.width, expected.height}));
}

TEST_F(ProviderTest, FocusMovesRaiseOneEventAndTheFocusQueryFindsTheElement) {
  auto content = NamedPanel(L"content");
  auto first = std::make_shared<Button>(L"First");
  auto second = std::make_shared<Button>(L"Second");
  first->SetName(L"first");
  second->SetName(L"second");
  content->AddChild(first);
  content->AddChild(second);
  Open(content);
  uia::Node root = Connect();
  client.Subscribe();
  // No event for an element outside the window's tree, or none at all.
  auto stray = std::make_shared<Button>(L"Stray");
  // These two calls go to the raising function directly, past the window's own focus handling, so
  // it has to do the filtering itself.
  RaiseAutomationFocusChanged(*window, stray.get());
  RaiseAutomationFocusChanged(*window, nullptr);
  EXPECT_TRUE(client.TakeEvents().empty());
  // With nothing focused yet, a Tab lands on the first button, and the move must raise exactly one
  // event.
  ASSERT_NE(window->HandleTab(false), nullptr);
  std::vector<uia::ClientEvent> events = client.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, uia::UIA_AutomationFocusChangedEventId);
  std::wstring id;
  EXPECT_EQ(client.AutomationId(events[0].element, &id), uia::S_OK);
  EXPECT_EQ(id, L"first");

  uia::Node focused;
  ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
  EXPECT_EQ(client.AutomationId(focused, &id), uia::S_OK);
  EXPECT_EQ(id, L"first");

  // SetFocus moves the focus; the window raises the event.
  uia::Node second_node;
  ASSERT_EQ(client.FindByAutomationId(root, L"second", &second_node), uia::S_OK);
  EXPECT_EQ(client.SetFocus(second_node), uia::S_OK);
  EXPECT_EQ(window->FocusedElement(), second.get());
  // The earlier event has been taken already, so this counts only the move to the second button.
  EXPECT_EQ(client.TakeEvents().size(), 1u);
  second->SetEnabled(false);
  EXPECT_EQ(client.SetFocus(second_node), uia::UIA_E_ELEMENTNOTENABLED);
  second->SetEnabled(true);
  // The button itself is enabled again at this point, so the refusal can only come from the
  // disabled panel above it.
  content->SetEnabled(false);
  EXPECT_EQ(client.SetFocus(second_node), uia::UIA_E_ELEMENTNOTENABLED);
  content->SetEnabled(true);
  // The content is enabled again before this call, so the error is a different one: a plain panel
  // does not take the keyboard at all.
  EXPECT_EQ(client.SetFocus(root), uia::UIA_E_INVALIDOPERATION);
}

// The focus query answers a focused collection's keyboard item: its cursor,
// selected row, tab or document, the second of each here (a list's cursor
// row, not its selected one).
TEST_F(ProviderTest, TheFocusQueryAnswersTheKeyboardItemOfACollection) {
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(3);
  grid->SetSelectedIndex(1, false);
  auto canvas = std::make_shared<CanvasView>();
  canvas->SetItems({Rect{0, 0, 10, 10}, Rect{20, 0, 10, 10}});
  canvas->SetSelectedIndex(1, false);
  auto list = std::make_shared<ListView>();
  list->SetRowCount(3);
  list->AutomationSelect(2, false, false);
  // Set after the selection, so the cursor is on row 1 while row 2 is selected. The expected id
  // library-row-1 then shows that the cursor decides.
  list->focusRow = 1;
  auto tree = testing::TwoLeafTree();
  tree->SetSelectedId(L"b", false);
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"A", L"B"});
  tabs->SetSelectedIndex(1);
  auto strip = std::make_shared<DocumentStrip>();
  DocumentStrip::Document first, second;
  first.id = 1;
  second.id = 2;
  strip->SetDocuments({first, second});
  // The argument is a document id, not a position. Document 2 sits at index 1, which gives the id
  // document-tab-1.
  strip->ActivateDocument(2);
  struct Case {
    std::shared_ptr<Element> element;
    const wchar_t* focused;
  };
  const Case cases[] = {
      {grid, L"grid-cell-1"},     {canvas, L"canvas-item-1"}, {list, L"library-row-1"},
      {tree, L"library-tree-item-1"}, {tabs, L"library-tab-1"},   {strip, L"document-tab-1"},
  };
  auto content = NamedPanel(L"content");
  for (const Case& c : cases) content->AddChild(c.element);
  Open(content);
  uia::Node root = Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    // All the collections share one window, and moving the focus is the only change between cases,
    // so each answer must follow the element focused last.
    window->SetFocusedElement(c.element.get());
    uia::Node focused;
    ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
    std::wstring id;
    client.AutomationId(focused, &id);
    EXPECT_EQ(id, c.focused);
  }
}

// What the focus query answers: the focus's automation id, name, control
// type and whether it says it has the keyboard focus.
struct FocusAnswer {
  std::wstring id;
  std::wstring name;
  int type = 0;
  bool has = false;
  // Compares all four fields, so a single expectation covers the id, name, type and focus flag
  // together.
  bool operator==(const FocusAnswer&) const = default;
};

// Returns a blank answer when the query fails or finds nothing, which then differs from an
// expected answer with its fields filled in. The node must be read at once by the caller's side of
// a change: each call asks anew and keeps nothing.
FocusAnswer AskFocus(uia::Client& client, const uia::Node& root) {
  FocusAnswer answer;
  uia::Node focused;
  if (client.FocusedElement(root, &focused) != uia::S_OK || !focused) return answer;
  client.AutomationId(focused, &answer.id);
  client.Name(focused, &answer.name);
  client.ControlType(focused, &answer.type);
  client.BoolProperty(focused, uia::UIA_HasKeyboardFocusPropertyId, &answer.has);
  return answer;
}

// Hands the keys straight to the element, without going through the window's focus. Each key must
// be reported as handled, so a key that the element ignores fails at the press and not only in a
// later comparison.
void PressOn(Element& element, std::initializer_list<std::uint32_t> keys) {
  for (std::uint32_t key : keys) {
    KeyEvent event;
    event.virtual_key = key;
    EXPECT_TRUE(element.OnKeyDown(event));
  }
}

// The keyboard item of a dialog is the focus, named as shown, and it alone
// has the keyboard focus: the shortcuts dialog's row cursor (before it
// moves, the dialog itself is the focus) and the tag dialog's keyed chip.
TEST_F(ProviderTest, ADialogsKeyboardItemIsTheFocus) {
  auto content = NamedPanel(L"content");
  auto shortcuts = std::make_shared<ShortcutsDialog>();
  shortcuts->SetSections({{L"File", {{L"Ctrl+N", L"New"}, {L"Ctrl+O", L"Open"}}}});
  auto tags = std::make_shared<TagDialog>();
  content->AddChild(shortcuts);
  content->AddChild(tags);
  Open(content);
  shortcuts->Open();
  // Opening the dialog changes what is shown, so the layout is brought up to date before the
  // client looks at it.
  window->Relayout();
  uia::Node root = Connect();
  EXPECT_EQ(AskFocus(client, root).id, L"ShortcutsDialog");
  // Two presses end on row 1, which is the first shortcut of the section and not the second. Row
  // numbers are thus not positions in the list of shortcuts.
  PressOn(*shortcuts, {kKeyDown, kKeyDown});
  EXPECT_EQ(AskFocus(client, root),
            (FocusAnswer{L"library-row-1", L"Ctrl+N: New", uia::UIA_ListItemControlTypeId, true}));
  // The first dialog is closed before the other opens, so that its row cursor cannot be the one
  // answering for the focus.
  shortcuts->Close();
  tags->Open(L"Tags", {L"drums", L"bass"}, {}, {}, false);
  window->Relayout();
  // Tab brings the keyboard to the chips and Right moves it from drums to bass. The chip has index
  // 1, shares the row form of id and answers as a button named for its action.
  PressOn(*tags, {kKeyTab, kKeyRight});
  EXPECT_EQ(AskFocus(client, root), (FocusAnswer{L"library-row-1", L"Remove bass", uia::UIA_ButtonControlTypeId, true}));
}

// An element that reports a visible descendant as focused in its place.
class FocusDelegating : public Element, public AccessibleFocusDelegate {
 public:
  Element* AutomationFocusElement() const override { return target; }
  // Set by the test at any time. The override only returns it, so a change shows in the next query
  // without a focus move, and null means that there is nothing to report in the element's place.
  Element* target = nullptr;
};

TEST_F(ProviderTest, AFocusDelegatesTargetIsReportedAsFocused) {
  auto content = NamedPanel(L"content");
  auto host = std::make_shared<FocusDelegating>();
  host->SetName(L"host");
  host->SetFocusable(true);
  auto inner = NamedPanel(L"inner");
  host->AddChild(inner);
  content->AddChild(host);
  Open(content);
  uia::Node root = Connect();
  client.Subscribe();
  // The target is set before the focus moves, because the element that the event names is settled
  // when the event is raised.
  host->target = inner.get();
  window->SetFocusedElement(host.get());
  std::vector<uia::ClientEvent> events = client.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  std::wstring id;
  client.AutomationId(events[0].element, &id);
  EXPECT_EQ(id, L"inner");
  uia::Node focused;
  ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
  client.AutomationId(focused, &id);
  EXPECT_EQ(id, L"inner");
  bool has = false;
  // The inner panel was not made focusable and the window's focus is the host, yet the reported
  // element must say that it has the keyboard. Otherwise the query and the property would
  // contradict each other.
  EXPECT_EQ(client.BoolProperty(focused, uia::UIA_HasKeyboardFocusPropertyId, &has), uia::S_OK);
  EXPECT_TRUE(has);
  // A hidden target is not reported, nor one outside the element: the
  // element itself is.
  inner->SetVisible(false);
  ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
  client.AutomationId(focused, &id);
  EXPECT_EQ(id, L"host");
  // The content panel is visible, so only its place counts here: it is the host's parent and not a
  // descendant.
  host->target = content.get();
  ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
  client.AutomationId(focused, &id);
  EXPECT_EQ(id, L"host");
  // Nor is a delegate without a target.
  host->target = nullptr;
  ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
  client.AutomationId(focused, &id);
  EXPECT_EQ(id, L"host");
}

TEST_F(ProviderTest, TheInterfaceSizeIsAnnouncedAndAnEmptyTextIsNot) {
  Open(NamedPanel(L"content"));
  // A listening client counts as active whenever the last request was.
  EXPECT_FALSE(AutomationClientsActive(-1));
  client.Subscribe();
  EXPECT_TRUE(AutomationClientsActive(-1));
  window->Announce(L"");
  EXPECT_TRUE(client.TakeEvents().empty());
  // The scale is read through a free function instead of the window, so the old value is put back
  // below to keep later tests unaffected.
  float before = UiScale();
  window->SetInterfaceScale(1.15f);
  window->SetInterfaceScale(before);
  std::vector<uia::ClientEvent> events = client.TakeEvents();
  // Restoring the scale may announce a size as well, so at least one event is required and only
  // the first, from the change to 1.15, is examined.
  ASSERT_GE(events.size(), 1u);
  const uia::ClientEvent& event = events[0];
  EXPECT_EQ(event.id, uia::UIA_NotificationEventId);
  EXPECT_EQ(event.text, L"Interface size 115%");
  EXPECT_EQ(event.kind, uia::NotificationKind_Other);
  EXPECT_EQ(event.processing, uia::NotificationProcessing_ImportantMostRecent);
  EXPECT_EQ(event.activity_id, L"lvo-status");
  std::wstring id;
  EXPECT_EQ(client.AutomationId(event.element, &id), uia::S_OK);
  // The notification is raised on the root's node, so it belongs to the window as a whole and not
  // to a control in it.
  EXPECT_EQ(id, L"content");
}

// Presses the Tab stops of a shown window in turn and checks that each
// element that takes the keyboard is listed by its parent, and its parent by
// its own, up to the root: a reader drops a focus it cannot place in the tree.
// The names of the stops that are not, empty when all are.
class TabStopTest : public AccessibilityFixture {
 protected:
  std::vector<std::wstring> FocusesMissingFromTheTree(Window& window);
};

std::vector<std::wstring> TabStopTest::FocusesMissingFromTheTree(Window& window) {
  window.ShowAndActivate();
  // One frame of 1/60 s and a pump of the messages let pending layout and focus work finish before
  // the client reads the tree. The loop does the same after each move.
  Window::TickAllWindows(1.0 / 60);
  Pump();
  uia::Node root;
  EXPECT_EQ(client.Connect(window.NativeHandle(), &root), uia::S_OK);
  std::vector<int> root_id;
  // The root's runtime id marks the end of each walk upwards, since the nodes reached by
  // navigation are not the root object held here.
  client.RuntimeId(root, &root_id);
  std::vector<std::wstring> missing;
  std::vector<Element*> visited;
  // The count is only an upper bound. The loop normally ends when no stop takes the focus, or when
  // Tab comes round to an element already visited.
  for (int press = 0; press < 200; ++press) {
    if (!window.MoveFocus(TabDirection::Forward)) break;
    Window::TickAllWindows(1.0 / 60);
    Pump();
    Element* focused = window.FocusedElement();
    if (!focused || std::find(visited.begin(), visited.end(), focused) != visited.end()) break;
    visited.push_back(focused);
    uia::Node node;
    // The client's focus may be an item or a delegate's target and not the focused element itself,
    // so the walk starts from the node that a reader would get.
    EXPECT_EQ(client.FocusedElement(root, &node), uia::S_OK);
    if (!node) continue;
    std::wstring name;
    client.Name(node, &name);
    // A stop without an accessible name is reported under its element's name, so the failure
    // message can still point to it.
    std::wstring label = name.empty() ? focused->Name() : name;
    // Checks each level on the way up: for a row in a list in the content, first that the list has
    // the row among its children, then that the content has the list. The limit of 64 ends the
    // walk should the parents not lead to the root.
    for (int depth = 0; depth < 64; ++depth) {
      std::vector<int> id;
      client.RuntimeId(node, &id);
      if (id == root_id) break;
      uia::Node parent;
      if (client.Navigate(node, uia::NavigateDirection_Parent, &parent) != uia::S_OK || !parent) {
        missing.push_back(label + L" (no parent)");
        break;
      }
      std::vector<uia::Node> children;
      client.Children(parent, &children);
      bool listed = false;
      for (const uia::Node& child : children) {
        std::vector<int> child_id;
        client.RuntimeId(child, &child_id);
        // Children are matched by runtime id, because the listed node and the one the walk came
        // from are separate objects.
        listed = listed || child_id == id;
      }
      if (!listed) {
        missing.push_back(label);
        break;
      }
      node = parent;
    }
  }
  // With no stops visited the result would be empty and look like success, so a window that takes
  // no focus fails here.
  EXPECT_FALSE(visited.empty());
  return missing;
}

// Searches depth first, with the element itself before its children, and returns the first button
// whose label matches exactly, or null. The pointer belongs to the tree and is valid only as long
// as the button stays in it.
Button* FindButton(Element& element, std::wstring_view label) {
  if (auto* button = dynamic_cast<Button*>(&element); button && button->Label == label) return button;
  for (const auto& child : element.Children())
    if (Button* found = FindButton(*child, label)) return found;
  return nullptr;
}

// The gallery's Mono and Stereo radio buttons are one group: an arrow key
// moves the keyboard to the other button and checks it alone.
TEST_F(TabStopTest, TheArrowKeysMoveBetweenTheGallerysRadioButtons) {
  vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
  ASSERT_TRUE(gallery);
  Window& shown = vesk::gallery::WindowOf(*gallery);
  shown.ShowAndActivate();
  Window::TickAllWindows(1.0 / 60);
  Pump();
  uia::Node root, mono;
  ASSERT_EQ(client.Connect(shown.NativeHandle(), &root), uia::S_OK);
  ASSERT_EQ(client.FindByAutomationId(root, L"GalleryMono", &mono), uia::S_OK);
  // Invoking Mono fixes the starting state, checked and alone, whatever the gallery begins with.
  // The focus is set separately so that the first arrow key starts from this button.
  ASSERT_EQ(client.Invoke(mono), uia::S_OK);
  ASSERT_EQ(client.SetFocus(mono), uia::S_OK);
  // Each key, then the focused button and whether Mono and Stereo are checked.
  struct Step {
    std::int32_t key;
    const wchar_t* focused;
    bool mono, stereo;
  };
  // Down leads from Mono to Stereo and Right from Stereo to Mono, so two forward keys in a row
  // both move. Left and Up do the same backwards, which means that the group wraps round in both
  // directions.
  const Step steps[] = {{kKeyDown, L"GalleryStereo", false, true},
                        {kKeyRight, L"GalleryMono", true, false},
                        {kKeyLeft, L"GalleryStereo", false, true},
                        {kKeyUp, L"GalleryMono", true, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    // The key enters through the headless platform and so takes the window's own route to the
    // focused element, unlike a direct call to its key handler.
    win32::headless::PressKey(step.key);
    Pump();
    uia::Node focused;
    ASSERT_EQ(client.FocusedElement(root, &focused), uia::S_OK);
    std::wstring id;
    client.AutomationId(focused, &id);
    EXPECT_EQ(id, step.focused);
    // Both buttons are read after each key, so a move that checks the new button without clearing
    // the old one is noticed.
    for (auto [button, checked] : {std::pair{L"GalleryMono", step.mono}, std::pair{L"GalleryStereo", step.stereo}}) {
      uia::Node node;
      ASSERT_EQ(client.FindByAutomationId(root, button, &node), uia::S_OK);
      // Starts as neither on nor off, so a button whose toggle state cannot be read is not taken
      // for a checked one.
      uia::ToggleState state = uia::ToggleState_Indeterminate;
      client.With<uia::IToggleProvider>(node, uia::UIA_TogglePatternId,
                                        [&](uia::IToggleProvider* p) { return p->get_ToggleState(&state); });
      EXPECT_EQ(state == uia::ToggleState_On, checked) << button;
    }
  }
}

TEST_F(TabStopTest, EveryTabStopOfTheGalleryAndTheDockDemoIsListedByItsParent) {
  struct Case {
    const char* name;
    const wchar_t* opener;  // a gallery button to press first, or null
  };
  const Case cases[] = {{"gallery", nullptr}, {"gallery, Tags dialog", L"Tags"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets up its own gallery, which is destroyed at the end of the pass, so the dialog
    // opened in one case cannot change the tab stops of another.
    vesk::gallery::GalleryPtr gallery = vesk::gallery::SetUp(1200, 760);
    ASSERT_TRUE(gallery);
    Window& shown = vesk::gallery::WindowOf(*gallery);
    if (c.opener) {
      Button* button = FindButton(*shown.Root(), c.opener);
      ASSERT_TRUE(button && button->ClickCallback);
      // Runs the button's callback directly, with no mouse or key press, so the walk begins with
      // the dialog open and the focus not moved by a click.
      button->ClickCallback();
    }
    EXPECT_EQ(FocusesMissingFromTheTree(shown), std::vector<std::wstring>{});
  }
  SCOPED_TRACE("dock demo");
  vesk::dock_demo::DockDemo demo;
  ASSERT_TRUE(vesk::dock_demo::SetUp(demo, 1000, 700));
  // Comparing with an empty list, instead of asking whether the result is empty, makes a failure
  // print the names of the stops that are not listed.
  EXPECT_EQ(FocusesMissingFromTheTree(*demo.window), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace vx::ui
