// Tests of text drawing: glyph runs on the recorder seam, paragraph lines,
// the numeric fast path, the overflow clip with pixel probes, suppression,
// the layout cache and the text-fit audit, with the built-in monospace face
// (600 of 1000 units per character).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/text_direction.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/backend_choice.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_layout_cache.h"

namespace vx::ui {
namespace {

using render::PrimitiveKind;
using render::PrimitiveRecorder;

// Checks text drawing by two routes. Most tests put a PrimitiveRecorder on an offscreen renderer
// and compare the glyph runs it collects; the others render a frame between BeginFrame and
// EndFrame and look for ink in the captured pixels. Runs() turns a recorder into plain values,
// while counters and cache sizes are read from the renderer, where they add up across recorders
// and frames. A renderer must be attached before it draws. Theme, UI scale, text locale and
// pseudo-locale are set by free functions, not on a renderer, so a test that changes one sets it
// back.
class TextDraw : public MonoThemeTest {
 protected:

  // The recorded glyph runs: text, rectangle, flags and clip.
  struct Run {
    std::wstring text;
    Rect rect;
    TextRunFlags flags;
    // Index into the recorder's ClipRects(). Runs with equal values were drawn under the same
    // clip.
    std::uint16_t clip;
  };
  // Pairs the recorder's two lists: text records hold the geometry and the clip, while TextRuns()
  // holds the text and the flags. The nth text record belongs to the nth run. The text is copied
  // into the result, which therefore does not depend on the recorder's storage.
  static std::vector<Run> Runs(const PrimitiveRecorder& recorder) {
    std::vector<Run> runs;
    std::size_t index = 0;
    for (const auto& record : recorder.Records()) {
      if (record.kind != PrimitiveKind::Text) continue;
      // The index moves on for text records alone, since other kinds have no entry in TextRuns().
      // If the lists ever disagreed in length, at() would throw rather than read past the end.
      const auto& run = recorder.TextRuns().at(index++);
      runs.push_back({std::wstring(recorder.TextSpan(run)),
                      {record.geometry[0], record.geometry[1], record.geometry[2], record.geometry[3]},
                      run.flags,
                      record.clip_id});
    }
    return runs;
  }
  // Line height at size 10, the size of mono_, so tests can state box heights in lines without
  // fixing the face's metrics.
  float LineHeight(Renderer& renderer) { return renderer.MonoLineHeight(10); }

  const Color black_{0, 0, 0, 1};
  // At size 10 a character of the monospace face is 6 DIPs wide, which the expected positions and
  // cuts rely on. The style is literal, so a translation can't change the text under test.
  const Renderer::TextStyle mono_{.size = 10, .font = 1, .literal = Renderer::Literal::Yes};
};

TEST_F(TextDraw, GlyphRunsCarryTrimmedTextAndFlags) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  Renderer::TextStyle style = mono_;
  style.bold = FontBold::Yes;
  style.halign = 2;
  style.valign = 3;
  style.ellipsis = true;
  // The 16 characters need 96 DIPs and the box has 80. Less 6 for the ellipsis, 74 DIPs hold 12
  // cells, "alpha beta g"; the cut falls inside the third word and goes back to the end of the
  // second.
  renderer.DrawText(L"alpha beta gamma", {0, 0, 80, 20}, black_, style);
  style.ellipsis = false;
  style.italic = FontItalic::Yes;
  renderer.DrawText(L"alpha beta gamma", {0, 0, 80, 20}, black_, style);
  // Empty text, a box without width and a box without height are dropped before they are recorded
  // or counted, so the run and draw counts below stay at 2.
  renderer.DrawText(L"", {0, 0, 80, 20}, black_, style);
  renderer.DrawText(L"x", {0, 0, 0, 20}, black_, style);
  renderer.DrawText(L"x", {0, 0, 20, 0}, black_, style);
  const auto runs = Runs(recorder);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, L"alpha beta\u2026");
  // The horizontal alignment sits in the flags from bit 3 and the vertical one from bit 5: 2 << 3
  // is 16 and 3 << 5 is 96.
  EXPECT_EQ(runs[0].flags, kTextRunBold | kTextRunEllipsis | (2 << 3) | (3 << 5));
  EXPECT_EQ(runs[1].text, L"alpha beta gamma");
  EXPECT_EQ(runs[1].flags, kTextRunBold | kTextRunItalic | (2 << 3) | (3 << 5));
  EXPECT_EQ(runs[1].rect.width, 80.0f);
  EXPECT_EQ(renderer.TextCounters().draws, 2u);
  // Characters are counted before trimming: 16 + 16 = 32. Counting the trimmed run, which has 11,
  // would give 27.
  EXPECT_EQ(renderer.TextCounters().characters, 32u);
  renderer.SetCurrentRecorderForTesting(nullptr);

