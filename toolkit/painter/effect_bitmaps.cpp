// Shadow and inner-glow bitmaps (see effect_bitmaps.h).
#include "toolkit/painter/effect_bitmaps.h"

#include <algorithm>
#include <cmath>

#include "platform/d2d/d2d.h"

namespace vx::ui {

// Computes both effects pixel by pixel from the distance to the rectangle's edges, without a blur
// pass. Each builder snaps the rectangle to device pixels, turns distance into alpha, dithers it
// and stores premultiplied RGBA along with a destination in DIPs. CreateBitmapFromRgba then
// uploads the result and DrawEffectBitmap places it at that destination. The dither matrices are
// indexed by device position rather than by position in the bitmap.
const std::uint8_t kBayer4[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
const std::uint8_t kBayer8[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                                  12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                                  3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                                  15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

namespace {

float EffectScale(float scale) { return scale <= 0.0001f ? 1.0f : scale; }

// Writes the premultiplied pixel of colour at alpha a.
void PutPixel(std::uint8_t* px, const Color& color, float a) {
  // The colour products are clamped by EffectByte but alpha is not, so callers pass a already
  // within 0..1.
  px[0] = EffectByte(a * color.r);
  px[1] = EffectByte(a * color.g);
  px[2] = EffectByte(a * color.b);
  px[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
}

}  // namespace

std::uint8_t EffectByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The polynomial holds for non-negative arguments, so it is evaluated on the magnitude and the
// sign is put back at the end.
float ErfApprox(float t) {
  const float u = std::fabs(t);
  const float v = 1.0f / (1.0f + 0.3275911f * u);
  const float poly = v * (0.2548296f + v * (-0.28449672f + v * (1.4214138f + v * (-1.4531521f + v * 1.0614054f))));
  const float e = 1.0f - poly * std::exp(-u * u);
  return t < 0 ? -e : e;
}

float CornerDistance(float ax, float ay) {
  const float sum = std::pow(ax, 2.6f) + std::pow(ay, 2.6f);
  return sum <= 0 ? 0.0f : std::pow(sum, 1.0f / 2.6f);
}

EffectBitmap BuildShadowBitmap(const Rect& r, float radius, const Color& color, float blur, float scale) {
  if (!(r.width > 0) || !(r.height > 0) || !(blur > 0) || !(color.a > 0)) return {};
  const float s = EffectScale(scale);
  const float sigma = std::max(s * blur, 0.5f);
  // The margin leaves room for the blur's tail to fade out before the bitmap ends. Blur 4 at scale
  // 1.5 gives sigma 6 and a margin of 19 pixels.
  const auto m = static_cast<long>(std::ceil(3 * sigma + 1));
  // Both edges are rounded, not the width: x = 10.3 and width 20.4 at scale 1 cover 10 to 31,
  // which is 21 pixels.
  const long x0 = std::lround(s * r.x), y0 = std::lround(s * r.y);
  const long x1 = std::lround(s * (r.x + r.width)), y1 = std::lround(s * (r.y + r.height));
  const long w = std::max(x1 - x0 + 2 * m, 1L), h = std::max(y1 - y0 + 2 * m, 1L);
  // The side limits are tested first, so the product stays small enough for a 32-bit long.
  if (w > 4096 || h > 4096 || w * h > 8000000) return {};
  EffectBitmap out;
  out.width = static_cast<std::int32_t>(w);
  out.height = static_cast<std::int32_t>(h);
  out.destination = {float(x0 - m) / s, float(y0 - m) / s, float(w) / s, float(h) / s};
  out.pixels.assign(std::size_t(w) * std::size_t(h) * 4, 0);
  const float cx = float(x0 + x1) * 0.5f, cy = float(y0 + y1) * 0.5f;
  const float hx = std::max(float(x1 - x0) * 0.5f, 0.5f), hy = std::max(float(y1 - y0) * 0.5f, 0.5f);
  // The corner radius cannot exceed half the shorter side, or the corners would overlap.
  const float k = std::clamp(s * radius, 0.0f, std::min(hx, hy));
  const float inv = 1.0f / (sigma * std::sqrt(2.0f));
  for (long j = 0; j < h; ++j) {
    const long y = y0 - m + j;
    const float qy = std::fabs(float(y) + 0.5f - cy) - hy + k;
    for (long i = 0; i < w; ++i) {
      const long x = x0 - m + i;
      const float qx = std::fabs(float(x) + 0.5f - cx) - hx + k;
      // Signed distance to the outline, negative inside. With hx = 50 and k = 10, a point 60 right
      // of the centre on the middle row has qx = 20 and d = 10.
      const float d = CornerDistance(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - k;
      // The integral of a Gaussian across a straight edge: 0.5 on the outline, towards 1 deep
      // inside and towards 0 far outside.
      const float coverage = 0.5f * (1.0f - ErfApprox(d * inv));
      // Shifts alpha by less than half an 8-bit step either way, which breaks up banding in the
      // soft gradient. The masks keep the index in range for negative coordinates too.
      const float dither = ((float(kBayer4[(x & 3) + 4 * (y & 3)]) + 0.5f) * 0.0625f - 0.5f) / 255.0f;
      const float a = std::clamp(coverage * color.a + dither, 0.0f, 1.0f);
      PutPixel(&out.pixels[(std::size_t(j) * std::size_t(w) + std::size_t(i)) * 4], color, a);
    }
  }
  return out;
}

EffectBitmap BuildInnerGlowBitmap(const Rect& r, const Color& color, float width, float scale) {
  if (!(r.width > 0) || !(r.height > 0) || !(width > 0) || !(color.a > 0)) return {};
  const float s = EffectScale(scale);
  const long x0 = std::lround(s * r.x), y0 = std::lround(s * r.y);
  const long w = std::lround(s * (r.x + r.width)) - x0, h = std::lround(s * (r.y + r.height)) - y0;
  // A rectangle that rounds to no pixels yields an empty bitmap here, as the glow has no margin
  // around it.
  if (!(w > 0 && w <= 8192 && h > 0 && h <= 8192 && w * h <= 10000000)) return {};
  EffectBitmap out;
  out.width = static_cast<std::int32_t>(w);
  out.height = static_cast<std::int32_t>(h);
  out.destination = {float(x0) / s, float(y0) / s, float(w) / s, float(h) / s};
  out.pixels.assign(std::size_t(w) * std::size_t(h) * 4, 0);
  const float falloff = std::max(s * width, 1.0f);
  for (long j = 0; j < h; ++j) {
    for (long i = 0; i < w; ++i) {
      // Distance from the pixel's centre to the nearest edge: 0.5 in the outermost row or column.
      const float e = std::min({float(i) + 0.5f, float(w - i) - 0.5f, float(j) + 0.5f, float(h - j) - 0.5f});
      const float t = std::clamp(1.0f - e / falloff, 0.0f, 1.0f);
      // With a falloff of 10 and e = 2.5, t is 0.75 and alpha is 0.5625 of the colour's.
      float a = t * t * color.a;
      // Pixels beyond the glow stay transparent; dithering them would scatter faint specks over
      // the interior.
      if (!(a > 0)) continue;
      a += kBayer8[((i + x0) & 7) + 8 * ((j + y0) & 7)] < 32 ? -1.0f / 255.0f : 1.0f / 255.0f;
      a = std::clamp(a, 0.0f, 1.0f);
      if (a > 0) PutPixel(&out.pixels[(std::size_t(j) * std::size_t(w) + std::size_t(i)) * 4], color, a);
    }
  }
  return out;
}

std::shared_ptr<d2d::Bitmap> CreateBitmapFromRgba(d2d::DeviceContext* target, const EffectBitmap& bitmap) {
  if (target == nullptr || bitmap.Empty()) return nullptr;
  std::vector<std::uint8_t> bgra(bitmap.pixels);
  // Works on a copy, as the effect is const, and swaps red with blue to match the BGRA format
  // declared below.
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  const d2d::BitmapProperties1 props{
      .pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED}, .dpiX = 96, .dpiY = 96};
  std::shared_ptr<d2d::Bitmap> out;
  const auto w = static_cast<std::uint32_t>(bitmap.width);
  const auto h = static_cast<std::uint32_t>(bitmap.height);
  if (d2d::FAILED(target->CreateBitmap({w, h}, bgra.data(), w * 4, props, &out))) return nullptr;
  return out;
}

void DrawEffectBitmap(d2d::DeviceContext* target, d2d::Bitmap* bitmap, const Rect& destination, float opacity) {
  const d2d::RectF dest{destination.x, destination.y, destination.x + destination.width,
                        destination.y + destination.height};
  // At the scale the effect was built for, the destination spans as many device pixels as the
  // bitmap has, so nearest neighbour keeps the dither pattern intact. The target is used unchecked
  // and must not be null.
  target->DrawBitmap(bitmap, &dest, opacity, d2d::InterpolationMode::NEAREST_NEIGHBOR);
}

}  // namespace vx::ui
