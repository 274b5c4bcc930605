// The painter's image effects: the display colour profile, the colour-matrix
// chains of normal and extended-range images (with colour management and an
// optional scale) and the blurred image draw. Direct2D only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/desktop.h"

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/picture_resources.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

constexpr std::uint32_t kRelativeColorimetric = 1;
constexpr std::uint32_t kQualityBest = 2;

bool Ok(d2d::HRESULT hr) { return d2d::SUCCEEDED(hr); }

// The colour contexts both chains share.
bool EnsureColorContexts(d2d::DeviceContext& context, ImageColorEffects& e) {
  // Each context is made once and kept, so when the second fails a later call has only that one
  // left to make.
  if (!e.scrgb && !Ok(context.CreateColorContext(d2d::ColorSpace::SCRGB, &e.scrgb))) return false;
  if (!e.srgb && !Ok(context.CreateColorContext(d2d::ColorSpace::SRGB, &e.srgb))) return false;
  return e.scrgb && e.srgb;
}

// A colour-matrix or scale stage whose intermediate values keep full float
// precision, so that linear-light values are not cut to 8 bits between stages.
bool CreateFloatEffect(d2d::DeviceContext& context, d2d::EffectId id, std::shared_ptr<d2d::Effect>* effect) {
  // An effect made earlier is reused as it stands. A new one is stored only after its precision
  // has been set, so the cache never holds a stage at default precision.
  if (*effect) return true;
  std::shared_ptr<d2d::Effect> made;
  if (!Ok(context.CreateEffect(id, &made)) || !made) return false;
  if (!Ok(made->SetValue(d2d::kPropertyPrecision,
                         static_cast<std::uint32_t>(d2d::BufferPrecision::PRECISION_32BPC_FLOAT)))) {
    return false;
  }
  *effect = std::move(made);
  return true;
}

// A colour-management effect from scRGB to the display (sRGB without a
// display profile); null when a property cannot be set.
std::shared_ptr<d2d::Effect> CreateOutputEffect(d2d::DeviceContext& context, const ImageColorEffects& e,
                                                d2d::ColorContext* display, bool straight_best) {
  // Built in a local pointer and returned only when every property was accepted; the caller can
  // cache whatever comes back non-null.
  std::shared_ptr<d2d::Effect> effect;
  if (!Ok(context.CreateEffect(d2d::EffectId::kColorManagement, &effect)) || !effect) return nullptr;
  // The display argument only selects the destination. The owning pointer comes from e.display,
  // which is what DisplayColorContext hands out a raw pointer to.
  std::shared_ptr<d2d::ColorContext> destination = e.srgb;
  if (display != nullptr) destination = e.display;
  bool ok = Ok(effect->SetValue(d2d::COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT, e.scrgb)) &&
            Ok(effect->SetValue(d2d::COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT, destination)) &&
            Ok(effect->SetValue(d2d::COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT, kRelativeColorimetric));
  // The wide chain asks for more: the source intent as well, straight alpha and the best quality.
  // The normal chain keeps the effect's defaults for these.
  if (ok && straight_best) {
    ok = Ok(effect->SetValue(d2d::COLORMANAGEMENT_PROP_SOURCE_RENDERING_INTENT, kRelativeColorimetric)) &&
         Ok(effect->SetValue(d2d::COLORMANAGEMENT_PROP_ALPHA_MODE,
                             static_cast<std::uint32_t>(d2d::ColorManagementAlphaMode::STRAIGHT))) &&
         Ok(effect->SetValue(d2d::COLORMANAGEMENT_PROP_QUALITY, kQualityBest));
  }
  return ok ? effect : nullptr;
}

// Reads 20 floats row by row, so values[4] lands in row 1, column 0. In Direct2D's layout the
// fifth row, values[16] to values[19], is the offset added to each channel.
d2d::Matrix5x4F ToMatrix(const float* values) {
  d2d::Matrix5x4F m;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 4; ++column) m.m[row][column] = values[row * 4 + column];
  }
  return m;
}

}  // namespace

// Probes the monitor once and remembers the answer, null included, until ResetColorProfile. The
// pointer belongs to the effects record.
d2d::ColorContext* Renderer::DisplayColorContext() {
  ImageColorEffects& e = Pictures().effects;
  if (e.display_probed) return e.display.get();
  // Set before the work so that a failed probe is not repeated on each draw. A call without a
  // context or window counts as a probe too.
  e.display_probed = true;
  e.display.reset();
  if (!d2d_->context || !window_) return nullptr;
  // The profile of the monitor nearest to the window, as the display gives
  // it; none (or one that cannot be read) leaves the display sRGB.
  std::vector<win32::BYTE> profile;
  win32::HMONITOR monitor = win32::MonitorFromWindow(window_, win32::MONITOR_DEFAULTTONEAREST);
  if (!monitor || !win32::GetMonitorColorProfile(monitor, &profile)) return nullptr;
  std::shared_ptr<d2d::ColorContext> display;
  if (!Ok(d2d_->context->CreateColorContext(d2d::ColorSpace::CUSTOM, profile.data(),
                                            static_cast<std::uint32_t>(profile.size()), &display)))
    return nullptr;
  e.display = std::move(display);
  return e.display.get();
}

