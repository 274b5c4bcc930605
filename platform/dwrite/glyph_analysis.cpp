// Glyph-run analysis: rasterises a positioned glyph run with FreeType into
// one 8-bit coverage rectangle (grayscale, or 0/255 in aliased mode), glyphs
// merged by maximum.
#include <algorithm>
#include <cmath>
#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include "platform/dwrite/internal.h"

namespace dwrite {

namespace {

// Runs larger than this many pixels of coverage are refused.
constexpr std::int64_t kMaxCoveragePixels = std::int64_t{1} << 26;
// Font sizes beyond this are refused (FreeType's 26.6 sizes overflow long before).
constexpr float kMaxEmSize = 16384.0f;

// Converts to FreeType's 16.16 fixed point, rounding to the nearest step: 0.2 becomes 13107.
FT_Fixed Fixed(double value) { return static_cast<FT_Fixed>(std::lround(value * 65536.0)); }

}  // namespace

// Walks a pen along the run from 0 and adds the baseline origin only when storing, so the results
// are untransformed positions. The caller's vector is resized to one origin per glyph.
void PlaceGlyphs(const GlyphRun& run, float baselineX, float baselineY, std::vector<GlyphOrigin>* out) {
  out->resize(run.glyphCount);
  const FaceData& face = *run.fontFace->data();
  const bool rtl = (run.bidiLevel & 1) != 0;
  float pen = 0;
  for (std::uint32_t i = 0; i < run.glyphCount; ++i) {
    // Advances supplied by the run win; otherwise HarfBuzz's design-unit advance is scaled to the
    // em size.
    const float advance =
        run.glyphAdvances != nullptr
            ? run.glyphAdvances[i]
            : ToDips(face, static_cast<float>(hb_font_get_glyph_h_advance(face.hb, run.glyphIndices[i])),
                     run.fontEmSize);
    const GlyphOffset offset = run.glyphOffsets != nullptr ? run.glyphOffsets[i] : GlyphOffset{};
    float x = 0;
    // Right to left, the pen moves before the glyph is placed, so each origin is still the glyph's
    // left edge. Advances 10 and 6 give x = -10 and -16, against 0 and 10 left to right.
    if (rtl) {
      pen -= advance;
      x = pen - offset.advanceOffset;
    } else {
      x = pen + offset.advanceOffset;
      pen += advance;
    }
    (*out)[i] = {baselineX + x, baselineY - offset.ascenderOffset};
  }
}

// Glyphs stay separate bitmaps in device pixels and are merged only when a texture is requested.
struct GlyphRunAnalysis::Impl {
  struct GlyphBitmap {
    std::int32_t left = 0, top = 0;
    std::uint32_t width = 0, rows = 0;
    std::vector<std::uint8_t> pixels;  // rows top first, width bytes each
  };
  // Union of the glyph rectangles, right and bottom exclusive; keeps its default value when no
  // glyph left pixels.
  TextureBounds bounds;
  std::vector<GlyphBitmap> glyphs;
};

GlyphRunAnalysis::GlyphRunAnalysis(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
GlyphRunAnalysis::~GlyphRunAnalysis() = default;

HResult GlyphRunAnalysis::GetAlphaTextureBounds(TextureType type, TextureBounds* bounds) const {
  if (bounds == nullptr) return kInvalidArg;
  if (type != TextureType::Aliased1x1) {
    // Only one byte per pixel is produced; the three-byte kind stays empty.
    *bounds = {};
    return kOk;
  }
  *bounds = impl_->bounds;
  return kOk;
}

// The requested rectangle need not match the reported bounds: glyph pixels outside it are clipped,
// and uncovered pixels read 0. Rows are packed at exactly width bytes, top first.
HResult GlyphRunAnalysis::CreateAlphaTexture(TextureType type, const TextureBounds& bounds,
                                             std::uint8_t* buffer, std::size_t bufferSize) const {
  if (type != TextureType::Aliased1x1 || buffer == nullptr) return kInvalidArg;
  if (bounds.right < bounds.left || bounds.bottom < bounds.top) return kInvalidArg;
  // Widened before subtracting, as two 32-bit edges can differ by more than 32 bits hold.
  const std::int64_t width = std::int64_t{bounds.right} - bounds.left;
  const std::int64_t height = std::int64_t{bounds.bottom} - bounds.top;
  if (width * height > kMaxCoveragePixels) return kInvalidArg;
  if (static_cast<std::uint64_t>(width * height) > bufferSize) return kInsufficientBuffer;
  std::fill(buffer, buffer + width * height, std::uint8_t{0});
  for (const Impl::GlyphBitmap& glyph : impl_->glyphs) {
    for (std::uint32_t row = 0; row < glyph.rows; ++row) {
      // From device to buffer row: glyph top 12, row 3 and bounds top 10 give y = 5.
      const std::int64_t y = std::int64_t{glyph.top} + row - bounds.top;
      if (y < 0 || y >= height) continue;
      for (std::uint32_t col = 0; col < glyph.width; ++col) {
        const std::int64_t x = std::int64_t{glyph.left} + col - bounds.left;
        if (x < 0 || x >= width) continue;
        std::uint8_t& out = buffer[y * width + x];
        // Where glyphs overlap the stronger coverage stays: 100 and 180 give 180, while a sum
        // would overflow the byte.
        out = std::max(out, glyph.pixels[std::size_t{row} * glyph.width + col]);
      }
    }
  }
  return kOk;
}

// Every rendering mode but Aliased yields grayscale, and the unnamed parameters have no effect.
// *out is written only on success.
HResult Factory::CreateGlyphRunAnalysis(const GlyphRun& run, const Matrix* transform,
                                        RenderingMode renderingMode, MeasuringMode,
                                        GridFitMode, TextAntialiasMode,
                                        float baselineOriginX, float baselineOriginY,
                                        std::shared_ptr<GlyphRunAnalysis>* out) {
  if (out == nullptr || run.fontFace == nullptr || (run.glyphCount > 0 && run.glyphIndices == nullptr)) {
    return kInvalidArg;
  }
  // The negated comparison also rejects NaN, which would pass a plain "less than 0" test.
  if (!(run.fontEmSize >= 0) || run.fontEmSize > kMaxEmSize || !std::isfinite(baselineOriginX) ||
      !std::isfinite(baselineOriginY)) {
    return kInvalidArg;
  }
  const Matrix m = transform != nullptr ? *transform : Matrix{};
  const bool aliased = renderingMode == RenderingMode::Aliased;
  const FaceData& face = *run.fontFace->data();
  const FontSimulations sims = run.fontFace->GetSimulations();
  std::vector<GlyphOrigin> origins;
  PlaceGlyphs(run, baselineOriginX, baselineOriginY, &origins);

  auto impl = std::make_unique<GlyphRunAnalysis::Impl>();
  // Inverted extremes, so the first glyph's edges replace all four.
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  std::int32_t top = std::numeric_limits<std::int32_t>::max();
  std::int32_t right = std::numeric_limits<std::int32_t>::min();
  std::int32_t bottom = std::numeric_limits<std::int32_t>::min();

  // Held to the end: the size and the glyph slot belong to the shared face, and each load
  // overwrites the slot.
  std::lock_guard lock(face.ftMutex);
  FT_Face ft = face.ft;
  // At 72 dpi one point is one pixel, so size 12.5 is passed as 800. Size 0 skips this and the
  // glyph loop, giving an empty analysis.
  if (run.fontEmSize > 0 &&
      FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(run.fontEmSize * 64.0f)), 72, 72) != 0) {
    return kFail;
  }
  // The transform's linear part in FreeType's y-up terms.
  FT_Matrix linear{Fixed(m.m11), Fixed(-m.m21), Fixed(-m.m12), Fixed(m.m22)};
  // Slants by x + 0.2y: a point 10 above the baseline moves 2 right.
  FT_Matrix shear{Fixed(1.0), Fixed(0.2), Fixed(0.0), Fixed(1.0)};
  for (std::uint32_t i = 0; i < run.glyphCount && run.fontEmSize > 0; ++i) {
    const float lx = origins[i].x;
    const float ly = origins[i].y;
    // The translation is applied here alone; the outline gets only the linear part.
    float dx = lx * m.m11 + ly * m.m21 + m.dx;
    float dy = lx * m.m12 + ly * m.m22 + m.dy;
    // Glyphs stand at whole device pixels, where the drawing layer's glyph
    // compositing puts them (grayscale: the nearest pixel, halves upwards),
    // so that coverage made here equals the coverage drawn there.
    if (aliased) {
      // Halves go away from zero here: -2.5 becomes -3, but -2 in the grayscale branch.
      dx = std::round(dx);
      dy = std::round(dy);
    } else {
      dx = std::floor(dx + 0.5f);
      dy = std::floor(dy + 0.5f);
    }
    // Keeps the later conversions to 32-bit integers in range; one such glyph refuses the whole
    // run.
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e7f || std::fabs(dy) > 1e7f) return kInvalidArg;
    const double fx = std::floor(dx);
    const double fy = std::floor(dy);

