// The code editor's painting: font metrics and background, the gutter, the
// highlight layers (current line, marked lines, find matches, coloured
// ranges, selection, brackets), indent guides, the coloured text from the
// token cache, annotation underlines and the caret; the find bar and the
// completion popup; and, above the scroll bars, the selection handles, the
// annotation bubble and the magnifier. Also the token cache with its carried
// tokenizer states and the contrast rule for text on highlights.
#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_text.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

namespace {

// Text on highlights must reach this contrast, else it turns black or white.
constexpr float kReadableContrast = 4.5f;
// Backgrounds brighter than this take black text in that fallback.
constexpr float kLightBackground = 0.18f;
// Rows and width of the completion popup.
constexpr std::size_t kPopupRows = 10;
// Counted in character cells, so the popup's width follows the font.
constexpr float kPopupMinColumns = 16;
constexpr float kPopupMaxColumns = 56;
// Monospace font id.
constexpr FontId kMonoFont = 1;
// PaintDiagnosticBubble both measures and draws its message with this font; with two different
// fonts the bubble would not fit its text.
constexpr FontId kUiFont = 0;

// A translucent colour over an opaque background, every channel alpha too.
Color CompositeOver(const Color& over, const Color& background) {
  // At alpha 0 the background stays, at 1 the upper colour replaces it; 1.0 at alpha 0.5 over 0.2
  // gives 0.6.
  auto mix = [&](float f, float b) { return b + (f - b) * over.a; };
  return {mix(over.r, background.r), mix(over.g, background.g), mix(over.b, background.b),
          mix(over.a, background.a)};
}

Renderer::TextStyle MonoStyle(float size, std::int32_t halign, bool ellipsis) {
  return {.size = size,
          .halign = halign,
          .valign = 1,
          .ellipsis = ellipsis,
          .font = kMonoFont,
          .literal = Renderer::Literal::Yes};
}

// A severity that is neither error nor warning still gets a visible colour.
Color SeverityColor(const Theme& theme, std::int32_t severity) {
  if (severity == kAnnotationError) return theme.Error;
  if (severity == kAnnotationWarning) return theme.Warning;
  return theme.TextSecondary;
}


}  // namespace

// The completion popup uses the same mapping for the dots of its items. Kinds outside 1 to 10, 0
// among them, take the plain text colour.
Color TokenColor(const Theme& theme, std::uint8_t kind) {
  switch (kind) {
    case 1: return theme.Syntax1;
    case 2: return theme.Syntax2;
    case 3: return theme.Syntax3;
    case 4: return theme.Syntax4;
    case 5:
    case 6: return theme.Syntax5;
    case 7: return theme.Syntax6;
    case 8:
    case 9: return theme.Syntax7;
    case 10: return theme.Syntax8;
    default: return theme.Text;
  }
}

// A tie goes to the first colour, so the order of the arguments is a preference: OnPaint puts
// TextOnSelection first for selected text and Text first for brackets.
Color CodeEditor::HigherContrastColor(const Color& background, const Color& first, const Color& second) {
  return ContrastRatio(first, background) >= ContrastRatio(second, background) ? first : second;
}

