// Internal state of the drawing layer's objects and the helpers its sources
// share: Cairo surfaces over bitmaps, transform conversion, the float image
// that effects compute on, and arc flattening into cubic Béziers.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/d2d/half_float.h"
#include "platform/d2d/dxgi.h"

namespace d2d {

struct Bitmap::Impl {
  SizeU size;
  PixelFormat format;
  float dpi_x = 96;
  float dpi_y = 96;
  std::uint32_t options = BITMAP_OPTIONS_NONE;
  std::shared_ptr<PixelStore> store;        // shared with a swap-chain surface for back buffers
  cairo_surface_t* surface = nullptr;       // over store, for B8G8R8A8 bitmaps only
  bool mapped = false;

  ~Impl();
  std::uint32_t bytes_per_pixel() const { return format.format == DxgiFormat::R16G16B16A16_FLOAT ? 8 : 4; }
};

// Makes a bitmap over `store` (allocated by the caller at the right size).
std::shared_ptr<Bitmap> MakeBitmap(std::shared_ptr<PixelStore> store, const BitmapProperties1& props);

// A premultiplied RGBA float image in image space (1 unit = 1 pixel of the
// source bitmaps); (x0, y0) is the image-space position of its first pixel.
struct FloatImage {
  int x0 = 0;
  int y0 = 0;
  int width = 0;
  int height = 0;
  std::vector<float> rgba;

  float* at(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const float* at(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

// The largest effect output computed (16 M pixels, 256 MiB of floats); larger
// outputs draw nothing.
inline constexpr double kMaxEffectPixels = 1 << 24;

// The pixels of a bitmap as floats (alpha-ignored bitmaps read as opaque).
FloatImage BitmapToFloat(const Bitmap& bitmap);
// Computes an effect's output; an effect with a missing input gives an empty image.
FloatImage RenderEffect(const Effect& effect);
// A premultiplied ARGB32 surface from a float image (clamped to 0..1, colour <= alpha).
cairo_surface_t* FloatToSurface(const FloatImage& image);

// A Cairo surface to read a bitmap's pixels from, with a reference the caller
// releases: the bitmap's own surface, or a converted copy for float bitmaps.
cairo_surface_t* SourceSurfaceOf(Bitmap& bitmap);

struct DeviceContext::Impl {
  std::shared_ptr<Bitmap> target;
  cairo_t* cr = nullptr;
  float dpi_x = 96;
  float dpi_y = 96;
  UnitMode unit_mode = UnitMode::DIPS;
  Matrix3x2F transform;
  AntialiasMode antialias = AntialiasMode::PER_PRIMITIVE;
  TextAntialiasMode text_antialias = TextAntialiasMode::DEFAULT;
  bool drawing = false;
  HRESULT first_error = S_OK;
  enum class PushKind { kClip, kLayer };
  struct Push {
    PushKind kind;
    float opacity;
  };
  std::vector<Push> pushes;

  ~Impl();
  void Fail(HRESULT hr) {
    if (SUCCEEDED(first_error)) first_error = hr;
  }
  // Pixels per DIP on each axis under the unit mode.
  float ScaleX() const { return unit_mode == UnitMode::DIPS ? dpi_x / 96.0f : 1.0f; }
  float ScaleY() const { return unit_mode == UnitMode::DIPS ? dpi_y / 96.0f : 1.0f; }
  // transform, then DIPs to pixels.
  Matrix3x2F DeviceMatrix() const;
};

cairo_matrix_t ToCairo(const Matrix3x2F& m);
bool IsFinite(const Matrix3x2F& m);

// Appends an elliptical arc from `from` as cubic Béziers (three points each)
// to `out`; a degenerate arc becomes a line (one cubic with straight handles).
void AppendArcAsCubics(Point2F from, const ArcSegment& arc, std::vector<Point2F>* out);

// Builds a figure list into the current Cairo path (user space).
void AppendPath(cairo_t* cr, const PathGeometry& path, bool filled_only);

// Draws an SVG document in the current user space of `cr`.
void RenderSvgDocument(cairo_t* cr, const SvgDocument& document);

// sRGB transfer functions on one channel.
float SrgbToLinear(float c);
float LinearToSrgb(float c);

// Decodes and encodes IEEE half floats.


}  // namespace d2d
