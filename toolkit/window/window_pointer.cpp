// Pointer input: mouse messages become pointer events in window DIPs routed
// to the element under the pointer (or the one holding the capture) and up
// its parents; hover, capture, double and triple clicks, wheels and pinches,
// the in-window drag, the cursor the elements ask for, capture loss and
// mouse leave, and the input statistics.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/chrome/cursor_glyphs.h"
#include "toolkit/chrome/effects.h"
#include "toolkit/element/element.h"
#include "toolkit/window/window.h"

namespace vx::ui {

namespace {

// Message times are 32-bit milliseconds; a triple click must land within
// this many DIPs of the double click on both axes.
constexpr float kTripleClickSlop = 4.0f;
constexpr float kWheelDelta = 120.0f;
// Turns fractional notches into scrolling distance: a raw delta of 30 is 0.25 notch, or 12 DIPs.
constexpr float kFineDipsPerNotch = 48.0f;
// A pinch turns its distance ratio into this many notches and fine DIPs per
// unit of change.
constexpr float kPinchNotches = 8.0f;
constexpr float kPinchFine = 100.0f;


// Offers the event to the element and then to each parent until one slot
// answers true; each gets the event with its own local position. The
// element that took it, or null.
template <typename Slot>
Element* OfferUpTheChain(Element* start, PointerEvent& event, Slot slot) {
  // The event is changed on the way, so after the walk its local position belongs to the last
  // element asked. Callers that go on using the event must set it again.
  for (Element* e = start; e; e = e->Parent()) {
    event.local_position = e->ToLocal(event.position);
    if ((e->*slot)(event)) return e;
  }
  return nullptr;
}

bool IsPressMessage(std::uint32_t msg) {
  return msg == win32::WM_LBUTTONDOWN || msg == win32::WM_LBUTTONDBLCLK || msg == win32::WM_RBUTTONDOWN ||
         msg == win32::WM_MBUTTONDOWN || msg == win32::WM_MBUTTONDBLCLK;
}

struct CursorKey {
  std::uint32_t kind;
  std::int32_t quarters;
  bool operator==(const CursorKey&) const = default;
};
struct CursorKeyHash {
  // CursorForKind keeps the quarters between 1 and 64, below the factor 131, so different keys get
  // different hashes: kind 2 with 6 quarters gives 268.
  std::size_t operator()(const CursorKey& key) const {
    return static_cast<std::size_t>(key.kind) * 131u + static_cast<std::size_t>(key.quarters);
  }
};

// Native cursors made from images: one per kind and quarter step of scale,
// made once and kept for the process (handles work on every thread).
std::unordered_map<CursorKey, win32::HCURSOR, CursorKeyHash>& CursorCache() {
  static std::unordered_map<CursorKey, win32::HCURSOR, CursorKeyHash> cache(8);
  return cache;
}

// A native cursor from a drawn image; null when any step fails.
win32::HCURSOR CursorFromImage(const CursorImage& image) {
  // The pixels must hold exactly width times height values, since the copy below takes its length
  // from them while the bitmap takes its size from the dimensions.
  if (image.Pixels.empty() || image.Width <= 0 || image.Height <= 0) return nullptr;
  win32::BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.Width;
  header.bV5Height = -image.Height;  // top-down rows
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  // With bit fields the masks below set the channel order: each 32-bit pixel is alpha, red, green,
  // blue from the high byte down.
  header.bV5Compression = win32::BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  win32::HBITMAP color = win32::CreateDIBSection(nullptr, reinterpret_cast<const win32::BITMAPINFO*>(&header),
                                                 win32::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color || !bits) {
    if (color) win32::DeleteObject(color);
    return nullptr;
  }
  std::memcpy(bits, image.Pixels.data(), image.Pixels.size() * sizeof(std::uint32_t));
  // CreateIconIndirect needs a monochrome mask even when the colour bitmap has its own alpha.
  win32::HBITMAP mask = win32::CreateBitmap(image.Width, image.Height, 1, 1, nullptr);
  win32::HCURSOR cursor = nullptr;
  if (mask) {
    win32::ICONINFO info{};
    // False asks for a cursor, not an icon; only then does the hotspot count.
    info.fIcon = win32::FALSE;
    info.xHotspot = static_cast<win32::DWORD>(image.HotspotX);
    info.yHotspot = static_cast<win32::DWORD>(image.HotspotY);
    info.hbmMask = mask;
    info.hbmColor = color;
    cursor = static_cast<win32::HCURSOR>(win32::CreateIconIndirect(&info));
    // The cursor has its own copies of both bitmaps, so they are deleted here whether or not it
    // was made.
    win32::DeleteObject(mask);
  }
  win32::DeleteObject(color);
  return cursor;
}

}  // namespace

void Window::NoteInput() {
  ++input_count_;
  last_input_ms_ = SteadyClockMilliseconds();
}

// Injected pointer input takes no native capture, so it does not pull the real mouse to this
// window.
void Window::TakeNativeCapture() {
  if (hwnd_ && !injected_pointer_) win32::SetCapture(hwnd_);
}

// Releasing makes the system report the capture change at once, while this call is still running.
// Callers therefore clear captured_ first; otherwise HandleCaptureLost would cancel an element
// whose press ended normally.
void Window::DropNativeCapture() {
  if (hwnd_ && !injected_pointer_) win32::ReleaseCapture();
}

// The light is held back during a capture or a drag. Only the nearest elevated element from the
// hovered one upwards is repainted. HandleMouseLeave calls this before it clears the hover, so
// that the element which showed the light is painted once more without it.
void Window::UpdatePointerLight(Point position, bool inside) {
  SetPointerLight(position, inside);
  SuppressPointerLight(captured_ != nullptr || drag_.Active);
  if (CurrentEffectsLevel() == EffectsLevel::Off) return;
  for (Element* e = hovered_; e; e = e->Parent()) {
    if (e->Style().elevation != 0) {
      e->Invalidate(kDirtyPaint);
      return;
    }
  }
}

// A message passes through fixed stages: conversion to DIPs, choice of the target, hover and
// tooltip on a move, an active drag, and last the element handlers. A drag swallows moves and the
// left release, so these do not reach the elements as ordinary events.
void Window::HandlePointerMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  NoteInput();
  PointerEvent event;
  event.modifiers = CurrentModifiers();
  // The macros read signed values; coordinates are negative left of or above the origin, as on a
  // second monitor or during a capture.
  win32::POINT pixel{win32::GET_X_LPARAM(lparam), win32::GET_Y_LPARAM(lparam)};
  bool wheel = msg == win32::WM_MOUSEWHEEL || msg == win32::WM_MOUSEHWHEEL;
  if (wheel) {
    // Wheel messages carry screen coordinates, the other mouse messages client coordinates.
    if (hwnd_) win32::ScreenToClient(hwnd_, &pixel);
    std::int32_t raw = win32::GET_WHEEL_DELTA_WPARAM(wparam);
    float notches = static_cast<float>(raw) / kWheelDelta;
    win32::INPUT_MESSAGE_SOURCE source{};
    bool smooth_device = win32::GetCurrentInputMessageSource(&source) &&
                         (source.deviceType == win32::IMDT_TOUCH || source.deviceType == win32::IMDT_TOUCHPAD);
    // Touch devices, and any delta that is not a whole number of notches, count as precise. A raw
    // 120 from a plain mouse gives 0, a raw 30 gives 1.
    event.precise = (smooth_device || raw % 120 != 0) ? 1 : 0;
    if (msg == win32::WM_MOUSEHWHEEL) {
      // The horizontal sign is turned round: one notch to the right arrives as +120 and becomes
      // -1.
      event.horizontal_wheel_notches = -notches;
      if (event.precise) event.horizontal_precise_delta = -notches * kFineDipsPerNotch;
    } else {
      event.wheel_notches = notches;
      if (event.precise) event.precise_delta = notches * kFineDipsPerNotch;
    }
  }
  // At a scale of 1.5, pixel 300 is DIP 200.
  event.position = {static_cast<float>(pixel.x) / dpi_scale_, static_cast<float>(pixel.y) / dpi_scale_};
  pointer_ = event.position;
  UpdatePointerLight(event.position, true);
  if (IsPressMessage(msg)) {
    // A press means the mouse is in use, so the keyboard focus marks go away until something turns
    // them on again.
    if (focus_cues_visible_) {
      focus_cues_visible_ = false;
      if (root_) root_->Invalidate(kDirtyPaint);
    }
    HideTooltip();
  }
  // The handlers may rebuild the tree; the root lives through the message.
  std::shared_ptr<Element> root = root_;
  // The capturing element gets the event wherever the pointer is. The tree is searched only
  // without a capture.
  Element* target = captured_ ? captured_ : PointerTargetAt(root.get(), event.position);
  // So is the target, which a handler may take out of the tree.
  std::shared_ptr<Element> hold_target = target ? target->weak_from_this().lock() : nullptr;

