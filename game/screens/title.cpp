// The Title screen: banner, version line, the menu and its actions.
#include "game/screens/title.h"

#include <algorithm>
#include <memory>

#include "game/screen/virtual_keys.h"
#include "game/screens/menu_screen.h"
#include "game/screens/screens.h"
#include "game/screens/version.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Draws the main menu and carries out its items. Paint rebuilds the form from the item table and
// the shell's unlock stage, so keys and pointer meet the controls of the last paint. A key goes
// through the form and comes back as a form event, which Apply turns into a call of Choose; Choose
// checks the lock again before it calls the shell. The banner has its own path: BannerRows joins
// letters of the font below into seven text rows, and PaintBanner packs those into four rows of
// half-block cells.
constexpr BannerGlyph kBannerFont[] = {
    {'T', {"######", "######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  "}},
    {'A', {" #### ", "##  ##", "##  ##", "######", "##  ##", "##  ##", "##  ##"}},
    {'V', {"##  ##", "##  ##", "##  ##", "##  ##", "##  ##", " #### ", "  ##  "}},
    {'R', {"##### ", "##  ##", "##  ##", "##### ", "## ## ", "##  ##", "##  ##"}},
    {'I', {"####", " ## ", " ## ", " ## ", " ## ", " ## ", "####"}},
    {'N', {"##  ##", "### ##", "######", "## ###", "##  ##", "##  ##", "##  ##"}},
    {'E', {"######", "##    ", "##    ", "##### ", "##    ", "##    ", "######"}},
    {'S', {" #####", "##    ", "##    ", " #### ", "    ##", "    ##", "##### "}},
    {'K', {"##  ##", "## ## ", "####  ", "###   ", "####  ", "## ## ", "##  ##"}},
};

constexpr char kGameName[] = "TAVRIN VESK";

// The banner band of a seven-row glyph row: 1, 2 or 3.
std::int32_t BandOf(std::int32_t row) { return row < 2 ? 1 : (row < 5 ? 2 : 3); }

const vx::Color& BannerColor(const Theme& theme, std::int32_t band) {
  return theme.artColors[static_cast<std::size_t>(band - 1)];
}

// Positions past the last row or past a row's end count as blank, so rows of uneven length are
// read within bounds.
bool Inked(const std::vector<std::string>& rows, std::int32_t row, std::int32_t column) {
  if (row >= static_cast<std::int32_t>(rows.size())) return false;
  const std::string& text = rows[static_cast<std::size_t>(row)];
  return static_cast<std::int32_t>(text.size()) > column && text[static_cast<std::size_t>(column)] == '#';
}

// "0.7.0" gives "0.7": the version cut before its second '.'.
std::string ShortVersion(std::string_view version) {
  const std::size_t first = version.find('.');
  // With no '.' the text comes back whole. With only one, the second find gives npos and substr
  // keeps everything, so "0.7" stays "0.7".
  if (first == std::string_view::npos) return std::string(version);
  return std::string(version.substr(0, version.find('.', first + 1)));
}

// The first `count` code points of the text (all of it when shorter).
std::string CutToCodePoints(std::string_view text, std::int32_t count) {
  // Paint passes a computed width that can fall to zero or below in a narrow box; this return
  // comes before the cast to size_t, which would make a negative count huge.
  if (count <= 0) return {};
  std::u32string points = Utf8ToUtf32(text);
  if (points.size() > static_cast<std::size_t>(count)) points.resize(static_cast<std::size_t>(count));
  return Utf32ToUtf8(points);
}

struct TitleItem {
  std::uint32_t id;
  const char* label;
  const char* help;
};

// The order here is the order on screen. The letter between tildes is the item's Alt key, which
// Automate probes for three of the items. Continue has no help text here because Paint composes it
// from the ticket.
constexpr TitleItem kTitleItems[] = {
    {Title::kContinue, "~C~ontinue", ""},
    {Title::kBoard, "Ticket ~b~oard", "Shifts and tickets."},
    {Title::kBinder, "~S~pec binder", "The LC-1 manual and protocol references."},
    {Title::kOptions, "~O~ptions", "Sound, display, and play settings."},
    {Title::kCredits, "C~r~edits", "Credits and license notices."},
    {Title::kExit, "E~x~it to DOS", "Closes Tavrin Vesk."},
};

constexpr std::uint32_t kAltX = Vk::A + ('X' - 'A');

}  // namespace

const BannerGlyph* FindBannerGlyph(char letter) {
  for (const BannerGlyph& glyph : kBannerFont) {
    if (glyph.letter == letter) return &glyph;
  }
  return nullptr;
}

// All seven rows grow by the same amount at each step, so they stay equally long; PaintBanner
// relies on this when it takes the width from row 0. "TAVRIN VESK" comes to 70 columns: 39 for the
// first word, 4 for the blank and 27 for the second.
std::vector<std::string> Title::BannerRows(std::string_view text) {
  std::vector<std::string> rows(7);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') {
      for (std::string& row : rows) row += "    ";
      continue;
    }
    const BannerGlyph* glyph = FindBannerGlyph(text[i]);
    if (glyph == nullptr) continue;
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k] += glyph->rows[k];
    // No gap goes after the last letter or before a space, so a word break is exactly the four
    // columns of the space.
    if (i + 1 < text.size() && text[i + 1] != ' ') {
      for (std::string& row : rows) row += ' ';
    }
  }
  return rows;
}

