// The status bar's setters, accessible name, width rules, arrangement,
// painting, clicks, cursor and tooltips.
#include "toolkit/controls/status_bar.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/chrome_style_fills.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Runs a one-line bar: a message at the left, an optional small button and a progress status after
// it, then right-hand text, an action button and a badge at the far end. The setters store changed
// values and ask for a repaint or a new arrangement. OnArrange fixes the inner rectangle and
// places the buttons; OnPaint derives the text columns, the status area and the truncation flags
// from it. CursorAt, OnPointerUp and HelpText read those results, so they answer for the bar as
// last laid out and painted.
constexpr wchar_t kIdle[] = L"Idle";

// Two crossing strokes.
constexpr const char* kCloseGlyph =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/></svg>";

// The two converters turn one flag into the form that measuring and drawing each take. A text must
// get the same flag in both, or its width would be that of a different string.
TextTranslation TranslationOf(bool literal) { return literal ? TextTranslation::Literal : TextTranslation::Translate; }
Renderer::Literal RendererLiteral(bool literal) { return literal ? Renderer::Literal::Yes : Renderer::Literal::No; }

// Gives 0 for an empty text without measuring; PaintStatus relies on that to drop the gap beside
// an absent right text. Weight and literal flag must match those used to draw the text.
float SmallTextWidth(const std::wstring& text, FontBold bold, bool literal) {
  if (text.empty()) return 0;
  return MeasureText(text, ThemeMetricNumber(theme_number::kFontSizeSmall), bold, 1e6f, 0, TranslationOf(literal),
                     FontItalic::No)
      .width;
}

// Theme colour of a busy state's tone: 0 the text colour, 2 the warning
// colour, any other the accent.
int ToneColour(std::uint32_t tone) {
  return tone == 0 ? theme_number::kTextMuted : (tone == 2 ? theme_number::kWarning : theme_number::kAccent);
}

}  // namespace

// Creates both buttons hidden; SetSyncAction and SetRightAction show them later, so the members
// exist from the start and a hidden button takes no room in the layout.
StatusBar::StatusBar() {
  SetBackgroundSelector(ThemeColorNumberField(theme_number::kSurface));
  SetPadding({0, 0, 0, 0});

  sync_icon_ = kCloseGlyph;
  sync_button_ = std::make_shared<IconButton>(L"", 22);
  sync_button_->SetName(L"StatusBarSyncAction");
  if (sync_button_->Icon != sync_icon_) {
    sync_button_->Icon = sync_icon_;
    sync_button_->Invalidate(kDirtyPaint);
  }
  sync_button_->SetVisible(false);
  // The callback is looked up at click time, so the owner may set or replace onSyncAction after
  // construction. The lambda holds a plain pointer to the bar, which the destructor has to cut.
  sync_button_->ClickCallback = [this] {
    if (onSyncAction) onSyncAction();
  };
  AddChild(sync_button_);

  right_button_ = std::make_shared<Button>(L"");
  right_button_->SetName(L"StatusBarRightAction");
  right_button_->SetVisible(false);
  right_button_->ClickCallback = [this] {
    if (onRightAction) onRightAction();
  };
  AddChild(right_button_);
}

StatusBar::~StatusBar() {
  // The buttons may outlive the bar when someone else holds them.
  if (right_button_) right_button_->ClickCallback = nullptr;
  // Both lambdas capture this, so a click on a surviving button would otherwise call into a
  // destroyed bar.
  if (sync_button_) sync_button_->ClickCallback = nullptr;
  right_button_.reset();
  right_label_.clear();
  sync_button_.reset();
  onStatusClick = nullptr;
  onSyncAction = nullptr;
  onRightAction = nullptr;
}