// To be called when the window's display or its profile changes. Both output effects go along with
// the profile, since they were built with the old destination; the input and matrix stages do not
// depend on the display and stay.
void Renderer::ResetColorProfile() {
  if (!picture_resources_) return;
  ImageColorEffects& e = picture_resources_->effects;
  e.display_probed = false;
  e.display.reset();
  e.output.reset();
  e.wide_output.reset();
}

// Gets every stage of the normal chain ready and must return true before DrawColorMatrixChain
// touches them. Stages that were made before a failure are kept for the next attempt.
bool Renderer::EnsureImageColorEffects() {
  if (!d2d_->context) return false;
  d2d::DeviceContext& context = *d2d_->context;
  ImageColorEffects& e = Pictures().effects;
  if (!EnsureColorContexts(context, e)) return false;
  if (!CreateFloatEffect(context, d2d::EffectId::kColorMatrix, &e.matrix)) return false;
  if (!e.input) {
    std::shared_ptr<d2d::Effect> input;
    // Turns sRGB pixels into linear scRGB so that the matrix works on light values. Full float
    // precision keeps dark tones apart that 8 bits would merge.
    if (!Ok(context.CreateEffect(d2d::EffectId::kColorManagement, &input)) || !input ||
        !Ok(input->SetValue(d2d::COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT, e.srgb)) ||
        !Ok(input->SetValue(d2d::COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT, e.scrgb)) ||
        !Ok(input->SetValue(d2d::kPropertyPrecision,
                            static_cast<std::uint32_t>(d2d::BufferPrecision::PRECISION_32BPC_FLOAT)))) {
      return false;
    }
    e.input = std::move(input);
  }
  // The display is probed only when the output stage is built, so an existing stage keeps its
  // profile until ResetColorProfile drops it.
  if (!e.output) e.output = CreateOutputEffect(context, e, DisplayColorContext(), /*straight_best=*/false);
  return e.output != nullptr;
}

// The counterpart for wide images. It has no input stage, because their pixels are already linear,
// and it keeps its own matrix and output effects apart from the normal chain's.
bool Renderer::EnsureImageOutputEffects() {
  if (!d2d_->context) return false;
  d2d::DeviceContext& context = *d2d_->context;
  ImageColorEffects& e = Pictures().effects;
  if (!EnsureColorContexts(context, e)) return false;
  if (!CreateFloatEffect(context, d2d::EffectId::kColorMatrix, &e.wide_matrix)) return false;
  if (!e.wide_output) e.wide_output = CreateOutputEffect(context, e, DisplayColorContext(), /*straight_best=*/true);
  return e.wide_output != nullptr;
}

void Renderer::DrawImageWithColorMatrix(ImageId id, const Rect& rect, const Rect& source, const float* matrix) {
  DrawColorMatrixChain(id, rect, source, matrix, /*wide=*/false);
}

void Renderer::DrawWideImageWithColorMatrix(ImageId id, const Rect& rect, const Rect& source,
                                            const float* matrix) {
  DrawColorMatrixChain(id, rect, source, matrix, /*wide=*/true);
}

