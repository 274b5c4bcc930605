// The chrome style catalogue, the choice of the style in force and the
// painting paths with their per-thread raster cache.
#include "toolkit/chrome/chrome_styles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/chrome/chrome_style_fills.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/coverage_canvas.h"
#include "toolkit/painter/image_types.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

// Accent families: the base style, then "-mist", "-glow", "-field".
#define VX_ACCENT(f, n0, i0, n1, i1, n2, i2, n3, i3)                                      \
  {f, n0, f, i0, i0 + 20}, {f "-mist", n1, f, i1, i1 + 100}, {f "-glow", n2, f, i2, i2 + 100}, \
      {f "-field", n3, f, i3, i3 + 100}

// Turns a style name into something painted behind the panels. A name passes through the alias
// table to a catalogue entry; painting then tries the entry's pictures, next a small blurred
// raster if the blur exceeds 0.5, and last the painter straight into the renderer. Which name
// applies is worked out from the stored choice, the current theme and the switches. Looking up a
// painter for a suffixed name also writes the thread's accent colours, so that painter has to run
// before another such look-up. Entries of one family must stay adjacent in the table, because a
// family is handed out as one contiguous run.
const ChromeStyleEntry ChromeStyleCatalog[kChromeStyleCount] = {
    VX_ACCENT("default", L"Light Wave", 501, L"Blue Streaks", 601, L"Twilight River", 602, L"Azure Coast", 603),
    VX_ACCENT("elegant-pink", L"Magnolia", 502, L"Dew Iris", 604, L"Mountain Blush", 605, L"Spring Facade", 606),
    {"machi", L"Flow", "machi", 503, 523},
    {"machi-aurora", L"Aurora", "machi", 544, 564},
    {"machi-neon", L"Neon", "machi", 545, 565},
    {"machi-canopy", L"Canopy", "machi", 546, 566},
    {"machi-storm", L"Storm", "machi", 547, 567},
    VX_ACCENT("black", L"Rainy Street", 504, L"Night Alley", 607, L"Night Road", 608, L"City Night", 609),
    VX_ACCENT("purple-studio", L"Fiber Glow", 505, L"Purple Smoke", 610, L"Neon Wheel", 611, L"Mirabell Garden",
              612),
    {"prism", L"Crystal Spectrum", "prism", 506, 526},
    {"prism-harbor", L"Fishing Harbor", "prism", 634, 734},
    {"prism-violet", L"Violet Coast", "prism", 635, 735},
    {"prism-ribbon", L"Festival Canopy", "prism", 636, 736},
    {"prism-coral", L"Coral Reef", "prism", 637, 737},
    {"rainbow", L"Flag", "rainbow", 0, 0},
    {"rainbow-arc", L"Curves", "rainbow", 0, 0},
    {"rainbow-twist", L"Twist", "rainbow", 0, 0},
    {"rainbow-stream", L"Weave", "rainbow", 0, 0},
    {"rainbow-bloom", L"Bloom", "rainbow", 0, 0},
    {"emo", L"Tunnel", "emo", 507, 527},
    {"emo-hearts", L"Hearts", "emo", 550, 570},
    {"emo-stars", L"Stars", "emo", 542, 562},
    {"emo-spray", L"Spray", "emo", 541, 561},
    {"emo-diary", L"Diary", "emo", 543, 563},
    VX_ACCENT("light", L"Empty Room", 508, L"White Columns", 613, L"Open Sky", 614, L"Pale Shore", 615),
    VX_ACCENT("light-pink", L"Pink Petals", 509, L"Rain Rose", 616, L"Rose Wetlands", 617, L"Pink Valley", 618),
    VX_ACCENT("win31", L"Gray Plaza", 510, L"Gray Facade", 619, L"Glass Office", 620, L"Classroom", 621),
    VX_ACCENT("win31-midnight", L"Midnight Circuit", 511, L"Night Trails", 622, L"Blue Lights", 623,
              L"Night Office", 624),
    VX_ACCENT("win31-hotdog", L"Primary Mesh", 512, L"Paint Swirl", 625, L"Brick Grid", 626, L"Color City", 627),
    VX_ACCENT("macintosh", L"Writer's Desk", 513, L"Desk Typewriter", 628, L"Paper Notebooks", 629,
              L"Office Desk", 630),
    VX_ACCENT("macintosh-dark", L"Night Keys", 514, L"Night Typewriter", 631, L"Orange Books", 632,
              L"Old Radio", 633),
};

