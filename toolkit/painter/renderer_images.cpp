// The painter's images: the image table (pixels, half floats, nested
// drawings), caller bitmaps through their cache and as tiles, images built
// into the program, image regions and sprites, on the Direct2D target and the
// recorder.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d2d/half_float.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/picture_resources.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Half-float images above this many pixels are refused (8 bytes each).
constexpr std::int64_t kMaxHalfFloatPixels = 536870912;
// The bitmap-view cache is cut back to kViewCacheKeep entries once it holds
// more than kViewCacheLimit.
constexpr std::size_t kViewCacheLimit = 512;
// Cutting well below the limit leaves room for 128 new entries, so the sort in DrawBitmap does not
// run again on the very next new bitmap.
constexpr std::size_t kViewCacheKeep = 384;
// 1.0 as a half float, used as full alpha.
constexpr std::uint16_t kHalfOne = 0x3C00;



// At 96 DPI one bitmap pixel equals one drawing unit, so source rectangles can be given in pixels.
// Without premultiplied alpha the fourth byte is ignored and the image is opaque.
d2d::BitmapProperties1 BgraProperties(bool premultiplied) {
  return {.pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM,
                          premultiplied ? d2d::AlphaMode::PREMULTIPLIED : d2d::AlphaMode::IGNORE},
          .dpiX = 96,
          .dpiY = 96};
}

// Expects rows of width * 4 bytes with no padding. Callers check that both sizes are at least 1,
// since a negative one would turn into a huge unsigned number here.
std::shared_ptr<d2d::Bitmap> CreateBgraBitmap(d2d::DeviceContext& context, std::int32_t width, std::int32_t height,
                                              const void* pixels, bool premultiplied) {
  std::shared_ptr<d2d::Bitmap> bitmap;
  const auto w = static_cast<std::uint32_t>(width);
  if (d2d::FAILED(context.CreateBitmap({w, static_cast<std::uint32_t>(height)}, pixels, w * 4,
                                       BgraProperties(premultiplied), &bitmap))) {
    return nullptr;
  }
  return bitmap;
}

}  // namespace

// Turns a source rectangle in pixels into texture fractions: x 50 and width 100 in a 200 pixel
// wide image give 0.25 to 0.75.
render::ImageSource TextureSource(const Rect* source, float width, float height, std::uint32_t texture,
                                  float opacity) {
  render::ImageSource out{.texture = texture, .opacity = opacity};
  // A missing or empty source, or an image of unknown size, leaves the region at its defaults and
  // avoids dividing by zero.
  if (source != nullptr && HasArea(*source) && width > 0 && height > 0) {
    out.left = source->x / width;
    out.top = source->y / height;
    out.right = (source->x + source->width) / width;
    out.bottom = (source->y + source->height) / height;
  }
  return out;
}

namespace {

// Automatic maps to linear here. DrawImageRegion chooses by scale itself; bitmap views and sprites
// take this answer.
d2d::InterpolationMode ToInterpolation(ImageInterpolation mode) {
  return mode == ImageInterpolation::Nearest ? d2d::InterpolationMode::NEAREST_NEIGHBOR
                                             : d2d::InterpolationMode::LINEAR;
}

// One whole-tile step moves the origin to at or before edge, less than one
// tile before it.
double AlignTileOrigin(double origin, double edge, double tile) {
  // With tiles of 10, origin 0 and edge 25 it moves two tiles forward to 20.
  if (origin <= edge) {
    // An origin already less than a tile before the edge is left alone, which spares it needless
    // rounding.
    if (origin + tile <= edge) origin += std::floor((edge - origin) / tile) * tile;
  } else {
    // With tiles of 10, origin 35 and edge 12, ceil(2.3) = 3 tiles are taken off, which gives 5.
    origin -= std::ceil((origin - edge) / tile) * tile;
  }
  return origin;
}

}  // namespace

// Hashes the pointer's value and not the characters, so a lookup costs the same for long and short
// texts.
std::size_t AddressHash::operator()(const char* address) const {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  return static_cast<std::size_t>(Fnv1a64(&value, sizeof value));
}

// Creates the resources on first use. Queries that must not create anything test
// picture_resources_ themselves.
Renderer::PictureResources& Renderer::Pictures() {
  if (!picture_resources_) picture_resources_ = std::make_shared<PictureResources>();
  return *picture_resources_;
}

