// Window classes and windows: creation, destruction, window longs, relations,
// show state, geometry, text and properties, and the default window procedure.
//
// Sections:
//   Lookup, client area and z-order
//   Sizing, hit testing, frames and DPI
//   Classes
//   Creation and destruction
//   Procedures
//   Window longs
//   Relations
//   State
//   Geometry
//   Text
//   Properties
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

// ---- Lookup, client area and z-order ----

namespace {

HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

std::wstring NameOf(LPCWSTR name) { return name ? std::wstring(name) : std::wstring(); }

// A name is either an atom, compared by number, or a string, compared through SameName. The result
// is a shared pointer, which lets a window keep its class record by itself. Callers hold the
// system lock, since the class list is walked here.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  System& s = Sys();
  for (auto& c : s.classes) {
    if (IS_INTRESOURCE(name) ? c->atom == reinterpret_cast<std::uintptr_t>(name) : SameName(c->name, name))
      return c;
  }
  return nullptr;
}

// Copies text into a caller's buffer of count units, always terminated; the
// number of units copied without the terminator.
int CopyBounded(const std::wstring& text, LPWSTR buffer, int count) {
  // With no buffer or no room even for the terminator, nothing is written.
  if (!buffer || count <= 0) return 0;
  // One unit is held back for the terminator: text of 5 units into a buffer of 4 copies 3 and puts
  // the zero at index 3.
  int n = std::min<int>(static_cast<int>(text.size()), count - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

// Checks that the handle is live and sets the last error if it is not; it does not check which
// thread the window belongs to, which DestroyWindow and ShowWindowAsync test themselves. The
// pointer is good only while the caller holds the system lock, because DestroyTree removes the
// window under that lock.
Window* OwnWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return w;
}

bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD); }

RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Without a backend the change is simply not reported. Several callers hold the system lock here,
// so this runs inside their critical section.
void Notify(HWND hwnd, WindowChange change) {
  System& s = Sys();
  if (s.backend) s.backend->WindowChanged(hwnd, change);
}

// Recomputes the client rectangle by asking the window (WM_NCCALCSIZE).
void RecomputeClient(HWND hwnd) {
  NCCALCSIZE_PARAMS params{};
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return;
    // The first rectangle goes in as the window rectangle and comes back from the procedure as the
    // client rectangle, so it must be filled before the send. The lock is let go before sending,
    // as a handler may destroy the window; hence the second lookup afterwards.
    params.rgrc[0] = w->rect;
    params.rgrc[1] = w->rect;
    params.rgrc[2] = w->client;
  }
  SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
  bool top_changed = false;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return;
    RECT c = params.rgrc[0];
    // A procedure may hand back an inverted rectangle; it is collapsed to zero width or height so
    // that later size sums never go negative.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    // The caption test works on the rectangle the procedure returned, not on the stored client,
    // which a framing display replaces with the whole window. For a window at (100,100), a client
    // starting at (108,100) gives 0 <= 8 and counts as drawing its own caption; one starting at
    // (108,131) gives 31 <= 8 and does not.
    const bool top_level = !(w->style & WS_CHILD);
    // A window whose caption starts its client area no lower than its side
    // border does (a maximized one keeps the border the monitor's edge hides)
    // draws its own caption.
    const bool at_top = top_level && !w->minimized && c.top - w->rect.top <= c.left - w->rect.left;
    // A display that frames windows itself leaves them no non-client area.
    w->client = top_level && !w->minimized && FramesWindows() ? w->rect : c;
    // Compared before the old value is overwritten, so the display hears of a style change only
    // when the answer flips and not on each resize.
    top_changed = at_top != w->client_at_top;
    w->client_at_top = at_top;
  }
  // A display asks for its decorations by this.
  if (top_changed) Notify(hwnd, WindowChange::Style);
}

// Has to run while the window is still in the window table, because the parent that holds the
// sibling list is read from it. A handle that no longer resolves is looked for among the top-level
// windows, where erasing an absent value does nothing.
void RemoveFromZOrder(HWND hwnd) {
  System& s = Sys();
  Window* w = Find(hwnd);
  if (w && w->parent) {
    if (Window* p = Find(w->parent)) std::erase(p->children, hwnd);
  } else {
    std::erase(s.top_level, hwnd);
  }
}

// Puts a window into its sibling list: at the front of its band (topmost
// windows before the others) or after a given sibling. Owned windows stay
// above their owner.
void InsertZOrder(HWND hwnd, HWND after) {
  // The front of a list is the top of the stack, as GetTopWindow reads it. The window must already
  // be in the window table, and so must its parent if it has one.
  System& s = Sys();
  Window* w = Find(hwnd);
  assert(w && "only live windows take a place in the z-order");
  if (w->parent) {
    Window* p = Find(w->parent);
    assert(p && "a child window's parent outlives it");
    std::vector<HWND>& list = p->children;
    // Taken out first, so that a window being moved within its list does not end up in it twice.
    std::erase(list, hwnd);
    if (after == HWND_BOTTOM) list.push_back(hwnd);
    else if (after && after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
      // A sibling that is not in this list puts the child at the front instead.
      auto it = std::find(list.begin(), list.end(), after);
      list.insert(it == list.end() ? list.begin() : it + 1, hwnd);
    } else {
      list.insert(list.begin(), hwnd);
    }
    return;
  }
  std::vector<HWND>& list = s.top_level;
  std::erase(list, hwnd);
  // The band is read from the extended style, so SetWindowPos has to change the topmost bit before
  // it calls this.
  bool topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
  // For a topmost window the band starts at the very front; for others it starts at the first
  // window that is not topmost. With A and B topmost and C normal, a normal window placed at
  // HWND_TOP lands at index 2, just above C.
  auto band_start = list.begin();
  if (!topmost)
    band_start = std::find_if(list.begin(), list.end(), [](HWND h) {
      Window* x = Find(h);
      return !x || !(x->ex_style & WS_EX_TOPMOST);
    });
  if (after == HWND_BOTTOM) {
    list.push_back(hwnd);
  } else if (after && after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto it = std::find(list.begin(), list.end(), after);
    list.insert(it == list.end() ? band_start : it + 1, hwnd);
  } else {
    list.insert(band_start, hwnd);
  }
  // Owned windows of the same band go back above their owner.
  std::vector<HWND> owned;
  // Collected before anything moves, since the loop below erases from and inserts into the list
  // being walked here.
  for (HWND h : list)
    if (Window* x = Find(h); x && x->owner == hwnd) owned.push_back(h);
  for (HWND h : owned) {
    std::erase(list, h);
    // Looked up after the erase, which invalidates iterators and may shift the owner. Putting each
    // window directly before the owner keeps their mutual order: O1 then O2 gives O1, O2, owner.
    auto pos = std::find(list.begin(), list.end(), hwnd);
    Window* x = Find(h);
    // A topmost window whose owner is not topmost goes to the front of the whole list; placing it
    // beside its owner would pull it out of the topmost band.
    if ((x->ex_style & WS_EX_TOPMOST) && !topmost) {
      list.insert(list.begin(), h);
    } else {
      list.insert(pos, h);
    }
  }
}

