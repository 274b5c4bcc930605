// The painter's audio pictures: amplitude and peak waveforms drawn one
// column per DIP (sprite batch, cached geometries or rectangle fills) with a
// playhead, and spectrograms through a fixed colour map, cached per key.
#include <algorithm>
#include <array>
#include <cmath>

#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/picture_resources.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_geometry.h"

namespace vx::ui {
namespace {

// Turns audio data into pictures in two stages: samples, peaks or grid values are first reduced to
// one amplitude or packed colour per drawn unit, then handed to whichever backend is live. Peak
// waveforms go through DrawWaveformColumns, which tries sprites, then cached geometries, then
// plain rectangle fills; raw samples skip that chain and fill rectangles directly.
// WaveformColumnBars supplies the bar shapes for the three column paths. Scratch vectors, geometry
// slots and spectrogram entries live in the renderer's shared PictureResources, and a
// spectrogram's Direct2D bitmap is reused until its version or size changes.
constexpr float kBarThreshold = 0.002f;
constexpr float kOuterAlpha = 0.4f;
constexpr float kInnerAlpha = 0.9f;
constexpr float kBackgroundRadius = 4;
constexpr float kPlayheadWidth = 1.5f;
constexpr std::uint64_t kGeometryKeyBasis = 0x14650fb0739d0383ull;
// Spectrogram grids beyond these are not drawn (a bitmap side is bounded too).
constexpr std::uint64_t kMaxSpectrogramSide = 1u << 16;
constexpr std::uint64_t kMaxSpectrogramCells = 1u << 26;

struct ColorStop {
  float at, r, g, b;
};
// The positions must rise from 0 to 1, because the colour map searches forward through them and
// divides by the gap between two neighbours.
constexpr std::array<ColorStop, 6> kSpectrogramStops = {{
    {0.00f, 0.025f, 0.035f, 0.07f},
    {0.20f, 0.055f, 0.11f, 0.26f},
    {0.45f, 0.03f, 0.36f, 0.47f},
    {0.68f, 0.07f, 0.72f, 0.70f},
    {0.86f, 0.945f, 0.745f, 0.29f},
    {1.00f, 1.0f, 0.975f, 0.825f},
}};

// How a fractional range start..end of `count` values becomes one value:
// the extreme over whole values when it spans at least one, else the
// interpolation between two neighbours at its midpoint.
struct RangePick {
  bool interpolate = false;
  std::uint64_t first = 0, last = 0;  // [first, last) when not interpolating
  // Neighbouring indexes and the weight of k. At the last value j equals k and t is 0, so no read
  // passes the end.
  std::uint64_t j = 0, k = 0;
  float t = 0;
};

// Needs a count of at least 1, since count - 1 would wrap at zero; the callers return earlier for
// empty data.
RangePick PickRange(double start, double end, std::uint64_t count) {
  RangePick pick;
  start = std::max(start, 0.0);
  end = std::max(end, start);
  // Rounding outwards lets neighbouring columns share a value, so no peak falls between them. With
  // 10 values over 4 columns, column 1 covers 2.5..5 and takes values 2, 3 and 4, while column 0
  // covers 0..2.5 and also takes value 2.
  if (end - start >= 1) {
    pick.first = static_cast<std::uint64_t>(std::floor(start));
    pick.last = std::min(static_cast<std::uint64_t>(std::ceil(end)), count);
    return pick;
  }
  pick.interpolate = true;
  // With 4 values over 8 columns, column 3 covers 1.5..2, so m is 1.75 and the result is a quarter
  // of value 1 plus three quarters of value 2. The last column's midpoint of 3.75 is held at 3.
  const double m = std::min((start + end) / 2, static_cast<double>(count - 1));
  const double j = std::floor(m);
  pick.j = static_cast<std::uint64_t>(j);
  pick.t = static_cast<float>(m - j);
  pick.k = std::min(pick.j + 1, count - 1);
  return pick;
}

float Lerp(float a, float b, float t) { return (1 - t) * a + t * b; }

// Column i of n across the rect: its left edge and width (the last column
// ends exactly at the right edge).
void ColumnSpan(const Rect& rect, std::uint64_t i, std::uint64_t n, float* x, float* width) {
  const float step = rect.width / static_cast<float>(n);
  *x = rect.x + static_cast<float>(i) * step;
  // The right edge uses the same formula as the next column's left edge, so columns meet without a
  // gap. The last one takes the rectangle's own edge because the multiplied steps may round to
  // slightly beside it.
  const float right = i + 1 == n ? rect.x + rect.width : rect.x + static_cast<float>(i + 1) * step;
  *width = right - *x;
}

// Rounds up, so a width of 10.2 gives 11 columns, each slightly narrower than one DIP.
std::uint64_t ColumnCount(float width) { return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(width))); }



