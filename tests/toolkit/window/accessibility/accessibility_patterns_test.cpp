// The control patterns through the client: the answers of the stock
// controls, the error codes, and elements that left the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/uia/client.h"
#include "platform/win32/headless.h"
#include "tests/toolkit/window/accessibility/accessibility_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/grid_view.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/window/accessibility/automation_adapters.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

using testing::AccessibilityFixture;

class PatternTest : public AccessibilityFixture {
 protected:
  // Opens a window whose content holds the element and answers its node.
  uia::Node Host(std::shared_ptr<Element> element) {
    element->SetName(L"target");
    auto content = std::make_shared<Element>();
    content->AddChild(element);
    Open(content);
    root = Connect();
    uia::Node node;
    EXPECT_EQ(client.FindByAutomationId(root, L"target", &node), uia::S_OK);
    return node;
  }
  // Hosts a list of four rows; its row nodes.
  std::vector<uia::Node> HostFourRows(const std::shared_ptr<ListView>& list) {
    list->SetRowCount(4);
    uia::Node node = Host(list);
    std::vector<uia::Node> rows;
    EXPECT_EQ(client.Children(node, &rows), uia::S_OK);
    EXPECT_EQ(rows.size(), 4u);
    return rows;
  }
  uia::Node root;
};

TEST_F(PatternTest, ButtonsAndBoxesActAsTheirKeysDo) {
  auto button = std::make_shared<Button>(L"Run");
  int clicks = 0;
  button->ClickCallback = [&clicks] { ++clicks; };
  uia::Node node = Host(button);
  EXPECT_EQ(client.Invoke(node), uia::S_OK);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  EXPECT_EQ(client.Invoke(node), uia::UIA_E_ELEMENTNOTENABLED);
  EXPECT_EQ(clicks, 1);
  // A plain button does not toggle.
  EXPECT_EQ(client.Toggle(node), uia::UIA_E_NOTSUPPORTED);
}

TEST_F(PatternTest, ACheckBoxTogglesOnce) {
  auto box = std::make_shared<CheckBox>(L"Loop");
  uia::Node node = Host(box);
  EXPECT_EQ(client.Toggle(node), uia::S_OK);
  EXPECT_TRUE(box->Checked);
  uia::ToggleState state = uia::ToggleState_Off;
  EXPECT_EQ(client.With<uia::IToggleProvider>(node, uia::UIA_TogglePatternId,
                                               [&](uia::IToggleProvider* p) { return p->get_ToggleState(&state); }),
            uia::S_OK);
  EXPECT_EQ(state, uia::ToggleState_On);
}

TEST_F(PatternTest, ValuesOfComboBoxesAndTextBoxes) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta", L"Gamma"});
  uia::Node node = Host(combo);
  EXPECT_EQ(client.SetValue(node, L"Gamma"), uia::S_OK);
  EXPECT_EQ(combo->SelectedIndex(), 2);
  EXPECT_EQ(client.SetValue(node, L"gamma"), uia::E_INVALIDARG);
  EXPECT_EQ(combo->SelectedIndex(), 2);
  std::wstring value;
  EXPECT_EQ(client.Value(node, &value), uia::S_OK);
  EXPECT_EQ(value, L"Gamma");
  uia::ExpandCollapseState state = uia::ExpandCollapseState_Expanded;
  EXPECT_EQ(client.With<uia::IExpandCollapseProvider>(
                node, uia::UIA_ExpandCollapsePatternId,
                [&](uia::IExpandCollapseProvider* p) { return p->get_ExpandCollapseState(&state); }),
            uia::S_OK);
  EXPECT_EQ(state, uia::ExpandCollapseState_Collapsed);
  combo->SetEnabled(false);
  EXPECT_EQ(client.Expand(node), uia::UIA_E_ELEMENTNOTENABLED);
  EXPECT_EQ(client.With<uia::IExpandCollapseProvider>(node, uia::UIA_ExpandCollapsePatternId,
                                                        [](uia::IExpandCollapseProvider* p) { return p->Collapse(); }),
            uia::S_OK);
}

