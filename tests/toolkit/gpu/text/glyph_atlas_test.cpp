// Tests of the glyph atlas: shelf packing, resets, the key hash and SVG icons.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d2d/fault.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/text/glyph_atlas.h"

namespace vx::ui::render {
namespace {

struct Place {
  std::uint32_t w, h;
  bool accepted;
  std::uint32_t x, y;
  bool full_after;
};

struct AllocateCase {
  const char* name;
  std::vector<Place> steps;
};

TEST(GlyphAtlasAllocate, PacksOnShelvesFromOneOne) {
  const AllocateCase cases[] = {
      {"first at (1, 1), the next one pixel after it", {{10, 5, true, 1, 1, false}, {7, 9, true, 12, 1, false}}},
      {"width 2046 fits at x 1", {{2046, 3, true, 1, 1, false}}},
      {"width 2047 is refused without the full flag", {{2047, 3, false, 0, 0, false}}},
      {"widths whose sum with 2 wraps around 32 bits are refused",
       {{0xFFFFFFFEu, 3, false, 0, 0, false}, {0xFFFFFFFFu, 3, false, 0, 0, false}, {5, 5, true, 1, 1, false}}},
      {"empty sizes are refused", {{0, 3, false, 0, 0, false}, {3, 0, false, 0, 0, false}}},
      {"a new shelf below the tallest of the last",
       {{1000, 20, true, 1, 1, false}, {1000, 30, true, 1002, 1, false}, {100, 4, true, 1, 32, false}}},
      {"a new shelf below the tallest, not the last, of the shelf",
       {{1000, 30, true, 1, 1, false}, {1000, 20, true, 1002, 1, false}, {100, 4, true, 1, 32, false}}},
      {"each shelf starts with no height of its own",
       {{1000, 30, true, 1, 1, false}, {2000, 4, true, 1, 32, false}, {2000, 4, true, 1, 37, false}}},
      {"taller than the free height marks even an empty atlas full", {{10, 2047, false, 0, 0, true}}},
      {"the last row that fits, then full",
       {{10, 2046, true, 1, 1, false}, {2040, 1, false, 0, 0, true}}},
  };
  for (const AllocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphAtlas atlas;
    std::uint64_t version = atlas.Version();
    for (const Place& step : c.steps) {
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      EXPECT_EQ(atlas.Allocate(step.w, step.h, &x, &y), step.accepted);
      if (step.accepted) {
        EXPECT_EQ(x, step.x);
        EXPECT_EQ(y, step.y);
        EXPECT_EQ(atlas.Version(), ++version);
      } else {
        EXPECT_EQ(atlas.Version(), version);
      }
      EXPECT_EQ(atlas.IsFull(), step.full_after);
    }
  }
}

constexpr char kHalfSquare[] =
    R"(<svg viewBox="0 0 10 10"><rect x="0" y="0" width="5" height="10" fill="#ff0000"/></svg>)";
constexpr char kOtherIcon[] = R"(<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/></svg>)";

TEST(GlyphAtlasReset, ClearsOnARevisionChangeOrWhenFull) {
  GlyphAtlas atlas;
  AtlasPlacement placement;
  ASSERT_TRUE(atlas.AddSvgIcon(placement, kHalfSquare, 16, 1).valid);
  const std::uint64_t version = atlas.Version();

  atlas.ResetIfStale();  // same revision, not full: nothing happens
  EXPECT_EQ(atlas.Version(), version);
  EXPECT_EQ(atlas.PlacementCount(), 1u);

  SetTheme(CurrentTheme());  // a new revision
  atlas.ResetIfStale();
  EXPECT_EQ(atlas.Version(), version + 1);
  EXPECT_EQ(atlas.PlacementCount(), 0u);
  EXPECT_EQ(atlas.Pixels()[1 * 2048 + 1], 0);
  EXPECT_EQ(atlas.FullResets(), 0u);
  atlas.ResetIfStale();  // the new revision is stored
  EXPECT_EQ(atlas.Version(), version + 1);

  std::uint32_t x = 0;
  std::uint32_t y = 0;
  EXPECT_FALSE(atlas.Allocate(4, 3000, &x, &y));
  ASSERT_TRUE(atlas.IsFull());
  atlas.ResetIfStale();
  EXPECT_FALSE(atlas.IsFull());
  EXPECT_EQ(atlas.FullResets(), 1u);
  EXPECT_EQ(atlas.Version(), version + 2);
  ASSERT_TRUE(atlas.Allocate(4, 4, &x, &y));
  EXPECT_EQ(x, 1u);
  EXPECT_EQ(y, 1u);
}

TEST(GlyphAtlasReset, ClearKeepsCountersAndRevision) {
  GlyphAtlas atlas;
  AtlasPlacement placement;
  atlas.AddSvgIcon(placement, kHalfSquare, 16, 1);
  atlas.AddSvgIcon(placement, kHalfSquare, 16, 1);
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  atlas.Allocate(4, 4000, &x, &y);
  atlas.ResetIfStale();
  const std::uint64_t version = atlas.Version();
  atlas.Clear();
  EXPECT_EQ(atlas.Version(), version + 1);
  EXPECT_EQ(atlas.CacheHits(), 1u);
  EXPECT_EQ(atlas.CacheMisses(), 1u);
  EXPECT_EQ(atlas.FullResets(), 1u);
  atlas.ResetIfStale();  // the stored revision still matches
  EXPECT_EQ(atlas.Version(), version + 1);
}

TEST(AtlasKeyHash, FollowsTheFormula) {
  // FNV-1a 64 of the text bytes 41 00 62 00, of the float 12.5 and of the
  // revision 7, combined as the key hash says, worked out apart.
  const AtlasKey key{.text = L"Ab", .size = 12.5f, .font = 3, .flags = 9, .revision = 7};
  EXPECT_EQ(AtlasKeyHash{}(key), 0xc7711feca0014cafull);
  AtlasKey zero{.text = L"x", .size = 0.0f};
  AtlasKey negative_zero{.text = L"x", .size = -0.0f};
  EXPECT_EQ(AtlasKeyHash{}(zero), AtlasKeyHash{}(negative_zero));
  EXPECT_EQ(zero, negative_zero);
}

// The atlas pixel at column x, row y of a placement's rectangle.
std::uint8_t PlacedPixel(const GlyphAtlas& atlas, const AtlasPlacement& p, std::uint32_t x, std::uint32_t y) {
  const auto left = static_cast<std::uint32_t>(p.left * 2048.0f);
  const auto top = static_cast<std::uint32_t>(p.top * 2048.0f);
  return atlas.Pixels()[std::size_t{top + y} * 2048 + left + x];
}

TEST(GlyphAtlasIcons, RasterisesCoverageOncePerPixelSize) {
  GlyphAtlas atlas;
  AtlasPlacement first;
  atlas.AddSvgIcon(first, kHalfSquare, 10, 2);  // 20 pixels
  ASSERT_TRUE(first.valid);
  EXPECT_FLOAT_EQ(first.left * 2048, 1);
  EXPECT_FLOAT_EQ(first.top * 2048, 1);
  EXPECT_FLOAT_EQ(first.right * 2048, 21);
  EXPECT_FLOAT_EQ(first.bottom * 2048, 21);
  EXPECT_FLOAT_EQ(first.width, 10);
  EXPECT_FLOAT_EQ(first.height, 10);
  EXPECT_EQ(first.advance, 0);
  // Only coverage survives: the red left half is 255, the right half 0, on
  // every row.
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      EXPECT_EQ(PlacedPixel(atlas, first, x, y), x < 10 ? 255 : 0) << x << "," << y;
    }
  }

