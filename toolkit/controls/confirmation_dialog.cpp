// The confirmation dialog: construction, the four forms, the close and
// action order, layout and input.
#include "toolkit/controls/confirmation_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/label.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Shows a modal question or message and turns clicks, keys and pointer releases into one of three
// outcomes: confirm, alternative or cancel. An opening method sets the mode flags, button texts
// and visibility, then Present stores the texts and shows the dialog; the callbacks an outcome
// runs are members that the owner fills in. All three outcomes go through Close, which hides the
// dialog first, so a callback can open it again. The labels get their texts in OnArrange, so a
// changed title or message appears with the next layout.
std::wstring OrDefault(std::wstring text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// The card's title line: a label drawn bold on one line (the header
// placement gives it its height).
class DialogTitleLabel : public Label {
 public:
  DialogTitleLabel() : Label(L"") {}
  // A colour or size set in the label's style wins over the theme text colour and title size
  // passed here as fallbacks. A title wider than the label is cut with an ellipsis, as this
  // drawing does not wrap.
  void OnPaint(Renderer& renderer) override {
    renderer.DrawText(Text, ContentBounds(), ResolveTextColor(*this, ThemeColorNumber(theme_number::kText)),
                      {.size = ResolveFontSize(*this, ThemeMetricNumber(theme_number::kFontSizeTitle)),
                       .bold = FontBold::Yes,
                       .valign = kTextAlignCentre,
                       .ellipsis = true});
  }
};

// The row lays its buttons out in the order of these calls, so the constructor's order (confirm,
// alternative, cancel) is the order on screen. The minimum keeps a short label such as "OK" from
// making a tiny button.
std::shared_ptr<Button> MakeActionButton(const wchar_t* label, const wchar_t* name, StackPanel& row) {
  auto button = std::make_shared<Button>(label);
  button->SetName(name);
  const float size = ThemeMetricNumber(theme_number::kSmallControlSize);
  button->SetMinimumSize(size, size);
  row.AddChild(button);
  return button;
}

}  // namespace

ConfirmationDialog::ConfirmationDialog() {
  ApplyStockDialogSettings(*this, L"ConfirmationDialog", DialogOverlay::Yes, DialogFocusable::Yes,
                           DialogClipsOff::Yes);
  card_ = std::make_shared<DialogCard>();
  card_->SetName(L"ConfirmationCard");
  AddChild(card_);

  title_label_ = std::make_shared<DialogTitleLabel>();
  title_label_->SetName(L"ConfirmationTitle");
  // A selector names a theme field, which ResolveFontSize reads at paint time, so a new theme
  // takes effect without setting the size again.
  title_label_->SetTextSizeSelector(ThemeMetricNumberField(theme_number::kFontSizeTitle));
  card_->AddChild(title_label_);
  card_->SetHeader(title_label_, 20);

  message_label_ = std::make_shared<Label>(L"");
  message_label_->SetName(L"ConfirmationMessage");
  message_label_->Wrap = true;
  message_label_->SetForegroundSelector(ThemeColorNumberField(theme_number::kTextSecondary));
  card_->AddChild(message_label_);

  actions_ = std::make_shared<StackPanel>(Orientation::Horizontal);
  actions_->SetName(L"ConfirmationActions");
  actions_->SetAccessibleName(L"Confirmation actions", false);
  actions_->SetSpacingMetric(ThemeMetricNumberField(theme_number::kSpacing2));
  card_->AddChild(actions_);

  confirm_ = MakeActionButton(L"Continue", L"ConfirmationConfirm", *actions_);
  confirm_->Primary = true;
  // The click callbacks hold a bare `this`: a button kept through its accessor must not be clicked
  // once the dialog is gone.
  confirm_->ClickCallback = [this] { Confirm(); };
  alternative_ = MakeActionButton(L"Alternative", L"ConfirmationAlternative", *actions_);
  alternative_->SetVisible(false);
  alternative_->ClickCallback = [this] { ChooseAlternative(); };
  cancel_ = MakeActionButton(L"Cancel", L"ConfirmationCancel", *actions_);
  cancel_->ClickCallback = [this] { Cancel(); };
}

ConfirmationDialog::~ConfirmationDialog() { ForgetDialogFocus(*this); }

// The common last step of the opening methods, called after they have set flags and buttons. The
// focus goes to the dialog itself and not to a button, so a form that wants a button focused must
// do that afterwards.
void ConfirmationDialog::Present(std::wstring title_text, std::wstring message_text) {
  title = std::move(title_text);
  message = std::move(message_text);
  // The accessible name joins both texts: "Delete" and "Remove two files?" give "Delete. Remove
  // two files?".
  SetAccessibleName(title + L". " + message, false);
  Invalidate(kDirtyAll);
  ShowDialog(*this, open);
  Focus();
}

void ConfirmationDialog::SetDestructiveLook(bool on) {
  if (confirm_->Destructive == on) return;
  confirm_->Destructive = on;
  confirm_->Invalidate(kDirtyPaint);
}

