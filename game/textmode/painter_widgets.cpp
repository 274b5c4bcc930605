// The widgets of the game's item forms: push buttons, check boxes and option
// buttons with their modern marks, text fields, sliders, scroll bars, the
// close box and free labels drawn straight through the renderer.
#include <algorithm>
#include <cmath>

#include "game/textmode/painter.h"
#include "game/textmode/raster_cells.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "toolkit/painter/renderer.h"

namespace Vesk {
namespace {

constexpr vx::Color kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// Compares the packed form that cells store, so differences lost in packing do not count.
bool SamePackedColor(const vx::Color& a, const vx::Color& b) { return PackColor(a) == PackColor(b); }

// Sets only geometry, radius and weight; callers fill in the colours before handing the shape to
// AddShape.
PanelShape MakeShape(PanelShapeKind kind, const vx::Rect& bounds, float radius, float weight) {
  PanelShape shape;
  shape.kind = kind;
  shape.x = bounds.x;
  shape.y = bounds.y;
  shape.width = bounds.width;
  shape.height = bounds.height;
  shape.radius = radius;
  shape.weight = weight;
  return shape;
}

}  // namespace

// Taken from two row tops rather than from one fixed height, so it follows whatever spacing the
// grid gives this row.
float Painter::RowHeight(std::int32_t row) const { return grid->RowTop(row + 1) - grid->RowTop(row); }

// Replaces the character and its colour but keeps the background the cell already has, so what was
// painted there must come first. The button shadow and the close box rely on this.
void Painter::PutCellOnOwnBackground(std::int32_t column, std::int32_t row, std::uint32_t codePoint,
                                     const vx::Color& foreground) {
  const Cell* cell = grid->CellAt(column, row);
  if (cell == nullptr) return;
  PutCell(column, row, codePoint, {foreground, UnpackColor(cell->background), false});
}

// Draws a push button. Both looks pick a face from the state and centre the label; the modern one
// adds a panel shape with a coloured border, the classic one a half-block shadow that vanishes
// while the button is pressed.
void Painter::DrawMenuItem(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view label,
                           ButtonState state, const BoxStyle& palette) {
  const bool disabled = HasState(state, ButtonState::Disabled);
  // Disabled wins over focused and pressed, so the branches below need not test for the
  // combination.
  const bool focused = HasState(state, ButtonState::Focused) && !disabled;
  const bool pressed = HasState(state, ButtonState::Pressed) && !disabled;
  const bool isDefault = HasState(state, ButtonState::Default);
  const std::int32_t labelWidth = MarkupWidth(label);
  // The width leaves out the "~" marks. A label wider than the button starts at its left edge
  // instead of before it.
  const std::int32_t labelColumn = std::max((width - labelWidth) / 2, 0);

  if (grid->look == Look::Modern) {
    CellStyle face;
    if (isDefault && !disabled) {
      face = focused ? palette.buttonFocused : palette.buttonDefault;
    } else {
      face = disabled ? palette.buttonDisabled : focused ? palette.buttonFocused : palette.button;
    }
    // The tint must come before the hotkey style is built, since that copies the face background;
    // otherwise the hotkey letter would stand on an untinted patch.
    if (pressed) face.background = MixColor(face.background, theme->Palette(PaletteEntry::Accent), 0.22f);
    const CellStyle hotkey = disabled ? face
                                      : CellStyle{palette.buttonHotkey.foreground, face.background,
                                                  palette.buttonHotkey.strong};
    FillRect({column, row, width, 1}, face, U' ');
    PaletteEntry border = PaletteEntry::Line;
    // The first match wins: disabled, then focused or pressed, then default, then the plain line.
    if (disabled) {
      border = PaletteEntry::LineFaint;
    } else if (focused || pressed) {
      border = PaletteEntry::Accent;
    } else if (isDefault) {
      border = PaletteEntry::LineStrong;
    }
    AddPanelShape({column, row, width, 1}, face.background, theme->Palette(border), 3.0f);
    PutMarkup(column + labelColumn, row, label, face, hotkey);
    return;
  }

  const CellStyle& face = disabled  ? palette.buttonDisabled
                          : focused ? palette.buttonFocused
                          : isDefault ? palette.buttonDefault
                                      : palette.button;
  const CellStyle hotkey =
      disabled ? face : CellStyle{palette.buttonHotkey.foreground, face.background, palette.buttonHotkey.strong};
  std::int32_t faceColumn = column;
  if (pressed) {
    // The pressed face moves one column right, over the cell where its shadow stood, and no shadow
    // is drawn.
    faceColumn = column + 1;
  } else {
    // For column 10 and width 8 the lower half block goes to column 18 beside the face and upper
    // half blocks to 11 to 18 in the row below. The other half of each cell shows the background
    // already there, so the shadow looks half a row thick.
    PutCellOnOwnBackground(column + width, row, U'\u2584', palette.buttonShadow);
    for (std::int32_t x = column + 1; x <= column + width; ++x) {
      PutCellOnOwnBackground(x, row + 1, U'\u2580', palette.buttonShadow);
    }
  }
  FillRect({faceColumn, row, width, 1}, face, U' ');
  PutMarkup(faceColumn + labelColumn, row, label, face, hotkey);
  // The arrows need a free cell on each side of the label: width 10 with a label of 8 puts the
  // text at offsets 1 to 8 and the arrows at 0 and 9.
  if (focused && width >= labelWidth + 2) {
    PutCell(faceColumn, row, U'\u25BA', face);
    PutCell(faceColumn + width - 1, row, U'\u25C4', face);
  }
}

namespace {

// Where the check box and the option button differ: their classic marks and
// the modern mark's kind.
struct ToggleMarks {
  std::string_view on;
  std::string_view off;
  MarkKind kind;
};

// Shared body of check box and option button. The mark takes offsets 1 to 3 and the label starts
// at offset 5 in both looks, so a form lines up the same either way. The result is the column
// after the label, not the end of the filled row.
std::int32_t DrawToggle(Painter& painter, std::int32_t column, std::int32_t row, std::int32_t width,
                               std::string_view label, ToggleState state, const BoxStyle& palette,
                               const ToggleMarks& marks) {
  // The disabled style is the starting point, so focus has no effect on a toggle that is not
  // enabled.
  CellStyle face = palette.disabled;
  CellStyle hotkey = face;
  if (state.enabled) {
    face = state.focused ? palette.selection : palette.body;
    // On the selection bar the hotkey letter takes the bar's own style and does not stand out.
    hotkey = state.focused ? face : palette.hotkey;
  }
  painter.FillRect({column, row, width, 1}, face, U' ');
  if (painter.grid->look == Look::Modern) {
    painter.DrawCheckMark(column + 1, row, state, marks.kind, face);
  } else {
    painter.PutText(column + 1, row, state.checked ? marks.on : marks.off, face);
  }
  return painter.PutMarkup(column + 5, row, label, face, hotkey);
}

}  // namespace

std::int32_t Painter::DrawCheckBox(std::int32_t column, std::int32_t row, std::int32_t width, std::string_view label,
                                   ToggleState state, const BoxStyle& palette) {
  return DrawToggle(*this, column, row, width, label, state, palette, {"[X]", "[ ]", MarkKind::Check});
}

std::int32_t Painter::DrawRadioButton(std::int32_t column, std::int32_t row, std::int32_t width,
                                      std::string_view label, ToggleState state, const BoxStyle& palette) {
  return DrawToggle(*this, column, row, width, label, state, palette, {"(\u2022)", "( )", MarkKind::Radio});
}

// Blanks three cells and lays shapes over them: a ring with an inner disc for the option button, a
// box with a tick for the check box. The style gives the blanks their colours, and its background
// is mixed into the unchecked outline.
void Painter::DrawCheckMark(std::int32_t column, std::int32_t row, ToggleState state, MarkKind kind,
                            const CellStyle& style) {
  for (std::int32_t i = 0; i < 3; ++i) PutCell(column + i, row, U' ', style);
  const float u = PixelUnit();
  const float px = static_cast<float>(column) * grid->cellWidth + grid->originX;
  const float py = grid->RowTop(row);
  const float rowH = RowHeight(row);
  const float span = 3.0f * grid->cellWidth;
  // A square of whole device pixels centred in the three cells.
  const float s = SnapToPixels(std::min(span, rowH * 0.58f), u);
  const float sx = SnapToPixels((span - s) * 0.5f + px, u);
  const float sy = SnapToPixels((rowH - s) * 0.5f, u) + py;
  const vx::Rect square{sx, sy, s, s};
  const vx::Color on = state.enabled ? theme->Palette(PaletteEntry::Accent) : theme->Palette(PaletteEntry::TextFaint);
  const vx::Color off = state.enabled ? MixColor(theme->Palette(PaletteEntry::TextMuted), style.background, 0.25f)
                                      : theme->Palette(PaletteEntry::TextGhost);
  if (kind == MarkKind::Radio) {
    PanelShape ring = MakeShape(PanelShapeKind::Ring, square, 3.0f, 1.2f);
    ring.fill = kTransparent;
    ring.border = state.checked ? on : off;
    AddShape(ring);
    if (state.checked) {
      // The disc's radius is 0.22 of the square's side, so it spans a bit under half of the ring.
      const float r = SnapToPixels(s * 0.22f, u);
      PanelShape disc = MakeShape(PanelShapeKind::Disc, {sx + s / 2 - r, sy + s / 2 - r, 2 * r, 2 * r}, 3.0f, 1.0f);
      disc.fill = on;
      AddShape(disc);
    }
    return;
  }
  PanelShape box = MakeShape(PanelShapeKind::Panel, square, 2.5f, 1.0f);
  // A checked box is a solid accent square without an outline; an unchecked one is only an
  // outline, and the row shows through.
  box.fill = state.checked ? on : kTransparent;
  box.border = state.checked ? kTransparent : off;
  AddShape(box);
  if (state.checked) {
    PanelShape tick = MakeShape(PanelShapeKind::Tick, square, 3.0f, 1.6f);
    // The tick takes the Screen colour so that it contrasts with the filled square behind it.
    tick.markColor = theme->Palette(PaletteEntry::Screen);
    AddShape(tick);
  }
}

// Shows the part of the text that starts at scroll, on the first row of rect, and the caret if it
// falls inside. Caret and scroll both count code points of the decoded text, not bytes.
void Painter::DrawTextField(const CellRect& rect, std::string_view text, std::int32_t caret, std::int32_t scroll,
                            FieldFocus focus) {
  const bool focused = focus == FieldFocus::Focused;
  const CellStyle& style = focused ? theme->fieldFocused : theme->field;
  const bool modern = grid->look == Look::Modern;
  FillRect(rect, style, U' ');
  if (modern) {
    AddPanelShape(rect, style.background, theme->Palette(focused ? PaletteEntry::LineStrong : PaletteEntry::Line),
                  3.0f);
  }
  const std::u32string decoded = Utf8ToUtf32(text);
  const auto length = static_cast<std::int64_t>(decoded.size());
  for (std::int32_t i = 0; i < rect.width; ++i) {
    // The sum is taken in 64 bits so that a large scroll cannot overflow. Indexes before or after
    // the text leave the blank from FillRect.
    const std::int64_t index = static_cast<std::int64_t>(scroll) + i;
    if (index >= 0 && index < length) PutCell(rect.x + i, rect.y, decoded[static_cast<std::size_t>(index)], style);
  }
  if (!focused || !CaretVisible()) return;
  const std::int64_t offset = static_cast<std::int64_t>(caret) - scroll;
  // With scroll 3 and caret 7 the caret stands at offset 4. A caret scrolled out on either side is
  // not drawn, rather than held at the edge.
  if (offset < 0 || offset >= rect.width) return;
  const auto caretColumn = static_cast<std::int32_t>(rect.x + offset);
  Cell* cell = grid->CellAt(caretColumn, rect.y);
  if (cell == nullptr) return;
  // A block caret: the cell's colours swapped, also on the blank after the text.
  if (modern) {
    PutCell(caretColumn, rect.y, cell->codePoint, {style.background, style.foreground, false});
  } else {
    // The classic caret writes the cell directly: the character stays, the flags are replaced as a
    // whole, which drops Strong, and dirty is set by hand.
    cell->foreground = PackColor(style.background);
    cell->background = PackColor(style.foreground);
    cell->flags = CellFlag::Touched | CellFlag::Painted;
    grid->dirty = true;
  }
}

// Draws a slider of steps + 2 cells in either look, so switching looks does not move what follows.
// The classic one shows whole cells between brackets, the modern one a track, a filled part and a
// knob at the exact fraction.
std::int32_t Painter::DrawSlider(std::int32_t column, std::int32_t row, std::int32_t steps, float fraction,
                                 std::string_view value, const CellStyle& style) {
  // NaN is caught first because clamp would pass it through into the positions and the rounding
  // below.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  if (grid->look == Look::Modern) {
    for (std::int32_t x = column; x <= column + steps + 1; ++x) PutCell(x, row, U' ', style);
    const float u = PixelUnit();
    const vx::Rect cells = CellRectToPixels({column, row, steps + 2, 1});
    const float rowH = cells.height;
    // The track is a whole number of device pixels thick and at least 2: with a pixel unit of 1, a
    // row of 16 gives 2.56, rounded to 3, and a row of 8 gives 1, raised to 2.
    const float t = std::max(std::roundf(rowH * 0.16f / u), 2.0f) * u;
    const float x0 = cells.x + grid->cellWidth / 2;
    // The track runs from the middle of the first cell to the middle of the last, so the knob
    // keeps room at both ends. Ten steps of cell width 8 give 12 * 8 - 8 = 88.
    const float length = static_cast<float>(steps + 2) * grid->cellWidth - grid->cellWidth;
    const float cy = cells.y + rowH / 2;
    // Half the thickness, in device pixels, gives the track round ends.
    const float radius = t / u / 2;
    // The disabled look shows its fill and knob faint.
    const bool faint = SamePackedColor(style.foreground, theme->Palette(PaletteEntry::TextFaint));
    PanelShape track = MakeShape(PanelShapeKind::Panel, {x0, cy - t / 2, length, t}, radius, 1.0f);
    track.fill = MixColor(style.background, theme->Palette(PaletteEntry::TextBright), 0.14f);
    track.border = kTransparent;
    AddShape(track);
    if (f > 0) {
      PanelShape filled = MakeShape(PanelShapeKind::Panel, {x0, cy - t / 2, length * f, t}, radius, 1.0f);
      filled.fill = theme->Palette(faint ? PaletteEntry::TextFaint : PaletteEntry::Accent);
      filled.border = kTransparent;
      AddShape(filled);
    }
    const float d = SnapToPixels(rowH * 0.2f, u);
    // The knob is centred on the end of the filled part, from the track's start at 0 to its end at
    // 1.
    PanelShape knob = MakeShape(PanelShapeKind::Disc, {x0 + length * f - d, cy - d, 2 * d, 2 * d}, 3.0f, 1.0f);
    knob.fill = theme->Palette(faint ? PaletteEntry::TextFaint : PaletteEntry::TextBright);
    AddShape(knob);
  } else {
    const std::int32_t filled =
        std::clamp(static_cast<std::int32_t>(std::lroundf(static_cast<float>(steps) * f)), 0, std::max(steps, 0));
    PutCell(column, row, U'[', style);
    for (std::int32_t i = 0; i < steps; ++i) PutCell(column + 1 + i, row, i < filled ? U'\u25A0' : U'\u00B7', style);
    PutCell(column + steps + 1, row, U']', style);
  }
  if (value.empty()) return column + steps + 2;
  // One cell is left between slider and value. At column 5 with 10 steps the slider ends at 16, so
  // the value starts at 18; without a value the result is 17.
  return PutText(column + steps + 3, row, value, style);
}