float Channel(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Min and max keep their own signs through the reduction: the result's min lies in -1..0 and its
// max and rms in 0..1. A range spanning one or more peaks takes the extremes, a shorter one blends
// two neighbours.
WaveformPeak ReducePeakRange(const WaveformPeak* peaks, std::uint64_t count, float start, float end) {
  if (peaks == nullptr || count == 0) return {};
  WaveformPeak out;
  const RangePick pick = PickRange(start, end, count);
  if (pick.interpolate) {
    const WaveformPeak& a = peaks[pick.j];
    const WaveformPeak& b = peaks[pick.k];
    out = {Lerp(a.min, b.min, pick.t), Lerp(a.max, b.max, pick.t), Lerp(a.rms, b.rms, pick.t)};
  } else {
    for (std::uint64_t i = pick.first; i < pick.last; ++i) {
      out.min = std::min(out.min, peaks[i].min);
      out.max = std::max(out.max, peaks[i].max);
      out.rms = std::max(out.rms, peaks[i].rms);
    }
  }
  return {std::clamp(out.min, -1.0f, 0.0f), Channel(out.max), Channel(out.rms)};
}

WaveformBars WaveformColumnBars(const Rect& rect, const WaveformColumn& column, float dpi_scale,
                                BarWidening widen) {
  WaveformBars bars;
  // Written as negated comparisons so that a NaN size also yields no bars.
  if (!(column.width > 0) || !(rect.height > 0)) return bars;
  // Slightly less than half the height, which leaves a margin of 1% of the height above and below
  // a full-scale bar.
  const float half = 0.49f * rect.height;
  const float centre = rect.y + rect.height / 2;
  const float lo = std::clamp(column.min, -1.0f, 0.0f);
  const float hi = Channel(column.max);
  const float r = Channel(column.rms);
  // One device pixel in DIPs, used as the minimum bar height; scales below 1 count as 1, so it
  // never exceeds one DIP.
  const float px = 1 / std::max(dpi_scale, 1.0f);
  const float width = widen == BarWidening::On ? column.width + px : column.width;
  // Without the threshold, the minimum height below would turn silence into a visible line along
  // the centre.
  if (hi > kBarThreshold || lo < -kBarThreshold) {
    const float top = centre - hi * half;
    bars.outer = {column.x, top, width, std::max(centre - lo * half - top, px)};
    bars.has_outer = true;
  }
  if (r > kBarThreshold) {
    const float h = std::max(r * half, px);
    bars.inner = {column.x, centre - h, width, 2 * h};
    bars.has_inner = true;
  }
  return bars;
}

std::uint32_t SpectrogramColorMap(float value) {
  // NaN is replaced before the clamp, which does not turn it into a number in range, and so takes
  // the first stop's colour.
  const float v = std::isnan(value) ? 0.0f : Channel(value);
  // Starting at 1 and stopping at the last index keeps both k - 1 and k valid. A value of 0.325
  // stops at k = 2 with f = 0.5, halfway between the stops at 0.20 and 0.45, which packs to
  // 0xFF0B3C5D.
  std::size_t k = 1;
  while (k < kSpectrogramStops.size() - 1 && kSpectrogramStops[k].at < v) ++k;
  const ColorStop& a = kSpectrogramStops[k - 1];
  const ColorStop& b = kSpectrogramStops[k];
  const float f = (v - a.at) / std::max(b.at - a.at, 0.0001f);
  auto byte = [f](float from, float to) {
    return static_cast<std::uint32_t>(Channel(from + (to - from) * f) * 255 + 0.5f);
  };
  // Alpha is always 255. On a little-endian machine the word lies in memory as B, G, R, A, the
  // layout of the bitmap format used for spectrograms.
  return 0xFF000000u | byte(a.r, b.r) << 16 | byte(a.g, b.g) << 8 | byte(a.b, b.b);
}

void Renderer::DrawWaveform(const Rect& rect, const float* samples, std::uint64_t count, const Color& color,
                            const Color& background, float playhead) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  // Filled before the data check, so a waveform without samples still shows its panel, though no
  // playhead.
  FillRoundedRect(rect, kBackgroundRadius, background);
  if (samples == nullptr || count == 0) return;
  const std::uint64_t n = ColumnCount(rect.width);
  const float px = 1 / std::max(dpi_scale_, 1.0f);
  const float half = 0.49f * rect.height;
  const float centre = rect.y + rect.height / 2;
  for (std::uint64_t i = 0; i < n; ++i) {
    const double per_column = static_cast<double>(count) / static_cast<double>(n);
    const RangePick pick = PickRange(static_cast<double>(i) * per_column, static_cast<double>(i + 1) * per_column,
                                     count);
    float value = 0;
    if (pick.interpolate) {
      value = Lerp(samples[pick.j], samples[pick.k], pick.t);
    } else {
      // Starts from 0 and keeps the largest sample, so negative samples add nothing; a NaN sample
      // loses the comparison and is skipped.
      for (std::uint64_t s = pick.first; s < pick.last; ++s) value = std::max(value, samples[s]);
    }
    const float amp = std::isnan(value) ? 0.0f : Channel(value);
    float x0 = 0, width = 0;
    ColumnSpan(rect, i, n, &x0, &width);
    if (!(width > 0) || !(amp > kBarThreshold)) continue;
    // Each bar reaches one device pixel into the next column, which covers the seam that
    // antialiased edges at fractional positions would leave.
    const float bar_width = width + px;
    FillRect({x0, centre - amp * half, bar_width, std::max(2 * amp * half, px)}, WithAlpha(color, kOuterAlpha));
    // Both bars come from the same amplitude, so they differ in height only when it is tiny: the
    // outer is at least one device pixel high, the inner at least two.
    const float h = std::max(amp * half, px);
    FillRect({x0, centre - h, bar_width, 2 * h}, WithAlpha(color, kInnerAlpha));
  }
  // Drawn last to lie over the bars. A negative, NaN or above 1 position draws no line; 0.25
  // across a rectangle at x 10 and 200 wide puts it at x 60.
  if (playhead >= 0 && playhead <= 1) {
    const float x = rect.x + playhead * rect.width;
    DrawLine({x, rect.y}, {x, rect.y + rect.height}, CurrentTheme().PlotHighlight, kPlayheadWidth);
  }
}

