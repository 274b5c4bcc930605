// Drawing the form's items into a classic VGA grid: one cell dump per kind,
// the row, label and key-text styles, a hidden focus, and the status hint.
#include <gtest/gtest.h>

#include <string>

#include "game/screen/form.h"
#include "game/screen/list_scroll.h"
#include "game/screen/text_field.h"
#include "game/textmode/text.h"
#include "tests/game/screen/form_fixture.h"

namespace Vesk {
namespace {

using testing::FormFixture;

// The code points of width cells from (column, row), as UTF-8.
std::string Cells(const CellGrid& grid, std::int32_t column, std::int32_t row, std::int32_t width) {
  std::u32string text;
  for (std::int32_t x = column; x < column + width; ++x) text.push_back(grid.CellAt(x, row)->codePoint);
  return Utf32ToUtf8(text);
}

bool HasStyle(const CellGrid& grid, std::int32_t column, std::int32_t row, const CellStyle& style) {
  const Cell& cell = *grid.CellAt(column, row);
  return cell.foreground == PackColor(style.foreground) && cell.background == PackColor(style.background);
}

bool Underlined(const CellGrid& grid, std::int32_t column, std::int32_t row) {
  return (grid.CellAt(column, row)->flags & CellFlag::Strong) != 0;
}

struct DrawFixture : FormFixture {
  // Builds the items with `add` and ends the pass.
  template <typename Add>
  void Paint(Add add) {
    Paint(theme.window, add);
  }
  template <typename Add>
  void Paint(const BoxStyle& style, Add add) {
    grid.Clear();
    Painter painter = MakePainter();
    form.Begin(painter, style);
    add(form);
    form.End();
  }
};

TEST(FormDrawTest, ButtonStates) {
  DrawFixture f;
  const BoxStyle& w = f.theme.window;
  auto buttons = [](Form& form) {
    form.AddButton(1, 2, 1, 10, "~O~K", true, true);
    form.AddButton(2, 2, 3, 10, "~C~ancel", false, true);
    form.AddButton(3, 2, 5, 10, "~H~elp", false, false);
    form.AddButton(0, 2, 7, 10, "~Z~ero", false, true);  // an id of 0, like "nothing pressed"
  };
  f.form.focusedId = 1;
  f.Paint(buttons);
  // Focused default: triangles at both ends, the label centred, a shadow.
  EXPECT_EQ(Cells(f.grid, 2, 1, 11), "\u25BA   OK   \u25C4\u2584");
  EXPECT_TRUE(HasStyle(f.grid, 2, 1, w.buttonFocused));
  EXPECT_EQ(Cells(f.grid, 3, 2, 10), "\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580");
  EXPECT_EQ(Cells(f.grid, 2, 3, 10), "  Cancel  ");
  EXPECT_TRUE(HasStyle(f.grid, 2, 3, w.button));
  EXPECT_TRUE(HasStyle(f.grid, 2, 5, w.buttonDisabled));
  EXPECT_EQ(Cells(f.grid, 2, 7, 11), "   Zero   \u2584");  // not pressed with nothing pressed

  // Under the pointer without a press: not drawn pressed.
  f.form.OnPointerMove(FormFixture::At(4, 3));
  f.Paint(buttons);
  EXPECT_EQ(Cells(f.grid, 2, 3, 11), "  Cancel  \u2584");

  // Pressed and under the pointer: drawn one column right, without a shadow.
  f.form.OnPointerDown(FormFixture::At(4, 3), PointerButton::Primary, 1);
  f.form.OnPointerMove(FormFixture::At(4, 3));
  f.Paint(buttons);
  EXPECT_EQ(Cells(f.grid, 2, 3, 12), " \u25BA Cancel \u25C4 ");
  EXPECT_EQ(f.grid.CellAt(12, 4)->codePoint, U' ');
  // The pointer left the button: it is no longer drawn pressed.
  f.form.OnPointerMove(FormFixture::At(40, 20));
  f.Paint(buttons);
  EXPECT_EQ(Cells(f.grid, 2, 3, 11), "\u25BA Cancel \u25C4\u2584");

  // A hidden focus is drawn unfocused.
  f.form.focusHidden = true;
  f.Paint(buttons);
  EXPECT_EQ(Cells(f.grid, 2, 3, 10), "  Cancel  ");
  EXPECT_TRUE(HasStyle(f.grid, 2, 3, w.button));
  EXPECT_EQ(f.form.focusedId, 2u);
  f.form.focusHidden = false;

  // Only the enabled item of a shared id is drawn focused; with nothing to
  // focus, an item of id 0 is not drawn focused either.
  f.form.focusedId = 2;
  f.Paint([](Form& form) {
    form.AddButton(2, 2, 3, 10, "~C~ancel", false, true);
    form.AddCommand(2, 2, 5, 20, "~K~eys", "F1", false);
  });
  EXPECT_TRUE(HasStyle(f.grid, 2, 3, w.buttonFocused));
  EXPECT_TRUE(HasStyle(f.grid, 2, 5, w.disabled));
  f.Paint([](Form& form) { form.AddButton(0, 2, 7, 10, "~Z~ero", false, true); });
  EXPECT_EQ(f.form.focusedId, 0u);
  EXPECT_EQ(Cells(f.grid, 2, 7, 11), "   Zero   \u2584");
  EXPECT_TRUE(HasStyle(f.grid, 2, 7, w.button));
}

TEST(FormDrawTest, CheckBoxRadioSliderCommandRows) {
  DrawFixture f;
  const BoxStyle& w = f.theme.window;
  f.form.focusedId = 2;
  f.Paint([](Form& form) {
    form.AddCheckBox(1, 0, 0, 20, "~S~ound", true, true);
    form.AddRadio(2, 0, 1, 20, "~B~lue", true, true);
    form.AddRadio(3, 0, 2, 20, "~R~ed", false, false);
    form.AddSlider(4, 0, 3, 40, "~V~olume", 10, 10, 0.5f, "50%", true);
    form.AddCommand(5, 0, 4, 20, "~K~eys", "F1", true);
    form.AddCommand(6, 0, 5, 20, "~Q~uit", "Esc", false);
  });
  EXPECT_EQ(Cells(f.grid, 0, 0, 12), " [X] Sound  ");
  EXPECT_TRUE(HasStyle(f.grid, 0, 0, w.body));
  EXPECT_EQ(Cells(f.grid, 0, 1, 12), " (\u2022) Blue   ");
  EXPECT_TRUE(HasStyle(f.grid, 19, 1, w.selection));  // the focused row
  EXPECT_EQ(Cells(f.grid, 0, 2, 12), " ( ) Red    ");
  EXPECT_TRUE(HasStyle(f.grid, 0, 2, w.disabled));

  // Slider: the label at x + 1 in the label style, the bar after the label columns.
  EXPECT_EQ(Cells(f.grid, 0, 3, 27), " Volume    [\u25A0\u25A0\u25A0\u25A0\u25A0\u00B7\u00B7\u00B7\u00B7\u00B7] 50%");
  EXPECT_TRUE(HasStyle(f.grid, 1, 3, w.label));
  EXPECT_TRUE(HasStyle(f.grid, 11, 3, w.body));
  EXPECT_TRUE(HasStyle(f.grid, 30, 3, w.body));

  // Command rows: the key text right-aligned one cell from the end.
  EXPECT_EQ(Cells(f.grid, 0, 4, 20), " Keys            F1 ");
  EXPECT_TRUE(HasStyle(f.grid, 1, 4, w.label));
  EXPECT_TRUE(HasStyle(f.grid, 17, 4, w.dim));
  EXPECT_TRUE(HasStyle(f.grid, 0, 4, w.body));
  EXPECT_EQ(Cells(f.grid, 0, 5, 20), " Quit           Esc ");
  EXPECT_TRUE(HasStyle(f.grid, 1, 5, w.disabled));
  EXPECT_TRUE(HasStyle(f.grid, 17, 5, w.disabled));

  // A focused slider and command row draw label and key text in the row style.
  f.form.focusedId = 5;
  f.Paint([](Form& form) { form.AddCommand(5, 0, 4, 20, "~K~eys", "F1", true); });
  EXPECT_TRUE(HasStyle(f.grid, 1, 4, w.selection));
  EXPECT_TRUE(HasStyle(f.grid, 17, 4, w.selection));

  // The marked letter of a slider or command row takes the hotkey colour (the
  // dialog style's differs from its label colour) and is underlined; a focused
  // row underlines it in its own colours, a disabled row not at all.
  const BoxStyle& d = f.theme.dialog;
  f.form.focusedId = 6;
  f.Paint(d, [](Form& form) {
    form.AddSlider(4, 0, 3, 40, "~V~olume", 10, 10, 0.5f, "50%", true);
    form.AddCommand(5, 0, 4, 20, "E~x~it", "", true);
    form.AddCommand(6, 0, 5, 20, "~K~eys", "", true);
    form.AddCommand(7, 0, 6, 20, "~Q~uit", "", false);
  });
  const CellStyle hotkey{d.hotkey.foreground, d.label.background};
  EXPECT_TRUE(HasStyle(f.grid, 1, 3, hotkey));
  EXPECT_TRUE(Underlined(f.grid, 1, 3));
  EXPECT_TRUE(HasStyle(f.grid, 2, 3, d.label));
  EXPECT_FALSE(Underlined(f.grid, 2, 3));
  EXPECT_TRUE(HasStyle(f.grid, 1, 4, d.label));
  EXPECT_TRUE(HasStyle(f.grid, 2, 4, hotkey));
  EXPECT_TRUE(Underlined(f.grid, 2, 4));
  EXPECT_TRUE(HasStyle(f.grid, 3, 4, d.label));
  EXPECT_TRUE(HasStyle(f.grid, 1, 5, d.selection));
  EXPECT_TRUE(Underlined(f.grid, 1, 5));
  EXPECT_FALSE(Underlined(f.grid, 2, 5));
  EXPECT_TRUE(HasStyle(f.grid, 1, 6, d.disabled));
  EXPECT_FALSE(Underlined(f.grid, 1, 6));

  // In the window style the hotkey colour is the label's own (yellow): the
  // underline is what marks the letter there.
  ASSERT_EQ(PackColor(w.hotkey.foreground), PackColor(w.label.foreground));
  f.form.focusedId = 6;
  f.Paint([](Form& form) {
    form.AddCommand(5, 0, 4, 20, "E~x~it", "", true);
    form.AddCommand(6, 0, 5, 20, "~K~eys", "", true);
  });
  EXPECT_TRUE(HasStyle(f.grid, 2, 4, w.hotkey));
  EXPECT_TRUE(Underlined(f.grid, 2, 4));
  EXPECT_FALSE(Underlined(f.grid, 1, 4));
}

TEST(FormDrawTest, ListBarAndTextField) {
  DrawFixture f;
  ListScroll longList;
  longList.SetContent({0, 0, 10, 5}, 20);
  ListScroll shortList;
  shortList.SetContent({20, 0, 10, 5}, 5);
  TextField field{.text = "abcdefghij", .caret = 8, .first = 0};
  f.form.focusedId = 3;
  f.Paint([&](Form& form) {
    form.AddScrollBar(1, longList, true);
    form.AddScrollBar(2, shortList, true);
    form.AddTextField(3, {0, 7, 6, 1}, field, true);
    form.AddItem(4, FormItemKind::List, {40, 0, 10, 5}, "", true);  // a list row with no list bound
  });
  std::string bar;
  for (std::int32_t row = 0; row < 5; ++row) bar += Cells(f.grid, 9, row, 1);
  EXPECT_EQ(bar, "\u25B4\u25A0\u2592\u2592\u25BE");
  EXPECT_EQ(Cells(f.grid, 0, 0, 9), "         ");  // the rows are the owner's
  for (std::int32_t row = 0; row < 5; ++row) EXPECT_EQ(f.grid.CellAt(29, row)->codePoint, U' ');  // no bar
  for (std::int32_t row = 0; row < 5; ++row) EXPECT_EQ(f.grid.CellAt(49, row)->codePoint, U' ');  // nor here
  // The field scrolled so the caret (code point 8) is its last cell.
  EXPECT_EQ(field.first, 3);
  EXPECT_EQ(Cells(f.grid, 0, 7, 6), "defghi");
  const Cell& caret = *f.grid.CellAt(5, 7);
  EXPECT_EQ(caret.background, PackColor(f.theme.fieldFocused.foreground));
}

TEST(FormDrawTest, ModernLookDrawsEveryKindWithShapes) {
  DrawFixture f;
  f.theme = MakeLookTheme(Monitor::Vga, Look::Modern);
  f.grid.look = Look::Modern;
  ListScroll list;
  list.SetContent({30, 0, 10, 4}, 12);
  TextField field{.text = "abc", .caret = 1, .first = 0};
  f.Paint([&](Form& form) {
    form.AddButton(1, 0, 0, 10, "~O~K", true, true);
    form.AddCheckBox(2, 0, 2, 20, "~S~ound", true, true);
    form.AddRadio(3, 0, 3, 20, "~B~lue", false, true);
    form.AddSlider(4, 0, 4, 40, "~V~olume", 10, 10, 0.5f, "50%", true);
    form.AddCommand(5, 0, 5, 20, "~K~eys", "F1", true);
    form.AddScrollBar(6, list, true);
    form.AddTextField(7, {0, 7, 6, 1}, field, true);
  });
  // Button, both marks, the slider's track, fill and knob, the bar's arrows
  // and thumb, and the field's panel are shapes; the texts stay in the cells.
  EXPECT_GE(f.grid.shapes.size(), 8u);
  EXPECT_EQ(Cells(f.grid, 1, 5, 4), "Keys");
  EXPECT_EQ(Cells(f.grid, 17, 5, 2), "F1");
  EXPECT_EQ(Cells(f.grid, 0, 7, 3), "abc");
  // The focus is on the slider: the default button keeps its own face.
  f.form.focusedId = 4;
  f.Paint([&](Form& form) {
    form.AddButton(1, 0, 0, 10, "~O~K", true, true);
    form.AddSlider(4, 0, 4, 40, "~V~olume", 10, 10, 0.5f, "50%", true);
  });
  EXPECT_TRUE(HasStyle(f.grid, 0, 0, f.theme.window.buttonDefault));
}

TEST(FormDrawTest, StatusHintFromHoverElseFocus) {
  DrawFixture f;
  auto items = [](Form& form) {
    form.AddButton(1, 0, 0, 10, "One", false, true);
    form.SetHelp("First help");
    form.AddButton(2, 0, 2, 10, "Two", false, false);
    form.SetHelp("Second help");
    form.AddButton(3, 0, 4, 10, "Three", false, true);
  };
  f.Paint(items);
  EXPECT_EQ(f.grid.statusHint, "First help");
  f.form.OnPointerMove(FormFixture::At(1, 2));  // hovering the disabled item
  f.Paint(items);
  EXPECT_EQ(f.grid.statusHint, "Second help");
  f.form.OnPointerMove(FormFixture::At(1, 4));  // no help there: the focused one's
  f.Paint(items);
  EXPECT_EQ(f.grid.statusHint, "First help");
  // Neither has help: the hint is left as it was.
  f.form.focusedId = 3;
  f.form.hoveredId = 0;
  Painter painter = f.MakePainter();
  painter.SetStatusHint("Kept");
  f.form.Begin(painter, f.theme.window);
  f.form.AddButton(3, 0, 4, 10, "Three", false, true);
  f.form.End();
  EXPECT_EQ(f.grid.statusHint, "Kept");
}

}  // namespace
}  // namespace Vesk
