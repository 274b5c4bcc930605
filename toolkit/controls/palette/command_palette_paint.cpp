// The command palette's painting: the scrim, the card with its title, the
// rows (or the empty text) and the hint line.
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/palette/command_palette.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Draws the open palette from state that filtering, pointer and key handling and arrangement have
// left behind, and changes none of it. The background pass lays the backdrop over the whole
// bounds; the main pass then draws frame, title, rows and hint in that order, so each row's text
// lands on top of its highlight. The rectangles come from the last arrangement, and while the
// palette is closed both passes draw nothing.
Renderer::TextStyle TextStyleOf(float size, bool bold, std::int32_t halign, bool literal) {
  return {.size = size,
          .bold = bold ? FontBold::Yes : FontBold::No,
          .halign = halign,
          .valign = kTextAlignCentre,
          .ellipsis = true,
          .literal = literal ? Renderer::Literal::Yes : Renderer::Literal::No};
}

}  // namespace

void CommandPaletteDialog::OnPaintBackground(Renderer& renderer) {
  if (open) PaintBackdrop(renderer, Bounds());
}

void CommandPaletteDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const float s = UiScale();
  PaintDialogFrame(renderer, cardRect, title);
  // A retro frame shows the title in its own caption.
  if (ChromeDialogCaptionHeight() <= 0)
    renderer.DrawText(title, {cardRect.x + 18 * s, cardRect.y + 12 * s, cardRect.width - 36 * s, 28 * s},
                      ThemeColorNumber(theme_number::kText),
                      TextStyleOf(ThemeMetricNumber(theme_number::kFontSizeTitle), true, 0, false));
  const float body_size = ThemeMetricNumber(theme_number::kFontSize);
  if (visibleRows.empty()) {
    // The alignment numbers are 0 for the leading edge, 1 for centred and 2 for right-aligned. The
    // list area is one row high here, so the text sits where the first row would be.
    Renderer::TextStyle centred = TextStyleOf(body_size, false, 1, false);
    renderer.DrawText(emptyText, listRect, ThemeColorNumber(theme_number::kTextSecondary), centred);
  }
  ChromePainter& painter = CurrentChromePainter();
  for (std::size_t i = 0; i < visibleRows.size(); ++i) {
    const Command& c = commands[visibleRows[i]];
    // Must use the same row step as RowTitleRect, RowDetailRect and RowAtPoint, or highlight, text
    // and clicks drift apart. At scale 1.5 row 2 starts 2 * 38 * 1.5 = 114 below the list top.
    const Rect row{listRect.x, listRect.y + static_cast<float>(i) * kRowHeight * s, listRect.width, kRowHeight * s};
    // Selection is tested before hover, so a row that is both gets only the selection fill.
    const bool selected = static_cast<std::int32_t>(i) == selectedRow;
    if (selected)
      painter.Paint(renderer, ChromeElement::EditArea,
                    {.Bounds = row,
                     .State = kChromeSelected,
                     .Fill = ThemeColorNumber(theme_number::kSelectionBackground),
                     .Radius = ThemeMetricNumber(theme_number::kRadiusMedium)});
    else if (static_cast<std::int32_t>(i) == hoverRow)
      painter.Paint(renderer, ChromeElement::Card,
                    {.Bounds = row,
                     .State = kChromeHot,
                     .Fill = ThemeColorNumber(theme_number::kHoverBackground),
                     .Radius = ThemeMetricNumber(theme_number::kRadiusMedium)});
    // Selection decides first: a selected disabled command takes the selection's text colour, and
    // the muted colour shows only while it is not selected.
    const int title_colour = selected    ? theme_number::kTextOnSelection
                             : c.enabled ? theme_number::kText
                                         : theme_number::kTextMuted;
    renderer.DrawText(c.title, RowTitleRect(i), ThemeColorNumber(title_colour),
                      TextStyleOf(body_size, selected, 0, c.titleLiteral));
    // The detail is the last thing drawn for a row, so skipping to the next row loses nothing
    // else.
    if (c.detail.empty()) continue;
    const int detail_colour = selected    ? theme_number::kTextOnSelection
                              : c.enabled ? theme_number::kTextSecondary
                                          : theme_number::kTextMuted;
    renderer.DrawText(c.detail, RowDetailRect(i), ThemeColorNumber(detail_colour),
                      TextStyleOf(body_size, false, 2, c.detailLiteral));
  }
  renderer.DrawText(hint, HintRect(), ThemeColorNumber(theme_number::kTextMuted),
                    TextStyleOf(ThemeMetricNumber(theme_number::kFontSizeSmall), false, 0, false));
}

}  // namespace vx::ui
