// Colour conversions between 8-bit channels and floats, and luminance.
#include "base/color.h"

#include <algorithm>
#include <cmath>

namespace vx {

Color ColorFromRgb(std::uint32_t rgb, float alpha) {
  return {.r = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
          .g = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          .b = static_cast<float>(rgb & 0xFF) / 255.0f,
          .a = alpha};
}

std::uint8_t ColorChannelToByte(float c) {
  // Written so that NaN fails both comparisons and lands on 0.
  const float clamped = c > 1.0f ? 1.0f : (c > 0.0f ? c : 0.0f);
  return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

}  // namespace vx

namespace vx::ui {
namespace {

float LinearChannel(float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

}  // namespace

float RelativeLuminance(const Color& color) {
  return 0.2126f * LinearChannel(color.r) + 0.7152f * LinearChannel(color.g) + 0.0722f * LinearChannel(color.b);
}

float ContrastRatio(const Color& a, const Color& b) {
  const float la = RelativeLuminance(a);
  const float lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace vx::ui
