// Shadows and inner glows: the processor-rendered bitmaps, the records, the
// pixels drawn and the shadow slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/d2d/fault.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/painter/byte_bounded_cache.h"
#include "toolkit/painter/effect_bitmaps.h"
#include "toolkit/painter/shape_resources.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;

float AlphaAt(const EffectBitmap& b, int x, int y) { return b.pixels[(std::size_t(y) * b.width + x) * 4 + 3] / 255.0f; }

TEST(PainterEffects, ShadowBitmapSizes) {
  struct Case {
    const char* name;
    Rect rect;
    float blur, scale, alpha;
    std::int32_t width, height;
    Rect destination;
  } cases[] = {
      {"blur 4", {0, 0, 100, 50}, 4, 1, 1, 126, 76, {-13, -13, 126, 76}},
      {"blur 0.1 uses sigma 0.5", {0, 0, 100, 50}, 0.1f, 1, 1, 106, 56, {-3, -3, 106, 56}},
      {"scale 0 counts as 1", {0, 0, 100, 50}, 4, 0, 1, 126, 76, {-13, -13, 126, 76}},
      {"4097 wide", {0, 0, 4071, 10}, 4, 1, 1, 0, 0, {}},
      {"4097 tall", {0, 0, 10, 4071}, 4, 1, 1, 0, 0, {}},
      {"scale 2: sigma 2, margin 7", {10, 10, 10, 10}, 1, 2, 1, 34, 34, {6.5f, 6.5f, 17, 17}},
      {"blur 0", {0, 0, 100, 50}, 0, 1, 1, 0, 0, {}},
      {"transparent", {0, 0, 100, 50}, 4, 1, 0, 0, 0, {}},
      {"too wide", {0, 0, 5000, 10}, 1, 1, 1, 0, 0, {}},
      {"too many pixels", {0, 0, 3000, 3000}, 1, 1, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EffectBitmap b = BuildShadowBitmap(c.rect, 0, {0, 0, 0, c.alpha}, c.blur, c.scale);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.Empty(), c.width == 0);
    if (b.Empty()) continue;
    EXPECT_EQ(b.pixels.size(), std::size_t(c.width) * c.height * 4);
    EXPECT_FLOAT_EQ(b.destination.x, c.destination.x);
    EXPECT_FLOAT_EQ(b.destination.y, c.destination.y);
    EXPECT_FLOAT_EQ(b.destination.width, c.destination.width);
    EXPECT_FLOAT_EQ(b.destination.height, c.destination.height);
  }
}

TEST(PainterEffects, ShadowCoverage) {
  const Color red{1, 0, 0, 1};
  const EffectBitmap b = BuildShadowBitmap({0, 0, 100, 50}, 0, red, 4, 1);
  ASSERT_FALSE(b.Empty());
  EXPECT_NEAR(AlphaAt(b, 13, 38), 0.5f, 0.07f);  // the rectangle's left edge
  EXPECT_GT(AlphaAt(b, 63, 38), 0.99f);          // inside
  EXPECT_NEAR(AlphaAt(b, 13, 38), AlphaAt(b, 112, 38), 2.0f / 255) << "pixel centres are sampled";
  // The dither is centred on zero: in the margin's corner, where there is
  // next to no coverage, it never rounds up to a visible byte.
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 2; ++x) EXPECT_EQ(AlphaAt(b, x, y), 0) << x << "," << y;
  }
  const std::size_t at = (std::size_t(38) * b.width + 63) * 4;
  EXPECT_EQ(b.pixels[at], b.pixels[at + 3]);  // red premultiplied
  EXPECT_EQ(b.pixels[at + 1], 0);
  // A radius above half the shorter side is clamped to it.
  EXPECT_EQ(BuildShadowBitmap({0, 0, 100, 50}, 1000, red, 4, 1).pixels,
            BuildShadowBitmap({0, 0, 100, 50}, 25, red, 4, 1).pixels);
  EXPECT_NE(BuildShadowBitmap({0, 0, 100, 50}, 10, red, 4, 1).pixels, b.pixels);
  EXPECT_EQ(BuildShadowBitmap({0, 0, 100, 50}, -10, red, 4, 1).pixels, b.pixels) << "a negative radius is square";
  // At scale 2 the radius and blur are taken in DIPs: the bitmap is that of
  // the doubled shadow at scale 1.
  EXPECT_EQ(BuildShadowBitmap({0, 0, 50, 25}, 5, red, 2, 2).pixels,
            BuildShadowBitmap({0, 0, 100, 50}, 10, red, 4, 1).pixels);
  // The dither is anchored to device pixels: a shadow moved by a whole
  // period keeps its bitmap, one moved by one pixel does not.
  EXPECT_EQ(BuildShadowBitmap({4, 0, 100, 50}, 0, red, 4, 1).pixels, b.pixels);
  EXPECT_NE(BuildShadowBitmap({1, 0, 100, 50}, 0, red, 4, 1).pixels, b.pixels);
  // Along the straight left edge every row has the same coverage; the
  // ordered dither still makes some columns differ from row to row.
  int dithered = 0;
  for (std::int32_t x = 0; x < 26; ++x) {
    const std::uint8_t first = b.pixels[(std::size_t(36) * b.width + x) * 4 + 3];
    for (std::int32_t y = 37; y < 40; ++y) {
      if (b.pixels[(std::size_t(y) * b.width + x) * 4 + 3] != first) ++dithered;
    }
  }
  EXPECT_GT(dithered, 0);
}

