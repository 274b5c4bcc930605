// Layout metrics, wrapping, trimming, clusters, alignment, right-to-left
// text and fallback, on the two known fonts. JetBrains Mono advances every
// character by 600/1000 em and spans 1020 + 300 units per 1000; unscii
// advances by 32/64 em and spans 64 + 0 + 6 units per 64.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/dwrite/dwrite.h"
#include "tests/platform/dwrite/text_fixture.h"

namespace {

using dwrite::WordWrapping;
using dwrite_test::Clusters;
using dwrite_test::Format;
using dwrite_test::Layout;
using dwrite_test::Lines;

// Slack for comparing float sums, in DIPs. It is far below the gaps the tables probe, such as a
// box of 60 against one of 59.9.
constexpr float kTolerance = 1e-3f;

// The expected numbers follow from the font units. JetBrains Mono at 10 gives 6 a character, a
// height of 1320/1000 * 10 = 13.2 and a baseline of 10.2. unscii at 16 gives 8 a character, 70/64
// * 16 = 17.5 and 16.
TEST(DwriteLayoutMetrics, KnownFontsAtKnownSizes) {
  struct Case {
    const wchar_t* family;
    float size;
    const wchar_t* text;
    float width;
    float widthWithWhitespace;
    float height;
    float baseline;
  };
  // "Hi  " separates the two widths: 2 * 6 = 12 without the trailing spaces, 4 * 6 = 24 with them.
  // The empty string has no width but keeps the height and baseline of a full line.
  const Case cases[] = {
      {L"JetBrains Mono", 10, L"Hello", 30, 30, 13.2f, 10.2f},
      {L"JetBrains Mono", 10, L"Hi  ", 12, 24, 13.2f, 10.2f},
      {L"JetBrains Mono", 20, L"Hi", 24, 24, 26.4f, 20.4f},
      {L"JetBrains Mono", 10, L"", 0, 0, 13.2f, 10.2f},
      {L"unscii 16", 16, L"Hello", 40, 40, 17.5f, 16},
      {L"unscii 16", 32, L"ab", 32, 32, 35, 32},
  };
  for (const auto& c : cases) {
    auto layout = Layout(c.text, *Format(c.family, c.size, WordWrapping::NoWrap), 1000);
    dwrite::TextMetrics metrics;
    ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
    const std::string label = vx::Utf16ToUtf8(c.family) + " \"" + vx::Utf16ToUtf8(c.text) + "\"";
    EXPECT_NEAR(metrics.width, c.width, kTolerance) << label;
    EXPECT_NEAR(metrics.widthIncludingTrailingWhitespace, c.widthWithWhitespace, kTolerance) << label;
    EXPECT_NEAR(metrics.height, c.height, kTolerance) << label;
    // This holds for the empty string too: a layout with no text still has one line.
    EXPECT_EQ(metrics.lineCount, 1u) << label;
    // The layout width is the box that was asked for, not the extent of the text.
    EXPECT_EQ(metrics.layoutWidth, 1000);
    const auto lines = Lines(*layout);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].baseline, c.baseline, kTolerance) << label;
  }
}

// The three counts nest: length covers the whole line, trailingWhitespace includes the newline
// units, and newline counts only those. "a  " followed by U+2029 is therefore {4, 3, 1}.
struct LineExpect {
  std::uint32_t length;
  std::uint32_t trailingWhitespace;
  std::uint32_t newline;
};

