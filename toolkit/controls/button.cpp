// Button construction, activation, the hover highlight's motion, measuring,
// painting and input.
#include "toolkit/controls/button.h"

#include <algorithm>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

// Runs a push button on top of Element. Pointer and key handlers keep the press flags and call
// Activate, which flips the toggle state and then runs the click callback. A hover change starts
// an animation that Tick advances, and OnPaintBackground blends the fill by its value.
// OnPaintBackground and OnPaint both take the pressed look from LooksPressed, so the fill and text
// colours stay in step. Measuring and painting share the font size, icon side and gap, so the
// measured width has room for what is drawn.
Button::Button(std::wstring label) : Label(std::move(label)) {
  SetFocusable(true);
  SetPaddingSelectors(&Theme::Spacing4, nullptr, &Theme::Spacing2, &Theme::Spacing1);
  SetCornerRadiusSelector(&Theme::RadiusMedium);
}

Button::~Button() = default;

bool Button::BlocksWindowDrag(Point) { return true; }

// Repaints even on the step that reports the end of the motion, so the final highlight value
// reaches the screen.
bool Button::Tick(double seconds) {
  const bool moving = Hover.Step(seconds);
  Invalidate(kDirtyPaint);
  return moving;
}

void Button::Activate() {
  // Checked here as well as in the handlers, because owners can call Activate directly.
  if (!IsEffectivelyEnabled()) return;
  if (ToggleMode) Toggled = !Toggled;
  if (ClickCallback) {
    // A copy: the callback may replace itself or release the button's owner.
    std::function<void()> callback = ClickCallback;
    callback();
  }
}

void Button::SetText(std::wstring text) {
  Label = std::move(text);
  Invalidate(kDirtyMeasure);
}

namespace {

// Shared by OnMeasure and OnPaint; two different sizes would make the label overflow or be cut
// short.
float ButtonFontSize(const Element& e) { return ResolveFontSize(e, ThemeMetricNumber(theme_number::kFontSize)); }

float IconGap() { return ThemeMetricNumber(theme_number::kSpacing2) + ThemeMetricNumber(theme_number::kSpacing1); }

// Measures in bold because OnPaint draws the label in bold.
float BoldLabelWidth(std::wstring_view label, float size) {
  return MeasureText(label, size, FontBold::Yes, 1000000, 0, TextTranslation::Translate, FontItalic::No).width;
}

// The element's own border colour: a theme colour, or an explicit one given
// with a width.
bool HasOwnBorder(const Element& e) {
  const ElementStyle& style = e.Style();
  // A selector is enough on its own. An explicit colour also needs a width and an alpha above
  // 0.001, so a colour set without a width leaves the theme's stroke in place.
  if (style.border_selector) return true;
  const bool has_width = style.border_thickness_selector || style.border_thickness > 0;
  return has_width && style.border.a > 0.001f;
}

}  // namespace

Size Button::OnMeasure(const SizeConstraints& c) {
  const float size = ButtonFontSize(*this);
  const Insets p = ResolvedPadding();
  // The extra spacing is slack beyond the label and padding. The icon's side, added below, must
  // stay the same metric as in OnPaint.
  float width = BoldLabelWidth(Label, size) + p.left + p.right + ThemeMetricNumber(theme_number::kSpacing3);
  if (Icon) {
    width += ThemeMetricNumber(theme_number::kSpacing6);
    if (!Label.empty()) width += IconGap();
  }
  Size result{width, ThemeMetricNumber(theme_number::kControlHeight)};
  const Size fixed = ExplicitSize();
  // Each axis is replaced separately: an explicit size of 120 by 0 gives a width of 120 and keeps
  // the theme's control height. The constraints are applied last and so win over both.
  if (fixed.width > 0) result.width = fixed.width;
  if (fixed.height > 0) result.height = fixed.height;
  return c.Clamp(result);
}

