// The chrome style painters and the named-style dispatch: detail thresholds,
// accent colours, the catalogue rules, the choice of the style in force, the
// three painting paths and the raster cache; and both targets drawing one
// picture.
#include "toolkit/chrome/chrome_styles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "platform/wic/wic.h"
#include "platform/win32/gdi.h"
#include "tests/toolkit/chrome/chrome_test_support.h"
#include "toolkit/painter/coverage_canvas.h"

namespace vx::ui {
namespace {

using testing::PrimitiveKind;

class ChromeStylesTest : public testing::RecordingChromeTest {
 protected:
  void SetUp() override {
    RecordingChromeTest::SetUp();
    renderer_.SetDrawCounting(DrawCounting::On);
    SetChosenChromeStyle("");
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(false);
    ThreadChromeStyleRasterCache() = {};
  }
  void TearDown() override {
    SetChosenChromeStyle("");
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(false);
    RecordingChromeTest::TearDown();
  }
  const DrawCounters& Counts() const { return renderer_.DrawCounters(); }
  void Reset() {
    renderer_.ResetDrawCounters();
    Clear();
  }
  void Paint(std::string_view name, const Rect& rect, float softness) {
    const ChromeStylePainter painter = FindChromeStylePainter(name);
    ASSERT_NE(painter, nullptr) << name;
    painter(renderer_, rect, softness);
  }
  // The radius of the first glow circle drawn (the largest layer).
  float FirstCircleRadius() const {
    for (const testing::PrimitiveRecord& r : Records()) {
      if (r.kind == PrimitiveKind::Circle) return r.param;
    }
    return -1;
  }
  std::size_t ImageRecords() const {
    std::size_t n = 0;
    for (const testing::PrimitiveRecord& r : Records()) n += r.kind == PrimitiveKind::Image ? 1 : 0;
    return n;
  }
  // A theme naming a style, under a preset id that is not "default".
  void UseThemeStyle(std::string_view style, float gap = 12) {
    Theme theme = CurrentTheme();
    theme.ChromeStyleName = style;
    theme.ChromeStyleSize = gap;
    theme.ChromeStyleAllowed = true;
    SetTheme(theme);
  }
};

const Rect kRect{10, 20, 300, 100};

// ---- painters ----

TEST_F(ChromeStylesTest, DetailShapesStopAtTheirSoftness) {
  struct Case {
    const char* style;
    float softness;
    std::uint32_t DrawCounters::*counter;
    std::uint32_t expected;
  } cases[] = {
      {"prism-coral", 0.69f, &DrawCounters::rounded_rects, 2}, {"prism-coral", 0.7f, &DrawCounters::rounded_rects, 0},
      {"emo-hearts", 0.55f, &DrawCounters::polygons, 7},       {"emo-hearts", 0.56f, &DrawCounters::polygons, 0},
      {"emo-stars", 0.55f, &DrawCounters::polygons, 42},       {"emo-stars", 0.56f, &DrawCounters::polygons, 0},
  };
  for (const Case& c : cases) {
    Reset();
    Paint(c.style, kRect, c.softness);
    EXPECT_EQ(Counts().*c.counter, c.expected) << c.style << " at " << c.softness;
  }
}

TEST_F(ChromeStylesTest, HarborDropsItsBarAtSixTenths) {
  const auto bars = [&] {
    int n = 0;
    for (const testing::PrimitiveRecord& r : Records()) n += r.kind == PrimitiveKind::Rect && r.color == 0x8CF0A02Au;
    return n;
  };
  Paint("prism-harbor", kRect, 0.59f);
  EXPECT_EQ(bars(), 1);
  Reset();
  Paint("prism-harbor", kRect, 0.6f);
  EXPECT_EQ(bars(), 0);
}

TEST_F(ChromeStylesTest, FieldPainterUsesTheColoursOfItsLookup) {
  ApplyChromeAccentPreset("default");
  const ChromeStylePainter field = FindChromeStylePainter("win31-hotdog-field");
  ASSERT_NE(field, nullptr);
  field(renderer_, kRect, 0);
  std::vector<std::uint32_t> bands;
  for (const testing::PrimitiveRecord& r : Records()) {
    if (r.kind == PrimitiveKind::Rect) bands.push_back(r.color);
  }
  ASSERT_EQ(bands.size(), 40u);  // #280000 to #500000: 40 steps
  // Each band takes the colour at its middle: half a step in from each end.
  EXPECT_NEAR(testing::RedByte(bands.front()), 0x28, 1);
  EXPECT_NEAR(testing::RedByte(bands.back()), 0x50, 1);
  EXPECT_EQ(bands.front() & 0xFF00FFFFu, 0xFF000000u);
  const auto& triangles = Records();
  std::vector<std::uint32_t> ribbon;
  for (const testing::PrimitiveRecord& r : triangles) {
    if (r.kind == PrimitiveKind::Triangle) ribbon.push_back(r.color);
  }
  ASSERT_FALSE(ribbon.empty());
  // Alpha 0.48; from #FF4040 on the left toward #FFCC00 on the right.
  EXPECT_EQ(testing::AlphaByte(ribbon.front()), 122);
  EXPECT_EQ(ribbon.front() & 0xFF0000u, 0xFF0000u);
  EXPECT_LT((ribbon.front() >> 8) & 0xFF, 0x50u);
  EXPECT_GT((ribbon.back() >> 8) & 0xFF, 0xB0u);
  EXPECT_LT(ribbon.back() & 0xFF, 0x10u);
}

// The suffix painters' main glow: the highlight's colour at its alpha
// (0.16 for "-mist", 0.22 for "-glow"), spread over the glow's layers.
TEST_F(ChromeStylesTest, SuffixGlowsTakeTheHighlightAtTheirAlpha) {
  for (const auto& [name, alpha] : {std::pair{"default-mist", 0.16f}, std::pair{"default-glow", 0.22f}}) {
    Reset();
    Paint(name, kRect, 0);
    const testing::PrimitiveRecord* glow = nullptr;
    for (const testing::PrimitiveRecord& r : Records()) {
      if (r.kind == PrimitiveKind::Circle && glow == nullptr) glow = &r;
    }
    ASSERT_NE(glow, nullptr) << name;
    EXPECT_EQ(glow->color & 0xFFFFFFu, 0xB8D8F0u) << name;
    const float layers = 14;  // round(alpha x 255 x 0.6) is above 14 for both
    EXPECT_NEAR(testing::AlphaByte(glow->color), (1 - std::pow(1 - alpha, 1 / layers)) * 255, 1) << name;
  }
}

TEST_F(ChromeStylesTest, CanopyWedgesCentreAboveTheLeftThird) {
  Paint("machi-canopy", kRect, 0);
  int wedges = 0;
  for (const testing::PrimitiveRecord& r : Records()) {
    if (r.kind != PrimitiveKind::Triangle) continue;
    const auto& t = recorder_.Triangles()[r.aux];
    EXPECT_FLOAT_EQ(t.p0x, kRect.x + 84);
    EXPECT_FLOAT_EQ(t.p0y, kRect.y - 30);
    EXPECT_NEAR(std::hypot(t.p1x - t.p0x, t.p1y - t.p0y), 220, 0.01);
    ++wedges;
  }
  EXPECT_GE(wedges, 5);
}

TEST_F(ChromeStylesTest, RainbowPaletteWrapsBothWays) {
  EXPECT_EQ(testing::Packed(RainbowColor(0)), 0xFFE40303u);
  EXPECT_EQ(testing::Packed(RainbowColor(5)), 0xFF732982u);
  EXPECT_EQ(testing::Packed(RainbowColor(6)), 0xFFE40303u);
  EXPECT_EQ(testing::Packed(RainbowColor(-1)), 0xFF732982u);
}

// ---- both targets draw one picture ----

std::array<std::array<double, 3>, 4> QuadrantMeans(const std::uint8_t* bgra, int width, int height) {
  std::array<std::array<double, 3>, 4> sums{};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int q = (y * 2 / height) * 2 + x * 2 / width;
      const std::uint8_t* p = bgra + (static_cast<std::size_t>(y) * width + x) * 4;
      for (int c = 0; c < 3; ++c) sums[q][c] += p[2 - c];
    }
  }
  for (auto& q : sums) {
    for (double& c : q) c /= width * height / 4.0;
  }
  return sums;
}

