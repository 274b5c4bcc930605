// The cell grid and painter: the flag and layer-stamp rules of cell writes in
// both looks, rectangles, panels, the caret blink and the grid's geometry.
#include <gtest/gtest.h>

#include <vector>

#include "game/textmode/cell_grid.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"

namespace Vesk {
namespace {

// Two opaque backgrounds that differ, so a write can match or miss the colour a cell already has.
// In the modern look that match decides whether PutCell keeps OnPanelFill.
constexpr std::uint32_t kPaperPacked = 0xFF102030;
constexpr std::uint32_t kOtherPacked = 0xFF405060;

CellStyle StyleOn(std::uint32_t background, bool strong = false) {
  return {UnpackColor(0xFFFFFFFF), UnpackColor(background), strong};
}

// A 6 x 4 grid of blank cells in the given look, with its theme.
struct Fixture {
  // The modern row height of 19.8 is not a whole number of device pixels, so row tops must be
  // rounded; the classic look keeps the grid's default metrics.
  explicit Fixture(Look look) : theme(MakeLookTheme(Monitor::Vga, look)) {
    grid.look = look;
    grid.columns = 6;
    grid.rows = 4;
    if (look == Look::Modern) {
      grid.cellHeight = 19.8f;
      grid.rowPixelHeight = 19.8f;
    }
    grid.cells.assign(24, Cell{});
  }
  // No renderer is passed: cell writes, shapes and the caret can be checked on the grid without
  // drawing. The painter holds pointers into this fixture, so the fixture must outlive it. Motion
  // is on by default here, which matters to the caret.
  Painter MakePainter(CellRect area = {0, 0, 6, 4}, double clock = 0.0, bool motion = true) {
    return Painter(nullptr, &fonts, &theme, nullptr, &grid, area, 1.0f, clock, motion, false);
  }
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
};

// Shows how PutCell merges a new style with the flags already on the cell. Classic drops box bits
// and OnPanelFill and leaves the stamp alone. Modern keeps box bits, keeps OnPanelFill while the
// background is unchanged, and drops BarText. A modern cell without box bits is stamped with the
// number of shapes; one with box bits keeps its old stamp. The expected 0x005 is Touched and
// Painted, and strong adds 0x002.
TEST(PainterTest, PutCellFlagsFollowLookBackgroundBoxBitsAndBarText) {
  struct Case {
    Look look;
    bool sameBackground;
    std::uint16_t boxBits;
    bool oldBarText;
    bool strong;
    std::uint16_t flags;
    std::uint16_t shapeIndex;
  };
  // The old cell carries OnPanelFill and the stamp 7; the grid holds 2 shapes.
  const Case cases[] = {
      {Look::Classic, true, CellFlag::BoxLeft, true, false, 0x005, 7},
      {Look::Classic, false, 0, false, true, 0x007, 7},
      {Look::Modern, true, 0, false, false, 0x105, 2},
      {Look::Modern, true, 0, true, false, 0x105, 2},
      {Look::Modern, false, 0, true, false, 0x005, 2},
      {Look::Modern, true, CellFlag::BoxTop, true, false, 0x145, 7},
      {Look::Modern, false, CellFlag::BoxRight | CellFlag::BoxBottom, false, true, 0x0A7, 7},
  };
  for (const Case& c : cases) {
    Fixture f(c.look);
    // Two shapes make a fresh stamp 2, which can't be confused with the old stamp 7.
    f.grid.shapes.resize(2);
    Cell& cell = *f.grid.CellAt(2, 1);
    cell.background = kPaperPacked;
    cell.flags = static_cast<std::uint16_t>(CellFlag::Touched | CellFlag::Painted | CellFlag::OnPanelFill | c.boxBits |
                                            (c.oldBarText ? CellFlag::BarText : 0));
    cell.shapeIndex = 7;
    Painter p = f.MakePainter();
    p.PutCell(2, 1, U'x', StyleOn(c.sameBackground ? kPaperPacked : kOtherPacked, c.strong));
    SCOPED_TRACE(::testing::Message() << "look " << int(c.look) << " same " << c.sameBackground << " box "
                                    << c.boxBits << " bar " << c.oldBarText);
    EXPECT_EQ(cell.flags, c.flags);
    EXPECT_EQ(cell.shapeIndex, c.shapeIndex);
    EXPECT_EQ(cell.codePoint, U'x');
    EXPECT_EQ(cell.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(cell.background, c.sameBackground ? kPaperPacked : kOtherPacked);
    EXPECT_TRUE(f.grid.dirty);
  }
}

// Each of the first four cases is one step past a different edge. The last is inside the 6 x 4
// bounds, but the cell vector is empty, so checking the column and row alone would not be enough
// to guard the access.
TEST(PainterTest, WritesOutsideTheGridChangeNothing) {
  struct Case {
    std::int32_t column;
    std::int32_t row;
    bool emptyCells;
  };
  const Case cases[] = {{-1, 0, false}, {6, 0, false}, {0, -1, false}, {0, 4, false}, {0, 0, true}};
  for (const Case& c : cases) {
    Fixture f(Look::Modern);
    if (c.emptyCells) f.grid.cells.clear();
    const std::vector<Cell> before = f.grid.cells;
    Painter p = f.MakePainter();
    p.PutCell(c.column, c.row, U'x', StyleOn(kPaperPacked));
    p.FillRect({c.column, c.row, 1, 1}, StyleOn(kPaperPacked), U'y');
    p.Restyle({c.column, c.row, 1, 1}, StyleOn(kPaperPacked));
    EXPECT_FALSE(f.grid.dirty) << c.column << "," << c.row;
    EXPECT_EQ(f.grid.cells.size(), before.size());
    // With the cells cleared this loop has nothing to visit; the unchanged size above is then the
    // check that no write grew the vector.
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(f.grid.cells[i].flags, 0);
  }
}

// Unlike PutCell, a fill drops OnPanelFill even when the background stays the same, and drops box
// bits too. With the box bit gone the cell takes a new stamp, here 3 for three shapes.
TEST(PainterTest, FillRectDropsBoxBitsAndWritesOnlyInsideCells) {
  Fixture f(Look::Modern);
  f.grid.shapes.resize(3);
  Cell& edge = *f.grid.CellAt(5, 3);
  edge.background = kPaperPacked;
  edge.flags = CellFlag::Painted | CellFlag::BoxLeft | CellFlag::OnPanelFill;
  edge.shapeIndex = 1;
  Painter p = f.MakePainter();
  // The rectangle spans columns 4 to 8 and rows 2 to 6, but the grid ends at column 5 and row 3,
  // so 2 x 2 = 4 cells are written.
  p.FillRect({4, 2, 5, 5}, StyleOn(kPaperPacked), U'#');
  EXPECT_EQ(edge.flags, 0x005);
  EXPECT_EQ(edge.shapeIndex, 3);
  int written = 0;
  for (const Cell& cell : f.grid.cells) written += cell.codePoint == U'#';
  EXPECT_EQ(written, 4);

  Fixture g(Look::Classic);
  Painter q = g.MakePainter();
  // A rectangle of width 0 covers no cell, so it must not mark the grid dirty either, whatever its
  // height.
  q.FillRect({1, 1, 0, 3}, StyleOn(kPaperPacked), U'#');
  EXPECT_FALSE(g.grid.dirty);
}

// Restyle changes colours and flags under the existing character. In the classic look the box bit
// goes and the strong style gives 0x007; in the modern look BoxLeft (0x010) stays on top of 0x005.
// BarText is dropped in both.
TEST(PainterTest, RestyleKeepsCodePointsInBothLooksAndBoxMarksInTheModernLook) {
  Fixture classic(Look::Classic);
  Cell& c = *classic.grid.CellAt(1, 1);
  c.codePoint = U'q';
  c.flags = CellFlag::BarText | CellFlag::BoxLeft;
  c.shapeIndex = 4;
  classic.MakePainter().Restyle({1, 1, 1, 1}, StyleOn(kOtherPacked, true));
  EXPECT_EQ(c.codePoint, U'q');
  EXPECT_EQ(c.flags, 0x007);
  EXPECT_EQ(c.background, kOtherPacked);
  EXPECT_EQ(c.shapeIndex, 4);
  EXPECT_TRUE(classic.grid.dirty);

  Fixture modern(Look::Modern);
  // With five shapes a fresh stamp would be 5. The cell still has 4 afterwards, so restyling a box
  // cell does not lift it above shapes added since it was stamped.
  modern.grid.shapes.resize(5);
  Cell& m = *modern.grid.CellAt(1, 1);
  m.codePoint = U'q';
  m.flags = CellFlag::BarText | CellFlag::BoxLeft;
  m.shapeIndex = 4;
  modern.MakePainter().Restyle({1, 1, 1, 1}, StyleOn(kOtherPacked));
  EXPECT_EQ(m.codePoint, U'q');
  EXPECT_EQ(m.flags, 0x015);
  EXPECT_EQ(m.shapeIndex, 4);
}

// The spare cells are halved rounding down: 20 - 11 leaves 9 columns, 4 on the left and 5 on the
// right. A size larger than the area is cut to the area, so 30 x 9 in 20 x 8 returns the area
// itself.
TEST(PainterTest, CenteredRectDropsTheOddCellToTheRightAndBottom) {
  struct Case {
    CellRect area;
    std::int32_t width;
    std::int32_t height;
    CellRect expected;
  };
  const Case cases[] = {
      {{0, 0, 20, 8}, 11, 5, {4, 1, 11, 5}},
      {{3, 2, 20, 8}, 30, 9, {3, 2, 20, 8}},
      {{0, 0, 7, 7}, 4, 4, {1, 1, 4, 4}},
  };
  Fixture f(Look::Classic);
  for (const Case& c : cases) {
    const CellRect r = f.MakePainter(c.area).CenteredRect(c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

// The caret shows for 0.267 seconds, hides for as long, and starts shown at clock 0. At 0.634 two
// intervals have passed, so it shows; at 0.834 three have, so it is hidden. Without motion it
// shows at either clock value tried.
TEST(PainterTest, CaretBlinksOnlyWithMotion) {
  struct Case {
    double clock;
    bool motion;
    bool visible;
  };
  const Case cases[] = {{0.1, true, true}, {0.3, true, false}, {0.1, false, true},
                        {0.3, false, true}, {0.634, true, true}, {0.534 + 0.3, true, false}};
  Fixture f(Look::Classic);
  for (const Case& c : cases) {
    EXPECT_EQ(f.MakePainter({0, 0, 6, 4}, c.clock, c.motion).CaretVisible(), c.visible) << c.clock;
  }
}

// The next edge is where the blink flips: just before it the caret shows
// as before, at it the other way.
TEST(PainterTest, TheNextCaretEdgeIsWhereTheBlinkFlips) {
  // The value 0.267 lies on an edge itself. The distance must still be positive there, so the
  // answer is the following edge and not the current one. From 0.3 the next edge is 0.534, which
  // is 0.234 away.
  const double clocks[] = {0.0, 0.1, 0.267, 0.3, 0.6, 5.0, 123.456};
  for (const double clock : clocks) {
    const double edge = NextCaretEdgeIn(clock);
    EXPECT_GT(edge, 0) << clock;
    EXPECT_LE(edge, 0.267 + 1e-9) << clock;
    // The probes stand slightly off the edge on both sides, because the sum of clock and distance
    // may round to either side of it.
    EXPECT_EQ(CaretVisibleAt(clock + edge - 1e-6, true), CaretVisibleAt(clock, true)) << clock;
    EXPECT_NE(CaretVisibleAt(clock + edge + 1e-4, true), CaretVisibleAt(clock, true)) << clock;
  }
}

// The modern look treats Shaded like Plain and writes blanks. The second clear shows that a plain
// clear also removes a shade left in the classic look.
TEST(PainterTest, ClearAreaShadesOnlyInTheClassicLook) {
  for (const Look look : {Look::Classic, Look::Modern}) {
    Fixture f(look);
    f.MakePainter().ClearArea({0, 0, 2, 1}, Shading::Shaded);
    const Cell& cell = *f.grid.CellAt(1, 0);
    EXPECT_EQ(cell.codePoint, look == Look::Classic ? U'\u2591' : U' ');
    EXPECT_EQ(cell.background, PackColor(f.theme.screen.background));
    f.MakePainter().ClearArea({0, 0, 2, 1}, Shading::Plain);
    EXPECT_EQ(cell.codePoint, U' ');
  }
}

TEST(PainterTest, MarkBarCellsActsOnlyInTheModernLookAndLeavesDirtyAlone) {
  for (const Look look : {Look::Classic, Look::Modern}) {
    Fixture f(look);
    // The rectangle runs past the right and bottom edges, so the corner cell is its one cell in
    // the grid. Its flags become BarText alone: a mark sets neither Touched nor the grid's dirty
    // flag, so it does not count as a write.
    f.MakePainter().MarkBarCells({5, 3, 4, 4});
    EXPECT_EQ(f.grid.CellAt(5, 3)->flags, look == Look::Modern ? CellFlag::BarText : 0);
    EXPECT_EQ(f.grid.CellAt(4, 3)->flags, 0);
    EXPECT_FALSE(f.grid.dirty);
  }
}

// A panel marks the cells under it whose background equals its fill, so that text written later
// with the same background keeps the mark. Here cell (2, 1) has another background and stays
// unmarked. The order matters: the fill comes before the shape, and the text after it.
TEST(PainterTest, PanelShapeInTheModernLookMarksCellsOnItsFillAndStampsLaterText) {
  Fixture f(Look::Modern);
  Painter p = f.MakePainter();
  p.FillRect({1, 1, 3, 1}, StyleOn(kPaperPacked), U' ');
  p.PutCell(2, 1, U' ', StyleOn(kOtherPacked));
  EXPECT_EQ(p.AddPanelShape({1, 1, 3, 1}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f), 0);
  ASSERT_EQ(f.grid.shapes.size(), 1u);
  // This reference is into the shapes vector, so it must not be used after a later AddPanelShape
  // has appended, which may move the elements.
  const PanelShape& s = f.grid.shapes[0];
  EXPECT_EQ(s.kind, PanelShapeKind::Panel);
  // One device pixel is 1 unit; the inset is roundf(9 / 5) = 2 pixels; row 1
  // starts at round(19.8) = 20 and row 2 at round(39.6) = 40.
  EXPECT_FLOAT_EQ(s.x, 9.0f);
  EXPECT_FLOAT_EQ(s.width, 27.0f);
  EXPECT_FLOAT_EQ(s.y, 22.0f);
  EXPECT_FLOAT_EQ(s.height, 16.0f);
  EXPECT_FLOAT_EQ(s.radius, 3.0f);
  EXPECT_FLOAT_EQ(s.weight, 1.0f);
  EXPECT_EQ(f.grid.CellAt(1, 1)->flags & CellFlag::OnPanelFill, CellFlag::OnPanelFill);
  EXPECT_EQ(f.grid.CellAt(2, 1)->flags & CellFlag::OnPanelFill, 0);
  // The background matches the panel, so the mark survives the write, and the stamp becomes 1, the
  // number of shapes added before the text.
  p.PutText(1, 1, "a", StyleOn(kPaperPacked));
  EXPECT_EQ(f.grid.CellAt(1, 1)->flags & CellFlag::OnPanelFill, CellFlag::OnPanelFill);
  EXPECT_EQ(f.grid.CellAt(1, 1)->shapeIndex, 1);
  // An empty panel is refused with -1 and adds no shape. A caller that uses the result as an index
  // has to check for this.
  EXPECT_EQ(p.AddPanelShape({1, 1, 0, 1}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f), -1);
  EXPECT_EQ(p.AddPanelShape({1, 1, 1, 0}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f), -1);
  EXPECT_EQ(f.grid.shapes.size(), 1u);
  // Seven-pixel cells: roundf(7 / 5) = 1 pixel of inset, 9 / 7 units.
  f.grid.cellPixelWidth = 7;
  p.AddPanelShape({1, 0, 3, 1}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f);
  ASSERT_EQ(f.grid.shapes.size(), 2u);
  EXPECT_FLOAT_EQ(f.grid.shapes[1].y - f.grid.RowTop(0), 9.0f / 7.0f);
  // Two-pixel cells: roundf(2 / 5) is 0, but the inset is at least a pixel.
  f.grid.cellPixelWidth = 2;
  p.AddPanelShape({1, 0, 3, 1}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f);
  ASSERT_EQ(f.grid.shapes.size(), 3u);
  EXPECT_FLOAT_EQ(f.grid.shapes[2].y - f.grid.RowTop(0), 4.5f);
  // A panel that runs past the grid's edge marks the cells it covers inside it.
  const std::int32_t last = f.grid.columns - 1;
  // The fill gives the corner cell the panel's own background; without that match the panel would
  // not mark it. The panel then covers columns 5 to 7 and rows -1 to 1, so it overruns the grid at
  // the top and the right.
  p.FillRect({last, 0, 1, 1}, StyleOn(kPaperPacked), U' ');
  p.AddPanelShape({last, -1, 3, 3}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f);
  EXPECT_EQ(f.grid.CellAt(last, 0)->flags & CellFlag::OnPanelFill, CellFlag::OnPanelFill);
}

TEST(PainterTest, PanelShapeInTheClassicLookAddsNothing) {
  Fixture f(Look::Classic);
  Painter p = f.MakePainter();
  p.FillRect({0, 0, 6, 4}, StyleOn(kPaperPacked), U' ');
  // The fill has made the grid dirty, so the flag is reset to let the later check speak for
  // AddPanelShape alone.
  f.grid.dirty = false;
  p.AddPanelShape({0, 0, 6, 4}, UnpackColor(kPaperPacked), UnpackColor(kOtherPacked), 3.0f);
  EXPECT_TRUE(f.grid.shapes.empty());
  EXPECT_FALSE(f.grid.dirty);
  for (const Cell& cell : f.grid.cells) EXPECT_EQ(cell.flags, 0x005);
}

// A stamp has 16 bits. If 70000 were allowed to wrap it would become 4464, placing the cell below
// most of the shapes that were added before it.
TEST(PainterTest, LayerStampSaturatesAt65535) {
  Fixture f(Look::Modern);
  f.grid.shapes.resize(70000);
  f.MakePainter().PutCell(0, 0, U'x', StyleOn(kPaperPacked));
  EXPECT_EQ(f.grid.CellAt(0, 0)->shapeIndex, 65535);
}

// The grid as the shell constructs it, before its first Fit.
TEST(CellGridTest, ANewGridIsTheFullClassicScreen) {
  const CellGrid grid;
  EXPECT_EQ(grid.columns, 160);
  EXPECT_EQ(grid.rows, 50);
  EXPECT_EQ(grid.fontPixelMultiple, 1);
  EXPECT_TRUE(grid.nineWide);
  EXPECT_TRUE(grid.nineWideFontAvailable);
  // The columns and rows are set although no cells exist yet, so code that walks a grid by its
  // size must also allow for an empty cell vector.
  EXPECT_TRUE(grid.cells.empty());
}

// Pixels left of or above the origin must give -1: (9 - 10) / 9 rounded toward zero would wrongly
// hit column 0. Column 160 is one past the last of a default grid, so callers have to check the
// result against the bounds themselves.
TEST(CellGridTest, PixelToCellFloorsWithoutClamping) {
  CellGrid grid;
  grid.originX = 10.0f;
  grid.originY = 5.0f;
  const struct {
    vx::Point point;
    CellPoint cell;
  } cases[] = {
      {{9.0f, 5.0f}, {-1, 0}}, {{10.0f, 5.0f}, {0, 0}}, {{19.0f, 23.0f}, {1, 1}},
      {{10.0f + 9.0f * 160, 4.9f}, {160, -1}},
  };
  for (const auto& c : cases) {
    const CellPoint cell = grid.PixelToCell(c.point);
    EXPECT_EQ(cell.column, c.cell.column);
    EXPECT_EQ(cell.row, c.cell.row);
  }
}

// Clear prepares the grid for the next frame: contents, shapes, hint and the dirty flag go, while
// the size and the cell metrics stay.
TEST(CellGridTest, ClearBlanksCellsAndKeepsMetrics) {
  Fixture f(Look::Modern);
  Painter p = f.MakePainter();
  // A shape alone makes the grid dirty; the hint replaces the one before.
  EXPECT_EQ(p.AddShape(PanelShape{}), 0);
  EXPECT_TRUE(f.grid.dirty);
  p.SetStatusHint("F2 Save");
  p.SetStatusHint("F1 Help");
  EXPECT_EQ(f.grid.statusHint, "F1 Help");
  p.PutCell(1, 1, U'x', StyleOn(kPaperPacked, true));
  f.grid.Clear();
  EXPECT_FALSE(f.grid.dirty);
  EXPECT_TRUE(f.grid.statusHint.empty());
  EXPECT_TRUE(f.grid.shapes.empty());
  EXPECT_EQ(f.grid.cells.size(), 24u);
  const Cell& cell = *f.grid.CellAt(1, 1);
  EXPECT_EQ(cell.codePoint, U' ');
  // Or-ing the fields gives 0 just when each of them is 0, so one comparison covers both colours,
  // the flags and the stamp.
  EXPECT_EQ(cell.foreground | cell.background | cell.flags | cell.shapeIndex, 0u);
  EXPECT_FLOAT_EQ(f.grid.cellHeight, 19.8f);
}

TEST(CellGridTest, CellRectsMapToGridUnitsInBothLooks) {
  Fixture classic(Look::Classic);
  const vx::Rect c = classic.grid.CellRectToPixels({2, 1, 3, 2});
  EXPECT_FLOAT_EQ(c.x, 18.0f);
  EXPECT_FLOAT_EQ(c.y, 18.0f);
  EXPECT_FLOAT_EQ(c.width, 27.0f);
  EXPECT_FLOAT_EQ(c.height, 36.0f);

  // Modern rows snap to whole device pixels: tops 20, 40, 59 at 9 pixels a cell.
  Fixture modern(Look::Modern);
  // The height is the distance between two rounded tops, 59 - 20 = 39, not 2 x 19.8. Neighbouring
  // rectangles therefore share an edge without a gap, although single rows are 20 or 19 pixels
  // high.
  const vx::Rect m = modern.grid.CellRectToPixels({0, 1, 1, 2});
  EXPECT_FLOAT_EQ(m.y, 20.0f);
  EXPECT_FLOAT_EQ(m.height, 39.0f);
  modern.grid.cellPixelWidth = 18;
  modern.grid.rowPixelHeight = 39.6f;
  // Rounding happens in device pixels before converting back: 3 x 39.6 = 118.8 becomes 119 pixels,
  // at 9 / 18 units each. Row -1 rounds -39.6 to -40 pixels, so rows above the grid follow the
  // same rule.
  EXPECT_FLOAT_EQ(modern.grid.RowTop(3), 59.5f);
  EXPECT_FLOAT_EQ(modern.grid.RowTop(-1), -20.0f);
}

TEST(CellGridTest, ACellRectangleHoldsItsLeftAndTopEdgesButNotItsRightOrBottom) {
  const CellRect rect{2, 3, 4, 1};
  struct Case {
    CellPoint cell;
    bool inside;
  };
  // The rectangle covers columns 2 to 5 of row 3. Width and height count cells, so 2 + 4 = 6 is
  // the first column outside.
  const Case cases[] = {{{2, 3}, true}, {{5, 3}, true}, {{1, 3}, false},
                        {{6, 3}, false}, {{5, 4}, false}, {{5, 2}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CellInRect(rect, c.cell), c.inside) << c.cell.column << "," << c.cell.row;
  }
}

TEST(CellGridTest, PackColorClampsAndRounds) {
  // The packed order is alpha, red, green, blue from the high byte down. Red 1.5 is cut to 0xFF,
  // green -0.2 to 0, and blue 0.5 x 255 = 127.5 rounds up to 0x80.
  EXPECT_EQ(PackColor({1.5f, -0.2f, 0.5f, 1.0f}), 0xFFFF0080u);
  EXPECT_EQ(PackColor(ColorFromBytes(0x12, 0x34, 0x56, 0x78)), 0x78123456u);
  // Unpacking and packing again must return the same value, since cells store packed colours while
  // styles hold floating-point ones.
  EXPECT_EQ(PackColor(UnpackColor(0x80A0B0C0u)), 0x80A0B0C0u);
}

}  // namespace
}  // namespace Vesk
