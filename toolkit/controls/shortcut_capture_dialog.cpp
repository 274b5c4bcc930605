// The shortcut capture dialog: open, commit and restore with the host's
// verdict, the key rules, layout and painting.
#include "toolkit/controls/shortcut_capture_dialog.h"

#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/text_dialogs.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// The card's fixed height. Layout and painting both count from the card's top: the key box spans
// 104 to 146, the message 153 to 177 and the buttons 210 to 240, which leaves 18 below them.
constexpr float kCaptureCardHeight = 258;
constexpr wchar_t kCapturePrompt[] = L"Press the new key combination. Esc cancels.";

std::shared_ptr<Button> MakeCaptureButton(std::wstring label, std::wstring name, std::function<void()> action) {
  auto button = std::make_shared<Button>(std::move(label));
  button->SetName(std::move(name));
  button->ClickCallback = std::move(action);
  return button;
}

}  // namespace

ShortcutCaptureDialog::ShortcutCaptureDialog() {
  ApplyStockDialogSettings(*this, L"ShortcutCaptureDialog", DialogOverlay::Yes, DialogFocusable::Yes,
                           DialogClipsOff::No);
  // Unbinding takes the same path as a chord, only without one, so the host can refuse it too.
  unbind_ = MakeCaptureButton(L"Unbind", L"ShortcutUnbind", [this] { Commit(std::nullopt); });
  restore_ = MakeCaptureButton(L"Restore Default", L"ShortcutRestoreDefault", [this] { RestoreDefault(); });
  cancel_ = MakeCaptureButton(L"Cancel", L"ShortcutCancel", [this] { Close(); });
  AddChild(unbind_);
  AddChild(restore_);
  AddChild(cancel_);
}

ShortcutCaptureDialog::~ShortcutCaptureDialog() { ForgetDialogFocus(*this); }

// Zero stands for no key. The two Windows keys are tested here in addition to the chord modifiers.
bool ShortcutCaptureDialog::IsModifierOnlyKey(std::uint32_t virtual_key) {
  return virtual_key == 0 || IsChordModifierKey(virtual_key) || virtual_key == kKeyLeftWindows ||
         virtual_key == kKeyRightWindows;
}

// The texts are filled in before the dialog is shown, because its title and message are built from
// them. Clearing the message removes a refusal left from an earlier opening. Focus comes last, so
// that the next key press reaches OnKeyDown.
void ShortcutCaptureDialog::Open(std::wstring command_name, std::wstring binding) {
  commandName = std::move(command_name);
  currentBinding = binding.empty() ? std::wstring(L"Unbound") : std::move(binding);
  captureText = L"Press a key combination";
  message.clear();
  SetAccessibleName(L"Shortcut for " + commandName + L". Current shortcut " + currentBinding, false);
  ShowDialog(*this, open);
  Focus();
}

// The parts are translated one by one, as DialogMessageTranslated promises finished text. For the
// binding Ctrl+K the second part is built from "Current: Ctrl+K".
std::wstring ShortcutCaptureDialog::DialogMessage() const {
  return Translate(kCapturePrompt) + L" " + Translate(CurrentLine());
}

// TakeRefusal puts the host's text into the message for OnPaint. The capture text is left alone,
// so the refused chord stays visible beside the reason.
bool ShortcutCaptureDialog::Settle(std::optional<std::wstring> refusal) {
  if (TakeRefusal(*this, std::move(refusal), message)) return false;
  // Said before the close: the close callback may take the dialog away.
  Announce(Translate(DialogTitle()) + L": " + Translate(captureText));
  Close();
  return true;
}

// The capture text is set before the host is asked, since Settle announces it on success and it
// remains on screen after a refusal. Without an onApply callback there is nothing to refuse, so
// the dialog announces the text and closes.
bool ShortcutCaptureDialog::Commit(std::optional<KeyChord> chord) {
  if (!open) return false;
  captureText = chord ? FormatKeyChord(*chord) : std::wstring(L"Unbound");
  Invalidate(kDirtyPaint);
  return Settle(onApply ? onApply(chord) : std::nullopt);
}

bool ShortcutCaptureDialog::RestoreDefault() {
  if (!open) return false;
  // The host's answer carries only a refusal, not the restored chord, so the dialog can show and
  // announce no more than this word.
  captureText = L"Default";
  Invalidate(kDirtyPaint);
  return Settle(onRestoreDefault ? onRestoreDefault() : std::nullopt);
}