// At size 10 a character takes 6, so the line breaks can be worked out by hand from maxWidth / 6.
TEST(DwriteLayoutLines, WrappingTable) {
  struct Case {
    const wchar_t* text;
    float maxWidth;
    WordWrapping wrapping;
    std::vector<LineExpect> lines;
  };
  // Trailing whitespace does not count towards the fit. "alpha beta" is 10 * 6 = 60 and fits a box
  // of 60 although its space ends at 66; at 59.9 it breaks after "alpha". In 20, EmergencyBreak
  // takes three letters (18), while Wrap lets the single word overflow. "well-known" is 60 against
  // 40 and breaks after the hyphen. A newline at the end of the text opens one more, empty line.
  const Case cases[] = {
      {L"alpha beta gamma", 70, WordWrapping::Wrap, {{11, 1, 0}, {5, 0, 0}}},
      {L"alpha beta gamma", 60, WordWrapping::Wrap, {{11, 1, 0}, {5, 0, 0}}},
      {L"alpha beta gamma", 59.9f, WordWrapping::Wrap, {{6, 1, 0}, {5, 1, 0}, {5, 0, 0}}},
      {L"alpha beta gamma", 70, WordWrapping::NoWrap, {{16, 0, 0}}},
      // Whole words: a box narrower than every word puts each on its own line.
      {L"alpha beta gamma", 0, WordWrapping::Wrap, {{6, 1, 0}, {5, 1, 0}, {5, 0, 0}}},
      {L"alpha beta gamma", 1, WordWrapping::WholeWord, {{6, 1, 0}, {5, 1, 0}, {5, 0, 0}}},
      {L"abcdefgh", 20, WordWrapping::EmergencyBreak, {{3, 0, 0}, {3, 0, 0}, {2, 0, 0}}},
      {L"abcdefgh", 20, WordWrapping::Wrap, {{8, 0, 0}}},
      {L"ab cd", 12, WordWrapping::Character, {{3, 1, 0}, {2, 0, 0}}},
      {L"well-known", 40, WordWrapping::Wrap, {{5, 0, 0}, {5, 0, 0}}},
      {L"a\nb", 1000, WordWrapping::NoWrap, {{2, 1, 1}, {1, 0, 0}}},
      {L"a\r\nb", 1000, WordWrapping::Wrap, {{3, 2, 2}, {1, 0, 0}}},
      {L"a\n", 1000, WordWrapping::Wrap, {{2, 1, 1}, {0, 0, 0}}},
      {L"\n\n", 1000, WordWrapping::Wrap, {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}}},
      {L"a  \u2029b", 1000, WordWrapping::Wrap, {{4, 3, 1}, {1, 0, 0}}},
      {L"", 100, WordWrapping::Wrap, {{0, 0, 0}}},
  };
  for (const auto& c : cases) {
    auto layout = Layout(c.text, *Format(L"JetBrains Mono", 10, c.wrapping), c.maxWidth);
    const auto lines = Lines(*layout);
    const std::string label = "\"" + vx::Utf16ToUtf8(c.text) + "\" at " + std::to_string(c.maxWidth);
    // Must stop the test on a mismatch, because the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(lines.size(), c.lines.size()) << label;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].length, c.lines[i].length) << label << " line " << i;
      EXPECT_EQ(lines[i].trailingWhitespaceLength, c.lines[i].trailingWhitespace) << label << " line " << i;
      EXPECT_EQ(lines[i].newlineLength, c.lines[i].newline) << label << " line " << i;
      // Empty lines and lines holding just a newline are as tall as lines with text.
      EXPECT_NEAR(lines[i].height, 13.2f, kTolerance) << label;
    }
    dwrite::TextMetrics metrics;
    ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
    EXPECT_EQ(metrics.lineCount, lines.size());
    // The total is a sum over the lines, so rounding can add up and the tolerance is wider than
    // for a single line.
    EXPECT_NEAR(metrics.height, 13.2f * static_cast<float>(lines.size()), kTolerance * 4) << label;
  }
}

// A caller may ask with no buffer, read the count, allocate and ask again. "one two" needs 42 of
// the 30 available, so each word gets its own line, and "three" fits exactly at 5 * 6 = 30.
TEST(DwriteLayoutLines, CountFirstProtocol) {
  auto layout = Layout(L"one two three", *Format(L"JetBrains Mono", 10), 30);
  std::uint32_t count = 0;
  EXPECT_EQ(layout->GetLineMetrics(nullptr, 0, &count), dwrite::kInsufficientBuffer);
  EXPECT_EQ(count, 3u);
  std::vector<dwrite::LineMetrics> lines(3);
  // Cleared so that the 3 checked below has to come from the next call and not from the one
  // before.
  count = 0;
  // A buffer one entry short is refused like a missing one, and the count still reports the full
  // need.
  EXPECT_EQ(layout->GetLineMetrics(lines.data(), 2, &count), dwrite::kInsufficientBuffer);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(layout->GetLineMetrics(lines.data(), 3, &count), dwrite::kOk);
  EXPECT_EQ(lines[2].length, 5u);

  // The text has 3 + 1 + 3 + 1 + 5 = 13 characters, and each is a cluster of its own.
  std::vector<dwrite::ClusterMetrics> clusters(13);
  // count still holds 3 from the line query, so reading 13 afterwards shows that the failing call
  // wrote it.
  EXPECT_EQ(layout->GetClusterMetrics(clusters.data(), 12, &count), dwrite::kInsufficientBuffer);
  EXPECT_EQ(count, 13u);
  EXPECT_EQ(layout->GetClusterMetrics(clusters.data(), 13, &count), dwrite::kOk);
}

