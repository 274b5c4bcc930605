// Tests of text shaping into the glyph atlas with the built-in monospace face
// (600 of 1000 units a character).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "tests/toolkit/gpu/text/gpu_text_fixture.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/gpu/text/text_shaping.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::render {
namespace {

// Sends short texts through a PrimitiveRecorder and ShapeTextRun, then checks the placements,
// pixels and counters in the GlyphAtlas. Record appends a run and hands back a copy, Shape places
// that copy at a given scale, and the pixel helpers turn the placement's edges back into atlas
// pixels. Recorder and atlas last for one test, so entries, hits and misses add up over its calls.
// For the choice of font, text-format requests are routed through a log that can also refuse them.
// The RunCollector tests call the collector directly, without an atlas.
class TextShaping : public GpuTextTest {
 protected:
  // Records one text and returns a copy of its run (later records may move
  // the recorder's runs).
  TextRunRecord Record(std::wstring_view text, float size, FontId font = 1, TextFlags flags = 0) {
    recorder_.DrawGlyphRun({0, 0, 100, 20}, 0xFFFFFFFFu, text, size, font, flags);
    return recorder_.TextRuns().back();
  }
  AtlasPlacement Shape(const TextRunRecord& run, float scale) {
    // Each call starts from an empty placement, so a refused text cannot show the values of an
    // earlier one.
    AtlasPlacement placement;
    ShapeTextRun(atlas_, placement, recorder_, run, scale);
    return placement;
  }
  // Edges are fractions of the 2048-pixel atlas. As 2048 is a power of two, multiplying gives
  // whole pixels back exactly (21 / 2048 x 2048 = 21), so the casts to integers in these tests
  // lose nothing.
  static float PixelWidth(const AtlasPlacement& p) { return (p.right - p.left) * 2048; }
  static float PixelHeight(const AtlasPlacement& p) { return (p.bottom - p.top) * 2048; }
  // The placement's coverage, row by row.
  std::vector<std::uint8_t> Coverage(const AtlasPlacement& p) const {
    const auto left = static_cast<std::size_t>(p.left * 2048);
    const auto top = static_cast<std::size_t>(p.top * 2048);
    const auto width = static_cast<std::size_t>(PixelWidth(p));
    std::vector<std::uint8_t> bytes;
    for (std::size_t row = 0; row < static_cast<std::size_t>(PixelHeight(p)); ++row) {
      // The atlas holds one byte a pixel in rows of 2048, so column 12 of row 1 is byte 1 x 2048 +
      // 12 = 2060.
      const std::uint8_t* first = &atlas_.Pixels()[(top + row) * 2048 + left];
      bytes.insert(bytes.end(), first, first + width);
    }
    return bytes;
  }

