// The self-test's runner: its place between frames and its verdict. The
// content checks start it and hand it to the Shell, which runs one step per
// frame until the step becomes negative; the step machine reaches it again
// through the Shell.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "game/shell/shell_parts.h"

namespace Vesk {

class Shell;

class SelfTestRunner final : public SelfTestHook {
 public:
  // One step of the step machine (RunSmokeTest).
  void Step(Shell& shell, double seconds) override;
  bool Ended() const override { return step < 0; }
  bool Passed() const override { return verdict; }

  // The step (-1 when none runs), the time since the step began, the
  // position in the list a looping phase walks, the verdict (cleared by a
  // failed check, never set again), the editor rectangles seen at unlock
  // stage 0 and first in the wide layout above it, and the boot grid's scale
  // before the text size changed.
  std::int32_t step = -1;
  double timer = 0;
  std::uint64_t caseIndex = 0;
  bool verdict = true;
  vx::Rect stageRect{};
  vx::Rect wideRect{};
  float bootScale = 0;
};

// Gives the Shell a fresh runner (no step yet, verdict true) in place of any
// earlier one, and answers it.
SelfTestRunner& StartSelfTest(Shell& shell);

// The Shell's runner; the self-test has been started.
SelfTestRunner& SelfTestOf(Shell& shell);
const SelfTestRunner& SelfTestOf(const Shell& shell);

}  // namespace Vesk
