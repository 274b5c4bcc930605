// The item-form widgets: buttons, check boxes and option buttons, text
// fields, sliders, scroll bars, the close box and labels, in both looks.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "tests/game/textmode/grid_fixture.h"
#include "tests/game/textmode/recording_fixture.h"

namespace Vesk {
namespace {

using testing::GridFixture;

// Foreground and background come from two separate ranges, so they differ within one style as well
// as between indices. Distinct(3) is 0x100003 on 0x200003. The palette below takes indices 1 to
// 17, and the tests paint their backdrops with 40 and 50 so that a backdrop cell can't be mistaken
// for a palette style.
CellStyle Distinct(std::uint32_t index) {
  return {ColorFromRgb(0x100000 + index), ColorFromRgb(0x200000 + index), false};
}

// A palette whose every style has its own colours, so a cell tells which
// style wrote it.
BoxStyle DistinctPalette() {
  BoxStyle p;
  // A style missing from this array would keep its BoxStyle default and could match another one
  // unnoticed, so a style that a test has to tell apart must be listed here.
  CellStyle* styles[] = {&p.body,   &p.emphasis,         &p.label,       &p.dim,          &p.hotkey,
                         &p.frame,  &p.frameInactive,    &p.selection,   &p.selectionUnfocused,
                         &p.disabled, &p.scrollTrack,    &p.scrollThumb, &p.button,       &p.buttonDefault,
                         &p.buttonFocused, &p.buttonDisabled, &p.buttonHotkey};
  std::uint32_t i = 1;
  for (CellStyle* s : styles) *s = Distinct(i++);
  // Set after the loop, because Distinct writes strong as false. This is the one strong style in
  // the palette, so the Strong flag on a button cell points to the hotkey style.
  p.buttonHotkey.strong = true;
  // The shadow is a bare colour, not a CellStyle, so the loop can't number it. Its value lies
  // outside both ranges used by Distinct.
  p.buttonShadow = ColorFromRgb(0x303030);
  return p;
}

using testing::Bg;
using testing::Fg;

// The button is ten cells wide at column 5. Released, its face covers columns 5 to 14 and the
// shadow falls one column right and one row down. Pressed, the face moves onto columns 6 to 15 and
// the shadow goes away.
TEST(WidgetsTest, ClassicButtonCastsHalfBlockShadowUnlessPressed) {
  const BoxStyle palette = DistinctPalette();
  for (const bool pressed : {false, true}) {
    GridFixture f(Look::Classic, 20, 6);
    // Something below the shadow keeps its background.
    Painter p = f.MakePainter();
    // The dots show which cells the button left alone, and their background shows what the shadow
    // keeps.
    p.FillRect({0, 0, 20, 6}, Distinct(40), U'.');
    p.DrawMenuItem(5, 3, 10, "~O~k", pressed ? ButtonState::Pressed : ButtonState::None, palette);
    SCOPED_TRACE(pressed);
    const std::int32_t face = pressed ? 6 : 5;
    // The tildes mark the hotkey and take no cells. "Ok" is two wide, so it starts (10 - 2) / 2 =
    // 4 cells into the face, which is why the hotkey is read at face + 4.
    EXPECT_EQ(f.Text(face, 3, 10), "    Ok    ");
    EXPECT_EQ(Bg(palette.button), f.At(face + 9, 3).background);
    EXPECT_EQ(f.At(face + 4, 3).foreground, Fg(palette.buttonHotkey));
    EXPECT_EQ(f.At(face + 4, 3).background, Bg(palette.button));
    EXPECT_NE(f.At(face + 4, 3).flags & CellFlag::Strong, 0);
    EXPECT_EQ(f.At(face + 5, 3).foreground, Fg(palette.button));
    if (pressed) {
      // The column that the shifted face gave up, and the row under it, must still show the
      // backdrop.
      EXPECT_EQ(f.At(5, 3).codePoint, U'.');
      EXPECT_EQ(f.Text(5, 4, 11), "...........");
      continue;
    }
    // The cell beside the face uses the lower half block and the row below uses upper half blocks,
    // so the shadow looks half a cell thick and starts half a cell down.
    EXPECT_EQ(f.At(15, 3).codePoint, U'\u2584');
    // The shadow row runs from column 6 to 15, so columns 5 and 16 keep their dots.
    EXPECT_EQ(f.Text(5, 4, 12), ".\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580.");
    for (const std::int32_t x : {6, 15}) {
      EXPECT_EQ(f.At(x, 4).foreground, PackColor(palette.buttonShadow));
      // A half block paints its half with the foreground, so the other half must keep the
      // backdrop's background or the shadow would look like a full cell.
      EXPECT_EQ(f.At(x, 4).background, Bg(Distinct(40)));
      EXPECT_EQ(f.At(x, 4).flags & CellFlag::Strong, 0);
    }
  }
}

// The triangles take the first and last cell of the face, and appear only when the label leaves at
// least two cells over.
TEST(WidgetsTest, ClassicFocusTrianglesNeedTwoSpareCells) {
  const BoxStyle palette = DistinctPalette();
  struct Case {
    std::int32_t width;
    std::string row;
  };
  // "Save" is four wide. Width 5 leaves one spare cell, which stays on the right since (5 - 4) / 2
  // rounds down to 0. Width 6 leaves exactly the two needed, and width 8 adds a blank on each side
  // of the label.
  const Case cases[] = {{5, "Save "}, {6, "\u25BASave\u25C4"}, {8, "\u25BA Save \u25C4"}};
  for (const Case& c : cases) {
    GridFixture f(Look::Classic, 12, 3);
    Painter p = f.MakePainter();
    // Both states are set on purpose: the background check below expects the focused style to win
    // over the default one.
    p.DrawMenuItem(1, 0, c.width, "~S~ave", ButtonState::Focused | ButtonState::Default, palette);
    EXPECT_EQ(f.Text(1, 0, c.width), c.row) << c.width;
    EXPECT_EQ(f.At(1, 0).background, Bg(palette.buttonFocused));
  }
}

TEST(WidgetsTest, ClassicButtonFaceFollowsState) {
  const BoxStyle palette = DistinctPalette();
  struct Case {
    ButtonState state;
    const CellStyle* face;
  };
  const Case cases[] = {
      {ButtonState::None, &palette.button},
      {ButtonState::Default, &palette.buttonDefault},
      {ButtonState::Focused, &palette.buttonFocused},
      {ButtonState::Default | ButtonState::Focused, &palette.buttonFocused},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Classic, 12, 3);
    // "Go" has no hotkey mark, so its letters take the face's own foreground. It starts at 1 + (6
    // - 2) / 2 = column 3, and column 2 is a blank face cell even when a focus triangle sits in
    // column 1.
    f.MakePainter().DrawMenuItem(1, 0, 6, "Go", c.state, palette);
    SCOPED_TRACE(static_cast<int>(c.state));
    EXPECT_EQ(f.At(2, 0).background, Bg(*c.face));
    EXPECT_EQ(f.At(3, 0).foreground, Fg(*c.face));
  }
}

// Plain centring would give (4 - 6) / 2 = -1 and start the label left of the button. It has to
// start at column 2 instead and run on past the face, which ends at column 5.
TEST(WidgetsTest, ButtonLabelWiderThanItsFaceStartsAtTheFirstCell) {
  for (const Look look : {Look::Classic, Look::Modern}) {
    GridFixture f(look, 12, 3);
    Painter p = f.MakePainter();
    p.FillRect({0, 0, 12, 3}, Distinct(40), U'.');
    p.DrawMenuItem(2, 0, 4, "Cancel", ButtonState::None, DistinctPalette());
    // "Cancel" fills columns 2 to 7 and is not cut. In the classic look that includes column 6,
    // where the side shadow would fall, so the label must win over the shadow there.
    EXPECT_EQ(f.Text(1, 0, 8), ".Cancel.") << static_cast<int>(look);
  }
}

// Two buttons are drawn, one merely disabled and one also focused and pressed, and the grids must
// match cell by cell. A press that got through would shift the classic face or tint the modern
// one, and focus would change its colours.
TEST(WidgetsTest, DisabledButtonIgnoresFocusAndPress) {
  const BoxStyle palette = DistinctPalette();
  for (const Look look : {Look::Classic, Look::Modern}) {
    GridFixture plain(look, 16, 3);
    GridFixture busy(look, 16, 3);
    plain.MakePainter().DrawMenuItem(2, 0, 8, "~G~o", ButtonState::Disabled, palette);
    busy.MakePainter().DrawMenuItem(
        2, 0, 8, "~G~o", ButtonState::Disabled | ButtonState::Focused | ButtonState::Pressed, palette);
    for (std::int32_t row = 0; row < 3; ++row) {
      for (std::int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(plain.At(x, row).codePoint, busy.At(x, row).codePoint);
        EXPECT_EQ(plain.At(x, row).foreground, busy.At(x, row).foreground);
        EXPECT_EQ(plain.At(x, row).background, busy.At(x, row).background);
      }
    }
    // Fatal on purpose, like the count check below, so that shapes[0] is read only once it is
    // known to exist.
    ASSERT_EQ(plain.grid.shapes.size(), busy.grid.shapes.size());
    // The hotkey of a disabled button is not marked.
    EXPECT_EQ(busy.At(5, 0).foreground, Fg(palette.buttonDisabled));
    if (look == Look::Modern) {
      ASSERT_EQ(busy.grid.shapes.size(), 1u);
      EXPECT_EQ(PackColor(busy.grid.shapes[0].border), PackColor(busy.theme.Palette(PaletteEntry::LineFaint)));
      EXPECT_EQ(PackColor(busy.grid.shapes[0].fill), Bg(palette.buttonDisabled));
    }
  }
}

// In the modern look each button is one Panel shape behind its cells. The state picks the face
// style and the border colour, with Disabled winning over Default, and Focused too winning over
// Default.
TEST(WidgetsTest, ModernButtonFaceAndBorderFollowState) {
  const BoxStyle palette = DistinctPalette();
  // This one-cell grid exists only for its theme, which supplies the expected colours. It must
  // outlive the loop because t refers into it.
  GridFixture probe(Look::Modern, 1, 1);
  const Theme& t = probe.theme;
  struct Case {
    ButtonState state;
    const CellStyle* face;
    PaletteEntry border;
    bool mixed;
  };
  const Case cases[] = {
      {ButtonState::None, &palette.button, PaletteEntry::Line, false},
      {ButtonState::Default, &palette.buttonDefault, PaletteEntry::LineStrong, false},
      {ButtonState::Default | ButtonState::Focused, &palette.buttonFocused, PaletteEntry::Accent, false},
      {ButtonState::Focused, &palette.buttonFocused, PaletteEntry::Accent, false},
      {ButtonState::Pressed, &palette.button, PaletteEntry::Accent, true},
      {ButtonState::Default | ButtonState::Disabled, &palette.buttonDisabled, PaletteEntry::LineFaint, false},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Modern, 16, 3);
    f.MakePainter().DrawMenuItem(2, 1, 8, "~G~o", c.state, palette);
    SCOPED_TRACE(static_cast<int>(c.state));
    // A modern press shows as a tint: the face background is mixed with the accent at 0.22 while
    // the label stays where it is.
    const vx::Color bg =
        c.mixed ? MixColor(c.face->background, t.Palette(PaletteEntry::Accent), 0.22f) : c.face->background;
    EXPECT_EQ(f.Text(2, 1, 8), "   Go   ");
    // The cell background and the panel fill are both checked against bg, so the text cells blend
    // into the shape around them.
    EXPECT_EQ(f.At(2, 1).background, PackColor(bg));
    EXPECT_EQ(f.At(6, 1).foreground, Fg(*c.face));
    // The hotkey on the face's background.
    const bool disabled = HasState(c.state, ButtonState::Disabled);
    EXPECT_EQ(f.At(5, 1).foreground, Fg(disabled ? *c.face : palette.buttonHotkey));
    EXPECT_EQ(f.At(5, 1).background, PackColor(bg));
    // No shadow and no shift in the modern look.
    EXPECT_EQ(f.At(10, 1).flags, 0);
    EXPECT_EQ(f.At(3, 2).flags, 0);
    ASSERT_EQ(f.grid.shapes.size(), 1u);
    const PanelShape& s = f.grid.shapes[0];
    EXPECT_EQ(s.kind, PanelShapeKind::Panel);
    EXPECT_EQ(PackColor(s.border), PackColor(t.Palette(c.border)));
    EXPECT_EQ(PackColor(s.fill), PackColor(bg));
    EXPECT_EQ(s.radius, 3.0f);
    // Shape positions count nine units to a cell: column 2 starts at 18 and eight cells span 72.
    EXPECT_EQ(s.x, 18.0f);
    EXPECT_EQ(s.width, 72.0f);
  }
}

