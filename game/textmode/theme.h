// The colour record of one monitor and look: cell styles, the two box styles,
// bar, field, editor and line colours, the modern palette; the classic and
// modern builders, and the VGA text palette.
#pragma once

#include <array>
#include <cstdint>

#include "game/textmode/cell_grid.h"
#include "game/textmode/look.h"

namespace Vesk {

// Entries of Theme::modernPalette.
enum class PaletteEntry : std::uint8_t {
  Screen, Paper, PaperRaised, Bar, DialogPaper, ButtonFace, Line, LineFaint, TextBright, TextMuted, TextFaint,
  TextGhost, Accent, Cyan, Violet, Yellow, Blue, Red, TintAccent, LineStrong, TintNeutral, TintGreen, TintBlue,
  TintViolet, TintYellow, Scrim,
};

inline constexpr std::size_t kPaletteSize = 26;
inline constexpr std::size_t kArtColorCount = 17;
using ModernPalette = std::array<vx::Color, kPaletteSize>;

inline constexpr vx::Color kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

// The styles of one kind of box.
struct BoxStyle {
  CellStyle body{kOpaqueBlack, kOpaqueBlack};
  CellStyle emphasis{kOpaqueBlack, kOpaqueBlack};
  CellStyle label{kOpaqueBlack, kOpaqueBlack};
  CellStyle dim{kOpaqueBlack, kOpaqueBlack};
  CellStyle hotkey{kOpaqueBlack, kOpaqueBlack};
  CellStyle frame{kOpaqueBlack, kOpaqueBlack};
  CellStyle frameInactive{kOpaqueBlack, kOpaqueBlack};
  CellStyle selection{kOpaqueBlack, kOpaqueBlack};
  CellStyle selectionUnfocused{kOpaqueBlack, kOpaqueBlack};
  CellStyle disabled{kOpaqueBlack, kOpaqueBlack};
  CellStyle scrollTrack{kOpaqueBlack, kOpaqueBlack};
  CellStyle scrollThumb{kOpaqueBlack, kOpaqueBlack};
  CellStyle button{kOpaqueBlack, kOpaqueBlack};
  CellStyle buttonDefault{kOpaqueBlack, kOpaqueBlack};
  CellStyle buttonFocused{kOpaqueBlack, kOpaqueBlack};
  CellStyle buttonDisabled{kOpaqueBlack, kOpaqueBlack};
  CellStyle buttonHotkey{kOpaqueBlack, kOpaqueBlack};  // foreground and strong only
  vx::Color buttonShadow = kOpaqueBlack;
};

// A plain value built whole by one builder; the defaults below are the state
// every builder starts from.
struct Theme {
  Monitor monitor = Monitor::Vga;
  Look look = Look::Classic;
  bool tube = false;  // a one-colour phosphor tube
  CellStyle screen{kOpaqueBlack, kOpaqueBlack};
  CellStyle shadow{kOpaqueBlack, kOpaqueBlack};
  CellStyle console{kOpaqueBlack, kOpaqueBlack};
  BoxStyle window;
  BoxStyle dialog;
  CellStyle menuBar{kOpaqueBlack, kOpaqueBlack};
  CellStyle menuBarHotkey{kOpaqueBlack, kOpaqueBlack};
  CellStyle menuBarSelected{kOpaqueBlack, kOpaqueBlack};
  CellStyle menuBarSelectedHotkey{kOpaqueBlack, kOpaqueBlack};
  CellStyle statusBar{kOpaqueBlack, kOpaqueBlack};
  CellStyle statusBarKey{kOpaqueBlack, kOpaqueBlack};
  CellStyle statusBarSelected{kOpaqueBlack, kOpaqueBlack};
  CellStyle statusBarSelectedKey{kOpaqueBlack, kOpaqueBlack};
  CellStyle statusBarDisabled{kOpaqueBlack, kOpaqueBlack};
  CellStyle statusBarNotice{kOpaqueBlack, kOpaqueBlack};
  CellStyle field{kOpaqueBlack, kOpaqueBlack};
  CellStyle fieldFocused{kOpaqueBlack, kOpaqueBlack};
  vx::Color editorBackground = kOpaqueBlack;
  vx::Color editorText = kOpaqueBlack;
  vx::Color editorMnemonic = kOpaqueBlack;
  vx::Color editorNumber = kOpaqueBlack;
  vx::Color editorComment = kOpaqueBlack;
  vx::Color editorLabel = kOpaqueBlack;
  vx::Color editorLineNumber = kOpaqueBlack;
  vx::Color editorCurrentLine = kOpaqueBlack;
  vx::Color editorGhost = kOpaqueBlack;
  vx::Color errorColor = kOpaqueBlack;
  vx::Color warningColor = kOpaqueBlack;
  CellStyle accent{kOpaqueBlack, kOpaqueBlack};
  CellStyle selection{kOpaqueBlack, kOpaqueBlack};
  CellStyle panel{kOpaqueBlack, kOpaqueBlack};
  CellStyle panelHighlight{kOpaqueBlack, kOpaqueBlack};
  ModernPalette modernPalette = FilledPalette();
  vx::Color lineSpecTx = kOpaqueBlack;
  vx::Color lineTx = kOpaqueBlack;
  vx::Color lineRx = kOpaqueBlack;
  vx::Color lineHostIn = kOpaqueBlack;
  vx::Color good = kOpaqueBlack;
  vx::Color bad = kOpaqueBlack;
  vx::Color warn = kOpaqueBlack;
  vx::Color timer = kOpaqueBlack;
  CellStyle alert{kOpaqueBlack, kOpaqueBlack};
  CellStyle failMark{kOpaqueBlack, kOpaqueBlack};
  CellStyle traceCursor{kOpaqueBlack, kOpaqueBlack};
  std::array<vx::Color, kArtColorCount> artColors = FilledArt();
  float scanlineAlpha = 0.0f;
  bool glow = true;  // false: the boot banner glows in #33FF77