TEST(ChromeStyleTargetsTest, RasterAndDisplayListAgree) {
  constexpr int kW = 240;
  constexpr int kH = 160;
  const Rect space{0, 0, kW, kH};
  for (const char* style : {"prism", "prism-coral", "machi-aurora", "rainbow-bloom", "emo-hearts", "default-glow"}) {
    CoverageCanvas canvas(kW, kH, space);
    FindChromeStyleRasterPainter(style)(canvas, space, 0);
    std::vector<std::uint8_t> raster(static_cast<std::size_t>(kW) * kH * 4);
    std::memcpy(raster.data(), canvas.Pixels().data(), raster.size());

    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(kW, kH, 96));
    ASSERT_TRUE(renderer.BeginFrame());
    renderer.Clear({0, 0, 0, 1});
    FindChromeStylePainter(style)(renderer, space, 0);
    FrameCapture capture;
    ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
    ASSERT_TRUE(capture.valid);

    const auto a = QuadrantMeans(raster.data(), kW, kH);
    const auto b = QuadrantMeans(capture.pixels.data(), kW, kH);
    for (int q = 0; q < 4; ++q) {
      // The renderer rounds each faint glow layer's alpha to 8 bits, so the
      // stacked layers differ by a few levels.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[q][c], b[q][c], 12.0) << style << " quadrant " << q << " channel " << c;
    }
  }
}

