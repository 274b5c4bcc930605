// The control patterns through the client: the answers of the stock
// controls, the error codes, and elements that left the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/uia/client.h"
#include "platform/win32/headless.h"
#include "tests/toolkit/window/accessibility/accessibility_fixture.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/collections/document_strip.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/canvas_view.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/window/accessibility/automation_adapters.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::AccessibilityFixture;

// Hosts controls under a plain content element and finds them again through the client by
// automation id. A later host call in the same test opens a new window in place of the old one and
// renews root, so nodes taken before it belong to a window that is gone.
class PatternTest : public AccessibilityFixture {
 protected:
  // Opens a window whose content holds the element and answers its node.
  uia::Node Host(std::shared_ptr<Element> element) {
    // The element's name is what the client finds as its automation id, so it has to be set for
    // the lookup below. Tests also compare containers with "target" to show that a provider led
    // back to this element.
    element->SetName(L"target");
    // The extra parent matters to the tests: they disable it to disable the control through an
    // ancestor, remove the control from it, and expect it as the selection container of a lone
    // control.
    auto content = std::make_shared<Element>();
    content->AddChild(element);
    Open(content);
    root = Connect();
    uia::Node node;
    // A non-fatal check, because GoogleTest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_EQ(client.FindByAutomationId(root, L"target", &node), uia::S_OK);
    return node;
  }
  // Opens a window whose content holds the elements; their nodes, in order.
  std::vector<uia::Node> HostAll(const std::vector<std::shared_ptr<Element>>& elements) {
    auto content = std::make_shared<Element>();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      // The names c0, c1, c2 and so on carry the position, so nodes[i] belongs to elements[i] by
      // lookup and not by the order in which the tree is walked.
      elements[i]->SetName(L"c" + std::to_wstring(i));
      content->AddChild(elements[i]);
    }
    Open(content);
    root = Connect();
    std::vector<uia::Node> nodes(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
      EXPECT_EQ(client.FindByAutomationId(root, L"c" + std::to_wstring(i), &nodes[i]), uia::S_OK);
    return nodes;
  }
  // A grid, a canvas and a list of three items each.
  static std::tuple<std::shared_ptr<GridView>, std::shared_ptr<CanvasView>, std::shared_ptr<ListView>>
  ThreeItemViews() {
    auto grid = std::make_shared<GridView>();
    grid->SetItemCount(3);
    auto canvas = std::make_shared<CanvasView>();
    // Three squares of 10 with their left edges 20 apart, so a gap of 10 lies between neighbours
    // and no item covers another.
    canvas->SetItems({Rect{0, 0, 10, 10}, Rect{20, 0, 10, 10}, Rect{40, 0, 10, 10}});
    auto list = std::make_shared<ListView>();
    list->SetRowCount(3);
    return {grid, canvas, list};
  }
  // Hosts a list of four rows; its row nodes.
  std::vector<uia::Node> HostFourRows(const std::shared_ptr<ListView>& list) {
    list->SetRowCount(4);
    uia::Node node = Host(list);
    std::vector<uia::Node> rows;
    EXPECT_EQ(client.Children(node, &rows), uia::S_OK);
    // It cannot stop the test from here, so callers that go on to index the rows assert the size
    // again themselves.
    EXPECT_EQ(rows.size(), 4u);
    return rows;
  }
  // The node Connect answered for the current window. It stands for the content element: a control
  // opened as the content is reached through it, and a hosted control's parent has the same
  // runtime id.
  uia::Node root;
};

// An element that answers for itself: its action toggles or selects it
// when it has such a state, and can be refused.
class OwnControl : public Element, public AccessibleControl {
 public:
  int AutomationRole() const override { return role; }
  std::optional<std::wstring> AutomationValue() const override { return value; }
  std::optional<bool> AutomationToggleState() const override { return toggled; }
  std::optional<bool> AutomationIsSelected() const override { return selected; }
  std::wstring AutomationAcceleratorKey() const override { return key; }
  // The one action behind invoking, toggling and selecting. The count goes up before the refusal,
  // so invokes tells how often the control was asked, not how often it agreed.
  bool AutomationInvoke() override {
    ++invokes;
    if (!accept) return false;
    if (toggled) toggled = !*toggled;
    // This tests whether the optional holds a value, not whether that value is true: a control at
    // false becomes true, one without the state stays without it, and a repeated action never
    // deselects.
    if (selected) selected = true;
    return true;
  }
  int role = kRoleButton;
  // An empty optional means the control has no such state at all, which is different from an empty
  // text or false: it decides whether the matching pattern is there.
  std::optional<std::wstring> value;
  std::optional<bool> toggled;
  std::optional<bool> selected;
  // Left empty, the accelerator property is reported as unanswered rather than as an empty text.
  std::wstring key;
  // When false the action is counted but changes nothing and returns false, which a client sees as
  // an invalid operation.
  bool accept = true;
  int invokes = 0;
};

// An element with a range of its own; it notes the values it was given.
class OwnRange : public Element, public AccessibleRangeProvider {
 public:
  int AutomationRole() const override { return kRoleSlider; }
  AutomationRange GetAutomationRange() const override { return range; }
  bool CanSetAutomationRange() const override { return can_set; }
  bool SetAutomationRangeValue(double value) override {
    // Noted before the answer is given, so a refused value is in the list too, and the list shows
    // exactly what got through the provider's own checks.
    given.push_back(value);
    return accept;
  }
  // Five different numbers, so a getter that answers the wrong field shows up in the comparison.
  AutomationRange range{.value = 2, .minimum = 0, .maximum = 10, .small_change = 1, .large_change = 5};
  // Whether a value may be set at the moment. It is separate from range.read_only, and either one
  // alone is enough to make the range read only to a client.
  bool can_set = true;
  bool accept = true;
  std::vector<double> given;
};

// A control of its own that is a range as well.
class OwnRangedControl : public OwnControl, public AccessibleRangeProvider {
 public:
  // Overrides the role field inherited from OwnControl, which would make this a button by default.
  int AutomationRole() const override { return kRoleSlider; }
  AutomationRange GetAutomationRange() const override { return {.value = 1, .maximum = 2}; }
  bool CanSetAutomationRange() const override { return true; }
  bool SetAutomationRangeValue(double) override { return true; }
};

// A pattern interface of the node's provider whether or not the node
// advertises the pattern, as a client holding it from before would call it.
template <class Interface>
uia::HRESULT CallUnadvertised(const uia::Node& node, uia::REFIID iid,
                              const std::function<uia::HRESULT(Interface*)>& call) {
  // The provider is called directly here, without the client's check for an advertised pattern, so
  // the work is handed to Run together with the node's own thread.
  return uia::Client::Run(node.Thread(), [&] {
    void* out = nullptr;
    // If the interface cannot be had, its error is returned and the call is not made. Callers must
    // pass the iid that belongs to Interface, since the cast below from a void pointer cannot
    // check it.
    uia::HRESULT hr = node.Provider()->QueryInterface(iid, &out);
    if (hr != uia::S_OK) return hr;
    auto* provider = static_cast<Interface*>(out);
    hr = call(provider);
    // QueryInterface handed out a reference, which is given back once the result is stored in hr.
    provider->Release();
    return hr;
  });
}