// Resets what an earlier use of the same dialog may have left behind. onConfirm, onCancel and
// onClose are kept, so the owner has to replace or empty those that belong to an earlier question.
void ConfirmationDialog::Open(std::wstring title_text, std::wstring message_text, std::wstring confirm_text,
                              std::wstring cancel_text) {
  messageMode = false;
  alternativeMode = false;
  enterCancels = false;
  onAlternative = nullptr;
  SetDestructiveLook(false);
  confirm_->SetText(OrDefault(std::move(confirm_text), L"Continue"));
  cancel_->SetText(OrDefault(std::move(cancel_text), L"Cancel"));
  alternative_->SetVisible(false);
  cancel_->SetVisible(true);
  Present(std::move(title_text), std::move(message_text));
}

// Unlike Open, this leaves onAlternative alone, so the owner may set it before or after the call.
void ConfirmationDialog::OpenWithAlternative(std::wstring title_text, std::wstring message_text,
                                             std::wstring confirm_text, std::wstring alternative_text,
                                             std::wstring cancel_text) {
  messageMode = false;
  alternativeMode = true;
  enterCancels = false;
  SetDestructiveLook(false);
  confirm_->SetText(OrDefault(std::move(confirm_text), L"Continue"));
  alternative_->SetText(OrDefault(std::move(alternative_text), L"Alternative"));
  cancel_->SetText(OrDefault(std::move(cancel_text), L"Cancel"));
  alternative_->SetVisible(true);
  cancel_->SetVisible(true);
  Present(std::move(title_text), std::move(message_text));
}

void ConfirmationDialog::OpenDestructive(std::wstring title_text, std::wstring message_text,
                                         std::wstring confirm_text, std::wstring cancel_text) {
  Open(std::move(title_text), std::move(message_text), std::move(confirm_text), std::move(cancel_text));
  // Set after Open, which clears both the flag and the look.
  enterCancels = true;
  SetDestructiveLook(true);
  // Moves the focus off the dialog, where Present put it, so the keyboard starts on the harmless
  // choice.
  cancel_->Focus();
}

// Escape and a release outside the card still go through Cancel here. With onCancel emptied they
// just close the dialog and run onClose, while the button also runs onConfirm.
void ConfirmationDialog::OpenMessage(std::wstring title_text, std::wstring message_text, std::wstring button_text) {
  messageMode = true;
  alternativeMode = false;
  enterCancels = false;
  onAlternative = nullptr;
  onCancel = nullptr;
  SetDestructiveLook(false);
  confirm_->SetText(OrDefault(std::move(button_text), L"OK"));
  alternative_->SetVisible(false);
  cancel_->SetVisible(false);
  Present(std::move(title_text), std::move(message_text));
}

void ConfirmationDialog::Confirm() {
  // Needed although Close has its own test: Close reports nothing back, so a second call would
  // still run the action.
  if (!open) return;
  // Copied first: onClose may replace the callback or reopen the dialog.
  std::function<void()> action = onConfirm;
  Close(NotifyCancel::No);
  if (action) action();
}

// Does not look at alternativeMode: called in another form, it closes the dialog and finds
// onAlternative empty, unless the owner has set it since.
void ConfirmationDialog::ChooseAlternative() {
  if (!open) return;
  std::function<void()> action = onAlternative;
  Close(NotifyCancel::No);
  if (action) action();
}

void ConfirmationDialog::Close(NotifyCancel notify_cancel) {
  // Copied first: onClose may replace the cancel callback or destroy the
  // dialog.
  std::function<void()> cancel = notify_cancel == NotifyCancel::Yes ? onCancel : nullptr;
  // A dialog that was not showing ends here, so a repeated Close runs neither callback.
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
  if (cancel) cancel();
}

// No opening method leaves both flags set; the owner gets this state by setting enterCancels after
// OpenWithAlternative. Here onCancel can run while the dialog stays open, and the confirm button's
// look is not touched.
void ConfirmationDialog::ClearDestructive(NotifyCancel notify_cancel) {
  if (!alternativeMode || !enterCancels) return;
  enterCancels = false;
  Invalidate(kDirtyPaint);
  if (notify_cancel == NotifyCancel::Yes) RunDialogCallback(onCancel);
}

Element* ConfirmationDialog::HitTest(Point point) { return HitTestDialogChildren(*this, open, point); }

// Presses are taken so that they go no further; dismissal waits for the release.
bool ConfirmationDialog::OnPointerDown(const PointerEvent&) { return true; }

bool ConfirmationDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  // A release on the card's own padding or text does nothing; one on the scrim counts as a cancel,
  // in the message form too.
  if (!card_->Bounds().Contains(event.position)) Cancel();
  return true;
}

// While open, the dialog claims keys it has no use for, so they do not act on what lies behind it.
bool ConfirmationDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  switch (event.virtual_key) {
    case kKeyTab:
      if ((event.modifiers & kModCtrl) != 0) return true;
      // False leaves Tab to the window's own order, the usual case when the buttons have been laid
      // out.
      return CycleButtonsWhenUnlaid((event.modifiers & kModShift) != 0);
    case kKeyEscape:
      Cancel();
      return true;
    case kKeyEnter:
      if (enterCancels)
        Cancel();
      else
        Confirm();
      return true;
    default:
      return true;
  }
}

