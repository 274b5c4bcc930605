// Digests of recorded primitives and the comparison of two frames.
#include "toolkit/painter/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace vx::ui {
namespace {

using render::PrimitiveKind;
using render::PrimitiveRecord;
using render::PrimitiveRecorder;

// Device pixels every record's bounds grow by: anti-aliased edges and the
// rounding of the snapped shapes.
constexpr float kEdgePixels = 2.0f;
// Beyond this (in DIPs) a widening stands for the whole surface.
constexpr float kFarAway = 1.0e7f;

// 64-bit FNV-1a over raw bytes.
class Hasher {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= bytes[i];
      hash_ *= 0x100000001B3ull;
    }
  }
  // Hashes the value's raw bytes, so it suits plain data without pointers to content. Floats count
  // by their bits: 0.0 and -0.0 hash differently, which costs a repaint but loses no change.
  template <typename T>
  void Value(const T& value) {
    Bytes(&value, sizeof value);
  }
  std::uint64_t Result() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The clip and transform are hashed by value, so the same rectangle under another clip id is no
// change. The field aux goes in as it stands, even where it is a table index, so a text whose run
// moved to another index counts as changed.
void HashRecord(const PrimitiveRecorder& recorder, const PrimitiveRecord& record, Hasher& h) {
  h.Value(record.kind);
  h.Value(record.flags);
  h.Value(record.geometry);
  h.Value(record.color);
  h.Value(record.aux);
  h.Value(record.param);
  const Rect& clip = recorder.ClipRects()[record.clip_id];
  h.Value(clip);
  const Transform& t = recorder.TransformAt(record.transform_index);
  h.Value(t);
  switch (record.kind) {
    case PrimitiveKind::Text:
      // An index past the table adds no content; the record then hashes by its common fields
      // alone. The other kinds below are guarded the same way.
      if (record.aux < recorder.TextRuns().size()) {
        const render::TextRunRecord& run = recorder.TextRuns()[record.aux];
        const std::wstring_view text = recorder.TextSpan(run);
        h.Bytes(text.data(), text.size() * sizeof(wchar_t));
        h.Value(run.size);
        h.Value(run.font);
        h.Value(run.flags);
      }
      break;
    case PrimitiveKind::Icon:
      if (record.aux < recorder.IconEntries().size()) {
        const std::string_view bytes = recorder.IconData(recorder.IconEntries()[record.aux]);
        h.Bytes(bytes.data(), bytes.size());
      }
      break;
    case PrimitiveKind::Triangle:
      if (record.aux < recorder.Triangles().size()) h.Value(recorder.Triangles()[record.aux]);
      break;
    case PrimitiveKind::Image:
      if (record.aux < recorder.ImageDraws().size()) {
        const render::ImageDrawRecord& draw = recorder.ImageDraws()[record.aux];
        h.Value(draw.texture);
        h.Value(draw.source_left);
        h.Value(draw.source_top);
        h.Value(draw.source_right);
        h.Value(draw.source_bottom);
        h.Value(draw.extended_range);
        h.Value(draw.sample_flag);
        // Index 0 is treated as no matrix. Otherwise the matrix values are hashed and not their
        // index.
        if (draw.color_matrix != 0 && draw.color_matrix < recorder.ColorMatrices().size()) {
          h.Value(recorder.ColorMatrices()[draw.color_matrix].m);
        }
      }
      break;
    default:
      break;
  }
}

// How far, in the record's own units, its pixels may reach past its geometry.
float Widening(const PrimitiveRecorder& recorder, const PrimitiveRecord& record) {
  switch (record.kind) {
    case PrimitiveKind::Shadow:
      // aux holds the blur in 8.8 fixed point; its largest value is a clamp.
      if (record.aux >= 65533) return kFarAway;
      // A stored 512 is a blur of 2.0, which gives 4 x 2 + 2 = 10.
      return 4.0f * static_cast<float>(record.aux) / 256.0f + 2.0f;
    case PrimitiveKind::Text:
      // A whole text size on each side leaves room for glyphs that overhang their box: size 14
      // widens by 16.
      if (record.aux < recorder.TextRuns().size()) return recorder.TextRuns()[record.aux].size + 2.0f;
      return kFarAway;
    case PrimitiveKind::Line:
    case PrimitiveKind::Rect:
    case PrimitiveKind::RoundedRect:
    case PrimitiveKind::Circle:
      // For these shapes aux is an 8.8 fixed-point amount: param 1.5 with aux 128 gives 1.5 + 0.5
      // + 1 = 3.
      return std::fabs(record.param) + static_cast<float>(record.aux) / 256.0f + 1.0f;
    default:
      // Leaves aux out, because for icons, triangles and images it is a table index and not a
      // length.
      return std::fabs(record.param) + 1.0f;
  }
}

