// The process-wide motion setting: whether animations run (on, off, or
// following the system's client-area animation switch).
#pragma once

#include <cstdint>

namespace vx::ui {

enum class Motion : std::uint32_t { System = 0, On = 1, Off = 2 };

void SetMotionMode(Motion mode);
Motion MotionMode();
// On: true; off: false; otherwise the system's client-area animation switch.
bool MotionEnabled();

}  // namespace vx::ui