TEST(PainterEffects, DitherMatricesAndHelpers) {
  EXPECT_EQ((std::vector<int>(kBayer4, kBayer4 + 4)), (std::vector<int>{0, 8, 2, 10}));
  EXPECT_EQ((std::vector<int>(kBayer8, kBayer8 + 8)), (std::vector<int>{0, 32, 8, 40, 2, 34, 10, 42}));
  std::vector<int> all(kBayer8, kBayer8 + 64);
  std::sort(all.begin(), all.end());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(all[i], i);
  // The 8 x 8 matrix is built from the 4 x 4 one: its top-left quarter is
  // four times it.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(kBayer8[x + 8 * y], 4 * kBayer4[x + 4 * y]) << x << "," << y;
  }
  EXPECT_NEAR(ErfApprox(0.5f), 0.5205f, 2e-4);
  EXPECT_NEAR(ErfApprox(-0.5f), -0.5205f, 2e-4);
  EXPECT_NEAR(ErfApprox(0), 0, 1e-6);
  EXPECT_FLOAT_EQ(CornerDistance(0, 0), 0);
  EXPECT_FLOAT_EQ(CornerDistance(3, 0), 3);
  EXPECT_NEAR(CornerDistance(1, 1), std::pow(2.0f, 1 / 2.6f), 1e-5);
  EXPECT_EQ(EffectByte(-1), 0);
  EXPECT_EQ(EffectByte(0.5f), 128);
  EXPECT_EQ(EffectByte(2), 255);
}

