// Check box, radio button and segmented control: model, measuring, painting
// and input.
#include "toolkit/controls/choice.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {


// Draws and runs a check box, a radio button and a segmented control on the toolkit's element
// base. The check box and radio button share one base for measuring, label, state bits and input;
// they differ in how they paint the mark and in how the checked flag changes. A press only arms a
// control; the change comes on a release over the same control or segment, while keys act at once.
// State is updated and a repaint requested before the owner's callback runs, so a handler sees the
// new value. In the segmented control, selection by user or accessibility index goes through
// SelectSegment, which notifies, while SetSelectedIndex and SetSegments change the selection
// silently.
Rect InsetUnclamped(const Rect& r, float d) { return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d}; }

// The check mark's colour on the box's fill: the theme text colour that
// reads better (the dark one on a tie) when it reaches 4.5, else black on a
// light fill and white on a dark one.
Color MarkColour(const Color& fill) {
  const Color dark = ThemeColorNumber(theme_number::kTextOnAccent);
  const Color light = ThemeColorNumber(theme_number::kText);
  const float dark_ratio = ContrastRatio(dark, fill);
  const float light_ratio = ContrastRatio(light, fill);
  // Refers to a local colour, which holds because the function returns by value and so copies it
  // out.
  const Color& best = dark_ratio >= light_ratio ? dark : light;
  if (std::max(dark_ratio, light_ratio) >= 4.5f) return best;
  // On the usual contrast formula, black and white contrast equally with a fill of luminance about
  // 0.179, since 0.229 / 0.05 and 1.05 / 0.229 are both near 4.58. Splitting at 0.18 therefore
  // picks a mark that stays above 4.5 on either side.
  return RelativeLuminance(fill) > 0.18f ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

}  // namespace

// ---- Check box and radio button: the parts they share ----

CheckableControl::CheckableControl(std::wstring label) : Label(std::move(label)) { SetFocusable(true); }
CheckableControl::~CheckableControl() = default;

// Calls a copy of the callback, so a handler that assigns a new ChangeCallback does not destroy
// the function object that is still running. Callers must set Checked first, because its current
// value is what gets passed.
void CheckableControl::NotifyChanged() {
  if (!ChangeCallback) return;
  std::function<void(bool)> callback = ChangeCallback;
  callback(Checked);
}

// The width limit of 1000000 makes this the label's natural, unwrapped width. The mark's share is
// taken as kSmallControlSize, while PaintLabel starts the text at kCheckMarkSize + kSpacing3; at
// the measured width the label fits without an ellipsis only while the first metric is at least
// that sum.
Size CheckableControl::OnMeasure(const SizeConstraints& c) {
  const float text = MeasureText(Label, ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 1000000, 0,
                                 TextTranslation::Translate, FontItalic::No)
                         .width;
  const float side = ThemeMetricNumber(theme_number::kSmallControlSize);
  return c.Clamp({side + text, side});
}

// The bits combine, so a disabled, checked box carries both kChromeDisabled and kChromeSelected.
// The caller passes `enabled` in so that the bits agree with the colours it chose from the same
// value.
std::uint16_t CheckableControl::StateBits(bool enabled) const {
  std::uint16_t state = 0;
  if (!enabled) state |= kChromeDisabled;
  if (Checked) state |= kChromeSelected;
  if (IsHovered()) state |= kChromeHot;
  if (PressedInside) state |= kChromePressed;
  return state;
}

// The mark sits at the left edge, centred vertically: with a height of 24 and a mark size of 16 it
// starts 4 below the top. A control lower than the mark gets a negative offset, and the box then
// overhangs equally above and below.
Rect CheckableControl::MarkBox() const {
  const float s = ThemeMetricNumber(theme_number::kCheckMarkSize);
  const Rect& b = Bounds();
  return {b.x, b.y + (b.height - s) / 2, s, s};
}

