// The effects level, elevation parameters and the pointer-led surface light.
#include "toolkit/chrome/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

namespace {

// Keeps the effects level and the pointer state in process-wide variables and turns them into
// drawing strengths and a light direction. Both calculations take their strength from
// EffectsStrength, which goes through CurrentEffectsLevel, so high contrast silences them without
// changing the stored level. The variables have no lock, so callers must stay on one thread.
EffectsLevel g_level = EffectsLevel::Subtle;
Point g_pointer;
bool g_pointer_enabled = false;
bool g_pointer_suppressed = false;

// Per-level strengths for levels 1 to 4, in the record's field order.
constexpr ElevationShadowParams kLevels[4] = {
    {0, 0, 0, 0, 0, 0, 0.2f, 0.16f, 0},
    {0, 0, 0, 0.032f, 0.022f, 0.05f, 0.16f, 0.1f, 0},
    {0.26f, 12, 4, 0.045f, 0.032f, 0.07f, 0.22f, 0.16f, 0},
    {0.38f, 28, 10, 0.045f, 0.032f, 0.07f, 0.22f, 0.16f, 0},
};

// Pointer influence fades out over this distance outside a surface.
constexpr float kFalloffDips = 24.0f;
// The most the light turns toward the pointer: 25 degrees.
constexpr float kMaxTurn = 0.43633232f;

// Shared by the Matte and Grain finishes. It changes strengths only and leaves shadow blur and
// offset as the table gives them.
void ApplyMatte(ElevationShadowParams& p) {
  p.Gloss *= 0.18f;
  p.TopHighlight *= 0.4f;
  p.SheenLight *= 1.15f;
  p.SheenShade *= 1.15f;
  p.ShadowOpacity *= 0.85f;
  p.EdgeLight *= 0.9f;
}

}  // namespace

EffectsLevel CurrentEffectsLevel() { return IsHighContrast() ? EffectsLevel::Off : g_level; }

void SetEffectsLevel(EffectsLevel level) { g_level = level; }

EffectsLevel StoredEffectsLevel() { return g_level; }

float EffectsStrength() {
  switch (CurrentEffectsLevel()) {
    case EffectsLevel::Full:
      return 1.0f;
    case EffectsLevel::Off:
      return 0.0f;
    default:
      return 0.35f;
  }
}

const char* EffectsLevelName(EffectsLevel level) {
  if (level == EffectsLevel::Full) return "full";
  if (level == EffectsLevel::Off) return "off";
  return "subtle";
}

EffectsLevel ParseEffectsLevel(const char* text) {
  if (text && std::strcmp(text, "full") == 0) return EffectsLevel::Full;
  if (text && std::strcmp(text, "off") == 0) return EffectsLevel::Off;
  return EffectsLevel::Subtle;
}

void SetPointerLight(Point position, bool enabled) {
  g_pointer = position;
  g_pointer_enabled = enabled;
}

void SuppressPointerLight(bool suppressed) { g_pointer_suppressed = suppressed; }

bool IsPointerLightSuppressed() { return g_pointer_suppressed; }

ElevationShadowParams ElevationShadowParamsFor(std::uint8_t level) {
  ElevationShadowParams p;
  const Theme& theme = CurrentTheme();
  float k = std::max(theme.ShadowStrength, 0.0f) * EffectsStrength();
  // Written as a negation so that a NaN strength also returns the empty record. Level 0 must leave
  // here, because the table is indexed with level - 1.
  if (!(k > 0) || level == 0) return p;
  // Levels above 4 keep the all-zero record, which the multiplications below leave at zero.
  if (level <= 4) p = kLevels[level - 1];
  switch (static_cast<SurfaceFinish>(theme.SurfaceFinish)) {
    case SurfaceFinish::Matte:
      ApplyMatte(p);
      break;
    case SurfaceFinish::Gloss:
      p.TopHighlight *= 1.25f;
      p.Gloss *= 1.12f;
      p.ShadowOpacity *= 1.05f;
      p.SheenLight *= 0.75f;
      p.SheenShade *= 0.75f;
      p.EdgeLight *= 1.12f;
      break;
    case SurfaceFinish::Flat:
      p.SheenLight = 0;
      p.SheenShade = 0;
      p.Gloss = 0;
      p.TopHighlight *= 0.35f;
      p.EdgeLight *= 1.05f;
      break;
    case SurfaceFinish::Grain:
      ApplyMatte(p);
      // Level 1 has no sheen and so gets no grain.
      if (p.SheenLight > 0) p.Grain = 0.01f;
      break;
    default:
      break;
  }
  // Blur and offset are lengths and stay unscaled. For level 3, Matte, theme strength 1 and
  // Subtle, the opacity is 0.26 x 0.85 x 0.35, about 0.077.
  p.ShadowOpacity *= k;
  p.SheenLight *= k;
  p.SheenShade *= k;
  p.Gloss *= k;
  p.EdgeLight *= k;
  p.TopHighlight *= k;
  p.Grain *= k;
  return p;
}

SurfaceLight ComputeSurfaceLight(const Rect& surface, std::uint8_t level) {
  SurfaceLight light;
  if (level != 0) light.Strength = EffectsStrength();
  if (light.Strength == 0) return light;
  if (!g_pointer_enabled || g_pointer_suppressed || !(surface.width > 0) || !(surface.height > 0)) return light;
  float right = surface.x + surface.width;
  float bottom = surface.y + surface.height;
  // Each axis distance is 0 while the pointer is within the surface's span. For a surface from x
  // 100 to 200, a pointer level with it at x 212 gives dx 12, dy 0 and a falloff of 0.5.
  float dx = std::max({surface.x - g_pointer.x, 0.0f, g_pointer.x - right});
  float dy = std::max({surface.y - g_pointer.y, 0.0f, g_pointer.y - bottom});
  float falloff = 1.0f - std::clamp(std::sqrt(dx * dx + dy * dy) / kFalloffDips, 0.0f, 1.0f);
  float cx = surface.x + surface.width * 0.5f;
  float cy = surface.y + surface.height * 0.5f;
  float fx = g_pointer.x - cx;
  float fy = g_pointer.y - cy;
  // At the very centre the pointer gives no usable angle, so the resting direction stays.
  if (!(falloff > 0) || std::sqrt(fx * fx + fy * fy) <= 0.001f) return light;
  constexpr float kPi = std::numbers::pi_v<float>;
  float base = std::atan2(-0.866f, -0.5f);
  float delta = std::atan2(fy, fx) - base;
  // Wrapping makes the light turn the short way round. From the base of about -120 degrees, a
  // pointer at 170 gives 290, which becomes -70 and is then clamped to -25; at falloff 0.5 the
  // light turns by -12.5.
  if (delta > kPi) delta -= 2 * kPi;
  if (delta < -kPi) delta += 2 * kPi;
  delta = std::clamp(delta, -kMaxTurn, kMaxTurn);
  float angle = base + falloff * delta;
  light.DirectionX = std::cos(angle);
  light.DirectionY = std::sin(angle);
  return light;
}

}  // namespace vx::ui
