// The display list of one GPU frame: flat primitive records with their side
// tables (text, icon documents, triangles, image draws, colour matrices), the
// frame's clip, transform and opacity stacks, and the split of the records
// into runs of one batch class. The recorder draws nothing and allocates no
// GPU resources; its recording operations never fail.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "base/transform.h"
#include "toolkit/gpu/recorder/text_run.h"

namespace vx::ui::render {

enum class PrimitiveKind : std::uint8_t {
  Rect = 0,
  Pattern = 1,
  RoundedRect = 2,
  Line = 3,
  Circle = 4,
  Text = 5,
  Image = 6,
  Icon = 7,
  Triangle = 8,
  RoundedGradient = 9,
  Shadow = 10,
  Glow = 11,
};

enum class BatchClass : std::uint8_t {
  None = 0,
  Shapes = 1,
  RoundedShapes = 2,
  Text = 3,
  Images = 4,
  Icons = 5,
};

// The batch class of a kind; None for any value above 11.
BatchClass BatchClassOf(PrimitiveKind kind);

// Record flag bits.
inline constexpr std::uint8_t kRecordStroke = 1;              // an outline, not a fill
inline constexpr std::uint8_t kRecordHorizontalGradient = 2;  // RoundedGradient only

// One recorded primitive. geometry is x, y, width, height in painter
// coordinates before the transform, except for Line: x0, y0, x1, y1.
struct PrimitiveRecord {
  PrimitiveKind kind = PrimitiveKind::Rect;
  BatchClass batch_class = BatchClass::None;  // set by PushRecord
  std::uint8_t flags = 0;
  std::uint16_t clip_id = 0;          // stamped by PushRecord
  std::uint16_t transform_index = 0;  // stamped by PushRecord
  std::array<float, 4> geometry = {};
  std::uint32_t color = 0;  // packed 0xAARRGGBB, alpha carries the opacity
  std::uint32_t aux = 0;
  float param = 0;
};

struct TextRunRecord {
  std::uint32_t first = 0;  // first UTF-16 unit in the text buffer
  std::uint32_t count = 0;
  float size = 0;
  FontId font = 0;
  TextRunFlags flags = 0;
};

struct IconEntry {
  std::uint32_t offset = 0;  // byte offset into the icon byte buffer
  std::uint32_t size = 0;
};

// Edge-mask bits: 1 the edge p1-p2, 2 the edge p2-p0, 4 the edge p0-p1 lie on
// the outline of the shape the triangle belongs to.
struct TriangleRecord {
  float p0x = 0, p0y = 0, p1x = 0, p1y = 0, p2x = 0, p2y = 0;
  std::uint32_t edge_mask = 0;
};

inline constexpr std::uint32_t kNoTexture = 0xFFFFFFFF;

struct ImageDrawRecord {
  std::uint32_t texture = 0;
  float source_left = 0;
  float source_top = 0;
  float source_right = 1;
  float source_bottom = 1;
  std::uint32_t color_matrix = 0;  // 0: the identity (no matrix given)
  std::uint8_t extended_range = 0;
  std::uint8_t sample_flag = 0;
};

// A 5x4 colour matrix, row-major with four columns: the rows for red, green,
// blue and alpha, then the offset row. Default: the identity.
struct ColorMatrix {
  std::array<float, 20> m = {1, 0, 0, 0,  //
                             0, 1, 0, 0,  //
                             0, 0, 1, 0,  //
                             0, 0, 0, 1,  //
                             0, 0, 0, 0};
};

struct BatchRun {
  BatchClass batch_class = BatchClass::None;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// Image draw arguments beyond the rectangle.
struct ImageSource {
  std::uint32_t texture = 0;
  float opacity = 1;
  float left = 0;
  float top = 0;
  float right = 1;
  float bottom = 1;
  std::uint8_t sample_flag = 0;
};

// 0xAARRGGBB; each channel clamped to 0..1, times 255, plus 0.5, truncated
// (a NaN channel counts as 0).
std::uint32_t PackColor(const Color& color);
// Each byte of a packed colour divided by 255.
Color UnpackColor(std::uint32_t packed);
Point TransformPoint(const Transform& transform, Point point);

class PrimitiveRecorder {
 public:
  // The base clip every clip is intersected with.
  static constexpr Rect kBaseClip{-10000000.0f, -10000000.0f, 20000000.0f, 20000000.0f};
  // The clip-rectangle and transform tables stop growing at this size.
  static constexpr std::size_t kMaxTableEntries = 65535;

