// The grid: track sizing (fixed, star, auto), placement with spans and
// spacings, unbounded measure, out-of-range and negative cells, and cells of
// freed children.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/panels/grid.h"

namespace vx::ui {
namespace {

struct Placed {
  Size size;        // the child's explicit size
  GridCell cell;
  Rect expected;    // arranged bounds
};

struct GridCase {
  const char* name;
  std::vector<GridLength> columns;
  std::vector<GridLength> rows;
  float column_spacing;
  float row_spacing;
  Rect content;
  std::vector<Placed> children;
};

class GridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridTest, Arrange) {
  const GridCase& c = GetParam();
  auto grid = std::make_shared<Grid>();
  if (!c.columns.empty()) grid->SetColumns(c.columns);
  if (!c.rows.empty()) grid->SetRows(c.rows);
  grid->column_spacing = c.column_spacing;
  grid->row_spacing = c.row_spacing;
  std::vector<std::shared_ptr<Element>> children;
  for (const Placed& p : c.children) {
    auto child = std::make_shared<Element>();
    child->SetExplicitSize(p.size.width, p.size.height);
    grid->AddChild(child);
    grid->SetCell(child.get(), p.cell);
    children.push_back(child);
  }
  grid->Measure({0, c.content.width, 0, c.content.height});
  grid->Arrange(c.content);
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    testing::ExpectRect(children[i]->Bounds(), c.children[i].expected);
    // Measured to its cell before it is placed.
    EXPECT_NEAR(children[i]->DesiredSize().width, c.children[i].expected.width, 1e-3);
    EXPECT_NEAR(children[i]->DesiredSize().height, c.children[i].expected.height, 1e-3);
  }
}