  Renderer unbound;  // no DirectWrite factory: nothing, not even a count
  unbound.DrawText(L"alpha", {0, 0, 80, 20}, black_, style);
  EXPECT_EQ(unbound.TextCounters().draws, 0u);
}

TEST_F(TextDraw, TextIsTranslatedUnlessLiteralOrSwitchedOff) {
  SetPseudoLocaleMode(kPseudoLocalePadded);
  const std::wstring translated = Translate(L"Open");
  // If the pseudo-locale left the text as it is, translated and literal runs would look alike and
  // the comparisons below would prove nothing.
  ASSERT_NE(translated, L"Open");
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  renderer.SetTextFitAudit(true);
  Renderer::TextStyle style = mono_;
  // 4 DIPs are too few for the four 6-DIP cells of "Open", so the audit notes each DrawText call
  // made with this box. The notes then show which form of the text was measured.
  const Rect narrow{0, 0, 4, 20};
  style.literal = Renderer::Literal::No;
  renderer.DrawText(L"Open", narrow, black_, style);
  renderer.DrawParagraph(L"Open", {0, 0, 200, 20}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::No);
  style.literal = Renderer::Literal::Yes;
  renderer.DrawText(L"Open", narrow, black_, style);
  renderer.DrawParagraph(L"Open", {0, 0, 200, 20}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  // The switch wins over the style: the last two calls ask for translation and still get the
  // source text.
  renderer.SetTextTranslation(Renderer::TextTranslationSwitch::Off);
  style.literal = Renderer::Literal::No;
  renderer.DrawText(L"Open", narrow, black_, style);
  renderer.DrawParagraph(L"Open", {0, 0, 200, 20}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::No);
  renderer.SetCurrentRecorderForTesting(nullptr);
  // Set back before the size assertions below, because a failing ASSERT leaves the test at once
  // and would leave the pseudo-locale on for later tests.
  SetPseudoLocaleMode(kPseudoLocaleOff);
  const auto runs = Runs(recorder);
  ASSERT_EQ(runs.size(), 6u);
  // In drawing order, a DrawText and a DrawParagraph for each setting: translated, literal,
  // switched off.
  const std::wstring want[] = {translated, translated, L"Open", L"Open", L"Open", L"Open"};
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].text, want[i]) << i;
  const auto& messages = renderer.TextFitMessages();
  ASSERT_EQ(messages.size(), 3u);
  // The 7 is the length of " needs ". The rest of the message holds widths, which depend on the
  // translated text and are not compared here.
  EXPECT_EQ(messages[0].substr(0, translated.size() + 7), translated + L" needs ");
  EXPECT_EQ(messages[1].substr(0, 11), L"Open needs ");
  EXPECT_EQ(messages[2].substr(0, 11), L"Open needs ");
}

TEST_F(TextDraw, ParagraphRecordsVisibleLinesWithinTheBox) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  const float line = LineHeight(renderer);
  ASSERT_GT(line, 0.0f);
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  // Five 6-DIP cells a line: "aaa ", "bbb ", "ccc"; the third starts at the box's bottom.
  renderer.DrawParagraph(L"aaa bbb ccc", {5, 7, 30, 2 * line}, black_, 10, FontBold::Yes, 1, 1,
                         Renderer::Literal::Yes);
  auto runs = Runs(recorder);
  // The third line is left out although the enlarged clip checked below would have room for it: a
  // line has to start above the bottom of the box to be recorded.
  ASSERT_EQ(runs.size(), 2u);
  // The space at which the line breaks is not part of the run.
  EXPECT_EQ(runs[0].text, L"aaa");
  EXPECT_EQ(runs[1].text, L"bbb");
  EXPECT_FLOAT_EQ(runs[1].rect.y, 7 + line);
  EXPECT_FLOAT_EQ(runs[1].rect.height, line);
  EXPECT_EQ(runs[0].flags, kTextRunBold | (1 << 3));
  // Over by one line: the clip grows by that line and 1 DIP each way.
  const Rect clip = recorder.ClipRects().at(runs[0].clip);
  EXPECT_NEAR(clip.y, 6.0f, 0.01f);
  EXPECT_NEAR(clip.height, 3 * line + 2, 0.01f);

  PrimitiveRecorder second;
  renderer.SetCurrentRecorderForTesting(&second);
  renderer.DrawParagraph(L"aaa\n   \nbbb", {0, 0, 100, 10 * line}, black_, 10, FontBold::No, 0, 1,
                         Renderer::Literal::Yes);
  runs = Runs(second);
  ASSERT_EQ(runs.size(), 2u) << "a whitespace-only line records nothing";
  EXPECT_EQ(runs[1].text, L"bbb");
  // The blank line still takes up its height, so "bbb" sits on the third line, two line heights
  // down.
  EXPECT_FLOAT_EQ(runs[1].rect.y, 2 * line);
  EXPECT_EQ(renderer.TextCounters().paragraphs, 2u);
  renderer.SetCurrentRecorderForTesting(nullptr);
}

