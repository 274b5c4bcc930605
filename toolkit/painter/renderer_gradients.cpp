// The painter's gradient fills: the pixel-snapped two-colour rounded
// gradient with its brush cache and dither overlay, and the colour and
// spectrum bands.
#include <algorithm>
#include <cmath>

#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_geometry.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {


// One stop of a band's ramp. The alpha of the stop's colour is multiplied by alpha_scale, so a
// table shapes only the fade and leaves the strength of the colour to the caller.
struct BandStop {
  float position;
  float alpha_scale;
  ColorTag tag;  // 0: the band's own colour
};

// Rises from transparent to full strength at 0.8 and falls back to transparent at 1, so both ends
// of the axis fade out. A colour with alpha 0.5 gets 0.5 * 0.38 = 0.19 at the stop 0.56.
constexpr BandStop kColorBandStops[] = {{0.0f, 0, 0},     {0.3f, 0.1f, 0}, {0.56f, 0.38f, 0},
                                        {0.74f, 0.88f, 0}, {0.8f, 1.0f, 0}, {1.0f, 0, 0}};
// No stop has tag 0, so the band's own colour never enters this brush. FillBand relies on that
// when it skips the colour comparison for the spectrum.
constexpr BandStop kSpectrumBandStops[] = {{0.0f, 0, 8},     {0.14f, 0.18f, 8}, {0.32f, 0.42f, 7},
                                           {0.5f, 0.66f, 6}, {0.68f, 0.92f, 5}, {0.8f, 1.0f, 4},
                                           {0.9f, 0.62f, 3}, {1.0f, 0, 2}};
// Used for the recorded flat fill only; it is the tag of the table's full-strength stop at 0.8.
constexpr ColorTag kSpectrumTintTag = 4;

// N is deduced from the table, so the stop array always has the table's length. Returns null when
// Direct2D refuses the stops or the brush.
template <std::size_t N>
std::shared_ptr<d2d::LinearGradientBrush> MakeBandBrush(d2d::DeviceContext& context, const BandStop (&table)[N],
                                                        const Color& own) {
  d2d::GradientStop stops[N];
  for (std::size_t i = 0; i < N; ++i) {
    const Color c = table[i].tag == 0 ? own : ColorTagRgba(table[i].tag);
    stops[i] = {table[i].position, {c.r, c.g, c.b, c.a * table[i].alpha_scale}};
  }
  // The axis is a placeholder: FillBand sets the real start and end points before each fill, which
  // lets one brush serve bands at different places.
  return CreateGradientBrush(context, stops, N, d2d::ExtendMode::CLAMP, {0, 0}, {0, 1});
}

// What a gradient brush is cached under: its axis and its colours with the
// alphas scaled by the opacity.
struct GradientKey {
  // Start x, start y, end x, end y.
  std::array<float, 4> line;
  // Red, green, blue and alpha of the first colour, then of the second. Indexes 3 and 7 are
  // therefore the alphas that FillRoundedRectGradient reads back for its stops.
  std::array<float, 8> colors;
};

// Expects the snapped rectangle. The axis runs through the middle: x 10, y 20, width 100, height
// 40 gives {10, 40, 110, 40} when horizontal and {60, 20, 60, 60} when vertical.
GradientKey MakeGradientKey(const Rect& r, const Color& from, const Color& to, bool horizontal, float o) {
  return {horizontal ? std::array<float, 4>{r.x, r.y + r.height / 2, r.x + r.width, r.y + r.height / 2}
                     : std::array<float, 4>{r.x + r.width / 2, r.y, r.x + r.width / 2, r.y + r.height},
          {from.r, from.g, from.b, from.a * o, to.r, to.g, to.b, to.a * o}};
}

// Compares floats exactly, so a hit needs the same snapped rectangle, colours and opacity bit for
// bit. Drawing and querying both build their key with MakeGradientKey for this reason.
const GradientSlot* FindGradient(const std::array<GradientSlot, 16>& slots, const GradientKey& key) {
  for (const GradientSlot& s : slots) {
    // A slot without a brush is empty and its key means nothing, so the brush is tested first.
    if (s.brush && s.line == key.line && s.colors == key.colors) return &s;
  }
  return nullptr;
}

}  // namespace

// Blends in gamma 2.2, unlike the two-colour gradient below, which makes its own stop collection
// in gamma 1.0; the two would not give the same midtones. Either failing step yields null.
std::shared_ptr<d2d::LinearGradientBrush> CreateGradientBrush(d2d::DeviceContext& context,
                                                             const d2d::GradientStop* stops, std::uint32_t count,
                                                             d2d::ExtendMode extend, d2d::Point2F start,
                                                             d2d::Point2F end) {
  std::shared_ptr<d2d::GradientStopCollection> collection;
  if (d2d::FAILED(context.CreateGradientStopCollection(stops, count, d2d::Gamma::GAMMA_2_2, extend, &collection)) ||
      !collection) {
    return nullptr;
  }
  std::shared_ptr<d2d::LinearGradientBrush> brush;
  if (d2d::FAILED(context.CreateLinearGradientBrush({start, end}, {}, collection, &brush))) return nullptr;
  return brush;
}

