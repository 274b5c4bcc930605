// The 23 chrome style painters, each written once against the style fills.
#include "toolkit/chrome/chrome_style_painters.h"

#include <array>
#include <cmath>
#include <utility>

#include "toolkit/chrome/chrome_style_fills.h"
#include "toolkit/painter/coverage_canvas.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

namespace {

// Paints decorative backgrounds into a rectangle, from a dark or bright base up through ribbons,
// arcs, wedges and glows laid on top. Each painter is a template over the drawing target, and the
// two name tables store its Renderer and CoverageCanvas instances side by side, so a lookup by
// name yields both. Most painters carry fixed colours; the three suffix painters read the calling
// thread's accent colours while they paint, so those must be set on that thread beforehand.
// Softness goes on to the fills that accept it, and several painters drop hard-edged details once
// it passes a threshold. Calls run back to front, so reordering them changes the picture.
Color Hex(std::uint32_t rgb, float alpha = 1.0f) { return ColorFromRgb(rgb, alpha); }

// The shared notation of the painters: P(fx, fy), m x k and the softness.
struct StyleFrame {
  // Held by reference, so a frame must not outlive the rectangle it was made from; the painters
  // keep theirs as a local.
  const Rect& r;
  float s;
  // Fractions may lie outside 0..1: painters put arc and glow centres beyond the edges so that
  // only part of the shape shows.
  Point P(float fx, float fy) const { return RectFractionPoint(r, fx, fy); }
  // Sizes follow the shorter side, so round shapes stay round whatever the aspect ratio.
  float M(float k) const { return MinSideScaled(r, k); }
};

// Lightened: all four channels toward 1 by k.
Color Lighten(const Color& c, float k) {
  // Alpha rises too, unlike in ShadeColor. With k = 0.08 a channel of 0.5 becomes 0.54, and one
  // already at 1 stays there.
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a + (1 - c.a) * k};
}

template <typename T>
void Vertical(T& t, const StyleFrame& f, std::uint32_t top, std::uint32_t bottom) {
  FillGradientBands(t, f.r, Hex(top), Hex(bottom), true, f.s);
}

// The strength must come in through alpha: FillSoftGlow ignores the colour's own alpha, so the
// default 1 from Hex has no effect here.
template <typename T>
void Glow(T& t, const StyleFrame& f, Point c, float radius, std::uint32_t rgb, float alpha) {
  FillSoftGlow(t, c, radius, Hex(rgb), alpha, f.s);
}

// ---- machi ----

template <typename T>
void Machi(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x070A06, 0x172B15);
  // The shared centre lies below the bottom edge, so only the tops of the rings show. In a 100 x
  // 100 rectangle it is at y = 172, and outer radii of 130, 117 and 104 reach up to y = 42, 55 and
  // 68, the smallest arc being the strongest with alpha 0.23.
  for (float k : {0.0f, 0.5f, 1.0f}) {
    const float outer = f.M(1.3f - 0.26f * k);
    FillRingArc(t, f.P(0.5f, 1.72f), outer - f.M(0.05f), outer, -0.34f, -0.16f, Hex(0x5EC738, 0.14f + 0.09f * k), s);
  }
  Glow(t, f, f.P(0.5f, 1.06f), f.M(0.66f), 0x7EE05A, 0.18f);
}

template <typename T>
void MachiAurora(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x070A06, 0x10200F);
  for (float k : {0.0f, 0.5f, 1.0f}) {
    // Ribbon centres are absolute, hence the added r.y. They fall at 18, 29 and 40 % of the
    // height, and the phase grows with k so the waves do not run parallel.
    FillRibbon(t, r, r.y + (0.18f + 0.22f * k) * r.height, 0.05f * r.height, 1.9f * k + 0.6f, 0.08f * r.height,
               Hex(0x7EE05A, 0.40f), Hex(0x356A2C, 0.40f), s, true);
  }
  Glow(t, f, f.P(0.3f, 0.2f), f.M(0.66f), 0xA4E684, 0.10f);
}

template <typename T>
void MachiNeon(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x070A06, 0x14200F);
  Glow(t, f, f.P(0.26f, 0.3f), f.M(0.7f), 0x5EC738, 0.22f);
  Glow(t, f, f.P(0.78f, 0.62f), f.M(0.6f), 0x62B048, 0.18f);
  Glow(t, f, f.P(0.52f, 1.02f), f.M(0.5f), 0xA4E684, 0.12f);
}

