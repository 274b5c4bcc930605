// The headless backend: a virtual desktop in memory and an input injector for
// tests, with each window's last presented frame readable.
//
// Injected input goes through the same input sink a display backend feeds, so
// windows see the message streams a real display would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/ole.h"

namespace win32::headless {

// Returns the headless backend to its first state: one 1920 x 1080 monitor at
// 96 DPI and 60 Hz with a 40-pixel taskbar at the bottom, no drag script, the
// pointer at (0, 0) with no key or button down, the clock unmoved; installs it
// when another backend is installed. The calling thread's windows are
// destroyed and its queue and timers emptied, so tests start alike.
void Reset();
// Replaces the monitors (the first is the primary one) and reports the change
// to the windows (WM_DISPLAYCHANGE, WM_DPICHANGED).
void SetMonitors(std::vector<MonitorDesc> monitors);
std::vector<MonitorDesc> Monitors();

// Moves the tick count (message times, GetTickCount) forward, and with it
// the due times of window timers.
void AdvanceClock(DWORD ms);

// The menu show delay SystemParametersInfoW answers (400 ms after Reset).
void SetMenuShowDelay(UINT ms);
// A fault point: the window creation `skip` creations from now (0: the next
// one) fails as when the system is out of window handles (null,
// ERROR_NOT_ENOUGH_MEMORY). Negative, or Reset, clears it.
void FailWindowCreation(int skip);
// While set, SetCapture takes nothing and answers null, as when the display
// refuses the pointer grab. Reset clears it.
void RefuseCapture(bool refuse);

// ---- Injector ----
void MoveMouse(int x, int y, INPUT_MESSAGE_DEVICE_TYPE device = IMDT_MOUSE);
void ButtonDown(input::Button button = input::Button::Left);
void ButtonUp(input::Button button = input::Button::Left);
void Click(int x, int y, input::Button button = input::Button::Left);
void Wheel(int delta, input::WheelAxis axis = input::WheelAxis::Vertical,
           INPUT_MESSAGE_DEVICE_TYPE device = IMDT_MOUSE);
void KeyDown(int virtual_key);
void KeyUp(int virtual_key);
// Down and up.
void PressKey(int virtual_key);
// Presses each modifier, the key, and releases them in reverse order.
void PressChord(const std::vector<int>& modifiers, int virtual_key);
// begins_here false: the pinch began outside the window under the point,
// which sees only its steps and end (input::Pinch).
void Pinch(int x, int y, const std::vector<ULONGLONG>& distances, bool begins_here = true);
// Gesture handles given out with WM_GESTURE and not yet closed.
std::size_t OpenGestureHandles();
void RequestClose(HWND hwnd);

// ---- Drag and drop ----
// A file drag from another program: enters the registered drop target of the
// window under the first point, moves over the others and drops at the last
// (or leaves, with Ending::Leave). Must run on the target window's thread.
enum class Ending { Drop, Leave };
struct PlayedDrag {
  HRESULT result = E_FAIL;          // S_OK when a target took part
  std::vector<DWORD> effects;       // the effect each DragEnter/DragOver/Drop answered
  bool dropped = false;
};
PlayedDrag PlayFileDrag(const std::vector<std::wstring>& paths, const std::vector<POINT>& points,
                        DWORD key_state, Ending ending);

// The script DoDragDrop plays: each step moves the pointer, sets the key state
// and may press Escape; after the last step the left button is released. With
// no script, the loop uses the pointer where it is and drops when the left
// button is up.
struct DragStep {
  POINT point;
  DWORD key_state = MK_LBUTTON;
  bool escape = false;
};
void SetDragScript(std::vector<DragStep> steps);

// ---- Frames ----
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;  // rows of width x 4 bytes, top to bottom
};
// The last frame presented to a window (also after it is destroyed); false
// when none was presented.
bool LastPresentedFrame(HWND hwnd, Frame* frame);
// The cursor last set by SetCursor on any thread.
HCURSOR ShownCursor();

}  // namespace win32::headless