Color CodeEditor::ReadableTextColor(const Color& background, const Color& first, const Color& second) {
  Color chosen = HigherContrastColor(background, first, second);
  if (ContrastRatio(chosen, background) >= kReadableContrast) return chosen;
  // Reached only when both candidates fall short, since the better one did. By the WCAG formula
  // black and white contrast about equally, near 4.6, with a background of luminance 0.18, so the
  // choice made here meets the limit on either side of it.
  return RelativeLuminance(background) > kLightBackground ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

// A tab fills up to the next stop, so its width depends on where it starts: with stops every 4
// columns it becomes two spaces at column 2 and four at column 4. A segment cut from the middle of
// a row must therefore pass its real column. Other units count as one column each.
std::wstring CodeEditor::ExpandTabs(std::wstring_view view, std::int32_t tabWidthValue, std::uint64_t startColumn) {
  // At least 1, because the column is divided by it below.
  std::uint64_t tab = static_cast<std::uint64_t>(std::max(tabWidthValue, 1));
  std::wstring out;
  out.reserve(view.size());
  std::uint64_t column = startColumn;
  for (wchar_t unit : view) {
    if (unit == L'\t') {
      std::uint64_t n = tab - column % tab;
      out.append(n, L' ');
      column += n;
    } else {
      out.push_back(unit);
      ++column;
    }
  }
  return out;
}

// ---- Token cache ----

const std::vector<TokenRun>& CodeEditor::TokensForLine(std::uint64_t line) {
  // One line is cached, which is enough for the rows of a wrapped line that ask one after another.
  // The result refers to tokenRuns itself, so a call for another line overwrites what an earlier
  // caller still holds.
  if (tokenCacheLine == static_cast<std::int64_t>(line) && tokenCacheRevision == revision) return tokenRuns;
  tokenRuns.clear();
  tokenCacheLine = static_cast<std::int64_t>(line);
  tokenCacheRevision = revision;
  // Without a tokenizer the empty list is cached as well, and OnPaint draws the row in a single
  // colour.
  if (!tokenizer) return tokenRuns;
  EnsureLineIndex();
  // A changed number of lines drops all carried states. An edit that keeps the number passes this
  // test, so lineStatesValidCount has to be lowered for it separately, or the lines below keep
  // states from the old text.
  if (lineStates.size() != lineStarts.size()) {
    lineStates.assign(lineStarts.size(), 0);
    lineStatesValidCount = 0;
  }
  // Relies on lineStarts having at least one entry, as size() - 1 would wrap round on an empty
  // list.
  line = std::min<std::uint64_t>(line, lineStarts.size() - 1);
  std::uint32_t state = 0;
  if (line < lineStatesValidCount) {
    state = lineStates[line];
  } else {
    // Carry the state down from the last line whose start state is known.
    std::uint64_t j = lineStatesValidCount > 0 ? lineStatesValidCount - 1 : 0;
    // With nothing valid yet this is entry 0, which was set to 0 above; the loop below writes from
    // entry 1 on.
    state = lineStates[j];
    std::vector<TokenRun> scratch;
    for (std::uint64_t l = j; l < line; ++l) {
      scratch.clear();
      state = tokenizer(LineText(l), state, scratch);
      lineStates[l + 1] = state;
    }
    lineStatesValidCount = line + 1;
  }
  tokenizer(LineText(line), state, tokenRuns);
  return tokenRuns;
}

// ---- Background and metrics ----

void CodeEditor::OnPaintBackground(Renderer& renderer) {
  float width = renderer.MonoCharWidth(fontSize);
  float height = renderer.MonoLineHeight(fontSize);
  // Cell sizes come from the renderer, so they are first known when painting. The tolerance keeps
  // tiny differences from rebuilding the rows on each paint, and a size of zero leaves the old
  // metrics in place.
  if (width > 0 && height > 0 && (std::fabs(width - charWidth) > 0.01f || std::fabs(height - lineHeight) > 0.01f)) {
    charWidth = width;
    lineHeight = height;
    metricsValid = 1;
    // Rows go first: wrapping depends on the cell width, and SyncScrollBars works from the rebuilt
    // rows and the new line height.
    InvalidateDisplayRows();
    SyncScrollBars();
  }
  renderer.FillRect(Bounds(), CurrentTheme().EditorBackground);
}

// ---- Paint ----

void CodeEditor::OnPaint(Renderer& renderer) {
  Rect vp = ViewportRect();
  // Written as a negation so that a NaN size is turned away along with zero.
  if (!(vp.width > 0) || !(vp.height > 0)) return;
  // Matches and rows are brought up to date before the loops below index the text through them.
  RefreshFindMatches();
  EnsureDisplayRows();
  const Theme& theme = CurrentTheme();
  const Rect& bounds = Bounds();
  const float gutter = GutterWidth();
  const float cell = charWidth;
  const float row_h = lineHeight;
  const std::uint64_t row_count = displayRows.size();
  const std::uint64_t first = row_h > 0 ? static_cast<std::uint64_t>(std::max(std::floor(scrollY / row_h), 0.0f)) : 0;
  const std::uint64_t visible = row_h > 0 ? static_cast<std::uint64_t>(std::floor(vp.height / row_h)) : 0;
  // Two rows more than fit, for the partly visible ones at both edges. With a height of 110 and
  // rows of 20, scrolling by 15 shows 15 to 125, which touches the 7 rows 0 to 6, while the
  // division gives 5.
  const std::uint64_t end = std::min<std::uint64_t>(first + visible + 2, row_count);
  const std::uint64_t cursor_line = static_cast<std::uint64_t>(LineOfIndex(cursor));
  const TextRange sel = SelectionRange();
  const bool focused = HasFocus();
  // In the visual modes a selection is painted even when anchor and cursor are equal, and the
  // current line band is left out.
  const bool visual = viEnabled && !text.empty() &&
                      (viState.mode == static_cast<std::uint32_t>(ViMode::Visual) ||
                       viState.mode == static_cast<std::uint32_t>(ViMode::VisualLine));

  Color selection_fill = focused ? theme.EditorSelection : theme.EditorSelectionInactive;
  // Both colours are kept in members because PaintTextSegment reads them, so they have to be set
  // before the text is drawn. The fills may be translucent; contrast is therefore judged on what
  // results over the editor background.
  selectionTextColour_ =
      ReadableTextColor(CompositeOver(selection_fill, theme.EditorBackground), theme.TextOnSelection, theme.Text);
  bracketTextColour_ =
      ReadableTextColor(CompositeOver(theme.EditorMarker, theme.EditorBackground), theme.Text, theme.TextOnSelection);

  auto row_y = [&](std::uint64_t r) { return vp.y + static_cast<float>(r) * row_h - scrollY; };
  // The x of an index on its row.
  auto column_x = [&](const DisplayRow& row, std::uint64_t index) {
    // The index must not lie before row.start, or the unsigned difference wraps; the callers limit
    // it to the row first. Tabs are counted from the start of the row.
    std::wstring_view row_text = std::wstring_view(text).substr(row.start, row.length);
    return vp.x + static_cast<float>(DisplayColumns(row_text, index - row.start, tabWidth)) * cell - scrollX;
  };
  auto row_end = [&](const DisplayRow& row) { return row.start + row.length; };
  // A wrapped line has several rows, and only its last one ends at the line feed; the selection
  // needs this to know where to show it.
  auto last_of_line = [&](std::uint64_t r) {
    return r + 1 == row_count || displayRows[r + 1].line != displayRows[r].line;
  };

  // Gutter background.
  if (showLineNumbers) {
    renderer.FillRect({bounds.x, vp.y, gutter, vp.height}, MixColor(theme.EditorBackground, theme.Surface, 0.35f));
  }
  // Current line band, under the line number too.
  if (highlightCurrentLine && anchor == cursor && !visual) {
    // A wrapped line gets the band on each of its visible rows. It is painted after the gutter
    // background, which would otherwise cover its left part.
    for (std::uint64_t r = first; r < end; ++r) {
      if (displayRows[r].line != cursor_line) continue;
      renderer.FillRect({bounds.x, row_y(r), std::max(vp.x + vp.width - bounds.x, 0.0f), row_h},
                        theme.EditorLineHighlight);
    }
  }
  // Line numbers and annotation dots.
  if (showLineNumbers) {
    // Keeps the number of a half-scrolled first row from running up into the find bar.
    renderer.PushClip({bounds.x, vp.y, gutter, vp.height});
    for (std::uint64_t r = first; r < end; ++r) {
      const DisplayRow& row = displayRows[r];
      if (row.continuation) continue;
      std::wstring number = std::to_wstring(row.line + 1);
      renderer.DrawText(number, {bounds.x, row_y(r), gutter - 1.5f * cell, row_h},
                        row.line == cursor_line ? theme.LineNumberCurrent : theme.LineNumber,
                        MonoStyle(fontSize, 2, false));
      for (const LineAnnotation& a : lineAnnotations) {
        // Annotations count lines from 1 and rows from 0. Several annotations on one line put
        // their dots in the same place, so the last in the list ends up on top.
        if (AtLeastOne(a.line) - 1 != row.line) continue;
        renderer.FillCircle({bounds.x + 0.8f * cell, row_y(r) + 0.5f * row_h}, std::max(0.28f * cell, 2.0f),
                            SeverityColor(theme, a.severity));
      }
    }
    renderer.PopClip();
    renderer.DrawLine({bounds.x + gutter, vp.y}, {bounds.x + gutter, vp.y + vp.height}, theme.Separator, 1);
  }

  // From here to the matching PopClip the layers go from back to front: fills first, then guides,
  // text, underlines and the caret. Moving a fill after the text would paint over it.
  renderer.PushClip(vp);
  // Marked lines and the current-line marker.
  for (std::uint64_t r = first; r < end; ++r) {
    std::int64_t number = static_cast<std::int64_t>(displayRows[r].line) + 1;
    // The search needs markedLines in ascending order. Numbers start at 1, and a currentLine of 0
    // or less marks nothing.
    bool marked = std::binary_search(markedLines.begin(), markedLines.end(), number,
                                     [](std::int64_t a, std::int64_t b) { return a < b; });
    if (marked || (currentLine > 0 && number == currentLine)) {
      renderer.FillRect({vp.x, row_y(r), vp.width, row_h}, theme.EditorMarkedLine);
    }
  }
  // Find matches, each on the rows of the line it starts on.
  for (std::uint64_t r = first; r < end && !findMatches.empty(); ++r) {
    const DisplayRow& row = displayRows[r];
    std::uint64_t line_start = LineStart(row.line);
    // The last line has no successor, so the bound is one past the end of the text and no match
    // start can reach it.
    std::uint64_t next_start = row.line + 1 < LineCount() ? LineStart(row.line + 1) : text.size() + 1;
    // Relies on findMatches being sorted by start: the search jumps to the first match of this
    // line instead of going through all of them for each row.
    auto it = std::lower_bound(findMatches.begin(), findMatches.end(), line_start,
                               [](const FindMatch& m, std::uint64_t at) { return m.start < at; });
    for (; it != findMatches.end() && it->start < next_start; ++it) {
      // Cuts the match to this row. On rows 100 to 140 and 140 to 180 of one line, a match from
      // 130 to 150 is painted as 130 to 140 and then 140 to 150.
      std::uint64_t a = std::max(it->start, row.start);
      std::uint64_t b = std::min(row_end(row), it->start + it->length);
      if (a >= b) continue;
      float x0 = column_x(row, a);
      float x1 = column_x(row, b);
      bool current = static_cast<std::int64_t>(it - findMatches.begin()) == findCurrent;
      renderer.FillRect({x0, row_y(r), std::max(x1 - x0, 1.0f), row_h},
                        current ? theme.FindMatchCurrent : theme.FindMatch);
    }
  }
  // Coloured ranges.
  for (const DiagnosticRange& range : diagnostics) {
    if (range.length == 0 || range.start >= text.size()) continue;
    // The length is limited by the text that remains before it is added, so a huge length cannot
    // overflow the sum.
    std::uint64_t range_end = range.start + std::min<std::uint64_t>(range.length, text.size() - range.start);
    // Starts at the range's own row or the first visible one, whichever is later, and stops at the
    // first row beyond the range.
    for (std::uint64_t r = std::max(RowOfIndex(range.start), first); r < end && displayRows[r].start < range_end;
         ++r) {
      const DisplayRow& row = displayRows[r];
      std::uint64_t a = std::max(range.start, row.start);
      std::uint64_t b = std::min(row_end(row), range_end);
      if (a >= b) continue;
      float x0 = column_x(row, a);
      renderer.FillRect({x0, row_y(r), column_x(row, b) - x0, row_h}, range.colour);
    }
  }
  // Selection; a selection taking a line feed reaches 0.6 cell past the line.
  if (anchor != cursor || visual) {
    for (std::uint64_t r = first; r < end; ++r) {
      const DisplayRow& row = displayRows[r];
      // Rows that merely touch the selection are kept, so that an empty line inside it still gets
      // a fill.
      if (row_end(row) < sel.start || row.start > sel.end) continue;
      std::uint64_t a = std::max(sel.start, row.start);
      std::uint64_t b = std::max(a, std::min(row_end(row), sel.end));
      float x0 = column_x(row, a);
      float x1 = column_x(row, b);
      // With "ab" at 0 and its line feed at 2, a selection from 0 to 3 ends after LineEnd, and the
      // fill is 2.6 cells wide.
      if (last_of_line(r) && sel.end > LineEnd(row.line)) x1 += 0.6f * cell;
      renderer.FillRect({x0, row_y(r), std::max(x1 - x0, 1.0f), row_h}, selection_fill);
    }
  }
  // Matching brackets outside the selection.
  for (std::int64_t bracket : {bracketAt, bracketMatch}) {
    if (bracket < 0) continue;
    std::uint64_t at = static_cast<std::uint64_t>(bracket);
    // Inside a selection the selection's fill is enough; PaintTextSegment gives its text colour
    // the same precedence over the bracket's.
    if (at >= sel.start && at < sel.end) continue;
    std::uint64_t r = RowOfIndex(at);
    if (r < first || r >= end) continue;
    Point p = PointOfIndex(at);
    renderer.FillRect({vp.x + p.x - scrollX, vp.y + p.y - scrollY, cell, row_h}, theme.EditorMarker);
  }
  // Indent guides at every tab stop inside the indentation.
  for (std::uint64_t r = first; r < end; ++r) {
    const DisplayRow& row = displayRows[r];
    if (row.continuation) continue;
    std::wstring_view line = LineText(row.line);
    std::uint64_t width = DisplayColumns(line, LeadingBlankCount(line), tabWidth);
    // The stop where the text itself begins gets no guide: with a tab width of 4, an indentation
    // of 10 columns has guides at 4 and 8, one of 8 columns only at 4.
    for (std::uint64_t g = static_cast<std::uint64_t>(tabWidth); g < width; g += static_cast<std::uint64_t>(tabWidth)) {
      float x = vp.x + static_cast<float>(g) * cell - scrollX;
      renderer.DrawLine({x, row_y(r)}, {x, row_y(r) + row_h}, theme.EditorGuide, 1);
    }
  }
  // Text.
  for (std::uint64_t r = first; r < end; ++r) {
    const DisplayRow& row = displayRows[r];
    std::uint64_t line_start = LineStart(row.line);
    std::uint64_t n = LineEnd(row.line) - line_start;
    std::uint64_t offset = row.start - line_start;
    if (std::min(n - offset, row.length) == 0) continue;
    // The line number is limited before the cast to 32 bits, so a very large one cannot turn
    // negative and break the search.
    bool marked = std::binary_search(markedLines.begin(), markedLines.end(),
                                     static_cast<std::int32_t>(std::min<std::uint64_t>(row.line + 1, INT32_MAX)));
    const std::vector<TokenRun>& runs = TokensForLine(row.line);
    if (runs.empty()) {
      PaintTextSegment(renderer, r, row.start, row_end(row), marked ? theme.Accent : theme.Text);
      continue;
    }
    // Only text inside the runs is drawn, so a tokenizer that returns any runs has to cover
    // everything visible on the line.
    for (const TokenRun& run : runs) {
      if (run.start >= n || run.length == 0) continue;
      std::uint64_t a = std::max(line_start + run.start, row.start);
      // A run is limited to the line first and then to the row: it may reach past the line's end
      // or continue on the next wrapped row.
      std::uint64_t b = std::min(line_start + run.start + std::min(n - run.start, run.length), row_end(row));
      if (a >= b) continue;
      // False means this run reached the right edge of the view. Later runs are further right,
      // provided the tokenizer returns them in order, so the row is finished.
      if (!PaintTextSegment(renderer, r, a, b, marked ? theme.Accent : TokenColor(theme, run.kind))) break;
    }
  }
  // Annotation underlines, at least one cell long.
  for (const LineAnnotation& a : lineAnnotations) {
    std::uint64_t line = AtLeastOne(a.line) - 1;
    if (line >= LineCount()) continue;
    // Line, column and length count from 1: on a line starting at index 100, column 5 with length
    // 3 underlines 104 up to 107. The loop below splits this over wrapped rows.
    std::uint64_t start = LineStart(line) + AtLeastOne(a.column) - 1;
    std::uint64_t stop = start + AtLeastOne(a.length);
    for (std::uint64_t r = first; r < end; ++r) {
      const DisplayRow& row = displayRows[r];
      if (row.line != line) continue;
      std::uint64_t s = std::max(start, row.start);
      std::uint64_t e = std::min(stop, row_end(row));
      if (s >= e) continue;
      std::wstring_view row_text = std::wstring_view(text).substr(row.start, row.length);
      float x0 = static_cast<float>(DisplayColumns(row_text, s - row.start, tabWidth));
      float x1 = static_cast<float>(DisplayColumns(row_text, e - row.start, tabWidth));
      float y = static_cast<float>(r + 1) * row_h + vp.y - scrollY - 2;
      renderer.DrawDashedLine({vp.x + x0 * cell - scrollX, y}, {vp.x + std::max(cell + x0 * cell, x1 * cell) - scrollX, y},
                              SeverityColor(theme, a.severity), 1.5f, 3, 0, 0);
    }
  }
  // Caret: a bar, or a cell outline in the modal command modes.
  if (focused) {
    Point p = PointOfIndex(cursor);
    float x = vp.x + p.x - scrollX;
    float y = vp.y + p.y - scrollY;
    if (!viEnabled || viState.mode == static_cast<std::uint32_t>(ViMode::Insert)) {
      // At least one DIP wide; a cell of 8 would give only 0.96.
      renderer.FillRect({x, y, std::max(0.12f * cell, 1.0f), row_h}, theme.Text);
    } else {
      renderer.StrokeRect({x, y, cell, row_h}, theme.Text, theme.BorderWidth);
    }
  }
  // The clip has to end here because the find bar lies above the viewport and the popup may reach
  // outside it.
  renderer.PopClip();
  if (findOpen) PaintFindBar(renderer, bounds);
  if (completionOpen && !onCompletionChanged) PaintCompletionPopup(renderer, vp);
}

// Draws the text from one index to another, both on row r, in pieces of one colour each. Returns
// false once a piece would begin right of the viewport, which tells OnPaint to leave the rest of
// the row.
bool CodeEditor::PaintTextSegment(Renderer& renderer, std::uint64_t r, std::uint64_t from, std::uint64_t to,
                                  const Color& colour) {
  const DisplayRow& row = displayRows[r];
  Rect vp = ViewportRect();
  TextRange sel = SelectionRange();
  std::wstring_view row_text = std::wstring_view(text).substr(row.start, row.length);
  // Cut points: the selection's ends and both sides of each matched bracket.
  std::vector<std::uint64_t> cuts{from, to};
  auto cut = [&](std::uint64_t at) {
    // Only points strictly inside count. For 10 to 20 with a selection of 12 to 15 and a bracket
    // at 18, the cuts are 10, 12, 15, 18, 19 and 20, which makes five pieces.
    if (at > from && at < to) cuts.push_back(at);
  };
  cut(sel.start);
  cut(sel.end);
  for (std::int64_t bracket : {bracketAt, bracketMatch}) {
    if (bracket < 0) continue;
    cut(static_cast<std::uint64_t>(bracket));
    cut(static_cast<std::uint64_t>(bracket) + 1);
  }
  std::sort(cuts.begin(), cuts.end());
  // Neighbouring brackets share a cut, as the end of one is the start of the other; a duplicate
  // would give an empty piece.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  float y = vp.y + static_cast<float>(r) * lineHeight - scrollY;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::uint64_t a = cuts[k];
    std::uint64_t b = cuts[k + 1];
    // Counted from the start of the row and handed on to ExpandTabs, so that a tab inside the
    // piece ends at the stop where the next piece is placed.
    std::uint64_t column = DisplayColumns(row_text, a - row.start, tabWidth);
    float x = vp.x + static_cast<float>(column) * charWidth - scrollX;
    if (x > vp.x + vp.width) return false;
    // The cuts lie on the selection's ends, so a piece is either wholly inside or wholly outside
    // and needs no further splitting.
    bool selected = sel.start < sel.end && a >= sel.start && b <= sel.end;
    bool bracket = b == a + 1 && (static_cast<std::int64_t>(a) == bracketAt || static_cast<std::int64_t>(a) == bracketMatch);
    Color shown = selected ? selectionTextColour_ : bracket ? bracketTextColour_ : colour;
    renderer.DrawText(ExpandTabs(std::wstring_view(text).substr(a, b - a), tabWidth, column),
                      {x, y, vp.x + vp.width - x, lineHeight}, shown, MonoStyle(fontSize, 0, false));
  }
  return true;
}

