// The classic rasteriser read back from the primitive recorder: merged
// backgrounds, text runs, drawn glyphs, underlines and shade tiles; the
// image cache's tiles, cap and vignette; the packing helpers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/textmode/image_cache.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "toolkit/foundation/translation/translation.h"
#include "tests/game/textmode/grid_fixture.h"
#include "tests/game/textmode/recording_fixture.h"

namespace Vesk {
namespace {

using testing::FakeImageSink;
using testing::GridFixture;
using testing::Primitive;
using Kind = vx::ui::render::PrimitiveKind;

using testing::kBlue;
using testing::kRed;
using testing::kWhite;
using testing::Style;

// A 40 x 4 classic grid whose painter draws text and rectangles into the recorder and shade images
// through the cache into a fake sink. The cache has no sink until Refresh is called, so tests that
// expect shade tiles call it before Render.
class ClassicRaster : public testing::RecordingTest {
 protected:
  // Three different font numbers, so the font of a recorded text tells which of them the
  // rasteriser chose.
  ClassicRaster() { grid.fonts = {.textFont = 2, .eightWideFont = 3, .nineWideFont = 4}; }
  Painter MakePainter() {
    Painter p = grid.MakePainter(&renderer);
    p.images = &cache;
    return p;
  }
  GridFixture grid{Look::Classic, 40, 4};
  CellImageCache cache;
  FakeImageSink sink;
};

// Render works from the dirty flag and the Touched marks, and clears both, leaving Painted on the
// cells. A second Render without writes in between therefore adds no records.
TEST_F(ClassicRaster, RenderWithoutWritesDrawsNothing) {
  Painter p = MakePainter();
  p.Render();
  EXPECT_TRUE(recorder.Records().empty());
  p.PutText(0, 0, "Hi", Style(kWhite, kBlue));
  p.Render();
  const std::size_t drawn = recorder.Records().size();
  EXPECT_GT(drawn, 0u);
  EXPECT_FALSE(grid.grid.dirty);
  EXPECT_EQ(grid.At(0, 0).flags, CellFlag::Painted);
  p.Render();
  EXPECT_EQ(recorder.Records().size(), drawn);
  // A grid never fitted has no cells and draws nothing.
  GridFixture empty(Look::Classic, 4, 4);
  empty.grid.cells.clear();
  // Dirty is forced on so that Render can't leave early for want of changes and has to cope with
  // the empty cell vector itself.
  empty.grid.dirty = true;
  Painter q = empty.MakePainter(&renderer);
  q.Render();
  EXPECT_EQ(recorder.Records().size(), drawn);
}

// Neighbouring written cells of one background in a row become one rectangle: three blue cells
// give 27 units. A colour change, an untouched cell or a new row starts another. The text comes
// after even the next row's background, so no later background can cover a glyph that overhangs
// its row.
TEST_F(ClassicRaster, BackgroundsMergeIntoRunsBeforeAnyText) {
  Painter p = MakePainter();
  p.FillRect({0, 1, 3, 1}, Style(kWhite, kBlue), U'a');
  p.PutCell(3, 1, U' ', Style(kWhite, kRed));
  p.PutCell(5, 1, U' ', Style(kWhite, kBlue));  // column 4 untouched
  p.PutCell(0, 2, U' ', Style(kWhite, kRed));
  p.Render();
  const auto prims = Primitives();
  ASSERT_EQ(prims.size(), 5u);
  const std::array<std::array<float, 4>, 4> rects = {{{0, 18, 27, 18}, {27, 18, 9, 18}, {45, 18, 9, 18}, {0, 36, 9, 18}}};
  const std::uint32_t colors[] = {kBlue, kRed, kBlue, kRed};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(prims[i].kind, Kind::Rect);
    EXPECT_EQ((std::array<float, 4>{prims[i].x, prims[i].y, prims[i].w, prims[i].h}), rects[i]) << i;
    EXPECT_EQ(prims[i].color, colors[i]);
  }
  EXPECT_EQ(prims[4].kind, Kind::Text);
  EXPECT_EQ(prims[4].text, L"aaa");
}

TEST_F(ClassicRaster, AnUntouchedCellEndsABackgroundRunWhateverItsColour) {
  Painter p = MakePainter();
  p.PutText(0, 0, "abc", Style(kWhite, kBlue));
  p.Render();
  // The first Render has cleared Touched on the three cells, so from here on just the cells
  // written again count.
  recorder.ClearForReuse();
  // The middle cell keeps its blue background but is not written again.
  p.PutCell(0, 0, U'a', Style(kWhite, kBlue));
  p.PutCell(2, 0, U'c', Style(kWhite, kBlue));
  p.Render();
  const auto rects = OfKind(Kind::Rect);
  // One merged rectangle would be 27 units wide and would also paint over the middle cell, whose
  // character is not drawn again in this pass.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 0.0f);
  EXPECT_EQ(rects[0].w, 9.0f);
  EXPECT_EQ(rects[1].x, 18.0f);
  EXPECT_EQ(rects[1].w, 9.0f);
  // Nor does text run on over it.
  const auto texts = OfKind(Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, L"a");
  EXPECT_EQ(texts[1].text, L"c");
}

TEST_F(ClassicRaster, RunTextIsShownAsWrittenUnderAPseudoLocale) {
  vx::ui::SetPseudoLocaleMode(vx::ui::kPseudoLocalePadded);
  // Confirms that the pseudo locale really alters this word; otherwise the later comparison would
  // pass without testing anything.
  EXPECT_NE(vx::ui::Translate(L"Open"), L"Open");
  Painter p = MakePainter();
  p.PutText(0, 0, "Open", Style(kWhite, kBlue));
  p.Render();
  // The mode is global, so it is switched off before the assertions: a failing ASSERT leaves the
  // function at once and would let the mode leak into other tests.
  vx::ui::SetPseudoLocaleMode(vx::ui::kPseudoLocaleOff);
  const auto texts = OfKind(Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, L"Open");
}

// Like a space, it neither starts nor ends a run, and its own foreground does not split one: the
// two red ones here cause no extra text. Between A and B it stays in the string as U+00A0, and the
// run starts at column 1, x = 9.
TEST_F(ClassicRaster, ANoBreakSpaceIsABlankInATextRun) {
  Painter p = MakePainter();
  p.PutCell(0, 0, 0xA0, Style(kRed, kBlue));
  p.PutCell(1, 0, U'A', Style(kWhite, kBlue));
  p.PutCell(2, 0, 0xA0, Style(kRed, kBlue));
  p.PutCell(3, 0, U'B', Style(kWhite, kBlue));
  p.Render();
  const auto texts = OfKind(Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, L"A\u00A0B");
  EXPECT_EQ(texts[0].x, 9.0f);
}

// Blanks have no visible ink, so a run carries on over them until a character in another
// foreground follows. In one colour, A to C spans five cells, 45 units; with a red C it splits
// into 18 and 9. Blanks after the last character are left out of the string and the width.
TEST_F(ClassicRaster, TextRunsSpanBlanksInOneForeground) {
  struct Case {
    std::uint32_t cColor;
    std::vector<std::wstring> texts;
    std::vector<float> widths;
  };
  const Case cases[] = {
      {kWhite, {L"AB  C"}, {45}},
      {kRed, {L"AB", L"C"}, {18, 9}},
  };
  for (const Case& c : cases) {
    recorder.ClearForReuse();
    grid.grid.Clear();
    Painter p = MakePainter();
    p.PutText(2, 0, "AB  ", Style(kWhite, kBlue));
    p.PutCell(6, 0, U'C', Style(c.cColor, kBlue));
    p.PutText(7, 0, "   ", Style(kWhite, kBlue));
    p.Render();
    const auto texts = OfKind(Kind::Text);
    ASSERT_EQ(texts.size(), c.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].text, c.texts[i]);
      EXPECT_EQ(texts[i].w, c.widths[i]);
      EXPECT_EQ(texts[i].h, 18.0f);
      EXPECT_EQ(texts[i].y, 0.0f);
      EXPECT_EQ(texts[i].size, 16.0f);
      // The classic nine-wide font is drawn at size 16 although the row is 18 units high.
      EXPECT_EQ(texts[i].font, 4);
      // Start and top aligned, not bold, not trimmed.
      EXPECT_EQ(texts[i].textFlags & 0x7F, 0);
    }
    EXPECT_EQ(texts[0].x, 18.0f);
    EXPECT_EQ(texts[0].color, kWhite);
    EXPECT_EQ(texts.back().color, c.cColor);
  }
}