// A cluster is the smallest unit that wrapping and trimming may not split. Lengths are in UTF-16
// units, so a cluster can be longer than 1. The last cluster of a text can always be wrapped
// after, and a newline counts as whitespace with no width, with "\r\n" joined into one cluster of
// two units.
TEST(DwriteLayoutClusters, UnitsFlagsAndWidths) {
  struct ClusterExpect {
    std::uint16_t length;
    // A negative width means the width is not checked. The surrogate pair uses it, because its
    // advance depends on which fallback face supplies the glyph.
    float width;
    bool canWrapAfter;
    bool whitespace;
    bool newline;
  };
  struct Case {
    std::wstring text;
    std::vector<ClusterExpect> clusters;
  };
  const Case cases[] = {
      {L"a b\n", {{1, 6, false, false, false}, {1, 6, true, true, false}, {1, 6, false, false, false},
                  {1, 0, true, true, true}}},
      // A combining acute accent joins its base letter.
      {L"e\u0301x", {{2, 6, false, false, false}, {1, 6, true, false, false}}},
      // A surrogate pair is one cluster of two units, whatever face draws it.
      {std::wstring(L"a") + wchar_t(0xD835) + wchar_t(0xDC00) + L"b",
       {{1, 6, false, false, false}, {2, -1, false, false, false}, {1, 6, true, false, false}}},
      {L"x\r\n", {{1, 6, false, false, false}, {2, 0, true, true, true}}},
  };
  for (const auto& c : cases) {
    auto layout = Layout(c.text, *Format(L"JetBrains Mono", 10), 1000);
    const auto clusters = Clusters(*layout);
    const std::string label = vx::Utf16ToUtf8(c.text);
    ASSERT_EQ(clusters.size(), c.clusters.size()) << label;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      EXPECT_EQ(clusters[i].length, c.clusters[i].length) << label << " #" << i;
      if (c.clusters[i].width >= 0) {
        EXPECT_NEAR(clusters[i].width, c.clusters[i].width, kTolerance) << label << " #" << i;
      }
      EXPECT_EQ(clusters[i].canWrapLineAfter, c.clusters[i].canWrapAfter) << label << " #" << i;
      EXPECT_EQ(clusters[i].isWhitespace, c.clusters[i].whitespace) << label << " #" << i;
      EXPECT_EQ(clusters[i].isNewline, c.clusters[i].newline) << label << " #" << i;
      EXPECT_FALSE(clusters[i].isRightToLeft);
    }
  }
}

// A tab's width depends on where it starts. "ab" ends at 12, so the first tab takes 40 - 12 = 28.
// "c" then ends at 46, so the second takes 80 - 46 = 34, and "d" ends at 86, the width of the
// line.
TEST(DwriteLayoutClusters, TabsAdvanceToTheNextStop) {
  // Stops every four em: 40 DIPs at size 10.
  auto layout = Layout(L"ab\tc\td", *Format(L"JetBrains Mono", 10, WordWrapping::NoWrap), 1000);
  const auto clusters = Clusters(*layout);
  ASSERT_EQ(clusters.size(), 6u);
  EXPECT_NEAR(clusters[2].width, 28, kTolerance);
  EXPECT_NEAR(clusters[4].width, 34, kTolerance);
  dwrite::TextMetrics metrics;
  ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
  EXPECT_NEAR(metrics.width, 86, kTolerance);
}

// Draws the layout with the recording renderer.
dwrite_test::RecordingRenderer Record(const dwrite::TextLayout& layout, float x = 0, float y = 0) {
  dwrite_test::RecordingRenderer renderer;
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
  // function that returns the renderer.
  EXPECT_EQ(layout.Draw(nullptr, renderer, x, y), dwrite::kOk);
  return renderer;
}

// Counts the glyphs of text runs only. A trimming sign is recorded under objects, so it does not
// add to the sum.
std::size_t GlyphCount(const dwrite_test::RecordingRenderer& renderer) {
  std::size_t count = 0;
  for (const auto& run : renderer.runs) count += run.glyphs.size();
  return count;
}

