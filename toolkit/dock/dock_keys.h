// Keys an application may give a dock host, which takes none of its own:
// Ctrl+Tab and Ctrl+Page Down select the next tab of the group that holds
// the focus, Ctrl+Shift+Tab and Ctrl+Page Up the previous one; F6 and
// Shift+F6 move to the next or previous group; Shift+F10 and the
// Applications key open the tab menu of the focused panel. A tab or group
// reached this way shows its panel and gives it the focus (a panel that
// takes none gives it to its first control). UI thread only.
#pragma once

#include "toolkit/dock/dock_host.h"
#include "toolkit/element/element.h"

namespace vx::ui::dock {

// Whether the key press was one of the above and was taken: false without
// a group, for the tab keys and the tab menu without a focused panel (F6
// then enters the first group, Shift+F6 the last), and for any other key.
bool HandleDockKey(DockHost& host, const KeyEvent& event);

}  // namespace vx::ui::dock
