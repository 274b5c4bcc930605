// The list view's layout, painting and animation: the header band with its
// sort marks and the column drop marker, the visible rows with their
// backgrounds, progress, pulse, strip, outline, badges, icons and texts
// (shortened at the start where a column asks for it), the shimmer of rows
// being worked on, the focus ring, flashes, drop markers and the marquee;
// then the per-frame step of flashes, smooth scrolling and marquee
// auto-scroll.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

constexpr const wchar_t* kAscendingMark = L" \u25B2";
constexpr const wchar_t* kDescendingMark = L" \u25BC";
constexpr const wchar_t* kLeadingEllipsis = L"...";

// The painter is fetched through CurrentChromePainter on each call and no pointer to it is kept
// here, so a change of painter shows from the next call on.
void PaintChrome(Renderer& renderer, ChromeElement kind, const Rect& rect, std::uint16_t state, std::uint8_t direction,
                 const Color& fill, const Color& stroke, float stroke_width, float radius) {
  ChromeElementArgs args;
  args.Bounds = rect;
  args.State = state;
  args.Direction = direction;
  args.Fill = fill;
  args.Stroke = stroke;
  args.StrokeWidth = stroke_width;
  args.Radius = radius;
  CurrentChromePainter().Paint(renderer, kind, args);
}

Renderer::TextStyle CellTextStyle(float size, bool bold, bool literal) {
  Renderer::TextStyle style;
  style.size = size;
  style.bold = bold ? FontBold::Yes : FontBold::No;
  style.halign = kTextAlignStart;
  style.valign = kTextAlignCentre;
  style.ellipsis = true;
  style.literal = literal ? Renderer::Literal::Yes : Renderer::Literal::No;
  return style;
}

}  // namespace

// A bounded axis takes all the room it is offered; an unbounded one has nothing to fill and falls
// back to 400 by 300 units times the UI scale. The row count plays no part, since rows that do not
// fit are reached by scrolling.
Size ListView::OnMeasure(const SizeConstraints& constraints) {
  const float s = UiScale();
  return {constraints.max_width < kUnbounded ? constraints.max_width : 400 * s,
          constraints.max_height < kUnbounded ? constraints.max_height : 300 * s};
}

void ListView::OnArrange(const Rect& content) {
  // The scroll area covers only the part below the header, so the header stays put while rows
  // move. Its height is floored at zero for a list shorter than its own header.
  const float header = HeaderHeightDip();
  const float h = RowHeightDip();
  Rect body = content;
  body.y += header;
  body.height = std::max(body.height - header, 0.0f);
  // The product is formed in double and narrowed once, which keeps rounding small for long lists.
  scrollArea.SetRange(static_cast<float>(static_cast<double>(rowCount) * h), body.height);
  scrollArea.SetLineStep(h);
  scrollArea.Arrange(body);
  // A smaller row count or a taller view can leave scrollOffset past the end, so it is clamped
  // before the bar is placed. scrollOffset is the value that painting uses; the bar merely follows
  // it, silently.
  UpdateScrollRange();
  scrollArea.ScrollTo(scrollOffset, ScrollNotify::kSilent);
}