TEST_F(TextDraw, NumericTextDrawsCellsInOneClipOrFallsBack) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  // Five cells of 6 DIPs make 30. End-aligned in a box from 10 to 60, they start at 30.
  DrawNumericText(renderer, L"12:05", {10, 0, 50, 20}, black_, 10, FontBold::No, 2, 1, 1, FontItalic::No);
  auto runs = Runs(recorder);
  ASSERT_EQ(runs.size(), 5u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].clip, runs[0].clip);
    EXPECT_NEAR(runs[i].rect.x, 30.0f + 6.0f * static_cast<float>(i), 0.01f) << "end-aligned cells";
    // A cell's rectangle is 1 DIP wider than its 6-DIP step, so neighbours overlap by that much.
    // The last one runs from 54 to 61, past the box's end at 60, and the shared clip bounds it
    // there.
    EXPECT_NEAR(runs[i].rect.width, 7.0f, 0.01f);
    EXPECT_EQ(runs[i].flags, 1 << 5) << "start-aligned in its cell, centred vertically";
  }
  EXPECT_EQ(runs[2].text, L":");
  const Rect clip = recorder.ClipRects().at(runs[0].clip);
  EXPECT_EQ(clip.x, 10.0f);
  EXPECT_EQ(clip.width, 50.0f);

  // Centred cells; a cell is at least 1 DIP wide (a 1-DIP face is 0.6 wide).
  PrimitiveRecorder centred;
  renderer.SetCurrentRecorderForTesting(&centred);
  DrawNumericText(renderer, L"12", {10, 0, 50, 20}, black_, 10, FontBold::No, 1, 0, 1, FontItalic::No);
  DrawNumericText(renderer, L"12", {10, 0, 50, 20}, black_, 1, FontBold::No, 0, 0, 1, FontItalic::No);
  runs = Runs(centred);
  ASSERT_EQ(runs.size(), 4u);
  // Two cells take 12 of the 50 DIPs, which leaves 19 on either side: 10 + 19 = 29, and the second
  // cell is one step on at 35.
  EXPECT_NEAR(runs[0].rect.x, 29.0f, 0.01f);
  EXPECT_NEAR(runs[1].rect.x, 35.0f, 0.01f);
  // The second character of the size-1 call: its step is raised from 0.6 to 1 DIP, giving x = 10 +
  // 1, and the extra DIP makes its rectangle 2 wide.
  EXPECT_NEAR(runs[3].rect.x, 11.0f, 0.01f);
  EXPECT_NEAR(runs[3].rect.width, 2.0f, 0.01f);

  PrimitiveRecorder longest;  // 64 units still take the fast path
  renderer.SetCurrentRecorderForTesting(&longest);
  DrawNumericText(renderer, std::wstring(64, L'7'), {0, 0, 500, 20}, black_, 10, FontBold::No, 0, 0, 1,
                  FontItalic::No);
  EXPECT_EQ(Runs(longest).size(), 64u);

  // A comma, a letter and a 65th character each leave the fast path. The whole text then becomes a
  // single run with the ellipsis flag. Even 65 cells need just 390 of the 500 DIPs, so nothing is
  // trimmed and the run equals the input.
  for (const std::wstring& text : {std::wstring(L"1,5"), std::wstring(L"1a5"), std::wstring(65, L'7')}) {
    PrimitiveRecorder fallback;
    renderer.SetCurrentRecorderForTesting(&fallback);
    DrawNumericText(renderer, text, {0, 0, 500, 20}, black_, 10, FontBold::No, 0, 0, 1, FontItalic::No);
    runs = Runs(fallback);
    ASSERT_EQ(runs.size(), 1u) << text.size();
    EXPECT_EQ(runs[0].text, text);
    EXPECT_EQ(runs[0].flags & kTextRunEllipsis, kTextRunEllipsis);
  }
  renderer.SetCurrentRecorderForTesting(nullptr);
}

// Whether any pixel of rows [top, bottom) carries ink.
bool InkInRows(const FrameCapture& capture, std::uint32_t top, std::uint32_t bottom) {
  // The row range may reach past the image, as the loop also stops at the capture's height. The
  // tests draw black on a frame cleared to transparent, so ink shows in the alpha byte, the fourth
  // of each pixel, and not in the colour bytes.
  for (std::uint32_t y = top; y < bottom && y < capture.height; ++y) {
    for (std::uint32_t x = 0; x < capture.width; ++x) {
      if (capture.pixels[(y * capture.width + x) * 4 + 3] != 0) return true;
    }
  }
  return false;
}