#undef VX_ACCENT

// Resolved in a single step, so a current name here must be a catalogue name and not another old
// name; a chain of two aliases would not be followed.
const ChromeStyleAlias ChromeStyleAliases[9] = {
    {"prism-spectrum", "prism"},    {"machi-grove", "machi-canopy"}, {"machi-ink", "machi-storm"},
    {"machi-tide", "machi-storm"},  {"machi-ember", "machi-neon"},   {"machi-plum", "machi-aurora"},
    {"machi-paper", "machi"},       {"machi-lattice", "machi"},      {"machi-slate", "machi"},
};

// One row for each family built with VX_ACCENT, under the same family id. A family without a row
// would get no painter for its "-mist", "-glow" and "-field" variants.
const ChromeAccentPreset ChromeAccentPresets[11] = {
    {"default", 0xFF0C141C, 0xFF1A3048, 0xFF3A7AB8, 0xFFB8D8F0},
    {"elegant-pink", 0xFF1A0C14, 0xFF3A1828, 0xFFE070A0, 0xFFFFD0E4},
    {"black", 0xFF080808, 0xFF1C1C1C, 0xFF8A8A8A, 0xFFE0E0E0},
    {"purple-studio", 0xFF12081C, 0xFF2A1840, 0xFF8A5AE0, 0xFFD0C0FF},
    {"light", 0xFFF6F6F4, 0xFFD4D8DC, 0xFF5A88B0, 0xFFFFFFFF},
    {"light-pink", 0xFFFFF4F6, 0xFFF0D0D8, 0xFFE090B0, 0xFFFFFFFF},
    {"win31", 0xFFC9CDD3, 0xFF8A9298, 0xFF2060A0, 0xFFFFFFFF},
    {"win31-midnight", 0xFF0A1020, 0xFF1A2848, 0xFF40A0E0, 0xFFA0D8FF},
    {"win31-hotdog", 0xFF280000, 0xFF500000, 0xFFFFCC00, 0xFFFF4040},
    {"macintosh", 0xFFE8E4D8, 0xFFC8C0B0, 0xFF6A6A6A, 0xFFFFFFFF},
    {"macintosh-dark", 0xFF1A1A1A, 0xFF2C2C2C, 0xFFA0A0A0, 0xFFD8D8D8},
};

