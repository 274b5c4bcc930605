// Tooltip windows: the delayed show on timer 2, whether tooltips may show,
// placing the tooltip window below the pointer, hiding, the per-frame upkeep
// that keeps one tooltip per thread, and the sweep that closes tooltip
// windows their owners no longer know.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/chrome/menus/popup_tooltip.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/menu_session.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

// Runs a tooltip from request to removal, with the state kept in each window's tooltip_ record.
// ScheduleTooltip stores the text, anchor and options and starts a one-shot delay; OnTooltipTimer
// hands them to ShowTooltip, which measures, places and creates a popup owned by the window.
// HideTooltip undoes either stage. Every shown popup carries a window property naming its owner,
// which the stray sweep reads, and a process-wide serial, which UpdateTooltips uses to keep the
// newest one.
constexpr win32::UINT_PTR kTooltipTimerId = 2;
constexpr const wchar_t* kTooltipOwnerProperty = L"VxiTooltipOwner";
// The largest tooltip box in DIPs; a larger measured box is cut.
constexpr float kTooltipMaxWidth = 640;
constexpr float kTooltipMaxHeight = 280;

// Process-wide switch: when true, CanShowTooltip skips the foreground check but still requires a
// visible, enabled window that is not minimized.
bool g_tooltips_when_inactive = false;
// Counts every tooltip shown in the process; the newest has the largest.
std::uint64_t g_tooltip_serial = 0;

// Compares the pointer without following it, so it can be asked about a window that may already be
// destroyed. Callers must ask before they touch a member.
bool IsThreadWindow(const Window* window) {
  const std::vector<Window*>& list = Window::ThreadWindows();
  return std::find(list.begin(), list.end(), window) != list.end();
}

// Takes physical client pixels, not DIPs, so callers multiply by dpi_scale_ first. Rounds to the
// nearest pixel.
win32::POINT ClientPixelToScreen(win32::HWND hwnd, float x, float y) {
  win32::POINT p{static_cast<win32::LONG>(std::lroundf(x)), static_cast<win32::LONG>(std::lroundf(y))};
  win32::ClientToScreen(hwnd, &p);
  return p;
}

}  // namespace

void Window::SetTooltipsWhenInactive(bool on) { g_tooltips_when_inactive = on; }
bool Window::TooltipsWhenInactive() { return g_tooltips_when_inactive; }

bool Window::CanShowTooltip() const {
  if (!hwnd_ || !win32::IsWindow(hwnd_)) return false;
  if (!win32::IsWindowVisible(hwnd_) || win32::IsIconic(hwnd_) || !win32::IsWindowEnabled(hwnd_)) return false;
  if (g_tooltips_when_inactive) return true;
  // The foreground window may be any window of this process, not just this one. None at all counts
  // as inactive.
  win32::HWND foreground = win32::GetForegroundWindow();
  if (!foreground) return false;
  win32::DWORD process = 0;
  win32::GetWindowThreadProcessId(foreground, &process);
  return process == win32::GetCurrentProcessId();
}

// A request that cannot lead to a tooltip hides the current one, so empty text works as a cancel.
void Window::ScheduleTooltip(const std::wstring& text, Point position, TooltipOrigin origin, std::uint32_t options) {
  if (!hwnd_ || text.empty() || !CanShowTooltip()) {
    HideTooltip();
    return;
  }
  // The running delay, and the first anchor, stay while the text stays.
  if (tooltip_.armed && tooltip_.pending_text == text && tooltip_.pending_image == options) return;
  // shown_text holds the translated string, so the incoming text must be translated before the two
  // can be compared.
  if (tooltip_.visible && tooltip_.shown_image == options && tooltip_.shown_text == Translate(text)) return;
  // A tooltip already on screen with other text is not hidden here; it stays until the timer fires
  // and ShowTooltip replaces it.
  tooltip_.pending_text = text;
  tooltip_.pending_image = options;
  tooltip_.pending_anchor = position;
  tooltip_.keyboard = origin == TooltipOrigin::Keyboard;
  if (tooltip_.armed) win32::KillTimer(hwnd_, kTooltipTimerId);
  win32::SetTimer(hwnd_, kTooltipTimerId, win32::GetDoubleClickTime(), nullptr);
  tooltip_.armed = true;
}

