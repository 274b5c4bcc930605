// The font selector and the 16-bit flags of a recorded text draw.
#pragma once

#include <cstdint>

namespace vx::ui {

// 0 the theme's UI font, 1 the theme's monospace font, 2 and up a registered
// family.
using FontId = std::uint16_t;

// Bit 0 bold, bit 1 italic, bit 2 ellipsis trimming requested, bits 3-4
// horizontal alignment (0 start, 1 centre, 2 end), bits 5-6 vertical alignment
// (0 top, 1 centre, 2 bottom), bit 7 aliased pixel text; bits 8-15 zero.
using TextRunFlags = std::uint16_t;

inline constexpr TextRunFlags kTextRunBold = 1;
inline constexpr TextRunFlags kTextRunItalic = 2;
inline constexpr TextRunFlags kTextRunEllipsis = 4;
inline constexpr TextRunFlags kTextRunAliased = 128;

enum class TextAlign : std::uint8_t { Start = 0, Centre = 1, End = 2 };

constexpr TextRunFlags HorizontalAlignFlags(TextAlign align) {
  return static_cast<TextRunFlags>(static_cast<unsigned>(align) << 3);
}
constexpr TextRunFlags VerticalAlignFlags(TextAlign align) {
  return static_cast<TextRunFlags>(static_cast<unsigned>(align) << 5);
}
constexpr TextAlign HorizontalAlignOf(TextRunFlags flags) {
  return static_cast<TextAlign>((flags >> 3) & 3);
}
constexpr TextAlign VerticalAlignOf(TextRunFlags flags) {
  return static_cast<TextAlign>((flags >> 5) & 3);
}

namespace render {
// The same flags under the name the GPU renderer's text shaping uses.
using TextFlags = TextRunFlags;
}  // namespace render

}  // namespace vx::ui
