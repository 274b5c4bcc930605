// Recording, stacks and batching of the GPU frame's display list.
#include "toolkit/gpu/recorder/primitive_recorder.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace vx::ui::render {
namespace {

// Turns painter calls into a flat list of records; bulky data such as text, icon bytes, triangle
// corners and image arguments goes into side tables that a record reaches through an index in aux.
// Recording calls end in PushRecord, which stamps the clip, transform and opacity now on top of
// the stacks, so a push or pop affects later records but not earlier ones. BuildBatches runs once
// the list is complete, since another record marks the split as out of date, and ClearForReuse
// starts the next frame. CullingRecorder sits in front, packs colours and forwards the draws that
// pass its visibility test.
std::uint32_t ChannelByte(float c) { return vx::ColorChannelToByte(c); }

std::array<float, 4> GeometryOf(const Rect& rect) {
  return {rect.x, rect.y, rect.width, rect.height};
}

// Exact comparison with no tolerance: PushClip uses it to reuse a table entry, and a near miss
// merely costs one more entry.
bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

// The switch has no default label, so a compiler can warn when a new kind is not listed; values
// outside the enumeration fall through to None.
BatchClass BatchClassOf(PrimitiveKind kind) {
  switch (kind) {
    case PrimitiveKind::Rect:
    case PrimitiveKind::Pattern:
    case PrimitiveKind::Line:
    case PrimitiveKind::Circle:
    case PrimitiveKind::Triangle:
      return BatchClass::Shapes;
    case PrimitiveKind::RoundedRect:
    case PrimitiveKind::RoundedGradient:
    case PrimitiveKind::Shadow:
    case PrimitiveKind::Glow:
      return BatchClass::RoundedShapes;
    case PrimitiveKind::Text:
      return BatchClass::Text;
    case PrimitiveKind::Image:
      return BatchClass::Images;
    case PrimitiveKind::Icon:
      return BatchClass::Icons;
  }
  return BatchClass::None;
}

// Opaque red (a 1, r 1, g 0, b 0) gives 0xFFFF0000.
std::uint32_t PackColor(const Color& color) {
  return ChannelByte(color.a) << 24 | ChannelByte(color.r) << 16 | ChannelByte(color.g) << 8 |
         ChannelByte(color.b);
}

// The inverse of PackColor for packed values: byte 128 becomes about 0.502, which packs to 128
// again. Alpha needs no mask because the shift leaves just the top byte.
Color UnpackColor(std::uint32_t packed) {
  return {.r = static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
          .g = static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
          .b = static_cast<float>(packed & 0xFF) / 255.0f,
          .a = static_cast<float>(packed >> 24) / 255.0f};
}

Point TransformPoint(const Transform& transform, Point point) { return transform.Apply(point); }

// Reset seeds the stacks; without their base entries the unchecked back() calls in StampRecord,
// PushClip and the accessors would read an empty vector.
PrimitiveRecorder::PrimitiveRecorder() { Reset(); }

// ---- recording ----

void PrimitiveRecorder::FillRect(const Rect& rect, std::uint32_t color) {
  PushRecord({.kind = PrimitiveKind::Rect, .geometry = GeometryOf(rect), .color = color});
}

// The width goes into param unchanged, unlike StrokeRoundedRect, where the radius takes that
// field.
void PrimitiveRecorder::StrokeRect(const Rect& rect, std::uint32_t color, float width) {
  PushRecord({.kind = PrimitiveKind::Rect,
              .flags = kRecordStroke,
              .geometry = GeometryOf(rect),
              .color = color,
              .param = width});
}

void PrimitiveRecorder::FillRoundedRect(const Rect& rect, float radius, std::uint32_t color) {
  PushRecord({.kind = PrimitiveKind::RoundedRect,
              .geometry = GeometryOf(rect),
              .color = color,
              .param = radius});
}

// param holds the radius, so the width travels in aux as 8.8 fixed point: 1.5 is stored as 384,
// and widths above 255.99 are cut to that limit.
void PrimitiveRecorder::StrokeRoundedRect(const Rect& rect, float radius, std::uint32_t color,
                                          float width) {
  PushRecord({.kind = PrimitiveKind::RoundedRect,
              .flags = kRecordStroke,
              .geometry = GeometryOf(rect),
              .color = color,
              .aux = ToFixed8(width),
              .param = radius});
}

// The geometry is the bounding box: centre (50, 50) with radius 10 gives 40, 40, 20, 20.
void PrimitiveRecorder::FillCircle(Point centre, float radius, std::uint32_t color) {
  PushRecord({.kind = PrimitiveKind::Circle,
              .geometry = {centre.x - radius, centre.y - radius, radius * 2, radius * 2},
              .color = color,
              .param = radius});
}

void PrimitiveRecorder::DrawLine(Point a, Point b, std::uint32_t color, float width) {
  PushRecord({.kind = PrimitiveKind::Line,
              .flags = kRecordStroke,
              .geometry = {a.x, a.y, b.x, b.y},
              .color = color,
              .param = width});
}

void PrimitiveRecorder::FillPattern(const Rect& rect, std::uint32_t color, std::uint32_t pattern,
                                    float cell_scale) {
  // A zero, negative or NaN scale fails the comparison and becomes 1.
  PushRecord({.kind = PrimitiveKind::Pattern,
              .geometry = GeometryOf(rect),
              .color = color,
              .aux = pattern,
              .param = cell_scale > 0 ? cell_scale : 1.0f});
}

void PrimitiveRecorder::FillRoundedRectGradient(const Rect& rect, float radius, std::uint32_t first,
                                                std::uint32_t second, GradientDirection direction) {
  // PushRecord scales the alpha of color alone. The second colour sits in aux, which it leaves
  // untouched, so its alpha is scaled here; otherwise the gradient would fade at one end only. The
  // first colour must stay unscaled here, or the opacity would count twice.
  PushRecord({.kind = PrimitiveKind::RoundedGradient,
              .flags = direction == GradientDirection::Horizontal ? kRecordHorizontalGradient
                                                                  : std::uint8_t{0},
              .geometry = GeometryOf(rect),
              .color = first,
              .aux = ScaleAlphaByOpacity(second),
              .param = radius});
}

// As in StrokeRoundedRect, the radius occupies param and the blur goes into aux as 8.8 fixed
// point.
void PrimitiveRecorder::DrawShadow(const Rect& rect, float radius, std::uint32_t color,
                                   float blur) {
  PushRecord({.kind = PrimitiveKind::Shadow,
              .geometry = GeometryOf(rect),
              .color = color,
              .aux = ToFixed8(blur),
              .param = radius});
}

void PrimitiveRecorder::DrawGlow(const Rect& rect, std::uint32_t color, float extent) {
  PushRecord(
      {.kind = PrimitiveKind::Glow, .geometry = GeometryOf(rect), .color = color, .param = extent});
}

void PrimitiveRecorder::FillTriangle(Point p0, Point p1, Point p2, std::uint32_t color,
                                     std::uint32_t edge_mask) {
  // Twice the signed area of the triangle: (0,0), (10,0), (0,10) gives 100, and swapping the last
  // two points gives -100. Both windings are kept; corners on one line give about 0 and are
  // dropped.
  const float cross = (p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x);
  // Written so that a NaN cross product is dropped as well.
  if (!(cross < -1e-6f || cross > 1e-6f)) return;
  triangles_.push_back({p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, edge_mask});
  const float min_x = std::min({p0.x, p1.x, p2.x});
  const float min_y = std::min({p0.y, p1.y, p2.y});
  const float max_x = std::max({p0.x, p1.x, p2.x});
  const float max_y = std::max({p0.y, p1.y, p2.y});
  // The geometry is just the bounding box of the corners; the corners themselves are found through
  // aux, the index of the entry appended above.
  PushRecord({.kind = PrimitiveKind::Triangle,
              .geometry = {min_x, min_y, max_x - min_x, max_y - min_y},
              .color = color,
              .aux = static_cast<std::uint32_t>(triangles_.size() - 1)});
}

void PrimitiveRecorder::DrawGlyphRun(const Rect& rect, std::uint32_t color, std::wstring_view text,
                                     float size, FontId font, TextRunFlags flags) {
  // The start must be read before the append: with 5 units in the buffer, a text of 3 gets first 5
  // and count 3. Offsets are stored instead of pointers because growing the buffer can move it.
  const auto first = static_cast<std::uint32_t>(text_buffer_.size());
  text_buffer_.append(text);
  text_runs_.push_back({.first = first,
                        .count = static_cast<std::uint32_t>(text.size()),
                        .size = size,
                        .font = font,
                        .flags = flags});
  DrawGlyphRunIndexed(rect, color, static_cast<std::uint32_t>(text_runs_.size() - 1));
}

// run_index is a position in TextRuns(), for instance of a run that an earlier DrawGlyphRun
// appended, so the same text can be drawn again without another copy. It is not checked here.
void PrimitiveRecorder::DrawGlyphRunIndexed(const Rect& rect, std::uint32_t color,
                                            std::uint32_t run_index) {
  PushRecord({.kind = PrimitiveKind::Text,
              .geometry = GeometryOf(rect),
              .color = color,
              .aux = run_index});
}

// The document is copied on every call, even when the same one was recorded before;
// DrawIconIndexed reuses an existing entry instead.
void PrimitiveRecorder::DrawIcon(const Rect& rect, std::uint32_t color, std::string_view document) {
  const auto offset = static_cast<std::uint32_t>(icon_bytes_.size());
  icon_bytes_.append(document);
  icon_entries_.push_back({.offset = offset, .size = static_cast<std::uint32_t>(document.size())});
  DrawIconIndexed(rect, color, static_cast<std::uint32_t>(icon_entries_.size() - 1));
}

void PrimitiveRecorder::DrawIconIndexed(const Rect& rect, std::uint32_t color,
                                        std::uint32_t entry_index) {
  PushRecord({.kind = PrimitiveKind::Icon,
              .geometry = GeometryOf(rect),
              .color = color,
              .aux = entry_index});
}

void PrimitiveRecorder::DrawImageRegion(const Rect& rect, const ImageSource& source) {
  image_draws_.push_back({.texture = source.texture,
                          .source_left = source.left,
                          .source_top = source.top,
                          .source_right = source.right,
                          .source_bottom = source.bottom,
                          .color_matrix = 0,
                          .extended_range = 0,
                          .sample_flag = source.sample_flag});
  // An image record has no tint, so color is 0 and scaling its alpha in PushRecord changes
  // nothing. The opacity is therefore multiplied in here: source opacity 0.5 under a current
  // opacity of 0.5 stores 0.25 in param.
  PushRecord({.kind = PrimitiveKind::Image,
              .geometry = GeometryOf(rect),
              .color = 0,
              .aux = static_cast<std::uint32_t>(image_draws_.size() - 1),
              .param = source.opacity * CurrentOpacity()});
}

void PrimitiveRecorder::DrawImage(const Rect& rect, std::uint32_t texture, float opacity) {
  DrawImageRegion(rect, {.texture = texture, .opacity = opacity});
}

void PrimitiveRecorder::DrawImageTransformed(const Rect& rect, const ImageSource& source,
                                             const ColorMatrix* matrix,
                                             ExtendedRange extended_range) {
  // Stays 0 without a matrix, and the table is then left alone. The first matrix of a frame lands
  // at index 1, behind the identity, and the next at 2; equal matrices are not merged.
  std::uint32_t matrix_index = 0;
  if (matrix != nullptr) {
    // Index 0 always means the identity.
    if (color_matrices_.empty()) color_matrices_.push_back(ColorMatrix{});
    color_matrices_.push_back(*matrix);
    matrix_index = static_cast<std::uint32_t>(color_matrices_.size() - 1);
  }
  // DrawImageRegion appends the image draw with matrix 0 and no extended range, so both can be
  // filled in only afterwards, on the last entry.
  DrawImageRegion(rect, source);
  if (!image_draws_.empty()) {
    image_draws_.back().color_matrix = matrix_index;
    image_draws_.back().extended_range = static_cast<std::uint8_t>(extended_range);
  }
}

void PrimitiveRecorder::PushRecord(const PrimitiveRecord& record) {
  // The existing runs do not cover the new record; BatchRuns() keeps its old content until
  // BuildBatches is called again.
  batches_built_ = false;
  records_.push_back(record);
  // The stamps go onto the stored copy, so the caller's record stays unchanged and can be pushed
  // again without its alpha being scaled twice.
  PrimitiveRecord& stored = records_.back();
  stored.batch_class = BatchClassOf(stored.kind);
  StampRecord(stored);
}

// Overwrites the clip and transform indices but scales the alpha that is already there, so a
// second stamping fades the record further: at opacity 0.5, alpha 255 becomes 128 and then 64.
void PrimitiveRecorder::StampRecord(PrimitiveRecord& record) const {
  record.clip_id = clip_ids_.back();
  record.transform_index = transform_indices_.back();
  record.color = ScaleAlphaByOpacity(record.color);
}

std::uint32_t PrimitiveRecorder::ScaleAlphaByOpacity(std::uint32_t color) const {
  const float o = opacities_.back();
  // PushOpacity keeps the stack in 0..1, so o is never NaN here.
  assert(o >= 0.0f && o <= 1.0f && "an opacity outside 0..1 on the stack");
  if (o >= 1.0f) return color;
  const float alpha = static_cast<float>(color >> 24);
  // Adding 0.5 before the truncation rounds to nearest: 255 at opacity 0.5 is 127.5 and becomes
  // 128. The colour channels are not premultiplied.
  const auto scaled = std::min<std::uint32_t>(255, static_cast<std::uint32_t>(alpha * o + 0.5f));
  return scaled << 24 | (color & 0x00FFFFFF);
}

std::uint32_t PrimitiveRecorder::ToFixed8(float value) {
  if (!(value > 0.0f)) return 0;  // also NaN
  // The cap keeps the result within 16 bits: 255.99 gives 65533.
  return static_cast<std::uint32_t>(std::min(value, 255.99f) * 256.0f + 0.5f);
}

std::uint32_t PrimitiveRecorder::HashBytes(std::string_view bytes) {
  std::uint32_t hash = 0x811C9DC5u;
  for (const char c : bytes) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and flip the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash == 0 ? 1 : hash;
}

// ---- stacks ----

Rect PrimitiveRecorder::TransformedBounds(const Rect& rect) const {
  const Transform& t = transforms_[transform_indices_.back()];
  // Returning early hands the rectangle back bit for bit, without the rounding of adding and
  // subtracting its sides.
  if (t.IsIdentity()) return rect;
  // All four corners are needed because a rotation can make any of them the extreme one. A quarter
  // turn taking (x, y) to (-y, x) maps 0, 0, 10, 20 to the bounds -20, 0, 20, 10.
  const Point corners[4] = {t.Apply({rect.x, rect.y}), t.Apply({rect.x + rect.width, rect.y}),
                            t.Apply({rect.x, rect.y + rect.height}),
                            t.Apply({rect.x + rect.width, rect.y + rect.height})};
  float min_x = corners[0].x, max_x = corners[0].x;
  float min_y = corners[0].y, max_y = corners[0].y;
  for (const Point& p : corners) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

// Intersects the transformed bounds with the current clip, so a nested clip can never grow. Inside
// 0, 0, 100, 100 a push of 50, 50, 100, 100 under the identity stores 50, 50, 50, 50. Under a
// rotation the clip is the enclosing axis-aligned box, not the rotated shape.
void PrimitiveRecorder::PushClip(const Rect& rect) {
  const Rect r = TransformedBounds(rect);
  const std::uint16_t current = clip_ids_.back();
  const Rect c = clip_rects_[current];
  const float left = std::max(r.x, c.x);
  const float top = std::max(r.y, c.y);
  const float right = std::min(r.x + r.width, c.x + c.width);
  const float bottom = std::min(r.y + r.height, c.y + c.height);
  // Rectangles that do not overlap give negative differences, which become a zero-sized clip.
  const Rect clipped{left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
  // When the clip changes nothing or the table is full, the current id is pushed again. The stack
  // still grows by one, so the matching PopClip removes this level and not an outer one.
  if (SameRect(clipped, c) || clip_rects_.size() >= kMaxTableEntries) {
    clip_ids_.push_back(current);
    return;
  }
  clip_rects_.push_back(clipped);
  clip_ids_.push_back(static_cast<std::uint16_t>(clip_rects_.size() - 1));
}

void PrimitiveRecorder::PopClip() {
  // The base entry stays, so surplus pops are ignored and back() remains valid.
  if (clip_ids_.size() > 1) clip_ids_.pop_back();
}

void PrimitiveRecorder::PushTransform(const Transform& transform) {
  // A full table repeats the current transform, keeping pushes and pops in balance. The limit also
  // ensures that the largest index, 65534, fits the 16-bit field of a record.
  if (transforms_.size() >= kMaxTableEntries) {
    transform_indices_.push_back(transform_indices_.back());
    return;
  }
  transforms_.push_back(transform);
  transform_indices_.push_back(static_cast<std::uint16_t>(transforms_.size() - 1));
}

void PrimitiveRecorder::PopTransform() {
  if (transform_indices_.size() > 1) transform_indices_.pop_back();
}

// The value replaces the current opacity: pushing 0.5 twice leaves 0.5, whereas
// CullingRecorder::PushOpacity multiplies first and arrives at 0.25.
void PrimitiveRecorder::PushOpacity(float opacity) {
  // Written so that NaN lands on 0.
  opacities_.push_back(opacity > 1.0f ? 1.0f : (opacity > 0.0f ? opacity : 0.0f));
}

void PrimitiveRecorder::PopOpacity() {
  if (opacities_.size() > 1) opacities_.pop_back();
}

// ---- lifecycle ----

void PrimitiveRecorder::Reset() {
  // Records are not touched here, although their stamped ids refer to the tables being emptied;
  // ClearForReuse therefore drops the records before it calls Reset.
  clip_rects_.clear();
  transforms_.clear();
  clip_ids_.clear();
  transform_indices_.clear();
  opacities_.clear();
  // These seeds make id 0 the base clip and index 0 the default transform, the values the two
  // index stacks start with.
  clip_rects_.push_back(kBaseClip);
  transforms_.push_back(Transform{});
  clip_ids_.push_back(0);
  transform_indices_.push_back(0);
  opacities_.push_back(1.0f);
}

// Run, icon and image indices from the previous frame, and views obtained from TextSpan or
// IconData, are no longer valid after this call.
void PrimitiveRecorder::ClearForReuse() {
  records_.clear();
  batch_runs_.clear();
  text_runs_.clear();
  text_buffer_.clear();
  icon_entries_.clear();
  icon_bytes_.clear();
  triangles_.clear();
  image_draws_.clear();
  color_matrices_.clear();
  unsupported_commands = 0;
  batches_built_ = false;
  Reset();
}

void PrimitiveRecorder::BuildBatches() {
  batch_runs_.clear();
  // Set before the early return, so an empty list also counts as built, with no runs.
  batches_built_ = true;
  if (records_.empty()) return;
  std::uint32_t first = 0;
  BatchClass current = records_[0].batch_class;
  const auto count = static_cast<std::uint32_t>(records_.size());
  for (std::uint32_t i = 1; i < count; ++i) {
    // Only neighbours are merged, which preserves the drawing order. The classes Shapes, Shapes,
    // Text, Shapes give three runs: Shapes at 0 with 2 records, Text at 2 with 1, and Shapes at 3
    // with 1.
    if (records_[i].batch_class == current) continue;
    batch_runs_.push_back({current, first, i - first});
    first = i;
    current = records_[i].batch_class;
  }
  // The loop closes a run when the class changes, so the last one is still open here; a single
  // record gets its run from this line alone.
  batch_runs_.push_back({current, first, count - first});
}

// ---- accessors ----

std::wstring_view PrimitiveRecorder::TextSpan(const TextRunRecord& run) const {
  // Subtracting avoids a 32-bit wrap: with 20 units, first 10 and count 0xFFFFFFFF would add up to
  // 9 and pass, but the count exceeds the 10 units left. The first test keeps the subtraction from
  // going below zero.
  if (run.first > text_buffer_.size() || run.count > text_buffer_.size() - run.first) return {};
  return {text_buffer_.data() + run.first, run.count};
}

std::string_view PrimitiveRecorder::IconData(const IconEntry& entry) const {
  if (entry.offset > icon_bytes_.size() || entry.size > icon_bytes_.size() - entry.offset)
    return {};
  // The view points into the icon buffer and lasts until the next DrawIcon or ClearForReuse
  // changes it.
  return {icon_bytes_.data() + entry.offset, entry.size};
}

// ---- culling front-end ----

bool CullingRecorder::Culls(const Rect& r) {
  const Rect& c = recorder_->ClipRects()[recorder_->CurrentClipId()];
  // Rectangles that merely touch the clip's edge count as outside. The opacity tested is the one
  // on the stack; the alpha of the colour and an image's own opacity play no part.
  const bool culled = r.width <= 0 || r.height <= 0 || recorder_->CurrentOpacity() <= 0 ||
                      r.x >= c.x + c.width || r.y >= c.y + c.height || c.x >= r.x + r.width ||
                      c.y >= r.y + r.height;
  if (culled) ++culled_;
  return culled;
}

void CullingRecorder::FillRect(const Rect& rect, const Color& color) {
  if (!Culls(rect)) recorder_->FillRect(rect, PackColor(color));
}

void CullingRecorder::StrokeRect(const Rect& rect, const Color& color, float width) {
  if (!Culls(rect)) recorder_->StrokeRect(rect, PackColor(color), width);
}

void CullingRecorder::FillRoundedRect(const Rect& rect, float radius, const Color& color) {
  if (!Culls(rect)) recorder_->FillRoundedRect(rect, radius, PackColor(color));
}

void CullingRecorder::DrawLine(Point a, Point b, const Color& color, float width) {
  // Adding the width gives a horizontal or vertical line a box with two positive sides: (0, 5) to
  // (10, 5) with width 2 gives 0, 5, 12, 2. Without it the height would be 0 and Culls would drop
  // the line as empty.
  const Rect bounds{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x) + width,
                    std::fabs(b.y - a.y) + width};
  if (!Culls(bounds)) recorder_->DrawLine(a, b, PackColor(color), width);
}

void CullingRecorder::DrawIconIndexed(const Rect& rect, const Color& color,
                                      std::uint32_t entry_index) {
  if (!Culls(rect)) recorder_->DrawIconIndexed(rect, PackColor(color), entry_index);
}

// A culled draw leaves the text run in its table, so the index can still be used for a later draw
// in the same frame.
void CullingRecorder::DrawGlyphRunIndexed(const Rect& rect, const Color& color,
                                          std::uint32_t run_index) {
  if (!Culls(rect)) recorder_->DrawGlyphRunIndexed(rect, PackColor(color), run_index);
}

void CullingRecorder::DrawImage(const Rect& rect, std::uint32_t texture, float opacity) {
  if (!Culls(rect)) recorder_->DrawImage(rect, texture, opacity);
}

}  // namespace vx::ui::render