// Counting from column 4, the row is a blank, three mark cells, a blank, then the label from
// column 9. Focused and disabled rows draw the hotkey in the face style, so it stands out only on
// a plain enabled row.
TEST(WidgetsTest, CheckBoxAndRadioMarksLabelAndNextColumn) {
  const BoxStyle palette = DistinctPalette();
  struct Case {
    bool radio;
    ToggleState state;
    std::string row;
    const CellStyle* face;
    const CellStyle* hotkey;
  };
  // An empty ToggleState means unchecked, enabled and without focus, as the last row shows by
  // expecting the body and hotkey styles.
  const Case cases[] = {
      {false, {.checked = true}, " [X] Sound  ", &palette.body, &palette.hotkey},
      {false, {.checked = false, .focused = true}, " [ ] Sound  ", &palette.selection, &palette.selection},
      {true, {.checked = true, .enabled = false}, " (\u2022) Sound  ", &palette.disabled, &palette.disabled},
      {true, {}, " ( ) Sound  ", &palette.body, &palette.hotkey},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Classic, 20, 2);
    Painter p = f.MakePainter();
    const std::int32_t next = c.radio ? p.DrawRadioButton(4, 0, 12, "~S~ound", c.state, palette)
                                      : p.DrawCheckBox(4, 0, 12, "~S~ound", c.state, palette);
    // The return value is the column after the label, 9 + 5 = 14, and not the end of the
    // twelve-cell row at 16. A caller placing something next to the label relies on this.
    EXPECT_EQ(next, 14);
    EXPECT_EQ(f.Text(4, 0, 12), c.row);
    EXPECT_EQ(f.At(9, 0).foreground, Fg(*c.hotkey));
    EXPECT_EQ(f.At(10, 0).foreground, Fg(*c.face));
    // Column 15 is the row's last cell and lies past the label, so the face style must fill the
    // full width. Column 16 must stay untouched.
    EXPECT_EQ(f.At(15, 0).background, Bg(*c.face));
    EXPECT_EQ(f.At(16, 0).flags, 0);
  }
}

