// The item form's input: keys with Tab, sliders, lists, text fields,
// activation, hotkeys and the modifier rules; spatial focus; the pointer on
// buttons, sliders, lists and the thumb.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "game/screen/form.h"
#include "game/screen/list_scroll.h"
#include "game/screen/text_field.h"
#include "game/screen/virtual_keys.h"
#include "tests/game/screen/form_fixture.h"

namespace Vesk {
namespace {

using testing::FormFixture;

// One form with every kind of item; "~S~tart" and "~S~ound" share a hotkey.
struct MixedForm : FormFixture {
  MixedForm() {
    // Twelve rows in a window five rows high leave seven out of view, so this list has a scroll
    // bar. It covers columns 2 to 21 and rows 7 to 11, and a new one starts on row 0.
    list.SetContent({2, 7, 20, 5}, 12);
    // Seven bytes but four code points, of one, two, three and one byte. A caret counted in bytes
    // would split a character, which the editing cases would then show.
    field.text = "a\xC3\xB1\xE2\x82\xAC" "x";  // a ñ € x
    // The caret counts code points, so 4 is the end of the text and not the middle of the euro
    // sign.
    field.caret = 4;
  }
  // Input calls work on the items registered between Begin and End, so a test has to build before
  // it sends a key or a pointer event. The order of the calls is also the order Tab walks. A focus
  // id set beforehand survives End only if it names an enabled item.
  void Build() {
    Painter painter = MakePainter();
    form.Begin(painter, theme.window);
    form.AddButton(1, 2, 1, 12, "~S~tart", false, true);
    // Disabled on purpose: Tab from item 1 has to pass over it to 3, its hotkey H must do nothing,
    // and it must refuse a press while still taking the hover.
    form.AddButton(2, 2, 2, 12, "~H~elp", false, false);
    form.AddCheckBox(3, 2, 3, 20, "~S~ound", true, true);
    // The 0.5 is passed in afresh at each build. The form reports a step or a new value in its
    // event, and storing it is left to the owner.
    form.AddSlider(4, 2, 4, 40, "~V~olume", 10, 10, 0.5f, "50%", true);
    form.AddCommand(5, 2, 5, 20, "~K~eys", "F1", true);
    form.AddScrollBar(6, list, true);
    form.AddTextField(7, {2, 13, 10, 1}, field, true);
    // The one default button here, so Enter on an item with no use for that key, such as the
    // slider or the text field, ends up activating 8.
    form.AddButton(8, 2, 15, 0, "~O~K", true, true);
    form.AddRadio(9, 2, 16, 20, "~B~lue", false, true);
    // Placed far from the others, on a row of its own, so sideways moves from the list or the
    // slider do not find it.
    form.AddCommand(10, 40, 20, 16, "~2~x speed", "", true);
    form.End();
  }
  // The form works on this list and on the field below directly after a build, so both have to
  // stay alive while input is sent. Tests read results back from them.
  ListScroll list;
  TextField field;
};

// Each case gets a fresh MixedForm, one key press, and a check of both the returned event and the
// focus afterwards. The two are independent: Tab moves the focus and returns an empty event, while
// Enter on a slider activates 8 and leaves the focus on 4.
TEST(FormTest, KeysTable) {
  using K = FormEventKind;
  struct Case {
    const char* name;
    std::uint32_t focus;
    std::uint32_t key;
    std::uint32_t modifiers;
    // An empty event means the form has nothing to report to its owner, even where the key moved
    // the focus or the caret.
    FormEvent want;
    std::uint32_t wantFocus;
    // Runs before the build, so the form sees the changed list or caret when its items are added.
    // Left null when the case needs no preparation.
    std::function<void(MixedForm&)> before = nullptr;
  };
  // The row is captured by value because the inner function runs long after this call has
  // returned; a reference would dangle. The same holds for the caret helper.
  auto select = [](std::int32_t row) { return [row](MixedForm& f) { f.list.Select(row); }; };
  auto caret = [](std::int32_t at) { return [at](MixedForm& f) { f.field.caret = at; }; };
  // The meaning of delta depends on the kind. For Stepped it is a direction, -1 or 1. For
  // SelectionMoved and ItemChosen it is the row itself, counted from 0: Up from row 11 reports 10,
  // not -1, End reports 11 of twelve rows, and Page Down from row 0 of the five visible ones
  // reports 4.
  const Case cases[] = {
      {"tab skips the disabled item", 1, Vk::Tab, 0, {}, 3},
      {"tab wraps round the end", 10, Vk::Tab, 0, {}, 1},
      {"shift tab wraps round the start", 1, Vk::Tab, KeyMod::Shift, {}, 10},
      {"tab from a vanished focus starts after the first", 77, Vk::Tab, 0, {}, 3},
      {"shift tab from a vanished focus", 77, Vk::Tab, KeyMod::Shift, {}, 10},
      {"slider left", 4, Vk::Left, 0, {.id = 4, .kind = K::Stepped, .delta = -1}, 4},
      {"slider right", 4, Vk::Right, 0, {.id = 4, .kind = K::Stepped, .delta = 1}, 4},
      {"slider home", 4, Vk::Home, 0, {.id = 4, .kind = K::SliderSet, .value = 0.0f}, 4},
      {"slider end", 4, Vk::End, 0, {.id = 4, .kind = K::SliderSet, .value = 1.0f}, 4},
      {"slider up moves the focus", 4, Vk::Up, 0, {}, 3},
      {"list down", 6, Vk::Down, 0, {.id = 6, .kind = K::SelectionMoved, .delta = 1}, 6},
      {"list up at the top moves the focus", 6, Vk::Up, 0, {}, 5},
      {"list down at the bottom moves the focus", 6, Vk::Down, 0, {}, 7, select(11)},
      {"list up at the bottom stays in the list", 6, Vk::Up, 0, {.id = 6, .kind = K::SelectionMoved, .delta = 10}, 6,
       select(11)},
      {"list end", 6, Vk::End, 0, {.id = 6, .kind = K::SelectionMoved, .delta = 11}, 6},
      {"list page down", 6, Vk::PageDown, 0, {.id = 6, .kind = K::SelectionMoved, .delta = 4}, 6},
      {"list home at the top", 6, Vk::Home, 0, {}, 6},
      {"list right is spatial", 6, Vk::Right, 0, {}, 6},
      {"list enter chooses", 6, Vk::Enter, 0, {.id = 6, .kind = K::ItemChosen, .delta = 3}, 6, select(3)},
      {"enter on an empty list takes the default button", 6, Vk::Enter, 0, {.id = 8, .kind = K::Activated}, 6,
       [](MixedForm& f) { f.list.SetContent({2, 7, 20, 5}, 0); }},
      {"list with ctrl lets down move the focus", 6, Vk::Down, KeyMod::Ctrl, {}, 7},
      {"list letter is a hotkey", 6, 'K', 0, {.id = 5, .kind = K::Activated}, 5},
      {"field backspace removes a three-byte code point", 7, Vk::Backspace, 0, {.id = 7, .kind = K::TextEdited}, 7,
       caret(3)},
      {"field delete at the end", 7, Vk::Delete, 0, {}, 7},
      {"field backspace at the start", 7, Vk::Backspace, 0, {}, 7, caret(0)},
      {"field left moves the caret", 7, Vk::Left, 0, {}, 7},
      {"field up moves the focus", 7, Vk::Up, 0, {}, 6},
      {"field letter is no hotkey", 7, 'S', 0, {}, 7},
      {"field alt letter is a hotkey", 7, 'S', KeyMod::Alt, {.id = 1, .kind = K::Activated}, 1},
      {"field space does nothing", 7, Vk::Space, 0, {}, 7},
      {"field enter takes the default button", 7, Vk::Enter, 0, {.id = 8, .kind = K::Activated}, 7},
      {"esc cancels", 5, Vk::Escape, 0, {.kind = K::Cancel}, 5},
      {"esc in a field cancels", 7, Vk::Escape, 0, {.kind = K::Cancel}, 7},
      {"space toggles a check box", 3, Vk::Space, 0, {.id = 3, .kind = K::Toggled}, 3},
      {"space chooses a radio", 9, Vk::Space, 0, {.id = 9, .kind = K::OptionChosen}, 9},
      {"space on a slider", 4, Vk::Space, 0, {}, 4},
      {"enter on a button", 1, Vk::Enter, 0, {.id = 1, .kind = K::Activated}, 1},
      {"enter on a command row", 5, Vk::Enter, 0, {.id = 5, .kind = K::Activated}, 5},
      {"enter on a slider takes the default button", 4, Vk::Enter, 0, {.id = 8, .kind = K::Activated}, 4},
      {"shared hotkey: the first enabled wins", 5, 'S', 0, {.id = 1, .kind = K::Activated}, 1},
      {"hotkey of a disabled item", 5, 'H', 0, {}, 5},
      {"hotkey focuses a slider", 1, 'V', 0, {}, 4},
      {"digit hotkey", 1, '2', 0, {.id = 10, .kind = K::Activated}, 10},
      {"ctrl letter is no hotkey", 5, 'S', KeyMod::Ctrl, {}, 5},
      {"alt letter is a hotkey", 5, 'K', KeyMod::Alt, {.id = 5, .kind = K::Activated}, 5},
      {"other keys do nothing", 1, Vk::F1, 0, {}, 1},
  };
  for (const Case& c : cases) {
    MixedForm f;
    if (c.before) c.before(f);
    // Set before the build so that End finds an enabled item under this id and keeps it.
    f.form.focusedId = c.focus;
    f.Build();
    // End has already replaced the unknown 77 with 1, the first enabled item, so the id must be
    // written again to reach OnKey with a focus that matches nothing.
    if (c.focus == 77) f.form.focusedId = 77;  // the focused item vanished after the paint
    const FormEvent got = f.form.OnKey(FormFixture::Key(c.key, c.modifiers));
    EXPECT_EQ(got.id, c.want.id) << c.name;
    EXPECT_EQ(got.kind, c.want.kind) << c.name;
    EXPECT_EQ(got.delta, c.want.delta) << c.name;
    // Exact comparison is fine for these floats: the slider cases ask only for 0 and 1, the two
    // ends, and no arithmetic result is involved.
    EXPECT_EQ(got.value, c.want.value) << c.name;
    EXPECT_EQ(f.form.focusedId, c.wantFocus) << c.name;
  }
}

TEST(FormTest, TextFieldKeysEditTheBoundField) {
  MixedForm f;
  f.form.focusedId = 7;
  // Between the euro sign and the x, so that Backspace and Delete each have a character of their
  // own to remove.
  f.field.caret = 3;
  f.Build();
  EXPECT_EQ(f.form.OnKey(FormFixture::Key(Vk::Backspace)).kind, FormEventKind::TextEdited);
  // Backspace took all three bytes of the euro sign, and the caret went back by one code point,
  // from 3 to 2.
  EXPECT_EQ(f.field.text, "a\xC3\xB1x");
  EXPECT_EQ(f.field.caret, 2);
  EXPECT_EQ(f.form.OnKey(FormFixture::Key(Vk::Delete)).kind, FormEventKind::TextEdited);
  // Delete removes the x after the caret, which stays at 2 and is now at the end of the text.
  EXPECT_EQ(f.field.text, "a\xC3\xB1");
  // With Ctrl or Alt held the key is no edit.
  for (const std::uint32_t held : {KeyMod::Ctrl, KeyMod::Alt}) {
    // The ñ is still in front of the caret, so a Backspace that ignored the modifier would remove
    // it and change the text.
    EXPECT_EQ(f.form.OnKey(FormFixture::Key(Vk::Backspace, held)).kind, FormEventKind::None) << held;
    EXPECT_EQ(f.field.text, "a\xC3\xB1") << held;
  }
}

// The focus sits in a text field, which passes Enter on to the default button. The only item
// marked as default is a command row, so the key has no effect at all.
TEST(FormTest, EnterTakesOnlyADefaultButton) {
  FormFixture f;
  TextField field;
  f.form.focusedId = 2;
  Painter painter = f.MakePainter();
  f.form.Begin(painter, f.theme.window);
  f.form.AddCommand(1, 2, 1, 20, "~K~eys", "F1", true).isDefault = true;  // the mark is for buttons alone
  f.form.AddTextField(2, {2, 3, 10, 1}, field, true);
  f.form.End();
  EXPECT_EQ(f.form.OnKey(FormFixture::Key(Vk::Enter)).kind, FormEventKind::None);
  EXPECT_EQ(f.form.focusedId, 2u);
}

// Left and Right are not list keys: from a list they move the focus sideways.
TEST(FormTest, LeftAndRightLeaveAList) {
  for (const auto& [key, want] : {std::pair{Vk::Left, 1u}, std::pair{Vk::Right, 3u}}) {
    FormFixture f;
    ListScroll list;
    list.SetContent({12, 2, 10, 5}, 12);
    // Any row but the first will do: had Left or Right been taken as a list key, a change of the
    // selection would show in both directions.
    list.Select(4);
    f.form.focusedId = 2;
    Painter painter = f.MakePainter();
    f.form.Begin(painter, f.theme.window);
    // Both buttons are on grid row 4, within the list's rows 2 to 6, so they count as being on its
    // row. A sideways move needs that, because it does not fall back to items on other rows.
    f.form.AddButton(1, 0, 4, 8, "~L~eft", false, true);
    f.form.AddScrollBar(2, list, true);
    f.form.AddButton(3, 26, 4, 8, "~R~ight", false, true);
    f.form.End();
    EXPECT_EQ(f.form.OnKey(FormFixture::Key(key)), FormEvent{}) << key;
    EXPECT_EQ(f.form.focusedId, want) << key;
    EXPECT_EQ(list.selected, 4) << key;
  }
}

// The keys must stay harmless when End has nothing to focus. The default button is disabled, and
// the only enabled item has id 0, the value that also stands for no focus.
TEST(FormTest, FormWithoutEnabledItems) {
  FormFixture f;
  f.form.focusedId = 2;
  Painter painter = f.MakePainter();
  f.form.Begin(painter, f.theme.window);
  f.form.AddButton(1, 0, 0, 10, "~Y~es", true, false);
  f.form.AddButton(2, 0, 1, 10, "~N~o", false, false);
  f.form.AddButton(0, 0, 2, 10, "~M~aybe", false, true);  // id 0 never holds the focus
  f.form.End();
  EXPECT_EQ(f.form.focusedId, 0u);
  // The casts give the braced list a single element type, which a range loop needs to deduce it. Y
  // is the hotkey of a disabled item, and M that of the enabled item with id 0; neither may react.
  for (const std::uint32_t key : {std::uint32_t{Vk::Enter}, Vk::Tab, Vk::Space, Vk::Down, std::uint32_t{'Y'}, std::uint32_t{'M'}}) {
    EXPECT_EQ(f.form.OnKey(FormFixture::Key(key)), FormEvent{}) << key;
    EXPECT_EQ(f.form.focusedId, 0u) << key;
  }
}

TEST(FormTest, APressInAScrolledTextFieldPutsTheCaretUnderThePointer) {
  MixedForm f;
  f.field.text = "abcdefghijklmnopqrst";
  f.field.caret = 15;
  f.Build();  // the field's 10 columns show from the sixth code point on
  // The view scrolls just far enough to hold the caret in its last cell: 15 - 10 + 1 = 6, so the
  // cells show code points 6 to 15, counted from 0.
  ASSERT_EQ(f.field.first, 6);
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(3, 13), PointerButton::Primary, 1), FormEvent{});
  // Column 3 is one cell into the field, which starts at column 2, so the caret lands on 6 + 1 =
  // 7. Without the scroll offset it would be 1.
  EXPECT_EQ(f.field.caret, 7);
  EXPECT_EQ(f.form.focusedId, 7u);
}

