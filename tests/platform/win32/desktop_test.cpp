// The desktop: DPI changes with their suggested rectangle, monitors, system
// parameters, the desktop's appearance with its settings-change message and
// the environment's overrides, and presented frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/desktop.h"
#include "platform/win32/present.h"
#include "tests/platform/win32/harness.h"

namespace win32::testing {
namespace {

// Drives the headless desktop by changing its monitors, preferences, environment or frames, then
// checks what the window calls answer and which messages the windows received. Each test starts
// from a reset desktop and an empty message log. The log fills as the recording window procedure
// is called, so tests pump the queue before reading posted messages and clear the log before a
// step whose messages they count.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    Log().clear();
  }
};

TEST_F(DesktopTest, DpiChangeSendsTheSuggestedRectangle) {
  HWND hwnd = MakeWindow(100, 100, 400, 200);
  Pump();
  // Drops the messages from creating and showing the window, so only those from the monitor change
  // count.
  Log().clear();
  auto monitors = headless::Monitors();
  monitors[0].dpi = 144;
  headless::SetMonitors(monitors);
  Pump();
  auto changes = Only(WM_DPICHANGED);
  ASSERT_EQ(changes.size(), 1u);
  // The low and high words carry the horizontal and vertical DPI; 144 is 150% of 96.
  EXPECT_EQ(changes[0].wparam, MAKEWPARAM(144, 144));
  EXPECT_EQ(GetDpiForWindow(hwnd), 144u);
  EXPECT_FALSE(Only(WM_DISPLAYCHANGE).empty());
}

TEST_F(DesktopTest, SuggestedRectangleScalesAboutTheTopLeftCorner) {
  // Static because a lambda that becomes a plain function pointer cannot capture a local.
  static RECT suggested;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpszClassName = L"DpiProbe";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // The rectangle is copied while the message is being handled, as the pointer in lparam need
    // not stay valid. The shared log keeps just the pointer, hence a window class of its own here.
    if (m == WM_DPICHANGED) suggested = *reinterpret_cast<RECT*>(l);
    return DefWindowProcW(h, m, w, l);
  };
  RegisterClassExW(&wc);
  CreateWindowExW(0, L"DpiProbe", L"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr, nullptr, nullptr);
  auto monitors = headless::Monitors();
  monitors[0].dpi = 192;
  // No pump follows, so the checks need the message to be sent straight to the window procedure.
  headless::SetMonitors(monitors);
  EXPECT_EQ(suggested.left, 100);
  EXPECT_EQ(suggested.top, 100);
  // 192 DPI is twice 96: the width goes from 400 to 800 and the height from 200 to 400, giving 100
  // + 800 = 900 and 100 + 400 = 500.
  EXPECT_EQ(suggested.right, 900);
  EXPECT_EQ(suggested.bottom, 500);
}

TEST_F(DesktopTest, MonitorsAnswerByPointWithTheNullDefault) {
  MonitorDesc second = headless::Monitors()[0];
  // The second monitor covers x from 1920 up to 3840, so the point 2000,10 lies on it and -50,-50
  // does not.
  second.rect = RECT{1920, 0, 3840, 1080};
  second.work = second.rect;
  second.refresh_hz = 144;
  second.device_name = L"\\\\.\\DISPLAY2";
  auto monitors = headless::Monitors();
  monitors.push_back(second);
  headless::SetMonitors(monitors);
  HMONITOR right = MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{-50, -50}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_NE(MonitorFromPoint(POINT{-50, -50}, MONITOR_DEFAULTTONEAREST), right);
  MONITORINFOEXW info;
  // The size of the extended structure tells the call that there is room for szDevice, which is
  // used below.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(right, &info));
  EXPECT_EQ(info.rcWork.left, 1920);
  // No flags means that this monitor is not the primary one.
  EXPECT_EQ(info.dwFlags, 0u);
  DEVMODEW mode;
  // The device name links the two calls: the name reported for the monitor must find the mode with
  // that monitor's refresh rate.
  ASSERT_TRUE(EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmDisplayFrequency, 144u);
}