// Unsnapped baselines are 10.2 and 10.2 + 13.2 = 23.4; with snapping they land on whole units, 10
// and 23. Centred, the block starts at 36.8, which puts the baselines at 47 and 60.2, the latter
// snapped to 60.
TEST(DwriteLayoutDraw, LinesDrawAtTheirBaselines) {
  struct Case {
    dwrite::ParagraphAlignment paragraph;
    bool snapping;
    float first;
    float second;
  };
  const Case cases[] = {
      {dwrite::ParagraphAlignment::Near, true, 10, 23},
      {dwrite::ParagraphAlignment::Near, false, 10.2f, 23.4f},
      {dwrite::ParagraphAlignment::Center, true, 47, 60},  // top (100 - 26.4) / 2
  };
  for (const Case& c : cases) {
    auto layout = Layout(L"ab\ncd", *Format(L"JetBrains Mono", 10), 100, 100);
    ASSERT_EQ(layout->SetParagraphAlignment(c.paragraph), dwrite::kOk);
    dwrite_test::RecordingRenderer renderer;
    // Set before Draw, since the layout takes snapping into account while it places the runs.
    // Record builds its own renderer, so this test cannot use it.
    renderer.snapping = c.snapping;
    ASSERT_EQ(layout->Draw(nullptr, renderer, 5, 0), dwrite::kOk);
    ASSERT_EQ(renderer.runs.size(), 2u);
    // The newline that ends the first line is not part of the run's text.
    EXPECT_EQ(renderer.runs[0].text, L"ab");
    EXPECT_EQ(renderer.runs[1].text, L"cd");
    EXPECT_NEAR(renderer.runs[0].x, 5, kTolerance);
    EXPECT_NEAR(renderer.runs[0].y, c.first, kTolerance);
    EXPECT_NEAR(renderer.runs[1].y, c.second, kTolerance);
  }
}

// The sign's 6 comes out of the box first. In 50, 44 is left, which holds 7 characters (42), so
// the line is 42 + 6 = 48 wide. In 43, 37 is left, which holds 6 characters, but the sixth is the
// space, so 5 glyphs and a width of 36 remain. In a box of 3 the sign is still drawn and sticks
// out. With granularity None the text overflows at its full 96, even though a sign is set.
TEST(DwriteLayoutTrimming, CharacterAndWordGranularity) {
  struct Case {
    const wchar_t* text;
    float maxWidth;
    dwrite::TrimmingGranularity granularity;
    bool trimmed;
    std::size_t glyphsDrawn;  // before the sign
    float width;              // with the sign
  };
  const Case cases[] = {
      {L"alpha beta gamma", 96, dwrite::TrimmingGranularity::Character, false, 16, 96},
      {L"alpha beta gamma", 50, dwrite::TrimmingGranularity::Character, true, 7, 48},
      {L"alpha beta gamma", 40, dwrite::TrimmingGranularity::Character, true, 5, 36},
      // The cut lands after the space: the space goes.
      {L"alpha beta gamma", 43, dwrite::TrimmingGranularity::Character, true, 5, 36},
      {L"alpha beta gamma", 70, dwrite::TrimmingGranularity::Word, true, 5, 36},
      // Not even one cluster fits: the sign alone.
      {L"alpha", 3, dwrite::TrimmingGranularity::Character, true, 0, 6},
      {L"alpha beta gamma", 50, dwrite::TrimmingGranularity::None, false, 16, 96},
  };
  for (const auto& c : cases) {
    // NoWrap keeps the text on one line, so that it overflows the box and has to be trimmed
    // instead of wrapped.
    auto format = Format(L"JetBrains Mono", 10, WordWrapping::NoWrap);
    std::shared_ptr<dwrite::InlineObject> sign;
    ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateEllipsisTrimmingSign(*format, &sign), dwrite::kOk);
    dwrite::InlineObjectMetrics signMetrics;
    ASSERT_EQ(sign->GetMetrics(&signMetrics), dwrite::kOk);
    // The widths and sign positions below rest on the sign being 6 wide, so it is checked on its
    // own first.
    EXPECT_NEAR(signMetrics.width, 6, kTolerance);
    auto layout = Layout(c.text, *format, c.maxWidth, 100);
    ASSERT_EQ(layout->SetTrimming({.granularity = c.granularity}, sign), dwrite::kOk);
    const std::string label = vx::Utf16ToUtf8(c.text) + " at " + std::to_string(c.maxWidth);
    const auto lines = Lines(*layout);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].isTrimmed, c.trimmed) << label;
    // Trimming changes what is drawn, not what the line covers: its length stays that of the full
    // text.
    EXPECT_EQ(lines[0].length, std::wstring(c.text).size()) << label;
    dwrite::TextMetrics metrics;
    ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
    EXPECT_NEAR(metrics.width, c.width, kTolerance) << label;
    const auto drawn = Record(*layout);
    EXPECT_EQ(GlyphCount(drawn), c.glyphsDrawn) << label;
    ASSERT_EQ(drawn.objects.size(), c.trimmed ? 1u : 0u) << label;
    if (c.trimmed) {
      // The sign follows directly on the kept text, at the line's width less its own 6: 48 - 6 =
      // 42 in the box of 50.
      EXPECT_NEAR(drawn.objects[0].x, c.width - 6, kTolerance) << label;
    }
  }
}