// The square or ring comes first in the shape list, and a tick or disc is added after it only when
// the mark is checked. Disabling changes colours and never the number of shapes.
TEST(WidgetsTest, ModernMarksAddShapesPerStateOnAWholePixelSquare) {
  const BoxStyle palette = DistinctPalette();
  struct Case {
    bool radio;
    ToggleState state;
    std::vector<PanelShapeKind> kinds;
  };
  const Case cases[] = {
      {false, {.checked = true}, {PanelShapeKind::Panel, PanelShapeKind::Tick}},
      {false, {.checked = false}, {PanelShapeKind::Panel}},
      {true, {.checked = true}, {PanelShapeKind::Ring, PanelShapeKind::Disc}},
      {true, {.checked = false, .enabled = false}, {PanelShapeKind::Ring}},
      {false, {.checked = true, .enabled = false}, {PanelShapeKind::Panel, PanelShapeKind::Tick}},
      {true, {.checked = true, .enabled = false}, {PanelShapeKind::Ring, PanelShapeKind::Disc}},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Modern, 20, 3);
    Painter p = f.MakePainter();
    // The conditional only picks which call to make; the returned column is ignored here.
    c.radio ? p.DrawRadioButton(4, 1, 12, "Sound", c.state, palette)
            : p.DrawCheckBox(4, 1, 12, "Sound", c.state, palette);
    ASSERT_EQ(f.grid.shapes.size(), c.kinds.size());
    const Theme& t = f.theme;
    // Cells 5..7 of a 20-pixel row: span 27, side round(11.6) = 12, left
    // round(45 + 7.5) = 53, top 20 + round(4) = 24.
    const PanelShape& square = f.grid.shapes[0];
    EXPECT_EQ(square.x, 53.0f);
    EXPECT_EQ(square.y, 24.0f);
    EXPECT_EQ(square.width, 12.0f);
    EXPECT_EQ(square.height, 12.0f);
    EXPECT_EQ(square.radius, c.radio ? 3.0f : 2.5f);
    for (std::size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(f.grid.shapes[i].kind, c.kinds[i]);
    // A checked mark is drawn in one colour and an unchecked outline in a softer one. Disabled
    // marks use the two faint text entries instead.
    const vx::Color on = c.state.enabled ? t.Palette(PaletteEntry::Accent) : t.Palette(PaletteEntry::TextFaint);
    const vx::Color off = c.state.enabled
                              ? MixColor(t.Palette(PaletteEntry::TextMuted), palette.body.background, 0.25f)
                              : t.Palette(PaletteEntry::TextGhost);
    if (c.radio) {
      EXPECT_EQ(PackColor(square.border), PackColor(c.state.checked ? on : off));
      // A ring stays hollow, so its fill is fully transparent, and a checked radio button shows
      // its state through the disc and the border colour.
      EXPECT_EQ(square.fill.a, 0.0f);
      EXPECT_EQ(square.weight, 1.2f);
      if (c.state.checked) {
        // r = round(12 x 0.22) = 3, centred in the square.
        const PanelShape& disc = f.grid.shapes[1];
        // The square's centre is 53 + 6 = 59 across and 24 + 6 = 30 down. Taking off the radius of
        // 3 gives 56 and 27, and the width is twice the radius.
        EXPECT_EQ(disc.x, 56.0f);
        EXPECT_EQ(disc.y, 27.0f);
        EXPECT_EQ(disc.width, 6.0f);
        EXPECT_EQ(PackColor(disc.fill), PackColor(on));
      }
    } else if (c.state.checked) {
      // A checked box turns solid and loses its border, so the tick is drawn in the screen colour
      // to show up against it.
      EXPECT_EQ(PackColor(square.fill), PackColor(on));
      EXPECT_EQ(square.border.a, 0.0f);
      EXPECT_EQ(PackColor(f.grid.shapes[1].markColor), PackColor(t.Palette(PaletteEntry::Screen)));
      EXPECT_EQ(f.grid.shapes[1].weight, 1.6f);
    } else {
      EXPECT_EQ(PackColor(square.border), PackColor(off));
      EXPECT_EQ(square.fill.a, 0.0f);
    }
    // The three mark cells are blank and lie under the shapes.
    EXPECT_EQ(f.Text(5, 1, 3), "   ");
    // The blank cell refers to the first shape in the list, which is the square or ring.
    EXPECT_EQ(f.At(5, 1).shapeIndex, 0);
    EXPECT_EQ(f.Text(9, 1, 5), "Sound");
  }
  // Drawn on its own, the mark blanks its three cells first.
  GridFixture d(Look::Modern, 20, 3);
  Painter dp = d.MakePainter();
  dp.FillRect({0, 1, 20, 1}, Distinct(40), U'.');
  // No row is drawn around the mark here, so the blanks in columns 5 to 7 can come only from
  // DrawCheckMark itself.
  dp.DrawCheckMark(5, 1, {.checked = true}, MarkKind::Check, palette.body);
  EXPECT_EQ(d.Text(4, 1, 5), ".   .");
  EXPECT_EQ(d.At(5, 1).background, Bg(palette.body));
}

