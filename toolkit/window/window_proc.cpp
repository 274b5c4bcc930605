// The window procedure: binding the native window to its object, and the
// messages the window answers itself (life, size, DPI, activation, focus,
// painting, closing, timers, the tool popup's drag regions), and the input
// messages it hands to the key and pointer routing, and the automation hooks.
// A painted caption's non-client messages (frame size, hit test, hot and
// pressed parts) are answered here too.
#include <cmath>

#include "platform/win32/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/chrome/menus/painted_caption.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/window/window.h"
#include "toolkit/window/accessibility_hooks.h"

namespace vx::ui {

namespace {

// Window timers: the repaint retry, and the one that steps animations.
constexpr win32::UINT_PTR kTooltipTimer = 2;
// The ids share one window's WM_TIMER stream, where wparam is the only thing that tells them
// apart, so they must stay distinct. SetTimer with an id already running on the window replaces
// that timer instead of adding one.
constexpr win32::UINT_PTR kRepaintRetryTimer = 3;
constexpr win32::UINT_PTR kAnimationTimer = 1;
constexpr win32::UINT kRepaintRetryMs = 10;
// A tick advances motion by a fixed 1/60 s, about 16.7 ms, whatever time really passed. Late or
// merged WM_TIMER messages therefore slow an animation down rather than make it jump.
constexpr double kAnimationStep = 1.0 / 60.0;
// The automation hooks.
constexpr std::uint32_t kFirstHook = win32::WM_APP + 1;
// The range is inclusive, WM_APP + 1 to WM_APP + 11. A private message given a number in it goes
// to the hooks and never reaches the switch in HandleMessage.
constexpr std::uint32_t kLastHook = win32::WM_APP + 11;

// Both helpers give an unsigned word, 0 to 65535, which suits sizes, DPI and hit codes. Screen
// positions can be negative and need GET_X_LPARAM and GET_Y_LPARAM: the word 0xFFF6 is 65526 here
// but -10 there.
std::int32_t LowWord(std::intptr_t value) { return static_cast<std::int32_t>(value & 0xFFFF); }
std::int32_t HighWord(std::intptr_t value) { return static_cast<std::int32_t>((value >> 16) & 0xFFFF); }

// Messages that only ask or paint: they change nothing the content shows.
bool IsQueryOrPaintMessage(std::uint32_t msg) {
  // A message not listed counts as a possible change, so a new one advances the serial unless it
  // is added here.
  switch (msg) {
    case win32::WM_NULL:
    case win32::WM_PAINT:
    case win32::WM_ERASEBKGND:
    case win32::WM_NCPAINT:
    case win32::WM_SETCURSOR:
    case win32::WM_NCHITTEST:
    case win32::WM_TIMER:
    case win32::WM_ENTERIDLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The object travels through CreateWindowExW's last argument, is stored in the window's user data
// at WM_NCCREATE, and is read back from there for later messages.
std::intptr_t Window::StaticWindowProc(win32::HWND hwnd, unsigned int msg, std::uintptr_t wparam,
                                       std::intptr_t lparam) {
  Window* self = nullptr;
  if (msg == win32::WM_NCCREATE) {
    // lpCreateParams is an untyped pointer and the cast checks nothing, so whoever creates a
    // window of this class must pass a Window*.
    const auto* create = reinterpret_cast<const win32::CREATESTRUCTW*>(lparam);
    self = create ? static_cast<Window*>(create->lpCreateParams) : nullptr;
    if (self) {
      // CreateWindowExW has not returned yet, so the handle has to be taken from the message.
      // WM_NCCREATE itself goes on to HandleMessage, whose fallback needs hwnd_.
      self->hwnd_ = hwnd;
      win32::SetWindowLongPtrW(hwnd, win32::GWLP_USERDATA, reinterpret_cast<win32::LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<Window*>(win32::GetWindowLongPtrW(hwnd, win32::GWLP_USERDATA));
  }
  // Messages that come before WM_NCCREATE (WM_GETMINMAXINFO) find no object.
  if (!self) return win32::DefWindowProcW(hwnd, msg, wparam, lparam);
  return self->HandleMessage(msg, wparam, lparam);
}

// Cases that return 0 have consumed the message; those that return fallback() still let Windows do
// its part with the untouched arguments. Several do both, because activation, showing and menus
// need the default handling as well.
std::intptr_t Window::HandleMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  auto fallback = [&] { return win32::DefWindowProcW(hwnd_, msg, wparam, lparam); };
  // The serial advances before dispatch, so a handler that reads it already sees the number of its
  // own message.
  if (!IsQueryOrPaintMessage(msg)) ++message_serial_;
  if (msg >= kFirstHook && msg <= kLastHook) return HandleAutomationHook(msg, wparam, lparam);
  switch (msg) {
    // The placement and the drop registration both need a live handle, and WM_DESTROY arrives
    // while the handle is still valid.
    case win32::WM_DESTROY:
      DismissTooltips();
      RecordLastPlacement();
      win32::RevokeDragDrop(hwnd_);
      // The native menu goes with the native window.
      native_menu_ = nullptr;
      native_specs_.clear();
      // Only a primary window ends the message loop; destroying a secondary one leaves the others
      // running.
      if (!secondary_) win32::PostQuitMessage(0);
      return 0;
    case win32::WM_MOVE:
      DismissTooltips();
      // The move may have taken the window to a monitor with another refresh rate.
      RefreshDisplayRate();
      return 0;
    case win32::WM_SIZE:
      DismissTooltips();
      // Width is the low word and height the high one: 0x02580320 is 800 by 600 pixels. The fields
      // take a zero size too, though the renderer and layout do not.
      client_width_ = LowWord(lparam);
      client_height_ = HighWord(lparam);
      // A minimized window reports a zero size: keep the painter and layout.
      if (client_width_ != 0 && client_height_ != 0) {
        // The surface is resized before layout and the redraw request, so the next frame has a
        // target of the new size.
        renderer_.Resize(static_cast<std::uint32_t>(client_width_), static_cast<std::uint32_t>(client_height_));
        Relayout();
        RequestRedraw(nullptr);
      }
      return 0;
    case win32::WM_ACTIVATE:
      // The high word carries the minimized flag. Comparing the whole wparam with WA_INACTIVE,
      // which is 0, would miss a minimized window being deactivated.
      if (LowWord(static_cast<std::intptr_t>(wparam)) == win32::WA_INACTIVE) DismissTooltips();
      if (painted_caption_) RequestRedraw(nullptr);
      return fallback();
    case win32::WM_SETFOCUS:
      // The remembered element may have left the tree while the window was inactive, so
      // ContainsElement must come before the calls through the pointer. Focus that something else
      // has already set is left alone.
      if (!focused_ && remembered_focus_ && ContainsElement(remembered_focus_) &&
          remembered_focus_->IsEffectivelyEnabled() && remembered_focus_->IsEffectivelyVisible())
        SetFocusedElement(remembered_focus_);
      remembered_focus_ = nullptr;
      RequestRedraw(nullptr);
      return 0;
    case win32::WM_KILLFOCUS:
      // The matching Alt release may go to another window, so a half-finished tap must not survive
      // the loss of focus.
      alt_tap_pending_ = false;
      DismissTooltips();
      if (focused_) {
        // With nothing focused this block is skipped, which keeps an element remembered earlier.
        remembered_focus_ = focused_;
        Element* was = focused_;
        // The field is cleared before the element is told, so code run by SetFocused(false) finds
        // no focused element in the window.
        focused_ = nullptr;
        was->SetFocused(false);
      }
      return 0;
    case win32::WM_PAINT:
      HandlePaintMessage();
      return 0;
    case win32::WM_CLOSE:
      DismissTooltips();
      // A close handler that returns false keeps the window open; without a handler, closing goes
      // ahead. DestroyWindow sends WM_DESTROY before it returns, so the teardown above runs inside
      // this call.
      if (!close_handler_ || close_handler_()) win32::DestroyWindow(hwnd_);
      return 0;
    case win32::WM_ERASEBKGND:
      return 1;  // every frame clears itself
    case win32::WM_SHOWWINDOW:
      // A zero wparam means the window is being hidden. An owned popup being shown clears other
      // tooltips, but the tooltip's own window is exempt.
      if (!wparam)
        DismissTooltips();
      else if (owned_popup_ && !tooltip_window_)
        HideOtherTooltips(nullptr);
      return fallback();
    case win32::WM_SETTINGCHANGE:
    case win32::WM_THEMECHANGED:
      // The settings are read again before the tree is invalidated, so the repaint uses the new
      // ones.
      RefreshSystemAccessibility();
      if (root_) root_->Invalidate(kDirtyAll);
      RequestRedraw(nullptr);
      return 0;
    case win32::WM_ACTIVATEAPP:
      if (!wparam) DismissTooltips();
      return fallback();
    case win32::WM_FONTCHANGE:
      BumpFontGeneration();
      return 0;
    case win32::WM_CANCELMODE:
      DismissTooltips();
      if (owned_popup_ && root_) {
        root_->OnPointerCancel(PointerEvent{});
        return 0;
      }
      return fallback();
    case win32::WM_DISPLAYCHANGE:
      DismissTooltips();
      // The remembered monitor belongs to the old display setup and is dropped before the rate is
      // looked up again.
      monitor_ = nullptr;
      RefreshDisplayRate();
      RequestRedraw(nullptr);
      return 0;
    case win32::WM_NCCALCSIZE:
      if (painted_caption_ && !fullscreen_ && !owned_popup_) return HandleCaptionCalcSize(wparam, lparam);
      return fallback();
    case win32::WM_NCHITTEST:
      // The tool popup is tested first, so its drag regions win if a painted caption is set as
      // well.
      if (tool_popup_ && !fullscreen_ && !owned_popup_) return DragRegionHitTest(lparam);
      if (painted_caption_ && !fullscreen_ && !owned_popup_) return CaptionHitTest(lparam);
      return fallback();
    case win32::WM_NCMOUSEMOVE:
      if (PaintedCaption* caption = painted_caption_ ? Caption() : nullptr) {
        caption->SetHotPart(CaptionPartForHitTest(static_cast<std::intptr_t>(wparam), win32::IsZoomed(hwnd_)));
        win32::TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = win32::TME_LEAVE | win32::TME_NONCLIENT;
        track.hwndTrack = hwnd_;
        // Leave tracking is one-shot, so each move asks again. Without TME_NONCLIENT no
        // WM_NCMOUSELEAVE would come and the last part would stay hot.
        win32::TrackMouseEvent(&track);
        return 0;
      }
      return fallback();
    case win32::WM_NCMOUSELEAVE:
      if (PaintedCaption* caption = painted_caption_ ? Caption() : nullptr) {
        caption->SetHotPart(CaptionPart::None);
        return 0;
      }
      return fallback();
    case win32::WM_NCLBUTTONDOWN: {
      PaintedCaption* caption = painted_caption_ ? Caption() : nullptr;
      const auto hit = static_cast<std::intptr_t>(wparam);
      // The default handling of these parts would run its own button tracking. Capture instead
      // sends later moves and the release here as client mouse messages, where TrackCaptionPress
      // sees them. Other hits, such as HTCAPTION, stay with Windows, which moves the window.
      if (caption && (hit == win32::HTSYSMENU || hit == win32::HTMINBUTTON || hit == win32::HTMAXBUTTON ||
                      hit == win32::HTCLOSE)) {
        caption->PressPart(CaptionPartForHitTest(hit, win32::IsZoomed(hwnd_)));
        win32::SetCapture(hwnd_);
        return 0;
      }
      return fallback();
    }
    case win32::WM_COMMAND:
      // A menu choice has both lparam and the high word zero. A control sets lparam and an
      // accelerator sets the high word to 1, so both take the default path.
      if (lparam != 0 || win32::HIWORD(wparam) != 0) return fallback();
      if (win32::LOWORD(wparam) != 0 && menu_command_) {
        // The call runs on a copy, so a command that replaces menu_command_ does not destroy the
        // function while it is executing.
        auto callback = menu_command_;
        callback(win32::LOWORD(wparam));
      }
      return 0;
    case win32::WM_NCACTIVATE:
      if (!wparam) DismissTooltips();
      if (painted_caption_) RequestRedraw(nullptr);
      return fallback();
    case win32::WM_SYSCOMMAND:
    case win32::WM_INITMENUPOPUP:
    case win32::WM_ENTERMENULOOP:
    case win32::WM_ENTERSIZEMOVE:
      DismissTooltips();
      return fallback();
    case win32::WM_TIMER:
      if (wparam == kTooltipTimer) {
        OnTooltipTimer();
      } else if (wparam == kRepaintRetryTimer) {
        // Windows timers repeat, so this one is stopped by hand. The flag is cleared before the
        // redraw request so that another failed paint can arm the timer again.
        win32::KillTimer(hwnd_, kRepaintRetryTimer);
        repaint_retry_pending_ = false;
        RequestRedraw(nullptr);
      } else if (wparam == kAnimationTimer) {
        // Motion steps first, so the frame callback sees the values of this tick. The callback is
        // copied for the same reason as the menu command.
        MotionTarget::TickAll(kAnimationStep);
        if (frame_callback_) {
          std::function<void(double)> callback = frame_callback_;
          callback(kAnimationStep);
        }
      }
      return 0;
    case win32::WM_GESTURENOTIFY: {
      win32::GESTURECONFIG zoom{win32::GID_ZOOM, win32::GC_ZOOM, 0};
      win32::SetGestureConfig(hwnd_, 0, 1, &zoom, sizeof zoom);
      return fallback();
    }
    case win32::WM_DEVICECHANGE:
      return 0;
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN:
      return HandleKeyDown(msg, wparam, lparam);
    case win32::WM_KEYUP:
    case win32::WM_SYSKEYUP:
      return HandleKeyUp(msg, wparam, lparam);
    case win32::WM_CHAR:
      HandleChar(wparam);
      return 0;
    case win32::WM_CONTEXTMENU:
      if (lparam != -1) return fallback();  // a pointer's context menu came with its button-up
      NoteInput();
      // Stale references go first because focused_ is passed on in the next statement. If no menu
      // is shown, the default handling gets the message.
      DropStaleElementReferences();
      return ShowKeyboardContextMenu(focused_) ? 0 : fallback();
    case win32::WM_MOUSEMOVE:
    case win32::WM_LBUTTONUP:
      // While the caption tracks a press of one of its buttons, the pointer
      // belongs to it.
      if (TrackCaptionPress(msg, lparam)) return 0;
      HandlePointerMessage(msg, wparam, lparam);
      return 0;
    case win32::WM_LBUTTONDOWN:
    case win32::WM_LBUTTONDBLCLK:
    case win32::WM_RBUTTONDOWN:
    case win32::WM_RBUTTONUP:
    case win32::WM_MBUTTONDOWN:
    case win32::WM_MBUTTONUP:
    case win32::WM_MOUSEWHEEL:
    case win32::WM_MOUSEHWHEEL:
      HandlePointerMessage(msg, wparam, lparam);
      return 0;
    case win32::WM_SETCURSOR:
      // Borders and other non-client parts keep the system's cursors. Returning 1 for the client
      // area stops Windows from putting the class cursor back.
      if (LowWord(lparam) != win32::HTCLIENT) return fallback();
      UpdateCursor();
      return 1;
    case win32::WM_CAPTURECHANGED:
      if (PaintedCaption* caption = Caption(); caption && caption->GetPressedPart() != CaptionPart::None)
        caption->ReleasePart(CaptionPart::None);
      HandleCaptureLost(lparam);
      return 0;
    case win32::WM_MOUSELEAVE:
      HandleMouseLeave();
      return 0;
    case win32::WM_GESTURE: {
      // GetGestureInfo fails unless cbSize is filled in beforehand.
      win32::GESTUREINFO info{};
      info.cbSize = sizeof info;
      // Only zoom gestures are the window's; others keep their default.
      if (!win32::GetGestureInfo(reinterpret_cast<win32::HGESTUREINFO>(lparam), &info) ||
          info.dwID != win32::GID_ZOOM)
        return fallback();
      HandleGesture(lparam);
      return 0;
    }
    case win32::WM_DPICHANGED:
      HandleDpiChanged(wparam, lparam);
      return 0;
    case win32::WM_GETOBJECT:
      if (auto get_object = CurrentAccessibilityHooks().get_object) return get_object(*this, wparam, lparam);
      return fallback();
    default:
      return fallback();
  }
}

// BeginPaint validates the update region; without it Windows would keep sending WM_PAINT. A failed
// frame leads to a timer, a redraw request and another paint, until one succeeds.
void Window::HandlePaintMessage() {
  win32::PAINTSTRUCT ps{};
  win32::BeginPaint(hwnd_, &ps);
  // A paint the window did not ask for comes from the system: the window was
  // uncovered. A GPU surface keeps no copy to put back, as the Direct2D
  // path's kept frame does, so that frame is drawn whole however little
  // changed.
  if (!redraw_pending_ && renderer_.HasGpuRenderer()) renderer_.ForgetPresentedFrame();
  // Cleared after the test above and before painting, so a redraw requested while the frame is
  // drawn stays pending.
  redraw_pending_ = false;
  bool ok = Paint(nullptr, nullptr);
  win32::EndPaint(hwnd_, &ps);
  if (!ok && !repaint_retry_pending_) {
    // The frame could not be drawn (device not ready, target lost): try again shortly.
    repaint_retry_pending_ = true;
    win32::SetTimer(hwnd_, kRepaintRetryTimer, kRepaintRetryMs, nullptr);
  }
}

// The scale and the renderer's DPI must be set before SetWindowPos, which sends WM_SIZE at once
// and so lays out and resizes with them. An emulated scale overrides the monitor's, so such a
// window ignores the message.
void Window::HandleDpiChanged(std::uintptr_t wparam, std::intptr_t lparam) {
  DismissTooltips();
  if (emulated_dpi_scale_ > 0) return;
  auto dpi = static_cast<float>(HighWord(static_cast<std::intptr_t>(wparam)));
  // 96 DPI is scale 1, so 144 gives 1.5.
  dpi_scale_ = dpi / 96.0f;
  renderer_.SetDpi(dpi);
  const auto* suggested = reinterpret_cast<const win32::RECT*>(lparam);
  if (suggested)
    win32::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                        suggested->bottom - suggested->top, win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
  // Repeated here because no WM_SIZE comes if the suggested rectangle leaves the client size as it
  // was.
  if (root_) root_->Invalidate(kDirtyAll);
  Relayout();
  RefreshDisplayRate();
  RequestRedraw(nullptr);
}

void Window::RecordLastPlacement() {
  // A fullscreen window records the placement it goes back to, not the
  // monitor it covers; a failed query keeps the previous placement.
  last_placement_ = GetPlacement();
}

// WM_NCHITTEST carries screen coordinates, hence the conversion. Answering HTCAPTION lets Windows
// move the window itself; all other points are HTCLIENT, so this test offers no resize borders.
std::intptr_t Window::DragRegionHitTest(std::intptr_t lparam) const {
  Point client = ScreenToClient(
      {static_cast<float>(win32::GET_X_LPARAM(lparam)), static_cast<float>(win32::GET_Y_LPARAM(lparam))});
  return IsWindowDragRegionAt(client) ? win32::HTCAPTION : win32::HTCLIENT;
}

bool Window::IsWindowDragRegionAt(Point client) const {
  if (!tool_popup_ || fullscreen_ || owned_popup_ || !root_) return false;
  Element* hit = root_->HitTest(client);
  // Where no element is hit, the root alone decides.
  if (!hit) return root_->IsWindowDragRegion(client);
  bool blocks = false;
  bool region = false;
  // The walk goes to the root without stopping early, since a blocker can sit above or below the
  // region. A plain label inside a drag region drags the window; a button there that blocks does
  // not.
  for (Element* e = hit; e; e = e->Parent()) {
    blocks = blocks || e->BlocksWindowDrag(client);
    region = region || e->IsWindowDragRegion(client);
  }
  return region && !blocks;
}

}  // namespace vx::ui
