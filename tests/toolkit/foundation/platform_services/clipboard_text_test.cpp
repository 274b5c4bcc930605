// Tests of clipboard text and file lists over the headless clipboard.
#include "toolkit/foundation/platform_services/clipboard_text.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/win32/ole.h"

namespace {

// Writes text and file lists through the toolkit's functions, then checks them against raw win32
// clipboard calls, so the stored blocks are tested as well as the round trip. ClipboardFiles reads
// a list back through CF_HDROP and returns an empty vector both when the clipboard cannot be
// opened and when it holds no list. The fixture's cases share one clipboard, so each has to leave
// it closed for the next open to succeed.
std::vector<std::wstring> ClipboardFiles() {
  std::vector<std::wstring> files;
  if (!win32::OpenClipboard(nullptr)) return files;
  if (auto drop = static_cast<win32::HDROP>(win32::GetClipboardData(win32::CF_HDROP))) {
    // The index 0xFFFFFFFF asks for the number of names instead of a name.
    const win32::UINT count = win32::DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (win32::UINT i = 0; i < count; ++i) {
      // The length query leaves out the NUL but the copy writes it, so "a" needs a buffer of 2 and
      // is trimmed back to 1.
      std::wstring name(win32::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      name.resize(win32::DragQueryFileW(drop, i, name.data(), static_cast<win32::UINT>(name.size())));
      files.push_back(name);
    }
  }
  win32::CloseClipboard();
  return files;
}

// Empties the process's clipboard after each test, so that its blocks do not
// outlive the test.
class ClipboardText : public ::testing::Test {
 protected:
  void TearDown() override {
    if (win32::OpenClipboard(nullptr)) {
      win32::EmptyClipboard();
      win32::CloseClipboard();
    }
  }
};

TEST(ClipboardDropBlock, FileDropBlockBytes) {
  // A 20-byte header holds the offset of the names (20) and a final 1 for wide names. Each UTF-16
  // name ends in a NUL, and one more NUL ends the list: 20 + 4 + 6 + 2 = 32 bytes.
  const std::vector<std::uint8_t> expected{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                           'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0};
  EXPECT_EQ(vx::platform::FileDropBytes({"a", "bc"}), expected);
  // An empty name would be a lone NUL, which reads as the end of the list and would hide "bc".
  EXPECT_EQ(vx::platform::FileDropBytes({"a", "", "bc"}), expected);
}

TEST_F(ClipboardText, TextRoundTripsAndStopsAtNul) {
  const std::wstring cases[] = {L"", L"plain", std::wstring(L"ab\0cd", 5), L"\x4E2D\xD83D\xDE00"};
  for (const std::wstring& text : cases) {
    ASSERT_TRUE(vx::platform::SetClipboardText(text));
    // Closing succeeds only while the clipboard is open, so a false result shows the write closed
    // it.
    EXPECT_FALSE(win32::CloseClipboard()) << "left open by the write";
    const std::optional<std::wstring> back = vx::platform::GetClipboardText();
    EXPECT_FALSE(win32::CloseClipboard()) << "left open by the read";
    ASSERT_TRUE(back.has_value());
    // Without a NUL, find gives npos and substr keeps the whole text; the five-unit case comes
    // back as "ab".
    EXPECT_EQ(*back, text.substr(0, text.find(L'\0')));
  }
}

TEST_F(ClipboardText, TheTextBlockEndsInOneNulAndIsLeftUnlocked) {
  for (const std::wstring text : {L"", L"plain"}) {
    ASSERT_TRUE(vx::platform::SetClipboardText(text));
    ASSERT_TRUE(vx::platform::GetClipboardText().has_value());
    ASSERT_TRUE(win32::OpenClipboard(nullptr));
    win32::HANDLE block = win32::GetClipboardData(win32::CF_UNICODETEXT);
    EXPECT_EQ(win32::GlobalSize(block), (text.size() + 1) * 2);
    const auto* units = static_cast<const std::uint16_t*>(win32::GlobalLock(block));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units[text.size()], 0);
    // GlobalUnlock returns true while other locks remain, so false means the lock taken above was
    // the only one.
    EXPECT_FALSE(win32::GlobalUnlock(block)) << "the read kept a lock on the block";
    win32::CloseClipboard();
  }
}

TEST_F(ClipboardText, TextWithoutTerminatorStopsAtTheBlockEnd) {
  ASSERT_TRUE(win32::OpenClipboard(nullptr));
  win32::EmptyClipboard();
  // Four bytes hold exactly two UTF-16 units, leaving no room for a NUL.
  win32::HGLOBAL block = win32::GlobalAlloc(win32::GMEM_MOVEABLE, 4);
  auto* units = static_cast<std::uint16_t*>(win32::GlobalLock(block));
  units[0] = 'h';
  units[1] = 'i';
  win32::GlobalUnlock(block);
  ASSERT_TRUE(win32::SetClipboardData(win32::CF_UNICODETEXT, block));
  win32::CloseClipboard();
  EXPECT_EQ(vx::platform::GetClipboardText(), std::optional<std::wstring>(L"hi"));
}

TEST_F(ClipboardText, HeldOpenElsewhereFailsAtOnce) {
  std::promise<void> opened, checked;
  std::thread holder([&] {
    EXPECT_TRUE(win32::OpenClipboard(nullptr));
    opened.set_value();
    checked.get_future().wait();
    // Closed again, so the cases after this one find the clipboard free.
    win32::CloseClipboard();
  });
  opened.get_future().wait();
  // These checks must not return early: the holder would wait forever on checked, and destroying a
  // thread not yet joined ends the process.
  EXPECT_FALSE(vx::platform::GetClipboardText().has_value());
  EXPECT_FALSE(vx::platform::SetClipboardText(L"x"));
  EXPECT_FALSE(vx::platform::SetClipboardFiles({"/a"}, L"/a"));
  checked.set_value();
  holder.join();
}

TEST_F(ClipboardText, FileListsKeepNonEmptyPathsAndTheirText) {
  ASSERT_TRUE(vx::platform::SetClipboardText(L"before"));
  EXPECT_FALSE(vx::platform::SetClipboardFiles({}, L"x"));
  EXPECT_FALSE(vx::platform::SetClipboardFiles({""}, L"x"));
  // A refused list must leave the earlier contents in place.
  EXPECT_EQ(vx::platform::GetClipboardText(), std::optional<std::wstring>(L"before"));
  EXPECT_TRUE(vx::platform::SetClipboardFiles({"/tmp/a b", "", "/tmp/\xC3\xA9"}, L"two files"));
  EXPECT_EQ(ClipboardFiles(), (std::vector<std::wstring>{L"/tmp/a b", L"/tmp/\x00E9"}));
  EXPECT_EQ(vx::platform::GetClipboardText(), std::optional<std::wstring>(L"two files"));

  // Text put on the clipboard afterwards replaces the list too.
  ASSERT_TRUE(vx::platform::SetClipboardText(L"after"));
  EXPECT_TRUE(ClipboardFiles().empty());

  // A list of one short name.
  EXPECT_TRUE(vx::platform::SetClipboardFiles({"a"}, L"a"));
  EXPECT_EQ(ClipboardFiles(), std::vector<std::wstring>{L"a"});
}

}  // namespace