// Drops what depends on the device. Cached views, documents and effects are made again when next
// needed; the images in the table are not, because their pixels are not kept.
void Renderer::ReleasePictureDeviceObjects() {
  if (!picture_resources_) return;
  PictureResources& p = *picture_resources_;
  // The record outlives its bitmap: the id stays known and its size can still be read, but
  // Direct2D draws of it do nothing.
  for (auto& [id, record] : p.images) record.bitmap.reset();
  p.views.clear();
  p.resource_images.clear();
  p.resource_bitmaps.clear();
  p.spectrograms.clear();
  p.icon_documents.clear();
  p.icon_sizes.clear();
  p.external_bitmaps.clear();
  p.effects = {};
}

bool Renderer::ImagesSuppressed() const { return (paint_suppression_ & kSuppressImage) != 0; }

// ---- The image table ----

ImageId Renderer::FileImage(std::shared_ptr<d2d::Bitmap> bitmap, std::int32_t width, std::int32_t height,
                            bool wide, bool premultiplied) {
  PictureResources& p = Pictures();
  // Ids are counted upwards and not given out again after DestroyImage, so an old id cannot come
  // to mean another image.
  const ImageId id = p.next_id++;
  p.images[id] = {.bitmap = std::move(bitmap),
                  .width = width,
                  .height = height,
                  .wide = wide,
                  .premultiplied = premultiplied,
                  .version = 1};
  return id;
}

// The GPU renderer takes the image when there is one; otherwise Direct2D makes a bitmap from the
// pixels. Bad arguments, no context and failed creation all return 0.
ImageId Renderer::CreateImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              ImageAlpha alpha) {
  const bool premultiplied = alpha == ImageAlpha::Premultiplied;
  if (pixels != nullptr && width >= 1 && height >= 1 && gpu_renderer_) {
    return CreateGpuImage(pixels, width, height, /*wide=*/false, premultiplied);
  }
  if (pixels == nullptr || width < 1 || height < 1 || !d2d_->context) return 0;
  auto bitmap = CreateBgraBitmap(*d2d_->context, width, height, pixels, premultiplied);
  if (!bitmap) return 0;
  return FileImage(std::move(bitmap), width, height, /*wide=*/false, premultiplied);
}

ImageId Renderer::CreateImageHalfFloat(const std::uint16_t* pixels, std::int32_t width, std::int32_t height) {
  if (pixels == nullptr || width < 1 || height < 1) return 0;
  // The product is formed in 64 bits because two 32-bit sizes can overflow. The limit itself is
  // refused too: 32768 by 16384 is exactly 536870912.
  if (std::int64_t{width} * height >= kMaxHalfFloatPixels) return 0;
  if (gpu_renderer_) {
    return CreateGpuImage(reinterpret_cast<const std::uint8_t*>(pixels), width, height, /*wide=*/true,
                          /*premultiplied=*/false);
  }
  if (!d2d_->context) return 0;
  const auto w = static_cast<std::uint32_t>(width);
  // Alpha is ignored, so half-float images are drawn opaque whatever their fourth channel holds.
  const d2d::BitmapProperties1 props{
      .pixelFormat = {d2d::DxgiFormat::R16G16B16A16_FLOAT, d2d::AlphaMode::IGNORE}, .dpiX = 96, .dpiY = 96};
  std::shared_ptr<d2d::Bitmap> bitmap;
  if (d2d::FAILED(d2d_->context->CreateBitmap({w, static_cast<std::uint32_t>(height)}, pixels, w * 8, props,
                                              &bitmap))) {
    return 0;
  }
  return FileImage(std::move(bitmap), width, height, /*wide=*/true, /*premultiplied=*/false);
}