// ---- Find bar ----

void CodeEditor::PaintFindBar(Renderer& renderer, const Rect& bounds) {
  const Theme& theme = CurrentTheme();
  const float cell = charWidth;
  Rect bar = FindBarRect(bounds);
  renderer.FillRect(bar, theme.Surface);
  renderer.DrawLine({bounds.x, bounds.y + bar.height}, {bounds.x + bounds.width, bounds.y + bar.height},
                    theme.Separator, 1);
  const float margin = 8;
  const float field_row = lineHeight + 6;
  const float label_width = 9 * cell;
  // One labelled field; returns its box.
  auto field = [&](std::wstring_view label, const std::wstring& value, bool focused, float y) {
    renderer.DrawText(label, {bounds.x + margin, y, label_width, field_row}, theme.TextSecondary,
                      MonoStyle(fontSize, 0, false));
    // The 14 cells kept free on the right hold the match count. With a width of 600 and cells of 8
    // the box is 600 - 16 - 72 - 112 = 400 wide, and it does not shrink below 8 cells.
    Rect box{bounds.x + margin + label_width, y + 2,
             std::max(bounds.width - 2 * margin - label_width - 14 * cell, 8 * cell), field_row - 4};
    renderer.FillRoundedRect(box, theme.RadiusSmall, theme.FieldBackground);
    renderer.StrokeRoundedRect(box, theme.RadiusSmall, focused ? theme.FocusBorder : theme.Border,
                               focused ? theme.FocusRingWidth : theme.BorderWidth);
    Rect inner{box.x + 4, box.y, box.width - 8, box.height};
    if (value.empty()) {
      renderer.DrawText(L" ", inner, theme.TextTertiary, MonoStyle(fontSize, 0, true));
    } else {
      renderer.DrawText(value, inner, theme.Text, MonoStyle(fontSize, 0, true));
    }
    if (focused) {
      // The caret stands after the last unit, one cell for each, and stays at the inner right edge
      // when the value is longer than the box.
      float caret_x = std::min(box.x + box.width - 4, box.x + 4 + static_cast<float>(value.size()) * cell);
      renderer.FillRect({caret_x, box.y + 3, std::max(0.12f * cell, 1.0f), box.height - 6}, theme.Text);
    }
    return box;
  };
  Rect query = field(L"Find", findQuery, !findFocusReplace, bounds.y + 2);
  // The offsets of both rows follow the sizes FindBarRect reserves: 2 DIPs above, then a line and
  // 6 DIPs for each row. Changing one means changing the other.
  if (replaceVisible) field(L"Replace", replaceText, findFocusReplace != 0, bounds.y + 2 + field_row);
  if (findQuery.empty()) return;
  std::wstring status;
  if (!findMatches.empty()) {
    // findCurrent counts from 0, so index 2 among seven matches reads "3 of 7".
    status = std::to_wstring(findCurrent + 1) + L" of " + std::to_wstring(findMatches.size());
  } else {
    status = Translate(L"No results");
  }
  renderer.DrawText(status,
                    {query.x + query.width + 6, query.y, bounds.x + bounds.width - (query.x + query.width) - 10,
                     query.height},
                    theme.TextSecondary, MonoStyle(fontSize, 2, true));
}