// Returns the text unchanged if it fits, otherwise an ellipsis and the longest tail that fits. A
// binary search over the tail length finds it, which needs few measurements even for long paths.
// If not even one character fits, the ellipsis alone comes back, however narrow the width.
std::wstring ListView::TruncateAtStart(Renderer& renderer, const std::wstring& text, float width, bool literal) const {
  const float size = CurrentTheme().FontSize;
  const Renderer::Literal lit = literal ? Renderer::Literal::Yes : Renderer::Literal::No;
  auto measure = [&](std::wstring_view t) {
    return renderer.MeasureText(t, size, FontBold::No, 1e6f, 0, FontItalic::No, lit).width;
  };
  width = std::max(width, 0.0f);
  if (text.empty() || measure(text) <= width) return text;
  std::size_t lo = 0;
  std::size_t hi = text.size();
  std::wstring candidate;
  while (lo < hi) {
    // Rounding up makes the loop end: with lo 3 and hi 4, mid is 4, so either lo rises or hi
    // falls. Rounding down would give 3 and could repeat forever. For ten characters the first try
    // keeps 5; if that fits, the next keeps 8.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    candidate.assign(kLeadingEllipsis);
    candidate.append(text, text.size() - mid, mid);
    if (measure(candidate) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  std::wstring out = kLeadingEllipsis;
  out.append(text, text.size() - lo, lo);
  return out;
}

void ListView::OnPaint(Renderer& renderer) {
  const Theme& theme = CurrentTheme();
  const float s = UiScale();
  const Rect c = ContentBounds();
  const float header = HeaderHeightDip();
  const float h = RowHeightDip();
  const float inset = 8 * s;
  // One width per column, in column order. A width of zero or less means the column is not shown,
  // and the header, the drop marker and PaintRow all skip it in the same way so that they stay
  // aligned.
  const std::vector<float> widths = ColumnWidths();
  renderer.PushClip(c);

  // Header band and the rule under it.
  PaintChrome(renderer, ChromeElement::Panel, {c.x, c.y, c.width, header}, 0, 0, theme.Surface, {}, 0, 0);
  PaintChrome(renderer, ChromeElement::Separator, {c.x, c.y + header, c.width, 0}, 0, 1, {}, theme.Separator, 1, 0);
  float x = c.x + inset;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const float w = widths[i];
    if (w <= 0) continue;
    if (headerDragging && static_cast<int>(i) == headerPressColumn)
      PaintChrome(renderer, ChromeElement::Button, {x, c.y, w, header}, kChromePressed, 0, theme.HoverBackground, {}, 0,
                  0);
    std::wstring title = columns[i].title;
    if (columns[i].key == sortKey) title += sortAscending ? kAscendingMark : kDescendingMark;
    Renderer::TextStyle style = CellTextStyle(theme.FontSizeSmall, true, false);
    // The box is shorter than the column by one inset, so a title cannot run up against the next
    // one.
    renderer.DrawText(title, {x, c.y, std::max(w - inset, 0.0f), header}, theme.TextSecondary, style);
    // The divider belongs between two shown columns, so it is drawn only when some later column
    // has a width; trailing hidden columns leave no stray line.
    const bool later =
        std::any_of(widths.begin() + static_cast<std::ptrdiff_t>(i) + 1, widths.end(), [](float v) { return v > 0; });
    if (later) renderer.DrawLine({x + w, c.y + 6 * s}, {x + w, c.y + header - 6 * s}, theme.Separator, 1);
    x += w;
  }
  if (headerDragging) {
    // Finds the shown column under the pointer and remembers the first and last shown ones for a
    // pointer outside them all. With no shown column all three stay -1 and no marker is drawn.
    int target = -1;
    int first = -1;
    int last = -1;
    float left = c.x + inset;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (widths[i] <= 0) continue;
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      if (target < 0 && headerDragX >= left && headerDragX < left + widths[i]) target = static_cast<int>(i);
      left += widths[i];
    }
    if (target < 0) target = headerDragX < c.x + inset ? first : last;
    if (target >= 0) {
      // The marker stands on the left edge of the target column. At scale 1, with c.x at 0 and
      // widths 100, 0 and 60, a pointer at 120 falls in the range 108 to 168, so the target is
      // column 2 and the marker is at 8 + 100 + 0 = 108.
      float marker = c.x + inset;
      for (int i = 0; i < target; ++i) marker += widths[static_cast<std::size_t>(i)];
      renderer.DrawLine({marker, c.y + 2 * s}, {marker, c.y + header - 2 * s}, theme.Accent, 2 * s);
    }
  }

  // Body.
  renderer.PushClip({c.x, c.y + header, c.width, std::max(c.height - header, 0.0f)});
  if (rowCount == 0 && !emptyText.empty()) {
    Renderer::TextStyle style = CellTextStyle(theme.FontSize, false, false);
    style.halign = kTextAlignCentre;
    renderer.DrawText(
        emptyText, {c.x + inset, c.y + header, std::max(c.width - 2 * inset, 0.0f), std::max(c.height - header, 0.0f)},
        theme.TextMuted, style);
  }
  // Cleared before the rows are painted and set again by PaintRow for a row with animated
  // progress. Tick reads it to decide on further frames, so an animated row that scrolls out of
  // sight stops asking for them.
  activeRowsAnimating = false;
  if (h > 0 && rowCount > 0) {
    const double first = std::trunc(scrollOffset / h);
    // Only rows near the view are visited, whatever the row count. The extra 2 covers rows cut off
    // at the top and bottom: with rows of 20, an offset of 50 and a height of 110, first is 2 and
    // end is 2 + 5 + 2 = 9, so rows 2 to 8 are tried. PaintRow drops those that lie outside.
    const double end = std::min<double>(static_cast<double>(rowCount), first + std::trunc(c.height / h) + 2);
    const std::uint64_t ms = paintClock_ ? paintClock_() : SteadyMilliseconds();
    // Folded into a window of 100 seconds, so 123456 ms gives 23.456. All rows of one paint share
    // this reading and therefore move in step.
    const double seconds = static_cast<double>(ms % 100000) / 1000.0;
    for (double r = std::max(first, 0.0); r < end; r += 1)
      PaintRow(renderer, static_cast<std::size_t>(r), widths, seconds, ms);
  }
  renderer.PopClip();
  renderer.PopClip();

  // Drawn after both clips are popped, because it follows Bounds rather than the content area and
  // would otherwise be cut off by any padding between them.
  if (IsFocusVisible()) {
    const Rect& b = Bounds();
    PaintChrome(renderer, ChromeElement::FocusRing, {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, kChromeFocused,
                0, {}, WithAlpha(theme.FocusBorder, 0.5f), theme.FocusRingWidth, 0);
  }

  const Rect viewport = RowsViewport();
  // Gives the row's rectangle across the viewport and answers false, leaving the output untouched,
  // when the row does not overlap the viewport.
  auto row_across_viewport = [&](int row, Rect* out) {
    const float top = c.y + header + static_cast<float>(row) * h - scrollOffset;
    if (!(viewport.y < top + h && top < viewport.y + viewport.height)) return false;
    *out = {viewport.x, top, viewport.width, h};
    return true;
  };
  for (const RowFlash& flash : flashes) {
    Rect r;
    // A flash holds a row index, so one that no longer names a row is passed over, as is one that
    // has all but faded. The intensity also scales the tint: at 0.5 the alpha is 0.175.
    if (flash.row < 0 || static_cast<std::size_t>(flash.row) >= rowCount || flash.intensity.current <= 0.001f) continue;
    if (row_across_viewport(flash.row, &r))
      renderer.FillRect(r, WithAlpha(theme.Accent, flash.intensity.current * 0.35f));
  }
  if (dropTargetRow >= 0 && static_cast<std::size_t>(dropTargetRow) < rowCount) {
    Rect r;
    if (row_across_viewport(dropTargetRow, &r)) {
      renderer.FillRect(r, WithAlpha(theme.Accent, 0.16f));
      renderer.StrokeRect(r, WithAlpha(theme.Accent, 0.8f), 1.5f * s);
    }
  }
  // A drag that began in this list uses its own drop index; otherwise the index set for a drag
  // from elsewhere applies. Either one names a gap, not a row: index 3 lies on the top edge of row
  // 3, and a negative index means no marker.
  const int insertion = dragSourceRow >= 0 ? dropIndex : externalDropIndex;
  if (insertion >= 0) {
    const float y = viewport.y - scrollOffset + static_cast<float>(insertion) * h;
    // One unit of slack keeps the line visible when the gap lies exactly on the viewport's top or
    // bottom edge, where rounding could push it just outside.
    if (viewport.y - 1 <= y && y <= viewport.y + viewport.height + 1) {
      renderer.FillRect({viewport.x, y - s, viewport.width, 2 * s}, theme.Accent);
      renderer.FillRoundedRect({viewport.x, y - 3 * s, 3 * s, 6 * s}, 1.5f * s, theme.Accent);
    }
  }
  PaintMarquee(renderer);
}

// Paints from back to front: background, progress, activity, strip and outline, then the cells.
// The callbacks are optional and each is tested before use. They run on every paint of a visible
// row, so they should be cheap and must not change the list.
void ListView::PaintRow(Renderer& renderer, std::size_t row, const std::vector<float>& widths, double seconds,
                        std::uint64_t milliseconds) {
  const Theme& theme = CurrentTheme();
  const float s = UiScale();
  const Rect c = ContentBounds();
  const float header = HeaderHeightDip();
  const float inset = 8 * s;
  const Rect b = RowBounds(row);
  // OnPaint picks its rows generously, so rows outside the view are dropped here before any row
  // callback is asked.
  if (c.y + header > b.y + b.height || b.y > c.y + c.height) return;
  const int r = static_cast<int>(row);
  const bool selected = row < selection.size() && selection[row];
  const bool animations = ClientAreaAnimationsEnabled();
  const bool active = rowActive && rowActive(row);
  const Color tint = rowTint ? rowTint(row) : Color{0, 0, 0, 0};

  // Background: selection, hover, tint, then the zebra band of odd rows.
  const bool hovered = r == hoverRow;
  const std::uint16_t state = static_cast<std::uint16_t>((selected ? kChromeSelected : 0) | (hovered ? kChromeHot : 0));
  Color background{0, 0, 0, 0};
  bool zebra = false;
  // The first match wins, so a row's own tint disappears under hover and selection, and the zebra
  // band shows only on odd rows with none of the three.
  if (selected)
    background = theme.SelectionBackground;
  else if (hovered)
    background = theme.HoverBackground;
  else if (tint.a > 0.01f)
    background = tint;
  else if (row & 1) {
    background = WithAlpha(theme.WindowBackground, 0.35f);
    zebra = true;
  }
  if (zebra || background.a > 0.01f)
    PaintChrome(renderer, selected ? ChromeElement::EditArea : ChromeElement::Panel, b, state, 0, background, {}, 0, 0);

  RowProgress progress = rowProgress ? rowProgress(row) : RowProgress{};
  // Masking the flag with the system's animation setting here settles both later uses: the shimmer
  // is not drawn and no further frames are requested for it.
  progress.animated = progress.animated && animations;
  // A negative value means no progress to show. Values above 1 fill the row and no more; 0.25 on a
  // row 400 wide fills 100.
  if (progress.color.a > 0.01f && progress.progress >= 0) {
    const float fill = b.width * std::min(progress.progress, 1.0f);
    if (fill > 0) renderer.FillRect({b.x, b.y, fill, b.height}, WithAlpha(progress.color, 0.16f));
  }
  if (progress.animated) activeRowsAnimating = true;

  if (active) {
    // One pulse lasts 1800 ms and swings the tint's alpha between 0.08 and 0.13. With animations
    // off the phase stays 0, which gives a steady 0.105.
    const double phi = animations ? 2 * std::numbers::pi * static_cast<double>(milliseconds % 1800) / 1800.0 : 0.0;
    renderer.FillRect(b, WithAlpha(theme.Accent, static_cast<float>((0.5 * std::sin(phi) + 0.5) * 0.05 + 0.08)));
    renderer.FillRoundedRect({b.x + s, b.y + 3 * s, 3 * s, b.height - 6 * s}, 1.5f * s, WithAlpha(theme.Accent, 0.75f));
    // The three level bars are moved left by the scroll bar's thickness so that it does not cover
    // them.
    const float bar = scrollArea.IsScrollable() && scrollArea.Bar() ? scrollArea.Bar()->Thickness() : 0;
    for (int i = 0; i < 3; ++i) {
      // Heights run from 5 to 13 units. The 1.9 * i term shifts each bar's phase so that they do
      // not rise and fall together.
      const float level = 5 * s + static_cast<float>(0.5 * std::sin(1.9 * i + 1.7 * phi) + 0.5) * 8 * s;
      renderer.FillRoundedRect({b.x + b.width - bar - 18 * s + 4 * s * static_cast<float>(i),
                                b.y + b.height / 2 - level / 2, 2.5f * s, level},
                               1.2f * s, theme.Accent);
    }
  }

  if (rowColorStrip) {
    const Color strip = rowColorStrip(row);
    if (strip.a > 0.01f) renderer.FillRoundedRect({b.x + s, b.y + 4 * s, 4 * s, b.height - 8 * s}, 2 * s, strip);
  }

  const RowOutline outline = OutlineOf(row);
  const bool dimmed = rowDimmed && rowDimmed(row);
  const float expander = std::max(outline.expanderWidth, 0.0f) * s;
  if (outline.guide != 0) {
    const float base = c.x + inset + outline.indent * s;
    const float line_x = base + std::max(expander / 2 - s, 0.0f);
    const Color colour = outline.guideColor.a > 0.01f ? outline.guideColor : WithAlpha(theme.TextSecondary, 0.72f);
    const float mid = b.y + b.height / 2;
    // The vertical guide starts at mid-height on a row with an expander, leading down to its
    // children, and at the top on others. Guide value 2 stops it at mid-height, which closes a
    // branch; other values carry it on to the row below.
    renderer.DrawLine({line_x, outline.expander != 0 ? mid : b.y}, {line_x, outline.guide == 2 ? mid : b.y + b.height},
                      colour, 1.25f * s);
    // Only a row without an expander gets the arm that leads to its text. With an expander width
    // of 16 at scale 1 the line stands at base + 7 and the arm ends at base + 14.
    if (outline.expander == 0)
      renderer.DrawLine({line_x, mid}, {base + std::max(expander - 2 * s, 0.0f), mid}, colour, 1.25f * s);
  }

  float span = 0;
  for (float w : widths) span += w;
  float x = c.x + inset;
  for (std::size_t col = 0; col < columns.size(); ++col) {
    const float w = widths[col];
    if (w <= 0) continue;
    // A spanning row gives its first column the summed width of all columns and paints no other
    // cell.
    if (outline.spanColumns && col > 0) break;
    const std::wstring& key = columns[col].key;
    std::wstring text = cellText ? cellText(row, key) : std::wstring();
    const bool literal = cellTextIsLiteral && cellTextIsLiteral(row, key);
    const bool muted = cellMuted && cellMuted(row, key);
    Color colour = selected   ? theme.TextOnSelection
                   : muted    ? theme.TextMuted
                   : col == 0 ? theme.Text
                              : theme.TextSecondary;
    bool provided = false;
    if (col == 0 && primaryTextColor) {
      const Color p = primaryTextColor(row);
      if (p.a > 0.01f) {
        colour = p;
        provided = true;
      }
    }
    // The cell's colour is asked after the row's primary colour and so overrides it. An almost
    // transparent answer means no colour was given and leaves the earlier choice standing.
    if (cellTextColor) {
      const Color p = cellTextColor(row, key);
      if (p.a > 0.01f) {
        colour = p;
        provided = true;
      }
    }
    // Selection beats provided colours, so the text stays legible on the selection background.
    // Dimming is the weakest: it gives way to a muted cell and to a provided colour.
    if (selected)
      colour = theme.TextOnSelection;
    else if (dimmed && col == 0 && !muted && !provided)
      colour = theme.TextSecondary;

    Rect text_rect{x, b.y, (outline.spanColumns ? span : w) - inset, b.height};
    // Outline, badges and icon each take their room from the left of the text box through this
    // helper, so their order in the code is their order on screen. The width stops at zero when
    // they use up a narrow column.
    auto advance = [&text_rect](float by) {
      text_rect.x += by;
      text_rect.width = std::max(text_rect.width - by, 0.0f);
    };
    if (col == 0 && rowOutline) {
      if (outline.expander != 0)
        PaintChrome(renderer, ChromeElement::Disclosure,
                    {x + outline.indent * s + 2 * s, b.y + 5 * s, expander - 4 * s, b.height - 10 * s},
                    selected ? kChromeSelected : 0, outline.expander == 2 ? 4 : 6, {0, 0, 0, 0}, colour,
                    theme.BorderWidth, 0);
      // Applied whether or not an expander was drawn, so rows at the same indent with the same
      // expander width line up.
      advance((outline.expanderWidth + outline.indent) * s);
    }
    if (col == 0 && rowBadges) {
      for (const RowBadge& badge : rowBadges(row)) {
        const Renderer::Literal lit = badge.literal ? Renderer::Literal::Yes : Renderer::Literal::No;
        const float bw = BadgeWidth(badge.text, theme.FontSizeSmall, lit);
        PaintBadge(renderer, {text_rect.x, b.y + (b.height - 16 * s) / 2, bw, 16 * s}, badge.text, badge.color,
                   FontBold::No, kTextAlignCentre, theme.FontSizeSmall,
                   badge.swatch ? BadgeSwatch::Yes : BadgeSwatch::No, lit);
        advance(bw + 5 * s);
      }
    }
    if (cellIcon) {
      const CellIcon icon = cellIcon(row, key);
      if (icon.svg) {
        const float side = 18 * s;
        const Rect square{text_rect.x, b.y + (b.height - side) / 2, side, side};
        if (icon.tile)
          PaintChrome(renderer, ChromeElement::Field, square, 0, 0, theme.FieldBackground, theme.Border,
                      theme.BorderWidth, theme.RadiusSmall);
        // The icon's own colour comes first; without one, a tiled icon takes the secondary text
        // colour and a plain icon follows the cell's text, including its selected colour.
        const Color tinted = icon.color.a > 0.01f ? icon.color : icon.tile ? theme.TextSecondary : colour;
        const float pad = (icon.tile ? 4 : 2) * s;
        renderer.DrawIcon(icon.svg, {square.x + pad, square.y + pad, side - 2 * pad, side - 2 * pad}, tinted);
        // 18 units for the icon and 4 for the gap. A cell without an icon is not moved, so its
        // text starts further left.
        advance(22 * s);
      }
    }
    // Must follow the advances above, since the text has to fit the room that is left rather than
    // the whole column.
    if (columns[col].truncateStart && !text.empty()) text = TruncateAtStart(renderer, text, text_rect.width, literal);
    const Renderer::TextStyle style = CellTextStyle(theme.FontSize, col == 0 && !dimmed, literal);
    renderer.DrawText(text, text_rect, colour, style);

    // The shimmer draws the same text again in the progress colour through six narrow clips that
    // form a soft band. It needs the final text and box, and so comes after the normal drawing.
    if (col == 0 && progress.animated && progress.color.a > 0.01f && !selected && !text.empty()) {
      const double band = 64.0 * s;
      const double tw = text_rect.width;
      // A sweep takes 2.2 seconds, and each row runs 0.17 seconds ahead of the one above, so the
      // rows ripple. Row 3 at second 0 is at 0.51 / 2.2, about 0.23.
      double phase = std::fmod(0.17 * r + seconds, 2.2) / 2.2;
      if (phase < 0) phase += 1;
      // The band starts wholly left of the text and ends wholly right of it, so it neither pops in
      // nor out. With a text box of 200 and a band of 64, phase 0.5 puts it at 264 * 0.5 - 64 =
      // 68.
      const double start = (band + tw) * phase - band;
      for (int i = 0; i < 6; ++i) {
        const double a = i / 6.0;
        const double e = (i + 1) / 6.0;
        // A raised cosine taken at the middle of each slice: the weights are about 0.07, 0.5,
        // 0.93, 0.93, 0.5 and 0.07, which fades both edges of the band.
        const double weight = (1 - std::cos(std::numbers::pi * (a + e))) / 2;
        if (weight <= 0.02) continue;
        const double lo = std::max<double>(text_rect.x + start + a * band, text_rect.x);
        const double hi = std::min<double>(text_rect.x + start + e * band, text_rect.x + text_rect.width);
        if (hi - lo <= 0 || text_rect.height <= 0) continue;
        renderer.PushClip({static_cast<float>(lo), text_rect.y, static_cast<float>(hi - lo), text_rect.height});
        renderer.DrawText(text, text_rect, WithAlpha(progress.color, static_cast<float>(weight) * progress.color.a),
                          style);
        renderer.PopClip();
      }
    }
    x += w;
  }
}

// Scrolls while the pointer of an active marquee is near or past an edge. The answer tells whether
// a marquee is active, not whether anything moved.
bool ListView::AutoScrollMarquee(double seconds) {
  if (!marqueeActive) return false;
  Rect body = ContentBounds();
  const float header = HeaderHeightDip();
  body.y += header;
  body.height = std::max(body.height - header, 0.0f);
  const Point v = DragAutoScrollVelocity(body, marqueeCurrent, seconds, 2);
  if (v.x != 0 || v.y != 0) {
    const float before = scrollOffset;
    SetScrollOffset(scrollOffset + v.y);
    // At either end of the list the offset is clamped and does not change, so the selection is not
    // rebuilt for nothing.
    if (scrollOffset != before) UpdateMarqueeSelection();
    Invalidate(kDirtyPaint);
  }
  return true;
}

// One animation frame. The answer asks for another while anything still moves, and it is formed
// last because the marquee step can itself stop the smooth scroll.
bool ListView::Tick(double seconds) {
  bool flashing = false;
  for (RowFlash& flash : flashes)
    if (flash.intensity.Step(seconds)) flashing = true;
  // Finished flashes stay in the list at no visible strength until the last one ends, then all go
  // together.
  if (!flashing) flashes.clear();
  // Read before the step: the final step ends the animation, and its end value must still reach
  // scrollOffset.
  const bool scrolling = scrollAnimation.animating != 0;
  scrollAnimation.Step(seconds);
  if (scrolling) {
    scrollOffset = scrollAnimation.current;
    UpdateScrollRange();
  }
  Invalidate(kDirtyPaint);
  AutoScrollMarquee(seconds);
  return scrollAnimation.animating || flashing || marqueeActive || activeRowsAnimating;
}

}  // namespace vx::ui