template <typename T>
void MachiCanopy(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x081006, 0x102A12);
  // Five rays fan out from a point above the top edge. Starts run from 0.16 to 0.304 turn; each
  // ray is 0.02 wide on a step of 0.036, so a gap of 0.016 keeps the translucent wedges from
  // overlapping and doubling their alpha.
  for (int i = 0; i <= 4; ++i) {
    const float start = 0.16f + 0.036f * static_cast<float>(i);
    FillWedge(t, f.P(0.28f, -0.3f), f.M(2.2f), start, start + 0.02f, Hex(0x5EC738, 0.10f));
  }
  Glow(t, f, f.P(0.28f, -0.3f), f.M(0.9f), 0xB6F08E, 0.14f);
  Glow(t, f, f.P(0.8f, 0.94f), f.M(0.5f), 0x040A03, 0.20f);
}

template <typename T>
void MachiStorm(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x0A0F08, 0x1B3318);
  FillRingArc(t, f.P(0.5f, 1.55f), f.M(1.02f), f.M(1.12f), -0.36f, -0.14f, Hex(0x62B048, 0.15f), s);
  Glow(t, f, f.P(0.3f, 0.16f), f.M(0.8f), 0xA4E684, 0.09f);
  // A black glow darkens instead of lighting, here around the lower right.
  Glow(t, f, f.P(0.76f, 1.02f), f.M(0.6f), 0x000000, 0.14f);
}

// ---- prism ----

template <typename T>
void Prism(T& t, const Rect& r, float s) {
  // Built on the first call and kept; each target's instance of the template has its own copy.
  static const std::array<Color, 7> kStops = {Hex(0x1578D0), Hex(0x5A3AD8), Hex(0x3A1A88), Hex(0xA028C0),
                                              Hex(0xD02868), Hex(0xF04888), Hex(0xE85A48)};
  const StyleFrame f{r, s};
  FillMultiStopBands(t, r, kStops.data(), static_cast<std::int32_t>(kStops.size()), false, s);
  Glow(t, f, f.P(0.24f, 0.1f), f.M(0.85f), 0xFFFFFF, 0.12f);
  Glow(t, f, f.P(0.72f, 1.02f), f.M(0.75f), 0x000000, 0.14f);
}

template <typename T>
void PrismHarbor(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x1578D0, 0x3AA4F0);
  // Outer radii are 0.64, 0.48, 0.32 and 0.16 of the shorter side, each ring sweeping half a turn.
  for (int k = 4; k >= 1; --k) {
    const float outer = f.M(0.16f * static_cast<float>(k));
    FillRingArc(t, f.P(0.3f, 0.34f), outer - f.M(0.012f), outer, -0.08f, 0.42f, Hex(0x8EC8F8, 0.34f), s);
  }
  // The stripe has a hard edge and StyleFillRect takes no softness, so it is left out from 0.6
  // upward. A NaN softness fails the comparison and leaves it out too.
  if (s < 0.6f) StyleFillRect(t, {r.x, r.y + 0.56f * r.height, r.width, 0.05f * r.height}, Hex(0xF0A02A, 0.55f));
  Glow(t, f, f.P(0.78f, 0.76f), f.M(0.42f), 0x8EC8F8, 0.14f);
}

template <typename T>
void PrismViolet(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  FillGradientBands(t, r, Hex(0x5A3AD8), Hex(0x7A58F0), false, s);
  // The centre sits just left of the rectangle and the sweep is symmetric about angle 0. Radii
  // step down from 1.3 to 0.26 of the shorter side.
  for (int k = 5; k >= 1; --k) {
    const float outer = f.M(0.26f * static_cast<float>(k));
    FillRingArc(t, f.P(-0.05f, 0.5f), outer - f.M(0.016f), outer, -0.22f, 0.22f, Hex(0xB8A4FF, 0.30f), s);
  }
  Glow(t, f, f.P(0.72f, 0.26f), f.M(0.5f), 0xD8CCFF, 0.12f);
}

template <typename T>
void PrismRibbon(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0xD02868, 0xF04888);
  for (int i = 0; i < 4; ++i) {
    // Dividing by 3 makes the fourth ribbon land exactly on k = 1, so centres run from 20 to 76 %
    // of the height.
    const float k = static_cast<float>(i) / 3.0f;
    FillRibbon(t, r, r.y + (0.2f + 0.56f * k) * r.height, 0.07f * r.height, 1.6f * k, 0.1f * r.height,
               Hex(0xFF70A8, 0.62f), Hex(0xC02058, 0.62f), s, true);
  }
  Glow(t, f, f.P(0.18f, 0.14f), f.M(0.44f), 0xFFD0E4, 0.12f);
}