TEST_F(TextDraw, TightBoxesOverflowByOneLineOnly) {
  const struct {
    const char* label;
    std::wstring text;
    float lines_high;  // box height in line heights
    bool ink_below;
    std::int32_t valign = 0;
    bool ink_above = false;
  } cases[] = {
      {"one line in a low box", L"MgMg", 0.75f, true},
      {"more than a line over", L"Mg\nMg\nMg", 1.5f, false},
      // Not low, but the line feed makes the box tight: half a line over.
      {"two lines in one and a half", L"Mg\nMg", 1.5f, true},
      // Bottom-aligned, the overflow goes up and the clip with it.
      {"one bottom-aligned line in a low box", L"MgMg", 0.5f, false, 2, true},
  };
  for (const auto& c : cases) {
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(60, 80, 96));
    renderer.SetDrawCounting(DrawCounting::On);
    const float line = LineHeight(renderer);
    // Rounding the height down puts the box's bottom on a whole row. At 96 DPI one DIP is one
    // pixel, so the row ranges below split exactly at the box edge.
    const Rect box{5, 10, 50, std::floor(line * c.lines_high)};
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear({0, 0, 0, 0});
    Renderer::TextStyle style = mono_;
    style.valign = c.valign;
    renderer.DrawText(c.text, box, black_, style);
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
    ASSERT_TRUE(capture.valid);
    const auto bottom = static_cast<std::uint32_t>(box.y + box.height);
    EXPECT_TRUE(InkInRows(capture, 10, bottom)) << c.label;
    EXPECT_EQ(InkInRows(capture, bottom, 80), c.ink_below) << c.label;
    // Stops before row 9, the row of the clip's 1-DIP margin above a box that starts at row 10.
    EXPECT_EQ(InkInRows(capture, 0, 9), c.ink_above) << c.label << ": above the 1-DIP margin";
    // A clip is expected exactly where ink may leave the box. In the case of three lines in one
    // and a half, the overflow is more than a line, so the box is not enlarged and no clip is
    // counted.
    EXPECT_EQ(renderer.DrawCounters().clips, c.ink_below || c.ink_above ? 1u : 0u) << "the enlarged clip";
  }
}

TEST_F(TextDraw, VerticalAlignmentPlacesTheLineInItsBox) {
  const struct {
    std::int32_t valign;
    // The box is about eight lines high, so one line fills about an eighth of it: roughly 0 to
    // 0.13 at the top, 0.44 to 0.56 in the middle, 0.87 to 1 at the bottom. Each lies well within
    // its third. Alignment 3 places the line as 1 does.
    float from, to;  // the ink's rows, as fractions of the box
  } cases[] = {{0, 0.0f, 1 / 3.0f}, {1, 1 / 3.0f, 2 / 3.0f}, {2, 2 / 3.0f, 1.0f}, {3, 1 / 3.0f, 2 / 3.0f}};
  for (const auto& c : cases) {
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(40, 120, 96));
    const float height = std::floor(LineHeight(renderer) * 8);
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear({0, 0, 0, 0});
    Renderer::TextStyle style = mono_;
    style.valign = c.valign;
    renderer.DrawText(L"Mg", {0, 0, 40, height}, black_, style);
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
    const auto from = static_cast<std::uint32_t>(height * c.from);
    const auto to = static_cast<std::uint32_t>(height * c.to);
    EXPECT_TRUE(InkInRows(capture, from, to)) << c.valign;
    EXPECT_FALSE(InkInRows(capture, 0, from) || InkInRows(capture, to, 120)) << c.valign;
  }
}

TEST_F(TextDraw, StartAndEndFollowTheInterfaceLocale) {
  // Under a right-to-left interface the start of a left-to-right text is
  // its right side.
  SetTextLocale(L"he-IL", TextDirection::RightToLeft);
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(80, 40, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 0, 0, 0});
  renderer.DrawText(L"ab", {0, 0, 80, 20}, black_, mono_);
  renderer.DrawParagraph(L"ab", {0, 20, 80, 20}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  SetTextLocale(L"", TextDirection::LeftToRight);
  // The text occupies rows 0 to 19 and the paragraph rows 20 to 39, so each is judged apart. "ab"
  // is 12 DIPs wide; at the right side of the 80-DIP box it stays clear of the left half.
  for (const std::uint32_t top : {0u, 20u}) {
    bool left = false, right = false;
    for (std::uint32_t y = top; y < top + 20; ++y) {
      for (std::uint32_t x = 0; x < capture.width; ++x) {
        if (capture.pixels[(y * capture.width + x) * 4 + 3] == 0) continue;
        (x < 40 ? left : right) = true;
      }
    }
    EXPECT_FALSE(left) << top;
    EXPECT_TRUE(right) << top;
  }
}