  if (msg == win32::WM_MOUSEMOVE) {
    if (IsTestMode()) {
      SetTestProbe("test_drag_active", drag_.Active ? 1 : 0);
      Rect b = target ? target->Bounds() : Rect{};
      SetTestProbe("test_pointer_target_x", b.x);
      SetTestProbe("test_pointer_target_y", b.y);
      SetTestProbe("test_pointer_target_width", b.width);
      SetTestProbe("test_pointer_target_height", b.height);
    }
    // Asked on every move: the system tracks one window at a time, and
    // another request (a window that held the pointer, the painted caption's
    // non-client tracking) replaces this one without a leave.
    if (!injected_pointer_ && hwnd_) {
      win32::TRACKMOUSEEVENT track{};
      track.cbSize = sizeof track;
      track.dwFlags = win32::TME_LEAVE;
      track.hwndTrack = hwnd_;
      track.dwHoverTime = 0;
      win32::TrackMouseEvent(&track);
    }
    // During a capture the target is the capturing element, so the hover stays on it and passing
    // over others sends them no enter or leave.
    if (target != hovered_) {
      if (Element* old = hovered_) {
        event.local_position = old->ToLocal(event.position);
        old->OnPointerLeave(event);
        old->SetHovered(false);
      }
      // Changed between the two halves, so the old element is told of the leave before the new one
      // learns of the enter.
      hovered_ = target;
      if (target) {
        target->SetHovered(true);
        event.local_position = target->ToLocal(event.position);
        target->OnPointerEnter(event);
      }
    }
    // An element without tooltip text also ends the tooltip of the one before it.
    TooltipText tip = Element::TooltipTextAt(root.get(), hovered_, event.position);
    if (!tip.text.empty())
      ScheduleTooltip(tip.text, event.position, TooltipOrigin::Pointer, tip.options);
    else
      HideTooltip();
  }

