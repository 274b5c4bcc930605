// Process services and data kept by the layer: menus, the command line,
// debug output, standard handles, COM counters, recorded window attributes
// and taskbar progress, the clipboard, cursors from pixels and resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/ole.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

// Calls the layer's Win32 functions directly and reads each result back, through the matching
// getter where Win32 has one and otherwise through probes such as DwmAttributeForTesting. The
// fixture resets the headless desktop before each test, so handles and windows are made inside the
// test that uses them. Some state is set for the whole process, such as the command line, the
// standard output switch and XDG_DATA_HOME, and those tests put it back themselves. Failure paths
// are checked beside the successes, including what a failed call leaves in its output argument.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

TEST_F(ServicesTest, MenusKeepTheirItemsAndStates) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(file, MF_STRING, 101, L"&Open\tCtrl+O"));
  ASSERT_TRUE(AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(file, MF_STRING | MF_GRAYED, 102, L"E&xit"));
  ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File"));
  // Commands 101 and 102 live in the File popup but are addressed through the bar, so a lookup by
  // command has to descend into submenus. The return value is the state before the change, hence
  // unchecked here and grayed for 102 below.
  EXPECT_EQ(CheckMenuItem(bar, 101, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(bar, 102, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 3u);  // a submenu of three items
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetSubMenu(file, 0), nullptr) << "a command opens no submenu";
  EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
  EXPECT_EQ(GetSubMenu(bar, -1), nullptr);
  // An unknown command gives all bits set, which must be told apart from a state before any flag
  // is masked out of it.
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  // Six units hold five characters and the terminator, so the label is cut to "&Open" and the
  // count returned leaves the terminator out.
  wchar_t text[6];
  EXPECT_EQ(GetMenuStringW(file, 0, text, 6, MF_BYPOSITION), 5);
  EXPECT_EQ(std::wstring(text), L"&Open");
  HWND hwnd = MakeWindow(0, 0, 200, 200);
  EXPECT_TRUE(SetMenu(hwnd, bar));
  EXPECT_EQ(GetMenu(hwnd), bar);
  // Destroying the bar also destroys the popup attached to it and takes the bar off its window.
  // That is why the window then has no menu and the item count of the popup's dead handle is -1.
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  EXPECT_EQ(GetMenuItemCount(file), -1);
}

TEST_F(ServicesTest, CommandLineJoinsTheArgumentsWithBlanks) {
  // The last argument holds the two UTF-8 bytes of one accented letter. They must come out as a
  // single wide character, so the arguments are decoded and not widened byte by byte.
  char a0[] = "vesk", a1[] = "--dpi", a2[] = "150", a3[] = "caf\xC3\xA9";
  char* argv[] = {a0, a1, a2, a3};
  SetProcessArguments(4, argv);
  EXPECT_EQ(std::wstring(GetCommandLineW()), L"vesk --dpi 150 caf\u00E9");
  SetCommandLineForTesting(L"x --capture");
  EXPECT_EQ(std::wstring(GetCommandLineW()), L"x --capture");
  // Without arguments from main the process's own command line is read.
  ResetCommandLineForTesting();
  // This holds only while the test binary is started under a name that contains
  // platform_win32_tests.
  EXPECT_NE(std::wstring(GetCommandLineW()).find(L"platform_win32_tests"), std::wstring::npos);
}

TEST_F(ServicesTest, DebugOutputIsKeptForTests) {
  ClearDebugOutputForTesting();
  OutputDebugStringW(L"VXI: one\n");
  OutputDebugStringW(L"two\n");
  // Messages are joined exactly as sent: the line breaks come from the callers and no separator is
  // added.
  EXPECT_EQ(DebugOutputForTesting(), L"VXI: one\ntwo\n");
}

TEST_F(ServicesTest, StandardOutputHandleCanBeMadeInvalid) {
  EXPECT_NE(GetStdHandle(STD_OUTPUT_HANDLE), INVALID_HANDLE_VALUE);
  SetStdHandleInvalidForTesting(true);
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), INVALID_HANDLE_VALUE);
  // Starting from 7 shows that the failed write itself sets the count to zero.
  DWORD written = 7;
  EXPECT_FALSE(WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  SetStdHandleInvalidForTesting(false);
}