TEST_F(DesktopTest, ParametersHaveTheDesktopDefaultsAndTheTestOverride) {
  UINT value = 0;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &value, 0));
  EXPECT_EQ(value, 400u);
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &value, 0));
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 1040);
  // An unknown parameter must be refused, not answered with a default.
  EXPECT_FALSE(SystemParametersInfoW(0x9999, 0, &value, 0));
  // The border is 4 at 96 DPI, and 4 x 144 / 96 = 6.
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXPADDEDBORDER, 144), 6);
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
  SetDesktopAppearanceForTesting({.high_contrast = true, .client_area_animation = false});
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0));
  EXPECT_EQ(hc.dwFlags & HCF_HIGHCONTRASTON, HCF_HIGHCONTRASTON);
  // Starts as the opposite of the expected answer, so a call that writes nothing fails the check.
  BOOL animation = TRUE;
  SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animation, 0);
  EXPECT_FALSE(animation);
  // High contrast with no scheme named gives a black window colour; clearing the override brings
  // white back.
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0, 0, 0));
  ClearDesktopAppearanceForTesting();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

// What the window system answers of the appearance.
struct Answers {
  bool high_contrast;
  std::wstring scheme;
  bool animation;
  bool operator==(const Answers&) const = default;
};
// Reads the appearance through the public calls, as a program would. The scheme pointer may be
// null, and a wstring cannot be built from null, so that case becomes an empty string.
Answers Ask() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0));
  BOOL animation = FALSE;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animation, 0));
  return Answers{(hc.dwFlags & HCF_HIGHCONTRASTON) != 0, hc.lpszDefaultScheme ? hc.lpszDefaultScheme : L"",
                 animation != FALSE};
}

// The settings-change messages the windows got since the log was cleared.
std::vector<WPARAM> SettingChanges(HWND hwnd) {
  // Pumping here brings posted messages into the log. The log is not cleared, so a test can ask
  // for one window after another about the same change.
  Pump();
  std::vector<WPARAM> out;
  for (const Seen& s : Only(WM_SETTINGCHANGE))
    if (s.hwnd == hwnd) out.push_back(s.wparam);
  return out;
}

TEST_F(DesktopTest, TheDesktopsAppearanceReachesTheWindowsAsASettingsChange) {
  HWND a = MakeWindow(0, 0, 100, 100);
  HWND b = MakeWindow(200, 0, 100, 100);
  Log().clear();
  EXPECT_EQ(Ask(), (Answers{false, L"", true}));
  // Preferences left out of a report keep their earlier values; the next report names just the
  // scheme, and high contrast stays on.
  ReportDesktopPreferences({.high_contrast = true, .scheme = ContrastScheme::BlackOnWhite});
  EXPECT_EQ(Ask(), (Answers{true, L"High Contrast White", true}));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  // Comparing the whole vector also checks that each window gets the message exactly once.
  EXPECT_EQ(SettingChanges(a), std::vector<WPARAM>{SPI_SETHIGHCONTRAST});
  EXPECT_EQ(SettingChanges(b), std::vector<WPARAM>{SPI_SETHIGHCONTRAST});
  // A dark scheme while high contrast stays on changes the system colours,
  // so the windows hear of it too.
  Log().clear();
  ReportDesktopPreferences({.scheme = ContrastScheme::WhiteOnBlack});
  EXPECT_EQ(Ask(), (Answers{true, L"High Contrast Black", true}));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0, 0, 0));
  EXPECT_EQ(SettingChanges(a), std::vector<WPARAM>{SPI_SETHIGHCONTRAST});
  EXPECT_EQ(SettingChanges(b), std::vector<WPARAM>{SPI_SETHIGHCONTRAST});
  ReportDesktopPreferences({.scheme = ContrastScheme::BlackOnWhite});
  // Delivers the message of the report above, so that clearing the log removes it.
  Pump();
  // What changes nothing the program sees sends nothing: the same again,
  // and a scheme while high contrast is off.
  Log().clear();
  // High contrast is already on, so this report must add nothing; the single message expected
  // below belongs to the animation change.
  ReportDesktopPreferences({.high_contrast = true});
  ReportDesktopPreferences({.client_area_animation = false});
  EXPECT_EQ(SettingChanges(a), std::vector<WPARAM>{SPI_SETCLIENTAREAANIMATION});
  Log().clear();
  ReportDesktopPreferences({.high_contrast = false});
  EXPECT_EQ(SettingChanges(a), std::vector<WPARAM>{SPI_SETHIGHCONTRAST});
  Log().clear();
  ReportDesktopPreferences({.scheme = ContrastScheme::WhiteOnBlack});
  EXPECT_TRUE(SettingChanges(a).empty());
  // The scheme reads as empty while high contrast is off, although one was just reported.
  // Animation is still off from the earlier report.
  EXPECT_EQ(Ask(), (Answers{false, L"", false}));
}

