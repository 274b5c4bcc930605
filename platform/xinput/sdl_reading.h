// Inside the layer: the conversion of one SDL game-controller reading into
// XINPUT_GAMEPAD values, kept apart from SDL so that it is tested without a
// pad.
#pragma once

#include <cstdint>

#include "platform/xinput/xinput.h"

namespace xinput {

// A reading in SDL's terms: the buttons already as XInput bits, sticks in
// SDL's range (-32768 to 32767, y growing downward), triggers 0 to 32767.
struct SdlReading {
  WORD buttons = 0;
  std::int16_t leftX = 0;
  std::int16_t leftY = 0;
  std::int16_t rightX = 0;
  std::int16_t rightY = 0;
  std::int16_t leftTrigger = 0;
  std::int16_t rightTrigger = 0;
};

// SDL's downward y as an upward value: negated, -32768 becoming 32767.
SHORT FlipStickY(std::int16_t sdl_y);
// 0..32767 scaled to 0..255, rounded to nearest; negative values give 0.
BYTE ScaleTrigger(std::int16_t sdl_trigger);
XINPUT_GAMEPAD GamepadFromSdl(const SdlReading& reading);

}  // namespace xinput