TEST_F(TextDraw, ParagraphLayoutsAreTheirOwnAndTopAligned) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(60, 80, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 0, 0, 0});
  Renderer::TextStyle bottom = mono_;
  bottom.valign = 2;
  renderer.DrawText(L"Mg", {0, 0, 60, 80}, black_, mono_);   // the key of the paragraph but for its kind
  renderer.DrawText(L"Mg", {0, 0, 60, 80}, black_, bottom);  // leaves the shared format bottom-aligned
  renderer.DrawParagraph(L"Mg", {0, 0, 60, 80}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  renderer.DrawParagraph(L"Mg", {0, 0, 60, 80}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  // The next three calls have no height, no width or no text. They must add neither a cache entry
  // nor a paragraph to the counts.
  renderer.DrawParagraph(L"Mg", {0, 0, 60, 0}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  renderer.DrawParagraph(L"Mg", {0, 0, 0, 80}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  renderer.DrawParagraph(L"", {0, 0, 60, 80}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  EXPECT_EQ(renderer.TextLayoutEntries(), 3u) << "a paragraph's key is not the text's";
  // Three misses: the top-aligned text, the bottom-aligned text and the first paragraph. The
  // repeated paragraph is the one hit. Had the paragraph shared the first text's key, there would
  // be two misses.
  EXPECT_EQ(renderer.TextCounters().layout_misses, 3u);
  EXPECT_EQ(renderer.TextCounters().layout_hits, 1u);
  EXPECT_EQ(renderer.TextCounters().paragraphs, 2u) << "an empty box or text is no paragraph";
  Renderer unattached;  // no text factory yet
  unattached.DrawParagraph(L"Mg", {0, 0, 60, 80}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  EXPECT_EQ(unattached.TextCounters().paragraphs, 0u);
  Renderer sizes;
  ASSERT_TRUE(sizes.AttachOffscreen(60, 80, 96));
  ASSERT_TRUE(sizes.BeginFrame());
  sizes.DrawParagraph(L"Mg", {0, 0, 60, 80}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  sizes.DrawParagraph(L"Mg", {0, 0, 60, 80}, black_, 20, FontBold::No, 0, 1, Renderer::Literal::Yes);
  EXPECT_TRUE(sizes.EndFrame(nullptr, nullptr));
  EXPECT_EQ(sizes.TextCounters().layout_misses, 2u) << "each size has a layout of its own";
  EXPECT_TRUE(InkInRows(capture, 0, 20)) << "the paragraph at the top";
  EXPECT_TRUE(InkInRows(capture, 60, 80)) << "the text at the bottom";
}

TEST_F(TextDraw, EllipsisTrimsTheDrawnLayout) {
  std::vector<std::uint8_t> pixels[2];
  // Both passes draw the same text in the same box and differ in the ellipsis alone, so any
  // difference between the two pixel buffers comes from trimming.
  for (int ellipsis = 0; ellipsis < 2; ++ellipsis) {
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(60, 20, 96));
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear({0, 0, 0, 0});
    Renderer::TextStyle style = mono_;
    style.ellipsis = ellipsis == 1;
    renderer.DrawText(L"MMMMMMMMMMMM", {0, 0, 40, 20}, black_, style);  // 72 DIPs in 40
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
    pixels[ellipsis] = capture.pixels;
  }
  EXPECT_NE(pixels[0], pixels[1]) << "the trimmed line ends in an ellipsis";
}

TEST_F(TextDraw, SizeZeroTakesTheThemeSizeOfItsFont) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  Renderer::TextStyle style = mono_;
  style.size = 0;
  renderer.DrawText(L"a", {0, 0, 80, 20}, black_, style);
  style.font = 0;
  renderer.DrawText(L"a", {0, 0, 80, 20}, black_, style);
  renderer.DrawParagraph(L"a", {0, 0, 80, 20}, black_, 0, FontBold::No, 0, 1, Renderer::Literal::Yes);
  renderer.SetCurrentRecorderForTesting(nullptr);
  ASSERT_EQ(recorder.TextRuns().size(), 3u);
  EXPECT_EQ(recorder.TextRuns()[0].size, CurrentTheme().FontSizeMono);
  EXPECT_EQ(recorder.TextRuns()[1].size, CurrentTheme().FontSize);
  EXPECT_EQ(recorder.TextRuns()[2].size, CurrentTheme().FontSizeMono);
  // With equal theme sizes the checks above could not tell which font's size had been taken.
  ASSERT_NE(CurrentTheme().FontSizeMono, CurrentTheme().FontSize);
}

TEST_F(TextDraw, ALayoutTheTextLayerRefusesDrawsNoText) {
  // The text layer lays out finite boxes only: text in a box of unbounded
  // width gets no layout, also where a tight box would ask the layout for
  // its overflow, and the frame goes on without it.
  const float unbounded = std::numeric_limits<float>::infinity();
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(60, 30, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 0, 0, 0});
  renderer.DrawText(L"Text 42", {2, 2, unbounded, 26}, black_, mono_);
  renderer.DrawText(L"Text 42", {2, 2, unbounded, 0.5f * LineHeight(renderer)}, black_, mono_);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  EXPECT_TRUE(std::all_of(capture.pixels.begin(), capture.pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(TextDraw, SuppressedTextStillCachesAndCapturesRepeat) {
  std::vector<std::uint8_t> first;
  // Each pass uses a renderer of its own, so equal pixels can't come from a layout or a frame kept
  // by the first one.
  for (int pass = 0; pass < 2; ++pass) {
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(60, 30, 96));
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear({0, 0, 0, 0});
    renderer.DrawText(L"Text 42", {2, 2, 56, 26}, black_, mono_);
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
    if (pass == 0) first = capture.pixels;
    else EXPECT_EQ(capture.pixels, first) << "byte for byte across runs";
  }
  // Two blank captures would also be equal, so the first has to contain something.
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](std::uint8_t b) { return b != 0; }));

  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(60, 30, 96));
  renderer.SetPaintSuppressionForTesting(kSuppressText);
  renderer.SetDrawCounting(DrawCounting::On);
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 0, 0, 0});
  renderer.DrawText(L"Text 42", {2, 2, 56, 26}, black_, mono_);
  renderer.DrawText(L"Text 42", {2, 2, 56, 26}, black_, mono_);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  EXPECT_FALSE(InkInRows(capture, 0, 30));
  // Suppression takes effect after the layout is looked up: the first call fills the cache, the
  // second hits it, and both count as text draws although no pixel is touched.
  EXPECT_EQ(renderer.TextLayoutEntries(), 1u);
  EXPECT_EQ(renderer.TextCounters().layout_hits, 1u);
  EXPECT_EQ(renderer.DrawCounters().text, 2u);
  // Another box height, vertical alignment or ellipsis is another layout.
  const Rect higher{2, 2, 56, 27};
  Renderer::TextStyle bottom = mono_;
  bottom.valign = 2;
  Renderer::TextStyle trimmed = mono_;
  trimmed.ellipsis = true;
  renderer.DrawText(L"Text 42", higher, black_, mono_);
  renderer.DrawText(L"Text 42", {2, 2, 56, 26}, black_, bottom);
  renderer.DrawText(L"Text 42", {2, 2, 56, 26}, black_, trimmed);
  // One layout from the first two calls and three more, as each of the new calls differs from the
  // first in a single property.
  EXPECT_EQ(renderer.TextLayoutEntries(), 4u);
  EXPECT_EQ(renderer.TextCounters().layout_misses, 4u);
  NotifyThemeChanged();
  ASSERT_TRUE(renderer.BeginFrame());
  // The same call as the first, whose layout was cached before the theme change. The miss count
  // goes from 4 to 5 because counters carry on into the new frame.
  renderer.DrawText(L"Text 42", {2, 2, 56, 26}, black_, mono_);
  renderer.EndFrame(nullptr, nullptr);
  EXPECT_EQ(renderer.TextCounters().layout_misses, 5u) << "a theme change misses";

  // The paragraph bit skips paragraphs and leaves plain text drawn.
  renderer.SetPaintSuppressionForTesting(kSuppressParagraph);
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear({0, 0, 0, 0});
  renderer.DrawParagraph(L"Text 42", {2, 2, 56, 12}, black_, 10, FontBold::No, 0, 1, Renderer::Literal::Yes);
  renderer.DrawText(L"Text 42", {2, 16, 56, 12}, black_, mono_);
  FrameCapture paragraph;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &paragraph));
  // Row 15 lies between the paragraph's box, rows 2 to 13, and the text's box, rows 16 to 27.
  EXPECT_FALSE(InkInRows(paragraph, 0, 15));
  EXPECT_TRUE(InkInRows(paragraph, 15, 30));
}