// One node is kept while the control's fields change under it. The later answers follow the
// changes, so this also shows that role, value, key and acceptance are read at the time of a call
// and not once when the client connects.
TEST_F(PatternTest, AnInvokableControlOfItsOwnAnswersThroughItsInterface) {
  auto control = std::make_shared<OwnControl>();
  control->value = L"v1";
  control->key = L"Ctrl+R";
  uia::Node node = Host(control);
  std::wstring text;
  EXPECT_EQ(client.Value(node, &text), uia::S_OK);
  EXPECT_EQ(text, L"v1");
  // A value gives the value pattern, none of the others.
  for (uia::PATTERNID other : {uia::UIA_ExpandCollapsePatternId, uia::UIA_ScrollItemPatternId, uia::UIA_SelectionPatternId})
    EXPECT_EQ(client.With<uia::IUnknown>(node, other, [](uia::IUnknown*) { return uia::S_OK; }), uia::UIA_E_NOTSUPPORTED)
        << other;
  EXPECT_EQ(client.StringProperty(node, uia::UIA_AcceleratorKeyPropertyId, &text), uia::S_OK);
  EXPECT_EQ(text, L"Ctrl+R");
  // A property the provider does not answer (the class name) stays empty, for the system to fill.
  constexpr uia::PROPERTYID kClassNameProperty = 30012;
  // E_FAIL is how this client reports a property that the provider left empty; the same code comes
  // back further down for a cleared accelerator key.
  EXPECT_EQ(client.StringProperty(node, kClassNameProperty, &text), win32::E_FAIL);
  EXPECT_EQ(client.Invoke(node), uia::S_OK);
  EXPECT_EQ(control->invokes, 1);
  // The control has no toggle state, so toggling is refused although it does have an action that
  // could be run.
  EXPECT_EQ(client.Toggle(node), uia::UIA_E_NOTSUPPORTED);
  // It knows no selected state: it cannot be selected.
  EXPECT_EQ(CallUnadvertised<uia::ISelectionItemProvider>(node, uia::IID_ISelectionItemProvider,
                                                          [](uia::ISelectionItemProvider* p) { return p->Select(); }),
            uia::UIA_E_NOTSUPPORTED);
  // Still 1: the refused Select did not fall back on the invoke action.
  EXPECT_EQ(control->invokes, 1);
  double number = 0;
  EXPECT_EQ(client.RangeValue(node, &number), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(CallUnadvertised<uia::IRangeValueProvider>(node, uia::IID_IRangeValueProvider,
                                                       [](uia::IRangeValueProvider* p) { return p->SetValue(3.0); }),
            uia::UIA_E_NOTSUPPORTED);
  // A control that declines its action gives "invalid operation", which is kept apart from "not
  // supported", the answer for a pattern it does not have.
  control->accept = false;
  EXPECT_EQ(client.Invoke(node), uia::UIA_E_INVALIDOPERATION);
  // No accelerator: the property is empty; no value: no value pattern.
  control->key.clear();
  control->value.reset();
  EXPECT_EQ(client.StringProperty(node, uia::UIA_AcceleratorKeyPropertyId, &text), win32::E_FAIL);
  EXPECT_EQ(client.Value(node, &text), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(CallUnadvertised<uia::IValueProvider>(node, uia::IID_IValueProvider,
                                                  [](uia::IValueProvider* p) {
                                                    uia::BSTR out = nullptr;
                                                    uia::HRESULT hr = p->get_Value(&out);
                                                    // SysFreeString accepts null, so this also holds
                                                    // when get_Value refuses and leaves out as it was.
                                                    uia::SysFreeString(out);
                                                    return hr;
                                                  }),
            uia::UIA_E_NOTSUPPORTED);
  // A menu item invokes as a button does; a role outside the table is a group.
  int type = 0;
  control->role = kRoleMenuItem;
  EXPECT_EQ(client.ControlType(node, &type), uia::S_OK);
  EXPECT_EQ(type, uia::UIA_MenuItemControlTypeId);
  control->accept = true;
  EXPECT_EQ(client.Invoke(node), uia::S_OK);
  // The number matches no role the provider maps, so the control type falls back to a group.
  control->role = 99;
  EXPECT_EQ(client.ControlType(node, &type), uia::S_OK);
  EXPECT_EQ(type, uia::UIA_GroupControlTypeId);
  EXPECT_EQ(AutomationControlType(control.get(), -1, false), kRoleGroup);
  // One that is a range as well has the range pattern.
  node = Host(std::make_shared<OwnRangedControl>());
  // The node is now that of a second control in a new window. Its number, 1, comes from the range
  // interface, although the class also answers as an invokable control.
  EXPECT_EQ(client.RangeValue(node, &number), uia::S_OK);
  EXPECT_DOUBLE_EQ(number, 1);
}

// Toggling has no action of its own on such a control: the provider runs the invoke action once
// and the control flips its state, which both the property and the pattern then report.
TEST_F(PatternTest, AToggleControlOfItsOwnTogglesThroughItsAction) {
  auto control = std::make_shared<OwnControl>();
  // The value false gives the control a toggle state that is off; leaving the optional empty would
  // give it no toggle pattern.
  control->toggled = false;
  uia::Node node = Host(control);
  int state = -1;
  EXPECT_EQ(client.IntProperty(node, uia::UIA_ToggleToggleStatePropertyId, &state), uia::S_OK);
  EXPECT_EQ(state, 0);
  // A button that toggles is toggled, not invoked.
  EXPECT_EQ(client.Invoke(node), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(client.Toggle(node), uia::S_OK);
  EXPECT_EQ(control->invokes, 1);
  // Starts as Off so that the On expected below can only have been written by the call.
  uia::ToggleState toggle = uia::ToggleState_Off;
  EXPECT_EQ(client.With<uia::IToggleProvider>(node, uia::UIA_TogglePatternId,
                                               [&](uia::IToggleProvider* p) { return p->get_ToggleState(&toggle); }),
            uia::S_OK);
  EXPECT_EQ(toggle, uia::ToggleState_On);
  EXPECT_EQ(client.IntProperty(node, uia::UIA_ToggleToggleStatePropertyId, &state), uia::S_OK);
  EXPECT_EQ(state, 1);
  // Without a toggle state the operation refuses, also when called directly.
  control->toggled.reset();
  EXPECT_EQ(CallUnadvertised<uia::IToggleProvider>(node, uia::IID_IToggleProvider,
                                                   [](uia::IToggleProvider* p) { return p->Toggle(); }),
            uia::UIA_E_NOTSUPPORTED);
  // Unchanged since the one Toggle that worked: the missing state is noticed before the action is
  // run.
  EXPECT_EQ(control->invokes, 1);
}

// Follows the action count through the calls: selecting runs the invoke action just when the
// control is not yet selected, and the other calls answer from the state alone.
TEST_F(PatternTest, ASelectableControlOfItsOwnIsSelectedOnceAndNotRemoved) {
  auto control = std::make_shared<OwnControl>();
  control->selected = false;
  uia::Node node = Host(control);
  auto selected = [&] {
    bool on = false;
    EXPECT_EQ(client.BoolProperty(node, uia::UIA_SelectionItemIsSelectedPropertyId, &on), uia::S_OK);
    return on;
  };
  auto remove = [&] {
    return client.With<uia::ISelectionItemProvider>(node, uia::UIA_SelectionItemPatternId,
                                                    [](uia::ISelectionItemProvider* p) { return p->RemoveFromSelection(); });
  };
  EXPECT_FALSE(selected());
  EXPECT_EQ(client.Invoke(node), uia::UIA_E_NOTSUPPORTED);
  // Removing a control that is not selected succeeds with nothing to do, and the count of 0 below
  // shows that the action was not run for it.
  EXPECT_EQ(remove(), uia::S_OK);
  EXPECT_EQ(control->invokes, 0);
  EXPECT_EQ(client.Select(node), uia::S_OK);
  EXPECT_EQ(control->invokes, 1);
  EXPECT_TRUE(selected());
  uia::BOOL on = 0;
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(node, uia::UIA_SelectionItemPatternId,
                                                     [&](uia::ISelectionItemProvider* p) { return p->get_IsSelected(&on); }),
            uia::S_OK);
  EXPECT_TRUE(on);
  // Already selected: nothing to do; a selected control cannot be removed.
  EXPECT_EQ(client.Select(node), uia::S_OK);
  EXPECT_EQ(control->invokes, 1);
  EXPECT_EQ(remove(), uia::UIA_E_INVALIDOPERATION);
  // Its container is its parent.
  uia::Node container;
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(node, uia::UIA_SelectionItemPatternId,
                                                     [&](uia::ISelectionItemProvider* p) {
                                                       uia::IRawElementProviderSimple* out = nullptr;
                                                       uia::HRESULT hr = p->get_SelectionContainer(&out);
                                                       // Wrapped with the same thread as the control's
                                                       // node, so that the container can be asked for its
                                                       // runtime id after this callback has returned.
                                                       container = uia::Node(out, node.Thread());
                                                       return hr;
                                                     }),
            uia::S_OK);
  // Two nodes can be different objects for the same element, so they are compared by runtime id.
  // The control's parent is the content element, which is also what root stands for.
  std::vector<int> container_id, root_id;
  client.RuntimeId(container, &container_id);
  client.RuntimeId(root, &root_id);
  EXPECT_EQ(container_id, root_id);
  // A refused action, and a disabled control.
  control->selected = false;
  // The state was put back to false first, because a selected control would answer S_OK without
  // being asked and the refusal would not be seen.
  control->accept = false;
  EXPECT_EQ(client.Select(node), uia::UIA_E_INVALIDOPERATION);
  control->SetEnabled(false);
  EXPECT_EQ(client.Select(node), uia::UIA_E_ELEMENTNOTENABLED);
  // One Select that worked and one that was refused make 2. The Select on the disabled control was
  // turned away before reaching the action.
  EXPECT_EQ(control->invokes, 2);
}

// A selectable control that is the window's content has no parent to name
// as its container.
TEST_F(PatternTest, ASelectableControlAtTheRootHasNoContainer) {
  // Opened directly instead of through Host, which would have put a parent element around it.
  auto control = std::make_shared<OwnControl>();
  control->selected = true;
  Open(control);
  root = Connect();
  uia::IRawElementProviderSimple* out = nullptr;
  // The null out below goes with the refusal: the caller gets no pointer it would have to release.
  EXPECT_EQ(CallUnadvertised<uia::ISelectionItemProvider>(
                root, uia::IID_ISelectionItemProvider,
                [&](uia::ISelectionItemProvider* p) { return p->get_SelectionContainer(&out); }),
            uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(out, nullptr);
}

// Every value that passes the provider is noted by the element, so the list in given separates
// what was clamped, what was refused by the provider and what was refused by the element itself.
TEST_F(PatternTest, ARangeOfItsOwnIsReadClampedAndRefusable) {
  auto range = std::make_shared<OwnRange>();
  uia::Node node = Host(range);
  int type = 0;
  EXPECT_EQ(client.ControlType(node, &type), uia::S_OK);
  EXPECT_EQ(type, uia::UIA_SliderControlTypeId);
  // Each start value differs from the one expected, for instance a minimum of -1 against 0, so a
  // getter that writes nothing is noticed.
  double value = 0, minimum = -1, maximum = 0, small = 0, large = 0;
  uia::BOOL read_only = 1;
  EXPECT_EQ(client.With<uia::IRangeValueProvider>(node, uia::UIA_RangeValuePatternId,
                                                  [&](uia::IRangeValueProvider* p) {
                                                    p->get_Value(&value);
                                                    p->get_Minimum(&minimum);
                                                    p->get_Maximum(&maximum);
                                                    p->get_SmallChange(&small);
                                                    p->get_LargeChange(&large);
                                                    // Just this last result is returned to the check.
                                                    // The five getters above it are judged by the
                                                    // numbers they wrote.
                                                    return p->get_IsReadOnly(&read_only);
                                                  }),
            uia::S_OK);
  EXPECT_EQ(std::vector<double>({value, minimum, maximum, small, large}), std::vector<double>({2, 0, 10, 1, 5}));
  EXPECT_FALSE(read_only);
  // 25 is above the maximum of 10, so the element is handed 10 and the call still succeeds.
  EXPECT_EQ(client.SetRangeValue(node, 25), uia::S_OK);
  // Text reaches it as a whole number only.
  auto set_text = [&](const wchar_t* text) {
    return CallUnadvertised<uia::IValueProvider>(node, uia::IID_IValueProvider,
                                                 [&](uia::IValueProvider* p) { return p->SetValue(text); });
  };
  EXPECT_EQ(set_text(L"7"), uia::S_OK);
  // The trailing word makes the whole text invalid and nothing reaches the element. A numeric
  // field is more lenient and takes the number a text starts with.
  EXPECT_EQ(set_text(L"7 apples"), uia::E_INVALIDARG);
  EXPECT_EQ(range->given, std::vector<double>({10, 7}));
  // From here the element refuses, yet it still notes the 3 it is given, which becomes the third
  // entry counted at the end.
  range->accept = false;
  EXPECT_EQ(client.SetRangeValue(node, 3), uia::UIA_E_INVALIDOPERATION);
  // Read only as a range, or refusing now: no value can be set.
  for (bool read_only_range : {true, false}) {
    // The first round has a read-only range that could be set, the second a writable range that
    // cannot be set now, so each round tests one of the two reasons alone.
    range->range.read_only = read_only_range;
    range->can_set = read_only_range;
    // Cleared in each round, or the 1 left by the round before would pass for an answer.
    read_only = 0;
    EXPECT_EQ(client.With<uia::IRangeValueProvider>(node, uia::UIA_RangeValuePatternId,
                                                    [&](uia::IRangeValueProvider* p) { return p->get_IsReadOnly(&read_only); }),
              uia::S_OK);
    EXPECT_TRUE(read_only);
    EXPECT_EQ(client.SetRangeValue(node, 3), uia::UIA_E_INVALIDOPERATION);
  }
  // The entries are 10, 7 and the refused 3. The two attempts in the loop were stopped before the
  // element was asked.
  EXPECT_EQ(range->given.size(), 3u);
}

// A control that notes the keys it is handed.
template <class Control>
class KeyNoting : public Control {
 public:
  using Control::Control;
  // Notes the key and then passes it on, so the control still acts on it and a test can check both
  // the effect and the key that caused it.
  bool OnKeyDown(const KeyEvent& event) override {
    keys.push_back(event.virtual_key);
    return Control::OnKeyDown(event);
  }
  std::vector<std::uint32_t> keys;
};

// Invoking a button goes through its key handling: the button is handed an Enter key and its click
// callback runs once. The refusals that follow must leave the click count at 1.
TEST_F(PatternTest, ButtonsAndBoxesActAsTheirKeysDo) {
  auto button = std::make_shared<KeyNoting<Button>>(L"Run");
  int clicks = 0;
  button->ClickCallback = [&clicks] { ++clicks; };
  uia::Node node = Host(button);
  EXPECT_EQ(client.Invoke(node), uia::S_OK);
  EXPECT_EQ(clicks, 1);
  // 13 is the virtual key code of Enter. One entry means one key press for one Invoke.
  EXPECT_EQ(button->keys, std::vector<std::uint32_t>{13});
  button->SetEnabled(false);
  EXPECT_EQ(client.Invoke(node), uia::UIA_E_ELEMENTNOTENABLED);
  EXPECT_EQ(clicks, 1);
  // A disabled ancestor disables it as well.
  button->SetEnabled(true);
  // The parent is the content element Host made. The button's own flag is on again at this point,
  // so the refusal can only come from the ancestor.
  button->Parent()->SetEnabled(false);
  EXPECT_EQ(client.Invoke(node), uia::UIA_E_ELEMENTNOTENABLED);
  EXPECT_EQ(clicks, 1);
  button->Parent()->SetEnabled(true);
  // A plain button has no toggle pattern, does not toggle when asked
  // directly, and is in no selection.
  EXPECT_EQ(client.WithPattern(node, uia::UIA_TogglePatternId, [](uia::IUnknown*) { return uia::S_OK; }),
            uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(client.Toggle(node), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(CallUnadvertised<uia::IToggleProvider>(node, uia::IID_IToggleProvider,
                                                   [](uia::IToggleProvider* p) { return p->Toggle(); }),
            uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(CallUnadvertised<uia::ISelectionItemProvider>(node, uia::IID_ISelectionItemProvider,
                                                          [](uia::ISelectionItemProvider* p) {
                                                            uia::IRawElementProviderSimple* out = nullptr;
                                                            uia::HRESULT hr = p->get_SelectionContainer(&out);
                                                            // The pointer is not wrapped in a node here, so a
                                                            // container, if one were answered, has to be
                                                            // released by hand. With the expected refusal there
                                                            // is none.
                                                            if (out) out->Release();
                                                            return hr;
                                                          }),
            uia::UIA_E_NOTSUPPORTED);
}

// Invoking an item activates it as a double click does in the item views;
// a tab is selected.
TEST_F(PatternTest, InvokingAnItemActivatesItOrSelectsATab) {
  auto [grid, canvas, list] = ThreeItemViews();
  std::vector<int> activated;
  // The offsets of 100, 200 and 300 record which view called back along with the item's index.
  grid->ActivationCallback = [&](int i) { activated.push_back(100 + i); };
  canvas->ActivationCallback = [&](int i) { activated.push_back(200 + i); };
  list->onRowActivated = [&](int i) { activated.push_back(300 + i); };
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"A", L"B", L"C"});
  // The views are visited in the order given, which is also the order expected in the activation
  // list.
  for (const uia::Node& view : HostAll({grid, canvas, list, tabs})) {
    std::vector<uia::Node> items;
    ASSERT_EQ(client.Children(view, &items), uia::S_OK);
    // Guards the use of items[2] below, the third item of each view.
    ASSERT_GT(items.size(), 2u);
    EXPECT_EQ(client.Invoke(items[2]), uia::S_OK);
  }
  // Index 2 in each of the three views gives 102, 202 and 302. The tab bar adds no entry, since
  // invoking a tab changes its selected index instead.
  EXPECT_EQ(activated, (std::vector<int>{102, 202, 302}));
  EXPECT_EQ(tabs->selectedIndex, 2);
  // A plain element has nothing to invoke.
  EXPECT_EQ(CallUnadvertised<uia::IInvokeProvider>(root, uia::IID_IInvokeProvider,
                                                   [](uia::IInvokeProvider* p) { return p->Invoke(); }),
            uia::UIA_E_NOTSUPPORTED);
}

TEST_F(PatternTest, ACheckBoxTogglesOnce) {
  auto box = std::make_shared<KeyNoting<CheckBox>>(L"Loop");
  uia::Node node = Host(box);
  // The box must end up checked and have seen one key: toggling twice would leave it unchecked
  // again, and the key list would show it.
  EXPECT_EQ(client.Toggle(node), uia::S_OK);
  EXPECT_TRUE(box->Checked);
  // 32 is the virtual key code of the space bar, which is how a check box is toggled, where a
  // button is handed Enter.
  EXPECT_EQ(box->keys, std::vector<std::uint32_t>{32});
  uia::ToggleState state = uia::ToggleState_Off;
  EXPECT_EQ(client.With<uia::IToggleProvider>(node, uia::UIA_TogglePatternId,
                                               [&](uia::IToggleProvider* p) { return p->get_ToggleState(&state); }),
            uia::S_OK);
  EXPECT_EQ(state, uia::ToggleState_On);
  int property = 0;
  EXPECT_EQ(client.IntProperty(node, uia::UIA_ToggleToggleStatePropertyId, &property), uia::S_OK);
  EXPECT_EQ(property, 1);
  box->SetEnabled(false);
  EXPECT_EQ(client.Toggle(node), uia::UIA_E_ELEMENTNOTENABLED);
  EXPECT_TRUE(box->Checked);
}

TEST_F(PatternTest, ValuesOfComboBoxesAndTextBoxes) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta", L"Gamma"});
  uia::Node node = Host(combo);
  std::vector<int> chosen;
  combo->onSelectionChanged = [&chosen](int index) { chosen.push_back(index); };
  // The text must equal an item's text. The matching item is chosen and the selection callback
  // runs, as the one entry in chosen shows.
  EXPECT_EQ(client.SetValue(node, L"Gamma"), uia::S_OK);
  EXPECT_EQ(combo->SelectedIndex(), 2);
  EXPECT_EQ(chosen, std::vector<int>{2});
  // The match is sensitive to case, and the next call shows that the beginning of an item's text
  // is not enough. Both are invalid arguments and leave the selection at 2.
  EXPECT_EQ(client.SetValue(node, L"gamma"), uia::E_INVALIDARG);
  EXPECT_EQ(client.SetValue(node, L"Gam"), uia::E_INVALIDARG);
  EXPECT_EQ(combo->SelectedIndex(), 2);
  std::wstring value;
  EXPECT_EQ(client.Value(node, &value), uia::S_OK);
  EXPECT_EQ(value, L"Gamma");
  std::vector<uia::Node> selection;
  EXPECT_EQ(client.Selection(node, &selection), uia::S_OK);
  // Starts as Expanded so that Collapsed must have come from the provider.
  uia::ExpandCollapseState state = uia::ExpandCollapseState_Expanded;
  EXPECT_EQ(client.With<uia::IExpandCollapseProvider>(
                node, uia::UIA_ExpandCollapsePatternId,
                [&](uia::IExpandCollapseProvider* p) { return p->get_ExpandCollapseState(&state); }),
            uia::S_OK);
  EXPECT_EQ(state, uia::ExpandCollapseState_Collapsed);
  combo->SetEnabled(false);
  EXPECT_EQ(client.Expand(node), uia::UIA_E_ELEMENTNOTENABLED);
  // Collapsing a list that is not open succeeds even on a disabled combo box, while expanding it
  // is refused.
  EXPECT_EQ(client.With<uia::IExpandCollapseProvider>(node, uia::UIA_ExpandCollapsePatternId,
                                                        [](uia::IExpandCollapseProvider* p) { return p->Collapse(); }),
            uia::S_OK);
}

// Expanding opens the list; in test mode a list of one entry is chosen at
// once, which shows that it opened.
TEST_F(PatternTest, ExpandingAComboBoxOpensItsList) {
  // Turned on for this test, since the fixture's SetUp turns it off, and turned off again once the
  // list has been checked.
  SetTestMode(true);
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Only"});
  uia::Node node = Host(combo);
  EXPECT_EQ(client.Expand(node), uia::S_OK);
  // The session count shows that a list opened, and index 0 that its single entry was taken
  // without any input being sent.
  EXPECT_EQ(window->MenuSessionCount(), 1u);
  EXPECT_EQ(combo->SelectedIndex(), 0);
  SetTestMode(false);
  // Other elements neither expand nor collapse.
  for (auto action : {&uia::IExpandCollapseProvider::Expand, &uia::IExpandCollapseProvider::Collapse})
    EXPECT_EQ(CallUnadvertised<uia::IExpandCollapseProvider>(root, uia::IID_IExpandCollapseProvider,
                                                             [&](uia::IExpandCollapseProvider* p) { return (p->*action)(); }),
              uia::UIA_E_NOTSUPPORTED);
}

// The list opens as from the keyboard: a release of a button that no press
// on the list began chooses nothing.
TEST_F(PatternTest, AnExpandedComboListIsNotHeldByAPress) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta"});
  uia::Node node = Host(combo);
  window->ShowAndActivate();
  combo->Arrange({20, 20, 160, 28});
  // The combo box covers y from 20 to 48, so this is its lower left corner on the screen. The
  // offsets of 30 and 14 then put the pointer just beneath the box.
  const Rect below = window->ClientToScreenRect({20, 48, 0, 0});
  win32::headless::MoveMouse(static_cast<int>(below.x) + 30, static_cast<int>(below.y) + 14);
  // A release with no press before it. The mouse and key input is all sent before Expand, and none
  // follows it.
  win32::headless::ButtonUp();
  // Escape is there to close the list without a choice. The session count of 1 shows that the list
  // did open, and the index of -1 that neither the release nor the key chose an entry.
  win32::headless::PressKey(win32::VK_ESCAPE);
  EXPECT_EQ(client.Expand(node), uia::S_OK);
  EXPECT_EQ(window->MenuSessionCount(), 1u);
  EXPECT_EQ(combo->SelectedIndex(), -1);
}

TEST_F(PatternTest, SelectingAComboItemChoosesIt) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta", L"Gamma"});
  std::vector<int> chosen;
  combo->onSelectionChanged = [&chosen](int index) { chosen.push_back(index); };
  uia::Node node = Host(combo);
  std::vector<uia::Node> items;
  // The combo box has its items as children although its list has not been opened, so a client can
  // choose one without expanding it.
  ASSERT_EQ(client.Children(node, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(client.Select(items[1]), uia::S_OK);
  EXPECT_EQ(combo->SelectedIndex(), 1);
  // One entry, so selecting through the item tells the owner once, as setting the value by text
  // does.
  EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(PatternTest, AReadOnlyTextBoxRefusesAValue) {
  auto box = std::make_shared<TextBox>();
  box->SetText(L"kept");
  box->SetReadOnly(true);
  uia::Node node = Host(box);
  // While the box is read only, setting a value is answered as not supported rather than as an
  // invalid operation, and the text stays. The same node accepts the text as soon as the flag is
  // cleared.
  EXPECT_EQ(client.SetValue(node, L"changed"), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(box->CommittedText(), L"kept");
  box->SetReadOnly(false);
  EXPECT_EQ(client.SetValue(node, L"changed"), uia::S_OK);
  EXPECT_EQ(box->CommittedText(), L"changed");
  // No text at all empties it.
  EXPECT_EQ(client.With<uia::IValueProvider>(node, uia::UIA_ValuePatternId,
                                             [](uia::IValueProvider* p) { return p->SetValue(nullptr); }),
            uia::S_OK);
  EXPECT_EQ(box->CommittedText(), L"");
}

// What the value pattern's read-only question answers, by kind: the text
// controls their flag, the value controls no, and others do not answer.
TEST_F(PatternTest, TheReadOnlyAnswerFollowsTheKindOfControl) {
  auto locked_box = std::make_shared<TextBox>();
  locked_box->SetReadOnly(true);
  auto locked_area = std::make_shared<TextArea>();
  locked_area->SetReadOnly(true);
  auto locked_editor = std::make_shared<CodeEditor>();
  locked_editor->SetReadOnly(true);
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    uia::HRESULT answer;
    bool read_only;
  };
  // The pairs with and without the flag show that the answer comes from the control. The label is
  // the one kind here that refuses the question.
  const Case cases[] = {
      {"text box", std::make_shared<TextBox>(), uia::S_OK, false},
      {"read-only text box", locked_box, uia::S_OK, true},
      {"read-only text area", locked_area, uia::S_OK, true},
      {"read-only code editor", locked_editor, uia::S_OK, true},
      {"code editor", std::make_shared<CodeEditor>(), uia::S_OK, false},
      {"slider", std::make_shared<Slider>(), uia::S_OK, false},
      {"numeric field", std::make_shared<NumericField>(), uia::S_OK, false},
      {"timecode field", std::make_shared<TimecodeField>(), uia::S_OK, false},
      {"combo box", std::make_shared<ComboBox>(), uia::S_OK, false},
      {"colour picker", std::make_shared<ColorPicker>(), uia::S_OK, false},
      {"label", std::make_shared<Label>(L"Speed"), uia::UIA_E_NOTSUPPORTED, false},
  };
  // Keeps the order of the cases, so that nodes[i] below belongs to cases[i].
  std::vector<std::shared_ptr<Element>> elements;
  for (const Case& c : cases) elements.push_back(c.element);
  const std::vector<uia::Node> nodes = HostAll(elements);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const uia::Node& node = nodes[i];
    // Starts at 1 so that a 0 has to be written by the call. This covers the label too: its
    // question is refused, yet the flag must read false afterwards.
    uia::BOOL read_only = 1;
    // Asked without the check for an advertised pattern, so that the label's own provider gives
    // the refusal.
    EXPECT_EQ(CallUnadvertised<uia::IValueProvider>(node, uia::IID_IValueProvider,
                                                    [&](uia::IValueProvider* p) { return p->get_IsReadOnly(&read_only); }),
              cases[i].answer);
    EXPECT_EQ(read_only != 0, cases[i].read_only);
  }
}

TEST_F(PatternTest, TextsSetIntoATextAreaNotifyAndACodeEditorTakesNone) {
  auto area = std::make_shared<TextArea>();
  std::vector<std::wstring> changes;
  area->onTextChanged = [&changes](const std::wstring& text) { changes.push_back(text); };
  uia::Node node = Host(area);
  EXPECT_EQ(client.SetValue(node, L"two\nlines"), uia::S_OK);
  EXPECT_EQ(area->CommittedText(), L"two\nlines");
  // One entry with the whole text: the two lines arrive as a single change. The read-only attempt
  // that follows adds none.
  EXPECT_EQ(changes, std::vector<std::wstring>{L"two\nlines"});
  area->SetReadOnly(true);
  EXPECT_EQ(client.SetValue(node, L"other"), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(area->CommittedText(), L"two\nlines");

  // This editor is not read only, yet setting its value is refused. Its text can still be read
  // through the same pattern.
  auto editor = std::make_shared<CodeEditor>();
  editor->SetText(L"mov a", TextNotify::kSilent);
  node = Host(editor);
  EXPECT_EQ(client.SetValue(node, L"nop"), uia::UIA_E_NOTSUPPORTED);
  std::wstring value;
  EXPECT_EQ(client.Value(node, &value), uia::S_OK);
  EXPECT_EQ(value, L"mov a");
}

// A numeric field takes the number a text starts with, and commits it; a
// slider set through its range commits as a drag's end does.
TEST_F(PatternTest, NumbersSetIntoValueControlsAreCommitted) {
  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 100);
  std::vector<double> field_changes, committed;
  field->ValueChangedCallback = [&field_changes](double v) { field_changes.push_back(v); };
  field->ValueCommittedCallback = [&committed](double v) { committed.push_back(v); };
  uia::Node node = Host(field);
  // The leading 12 is taken and the unit ignored. The text "dB" has no number to start with, so it
  // is refused and appears in neither list.
  EXPECT_EQ(client.SetValue(node, L"12 dB"), uia::S_OK);
  EXPECT_EQ(client.SetValue(node, L"dB"), uia::E_INVALIDARG);
  EXPECT_DOUBLE_EQ(field->Value(), 12);
  EXPECT_EQ(client.SetRangeValue(node, 30), uia::S_OK);
  EXPECT_DOUBLE_EQ(field->Value(), 30);
  EXPECT_EQ(field_changes, (std::vector<double>{12, 30}));
  // Each accepted value is both a change and a commit, whether it came as a text or through the
  // range, and the refused text adds nothing.
  EXPECT_EQ(committed, (std::vector<double>{12, 30}));

  auto slider = std::make_shared<Slider>();
  // Raised so that the 4 set below lies inside the slider's range and reaches it unchanged.
  slider->Maximum = 10;
  std::vector<float> changed, slider_commits;
  slider->ValueChangedCallback = [&changed](float v) { changed.push_back(v); };
  slider->ValueCommittedCallback = [&slider_commits](float v) { slider_commits.push_back(v); };
  node = Host(slider);
  EXPECT_EQ(client.SetRangeValue(node, 4), uia::S_OK);
  EXPECT_FLOAT_EQ(slider->Value, 4);
  EXPECT_EQ(changed, std::vector<float>{4});
  // One change and one commit for the single call, so a listener that waits for the end of a drag
  // is told as well.
  EXPECT_EQ(slider_commits, std::vector<float>{4});
}

TEST_F(PatternTest, RangeValuesOfScrollBarsAndColourPickers) {
  auto bar = std::make_shared<ScrollBar>(1);
  bar->SetRange(1000, 100);
  uia::Node node = Host(bar);
  uia::BOOL read_only = 0;
  // A scroll bar does not answer whether it is read only, but that does not stop a value from
  // being set, as the next call shows.
  EXPECT_EQ(client.With<uia::IRangeValueProvider>(node, uia::UIA_RangeValuePatternId,
                                                  [&](uia::IRangeValueProvider* p) { return p->get_IsReadOnly(&read_only); }),
            uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(client.SetRangeValue(node, 250), uia::S_OK);
  EXPECT_FLOAT_EQ(bar->Value(), 250);
  // Neither is a number that could be clamped to a sensible place: NaN compares false with any
  // bound. Infinity is refused too, where a finite value past the end of a range is clamped in
  // other tests here.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(client.SetRangeValue(node, bad), uia::E_INVALIDARG);
    EXPECT_FLOAT_EQ(bar->Value(), 250);
  }
}

TEST_F(PatternTest, AColourPickerTakesABrightness) {
  // The picker's range value is its brightness, the V of HSV, while its text value is the colour
  // in hexadecimal digits.
  auto picker = std::make_shared<ColorPicker>();
  // Pure red has hue 0, saturation 1 and brightness 1, so after halving the brightness the other
  // two can be checked for having stayed as they were.
  picker->SetColor({1, 0, 0, 1}, false);
  uia::Node node = Host(picker);
  EXPECT_EQ(client.SetRangeValue(node, 0.5), uia::S_OK);
  Hsva hsva = RgbToHsv(picker->Colour());
  EXPECT_NEAR(hsva.v, 0.5, 1e-3);
  EXPECT_NEAR(hsva.h, 0, 1e-3);
  EXPECT_NEAR(hsva.s, 1, 1e-3);
  // A brightness over 1 is clamped to 1 and accepted.
  EXPECT_EQ(client.SetRangeValue(node, 1.7), uia::S_OK);
  EXPECT_NEAR(RgbToHsv(picker->Colour()).v, 1, 1e-3);
  EXPECT_EQ(client.SetValue(node, L"#00FF00"), uia::S_OK);
  // A colour name is not read as a colour. The picker keeps the green set by the call before,
  // which the last check confirms.
  EXPECT_EQ(client.SetValue(node, L"green"), uia::E_INVALIDARG);
  // Six digits give an opaque colour.
  EXPECT_EQ(FormatHexColor(picker->Colour()), L"#00FF00");
}

TEST_F(PatternTest, ATimecodeFieldTakesTheNearestFrameWithinSixtyFourBits) {
  auto field = std::make_shared<TimecodeField>();
  ASSERT_TRUE(field->SetFrameRate(24, 1));
  // The constant is one second in the field's time units, so the range is ten seconds. At 24
  // frames a second one frame is 254016000000 / 24 = 10584000000 units.
  field->SetRange(0, 254016000000LL * 10);
  std::vector<std::int64_t> committed;
  field->ValueCommittedCallback = [&committed](std::int64_t time) { committed.push_back(time); };
  uia::Node node = Host(field);
  // The nearest whole frame: 24 frames make a second.
  ASSERT_EQ(client.SetRangeValue(node, 23.6), uia::S_OK);
  // The range value counts frames: 23.6 rounds to 24, which is 24 x 10584000000 = 254016000000
  // units, one second.
  EXPECT_EQ(field->Value(), 254016000000LL);
  EXPECT_EQ(committed, std::vector<std::int64_t>{254016000000LL});
  // 2 to the power 63 is one more than the largest signed 64-bit number and -2 to the power 64 is
  // below the smallest. Converting such a double, or NaN, to an integer is undefined in C++, so it
  // has to be refused first.
  for (double bad : {std::ldexp(1.0, 63), -std::ldexp(1.0, 64), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(client.SetRangeValue(node, bad), uia::E_INVALIDARG);
    EXPECT_EQ(field->Value(), 254016000000LL);
  }
  // A text it refuses leaves the time; one it reads sets it.
  EXPECT_EQ(client.SetValue(node, L"soon"), uia::E_INVALIDARG);
  EXPECT_EQ(field->Value(), 254016000000LL);
  // Two seconds and no further frames, or 48 frames, which gives twice the constant.
  EXPECT_EQ(client.SetValue(node, L"00:00:02:00"), uia::S_OK);
  EXPECT_EQ(field->Value(), 2 * 254016000000LL);
}

// Which collections let a client select several items, and which always
// keep one selected; elements without items have no selection to ask about.
TEST_F(PatternTest, SelectionKindsOfTheCollections) {
  auto list = std::make_shared<ListView>();
  // The list needs at least one row, since the end of the test takes its first child.
  list->SetRowCount(2);
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(2);
  struct Case {
    const char* what;
    std::shared_ptr<Element> element;
    uia::HRESULT answer;
    bool multiple, required;
  };
  const Case cases[] = {
      {"list", list, uia::S_OK, true, false},
      {"grid", grid, uia::S_OK, true, false},
      {"canvas", std::make_shared<CanvasView>(), uia::S_OK, true, false},
      {"tree", std::make_shared<TreeView>(), uia::S_OK, false, false},
      {"tab bar", std::make_shared<TabBar>(std::vector<std::wstring>{L"A"}), uia::S_OK, false, true},
      {"document strip", std::make_shared<DocumentStrip>(), uia::S_OK, false, true},
      {"segmented control", std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"A", L"B"}), uia::S_OK,
       false, true},
      {"panel", std::make_shared<Element>(), uia::UIA_E_NOTSUPPORTED, false, false},
  };
  std::vector<std::shared_ptr<Element>> elements;
  for (const Case& c : cases) elements.push_back(c.element);
  const std::vector<uia::Node> nodes = HostAll(elements);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const uia::Node& node = nodes[i];
    uia::BOOL multiple = 0, required = 0;
    EXPECT_EQ(CallUnadvertised<uia::ISelectionProvider>(node, uia::IID_ISelectionProvider,
                                                        [&](uia::ISelectionProvider* p) {
                                                          // This first answer is the measure for the other two
                                                          // calls: all three must agree, be it success or
                                                          // refusal.
                                                          uia::HRESULT hr = p->get_CanSelectMultiple(&multiple);
                                                          EXPECT_EQ(p->get_IsSelectionRequired(&required), hr);
                                                          uia::SAFEARRAY* array = nullptr;
                                                          EXPECT_EQ(p->GetSelection(&array), hr);
                                                          // The array belongs to the caller. It can be null
                                                          // when the call is refused, so it is checked before
                                                          // it is destroyed.
                                                          if (array) uia::SafeArrayDestroy(array);
                                                          return hr;
                                                        }),
              c.answer);
    EXPECT_EQ(multiple != 0, c.multiple);
    EXPECT_EQ(required != 0, c.required);
    std::vector<uia::Node> selected;
    // The client's own way of asking has to give the same code as the direct calls above.
    EXPECT_EQ(client.Selection(node, &selected), c.answer);
  }
  // An item has no selection of its own.
  uia::Node row;
  // nodes[0] is the list, the first of the cases, so this is its first row.
  ASSERT_EQ(client.Navigate(nodes[0], uia::NavigateDirection_FirstChild, &row), uia::S_OK);
  EXPECT_EQ(CallUnadvertised<uia::ISelectionProvider>(row, uia::IID_ISelectionProvider,
                                                      [&](uia::ISelectionProvider* p) {
                                                        uia::SAFEARRAY* array = nullptr;
                                                        uia::HRESULT hr = p->GetSelection(&array);
                                                        if (array) uia::SafeArrayDestroy(array);
                                                        return hr;
                                                      }),
            uia::UIA_E_NOTSUPPORTED);
}