  if (drag_.Active) {
    drag_.ForgetElement(root.get());
    if (msg == win32::WM_MOUSEMOVE) {
      // A drag of files that leaves the window goes on as a file drag that
      // other windows and programs can take.
      if (!drag_.Payload.files.empty() && IsOutsideWindow(event.position, pixel)) {
        PromoteDragToFileDrag();
        return;
      }
      drag_.Over(root.get(), event.position, event.modifiers);
      RequestRedraw(nullptr);
      return;
    }
    if (msg == win32::WM_LBUTTONUP) {
      // Copied before the drop, so the handlers below do not depend on what the drop leaves in the
      // payload.
      std::vector<std::wstring> paths = drag_.Payload.files;
      bool internal = drag_.Payload.in_window;
      bool dropped = drag_.Drop(root.get(), event.position, event.modifiers);
      SetTestProbe("test_drag_active", 0);
      // Only files that no element took, from a drag that did not start in this window, reach the
      // window's own handlers. BeginDrag marks its payloads as in-window, so those end here. A
      // hover handler can refuse the drop by answering 0.
      if (!dropped && !internal) {
        if (file_drag_hover_handler_) {
          std::uint32_t effect = file_drag_hover_handler_(paths, event.position);
          if (effect != 0 && !paths.empty() && file_drop_handler_) file_drop_handler_(paths, event.position);
        } else if (file_drop_handler_ && !paths.empty()) {
          file_drop_handler_(paths, event.position);
        }
      }
      // An empty list is how the hover handler learns that the drag is over; CancelDrag sends the
      // same.
      if (file_drag_hover_handler_) file_drag_hover_handler_({}, {0, 0});
      captured_ = nullptr;
      capture_button_ = 0;
      DropNativeCapture();
      RequestRedraw(nullptr);
      return;
    }
  }

