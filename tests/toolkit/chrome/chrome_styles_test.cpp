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
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/wic/wic.h"
#include "platform/win32/gdi.h"
#include "tests/toolkit/chrome/chrome_test_support.h"
#include "toolkit/painter/coverage_canvas.h"

namespace vx::ui {
namespace {

using testing::PrimitiveKind;

// Fixture for the tests that paint through the recording renderer. The chosen style, the enable
// and override switches and the raster cache are reached through free functions and so outlive a
// test. SetUp and TearDown put the first three back, so that no case depends on what ran before
// it.
class ChromeStylesTest : public testing::RecordingChromeTest {
 protected:
  void SetUp() override {
    RecordingChromeTest::SetUp();
    renderer_.SetDrawCounting(DrawCounting::On);
    // An empty name means that nothing is chosen, which leaves the theme's own style in force. It
    // is not the same as "none", which switches styles off even when the theme names one.
    SetChosenChromeStyle("");
    SetChromeStyleEnabled(true);
    // With the override off ChromeStyleActive() is false whatever the theme says, so a test that
    // needs an active style turns it on itself.
    SetChromeStyleOverride(false);
    // An emptied cache starts its version again, which is why the cache test can expect exactly 1
    // after its first paint.
    ThreadChromeStyleRasterCache() = {};
  }
  void TearDown() override {
    SetChosenChromeStyle("");
    SetChromeStyleEnabled(true);
    SetChromeStyleOverride(false);
    RecordingChromeTest::TearDown();
  }
  const DrawCounters& Counts() const { return renderer_.DrawCounters(); }
  // Clears the counters and the records together. Both add up over successive paints, so a loop
  // over cases has to call this before each one or it would count the shapes of earlier cases as
  // well.
  void Reset() {
    renderer_.ResetDrawCounters();
    Clear();
  }
  // Calls the painter straight from the lookup, past PaintChromeStyle with its clip, images and
  // raster, so the records hold only the painter's own shapes. The ASSERT leaves this helper
  // alone: after a failed lookup the calling test runs on with nothing drawn.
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
    // No radius is negative, so a paint that drew no circle fails the comparison with the expected
    // radius instead of passing by chance.
    return -1;
  }
  // Tells the two painting paths apart: a style drawn from its raster leaves one image record, one
  // drawn as shapes leaves none.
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

// The shorter side is 100, so a radius of 0.7 in the element lists means 70 DIPs. The origin is
// not zero and differs in x and y, which exposes a painter that forgets the offset or swaps the
// axes.
const Rect kRect{10, 20, 300, 100};

// ---- painters ----

TEST_F(ChromeStylesTest, DetailShapesStopAtTheirSoftness) {
  struct Case {
    const char* style;
    float softness;
    // A pointer to member lets each row name the counter it is about, so one loop serves rounded
    // rectangles and polygons alike.
    std::uint32_t DrawCounters::*counter;
    std::uint32_t expected;
  } cases[] = {
      {"prism-coral", 0.69f, &DrawCounters::rounded_rects, 2}, {"prism-coral", 0.7f, &DrawCounters::rounded_rects, 0},
      {"emo-hearts", 0.55f, &DrawCounters::polygons, 7},       {"emo-hearts", 0.56f, &DrawCounters::polygons, 0},
      {"emo-stars", 0.55f, &DrawCounters::polygons, 42},       {"emo-stars", 0.56f, &DrawCounters::polygons, 0},
      {"emo-diary", 0.55f, &DrawCounters::polygons, 1},        {"emo-diary", 0.56f, &DrawCounters::polygons, 0},
  };
  for (const Case& c : cases) {
    Reset();
    Paint(c.style, kRect, c.softness);
    EXPECT_EQ(Counts().*c.counter, c.expected) << c.style << " at " << c.softness;
  }
}

TEST_F(ChromeStylesTest, HarborDropsItsBarAtSixTenths) {
  // The background bands are rectangles too, so the bar is picked out by its exact colour: F0A02A
  // at alpha 0.55, where 0.55 x 255 = 140.25 packs as 0x8C.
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
  // Puts other accents in force first. The lookup on the next line has to replace them with the
  // hotdog family's, or the bands below would come out in the default colours.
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
  // The red values at the two ends are 40.5 and 79.5, half a step inside 0x28 and 0x50, so either
  // rounding falls within the tolerance of 1.
  EXPECT_NEAR(testing::RedByte(bands.back()), 0x50, 1);
  // The mask removes red and keeps the rest: the band must be opaque, with no green and no blue.
  EXPECT_EQ(bands.front() & 0xFF00FFFFu, 0xFF000000u);
  const auto& triangles = Records();
  std::vector<std::uint32_t> ribbon;
  for (const testing::PrimitiveRecord& r : triangles) {
    // Collects the triangles of all the ribbons in drawing order, so front() is the left end of
    // the first ribbon and back() the right end of the last.
    if (r.kind == PrimitiveKind::Triangle) ribbon.push_back(r.color);
  }
  ASSERT_FALSE(ribbon.empty());
  // Alpha 0.48; from #FF4040 on the left toward #FFCC00 on the right.
  EXPECT_EQ(testing::AlphaByte(ribbon.front()), 122);
  // Red is FF at both ends of the blend and must not change along the ribbon. Green climbs from 40
  // to CC while blue falls from 40 to 0, so those two channels show which end a triangle belongs
  // to.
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
      // Keeps only the first circle, the largest layer of the main glow; later circles may belong
      // to the second glow, which has another colour.
      if (r.kind == PrimitiveKind::Circle && glow == nullptr) glow = &r;
    }
    ASSERT_NE(glow, nullptr) << name;
    EXPECT_EQ(glow->color & 0xFFFFFFu, 0xB8D8F0u) << name;
    const float layers = 14;  // round(alpha x 255 x 0.6) is above 14 for both
    // Layers of equal alpha a stack to 1 - (1 - a)^n, so each of the 14 takes 1 - (1 -
    // alpha)^(1/14). For 0.16 that is about 0.0124, or 3.2 of 255; for 0.22 about 0.0176, or 4.5.
    // Values this small round coarsely, hence the tolerance of a whole level.
    EXPECT_NEAR(testing::AlphaByte(glow->color), (1 - std::pow(1 - alpha, 1 / layers)) * 255, 1) << name;
  }
}

// The wedge centre is 0.28 of the width across, 84 of 300, and 0.3 of the height above the top
// edge, 30 of 100. The radius of 220 is in DIPs and does not follow the rectangle.
TEST_F(ChromeStylesTest, CanopyWedgesCentreAboveTheLeftThird) {
  Paint("machi-canopy", kRect, 0);
  int wedges = 0;
  for (const testing::PrimitiveRecord& r : Records()) {
    if (r.kind != PrimitiveKind::Triangle) continue;
    // The record holds only an index in aux; the corners are in the recorder's triangle list.
    // Corner 0 is the wedge's centre and corner 1 lies on its arc.
    const auto& t = recorder_.Triangles()[r.aux];
    EXPECT_FLOAT_EQ(t.p0x, kRect.x + 84);
    EXPECT_FLOAT_EQ(t.p0y, kRect.y - 30);
    EXPECT_NEAR(std::hypot(t.p1x - t.p0x, t.p1y - t.p0y), 220, 0.01);
    ++wedges;
  }
  // This counts triangles, not wedges. Five wedges give at least five, and more if an arc is cut
  // into several pieces.
  EXPECT_GE(wedges, 5);
}

