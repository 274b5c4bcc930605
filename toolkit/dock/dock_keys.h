// Keys an application may give its dock, which takes none of its own:
// Ctrl+Tab and Ctrl+Page Down select the next tab of the group that holds
// the focus, Ctrl+Shift+Tab and Ctrl+Page Up the previous one; F6 and
// Shift+F6 move to the next or previous group; Shift+F10 and the
// Applications key open the tab menu of the focused panel, and so does
// Ctrl+Shift+F10, which a control with a context menu of its own (a text
// field) leaves to the dock. A tab or group
// reached this way shows its panel and gives it the focus (a panel that
// takes none gives it to its first control).
//
// The groups of every window of the dock take part: the main window's
// first, then those of each open floating window in the order the windows
// opened. F6 from a window's last group goes on to the next window's first
// (from the last window back to the main window), and a window reached that
// way comes to the front, so the keyboard is never left behind in a
// floating window. UI thread only.
#pragma once

#include "toolkit/dock/dock_host.h"
#include "toolkit/element/element.h"

namespace vx::ui::dock {

class DockManager;

// Whether the key press was one of the above and was taken. `host` is the
// dock host of the window that took the key. False without a group, for the
// tab keys and the tab menu without a focused panel in that window (F6 then
// enters the first group of the dock, Shift+F6 the last), and for any other
// key.
bool HandleDockKey(DockHost& host, const KeyEvent& event);

// Gives the key presses that no element of a floating window took to
// HandleDockKey for that window's host: installs the manager's window key
// handler (the main window's owner hands its own window's keys on itself).
void GiveDockKeysToFloatingWindows(DockManager& manager);

}  // namespace vx::ui::dock
