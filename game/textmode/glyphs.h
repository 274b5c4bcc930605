// Block elements and box-drawing characters drawn as whole-pixel rectangles:
// the arm table of the joinable box characters, the quadrant table, the pen
// that turns device-pixel rectangles of a cell into grid units, and the block
// and classic box glyph routines.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {
class Renderer;
}

namespace Vesk {

// Arm weights of a box character: 0 none, 1 single line, 2 double line.
struct Arms {
  std::uint8_t up = 0;
  std::uint8_t down = 0;
  std::uint8_t left = 0;
  std::uint8_t right = 0;
};

// Packed arms: up in bits 0-7, down 8-15, left 16-23, right 24-31.
constexpr std::uint32_t PackArms(const Arms& arms) {
  return static_cast<std::uint32_t>(arms.up) | static_cast<std::uint32_t>(arms.down) << 8 |
         static_cast<std::uint32_t>(arms.left) << 16 | static_cast<std::uint32_t>(arms.right) << 24;
}
constexpr Arms UnpackArms(std::uint32_t packed) {
  return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
          static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
}

// True when the code point is one of the 44 joinable box characters; arms
// then receives its arms.
bool FindArms(std::uint32_t codePoint, Arms* arms);
// The box character with exactly these packed arms; 0 when none has them.
std::uint32_t CharForArms(std::uint32_t packedArms);
// The character to show for packed arms: the exact entry, else the arms with
// a lone half line made whole and a line of two weights made the heavier,
// else U+253C. Never 0.
std::uint32_t ArmsToChar(std::uint32_t packedArms);
// A new line merged into an old box character: each direction the new line
// asks for gives the old arms of that direction (and its own) its weight; a
// direction it does not ask for keeps the old arms.
std::uint32_t MergeArms(std::uint32_t oldArms, std::uint32_t newArms);
// Quadrant bits (1 upper-left, 2 upper-right, 4 lower-left, 8 lower-right) of
// U+2596..U+259F; 0 for any other code point.
std::uint8_t QuadrantBits(std::uint32_t codePoint);
// U+2591..U+2593.
constexpr bool IsShade(std::uint32_t c) { return c >= 0x2591 && c <= 0x2593; }
// U+2580..U+259F.
constexpr bool IsBlockElement(std::uint32_t c) { return c >= 0x2580 && c <= 0x259F; }

// Where the pen's rectangles go.
class RectSink {
 public:
  virtual void FillRect(const vx::Rect& rect, const vx::Color& color) = 0;

 protected:
  ~RectSink() = default;
};

// The sink that fills through a renderer.
class RendererRectSink final : public RectSink {
 public:
  explicit RendererRectSink(vx::ui::Renderer& renderer) : renderer_(renderer) {}
  void FillRect(const vx::Rect& rect, const vx::Color& color) override;

 private:
  vx::ui::Renderer& renderer_;
};

// One cell's drawing context: device-pixel rectangles inside the cell,
// x1 and y1 exclusive, go to the sink in grid units.
struct GlyphPen {
  RectSink& sink;
  float left = 0;  // the cell's left edge, grid units
  float top = 0;   // the row's top, grid units
  float unit = 1;  // grid units per device pixel
  vx::Color color;

  // Nothing unless x1 > x0 and y1 > y0.
  void FillPixels(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const;
  void FillPixels(float x0, float y0, float x1, float y1) const;
};

// A block element other than the shades in a cell of w x h device pixels.
void DrawBlockGlyph(std::int32_t w, std::int32_t h, std::uint32_t codePoint, const GlyphPen& pen);
// A box character of the arm table as a text-mode font draws it, in a cell
// of w x h device pixels with font pixels fontPixel device pixels wide:
// single lines two font pixels thick, double lines two strokes of one.
void DrawBoxGlyph(std::int32_t w, std::int32_t h, float fontPixel, const Arms& arms, const GlyphPen& pen);

}  // namespace Vesk