TEST_F(ChromeStylesTest, RainbowPaletteWrapsBothWays) {
  EXPECT_EQ(testing::Packed(RainbowColor(0)), 0xFFE40303u);
  EXPECT_EQ(testing::Packed(RainbowColor(5)), 0xFF732982u);
  EXPECT_EQ(testing::Packed(RainbowColor(6)), 0xFFE40303u);
  // The remainder of a negative number is negative in C++, so a plain index % 6 would give -1 here
  // instead of the last colour.
  EXPECT_EQ(testing::Packed(RainbowColor(-1)), 0xFF732982u);
}

// ---- each painter draws its listed elements ----

// What a painter draws, read back from the records: a run of rectangles, a
// run of circles on one centre in one colour (a glow's layers, or a single
// circle), a strip of quads each starting where the last one's top edge ended
// (a ribbon or a ring arc), another polygon, or a rounded rectangle.
struct Drawn {
  // The kind says which vectors are filled: rectangles, circles and rounded rectangles use
  // records, strips and polygons use polygons and colors. The Check methods rely on this when they
  // take front() without testing for an empty vector.
  enum Kind { Rects, Circles, Strip, Polygon, Rounded } kind;
  std::vector<testing::PrimitiveRecord> records;  // rectangles, circles or the rounded rectangle
  std::vector<std::vector<Point>> polygons;
  std::vector<std::uint32_t> colors;  // one per polygon
};

