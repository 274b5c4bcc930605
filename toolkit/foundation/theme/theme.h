// The toolkit's look record (vx::ui::Theme), the process-wide base and current
// themes, the UI scale with its step table, the theme revision and the theme
// listeners, the surface-finish names and the two chrome-style switches.
//
// The base theme is the theme as installed; the current theme is the base
// theme with the UI scale applied to its sizes and, while high contrast is on,
// with system colours in place of its colours (high_contrast.h). Everything
// here is used from the UI thread only; the themes are built on first use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/color.h"

namespace vx::ui {

// Values of Theme::SurfaceFinish; elevation shadows shape their layers by it.
enum class SurfaceFinish : std::uint8_t { Satin = 0, Matte = 1, Gloss = 2, Flat = 3, Grain = 4 };

// The look record: a plain value, copied whole. The 95 colours come first, in
// this exact order (other subsystems select colours by index, see
// ThemeColorAt), then the scalar fields. Sizes are in DIPs. Text views point at
// text with static storage that the installer keeps alive.
struct Theme {
  // Fills every field with the toolkit's default look.
  Theme();

  Color WindowBackground;         // 0
  Color Surface;                  // 1
  Color MenuBackground;           // 2
  Color SurfaceSunken;            // 3
  Color HoverBackground;          // 4
  Color SelectionBackground;      // 5
  Color FieldBackground;          // 6
  Color ControlBackground;        // 7
  Color ControlBackgroundAlt;     // 8
  Color Border;                   // 9
  Color FocusBorder;              // 10
  Color BorderDisabled;           // 11
  Color BorderStrong;             // 12
  Color Accent;                   // 13
  Color AccentHover;              // 14
  Color AccentPressed;            // 15
  Color AccentMuted;              // 16
  Color Text;                     // 17
  Color TextOnAccent;             // 18
  Color TextOnSelection;          // 19
  Color TextSecondary;            // 20
  Color TextTertiary;             // 21
  Color TextMuted;                // 22
  Color TextDisabled;             // 23
  Color TextSecondaryAlt;         // 24
  Color ScrollBarThumb;           // 25
  Color BorderSubtle;             // 26
  Color BorderFaint;              // 27
  Color Success;                  // 28
  Color Warning;                  // 29
  Color Error;                    // 30
  Color Caution;                  // 31
  Color Info;                     // 32
  Color PlotBackground;           // 33
  Color InfoStrong;               // 34
  Color InfoAlt;                  // 35
  Color Emphasis;                 // 36
  Color AccentAlt;                // 37
  Color AccentAltLight;           // 38
  Color ShadowStrong;             // 39
  Color PlotHighlight;            // 40
  Color ScrollBarTrack;           // 41
  Color EditorBackground;         // 42
  Color Syntax1;                  // 43
  Color Syntax2;                  // 44
  Color Syntax3;                  // 45
  Color Syntax4;                  // 46
  Color Syntax5;                  // 47
  Color Syntax6;                  // 48
  Color Syntax7;                  // 49
  Color Syntax8;                  // 50
  Color LineNumber;               // 51
  Color LineNumberCurrent;        // 52
  Color EditorLineHighlight;      // 53
  Color EditorSelection;          // 54
  Color EditorSelectionInactive;  // 55
  Color EditorMarker;             // 56
  Color EditorGuide;              // 57
  Color FindMatch;                // 58
  Color FindMatchCurrent;         // 59
  Color EditorMarkedLine;         // 60
  Color Separator;                // 61
  Color CaptionBackground;        // 62
  Color CaptionText;              // 63
  Color ModalScrim;               // 64
  Color Shadow;                   // 65
  Color ShadowAmbient;            // 66
  Color DialogShadow;             // 67
  Color DialogHighlight;          // 68
  Color Ink;                      // 69
  Color Sheen;                    // 70
  Color Layer1;                   // 71
  Color Layer2;                   // 72
  Color Layer3;                   // 73
  Color Layer4;                   // 74
  Color Tint1;                    // 75
  Color Tint2;                    // 76
  Color Tint3;                    // 77
  Color Tint4;                    // 78
  Color Tint5;                    // 79
  Color Tint6;                    // 80
  Color Tint7;                    // 81
  Color AccentMark;               // 82
  Color AccentLine;               // 83
  Color Backdrop;                 // 84
  Color OverlayHover;             // 85
  Color OverlayPressed;           // 86
  Color OverlayStrong;            // 87
  Color OverlayInverse;           // 88
  Color Highlight;                // 89
  Color HighlightStrong;          // 90
  Color AccentIndicator;          // 91
  Color ErrorSubtle;              // 92
  Color WarningSubtle;            // 93
  Color SuccessSubtle;            // 94