// The field covers columns 2 to 7. With a scroll of 3 it shows "defgh" and one blank, and the
// caret lands on column 2 + caret - scroll.
TEST(WidgetsTest, TextFieldScrollsAndShowsABlockCaret) {
  struct Case {
    Look look;
    std::int32_t caret;
    std::int32_t scroll;
    FieldFocus focus;
    std::int32_t caretColumn;  // -1: no caret
  };
  // Caret 8 gives column 7, the blank after the text, and caret 4 gives column 3. Caret 2 gives
  // column 1 and caret 9 gives column 8, both outside the field, so no caret may appear.
  const Case cases[] = {
      {Look::Classic, 8, 3, FieldFocus::Focused, 7},    // the blank after "defgh"
      {Look::Modern, 8, 3, FieldFocus::Focused, 7},
      {Look::Classic, 4, 3, FieldFocus::Focused, 3},
      {Look::Classic, 2, 3, FieldFocus::Focused, -1},   // caret left of the view
      {Look::Classic, 4, 3, FieldFocus::Unfocused, -1},
      {Look::Classic, 9, 3, FieldFocus::Focused, -1},   // right of the field
      {Look::Modern, 4, 3, FieldFocus::Unfocused, -1},
  };
  for (const Case& c : cases) {
    GridFixture f(Look::Classic, 12, 2);
    // The look is stored in the grid and also shapes the theme, so both have to change together.
    // The field colours are set after the theme is replaced, or they would be lost.
    f.grid.look = c.look;
    f.theme = MakeLookTheme(Monitor::Vga, c.look);
    f.theme.field = {ColorFromRgb(0x111111), ColorFromRgb(0x222222), false};
    f.theme.fieldFocused = {ColorFromRgb(0x333333), ColorFromRgb(0x444444), false};
    f.MakePainter().DrawTextField({2, 0, 6, 1}, "abcdefgh", c.caret, c.scroll, c.focus);
    SCOPED_TRACE(::testing::Message() << "caret " << c.caret << " look " << int(c.look));
    EXPECT_EQ(f.Text(2, 0, 6), "defgh ");
    const CellStyle& style = c.focus == FieldFocus::Focused ? f.theme.fieldFocused : f.theme.field;
    for (std::int32_t x = 2; x < 8; ++x) {
      // The caret is a cell with its foreground and background swapped, in both looks.
      const bool inverted = x == c.caretColumn;
      EXPECT_EQ(f.At(x, 0).foreground, inverted ? Bg(style) : Fg(style)) << x;
      EXPECT_EQ(f.At(x, 0).background, inverted ? Fg(style) : Bg(style)) << x;
      EXPECT_EQ(f.At(x, 0).flags & CellFlag::Strong, 0);
    }
    // Nothing, the caret included, is drawn outside the field.
    EXPECT_EQ(f.At(1, 0).background, Cell{}.background);
    EXPECT_EQ(f.At(8, 0).background, Cell{}.background);
    ASSERT_EQ(f.grid.shapes.size(), c.look == Look::Modern ? 1u : 0u);
    if (c.look == Look::Modern) {
      const PaletteEntry border = c.focus == FieldFocus::Focused ? PaletteEntry::LineStrong : PaletteEntry::Line;
      EXPECT_EQ(PackColor(f.grid.shapes[0].border), PackColor(f.theme.Palette(border)));
    }
  }
  // The classic caret is never underlined, even in a strong field.
  GridFixture strong(Look::Classic, 12, 2);
  strong.theme.fieldFocused = {ColorFromRgb(0x333333), ColorFromRgb(0x444444), true};
  strong.MakePainter().DrawTextField({2, 0, 6, 1}, "abcdefgh", 4, 3, FieldFocus::Focused);
  // Column 2 shows that the field's strong style did reach its cells, so the missing flag in the
  // caret's column 3 belongs to the caret alone.
  EXPECT_NE(strong.At(2, 0).flags & CellFlag::Strong, 0);
  EXPECT_EQ(strong.At(3, 0).flags & CellFlag::Strong, 0);
  // A text longer than the field stops at its last cell.
  GridFixture w(Look::Classic, 12, 2);
  w.MakePainter().DrawTextField({2, 0, 6, 1}, "abcdefgh", 0, 0, FieldFocus::Unfocused);
  EXPECT_EQ(w.Text(2, 0, 6), "abcdef");
  EXPECT_EQ(w.At(8, 0).flags, 0);
}

