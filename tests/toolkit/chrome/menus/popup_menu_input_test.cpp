// The popup menu's input: keys, characters with mnemonics and type-ahead,
// pointer presses and releases over rows and swatches, and the wheel.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using testing::g_menu_test_now;

// Feeds hand-made key, character, pointer and wheel events to a popup menu and checks the
// highlight, pressed row, scroll offset and open state it ends with. Place measures and arranges a
// menu at a known spot and hooks its callbacks to the fixture's Seen record, so a test acts on the
// menu and then reads Seen. Menus placed in one test share that record, so it adds up until a test
// assigns it afresh. Choosing a row closes the menu, which is why many steps start from a newly
// placed one. Type-ahead is timed by g_menu_test_now, which the tests move by hand.
PointerEvent Pointer(Point position, std::uint32_t button) {
  PointerEvent e;
  e.position = position;
  e.button = button;
  return e;
}

std::vector<MenuItem> FiveRowsThatFit() {
  std::vector<MenuItem> rows;
  for (int i = 1; i <= 5; ++i) rows.emplace_back(i, L"Row");
  return rows;
}

// What the callbacks saw.
struct Seen {
  std::vector<int> chosen;
  int closed = 0;
  // The row, and whether the keyboard opened it.
  std::vector<std::pair<int, bool>> submenus;
  // Directions as passed to OnNeighbour: -1 for left, 1 for right.
  std::vector<int> neighbours;
  // Characters offered to the Alt callback, including those it refused.
  std::wstring alt;
};

class MenuInputTest : public testing::MenusTest {
 protected:
  // Rows: 0 Alpha (id 10), 1 separator, 2 Beta disabled, 3 Gamma with a
  // submenu, 4 Delta (id 40).
  static std::vector<MenuItem> KeyRows() {
    MenuItem beta(20, L"Beta");
    beta.enabled = false;
    // The default-constructed item is the separator. Keys can stop on rows 0, 3 and 4 only.
    return {MenuItem(10, L"Alpha"), MenuItem(), beta, MenuItem(0, L"Gamma", {MenuItem(31, L"Inner")}),
            MenuItem(40, L"Delta")};
  }
  // Measures before arranging, since the arranged width, and the height when none is given, come
  // from the measured size. OnNeighbour and OnAltCharacter stay unset, so a test that needs them
  // installs them itself and the others exercise the menu without them.
  std::shared_ptr<PopupMenu> Place(std::vector<MenuItem> items, float height = 0) {
    auto menu = std::make_shared<PopupMenu>(std::move(items));
    const Size size = menu->Measure({0, 1000, 0, 1000});
    menu->Arrange({10, 20, size.width, height > 0 ? height : size.height});
    menu->OnChosen = [this](int id) { seen.chosen.push_back(id); };
    menu->OnClosed = [this] { ++seen.closed; };
    menu->OnOpenSubmenu = [this](int row, bool keys) { seen.submenus.push_back({row, keys}); };
    return menu;
  }
  static KeyEvent Key(std::uint32_t vk) { return {.virtual_key = vk}; }
  static KeyEvent Char(wchar_t c, std::uint32_t modifiers = 0) { return {.character = c, .modifiers = modifiers}; }
  // Aims at the vertical middle of a row as it is laid out now, dx from its left edge. The row
  // must be a valid index, as it is not checked. Button 1 is the primary one; moves pass 0.
  static PointerEvent At(const std::shared_ptr<PopupMenu>& menu, int row, float dx = 20, std::uint32_t button = 1) {
    PointerEvent e;
    const Rect& r = menu->Rows()[static_cast<std::size_t>(row)];
    e.position = {r.x + dx, r.y + r.height / 2};
    e.button = button;
    return e;
  }
  Seen seen;
};

