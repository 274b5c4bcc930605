// How automation elements appear on the accessibility bus: the role of each
// control type and the ATK interfaces an element carries for the control
// patterns it answers. One table, shared by the bridge and its tests.
#pragma once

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
};

// The role of a control type; ATK_ROLE_PANEL for a type the table lacks.
AtkRole RoleOfControlType(int control_type);
// The interfaces of an element of the control type answering the patterns.
unsigned InterfacesOf(int control_type, unsigned patterns);
// The actions an element answering the patterns offers, in index order:
// "click" (Invoke), "toggle" (Toggle), "expand or collapse" (ExpandCollapse).
// Fills `out_patterns` and returns their number (at most 3).
int ActionsOf(unsigned patterns, unsigned out_patterns[3]);
const char* ActionName(unsigned pattern);

}  // namespace uia::atspi
