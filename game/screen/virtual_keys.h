// The virtual-key codes and modifier bits that reach the game's screens in a
// vx::ui::KeyEvent, named for the screens' key handling.
#pragma once

#include <cstdint>

namespace Vesk {

// Key codes as the toolkit's key events carry them.
namespace Vk {
inline constexpr std::uint32_t Backspace = 0x08;
inline constexpr std::uint32_t Tab = 0x09;
inline constexpr std::uint32_t Enter = 0x0D;
inline constexpr std::uint32_t Escape = 0x1B;
inline constexpr std::uint32_t Space = 0x20;
inline constexpr std::uint32_t PageUp = 0x21;
inline constexpr std::uint32_t PageDown = 0x22;
inline constexpr std::uint32_t End = 0x23;
inline constexpr std::uint32_t Home = 0x24;
inline constexpr std::uint32_t Left = 0x25;
inline constexpr std::uint32_t Up = 0x26;
inline constexpr std::uint32_t Right = 0x27;
inline constexpr std::uint32_t Down = 0x28;
inline constexpr std::uint32_t Delete = 0x2E;
inline constexpr std::uint32_t Digit0 = 0x30;  // '0'..'9' follow in order
inline constexpr std::uint32_t Digit9 = 0x39;
inline constexpr std::uint32_t A = 0x41;  // 'A'..'Z' follow in order
inline constexpr std::uint32_t Z = 0x5A;
inline constexpr std::uint32_t F1 = 0x70;  // F2..F12 follow in order
inline constexpr std::uint32_t F2 = F1 + 1;
inline constexpr std::uint32_t F5 = F1 + 4;
inline constexpr std::uint32_t F6 = F1 + 5;
inline constexpr std::uint32_t F7 = F1 + 6;
inline constexpr std::uint32_t F8 = F1 + 7;
inline constexpr std::uint32_t F10 = F1 + 9;
// The key of an upper-case letter 'A'..'Z'.
constexpr std::uint32_t Letter(char letter) { return A + static_cast<std::uint32_t>(letter - 'A'); }
}  // namespace Vk

// Modifier bits of a key event (also of the key presses that title-bar
// entries and status-line hints send).
namespace KeyMod {
inline constexpr std::uint32_t Ctrl = 1;
inline constexpr std::uint32_t Shift = 2;
inline constexpr std::uint32_t Alt = 4;
}  // namespace KeyMod

}  // namespace Vesk