TEST(DwriteLayoutTrimming, RightToLeftLinesPutTheSignAtTheLeft) {
  auto format = Format(L"JetBrains Mono", 10, WordWrapping::NoWrap);
  // Set on the format before the layout is created from it, so the layout starts out with this
  // direction.
  ASSERT_EQ(format->SetReadingDirection(dwrite::ReadingDirection::RightToLeft), dwrite::kOk);
  std::shared_ptr<dwrite::InlineObject> sign;
  ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateEllipsisTrimmingSign(*format, &sign), dwrite::kOk);
  auto layout = Layout(L"alpha beta gamma", *format, 50, 20);
  ASSERT_EQ(layout->SetTrimming({.granularity = dwrite::TrimmingGranularity::Character}, sign), dwrite::kOk);
  // "alpha b" and the sign make 48 of the 50: the line starts at 2, sign first.
  const auto drawn = Record(*layout);
  ASSERT_EQ(drawn.objects.size(), 1u);
  EXPECT_NEAR(drawn.objects[0].x, 2, kTolerance);
  ASSERT_FALSE(drawn.runs.empty());
  // The Latin text still runs left to right, so its run starts at its left edge, just after the
  // sign: 2 + 6.
  EXPECT_NEAR(drawn.runs[0].x, 8, kTolerance);
}

// Here the height causes the cut. Only one word fits the width of 40, as "aaa bbb" needs 42. Two
// lines take 26.4 of the 30 and a third would end at 39.6, so the second line gets the sign
// although "bbb" fits its width.
TEST(DwriteLayoutTrimming, TextTallerThanTheBoxEndsWithTheSignOnItsLastFittingLine) {
  auto format = Format(L"JetBrains Mono", 10);
  std::shared_ptr<dwrite::InlineObject> sign;
  ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateEllipsisTrimmingSign(*format, &sign), dwrite::kOk);
  // Three lines of 13.2 in a box of 30: the second line is the last one.
  auto layout = Layout(L"aaa bbb ccc", *format, 40, 30);
  ASSERT_EQ(layout->SetTrimming({.granularity = dwrite::TrimmingGranularity::Character}, sign), dwrite::kOk);
  const auto lines = Lines(*layout);
  // The line that is not drawn is still reported by the metrics.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].isTrimmed);
  EXPECT_TRUE(lines[1].isTrimmed);
  const auto drawn = Record(*layout);
  // "aaa" and "bbb" are drawn in full and nothing of "ccc" is.
  EXPECT_EQ(GlyphCount(drawn), 6u);
  ASSERT_EQ(drawn.objects.size(), 1u);
  EXPECT_NEAR(drawn.objects[0].x, 18, kTolerance);
  // The loose tolerance accepts the line's top both as 13.2 and snapped to a whole unit.
  EXPECT_NEAR(drawn.objects[0].y, 13.2f, 0.5f);
}

// Leading and Trailing follow the reading direction, so Leading means the right side in a
// right-to-left layout. The offsets are what the box leaves over: 100 - 12 = 88 across and 100 -
// 13.2 = 86.8 down, halved for Center.
TEST(DwriteLayoutAlignment, HorizontalAndVerticalPlacement) {
  struct Case {
    dwrite::TextAlignment alignment;
    dwrite::ReadingDirection direction;
    dwrite::ParagraphAlignment paragraph;
    float left;
    float top;
  };
  const Case cases[] = {
      {dwrite::TextAlignment::Leading, dwrite::ReadingDirection::LeftToRight, dwrite::ParagraphAlignment::Near, 0, 0},
      {dwrite::TextAlignment::Trailing, dwrite::ReadingDirection::LeftToRight, dwrite::ParagraphAlignment::Far, 88, 86.8f},
      {dwrite::TextAlignment::Center, dwrite::ReadingDirection::LeftToRight, dwrite::ParagraphAlignment::Center, 44, 43.4f},
      {dwrite::TextAlignment::Leading, dwrite::ReadingDirection::RightToLeft, dwrite::ParagraphAlignment::Near, 88, 0},
      {dwrite::TextAlignment::Trailing, dwrite::ReadingDirection::RightToLeft, dwrite::ParagraphAlignment::Near, 0, 0},
  };
  for (const auto& c : cases) {
    // The trailing space is there to show that alignment ignores it: counting it would make the
    // text 18 wide and put the trailing position at 82 instead of 88.
    auto layout = Layout(L"Hi ", *Format(L"JetBrains Mono", 10), 100, 100);
    ASSERT_EQ(layout->SetTextAlignment(c.alignment), dwrite::kOk);
    ASSERT_EQ(layout->SetReadingDirection(c.direction), dwrite::kOk);
    ASSERT_EQ(layout->SetParagraphAlignment(c.paragraph), dwrite::kOk);
    dwrite::TextMetrics metrics;
    ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
    EXPECT_NEAR(metrics.left, c.left, kTolerance) << static_cast<int>(c.alignment);
    EXPECT_NEAR(metrics.top, c.top, kTolerance) << static_cast<int>(c.paragraph);
  }
}

