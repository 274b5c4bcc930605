// High contrast: the two desktop switches and the system-colour theme.
#include "toolkit/foundation/theme/high_contrast.h"

#include <cmath>

#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/theme/theme_state.h"

namespace vx::ui {

namespace {

// Keeps the high-contrast and animation switches in one function-local state and rebuilds the
// current theme around them. A refresh first reads the desktop into the switches, then
// BuildHighContrastTheme resets the current theme to the base theme, reapplies the UI scale,
// overlays system colours if the mode is on and notifies listeners. That order matters, because
// the rebuild tests the switch and the overlay copies fields from the theme it is writing.
// PulsingMixColor reads the animation switch on each call.
struct AccessibilityState {
  bool high_contrast = false;
  bool animations = true;
};

AccessibilityState& Switches() {
  static AccessibilityState state;
  return state;
}

// A system colour from its 0x00BBGGRR form: red is the low byte.
Color FromColorRef(std::uint32_t ref, float alpha) {
  // For 0x000080FF red is 255 / 255 = 1.0, green 128 / 255 = 0.502 and blue 0.
  return Color{static_cast<float>(ref & 0xFF) / 255.0f, static_cast<float>((ref >> 8) & 0xFF) / 255.0f,
               static_cast<float>((ref >> 16) & 0xFF) / 255.0f, alpha};
}

// Writes the system colours into `t` in the documented order; later fields
// copy earlier ones, so the order matters.
void ApplyHighContrastColors(Theme& t, const detail::SystemAppearance& system) {
  auto sys = [&](SystemColorIndex index, float alpha = 1.0f) {
    return FromColorRef(system.colors[static_cast<int>(index)], alpha);
  };
  using I = SystemColorIndex;
  t.WindowBackground = t.Surface = t.SurfaceSunken = t.FieldBackground = sys(I::Window);
  t.MenuBackground = sys(I::Menu);
  t.ControlBackground = t.ControlBackgroundAlt = t.WindowBackground;

  t.HoverBackground = sys(I::HotLight, 0.35f);
  t.SelectionBackground = sys(I::Highlight);

  t.Text = t.TextSecondary = t.TextMuted = sys(I::WindowText);
  t.TextDisabled = sys(I::GrayText);
  t.TextOnAccent = t.TextOnSelection = sys(I::HighlightText);
  t.TextSecondaryAlt = t.Text;

  t.Border = t.Separator = sys(I::WindowText);
  t.BorderDisabled = sys(I::GrayText);
  t.BorderStrong = t.Border;

  t.Accent = t.FocusBorder = t.AccentHover = t.AccentPressed = sys(I::Highlight);
  t.AccentMuted = sys(I::HotLight);

  t.ScrollBarThumb = sys(I::GrayText);
  // These follow the system Highlight only because Accent was replaced above; moved earlier they
  // would take the base theme's accent.
  t.Info = t.InfoStrong = t.InfoAlt = t.Accent;
  t.BorderSubtle = t.Border;
  t.BorderFaint = t.BorderDisabled;
  t.PlotBackground = t.WindowBackground;
  t.Emphasis = t.Text;

  t.PlotHighlight = sys(I::HighlightText);
  t.ScrollBarTrack = sys(I::ScrollBar);
  t.CaptionBackground = sys(I::InactiveCaption);
  t.CaptionText = sys(I::InactiveCaptionText);

  t.Backdrop = t.OverlayInverse = t.WindowBackground;
  t.OverlayHover = t.Border;
  t.OverlayPressed = t.OverlayStrong = t.Text;
  t.AccentIndicator = t.Accent;

  // The preset's own status colours, at full alpha.
  t.Highlight = t.HighlightStrong = t.WarningSubtle = WithAlpha(t.Warning, 1.0f);
  t.ErrorSubtle = WithAlpha(t.Error, 1.0f);
  t.SuccessSubtle = WithAlpha(t.Success, 1.0f);

  // Disabled elements keep full opacity; the GrayText colours in TextDisabled and BorderDisabled
  // mark them instead.
  t.DisabledOpacity = 1.0f;
}

}  // namespace

bool IsHighContrast() { return Switches().high_contrast; }
bool ClientAreaAnimationsEnabled() { return Switches().animations; }

namespace detail {
void ReadSystemAccessibility() {
  const SystemAppearance system = QuerySystemAppearance();
  AccessibilityState& state = Switches();
  state.high_contrast = system.high_contrast;
  // A failed animation query keeps the previous switch.
  if (system.animation_query_succeeded) state.animations = system.animations;
}
}  // namespace detail

void RefreshSystemAccessibility() {
  detail::ReadSystemAccessibility();
  BuildHighContrastTheme();
}

void BuildHighContrastTheme() {
  Theme& current = detail::MutableCurrentTheme();
  // Discards the colours of an earlier high-contrast pass, which is how switching the mode off
  // restores the base look.
  current = BaseTheme();
  SetUiScale(UiScale());
  if (IsHighContrast()) ApplyHighContrastColors(current, detail::QuerySystemAppearance());
  NotifyThemeChanged();
}

Color SystemColor(SystemColorIndex index) {
  const int i = static_cast<int>(index);
  // An enum can be cast from any integer, so the range is checked before the array is indexed.
  if (i < 0 || i >= kSystemColorCount) return Color{0, 0, 0, 1};
  return FromColorRef(detail::QuerySystemAppearance().colors[i], 1.0f);
}

Color PulsingMixColor(const Theme& theme, double t) {
  // 2.243994752564138 = 2 pi / 2.8: one pulse every 2.8 seconds.
  const double k = ClientAreaAnimationsEnabled() ? 0.18 + 0.42 * (0.5 + 0.5 * std::sin(t * 2.243994752564138)) : 0.28;
  // k runs from 0.18 to 0.60: 0.39 at t = 0, 0.60 at 0.7 s and 0.18 at 2.1 s. With the
  // high-contrast colours both ends are equal, so the mix stays still.
  return MixColor(theme.HighlightStrong, theme.Highlight, static_cast<float>(k));
}

}  // namespace vx::ui