TEST(ChromeStyleTargetsTest, RasterProbes) {
  const Rect space{0, 0, 400, 200};
  CoverageCanvas coral(200, 100, space);
  FindChromeStyleRasterPainter("prism-coral")(coral, space, 0);
  const auto near = [](std::uint32_t got, std::uint32_t want, int tolerance) {
    for (int shift : {16, 8, 0}) {
      const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
      if (std::abs(d) > tolerance) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(coral.PixelAt(180, 0), 0xF4B0C0, 8)) << std::hex << coral.PixelAt(180, 0);
  EXPECT_TRUE(near(coral.PixelAt(180, 99), 0xE85A48, 8)) << std::hex << coral.PixelAt(180, 99);

  // No background: the canvas's opaque black shows between the ribbons.
  CoverageCanvas flag(200, 600, {0, 0, 200, 600});
  FindChromeStyleRasterPainter("rainbow")(flag, {0, 0, 200, 600}, 0);
  int black = 0;
  for (int y = 0; y < 600; ++y) black += flag.PixelAt(100, y) == 0xFF000000u ? 1 : 0;
  EXPECT_GT(black, 0);
  EXPECT_LT(black, 600);
}

// ---- names and choice ----

TEST_F(ChromeStylesTest, CatalogueShape) {
  EXPECT_EQ(ChromeStyleCatalog[0].name, "default");
  EXPECT_EQ(ChromeStyleCatalog[63].name, "macintosh-dark-field");
  EXPECT_EQ(ChromeStyleCatalog[63].imageId, 633u);
  EXPECT_EQ(ChromeStyleCatalog[63].softImageId, 733u);
  EXPECT_EQ(ChromeStyleCatalog[0].softImageId, 521u);
  const ChromeStyleRun prism = ChromeStylesOfFamily("prism");
  ASSERT_EQ(prism.count, 5u);
  EXPECT_EQ(prism.entries[4].name, "prism-coral");
  EXPECT_EQ(std::wstring(prism.entries[0].displayName), L"Crystal Spectrum");
  struct Row {
    const char* name;
    const wchar_t* display;
    const char* family;
    std::uint32_t image, soft;
  } rows[] = {
      {"default-mist", L"Blue Streaks", "default", 601, 701},
      {"win31-glow", L"Glass Office", "win31", 620, 720},
      {"macintosh-dark-field", L"Old Radio", "macintosh-dark", 633, 733},
      {"machi-aurora", L"Aurora", "machi", 544, 564},
      {"rainbow", L"Flag", "rainbow", 0, 0},
      {"emo-hearts", L"Hearts", "emo", 550, 570},
  };
  for (const Row& row : rows) {
    const ChromeStyleEntry* entry = FindChromeStyle(row.name);
    ASSERT_NE(entry, nullptr) << row.name;
    EXPECT_EQ(std::wstring(entry->displayName), row.display) << row.name;
    EXPECT_EQ(entry->family, row.family) << row.name;
    EXPECT_EQ(entry->imageId, row.image) << row.name;
    EXPECT_EQ(entry->softImageId, row.soft) << row.name;
  }
  EXPECT_EQ(ChromeStylesOfFamily("nope").entries, ChromeStyleCatalog);
  EXPECT_EQ(ChromeStylesOfFamily("nope").count, 0u);
  EXPECT_EQ(ChromeStylesOfFamily("").entries, nullptr);
}

TEST_F(ChromeStylesTest, NameRules) {
  struct Case {
    const char* name;
    const char* normalized;
    bool found;
    bool painter;
    const char* suffix;
  } cases[] = {
      {"machi-grove", "machi-canopy", true, true, ""},
      {"prism-spectrum", "prism", true, true, ""},
      {"MACHI", "prism", false, false, ""},
      {"machi.png", "prism", false, false, ""},
      {"none", "none", false, false, ""},
      {"default-glow", "default-glow", true, true, "glow"},
      {"machi-glow", "prism", false, false, "glow"},
      {"default", "default", true, false, ""},
      {"-mist", "prism", false, false, ""},
      {"x-mist", "prism", false, false, "mist"},
      {"win31-hotdog-field", "win31-hotdog-field", true, true, "field"},
      {"rain", "prism", false, false, ""},  // names match whole, not by their start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeChromeStyleName(c.name), c.normalized) << c.name;
    EXPECT_EQ(FindChromeStyle(c.name) != nullptr, c.found) << c.name;
    EXPECT_EQ(FindChromeStylePainter(c.name) != nullptr, c.painter) << c.name;
    EXPECT_EQ(FindChromeStyleRasterPainter(c.name) != nullptr, c.painter) << c.name;
    EXPECT_EQ(ChromeStyleSuffix(c.name), c.suffix) << c.name;
  }
  EXPECT_EQ(FindChromeStyle("machi-grove")->name, "machi-canopy");
  for (const auto& [name, valid] : {std::pair{"machi", true}, std::pair{"machi.png", false}, std::pair{"a:b", false},
                                    std::pair{"a/b", false}, std::pair{"a\\b", false}, std::pair{"", false}}) {
    EXPECT_EQ(IsValidChromeStyleName(name), valid) << name;
    EXPECT_EQ(IsInvalidChromeStyleName(name), !valid) << name;
  }
  EXPECT_TRUE(IsNoneChromeStyle(""));
  EXPECT_TRUE(IsNoneChromeStyle("none"));
  EXPECT_FALSE(IsNoneChromeStyle("prism"));
  const std::pair<const char*, const char*> aliases[] = {
      {"prism-spectrum", "prism"}, {"machi-grove", "machi-canopy"}, {"machi-ink", "machi-storm"},
      {"machi-tide", "machi-storm"}, {"machi-ember", "machi-neon"}, {"machi-plum", "machi-aurora"},
      {"machi-paper", "machi"},    {"machi-lattice", "machi"},      {"machi-slate", "machi"}};
  for (const auto& [old_name, current] : aliases) EXPECT_EQ(ResolveChromeStyleAlias(old_name), current) << old_name;
  EXPECT_EQ(ChromeStyleFamily("prism-spectrum"), "prism");
  EXPECT_EQ(ChromeStyleFamily("machi-grove"), "");
  EXPECT_TRUE(IsChromeStyleAvailable("none"));
  EXPECT_TRUE(IsChromeStyleAvailable("rainbow"));
  EXPECT_TRUE(IsChromeStyleAvailable("default"));  // by its image id
  EXPECT_FALSE(IsChromeStyleAvailable("MACHI"));
}

TEST_F(ChromeStylesTest, PresetStylesAndTheThemesVariants) {
  EXPECT_EQ(ChromeStyleOfThemePreset(""), "none");
  EXPECT_EQ(ChromeStyleOfThemePreset("default"), "none");
  EXPECT_EQ(ChromeStyleOfThemePreset("machi"), "machi");
  EXPECT_EQ(ChromeStyleOfThemePreset("no-such-preset"), "none");

  struct Case {
    const char* themeStyle;
    const char* first;  // null: no variants
    std::size_t count;
  } cases[] = {{"machi-neon", "machi", 5}, {"prism-spectrum", "prism", 5}, {"win31-glow", "win31", 4},
               {"none", nullptr, 0},       {"MACHI", nullptr, 0},           {"", nullptr, 0}};
  for (const Case& c : cases) {
    UseThemeStyle(c.themeStyle);
    const ChromeStyleRun run = ThemeChromeStyleVariants();
    EXPECT_EQ(run.count, c.count) << c.themeStyle;
    if (c.first == nullptr) {
      EXPECT_EQ(run.entries, nullptr) << c.themeStyle;
    } else {
      ASSERT_NE(run.entries, nullptr) << c.themeStyle;
      EXPECT_EQ(run.entries[0].name, c.first) << c.themeStyle;
    }
  }
}

TEST_F(ChromeStylesTest, DefaultGlowUsesTheDefaultAccents) {
  ApplyChromeAccentPreset("win31-hotdog");
  ASSERT_NE(FindChromeStylePainter("default-glow"), nullptr);
  EXPECT_EQ(testing::Packed(ThreadChromeAccentColors().top), 0xFF0C141Cu);
  EXPECT_EQ(testing::Packed(ThreadChromeAccentColors().bottom), 0xFF1A3048u);
  struct Accent {
    const char* family;
    std::uint32_t top, bottom, accent, highlight;
  } accents[] = {{"black", 0xFF080808, 0xFF1C1C1C, 0xFF8A8A8A, 0xFFE0E0E0},
                 {"win31-hotdog", 0xFF280000, 0xFF500000, 0xFFFFCC00, 0xFFFF4040},
                 {"light-pink", 0xFFFFF4F6, 0xFFF0D0D8, 0xFFE090B0, 0xFFFFFFFF}};
  for (const Accent& a : accents) {
    ASSERT_TRUE(ApplyChromeAccentPreset(a.family)) << a.family;
    const ChromeAccentColors& colours = ThreadChromeAccentColors();
    EXPECT_EQ(testing::Packed(colours.top), a.top) << a.family;
    EXPECT_EQ(testing::Packed(colours.bottom), a.bottom) << a.family;
    EXPECT_EQ(testing::Packed(colours.accent), a.accent) << a.family;
    EXPECT_EQ(testing::Packed(colours.highlight), a.highlight) << a.family;
  }
  EXPECT_FALSE(ApplyChromeAccentPreset("x"));
  EXPECT_EQ(testing::Packed(ColorFromArgb(0x00123456)), 0xFF123456u);
}

TEST_F(ChromeStylesTest, StyleInForce) {
  struct Case {
    const char* chosen;
    const char* theme;
    const char* preset;
    const char* active;
  } cases[] = {
      {"machi-neon", "machi", "machi", "machi-neon"},
      {"machi-neon", "prism", "prism", "prism"},
      {"", "default", "default", ""},
      {"", "machi", "machi", "machi"},
      {"none", "machi", "machi", ""},
      {"machi", "", "machi", ""},
  };
  for (const Case& c : cases) {
    ApplyThemePreset(c.preset);
    UseThemeStyle(c.theme);
    SetChosenChromeStyle(c.chosen);
    EXPECT_EQ(ActiveChromeStyleName(), c.active) << c.chosen << " under " << c.theme;
  }
}

TEST_F(ChromeStylesTest, ChosenStylePanelGapAndActive) {
  ApplyThemePreset("machi");
  UseThemeStyle("machi", 0);
  SetUiScale(0.75f);
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 9.0f);
  EXPECT_FALSE(ChromeStyleActive());  // the override is off
  SetChromeStyleOverride(true);
  EXPECT_TRUE(ChromeStyleActive());
  Theme unstyled = CurrentTheme();
  unstyled.ChromeStyleAllowed = false;
  SetTheme(unstyled);
  EXPECT_FALSE(ChromeStyleActive()) << "the theme does not allow styles";
  SetUiScale(1.0f);
  UseThemeStyle("machi", 14);
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 14.0f);
  SetChosenChromeStyle("none");
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 0.0f) << "no style chosen";
  SetChosenChromeStyle("");
  ApplyChromeStyleFlags("none");
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 0.0f);
  EXPECT_FALSE(ChromeStyleOverride());
  EXPECT_FALSE(ChromeStyleActive());
  ApplyChromeStyleFlags("machi-neon");
  EXPECT_TRUE(ChromeStyleEnabled());
  SetChosenChromeStyle("machi.png");
  EXPECT_EQ(ChosenChromeStyleName(), "prism");
}

