// The Credits overlay: layout and closing.
#include "game/screens/credits.h"

#include <memory>
#include <string>

#include "game/screen/virtual_keys.h"
#include "game/screens/screens.h"
#include "game/screens/version.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "game/textmode/wrap.h"

namespace Vesk {
namespace {

// Shows headed credit lines, the version and a licence note in a centered box until the player
// closes it. Paint first counts the wrapped rows to size the box, then draws downward with a
// running row and puts the Close button under the note. Apply sets the done flag on that button or
// on a cancel event. The table has static storage, so the span handed to the overlay stays valid
// for its whole life.
constexpr CreditSection kCredits[] = {
    {"Design and programming", "The Tavrin Vesk workshop crew."},
    {"Published by", "Quellmark Games"},
    {"Music and sound", "Written in Sonel and synthesized live by Tavrin while you play."},
    {"Fonts", "Unscii (public domain) and JetBrains Mono (OFL)."},
    {"Built with", "VXI and Tavrin."},
};

constexpr char kLicenceNote[] = "License notices are in THIRD_PARTY_LICENSES.txt beside the game.";
constexpr std::int32_t kValueColumns = 30;
constexpr std::int32_t kValueRows = 4;
constexpr std::int32_t kNoteColumns = 56;

// Wraps the text just to count its rows; the width must be the one the text is later drawn with,
// or the box height will not match.
std::int32_t RowsOf(std::string_view text, std::int32_t width) {
  return static_cast<std::int32_t>(WrapParagraph(text, width).size());
}

}  // namespace

std::span<const CreditSection> GameCredits() { return kCredits; }

void Credits::Apply(const FormEvent& event) {
  const bool close = event.kind == FormEventKind::Cancel ||
                     (event.kind == FormEventKind::Activated && event.id == kClose);
  // Other form events leave the overlay open and silent.
  if (!close) return;
  shell()->PlaySound(InterfaceSound::Back);
  done = true;
}

void Credits::Enter() { form_.focusedId = kClose; }

void Credits::Paint(Painter& painter) {
  std::int32_t sectionRows = 0;
  for (const CreditSection& section : sections_) sectionRows += RowsOf(section.value, kValueColumns);
  const std::int32_t noteRows = RowsOf(kLicenceNote, kNoteColumns);
  // Rows besides the wrapped text. With 6 section rows and 2 note rows the box is 19 high in the
  // modern look and 20 otherwise.
  const std::int32_t frameRows = painter.theme->look == Look::Modern ? 11 : 12;
  const CellRect inner = painter.DrawDialogBox(painter.CenteredRect(62, frameRows + sectionRows + noteRows), "CREDITS");
  const BoxStyle& style = painter.theme->dialog;
  const std::int32_t x = inner.x + 2;

  painter.PutText(x, inner.y + 1, std::string("TAVRIN VESK ") + kGameVersion + " DEMO", style.emphasis);
  // The title is on row 1, so starting at 3 leaves one blank row under it.
  std::int32_t row = inner.y + 3;
  for (const CreditSection& section : sections_) {
    painter.PutText(x, row, section.heading, style.label);
    // A long value still moves the next section down by all its rows, but
    // only its first four are written.
    row += painter.PutParagraph({inner.x + 28, row, kValueColumns, kValueRows}, section.value, style.body);
  }
  painter.PutParagraph({x, row + 1, kNoteColumns, noteRows}, kLicenceNote, style.body);

  form_.Begin(painter, style);
  // The note fills row + 1 to row + noteRows, which leaves three rows free above the button: with
  // 2 note rows it sits at row + 6.
  form_.AddButton(kClose, inner.x + (inner.width - 9) / 2, row + noteRows + 4, 9, "Close", /*isDefault=*/true,
                  /*enabled=*/true);
  form_.End();
}

void Credits::DescribeStatus(StatusInfo& status) {
  status.filled = true;
  status.title = "CREDITS";
  status.hints.push_back({.keyText = "Esc", .label = "Close", .virtualKey = Vk::Escape, .enabled = true});
}

const char* Credits::Name() const { return "credits"; }

std::unique_ptr<Screen> MakeCredits(Shell& shell) { return std::make_unique<Credits>(&shell, GameCredits()); }

}  // namespace Vesk
