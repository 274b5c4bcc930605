// The fifteen built-in presets as data, the catalogue and the current preset.
#include "toolkit/foundation/theme/presets.h"

#include <algorithm>
#include <cassert>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "toolkit/foundation/theme/accents.h"
#include "toolkit/foundation/theme/theme_state.h"

namespace vx::ui {

namespace {

// One colour override of a preset.
struct ColorValue {
  // Selects a colour member of Theme, so a table row can name the field that BuildPresetTheme
  // writes with t.*value.field.
  ThemeColorSelector field;
  std::uint32_t rgb;
  // Rows that leave it out are opaque; EditorSelection in kMachiColors, for example, passes 0.42.
  float alpha = 1.0f;
};

using Syntax = std::array<std::uint32_t, 8>;

// Matched to the theme by position: the first entry goes to Syntax1 and the eighth to Syntax8, so
// 0x6fd3e6 becomes Syntax1 of the palettes that use this set.
constexpr Syntax kDarkSyntax = {0x6fd3e6, 0x7fd1a8, 0xb9a6e8, 0xf2b366, 0xe8ae79, 0x8a9ba7, 0xc3d2da, 0xd79bc0};
constexpr Syntax kLightSyntax = {0x00758a, 0x2a7a4f, 0x6a4fb0, 0xa0620f, 0xb05a2a, 0x6a7a85, 0x2e3b43, 0xa03a78};
constexpr Syntax kClassicSyntax = {0x000080, 0x008000, 0x800080, 0x808000, 0x800000, 0x808080, 0x000000, 0x008080};

// A whole palette for the presets that replace most of the default colours.
// Each role fills one or more colour fields (ApplyPalette); the accent group
// follows the accent rule from `accent`, then `selection` is set as given.
struct Palette {
  // Palettes are filled by position, one source row per declaration row. The colour members share
  // one type, so swapping two of them changes their roles without a compile error.
  std::uint32_t window, surface, menu, sunken, hover, field, control;
  std::uint32_t border, border_subtle, border_disabled, border_strong;
  std::uint32_t text, text_secondary, text_muted, text_disabled;
  std::uint32_t selection, text_on_selection, accent, accent_alt, accent_alt_light;
  std::uint32_t editor, line_number, line_number_current, editor_selection;
  std::uint32_t caption, caption_text;
  std::uint32_t ink;  // white on dark palettes, black on light ones: overlays and editor guides
  std::uint32_t success, warning, error, info;
  // Points at one of the shared constant sets; ApplyPalette dereferences it unchecked, so every
  // palette has to name one.
  const Syntax* syntax;
};

constexpr std::uint32_t kLime = 0xc8f24e, kLimeLight = 0xf0fbc6, kPink = 0xff6bd6, kPinkLight = 0xffd9f2;
constexpr std::uint32_t kSuccess = 0x3ddc97, kWarning = 0xffb020, kError = 0xff5c6a, kInfo = 0x4f9fe8;

// The near-white accent 0xf2f2f2 makes the accent rule choose black for TextOnAccent, while Text
// itself stays near-white.
constexpr Palette kBlack = {
    0x000000, 0x111111, 0x161616, 0x0a0a0a, 0x1c1c1c, 0x000000, 0x0d0d0d,
    0x2a2a2a, 0x333333, 0x1f1f1f, 0x7a7a7a,
    0xf0f0f0, 0xa8a8a8, 0x8c8c8c, 0x6e6e6e,
    0x222222, 0xf0f0f0, 0xf2f2f2, kPink, kPinkLight,
    0x000000, 0x5e5e5e, 0xbdbdbd, 0x9a9a9a,
    0x000000, 0xf0f0f0, 0xffffff,
    kSuccess, kWarning, kError, kInfo, &kDarkSyntax};
constexpr Palette kEmo = {
    0x0f0a15, 0x1a1122, 0x1e1428, 0x140d1b, 0x24182f, 0x0a0710, 0x140d1b,
    0x33243f, 0x3f2d4e, 0x281c33, 0x8a7898,
    0xf3ecf7, 0xb3a3bf, 0x8a7898, 0x6f6079,
    0x2b0a1b, 0xf3ecf7, 0xff3d85, kLime, kLimeLight,
    0x0a0d10, 0x6f6079, 0xc9b8d6, 0xff3d85,
    0x0f0a15, 0xf3ecf7, 0xffffff,
    kSuccess, kWarning, kError, kInfo, &kDarkSyntax};
// Also the starting point of light-pink, which inherits each colour that kLightPinkColors does not
// replace. The black ink makes the ink overlays darken instead of lighten.
constexpr Palette kLight = {
    0xeef0f3, 0xf7f8fa, 0xffffff, 0xe6e9ed, 0xe2e6ea, 0xffffff, 0xffffff,
    0xc2c7cd, 0xd3d8dd, 0xd9dde2, 0x7d8a94,
    0x172026, 0x40515b, 0x5d6d77, 0x8a969e,
    0xd4e8ee, 0x172026, 0x00758a, kPink, kPinkLight,
    0xf7f9fa, 0x8a969e, 0x2e3b43, 0x00758a,
    0xe6e9ed, 0x172026, 0x000000,
    0x1f9d63, 0xb37400, 0xd43545, 0x2f72c4, &kLightSyntax};
// Selection equals the accent here, 0x000080; the accent rule alone would mix it 68 % toward the
// grey window.
constexpr Palette kWin31 = {
    0xc0c0c0, 0xc0c0c0, 0xffffff, 0xc0c0c0, 0xd4d4d4, 0xffffff, 0xc0c0c0,
    0x000000, 0x808080, 0x808080, 0x000000,
    0x000000, 0x404040, 0x404040, 0x808080,
    0x000080, 0xffffff, 0x000080, kPink, kPinkLight,
    0xffffff, 0x808080, 0x000000, 0x000080,
    0x000080, 0xffffff, 0x000000,
    0x008000, 0xb08000, 0xc00000, 0x0000c0, &kClassicSyntax};
constexpr Palette kWin31Midnight = {
    0x171a1f, 0x22262d, 0x22262d, 0x1c2026, 0x2c323b, 0x171a1f, 0x22262d,
    0x858d99, 0x4a515c, 0x3a4049, 0x858d99,
    0xf3f4f6, 0xbec4cc, 0x9aa2ad, 0x6b7380,
    0x285f93, 0xffffff, 0x285f93, kPink, kPinkLight,
    0x171a1f, 0x6b7380, 0xbec4cc, 0x285f93,
    0x285f93, 0xf3f4f6, 0xffffff,
    kSuccess, kWarning, kError, kInfo, &kDarkSyntax};
constexpr Palette kWin31Hotdog = {
    0xf4d35e, 0xf4d35e, 0xf4d35e, 0xe8c44a, 0xf8df85, 0xf4d35e, 0xf4d35e,
    0x241a12, 0x7a5a2a, 0xa98a3a, 0x241a12,
    0x241a12, 0x241a12, 0x4a3826, 0x8a7040,
    0x71333a, 0xffffff, 0xa63d40, kPink, kPinkLight,
    0xf4d35e, 0x6a4a2a, 0x241a12, 0xa63d40,
    0xa63d40, 0xffffff, 0x000000,
    0x2a6a2a, 0x8a5a00, 0xa63d40, 0x315daa, &kClassicSyntax};
// With a black accent the rule's darkening step has no effect, so AccentPressed equals Accent
// while AccentHover moves 18 % toward white.
constexpr Palette kMacintosh = {
    0xffffff, 0xffffff, 0xffffff, 0xeeeeee, 0xe0e0e0, 0xffffff, 0xffffff,
    0x000000, 0x808080, 0xa0a0a0, 0x000000,
    0x000000, 0x404040, 0x606060, 0x999999,
    0x000000, 0xffffff, 0x000000, kPink, kPinkLight,
    0xffffff, 0x808080, 0x000000, 0x000000,
    0xffffff, 0x000000, 0x000000,
    0x007a00, 0x9a6a00, 0xc00000, 0x0050c0, &kClassicSyntax};
constexpr Palette kMacintoshDark = {
    0x000000, 0x000000, 0x000000, 0x111111, 0x202020, 0x000000, 0x000000,
    0xffffff, 0x808080, 0x606060, 0xffffff,
    0xffffff, 0xc0c0c0, 0xa0a0a0, 0x666666,
    0xffffff, 0x000000, 0xffffff, kPink, kPinkLight,
    0x000000, 0x808080, 0xffffff, 0xffffff,
    0x000000, 0xffffff, 0xffffff,
    kSuccess, kWarning, kError, kInfo, &kDarkSyntax};

// Spreads each palette role over the fields that share it. Fields it does not name, such as Tint6,
// keep the value of the theme passed in, so the result depends on the starting theme.
void ApplyPalette(Theme& t, const Palette& p) {
  auto c = [](std::uint32_t rgb, float alpha = 1.0f) { return ColorFromRgb(rgb, alpha); };
  // Set before the SetThemeAccent call below, which mixes AccentMuted toward WindowBackground.
  t.WindowBackground = t.Backdrop = t.Layer4 = c(p.window);
  t.Surface = t.ControlBackgroundAlt = t.Layer2 = c(p.surface);
  t.MenuBackground = c(p.menu);
  t.SurfaceSunken = t.Layer3 = c(p.sunken);
  t.HoverBackground = c(p.hover);
  t.FieldBackground = t.Layer1 = c(p.field);
  t.ControlBackground = c(p.control);
  t.Border = t.BorderFaint = c(p.border);
  t.BorderSubtle = t.ScrollBarTrack = c(p.border_subtle);
  t.BorderDisabled = t.Separator = c(p.border_disabled);
  t.BorderStrong = t.ScrollBarThumb = c(p.border_strong);
  t.Text = c(p.text);
  t.TextSecondary = t.TextTertiary = t.TextSecondaryAlt = c(p.text_secondary);
  t.TextMuted = c(p.text_muted);
  t.TextDisabled = c(p.text_disabled);
  t.TextOnSelection = c(p.text_on_selection);
  t.AccentAlt = c(p.accent_alt);
  t.AccentAltLight = c(p.accent_alt_light);
  t.EditorBackground = t.PlotBackground = c(p.editor);
  t.LineNumber = c(p.line_number);
  t.LineNumberCurrent = c(p.line_number_current);
  // One role serves both states: the alpha alone separates the active selection, 0.45, from the
  // inactive one, 0.22.
  t.EditorSelection = c(p.editor_selection, 0.45f);
  t.EditorSelectionInactive = c(p.editor_selection, 0.22f);
  t.CaptionBackground = c(p.caption);
  t.CaptionText = c(p.caption_text);
  // Low alphas of the ink keep what lies below visible: white lightens a dark palette, black
  // darkens a light one.
  t.EditorLineHighlight = c(p.ink, 0.045f);
  t.EditorMarker = c(p.ink, 0.2f);
  t.EditorGuide = c(p.ink, 0.07f);
  t.OverlayHover = c(p.ink, 0.06f);
  t.OverlayPressed = c(p.ink, 0.14f);
  t.OverlayStrong = c(p.ink, 0.95f);
  t.OverlayInverse = c(p.window, 0.75f);
  t.Success = c(p.success);
  t.Warning = t.Emphasis = t.PlotHighlight = c(p.warning);
  t.Error = c(p.error);
  t.Info = t.InfoAlt = t.InfoStrong = c(p.info);
  t.SuccessSubtle = c(p.success, 0.42f);
  t.WarningSubtle = c(p.warning, 0.42f);
  t.ErrorSubtle = c(p.error, 0.42f);
  const ThemeColorSelector syntax_fields[] = {&Theme::Syntax1, &Theme::Syntax2, &Theme::Syntax3, &Theme::Syntax4,
                                              &Theme::Syntax5, &Theme::Syntax6, &Theme::Syntax7, &Theme::Syntax8};
  // The bound comes from the palette's array, so syntax_fields needs at least as many entries;
  // both hold 8.
  for (std::size_t i = 0; i < p.syntax->size(); ++i) t.*syntax_fields[i] = c((*p.syntax)[i]);
  // The accent group follows the accent rule against this palette's window
  // colour; the selection is the palette's own.
  SetThemeAccent(t, c(p.accent));
  // Must follow SetThemeAccent, which has just written SelectionBackground as a mix of accent and
  // window.
  t.SelectionBackground = c(p.selection);
}

// The accent presets change only the accent group of the default colours.
constexpr ColorValue kElegantPinkColors[] = {
    {&Theme::SelectionBackground, 0x4a162d}, {&Theme::FocusBorder, 0xec3d96}, {&Theme::Accent, 0xec3d96},
    {&Theme::AccentHover, 0xf26db5},         {&Theme::AccentPressed, 0xe5378e}, {&Theme::AccentMuted, 0x8e1a56},
    {&Theme::AccentAlt, kLime},              {&Theme::AccentAltLight, kLimeLight}, {&Theme::Syntax1, 0xf07dbe},
    {&Theme::EditorSelection, 0xed3d96, 0.45f}, {&Theme::EditorSelectionInactive, 0xed3d96, 0.22f},
    {&Theme::AccentMark, 0xec3d96},          {&Theme::AccentLine, 0xec3d96}, {&Theme::AccentIndicator, 0xec3d96},
};
// Lists the same ten fields that SetThemeAccent writes, with chosen values instead of computed
// mixes, plus Syntax1 and the two editor selections. Picking another accent replaces those ten and
// leaves the other three.
constexpr ColorValue kMachiColors[] = {
    {&Theme::SelectionBackground, 0x20331a}, {&Theme::FocusBorder, 0x5ec738}, {&Theme::Accent, 0x5ec738},
    {&Theme::AccentHover, 0x7ee05a},         {&Theme::AccentPressed, 0x449e23}, {&Theme::AccentMuted, 0x3a612c},
    {&Theme::TextOnAccent, 0x0d140a},        {&Theme::Syntax1, 0x7edb5c},
    {&Theme::EditorSelection, 0x5ec738, 0.42f}, {&Theme::EditorSelectionInactive, 0x5ec738, 0.2f},
    {&Theme::AccentMark, 0x5ec738},          {&Theme::AccentLine, 0x5ec738}, {&Theme::AccentIndicator, 0x5ec738},
};
// AccentAlt and AccentAltLight are not listed, so purple-studio keeps those of the default theme.
constexpr ColorValue kPurpleStudioColors[] = {
    {&Theme::SelectionBackground, 0x2c2748}, {&Theme::FocusBorder, 0x8a7cf6}, {&Theme::Accent, 0x8a7cf6},
    {&Theme::AccentHover, 0xa89bfa},         {&Theme::AccentPressed, 0x6a5cde}, {&Theme::AccentMuted, 0x4a4088},
    {&Theme::TextOnAccent, 0x0c0918},        {&Theme::Syntax1, 0xb4a8ff},
    {&Theme::EditorSelection, 0x8a7df5, 0.42f}, {&Theme::EditorSelectionInactive, 0x8a7df5, 0.2f},
    {&Theme::AccentMark, 0x8a7cf6},          {&Theme::AccentLine, 0x8a7cf6}, {&Theme::AccentIndicator, 0x8a7cf6},
};
constexpr ColorValue kPrismColors[] = {
    {&Theme::SelectionBackground, 0x3a1828}, {&Theme::FocusBorder, 0xe0569a}, {&Theme::Accent, 0xe0569a},
    {&Theme::AccentHover, 0xf07ab4},         {&Theme::AccentPressed, 0xb03a72}, {&Theme::AccentMuted, 0x6a2a48},
    {&Theme::TextOnAccent, 0x14060c},        {&Theme::AccentAlt, kLime}, {&Theme::AccentAltLight, kLimeLight},
    {&Theme::Syntax1, 0xf07ab4},
    {&Theme::EditorSelection, 0xe05799, 0.42f}, {&Theme::EditorSelectionInactive, 0xe05799, 0.2f},
    {&Theme::AccentMark, 0xe0569a},          {&Theme::AccentLine, 0xe0569a}, {&Theme::AccentIndicator, 0xe0569a},
};
constexpr ColorValue kRainbowColors[] = {
    {&Theme::SelectionBackground, 0x2e1424}, {&Theme::FocusBorder, 0xc85aa0}, {&Theme::Accent, 0xc85aa0},
    {&Theme::AccentHover, 0xdc78b4},         {&Theme::AccentPressed, 0x9a3a78}, {&Theme::AccentMuted, 0x5a2848},
    {&Theme::TextOnAccent, 0x12080e},        {&Theme::AccentAlt, kLime}, {&Theme::AccentAltLight, kLimeLight},
    {&Theme::Syntax1, 0xdc78b4},
    {&Theme::EditorSelection, 0xc759a1, 0.42f}, {&Theme::EditorSelectionInactive, 0xc759a1, 0.2f},
    {&Theme::AccentMark, 0xc85aa0},          {&Theme::AccentLine, 0xc85aa0}, {&Theme::AccentIndicator, 0xc85aa0},
};
// "light-pink" relative to "light".
constexpr ColorValue kLightPinkColors[] = {
    {&Theme::SelectionBackground, 0xf9d3e6}, {&Theme::FocusBorder, 0xd6006e}, {&Theme::Accent, 0xd6006e},
    {&Theme::AccentHover, 0xbc0061},         {&Theme::AccentPressed, 0x9e0052}, {&Theme::AccentMuted, 0xf6c9df},
    {&Theme::AccentAlt, kLime},              {&Theme::AccentAltLight, kLimeLight}, {&Theme::Syntax1, 0xbc0061},
    {&Theme::EditorSelection, 0xf3bfd9},     {&Theme::EditorSelectionInactive, 0xf8daea}, {&Theme::Tint6, 0xf9d3e6},
    {&Theme::AccentMark, 0xd6006e},          {&Theme::AccentLine, 0xd6006e}, {&Theme::AccentIndicator, 0xd6006e},
};

// Chooses the gap and chrome sizes in BuildPresetTheme and the family name in BuildCatalog, where
// any value but Default also sets classicChrome.
enum class Family { Default, Win31, Macintosh };

// Non-colour overrides of the presets that have them.
void PurpleStudioMetrics(Theme& t) {
  t.SliderTrackThickness = 5;
  t.SliderThumbSize = 14;
  t.RadiusSmall = 6;
  t.RadiusMedium = 10;
  t.RadiusLarge = 16;
}
void PrismMetrics(Theme& t) {
  t.RadiusSmall = 5;
  t.RadiusMedium = 8;
  t.RadiusLarge = 12;
}
void SetDecorations(Theme& t, std::span<const std::uint32_t> colors) {
  // Writes without a bounds check, so the span must fit Theme::DecorationColors. Entries beyond
  // the new count keep their old colour and are left out by DecorationColorCount.
  for (std::size_t i = 0; i < colors.size(); ++i) t.DecorationColors[i] = ColorFromRgb(colors[i]);
  t.DecorationColorCount = static_cast<std::uint32_t>(colors.size());
}
void RainbowMetrics(Theme& t) {
  PrismMetrics(t);
  // A local array is enough, since SetDecorations converts the values into the theme before
  // returning.
  constexpr std::uint32_t colors[] = {0xe05454, 0xe08a3a, 0xc8b03a, 0x3a9a5a, 0x4a6ec8, 0x8a4aaa};
  SetDecorations(t, colors);
}
void EmoMetrics(Theme& t) {
  t.RadiusSmall = 3;
  t.RadiusMedium = 5;
  t.RadiusLarge = 8;
  constexpr std::uint32_t colors[] = {0xff3d85, 0xff7a2f, 0xa855f7};
  SetDecorations(t, colors);
}
// Shared base of Win31Metrics and MacintoshMetrics, which call it first so that their own lines
// can add to it or override it.
void ClassicMetrics(Theme& t) {
  t.FontSize = 12;
  t.FontSizeSmall = 10;
  t.FontSizeTitle = 14;
  t.PixelSnap = 1;
  t.FocusRingWidth = 1;
  t.RadiusSmall = 0;
  t.RadiusMedium = 0;
  t.RadiusLarge = 0;
  t.MotionFastMs = 0;
  t.MotionMediumMs = 0;
}
void Win31Metrics(Theme& t) {
  ClassicMetrics(t);
  t.UiFontFamily = t.MonoFontFamily = L"unscii";
  t.Spacing3 = 7;
  t.Spacing4 = 10;
  t.Spacing5 = 14;
  t.Spacing6 = 14;
  t.Spacing7 = 18;
  t.Spacing8 = 22;
  t.ScrollBarThickness = 16;
  t.ScrollBarButtonLength = 16;
  t.CheckMarkSize = 13;
  t.SliderThumbSize = 13;
  t.CaptionHeight = 22;
  t.CaptionButtonWidth = 22;
  t.MenuHeight = 22;
  t.RowHeight = 26;
  t.ToolbarHeight = 38;
}
void MacintoshMetrics(Theme& t) {
  ClassicMetrics(t);
  t.UiFontFamily = L"Silkscreen";
  t.MonoFontFamily = L"Lucida Console";
  t.ScrollBarThickness = 15;
  t.ScrollBarButtonLength = 15;
  t.CheckMarkSize = 12;
  t.CaptionHeight = 19;
  t.CaptionButtonWidth = 17;
  t.MenuHeight = 19;
  t.RowHeight = 24;
  t.ToolbarHeight = 34;
  t.DockTabHeight = 24;
  t.ControlHeight = 26;
}

// One preset as a recipe for BuildPresetTheme: starting theme, palette, single colours, metrics,
// then the finish, shadow and style values, which are written for every row.
struct PresetData {
  const char* id;
  const wchar_t* display_name;
  Family family;
  const char* built_from;  // an earlier preset whose theme this one starts from; null: the default theme
  const Palette* palette;  // null: keep the colours it starts from
  std::span<const ColorValue> colors;
  // A preset with built_from can leave this null and still have metrics, because they came with
  // the starting theme.
  void (*metrics)(Theme&);  // null: none
  // From here on nothing is inherited: a preset built from another must state its own finish,
  // shadow and style numbers.
  SurfaceFinish finish;
  float shadow_strength;
  float style_amount, style_spread, style_opacity;
};

// Order matters twice: DefaultPresetTheme takes row 0 as the default, and a row naming built_from
// must come after that preset. The catalogue keeps this order.
constexpr PresetData kPresets[] = {
    {"default", L"Default", Family::Default, nullptr, nullptr, {}, nullptr, SurfaceFinish::Satin, 1, 0.18f, 18, 0.36f},
    {"elegant-pink", L"Elegant Pink", Family::Default, nullptr, nullptr, kElegantPinkColors, nullptr,
     SurfaceFinish::Gloss, 1, 0.22f, 24, 0.42f},
    {"machi", L"Machi", Family::Default, nullptr, nullptr, kMachiColors, nullptr, SurfaceFinish::Satin, 1, 0.2f, 20,
     0.34f},
    {"black", L"Film Noir", Family::Default, nullptr, &kBlack, {}, nullptr, SurfaceFinish::Grain, 1, 0.14f, 14, 0.5f},
    {"purple-studio", L"Purple Studio", Family::Default, nullptr, nullptr, kPurpleStudioColors, PurpleStudioMetrics,
     SurfaceFinish::Gloss, 1, 0.24f, 28, 0.42f},
    {"prism", L"Prism", Family::Default, nullptr, nullptr, kPrismColors, PrismMetrics, SurfaceFinish::Gloss, 1, 0.26f,
     24, 0.36f},
    {"rainbow", L"Rainbow", Family::Default, nullptr, nullptr, kRainbowColors, RainbowMetrics, SurfaceFinish::Gloss, 1,
     0.22f, 18, 0.35f},
    {"emo", L"Emo", Family::Default, nullptr, &kEmo, {}, EmoMetrics, SurfaceFinish::Grain, 0.9f, 0.18f, 16, 0.56f},
    {"light", L"Light", Family::Default, nullptr, &kLight, {}, nullptr, SurfaceFinish::Matte, 1, 0.12f, 28, 0.78f},
    {"light-pink", L"Light Pink", Family::Default, "light", nullptr, kLightPinkColors, nullptr, SurfaceFinish::Matte, 1,
     0.14f, 30, 0.74f},
    {"win31", L"Redmond", Family::Win31, nullptr, &kWin31, {}, Win31Metrics, SurfaceFinish::Satin, 0, 0, 0, 0},
    {"win31-midnight", L"Redmond Midnight", Family::Win31, "win31", &kWin31Midnight, {}, nullptr,
     SurfaceFinish::Satin, 0, 0, 0, 0},
    {"win31-hotdog", L"Redmond Hotdog Stand", Family::Win31, "win31", &kWin31Hotdog, {}, nullptr,
     SurfaceFinish::Satin, 0, 0, 0, 0},
    {"macintosh", L"Cupertino", Family::Macintosh, nullptr, &kMacintosh, {}, MacintoshMetrics, SurfaceFinish::Satin,
     0, 0.14f, 16, 0.7f},
    {"macintosh-dark", L"Cupertino Midnight", Family::Macintosh, "macintosh", &kMacintoshDark, {}, nullptr,
     SurfaceFinish::Satin, 0, 0.16f, 16, 0.6f},
};

const char* FamilyName(Family family) {
  switch (family) {
    case Family::Win31: return "win31";
    case Family::Macintosh: return "macintosh";
    case Family::Default: break;
  }
  return "default";
}

// Builds one preset's theme on `start` (a default theme, or the theme of the
// preset it is built from).
Theme BuildPresetTheme(const PresetData& data, Theme start) {
  // Later steps override earlier ones: light-pink starts with light's Accent 0x00758a, has no
  // palette, and then gets 0xd6006e from its colour list.
  Theme t = std::move(start);
  if (data.palette != nullptr) ApplyPalette(t, *data.palette);
  // The accent rule does not run for these rows, so a field they omit keeps its starting value:
  // light-pink keeps the white TextOnAccent computed for light.
  for (const ColorValue& value : data.colors) t.*value.field = ColorFromRgb(value.rgb, value.alpha);
  if (data.metrics != nullptr) data.metrics(t);
  t.SurfaceFinish = static_cast<std::uint8_t>(data.finish);
  t.ShadowStrength = data.shadow_strength;
  // The chrome-style group: the preset's id names its style.
  t.ChromeStyleName = data.id;
  t.ChromeStyleAllowed = true;
  t.ChromeStyleAmount = data.style_amount;
  t.ChromeStyleSpread = data.style_spread;
  t.ChromeStyleOpacity = data.style_opacity;
  // The panel gap and these chrome sizes come from the family alone; a metrics function that set
  // PanelGap, ChromeStyleSize or ChromeStyleRadius would be overwritten here.
  switch (data.family) {
    case Family::Default:
      t.PanelGap = 12;
      t.ChromeStyleSize = 12;
      t.ChromeStyleRadius = 8;
      break;
    case Family::Win31:
      t.PanelGap = 6;
      t.ChromeStyleSize = 8;
      t.ChromeStyleRadius = 0;
      break;
    case Family::Macintosh:
      t.PanelGap = 4;
      t.ChromeStyleSize = 8;
      t.ChromeStyleRadius = 0;
      break;
  }
  return t;
}

std::vector<ThemePreset> BuildCatalog() {
  std::vector<ThemePreset> catalog;
  catalog.reserve(std::size(kPresets));
  for (const PresetData& data : kPresets) {
    // A default-constructed Theme is the default theme; presets without built_from start from it.
    Theme start;
    if (data.built_from != nullptr) {
      // Searches only the presets built so far. For win31-hotdog it finds win31, already complete
      // with FontSize 12 and zero radii.
      const auto from = std::find_if(catalog.begin(), catalog.end(),
                                     [&](const ThemePreset& p) { return p.id == data.built_from; });
      // The table lists every preset after the one it is built from.
      assert(from != catalog.end() && "a preset is built from one listed before it");
      start = from->theme;
    }
    catalog.push_back(ThemePreset{.id = data.id,
                                  .displayName = data.display_name,
                                  .theme = BuildPresetTheme(data, std::move(start)),
                                  .chromeFamily = FamilyName(data.family),
                                  .classicChrome = data.family != Family::Default});
  }
  return catalog;
}

// Names what is installed and does not hold the theme itself. preset_id is the id of a catalogue
// entry, or empty while a custom theme is in use.
struct Selection {
  std::string preset_id = "default";
  std::string accent_id = "preset";
};

Selection& CurrentSelection() {
  static Selection selection;
  return selection;
}

// The pointer leads into the catalogue vector, so adding a preset may invalidate it; use it before
// the next registration.
ThemePreset* FindPreset(std::string_view id) {
  auto& catalog = ThemeCatalog();
  const auto it = std::find_if(catalog.begin(), catalog.end(), [&](const ThemePreset& p) { return p.id == id; });
  return it == catalog.end() ? nullptr : &*it;
}

}  // namespace

namespace detail {
// Built straight from row 0 without the catalogue, so it neither triggers the catalogue's
// construction nor sees a re-registered "default".
Theme DefaultPresetTheme() { return BuildPresetTheme(kPresets[0], Theme()); }
// Records the name without checking it or changing a colour; ApplyThemeAccent validates the id
// first and installs the theme after.
void SetCurrentThemeAccentId(std::string_view accent_id) { CurrentSelection().accent_id = accent_id; }
}  // namespace detail

std::vector<ThemePreset>& ThemeCatalog() {
  // Built on the first call and kept for the process; RegisterThemePreset edits this same vector,
  // so ThemePresets shows registered presets too.
  static std::vector<ThemePreset> catalog = BuildCatalog();
  return catalog;
}

const std::vector<ThemePreset>& ThemePresets() { return ThemeCatalog(); }

// Adds a preset or replaces the one with the same id. An empty id is refused, which matters
// because in Selection it stands for a custom theme.
bool RegisterThemePreset(ThemePreset preset) {
  if (preset.id.empty() || preset.displayName.empty()) return false;
  ThemePreset* existing = FindPreset(preset.id);
  if (existing == nullptr) {
    // A new id cannot be the current one, as current ids come from catalogue entries, so no theme
    // needs installing.
    ThemeCatalog().push_back(std::move(preset));
    return true;
  }
  const bool is_current = existing->id == CurrentSelection().preset_id;
  *existing = std::move(preset);
  // Replacing the entry does not touch the installed theme, so the preset in use is installed
  // again.
  if (is_current) SetTheme(existing->theme);
  return true;
}

bool ApplyThemePreset(std::string_view id) {
  const ThemePreset* preset = FindPreset(id);
  if (preset == nullptr) return false;
  Selection& selection = CurrentSelection();
  // Applying the current preset again is a success that changes nothing, so a chosen accent
  // survives. After ApplyCustomTheme the id is empty and the same preset installs anew.
  if (selection.preset_id == preset->id) return true;
  selection.preset_id = preset->id;
  // An accent belongs to the preset it was chosen for, so it is reset here, before SetTheme, and
  // code run by the install reads a matching pair.
  selection.accent_id = "preset";
  SetTheme(preset->theme);
  return true;
}

// The reference shows later changes too; copy the string to keep a value.
const std::string& CurrentThemePresetId() { return CurrentSelection().preset_id; }

const std::string& CurrentThemeAccentId() { return CurrentSelection().accent_id; }

// False for a custom theme: its empty id matches no entry, because registration refuses empty ids.
bool UsesClassicChrome() {
  const ThemePreset* preset = FindPreset(CurrentSelection().preset_id);
  return preset != nullptr && preset->classicChrome;
}

// Returns the caller's own view when it is not empty, so that text must outlive the result; the id
// is not looked up.
std::string_view PresetIdOrDefault(std::string_view id) { return id.empty() ? std::string_view("default") : id; }

void ApplyCustomTheme(Theme theme) {
  Selection& selection = CurrentSelection();
  // With the id cleared, ApplyThemeAccent refuses every accent and a later ApplyThemePreset
  // installs whichever catalogue preset is asked for.
  selection.preset_id.clear();
  selection.accent_id = "preset";
  SetTheme(std::move(theme));
}

}  // namespace vx::ui