// The renderer keeps text layouts between frames, and a clock drawn as one run would add a new
// string each minute. Cells marked by MarkOwnGlyphs are drawn one character at a time, so the
// layouts are limited to the ten digits, the colon and the title.
TEST_F(ClassicRaster, OwnGlyphCellsAreDrawnApartSoAClockLeavesNoLayoutPerMinute) {
  for (int minute = 0; minute < 60; ++minute) {
    grid.grid.Clear();
    recorder.ClearForReuse();
    Painter p = MakePainter();
    // The leading zero keeps the text at five characters, matching the five cells marked from
    // column 34.
    const std::string clock = "12:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute);
    p.PutText(0, 0, "Title", Style(kWhite, kBlue));
    p.PutText(34, 0, clock, Style(kWhite, kBlue));
    p.MarkOwnGlyphs({34, 0, 5, 1});
    p.Render();
  }
  const auto texts = OfKind(Kind::Text);
  // The recorder was cleared each minute, so these are the records of 12:59 alone: the title and
  // five single characters.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].text, L"Title");
  EXPECT_EQ(texts[1].text, L"1");
  EXPECT_EQ(texts[1].x, 34 * 9.0f);
  EXPECT_EQ(texts[5].text, L"9");
  // "Title" and the eleven glyphs of a clock, whatever the minute.
  EXPECT_LE(renderer.TextLayoutEntries(), 12u);
}

