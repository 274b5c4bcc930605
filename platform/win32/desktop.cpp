// The desktop: monitors and work areas from the backend, DPI, system metrics,
// system parameters and system colours.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/win32/desktop.h"
#include "platform/win32/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

namespace {

// Three layers decide the appearance: this override, then the environment, then what the desktop
// reported. This variable and the two below are read and written only with Sys().mu held, so any
// new use must take that lock too.
std::optional<DesktopAppearance> g_appearance_override;
DesktopPreferences g_desktop;  // what the desktop reported
// Raised by ReportDesktopPreferences when the appearance changes while the top-level list is
// empty, and taken by TakeDesktopNotice. Being a flag, it folds several early changes into one
// notice.
bool g_notice_pending = false;  // a change no top-level window has heard of

// An environment switch: "1" on, "0" off, anything else (or nothing) leaves
// the answer to the desktop.
std::optional<bool> EnvSwitch(const char* name) {
  // Only the exact one-character strings count: "true" or "01" is treated like an unset variable,
  // not like "on".
  const char* v = std::getenv(name);
  if (v && std::strcmp(v, "1") == 0) return true;
  if (v && std::strcmp(v, "0") == 0) return false;
  return std::nullopt;
}

// Called with the lock held.
DesktopAppearance CurrentAppearance() {
  // The override is returned whole, so while it is set neither the environment nor the desktop's
  // reports show through in any member.
  if (g_appearance_override) return *g_appearance_override;
  DesktopAppearance appearance;
  appearance.high_contrast = EnvSwitch("VX_HIGH_CONTRAST").value_or(g_desktop.high_contrast.value_or(false));
  const std::optional<bool> reduce = EnvSwitch("VX_REDUCE_MOTION");
  // The switch asks for less motion while the member says that motion is allowed, hence the
  // negation: VX_REDUCE_MOTION=1 gives false, 0 gives true even if the desktop reported animations
  // off.
  appearance.client_area_animation = reduce ? !*reduce : g_desktop.client_area_animation.value_or(true);
  const char* scheme = std::getenv("VX_HIGH_CONTRAST_SCHEME");
  // The scheme is filled in even with high contrast off, so callers have to test high_contrast
  // before they act on it.
  if (scheme && std::strcmp(scheme, "white") == 0) appearance.scheme = ContrastScheme::BlackOnWhite;
  else if (scheme && std::strcmp(scheme, "black") == 0) appearance.scheme = ContrastScheme::WhiteOnBlack;
  else appearance.scheme = g_desktop.scheme.value_or(ContrastScheme::WhiteOnBlack);
  return appearance;
}

// Zero means that the point is inside. Rectangles exclude their right and bottom edges, which is
// why those sides add 1: for a rectangle from 0 to 1920, x = 1919 gives 0 and x = 1920 gives 1.
// Without it, a point on the excluded edge would count as inside.
std::int64_t DistanceSquared(const RECT& r, POINT p) {
  std::int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  std::int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// The shared area, 0 when the rectangles only touch. Both sides must be tested before multiplying:
// for squares 0 to 100 and 200 to 300 on both axes, w and h are each -100, and their product would
// pass for an overlap of 10000.
std::int64_t Overlap(const RECT& a, const RECT& b) {
  std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// An index past the end gives null, so callers can ask for monitor 0 without first checking that
// there is one.
HMONITOR HandleAt(std::size_t index) {
  System& s = Sys();
  return index < s.monitor_handles.size() ? s.monitor_handles[index] : nullptr;
}

// An unknown handle gives the largest std::size_t, which callers catch with the same test that
// guards the array: index >= monitors.size().
std::size_t IndexOf(HMONITOR monitor) {
  System& s = Sys();
  auto it = std::find(s.monitor_handles.begin(), s.monitor_handles.end(), monitor);
  return it == s.monitor_handles.end() ? static_cast<std::size_t>(-1)
                                       : static_cast<std::size_t>(it - s.monitor_handles.begin());
}

// Metrics at 96 DPI.
int BaseMetric(int index) {
  // Zero is also the sign for "not a fixed metric": GetSystemMetrics and GetSystemMetricsForDpi
  // use it to choose between scaling a value from here and measuring the monitors. A metric added
  // here therefore stops reaching the switch in GetSystemMetrics.
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
      return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 20;
    case SM_CXMIN:
      return 136;
    case SM_CYMIN:
      return 39;
    case SM_CXSIZE:
      return 36;
    case SM_CYSIZE:
      return 22;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXPADDEDBORDER:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

namespace detail {

// Rebuilds the monitor list and its handles as two parallel vectors: entry i of one belongs to
// entry i of the other, and the lookups in this file depend on that. Without a backend the old
// lists stay as they are.
void RefreshMonitors() {
  System& s = Sys();
  if (!s.backend) return;
  std::vector<MonitorDesc> fresh = s.backend->Monitors();
  // A monitor keeps its handle while its device name stays.
  std::vector<HMONITOR> handles;
  // The counter is raised before use and never goes back, so the first handle is 0x20010 and the
  // next 0x20020. A monitor missing from one refresh comes back with a new handle, and its old one
  // stays unknown instead of naming another monitor.
  static std::uintptr_t next = 0x20000;
  for (const MonitorDesc& m : fresh) {
    HMONITOR h = nullptr;
    for (std::size_t i = 0; i < s.monitors.size(); ++i)
      if (s.monitors[i].device_name == m.device_name) h = s.monitor_handles[i];
    if (!h) h = reinterpret_cast<HMONITOR>(next += 0x10);
    handles.push_back(h);
  }
  // Both lists are replaced only after the loop, since it matches names against the old monitors
  // and copies from the old handles.
  s.monitors = std::move(fresh);
  s.monitor_handles = std::move(handles);
}

// Picks the monitor with the smallest distance to the point; a tie goes to the earlier one. The
// result points into Sys().monitors, so it is good only until the list is replaced, and callers
// keep the lock while they use it. On a null return, index is left unwritten.
const MonitorDesc* MonitorForPoint(POINT pt, DWORD flags, std::size_t* index) {
  System& s = Sys();
  if (s.monitors.empty()) return nullptr;
  std::size_t best = 0;
  // No real distance is negative, so -1 marks that no monitor has been measured yet.
  std::int64_t best_distance = -1;
  for (std::size_t i = 0; i < s.monitors.size(); ++i) {
    std::int64_t d = DistanceSquared(s.monitors[i].rect, pt);
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  // A positive distance means that the point lies on no monitor, and only then do the flags
  // matter. Any flag other than the two tested keeps the nearest. Index 0 stands for the primary
  // monitor here and throughout this file.
  if (best_distance > 0) {
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) best = 0;
  }
  if (index) *index = best;
  return &s.monitors[best];
}

// Chooses the monitor showing the largest part of the rectangle. With monitors at 0 to 1920 and
// 1920 to 3840, a window from 1800 to 2200 has 120 columns on the first and 280 on the second, so
// the second wins. It returns 0 even when there are no monitors, so callers must not index the
// list unchecked.
std::size_t MonitorIndexForRect(const RECT& rect) {
  System& s = Sys();
  std::size_t best = 0;
  std::int64_t best_overlap = 0;
  for (std::size_t i = 0; i < s.monitors.size(); ++i) {
    std::int64_t o = Overlap(s.monitors[i].rect, rect);
    if (o > best_overlap) {
      best = i;
      best_overlap = o;
    }
  }
  // A rectangle off every monitor, or one without area, overlaps nothing; the monitor nearest to
  // its centre is taken instead.
  if (best_overlap == 0 && !s.monitors.empty()) {
    std::size_t index = 0;
    MonitorForPoint(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, MONITOR_DEFAULTTONEAREST,
                    &index);
    best = index;
  }
  return best;
}

UINT DpiAtRect(const RECT& rect) {
  System& s = Sys();
  if (s.monitors.empty()) return USER_DEFAULT_SCREEN_DPI;
  return s.monitors[MonitorIndexForRect(rect)].dpi;
}

}  // namespace detail

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // The CurrentBackend call comes before the lock is taken, here and in the other functions that
  // make it; keep that order.
  CurrentBackend();
  Lock lock(Sys().mu);
  std::size_t index = 0;
  return MonitorForPoint(point, flags, &index) ? HandleAt(index) : nullptr;
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  CurrentBackend();
  Lock lock(Sys().mu);
  System& s = Sys();
  // This has to be asked separately, because MonitorIndexForRect falls back to the nearest monitor
  // and cannot say that nothing overlapped.
  bool any = std::any_of(s.monitors.begin(), s.monitors.end(), [&](const MonitorDesc& m) { return Overlap(m.rect, *rect) > 0; });
  if (!any) {
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleAt(0);
  }
  return HandleAt(MonitorIndexForRect(*rect));
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  CurrentBackend();
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  // An unknown window has no position to measure from, so MONITOR_DEFAULTTONEAREST also ends at
  // the primary monitor.
  if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : HandleAt(0);
  RECT r = ScreenRect(*w);
  // A minimized window is placed by its normal_rect, not by its current screen rectangle.
  if (w->minimized) r = w->normal_rect;
  // MonitorFromRect takes the lock itself, so it is released first. r is a local copy and needs no
  // lock.
  lock.unlock();
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  // The caller must set cbSize beforehand, as it is the only sign of which structure info points
  // to. Any other size is refused before anything is written.
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) return FALSE;
  Lock lock(Sys().mu);
  std::size_t index = IndexOf(monitor);
  if (index >= Sys().monitors.size()) return FALSE;
  const MonitorDesc& m = Sys().monitors[index];
  info->rcMonitor = m.rect;
  info->rcWork = m.work;
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = static_cast<MONITORINFOEXW*>(info);
    // A longer device name is cut to leave room for the terminating zero.
    std::size_t n = std::min<std::size_t>(m.device_name.size(), CCHDEVICENAME - 1);
    std::copy_n(m.device_name.data(), n, ex->szDevice);
    ex->szDevice[n] = 0;
  }
  return TRUE;
}

BOOL GetMonitorColorProfile(HMONITOR monitor, std::vector<BYTE>* profile) {
  if (!profile) return FALSE;
  Lock lock(Sys().mu);
  const std::size_t index = IndexOf(monitor);
  // The two FALSE cases leave the caller's vector untouched, so old contents in it must not be
  // taken for this monitor's profile.
  if (index >= Sys().monitors.size() || Sys().monitors[index].color_profile.empty()) return FALSE;
  *profile = Sys().monitors[index].color_profile;
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM lparam) {
  if (!proc) return FALSE;
  CurrentBackend();
  // The handles and rectangles are copied under the lock and proc runs after its release, so the
  // callback may call functions here that lock. It sees the monitors as they were at the start,
  // even if the list changes meanwhile.
  std::vector<std::pair<HMONITOR, RECT>> list;
  {
    Lock lock(Sys().mu);
    for (std::size_t i = 0; i < Sys().monitors.size(); ++i) {
      RECT r = Sys().monitors[i].rect;
      // The clip only selects monitors: proc still gets each one's full rectangle. A clip that
      // overlaps none calls proc not at all, and the result is TRUE.
      if (clip && Overlap(r, *clip) == 0) continue;
      list.emplace_back(Sys().monitor_handles[i], r);
    }
  }
  // The first FALSE from proc ends the enumeration and becomes the result.
  for (auto& [h, r] : list)
    if (!proc(h, nullptr, &r, lparam)) return FALSE;
  return TRUE;
}

BOOL EnumDisplaySettingsW(LPCWSTR device_name, DWORD mode, DEVMODEW* out) {
  if (!out || mode != ENUM_CURRENT_SETTINGS) return FALSE;
  CurrentBackend();
  Lock lock(Sys().mu);
  for (const MonitorDesc& m : Sys().monitors) {
    // A null device name matches the first entry, so it asks for the primary monitor; a name that
    // matches none falls through to FALSE.
    if (device_name && m.device_name != device_name) continue;
    std::size_t n = std::min<std::size_t>(m.device_name.size(), 31);
    std::copy_n(m.device_name.data(), n, out->dmDeviceName);
    out->dmDeviceName[n] = 0;
    out->dmPosition = POINTL{m.rect.left, m.rect.top};
    out->dmPelsWidth = static_cast<DWORD>(m.rect.right - m.rect.left);
    out->dmPelsHeight = static_cast<DWORD>(m.rect.bottom - m.rect.top);
    out->dmBitsPerPel = 32;
    out->dmDisplayFrequency = m.refresh_hz;
    return TRUE;
  }
  return FALSE;
}

UINT GetDpiForSystem() {
  CurrentBackend();
  Lock lock(Sys().mu);
  return Sys().monitors.empty() ? USER_DEFAULT_SCREEN_DPI : Sys().monitors.front().dpi;
}

UINT GetDpiForWindow(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  // Zero tells the caller that the window is unknown, so it must be checked before it is used as a
  // divisor.
  return w ? w->dpi : 0;
}

HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE, UINT* dpi_x, UINT* dpi_y) {
  // Both pointers are required, and both receive the same value, since a monitor has one DPI for
  // the two axes whatever type is asked for.
  if (!dpi_x || !dpi_y) return E_INVALIDARG;
  Lock lock(Sys().mu);
  std::size_t index = IndexOf(monitor);
  if (index >= Sys().monitors.size()) return E_INVALIDARG;
  *dpi_x = *dpi_y = Sys().monitors[index].dpi;
  return S_OK;
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
  int base = BaseMetric(index);
  // The double-click and drag rectangles are the same at every DPI.
  if (index == SM_CXDOUBLECLK || index == SM_CYDOUBLECLK || index == SM_CXDRAG || index == SM_CYDRAG) return base;
  // Adding 48, half of 96, rounds to the nearest pixel: a scroll bar of 17 at 144 DPI is (2448 +
  // 48) / 96 = 26, for an exact 25.5. The product is formed in 64 bits so that a large DPI cannot
  // overflow it.
  if (base) return static_cast<int>((static_cast<std::int64_t>(base) * dpi + 48) / 96);
  // Only metrics with base 0 get here, and GetSystemMetrics calls back only for those with a base,
  // so the two cannot call each other endlessly. The dpi argument has no effect on these values.
  return GetSystemMetrics(index);
}