// ---- Sizing, hit testing, frames and DPI ----

WPARAM SizeKind(const Window& w) {
  // Minimized is tested first because both flags may be set at once: a maximized window keeps its
  // maximized flag while it is minimized.
  return w.minimized ? SIZE_MINIMIZED : w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// A spot far off the screen, 160 by 28 in size. Windows placed here must already have their
// minimized flag set, or SetWindowPos would store this as the rectangle to restore to.
RECT MinimizedRect() { return RECT{-32000, -32000, -32000 + 160, -32000 + 28}; }

// The rectangle of a maximized window: the work area of its monitor, with the
// sizing frame reaching past the edges as the frame metrics say (the work
// area itself where the display frames windows).
RECT MaximizedRect(const Window& w) {
  // The monitor is picked by the normal rectangle, not the current one, since a minimized window's
  // current rectangle lies far off screen and says nothing about where it belongs.
  std::size_t index = MonitorIndexForRect(w.normal_rect);
  System& s = Sys();
  RECT work = s.monitors.empty() ? RECT{0, 0, 1920, 1080} : s.monitors[index].work;
  if (FramesWindows()) return work;
  // WS_CAPTION is made of the border and dialog frame bits, so clearing it leaves the sizing frame
  // alone: equal insets on all sides, or none without WS_THICKFRAME. With insets of 8, a work area
  // of (0,0,1920,1040) gives (-8,-8,1928,1048).
  RECT insets = FrameInsets(w.style & ~WS_CAPTION, w.ex_style, false, w.dpi);
  return RECT{work.left - insets.left, work.top - insets.top, work.right + insets.right,
              work.bottom + insets.bottom};
}

// Takes a screen point and decides from the coarse to the fine: outside, client area, sizing
// border, caption and its buttons, and HTBORDER for what is left. The client test comes before the
// border tests, so a window that extends its client area over its frame gets HTCLIENT there and
// must do its own hit testing. Right and bottom edges are exclusive.
LRESULT DefaultHitTest(HWND hwnd, POINT pt) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w) return HTNOWHERE;
  RECT r = ScreenRect(*w);
  RECT c = ScreenClient(*w);
  if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return HTNOWHERE;
  if (pt.x >= c.left && pt.x < c.right && pt.y >= c.top && pt.y < c.bottom) return HTCLIENT;
  if ((w->style & WS_THICKFRAME) && !w->maximized && !w->minimized) {
    int frame = GetSystemMetricsForDpi(SM_CXFRAME, w->dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, w->dpi);
    // Corners reach further along the edge than the border is thick, which makes them easier to
    // grab. With a frame of 8 and a caption of 23 a corner spans 31 pixels: on the top edge, a
    // point 20 pixels from the left is HTTOPLEFT and one 40 pixels away is HTTOP.
    int corner = frame + GetSystemMetricsForDpi(SM_CYCAPTION, w->dpi);
    bool left = pt.x < r.left + frame, right = pt.x >= r.right - frame;
    bool top = pt.y < r.top + frame, bottom = pt.y >= r.bottom - frame;
    bool near_left = pt.x < r.left + corner, near_right = pt.x >= r.right - corner;
    bool near_top = pt.y < r.top + corner, near_bottom = pt.y >= r.bottom - corner;
    if (top) return near_left ? HTTOPLEFT : near_right ? HTTOPRIGHT : HTTOP;
    if (bottom) return near_left ? HTBOTTOMLEFT : near_right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return near_top ? HTTOPLEFT : near_bottom ? HTBOTTOMLEFT : HTLEFT;
    if (right) return near_top ? HTTOPRIGHT : near_bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < c.top) {
    int button = GetSystemMetricsForDpi(SM_CXSIZE, w->dpi);
    // The client area starts below the menu, so the menu's height is taken off to find where the
    // caption ends. Points between the two fall through to HTBORDER.
    int caption_bottom = c.top - (w->menu ? GetSystemMetricsForDpi(SM_CYMENU, w->dpi) : 0);
    if (pt.y < caption_bottom) {
      if (w->style & WS_SYSMENU) {
        // Buttons are laid out from the right, and x moves left only past buttons that exist. With
        // a client right edge of 800 and buttons 36 wide, close covers 764 to 799, maximize 728 to
        // 763 and minimize 692 to 727; without a maximize box, minimize takes 728 to 763.
        int x = c.right;
        if (pt.x >= x - button && pt.x < x) return HTCLOSE;
        x -= button;
        if (w->style & WS_MAXIMIZEBOX) {
          if (pt.x >= x - button && pt.x < x) return HTMAXBUTTON;
          x -= button;
        }
        if (w->style & WS_MINIMIZEBOX) {
          if (pt.x >= x - button && pt.x < x) return HTMINBUTTON;
        }
        if (pt.x >= c.left && pt.x < c.left + GetSystemMetricsForDpi(SM_CXSMICON, w->dpi) + 8) return HTSYSMENU;
      }
      return HTCAPTION;
    }
  }
  return HTBORDER;
}

// Carries the caption button pressed in WM_NCLBUTTONDOWN over to WM_NCLBUTTONUP, so that a command
// runs only when press and release hit the same part. HTNOWHERE means that no button is held.
thread_local LRESULT t_pressed_nc_button = HTNOWHERE;

// Relies on the eight sizing codes being consecutive numbers from HTLEFT (10) to HTBOTTOMRIGHT
// (17).
bool IsSizingHit(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

// The window rectangle after the pointer moved by (dx, dy) from where a
// press on `hit` began; sizes stay at least 1 pixel.
RECT MovedOrSized(const RECT& start, LRESULT hit, int dx, int dy) {
  // The result is worked out from the starting rectangle and the total movement, not from the last
  // step, so a pointer that overshoots and comes back yields the same rectangle again.
  RECT r = start;
  if (hit == HTCAPTION) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
  }
  const bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  const bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  const bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  const bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
  // The opposite edge stays put and limits the dragged one. Starting at left 100 and right 300,
  // dragging the left edge by 250 asks for 350 but gets 299, a width of 1.
  if (left) r.left = std::min(start.left + dx, start.right - 1);
  if (right) r.right = std::max(start.right + dx, start.left + 1);
  if (top) r.top = std::min(start.top + dy, start.bottom - 1);
  if (bottom) r.bottom = std::max(start.bottom + dy, start.top + 1);
  return r;
}