// Draws a bar with an arrow at each end and a thumb that shows the first visible item. The classic
// thumb is one cell; the modern one is a shape whose length follows the visible share of the
// total.
void Painter::DrawScrollBar(std::int32_t column, std::int32_t row, std::int32_t length, std::int32_t total,
                            std::int32_t visible, std::int32_t first, const BoxStyle& palette,
                            BarOrientation orientation) {
  if (length < 2) return;
  const bool horizontal = orientation == BarOrientation::Horizontal;
  // The cell at offset i along the bar.
  auto at = [&](std::int32_t i) { return horizontal ? CellPoint{column + i, row} : CellPoint{column, row + i}; };
  // When this is false, range may be zero or negative, so each division by it below is guarded by
  // scrolls. It also keeps the clamp bounds for top in order.
  const bool scrolls = total > visible && visible >= 1;
  // First item clamped into 0 .. total - visible, in double precision.
  const double top = scrolls ? std::clamp<double>(first, 0.0, static_cast<double>(total) - visible) : 0.0;
  const double range = static_cast<double>(total) - visible;

  if (grid->look != Look::Modern) {
    for (std::int32_t i = 0; i < length; ++i) {
      std::uint32_t c = U'\u2592';
      if (i == 0) c = horizontal ? U'\u25C2' : U'\u25B4';
      if (i == length - 1) c = horizontal ? U'\u25B8' : U'\u25BE';
      PutCell(at(i).column, at(i).row, c, palette.scrollTrack);
    }
    // A bar of two cells is only its arrows.
    if (length < 3) return;
    // The thumb can stand on length - 2 cells, which makes length - 3 moves. For length 12, top 40
    // and range 80 the position is 4.5, rounded to 5, so the thumb lands on offset 6.
    const std::int32_t cellsBetween = length - 3;
    long position = scrolls ? std::lround(top / range * cellsBetween) : 0;
    position = std::clamp<long>(position, 0, cellsBetween);
    const CellPoint thumb = at(1 + static_cast<std::int32_t>(position));
    PutCell(thumb.column, thumb.row, U'\u25A0', palette.scrollThumb);
    return;
  }

  // The modern bar blanks its cells in the track style and draws arrows, track and thumb as shapes
  // over them.
  for (std::int32_t i = 0; i < length; ++i) PutCell(at(i).column, at(i).row, U' ', palette.scrollTrack);
  const float u = PixelUnit();
  const vx::Rect firstCell = CellRectToPixels({at(0).column, at(0).row, 1, 1});
  const vx::Rect lastCell = CellRectToPixels({at(length - 1).column, at(length - 1).row, 1, 1});
  // The shorter side of the cell sets the arrow size, so it fits in both orientations.
  const float side = SnapToPixels(std::min(firstCell.width, firstCell.height) * 0.42f, u);
  const vx::Rect* ends[2] = {&firstCell, &lastCell};
  for (std::uint8_t end = 0; end < 2; ++end) {
    const vx::Rect& cell = *ends[end];
    PanelShape arrow = MakeShape(
        PanelShapeKind::Arrow,
        {cell.x + (cell.width - side) / 2, cell.y + (cell.height - side) / 2, side, side}, 3.0f, 1.0f);
    // Vertical bars use 0 and 1 for the first and last arrow, horizontal ones 2 and 3.
    arrow.direction = static_cast<std::uint8_t>((horizontal ? 2 : 0) + end);
    arrow.fill = theme->Palette(PaletteEntry::TextFaint);
    AddShape(arrow);
  }
  const float t = std::max(std::roundf(static_cast<float>(grid->cellPixelWidth) / 3.0f), 3.0f) * u;
  const float cellAlong = horizontal ? firstCell.width : firstCell.height;
  const float firstStart = horizontal ? firstCell.x : firstCell.y;
  const float lastStart = horizontal ? lastCell.x : lastCell.y;
  // The track lies between the two arrow cells with a gap of two device pixels at each end. Ten
  // cells of 16 with a unit of 1 give 144 - 16 - 4 = 124. Two cells give a negative length, and
  // only the arrows are drawn.
  const float trackLength = (lastStart - firstStart) - cellAlong - 4 * u;
  if (trackLength <= 0) return;
  const float trackStart = firstStart + cellAlong + 2 * u;
  const float across = horizontal ? firstCell.y + (firstCell.height - t) / 2 : firstCell.x + (firstCell.width - t) / 2;
  // A span of the track from offset along it, of length along it.
  auto span = [&](float offset, float along) {
    return horizontal ? vx::Rect{trackStart + offset, across, along, t} : vx::Rect{across, trackStart + offset, t, along};
  };
  const float radius = t / u / 2;
  PanelShape track = MakeShape(PanelShapeKind::Panel, span(0, trackLength), radius, 1.0f);
  track.fill = theme->Palette(PaletteEntry::LineFaint);
  track.border = kTransparent;
  AddShape(track);
  // With nothing to scroll the thumb fills the whole track.
  float thumbLength = trackLength;
  float offset = 0;
  if (scrolls) {
    // The thumb is never shorter than one cell, unless the track itself is. A track of 124 with 20
    // of 100 items visible gives 24.8.
    thumbLength = std::max(static_cast<float>(visible) * trackLength / static_cast<float>(total),
                           std::min(cellAlong, trackLength));
    // The thumb travels only over the track it leaves free, so the last position ends flush with
    // the track. In the same example top 40 of range 80 gives 40 * 99.2 / 80 = 49.6.
    offset = static_cast<float>(top * (trackLength - thumbLength) / range);
  }
  PanelShape thumb = MakeShape(PanelShapeKind::Panel, span(offset, thumbLength), radius, 1.0f);
  thumb.fill = palette.scrollThumb.foreground;
  thumb.border = kTransparent;
  AddShape(thumb);
}

