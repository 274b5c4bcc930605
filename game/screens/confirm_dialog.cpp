// The confirmation overlay: layout, the label rule and the single answer.
#include "game/screens/confirm_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/screen/virtual_keys.h"
#include "game/screens/screens.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "game/textmode/wrap.h"

namespace Vesk {
namespace {

// Shows a question or a notice in a centered box and gives the caller a single yes or no. The
// constructor fixes the labels and the default button, Enter puts the focus there, and Paint wraps
// the text and adds the buttons to the form again on every call. Input that FormScreen passes to
// the form comes back through Apply, which ends in Finish. An empty cancel label turns the
// question into a notice with one button, where a cancel event counts as confirmed.
constexpr std::int32_t kConfirmBoxWidth = 54;
// Frame rows plus the blank row above the text, the blank row and the button
// row below it and the blank row at the bottom.
constexpr std::int32_t kBoxExtraRows = 7;

// Bytes outside A to Z pass unchanged, so the result depends on no locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The row cut so that it ends in "…" within the text columns.
std::string WithEllipsis(std::string_view row) {
  // Cutting by code points rather than bytes keeps a multi-byte character from being split.
  std::u32string points = Utf8ToUtf32(row);
  // A row of 48 points becomes 47 plus the ellipsis; a row of 20 just grows to 21.
  if (points.size() >= static_cast<std::size_t>(kConfirmTextColumns)) points.resize(kConfirmTextColumns - 1);
  points.push_back(U'\u2026');
  return Utf32ToUtf8(points);
}

}  // namespace

std::string MarkFirstLetter(std::string_view label) {
  if (label.empty() || label.find('~') != std::string_view::npos) return std::string(label);
  std::string out = "~";
  out += label.front();
  out += '~';
  out += label.substr(1);
  return out;
}

// cancelIsDefault_ reads the member cancelLabel_, not the moved-from parameter, so cancelLabel_
// must stay declared before it.
ConfirmDialog::ConfirmDialog(Shell* shell, std::string title, std::string text, std::string confirmLabel,
                             std::string cancelLabel, std::function<void(bool)> callback, ConfirmDefault choice)
    : FormScreen(shell),
      title_(std::move(title)),
      text_(std::move(text)),
      confirmLabel_(std::move(confirmLabel)),
      cancelLabel_(std::move(cancelLabel)),
      callback_(std::move(callback)),
      cancelIsDefault_(choice == ConfirmDefault::Cancel && !cancelLabel_.empty()) {
  // Equal first letters would give both buttons the same hotkey, so neither is marked: Reset and
  // Cancel are marked at R and C, while Close and Cancel stay plain.
  if (!confirmLabel_.empty() && !cancelLabel_.empty() &&
      LowerAscii(confirmLabel_.front()) != LowerAscii(cancelLabel_.front())) {
    confirmLabel_ = MarkFirstLetter(confirmLabel_);
    cancelLabel_ = MarkFirstLetter(cancelLabel_);
  }
}

void ConfirmDialog::Enter() { form_.focusedId = cancelIsDefault_ ? kCancel : kConfirm; }

void ConfirmDialog::Paint(Painter& painter) {
  const std::vector<std::string> rows = WrapLines(text_, kConfirmTextColumns);
  const std::int32_t n = static_cast<std::int32_t>(rows.size());
  const CellRect box = painter.CenteredRect(kConfirmBoxWidth, n + kBoxExtraRows);
  const CellRect inner = painter.DrawDialogBox(box, ToUpperAscii(title_));
  const BoxStyle& style = painter.theme->dialog;

  // The text keeps to the rows above the blank row over the buttons; when the
  // box was clamped and rows are left out, the last shown row says so.
  const std::int32_t room = std::max(0, inner.height - 5);
  // With an inner height of 10 there is room for 5 rows: text on rows 1 to 5, a blank row 6,
  // buttons on row 7.
  const std::int32_t shown = std::min(n, room);
  for (std::int32_t i = 0; i < shown; ++i) {
    const bool cut = shown < n && i == shown - 1;
    painter.PutText(inner.x + 2, inner.y + 1 + i, cut ? WithEllipsis(rows[i]) : rows[i], style.body);
  }

  form_.Begin(painter, style);
  const std::int32_t buttonRow = inner.y + inner.height - 3;
  const std::int32_t c = MarkupWidth(confirmLabel_);
  const std::int32_t k = MarkupWidth(cancelLabel_);
  // A button is its label plus 4, with 4 columns between the two: widths 5 and 6 give 9 + 14 = 23,
  // and the second button starts at left + 13 and is 10 wide.
  const std::int32_t total = c + 4 + (HasCancel() ? k + 8 : 0);
  const std::int32_t left = inner.x + (inner.width - total) / 2;
  form_.AddButton(kConfirm, left, buttonRow, c + 4, confirmLabel_, /*isDefault=*/!cancelIsDefault_, /*enabled=*/true);
  if (HasCancel()) {
    form_.AddButton(kCancel, left + c + 8, buttonRow, k + 4, cancelLabel_, /*isDefault=*/cancelIsDefault_,
                    /*enabled=*/true);
  }
  form_.End();
}

void ConfirmDialog::Apply(const FormEvent& event) {
  if (event.kind == FormEventKind::Activated) {
    if (event.id == kConfirm) Finish(true);
    if (event.id == kCancel) Finish(false);
  } else if (event.kind == FormEventKind::Cancel) {
    // A notice is simply acknowledged.
    Finish(!HasCancel());
  }
}

void ConfirmDialog::DescribeStatus(StatusInfo& status) {
  status.filled = true;
  status.title = "NOTE";
  status.hints.push_back({.keyText = "Enter", .label = "Choose", .virtualKey = Vk::Enter, .enabled = true});
  status.hints.push_back(
      {.keyText = "Esc", .label = HasCancel() ? "Cancel" : "Close", .virtualKey = Vk::Escape, .enabled = true});
}

const char* ConfirmDialog::Name() const { return "confirm"; }

void ConfirmDialog::Finish(bool confirmed) {
  if (answered_) return;
  // Set before the callback runs, so a callback that leads back here cannot answer twice.
  answered_ = true;
  done = true;
  shell()->PlaySound(confirmed ? InterfaceSound::Accept : InterfaceSound::Back);
  // Calling an empty std::function would throw, hence the test.
  if (callback_) callback_(confirmed);
}

std::unique_ptr<Screen> MakeConfirmDialog(Shell& shell, std::string_view title, std::string_view text,
                                          std::string_view ok_label, std::string_view cancel_label,
                                          ConfirmDefault choice, std::function<void(bool)> callback) {
  // The views are copied into strings, so the caller's text need not outlive this call.
  return std::make_unique<ConfirmDialog>(&shell, std::string(title), std::string(text), std::string(ok_label),
                                         std::string(cancel_label), std::move(callback), choice);
}

}  // namespace Vesk