namespace {

constexpr std::string_view kNone = "none";
constexpr std::string_view kFallbackStyle = "prism";
constexpr float kFallbackGap = 12.0f;  // DIPs at UI scale 1

// Empty means that nothing was chosen and the theme decides, while "none" is a deliberate choice
// of no style; the choice rules treat the two differently.
std::string& ChosenName() {
  static std::string chosen;
  return chosen;
}



// The family of a name for the choice rules: "prism-spectrum" is "prism".
std::string_view FamilyKey(std::string_view name) { return name == "prism-spectrum" ? kFallbackStyle : name; }

// The steps that ChromeStyleChosen and ChromeStyleActive share: the gap, or
// 0 when no style is chosen.
float ChosenGap() {
  // The switches are not looked at here; both callers test them first.
  const std::string_view chosen = ChosenChromeStyleName();
  const Theme& theme = CurrentTheme();
  if (chosen == kNone || theme.ChromeStyleName.empty()) return 0;
  // With no choice made, the "default" preset stays plain even if its theme names a style. A
  // chosen name other than "none" lifts this.
  if (chosen.empty() && CurrentThemePresetId() == "default") return 0;
  // A positive theme size is used as it is; just the fallback is scaled here, so a UI scale of 1.5
  // gives 12 * 1.5 = 18.
  return theme.ChromeStyleSize > 0 ? theme.ChromeStyleSize : kFallbackGap * UiScale();
}

struct PainterPair {
  ChromeStylePainter display = nullptr;
  ChromeStyleRasterPainter raster = nullptr;
};

// Tries the picture styles under the resolved name first, then splits a suffix off. "black-mist"
// has 10 characters, so 10 - 4 - 1 = 5 leaves "black", whose colours are stored for the thread
// before the shared "mist" painters are returned. A bare accent family such as "black" has no
// suffix and ends with a null pair.
PainterPair FindPainters(std::string_view name) {
  if (!IsValidChromeStyleName(name)) return {};
  const ChromeStylePainterPair picture = PictureStylePainters(ResolveChromeStyleAlias(name));
  if (picture.display != nullptr) return {picture.display, picture.raster};
  const std::string_view suffix = ChromeStyleSuffix(name);
  if (suffix.empty()) return {};
  if (!ApplyChromeAccentPreset(name.substr(0, name.size() - suffix.size() - 1))) return {};
  const ChromeStylePainterPair pair = SuffixStylePainters(suffix);
  return {pair.display, pair.raster};
}

// The picture may reach beyond rect, so the caller needs a clip in place; PaintChromeStyle pushes
// one. The size must be non-zero, which HasImage checks beforehand.
void DrawCovering(Renderer& renderer, std::uint32_t id, const Rect& rect, float opacity) {
  const Size size = renderer.ImageSize(static_cast<std::int32_t>(id));
  renderer.DrawImage(static_cast<std::int32_t>(id), CoverFitRect(rect, size), opacity);
}

// An id of 0 stands for no picture and is not passed to the renderer. The size test also keeps
// CoverFitRect from dividing by a zero height.
bool HasImage(Renderer& renderer, std::uint32_t id) {
  if (id == 0) return false;
  const Size size = renderer.ImageSize(static_cast<std::int32_t>(id));
  return size.width > 0 && size.height > 0;
}

}  // namespace

// ---- names and catalogue ----

bool IsValidChromeStyleName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\:.") == std::string_view::npos;
}
bool IsInvalidChromeStyleName(std::string_view name) { return !IsValidChromeStyleName(name); }
bool IsNoneChromeStyle(std::string_view name) { return name.empty() || name == kNone; }

// A name that is no alias comes back as the caller's own view, so the result may live no longer
// than the argument.
std::string_view ResolveChromeStyleAlias(std::string_view name) {
  for (const ChromeStyleAlias& alias : ChromeStyleAliases) {
    if (alias.oldName == name) return alias.currentName;
  }
  return name;
}

// The result refers to constant text in the tables, not to the argument, and can be kept.
// "machi-ink" gives "machi-storm"; an empty name counts as invalid and gives "prism", so callers
// that mean "no choice" must test for empty first.
std::string_view NormalizeChromeStyleName(std::string_view name) {
  if (name == kNone) return kNone;
  if (!IsValidChromeStyleName(name)) return kFallbackStyle;
  const ChromeStyleEntry* entry = FindChromeStyle(name);
  return entry != nullptr ? entry->name : kFallbackStyle;
}

// Aliases are resolved before the scan, so an old name yields the entry of its successor. The
// pointer refers to the static table and is not owned by the caller.
const ChromeStyleEntry* FindChromeStyle(std::string_view name) {
  const std::string_view resolved = ResolveChromeStyleAlias(name);
  for (const ChromeStyleEntry& entry : ChromeStyleCatalog) {
    if (entry.name == resolved) return &entry;
  }
  return nullptr;
}

std::string_view ChromeStyleFamily(std::string_view name) {
  if (IsNoneChromeStyle(name)) return {};
  const std::string_view key = FamilyKey(name);
  for (const ChromeStyleEntry& entry : ChromeStyleCatalog) {
    if (entry.name == key) return entry.family;
  }
  return {};
}

// Finds the first entry of the family and then the first one after it that differs. For "rainbow"
// these are indices 26 and 31, a run of 5. An entry placed away from its family would be left out
// of the run.
ChromeStyleRun ChromeStylesOfFamily(std::string_view family) {
  if (family.empty()) return {};
  const ChromeStyleEntry* begin = ChromeStyleCatalog;
  const ChromeStyleEntry* end = ChromeStyleCatalog + kChromeStyleCount;
  const ChromeStyleEntry* first =
      std::find_if(begin, end, [&](const ChromeStyleEntry& e) { return e.family == family; });
  const ChromeStyleEntry* last =
      std::find_if(first, end, [&](const ChromeStyleEntry& e) { return e.family != family; });
  if (first == end) return {begin, 0};
  return {first, static_cast<std::size_t>(last - first)};
}