// Both the flag and the pixel width are changed, so that they describe the same cell. The narrower
// cell selects the other font and the size 18 in place of 16.
TEST_F(ClassicRaster, EightWideCellsUseTheEightWideFontAtEighteen) {
  grid.grid.nineWide = false;
  grid.grid.cellPixelWidth = 8;
  Painter p = MakePainter();
  p.PutText(0, 0, "x", Style(kWhite, kBlue));
  p.Render();
  const auto texts = OfKind(Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].font, 3);
  EXPECT_EQ(texts[0].size, 18.0f);
}

// Lines drawn as rectangles fill the cell from edge to edge, so they join across cells whatever
// the font's own glyph looks like. The drawn cell also breaks the text: a and b are separate runs,
// although they share a foreground.
TEST_F(ClassicRaster, TableBoxCharactersAreDrawnOthersAreText) {
  Painter p = MakePainter();
  // "a" U+2500 "b" U+2501: the light line ends the text run and is drawn as
  // a rectangle in the glyph pass; the heavy line is font text.
  p.PutText(0, 0, "a\u2500b\u2501", Style(kWhite, kBlue));
  p.Render();
  const auto prims = Primitives();
  // Background, the light line, then the two text runs.
  ASSERT_EQ(prims.size(), 4u);
  EXPECT_EQ(prims[0].kind, Kind::Rect);
  EXPECT_EQ(prims[0].w, 36.0f);
  EXPECT_EQ(prims[1].kind, Kind::Rect);
  // Column 1 starts at x = 9, and the line takes units 8 to 10 of the 18-unit row, its middle.
  EXPECT_EQ((std::array<float, 4>{prims[1].x, prims[1].y, prims[1].w, prims[1].h}),
            (std::array<float, 4>{9, 8, 9, 2}));
  EXPECT_EQ(prims[1].color, kWhite);
  EXPECT_EQ(prims[2].text, L"a");
  EXPECT_EQ(prims[3].text, L"b\u2501");
}