void Renderer::DrawPeakWaveform(const Rect& rect, const WaveformPeak* peaks, std::uint64_t count,
                                const Color& color) {
  if (!(rect.width > 0) || !(rect.height > 0) || peaks == nullptr || count == 0) return;
  const std::uint64_t n = ColumnCount(rect.width);
  // A shared scratch vector that keeps its capacity between draws. The drawing below reads it
  // through a raw pointer, so nothing on that path may resize it.
  std::vector<WaveformColumn>& columns = Pictures().columns;
  columns.resize(n);
  const double per_column = static_cast<double>(count) / static_cast<double>(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    WaveformColumn& c = columns[i];
    ColumnSpan(rect, i, n, &c.x, &c.width);
    const WaveformPeak p = ReducePeakRange(peaks, count, static_cast<float>(static_cast<double>(i) * per_column),
                                           static_cast<float>(static_cast<double>(i + 1) * per_column));
    c.min = p.min;
    c.max = p.max;
    c.rms = p.rms;
  }
  DrawWaveformColumns(rect, columns.data(), n, color);
}

void Renderer::FillWaveformColumns(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                                   const Color& outer, const Color& inner) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const WaveformBars bars = WaveformColumnBars(rect, columns[i], dpi_scale_, BarWidening::On);
    // Outer before inner, so the stronger rms bar lands on top of the translucent peak bar.
    if (bars.has_outer) FillRect(bars.outer, outer);
    if (bars.has_inner) FillRect(bars.inner, inner);
  }
}