int GetSystemMetrics(int index) {
  if (BaseMetric(index)) return GetSystemMetricsForDpi(index, GetDpiForSystem());
  CurrentBackend();
  Lock lock(Sys().mu);
  System& s = Sys();
  RECT primary = s.monitors.empty() ? RECT{0, 0, 1920, 1080} : s.monitors.front().rect;
  // Grows to the box around all monitors, and its origin may be negative: a primary at 0 to 1920
  // with a second monitor at -1280 to 0 gives a left edge of -1280 and a width of 3200.
  RECT virt = primary;
  for (const MonitorDesc& m : s.monitors) {
    virt.left = std::min(virt.left, m.rect.left);
    virt.top = std::min(virt.top, m.rect.top);
    virt.right = std::max(virt.right, m.rect.right);
    virt.bottom = std::max(virt.bottom, m.rect.bottom);
  }
  RECT work = s.monitors.empty() ? primary : s.monitors.front().work;
  switch (index) {
    case SM_CXSCREEN:
      return primary.right - primary.left;
    case SM_CYSCREEN:
      return primary.bottom - primary.top;
    case SM_CXFULLSCREEN:
      return work.right - work.left;
    case SM_CYFULLSCREEN:
      return work.bottom - work.top;
    case SM_CXMAXIMIZED:
      return work.right - work.left + 16;
    case SM_CYMAXIMIZED:
      return work.bottom - work.top + 16;
    case SM_XVIRTUALSCREEN:
      return virt.left;
    case SM_YVIRTUALSCREEN:
      return virt.top;
    case SM_CXVIRTUALSCREEN:
      return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN:
      return virt.bottom - virt.top;
    case SM_CMONITORS:
      return static_cast<int>(s.monitors.size());
    case SM_SWAPBUTTON:
      return 0;
    default:
      return 0;
  }
}