TEST_F(MenuInputTest, Keys) {
  // None leaves OnNeighbour unset, Moves answers true and Stays answers false. This separates a
  // menu with no neighbour from one whose neighbour refuses: Right is handled in the first case
  // and left unhandled in the last.
  enum class Neighbour { None, Moves, Stays };
  struct Case {
    const char* name;
    int start;  // highlighted before the key (disabled rows allowed)
    std::uint32_t key;
    Neighbour neighbour;
    int highlighted;
    bool handled;
    std::vector<int> chosen;
    bool closed;
    std::vector<std::pair<int, bool>> submenus;
    std::vector<int> asked = {};  // the directions put to the neighbour
  };
  // Moves follow the row list with wrap-around: Down from row 0 passes 1 (separator) and 2
  // (disabled) and lands on 3, and Down from 4 comes back to 0. From -1, Down gives the first row
  // and Up the last.
  const Case cases[] = {
      {"down from none", -1, 40, Neighbour::None, 0, true, {}, false, {}},
      {"down skips the separator and the disabled row", 0, 40, Neighbour::None, 3, true, {}, false, {}},
      {"down wraps", 4, 40, Neighbour::None, 0, true, {}, false, {}},
      {"up from none wraps to the last", -1, 38, Neighbour::None, 4, true, {}, false, {}},
      {"up skips back", 3, 38, Neighbour::None, 0, true, {}, false, {}},
      {"home", 4, 36, Neighbour::None, 0, true, {}, false, {}},
      {"end", -1, 35, Neighbour::None, 4, true, {}, false, {}},
      {"enter activates", 4, 13, Neighbour::None, 4, true, {40}, true, {}},
      {"space activates", 0, 32, Neighbour::None, 0, true, {10}, true, {}},
      {"enter opens a submenu by keyboard", 3, 13, Neighbour::None, 3, true, {}, false, {{3, true}}},
      {"enter on a disabled row does nothing", 2, 13, Neighbour::None, 2, true, {}, false, {}},
      {"enter with nothing highlighted", -1, 13, Neighbour::None, -1, true, {}, false, {}},
      {"escape closes", 0, 27, Neighbour::None, 0, true, {}, true, {}},
      {"left without a neighbour closes", 0, 37, Neighbour::None, 0, true, {}, true, {}},
      {"left to a neighbour keeps the menu", 0, 37, Neighbour::Moves, 0, true, {}, false, {}, {-1}},
      {"left refused by the neighbour closes", 0, 37, Neighbour::Stays, 0, true, {}, true, {}, {-1}},
      {"right opens a submenu", 3, 39, Neighbour::Moves, 3, true, {}, false, {{3, true}}},
      {"right to a neighbour", 0, 39, Neighbour::Moves, 0, true, {}, false, {}, {1}},
      {"right refused by the neighbour", 0, 39, Neighbour::Stays, 0, false, {}, false, {}, {1}},
      {"right without a neighbour", 0, 39, Neighbour::None, 0, true, {}, false, {}},
      {"tab is not a menu key", 0, 9, Neighbour::None, 0, false, {}, false, {}},
      {"F1 is not a menu key", 0, 112, Neighbour::None, 0, false, {}, false, {}},
  };
  for (const Case& c : cases) {
    seen = {};
    auto menu = Place(KeyRows());
    if (c.neighbour != Neighbour::None)
      menu->OnNeighbour = [this, moves = c.neighbour == Neighbour::Moves](int d) {
        seen.neighbours.push_back(d);
        return moves;
      };
    // Passing true lets the highlight start on the disabled row 2, which one of the Enter cases
    // needs.
    menu->SetHighlight(c.start, true);
    EXPECT_EQ(menu->OnKeyDown(Key(c.key)), c.handled) << c.name;
    EXPECT_EQ(menu->Highlighted(), c.highlighted) << c.name;
    EXPECT_EQ(seen.chosen, c.chosen) << c.name;
    EXPECT_EQ(seen.closed, c.closed ? 1 : 0) << c.name;
    EXPECT_EQ(menu->IsOpen(), !c.closed) << c.name;
    EXPECT_EQ(seen.submenus, c.submenus) << c.name;
    EXPECT_EQ(seen.neighbours, c.asked) << c.name;
  }
  seen = {};
  auto menu = Place(KeyRows());
  menu->Close();
  menu->Close();
  EXPECT_EQ(seen.closed, 1) << "the closed callback runs once";
  EXPECT_FALSE(menu->HandleKey(Key(40))) << "a closed menu takes no key";
  // With no rows the key is still taken, but the search for a selectable row has to end with -1
  // instead of wrapping for ever.
  auto empty = Place({});
  EXPECT_TRUE(empty->HandleKey(Key(40)));
  EXPECT_EQ(empty->Highlighted(), -1);
  EXPECT_EQ(empty->FindSelectable(-1, 1), -1);
}