ChromeStyleRun ThemeChromeStyleVariants() {
  const std::string_view name = CurrentTheme().ChromeStyleName;
  if (name == kNone) return {};
  const std::string_view family = ChromeStyleFamily(name);
  if (family.empty()) return {};
  return ChromeStylesOfFamily(family);
}

std::string_view ChromeStyleOfThemePreset(std::string_view presetId) {
  if (presetId.empty() || presetId == "default") return kNone;
  for (const ThemePreset& preset : ThemePresets()) {
    if (preset.id != presetId) continue;
    if (preset.theme.ChromeStyleName.empty()) return kNone;
    // A theme whose style name is unknown therefore reports "prism" rather than "none".
    return NormalizeChromeStyleName(preset.theme.ChromeStyleName);
  }
  return kNone;
}

// A non-zero image id is enough; the renderer is not asked whether the picture loads. The entries
// with image id 0, the rainbow ones, depend on having a painter.
bool IsChromeStyleAvailable(std::string_view name) {
  if (name == kNone) return true;
  const ChromeStyleEntry* entry = FindChromeStyle(name);
  if (entry == nullptr) return false;
  if (entry->imageId != 0) return true;
  return FindChromeStylePainter(name) != nullptr;
}

// The length tests demand at least one character before the dash, so FindPainters is left with a
// non-empty family when it cuts the suffix off.
std::string_view ChromeStyleSuffix(std::string_view name) {
  if (name.size() > 5 && name.ends_with("-mist")) return "mist";
  if (name.size() > 5 && name.ends_with("-glow")) return "glow";
  if (name.size() > 6 && name.ends_with("-field")) return "field";
  return {};
}

// On an unknown family the thread's colours keep their earlier values, so the result has to be
// checked before a suffix painter is used.
bool ApplyChromeAccentPreset(std::string_view family) {
  for (const ChromeAccentPreset& preset : ChromeAccentPresets) {
    if (preset.family != family) continue;
    ThreadChromeAccentColors() = {ColorFromArgb(preset.top), ColorFromArgb(preset.bottom),
                                  ColorFromArgb(preset.accent), ColorFromArgb(preset.highlight)};
    return true;
  }
  return false;
}

Color ColorFromArgb(std::uint32_t argb) {
  // Because a zero alpha byte reads as opaque, 0x00RRGGBB values work, but a fully transparent
  // colour cannot be expressed. 0x80 gives 128 / 255, about 0.5.
  const std::uint32_t alpha = argb >> 24;
  return ColorFromRgb(argb & 0xFFFFFF, alpha == 0 ? 1.0f : static_cast<float>(alpha) / 255.0f);
}

Color LerpColorClamped(const Color& a, const Color& b, float t) { return CoverageCanvas::LerpColor(a, b, t); }

// ---- choice ----

std::string_view ChosenChromeStyleName() { return ChosenName(); }

// Stores a normalised copy, so a later read finds an empty string, "none" or a catalogue name, and
// no old alias. Views obtained earlier from ChosenChromeStyleName must not be used after this
// call.
void SetChosenChromeStyle(std::string_view name) {
  if (name.empty()) {
    ChosenName().clear();
  } else {
    ChosenName() = std::string(NormalizeChromeStyleName(name));
  }
}

// Turning a style on leaves the override switch as it was, so ChromeStyleActive can still be false
// afterwards.
void ApplyChromeStyleFlags(std::string_view name) {
  if (!IsNoneChromeStyle(name)) {
    SetChromeStyleEnabled(true);
  } else {
    SetChromeStyleEnabled(false);
    SetChromeStyleOverride(false);
  }
}

