// The process-wide registry of chrome painters, made once on first use so it
// exists before any window paints. The window chrome fills it in.
#pragma once

namespace vx::ui {

class ChromePainterState {
 public:
  // The one registry of the process, built on the first call (thread-safe).
  static ChromePainterState& Instance();

  ChromePainterState(const ChromePainterState&) = delete;
  ChromePainterState& operator=(const ChromePainterState&) = delete;

 private:
  ChromePainterState() = default;
};

}  // namespace vx::ui