// A mnemonic activates its row at once, while other characters only move the highlight by matching
// the start of labels. Characters at most 900 ms apart join into one prefix; a repeated letter
// steps through the rows that start with it.
TEST_F(MenuInputTest, CharactersMnemonicsAndTypeAhead) {
  struct Typed {
    wchar_t c;
    std::int64_t after_ms;  // since the previous character
    int highlighted;
  };
  struct Case {
    const char* name;
    std::vector<std::wstring> rows;  // ids 1, 2, ...
    std::vector<Typed> typed;
    std::vector<int> chosen;
  };
  // At the 900 ms boundary, F then o gives the prefix fo and reaches Foo, row 1; one millisecond
  // later o stands alone and reaches Oak, row 2. In the ampersand cases && is a literal character,
  // so b passes the first row and finds Bar, and an ampersand with nothing after it marks no
  // letter, so o only highlights Open.
  const Case cases[] = {
      {"a mnemonic activates", {L"Save", L"&File"}, {{L'F', 0, 1}}, {2}},
      {"a mnemonic is matched lower-cased", {L"Save", L"&File"}, {{L'f', 0, 1}}, {2}},
      {"a doubled ampersand is no mnemonic", {L"&&Both", L"Bar"}, {{L'b', 0, 1}}, {}},
      {"a trailing ampersand is no mnemonic", {L"Open&", L"Zip"}, {{L'o', 0, 0}}, {}},
      {"the same letter cycles", {L"Foo", L"Fab", L"Bar"}, {{L'F', 0, 0}, {L'F', 100, 1}, {L'F', 100, 0}}, {}},
      {"two letters within 900 ms", {L"Fab", L"Foo", L"Oak"}, {{L'F', 0, 0}, {L'o', 900, 1}}, {}},
      {"after 901 ms a fresh start", {L"Fab", L"Foo", L"Oak"}, {{L'F', 0, 0}, {L'o', 901, 2}}, {}},
      {"no match keeps the highlight", {L"Fab", L"Foo"}, {{L'F', 0, 0}, {L'x', 10, 0}}, {}},
  };
  for (const Case& c : cases) {
    seen = {};
    std::vector<MenuItem> items;
    // The size is read before the row is added, so row i gets id i + 1.
    for (const std::wstring& text : c.rows) items.emplace_back(static_cast<int>(items.size()) + 1, text);
    auto menu = Place(std::move(items));
    for (const Typed& t : c.typed) {
      // The clock moves before the character is sent, so after_ms is the gap the menu sees.
      g_menu_test_now += t.after_ms;
      EXPECT_TRUE(menu->OnChar(Char(t.c))) << c.name;
      EXPECT_EQ(menu->Highlighted(), t.highlighted) << c.name << " after " << static_cast<char>(t.c);
    }
    EXPECT_EQ(seen.chosen, c.chosen) << c.name;
    // Five seconds is past the 900 ms window, so no case can continue the prefix typed in the one
    // before.
    g_menu_test_now += 5000;
  }

  // Disabled rows are passed over by mnemonics and type-ahead alike; a
  // mnemonic opens a submenu as the keyboard does.
  seen = {};
  // Both rows answer to b and the disabled one comes first, so id 2 is chosen only if the search
  // goes on past it.
  MenuItem gone(1, L"&Bar");
  gone.enabled = false;
  auto mnemonics = Place({gone, MenuItem(2, L"&Baz")});
  EXPECT_TRUE(mnemonics->OnChar(Char(L'b')));
  EXPECT_EQ(seen.chosen, std::vector<int>{2});
  MenuItem plain(1, L"Bar");
  plain.enabled = false;
  auto typed = Place({plain, MenuItem(2, L"Baz")});
  g_menu_test_now += 5000;
  EXPECT_TRUE(typed->OnChar(Char(L'b')));
  EXPECT_EQ(typed->Highlighted(), 1);
  auto opens = Place({MenuItem(0, L"&Open", {MenuItem(9, L"Recent")})});
  EXPECT_TRUE(opens->OnChar(Char(L'o')));
  EXPECT_EQ(seen.submenus, (std::vector<std::pair<int, bool>>{{0, true}}));
}