  const vx::Color& Palette(PaletteEntry entry) const { return modernPalette[static_cast<std::size_t>(entry)]; }

 private:
  static constexpr ModernPalette FilledPalette() {
    ModernPalette p{};
    p.fill(kOpaqueBlack);
    return p;
  }
  static constexpr std::array<vx::Color, kArtColorCount> FilledArt() {
    std::array<vx::Color, kArtColorCount> a{};
    a.fill(kOpaqueBlack);
    return a;
  }
};

// The record of a monitor in a look; any look other than modern is classic.
Theme MakeLookTheme(Monitor monitor, Look look);
// The classic branch of MakeLookTheme alone.
Theme MakeClassicTheme(Monitor monitor);
// Reset the record to the defaults and fill it with the classic record.
void BuildVgaTheme(Theme& theme);
void BuildLcdTheme(Theme& theme);
// The classic record of a one-colour tube; colours given as 0xRRGGBB.
void BuildTubeTheme(Theme& theme, Monitor monitor, std::uint32_t dim, std::uint32_t bright, std::uint32_t dark);
void BuildModernTheme(Theme& theme, Monitor monitor);
// Amber for monitor 1, Blueprints for 3, Dark for any other value.
ModernPalette BuildModernPalette(Monitor monitor);
// A modern box style on the given paper; no style is strong.
BoxStyle BuildModernBoxStyle(const ModernPalette& palette, const vx::Color& paper, bool brightBody);

// Bits 16-23 red, 8-15 green, 0-7 blue, 24-31 alpha, each over 255; a value
// below 0x1000000 is opaque.
vx::Color ColorFromRgb(std::uint32_t value);
// Entry (index AND 15) of the 16-colour VGA text palette.
vx::Color VgaColor(std::int32_t index);
CellStyle VgaStyle(std::int32_t foreground, std::int32_t background, bool strong);
// a + (b - a) x t per channel, alpha included, in single precision.
vx::Color MixColor(const vx::Color& a, const vx::Color& b, float t);

}  // namespace Vesk