// Glyph rectangles follow the merged background, and strong cells get one underline bar each, not
// one bar for the run. The half block starts at 18 + 9 = 27, and the bars fill the last unit of
// row 1, from 35 to 36.
TEST_F(ClassicRaster, BlockGlyphsAndStrongUnderlines) {
  Painter p = MakePainter();
  p.PutCell(0, 1, 0x2584, Style(kRed, kBlue));
  p.PutText(1, 1, "A ", Style(kWhite, kBlue, true));
  p.Render();
  const auto rects = OfKind(Kind::Rect);
  // Background, lower half, two underline bars (the blank too).
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ((std::array<float, 4>{rects[1].x, rects[1].y, rects[1].w, rects[1].h}),
            (std::array<float, 4>{0, 27, 9, 9}));
  EXPECT_EQ(rects[1].color, kRed);
  EXPECT_EQ((std::array<float, 4>{rects[2].x, rects[2].y, rects[2].w, rects[2].h}),
            (std::array<float, 4>{9, 35, 9, 1}));
  EXPECT_EQ(rects[3].x, 18.0f);
  EXPECT_EQ(rects[3].color, kWhite);

  // Larger cells: the bar is one font pixel high, rounded to whole device
  // pixels: two font pixels of 18-pixel cells, and 14 / 9 of 14-pixel cells
  // without a whole multiple.
  struct Case {
    std::int32_t p, k;
    float barPixels;
  };
  // A cell is twice as high as wide, so 18-pixel cells are 36 pixels high with the bar at pixel
  // 34, or 17 units. For 14-pixel cells 14 / 9 = 1.56 rounds to 2 pixels, placing the bar at pixel
  // 26 of 28. The multiple 0 stands for no whole multiple.
  for (const Case c : {Case{18, 2, 2}, Case{14, 0, 2}}) {
    recorder.ClearForReuse();
    grid.grid.cellPixelWidth = c.p;
    grid.grid.fontPixelMultiple = c.k;
    Painter q = MakePainter();
    q.PutCell(0, 0, U'A', Style(kWhite, kBlue, true));
    q.Render();
    const float u = 9.0f / static_cast<float>(c.p);
    const auto bars = OfKind(Kind::Rect);
    ASSERT_EQ(bars.size(), 2u) << c.p;
    EXPECT_FLOAT_EQ(bars[1].y, (static_cast<float>(2 * c.p) - c.barPixels) * u) << c.p;
    EXPECT_FLOAT_EQ(bars[1].h, c.barPixels * u) << c.p;
  }
}

// The source position is the distance from the grid origin modulo the tile size, so the pattern
// does not shift between rows or separate runs. The last run covers x = 243 to 270 and is cut at
// 256 into pieces of 13 and 14 units. Both fills share one tile, since shade and colours agree.
TEST_F(ClassicRaster, ShadeRunsDrawTilesOnALatticeFromTheGridOrigin) {
  cache.Refresh(sink);
  Painter p = MakePainter();
  p.FillRect({0, 0, 4, 2}, Style(kWhite, kBlue), 0x2592);
  p.FillRect({27, 3, 3, 1}, Style(kWhite, kBlue), 0x2592);
  p.Render();
  ASSERT_EQ(sink.made.size(), 2u);  // the vignette and one tile
  const ImageId tile = sink.made[1].id;
  EXPECT_EQ(sink.made[1].width, 256);
  EXPECT_EQ(sink.made[1].height, 256);
  ASSERT_EQ(sink.draws.size(), 4u);
  struct Expected {
    vx::Rect destination, source;
  };
  const Expected expected[] = {
      {{0, 0, 36, 18}, {0, 0, 36, 18}},
      {{0, 18, 36, 18}, {0, 18, 36, 18}},  // the next row continues the pattern
      {{243, 54, 13, 18}, {243, 54, 13, 18}},
      {{256, 54, 14, 18}, {0, 54, 14, 18}},  // the run crosses into the next tile
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& d = sink.draws[i];
    EXPECT_EQ(d.id, tile);
    EXPECT_EQ((std::array<float, 4>{d.destination.x, d.destination.y, d.destination.width, d.destination.height}),
              (std::array<float, 4>{expected[i].destination.x, expected[i].destination.y,
                                    expected[i].destination.width, expected[i].destination.height}))
        << i;
    EXPECT_EQ((std::array<float, 4>{d.source.x, d.source.y, d.source.width, d.source.height}),
              (std::array<float, 4>{expected[i].source.x, expected[i].source.y, expected[i].source.width,
                                    expected[i].source.height}))
        << i;
    EXPECT_EQ(d.opacity, 1.0f);
    EXPECT_EQ(d.sampling, ImageSampling::NearestNeighbour);
  }
  // Shades draw no rectangle or text of their own.
  EXPECT_TRUE(OfKind(Kind::Text).empty());
  // These three are the backgrounds: one for each row of the first block and one for the short
  // run.
  EXPECT_EQ(OfKind(Kind::Rect).size(), 3u);
}