// Knows a single word and hands other text back as it came. It compares with File, without an
// ampersand, so the row marked &File is translated only because the mark is taken off before the
// hook is asked.
std::wstring GermanRowText(std::wstring_view core) { return core == L"File" ? L"Datei" : std::wstring(core); }

// A translated row is labelled, found by its mnemonic and typed to by its
// translated text; a row kept literal is not translated.
TEST_F(MenuInputTest, TranslatedRowsUseTheTranslatedMnemonicAndLabel) {
  // The language and the hook are global, so both are put back at the end. The checks between are
  // EXPECTs, which let the test run on after a failure; an ASSERT here would return early and
  // leave the German setting behind.
  const std::wstring language = LanguageSetting();
  SetLanguage(L"de");
  SetTranslateHook(&GermanRowText);
  MenuItem literal(3, L"File");
  literal.translate = false;
  auto menu = Place({MenuItem(1, L"Save"), MenuItem(2, L"&File"), literal});
  EXPECT_EQ(PopupMenu::ItemLabel(menu->Items()[1]), L"Datei");
  EXPECT_EQ(PopupMenu::ItemLabel(menu->Items()[2]), L"File");
  EXPECT_TRUE(menu->OnChar(Char(L'f')));
  EXPECT_EQ(menu->Highlighted(), 2) << "only the literal row still starts with F";
  EXPECT_TRUE(seen.chosen.empty());
  // The clock has not moved since f, so type-ahead alone would look for fd and find nothing; d
  // activates because a mnemonic is matched on the single letter.
  EXPECT_TRUE(menu->OnChar(Char(L'd')));
  EXPECT_EQ(seen.chosen, std::vector<int>{2});
  MenuItem marked(4, L"&File");
  marked.translate = false;
  auto literal_menu = Place({MenuItem(1, L"Save"), marked});
  EXPECT_TRUE(literal_menu->OnChar(Char(L'f')));
  EXPECT_EQ(seen.chosen, (std::vector<int>{2, 4})) << "a literal row's mnemonic is its own marked letter";
  SetTranslateHook(nullptr);
  SetLanguage(language);
}

// Follows a character along its route: control characters are left unhandled, one typed with Alt
// goes to OnAltCharacter first, and what that refuses goes on to the mnemonics.
TEST_F(MenuInputTest, ControlCharactersAndAltCharacters) {
  auto menu = Place({MenuItem(1, L"&Xylo"), MenuItem(2, L"Yak")});
  EXPECT_FALSE(menu->OnChar(Char(L'\x1B')));
  EXPECT_FALSE(menu->OnChar(Char(L'\x08')));
  // The callback holds this by reference, and so does the copy given to the second menu, so
  // changing it later switches the answer for both.
  bool take = true;
  menu->OnAltCharacter = [&](wchar_t c) {
    seen.alt.push_back(c);
    return take;
  };
  EXPECT_TRUE(menu->OnChar(Char(L'x', kModAlt)));
  EXPECT_EQ(seen.alt, L"x");
  EXPECT_TRUE(seen.chosen.empty()) << "taken by the Alt-character callback";
  // Without Alt the mnemonic chooses id 1, which closes this menu; the next step therefore needs a
  // second one.
  EXPECT_TRUE(menu->OnChar(Char(L'x')));
  EXPECT_EQ(seen.alt, L"x") << "only characters typed with Alt are offered";
  take = false;
  auto second = Place({MenuItem(1, L"&Xylo")});
  second->OnAltCharacter = menu->OnAltCharacter;
  EXPECT_TRUE(second->OnChar(Char(L'x', kModAlt)));
  EXPECT_EQ(seen.chosen, (std::vector<int>{1, 1})) << "a refused character falls to the mnemonics";
  EXPECT_FALSE(second->OnChar(Char(L'x'))) << "a closed menu takes no character";
  EXPECT_EQ(seen.chosen, (std::vector<int>{1, 1}));
  auto bare = Place({MenuItem(5, L"&Zed")});
  EXPECT_TRUE(bare->OnChar(Char(L'z', kModAlt))) << "without an Alt callback the mnemonics take it";
  EXPECT_EQ(seen.chosen, (std::vector<int>{1, 1, 5}));
}