// With a theme style of "machi", a choice of "machi-storm" wins, while a choice of "prism" is
// passed over and "machi" is returned. The view may point into the stored choice, so it should not
// be held across SetChosenChromeStyle.
std::string_view ActiveChromeStyleName() {
  const std::string_view chosen = ChosenChromeStyleName();
  const std::string_view theme_style = CurrentTheme().ChromeStyleName;
  if (chosen == kNone || theme_style.empty()) return {};
  if (!chosen.empty()) return ChromeStyleFamily(chosen) == ChromeStyleFamily(theme_style) ? chosen : theme_style;
  return CurrentThemePresetId() == "default" ? std::string_view{} : theme_style;
}

float ChromeStyleChosen() { return ChromeStyleEnabled() ? ChosenGap() : 0.0f; }

bool ChromeStyleActive() {
  if (!CurrentTheme().ChromeStyleAllowed || !ChromeStyleOverride() || !ChromeStyleEnabled()) return false;
  return ChosenGap() > 0;
}

// ---- painters ----

ChromeStylePainter FindChromeStylePainter(std::string_view name) { return FindPainters(name).display; }
ChromeStyleRasterPainter FindChromeStyleRasterPainter(std::string_view name) { return FindPainters(name).raster; }

// ---- painting ----

Rect CoverFitRect(const Rect& rect, Size size) {
  // A 400 by 100 picture in a 200 by 100 rectangle has ratio 4 against 2, so the height is
  // matched: the width becomes 400 and x moves by (200 - 400) / 2 = -100. A square picture there
  // matches the width instead, becomes 200 high and moves up by 50. Neither height may be zero.
  const float ratio = size.width / size.height;
  if (ratio > rect.width / rect.height) {
    const float width = rect.height * ratio;
    return {rect.x + (rect.width - width) / 2, rect.y, width, rect.height};
  }
  const float height = rect.width / ratio;
  return {rect.x, rect.y + (rect.height - height) / 2, rect.width, height};
}

// A stronger blur hides detail, so fewer pixels do. A long side of 1200 with blur 8 gives 1200 / 4
// / 128 = 2.3, hence 256; with blur 0 the divisor is held at 2 and 4.7 is capped at 3, hence 384.
std::int32_t ChromeStyleRasterLongSide(float longSide, float blur) {
  const float safe_blur = std::isfinite(blur) ? blur : 0.0f;
  const float units = longSide / std::max(safe_blur * 0.5f, 2.0f) / 128.0f;
  return RoundClamped(units, 1, 3) * 128;
}

// Holds one picture per thread, so painting two styles in turn, or two rectangles of clearly
// different shape, redraws the raster each time.
ChromeStyleRasterCache& ThreadChromeStyleRasterCache() {
  thread_local ChromeStyleRasterCache cache;
  return cache;
}

void PaintChromeStyle(Renderer& renderer, const Rect& rect, std::string_view name, float blur) {
  if (!IsFinite(rect) || rect.width <= 1.0f || rect.height <= 1.0f) return;
  if (!std::isfinite(blur)) blur = 0;
  if (IsNoneChromeStyle(name)) {
    renderer.PushClip(rect);
    renderer.FillRect(rect, CurrentTheme().WindowBackground);
    renderer.PopClip();
    return;
  }
  const ChromeStyleEntry* entry = FindChromeStyle(name);
  // Leaves before the clip is pushed, which keeps pushes and pops balanced.
  if (entry == nullptr) return;
  renderer.PushClip(rect);
  if (!PaintChromeStyleImages(renderer, rect, *entry, blur)) {
    // This look-up comes before the raster attempt and also sets the accent colours that the
    // direct painter reads if the raster is refused.
    const ChromeStylePainter painter = FindChromeStylePainter(name);
    if (painter != nullptr && !(blur > 0.5f && PaintChromeStyleRaster(renderer, rect, name, blur))) {
      // Softness stands in for the blur on this path: a blur of 20 gives 0.5, and 40 or more gives
      // 1.
      painter(renderer, rect, std::clamp(blur / 40.0f, 0.0f, 1.0f));
    }
  }
  renderer.PopClip();
}

