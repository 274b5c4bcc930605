// Windows: activation and focus, owned popups, the default procedure's hit
// testing, cursors and mouse activation, bounded text, styles, z-order and
// properties.
#include <gtest/gtest.h>

#include "platform/win32/desktop.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

// Creates windows on the headless desktop, drives them with simulated input or direct calls, and
// checks both the resulting state and the messages they received. Windows of the recording class
// write to a shared log, which Only() filters by message and Focus() reduces to activation and
// focus changes. Simulated input reaches a window procedure when Pump() runs, so the tests pump
// before they look. Many tests clear the log after creating their windows, because creation and
// activation leave messages of their own.
class WindowTest : public ::testing::Test {
 protected:
  // The log is cleared last, so nothing recorded during the reset is counted by a test.
  void SetUp() override {
    headless::Reset();
    Log().clear();
  }
  // Packs the activation state into the upper half of the message number, so one pair tells
  // gaining from losing activation. WM_ACTIVATE is 6, so WA_ACTIVE gives 0x10006 and WA_INACTIVE
  // stays 6. Only the low word of wparam is used, since the high word carries the minimized flag.
  static std::vector<std::pair<HWND, UINT>> Focus() {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Seen& s : Log())
      if (s.msg == WM_ACTIVATE || s.msg == WM_SETFOCUS || s.msg == WM_KILLFOCUS)
        out.emplace_back(s.hwnd, s.msg == WM_ACTIVATE ? WM_ACTIVATE + 0x10000 * LOWORD(s.wparam) : s.msg);
    return out;
  }
};

TEST_F(WindowTest, ActivationMovesFocusWithItsMessages) {
  HWND a = MakeWindow(0, 0, 100, 100);
  HWND b = MakeWindow(200, 0, 100, 100);
  EXPECT_EQ(GetActiveWindow(), b);
  Log().clear();
  ASSERT_TRUE(SetForegroundWindow(a));
  // The comparison covers order too: the old window is deactivated before the new one is
  // activated, and the focus moves only after both.
  EXPECT_EQ(Focus(), (std::vector<std::pair<HWND, UINT>>{{b, WM_ACTIVATE + 0x10000 * WA_INACTIVE},
                                                         {a, WM_ACTIVATE + 0x10000 * WA_ACTIVE},
                                                         {b, WM_KILLFOCUS},
                                                         {a, WM_SETFOCUS}}));
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(GetForegroundWindow(), a);
}

TEST_F(WindowTest, OwnedPopupNeverTakesActivation) {
  HWND main = MakeWindow(0, 0, 300, 300);
  RegisterRecordingClass(L"Recorder");
  HWND popup = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"Recorder", L"", WS_POPUP, 400, 0, 100, 100,
                               main, nullptr, nullptr, nullptr);
  ShowWindow(popup, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(popup));
  // WS_EX_NOACTIVATE makes the popup refuse activation on request as well as by click. The click
  // at (450, 50) must still reach the popup while its owner stays active.
  EXPECT_FALSE(SetForegroundWindow(popup));
  headless::Click(450, 50);
  Pump();
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetForegroundWindow(), main);
  ASSERT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].hwnd, popup);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), main);
  RECT client;
  GetClientRect(popup, &client);  // a borderless popup's client area is the whole window
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 100);
}

TEST_F(WindowTest, ClosingByTheFrameOrTheWindowManagerDestroys) {
  RegisterRecordingClass(L"Recorder");
  HWND framed = CreateWindowExW(0, L"Recorder", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
  // The window spans x 100 to 500 and y 100 to 400, so this point lies 20 pixels in from the right
  // edge and 20 below the top.
  headless::Click(480, 120);  // the close button of the frame
  Pump();
  EXPECT_FALSE(IsWindow(framed));
  HWND other = MakeWindow(0, 0, 50, 50);
  headless::RequestClose(other);
  Pump();
  EXPECT_FALSE(IsWindow(other));
  std::vector<WPARAM> commands;
  for (const Seen& s : Only(WM_SYSCOMMAND)) commands.push_back(s.wparam);
  // Only the frame's button goes through WM_SYSCOMMAND. The window manager's request arrives as
  // WM_CLOSE directly, which gives one command but two close messages.
  EXPECT_EQ(commands, std::vector<WPARAM>{SC_CLOSE});
  EXPECT_EQ(Only(WM_CLOSE).size(), 2u);
}

TEST_F(WindowTest, ClickOnAnInactiveWindowAsksAndActivatesIt) {
  HWND a = MakeWindow(0, 0, 100, 100);
  HWND b = MakeWindow(200, 0, 100, 100);
  Log().clear();
  // The point lies in the first window, while the second is active because it was created last.
  headless::Click(50, 50);
  Pump();
  auto asks = Only(WM_MOUSEACTIVATE);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].hwnd, a);
  // The high word of lparam names the mouse message that caused the question. The cast to an
  // unsigned type comes first so that the word is taken from plain bits.
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(asks[0].lparam)), WM_LBUTTONDOWN);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_NE(GetActiveWindow(), b);
}

