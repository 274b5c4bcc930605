// Free functions that several stock controls share: the badge painter, the
// dialog frame, close-button, shadow, backdrop and disabled-effect painters
// that defer to the current chrome painter, the retro dialog measures, wheel
// notch accumulation, the type-ahead matcher of list-like controls, the two
// text-colour rules that keep text readable against its background, and a few
// small element queries. Everything runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/color.h"
#include "base/geometry.h"
#include "base/keys.h"
#include "toolkit/element/element.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

class Renderer;

// The cursor kinds that the controls use.
inline constexpr std::uint32_t kCursorArrow = 1;
inline constexpr std::uint32_t kCursorHand = 2;
inline constexpr std::uint32_t kCursorIBeam = 3;
// No fill or stroke, for chrome arguments.
inline constexpr Color kNoColour{0, 0, 0, 0};

// Milliseconds of a monotonic clock. Controls that keep time read it through
// one of these so that tests can set the time.
using ControlClock = std::function<std::uint64_t()>;
// The steady clock in whole milliseconds.
std::uint64_t SteadyMilliseconds();

// A badge: the rectangle filled with theme colour 96, a line of width s in
// theme colour 976 along its bottom, and the label inset by 5 s, drawn in the
// colour (theme colour 352 when its alpha is 0.01 or less). With `swatch` a
// bar of BadgeSwatchWidth in the colour leads, and the label is drawn in
// theme colour 272. `size` 0 or less takes theme metric 1556. A literal label
// is drawn untranslated. Nothing for a rectangle without area.
enum class BadgeSwatch { No, Yes };
void PaintBadge(Renderer& renderer, const Rect& rect, std::wstring_view label, const Color& color, FontBold bold,
                std::int32_t halign, float size, BadgeSwatch swatch, Renderer::Literal literal);
// max(min(0.14 h, 4 s), 2 s).
float BadgeSwatchWidth(float height);
// The label's width (not bold, at `size` or theme metric 1556) plus theme
// metric 1596.
float BadgeWidth(std::wstring_view label, float size, Renderer::Literal literal);

// A dialog card: under a retro painter a framed window with a caption that
// shows the title; otherwise chrome kind 5 over the card grown by the
// painter's popup insets.
void PaintDialogFrame(Renderer& renderer, const Rect& card, std::wstring_view title);
// The close cross inset by theme metric 1584 and, when focused, a focus ring
// inset by theme metric 1580.
void PaintCloseButton(Renderer& renderer, const Rect& rect, bool focused);
// Fourteen widening translucent layers under a card, offset 12 s downward.
void PaintSoftShadow(Renderer& renderer, const Rect& card, float radius);
// Fills the rectangle with theme colour 1024 (the scrim).
void PaintBackdrop(Renderer& renderer, const Rect& rect);
// Unless suppressed or empty: chrome kind 37 with the colour as fill.
void PaintDisabledEffect(Renderer& renderer, const Rect& rect, bool suppress, const Color& color);
// The margin and caption height a dialog keeps clear for a retro frame; both
// 0 under the default look.
float ChromeDialogMargin();
float ChromeDialogCaptionHeight();
// The larger of theme metrics 1612 and 1660.
float StandardControlHeight();

// Whole wheel steps of an event. A precise event adds its delta to the
// remainder and takes whole notches of 120 out of it (the rest keeps its
// sign); a coarse event resets the remainder and gives the sign of its
// notches.
int WheelSteps(const PointerEvent& event, double& remainder);

// The typed prefix of a list-like control.
struct TypeAheadState {
  std::wstring prefix;
  std::uint64_t last_key_time = 0;  // ms of the control clock

  // The item that the typed character selects, or -1. A pause of more than
  // 900 ms starts a new prefix. A prefix of one repeated character cycles
  // through the items that start with it, from the one after `current`; any
  // other prefix finds the first item that starts with it, without regard to
  // case. A character that matches nothing is taken back off the prefix.
  // -1, changing nothing, with no items or no text provider.
  int Match(wchar_t character, int current, int count, const std::function<std::wstring(int)>& item_text);
  // Replaces the clock (the steady clock when empty).
  void SetClock(ControlClock clock) { clock_ = std::move(clock); }

 private:
  ControlClock clock_;
};

// `preferred` when its contrast ratio with `background` is at least 4.5,
// else `fallback`.
Color PickContrastingColor(const Color& background, const Color& preferred, const Color& fallback);
// The colour of an element's text: its text colour field (theme colour, else
// an explicit colour with alpha 0 or more, else `fallback`); with a contrast
// background set, the theme's Text colour when that colour is not readable
// on it.
Color ResolveTextColor(const Element& element, const Color& fallback);
// The element's font size: its theme metric, else its explicit size above 0,
// else `fallback` (not scaled again).
float ResolveFontSize(const Element& element, float fallback);
// True when `condition` holds, the element is visible and the point lies in
// its bounds (left and top edges inside, right and bottom outside).
bool IsPointInShownElement(const Element& element, bool condition, Point point);
// A full-width strip of fixed height along the parent's top edge.
ElementPlacement TopEdgePlacement(float height, float left, float top, float right, float bottom);
// The shortcut text in the current platform's convention.
std::wstring FormatShortcutForPlatform(std::wstring shortcut);

// The press gesture of push controls (buttons, check boxes, radio buttons):
// `pointer_pressed` while the primary button went down on the control and is
// held, `pressed_inside` while the pointer is also inside its bounds.
// A move while pressed tracks inside (repaint on a change); true while
// pressed.
bool TrackPressMove(Element& control, bool pointer_pressed, bool& pressed_inside, Point point);
// Leaving clears pressed inside (repaint when it was set); always false.
bool TrackPressLeave(Element& control, bool& pressed_inside);
// Ends the gesture and the element's pressed flag; repaints and answers true
// when any was set.
bool CancelPress(Element& control, bool& pointer_pressed, bool& pressed_inside);

// A level with its held peak, as a meter keeps it.
struct LevelPeak {
  float level = 0;
  float peak = 0;
  std::uint64_t stamp = 0;

  // The value clamped to 0..1 (non-finite: 0) raises the level and, when at
  // least the peak, becomes the peak with the stamp taken from the second
  // word of `stamp_source`. True when the level rose or the peak strictly
  // rose.
  static bool Push(LevelPeak& record, float value, const std::uint64_t (&stamp_source)[2]);
};

}  // namespace vx::ui