// A run needs the same shade, foreground and background throughout, because one tile holds one
// such combination. Each of the last three cells differs from its left neighbour in one of these,
// giving four runs and four tiles.
TEST_F(ClassicRaster, ShadeRunsSplitWhereTheColoursChange) {
  cache.Refresh(sink);
  Painter p = MakePainter();
  p.FillRect({0, 0, 2, 1}, Style(kWhite, kBlue), 0x2592);
  p.PutCell(2, 0, 0x2592, Style(kRed, kBlue));
  p.PutCell(3, 0, 0x2592, Style(kRed, kWhite));
  p.PutCell(4, 0, 0x2591, Style(kRed, kWhite));  // another shade in the same colours
  p.Render();
  ASSERT_EQ(sink.made.size(), 5u);  // the vignette and four tiles
  ASSERT_EQ(sink.draws.size(), 4u);
  EXPECT_EQ(sink.draws[0].destination.width, 18.0f);
  EXPECT_EQ(sink.draws[1].destination.x, 18.0f);
  EXPECT_EQ(sink.draws[2].destination.x, 27.0f);
  EXPECT_EQ(sink.draws[2].destination.width, 9.0f);
  EXPECT_EQ(sink.draws[3].destination.x, 36.0f);
  // Cells left from the last frame keep their shade but are not written
  // again: the run ends at the last cell written.
  sink.draws.clear();
  // The two cells now match the third, left over from the last frame, in shade and colours. If
  // untouched cells counted, the run would be 27 units wide and not 18.
  p.FillRect({0, 0, 2, 1}, Style(kRed, kBlue), 0x2592);
  p.Render();
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].destination.width, 18.0f);
}

TEST_F(ClassicRaster, CellsAreDrawnFromTheGridOrigin) {
  // Fractions that binary floating point holds exactly, so the sums below can be compared with
  // plain equality.
  grid.grid.originX = 4.5f;
  grid.grid.originY = 2.25f;
  Painter p = MakePainter();
  p.PutCell(1, 1, U'A', Style(kWhite, kBlue));
  p.PutCell(2, 1, 0x2584, Style(kRed, kBlue));
  // The refresh may come after some of the writes, since writing only changes cells; the sink is
  // needed when Render asks for the tile.
  cache.Refresh(sink);
  p.PutCell(3, 2, 0x2592, Style(kWhite, kRed));
  p.Render();
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].destination.x, 4.5f + 27);
  EXPECT_EQ(sink.draws[0].destination.y, 2.25f + 36);
  const auto rects = OfKind(Kind::Rect);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ((std::array<float, 4>{rects[0].x, rects[0].y, rects[0].w, rects[0].h}),
            (std::array<float, 4>{13.5f, 20.25f, 18, 18}));
  // The half block sits at column 2, 4.5 + 18 = 22.5, and half a row down, 2.25 + 18 + 9 = 29.25.
  // It comes third because the backgrounds of both rows are drawn first.
  EXPECT_EQ((std::array<float, 4>{rects[2].x, rects[2].y, rects[2].w, rects[2].h}),
            (std::array<float, 4>{22.5f, 29.25f, 9, 9}));
  const auto texts = OfKind(Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 13.5f);
  EXPECT_EQ(texts[0].y, 20.25f);
}

TEST_F(ClassicRaster, ShadeTilesAreMadeForTheCellsFontPixel) {
  grid.grid.cellPixelWidth = 27;
  grid.grid.fontPixelMultiple = 3;
  cache.Refresh(sink);
  Painter p = MakePainter();
  p.PutCell(0, 0, 0x2592, Style(kWhite, kBlue));
  p.Render();
  ASSERT_EQ(sink.made.size(), 2u);
  // Whole pattern periods of three-pixel font pixels: 10 x 24 across, 42 x 6 down.
  EXPECT_EQ(sink.made[1].width, 240);
  EXPECT_EQ(sink.made[1].height, 252);
}