void Renderer::DrawWaveformColumns(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                                   const Color& color) {
  if (columns == nullptr || count == 0 || !(rect.height > 0)) return;
  const Color outer = WithAlpha(color, kOuterAlpha);
  const Color inner = WithAlpha(color, kInnerAlpha);
  // While recording, or without a Direct2D target and factory, the bars go through FillRect, the
  // one route here that does not need Direct2D objects.
  if (current_recorder_ || !d2d_->target || !d2d_->factory) {
    FillWaveformColumns(rect, columns, count, outer, inner);
    return;
  }
  if (DrawColumnSprites(rect, columns, count, outer, inner)) return;
  // The geometry path returns false only before it touches the counters or draws, so falling back
  // to fills repeats nothing.
  if (!DrawColumnGeometries(rect, columns, count, outer, inner)) FillWaveformColumns(rect, columns, count, outer, inner);
}

// One sprite per bar over the white pixel; true when the columns were dealt
// with here (drawn, suppressed or empty).
bool Renderer::DrawColumnSprites(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                                 const Color& outer, const Color& inner) {
  // False means nothing was drawn and the caller must try the next path.
  if (!d2d_->context || !d2d_->sprite_batch || !d2d_->white_pixel) return false;
  PictureResources& p = Pictures();
  std::vector<d2d::RectF>& destinations = p.sprite_destinations;
  std::vector<d2d::ColorF>& colors = p.sprite_colors;
  destinations.clear();
  colors.clear();
  destinations.reserve(2 * count);
  colors.reserve(2 * count);
  // The shared brush's rule: the colour's alpha times the current opacity.
  const float opacity = CurrentOpacity();
  const d2d::ColorF outer_color{outer.r, outer.g, outer.b, outer.a * opacity};
  const d2d::ColorF inner_color{inner.r, inner.g, inner.b, inner.a * opacity};
  bool any_outer = false, any_inner = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Not widened: these sprites are drawn aliased, and overlapping translucent bars would blend
    // twice and show darker or brighter strips.
    const WaveformBars bars = WaveformColumnBars(rect, columns[i], dpi_scale_, BarWidening::Off);
    if (bars.has_outer) {
      destinations.push_back(ToRectF(bars.outer));
      colors.push_back(outer_color);
      any_outer = true;
    }
    if (bars.has_inner) {
      destinations.push_back(ToRectF(bars.inner));
      colors.push_back(inner_color);
      any_inner = true;
    }
  }
  // Counts one rectangle per kind of bar, not per column, matching the geometry path, which makes
  // one fill for each kind.
  if (draw_counting_) counters_.rects += (any_outer ? 1 : 0) + (any_inner ? 1 : 0);
  if (ShapeSuppressed(kSuppressShape) || destinations.empty()) return true;
  d2d::SpriteBatch& batch = *d2d_->sprite_batch;
  batch.Clear();
  static constexpr d2d::RectU kWhole{0, 0, 1, 1};
  // The zero strides make every sprite reuse the single source rectangle and no transform, while
  // destinations and colours advance one element per sprite.
  if (d2d::FAILED(batch.AddSprites(static_cast<std::uint32_t>(destinations.size()), destinations.data(), &kWhole,
                                   colors.data(), nullptr, sizeof(d2d::RectF), 0, sizeof(d2d::ColorF), 0))) {
    // The geometry path counts the bars again.
    if (draw_counting_) counters_.rects -= (any_outer ? 1 : 0) + (any_inner ? 1 : 0);
    return false;
  }
  d2d::DeviceContext& context = *d2d_->context;
  const d2d::AntialiasMode previous = context.GetAntialiasMode();
  // Direct2D accepts a sprite batch only in aliased mode, so the mode is switched for this call
  // and then restored for later shapes.
  context.SetAntialiasMode(d2d::AntialiasMode::ALIASED);
  context.DrawSpriteBatch(&batch, d2d_->white_pixel.get(), d2d::BitmapInterpolationMode::NEAREST_NEIGHBOR,
                          d2d::SpriteOptions::CLAMP_TO_SOURCE_RECTANGLE);
  context.SetAntialiasMode(previous);
  batch.Clear();
  return true;
}