// Rebuilds whole shapes from flat primitive records. Rectangles and circles are grouped into runs,
// and triangles are put back into polygons by their edge flags, then neighbouring quads into
// strips. Drawing order is kept, because PainterPicture compares shape by shape.
std::vector<Drawn> ReadBack(const std::vector<testing::PrimitiveRecord>& records,
                            const std::vector<render::TriangleRecord>& triangles) {
  std::vector<Drawn> drawn;
  const auto same = [](Point a, Point b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
  std::vector<Point> polygon;
  PrimitiveKind previous = PrimitiveKind::Image;
  for (const testing::PrimitiveRecord& r : records) {
    if (r.kind == PrimitiveKind::Rect || r.kind == PrimitiveKind::Circle) {
      // Neighbouring rectangles join one run wherever they lie, so two groups of them stay apart
      // only if another shape is drawn between. Circles must also share colour and centre. The
      // geometry holds the corner of the bounding box, so adding the radius gives the centre; a
      // heart's two lobes therefore remain two shapes.
      const bool joins = !drawn.empty() && previous == r.kind &&
                         (r.kind == PrimitiveKind::Rect ||
                          (drawn.back().records.back().color == r.color &&
                           same({drawn.back().records.back().geometry[0] + drawn.back().records.back().param,
                                 drawn.back().records.back().geometry[1] + drawn.back().records.back().param},
                                {r.geometry[0] + r.param, r.geometry[1] + r.param})));
      if (!joins) drawn.push_back({r.kind == PrimitiveKind::Rect ? Drawn::Rects : Drawn::Circles, {}, {}, {}});
      drawn.back().records.push_back(r);
    } else if (r.kind == PrimitiveKind::RoundedRect) {
      drawn.push_back({Drawn::Rounded, {r}, {}, {}});
    } else if (r.kind == PrimitiveKind::Triangle) {
      const render::TriangleRecord& t = triangles[r.aux];
      // Flag 4 marks the first triangle of a polygon, which brings in corners 0 and 1. Each
      // triangle then adds its corner 2, and flag 2 closes the polygon. Two triangles thus give
      // four points, and a single one carrying both flags gives three.
      if (t.edge_mask & 4) polygon = {{t.p0x, t.p0y}, {t.p1x, t.p1y}};
      polygon.push_back({t.p2x, t.p2y});
      if (t.edge_mask & 2) {
        const bool quad = polygon.size() == 4;
        // Corner 1 of a quad ends its top edge and corner 0 of the next one starts there. If the
        // two meet, within a thousandth of a DIP, the quad continues the strip; a second ribbon
        // begins elsewhere and so opens a new one.
        if (quad && !drawn.empty() && drawn.back().kind == Drawn::Strip &&
            same(drawn.back().polygons.back()[1], polygon[0])) {
          drawn.back().polygons.push_back(polygon);
          drawn.back().colors.push_back(r.color);
        } else {
          // A quad standing alone is filed as a strip of one, even where it is really a wedge with
          // four corners. Take() allows for that.
          drawn.push_back({quad ? Drawn::Strip : Drawn::Polygon, {}, {polygon}, {r.color}});
        }
      }
    }
    // Kinds that are not rebuilt here still update this, so an image between two rectangles breaks
    // their run.
    previous = r.kind;
  }
  return drawn;
}

// The elements, placed as fractions of the rectangle: radii and sizes x the
// shorter side unless said otherwise, ribbon lines x the height.
struct Bands {
  bool vertical;
  std::vector<Color> stops;
};
// The alpha is that of the whole stack of layers at the centre, not of one circle; the alpha
// inside the colour is not compared.
struct Glow {
  float fx, fy, radius;
  Color color;
  float alpha;
};
// The phase is in radians. The thickness is that of the middle of a tapered ribbon, whose ends are
// 0.45 as thick; an untapered one is equally thick at both ends.
struct Ribbon {
  float y, amplitude, phase, thickness;
  Color left, right;
  bool tapered;
};
// Start and end are in turns, not radians. With y growing downward, 0 points right, 0.25 down and
// -0.25 up, so the machi arcs from -0.34 to -0.16 bulge upward.
struct Ring {
  float fx, fy, outer, inner, start, end;
  Color color;
};
// Angles are in turns, as for a ring, but the radius is in DIPs and is not multiplied by the
// shorter side.
struct Wedge {
  float fx, fy, radius_dips, start, end;
  Color color;
};
struct Rule {  // `count` rectangles, each `step` of the height below the last
  float fx, fy, fw, height_dips, step;
  int count;
  Color color;
};
struct Rounded {
  float fx, fy, fw, fh, radius;
  Color color;
};
struct Heart {
  float fx, fy, size;
  Color color;
};
// The rotation is in turns. The first inner corner lies a tenth of a turn past it, midway between
// two of the five tips.
struct Star {
  float fx, fy, size, rotation;
  Color color;
};
using Element = std::variant<Bands, Glow, Ribbon, Ring, Wedge, Rule, Rounded, Heart, Star>;

Color Rgb(std::uint32_t rgb, float alpha = 1) { return ColorFromRgb(rgb, alpha); }
// Blends alpha along with the colour channels and does not clamp t, so callers keep it within 0 to
// 1.
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The flag colours, and the two derived colours of the rainbow styles.
Color Flag(int i) {
  // The colours are written out here instead of being taken from RainbowColor(), so a wrong
  // palette entry cannot confirm itself. The index does not wrap and must be 0 to 5.
  constexpr std::uint32_t kFlag[6] = {0xE40303, 0xFF8C00, 0xFFED00, 0x008026, 0x24408E, 0x732982};
  return Rgb(kFlag[i]);
}
Color FlagDarkened(int i, float k) { return Mix(Flag(i), {0, 0, 0, 1}, k); }
Color FlagLightened(int i, float k) { return Mix(Flag(i), {1, 1, 1, 1}, k); }

// Compares the shapes read back from one paint with a list of expected elements, in order. Each
// Check takes as many shapes as its element consists of: one for most, three for a heart and six
// for a star.
class PainterPicture {
 public:
  PainterPicture(const Rect& r, std::vector<Drawn> drawn, std::string style)
      : r_(r), m_(std::min(r.width, r.height)), drawn_(std::move(drawn)), style_(std::move(style)) {}

  void Expect(const std::vector<Element>& elements) {
    for (const Element& e : elements) {
      // After a missing or mismatched shape the cursor no longer matches the list, and each later
      // element would report a failure of its own. Stopping leaves only the first, real one.
      if (lost_) return;  // the rest would be read against the wrong shapes
      std::visit([&](const auto& x) { Check(x); }, e);
    }
    // Going through the list alone would not notice extra shapes at the end, so the cursor must
    // have reached the last one.
    EXPECT_EQ(next_, drawn_.size()) << style_ << ": more drawn than listed";
  }

 private:
  // Fractions outside 0 to 1 are allowed and give points beyond the rectangle: fy = -0.3 on kRect
  // is 20 - 30 = -10.
  Point P(float fx, float fy) const { return {r_.x + fx * r_.width, r_.y + fy * r_.height}; }
  // The next shape drawn, if it is of `kind` (a wedge is one polygon, which
  // reads back as a one-quad strip when it has four corners).
  const Drawn* Take(Drawn::Kind kind) {
    // Applies only when a polygon is asked for, and accepts any shape made of one polygon. A
    // ribbon or ring drawn as several quads is still refused.
    const bool wedge = kind == Drawn::Polygon && next_ < drawn_.size() && drawn_[next_].polygons.size() == 1;
    if (next_ >= drawn_.size() || (drawn_[next_].kind != kind && !wedge)) {
      ADD_FAILURE() << style_ << ": element " << next_ << " is not of kind " << kind;
      lost_ = true;
      return nullptr;
    }
    // The cursor moves on only when a shape is handed out, which is why the failure messages
    // elsewhere name next_ - 1. The pointer stays valid because drawn_ is not changed after
    // construction.
    return &drawn_[next_++];
  }
  void Near(float got, float want, const char* what) const {
    EXPECT_NEAR(got, want, 0.02f) << style_ << " element " << next_ - 1 << ": " << what;
  }
  // Compares channel by channel with a tolerance of one level, as a difference of the packed words
  // would let one unit of red outweigh a large error in blue. With rgb_only the loop starts at
  // shift 16 and so passes over alpha, which a glow checks in its own way.
  void Colour(std::uint32_t got, const Color& want, const char* what, bool rgb_only = false) const {
    const std::uint32_t w = testing::Packed(want);
    for (int shift = rgb_only ? 16 : 24; shift >= 0; shift -= 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((w >> shift) & 0xFF), 1)
          << style_ << " element " << next_ - 1 << ": " << what << std::hex << " got " << got << " want " << w;
    }
  }
  void Turn(Point c, Point p, float want, const char* what) const {
    const float got = std::atan2(p.y - c.y, p.x - c.x) / (2 * std::numbers::pi_v<float>);
    // Angles that differ by whole turns are equal, so the difference is folded into -0.5 to 0.5.
    // An expected -0.36 then matches the 0.64 of a full circle, and 0.999 lies next to 0.
    const float d = std::fabs(std::remainder(got - want, 1.0f));
    EXPECT_LT(d, 1e-3f) << style_ << " element " << next_ - 1 << ": " << what << " at turn " << got;
  }
  static float Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

  void Check(const Bands& b) {
    const Drawn* d = Take(Drawn::Rects);
    if (d == nullptr) return;
    const auto at = [&](float t) {  // the colour a fraction t along the stops
      const float pos = t * static_cast<float>(b.stops.size() - 1);
      // Holds the index at the last pair, so the far end does not read past the stops. With 7
      // stops and t = 1 the position is 6 and k becomes 5, which leaves a blend of 1, the last
      // stop itself.
      const std::size_t k = std::min(static_cast<std::size_t>(pos), b.stops.size() - 2);
      return Mix(b.stops[k], b.stops[k + 1], pos - static_cast<float>(k));
    };
    // The number of bands is taken from the picture and not checked here. The end colours are then
    // expected half a band inside each end, whatever that number is.
    const float n = static_cast<float>(d->records.size());
    for (const testing::PrimitiveRecord& band : d->records) {
      const Rect g = testing::GeometryRect(band);
      Near(b.vertical ? g.x : g.y, b.vertical ? r_.x : r_.y, "band start across");
      Near(b.vertical ? g.width : g.height, b.vertical ? r_.width : r_.height, "band span");
    }
    Colour(d->records.front().color, at(0.5f / n), "first band");
    Colour(d->records.back().color, at(1 - 0.5f / n), "last band");
  }
  void Check(const Glow& g) {
    const Drawn* d = Take(Drawn::Circles);
    if (d == nullptr) return;
    const testing::PrimitiveRecord& big = d->records.front();
    Near(big.geometry[0] + big.param, P(g.fx, g.fy).x, "glow centre x");
    Near(big.geometry[1] + big.param, P(g.fx, g.fy).y, "glow centre y");
    Near(big.param, g.radius * m_, "glow radius");
    // Only the colour is compared here, since the alpha of one layer is much lower than that of
    // the glow.
    Colour(big.color, g.color, "glow colour", true);
    // The alpha one layer needs for all of them to stack to g.alpha. With a single circle the
    // exponent is 1 and the result is the glow's alpha itself.
    const float layer = 1 - std::pow(1 - g.alpha, 1 / static_cast<float>(d->records.size()));
    EXPECT_NEAR(testing::AlphaByte(big.color), layer * 255, 1) << style_ << ": glow alpha";
  }
  void Check(const Ribbon& rb) {
    const Drawn* d = Take(Drawn::Strip);
    if (d == nullptr) return;
    const std::vector<Point>& first = d->polygons.front();
    const std::vector<Point>& last = d->polygons.back();
    const float n = static_cast<float>(d->polygons.size());
    const float y = r_.y + rb.y * r_.height;
    const float a = rb.amplitude * r_.height;
    // For the first machi-aurora ribbon the thickness is 0.08 x 100 = 8, so half of it is 4, and
    // the tapered end is 4 x 0.45 = 1.8.
    const float end_half = rb.thickness * r_.height / 2 * (rb.tapered ? 0.45f : 1.0f);
    Near(first[0].x, r_.x, "ribbon left");
    Near(last[1].x, r_.x + r_.width, "ribbon right");
    // Corners 0 and 3 are the top and bottom of the left end, so their mean is the centre line.
    // The line is a sine starting at the phase and running 0.85 of a wave across the width. At
    // phase 0.6 and amplitude 0.05 on kRect it starts at 38 + 5 x 0.565, about 40.8.
    Near((first[0].y + first[3].y) / 2, y + a * std::sin(rb.phase), "ribbon line at the left");
    Near((last[1].y + last[2].y) / 2, y + a * std::sin(2 * std::numbers::pi_v<float> * 0.85f + rb.phase),
         "ribbon line at the right");
    Near((first[3].y - first[0].y) / 2, end_half, "ribbon half thickness at the left");
    // Each quad has one flat colour, taken at its middle, so the ends of the blend are half a quad
    // short of the pure left and right colours.
    Colour(d->colors.front(), Mix(rb.left, rb.right, 0.5f / n), "ribbon left colour");
    Colour(d->colors.back(), Mix(rb.left, rb.right, 1 - 0.5f / n), "ribbon right colour");
  }
  void Check(const Ring& g) {
    const Drawn* d = Take(Drawn::Strip);
    if (d == nullptr) return;
    const Point c = P(g.fx, g.fy);
    const std::vector<Point>& first = d->polygons.front();
    // Corner 0 lies on the outer arc and corner 3 below it on the inner one. Corner 1 of the last
    // quad is where the outer arc ends.
    Near(Distance(first[0], c), g.outer * m_, "ring outer radius");
    Near(Distance(first[3], c), g.inner * m_, "ring inner radius");
    Turn(c, first[0], g.start, "ring start");
    Turn(c, d->polygons.back()[1], g.end, "ring end");
    for (std::uint32_t color : d->colors) Colour(color, g.color, "ring colour");
  }
  void Check(const Wedge& w) {
    const Drawn* d = Take(Drawn::Polygon);
    if (d == nullptr) return;
    const std::vector<Point>& p = d->polygons.front();
    const Point c = P(w.fx, w.fy);
    // A wedge is a fan: corner 0 is its centre, corner 1 starts the arc and the last corner ends
    // it. The points between are not checked, so the arc may be cut as finely as the painter
    // likes.
    Near(p[0].x, c.x, "wedge centre x");
    Near(p[0].y, c.y, "wedge centre y");
    Near(Distance(p[1], c), w.radius_dips, "wedge radius");
    Turn(c, p[1], w.start, "wedge start");
    Turn(c, p.back(), w.end, "wedge end");
    Colour(d->colors.front(), w.color, "wedge colour");
  }
  void Check(const Rule& rule) {
    const Drawn* d = Take(Drawn::Rects);
    if (d == nullptr) return;
    // The loop below indexes by rule.count, so the sizes have to agree first. A failure returns
    // from this Check only; Take has already moved past the shape, so the elements that follow are
    // still read in step.
    ASSERT_EQ(d->records.size(), static_cast<std::size_t>(rule.count)) << style_;
    for (int i = 0; i < rule.count; ++i) {
      const Rect g = testing::GeometryRect(d->records[static_cast<std::size_t>(i)]);
      Near(g.x, r_.x + rule.fx * r_.width, "rule x");
      // For the diary's lines on kRect this gives 20 + (0.125 + 0.125 i) x 100: 32.5, 45 and so on
      // to 107.5 for the seventh.
      Near(g.y, r_.y + (rule.fy + static_cast<float>(i) * rule.step) * r_.height, "rule y");
      Near(g.width, rule.fw * r_.width, "rule width");
      Near(g.height, rule.height_dips, "rule height");
      Colour(d->records[static_cast<std::size_t>(i)].color, rule.color, "rule colour");
    }
  }
  void Check(const Rounded& rr) {
    const Drawn* d = Take(Drawn::Rounded);
    if (d == nullptr) return;
    const Rect g = testing::GeometryRect(d->records.front());
    Near(g.x, r_.x + rr.fx * r_.width, "rounded x");
    Near(g.y, r_.y + rr.fy * r_.height, "rounded y");
    Near(g.width, rr.fw * r_.width, "rounded width");
    Near(g.height, rr.fh * r_.height, "rounded height");
    Near(d->records.front().param, rr.radius * m_, "rounded radius");
    Colour(d->records.front().color, rr.color, "rounded colour");
  }
  void Check(const Heart& h) {
    const Point c = P(h.fx, h.fy);
    // Sizes are fractions of the shorter side. A heart of size 0.10 on kRect has lobes of radius
    // 2.7, their centres 2.65 to either side and 1 above the middle, and its tip 5.4 below it.
    const float lobe = 0.27f * h.size * m_;
    // The left lobe is drawn first. The two centres differ, so ReadBack keeps them as two shapes
    // and each is taken separately.
    for (const float side : {-1.0f, 1.0f}) {
      const Drawn* d = Take(Drawn::Circles);
      if (d == nullptr) return;
      const testing::PrimitiveRecord& circle = d->records.front();
      Near(circle.geometry[0] + circle.param, c.x + side * 0.98f * lobe, "heart lobe x");
      Near(circle.geometry[1] + circle.param, c.y - 0.1f * h.size * m_, "heart lobe y");
      Near(circle.param, lobe, "heart lobe radius");
      Colour(circle.color, h.color, "heart colour");
    }
    const Drawn* tip = Take(Drawn::Polygon);
    if (tip == nullptr) return;
    Near(tip->polygons.front()[2].y, c.y + 0.54f * h.size * m_, "heart tip");
    Colour(tip->colors.front(), h.color, "heart colour");
  }
  void Check(const Star& s) {
    const Point c = P(s.fx, s.fy);
    const Drawn* inner = Take(Drawn::Polygon);
    if (inner == nullptr) return;
    // A star is an inner polygon followed by five separate points. At size 0.09 on kRect the inner
    // corners are 1.89 from the centre and the tips 4.5. Corner 2 of each point is its tip.
    Near(Distance(inner->polygons.front()[0], c), 0.21f * s.size * m_, "star inner radius");
    Turn(c, inner->polygons.front()[0], s.rotation + 0.1f, "star turn");
    Colour(inner->colors.front(), s.color, "star colour");
    for (int i = 0; i < 5; ++i) {
      const Drawn* point = Take(Drawn::Polygon);
      if (point == nullptr) return;
      Near(Distance(point->polygons.front()[2], c), 0.5f * s.size * m_, "star tip");
    }
  }

  Rect r_;
  float m_;
  std::vector<Drawn> drawn_;
  std::string style_;
  // Index of the next shape to be compared; only Take() advances it.
  std::size_t next_ = 0;
  bool lost_ = false;
};

