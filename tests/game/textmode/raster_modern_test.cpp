// The modern rasteriser read back from the primitive recorder: background
// layers between shapes, highlight and inset spans, box lines and stubs,
// shade tints, marks, bar text and phrase underlines, and the shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "tests/game/textmode/grid_fixture.h"
#include "tests/game/textmode/recording_fixture.h"

namespace Vesk {
namespace {

using testing::GridFixture;
using testing::Primitive;
using Kind = vx::ui::render::PrimitiveKind;

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::Style;

std::array<float, 4> Box(const Primitive& p) { return {p.x, p.y, p.w, p.h}; }

void ExpectBox(const Primitive& p, std::array<float, 4> expected) {
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(Box(p)[i], expected[i], 1e-4) << i;
}

class ModernRaster : public testing::RecordingTest {
 protected:
  ModernRaster() { grid.fonts = {.textFont = 2, .eightWideFont = 3, .nineWideFont = 4}; }
  // p device pixels a cell, rows 2.2 p high.
  void UsePixels(std::int32_t p) {
    grid.grid.cellPixelWidth = p;
    grid.grid.rowPixelHeight = static_cast<float>(p * 2.2);
  }
  float Unit() const { return 9.0f / static_cast<float>(grid.grid.cellPixelWidth); }
  std::vector<Primitive> Rects(std::uint32_t color) const {
    std::vector<Primitive> out;
    for (const Primitive& p : OfKind(Kind::Rect)) {
      if (p.color == color) out.push_back(p);
    }
    return out;
  }
  GridFixture grid{Look::Modern, 20, 6};
};

TEST_F(ModernRaster, SpansLandBetweenTheShapesByTheirStamp) {
  Painter p = grid.MakePainter(&renderer);
  p.PutCell(0, 2, U' ', Style(kWhite, kBlue));  // before the shape
  // An edge of a shape that is not a box: an ordinary span in its layer.
  grid.grid.CellAt(0, 2)->flags |= CellFlag::BoxLeft;
  // A cell on the panel's fill: the panel gives its background.
  p.PutCell(5, 1, U' ', Style(kWhite, kGreen));
  grid.grid.CellAt(5, 1)->flags |= CellFlag::OnPanelFill;
  PanelShape panel;
  panel.kind = PanelShapeKind::Panel;
  panel.x = 0;
  panel.y = 0;
  panel.width = 90;
  panel.height = 60;
  panel.fill = UnpackColor(kGreen);
  panel.radius = 2;
  p.AddShape(panel);
  p.PutCell(0, 0, U' ', Style(kWhite, kRed));  // after it, in an earlier row
  p.PutCell(1, 2, U' ', Style(kWhite, kBlue));  // after it, beside a cell before it
  // A stamp beyond the shapes puts the span above them all.
  p.PutCell(3, 4, U' ', Style(kWhite, kBlack));
  grid.grid.CellAt(3, 4)->shapeIndex = 9;
  p.Render();
  const auto prims = Primitives();
  ASSERT_EQ(prims.size(), 5u);
  EXPECT_EQ(prims[4].color, kBlack);
  EXPECT_EQ(prims[0].color, kBlue);
  EXPECT_EQ(prims[0].w, 9.0f);
  EXPECT_EQ(prims[3].color, kBlue);
  EXPECT_EQ(prims[3].x, 9.0f);
  EXPECT_EQ(prims[1].kind, Kind::RoundedRect);
  EXPECT_EQ(prims[1].color, kGreen);
  EXPECT_EQ(prims[1].param, 2.0f);
  EXPECT_EQ(prims[2].kind, Kind::Rect);
  EXPECT_EQ(prims[2].color, kRed);
  ExpectBox(prims[2], {0, 0, 9, 20});
  // The per-paint marks and the shapes are gone; Painted stays.
  EXPECT_TRUE(grid.grid.shapes.empty());
  EXPECT_FALSE(grid.grid.dirty);
  EXPECT_EQ(grid.At(0, 0).flags, CellFlag::Painted);
  EXPECT_EQ(grid.At(0, 2).flags, CellFlag::Painted);
  EXPECT_EQ(grid.At(5, 1).flags, CellFlag::Painted);
}

TEST_F(ModernRaster, ASpanStopsAtACellOnAPanelFill) {
  Painter p = grid.MakePainter(&renderer);
  p.FillRect({0, 1, 3, 1}, Style(kWhite, kGreen), U' ');
  grid.grid.CellAt(1, 1)->flags |= CellFlag::OnPanelFill;
  p.Render();
  const auto spans = Rects(kGreen);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].x, 0.0f);
  EXPECT_EQ(spans[0].w, 9.0f);
  EXPECT_EQ(spans[1].x, 18.0f);
  EXPECT_EQ(spans[1].w, 9.0f);
}