// The move and size loop of a display without a window manager: the window
// follows the pointer while the primary button is held; Esc puts it back.
void FollowPointer(HWND hwnd, LRESULT hit) {
  // The high bit, which makes the value negative, means the button is down. If it is already up,
  // there is no drag to follow and no size-move messages are sent.
  if (GetAsyncKeyState(VK_LBUTTON) >= 0) return;
  RECT start{};
  POINT origin{};
  if (!GetWindowRect(hwnd, &start) || !GetCursorPos(&origin)) return;
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  // Losing the capture or the window ends the loop. Both can happen inside a dispatched message,
  // so they are tested again before each wait.
  while (GetCapture() == hwnd && IsWindow(hwnd)) {
    MSG msg{};
    // No window filter is given, so the thread's other windows keep getting their messages through
    // the dispatch below while the drag lasts.
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // This inner loop has swallowed the quit message. It is posted again with the same exit code
      // so that the outer message loop also ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      // The current pointer position is used instead of the one in the message, so a backlog of
      // moves does not make the window lag behind.
      POINT now{};
      GetCursorPos(&now);
      const RECT r = MovedOrSized(start, hit, now.x - origin.x, now.y - origin.y);
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (hit == HTCAPTION ? SWP_NOSIZE : 0u));
      // Also ends the drag when the button went up without its release message having reached this
      // loop.
      if (GetAsyncKeyState(VK_LBUTTON) >= 0) break;
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) break;
    if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_ESCAPE)) {
      SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The capture is released only if this window still has it; another one may have taken it during
  // the loop.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Maximized windows and children are not moved or sized by the pointer. Otherwise the backend is
// asked first: it may run the operation itself, and only when it answers FollowPointer does the
// loop above take over.
void MoveOrSize(HWND hwnd, LRESULT hit, POINT screen) {
  if (IsZoomed(hwnd) || (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return;
  System& s = Sys();
  if (!s.backend) return;
  if (s.backend->BeginMoveSize(hwnd, hit, screen) == MoveSize::FollowPointer) FollowPointer(hwnd, hit);
}

// Zero means the part is not a caption button, which WM_NCLBUTTONDOWN uses as its test. The
// maximized flag matters for HTMAXBUTTON alone, turning maximize into restore.
WPARAM CommandForPart(LRESULT part, bool maximized) {
  switch (part) {
    case HTCLOSE:
      return SC_CLOSE;
    case HTMINBUTTON:
      return SC_MINIMIZE;
    case HTMAXBUTTON:
      return maximized ? SC_RESTORE : SC_MAXIMIZE;
    default:
      return 0;
  }
}

HCURSOR CursorForHit(LRESULT hit) {
  LPCWSTR id = IDC_ARROW;
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      id = IDC_SIZEWE;
      break;
    case HTTOP:
    case HTBOTTOM:
      id = IDC_SIZENS;
      break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      id = IDC_SIZENWSE;
      break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      id = IDC_SIZENESW;
      break;
    default:
      break;
  }
  return LoadCursorW(nullptr, id);
}

// Sends WM_DPICHANGED when a top-level window now lies on a monitor of
// another DPI, suggesting its rectangle scaled about its top-left corner.
thread_local bool t_in_dpi_change = false;

void DestroyTree(HWND hwnd);

}  // namespace

void detail::CheckDpi(HWND hwnd) {
  // A handler of WM_DPICHANGED normally applies the suggested rectangle with SetWindowPos, which
  // calls this function again. The flag keeps that inner call from sending a second change in the
  // middle of the first.
  if (t_in_dpi_change) return;
  RECT suggested;
  UINT dpi;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    // Children take no part, a minimized window's off-screen place tells nothing of its monitor,
    // and a window of another thread is left alone.
    if (!w || !IsTopLevel(*w) || w->minimized || w->thread != CurrentThread()) return;
    dpi = DpiAtRect(w->rect);
    if (dpi == w->dpi) return;
    UINT old = w->dpi;
    // Stored before the message goes out, so that frame sizes computed inside the handler already
    // use the new DPI.
    w->dpi = dpi;
    // Adding half the divisor rounds to the nearest pixel, and the 64-bit product cannot overflow
    // on large sizes. From 96 to 144 DPI a width of 801 becomes (801 * 144 + 48) / 96 = 1202.
    LONG width = static_cast<LONG>((static_cast<std::int64_t>(w->rect.right - w->rect.left) * dpi + old / 2) / old);
    LONG height =
        static_cast<LONG>((static_cast<std::int64_t>(w->rect.bottom - w->rect.top) * dpi + old / 2) / old);
    suggested = RECT{w->rect.left, w->rect.top, w->rect.left + width, w->rect.top + height};
  }
  t_in_dpi_change = true;
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(static_cast<int>(dpi), static_cast<int>(dpi)),
               reinterpret_cast<LPARAM>(&suggested));
  t_in_dpi_change = false;
}

namespace detail {

// A true answer changes top-level geometry throughout: the client rectangle equals the window
// rectangle unless minimized, AdjustWindowRectExForDpi adds nothing, and sizes are held to the
// monitor's. Without a backend the answer is false.
bool FramesWindows() {
  System& s = Sys();
  return s.backend && s.backend->FramesWindows();
}

RECT KeptOnMonitor(const RECT& r) {
  System& s = Sys();
  if (s.monitors.empty()) return r;
  const RECT m = s.monitors[MonitorIndexForRect(r)].rect;
  const LONG width = std::min(r.right - r.left, m.right - m.left);
  const LONG height = std::min(r.bottom - r.top, m.bottom - m.top);
  // A window that fits is returned as it is, even if part of it lies beyond the monitor's edge;
  // only an oversized one is changed.
  if (width == r.right - r.left && height == r.bottom - r.top) return r;
  // Cut to the monitor's size, the window also moves onto it whole.
  const LONG left = std::clamp(r.left, m.left, m.right - width);
  // The upper bound is never below the lower one, because the size was cut to the monitor's first.
  // On a monitor of (0,0,1920,1080), the rectangle (100,50,2100,850) becomes (0,50,1920,850).
  const LONG top = std::clamp(r.top, m.top, m.bottom - height);
  return RECT{left, top, left + width, top + height};
}

// Records the state only: no message is sent and no rectangle changes. A minimized window is
// skipped, so its maximized flag still says what a restore should return to.
void SetMaximizedByDisplay(HWND hwnd, bool maximized) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w || w->minimized || (w->style & WS_CHILD)) return;
  w->maximized = maximized;
}