// The record's extent in DIPs under its transform and clip; empty when clipped away.
Rect RecordExtent(const PrimitiveRecorder& recorder, const PrimitiveRecord& record) {
  const auto& g = record.geometry;
  // A line stores two end points, the other kinds an origin and a size. A line from (10, 20) to
  // (4, 50) becomes x 4, y 20, width 6, height 30.
  const Rect box = record.kind == PrimitiveKind::Line
                   ? Rect{std::min(g[0], g[2]), std::min(g[1], g[3]), std::fabs(g[2] - g[0]), std::fabs(g[3] - g[1])}
                   : Rect{g[0], g[1], g[2], g[3]};
  const float w = Widening(recorder, record);
  // Written as a negated comparison so that a NaN widening also ends here. An extent that cannot
  // be computed becomes the base clip, which means too much damage instead of too little.
  if (!(w < kFarAway) || !std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) ||
      !std::isfinite(box.height)) {
    return PrimitiveRecorder::kBaseClip;
  }
  const Rect local{box.x - w, box.y - w, std::fabs(box.width) + 2 * w, std::fabs(box.height) + 2 * w};
  const Transform& t = recorder.TransformAt(record.transform_index);
  // All four corners are mapped, since under a rotation any of them can become the leftmost or the
  // topmost.
  const Point corners[4] = {t.Apply({local.x, local.y}), t.Apply({local.x + local.width, local.y}),
                            t.Apply({local.x, local.y + local.height}),
                            t.Apply({local.x + local.width, local.y + local.height})};
  float left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
  for (const Point& p : corners) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // The clip is applied after the transform, so it is in the same space as the mapped corners.
  const Rect& clip = recorder.ClipRects()[record.clip_id];
  left = std::max(left, clip.x);
  top = std::max(top, clip.y);
  right = std::min(right, clip.x + clip.width);
  bottom = std::min(bottom, clip.y + clip.height);
  if (!(right > left) || !(bottom > top)) return {};
  return {left, top, right - left, bottom - top};
}

// Converting a double outside the range of the integer type is undefined; 1e9 fits, and so does
// the difference of two clamped values.
std::int32_t ClampToPixel(double v) {
  return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}

}  // namespace

// Empty rectangles are dropped first. Otherwise joining the default {0, 0, 0, 0} with {50, 60, 70,
// 80} would stretch the result to the origin, and CompareFrames starts its damage from that
// default.
PixelRect PixelRect::United(const PixelRect& other) const {
  if (other.Empty()) return *this;
  if (Empty()) return other;
  return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
          std::max(bottom, other.bottom)};
}

// Every empty result becomes the zero rectangle, so rectangles that miss each other do not yield
// crossed edges.
PixelRect PixelRect::Intersected(const PixelRect& other) const {
  PixelRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
              std::min(bottom, other.bottom)};
  return r.Empty() ? PixelRect{} : r;
}

// Compare digests made at the same dpi_scale: the scale shapes the bounds but is not part of the
// hash.
bool DigestFrame(const PrimitiveRecorder& recorder, float dpi_scale, std::vector<RecordDigest>* out) {
  out->clear();
  if (recorder.ClipRects().size() >= PrimitiveRecorder::kMaxTableEntries ||
      recorder.Transforms().size() >= PrimitiveRecorder::kMaxTableEntries) {
    return false;
  }
  const double scale = dpi_scale > 0 ? dpi_scale : 1.0;
  out->reserve(recorder.Records().size());
  for (const PrimitiveRecord& record : recorder.Records()) {
    Hasher h;
    HashRecord(recorder, record, h);
    const Rect extent = RecordExtent(recorder, record);
    PixelRect bounds;
    if (extent.width > 0 && extent.height > 0) {
      // Edges round outward after the margin is added. At scale 1.5, x 10 with width 20 covers 15
      // to 45 and becomes 13 to 47.
      bounds = {ClampToPixel(std::floor(extent.x * scale - kEdgePixels)),
                ClampToPixel(std::floor(extent.y * scale - kEdgePixels)),
                ClampToPixel(std::ceil((extent.x + extent.width) * scale + kEdgePixels)),
                ClampToPixel(std::ceil((extent.y + extent.height) * scale + kEdgePixels))};
    }
    // A record that is clipped away still gets a digest. Its empty bounds add no damage, but its
    // hash still takes part in the order check.
    out->push_back({h.Result(), bounds});
  }
  return true;
}

// Equal sequences end at once. Otherwise the records split into those found in one frame, whose
// bounds make the damage, and those found in both, whose order must match. From A B C to A D C,
// the damage is B joined with D.
FrameDamage CompareFrames(const std::vector<RecordDigest>& before, const std::vector<RecordDigest>& after,
                          std::int32_t surface_width, std::int32_t surface_height) {
  const PixelRect surface{0, 0, surface_width, surface_height};
  const auto same = [](const RecordDigest& a, const RecordDigest& b) { return a.hash == b.hash; };
  if (std::equal(before.begin(), before.end(), after.begin(), after.end(), same)) {
    return {FrameChange::None, {}};
  }
  // The hash includes the bounds' inputs, so equal hashes draw the same
  // pixels in the same place. A pixel outside every unmatched record sees
  // the same records; it keeps its colour when they come in the same order.
  std::unordered_map<std::uint64_t, std::uint32_t> inBefore, inAfter;
  // Only the presence of a hash is looked up later, not its count.
  for (const RecordDigest& d : before) ++inBefore[d.hash];
  for (const RecordDigest& d : after) ++inAfter[d.hash];
  PixelRect damage;
  std::vector<std::uint64_t> keptBefore, keptAfter;
  for (const RecordDigest& d : before) {
    if (inAfter.count(d.hash) == 0) {
      damage = damage.United(d.bounds);
    } else {
      keptBefore.push_back(d.hash);
    }
  }
  for (const RecordDigest& d : after) {
    if (inBefore.count(d.hash) == 0) {
      damage = damage.United(d.bounds);
    } else {
      keptAfter.push_back(d.hash);
    }
  }
  // Covers reordering, where A B becoming B A can change which one is on top, and duplicates: A A
  // becoming A leaves lists of different length. Neither has an unmatched record to take bounds
  // from, so the whole surface is redrawn.
  if (keptBefore != keptAfter) return {FrameChange::Whole, surface};
  damage = damage.Intersected(surface);
  // The frames differ, but only in records that touch no pixel of the surface.
  if (damage.Empty()) return {FrameChange::None, {}};
  return {FrameChange::Region, damage};
}

}  // namespace vx::ui