// ---- Completion popup ----

void CodeEditor::PaintCompletionPopup(Renderer& renderer, const Rect& vp) {
  if (!completionOpen || completionItems.empty() || onCompletionChanged) return;
  const Theme& theme = CurrentTheme();
  const float cell = charWidth;
  const std::size_t rows = std::min(completionItems.size(), kPopupRows);
  std::size_t widest = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    // Three columns are added for the dot and the spacing. A label of 12 and a detail of 8 units
    // ask for 23 columns, within the limits of 16 and 56.
    widest = std::max(widest, completionItems[i].label.size() + 3 + completionItems[i].detail.size());
  }
  float width = std::clamp(static_cast<float>(widest) * cell, kPopupMinColumns * cell, kPopupMaxColumns * cell);
  float item_h = lineHeight + 4;
  float height = static_cast<float>(rows) * item_h + 8;
  // Placed by completionStart and not by the cursor, so the popup does not slide along as the
  // cursor advances.
  Point q = PointOfIndex(completionStart);
  q = {vp.x + q.x - scrollX, vp.y + q.y - scrollY};
  float left = q.x;
  // Moved left until it fits, but not past the viewport's left edge.
  if (left + width > vp.x + vp.width) left = std::max(vp.x + vp.width - width, vp.x);
  float top = q.y + lineHeight + 2;
  // Goes above the line when there is no room below: for a line at 180, 20 high, a popup of 100
  // would end at 302, so in a viewport ending at 250 its top becomes 78.
  if (top + height > vp.y + vp.height) top = q.y - height - 2;
  completionPopupRect = {left, top, width, height};
  renderer.FillRoundedRect(completionPopupRect, theme.RadiusMedium, theme.Surface);
  renderer.StrokeRoundedRect(completionPopupRect, theme.RadiusMedium, theme.Border, theme.BorderWidth);
  for (std::size_t i = 0; i < rows; ++i) {
    const CompletionItem& item = completionItems[i];
    Rect row{left + 2, top + 4 + static_cast<float>(i) * item_h, width - 4, item_h};
    bool selected = static_cast<std::int32_t>(i) == completionSelected;
    if (selected) renderer.FillRoundedRect(row, theme.RadiusSmall, theme.SelectionBackground);
    renderer.FillCircle({row.x + 0.8f * cell, row.y + item_h / 2}, std::max(0.24f * cell, 2.0f),
                        TokenColor(theme, item.kind));
    renderer.DrawText(item.label, {row.x + 1.8f * cell, row.y, row.width - 1.8f * cell, item_h},
                      selected ? theme.Text : theme.TextSecondary, MonoStyle(fontSize, 0, true));
    if (!item.detail.empty()) {
      float w = static_cast<float>(item.detail.size() + 1) * cell;
      renderer.DrawText(item.detail, {row.x + row.width - w - 4, row.y, w, item_h}, theme.TextMuted,
                        MonoStyle(fontSize, 2, true));
    }
  }
}