void CheckableControl::PaintLabel(Renderer& renderer, bool enabled) {
  const Rect& b = Bounds();
  const float start = ThemeMetricNumber(theme_number::kCheckMarkSize) + ThemeMetricNumber(theme_number::kSpacing3);
  // A control narrower than the mark plus its gap would give a negative label width, so the width
  // stops at zero: a start of 24 in a width of 20 gives 0, not -4.
  const Rect label{b.x + start, b.y, std::max(b.width - start, 0.0f), b.height};
  renderer.DrawText(Label, label, ThemeColorNumber(enabled ? theme_number::kText : theme_number::kTextDisabled),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .halign = kTextAlignStart,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
  // The ring goes round the whole control, mark included, and appears only when focus is meant to
  // be visible, not on every focus.
  if (enabled && IsFocusVisible()) {
    CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                                 {.Bounds = InsetUnclamped(b, 0.5f),
                                  .State = kChromeFocused,
                                  .Fill = kNoColour,
                                  .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                  .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
  }
  // Covers the label only, since the mark already has its disabled colours from OnPaint. It comes
  // after the text because it works on what has been drawn there.
  if (!enabled && label.width > 0 && label.height > 0)
    PaintDisabledEffect(renderer, label, false, ThemeColorNumber(theme_number::kWindowBackground));
}

// Space and Enter act on key down without an armed state, and modifiers are not looked at.
// Activation counts as handled even if it changes nothing, as with a radio button that is already
// checked.
bool CheckableControl::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  if (event.virtual_key != kKeySpace && event.virtual_key != kKeyEnter) return false;
  Activate();
  return true;
}

// Two flags describe a press: PointerPressed says that this control took the button and holds
// until release or cancel, PressedInside says whether the pressed look applies. Nothing is toggled
// here, so the user can still back out by releasing elsewhere.
bool CheckableControl::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  Focus();
  PointerPressed = true;
  PressedInside = true;
  SetPressed(true);
  Invalidate(kDirtyPaint);
  return true;
}

bool CheckableControl::OnPointerMove(const PointerEvent& event) {
  return TrackPressMove(*this, PointerPressed, PressedInside, event.position);
}

bool CheckableControl::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1 || !PointerPressed) return false;
  // Saved before the reset below, which has to come before Activate so that a change handler finds
  // the control already released.
  const bool was_inside = PressedInside;
  PointerPressed = false;
  PressedInside = false;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  // The release must be inside too, tested afresh against its own position, because the last move
  // may have been elsewhere. The enabled state is asked again since it can change between press
  // and release.
  if (was_inside && Bounds().Contains(event.position) && IsEffectivelyEnabled()) Activate();
  return true;
}

// Hands over PressedInside but not PointerPressed: leaving drops the pressed look, while the press
// itself goes on until release or cancel.
bool CheckableControl::OnPointerLeave(const PointerEvent&) { return TrackPressLeave(*this, PressedInside); }

bool CheckableControl::OnPointerCancel(const PointerEvent&) { return CancelPress(*this, PointerPressed, PressedInside); }

// ---- Check box ----

CheckBox::CheckBox(std::wstring label) : CheckableControl(std::move(label)) {}
CheckBox::~CheckBox() = default;

// Does nothing on a disabled control, even when called from code. The flag is flipped before the
// notification, so the callback receives the new value.
void CheckBox::Toggle() {
  if (!IsEffectivelyEnabled()) return;
  Checked = !Checked;
  Invalidate(kDirtyPaint);
  NotifyChanged();
}

void CheckBox::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  Color fill;
  Color stroke;
  // The first matching case wins: disabled, checked, pressed, hovered, plain. A checked box under
  // the pointer therefore keeps its accent fill, and hovering shows there only through the
  // kChromeHot bit handed to the painter.
  if (!enabled) {
    fill = ThemeColorNumber(Checked ? theme_number::kScrollBarThumb : theme_number::kControlBackground);
    stroke = ThemeColorNumber(theme_number::kBorderDisabled);
  } else if (Checked) {
    fill = ThemeColorNumber(PressedInside ? theme_number::kAccentPressed : theme_number::kAccent);
    stroke = ThemeColorNumber(theme_number::kAccent);
  } else if (PressedInside) {
    fill = ThemeColorNumber(theme_number::kSelectionBackground);
    stroke = ThemeColorNumber(theme_number::kFocusBorder);
  } else if (IsHovered()) {
    fill = ThemeColorNumber(theme_number::kHoverBackground);
    stroke = ThemeColorNumber(theme_number::kTextMuted);
  } else {
    fill = ThemeColorNumber(theme_number::kFieldBackground);
    stroke = ThemeColorNumber(theme_number::kBorder);
  }
  const std::uint16_t state = StateBits(enabled);
  const Rect box = MarkBox();
  ChromePainter& painter = CurrentChromePainter();
  painter.Paint(renderer, ChromeElement::Field,
                {.Bounds = box,
                 .State = state,
                 .Fill = fill,
                 .Stroke = stroke,
                 .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                 .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
  // The mark is drawn after the field so that it lies on top. Its colour is worked out from the
  // fill actually used, so the pressed accent gets its own contrast check; a disabled box takes a
  // fixed theme colour instead.
  if (Checked) {
    painter.Paint(renderer, ChromeElement::CheckMark,
                  {.Bounds = box,
                   .State = state,
                   .Fill = kNoColour,
                   .Stroke = enabled ? MarkColour(fill) : ThemeColorNumber(theme_number::kControlBackground),
                   .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth)});
  }
  PaintLabel(renderer, enabled);
}

