// The desktop: monitors with work areas, DPI and refresh rate, system metrics,
// system parameters and colours.
//
// Values follow the defaults of the desktop the toolkit was written for:
// double-click time 500 ms, menu show delay 400 ms, three wheel lines and
// characters, frame sizes at 96 DPI scaled to the DPI asked for. High contrast
// is off and client-area animation on unless the environment says otherwise
// (VX_HIGH_CONTRAST=1, VX_REDUCE_MOTION=1) or a test override is set.
#pragma once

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

UINT GetDpiForSystem();
UINT GetDpiForWindow(HWND hwnd);
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpi_x, UINT* dpi_y);

int GetSystemMetrics(int index);
int GetSystemMetricsForDpi(int index, UINT dpi);
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT win_ini);
DWORD GetSysColor(int index);

// The appearance answers the desktop gives, and a test override of them.
struct DesktopAppearance {
  bool high_contrast = false;
  bool client_area_animation = true;
};
// Sets the override; an empty call returns to the environment's answers.
void SetDesktopAppearanceForTesting(const DesktopAppearance& appearance);
void ClearDesktopAppearanceForTesting();

}  // namespace win32
