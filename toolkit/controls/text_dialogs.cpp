// The prompt and text-area dialogs: construction, open, submit and save
// with the validator, layout, painting and input.
#include "toolkit/controls/text_dialogs.h"

#include <algorithm>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

// Two modal text dialogs that share one refusal path and the card-drawing helpers. Opening one
// resets its error, loads the input and moves focus there. A submit or save reads the committed
// text, passes it to the optional validator, and then either stores the reason and stays open or
// hands the text to the owner's callback and closes. Layout stores rectangles that painting and
// pointer handling read later, so arranging has to come before both. The prompt paints its own
// Save and Cancel, while the text-area dialog uses child buttons.
void DrawCardLine(Renderer& renderer, std::wstring_view text, const Rect& rect, int colour) {
  renderer.DrawText(
      text, rect, ThemeColorNumber(colour),
      {.size = ThemeMetricNumber(theme_number::kFontSizeSmall), .valign = kTextAlignCentre, .ellipsis = true});
}

// Without a caption the title fills card y + 14 to y + 42, just above the prompt's label at y +
// 48. With a caption the layouts move their rows down instead, so this test has to agree with
// their `c > 0` branches.
void DrawCardTitle(Renderer& renderer, std::wstring_view text, const Rect& card) {
  if (ChromeDialogCaptionHeight() > 0) return;
  renderer.DrawText(text, {card.x + 20, card.y + 14, std::max(card.width - 40, 0.0f), 28},
                    ThemeColorNumber(theme_number::kText),
                    {.size = ThemeMetricNumber(theme_number::kFontSizeTitle),
                     .bold = FontBold::Yes,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

bool TakeRefusal(Element& dialog, std::optional<std::wstring> reason, std::wstring& error) {
  if (reason && !reason->empty()) {
    // The reason is moved into `error` before the announcement, which reads it from there. A
    // present but empty reason counts as acceptance and falls through to the clear below.
    error = std::move(*reason);
    dialog.Announce(error);
    dialog.Invalidate(kDirtyPaint);
    return true;
  }
  error.clear();
  return false;
}

bool RefuseWithReason(Element& dialog, const TextValidator& validator, const std::wstring& text,
                      std::wstring& error) {
  // A dialog without a validator accepts the text, and still clears an older refusal.
  return TakeRefusal(dialog, validator ? validator(text) : std::nullopt, error);
}

// ---- Prompt ----

PromptDialog::PromptDialog() {
  ApplyStockDialogSettings(*this, L"PromptDialog", DialogOverlay::No, DialogFocusable::No, DialogClipsOff::No);
  input_ = std::make_shared<TextBox>();
  input_->SetAccessibleName(L"Name", false);
  input_->onSubmit = [this] { Submit(); };
  input_->onEscape = [this] {
    Close();
    return true;
  };
  input_->onTextChanged = [this](const std::wstring&) {
    // The first edit after a refusal removes the reason; later edits return here and cause no
    // extra repaint from the dialog.
    if (error.empty()) return;
    error.clear();
    Invalidate(kDirtyPaint);
  };
  AddChild(input_);
}

PromptDialog::~PromptDialog() { ForgetDialogFocus(*this); }

void PromptDialog::Open(std::wstring title_text, std::wstring label_text, std::wstring initial_text) {
  title = std::move(title_text);
  label = std::move(label_text);
  error.clear();
  // The error is already cleared at this point, so if setting the text reports a change, the
  // handler from the constructor returns at once.
  input_->SetText(std::move(initial_text));
  input_->SetAccessibleName(label, false);
  input_->SetPlaceholder(L"");
  ShowDialog(*this, open);
  input_->Focus();
  input_->SelectAll();
}

void PromptDialog::Submit() {
  if (!open) return;
  std::wstring text = input_->CommittedText();
  TrimWhitespace(text);
  // A blank entry stops here without an error, before the validator is asked. Trimming works on a
  // copy: "  ab " is validated and submitted as "ab", while the input keeps what was typed.
  if (text.empty()) return;
  if (RefuseWithReason(*this, validator, text, error)) return;
  // The owner's callback runs while `open` is still true; the dialog is hidden and onClose runs
  // afterwards.
  if (onSubmit) onSubmit(text);
  Close();
}

// onClose follows a submit as well as a cancel, so an owner tells them apart by whether onSubmit
// ran first. When HideDialog returns false, onClose is skipped.
void PromptDialog::Close() {
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

Element* PromptDialog::HitTest(Point point) {
  if (!open || !IsVisible() || !Bounds().Contains(point)) return nullptr;
  if (input_->Bounds().Contains(point))
    if (Element* hit = input_->HitTest(point)) return hit;
  // Points off the input belong to the dialog itself, including those outside the card. That is
  // how OnPointerUp gets to see clicks on the painted buttons and on the area around the card.
  return this;
}

bool PromptDialog::OnPointerDown(const PointerEvent&) { return true; }

// The release acts, not the press. Save submits, Cancel or a point outside the card closes, and a
// point elsewhere on the card does nothing. The result is true in each case, so the event counts
// as handled.
bool PromptDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  if (saveRect.Contains(event.position))
    Submit();
  else if (cancelRect.Contains(event.position) || !cardRect.Contains(event.position))
    Close();
  return true;
}

bool PromptDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  if (event.virtual_key == kKeyEscape)
    Close();
  else if (event.virtual_key == kKeyEnter)
    Submit();
  // While open, other keys are reported as handled too, though nothing is done with them.
  return true;
}

Size PromptDialog::OnMeasure(const SizeConstraints& constraints) { return StockDialogDesiredSize(constraints); }

void PromptDialog::OnArrange(const Rect& r) {
  const float c = ChromeDialogCaptionHeight();
  const float m = ChromeDialogMargin();
  cardRect = CenterDialogCard(r, 440, std::max(c, 0.0f) + 198);
  const Rect& card = cardRect;
  // With a caption the input starts exactly 20 below the label offset that OnPaint computes, which
  // is the label's height. Without one, the label spans 48 to 68 and the input starts at 72.
  // Change both places together.
  const float top = c > 0 ? card.y + m + c + ThemeMetricNumber(theme_number::kSpacing2) + 20 : card.y + 72;
  const Rect input{card.x + 20 + m, top, std::max(card.width - 40 - 2 * m, 0.0f), 34};
  input_->Measure({input.width, input.width, input.height, input.height});
  input_->Arrange(input);
  // The buttons are placed from the bottom right corner. For a 440 by 198 card at (0, 0) with no
  // margin, Cancel is at x 328, y 152 and Save at x 224, which leaves a gap of 12 between them and
  // 20 to the card's right edge.
  cancelRect = {card.x + card.width - 112 - m, card.y + card.height - 46 - m, 92, 30};
  saveRect = {cancelRect.x - 104, cancelRect.y, 92, 30};
}

void PromptDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

void PromptDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Rect& card = cardRect;
  PaintDialogFrame(renderer, card, title);
  const float c = ChromeDialogCaptionHeight();
  const float m = ChromeDialogMargin();
  const float label_offset = c > 0 ? m + c + ThemeMetricNumber(theme_number::kSpacing2) : 48.0f;
  DrawCardTitle(renderer, title, card);
  DrawCardLine(renderer, label, {card.x + 20 + m, card.y + label_offset, card.width - 40 - 2 * m, 20},
               theme_number::kTextSecondary);
  if (!error.empty())
    DrawCardLine(renderer, error, {card.x + 20, card.y + 111, card.width - 40, 22}, theme_number::kError);
  // Save and Cancel are drawings, not child elements. They use the same rectangles that
  // OnPointerUp tests, so the picture and the clickable area stay together.
  ChromePainter& painter = CurrentChromePainter();
  painter.Paint(renderer, ChromeElement::Button,
                {.Bounds = saveRect,
                 .State = kChromeSelected,
                 .Fill = ThemeColorNumber(theme_number::kAccent),
                 .Radius = ThemeMetricNumber(theme_number::kRadiusMedium)});
  renderer.DrawText(L"Save", saveRect, ThemeColorNumber(theme_number::kTextOnAccent),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::Yes,
                     .halign = kTextAlignCentre,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
  painter.Paint(renderer, ChromeElement::Card,
                {.Bounds = cancelRect,
                 .Fill = ThemeColorNumber(theme_number::kSurfaceSunken),
                 .Stroke = ThemeColorNumber(theme_number::kBorder),
                 .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                 .Radius = ThemeMetricNumber(theme_number::kRadiusMedium)});
  renderer.DrawText(L"Cancel", cancelRect, ThemeColorNumber(theme_number::kText),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .halign = kTextAlignCentre,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

// ---- Text area ----

TextAreaDialog::TextAreaDialog() {
  ApplyStockDialogSettings(*this, L"TextAreaDialog", DialogOverlay::Yes, DialogFocusable::No, DialogClipsOff::No);
  input_ = std::make_shared<TextArea>();
  input_->SetName(L"TextAreaDialogInput");
  input_->SetAccessibleName(L"Text", false);
  input_->SetWordWrap(true);
  input_->SetVisibleRows(8);
  input_->onTextChanged = [this](const std::wstring&) { OnEdited(); };
  AddChild(input_);
  save_ = std::make_shared<Button>(L"Save");
  save_->SetName(L"TextAreaDialogSave");
  save_->Primary = true;
  save_->ClickCallback = [this] { Save(); };
  AddChild(save_);
  cancel_ = std::make_shared<Button>(L"Cancel");
  cancel_->SetName(L"TextAreaDialogCancel");
  cancel_->ClickCallback = [this] { Close(); };
  AddChild(cancel_);
}

TextAreaDialog::~TextAreaDialog() { ForgetDialogFocus(*this); }

// `changed` records that an edit happened, not that the text differs: typing a letter and deleting
// it still allows Save. It stays set until the next Open.
void TextAreaDialog::OnEdited() {
  changed = true;
  error.clear();
  save_->SetEnabled(true);
  Invalidate(kDirtyPaint);
}

void TextAreaDialog::Open(std::wstring title_text, std::wstring prompt_text, std::wstring initial_text,
                          std::wstring placeholder, bool require_change) {
  title = std::move(title_text);
  prompt = std::move(prompt_text);
  error.clear();
  requireChange = require_change;
  changed = false;
  // The length is taken before the string is moved away, because a moved-from string has no
  // dependable size.
  const std::size_t end = initial_text.size();
  input_->SetText(std::move(initial_text), false);
  // The dialog is reused between openings, so undo must not lead back to text from an earlier one.
  input_->ClearUndoHistory();
  input_->SetCaretIndex(end, false);  // caret and anchor at the end, in view
  input_->Select(end, end);           // no preferred column
  input_->SetPlaceholder(std::move(placeholder));
  input_->SetAccessibleName(prompt, false);
  save_->SetEnabled(!requireChange || changed);
  SetAccessibleName(title + L". " + prompt, false);
  ShowDialog(*this, open);
  input_->Focus();
}

void TextAreaDialog::Save() {
  // The disabled button alone is not enough, since Ctrl+Enter calls Save directly. Unlike the
  // prompt, an empty text goes on to the validator and can be saved.
  if (!open || (requireChange && !changed)) return;
  const std::wstring text = input_->CommittedText();
  if (RefuseWithReason(*this, validator, text, error)) return;
  if (onSave) onSave(text);
  Close();
}

void TextAreaDialog::Close() {
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

Element* TextAreaDialog::HitTest(Point point) { return HitTestDialogChildren(*this, open, point); }

bool TextAreaDialog::OnPointerDown(const PointerEvent&) { return true; }

bool TextAreaDialog::OnPointerUp(const PointerEvent& event) {
  if (!open || event.button != 1) return true;
  // The buttons are children with their own click callbacks, so the dialog itself handles just the
  // click outside the card.
  if (!cardRect.Contains(event.position)) Close();
  return true;
}

bool TextAreaDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  switch (event.virtual_key) {
    case kKeyTab:
      // Plain Tab is left unhandled for the caller, while Ctrl+Tab is consumed.
      return ctrl;
    case kKeyEscape:
      Close();
      return true;
    case kKeyEnter:
      // Plain Enter is consumed without saving.
      if (ctrl) Save();
      return true;
    default:
      return true;
  }
}

Size TextAreaDialog::OnMeasure(const SizeConstraints& constraints) { return StockDialogDesiredSize(constraints); }

void TextAreaDialog::OnArrange(const Rect& r) {
  const float c = ChromeDialogCaptionHeight();
  const float m = ChromeDialogMargin();
  // The requested height follows the available height between 260 and 420: 600 gives 420, 400
  // gives 352 and 300 gives 260.
  cardRect = CenterDialogCard(r, 640, std::min(std::max(r.height - 48, 260.0f), 420.0f));
  const Rect& card = cardRect;
  const float left = card.x + 20 + m;
  // Keeping `right` at or beyond `left` means that the widths computed from them cannot be
  // negative on a narrow card.
  const float right = std::max(card.x + card.width - 20 - m, left);
  const float t = c > 0 ? card.y + c + m + ThemeMetricNumber(theme_number::kSpacing2) : card.y + 50;
  promptRect = {left, t, right - left, 20};
  const float row_y = card.y + card.height - 46 - m;
  const Rect cancel{right - 92, row_y, 92, 30};
  const Rect save{right - 92 - 12 - 112, row_y, 112, 30};
  for (const auto& [button, slot] : {std::pair{cancel_.get(), cancel}, std::pair{save_.get(), save}}) {
    button->Measure({slot.width, slot.width, slot.height, slot.height});
    button->Arrange(slot);
  }
  // The hint ends where the Save button begins, so it has to be computed after the loop above has
  // arranged that button.
  hintRect = {left, row_y, std::max(save_->Bounds().x - ThemeMetricNumber(theme_number::kSpacing3) - left, 0.0f), 30};
  // This row is reserved even without an error, so the input does not change size when a refusal
  // appears. It is 20 high and ends 6 above the buttons.
  errorRect = {left, row_y - 26, right - left, 20};
  const float input_top = t + 20 + ThemeMetricNumber(theme_number::kSpacing1);
  // The input takes what is left between the prompt and the error row, but at least 72. With a 420
  // card, no caption and no margin, that is 278 less the two theme spacings.
  const Rect input{left, input_top, right - left,
                   std::max(errorRect.y - ThemeMetricNumber(theme_number::kSpacing2) - input_top, 72.0f)};
  input_->Measure({input.width, input.width, input.height, input.height});
  input_->Arrange(input);
}

void TextAreaDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

void TextAreaDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  PaintDialogFrame(renderer, cardRect, title);
  DrawCardTitle(renderer, title, cardRect);
  DrawCardLine(renderer, prompt, promptRect, theme_number::kTextSecondary);
  if (!error.empty()) DrawCardLine(renderer, error, errorRect, theme_number::kError);
  DrawCardLine(renderer, FormatShortcutForPlatform(L"Ctrl+Enter saves   Esc cancels"), hintRect,
               theme_number::kTextMuted);
}

}  // namespace vx::ui