// Widens three 16-bit channels to four half floats and hands them to CreateImageHalfFloat. The
// temporary buffer lives only until that call returns.
ImageId Renderer::CreateImageFromRgb16(const std::uint16_t* pixels, std::int32_t width, std::int32_t height) {
  if (pixels == nullptr || width < 1 || height < 1) return 0;
  const std::int64_t count = std::int64_t{width} * height;
  if (count >= kMaxHalfFloatPixels) return 0;
  std::vector<std::uint16_t> halves(static_cast<std::size_t>(count) * 4);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint16_t* in = pixels + i * 3;
    std::uint16_t* out = halves.data() + i * 4;
    // The factor maps the full 16-bit range onto 0 to 1: 65535 gives about 1.0 and 32768 about
    // 0.5.
    for (int c = 0; c < 3; ++c) out[c] = d2d::FloatToHalf(static_cast<float>(in[c]) * 1.5259022e-05f);
    out[3] = kHalfOne;
  }
  return CreateImageHalfFloat(halves.data(), width, height);
}

// Runs the callback with this same renderer pointed at a new bitmap, then files that bitmap as an
// image. It works inside a frame and outside one, and returns 0 while a clip is open.
ImageId Renderer::CreateImageFromDrawing(std::int32_t width, std::int32_t height,
                                         const std::function<void(Renderer&)>& draw) {
  if (!d2d_->context || clip_depth_ != 0 || width < 1 || height < 1) return 0;
  d2d::DeviceContext& context = *d2d_->context;
  // The target option is what allows the bitmap to be drawn into.
  const d2d::BitmapProperties1 props{
      .pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED},
      .dpiX = 96,
      .dpiY = 96,
      .bitmapOptions = d2d::BITMAP_OPTIONS_TARGET};
  std::shared_ptr<d2d::Bitmap> bitmap;
  if (d2d::FAILED(context.CreateBitmap({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)},
                                       nullptr, 0, props, &bitmap)) ||
      !bitmap) {
    return 0;
  }

  // Everything the nested drawing changes comes back when this goes out of
  // scope, also when the callback throws.
  struct Restore {
    Renderer& renderer;
    std::shared_ptr<d2d::Bitmap> target;
    // The two DPI values are placeholders until GetDpi fills them in below, before the target
    // changes.
    float dpi_x = 96, dpi_y = 96, dpi = 96, dpi_scale = 1;
    std::vector<Transform> transforms;
    std::vector<float> opacities;
    bool began = false;  // the drawing was opened here, outside a frame
    ~Restore() {
      d2d::DeviceContext& c = *renderer.d2d_->context;
      // A drawing opened here is closed here. Inside a frame the drawing must stay open, so the
      // nested commands are only flushed before the old target returns.
      if (began) {
        c.EndDraw();
      } else {
        c.Flush();
      }
      c.SetTarget(target);
      c.SetDpi(dpi_x, dpi_y);
      renderer.dpi_ = dpi;
      renderer.dpi_scale_ = dpi_scale;
      renderer.transforms_ = std::move(transforms);
      renderer.opacities_ = std::move(opacities);
      // Comes last, after the scale and the transform stack have been put back.
      renderer.ApplyTransform();
    }
  } restore{.renderer = *this,
             .target = context.GetTarget(),
             .dpi = dpi_,
             .dpi_scale = dpi_scale_,
             .transforms = transforms_,
             .opacities = opacities_};
  // Read before SetDpi, or the nested 96 would be restored in place of the frame's value.
  context.GetDpi(&restore.dpi_x, &restore.dpi_y);

  context.SetTarget(bitmap);
  // At 96 DPI and scale 1 the callback draws in pixels of the new bitmap, whatever the window's
  // scale is.
  context.SetDpi(96, 96);
  dpi_ = 96;
  dpi_scale_ = 1;
  // The callback starts from one default transform and full opacity, so nothing of the surrounding
  // drawing leaks into the image.
  transforms_.assign(1, Transform{});
  opacities_.assign(1, 1.0f);
  // Direct2D accepts drawing commands only between BeginDraw and EndDraw. The flag tells Restore
  // that it has to close what was opened here.
  if (!context.IsDrawing()) {
    context.BeginDraw();
    restore.began = true;
  }
  ApplyTransform();
  // A new bitmap's content is undefined; this makes it fully transparent.
  context.Clear(nullptr);
  if (draw) draw(*this);
  // Filed while the nested state is still in place; Restore runs afterwards. When the callback
  // throws, nothing is filed.
  return FileImage(std::move(bitmap), width, height, /*wide=*/false, /*premultiplied=*/true);
}