// ---- dispatch ----

TEST_F(ChromeStylesTest, UnknownNamesAndThinRectanglesPaintNothing) {
  for (const char* name : {"MACHI", "machi.png", "default", "machi-glow"}) {
    Reset();
    PaintChromeStyle(renderer_, kRect, name, 0);
    // "default" has neither images nor a painter: only its clip.
    EXPECT_EQ(Counts().rects + Counts().circles + Counts().polygons + Counts().images, 0u) << name;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Rect& r : {Rect{0, 0, 1, 100}, Rect{0, 0, 100, 1}, Rect{nan, 0, 100, 100}, Rect{0, 0, 100, nan}}) {
    Reset();
    PaintChromeStyle(renderer_, r, "none", 0);
    PaintChromeStyle(renderer_, r, "prism", 20);
    EXPECT_EQ(Counts().Total(), 0u);
  }
  Reset();
  Theme theme = CurrentTheme();
  theme.WindowBackground = {0.1f, 0.2f, 0.3f, 1};
  SetTheme(theme);
  PaintChromeStyle(renderer_, kRect, "none", 0);
  EXPECT_EQ(Counts().rects, 1u);
  EXPECT_EQ(Counts().clips, 1u);
  ASSERT_FALSE(Records().empty());
  EXPECT_EQ(Records().back().color, testing::Packed(theme.WindowBackground)) << "the window's background";
}