// A bold weight asked of the known fonts is met by emboldening a face, and the face handed to the
// renderer has to say so, or the glyphs would be drawn at their plain weight.
TEST(DwriteLayoutMetrics, SimulatedBoldWidensAndMarksTheFace) {
  std::shared_ptr<dwrite::TextFormat> bold;
  ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateTextFormat(
                {.familyName = L"JetBrains Mono", .fontCollection = dwrite_test::KnownFonts().collection,
                 .fontWeight = dwrite::FontWeight::Bold, .fontSize = 10},
                &bold),
            dwrite::kOk);
  auto layout = Layout(L"Hi", *bold, 1000);
  dwrite::TextMetrics metrics;
  ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
  // Plain "Hi" is 2 * 6 = 12 wide. The test asks for clearly more than that and leaves the exact
  // amount open.
  EXPECT_GT(metrics.width, 12.1f);
  const auto drawn = Record(*layout);
  ASSERT_EQ(drawn.runs.size(), 1u);
  EXPECT_EQ(drawn.runs[0].face->GetSimulations(), dwrite::FontSimulations::Bold);
}

// Each setter follows a metrics query, so results that were already worked out must be worked out
// anew. "alpha beta" needs 60: two lines in 40, one with NoWrap, and one again with Wrap once the
// box is 100 wide.
TEST(DwriteLayoutSetters, ChangesApplyAtTheNextQuery) {
  auto layout = Layout(L"alpha beta", *Format(L"JetBrains Mono", 10), 40);
  dwrite::TextMetrics metrics;
  ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
  EXPECT_EQ(metrics.lineCount, 2u);
  ASSERT_EQ(layout->SetWordWrapping(WordWrapping::NoWrap), dwrite::kOk);
  ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
  EXPECT_EQ(metrics.lineCount, 1u);
  ASSERT_EQ(layout->SetWordWrapping(WordWrapping::Wrap), dwrite::kOk);
  ASSERT_EQ(layout->SetMaxWidth(100), dwrite::kOk);
  ASSERT_EQ(layout->GetMetrics(&metrics), dwrite::kOk);
  EXPECT_EQ(metrics.lineCount, 1u);
  // A negative width is refused by the setter itself and not at the next query.
  EXPECT_EQ(layout->SetMaxWidth(-1), dwrite::kInvalidArg);
}

TEST(DwriteLayoutBidi, RightToLeftRunsAdvanceLeftFromTheirRightEdge) {
  // "ab " then alef, bet in unscii (8 DIPs a character at size 16).
  const std::wstring text = L"ab \u05D0\u05D1";
  auto layout = Layout(text, *Format(L"unscii 16", 16, WordWrapping::NoWrap), 200);
  const auto clusters = Clusters(*layout);
  ASSERT_EQ(clusters.size(), 5u);
  // The space stands between left-to-right and right-to-left text, so it takes the direction of
  // the paragraph.
  EXPECT_FALSE(clusters[2].isRightToLeft);
  EXPECT_TRUE(clusters[3].isRightToLeft);
  EXPECT_TRUE(clusters[4].isRightToLeft);
  const auto drawn = Record(*layout);
  ASSERT_EQ(drawn.runs.size(), 2u);
  EXPECT_EQ(drawn.runs[0].bidiLevel, 0u);
  EXPECT_NEAR(drawn.runs[0].x, 0, kTolerance);
  EXPECT_EQ(drawn.runs[1].bidiLevel, 1u);
  // The Hebrew run covers 24 to 40, and its x is the right edge: glyphs advance left from there.
  EXPECT_NEAR(drawn.runs[1].x, 40, kTolerance);
  EXPECT_EQ(drawn.runs[1].text, L"\u05D0\u05D1");
  // Logical order: alef first.
  const std::uint32_t alef = 0x05D0;
  std::uint16_t alefGlyph = 0;
  // Glyph indices mean something only within one face, so the expected one is looked up in the
  // face that drew the run.
  drawn.runs[1].face->GetGlyphIndices(&alef, 1, &alefGlyph);
  ASSERT_EQ(drawn.runs[1].glyphs.size(), 2u);
  EXPECT_EQ(drawn.runs[1].glyphs[0], alefGlyph);

  // In a right-to-left paragraph the line sits at the right and the Latin
  // word comes last: Hebrew at 160..176, the space at 176..184, "ab" at
  // 184..200.
  ASSERT_EQ(layout->SetReadingDirection(dwrite::ReadingDirection::RightToLeft), dwrite::kOk);
  const auto rtl = Record(*layout);
  // Only the first and last runs are pinned down, which leaves open whether the space comes as a
  // run of its own.
  ASSERT_GE(rtl.runs.size(), 2u);
  EXPECT_EQ(rtl.runs.front().text, L"\u05D0\u05D1");
  EXPECT_EQ(rtl.runs.front().bidiLevel, 1u);
  EXPECT_NEAR(rtl.runs.front().x, 176, kTolerance);  // a right-to-left run starts at its right edge
  EXPECT_EQ(rtl.runs.back().text, L"ab");
  // Left-to-right text inside a right-to-left paragraph is embedded one level deeper: the
  // paragraph is at level 1, so "ab" is at 2. Even levels run left to right, odd ones right to
  // left.
  EXPECT_EQ(rtl.runs.back().bidiLevel, 2u);
  EXPECT_NEAR(rtl.runs.back().x, 184, kTolerance);
}