TEST_F(WindowTest, DefaultHitTestFindsTheSizingBorderAndCaption) {
  RegisterRecordingClass(L"Recorder");
  HWND hwnd = CreateWindowExW(0, L"Recorder", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  struct Case {
    int x, y;
    LRESULT hit;
  };
  // Points are screen coordinates for a window from (100, 100) to (500, 400), right and bottom
  // edges excluded. So x = 498 is in the right border, (101, 101) is near two edges and gives the
  // corner, and (50, 50) is outside.
  const Case cases[] = {
      {300, 250, HTCLIENT}, {300, 101, HTTOP},     {101, 101, HTTOPLEFT},      {498, 250, HTRIGHT},
      {498, 398, HTBOTTOMRIGHT}, {250, 115, HTCAPTION}, {480, 120, HTCLOSE}, {50, 50, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(WindowTest, SetCursorTakesTheClassCursorOrTheSizingCursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  wc.lpszClassName = L"Crosshair";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, L"Crosshair", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(wc.hCursor, nullptr);
  headless::MoveMouse(300, 250);
  Pump();
  // Over the client area the default handling shows the cursor of the window class.
  EXPECT_EQ(headless::ShownCursor(), wc.hCursor);
  // This point is in the right sizing border, where the horizontal sizing cursor replaces the
  // class cursor.
  headless::MoveMouse(498, 250);
  Pump();
  EXPECT_EQ(headless::ShownCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
  SetCursor(nullptr);
  EXPECT_EQ(headless::ShownCursor(), nullptr);
}

TEST_F(WindowTest, TextAndClassNamesAreBoundedByTheCallersBuffer) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  SetWindowTextW(hwnd, L"Window title");
  struct Case {
    int count;
    int copied;
    std::wstring text;
  };
  // The count includes the terminator: 4 leaves room for "Win", 13 is the smallest that holds all
  // 12 characters, and 1 yields an empty string.
  const Case cases[] = {{1, 0, L""}, {4, 3, L"Win"}, {13, 12, L"Window title"}, {100, 12, L"Window title"}};
  for (const Case& c : cases) {
    // One unit more than the count is allocated and filled with '#', so a write past the limit
    // shows up.
    std::wstring buffer(static_cast<std::size_t>(c.count) + 1, L'#');
    EXPECT_EQ(GetWindowTextW(hwnd, buffer.data(), c.count), c.copied);
    EXPECT_EQ(std::wstring(buffer.c_str()), c.text);
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.count)], L'#');  // nothing written past the count
  }
  wchar_t cls[5];
  EXPECT_EQ(GetClassNameW(hwnd, cls, 5), 4);
  EXPECT_EQ(std::wstring(cls), L"Reco");
  // A null buffer copies nothing and returns 0, even with a positive count.
  EXPECT_EQ(GetWindowTextW(hwnd, nullptr, 10), 0);
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 12);
}

TEST_F(WindowTest, StyleChangesAnnounceThemselvesAndFrameChangesRecomputeTheClient) {
  RegisterRecordingClass(L"Recorder");
  HWND hwnd = CreateWindowExW(0, L"Recorder", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  Log().clear();
  LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_EQ(style & WS_VISIBLE, static_cast<LONG_PTR>(WS_VISIBLE));
  // Clears every bit of the overlapped frame but keeps the others, WS_VISIBLE among them.
  SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(Only(WM_STYLECHANGING).size(), 1u);
  EXPECT_EQ(Only(WM_STYLECHANGED).size(), 1u);
  RECT client;
  GetClientRect(hwnd, &client);
  // The style alone does not move the client area: it is still narrower by 8 pixels of border on
  // each side, 384 in all.
  EXPECT_EQ(client.right, 400 - 16);
  // Size, position and z-order are all left alone, so SWP_FRAMECHANGED alone makes the client area
  // be computed again. With no frame left it grows to 400 by 300, and WM_SIZE reports it although
  // the outer size is the same.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_EQ(Only(WM_SIZE).back().lparam, MAKELPARAM(400, 300));
}

TEST_F(WindowTest, ZOrderDecidesTheWindowAtAPointAndTopmostStaysAbove) {
  HWND back = MakeWindow(0, 0, 200, 200);
  HWND front = MakeWindow(100, 100, 200, 200);
  // The two windows share the square from (100, 100) to (200, 200), so (150, 150) shows which one
  // is on top.
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), front);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), back);
  SetWindowPos(back, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), back);
  // Raising an ordinary window moves it only among the ordinary ones; it cannot pass a topmost
  // window.
  BringWindowToTop(front);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), back);
  EXPECT_EQ(GetTopWindow(nullptr), back);
  EXPECT_EQ(GetWindow(back, GW_HWNDNEXT), front);
  std::vector<HWND> listed;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM l) {
        // The callback captures nothing, so the list travels through the LPARAM as a pointer.
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        // Returning FALSE would stop the enumeration after the first window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&listed));
  // Windows are listed from the top down, so the topmost one comes first.
  EXPECT_EQ(listed, (std::vector<HWND>{back, front}));
}