TEST_F(ModernRaster, HighlightColoursAreRoundedSpans) {
  // The selections of windows and dialogs, focused or not.
  const std::uint32_t highlights[] = {0xFF102030, 0xFF203040, 0xFF304050, 0xFF405060};
  grid.theme.window.selection.background = UnpackColor(highlights[0]);
  grid.theme.window.selectionUnfocused.background = UnpackColor(highlights[1]);
  grid.theme.dialog.selection.background = UnpackColor(highlights[2]);
  grid.theme.dialog.selectionUnfocused.background = UnpackColor(highlights[3]);
  Painter p = grid.MakePainter(&renderer);
  p.FillRect({1, 1, 5, 1}, grid.theme.window.selection, U' ');
  p.FillRect({1, 2, 5, 1}, Style(kWhite, kBlue), U' ');
  for (std::int32_t i = 1; i < 4; ++i) p.FillRect({1, 2 + i, 5, 1}, Style(kWhite, highlights[i]), U' ');
  p.Render();
  const auto prims = Primitives();
  ASSERT_EQ(prims.size(), 5u);
  EXPECT_EQ(prims[0].kind, Kind::RoundedRect);
  EXPECT_EQ(prims[0].color, highlights[0]);
  EXPECT_EQ(prims[0].param, 3.0f);
  ExpectBox(prims[0], {9, 20, 45, 20});
  EXPECT_EQ(prims[1].kind, Kind::Rect);
  ExpectBox(prims[1], {9, 40, 45, 19});
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(prims[1 + i].kind, Kind::RoundedRect) << i;
    EXPECT_EQ(prims[1 + i].color, highlights[i]);
  }
}