// ---- Radio button ----

RadioButton::RadioButton(std::wstring label) : CheckableControl(std::move(label)) {}
RadioButton::~RadioButton() = default;

// Goes one way only: a button that is already checked stays so and sends no notification. Other
// radio buttons are not touched here, so keeping one choice per group is up to whoever handles the
// change.
void RadioButton::Check() {
  if (Checked) return;
  Checked = true;
  Invalidate(kDirtyPaint);
  NotifyChanged();
}

void RadioButton::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  // Being checked plays no part in this choice, unlike in the check box; it shows only in the dot
  // and in the state bits.
  int fill = theme_number::kFieldBackground;
  int stroke = theme_number::kBorder;
  if (!enabled) {
    fill = theme_number::kControlBackground;
    stroke = theme_number::kBorderDisabled;
  } else if (PressedInside) {
    fill = theme_number::kSelectionBackground;
    stroke = theme_number::kFocusBorder;
  } else if (IsHovered()) {
    fill = theme_number::kHoverBackground;
    stroke = theme_number::kTextMuted;
  }
  const std::uint16_t state = StateBits(enabled);
  const Rect box = MarkBox();
  ChromePainter& painter = CurrentChromePainter();
  // The box is square, so a radius of half its width turns the field into a circle.
  painter.Paint(renderer, ChromeElement::Field,
                {.Bounds = box,
                 .State = state,
                 .Fill = ThemeColorNumber(fill),
                 .Stroke = ThemeColorNumber(stroke),
                 .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                 .Radius = box.width / 2});
  if (Checked) {
    const Color dot = ThemeColorNumber(enabled ? theme_number::kAccent : theme_number::kScrollBarThumb);
    painter.Paint(renderer, ChromeElement::RadioDot,
                  {.Bounds = box,
                   .State = state,
                   .Fill = dot,
                   .Stroke = dot,
                   .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth)});
  }
  PaintLabel(renderer, enabled);
}

// ---- Segmented control ----

SegmentedControl::SegmentedControl(std::vector<std::wstring> segments) : Segments(std::move(segments)) {
  SetFocusable(true);
  // -1 stands for no selection; a control with segments starts on the first one.
  Selected = Segments.empty() ? -1 : 0;
  Invalidate(kDirtyMeasure);
}
SegmentedControl::~SegmentedControl() = default;

// An equal list returns early and so keeps hover and selection as they are. Otherwise the
// selection is carried over by position, not by label, and SelectionCallback is not called even if
// the index changes.
void SegmentedControl::SetSegments(std::vector<std::wstring> segments) {
  if (segments == Segments) return;
  Segments = std::move(segments);
  // Clamped to the new list, so it must follow the assignment above. Index 3 with two new segments
  // becomes 1, and -1 becomes 0, so a non-empty list always leaves something selected here.
  Selected = Segments.empty() ? -1 : std::clamp(Selected, 0, Count() - 1);
  Hovered = -1;
  PressedHover = -1;
  SetPressed(false);
  Invalidate(kDirtyMeasure);
}

// For the owner's own changes: it never calls SelectionCallback. A negative index clears the
// selection, and one past the end means the last segment, so 9 with three segments selects 2.
void SegmentedControl::SetSelectedIndex(int index) {
  const int next = (Segments.empty() || index < 0) ? -1 : std::min(index, Count() - 1);
  if (next == Selected) return;
  Selected = next;
  Invalidate(kDirtyPaint);
}

// The result says whether the index exists, not whether anything changed: picking the selected
// segment again returns true without a callback. The key handler passes this result on as
// "handled".
bool SegmentedControl::SelectSegment(int index) {
  if (index < 0 || index >= Count()) return false;
  const int previous = Selected;
  if (index == previous) return true;
  Selected = index;
  Invalidate(kDirtyPaint);
  if (SelectionCallback) {
    // Copied for the same reason as in NotifyChanged: the handler may replace the member while it
    // runs.
    std::function<void(int)> callback = SelectionCallback;
    callback(index);
  }
  return true;
}

