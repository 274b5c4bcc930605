// The painters of the decorative chrome styles: one per style of the picture
// families ("machi", "prism", "rainbow", "emo" and their variants) and three
// shared by the "-mist", "-glow" and "-field" variants of the accent
// families, which take their colours from the calling thread's accent
// colours. Each painter is one body over the style fills, made for the
// renderer (display list) and for a raster canvas; softness (0..1) widens
// glows and ribbons, thins out bands and drops detail shapes.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

class Renderer;
class CoverageCanvas;

using ChromeStylePainter = void (*)(Renderer&, const Rect&, float softness);
using ChromeStyleRasterPainter = void (*)(CoverageCanvas&, const Rect&, float softness);

// Top, bottom, accent and highlight of the accent family looked up last on
// this thread; the suffix painters read them.
struct ChromeAccentColors {
  Color top;
  Color bottom;
  Color accent;
  Color highlight;
};
ChromeAccentColors& ThreadChromeAccentColors();

// The six rainbow colours; the index is taken modulo 6, negatives wrapped.
Color RainbowColor(std::int32_t index);

// Hearts of "emo-hearts" and stars of "emo-stars": centre as fractions of the
// rectangle, size as a fraction of its shorter side, rotation in turns.
struct StylePlacement {
  float fx;
  float fy;
  float size;
  float rotation;
};
inline constexpr StylePlacement kEmoHearts[7] = {{0.16f, 0.24f, 0.10f, 0}, {0.38f, 0.66f, 0.07f, 0},
                                                 {0.62f, 0.20f, 0.08f, 0}, {0.80f, 0.52f, 0.11f, 0},
                                                 {0.28f, 0.86f, 0.06f, 0}, {0.90f, 0.16f, 0.05f, 0},
                                                 {0.54f, 0.44f, 0.13f, 0}};
inline constexpr StylePlacement kEmoStars[7] = {{0.12f, 0.18f, 0.09f, 0.02f}, {0.34f, 0.58f, 0.06f, 0.11f},
                                                {0.58f, 0.14f, 0.07f, 0.05f}, {0.76f, 0.68f, 0.10f, 0.08f},
                                                {0.22f, 0.82f, 0.05f, 0.14f}, {0.90f, 0.40f, 0.06f, 0.03f},
                                                {0.48f, 0.36f, 0.12f, 0.09f}};

// The two variants of the painter of a picture-family style (exact name, no
// alias), or of a suffix ("mist", "glow", "field"); null pair when none.
struct ChromeStylePainterPair {
  ChromeStylePainter display = nullptr;
  ChromeStyleRasterPainter raster = nullptr;
};
ChromeStylePainterPair PictureStylePainters(std::string_view name);
ChromeStylePainterPair SuffixStylePainters(std::string_view suffix);

}  // namespace vx::ui