TEST_F(ModernRaster, BoxEdgeCellsGetUnderSpansAndInsetHighlights) {
  struct Case {
    std::int32_t p;
    float insetPixels;
    bool transparentScreen;
    BoxFocus focus;
  };
  // Two-pixel cells: a fifth rounds to none, but the inset keeps a pixel.
  for (const Case c : {Case{7, 1, false, BoxFocus::Inactive}, Case{15, 3, true, BoxFocus::Active},
                       Case{2, 1, false, BoxFocus::Inactive}}) {
    recorder.ClearForReuse();
    grid.grid.Clear();
    UsePixels(c.p);
    const float u = Unit();
    Theme& t = grid.theme;
    t.screen.background = UnpackColor(c.transparentScreen ? 0x00123456 : 0xFF123456);
    BoxStyle palette = t.window;
    palette.frameInactive.background = palette.body.background;
    palette.frame.background = palette.body.background;
    Painter p = grid.MakePainter(&renderer);
    // Written before the box, outside it: a plain span beneath the box.
    p.PutCell(12, 4, U' ', Style(kWhite, kBlue));
    // Beside the box's right edge, in the colour its edge cell gets below:
    // a plain span of its own, not part of the edge's bar.
    p.PutCell(8, 1, U' ', Style(kWhite, kRed));
    p.DrawBox({0, 0, 8, 3}, "", palette, c.focus, DropShadow::None);
    p.PutCell(3, 0, U'x', Style(kWhite, kRed));
    p.PutCell(7, 1, U'z', Style(kWhite, kRed));
    // A cell in the colour of the box's title strip needs no bar either.
    const vx::Color strip = grid.grid.shapes[0].headerFill;
    p.PutCell(5, 0, U'y', {UnpackColor(kWhite), strip, false});
    p.Render();
    SCOPED_TRACE(c.p);
    const auto prims = Primitives();
    const std::uint32_t fill = PackColor(palette.body.background);
    auto isFill = [&](const Primitive& q) {
      return q.kind == Kind::RoundedRect && q.color == fill && (q.flags & vx::ui::render::kRecordStroke) == 0;
    };
    const auto boxAt = std::find_if(prims.begin(), prims.end(), isFill) - prims.begin();
    std::vector<std::size_t> insets;
    std::vector<std::size_t> unders;
    for (std::size_t i = 0; i < prims.size(); ++i) {
      if (prims[i].kind == Kind::RoundedRect && (prims[i].flags & vx::ui::render::kRecordStroke) == 0 &&
          prims[i].color != fill && prims[i].color != PackColor(strip)) {
        insets.push_back(i);
      }
      if ((prims[i].color & 0xFFFFFF) == 0x123456) unders.push_back(i);
    }
    // Only the red cells differ from the box's fill and strip: an inset bar
    // each, after the box; the strip's colour fills only the box's own strip.
    EXPECT_EQ(std::count_if(prims.begin(), prims.end(), isFill), 1);  // edge cells in the fill add no bar
    EXPECT_EQ(std::count_if(prims.begin(), prims.end(),
                            [&](const Primitive& q) {
                              return q.kind == Kind::RoundedRect && (q.flags & vx::ui::render::kRecordStroke) == 0 &&
                                     q.color == PackColor(strip);
                            }),
              1);
    ASSERT_EQ(insets.size(), 2u);
    EXPECT_GT(insets[0], static_cast<std::size_t>(boxAt));
    EXPECT_EQ(prims[insets[1]].x, 63.0f);
    EXPECT_EQ(prims[insets[1]].w, 9.0f);
    const auto before = std::find_if(prims.begin(), prims.end(), [](const Primitive& q) { return q.color == kBlue; });
    ASSERT_NE(before, prims.end());
    EXPECT_EQ(before->kind, Kind::Rect);
    EXPECT_LT(before - prims.begin(), boxAt);
    const Primitive& bar = prims[insets[0]];
    EXPECT_EQ(bar.color, kRed);
    const float rowH = grid.grid.RowTop(1) - grid.grid.RowTop(0);
    ExpectBox(bar, {27, c.insetPixels * u, 9, rowH - 2 * c.insetPixels * u});
    EXPECT_NEAR(bar.param, 3 * u, 1e-5);
    if (c.transparentScreen) {
      EXPECT_TRUE(unders.empty());
    } else {
      // Every edge run shows the colour beneath, under the box.
      ASSERT_FALSE(unders.empty());
      EXPECT_LT(unders.back(), static_cast<std::size_t>(boxAt));
    }
  }
}

TEST_F(ModernRaster, BoxLinesRoundSingleCornersOnly) {
  UsePixels(7);
  const float u = Unit();
  Painter p = grid.MakePainter(&renderer);
  p.PutText(0, 0, "\u2500\u250C\u2554\u251CA", Style(kWhite, kBlue));
  p.Render();
  EXPECT_EQ(Primitives().back().kind, Kind::Text);  // text goes over the glyphs
  const auto lines = Rects(kWhite);
  // Row 0 is 15 pixels: cx 3, cy 7.
  ASSERT_EQ(lines.size(), 2u + 2u + 2u + 3u);
  ExpectBox(lines[0], {0, 7 * u, 3 * u, u});
  ExpectBox(lines[1], {3 * u, 7 * u, 4 * u, u});
  // U+250C: stubs to a quarter circle of radius 2 (hx 5.5, vy 9.5).
  ExpectBox(lines[2], {9 + 5.5f * u, 7 * u, 1.5f * u, u});
  ExpectBox(lines[3], {9 + 3 * u, 9.5f * u, u, 5.5f * u});
  const auto arc = OfKind(Kind::Line);
  ASSERT_EQ(arc.size(), 6u);
  EXPECT_NEAR(arc.front().x, 9 + 5.5f * u, 1e-4);
  EXPECT_NEAR(arc.front().y, 7.5f * u, 1e-4);
  EXPECT_NEAR(arc.back().w, 9 + 3.5f * u, 1e-4);  // x1
  EXPECT_NEAR(arc.back().h, 9.5f * u, 1e-4);      // y1
  EXPECT_NEAR(arc.front().param, u, 1e-5);
  // U+2554: straight lines two pixels thick.
  ExpectBox(lines[4], {18 + 3 * u, 7 * u, 4 * u, 2 * u});
  ExpectBox(lines[5], {18 + 3 * u, 7 * u, 2 * u, 8 * u});
  // U+251C: straight; the up arm closes over the right arm's weight.
  ExpectBox(lines[6], {27 + 3 * u, 7 * u, 4 * u, u});
  ExpectBox(lines[7], {27 + 3 * u, 0, u, 8 * u});
  ExpectBox(lines[8], {27 + 3 * u, 7 * u, u, 8 * u});
}