int SegmentedControl::SegmentAt(Point point) const {
  const Rect& r = Bounds();
  if (Segments.empty() || !r.Contains(point)) return -1;
  const float w = r.width / static_cast<float>(Count());
  // Written as a negation so that a NaN width is refused along with zero, before the division
  // below.
  if (!(w > 0)) return -1;
  // With 300 units for three segments, an offset of 250 gives 2.5 and so segment 2. The minimum
  // catches points so near the right edge that rounding makes the quotient reach the count.
  return std::min(static_cast<int>(std::trunc((point.x - r.x) / w)), Count() - 1);
}

Rect SegmentedControl::SegmentBounds(int index) const {
  if (index < 0 || index >= Count()) return {};
  const Rect& r = Bounds();
  const float w = r.width / static_cast<float>(Count());
  const float left = r.x + static_cast<float>(index) * w;
  // The last segment ends exactly at the control's edge rather than at a rounded product. The
  // other edges use the same formula as the next segment's left edge, so neighbours meet: a width
  // of 100 in three parts gives edges near 0, 33.3, 66.7 and 100.
  const float right = index == Count() - 1 ? r.x + r.width : r.x + static_cast<float>(index + 1) * w;
  return {left, r.y, std::max(right - left, 0.0f), r.height};
}

// Segments are equally wide, so the widest label sets the size of all. Labels of 40, 60 and 50
// with a kSpacing4 of 16 need 3 * (60 + 32) = 276. Measuring is in bold because OnPaint draws
// every label in bold.
float SegmentedControl::NaturalWidth(const std::vector<std::wstring>& labels) const {
  if (labels.empty()) return 0;
  const float size = ResolveFontSize(*this, ThemeMetricNumber(theme_number::kFontSize));
  float widest = 0;
  for (const std::wstring& label : labels)
    widest = std::max(widest, MeasureText(label, size, FontBold::Yes, 1000000, 0, TextTranslation::Translate,
                                          FontItalic::No)
                                  .width);
  return static_cast<float>(labels.size()) * (widest + 2 * ThemeMetricNumber(theme_number::kSpacing4));
}

void SegmentedControl::ClearPressed() {
  Pressed = -1;
  SetPressed(false);
}