  if (!target) return;
  // The hover code may have left the position relative to another element.
  event.local_position = target->ToLocal(event.position);
  switch (msg) {
    case win32::WM_MOUSEMOVE:
      OfferUpTheChain(target, event, &Element::OnPointerMove);
      break;
    case win32::WM_LBUTTONDOWN: {
      event.button = 1;
      // Unsigned times keep the difference right when the clock wraps: from 0xFFFFFF00 to
      // 0x00000010 is 272 ms.
      std::uint32_t now = static_cast<std::uint32_t>(win32::GetMessageTime());
      bool triple = double_click_time_ != 0 && now - double_click_time_ <= win32::GetDoubleClickTime() &&
                    std::fabs(event.position.x - double_click_position_.x) <= kTripleClickSlop &&
                    std::fabs(event.position.y - double_click_position_.y) <= kTripleClickSlop;
      // Used up by any left press, so a fourth quick click does not count as another triple. Zero
      // means that no double click is waiting for its third.
      double_click_time_ = 0;
      PressWithFocus(target, event);
      // The third click arrives as an ordinary press first and then as a double click with a count
      // of 3. The local position is set again because the press may have walked up the parents.
      if (triple) {
        event.click_count = 3;
        event.local_position = target->ToLocal(event.position);
        target->OnPointerDoubleClick(event);
      }
      break;
    }
    case win32::WM_LBUTTONDBLCLK:
    case win32::WM_MBUTTONDBLCLK: {
      bool primary = msg == win32::WM_LBUTTONDBLCLK;
      event.button = primary ? 1 : 3;
      event.click_count = 2;
      // A handler that opens a menu changes this counter. Comparing it afterwards shows whether
      // the pointer now belongs to the menu, in which case no capture may be taken.
      std::uint64_t menus = menu_session_counter_;
      if (primary) {
        double_click_time_ = static_cast<std::uint32_t>(win32::GetMessageTime());
        double_click_position_ = event.position;
      }
      // A double click is offered to the target alone, not to its parents, and captures only when
      // the target takes it.
      bool taken = target->OnPointerDoubleClick(event);
      if (primary && menus != menu_session_counter_) {
        captured_ = nullptr;
        capture_button_ = 0;
      } else if (taken) {
        TakeNativeCapture();
        SetCapture(target, event.button);
      }
      break;
    }
    case win32::WM_RBUTTONDOWN:
    case win32::WM_MBUTTONDOWN: {
      event.button = msg == win32::WM_RBUTTONDOWN ? 2 : 3;
      std::uint64_t menus = menu_session_counter_;
      Element* handler = OfferUpTheChain(target, event, &Element::OnPointerDown);
      if (menus != menu_session_counter_) {
        captured_ = nullptr;
        capture_button_ = 0;
      } else if (menu_forwarding_depth_ == 0) {
        TakeNativeCapture();
        // When nobody handled the press, the target still captures, so that the moves and the
        // release go to the element that was pressed.
        SetCapture(handler ? handler : target, event.button);
      }
      break;
    }
    case win32::WM_LBUTTONUP:
    case win32::WM_RBUTTONUP:
    case win32::WM_MBUTTONUP: {
      event.button = msg == win32::WM_LBUTTONUP ? 1 : (msg == win32::WM_RBUTTONUP ? 2 : 3);
      OfferUpTheChain(target, event, &Element::OnPointerUp);
      if (captured_) {
        captured_ = nullptr;
        capture_button_ = 0;
        DropNativeCapture();
      }
      if (msg == win32::WM_RBUTTONUP && root_) {
        // The release handler may have rebuilt the tree, so the root is read again and searched
        // afresh instead of using the old target. The request then climbs until an element answers
        // true.
        std::shared_ptr<Element> now_root = root_;
        for (Element* e = PointerTargetAt(now_root.get(), event.position); e; e = e->Parent())
          if (e->OnContextMenu(event.position)) break;
      }
      break;
    }
    case win32::WM_MOUSEWHEEL:
    case win32::WM_MOUSEHWHEEL:
      OfferUpTheChain(target, event, &Element::OnPointerWheel);
      break;
    default:
      break;
  }
}

