// The chrome-painter registry's one instance.
#include "toolkit/painter/chrome_painter_state.h"

namespace vx::ui {

ChromePainterState& ChromePainterState::Instance() {
  static ChromePainterState state;
  return state;
}

}  // namespace vx::ui
