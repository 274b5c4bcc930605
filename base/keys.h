// Key codes and key classification shared by the toolkit's input code.
#pragma once

#include <cstdint>

namespace vx::ui {

// Virtual-key codes the input code names.
inline constexpr std::uint32_t kKeyBackspace = 8;
inline constexpr std::uint32_t kKeyTab = 9;
inline constexpr std::uint32_t kKeyEnter = 13;
inline constexpr std::uint32_t kKeyEscape = 27;
inline constexpr std::uint32_t kKeySpace = 32;
inline constexpr std::uint32_t kKeyPageUp = 33;
inline constexpr std::uint32_t kKeyPageDown = 34;
inline constexpr std::uint32_t kKeyEnd = 35;
inline constexpr std::uint32_t kKeyHome = 36;
inline constexpr std::uint32_t kKeyLeft = 37;
inline constexpr std::uint32_t kKeyUp = 38;
inline constexpr std::uint32_t kKeyRight = 39;
inline constexpr std::uint32_t kKeyDown = 40;
inline constexpr std::uint32_t kKeyDelete = 46;
inline constexpr std::uint32_t kKeyZero = 48;
inline constexpr std::uint32_t kKeyA = 'A';
inline constexpr std::uint32_t kKeyC = 'C';
inline constexpr std::uint32_t kKeyI = 'I';
inline constexpr std::uint32_t kKeyP = 'P';
inline constexpr std::uint32_t kKeyV = 'V';
inline constexpr std::uint32_t kKeyW = 'W';
inline constexpr std::uint32_t kKeyX = 'X';
inline constexpr std::uint32_t kKeyY = 'Y';
inline constexpr std::uint32_t kKeyZ = 'Z';
inline constexpr std::uint32_t kKeyLeftWindows = 91;
inline constexpr std::uint32_t kKeyRightWindows = 92;
inline constexpr std::uint32_t kKeyApplications = 93;
inline constexpr std::uint32_t kKeyAdd = 107;       // numeric keypad +
inline constexpr std::uint32_t kKeySubtract = 109;  // numeric keypad -
inline constexpr std::uint32_t kKeyF1 = 112;
inline constexpr std::uint32_t kKeyF2 = 113;
inline constexpr std::uint32_t kKeyF4 = 115;
inline constexpr std::uint32_t kKeyF6 = 117;
inline constexpr std::uint32_t kKeyF10 = 121;
inline constexpr std::uint32_t kKeyF11 = 122;
inline constexpr std::uint32_t kKeyPlus = 187;   // the main keyboard's =/+ key
inline constexpr std::uint32_t kKeyMinus = 189;  // the main keyboard's -/_ key

// True for the Shift, Ctrl and Alt keys (16 to 18), the left and right Shift
// and Ctrl keys (160 to 163) and the two Windows keys (91, 92). The left and
// right Alt codes (164, 165) are not modifier keys here.
bool IsModifierKey(int virtual_key);

}  // namespace vx::ui