TEST(ShadeTileTest, PixelsFollowThePatternInFontPixels) {
  const std::uint32_t fg = 0xFFFFFFFF;
  const std::uint32_t bg = 0x80000000;  // half-transparent black
  // The first byte is enough to tell the colours apart: it is 255 for the white foreground and 0
  // for the premultiplied black background.
  auto lit = [](const std::vector<std::uint8_t>& px, std::int32_t width, std::int32_t x, std::int32_t y) {
    return px[(static_cast<std::size_t>(y) * width + x) * 4] == 255;
  };
  const auto light = BuildShadeTile(0x2591, fg, bg, 1);
  ASSERT_EQ(light.size(), 256u * 256 * 4);
  // One in four, staggered by two on alternate rows.
  EXPECT_TRUE(lit(light, 256, 2, 0));
  EXPECT_TRUE(lit(light, 256, 6, 0));
  EXPECT_TRUE(lit(light, 256, 0, 1));
  EXPECT_FALSE(lit(light, 256, 0, 0));
  EXPECT_FALSE(lit(light, 256, 1, 1));
  // The background, premultiplied: black at alpha 128.
  EXPECT_EQ((std::array<std::uint8_t, 4>{light[0], light[1], light[2], light[3]}),
            (std::array<std::uint8_t, 4>{0, 0, 0, 128}));
  // Dark is checked as the inverse of light at two pixels, while medium is a checkerboard in which
  // pixels on a diagonal are both lit.
  const auto dark = BuildShadeTile(0x2593, fg, bg, 1);
  EXPECT_FALSE(lit(dark, 256, 2, 0));
  EXPECT_TRUE(lit(dark, 256, 0, 0));
  const auto medium = BuildShadeTile(0x2592, fg, bg, 1);
  EXPECT_TRUE(lit(medium, 256, 0, 0));
  EXPECT_FALSE(lit(medium, 256, 1, 0));
  EXPECT_TRUE(lit(medium, 256, 1, 1));
  // Font pixels of 2 and 3 device pixels; tiles of whole periods.
  EXPECT_EQ(ShadeTileWidth(2), 256);
  EXPECT_EQ(ShadeTileHeight(2), 256);
  EXPECT_EQ(ShadeTileWidth(3), 240);
  EXPECT_EQ(ShadeTileHeight(3), 252);
  // One horizontal period is 8 font pixels, here 8 x 40 = 320. That already exceeds 256, and the
  // tile grows to hold it rather than cutting the pattern.
  EXPECT_EQ(ShadeTileWidth(40), 320);
  // Each font pixel is now a 2 x 2 block: (1, 1) still belongs to block (0, 0), (2, 1) to the
  // unlit block (1, 0), and (3, 3) to the lit block (1, 1).
  const auto big = BuildShadeTile(0x2592, fg, bg, 2);
  EXPECT_TRUE(lit(big, 256, 1, 0));
  EXPECT_TRUE(lit(big, 256, 1, 1));
  EXPECT_FALSE(lit(big, 256, 2, 1));
  EXPECT_TRUE(lit(big, 256, 3, 3));
}

// Each of the four calls after the first changes one field: shade, foreground, background or font
// pixel size. A field missing from the key would return a tile with the wrong picture. The
// repeated first key must be found again without a new image.
TEST(ImageCacheTest, EachFieldOfTheKeyMakesItsOwnTile) {
  FakeImageSink sink;
  CellImageCache cache;
  cache.Refresh(sink);
  const ImageId first = cache.ShadePattern(sink, 0x2591, 0xFFFFFFFF, 0xFF000000, 1).image;
  cache.ShadePattern(sink, 0x2592, 0xFFFFFFFF, 0xFF000000, 1);
  cache.ShadePattern(sink, 0x2591, 0xFF808080, 0xFF000000, 1);
  cache.ShadePattern(sink, 0x2591, 0xFFFFFFFF, 0xFF0000FF, 1);
  cache.ShadePattern(sink, 0x2591, 0xFFFFFFFF, 0xFF000000, 2);
  EXPECT_EQ(sink.made.size(), 6u);  // the vignette and five tiles
  EXPECT_EQ(sink.made[1].alpha, ImageAlpha::Premultiplied);
  EXPECT_EQ(cache.ShadePattern(sink, 0x2591, 0xFFFFFFFF, 0xFF000000, 1).image, first);
  EXPECT_EQ(sink.made.size(), 6u);
}

