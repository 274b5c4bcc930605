// The frame builder: a submitted recorder becomes instances and batches.
#include <algorithm>
#include <cmath>

#include "toolkit/foundation/theme/text_direction.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/gpu/text/text_shaping.h"

namespace vx::ui::render {

namespace {

constexpr float kFixed8 = 1.0f / 256.0f;

struct BuildContext {
  FrameBatches& out;
  const PrimitiveRecorder& recorder;
  GlyphAtlas* atlas;
  float scale;  // above 0
};

std::uint32_t TransformIndexOf(const BuildContext& build, const PrimitiveRecord& record) {
  return record.transform_index < build.recorder.Transforms().size() ? record.transform_index : 0u;
}

// The clip of a shape, triangle or image: the record's clip rectangle, or all
// zeros when its id is out of range.
void ClipOf(const BuildContext& build, const PrimitiveRecord& record, UiInstance& instance) {
  const std::vector<Rect>& clips = build.recorder.ClipRects();
  if (record.clip_id >= clips.size()) return;
  const Rect& c = clips[record.clip_id];
  instance.clip_left = c.x;
  instance.clip_top = c.y;
  instance.clip_right = c.x + c.width;
  instance.clip_bottom = c.y + c.height;
}

// An instance over the record's own rectangle with its clip and transform.
UiInstance& AppendRecordInstance(BuildContext& build, const PrimitiveRecord& record) {
  UiInstance& instance = build.out.instances.emplace_back();
  instance.x = record.geometry[0];
  instance.y = record.geometry[1];
  instance.width = record.geometry[2];
  instance.height = record.geometry[3];
  ClipOf(build, record, instance);
  instance.transform_index = TransformIndexOf(build, record);
  return instance;
}

bool IsIdentity(const Transform& t) {
  return t.m11 == 1 && t.m12 == 0 && t.m21 == 0 && t.m22 == 1 && t.dx == 0 && t.dy == 0;
}

// The clip of a text or icon: the clip rectangle cut at the left and right
// edges of the record's box in frame coordinates.
void TextClipOf(const BuildContext& build, const PrimitiveRecord& record, UiInstance& instance) {
  const std::vector<Rect>& clips = build.recorder.ClipRects();
  if (record.clip_id >= clips.size()) return;
  const Rect& c = clips[record.clip_id];
  const float x = record.geometry[0];
  const float y = record.geometry[1];
  const float w = record.geometry[2];
  const float h = record.geometry[3];
  float left = x;
  float right = x + w;
  const std::vector<Transform>& transforms = build.recorder.Transforms();
  if (record.transform_index < transforms.size() && !IsIdentity(transforms[record.transform_index])) {
    const Transform& t = transforms[record.transform_index];
    const float xs[4] = {x, x + w, x, x + w};
    const float ys[4] = {y, y, y + h, y + h};
    left = right = t.m11 * xs[0] + t.m21 * ys[0] + t.dx;
    for (int i = 1; i < 4; ++i) {
      const float mapped = t.m11 * xs[i] + t.m21 * ys[i] + t.dx;
      left = std::min(left, mapped);
      right = std::max(right, mapped);
    }
  }
  instance.clip_left = std::max(left, c.x);
  instance.clip_top = c.y;
  instance.clip_right = std::min(right, c.x + c.width);
  instance.clip_bottom = c.y + c.height;
}

// The frame scale times the transform's scale in eighths, clamped to 0.25..8;
// a singular or absent transform leaves the frame scale.
float RasterScaleOf(const BuildContext& build, const PrimitiveRecord& record) {
  float s = build.scale;
  const std::vector<Transform>& transforms = build.recorder.Transforms();
  if (record.transform_index < transforms.size()) {
    const Transform& t = transforms[record.transform_index];
    const float d = std::fabs(t.m11 * t.m22 - t.m12 * t.m21);
    if (d > 0) s *= std::clamp(std::roundf(std::sqrt(d) * 8.0f) * 0.125f, 0.25f, 8.0f);
  }
  return s;
}

// The record's transform when text under it can land 1:1 on the device
// pixel grid: a uniform scale of 0.25 to 8 (the range of raster scales)
// without turn or skew, and a move; the identity when the index is out of
// range. Null otherwise.
const Transform* UprightTransformOf(const BuildContext& build, const PrimitiveRecord& record) {
  static const Transform kIdentity{};
  const std::vector<Transform>& transforms = build.recorder.Transforms();
  if (record.transform_index >= transforms.size()) return &kIdentity;
  const Transform& t = transforms[record.transform_index];
  if (t.m12 != 0 || t.m21 != 0 || t.m11 != t.m22 || !(t.m11 >= 0.25f && t.m11 <= 8.0f) || !std::isfinite(t.dx) ||
      !std::isfinite(t.dy)) {
    return nullptr;
  }
  return &t;
}

// Where a text run's layout box starts in painter coordinates, for its
// laid-out width and height in DIPs.
Point TextOrigin(const PrimitiveRecord& record, TextFlags flags, float advance, float line_height) {
  const float rx = record.geometry[0];
  const float ry = record.geometry[1];
  const float rw = record.geometry[2];
  const float rh = record.geometry[3];
  const TextAlign horizontal = HorizontalAlignOf(flags);
  float x0 = rx;
  if (horizontal == TextAlign::Centre) {
    x0 = rx + (rw - advance) * 0.5f;
  } else if (IsOppositeTextDirection(horizontal == TextAlign::End)) {
    x0 = rx + rw - advance;
  }
  float y0 = ry;
  switch (VerticalAlignOf(flags)) {
    case TextAlign::Centre: y0 = ry + (rh - line_height) * 0.5f; break;
    case TextAlign::End: y0 = ry + rh - line_height; break;
    default: break;
  }
  return {x0, y0};
}

// Text drawn 1:1: the layout origin's device position, its whole pixel and
// its phase within it, made once the run's laid-out size is known.
struct PixelText {
  const PrimitiveRecord* record;
  TextFlags flags;
  const Transform* transform;
  float frame_scale;  // DIPs to pixels
  float raster_scale;  // painter units to pixels: frame scale times the transform's scale
  float pixel_x = 0, pixel_y = 0;  // the whole pixel the origin falls in

