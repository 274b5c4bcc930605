// Textures of the shared Direct3D 11 device: half-float textures as images
// (Direct2D), and B8G8R8A8 textures drawn whole or in part, turned about their
// rectangle's centre, through bitmaps over the texture's memory on Direct2D
// or through textures the GPU renderer opens from shared handles.
#include <memory>

#include "platform/d2d/dxgi.h"
#include "platform/d3d12/d3d11.h"
#include "platform/win32/sync.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/picture_resources.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Compares the texture's real description with what the caller claims. Width and height must be
// positive, because a negative value would turn into a huge unsigned one.
bool SizeMatches(d3d11::Texture2D& texture, d2d::DxgiFormat format, std::int32_t width, std::int32_t height) {
  d3d11::Texture2DDesc desc;
  texture.GetDesc(&desc);
  return desc.format == format && desc.width == static_cast<std::uint32_t>(width) &&
         desc.height == static_cast<std::uint32_t>(height);
}

// The bitmap shares the texture's memory and copies nothing, so later changes to the texture show
// in later draws. The texture must belong to the device behind the context. Alpha is ignored: the
// picture draws opaque.
std::shared_ptr<d2d::Bitmap> BitmapOverTexture(d2d::DeviceContext& context, d3d11::Texture2D& texture,
                                               d2d::DxgiFormat format) {
  std::shared_ptr<d2d::DxgiSurface> surface;
  if (d2d::FAILED(texture.QueryDxgiSurface(&surface)) || !surface) return nullptr;
  std::shared_ptr<d2d::Bitmap> bitmap;
  const d2d::BitmapProperties1 props{.pixelFormat = {format, d2d::AlphaMode::IGNORE}, .dpiX = 96, .dpiY = 96};
  if (d2d::FAILED(context.CreateBitmapFromDxgiSurface(surface.get(), props, &bitmap))) return nullptr;
  return bitmap;
}

// The rectangle drawn for an orientation and the turn about rect's centre
// that puts it in place (identity for none).
struct Oriented {
  Rect rect;
  Transform turn;
  bool turned = false;
};

// For quarter turns the drawn rectangle has its sides swapped about the same centre, so that after
// the turn it covers rect exactly. For rect (0, 0, 200, 100) the centre is (100, 50) and the drawn
// rectangle is (50, -50, 100, 200). The clockwise turn has dx = 150 and dy = -50 and takes its top
// left corner (50, -50) to (200, 0), the top right of rect.
Oriented Orient(const Rect& rect, TextureOrientation orientation) {
  float cos = 1;
  float sin = 0;
  Rect drawn = rect;
  const float cx = rect.x + rect.width / 2;
  const float cy = rect.y + rect.height / 2;
  switch (orientation) {
    case TextureOrientation::QuarterClockwise: sin = 1; cos = 0; break;
    case TextureOrientation::HalfTurn: cos = -1; break;
    case TextureOrientation::QuarterAnticlockwise: sin = -1; cos = 0; break;
    // An unturned picture skips the transform push and pop in both drawing paths.
    default: return {.rect = rect, .turn = {}, .turned = false};
  }
  // A half turn keeps the sides as they are, so rect itself is drawn.
  if (sin != 0) drawn = {cx - rect.height / 2, cy - rect.width / 2, rect.height, rect.width};
  // Rotation about (cx, cy) in the row-vector convention.
  const Transform turn{.m11 = cos,
                       .m12 = sin,
                       .m21 = -sin,
                       .m22 = cos,
                       .dx = cx - (cx * cos - cy * sin),
                       .dy = cy - (cx * sin + cy * cos)};
  return {.rect = drawn, .turn = turn, .turned = true};
}

// Opened external textures are let go once more than this many are held...
constexpr std::size_t kGpuExternalTextureLimit = 12;
// ...and they were last drawn this many presents ago or more.
constexpr std::uint64_t kGpuExternalTextureIdlePresents = 240;

}  // namespace

// Returns 0 when there is no Direct2D context, or when the format or size differs from what was
// asked. The image refers to the texture's memory and is no snapshot of it.
ImageId Renderer::CreateImageFromTexture(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height) {
  if (!d2d_->context || texture == nullptr || width < 1 || height < 1) return 0;
  if (!SizeMatches(*texture, d2d::DxgiFormat::R16G16B16A16_FLOAT, width, height)) return 0;
  auto bitmap = BitmapOverTexture(*d2d_->context, *texture, d2d::DxgiFormat::R16G16B16A16_FLOAT);
  if (!bitmap) return 0;
  return FileImage(std::move(bitmap), width, height, /*wide=*/true, /*premultiplied=*/false);
}

