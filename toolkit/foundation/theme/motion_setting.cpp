// The process-wide motion setting.
#include "toolkit/foundation/theme/motion_setting.h"

#include <atomic>

#include "toolkit/foundation/theme/high_contrast.h"

namespace vx::ui {
namespace {

// Holds one process-wide choice in a relaxed atomic, so threads may store and read it without a
// lock; System defers each MotionEnabled call to the desktop's animation switch.
std::atomic<Motion> g_motion_mode{Motion::System};

}  // namespace

void SetMotionMode(Motion mode) { g_motion_mode.store(mode, std::memory_order_relaxed); }
Motion MotionMode() { return g_motion_mode.load(std::memory_order_relaxed); }

bool MotionEnabled() {
  const Motion mode = MotionMode();
  if (mode == Motion::On) return true;
  if (mode == Motion::Off) return false;
  return ClientAreaAnimationsEnabled();
}

}  // namespace vx::ui
