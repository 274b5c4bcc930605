// The drag chip's arithmetic: its place beside the cursor, its size at a DPI,
// and the frames of its settle into the drop rectangle.
#include "toolkit/dock/dock_drag_overlay.h"

#include <algorithm>
#include <cmath>

namespace vx::ui::dock::chip {

namespace {


// The chip sits this far right of and below the cursor, in pixels.
constexpr float kCursorOffsetX = 16;
constexpr float kCursorOffsetY = 20;
// Width per UTF-16 unit and the fixed part, in DIPs.
constexpr float kWidthPerUnit = 8;
constexpr float kWidthBase = 52;
constexpr float kMinWidth = 160;
constexpr float kMaxWidth = 360;
constexpr float kHeight = 36;
constexpr float kTextInset = 14;
// The settle keeps the chip opaque up to this progress, then fades it.
constexpr double kFadeFrom = 0.68;

}  // namespace

float DpiScale(std::uint32_t dpi) { return static_cast<float>(dpi == 0 ? 96 : dpi) / 96.0f; }

Edges Position(float screenX, float screenY) {
  Edges e;
  e.left = NearestPixel(screenX + kCursorOffsetX);
  e.top = NearestPixel(screenY + kCursorOffsetY);
  return e;
}

Point Size(std::size_t units, float scale) {
  const std::int32_t width = std::clamp(NearestPixel((static_cast<double>(units) * kWidthPerUnit + kWidthBase) * scale),
                                        NearestPixel(kMinWidth * scale), NearestPixel(kMaxWidth * scale));
  return {static_cast<float>(width), static_cast<float>(NearestPixel(kHeight * scale))};
}

std::int32_t TextInset(float scale) { return NearestPixel(kTextInset * scale); }

std::int32_t BorderWidth(float scale, bool emphasized) {
  return emphasized ? std::max(2, NearestPixel(2 * scale)) : std::max(1, NearestPixel(scale));
}

std::int32_t FontHeight(float scale, float fontSize) { return -NearestPixel(scale * fontSize); }

SettleFrame Settle(const Edges& from, const Edges& to, double elapsedMs, float durationMs) {
  SettleFrame frame;
  const double t = durationMs > 0 ? std::clamp(elapsedMs / durationMs, 0.0, 1.0) : 1.0;
  const double rest = 1 - t;
  const double e = 1 - rest * rest * rest;
  const auto lerp = [e](std::int32_t a, std::int32_t b) { return NearestPixel(a + (b - a) * e); };
  frame.t = static_cast<float>(t);
  frame.edges = {lerp(from.left, to.left), lerp(from.top, to.top), lerp(from.right, to.right),
                 lerp(from.bottom, to.bottom)};
  const double opacity = t <= kFadeFrom ? 1.0 : std::max(1 - (t - kFadeFrom) / (1 - kFadeFrom), 0.0);
  frame.alpha = static_cast<std::uint8_t>(NearestPixel(opacity * kOpaqueAlpha));
  frame.done = t >= 1;
  return frame;
}

}  // namespace vx::ui::dock::chip
