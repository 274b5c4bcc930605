// The painter's construction and sizes, and its state stacks mirrored to the
// current recorder and the Direct2D target.
#include "toolkit/painter/renderer.h"

#include <cassert>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/chrome_registry_starter.h"
#include "toolkit/painter/direct2d_objects.h"

namespace vx::ui {

// Keeps the painter's drawing state in step between the current recorder and the Direct2D context,
// either of which may be absent. Transforms and opacities are stored already combined with the
// entries beneath them, so a pop only uncovers the earlier total, and pushes need the base entry
// to build on. The transform is applied again after every push or pop, whereas clips live in the
// context and are merely counted here.
bool RectsOverlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Renderer::Renderer()
    : paint_suppression_(PaintSuppressionMask()),
      text_cost_timing_(TextCostTimingEnabled()),
      lock_timeout_(DefaultDeviceLockTimeout()) {
  // Made first, because the clip calls read its context without testing d2d_ itself.
  d2d_ = std::make_unique<Direct2DObjects>();
  StartChromeRegistry();
  ResetStacks();
}

Renderer::~Renderer() { ReleaseDeviceResources(); }

Size Renderer::SizeInDips() const {
  const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
  return {static_cast<float>(pixel_width_) / scale, static_cast<float>(pixel_height_) / scale};
}

void Renderer::SetSyncInterval(std::int32_t interval) {
  // 0 is kept as it is; only negative values are replaced.
  sync_interval_ = interval < 0 ? 1 : interval;
}

void Renderer::ResetStacks() {
  transforms_.assign(1, Transform{});
  opacities_.assign(1, 1.0f);
}

void Renderer::SetCurrentRecorderForTesting(render::PrimitiveRecorder* recorder) {
  current_recorder_ = recorder;
  // Entries left from earlier drawing would otherwise be combined into everything pushed for this
  // recorder.
  ResetStacks();
}

void Renderer::PushClip(const Rect& rect) {
  if (draw_counting_) ++counters_.clips;
  if (current_recorder_ != nullptr) current_recorder_->PushClip(rect);
  if (d2d_->context) {
    d2d_->context->PushAxisAlignedClip({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height},
                                       d2d::AntialiasMode::ALIASED);
    // Counts only clips the context really holds, so PopClip can tell when there is none left to
    // remove.
    ++clip_depth_;
  }
}

void Renderer::PopClip() {
  if (current_recorder_ != nullptr) current_recorder_->PopClip();
  if (d2d_->context) {
    if (clip_depth_ == 0) {
      ++clip_imbalance_;
      return;
    }
    d2d_->context->PopAxisAlignedClip();
    --clip_depth_;
  }
}

void Renderer::PushTransform(const Transform& transform) {
  if (draw_counting_) ++counters_.transforms;
  assert(!transforms_.empty() && "the transform stack lost its base entry");
  // The recorder receives this full product, not the single step.
  const Transform composed = Transform::Compose(transform, transforms_.back());
  transforms_.push_back(composed);
  if (current_recorder_ != nullptr) current_recorder_->PushTransform(composed);
  ApplyTransform();
}

void Renderer::PushTranslation(float dx, float dy) { PushTransform({.dx = dx, .dy = dy}); }

void Renderer::PopTransform() {
  // The base entry stays on an extra pop, though the recorder is still told of it.
  if (transforms_.size() > 1) transforms_.pop_back();
  if (current_recorder_ != nullptr) current_recorder_->PopTransform();
  ApplyTransform();
}

void Renderer::PushOpacity(float opacity) {
  assert(!opacities_.empty() && "the opacity stack lost its base entry");
  // Pushing 0.5 twice stores 0.5 and then 0.25.
  const float combined = opacities_.back() * opacity;
  opacities_.push_back(combined);
  if (current_recorder_ != nullptr) current_recorder_->PushOpacity(combined);
}

void Renderer::PopOpacity() {
  if (opacities_.size() > 1) opacities_.pop_back();
  if (current_recorder_ != nullptr) current_recorder_->PopOpacity();
}

}  // namespace vx::ui