TEST_F(TextDraw, AuditNotesTextsWiderThanTheirBox) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(100, 100, 96));
  // 4 cells of 0.6 em: 52.4 DIPs at 21.8333 DIPs.
  Renderer::TextStyle style = mono_;
  style.size = 52.4f / 2.4f;
  PrimitiveRecorder recorder;  // drawing on the seam keeps the test free of pixels
  renderer.SetCurrentRecorderForTesting(&recorder);
  renderer.DrawText(L"Save", {0, 0, 40.2f, 30}, black_, style);  // the audit is off
  renderer.SetTextFitAudit(true);
  renderer.DrawText(L"Save", {0, 0, 40.2f, 30}, black_, style);
  // 52.4 DIPs in 52 is over by 0.4, which the audit lets pass.
  renderer.DrawText(L"Save", {0, 0, 52.0f, 30}, black_, style);  // within half a DIP
  style.size = 52.6f / 2.4f;  // halves round up
  renderer.DrawText(L"Save", {0, 0, 40.5f, 30}, black_, style);
  // From here the audit is limited to a rectangle, and the centre of the text's box decides. Left
  // and top edges count as inside, right and bottom edges as outside, so a centre on the border
  // between two adjoining rectangles belongs to one of them.
  renderer.SetTextFitRect({200, 200, 10, 10});
  renderer.DrawText(L"Save", {0, 0, 40.2f, 30}, black_, style);  // centre outside the audit rect
  // The text's centre is (25.1, 15); its corner (5, 0).
  renderer.SetTextFitRect({0, 0, 25.1f, 30});
  renderer.DrawText(L"Save", {5, 0, 40.2f, 30}, black_, style);  // centre on the right edge: outside
  renderer.SetTextFitRect({0, 15, 40, 20});
  renderer.DrawText(L"Save", {5, 0, 40.2f, 30}, black_, style);  // centre on the top edge: inside
  renderer.SetTextFitRect({25.1f, 0, 10, 30});
  renderer.DrawText(L"Save", {5, 0, 40.2f, 30}, black_, style);  // centre on the left edge: inside
  renderer.SetTextFitRect({30, 0, 10, 30});
  renderer.DrawText(L"Save", {5, 0, 40.2f, 30}, black_, style);  // centre left of it: outside
  renderer.SetTextFitRect({0, 0, 40, 15});
  renderer.DrawText(L"Save", {5, 0, 40.2f, 30}, black_, style);  // centre on the bottom edge: outside
  renderer.SetCurrentRecorderForTesting(nullptr);
  renderer.SetTextFitRect({});
  // A box without width yields no note, even with the audit on and text that needs 53 DIPs.
  renderer.AuditTextFit(L"Save", {0, 0, 0, 30}, style.size, FontBold::No, 1, FontItalic::No, Renderer::Literal::Yes);
  ASSERT_EQ(renderer.TextFitMessages().size(), 4u);
  // The notes come from the calls at 40.2 and 40.5 DIPs without a rectangle, then from the
  // top-edge and left-edge calls. Widths are rounded to whole DIPs: 52.4 to 52, 52.6 to 53, 40.2
  // to 40 and 40.5 to 41. The last two notes are equal, so repeats are kept.
  EXPECT_EQ(renderer.TextFitMessages()[0], L"Save needs 52 dip in 40");
  EXPECT_EQ(renderer.TextFitMessages()[1], L"Save needs 53 dip in 41");
  EXPECT_EQ(renderer.TextFitMessages()[2], L"Save needs 53 dip in 40");
  EXPECT_EQ(renderer.TextFitMessages()[3], L"Save needs 53 dip in 40");
}