TEST_F(DesktopTest, AChangeBeforeAnyWindowReachesTheFirstOne) {
  ReportDesktopPreferences({.client_area_animation = false});
  HWND first = MakeWindow(0, 0, 100, 100);
  HWND second = MakeWindow(200, 0, 100, 100);
  // The early change waits for a window and goes to the first one alone. Both windows exist before
  // the first pump here, so the choice does not depend on when the queue runs.
  EXPECT_EQ(SettingChanges(first).size(), 1u);
  EXPECT_TRUE(SettingChanges(second).empty());
  EXPECT_FALSE(Ask().animation);
}

// VX_HIGH_CONTRAST, VX_REDUCE_MOTION and VX_HIGH_CONTRAST_SCHEME override
// the desktop; values other than theirs leave it to the desktop.
TEST_F(DesktopTest, TheEnvironmentOverridesTheDesktop) {
  // A null entry means the variable is unset. In the last row "yes" and the empty string are not
  // accepted values, so contrast and motion come from the desktop.
  struct Case {
    const char* contrast;
    const char* motion;
    const char* scheme;
    Answers expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, {true, L"High Contrast White", false}},
      {"0", "0", nullptr, {false, L"", true}},
      {"1", "1", "black", {true, L"High Contrast Black", false}},
      {"yes", "", "white", {true, L"High Contrast White", false}},
  };
  // The desktop has high contrast on and animation off, so the row with "0" passes only if the
  // environment wins.
  ReportDesktopPreferences(
      {.high_contrast = true, .scheme = ContrastScheme::BlackOnWhite, .client_area_animation = false});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contrast ? c.contrast : "-") + " " + (c.motion ? c.motion : "-") + " " +
                 (c.scheme ? c.scheme : "-"));
    // Each row sets or unsets all three variables, so nothing carries over from the row before.
    // Preferences are not reported again, so a changed variable must take effect at the next
    // query.
    for (auto [name, value] : {std::pair{"VX_HIGH_CONTRAST", c.contrast}, std::pair{"VX_REDUCE_MOTION", c.motion},
                               std::pair{"VX_HIGH_CONTRAST_SCHEME", c.scheme}}) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
    EXPECT_EQ(Ask(), c.expected);
  }
  // The environment belongs to the whole process and would otherwise affect later tests.
  for (const char* name : {"VX_HIGH_CONTRAST", "VX_REDUCE_MOTION", "VX_HIGH_CONTRAST_SCHEME"}) unsetenv(name);
}

TEST_F(DesktopTest, PresentedFrameIsKeptAndUnknownWindowsRefuse) {
  HWND hwnd = MakeWindow(0, 0, 2, 1);
  // A row has 2 x 4 = 8 bytes of pixels and 4 bytes of padding; the kept frame must hold the 8
  // without the padding.
  const std::uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 99, 99, 99, 99};  // stride 12, width 2
  ASSERT_TRUE(PresentFrame(hwnd, pixels, 2, 1, 12));
  headless::Frame frame;
  ASSERT_TRUE(headless::LastPresentedFrame(hwnd, &frame));
  EXPECT_EQ(frame.bgra, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  int w = 0, h = 0;
  EXPECT_TRUE(GetClientSizeInPixels(hwnd, &w, &h));
  EXPECT_EQ(w, 2);
  DestroyWindow(hwnd);
  // The same call succeeded above, so the destroyed window is the reason for the refusal.
  EXPECT_FALSE(PresentFrame(hwnd, pixels, 2, 1, 12));
  EXPECT_FALSE(GetClientSizeInPixels(hwnd, &w, &h));
}

TEST_F(DesktopTest, MaximizeCoversTheWorkAreaAndRestoreReturns) {
  RegisterRecordingClass(L"Recorder");
  HWND hwnd = CreateWindowExW(0, L"Recorder", L"", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(hwnd));
  RECT r;
  GetWindowRect(hwnd, &r);
  // A maximized window's 8-pixel frame hangs over the work area's edges: 0 - 8 on the left and
  // 1040 + 8 at the bottom.
  EXPECT_EQ(r.left, -8);
  EXPECT_EQ(r.bottom, 1040 + 8);
  // Restoring goes through the window procedure, as a click in the system menu would, and must
  // bring back the original place: right is 100 + 400.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 500);
  EXPECT_FALSE(IsZoomed(hwnd));
}

}  // namespace
}  // namespace win32::testing