void Window::OnTooltipTimer() {
  // Win32 timers repeat until killed, so this makes the delay fire once.
  win32::KillTimer(hwnd_, kTooltipTimerId);
  tooltip_.armed = false;
  if (tooltip_.pending_text.empty()) return;
  // Moved to a local because ShowTooltip takes a reference and may call HideTooltip, which clears
  // pending_text.
  std::wstring text = std::move(tooltip_.pending_text);
  const std::uint32_t image = tooltip_.pending_image;
  tooltip_.pending_text.clear();
  tooltip_.pending_image = 0;
  ShowTooltip(text, tooltip_.pending_anchor, image);
}

// Checks the conditions again, since the window may have been hidden or disabled during the delay.
// The shown state is recorded only after Create succeeds, so a failure leaves no tooltip marked
// visible.
void Window::ShowTooltip(const std::wstring& text, Point anchor, std::uint32_t image) {
  if (!hwnd_ || text.empty() || !CanShowTooltip()) {
    HideTooltip();
    return;
  }
  HideOtherTooltips(this);
  tooltip_.window.reset();
  tooltip_.visible = false;

  std::wstring shown = Translate(text);
  auto element = std::make_shared<PopupTooltip>(shown, image);
  const Size size = element->Measure({0, kTooltipMaxWidth, 0, kTooltipMaxHeight});

  const float s = dpi_scale_;
  const Theme& theme = CurrentTheme();
  // The anchor is in DIPs: at a scale of 1.5, (100, 40) becomes client pixel (150, 60) before the
  // move to screen coordinates.
  const win32::POINT p1 = ClientPixelToScreen(hwnd_, anchor.x * s, anchor.y * s);
  const win32::POINT p2 = ClientPixelToScreen(hwnd_, (anchor.x + theme.Spacing4) * s,
                                              (anchor.y + theme.Spacing8 * 0.5f) * s);
  const Rect anchor_rect{static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p2.x - p1.x),
                         static_cast<float>(p2.y - p1.y)};
  const Rect work = MonitorWorkArea({static_cast<float>(p1.x), static_cast<float>(p1.y)});
  // Fallback when the monitor reports no work area: the bottom left corner of the anchor box.
  Point position{anchor_rect.x, anchor_rect.y + anchor_rect.height};
  if (work.width > 0 && work.height > 0) {
    const PlacedPopup placed =
        PlacePopupRect(anchor_rect, {size.width * s, size.height * s}, work, PopupPlacement::Below, {});
    position = {placed.rect.x, placed.rect.y};
  }

  auto window = std::make_unique<Window>();
  WindowOptions options;
  options.ownedPopup = true;
  options.owner = this;
  options.position = position;
  options.tooltipMark = true;
  // The position is in screen pixels but the size stays in DIPs, rounded up so that a measured
  // width of 101.2 gets 102 and is not cut.
  if (!window->Create(L"Tooltip", static_cast<std::int32_t>(std::ceil(size.width)),
                      static_cast<std::int32_t>(std::ceil(size.height)), options))
    return;
  window->SetContent(element);
  window->RebuildHostedRoot();
  win32::HWND tip = window->NativeHandle();
  // Shown without activation, so the keyboard focus stays where it was.
  win32::ShowWindow(tip, win32::SW_SHOWNOACTIVATE);
  win32::UpdateWindow(tip);
  tooltip_.window = std::move(window);
  win32::SetPropW(tip, kTooltipOwnerProperty, this);
  tooltip_.shown_text = std::move(shown);
  tooltip_.shown_image = image;
  tooltip_.visible = true;
  tooltip_.serial = g_tooltip_serial++;
}

