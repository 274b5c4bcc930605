// The control-type and pattern table of the accessibility bus.
#include "platform/uia/atspi/mapping.h"

#include "platform/uia/uia.h"

namespace uia::atspi {

namespace {

struct RoleRow {
  int control_type;
  AtkRole role;
};

constexpr RoleRow kRoles[] = {
    {UIA_ButtonControlTypeId, ATK_ROLE_PUSH_BUTTON},
    {UIA_CheckBoxControlTypeId, ATK_ROLE_CHECK_BOX},
    {UIA_ComboBoxControlTypeId, ATK_ROLE_COMBO_BOX},
    {UIA_EditControlTypeId, ATK_ROLE_ENTRY},
    {UIA_ListItemControlTypeId, ATK_ROLE_LIST_ITEM},
    {UIA_ListControlTypeId, ATK_ROLE_LIST},
    {UIA_MenuControlTypeId, ATK_ROLE_MENU},
    {UIA_MenuItemControlTypeId, ATK_ROLE_MENU_ITEM},
    {UIA_ProgressBarControlTypeId, ATK_ROLE_PROGRESS_BAR},
    {UIA_RadioButtonControlTypeId, ATK_ROLE_RADIO_BUTTON},
    {UIA_ScrollBarControlTypeId, ATK_ROLE_SCROLL_BAR},
    {UIA_SliderControlTypeId, ATK_ROLE_SLIDER},
    {UIA_SpinnerControlTypeId, ATK_ROLE_SPIN_BUTTON},
    {UIA_TabControlTypeId, ATK_ROLE_PAGE_TAB_LIST},
    {UIA_TabItemControlTypeId, ATK_ROLE_PAGE_TAB},
    {UIA_TextControlTypeId, ATK_ROLE_LABEL},
    {UIA_TreeControlTypeId, ATK_ROLE_TREE},
    {UIA_TreeItemControlTypeId, ATK_ROLE_TREE_ITEM},
    {UIA_GroupControlTypeId, ATK_ROLE_PANEL},
    {UIA_DataGridControlTypeId, ATK_ROLE_TABLE},
    {UIA_DataItemControlTypeId, ATK_ROLE_TABLE_CELL},
    {UIA_DocumentControlTypeId, ATK_ROLE_DOCUMENT_TEXT},
    {UIA_WindowControlTypeId, ATK_ROLE_FRAME},
};

constexpr unsigned kActionPatterns[] = {kPatternInvoke, kPatternToggle, kPatternExpandCollapse};

}  // namespace

AtkRole RoleOfControlType(int control_type) {
  for (const RoleRow& row : kRoles)
    if (row.control_type == control_type) return row.role;
  return ATK_ROLE_PANEL;
}

unsigned InterfacesOf(int control_type, unsigned patterns) {
  unsigned interfaces = kInterfaceComponent;
  if (patterns & (kPatternInvoke | kPatternToggle | kPatternExpandCollapse)) interfaces |= kInterfaceAction;
  if (patterns & kPatternRangeValue) interfaces |= kInterfaceValue;
  // Text fields and documents show their value as text.
  if ((control_type == UIA_EditControlTypeId || control_type == UIA_DocumentControlTypeId) &&
      (patterns & kPatternValue))
    interfaces |= kInterfaceText;
  if (patterns & kPatternSelection) interfaces |= kInterfaceSelection;
  return interfaces;
}

int ActionsOf(unsigned patterns, unsigned out_patterns[3]) {
  int count = 0;
  for (unsigned pattern : kActionPatterns)
    if (patterns & pattern) out_patterns[count++] = pattern;
  return count;
}

const char* ActionName(unsigned pattern) {
  switch (pattern) {
    case kPatternInvoke: return "click";
    case kPatternToggle: return "toggle";
    case kPatternExpandCollapse: return "expand or collapse";
    default: return "";
  }
}

}  // namespace uia::atspi