TEST(PainterEffects, InnerGlowBitmap) {
  const Color white{1, 1, 1, 1};
  const EffectBitmap thin = BuildInnerGlowBitmap({0, 0, 10, 10}, white, 0.5f, 1);  // falloff one pixel
  ASSERT_EQ(thin.width, 10);
  EXPECT_NEAR(AlphaAt(thin, 0, 5), 0.25f, 1.5f / 255);
  EXPECT_EQ(AlphaAt(thin, 1, 5), 0);
  const EffectBitmap wide = BuildInnerGlowBitmap({0, 0, 100, 100}, white, 10, 1);
  for (std::int32_t y = 46; y < 54; ++y) {
    for (std::int32_t x = 46; x < 54; ++x) EXPECT_EQ(AlphaAt(wide, x, y), 0) << "the centre: " << x << "," << y;
  }
  // Premultiplied white: every colour byte equals the alpha byte.
  for (std::size_t i = 0; i < wide.pixels.size(); i += 4) ASSERT_EQ(wide.pixels[i], wide.pixels[i + 3]) << i / 4;
  // On the left edge t^2 = 0.765625, dithered by one step down or up by the
  // device row (rows 50 and 51 of the 8 x 8 matrix start with 12 and 60).
  const EffectBitmap lowered = BuildInnerGlowBitmap({0, 1, 100, 100}, white, 4, 1);
  EXPECT_EQ(lowered.pixels[(std::size_t(49) * 100) * 4 + 3], 194);
  EXPECT_EQ(lowered.pixels[(std::size_t(50) * 100) * 4 + 3], 196);
  const EffectBitmap scaled = BuildInnerGlowBitmap({10, 10, 20, 20}, white, 1, 2);
  EXPECT_EQ(scaled.width, 40);
  EXPECT_FLOAT_EQ(scaled.destination.x, 10);
  EXPECT_FLOAT_EQ(scaled.destination.width, 20);
  EXPECT_GT(AlphaAt(wide, 0, 50), 0.85f);
  EXPECT_GT(AlphaAt(wide, 50, 99), 0.85f) << "every edge glows, the bottom one too";
  EXPECT_TRUE(BuildInnerGlowBitmap({0, 0, 100, 100}, white, 0, 1).Empty());
  EXPECT_TRUE(BuildInnerGlowBitmap({0, 0, 9000, 10}, white, 1, 1).Empty());
  EXPECT_TRUE(BuildInnerGlowBitmap({0, 0, 8193, 10}, white, 1, 1).Empty());
  EXPECT_TRUE(BuildInnerGlowBitmap({0, 0, 10, 8193}, white, 1, 1).Empty());
  EXPECT_TRUE(BuildInnerGlowBitmap({0, 0, 4000, 2501}, white, 1, 1).Empty()) << "over 10 million pixels";
}

TEST(PainterEffects, ShadowAndGlowOnBothPaths) {
  struct Case {
    const char* name;
    std::function<void(Renderer&)> draw;
    std::vector<render::PrimitiveRecord> records;
    std::vector<Probe> probes;
    std::uint32_t DrawCounters::*counter;
  } cases[] = {
      {"shadow", [](Renderer& r) { r.DrawShadow({8, 8, 20, 20}, 2, kRed, 1, 2.4f, 3.4f); },
       {{.kind = PrimitiveKind::Shadow, .geometry = {10, 11, 20, 20}, .color = kPackedRed, .aux = 256, .param = 2}},
       {{20, 20, kRedPixel}, {38, 2, kBlackPixel}},
       &DrawCounters::rounded_rects},
      {"shadow with blur 0", [](Renderer& r) { r.DrawShadow({8, 8, 20, 20}, 2, kRed, 0, 0, 0); }, {},
       {{20, 20, kBlackPixel}}, nullptr},
      {"transparent shadow", [](Renderer& r) { r.DrawShadow({8, 8, 20, 20}, 2, {1, 0, 0, 0}, 1, 0, 0); }, {},
       {{20, 20, kBlackPixel}}, nullptr},
      {"shadow of no width", [](Renderer& r) { r.DrawShadow({8, 8, 0, 20}, 2, kRed, 1, 2.4f, 3.4f); }, {},
       {{9, 20, kBlackPixel}}, nullptr},
      {"shadow of no height", [](Renderer& r) { r.DrawShadow({8, 8, 20, 0}, 2, kRed, 1, 2.4f, 3.4f); }, {},
       {{20, 9, kBlackPixel}}, nullptr},
      {"glow of width 0", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, kRed, 0); }, {}, {{0, 20, kBlackPixel}},
       nullptr},
      {"glow of no width", [](Renderer& r) { r.FillInnerGlow({0, 0, 0, 40}, kRed, 4); }, {}, {{0, 20, kBlackPixel}},
       nullptr},
      {"glow of no height", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 0}, kRed, 4); }, {}, {{20, 0, kBlackPixel}},
       nullptr},
      {"transparent glow", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, {1, 0, 0, 0}, 4); }, {},
       {{0, 20, kBlackPixel}}, nullptr},
      {"glow", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, kRed, 4); },
       {{.kind = PrimitiveKind::Glow, .geometry = {0, 0, 40, 40}, .color = kPackedRed, .param = 4}},
       {{20, 20, kBlackPixel}}, &DrawCounters::rects},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, c.draw);
    ASSERT_EQ(run.recorder.Records().size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const auto& got = run.recorder.Records()[i];
      EXPECT_EQ(got.kind, c.records[i].kind);
      EXPECT_EQ(got.geometry, c.records[i].geometry);
      EXPECT_EQ(got.color, c.records[i].color);
      EXPECT_EQ(got.aux, c.records[i].aux);
      EXPECT_FLOAT_EQ(got.param, c.records[i].param);
    }
    for (const Probe& p : c.probes) EXPECT_EQ(run.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
    EXPECT_EQ(run.counters.Total(), c.counter ? 1u : 0u);
  }
  // The glow is strongest at the edge: (1 - 0.5 / 4)^2 of the colour.
  ShapeRun glow;
  PaintShapes(glow, [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, kRed, 4); });
  EXPECT_NEAR(glow.Pixel(0, 20)[2], 195, 2);
  EXPECT_NEAR(glow.Pixel(2, 20)[2], 255 * 0.375 * 0.375, 2);
  EXPECT_EQ(glow.counters.full_surface_fills, 1u);
  // Both follow the current opacity.
  ShapeRun faded;
  PaintShapes(faded, [](Renderer& r) {
    r.PushOpacity(0.5f);
    r.DrawShadow({8, 8, 20, 20}, 2, kRed, 1, 2, 3);
    r.FillInnerGlow({0, 0, 40, 40}, kRed, 4);
    r.PopOpacity();
  });
  EXPECT_NEAR(faded.Pixel(20, 20)[2], 128, 3);
  EXPECT_NEAR(faded.Pixel(0, 20)[2], 195 / 2, 3);
  // Effect bitmaps are sampled nearest-neighbour: a quarter-pixel shift
  // copies texels, it does not blend them.
  ShapeRun shifted;
  PaintShapes(shifted, [](Renderer& r) {
    r.PushTransform({.m11 = 1, .m22 = 1, .dx = 0.25f});
    r.FillInnerGlow({0, 0, 40, 40}, kRed, 4);
    r.PopTransform();
  });
  const EffectBitmap texels = BuildInnerGlowBitmap({0, 0, 40, 40}, kRed, 4, 1);
  EXPECT_NEAR(shifted.Pixel(1, 20)[2], texels.pixels[(std::size_t(20) * 40 + 1) * 4], 1);
}