// Each painter, on 300 x 100 DIPs (the shorter side 100) at softness 0, draws
// the elements of its picture in order, at their places, sizes and colours.
TEST_F(ChromeStylesTest, EachPainterDrawsItsElements) {
  // The twist's wedges are about 196 DIPs long on kRect, while its corners are about 158 from the
  // centre, so the fan covers the whole rectangle.
  const float diagonal = 0.62f * std::hypot(kRect.width, kRect.height);
  // Holds the elements that are easiest to write one by one; the add calls below append those that
  // follow a formula. Order matters, as it is the order of drawing. The two rainbow styles with an
  // empty list have no background and begin with their ribbons.
  std::vector<std::pair<std::string, std::vector<Element>>> styles = {
      {"machi", {Bands{true, {Rgb(0x070A06), Rgb(0x172B15)}}}},
      {"machi-aurora", {Bands{true, {Rgb(0x070A06), Rgb(0x10200F)}}}},
      {"machi-neon",
       {Bands{true, {Rgb(0x070A06), Rgb(0x14200F)}}, Glow{0.26f, 0.3f, 0.7f, Rgb(0x5EC738), 0.22f},
        Glow{0.78f, 0.62f, 0.6f, Rgb(0x62B048), 0.18f}, Glow{0.52f, 1.02f, 0.5f, Rgb(0xA4E684), 0.12f}}},
      {"machi-canopy", {Bands{true, {Rgb(0x081006), Rgb(0x102A12)}}}},
      {"machi-storm",
       {Bands{true, {Rgb(0x0A0F08), Rgb(0x1B3318)}}, Ring{0.5f, 1.55f, 1.12f, 1.02f, -0.36f, -0.14f, Rgb(0x62B048, 0.15f)},
        Glow{0.3f, 0.16f, 0.8f, Rgb(0xA4E684), 0.09f}, Glow{0.76f, 1.02f, 0.6f, Rgb(0x000000), 0.14f}}},
      {"prism",
       {Bands{false,
              {Rgb(0x1578D0), Rgb(0x5A3AD8), Rgb(0x3A1A88), Rgb(0xA028C0), Rgb(0xD02868), Rgb(0xF04888), Rgb(0xE85A48)}},
        Glow{0.24f, 0.1f, 0.85f, Rgb(0xFFFFFF), 0.12f}, Glow{0.72f, 1.02f, 0.75f, Rgb(0x000000), 0.14f}}},
      {"prism-harbor", {Bands{true, {Rgb(0x1578D0), Rgb(0x3AA4F0)}}}},
      {"prism-violet", {Bands{false, {Rgb(0x5A3AD8), Rgb(0x7A58F0)}}}},
      {"prism-ribbon", {Bands{true, {Rgb(0xD02868), Rgb(0xF04888)}}}},
      {"prism-coral",
       {Bands{true, {Rgb(0xF4B0C0), Rgb(0xE85A48)}}, Rounded{0.32f, 0.22f, 0.30f, 0.26f, 0.06f, Rgb(0xFFD0D8, 0.45f)},
        Rounded{0.48f, 0.60f, 0.34f, 0.18f, 0.05f, Rgb(0xF07868, 0.55f)}, Glow{0.2f, 0.8f, 0.46f, Rgb(0xFFE0D0), 0.13f}}},
      {"rainbow", {}},
      {"rainbow-arc", {}},
      {"rainbow-twist", {Bands{true, {Rgb(0x160F26), Rgb(0x241838)}}}},
      {"rainbow-stream", {Bands{false, {Flag(0), Flag(1), Flag(2), Flag(3), Flag(4), Flag(5), Flag(0)}}}},
      {"rainbow-bloom", {Bands{true, {Rgb(0x120E20), Rgb(0x1E1630)}}}},
      {"emo",
       {Bands{true, {Rgb(0x0A0710), Rgb(0x1A0E1E)}}, Glow{0.26f, 0.28f, 0.78f, Rgb(0xE0308A), 0.34f},
        Glow{0.82f, 0.76f, 0.66f, Rgb(0x8020C0), 0.28f}, Glow{0.54f, 1.04f, 0.5f, Rgb(0x3020A0), 0.20f}}},
      {"emo-hearts",
       {Bands{true, {Rgb(0x0A0710), Rgb(0x1C0C1A)}}, Glow{0.5f, 0.42f, 0.66f, Rgb(0xC0206A), 0.16f}}},
      {"emo-stars", {Bands{true, {Rgb(0x08060E), Rgb(0x16101E)}}, Glow{0.7f, 0.32f, 0.58f, Rgb(0x6030B0), 0.18f}}},
      {"emo-spray",
       {Bands{true, {Rgb(0x0A0810), Rgb(0x181022)}}, Glow{0.18f, 0.3f, 0.38f, Rgb(0xE0308A), 0.20f},
        Glow{0.52f, 0.66f, 0.3f, Rgb(0x8020C0), 0.16f}, Glow{0.78f, 0.24f, 0.34f, Rgb(0xFF60A0), 0.18f},
        Glow{0.36f, 0.14f, 0.22f, Rgb(0x6040E0), 0.12f}, Glow{0.88f, 0.78f, 0.26f, Rgb(0xC02080), 0.14f}}},
      {"emo-diary",
       {Bands{true, {Rgb(0x0C0812), Rgb(0x1A1226)}}, Glow{0.66f, 0.7f, 0.5f, Rgb(0xB0208A), 0.15f},
        Rule{0.12f, 1 / 8.0f, 0.76f, 1.0f, 1 / 8.0f, 7, Rgb(0x6A4A80, 0.30f)},  // 0.004 h is under a DIP
        Heart{0.08f, 0.16f, 0.09f, Rgb(0xFF5090, 0.70f)}}},
  };
  // Appends to the style of that name. A name not in the table adds nothing, and the style it was
  // meant for then fails as having more drawn than listed.
  const auto add = [&](const char* style, auto&& more) {
    for (auto& [name, elements] : styles) {
      if (name == style) more(elements);
    }
  };
  add("machi", [](std::vector<Element>& e) {
    for (float k : {0.0f, 0.5f, 1.0f}) {
      // Gives outer radii of 1.30, 1.17 and 1.04 with alphas 0.14, 0.185 and 0.23: the smaller the
      // arc, the stronger it is. Each is 0.05 wide.
      const float outer = 1.3f - 0.26f * k;
      e.push_back(Ring{0.5f, 1.72f, outer, outer - 0.05f, -0.34f, -0.16f, Rgb(0x5EC738, 0.14f + 0.09f * k)});
    }
    e.push_back(Glow{0.5f, 1.06f, 0.66f, Rgb(0x7EE05A), 0.18f});
  });
  add("machi-aurora", [](std::vector<Element>& e) {
    for (float k : {0.0f, 0.5f, 1.0f}) {
      e.push_back(Ribbon{0.18f + 0.22f * k, 0.05f, 1.9f * k + 0.6f, 0.08f, Rgb(0x7EE05A, 0.4f), Rgb(0x356A2C, 0.4f), true});
    }
    e.push_back(Glow{0.3f, 0.2f, 0.66f, Rgb(0xA4E684), 0.10f});
  });
  add("machi-canopy", [](std::vector<Element>& e) {
    for (int i = 0; i <= 4; ++i) {
      // The wedges start at 0.16, 0.196 and so on to 0.304 of a turn and are each 0.02 wide, which
      // leaves gaps of 0.016. They point downward, about 0.25, into the rectangle from a centre
      // above it.
      const float start = 0.16f + 0.036f * static_cast<float>(i);
      e.push_back(Wedge{0.28f, -0.3f, 220, start, start + 0.02f, Rgb(0x5EC738, 0.10f)});
    }
    e.push_back(Glow{0.28f, -0.3f, 0.9f, Rgb(0xB6F08E), 0.14f});
    e.push_back(Glow{0.8f, 0.94f, 0.5f, Rgb(0x040A03), 0.20f});
  });
  add("prism-harbor", [](std::vector<Element>& e) {
    // Counts down because the largest ring is drawn first: outer radii of 0.64, 0.48, 0.32 and
    // 0.16. The violet rings below run from the outside in for the same reason.
    for (int k = 4; k >= 1; --k) {
      const float outer = 0.16f * static_cast<float>(k);
      e.push_back(Ring{0.3f, 0.34f, outer, outer - 0.012f, -0.08f, 0.42f, Rgb(0x8EC8F8, 0.34f)});
    }
    // Being drawn after the rings keeps this rectangle out of the run of background bands;
    // straight after them, ReadBack would have merged it into that run.
    e.push_back(Rule{0, 0.56f, 1, 5, 0, 1, Rgb(0xF0A02A, 0.55f)});
    e.push_back(Glow{0.78f, 0.76f, 0.42f, Rgb(0x8EC8F8), 0.14f});
  });
  add("prism-violet", [](std::vector<Element>& e) {
    for (int k = 5; k >= 1; --k) {
      const float outer = 0.26f * static_cast<float>(k);
      e.push_back(Ring{-0.05f, 0.5f, outer, outer - 0.016f, -0.22f, 0.22f, Rgb(0xB8A4FF, 0.30f)});
    }
    e.push_back(Glow{0.72f, 0.26f, 0.5f, Rgb(0xD8CCFF), 0.12f});
  });
  add("prism-ribbon", [](std::vector<Element>& e) {
    for (int i = 0; i < 4; ++i) {
      const float k = static_cast<float>(i) / 3;
      e.push_back(Ribbon{0.2f + 0.56f * k, 0.07f, 1.6f * k, 0.1f, Rgb(0xFF70A8, 0.62f), Rgb(0xC02058, 0.62f), true});
    }
    e.push_back(Glow{0.18f, 0.14f, 0.44f, Rgb(0xFFD0E4), 0.12f});
  });
  add("rainbow", [](std::vector<Element>& e) {
    for (int i = 0; i < 6; ++i) {
      const float fi = static_cast<float>(i);
      // The six lines lie in the middle of six equal strips, but each ribbon is 1.25 strips thick,
      // so that neighbours still overlap where their waves are out of step.
      e.push_back(Ribbon{(fi + 0.5f) / 6, 0.035f, 0.42f * fi, 1.25f / 6, Flag(i), FlagDarkened(i, 0.18f), false});
    }
    e.push_back(Glow{0.5f, 0.1f, 0.7f, Rgb(0xFFFFFF), 0.08f});
  });
  add("rainbow-arc", [](std::vector<Element>& e) {
    for (int i = 0; i < 6; ++i) {
      const float fi = static_cast<float>(i);
      e.push_back(Ribbon{(fi + 0.5f) / 6, 0.08f, 0.48f * fi, 1.55f / 6, FlagLightened(i, 0.08f),
                         FlagDarkened(i, 0.12f), false});
    }
  });
  add("rainbow-twist", [&](std::vector<Element>& e) {
    for (int i = 0; i < 6; ++i) {
      // Each wedge begins where the last one ends, and together the six make one full turn. The
      // arc style needs no such closing; this one would show the background through any gap.
      const float a = static_cast<float>(i) / 6;
      e.push_back(Wedge{0.5f, 0.5f, diagonal, a, a + 1 / 6.0f, FlagDarkened(i, 0.12f)});
    }
    e.push_back(Glow{0.5f, 0.5f, 0.34f, Rgb(0xFFF4E0), 0.16f});
  });
  add("rainbow-stream", [](std::vector<Element>& e) {
    for (float k : {0.0f, 0.5f, 1.0f}) {
      e.push_back(Ribbon{0.22f + 0.56f * k, 0.16f, 1.7f * k + 0.8f, 0.18f, Rgb(0xFFFFFF, 0.16f), Rgb(0x201040, 0.22f),
                         false});
    }
  });
  add("rainbow-bloom", [](std::vector<Element>& e) {
    for (int i = 0; i < 6; ++i) {
      // The petals start a twelfth of a turn round. Each spans 0.1533 of the sixth available to
      // it, 0.1667, and so leaves a gap of about 0.0133 of a turn before the next.
      const float a = static_cast<float>(i) / 6 + 1 / 12.0f;
      e.push_back(Wedge{0.5f, 0.52f, 62, a, a + 0.15333334f, Flag(i)});
    }
    e.push_back(Glow{0.5f, 0.52f, 0.24f, Rgb(0xFFF0D0), 0.30f});
  });
  add("emo-hearts", [](std::vector<Element>& e) {
    // Each row is x, y and size as fractions, in drawing order; the star rows below add the
    // rotation in turns.
    const std::array<std::array<float, 3>, 7> hearts = {{{0.16f, 0.24f, 0.10f}, {0.38f, 0.66f, 0.07f},
                                                         {0.62f, 0.20f, 0.08f}, {0.80f, 0.52f, 0.11f},
                                                         {0.28f, 0.86f, 0.06f}, {0.90f, 0.16f, 0.05f},
                                                         {0.54f, 0.44f, 0.13f}}};
    for (const auto& h : hearts) e.push_back(Heart{h[0], h[1], h[2], Rgb(0xFF5090, 0.55f)});
  });
  add("emo-stars", [](std::vector<Element>& e) {
    const std::array<std::array<float, 4>, 7> stars = {{{0.12f, 0.18f, 0.09f, 0.02f}, {0.34f, 0.58f, 0.06f, 0.11f},
                                                        {0.58f, 0.14f, 0.07f, 0.05f}, {0.76f, 0.68f, 0.10f, 0.08f},
                                                        {0.22f, 0.82f, 0.05f, 0.14f}, {0.90f, 0.40f, 0.06f, 0.03f},
                                                        {0.48f, 0.36f, 0.12f, 0.09f}}};
    for (const auto& s : stars) e.push_back(Star{s[0], s[1], s[2], s[3], Rgb(0xF0D0FF, 0.62f)});
  });

  // The accent variants on a family whose four colours all differ.
  const Color top = Rgb(0x280000), bottom = Rgb(0x500000), accent = Rgb(0xFFCC00), highlight = Rgb(0xFF4040);
  // No accent preset is applied for these styles, as the lookup inside Paint puts the family's
  // colours in force. They must therefore equal the four colours above, or all three pictures
  // fail.
  styles.push_back({"win31-hotdog-mist",
                    {Bands{true, {top, bottom}}, Glow{0.28f, 0.2f, 0.82f, highlight, 0.16f},
                     Glow{0.78f, 0.88f, 0.54f, accent, 0.12f}}});
  styles.push_back({"win31-hotdog-glow",
                    {Bands{true, {top, bottom}}, Glow{0.5f, 0.42f, 0.7f, highlight, 0.22f},
                     Glow{0.18f, 0.78f, 0.46f, accent, 0.16f}, Glow{0.86f, 0.16f, 0.38f, accent, 0.12f}}});
  std::vector<Element> field = {Bands{true, {top, bottom}}};
  for (float k : {0.0f, 0.5f, 1.0f}) {
    field.push_back(Ribbon{0.28f + 0.38f * k, 0.055f, 1.5f * k, 0.085f, WithAlpha(highlight, 0.48f),
                           WithAlpha(accent, 0.48f), true});
  }
  field.push_back(Glow{0.72f, 0.18f, 0.52f, highlight, 0.12f});
  styles.push_back({"win31-hotdog-field", field});

  for (const auto& [name, elements] : styles) {
    Reset();
    Paint(name, kRect, 0);
    // The triangle list has to come from the same paint as the records, because each record points
    // into it by index.
    PainterPicture(kRect, ReadBack(Records(), recorder_.Triangles()), name).Expect(elements);
  }
}

