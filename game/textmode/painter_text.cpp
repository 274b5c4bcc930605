// The painter's text puts: plain text, aligned fields, "~"-marked labels and
// wrapped paragraphs, all written through PutCell.
#include <algorithm>

#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/wrap.h"

namespace Vesk {

// Each code point takes one cell, and the result is the column after the last one, ready for a
// following put. There is no wrapping or width limit here.
std::int32_t Painter::PutText(std::int32_t column, std::int32_t row, std::string_view text, const CellStyle& style) {
  for (const char32_t c : Utf8ToUtf32(text)) PutCell(column++, row, c, style);
  return column;
}

// Writes every cell of the field, blanks included, so a shorter text leaves nothing of a longer
// one behind.
void Painter::PutTextAligned(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view text,
                             const CellStyle& style, TextAlign align) {
  if (width < 1) return;
  std::u32string decoded = Utf8ToUtf32(text);
  // The cut drops the end of the text under any alignment, and it keeps the offsets below from
  // going negative.
  if (decoded.size() > static_cast<std::size_t>(width)) decoded.resize(static_cast<std::size_t>(width));
  const auto length = static_cast<std::int32_t>(decoded.size());
  std::int32_t offset = 0;
  if (align == TextAlign::Right) offset = width - length;
  // "Load" in width 10 starts at offset 3. An odd spare cell goes to the right: in width 9 it
  // starts at 2.
  if (align == TextAlign::Center) offset = (width - length) / 2;
  for (std::int32_t i = 0; i < width; ++i) {
    const std::int32_t index = i - offset;
    const char32_t c = index >= 0 && index < length ? decoded[static_cast<std::size_t>(index)] : U' ';
    PutCell(column + i, row, c, style);
  }
}

std::int32_t Painter::PutMarkup(std::int32_t column, std::int32_t row, std::string_view text, const CellStyle& normal,
                                const CellStyle& hotkey) {
  bool inHotkey = false;
  for (const char32_t c : Utf8ToUtf32(text)) {
    if (c == U'~') {
      // The mark takes no cell: "~O~pen" fills four cells with only the O in the hotkey style. An
      // unpaired mark leaves the rest in that style.
      inHotkey = !inHotkey;
      continue;
    }
    PutCell(column++, row, c, inHotkey ? hotkey : normal);
  }
  return column;
}

std::int32_t Painter::PutParagraph(const CellRect& rect, std::string_view text, const CellStyle& style) {
  const std::vector<std::string> rows = WrapParagraph(text, rect.width);
  const auto shown = std::min<std::size_t>(rows.size(), static_cast<std::size_t>(std::max(rect.height, 0)));
  for (std::size_t i = 0; i < shown; ++i) PutText(rect.x, rect.y + static_cast<std::int32_t>(i), rows[i], style);
  // The count includes rows that did not fit, so a caller can tell that text was cut off.
  return static_cast<std::int32_t>(rows.size());
}

}  // namespace Vesk
