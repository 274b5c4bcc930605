// Text shaping for the GPU renderer: lays a recorded text out on one line at
// its device size, collects the positioned glyph runs, rasterises them to
// grayscale coverage, packs the merged coverage into the glyph atlas and
// returns where it lies. Results are cached in the atlas per text, device
// size, font, flags and theme revision. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "toolkit/gpu/text/glyph_atlas.h"

namespace vx::ui::render {

class PrimitiveRecorder;
struct TextRunRecord;

// One glyph run as the layout handed it over, with its own copies of the
// arrays: the header's pointers point into them (advances and offsets null
// when the layout gave none). Moving keeps the pointers valid; copying is
// not allowed.
struct CollectedGlyphRun {
  dwrite::GlyphRun run;
  std::vector<std::uint16_t> indices;
  std::vector<float> advances;
  std::vector<dwrite::GlyphOffset> offsets;
  float baseline_x = 0;  // layout coordinates, device pixels
  float baseline_y = 0;

  CollectedGlyphRun() = default;
  CollectedGlyphRun(CollectedGlyphRun&&) = default;
  CollectedGlyphRun& operator=(CollectedGlyphRun&&) = default;
  CollectedGlyphRun(const CollectedGlyphRun&) = delete;
  CollectedGlyphRun& operator=(const CollectedGlyphRun&) = delete;
};

// A text renderer that only records the glyph runs a layout draws. It lives
// on the stack for one layout draw: Release never destroys it. Pixel
// snapping stays on, the transform is the identity and one DIP is one pixel
// (the layout is already in device pixels). Underlines, strikethroughs and
// inline objects are ignored.
class RunCollector final : public dwrite::TextRenderer {
 public:
  enum class InterfaceId { Unknown, PixelSnapping, TextRenderer, Other };
  static constexpr dwrite::HResult kNoInterface = static_cast<dwrite::HResult>(0x80004002u);
  static constexpr dwrite::HResult kPointer = static_cast<dwrite::HResult>(0x80004003u);

  // The object itself (one reference added) for the three interfaces it
  // implements; kNoInterface (and null) for any other, kPointer for a null out.
  dwrite::HResult QueryInterface(InterfaceId iid, void** object);
  std::uint32_t AddRef() { return ++references_; }
  std::uint32_t Release() { return --references_; }

  bool IsPixelSnappingDisabled(void* context) override;
  dwrite::Matrix GetCurrentTransform(void* context) override;
  float GetPixelsPerDip(void* context) override;
  dwrite::HResult DrawGlyphRun(void* context, float baseline_x, float baseline_y, dwrite::MeasuringMode mode,
                               const dwrite::GlyphRun& run, const dwrite::GlyphRunDescription& description) override;
  dwrite::HResult DrawUnderline() { return dwrite::kOk; }
  dwrite::HResult DrawStrikethrough() { return dwrite::kOk; }
  dwrite::HResult DrawInlineObject(void* context, float x, float y, const dwrite::InlineObject& object,
                                   bool sideways, bool right_to_left) override;

  std::vector<CollectedGlyphRun>& Runs() { return runs_; }

 private:
  std::vector<CollectedGlyphRun> runs_;
  std::uint32_t references_ = 1;
};

// Shapes one recorded text at `scale` device pixels per DIP (1 when not
// above 0) into the atlas and fills `out`: the empty placement when there is
// no text factory, the record lies outside the recorder's text, the text or
// its size is empty, the atlas is full, nothing could be laid out or the
// text has no coverage (blanks; not cached), or the line is wider than 2046
// device pixels or does not fit. Weight 700 for bold, else 500 up to 13.5
// DIPs and 400 above.
//
// With `phase_of`, the run is rasterised with its layout origin at the phase
// it answers for the run's laid-out size (context passed through), each
// glyph then standing on the whole pixel where the 2-D path puts it; the
// quad's offset is then whole device pixels from the pixel the origin falls
// in. Without it the phase is 0.
AtlasPlacement& ShapeTextRun(GlyphAtlas& atlas, AtlasPlacement& out, const PrimitiveRecorder& recorder,
                             const TextRunRecord& run, float scale, TextPhaseFn phase_of = nullptr,
                             const void* context = nullptr);

}  // namespace vx::ui::render
