// Box-character joins, frames, rules and boxes: the characters lines leave
// where they meet, the classic drop shadow and the modern box panel.
#include <gtest/gtest.h>

#include <string>

#include "game/textmode/glyphs.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "tests/game/textmode/grid_fixture.h"

namespace Vesk {
namespace {

using testing::GridFixture;

const CellStyle kLine{ColorFromRgb(0xAAAAAA), ColorFromRgb(0x000080), false};

std::uint32_t Packed(std::uint8_t up, std::uint8_t down, std::uint8_t left, std::uint8_t right) {
  return PackArms({up, down, left, right});
}

TEST(FramesTest, ArmsToCharNormalisesWhatTheTableLacks) {
  struct Case {
    std::uint32_t arms;
    std::uint32_t codePoint;
  };
  const Case cases[] = {
      {Packed(0, 0, 2, 0), 0x2550}, {Packed(1, 2, 0, 0), 0x2551}, {Packed(1, 1, 1, 1), 0x253C},
      {Packed(1, 2, 1, 0), 0x253C}, {Packed(0, 1, 0, 0), 0x2577}, {Packed(0, 0, 1, 2), 0x2550},
      {Packed(0, 2, 0, 2), 0x2554}, {Packed(0, 0, 0, 0), 0x253C},
  };
  for (const Case& c : cases) EXPECT_EQ(ArmsToChar(c.arms), c.codePoint) << std::hex << c.arms;
  EXPECT_EQ(CharForArms(Packed(1, 2, 1, 0)), 0u);
  EXPECT_EQ(CharForArms(Packed(2, 2, 0, 1)), 0x255Fu);
}

TEST(FramesTest, MergeGivesAskedDirectionsTheNewWeight) {
  struct Case {
    std::uint32_t old, asked, merged;
  };
  const Case cases[] = {
      {Packed(2, 2, 0, 0), Packed(0, 1, 0, 1), Packed(1, 1, 0, 1)},  // single corner on a double line
      {Packed(2, 2, 0, 0), Packed(0, 0, 1, 1), Packed(2, 2, 1, 1)},  // a rule keeps the other direction
      {Packed(1, 1, 0, 0), Packed(0, 2, 0, 0), Packed(2, 2, 0, 0)},  // raises the existing arm too
      {Packed(0, 0, 1, 1), Packed(0, 0, 0, 0), Packed(0, 0, 1, 1)},
      {Packed(0, 0, 1, 1), Packed(1, 2, 0, 0), Packed(2, 2, 1, 1)},  // the heavier of the two new arms
  };
  for (const Case& c : cases) EXPECT_EQ(MergeArms(c.old, c.asked), c.merged);
}

TEST(FramesTest, JoinsMergeWithPaintedBoxCharactersOnly) {
  GridFixture f(Look::Classic, 12, 6);
  Painter p = f.MakePainter();
  p.PutCell(2, 1, 0x2551, kLine);
  p.DrawFrame({2, 1, 4, 3}, kLine, LineWeight::Single);
  EXPECT_EQ(f.At(2, 1).codePoint, 0x251Cu);

  p.PutCell(8, 2, 0x2551, kLine);
  p.DrawHorizontalRule(7, 2, 3, kLine, LineWeight::Single);
  EXPECT_EQ(f.At(8, 2).codePoint, 0x256Bu);

  // A box character that was never painted this frame is overwritten.
  f.grid.CellAt(10, 4)->codePoint = 0x2551;
  p.PutBoxJoin(10, 4, {.left = 1, .right = 1}, kLine);
  EXPECT_EQ(f.At(10, 4).codePoint, 0x2500u);
  // So is a cell holding anything else.
  p.PutCell(11, 4, U'x', kLine);
  p.PutBoxJoin(11, 4, {.up = 2, .down = 2}, kLine);
  EXPECT_EQ(f.At(11, 4).codePoint, 0x2551u);
  // Outside the grid nothing is written.
  GridFixture g(Look::Classic, 4, 4);
  g.MakePainter().PutBoxJoin(4, 0, {.up = 2}, kLine);
  EXPECT_FALSE(g.grid.dirty);
}

TEST(FramesTest, RuleAcrossABoxEndsInTJunctions) {
  struct Case {
    LineWeight weight;
    std::string row;
  };
  const Case cases[] = {
      {LineWeight::Single, "\u251C\u2500\u2500\u2500\u2500\u2524"},
      {LineWeight::Double, "\u2560\u2550\u2550\u2550\u2550\u2563"},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Classic, 10, 8);
    Painter p = f.MakePainter();
    p.DrawFrame({1, 1, 6, 5}, kLine, c.weight);
    p.DrawHorizontalRule(1, 3, 6, kLine, c.weight);
    EXPECT_EQ(f.Text(1, 3, 6), c.row);
  }
  // A vertical rule from top to bottom edge, crossing a horizontal rule.
  GridFixture f(Look::Classic, 10, 8);
  Painter p = f.MakePainter();
  p.DrawFrame({1, 1, 6, 5}, kLine, LineWeight::Single);
  p.DrawHorizontalRule(1, 3, 6, kLine, LineWeight::Single);
  p.DrawVerticalRule(4, 1, 5, kLine, LineWeight::Single);
  EXPECT_EQ(f.Text(4, 1, 1) + f.Text(4, 2, 1) + f.Text(4, 3, 1) + f.Text(4, 5, 1),
            "\u252C\u2502\u253C\u2534");
  // A rule in empty cells just ends; one of length 1 on a vertical line asks
  // for nothing.
  GridFixture g(Look::Classic, 10, 3);
  Painter q = g.MakePainter();
  q.DrawHorizontalRule(2, 0, 3, kLine, LineWeight::Single);
  EXPECT_EQ(g.Text(1, 0, 5), " \u2500\u2500\u2500 ");
  q.PutCell(5, 1, 0x2502, kLine);
  q.DrawHorizontalRule(5, 1, 1, kLine, LineWeight::Single);
  EXPECT_EQ(g.At(5, 1).codePoint, 0x2502u);
  q.DrawHorizontalRule(0, 2, 0, kLine, LineWeight::Single);
  EXPECT_EQ(g.At(0, 2).flags, 0);
  // Only a line of the crossing direction stops a rule: a rule that starts on
  // a right half line runs through it, one that starts on a down half line
  // turns there.
  GridFixture h(Look::Classic, 10, 6);
  Painter r = h.MakePainter();
  r.PutCell(1, 0, 0x2576, kLine);
  r.DrawHorizontalRule(1, 0, 3, kLine, LineWeight::Single);
  EXPECT_EQ(h.At(1, 0).codePoint, 0x2500u);
  r.PutCell(1, 1, 0x2577, kLine);
  r.DrawHorizontalRule(1, 1, 3, kLine, LineWeight::Single);
  EXPECT_EQ(h.At(1, 1).codePoint, 0x250Cu);
  r.PutCell(6, 2, 0x2577, kLine);
  r.DrawVerticalRule(6, 2, 3, kLine, LineWeight::Single);
  EXPECT_EQ(h.At(6, 2).codePoint, 0x2502u);
  r.PutCell(7, 2, 0x2576, kLine);
  r.DrawVerticalRule(7, 2, 3, kLine, LineWeight::Single);
  EXPECT_EQ(h.At(7, 2).codePoint, 0x250Cu);
}

TEST(FramesTest, FrameNeedsTwoByTwo) {
  GridFixture f(Look::Classic, 8, 8);
  Painter p = f.MakePainter();
  p.DrawFrame({1, 1, 1, 5}, kLine, LineWeight::Single);
  p.DrawFrame({1, 1, 5, 1}, kLine, LineWeight::Single);
  EXPECT_FALSE(f.grid.dirty);
  p.DrawFrame({1, 1, 2, 2}, kLine, LineWeight::Double);
  EXPECT_EQ(f.Text(1, 1, 2) + f.Text(1, 2, 2), "\u2554\u2557\u255A\u255D");
  EXPECT_EQ(f.At(3, 1).flags, 0);
}

TEST(FramesTest, ClassicBoxTitleFrameAndShadow) {
  GridFixture f(Look::Classic, 40, 16);
  Theme& t = f.theme;
  t.shadow = {ColorFromRgb(0x111111), ColorFromRgb(0x222222), false};
  BoxStyle palette;
  palette.body = {ColorFromRgb(0xEEEEEE), ColorFromRgb(0x0000AA), false};
  palette.frame = {ColorFromRgb(0xFFFFFF), ColorFromRgb(0x0000AA), false};
  palette.frameInactive = {ColorFromRgb(0x888888), ColorFromRgb(0x0000AA), false};
  Painter p = f.MakePainter();
  // Something to show dimmed through the shadow, strong to see it lose that.
  p.FillRect({0, 0, 40, 16}, {ColorFromRgb(0x00FF00), ColorFromRgb(0x000000), true}, U'#');
  // A flag the shadow keeps.
  f.grid.CellAt(30, 6)->flags |= CellFlag::BarText;
  const CellRect inner = p.DrawBox({10, 5, 20, 8}, "Settings", palette, BoxFocus::Active, DropShadow::Cast);
  EXPECT_EQ(inner.x, 11);
  EXPECT_EQ(inner.y, 6);
  EXPECT_EQ(inner.width, 18);
  EXPECT_EQ(inner.height, 6);
  // (20 - 8 - 2) / 2 = 5: the blank before the title at column 15.
  EXPECT_EQ(f.Text(10, 5, 20), "\u2554\u2550\u2550\u2550\u2550 Settings \u2550\u2550\u2550\u2550\u2557");
  EXPECT_EQ(f.At(16, 5).foreground, PackColor(palette.frame.foreground));
  EXPECT_EQ(f.Text(10, 12, 2), "\u255A\u2550");
  EXPECT_EQ(f.At(15, 8).codePoint, U' ');
  EXPECT_EQ(f.At(15, 8).background, PackColor(palette.body.background));
  EXPECT_NE(f.At(30, 6).flags & CellFlag::BarText, 0);
  for (std::int32_t row = 0; row < 16; ++row) {
    for (std::int32_t column = 0; column < 40; ++column) {
      const bool right = (column == 30 || column == 31) && row >= 6 && row <= 13;
      const bool bottom = row == 13 && column >= 12 && column <= 29;
      const Cell& cell = f.At(column, row);
      SCOPED_TRACE(::testing::Message() << column << "," << row);
      if (right || bottom) {
        EXPECT_EQ(cell.foreground, PackColor(t.shadow.foreground));
        EXPECT_EQ(cell.background, PackColor(t.shadow.background));
        EXPECT_EQ(cell.codePoint, U'#');
        EXPECT_EQ(cell.flags & CellFlag::Strong, 0);
        EXPECT_NE(cell.flags & CellFlag::Touched, 0);
      } else if (cell.codePoint == U'#') {
        EXPECT_EQ(cell.background, 0xFF000000u);
      }
    }
  }

  // Inactive: a single frame; a long title is cut to width - 6; no title at 4.
  GridFixture g(Look::Classic, 20, 6);
  Painter q = g.MakePainter();
  q.DrawBox({0, 0, 10, 3}, "Profile", palette, BoxFocus::Inactive, DropShadow::None);
  EXPECT_EQ(g.Text(0, 0, 10), "\u250C\u2500 Prof \u2500\u2510");
  EXPECT_EQ(g.At(0, 0).foreground, PackColor(palette.frameInactive.foreground));
  EXPECT_EQ(g.At(10, 1).flags, 0);
  q.DrawBox({12, 0, 4, 3}, "Profile", palette, BoxFocus::Inactive, DropShadow::None);
  EXPECT_EQ(g.Text(12, 0, 4), "\u250C\u2500\u2500\u2510");
  // An odd surplus leaves the extra frame cell on the right; the classic
  // look keeps capitals.
  q.DrawBox({0, 3, 10, 3}, "RUN", palette, BoxFocus::Inactive, DropShadow::None);
  EXPECT_EQ(g.Text(0, 3, 10), "\u250C\u2500 RUN \u2500\u2500\u2510");
}

TEST(FramesTest, DialogBoxUsesTheDialogPaletteWithAShadow) {
  GridFixture f(Look::Classic, 20, 8);
  f.theme.dialog.frame = {ColorFromRgb(0x123456), ColorFromRgb(0x654321), false};
  f.MakePainter().DrawDialogBox({1, 1, 8, 4}, "");
  EXPECT_EQ(f.At(1, 1).codePoint, 0x2554u);
  EXPECT_EQ(f.At(1, 1).foreground, PackColor(f.theme.dialog.frame.foreground));
  EXPECT_EQ(f.At(9, 2).background, PackColor(f.theme.shadow.background));
  // On fresh cells the shadow marks what it darkens and makes the grid dirty.
  GridFixture c(Look::Classic, 20, 8);
  c.MakePainter().DrawShadow({1, 1, 8, 4});
  EXPECT_TRUE(c.grid.dirty);
  EXPECT_NE(c.At(9, 2).flags & CellFlag::Touched, 0);
  // The modern look has no shadow cells.
  GridFixture m(Look::Modern, 20, 8);
  m.MakePainter().DrawShadow({1, 1, 8, 4});
  EXPECT_FALSE(m.grid.dirty);
}

TEST(FramesTest, ModernBoxPanelEdgeMarksAndTitleCasing) {
  struct Case {
    std::string title;
    std::string shown;
  };
  const Case cases[] = {
      {"TICKET", "Ticket"}, {"RAM", "RAM"}, {"RAM USAGE", "RAM Usage"}, {"Net LOAD", "Net LOAD"}, {"CPU1FLAGS", "CPU1Flags"},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Modern, 30, 8);
    Painter p = f.MakePainter();
    p.FillRect({0, 0, 30, 8}, {ColorFromRgb(0xFFFFFF), ColorFromRgb(0x0000FF), false}, U' ');
    BoxStyle palette = f.theme.window;
    p.DrawBox({2, 1, 20, 5}, c.title, palette, BoxFocus::Active, DropShadow::Cast);
    const auto length = static_cast<std::int32_t>(c.shown.size());
    const std::int32_t x0 = 2 + (20 - length - 2) / 2;
    EXPECT_EQ(f.Text(x0 + 1, 1, length), c.shown);
    // Title letters are bar text, the blanks beside them are not.
    EXPECT_NE(f.At(x0 + 1, 1).flags & CellFlag::BarText, 0);
    EXPECT_EQ(f.At(x0, 1).flags & CellFlag::BarText, 0);
    ASSERT_EQ(f.grid.shapes.size(), 1u);
    const PanelShape& s = f.grid.shapes[0];
    EXPECT_EQ(s.kind, PanelShapeKind::Box);
    // unit = max(1, round(9 / 6)) = 2 pixels; rows 1 to 5 span 20..119.
    EXPECT_FLOAT_EQ(s.x, 20.0f);
    EXPECT_FLOAT_EQ(s.y, 22.0f);
    EXPECT_FLOAT_EQ(s.width, 176.0f);
    EXPECT_FLOAT_EQ(s.height, 95.0f);
    EXPECT_FLOAT_EQ(s.headerHeight, 40.0f - 22.0f);
    EXPECT_EQ(PackColor(s.under), 0xFF0000FFu);
    EXPECT_EQ(PackColor(s.fill), PackColor(palette.body.background));
    EXPECT_EQ(PackColor(s.border), PackColor(f.theme.Palette(PaletteEntry::LineStrong)));
    EXPECT_EQ(PackColor(s.headerFill),
              PackColor(MixColor(palette.body.background, f.theme.Palette(PaletteEntry::TextBright), 0.06f)));
    EXPECT_TRUE(s.shadow);
    EXPECT_EQ(s.radius, 3.0f);
    EXPECT_EQ(s.weight, 1.0f);
    // Edge marks name the box; the frame is single and coloured from the theme.
    EXPECT_EQ(f.At(2, 1).flags & CellFlag::BoxBits, CellFlag::BoxLeft | CellFlag::BoxTop);
    EXPECT_EQ(f.At(21, 5).flags & CellFlag::BoxBits, CellFlag::BoxRight | CellFlag::BoxBottom);
    EXPECT_EQ(f.At(10, 5).flags & CellFlag::BoxBits, CellFlag::BoxBottom);
    EXPECT_EQ(f.At(10, 3).flags & CellFlag::BoxBits, 0);
    EXPECT_EQ(f.At(21, 5).shapeIndex, 0);
    EXPECT_EQ(f.At(2, 1).codePoint, 0x250Cu);
    EXPECT_EQ(f.At(2, 2).foreground, PackColor(f.theme.Palette(PaletteEntry::Line)));
  }
  // Over fresh cells the panel records the screen's background; inactive, the
  // strip is the body colour and the border Line.
  GridFixture g(Look::Modern, 30, 8);
  g.MakePainter().DrawBox({2, 1, 20, 5}, "Log", g.theme.window, BoxFocus::Inactive, DropShadow::None);
  const PanelShape& s = g.grid.shapes[0];
  EXPECT_EQ(PackColor(s.under), PackColor(g.theme.screen.background));
  EXPECT_EQ(PackColor(s.headerFill), PackColor(s.fill));
  EXPECT_EQ(PackColor(s.border), PackColor(g.theme.Palette(PaletteEntry::Line)));
  EXPECT_FALSE(s.shadow);
  EXPECT_EQ(g.At(10, 1).flags & CellFlag::BarText, 0);
  // A box one row high has no panel; the panel's fill is the body's paper,
  // not the frame's.
  BoxStyle palette = g.theme.window;
  palette.frame.background = ColorFromRgb(0x123456);
  g.MakePainter().DrawBox({3, 6, 8, 2}, "", palette, BoxFocus::Active, DropShadow::None);
  ASSERT_EQ(g.grid.shapes.size(), 2u);
  EXPECT_EQ(PackColor(g.grid.shapes[1].fill), PackColor(palette.body.background));
  g.MakePainter().DrawBox({24, 0, 5, 1}, "", palette, BoxFocus::Active, DropShadow::None);
  EXPECT_EQ(g.grid.shapes.size(), 2u);
  // Cells two device pixels wide still inset the panel by one device pixel
  // (4.5 units at 9 units a cell).
  GridFixture n(Look::Modern, 30, 8);
  n.grid.cellPixelWidth = 2;
  n.MakePainter().DrawBox({2, 1, 20, 5}, "", palette, BoxFocus::Active, DropShadow::None);
  ASSERT_EQ(n.grid.shapes.size(), 1u);
  EXPECT_FLOAT_EQ(n.grid.shapes[0].x, 22.5f);
  EXPECT_FLOAT_EQ(n.grid.shapes[0].width, 171.0f);
  // A box whose corner lies off the grid is drawn over the screen's colour.
  n.MakePainter().DrawBox({-1, -1, 6, 4}, "", palette, BoxFocus::Active, DropShadow::None);
  ASSERT_EQ(n.grid.shapes.size(), 2u);
  EXPECT_EQ(PackColor(n.grid.shapes[1].under), PackColor(n.theme.screen.background));
}

