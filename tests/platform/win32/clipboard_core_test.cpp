// The clipboard's sequence number, the names of registered formats and the
// outline a backend answers other programs from, on the headless backend.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/backend.h"
#include "platform/win32/clipboard_formats.h"
#include "platform/win32/ole.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

TEST(ClipboardCore, SequenceNumberMovesWithEachWriteOnly) {
  headless::Reset();
  DWORD start = GetClipboardSequenceNumber();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardSequenceNumber(), start);  // opening is no change
  ASSERT_TRUE(EmptyClipboard());
  DWORD emptied = GetClipboardSequenceNumber();
  EXPECT_NE(emptied, start);
  ASSERT_NE(SetClipboardData(CF_HDROP, CreateFileDropBlock({L"/tmp/a"})), nullptr);
  DWORD placed = GetClipboardSequenceNumber();
  EXPECT_NE(placed, emptied);
  GetClipboardData(CF_HDROP);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardSequenceNumber(), placed);  // reading is no change
  // A refused write changes nothing.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_EQ(SetClipboardData(CF_DIB, block), nullptr);
  GlobalFree(block);
  EXPECT_EQ(GetClipboardSequenceNumber(), placed);
  EmptyClipboard();
  CloseClipboard();
}

TEST(ClipboardCore, RegisteredFormatsGiveTheirNamesBack) {
  UINT format = RegisterClipboardFormatW(L"image/png");
  wchar_t name[16];
  EXPECT_EQ(GetClipboardFormatNameW(format, name, 16), 9);
  EXPECT_EQ(std::wstring(name), L"image/png");
  // Cut to the buffer, terminated.
  EXPECT_EQ(GetClipboardFormatNameW(format, name, 6), 5);
  EXPECT_EQ(std::wstring(name), L"image");
  EXPECT_EQ(GetClipboardFormatNameW(format, name, 0), 0);
  EXPECT_EQ(GetClipboardFormatNameW(CF_UNICODETEXT, name, 16), 0);  // not a registered one
  EXPECT_EQ(GetClipboardFormatNameW(0xFFFF, name, 16), 0);          // never registered
}

// The outline counts what a copy would hold, without making one: the text's
// units up to its terminator, the units of the file names together, each up
// to the bound it is given.
TEST(ClipboardCore, TheOutlineCountsWhatACopyWouldHold) {
  headless::Reset();
  // A text block with a terminator and bytes after it.
  const std::u16string units(u"hello\0garbage", 13);
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, units.size() * 2);
  std::memcpy(GlobalLock(text), units.data(), units.size() * 2);
  GlobalUnlock(text);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, text), nullptr);
  ASSERT_NE(SetClipboardData(CF_HDROP, CreateFileDropBlock({L"/a", L"/bcd"})), nullptr);
  ASSERT_TRUE(CloseClipboard());
  const ClipboardContents copy = ClipboardSnapshot();
  ASSERT_EQ(copy.text, L"hello");
  ASSERT_EQ(copy.files.size(), 2u);
  struct Case {
    std::size_t most, text_units, path_units;
  } cases[] = {{100, 5, 6}, {5, 5, 5}, {3, 3, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.most);
    const ClipboardOutline outline = OutlineClipboard(c.most);
    EXPECT_TRUE(outline.has_text);
    EXPECT_TRUE(outline.has_files);
    EXPECT_EQ(outline.text_units, c.text_units);
    EXPECT_EQ(outline.path_units, c.path_units);
  }
  // A copy of one form only leaves the other out.
  const ClipboardContents files_only = ClipboardSnapshot(false, true);
  EXPECT_FALSE(files_only.has_text);
  EXPECT_TRUE(files_only.text.empty());
  EXPECT_EQ(files_only.files, copy.files);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  const ClipboardOutline empty = OutlineClipboard(100);
  EXPECT_FALSE(empty.has_text);
  EXPECT_FALSE(empty.has_files);
}

}  // namespace
}  // namespace win32::testing