  PrimitiveRecorder();

  // Recording. Colours are packed (PackColor); each ends in PushRecord.
  void FillRect(const Rect& rect, std::uint32_t color);
  void StrokeRect(const Rect& rect, std::uint32_t color, float width);
  void FillRoundedRect(const Rect& rect, float radius, std::uint32_t color);
  void StrokeRoundedRect(const Rect& rect, float radius, std::uint32_t color, float width);
  void FillCircle(Point centre, float radius, std::uint32_t color);
  void DrawLine(Point a, Point b, std::uint32_t color, float width);
  void FillPattern(const Rect& rect, std::uint32_t color, std::uint32_t pattern, float cell_scale);
  enum class GradientDirection { Vertical, Horizontal };
  void FillRoundedRectGradient(const Rect& rect, float radius, std::uint32_t first,
                               std::uint32_t second, GradientDirection direction);
  void DrawShadow(const Rect& rect, float radius, std::uint32_t color, float blur);
  void DrawGlow(const Rect& rect, std::uint32_t color, float extent);
  // Drops a degenerate triangle (|cross| <= 1e-6) without touching any table.
  void FillTriangle(Point p0, Point p1, Point p2, std::uint32_t color, std::uint32_t edge_mask);
  void DrawGlyphRun(const Rect& rect, std::uint32_t color, std::wstring_view text, float size,
                    FontId font, TextRunFlags flags);
  void DrawGlyphRunIndexed(const Rect& rect, std::uint32_t color, std::uint32_t run_index);
  void DrawIcon(const Rect& rect, std::uint32_t color, std::string_view document);
  void DrawIconIndexed(const Rect& rect, std::uint32_t color, std::uint32_t entry_index);
  void DrawImageRegion(const Rect& rect, const ImageSource& source);
  void DrawImage(const Rect& rect, std::uint32_t texture, float opacity);
  // As DrawImageRegion; a non-null matrix is appended to the colour-matrix
  // table (after the identity at index 0 when the table is empty) and the
  // image draw refers to it.
  enum class ExtendedRange : std::uint8_t { No = 0, Yes = 1 };
  void DrawImageTransformed(const Rect& rect, const ImageSource& source, const ColorMatrix* matrix,
                            ExtendedRange extended_range);
  // Appends the record and stamps its batch class, clip id, transform index and
  // the current opacity into its colour's alpha.
  void PushRecord(const PrimitiveRecord& record);

  // Stacks. Each pop leaves the base entry in place.
  void PushClip(const Rect& rect);  // rect in current coordinates
  void PopClip();
  void PushTransform(const Transform& transform);  // the complete transform
  void PopTransform();
  void PushOpacity(float opacity);  // the complete opacity; stored clamped to 0..1
  void PopOpacity();

  // Lifecycle.
  void Reset();          // re-seeds tables of clips and transforms and the stacks
  void ClearForReuse();  // empties everything (keeping capacity) and re-seeds
  void BuildBatches();

  // Accessors. The caller guarantees indices.
  const PrimitiveRecord& RecordAt(std::size_t index) const { return records_[index]; }
  const Transform& TransformAt(std::size_t index) const { return transforms_[index]; }
  const std::vector<PrimitiveRecord>& Records() const { return records_; }
  const std::vector<BatchRun>& BatchRuns() const { return batch_runs_; }
  const std::vector<Rect>& ClipRects() const { return clip_rects_; }
  const std::vector<Transform>& Transforms() const { return transforms_; }
  const std::vector<TextRunRecord>& TextRuns() const { return text_runs_; }
  const std::wstring& TextBuffer() const { return text_buffer_; }
  const std::vector<IconEntry>& IconEntries() const { return icon_entries_; }
  const std::string& IconBytes() const { return icon_bytes_; }
  const std::vector<TriangleRecord>& Triangles() const { return triangles_; }
  const std::vector<ImageDrawRecord>& ImageDraws() const { return image_draws_; }
  const std::vector<ColorMatrix>& ColorMatrices() const { return color_matrices_; }
  bool BatchesBuilt() const { return batches_built_; }
  std::uint16_t CurrentClipId() const { return clip_ids_.back(); }
  std::uint16_t CurrentTransformIndex() const { return transform_indices_.back(); }
  float CurrentOpacity() const { return opacities_.back(); }
  std::size_t ClipDepth() const { return clip_ids_.size(); }
  std::size_t TransformDepth() const { return transform_indices_.size(); }
  std::size_t OpacityDepth() const { return opacities_.size(); }