// ---- Overlay ----

void CodeEditor::OnPaintOverlay(Renderer& renderer) {
  // Later calls paint over earlier ones, so the magnifier stays readable above the bubble and the
  // handles.
  PaintSelectionHandles(renderer);
  PaintDiagnosticBubble(renderer);
  PaintMagnifier(renderer);
}

void CodeEditor::PaintDiagnosticBubble(Renderer& renderer) {
  const Theme& theme = CurrentTheme();
  // The same limit as kTouchHandleTarget in the layout code, so the bubble belongs to the themes
  // that show selection handles; the two values should change together.
  if (theme.SmallControlSize < 34.0f || !HasFocus()) return;
  std::int64_t found = LineAnnotationForLine(static_cast<std::uint64_t>(LineOfIndex(cursor)));
  Rect vp = ViewportRect();
  if (found < 0 || !(vp.width > 0) || !(vp.height > 0)) return;
  const LineAnnotation& a = lineAnnotations[static_cast<std::size_t>(found)];
  float pad = UiScale() * theme.Spacing3;
  // The message is measured at the width it has later between the paddings, so that the height
  // allows for the lines it breaks into.
  Size measured = MeasureText(a.message, fontSize, FontBold::No, vp.width - 2 * pad, kUiFont, TextTranslation::Literal,
                              FontItalic::No);
  float width = std::min(measured.width + 2 * pad, vp.width);
  float height = measured.height + pad;
  std::uint64_t line_start = LineStart(AtLeastOne(a.line) - 1);
  // The bubble hangs from the annotation's column, not from the cursor; a column beyond the text
  // is held at its end.
  Rect r = CharacterRect(std::min<std::uint64_t>(line_start + AtLeastOne(a.column) - 1, text.size()));
  float gap = UiScale() * theme.Spacing2;
  float top = r.y + r.height + gap;
  if (top + height > vp.y + vp.height) top = r.y - height - gap;
  // The right limit is applied first and the left one last, so the left edge wins. In a viewport
  // from 40 to 340, a bubble 120 wide at 290 moves to 220.
  float left = std::max(std::min(r.x, vp.x + vp.width - width), vp.x);
  Rect bubble{left, top, width, height};
  float radius = UiScale() * theme.RadiusMedium;
  renderer.FillRoundedRect(bubble, radius, theme.Surface);
  renderer.StrokeRoundedRect(bubble, radius, SeverityColor(theme, a.severity), 1);
  renderer.PushClip(bubble);
  renderer.DrawText(a.message, {left + pad, top, width - 2 * pad, height}, theme.Text,
                    {.size = fontSize, .halign = 0, .valign = 1, .font = kUiFont, .literal = Renderer::Literal::Yes});
  renderer.PopClip();
}