// Replaces the pixels of an existing image of the same size. An unknown id, a null pointer or
// another size leaves the image as it was.
void Renderer::UpdateImage(ImageId id, const std::uint8_t* pixels, std::int32_t width, std::int32_t height) {
  NoteUnrecordedDraw();
  if (!picture_resources_ || pixels == nullptr) return;
  auto it = picture_resources_->images.find(id);
  if (it == picture_resources_->images.end()) return;
  ImageRecord& record = it->second;
  // Half-float images hold 8 bytes per pixel; 4-byte rows would not fill them.
  if (record.wide || record.width != width || record.height != height) return;
  if (gpu_renderer_) {
    // The record's alpha mode stays, so the texture keeps its slot.
    ++record.version;
    // The texture is keyed by the record's address, so a record must not move while its image
    // lives. DestroyImage frees the texture by the same address.
    record.texture_index = UploadGpuImage(reinterpret_cast<std::uintptr_t>(&record), pixels, width, height,
                                          record.version, record.premultiplied);
    return;
  }
  // Empty after ReleasePictureDeviceObjects; the update is then dropped.
  if (!record.bitmap) return;
  record.bitmap->CopyFromMemory(nullptr, pixels, static_cast<std::uint32_t>(width) * 4);
}

// Unknown ids are ignored, so destroying an image twice does nothing the second time.
void Renderer::DestroyImage(ImageId id) {
  if (!picture_resources_) return;
  auto it = picture_resources_->images.find(id);
  if (it == picture_resources_->images.end()) return;
  // Has to come before the erase, since the record's address is the texture's key.
  if (gpu_renderer_) gpu_renderer_->DestroyImageTexture(reinterpret_cast<std::uintptr_t>(&it->second));
  picture_resources_->images.erase(it);
}

// A borrowed pointer, valid while the table holds the bitmap. Null stands for an unknown id as
// well as for a record without a Direct2D bitmap.
d2d::Bitmap* Renderer::ImageBitmap(ImageId id) const {
  if (!picture_resources_) return nullptr;
  auto it = picture_resources_->images.find(id);
  return it == picture_resources_->images.end() ? nullptr : it->second.bitmap.get();
}

// Read from the record and not from the bitmap, so it also works for images that exist only as GPU
// textures.
Size Renderer::ImagePixelSize(ImageId id) const {
  if (!picture_resources_) return {};
  auto it = picture_resources_->images.find(id);
  if (it == picture_resources_->images.end()) return {};
  return {static_cast<float>(it->second.width), static_cast<float>(it->second.height)};
}

// False also for an unknown id.
bool Renderer::ImageIsPremultiplied(ImageId id) const {
  if (!picture_resources_) return false;
  auto it = picture_resources_->images.find(id);
  return it != picture_resources_->images.end() && it->second.premultiplied;
}

// ---- Image regions and sprites ----

void Renderer::DrawImageRegion(ImageId id, const Rect& rect, const Rect* source, float opacity,
                               ImageInterpolation interpolation) {
  // Counted before the checks below, so a draw with an empty rectangle or an unknown image counts
  // as well.
  if (draw_counting_) ++counters_.images;
  if (!HasArea(rect)) return;
  const Size size = ImagePixelSize(id);
  if (gpu_renderer_) {
    const ImageRecord* record = nullptr;
    if (picture_resources_) {
      auto it = picture_resources_->images.find(id);
      if (it != picture_resources_->images.end()) record = &it->second;
    }
    // An image without a texture is counted as an unsupported command instead of being skipped
    // silently.
    if (record == nullptr || record->texture_index == render::kInvalidTextureIndex) {
      CountUnsupportedCommand();
      return;
    }
    if (!current_recorder_) return;
    const render::ImageSource from = TextureSource(source, size.width, size.height, record->texture_index, opacity);
    // Extended-range pixels go through the transformed draw, with no matrix, because that call
    // takes the range flag.
    if (record->wide) {
      current_recorder_->DrawImageTransformed(rect, from, nullptr, render::PrimitiveRecorder::ExtendedRange::Yes);
    } else {
      current_recorder_->DrawImageRegion(rect, from);
    }
    return;
  }
  d2d::Bitmap* bitmap = ImageBitmap(id);
  if (bitmap == nullptr || !d2d_->context) return;
  // On this path the image id is recorded as the texture number. It comes before the suppression
  // test, so suppressed images are still recorded.
  if (current_recorder_) {
    current_recorder_->DrawImageRegion(
        rect, TextureSource(source, size.width, size.height, static_cast<std::uint32_t>(id), opacity));
  }
  if (ImagesSuppressed()) return;
  const bool has_source = source != nullptr && HasArea(*source);
  const Rect from = has_source ? *source : Rect{0, 0, size.width, size.height};
  d2d::InterpolationMode mode = ToInterpolation(interpolation);
  if (interpolation == ImageInterpolation::Automatic) {
    // The stronger reduction decides: 200 by 100 drawn at 100 by 100 gives min(0.5, 1) = 0.5 and
    // so the cubic filter. From 0.95 upwards linear is used.
    const float scale = std::min(rect.width / from.width, rect.height / from.height);
    mode = scale < 0.95f ? d2d::InterpolationMode::HIGH_QUALITY_CUBIC : d2d::InterpolationMode::LINEAR;
  }
  const d2d::RectF destination = ToRectF(rect);
  const d2d::RectF source_rect = ToRectF(from);
  d2d_->context->DrawBitmap(bitmap, &destination, CurrentOpacity() * opacity, mode, &source_rect);
}