// A toggle button toggles as a key press does and tells its state; a plain
// button has none.
TEST_F(PatternTest, AToggleButtonTellsItsState) {
  auto button = std::make_shared<Button>(L"Mute");
  // Makes the button one that toggles. Turning this off again near the end takes the toggle state
  // away from the same node.
  button->SetToggle(true);
  uia::Node node = Host(button);
  EXPECT_EQ(client.Toggle(node), uia::S_OK);
  EXPECT_TRUE(button->Toggled);
  int state = -1;
  EXPECT_EQ(client.IntProperty(node, uia::UIA_ToggleToggleStatePropertyId, &state), uia::S_OK);
  EXPECT_EQ(state, 1);
  uia::ToggleState toggle = uia::ToggleState_Off;
  EXPECT_EQ(client.With<uia::IToggleProvider>(node, uia::UIA_TogglePatternId,
                                               [&](uia::IToggleProvider* p) { return p->get_ToggleState(&toggle); }),
            uia::S_OK);
  EXPECT_EQ(toggle, uia::ToggleState_On);
  // The second Toggle brings the button back to off, so the action flips the state and does not
  // just set it.
  EXPECT_EQ(client.Toggle(node), uia::S_OK);
  EXPECT_FALSE(button->Toggled);
  EXPECT_EQ(client.IntProperty(node, uia::UIA_ToggleToggleStatePropertyId, &state), uia::S_OK);
  EXPECT_EQ(state, 0);
  button->SetToggle(false);
  // With no toggle state the property is unanswered, and the pattern interface, asked directly
  // below, refuses. Neither reports "off".
  EXPECT_EQ(client.IntProperty(node, uia::UIA_ToggleToggleStatePropertyId, &state), win32::E_FAIL);
  EXPECT_EQ(CallUnadvertised<uia::IToggleProvider>(node, uia::IID_IToggleProvider,
                                                   [&](uia::IToggleProvider* p) { return p->get_ToggleState(&toggle); }),
            uia::UIA_E_NOTSUPPORTED);
}