// What counts is the row under the pointer at release, provided the press began on this menu. A
// disabled row takes the highlight and the press but gives nothing, and pressing or releasing
// outside the rows closes the menu.
TEST_F(MenuInputTest, PressAndReleaseOverRows) {
  auto menu = Place(KeyRows());
  // Pressed on Alpha, released on Delta: Delta is chosen.
  EXPECT_TRUE(menu->OnPointerDown(At(menu, 0)));
  EXPECT_EQ(menu->Pressed(), 0);
  EXPECT_TRUE(menu->TrackPointer(At(menu, 4, 20, 0)));
  EXPECT_EQ(menu->Pressed(), 4) << "the pressed row follows the pointer";
  EXPECT_TRUE(menu->OnPointerUp(At(menu, 4)));
  EXPECT_EQ(seen.chosen, std::vector<int>{40});
  EXPECT_FALSE(menu->IsOpen());

  seen = {};
  menu = Place(KeyRows());
  EXPECT_TRUE(menu->OnPointerUp(At(menu, 0)));
  EXPECT_TRUE(seen.chosen.empty()) << "a release without a press on this menu activates nothing";
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_TRUE(menu->OnPointerMove(At(menu, 2, 20, 0)));
  EXPECT_EQ(menu->Highlighted(), 2) << "a disabled row highlights under the pointer";
  EXPECT_EQ(menu->Pressed(), -1) << "hovering presses nothing";
  // The menu stands at (10, 20), so the origin is outside it.
  EXPECT_TRUE(menu->TrackPointer(Pointer({0, 0}, 0)));
  EXPECT_EQ(menu->Highlighted(), -1) << "off the rows nothing is highlighted";
  EXPECT_TRUE(menu->OnPointerDown(At(menu, 2)));
  EXPECT_EQ(menu->Highlighted(), 2) << "a press highlights a disabled row too";
  EXPECT_EQ(menu->Pressed(), 2);
  EXPECT_TRUE(menu->OnPointerUp(At(menu, 2)));
  EXPECT_TRUE(seen.chosen.empty()) << "but is never activated";
  EXPECT_EQ(menu->Pressed(), -1) << "a release lets the row go";
  EXPECT_TRUE(menu->OnPointerDown(At(menu, 3)));
  EXPECT_TRUE(menu->OnPointerUp(At(menu, 3)));
  // The false marks the submenu as opened by pointer.
  EXPECT_EQ(seen.submenus, (std::vector<std::pair<int, bool>>{{3, false}}));
  EXPECT_FALSE(menu->OnPointerDown(At(menu, 0, 20, 2))) << "only the primary button";
  EXPECT_FALSE(menu->OnPointerUp(At(menu, 0, 20, 2)));
  EXPECT_TRUE(menu->OnPointerDown(At(menu, 0)));
  EXPECT_TRUE(menu->OnPointerUp(Pointer({0, 0}, 1)));
  EXPECT_FALSE(menu->IsOpen()) << "a release outside the rows closes";
  menu = Place(KeyRows());
  EXPECT_TRUE(menu->OnPointerDown(Pointer({0, 0}, 1)));
  EXPECT_FALSE(menu->IsOpen()) << "a press outside the rows closes";
  EXPECT_FALSE(menu->OnPointerCancel({}));
  menu = Place(KeyRows());
  EXPECT_TRUE(menu->OnPointerCancel({}));
  EXPECT_FALSE(menu->IsOpen()) << "a lost pointer closes the menu";
}