// Draws over the top edge of a frame, so it has to come after DrawBox. The returned three cells
// are the button's area, at the left in the classic look and at the right in the modern one.
CellRect Painter::DrawCloseButton(const CellRect& frame, const BoxStyle& palette) {
  if (grid->look != Look::Modern) {
    const CellRect box{frame.x + 2, frame.y, 3, 1};
    PutText(box.x, box.y, "[\u25A0]", palette.frame);
    return box;
  }
  // For a width of 20 the cells are at offsets 16 to 18, just before the right corner. The max
  // keeps the box off the left corner when the frame is very narrow.
  const CellRect box{std::max(frame.x + 1, frame.x + frame.width - 4), frame.y, 3, 1};
  // The blanks remove the frame line behind the cross but keep the background of the title row.
  for (std::int32_t i = 0; i < 3; ++i) PutCellOnOwnBackground(box.x + i, box.y, U' ', palette.frame.foreground);
  const vx::Rect middle = CellRectToPixels({box.x + 1, box.y, 1, 1});
  // The smaller of cell width and row height sets the side, so the cross stays square and inside
  // the middle cell.
  const float side = std::min(grid->cellWidth, middle.height) * 0.62f;
  PanelShape cross = MakeShape(
      PanelShapeKind::Cross,
      {middle.x + (middle.width - side) / 2, middle.y + (middle.height - side) / 2, side, side}, 3.0f, 1.4f);
  cross.markColor = theme->Palette(PaletteEntry::TextMuted);
  AddShape(cross);
  return box;
}

