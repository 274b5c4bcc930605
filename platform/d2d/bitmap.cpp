// Bitmaps: creation over pixel stores, copies between memory, bitmaps and
// targets, mapping for reading, and the Cairo surfaces drawing reads from.
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d2d/fault.h"
#include "platform/d2d/internal.h"

namespace d2d {

// Bitmaps here are views over a shared pixel store: the 8-bit BGRA ones also carry a Cairo surface
// that points straight into the store's bytes, while half-float ones have no surface. Direct
// writes to the store are therefore bracketed by a surface flush before and a dirty mark after, so
// that Cairo and the raw bytes agree. Copies check their rectangles before touching memory and
// move rows by stride. Drawing code asks for a source surface and gets either a new reference to
// the shared one or a freshly converted copy. Reading back goes through a map and unmap pair
// tracked by a flag.
Image::~Image() = default;
Brush::~Brush() = default;

Bitmap::Impl::~Impl() {
  // The destructor body runs before the members are destroyed, so the surface goes while the store
  // holding its pixels is still alive.
  if (surface != nullptr) cairo_surface_destroy(surface);
}

Bitmap::Bitmap(std::unique_ptr<Impl> impl) : Image(Kind::kBitmap), impl_(std::move(impl)) {}
Bitmap::~Bitmap() = default;

SizeU Bitmap::GetPixelSize() const { return impl_->size; }
SizeF Bitmap::GetSize() const {
  // Pixels become DIPs at 96 per inch: 200 pixels at 192 DPI give 100 DIPs.
  return {impl_->size.width * 96.0f / impl_->dpi_x, impl_->size.height * 96.0f / impl_->dpi_y};
}
PixelFormat Bitmap::GetPixelFormat() const { return impl_->format; }
void Bitmap::GetDpi(float* dpi_x, float* dpi_y) const {
  if (dpi_x) *dpi_x = impl_->dpi_x;
  if (dpi_y) *dpi_y = impl_->dpi_y;
}
std::uint32_t Bitmap::GetOptions() const { return impl_->options; }

// Shares the store instead of copying it. The surface keeps a raw pointer to the store's bytes, so
// the vector must not be resized while the bitmap lives. A null result means Cairo refused the
// surface.
std::shared_ptr<Bitmap> MakeBitmap(std::shared_ptr<PixelStore> store, const BitmapProperties1& props) {
  auto impl = std::make_unique<Bitmap::Impl>();
  impl->size = {store->width, store->height};
  impl->format = props.pixelFormat;
  impl->dpi_x = props.dpiX;
  impl->dpi_y = props.dpiY;
  impl->options = props.bitmapOptions;
  if (props.pixelFormat.format == DxgiFormat::B8G8R8A8_UNORM) {
    // Alpha-ignored pixels are Cairo's RGB24: drawn as opaque whatever the top byte holds.
    const cairo_format_t format =
        props.pixelFormat.alphaMode == AlphaMode::IGNORE ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    impl->surface = cairo_image_surface_create_for_data(store->bytes.data(), format, static_cast<int>(store->width),
                                                        static_cast<int>(store->height),
                                                        static_cast<int>(store->stride));
    if (cairo_surface_status(impl->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  }
  impl->store = std::move(store);
  return std::make_shared<Bitmap>(std::move(impl));
}

namespace {

// Right and bottom are exclusive, so they may equal the bitmap's size; empty and reversed
// rectangles are rejected.
bool InsideBitmap(const Bitmap::Impl& b, const RectU& r) {
  return r.left < r.right && r.top < r.bottom && r.right <= b.size.width && r.bottom <= b.size.height;
}

void FlushSurface(Bitmap::Impl& b) {
  if (b.surface != nullptr) cairo_surface_flush(b.surface);
}

void MarkDirty(Bitmap::Impl& b) {
  if (b.surface != nullptr) cairo_surface_mark_dirty(b.surface);
}

}  // namespace

HRESULT Bitmap::CopyFromMemory(const RectU* dst_rect, const void* src, std::uint32_t pitch) {
  Impl& b = *impl_;
  if (src == nullptr) return E_INVALIDARG;
  const RectU r = dst_rect ? *dst_rect : RectU{0, 0, b.size.width, b.size.height};
  if (!InsideBitmap(b, r)) return E_INVALIDARG;
  const std::size_t row = std::size_t{r.right - r.left} * b.bytes_per_pixel();
  if (pitch < row) return E_INVALIDARG;
  FlushSurface(b);
  const auto* in = static_cast<const std::uint8_t*>(src);
  for (std::uint32_t y = r.top; y < r.bottom; ++y) {
    std::memcpy(b.store->bytes.data() + std::size_t{y} * b.store->stride + std::size_t{r.left} * b.bytes_per_pixel(),
                in + std::size_t{y - r.top} * pitch, row);
  }
  MarkDirty(b);
  return S_OK;
}

HRESULT Bitmap::CopyFromBitmap(const Point2U* dest_point, Bitmap* source, const RectU* src_rect) {
  if (source == nullptr) return E_INVALIDARG;
  Impl& d = *impl_;
  Impl& s = source->impl();
  if (s.format.format != d.format.format) return E_INVALIDARG;
  const RectU r = src_rect ? *src_rect : RectU{0, 0, s.size.width, s.size.height};
  if (!InsideBitmap(s, r)) return E_INVALIDARG;
  const Point2U at = dest_point ? *dest_point : Point2U{0, 0};
  const RectU dr{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
  // The first two comparisons catch 32-bit wrap-around: at.x = 4294967290 with a width of 10 gives
  // right = 6 - 2 = 4, which would otherwise look small enough to fit.
  if (dr.right < at.x || dr.bottom < at.y || !InsideBitmap(d, dr)) return E_INVALIDARG;
  FlushSurface(s);
  FlushSurface(d);
  const std::uint32_t bpp = d.bytes_per_pixel();
  const std::size_t row = std::size_t{r.right - r.left} * bpp;
  // The fourth byte of an alpha-ignored source may hold anything. A destination that uses alpha
  // would show it as transparency, so it becomes 255 on the way.
  const bool force_opaque = bpp == 4 && s.format.alphaMode == AlphaMode::IGNORE &&
                            d.format.alphaMode != AlphaMode::IGNORE;
  // Going through a temporary buffer keeps the result right when source and destination are the
  // same bitmap or share a store and the rectangles overlap.
  std::vector<std::uint8_t> temp;
  try {
    temp.resize(row * (r.bottom - r.top));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (std::uint32_t y = r.top; y < r.bottom; ++y) {
    std::memcpy(temp.data() + (y - r.top) * row,
                s.store->bytes.data() + std::size_t{y} * s.store->stride + std::size_t{r.left} * bpp, row);
  }
  if (force_opaque) {
    for (std::size_t i = 3; i < temp.size(); i += 4) temp[i] = 255;
  }
  for (std::uint32_t y = 0; y < r.bottom - r.top; ++y) {
    std::memcpy(d.store->bytes.data() + std::size_t{at.y + y} * d.store->stride + std::size_t{at.x} * bpp,
                temp.data() + y * row, row);
  }
  MarkDirty(d);
  return S_OK;
}

HRESULT Bitmap::CopyFromRenderTarget(const Point2U* dest_point, DeviceContext* context, const RectU* src_rect) {
  if (context == nullptr) return E_INVALIDARG;
  std::shared_ptr<Bitmap> target = context->GetTarget();
  if (!target) return D2DERR_INVALID_TARGET;
  return CopyFromBitmap(dest_point, target.get(), src_rect);
}

// Hands out a pointer into the store itself, not a copy, and allows one mapping at a time. Callers
// step rows by the returned pitch, which can exceed the width in bytes.
HRESULT Bitmap::Map(std::uint32_t options, MappedRect* mapped) {
  Impl& b = *impl_;
  if (mapped == nullptr || (options & MAP_OPTIONS_READ) == 0) return E_INVALIDARG;
  if ((b.options & BITMAP_OPTIONS_CPU_READ) == 0) return E_INVALIDARG;
  if (b.mapped) return D2DERR_WRONG_STATE;
  FlushSurface(b);
  if (b.format.format == DxgiFormat::B8G8R8A8_UNORM && b.format.alphaMode == AlphaMode::IGNORE) {
    // The top byte of alpha-ignored pixels is undefined while drawing; it reads as opaque.
    for (std::uint32_t y = 0; y < b.size.height; ++y) {
      std::uint8_t* row = b.store->bytes.data() + std::size_t{y} * b.store->stride;
      for (std::uint32_t x = 0; x < b.size.width; ++x) row[x * 4 + 3] = 255;
    }
  }
  b.mapped = true;
  mapped->pitch = b.store->stride;
  mapped->bits = b.store->bytes.data();
  return S_OK;
}

HRESULT Bitmap::Unmap() {
  if (!impl_->mapped) return D2DERR_WRONG_STATE;
  impl_->mapped = false;
  return S_OK;
}

// The caller owns one reference in either case and must destroy it. An error surface can come
// back, so the status needs checking before its pixels are used.
cairo_surface_t* SourceSurfaceOf(Bitmap& bitmap) {
  Bitmap::Impl& b = bitmap.impl();
  if (b.surface != nullptr) {
    cairo_surface_flush(b.surface);
    return cairo_surface_reference(b.surface);
  }
  // Half-float pixels: converted to premultiplied 8-bit, clamped.
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(b.size.width),
                                                    static_cast<int>(b.size.height));
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) return out;
  cairo_surface_flush(out);
  std::uint8_t* dst = cairo_image_surface_get_data(out);
  const int dst_stride = cairo_image_surface_get_stride(out);
  const bool opaque = b.format.alphaMode == AlphaMode::IGNORE;
  auto to_byte = [](float v, float max) {
    // The negated test also sends NaN to 0. Colours are capped at alpha because premultiplied
    // values may not exceed it: alpha 0.5 with red 0.8 stores 128 for both.
    if (!(v > 0)) return std::uint8_t{0};
    if (v > max) v = max;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
  };
  for (std::uint32_t y = 0; y < b.size.height; ++y) {
    const std::uint8_t* row = b.store->bytes.data() + std::size_t{y} * b.store->stride;
    std::uint8_t* o = dst + static_cast<std::size_t>(y) * dst_stride;
    for (std::uint32_t x = 0; x < b.size.width; ++x) {
      std::uint16_t h[4];
      std::memcpy(h, row + x * 8, 8);
      float a = opaque ? 1.0f : HalfToFloat(h[3]);
      if (!(a > 0)) a = 0;
      if (a > 1) a = 1;
      o[x * 4 + 0] = to_byte(HalfToFloat(h[2]), a);
      o[x * 4 + 1] = to_byte(HalfToFloat(h[1]), a);
      o[x * 4 + 2] = to_byte(HalfToFloat(h[0]), a);
      o[x * 4 + 3] = to_byte(a, 1);
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace d2d