TEST_F(ServicesTest, ApartmentsCountAndTheTaskbarRecordsProgress) {
  ITaskbarList3* taskbar = nullptr;
  // Creating an object before the thread has initialized COM is refused.
  EXPECT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                             reinterpret_cast<void**>(&taskbar)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  // A repeated call in the same mode returns S_FALSE but still counts. The call with another mode
  // fails and does not, so the count is 2 and two CoUninitialize calls are needed at the end.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(ComInitCountForTesting(), 2);
  ASSERT_EQ(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                             reinterpret_cast<void**>(&taskbar)),
            S_OK);
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  EXPECT_EQ(taskbar->HrInit(), S_OK);
  void* other = nullptr;
  EXPECT_EQ(taskbar->QueryInterface(IID_IDropTarget, &other), E_NOINTERFACE);
  // A refused interface must leave a null pointer, so a caller never holds a stale one.
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(taskbar->QueryInterface(IID_IUnknown, &other), S_OK);
  // The successful query added a reference. Releasing it leaves 1, the reference that
  // CoCreateInstance handed out.
  EXPECT_EQ(static_cast<IUnknown*>(other)->Release(), 1u);
  // Setting a value is enough to put the button into the normal state; no SetProgressState call
  // comes first.
  taskbar->SetProgressValue(hwnd, 30, 120);
  TaskbarProgress progress;
  ASSERT_TRUE(TaskbarProgressForTesting(hwnd, &progress));
  EXPECT_EQ(progress.state, TBPF_NORMAL);
  EXPECT_EQ(progress.completed, 30u);
  taskbar->SetProgressState(hwnd, TBPF_NOPROGRESS);
  TaskbarProgressForTesting(hwnd, &progress);
  EXPECT_EQ(progress.state, TBPF_NOPROGRESS);
  taskbar->Release();
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(ComInitCountForTesting(), 0);
}

TEST_F(ServicesTest, WindowAttributesAreRecorded) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  BOOL dark = TRUE;
  EXPECT_EQ(DwmSetWindowAttribute(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark), S_OK);
  DWORD value = 0;
  ASSERT_TRUE(DwmAttributeForTesting(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, &value));
  EXPECT_EQ(value, 1u);
  MARGINS margins{0, 0, 1, 0};
  EXPECT_EQ(DwmExtendFrameIntoClientArea(hwnd, &margins), S_OK);
  MARGINS read;
  ASSERT_TRUE(DwmFrameExtensionForTesting(hwnd, &read));
  EXPECT_EQ(read.cyTopHeight, 1);
  DestroyWindow(hwnd);
  // The handle is stale once its window is destroyed, and the call reports that instead of
  // recording a value.
  EXPECT_EQ(DwmSetWindowAttribute(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark), E_HANDLE);
}

TEST_F(ServicesTest, ClipboardHoldsTextAndFileLists) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(hwnd));
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(wchar_t));
  auto* units = static_cast<wchar_t*>(GlobalLock(text));
  units[0] = L'h';
  units[1] = L'i';
  units[2] = 0;
  GlobalUnlock(text);
  // After this succeeds the clipboard owns the block, so the test must not free it.
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  EXPECT_EQ(SetClipboardData(CF_HDROP, CreateFileDropBlock({L"/tmp/one"})) != nullptr, true);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(hwnd));
  // The handle still belongs to the clipboard: it is locked, read and unlocked, but not freed.
  // EmptyClipboard below ends its use.
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::wstring(static_cast<wchar_t*>(GlobalLock(got))), L"hi");
  GlobalUnlock(got);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFileW(GetClipboardData(CF_HDROP), 0xFFFFFFFF, nullptr, 0), 1u);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  CloseClipboard();
}

TEST_F(ServicesTest, FileDropBlockHasTheHeaderAndSixteenBitNames) {
  HGLOBAL block = CreateFileDropBlock({L"abcd", L"efghi"});
  // The header takes 20 bytes. The names take 5 and 6 units with their terminators, and one more
  // zero unit ends the list: 20 + 2 * 12 = 44 bytes.
  EXPECT_EQ(GlobalSize(block), 20u + 2u * (5 + 6 + 1));
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  DROPFILES header;
  std::memcpy(&header, bytes, sizeof header);
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_EQ(header.fWide, TRUE);
  // The first name starts right at offset pFiles. Its first unit is 'a' followed by a zero byte,
  // which is 16-bit little-endian text and not the platform's wider wchar_t.
  EXPECT_EQ(bytes[20], 'a');
  EXPECT_EQ(bytes[21], 0);
  GlobalUnlock(block);
  EXPECT_EQ(DragQueryFileW(block, 2, nullptr, 0), 0u);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);  // a freed block is refused
}