// False means that nothing was drawn and the caller should go on to a painter. The sharp picture
// is laid down opaque and the soft one is faded in over it, so a blur of 7 shows it at half
// strength and 14 covers the sharp one fully.
bool PaintChromeStyleImages(Renderer& renderer, const Rect& rect, const ChromeStyleEntry& entry, float blur) {
  if (!HasImage(renderer, entry.imageId)) return false;
  DrawCovering(renderer, entry.imageId, rect, 1.0f);
  const float k = std::clamp(std::isfinite(blur) ? blur / 14.0f : 0.0f, 0.0f, 1.0f);
  if (k > 0.001f && HasImage(renderer, entry.softImageId)) DrawCovering(renderer, entry.softImageId, rect, k);
  // The wash pulls the picture towards the theme's window colour, so the same picture looks
  // different under another theme.
  renderer.FillRect(rect, WithAlpha(CurrentTheme().WindowBackground, 0.14f));
  return true;
}

bool PaintChromeStyleRaster(Renderer& renderer, const Rect& rect, std::string_view name, float blur) {
  const ChromeStyleRasterPainter raster = FindChromeStyleRasterPainter(name);
  if (raster == nullptr || !IsFinite(rect) || !(rect.width >= 8.0f) || !(rect.height >= 8.0f)) return false;
  if (!std::isfinite(blur)) blur = 0;
  const bool landscape = rect.width >= rect.height;
  const float aspect = rect.width / rect.height;
  const std::int32_t long_side = ChromeStyleRasterLongSide(std::max(rect.width, rect.height), blur);
  // The short side follows the aspect. An 800 by 400 rectangle with blur 8 gets 256 by 128, and
  // the floor of 8 keeps a very long strip from shrinking to nothing.
  const std::int32_t width =
      landscape ? long_side : RoundClamped(static_cast<float>(long_side) * aspect, 8, 512);
  const std::int32_t height =
      landscape ? RoundClamped(static_cast<float>(long_side) / aspect, 8, 512) : long_side;

  ChromeStyleRasterCache& cache = ThreadChromeStyleRasterCache();
  // The position is not part of the test because the raster is drawn around the origin. An aspect
  // within 4 percent is accepted and stretched to fit, so small changes during a resize do not
  // redraw the style.
  const bool reuse = cache.name == name && !cache.basePixels.empty() && cache.aspect > 0 &&
                     (landscape ? cache.width : cache.height) == long_side &&
                     std::fabs(aspect / cache.aspect - 1.0f) <= 0.04f;
  if (!reuse) {
    const Rect space{0, 0, rect.width, rect.height};
    CoverageCanvas canvas(width, height, space);
    // Drawn with softness 0 because the blur is applied to the pixels afterwards.
    raster(canvas, space, 0.0f);
    cache.name = std::string(name);
    cache.width = canvas.Width();
    cache.height = canvas.Height();
    cache.aspect = aspect;
    cache.basePixels = canvas.Pixels();
    // A negative sigma differs from a real one by at least 1, which forces the blur step below to
    // run for the new picture, even for blur 0.
    cache.sigma = -1.0f;
  }
  // Converts the blur from DIPs to raster pixels: 256 * 8 / 800 = 2.56. The old result stands
  // while sigma moves by no more than 2 percent, here about 0.05.
  const float sigma = static_cast<float>(cache.width) * blur / rect.width;
  if (std::fabs(sigma - cache.sigma) > std::max(sigma * 0.02f, 0.02f)) {
    // Starts from the sharp pixels, since blurring the previous result again would add the two
    // blurs together.
    cache.blurredPixels = cache.basePixels;
    BlurPixels(cache.blurredPixels, cache.width, cache.height, sigma);
    cache.sigma = sigma;
    ++cache.version;
  }
  // The view borrows the cache's pixels without copying them. Its key stays the same for a thread,
  // so the version is what tells new contents from old.
  BitmapView view;
  view.pixels = reinterpret_cast<const std::uint8_t*>(cache.blurredPixels.data());
  view.width = cache.width;
  view.height = cache.height;
  view.version = cache.version;
  view.key = reinterpret_cast<std::uintptr_t>(&cache);
  view.source = {0, 0, static_cast<float>(cache.width), static_cast<float>(cache.height)};
  view.opacity = 1.0f;
  view.alpha = ImageAlpha::Premultiplied;
  renderer.DrawBitmap(view, rect);
  return true;
}

}  // namespace vx::ui
