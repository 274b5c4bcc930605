// The shade tiles and the vignette: their pixels, the cap on cached tiles
// with deferred destruction, and the rebuild after a device change.
#include "game/textmode/image_cache.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <tuple>

#include "game/textmode/cell_grid.h"

namespace Vesk {
namespace {

std::uint8_t RoundByte(float v) { return static_cast<std::uint8_t>(std::lroundf(v)); }

float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Whether the font pixel (fx, fy) of a shade shows the foreground.
bool ShadeLit(std::uint32_t codePoint, std::int32_t fx, std::int32_t fy) {
  if (codePoint == 0x2592) return (fx + fy) % 2 == 0;
  // One font pixel in four, staggered by two on alternate rows.
  const bool lightLit = (fy % 2 == 1 && fx % 4 == 0) || (fy % 2 == 0 && fx % 4 == 2);
  return codePoint == 0x2593 ? !lightLit : lightLit;
}

void PackPacked(std::uint8_t* out, std::uint32_t packed) {
  const vx::Color c = UnpackColor(packed);
  PackPremultipliedBgra(out, c.r, c.g, c.b, c.a);
}

}  // namespace

bool operator<(const ShadeKey& a, const ShadeKey& b) {
  return std::tie(a.codePoint, a.foreground, a.background, a.fontPixel) <
         std::tie(b.codePoint, b.foreground, b.background, b.fontPixel);
}

void PackPremultipliedBgra(std::uint8_t* out, float r, float g, float b, float a) {
  r = Clamp01(r);
  g = Clamp01(g);
  b = Clamp01(b);
  a = Clamp01(a);
  out[0] = RoundByte(b * 255.0f * a);
  out[1] = RoundByte(g * 255.0f * a);
  out[2] = RoundByte(r * 255.0f * a);
  out[3] = RoundByte(255.0f * a);
}

std::int32_t ShadeTileWidth(std::int32_t fontPixel) {
  return std::max(256 / (8 * fontPixel), 1) * 8 * fontPixel;
}

std::int32_t ShadeTileHeight(std::int32_t fontPixel) {
  return std::max(256 / (2 * fontPixel), 1) * 2 * fontPixel;
}

std::vector<std::uint8_t> BuildShadeTile(std::uint32_t codePoint, std::uint32_t foreground, std::uint32_t background,
                                         std::int32_t fontPixel) {
  assert(fontPixel >= 1);
  const std::int32_t width = ShadeTileWidth(fontPixel);
  const std::int32_t height = ShadeTileHeight(fontPixel);
  std::uint8_t lit[4];
  std::uint8_t unlit[4];
  PackPacked(lit, foreground);
  PackPacked(unlit, background);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* out = pixels.data();
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
      std::copy_n(ShadeLit(codePoint, x / fontPixel, y / fontPixel) ? lit : unlit, 4, out);
    }
  }
  return pixels;
}

std::vector<std::uint8_t> BuildVignette() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kVignetteSize) * kVignetteSize * 4);
  std::uint8_t* out = pixels.data();
  for (std::int32_t y = 0; y < kVignetteSize; ++y) {
    const float ny = ((static_cast<float>(y) + 0.5f) / kVignetteSize) * 2.0f - 1.0f;
    for (std::int32_t x = 0; x < kVignetteSize; ++x, out += 4) {
      const float nx = ((static_cast<float>(x) + 0.5f) / kVignetteSize) * 2.0f - 1.0f;
      const float d = std::sqrt(0.9f * nx * nx + 1.1f * ny * ny);
      const float t = std::clamp((d - 0.6f) / 0.65f, 0.0f, 1.0f);
      PackPremultipliedBgra(out, 0, 0, 0, t * t * (3.0f - 2.0f * t) * 0.45f);
    }
  }
  return pixels;
}

void CellImageCache::DestroyTiles(ImageSink& sink) {
  for (const ImageId image : retiredTiles) sink.DestroyImage(image);
  retiredTiles.clear();
  for (const auto& [key, tile] : shadePatterns) sink.DestroyImage(tile.image);
  shadePatterns.clear();
}

void CellImageCache::Refresh(ImageSink& sink) {
  const bool sameDevice = renderer == &sink && deviceGeneration == sink.DeviceGeneration();
  // The frame that drew the retired tiles has been shown by now.
  if (sameDevice) {
    for (const ImageId image : retiredTiles) sink.DestroyImage(image);
  }
  retiredTiles.clear();
  if (sameDevice && vignette != 0) return;
  if (sameDevice) {
    // A retry after a failed vignette: these tiles are still the sink's.
    DestroyTiles(sink);
  } else {
    // The images belong to a sink or device that is gone.
    shadePatterns.clear();
  }
  renderer = &sink;
  deviceGeneration = sink.DeviceGeneration();
  const std::vector<std::uint8_t> pixels = BuildVignette();
  vignette = sink.CreateImage(pixels.data(), kVignetteSize, kVignetteSize, ImageAlpha::Premultiplied);
}

const ShadeImage& CellImageCache::ShadePattern(ImageSink& sink, std::uint32_t codePoint, std::uint32_t foreground,
                                               std::uint32_t background, std::int32_t fontPixel) {
  const ShadeKey key{codePoint, foreground, background, fontPixel};
  if (const auto found = shadePatterns.find(key); found != shadePatterns.end()) return found->second;
  if (shadePatterns.size() >= kMaxShadeTiles) {
    // This paint may already have drawn them: destroy them at the next Refresh.
    for (const auto& [old, tile] : shadePatterns) retiredTiles.push_back(tile.image);
    shadePatterns.clear();
  }
  const std::vector<std::uint8_t> pixels = BuildShadeTile(codePoint, foreground, background, fontPixel);
  ShadeImage tile;
  tile.width = ShadeTileWidth(fontPixel);
  tile.height = ShadeTileHeight(fontPixel);
  tile.image = sink.CreateImage(pixels.data(), tile.width, tile.height, ImageAlpha::Premultiplied);
  return shadePatterns.emplace(key, tile).first->second;
}

}  // namespace Vesk