TEST(FormTest, TheLastAddedItemIsTheOneUnderACell) {
  FormFixture f;
  Painter painter = f.MakePainter();
  f.form.Begin(painter, f.theme.window);
  f.form.AddButton(1, 0, 0, 10, "Under", false, true);
  // Covers columns 2 to 5 of the first button. Column 3 therefore belongs to both items and column
  // 1 to the first alone.
  f.form.AddButton(2, 2, 0, 4, "Over", false, true);
  f.form.End();
  // ItemAt takes a cell, unlike the pointer calls, which take a position in pixels.
  EXPECT_EQ(f.form.ItemAt({3, 0})->id, 2u);
  EXPECT_EQ(f.form.ItemAt({1, 0})->id, 1u);
}

// The focus id outlives a rebuild. End keeps it while it names an enabled item and otherwise falls
// back to the first enabled one, whether the old item was disabled or is gone.
TEST(FormTest, EndSettlesTheFocus) {
  FormFixture f;
  auto build = [&f](bool firstEnabled) {
    Painter painter = f.MakePainter();
    f.form.Begin(painter, f.theme.window);
    f.form.AddButton(1, 0, 0, 10, "One", false, firstEnabled);
    f.form.AddButton(2, 0, 1, 10, "Two", false, true);
    f.form.AddButton(3, 0, 2, 10, "Three", false, true);
    f.form.End();
  };
  build(true);
  EXPECT_EQ(f.form.focusedId, 1u);  // a new form focuses the first enabled item
  f.form.focusedId = 3;
  build(true);
  EXPECT_EQ(f.form.focusedId, 3u);
  f.form.focusedId = 1;
  // Item 1 is still in the form but disabled now, so the focus passes to 2.
  build(false);
  EXPECT_EQ(f.form.focusedId, 2u);
  f.form.focusedId = 9;
  build(true);
  EXPECT_EQ(f.form.focusedId, 1u);
}

