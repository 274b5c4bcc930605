// The process-wide motion setting: whether animations run (on, off, or
// following the system's client-area animation switch).
#pragma once

#include <cstdint>

namespace vx::ui {

enum MotionModeValue : std::uint32_t { kMotionSystem = 0, kMotionOn = 1, kMotionOff = 2 };

void SetMotionMode(std::uint32_t mode);
std::uint32_t MotionMode();
// On: true; off: false; otherwise the system's client-area animation switch.
bool MotionEnabled();

}  // namespace vx::ui