  static TextPhase PhaseOf(const void* context, float advance, float line_height) {
    auto& self = *const_cast<PixelText*>(static_cast<const PixelText*>(context));
    const Point origin = TextOrigin(*self.record, self.flags, advance / self.raster_scale,
                                    line_height / self.raster_scale);
    const Transform& t = *self.transform;
    const float x = self.frame_scale * (t.m11 * origin.x + t.dx);
    const float y = self.frame_scale * (t.m22 * origin.y + t.dy);
    self.pixel_x = std::floor(x);
    self.pixel_y = std::floor(y);
    // Below 1 also where the subtraction rounds up to it.
    return {std::min(x - self.pixel_x, 0x1.fffffep-1f), std::min(y - self.pixel_y, 0x1.fffffep-1f)};
  }
};

// A text or icon record as one atlas quad; false when it resolves to nothing.
// Text under an upright transform is rasterised at its exact device size and
// phase and drawn texel for pixel, so that it shows the coverage the 2-D
// path draws; other text and icons are rasterised in eighths of the scale
// and sampled.
bool BuildAtlasInstance(BuildContext& build, const PrimitiveRecord& record, BatchClass batch_class) {
  const PrimitiveRecorder& recorder = build.recorder;
  const Transform* upright = batch_class == BatchClass::Text ? UprightTransformOf(build, record) : nullptr;
  const float s = upright ? build.scale * upright->m11 : RasterScaleOf(build, record);
  AtlasPlacement placement;
  TextFlags flags = 0;
  PixelText pixel_text{&record, 0, upright, build.scale, s};
  if (batch_class == BatchClass::Icons) {
    if (record.aux >= recorder.IconEntries().size()) return false;
    const std::string_view bytes = recorder.IconData(recorder.IconEntries()[record.aux]);
    const float size = std::min(record.geometry[2], record.geometry[3]);
    if (bytes.empty() || !(size > 0)) return false;
    build.out.scratch_text.assign(bytes);  // std::string keeps the terminating zero
    build.atlas->AddSvgIcon(placement, build.out.scratch_text.c_str(), size, s);
  } else {
    if (record.aux >= recorder.TextRuns().size()) return false;
    const TextRunRecord& run = recorder.TextRuns()[record.aux];
    flags = run.flags;
    pixel_text.flags = flags;
    if (upright && std::isfinite(s)) {
      ShapeTextRun(*build.atlas, placement, recorder, run, s, &PixelText::PhaseOf, &pixel_text);
    } else {
      upright = nullptr;
      ShapeTextRun(*build.atlas, placement, recorder, run, s);
    }
  }
  if (!placement.valid) return false;

  float x = 0;
  float y = 0;
  if (upright) {
    // The quad's corner on whole device pixels: the origin's pixel and the
    // coverage's whole-pixel offset from it, taken back to painter units.
    const float px = pixel_text.pixel_x + std::round(placement.offset_x * s);
    const float py = pixel_text.pixel_y + std::round(placement.offset_y * s);
    x = (px / build.scale - upright->dx) / upright->m11;
    y = (py / build.scale - upright->dy) / upright->m22;
  } else if (batch_class == BatchClass::Icons) {
    x = record.geometry[0] + (record.geometry[2] - placement.width) * 0.5f;
    y = record.geometry[1] + (record.geometry[3] - placement.height) * 0.5f;
  } else {
    const Point origin = TextOrigin(record, flags, placement.advance, placement.line_height);
    x = origin.x + placement.offset_x;
    y = origin.y + placement.offset_y;
  }
  if (!upright) {
    x = std::roundf(s * x) / s;
    y = std::roundf(s * y) / s;
  }

  UiInstance& instance = build.out.instances.emplace_back();
  instance.x = x;
  instance.y = y;
  instance.width = placement.width;
  instance.height = placement.height;
  TextClipOf(build, record, instance);
  instance.extra0 = placement.left;
  instance.extra1 = placement.top;
  instance.extra2 = placement.right;
  instance.extra3 = placement.bottom;
  instance.color = record.color;
  instance.shader_kind = static_cast<std::uint32_t>(ShaderKind::AtlasQuad);
  instance.param0 = batch_class == BatchClass::Text ? 1.0f : 0.0f;
  // Texel for pixel: the shader reads the coverage without filtering.
  instance.param1 = upright ? 1.0f : 0.0f;
  instance.transform_index = TransformIndexOf(build, record);
  return true;
}

// A shape or triangle record as one instance; false when it resolves to nothing.
bool BuildShapeInstance(BuildContext& build, const PrimitiveRecord& record) {
  const bool stroke = (record.flags & kRecordStroke) != 0;
  if (record.kind == PrimitiveKind::Triangle) {
    const std::vector<TriangleRecord>& triangles = build.recorder.Triangles();
    if (record.aux >= triangles.size()) return false;
    const TriangleRecord& t = triangles[record.aux];
    UiInstance& instance = build.out.instances.emplace_back();
    instance.x = t.p0x;
    instance.y = t.p0y;
    instance.width = t.p1x;
    instance.height = t.p1y;
    ClipOf(build, record, instance);
    instance.extra0 = t.p2x;
    instance.extra1 = t.p2y;
    instance.extra2 = static_cast<float>(t.edge_mask);
    instance.color = record.color;
    instance.shader_kind = static_cast<std::uint32_t>(ShaderKind::Triangle);
    instance.transform_index = TransformIndexOf(build, record);
    return true;
  }
  UiInstance& instance = AppendRecordInstance(build, record);
  instance.color = record.color;
  ShaderKind kind = ShaderKind::Rect;
  switch (record.kind) {
    case PrimitiveKind::Rect:
      instance.param1 = stroke ? record.param : 0.0f;
      break;
    case PrimitiveKind::RoundedRect:
      kind = ShaderKind::RoundedRect;
      instance.param0 = record.param;
      instance.param1 = stroke ? static_cast<float>(record.aux) * kFixed8 : 0.0f;
      break;
    case PrimitiveKind::Circle:
      kind = ShaderKind::Circle;
      instance.param0 = record.param;
      instance.param1 = stroke ? record.param : 0.0f;
      break;
    case PrimitiveKind::Line:
      kind = ShaderKind::Line;
      instance.param1 = stroke ? record.param : 0.0f;
      break;
    case PrimitiveKind::Pattern:
      kind = ShaderKind::Pattern;
      instance.param0 = record.param;
      instance.param1 = static_cast<float>(record.aux);
      break;
    case PrimitiveKind::RoundedGradient: {
      kind = ShaderKind::RoundedGradient;
      const Color second = UnpackColor(record.aux);
      instance.extra0 = second.r;
      instance.extra1 = second.g;
      instance.extra2 = second.b;
      instance.extra3 = second.a;
      instance.param0 = record.param;
      instance.param1 = (record.flags & kRecordHorizontalGradient) != 0 ? 1.0f : 0.0f;
      break;
    }
    case PrimitiveKind::Shadow:
      kind = ShaderKind::Shadow;
      instance.param0 = record.param;
      instance.param1 = static_cast<float>(record.aux) * kFixed8;
      break;
    case PrimitiveKind::Glow:
      kind = ShaderKind::Glow;
      instance.param1 = record.param;
      break;
    default:  // Text, Image and Icon never land in a shape class
      break;
  }
  instance.shader_kind = static_cast<std::uint32_t>(kind);
  return true;
}

// A run of records that each make at most one instance; one batch for the run.
void BuildRecordRun(BuildContext& build, const BatchRun& run) {
  const std::uint32_t start = static_cast<std::uint32_t>(build.out.instances.size());
  const std::vector<PrimitiveRecord>& records = build.recorder.Records();
  const bool atlas_run = run.batch_class == BatchClass::Text || run.batch_class == BatchClass::Icons;
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::size_t index = std::size_t{run.first} + i;
    const bool built = index < records.size() && (atlas_run ? BuildAtlasInstance(build, records[index], run.batch_class)
                                                            : BuildShapeInstance(build, records[index]));
    if (!built) ++build.out.skipped;
  }
  const std::uint32_t end = static_cast<std::uint32_t>(build.out.instances.size());
  if (end > start) build.out.batches.push_back({run.batch_class, start, end - start, kNoTexture});
}

std::uint32_t ImageAlpha(float opacity) {
  const float clamped = opacity > 0 ? std::min(opacity, 1.0f) : 0.0f;  // NaN counts as 0
  return static_cast<std::uint32_t>(clamped * 255.0f + 0.5f);
}

// An image run: consecutive images of one texture share a batch.
void BuildImageRun(BuildContext& build, const BatchRun& run) {
  const std::vector<PrimitiveRecord>& records = build.recorder.Records();
  const std::vector<ImageDrawRecord>& draws = build.recorder.ImageDraws();
  bool open = false;
  std::uint32_t group_first = 0;
  std::uint32_t group_texture = kNoTexture;
  const auto close = [&] {
    const std::uint32_t end = static_cast<std::uint32_t>(build.out.instances.size());
    if (open && end > group_first) build.out.batches.push_back({run.batch_class, group_first, end - group_first, group_texture});
    open = false;
  };
  for (std::uint32_t i = 0; i < run.count; ++i) {
    const std::size_t index = std::size_t{run.first} + i;
    if (index >= records.size() || records[index].aux >= draws.size()) {
      ++build.out.skipped;
      continue;
    }
    const PrimitiveRecord& record = records[index];
    const ImageDrawRecord& draw = draws[record.aux];
    if (draw.texture == kNoTexture) {
      ++build.out.skipped;
      continue;
    }
    if (!open || group_texture != draw.texture) {
      close();
      open = true;
      group_first = static_cast<std::uint32_t>(build.out.instances.size());
      group_texture = draw.texture;
    }
    UiInstance& instance = AppendRecordInstance(build, record);
    instance.extra0 = draw.source_left;
    instance.extra1 = draw.source_top;
    instance.extra2 = draw.source_right;
    instance.extra3 = draw.source_bottom;
    instance.color = (ImageAlpha(record.param) << 24) | 0x00FFFFFFu;
    instance.shader_kind = static_cast<std::uint32_t>(ShaderKind::Image);
    instance.param1 = (draw.extended_range != 0 ? 1.0f : 0.0f) + (draw.sample_flag != 0 ? 2.0f : 0.0f);
    instance.color_matrix_index =
        draw.color_matrix < build.recorder.ColorMatrices().size() ? draw.color_matrix : 0u;
  }
  close();
}

}  // namespace

