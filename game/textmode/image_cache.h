// The renderer images the text-mode painter keeps: the tube vignette and up
// to 32 shade tiles, made through an image sink (create, destroy, draw a
// region, device generation) so that the cache is independent of the
// renderer's image calls; the premultiplied pixel packing and the pixel
// builders of both images.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/geometry.h"

namespace Vesk {

// An image of the sink; 0 is no image.
using ImageId = std::uint32_t;

enum class ImageAlpha : std::int32_t { Opaque = 0, Premultiplied = 1 };
enum class ImageSampling : std::int32_t { Linear = 0, NearestNeighbour = 1, HighQuality = 2 };

// Where the painter's images live. Pixels are rows of blue, green, red,
// alpha bytes, top row first; images are valid until destroyed or until the
// device generation changes.
class ImageSink {
 public:
  // 0 when the pixels are null, a size is below 1 or no image can be made.
  virtual ImageId CreateImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              ImageAlpha alpha) = 0;
  // An id the sink does not hold is ignored.
  virtual void DestroyImage(ImageId image) = 0;
  // The source part (image pixels; null for all) stretched into destination.
  virtual void DrawImageRegion(ImageId image, const vx::Rect& destination, const vx::Rect* source, float opacity,
                               ImageSampling sampling) = 0;
  virtual std::uint64_t DeviceGeneration() const = 0;

 protected:
  ~ImageSink() = default;
};

struct ShadeKey {
  std::uint32_t codePoint = 0;   // U+2591, U+2592 or U+2593
  std::uint32_t foreground = 0;  // packed 0xAARRGGBB
  std::uint32_t background = 0;
  std::int32_t fontPixel = 1;    // whole device pixels per font pixel

  friend bool operator==(const ShadeKey&, const ShadeKey&) = default;
  friend bool operator<(const ShadeKey& a, const ShadeKey& b);
};

struct ShadeImage {
  ImageId image = 0;
  std::int32_t width = 0;   // device pixels
  std::int32_t height = 0;
};

inline constexpr std::size_t kMaxShadeTiles = 32;
inline constexpr std::int32_t kVignetteSize = 256;

// Owned by the game shell and handed to every painter.
struct CellImageCache {
  ImageSink* renderer = nullptr;  // the sink these images belong to; not owned
  std::uint64_t deviceGeneration = 0;
  ImageId vignette = 0;
  std::map<ShadeKey, ShadeImage> shadePatterns;
  // Tiles flushed from the map during a paint, which that paint may already
  // have drawn; destroyed at the next Refresh, after the frame was shown.
  std::vector<ImageId> retiredTiles;

  // At the start of every paint: destroys the tiles retired during the last
  // one and makes sure the cache belongs to this sink and its device and that
  // the vignette exists (retried while image creation fails).
  void Refresh(ImageSink& sink);
  // The tile of a shade character in these colours, made on first use; a
  // 33rd key first retires all 32 tiles.
  const ShadeImage& ShadePattern(ImageSink& sink, std::uint32_t codePoint, std::uint32_t foreground,
                                 std::uint32_t background, std::int32_t fontPixel);

 private:
  void DestroyTiles(ImageSink& sink);
};

// One premultiplied pixel: each input clamped to 0..1 (NaN as 0); blue,
// green and red times 255 times alpha, then 255 times alpha, each rounded.
void PackPremultipliedBgra(std::uint8_t* out, float r, float g, float b, float a);
// The tile size of a shade at a font pixel: whole pattern periods, about
// 256 device pixels each way.
std::int32_t ShadeTileWidth(std::int32_t fontPixel);
std::int32_t ShadeTileHeight(std::int32_t fontPixel);
// The premultiplied pixels of a shade tile.
std::vector<std::uint8_t> BuildShadeTile(std::uint32_t codePoint, std::uint32_t foreground, std::uint32_t background,
                                         std::int32_t fontPixel);
// The 256 x 256 vignette: clear in the middle, darkening smoothly toward the
// edges to 0.45 opaque black.
std::vector<std::uint8_t> BuildVignette();

}  // namespace Vesk
