// The vi status text: the mode word, pending keys, the open command line
// (with a long command cut to its end) and the message, from set states and
// from typed keys.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "tests/toolkit/code_editor/vi_fixture.h"

namespace vx::ui::testing {
namespace {

TEST(EditorViStatus, BuildsTheLineFromTheState) {
  struct Case {
    std::uint32_t mode;
    std::vector<std::uint32_t> pending;
    std::uint8_t commandLine;
    std::uint8_t colon;
    std::uint8_t backward;
    std::wstring command;
    std::wstring message;
    std::wstring want;
  };
  const std::wstring longCommand = L"s/abcdefghij/klmnopqrst/uvwxyz0123456789";  // 40 units
  const Case cases[] = {
      {0, {}, 0, 0, 0, L"", L"", L"NORMAL"},
      {1, {}, 0, 0, 0, L"", L"", L"INSERT"},
      {2, {}, 0, 0, 0, L"", L"", L"VISUAL"},
      {3, {'2', 'd'}, 0, 0, 0, L"", L"", L"VISUAL LINE  2d"},
      {0, {'d'}, 1, 1, 0, L"wq", L"", L"NORMAL  d  :wq"},
      {0, {'d', 0x110001, 'i'}, 0, 0, 0, L"", L"", L"NORMAL  di"},  // named keys do not show
      {0, {}, 1, 0, 0, L"foo", L"", L"NORMAL  /foo"},
      {0, {}, 1, 0, 1, L"foo", L"", L"NORMAL  ?foo"},
      {0, {}, 1, 1, 1, L"", L"", L"NORMAL  :"},
      {0, {}, 1, 1, 0, longCommand, L"", L"NORMAL  :..." + longCommand.substr(8)},
      {0, {}, 1, 1, 0, longCommand.substr(8), L"", L"NORMAL  :" + longCommand.substr(8)},  // exactly 32
      {0, {}, 0, 0, 0, L"", L"3 fewer lines", L"NORMAL  3 fewer lines"},
      {1, {}, 0, 0, 0, L"ignored", L"-- Saved --", L"INSERT  -- Saved --"},  // closed line shows no text
  };
  for (const Case& c : cases) {
    auto editor = MakeViEditor(L"text");
    editor->viState.mode = c.mode;
    editor->viState.pendingKeys = c.pending;
    editor->viState.commandLineActive = c.commandLine;
    editor->viState.colonCommand = c.colon;
    editor->viState.searchBackward = c.backward;
    editor->viState.commandText = c.command;
    editor->viState.message = c.message;
    EXPECT_EQ(vx::Utf16ToUtf8(editor->ViStatusText()), vx::Utf16ToUtf8(c.want));
  }
}

TEST(EditorViStatus, LongCommandKeepsWholeCharactersAtItsEnd) {
  auto editor = MakeViEditor(L"text");
  editor->viState.commandLineActive = 1;
  editor->viState.colonCommand = 1;
  const std::wstring pair = L"\xD83D\xDE00";
  // The tail of 32 units starts on the pair's first half: the pair is kept.
  editor->viState.commandText = L"x" + pair + std::wstring(30, L'b');
  EXPECT_EQ(editor->ViStatusText(), L"NORMAL  :..." + pair + std::wstring(30, L'b'));
  // It would start on the second half: the tail starts after the pair.
  editor->viState.commandText = L"x" + pair + std::wstring(31, L'b');
  EXPECT_EQ(editor->ViStatusText(), L"NORMAL  :..." + std::wstring(31, L'b'));
}

TEST(EditorViStatus, FollowsTypedKeys) {
  auto editor = MakeViEditor(L"one two\n");
  TypeVi(*editor, L"d");
  EXPECT_EQ(editor->ViStatusText(), L"NORMAL  d");
  TypeVi(*editor, L"\x1b:wq");
  EXPECT_EQ(editor->ViStatusText(), L"NORMAL  :wq");
  TypeVi(*editor, L"\x1bi");
  EXPECT_EQ(editor->ViStatusText(), L"INSERT");
}

}  // namespace
}  // namespace vx::ui::testing