TEST(FramesTest, ModernLinesTakeTheThemeColours) {
  GridFixture f(Look::Modern, 10, 4);
  Painter p = f.MakePainter();
  p.DrawHorizontalRule(0, 1, 4, kLine, LineWeight::Double);
  p.DrawHorizontalRule(0, 2, 4, kLine, LineWeight::Single);
  EXPECT_EQ(f.At(1, 1).foreground, PackColor(f.theme.Palette(PaletteEntry::LineStrong)));
  EXPECT_EQ(f.At(1, 2).foreground, PackColor(f.theme.Palette(PaletteEntry::Line)));
  EXPECT_EQ(f.At(1, 2).background, PackColor(kLine.background));
  EXPECT_EQ(f.At(1, 1).codePoint, 0x2550u);
  // The colour follows the arms asked for, not the merged ones; strong styles
  // are not kept.
  p.DrawVerticalRule(2, 0, 3, {kLine.foreground, kLine.background, true}, LineWeight::Single);
  EXPECT_EQ(f.At(2, 1).codePoint, 0x256Au);
  EXPECT_EQ(f.At(2, 1).foreground, PackColor(f.theme.Palette(PaletteEntry::Line)));
  EXPECT_EQ(f.At(2, 1).flags & CellFlag::Strong, 0);
  p.PutBoxJoin(6, 3, {.right = 2}, kLine);
  EXPECT_EQ(f.At(6, 3).foreground, PackColor(f.theme.Palette(PaletteEntry::LineStrong)));
}

}  // namespace
}  // namespace Vesk
