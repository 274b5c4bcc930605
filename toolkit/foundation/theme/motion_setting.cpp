// The process-wide motion setting.
#include "toolkit/foundation/theme/motion_setting.h"

#include <atomic>

#include "toolkit/foundation/theme/high_contrast.h"

namespace vx::ui {
namespace {

std::atomic<std::uint32_t> g_motion_mode{kMotionSystem};

}  // namespace

void SetMotionMode(std::uint32_t mode) { g_motion_mode.store(mode, std::memory_order_relaxed); }
std::uint32_t MotionMode() { return g_motion_mode.load(std::memory_order_relaxed); }

bool MotionEnabled() {
  const std::uint32_t mode = MotionMode();
  if (mode == kMotionOn) return true;
  if (mode == kMotionOff) return false;
  return ClientAreaAnimationsEnabled();
}

}  // namespace vx::ui