// Answers queries only; an action without a case fails with ERROR_INVALID_PARAMETER. Null data
// also gives FALSE, but leaves the last error alone.
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT) {
  auto put_uint = [&](UINT value) {
    if (!data) return FALSE;
    *static_cast<UINT*>(data) = value;
    return TRUE;
  };
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!data) return FALSE;
      CurrentBackend();
      Lock lock(Sys().mu);
      *static_cast<RECT*>(data) = Sys().monitors.empty() ? RECT{0, 0, 1920, 1080} : Sys().monitors.front().work;
      return TRUE;
    }
    case SPI_GETHIGHCONTRAST: {
      auto* hc = static_cast<HIGHCONTRASTW*>(data);
      // param may be 0 or the structure's size, but cbSize must be right in either case.
      if (!hc || (param != 0 && param != sizeof(HIGHCONTRASTW)) || hc->cbSize != sizeof(HIGHCONTRASTW)) return FALSE;
      // The names are static because the caller is handed a pointer to them that has to outlive
      // this call. The buffers are shared by all callers, who must not free them.
      static wchar_t scheme_black[] = L"High Contrast Black";
      static wchar_t scheme_white[] = L"High Contrast White";
      static wchar_t scheme_off[] = L"";
      DesktopAppearance appearance;
      {
        Lock lock(Sys().mu);
        appearance = CurrentAppearance();
      }
      hc->dwFlags = appearance.high_contrast ? HCF_HIGHCONTRASTON : 0;
      hc->lpszDefaultScheme = !appearance.high_contrast                           ? scheme_off
                              : appearance.scheme == ContrastScheme::BlackOnWhite ? scheme_white
                                                                                  : scheme_black;
      return TRUE;
    }
    case SPI_GETCLIENTAREAANIMATION: {
      if (!data) return FALSE;
      Lock lock(Sys().mu);
      *static_cast<BOOL*>(data) = CurrentAppearance().client_area_animation ? TRUE : FALSE;
      return TRUE;
    }
    case SPI_GETMENUSHOWDELAY: {
      Lock lock(Sys().mu);
      return put_uint(Sys().menu_show_delay);
    }
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      return put_uint(3);
    case SPI_GETMOUSEHOVERTIME:
      return put_uint(400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      return put_uint(4);
    case SPI_GETKEYBOARDDELAY:
      return put_uint(1);
    case SPI_GETKEYBOARDSPEED:
      return put_uint(31);
    case SPI_GETCARETWIDTH:
      return put_uint(1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

DWORD GetSysColor(int index) {
  // The light scheme's defaults, and a black high-contrast scheme.
  static constexpr COLORREF kNormal[31] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
      RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
      RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
      RGB(240, 240, 240)};
  // All three tables are indexed by the COLOR_ constants, so they must keep the same order.
  // COLOR_WINDOW (5) and COLOR_WINDOWTEXT (8), for example, are black and white here, and white
  // and black in the table below.
  static constexpr COLORREF kHighContrast[31] = {
      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(0, 0, 0),       RGB(26, 235, 255),  RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(128, 128, 128), RGB(63, 242, 63),   RGB(255, 255, 255), RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(0, 255, 0),     RGB(128, 0, 128),
      RGB(0, 0, 0)};
  static constexpr COLORREF kHighContrastWhite[31] = {
      RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255), RGB(55, 0, 110),    RGB(255, 255, 255),
      RGB(255, 255, 255), RGB(128, 128, 128), RGB(96, 0, 0),      RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(0, 0, 0),       RGB(0, 0, 159),     RGB(0, 0, 0),       RGB(255, 255, 255), RGB(55, 0, 110),
      RGB(255, 255, 255)};
  // COLOR_MENUBAR is 30, the last entry of each table. The 0 returned outside that range is also
  // the value of black, so a caller cannot tell the two apart.
  if (index < 0 || index > COLOR_MENUBAR) return 0;
  DesktopAppearance appearance;
  {
    Lock lock(Sys().mu);
    appearance = CurrentAppearance();
  }
  if (!appearance.high_contrast) return kNormal[index];
  return appearance.scheme == ContrastScheme::BlackOnWhite ? kHighContrastWhite[index] : kHighContrast[index];
}

