// The control-type and pattern table of the accessibility bus, and the
// roles, names and states elements show there.
#include "platform/uia/atspi/mapping.h"

#include "platform/uia/uia.h"

namespace uia::atspi {

namespace {

// Turns an element's Snapshot into what ATK shows for it: role, name, states, interface mask and
// actions. Results depend only on the arguments and two constant tables, so the functions share no
// mutable state and need no call order. IsDialog is the common decision: RoleOf, NameOf, IsListed,
// AddStates and the Snapshot form of InterfacesOf all ask it, so changing it moves them together.
// AddStates also relies on InterfacesOf, because the text states go only to elements that carry
// the text interface.
struct RoleRow {
  int control_type;
  AtkRole role;
};

// Searched from the top and the first match wins, so a second row for the same control type would
// have no effect.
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

// The order here is the action index a reader passes back to DoAction, so reordering changes what
// an index runs. Callers' arrays hold three patterns, which a fourth entry could overrun.
constexpr unsigned kActionPatterns[] = {kPatternInvoke, kPatternToggle, kPatternExpandCollapse};

}  // namespace

// Compared field by field: a field added to Snapshot must be added here too, or a change in it
// alone goes unnoticed. A NaN value never equals itself, so such a snapshot differs even from its
// own copy.
bool Snapshot::SameAs(const Snapshot& o) const {
  return name == o.name && description == o.description && accelerator == o.accelerator && is_root == o.is_root &&
         window_title == o.window_title && control_type == o.control_type && layout_only == o.layout_only &&
         patterns == o.patterns &&
         enabled == o.enabled && focusable == o.focusable && has_focus == o.has_focus && offscreen == o.offscreen &&
         selected == o.selected && toggle == o.toggle && expand == o.expand && read_only == o.read_only &&
         value == o.value && value_text == o.value_text && multi_line == o.multi_line && modal == o.modal &&
         dialog == o.dialog && level == o.level &&
         item_expand == o.item_expand && title == o.title && shortcut == o.shortcut && menu_bar == o.menu_bar &&
         value_parts == o.value_parts;
}

AtkRole RoleOfControlType(int control_type) {
  for (const RoleRow& row : kRoles)
    if (row.control_type == control_type) return row.role;
  return ATK_ROLE_PANEL;
}

AtkRole RoleOf(const Snapshot& s) {
  // Tested first, so a root stays a frame or a menu even when its details call it a dialog.
  if (s.is_root) return s.control_type == UIA_MenuControlTypeId ? ATK_ROLE_MENU : ATK_ROLE_FRAME;
  if (IsDialog(s)) return ATK_ROLE_DIALOG;
  if (s.menu_bar) return ATK_ROLE_MENU_BAR;
  if (s.control_type == UIA_EditControlTypeId && s.multi_line) return ATK_ROLE_TEXT;
  // A panel comes back both for a group and for a type missing from the table, so the filler test
  // covers either.
  const AtkRole role = RoleOfControlType(s.control_type);
  // A container that only lays its children out is a filler, as the
  // desktop's own boxes are: readers pass over it without asking it for a
  // name, a label or its children.
  if (role == ATK_ROLE_PANEL && s.layout_only && s.name.empty()) return ATK_ROLE_FILLER;
  return role;
}

std::string NameOf(const Snapshot& s) {
  // A popup menu's root skips its window title and goes on to the title of the menu, then to the
  // provider's name.
  if (s.is_root && !s.window_title.empty() && s.control_type != UIA_MenuControlTypeId) return s.window_title;
  if (!s.title.empty() && (IsDialog(s) || s.control_type == UIA_MenuControlTypeId)) return s.title;
  return s.name;
}

bool IsDialog(const Snapshot& s) {
  return !s.is_root && (s.dialog || s.control_type == UIA_WindowControlTypeId);
}

// Other elements stay listed while offscreen; only a dialog drops out.
bool IsListed(const Snapshot& s) { return !IsDialog(s) || !s.offscreen; }

// Only adds states, so the caller must pass a set without stale ones.
void AddStates(AtkStateSet* set, const Snapshot& s) {
  if (s.enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (s.focusable) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  // Three-valued: -1 adds nothing, 0 gives selectable alone, 1 gives selectable and selected.
  if (s.selected >= 0) atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
  if (s.selected == 1) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  if (s.toggle >= 0) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
  if (s.toggle == ToggleState_On) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  // A radio-button item (a segment) is checked when selected.
  if (s.toggle < 0 && s.selected >= 0 && s.control_type == UIA_RadioButtonControlTypeId) {
    atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (s.selected == 1) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  }
  if (s.toggle == ToggleState_Indeterminate) atk_state_set_add_state(set, ATK_STATE_INDETERMINATE);
  // The pattern's state (combo boxes), else the details' (tree items and
  // submenu openers).
  const int expand = s.expand >= 0 ? s.expand : s.item_expand;
  // A leaf answered by the pattern still wins over item_expand, so the element then shows neither
  // state. Partially expanded counts as expanded.
  if (expand >= 0 && expand != ExpandCollapseState_LeafNode) {
    atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
    if (expand != ExpandCollapseState_Collapsed) atk_state_set_add_state(set, ATK_STATE_EXPANDED);
  }
  if (!s.offscreen) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (s.modal && IsDialog(s)) atk_state_set_add_state(set, ATK_STATE_MODAL);
  if (InterfacesOf(s) & kInterfaceText) {
    // read_only starts out true, so a field whose provider did not answer it is not shown as
    // editable.
    if (!s.read_only) atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    const bool lines = s.multi_line || s.control_type == UIA_DocumentControlTypeId;
    atk_state_set_add_state(set, lines ? ATK_STATE_MULTI_LINE : ATK_STATE_SINGLE_LINE);
  }
}

// The tree picks an object's GType by this mask and replaces the object when the mask changes, so
// it should not hang on passing state.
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

unsigned InterfacesOf(const Snapshot& s) {
  unsigned interfaces = InterfacesOf(s.control_type, s.patterns);
  // Window roots and dialogs: readers follow their activation.
  if (s.is_root || IsDialog(s)) interfaces |= kInterfaceWindow;
  // A combo box answers its selected item through the selection interface.
  if (s.control_type == UIA_ComboBoxControlTypeId) interfaces |= kInterfaceSelection;
  return interfaces;
}

// Packs the matches to the front and leaves the other slots untouched: Toggle with ExpandCollapse
// (2 | 4) fills slots 0 and 1 with 2 and 4 and returns 2.
int ActionsOf(unsigned patterns, unsigned out_patterns[3]) {
  int count = 0;
  for (unsigned pattern : kActionPatterns)
    if (patterns & pattern) out_patterns[count++] = pattern;
  return count;
}

// Expects a single bit; a combination of patterns falls to the empty name.
const char* ActionName(unsigned pattern) {
  switch (pattern) {
    case kPatternInvoke: return "click";
    case kPatternToggle: return "toggle";
    case kPatternExpandCollapse: return "expand or collapse";
    default: return "";
  }
}

}  // namespace uia::atspi