TEST(FormTest, SpatialFocus) {
  struct Case {
    const char* name;
    std::vector<CellRect> items;  // ids 1, 2, ... in order
    std::uint32_t focus;
    // The direction of the move in cells: a positive dx points right and a positive dy points
    // down.
    std::int32_t dx;
    std::int32_t dy;
    std::uint32_t want;
  };
  // A (1) top left, B (2) on its row, C (3) lower right on no one's row or
  // column, D (4) below A.
  const std::vector<CellRect> layout = {{0, 0, 10, 1}, {12, 0, 10, 1}, {30, 2, 10, 1}, {0, 4, 10, 1}};
  // Sideways moves accept only items sharing a row with the focused one; vertical moves prefer
  // items sharing a column but fall back to the lowest score. Down from B, with the weights of the
  // last case: C is 9 columns off and 2 rows down, 9·9·2.2 + 36 = 214.2, and D is 3 columns off
  // and 4 rows down, 3·9·2.2 + 72 = 131.4, so D gets the focus.
  const Case cases[] = {
      {"the aligned candidate wins over a nearer one", layout, 1, 1, 0, 2},
      {"a vertical move falls back to the best overall", layout, 2, 0, 1, 4},
      {"a horizontal move without an aligned candidate stays", layout, 4, 1, 0, 4},
      {"nothing above stays", layout, 1, 0, -1, 1},
      {"left from B", layout, 2, -1, 0, 1},
      {"up from D", layout, 4, 0, -1, 1},
      {"ties keep the earlier item", {{10, 0, 10, 1}, {0, 4, 10, 1}, {20, 4, 10, 1}}, 1, 0, 1, 2},
      {"the aligned item beats a nearer unaligned one",
       {{0, 0, 10, 1}, {14, 2, 6, 1}, {40, 0, 6, 1}}, 1, 1, 0, 3},
      {"an overlapping centre is no candidate", {{0, 0, 10, 1}, {0, 0, 10, 1}}, 1, 1, 0, 1},
      // Rows of radio choices, as Options lays them out: Right and Left stay
      // on the row, even past a nearer item on the next row.
      {"right stays on its row", {{20, 8, 9, 1}, {29, 8, 11, 1}, {20, 9, 12, 1}, {32, 9, 11, 1}}, 1, 1, 0, 2},
      {"left stays on its row", {{20, 8, 9, 1}, {29, 8, 11, 1}, {20, 9, 12, 1}, {32, 9, 11, 1}}, 4, -1, 0, 3},
      {"right at a row's end stays", {{20, 8, 9, 1}, {20, 9, 12, 1}, {32, 9, 11, 1}}, 1, 1, 0, 1},
      {"down reaches the next row", {{20, 8, 9, 1}, {29, 8, 11, 1}, {20, 9, 12, 1}}, 1, 0, 1, 3},
      {"down prefers the item straight below to one in the touching column",
       {{0, 0, 10, 1}, {10, 1, 10, 1}, {0, 6, 10, 1}}, 1, 0, 1, 3},
      // Neither lies below A: 6 columns off at 1 row down scores 6·9·2.2 + 18,
      // 2 columns off at 4 rows down 2·9·2.2 + 72, which is less.
      {"the columns off count 2.2 times the rows down",
       {{0, 0, 10, 1}, {15, 1, 10, 1}, {11, 4, 10, 1}}, 1, 0, 1, 3},
  };
  for (const Case& c : cases) {
    FormFixture f;
    f.form.focusedId = c.focus;
    Painter painter = f.MakePainter();
    f.form.Begin(painter, f.theme.window);
    // Ids start at 1 because 0 means no focus. The kind and label are the same for all items, so
    // only the rectangles can decide the outcome.
    std::uint32_t id = 1;
    for (const CellRect& r : c.items) f.form.AddItem(id++, FormItemKind::Button, r, "x", true);
    f.form.End();
    f.form.MoveFocus(c.dx, c.dy);
    EXPECT_EQ(f.form.focusedId, c.want) << c.name;
  }
  // Without a focused item a move acts as Tab.
  FormFixture f;
  Painter painter = f.MakePainter();
  f.form.Begin(painter, f.theme.window);
  f.form.AddItem(1, FormItemKind::Button, {0, 0, 5, 1}, "a", true);
  f.form.AddItem(2, FormItemKind::Button, {0, 1, 5, 1}, "b", true);
  f.form.End();
  // Cleared after End, which would otherwise have put the focus back on item 1.
  f.form.focusedId = 0;
  // Up counts as going backwards, like Shift+Tab, and so arrives at the last item.
  f.form.MoveFocus(0, -1);
  EXPECT_EQ(f.form.focusedId, 2u);
}