void Renderer::DrawExternalTexture(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                   const Rect& rect, float opacity, TextureOrientation orientation) {
  DrawExternalTextureOn(texture, width, height, rect, nullptr, opacity, orientation);
}

void Renderer::DrawExternalTextureRegion(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                         const Rect& rect, const Rect& source, float opacity,
                                         TextureOrientation orientation) {
  DrawExternalTextureOn(texture, width, height, rect, &source, opacity, orientation);
}

// Common path of the whole and the partial draw; a null source means the whole texture. With a GPU
// renderer the draw goes to DrawExternalTextureOnGpu and its failures are counted here, otherwise
// a bitmap over the texture is drawn with Direct2D.
void Renderer::DrawExternalTextureOn(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                     const Rect& rect, const Rect* source, float opacity,
                                     TextureOrientation orientation) {
  if (texture == nullptr || width < 1 || height < 1 || !(rect.width > 0) || !(rect.height > 0)) return;
  ++external_draws_;
  // The texture's pixels change without the painter seeing it.
  NoteUnrecordedDraw();
  if (gpu_renderer_) {
    if (!DrawExternalTextureOnGpu(texture, width, height, rect, source, opacity, orientation)) ++external_failures_;
    return;
  }
  if (!d2d_->context) {
    ++external_failures_;
    return;
  }
  d2d::DeviceContext& context = *d2d_->context;
  d3d11::Texture2DDesc desc;
  texture->GetDesc(&desc);
  if (desc.format != d2d::DxgiFormat::B8G8R8A8_UNORM) return;

  PictureResources& p = Pictures();
  // The subscript inserts an empty entry for a new texture, which is why a failed open below has
  // to erase it again.
  ExternalBitmap& entry = p.external_bitmaps[texture];
  // The key is an address, which another texture can take over after the first is freed. Comparing
  // the backing store catches that and wraps the new memory.
  if (!entry.bitmap || entry.store != texture->store().get()) {
    entry.bitmap = BitmapOverTexture(context, *texture, d2d::DxgiFormat::B8G8R8A8_UNORM);
    entry.store = texture->store().get();
    if (!entry.bitmap) {
      p.external_bitmaps.erase(texture);
      return;
    }
  }
  if (current_recorder_) current_recorder_->DrawImage(rect, render::kNoTexture, opacity);

  const Oriented oriented = Orient(rect, orientation);
  // Clip before transform: rect is in the caller's coordinates, and the clip must not turn with
  // the picture. It confines a partial draw to rect. The pops below run in the reverse order.
  if (source != nullptr) PushClip(rect);
  if (oriented.turned) PushTransform(oriented.turn);
  const d2d::RectF destination{oriented.rect.x, oriented.rect.y, oriented.rect.x + oriented.rect.width,
                               oriented.rect.y + oriented.rect.height};
  const d2d::RectF from = source != nullptr
                              ? d2d::RectF{source->x, source->y, source->x + source->width, source->y + source->height}
                              : d2d::RectF{0, 0, static_cast<float>(width), static_cast<float>(height)};
  context.DrawBitmap(entry.bitmap.get(), &destination, CurrentOpacity() * opacity,
                     d2d::InterpolationMode::HIGH_QUALITY_CUBIC, &from);
  if (oriented.turned) PopTransform();
  if (source != nullptr) PopClip();
}

