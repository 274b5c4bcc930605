// How automation elements appear on the accessibility bus: the role of each
// control type, the role, name, description and states an element shows
// from what its provider answers, and the ATK interfaces it carries for the
// control patterns it answers. Shared by the bridge and its tests.
#pragma once

#include <string>
#include <vector>

// The project's platform types come before GLib's, which define TRUE and
// FALSE as macros.
#include "platform/uia/uia.h"

#include <atk/atk.h>

namespace uia::atspi {

// The control patterns the bridge asks an element for, as bits.
enum PatternBit : unsigned {
  kPatternInvoke = 1u << 0,
  kPatternToggle = 1u << 1,
  kPatternExpandCollapse = 1u << 2,
  kPatternRangeValue = 1u << 3,
  kPatternValue = 1u << 4,
  kPatternSelection = 1u << 5,
  kPatternSelectionItem = 1u << 6,
};

// The ATK interfaces beyond AtkObject, as bits. Component is always there.
enum InterfaceBit : unsigned {
  kInterfaceComponent = 1u << 0,
  kInterfaceAction = 1u << 1,
  kInterfaceValue = 1u << 2,
  kInterfaceText = 1u << 3,
  kInterfaceSelection = 1u << 4,
  kInterfaceWindow = 1u << 5,
};

// What the bridge reads of an element in one trip to its window's thread.
struct Snapshot {
  std::string name;
  std::string description;
  std::string accelerator;
  // A window root answers a host provider, named by the window's title.
  bool is_root = false;
  std::string window_title;
  int control_type = 0;
  // No control element: an unnamed container that takes no focus, there
  // only to lay its children out.
  bool layout_only = false;
  unsigned patterns = 0;  // PatternBit
  bool enabled = false;
  bool focusable = false;
  bool has_focus = false;  // as the provider answers it
  bool offscreen = true;
  int selected = -1;  // -1: not selectable
  int toggle = -1;    // a ToggleState, or -1
  int expand = -1;    // an ExpandCollapseState of the pattern, or -1
  bool read_only = true;
  UiaRect bounds;
  double value = 0;  // of a range provider
  // The value text of a range provider that also answers a value (a colour
  // picker's colour), which moves when the range value does not.
  std::string value_text;
  // From the provider side's details reader.
  bool multi_line = false;
  bool modal = false;
  bool dialog = false;  // a dialog over its window's content, whatever its control type
  int level = -1;
  int item_expand = -1;
  std::string title;
  std::string shortcut;
  bool menu_bar = false;
  // The names of the numbered parts of the value text, when it has them.
  std::vector<std::string> value_parts;

  // Everything but the bounds, which move without telling a reader anything.
  bool SameAs(const Snapshot& other) const;
};

// The role of a control type; ATK_ROLE_PANEL for a type the table lacks.
AtkRole RoleOfControlType(int control_type);
// The role an element shows: a window root is a frame (a popup menu's root
// its menu), a dialog (IsDialog) a dialog, a multi-line
// edit a text, a container there only for layout a filler.
AtkRole RoleOf(const Snapshot& s);
// The name shown: a window root's title, a dialog's title, the title that
// opened a popup menu, else the provider's name.
std::string NameOf(const Snapshot& s);
// Whether the element is listed among its parent's children: a dialog only
// while it is open.
// A dialog: an element that says it is one, or a window-role element below
// its window's root.
bool IsDialog(const Snapshot& s);
bool IsListed(const Snapshot& s);
// The states that follow from the snapshot alone (not focused, not active).
void AddStates(AtkStateSet* set, const Snapshot& s);
// The interfaces of an element of the control type answering the patterns.
unsigned InterfacesOf(int control_type, unsigned patterns);
unsigned InterfacesOf(const Snapshot& s);
// The actions an element answering the patterns offers, in index order:
// "click" (Invoke), "toggle" (Toggle), "expand or collapse" (ExpandCollapse).
// Fills `out_patterns` and returns their number (at most 3).
int ActionsOf(unsigned patterns, unsigned out_patterns[3]);
const char* ActionName(unsigned pattern);

}  // namespace uia::atspi