TEST_F(ServicesTest, CursorsAreMadeFromPixelsAndIconsFromResources) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = 4;
  // A negative height means the rows run from the top down; the icon still reports a height of 3.
  header.bV5Height = -3;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(color, nullptr);
  ASSERT_NE(bits, nullptr);
  std::memset(bits, 0xFF, 4 * 3 * 4);
  HBITMAP mask = CreateBitmap(4, 3, 1, 1, nullptr);
  // FALSE makes this a cursor instead of an icon, with its hot spot at x 1, y 2.
  ICONINFO info{FALSE, 1, 2, mask, color};
  HCURSOR cursor = CreateIconIndirect(&info);
  // The cursor keeps its own copy of the pixels, so both bitmaps can go before it is described.
  EXPECT_TRUE(DeleteObject(color));
  EXPECT_TRUE(DeleteObject(mask));
  IconPixels described;
  ASSERT_TRUE(DescribeIcon(cursor, &described));
  EXPECT_EQ(described.width, 4);
  EXPECT_EQ(described.height, 3);
  EXPECT_EQ(described.hot_x, 1);
  EXPECT_EQ(described.hot_y, 2);
  EXPECT_FALSE(described.is_icon);
  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_FALSE(DescribeIcon(cursor, &described));

  // Nothing is registered under 101 yet, so the same load that succeeds further down has to fail
  // here.
  EXPECT_EQ(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED),
            nullptr);
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0x80);
  ASSERT_TRUE(RegisterIconResource(101, 16, 16, pixels.data()));
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(DescribeIcon(static_cast<HICON>(icon), &described));
  EXPECT_TRUE(described.is_icon);
  EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_CROSS), LoadCursorW(nullptr, IDC_ARROW));

  const char data[] = "payload";
  // The size includes the terminating zero, 8 bytes in all, which lets the data be compared as a C
  // string below.
  RegisterResource(RT_RCDATA, 7, data, sizeof data);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), sizeof data);
  EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(nullptr, found))), "payload");
}

TEST_F(ServicesTest, LocalApplicationDataFolderComesFromTheDataHome) {
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  wchar_t path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::wstring(path), L"/srv/data");
  // With the slash this path has 301 characters, more than MAX_PATH allows. The call must fail and
  // not hand back a shortened path.
  std::string deep = "/" + std::string(300, 'x');
  setenv("XDG_DATA_HOME", deep.c_str(), 1);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), E_FAIL);
  unsetenv("XDG_DATA_HOME");
}

TEST_F(ServicesTest, RunTimeLookupFindsOnlyTheLayersOwnExports) {
  HMODULE shcore = LoadLibraryW(L"Shcore.dll");
  ASSERT_NE(shcore, nullptr);
  using GetDpi = HRESULT (*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  auto get_dpi = reinterpret_cast<GetDpi>(GetProcAddress(shcore, "GetDpiForMonitor"));
  ASSERT_NE(get_dpi, nullptr);
  UINT x = 0, y = 0;
  EXPECT_EQ(get_dpi(MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, 96u);
  // The library handle is valid, yet a name it does not export still gives null, so callers have
  // to test each function they look up.
  EXPECT_EQ(GetProcAddress(shcore, "SetProcessDpiAwareness"), nullptr);
  // The user32 functions are linked directly, and loading that library by name fails. The error
  // code is read straight after, before another call can replace it.
  EXPECT_EQ(LoadLibraryW(L"user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
}

TEST_F(ServicesTest, EventsSignalWaitersAndResetByKind) {
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE both[] = {manual, automatic};
  // Only the automatic event starts signaled, so the wait returns index 1. That wait also consumes
  // the signal, and the same wait then times out.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  // A manual event stays signaled through any number of waits until ResetEvent clears it.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  CloseHandle(manual);
  CloseHandle(automatic);
}

}  // namespace
}  // namespace win32::testing