TEST(WidgetsTest, CaretFollowsTheBlink) {
  GridFixture f(Look::Classic, 8, 1);
  // 0.3 s into a blink period the caret is dark.
  Painter p = f.MakePainter(nullptr, 0.3, true);
  p.DrawTextField({0, 0, 8, 1}, "ab", 1, 0, FieldFocus::Focused);
  // The caret would sit in column 1. If it were lit, this cell would have the field's background
  // as its foreground.
  EXPECT_EQ(f.At(1, 0).foreground, Fg(f.theme.fieldFocused));
}

// Twenty track cells sit between two brackets. The fraction is limited to 0 to 1 and the filled
// count is rounded: 0.04 x 20 = 0.8 gives one square, and 0.02 x 20 = 0.4 gives none.
TEST(WidgetsTest, ClassicSliderFillsByFractionAndPlacesTheValue) {
  struct Case {
    float fraction;
    std::int32_t squares;
  };
  const Case cases[] = {{0.5f, 10}, {-0.5f, 0}, {1.5f, 20}, {0.04f, 1}, {0.02f, 0}};
  for (const Case& c : cases) {
    GridFixture f(Look::Classic, 30, 1);
    const CellStyle style = Distinct(3);
    const std::int32_t next = f.MakePainter().DrawSlider(1, 0, 20, c.fraction, "", style);
    // Without a value text the result is the column after the closing bracket: 1 + 20 + 2 = 23.
    EXPECT_EQ(next, 23);
    std::string expected = "[";
    for (std::int32_t i = 0; i < 20; ++i) expected += i < c.squares ? "\u25A0" : "\u00B7";
    expected += "]";
    EXPECT_EQ(f.Text(1, 0, 22), expected) << c.fraction;
    EXPECT_EQ(f.At(23, 0).flags, 0);
  }
  GridFixture f(Look::Classic, 40, 1);
  // A value adds one gap cell and its own width: 23 + 1 + 3 = 27.
  EXPECT_EQ(f.MakePainter().DrawSlider(1, 0, 20, 0.5f, "50%", Distinct(3)), 27);
  EXPECT_EQ(f.Text(22, 0, 5), "] 50%");
  // The gap before the value is skipped, not painted, so whatever was there shows through.
  EXPECT_EQ(f.At(23, 0).flags, 0);
}

TEST(WidgetsTest, ModernSliderTrackFillAndKnob) {
  GridFixture f(Look::Modern, 30, 2);
  const Theme& t = f.theme;
  const CellStyle style = Distinct(3);
  Painter p = f.MakePainter();
  p.FillRect({0, 1, 30, 1}, Distinct(40), U'.');
  // The modern slider takes as many cells as the classic one: eight plus the two that would hold
  // brackets, so columns 2 to 11, and 12 is returned. A layout can therefore ignore the look.
  EXPECT_EQ(p.DrawSlider(2, 1, 8, 0.25f, "", style), 12);
  EXPECT_EQ(f.Text(1, 1, 12), ".          .");
  ASSERT_EQ(f.grid.shapes.size(), 3u);
  // Row 1 spans 20..40; t = max(round(3.2), 2) = 3; x0 = 22.5; L = 81.
  const PanelShape& track = f.grid.shapes[0];
  EXPECT_EQ(track.kind, PanelShapeKind::Panel);
  // The track starts in the middle of column 2 (18 + 4.5) and ends in the middle of column 11 (99
  // + 4.5 = 103.5), which makes it 81 long. It is centred in its row: 20 + (20 - 3) / 2 = 28.5.
  EXPECT_FLOAT_EQ(track.x, 22.5f);
  EXPECT_FLOAT_EQ(track.y, 28.5f);
  EXPECT_FLOAT_EQ(track.width, 81.0f);
  EXPECT_FLOAT_EQ(track.height, 3.0f);
  EXPECT_FLOAT_EQ(track.radius, 1.5f);
  EXPECT_EQ(PackColor(track.fill), PackColor(MixColor(style.background, t.Palette(PaletteEntry::TextBright), 0.14f)));
  const PanelShape& filled = f.grid.shapes[1];
  // The fill is the fraction of the track length: 0.25 x 81 = 20.25.
  EXPECT_FLOAT_EQ(filled.width, 20.25f);
  EXPECT_EQ(PackColor(filled.fill), PackColor(t.Palette(PaletteEntry::Accent)));
  // d = round(4) = 4.
  const PanelShape& knob = f.grid.shapes[2];
  EXPECT_EQ(knob.kind, PanelShapeKind::Disc);
  // The knob is centred on the end of the fill, so its left edge is one radius before that point.
  EXPECT_FLOAT_EQ(knob.x, 22.5f + 20.25f - 4.0f);
  EXPECT_FLOAT_EQ(knob.y, 26.0f);
  EXPECT_FLOAT_EQ(knob.width, 8.0f);
  EXPECT_EQ(PackColor(knob.fill), PackColor(t.Palette(PaletteEntry::TextBright)));

  // A nine-pixel row: the track is still two pixels thick.
  GridFixture thin(Look::Modern, 30, 2);
  thin.grid.cellPixelWidth = 4;
  thin.grid.rowPixelHeight = 8.8f;
  thin.MakePainter().DrawSlider(2, 1, 8, 0.5f, "", style);
  ASSERT_EQ(thin.grid.shapes.size(), 3u);
  // Shape sizes keep nine units to a cell whatever the pixel size, so two real pixels in a
  // four-pixel cell become 2 x 9 / 4 = 4.5 units.
  EXPECT_FLOAT_EQ(thin.grid.shapes[0].height, 2 * 9.0f / 4);

  // Fractions above 1 fill the track and no further.
  GridFixture full(Look::Modern, 30, 2);
  full.MakePainter().DrawSlider(2, 1, 8, 1.5f, "", style);
  ASSERT_EQ(full.grid.shapes.size(), 3u);
  EXPECT_FLOAT_EQ(full.grid.shapes[1].width, 81.0f);
  EXPECT_FLOAT_EQ(full.grid.shapes[2].x, 22.5f + 81.0f - 4.0f);

  // The faint style fills faint.
  GridFixture dim(Look::Modern, 30, 2);
  // The faint look is reached through the style's foreground, here the theme's TextFaint. The
  // other foreground used above, from Distinct(3), gets the accent fill.
  const CellStyle dimStyle{dim.theme.Palette(PaletteEntry::TextFaint), ColorFromRgb(0x000000), false};
  dim.MakePainter().DrawSlider(2, 1, 8, 0.5f, "", dimStyle);
  ASSERT_EQ(dim.grid.shapes.size(), 3u);
  EXPECT_EQ(PackColor(dim.grid.shapes[1].fill), PackColor(dim.theme.Palette(PaletteEntry::TextFaint)));

  // At 0 no fill but still the knob; the faint style draws faint.
  GridFixture g(Look::Modern, 30, 2);
  const CellStyle faint{g.theme.Palette(PaletteEntry::TextFaint), ColorFromRgb(0x000000), false};
  g.MakePainter().DrawSlider(2, 1, 8, 0.0f, "", faint);
  // With no fill in the list the knob moves up to index 1. Its left edge is 22.5 - 4 = 18.5, so it
  // hangs over the start of the track.
  ASSERT_EQ(g.grid.shapes.size(), 2u);
  EXPECT_EQ(g.grid.shapes[1].kind, PanelShapeKind::Disc);
  EXPECT_FLOAT_EQ(g.grid.shapes[1].x, 18.5f);
  EXPECT_EQ(PackColor(g.grid.shapes[1].fill), PackColor(g.theme.Palette(PaletteEntry::TextFaint)));

  // A fraction that is not a number is drawn as 0.
  GridFixture nan(Look::Modern, 30, 2);
  // Comparisons with a NaN are false, so limiting the fraction with ordinary comparisons can let
  // it through into the geometry. The expected shapes are those of fraction 0.
  nan.MakePainter().DrawSlider(2, 1, 8, std::numeric_limits<float>::quiet_NaN(), "", style);
  ASSERT_EQ(nan.grid.shapes.size(), 2u);
  EXPECT_FLOAT_EQ(nan.grid.shapes[1].x, 18.5f);
}

