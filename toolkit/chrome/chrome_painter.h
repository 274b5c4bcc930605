// The chrome painter interface: the kinds of chrome an element asks to be
// painted, the argument record of a paint request, the painter's virtual
// slots with their base answers, and the process-wide current painter.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/geometry.h"

namespace vx::ui {

class Renderer;

enum class ChromeElement : std::uint8_t {
  Window = 0,
  Panel = 1,
  Card = 2,
  Button = 3,
  Field = 4,
  PopupFrame = 5,
  FocusRing = 6,
  Separator = 7,
  CheckMark = 8,
  RadioDot = 9,
  ArrowUp = 10,
  ArrowDown = 11,
  ArrowLeft = 12,
  ArrowRight = 13,
  ScrollThumb = 14,
  ScrollTrack = 15,
  SliderTrack = 16,
  SliderThumb = 17,
  ProgressTrack = 18,
  ProgressFill = 19,
  Tab = 20,
  EditArea = 21,
  Caret = 22,
  Disclosure = 23,
  CloseGlyph = 24,
  MenuBar = 25,
  MenuHighlight = 26,
  MenuCheck = 27,
  SubmenuArrow = 28,
  Tooltip = 29,
  Caption = 30,
  CaptionClose = 31,
  CaptionMinimize = 32,
  CaptionMaximize = 33,
  CaptionRestore = 34,
  CaptionMenu = 35,
  CaptionTitle = 36,
  DisabledOverlay = 37,
};

// State flags of ChromeElementArgs::State.
inline constexpr std::uint16_t kChromeHot = 1;
inline constexpr std::uint16_t kChromePressed = 2;
inline constexpr std::uint16_t kChromeFocused = 4;
inline constexpr std::uint16_t kChromeDisabled = 8;
inline constexpr std::uint16_t kChromeSelected = 16;
inline constexpr std::uint16_t kChromeActive = 64;

struct ChromeElementArgs {
  Rect Bounds;                // DIPs
  std::uint16_t State = 0;    // kChrome* flags
  std::uint8_t Direction = 0;
  Color Fill;
  Color Stroke;               // outline, glyph and icon colour
  float StrokeWidth = 0;
  float Radius = 0;
  float Inset = 0;            // horizontal inset of a tab's selection bar
  std::uint8_t Elevation = 0; // 0 (flat) to 4
};

// Left, top, right, bottom thicknesses.
struct ChromeInsets {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// What a painter reports about its caption.
struct CaptionStyle {
  bool HasWindowMenu = true;
  bool CloseAtLeft = false;
  bool HasMinimize = true;
  bool HasMaximize = true;
  bool CloseAtRight = true;
  bool CenterTitle = false;
  bool TitleBackdrop = false;
  float TitlePadding = 0;
  ChromeInsets Insets;
};

// A stateless painter of chrome kinds; one object serves every window.
class ChromePainter {
 public:
  virtual ~ChromePainter() = default;
  // Draws the kind; returns the content rectangle inside what was painted.
  virtual Rect Paint(Renderer& renderer, ChromeElement kind, const ChromeElementArgs& args) = 0;
  virtual bool UsesFixedScrollThumb(float track_length);
  virtual bool HidesIdleScrollBars();
  virtual Point PressedContentOffset();
  virtual ChromeInsets PopupInsets();
  virtual ChromeInsets FrameInsets();
  virtual CaptionStyle CaptionStyleOf();
  virtual bool UsesStateColours();
  virtual bool InvertsPressedControls();
  virtual bool IsClassic();
  // Scroll-bar thumbs as long as the bar is thick.
  virtual bool SquareScrollThumb();
  // A scroll bar that cannot scroll paints nothing.
  virtual bool HidesUnscrollableScrollBars();
  // Held scroll-bar arrow buttons are filled with the accent colour.
  virtual bool AccentPressedScrollButtons();
};

// The painter in force, read at each use; never keep it across a theme change.
// Before any painter is installed it is a process-lifetime plain-box painter
// (fills and outlines the rectangle), so chrome can be painted at any time.
ChromePainter& CurrentChromePainter();
// Installs the painter in force (null goes back to the plain-box painter).
// The caller keeps the painter alive while it is installed.
void SetCurrentChromePainter(ChromePainter* painter);

// True when a fill colour is visible (alpha above 0.001).
bool IsVisibleFill(const Color& color);
// True when an outline is visible (width above 0 and alpha above 0.001).
bool IsVisibleStroke(const Color& color, float width);

}  // namespace vx::ui