TEST_F(ModernRaster, CornerRadiusAndJunctionsFollowTheCellWidth) {
  // Nine-pixel cells on a 20-pixel row: cx 4, cy 9.
  Painter p = grid.MakePainter(&renderer);
  p.PutText(0, 0, "\u2518\u2562\u2556\u2558", Style(kWhite, kBlue));
  p.Render();
  const auto lines = Rects(kWhite);
  ASSERT_EQ(lines.size(), 2u + 3u + 2u + 2u);
  // U+2518: radius 9 / 3 = 3, so the stubs end at hx 1.5 and vy 6.5.
  ExpectBox(lines[0], {0, 9, 1.5f, 1});
  ExpectBox(lines[1], {4, 0, 1, 6.5f});
  // U+2562: the single left arm closes over the double vertical line.
  ExpectBox(lines[2], {9, 9, 6, 1});
  ExpectBox(lines[3], {13, 0, 2, 10});
  ExpectBox(lines[4], {13, 9, 2, 11});
  // U+2556 and U+2558: a double down or right arm alone is enough for the
  // crossing arm to close over two pixels.
  ExpectBox(lines[5], {18, 9, 6, 1});
  ExpectBox(lines[6], {22, 9, 2, 11});
  ExpectBox(lines[7], {31, 9, 5, 2});
  ExpectBox(lines[8], {31, 0, 1, 11});

  // Four-pixel cells still round by two pixels about the line centre 1:
  // U+250C's stub starts at hx 1.5 + 2.
  recorder.ClearForReuse();
  grid.grid.Clear();
  UsePixels(4);
  const float u = Unit();
  grid.MakePainter(&renderer).PutCell(0, 0, 0x250C, Style(kWhite, kBlue));
  grid.MakePainter(&renderer).Render();
  const auto corner = Rects(kWhite);
  ASSERT_EQ(corner.size(), 2u);
  EXPECT_NEAR(corner[0].x, 3.5f * u, 1e-4);
  EXPECT_NEAR(corner[0].w, 0.5f * u, 1e-4);
}