// ---- both targets draw one picture ----

std::array<std::array<double, 3>, 4> QuadrantMeans(const std::uint8_t* bgra, int width, int height) {
  std::array<std::array<double, 3>, 4> sums{};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Multiplying before the integer division gives 0 for the first half and 1 for the second:
      // with a height of 160, row 79 gives 158 / 160 = 0 and row 80 gives 1.
      const int q = (y * 2 / height) * 2 + x * 2 / width;
      const std::uint8_t* p = bgra + (static_cast<std::size_t>(y) * width + x) * 4;
      // The bytes lie in the order blue, green, red, so 2 - c turns them round. Alpha is left out.
      for (int c = 0; c < 3; ++c) sums[q][c] += p[2 - c];
    }
  }
  for (auto& q : sums) {
    // Assumes four equal quarters, which holds for even sizes; 240 x 160 gives 9600 pixels each.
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
    // The canvas keeps one packed 32-bit word per pixel. On a little-endian machine its bytes are
    // in the order B, G, R, A, the same as in the capture, so one function can average both.
    std::memcpy(raster.data(), canvas.Pixels().data(), raster.size());

    Renderer renderer;
    // At 96 DPI a DIP is one pixel, so the frame and the canvas have the same scale.
    ASSERT_TRUE(renderer.AttachOffscreen(kW, kH, 96));
    ASSERT_TRUE(renderer.BeginFrame());
    // The canvas starts as opaque black. The frame has to start the same way, or a style without a
    // full background would differ for that reason alone.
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
  // The canvas has half as many pixels as the space has DIPs, so this also covers the scaling
  // between them. Column 180 is DIP 360, to the right of both cards and beyond the reach of the
  // glow, where only the gradient is seen.
  CoverageCanvas coral(200, 100, space);
  FindChromeStyleRasterPainter("prism-coral")(coral, space, 0);
  // Compares the three colour channels and ignores alpha. The tolerance covers the distance from a
  // pixel's middle to the very end of the gradient.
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
  // The first and last indices are fixed as well as the names, so an entry inserted or moved in
  // the table is noticed here.
  EXPECT_EQ(ChromeStyleCatalog[0].name, "default");
  EXPECT_EQ(ChromeStyleCatalog[63].name, "macintosh-dark-field");
  EXPECT_EQ(ChromeStyleCatalog[63].imageId, 633u);
  EXPECT_EQ(ChromeStyleCatalog[63].softImageId, 733u);
  EXPECT_EQ(ChromeStyleCatalog[0].softImageId, 521u);
  // A family is returned as a pointer into the catalogue and a count, so its entries have to stand
  // next to each other there.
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
    // Makes a string so that the characters are compared, not the addresses of two literals.
    EXPECT_EQ(std::wstring(entry->displayName), row.display) << row.name;
    EXPECT_EQ(entry->family, row.family) << row.name;
    EXPECT_EQ(entry->imageId, row.image) << row.name;
    EXPECT_EQ(entry->softImageId, row.soft) << row.name;
  }
  // An unknown family gives the start of the catalogue with a count of 0, while an empty one gives
  // null. A caller must go by the count: a pointer that is not null does not mean there are
  // entries.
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
  // Normalizing always gives a usable name: an alias becomes its current name, "none" and
  // catalogue names stay, and anything else becomes "prism". The other columns show that looking
  // up a name does not apply this fallback. The two painter lookups have to agree, or a style
  // would change with its blur.
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeChromeStyleName(c.name), c.normalized) << c.name;
    EXPECT_EQ(FindChromeStyle(c.name) != nullptr, c.found) << c.name;
    EXPECT_EQ(FindChromeStylePainter(c.name) != nullptr, c.painter) << c.name;
    EXPECT_EQ(FindChromeStyleRasterPainter(c.name) != nullptr, c.painter) << c.name;
    // The suffix is read from the spelling alone: "x-mist" has one although no such style exists.
    // "-mist" has none, as nothing stands before the dash.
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
  // This alias yields no family even though its current name belongs to machi, so a caller that
  // needs the family resolves the alias first.
  EXPECT_EQ(ChromeStyleFamily("machi-grove"), "");
  EXPECT_TRUE(IsChromeStyleAvailable("none"));
  // Available without any image, through its painter; "default" below is the opposite case, with
  // an image id and no painter.
  EXPECT_TRUE(IsChromeStyleAvailable("rainbow"));
  EXPECT_TRUE(IsChromeStyleAvailable("default"));  // by its image id
  EXPECT_FALSE(IsChromeStyleAvailable("MACHI"));
}