// The glow bitmap is kept for its rectangle, width, colour and scale: each
// case draws a 40 x 40 glow of width 4, clears, then draws the second one.
TEST(PainterEffects, TheGlowBitmapIsKeptForItsKeyOnly) {
  struct Case {
    const char* name;
    std::function<void(Renderer&)> second;
    std::uint32_t x, y;
    bool lit;
  } cases[] = {
      {"the same glow, with bitmaps failing",
       [](Renderer& r) {
         d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
         r.FillInnerGlow({0, 0, 40, 40}, kRed, 4);
         d2d::testing::ClearForcedResults();
       },
       0, 20, true},
      {"another width", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, kRed, 8); }, 3, 20, true},
      {"another rectangle", [](Renderer& r) { r.FillInnerGlow({0, 0, 20, 20}, kRed, 4); }, 39, 20, false},
      {"another colour", [](Renderer& r) { r.FillInnerGlow({0, 0, 40, 40}, kBlue, 4); }, 0, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(
        run,
        [&](Renderer& r) {
          r.FillInnerGlow({0, 0, 40, 40}, kRed, 4);
          r.Clear(kBlack);
          c.second(r);
        },
        UseRecorder::No);
    EXPECT_EQ(run.Pixel(c.x, c.y)[2] > 40, c.lit);
  }
  // At another scale the glow is made anew: pixel for pixel as if drawn cold.
  ShapeRun cold, warm;
  PaintShapes(
      cold,
      [](Renderer& r) {
        r.SetDpi(192);
        r.FillInnerGlow({0, 0, 20, 20}, kRed, 4);
      },
      UseRecorder::No);
  PaintShapes(
      warm,
      [](Renderer& r) {
        r.FillInnerGlow({0, 0, 20, 20}, kRed, 4);
        r.Clear(kBlack);
        r.SetDpi(192);
        r.FillInnerGlow({0, 0, 20, 20}, kRed, 4);
      },
      UseRecorder::No);
  for (std::uint32_t x = 0; x < 10; ++x) EXPECT_EQ(cold.Pixel(x, 20), warm.Pixel(x, 20)) << x;
}

