// The numeric field's value rules, in-place editing, reset, geometry,
// painting and input; the drag arithmetic; typed number entry.
#include "toolkit/controls/numeric_field.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/controls/value_field_support.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

constexpr std::int32_t kResetCommand = 1;
constexpr std::uint32_t kCursorResizeWestEast = 4;
// These bits are the field's own form, kept in wheel_modifiers_ between events; they need not
// match kModShift and kModCtrl.
constexpr std::uint32_t kWheelShift = 1;
constexpr std::uint32_t kWheelCtrl = 2;
constexpr std::int32_t kMaxDecimals = 17;

// The text between leading and trailing white space, narrowed to ASCII;
// nothing when another character remains (no number has one).
std::optional<std::string> TrimmedAscii(std::wstring_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) ++begin;
  while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    // Tested before the narrowing cast, which keeps only the low byte: U+0131 would otherwise turn
    // into 0x31, the digit "1".
    if (text[i] >= 0x80) return std::nullopt;
    out.push_back(static_cast<char>(text[i]));
  }
  return out;
}

// from_chars takes no "+"; one plain "+" before the number is dropped.
std::string_view WithoutPlus(std::string_view s) {
  // "+-5" and a lone "+" keep their plus, so from_chars refuses them; dropping it from "+-5" would
  // let that text pass as -5.
  if (s.size() > 1 && s[0] == '+' && s[1] != '+' && s[1] != '-') s.remove_prefix(1);
  return s;
}

// The modifier bits of a wheel event as the fields store them.
std::uint32_t WheelModifierSet(std::uint32_t modifiers) {
  // Other modifiers are left out, so pressing Alt in the middle of a turn does not count as a
  // modifier change in OnPointerWheel.
  return ((modifiers & kModShift) ? kWheelShift : 0) | ((modifiers & kModCtrl) ? kWheelCtrl : 0);
}

// Written as negated comparisons so that a NaN width or height counts as empty too.
bool IsEmptyRect(const Rect& r) { return !(r.width > 0) || !(r.height > 0); }

}  // namespace