// Cancels a pending delay and destroys a shown tooltip; with neither, it just resets the fields.
// They are reset before the window dies, so a nested call finds nothing left to hide.
void Window::HideTooltip() {
  if (tooltip_.armed) {
    if (hwnd_) win32::KillTimer(hwnd_, kTooltipTimerId);
    tooltip_.armed = false;
  }
  tooltip_.pending_text.clear();
  tooltip_.pending_image = 0;
  tooltip_.keyboard = false;
  // Destroying the tooltip window may send messages back here: detach it first.
  std::unique_ptr<Window> window = std::move(tooltip_.window);
  tooltip_.visible = false;
  tooltip_.shown_text.clear();
  tooltip_.shown_image = 0;
  window.reset();
}

// Walks a snapshot because hiding destroys windows and can change the live list; each entry is
// checked again before use. A null except spares no window.
void Window::HideOtherTooltips(const Window* except) {
  for (Window* w : SnapshotThreadWindows()) {
    if (w == except || !IsThreadWindow(w)) continue;
    if (w->tooltip_.visible || w->tooltip_.armed) w->HideTooltip();
  }
}

void Window::UpdateTooltips() {
  const std::vector<Window*> windows = SnapshotThreadWindows();
  for (Window* w : windows) {
    if (!IsThreadWindow(w)) continue;
    const bool has_tooltip = w->tooltip_.visible || w->tooltip_.armed || w->tooltip_.window;
    if (has_tooltip && !w->CanShowTooltip()) w->HideTooltip();
  }
  Window* newest = nullptr;
  for (Window* w : windows) {
    if (!IsThreadWindow(w) || !w->tooltip_.visible) continue;
    if (!newest || w->tooltip_.serial > newest->tooltip_.serial) newest = w;
  }
  // With serials 4 and 7 visible, 7 stays. This also cancels delays running on other windows;
  // while nothing is visible, delays run on.
  if (newest) HideOtherTooltips(newest);
}

void Window::DismissTooltips() {
  if (tooltip_.visible || tooltip_.armed || tooltip_.window) HideTooltip();
  // Tooltip and menu windows do not sweep.
  if (owned_popup_) return;
  CloseStrayTooltipWindows();
}

std::vector<win32::HWND> Window::CollectTooltipWindows() {
  std::vector<win32::HWND> found;
  // Handles are gathered first and destroyed by the caller later, so no window disappears during
  // the enumeration.
  win32::EnumThreadWindows(
      win32::GetCurrentThreadId(),
      [](win32::HWND hwnd, win32::LPARAM lparam) -> win32::BOOL {
        if (win32::GetPropW(hwnd, kTooltipOwnerProperty))
          reinterpret_cast<std::vector<win32::HWND>*>(lparam)->push_back(hwnd);
        return win32::TRUE;
      },
      reinterpret_cast<win32::LPARAM>(&found));
  return found;
}

void Window::CloseStrayTooltipWindows() {
  for (win32::HWND hwnd : CollectTooltipWindows()) {
    const auto* owner = static_cast<const Window*>(win32::GetPropW(hwnd, kTooltipOwnerProperty));
    // The stored owner may be gone, so IsThreadWindow must come before any member access. A popup
    // survives only if its owner still holds this very handle.
    if (owner && IsThreadWindow(owner) && owner->tooltip_.window && owner->tooltip_.window->NativeHandle() == hwnd)
      continue;
    // Win32 expects a window's properties to be removed before it is destroyed.
    win32::RemovePropW(hwnd, kTooltipOwnerProperty);
    win32::DestroyWindow(hwnd);
  }
}

void Window::ShowFocusedHelp() {
  Element* helped = focused_;
  while (helped && helped->HelpText({}).empty()) helped = helped->Parent();
  if (!helped) {
    HideTooltip();
    return;
  }
  // The help may come from an ancestor, but the anchor is the focused element's bottom centre:
  // bounds (10, 20, 100, 30) give (60, 50).
  const Rect& b = focused_->Bounds();
  ScheduleTooltip(std::wstring(helped->HelpText({})), {b.x + b.width * 0.5f, b.y + b.height}, TooltipOrigin::Keyboard,
                  helped->HelpTextOptions({}));
}

}  // namespace vx::ui