void CodeEditor::PaintMagnifier(Renderer& renderer) {
  Rect vp = ViewportRect();
  if (dragHandle == 0 || !(vp.width > 0) || !(vp.height > 0)) return;
  const Theme& theme = CurrentTheme();
  std::uint64_t line_start = LineStartBefore(text, cursor);
  std::uint64_t next_start = NextLineStart(text, cursor);
  // Up to 14 units before the cursor, but not from an earlier line; the comparison keeps the
  // unsigned subtraction from wrapping. On a line from 100 to 130 with the cursor at 110, the
  // piece shown is 100 to 124.
  std::uint64_t shown_from = std::max(line_start, cursor >= 14 ? cursor - 14 : 0);
  std::uint64_t shown_to = std::min(next_start, cursor + 14);
  std::wstring shown = ExpandTabs(std::wstring_view(text).substr(shown_from, shown_to - shown_from), tabWidth, 0);
  while (!shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r')) shown.pop_back();
  float pad = UiScale() * theme.Spacing3;
  float width = std::min(static_cast<float>(shown.size()) * charWidth + 2 * pad, vp.width);
  float height = lineHeight + pad;
  Rect r = CharacterRect(cursor);
  float gap = UiScale() * theme.Spacing4;
  // Above the line, where the finger does not cover it, unless that would leave the viewport at
  // the top.
  float top = r.y - height - gap;
  if (top < vp.y) top = r.y + r.height + gap;
  float left = std::max(std::min(r.x - width / 2, vp.x + vp.width - width), vp.x);
  Rect loupe{left, top, width, height};
  float radius = UiScale() * theme.RadiusMedium;
  renderer.FillRoundedRect(loupe, radius, theme.Surface);
  renderer.StrokeRoundedRect(loupe, radius, theme.Border, 1);
  renderer.PushClip(loupe);
  renderer.DrawText(shown, {left + pad, top, width - 2 * pad, height}, theme.Text, MonoStyle(fontSize, 0, false));
  // Marks the cursor within the enlarged piece: in the case of 100 to 124 with the cursor at 110,
  // ten cells after the padding.
  renderer.FillRect({left + pad + static_cast<float>(cursor - shown_from) * charWidth, top + pad / 2,
                     std::max(0.1f * charWidth, 1.0f), height - pad},
                    theme.Accent);
  renderer.PopClip();
}

}  // namespace vx::ui