TEST_F(ChromeStylesTest, PresetStylesAndTheThemesVariants) {
  EXPECT_EQ(ChromeStyleOfThemePreset(""), "none");
  EXPECT_EQ(ChromeStyleOfThemePreset("default"), "none");
  EXPECT_EQ(ChromeStyleOfThemePreset("machi"), "machi");
  EXPECT_EQ(ChromeStyleOfThemePreset("no-such-preset"), "none");
  // A preset registered by the program may name no style, or an older spelling of one.
  ThemePreset plain;
  plain.id = "styles-test-plain";
  plain.displayName = L"No style";
  ASSERT_TRUE(RegisterThemePreset(plain));
  EXPECT_EQ(ChromeStyleOfThemePreset("styles-test-plain"), "none");
  ThemePreset aliased = plain;
  aliased.id = "styles-test-alias";
  aliased.theme.ChromeStyleName = "machi-paper";
  ASSERT_TRUE(RegisterThemePreset(aliased));
  // The preset names "machi-paper", so the answer shows that aliases are resolved on this way too.
  EXPECT_EQ(ChromeStyleOfThemePreset("styles-test-alias"), "machi");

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
  // Other accents are put in force so that the lookup has something to replace. Looking up a
  // suffix style changes the thread's accents even if nothing is painted, so each lookup affects
  // what is painted afterwards.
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
  // An unknown family is reported by the return value, so callers can tell that no preset was
  // applied.
  EXPECT_FALSE(ApplyChromeAccentPreset("x"));
  // An alpha of 0 is read as "not given" and becomes opaque. A fully transparent colour therefore
  // cannot be written this way.
  EXPECT_EQ(testing::Packed(ColorFromArgb(0x00123456)), 0xFF123456u);
  EXPECT_EQ(testing::Packed(ColorFromArgb(0x80123456)), 0x80123456u) << "any other alpha is kept";
}

