// The clipboard's sequence number and the names of registered formats, on
// the headless backend.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace win32::testing
