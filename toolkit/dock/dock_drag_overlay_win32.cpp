// The drag chip as a native window: a layered, click-through tool popup that
// never activates, painted with GDI, settling into the drop rectangle on a
// 16 ms timer of its own.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/gdi_raster.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "toolkit/dock/dock_drag_overlay.h"

namespace vx::ui::dock {

namespace {

constexpr wchar_t kOverlayClass[] = L"Korvane.DockDragOverlay";
// SetTimer, KillTimer and the WM_TIMER check share this id, so another timer's tick on the window
// would not step the settle.
constexpr win32::UINT_PTR kSettleTimer = 1;
constexpr win32::UINT kSettlePeriodMs = 16;
// With SWP_NOREDRAW a move paints nothing by itself, so SettleStep invalidates the window after
// each frame that is not the last.
constexpr win32::UINT kPlaceFlags = win32::SWP_NOACTIVATE | win32::SWP_NOREDRAW;


// Clamps each channel to 0..1 before scaling, so 1.2 gives 255 and 0.5 gives 128 (127.5 rounds
// away from zero). The alpha is dropped, since a COLORREF has none.
win32::COLORREF ToColorRef(const Color& c) {
  const auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return win32::RGB(channel(c.r), channel(c.g), channel(c.b));
}

win32::LRESULT OverlayProc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wparam, win32::LPARAM lparam);

// Registered once per process; a class that already exists counts.
bool RegisterOverlayClass() {
  // The result is kept for the life of the process: after a failed registration each later Create
  // fails too, without another try.
  static const bool registered = [] {
    win32::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OverlayProc;
    wc.hInstance = win32::GetModuleHandleW(nullptr);
    wc.hCursor = win32::LoadCursorW(nullptr, win32::IDC_ARROW);
    wc.lpszClassName = kOverlayClass;
    return win32::RegisterClassExW(&wc) != 0 || win32::GetLastError() == win32::ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Owns one window, which is reused from drag to drag: Show creates it, Hide only hides it and the
// destructor destroys it. OverlayProc finds the object through the window's user data and calls
// Paint and SettleStep on it. A settle_duration_ of 0 means that no settle is running.
class PlatformDockDragOverlay final : public DockDragOverlay {
 public:
  PlatformDockDragOverlay() = default;
  ~PlatformDockDragOverlay() override {
    if (hwnd_ != nullptr) {
      win32::KillTimer(hwnd_, kSettleTimer);
      // The link is cleared before DestroyWindow because that call still sends messages;
      // OverlayProc then sees null and uses the default handling instead of an object in
      // destruction.
      win32::SetWindowLongPtrW(hwnd_, win32::GWLP_USERDATA, 0);
      win32::DestroyWindow(hwnd_);
    }
  }

  void Show(std::wstring_view title, float screenX, float screenY, const DockDragOverlayStyle& style,
            bool emphasized) override {
    if (hwnd_ == nullptr && !Create()) return;
    // A settle may still be in flight from the last drop. Without stopping it here, its next tick
    // would pull the chip away from the cursor and fade it.
    win32::KillTimer(hwnd_, kSettleTimer);
    settle_duration_ = 0;
    title_ = std::wstring(title);
    style_ = style;
    emphasized_ = emphasized ? 1 : 0;
    const chip::Edges at = chip::Position(screenX, screenY);
    // Moves without resizing first, so that the DPI read below belongs to the monitor under the
    // new position. The size depends on it: 20 units at scale 1.5 give (20 * 8 + 52) * 1.5 = 318
    // by 54 pixels.
    win32::SetWindowPos(hwnd_, win32::HWND_TOPMOST, at.left, at.top, 0, 0,
                        win32::SWP_NOSIZE | kPlaceFlags);
    dpi_scale_ = chip::DpiScale(win32::GetDpiForWindow(hwnd_));
    const Point size = chip::Size(title_.size(), dpi_scale_);
    // Brings back the full alpha after an earlier fade, and comes before the window is shown,
    // since a layered window stays unseen until its attributes are set.
    win32::SetLayeredWindowAttributes(hwnd_, 0, chip::kOpaqueAlpha, win32::LWA_ALPHA);
    win32::SetWindowPos(hwnd_, win32::HWND_TOPMOST, at.left, at.top, static_cast<int>(size.x),
                        static_cast<int>(size.y), win32::SWP_NOACTIVATE | win32::SWP_SHOWWINDOW);
    win32::InvalidateRect(hwnd_, nullptr, win32::TRUE);
    // Paints at once instead of waiting for the queue to run dry; title, style, emphasis and scale
    // must therefore be stored by now.
    win32::UpdateWindow(hwnd_);
  }

  void SettleTo(const Rect& screen, float durationMs) override {
    if (hwnd_ == nullptr || !win32::IsWindowVisible(hwnd_) || screen.width <= 0 || screen.height <= 0 ||
        durationMs <= 0) {
      Hide();
      return;
    }
    win32::RECT r{};
    win32::GetWindowRect(hwnd_, &r);
    // Starts from the window's real rectangle, so a settle begun during another one goes on from
    // where the chip is.
    settle_from_ = {r.left, r.top, r.right, r.bottom};
    settle_to_ = {NearestPixel(screen.x), NearestPixel(screen.y), NearestPixel(screen.x + screen.width),
                  NearestPixel(screen.y + screen.height)};
    settle_start_ = win32::GetTickCount64();
    settle_duration_ = std::max(durationMs, 1.0f);
    win32::SetTimer(hwnd_, kSettleTimer, kSettlePeriodMs, nullptr);
    // Draws the first frame now rather than one timer period later.
    SettleStep();
  }

  void Hide() override {
    if (hwnd_ == nullptr) return;
    win32::KillTimer(hwnd_, kSettleTimer);
    settle_duration_ = 0;
    win32::ShowWindow(hwnd_, win32::SW_HIDE);
  }

  // Derives the frame from the elapsed time, not from a tick count, so late or merged timer
  // messages do not stretch the settle. For 200 ms from left 100 to 300, at 100 ms the eased
  // progress is 0.875, so left is 275 and alpha still 236; at 168 ms alpha is 118.
  void SettleStep() {
    // KillTimer does not remove a WM_TIMER already in the queue; the zero duration makes such a
    // late tick do nothing.
    if (hwnd_ == nullptr || settle_duration_ <= 0) return;
    const double elapsed = static_cast<double>(win32::GetTickCount64() - settle_start_);
    const chip::SettleFrame frame = chip::Settle(settle_from_, settle_to_, elapsed, settle_duration_);
    win32::SetLayeredWindowAttributes(hwnd_, 0, frame.alpha, win32::LWA_ALPHA);
    const chip::Edges& e = frame.edges;
    win32::SetWindowPos(hwnd_, win32::HWND_TOPMOST, e.left, e.top, std::max(e.right - e.left, 1),
                        std::max(e.bottom - e.top, 1), kPlaceFlags);
    if (frame.done) {
      Hide();
    } else {
      win32::InvalidateRect(hwnd_, nullptr, win32::TRUE);
    }
  }

  void Paint() {
    win32::PAINTSTRUCT ps{};
    win32::HDC dc = win32::BeginPaint(hwnd_, &ps);
    if (dc == nullptr) return;
    win32::RECT client{};
    win32::GetClientRect(hwnd_, &client);
    win32::HBRUSH background = win32::CreateSolidBrush(ToColorRef(style_.background));
    win32::FillRect(dc, &client, background);
    win32::DeleteObject(background);

    win32::HPEN pen = win32::CreatePen(win32::PS_SOLID, chip::BorderWidth(dpi_scale_, emphasized_ != 0),
                                       ToColorRef(style_.border));
    win32::HGDIOBJ old_pen = win32::SelectObject(dc, pen);
    // The hollow brush keeps Rectangle from filling over the background, so that it draws just the
    // border.
    win32::HGDIOBJ old_brush = win32::SelectObject(dc, win32::GetStockObject(win32::HOLLOW_BRUSH));
    win32::Rectangle(dc, client.left, client.top, client.right, client.bottom);

    win32::HFONT font = win32::CreateFontW(
        chip::FontHeight(dpi_scale_, style_.fontSize), 0, 0, 0, win32::FW_SEMIBOLD, 0, 0, 0, win32::DEFAULT_CHARSET,
        win32::OUT_DEFAULT_PRECIS, win32::CLIP_DEFAULT_PRECIS, win32::CLEARTYPE_QUALITY,
        win32::DEFAULT_PITCH | win32::FF_DONTCARE, style_.fontFamily.c_str());
    win32::HGDIOBJ old_font = win32::SelectObject(dc, font);
    win32::SetBkMode(dc, win32::TRANSPARENT);
    win32::SetTextColor(dc, ToColorRef(style_.text));
    const std::int32_t inset = chip::TextInset(dpi_scale_);
    win32::RECT text{client.left + inset, client.top, client.right - inset, client.bottom};
    // DT_NOPREFIX shows an ampersand in a title as it is, and a title too long for the inset
    // rectangle ends in an ellipsis.
    win32::DrawTextW(dc, title_.c_str(), static_cast<int>(title_.size()), &text,
                     win32::DT_SINGLELINE | win32::DT_VCENTER | win32::DT_END_ELLIPSIS | win32::DT_NOPREFIX);

    // The old objects go back before the deletes, because GDI does not free a pen or font that is
    // still selected into a device context.
    win32::SelectObject(dc, old_font);
    win32::SelectObject(dc, old_brush);
    win32::SelectObject(dc, old_pen);
    win32::DeleteObject(font);
    win32::DeleteObject(pen);
    win32::EndPaint(hwnd_, &ps);
  }

 private:
  // The window starts hidden at 1 by 1 pixel, and Show gives it its place and size. If creation
  // fails hwnd_ stays null, so the next Show tries again.
  bool Create() {
    win32::InstallGdiRasterizer();
    if (!RegisterOverlayClass()) return false;
    hwnd_ = win32::CreateWindowExW(
        win32::WS_EX_NOACTIVATE | win32::WS_EX_LAYERED | win32::WS_EX_TOOLWINDOW | win32::WS_EX_TRANSPARENT,
        kOverlayClass, L"", win32::WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, win32::GetModuleHandleW(nullptr), this);
    return hwnd_ != nullptr;
  }

  win32::HWND hwnd_ = nullptr;
  std::wstring title_;
  DockDragOverlayStyle style_;
  std::uint8_t emphasized_ = 0;
  float dpi_scale_ = 1.0f;
  chip::Edges settle_from_;
  chip::Edges settle_to_;
  std::uint64_t settle_start_ = 0;
  float settle_duration_ = 0;
};

win32::LRESULT OverlayProc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wparam, win32::LPARAM lparam) {
  if (msg == win32::WM_NCCREATE) {
    const auto* create = reinterpret_cast<const win32::CREATESTRUCTW*>(lparam);
    // Stores the `this` given to CreateWindowExW. Messages that come before WM_NCCREATE find a
    // null pointer, hence the null checks below.
    win32::SetWindowLongPtrW(hwnd, win32::GWLP_USERDATA, reinterpret_cast<win32::LONG_PTR>(create->lpCreateParams));
  }
  auto* overlay = reinterpret_cast<PlatformDockDragOverlay*>(win32::GetWindowLongPtrW(hwnd, win32::GWLP_USERDATA));
  switch (msg) {
    case win32::WM_NCHITTEST:
      return win32::HTTRANSPARENT;
    case win32::WM_ERASEBKGND:
      // Claims the erase as done, because Paint fills the whole client area; a separate erase
      // would flicker during the settle.
      return 1;
    case win32::WM_PAINT:
      if (overlay != nullptr) {
        overlay->Paint();
        return 0;
      }
      break;
    case win32::WM_TIMER:
      if (overlay != nullptr && wparam == kSettleTimer) {
        overlay->SettleStep();
        return 0;
      }
      break;
    default:
      break;
  }
  return win32::DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

std::unique_ptr<DockDragOverlay> MakeDockDragOverlay() { return std::make_unique<PlatformDockDragOverlay>(); }

}  // namespace vx::ui::dock