bool ConfirmationDialog::CycleButtonsWhenUnlaid(bool backward) {
  // The window's Tab order skips elements without area; in an area too small
  // for the card the buttons have none, so the dialog steps through them.
  if (Element::FindNextFocusable(this, FocusedElement(), backward)) return false;
  std::vector<Element*> buttons;
  // Same order as the row, without hidden or disabled buttons, so the step below cannot land on
  // one.
  for (Element* b : {confirm_.get(), alternative_.get(), cancel_.get()})
    if (b->IsVisible() && b->IsEffectivelyEnabled()) buttons.push_back(b);
  if (buttons.empty()) return false;
  const auto it = std::find(buttons.begin(), buttons.end(), FocusedElement());
  const std::size_t count = buttons.size();
  // With the focus on none of the buttons, as after Present, forward starts at the first and
  // backward at the last.
  std::size_t next = 0;
  if (it != buttons.end()) {
    const std::size_t at = static_cast<std::size_t>(it - buttons.begin());
    // Adding count before subtracting keeps the unsigned index from wrapping below zero. With
    // three buttons, backward from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0.
    next = backward ? (at + count - 1) % count : (at + 1) % count;
  } else if (backward) {
    next = count - 1;
  }
  buttons[next]->Focus();
  return true;
}

Size ConfirmationDialog::OnMeasure(const SizeConstraints& constraints) {
  return StockDialogDesiredSize(constraints);
}

void ConfirmationDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

// Returns the card height that a given width needs and hands back the size of the button row,
// which OnArrange needs for its placements. At scale 1 with a border of 1, a 440 wide card leaves
// 440 - 40 - 2 = 398 for the content.
float ConfirmationDialog::MeasureCard(float card_width, float dialog_height, Size& actions_size) {
  const float s = UiScale();
  const float pad = 20 * s;
  const float border = ThemeMetricNumber(theme_number::kBorderWidth);
  const float gap = ThemeMetricNumber(theme_number::kSpacing4);
  const float inner = std::max(card_width - 2 * pad - 2 * border, 1.0f);
  // This runs during layout, so the limit is set again just when the width differs from the last
  // one.
  if (actions_max_width_ != inner) {
    actions_max_width_ = inner;
    actions_->SetMaximumSize(inner, 1e9f);
  }
  const float message_height = message_label_->Measure({0, inner, 0, dialog_height}).height;
  actions_size = actions_->Measure({0, inner, 0, dialog_height});
  // A short message still gets 72 scaled units. The two gaps are the space above and below the
  // button row and must match offset_bottom in OnArrange.
  return std::max(message_height, 72 * s) + DialogCard::BodyTop() + 2 * gap + actions_size.height;
}

void ConfirmationDialog::OnArrange(const Rect& r) {
  const float s = UiScale();
  const float pad = 20 * s;
  const float border = ThemeMetricNumber(theme_number::kBorderWidth);
  const float gap = ThemeMetricNumber(theme_number::kSpacing4);
  const float margin = 24 * s;
  // At scale 1 a 400 wide area gives 352, a 1000 wide one gives 440, or 560 with three buttons,
  // and a 200 wide one still asks for 240.
  const float preferred = std::min(std::max(r.width - 48 * s, 240 * s), (alternativeMode ? 560.0f : 440.0f) * s);
  // The labels need their texts before MeasureCard, which measures the wrapped message.
  title_label_->SetText(title);
  message_label_->SetText(message);
  card_->SetTitle(title);
  Size actions;
  float height = MeasureCard(preferred, r.height, actions);
  Size got = PlaceCenteredChild(*card_, r, {preferred, height}, margin);
  // A card that came out narrower wraps the message into more lines, so its height is measured
  // again for the real width. Half a unit of difference is taken as rounding.
  if (preferred - got.width > 0.5f) {
    height = MeasureCard(got.width, r.height, actions);
    got = PlaceCenteredChild(*card_, r, {got.width, height}, margin);
  }
  // Anchored to all four sides of the card, so the message fills what the title and the button row
  // leave.
  ElementPlacement body;
  body.anchor_min_x = body.anchor_min_y = 0;
  body.anchor_max_x = body.anchor_max_y = 1;
  body.offset_left = pad;
  body.offset_top = DialogCard::BodyTop();
  body.offset_right = pad;
  body.offset_bottom = 2 * gap + actions.height;
  body.anchored = 1;
  message_label_->SetPlacement(body);
  ElementPlacement row;
  row.anchor_min_x = row.anchor_min_y = row.anchor_max_x = row.anchor_max_y = 1;
  // Usually the full padding. A row too wide for that moves closer to the right edge: card 300,
  // border 1 and row 290 leave 8.
  row.offset_right = std::min(std::max(got.width - 2 * border - actions.width, 0.0f), pad);
  row.offset_bottom = gap;
  row.pivot_x = row.pivot_y = 1;
  row.anchored = 1;
  actions_->SetPlacement(row);
  ArrangeChildren(r);
}

}  // namespace vx::ui