  // Draws the painter could not express as records; the painter raises it.
  std::uint32_t unsupported_commands = 0;

  // The run's text; empty (null, 0) when it points outside the buffer.
  std::wstring_view TextSpan(const TextRunRecord& run) const;
  // The entry's bytes, with the same bounds rule as TextSpan.
  std::string_view IconData(const IconEntry& entry) const;
  // The axis-aligned bounds of a rectangle under the current transform.
  Rect TransformedBounds(const Rect& rect) const;
  // What PushRecord stamps, without appending.
  void StampRecord(PrimitiveRecord& record) const;
  // A packed colour with its alpha scaled by the current opacity.
  std::uint32_t ScaleAlphaByOpacity(std::uint32_t color) const;
  // 8.8 fixed point of a width: 0 for 0 or less (or NaN), else
  // trunc(min(value, 255.99) * 256 + 0.5), at most 65533.
  static std::uint32_t ToFixed8(float value);
  // 32-bit FNV-1a; a result of 0 becomes 1.
  static std::uint32_t HashBytes(std::string_view bytes);

 private:
  std::vector<PrimitiveRecord> records_;
  std::vector<BatchRun> batch_runs_;
  std::vector<Rect> clip_rects_;
  std::vector<Transform> transforms_;
  std::vector<TextRunRecord> text_runs_;
  std::wstring text_buffer_;
  std::vector<IconEntry> icon_entries_;
  std::vector<TriangleRecord> triangles_;
  std::vector<ImageDrawRecord> image_draws_;
  std::vector<ColorMatrix> color_matrices_;
  std::string icon_bytes_;
  std::vector<std::uint16_t> clip_ids_;
  std::vector<std::uint16_t> transform_indices_;
  std::vector<float> opacities_;
  bool batches_built_ = false;
};

// A front-end that drops draws which cannot be seen (empty, fully transparent
// or outside the current clip) and counts them.
class CullingRecorder {
 public:
  CullingRecorder(PrimitiveRecorder* recorder, std::uint32_t culled)
      : recorder_(recorder), culled_(culled) {}

  void FillRect(const Rect& rect, const Color& color);
  void StrokeRect(const Rect& rect, const Color& color, float width);
  void FillRoundedRect(const Rect& rect, float radius, const Color& color);
  void DrawLine(Point a, Point b, const Color& color, float width);
  void DrawIconIndexed(const Rect& rect, const Color& color, std::uint32_t entry_index);
  void DrawGlyphRunIndexed(const Rect& rect, const Color& color, std::uint32_t run_index);
  void DrawImage(const Rect& rect, std::uint32_t texture, float opacity);

  void PushClip(const Rect& rect) { recorder_->PushClip(rect); }
  void PopClip() { recorder_->PopClip(); }
  // Multiplies the factor with the recorder's current opacity before pushing.
  void PushOpacity(float opacity) { recorder_->PushOpacity(opacity * recorder_->CurrentOpacity()); }
  void PopOpacity() { recorder_->PopOpacity(); }

  std::uint32_t CulledCount() const { return culled_; }
  void ResetCulledCount() { culled_ = 0; }

 private:
  // True (and counted) when the rectangle cannot be seen.
  bool Culls(const Rect& rect);

  PrimitiveRecorder* recorder_;
  std::uint32_t culled_;
};

}  // namespace vx::ui::render
