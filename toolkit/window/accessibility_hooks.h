// The automation hooks a window calls: the answer to the get-object message,
// the keyboard-focus event, announcements and the end of each frame. The application installs them
// at start-up (the UI Automation provider lives above the window); without
// them a window answers get-object by default and raises nothing.
#pragma once

#include <cstdint>
#include <string>

namespace vx::ui {

class Element;
class Window;

struct AccessibilityHooks {
  std::intptr_t (*get_object)(Window& window, std::uintptr_t wparam, std::intptr_t lparam) = nullptr;
  // After keyboard focus moved to the element.
  void (*focus_changed)(Window& window, Element* element) = nullptr;
  void (*notification)(Window& window, const std::wstring& text) = nullptr;
  // Once per frame of the thread, after every window's frame callback ran
  // and its redraw was painted.
  void (*frame_done)() = nullptr;
};

// Replaces the hooks (null members remove them); any thread.
void InstallAccessibilityHooks(const AccessibilityHooks& hooks);
AccessibilityHooks CurrentAccessibilityHooks();

}  // namespace vx::ui
