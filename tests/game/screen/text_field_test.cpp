// Text-field editing by code points and the scroll that keeps the caret in
// view.
#include <gtest/gtest.h>

#include <string>

#include "game/screen/text_field.h"
#include "game/screen/virtual_keys.h"

namespace Vesk {
namespace {

// Runs TextField through two tables, one for OnKey and one for ScrollToCaret, building a fresh
// field for each row so that no case depends on another. The caret counts code points while the
// text is held as UTF-8 bytes, so an edit has to remove the whole byte sequence of a character.
TEST(TextFieldTest, KeysEditWholeCodePoints) {
  struct Case {
    std::string text;
    std::int32_t caret;
    std::uint32_t key;
    // True even when a handled key changes nothing, as with Backspace at 0.
    bool taken;
    std::string wantText;
    std::int32_t wantCaret;
  };
  // The characters take 1, 2, 3, 4 and 1 bytes, so a caret counted in bytes would give wrong
  // results. Backspace at caret 2 removes both bytes of ñ and leaves caret 1.
  const std::string mixed = "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ñ € 😀 z
  const Case cases[] = {
      {mixed, 2, Vk::Backspace, true, "a\xE2\x82\xAC\xF0\x9F\x98\x80z", 1},
      {mixed, 3, Vk::Backspace, true, "a\xC3\xB1\xF0\x9F\x98\x80z", 2},
      {mixed, 2, Vk::Delete, true, "a\xC3\xB1\xF0\x9F\x98\x80z", 2},
      {mixed, 0, Vk::Backspace, true, mixed, 0},
      {mixed, 5, Vk::Delete, true, mixed, 5},
      {mixed, 99, Vk::Backspace, true, "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80", 4},  // caret clamped to 5 first
      {mixed, 3, Vk::Home, true, mixed, 0},
      {mixed, 1, Vk::End, true, mixed, 5},
      {mixed, 0, Vk::Left, true, mixed, 0},
      {mixed, 5, Vk::Right, true, mixed, 5},
      {mixed, 2, Vk::Right, true, mixed, 3},
      {mixed, 2, Vk::Space, false, mixed, 2},
      {mixed, 2, Vk::A, false, mixed, 2},
      // A stray continuation byte and a cut sequence each count as one.
      {"x\x80y\xE2\x82", 2, Vk::Backspace, true, "xy\xE2\x82", 1},
      {"x\x80y\xE2\x82", 5, Vk::Backspace, true, "x\x80y\xE2", 4},
  };
  for (const Case& c : cases) {
    TextField field{.text = c.text, .caret = c.caret};
    EXPECT_EQ(field.OnKey(c.key), c.taken) << c.key;
    EXPECT_EQ(field.text, c.wantText) << c.key << " at " << c.caret;
    EXPECT_EQ(field.caret, c.wantCaret) << c.key << " at " << c.caret;
  }
  EXPECT_EQ(TextField{.text = mixed}.Length(), 5);
  // Malformed bytes count one by one: x, 0x80, y, 0xE2 and 0x82 make five.
  EXPECT_EQ(TextField{.text = "x\x80y\xE2\x82"}.Length(), 5);
}

TEST(TextFieldTest, ScrollToCaretKeepsTheCaretInView) {
  struct Case {
    std::int32_t first;
    std::int32_t caret;
    std::int32_t width;
    std::int32_t wantFirst;
  };
  // The caret must lie between first and first + width - 1: caret 10 in width 10 needs first = 10
  // - 10 + 1 = 1.
  const Case cases[] = {
      {0, 3, 10, 0}, {0, 10, 10, 1}, {0, 25, 10, 16}, {8, 4, 10, 4}, {5, 9, 5, 5}, {0, 7, 0, 0}, {-3, 2, 10, 0},
  };
  for (const Case& c : cases) {
    TextField field{.text = "", .caret = c.caret, .first = c.first};
    field.ScrollToCaret(c.width);
    EXPECT_EQ(field.first, c.wantFirst) << c.first << " " << c.caret << " " << c.width;
  }
}

}  // namespace
}  // namespace Vesk