// Goes through selection, focus and refusal on one tab bar. Selecting a tab and focusing it both
// change the selected index and give the keyboard focus to the bar, the element that owns the
// tabs.
TEST_F(PatternTest, TabItemsSelectAndRefuseRemoval) {
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"A", L"B", L"C"});
  uia::Node bar = Host(tabs);
  std::vector<uia::Node> items;
  ASSERT_EQ(client.Children(bar, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(client.Select(items[2]), uia::S_OK);
  EXPECT_EQ(tabs->selectedIndex, 2);
  EXPECT_EQ(window->FocusedElement(), tabs.get());
  // A tab bar keeps one tab selected, so the selected tab cannot be taken out of the selection.
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(items[2], uia::UIA_SelectionItemPatternId,
                                                     [](uia::ISelectionItemProvider* p) { return p->RemoveFromSelection(); }),
            uia::UIA_E_INVALIDOPERATION);
  // Hands the out pointer straight through, so the same helper can also be called with a null
  // pointer.
  auto is_selected = [&](const uia::Node& item, uia::BOOL* on) {
    return client.With<uia::ISelectionItemProvider>(item, uia::UIA_SelectionItemPatternId,
                                                    [&](uia::ISelectionItemProvider* p) { return p->get_IsSelected(on); });
  };
  uia::BOOL on = 0;
  EXPECT_EQ(is_selected(items[2], &on), uia::S_OK);
  EXPECT_TRUE(on);
  // on still holds the 1 from the tab before, so a false here must have been written.
  EXPECT_EQ(is_selected(items[0], &on), uia::S_OK);
  EXPECT_FALSE(on);
  // A null out pointer is answered with an error and not written to, although the tab itself is
  // selected.
  EXPECT_EQ(is_selected(items[2], nullptr), uia::UIA_E_NOTSUPPORTED);
  // A tab's selection container is its tab bar.
  uia::Node container;
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(items[2], uia::UIA_SelectionItemPatternId,
                                                     [&](uia::ISelectionItemProvider* p) {
                                                       uia::IRawElementProviderSimple* out = nullptr;
                                                       uia::HRESULT hr = p->get_SelectionContainer(&out);
                                                       container = uia::Node(out, items[2].Thread());
                                                       return hr;
                                                     }),
            uia::S_OK);
  std::wstring container_id;
  // Stops the test if no container was answered, before the empty node is asked for its id.
  ASSERT_TRUE(container);
  EXPECT_EQ(client.AutomationId(container, &container_id), uia::S_OK);
  EXPECT_EQ(container_id, L"target");
  // A disabled tab bar's tabs are not selected.
  tabs->SetEnabled(false);
  EXPECT_EQ(client.Select(items[0]), uia::UIA_E_ELEMENTNOTENABLED);
  EXPECT_EQ(tabs->selectedIndex, 2);
  tabs->SetEnabled(true);
  std::vector<uia::Node> selection;
  ASSERT_EQ(client.Selection(bar, &selection), uia::S_OK);
  ASSERT_EQ(selection.size(), 1u);
  std::wstring id;
  client.AutomationId(selection[0], &id);
  // The number in the id is the tab's index counted from 0, so the third tab is 2.
  EXPECT_EQ(id, L"library-tab-2");
  EXPECT_EQ(client.SetFocus(items[1]), uia::S_OK);
  EXPECT_EQ(tabs->selectedIndex, 1);
  EXPECT_EQ(window->FocusedElement(), tabs.get());
  // Of the focused tab bar's tabs, the selected one has the keyboard.
  for (std::size_t i = 0; i < items.size(); ++i) {
    // focused starts as the opposite of what is expected for each tab, and focusable as false, so
    // both must be written by the provider to pass.
    bool focused = i != 1, focusable = false;
    EXPECT_EQ(client.BoolProperty(items[i], uia::UIA_HasKeyboardFocusPropertyId, &focused), uia::S_OK);
    EXPECT_EQ(client.BoolProperty(items[i], uia::UIA_IsKeyboardFocusablePropertyId, &focusable), uia::S_OK);
    EXPECT_EQ(focused, i == 1) << i;
    EXPECT_TRUE(focusable);
  }
  // A tab is focusable as an item, whatever the bar's own flag.
  tabs->SetFocusable(false);
  bool focusable = false;
  EXPECT_EQ(client.BoolProperty(items[0], uia::UIA_IsKeyboardFocusablePropertyId, &focusable), uia::S_OK);
  EXPECT_TRUE(focusable);
  tabs->SetFocusable(true);
  // A segment is selected as a tab is.
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"A", L"B"});
  uia::Node group = Host(segments);
  // The list of items is filled anew here: Host has opened another window, and the tab nodes it
  // held belonged to the one before.
  ASSERT_EQ(client.Children(group, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(client.Select(items[1]), uia::S_OK);
  EXPECT_EQ(segments->Selected, 1);
}

TEST_F(PatternTest, ATabBarWithoutTabsHasAnEmptySelection) {
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{});
  uia::Node bar = Host(tabs);
  // Starts with one empty node, so that the list being empty afterwards shows that the client
  // cleared it.
  std::vector<uia::Node> selection{uia::Node()};
  EXPECT_EQ(client.Selection(bar, &selection), uia::S_OK);
  EXPECT_TRUE(selection.empty());
}

