// Shared set-up of the text engine tests.
#include "tests/platform/dwrite/text_fixture.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/checkout.h"

namespace dwrite_test {

// Builds the fonts, formats and layouts that the text engine tests share, and copies what a layout
// reports into plain vectors. KnownFonts reads the font files once and keeps a factory with their
// collection; Format and Layout go through it, so the first use pays for the set-up.
// RecordingRenderer takes a layout's drawing callbacks and stores what they pass by value, and
// RecordedRun::Run turns a record back into a glyph run. Engine calls that fail here mostly show
// up as failed expectations of the running test.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open makes both iterators equal at once, which gives the empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string UnsciiPath() { return vesk_test::CheckoutPath("content/fonts/unscii-16.ttf"); }

std::string JetBrainsMonoPath() {
  // An absolute system path: the font has to be installed on the machine, or the emptiness check
  // in KnownFonts fails and names this path.
  return "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";
}

const Fonts& KnownFonts() {
  // Runs once, at the first call; a failed expectation inside is therefore reported by whichever
  // test comes first, not by later ones.
  static const Fonts fonts = [] {
    Fonts out;
    EXPECT_EQ(dwrite::CreateFactory(dwrite::FactoryType::Shared, &out.factory), dwrite::kOk);
    std::shared_ptr<dwrite::FontSetBuilder> builder;
    EXPECT_EQ(out.factory->CreateFontSetBuilder(&builder), dwrite::kOk);
    for (const std::string& path : {JetBrainsMonoPath(), UnsciiPath()}) {
      const std::vector<std::uint8_t> bytes = ReadFile(path);
      EXPECT_FALSE(bytes.empty()) << path;
      std::shared_ptr<dwrite::FontFile> file;
      EXPECT_EQ(out.factory->CreateInMemoryFontFileReference(bytes.data(), bytes.size(), &file), dwrite::kOk);
      EXPECT_EQ(builder->AddFontFile(file), dwrite::kOk) << path;
    }
    std::shared_ptr<dwrite::FontSet> set;
    EXPECT_EQ(builder->CreateFontSet(&set), dwrite::kOk);
    EXPECT_EQ(out.factory->CreateFontCollectionFromFontSet(set, &out.collection), dwrite::kOk);
    return out;
  }();
  return fonts;
}

std::shared_ptr<dwrite::TextFormat> Format(std::wstring_view family, float size, dwrite::WordWrapping wrapping) {
  std::shared_ptr<dwrite::TextFormat> format;
  EXPECT_EQ(KnownFonts().factory->CreateTextFormat(
                {.familyName = family, .fontCollection = KnownFonts().collection, .fontSize = size,
                 .localeName = L"en-us"},
                &format),
            dwrite::kOk);
  format->SetWordWrapping(wrapping);
  return format;
}

std::shared_ptr<dwrite::TextLayout> Layout(std::wstring_view text, const dwrite::TextFormat& format,
                                           float maxWidth, float maxHeight) {
  std::shared_ptr<dwrite::TextLayout> layout;
  EXPECT_EQ(KnownFonts().factory->CreateTextLayout(text, format, maxWidth, maxHeight, &layout), dwrite::kOk);
  return layout;
}

// The pointers hold only while the record lives and its vectors are not resized. The count comes
// from glyphs alone, so advances and offsets must be as long, which DrawGlyphRun ensures.
dwrite::GlyphRun RecordedRun::Run() const {
  dwrite::GlyphRun run;
  run.fontFace = face;
  run.fontEmSize = emSize;
  run.glyphCount = static_cast<std::uint32_t>(glyphs.size());
  run.glyphIndices = glyphs.data();
  run.glyphAdvances = advances.data();
  run.glyphOffsets = offsets.data();
  run.bidiLevel = bidiLevel;
  return run;
}

dwrite::HResult RecordingRenderer::DrawGlyphRun(void*, float x, float y, dwrite::MeasuringMode,
                                                const dwrite::GlyphRun& run,
                                                const dwrite::GlyphRunDescription& description) {
  RecordedRun record;
  record.x = x;
  record.y = y;
  record.face = run.fontFace;
  record.emSize = run.fontEmSize;
  // Copies the arrays because they belong to the caller; all three are read for glyphCount
  // entries.
  record.glyphs.assign(run.glyphIndices, run.glyphIndices + run.glyphCount);
  record.advances.assign(run.glyphAdvances, run.glyphAdvances + run.glyphCount);
  record.offsets.assign(run.glyphOffsets, run.glyphOffsets + run.glyphCount);
  record.bidiLevel = run.bidiLevel;
  record.text = std::wstring(description.string);
  record.locale = std::wstring(description.localeName);
  record.textPosition = description.textPosition;
  runs.push_back(std::move(record));
  return dwrite::kOk;
}

dwrite::HResult RecordingRenderer::DrawInlineObject(void*, float x, float y, const dwrite::InlineObject&, bool,
                                                    bool) {
  // Keeps the position only and reports success, as if the object had been drawn.
  objects.push_back({x, y});
  return dwrite::kOk;
}

std::vector<dwrite::LineMetrics> Lines(const dwrite::TextLayout& layout) {
  // Asks twice: the first call has no room and only learns the count, the second fills a vector of
  // that size. The first must report a short buffer, so a layout is expected to have at least one
  // line.
  std::uint32_t count = 0;
  EXPECT_EQ(layout.GetLineMetrics(nullptr, 0, &count), dwrite::kInsufficientBuffer);
  std::vector<dwrite::LineMetrics> lines(count);
  EXPECT_EQ(layout.GetLineMetrics(lines.data(), count, &count), dwrite::kOk);
  return lines;
}

std::vector<dwrite::ClusterMetrics> Clusters(const dwrite::TextLayout& layout) {
  std::uint32_t count = 0;
  const dwrite::HResult first = layout.GetClusterMetrics(nullptr, 0, &count);
  // Unlike lines, clusters may be absent; then a buffer of size 0 is enough and the first call
  // already succeeds.
  EXPECT_EQ(first, count == 0 ? dwrite::kOk : dwrite::kInsufficientBuffer);
  std::vector<dwrite::ClusterMetrics> clusters(count);
  EXPECT_EQ(layout.GetClusterMetrics(clusters.data(), count, &count), dwrite::kOk);
  return clusters;
}

std::wstring FamilyOf(const dwrite::FontFace& face) {
  std::shared_ptr<dwrite::LocalizedStrings> names;
  bool exists = false;
  // A failed call and a face without these names both give an empty string, and names is not
  // touched in either case.
  if (face.GetInformationalStrings(dwrite::InformationalStringId::Win32FamilyNames, &names, &exists) != dwrite::kOk ||
      !exists) {
    return {};
  }
  std::wstring name;
  // Takes the first entry without searching by locale.
  names->GetString(0, &name);
  return name;
}

}  // namespace dwrite_test