  // A run holds only a position and a count into this recorder's text, so it can be shaped only
  // together with the recorder that recorded it.
  PrimitiveRecorder recorder_;
  GlyphAtlas atlas_;
};

// Compares exactly, without a tolerance: a hit at the same scale must give back the very same
// numbers, the measures in DIPs included.
bool SamePlacement(const AtlasPlacement& a, const AtlasPlacement& b) {
  return a.valid == b.valid && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
         a.width == b.width && a.height == b.height && a.offset_x == b.offset_x && a.offset_y == b.offset_y &&
         a.advance == b.advance && a.line_height == b.line_height;
}

TEST_F(TextShaping, ASecondCallHitsTheCache) {
  // Record returns by value; binding the copy to a const reference keeps it alive to the end of
  // the test.
  const TextRunRecord& run = Record(L"Save", 12);
  const AtlasPlacement first = Shape(run, 1);
  ASSERT_TRUE(first.valid);
  // 4 characters x 0.6 x 12 = 28.8 DIPs.
  EXPECT_NEAR(first.advance, 4 * 0.6f * 12, 0.01f);
  EXPECT_GT(first.line_height, 12);
  EXPECT_GT(first.offset_y, 0);  // the glyphs start below the layout's top
  const std::uint64_t version = atlas_.Version();
  const AtlasPlacement second = Shape(run, 1);
  EXPECT_TRUE(SamePlacement(first, second));
  EXPECT_EQ(atlas_.CacheHits(), 1u);
  EXPECT_EQ(atlas_.CacheMisses(), 1u);
  EXPECT_EQ(atlas_.Version(), version);
  // After a theme change the stored placement is not the answer, even before
  // the atlas is cleared.
  NotifyThemeChanged();
  // The theme revision is part of the atlas key, so the old entry no longer matches and the hit
  // count stays at 1.
  ASSERT_TRUE(Shape(run, 1).valid);
  EXPECT_EQ(atlas_.CacheHits(), 1u);
  EXPECT_GT(atlas_.Version(), version) << "shaped again";
}

TEST_F(TextShaping, EmptyAndBlankTextsAreEmptyAndNotCached) {
  EXPECT_FALSE(Shape(Record(L"", 12), 1).valid);
  EXPECT_FALSE(Shape(Record(L"x", 0), 1).valid);
  // An empty text and a size of 0 are turned away before the lookup, so they do not even count as
  // misses. Blanks get further: only their layout shows that there is no ink.
  EXPECT_EQ(atlas_.CacheMisses(), 0u);
  const TextRunRecord& blanks = Record(L"   ", 12);
  EXPECT_FALSE(Shape(blanks, 1).valid);
  EXPECT_FALSE(Shape(blanks, 1).valid);  // laid out again: a second miss
  EXPECT_EQ(atlas_.CacheMisses(), 2u);
  EXPECT_EQ(atlas_.PlacementCount(), 0u);
  // A record pointing outside the recorder's text.
  const TextRunRecord outside{.first = 1000, .count = 3, .size = 12, .font = 1};
  // The recorder holds just a few characters so far, so a run starting at 1000 has to be refused
  // before any text is read.
  EXPECT_FALSE(Shape(outside, 1).valid);
}

TEST_F(TextShaping, AHitIsMeasuredAtTheScaleOfTheCall) {
  // 20 DIPs at scale 1 and 10 DIPs at scale 2 share one entry of 20 pixels.
  const AtlasPlacement large = Shape(Record(L"Save", 20), 1);
  const AtlasPlacement small = Shape(Record(L"Save", 10), 2);
  ASSERT_TRUE(large.valid);
  EXPECT_EQ(atlas_.CacheHits(), 1u);
  EXPECT_EQ(small.left, large.left);
  // The shared pixels are divided by the scale of this call, so the same pixel width is half as
  // many DIPs at scale 2. Handing back the stored DIPs would draw the small text at twice its
  // size.
  EXPECT_FLOAT_EQ(small.width, large.width / 2);
  EXPECT_FLOAT_EQ(small.offset_y, large.offset_y / 2);
  EXPECT_FLOAT_EQ(small.advance, large.advance / 2);
  EXPECT_FLOAT_EQ(small.line_height, large.line_height / 2);
}

TEST_F(TextShaping, TwiceTheScaleTwiceThePixelsSameDips) {
  const TextRunRecord& run = Record(L"12:05", 12);
  const AtlasPlacement one = Shape(run, 1);
  const AtlasPlacement two = Shape(run, 2);
  ASSERT_TRUE(one.valid);
  ASSERT_TRUE(two.valid);
  EXPECT_EQ(atlas_.PlacementCount(), 2u);
  // Coverage rectangles are whole pixels, so doubling the scale doubles them only up to rounding,
  // hence the tolerance of 2. Advance and line height come from the layout and are held to 0.01.
  EXPECT_NEAR(PixelWidth(two), 2 * PixelWidth(one), 2);
  EXPECT_NEAR(PixelHeight(two), 2 * PixelHeight(one), 2);
  EXPECT_NEAR(two.width, one.width, 1);
  EXPECT_NEAR(two.height, one.height, 1);
  EXPECT_NEAR(two.advance, one.advance, 0.01f);
  EXPECT_NEAR(two.line_height, one.line_height, 0.01f);
  // A non-positive scale counts as 1: the first entry hits.
  EXPECT_TRUE(SamePlacement(Shape(run, 0), one));
}

// Text formats asked for, in order; the first `refuse` of them fail.
struct FormatLog {
  // What one request asked for, with the family name copied so that it outlives the call; of the
  // collection only its presence is noted.
  struct Request {
    std::wstring family;
    bool collection;
    dwrite::FontWeight weight;
    dwrite::FontStyle style;
    float size;
  };
  std::vector<Request> requests;
  int refuse = 0;
};
// LoggedTextFormat is a free function and has nowhere else to keep its state. It outlasts a single
// test, so each test resets it before counting requests.
FormatLog g_formats;

// Logs the request before deciding on it, so refused attempts are counted as well. With refuse = 1
// the first request fails and the second, the fallback, goes on to the real factory.
std::int32_t LoggedTextFormat(dwrite::Factory& factory, const dwrite::TextFormatDesc& desc,
                              std::shared_ptr<dwrite::TextFormat>* out) {
  g_formats.requests.push_back({std::wstring(desc.familyName), desc.fontCollection != nullptr, desc.fontWeight,
                                desc.fontStyle, desc.fontSize});
  if (g_formats.refuse > 0) {
    --g_formats.refuse;
    return dwrite::kFail;
  }
  return factory.CreateTextFormat(desc, out);
}

// Both replacements ignore the font id, so the theme's families play no part while one of them is
// set.
std::wstring NoFamily(FontId) { return {}; }
std::wstring AliasedFamily(FontId) { return L"PXPLUS IBM VGA 8X16"; }

TEST_F(TextShaping, WeightsStyleAndDeviceSize) {
  g_formats = {};
  atlas_.SetCreateTextFormatForTesting(&LoggedTextFormat);
  struct Case {
    float size;
    TextFlags flags;
    dwrite::FontWeight weight;
    dwrite::FontStyle style;
  };
  // The weight changes between 13.5 and 13.6, judged in DIPs: at scale 2 the 13.5 text is
  // requested at 27 pixels and is still Medium. Bold wins on either side of that border, as the
  // text of size 9 shows.
  const Case cases[] = {
      {13.5f, 0, dwrite::FontWeight::Medium, dwrite::FontStyle::Normal},
      {13.6f, 0, dwrite::FontWeight::Regular, dwrite::FontStyle::Normal},
      {13.6f, kTextRunBold, dwrite::FontWeight::Bold, dwrite::FontStyle::Normal},
      {9, kTextRunBold | kTextRunItalic, dwrite::FontWeight::Bold, dwrite::FontStyle::Italic},
  };
  for (const Case& c : cases) {
    // No two cases share both size and flags, so none hits the cache and each makes exactly one
    // request.
    g_formats.requests.clear();
    ASSERT_TRUE(Shape(Record(L"Aa", c.size, 1, c.flags), 2).valid);
    ASSERT_EQ(g_formats.requests.size(), 1u);
    EXPECT_EQ(g_formats.requests[0].weight, c.weight) << c.size;
    EXPECT_EQ(g_formats.requests[0].style, c.style) << c.size;
    EXPECT_FLOAT_EQ(g_formats.requests[0].size, c.size * 2);
    EXPECT_EQ(g_formats.requests[0].family, L"JetBrains Mono");
    EXPECT_TRUE(g_formats.requests[0].collection);
  }
  g_formats.requests.clear();
  EXPECT_FALSE(Shape(Record(L"Aa", 0), 2).valid);
  EXPECT_TRUE(g_formats.requests.empty()) << "a text of size 0 asks for no format";
  // Font 1 is the theme's monospace family, font 0 its UI family.
  Theme theme = CurrentTheme();
  theme.UiFontFamily = L"unscii";
  SetTheme(theme);
  // Text and size are the same in both calls, so the font id has to keep them apart; otherwise the
  // second would hit and ask for no format.
  ASSERT_TRUE(Shape(Record(L"Ab", 12, 1), 1).valid);
  ASSERT_TRUE(Shape(Record(L"Ab", 12, 0), 1).valid);
  ASSERT_EQ(g_formats.requests.size(), 2u);
  EXPECT_EQ(g_formats.requests[0].family, L"JetBrains Mono");
  EXPECT_EQ(g_formats.requests[1].family, L"unscii");
}

TEST_F(TextShaping, FallsBackToTheSystemFamilies) {
  atlas_.SetCreateTextFormatForTesting(&LoggedTextFormat);
  struct Case {
    FontId font;
    std::wstring second;
  };
  // Font 1 falls back to the monospace "Consolas"; font 0 and an id with no family of its own,
  // such as 7, both fall back to "Segoe UI".
  const Case cases[] = {{1, L"Consolas"}, {0, L"Segoe UI"}, {7, L"Segoe UI"}};
  for (const Case& c : cases) {
    g_formats = {.requests = {}, .refuse = 1};
    // Every step here shapes a text and font pair that is not stored yet, as a hit would leave the
    // log empty.
    EXPECT_TRUE(Shape(Record(L"Fb", 12, c.font), 1).valid);
    ASSERT_EQ(g_formats.requests.size(), 2u);
    EXPECT_EQ(g_formats.requests[1].family, c.second);
    EXPECT_FALSE(g_formats.requests[1].collection);
  }
  // Both refused: empty, nothing stored.
  g_formats = {.requests = {}, .refuse = 2};
  EXPECT_FALSE(Shape(Record(L"Fc", 12), 1).valid);
  // The three entries are "Fb" in fonts 1, 0 and 7. Fonts 0 and 7 keep separate entries although
  // they fell back to the same family.
  EXPECT_EQ(atlas_.PlacementCount(), 3u);
  // An empty family name starts with "Segoe UI" in the system collection.
  atlas_.SetFontFamilySource(&NoFamily);
  g_formats = {};
  EXPECT_TRUE(Shape(Record(L"Fd", 12), 1).valid);
  ASSERT_EQ(g_formats.requests.size(), 1u);
  EXPECT_EQ(g_formats.requests[0].family, L"Segoe UI");
  EXPECT_FALSE(g_formats.requests[0].collection);
  // A family name goes through the alias rule before it is asked for.
  atlas_.SetFontFamilySource(&AliasedFamily);
  g_formats = {};
  EXPECT_TRUE(Shape(Record(L"Fe", 12), 1).valid);
  ASSERT_EQ(g_formats.requests.size(), 1u);
  EXPECT_EQ(g_formats.requests[0].family, L"unscii");
}

TEST_F(TextShaping, ALineWiderThanTheAtlasIsDropped) {
  // 100 characters of 0.6 x 40 pixels: 2400 pixels wide.
  const TextRunRecord& run = Record(std::wstring(100, L'W'), 40);
  EXPECT_FALSE(Shape(run, 1).valid);
  EXPECT_EQ(atlas_.PlacementCount(), 0u);
  // The widest rectangle the atlas takes is 2046 pixels, so this line would not fit an empty atlas
  // either. Marking the atlas full would make the next reset throw away good entries for nothing.
  EXPECT_FALSE(atlas_.IsFull());
  EXPECT_EQ(atlas_.Version(), 1u);
}

TEST_F(TextShaping, ANewlineStaysOneLayout) {
  const AtlasPlacement one = Shape(Record(L"ab", 12), 1);
  const AtlasPlacement two = Shape(Record(L"ab\ncd", 12), 1);
  ASSERT_TRUE(two.valid);
  EXPECT_NEAR(two.line_height, 2 * one.line_height, 0.01f);
  EXPECT_GT(two.height, one.line_height);  // the coverage spans both lines
  EXPECT_NEAR(two.advance, one.advance, 0.01f);
  // Each line's coverage keeps its place: the second line, indented by three
  // cells (21.6 pixels), starts right of the first.
  const AtlasPlacement indented = Shape(Record(L"a\n   a", 12), 1);
  ASSERT_TRUE(indented.valid);
  const auto left = static_cast<std::size_t>(indented.left * 2048);
  const auto top = static_cast<std::size_t>(indented.top * 2048);
  const auto width = static_cast<std::size_t>(PixelWidth(indented));
  const std::size_t last_row = top + static_cast<std::size_t>(PixelHeight(indented)) - 1;
  // Starting at width stands for "nothing lit". The scan covers the bottom row of the coverage,
  // which belongs to the second line, and stops at its first lit pixel.
  std::size_t first_lit = width;
  for (std::size_t column = 0; column < width && first_lit == width; ++column) {
    if (atlas_.Pixels()[last_row * 2048 + left + column] != 0) first_lit = column;
  }
  // Both lines show the same letter, so the second one's ink should start about 21.6 pixels in.
  // The limit of 15 leaves room for the letter's shape and still fails if the indent is lost,
  // which would put it near 0.
  EXPECT_GT(first_lit, 15u);
  EXPECT_LT(first_lit, width);
  // The advance takes in trailing spaces.
  EXPECT_NEAR(Shape(Record(L"ab  ", 12), 1).advance, 4 * 0.6f * 12, 0.01f);
}

TEST_F(TextShaping, RunsThatOverlapKeepEachOthersCoverage) {
  // A right-to-left override splits the line into two runs at the same
  // places as one run of both letters; slanted, the first letter's top
  // reaches into the second run's rectangle, where that run has no ink.
  const AtlasPlacement one_run = Shape(Record(L"WW", 24, 1, kTextRunItalic), 1);
  const AtlasPlacement two_runs = Shape(Record(L"W\u202EW\u202C", 24, 1, kTextRunItalic), 1);
  ASSERT_TRUE(one_run.valid && two_runs.valid);
  EXPECT_EQ(PixelWidth(two_runs), PixelWidth(one_run));
  EXPECT_EQ(two_runs.offset_x, one_run.offset_x);
  // Equal bytes mean that the second run was merged into the first. Copying its rectangle over it,
  // empty pixels included, would cut off the top of the slanted letter.
  EXPECT_EQ(Coverage(two_runs), Coverage(one_run));
}

TEST_F(TextShaping, AlignmentBitsMakeSeparateEntries) {
  const AtlasPlacement start = Shape(Record(L"Save", 12, 1, 0), 1);
  const AtlasPlacement centre = Shape(Record(L"Save", 12, 1, HorizontalAlignFlags(TextAlign::Centre)), 1);
  const AtlasPlacement bottom = Shape(Record(L"Save", 12, 1, VerticalAlignFlags(TextAlign::End)), 1);
  ASSERT_TRUE(start.valid && centre.valid && bottom.valid);
  EXPECT_EQ(atlas_.PlacementCount(), 3u);
  // Text, size and font are the same, but the flags are part of the key, so each alignment misses
  // and gets its own rectangle, though the ink is equally wide.
  EXPECT_EQ(atlas_.CacheHits(), 0u);
  EXPECT_NE(start.left, centre.left);
  EXPECT_EQ(PixelWidth(start), PixelWidth(centre));
}

TEST_F(TextShaping, ARunTallerThanTheFreeHeightFillsTheAtlas) {
  const AtlasPlacement held = Shape(Record(L"held", 12), 1);
  ASSERT_TRUE(held.valid);
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  // At the full width of 2046 this cannot stand beside "held" and opens a shelf below it. Of 2046
  // usable rows it takes 2030, which leaves fewer than 16, too few for a text of 40 pixels.
  ASSERT_TRUE(atlas_.Allocate(2046, 2030, &x, &y));  // a few rows stay free
  // The copy is shaped again after the reset, when other texts have been recorded in between, so
  // it must not refer into the recorder's list of runs.
  const TextRunRecord& tall = Record(L"Tall", 40);
  EXPECT_FALSE(Shape(tall, 1).valid);
  EXPECT_TRUE(atlas_.IsFull());
  EXPECT_TRUE(SamePlacement(Shape(Record(L"held", 12), 1), held));  // hits still work
  EXPECT_FALSE(Shape(Record(L"new", 12), 1).valid);
  atlas_.ResetIfStale();
  EXPECT_TRUE(Shape(tall, 1).valid);

  // Full means full: a short run that would still fit takes nothing new.
  atlas_.Clear();
  ASSERT_TRUE(atlas_.Allocate(100, 2000, &x, &y));
  // A rectangle this wide needs a new shelf below row 2000, where 100 rows are no longer free, so
  // the atlas is marked full. There is still plenty of room to the right of the first rectangle,
  // which the short run below must not use.
  EXPECT_FALSE(atlas_.Allocate(2046, 100, &x, &y));
  ASSERT_TRUE(atlas_.IsFull());
  EXPECT_FALSE(Shape(Record(L"room", 12), 1).valid);
}

TEST_F(TextShaping, AliasedCoverageIsAllOrNothing) {
  const AtlasPlacement p = Shape(Record(L"Save", 12, 1, kTextRunAliased), 1);
  ASSERT_TRUE(p.valid);
  const auto left = static_cast<std::size_t>(p.left * 2048);
  const auto top = static_cast<std::size_t>(p.top * 2048);
  int lit = 0;
  for (std::size_t row = 0; row < static_cast<std::size_t>(PixelHeight(p)); ++row) {
    for (std::size_t column = 0; column < static_cast<std::size_t>(PixelWidth(p)); ++column) {
      const std::uint8_t value = atlas_.Pixels()[(top + row) * 2048 + left + column];
      EXPECT_TRUE(value == 0 || value == 255);
      lit += value == 255;
    }
  }
  // An empty or blank rectangle would pass the check above without proving anything, so some lit
  // pixels are required too.
  EXPECT_GT(lit, 20);
}

TEST(RunCollector, AnswersItsThreeInterfaces) {
  RunCollector collector;
  using Id = RunCollector::InterfaceId;
  // A query that is refused must add no reference: neither this one nor the one for Id::Other
  // shows in the count that Release returns below.
  EXPECT_EQ(collector.QueryInterface(Id::TextRenderer, nullptr), RunCollector::kPointer);
  for (const Id id : {Id::Unknown, Id::PixelSnapping, Id::TextRenderer}) {
    void* object = nullptr;
    EXPECT_EQ(collector.QueryInterface(id, &object), dwrite::kOk);
    EXPECT_EQ(object, &collector);
  }
  // Starts out non-null, so the check shows that a refused query writes null, as COM demands.
  void* other = &collector;
  EXPECT_EQ(collector.QueryInterface(Id::Other, &other), RunCollector::kNoInterface);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(collector.Release(), 3u);  // 1 + three references, one given back
  EXPECT_FALSE(collector.IsPixelSnappingDisabled(nullptr));
  // Texts are laid out at their device size already (size x scale), so the layout must not scale
  // them a second time.
  EXPECT_EQ(collector.GetPixelsPerDip(nullptr), 1.0f);
}

TEST(RunCollector, CopiesTheRunIntoItsOwnArrays) {
  RunCollector collector;
  std::vector<std::uint16_t> indices = {3, 4};
  std::vector<float> advances = {5, 6};
  const dwrite::GlyphRun run{.fontFace = nullptr, .fontEmSize = 9, .glyphCount = 2, .glyphIndices = indices.data(),
                             .glyphAdvances = advances.data(), .bidiLevel = 1};
  EXPECT_EQ(collector.DrawGlyphRun(nullptr, 1.5f, 7, dwrite::MeasuringMode::Natural, run, {}), dwrite::kOk);
  // A run with nothing to collect is skipped and still answered with kOk; the three such calls
  // leave no entry, as the count of 1 below shows.
  EXPECT_EQ(collector.DrawGlyphRun(nullptr, 0, 0, dwrite::MeasuringMode::Natural, dwrite::GlyphRun{}, {}),
            dwrite::kOk);
  // No glyphs, even with an index array: nothing to collect.
  EXPECT_EQ(collector.DrawGlyphRun(nullptr, 0, 0, dwrite::MeasuringMode::Natural,
                                   dwrite::GlyphRun{.fontFace = nullptr, .fontEmSize = 9, .glyphCount = 0,
                                                    .glyphIndices = indices.data()}, {}),
            dwrite::kOk);
  // Glyphs without their index array: nothing to copy from.
  EXPECT_EQ(collector.DrawGlyphRun(nullptr, 0, 0, dwrite::MeasuringMode::Natural,
                                   dwrite::GlyphRun{.fontFace = nullptr, .fontEmSize = 9, .glyphCount = 2}, {}),
            dwrite::kOk);
  // DirectWrite lends a run's arrays for the length of the call only. Overwriting them here shows
  // that the entry does not point into them.
  indices = {0, 0};
  advances = {0, 0};
  ASSERT_EQ(collector.Runs().size(), 1u);
  std::vector<CollectedGlyphRun> moved;
  // An entry's run points at arrays that the entry itself owns. A growing vector moves its
  // entries, so those pointers have to stay good after a move.
  moved.push_back(std::move(collector.Runs()[0]));
  const CollectedGlyphRun& entry = moved[0];
  EXPECT_EQ(entry.run.glyphIndices[1], 4);
  EXPECT_EQ(entry.run.glyphAdvances[0], 5);
  // The run came without offsets, and the copy must keep that as null rather than point at an
  // empty array.
  EXPECT_EQ(entry.run.glyphOffsets, nullptr);
  EXPECT_EQ(entry.run.bidiLevel, 1u);
  EXPECT_EQ(entry.baseline_x, 1.5f);
  EXPECT_EQ(entry.baseline_y, 7);
}

// A run's glyph offsets, where it has them, are copied with it.
TEST(RunCollector, CopiesTheRunsOffsets) {
  RunCollector collector;
  const std::vector<std::uint16_t> indices = {3, 4};
  std::vector<dwrite::GlyphOffset> offsets = {{1.5f, 0}, {0, -2}};
  const dwrite::GlyphRun run{.fontFace = nullptr, .fontEmSize = 9, .glyphCount = 2, .glyphIndices = indices.data(),
                             .glyphOffsets = offsets.data()};
  EXPECT_EQ(collector.DrawGlyphRun(nullptr, 0, 0, dwrite::MeasuringMode::Natural, run, {}), dwrite::kOk);
  // Overwriting the source again shows a true copy. This run has offsets but no advances, so each
  // optional array has to be handled on its own.
  offsets = {{0, 0}, {0, 0}};
  ASSERT_EQ(collector.Runs().size(), 1u);
  const dwrite::GlyphOffset* copied = collector.Runs()[0].run.glyphOffsets;
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied[0].advanceOffset, 1.5f);
  EXPECT_EQ(copied[1].ascenderOffset, -2);
}

}  // namespace
}  // namespace vx::ui::render
