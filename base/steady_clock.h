// The toolkit's millisecond clock, shared by the window (input times) and the
// code editor (undo coalescing).
#pragma once

#include <cstdint>

namespace vx::ui {

// Whole milliseconds of the steady clock (truncated); only differences mean
// anything.
std::int64_t SteadyClockMilliseconds();

}  // namespace vx::ui