void SegmentedControl::PaintSegmentHighlight(Renderer& renderer, int index, std::uint16_t state, const Color& fill) {
  // Pressed and selected segments look like buttons; hovered ones are flat cards. The selected
  // segment of a disabled control is passed kChromeDisabled alone, so it becomes a card as well.
  const bool down = (state & (kChromePressed | kChromeSelected)) != 0;
  CurrentChromePainter().Paint(
      renderer, down ? ChromeElement::Button : ChromeElement::Card,
      {.Bounds = InsetUnclamped(SegmentBounds(index), ThemeMetricNumber(theme_number::kBorderWidth)),
       .State = state,
       .Fill = fill,
       .Stroke = kNoColour,
       .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
}

std::wstring SegmentedControl::ItemName(int index) const {
  return index >= 0 && index < Count() ? Segments[static_cast<std::size_t>(index)] : std::wstring();
}
// The range test matters with nothing selected: Selected is then -1, and an index of -1 would
// otherwise compare equal.
bool SegmentedControl::IsItemSelected(int index) const { return index >= 0 && index < Count() && index == Selected; }
void SegmentedControl::SelectItem(int index) {
  if (index >= 0 && index < Count()) SelectSegment(index);
}
Rect SegmentedControl::ItemBounds(int index) const { return SegmentBounds(index); }

std::uint32_t SegmentedControl::AccessibleItemCount() { return static_cast<std::uint32_t>(Segments.size()); }
std::wstring SegmentedControl::AccessibleItemName(std::uint32_t index) {
  // The unsigned index is checked against the size before the cast; a huge one could otherwise
  // turn into a negative int.
  return index < Segments.size() ? ItemName(static_cast<int>(index)) : std::wstring();
}
bool SegmentedControl::IsAccessibleItemSelectable(std::uint32_t index) { return index < Segments.size(); }
Rect SegmentedControl::AccessibleItemBounds(std::uint32_t index) {
  return index < Segments.size() ? ItemBounds(static_cast<int>(index)) : Rect{};
}
// Goes the same way as a click, so SelectionCallback fires on a change. True means that the index
// was valid, even if that segment was selected already.
bool SegmentedControl::SelectAccessibleItem(std::uint32_t index) {
  if (index >= Segments.size()) return false;
  SelectItem(static_cast<int>(index));
  return true;
}
bool SegmentedControl::IsAccessibleItemSelected(std::uint32_t index) {
  return index < Segments.size() && IsItemSelected(static_cast<int>(index));
}

Size SegmentedControl::OnMeasure(const SizeConstraints& c) {
  const Size fixed = ExplicitSize();
  // Each axis is decided on its own: a positive explicit size wins, and zero or less falls back to
  // the natural width or the theme's control height.
  return c.Clamp({fixed.width > 0 ? fixed.width : NaturalWidth(Segments),
                  fixed.height > 0 ? fixed.height : ThemeMetricNumber(theme_number::kControlHeight)});
}

// Uses the labels' natural width even when a smaller explicit width is set, so a layout that
// honours the minimum does not squeeze the labels.
Size SegmentedControl::MinimumSize() {
  Size minimum = Element::MinimumSize();
  minimum.width = std::max(minimum.width, NaturalWidth(Segments));
  return minimum;
}

void SegmentedControl::OnPaintBackground(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  CurrentChromePainter().Paint(
      renderer, ChromeElement::Card,
      {.Bounds = Bounds(),
       .State = enabled ? std::uint16_t{0} : kChromeDisabled,
       .Fill = ThemeColorNumber(enabled ? theme_number::kSurface : theme_number::kControlBackground),
       .Stroke = ThemeColorNumber(enabled ? theme_number::kBorder : theme_number::kBorderDisabled),
       .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
       .Radius = ThemeMetricNumber(theme_number::kRadiusMedium),
       .Elevation = 1});
}

void SegmentedControl::OnPaint(Renderer& renderer) {
  if (Segments.empty()) return;
  ChromePainter& painter = CurrentChromePainter();
  const bool enabled = IsEffectivelyEnabled();
  const Rect& b = Bounds();
  const float t = ThemeMetricNumber(theme_number::kBorderWidth);
  const float m = ThemeMetricNumber(theme_number::kSpacing1);
  const int n = Count();
  // Starts at 1 because lines belong only between segments: n segments get n - 1 lines. Each is a
  // rectangle of zero width on the shared edge, shortened by the margin at top and bottom.
  for (int i = 1; i < n; ++i) {
    painter.Paint(
        renderer, ChromeElement::Separator,
        {.Bounds = {b.x + static_cast<float>(i) * b.width / static_cast<float>(n), b.y + m, 0, b.height - 2 * m},
         .Direction = 2,
         .Fill = kNoColour,
         .Stroke = ThemeColorNumber(theme_number::kSeparator),
         .StrokeWidth = t});
  }
  // Skipped for the selected and the pressed segment, which get their own highlight below.
  if (enabled && Hovered >= 0 && Hovered < n && Hovered != Selected && Hovered != PressedHover)
    PaintSegmentHighlight(renderer, Hovered, kChromeHot, ThemeColorNumber(theme_number::kHoverBackground));
  if (Selected >= 0 && Selected < n) {
    if (enabled)
      PaintSegmentHighlight(renderer, Selected, kChromeSelected, ThemeColorNumber(theme_number::kSelectionBackground));
    else
      PaintSegmentHighlight(renderer, Selected, kChromeDisabled, ThemeColorNumber(theme_number::kControlBackground));
  }
  // Painted after the selection, so pressing the selected segment shows the pressed look on top.
  if (enabled && PressedHover >= 0 && PressedHover < n)
    PaintSegmentHighlight(renderer, PressedHover, kChromePressed, ThemeColorNumber(theme_number::kSelectionBackground));

  const float size = ResolveFontSize(*this, ThemeMetricNumber(theme_number::kFontSize));
  const float side = ThemeMetricNumber(theme_number::kSpacing2);
  for (int i = 0; i < n; ++i) {
    const Color colour =
        ThemeColorNumber(!enabled ? theme_number::kTextDisabled
                                  : (i == Selected ? theme_number::kTextOnSelection : theme_number::kText));
    const Rect seg = SegmentBounds(i);
    // Both sizes stop at zero, since a narrow segment can be smaller than its margins.
    const Rect label{seg.x + side, seg.y + t, std::max(seg.width - 2 * side, 0.0f), std::max(seg.height - 2 * t, 0.0f)};
    const std::wstring& text = Segments[static_cast<std::size_t>(i)];
    // An owner's SegmentContent replaces the text drawing completely; it gets the inset rectangle
    // and the resolved colour and font size, so it can match the built-in look.
    if (SegmentContent)
      SegmentContent(renderer, i, label, text, colour, size);
    else
      renderer.DrawText(text, label, colour,
                        {.size = size,
                         .bold = FontBold::Yes,
                         .halign = kTextAlignCentre,
                         .valign = kTextAlignCentre,
                         .ellipsis = true});
  }
  // Comes last so that no highlight or label covers the ring.
  if (enabled && IsFocusVisible()) {
    painter.Paint(renderer, ChromeElement::FocusRing,
                  {.Bounds = InsetUnclamped(b, t),
                   .State = kChromeFocused,
                   .Fill = kNoColour,
                   .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                   .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                   .Radius = ThemeMetricNumber(theme_number::kRadiusMedium)});
  }
}

bool SegmentedControl::OnKeyDown(const KeyEvent& event) {
  // Any modifier leaves the key unhandled. The empty test also protects the remainder by n further
  // down.
  if (!IsEffectivelyEnabled() || Segments.empty() || event.modifiers != 0) return false;
  const int n = Count();
  // With nothing selected, keys count from segment 0: of three segments, Right then selects 1,
  // Left wraps to 2, and Space or Enter selects 0.
  const int c = Selected < 0 ? 0 : Selected;
  switch (event.virtual_key) {
    case kKeyLeft:
    case kKeyUp: return SelectSegment(c == 0 ? n - 1 : c - 1);
    case kKeyRight:
    // Wraps round: from the last of three, (2 + 1) % 3 gives 0. The Left case tests for 0 instead,
    // since a remainder of -1 would be negative.
    case kKeyDown: return SelectSegment((c + 1) % n);
    case kKeyHome: return SelectSegment(0);
    case kKeyEnd: return SelectSegment(n - 1);
    case kKeySpace:
    case kKeyEnter: return SelectSegment(c);
    default: return false;
  }
}

bool SegmentedControl::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled()) return false;
  const int i = SegmentAt(event.position);
  if (i < 0) return false;
  Focus();
  // Pressed remembers where the press began, while PressedHover and Hovered go on following the
  // pointer.
  Pressed = PressedHover = Hovered = i;
  SetPressed(true);
  Invalidate(kDirtyPaint);
  return true;
}