// The cache holds up to 32 tiles. A further key empties it and keeps just the new tile, but the
// old images are set aside until Refresh, because drawing commands of the current paint may still
// refer to them.
TEST(ImageCacheTest, ThirtyThirdKeyFlushesAndDestroysAtTheNextRefresh) {
  FakeImageSink sink;
  CellImageCache cache;
  cache.Refresh(sink);
  for (std::uint32_t i = 0; i < 32; ++i) cache.ShadePattern(sink, 0x2591, 0xFF000000 + i, 0xFF000000, 1);
  const ShadeImage& again = cache.ShadePattern(sink, 0x2591, 0xFF000005, 0xFF000000, 1);
  // The vignette is image 0, so the tile made with i = 5 is image 6. The returned reference is
  // read here, before the next new key flushes the entries.
  EXPECT_EQ(again.image, sink.made[6].id);
  EXPECT_EQ(sink.made.size(), 33u);
  cache.ShadePattern(sink, 0x2593, 0xFF000000, 0xFF000000, 1);
  EXPECT_EQ(cache.shadePatterns.size(), 1u);
  // The flushed tiles may already be drawn in this paint: none destroyed yet.
  EXPECT_TRUE(sink.destroyed.empty());
  cache.Refresh(sink);
  ASSERT_EQ(sink.destroyed.size(), 32u);
  EXPECT_EQ(sink.destroyed.front(), sink.made[1].id);
  EXPECT_EQ(cache.shadePatterns.size(), 1u);
  EXPECT_EQ(sink.made.size(), 34u);  // no new vignette
  // A second refresh must not destroy the same images again, so the list of retired tiles has to
  // be emptied by the first.
  cache.Refresh(sink);
  EXPECT_EQ(sink.destroyed.size(), 32u);
}

TEST(ImageCacheTest, DeviceChangeRebuildsWithoutDestroyingLostImages) {
  FakeImageSink sink;
  CellImageCache cache;
  cache.Refresh(sink);
  ASSERT_EQ(sink.made.size(), 1u);
  EXPECT_EQ(cache.vignette, sink.made[0].id);
  EXPECT_EQ(sink.made[0].width, 256);
  EXPECT_EQ(sink.made[0].height, 256);
  EXPECT_EQ(sink.made[0].alpha, ImageAlpha::Premultiplied);
  cache.ShadePattern(sink, 0x2591, kWhite, kBlue, 1);
  // With the tile before, these make 34 keys. The 33rd flushes 32 tiles, so the cache holds
  // retired as well as live tiles when the device changes, and both kinds have to be dropped.
  for (std::uint32_t i = 0; i < 33; ++i) cache.ShadePattern(sink, 0x2592, 0xFF000000 + i, kBlue, 1);
  sink.generation = 2;
  cache.Refresh(sink);
  // The images went with the old device, so their ids mean nothing to the new one; destroying them
  // could hit an image that has since been given the same number.
  EXPECT_TRUE(sink.destroyed.empty());
  EXPECT_TRUE(cache.shadePatterns.empty());
  EXPECT_TRUE(cache.retiredTiles.empty());
  EXPECT_EQ(cache.deviceGeneration, 2u);
  EXPECT_EQ(cache.vignette, sink.made.back().id);
  // Another sink, even of the same device generation: the same.
  FakeImageSink other;
  other.generation = 2;
  cache.ShadePattern(sink, 0x2591, kWhite, kBlue, 1);
  // The generation number is the same, so the cache must compare the sink as well. Without that it
  // would keep ids that the new sink did not make.
  cache.Refresh(other);
  EXPECT_EQ(cache.renderer, &other);
  EXPECT_TRUE(cache.shadePatterns.empty());
  EXPECT_TRUE(sink.destroyed.empty());
}