// Delivers a left press, then settles capture and focus in that order. The menu counter and the
// focus are noted beforehand, because the handlers can change both.
void Window::PressWithFocus(Element* target, PointerEvent& event) {
  std::uint64_t menus = menu_session_counter_;
  Element* focus_before = focused_;
  Element* handler = OfferUpTheChain(target, event, &Element::OnPointerDown);
  if (menus != menu_session_counter_) {
    // The press opened a menu: the menu has the pointer now.
    captured_ = nullptr;
    capture_button_ = 0;
    return;
  }
  if (!handler) handler = target;
  if (menu_forwarding_depth_ == 0) {
    TakeNativeCapture();
    SetCapture(handler, event.button);
  }
  // An element that moved the focus itself during the press keeps its choice.
  if (focused_ != focus_before) return;
  // The search starts at the element that took the press, not the one under the pointer. If
  // nothing on the way up is focusable, the focus stays where it was.
  for (Element* e = handler; e; e = e->Parent()) {
    if (e->IsFocusable()) {
      SetFocusedElement(e);
      return;
    }
  }
}

// Works on a copy because the walk writes local positions into the event. Zoom uses the wheel
// handler and respects a capture, as wheel messages do.
void Window::DeliverZoom(const PointerEvent& zoom) {
  PointerEvent event = zoom;
  std::shared_ptr<Element> root = root_;
  Element* target = captured_ ? captured_ : PointerTargetAt(root.get(), event.position);
  if (target) OfferUpTheChain(target, event, &Element::OnPointerWheel);
}