// HideDialog reports whether there was an open dialog to hide, so onClose runs once per opening
// even if Close is called again. The callback comes last because nothing here may touch the dialog
// after it.
void ShortcutCaptureDialog::Close() {
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

Element* ShortcutCaptureDialog::HitTest(Point point) { return HitTestDialogChildren(*this, open, point); }

// Presses are consumed on the card and around it, so they aren't passed on as unhandled.
bool ShortcutCaptureDialog::OnPointerDown(const PointerEvent&) { return true; }

bool ShortcutCaptureDialog::OnPointerUp(const PointerEvent& event) {
  // The release decides, not the press: button 1 let go outside the card cancels, and inside it
  // nothing happens.
  if (open && event.button == 1 && !cardRect.Contains(event.position)) Close();
  return true;
}

bool ShortcutCaptureDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  // Tested before the chord rules and without looking at modifiers, so Escape can't be assigned:
  // Ctrl+Esc cancels as well.
  if (event.virtual_key == kKeyEscape) {
    Close();
    return true;
  }
  // Tab moves focus among the buttons; Ctrl+Tab is a chord like any other.
  if (event.virtual_key == kKeyTab && (event.modifiers & kModCtrl) == 0) return false;
  // Consumed while the dialog goes on waiting. Pressing Ctrl, then Shift, then K gives two ignored
  // presses and one commit of K with both modifiers.
  if (IsModifierOnlyKey(event.virtual_key)) return true;
  // The result isn't needed: the key counts as handled even when the host refuses the chord.
  Commit(KeyChord{event.virtual_key, event.modifiers});
  return true;
}

Size ShortcutCaptureDialog::OnMeasure(const SizeConstraints& constraints) {
  return StockDialogDesiredSize(constraints);
}

// On a card of the full 560 width, Unbind spans 20 to 112, Restore Default 312 to 436 and Cancel
// 448 to 540. That leaves 20 at either edge and 12 between the right-hand pair.
void ShortcutCaptureDialog::OnArrange(const Rect& r) {
  cardRect = CenterDialogCard(r, 560, kCaptureCardHeight);
  const Rect& c = cardRect;
  const float row = c.y + kCaptureCardHeight - 48;
  const float right = c.x + c.width;
  unbind_->Arrange({c.x + 20, row, 92, 30});
  restore_->Arrange({right - 248, row, 124, 30});
  cancel_->Arrange({right - 112, row, 92, 30});
}

void ShortcutCaptureDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

// Works from the card rectangle that OnArrange stored, so text and buttons line up only after an
// arrangement.
void ShortcutCaptureDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Rect& c = cardRect;
  // Leaves 20 on either side, 520 of 560; a card narrower than 40 gives zero rather than a
  // negative width.
  const float width = std::max(c.width - 40, 0.0f);
  const std::wstring title = L"Shortcut for " + commandName;
  PaintDialogFrame(renderer, c, title);
  DrawCardTitle(renderer, title, c);
  const Renderer::TextStyle line{
      .size = ThemeMetricNumber(theme_number::kFontSize), .valign = kTextAlignCentre, .ellipsis = true};
  renderer.DrawText(kCapturePrompt, {c.x + 20, c.y + 50, width, 22},
                    ThemeColorNumber(theme_number::kTextSecondary), line);
  renderer.DrawText(
      CurrentLine(), {c.x + 20, c.y + 78, width, 20}, ThemeColorNumber(theme_number::kTextSecondary),
      {.size = ThemeMetricNumber(theme_number::kFontSizeSmall), .valign = kTextAlignCentre, .ellipsis = true});
  const Rect key_box{c.x + 20, c.y + 104, width, 42};
  // The key box is only painted, not a child control. It is drawn as focused with the accent
  // stroke because the dialog itself takes the keys.
  CurrentChromePainter().Paint(renderer, ChromeElement::Field,
                               {.Bounds = key_box,
                                .State = kChromeFocused,
                                .Fill = ThemeColorNumber(theme_number::kFieldBackground),
                                .Stroke = ThemeColorNumber(theme_number::kAccent),
                                .StrokeWidth = ThemeMetricNumber(theme_number::kBorderWidth),
                                .Radius = ThemeMetricNumber(theme_number::kRadiusMedium),
                                .Elevation = 1});
  renderer.DrawText(captureText, key_box, ThemeColorNumber(theme_number::kText),
                    {.size = ThemeMetricNumber(theme_number::kFontSize),
                     .bold = FontBold::Yes,
                     .halign = kTextAlignCentre,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
  // The host's wording of a refusal, and the one text here drawn as literal.
  if (!message.empty())
    renderer.DrawText(message, {c.x + 20, c.y + 153, width, 24}, ThemeColorNumber(theme_number::kError),
                      {.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                       .valign = kTextAlignCentre,
                       .ellipsis = true,
                       .literal = Renderer::Literal::Yes});
}

}  // namespace vx::ui