vx::ui::FontId Painter::LabelFont(LabelFontKind kind) const {
  return kind == LabelFontKind::Pixel ? fonts->eightWideFont : fonts->textFont;
}

// Writes no grid cells: the text goes straight to the renderer at a pixel rect, so it is not tied
// to columns and rows. Empty text or a missing renderer draws nothing.
void Painter::DrawLabel(std::string_view text, const vx::Rect& rect, const vx::Color& color,
                        const LabelStyle& style) {
  if (text.empty() || renderer == nullptr) return;
  // Left is the default, 0; any alignment other than Center or Right ends up there.
  std::int32_t halign = 0;
  if (style.align == TextAlign::Center) halign = 1;
  if (style.align == TextAlign::Right) halign = 2;
  const vx::ui::Renderer::TextStyle textStyle{
      .size = style.size,
      .bold = style.bold ? vx::ui::FontBold::Yes : vx::ui::FontBold::No,
      .halign = halign,
      .valign = 1,
      .ellipsis = false,
      .font = LabelFont(style.font),
      .italic = vx::ui::FontItalic::No,
      .literal = vx::ui::Renderer::Literal::Yes,
  };
  renderer->DrawText(vx::Utf8ToUtf16View(text), rect, color, textStyle);
}

}  // namespace Vesk
