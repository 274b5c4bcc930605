// Shared set-up of the text engine tests: the two known fonts read into
// memory, a collection of them, formats, and a renderer that records the
// glyph runs a layout hands over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"

namespace dwrite_test {

// The bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> ReadFile(const std::string& path);
std::string UnsciiPath();
std::string JetBrainsMonoPath();

// Shared factory with a collection of JetBrains Mono and unscii, both from
// memory (in that order).
struct Fonts {
  std::shared_ptr<dwrite::Factory> factory;
  std::shared_ptr<dwrite::FontCollection> collection;
};
const Fonts& KnownFonts();

// A format of the known collection.
std::shared_ptr<dwrite::TextFormat> Format(std::wstring_view family, float size,
                                           dwrite::WordWrapping wrapping = dwrite::WordWrapping::Wrap);
std::shared_ptr<dwrite::TextLayout> Layout(std::wstring_view text, const dwrite::TextFormat& format,
                                           float maxWidth, float maxHeight = 1000000.0f);

struct RecordedRun {
  float x = 0, y = 0;
  std::shared_ptr<dwrite::FontFace> face;
  float emSize = 0;
  std::vector<std::uint16_t> glyphs;
  std::vector<float> advances;
  std::vector<dwrite::GlyphOffset> offsets;
  std::uint32_t bidiLevel = 0;
  std::wstring text;
  std::wstring locale;
  std::uint32_t textPosition = 0;
  dwrite::GlyphRun Run() const;  // points into this record
};

struct RecordedObject {
  float x = 0, y = 0;
};

// Records glyph runs (snapping on, identity transform, one pixel per DIP)
// and inline objects (not drawn).
class RecordingRenderer final : public dwrite::TextRenderer {
 public:
  std::vector<RecordedRun> runs;
  std::vector<RecordedObject> objects;
  bool snapping = true;
  bool IsPixelSnappingDisabled(void*) override { return !snapping; }
  dwrite::Matrix GetCurrentTransform(void*) override { return {}; }
  float GetPixelsPerDip(void*) override { return 1.0f; }
  dwrite::HResult DrawGlyphRun(void*, float x, float y, dwrite::MeasuringMode, const dwrite::GlyphRun& run,
                               const dwrite::GlyphRunDescription& description) override;
  dwrite::HResult DrawInlineObject(void*, float x, float y, const dwrite::InlineObject&, bool, bool) override;
};

std::vector<dwrite::LineMetrics> Lines(const dwrite::TextLayout& layout);
std::vector<dwrite::ClusterMetrics> Clusters(const dwrite::TextLayout& layout);
// The English family name of a face's legacy family names.
std::wstring FamilyOf(const dwrite::FontFace& face);

}  // namespace dwrite_test