// Draws many parts of one image with a single lookup. A sprite batch is used when the device
// offers one; otherwise each sprite is a separate bitmap draw.
void Renderer::DrawSprites(ImageId id, const ImageSprite* sprites, std::size_t count,
                           ImageInterpolation interpolation) {
  NoteUnrecordedDraw();
  d2d::Bitmap* bitmap = ImageBitmap(id);
  if (bitmap == nullptr || !d2d_->context || sprites == nullptr || count == 0) return;
  d2d::DeviceContext& context = *d2d_->context;
  const float opacity = CurrentOpacity();
  if (d2d_->sprite_batch) {
    // One batch: every sprite with its source, its colour at the current
    // opacity and, when mirrored, a flip about its centre.
    d2d::SpriteBatch& batch = *d2d_->sprite_batch;
    // The batch object is shared between calls, so it is emptied before filling, and again after
    // the draw.
    batch.Clear();
    for (std::size_t i = 0; i < count; ++i) {
      const ImageSprite& s = sprites[i];
      if (!HasArea(s.destination)) continue;
      const d2d::RectF destination = ToRectF(s.destination);
      // Negative coordinates are raised to 0 because converting them to unsigned is undefined.
      // Fractions are cut off: 10.7 becomes 10.
      const d2d::RectU source{static_cast<std::uint32_t>(std::max(0.0f, s.source.x)),
                              static_cast<std::uint32_t>(std::max(0.0f, s.source.y)),
                              static_cast<std::uint32_t>(std::max(0.0f, s.source.x + s.source.width)),
                              static_cast<std::uint32_t>(std::max(0.0f, s.source.y + s.source.height))};
      const d2d::ColorF color{s.color.r, s.color.g, s.color.b, s.color.a * opacity};
      // Mirroring about the sprite's own centre keeps it in place: with a centre at 50, x 30 and x
      // 70 change places.
      const d2d::Point2F centre{s.destination.x + s.destination.width / 2, s.destination.y + s.destination.height / 2};
      const d2d::Matrix3x2F flip = d2d::Matrix3x2F::Scale(s.flip_horizontal ? -1.0f : 1.0f,
                                                          s.flip_vertical ? -1.0f : 1.0f, centre);
      batch.AddSprites(1, &destination, &source, &color, &flip);
    }
    // Clamping to the source rectangle stops linear filtering from mixing in pixels of the
    // neighbouring sprite on the same sheet.
    context.DrawSpriteBatch(&batch, bitmap,
                            interpolation == ImageInterpolation::Nearest ? d2d::BitmapInterpolationMode::NEAREST_NEIGHBOR
                                                                         : d2d::BitmapInterpolationMode::LINEAR,
                            d2d::SpriteOptions::CLAMP_TO_SOURCE_RECTANGLE);
    batch.Clear();
    return;
  }
  // The flip is multiplied in front of this transform, so it acts in the caller's coordinates. The
  // transform is put back after the loop.
  const d2d::Matrix3x2F base = context.GetTransform();
  for (std::size_t i = 0; i < count; ++i) {
    const ImageSprite& s = sprites[i];
    if (!HasArea(s.destination)) continue;
    const d2d::Point2F centre{s.destination.x + s.destination.width / 2, s.destination.y + s.destination.height / 2};
    context.SetTransform(d2d::Matrix3x2F::Scale(s.flip_horizontal ? -1.0f : 1.0f, s.flip_vertical ? -1.0f : 1.0f,
                                                centre) *
                         base);
    const d2d::RectF destination = ToRectF(s.destination);
    const d2d::RectF source = ToRectF(s.source);
    // This call takes an opacity but no tint, so of the sprite's colour only the alpha has an
    // effect here.
    context.DrawBitmap(bitmap, &destination, opacity * s.color.a, ToInterpolation(interpolation), &source);
  }
  context.SetTransform(base);
}