  const std::uint64_t version = atlas.Version();
  AtlasPlacement again;
  atlas.AddSvgIcon(again, kHalfSquare, 20, 1);  // the same 20 pixels
  EXPECT_EQ(atlas.CacheHits(), 1u);
  EXPECT_EQ(atlas.Version(), version);
  EXPECT_EQ(again.left, first.left);
  // The quad follows the scale of the call, not the one that rasterised it.
  EXPECT_FLOAT_EQ(again.width, 20);

  AtlasPlacement larger;
  atlas.AddSvgIcon(larger, kHalfSquare, 12, 2);  // 24 pixels: another entry
  ASSERT_TRUE(larger.valid);
  EXPECT_EQ(atlas.PlacementCount(), 2u);
  EXPECT_FLOAT_EQ(larger.left * 2048, 22);

  // The next icon of that size starts from a clear target: the circle's
  // corner stays empty where the half square was drawn.
  AtlasPlacement circle;
  atlas.AddSvgIcon(circle, kOtherIcon, 12, 2);
  ASSERT_TRUE(circle.valid);
  EXPECT_EQ(PlacedPixel(atlas, circle, 0, 0), 0);
  EXPECT_EQ(PlacedPixel(atlas, circle, 12, 12), 255);
  // An icon's own width and height give way to the pixel size asked for.
  AtlasPlacement sized;
  atlas.AddSvgIcon(sized, R"(<svg width="2" height="2" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)",
                   16, 1);
  ASSERT_TRUE(sized.valid);
  EXPECT_EQ(PlacedPixel(atlas, sized, 15, 15), 255);
}