// Swatch i answers for 24 from 36 + i * 24, its gap included, and sends the row id plus i. A click
// elsewhere on the row chooses nothing.
TEST_F(MenuInputTest, SwatchClicksSendIdPlusTheSwatch) {
  struct Case {
    float dx;  // from the row's left
    // Empty where the click must choose nothing, in which case the menu must also stay open.
    std::optional<int> chosen;
    bool enabled = true;
  };
  // Swatches of 20 every 24 from the lead column at 36.
  const Case cases[] = {{36 + 2 * 24 + 21, 102}, {36 + 1, 100}, {10, std::nullopt}, {36 + 4 * 24 + 1, std::nullopt},
                         {36 + 1, std::nullopt, false}};
  // The first offset is 36 + 48 + 21 = 105, past the third square's end at 104, yet it still picks
  // swatch 2 and sends 102. The fourth is 133, beyond the last of the four swatches, whose column
  // ends at 132.
  for (const Case& c : cases) {
    seen = {};
    MenuItem tints(100, L"");
    tints.swatches = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}, Color{1, 1, 1, 1}};
    tints.enabled = c.enabled;
    auto menu = Place({tints});
    menu->OnPointerDown(At(menu, 0, c.dx));
    menu->OnPointerUp(At(menu, 0, c.dx));
    EXPECT_EQ(seen.chosen, c.chosen ? std::vector<int>{*c.chosen} : std::vector<int>{}) << c.dx;
    EXPECT_EQ(menu->IsOpen(), !c.chosen) << c.dx;
  }
  MenuItem tints(100, L"");
  tints.swatches = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
  tints.selected_swatch = 2;
  seen = {};
  auto menu = Place({tints});
  menu->SetHighlight(0, false);
  menu->HandleKey(Key(13));
  EXPECT_EQ(seen.chosen, std::vector<int>{102}) << "the keyboard sends the selected swatch";
  MenuItem plain(100, L"Plain");
  plain.selected_swatch = 2;
  seen = {};
  menu = Place({plain});
  menu->SetHighlight(0, false);
  menu->HandleKey(Key(13));
  EXPECT_EQ(seen.chosen, std::vector<int>{100}) << "a row without swatches sends its id alone";
}

