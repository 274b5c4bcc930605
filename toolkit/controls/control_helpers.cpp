// The shared painters, measures, wheel and type-ahead helpers and text-colour
// rules of the stock controls.
#include "toolkit/controls/control_helpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwctype>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/format/shortcut_text.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Holds the drawing, measuring and input rules that the stock controls share, so that they look
// and react alike. Painters read the current theme on each call and send frames, glyphs and
// overlays through the current ChromePainter, whose classic mode gives dialogs a window frame with
// a caption instead of a popup frame. The input helpers keep no state of their own: wheel
// remainder and press flags belong to the calling control and are passed by reference, while the
// type-ahead prefix lives in its TypeAheadState. The resolvers let an element's style win over the
// fallback the control passes in.
constexpr std::uint64_t kTypeAheadPauseMs = 900;
// The lowest contrast ratio at which PickContrastingColor keeps the preferred colour; a ratio of
// exactly this value passes.
constexpr float kReadableContrast = 4.5f;

Color Transparent() { return {0, 0, 0, 0}; }

// The size stops at zero but the origin still moves: a width of 6 inset by 4 becomes 0, not -2,
// with x moved by 4.
Rect Inset(const Rect& r, float d) { return {r.x + d, r.y + d, std::max(r.width - 2 * d, 0.0f), std::max(r.height - 2 * d, 0.0f)}; }

// The retro dialog window: the frame, then the caption band with its
// decorations and the title. The caption buttons are only drawn; the dialogs
// handle clicks with their own rectangles.
void PaintRetroDialogWindow(Renderer& renderer, const Rect& card, std::wstring_view title) {
  ChromePainter& painter = CurrentChromePainter();
  const Color border = ThemeColorNumber(theme_number::kBorder);
  const float border_width = ThemeMetricNumber(theme_number::kBorderWidth);
  // Paint returns the area inside the frame; the caption band is laid out in that and not in the
  // card.
  const Rect inner = painter.Paint(renderer, ChromeElement::Window,
                                   {.Bounds = card,
                                    .State = kChromeActive,
                                    .Fill = ThemeColorNumber(theme_number::kWindowBackground),
                                    .Stroke = border,
                                    .StrokeWidth = border_width});
  // A card lower than the caption gets a shorter band, and one without any inner height gets just
  // the frame.
  const float caption_height = std::min(inner.height, ThemeMetricNumber(theme_number::kCaptionHeight));
  if (caption_height <= 0) return;
  const CaptionStyle style = painter.CaptionStyleOf();
  // Styles with a title backdrop draw dark-on-light with theme text colours; the others put the
  // title on the accent colour. The backing follows the same choice.
  const bool light = style.TitleBackdrop;
  const Color caption_fill = ThemeColorNumber(light ? theme_number::kWindowBackground : theme_number::kAccent);
  const Color title_colour = ThemeColorNumber(light ? theme_number::kText : theme_number::kTextOnAccent);
  const Color title_backing = light ? ThemeColorNumber(theme_number::kSurface) : caption_fill;
  const Rect band{inner.x, inner.y, inner.width, caption_height};
  painter.Paint(renderer, ChromeElement::Caption,
                {.Bounds = band, .State = kChromeActive, .Fill = caption_fill, .Stroke = border,
                 .StrokeWidth = border_width});
  const CaptionLayout layout =
      ComputeCaptionLayout(band, caption_height, ThemeMetricNumber(theme_number::kCaptionButtonWidth), style);
  // Shared by the caption decorations; each copy below differs in its bounds alone.
  const ChromeElementArgs decoration{
      .State = kChromeActive, .Fill = caption_fill, .Stroke = title_colour, .StrokeWidth = border_width};
  // A part of zero width is one this caption does not show.
  if (layout.WindowMenu.width > 0) {
    ChromeElementArgs args = decoration;
    args.Bounds = layout.WindowMenu;
    painter.Paint(renderer, ChromeElement::CaptionMenu, args);
  }
  if (layout.Close.width > 0) {
    ChromeElementArgs args = decoration;
    args.Bounds = layout.Close;
    painter.Paint(renderer, ChromeElement::CaptionClose, args);
  }
  const Rect title_rect = CaptionTitleRect(layout, style, title);
  // The backing is painted even for an empty title, so it comes before the return below.
  painter.Paint(renderer, ChromeElement::CaptionTitle,
                {.Bounds = title_rect, .State = kChromeActive, .Fill = title_backing});
  if (title.empty() || title_rect.width <= 0) return;
  renderer.DrawText(title, title_rect, title_colour,
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::Yes,
                     .halign = style.CenterTitle ? kTextAlignCentre : kTextAlignStart,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

}  // namespace

// A steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two readings mean something.
std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void PaintBadge(Renderer& renderer, const Rect& rect, std::wstring_view label, const Color& color, FontBold bold,
                std::int32_t halign, float size, BadgeSwatch swatch, Renderer::Literal literal) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const float s = UiScale();
  // A colour that is almost fully transparent counts as none and becomes the muted text colour.
  const Color badge = color.a > 0.01f ? color : ThemeColorNumber(theme_number::kTextMuted);
  renderer.FillRect(rect, ThemeColorNumber(theme_number::kFieldBackground));
  float label_start = 5 * s;
  Color label_colour = badge;
  // With a swatch the badge colour moves to the bar and the label uses the normal text colour;
  // without one the label itself carries the badge colour.
  if (swatch == BadgeSwatch::Yes) {
    const float bar = BadgeSwatchWidth(rect.height);
    renderer.FillRect({rect.x, rect.y, bar, rect.height}, badge);
    label_start = bar + 5 * s;
    label_colour = ThemeColorNumber(theme_number::kText);
  }
  const float bottom = rect.y + rect.height - s;
  renderer.DrawLine({rect.x, bottom}, {rect.x + rect.width, bottom}, ThemeColorNumber(theme_number::kSeparator), s);
  // At scale 1 a 60 by 20 badge with a swatch has a bar of 2.8, so the text starts at 7.8 and is
  // 60 - 7.8 - 5 = 47.2 wide.
  const Rect text{rect.x + label_start, rect.y, std::max(rect.width - label_start - 5 * s, 0.0f), rect.height};
  // Remembered so that the renderer leaves with the caller's setting. Without `literal` that
  // setting applies as it is; translation is not switched on here.
  const bool translated = renderer.TranslatesText();
  if (literal == Renderer::Literal::Yes) renderer.SetTranslateText(false);
  renderer.DrawText(label, text, label_colour,
                    {.size = size > 0 ? size : ThemeMetricNumber(theme_number::kFontSizeSmall),
                     .bold = bold,
                     .halign = halign,
                     .valign = kTextAlignCentre});
  renderer.SetTranslateText(translated);
}

