// Dash emission onto the recorder (see dash_emission.h).
#include "toolkit/painter/dash_emission.h"

#include <algorithm>
#include <cmath>

#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/shape_geometry.h"

namespace vx::ui {
namespace {

// Cuts a segment into dashes and records each as a line, a pill or a line with end dots.
// ForEachDash does all the measuring and clipping, and the recording functions differ only in the
// dash length they ask for and in what they emit for each piece.
enum class DashLength { Full, Shortened };

// Calls emit(p0, p1) for each non-empty dash of p -> q.
template <typename Emit>
void ForEachDash(Point p, Point q, float width, float dash, float offset, DashLength length, Emit&& emit) {
  const float dx = q.x - p.x;
  const float dy = q.y - p.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;
  const Point dir = UnitDirection(p, q);
  const float w = width > 0 ? width : 1.0f;
  const float k = dash > 0 ? dash : 1.0f;
  const float period = 2 * k * w;
  // Round caps add half a width at each end, so the body gives up one width. For width 4 and dash
  // 3 the period is 24 and the body 8, which the caps bring back to the full 12.
  const float d = length == DashLength::Shortened ? std::max(k - 1, 0.05f) * w : k * w;
  // Brings the start into (-period, 0], so the pattern already covers the segment's first point.
  // With width 4, period 24 and offset 1, s is -4 and a full dash of 12 shows from 0 to 8. fmod
  // keeps the sign of its argument, so a negative offset yields a positive s that has to move back
  // one period.
  float s = -std::fmod(w * offset, period);
  if (s > 0) s -= period;
  if (!std::isfinite(s)) return;
  int dashes = 0;
  for (; s < len && dashes < kMaxDashesPerSegment; s += period) {
    const float s0 = std::max(s, 0.0f);
    const float s1 = std::min(s + d, len);
    // A dash clipped away before the start point is passed over without counting towards the
    // limit.
    if (!(s1 > s0)) continue;
    emit(Point{p.x + dir.x * s0, p.y + dir.y * s0}, Point{p.x + dir.x * s1, p.y + dir.y * s1});
    ++dashes;
  }
}

}  // namespace

// Points closer than about a millionth give a zero vector instead of a division by almost nothing.
Point UnitDirection(Point from, Point to) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 1e-6f)) return {0, 0};
  return {dx / len, dy / len};
}

void RecordFlatDashes(render::PrimitiveRecorder& recorder, Point p, Point q, std::uint32_t color, float width,
                      float dash, float offset) {
  RecordDashSegments(recorder, p, q, color, width, dash, offset, 0);
}

void RecordDashSegments(render::PrimitiveRecorder& recorder, Point p, Point q, std::uint32_t color, float width,
                        float dash, float offset, std::int32_t cap_style) {
  const DashLength length = cap_style == 1 ? DashLength::Shortened : DashLength::Full;
  ForEachDash(p, q, width, dash, offset, length,
              [&](Point p0, Point p1) { recorder.DrawLine(p0, p1, color, width); });
}

void RecordRoundCapDashes(render::PrimitiveRecorder& recorder, Point p, Point q, std::uint32_t color, float width,
                          float dash, float offset) {
  const float r = (width > 0 ? width : 1.0f) * 0.5f;
  ForEachDash(p, q, width, dash, offset, DashLength::Shortened, [&](Point p0, Point p1) {
    // Nearly axis-aligned dashes need one primitive instead of three. From (10, 5) to (18, 5) at
    // width 4, the pill starts at (8, 3) and measures 12 by 4.
    if (std::fabs(p0.y - p1.y) < 0.01f) {
      recorder.FillRoundedRect({std::min(p0.x, p1.x) - r, p0.y - r, std::fabs(p1.x - p0.x) + 2 * r, 2 * r}, r,
                               color);
    } else if (std::fabs(p0.x - p1.x) < 0.01f) {
      recorder.FillRoundedRect({p0.x - r, std::min(p0.y, p1.y) - r, 2 * r, std::fabs(p1.y - p0.y) + 2 * r}, r,
                               color);
    } else {
      recorder.DrawLine(p0, p1, color, width);
      recorder.FillCircle(p0, r, color);
      recorder.FillCircle(p1, r, color);
    }
  });
}

}  // namespace vx::ui
