// The painter's dashed lines and dashed rectangle outlines: dash by dash on
// the recorder, with one cached dashed stroke style on Direct2D.
#include <algorithm>
#include <cmath>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/dash_emission.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {
// The size test uses "greater than" and runs before the insert, so the cache can reach 65 styles.
// The next miss then empties it whole rather than choosing one style to drop.
constexpr std::size_t kMaxDashStylesBeforeReset = 64;
}

std::size_t Renderer::DashStyleCount() const { return shape_resources_ ? shape_resources_->dash_styles.size() : 0; }

// Returns a pointer the cache owns. A later miss may clear the cache and ReleaseDeviceResources
// drops it, so use the result at once and do not store it. Null means there is no factory or the
// style could not be created.
d2d::StrokeStyle* Renderer::DashStrokeStyle(float dash, float width, float offset, std::int32_t cap_style) {
  if (!d2d_->factory) return nullptr;
  const float w = width > 0 ? width : 1.0f;
  const float k = std::max(dash / w, 0.25f);  // NaN becomes 0.25
  // Direct2D measures custom dashes in multiples of the stroke width, hence the divisions by the
  // width. Dash 4 at width 2 gives k = 2 and a period of 4: one dash and an equal gap.
  const float period = 2 * k;
  float phase = std::fmod(offset / w, period);
  if (!std::isfinite(phase)) phase = 0;
  // fmod keeps the sign of the offset, so a negative phase moves up by one period: -1 with period
  // 4 becomes 3.
  if (phase < 0) phase += period;
  // Cutting the phase to sixteenths lets a moving offset share 16 styles per dash length and cap.
  // Phase 1.5 of period 4 gives key 6. The modulo covers a tiny negative phase that rounds to a
  // full period after the addition.
  const auto phase_key = static_cast<std::uint32_t>(phase / period * 16) % 16;
  const DashStyleKey key{static_cast<std::uint32_t>(k * 100 + 0.5f), phase_key, static_cast<std::uint32_t>(cap_style)};
  auto& cache = Shapes().dash_styles;
  if (auto found = cache.find(key); found != cache.end()) return found->second.get();
  if (cache.size() > kMaxDashStylesBeforeReset) cache.clear();
  const bool round = cap_style == 1;
  // Round caps add half a stroke width at both ends, so the dash gives up one width to the gap: k
  // = 2 is stored as 1 and 3 but looks like 2 and 2. The floor keeps the dash above zero when k is
  // 1 or less.
  const float first = round ? std::max(k - 1, 0.05f) : k;
  const float dashes[2] = {first, period - first};
  const d2d::CapStyle cap = round ? d2d::CapStyle::ROUND : d2d::CapStyle::FLAT;
  d2d::StrokeStyleProperties props;
  props.startCap = cap;
  props.endCap = cap;
  props.dashCap = cap;
  props.lineJoin = d2d::LineJoin::MITER;
  props.miterLimit = 10.0f;
  props.dashStyle = d2d::DashStyle::CUSTOM;
  // Rebuilt from the key, not the exact phase, so the style suits later hits on the same key: 6 *
  // 0.0625 * 4 = 1.5.
  props.dashOffset = static_cast<float>(phase_key) * 0.0625f * period;
  std::shared_ptr<d2d::StrokeStyle> style;
  if (d2d::FAILED(d2d_->factory->CreateStrokeStyle(props, dashes, 2, &style)) || !style) return nullptr;
  return cache.emplace(key, std::move(style)).first->second.get();
}

void Renderer::RecordDashedLine(Point a, Point b, const Color& color, float width, float dash, float offset,
                                std::int32_t cap_style) {
  if (draw_counting_) {
    ++counters_.dashed_lines;
    if (std::fabs(a.y - b.y) < 0.01f && a.x != b.x) {
      ++counters_.horizontal_dashed_lines;
      counters_.horizontal_dash_length += std::fabs(b.x - a.x);
    }
  }
  if (!current_recorder_) return;
  const std::uint32_t packed = render::PackColor(color);
  if (cap_style == 1) {
    RecordRoundCapDashes(*current_recorder_, a, b, packed, width, dash, offset);
  } else {
    RecordFlatDashes(*current_recorder_, a, b, packed, width, dash, offset);
  }
}

void Renderer::DrawDashedLine(Point a, Point b, const Color& color, float width, float dash, float offset,
                              std::int32_t cap_style) {
  RecordDashedLine(a, b, color, width, dash, offset, cap_style);
  if (!d2d_->context) return;
  auto* brush = BrushFor(color);
  if (!brush) return;
  d2d::StrokeStyle* style = DashStrokeStyle(dash, width, offset, cap_style);
  // With a null style Direct2D draws a solid line, so a failed style costs the dashes and not the
  // line.
  d2d_->context->DrawLine({a.x, a.y}, {b.x, b.y}, brush, width, style);
}

void Renderer::RecordDashedRect(const Rect& rect, const Color& color, float width, float dash, float offset) {
  if (!current_recorder_) return;
  const std::uint32_t packed = render::PackColor(color);
  const float w = width > 0 ? width : 1.0f;
  // The fifth corner repeats the first, so corners[edge + 1] is in range for the closing edge.
  const Point corners[5] = {{rect.x, rect.y},
                            {rect.x + rect.width, rect.y},
                            {rect.x + rect.width, rect.y + rect.height},
                            {rect.x, rect.y + rect.height},
                            {rect.x, rect.y}};
  float phase = offset;
  for (int edge = 0; edge < 4; ++edge) {
    RecordFlatDashes(*current_recorder_, corners[edge], corners[edge + 1], packed, width, dash, phase);
    const float edge_length = edge % 2 == 0 ? rect.width : rect.height;
    phase += edge_length / w;
  }
}

void Renderer::StrokeDashedRect(const Rect& rect, const Color& color, float width, float dash, float offset) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  RecordDashedRect(rect, color, width, dash, offset);
  if (!d2d_->context) return;
  auto* brush = BrushFor(color);
  if (!brush) return;
  d2d::StrokeStyle* style = DashStrokeStyle(dash, width, offset, 0);
  d2d_->context->DrawRectangle({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height}, brush, width, style);
}

}  // namespace vx::ui