TEST(FormTest, ButtonActsOnReleaseOverItself) {
  MixedForm f;
  f.Build();
  // Press and release on one button: activated once.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(3, 15), PointerButton::Primary, 1), FormEvent{});
  // The press already takes the focus and remembers the item; the event waits for the release.
  EXPECT_EQ(f.form.pressedId, 8u);
  EXPECT_EQ(f.form.focusedId, 8u);
  // Released one column further right than pressed: what counts is the item under the pointer, not
  // the cell.
  EXPECT_EQ(f.form.OnPointerUp(FormFixture::At(4, 15), PointerButton::Primary),
            (FormEvent{.id = 8, .kind = FormEventKind::Activated}));
  EXPECT_EQ(f.form.pressedId, 0u);
  // The first release cleared the press, so a second one has nothing to activate.
  EXPECT_EQ(f.form.OnPointerUp(FormFixture::At(4, 15), PointerButton::Primary), FormEvent{});
  // A button of width 0 is its label's width plus four: "~O~K" takes 6 cells.
  ASSERT_NE(f.form.ItemAt({7, 15}), nullptr);
  EXPECT_EQ(f.form.ItemAt({7, 15})->id, 8u);
  // Starting at column 2, six cells end at column 7, and column 8 is outside.
  EXPECT_EQ(f.form.ItemAt({8, 15}), nullptr);
  // A position is in the cell it lies in, counted from the grid's origin.
  f.form.OnPointerMove({7 * 9.0f + 8.0f, 15 * 18.0f + 17.0f});  // the last cell of "OK"
  // The pixel (71, 287) is the last one of its cell: 71 / 9 and 287 / 18 round down to column 7
  // and row 15. Rounding to the nearest cell would miss the button.
  EXPECT_EQ(f.form.hoveredId, 8u);
  // Six columns of 9 pixels. If the origin were not subtracted, the pointer at x = 85 would fall
  // in column 9, past the button's end, and the hover would drop to 0.
  f.grid.originX = 54.0f;
  f.Build();
  f.form.OnPointerMove({FormFixture::At(3, 15).x + 54.0f, FormFixture::At(3, 15).y});
  EXPECT_EQ(f.form.hoveredId, 8u);
  f.grid.originX = 0.0f;
  // Two rows of 18 pixels, with the other axis back at 0 so that each is tested alone. Ignoring it
  // would give row 17, where there is no item.
  f.grid.originY = 36.0f;
  f.Build();
  f.form.OnPointerMove({FormFixture::At(3, 15).x, FormFixture::At(3, 15).y + 36.0f});
  EXPECT_EQ(f.form.hoveredId, 8u);
  f.grid.originY = 0.0f;
  f.Build();
  // Released over another item: nothing.
  f.form.OnPointerDown(FormFixture::At(3, 3), PointerButton::Primary, 1);
  EXPECT_EQ(f.form.OnPointerUp(FormFixture::At(3, 1), PointerButton::Primary), FormEvent{});
  // The secondary button cancels and leaves the press alone.
  f.form.OnPointerDown(FormFixture::At(3, 16), PointerButton::Primary, 1);
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(3, 1), PointerButton::Secondary, 1),
            (FormEvent{.kind = FormEventKind::Cancel}));
  EXPECT_EQ(f.form.OnPointerUp(FormFixture::At(3, 1), PointerButton::Secondary), FormEvent{});
  // The press on the radio survives both the press and the release of the other button, so the
  // primary release below can still choose it.
  EXPECT_EQ(f.form.pressedId, 9u);
  EXPECT_EQ(f.form.OnPointerUp(FormFixture::At(5, 16), PointerButton::Primary),
            (FormEvent{.id = 9, .kind = FormEventKind::OptionChosen}));
  // A disabled item takes no press; the hover still follows it.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(3, 2), PointerButton::Primary, 1), FormEvent{});
  EXPECT_EQ(f.form.pressedId, 0u);
  // The focus is still on the radio from the earlier press; a refused press does not move it.
  EXPECT_EQ(f.form.focusedId, 9u);
  f.form.OnPointerMove(FormFixture::At(3, 2));
  EXPECT_EQ(f.form.hoveredId, 2u);
  f.form.OnPointerMove(FormFixture::At(50, 2));
  EXPECT_EQ(f.form.hoveredId, 0u);
  // Nor does a cell under no item, and the focus stays.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(50, 2), PointerButton::Primary, 1), FormEvent{});
  EXPECT_EQ(f.form.pressedId, 0u);
  EXPECT_EQ(f.form.focusedId, 9u);
}