// 14 percent of the height, held between 2 and 4 scaled units: at scale 1, heights of 10, 20 and
// 40 give 2, 2.8 and 4.
float BadgeSwatchWidth(float height) {
  const float s = UiScale();
  return std::max(std::min(0.14f * height, 4 * s), 2 * s);
}

// Measures in regular weight and adds no room for a swatch bar, so a caller that paints the badge
// bold or with a swatch has to allow for the difference.
float BadgeWidth(std::wstring_view label, float size, Renderer::Literal literal) {
  const Size measured = MeasureText(
      label, size > 0 ? size : ThemeMetricNumber(theme_number::kFontSizeSmall), FontBold::No, 1000000, 0,
      literal == Renderer::Literal::Yes ? TextTranslation::Literal : TextTranslation::Translate, FontItalic::No);
  return measured.width + ThemeMetricNumber(theme_number::kSpacing5);
}

// The title is drawn in the classic branch alone; elsewhere the dialog must show it by its own
// means.
void PaintDialogFrame(Renderer& renderer, const Rect& card, std::wstring_view title) {
  ChromePainter& painter = CurrentChromePainter();
  if (painter.IsClassic()) {
    PaintRetroDialogWindow(renderer, card, title);
    return;
  }
  // The frame is painted larger than the card by the painter's insets, so the card keeps its full
  // area. With insets of 2, a card at x 10 and 100 wide gets a frame at 8, 104 wide.
  const ChromeInsets out = painter.PopupInsets();
  painter.Paint(renderer, ChromeElement::PopupFrame,
                {.Bounds = {card.x - out.left, card.y - out.top, card.width + out.left + out.right,
                            card.height + out.top + out.bottom},
                 .Fill = ThemeColorNumber(theme_number::kSurface),
                 .Stroke = ThemeColorNumber(theme_number::kBorder),
                 .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                 .Radius = ThemeMetricNumber(theme_number::kRadiusLarge)});
}