// A collection that keeps one item selected answers that item, the second
// here, as its whole selection.
TEST_F(PatternTest, TheSelectionOfASingleSelectionCollectionIsItsSelectedItem) {
  // The tree has the leaves a and b, so b is the item with index 1.
  auto tree = testing::TwoLeafTree();
  tree->SetSelectedId(L"b", false);
  auto strip = std::make_shared<DocumentStrip>();
  DocumentStrip::Document first, second;
  first.id = 1;
  first.title = L"One";
  second.id = 2;
  second.title = L"Two";
  strip->SetDocuments({first, second});
  // A document is named by its id, not its position: id 2 is the second document, which is why its
  // tab below is the one numbered 1.
  strip->ActivateDocument(2);
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"A", L"B"});
  segments->SelectItem(1);
  const std::vector<std::shared_ptr<Element>> elements = {tree, strip, segments};
  // In the order of elements. The ids count from 0, so 1 at the end of each means the second item.
  const wchar_t* const expected[] = {L"library-tree-item-1", L"document-tab-1", L"segment-1"};
  const std::vector<uia::Node> views = HostAll(elements);
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<uia::Node> selection;
    ASSERT_EQ(client.Selection(views[i], &selection), uia::S_OK);
    ASSERT_EQ(selection.size(), 1u);
    std::wstring id;
    EXPECT_EQ(client.AutomationId(selection[0], &id), uia::S_OK);
    EXPECT_EQ(id, expected[i]);
    bool selected = false;
    EXPECT_EQ(client.BoolProperty(selection[0], uia::UIA_SelectionItemIsSelectedPropertyId, &selected), uia::S_OK);
    EXPECT_TRUE(selected);
  }
}

