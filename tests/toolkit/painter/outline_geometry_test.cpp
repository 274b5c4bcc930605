// Outline tracing of rectangle unions, coordinate merging, polygon
// simplification and inset, and the polygon tests.
#include "toolkit/painter/outline_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vx::Point;
using vx::Rect;
using vx::ui::Polygon;

void ExpectPolygon(const Polygon& actual, const Polygon& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << i;
  }
}

// Twice the signed area; positive runs clockwise on screen (y down).
float SignedArea(const Polygon& p) {
  float sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

TEST(RectUnion, AdjacentRectanglesTraceOneContour) {
  const Rect rects[] = {{0, 0, 10, 10}, {10, 0, 10, 10}};
  const auto contours = vx::ui::RectUnionContours(rects);
  ASSERT_EQ(contours.size(), 1u);
  ExpectPolygon(contours[0], {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
}

// A row of eight cells, one row high: nothing lies above or below the grid.
TEST(RectUnion, ARowOfEightCellsIsOneBar) {
  std::vector<Rect> rects;
  for (int i = 0; i < 8; ++i) rects.push_back({10.0f * static_cast<float>(i), 0, 10, 10});
  const auto contours = vx::ui::RectUnionContours(rects);
  ASSERT_EQ(contours.size(), 1u);
  ExpectPolygon(contours[0], {{0, 0}, {80, 0}, {80, 10}, {0, 10}});
}

TEST(RectUnion, NearEqualEdgesShareOneGridLine) {
  const Rect rects[] = {{0, 0, 10, 10}, {10.2f, 0, 10, 10}};
  const auto contours = vx::ui::RectUnionContours(rects);
  ASSERT_EQ(contours.size(), 1u);
  ExpectPolygon(contours[0], {{0, 0}, {20.2f, 0}, {20.2f, 10}, {0, 10}});
}

TEST(RectUnion, CornerTouchingSquaresStayApart) {
  const Rect rects[] = {{0, 0, 10, 10}, {10, 10, 10, 10}};
  const auto contours = vx::ui::RectUnionContours(rects);
  ASSERT_EQ(contours.size(), 2u);
  ExpectPolygon(contours[0], {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ExpectPolygon(contours[1], {{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  // A rectangle covers only the cells whose centres lie inside it: the
  // one-DIP column between these two belongs to neither.
  const Rect apart[] = {{0, 0, 10, 10}, {11, 20, 10, 10}};
  const auto separate = vx::ui::RectUnionContours(apart);
  ASSERT_EQ(separate.size(), 2u);
  ExpectPolygon(separate[0], {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
}

TEST(RectUnion, FrameHasAClockwiseOuterAndACounterClockwiseHole) {
  const Rect rects[] = {{0, 0, 30, 10}, {0, 20, 30, 10}, {0, 10, 10, 10}, {20, 10, 10, 10}};
  const auto contours = vx::ui::RectUnionContours(rects);
  ASSERT_EQ(contours.size(), 2u);
  ExpectPolygon(contours[0], {{0, 0}, {30, 0}, {30, 30}, {0, 30}});
  EXPECT_GT(SignedArea(contours[0]), 0);
  // The hole starts at its top-left corner, the start with the smallest y of
  // the left-most edges.
  ExpectPolygon(contours[1], {{10, 10}, {10, 20}, {20, 20}, {20, 10}});
  EXPECT_LT(SignedArea(contours[1]), 0);
}

// After the first contour the next start is again the upper of the left-most
// edges: an island above a hole at the same x comes before the hole.
TEST(RectUnion, TheNextStartIsTheUpperOfTheLeftMostEdges) {
  const Rect rects[] = {{0, 30, 30, 10}, {0, 60, 30, 10}, {0, 40, 10, 20}, {20, 40, 10, 20}, {10, 0, 10, 10}};
  const auto contours = vx::ui::RectUnionContours(rects);
  ASSERT_EQ(contours.size(), 3u);
  ExpectPolygon(contours[1], {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  EXPECT_LT(SignedArea(contours[2]), 0) << "the hole last";
}

TEST(RectUnion, EmptyRectanglesAreIgnored) {
  const Rect empty[] = {{0, 0, 0, 10}, {5, 5, 10, 0}, {1, 1, -3, 4}};
  EXPECT_TRUE(vx::ui::RectUnionContours(empty).empty());
  EXPECT_TRUE(vx::ui::RectUnionContours({}).empty());
  EXPECT_TRUE(vx::ui::RectUnionOutline(empty).empty());
  // An empty rectangle next to an edge does not pull the edge's grid line.
  const Rect mixed[] = {{0, 0, 0, 10}, {NAN, 0, 5, 5},        {2, 3, 4, 5},          {6.2f, 3, 0, 5},
                        {2, 8.2f, 4, 0}, {6.2f, 3, INFINITY, 5}, {2, 8.2f, 4, INFINITY}};
  ExpectPolygon(vx::ui::RectUnionOutline(mixed), {{2, 3}, {6, 3}, {6, 8}, {2, 8}});
}

TEST(RectUnion, OutlineIsTheLeftMostThenUpperPolygon) {
  const Rect side_by_side[] = {{50, 0, 10, 10}, {0, 40, 10, 10}};
  ExpectPolygon(vx::ui::RectUnionOutline(side_by_side), {{0, 40}, {10, 40}, {10, 50}, {0, 50}});
  const Rect stacked[] = {{0, 40, 10, 10}, {0, 0, 5, 5}};
  ExpectPolygon(vx::ui::RectUnionOutline(stacked), {{0, 0}, {5, 0}, {5, 5}, {0, 5}});
}

TEST(MergeCoordinates, SortsAndDrifts) {
  struct Case {
    std::vector<float> in;
    float tolerance;
    std::vector<float> out;
  };
  const Case cases[] = {
      {{3}, 1, {3}},
      {{10, 0, 10.2f}, 0.25f, {0, 10.1f}},
      {{0.25f, 0}, 0.25f, {0.125f}},  // exactly the tolerance apart: merged
      // 0, 0.2, 0.4: 0.2 merges into 0 -> 0.1; 0.4 is 0.3 from 0.1, kept apart.
      {{0.4f, 0.2f, 0}, 0.25f, {0.1f, 0.4f}},
      // 0, 0.2, 0.3: the running value 0.1 takes 0.3 -> 0.2 (drift).
      {{0.3f, 0, 0.2f}, 0.25f, {0.2f}},
  };
  for (const Case& c : cases) {
    std::vector<float> values = c.in;
    vx::ui::MergeCoordinates(values, c.tolerance);
    ASSERT_EQ(values.size(), c.out.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.out[i]);
  }
}

TEST(SimplifyPolygon, DropsCollinearVerticesAgainstTheInputNeighbours) {
  ExpectPolygon(vx::ui::SimplifyPolygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}),
                {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ExpectPolygon(vx::ui::SimplifyPolygon({{0, 0}, {1, 1}}), {{0, 0}, {1, 1}});
  // A turn of 0.4 is above the 0.05 threshold: the vertex stays.
  ExpectPolygon(vx::ui::SimplifyPolygon({{0, 0}, {10, 0.02f}, {20, 0}, {20, 10}, {0, 10}}),
                {{0, 0}, {10, 0.02f}, {20, 0}, {20, 10}, {0, 10}});
  EXPECT_TRUE(vx::ui::SimplifyPolygon({{0, 0}, {1, 0}, {2, 0}}).empty());
}

TEST(OffsetPolygon, InsetsAClockwiseSquare) {
  const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  ExpectPolygon(vx::ui::OffsetPolygon(square, 1), {{1, 1}, {9, 1}, {9, 9}, {1, 9}});
  ExpectPolygon(vx::ui::OffsetPolygon(square, 0), {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ExpectPolygon(vx::ui::OffsetPolygon(square, std::nanf("")), {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(vx::ui::OffsetPolygon(std::span<const Point>(square, 2), 1).empty());

  // A vertex between two collinear edges moves twice the distance.
  const Point with_midpoint[] = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FLOAT_EQ(vx::ui::OffsetPolygon(with_midpoint, 1)[1].y, 2);
}

TEST(OffsetPolygon, DistanceIsLimitedByTheShortestEdge) {
  const Point thin[] = {{0, 0}, {10, 0}, {10, 1}, {0, 1}};
  const Polygon inset = vx::ui::OffsetPolygon(thin, 2);
  EXPECT_FLOAT_EQ(inset[0].x, 1 / 2.2f);
  EXPECT_FLOAT_EQ(inset[0].y, 1 / 2.2f);
  // The closing edge counts too: here it is the only short one.
  const Point cut_corner[] = {{1, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}};
  EXPECT_NEAR(vx::ui::OffsetPolygon(cut_corner, 2)[1].y, std::sqrt(2.0f) / 2.2f, 1e-4f);
  const Point small[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
  ExpectPolygon(vx::ui::OffsetPolygon(small, 1), {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}});
}

TEST(IsConvexPolygon, Turns) {
  struct Case {
    std::vector<Point> points;
    bool convex;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
      {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},
      {{{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}, false},
      {{{5, 2}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},  // the dent is at the wrap-around
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}}, true},
      {{{0, 0}, {1, 0}, {2, 0}}, true},
      {{{0, 0}, {1, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(vx::ui::IsConvexPolygon(c.points), c.convex);
}

TEST(IsAxisAlignedRectangle, CornersInAnyOrder) {
  const Point shuffled[] = {{10, 5}, {0, 0}, {0, 5}, {10, 0}};
  const auto rect = vx::ui::IsAxisAlignedRectangle(shuffled);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->x, 0);
  EXPECT_EQ(rect->y, 0);
  EXPECT_EQ(rect->width, 10);
  EXPECT_EQ(rect->height, 5);

  const std::vector<Point> rejected[] = {
      {{0, 0}, {0.4f, 0}, {0.4f, 5}, {0, 5}},  // 0.4 wide
      {{0, 0}, {10, 0}, {10, 5}, {0.06f, 5}},  // left x values 0.06 apart
      {{0, 0}, {10, 0}, {10.06f, 5}, {0, 5}},  // right x values 0.06 apart
      {{0, 0}, {10, 0}, {10, 0.4f}, {0, 0.4f}},  // 0.4 high
      {{0, 0}, {10, 0}, {10, 5}},              // three points
      {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {5, 2}},  // five points
      {{0, 0}, {10, 0}, {10, 5}, {0, 5.06f}},  // bottom y values 0.06 apart
      {{0, 0}, {10, 0}, {10, NAN}, {0, 5}},
  };
  for (const auto& points : rejected) EXPECT_FALSE(vx::ui::IsAxisAlignedRectangle(points));
  const Point within[] = {{0, 0}, {10, 0}, {10, 5}, {0.05f, 5}};
  const auto loose = vx::ui::IsAxisAlignedRectangle(within);
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->x, 0) << "the smallest x";
}

}  // namespace