TEST_F(WindowTest, PropertiesAreFoundByNameRegardlessOfCase) {
  HWND hwnd = MakeWindow(0, 0, 10, 10);
  int value = 0;
  EXPECT_TRUE(SetPropW(hwnd, L"VxiTooltipOwner", &value));
  // The stored pointer comes back under a differently cased name. Removing the property also
  // returns it, and later lookups give null.
  EXPECT_EQ(GetPropW(hwnd, L"vxitooltipowner"), &value);
  EXPECT_EQ(RemovePropW(hwnd, L"VxiTooltipOwner"), &value);
  EXPECT_EQ(GetPropW(hwnd, L"VxiTooltipOwner"), nullptr);
}

TEST_F(WindowTest, MinimizeReportsAnEmptyClientAndRestoreBringsItBack) {
  RegisterRecordingClass(L"Recorder");
  HWND hwnd = CreateWindowExW(0, L"Recorder", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  Log().clear();
  // Takes the path of the system menu command, so the default procedure does the minimizing.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(hwnd));
  ASSERT_FALSE(Only(WM_SIZE).empty());
  EXPECT_EQ(Only(WM_SIZE).back().wparam, SIZE_MINIMIZED);
  // Both halves of lparam are zero: a minimized window reports a client area of no width and no
  // height.
  EXPECT_EQ(Only(WM_SIZE).back().lparam, 0);
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(hwnd));
  WINDOWPLACEMENT placement{};
  // The length has to be set before the call, which uses it to check the structure.
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.left, 50);
  // The normal rectangle is the one from creation, 50 + 400 = 450, untouched by minimizing.
  EXPECT_EQ(placement.rcNormalPosition.right, 450);
}

// Fullscreen as a window takes it and leaves it: the frame goes from the
// style and the window covers the monitor, then the style and the placement
// saved first come back, and a maximized window is maximized again.
TEST_F(WindowTest, AMaximizedPlacementPutsAMovedMaximizedWindowBack) {
  RegisterRecordingClass(L"Recorder");
  HWND hwnd = CreateWindowExW(0, L"Recorder", L"", WS_OVERLAPPEDWINDOW, 50, 50, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  RECT maximized{};
  ASSERT_TRUE(GetWindowRect(hwnd, &maximized));
  WINDOWPLACEMENT saved{};
  saved.length = sizeof saved;
  // Must be taken while the window is still maximized: it holds both that state and the normal
  // rectangle to return to later.
  ASSERT_TRUE(GetWindowPlacement(hwnd, &saved));
  // Replaces the whole style, and neither this value nor the one written back below contains
  // WS_MAXIMIZE. The maximized state therefore has to come from the saved placement.
  SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  SetWindowPos(hwnd, nullptr, 0, 0, 1920, 1080, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  SetWindowLongPtrW(hwnd, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Brings the frame back into effect before the placement is applied, without moving or resizing
  // the window.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  ASSERT_TRUE(SetWindowPlacement(hwnd, &saved));
  RECT now{};
  ASSERT_TRUE(GetWindowRect(hwnd, &now));
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_EQ(now.left, maximized.left);
  EXPECT_EQ(now.top, maximized.top);
  EXPECT_EQ(now.right, maximized.right);
  EXPECT_EQ(now.bottom, maximized.bottom);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
  // The 1920 by 1080 size must not have replaced the normal rectangle, or a later restore would
  // bring back the fullscreen size.
  EXPECT_EQ(placement.rcNormalPosition.left, 50);
  EXPECT_EQ(placement.rcNormalPosition.right, 450);
}

}  // namespace
}  // namespace win32::testing
