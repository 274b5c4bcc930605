// The painter's device-bound caches for shapes: pattern brushes by key and the
// dot-grid brush. Only the painter's shape sources include this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d2d/d2d.h"
#include "toolkit/painter/byte_bounded_cache.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

// Key of a pattern brush: pattern number, packed colours and the cell scale
// in 1/256 units.
struct PatternKey {
  std::uint32_t pattern = 0;
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  std::uint32_t scale = 0;
  bool operator==(const PatternKey&) const = default;
};

struct PatternKeyHash {
  std::size_t operator()(const PatternKey& key) const {
    constexpr std::uint64_t kMul = 1000003;
    std::uint64_t h = key.pattern;
    h = h * kMul + key.foreground;
    h = h * kMul + key.background;
    h = h * kMul + key.scale;
    return static_cast<std::size_t>(h);
  }
};

// Key of a dashed stroke style: dash length in 1/100 widths, phase in
// sixteenths of the period, cap style.
struct DashStyleKey {
  std::uint32_t dash = 0;
  std::uint32_t phase = 0;
  std::uint32_t cap = 0;
  bool operator==(const DashStyleKey&) const = default;
};

struct DashStyleKeyHash {
  std::size_t operator()(const DashStyleKey& key) const {
    return static_cast<std::size_t>((std::uint64_t{key.dash} * 131 + key.phase) * 131 + key.cap);
  }
};

// One slot of the gradient-brush cache: the brush and what it was made for.
struct GradientSlot {
  std::shared_ptr<d2d::LinearGradientBrush> brush;
  std::array<float, 4> line{};    // start x, y, end x, y
  std::array<float, 8> colors{};  // from r, g, b, a x opacity; to likewise
  std::uint32_t stamp = 0;
};

// A band brush and the colour it was built for.
struct BandBrush {
  std::shared_ptr<d2d::LinearGradientBrush> brush;
  Color color{};
};

// A cached stroked point list and its geometry.
struct PathCacheEntry {
  std::uint64_t key = 0;
  std::vector<Point> points;
  std::shared_ptr<d2d::PathGeometry> geometry;
  std::uint64_t stamp = 0;
  bool segments = false;
};

// Where a kept shadow's rectangle lies: in the frame's untransformed DIPs
// (drawn without the transform, pixel for pixel) or in the local units of a
// transform it is drawn through.
enum class ShadowSpace : std::uint8_t { Device, Local };

// What a shadow bitmap is built for.
struct ShadowKey {
  Rect rect{};  // the snapped shadow rectangle
  float radius = 0;
  float blur = 0;
  float scale = 0;
  std::uint32_t color = 0;
  ShadowSpace space = ShadowSpace::Local;
  bool operator==(const ShadowKey& other) const {
    return rect.x == other.rect.x && rect.y == other.rect.y && rect.width == other.rect.width &&
           rect.height == other.rect.height && radius == other.radius && blur == other.blur &&
           scale == other.scale && color == other.color && space == other.space;
  }
};

// A kept shadow bitmap and where it is drawn.
struct ShadowBitmap {
  std::shared_ptr<d2d::Bitmap> bitmap;
  Rect destination{};
};

// Shadow bitmaps are kept in this many slots, each bitmap costing one, the
// least recently used replaced first; only bitmaps of at least
// kShadowKeptPixels pixels take a slot, smaller ones are made on every draw.
inline constexpr std::size_t kShadowSlots = 6;
inline constexpr std::size_t kShadowKeptPixels = 200000;

// The kept inner-glow bitmap and its key.
struct GlowCache {
  std::shared_ptr<d2d::Bitmap> bitmap;
  Rect rect{};
  float width = 0;
  std::uint32_t color = 0;
  float scale = 0;
  Rect destination{};
};

// A gradient brush of the accent strokes and the two colours it was built
// for (unused for the fixed spectrum and rainbow gradients).
struct AccentGradient {
  std::shared_ptr<d2d::LinearGradientBrush> brush;
  Color first{};
  Color second{};
};

struct Renderer::ShapeResources {
  AccentGradient accent;
  AccentGradient shimmer;
  AccentGradient spectrum;
  AccentGradient rainbow;
  ByteBoundedCache<ShadowKey, ShadowBitmap> shadows{kShadowSlots};
  GlowCache glow;
  std::shared_ptr<d2d::StrokeStyle> round_stroke;
  std::unordered_map<std::uint64_t, PathCacheEntry> paths;
  std::uint64_t path_points = 0;
  std::uint64_t path_stamp = 0;
  std::uint64_t path_builds = 0;
  std::array<GradientSlot, 16> gradients;
  std::uint32_t gradient_uses = 0;
  std::shared_ptr<d2d::BitmapBrush> dither_brush;
  BandBrush color_band;
  BandBrush spectrum_band;
  // Emptied whole when a new style is needed while it holds more than 64.
  std::unordered_map<DashStyleKey, std::shared_ptr<d2d::StrokeStyle>, DashStyleKeyHash> dash_styles;
  // Grows by one entry per distinct key; emptied only with the device.
  std::unordered_map<PatternKey, std::shared_ptr<d2d::BitmapBrush>, PatternKeyHash> pattern_brushes;
  std::shared_ptr<d2d::BitmapBrush> dot_grid_brush;
  std::uint32_t dot_grid_color = 0;
  std::int32_t dot_grid_spacing = 0;
};

// Whether pixel (x, y), both 0..7, of an 8 x 8 pattern cell takes the
// foreground. Patterns 6 and above are never lit.
bool PatternCellLit(std::uint32_t pattern, int x, int y);

// A packed 0xAARRGGBB colour as premultiplied B, G, R, A bytes in one 32-bit
// little-endian word: each channel (c * a + 127) / 255, alpha unchanged.
std::uint32_t PremultiplyPacked(std::uint32_t packed);

// A linear gradient brush over the stops (gamma 2.2) from start to end; null
// when the stops or the brush cannot be made.
std::shared_ptr<d2d::LinearGradientBrush> CreateGradientBrush(d2d::DeviceContext& context,
                                                             const d2d::GradientStop* stops, std::uint32_t count,
                                                             d2d::ExtendMode extend, d2d::Point2F start,
                                                             d2d::Point2F end);

// An 8-bit premultiplied BGRA bitmap (96 DPI) from rows of width words.
std::shared_ptr<d2d::Bitmap> CreatePremultipliedBitmap(d2d::DeviceContext& context, std::uint32_t width,
                                                       std::uint32_t height, const std::uint32_t* pixels);

}  // namespace vx::ui
