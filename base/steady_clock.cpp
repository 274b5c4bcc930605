// The toolkit's millisecond clock.
#include "base/steady_clock.h"

#include <chrono>

namespace vx::ui {

std::int64_t SteadyClockMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace vx::ui