TEST_F(ChromeStylesTest, AliasesPaintTheirCurrentStyle) {
  PaintChromeStyle(renderer_, kRect, "machi-grove", 0);
  const auto aliased = Kinds();
  Reset();
  PaintChromeStyle(renderer_, kRect, "machi-canopy", 0);
  EXPECT_EQ(Kinds(), aliased);
  EXPECT_FALSE(aliased.empty());
}

TEST_F(ChromeStylesTest, DisplayListSoftnessOrRaster) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Rect rect;
    float blur;
    float softness;  // -1: drawn from the raster
  } cases[] = {
      {kRect, 0.5f, 0.0125f}, {{0, 0, 7, 500}, 0.6f, 0.015f}, {kRect, 0.6f, -1}, {kRect, nan, 0}, {kRect, 60, -1},
      {{0, 0, 7, 500}, 60, 1},  // the softness stops at 1
  };
  for (const Case& c : cases) {
    Reset();
    PaintChromeStyle(renderer_, c.rect, "prism", c.blur);
    if (c.softness < 0) {
      EXPECT_EQ(ImageRecords(), 1u) << c.blur;
      EXPECT_EQ(Counts().circles, 0u);
    } else {
      EXPECT_EQ(ImageRecords(), 0u) << c.blur;
      const float m = std::min(c.rect.width, c.rect.height);
      EXPECT_NEAR(FirstCircleRadius(), 0.85f * m * (1 + 0.6f * c.softness), 1e-3) << c.blur;
    }
  }
}