const GridLength kFixed100{kGridFixed, 100};
const GridLength kStar1{kGridStar, 1};
const GridLength kAuto{kGridAuto, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, GridTest,
    ::testing::Values(
        GridCase{"DefaultStretchesAndOverlaps", {}, {}, 0, 0, {5, 5, 200, 100},
                 {{{10, 10}, {}, {5, 5, 200, 100}}, {{20, 20}, {}, {5, 5, 200, 100}}}},
        GridCase{"FixedAndStars", {kFixed100, kStar1, {kGridStar, 3}}, {}, 10, 0, {0, 0, 520, 50},
                 {{{1, 1}, {0, 0, 1, 1}, {0, 0, 100, 50}},
                  {{1, 1}, {1, 0, 1, 1}, {110, 0, 100, 50}},
                  {{1, 1}, {2, 0, 1, 1}, {220, 0, 300, 50}},
                  {{1, 1}, {0, 0, 3, 1}, {0, 0, 520, 50}}}},
        // The spanning child counts fully in its first (Auto) column.
        GridCase{"AutoColumnTakesWidestChild", {kAuto, kStar1}, {kAuto, kAuto}, 0, 0, {0, 0, 300, 100},
                 {{{40, 10}, {0, 0, 1, 1}, {0, 0, 70, 10}},
                  {{70, 20}, {0, 1, 2, 1}, {0, 10, 300, 20}},
                  {{5, 5}, {1, 0, 1, 1}, {70, 0, 230, 10}}}},
        GridCase{"ColumnPastTheEnd", {kFixed100, kFixed100}, {}, 10, 0, {0, 0, 300, 50},
                 {{{1, 1}, {5, 0, 1, 1}, {220, 0, 0, 50}}}},
        GridCase{"OwnSpacingPerAxis", {kFixed100, kFixed100}, {kFixed100, kFixed100}, 4, 9, {0, 0, 300, 300},
                 {{{1, 1}, {1, 1, 1, 1}, {104, 109, 100, 100}},
                  {{1, 1}, {0, 0, 2, 2}, {0, 0, 204, 209}}}},
        // Star rows share what is left after the row gap, not the column gap.
        GridCase{"StarRowsLeaveTheirOwnGap", {}, {kStar1, kStar1}, 4, 10, {0, 0, 100, 110},
                 {{{1, 1}, {0, 0, 1, 1}, {0, 0, 100, 50}}, {{1, 1}, {0, 1, 1, 1}, {0, 60, 100, 50}}}},
        // A negative column is taken as column 0, also when sizing an Auto column.
        GridCase{"NegativeIndexInAnAutoColumn", {kAuto, kStar1}, {}, 0, 0, {0, 0, 300, 50},
                 {{{60, 10}, {-2, 0, 1, 1}, {0, 0, 60, 50}}}},
        GridCase{"NegativeIndexAndHugeSpan", {kFixed100, kFixed100}, {kFixed100}, 10, 0, {0, 0, 300, 300},
                 {{{1, 1}, {-3, -1, 1, 1}, {0, 0, 100, 100}},
                  {{1, 1}, {1, 0, INT32_MAX, INT32_MAX}, {110, 0, 100, 100}},
                  {{1, 1}, {0, 0, 0, 1}, {0, 0, 0, 100}}}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(GridMeasureTest, StarTracksMeasureToTheAvailableOr200) {
  Grid grid;
  grid.SetColumns({kStar1, kStar1});
  grid.SetPadding({2, 3, 4, 5});
  Size s = grid.Measure({0, 2e8f, 0, 400});
  EXPECT_FLOAT_EQ(s.width, 206);   // 200 plus insets
  EXPECT_FLOAT_EQ(s.height, 400);  // the bounded star row takes the available

  Grid fixed;
  fixed.SetColumns({kFixed100, kFixed100});
  fixed.SetRows({kFixed100});
  fixed.column_spacing = 10;
  s = fixed.Measure({0, 2e8f, 0, 2e8f});
  EXPECT_FLOAT_EQ(s.width, 210);
  EXPECT_FLOAT_EQ(s.height, 100);
  // Unbounded, a star grid with a fixed length measures to its tracks; bounded,
  // it takes the available width even when its fixed tracks do not fit.
  Grid mixed;
  mixed.SetColumns({kFixed100, kStar1});
  s = mixed.Measure({0, 2e8f, 0, 2e8f});
  EXPECT_FLOAT_EQ(s.width, 100);
  EXPECT_FLOAT_EQ(s.height, 200);  // the default star row, with nothing measured in it
  s = mixed.OnMeasure({0, 50, 0, 50});
  EXPECT_FLOAT_EQ(s.width, 50);
}

TEST(GridMeasureTest, ChildrenAreMeasuredInsideThePadding) {
  auto grid = std::make_shared<Grid>();
  grid->SetColumns({kAuto});
  grid->SetRows({kAuto});
  grid->SetPadding({3, 4, 5, 6});  // 8 across, 10 down
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(500, 500);
  grid->AddChild(child);
  Size s = grid->Measure({0, 100, 0, 100});
  EXPECT_FLOAT_EQ(child->DesiredSize().width, 92);
  EXPECT_FLOAT_EQ(child->DesiredSize().height, 90);
  EXPECT_FLOAT_EQ(s.width, 100);
  EXPECT_FLOAT_EQ(s.height, 100);
}

TEST(GridTracksTest, ZeroStarWeightGetsNothing) {
  Grid grid;
  grid.SetColumns({{kGridStar, 0}, kStar1, {7, 50}});
  std::vector<float> sizes = grid.ComputeTracks(grid.Columns(), 100);
  EXPECT_EQ(sizes, (std::vector<float>{0, 100 / 1.001f, 0}));
}

TEST(GridTracksTest, StarTracksGetNothingWhenFixedTracksOverflow) {
  Grid grid;
  grid.SetColumns({kFixed100, kStar1});
  EXPECT_EQ(grid.ComputeTracks(grid.Columns(), 50), (std::vector<float>{100, 0}));
}

// An Auto track measures a child that was never measured before taking its
// width (here the grid is arranged without a measure pass).
TEST(GridTracksTest, AutoTrackMeasuresAnUnmeasuredChild) {
  auto grid = std::make_shared<Grid>();
  grid->SetColumns({kAuto, kStar1});
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(40, 10);
  grid->AddChild(child);
  EXPECT_EQ(grid->ComputeTracks(grid->Columns(), 300), (std::vector<float>{40, 260}));
  // Measured within the length it is given.
  auto wide_grid = std::make_shared<Grid>();
  wide_grid->SetColumns({kAuto, kStar1});
  auto wide = std::make_shared<Element>();
  wide->SetExplicitSize(500, 10);
  wide_grid->AddChild(wide);
  EXPECT_EQ(wide_grid->ComputeTracks(wide_grid->Columns(), 300), (std::vector<float>{300, 0}));
}

// A child hidden after a layout keeps its old desired size; its Auto column
// no longer counts it.
TEST(GridTracksTest, AutoTrackSkipsAHiddenChild) {
  auto grid = std::make_shared<Grid>();
  grid->SetColumns({kAuto, kStar1});
  auto shown = std::make_shared<Element>();
  shown->SetExplicitSize(40, 10);
  auto hidden = std::make_shared<Element>();
  hidden->SetExplicitSize(90, 10);
  grid->AddChild(shown);
  grid->AddChild(hidden);
  grid->Measure({0, 300, 0, 100});
  grid->Arrange({0, 0, 300, 100});
  const Rect before = hidden->Bounds();
  hidden->SetVisible(false);
  grid->Measure({0, 300, 0, 100});
  EXPECT_EQ(grid->ComputeTracks(grid->Columns(), 300), (std::vector<float>{40, 260}));
  // Neither measured nor arranged while hidden: it keeps what it had.
  grid->Arrange({0, 0, 300, 100});
  testing::ExpectRect(hidden->Bounds(), before);
  EXPECT_FLOAT_EQ(hidden->DesiredSize().width, 90);
}

// A unit that is none of the three sizes nothing, even with a child in it.
TEST(GridTracksTest, UnknownUnitTakesNoChild) {
  auto grid = std::make_shared<Grid>();
  grid->SetColumns({{7, 50}, kStar1});
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(30, 10);
  grid->AddChild(child);
  grid->Measure({0, 300, 0, 100});
  EXPECT_EQ(grid->ComputeTracks(grid->Columns(), 300), (std::vector<float>{0, 300}));
}

TEST(GridCellsTest, NewDefinitionsAndCellsAskForAWholeLayout) {
  Grid grid;
  auto child = std::make_shared<Element>();
  grid.ClearDirtyFlags(kDirtyAll);
  grid.SetColumns({kStar1, kStar1});
  EXPECT_EQ(grid.DirtyFlags(), kDirtyAll);
  grid.ClearDirtyFlags(kDirtyAll);
  grid.SetRows({kStar1});
  EXPECT_EQ(grid.DirtyFlags(), kDirtyAll);
  grid.ClearDirtyFlags(kDirtyAll);
  grid.SetCell(child.get(), {1, 0, 1, 1});
  EXPECT_EQ(grid.DirtyFlags(), kDirtyAll);
  grid.SetCell(child.get(), {0, 2, 3, 4});  // overwrites
  const GridCell cell = grid.CellOf(child.get());
  EXPECT_EQ(cell.column, 0);
  EXPECT_EQ(cell.row, 2);
  EXPECT_EQ(cell.column_span, 3);
  EXPECT_EQ(cell.row_span, 4);
}

TEST(GridCellsTest, FreedChildsCellIsNotInherited) {
  // Separate allocations, so the freed element's block can be handed out
  // again while the table still watches its control block.
  Grid grid;
  std::shared_ptr<Element> first(new Element);
  grid.SetCell(first.get(), {1, 1, 2, 2});
  EXPECT_EQ(grid.CellOf(first.get()).column, 1);
  const Element* address = first.get();
  first.reset();
  std::shared_ptr<Element> second(new Element);
  if (second.get() != address) GTEST_SKIP() << "the allocator did not reuse the address";
  GridCell cell = grid.CellOf(second.get());
  EXPECT_EQ(cell.column, 0);
  EXPECT_EQ(cell.row, 0);
  EXPECT_EQ(cell.column_span, 1);
  EXPECT_EQ(cell.row_span, 1);
}

}  // namespace
}  // namespace vx::ui