// Normal images: bitmap -> sRGB to linear -> matrix -> [scale] -> display.
// Wide images hold linear values already: bitmap -> matrix -> [scale] ->
// display. Effects work one pixel per DIP here, so the scale is the ratio of
// the destination to the source alone.
void Renderer::DrawColorMatrixChain(ImageId id, const Rect& rect, const Rect& source, const float* matrix,
                                    bool wide) {
  // The negated tests also stop NaN. The source extents divide the destination's further down, so
  // they must be positive; the Direct2D path reads 20 values from the matrix.
  if (!(source.width > 0) || !(source.height > 0) || matrix == nullptr) return;
  NoteUnrecordedDraw();
  // With the GPU renderer the draw is only recorded; this branch always returns and never reaches
  // the Direct2D effects.
  if (gpu_renderer_) {
    // Recorded with the matrix: normal images sample their own range, wide
    // ones only through the wide draw, in the extended range.
    const ImageRecord* record = nullptr;
    if (picture_resources_) {
      auto it = picture_resources_->images.find(id);
      if (it != picture_resources_->images.end()) record = &it->second;
    }
    if (record == nullptr || record->texture_index == render::kInvalidTextureIndex || !current_recorder_) return;
    // A wide draw of an image with ordinary pixels draws nothing.
    if (wide && !record->wide) return;
    render::ImageSource from{.texture = record->texture_index, .opacity = 1.0f};
    if (record->width > 0 && record->height > 0) {
      const auto w = static_cast<float>(record->width);
      const auto h = static_cast<float>(record->height);
      // Pixels become fractions of the texture: x 32 and width 64 in a 128 pixel wide image give
      // 0.25 to 0.75. A record without a size keeps the default region.
      from.left = source.x / w;
      from.top = source.y / h;
      from.right = (source.x + source.width) / w;
      from.bottom = (source.y + source.height) / h;
    }
    render::ColorMatrix colors;
    std::copy(matrix, matrix + colors.m.size(), colors.m.begin());
    current_recorder_->DrawImageTransformed(rect, from, &colors,
                                            record->wide ? render::PrimitiveRecorder::ExtendedRange::Yes
                                                         : render::PrimitiveRecorder::ExtendedRange::No);
    return;
  }
  // Holding a shared pointer keeps the bitmap alive while the effects refer to it.
  std::shared_ptr<d2d::Bitmap> bitmap;
  if (picture_resources_) {
    auto it = picture_resources_->images.find(id);
    if (it != picture_resources_->images.end()) bitmap = it->second.bitmap;
  }
  if (!bitmap || !d2d_->context) return;
  // Everything below uses the effects without null checks, which is valid only after this
  // succeeded.
  if (!(wide ? EnsureImageOutputEffects() : EnsureImageColorEffects())) return;
  d2d::DeviceContext& context = *d2d_->context;
  ImageColorEffects& e = Pictures().effects;
  const std::shared_ptr<d2d::Effect>& color_matrix = wide ? e.wide_matrix : e.matrix;
  const std::shared_ptr<d2d::Effect>& output = wide ? e.wide_output : e.output;
  std::shared_ptr<d2d::Effect>& scale_effect = wide ? e.wide_scale : e.scale;

  if (!Ok(color_matrix->SetValue(d2d::COLORMATRIX_PROP_COLOR_MATRIX, ToMatrix(matrix)))) return;
  // The stages are linked anew on each draw because the inputs are detached at the end.
  if (wide) {
    color_matrix->SetInput(0, bitmap);
  } else {
    e.input->SetInput(0, bitmap);
    color_matrix->SetInput(0, e.input);
  }
  const float sx = rect.width / source.width;
  const float sy = rect.height / source.height;
  std::shared_ptr<d2d::Image> last = color_matrix;
  // Ratios within 0.001 of 1 leave the scale stage out, so an image drawn at its own size is not
  // resampled.
  if (std::fabs(sx - 1) > 0.001f || std::fabs(sy - 1) > 0.001f) {
    if (CreateFloatEffect(context, d2d::EffectId::kScale, &scale_effect) &&
        Ok(scale_effect->SetValue(d2d::SCALE_PROP_SCALE, d2d::Vector2F{sx, sy})) &&
        Ok(scale_effect->SetValue(d2d::SCALE_PROP_INTERPOLATION_MODE,
                                  static_cast<std::uint32_t>(std::min(sx, sy) < 0.95f
                                                                 ? d2d::ScaleInterpolationMode::HIGH_QUALITY_CUBIC
                                                                 : d2d::ScaleInterpolationMode::LINEAR)))) {
      scale_effect->SetInput(0, color_matrix);
      last = scale_effect;
    }
  }
  output->SetInput(0, last);
  const d2d::Point2F offset{rect.x, rect.y};
  // The region is cut from the effect's output, so it is given in scaled units: source x 10 and
  // width 200 at ratio 0.5 become 5 to 105. The offset places that region's corner at the
  // destination.
  const d2d::RectF image_rect{source.x * sx, source.y * sy, (source.x + source.width) * sx,
                              (source.y + source.height) * sy};
  context.DrawImage(output.get(), &offset, &image_rect, d2d::InterpolationMode::LINEAR,
                    d2d::CompositeMode::SOURCE_OVER);
  // Detach the inputs so that no bitmap is kept alive by the chain.
  output->SetInput(0, nullptr);
  color_matrix->SetInput(0, nullptr);
  // The stage may exist from an earlier scaled draw even when this one left it out.
  if (scale_effect) scale_effect->SetInput(0, nullptr);
  if (e.input) e.input->SetInput(0, nullptr);
}

// Draws the blurred image at the origin of the current transform, at its own size, so the caller
// positions it by the transform. True means the draw was issued.
bool Renderer::DrawImageBlurred(ImageId id, float deviation) {
  NoteUnrecordedDraw();
  // A non-null bitmap proves that the picture resources and the record exist, so the lookup by
  // index below cannot insert an empty record.
  if (!d2d_->context || ImageBitmap(id) == nullptr) return false;
  std::shared_ptr<d2d::Effect> blur;
  if (!Ok(d2d_->context->CreateEffect(d2d::EffectId::kGaussianBlur, &blur)) || !blur) return false;
  blur->SetInput(0, picture_resources_->images[id].bitmap);
  blur->SetValue(d2d::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation);
  // A hard border keeps the result at the size of the image; a soft one would spread past its
  // edges.
  blur->SetValue(d2d::GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<std::uint32_t>(d2d::BorderMode::HARD));
  blur->SetValue(d2d::GAUSSIANBLUR_PROP_OPTIMIZATION, static_cast<std::uint32_t>(d2d::GaussianBlurOptimization::SPEED));
  d2d_->context->DrawImage(blur.get(), nullptr, nullptr, d2d::InterpolationMode::LINEAR,
                           d2d::CompositeMode::SOURCE_OVER);
  return true;
}

}  // namespace vx::ui