TEST_F(ModernRaster, BoxEdgeCellsDrawOnlyTheStubIntoTheBox) {
  Painter p = grid.MakePainter(&renderer);
  BoxStyle palette = grid.theme.window;
  p.DrawBox({0, 0, 8, 4}, "", palette, BoxFocus::Inactive, DropShadow::None);
  p.DrawHorizontalRule(0, 2, 8, palette.frame, LineWeight::Single);
  ASSERT_EQ(grid.At(0, 2).codePoint, 0x251Cu);
  ASSERT_EQ(grid.At(0, 2).flags & CellFlag::BoxLeft, CellFlag::BoxLeft);
  // An edge cell whose shape does not exist draws nothing.
  p.PutCell(12, 5, 0x2500, {grid.theme.Palette(PaletteEntry::Line), palette.frame.background, false});
  grid.grid.CellAt(12, 5)->flags |= CellFlag::BoxTop;
  grid.grid.CellAt(12, 5)->shapeIndex = 7;
  p.Render();
  // The box marks are for one paint only.
  EXPECT_EQ(grid.At(0, 2).flags & CellFlag::BoxBits, 0);
  const auto lines = Rects(PackColor(grid.theme.Palette(PaletteEntry::Line)));
  // Row 2 spans 40..59: cy 9. The panel is inset 2 pixels: the left stub
  // starts at 3, the right one ends at 70 - 63 - 1 = 6 of its cell.
  ASSERT_EQ(lines.size(), 2u + 6u * 2u);
  ExpectBox(lines.front(), {3, 49, 6, 1});
  ExpectBox(lines.back(), {63, 49, 6, 1});
  for (const Primitive& line : lines) EXPECT_EQ(line.y, 49.0f);
  // The same box drawn afresh for each rule below.
  auto redrawBox = [&] {
    recorder.ClearForReuse();
    grid.grid.Clear();
    p.DrawBox({0, 0, 8, 4}, "", palette, BoxFocus::Inactive, DropShadow::None);
  };

  // A vertical rule down the same box: rows 1 and 2 are plain lines, the top
  // cell draws nothing, the bottom one ends a pixel inside the panel, whose
  // bottom is at 79 - 2.
  redrawBox();
  p.DrawVerticalRule(4, 0, 4, palette.frame, LineWeight::Single);
  ASSERT_EQ(grid.At(4, 3).codePoint, 0x2534u);
  p.Render();
  const auto down = Rects(PackColor(grid.theme.Palette(PaletteEntry::Line)));
  ASSERT_EQ(down.size(), 5u);
  ExpectBox(down.back(), {40, 59, 1, 17});

  // A double rule: the left stub is two pixels thick.
  redrawBox();
  p.DrawHorizontalRule(0, 2, 8, palette.frame, LineWeight::Double);
  p.Render();
  const auto rects = OfKind(Kind::Rect);
  const auto stub =
      std::find_if(rects.begin(), rects.end(), [](const Primitive& q) { return q.x == 3.0f && q.y == 49.0f; });
  ASSERT_NE(stub, rects.end());
  ExpectBox(*stub, {3, 49, 6, 2});

  // A rule that runs on past the right edge: the edge cell still draws only
  // the stub that ends a pixel inside the panel.
  redrawBox();
  p.DrawHorizontalRule(0, 2, 12, palette.frame, LineWeight::Single);
  ASSERT_EQ(grid.At(7, 2).codePoint, 0x253Cu);
  p.Render();
  const auto across = Rects(PackColor(grid.theme.Palette(PaletteEntry::Line)));
  const auto edge = std::find_if(across.begin(), across.end(), [](const Primitive& q) { return q.x == 63.0f; });
  ASSERT_NE(edge, across.end());
  ExpectBox(*edge, {63, 49, 6, 1});
  for (const Primitive& line : across) EXPECT_GE(line.x, 3.0f);

  // A cell marked as both a left and a right edge, with no arm to the right:
  // it still draws the stub from the left to a pixel inside its panel.
  redrawBox();
  p.DrawHorizontalRule(0, 2, 8, palette.frame, LineWeight::Single);
  ASSERT_EQ(grid.At(7, 2).codePoint, 0x2524u);
  grid.grid.CellAt(7, 2)->flags |= CellFlag::BoxLeft;
  p.Render();
  const auto shared = Rects(PackColor(grid.theme.Palette(PaletteEntry::Line)));
  const auto inside = std::find_if(shared.begin(), shared.end(), [](const Primitive& q) { return q.x == 63.0f; });
  ASSERT_NE(inside, shared.end());
  ExpectBox(*inside, {63, 49, 6, 1});
}