TEST(PainterEffects, LargeShadowsAreKeptPerKeyInSixSlots) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 8, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  // Blur 4 adds 13 pixels a side: 474 x 474 DIPs make a 500 x 500 bitmap.
  renderer.DrawShadow({0, 0, 474, 474}, 4, kRed, 4, 0, 0);
  EXPECT_EQ(renderer.CachedShadowCount(), 1u);
  renderer.DrawShadow({0, 0, 474, 474}, 4, kRed, 4, 0, 0);
  EXPECT_EQ(renderer.CachedShadowCount(), 1u) << "the same shadow again reuses its bitmap";
  renderer.DrawShadow({0, 0, 474, 474}, 4, kRed, 5, 0, 0);
  EXPECT_EQ(renderer.CachedShadowCount(), 2u) << "another blur is another bitmap";
  renderer.DrawShadow({0, 0, 474, 474}, 4, kBlue, 4, 0, 0);
  EXPECT_EQ(renderer.CachedShadowCount(), 3u) << "another colour is another bitmap";
  renderer.DrawShadow({0, 0, 374, 374}, 4, kRed, 4, 0, 0);  // 400 x 400 = 160000 pixels
  EXPECT_EQ(renderer.CachedShadowCount(), 3u) << "a small shadow takes no slot";
  renderer.DrawShadow({0, 0, 474, 374}, 4, kRed, 4, 0, 0);  // 500 x 400 = 200000 pixels
  EXPECT_EQ(renderer.CachedShadowCount(), 4u) << "200000 pixels take a slot";
  for (int i = 0; i < 6; ++i) renderer.DrawShadow({static_cast<float>(i), 0, 474, 474}, 4, kRed, 6, 0, 0);
  EXPECT_EQ(renderer.CachedShadowCount(), 6u) << "six slots, the least recently used replaced";
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  renderer.ReleaseDeviceResources();
  EXPECT_EQ(renderer.CachedShadowCount(), 0u);

  // A kept shadow is drawn from its slot: no bitmap is made for it again, so
  // a bitmap creation that would fail does not touch it.
  ShapeRun kept;
  PaintShapes(
      kept,
      [](Renderer& r) {
        r.DrawShadow({0, 0, 474, 474}, 4, kRed, 4, 0, 0);
        r.Clear(kBlack);
        d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
        r.DrawShadow({0, 0, 474, 474}, 4, kRed, 4, 0, 0);
        d2d::testing::ClearForcedResults();
      },
      UseRecorder::No);
  EXPECT_EQ(kept.Pixel(20, 20), kRedPixel);
}

// A kept shadow is found only by a key equal in every field.
TEST(ShadowKey, EveryFieldIsPartOfTheKey) {
  const vx::ui::ShadowKey a{.rect = {0, 0, 10, 10}, .radius = 2, .blur = 4, .scale = 1, .color = 0xFF000000u};
  const std::function<void(vx::ui::ShadowKey&)> changes[] = {
      [](auto& k) { k.rect.x = 1; },       [](auto& k) { k.rect.y = 1; },  [](auto& k) { k.rect.width = 11; },
      [](auto& k) { k.rect.height = 11; }, [](auto& k) { k.radius = 3; },  [](auto& k) { k.blur = 5; },
      [](auto& k) { k.scale = 2; },        [](auto& k) { k.color = 0xFF0000FFu; },
      [](auto& k) { k.space = vx::ui::ShadowSpace::Device; }};
  EXPECT_TRUE(a == a);
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    vx::ui::ShadowKey b = a;
    changes[i](b);
    EXPECT_FALSE(b == a) << "change " << i;
  }
}