// ---- Caller bitmaps ----

std::size_t Renderer::BitmapViewCount() const { return picture_resources_ ? picture_resources_->views.size() : 0; }

// Looks without touching the entry's stamp, so asking does not keep a bitmap in the cache.
bool Renderer::HasBitmapView(std::uint64_t key) const {
  return picture_resources_ && picture_resources_->views.count(key) != 0;
}

// Counts attempts, both new bitmaps and copies into existing ones, whether or not they succeed.
std::uint64_t Renderer::BitmapViewUploads() const {
  return picture_resources_ ? picture_resources_->view_uploads : 0;
}

// The caller names its pixels by key and version. While both stay the same the cached copy is
// drawn and the pixels are not read again, so changed content needs a new version. Key 0 is
// refused.
void Renderer::DrawBitmap(const BitmapView& view, const Rect& rect) {
  if (view.pixels == nullptr || view.key == 0 || view.width < 1 || view.height < 1 || !HasArea(rect)) return;
  // The record names no picture.
  NoteUnrecordedDraw();
  // DrawBitmapTiled calls back here once per cell with the flag off, so counting happens per cell
  // and not for the whole area.
  if (view.tile) {
    DrawBitmapTiled(view, rect);
    return;
  }
  if (draw_counting_) ++counters_.images;
  if (gpu_renderer_) {
    // The upload takes place even when nothing is being recorded.
    const std::uint32_t index = UploadGpuImage(view.key, view.pixels, view.width, view.height, view.version,
                                               view.alpha == ImageAlpha::Premultiplied);
    if (current_recorder_ && index != render::kInvalidTextureIndex) {
      current_recorder_->DrawImageRegion(
          rect, TextureSource(&view.source, static_cast<float>(view.width), static_cast<float>(view.height), index,
                              view.opacity));
    }
    return;
  }
  if (current_recorder_) current_recorder_->DrawImage(rect, render::kNoTexture, view.opacity);
  if (!d2d_->context || ImagesSuppressed()) return;

  PictureResources& p = Pictures();
  // Inserts an empty entry for a new key; it is filled below or erased again when no bitmap can be
  // made.
  BitmapViewEntry& entry = p.views[view.key];
  const auto pitch = static_cast<std::uint32_t>(view.width) * 4;
  // With equal size and alpha mode the bitmap can be kept, and a new version only needs its pixels
  // copied.
  if (entry.bitmap && entry.width == view.width && entry.height == view.height && entry.alpha == view.alpha) {
    if (entry.version != view.version) {
      ++p.view_uploads;
      if (d2d::FAILED(entry.bitmap->CopyFromMemory(nullptr, view.pixels, pitch))) {
        // Dropping the bitmap sends the same call into the creation branch below, so a failed copy
        // is retried with a new bitmap at once.
        entry.bitmap.reset();
      } else {
        entry.version = view.version;
      }
    }
  }
  if (!entry.bitmap || entry.width != view.width || entry.height != view.height || entry.alpha != view.alpha) {
    entry.bitmap = CreateBgraBitmap(*d2d_->context, view.width, view.height, view.pixels,
                                    view.alpha == ImageAlpha::Premultiplied);
    ++p.view_uploads;
    if (!entry.bitmap) {
      // The entry reference is dead after the erase, so the function must leave here.
      p.views.erase(view.key);
      return;
    }
    entry.version = view.version;
    entry.width = view.width;
    entry.height = view.height;
    entry.alpha = view.alpha;
  }
  // Makes this the newest entry, so the trimming below cannot drop what was just drawn.
  entry.stamp = ++p.view_stamp;
  const d2d::RectF destination = ToRectF(rect);
  const d2d::RectF source =
      HasArea(view.source)
          ? ToRectF(view.source)
          : d2d::RectF{0, 0, static_cast<float>(view.width), static_cast<float>(view.height)};
  d2d_->context->DrawBitmap(entry.bitmap.get(), &destination, CurrentOpacity() * view.opacity,
                            ToInterpolation(view.interpolation), &source);

  // Trimmed after the draw, because erasing earlier could take away the bitmap in use.
  if (p.views.size() > kViewCacheLimit) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stamps;  // (stamp, key)
    stamps.reserve(p.views.size());
    for (const auto& [key, e] : p.views) stamps.emplace_back(e.stamp, key);
    std::sort(stamps.begin(), stamps.end());
    // The sorted list starts with the oldest stamps: 513 entries give 513 - 384 = 129 to drop from
    // its front.
    const std::size_t drop = stamps.size() - kViewCacheKeep;
    for (std::size_t i = 0; i < drop; ++i) p.views.erase(stamps[i].second);
  }
}

