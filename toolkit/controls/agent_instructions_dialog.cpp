// The agent-instructions dialog and its copy-on-click text area: open, copy
// with its status, layout, painting and input.
#include "toolkit/controls/agent_instructions_dialog.h"

#include <algorithm>
#include <utility>

#include "base/keys.h"
#include "toolkit/controls/agent_instructions.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/dialog_presentation.h"
#include "toolkit/controls/text_dialogs.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Puts a read-only block of text in a card over a scrim and copies it to the clipboard on request.
// Open builds the text and hands it to OpenWith, which resets the copy state, fills the text area,
// shows the dialog and moves the focus. A press on the text, the Copy button and Ctrl+C all end in
// CopyToClipboard, whose success flag picks the status line and its colour in OnPaint. OnArrange
// sets the rectangles that painting and the outside-click test in OnPointerUp read, so layout has
// to run before either.
constexpr std::wstring_view kAgentDialogTitle = L"Configure MCP and Agents";

}  // namespace

CopyOnClickTextArea::CopyOnClickTextArea() = default;
CopyOnClickTextArea::~CopyOnClickTextArea() = default;

// The base handler is not called, so a primary press does not reach the text area's own pointer
// handling. Other buttons return false and stay unhandled.
bool CopyOnClickTextArea::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1) return false;
  if (onClick) onClick(event);
  Focus();
  return true;
}

void CopyOnClickTextArea::OnGotFocus() {
  // The base handler goes first so that the full selection is the last change made and stands
  // after it.
  TextArea::OnGotFocus();
  SelectAll();
}

AgentInstructionsDialog::AgentInstructionsDialog() {
  ApplyStockDialogSettings(*this, L"AgentInstructionsDialog", DialogOverlay::Yes, DialogFocusable::No,
                           DialogClipsOff::No);
  text_ = std::make_shared<CopyOnClickTextArea>();
  text_->SetName(L"AgentInstructionsText");
  text_->SetAccessibleName(L"Agent instructions", false);
  text_->SetReadOnly(true);
  text_->SetMonospace(true);
  text_->SetWordWrap(true);
  text_->SetVisibleRows(18);
  // The three callbacks capture a plain pointer to the dialog, so they may run only while it is
  // alive.
  text_->onClick = [this](const PointerEvent&) { CopyToClipboard(); };
  AddChild(text_);
  copy_ = std::make_shared<Button>(L"Copy");
  copy_->SetName(L"AgentInstructionsCopy");
  copy_->Primary = true;
  copy_->ClickCallback = [this] { CopyToClipboard(); };
  AddChild(copy_);
  close_ = std::make_shared<Button>(L"Close");
  close_->SetName(L"AgentInstructionsClose");
  close_->ClickCallback = [this] { Close(); };
  AddChild(close_);
}

AgentInstructionsDialog::~AgentInstructionsDialog() { ForgetDialogFocus(*this); }

std::wstring AgentInstructionsDialog::DialogTitle() const { return std::wstring(kAgentDialogTitle); }

void AgentInstructionsDialog::Open() { OpenWith(BuildAgentInstructions()); }

// The text is kept in instructions as well as in the text area, because CopyToClipboard sends the
// member and not what the control holds. Clearing copied makes the status line start afresh at
// each opening.
void AgentInstructionsDialog::OpenWith(std::wstring text) {
  instructions = std::move(text);
  copied = false;
  text_->SetText(instructions, false);
  text_->SelectAll();
  SetAccessibleName(Translate(kAgentDialogTitle), true);
  ShowDialog(*this, open);
  text_->Focus();
}

void AgentInstructionsDialog::Close() {
  // onClose runs only when HideDialog returns true; otherwise the call ends here without a
  // callback.
  if (!HideDialog(*this, open)) return;
  RunDialogCallback(onClose);
}

void AgentInstructionsDialog::CopyToClipboard() {
  if (instructions.empty()) return;
  text_->SelectAll();
  // The selection is made before this call, so the text stands selected even when the clipboard
  // refuses it. A refusal leaves copied as it was, so an earlier success since opening still
  // shows.
  if (!platform::SetClipboardText(instructions)) return;
  copied = true;
  Announce(Translate(L"Copied to the clipboard"));
  Invalidate(kDirtyPaint);
}

std::wstring AgentInstructionsDialog::StatusText() const {
  return copied ? L"Copied to the clipboard." : L"Click the text to select all and copy.";
}

Element* AgentInstructionsDialog::HitTest(Point point) { return HitTestDialogChildren(*this, open, point); }

