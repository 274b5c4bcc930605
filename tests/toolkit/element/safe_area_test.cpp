// Safe-area insets: the part of each root band that covers an element, and
// the pair fit.
#include <gtest/gtest.h>

#include "toolkit/element/safe_area.h"

namespace vx::ui {
namespace {

TEST(SafeAreaTest, ElementInsetsAreTheCoveringPartOfEachBand) {
  struct Case {
    Insets root;
    Rect bounds;
    Insets expected;
  };
  const Size root{800, 600};
  const Case cases[] = {
      {{0, 32, 0, 0}, {0, 0, 200, 50}, {0, 32, 0, 0}},
      {{0, 32, 0, 0}, {0, 40, 200, 50}, {0, 0, 0, 0}},
      {{0, 32, 0, 0}, {0, 20, 200, 50}, {0, 12, 0, 0}},
      {{10, 0, 10, 0}, {0, 0, 800, 600}, {10, 0, 10, 0}},
      {{10, 0, 10, 0}, {0, 0, 12, 50}, {10, 0, 0, 0}},
      {{10, 0, 10, 0}, {0, 0, 8, 50}, {8, 0, 0, 0}},
      // Bands wider than the root: the safe region is a line at x = 500; an
      // element right of it gets its overlap, scaled to its width.
      {{500, 0, 400, 0}, {600, 0, 100, 50}, {0, 0, 100, 0}},
      // An element across that line overlaps both bands by 50 and fits.
      {{500, 0, 400, 0}, {450, 0, 100, 50}, {50, 0, 50, 0}},
      {{0, 400, 0, 300}, {0, 350, 100, 100}, {0, 50, 0, 50}},
      {{10, 0, 10, 0}, {0, 0, 0, 50}, {0, 0, 0, 0}},
      {{10, 0, 10, 0}, {0, 0, -5, 50}, {0, 0, 0, 0}},
      {{0, 0, 0, 20}, {0, 590, 100, 10}, {0, 0, 0, 10}},
      {{0, 0, 0, 20}, {0, 570, 100, 20}, {0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    Insets got = ElementSafeAreaInsets(c.bounds, root, c.root);
    EXPECT_FLOAT_EQ(got.left, c.expected.left) << c.bounds.x << "," << c.bounds.y << " " << c.bounds.width;
    EXPECT_FLOAT_EQ(got.top, c.expected.top) << c.bounds.y;
    EXPECT_FLOAT_EQ(got.right, c.expected.right) << c.bounds.x;
    EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom) << c.bounds.y;
  }
}

TEST(SafeAreaTest, FitInsetPairScalesOnlyAnOverflowingPositiveSum) {
  struct Case {
    float a, b, extent, want_a, want_b;
  };
  const Case cases[] = {{6, 6, 10, 5, 5}, {4, 4, 10, 4, 4}, {0, 0, -1, 0, 0}, {3, 1, 2, 1.5f, 0.5f}};
  for (const Case& c : cases) {
    float a = c.a, b = c.b;
    FitInsetPair(a, b, c.extent);
    EXPECT_FLOAT_EQ(a, c.want_a);
    EXPECT_FLOAT_EQ(b, c.want_b);
  }
}

TEST(SafeAreaTest, InsetsFromRectAndMinimumHeight) {
  EXPECT_EQ(InsetsFromRect({100, 50}, {10, 5, 80, 40}), (Insets{10, 5, 10, 5}));
  EXPECT_EQ(InsetsFromRect({100, 50}, {-5, -3, 200, 60}), (Insets{-5, -3, 0, 0}));
  EXPECT_FLOAT_EQ(WithMinimumHeight({0, 0, 10, 20}, 50, 10).height, 40);
  EXPECT_FLOAT_EQ(WithMinimumHeight({0, 0, 10, 60}, 50, 10).height, 60);
  EXPECT_FLOAT_EQ(WithMinimumHeight({0, 0, 10, 20}, 10, 50).height, 20);
  EXPECT_FLOAT_EQ(WithMinimumHeight({0, 0, 10, -1}, 10, 10).height, -1);  // no minimum: left as it is
}

}  // namespace
}  // namespace vx::ui