// A chosen style counts only within the theme's own family: machi-neon wins under machi but gives
// way to prism under prism. An empty choice follows the theme, "none" switches styles off, and a
// theme without a style shows none even if one is chosen.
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
    // Comes first because UseThemeStyle edits whatever theme is current; the other way round the
    // preset would overwrite the style just set.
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
  // The theme's size was set to 0, yet the result is 9, which is 12 x 0.75: a size of 0 stands for
  // the standard 12, and the UI scale is then applied.
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 9.0f);
  EXPECT_FALSE(ChromeStyleActive());  // the override is off
  // An active style needs this switch and the theme's permission together; the next steps take
  // away the permission and leave the switch on.
  SetChromeStyleOverride(true);
  EXPECT_TRUE(ChromeStyleActive());
  Theme unstyled = CurrentTheme();
  unstyled.ChromeStyleAllowed = false;
  SetTheme(unstyled);
  EXPECT_FALSE(ChromeStyleActive()) << "the theme does not allow styles";
  // Also puts the scale back for later tests, since TearDown does not touch it.
  SetUiScale(1.0f);
  UseThemeStyle("machi", 14);
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 14.0f);
  SetChosenChromeStyle("none");
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 0.0f) << "no style chosen";
  SetChosenChromeStyle("");
  // Unlike choosing "none", this turns the override off as well, so both the gap and the active
  // state fall away.
  ApplyChromeStyleFlags("none");
  EXPECT_FLOAT_EQ(ChromeStyleChosen(), 0.0f);
  EXPECT_FALSE(ChromeStyleOverride());
  EXPECT_FALSE(ChromeStyleActive());
  ApplyChromeStyleFlags("machi-neon");
  EXPECT_TRUE(ChromeStyleEnabled());
  SetChosenChromeStyle("machi.png");
  // A name that cannot be a style is stored in its normalized form, so the chosen name can be
  // looked up without another check.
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
  // A side of 1 DIP or a coordinate that is not a number stops the painting before anything is
  // recorded, the clip included. NaN fails every ordinary comparison, so a test written the wrong
  // way round would let it through.
  for (const Rect& r : {Rect{0, 0, 1, 100}, Rect{0, 0, 100, 1}, Rect{nan, 0, 100, 100}, Rect{0, 0, 100, nan}}) {
    Reset();
    // Even the plain background fill of "none" is held back for these rectangles.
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
  // A copy, so that it survives the Reset before the second paint.
  const auto aliased = Kinds();
  Reset();
  PaintChromeStyle(renderer_, kRect, "machi-canopy", 0);
  EXPECT_EQ(Kinds(), aliased);
  EXPECT_FALSE(aliased.empty());
}

