// The installed automation hooks.
#include "toolkit/window/accessibility_hooks.h"

#include <atomic>

namespace vx::ui {

namespace {

// Keeps the installed hooks as four separate atomics, so installing and reading take no lock. Each
// pointer changes as a whole but the set does not, so a read during an install on another thread
// can return old and new hooks together.
std::atomic<std::intptr_t (*)(Window&, std::uintptr_t, std::intptr_t)> g_get_object{nullptr};
std::atomic<void (*)(Window&, Element*)> g_focus_changed{nullptr};
std::atomic<void (*)(Window&, const std::wstring&)> g_notification{nullptr};
std::atomic<void (*)()> g_frame_done{nullptr};

}  // namespace

void InstallAccessibilityHooks(const AccessibilityHooks& hooks) {
  g_get_object.store(hooks.get_object);
  g_focus_changed.store(hooks.focus_changed);
  g_notification.store(hooks.notification);
  g_frame_done.store(hooks.frame_done);
}

AccessibilityHooks CurrentAccessibilityHooks() {
  return {.get_object = g_get_object.load(), .focus_changed = g_focus_changed.load(),
          .notification = g_notification.load(), .frame_done = g_frame_done.load()};
}

}  // namespace vx::ui
