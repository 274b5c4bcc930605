// Drawing layouts and glyph runs with cairo's FreeType font backend. Each
// face gets its own FreeType handle for cairo (cairo locks it itself), made
// once per simulation set and released with the face.
#include "platform/dwrite/cairo_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "base/color.h"
#include "platform/dwrite/internal.h"

namespace dwrite {

namespace {

// Keeps cairo's FreeType face and the bytes under it alive until cairo lets
// the font face go.
struct CairoFaceHolder {
  FT_Face face = nullptr;
  Bytes bytes;
};

// Only the address of this key matters; cairo uses it to tell one piece of user data from another.
const cairo_user_data_key_t kHolderKey{};

// Used both as cairo's destroy callback and for direct cleanup when CairoFaceOf fails, so callers
// must not already hold the library mutex.
void ReleaseHolder(void* data) {
  auto* holder = static_cast<CairoFaceHolder*>(data);
  {
    std::lock_guard lock(FreeTypeLibraryMutex());
    FT_Done_Face(holder->face);
  }
  // The bytes must outlast FT_Done_Face, because a face opened from memory reads them in place.
  delete holder;
}

// Returns a borrowed pointer: the cache slot keeps the reference, so callers must not destroy it.
// Null means the face could not be made; nothing is cached then, and the next call tries again.
cairo_font_face_t* CairoFaceOf(const FaceData& data, FontSimulations simulations) {
  // Bold is 1 and Oblique is 2, so both together give slot 3 and the mask keeps the index within
  // 0..3.
  const unsigned slot = static_cast<unsigned>(simulations) & 3u;
  // Held through creation, so two threads asking for the same slot cannot both make a face. The
  // library mutex is taken inside this one; keep that order.
  std::lock_guard lock(data.cairoMutex);
  if (data.cairoFaces[slot] != nullptr) return data.cairoFaces[slot];
  auto holder = std::make_unique<CairoFaceHolder>();
  holder->bytes = data.bytes;
  {
    std::lock_guard libraryLock(FreeTypeLibraryMutex());
    auto library = static_cast<FT_Library>(FreeTypeLibrary());
    if (library == nullptr ||
        FT_New_Memory_Face(library, data.bytes->data(), static_cast<FT_Long>(data.bytes->size()),
                           static_cast<FT_Long>(data.index), &holder->face) != 0) {
      return nullptr;
    }
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, FT_LOAD_NO_HINTING);
  // On failure cairo returns an error object rather than null, so the status has to be checked.
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    ReleaseHolder(holder.release());
    return nullptr;
  }
  unsigned synthesize = 0;
  if (HasSimulation(simulations, FontSimulations::Bold)) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (HasSimulation(simulations, FontSimulations::Oblique)) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  cairo_ft_font_face_set_synthesize(face, synthesize);
  // Ownership leaves the unique_ptr here: once the user data is attached, cairo frees the holder
  // with the face. If attaching fails, cairo never calls the callback, so the holder is released
  // by hand.
  CairoFaceHolder* raw = holder.release();
  if (cairo_font_face_set_user_data(face, &kHolderKey, raw, ReleaseHolder) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    ReleaseHolder(raw);
    return nullptr;
  }
  data.cairoFaces[slot] = face;
  return face;
}

// NaN is tested first because std::clamp would pass it through; 1.5 becomes 1 and -0.2 becomes 0.
double Channel(float value) { return std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0); }

class CairoRenderer final : public TextRenderer {
 public:
  CairoRenderer(cairo_t* cr, const vx::Color& color, TextAntialias antialias)
      : cr_(cr), color_(color), antialias_(antialias) {}

  bool IsPixelSnappingDisabled(void*) override { return false; }

  Matrix GetCurrentTransform(void*) override {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Cairo's yx comes before xy: a quarter turn with yx = 1 and xy = -1 gives m12 = 1 and m21 =
    // -1.
    return {static_cast<float>(m.xx), static_cast<float>(m.yx), static_cast<float>(m.xy),
            static_cast<float>(m.yy), static_cast<float>(m.x0), static_cast<float>(m.y0)};
  }

  float GetPixelsPerDip(void*) override { return 1.0f; }

  HResult DrawGlyphRun(void*, float x, float y, MeasuringMode, const GlyphRun& run,
                       const GlyphRunDescription&) override {
    // The qualifier is needed because this method's own name hides the free function.
    dwrite::DrawGlyphRun(cr_, x, y, run, color_, antialias_);
    return kOk;
  }

  HResult DrawInlineObject(void* context, float x, float y, const InlineObject& object, bool sideways,
                           bool rtl) override {
    // Passing this renderer on brings any glyph run the object draws back through DrawGlyphRun,
    // with the same colour and antialiasing.
    return object.Draw(context, *this, x, y, sideways, rtl);
  }

 private:
  cairo_t* cr_;
  vx::Color color_;
  TextAntialias antialias_;
};

}  // namespace

void DrawGlyphRun(cairo_t* cr, float baselineX, float baselineY, const GlyphRun& run,
                  const vx::Color& color, TextAntialias antialias) {
  if (cr == nullptr || run.fontFace == nullptr || run.glyphCount == 0 || run.glyphIndices == nullptr ||
      !(run.fontEmSize > 0)) {
    return;
  }
  const FaceData& data = *run.fontFace->data();
  cairo_font_face_t* face = CairoFaceOf(data, run.fontFace->GetSimulations());
  if (face == nullptr) return;

  std::vector<GlyphOrigin> origins;
  PlaceGlyphs(run, baselineX, baselineY, &origins);
  std::vector<cairo_glyph_t> glyphs(run.glyphCount);
  for (std::uint32_t i = 0; i < run.glyphCount; ++i) {
    double px = origins[i].x;
    double py = origins[i].y;
    // Whole pixels exist only in device space, while cairo takes glyph positions in user space,
    // hence the round trip. At scale 2, x = 10.3 maps to 20.6, rounds to 21 and returns as 10.5.
    if (antialias == TextAntialias::Aliased) {
      cairo_user_to_device(cr, &px, &py);
      px = std::round(px);
      py = std::round(py);
      cairo_device_to_user(cr, &px, &py);
    }
    glyphs[i] = {run.glyphIndices[i], px, py};
  }

  cairo_save(cr);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, run.fontEmSize);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias == TextAntialias::Aliased ? CAIRO_ANTIALIAS_NONE
                                                                                : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // The context has taken its own copy of the options, so they can be destroyed before drawing.
  cairo_font_options_destroy(options);
  cairo_set_source_rgba(cr, Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a));
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(cr);
}

void DrawTextLayout(cairo_t* cr, float x, float y, const TextLayout& layout, const vx::Color& color,
                    const TextDrawOptions& options) {
  if (cr == nullptr) return;
  cairo_save(cr);
  // The box is intersected with the clip already in force, and the restore below lifts it again.
  if (options.clip == TextClip::LayoutBox) {
    cairo_rectangle(cr, x, y, layout.GetMaxWidth(), layout.GetMaxHeight());
    cairo_clip(cr);
  }
  CairoRenderer renderer(cr, color, options.antialias);
  layout.Draw(nullptr, renderer, x, y);
  cairo_restore(cr);
}

}  // namespace dwrite
