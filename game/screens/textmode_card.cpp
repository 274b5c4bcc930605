// The specimen card's panel placement (fixed on a full grid, flowing onto
// pages otherwise), its five panels, page keys, status and commands.
#include "game/screens/textmode_card.h"

#include <algorithm>
#include <memory>
#include <string>

#include "game/screen/virtual_keys.h"
#include "game/screens/screens.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Each panel has two sizes: the fixed rectangle holds on a full grid, while the flow size carries
// no position because PlacePanels works that out. The two may differ: SPEC is 24 rows tall when
// fixed but 16 when flowing, so its painter must measure from the rectangle it is given.
struct PanelSpec {
  const char* title;
  CellRect fixed;
  std::int32_t flowWidth;
  std::int32_t flowHeight;
};

// The order is the flow order and must match the Panel enum below, since both index placements_.
// The fixed rectangles must stay inside the full grid: LINE reaches furthest, to column 100 + 58 =
// 158 of 160 and row 29 + 12 = 41 of 50.
constexpr std::array<PanelSpec, TextModeCard::kPanelCount> kPanels = {{
    {"SPEC", {2, 2, 58, 24}, 58, 16},
    {"VERIFY", {66, 3, 56, 24}, 54, 18},
    {"CARD", {8, 28, 52, 9}, 52, 9},
    {"GLYPHS", {64, 30, 34, 10}, 34, 10},
    {"LINE", {100, 29, 58, 12}, 58, 12},
}};
enum Panel : std::size_t { kSpec, kVerify, kCard, kGlyphs, kLinePanel };

constexpr std::int32_t kFullColumns = 160;
constexpr std::int32_t kFullRows = 50;
// More rows than the 8 the SPEC list shows, so that its scroll bar has a range: the first visible
// row can go up to 14 - 8 = 6.
constexpr std::int32_t kListRows = 14;
constexpr std::uint32_t kPageUp = 0x21, kPageDown = 0x22;
// Shared by the text field in PaintVerify and the "field" command, which focuses it by this id.
constexpr std::uint32_t kFieldItem = 9;
// A window-set panel with a drop shadow; returns its inside.
CellRect DrawPanel(Painter& painter, const CellRect& rect, std::string_view title, const BoxStyle& style,
                   BoxFocus focus) {
  return painter.DrawBox(rect, title, style, focus, DropShadow::Cast);
}

constexpr std::string_view kHint = "Hover text and hints appear at the right of the status line.";

}  // namespace

// Selects the fourth list row, "1-04 Loopback", and gives the text field its sample content; both
// live in members, so they last from one paint to the next.
TextModeCard::TextModeCard(Shell* shell) : Screen(shell) {
  list_.selected = 3;
  field_.text = "C:\\VESK\\FIRMWARE";
  field_.caret = 9;
}

std::unique_ptr<Screen> MakeTextModeCard(Shell& shell) { return std::make_unique<TextModeCard>(&shell); }