// Repeats the whole bitmap over the rectangle. Doubles are used throughout because floats lose
// whole units at large scroll positions.
void Renderer::DrawBitmapTiled(const BitmapView& view, const Rect& rect) {
  const double scale = std::max(1.0f, dpi_scale_);
  // One image pixel covers one device pixel: a 64 pixel wide image at scale 2 gives tiles 32 units
  // wide. Scales below 1 count as 1.
  const double tw = view.width / scale;
  const double th = view.height / scale;
  if (!(tw > 0) || !(th > 0)) return;
  // Starts at the last tile boundary at or before the rectangle, so the first cell covers the edge
  // and no cells are walked before it.
  const double ox = AlignTileOrigin(view.tile_origin.x, rect.x, tw);
  const double oy = AlignTileOrigin(view.tile_origin.y, rect.y, th);
  // An origin of minus infinity would never reach the far edge, and the walk would not end.
  if (!std::isfinite(ox) || !std::isfinite(oy)) return;
  const double right = double{rect.x} + rect.width;
  const double bottom = double{rect.y} + rect.height;
  // All cells share the caller's key and version, so one upload serves the whole pattern. The
  // cleared tile flag prevents endless recursion; the cleared source selects the full bitmap.
  BitmapView tile = view;
  tile.tile = false;
  tile.source = {};
  // Cuts the cells that stick out at the edges. Nothing may return between here and PopClip, or
  // the clip would stay open.
  PushClip(rect);
  // Each position is the origin plus a whole number of tiles, so the walk
  // ends even where adding one tile to a large coordinate would change nothing.
  for (std::int64_t row = 0;; ++row) {
    const double y = oy + static_cast<double>(row) * th;
    if (!(y < bottom)) break;
    for (std::int64_t column = 0;; ++column) {
      const double x = ox + static_cast<double>(column) * tw;
      if (!(x < right)) break;
      const Rect cell{static_cast<float>(x), static_cast<float>(y), static_cast<float>(tw), static_cast<float>(th)};
      // Drops a cell that lies outside the rectangle once its position is rounded to float.
      if (RectsOverlap(cell, rect)) DrawBitmap(tile, cell);
    }
  }
  PopClip();
}

// ---- Images built into the program ----