void Title::PaintBanner(Painter& painter, const std::vector<std::string>& rows, std::int32_t column,
                        std::int32_t row) {
  if (rows.empty()) return;
  const Theme& theme = *painter.theme;
  const vx::Color& background = theme.screen.background;
  const std::int32_t width = static_cast<std::int32_t>(rows[0].size());
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t upperRow = 2 * i;
    const std::int32_t lowerRow = 2 * i + 1;
    for (std::int32_t c = 0; c < width; ++c) {
      const bool upper = Inked(rows, upperRow, c);
      // Seven rows fill three and a half cell rows: the fourth cell row has row 6 as its upper
      // half and nothing below it.
      const bool lower = lowerRow < 7 && Inked(rows, lowerRow, c);
      const std::int32_t upperBand = BandOf(upperRow);
      const std::int32_t lowerBand = BandOf(lowerRow);
      // A full block has one colour, so both halves must lie in the same band. Rows 4 and 5 share
      // a cell but are in bands 2 and 3; there the upper half block below is used, with band 3 as
      // the cell's background.
      if (upper && lower && upperBand == lowerBand) {
        painter.PutCell(column + c, row + i, U'\u2588', {BannerColor(theme, upperBand), background, false});
      } else if (upper) {
        const vx::Color& under = lower ? BannerColor(theme, lowerBand) : background;
        painter.PutCell(column + c, row + i, U'\u2580', {BannerColor(theme, upperBand), under, false});
      } else if (lower) {
        painter.PutCell(column + c, row + i, U'\u2584', {BannerColor(theme, lowerBand), background, false});
      }
    }
  }
}

// Continue, Options and Exit are never locked. The stage limits here must match the item count in
// Paint, which sizes the box from the same stages.
bool Title::IsItemLocked(std::uint32_t id) const {
  const std::int32_t stage = shell()->UnlockStage();
  if (id == kBoard || id == kBinder) return stage < 1;
  if (id == kCredits) return stage < 3;
  return false;
}

std::string Title::TicketLabel(const std::string& ticket) const {
  if (ticket.empty()) return {};
  const tb::Mission* mission = shell()->campaign().FindMission(ticket);
  if (mission == nullptr) return {};
  return ticket.substr(0, 4) + " " + mission->title;
}

void Title::Choose(std::uint32_t id) {
  // The range test comes first because IsItemLocked answers false for ids it does not know. The
  // lock is tested here as well as in Paint, so a direct call cannot open a hidden item.
  if (id < kContinue || id > kExit || IsItemLocked(id)) return;
  Shell& shell = *this->shell();
  switch (id) {
    case kContinue: {
      // The ticket is asked for anew, not taken from the last paint, so the bench opens on the
      // shell's current one.
      const std::string ticket = shell.ContinueTicket();
      if (ticket.empty()) return;
      shell.PlaySound(InterfaceSound::Accept);
      shell.OpenBench(ticket);
      break;
    }
    case kBoard:
      shell.PlaySound(InterfaceSound::Accept);
      shell.OpenBoard("");
      break;
    case kBinder:
      shell.PlaySound(InterfaceSound::Open);
      shell.OpenBinder("");
      break;
    case kOptions:
      shell.OpenOptions();
      break;
    case kCredits:
      shell.OpenCredits();
      break;
    case kExit:
      AskExit(shell, "Exit to DOS?");
      break;
    default:
      break;
  }
}

void Title::Apply(const FormEvent& event) {
  if (event.kind == FormEventKind::Cancel) {
    Choose(kExit);
  } else if (event.kind == FormEventKind::Activated) {
    Choose(event.id);
  }
}

void Title::Enter() {
  shell()->SetPresence("At the main menu");
  form_.focusedId = kContinue;
}

