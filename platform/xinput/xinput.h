// The game-controller interface the game's controller poll is written
// against: the state of pads 0 to 3 (buttons, thumb sticks, triggers) read
// with XInputGetState. The pads are SDL2's game controllers; tests install a
// fake pad source instead (fake_pads.h).
#pragma once

#include <cstdint>

namespace xinput {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using SHORT = std::int16_t;

constexpr DWORD ERROR_SUCCESS = 0;
// Index 4 or above, or no state to write to.
constexpr DWORD ERROR_BAD_ARGUMENTS = 160;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

constexpr DWORD XUSER_MAX_COUNT = 4;

// Bits of XINPUT_GAMEPAD::wButtons.
constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

// One reading of a pad. Sticks are signed 16-bit with y positive upward;
// triggers 0 (released) to 255 (fully pulled).
struct XINPUT_GAMEPAD {
  WORD wButtons;
  BYTE bLeftTrigger;
  BYTE bRightTrigger;
  SHORT sThumbLX;
  SHORT sThumbLY;
  SHORT sThumbRX;
  SHORT sThumbRY;
};

// dwPacketNumber changes whenever the gamepad reading differs from the
// previous read of the same pad.
struct XINPUT_STATE {
  DWORD dwPacketNumber;
  XINPUT_GAMEPAD Gamepad;
};

// Reads pad `user_index` (0 to 3) into `state`: ERROR_SUCCESS, or
// ERROR_DEVICE_NOT_CONNECTED (state untouched) when no pad is attached at
// that index, or ERROR_BAD_ARGUMENTS for an index of 4 or more or a null
// state. Call it from one thread only (the UI thread).
DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state);

}  // namespace xinput
