// The look: the game theme for the settings, the toolkit theme derived from
// it for the code editor, registered as a named preset and applied, and the
// font-size rule that puts one editor character in one cell.
#include <initializer_list>
#include <string>

#include "base/utf.h"
#include "game/shell/shell.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"

namespace Vesk {
namespace {

// Sets each listed toolkit colour.
void SetColours(vx::ui::Theme& theme, std::initializer_list<int> indices, const vx::Color& colour) {
  for (int index : indices) vx::ui::ThemeColorAt(theme, index) = colour;
}

}  // namespace

float PainterFontSize(const CellGrid& grid) {
  if (grid.look == Look::Modern) return 15.0f;
  return grid.nineWide ? 16.0f : 18.0f;
}

std::wstring_view LookFontFamily(const LookGrid& grid) {
  if (grid.look == Look::Modern) return L"JetBrains Mono";
  return grid.nineWide ? L"unscii 18" : L"unscii 16";
}

std::string LookPresetId(Look look, Monitor monitor) {
  std::string id = look == Look::Modern ? "tavrin-modern-" : "tavrin-";
  id += MonitorSettingName(monitor);
  return id;
}

vx::ui::Theme DeriveToolkitTheme(const vx::ui::Theme& base, const Theme& game, const LookGrid& grid) {
  vx::ui::Theme theme = base;
  // The editor block and its four styles: A the accent, B the selection,
  // C the panel, D the panel highlight.
  SetColours(theme, {0, 3, 6, 42, 53, 61}, game.editorBackground);
  SetColours(theme, {10, 17, 44, 45, 49}, game.editorText);
  SetColours(theme, {43}, game.editorMnemonic);
  SetColours(theme, {46, 47}, game.editorNumber);
  SetColours(theme, {48}, game.editorComment);
  SetColours(theme, {50}, game.editorLabel);
  SetColours(theme, {9, 21, 22, 41, 51}, game.editorLineNumber);
  SetColours(theme, {52}, game.editorCurrentLine);
  SetColours(theme, {30}, game.errorColor);
  SetColours(theme, {29}, game.warningColor);
  SetColours(theme, {13, 14, 15, 18}, game.accent.foreground);
  SetColours(theme, {59, 60}, game.accent.background);
  SetColours(theme, {19}, game.selection.foreground);
  SetColours(theme, {54, 55, 58}, game.selection.background);
  SetColours(theme, {20}, game.panel.foreground);
  SetColours(theme, {1, 2}, game.panel.background);
  SetColours(theme, {4, 5}, game.panelHighlight.background);
  SetColours(theme, {28}, game.good);
  SetColours(theme, {56, 57}, vx::Color{0, 0, 0, 0});

  const std::wstring_view family = LookFontFamily(grid);
  theme.UiFontFamily = family;
  theme.MonoFontFamily = family;
  theme.PixelSnap = grid.wholeFontPixels ? 1u : 0u;
  // The game draws its own scroll bars and frames: the toolkit's take no
  // room, do not animate, have square corners and cast no shadow.
  theme.ScrollBarThickness = 0;
  theme.MotionFastMs = 0;
  theme.MotionMediumMs = 0;
  theme.RadiusSmall = 0;
  theme.RadiusMedium = 0;
  theme.ShadowStrength = 0;
  return theme;
}

void Shell::ApplyLook() {
  theme_ = MakeLookTheme(settings_.theme, settings_.look);
  const CellGrid& applied = BaseGrid();
  // The look in effect is the settings' even before the grid was refitted.
  const LookGrid grid{.look = settings_.look,
                      .nineWide = applied.nineWide,
                      .wholeFontPixels = applied.fontPixelMultiple >= 1};
  vx::ui::ThemePreset preset;
  preset.id = LookPresetId(settings_.look, settings_.theme);
  preset.displayName = vx::Utf8ToUtf16(MonitorDisplayName(settings_.theme));
  preset.theme = DeriveToolkitTheme(vx::ui::BaseTheme(), theme_, grid);
  preset.chromeFamily = "default";
  preset.classicChrome = false;
  appliedNineWide_ = applied.nineWide;
  appliedZoomed_ = applied.fontPixelMultiple >= 1;
  appliedModern_ = applied.look == Look::Modern;
  const std::string id = preset.id;
  vx::ui::RegisterThemePreset(std::move(preset));
  vx::ui::ApplyThemePreset(id);
  Repaint();
}

}  // namespace Vesk