// Runs on every paint, before any panel is drawn, because it settles placements_, pageCount_ and
// page_ from the grid of that moment. Panels flow left to right, then down, then onto a new page.
// In an 80 by 25 area at the origin, SPEC takes page 0, VERIFY page 1, CARD and GLYPHS page 2 and
// LINE page 3.
void TextModeCard::PlacePanels(const Painter& painter) {
  if (painter.grid->columns >= kFullColumns && painter.grid->rows >= kFullRows) {
    // A full grid shows everything on page 0, so a page chosen earlier on a smaller grid is
    // dropped here.
    for (std::size_t i = 0; i < kPanelCount; ++i) placements_[i] = {kPanels[i].fixed, 0};
    pageCount_ = 1;
    page_ = 0;
    return;
  }
  const CellRect& area = painter.area;
  const std::int32_t x0 = area.x + 2;
  const std::int32_t y0 = area.y + 1;
  const std::int32_t right = area.x + area.width;
  const std::int32_t bottom = area.y + area.height;
  std::int32_t rowBottom = 0;  // the lowest panel bottom of the current row
  for (std::size_t i = 0; i < kPanelCount; ++i) {
    const std::int32_t w = kPanels[i].flowWidth;
    const std::int32_t h = kPanels[i].flowHeight;
    if (i == 0) {
      placements_[i] = {{x0, y0, w, h}, 0};
      rowBottom = y0 + h;
      continue;
    }
    const Placement& previous = placements_[i - 1];
    // Tries the place beside the previous panel first, three columns on and level with its top.
    Placement p{{previous.rect.x + previous.rect.width + 3, previous.rect.y, w, h}, previous.page};
    // Wraps when fewer than two columns would stay free at the right. In 80 columns VERIFY would
    // start at 2 + 58 + 3 = 63 and need 63 + 54 + 2 = 119, so it goes back to the left edge, two
    // rows below the tallest panel of the row.
    if (p.rect.x != x0 && p.rect.x + w + 2 > right) {
      p.rect.x = x0;
      p.rect.y = rowBottom + 2;
      rowBottom = 0;
    }
    // A panel already at the top row stays there even when it is too tall, since another page
    // would give it no more room.
    if (p.rect.y != y0 && p.rect.y + h + 1 > bottom) {
      p.rect.x = x0;
      p.rect.y = y0;
      ++p.page;
      rowBottom = 0;
    }
    // rowBottom was set to 0 on a wrap or page turn, so the maximum covers the panels of the
    // current row alone.
    rowBottom = std::max(rowBottom, p.rect.y + h);
    placements_[i] = p;
  }
  // Page numbers only rise along the array, so the last panel has the highest. The clamp catches a
  // page_ left too high by a larger page count or by the "page" command.
  pageCount_ = placements_.back().page + 1;
  page_ = std::clamp(page_, 0, pageCount_ - 1);
}

void TextModeCard::Paint(Painter& painter) {
  painter.ClearArea(painter.area, Shading::Shaded);
  PlacePanels(painter);
  if (Shown(kSpec)) {
    PaintSpec(painter, placements_[kSpec].rect);
  } else {
    // Both forms get their Begin and End pair on every paint; with SPEC on another page, nothing
    // is added between them.
    listForm_.Begin(painter, shell()->theme().window);
    listForm_.End();
  }
  if (Shown(kVerify)) {
    PaintVerify(painter, placements_[kVerify].rect);
  } else {
    controls_.Begin(painter, shell()->theme().dialog);
    controls_.End();
  }
  if (Shown(kCard)) PaintCard(painter, placements_[kCard].rect);
  if (Shown(kGlyphs)) PaintGlyphs(painter, placements_[kGlyphs].rect);
  if (Shown(kLinePanel)) PaintLine(painter, placements_[kLinePanel].rect);
  painter.SetStatusHint(kHint);
}