TEST_F(ModernRaster, ShadesAreFlatTintsAndMarksAreSnappedShapes) {
  UsePixels(7);
  const float u = Unit();
  Painter p = grid.MakePainter(&renderer);
  p.PutCell(0, 0, 0x2592, Style(kWhite, kBlack));
  p.PutCell(2, 0, 0x2022, Style(kRed, kBlack));
  p.PutCell(4, 0, 0x25BA, Style(kRed, kBlack));
  p.PutCell(6, 0, 0x2588, Style(kGreen, kBlack));
  p.PutCell(8, 0, 0x25A0, Style(kWhite, kBlack));
  p.PutCell(10, 0, 0x221A, Style(kBlue, kBlack));
  p.PutCell(12, 0, 0x2591, Style(kWhite, kBlack));
  p.PutCell(14, 0, 0x2593, Style(kWhite, kBlack));
  // The triangles by code point: direction (up, down, left, right) and size.
  struct Triangle {
    std::uint32_t codePoint;
    int direction;
    bool small;
  };
  const Triangle triangles[] = {{0x25B2, 0, false}, {0x25B4, 0, true}, {0x25BC, 1, false}, {0x25BE, 1, true},
                                {0x25C4, 2, false}, {0x25C2, 2, true}, {0x25BA, 3, false}, {0x25B8, 3, true}};
  for (std::int32_t i = 0; i < 8; ++i) p.PutCell(i, 1, triangles[i].codePoint, Style(kRed, kBlack));
  p.Render();
  const auto tint = Rects(0xFF737373);
  ASSERT_EQ(tint.size(), 1u);
  ExpectBox(tint[0], {0, 0, 9, 15 * u});
  // Light and dark: a quarter and 0.7 of the way to the foreground.
  std::vector<float> tints;  // blue channels of the tints in columns 12 and 14
  for (const Primitive& q : OfKind(Kind::Rect)) {
    if ((q.x == 108 || q.x == 126) && q.color != kBlack) tints.push_back(static_cast<float>(q.color & 0xFF));
  }
  ASSERT_EQ(tints.size(), 2u);
  EXPECT_NEAR(tints[0], 0.25f * 255, 1.0f);
  EXPECT_NEAR(tints[1], 0.7f * 255, 1.0f);
  // The bullet: side round(2.24) = 2 pixels, on whole pixels around the
  // cell's centre (3.5 pixels across, 7.5 down).
  std::vector<Primitive> discs;  // the tick's round joins are circles too
  for (const Primitive& q : OfKind(Kind::Circle)) {
    if (q.color == kRed) discs.push_back(q);
  }
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_NEAR(discs[0].w, 2 * u, 1e-4);
  EXPECT_NEAR(discs[0].h, 2 * u, 1e-4);
  for (const float origin : {discs[0].x, discs[0].y}) {
    EXPECT_NEAR(origin / u, std::round(origin / u), 1e-3);
  }
  EXPECT_GE(discs[0].x, 18 + 2 * u - 1e-4f);
  EXPECT_LE(discs[0].x, 18 + 3 * u + 1e-4f);
  EXPECT_GE(discs[0].y, 6 * u - 1e-4f);
  EXPECT_LE(discs[0].y, 7 * u + 1e-4f);
  EXPECT_EQ(discs[0].color, kRed);
  // The triangle is a filled polygon; the full block fills the row's pixels.
  ASSERT_EQ(recorder.Triangles().size(), 9u);
  const auto& tri = recorder.Triangles()[0];
  EXPECT_NEAR(tri.p1y - tri.p0y, 5 * u, 1e-4);  // side round(4.9) = 5 pixels
  EXPECT_NEAR(tri.p2x - tri.p0x, 3 * u, 1e-4);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const auto& t = recorder.Triangles()[1 + i];
    const bool upOrDown = t.p0y == t.p1y;
    EXPECT_EQ(upOrDown ? (t.p2y < t.p0y ? 0 : 1) : (t.p2x < t.p0x ? 2 : 3), triangles[i].direction);
    const float side = (upOrDown ? t.p1x - t.p0x : t.p1y - t.p0y) / u;
    // Small: 0.5 x 9 / u = 3.5 pixels, snapped either way; large: 5.
    EXPECT_NEAR(side, triangles[i].small ? 3.5f : 5.0f, triangles[i].small ? 0.501f : 1e-3f);
  }
  // The square: side round(3.92) = 4 pixels, corners of 1.5 pixels.
  std::vector<Primitive> squares;
  for (const Primitive& q : OfKind(Kind::RoundedRect)) {
    if (q.color == kWhite) squares.push_back(q);
  }
  ASSERT_EQ(squares.size(), 1u);
  EXPECT_NEAR(squares[0].w, 4 * u, 1e-4);
  EXPECT_NEAR(squares[0].param, 1.5f * u, 1e-4);
  const auto block = Rects(kGreen);
  ASSERT_EQ(block.size(), 1u);
  ExpectBox(block[0], {54, 0, 9, 15 * u});
  // The check mark: side round(6.3) = 6 pixels, drawn 1.6 pixels wide.
  const auto tick = OfKind(Kind::Line);
  ASSERT_EQ(tick.size(), 2u);
  EXPECT_NEAR(tick[0].w - tick[0].x, 0.21f * 6 * u, 1e-3);
  EXPECT_NEAR(tick[0].param, 1.6f * u, 1e-4);
  EXPECT_EQ(tick[0].color, kBlue);
  EXPECT_TRUE(OfKind(Kind::Text).empty());
}