    // Embedded bitmaps are excluded because the steps below need an outline.
    FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    if (aliased) flags |= FT_LOAD_TARGET_MONO;
    // A glyph that cannot be loaded is left out; the others keep their places, as origins were
    // computed beforehand.
    if (FT_Load_Glyph(ft, run.glyphIndices[i], flags) != 0) continue;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    // Emboldening comes before the transform, so the added weight scales with it. Size 48 gives
    // 128 units, or 2 pixels.
    if (HasSimulation(sims, FontSimulations::Bold)) {
      // The strength cairo's synthetic bold uses, so both paths draw alike.
      FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(run.fontEmSize * 64.0f / 24.0f)));
    }
    // Shearing before the linear part slants along the glyph's own baseline, even in rotated text.
    if (HasSimulation(sims, FontSimulations::Oblique)) FT_Outline_Transform(&slot->outline, &shear);
    FT_Outline_Transform(&slot->outline, &linear);
    // The fractional part of the origin moves the outline; y grows downwards
    // on the surface, upwards in the outline.
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((dx - fx) * 64.0)),
                         -static_cast<FT_Pos>(std::lround((dy - fy) * 64.0)));
    if (FT_Render_Glyph(slot, aliased ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Blank glyphs such as spaces must not widen the bounds.
    if (bitmap.width == 0 || bitmap.rows == 0) continue;
    GlyphRunAnalysis::Impl::GlyphBitmap glyph;
    glyph.left = static_cast<std::int32_t>(fx) + slot->bitmap_left;
    // bitmap_top counts upwards from the origin, hence the subtraction: origin 20 and bitmap_top 9
    // give top 11.
    glyph.top = static_cast<std::int32_t>(fy) - slot->bitmap_top;
    glyph.width = bitmap.width;
    glyph.rows = bitmap.rows;
    glyph.pixels.assign(std::size_t{bitmap.width} * bitmap.rows, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // Stepping by pitch skips any row padding; the copy is needed because the next glyph reuses
      // the slot.
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      std::uint8_t* target = glyph.pixels.data() + std::size_t{row} * bitmap.width;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Mono pixels are packed highest bit first: column 10 is mask 0x20 of byte 1.
          target[col] = (source[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        } else {
          target[col] = source[col];
        }
      }
    }
    left = std::min(left, glyph.left);
    top = std::min(top, glyph.top);
    right = std::max(right, glyph.left + static_cast<std::int32_t>(glyph.width));
    bottom = std::max(bottom, glyph.top + static_cast<std::int32_t>(glyph.rows));
    impl->glyphs.push_back(std::move(glyph));
  }
  if (!impl->glyphs.empty()) {
    // The limit applies to the union, so two small glyphs far apart can exceed it.
    if ((std::int64_t{right} - left) * (std::int64_t{bottom} - top) > kMaxCoveragePixels) return kInvalidArg;
    impl->bounds = {left, top, right, bottom};
  }
  *out = std::make_shared<GlyphRunAnalysis>(std::move(impl));
  return kOk;
}

}  // namespace dwrite