TEST(FormTest, SliderFollowsPressAndDrag) {
  MixedForm f;
  f.Build();
  // The slider at column 2 with 10 label columns: the bar spans columns 13 to 22.
  const FormEvent last = f.form.OnPointerDown(FormFixture::At(22, 4), PointerButton::Primary, 1);
  EXPECT_EQ(last.kind, FormEventKind::SliderSet);
  EXPECT_EQ(last.id, 4u);
  // The value is the distance from column 13 in tenths: (22 - 13) / 10 = 0.9. One column further
  // right gives 1.0.
  EXPECT_FLOAT_EQ(last.value, 0.9f);
  EXPECT_FLOAT_EQ(f.form.OnPointerMove(FormFixture::At(23, 4)).value, 1.0f);
  // Row 9 is well off the slider's row 4. Once pressed, the slider follows the column alone, and
  // 17 tenths are clamped to 1.
  EXPECT_FLOAT_EQ(f.form.OnPointerMove(FormFixture::At(30, 9)).value, 1.0f);
  // Column 4 is in the label. During a drag this is clamped to 0, whereas a new press there sets
  // no value.
  const FormEvent left = f.form.OnPointerMove(FormFixture::At(4, 4));
  EXPECT_EQ(left.kind, FormEventKind::SliderSet);
  EXPECT_FLOAT_EQ(left.value, 0.0f);
  f.form.OnPointerUp(FormFixture::At(4, 4), PointerButton::Primary);
  // After the release a move over the bar is only a hover and reports nothing.
  EXPECT_EQ(f.form.OnPointerMove(FormFixture::At(18, 4)), FormEvent{});
  // A press on the label, left of the bar, sets nothing but takes the focus.
  f.form.focusedId = 1;
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(5, 4), PointerButton::Primary, 1), FormEvent{});
  EXPECT_EQ(f.form.focusedId, 4u);
  const FormEvent first = f.form.OnPointerDown(FormFixture::At(13, 4), PointerButton::Primary, 1);
  EXPECT_FLOAT_EQ(first.value, 0.0f);
  EXPECT_EQ(first.kind, FormEventKind::SliderSet);
}