TEST_F(PatternTest, ListRowsAreRemovedFromTheSelection) {
  auto list = std::make_shared<ListView>();
  const std::vector<uia::Node> rows = HostFourRows(list);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(client.Select(rows[1]), uia::S_OK);
  EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(rows[1], uia::UIA_SelectionItemPatternId,
                                                     [](uia::ISelectionItemProvider* p) { return p->RemoveFromSelection(); }),
            uia::S_OK);
  // A list may be left with nothing selected, unlike a tab bar, so removing its one selected row
  // succeeds.
  EXPECT_TRUE(list->SelectedRows().empty());
}

// The multi-selection views add items to their selection and remove them.
TEST_F(PatternTest, ItemsAreAddedToAndRemovedFromAMultipleSelection) {
  auto [grid, canvas, list] = ThreeItemViews();
  for (const uia::Node& view : HostAll({grid, canvas, list})) {
    std::vector<uia::Node> items;
    ASSERT_EQ(client.Children(view, &items), uia::S_OK);
    ASSERT_EQ(items.size(), 3u);
    // Takes the action as a pointer to a member, so that selecting, adding and removing go through
    // the same pattern call on an item.
    auto act = [&](std::size_t index, uia::HRESULT (uia::ISelectionItemProvider::*action)()) {
      return client.With<uia::ISelectionItemProvider>(items[index], uia::UIA_SelectionItemPatternId,
                                                      [&](uia::ISelectionItemProvider* p) { return (p->*action)(); });
    };
    auto selected = [&] {
      std::vector<bool> on;
      for (const uia::Node& item : items) {
        // Starts as false, and the result of the property call is not checked, so an item that
        // gave no answer would count as not selected.
        bool one = false;
        client.BoolProperty(item, uia::UIA_SelectionItemIsSelectedPropertyId, &one);
        on.push_back(one);
      }
      return on;
    };
    EXPECT_EQ(act(0, &uia::ISelectionItemProvider::Select), uia::S_OK);
    // Adding keeps what was selected: item 0 stays and item 2 joins it, where Select would have
    // left item 2 alone.
    EXPECT_EQ(act(2, &uia::ISelectionItemProvider::AddToSelection), uia::S_OK);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, true}));
    std::vector<uia::Node> selection;
    EXPECT_EQ(client.Selection(view, &selection), uia::S_OK);
    EXPECT_EQ(selection.size(), 2u);
    EXPECT_EQ(act(0, &uia::ISelectionItemProvider::RemoveFromSelection), uia::S_OK);
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true}));
    // Focusing an item selects it alone.
    EXPECT_EQ(client.SetFocus(items[1]), uia::S_OK);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));
  }
}

