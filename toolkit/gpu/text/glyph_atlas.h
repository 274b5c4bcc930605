// The GPU renderer's glyph atlas: one 2048 x 2048 page of 8-bit coverage in
// processor memory into which shaped text runs and rasterised SVG icons are
// packed on shelves, the map from what was rasterised to where it lies, and
// the version that tells the renderer when to upload the page again. The
// atlas also owns the text factory used for shaping and, made on the first
// icon, a private drawing device that rasterises SVG icons. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/gpu/recorder/text_run.h"

namespace dwrite {
class Factory;
class FontCollection;
class TextFormat;
struct TextFormatDesc;
}  // namespace dwrite

namespace d2d {
class Bitmap;
class Device;
class DeviceContext;
class Factory;
}  // namespace d2d

namespace d3d11 {
class Device;
}

namespace vx::ui::render {

class PrimitiveRecorder;
struct TextRunRecord;

// Where within its device pixel a text run's layout origin falls (each 0 to
// below 1), for its laid-out width and height in device pixels.
struct TextPhase {
  float x = 0, y = 0;
};
using TextPhaseFn = TextPhase (*)(const void* context, float advance, float line_height);

// What a text run or an icon is cached under. Text runs: the characters, the
// size in device pixels, the font, the text flags, the theme revision and
// where within its device pixel the layout's origin falls (0 to below 1 each
// way; glyphs land on whole pixels from there as the 2-D path puts them).
// Icons: the SVG bytes each widened to one unit, the pixel edge, font 0xFFFF,
// flags 0, revision 0, phase 0.
struct AtlasKey {
  std::wstring text;
  float size = 0;
  FontId font = 0;
  TextFlags flags = 0;
  std::uint64_t revision = 0;
  float phase_x = 0, phase_y = 0;
  bool operator==(const AtlasKey&) const = default;
};

// 64-bit FNV-1a of the text (two bytes a unit, low first), of the size (0.0
// and -0.0 alike), of the phase and of the revision, combined with the font
// and flags.
struct AtlasKeyHash {
  std::size_t operator()(const AtlasKey& key) const;
};

// Where one text run or icon lies in the atlas. The empty placement (valid
// false, every number 0) draws nothing.
struct AtlasPlacement {
  bool valid = false;
  // Texture rectangle in fractions of the atlas side.
  float left = 0, top = 0, right = 0, bottom = 0;
  // The quad in DIPs: pixel size divided by the raster scale.
  float width = 0, height = 0;
  // Text only, DIPs: from the layout origin to the quad's top-left corner,
  // and the laid-out width (trailing blanks included) and height.
  float offset_x = 0, offset_y = 0;
  float advance = 0, line_height = 0;
};

class GlyphAtlas {
 public:
  static constexpr std::uint32_t kSide = 2048;

  // How a text format is made; the atlas's own factory by default. Tests put
  // a refusing one in place to drive the fallback family.
  using CreateTextFormatFn = std::int32_t (*)(dwrite::Factory& factory, const dwrite::TextFormatDesc& desc,
                                              std::shared_ptr<dwrite::TextFormat>* out);
  // The family name of a font id before alias resolution. By default 0 the
  // theme's UI family, 1 its monospace family, others the UI family; the
  // renderer that owns the atlas points it at the painter's font registry.
  using FontFamilySource = std::wstring (*)(FontId font);

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Shelf packing of a w x h rectangle: refused for an empty size or w above
  // 2046 (the full flag untouched); a rectangle that does not fit below the
  // last shelf sets the full flag and is refused. Heights are not checked
  // beforehand, so one taller than the free height marks even an empty atlas
  // full. Does not look at the full flag itself.
  bool Allocate(std::uint32_t w, std::uint32_t h, std::uint32_t* x, std::uint32_t* y);

  // Rasterises a NUL-terminated SVG text as a square of trunc(size x scale +
  // 0.5) pixels (a scale of 0 or less counts as 1), once per text and pixel
  // size; the quad is the pixel size divided by the scale. Empty for a null
  // text, a size not above 0, a pixel size of 0 (without a lookup), a full
  // atlas, a rasteriser that cannot be made, or an edge above 2046.
  AtlasPlacement& AddSvgIcon(AtlasPlacement& out, const char* svg, float size, float scale);

