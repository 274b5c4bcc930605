// The desktop: monitors with work areas, DPI and refresh rate, system metrics,
// system parameters and colours.
//
// Values follow the defaults of the desktop the toolkit was written for:
// double-click time 500 ms, menu show delay 400 ms, three wheel lines and
// characters, frame sizes at 96 DPI scaled to the DPI asked for.
//
// High contrast, its scheme and client-area animation are what the desktop
// reports (ReportDesktopPreferences: the settings portal on a display), else
// off, white on black and on. The environment overrides each: VX_HIGH_CONTRAST
// and VX_REDUCE_MOTION ("1" on, "0" off), VX_HIGH_CONTRAST_SCHEME ("white"
// black on white, "black" white on black); a test override replaces them all.
#pragma once

#include <optional>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// Accepts a MONITORINFO or a MONITORINFOEXW (by cbSize; the device name only
// for the latter).
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
BOOL EnumDisplayMonitors(HDC hdc, const RECT* clip, MONITORENUMPROC proc, LPARAM lparam);
BOOL EnumDisplaySettingsW(LPCWSTR device_name, DWORD mode, DEVMODEW* mode_out);

// The bytes of a monitor's ICC colour profile, as the display gives it (on
// X the root window's _ICC_PROFILE, _ICC_PROFILE_n for the n-th monitor);
// FALSE for an unknown monitor or one without a profile (it counts as sRGB).
BOOL GetMonitorColorProfile(HMONITOR monitor, std::vector<BYTE>* profile);

UINT GetDpiForSystem();
UINT GetDpiForWindow(HWND hwnd);
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpi_x, UINT* dpi_y);

int GetSystemMetrics(int index);
int GetSystemMetricsForDpi(int index, UINT dpi);
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT win_ini);
DWORD GetSysColor(int index);

// The appearance answers the desktop gives, and a test override of them.
enum class ContrastScheme { WhiteOnBlack, BlackOnWhite };
struct DesktopAppearance {
  bool high_contrast = false;
  bool client_area_animation = true;
  ContrastScheme scheme = ContrastScheme::WhiteOnBlack;  // with high contrast on
};
// Sets the override; an empty call returns to the environment's answers.
void SetDesktopAppearanceForTesting(const DesktopAppearance& appearance);
void ClearDesktopAppearanceForTesting();

// What the desktop says of its appearance; an empty member leaves what it
// said before.
struct DesktopPreferences {
  std::optional<bool> high_contrast = std::nullopt;
  std::optional<ContrastScheme> scheme = std::nullopt;
  std::optional<bool> client_area_animation = std::nullopt;
};
// Stores what the desktop reports. When that changes the appearance the
// program is given, every top-level window gets WM_SETTINGCHANGE (posted;
// wParam SPI_SETHIGHCONTRAST, or SPI_SETCLIENTAREAANIMATION when only the
// animation changed); with no top-level window yet, the first one made gets
// it. Any thread.
void ReportDesktopPreferences(const DesktopPreferences& preferences);
// Forgets what the desktop reported (tests).
void ClearDesktopPreferencesForTesting();

}  // namespace win32