void Window::HandleGesture(std::intptr_t lparam) {
  win32::GESTUREINFO info{};
  info.cbSize = sizeof info;
  auto handle = reinterpret_cast<win32::HGESTUREINFO>(lparam);
  if (!win32::GetGestureInfo(handle, &info)) return;
  if (info.dwID == win32::GID_ZOOM) {
    // Gesture locations are in screen coordinates.
    win32::POINT p{info.ptsLocation.x, info.ptsLocation.y};
    if (hwnd_) win32::ScreenToClient(hwnd_, &p);
    Point at{static_cast<float>(p.x) / dpi_scale_, static_cast<float>(p.y) / dpi_scale_};
    // For a zoom the argument is the distance between the fingers. The first message only stores
    // it, as there is nothing yet to compare with.
    if (info.dwFlags & win32::GF_BEGIN) {
      gesture_zoom_distance_ = info.ullArguments;
    } else if (gesture_zoom_distance_ != 0 && info.ullArguments != 0) {
      // The ratio is taken against the previous message, not the start of the pinch: distances of
      // 200, 220 and 231 give 1.1 and then 1.05, which elements have to multiply together.
      float ratio = static_cast<float>(static_cast<double>(info.ullArguments) /
                                       static_cast<double>(gesture_zoom_distance_));
      gesture_zoom_distance_ = info.ullArguments;
      if (ratio > 0 && std::fabs(ratio - 1.0f) > 1e-6f) {
        NoteInput();
        PointerEvent event;
        event.position = at;
        // Ctrl is added so that elements see the pinch as the usual Ctrl and wheel zoom.
        event.modifiers = CurrentModifiers() | kModCtrl;
        // A ratio of 1.1 gives 0.8 notch and 10 fine DIPs; spreading is positive and closing is
        // negative.
        event.wheel_notches = (ratio - 1.0f) * kPinchNotches;
        event.precise = 1;
        event.precise_delta = (ratio - 1.0f) * kPinchFine;
        event.zoom = 1;
        event.zoom_scale = ratio;
        event.zoom_centre = at;
        DeliverZoom(event);
      }
    }
    // Zero marks that no pinch is running, so a stray later message cannot be measured against
    // this one.
    if (info.dwFlags & win32::GF_END) gesture_zoom_distance_ = 0;
  }
  win32::CloseGestureInfoHandle(handle);
}

void Window::HandleMouseLeave() {
  HideTooltip();
  UpdatePointerLight({0, 0}, false);
  if (Element* was = hovered_) {
    // Cleared before the handler runs, so code called from it no longer finds a hovered element.
    hovered_ = nullptr;
    PointerEvent event;
    was->OnPointerLeave(event);
    was->SetHovered(false);
  }
}

// Runs when the native capture goes to another window or to none. A drag is cancelled, and the
// capturing element gets a cancel in place of the release it will not see.
void Window::HandleCaptureLost(std::intptr_t lparam) {
  auto to = reinterpret_cast<win32::HWND>(lparam);
  if (to == hwnd_) return;
  DismissTooltips();
  // An owned popup keeps going when the capture passes to a window that it owns itself, such as a
  // nested popup. Any other loss cancels its root.
  if (owned_popup_ && root_ && (!to || win32::GetWindow(to, win32::GW_OWNER) != hwnd_))
    root_->OnPointerCancel(PointerEvent{});
  if (drag_.Active) {
    SetTestProbe("test_drag_capture_lost", 1);
    drag_.Cancel();
  }
  if (Element* was = captured_) {
    // Cleared before the cancel, so a handler that asks for the capture to be cancelled again
    // finds nothing to do.
    captured_ = nullptr;
    capture_button_ = 0;
    was->OnPointerCancel(PointerEvent{});
  }
}

void Window::UpdateCursor() {
  if (!hwnd_) return;
  win32::POINT p{};
  win32::GetCursorPos(&p);
  win32::ScreenToClient(hwnd_, &p);
  Point position{static_cast<float>(p.x) / dpi_scale_, static_cast<float>(p.y) / dpi_scale_};
  std::shared_ptr<Element> root = root_;
  Element* start = captured_ ? captured_ : PointerTargetAt(root.get(), position);
  std::uint32_t modifiers = CurrentModifiers();
  // The nearest element with a usable answer wins. A null cursor passes the question to the
  // parent, the hidden kind ends the search with no cursor at all, and the arrow is used when
  // nobody answers.
  for (Element* e = start; e; e = e->Parent()) {
    std::uint32_t kind = e->QueryCursor(position, modifiers);
    if (kind == static_cast<std::uint32_t>(CursorKind::Hidden)) {
      win32::SetCursor(nullptr);
      return;
    }
    if (win32::HCURSOR cursor = CursorForKind(kind, dpi_scale_)) {
      win32::SetCursor(cursor);
      return;
    }
  }
  win32::SetCursor(win32::LoadCursorW(nullptr, win32::IDC_ARROW));
}