  // Called at the start of every GPU frame: clears when the theme revision
  // moved (storing the new one) or when the atlas is full (counting it).
  void ResetIfStale();
  // Zeroes the pixels, drops every placement, restarts packing at (1, 1),
  // clears the full flag and raises the version. Counters and the stored
  // revision stay.
  void Clear();

  // The rows changed since the last MarkRowsUploaded (top inclusive,
  // bottom exclusive; empty when top == bottom): every placement widens it to
  // the rows it packs into, a clear to the whole page, which is also where a
  // new atlas starts.
  struct RowBand {
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
  };
  RowBand ChangedRows() const { return changed_; }
  // The renderer's texture holds every row now: the band empties.
  void MarkRowsUploaded() { changed_ = {}; }

  std::uint64_t Version() const { return version_; }
  const std::uint8_t* Pixels() const { return pixels_.data(); }
  static constexpr std::uint32_t Width() { return kSide; }
  static constexpr std::uint32_t Height() { return kSide; }
  static constexpr std::uint32_t TextureWidth() { return kSide; }  // bytes per row
  std::uint64_t CacheHits() const { return hits_; }
  std::uint64_t CacheMisses() const { return misses_; }
  std::uint64_t FullResets() const { return full_resets_; }
  bool IsFull() const { return full_; }
  std::size_t PlacementCount() const { return placements_.size(); }

  // The icon rasteriser: a private device (hardware driver, else WARP) with
  // a drawing context; true once it is ready.
  bool EnsureRasterDevice();
  // The n x n drawing target and its processor-readable copy; true when both
  // exist at that size. The drawing layer refuses sides beyond its limit.
  bool EnsureRasterTargets(std::uint32_t n);
  // Draws the SVG at n x n and writes its alpha as n x n bytes, rows top
  // first. `out` is sized only once the targets exist and the drawing
  // succeeded; on failure it is left as it was.
  bool RasterizeSvg(std::string_view svg, std::uint32_t n, std::vector<std::uint8_t>* out);

  void SetFontFamilySource(FontFamilySource source) { family_source_ = source; }
  void SetCreateTextFormatForTesting(CreateTextFormatFn create) { create_format_ = create; }

 private:
  friend AtlasPlacement& ShapeTextRun(GlyphAtlas& atlas, AtlasPlacement& out, const PrimitiveRecorder& recorder,
                                      const TextRunRecord& run, float scale, TextPhaseFn phase_of,
                                      const void* context);

  // Looks a key up, counting a hit or a miss; null when absent. The map
  // keeps quad sizes, offsets and layout sizes in device pixels, since a key
  // names a pixel size that several DIP sizes and scales can share.
  const AtlasPlacement* Find(const AtlasKey& key);
  // A stored placement with its pixel measures turned into DIPs at `scale`.
  static AtlasPlacement InDips(const AtlasPlacement& pixels, float scale);
  // The valid placement of a w x h pixel rectangle at (x, y), measured in pixels.
  static AtlasPlacement PixelPlacement(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

  std::shared_ptr<dwrite::Factory> factory_;
  std::shared_ptr<dwrite::FontCollection> embedded_fonts_;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<AtlasKey, AtlasPlacement, AtlasKeyHash> placements_;
  // The laid-out width and height of each text run (device pixels), under
  // its key with phase 0: what a run's position, and so its phase, follows.
  struct RunSize {
    float advance = 0, line_height = 0;
  };
  std::unordered_map<AtlasKey, RunSize, AtlasKeyHash> run_sizes_;
  std::uint32_t cursor_x_ = 1;
  std::uint32_t cursor_y_ = 1;
  std::uint32_t shelf_height_ = 0;
  std::uint64_t version_ = 1;
  RowBand changed_{0, kSide};
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
  std::uint64_t theme_revision_ = 0;
  bool full_ = false;
  std::uint64_t full_resets_ = 0;
  std::shared_ptr<d3d11::Device> raster_device_;
  std::shared_ptr<d2d::Factory> raster_factory_;
  std::shared_ptr<d2d::Device> raster_device_2d_;
  std::shared_ptr<d2d::DeviceContext> raster_context_;
  std::uint32_t raster_size_ = 0;
  std::shared_ptr<d2d::Bitmap> raster_target_;
  std::shared_ptr<d2d::Bitmap> raster_readback_;
  // Reused lookup key, so that a cache hit allocates nothing once warm.
  AtlasKey lookup_key_;
  FontFamilySource family_source_ = nullptr;
  CreateTextFormatFn create_format_ = nullptr;
};

}  // namespace vx::ui::render
