// The painter's shadows and inner glows: one record each on the recorder;
// on Direct2D a bitmap rendered on the processor, the large shadows (in six
// slots) and the last glow kept for the next frames.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/effect_bitmaps.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_geometry.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {

bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The bitmap of an effect made on the processor, or null when there is not
// the memory for it (a tight address-space limit): the effect is then left
// out of the frame, as an effect too large to make is, and standard error
// says so once per run.
template <typename Build>
std::shared_ptr<d2d::Bitmap> MakeEffectBitmap(d2d::DeviceContext* target, const char* what, Build build,
                                              EffectBitmap& effect) {
  try {
    effect = build();
    return CreateBitmapFromRgba(target, effect);
  } catch (const std::bad_alloc&) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
      std::fprintf(stderr, "painter: not enough memory to draw %s; it is left out of the window\n", what);
    }
    effect = {};
    return nullptr;
  }
}

}  // namespace

std::size_t Renderer::CachedShadowCount() const { return shape_resources_ ? shape_resources_->shadows.Count() : 0; }

void Renderer::DrawShadow(const Rect& rect, float radius, const Color& color, float blur, float dx, float dy) {
  if (!(rect.width > 0) || !(rect.height > 0) || !(blur > 0) || !(color.a > 0)) return;
  if (draw_counting_) ++counters_.rounded_rects;
  const Rect moved{rect.x + dx, rect.y + dy, rect.width, rect.height};
  const std::uint32_t packed = render::PackColor(color);
  if (current_recorder_) current_recorder_->DrawShadow(SnapRectToPixels(moved, dpi_scale_), radius, packed, blur);
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  // Under a positive uniform scale (and any translation) the shadow is made
  // where it lands, in the frame's own pixels, and drawn without the
  // transform: one bitmap pixel per device pixel, so a kept bitmap is copied
  // rather than resampled on every frame. Other transforms draw a bitmap made
  // in the local units through the transform.
  const Transform& t = transforms_.back();
  const bool device = t.m12 == 0 && t.m21 == 0 && t.m11 > 0 && t.m11 == t.m22;
  const float k = device ? t.m11 : 1.0f;
  const Rect placed = device ? Rect{moved.x * k + t.dx, moved.y * k + t.dy, moved.width * k, moved.height * k} : moved;
  const Rect r = SnapRectToPixels(placed, dpi_scale_);
  const ShadowSpace space = device ? ShadowSpace::Device : ShadowSpace::Local;
  const float opacity = CurrentOpacity();
  auto draw = [&](d2d::Bitmap* bitmap, const Rect& destination) {
    if (device) d2d_->context->SetTransform(d2d::Matrix3x2F::Identity());
    DrawEffectBitmap(d2d_->context.get(), bitmap, destination, opacity);
    if (device) ApplyTransform();
  };
  ShapeResources& shapes = Shapes();
  const ShadowKey key{.rect = r, .radius = radius * k, .blur = blur * k, .scale = dpi_scale_, .color = packed,
                      .space = space};
  if (const ShadowBitmap* kept = shapes.shadows.Find(key)) {
    draw(kept->bitmap.get(), kept->destination);
    return;
  }
  EffectBitmap effect;
  auto bitmap = MakeEffectBitmap(
      d2d_->context.get(), "a shadow", [&] { return BuildShadowBitmap(r, radius * k, color, blur * k, dpi_scale_); },
      effect);
  if (!bitmap) return;
  draw(bitmap.get(), effect.destination);
  // A small shadow is cheap to make again and does not take a slot.
  const auto pixels = static_cast<std::size_t>(effect.width) * static_cast<std::size_t>(effect.height);
  if (pixels >= kShadowKeptPixels) shapes.shadows.Insert(key, {std::move(bitmap), effect.destination}, 1);
}

void Renderer::FillInnerGlow(const Rect& rect, const Color& color, float width) {
  if (!(rect.width > 0) || !(rect.height > 0) || !(width > 0) || !(color.a > 0)) return;
  if (draw_counting_) {
    ++counters_.rects;
    CountFullSurfaceFill(rect);
  }
  const Rect r = SnapRectToPixels(rect, dpi_scale_);
  const std::uint32_t packed = render::PackColor(color);
  if (current_recorder_) current_recorder_->DrawGlow(r, packed, width);
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  GlowCache& glow = Shapes().glow;
  const bool hit = glow.bitmap && SameRect(glow.rect, r) && glow.width == width && glow.color == packed &&
                   glow.scale == dpi_scale_;
  if (!hit) {
    EffectBitmap effect;
    auto bitmap = MakeEffectBitmap(
        d2d_->context.get(), "a glow", [&] { return BuildInnerGlowBitmap(r, color, width, dpi_scale_); }, effect);
    if (!bitmap) return;
    glow = {std::move(bitmap), r, width, packed, dpi_scale_, effect.destination};
  }
  DrawEffectBitmap(d2d_->context.get(), glow.bitmap.get(), glow.destination, CurrentOpacity());
}

}  // namespace vx::ui