TEST_F(TextDraw, LayoutDirectionAndOverflowRect) {
  std::shared_ptr<dwrite::Factory> factory;
  ASSERT_TRUE(dwrite::Succeeded(dwrite::CreateFactory(dwrite::FactoryType::Shared, &factory)));
  auto format = CreateFontTextFormat(*factory, {.font = 1, .size = 10, .weight = 400});
  ASSERT_NE(format, nullptr);
  const std::wstring hebrew{static_cast<wchar_t>(0x05D0), static_cast<wchar_t>(0x05D1)};
  const struct {
    std::wstring text;
    std::int32_t halign;
    dwrite::TextAlignment alignment;
    dwrite::ReadingDirection direction;
  } cases[] = {
      {L"ab", 0, dwrite::TextAlignment::Leading, dwrite::ReadingDirection::LeftToRight},
      {L"ab", 2, dwrite::TextAlignment::Trailing, dwrite::ReadingDirection::LeftToRight},
      {L"ab", 1, dwrite::TextAlignment::Center, dwrite::ReadingDirection::LeftToRight},
      // Start and end keep the interface's sides in right-to-left text.
      {hebrew, 0, dwrite::TextAlignment::Trailing, dwrite::ReadingDirection::RightToLeft},
      {hebrew, 2, dwrite::TextAlignment::Leading, dwrite::ReadingDirection::RightToLeft},
  };
  for (const auto& c : cases) {
    std::shared_ptr<dwrite::TextLayout> layout;
    ASSERT_TRUE(dwrite::Succeeded(factory->CreateTextLayout(c.text, *format, 100, 100, &layout)));
    // DirectWrite's leading side follows the reading direction: left for left-to-right text, right
    // for right-to-left text. To keep alignment 0 on the left for the Hebrew text, the call
    // therefore has to pick Trailing, and Leading for alignment 2.
    ApplyLayoutDirection(*layout, c.text, c.halign);
    EXPECT_EQ(layout->GetTextAlignment(), c.alignment) << c.halign;
    EXPECT_EQ(layout->GetReadingDirection(), c.direction) << c.halign;
  }
  SetTextLocale(L"de-DE", TextDirection::LeftToRight);
  std::shared_ptr<dwrite::TextLayout> localized;
  ASSERT_TRUE(dwrite::Succeeded(factory->CreateTextLayout(L"ab", *format, 100, 100, &localized)));
  ApplyLayoutDirection(*localized, L"ab", 0);
  // The locale is reset before the check, which shows that the layout carries the name it was
  // given and does not look it up later.
  SetTextLocale(L"", TextDirection::LeftToRight);
  EXPECT_EQ(localized->GetLocaleName(1), L"de-DE");

  std::shared_ptr<dwrite::TextLayout> two_lines;
  ASSERT_TRUE(dwrite::Succeeded(factory->CreateTextLayout(L"A\nB", *format, 100, 100, &two_lines)));
  dwrite::TextMetrics metrics;
  ASSERT_TRUE(dwrite::Succeeded(two_lines->GetMetrics(&metrics)));
  const float line = metrics.height / 2;
  // As high as one of the layout's two lines, so the overflow is exactly one line, the most for
  // which the rectangle still grows.
  const Rect one_line{0, 10, 50, line};
  const struct {
    std::int32_t valign;
    // The box starts at 10 and the margin takes 1 DIP, giving 9 for top alignment. Bottom
    // alignment sends the extra line upwards, so a whole line is taken off, and centring sends
    // half of it up. The height is two lines plus the margin on both sides in each case.
    float y;
  } shifts[] = {{0, 9}, {2, 9 - line}, {1, 9 - line / 2}, {3, 9 - line / 2}};
  for (const auto& c : shifts) {
    const Rect r = TextOverflowRect(*two_lines, one_line, c.valign);
    EXPECT_NEAR(r.y, c.y, 0.01f) << c.valign;
    EXPECT_NEAR(r.height, 2 * line + 2, 0.01f) << c.valign;
  }
  const Rect low{0, 10, 50, line - 1};  // over by more than a line: the box itself
  EXPECT_EQ(TextOverflowRect(*two_lines, low, 0).height, low.height);
  const Rect ample{0, 10, 50, 3 * line};
  EXPECT_EQ(TextOverflowRect(*two_lines, ample, 0).height, ample.height);
}