template <typename T>
void PrismCoral(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0xF4B0C0, 0xE85A48);
  // The two cards cannot be softened by their fill, so they vanish at 0.7 and above.
  if (s < 0.7f) {
    StyleFillRoundedRect(t, {r.x + 0.32f * r.width, r.y + 0.22f * r.height, 0.30f * r.width, 0.26f * r.height},
                         f.M(0.06f), Hex(0xFFD0D8, 0.45f));
    StyleFillRoundedRect(t, {r.x + 0.48f * r.width, r.y + 0.60f * r.height, 0.34f * r.width, 0.18f * r.height},
                         f.M(0.05f), Hex(0xF07868, 0.55f));
  }
  Glow(t, f, f.P(0.2f, 0.8f), f.M(0.46f), 0xFFE0D0, 0.13f);
}

// ---- rainbow ----

template <typename T>
void Rainbow(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  const float band = r.height / 6.0f;
  for (int i = 0; i < 6; ++i) {
    const float fi = static_cast<float>(i);
    // Ribbons are thicker than their spacing, so neighbours overlap and the later one covers the
    // seam. At height 600 the centres are 100 apart and the thickness is 125, while the phase step
    // of 0.42 on an amplitude of 21 shifts that distance by at most about 9.
    FillRibbon(t, r, r.y + (fi + 0.5f) * band, 0.035f * r.height, 0.42f * fi, 1.25f * band, RainbowColor(i),
               DarkenColor(RainbowColor(i), 0.18f), s, false);
  }
  Glow(t, f, f.P(0.5f, 0.1f), f.M(0.7f), 0xFFFFFF, 0.08f);
}

template <typename T>
void RainbowArc(T& t, const Rect& r, float s) {
  const float band = r.height / 6.0f;
  for (int i = 0; i < 6; ++i) {
    const float fi = static_cast<float>(i);
    // The larger amplitude needs more overlap. At height 600 it is 48, and the phase step can pull
    // neighbours about 23 further apart than the band of 100, which the thickness of 155 still
    // covers.
    FillRibbon(t, r, r.y + (fi + 0.5f) * band, 0.08f * r.height, 0.48f * fi, 1.55f * band,
               Lighten(RainbowColor(i), 0.08f), DarkenColor(RainbowColor(i), 0.12f), s, false);
  }
}

template <typename T>
void RainbowTwist(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x160F26, 0x241838);
  // The wedges must reach the corners, which lie half a diagonal from the centre. At 800 x 600
  // that is 500 against a radius of 620; the spare length also allows for the arc being made of
  // straight segments.
  const float radius = 0.62f * std::sqrt(r.width * r.width + r.height * r.height);
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) / 6.0f;
    FillWedge(t, f.P(0.5f, 0.5f), radius, a, a + 1.0f / 6.0f, DarkenColor(RainbowColor(i), 0.12f));
  }
  Glow(t, f, f.P(0.5f, 0.5f), f.M(0.34f), 0xFFF4E0, 0.16f);
}

template <typename T>
void RainbowStream(T& t, const Rect& r, float s) {
  // The first colour is repeated as the last stop, so the left and right ends match.
  const std::array<Color, 7> stops = {RainbowColor(0), RainbowColor(1), RainbowColor(2), RainbowColor(3),
                                      RainbowColor(4), RainbowColor(5), RainbowColor(0)};
  FillMultiStopBands(t, r, stops.data(), static_cast<std::int32_t>(stops.size()), false, s);
  for (float k : {0.0f, 0.5f, 1.0f}) {
    FillRibbon(t, r, r.y + (0.22f + 0.56f * k) * r.height, 0.16f * r.height, 1.7f * k + 0.8f, 0.18f * r.height,
               Hex(0xFFFFFF, 0.16f), Hex(0x201040, 0.22f), s, false);
  }
}

template <typename T>
void RainbowBloom(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x120E20, 0x1E1630);
  for (int i = 0; i < 6; ++i) {
    // Petals start half a step (1/12 turn) in. Each is about 0.153 turn wide on a step of 0.167,
    // so roughly 0.013 turn of background separates neighbours.
    const float a = static_cast<float>(i) / 6.0f + 1.0f / 12.0f;
    FillWedge(t, f.P(0.5f, 0.52f), f.M(0.62f), a, a + 0.15333334f, RainbowColor(i));
  }
  // Drawn last so that it covers the point where the petals meet.
  Glow(t, f, f.P(0.5f, 0.52f), f.M(0.24f), 0xFFF0D0, 0.30f);
}

// ---- emo ----