// The two ends are arrows, and the thumb moves over the inner cells, offsets 1 to length - 2. Both
// orientations must give the same offsets.
TEST(WidgetsTest, ClassicScrollBarThumbPosition) {
  const BoxStyle palette = DistinctPalette();
  struct Case {
    std::int32_t length, total, visible, first;
    std::int32_t thumb;  // offset along the bar, -1 for none
  };
  // With 100 items and 10 in view the last valid first item is 90, which puts the thumb at offset
  // 8. A first item of 200 is held to that and -5 to the start. Item 45 is halfway and lands on 5.
  // When all items fit, or none are visible, the thumb rests at 1, and a bar of three cells has no
  // other place for it.
  const Case cases[] = {
      {2, 100, 10, 0, -1},  {10, 100, 10, 90, 8}, {10, 100, 10, 200, 8}, {10, 100, 10, -5, 1},
      {10, 5, 10, 3, 1},    {10, 100, 10, 45, 5}, {10, 100, 0, 45, 1},   {3, 100, 10, 90, 1},
  };
  for (const Case& c : cases) {
    for (const BarOrientation o : {BarOrientation::Vertical, BarOrientation::Horizontal}) {
      GridFixture f(Look::Classic, 12, 12);
      f.MakePainter().DrawScrollBar(1, 1, c.length, c.total, c.visible, c.first, palette, o);
      const bool h = o == BarOrientation::Horizontal;
      // Turns an offset along the bar into a grid cell, so one set of checks serves both
      // orientations.
      auto cell = [&](std::int32_t i) -> const Cell& { return h ? f.At(1 + i, 1) : f.At(1, 1 + i); };
      SCOPED_TRACE(::testing::Message() << "length " << c.length << " first " << c.first << " h " << h);
      EXPECT_EQ(cell(0).codePoint, h ? U'\u25C2' : U'\u25B4');
      EXPECT_EQ(cell(c.length - 1).codePoint, h ? U'\u25B8' : U'\u25BE');
      for (std::int32_t i = 1; i < c.length - 1; ++i) {
        const bool thumb = i == c.thumb;
        EXPECT_EQ(cell(i).codePoint, thumb ? U'\u25A0' : U'\u2592') << i;
        EXPECT_EQ(cell(i).foreground, thumb ? Fg(palette.scrollThumb) : Fg(palette.scrollTrack));
      }
      EXPECT_EQ(cell(c.length).flags, 0);
    }
  }
  GridFixture f(Look::Classic, 4, 4);
  f.MakePainter().DrawScrollBar(0, 0, 1, 10, 2, 0, palette, BarOrientation::Vertical);
  // A bar of one cell has no room for two arrows, so nothing at all is drawn and the grid isn't
  // even marked as changed.
  EXPECT_FALSE(f.grid.dirty);
}