TEST_F(ModernRaster, BarTextIsBoldAndPhrasesAreUnderlined) {
  Painter p = grid.MakePainter(&renderer);
  p.PutText(0, 0, "ab", Style(kWhite, kBlue));
  p.MarkBarCells({0, 0, 1, 1});
  p.PutText(0, 1, "AB C ", Style(kWhite, kBlue, true));
  p.PutCell(8, 1, U' ', Style(kWhite, kBlue, true));
  p.Render();
  EXPECT_NE(grid.At(0, 1).flags & CellFlag::Strong, 0);  // kept for the next paint
  const auto texts = OfKind(Kind::Text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, L"a");
  EXPECT_EQ(texts[0].textFlags & 0x7F, vx::ui::kTextRunBold | (1 << 5));
  EXPECT_EQ(texts[1].text, L"b");
  EXPECT_EQ(texts[1].textFlags & 0x7F, 1 << 5);
  EXPECT_EQ(texts[0].font, 2);
  EXPECT_EQ(texts[0].size, 15.0f);
  ExpectBox(texts[0], {0, 0, 9, 20});
  EXPECT_EQ(texts[2].text, L"AB C");
  // Bars three pixels above the row's bottom (20 - 3), under A, B, the inner
  // blank and C; not the trailing blank nor the lone one.
  const auto bars = Rects(kWhite);
  ASSERT_EQ(bars.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) ExpectBox(bars[i], {9.0f * static_cast<float>(i), 37, 9, 1});

  // Fourteen-pixel cells still take one-pixel bars (p / 9), on a 31-pixel row.
  recorder.ClearForReuse();
  grid.grid.Clear();
  UsePixels(14);
  const float u = Unit();
  grid.MakePainter(&renderer).PutCell(0, 0, U'A', Style(kWhite, kBlue, true));
  // Row 2 runs from pixel 62 to 92: 30 pixels, however the division of its
  // height by the pixel unit falls.
  grid.MakePainter(&renderer).PutCell(0, 2, U'A', Style(kWhite, kBlue, true));
  grid.MakePainter(&renderer).Render();
  const auto thin = Rects(kWhite);
  ASSERT_EQ(thin.size(), 2u);
  EXPECT_NEAR(thin[0].y, 28 * u, 1e-4);
  EXPECT_NEAR(thin[0].h, u, 1e-4);
  EXPECT_NEAR(thin[1].y, (62 + 27) * u, 1e-4);
}