// Rounds both edges to device pixels and takes the size as their difference, so rectangles sharing
// an edge still meet. At scale 1.5, x 10.3 and width 5 become pixels 15 to 23: x 10, width 5.333.
Rect SnapRectToPixels(const Rect& rect, float scale) {
  // Written as a negated test so that NaN sizes are returned untouched too.
  if (!(rect.width > 0) || !(rect.height > 0)) return rect;
  // A zero, tiny or negative scale counts as 1, which keeps the divisions below finite.
  const float s = scale <= 0.0001f ? 1.0f : scale;
  const float x = std::round(rect.x * s) / s;
  const float y = std::round(rect.y * s) / s;
  // At least one pixel remains: at scale 1, x 10.1 with width 0.2 rounds to 10 on both edges and
  // would vanish without this.
  const float w = std::max(std::round((rect.x + rect.width) * s) / s - x, 1.0f / s);
  const float h = std::max(std::round((rect.y + rect.height) * s) / s - y, 1.0f / s);
  return {x, y, w, h};
}

// The returned brush belongs to the shape resources. Null means that there is no context or that
// creation failed, and a later call tries again.
d2d::BitmapBrush* Renderer::GradientDitherBrush() {
  if (!d2d_->context) return nullptr;
  ShapeResources& shapes = Shapes();
  // One cell pixel has to cover one device pixel: at scale 1.5 it is drawn 0.667 units wide, which
  // the target turns back into 1.
  const float inverse = 1.0f / std::max(dpi_scale_, 1.0f);
  if (!shapes.dither_brush) {
    std::array<std::uint32_t, 64> cell{};
    for (int y = 0; y < 8; ++y) {
      // A checkerboard of two values with alpha 1 of 255, premultiplied: one black, one white.
      // Neighbouring pixels are thus nudged down or up by a very small step.
      for (int x = 0; x < 8; ++x) cell[static_cast<std::size_t>(y * 8 + x)] = (x + y) % 2 == 0 ? 0x01000000u : 0x01010101u;
    }
    auto bitmap = CreatePremultipliedBitmap(*d2d_->context, 8, 8, cell.data());
    if (!bitmap) return nullptr;
    const d2d::BitmapBrushProperties1 wrap{d2d::ExtendMode::WRAP, d2d::ExtendMode::WRAP,
                                           d2d::InterpolationMode::NEAREST_NEIGHBOR};
    if (d2d::FAILED(d2d_->context->CreateBitmapBrush(bitmap, wrap, {}, &shapes.dither_brush))) {
      shapes.dither_brush.reset();
      return nullptr;
    }
  }
  // Scale and opacity are set on every call because the cached brush outlives changes of both.
  shapes.dither_brush->SetTransform(d2d::Matrix3x2F::Scale(inverse, inverse));
  shapes.dither_brush->SetOpacity(CurrentOpacity());
  return shapes.dither_brush.get();
}

void Renderer::FillRoundedRectGradient(const Rect& rect, float radius, const Color& from, const Color& to,
                                       GradientAxis axis) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  if (draw_counting_) {
    ++counters_.rounded_rects;
    CountFullSurfaceFill(rect);
  }
  // Snapped before recording and drawing so that both get the same rectangle; HasCachedGradient
  // must snap alike to find the slot.
  const Rect r = SnapRectToPixels(rect, dpi_scale_);
  const bool horizontal = axis == GradientAxis::Horizontal;
  if (current_recorder_) {
    current_recorder_->FillRoundedRectGradient(
        r, radius, render::PackColor(from), render::PackColor(to),
        horizontal ? render::PrimitiveRecorder::GradientDirection::Horizontal
                   : render::PrimitiveRecorder::GradientDirection::Vertical);
  }
  // Suppression stops only the Direct2D fill; the counters and the recorder have had the shape by
  // now.
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  const GradientKey key = MakeGradientKey(r, from, to, horizontal, CurrentOpacity());
  const auto& line = key.line;
  const auto& colors = key.colors;
  ShapeResources& shapes = Shapes();
  // The search is const so that HasCachedGradient can share it; the slots themselves are mutable
  // here, so the cast is allowed.
  auto* slot = const_cast<GradientSlot*>(FindGradient(shapes.gradients, key));
  if (!slot) {
    // The alphas come from the key and already hold the current opacity. The brush needs no
    // opacity of its own, and a fade takes a new slot for each opacity value.
    const d2d::GradientStop stops[2] = {{0.0f, {from.r, from.g, from.b, colors[3]}},
                                        {1.0f, {to.r, to.g, to.b, colors[7]}}};
    std::shared_ptr<d2d::GradientStopCollection> collection;
    std::shared_ptr<d2d::LinearGradientBrush> brush;
    if (d2d::FAILED(d2d_->context->CreateGradientStopCollection(stops, 2, d2d::Gamma::GAMMA_1_0,
                                                                d2d::ExtendMode::CLAMP, &collection)) ||
        !collection ||
        d2d::FAILED(d2d_->context->CreateLinearGradientBrush({{line[0], line[1]}, {line[2], line[3]}}, {},
                                                             collection, &brush)) ||
        !brush) {
      return;
    }
    // A free slot is taken first; when all 16 are in use, the one with the lowest stamp, the least
    // recently drawn, gives way.
    auto empty = std::find_if(shapes.gradients.begin(), shapes.gradients.end(),
                              [](const GradientSlot& s) { return !s.brush; });
    if (empty == shapes.gradients.end()) {
      empty = std::min_element(shapes.gradients.begin(), shapes.gradients.end(),
                               [](const GradientSlot& a, const GradientSlot& b) { return a.stamp < b.stamp; });
    }
    slot = &*empty;
    // Written only after the brush exists, so a failed creation leaves the previous slot usable.
    slot->brush = std::move(brush);
    slot->line = line;
    slot->colors = colors;
  }
  // Hits are stamped as well as new entries, which makes the eviction order one of use and not of
  // creation.
  slot->stamp = ++shapes.gradient_uses;
  const bool plain = radius <= 0.5f;
  auto fill = [&](d2d::Brush* brush) {
    if (plain) {
      d2d_->context->FillRectangle(ToRectF(r), brush);
    } else {
      d2d_->context->FillRoundedRectangle({ToRectF(r), radius, radius}, brush);
    }
  };
  fill(slot->brush.get());
  // Laid over the same shape. Without a dither brush the gradient simply stays as drawn.
  if (auto* dither = GradientDitherBrush()) fill(dither);
}