TEST_F(ChromeStylesTest, RasterLongSide) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ChromeStyleRasterLongSide(1000, 4), 384);
  EXPECT_EQ(ChromeStyleRasterLongSide(1000, 40), 128);
  EXPECT_EQ(ChromeStyleRasterLongSide(300, 1), 128) << "the blur divides by at least 2";
  EXPECT_EQ(ChromeStyleRasterLongSide(1440, 18), 128);
  EXPECT_EQ(ChromeStyleRasterLongSide(1000, nan), 384);
  EXPECT_EQ(ChromeStyleRasterLongSide(nan, 4), 128);
}

TEST_F(ChromeStylesTest, RasterCacheSizeReuseAndReblur) {
  ChromeStyleRasterCache& cache = ThreadChromeStyleRasterCache();
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 18));
  EXPECT_EQ(cache.width, 128);
  EXPECT_EQ(cache.height, 80);
  EXPECT_NEAR(cache.sigma, 1.6f, 1e-5);
  EXPECT_NE(cache.basePixels, cache.blurredPixels);
  const std::uint64_t first = cache.version;
  EXPECT_EQ(first, 1u);
  {
    // The raster painter draws every detail: softness 0.
    const Rect space{0, 0, 1440, 900};
    CoverageCanvas canvas(128, 80, space);
    FindChromeStyleRasterPainter("prism")(canvas, space, 0.0f);
    EXPECT_EQ(cache.basePixels, canvas.Pixels());
  }

  // The same frame's panels: nothing repainted or re-blurred.
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 18));
  EXPECT_EQ(cache.version, first);
  // Sigma within 2 %: kept; beyond: re-blurred and a new version.
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 18.3f));
  EXPECT_EQ(cache.version, first);
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 19));
  EXPECT_EQ(cache.version, first + 1);

  // Aspect 1.60 to 1.65 stretches the raster; 1.70 repaints it.
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 40));
  const std::vector<std::uint32_t> base = cache.basePixels;
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1485, 900}, "prism", 40));
  EXPECT_FLOAT_EQ(cache.aspect, 1.6f);
  EXPECT_EQ(cache.basePixels, base);
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1530, 900}, "prism", 40));
  EXPECT_FLOAT_EQ(cache.aspect, 1.7f);
  EXPECT_EQ(cache.height, 75);
  // A new name repaints and blurs anew; a small or painter-less request fails.
  const std::uint64_t before_emo = cache.version;
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1530, 900}, "emo", 40));
  EXPECT_EQ(cache.name, "emo");
  EXPECT_EQ(cache.version, before_emo + 1);
  // Another long side at the same aspect repaints; portrait rasters take the
  // long side down; the short side is at least 8.
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1530, 900}, "emo", 4));
  EXPECT_EQ(cache.width, 384);
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 900, 1440}, "prism", 18));
  EXPECT_EQ(cache.width, 80);
  EXPECT_EQ(cache.height, 128);
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 40}, "prism", 18));
  EXPECT_EQ(cache.width, 128);
  EXPECT_EQ(cache.height, 8);
  EXPECT_FALSE(PaintChromeStyleRaster(renderer_, {0, 0, 7, 500}, "prism", 40));
  EXPECT_FALSE(PaintChromeStyleRaster(renderer_, {0, 0, 700, 500}, "default", 40));
}

