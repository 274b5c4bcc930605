// The toolkit's colour: four floats r, g, b, a in 0..1, straight (not
// premultiplied) alpha, its conversions to and from 8-bit channels, and its
// relative luminance and contrast ratio.
#pragma once

#include <cstdint>

namespace vx {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// The colour whose red, green and blue are bits 16-23, 8-15 and 0-7 of rgb,
// each divided by 255, with the given alpha.
Color ColorFromRgb(std::uint32_t rgb, float alpha);

// The colour with its alpha replaced.
constexpr Color WithAlpha(Color color, float alpha) {
  color.a = alpha;
  return color;
}

// One channel as a byte: c clamped to 0..1, times 255, plus 0.5, truncated.
// A NaN channel counts as 0.
std::uint8_t ColorChannelToByte(float c);

}  // namespace vx

namespace vx::ui {

// The relative luminance of an sRGB colour, 0 (black) to 1 (white), alpha
// ignored: each of R, G and B linearised (c / 12.92 up to 0.03928, else
// ((c + 0.055) / 1.055)^2.4), then 0.2126 R + 0.7152 G + 0.0722 B.
float RelativeLuminance(const Color& color);
// The contrast ratio of two colours: (the larger relative luminance + 0.05) /
// (the smaller + 0.05), from 1 (equal) to 21 (black on white).
float ContrastRatio(const Color& a, const Color& b);

}  // namespace vx::ui