win32::HCURSOR Window::CursorForKind(std::uint32_t kind, float scale) {
  switch (static_cast<CursorKind>(kind)) {
    // Null here means no preference, which lets UpdateCursor ask the parent.
    case CursorKind::Default: return nullptr;
    case CursorKind::Arrow: return win32::LoadCursorW(nullptr, win32::IDC_ARROW);
    case CursorKind::Hand: return win32::LoadCursorW(nullptr, win32::IDC_HAND);
    case CursorKind::Text: return win32::LoadCursorW(nullptr, win32::IDC_IBEAM);
    case CursorKind::ResizeHorizontal: return win32::LoadCursorW(nullptr, win32::IDC_SIZEWE);
    case CursorKind::ResizeVertical: return win32::LoadCursorW(nullptr, win32::IDC_SIZENS);
    case CursorKind::ResizeDiagonalDown: return win32::LoadCursorW(nullptr, win32::IDC_SIZENWSE);
    case CursorKind::ResizeDiagonalUp: return win32::LoadCursorW(nullptr, win32::IDC_SIZENESW);
    // The controls that ask for kind 25 mean a crosshair.
    case CursorKind::Crosshair: return win32::LoadCursorW(nullptr, win32::IDC_CROSS);
    default: break;
  }
  // Kinds without a glyph answer null every time, so the parent decides.
  if (kind > static_cast<std::uint32_t>(CursorKind::Hidden)) return nullptr;
  // A scale that is not finite counts as 1, that is, 4 quarters.
  float quarters_f = std::isfinite(scale) ? scale * 4.0f : 4.0f;
  // The upper limit is applied before rounding so the result fits, and the lower one keeps at
  // least one quarter. A scale of 1.3 is 5.2 quarters, rounds to 5 and is drawn at 1.25.
  auto quarters = static_cast<std::int32_t>(std::max(1L, std::lroundf(std::min(quarters_f, 64.0f))));
  auto& cache = CursorCache();
  CursorKey key{kind, quarters};
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  win32::HCURSOR cursor =
      CursorFromImage(RenderCursorImage(static_cast<CursorKind>(kind), static_cast<float>(quarters) * 0.25f));
  // A failed image is stored as null too, so it is not drawn again on each mouse move.
  cache.emplace(key, cursor);
  return cursor;
}

// Lets a key change take effect while the mouse stands still. The capturing element gets the
// current position with the new modifiers; a drag is judged again at its last point.
void Window::OnModifierKeysChanged(std::uint32_t modifiers) {
  if (!hwnd_) return;
  win32::POINT p{};
  win32::GetCursorPos(&p);
  win32::ScreenToClient(hwnd_, &p);
  Point position{static_cast<float>(p.x) / dpi_scale_, static_cast<float>(p.y) / dpi_scale_};
  bool changed = false;
  if (captured_) changed = captured_->OnCapturedPointerTick(position, modifiers);
  if (drag_.Active) {
    drag_.Over(root_.get(), drag_.LastPoint, modifiers);
    changed = true;
  }
  if (changed) RequestRedraw(nullptr);
}

bool Window::CancelPointerCapture() {
  // Has to come first, because the captured pointer is used below and may refer to an element that
  // has left the tree.
  DropStaleElementReferences();
  if (!captured_) return false;
  Element* was = captured_;
  captured_ = nullptr;
  capture_button_ = 0;
  // The field is already empty here, so the capture message sent by this call does not cancel the
  // element a second time.
  if (hwnd_) win32::ReleaseCapture();
  bool answer = was->OnPointerCancel(PointerEvent{});
  RequestRedraw(nullptr);
  return answer;
}

// Leaves the capture alone; CancelPointerCapture is the one that gives it up.
bool Window::CancelPointerOn(Element* element) {
  if (!element) return false;
  bool answer = element->OnPointerCancel(PointerEvent{});
  RequestRedraw(nullptr);
  return answer;
}

