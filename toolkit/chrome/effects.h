// The visual-effects preference and what raised surfaces are drawn with:
// the process-wide effects level, the per-elevation shadow and lighting
// strengths, and the surface light whose direction leans toward the pointer
// while it is near a lit surface. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/geometry.h"

namespace vx::ui {

// 0 full, 1 subtle (the initial level), 2 off.
enum class EffectsLevel : std::uint8_t { Full = 0, Subtle = 1, Off = 2 };

// Off whenever high contrast is on, else the stored level.
EffectsLevel CurrentEffectsLevel();
void SetEffectsLevel(EffectsLevel level);
// The stored level without the high-contrast rule.
EffectsLevel StoredEffectsLevel();
// 1.0 full, 0.35 subtle, 0 off, of the current level.
float EffectsStrength();
// "full", "off", and "subtle" for every other value.
const char* EffectsLevelName(EffectsLevel level);
// Exactly "full" or "off"; anything else (null included) is subtle.
EffectsLevel ParseEffectsLevel(const char* text);

// The pointer light: where the pointer is (window DIPs) and whether it is
// inside the window; suppressed while a press or a drag is under way.
void SetPointerLight(Point position, bool enabled);
void SuppressPointerLight(bool suppressed);
bool IsPointerLightSuppressed();

// The strengths a surface of an elevation level is drawn with, scaled by
// the theme's shadow strength, its surface finish and the effects strength.
struct ElevationShadowParams {
  float ShadowOpacity = 0;
  float ShadowBlur = 0;    // DIPs
  float ShadowOffset = 0;  // DIPs, away from the light
  float SheenLight = 0;
  float SheenShade = 0;
  float Gloss = 0;
  float EdgeLight = 0;
  float TopHighlight = 0;
  float Grain = 0;
};
ElevationShadowParams ElevationShadowParamsFor(std::uint8_t level);

// A unit vector from the light into the surface, and its strength (0..1).
struct SurfaceLight {
  float DirectionX = -0.5f;
  float DirectionY = -0.866f;
  float Strength = 0;
};
// The light on a surface (window DIPs) of an elevation level: from the upper
// left at rest, turned by up to 25 degrees toward a pointer that is on the
// surface or less than 24 DIPs from it.
SurfaceLight ComputeSurfaceLight(const Rect& surface, std::uint8_t level);

}  // namespace vx::ui