// All outer and all inner bars as two path geometries from the 8-slot
// cache; false when they cannot be built.
bool Renderer::DrawColumnGeometries(const Rect& rect, const WaveformColumn* columns, std::uint64_t count,
                                    const Color& outer, const Color& inner) {
  // The key covers what shapes the bars: rectangle, scale, count and column data. Colour is left
  // out because it is applied at fill time, so recolouring reuses the geometry.
  std::uint64_t key = Fnv1a64(&rect, sizeof rect, kGeometryKeyBasis);
  key = Fnv1a64(&dpi_scale_, sizeof dpi_scale_, key);
  key = Fnv1a64(&count, sizeof count, key);
  key = Fnv1a64(columns, sizeof(WaveformColumn) * count, key);

  PictureResources& p = Pictures();
  auto& slots = p.waveform_slots;
  auto slot = std::find_if(slots.begin(), slots.end(), [&](const WaveformGeometrySlot& s) {
    return s.valid && s.key == key && s.count == count;
  });
  if (slot == slots.end()) {
    // Takes an unused slot first, otherwise the one with the oldest stamp. The slot is overwritten
    // only after both paths are complete, so a failed build leaves the old entry usable.
    slot = std::find_if(slots.begin(), slots.end(), [](const WaveformGeometrySlot& s) { return !s.valid; });
    if (slot == slots.end()) {
      slot = std::min_element(slots.begin(), slots.end(), [](const WaveformGeometrySlot& a, const WaveformGeometrySlot& b) {
        return a.stamp < b.stamp;
      });
    }
    std::shared_ptr<d2d::PathGeometry> outer_path, inner_path;
    std::shared_ptr<d2d::GeometrySink> outer_sink, inner_sink;
    d2d::Factory& factory = *d2d_->factory;
    if (d2d::FAILED(factory.CreatePathGeometry(&outer_path)) || d2d::FAILED(factory.CreatePathGeometry(&inner_path)) ||
        d2d::FAILED(outer_path->Open(&outer_sink)) || d2d::FAILED(inner_path->Open(&inner_sink))) {
      return false;
    }
    bool has_outer = false, has_inner = false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const WaveformBars bars = WaveformColumnBars(rect, columns[i], dpi_scale_, BarWidening::Off);
      if (bars.has_outer) {
        AddRectangleFigure(outer_sink.get(), bars.outer);
        has_outer = true;
      }
      if (bars.has_inner) {
        AddRectangleFigure(inner_sink.get(), bars.inner);
        has_inner = true;
      }
    }
    // A path geometry can be filled only after its sink is closed, and errors from adding figures
    // surface here.
    if (d2d::FAILED(outer_sink->Close()) || d2d::FAILED(inner_sink->Close())) return false;
    ++waveform_geometry_builds_;
    *slot = {.key = key,
             .count = count,
             .stamp = 0,
             .valid = true,
             .has_outer = has_outer,
             .has_inner = has_inner,
             .outer = std::move(outer_path),
             .inner = std::move(inner_path)};
  }
  slot->stamp = ++p.waveform_uses;
  if (draw_counting_) counters_.rects += (slot->has_outer ? 1 : 0) + (slot->has_inner ? 1 : 0);
  // Suppressed drawing still returns true, since the bars were handled; false would send the
  // caller on to the fills.
  if (ShapeSuppressed(kSuppressShape) || !d2d_->context) return true;
  if (auto* brush = BrushFor(outer)) d2d_->context->FillGeometry(slot->outer.get(), brush);
  if (auto* brush = BrushFor(inner)) d2d_->context->FillGeometry(slot->inner.get(), brush);
  return true;
}