TEST(ByteBoundedCache, KeepsByKeyAndDropsTheLeastRecentlyUsedPastItsBudget) {
  vx::ui::ByteBoundedCache<vx::ui::ShadowKey, int> cache(100);
  const vx::ui::ShadowKey a{.rect = {0, 0, 10, 10}, .radius = 2, .blur = 4, .scale = 1, .color = 0xFF000000u};
  vx::ui::ShadowKey blurred = a;
  blurred.blur = 5;
  vx::ui::ShadowKey moved = a;
  moved.rect.x = 1;
  ASSERT_NE(cache.Insert(a, 1, 40), nullptr);
  ASSERT_NE(cache.Insert(blurred, 2, 40), nullptr);
  ASSERT_NE(cache.Find(a), nullptr);
  EXPECT_EQ(*cache.Find(a), 1);
  EXPECT_EQ(*cache.Find(blurred), 2) << "the blur is part of the key";
  EXPECT_EQ(cache.Find(moved), nullptr);
  EXPECT_EQ(cache.Bytes(), 80u);
  // a was used last: the blurred entry goes to make room.
  cache.Find(a);
  ASSERT_NE(cache.Insert(moved, 3, 40), nullptr);
  EXPECT_EQ(cache.Find(blurred), nullptr);
  EXPECT_NE(cache.Find(a), nullptr);
  EXPECT_EQ(cache.Bytes(), 80u);
  // Replacing a key's value does not count its old bytes twice.
  cache.Insert(a, 4, 60);
  EXPECT_EQ(*cache.Find(a), 4);
  EXPECT_EQ(cache.Bytes(), 100u);
  EXPECT_EQ(cache.Insert(blurred, 5, 101), nullptr) << "larger than the whole budget";
  EXPECT_EQ(cache.Count(), 2u);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Bytes(), 0u);
}

// Under a grid-like scale the shadow is made at the frame's own pixels and
// drawn pixel for pixel: the frame drawn from a cold cache, the next from the
// kept bitmap, and the same shadow drawn untransformed at the rectangle it
// lands on are one image.
TEST(PainterEffects, ScaledShadowIsKeptAtDevicePixelsAndDrawnAsMade) {
  constexpr float kScale = 7.0f / 9.0f;
  const Transform grid{.m11 = kScale, .m22 = kScale, .dx = 3.25f, .dy = 5.5f};
  const Rect box{20, 20, 700, 500};
  auto frame = [](Renderer& renderer, const std::function<void(Renderer&)>& draw) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    if (!renderer.BeginFrame()) return pixels;
    renderer.Clear({1, 1, 1, 1});
    draw(renderer);
    if (!renderer.EndFrame(nullptr, nullptr) || !renderer.ReadbackPixels(&pixels, &width, &height)) pixels.clear();
    return pixels;
  };
  auto scaled = [&](Renderer& r) {
    r.PushTransform(grid);
    r.DrawShadow(box, 4, kRed, 8, 0, 3);
    r.PopTransform();
  };
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(640, 480, 96));
  const std::vector<std::uint8_t> cold = frame(renderer, scaled);
  EXPECT_EQ(renderer.CachedShadowCount(), 1u);
  const std::vector<std::uint8_t> warm = frame(renderer, scaled);
  EXPECT_EQ(renderer.CachedShadowCount(), 1u);
  ASSERT_EQ(cold.size(), 640u * 480u * 4u);
  EXPECT_TRUE(cold == warm) << "the kept bitmap draws what the first frame drew";

  Renderer plain;
  ASSERT_TRUE(plain.AttachOffscreen(640, 480, 96));
  const std::vector<std::uint8_t> untransformed = frame(plain, [&](Renderer& r) {
    r.DrawShadow({box.x * kScale + grid.dx, (box.y + 3) * kScale + grid.dy, box.width * kScale, box.height * kScale},
                 4 * kScale, kRed, 8 * kScale, 0, 0);
  });
  EXPECT_TRUE(warm == untransformed) << "one bitmap pixel per device pixel";
  // Red under the box, white past its blurred edge.
  EXPECT_LT(warm[(200u * 640u + 300u) * 4u + 1u], 0x10);
  EXPECT_EQ(warm[(470u * 640u + 630u) * 4u + 1u], 0xFF);
}

}  // namespace
}  // namespace vx::ui
