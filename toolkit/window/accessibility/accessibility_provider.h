// The UI Automation provider of the toolkit's windows: the answer to the
// get-object message, the keyboard-focus event and announcements. The
// application installs them into every window with
// InstallAutomationProvider at start-up.
#pragma once

#include <cstdint>
#include <string>

namespace vx::ui {

class Element;
class Window;

// Installs the three entry points below as the windows' automation hooks.
void InstallAutomationProvider();

// The get-object answer: the root provider for the root object id when the
// window has a root element; otherwise the default answer.
std::intptr_t HandleAutomationGetObject(Window& window, std::uintptr_t wparam, std::intptr_t lparam);
// Raises the focus-changed event on the element's focus target when it is in
// the window's tree.
void RaiseAutomationFocusChanged(Window& window, Element* element);
// Raises a notification with the text (nothing for an empty text or a
// window without root element).
void RaiseAccessibilityNotification(Window& window, const std::wstring& text);
// True while clients listen, or when a root was asked for at most `seconds`
// ago.
bool AutomationClientsActive(double seconds);

// Tests: the millisecond clock that stamps and ages root requests (null puts
// the steady clock back), and forgetting the last request.
using AutomationClock = std::int64_t (*)();
void SetAutomationClockForTesting(AutomationClock clock);
void ForgetAutomationRequestForTesting();

}  // namespace vx::ui
