// Placement on the desktop: saving and restoring the window's rectangle and
// maximized state, showing with a placement, fullscreen, topmost, the frame
// attributes for the theme, the taskbar progress indicator and the
// process-wide interface size with its announcement.
#include <algorithm>
#include <cmath>

#include "platform/win32/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/window/window.h"

namespace vx::ui {

namespace {

// Progress changes smaller than this are not sent to the taskbar.
constexpr float kTaskbarValueStep = 0.0005f;

// Only the size is checked. A position off every screen still counts as valid, because
// RestorePlacement moves such a rectangle back into view.
bool IsValid(const WindowPlacement& p) { return p.width >= 1 && p.height >= 1; }

win32::RECT PrimaryWorkArea() {
  win32::RECT work{};
  win32::SystemParametersInfoW(win32::SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The normal position is the rectangle the window returns to when it is not maximized, so a
// maximized window still saves its restored size along with the flag.
WindowPlacement FromNative(const win32::WINDOWPLACEMENT& native) {
  const win32::RECT& r = native.rcNormalPosition;
  return {.x = r.left,
          .y = r.top,
          .width = r.right - r.left,
          .height = r.bottom - r.top,
          .maximized = native.showCmd == static_cast<win32::UINT>(win32::SW_SHOWMAXIMIZED)};
}

}  // namespace

// Puts the window at a saved rectangle, then brings the client size, renderer and layout in line
// with what the system really gave it. A missing handle or an empty size changes nothing.
void Window::RestorePlacement(const WindowPlacement& p) {
  if (!hwnd_ || p.width <= 0 || p.height <= 0) return;
  // Widths are computed in 64 bits: a placement read from a file may be huge.
  auto clip = [](std::int64_t v) {
    // Keeps each edge inside a 32-bit LONG. With x at 2,000,000,000 and a width of 1,000,000,000
    // the right edge would be 3,000,000,000 and becomes 2,000,000,000.
    return static_cast<win32::LONG>(std::clamp<std::int64_t>(v, -2'000'000'000, 2'000'000'000));
  };
  win32::RECT rect{p.x, p.y, clip(std::int64_t{p.x} + p.width), clip(std::int64_t{p.y} + p.height)};
  // No monitor touches the rectangle, for example after a display was unplugged. It is then shrunk
  // to the primary work area and centred there: 2400 x 800 on a 1920 x 1040 area at the origin
  // becomes 1920 x 800 at left 0, top 120.
  if (!win32::MonitorFromRect(&rect, win32::MONITOR_DEFAULTTONULL)) {
    win32::RECT work = PrimaryWorkArea();
    std::int64_t work_w = work.right - work.left;
    std::int64_t work_h = work.bottom - work.top;
    std::int64_t w = std::min<std::int64_t>(work_w, p.width);
    std::int64_t h = std::min<std::int64_t>(work_h, p.height);
    std::int64_t left = work.left + std::max<std::int64_t>(0, (work_w - w) / 2);
    std::int64_t top = work.top + std::max<std::int64_t>(0, (work_h - h) / 2);
    rect = {clip(left), clip(top), clip(left + w), clip(top + h)};
  }
  win32::WINDOWPLACEMENT native{};
  native.length = sizeof native;
  bool placed = false;
  // The current placement is read first so that the fields not set below keep their values when
  // the structure is written back.
  if (win32::GetWindowPlacement(hwnd_, &native)) {
    native.rcNormalPosition = rect;
    // A maximized window has to be told to go back to normal, or it would stay maximized with only
    // its restore rectangle changed. Other show commands are left as they are.
    if (p.maximized)
      native.showCmd = win32::SW_SHOWMAXIMIZED;
    else if (native.showCmd == static_cast<win32::UINT>(win32::SW_SHOWMAXIMIZED))
      native.showCmd = win32::SW_SHOWNORMAL;
    placed = win32::SetWindowPlacement(hwnd_, &native);
  }
  // The fallback sets only the rectangle. The maximized state is not part of it; ShowWithPlacement
  // asks for that separately.
  if (!placed)
    win32::SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  win32::RECT client{};
  // A minimized window has an empty client area. Skipping it keeps the last real size instead of
  // laying out into nothing.
  if (win32::GetClientRect(hwnd_, &client) && client.right - client.left > 0 && client.bottom - client.top > 0) {
    client_width_ = client.right - client.left;
    client_height_ = client.bottom - client.top;
    if (renderer_.IsReady())
      renderer_.Resize(static_cast<std::uint32_t>(client_width_), static_cast<std::uint32_t>(client_height_));
    Relayout();
    RequestRedraw(nullptr);
  }
}

// In fullscreen the answer is the placement from before it, so the monitor-sized rectangle is not
// saved as the window's own. Without a handle, or when the system call fails, the last known
// placement is returned.
WindowPlacement Window::GetPlacement() const {
  if (!hwnd_) return last_placement_;
  if (fullscreen_ && saved_placement_) return FromNative(*saved_placement_);
  win32::WINDOWPLACEMENT native{};
  native.length = sizeof native;
  if (!win32::GetWindowPlacement(hwnd_, &native)) return last_placement_;
  return FromNative(native);
}

// The width and height count only in test mode, where the window gets a predictable centred size.
// Otherwise the placement decides, and a null or invalid one opens the window maximized.
void Window::ShowWithPlacement(std::uint32_t width, std::uint32_t height, const WindowPlacement* placement) {
  if (!hwnd_) return;
  if (IsTestMode()) {
    float scale = static_cast<float>(win32::GetDpiForWindow(hwnd_)) / 96.0f;
    if (scale > 0) dpi_scale_ = scale;
    renderer_.SetDpi(dpi_scale_ * 96.0f);
    // The size arrives in DIPs: 800 at a scale of 1.5 gives 1200 pixels. The cap comes before the
    // cast, because converting a float too large for the integer is undefined.
    auto w = static_cast<std::int32_t>(std::min(static_cast<float>(width) * dpi_scale_, 1.0e9f));
    auto h = static_cast<std::int32_t>(std::min(static_cast<float>(height) * dpi_scale_, 1.0e9f));
    win32::RECT work = PrimaryWorkArea();
    int left = work.left + std::max(0, (work.right - work.left - w) / 2);
    int top = work.top + std::max(0, (work.bottom - work.top - h) / 2);
    win32::SetWindowPos(hwnd_, win32::HWND_NOTOPMOST, left, top, w, h, win32::SWP_SHOWWINDOW);
    win32::ShowWindow(hwnd_, win32::SW_SHOWNORMAL);
    win32::BringWindowToTop(hwnd_);
    win32::SetForegroundWindow(hwnd_);
    win32::HWND foreground = win32::GetForegroundWindow();
    win32::DWORD mine = win32::GetCurrentThreadId();
    win32::DWORD theirs = foreground ? win32::GetWindowThreadProcessId(foreground, nullptr) : mine;
    // Windows limits which threads may take the foreground. Joining the input queue of the
    // foreground thread lets the second request pass, and detaching at once keeps the two threads
    // from sharing focus and key state any longer.
    if (theirs != mine) {
      win32::AttachThreadInput(theirs, mine, win32::TRUE);
      win32::SetForegroundWindow(hwnd_);
      win32::AttachThreadInput(theirs, mine, win32::FALSE);
    }
    win32::UpdateWindow(hwnd_);
    return;
  }
  if (!placement || !IsValid(*placement)) {
    win32::ShowWindow(hwnd_, win32::SW_SHOWMAXIMIZED);
  } else {
    RestorePlacement(*placement);
    if (placement->maximized) {
      ShowMaximized();
      return;
    }
    win32::ShowWindow(hwnd_, win32::SW_SHOW);
  }
  win32::UpdateWindow(hwnd_);
  win32::BringWindowToTop(hwnd_);
  win32::SetForegroundWindow(hwnd_);
}

// Entering stores the placement and style and leaving puts them back, so the two halves depend on
// each other. Asking for the current state returns early, which keeps a second entry from storing
// the borderless style.
void Window::SetFullscreen(bool on) {
  if (!hwnd_ || on == fullscreen_) return;
  if (on) {
    auto saved = std::make_unique<win32::WINDOWPLACEMENT>();
    saved->length = sizeof(win32::WINDOWPLACEMENT);
    // On failure the old value is dropped, so that leaving fullscreen cannot apply a placement
    // from an earlier round.
    if (win32::GetWindowPlacement(hwnd_, saved.get()))
      saved_placement_ = std::move(saved);
    else
      saved_placement_.reset();
    saved_style_ = win32::GetWindowLongPtrW(hwnd_, win32::GWL_STYLE);
    win32::MONITORINFO info{};
    info.cbSize = sizeof info;
    win32::HMONITOR monitor = win32::MonitorFromWindow(hwnd_, win32::MONITOR_DEFAULTTONEAREST);
    if (!monitor || !win32::GetMonitorInfoW(monitor, &info)) return;  // stays windowed
    // The flag changes before the menu and the root are rebuilt, so whatever they read already
    // shows the new state. Leaving follows the same order.
    fullscreen_ = true;
    SyncNativeMenu();
    RebuildHostedRoot();
    win32::SetWindowLongPtrW(hwnd_, win32::GWL_STYLE,
                             saved_style_ & ~static_cast<std::intptr_t>(win32::WS_OVERLAPPEDWINDOW));
    const win32::RECT& m = info.rcMonitor;
    // The full monitor rectangle is used, not the work area, so the window also covers the
    // taskbar. The frame-changed flag makes the system apply the new style.
    win32::SetWindowPos(hwnd_, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                        win32::SWP_FRAMECHANGED | win32::SWP_NOOWNERZORDER);
    return;
  }
  fullscreen_ = false;
  win32::SetWindowLongPtrW(hwnd_, win32::GWL_STYLE,
                           saved_style_ ? saved_style_ : static_cast<std::intptr_t>(win32::WS_OVERLAPPEDWINDOW));
  SyncNativeMenu();
  RebuildHostedRoot();
  win32::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                      win32::SWP_NOSIZE | win32::SWP_NOMOVE | win32::SWP_NOZORDER | win32::SWP_FRAMECHANGED |
                          win32::SWP_NOOWNERZORDER);
  // This comes after the style is back, so the rectangle and the maximized state are applied to a
  // window that has its frame again.
  if (saved_placement_) win32::SetWindowPlacement(hwnd_, saved_placement_.get());
}

// The wish is stored even without a handle. Neither size, position nor activation changes.
void Window::SetTopmost(bool on) {
  topmost_ = on;
  if (hwnd_)
    win32::SetWindowPos(hwnd_, on ? win32::HWND_TOPMOST : win32::HWND_NOTOPMOST, 0, 0, 0, 0,
                        win32::SWP_NOSIZE | win32::SWP_NOMOVE | win32::SWP_NOACTIVATE);
}

void Window::ApplyFrameTheme() {
  if (!hwnd_) return;
  const Color& background = ThemeColorAt(CurrentTheme(), 0);
  // Green weighs most and blue least: with channels from 0 to 1, pure green gives 0.7152 and
  // counts as light, pure blue gives 0.0722 and counts as dark.
  float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
  win32::BOOL dark = luminance < 0.5f ? win32::TRUE : win32::FALSE;
  win32::DwmSetWindowAttribute(hwnd_, win32::DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark);
  if (painted_caption_) {
    win32::MARGINS margins{};
    win32::DwmExtendFrameIntoClientArea(hwnd_, &margins);
  }
}

void Window::SetTaskbarProgress(std::int32_t state, float value) {
  value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  // States 0 and 4 show no value, so the same state is enough to skip them. The others compare
  // with the last accepted value, not the last requested one, so many tiny steps still add up to
  // an update.
  if (state == taskbar_state_ &&
      (state == 0 || state == 4 || std::fabs(value - taskbar_value_) < kTaskbarValueStep))
    return;
  taskbar_state_ = state;
  taskbar_value_ = value;
  ApplyTaskbarProgress();
}

// The taskbar object is made on first use and kept. HrInit has to succeed before any other call on
// it, so the member is set only afterwards; a failed object is released and the member stays null.
void Window::ApplyTaskbarProgress() {
  if (!hwnd_ || owned_popup_) return;
  if (!taskbar_) {
    void* made = nullptr;
    if (win32::FAILED(win32::CoCreateInstance(win32::CLSID_TaskbarList, nullptr, win32::CLSCTX_INPROC_SERVER,
                                              win32::IID_ITaskbarList3, &made)) ||
        !made)
      return;  // tried again on the next change
    auto* list = static_cast<win32::ITaskbarList3*>(made);
    if (win32::FAILED(list->HrInit())) {
      list->Release();
      return;
    }
    taskbar_ = list;
  }
  auto with_value = [&](win32::TBPFLAG flag) {
    taskbar_->SetProgressState(hwnd_, flag);
    // Progress goes out in whole thousandths, rounded to the nearest: 0.3337 becomes 334 of 1000.
    auto completed = static_cast<win32::ULONGLONG>(taskbar_value_ * 1000.0f + 0.5f);
    taskbar_->SetProgressValue(hwnd_, completed, 1000);
  };
  switch (taskbar_state_) {
    case 1: with_value(win32::TBPF_NORMAL); break;
    case 2: with_value(win32::TBPF_ERROR); break;
    case 3: with_value(win32::TBPF_PAUSED); break;
    case 4: taskbar_->SetProgressState(hwnd_, win32::TBPF_INDETERMINATE); break;
    // State 0 and any unknown number clear the indicator.
    default: taskbar_->SetProgressState(hwnd_, win32::TBPF_NOPROGRESS); break;
  }
}

// The scale belongs to the process, so each window of this thread is laid out again, not just this
// one. The callback and the announcement then use the value read back from UiScale, not the
// argument.
void Window::SetInterfaceScale(float scale) {
  SetUiScale(scale);
  for (Window* w : SnapshotThreadWindows()) {
    if (w->root_) w->root_->Invalidate(kDirtyAll);
    w->Relayout();
    w->RequestRedraw(nullptr);
  }
  if (interface_scale_callback_) {
    // Running a copy lets the handler replace or clear the callback without destroying the
    // function being run.
    auto callback = interface_scale_callback_;
    callback(UiScale());
  }
  Announce(L"Interface size " + FormatScalePercent(UiScale()));
}

// Returns false without relayout or announcement when the step leaves the scale where it was.
bool Window::StepInterfaceScale(int steps) {
  float next = StepUiScale(UiScale(), steps);
  if (next == UiScale()) return false;
  SetInterfaceScale(next);
  return true;
}

void Window::Announce(const std::wstring& text) {
  last_announcement_ = text;
  RaiseAccessibilityNotification(text);
}

}  // namespace vx::ui
