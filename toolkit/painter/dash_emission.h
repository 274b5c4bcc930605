// Cutting a dashed stroke into recorder primitives: the dash and gap are equal,
// both measured in stroke widths, the offset shifts the pattern so that a
// positive offset starts the first dash before the start point. At most
// kMaxDashesPerSegment dashes are recorded per segment.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace vx::ui {
namespace render {
class PrimitiveRecorder;
}

inline constexpr int kMaxDashesPerSegment = 512;

// Each dash as a Line record of the given width (a width or dash of 0 or
// less counts as 1 for the lengths).
void RecordFlatDashes(render::PrimitiveRecorder& recorder, Point p, Point q, std::uint32_t color, float width,
                      float dash, float offset);
// Round caps: each dash shortened to max(dash - 1, 0.05) widths, recorded as
// a pill (horizontal or vertical) or as a line with a dot at each end.
void RecordRoundCapDashes(render::PrimitiveRecorder& recorder, Point p, Point q, std::uint32_t color, float width,
                          float dash, float offset);
// Plain Line records; cap style 1 shortens the dashes as the round caps do.
void RecordDashSegments(render::PrimitiveRecorder& recorder, Point p, Point q, std::uint32_t color, float width,
                        float dash, float offset, std::int32_t cap_style);

}  // namespace vx::ui