template <typename T>
void Emo(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x0A0710, 0x1A0E1E);
  Glow(t, f, f.P(0.26f, 0.28f), f.M(0.78f), 0xE0308A, 0.34f);
  Glow(t, f, f.P(0.82f, 0.76f), f.M(0.66f), 0x8020C0, 0.28f);
  Glow(t, f, f.P(0.54f, 1.04f), f.M(0.5f), 0x3020A0, 0.20f);
}

template <typename T>
void EmoHearts(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x0A0710, 0x1C0C1A);
  Glow(t, f, f.P(0.5f, 0.42f), f.M(0.66f), 0xC0206A, 0.16f);
  // FillHeart has no softness, so the hearts appear only up to 0.55; the gradient and glow remain
  // beyond that.
  if (s <= 0.55f) {
    for (const StylePlacement& h : kEmoHearts) FillHeart(t, f.P(h.fx, h.fy), f.M(h.size), Hex(0xFF5090, 0.55f));
  }
}

template <typename T>
void EmoStars(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x08060E, 0x16101E);
  Glow(t, f, f.P(0.7f, 0.32f), f.M(0.58f), 0x6030B0, 0.18f);
  if (s <= 0.55f) {
    for (const StylePlacement& star : kEmoStars) {
      // Placement size is a fraction of the shorter side and rotation is in turns.
      FillStar(t, f.P(star.fx, star.fy), f.M(star.size), star.rotation, Hex(0xF0D0FF, 0.62f));
    }
  }
}

template <typename T>
void EmoSpray(T& t, const Rect& r, float s) {
  // Position is in fractions of the rectangle, radius in fractions of its shorter side.
  struct Spot {
    float fx, fy, radius;
    std::uint32_t rgb;
    float alpha;
  };
  static const std::array<Spot, 5> kSpots = {Spot{0.18f, 0.3f, 0.38f, 0xE0308A, 0.20f},
                                             Spot{0.52f, 0.66f, 0.3f, 0x8020C0, 0.16f},
                                             Spot{0.78f, 0.24f, 0.34f, 0xFF60A0, 0.18f},
                                             Spot{0.36f, 0.14f, 0.22f, 0x6040E0, 0.12f},
                                             Spot{0.88f, 0.78f, 0.26f, 0xC02080, 0.14f}};
  const StyleFrame f{r, s};
  Vertical(t, f, 0x0A0810, 0x181022);
  for (const Spot& spot : kSpots) Glow(t, f, f.P(spot.fx, spot.fy), f.M(spot.radius), spot.rgb, spot.alpha);
}

template <typename T>
void EmoDiary(T& t, const Rect& r, float s) {
  const StyleFrame f{r, s};
  Vertical(t, f, 0x0C0812, 0x1A1226);
  Glow(t, f, f.P(0.66f, 0.7f), f.M(0.5f), 0xB0208A, 0.15f);
  if (s <= 0.55f) {
    // Lines sit at 1/8 to 7/8 of the height, so none falls on the top or bottom edge.
    for (int i = 1; i <= 7; ++i) {
      // Thickness never drops below 1 DIP: a height of 100 would give 0.4 and gets 1, while 1000
      // gives 4.
      StyleFillRect(t, {r.x + 0.12f * r.width, r.y + static_cast<float>(i) * r.height / 8.0f, 0.76f * r.width,
                        std::max(0.004f * r.height, 1.0f)},
                    Hex(0x6A4A80, 0.30f));
    }
    FillHeart(t, f.P(0.08f, 0.16f), f.M(0.09f), Hex(0xFF5090, 0.70f));
  }
}

// ---- suffix painters over the thread's accent colours ----

template <typename T>
void Mist(T& t, const Rect& r, float s) {
  // Read at paint time, so a painter looked up earlier still shows the thread's current colours.
  const ChromeAccentColors& c = ThreadChromeAccentColors();
  const StyleFrame f{r, s};
  FillGradientBands(t, r, c.top, c.bottom, true, s);
  // Calls the fill directly because Glow takes a packed RGB value and the accent colours are
  // already Color objects.
  FillSoftGlow(t, f.P(0.28f, 0.2f), f.M(0.82f), c.highlight, 0.16f, s);
  FillSoftGlow(t, f.P(0.78f, 0.88f), f.M(0.54f), c.accent, 0.12f, s);
}

template <typename T>
void GlowStyle(T& t, const Rect& r, float s) {
  const ChromeAccentColors& c = ThreadChromeAccentColors();
  const StyleFrame f{r, s};
  FillGradientBands(t, r, c.top, c.bottom, true, s);
  FillSoftGlow(t, f.P(0.5f, 0.42f), f.M(0.7f), c.highlight, 0.22f, s);
  FillSoftGlow(t, f.P(0.18f, 0.78f), f.M(0.46f), c.accent, 0.16f, s);
  FillSoftGlow(t, f.P(0.86f, 0.16f), f.M(0.38f), c.accent, 0.12f, s);
}