// Below a blur of 0.6 the style is drawn as shapes with softness blur / 40; from there on it comes
// from the raster. A rectangle only 7 wide is too small for a raster and keeps the shapes at any
// blur. There 60 / 40 = 1.5 is cut to 1, and NaN counts as 0.
TEST_F(ChromeStylesTest, DisplayListSoftnessOrRaster) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Rect rect;
    float blur;
    float softness;  // -1: drawn from the raster
  } cases[] = {
      {kRect, 0.5f, 0.0125f}, {{0, 0, 7, 500}, 0.6f, 0.015f}, {kRect, 0.6f, -1}, {kRect, nan, 0}, {kRect, 60, -1},
      {{0, 0, 7, 500}, 60, 1},  // the softness stops at 1
      {kRect, -40, 0},          // and at 0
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
      // The softness is not recorded, so it is read from the first glow, whose radius grows by 0.6
      // of it. On kRect at 0.0125 that is 85 x 1.0075, about 85.64; on the narrow rectangle at
      // softness 1 it is 5.95 x 1.6 = 9.52.
      EXPECT_NEAR(FirstCircleRadius(), 0.85f * m * (1 + 0.6f * c.softness), 1e-3) << c.blur;
    }
  }
}

// The stronger the blur, the smaller the raster can be, as the detail would be lost anyway: 1000
// DIPs get 384 pixels at a blur of 4 and 128 at 40. NaN still has to give a usable size, whichever
// argument it is.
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
  // The long side is 128 pixels for 1440 DIPs and the other follows the aspect of 1.6, giving 80.
  // The blur is scaled alike: 18 x 128 / 1440 = 1.6 pixels.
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
    // The sharp pixels are kept apart from the blurred ones, so a change of blur can start from
    // them without painting the style again.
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
  // A cache whose pixels were dropped is painted again, whatever else matches.
  cache.basePixels.clear();
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 19));
  EXPECT_EQ(cache.basePixels.size(), 128u * 80u);

  // Aspect 1.60 to 1.65 stretches the raster; 1.70 repaints it.
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1440, 900}, "prism", 40));
  // A copy is needed, because cache refers to the live object that the next calls may change.
  const std::vector<std::uint32_t> base = cache.basePixels;
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1485, 900}, "prism", 40));
  // The stored aspect remains that of the painted raster while it is stretched. Small changes are
  // thus measured from the last repaint and cannot add up unnoticed while a window is resized.
  EXPECT_FLOAT_EQ(cache.aspect, 1.6f);
  EXPECT_EQ(cache.basePixels, base);
  ASSERT_TRUE(PaintChromeStyleRaster(renderer_, {0, 0, 1530, 900}, "prism", 40));
  EXPECT_FLOAT_EQ(cache.aspect, 1.7f);
  // 128 / 1.7 = 75.3, rounded to 75.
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
  // In proportion the short side would be 128 x 40 / 1440, under 4 pixels, so the lower limit of 8
  // applies.
  EXPECT_EQ(cache.height, 8);
  // Failure is reported by the return value, so the caller can fall back on drawing the shapes, as
  // PaintChromeStyle does for a rectangle this narrow.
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
  // Draws into a fresh offscreen renderer each time, so no bitmap kept from the other frame can
  // affect the result. The checks are EXPECT and not ASSERT, because ASSERT needs a function that
  // returns nothing.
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
  // If the two pixel sets were equal, the comparison at the end could not tell whether the blurred
  // or the sharp one had been drawn.
  ASSERT_NE(cache.blurredPixels, cache.basePixels);
  // Runs after the styled frame on purpose: that frame may refresh the cache, and the pixels drawn
  // here must be the ones it used.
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
  // When the outer vector grows, the inner ones are moved and keep their buffers, so the addresses
  // registered earlier remain good.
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
  // A picture is registered under 0 to show that 0 is tested as "no image" before any lookup;
  // otherwise sharpOnly would gain a soft image here.
  RegisterStylePicture(0, 40, 20);  // an id of 0 still names no image
  const ChromeStyleEntry both{"pictured", L"Pictured", "pictured", kSharp, kSoft};
  const ChromeStyleEntry sharpOnly{"sharp", L"Sharp", "sharp", kSharp, 0};
  struct Case {
    const ChromeStyleEntry* entry;
    float blur;
    float soft;  // opacity of the soft image; 0: not drawn
  } cases[] = {{&both, 0, 0},     {&both, 0.01f, 0}, {&both, 0.02f, 0.02f / 14}, {&both, 7, 0.5f},
               {&both, 28, 1},    {&sharpOnly, 7, 0}, {&both, std::numeric_limits<float>::infinity(), 0}};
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
    // The 2:1 picture scaled to the width of 300 is 150 high, 50 more than the rectangle, so 25
    // stands out above and 25 below.
    EXPECT_FLOAT_EQ(cover.y, kRect.y - 25);
    EXPECT_FLOAT_EQ(cover.width, kRect.width);
    EXPECT_FLOAT_EQ(testing::GeometryRect(images.back()).height, 150);
    EXPECT_FLOAT_EQ(images[0].param, 1);
    if (c.soft > 0) {
      EXPECT_NEAR(images[1].param, c.soft, 1e-6) << c.blur;
    }
    // The veil has to be the last thing drawn, so that it lies over both images.
    ASSERT_EQ(Records().back().kind, PrimitiveKind::Rect);
    EXPECT_EQ(testing::AlphaByte(Records().back().color), 36);  // 0.14
  }
  // A style with a painter whose image is present is drawn from the image alone.
  RegisterStylePicture(506, 40, 20);
  Reset();
  PaintChromeStyle(renderer_, kRect, "prism", 0);
  EXPECT_EQ(ImageRecords(), 1u);
  EXPECT_EQ(Counts().circles, 0u) << "no painter";
  // Registered resources outlive the test. Left in place, this one would make later prism tests
  // draw an image instead of their shapes.
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, 506, nullptr, 0));  // withdrawn for the other tests
  const ChromeStyleEntry unpictured{"unpictured", L"Unpictured", "unpictured", 0, kSoft};
  // The soft image alone is not enough: without the sharp one the function returns false, whether
  // its id is 0 or simply not registered.
  EXPECT_FALSE(PaintChromeStyleImages(renderer_, kRect, unpictured, 7));
  const ChromeStyleEntry missing{"missing", L"Missing", "missing", 31503, kSoft};
  EXPECT_FALSE(PaintChromeStyleImages(renderer_, kRect, missing, 7));
}

TEST_F(ChromeStylesTest, CoverFitCoversAndCentres) {
  // The larger of the two scales is used, here 1 instead of 0.5, so the rectangle is filled
  // completely. The 100 left over in width is split evenly, which puts x at -50.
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
