// Rectangle containment and intersection, and the modifier-key test.
#include "base/geometry.h"
#include "base/keys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Rect, ContainsLeftTopEdgesOnly) {
  // The right and bottom edges lie outside, so adjoining rectangles never both contain a point on
  // their shared edge. NaN coordinates are outside, as comparisons with NaN are false.
  const vx::Rect r{0, 0, 10, 10};
  const std::pair<vx::Point, bool> cases[] = {
      {{0, 0}, true},      {{9.99f, 9.99f}, true}, {{10, 5}, false},
      {{5, 10}, false},    {{-0.01f, 5}, false},   {{NAN, 5}, false},
      {{5, NAN}, false},   {{5, -0.01f}, false},
  };
  for (const auto& [p, inside] : cases) {
    EXPECT_EQ(r.Contains(p), inside) << p.x << "," << p.y;
  }
}

TEST(Rect, Intersect) {
  struct Case {
    vx::Rect a, b, expected;
  };
  // Rectangles that merely touch give all zeros, not an empty strip at the edge. In the last case
  // x runs from max(0, -5) = 0 to min(10, 5) = 5 and y from 0 to min(10, 25) = 10.
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {0, 10, 10, 10}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {-5, -5, 10, 30}, {0, 0, 5, 10}},
  };
  for (const auto& c : cases) {
    const vx::Rect r = vx::Rect::Intersect(c.a, c.b);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(Keys, ModifierKeys) {
  // The accepted codes are tested at the ends of their ranges; 164 and 165 are deliberately
  // expected to be refused.
  const std::pair<int, bool> cases[] = {
      {15, false}, {16, true},  {17, true},  {18, true},  {19, false}, {90, false},
      {91, true},  {92, true},  {93, false}, {159, false}, {160, true}, {163, true},
      {164, false}, {165, false}, {65, false},
  };
  for (const auto& [key, modifier] : cases) EXPECT_EQ(vx::ui::IsModifierKey(key), modifier) << key;
}

}  // namespace