RECT FrameInsets(DWORD style, DWORD ex_style, bool menu, UINT dpi) {
  (void)ex_style;
  int frame = 0;
  int padded = GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
  // The widest frame wins. A caption includes the dialog frame bit, so a captioned window without
  // a sizing border takes the fixed frame and never reaches the plain border.
  if (style & WS_THICKFRAME) frame = GetSystemMetricsForDpi(SM_CXFRAME, dpi) + padded;
  else if (style & WS_DLGFRAME) frame = GetSystemMetricsForDpi(SM_CXFIXEDFRAME, dpi) + padded;
  else if (style & WS_BORDER) frame = GetSystemMetricsForDpi(SM_CXBORDER, dpi);
  RECT r{frame, frame, frame, frame};
  // WS_CAPTION is two bits, so both must be present; a plain border alone must not add a caption.
  // With a frame of 8 and a caption of 23 the top inset is 31 and the others stay 8.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetricsForDpi(SM_CYCAPTION, dpi);
  if (menu) r.top += GetSystemMetricsForDpi(SM_CYMENU, dpi);
  return r;
}

void PlaceWindow(HWND hwnd, const RECT& rect, UINT flags) {
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace detail

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // A class needs a real, non-empty string as its name; an atom in place of the name is refused
  // here, though lookups accept one.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpszClassName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  System& s = Sys();
  Lock lock(s.mu);
  // Lookup and insertion happen under one lock, so two threads cannot both register a name. The
  // instance plays no part: a name is taken for the whole process.
  if (FindClass(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->icon_small = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->atom = s.next_atom++;
  s.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  System& s = Sys();
  Lock lock(s.mu);
  auto c = FindClass(class_name);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class stays registered while a window of it exists, including one in the middle of its
  // destruction, as that leaves the table last.
  for (auto& [h, w] : s.windows)
    if (w->cls == c) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  std::erase(s.classes, c);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR class_name, WNDCLASSEXW* out) {
  Lock lock(Sys().mu);
  auto c = FindClass(class_name);
  if (!c || !out) return FALSE;
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->hInstance = c->instance;
  out->hIcon = c->icon;
  out->hIconSm = c->icon_small;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  // This points into the class record instead of copying the name, so the caller must not use it
  // after the class is unregistered.
  out->lpszClassName = c->name.c_str();
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int count) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w) return 0;
  return CopyBounded(w->cls->name, buffer, count);
}

