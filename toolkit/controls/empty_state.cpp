// The empty state's setters, compact and card layouts, measuring, cursor and
// painting.
#include "toolkit/controls/empty_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Theme metric numbers of the two text sizes.
constexpr int kMessageSize = theme_number::kFontSize;
constexpr int kDetailSize = theme_number::kFontSizeSmall;
// The lengths from here down are unscaled; each use multiplies them by UiScale().
constexpr float kMinButtonHeight = 34;
constexpr float kMinButtonWidth = 156;
constexpr float kButtonGap = 12;
constexpr float kCardWidth = 420;
// The title is painted 32 high from kCardTop, so this room leaves 9 between the title and the
// message.
constexpr float kCardTitleRoom = 41;
constexpr float kCardTop = 23;
// The space under the texts of a card without a button. With a button, the card margin lies below
// the button instead.
constexpr float kCardBottom = 20;
constexpr float kMinCardHeight = 190;

// Word-wrapped height of a text at a theme text size; 0 for no text.
float WrappedHeight(const std::wstring& text, int size_metric, float width) {
  if (text.empty()) return 0;
  return MeasureText(text, ThemeMetricNumber(size_metric), FontBold::No, std::max(width, 1.0f), 0,
                     TextTranslation::Translate, FontItalic::No)
      .height;
}

float LineHeight(int size_metric) {
  return TextLineHeight(ThemeMetricNumber(size_metric), FontBold::No, 0, FontItalic::No);
}

// The card's inset on every side.
float CardMargin() { return ThemeMetricNumber(theme_number::kSpacing5) + ThemeMetricNumber(theme_number::kSpacing3); }

}  // namespace

// Cuts a height down to whole lines so that no line is sliced through. With lines of 20, a height
// of 50 gives 40 and one of 15 gives 0. The 0.02 forgives rounding: 39.7 still counts as two lines
// and gives 40. A line height that is zero, negative or not a number leaves the height unchanged.
float SnapToWholeLines(float height, float line_height) {
  if (!(line_height > 0)) return height;
  return std::max(0.0f, std::floor(height / line_height + 0.02f) * line_height);
}

EmptyState::EmptyState(std::wstring message, std::wstring detail)
    : Message(std::move(message)), Detail(std::move(detail)) {
  SetName(L"EmptyState");
  SetClipsChildren(true);
  Invalidate(kDirtyPaint);
  action_ = std::make_shared<Button>(L"");
  action_->SetName(L"EmptyStateAction");
  if (!action_->Primary) {
    action_->Primary = true;
    action_->Invalidate(kDirtyPaint);
  }
  // The button is a child from the start but stays hidden until SetAction gets both a label and a
  // callback, so layout leaves no room for it before that.
  action_->SetVisible(false);
  AddChild(action_);
  UpdateName();
}

EmptyState::~EmptyState() = default;

// The title takes precedence as the accessible name even outside card mode, where it is not
// painted.
void EmptyState::UpdateName() { SetAccessibleName(Title.empty() ? Message : Title, false); }

bool EmptyState::ButtonShown() const { return action_ && action_->IsVisible(); }

// At least 34 scaled, or the button's explicit height when larger, but never above `limit`: an
// explicit 40 with a limit of 30 gives 30. Call it only when ButtonShown() is true, as the button
// is used unchecked.
float EmptyState::ButtonHeight(float limit) const {
  return std::min(std::max(action_->ExplicitSize().height, kMinButtonHeight * UiScale()), limit);
}