std::size_t Renderer::WaveformGeometryCount() const {
  if (!picture_resources_) return 0;
  const auto& slots = picture_resources_->waveform_slots;
  return static_cast<std::size_t>(
      std::count_if(slots.begin(), slots.end(), [](const WaveformGeometrySlot& s) { return s.valid; }));
}

void Renderer::DrawSpectrogram(const Rect& rect, const float* values, std::uint64_t width, std::uint64_t height,
                               std::uint64_t version, std::uint64_t key) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  if (draw_counting_) {
    ++counters_.rounded_rects;
    CountFullSurfaceFill(rect);
  }
  const Theme& theme = CurrentTheme();
  if (current_recorder_) {
    current_recorder_->FillRoundedRect(rect, kBackgroundRadius, render::PackColor(theme.PlotBackground));
  }
  if (d2d_->context && !ShapeSuppressed(kSuppressShape)) {
    if (auto* brush = BrushFor(theme.PlotBackground)) {
      d2d_->context->FillRoundedRectangle({ToRectF(rect), kBackgroundRadius, kBackgroundRadius}, brush);
    }
  }
  // Stops after the background, so missing values or a zero key leave an empty panel without a
  // border.
  if (values == nullptr || width == 0 || height == 0 || key == 0) return;
  // The sides are checked first, which keeps the product within 2^32 and clear of 64-bit overflow.
  // A grid of 65536 by 1024 just fits; at four bytes a cell that is 256 MiB.
  if (width > kMaxSpectrogramSide || height > kMaxSpectrogramSide || width * height > kMaxSpectrogramCells) return;

  // A GPU painter may keep a Direct2D target while its context is parked:
  // only a live context draws the Direct2D bitmap.
  const bool direct2d = d2d_->target && d2d_->context;
  PictureResources& p = Pictures();
  SpectrogramEntry& entry = p.spectrograms[key];
  // The values themselves are not compared, so a caller that changes them in place must pass a new
  // version to have them shown.
  if (!entry.bitmap || entry.version != version || entry.width != width || entry.height != height) {
    ++spectrogram_builds_;
    entry.pixels.resize(width * height);
    // The values are read row by row, width at a time, matching the row pitch of w * 4 bytes given
    // to the bitmap.
    for (std::uint64_t i = 0; i < width * height; ++i) entry.pixels[i] = SpectrogramColorMap(values[i]);
    entry.bitmap.reset();
    if (direct2d) {
      const d2d::BitmapProperties1 props{
          .pixelFormat = {d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::IGNORE}, .dpiX = 96, .dpiY = 96};
      const auto w = static_cast<std::uint32_t>(width);
      if (d2d::FAILED(d2d_->context->CreateBitmap({w, static_cast<std::uint32_t>(height)}, entry.pixels.data(),
                                                  w * 4, props, &entry.bitmap))) {
        // Removing the entry makes the next draw try again. The reference to it is dead from here
        // on, hence the immediate return.
        p.spectrograms.erase(key);
        return;
      }
    }
    entry.version = version;
    entry.width = width;
    entry.height = height;
  }
  if (direct2d) {
    const d2d::RectF destination = ToRectF(rect);
    d2d_->context->DrawBitmap(entry.bitmap.get(), &destination, CurrentOpacity(), d2d::InterpolationMode::LINEAR,
                              nullptr);
  } else {
    DrawBitmap({.pixels = reinterpret_cast<const std::uint8_t*>(entry.pixels.data()),
                .width = static_cast<std::int32_t>(width),
                .height = static_cast<std::int32_t>(height),
                .version = version,
                .key = reinterpret_cast<std::uintptr_t>(entry.pixels.data()),
                .opacity = 1,
                .alpha = ImageAlpha::Opaque},
               rect);
  }
  // Stroked last so that the square corners of the picture do not cover the border line.
  StrokeRoundedRect(rect, kBackgroundRadius, WithAlpha(theme.Border, 0.55f), 1);
}

}  // namespace vx::ui
