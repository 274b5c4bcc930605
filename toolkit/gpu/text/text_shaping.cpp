// Text shaping into the glyph atlas.
#include "toolkit/gpu/text/text_shaping.h"

#include <algorithm>
#include <limits>
#include <string>

#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace vx::ui::render {

namespace {

// Turns a recorded text run into coverage in the atlas and a placement for the caller. The run is
// looked up first; on a miss DirectWrite lays it out, a collector standing in as the text renderer
// gathers the positioned glyph runs, and each is rasterised and merged into one atlas rectangle.
// The phase, which is part of the key, depends on the laid-out size, so sizes are remembered
// separately and let a repeated run skip the layout. Layout and rasterising work in device pixels,
// and only the result is divided by the scale. Each failure returns the empty placement.
constexpr float kLayoutExtent = 1000000.0f;

// One glyph run's pixels: a byte each, rows packed without padding, right - left bytes wide. The
// bounds are relative to the drawing origin and can be negative.
struct RunCoverage {
  dwrite::TextureBounds bounds;
  std::vector<std::uint8_t> bytes;
};

// Stands in when the atlas has no family source of its own.
std::wstring ThemeFamilyOf(FontId font) {
  const Theme& theme = CurrentTheme();
  return std::wstring(font == 1 ? theme.MonoFontFamily : theme.UiFontFamily);
}

// Gives the factory's member function the plain signature of CreateTextFormatFn, so that the
// default and a replacement are called in the same way.
dwrite::HResult FactoryTextFormat(dwrite::Factory& factory, const dwrite::TextFormatDesc& desc,
                                  std::shared_ptr<dwrite::TextFormat>* out) {
  return factory.CreateTextFormat(desc, out);
}

}  // namespace

// Follows the COM rules: a successful query adds a reference, and a refused one leaves the output
// null.
dwrite::HResult RunCollector::QueryInterface(InterfaceId iid, void** object) {
  if (object == nullptr) return kPointer;
  if (iid == InterfaceId::Unknown || iid == InterfaceId::PixelSnapping || iid == InterfaceId::TextRenderer) {
    *object = this;
    AddRef();
    return dwrite::kOk;
  }
  *object = nullptr;
  return kNoInterface;
}

bool RunCollector::IsPixelSnappingDisabled(void*) { return false; }

// The identity, together with one pixel per DIP below, makes layout units equal device pixels; the
// scale is already in the font size and must not be applied twice.
dwrite::Matrix RunCollector::GetCurrentTransform(void*) { return dwrite::Matrix{1, 0, 0, 1, 0, 0}; }

float RunCollector::GetPixelsPerDip(void*) { return 1.0f; }

// Called back by the layout's Draw. The glyph arrays are copied because the runs are rasterised
// only after Draw has returned, and the stored run is pointed at the copies.
dwrite::HResult RunCollector::DrawGlyphRun(void*, float baseline_x, float baseline_y, dwrite::MeasuringMode,
                                           const dwrite::GlyphRun& run, const dwrite::GlyphRunDescription&) {
  // A run without glyphs is passed over with success, so that the layout goes on to the next.
  if (run.glyphCount == 0 || run.glyphIndices == nullptr) return dwrite::kOk;
  CollectedGlyphRun entry;
  entry.indices.assign(run.glyphIndices, run.glyphIndices + run.glyphCount);
  if (run.glyphAdvances != nullptr) entry.advances.assign(run.glyphAdvances, run.glyphAdvances + run.glyphCount);
  if (run.glyphOffsets != nullptr) entry.offsets.assign(run.glyphOffsets, run.glyphOffsets + run.glyphCount);
  entry.run.fontFace = run.fontFace;
  entry.run.fontEmSize = run.fontEmSize;
  entry.run.glyphCount = run.glyphCount;
  entry.run.isSideways = run.isSideways;
  entry.run.bidiLevel = run.bidiLevel;
  entry.run.glyphIndices = entry.indices.data();
  // Missing advances or offsets stay null, so that the rasteriser sees them as not given instead
  // of reading an empty array.
  entry.run.glyphAdvances = run.glyphAdvances != nullptr ? entry.advances.data() : nullptr;
  entry.run.glyphOffsets = run.glyphOffsets != nullptr ? entry.offsets.data() : nullptr;
  entry.baseline_x = baseline_x;
  entry.baseline_y = baseline_y;
  // Moving a vector hands over its buffer, so the pointers set above still hold; a copy would
  // leave them at the original's arrays.
  runs_.push_back(std::move(entry));
  return dwrite::kOk;
}

// Inline objects add no coverage; success keeps the drawing going.
dwrite::HResult RunCollector::DrawInlineObject(void*, float, float, const dwrite::InlineObject&, bool, bool) {
  return dwrite::kOk;
}

