// The controller poll over the XInput layer and the controller step with its
// D-pad key repeat.
#include "game/shell/gamepad.h"

#include <cassert>
#include <chrono>
#include <cmath>
#include <utility>

#include "game/screen/virtual_keys.h"
#include "platform/xinput/xinput.h"

namespace Vesk {

namespace {

// Turns XInput readings into the game's pad state, and pad states into key presses. GamepadPoller
// remembers which pad answered and spaces out its searches; GamepadStateFromXInput translates a
// reading through the button table and scales the sticks and triggers. ControllerStep compares
// each state with the one before to find new presses, adds the D-pad repeats and lists the keys in
// table order. Both classes keep state between calls, so the step has to see the states in order,
// once per frame.
struct BitPair {
  std::uint16_t xinput;
  std::uint32_t game;
};
constexpr BitPair kButtonMap[] = {
    {xinput::XINPUT_GAMEPAD_DPAD_UP, PadButton::Up},
    {xinput::XINPUT_GAMEPAD_DPAD_DOWN, PadButton::Down},
    {xinput::XINPUT_GAMEPAD_DPAD_LEFT, PadButton::Left},
    {xinput::XINPUT_GAMEPAD_DPAD_RIGHT, PadButton::Right},
    {xinput::XINPUT_GAMEPAD_A, PadButton::A},
    {xinput::XINPUT_GAMEPAD_B, PadButton::B},
    {xinput::XINPUT_GAMEPAD_X, PadButton::X},
    {xinput::XINPUT_GAMEPAD_Y, PadButton::Y},
    {xinput::XINPUT_GAMEPAD_LEFT_SHOULDER, PadButton::LeftShoulder},
    {xinput::XINPUT_GAMEPAD_RIGHT_SHOULDER, PadButton::RightShoulder},
    {xinput::XINPUT_GAMEPAD_BACK, PadButton::Back},
    {xinput::XINPUT_GAMEPAD_START, PadButton::Start},
    {xinput::XINPUT_GAMEPAD_LEFT_THUMB, PadButton::LeftThumb},
    {xinput::XINPUT_GAMEPAD_RIGHT_THUMB, PadButton::RightThumb},
};

// The buttons that become keys, in routing order, with their virtual keys.
struct ButtonKey {
  std::uint32_t button;
  std::uint32_t virtualKey;
};
// Each row can add one key in a frame, and ControllerFrame::keys has room for exactly these seven;
// a new row needs a larger array. B and Start pressed together give Escape twice.
constexpr ButtonKey kButtonKeys[] = {
    {PadButton::Up, Vk::Up},     {PadButton::Down, Vk::Down},  {PadButton::Left, Vk::Left},
    {PadButton::Right, Vk::Right}, {PadButton::A, Vk::Enter},  {PadButton::B, Vk::Escape},
    {PadButton::Start, Vk::Escape},
};

constexpr std::int64_t kProbeInterval = 1'000'000'000;  // ns

// The full range maps to -1 up to just below 1: -32768 gives -1, and 32767 gives about 0.99997.
float Stick(std::int16_t raw) { return static_cast<float>(raw) / 32768.0f; }

}  // namespace

std::uint32_t GameButtonsFromXInput(std::uint16_t xinput_buttons) {
  std::uint32_t game = 0;
  for (const BitPair& pair : kButtonMap) {
    if (xinput_buttons & pair.xinput) game |= pair.game;
  }
  return game;
}

GamepadState GamepadStateFromXInput(const xinput::XINPUT_GAMEPAD& pad) {
  return GamepadState{
      .connected = 1,
      .buttons = GameButtonsFromXInput(pad.wButtons),
      .leftX = Stick(pad.sThumbLX),
      .leftY = -Stick(pad.sThumbLY),
      .rightX = Stick(pad.sThumbRX),
      .rightY = -Stick(pad.sThumbRY),
      .leftTrigger = static_cast<float>(pad.bLeftTrigger) / 255.0f,
      .rightTrigger = static_cast<float>(pad.bRightTrigger) / 255.0f,
  };
}

std::int64_t SteadyClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

GamepadPoller::GamepadPoller(NanosecondClock clock) : clock_(std::move(clock)) { assert(clock_); }

GamepadState GamepadPoller::Poll() {
  const std::int64_t now = clock_();
  if (!started_) {
    // Makes the first search due at once, whatever value the clock starts from.
    next_probe_ = now;
    started_ = true;
  }
  xinput::XINPUT_STATE state{};
  if (!connected_) {
    if (now < next_probe_) return {};
    for (xinput::DWORD index = 0; index < xinput::XUSER_MAX_COUNT; ++index) {
      if (xinput::XInputGetState(index, &state) == xinput::ERROR_SUCCESS) {
        connected_ = true;
        pad_index_ = index;
        break;
      }
    }
    // Set even when a pad was found: one found at 5.0 s and lost at 5.4 s is not searched for
    // until 6.0 s, while one lost at 9 s is searched for at the next poll.
    next_probe_ = now + kProbeInterval;
    if (!connected_) return {};
  }
  // A failed read returns the empty state, so all buttons count as released.
  if (xinput::XInputGetState(pad_index_, &state) != xinput::ERROR_SUCCESS) {
    connected_ = false;
    return {};
  }
  return GamepadStateFromXInput(state.Gamepad);
}

GamepadState PollGamepad() {
  static GamepadPoller poller(&SteadyClockNanoseconds);
  return poller.Poll();
}

ControllerFrame ControllerStep::Step(const GamepadState& state, double dt) {
  assert(dt >= 0.0 && dt <= 0.1);
  const std::uint32_t buttons = state.buttons;
  ControllerFrame frame;
  // Only bits that were not set last time: 0x1 followed by 0x11 gives 0x10.
  frame.pressed = buttons & ~previous_;
  const std::uint32_t dpad = buttons & PadButton::DPad;
  if (dpad == 0) {
    repeating_ = 0;
  } else if (dpad == repeating_) {
    repeat_timer_ -= dt;
    if (repeat_timer_ <= 0.0) {
      // Every held D-pad bit fires again.
      frame.pressed = buttons & (~previous_ | PadButton::DPad);
      // The timer is set afresh and the overshoot dropped, so a slow frame of 0.1 s fires one
      // repeat, not two.
      repeat_timer_ = kNextRepeat;
    }
  } else {
    // Letting go of part of a combination lands here too: 0x9 to 0x1 fires nothing and starts the
    // 0.38 s wait again.
    repeating_ = dpad;
    repeat_timer_ = kFirstRepeat;
  }
  // Stored only after the comparisons above. An unconnected state stores 0, so a button still held
  // when the pad comes back counts as a new press.
  previous_ = buttons;
  frame.controllerUsed =
      state.connected != 0 && (frame.pressed != 0 || std::fabs(state.leftX) > 0.5f || std::fabs(state.leftY) > 0.5f);
  for (const ButtonKey& entry : kButtonKeys) {
    if (frame.pressed & entry.button) frame.keys[frame.keyCount++] = entry.virtualKey;
  }
  return frame;
}

}  // namespace Vesk