TEST_F(TextDraw, PixelTextIsAliasedAtWholeScales) {
  Theme theme = CurrentTheme();
  theme.PixelSnap = 1;
  SetTheme(theme);
  SetUiScale(1.0f);
  EXPECT_TRUE(UsesAliasedText(1.0f));
  EXPECT_TRUE(UsesAliasedText(2.0f));
  EXPECT_TRUE(UsesAliasedText(1.0005f)) << "within a thousandth of a whole scale";
  EXPECT_FALSE(UsesAliasedText(1.002f));
  EXPECT_FALSE(UsesAliasedText(1.5f));
  SetUiScale(1.5f);  // the UI scale counts too
  EXPECT_FALSE(UsesAliasedText(1.0f));
  // The scale passed in is multiplied by the UI scale: 2 / 1.5 times 1.5 is 2, a whole scale
  // again. The tolerance absorbs the rounding of the float product.
  EXPECT_TRUE(UsesAliasedText(2.0f / 1.5f));
  SetUiScale(1.0f);
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  renderer.DrawText(L"x", {0, 0, 20, 20}, black_, mono_);
  renderer.SetCurrentRecorderForTesting(nullptr);
  ASSERT_EQ(Runs(recorder).size(), 1u);
  EXPECT_EQ(Runs(recorder)[0].flags, kTextRunAliased);

  // On Direct2D the glyphs are drawn without grey edges, and the target's
  // own mode comes back afterwards.
  Renderer painter;
  ASSERT_TRUE(painter.AttachOffscreen(60, 30, 96));
  ASSERT_TRUE(painter.BeginFrame());
  painter.Clear({0, 0, 0, 0});
  painter.DrawText(L"Mg&@", {2, 2, 56, 26}, black_, mono_);
  EXPECT_EQ(painter.Direct2DContext()->GetTextAntialiasMode(), d2d::TextAntialiasMode::GRAYSCALE);
  FrameCapture capture;
  ASSERT_TRUE(painter.EndFrame(nullptr, &capture));
  // Without this the loop below would also pass on an empty frame, where every alpha is 0.
  ASSERT_TRUE(InkInRows(capture, 0, 30));
  // Starts at the first pixel's alpha byte and steps by whole pixels. Opaque black without
  // smoothing gives full coverage or none; a value in between would be a grey edge.
  for (std::size_t i = 3; i < capture.pixels.size(); i += 4) {
    ASSERT_TRUE(capture.pixels[i] == 0 || capture.pixels[i] == 255) << "alpha " << int(capture.pixels[i]);
  }
  theme.PixelSnap = 0;
  SetTheme(theme);
  // With pixel snapping off, even a scale of exactly 1 no longer gives aliased text.
  EXPECT_FALSE(UsesAliasedText(1.0f));
}

}  // namespace
}  // namespace vx::ui
