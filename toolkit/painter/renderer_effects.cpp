// The painter's shadows and inner glows: one record each on the recorder;
// on Direct2D a bitmap rendered on the processor, the large shadows and the
// last glow kept for the next frame.
#include <algorithm>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/effect_bitmaps.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_geometry.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {

// Shadow bitmaps smaller than this are rebuilt on each draw instead of kept.
constexpr std::int64_t kCachedShadowPixels = 200000;

bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

std::size_t Renderer::CachedShadowCount() const {
  if (!shape_resources_) return 0;
  return static_cast<std::size_t>(std::count_if(shape_resources_->shadows.begin(), shape_resources_->shadows.end(),
                                                [](const ShadowSlot& s) { return s.bitmap != nullptr; }));
}

void Renderer::DrawShadow(const Rect& rect, float radius, const Color& color, float blur, float dx, float dy) {
  if (!(rect.width > 0) || !(rect.height > 0) || !(blur > 0) || !(color.a > 0)) return;
  if (draw_counting_) ++counters_.rounded_rects;
  const Rect r = SnapRectToPixels({rect.x + dx, rect.y + dy, rect.width, rect.height}, dpi_scale_);
  const std::uint32_t packed = render::PackColor(color);
  if (current_recorder_) current_recorder_->DrawShadow(r, radius, packed, blur);
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  const float opacity = CurrentOpacity();
  ShapeResources& shapes = Shapes();
  for (ShadowSlot& slot : shapes.shadows) {
    if (slot.bitmap && slot.rect.width > 0 && SameRect(slot.rect, r) && slot.radius == radius &&
        slot.blur == blur && slot.color == packed && slot.scale == dpi_scale_) {
      slot.stamp = ++shapes.shadow_uses;
      DrawEffectBitmap(d2d_->context.get(), slot.bitmap.get(), slot.destination, opacity);
      return;
    }
  }
  const EffectBitmap effect = BuildShadowBitmap(r, radius, color, blur, dpi_scale_);
  auto bitmap = CreateBitmapFromRgba(d2d_->context.get(), effect);
  if (!bitmap) return;
  if (std::int64_t{effect.width} * effect.height >= kCachedShadowPixels) {
    auto slot = std::find_if(shapes.shadows.begin(), shapes.shadows.end(),
                             [](const ShadowSlot& s) { return !s.bitmap; });
    if (slot == shapes.shadows.end()) {
      slot = std::min_element(shapes.shadows.begin(), shapes.shadows.end(),
                              [](const ShadowSlot& a, const ShadowSlot& b) { return a.stamp < b.stamp; });
    }
    *slot = {bitmap, r, effect.destination, radius, blur, dpi_scale_, packed, ++shapes.shadow_uses};
  }
  DrawEffectBitmap(d2d_->context.get(), bitmap.get(), effect.destination, opacity);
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
    const EffectBitmap effect = BuildInnerGlowBitmap(r, color, width, dpi_scale_);
    auto bitmap = CreateBitmapFromRgba(d2d_->context.get(), effect);
    if (!bitmap) return;
    glow = {std::move(bitmap), r, width, packed, dpi_scale_, effect.destination};
  }
  DrawEffectBitmap(d2d_->context.get(), glow.bitmap.get(), glow.destination, CurrentOpacity());
}

}  // namespace vx::ui