const DecodedImage* Renderer::ResourceImage(std::int32_t resource) {
  PictureResources& p = Pictures();
  // Decoded images are cached by resource number. Failures are not, so a missing resource is
  // looked up again on each call. The pointer belongs to the cache and ends with
  // ReleasePictureDeviceObjects.
  if (auto it = p.resource_images.find(resource); it != p.resource_images.end()) return &it->second;
  const win32::HMODULE module = win32::GetModuleHandleW(nullptr);
  // Integer resource names have only 16 bits, so the number is masked for the search; the cache
  // still uses the full number.
  const win32::HRSRC found = win32::FindResourceW(module, win32::MAKEINTRESOURCEW(resource & 0xFFFF),
                                                  win32::RT_RCDATA);
  if (found == nullptr) return nullptr;
  const win32::HGLOBAL loaded = win32::LoadResource(module, found);
  if (loaded == nullptr) return nullptr;
  // Resource memory belongs to the loaded module, so nothing is freed here.
  const void* bytes = win32::LockResource(loaded);
  const win32::DWORD size = win32::SizeofResource(module, found);
  if (bytes == nullptr || size == 0) return nullptr;
  DecodedImage decoded = DecodeImage(static_cast<const std::uint8_t*>(bytes), size);
  // Later code reads width * height * 4 bytes without further checks, so any other length is
  // refused. Widening to size_t first keeps the product from wrapping on 64-bit builds.
  if (decoded.width == 0 || decoded.height == 0 ||
      decoded.pixels.size() != std::size_t{decoded.width} * decoded.height * 4) {
    return nullptr;
  }
  return &(p.resource_images[resource] = std::move(decoded));
}

// Makes the Direct2D bitmap once from the decoded pixels. The caller borrows the pointer, which
// stays valid until the device objects are released; null results are not cached.
d2d::Bitmap* Renderer::ResourceBitmap(std::int32_t resource) {
  PictureResources& p = Pictures();
  if (auto it = p.resource_bitmaps.find(resource); it != p.resource_bitmaps.end()) return it->second.get();
  if (!d2d_->context) return nullptr;
  const DecodedImage* image = ResourceImage(resource);
  if (image == nullptr || image->pixels.empty()) return nullptr;
  auto bitmap = CreateBgraBitmap(*d2d_->context, static_cast<std::int32_t>(image->width),
                                 static_cast<std::int32_t>(image->height), image->pixels.data(),
                                 /*premultiplied=*/true);
  if (!bitmap) return nullptr;
  // Taken before the move below, which leaves the local pointer empty.
  d2d::Bitmap* raw = bitmap.get();
  p.resource_bitmaps[resource] = std::move(bitmap);
  return raw;
}

// The result is in pixels. Asking for the size creates and caches the bitmap when a context
// exists, so the first draw finds it ready.
Size Renderer::ImageSize(std::int32_t resource) {
  if (d2d_->context) {
    if (d2d::Bitmap* bitmap = ResourceBitmap(resource)) {
      const d2d::SizeU size = bitmap->GetPixelSize();
      return {static_cast<float>(size.width), static_cast<float>(size.height)};
    }
  }
  // Without a context, or when no bitmap could be made, the decoded size.
  const DecodedImage* image = ResourceImage(resource);
  if (image == nullptr || image->pixels.empty()) return {};
  return {static_cast<float>(image->width), static_cast<float>(image->height)};
}

// With a context the cached bitmap is drawn and a failure draws nothing. Without one, the decoded
// pixels go through DrawBitmap, which can pass them to the GPU renderer.
void Renderer::DrawImage(std::int32_t resource, const Rect& rect, float opacity) {
  // The record names no picture.
  NoteUnrecordedDraw();
  if (d2d_->context) {
    d2d::Bitmap* bitmap = ResourceBitmap(resource);
    if (bitmap == nullptr) return;
    // Counted only once a bitmap is known to exist. The other path leaves counting to DrawBitmap.
    if (draw_counting_) ++counters_.images;
    if (current_recorder_) current_recorder_->DrawImage(rect, render::kNoTexture, opacity);
    if (ImagesSuppressed()) return;
    const d2d::RectF destination = ToRectF(rect);
    d2d_->context->DrawBitmap(bitmap, &destination, CurrentOpacity() * opacity,
                              d2d::InterpolationMode::HIGH_QUALITY_CUBIC, nullptr);
    return;
  }
  const DecodedImage* image = ResourceImage(resource);
  if (image == nullptr || image->pixels.empty()) return;
  // The address of the cached pixels serves as the key. They do not change after decoding, so a
  // fixed version lets repeated draws share one upload.
  DrawBitmap({.pixels = image->pixels.data(),
              .width = static_cast<std::int32_t>(image->width),
              .height = static_cast<std::int32_t>(image->height),
              .version = 1,
              .key = reinterpret_cast<std::uintptr_t>(image->pixels.data()),
              .opacity = opacity,
              .alpha = ImageAlpha::Premultiplied},
             rect);
}

}  // namespace vx::ui