void SetDesktopAppearanceForTesting(const DesktopAppearance& appearance) {
  Lock lock(Sys().mu);
  // No window is told of the change. While the override stands, reports from the desktop are still
  // stored but post nothing, since the appearance in force stays the same.
  g_appearance_override = appearance;
}

void ClearDesktopAppearanceForTesting() {
  Lock lock(Sys().mu);
  // Whatever the desktop reported in the meantime takes effect from here on, again without a
  // message.
  g_appearance_override.reset();
}

void ReportDesktopPreferences(const DesktopPreferences& preferences) {
  std::vector<HWND> windows;
  WPARAM what = SPI_SETHIGHCONTRAST;
  {
    Lock lock(Sys().mu);
    // The comparison is between the appearances in force, not the stored values. With
    // VX_HIGH_CONTRAST=1, a report that turns high contrast off is stored, but before and after
    // are both on and no window is disturbed.
    const DesktopAppearance before = CurrentAppearance();
    if (preferences.high_contrast) g_desktop.high_contrast = preferences.high_contrast;
    if (preferences.scheme) g_desktop.scheme = preferences.scheme;
    if (preferences.client_area_animation) g_desktop.client_area_animation = preferences.client_area_animation;
    const DesktopAppearance after = CurrentAppearance();
    // The scheme shows only while high contrast is on.
    const bool contrast_changed = before.high_contrast != after.high_contrast ||
                                  (after.high_contrast && before.scheme != after.scheme);
    // Returning here leaves g_notice_pending alone, so a notice still waiting from an earlier
    // change is not lost.
    if (!contrast_changed && before.client_area_animation == after.client_area_animation) return;
    // When contrast and animation change together, one message goes out and it names the contrast.
    if (!contrast_changed) what = SPI_SETCLIENTAREAANIMATION;
    windows = Sys().top_level;
    g_notice_pending = windows.empty();
  }
  // Posted from a copy of the window list once the lock is released.
  for (HWND hwnd : windows) PostMessageW(hwnd, WM_SETTINGCHANGE, what, 0);
}

void ClearDesktopPreferencesForTesting() {
  Lock lock(Sys().mu);
  // Only the desktop's layer is forgotten; a test override stays in force.
  g_desktop = DesktopPreferences{};
  g_notice_pending = false;
}

namespace detail {
bool TakeDesktopNotice() {
  Lock lock(Sys().mu);
  // Reading and clearing are one step under the lock, so of several callers only one gets true for
  // a pending notice.
  return std::exchange(g_notice_pending, false);
}
}  // namespace detail

}  // namespace win32
