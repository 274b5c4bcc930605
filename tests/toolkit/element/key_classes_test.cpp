// Key classification on the built-in US layout of the window-system layer.
#include <gtest/gtest.h>

#include "platform/win32/input.h"
#include "toolkit/element/key_classes.h"

namespace vx::ui {
namespace {

// Checks how key events are sorted into text, type-ahead and shortcut matches, with tables of
// events and expected answers. The result depends on two things: what the target element accepts,
// which the small element types here stand for, and the current keyboard layout. The layout is
// shared state outside the tests, so the fixture sets the US one before each test, and the AltGr
// test switches it for its own duration. Targets that accept no such input, and null targets, must
// get false for keys that would otherwise qualify.
class TextBox : public Element {
 public:
  bool AcceptsTextInput() override { return true; }
};

// An element that takes composed input but answers nothing of it; only its
// type matters to the key classification.
class Composer : public Element, public TextInputClient {
 public:
  // Composer does not override AcceptsTextInput, so a true answer for it has to come from its
  // TextInputClient base.
  void SetComposition(std::wstring_view, std::uint64_t, std::uint64_t) override {}
  void CommitText(std::wstring_view) override {}
  void ClearComposition() override {}
  bool HasComposition() override { return false; }
  void ReplaceText(std::uint64_t, std::uint64_t, std::wstring_view) override {}
  std::wstring Text() override { return {}; }
  TextRange SelectionRange() override { return {}; }
  void SetSelection(std::uint64_t, std::uint64_t) override {}
  CompositionSpan CompositionRange() override { return {}; }
  Rect CaretRect() override { return {}; }
  std::uint64_t PositionFromPoint(float) override { return 0; }
  Rect CharacterRect(std::uint64_t) override { return {}; }
  std::uint64_t PositionFromViewPoint(Point) override { return 0; }
  std::vector<Rect> RangeRects(std::uint64_t, std::uint64_t) override { return {}; }
};

// Opts in to type-ahead but not to text input, so the type-ahead check is tested apart from the
// text one.
class TypeAheadList : public Element {
 public:
  bool AcceptsTypeAhead() override { return true; }
};

class KeyClassesTest : public ::testing::Test {
 protected:
  // A layout set by an earlier test would change which keys type characters, so each test starts
  // from the same one.
  void SetUp() override { win32::SetKeyboardLayout(win32::KeyboardLayout::UnitedStates); }
};

TEST_F(KeyClassesTest, WantsCharacterForKey) {
  struct Case {
    KeyEvent key;
    bool expected;
  };
  // Many rows sit on either side of a range edge: 90 is in and 91 out, 95 out and 96 in, 0x6F in
  // and 0x70 out, 0xB9 out and 0xBA in, 0xE2 in and 0xE3 out. The key code outranks the character:
  // 127 is accepted with code 0 but refused with the Delete code 0x2E.
  const Case cases[] = {
      {{.virtual_key = 'C', .modifiers = kModCtrl}, false},  // Ctrl+C is a command
      {{.virtual_key = 0x74}, false},                        // F5
      {{.virtual_key = 32}, true},                           // Space
      {{.virtual_key = 'A'}, true},
      {{.virtual_key = '7', .modifiers = kModShift}, true},
      {{.virtual_key = 91}, false},                          // Windows key
      {{.virtual_key = 92}, false},                          // right Windows key
      {{.virtual_key = 93}, false},                          // Applications (opens a context menu)
      {{.virtual_key = 94}, false},
      {{.virtual_key = 95}, false},                          // Sleep
      {{.virtual_key = 90}, true},                           // Z, below the gap
      {{.virtual_key = 96}, true},                           // keypad 0, above the gap
      {{.virtual_key = 0x6F}, true},                         // keypad /
      {{.virtual_key = 0x70}, false},                        // F1
      {{.virtual_key = 47}, false},                          // Help, below the digits
      {{.virtual_key = 0xBA}, true},                         // OEM ;
      {{.virtual_key = 0xB9}, false},
      {{.virtual_key = 0xE2}, true},
      {{.virtual_key = 0xE3}, false},
      {{.virtual_key = 0x25}, false},                        // Left
      {{.virtual_key = 0, .character = L'x'}, true},
      {{.virtual_key = 0, .character = 127}, true},          // no key code counts as a character key
      {{.virtual_key = 8, .character = 8}, false},           // Backspace
      {{.virtual_key = 0x2E, .character = 127}, false},      // Delete carrying DEL
      {{.virtual_key = 0xE7, .character = L'x'}, true},      // a packet key: its character decides
      {{.virtual_key = 'Q', .modifiers = kModCtrl | kModAlt}, false},  // the US layout has no AltGr characters
  };
  TextBox box;
  Composer composer;
  Element plain;
  for (const Case& c : cases) {
    EXPECT_EQ(WantsCharacterForKey(&box, c.key), c.expected) << c.key.virtual_key << " " << c.key.modifiers;
    EXPECT_EQ(WantsCharacterForKey(&composer, c.key), c.expected) << c.key.virtual_key;
    // The same keys must all be refused for an element that takes no text, whatever the table
    // says.
    EXPECT_FALSE(WantsCharacterForKey(&plain, c.key));
  }
  EXPECT_FALSE(WantsCharacterForKey(nullptr, {.virtual_key = 'A'}));
}

TEST_F(KeyClassesTest, AltGrCharactersFollowTheLayoutAndShiftState) {
  // Windows reports AltGr as Ctrl+Alt, and this layout, unlike the plain US one, has characters on
  // that level.
  win32::SetKeyboardLayout(win32::KeyboardLayout::UnitedStatesInternational);
  struct Case {
    KeyEvent key;
    bool expected;
  };
  // The answer depends on the exact key and shift state: AltGr+2 types a character, but adding
  // Shift leaves the key with none.
  const Case cases[] = {
      {{.virtual_key = 'Q', .modifiers = kModCtrl | kModAlt}, true},             // a-umlaut
      {{.virtual_key = '2', .modifiers = kModCtrl | kModAlt}, true},             // superscript two
      {{.virtual_key = '2', .modifiers = kModCtrl | kModAlt | kModShift}, false}, // nothing shifted
      {{.virtual_key = 'B', .modifiers = kModCtrl | kModAlt}, false},
  };
  TextBox box;
  for (const Case& c : cases) {
    EXPECT_EQ(IsAltGrCharacterKey(c.key), c.expected) << c.key.virtual_key << " " << c.key.modifiers;
    // Ctrl normally turns a key into a command, so a true result here shows that AltGr characters
    // are exempt from that rule.
    EXPECT_EQ(WantsCharacterForKey(&box, c.key), c.expected) << c.key.virtual_key << " " << c.key.modifiers;
  }
  // The layout outlasts this test, so it is put back for tests that do not use this fixture.
  win32::SetKeyboardLayout(win32::KeyboardLayout::UnitedStates);
}

TEST_F(KeyClassesTest, WantsTypeAheadKey) {
  TypeAheadList list;
  Element plain;
  // Shift is allowed because it merely changes the case of the letter, while Ctrl and Alt below
  // make the key a command.
  EXPECT_TRUE(WantsTypeAheadKey(&list, {.virtual_key = 'A', .modifiers = kModShift}));
  EXPECT_TRUE(WantsTypeAheadKey(&list, {.virtual_key = '5'}));
  EXPECT_FALSE(WantsTypeAheadKey(&list, {.virtual_key = 'A', .modifiers = kModCtrl}));
  EXPECT_FALSE(WantsTypeAheadKey(&list, {.virtual_key = 'A', .modifiers = kModAlt}));
  // Type-ahead is narrower than text input: 0xBA counts as a character key for a text box but does
  // not start a search in a list.
  EXPECT_FALSE(WantsTypeAheadKey(&list, {.virtual_key = 0xBA}));
  EXPECT_FALSE(WantsTypeAheadKey(&plain, {.virtual_key = 'A'}));
  EXPECT_FALSE(WantsTypeAheadKey(nullptr, {.virtual_key = 'A'}));
}

TEST_F(KeyClassesTest, KeyMatchesCharacterFollowsTheLayoutAndShiftState) {
  struct Case {
    KeyEvent key;
    wchar_t character;
    bool expected;
  };
  // Ctrl must be held, but it is left out when working out what the key types; Shift is kept. So
  // Ctrl+Shift+2 matches the at sign and not the digit, and key 0xBB matches the equals sign alone
  // and the plus sign with Shift. Adding Alt prevents the match, and control characters do not
  // match even when the key would type them.
  const Case cases[] = {
      {{.virtual_key = '2', .modifiers = kModCtrl | kModShift}, L'@', true},
      {{.virtual_key = '2', .modifiers = kModCtrl | kModShift}, L'2', false},
      {{.virtual_key = '2', .modifiers = kModCtrl}, L'2', true},
      {{.virtual_key = 0xBB, .modifiers = kModCtrl}, L'=', true},
      {{.virtual_key = 0xBB, .modifiers = kModCtrl | kModShift}, L'+', true},
      {{.virtual_key = 0xBB}, L'=', false},                                  // no Ctrl
      {{.virtual_key = 0xBB, .modifiers = kModCtrl | kModAlt}, L'=', false},
      {{.virtual_key = 'A', .modifiers = kModCtrl}, 0x01, false},            // control character
      {{.virtual_key = 9, .modifiers = kModCtrl}, L'\t', false},            // Tab types it, yet no match
      {{.virtual_key = 'A', .modifiers = kModCtrl}, 0x00E9, false},          // not on the layout
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyMatchesCharacter(c.key, c.character), c.expected)
        << c.key.virtual_key << " " << static_cast<int>(c.character);
}

}  // namespace
}  // namespace vx::ui