template <typename T>
void Field(T& t, const Rect& r, float s) {
  const ChromeAccentColors& c = ThreadChromeAccentColors();
  const StyleFrame f{r, s};
  FillGradientBands(t, r, c.top, c.bottom, true, s);
  for (float k : {0.0f, 0.5f, 1.0f}) {
    // WithAlpha sets 0.48 whatever alpha the accent colours carry, letting the gradient show
    // through the ribbons.
    FillRibbon(t, r, r.y + (0.28f + 0.38f * k) * r.height, 0.055f * r.height, 1.5f * k, 0.085f * r.height,
               WithAlpha(c.highlight, 0.48f), WithAlpha(c.accent, 0.48f), s, true);
  }
  FillSoftGlow(t, f.P(0.72f, 0.18f), f.M(0.52f), c.highlight, 0.12f, s);
}

// The name views a string literal, which lives as long as the program, so entries own nothing.
struct NamedPainter {
  std::string_view name;
  ChromeStylePainterPair pair;
};

// Taking both addresses instantiates the body for both targets, so a painter may use only
// operations that exist for each. The Renderer pointer comes first, and this order must match the
// pair's members.
#define VX_PAINTER(name, body) \
  NamedPainter { name, {&body<Renderer>, &body<CoverageCanvas>} }

// The count is explicit: raise it when adding an entry, or the array will not compile. A count
// that is too high compiles and leaves entries with an empty name.
constexpr std::array<NamedPainter, 20> kPicturePainters = {
    VX_PAINTER("machi", Machi),          VX_PAINTER("machi-aurora", MachiAurora),
    VX_PAINTER("machi-neon", MachiNeon), VX_PAINTER("machi-canopy", MachiCanopy),
    VX_PAINTER("machi-storm", MachiStorm), VX_PAINTER("prism", Prism),
    VX_PAINTER("prism-harbor", PrismHarbor), VX_PAINTER("prism-violet", PrismViolet),
    VX_PAINTER("prism-ribbon", PrismRibbon), VX_PAINTER("prism-coral", PrismCoral),
    VX_PAINTER("rainbow", Rainbow),      VX_PAINTER("rainbow-arc", RainbowArc),
    VX_PAINTER("rainbow-twist", RainbowTwist), VX_PAINTER("rainbow-stream", RainbowStream),
    VX_PAINTER("rainbow-bloom", RainbowBloom), VX_PAINTER("emo", Emo),
    VX_PAINTER("emo-hearts", EmoHearts), VX_PAINTER("emo-stars", EmoStars),
    VX_PAINTER("emo-spray", EmoSpray),   VX_PAINTER("emo-diary", EmoDiary),
};

constexpr std::array<NamedPainter, 3> kSuffixPainters = {
    VX_PAINTER("mist", Mist), VX_PAINTER("glow", GlowStyle), VX_PAINTER("field", Field)};

#undef VX_PAINTER

// Compares whole names, case included, and returns the first match. An unknown name gives a
// default pair, not an error.
template <std::size_t N>
ChromeStylePainterPair Find(const std::array<NamedPainter, N>& table, std::string_view name) {
  for (const NamedPainter& p : table) {
    if (p.name == name) return p.pair;
  }
  return {};
}

}  // namespace

// Each thread gets its own object, created on its first call and valid until the thread ends. The
// reference is writable, and values set on one thread are not seen by painters running on another.
ChromeAccentColors& ThreadChromeAccentColors() {
  thread_local ChromeAccentColors colors;
  return colors;
}

Color RainbowColor(std::int32_t index) {
  static const std::array<Color, 6> kPalette = {Hex(0xE40303), Hex(0xFF8C00), Hex(0xFFED00),
                                                Hex(0x008026), Hex(0x24408E), Hex(0x732982)};
  // Wraps any index into 0..5. The remainder of a negative number is not positive in C++, hence
  // the added 6: -1 gives -1, then 5, the last colour, while 7 gives 1.
  const std::int32_t i = ((index % 6) + 6) % 6;
  return kPalette[static_cast<std::size_t>(i)];
}

ChromeStylePainterPair PictureStylePainters(std::string_view name) { return Find(kPicturePainters, name); }
// Expects the bare suffix, such as "mist", without a hyphen or a leading style name; the picture
// table is not consulted.
ChromeStylePainterPair SuffixStylePainters(std::string_view suffix) { return Find(kSuffixPainters, suffix); }

}  // namespace vx::ui