bool AgentInstructionsDialog::OnPointerDown(const PointerEvent&) { return true; }

bool AgentInstructionsDialog::OnPointerUp(const PointerEvent& event) {
  // Closing is decided by where the button is released, not where it was pressed. OnPointerDown
  // merely swallows the press.
  if (open && event.button == 1 && !cardRect.Contains(event.position)) Close();
  return true;
}

bool AgentInstructionsDialog::OnKeyDown(const KeyEvent& event) {
  if (!open) return false;
  const std::uint32_t modifiers = event.modifiers & (kModCtrl | kModShift | kModAlt);
  switch (event.virtual_key) {
    // Plain or shifted Tab is reported as unhandled, while Ctrl+Tab is swallowed. While the dialog
    // is open, the other keys that arrive here count as handled too, even when they do nothing.
    case kKeyTab: return (modifiers & kModCtrl) != 0;
    case kKeyEscape: Close(); break;
    case kKeyC:
      // The comparison is exact, so Ctrl+Shift+C does not copy, whereas the test for A below also
      // accepts Shift or Alt beside Ctrl.
      if (modifiers == kModCtrl) CopyToClipboard();
      break;
    case kKeyA:
      if ((modifiers & kModCtrl) != 0) text_->SelectAll();
      break;
    default: break;
  }
  return true;
}

Size AgentInstructionsDialog::OnMeasure(const SizeConstraints& constraints) {
  return StockDialogDesiredSize(constraints);
}

void AgentInstructionsDialog::OnArrange(const Rect& r) {
  // The upper limit is applied last: an area 500 high gives a card of 452, one 800 high gives 640,
  // and one 400 high still gives 420.
  cardRect = CenterDialogCard(r, 880, std::min(std::max(r.height - 48, 420.0f), 640.0f));
  const Rect& card = cardRect;
  const float c = ChromeDialogCaptionHeight();
  const float m = ChromeDialogMargin();
  const float left = card.x + 20 + m;
  const float right = std::max(card.x + card.width - 20 - m, left);
  // A caption height of zero selects the fixed offset of 50; otherwise the content starts below
  // the margin, caption and spacing.
  const float top = c > 0 ? card.y + m + c + ThemeMetricNumber(theme_number::kSpacing2) : card.y + 50;
  introRect = {left, top, right - left, 68};
  const float row_y = card.y + card.height - 46 - m;
  const Rect close{right - 92, row_y, 92, 30};
  const Rect copy{right - 92 - 12 - 112, row_y, 112, 30};
  for (const auto& [button, slot] : {std::pair{close_.get(), close}, std::pair{copy_.get(), copy}}) {
    // Equal lower and upper limits pin each button to its slot size before it is arranged there.
    button->Measure({slot.width, slot.width, slot.height, slot.height});
    button->Arrange(slot);
  }
  const float text_top = top + 68 + ThemeMetricNumber(theme_number::kSpacing2);
  const float text_bottom = row_y - ThemeMetricNumber(theme_number::kSpacing3);
  const Rect text{left, text_top, right - left, std::max(text_bottom - text_top, 120.0f)};
  text_->Measure({text.width, text.width, text.height, text.height});
  text_->Arrange(text);
}

void AgentInstructionsDialog::OnPaintBackground(Renderer& renderer) { PaintDialogScrim(renderer, *this, open); }

void AgentInstructionsDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  PaintDialogFrame(renderer, cardRect, kAgentDialogTitle);
  DrawCardTitle(renderer, kAgentDialogTitle, cardRect);
  renderer.DrawText(L"Copy and paste these instructions into your favorite Agent to connect to this application.",
                    introRect, ThemeColorNumber(theme_number::kTextSecondary),
                    {.size = ThemeMetricNumber(theme_number::kFontSize), .valign = kTextAlignCentre, .ellipsis = true});
  const Rect copy = copy_->Bounds();
  // The status line takes its place from the arranged Copy button: it starts 280 to the left and
  // is 268 wide, so its end-aligned text stops 12 short of the button.
  renderer.DrawText(StatusText(), {copy.x - 280, copy.y, 268, 30},
                    ThemeColorNumber(copied ? theme_number::kSuccess : theme_number::kTextMuted),
                    {.size = ThemeMetricNumber(theme_number::kFontSizeSmall),
                     .halign = kTextAlignEnd,
                     .valign = kTextAlignCentre,
                     .ellipsis = true});
}

}  // namespace vx::ui