TEST(DwriteLayoutFallback, MissingGlyphsComeFromTheCollectionThenTheSystem) {
  auto layout = Layout(L"a\u05D0b", *Format(L"JetBrains Mono", 16, WordWrapping::NoWrap), 1000);
  const auto drawn = Record(*layout);
  // A run has a single face, so one fallback character in the middle splits the text into three
  // runs.
  ASSERT_EQ(drawn.runs.size(), 3u);
  EXPECT_EQ(dwrite_test::FamilyOf(*drawn.runs[0].face), L"JetBrains Mono");
  // The family is looked up as "unscii 16" elsewhere in these tests, but the face reports its name
  // as "unscii".
  EXPECT_EQ(dwrite_test::FamilyOf(*drawn.runs[1].face), L"unscii");
  EXPECT_EQ(dwrite_test::FamilyOf(*drawn.runs[2].face), L"JetBrains Mono");
  const auto lines = Lines(*layout);
  // The line is as tall as its tallest face: unscii's 17.5 against 21.12.
  EXPECT_NEAR(lines[0].height, 21.12f, kTolerance);

  // A family nobody has still lays out, through fontconfig.
  std::shared_ptr<dwrite::TextFormat> format;
  // No collection is given here, unlike in the bold test, so the name is resolved against the
  // system's fonts.
  ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateTextFormat(
                {.familyName = L"No Such Family Anywhere", .fontSize = 12}, &format),
            dwrite::kOk);
  auto fallback = Layout(L"Hi", *format, 1000);
  dwrite::TextMetrics metrics;
  ASSERT_EQ(fallback->GetMetrics(&metrics), dwrite::kOk);
  // Which font is picked depends on the machine, so the checks ask only that the text has some
  // extent and that both characters are drawn.
  EXPECT_GT(metrics.width, 0);
  EXPECT_GT(metrics.height, 0);
  EXPECT_EQ(GlyphCount(Record(*fallback)), 2u);
}

// Equal widths for the narrowest and widest letters show a fixed pitch without naming the font,
// which may differ between machines.
TEST(DwriteLayoutFallback, ConsolasMeansMonospace) {
  std::shared_ptr<dwrite::TextFormat> format;
  ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateTextFormat({.familyName = L"Consolas", .fontSize = 12}, &format),
            dwrite::kOk);
  dwrite::TextMetrics narrow;
  dwrite::TextMetrics wide;
  ASSERT_EQ(Layout(L"iiii", *format, 1000)->GetMetrics(&narrow), dwrite::kOk);
  ASSERT_EQ(Layout(L"WWWW", *format, 1000)->GetMetrics(&wide), dwrite::kOk);
  EXPECT_GT(narrow.width, 0);
  EXPECT_NEAR(narrow.width, wide.width, kTolerance);
}