AtlasPlacement& ShapeTextRun(GlyphAtlas& atlas, AtlasPlacement& out, const PrimitiveRecorder& recorder,
                             const TextRunRecord& run, float scale, TextPhaseFn phase_of, const void* context) {
  out = AtlasPlacement{};
  if (!atlas.factory_) return out;
  const std::wstring_view text = recorder.TextSpan(run);
  if (text.data() == nullptr || text.empty() || !(run.size > 0)) return out;
  if (!(scale > 0)) scale = 1.0f;

  // This is the atlas's shared scratch key, not a copy: nothing that rebuilds it, such as
  // AddSvgIcon, may run before the placement is stored at the end.
  AtlasKey& key = atlas.lookup_key_;
  key.text.assign(text);
  // In device pixels: size 12 at scale 1.5 is laid out and cached as 18.
  key.size = run.size * scale;
  key.font = run.font;
  key.flags = run.flags;
  key.revision = ThemeRevision();
  // Laid-out sizes are stored under phase 0, so the phase has to be cleared before they are
  // searched.
  key.phase_x = key.phase_y = 0;
  // The phase follows the laid-out size, known once the run was laid out.
  const auto phase = [&](float advance, float line_height) {
    const TextPhase p = phase_of ? phase_of(context, advance, line_height) : TextPhase{};
    key.phase_x = p.x;
    key.phase_y = p.y;
  };
  // One lookup per call: before the layout when its size is known, else after.
  bool looked = false;
  // A known size yields the phase, and so the full key, without a layout. If the placement is
  // missing all the same, `looked` prevents a second search that would count another miss.
  if (const auto size = atlas.run_sizes_.find(key); size != atlas.run_sizes_.end()) {
    phase(size->second.advance, size->second.line_height);
    looked = true;
    if (const AtlasPlacement* hit = atlas.Find(key)) {
      out = GlyphAtlas::InDips(*hit, scale);
      return out;
    }
  }
  // Hits are still served from a full atlas; only new work stops here, before the costly layout.
  if (atlas.full_) return out;

  // The font: the family of the id through the alias rule, in the embedded
  // collection when it holds it, else the system's.
  const std::wstring name = atlas.family_source_ ? atlas.family_source_(run.font) : ThemeFamilyOf(run.font);
  const std::wstring family(ResolveFontFamily(name));
  std::shared_ptr<dwrite::FontCollection> collection;
  if (atlas.embedded_fonts_ && HasFontFamily(family)) collection = atlas.embedded_fonts_;
  dwrite::FontWeight weight = dwrite::FontWeight::Regular;
  if ((run.flags & kTextRunBold) != 0) {
    weight = dwrite::FontWeight::Bold;
  } else if (run.size <= 13.5f) {
    weight = dwrite::FontWeight::Medium;
  }
  // The family name is a view, so `family` must outlive each use of the description. The font size
  // is in pixels, which makes the metrics pixels too.
  dwrite::TextFormatDesc desc{
      .familyName = family.empty() ? std::wstring_view(L"Segoe UI") : std::wstring_view(family),
      .fontCollection = collection,
      .fontWeight = weight,
      .fontStyle = (run.flags & kTextRunItalic) != 0 ? dwrite::FontStyle::Italic : dwrite::FontStyle::Normal,
      .fontStretch = dwrite::FontStretch::Normal,
      .fontSize = key.size,
      .localeName = {}};
  const GlyphAtlas::CreateTextFormatFn create = atlas.create_format_ ? atlas.create_format_ : &FactoryTextFormat;
  dwrite::Factory& factory = *atlas.factory_;
  std::shared_ptr<dwrite::TextFormat> format;
  // On failure the same description is tried once more with a fixed system family; if that fails
  // as well, nothing is drawn.
  if (dwrite::Failed(create(factory, desc, &format)) || !format) {
    desc.familyName = run.font == 1 ? L"Consolas" : L"Segoe UI";
    desc.fontCollection = nullptr;
    format.reset();
    if (dwrite::Failed(create(factory, desc, &format)) || !format) return out;
  }

  format->SetWordWrapping(dwrite::WordWrapping::NoWrap);
  std::shared_ptr<dwrite::TextLayout> layout;
  dwrite::TextMetrics metrics;
  // With wrapping off and so large a box, the text's width does not break its lines.
  if (dwrite::Failed(factory.CreateTextLayout(key.text, *format, kLayoutExtent, kLayoutExtent, &layout)) ||
      !layout || dwrite::Failed(layout->GetMetrics(&metrics))) {
    return out;
  }
  {
    // The key may already carry a phase from the early lookup, so a copy is cleared and the key
    // itself left whole.
    AtlasKey sizeKey = key;
    sizeKey.phase_x = sizeKey.phase_y = 0;
    // Stored before anything is rasterised, so a later call knows the size even if this one ends
    // without a placement.
    atlas.run_sizes_[std::move(sizeKey)] = {metrics.widthIncludingTrailingWhitespace, metrics.height};
  }
  phase(metrics.widthIncludingTrailingWhitespace, metrics.height);
  if (!looked) {
    if (const AtlasPlacement* hit = atlas.Find(key)) {
      out = GlyphAtlas::InDips(*hit, scale);
      return out;
    }
  }
  RunCollector collector;
  // Drawing from the phase builds the origin's fraction of a pixel into the glyph positions, which
  // is why it belongs in the key.
  if (dwrite::Failed(layout->Draw(nullptr, collector, key.phase_x, key.phase_y)) || collector.Runs().empty()) {
    return out;
  }

  // Rasterise every run and merge their bounds.
  const dwrite::RenderingMode mode = (run.flags & kTextRunAliased) != 0 ? dwrite::RenderingMode::Aliased
                                                                        : dwrite::RenderingMode::NaturalSymmetric;
  std::vector<RunCoverage> coverage;
  // Inverted limits let the first run set all four edges. The sums are 64-bit, since the
  // difference of two 32-bit edges can exceed 32 bits.
  std::int64_t left = std::numeric_limits<std::int32_t>::max();
  std::int64_t top = std::numeric_limits<std::int32_t>::max();
  std::int64_t right = std::numeric_limits<std::int32_t>::min();
  std::int64_t bottom = std::numeric_limits<std::int32_t>::min();
  for (const CollectedGlyphRun& collected : collector.Runs()) {
    std::shared_ptr<dwrite::GlyphRunAnalysis> analysis;
    if (dwrite::Failed(factory.CreateGlyphRunAnalysis(collected.run, nullptr, mode, dwrite::MeasuringMode::Natural,
                                                      dwrite::GridFitMode::Default,
                                                      dwrite::TextAntialiasMode::Grayscale, collected.baseline_x,
                                                      collected.baseline_y, &analysis)) ||
        !analysis) {
      // A run that cannot be rasterised is left out, and the others are still drawn.
      continue;
    }
    RunCoverage entry;
    if (dwrite::Failed(analysis->GetAlphaTextureBounds(dwrite::TextureType::Aliased1x1, &entry.bounds))) continue;
    const std::int64_t width = std::int64_t{entry.bounds.right} - entry.bounds.left;
    const std::int64_t height = std::int64_t{entry.bounds.bottom} - entry.bounds.top;
    // Runs without ink, such as blanks, take no part in the merged bounds.
    if (width <= 0 || height <= 0) continue;
    entry.bytes.assign(static_cast<std::size_t>(width * height), 0);
    if (dwrite::Failed(analysis->CreateAlphaTexture(dwrite::TextureType::Aliased1x1, entry.bounds,
                                                    entry.bytes.data(), entry.bytes.size()))) {
      continue;
    }
    // Widened only once the bytes exist, so a failed run does not enlarge the rectangle.
    left = std::min<std::int64_t>(left, entry.bounds.left);
    top = std::min<std::int64_t>(top, entry.bounds.top);
    right = std::max<std::int64_t>(right, entry.bounds.right);
    bottom = std::max<std::int64_t>(bottom, entry.bounds.bottom);
    coverage.push_back(std::move(entry));
  }
  // Text of blanks alone ends here with nothing stored.
  if (coverage.empty()) return out;
  const std::int64_t w = right - left;
  const std::int64_t h = bottom - top;
  // The width is checked before it is narrowed to 32 bits, where a huge value could wrap into one
  // that fits.
  if (w <= 0 || h <= 0 || w + 2 > GlyphAtlas::kSide) return out;
  // A height beyond 32 bits cannot fit either; saturate it so Allocate marks the atlas full.
  const auto h32 = static_cast<std::uint32_t>(std::min<std::int64_t>(h, 0xFFFFFFFFll));
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  if (!atlas.Allocate(static_cast<std::uint32_t>(w), h32, &x, &y)) return out;

  // Overlapping runs merge by maximum.
  for (const RunCoverage& entry : coverage) {
    const std::size_t run_width = static_cast<std::size_t>(entry.bounds.right - entry.bounds.left);
    const std::size_t run_height = static_cast<std::size_t>(entry.bounds.bottom - entry.bounds.top);
    // Places the run within the merged rectangle: with left = -1, x = 1 and a run starting at 4,
    // the column is 1 + 5 = 6.
    const std::size_t column = x + static_cast<std::size_t>(entry.bounds.left - left);
    const std::size_t first_row = y + static_cast<std::size_t>(entry.bounds.top - top);
    for (std::size_t row = 0; row < run_height; ++row) {
      std::uint8_t* target = &atlas.pixels_[(first_row + row) * GlyphAtlas::kSide + column];
      const std::uint8_t* source = &entry.bytes[row * run_width];
      // Plain copying would let the empty pixels of a later run erase an earlier one; 200 under 90
      // stays 200. This relies on the rectangle being zero beforehand, which Clear provides.
      for (std::size_t i = 0; i < run_width; ++i) target[i] = std::max(target[i], source[i]);
    }
  }

  AtlasPlacement pixels =
      GlyphAtlas::PixelPlacement(x, y, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  // Whole pixels, negative where a glyph reaches left of or above the origin.
  pixels.offset_x = static_cast<float>(left);
  pixels.offset_y = static_cast<float>(top);
  pixels.advance = metrics.widthIncludingTrailingWhitespace;
  pixels.line_height = metrics.height;
  // The map keeps the pixel measures, and only the caller's copy is divided by this call's scale.
  atlas.placements_.emplace(key, pixels);
  out = GlyphAtlas::InDips(pixels, scale);
  return out;
}

}  // namespace vx::ui::render
