// Soft effects rendered on the processor for the Direct2D back end: the
// blurred shadow of a rounded rectangle and the glow fading inward from a
// rectangle's edges, as premultiplied RGBA bitmaps at device resolution with
// ordered dithering, and their conversion into drawing-layer bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"

namespace d2d {
class Bitmap;
class DeviceContext;
}  // namespace d2d

namespace vx::ui {

struct EffectBitmap {
  std::int32_t width = 0;   // device pixels; 0 when empty
  std::int32_t height = 0;
  Rect destination{};       // where it is drawn, in DIPs
  std::vector<std::uint8_t> pixels;  // R, G, B, A premultiplied, rows without padding
  bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
};

// The shadow of the (pixel-snapped) rounded rectangle blurred with a
// Gaussian of standard deviation blur DIPs (at least half a device pixel),
// with a margin of ceil(3 sigma + 1) pixels. Empty for an empty rectangle,
// blur <= 0, alpha <= 0, or more than 4096 pixels a side or 8 million in all.
EffectBitmap BuildShadowBitmap(const Rect& rect, float radius, const Color& color, float blur, float scale);
// The rectangle filled with the colour strongest at its edges, fading
// (squared) to nothing width DIPs inside (at least one device pixel). Empty
// for an empty rectangle, width <= 0, alpha <= 0, or more than 8192 pixels a
// side or 10 million in all.
EffectBitmap BuildInnerGlowBitmap(const Rect& rect, const Color& color, float width, float scale);
// A 96-DPI premultiplied BGRA bitmap of the effect; null without a target,
// for an empty effect or on failure.
std::shared_ptr<d2d::Bitmap> CreateBitmapFromRgba(d2d::DeviceContext* target, const EffectBitmap& bitmap);
// Draws a bitmap at the effect's destination (nearest neighbour).
void DrawEffectBitmap(d2d::DeviceContext* target, d2d::Bitmap* bitmap, const Rect& destination, float opacity);

// lroundf(clamp(v, 0, 1) * 255).
std::uint8_t EffectByte(float v);
// The error function, Abramowitz and Stegun 7.1.26 (odd in t).
float ErfApprox(float t);
// The 2.6-norm length of (ax, ay), both >= 0; 0 when the sum of powers is 0.
float CornerDistance(float ax, float ay);
// The 4 x 4 and 8 x 8 ordered-dither (Bayer) matrices, row by row.
extern const std::uint8_t kBayer4[16];
extern const std::uint8_t kBayer8[64];

}  // namespace vx::ui