// An item whose index the collection no longer reaches is not a selection
// item any more: its actions and its state answer "not supported".
TEST_F(PatternTest, AnItemPastTheCountIsNotSupportedBySelectionItems) {
  auto list = std::make_shared<ListView>();
  const std::vector<uia::Node> rows = HostFourRows(list);
  ASSERT_EQ(rows.size(), 4u);
  // All three begin as success, so each refusal expected below must come from the call that sets
  // it.
  uia::HRESULT select = uia::S_OK;
  uia::HRESULT remove = uia::S_OK;
  uia::HRESULT selected = uia::S_OK;
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(rows[3], uia::UIA_SelectionItemPatternId,
                                                     [&](uia::ISelectionItemProvider* p) {
                                                       // The count drops while the client already holds the
                                                       // row's interface. Row 3 then lies past the two rows
                                                       // left, and each call has to check the index again
                                                       // instead of relying on the check made when the
                                                       // pattern was handed out.
                                                       list->SetRowCount(2);
                                                       select = p->Select();
                                                       remove = p->RemoveFromSelection();
                                                       uia::BOOL out = 1;
                                                       selected = p->get_IsSelected(&out);
                                                       // The outer check is just about getting the pattern;
                                                       // the results of the calls are compared one by one
                                                       // afterwards.
                                                       return uia::S_OK;
                                                     }),
            uia::S_OK);
  EXPECT_EQ(select, uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(remove, uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(selected, uia::UIA_E_NOTSUPPORTED);
  EXPECT_TRUE(list->SelectedRows().empty());
  // Nor is it acted on.
  EXPECT_EQ(CallUnadvertised<uia::IInvokeProvider>(rows[3], uia::IID_IInvokeProvider,
                                                   [](uia::IInvokeProvider* p) { return p->Invoke(); }),
            uia::UIA_E_ELEMENTNOTAVAILABLE);
}

// The value calls of an item provider act on its element, as the element's
// own provider does.
TEST_F(PatternTest, AnItemAnswersTheValueOfItsElement) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta", L"Gamma"});
  combo->SetSelectedIndex(1, false);
  uia::Node node = Host(combo);
  std::vector<uia::Node> items;
  ASSERT_EQ(client.Children(node, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 3u);
  std::wstring value;
  uia::BOOL read_only = 1;
  // Starts as an error so that the success expected below must come from SetValue.
  uia::HRESULT set = uia::E_INVALIDARG;
  double range = 0;
  // Both interfaces are asked for in one run on the first item's provider. The combined result is
  // that of the last step, the range, and an early return would show there as another code.
  const uia::HRESULT queried = uia::Client::Run(items[0].Thread(), [&] {
    void* out = nullptr;
    uia::HRESULT hr = items[0].Provider()->QueryInterface(uia::IID_IValueProvider, &out);
    if (hr != uia::S_OK) return hr;
    auto* provider = static_cast<uia::IValueProvider*>(out);
    uia::BSTR text = nullptr;
    // The length is taken from the BSTR itself, which stores it, and not from a search for a
    // terminating zero.
    if (provider->get_Value(&text) == uia::S_OK) value.assign(text, uia::SysStringLen(text));
    uia::SysFreeString(text);
    provider->get_IsReadOnly(&read_only);
    // Called on the provider of the item "Alpha", yet it is the combo box that moves to "Gamma",
    // index 2.
    set = provider->SetValue(L"Gamma");
    provider->Release();
    hr = items[0].Provider()->QueryInterface(uia::IID_IRangeValueProvider, &out);
    if (hr != uia::S_OK) return hr;
    auto* ranged = static_cast<uia::IRangeValueProvider*>(out);
    // This answer becomes the result of the whole run. The interface can be had from the item, but
    // its element has no range to report.
    hr = ranged->get_Value(&range);
    ranged->Release();
    return hr;
  });
  EXPECT_EQ(queried, uia::UIA_E_NOTSUPPORTED);  // a combo box has no range
  EXPECT_EQ(value, L"Beta");
  EXPECT_EQ(read_only, 0);
  EXPECT_EQ(set, uia::S_OK);
  EXPECT_EQ(combo->SelectedIndex(), 2);
}

// The grid pattern of a grid view: cells by row and column, the counts, and
// each cell's place; a column count of 0 counts as one column.
TEST_F(PatternTest, AGridViewAnswersItsCellsByRowAndColumn) {
  auto grid = std::make_shared<GridView>();
  // Seven cells in three columns make rows of 3, 3 and 1, so the last row has places without a
  // cell.
  grid->SetItemCount(7);
  uia::Node node = Host(grid);
  grid->Arrange({0, 0, 216, 300});
  // The ids and places below are worked out for three columns, so the test stops here if the width
  // of 216 gives another number.
  ASSERT_EQ(grid->ColumnCount(), 3);
  auto get_item = [&](int row, int column, std::wstring* id) {
    uia::Node cell;
    const uia::HRESULT hr =
        client.With<uia::IGridProvider>(node, uia::UIA_GridPatternId, [&](uia::IGridProvider* p) {
          uia::IRawElementProviderSimple* out = nullptr;
          uia::HRESULT answer = p->GetItem(row, column, &out);
          cell = uia::Node(out, node.Thread());
          return answer;
        });
    // Emptied first, so a refused cell leaves an empty id and not the one from an earlier call.
    id->clear();
    if (cell) client.AutomationId(cell, id);
    return hr;
  };
  struct Case {
    int row, column;
    uia::HRESULT answer;
    const wchar_t* id;
  };
  // The index is row x 3 + column: row 1, column 0 is cell 3 and row 2, column 0 is cell 6. Row 2,
  // column 1 would be index 7, past the last cell. Row 0, column 3 is refused although a cell 3
  // exists, as it lies outside the columns.
  const Case cases[] = {
      {1, 0, uia::S_OK, L"grid-cell-3"}, {2, 0, uia::S_OK, L"grid-cell-6"}, {0, 3, uia::E_INVALIDARG, L""},
      {2, 1, uia::E_INVALIDARG, L""},    {-1, 0, uia::E_INVALIDARG, L""},   {0, -1, uia::E_INVALIDARG, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.row) + "," + ::testing::PrintToString(c.column));
    std::wstring id;
    EXPECT_EQ(get_item(c.row, c.column, &id), c.answer);
    EXPECT_EQ(id, c.id);
  }
  int rows = 0;
  int columns = 0;
  EXPECT_EQ(client.With<uia::IGridProvider>(node, uia::UIA_GridPatternId,
                                            [&](uia::IGridProvider* p) {
                                              p->get_RowCount(&rows);
                                              return p->get_ColumnCount(&columns);
                                            }),
            uia::S_OK);
  // 7 cells over 3 columns, rounded up so that the row with a single cell counts.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 3);
  std::vector<uia::Node> cells;
  ASSERT_EQ(client.Children(node, &cells), uia::S_OK);
  ASSERT_EQ(cells.size(), 7u);
  int row = -1, column = -1, row_span = 0, column_span = 0;
  uia::Node containing;
  // Cell 5 is in row 5 / 3 = 1 and column 5 % 3 = 2, and spans one row and one column.
  EXPECT_EQ(client.With<uia::IGridItemProvider>(cells[5], uia::UIA_GridItemPatternId,
                                                [&](uia::IGridItemProvider* p) {
                                                  p->get_Row(&row);
                                                  p->get_Column(&column);
                                                  p->get_RowSpan(&row_span);
                                                  p->get_ColumnSpan(&column_span);
                                                  uia::IRawElementProviderSimple* out = nullptr;
                                                  uia::HRESULT hr = p->get_ContainingGrid(&out);
                                                  containing = uia::Node(out, node.Thread());
                                                  return hr;
                                                }),
            uia::S_OK);
  std::wstring container;
  ASSERT_TRUE(containing);
  client.AutomationId(containing, &container);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row_span, 1);
  EXPECT_EQ(column_span, 1);
  EXPECT_EQ(container, L"target");
  // A cell is no grid, and the grid no cell.
  int count = 0;
  EXPECT_EQ(CallUnadvertised<uia::IGridProvider>(cells[5], uia::IID_IGridProvider,
                                                 [&](uia::IGridProvider* p) { return p->get_RowCount(&count); }),
            uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(CallUnadvertised<uia::IGridItemProvider>(node, uia::IID_IGridItemProvider,
                                                     [&](uia::IGridItemProvider* p) { return p->get_Row(&count); }),
            uia::UIA_E_NOTSUPPORTED);
  // Too narrow for a cell: one column, one row per cell.
  grid->Arrange({0, 0, 0, 300});
  std::wstring id;
  // With one column the row is the index, so row 4 is cell 4. Column 1 is refused below even
  // though a cell 1 exists.
  EXPECT_EQ(get_item(4, 0, &id), uia::S_OK);
  EXPECT_EQ(id, L"grid-cell-4");
  EXPECT_EQ(get_item(0, 1, &id), uia::E_INVALIDARG);
}

