// Characters a display translates itself and an input method's composition:
// keys carrying their own text, committed text without a key, and the
// composition messages with the string and caret the window reads back.
#include <gtest/gtest.h>

#include "platform/win32/backend.h"
#include "platform/win32/imm.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

// Drives keys that carry their own text, committed characters and input method compositions
// through the headless backend and checks what the window receives. Every test starts from a reset
// backend with the United States layout, one window and an empty log. The input:: calls feed
// events in, Pump lets the window take them into Log(), and the tests compare that log.
// Composition text is read back through the window's input context, which reflects an update even
// before its message is pumped.
class ImeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    SetKeyboardLayout(KeyboardLayout::UnitedStates);
    hwnd_ = MakeWindow(100, 100, 400, 300);
    Pump();
    Log().clear();
  }
  // The key and character messages in the order the window saw them.
  std::vector<std::pair<UINT, WPARAM>> Keys() {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const Seen& s : Log())
      if (s.msg >= WM_KEYFIRST && s.msg <= WM_KEYLAST) out.emplace_back(s.msg, s.wparam);
    return out;
  }
  std::wstring CompositionString(HIMC context) {
    LONG bytes = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
    std::vector<std::uint16_t> units(static_cast<std::size_t>(bytes) / 2);
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, units.data(), static_cast<DWORD>(bytes)), bytes);
    // Converted unit by unit, because wchar_t can be wider than the 16-bit units the call writes.
    return std::wstring(units.begin(), units.end());
  }
  HWND hwnd_ = nullptr;
};

TEST_F(ImeTest, KeysCarryingTextGiveThatTextInsteadOfTheLayouts) {
  struct Case {
    const char* name;
    int key;
    std::wstring text;
    std::vector<std::pair<UINT, WPARAM>> seen;
  } cases[] = {
      {"a layout's letter", 'E', L"\u00e9", {{WM_KEYDOWN, 'E'}, {WM_CHAR, 0xE9}, {WM_KEYUP, 'E'}}},
      {"two units", 'Q', L"\u0627\u0644", {{WM_KEYDOWN, 'Q'}, {WM_CHAR, 0x627}, {WM_CHAR, 0x644}, {WM_KEYUP, 'Q'}}},
      {"a dead key: nothing yet", VK_OEM_7, L"", {{WM_KEYDOWN, VK_OEM_7}, {WM_KEYUP, VK_OEM_7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    // The text belongs to the press alone; the release is a plain key and comes after the
    // characters the press gave.
    input::KeyWithText(c.key, input::Press::Down, c.text);
    input::Key(c.key, input::Press::Up);
    Pump();
    EXPECT_EQ(Keys(), c.seen);
  }
  // A key without text of its own goes through the built-in layout again.
  Log().clear();
  headless::PressKey('E');
  Pump();
  EXPECT_EQ(Keys(), (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'E'}, {WM_CHAR, L'e'}, {WM_KEYUP, 'E'}}));
}

TEST_F(ImeTest, TextWithAltHeldBecomesASystemCharacter) {
  input::Key(VK_LMENU, input::Press::Down);
  input::KeyWithText('F', input::Press::Down, L"f");
  input::Key('F', input::Press::Up);
  input::Key(VK_LMENU, input::Press::Up);
  Pump();
  ASSERT_EQ(Only(WM_SYSCHAR).size(), 1u);
  EXPECT_EQ(Only(WM_SYSCHAR)[0].wparam, static_cast<WPARAM>(L'f'));
  EXPECT_TRUE(Only(WM_CHAR).empty());
}

TEST_F(ImeTest, CommittedTextFollowsTheKeyThatCommittedIt) {
  // Empty text makes the press give no character of its own, so both WM_CHAR messages must come
  // from Characters, in order, between down and up.
  input::KeyWithText(VK_PROCESSKEY, input::Press::Down, L"");
  input::Characters(L"\u65e5\u672c");
  input::Key(VK_PROCESSKEY, input::Press::Up);
  Pump();
  EXPECT_EQ(Keys(), (std::vector<std::pair<UINT, WPARAM>>{
                        {WM_KEYDOWN, VK_PROCESSKEY}, {WM_CHAR, 0x65E5}, {WM_CHAR, 0x672C}, {WM_KEYUP, VK_PROCESSKEY}}));
  for (const Seen& s : Only(WM_CHAR)) EXPECT_EQ(s.hwnd, hwnd_);
}

TEST_F(ImeTest, CompositionMessagesCarryTheStringAndCaret) {
  HIMC context = ImmGetContext(hwnd_);
  ASSERT_NE(context, nullptr);
  input::Composition(input::CompositionStage::Start, L"", 0);
  input::Composition(input::CompositionStage::Update, L"ni\u597d", 2);
  Pump();
  std::vector<UINT> order;
  // The range also takes in WM_IME_ENDCOMPOSITION, so an end arriving too early would show up in
  // the order.
  for (const Seen& s : Log())
    if (s.msg >= WM_IME_STARTCOMPOSITION && s.msg <= WM_IME_COMPOSITION) order.push_back(s.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
  auto updates = Only(WM_IME_COMPOSITION);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].hwnd, hwnd_);
  EXPECT_EQ(updates[0].lparam, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
  EXPECT_EQ(CompositionString(context), L"ni\u597d");
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0), 2);
  // A buffer too small takes what fits, in whole units.
  std::uint16_t two[2] = {};
  // Three bytes hold one whole two-byte unit, so 2 is returned and the second element keeps its
  // zero.
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, two, 3), 2);
  EXPECT_EQ(two[0], L'n');
  EXPECT_EQ(two[1], 0);
  // A caret beyond the text stays at its end.
  input::Composition(input::CompositionStage::Update, L"ab", 9);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0), 2);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0), 0);
  // The error is a negative value, which keeps it apart from the 0 that an empty string gives.
  EXPECT_EQ(ImmGetCompositionStringW(context, 0x1234, nullptr, 0), IMM_ERROR_GENERAL);
  EXPECT_EQ(ImmGetCompositionStringW(nullptr, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
  Log().clear();
  input::Composition(input::CompositionStage::End, L"", 0);
  Pump();
  EXPECT_EQ(Only(WM_IME_ENDCOMPOSITION).size(), 1u);
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_TRUE(ImmReleaseContext(hwnd_, context));
}

TEST_F(ImeTest, AnotherWindowsContextSeesNoComposition) {
  HWND other = MakeWindow(600, 100, 100, 100, L"Other");
  Pump();
  // The new window may have come to the front, and the composition is meant for hwnd_.
  SetForegroundWindow(hwnd_);
  Pump();
  input::Composition(input::CompositionStage::Start, L"", 0);
  input::Composition(input::CompositionStage::Update, L"x", 1);
  EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(other), GCS_COMPSTR, nullptr, 0), 0);
  // One unit of text is 2 bytes, and it is readable here without a Pump after the update.
  EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(hwnd_), GCS_COMPSTR, nullptr, 0), 2);
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
  input::Composition(input::CompositionStage::End, L"", 0);
  DestroyWindow(other);
}

}  // namespace
}  // namespace win32::testing