void Title::Paint(Painter& painter) {
  Shell& shell = *this->shell();
  const CellRect area = painter.area;
  painter.ClearArea(area, Shading::Plain);

  const std::string ticket = shell.ContinueTicket();
  std::string label = TicketLabel(ticket);
  const std::int32_t stage = shell.UnlockStage();
  // Counts the rows the loop below will add: 3 at stage 0, 5 at stages 1 and 2, 6 from stage 3. A
  // new item or another unlock stage must change both places, or the box no longer fits its rows.
  const std::int32_t n = 3 + (stage >= 1 ? 2 : 0) + (stage >= 3 ? 1 : 0);
  // Room for the label plus 16 columns, at least 36, cut to the area less 4 but not below 20. An
  // 18-column label asks for 34 and gets 36; a 30-column one gets 46 if the area allows.
  const std::int32_t menuWidth = std::min(std::max(area.width - 4, 20), std::max(TextWidth(label) + 16, 36));
  // A third of the spare height goes above the banner. With 6 items in 25 rows that is (25 - 20) /
  // 3 = 1; a shorter area gives 0, so the top never rises above the area.
  const std::int32_t top = area.y + std::max(0, (area.height - (n + 14)) / 3);

  if (shell.Overlays().empty()) {
    const std::vector<std::string> rows = BannerRows(kGameName);
    PaintBanner(painter, rows, area.x + (area.width - static_cast<std::int32_t>(rows[0].size())) / 2, top);
  }

  const std::string version = "Version " + ShortVersion(kGameVersion) + " Demo";
  painter.PutText(area.x + (area.width - TextWidth(version)) / 2, top + 5, version,
                  {BannerColor(*painter.theme, 2), painter.theme->screen.background, false});

  const BoxStyle& style = painter.theme->window;
  const CellRect inner = painter.DrawBox({area.x + (area.width - menuWidth) / 2, top + 9, menuWidth, n + 4}, "MENU",
                                         style, BoxFocus::Active, DropShadow::Cast);

  // Cut on code points so that a title from a content folder never loses
  // half a character.
  const std::int32_t available = (inner.width - 2) - TextWidth("Continue") - 5;
  if (TextWidth(label) > available) label = CutToCodePoints(label, available);

  form_.Begin(painter, style);
  std::int32_t row = inner.y + 1;
  for (const TitleItem& item : kTitleItems) {
    if (IsItemLocked(item.id)) continue;
    // Continue stays in the menu without a ticket, but disabled. It depends on the ticket, not on
    // the label: a ticket the campaign does not know has an empty label and can still be opened.
    const bool enabled = item.id != kContinue || !ticket.empty();
    const char* keyText = item.id == kExit ? "Alt+X" : "";
    form_.AddCommand(item.id, inner.x + 1, row++, inner.width - 2, item.label,
                     item.id == kContinue ? std::string_view(label) : std::string_view(keyText), enabled);
    if (item.id == kContinue) {
      form_.SetHelp(label.empty() ? std::string("Opens the bench.") : "Opens " + label + " on the bench.");
    } else {
      form_.SetHelp(item.help);
    }
  }
  form_.End();

  // The blinking pointer marks Continue while the shell coaches its ticket. It can use the first
  // row unchecked because Continue heads the table and is never locked; it sits in the column left
  // free by the commands, which start at inner.x + 1.
  if (!ticket.empty() && shell.IsCoaching(ticket) && painter.CaretVisible()) {
    painter.PutCell(inner.x, inner.y + 1, U'\u25BA', {style.emphasis.foreground, style.body.background, false});
  }
}

bool Title::OnKey(const vx::ui::KeyEvent& event) {
  Apply(KeyWithFocusSound(*shell(), form_, event));
  return true;
}

bool Title::OnPointerMove(vx::Point position) {
  const std::uint32_t before = form_.hoveredId;
  form_.OnPointerMove(position);
  // Moving within one item or off the items is silent: the id is then unchanged or 0.
  if (form_.hoveredId != 0 && form_.hoveredId != before) shell()->PlaySound(InterfaceSound::Move, 0.5f);
  return true;
}

void Title::DescribeStatus(StatusInfo& status) {
  status.titleBarMenu = true;
  status.filled = true;
  status.title = "MENU";
  status.hints.push_back({.keyText = "Enter", .label = "Select", .virtualKey = Vk::Enter, .enabled = true});
  status.hints.push_back(
      {.keyText = "Alt+X", .label = "Exit", .virtualKey = kAltX, .modifiers = KeyMod::Alt, .enabled = true});
}

bool Title::ClearsStatusHint() const { return false; }

// Checks that the Alt keys of the three lockable items work exactly when the items are unlocked.
// It needs a paint since the last stage change, as the form holds the items of that paint. False
// means either an unknown command or a failed check.
bool Title::Automate(std::string_view command) {
  if (command != "check:unlock") return false;
  struct Probe {
    std::uint32_t id;
    char letter;
  };
  bool agrees = true;
  for (const Probe& probe : {Probe{kBoard, 'B'}, Probe{kBinder, 'S'}, Probe{kCredits, 'R'}}) {
    const std::uint32_t focused = form_.focusedId;
    const vx::ui::KeyEvent key{.virtual_key = static_cast<std::uint32_t>(Vk::A + (probe.letter - 'A')),
                               .modifiers = KeyMod::Alt};
    // The event goes straight to the form and its result is not passed to Apply, so the probe
    // opens no screen. The focus is put back afterwards because a key may move it.
    const FormEvent event = form_.OnKey(key);
    form_.focusedId = focused;
    const bool activates = event.kind == FormEventKind::Activated && event.id == probe.id;
    // Activation and lock must be opposites. At stage 0 the board is locked, so Alt+B must not
    // activate it; equal values mean that the form and the rule disagree.
    if (activates == IsItemLocked(probe.id)) agrees = false;
  }
  return agrees;
}

const char* Title::Name() const { return "title"; }

std::unique_ptr<Screen> MakeTitle(Shell& shell) { return std::make_unique<Title>(&shell); }

}  // namespace Vesk