std::optional<double> ParseRealText(std::wstring_view text) {
  // The C library's conversion: leading white space, an optional sign,
  // decimal or hexadecimal digits with an exponent; then only white space
  // may follow. Out of range (overflow or underflow) is no number.
  const std::wstring copy(text);
  // wcstod needs a terminating null, which a view does not promise, hence the copy. The end is
  // kept apart because a null inside the text stops wcstod early; stop then differs from end and
  // the text is refused.
  const wchar_t* const begin = copy.c_str();
  const wchar_t* const end = begin + copy.size();
  wchar_t* stop = nullptr;
  // wcstod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // make a good number look out of range.
  errno = 0;
  const double value = std::wcstod(begin, &stop);
  const int error = errno;
  if (stop == begin) return std::nullopt;
  while (stop < end && std::iswspace(static_cast<wint_t>(*stop))) ++stop;
  // The isfinite test refuses "inf" and "nan", which wcstod reads without any error.
  if (stop != end || error == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseIntegerText(std::wstring_view text) {
  const std::optional<std::string> ascii = TrimmedAscii(text);
  if (!ascii || ascii->empty()) return std::nullopt;
  const std::string_view s = WithoutPlus(*ascii);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  // The end test refuses "12x", where from_chars succeeds on the "12" alone; a number too big for
  // 64 bits comes back as an error instead.
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

double DragModifierFactor(std::uint32_t modifiers) {
  if (modifiers & kModShift) return 10.0;
  if (modifiers & kModCtrl) return 0.1;
  return 1.0;
}

// ---- ValueDrag ----

void ValueDrag::Begin(Point press, double value) {
  active = true;
  dragging = false;
  press_x = press.x;
  press_y = press.y;
  // Each move is worked out from this value and not from the previous result, so clamping does not
  // build up: going back to the press position gives the value at press again.
  value_at_press = value;
}

std::optional<double> ValueDrag::LinearValue(Point p, std::uint32_t modifiers, double sensitivity, double a,
                                             double b) {
  if (!active) return std::nullopt;
  if (!dragging) {
    if (!IsBeyondDragThreshold({press_x, press_y}, p, 3.0f * UiScale())) return std::nullopt;
    // This stays set until Clear or the next Begin, so a pointer that comes back inside the
    // threshold still gives a value. It is also why these methods are not const.
    dragging = true;
  }
  // With 5 at press, a sensitivity of 0.5 and 12 units to the right, the result is 5 + 6 = 11;
  // with Shift it is 5 + 60 = 65. The factor applies to the whole distance, so pressing a modifier
  // during the drag makes the value jump.
  const double v = static_cast<double>(p.x - press_x) * std::max(sensitivity, 0.0) * DragModifierFactor(modifiers) +
                   value_at_press;
  // The bounds may come in either order; std::clamp itself requires the lower one first.
  return std::clamp(v, std::min(a, b), std::max(a, b));
}

std::optional<double> ValueDrag::SnappedValue(Point p, std::uint32_t modifiers, double sensitivity, double a,
                                              double b, std::optional<double> snap) {
  const std::optional<double> r = LinearValue(p, modifiers, sensitivity, a, b);
  if (!r || !snap || (modifiers & kModAlt)) return r;
  // A snap value outside the span is passed over, since returning it would break the clamping done
  // by LinearValue.
  if (*snap < std::min(a, b) || *snap > std::max(a, b)) return r;
  // The reach is a pointer distance turned into a value. At scale 1 with a sensitivity of 0.5 it
  // is 2, so a snap value of 10 catches 8 to 12; Shift widens that to 20 either way, which is
  // still the same four units of travel.
  const double reach = 4.0 * UiScale() * std::max(sensitivity, 0.0) * DragModifierFactor(modifiers);
  return std::abs(*r - *snap) <= reach ? *snap : *r;
}

std::optional<double> ValueDrag::LogarithmicValue(Point p, std::uint32_t modifiers, double sensitivity, double a,
                                                  double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  // Multiplying can never reach or cross zero, so such ranges and start values use the linear
  // rule, which makes the same active and threshold tests itself.
  if (lo <= 0 || value_at_press <= 0 || sensitivity <= 0) return LinearValue(p, modifiers, sensitivity, lo, hi);
  if (!active) return std::nullopt;
  if (!dragging) {
    if (!IsBeyondDragThreshold({press_x, press_y}, p, 3.0f * UiScale())) return std::nullopt;
    dragging = true;
  }
  // With 10 at press and a sensitivity of 0.01, 100 units to the right give 10 x e, about 27.2,
  // and 100 to the left give 10 / e, about 3.7.
  const double v =
      std::exp(static_cast<double>(p.x - press_x) * sensitivity * DragModifierFactor(modifiers)) * value_at_press;
  return std::clamp(v, lo, hi);
}

// ---- NumericField: construction ----

NumericField::NumericField() {
  SetFocusable(true);
  SetBackgroundSelector(ThemeColorNumberField(theme_number::kFieldBackground));
  SetCornerRadiusSelector(ThemeMetricNumberField(theme_number::kRadiusSmall));
  SetPadding({6, 2, 6, 2});
  editor_ = std::make_shared<TextBox>();
  editor_->SetClearButton(false);
  editor_->Invalidate(kDirtyPaint);
  // The editor's visibility is the editing state: IsEditing asks for nothing else, so whatever
  // shows or hides the editor also starts or ends editing.
  editor_->SetVisible(false);
  // The three callbacks hold a bare this, so they must be detached before the field goes; the
  // destructor does that first.
  editor_->onSubmit = [this] { CommitTextEdit(true, true); };
  editor_->onEscape = [this] {
    if (IsEditing()) CloseEditor(true);
    InvokeCallback(EditCancelledCallback);
    return true;
  };
  editor_->onFocusLost = [this] {
    // A focus loss that arrives once the editor is already hidden has no edit left to end.
    if (!IsEditing()) return;
    // The text is tested first because CommitTextEdit with apply would keep the editor open on a
    // bad number and call the invalid-text callback. Here a bad text is dropped and the editor
    // closes. Focus is not pulled back from where it went.
    CommitTextEdit(commit_on_focus_loss_ && ParseText().has_value(), false);
  };
  AddChild(editor_);
}

NumericField::~NumericField() {
  // Editor() hands out shared ownership, so the text box can outlive the field.
  DetachEditorCallbacks(*editor_);
  EditCancelledCallback = nullptr;
  InvalidTextCallback = nullptr;
  ValueCommittedCallback = nullptr;
  ValueChangedCallback = nullptr;
}

// ---- Value rules ----

double NumericField::Clamped(double value) const { return std::max(std::min(value, maximum_), minimum_); }

// Neither clamps nor calls back: each caller passes a clamped value that is not NaN and decides
// itself whether to notify.
void NumericField::Store(double value) {
  if (value == value_) return;
  value_ = value;
  Invalidate(kDirtyPaint);
}

void NumericField::NotifyChanged() { InvokeCallback(ValueChangedCallback, value_); }

void NumericField::NotifyCommitted() { InvokeCallback(ValueCommittedCallback, value_); }

void NumericField::SetValue(double value, bool notify) {
  // NaN is ignored; an infinity clamps to the range like any other value.
  if (std::isnan(value)) return;
  const double clamped = Clamped(value);
  // Compared after clamping: with a maximum of 100 already reached, setting 150 neither repaints
  // nor notifies.
  if (clamped == value_) return;
  Store(clamped);
  if (notify) NotifyChanged();
}

// Goes round ApplyInteractiveValue, so the value is clamped but not snapped. Infinities are
// refused here, although SetValue would clamp them.
void NumericField::SetValueFromAutomation(double value) {
  if (!std::isfinite(value)) return;
  SetValue(value, true);
  NotifyCommitted();
}

double NumericField::SnapToIncrement(double value) const {
  const double s = snap_increment_;
  if (!(s > 0) || !std::isfinite(value)) return value;
  // Only whole increments that fit count. With a range of 0 to 10 and an increment of 3, k_max is
  // 3, so both 10 and 11 give 9. The grid starts at the minimum, not at zero: from 1 with an
  // increment of 2 it runs 1, 3, 5.
  const double k_max = std::floor((maximum_ - minimum_) / s);
  double k = std::round((value - minimum_) / s);
  if (k > k_max)
    k = k_max;
  else if (k < 0)
    k = 0;
  return k * s + minimum_;
}

void NumericField::ApplyInteractiveValue(double value, bool commit) {
  const double old = value_;
  const double snapped = SnapToIncrement(value);
  if (!std::isnan(snapped)) Store(Clamped(snapped));
  // Compared after snapping and clamping, so a step up at the maximum reports no change, yet still
  // commits when asked to.
  if (value_ != old) NotifyChanged();
  // The value is read again here, so if the changed callback has set another one, that one is
  // reported as committed.
  if (commit) NotifyCommitted();
}

std::optional<double> NumericField::ParseText() const { return ParseRealText(editor_->CommittedText()); }

std::wstring NumericField::FormatValue() const {
  // Fixed notation of a double can run past 300 characters; the buffer
  // grows until the text fits.
  std::string text(32, '\0');
  for (;;) {
    // to_chars ignores the locale, so the decimal point is "." as ParseRealText expects when this
    // text is put into the editor.
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value_, std::chars_format::fixed, decimals_);
    if (error == std::errc{}) {
      text.resize(static_cast<std::size_t>(end - text.data()));
      break;
    }
    // The largest double has 309 digits before the point; with a sign, the point and 17 decimals
    // that makes 328 characters, so four doublings, to 512, are enough.
    text.resize(text.size() * 2);
  }
  return std::wstring(text.begin(), text.end());
}

std::wstring NumericField::AccessibleValueText() const {
  std::wstring text = FormatValue();
  std::size_t first = 0;
  while (first < unit_.size() && std::iswspace(static_cast<wint_t>(unit_[first]))) ++first;
  // A unit stored as " kg" gives "5.00 kg" here but two spaces in DisplayText; a unit of white
  // space alone adds nothing.
  if (first < unit_.size()) text += L" " + unit_.substr(first);
  return text;
}

std::wstring NumericField::DisplayText() const {
  std::wstring text = FormatValue();
  if (!unit_.empty()) text += L" " + unit_;
  return text;
}

// ---- Setters ----

void NumericField::SetRange(double minimum, double maximum) {
  // An infinite end leaves that side open; a NaN end would leave the value
  // unclamped and is refused.
  if (std::isnan(minimum) || std::isnan(maximum)) return;
  // The default and the detent are left as they are: a reset clamps the default when it is used,
  // and SnappedValue passes over a detent outside the range.
  minimum_ = minimum;
  // SetRange(10, 5) gives the single value 10, so the minimum never exceeds the maximum.
  maximum_ = std::max(minimum, maximum);
  Store(Clamped(value_));
}

// The step is also the drag sensitivity, the change in value per unit of pointer travel, so zero
// would stop drags as well as keys and steppers.
void NumericField::SetStep(double step) { step_ = (step > 0 && std::isfinite(step)) ? step : 1.0; }

bool NumericField::SetSnapIncrement(double increment) {
  const bool finite = std::isfinite(increment);
  // Zero or a negative number switches snapping off and gives true; NaN or an infinity switches it
  // off too but gives false.
  snap_increment_ = (finite && increment > 0) ? increment : 0.0;
  return finite;
}

void NumericField::SetDefaultValue(double value) {
  if (!std::isfinite(value)) return;
  default_value_ = value;
  has_default_ = true;
}

void NumericField::SetSnapValue(double value) {
  if (!std::isfinite(value)) return;
  detent_ = value;
}

void NumericField::SetDecimals(std::int32_t decimals) {
  const std::int32_t d = std::clamp(decimals, 0, kMaxDecimals);
  if (d == decimals_) return;
  decimals_ = d;
  // The decimals change the width of the text, which MinimumSize measures, so a repaint alone
  // would not do.
  Invalidate(kDirtyAll);
}

void NumericField::SetSuffix(std::wstring unit) {
  if (unit == unit_) return;
  unit_ = std::move(unit);
  Invalidate(kDirtyAll);
}

void NumericField::SetLabel(std::wstring label) {
  if (label == label_) return;
  label_ = std::move(label);
  Invalidate(kDirtyAll);
}

void NumericField::SetLabelWidth(float width) {
  const float w = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
  if (w == label_width_) return;
  label_width_ = w;
  Invalidate(kDirtyAll);
}

void NumericField::SetSteppersShown(bool shown) {
  if (shown == steppers_shown_) return;
  steppers_shown_ = shown;
  // The button under the pointer may have gone or just appeared; the next pointer move finds the
  // hovered part afresh.
  hovered_part_ = 0;
  Invalidate(kDirtyAll);
}

// ---- In-place editing and reset ----

bool NumericField::IsEditing() const { return editor_->IsVisible(); }

void NumericField::CloseEditor(bool refocus) { CloseFieldEditor(*this, *editor_, refocus); }

void NumericField::BeginTextEdit() {
  // The first click of a double click may already have opened the editor. Opening it again would
  // replace the text typed so far.
  if (!IsEffectivelyEnabled() || IsEditing()) return;
  // The editor stands for the field while it is open: a reader names it so.
  editor_->SetAccessibleName(AccessibleName(), IsAccessibleNameLiteral());
  // Opened last, so the name is in place by the time the editor takes the focus.
  OpenFieldEditor(*this, *editor_, FormatValue());
}

bool NumericField::CommitTextEdit(bool apply, bool refocus) {
  if (!IsEditing()) return false;
  if (apply) {
    const std::optional<double> parsed = ParseText();
    if (!parsed) {
      editor_->SelectAll();
      InvokeCallback(InvalidTextCallback);
      return false;
    }
    ApplyInteractiveValue(*parsed, true);
    // A typed number outside the range was taken as its nearest end: say
    // so, since the field shows another number than the one typed.
    if (*parsed > maximum_ || *parsed < minimum_)
      Announce(AccessibleValueText() + L", " +
               Translate(*parsed > maximum_ ? L"the highest allowed" : L"the lowest allowed"));
  }
  CloseEditor(refocus);
  return true;
}

bool NumericField::ResetToDefault() {
  if (!has_default_ || !IsEffectivelyEnabled()) return false;
  // Closed without applying, so the typed text is dropped and does not compete with the default.
  if (IsEditing()) CloseEditor(true);
  // The default is snapped and clamped like typed input: with a minimum of 0 and an increment of
  // 5, a default of 7 resets to 5.
  ApplyInteractiveValue(default_value_, true);
  return true;
}

bool NumericField::OnContextMenu(Point point) {
  if (!IsEffectivelyEnabled() || !has_default_) return false;
  std::wstring text = L"Reset";
  if (!label_.empty()) text += L" " + label_;
  // The menu may answer after the owner dropped the field.
  std::weak_ptr<Element> weak = weak_from_this();
  return ShowContextMenu(point, {{kResetCommand, std::move(text)}}, [weak](int id) {
    if (id != kResetCommand) return;
    // The field may have been disabled while the menu was open; ResetToDefault tests that again.
    if (auto self = weak.lock()) static_cast<NumericField*>(self.get())->ResetToDefault();
  });
}

// ---- Geometry ----

float NumericField::LabelPartWidth() const {
  if (label_.empty()) return 0;
  if (label_width_ > 0) return label_width_ * UiScale();
  // Only a measured label gets the gap of 10 DIPs; a width from SetLabelWidth is taken as the
  // whole column.
  return MeasureText(label_, ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 1e6f, 0,
                     TextTranslation::Translate, FontItalic::No)
             .width +
         10 * UiScale();
}

float NumericField::StepperPartWidth() const {
  if (!steppers_shown_) return 0;
  // The second term is the largest arrow PaintSteppers draws, with one small space on either side
  // of it.
  return std::max(0.75f * ThemeMetricNumber(theme_number::kSmallControlSize),
                  2 * ThemeMetricNumber(theme_number::kSpacing1) + ThemeMetricNumber(theme_number::kSpacing6));
}

Rect NumericField::LabelRect() const {
  if (label_.empty()) return {};
  const Rect c = ContentBounds();
  // The label takes at most 60 percent of the content: in a width of 100, a label of 80 is cut to
  // 60 and 40 stay for the rest.
  return {c.x, c.y, std::min(0.6f * c.width, LabelPartWidth()), c.height};
}

Rect NumericField::StepperColumnRect() const {
  if (!steppers_shown_) return {};
  const Rect& b = Bounds();
  const float w = std::min(b.width, StepperPartWidth());
  if (!(w > 0) || !(b.height > 0)) return {};
  return {b.x + b.width - w, b.y, w, b.height};
}

Rect NumericField::StepperButtonRect(std::int32_t direction) const {
  const Rect c = StepperColumnRect();
  if (direction == 0 || IsEmptyRect(c)) return {};
  // The lower button takes the odd unit, so a height of 25 splits into 12 and 13 with no gap.
  // StepperAt repeats this split and must change with it.
  const float h = std::floor(c.height * 0.5f);
  if (direction > 0) return {c.x, c.y, c.width, h};
  return {c.x, c.y + h, c.width, c.height - h};
}

std::int32_t NumericField::StepperAt(Point p) const {
  const Rect c = StepperColumnRect();
  // The left and upper edges belong to the column and the right and lower ones do not, so a point
  // on the line between the buttons hits just the lower one.
  if (IsEmptyRect(c) || p.x < c.x || p.x >= c.x + c.width) return 0;
  const float h = std::floor(c.height * 0.5f);
  if (p.y >= c.y && p.y < c.y + h) return 1;
  if (p.y >= c.y + h && p.y < c.y + c.height) return -1;
  return 0;
}

// Asking may itself turn an armed press into a drag, as LinearValue does. Neither the detent nor
// the snap increment is applied.
std::optional<double> NumericField::DragValueAt(Point point, std::uint32_t modifiers) {
  return drag_.LinearValue(point, modifiers, step_, minimum_, maximum_);
}

void NumericField::OnArrange(const Rect& r) {
  Element::OnArrange(r);
  const float label = LabelRect().width;
  const float steppers = StepperColumnRect().width;
  // In a narrow field the label and the steppers can take more than the whole width; the editor
  // then gets zero, not a negative width.
  editor_->Arrange({r.x + label, r.y, std::max(r.width - label - steppers, 0.0f), r.height});
}

// ---- Measuring and painting ----

Size NumericField::MinimumSize() {
  const float value = MeasureText(DisplayText(), ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 1e6f, 0,
                                  TextTranslation::Translate, FontItalic::No)
                          .width +
                      4 * UiScale();
  const Insets padding = ResolvedPadding();
  const float width =
      value + LabelPartWidth() + StepperPartWidth() + 2 * ResolvedBorderThickness() + padding.left + padding.right;
  const Size stored = Element::MinimumSize();
  return {std::max(stored.width, width), std::max(stored.height, ThemeMetricNumber(theme_number::kRowHeight))};
}

Size NumericField::OnMeasure(const SizeConstraints& c) {
  const float preferred = UiScale() * (label_.empty() ? 72.0f : 148.0f);
  // The limit is applied last, so a tight parent can make the field narrower than its own minimum.
  return {std::min(std::max(preferred, MinimumSize().width), c.max_width),
          std::min(ThemeMetricNumber(theme_number::kRowHeight), c.max_height)};
}

void NumericField::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  const bool hovered = IsHovered();
  // A press on the body alone does not count as active; the frame changes once the threshold is
  // passed, or while a pressed stepper has the pointer on it.
  PaintValueFieldFrame(renderer, *this, drag_.dragging || (pressed_part_ != 0 && pressed_part_under_pointer_));

  const Rect label = LabelRect();
  if (!label_.empty()) {
    const int colour =
        !enabled ? theme_number::kTextDisabled : (hovered ? theme_number::kText : theme_number::kTextSecondary);
    renderer.DrawText(label_, label, ThemeColorNumber(colour),
                      {.size = ThemeMetricNumber(theme_number::kFontSize),
                       .halign = kTextAlignStart,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
  }
  const Rect steppers = StepperColumnRect();
  // The text box lies over this area during editing, so the formatted value must not be drawn
  // beneath it.
  if (!IsEditing()) {
    const Rect c = ContentBounds();
    const Rect value{c.x + label.width, c.y, std::max(c.width - label.width - steppers.width, 0.0f), c.height};
    renderer.DrawText(DisplayText(), value,
                      ThemeColorNumber(enabled ? theme_number::kText : theme_number::kTextDisabled),
                      {.size = ThemeMetricNumber(theme_number::kFontSize),
                       .halign = kTextAlignEnd,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
  }
  if (steppers.width > 0) PaintSteppers(renderer, enabled);
}

void NumericField::PaintSteppers(Renderer& renderer, bool enabled) {
  ChromePainter& painter = CurrentChromePainter();
  for (const std::int32_t part : {1, -1}) {
    const Rect b = StepperButtonRect(part);
    const bool pressed_here = pressed_part_ == part && pressed_part_under_pointer_;
    const bool hovered_here = hovered_part_ == part;
    std::uint16_t state = 0;
    if (hovered_here) state |= kChromeHot;
    if (pressed_here) state |= kChromePressed;
    const float unit = UiScale();
    const Rect face{b.x + unit, b.y + unit, b.width - 2 * unit, b.height - 2 * unit};
    // A disabled field draws no button faces, only the arrows in the disabled colour.
    if (enabled && face.width > 0 && face.height > 0) {
      painter.Paint(
          renderer, pressed_here ? ChromeElement::Button : ChromeElement::Card,
          {.Bounds = face,
           .State = state,
           .Fill = ThemeColorNumber(pressed_here
                                        ? theme_number::kSelectionBackground
                                        : (hovered_here ? theme_number::kHoverBackground : theme_number::kSurface)),
           .Stroke = ThemeColorNumber(hovered_here || pressed_here ? theme_number::kTextMuted : theme_number::kBorder),
           .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
           .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
    }
    // The arrow keeps at least 2 units free on each side; a button 4 units high or less gets none.
    const float a = std::min(std::min(b.width, b.height) - 4, ThemeMetricNumber(theme_number::kSpacing6));
    if (!(a > 0)) continue;
    if (!enabled) state |= kChromeDisabled;
    const int stroke = !enabled ? theme_number::kTextDisabled
                                : (hovered_here || pressed_here ? theme_number::kText : theme_number::kTextSecondary);
    painter.Paint(renderer, part > 0 ? ChromeElement::ArrowUp : ChromeElement::ArrowDown,
                  {.Bounds = {b.x + (b.width - a) / 2, b.y + (b.height - a) / 2, a, a},
                   .State = state,
                   .Fill = kNoColour,
                   .Stroke = ThemeColorNumber(stroke),
                   .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth)});
  }
}

// ---- Input ----

void NumericField::ResetWheel() {
  // Clears what is left of a partial turn, so it cannot add to a later one.
  wheel_remainder_ = 0;
  wheel_modifiers_ = 0;
}

bool NumericField::OnPointerDown(const PointerEvent& event) {
  // This comes before the editing test, so the reset also works with the editor open;
  // ResetToDefault closes it.
  if (event.button == 3) {
    if (!IsEffectivelyEnabled() || !has_default_) return false;
    Focus();
    ResetToDefault();
    return true;
  }
  if (event.button != 1 || !IsEffectivelyEnabled() || IsEditing()) return false;
  Focus();
  const std::int32_t part = StepperAt(event.position);
  // Everything outside the steppers, the label included, arms the drag. The value does not move
  // yet, and a release without a drag opens the editor.
  if (part == 0) {
    drag_.Begin(event.position, value_);
    SetPressed(true);
    return true;
  }
  // The step is made on release, so sliding off the button first calls it off.
  pressed_part_ = part;
  hovered_part_ = part;
  pressed_part_under_pointer_ = true;
  SetPressed(true);
  Invalidate(kDirtyPaint);
  return true;
}

bool NumericField::OnPointerMove(const PointerEvent& event) {
  // A pressed stepper keeps the pointer to itself until release: no drag starts and the other
  // button does not light up.
  if (pressed_part_ != 0) {
    const bool on = StepperAt(event.position) == pressed_part_;
    if (on != pressed_part_under_pointer_) {
      pressed_part_under_pointer_ = on;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (!drag_.active) {
    const std::int32_t part = StepperAt(event.position);
    if (part != hovered_part_) {
      hovered_part_ = part;
      Invalidate(kDirtyPaint);
    }
    return false;
  }
  // SnappedValue may start the drag during this call, and the frame must then repaint even if the
  // value stays the same.
  const bool was_dragging = drag_.dragging;
  const std::optional<double> v =
      drag_.SnappedValue(event.position, event.modifiers, step_, minimum_, maximum_, detent_);
  if (drag_.dragging != was_dragging) Invalidate(kDirtyPaint);
  // Each move reports a change without a commit; the commit comes once, in OnPointerUp.
  if (v) ApplyInteractiveValue(*v, false);
  return true;
}

bool NumericField::OnPointerUp(const PointerEvent& event) {
  if (pressed_part_ != 0) {
    const std::int32_t part = pressed_part_;
    const bool activate = pressed_part_under_pointer_ && StepperAt(event.position) == part && IsEffectivelyEnabled();
    // The press is cleared before the step is applied, so an owner's callback does not find the
    // button still held.
    pressed_part_ = 0;
    pressed_part_under_pointer_ = false;
    hovered_part_ = StepperAt(event.position);
    SetPressed(false);
    // The part is 1 or -1 and gives the direction: from 5 with a step of 0.5, the lower button
    // with Shift gives 5 - 5 = 0.
    if (activate) ApplyInteractiveValue(value_ + part * step_ * DragModifierFactor(event.modifiers), true);
    Invalidate(kDirtyPaint);
    return true;
  }
  if (!drag_.active) return false;
  // Read before Clear wipes it, since it tells a click from a drag below.
  const bool dragged = drag_.dragging;
  drag_.Clear();
  SetPressed(false);
  Invalidate(kDirtyPaint);
  if (!dragged)
    BeginTextEdit();
  else
    NotifyCommitted();
  return true;
}

bool NumericField::OnPointerCancel(const PointerEvent&) {
  if (pressed_part_ != 0) {
    pressed_part_ = 0;
    pressed_part_under_pointer_ = false;
    SetPressed(false);
    Invalidate(kDirtyPaint);
    return true;
  }
  if (!drag_.active) return false;
  const double before = value_;
  // Saved before Clear sets it to zero. A cancelled stepper press needs no such restoring, because
  // nothing was stepped yet.
  const double at_press = drag_.value_at_press;
  drag_.Clear();
  SetPressed(false);
  Invalidate(kDirtyPaint);
  // Clamped again because the range may have changed during the drag, but not snapped, so a value
  // off the grid comes back as it was.
  if (!std::isnan(at_press)) Store(Clamped(at_press));
  if (value_ != before) NotifyChanged();
  return true;
}

bool NumericField::OnPointerLeave(const PointerEvent&) {
  // The pressed part itself is kept, so coming back onto the same button makes it active again in
  // OnPointerMove.
  if (hovered_part_ != 0 || pressed_part_under_pointer_) {
    hovered_part_ = 0;
    pressed_part_under_pointer_ = false;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool NumericField::OnPointerDoubleClick(const PointerEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  // On a stepper the double click is taken but opens nothing, so quick clicking there does not
  // start an edit.
  if (StepperAt(event.position) == 0) BeginTextEdit();
  return true;
}

bool NumericField::OnPointerWheel(const PointerEvent& event) {
  // Without the focus test, scrolling a page with the pointer over the field would change its
  // value.
  if (!IsEffectivelyEnabled() || IsEditing() || !HasFocus() || !Bounds().Contains(event.position)) {
    ResetWheel();
    return false;
  }
  if ((event.precise && event.precise_delta == 0) || (!event.precise && event.wheel_notches == 0)) {
    ResetWheel();
    return false;
  }
  const std::uint32_t modifiers = WheelModifierSet(event.modifiers);
  // A remainder gathered at one step size must not be spent at another.
  if (event.precise && modifiers != wheel_modifiers_) wheel_remainder_ = 0;
  wheel_modifiers_ = modifiers;
  double step = step_;
  if (modifiers & kWheelShift) step *= 10;
  // With both keys held the two cancel out to the plain step, unlike DragModifierFactor, where
  // Shift wins.
  if (modifiers & kWheelCtrl) step /= 10;
  const int n = WheelSteps(event, wheel_remainder_);
  // Several notches are applied as one change with one commit: n = -2 with a step of 0.5 and Ctrl
  // takes 0.1 off. When n is 0 the event is still taken.
  if (n != 0) ApplyInteractiveValue(value_ + n * step, true);
  return true;
}

bool NumericField::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  // Escape during a drag brings back the value at press through the same path as a cancelled
  // pointer.
  if (drag_.active && event.virtual_key == kKeyEscape) {
    PointerEvent cancel;
    cancel.button = 1;
    return OnPointerCancel(cancel);
  }
  if (IsEditing()) {
    // Other keys are refused while editing, so the arrows do not step the value behind the typed
    // text.
    if (event.virtual_key != kKeyEscape) return false;
    CloseEditor(true);
    return true;
  }
  // The modifiers act on the arrows only; the page keys always move ten steps. With a step of
  // 0.25, Up with Ctrl adds 0.025 and Page Up adds 2.5.
  const double factor = DragModifierFactor(event.modifiers);
  switch (event.virtual_key) {
    case kKeyEnter: BeginTextEdit(); return true;
    case kKeyUp: ApplyInteractiveValue(value_ + step_ * factor, true); return true;
    case kKeyDown: ApplyInteractiveValue(value_ - step_ * factor, true); return true;
    case kKeyPageUp: ApplyInteractiveValue(value_ + 10 * step_, true); return true;
    case kKeyPageDown: ApplyInteractiveValue(value_ - 10 * step_, true); return true;
    default: return false;
  }
}

void NumericField::OnLostFocus() {
  Element::OnLostFocus();
  // The wheel needs the focus, so a part turn left from before must not count once the focus
  // returns.
  ResetWheel();
}

std::uint32_t NumericField::CursorAt(Point point, std::uint32_t) {
  if (!IsEffectivelyEnabled()) return kCursorArrow;
  // Tested before the editing state, because the steppers stay visible beside the open editor.
  if (StepperAt(point) != 0) return kCursorHand;
  if (IsEditing()) return kCursorIBeam;
  return kCursorResizeWestEast;
}

}  // namespace vx::ui