// The zero point stands for no start given, and the other overload then uses the cursor position.
void Window::BeginDrag(DragPayload payload, ChipPainter chip) { BeginDrag(std::move(payload), {0, 0}, std::move(chip)); }

void Window::BeginDrag(DragPayload payload, Point start, ChipPainter chip) {
  // Nothing to carry: the payload and the chip painter just go.
  if (payload.IsEmpty()) return;
  // Only one drag runs at a time. The old one is ended properly, including the notice to the file
  // hover handler, before its state is overwritten.
  CancelDrag();
  HideTooltip();
  payload.in_window = true;
  if (start.x == 0 && start.y == 0 && hwnd_) {
    win32::POINT cursor{};
    if (win32::GetCursorPos(&cursor)) start = ScreenToClient({static_cast<float>(cursor.x), static_cast<float>(cursor.y)});
  }
  drag_.Begin(std::move(payload), std::move(chip), start);
  SetTestProbe("test_drag_started", 1);
  SetTestProbe("test_drag_active", 1);
  // The capture keeps moves and the release coming when the pointer is outside the window.
  TakeNativeCapture();
  RequestRedraw(nullptr);
}

void Window::CancelDrag() {
  if (!drag_.Active) return;
  // Read before the cancel, which may empty the payload.
  const bool had_files = !drag_.Payload.files.empty();
  drag_.Cancel();
  if (had_files && file_drag_hover_handler_) file_drag_hover_handler_({}, {0, 0});
  SetTestProbe("test_drag_active", 0);
  if (captured_) {
    // An element that started the drag from its own press loses its capture without a cancel call.
    captured_ = nullptr;
    capture_button_ = 0;
    DropNativeCapture();
  }
  RequestRedraw(nullptr);
}

// Outside means beyond the client area or over another window that covers it. The size is kept in
// pixels, so it is converted first: 1500 pixels at 1.5 end at DIP 1000, which already counts as
// outside.
bool Window::IsOutsideWindow(Point position, win32::POINT client_pixel) const {
  if (position.x < 0 || position.y < 0 || position.x >= static_cast<float>(client_width_) / dpi_scale_ ||
      position.y >= static_cast<float>(client_height_) / dpi_scale_)
    return true;
  if (!hwnd_) return false;
  win32::POINT screen = client_pixel;
  win32::ClientToScreen(hwnd_, &screen);
  win32::HWND under = win32::WindowFromPoint(screen);
  // The window found may be a child, so its top-level ancestor is compared.
  return !under || win32::GetAncestor(under, win32::GA_ROOT) != hwnd_;
}

void Window::PromoteDragToFileDrag() {
  SetTestProbe("test_drag_promoted", 1);
  // The paths and the flag are copied because the drag that holds them is cancelled next. It must
  // be over, with its capture released, before the file drag starts.
  const std::vector<std::wstring> paths = drag_.Payload.files;
  const bool internal = drag_.Payload.in_window;
  drag_.Cancel();
  SetTestProbe("test_drag_active", 0);
  captured_ = nullptr;
  capture_button_ = 0;
  DropNativeCapture();
  RequestRedraw(nullptr);
  // While the file drag runs, the files coming back over this window are
  // its own drag: elements may take them, the file handlers are not used.
  own_drag_ = internal;
  BeginFileDrag(paths);
  own_drag_ = false;
}

// The hover handler decides alone when there is one. Without it the answer is 1 only if a drop
// handler exists and there are paths to give it.
std::uint32_t Window::FileDropEffect(const std::vector<std::wstring>& paths, Point position) {
  if (file_drag_hover_handler_) return file_drag_hover_handler_(paths, position);
  return file_drop_handler_ && !paths.empty() ? 1u : 0u;
}

}  // namespace vx::ui
