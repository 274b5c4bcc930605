// What changed between two frames of a painter: each recorded primitive
// reduced to a digest (a hash of everything that decides its pixels, and the
// device pixels it may touch), and the comparison of two frames' digests
// into no change, one damaged rectangle, or the whole surface.
#pragma once

#include <cstdint>
#include <vector>

namespace vx::ui {

namespace render {
class PrimitiveRecorder;
}

// A rectangle of device pixels, right and bottom exclusive.
struct PixelRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  // The smallest rectangle holding both (an empty one adds nothing).
  PixelRect United(const PixelRect& other) const;
  PixelRect Intersected(const PixelRect& other) const;
  bool operator==(const PixelRect&) const = default;
};

// One recorded primitive: its hash and the device pixels it may change.
struct RecordDigest {
  std::uint64_t hash = 0;
  PixelRect bounds;
};

enum class FrameChange : std::uint8_t { None, Region, Whole };

struct FrameDamage {
  FrameChange change = FrameChange::Whole;
  PixelRect region;  // Region: the damaged pixels; Whole: the surface
};

// The digests of a recorded frame, in drawing order. The hash covers the
// kind, geometry, colour and parameters, the resolved clip and transform and
// the text, icon, triangle and image data a record refers to; the bounds are
// the record's clipped extent at dpi_scale, widened for anti-aliasing,
// strokes, blur and glyph overhang. False when the recording cannot stand
// for the frame (a full clip or transform table).
bool DigestFrame(const render::PrimitiveRecorder& recorder, float dpi_scale, std::vector<RecordDigest>* out);

// The damage between two frames on a surface of the size: None when the
// digests match in order; Region when the records found in only one frame
// cover the change and the others keep their order (the union of those
// records' bounds, clipped to the surface); Whole otherwise.
FrameDamage CompareFrames(const std::vector<RecordDigest>& before, const std::vector<RecordDigest>& after,
                          std::int32_t surface_width, std::int32_t surface_height);

}  // namespace vx::ui