void Button::OnPaintBackground(Renderer& renderer) {
  ChromePainter& painter = CurrentChromePainter();
  const bool fills = painter.UsesStateColours();
  const bool enabled = IsEffectivelyEnabled();
  const bool pressed = LooksPressed();
  const Color accent = ThemeColorNumber(Destructive ? theme_number::kError : theme_number::kAccent);
  // A destructive button derives its hover and pressed shades by mixing the error colour with the
  // text and background colours, while the accent has theme colours of its own for both.
  const Color hover_accent = Destructive ? MixColor(accent, ThemeColorNumber(theme_number::kText), 0.18f)
                                         : ThemeColorNumber(theme_number::kAccentHover);
  const Color pressed_accent = Destructive ? MixColor(accent, ThemeColorNumber(theme_number::kWindowBackground), 0.25f)
                                           : ThemeColorNumber(theme_number::kAccentPressed);

  Color fill;
  // The order sets the priority: a disabled button that is toggled on gets the disabled fill, not
  // the pressed one.
  if (!enabled) {
    fill = ThemeColorNumber(theme_number::kControlBackground);
  } else if (pressed && fills) {
    fill = Primary ? pressed_accent : ThemeColorNumber(theme_number::kSelectionBackground);
  } else if (pressed) {
    fill = painter.InvertsPressedControls() ? accent : ThemeColorNumber(theme_number::kWindowBackground);
  } else {
    // Uses the animated value while it moves and the plain hover state once it rests, so the fill
    // is right even when no animation ran. At 0.5 the fill is halfway between the two colours.
    const float h = Hover.animating ? Hover.current : (IsHovered() ? 1.0f : 0.0f);
    if (Primary && fills)
      fill = MixColor(accent, hover_accent, h);
    else
      fill = MixColor(ThemeColorNumber(fills ? theme_number::kSurface : theme_number::kWindowBackground),
                      ThemeColorNumber(theme_number::kHoverBackground), h);
  }

  const bool own_border = HasOwnBorder(*this);
  Color stroke;
  if (!enabled)
    stroke = ThemeColorNumber(theme_number::kBorderDisabled);
  else if (own_border)
    stroke = ResolvedBorderColor();
  else if (Primary && fills)
    stroke = {0, 0, 0, 0};
  else
    stroke = ThemeColorNumber(theme_number::kBorder);
  float stroke_width = ThemeMetricNumber(theme_number::kBorderWidth);
  // A transparent stroke also gets zero width, so the painter is not asked for an invisible
  // border. An own border replaces the theme's width only if its resolved thickness is above zero.
  if (stroke.a <= 0.001f)
    stroke_width = 0;
  else if (own_border && ResolvedBorderThickness() > 0)
    stroke_width = ResolvedBorderThickness();

  std::uint16_t state = 0;
  if (!enabled) state |= kChromeDisabled;
  if (IsHovered()) state |= kChromeHot;
  // Reports the pointer press alone; a button that is toggled on is reported as selected instead,
  // though both share the pressed look.
  if (PressedInside) state |= kChromePressed;
  if (ToggleMode && Toggled) state |= kChromeSelected;
  if (Primary) state |= kChromeDefault;
  const float radius = ResolvedCornerRadius();
  painter.Paint(renderer, pressed ? ChromeElement::Button : ChromeElement::Card,
                {.Bounds = Bounds(),
                 .State = state,
                 .Fill = fill,
                 .Stroke = stroke,
                 .StrokeWidth = stroke_width,
                 .Radius = radius,
                 .Elevation = static_cast<std::uint8_t>(enabled && !pressed ? 1 : 0)});
  // The ring is inset by one unit on each side: bounds of 100 by 32 give a ring of 98 by 30.
  if (enabled && (IsFocusVisible() || FocusRingForced)) {
    const Rect& b = Bounds();
    painter.Paint(renderer, ChromeElement::FocusRing,
                  {.Bounds = {b.x + 1, b.y + 1, b.width - 2, b.height - 2},
                   .State = kChromeFocused,
                   .Fill = {0, 0, 0, 0},
                   .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                   .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                   .Radius = radius});
  }
}