void GpuUiRenderer::BuildFrameBatches(FrameBatches& out, const PrimitiveRecorder& recorder, GlyphAtlas* atlas,
                                      float scale) {
  out.instances.clear();
  out.batches.clear();
  out.transforms.clear();
  out.color_matrices.clear();
  out.skipped = 0;
  out.built = false;
  if (!recorder.BatchesBuilt()) return;
  out.built = true;

  out.color_matrices.reserve(recorder.ColorMatrices().size());
  out.color_matrices.assign(recorder.ColorMatrices().begin(), recorder.ColorMatrices().end());
  out.transforms.reserve(recorder.Transforms().size());
  for (const Transform& t : recorder.Transforms()) out.transforms.push_back({t.m11, t.m12, t.m21, t.m22, t.dx, t.dy});

  BuildContext build{out, recorder, atlas, scale > 0 ? scale : 1.0f};
  for (const BatchRun& run : recorder.BatchRuns()) {
    if (run.count == 0) continue;
    switch (run.batch_class) {
      case BatchClass::Text:
      case BatchClass::Icons:
        if (atlas == nullptr) {
          out.skipped += run.count;
          break;
        }
        BuildRecordRun(build, run);
        break;
      case BatchClass::Shapes:
      case BatchClass::RoundedShapes:
        BuildRecordRun(build, run);
        break;
      case BatchClass::Images:
        BuildImageRun(build, run);
        break;
      default:
        out.skipped += run.count;
        break;
    }
  }
}

}  // namespace vx::ui::render