  std::wstring_view UiFontFamily;    // UI font (FontId 0)
  std::wstring_view MonoFontFamily;  // monospace font (FontId 1)
  float FontSize;                    // scaled
  float FontSizeSmall;               // scaled
  float FontSizeTitle;               // scaled
  float FontSizeMono;                // scaled
  std::uint32_t PixelSnap;           // 1: lengths on whole device pixels (and pixel-exact text)
  float BorderWidth;                 // scaled
  float FocusRingWidth;              // scaled
  float Spacing1;                    // scaled, smallest step
  float Spacing2;
  float Spacing3;
  float Spacing4;
  float Spacing5;
  float Spacing6;
  float Spacing7;
  float Spacing8;                    // scaled, largest step
  float SmallControlSize;            // scaled
  float ScrollBarThickness;          // scaled
  float ScrollBarButtonLength;       // scaled; 0: no arrow buttons
  float CheckMarkSize;               // scaled
  float SliderTrackThickness;        // scaled
  float SliderThumbSize;             // scaled
  float CaptionHeight;               // scaled
  float CaptionButtonWidth;          // scaled
  float MenuHeight;                  // scaled; 0: derived from the text size
  float RadiusSmall;                 // scaled
  float RadiusMedium;                // scaled
  float RadiusLarge;                 // scaled
  float RowHeight;                   // scaled
  float InputHeight;                 // scaled
  float ToolbarHeight;               // scaled
  float DockTabHeight;               // scaled
  float PanelGap;                    // scaled
  float ChromeStyleSize;             // scaled; at 0 or less readers use 12 DIPs x UI scale
  float ChromeStyleRadius;           // scaled
  std::string_view ChromeStyleName;  // decorative chrome style; empty for none
  std::array<Color, 8> DecorationColors;
  std::uint32_t DecorationColorCount;  // valid DecorationColors entries (0..8)
  float ControlHeight;                 // scaled
  float DisabledOpacity;
  float MotionFastMs;
  float MotionMediumMs;
  float MotionSlowMs;
  float ShadowStrength;                // 0 turns elevation shadows off
  std::uint8_t SurfaceFinish;          // a vx::ui::SurfaceFinish value
  bool ChromeStyleAllowed;
  float ChromeStyleAmount;             // readers clamp to 0..0.45
  float ChromeStyleSpread;             // DIPs; readers clamp to 0..40
  float ChromeStyleOpacity;            // readers clamp to 0..1
};

// Theme member selectors: which member an element takes its value from; a null
// selector means "none" (the element uses its own explicit value). Read the
// member from CurrentTheme() at each use.
using ThemeColorSelector = Color Theme::*;
using ThemeFloatSelector = float Theme::*;

inline constexpr int kThemeColorCount = 95;

// The colour with the given index (0..94, the declaration order above).
// Asserts the index is in range.
ThemeColorSelector ThemeColorField(int index);
std::string_view ThemeColorName(int index);
const Color& ThemeColorAt(const Theme& theme, int index);
Color& ThemeColorAt(Theme& theme, int index);

// An opaque colour from 0xRRGGBB, with an optional alpha.
Color ColorFromRgb(std::uint32_t rgb, float alpha = 1.0f);
// from + (to - from) x amount, per channel, alpha included.
Color MixColor(const Color& from, const Color& to, float amount);

// One registered theme listener.
struct ThemeListener {
  std::int32_t id = 0;
  std::function<void()> callback;
};

// The current theme: valid for the whole run; its contents change when a
// theme, the UI scale or high contrast changes. Never keep a copy across a
// theme change.
const Theme& CurrentTheme();
// The base theme as installed (unscaled, without high contrast).
const Theme& BaseTheme();

// Installs `theme` as base and current theme, applies the UI scale, follows
// high contrast when it is on, and notifies the listeners.
void SetTheme(Theme theme);

float UiScale();
// Clamps `scale` to 0.75..2.0 (NaN gives 2.0), stores it and re-derives the
// scaled fields of the current theme from the base theme. Notifies nobody.
void SetUiScale(float scale);
// The step `steps` places away from the step nearest `scale` on the table
// 0.75, 0.85, 1.0, 1.15, 1.3, 1.5, 1.75, 2.0 (ties go to the smaller step).
// Computed in single precision. Does not apply it.
float StepUiScale(float scale, int steps);
// The UI scale for one of twelve text-size choices (index 0..11); 1.0 for any
// other index.
float UiScaleForTextSize(int index);
// The scale as a whole percentage: 1.15 gives "115%".
std::wstring FormatScalePercent(float scale);

std::uint64_t ThemeRevision();
// Registers a listener; returns its id (never reused), or 0 for an empty
// function (nothing registered).
int AddThemeListener(std::function<void()> callback);
// Removes the listener with `id`; 0 and unknown ids are ignored.
void RemoveThemeListener(int id);
// Increments the revision and calls a snapshot of the listeners in
// registration order; listeners added or removed meanwhile take effect from
// the next notification.
void NotifyThemeChanged();

// "matte", "gloss", "flat", "grain" for 1 to 4; "satin" for anything else.
const char* SurfaceFinishName(SurfaceFinish finish);
// Exact, case-sensitive: "matte", "gloss", "flat", "grain"; satin for a null
// pointer and for anything else.
SurfaceFinish ParseSurfaceFinish(const char* name);

// The chrome painters draw a theme's named chrome style only when the theme
// allows it and both switches are on. Only the chrome-style chooser sets them.
bool ChromeStyleEnabled();
void SetChromeStyleEnabled(bool enabled);
bool ChromeStyleOverride();
void SetChromeStyleOverride(bool enabled);

}  // namespace vx::ui