TEST(DwriteLayoutFallback, MemoryOnlySourcesNeverReachTheSystem) {
  const auto& fonts = dwrite_test::KnownFonts();  // JetBrains Mono, then unscii, from memory
  // The setting reaches beyond this test's own objects, so it is switched back at the end.
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  struct Case {
    const wchar_t* family;
    const wchar_t* text;
    std::vector<std::wstring> faces;  // of the runs drawn
  };
  // A family that is not in memory, Consolas included, falls back to JetBrains Mono. unscii is
  // used when asked for by name, or for a character that JetBrains Mono lacks, such as alef.
  const Case cases[] = {
      {L"Segoe UI", L"Hi", {L"JetBrains Mono"}},
      {L"Consolas", L"Hi", {L"JetBrains Mono"}},
      {L"unscii 16", L"Hi", {L"unscii"}},
      {L"No Such Family Anywhere", L"a\u05D0", {L"JetBrains Mono", L"unscii"}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<dwrite::TextFormat> format;
    ASSERT_EQ(fonts.factory->CreateTextFormat({.familyName = c.family, .fontSize = 12}, &format), dwrite::kOk);
    const auto drawn = Record(*Layout(c.text, *format, 1000));
    std::vector<std::wstring> faces;
    // One name per run in drawing order, so the comparison checks both where the text splits and
    // which face draws each part.
    for (const auto& run : drawn.runs) faces.push_back(dwrite_test::FamilyOf(*run.face));
    EXPECT_EQ(faces, c.faces) << vx::Utf16ToUtf8(c.family);
  }
  std::shared_ptr<dwrite::FontCollection> system;
  // With memory-only sources the system collection is made up of the fonts held in memory, so
  // "unscii 16" must be found in it.
  ASSERT_EQ(fonts.factory->GetSystemFontCollection(&system, false), dwrite::kOk);
  std::uint32_t index = 0;
  bool exists = true;
  ASSERT_EQ(system->FindFamilyName(L"unscii 16", &index, &exists), dwrite::kOk);
  EXPECT_TRUE(exists);
  // The tests that resolve names through fontconfig need the system source again.
  dwrite::SetFontSources(dwrite::FontSources::MemoryAndSystem);
}

// The face is the same throughout, so the locale alone forces the split. The second run starts
// after two characters, at 2 * 6 = 12, and the units outside the range keep "en-us".
TEST(DwriteLayoutLocale, RangesSplitRunsAndReachTheRenderer) {
  auto layout = Layout(L"abcd", *Format(L"JetBrains Mono", 10), 1000);
  ASSERT_EQ(layout->SetLocaleName(L"de-de", {.startPosition = 2, .length = 2}), dwrite::kOk);
  const auto drawn = Record(*layout);
  ASSERT_EQ(drawn.runs.size(), 2u);
  EXPECT_EQ(drawn.runs[0].locale, L"en-us");
  EXPECT_EQ(drawn.runs[1].locale, L"de-de");
  EXPECT_EQ(drawn.runs[1].textPosition, 2u);
  EXPECT_NEAR(drawn.runs[1].x, 12, kTolerance);
}

TEST(DwriteLayoutFormat, UnknownFamiliesAreAcceptedAndBadArgumentsRefused) {
  auto& factory = dwrite_test::KnownFonts().factory;
  std::shared_ptr<dwrite::TextFormat> format;
  EXPECT_EQ(factory->CreateTextFormat({.familyName = L"Segoe UI", .fontSize = 9}, &format), dwrite::kOk);
  // The format keeps the name as it was asked for. A substitute is chosen later, when text is laid
  // out, so a missing family is no error here.
  EXPECT_EQ(format->GetFontFamilyName(), L"Segoe UI");
  EXPECT_EQ(factory->CreateTextFormat({.familyName = L"x", .fontSize = 0}, &format), dwrite::kInvalidArg);
  // The size is valid in this call, so only the weight can be the reason for the refusal:
  // DirectWrite weights end at 999.
  EXPECT_EQ(factory->CreateTextFormat({.familyName = L"x", .fontWeight = dwrite::FontWeight{1000}, .fontSize = 9},
                                      &format),
            dwrite::kInvalidArg);
  std::shared_ptr<dwrite::TextLayout> layout;
  // A good format, so that the refusals below can come only from the box size.
  auto valid = Format(L"JetBrains Mono", 10);
  EXPECT_EQ(factory->CreateTextLayout(L"a", *valid, -1, 10, &layout), dwrite::kInvalidArg);
  // The box must be finite. Text that should not be limited gets a large width instead, like the
  // 1000 used in other tests.
  EXPECT_EQ(factory->CreateTextLayout(L"a", *valid, 10, std::numeric_limits<float>::infinity(), &layout),
            dwrite::kInvalidArg);
  // NaN compares false with everything, so a plain test for a negative width would let it through.
  EXPECT_EQ(factory->CreateTextLayout(L"a", *valid, std::numeric_limits<float>::quiet_NaN(), 10, &layout),
            dwrite::kInvalidArg);
}

}  // namespace