TEST_F(ChromeStylesTest, TheRasterIsDrawnBlurredOverTheRectangleAtFullOpacity) {
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {5, 6, 64, 40}, "prism", 18));
  ASSERT_EQ(ImageRecords(), 1u);
  const Rect drawn = testing::GeometryRect(Records().back());
  EXPECT_EQ((std::array<float, 4>{drawn.x, drawn.y, drawn.width, drawn.height}),
            (std::array<float, 4>{5, 6, 64, 40}));
  EXPECT_EQ(Records().back().param, 1.0f);

  // On a painter that draws, the picture is the blurred raster.
  const ChromeStyleRasterCache& cache = ThreadChromeStyleRasterCache();
  const auto frame = [](const std::function<void(Renderer&)>& draw) {
    Renderer r;
    FrameCapture capture;
    EXPECT_TRUE(r.AttachOffscreen(64, 40, 96));
    EXPECT_TRUE(r.BeginFrame());
    draw(r);
    EXPECT_TRUE(r.EndFrame(nullptr, &capture));
    return capture.pixels;
  };
  const auto styled = frame([](Renderer& r) { PaintChromeStyleRaster(r, {0, 0, 64, 40}, "prism", 18); });
  ASSERT_NE(cache.blurredPixels, cache.basePixels);
  const auto blurred = frame([&cache](Renderer& r) {
    r.DrawBitmap({.pixels = reinterpret_cast<const std::uint8_t*>(cache.blurredPixels.data()),
                  .width = cache.width,
                  .height = cache.height,
                  .version = 1,
                  .key = 12345},
                 {0, 0, 64, 40});
  });
  EXPECT_EQ(styled, blurred);
}