// The name is not looked up: any argument, null included, yields the same handle.
HINSTANCE GetModuleHandleW(LPCWSTR) { return kModule; }

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent_or_owner, HMENU menu, HINSTANCE instance, void* param) {
  CurrentBackend();
  System& s = Sys();
  HWND hwnd;
  CREATESTRUCTW cs{};
  {
    Lock lock(s.mu);
    auto cls = FindClass(class_name);
    if (!cls) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    HWND parent = nullptr, owner = nullptr;
    // The same argument means two things. A child needs a live parent; for other windows it names
    // an optional owner, which is raised to its root so that owners are top-level windows.
    if (style & WS_CHILD) {
      if (!Find(parent_or_owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      parent = parent_or_owner;
    } else if (parent_or_owner) {
      owner = RootOf(parent_or_owner);
      if (!owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    // A countdown that makes one creation fail: at 2 the next two calls pass and the third fails,
    // which leaves it at -1, where it is off. Calls rejected earlier for their class or parent do
    // not count.
    if (s.creation_fault >= 0 && s.creation_fault-- == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    RECT work = s.monitors.empty() ? RECT{0, 0, 1920, 1080} : s.monitors.front().work;
    if (!(style & WS_CHILD)) {
      // CW_USEDEFAULT in x sets y too, and in width sets height too, whatever was passed for them.
      // On a work area of 1920 by 1080 at the origin this gives a window at (26,26) of 1440 by
      // 810.
      if (x == CW_USEDEFAULT) {
        x = work.left + 26;
        y = work.top + 26;
      }
      if (width == CW_USEDEFAULT) {
        width = (work.right - work.left) * 3 / 4;
        height = (work.bottom - work.top) * 3 / 4;
      }
    } else {
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    auto w = std::make_shared<Window>();
    // The counter steps up with each window, so a handle left over from a destroyed window does
    // not soon name a new one.
    s.next_handle += 0x10;
    hwnd = reinterpret_cast<HWND>(s.next_handle);
    w->handle = hwnd;
    w->thread = CurrentThread();
    w->cls = cls;
    w->proc = cls->proc;
    w->instance = instance;
    // The show-state bits are kept out of the stored style and live in separate flags, from which
    // GetWindowLongPtrW adds them back. The window starts hidden and unmaximized; the requested
    // state is applied by ShowWindow at the end.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->ex_style = ex_style;
    w->parent = parent;
    w->owner = owner;
    w->rect = RECT{x, y, x + width, y + height};
    // A display that frames windows never shows one larger than its monitor.
    if (!(style & WS_CHILD) && FramesWindows()) w->rect = KeptOnMonitor(w->rect);
    w->client = w->rect;
    w->normal_rect = w->rect;
    // A child starts with its parent's DPI instead of measuring its own position, and CheckDpi
    // never changes it on its own.
    w->dpi = parent ? Find(parent)->dpi : DpiAtRect(w->rect);
    // For a child the menu argument is its numeric ID.
    if (style & WS_CHILD) w->id = reinterpret_cast<LONG_PTR>(menu);
    else w->menu = menu;
    // Entered into the table before it is given its place in the z-order, since InsertZOrder looks
    // the window up.
    s.windows[hwnd] = w;
    if (parent) Find(parent)->children.insert(Find(parent)->children.begin(), hwnd);
    else InsertZOrder(hwnd, HWND_TOP);
    CurrentQueue();
    if (s.backend) s.backend->WindowCreated(hwnd);
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent ? parent : owner;
    // Read back from the window, so the procedure sees the size after defaults and the monitor
    // limit, while the style below is passed as asked for, show-state bits included.
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.cx = w->rect.right - w->rect.left;
    cs.cy = w->rect.bottom - w->rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
  }
  MINMAXINFO mmi{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // A zero answer cancels the creation. DefWindowProcW answers TRUE, so a procedure must pass this
  // message on or return nonzero itself. The error is set after DestroyWindow, whose own calls
  // might otherwise overwrite it.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    Lock lock(s.mu);
    if (Window* w = Find(hwnd)) w->created = true;
  }
  RecomputeClient(hwnd);
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The handler may have destroyed the window itself without answering -1.
  if (!IsWindow(hwnd)) return nullptr;
  RECT client;
  {
    Lock lock(s.mu);
    client = Find(hwnd)->client;
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (style & WS_MAXIMIZE) ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
  else if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  // The desktop's appearance changed before there was a window to tell.
  if (!(style & WS_CHILD) && TakeDesktopNotice()) PostMessageW(hwnd, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  // Showing the window runs handlers that can destroy it, so the handle is checked once more
  // before it is returned.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// WM_DESTROY parent first, children next, WM_NCDESTROY after the children.
void DestroyTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return;
    w->destroying = true;
    // A copy, because each child removes itself from the parent's list as it is destroyed.
    children = w->children;
  }
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  for (HWND c : children) DestroyTree(c);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  System& s = Sys();
  Lock lock(s.mu);
  // Keeps the object alive to the end of this function, past its removal from the table. A handler
  // may have finished the job already, in which case there is nothing left to do.
  std::shared_ptr<Window> w = s.windows.count(hwnd) ? s.windows[hwnd] : nullptr;
  if (!w) return;
  ForgetDropTarget(*w);
  // Must come before the table entry is erased, since it finds the parent through it.
  RemoveFromZOrder(hwnd);
  if (auto q = QueueOf(w->thread)) {
    // What still waits in the owning thread's queue for this window is dropped, so that nothing is
    // delivered to a dead handle.
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    std::erase_if(q->posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(q->input, [&](const InputEvent& e) { return e.target == hwnd; });
    if (q->focus == hwnd) q->focus = nullptr;
    if (q->active == hwnd) q->active = nullptr;
    if (q->click_hwnd == hwnd) q->click_valid = false;
  }
  // Sends that wait on this window fail now rather than wait forever.
  for (auto& [id, q] : s.threads) {
    std::erase_if(q->sent, [&](const std::shared_ptr<SentMessage>& m) {
      if (m->hwnd != hwnd) return false;
      // Marked as failed before the sender is woken, so that it finds the outcome when it looks.
      m->state = SentMessage::State::Failed;
      if (auto sender = QueueOf(m->sender)) Wake(*sender);
      return true;
    });
  }
  // These system-wide handles are cleared in the same locked section that removes the window, so
  // no other thread can see them naming a window that is gone.
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.foreground == hwnd) s.foreground = nullptr;
  if (s.leave_hwnd == hwnd) s.leave_hwnd = nullptr;
  s.windows.erase(hwnd);
  if (s.backend) s.backend->WindowDestroyed(hwnd);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  {
    Lock lock(Sys().mu);
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (w->thread != CurrentThread()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A second call while destruction is running, for instance from a WM_DESTROY handler, succeeds
    // at once instead of starting over.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Gathered into a list first, since destroying them changes the top-level list and needs the
    // lock released.
    for (HWND h : Sys().top_level)
      if (Window* x = Find(h); x && x->owner == hwnd) owned.push_back(h);
  }
  // Owned windows go before their owner, each through the full DestroyWindow path, so their own
  // owned windows go too.
  for (HWND h : owned) DestroyWindow(h);
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return TRUE;
    if (w->visible) {
      // Hiding sends messages, so the lock is given up first. A visible window is thus hidden
      // before it receives WM_DESTROY.
      lock.unlock();
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  DropInputStateFor(hwnd);
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  Lock lock(Sys().mu);
  return Find(hwnd) != nullptr;
}

// ---- Procedures ----

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
      Lock lock(Sys().mu);
      // The initial title is stored here, so a procedure that answers WM_NCCREATE without passing
      // it on creates a window with no text.
      if (Window* w = Find(hwnd); w && cs && cs->lpszName) {
        w->text = cs->lpszName;
        // The display made its window before the title was stored.
        Notify(hwnd, WindowChange::Text);
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      // The message carries either a RECT or an NCCALCSIZE_PARAMS, depending on wparam. The latter
      // begins with the rectangle to change, so one pointer serves both.
      auto* r = reinterpret_cast<RECT*>(lparam);
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w || !r) return 0;
      if (w->minimized) {
        // A minimized window has no client area.
        r->right = r->left;
        r->bottom = r->top;
        return 0;
      }
      RECT in = FrameInsets(w->style, w->ex_style, w->menu != nullptr && !(w->style & WS_CHILD), w->dpi);
      r->left += in.left;
      r->top += in.top;
      r->right -= in.right;
      r->bottom -= in.bottom;
      // In a window smaller than its frame the insets cross; the client area then collapses to
      // nothing instead of turning negative.
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }
    case WM_NCHITTEST:
      // The coordinates are taken as signed, since monitors to the left of or above the primary
      // one have negative positions.
      return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case WM_SETCURSOR: {
      HWND parent = GetParent(hwnd);
      // The parent gets the first say, and a nonzero answer ends the matter. The style is tested
      // as well because GetParent also returns the owner of a popup, which must not be asked.
      if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) && SendMessageW(parent, msg, wparam, lparam))
        return TRUE;
      // The cast through SHORT restores the sign of negative hit codes such as HTERROR.
      LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam)));
      if (hit == HTCLIENT) {
        HCURSOR cursor = nullptr;
        {
          Lock lock(Sys().mu);
          if (Window* w = Find(hwnd)) cursor = w->cls->cursor;
        }
        // A class without a cursor leaves the pointer's shape to the window's own code.
        if (!cursor) return FALSE;
        SetCursor(cursor);
        return TRUE;
      }
      SetCursor(CursorForHit(hit));
      return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? TRUE : FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent = GetParent(hwnd);
      if (parent && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) {
        // A nonzero answer from the parent decides; otherwise the style of the root window does,
        // not that of the child clicked.
        if (LRESULT r = SendMessageW(parent, msg, wparam, lparam)) return r;
      }
      Lock lock(Sys().mu);
      Window* root = Find(RootOf(hwnd));
      return root && (root->ex_style & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      // Activation gives the focus to the window itself. A procedure that wants it in a child must
      // handle this message.
      if (LOWORD(wparam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      if (static_cast<int>(wparam) == VK_F4 && (lparam & KF_ALTDOWN_BIT)) {
        HWND root = GetAncestor(hwnd, GA_ROOT);
        // Alt+F4 closes the root window even when a child has the focus. It passes through
        // SC_CLOSE and then WM_CLOSE, and a procedure can stop it at either step.
        SendMessageW(root ? root : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (wparam == L' ') SendMessageW(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, L' ');
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command; they carry the edge or the caption code, so
      // they are masked off before comparing.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_MOVE:
          MoveOrSize(hwnd, HTCAPTION, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
          break;
        case SC_SIZE:
          // Undoes the packing done in WM_NCLBUTTONDOWN, where edges are numbered from 1:
          // HTBOTTOMRIGHT (17) is sent as 8, and 10 + 8 - 1 gives 17 again.
          MoveOrSize(hwnd, static_cast<LRESULT>(HTLEFT + (wparam & 0xF) - 1),
                     POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
          break;
        default:
          break;  // no native menus here
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      // The caption moves the window, a sizing border sizes it (as far as
      // the display lets it).
      if (static_cast<LRESULT>(wparam) == HTCAPTION) {
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
        return 0;
      }
      if (IsSizingHit(static_cast<LRESULT>(wparam))) {
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(wparam - HTLEFT + 1), lparam);
        return 0;
      }
      // Remembers a button and forgets anything else. The false is arbitrary here, since only zero
      // or nonzero counts.
      t_pressed_nc_button = CommandForPart(static_cast<LRESULT>(wparam), false) ? static_cast<LRESULT>(wparam)
                                                                                 : HTNOWHERE;
      return 0;
    case WM_NCLBUTTONUP: {
      LRESULT pressed = t_pressed_nc_button;
      // Cleared on any release, so a press that ends elsewhere cannot pair up with a later
      // release.
      t_pressed_nc_button = HTNOWHERE;
      if (pressed != HTNOWHERE && pressed == static_cast<LRESULT>(wparam))
        PostMessageW(hwnd, WM_SYSCOMMAND, CommandForPart(pressed, IsZoomed(hwnd)), lparam);
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      if (static_cast<LRESULT>(wparam) == HTCAPTION && (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
      RECT client;
      WPARAM kind;
      {
        Lock lock(Sys().mu);
        Window* w = Find(hwnd);
        if (!w || !pos) return 0;
        client = w->client;
        kind = SizeKind(*w);
      }
      // WM_MOVE and WM_SIZE come from here after a position change, so a procedure that handles
      // WM_WINDOWPOSCHANGED without passing it on receives neither. SetWindowPos has set the two
      // flags by what really changed. The values were copied under the lock, which is released
      // before these sends.
      if (!(pos->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      if (!(pos->flags & SWP_NOSIZE))
        SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing to draw the pair has to run: by the Win32 contract it is BeginPaint that
      // marks the window as painted, and without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      return w && w->cls->background ? 1 : 0;
    }
    case WM_SETTEXT: {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      auto* text = reinterpret_cast<LPCWSTR>(lparam);
      w->text = text ? text : L"";
      Notify(hwnd, WindowChange::Text);
      return TRUE;
    }
    case WM_GETTEXT: {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      return w ? CopyBounded(w->text, reinterpret_cast<LPWSTR>(lparam), static_cast<int>(wparam)) : 0;
    }
    case WM_GETTEXTLENGTH: {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETICON: {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return 0;
      // Any value other than ICON_BIG means the small icon. The previous handle is returned and
      // not destroyed, so it remains the caller's to deal with.
      HICON& slot = wparam == ICON_BIG ? w->icon_big : w->icon_small;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lparam);
      Notify(hwnd, WindowChange::Icon);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wparam == ICON_BIG ? w->icon_big : w->icon_small);
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      if (info) {
        info->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
        info->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN) + 16, GetSystemMetrics(SM_CYVIRTUALSCREEN) + 16};
      }
      return 0;
    }
    case WM_GESTURE:
      // By the Win32 contract the handler of this message closes the gesture handle, and unhandled
      // gestures end up here.
      CloseGestureInfoHandle(reinterpret_cast<HGESTUREINFO>(lparam));
      return 0;
    default:
      return 0;
  }
}

// ---- Window longs ----

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // Joins the stored style with the separate show-state flags. A window minimized from
      // maximized reports both bits.
      return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
                                   (w->maximized ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA:
      return w->user_data;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  // Read first for the return value; this also sets the last error for a dead handle. Zero can be
  // a genuine old value, so it does not by itself mean failure.
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  if (!IsWindow(hwnd)) return 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
    // The handler may edit the new style in the structure, and the edited value is what gets
    // stored.
    SendMessageW(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return 0;
      if (index == GWL_STYLE) {
        // The minimized and maximized bits are ignored, since those states change through
        // ShowWindow. Visibility does follow its bit, but without WM_SHOWWINDOW. The client area
        // is not recomputed here: after a frame style change the caller must use SetWindowPos with
        // SWP_FRAMECHANGED.
        w->style = ss.styleNew & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->visible = (ss.styleNew & WS_VISIBLE) != 0;
      } else {
        w->ex_style = ss.styleNew;
      }
      Notify(hwnd, WindowChange::Style);
    }
    SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return old;
  }
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      // This replaces the owner of a window without a parent; a child keeps its parent, and its
      // call changes nothing.
      if (!w->parent) w->owner = RootOf(reinterpret_cast<HWND>(value));
      break;
    case GWLP_ID:
      w->id = value;
      break;
    case GWLP_USERDATA:
      w->user_data = value;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Going through DWORD avoids sign extension: WS_POPUP is the top bit, so as a LONG it is
  // negative and would fill the upper half of a 64-bit value.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// ---- Relations ----

HWND GetParent(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent;
  // A window with an owner but without WS_POPUP reports no parent. Since popups report their
  // owner, callers that mean a true parent also check WS_CHILD.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent;
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND h = RootOf(hwnd);
      // Climbs from owner to owner until a window has none.
      while (Window* x = Find(h)) {
        if (!x->owner) break;
        h = x->owner;
      }
      return h;
    }
    default:
      return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT relation) {
  System& s = Sys();
  Lock lock(s.mu);
  Window* w = OwnWindow(hwnd);
  if (!w) return nullptr;
  if (relation == GW_OWNER) return w->parent ? nullptr : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  const std::vector<HWND>* list = &s.top_level;
  if (w->parent) list = &Find(w->parent)->children;
  if (list->empty()) return nullptr;
  auto it = std::find(list->begin(), list->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST:
      return list->front();
    case GW_HWNDLAST:
      return list->back();
    case GW_HWNDNEXT:
      // The list runs from top to bottom, so the next window lies below this one and the previous
      // lies above it.
      return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == list->begin() || it == list->end()) ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  System& s = Sys();
  Lock lock(s.mu);
  if (!hwnd) return s.top_level.empty() ? nullptr : s.top_level.front();
  Window* w = OwnWindow(hwnd);
  return w && !w->children.empty() ? w->children.front() : nullptr;
}

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<HWND> list;
  {
    // The handles are copied under the lock and the callback runs without it, so it may create or
    // destroy windows. Those that are gone by their turn are skipped.
    Lock lock(Sys().mu);
    for (HWND h : Sys().top_level)
      if (Window* w = Find(h); w && w->thread == thread_id) list.push_back(h);
  }
  if (list.empty() || !proc) return FALSE;
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lparam)) return FALSE;
  }
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread;
}

// ---- State ----

BOOL ShowWindow(HWND hwnd, int command) {
  bool was_visible, minimized, maximized, top_level, no_activate_style;
  RECT normal, maximized_rect;
  {
    Lock lock(Sys().mu);
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    // The return value reports this flag as it was before the call, not whether the command
    // succeeded.
    was_visible = w->visible;
    minimized = w->minimized;
    maximized = w->maximized;
    top_level = IsTopLevel(*w);
    no_activate_style = (w->ex_style & WS_EX_NOACTIVATE) != 0;
    normal = w->normal_rect;
    maximized_rect = MaximizedRect(*w);
  }
  auto show = [&] {
    // Tests the ancestors too. A child under a hidden parent therefore passes through on each
    // call, but SetWindowPos leaves an already set flag as it is.
    if (IsWindowVisible(hwnd)) return;
    SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  auto set_state = [&](bool min, bool max, const RECT& rect) {
    {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return;
      // Both flags must be set before the move, because SetWindowPos reads them: they keep a
      // maximized rectangle from being stored as the normal one, and they decide which kind
      // WM_SIZE reports.
      w->minimized = min;
      w->maximized = max;
    }
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  };
  bool activate = false;
  switch (command) {
    case SW_HIDE:
      if (!was_visible) return FALSE;
      SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      DropInputStateFor(hwnd);
      return TRUE;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      // Only SW_RESTORE takes a window minimized from maximized back to maximized; the other
      // commands here go straight to the normal rectangle.
      if (minimized && maximized && command == SW_RESTORE) set_state(false, true, maximized_rect);
      else if (minimized || maximized) set_state(false, false, normal);
      show();
      activate = command != SW_SHOWNOACTIVATE;
      break;
    case SW_SHOWMAXIMIZED:
      if (!maximized || minimized) set_state(false, true, maximized_rect);
      show();
      activate = true;
      break;
    case SW_SHOW:
      show();
      activate = true;
      break;
    case SW_SHOWNA:
      show();
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!minimized) {
        {
          // The maximized flag stays, so that a restore returns to it.
          Lock lock(Sys().mu);
          // Set before the window is moved away, or the off-screen rectangle would become its
          // normal rectangle and a restore would leave it out of sight.
          if (Window* w = Find(hwnd)) w->minimized = true;
        }
        RECT r = MinimizedRect();
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      }
      show();
      if (GetActiveWindow() == hwnd) DropInputStateFor(hwnd);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // Children, windows with WS_EX_NOACTIVATE and windows that did not become visible are not
  // activated.
  if (activate && top_level && !no_activate_style && IsWindowVisible(hwnd)) Activate(hwnd, WA_ACTIVE);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  // A window counts as visible only if it and all its ancestors are; one hidden ancestor is enough
  // for FALSE.
  while (w) {
    if (!w->visible) return FALSE;
    if (!w->parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  // A window minimized from maximized still has its maximized flag, but does not count as zoomed
  // until it is restored.
  return w && w->maximized && !w->minimized;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled;
  {
    Lock lock(Sys().mu);
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    was_disabled = (w->style & WS_DISABLED) != 0;
    // Nothing changes if the window is already in the wanted state, so no WM_ENABLE is sent:
    // disabling a disabled window compares true with true and returns.
    if (was_disabled == !enable) return was_disabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    Notify(hwnd, WindowChange::Style);
  }
  if (!enable) {
    // A window being disabled, or a descendant of it, gives up focus and capture before WM_ENABLE
    // arrives.
    HWND focus = GetFocus();
    if (focus && IsDescendantOrSelf(hwnd, focus)) SetFocus(nullptr);
    if (GetCapture() && IsDescendantOrSelf(hwnd, GetCapture())) ReleaseCapture();
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// ---- Geometry ----

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  RECT old_rect, old_client;
  bool top_level;
  {
    Lock lock(Sys().mu);
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    old_rect = w->rect;
    old_client = w->client;
    top_level = IsTopLevel(*w);
    // Values that the flags declare unused are filled in from the current rectangle, so that the
    // handler of WM_WINDOWPOSCHANGING sees real numbers and the steps below need no special cases.
    if (flags & SWP_NOMOVE) {
      pos.x = old_rect.left;
      pos.y = old_rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = old_rect.right - old_rect.left;
      pos.cy = old_rect.bottom - old_rect.top;
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // Built after the handler has run, so any position or size it wrote into pos takes effect.
  // Negative sizes become 0.
  RECT new_rect{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  if (top_level) {
    // A display that frames windows never shows one larger than its monitor.
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (w && !w->minimized && FramesWindows()) new_rect = KeptOnMonitor(new_rect);
  }
  bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
  bool sized = (new_rect.right - new_rect.left) != (old_rect.right - old_rect.left) ||
               (new_rect.bottom - new_rect.top) != (old_rect.bottom - old_rect.top);
  bool shown = false;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    w->rect = new_rect;
    // The client area first moves along with the window, which is enough for a plain move: from
    // (100,100) to (150,120) it shifts by 50 and 20. Only a new size or SWP_FRAMECHANGED asks the
    // procedure for it again.
    w->client = Offset(old_client, new_rect.left - old_rect.left, new_rect.top - old_rect.top);
    // The normal rectangle follows the window only while it is neither minimized nor maximized, so
    // it still holds the place to restore to.
    if (top_level && !w->minimized && !w->maximized) w->normal_rect = new_rect;
    if (!(flags & SWP_NOZORDER)) {
      // The topmost bit changes first, because InsertZOrder chooses the band by it.
      if (top_level && insert_after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (top_level && insert_after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
      InsertZOrder(hwnd, insert_after);
      Notify(hwnd, WindowChange::ZOrder);
    }
    if ((flags & SWP_SHOWWINDOW) && !w->visible) {
      w->visible = true;
      shown = true;
      Notify(hwnd, WindowChange::Visibility);
    }
    if ((flags & SWP_HIDEWINDOW) && w->visible) {
      w->visible = false;
      w->invalid = false;
      Notify(hwnd, WindowChange::Visibility);
    }
  }
  if (sized || (flags & SWP_FRAMECHANGED)) RecomputeClient(hwnd);
  RECT new_client;
  UINT cls_style;
  {
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    new_client = w->client;
    cls_style = w->cls->style;
    // Reported after RecomputeClient, so the display finds both rectangles up to date.
    if (moved || sized || (flags & SWP_FRAMECHANGED)) Notify(hwnd, WindowChange::Geometry);
  }
  bool client_sized = (new_client.right - new_client.left) != (old_client.right - old_client.left) ||
                      (new_client.bottom - new_client.top) != (old_client.bottom - old_client.top);
  bool client_moved = new_client.left != old_client.left || new_client.top != old_client.top;
  if (shown || (client_sized && (cls_style & (CS_HREDRAW | CS_VREDRAW))) || (flags & SWP_FRAMECHANGED))
    InvalidateRect(hwnd, nullptr, TRUE);
  WINDOWPOS changed = pos;
  changed.flags = flags;
  // The flags sent say what happened, not what was asked. A call with an unchanged rectangle sets
  // both, and no WM_MOVE or WM_SIZE follows; a frame change that alters just the client area
  // clears them.
  if (!client_moved && !moved) changed.flags |= SWP_NOMOVE;
  else changed.flags &= ~SWP_NOMOVE;
  if (!client_sized && !sized) changed.flags |= SWP_NOSIZE;
  else changed.flags &= ~SWP_NOSIZE;
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  if (top_level && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hwnd)) {
    bool can;
    {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      can = w && !(w->ex_style & WS_EX_NOACTIVATE);
    }
    if (can) Activate(hwnd, WA_ACTIVE);
  }
  if (moved || sized) {
    // Done last, once the new place is settled: the window may now lie on a monitor of another
    // DPI, or have moved away from under a pointer that stayed still.
    CheckDpi(hwnd);
    MouseLeaveCheck();
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  // The caller must fill in the length beforehand, or the call is refused.
  if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Both flags together mean that the window was maximized before it was minimized, and a restore
  // brings that back.
  placement->flags = (w->minimized && w->maximized) ? WPF_RESTORETOMAXIMIZED : 0;
  placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = w->normal_rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool minimized, maximized;
  {
    Lock lock(Sys().mu);
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    // Stored directly, so a minimized or maximized window takes up this rectangle at its next
    // restore without moving now.
    w->normal_rect = placement->rcNormalPosition;
    minimized = w->minimized;
    maximized = w->maximized;
  }
  const RECT& r = placement->rcNormalPosition;
  if (!minimized && !maximized)
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // ShowWindow does nothing to the rectangle of a window that is already maximized, so it has to
  // be placed here.
  if (maximized && !minimized && placement->showCmd == SW_SHOWMAXIMIZED) {
    // A maximized window takes its maximized rectangle again (it may have
    // been moved or restyled since, as fullscreen does).
    RECT m;
    {
      Lock lock(Sys().mu);
      Window* w = Find(hwnd);
      if (!w) return FALSE;
      m = MaximizedRect(*w);
    }
    SetWindowPos(hwnd, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  ShowWindow(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD ex_style, UINT dpi) {
  if (!rect) return FALSE;
  {
    // A top-level window of a display that frames windows is its client area.
    Lock lock(Sys().mu);
    if (!(style & WS_CHILD) && FramesWindows()) return TRUE;
  }
  RECT in = FrameInsets(style, ex_style, menu != FALSE, dpi);
  // The opposite of the default WM_NCCALCSIZE: a client rectangle grows outward into a window
  // rectangle. With insets of 8, 31, 8 and 8, (0,0,800,600) becomes (-8,-31,808,608), so a window
  // size is the difference of the edges, here 816 by 639.
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  return AdjustWindowRectExForDpi(rect, style, menu, ex_style, GetDpiForSystem());
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w || !point) return FALSE;
  RECT c = ScreenClient(*w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w || !point) return FALSE;
  RECT c = ScreenClient(*w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  Lock lock(Sys().mu);
  // A null window stands for the screen, whose origin is (0,0).
  POINT origin_from{}, origin_to{};
  if (from) {
    Window* w = OwnWindow(from);
    if (!w) return 0;
    RECT c = ScreenClient(*w);
    origin_from = POINT{c.left, c.top};
  }
  if (to) {
    Window* w = OwnWindow(to);
    if (!w) return 0;
    RECT c = ScreenClient(*w);
    origin_to = POINT{c.left, c.top};
  }
  // One offset serves all points: from a client origin of (100,50) to one of (30,20) it is
  // (70,30), so (5,5) becomes (75,35). The packed offset is also the result, so 0 can mean either
  // failure or windows with the same origin.
  LONG dx = origin_from.x - origin_to.x, dy = origin_from.y - origin_to.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELPARAM(dx, dy);
}

HWND WindowFromPoint(POINT point) {
  HWND top = nullptr;
  // A display that knows the real stacking of its windows is asked before the lock is taken; when
  // it cannot tell, the z-order kept here decides.
  const bool stacked = CurrentBackend().StackedTopLevelAt(point, &top);
  Lock lock(Sys().mu);
  if (!stacked) return WindowAt(point);
  Window* w = top ? Find(top) : nullptr;
  if (!w || !w->visible) return nullptr;
  // A click-through window lets the pointer reach what lies under it.
  if (w->ex_style & WS_EX_TRANSPARENT) return WindowAt(point);
  return DescendAt(top, point);
}

HWND ChildWindowFromPoint(HWND parent, POINT client_point) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(parent);
  if (!w) return nullptr;
  RECT c = ScreenClient(*w);
  POINT screen{client_point.x + c.left, client_point.y + c.top};
  // Children are tested from top to bottom, so the first hit is the uppermost. Only direct
  // children are looked at, and hidden or disabled ones are not skipped.
  for (HWND h : w->children) {
    Window* x = Find(h);
    RECT r = ScreenRect(*x);
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return h;
  }
  // Falls back to the parent if the point lies anywhere in its window rectangle, which includes
  // the frame and not just the client area.
  RECT r = ScreenRect(*w);
  bool inside = screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
  return inside ? parent : nullptr;
}

// ---- Text ----

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Sent as a message so that the procedure can react or refuse; DefWindowProcW does the storing.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w) {
    // The buffer is made an empty string on failure, so a caller that ignores the result does not
    // read old contents.
    if (buffer && count > 0) buffer[0] = 0;
    return 0;
  }
  // Reads the stored text without sending WM_GETTEXT, so a procedure that answers that message
  // with its own text is not consulted.
  return CopyBounded(w->text, buffer, count);
}

int GetWindowTextLengthW(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  return w ? static_cast<int>(w->text.size()) : 0;
}

// ---- Properties ----

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  Lock lock(Sys().mu);
  Window* w = OwnWindow(hwnd);
  if (!w || !name || IS_INTRESOURCE(name)) return FALSE;
  for (auto& [key, value] : w->props)
    if (SameName(key, name)) {
      // Setting a name again replaces its value in place, so a name occurs at most once in the
      // list.
      value = data;
      return TRUE;
    }
  // The name is copied, but the data stays the caller's: neither replacing nor removing a property
  // frees it.
  w->props.emplace_back(NameOf(name), data);
  return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w || !name || IS_INTRESOURCE(name)) return nullptr;
  for (auto& [key, value] : w->props)
    if (SameName(key, name)) return value;
  return nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  if (!w || !name || IS_INTRESOURCE(name)) return nullptr;
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (SameName(it->first, name)) {
      HANDLE value = it->second;
      w->props.erase(it);
      return value;
    }
  return nullptr;
}

// ---- Showing from another thread ----

BOOL ShowWindowAsync(HWND hwnd, int command) {
  {
    Lock lock(Sys().mu);
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    // Another thread may only hide the window. Other commands need messages to the window's
    // procedure and are refused with an access error.
    if (w->thread != CurrentThread()) {
      if (command != SW_HIDE) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      // The owning thread may be busy: the window goes out of sight now,
      // without a message to its procedure.
      if (!w->visible) return FALSE;
      // As in SetWindowPos, hiding also clears the pending repaint. TRUE is returned because the
      // window was visible before, matching ShowWindow.
      w->visible = false;
      w->invalid = false;
      Notify(hwnd, WindowChange::Visibility);
      return TRUE;
    }
  }
  return ShowWindow(hwnd, command);
}

}  // namespace win32