void TextModeCard::PaintSpec(Painter& painter, const CellRect& rect) {
  const BoxStyle& w = shell()->theme().window;
  const CellRect inner = DrawPanel(painter, rect, "SPEC", w, BoxFocus::Active);
  const std::int32_t ix = inner.x;
  const std::int32_t iy = inner.y;
  painter.PutText(ix + 1, iy, "Body text in the window's paper.", w.body);
  painter.PutText(ix + 1, iy + 1, "EMPHASIS for values that matter", w.emphasis);
  painter.PutText(ix + 1, iy + 2, "Label", w.label);
  painter.PutText(ix + 12, iy + 2, "a value after a label", w.body);
  painter.PutText(ix + 1, iy + 3, "Dim text, secondary", w.dim);
  painter.PutMarkup(ix + 1, iy + 4, "A ~h~otkey letter", w.body, w.hotkey);
  // Runs over the panel's full width, not the inside, so that it meets the frame on both sides.
  painter.DrawHorizontalRule(rect.x, iy + 5, rect.width, w.frame, LineWeight::Single);
  // The length is counted from the rectangle's bottom, so the divider ends on the frame's last row
  // at either panel height.
  painter.DrawVerticalRule(ix + 32, iy + 5, rect.y + rect.height - (iy + 5), w.frame, LineWeight::Single);
  painter.PutText(ix + 34, iy + 6, "Column", w.label);
  painter.PutText(ix + 34, iy + 7, "beside a", w.body);
  painter.PutText(ix + 34, iy + 8, "divider", w.body);

  const CellRect listRect{ix + 1, iy + 6, 30, 8};
  list_.SetContent(listRect, kListRows);
  // The selection and scroll position are brought into range before the loop uses them.
  list_.selected = std::clamp(list_.selected, 0, kListRows - 1);
  list_.first = std::clamp(list_.first, 0, kListRows - listRect.height);
  // The last column is left out of the row fill for the scroll bar.
  const std::int32_t rowWidth = listRect.width - 1;
  const std::int32_t last = std::min(list_.first + listRect.height, kListRows);
  for (std::int32_t i = list_.first; i < last; ++i) {
    const std::int32_t y = listRect.y + (i - list_.first);
    const CellStyle* style = &w.body;
    // Item 1 is the scroll bar added below, so the list counts as focused when that bar has the
    // focus.
    if (i == list_.selected) style = listForm_.focusedId == 1 ? &w.selection : &w.selectionUnfocused;
    painter.FillRect({listRect.x, y, rowWidth, 1}, *style, U' ');
    const char* mark = i == 0 ? "\u221A" : i > 9 ? "\u25A0" : " ";
    painter.PutText(listRect.x + 1, y, mark, *style);
    painter.PutText(listRect.x + 3, y, "1-0" + std::to_string(i + 1) + (i % 3 == 0 ? " Loopback" : " Framing"),
                    *style);
  }
  listForm_.Begin(painter, w);
  listForm_.AddScrollBar(1, list_, true);
  listForm_.End();
}

// Shows live controls in the upper part and fixed samples below. Checked states and the slider
// position are passed as constants on each paint; field_ is the one value kept in a member.
void TextModeCard::PaintVerify(Painter& painter, const CellRect& rect) {
  const BoxStyle& d = shell()->theme().dialog;
  const CellRect inner = painter.DrawDialogBox(rect, "VERIFY");
  const std::int32_t ix = inner.x;
  const std::int32_t iy = inner.y;
  const std::int32_t bx = ix + 2;
  const std::int32_t bw = inner.width - 4;
  controls_.Begin(painter, d);
  controls_.AddCheckBox(2, bx, iy + 1, bw, "~C~heck box", true, true);
  controls_.AddCheckBox(3, bx, iy + 2, bw, "Check box, off", false, true);
  controls_.AddRadio(5, bx, iy + 3, 14, "~R~adio", true, true);
  controls_.AddRadio(6, ix + 16, iy + 3, 14, "Radio", false, true);
  // The percentage is separate text, so it has to be changed together with 0.6.
  controls_.AddSlider(7, bx, iy + 4, bw, "~S~lider", 10, 12, 0.6f, " 60%", true);
  controls_.AddCommand(8, bx, iy + 5, bw, "Menu ~i~tem", "3 new", true);
  controls_.AddCheckBox(4, bx, iy + 6, bw, "Disabled", false, false);
  painter.PutText(ix + 3, iy + 7, "Field", d.label);
  controls_.AddTextField(kFieldItem, {ix + 10, iy + 7, 24, 1}, field_, true);
  controls_.SetHelp(kHint);
  controls_.End();

  // Drawn straight by the painter and not added to controls_, so each button state shows whatever
  // the real focus is.
  painter.DrawMenuItem(bx, iy + 9, 10, "Plain", ButtonState::None, d);
  painter.DrawMenuItem(ix + 15, iy + 9, 12, "Default", ButtonState::Default, d);
  painter.DrawMenuItem(ix + 30, iy + 9, 12, "Focused", ButtonState::Focused, d);
  painter.DrawMenuItem(bx, iy + 12, 10, "Pressed", ButtonState::Pressed, d);
  painter.DrawMenuItem(ix + 15, iy + 12, 12, "Disabled", ButtonState::Disabled, d);
  painter.DrawMenuItem(ix + 30, iy + 12, 12, "~H~otkey", ButtonState::None, d);
  painter.DrawScrollBar(ix + inner.width - 1, iy, inner.height, 40, 10, 12, d, BarOrientation::Vertical);
  painter.DrawScrollBar(bx, iy + 15, 30, 40, 10, 30, d, BarOrientation::Horizontal);
}