// Opens the texture in the GPU renderer if needed, makes the renderer wait for the device's work,
// and records the image. False means that nothing was recorded. The texture is opened once and
// then found by its address, so the checks before the open decide whether the cached entry still
// describes the same memory.
bool Renderer::DrawExternalTextureOnGpu(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                        const Rect& rect, const Rect* source, float opacity,
                                        TextureOrientation orientation) {
  // The renderer's queue waits for the device's last signalled value before
  // it reads the texture: no fence, no draw.
  win32::HANDLE fence = GraphicsDevice::DeviceFenceHandle();
  const std::uint64_t fence_value = GraphicsDevice::DeviceFenceValue();
  if (fence == nullptr || fence_value == 0) return false;

  render::GpuUiRenderer& gpu = *gpu_renderer_;
  const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture));
  const SharedTextureEntry shared = GraphicsDevice::LookupSharedTexture(key);
  PictureResources& p = Pictures();
  auto& cache = p.gpu_external_textures;
  GpuExternalTexture& entry = cache[key];

  // A new registration, or another texture at this address, is not what the
  // renderer opened.
  const bool registered_again = shared.sequence != 0 && entry.sequence != shared.sequence;
  const bool other_memory = entry.store && entry.store != texture->store();
  // Release and reset go together: the renderer must forget the key before the import below uses
  // it again.
  if (entry.texture_index != render::kInvalidTextureIndex && (registered_again || other_memory)) {
    gpu.ReleaseTexture(key);
    entry = GpuExternalTexture{};
  }

  if (entry.texture_index == render::kInvalidTextureIndex) {
    std::uint32_t index = render::kInvalidTextureIndex;
    if (shared.handle == nullptr) {
      // Not registered: share the texture by a handle of our own, closed once
      // the renderer has opened it.
      win32::HANDLE handle = nullptr;
      if (SizeMatches(*texture, d2d::DxgiFormat::B8G8R8A8_UNORM, width, height) &&
          d2d::SUCCEEDED(texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &handle)) &&
          handle != nullptr) {
        index = gpu.ImportSharedTexture(key, handle, width, height);
      }
      // Closed whether or not the import worked. The renderer's opened texture does not depend on
      // this handle staying open.
      if (handle != nullptr) win32::CloseHandle(handle);
      entry.store = texture->store();
    } else if (shared.usable && shared.width == static_cast<std::uint32_t>(width) &&
               shared.height == static_cast<std::uint32_t>(height)) {
      // The registry keeps its handle.
      index = gpu.ImportSharedTexture(key, shared.handle, width, height);
      entry.sequence = shared.sequence;
    }
    // Covers a failed import as well as a registration that is unusable or of another size.
    // Erasing the empty entry lets the next draw try afresh.
    if (index == render::kInvalidTextureIndex) {
      cache.erase(key);
      return false;
    }
    entry.texture_index = index;
    entry.width = width;
    entry.height = height;
  } else if (entry.width != width || entry.height != height) {
    gpu.ReleaseTexture(key);
    cache.erase(key);
    return false;
  }

  // Queued before the image is recorded, so the GPU reads the texture only after the other device
  // has finished writing it.
  if (!gpu.WaitExternalFence(fence, fence_value)) return false;
  // Set before pruning, so the entry in use has an age of 0 and cannot be released by this very
  // call.
  entry.last_use = gpu.SurfaceFrameCount();
  // Copied out so that nothing after the pruning has to reach into the cache.
  const std::uint32_t index = entry.texture_index;
  PruneGpuTextures();

  // Without a recorder there is nothing to draw into, but the texture was opened in good order, so
  // this is no failure.
  if (current_recorder_ == nullptr) return true;
  const Oriented oriented = Orient(rect, orientation);
  if (source != nullptr) PushClip(rect);
  if (oriented.turned) PushTransform(oriented.turn);
  current_recorder_->DrawImageRegion(
      oriented.rect, TextureSource(source, static_cast<float>(width), static_cast<float>(height), index, opacity));
  if (oriented.turned) PopTransform();
  if (source != nullptr) PopClip();
  return true;
}

// Does nothing up to 12 textures. Above that it drops those that are idle, so the cache may stay
// larger while more are in steady use. At present 500, a texture last used at 260 goes and one
// used at 261 stays.
void Renderer::PruneGpuTextures() {
  if (!gpu_renderer_ || !picture_resources_) return;
  auto& cache = picture_resources_->gpu_external_textures;
  if (cache.size() <= kGpuExternalTextureLimit) return;
  const std::uint64_t now = gpu_renderer_->SurfaceFrameCount();
  std::erase_if(cache, [&](const auto& item) {
    const GpuExternalTexture& entry = item.second;
    // The first test guards the unsigned subtraction: if the counter is behind last_use, the
    // difference would wrap to a huge age and release a texture that is in use.
    if (entry.last_use > now || now - entry.last_use < kGpuExternalTextureIdlePresents) return false;
    gpu_renderer_->ReleaseTexture(item.first);
    return true;
  });
}

// Clears the entries without releasing them in the renderer, so it fits only where the renderer
// itself is going away, as in AttachWindow. Elsewhere the opened textures would stay behind in it.
void Renderer::ForgetGpuExternalTextures() {
  if (picture_resources_) picture_resources_->gpu_external_textures.clear();
}

}  // namespace vx::ui
