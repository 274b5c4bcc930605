// The chrome painter interface: the kinds of chrome an element asks to be
// painted, the argument record of a paint request, the painter's virtual
// slots with their base answers, and the process-wide current painter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
inline constexpr std::uint16_t kChromeDefault = 0x20;  // the primary button, drawn as a plain face
inline constexpr std::uint16_t kChromeActive = 64;
inline constexpr std::uint16_t kChromeIndeterminate = 0x80;  // the sliding segment of a busy progress bar

struct ChromeElementArgs {
  Rect Bounds{};              // DIPs
  std::uint16_t State = 0;    // kChrome* flags
  std::uint8_t Direction = 0;
  Color Fill{};
  Color Stroke{};             // outline, glyph and icon colour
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
// The first call builds the registry (chrome_painter_state.h), which selects
// the painter of the current theme preset's chrome family; before that a
// process-lifetime default painter is in force.
ChromePainter& CurrentChromePainter();
// Test seam: puts `painter` in force ahead of the registry's choice, theme
// changes included; null gives the registry's choice back. The caller keeps
// the painter alive while it is installed.
void SetCurrentChromePainter(ChromePainter* painter);

// The family name of the registry's current painter: "default", "win31",
// "macintosh" or a registered name.
const std::string& CurrentChromeFamily();
// Adds a painter under a family name, or replaces the painter of that name,
// then selects again. False, changing nothing, for an empty name or a null
// painter.
bool RegisterChromePainter(std::string name, std::shared_ptr<ChromePainter> painter);

// True when a fill colour is visible (alpha above 0.001).
bool IsVisibleFill(const Color& color);
// True when an outline is visible (width above 0 and alpha above 0.001).
bool IsVisibleStroke(const Color& color, float width);
// True when a paint request can be drawn: finite numbers and no negative
// size, stroke width or radius. The painters draw nothing for any other and
// return its rectangle unchanged.
bool IsDrawableChromeRequest(const ChromeElementArgs& args);

// The rectangles of a caption; a part the style does not have is all zero.
struct CaptionLayout {
  Rect Band;   // the caption band
  Rect Inner;  // the band less the style's insets
  Rect WindowMenu;
  Rect Minimize;
  Rect MaximizeRestore;
  Rect Close;
  Rect Title;  // the slot between the buttons
};
// Lays the caption out along the top of `bounds`: buttons `button_width`
// wide (narrower when the room runs out), the window menu then a left close
// from the left, then close, maximize and minimize from the right.
CaptionLayout ComputeCaptionLayout(const Rect& bounds, float caption_height, float button_width,
                                   const CaptionStyle& style);
// Where the title text goes: the slot less the style's padding, or a
// centred box as wide as the bold title plus spacing; clipped to the inner
// band, all zero when nothing is left.
Rect CaptionTitleRect(const CaptionLayout& layout, const CaptionStyle& style, std::wstring_view title);

// A chrome border: a plain outline under a classic painter, else the lit
// border of the elevation level.
void PaintChromeBorder(Renderer& renderer, const Rect& rect, float radius, const Color& color, float width,
                       std::uint8_t elevation);
// Two stacked surface cards offset by 3 x UI scale (one card when the
// rectangle is too small); returns the front card.
Rect PaintStackedCard(Renderer& renderer, const Rect& rect);
// A small folder badge in the upper-left corner of the rectangle.
void PaintFolderBadge(Renderer& renderer, const Rect& rect);

}  // namespace vx::ui