void TextModeCard::PaintCard(Painter& painter, const CellRect& rect) {
  const BoxStyle& w = shell()->theme().window;
  const CellRect inner = DrawPanel(painter, rect, "CARD", w, BoxFocus::Inactive);
  painter.PutText(inner.x + 1, inner.y, "An inactive window: single frame.", w.body);
  // Both number forms are literals that must agree: hex C1 is 12 x 16 + 1 = 193.
  painter.PutText(inner.x + 1, inner.y + 2, "a  $00C1  193", w.body);
  painter.PutText(inner.x + 1, inner.y + 3, "b  $0003    3", w.emphasis);
}

void TextModeCard::PaintGlyphs(Painter& painter, const CellRect& rect) {
  const Theme& theme = shell()->theme();
  const BoxStyle& w = theme.window;
  const CellRect inner = DrawPanel(painter, rect, "GLYPHS", w, BoxFocus::Inactive);
  const std::int32_t ix = inner.x;
  const std::int32_t iy = inner.y;
  using L = LineWeight;
  // Three pairings of frame and rule weights, to show the joints between them. The frames are 9
  // cells wide and start 10 apart, which leaves one blank column between them.
  const struct {
    std::int32_t column;
    L frame, across, down;
  } frames[] = {{1, L::Single, L::Single, L::Single},
                {11, L::Double, L::Double, L::Single},
                {21, L::Single, L::Double, L::Double}};
  for (const auto& f : frames) {
    const std::int32_t fx = ix + f.column;
    painter.DrawFrame({fx, iy, 9, 5}, w.frame, f.frame);
    // The rules cross at row 2 and column 4, the middle of a 9 by 5 frame.
    painter.DrawHorizontalRule(fx, iy + 2, 9, w.frame, f.across);
    painter.DrawVerticalRule(fx + 4, iy, 5, w.frame, f.down);
  }
  painter.PutText(ix + 1, iy + 6,
                  "\u2588\u2580\u2584\u258C\u2590 \u2591\u2591\u2592\u2592\u2593\u2593 "
                  "\u221A\u25A0\u25BA\u25C4\u25B2\u25BC\u2191\u2193\u2192\u2190\u00B0\u00B7\u2022",
                  w.body);
  painter.PutText(ix + 1, iy + 7, "Console", w.body);
  painter.PutText(ix + 9, iy + 7, " C:\\>VESK ", theme.console);
}

