// The painter's picture vocabulary: image ids, caller-owned bitmap views,
// sprites of an image and the records of waveform columns and peaks.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

// Names an image made by one painter; 0 is no image. Ids are never reused.
using ImageId = std::int32_t;

// How the alpha channel of 32-bit BGRA pixels is read.
enum class ImageAlpha : std::int32_t { Opaque = 0, Premultiplied = 1 };

// How image pixels are sampled. Automatic picks high-quality cubic when the
// image is drawn below 95 % of its size, else linear.
enum class ImageInterpolation : std::int32_t { Linear = 0, Nearest = 1, Automatic = 2 };

// How an external texture is turned about its rectangle's centre.
enum class TextureOrientation : std::uint8_t {
  None = 0,
  QuarterClockwise = 1,
  HalfTurn = 2,
  QuarterAnticlockwise = 3,
};

// A caller-owned buffer of 4-byte pixels (B, G, R, A in memory, row pitch
// width * 4, top row first) and how to draw it. Buffers drawn under the same
// key share one device bitmap; a new version uploads the pixels again.
struct BitmapView {
  const std::uint8_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t version = 0;
  std::uint64_t key = 0;  // never 0
  Rect source{};          // pixels; used when its width and height are above 0
  float opacity = 1;
  ImageAlpha alpha = ImageAlpha::Premultiplied;
  ImageInterpolation interpolation = ImageInterpolation::Linear;  // Nearest or anything else (linear)
  bool tile = false;        // repeat the bitmap over the destination instead of stretching it
  Point tile_origin{};      // DIPs: where one tile's top-left corner lies
};

// One sprite of DrawSprites: a source rectangle of the image in pixels, a
// destination in DIPs, a colour multiplied in (its alpha scales the
// opacity) and mirroring about the destination's centre.
struct ImageSprite {
  Rect source{};
  Rect destination{};
  Color color{1, 1, 1, 1};
  bool flip_horizontal = false;
  bool flip_vertical = false;
};

// The amplitude range of one block of samples.
struct WaveformPeak {
  float min = 0;  // -1..0 when used
  float max = 0;  // 0..1
  float rms = 0;  // 0..1
};

// One prepared column of a peak waveform.
struct WaveformColumn {
  float x = 0;      // left edge, DIPs
  float width = 0;  // DIPs
  float min = 0;
  float max = 0;
  float rms = 0;
};

// The bars of one column: the peak range (outer) and the RMS band (inner).
struct WaveformBars {
  Rect outer{};
  Rect inner{};
  bool has_outer = false;
  bool has_inner = false;
};

// Whether a column's bars are widened by one device pixel to close the seams
// between neighbouring rectangle fills.
enum class BarWidening { Off, On };

}  // namespace vx::ui