TEST(GlyphAtlasIcons, RefusesWhatCannotBePlaced) {
  GlyphAtlas atlas;
  AtlasPlacement placement;
  // Sizes rounding to 0 pixels, null text and non-positive sizes: no lookup.
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kHalfSquare, 0.49f, 1).valid);
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kHalfSquare, 0, 1).valid);
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kHalfSquare, -16, 1).valid);
  EXPECT_FALSE(atlas.AddSvgIcon(placement, nullptr, 16, 1).valid);
  EXPECT_EQ(atlas.CacheMisses(), 0u);
  // A scale of 0 counts as 1.
  EXPECT_FLOAT_EQ(atlas.AddSvgIcon(placement, kOtherIcon, 8, 0).width, 8);

  // 2047 pixels is rasterised, then refused; nothing is placed or stored.
  const std::uint64_t version = atlas.Version();
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kOtherIcon, 2047, 1).valid);
  EXPECT_EQ(atlas.Version(), version);
  EXPECT_EQ(atlas.PlacementCount(), 1u);
  EXPECT_FALSE(atlas.IsFull());

  // A full atlas refuses new icons, but what it holds still hits.
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  atlas.Allocate(1, 4000, &x, &y);
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kHalfSquare, 16, 1).valid);
  EXPECT_TRUE(atlas.AddSvgIcon(placement, kOtherIcon, 8, 1).valid);
}

TEST(GlyphAtlasIcons, AnAbsurdSideIsRefusedBeforeAnyBufferIsMade) {
  GlyphAtlas atlas;
  ASSERT_TRUE(atlas.EnsureRasterDevice());
  EXPECT_FALSE(atlas.EnsureRasterTargets(0)) << "no target has side 0";
  // 100,000 pixels a side would be a 10 GB coverage buffer: the drawing
  // layer refuses the targets first and the output is never sized.
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(atlas.RasterizeSvg(kHalfSquare, 100000, &out));
  EXPECT_EQ(out.capacity(), 0u);
  AtlasPlacement placement;
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kHalfSquare, 100000, 1).valid);
  EXPECT_FALSE(atlas.AddSvgIcon(placement, kHalfSquare, 1e30f, 1).valid);
  EXPECT_EQ(atlas.PlacementCount(), 0u);

  // A target the drawing layer cannot make fails the same way; the next
  // icon makes it again.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  EXPECT_FALSE(atlas.RasterizeSvg(kHalfSquare, 16, &out));
  EXPECT_EQ(out.capacity(), 0u);
  EXPECT_TRUE(atlas.AddSvgIcon(placement, kHalfSquare, 16, 1).valid);
  d2d::testing::ClearForcedResults();
}

}  // namespace
}  // namespace vx::ui::render
