// Conversion of SDL game-controller readings into XInput gamepad values.
#include "platform/xinput/sdl_reading.h"

namespace xinput {

SHORT FlipStickY(std::int16_t sdl_y) {
  // Negated in 32 bits because 32768, the result for -32768, does not fit a SHORT; only that input
  // reaches the clamp below.
  const std::int32_t up = -static_cast<std::int32_t>(sdl_y);
  return static_cast<SHORT>(up > 32767 ? 32767 : up);
}

BYTE ScaleTrigger(std::int16_t sdl_trigger) {
  if (sdl_trigger <= 0) return 0;
  // Adding 16383, half the divisor, makes the truncating division round: 64 gives 32703 / 32767 =
  // 0, 65 gives 32958 / 32767 = 1.
  return static_cast<BYTE>((static_cast<std::int32_t>(sdl_trigger) * 255 + 32767 / 2) / 32767);
}

XINPUT_GAMEPAD GamepadFromSdl(const SdlReading& reading) {
  XINPUT_GAMEPAD pad{};
  pad.wButtons = reading.buttons;
  pad.bLeftTrigger = ScaleTrigger(reading.leftTrigger);
  pad.bRightTrigger = ScaleTrigger(reading.rightTrigger);
  // X is copied unchanged; only Y runs opposite ways in SDL and XInput.
  pad.sThumbLX = reading.leftX;
  pad.sThumbLY = FlipStickY(reading.leftY);
  pad.sThumbRX = reading.rightX;
  pad.sThumbRY = FlipStickY(reading.rightY);
  return pad;
}

}  // namespace xinput
