// Pointer input through XInput 2: buttons, motion with the device it came
// from (mouse, touchpad, touch screen), and smooth scrolling turned into wheel
// steps of the window layer (120 to a notch, fractions carried over).
//
// Used by the X11 backend under its lock; what it finds becomes work for
// after the lock (input-sink calls).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/backend.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace win32::x11 {

// The work a translated event leaves for after the backend's lock: a null
// window marks input-sink calls any thread may make.
using EventWork = std::vector<std::pair<HWND, std::function<void()>>>;

// One pointer button of X (1 left, 2 middle, 3 right, 4 to 7 wheel notches,
// 8 and 9 the side buttons) at a screen point, as input-sink calls. Wheel
// notches count on press only: up and right are +120.
void PointerButton(POINT screen, unsigned button, input::Press press, INPUT_MESSAGE_DEVICE_TYPE device);

// A scroll valuator of a device: its number, the wheel it moves, and the
// valuator distance of one notch (negative when the device scrolls inverted).
struct ScrollAxis {
  int valuator = 0;
  input::WheelAxis axis = input::WheelAxis::Vertical;
  double increment = 1;
};

// A wheel step for the window layer: 120 a notch, positive away from the user
// (vertical) or to the right (horizontal).
struct WheelStep {
  input::WheelAxis axis;
  int delta;
  bool operator==(const WheelStep&) const = default;
};

// Turns the positions a device's scroll valuators report into wheel steps.
// The first position after the axes are set or forgotten is only a baseline
// (the valuator may have moved while the pointer was elsewhere); fractions of
// a step are carried to the next position. Positions come from the server:
// steps are bounded to +-kMaxWheelStep.
constexpr int kMaxWheelStep = 120 * 200;
class ScrollTracker {
 public:
  void SetAxes(int device, const std::vector<ScrollAxis>& axes);
  bool HasAxes(int device) const;
  // The pointer entered a window, or the device changed: baselines again.
  void Forget(int device);
  // One valuator's new position; a step when it is a scroll valuator of the
  // device and moved by at least one unit (1/120 of a notch).
  std::vector<WheelStep> Feed(int device, int valuator, double position);

 private:
  struct Axis {
    ScrollAxis desc;
    bool known = false;
    double last = 0;
    double carried = 0;  // 120ths not yet sent
  };
  std::map<int, std::vector<Axis>> devices_;
};

// What kind of device a pointer is, for GetCurrentInputMessageSource: a
// touch screen (direct touch), a touchpad (by its driver's touchpad
// properties or its name), else a mouse.
enum class DirectTouch { No, Yes };
enum class TouchpadProperty { No, Yes };
INPUT_MESSAGE_DEVICE_TYPE ClassifyPointer(std::string_view name, TouchpadProperty property, DirectTouch touch);

class PointerInput {
 public:
  // XInput 2.1 or later on the server gives smooth scrolling; 2.4 gives
  // pinch gestures too. xi_opcode is the extension's major opcode. Pointer
  // events come through XInput 2 while a pointer device has scroll axes (or
  // always, when asked), else as core events.
  enum class Use { WhileADeviceScrollsSmoothly, Forced };
  PointerInput(Display* dpy, int xi_opcode, int xi_major, int xi_minor, Use use);
  ~PointerInput();
  PointerInput(const PointerInput&) = delete;
  PointerInput& operator=(const PointerInput&) = delete;

  // Whether pointer events come through XInput 2 now.
  bool Smooth() const;
  bool Pinch() const;
  // Selects a window's pointer events through XInput 2 (they then come as
  // XInput 2 events, not core ones) while Smooth, and its pinch gestures.
  // Forget when the window goes.
  void Select(unsigned long window);
  void Forget(unsigned long window);
  // Translates an XInput 2 event whose cookie data is fetched; ours tells
  // whether a window is one of the program's. False for events it does not
  // handle (gestures).
  bool Translate(XEvent* event, const std::function<bool(unsigned long)>& ours, EventWork* work);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace win32::x11
