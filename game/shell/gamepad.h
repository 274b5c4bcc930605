// The game controller as the shell sees it: the pad state with the game's
// own button bits, the poll that probes the four pads at most once a second
// and keeps the first one that answers, and the controller step that turns
// pad states into the key presses the shell routes (D-pad repeat, A as
// Enter, B and Start as Esc) and tells when the controller was used.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace xinput {
struct XINPUT_GAMEPAD;
}

namespace Vesk {

// Bits of GamepadState::buttons.
struct PadButton {
  static constexpr std::uint32_t Up = 0x1;
  static constexpr std::uint32_t Down = 0x2;
  static constexpr std::uint32_t Left = 0x4;
  static constexpr std::uint32_t Right = 0x8;
  static constexpr std::uint32_t A = 0x10;
  static constexpr std::uint32_t B = 0x20;
  static constexpr std::uint32_t X = 0x40;
  static constexpr std::uint32_t Y = 0x80;
  static constexpr std::uint32_t LeftShoulder = 0x100;
  static constexpr std::uint32_t RightShoulder = 0x200;
  static constexpr std::uint32_t Back = 0x400;
  static constexpr std::uint32_t Start = 0x800;
  static constexpr std::uint32_t LeftThumb = 0x1000;
  static constexpr std::uint32_t RightThumb = 0x2000;
  static constexpr std::uint32_t DPad = 0xF;
};

// One controller poll. Sticks are the raw value / 32768 with y negated, so
// pushing up gives a negative y; triggers are raw / 255. A state that is not
// connected has every field 0.
struct GamepadState {
  std::uint8_t connected = 0;
  std::uint32_t buttons = 0;
  float leftX = 0;
  float leftY = 0;
  float rightX = 0;
  float rightY = 0;
  float leftTrigger = 0;
  float rightTrigger = 0;
};

// The game's bits for a set of XInput button bits; bits without a game bit
// are dropped.
std::uint32_t GameButtonsFromXInput(std::uint16_t xinput_buttons);
// A connected state from one XInput reading.
GamepadState GamepadStateFromXInput(const xinput::XINPUT_GAMEPAD& pad);

// Nanoseconds of a monotonic clock.
using NanosecondClock = std::function<std::int64_t()>;
// std::chrono::steady_clock in nanoseconds.
std::int64_t SteadyClockNanoseconds();

// The poll's state: the pad in use and when to probe next. The first poll
// probes pads 0 to 3 and keeps the first that answers; without one, and
// after the pad in use fails, the pads are probed again once the probe time
// set at the last probe (one second after it) has come.
class GamepadPoller {
 public:
  explicit GamepadPoller(NanosecondClock clock);
  GamepadState Poll();
  bool Connected() const { return connected_; }
  // 0 to 3; meaningful while Connected().
  std::uint32_t PadIndex() const { return pad_index_; }

 private:
  NanosecondClock clock_;
  bool connected_ = false;
  bool started_ = false;  // next_probe_ set (to the time of the first poll)
  std::uint32_t pad_index_ = 0;
  std::int64_t next_probe_ = 0;
};

// The process-wide poll on the steady clock; UI thread only.
GamepadState PollGamepad();

// What one controller step gives the shell.
struct ControllerFrame {
  // Newly pressed buttons, with held D-pad bits again when they repeat; the
  // top screen's gamepad slot gets them when they are not 0.
  std::uint32_t pressed = 0;
  // The virtual keys to route through the global key path, in order: Up 38,
  // Down 40, Left 37, Right 39, Enter 13 (A), Esc 27 (B), Esc 27 (Start).
  std::array<std::uint32_t, 7> keys{};
  std::uint32_t keyCount = 0;
  // True when the controller was used this frame (a new press, or the left
  // stick pushed past half way): the input mode becomes controller.
  bool controllerUsed = false;
};

// The controller part of the shell's frame update. Holding D-pad bits fires
// them at the press, 0.38 s later and then every 0.085 s of frame time; a
// new D-pad combination fires its new bits at once and restarts the wait for
// all of them. Other buttons fire once per press.
class ControllerStep {
 public:
  static constexpr double kFirstRepeat = 0.38;
  static constexpr double kNextRepeat = 0.085;

  // `dt` is the shell's clamped frame time (0 to 0.1 s).
  ControllerFrame Step(const GamepadState& state, double dt);

 private:
  std::uint32_t previous_ = 0;
  double repeat_timer_ = 0;
  std::uint32_t repeating_ = 0;
};

}  // namespace Vesk