TEST(FormTest, ListClicksAndDoubleClicks) {
  MixedForm f;
  f.Build();
  // The list at (2, 7), 20 x 5, 12 rows: the bar in column 21.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(5, 9), PointerButton::Primary, 1),
            (FormEvent{.id = 6, .kind = FormEventKind::SelectionMoved, .delta = 2}));
  EXPECT_EQ(f.form.focusedId, 6u);
  // The row is already selected, so a single click has no move to report.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(5, 9), PointerButton::Primary, 1), FormEvent{});
  // The last argument is the click count. A count of 2 on a row chooses it, and delta again
  // carries the row: 9 - 7 = 2 with nothing scrolled.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(5, 9), PointerButton::Primary, 2),
            (FormEvent{.id = 6, .kind = FormEventKind::ItemChosen, .delta = 2}));
  // The down arrow of the bar scrolls without selecting.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(21, 11), PointerButton::Primary, 1), FormEvent{});
  // The arrow is in the bar's bottom cell, column 2 + 20 - 1 and row 7 + 5 - 1. One press moves
  // the view by one row.
  EXPECT_EQ(f.list.first, 1);
  EXPECT_EQ(f.list.selected, 2);
  // The text field's caret follows a press, clamped to the text.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(4, 13), PointerButton::Primary, 1), FormEvent{});
  // Column 4 is two cells into the unscrolled field, hence caret 2. Column 11 would be 9, beyond
  // the four code points, and ends at 4.
  EXPECT_EQ(f.field.caret, 2);
  f.form.OnPointerDown(FormFixture::At(11, 13), PointerButton::Primary, 1);
  EXPECT_EQ(f.field.caret, 4);
  EXPECT_EQ(f.form.focusedId, 7u);
}