void EmptyState::SetTitle(std::wstring title) {
  if (title == Title) return;
  Title = std::move(title);
  UpdateName();
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void EmptyState::SetMessage(std::wstring message, std::wstring detail) {
  if (message == Message && detail == Detail) return;
  Message = std::move(message);
  Detail = std::move(detail);
  UpdateName();
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void EmptyState::SetAction(std::wstring label, std::function<void()> click) {
  if (!action_) return;
  // Decided before the label and the callback are moved away below. A label without a callback is
  // stored, but the button stays hidden.
  const bool shown = !label.empty() && click != nullptr;
  action_->SetAccessibleName(label, false);
  action_->SetText(std::move(label));
  action_->ClickCallback = std::move(click);
  action_->SetVisible(shown);
  Invalidate(kDirtyAll);
}

void EmptyState::ClearAction() {
  if (!action_) return;
  action_->ClickCallback = nullptr;
  action_->SetText(L"");
  action_->SetAccessibleName(L"", false);
  action_->SetVisible(false);
  Invalidate(kDirtyAll);
}

// Lays out the plain form inside the given insets and tells whether everything fitted uncut. The
// rectangles are written even when it did not fit, so OnArrange can try again with smaller insets
// or keep the cut result.
bool EmptyState::ArrangeContent(float inset_x, float inset_y) {
  const Rect& a = Bounds();
  const float s = UiScale();
  const Rect c{a.x + inset_x, a.y + inset_y, a.width - 2 * inset_x, a.height - 2 * inset_y};
  ContentRect = c;
  MessageRect = DetailRect = {};
  if (!(c.width > 0) || !(c.height > 0)) return false;

  float mh = WrappedHeight(Message, kMessageSize, c.width);
  float dh = WrappedHeight(Detail, kDetailSize, c.width);
  const float gap = !Message.empty() && !Detail.empty() ? 6 * s : 0;
  const bool button = ButtonShown();
  const float bh = button ? ButtonHeight(c.height) : 0;
  const float reserve = button ? kButtonGap * s + bh : 0;
  // Captures by reference, so each call sees the current heights: the gap disappears once either
  // text has been cut to nothing.
  const auto text_gap = [&] { return mh > 0 && dh > 0 ? gap : 0; };
  const bool fits = text_gap() + mh + dh + reserve <= c.height + 0.5f;
  if (!fits) {
    // The button's room is set aside first, then the message takes what it needs and the detail
    // gets the rest. At scale 1 with 100 high, a message of 40 (lines of 20), a detail of 30
    // (lines of 15) and a button of 34, the reserve is 46 and 54 remain. The message keeps 40, the
    // gap takes 6, and the last 8 hold no detail line, so the detail is dropped.
    const float avail = std::max(c.height - reserve, 0.0f);
    mh = SnapToWholeLines(std::min(mh, avail), LineHeight(kMessageSize));
    // The gap counts only while the cut message keeps a line; a message cut
    // away leaves all of its room to the detail. An empty detail stays empty
    // however much room is left.
    if (dh > 0) dh = SnapToWholeLines(std::max(avail - mh - text_gap(), 0.0f), LineHeight(kDetailSize));
  }
  const float block = text_gap() + mh + dh;
  const float button_gap = button && block > 0 ? kButtonGap * s : 0;

  float y = c.y;
  // Texts and button are centred as one group when they fit; cut content starts at the top edge to
  // use all the room.
  if (fits) y += std::max((c.height - (button_gap + block + bh)) / 2, 0.0f);
  if (mh > 0) {
    MessageRect = {c.x, y, c.width, mh};
    y += mh;
  }
  if (dh > 0) {
    if (mh > 0) y += gap;
    DetailRect = {c.x, y, c.width, dh};
    y += dh;
  }
  if (button) {
    // The first measure finds the width the button wants; the second, with equal minimum and
    // maximum, settles it at the final size before arranging. A wish of 90 becomes 156 scaled in a
    // wide area, or the full width in a narrower one.
    const Size desired = action_->Measure({0, std::max(c.width, 0.0f), 0, bh});
    const float width =
        desired.width > c.width ? c.width : std::max(desired.width, std::min(kMinButtonWidth * s, c.width));
    if (block > 0) y += kButtonGap * s;
    // With cut texts the button sits on the bottom edge, in the room reserved for it, whatever
    // height the whole-line cut left unused.
    if (!fits) y = c.y + c.height - bh;
    y = std::clamp(y, c.y, std::max(c.y + c.height - bh, c.y));
    const float x = c.x + (c.width - width) / 2;
    action_->Measure({width, width, bh, bh});
    action_->Arrange({x, y, width, bh});
  }
  return fits;
}

// Only the horizontal extent of `column` is used; `top` and `bottom` bound the texts vertically.
// They are stacked from the top rather than centred, and the gap depends on whether both texts
// exist, not on whether the message kept a line.
void EmptyState::LayoutCardTexts(const Rect& column, float top, float bottom) {
  const float s = UiScale();
  MessageRect = DetailRect = {};
  const float t = Title.empty() ? top : top + kCardTitleRoom * s;
  const float avail = std::max(bottom - t, 0.0f);
  float mh = WrappedHeight(Message, kMessageSize, column.width);
  float dh = WrappedHeight(Detail, kDetailSize, column.width);
  const float gap = !Message.empty() && !Detail.empty() ? 8 * s : 0;
  if (mh + gap + dh > avail) {
    mh = SnapToWholeLines(std::min(avail, mh), LineHeight(kMessageSize));
    if (dh > 0) dh = SnapToWholeLines(std::max(avail - mh - gap, 0.0f), LineHeight(kDetailSize));
  }
  float y = t;
  if (!Message.empty() && mh > 0) {
    MessageRect = {column.x, t, column.width, mh};
    y = t + mh;
  }
  if (!Detail.empty() && dh > 0) DetailRect = {column.x, Message.empty() ? y : y + gap, column.width, dh};
}

// Adds up the same parts that OnArrange and LayoutCardTexts lay out, so a change to one needs the
// other, or the texts get cut in a card of full height. At scale 1 with a margin of 24, a message
// of 40, a title and a button of 34, the sum is 24 + 41 + 23 + 40 + 12 + 34 = 174, which the
// minimum raises to 190.
float EmptyState::CardHeight(float width) const {
  const float s = UiScale();
  const float m = CardMargin();
  const float inner = std::max(0.0f, width - 2 * m);
  float h = m + (Title.empty() ? 0 : kCardTitleRoom * s) + kCardTop * s;
  h += WrappedHeight(Message, kMessageSize, inner);
  if (!Message.empty() && !Detail.empty()) h += 8 * s;
  h += WrappedHeight(Detail, kDetailSize, inner);
  if (ButtonShown()) {
    h += kButtonGap * s + std::max(action_->ExplicitSize().height, kMinButtonHeight * s);
  } else {
    h += kCardBottom * s;
  }
  return std::max(h, kMinCardHeight * s);
}

void EmptyState::OnArrange(const Rect&) {
  const Rect& b = Bounds();
  const float s = UiScale();
  if (!CardMode) {
    const float large = ThemeMetricNumber(theme_number::kSpacing5);
    const float medium = ThemeMetricNumber(theme_number::kSpacing3);
    const float small = ThemeMetricNumber(theme_number::kSpacing2);
    // Each axis picks its inset separately, so a wide but low area gets large side insets and
    // medium ones above and below.
    const float mx = b.width >= 320 * s ? large : medium;
    const float my = b.height >= 480 * s ? large : medium;
    // The second pass replaces the rectangles of the first, and its result stands even if texts
    // are still cut. It is skipped when both insets are already as small, as it would change
    // nothing.
    if (!ArrangeContent(mx, my) && (mx > small + 0.01f || my > small + 0.01f)) ArrangeContent(small, small);
    return;
  }
  const float m = CardMargin();
  const float avail_w = std::max(0.0f, b.width - 2 * m);
  const float avail_h = std::max(0.0f, b.height - 2 * m);
  const float card_w = std::min(avail_w, kCardWidth * s);
  const float card_h = std::min(CardHeight(card_w), avail_h);
  const float lowest = b.y + b.height - m - card_h;
  // The card sits a little above the middle: with 600 high and a card of 200, it starts at 168
  // rather than 200. It keeps the margin at the top, but the lower limit is applied last and wins
  // when the two conflict.
  float y = std::max(b.y + (b.height - card_h) * 0.42f, b.y + m);
  if (y > lowest) y = lowest;
  const Rect card{b.x + (b.width - card_w) / 2, y, card_w, card_h};
  ContentRect = card;
  float text_bottom = card.y + card.height - kCardBottom * s;
  if (ButtonShown()) {
    const float inner = std::max(0.0f, card.width - 2 * m);
    const float h = ButtonHeight(card.height);
    const Size desired = action_->Measure({0, inner, 0, h});
    // The inner minimum keeps the lower bound from exceeding the upper one, which std::clamp
    // requires, when the card is narrower than the minimum button.
    const float width = std::clamp(desired.width, std::min(kMinButtonWidth * s, inner), inner);
    const float by = std::max(card.y, card.y + card.height - m - h);
    const float bx = card.x + (card.width - width) / 2;
    action_->Measure({width, width, h, h});
    action_->Arrange({bx, by, width, h});
    // The texts now have to end above the button instead of at the card's bottom padding.
    text_bottom = by - kButtonGap * s;
  }
  LayoutCardTexts({card.x + m, card.y, std::max(0.0f, card.width - 2 * m), card.height}, card.y + kCardTop * s,
                  text_bottom);
}

Size EmptyState::OnMeasure(const SizeConstraints& constraints) {
  const float s = UiScale();
  // The plain form asks for a fixed size whatever its texts are; they are fitted or cut when
  // arranged.
  if (!CardMode) return constraints.Clamp({240 * s, 80 * s});
  float width = kCardWidth * s;
  if (constraints.max_width < width) width = std::max(constraints.max_width, constraints.min_width);
  return constraints.Clamp({width, CardHeight(width)});
}

std::uint32_t EmptyState::CursorAt(Point point, std::uint32_t) {
  // A hidden button fails the helper's visibility test, so the hand does not appear over the place
  // it last occupied.
  return IsPointInShownElement(*action_, true, point) ? kCursorHand : 0;
}

void EmptyState::OnPaint(Renderer& renderer) {
  const Rect& c = ContentRect;
  // Painting relies on the rectangles left by the last arrange and measures nothing itself. The
  // button is a child element and is not drawn here.
  if (!(c.width > 0) || !(c.height > 0)) return;
  const float s = UiScale();
  if (CardMode) {
    CurrentChromePainter().Paint(renderer, ChromeElement::Panel,
                                 {.Bounds = c,
                                  .Fill = ThemeColorNumber(theme_number::kSurface),
                                  .Stroke = ThemeColorNumber(theme_number::kBorder),
                                  .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                                  .Radius = ThemeMetricNumber(theme_number::kRadiusLarge),
                                  .Elevation = 2});
    const float m = CardMargin();
    if (!Title.empty()) {
      // The box has a fixed height and a long title ends in an ellipsis, which is why CardHeight
      // can count a constant room for it.
      renderer.DrawText(Title, {c.x + m, c.y + kCardTop * s, c.width - 2 * m, 32 * s},
                        ThemeColorNumber(theme_number::kText),
                        {.size = ThemeMetricNumber(theme_number::kFontSizeTitle),
                         .bold = FontBold::Yes,
                         .halign = kTextAlignCentre,
                         .valign = kTextAlignCentre,
                         .ellipsis = true});
    }
  }
  // A height of 0 means the text is empty or was cut away during layout.
  if (MessageRect.height > 0) {
    renderer.DrawParagraph(Message, MessageRect,
                           ThemeColorNumber(CardMode ? theme_number::kTextSecondary : theme_number::kTextMuted),
                           ThemeMetricNumber(kMessageSize), FontBold::No, kTextAlignCentre, 0, Renderer::Literal::No);
  }
  if (DetailRect.height > 0) {
    renderer.DrawParagraph(Detail, DetailRect, ThemeColorNumber(theme_number::kTextTertiary),
                           ThemeMetricNumber(kDetailSize), FontBold::No, kTextAlignCentre, 0, Renderer::Literal::No);
  }
}

}  // namespace vx::ui