TEST(WidgetsTest, ModernScrollBarTrackAndThumb) {
  const BoxStyle palette = DistinctPalette();
  GridFixture f(Look::Modern, 20, 12);
  f.MakePainter().DrawScrollBar(2, 1, 10, 100, 10, 90, palette, BarOrientation::Horizontal);
  const Theme& t = f.theme;
  // The order is fixed: start arrow, end arrow, track, thumb. The checks below index the shapes by
  // it.
  ASSERT_EQ(f.grid.shapes.size(), 4u);
  // Arrows: side round(9 x 0.42) = 4, centred in a 9 x 20 cell.
  EXPECT_EQ(f.grid.shapes[0].kind, PanelShapeKind::Arrow);
  EXPECT_EQ(f.grid.shapes[0].direction, 2);
  EXPECT_EQ(f.grid.shapes[1].direction, 3);
  // The arrows sit in the bar's end cells, columns 2 and 11, which start at 18 and 99. Centring
  // adds (9 - 4) / 2 = 2.5 across and (20 - 4) / 2 = 8 down.
  EXPECT_FLOAT_EQ(f.grid.shapes[0].x, 18.0f + 2.5f);
  EXPECT_FLOAT_EQ(f.grid.shapes[0].y, 20.0f + 8.0f);
  EXPECT_FLOAT_EQ(f.grid.shapes[1].x, 99.0f + 2.5f);
  EXPECT_EQ(PackColor(f.grid.shapes[0].fill), PackColor(t.Palette(PaletteEntry::TextFaint)));
  // Track: t = 3; from 27 + 2 for (99 - 18) - 9 - 4 = 68.
  const PanelShape& track = f.grid.shapes[2];
  EXPECT_FLOAT_EQ(track.x, 29.0f);
  EXPECT_FLOAT_EQ(track.width, 68.0f);
  EXPECT_FLOAT_EQ(track.y, 28.5f);
  EXPECT_FLOAT_EQ(track.height, 3.0f);
  EXPECT_EQ(PackColor(track.fill), PackColor(t.Palette(PaletteEntry::LineFaint)));
  // Thumb: K = max(6.8, 9) = 9 at the far end.
  const PanelShape& thumb = f.grid.shapes[3];
  EXPECT_FLOAT_EQ(thumb.width, 9.0f);
  // The thumb can travel 68 - 9 = 59 units. First item 90 of 100 with 10 in view is the very end,
  // so it uses all of them.
  EXPECT_FLOAT_EQ(thumb.x, 29.0f + 59.0f);
  // The thumb takes its colour from the palette passed in, while the track and arrows take theirs
  // from the theme.
  EXPECT_EQ(PackColor(thumb.fill), Fg(palette.scrollThumb));

  // A first item past the end counts as the last one; the bar blanks its cells.
  GridFixture e(Look::Modern, 20, 12);
  Painter ep = e.MakePainter();
  ep.FillRect({0, 1, 20, 1}, Distinct(40), U'.');
  ep.DrawScrollBar(2, 1, 10, 100, 10, 200, palette, BarOrientation::Horizontal);
  ASSERT_EQ(e.grid.shapes.size(), 4u);
  EXPECT_FLOAT_EQ(e.grid.shapes[3].x, 29.0f + 59.0f);
  EXPECT_EQ(e.Text(1, 1, 12), ".          .");
  EXPECT_EQ(e.At(2, 1).background, Bg(palette.scrollTrack));
  // A first item before the start counts as the first; half the items in
  // view make a thumb of half the track: K = max(10 x 68 / 20, 9) = 34.
  GridFixture b(Look::Modern, 20, 12);
  b.MakePainter().DrawScrollBar(2, 1, 10, 20, 10, -5, palette, BarOrientation::Horizontal);
  ASSERT_EQ(b.grid.shapes.size(), 4u);
  EXPECT_FLOAT_EQ(b.grid.shapes[3].x, 29.0f);
  EXPECT_FLOAT_EQ(b.grid.shapes[3].width, 34.0f);

  // Seven-pixel cells: the track is still three pixels thick.
  GridFixture n(Look::Modern, 20, 12);
  n.grid.cellPixelWidth = 7;
  n.grid.rowPixelHeight = 15.4f;
  n.MakePainter().DrawScrollBar(2, 1, 10, 100, 10, 0, palette, BarOrientation::Horizontal);
  ASSERT_EQ(n.grid.shapes.size(), 4u);
  // Three real pixels in a seven-pixel cell are 3 x 9 / 7 units, about 3.86.
  EXPECT_FLOAT_EQ(n.grid.shapes[2].height, 3 * 9.0f / 7);

  // Vertical: the arrows point up and down; the track runs down the column.
  GridFixture v(Look::Modern, 20, 12);
  v.MakePainter().DrawScrollBar(2, 1, 6, 4, 8, 0, palette, BarOrientation::Vertical);
  ASSERT_EQ(v.grid.shapes.size(), 4u);
  // Directions 0 and 1 belong to the vertical bar, and 2 and 3 to the horizontal one, with the
  // start arrow first in each pair.
  EXPECT_EQ(v.grid.shapes[0].direction, 0);
  EXPECT_EQ(v.grid.shapes[1].direction, 1);
  // Rows 1 and 6 start at 20 and round(118.8) = 119: (119 - 20) - 20 - 4 = 75,
  // from 42.
  EXPECT_FLOAT_EQ(v.grid.shapes[2].y, 42.0f);
  EXPECT_FLOAT_EQ(v.grid.shapes[2].height, 75.0f);
  // Across the bar the track is centred in its nine-unit column: (9 - 3) / 2 = 3.
  EXPECT_FLOAT_EQ(v.grid.shapes[2].x, 18.0f + 3.0f);
  // Everything fits: the thumb fills the track.
  EXPECT_FLOAT_EQ(v.grid.shapes[3].y, 42.0f);
  EXPECT_FLOAT_EQ(v.grid.shapes[3].height, 75.0f);

  // Two cells leave no track: only the arrows.
  GridFixture s(Look::Modern, 20, 12);
  s.MakePainter().DrawScrollBar(2, 1, 2, 100, 10, 0, palette, BarOrientation::Horizontal);
  ASSERT_EQ(s.grid.shapes.size(), 2u);
  EXPECT_EQ(s.grid.shapes[1].kind, PanelShapeKind::Arrow);
  EXPECT_EQ(s.Text(2, 1, 2), "  ");
}