// Scrolling an item into view brings its rectangle inside its view's, and
// only items of the scrolling views answer; a list row comes to the edge.
TEST_F(PatternTest, ItemsOfTheScrollingViewsScrollIntoView) {
  auto list = std::make_shared<ListView>();
  list->SetRowCount(100);
  auto grid = std::make_shared<GridView>();
  grid->SetItemCount(100);
  auto canvas = std::make_shared<CanvasView>();
  std::vector<Rect> spots;
  // Squares of 40 that start 100 apart, so number 15 begins at 1500, far below the 100 that its
  // view shows.
  for (int i = 0; i < 20; ++i) spots.push_back({0, 100.0f * i, 40, 40});
  canvas->SetItems(spots);
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"A", L"B"});
  const std::vector<std::shared_ptr<Element>> views = {list, grid, canvas, tabs};
  const std::vector<uia::Node> nodes = HostAll(views);
  // Each view is 100 high and they start 120 apart, so they do not overlap, and each is much
  // shorter than its content, except for the tab bar, which does not scroll.
  for (std::size_t i = 0; i < views.size(); ++i) views[i]->Arrange({0, 120.0f * i, 216, 100});
  auto item_of = [&](std::size_t view, std::size_t index, uia::Node* view_node) {
    *view_node = nodes[view];
    std::vector<uia::Node> items;
    EXPECT_EQ(client.Children(*view_node, &items), uia::S_OK);
    // An index past the end gives an empty node, which the callers assert on.
    return index < items.size() ? items[index] : uia::Node();
  };
  // One item for each of list, grid and canvas, in the order of views, chosen far enough down that
  // it has to be scrolled to.
  const std::size_t far_item[] = {80, 90, 15};
  for (std::size_t view = 0; view < 3; ++view) {
    SCOPED_TRACE(view);
    uia::Node view_node;
    uia::Node item = item_of(view, far_item[view], &view_node);
    ASSERT_TRUE(item);
    EXPECT_EQ(client.ScrollIntoView(item), uia::S_OK);
    uia::UiaRect outer, inner;
    ASSERT_EQ(client.Bounds(view_node, &outer), uia::S_OK);
    ASSERT_EQ(client.Bounds(item, &inner), uia::S_OK);
    EXPECT_GE(inner.top, outer.top);
    // Half a unit of tolerance allows for rounding in the rectangles.
    EXPECT_LE(inner.top + inner.height, outer.top + outer.height + 0.5);
    // Row 80 starts out below the visible part, so the shortest scroll brings it to the lower
    // edge. The other two views need only contain their item.
    if (view == 0) {
      EXPECT_NEAR(inner.top + inner.height, outer.top + outer.height, 1.0);
    }
    // The view itself is not an item and has nothing to be scrolled into, so its own provider
    // refuses.
    EXPECT_EQ(CallUnadvertised<uia::IScrollItemProvider>(view_node, uia::IID_IScrollItemProvider,
                                                         [](uia::IScrollItemProvider* p) { return p->ScrollIntoView(); }),
              uia::UIA_E_NOTSUPPORTED);
  }
  uia::Node bar;
  uia::Node tab = item_of(3, 1, &bar);
  ASSERT_TRUE(tab);
  EXPECT_EQ(client.ScrollIntoView(tab), uia::UIA_E_NOTSUPPORTED);
  // A list row is no grid item.
  uia::Node list_node;
  EXPECT_EQ(client.WithPattern(item_of(0, 0, &list_node), uia::UIA_GridItemPatternId,
                               [](uia::IUnknown*) { return uia::S_OK; }),
            uia::UIA_E_NOTSUPPORTED);
}

TEST_F(PatternTest, AnElementThatLeftTheTreeIsNotTouched) {
  auto slider = std::make_shared<Slider>();
  slider->Maximum = 10;
  uia::Node node = Host(slider);
  // The test still holds the slider, so the object is alive and could be changed. The provider has
  // to notice that it left the tree, and the value of 0 at the end shows that it was not written
  // to.
  slider->Parent()->RemoveChild(slider.get());
  EXPECT_EQ(client.SetRangeValue(node, 5), uia::UIA_E_ELEMENTNOTAVAILABLE);
  double value = 0;
  EXPECT_EQ(client.RangeValue(node, &value), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_FLOAT_EQ(slider->Value, 0);
}

// The menu is opened from the window's queue and not inside Invoke, so the client gets its answer
// first and does not wait for the menu to close.
TEST_F(PatternTest, InvokingAMenuTitleOpensItsMenuAfterTheCallReturned) {
  Open(std::make_shared<Element>());
  window->ShowAndActivate();
  // Set before Connect, so that the search below starts from a window that already has its menu
  // bar.
  window->SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"Open"), MenuItem(2, L"Close")}}}, nullptr);
  root = Connect();
  // The menu bar's first title, found by its role.
  std::vector<uia::Node> pending{root};
  uia::Node title;
  // Walks the tree with a stack of nodes still to visit and stops at the first list item, the
  // control type a menu title answers with. The name checked below confirms that it is the right
  // one.
  while (!pending.empty() && !title) {
    uia::Node node = pending.back();
    pending.pop_back();
    int type = 0;
    if (client.ControlType(node, &type) == uia::S_OK && type == uia::UIA_ListItemControlTypeId) {
      title = node;
      break;
    }
    std::vector<uia::Node> children;
    client.Children(node, &children);
    for (auto& child : children) pending.push_back(child);
  }
  ASSERT_TRUE(title);
  std::wstring name;
  EXPECT_EQ(client.Name(title, &name), uia::S_OK);
  // The ampersand in "&File" marks the access key and is not part of the name a client reads.
  EXPECT_EQ(name, L"File");
  EXPECT_EQ(client.Invoke(title), uia::S_OK);
  // Still no menu: Invoke has returned and the opening waits until the messages are run.
  EXPECT_EQ(window->MenuSessionCount(), 0u);
  // Sent before Pump, so that the key is already waiting when the menu opens and can close it;
  // nothing else in the test would.
  win32::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  EXPECT_EQ(window->MenuSessionCount(), 1u);
}

}  // namespace
}  // namespace vx::ui