// Answers for the current opacity and DPI scale, so the same gradient drawn at another opacity
// reports false. It neither creates the resources nor refreshes the slot's stamp.
bool Renderer::HasCachedGradient(const Rect& rect, const Color& from, const Color& to, GradientAxis axis) const {
  if (!shape_resources_) return false;
  const GradientKey key = MakeGradientKey(SnapRectToPixels(rect, dpi_scale_), from, to,
                                          axis == GradientAxis::Horizontal, CurrentOpacity());
  return FindGradient(shape_resources_->gradients, key) != nullptr;
}

void Renderer::FillBand(const Rect& rect, Point start, Point end, const Color& color, float strength,
                        BandKind kind) {
  const bool spectrum = kind == BandKind::Spectrum;
  if (!(rect.width > 0) || !(rect.height > 0) || !(strength > 0)) return;
  // The spectrum takes its colours from the tags, so the alpha passed for it must not cancel the
  // draw.
  if (!spectrum && !(color.a > 0)) return;
  const float s = std::min(strength, 1.0f);
  // High contrast replaces the ramp with one flat colour and returns before the counter and
  // recorder steps below.
  if (IsHighContrast()) {
    Color flat = spectrum ? CurrentTheme().Accent : color;
    flat.a *= s;
    FillRect(rect, flat);
    return;
  }
  if (draw_counting_) ++counters_.rects;
  // The record holds a flat rectangle in the tint, without the ramp.
  if (current_recorder_) {
    Color tint = color;
    tint.a *= s;
    current_recorder_->FillRect(rect, render::PackColor(tint));
  }
  if (!d2d_->context || ShapeSuppressed(kSuppressShape)) return;
  ShapeResources& shapes = Shapes();
  BandBrush& band = spectrum ? shapes.spectrum_band : shapes.color_band;
  // The colour band keeps one brush, for the last colour drawn; two colours in turn rebuild it at
  // each switch.
  const bool stale = !spectrum && (band.color.r != color.r || band.color.g != color.g ||
                                   band.color.b != color.b || band.color.a != color.a);
  if (!band.brush || stale) {
    band.brush = spectrum ? MakeBandBrush(*d2d_->context, kSpectrumBandStops, color)
                          : MakeBandBrush(*d2d_->context, kColorBandStops, color);
    band.color = color;
    if (!band.brush) return;
  }
  // Axis and opacity live outside the stops, so moving or fading a band reuses the brush. Opacity
  // 0.5 and strength 0.6 give 0.3.
  band.brush->SetStartPoint({start.x, start.y});
  band.brush->SetEndPoint({end.x, end.y});
  band.brush->SetOpacity(CurrentOpacity() * s);
  d2d_->context->FillRectangle(ToRectF(rect), band.brush.get());
}

void Renderer::FillColorBand(const Rect& rect, Point start, Point end, const Color& color, float strength) {
  FillBand(rect, start, end, color, strength, BandKind::Color);
}

void Renderer::FillSpectrumBand(const Rect& rect, Point start, Point end, float strength) {
  FillBand(rect, start, end, ColorTagRgba(kSpectrumTintTag), strength, BandKind::Spectrum);
}

}  // namespace vx::ui