TEST_F(PatternTest, SelectingAComboItemChoosesIt) {
  auto combo = std::make_shared<ComboBox>();
  combo->SetItems({L"Alpha", L"Beta", L"Gamma"});
  std::vector<int> chosen;
  combo->onSelectionChanged = [&chosen](int index) { chosen.push_back(index); };
  uia::Node node = Host(combo);
  std::vector<uia::Node> items;
  ASSERT_EQ(client.Children(node, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(client.Select(items[1]), uia::S_OK);
  EXPECT_EQ(combo->SelectedIndex(), 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(PatternTest, AReadOnlyTextBoxRefusesAValue) {
  auto box = std::make_shared<TextBox>();
  box->SetText(L"kept");
  box->SetReadOnly(true);
  uia::Node node = Host(box);
  EXPECT_EQ(client.SetValue(node, L"changed"), uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(box->CommittedText(), L"kept");
  box->SetReadOnly(false);
  EXPECT_EQ(client.SetValue(node, L"changed"), uia::S_OK);
  EXPECT_EQ(box->CommittedText(), L"changed");
}

TEST_F(PatternTest, RangeValuesOfScrollBarsAndColourPickers) {
  auto bar = std::make_shared<ScrollBar>(1);
  bar->SetRange(1000, 100);
  uia::Node node = Host(bar);
  uia::BOOL read_only = 0;
  EXPECT_EQ(client.With<uia::IRangeValueProvider>(node, uia::UIA_RangeValuePatternId,
                                                  [&](uia::IRangeValueProvider* p) { return p->get_IsReadOnly(&read_only); }),
            uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(client.SetRangeValue(node, 250), uia::S_OK);
  EXPECT_FLOAT_EQ(bar->Value(), 250);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(client.SetRangeValue(node, bad), uia::E_INVALIDARG);
    EXPECT_FLOAT_EQ(bar->Value(), 250);
  }
}

TEST_F(PatternTest, AColourPickerTakesABrightness) {
  auto picker = std::make_shared<ColorPicker>();
  picker->SetColor({1, 0, 0, 1}, false);
  uia::Node node = Host(picker);
  EXPECT_EQ(client.SetRangeValue(node, 0.5), uia::S_OK);
  Hsva hsva = RgbToHsv(picker->Colour());
  EXPECT_NEAR(hsva.v, 0.5, 1e-3);
  EXPECT_NEAR(hsva.h, 0, 1e-3);
  EXPECT_NEAR(hsva.s, 1, 1e-3);
  EXPECT_EQ(client.SetRangeValue(node, 1.7), uia::S_OK);
  EXPECT_NEAR(RgbToHsv(picker->Colour()).v, 1, 1e-3);
  EXPECT_EQ(client.SetValue(node, L"#00FF00"), uia::S_OK);
  EXPECT_EQ(client.SetValue(node, L"green"), uia::E_INVALIDARG);
}

TEST_F(PatternTest, ATimecodeFieldRefusesFramesOutsideSixtyFourBits) {
  auto field = std::make_shared<TimecodeField>();
  ASSERT_TRUE(field->SetFrameRate(24, 1));
  field->SetRange(0, 254016000000LL * 10);
  uia::Node node = Host(field);
  ASSERT_EQ(client.SetRangeValue(node, 24), uia::S_OK);
  EXPECT_EQ(field->Value(), 254016000000LL);
  for (double bad : {std::ldexp(1.0, 63), -std::ldexp(1.0, 64), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(client.SetRangeValue(node, bad), uia::E_INVALIDARG);
    EXPECT_EQ(field->Value(), 254016000000LL);
  }
}

TEST_F(PatternTest, TabItemsSelectAndRefuseRemoval) {
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"A", L"B", L"C"});
  uia::Node bar = Host(tabs);
  std::vector<uia::Node> items;
  ASSERT_EQ(client.Children(bar, &items), uia::S_OK);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(client.Select(items[2]), uia::S_OK);
  EXPECT_EQ(tabs->selectedIndex, 2);
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(items[2], uia::UIA_SelectionItemPatternId,
                                                     [](uia::ISelectionItemProvider* p) { return p->RemoveFromSelection(); }),
            uia::UIA_E_INVALIDOPERATION);
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(items[2], uia::UIA_SelectionItemPatternId,
                                                     [](uia::ISelectionItemProvider* p) { return p->get_IsSelected(nullptr); }),
            uia::UIA_E_NOTSUPPORTED);
  std::vector<uia::Node> selection;
  ASSERT_EQ(client.Selection(bar, &selection), uia::S_OK);
  ASSERT_EQ(selection.size(), 1u);
  std::wstring id;
  client.AutomationId(selection[0], &id);
  EXPECT_EQ(id, L"library-tab-2");
  EXPECT_EQ(client.SetFocus(items[1]), uia::S_OK);
  EXPECT_EQ(tabs->selectedIndex, 1);
  EXPECT_EQ(window->FocusedElement(), tabs.get());
}

TEST_F(PatternTest, ATabBarWithoutTabsHasAnEmptySelection) {
  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{});
  uia::Node bar = Host(tabs);
  std::vector<uia::Node> selection{uia::Node()};
  EXPECT_EQ(client.Selection(bar, &selection), uia::S_OK);
  EXPECT_TRUE(selection.empty());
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
  EXPECT_TRUE(list->SelectedRows().empty());
}

// An item whose index the collection no longer reaches is not a selection
// item any more: its actions and its state answer "not supported".
TEST_F(PatternTest, AnItemPastTheCountIsNotSupportedBySelectionItems) {
  auto list = std::make_shared<ListView>();
  const std::vector<uia::Node> rows = HostFourRows(list);
  ASSERT_EQ(rows.size(), 4u);
  uia::HRESULT select = uia::S_OK;
  uia::HRESULT remove = uia::S_OK;
  uia::HRESULT selected = uia::S_OK;
  EXPECT_EQ(client.With<uia::ISelectionItemProvider>(rows[3], uia::UIA_SelectionItemPatternId,
                                                     [&](uia::ISelectionItemProvider* p) {
                                                       list->SetRowCount(2);
                                                       select = p->Select();
                                                       remove = p->RemoveFromSelection();
                                                       uia::BOOL out = 1;
                                                       selected = p->get_IsSelected(&out);
                                                       return uia::S_OK;
                                                     }),
            uia::S_OK);
  EXPECT_EQ(select, uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(remove, uia::UIA_E_NOTSUPPORTED);
  EXPECT_EQ(selected, uia::UIA_E_NOTSUPPORTED);
  EXPECT_TRUE(list->SelectedRows().empty());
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
  uia::HRESULT set = uia::E_INVALIDARG;
  double range = 0;
  const uia::HRESULT queried = uia::Client::Run(items[0].Thread(), [&] {
    void* out = nullptr;
    uia::HRESULT hr = items[0].Provider()->QueryInterface(uia::IID_IValueProvider, &out);
    if (hr != uia::S_OK) return hr;
    auto* provider = static_cast<uia::IValueProvider*>(out);
    uia::BSTR text = nullptr;
    if (provider->get_Value(&text) == uia::S_OK) value.assign(text, uia::SysStringLen(text));
    uia::SysFreeString(text);
    provider->get_IsReadOnly(&read_only);
    set = provider->SetValue(L"Gamma");
    provider->Release();
    hr = items[0].Provider()->QueryInterface(uia::IID_IRangeValueProvider, &out);
    if (hr != uia::S_OK) return hr;
    auto* ranged = static_cast<uia::IRangeValueProvider*>(out);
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
  grid->SetItemCount(7);
  uia::Node node = Host(grid);
  grid->Arrange({0, 0, 216, 300});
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
    id->clear();
    if (cell) client.AutomationId(cell, id);
    return hr;
  };
  struct Case {
    int row, column;
    uia::HRESULT answer;
    const wchar_t* id;
  };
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
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 3);
  std::vector<uia::Node> cells;
  ASSERT_EQ(client.Children(node, &cells), uia::S_OK);
  ASSERT_EQ(cells.size(), 7u);
  int row = -1, column = -1, row_span = 0, column_span = 0;
  uia::Node containing;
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
  // Too narrow for a cell: one column, one row per cell.
  grid->Arrange({0, 0, 0, 300});
  std::wstring id;
  EXPECT_EQ(get_item(4, 0, &id), uia::S_OK);
  EXPECT_EQ(id, L"grid-cell-4");
  EXPECT_EQ(get_item(0, 1, &id), uia::E_INVALIDARG);
}

TEST_F(PatternTest, AnElementThatLeftTheTreeIsNotTouched) {
  auto slider = std::make_shared<Slider>();
  slider->Maximum = 10;
  uia::Node node = Host(slider);
  slider->Parent()->RemoveChild(slider.get());
  EXPECT_EQ(client.SetRangeValue(node, 5), uia::UIA_E_ELEMENTNOTAVAILABLE);
  double value = 0;
  EXPECT_EQ(client.RangeValue(node, &value), uia::UIA_E_ELEMENTNOTAVAILABLE);
  EXPECT_FLOAT_EQ(slider->Value, 0);
}

TEST_F(PatternTest, InvokingAMenuTitleOpensItsMenuAfterTheCallReturned) {
  Open(std::make_shared<Element>());
  window->ShowAndActivate();
  window->SetMenuBar({MenuSpec{L"&File", {MenuItem(1, L"Open"), MenuItem(2, L"Close")}}}, nullptr);
  root = Connect();
  // The menu bar's first title, found by its role.
  std::vector<uia::Node> pending{root};
  uia::Node title;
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
  EXPECT_EQ(name, L"File");
  EXPECT_EQ(client.Invoke(title), uia::S_OK);
  EXPECT_EQ(window->MenuSessionCount(), 0u);
  win32::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  EXPECT_EQ(window->MenuSessionCount(), 1u);
}

}  // namespace
}  // namespace vx::ui