// An id of 0 means that no image was made. Refresh takes a missing vignette as a reason to build
// everything anew, but the device is still the same, so the tile made in between has to be
// destroyed and not merely forgotten.
TEST(ImageCacheTest, FailedVignetteRetriesWithoutLeakingTiles) {
  FakeImageSink sink;
  sink.failCreate = true;
  CellImageCache cache;
  cache.Refresh(sink);
  EXPECT_EQ(cache.vignette, 0u);
  sink.failCreate = false;
  const ImageId tile = cache.ShadePattern(sink, 0x2591, kWhite, kBlue, 1).image;
  ASSERT_NE(tile, 0u);
  cache.Refresh(sink);
  EXPECT_EQ(sink.destroyed, std::vector<ImageId>{tile});
  EXPECT_TRUE(cache.shadePatterns.empty());
  EXPECT_NE(cache.vignette, 0u);
  // A tile whose image failed is kept and not made again.
  sink.failCreate = true;
  EXPECT_EQ(cache.ShadePattern(sink, 0x2591, kWhite, kBlue, 1).image, 0u);
  // The count is taken after the failed attempt, so the check below holds whether or not the sink
  // records failures. Keeping the failed entry avoids a new attempt for each run that uses the
  // tile.
  const std::size_t made = sink.made.size();
  sink.failCreate = false;
  EXPECT_EQ(cache.ShadePattern(sink, 0x2591, kWhite, kBlue, 1).image, 0u);
  EXPECT_EQ(sink.made.size(), made);
}

TEST(ImageCacheTest, VignetteDarkensTowardTheCorners) {
  const auto pixels = BuildVignette();
  ASSERT_EQ(pixels.size(), 256u * 256 * 4);
  // Alpha is the last of a pixel's four bytes. With the colour bytes at 0 the image can only
  // darken what lies under it.
  auto alpha = [&](std::int32_t x, std::int32_t y) { return pixels[(static_cast<std::size_t>(y) * 256 + x) * 4 + 3]; };
  // The centre is left untouched and opposite corners reach the same alpha of 115, so the image
  // does not lean to one side.
  EXPECT_EQ(alpha(128, 128), 0);
  EXPECT_EQ(alpha(0, 0), 115);
  EXPECT_EQ(alpha(255, 255), 115);
  // The ramp starts at distance 0.6 and reaches its end 0.65 further out.
  EXPECT_EQ(alpha(0, 128), 63);
  EXPECT_EQ(alpha(64, 64), 8);
  EXPECT_EQ(pixels[0], 0);  // black
}

// The arguments come as red, green, blue, alpha, but the bytes go out as blue, green, red, alpha.
// Green 0.5 at alpha 0.5 is 63.75 and rounds to 64; red 0.2 gives 25.5 and rounds to 26.
TEST(PixelPackingTest, PremultipliedBgraRoundsAndClamps) {
  std::uint8_t out[4];
  PackPremultipliedBgra(out, 1.0f, 0.5f, 0.0f, 0.5f);
  EXPECT_EQ((std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}), (std::array<std::uint8_t, 4>{0, 64, 128, 128}));
  PackPremultipliedBgra(out, 0.2f, 0.0f, 1.0f, 0.5f);
  EXPECT_EQ((std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}), (std::array<std::uint8_t, 4>{128, 0, 26, 128}));
  // Values outside 0 to 1 are cut to that range before the multiplication, alpha included, and a
  // value that is not a number becomes 0.
  PackPremultipliedBgra(out, 2.0f, -1.0f, std::nanf(""), 1.5f);
  EXPECT_EQ((std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(PixelPackingTest, AppendUtf16ReplacesWhatIsNoCharacter) {
  struct Case {
    std::uint32_t codePoint;
    std::wstring units;
  };
  // The cases stand on both sides of each limit. Up to 0xFFFF one unit is enough; above it 0x10000
  // is subtracted and the rest split into ten-bit halves, so 0x1F600 leaves 0xF600 and gives
  // 0xD83D, 0xDE00. Lone surrogates and values above 0x10FFFF become U+FFFD. The zero is built
  // with an explicit length, since a literal would end at it.
  const Case cases[] = {
      {0x41, L"A"},
      {0x0, std::wstring(1, L'\0')},
      {0xFFFF, std::wstring(1, static_cast<wchar_t>(0xFFFF))},
      {0x10000, {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDC00)}},
      {0x1F600, {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}},
      {0x10FFFF, {static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDFFF)}},
      {0xD800, L"\uFFFD"},
      {0xDFFF, L"\uFFFD"},
      {0x110000, L"\uFFFD"},
      {0x1FFFFF, L"\uFFFD"},
  };
  for (const Case& c : cases) {
    // The string starts with a character so that the test also shows that the units are appended
    // and the existing text is kept.
    std::wstring out = L"x";
    AppendUtf16(out, c.codePoint);
    EXPECT_EQ(out, L"x" + c.units) << std::hex << c.codePoint;
  }
}

}  // namespace
}  // namespace Vesk
