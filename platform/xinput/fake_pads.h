// The test backend: while a FakePads is installed, XInputGetState reads the
// four fake pads instead of SDL. Each pad has an attached flag, its buttons,
// sticks and triggers as XINPUT_GAMEPAD holds them, and counts the calls made
// for its index; a read answers the call count as its packet number.
#pragma once

#include <array>

#include "platform/xinput/xinput.h"

namespace xinput {

struct FakePad {
  bool attached = false;
  XINPUT_GAMEPAD gamepad{};
  // XInputGetState calls for this index, answered or not.
  int calls = 0;
};

struct FakePads {
  std::array<FakePad, XUSER_MAX_COUNT> pads{};

  // Sum of every pad's call counter.
  int TotalCalls() const;
};

// Installs `pads` as the source of every later XInputGetState, or with null
// returns to SDL. The caller keeps `pads` alive while it is installed.
void UseFakePads(FakePads* pads);

}  // namespace xinput