void StatusBar::SetMessage(std::wstring text, bool literal) {
  // The label and detail must be empty too: after a labelled message "Pos: " and "12", message_
  // already holds "Pos: 12", and the same plain text must still switch the drawing back to one
  // piece.
  if (text == message_ && literal == message_literal_ && label_.empty() && detail_.empty()) return;
  message_ = std::move(text);
  message_literal_ = literal;
  label_.clear();
  detail_.clear();
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void StatusBar::SetLabeledMessage(std::wstring label, std::wstring detail) {
  if (label == label_ && detail == detail_) return;
  label_ = std::move(label);
  detail_ = std::move(detail);
  // The joined text serves the truncation test and the tooltip, while label_ and detail_ are drawn
  // apart. A non-empty detail_ is what selects the labelled form in painting.
  message_ = label_ + detail_;
  message_literal_ = false;
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void StatusBar::SetRightText(std::wstring text, bool literal) {
  // The flag is compared as well, because the same text can read differently once it is
  // translated.
  if (text == right_text_ && literal == right_text_literal_) return;
  right_text_ = std::move(text);
  right_text_literal_ = literal;
  UpdateAccessibleName();
  Invalidate(kDirtyPaint);
}

void StatusBar::SetBadge(std::wstring text, std::uint32_t tone, float minimum_width) {
  // Written as a negation so that NaN is caught along with negative widths. A NaN kept here would
  // never equal itself, and each later call would count as a change.
  if (!(minimum_width >= 0)) minimum_width = 0;
  if (text == badge_text_ && tone == badge_tone_ && minimum_width == badge_minimum_width_) return;
  // Taken before the move, while text and badge_text_ still hold the new and the old badge.
  const bool presence_changed = text.empty() != badge_text_.empty();
  const bool width_changed = minimum_width != badge_minimum_width_;
  badge_text_ = std::move(text);
  badge_tone_ = tone;
  badge_minimum_width_ = minimum_width;
  UpdateAccessibleName();
  // The action button stands to the left of the badge, so a badge that appears, vanishes or
  // changes its minimum width needs a new arrangement.
  Invalidate(presence_changed || width_changed ? kDirtyArrange | kDirtyPaint : kDirtyPaint);
}

void StatusBar::SetBadgeHelpText(std::wstring text) {
  // No repaint is needed, as HelpText reads the field when asked.
  if (text != badge_help_text_) badge_help_text_ = std::move(text);
}

void StatusBar::SetStatus(float fraction, bool busy, std::wstring text, std::uint32_t tone) {
  // NaN counts as complete. Clamping alone would let it through, and the comparison below would
  // then never find the status unchanged.
  fraction = std::isnan(fraction) ? 1.0f : std::clamp(fraction, 0.0f, 1.0f);
  if (fraction == progress_ && busy == busy_ && text == status_text_ && tone == status_tone_) return;
  progress_ = fraction;
  busy_ = busy;
  status_text_ = std::move(text);
  status_tone_ = tone;
  Invalidate(kDirtyPaint);
}

void StatusBar::SetRightAction(std::wstring label, std::wstring help_text) {
  if (!right_button_) {
    right_label_ = std::move(label);
    return;
  }
  // The qualified call reads the help text through the base class. What it returns is only a view,
  // so it is compared before SetHelpText replaces the text.
  std::wstring_view current_help = right_button_->Element::HelpText(Point{});
  if (label == right_label_ && help_text == current_help) return;
  right_label_ = std::move(label);
  right_button_->SetText(right_label_);
  right_button_->SetHelpText(std::move(help_text));
  right_button_->SetAccessibleName(right_label_, false);
  // An empty label is the way to take the button away.
  right_button_->SetVisible(!right_label_.empty());
  // A visible button can raise the bar's height in OnMeasure, so measuring has to run again, not
  // just arranging and painting.
  Invalidate(kDirtyAll);
}

void StatusBar::SetSyncAction(std::wstring label, bool visible, std::wstring help_text, const char* icon) {
  if (!sync_button_) return;
  // Replaced before the comparison, so repeated calls without an icon count as unchanged.
  if (!icon) icon = kCloseGlyph;
  if (label == sync_label_ && help_text == sync_help_ && icon == sync_icon_ && sync_button_->IsVisible() == visible)
    return;
  sync_label_ = std::move(label);
  sync_help_ = std::move(help_text);
  if (icon != sync_icon_) {
    sync_icon_ = icon;
    sync_button_->Icon = icon;
    sync_button_->Invalidate(kDirtyPaint);
  }
  // The label stands in for missing help. sync_help_ keeps the text as given, so repeating a call
  // with the label "Stop" and empty help still matches and returns early.
  sync_button_->SetHelpText(sync_help_.empty() ? sync_label_ : sync_help_);
  sync_button_->SetAccessibleName(sync_label_, false);
  sync_button_->SetVisible(visible);
  // OnMeasure does not look at this button, so the bar's height cannot change here.
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void StatusBar::UpdateAccessibleName() {
  std::wstring name;
  if (!detail_.empty())
    name = Translate(label_) + detail_;
  else
    name = message_literal_ ? message_ : Translate(message_);
  const auto append = [&name](const std::wstring& piece) {
    if (!name.empty()) name += L", ";
    name += piece;
  };
  if (!badge_text_.empty()) append(Translate(badge_text_));
  if (!right_text_.empty()) append(right_text_literal_ ? right_text_ : Translate(right_text_));
  SetAccessibleName(std::move(name), true);
  // Remembers the language the name was built in, so that OnPaint can tell when it has gone stale.
  name_revision_ = LanguageRevision();
}

float StatusBar::BadgeWidth(float w) const {
  if (badge_text_.empty()) return 0;
  const float s = UiScale();
  const float t = SmallTextWidth(badge_text_, FontBold::Yes, false);
  // The text gets 14 scaled units around it and the minimum width may widen that, but the cap of
  // 34 percent wins. At scale 1 a text of 40 gives 54, a minimum of 60 raises it to 60, and a bar
  // 150 wide holds it to 51.
  return std::min(0.34f * w, std::max(t + 4 * s + 5 * s + 5 * s, badge_minimum_width_ * s));
}

float StatusBar::RightActionWidth() const {
  // The width comes from the last arrangement, while visibility is read live, so a button just
  // hidden stops taking room at once.
  return right_button_ && right_button_->IsVisible() ? right_action_width_ : 0.0f;
}

float StatusBar::RightPartWidth(float w) const {
  const float s = UiScale();
  const float b = BadgeWidth(w);
  const float bg = b > 0 ? 8 * s : 0.0f;
  const float a = RightActionWidth();
  const float ag = a > 0 ? 8 * s : 0.0f;
  // The text column gets up to 32 percent, at most 320 scaled units, and together with the badge
  // and its gap no more than 48 percent; the action button comes on top. At width 1000 and scale
  // 1, a badge of 200 would need 528, is held to 480 and leaves 272 for the text.
  return std::min(std::min(0.32f * w, 320 * s) + ag + a + bg + b, 0.48f * w + a + ag);
}

float StatusBar::MessageWidth(float w) const {
  // Without a status the message takes all that the right part leaves, less a gap; with one it
  // gets a fixed 32 percent. At width 1000 with a badge of 100 and no action, that is 562 against
  // 320.
  if (!HasStatus()) return std::max(w - RightPartWidth(w) - 10 * UiScale(), 0.0f);
  return std::max(0.32f * w, 0.0f);
}

Rect StatusBar::BadgeRect() const {
  const float b = BadgeWidth(inner_rect_.width);
  return {inner_rect_.x + inner_rect_.width - b, inner_rect_.y, b, inner_rect_.height};
}

Size StatusBar::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  float height = 26 * s;
  if (right_button_ && right_button_->IsVisible())
    height = std::max(height, 2 * s + ThemeMetricNumber(theme_number::kSmallControlSize));
  if (AppliesRootInsets()) height += RootInsets().bottom;
  // An unbounded width asks for a fixed 200. In the clamping below the minimum is applied last and
  // wins over a smaller maximum.
  const float width = c.max_width >= 1e8f ? 200.0f : c.max_width;
  return {std::max(std::min(width, c.max_width), c.min_width), std::max(std::min(height, c.max_height), c.min_height)};
}

void StatusBar::OnArrange(const Rect& rect) {
  const float s = UiScale();
  inner_rect_ = {rect.x + 10 * s, rect.y, rect.width - 20 * s, rect.height};
  const Rect& in = inner_rect_;
  // The action button has to come first: its width feeds RightPartWidth and through it
  // MessageWidth, which places the small button further down. In the other order that button would
  // follow the previous width.
  if (right_button_ && right_button_->IsVisible()) {
    const float height = std::min(in.height, ThemeMetricNumber(theme_number::kSmallControlSize));
    const float cap = 0.4f * in.width;
    const Size measured = right_button_->Measure({0, cap, 0, height});
    right_action_width_ = std::min(measured.width, cap);
    const float b = BadgeColumnWidth(in.width);
    // Counts back from the right edge. With the inner rectangle at 10 and 1000 wide, a badge
    // column of 100 and a button of 80, x is 1010 - 100 - 8 - 80 = 822 at scale 1.
    const float x = in.x + in.width - b - (b > 0 ? 8 * s : 0.0f) - right_action_width_;
    right_button_->Arrange({x, in.y + (in.height - height) / 2, right_action_width_, height});
  } else {
    right_action_width_ = 0;
  }
  const bool sync_shown = sync_button_ && sync_button_->IsVisible();
  if (sync_shown) {
    const float side = 22 * s;
    sync_button_->Measure({side, side, side, side});
    sync_button_->Arrange({in.x + MessageWidth(in.width) + 8 * s, in.y + (in.height - side) / 2, side, side});
  }
  if (!HasStatus()) {
    status_rect_ = {};
  } else {
    const float reserve = sync_shown ? 22 * s + 8 * s : 0.0f;
    // A first value until the next paint, which replaces it with the area really drawn.
    status_rect_ = {in.x + reserve, in.y, std::max(0.0f, MessageWidth(in.width) - reserve), in.height};
  }
}

// Needs left_rect_ from the current paint, so OnPaint sets the columns before calling it. The
// status starts after the small button when that is shown, else after the message column.
void StatusBar::PaintStatus(Renderer& renderer, float right_column_end) {
  const float s = UiScale();
  const Rect& in = inner_rect_;
  const float x0 = (sync_button_ && sync_button_->IsVisible())
                       ? sync_button_->Bounds().x + sync_button_->Bounds().width + 10 * s
                       : left_rect_.x + left_rect_.width + 10 * s;
  const float t = SmallTextWidth(right_text_, FontBold::No, right_text_literal_);
  // Reserves only the measured width of the right text, not its whole column, so the status may
  // use the column's free part. With x0 at 340, the column ending at 900 and a text of 90, the
  // limit is 800 at scale 1.
  const float limit = std::max(x0, right_column_end - t - (t > 0 ? 10 * s : 0.0f));
  const float room = std::max(0.0f, limit - x0);
  // The track takes 55 percent of the room up to 160 scaled units: 110 of 200, but 160 of 460. The
  // rest is left to the status text.
  const Rect track{x0, in.y + (in.height - 6 * s) / 2, std::min(0.55f * room, 160 * s), 6 * s};
  renderer.FillRoundedRect(track, 3 * s, ThemeColorNumber(theme_number::kBorderSubtle));
  if (busy_) {
    const Color fill = status_tone_ == 0 ? WithAlpha(ThemeColorNumber(theme_number::kTextMuted), 0.55f)
                                         : ThemeColorNumber(ToneColour(status_tone_));
    // At least 4 percent is filled, so a task that has just begun is visible: 6.4 on a track of
    // 160. The fraction is drawn only while busy.
    renderer.FillRoundedRect({track.x, track.y, std::max(progress_, 0.04f) * track.width, track.height}, 3 * s, fill);
  } else if (status_text_ == kIdle) {
    renderer.FillRoundedRect({track.x, in.y + (in.height - 6 * s) / 2, 4 * s, 6 * s}, 2 * s,
                             WithAlpha(ThemeColorNumber(theme_number::kTextMuted), 0.5f));
  }
  const float message_x = track.x + track.width + 8 * s;
  const Rect message{message_x, in.y, std::max(0.0f, limit - message_x), in.height};
  const bool toned = busy_ && status_tone_ != 0;
  renderer.DrawText(status_text_, message,
                    ThemeColorNumber(toned ? ToneColour(status_tone_) : theme_number::kTextMuted),
                    {.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                     .bold = toned ? FontBold::Yes : FontBold::No,
                     .halign = kTextAlignStart,
                     .valign = kTextAlignCentre,
                     .ellipsis = true,
                     .font = 0});
  // Covers track and text together, so both react to the pointer.
  status_rect_ = {x0, in.y, std::max(0.0f, message.x + message.width - x0), in.height};
}

void StatusBar::OnPaint(Renderer& renderer) {
  // A language change calls no setter, so the accessible name is brought up to date here.
  if (LanguageRevision() != name_revision_) UpdateAccessibleName();
  const float s = UiScale();
  const Rect& b = Bounds();
  CurrentChromePainter().Paint(renderer, ChromeElement::Separator,
                               {.Bounds = {b.x, b.y, b.width, 0},
                                .State = 0,
                                .Direction = 1,
                                .Fill = kNoColour,
                                .Stroke = ThemeColorNumber(theme_number::kSeparator),
                                .StrokeWidth = s});
  const Rect& in = inner_rect_;
  const float w = in.width;
  const float right = in.x + in.width;
  const float r = RightPartWidth(w);
  const float badge = BadgeWidth(w);
  const float badge_gap = badge > 0 ? 8 * s : 0.0f;
  const float action = RightActionWidth();
  const float action_gap = action > 0 ? 8 * s : 0.0f;
  // What remains of the right part once the badge, the action button and their gaps are taken off;
  // its left edge is that of the whole part.
  right_text_rect_ = {right - r, in.y, std::max(0.0f, r - badge - badge_gap - action - action_gap), in.height};
  const Rect badge_rect{right - badge, in.y + 4 * s, badge, std::max(0.0f, in.height - 8 * s)};
  left_rect_ = {in.x, in.y, MessageWidth(w), in.height};

  if (HasStatus())
    PaintStatus(renderer, right_text_rect_.x + right_text_rect_.width);
  else
    status_rect_ = {};

  const bool labelled = !detail_.empty();
  const std::wstring& left_text = message_;
  // Measured in the weight used for drawing. A column without width does not count as truncated,
  // so it offers no tooltip.
  left_truncated_ = !left_text.empty() && left_rect_.width > 0 &&
                    SmallTextWidth(left_text, FontBold::No, message_literal_) > left_rect_.width;
  right_truncated_ = !right_text_.empty() && right_text_rect_.width > 0 &&
                     SmallTextWidth(right_text_, FontBold::No, right_text_literal_) > right_text_rect_.width;

  const Color text_colour = ThemeColorNumber(theme_number::kTextMuted);
  const float size = ThemeMetricNumber(theme_number::kFontSizeSmall);
  if (!labelled) {
    renderer.DrawText(message_, left_rect_, text_colour,
                      {.size = size,
                       .halign = kTextAlignStart,
                       .valign = kTextAlignCentre,
                       .ellipsis = true,
                       .font = 0,
                       .literal = RendererLiteral(message_literal_)});
  } else {
    // The detail starts exactly where the measured label ends. The label's own rectangle is one
    // scaled unit wider, which leaves room for a small difference between measured and drawn
    // width.
    const float l = SmallTextWidth(label_, FontBold::No, false);
    renderer.DrawText(
        label_, {left_rect_.x, left_rect_.y, std::min(left_rect_.width, l + s), left_rect_.height}, text_colour,
        {.size = size, .halign = kTextAlignStart, .valign = kTextAlignCentre, .ellipsis = true, .font = 0});
    DrawNumericText(renderer, detail_,
                    {left_rect_.x + l, left_rect_.y, std::max(0.0f, left_rect_.width - l), left_rect_.height},
                    text_colour, size, FontBold::No, 0, 1, 0, FontItalic::No);
  }
  renderer.DrawText(right_text_, right_text_rect_, text_colour,
                    {.size = size,
                     .halign = kTextAlignEnd,
                     .valign = kTextAlignCentre,
                     .ellipsis = true,
                     .font = 0,
                     .literal = RendererLiteral(right_text_literal_)});
  if (!badge_text_.empty() && badge > 0)
    PaintBadge(renderer, badge_rect, badge_text_,
               ThemeColorNumber(badge_tone_ == 1 ? theme_number::kAccent : theme_number::kTextMuted), FontBold::Yes,
               kTextAlignCentre, size, BadgeSwatch::Yes, Renderer::Literal::No);
}

bool StatusBar::StatusClickable(Point point) const {
  // Shared by the click and the cursor, so the hand shows just where a click would run the
  // callback. The rectangle is empty when no status is shown.
  return onStatusClick && HasStatus() && status_rect_.width > 0 && status_rect_.Contains(point);
}

bool StatusBar::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1 || !StatusClickable(event.position)) return false;
  onStatusClick();
  return true;
}

std::uint32_t StatusBar::CursorAt(Point point, std::uint32_t) { return StatusClickable(point) ? kCursorHand : 0; }

std::wstring_view StatusBar::HelpText(Point point) {
  const Rect& in = inner_rect_;
  const float right = in.x + in.width;
  const Rect badge_column{right - BadgeColumnWidth(in.width), in.y, BadgeColumnWidth(in.width), in.height};
  // The first match wins: badge help, then the status text unless it is the idle word, then a
  // message or right text that did not fit, then the element's own help. The views point into the
  // bar's fields, so they hold only until a setter changes the text.
  if (!badge_text_.empty() && !badge_help_text_.empty() && badge_column.Contains(point)) return badge_help_text_;
  if (!status_text_.empty() && status_text_ != kIdle && status_rect_.Contains(point)) return status_text_;
  if (left_truncated_ && left_rect_.Contains(point)) return message_;
  if (right_truncated_ && right_text_rect_.Contains(point)) return right_text_;
  return Element::HelpText(point);
}

}  // namespace vx::ui