bool SegmentedControl::OnPointerMove(const PointerEvent& event) {
  const int under = SegmentAt(event.position);
  // The pressed look holds only over the segment where the press began. After a press on 1, moving
  // to 2 gives Hovered 2 and PressedHover -1, and moving back to 1 restores it. The Count() test
  // covers a list that became shorter during the press.
  const int pressed_hover = (Pressed >= 0 && Pressed < Count() && under == Pressed) ? Pressed : -1;
  // Repaints only when one of the two changes, not on every move within a segment.
  if (under != Hovered || pressed_hover != PressedHover) {
    Hovered = under;
    PressedHover = pressed_hover;
    Invalidate(kDirtyPaint);
  }
  return Pressed >= 0;
}

bool SegmentedControl::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1) return false;
  if (Pressed < 0) return true;
  // Kept in a local because the fields are reset before SelectSegment, whose callback should find
  // the press finished.
  const int pressed = Pressed;
  Pressed = PressedHover = -1;
  SetPressed(false);
  Hovered = SegmentAt(event.position);
  Invalidate(kDirtyPaint);
  // Selects only if the release is over the segment that was pressed; off the control Hovered is
  // -1, which cannot equal a valid pressed index.
  if (Hovered == pressed) SelectSegment(pressed);
  return true;
}

bool SegmentedControl::OnPointerLeave(const PointerEvent&) {
  if (Hovered < 0 && PressedHover < 0) return false;
  // Pressed stays set, so coming back to the same segment with the button still down arms it
  // again.
  Hovered = PressedHover = -1;
  Invalidate(kDirtyPaint);
  return Pressed >= 0;
}

// Ends the press without selecting; Hovered is left for the next move or leave to update.
bool SegmentedControl::OnPointerCancel(const PointerEvent&) {
  if (Pressed < 0) return false;
  Pressed = PressedHover = -1;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  return true;
}

// The hand appears only where a click would select something: over a segment of an enabled
// control.
std::uint32_t SegmentedControl::CursorAt(Point point, std::uint32_t) {
  return IsEffectivelyEnabled() && SegmentAt(point) >= 0 ? kCursorHand : kCursorArrow;
}

}  // namespace vx::ui
