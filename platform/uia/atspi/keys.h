// The keys a window thread takes, as the accessibility bus describes them:
// screen readers hear every key press and release of the application from
// its bridge (to echo keys and to know what moved a caret).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/types.h"

namespace win32 {
struct DisplayKey;
}  // namespace win32

namespace uia::atspi {

struct KeyFacts {
  bool press = true;
  unsigned modifiers = 0;  // X modifier bits: 1 Shift, 2 Lock, 4 Control, 8 Alt (Mod1) ...
  unsigned keysym = 0;     // the X key symbol
  unsigned keycode = 0;    // the X key code (evdev code + 8); 0 when unknown
  std::string text;        // the character typed, else the key symbol's name
  std::uint32_t time = 0;
};

// The key of a key message (WM_KEYDOWN, WM_KEYUP and their system forms)
// about to be taken on the calling thread: as the display described it
// (`display`: its key symbol, key code and modifier state), else from the
// virtual key and the thread's key state; false for any other message or a
// key without a symbol here.
bool KeyFactsOf(const win32::MSG& msg, const win32::DisplayKey* display, KeyFacts* out);

}  // namespace uia::atspi