// Glyph and focus ring are inset from `rect` by different theme spacings and have a transparent
// fill, so the surface underneath stays visible.
void PaintCloseButton(Renderer& renderer, const Rect& rect, bool focused) {
  ChromePainter& painter = CurrentChromePainter();
  painter.Paint(renderer, ChromeElement::CloseGlyph,
                {.Bounds = Inset(rect, ThemeMetricNumber(theme_number::kSpacing2)),
                 .State = focused ? kChromeFocused : std::uint16_t{0},
                 .Fill = Transparent(),
                 .Stroke = ThemeColorNumber(theme_number::kTextSecondary),
                 .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth)});
  if (!focused) return;
  painter.Paint(renderer, ChromeElement::FocusRing,
                {.Bounds = Inset(rect, ThemeMetricNumber(theme_number::kSpacing1)),
                 .State = kChromeFocused,
                 .Fill = Transparent(),
                 .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                 .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                 .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
}

// Stacks 14 translucent rounded rectangles from the widest inwards, so the overlaps add up to a
// shadow that is darkest near the card. The layers also cover the card's own area, so this has to
// run before the card is painted.
void PaintSoftShadow(Renderer& renderer, const Rect& card, float radius) {
  const float s = UiScale();
  const Color shadow = ThemeColorNumber(theme_number::kShadow);
  const float base_alpha = 0.37f * shadow.a;
  for (int i = 14; i >= 1; --i) {
    // For i = 7, t is 0.5: the layer spreads 15 scaled units and has a quarter of the base alpha.
    // For i = 14 the alpha is 0, so the shadow has no visible outer edge.
    const float t = static_cast<float>(i) / 14.0f;
    const float spread = t * 30 * s;
    const Rect layer{card.x - spread, card.y - spread + 12 * s, card.width + 2 * spread, card.height + 2 * spread};
    // The radius grows with the spread, which keeps the corners concentric with the card's.
    renderer.FillRoundedRect(layer, radius + spread,
                             {shadow.r, shadow.g, shadow.b, base_alpha * (1 - t) * (1 - t)});
  }
}

void PaintBackdrop(Renderer& renderer, const Rect& rect) {
  renderer.FillRect(rect, ThemeColorNumber(theme_number::kModalScrim));
}

// Lays an overlay on what is already there, so it belongs after the control's own painting.
void PaintDisabledEffect(Renderer& renderer, const Rect& rect, bool suppress, const Color& color) {
  if (suppress || rect.width <= 0 || rect.height <= 0) return;
  CurrentChromePainter().Paint(renderer, ChromeElement::DisabledOverlay,
                               {.Bounds = rect, .State = kChromeDisabled, .Fill = color, .Stroke = {}});
}

// One margin serves all four sides, so it is the largest inset: 3, 3, 3 and 4 give 4.
float ChromeDialogMargin() {
  ChromePainter& painter = CurrentChromePainter();
  if (!painter.IsClassic()) return 0;
  const ChromeInsets in = painter.FrameInsets();
  return std::max({in.left, in.top, in.right, in.bottom});
}

// The room a dialog must leave for the caption that PaintDialogFrame draws in classic mode; zero
// where no caption is drawn.
float ChromeDialogCaptionHeight() {
  return CurrentChromePainter().IsClassic() ? ThemeMetricNumber(theme_number::kCaptionHeight) : 0;
}

float StandardControlHeight() {
  return std::max(ThemeMetricNumber(theme_number::kSmallControlSize), ThemeMetricNumber(theme_number::kRowHeight));
}

// Turns a wheel event into whole steps. Precise deltas add up in `remainder`, which the caller
// must keep between events: three events of 50 give 0, 0 and 1 and leave 30.
int WheelSteps(const PointerEvent& event, double& remainder) {
  if (event.precise) {
    remainder += event.precise_delta;
    // Rounds towards zero, so both directions behave alike: -150 gives one step back and leaves
    // -30.
    const double steps = std::trunc(remainder / 120.0);
    remainder -= steps * 120.0;
    return static_cast<int>(steps);
  }
  // A notched event drops any precise leftover and counts as one step however many notches it
  // reports.
  remainder = 0;
  return event.wheel_notches > 0 ? 1 : (event.wheel_notches < 0 ? -1 : 0);
}

// Returns the index of the item matching what has been typed so far, or -1. The caller passes its
// current index, which matters just when one letter is repeated.
int TypeAheadState::Match(wchar_t character, int current, int count,
                          const std::function<std::wstring(int)>& item_text) {
  if (count < 1 || !item_text) return -1;
  const std::uint64_t now = clock_ ? clock_() : SteadyMilliseconds();
  // A pause of exactly 900 ms still continues the prefix. The difference is unsigned, so a clock
  // that goes backwards yields a huge value and starts afresh.
  if (now - last_key_time > kTypeAheadPauseMs) prefix.clear();
  last_key_time = now;
  prefix.push_back(character);
  // One letter typed again steps through the items that begin with it. With Apple, Avocado and
  // Banana, "a" finds 0, a second "a" at item 0 finds 1, and a third passes Banana and wraps to 0.
  // Any other prefix is compared in full from the first item.
  const bool repeated =
      prefix.size() >= 2 && std::all_of(prefix.begin(), prefix.end(), [&](wchar_t c) { return c == prefix[0]; });
  const std::size_t compared = repeated ? 1 : prefix.size();
  const int start = repeated ? current + 1 : 0;
  for (int k = 0; k < count; ++k) {
    // Wraps past the end; adding count keeps the index from going negative should `current` be
    // below -1.
    const int index = (count + (start + k) % count) % count;
    const std::wstring text = item_text(index);
    if (text.size() < compared) continue;
    bool same = true;
    for (std::size_t i = 0; i < compared && same; ++i)
      same = std::towlower(static_cast<wint_t>(text[i])) == std::towlower(static_cast<wint_t>(prefix[i]));
    if (same) return index;
  }
  // The character that matched nothing is dropped, so a typing slip does not spoil the prefix. Its
  // time still counts for the pause.
  prefix.pop_back();
  return -1;
}

// The fallback is returned without measuring its own contrast.
Color PickContrastingColor(const Color& background, const Color& preferred, const Color& fallback) {
  return ContrastRatio(preferred, background) >= kReadableContrast ? preferred : fallback;
}

// The style's theme selector comes first, then its fixed colour, then the fallback. A negative
// alpha marks an unset colour, so alpha 0 is a valid choice. With a contrast selector, which names
// the background, the result may still give way to the theme's text colour.
Color ResolveTextColor(const Element& element, const Color& fallback) {
  const ElementStyle& style = element.Style();
  Color candidate = fallback;
  if (style.foreground_selector)
    candidate = CurrentTheme().*style.foreground_selector;
  else if (style.foreground.a >= 0)
    candidate = style.foreground;
  if (!style.contrast_selector) return candidate;
  return PickContrastingColor(CurrentTheme().*style.contrast_selector, candidate, CurrentTheme().Text);
}

float ResolveFontSize(const Element& element, float fallback) {
  const ElementStyle& style = element.Style();
  if (style.text_size_selector) return CurrentTheme().*style.text_size_selector;
  // A size of zero or less means that the style sets none.
  return style.text_size > 0 ? style.text_size : fallback;
}

bool IsPointInShownElement(const Element& element, bool condition, Point point) {
  return condition && element.IsVisible() && element.Bounds().Contains(point);
}

// Stretches across the parent's width at its top edge with a fixed height: in a parent 200 wide,
// left and right offsets of 10 leave 180.
ElementPlacement TopEdgePlacement(float height, float left, float top, float right, float bottom) {
  return {.anchor_min_x = 0,
          .anchor_min_y = 0,
          .anchor_max_x = 1,
          .anchor_max_y = 0,
          .offset_left = left,
          .offset_top = top,
          .offset_right = right,
          .offset_bottom = bottom,
          .pivot_x = 0,
          .pivot_y = 0,
          .anchored = 1,
          .width = -1,
          .height = height};
}

std::wstring FormatShortcutForPlatform(std::wstring shortcut) { return FormatShortcut(shortcut, ShortcutPlatform()); }

// Follows a held press and repaints when the pointer crosses the control's edge, not on each move.
// True means that a press is being tracked, even with the pointer outside.
bool TrackPressMove(Element& control, bool pointer_pressed, bool& pressed_inside, Point point) {
  if (!pointer_pressed) return false;
  const bool inside = control.Bounds().Contains(point);
  if (inside != pressed_inside) {
    pressed_inside = inside;
    control.Invalidate(kDirtyPaint);
  }
  return true;
}

// Clears the inside flag but not the press itself, so moving back in through TrackPressMove shows
// the control pressed again. The false result leaves the event to others.
bool TrackPressLeave(Element& control, bool& pressed_inside) {
  if (pressed_inside) {
    pressed_inside = false;
    control.Invalidate(kDirtyPaint);
  }
  return false;
}

bool CancelPress(Element& control, bool& pointer_pressed, bool& pressed_inside) {
  // Read before the flags are cleared, as it decides on the repaint and tells the caller whether
  // there was a press to cancel.
  const bool any = pointer_pressed || pressed_inside || control.IsPressed();
  pointer_pressed = false;
  pressed_inside = false;
  control.SetPressed(false);
  if (any) control.Invalidate(kDirtyPaint);
  return any;
}

bool LevelPeak::Push(LevelPeak& record, float value, const std::uint64_t (&stamp_source)[2]) {
  // NaN and both infinities count as 0, while a finite 1.7 becomes 1.
  const float v = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  bool rose = false;
  if (v > record.level) {
    record.level = v;
    rose = true;
  }
  // An equal value renews the stamp, so a held peak stays recent, but it does not count as a rise.
  if (v >= record.peak) {
    if (v > record.peak) rose = true;
    record.peak = v;
    record.stamp = stamp_source[1];
  }
  return rose;
}

}  // namespace vx::ui
