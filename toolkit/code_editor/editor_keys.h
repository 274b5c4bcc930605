// Virtual-key codes of the window-system layer that the code editor's key
// tables and its completion and find-bar keys name.
#pragma once

#include <cstdint>

namespace vx::ui::editor_keys {

enum Key : std::uint32_t {
  kBackspace = 8,
  kTab = 9,
  kEnter = 13,
  kEscape = 27,
  kSpace = 32,
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46,
  kDigit0 = 48,
  kF3 = 114,
  kOemPlus = 187,   // "=" and "+" on the US layout
  kOemMinus = 189,  // "-"
  kOem2 = 191,      // "/"
  kOem4 = 219,      // "["
  kOem6 = 221,      // "]"
};

}  // namespace vx::ui::editor_keys