TEST_F(ModernRaster, ShapesDrawByKind) {
  grid.theme.modernPalette[static_cast<std::size_t>(PaletteEntry::Scrim)] = UnpackColor(0x80000000);
  Painter p = grid.MakePainter(&renderer);
  PanelShape box;
  box.kind = PanelShapeKind::Box;
  box.x = 10;
  box.y = 20;
  box.width = 100;
  box.height = 60;
  box.fill = UnpackColor(kBlue);
  box.headerFill = UnpackColor(kRed);
  box.headerHeight = 18;
  box.border = UnpackColor(kWhite);
  box.radius = 3;
  box.shadow = true;
  p.DrawShape(box);
  PanelShape ring;
  ring.kind = PanelShapeKind::Ring;
  ring.x = 0;
  ring.y = 0;
  ring.width = 12;
  ring.height = 12;
  ring.border = UnpackColor(kGreen);
  ring.weight = 2;
  p.DrawShape(ring);
  PanelShape cross = ring;
  cross.kind = PanelShapeKind::Cross;
  cross.markColor = UnpackColor(kRed);
  p.DrawShape(cross);
  PanelShape arrow = ring;
  arrow.kind = PanelShapeKind::Arrow;
  arrow.width = 10;
  arrow.height = 20;
  arrow.fill = UnpackColor(kRed);
  for (const std::uint8_t direction : {0, 1, 2, 3}) {  // up, down, left, right
    arrow.direction = direction;
    p.DrawShape(arrow);
  }
  PanelShape tick = ring;
  tick.kind = PanelShapeKind::Tick;
  tick.width = 100;
  tick.height = 100;
  tick.markColor = UnpackColor(kRed);
  p.DrawShape(tick);
  // A box without border, shadow or strip, and an unfilled panel's outline.
  PanelShape bare = box;
  bare.border = UnpackColor(0x00FFFFFF);
  bare.shadow = false;
  bare.headerHeight = 0;
  p.DrawShape(bare);
  PanelShape outline = ring;
  outline.kind = PanelShapeKind::Panel;
  outline.width = 40;
  outline.height = 20;
  outline.fill = UnpackColor(0x00FFFFFF);
  p.DrawShape(outline);
  ASSERT_EQ(recorder.Triangles().size(), 4u);
  const std::array<float, 6> arrows[] = {
      {0, 16, 10, 16, 5, 4}, {0, 4, 10, 4, 5, 16}, {8, 0, 8, 20, 2, 10}, {2, 0, 2, 20, 8, 10}};
  for (std::size_t d = 0; d < 4; ++d) {
    const auto& tri = recorder.Triangles()[d];
    EXPECT_EQ((std::array<float, 6>{tri.p0x, tri.p0y, tri.p1x, tri.p1y, tri.p2x, tri.p2y}), arrows[d]) << d;
  }
  const auto prims = Primitives();
  ASSERT_GE(prims.size(), 8u);
  EXPECT_EQ(prims[0].kind, Kind::Shadow);
  ExpectBox(prims[0], {10, 23, 100, 60});  // moved down 3 pixels
  EXPECT_EQ(prims[0].color, 0x80000000u);
  EXPECT_EQ(prims[1].color, kBlue);
  EXPECT_EQ(prims[2].color, kRed);  // the title strip, clipped to its height
  const auto& strip = recorder.Records()[2];
  EXPECT_NEAR(recorder.ClipRects().at(strip.clip_id).y, 20, 1e-4);
  EXPECT_NEAR(recorder.ClipRects().at(strip.clip_id).height, 18, 1e-4);
  EXPECT_EQ(prims[3].kind, Kind::Rect);
  ExpectBox(prims[3], {11, 37, 98, 1});
  EXPECT_EQ(prims[3].color, PackColor(grid.theme.Palette(PaletteEntry::LineFaint)));
  EXPECT_EQ(prims[4].kind, Kind::RoundedRect);
  EXPECT_NE(prims[4].flags & vx::ui::render::kRecordStroke, 0);
  ExpectBox(prims[4], {10.5f, 20.5f, 99, 59});
  EXPECT_EQ(prims[5].kind, Kind::Circle);
  EXPECT_NE(prims[5].flags & vx::ui::render::kRecordStroke, 0);
  ExpectBox(prims[5], {1, 1, 10, 10});  // radius 6 less half the weight
  EXPECT_EQ(prims[5].param, 2.0f);
  EXPECT_EQ(prims[6].kind, Kind::Line);
  ExpectBox(prims[6], {0, 0, 12, 12});
  EXPECT_EQ(prims[6].param, 2.0f);
  ExpectBox(prims[7], {12, 0, 0, 12});
  EXPECT_EQ(prims[7].param, 2.0f);
  // The tick: a polyline through its three points.
  std::vector<Primitive> tickLines;
  for (std::size_t i = 8; i < prims.size(); ++i) {
    if (prims[i].kind == Kind::Line) tickLines.push_back(prims[i]);
  }
  ASSERT_EQ(tickLines.size(), 2u);
  ExpectBox(tickLines[0], {22, 52, 43, 72});  // x0, y0, x1, y1
  ExpectBox(tickLines[1], {43, 72, 79, 30});
  EXPECT_EQ(tickLines[0].color, kRed);
  const Primitive& bareFill = prims[prims.size() - 2];
  EXPECT_EQ(bareFill.color, kBlue);
  EXPECT_EQ(bareFill.flags & vx::ui::render::kRecordStroke, 0);
  const Primitive& stroke = prims.back();
  EXPECT_EQ(stroke.kind, Kind::RoundedRect);
  EXPECT_EQ(stroke.color, kGreen);
  ExpectBox(stroke, {1, 1, 38, 18});  // inset by half the weight of 2
  EXPECT_EQ(recorder.Records().back().aux, vx::ui::render::PrimitiveRecorder::ToFixed8(2)) << "and as wide";
}

}  // namespace
}  // namespace Vesk