void Button::OnPaint(Renderer& renderer) {
  ChromePainter& painter = CurrentChromePainter();
  const bool fills = painter.UsesStateColours();
  const bool enabled = IsEffectivelyEnabled();
  const bool pressed = LooksPressed();
  Color text = ThemeColorNumber(theme_number::kText);
  // Follows the fill picked in OnPaintBackground. A painter that inverts pressed controls fills
  // them with the accent, so the text must switch to the on-accent colour there.
  if (!enabled)
    text = ThemeColorNumber(theme_number::kTextDisabled);
  else if (!fills && painter.InvertsPressedControls() && pressed)
    text = ThemeColorNumber(theme_number::kTextOnAccent);
  else if (fills && Primary)
    text = ThemeColorNumber(pressed ? theme_number::kText : theme_number::kTextOnAccent);
  else if (fills && pressed)
    text = ThemeColorNumber(theme_number::kTextOnSelection);

  const float size = ButtonFontSize(*this);
  const float icon = ThemeMetricNumber(theme_number::kSpacing6);
  // Uses PressedInside rather than LooksPressed, so a button that merely stays toggled on does not
  // keep its content shifted.
  const Point offset = PressedInside ? painter.PressedContentOffset() : Point{0, 0};
  const Rect& b = Bounds();
  // An icon without a label is centred in the full bounds, so uneven padding cannot push it off
  // centre.
  if (Icon && Label.empty()) {
    renderer.DrawIcon(Icon, {b.x + (b.width - icon) / 2 + offset.x, b.y + (b.height - icon) / 2 + offset.y, icon, icon},
                      text);
    return;
  }
  Rect content = ContentBounds();
  const float needed = BoldLabelWidth(Label, size) + (Icon ? icon + IconGap() : 0);
  if (needed > content.width) {
    // Give up padding, down to the small spacing, so more of the label fits.
    const float m = std::max((b.width - needed) / 2, ThemeMetricNumber(theme_number::kSpacing2));
    // Only ever widens the content. With bounds 100 wide, content 68, 90 needed and a small
    // spacing of 4, m is 5, less than the present 16 a side, so the content becomes 90 wide.
    if ((b.width - content.width) / 2 > m) {
      content.x = b.x + m;
      content.width = std::max(b.width - 2 * m, 0.0f);
    }
  }
  content.x += offset.x;
  content.y += offset.y;
  if (Icon) {
    renderer.DrawIcon(Icon, {content.x, content.y + (content.height - icon) / 2, icon, icon}, text);
    // The label is centred in what remains to the right of the icon, not in the whole button.
    const float used = icon + IconGap();
    content.x += used;
    content.width = std::max(content.width - used, 0.0f);
  }
  renderer.DrawText(
      Label, content, text,
      {.size = size, .bold = FontBold::Yes, .halign = kTextAlignCentre, .valign = kTextAlignCentre, .ellipsis = true});
  PaintDisabledEffect(renderer, content, enabled, ThemeColorNumber(theme_number::kControlBackground));
}

void Button::OnHoverChanged() {
  // The duration is read from the theme and set before the animation starts, so a changed theme
  // value applies from the next hover change.
  Hover.SetDuration(ThemeMetricNumber(theme_number::kMotionFastMs));
  Hover.AnimateTo(IsHovered() ? 1.0f : 0.0f);
  if (Hover.animating) Register();
}

bool Button::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  if (event.virtual_key != kKeyEnter && event.virtual_key != kKeySpace) return false;
  Activate();
  return true;
}

bool Button::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  PointerPressed = true;
  PressedInside = true;
  SetPressed(true);
  Invalidate(kDirtyPaint);
  return true;
}

bool Button::OnPointerMove(const PointerEvent& event) {
  return TrackPressMove(*this, PointerPressed, PressedInside, event.position);
}

bool Button::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1) return false;
  const bool was_pressed = PointerPressed;
  // The press state is cleared before Activate, and no member is touched after it, because the
  // callback may release the button.
  PointerPressed = false;
  PressedInside = false;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  // Needs a press that began here and a release inside the bounds, so dragging off the button
  // before letting go cancels the click.
  if (was_pressed && Bounds().Contains(event.position) && IsEffectivelyEnabled()) Activate();
  return true;
}

// PointerPressed is not handed over, so leaving does not end the press: coming back and releasing
// inside still activates.
bool Button::OnPointerLeave(const PointerEvent&) { return TrackPressLeave(*this, PressedInside); }

bool Button::OnPointerCancel(const PointerEvent&) { return CancelPress(*this, PointerPressed, PressedInside); }

// The base constructor has already chosen the medium radius, so the small one must be set here,
// after it.
IconButton::IconButton(std::wstring label, float size) : Button(std::move(label)), SquareSize(size) {
  SetCornerRadiusSelector(&Theme::RadiusSmall);
}

IconButton::~IconButton() = default;

Size IconButton::OnMeasure(const SizeConstraints& c) {
  // Label, icon and padding play no part. A size of 24 at a UI scale of 1.5 gives 36, while
  // explicit sizes below are used as they are.
  const float side = SquareSize * UiScale();
  Size result{side, side};
  const Size fixed = ExplicitSize();
  if (fixed.width > 0) result.width = fixed.width;
  if (fixed.height > 0) result.height = fixed.height;
  return c.Clamp(result);
}

}  // namespace vx::ui
