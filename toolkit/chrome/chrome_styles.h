// The named decorative chrome styles the docking host paints behind its
// panels: the catalogue of 64 styles in 15 families, the old names kept as
// aliases, the accent colours of the "-mist", "-glow" and "-field" variants,
// the rules that decide which style is in force, and PaintChromeStyle with
// its three paths (embedded images, a blurred raster from a per-thread cache,
// the painter drawn straight into the display list).
//
// Names are compared exactly. Nothing here reads files or reports errors: an
// unknown name paints nothing and normalises to "prism". The chosen name and
// the chrome-style switches are process-wide and touched on the UI thread
// only; the accent colours and the raster cache are per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "toolkit/chrome/chrome_style_painters.h"

namespace vx::ui {

class Renderer;

struct ChromeStyleEntry {
  std::string_view name;
  const wchar_t* displayName;
  std::string_view family;  // a theme preset id
  std::uint32_t imageId;      // 0: none
  std::uint32_t softImageId;  // 0: none
};

inline constexpr std::size_t kChromeStyleCount = 64;
extern const ChromeStyleEntry ChromeStyleCatalog[kChromeStyleCount];

struct ChromeStyleAlias {
  std::string_view oldName;
  std::string_view currentName;
};
extern const ChromeStyleAlias ChromeStyleAliases[9];

// Four colours as 0xAARRGGBB: top, bottom, accent, highlight.
struct ChromeAccentPreset {
  std::string_view family;
  std::uint32_t top;
  std::uint32_t bottom;
  std::uint32_t accent;
  std::uint32_t highlight;
};
extern const ChromeAccentPreset ChromeAccentPresets[11];

// A run of catalogue entries; entries is null for "no family at all".
struct ChromeStyleRun {
  const ChromeStyleEntry* entries = nullptr;
  std::size_t count = 0;
};

// ---- names and catalogue ----

// Not empty and free of '/', '\', ':' and '.'.
bool IsValidChromeStyleName(std::string_view name);
bool IsInvalidChromeStyleName(std::string_view name);
// Empty or "none".
bool IsNoneChromeStyle(std::string_view name);
std::string_view ResolveChromeStyleAlias(std::string_view name);
// "none", or the catalogue's own name of the (alias-resolved) style; "prism"
// for an invalid or unknown name.
std::string_view NormalizeChromeStyleName(std::string_view name);
const ChromeStyleEntry* FindChromeStyle(std::string_view name);
// The family of the entry with exactly that name ("prism-spectrum" read as
// "prism"); empty for none, "none" or an unknown name.
std::string_view ChromeStyleFamily(std::string_view name);
// The first run of entries of the family; (table start, 0) when none
// matches; (null, 0) for an empty family.
ChromeStyleRun ChromeStylesOfFamily(std::string_view family);
// The styles of the current theme's style family.
ChromeStyleRun ThemeChromeStyleVariants();
// The normalised style the preset's theme names; "none" for "default", an
// unknown preset or a theme without a style.
std::string_view ChromeStyleOfThemePreset(std::string_view presetId);
bool IsChromeStyleAvailable(std::string_view name);
// "mist", "glow" or "field" for a name ending in "-mist", "-glow" (longer
// than 5 characters) or "-field" (longer than 6); empty otherwise.
std::string_view ChromeStyleSuffix(std::string_view name);
// Stores the family's four colours as this thread's accent colours; false
// for a family without accent colours.
bool ApplyChromeAccentPreset(std::string_view family);

Color ColorFromArgb(std::uint32_t argb);  // an alpha byte of 0 reads as 255
Color LerpColorClamped(const Color& a, const Color& b, float t);

// ---- choice ----

std::string_view ChosenChromeStyleName();
// Empty clears the choice; anything else stores its normalised name.
void SetChosenChromeStyle(std::string_view name);
// A real style name turns the chrome styles on; empty or "none" turns them
// and the override off.
void ApplyChromeStyleFlags(std::string_view name);
// The style in force, empty for none: the chosen style while it belongs to
// the theme style's family, else the theme's; nothing under the "default"
// preset unless a style was chosen.
std::string_view ActiveChromeStyleName();
// The panel gap in DIPs while a style is chosen and the styles are on; 0
// otherwise.
float ChromeStyleChosen();
// Whether the host gives its panels rounded corners: the theme allows
// styles, both switches are on and ChromeStyleChosen would give a gap.
bool ChromeStyleActive();

// ---- painters ----

// The painter of a picture-family style or of a "-mist", "-glow" or "-field"
// variant of an accent family; null otherwise. A suffix look-up stores the
// family's accent colours for this thread, which the returned painter reads.
ChromeStylePainter FindChromeStylePainter(std::string_view name);
ChromeStyleRasterPainter FindChromeStyleRasterPainter(std::string_view name);

// ---- painting ----

// Paints the style into rect (DIPs) with a blur radius in DIPs (0: sharp).
// Nothing for a rectangle of 1 DIP or less on a side or a non-finite one; a
// non-finite blur counts as 0.
void PaintChromeStyle(Renderer& renderer, const Rect& rect, std::string_view name, float blur);
bool PaintChromeStyleImages(Renderer& renderer, const Rect& rect, const ChromeStyleEntry& entry, float blur);
bool PaintChromeStyleRaster(Renderer& renderer, const Rect& rect, std::string_view name, float blur);

// The rectangle of the given aspect (size) that covers rect, centred.
Rect CoverFitRect(const Rect& rect, Size size);
// 128, 256 or 384: the raster's long side for a rectangle's long side.
std::int32_t ChromeStyleRasterLongSide(float longSide, float blur);

// The blurred picture of the last raster paint on this thread.
struct ChromeStyleRasterCache {
  std::string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float aspect = 0;
  float sigma = -1.0f;
  std::vector<std::uint32_t> basePixels;
  std::vector<std::uint32_t> blurredPixels;
  std::uint64_t version = 0;
};
ChromeStyleRasterCache& ThreadChromeStyleRasterCache();

}  // namespace vx::ui