// Registers a PNG of a plain w x h picture under the resource id.
void RegisterStylePicture(std::int32_t id, std::uint32_t w, std::uint32_t h) {
  static std::vector<std::vector<std::uint8_t>> kept;  // registered bytes stay alive
  const std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4, 200);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(wic::EncodePng({.pixels = pixels.data(), .width = w, .height = h, .stride = std::size_t{w} * 4}, &png)
                  .ok());
  kept.push_back(std::move(png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, id, kept.back().data(), kept.back().size()));
}

// With its images present a style is drawn from them: the sharp image
// covering the rectangle, the soft one over it at blur / 14 (when above
// 0.001), then the veil of the theme's background.
TEST_F(ChromeStylesTest, ImagesCoverTheRectangleWithTheSoftImageFadedInByTheBlur) {
  constexpr std::int32_t kSharp = 31501;
  constexpr std::int32_t kSoft = 31502;
  RegisterStylePicture(kSharp, 40, 20);
  RegisterStylePicture(kSoft, 40, 20);
  RegisterStylePicture(0, 40, 20);  // an id of 0 still names no image
  const ChromeStyleEntry both{"pictured", L"Pictured", "pictured", kSharp, kSoft};
  const ChromeStyleEntry sharpOnly{"sharp", L"Sharp", "sharp", kSharp, 0};
  struct Case {
    const ChromeStyleEntry* entry;
    float blur;
    float soft;  // opacity of the soft image; 0: not drawn
  } cases[] = {{&both, 0, 0},     {&both, 0.01f, 0}, {&both, 0.02f, 0.02f / 14}, {&both, 7, 0.5f},
               {&both, 28, 1},    {&sharpOnly, 7, 0}};
  for (const Case& c : cases) {
    Reset();
    ASSERT_TRUE(PaintChromeStyleImages(renderer_, kRect, *c.entry, c.blur)) << c.blur;
    std::vector<testing::PrimitiveRecord> images;
    for (const testing::PrimitiveRecord& r : Records()) {
      if (r.kind == PrimitiveKind::Image) images.push_back(r);
    }
    ASSERT_EQ(images.size(), c.soft > 0 ? 2u : 1u) << c.blur;
    // 2:1 in 3:1: as wide as the rectangle, centred down it.
    const Rect cover = testing::GeometryRect(images[0]);
    EXPECT_FLOAT_EQ(cover.x, kRect.x);
    EXPECT_FLOAT_EQ(cover.y, kRect.y - 25);
    EXPECT_FLOAT_EQ(cover.width, kRect.width);
    EXPECT_FLOAT_EQ(testing::GeometryRect(images.back()).height, 150);
    EXPECT_FLOAT_EQ(images[0].param, 1);
    if (c.soft > 0) {
      EXPECT_NEAR(images[1].param, c.soft, 1e-6) << c.blur;
    }
    ASSERT_EQ(Records().back().kind, PrimitiveKind::Rect);
    EXPECT_EQ(testing::AlphaByte(Records().back().color), 36);  // 0.14
  }
  // A style with a painter whose image is present is drawn from the image alone.
  RegisterStylePicture(506, 40, 20);
  Reset();
  PaintChromeStyle(renderer_, kRect, "prism", 0);
  EXPECT_EQ(ImageRecords(), 1u);
  EXPECT_EQ(Counts().circles, 0u) << "no painter";
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 506, nullptr, 0));  // withdrawn for the other tests
  const ChromeStyleEntry unpictured{"unpictured", L"Unpictured", "unpictured", 0, kSoft};
  EXPECT_FALSE(PaintChromeStyleImages(renderer_, kRect, unpictured, 7));
  const ChromeStyleEntry missing{"missing", L"Missing", "missing", 31503, kSoft};
  EXPECT_FALSE(PaintChromeStyleImages(renderer_, kRect, missing, 7));
}

TEST_F(ChromeStylesTest, CoverFitCoversAndCentres) {
  const Rect wide = CoverFitRect({0, 0, 100, 100}, {200, 100});
  EXPECT_FLOAT_EQ(wide.x, -50);
  EXPECT_FLOAT_EQ(wide.width, 200);
  EXPECT_FLOAT_EQ(wide.height, 100);
  const Rect tall = CoverFitRect({0, 0, 100, 100}, {100, 200});
  EXPECT_FLOAT_EQ(tall.y, -50);
  EXPECT_FLOAT_EQ(tall.height, 200);
}

}  // namespace
}  // namespace vx::ui