// One wheel event is reused throughout, so each step changes some of its fields and the rest carry
// over. The scroll offset carries over too, so the expected numbers depend on the order of the
// steps.
TEST_F(MenuInputTest, ScrollArrowsAndTheWheel) {
  std::vector<MenuItem> rows;
  for (int i = 1; i <= 8; ++i) rows.emplace_back(i, L"Row");
  auto menu = Place(rows, 100);  // viewport 50 of 224
  PointerEvent wheel;
  wheel.wheel_notches = -1;
  EXPECT_TRUE(menu->OnPointerWheel(wheel));
  EXPECT_EQ(menu->ScrollOffset(), 3 * 28) << "one notch scrolls three rows";
  // Two notches back would be 168 from an offset of 84, so the offset stops at 0.
  wheel.wheel_notches = 2;
  EXPECT_TRUE(menu->OnPointerWheel(wheel));
  EXPECT_EQ(menu->ScrollOffset(), 0);
  wheel.precise = 1;
  wheel.wheel_notches = 0;  // a precise wheel moves by its delta alone
  wheel.precise_delta = -10;
  EXPECT_TRUE(menu->OnPointerWheel(wheel));
  EXPECT_EQ(menu->ScrollOffset(), 10);
  EXPECT_FALSE(Place(FiveRowsThatFit())->OnPointerWheel(wheel)) << "nothing to scroll";
  EXPECT_FALSE(Place(rows, 1)->OnPointerWheel(wheel)) << "no room left between the arrows";
  wheel.precise_delta = 0;
  EXPECT_FALSE(menu->OnPointerWheel(wheel)) << "a wheel that did not turn";
  EXPECT_EQ(menu->ScrollOffset(), 10);

  const Rect down = menu->DownArrow();
  // Row 1 spans 28 to 56 in the content, inside the visible 10 to 60, so highlighting it does not
  // scroll. The arrow press then takes the offset from 10 to 10 + 28 = 38.
  menu->SetHighlight(1, false);
  EXPECT_TRUE(menu->OnPointerDown(Pointer({down.x + 5, down.y + 5}, 1)));
  EXPECT_EQ(menu->ScrollOffset(), 38);
  EXPECT_EQ(menu->HoverArrow(), 1);
  EXPECT_EQ(menu->Highlighted(), -1);
  EXPECT_TRUE(menu->OnPointerUp(Pointer({down.x + 5, down.y + 5}, 1)));
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_TRUE(seen.chosen.empty());
  const Rect up = menu->UpArrow();
  // The arrow hovered until now was the lower one, so this one counts as new: 38 - 28 = 10.
  EXPECT_TRUE(menu->TrackPointer(Pointer({up.x + 5, up.y + 5}, 0)));
  EXPECT_EQ(menu->ScrollOffset(), 10) << "hovering a new arrow scrolls one row";
  EXPECT_EQ(menu->HoverArrow(), -1);

  // Over an arrow the highlight and a pressed row let go; a press that began
  // on an arrow activates nothing where it is released.
  const Rect& vp = menu->Viewport();
  // A fixed point in the middle of the viewport. Which row lies there depends on the scroll
  // offset, so it is looked up again when needed.
  const Point inside{vp.x + 20, vp.y + vp.height / 2};
  ASSERT_GE(menu->ItemAt(inside), 0);
  EXPECT_TRUE(menu->OnPointerDown(Pointer(inside, 1)));
  EXPECT_GE(menu->Pressed(), 0);
  EXPECT_TRUE(menu->TrackPointer(Pointer({up.x + 5, up.y + 5}, 0)));
  EXPECT_EQ(menu->Highlighted(), -1);
  EXPECT_EQ(menu->Pressed(), -1);
  EXPECT_TRUE(menu->OnPointerUp(Pointer({up.x + 5, up.y + 5}, 1)));
  EXPECT_TRUE(menu->OnPointerDown(Pointer({down.x + 5, down.y + 5}, 1)));
  ASSERT_GE(menu->ItemAt(inside), 0);
  EXPECT_TRUE(menu->OnPointerUp(Pointer(inside, 1)));
  EXPECT_TRUE(seen.chosen.empty()) << "released over a row after pressing an arrow";
  EXPECT_TRUE(menu->IsOpen());
  // Read after the arrow presses have scrolled. Ids start at 1 and there are no separators, so row
  // r has id r + 1.
  const int row = menu->ItemAt(inside);
  EXPECT_TRUE(menu->OnPointerDown(Pointer(inside, 1)));
  EXPECT_TRUE(menu->OnPointerUp(Pointer(inside, 1)));
  EXPECT_EQ(seen.chosen, std::vector<int>{row + 1}) << "the arrow press is over";

  auto wheeled = Place(rows, 100);
  const Rect lower = wheeled->DownArrow();
  // Hovering the lower arrow also scrolls one row down, which gives the upward notch something to
  // undo.
  EXPECT_TRUE(wheeled->TrackPointer(Pointer({lower.x + 5, lower.y + 5}, 0)));
  EXPECT_EQ(wheeled->HoverArrow(), 1);
  wheel.precise = 0;
  wheel.wheel_notches = 1;
  EXPECT_TRUE(wheeled->OnPointerWheel(wheel));
  EXPECT_EQ(wheeled->HoverArrow(), 0) << "the wheel lets the arrow go";
}

}  // namespace
}  // namespace vx::ui