void TextModeCard::PaintLine(Painter& painter, const CellRect& rect) {
  const Theme& theme = shell()->theme();
  const BoxStyle& w = theme.window;
  const CellRect inner = DrawPanel(painter, rect, "LINE", w, BoxFocus::Active);
  const std::int32_t ix = inner.x;
  const std::int32_t iy = inner.y;
  // Holds pointers to the theme's colours. The lane count is repeated as 8 in the loop and in the
  // trace cursor's height, and the logo row sits just below, so a new lane touches all three.
  const struct {
    const char* label;
    const char* data;
    const vx::Color* color;
  } lanes[] = {
      {"SPEC TX", "C1 67 03 01 48 49 21 07 9E", &theme.lineSpecTx},
      {"TX", "C1 67 03 01 48 49 21 07", &theme.lineTx},
      {"RX", "06", &theme.lineRx},
      {"HOST IN", "48 49 21", &theme.lineHostIn},
      {"GOOD", "8 of 8 passed", &theme.good},
      {"BAD", "Test 3 of 8: FAIL", &theme.bad},
      {"WARN", "[      ]", &theme.warn},
      {"TIMER", "T0 T0 T0", &theme.timer},
  };
  for (std::int32_t i = 0; i < 8; ++i) {
    painter.PutText(ix + 1, iy + i, lanes[i].label, w.label);
    painter.PutText(ix + 11, iy + i, lanes[i].data, {*lanes[i].color, w.body.background, false});
  }
  // Stands under the ninth byte of the SPEC TX lane: that byte starts at 11 + 8 x 3 = 35, so "9F"
  // lines up with "9E" above it.
  painter.PutText(ix + 35, iy + 1, "9F", theme.alert);
  painter.PutText(ix + 38, iy + 1, "FAIL", theme.failMark);
  // Comes after the lane text, which would otherwise be written over it. Columns 20 and 21 hold
  // the fourth byte of a lane, as 11 + 3 x 3 = 20.
  painter.Restyle({ix + 20, iy, 2, 8}, theme.traceCursor);
  painter.PutText(ix + 1, iy + 9, "Logo", w.label);
  for (std::int32_t band = 0; band < 3; ++band) {
    painter.PutText(ix + 11 + 3 * band, iy + 9, "\u2588\u2588\u2588",
                    {theme.artColors[static_cast<std::size_t>(band)], theme.screen.background, false});
  }
}

bool TextModeCard::OnKey(const vx::ui::KeyEvent& event) {
  // With one page the keys are left unused; the count is that of the last paint.
  if (pageCount_ < 2) return false;
  if (event.virtual_key == kPageDown) {
    page_ = (page_ + 1) % pageCount_;
    return true;
  }
  if (event.virtual_key == kPageUp) {
    // Adding pageCount_ keeps the sum from going negative: from page 0 of 4 it gives 3 % 4 = 3,
    // where -1 % 4 would be -1.
    page_ = (page_ + pageCount_ - 1) % pageCount_;
    return true;
  }
  return false;
}

void TextModeCard::DescribeStatus(StatusInfo& status) {
  // After the "bare" command the status is left as the caller passed it.
  if (bare_) return;
  status.filled = true;
  status.titleBarMenu = true;
  status.title = "HELP";
  status.menu = {{.label = "~B~oard", .virtualKey = 'B', .modifiers = KeyMod::Alt}, {.label = "2-03 Sync Hunt"}};
  status.hints = {
      {.keyText = "F1", .label = "Help", .virtualKey = 112, .enabled = true},
      {.keyText = "F5", .label = "Run", .virtualKey = 116, .enabled = true},
      {.keyText = "F6", .label = "Step", .virtualKey = 117, .enabled = true},
      {.keyText = "F8", .label = "Verify", .virtualKey = 119, .enabled = true},
      {.keyText = "F10", .label = "Menu", .virtualKey = 121, .enabled = true},
  };
  // The hint appears under the same condition as the page keys in OnKey.
  if (pageCount_ > 1) {
    status.hints.push_back({.keyText = "PgDn", .label = "Next page", .virtualKey = kPageDown, .enabled = true});
  }
}

bool TextModeCard::Automate(std::string_view command) {
  if (command == "toast") {
    shell()->Toast("Firmware saved.", ToastKind::Notice);
  } else if (command == "alert") {
    shell()->Toast("Assembly failed: 2 errors.", ToastKind::Alert);
  } else if (command == "bare") {
    bare_ = true;
  } else if (command == "crt") {
    shell()->ChangeSettings([](Settings& settings) { settings.crt = true; }, Persist::Later);
  } else if (command == "field") {
    controls_.focusedId = kFieldItem;
  } else if (command.size() == 5 && command.substr(0, 4) == "page" && command[4] >= '1' && command[4] <= '9') {
    // "page3" sets page_ to 2. The number is not checked against pageCount_ here; the next
    // PlacePanels clamps it, or resets it to 0 on a full grid.
    page_ = command[4] - '1';
  } else {
    return false;
  }
  return true;
}

}  // namespace Vesk