// DrawCloseButton returns the three cells it used, so a caller can match them against a click. In
// the classic look they start two cells in from the frame's left edge.
TEST(WidgetsTest, CloseButtonSitsLeftInClassicRightInModern) {
  const BoxStyle palette = DistinctPalette();
  GridFixture c(Look::Classic, 50, 4);
  const CellRect classic = c.MakePainter().DrawCloseButton({10, 1, 30, 3}, palette);
  EXPECT_EQ(classic.x, 12);
  EXPECT_EQ(classic.y, 1);
  EXPECT_EQ(classic.width, 3);
  EXPECT_EQ(classic.height, 1);
  EXPECT_EQ(c.Text(12, 1, 3), "[\u25A0]");
  EXPECT_EQ(c.At(13, 1).foreground, Fg(palette.frame));

  GridFixture m(Look::Modern, 50, 4);
  Painter p = m.MakePainter();
  p.FillRect({30, 1, 10, 1}, Distinct(50), U'-');
  const CellRect modern = p.DrawCloseButton({10, 1, 30, 3}, palette);
  // The frame ends before column 40. The box covers 36 to 38 and leaves column 39 for the corner,
  // which the dashes on both sides confirm.
  EXPECT_EQ(modern.x, 36);
  EXPECT_EQ(m.Text(35, 1, 5), "-   -");
  EXPECT_EQ(m.At(37, 1).foreground, Fg(palette.frame));
  // The modern box keeps the background already in the row and takes only its foreground from the
  // frame style.
  EXPECT_EQ(m.At(37, 1).background, Bg(Distinct(50)));
  ASSERT_EQ(m.grid.shapes.size(), 1u);
  const PanelShape& cross = m.grid.shapes[0];
  EXPECT_EQ(cross.kind, PanelShapeKind::Cross);
  // Side 9 x 0.62 centred in cell 37 of row 1 (20..40).
  EXPECT_FLOAT_EQ(cross.width, 5.58f);
  // Column 37, the middle cell of the box, starts at 37 x 9 = 333.
  EXPECT_FLOAT_EQ(cross.x, 333.0f + (9.0f - 5.58f) / 2);
  EXPECT_FLOAT_EQ(cross.y, 20.0f + (20.0f - 5.58f) / 2);
  EXPECT_EQ(PackColor(cross.markColor), PackColor(m.theme.Palette(PaletteEntry::TextMuted)));
  // A narrow frame keeps the box one cell in.
  GridFixture n(Look::Modern, 50, 4);
  // A frame four cells wide would put the box at 10 + 4 - 4 = 10, on the frame's left edge, so it
  // is held at 11.
  EXPECT_EQ(n.MakePainter().DrawCloseButton({10, 1, 4, 3}, palette).x, 11);
}

using LabelTest = testing::RecordingTest;

// Labels bypass the cell grid and reach the renderer as text runs, which the recorder collects for
// inspection.
TEST_F(LabelTest, LabelDrawsStraightThroughTheRendererInItsFont) {
  GridFixture f(Look::Classic, 10, 4);
  Painter p = f.MakePainter(&renderer);
  const vx::Color red{1, 0, 0, 1};
  // Shown as written, whatever the language.
  vx::ui::SetPseudoLocaleMode(vx::ui::kPseudoLocalePadded);
  // An empty label must add no text run. Three labels are drawn but only two runs are expected, so
  // the first recorded run is the second label.
  p.DrawLabel("", {0, 0, 90, 18}, red, {.size = 16});
  p.DrawLabel("Caf\u00e9", {9, 18, 90, 18}, red,
              {.size = 16, .align = TextAlign::Right, .bold = true, .font = LabelFontKind::Pixel});
  p.DrawLabel("Go", {0, 0, 90, 18}, red, {.size = 15, .align = TextAlign::Center});
  // The mode is shared state outside this test. It is reset before the first ASSERT, which could
  // otherwise leave the test early with padding still on for later tests.
  vx::ui::SetPseudoLocaleMode(vx::ui::kPseudoLocaleOff);
  ASSERT_EQ(recorder.TextRuns().size(), 2u);
  const auto& first = recorder.TextRuns()[0];
  EXPECT_EQ(std::wstring(recorder.TextSpan(first)), L"Caf\u00e9");
  EXPECT_EQ(first.size, 16.0f);
  EXPECT_EQ(first.font, f.fonts.eightWideFont);
  // The mask keeps the low seven flag bits. Alignment starts at bit 3, with 2 for Right here and 1
  // for Center in the second run, which also lacks the bold bit.
  EXPECT_EQ(first.flags & 0x7F, vx::ui::kTextRunBold | (2 << 3) | (1 << 5));
  EXPECT_EQ(recorder.Records()[0].geometry[0], 9.0f);
  // The colour is packed with alpha in the top byte and red below it, so opaque red is 0xFFFF0000.
  EXPECT_EQ(recorder.Records()[0].color, 0xFFFF0000u);
  EXPECT_EQ(recorder.TextRuns()[1].flags & 0x7F, (1 << 3) | (1 << 5));
  // A label leaves the grid alone.
  EXPECT_FALSE(f.grid.dirty);
  // A painter without a renderer draws no label.
  f.MakePainter().DrawLabel("Go", {0, 0, 90, 18}, red, {.size = 15});
  // Still two runs, so the call without a renderer added nothing and didn't fail either.
  EXPECT_EQ(recorder.TextRuns().size(), 2u);
}

TEST(WidgetsTest, LabelFontPicksTheEightWideFontForPixelLabels) {
  GridFixture f(Look::Classic, 1, 1);
  // Three different numbers, so a mix-up between any two fonts would show in the result.
  f.fonts = {.textFont = 4, .eightWideFont = 5, .nineWideFont = 6};
  const Painter p = f.MakePainter();
  EXPECT_EQ(p.LabelFont(LabelFontKind::Pixel), 5);
  EXPECT_EQ(p.LabelFont(LabelFontKind::Text), 4);
}

TEST(WidgetsTest, LogoIsAnSvgDocumentWithTheSquareViewBox) {
  const std::string logo = LogoSvg();
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix without scanning the document.
  EXPECT_EQ(logo.rfind("<svg", 0), 0u);
  EXPECT_NE(logo.find("viewBox=\"0 0 1024 1024\""), std::string::npos);
  // The closing tag is six characters long and must be the very end of the text, without even a
  // line break after it.
  EXPECT_EQ(logo.substr(logo.size() - 6), "</svg>");
}

}  // namespace
}  // namespace Vesk