TEST(FormTest, ThumbDragShowsTheLastRows) {
  FormFixture f;
  ListScroll list;
  // With 100 rows and 10 visible, the first visible row can be at most 90; a larger one would
  // leave blank lines at the bottom.
  list.SetContent({0, 0, 20, 10}, 100);
  Painter painter = f.MakePainter();
  f.form.Begin(painter, f.theme.window);
  f.form.AddScrollBar(1, list, true);
  f.form.End();
  // Row 0 holds the up arrow, so row 1 is the top of the track, where the thumb rests while the
  // list is unscrolled.
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(19, 1), PointerButton::Primary, 1), FormEvent{});
  EXPECT_TRUE(list.dragging);
  EXPECT_EQ(f.form.OnPointerMove(FormFixture::At(19, 8)), FormEvent{});
  // Row 8 is the last cell above the down arrow. Dragging the thumb there has to reach the very
  // end, with rows 90 to 99 in view.
  EXPECT_EQ(list.first, 90);
  EXPECT_EQ(list.RowAt({0, 0}), 90);
  EXPECT_EQ(list.RowAt({0, 9}), 99);
  // Released far from the bar: the drag has to end wherever the pointer is, or later moves would
  // go on scrolling.
  f.form.OnPointerUp(FormFixture::At(40, 20), PointerButton::Primary);
  EXPECT_FALSE(list.dragging);
  f.form.OnPointerMove(FormFixture::At(19, 1));
  EXPECT_EQ(list.first, 90);
  // A drag whose release never arrived ends at the next press on the rows.
  list.dragging = true;
  EXPECT_EQ(f.form.OnPointerDown(FormFixture::At(3, 2), PointerButton::Primary, 1),
            (FormEvent{.id = 1, .kind = FormEventKind::SelectionMoved, .delta = 92}));
  // The press selected row 90 + 2 = 92 and also dropped the stale drag, so the move that follows
  // leaves the view at 90.
  EXPECT_FALSE(list.dragging);
  f.form.OnPointerMove(FormFixture::At(19, 1));
  EXPECT_EQ(list.first, 90);
}

}  // namespace
}  // namespace Vesk
