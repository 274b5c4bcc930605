// The window object: construction and destruction, native window creation,
// content and root, title, client size, the show operations, coordinate
// conversions, the display rate, theme and language reactions, and the
// element-facing services.
#include "toolkit/window/window.h"
#include "toolkit/window/accessibility_hooks.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/win32/desktop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/input.h"
#include "platform/win32/ole.h"
#include "platform/win32/queue.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/drop_target.h"

namespace vx::ui {

namespace {

// LoadAppIcon asks for this id, so the class icons and the icon sent with WM_SETICON come from the
// same resource.
constexpr int kIconResource = 101;

// The standard client-area invalidation: every part of the tree measured,
// arranged and painted again.
constexpr std::uint32_t kRedoEverything = kDirtyAll;

// A coordinate rounded to whole pixels, saturated to the pixel range.
win32::LONG RoundPixel(float value) {
  // The test is negated so that NaN also takes this branch, where both comparisons fail and it
  // becomes 0. The 2,000,000,000 limit stays inside a 32-bit LONG, so the cast below cannot
  // overflow. lroundf rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (!(std::fabs(value) < 2.0e9f)) return value > 0 ? 2'000'000'000 : (value < 0 ? -2'000'000'000 : 0);
  return static_cast<win32::LONG>(std::lroundf(value));
}

// Returns null when the program has no such icon. The callers pass LR_SHARED, which leaves the
// handle to the system, so it must not be destroyed here. A size of 0 x 0 with LR_DEFAULTSIZE
// means the system's standard icon size.
win32::HICON LoadAppIcon(win32::HINSTANCE instance, int cx, int cy, win32::UINT flags) {
  return static_cast<win32::HICON>(
      win32::LoadImageW(instance, win32::MAKEINTRESOURCEW(kIconResource), win32::IMAGE_ICON, cx, cy, flags));
}

}  // namespace

// The list is per thread and needs no lock. It does not own the windows: the constructor adds an
// entry and the destructor removes it, so a window has to be destroyed on the thread that built it
// or its entry stays behind in the other thread's list.
std::vector<Window*>& Window::ThreadWindows() {
  thread_local std::vector<Window*> windows;
  return windows;
}

// Returns a copy, so a loop over it survives windows being created or destroyed on the way. The
// copied pointers are not cleared when a window goes away.
std::vector<Window*> Window::SnapshotThreadWindows() { return ThreadWindows(); }

// No native window exists yet; Create makes it. Both listeners capture this, which is why their
// ids are kept and the destructor removes them.
Window::Window() : lifetime_(std::make_shared<AccessibilityLifetime>()) {
  lifetime_->window = this;
  ThreadWindows().push_back(this);
  language_listener_ = AddLanguageListener([this] { OnLanguageChanged(); });
  theme_listener_ = AddThemeListener([this] { OnThemeChanged(); });
}

// Teardown runs from the outside in: helpers that need the native handle first, then the element
// tree, the listeners, the native window and last the drop target.
Window::~Window() {
  if (tooltip_.window) HideTooltip();
  if (taskbar_) {
    if (hwnd_) taskbar_->SetProgressState(hwnd_, win32::TBPF_NOPROGRESS);
    taskbar_->Release();
    taskbar_ = nullptr;
  }
  if (tooltip_window_ && hwnd_) win32::RemovePropW(hwnd_, L"VxiTooltipOwner");
  // The lock is held to the end of the body. Whoever takes the same mutex therefore either
  // finishes before the teardown starts or finds a null window and a changed generation.
  std::unique_lock lock(lifetime_->mutex);
  lifetime_->window = nullptr;
  ++lifetime_->generation;
  // Content is shared, so elements can outlive the window. They are detached while the tree is
  // still whole, before the references to it are dropped.
  if (root_) {
    root_->ForgetWindowReferences();
    root_->AttachToWindow(nullptr);
  }
  ClearElementReferences();
  remembered_focus_ = nullptr;
  root_.reset();
  content_.reset();
  auto& list = ThreadWindows();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  RemoveLanguageListener(language_listener_);
  language_listener_ = 0;
  RemoveThemeListener(theme_listener_);
  theme_listener_ = 0;
  // The drop registration is revoked while the handle is still valid. DestroyWindow sends
  // WM_DESTROY and WM_NCDESTROY before it returns, and by then the root and content are already
  // gone, so their handling must not count on a tree.
  if (hwnd_) {
    win32::RevokeDragDrop(hwnd_);
    win32::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  // Forget comes before Release because a reference-counted object lives on for as long as anyone
  // else holds a reference.
  if (drop_target_) {
    drop_target_->Forget();
    drop_target_->Release();
    drop_target_ = nullptr;
  }
}

// Width and height are in 96-DPI units and describe the outer window, frame included: 800 at a
// scale of 1.5 asks for 1200 pixels. False means that the native window or the renderer failed; in
// the second case the window still exists and the destructor removes it.
bool Window::Create(const wchar_t* title, std::int32_t width, std::int32_t height, const WindowOptions& options) {
  // Either kind of popup counts as secondary even when the option is not set. Likewise the tooltip
  // mark needs an owned popup, and frameless is ignored for popups.
  secondary_ = options.secondary || options.ownedPopup || options.toolPopup;
  owned_popup_ = options.ownedPopup;
  tool_popup_ = options.toolPopup;
  topmost_ = options.topmost;
  tooltip_window_ = options.ownedPopup && options.tooltipMark;
  frameless_ = options.frameless && !owned_popup_ && !tool_popup_;
  painted_caption_ = !owned_popup_ && !tool_popup_ && (frameless_ || UsesClassicChrome());

  win32::HINSTANCE instance = win32::GetModuleHandleW(nullptr);
  const std::wstring& class_name = ApplicationOptions::Current().windowClassName;
  win32::WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = win32::CS_VREDRAW | win32::CS_HREDRAW | win32::CS_DBLCLKS;
  wc.lpfnWndProc = &Window::StaticWindowProc;
  wc.hInstance = instance;
  wc.hCursor = win32::LoadCursorW(nullptr, win32::IDC_ARROW);
  wc.hIcon = LoadAppIcon(instance, 0, 0, win32::LR_DEFAULTSIZE | win32::LR_SHARED);
  if (!wc.hIcon) wc.hIcon = win32::LoadIconW(nullptr, win32::IDI_APPLICATION);
  wc.hIconSm = LoadAppIcon(instance, win32::GetSystemMetrics(win32::SM_CXSMICON),
                           win32::GetSystemMetrics(win32::SM_CYSMICON), win32::LR_SHARED);
  wc.lpszClassName = class_name.c_str();
  win32::RegisterClassExW(&wc);  // an earlier window's registration is reused

  // A main window reads the desktop's appearance (high contrast, its
  // scheme, reduced motion) as it is made: a setting fixed before the start
  // (by the environment, or a desktop that already had it on) sends no
  // change message, and the first frame is drawn in it.
  if (!secondary_) RefreshSystemAccessibility();

  // With no window yet, the system DPI is only a first estimate for the creation size; the
  // window's own DPI replaces it below.
  dpi_scale_ = static_cast<float>(win32::GetDpiForSystem()) / 96.0f;
  win32::DWORD ex_style;
  win32::DWORD style;
  if (owned_popup_) {
    // WS_EX_NOACTIVATE keeps a click on the popup from taking activation from the window in use. A
    // tool popup lacks this style and can become active. WS_EX_TOOLWINDOW keeps both off the
    // taskbar.
    ex_style = win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW;
    style = win32::WS_POPUP | win32::WS_CLIPCHILDREN;
  } else if (tool_popup_) {
    ex_style = win32::WS_EX_TOOLWINDOW;
    style = win32::WS_POPUP | win32::WS_CLIPCHILDREN;
  } else if (frameless_) {
    // Neither caption nor sizing frame: a display asks for no decorations.
    ex_style = win32::WS_EX_APPWINDOW;
    style = win32::WS_POPUP | win32::WS_SYSMENU | win32::WS_MINIMIZEBOX | win32::WS_MAXIMIZEBOX |
            win32::WS_CLIPCHILDREN;
  } else {
    ex_style = win32::WS_EX_APPWINDOW;
    style = win32::WS_OVERLAPPEDWINDOW | win32::WS_CLIPCHILDREN;
  }
  // Only an owned popup gets a native owner, which keeps it above that window; Windows also
  // destroys it together with the owner.
  win32::HWND owner = (owned_popup_ && options.owner) ? options.owner->NativeHandle() : nullptr;
  // The position of a popup is taken as screen pixels and is not scaled, unlike its size. Other
  // windows let the system choose a place.
  bool placed = owned_popup_ || tool_popup_;
  int x = placed ? RoundPixel(options.position.x) : win32::CW_USEDEFAULT;
  int y = placed ? RoundPixel(options.position.y) : win32::CW_USEDEFAULT;
  // The last argument hands this to the window procedure, which needs it early: messages arrive
  // before CreateWindowExW returns.
  win32::HWND made = win32::CreateWindowExW(ex_style, class_name.c_str(), title ? title : L"", style, x, y,
                                            static_cast<int>(static_cast<float>(width) * dpi_scale_),
                                            static_cast<int>(static_cast<float>(height) * dpi_scale_), owner, nullptr,
                                            instance, this);
  if (!made) return false;
  assert(hwnd_ == made && "the procedure binds the handle at WM_NCCREATE");
  hwnd_ = made;

  RefreshDisplayRate();
  dpi_scale_ = static_cast<float>(win32::GetDpiForWindow(hwnd_)) / 96.0f;
  // Popups are sized again with the DPI of the monitor they landed on. A width of 400 made at a
  // system scale of 1.0 becomes 600 on a monitor at 1.5. Only the owned popup is kept from being
  // activated by this call.
  if (placed) {
    win32::SetWindowPos(hwnd_, topmost_ ? win32::HWND_TOPMOST : win32::HWND_TOP, x, y,
                        RoundPixel(static_cast<float>(width) * dpi_scale_),
                        RoundPixel(static_cast<float>(height) * dpi_scale_),
                        owned_popup_ ? win32::SWP_NOACTIVATE : 0u);
  } else if (topmost_) {
    win32::SetWindowPos(hwnd_, win32::HWND_TOPMOST, 0, 0, 0, 0,
                        win32::SWP_NOSIZE | win32::SWP_NOMOVE | win32::SWP_NOACTIVATE);
  }
  if (!placed) {
    win32::HICON icon = LoadAppIcon(instance, 0, 0, win32::LR_DEFAULTSIZE | win32::LR_SHARED);
    if (icon) {
      win32::SendMessageW(hwnd_, win32::WM_SETICON, win32::ICON_BIG, reinterpret_cast<win32::LPARAM>(icon));
      win32::SendMessageW(hwnd_, win32::WM_SETICON, win32::ICON_SMALL, reinterpret_cast<win32::LPARAM>(icon));
    }
  }

  // Measured after the last move and before EnsureRenderer, which sizes its surface from these two
  // fields.
  win32::RECT client{};
  win32::GetClientRect(hwnd_, &client);
  client_width_ = client.right - client.left;
  client_height_ = client.bottom - client.top;
  ApplyFrameTheme();
  if (!options.noRenderer && !EnsureRenderer()) return false;
  // Content given before the window existed gets its caption now.
  if (painted_caption_) RebuildHostedRoot();
  // Popups end here: they take no file drops through OLE and set no gesture configuration.
  if (placed) return true;

  // RegisterDragDrop needs OLE initialized on this thread, so this has to come first.
  win32::OleInitialize(nullptr);
  auto* target = new DropTarget(this);
  if (drop_target_) {
    drop_target_->Forget();
    drop_target_->Release();
  }
  drop_target_ = target;
  win32::RegisterDragDrop(hwnd_, drop_target_);
  // Asks for zoom gestures and blocks none.
  win32::GESTURECONFIG zoom{win32::GID_ZOOM, win32::GC_ZOOM, 0};
  win32::SetGestureConfig(hwnd_, 0, 1, &zoom, sizeof zoom);
  return true;
}

bool Window::CreateWithDefaults(const wchar_t* title, std::int32_t width, std::int32_t height) {
  return Create(title, width, height, WindowOptions{});
}

// Can be called again at any time: a ready renderer is left alone, and without a native window the
// answer is false. The device provider is set before AttachWindow so that it is in place when the
// renderer attaches. Owned popups are denied the GPU.
bool Window::EnsureRenderer() {
  if (!hwnd_) return false;
  if (renderer_.IsReady()) return true;
  renderer_.SetGraphicsDeviceProvider(device_provider_);
  if (!renderer_.AttachWindow(hwnd_, owned_popup_ ? GpuUse::Deny : GpuUse::Allow)) return false;
  if (IsTestMode()) renderer_.SetDrawCounting(DrawCounting::On);
  renderer_.SetDpi(static_cast<float>(win32::GetDpiForWindow(hwnd_)));
  // An empty client area, such as that of a minimized window, is not passed on as a size.
  if (client_width_ > 0 && client_height_ > 0)
    renderer_.Resize(static_cast<std::uint32_t>(client_width_), static_cast<std::uint32_t>(client_height_));
  if (root_) root_->Invalidate(kRedoEverything);
  return true;
}

// Leaves remembered_focus_ alone; the destructor clears that one itself.
void Window::ClearElementReferences() {
  focused_ = nullptr;
  hovered_ = nullptr;
  captured_ = nullptr;
  capture_button_ = 0;
}

// Content may be set before Create, which builds the root again if the window paints its own
// caption.
void Window::SetContent(std::shared_ptr<Element> content) {
  content_ = std::move(content);
  RebuildHostedRoot();
}

void Window::SetTitle(std::wstring_view title) {
  // A title given before the native window exists is dropped, not stored; Create takes its own.
  if (!hwnd_) return;
  // A string view need not end in a null character, which SetWindowTextW requires, hence the copy.
  std::wstring text(title);
  win32::SetWindowTextW(hwnd_, text.c_str());
  // The system does not draw a painted caption, so the new text appears only with a repaint.
  if (painted_caption_) RequestRedraw(nullptr);
}

// Takes a client size in 96-DPI units, adds the frame, centres the window and shows it, even if it
// was hidden. Sizes below 1 are ignored.
void Window::SetClientSize(std::int32_t width, std::int32_t height) {
  if (!hwnd_ || width < 1 || height < 1) return;
  // A maximized or minimized window goes back to its normal state first:
  // restoring it after the move would bring back its old normal size.
  if (win32::IsZoomed(hwnd_) || win32::IsIconic(hwnd_)) win32::ShowWindow(hwnd_, win32::SW_SHOWNORMAL);
  win32::RECT rect{0, 0, RoundPixel(static_cast<float>(width) * dpi_scale_),
                   RoundPixel(static_cast<float>(height) * dpi_scale_)};
  // The frame is worked out from the window's current styles and menu, so the same client size
  // gives a different outer size with and without decorations.
  win32::AdjustWindowRectEx(&rect, static_cast<win32::DWORD>(win32::GetWindowLongPtrW(hwnd_, win32::GWL_STYLE)),
                            win32::GetMenu(hwnd_) != nullptr,
                            static_cast<win32::DWORD>(win32::GetWindowLongPtrW(hwnd_, win32::GWL_EXSTYLE)));
  win32::RECT work{};
  // This is the work area of the primary monitor, whichever monitor the window was on.
  win32::SystemParametersInfoW(win32::SPI_GETWORKAREA, 0, &work, 0);
  int outer_w = rect.right - rect.left;
  int outer_h = rect.bottom - rect.top;
  // With a work area 1920 wide and an outer width of 1200, x is 360 from its left edge. A window
  // larger than the work area would give a negative offset; max pins it to the top-left corner so
  // its caption stays reachable.
  int x = work.left + std::max(0, (work.right - work.left - outer_w) / 2);
  int y = work.top + std::max(0, (work.bottom - work.top - outer_h) / 2);
  win32::SetWindowPos(hwnd_, win32::HWND_NOTOPMOST, x, y, outer_w, outer_h, win32::SWP_SHOWWINDOW);
  win32::ShowWindow(hwnd_, win32::SW_SHOWNORMAL);
}

namespace {

// Shows the window with the command, paints it and makes it the foreground window.
void ShowInFront(win32::HWND hwnd, int command) {
  if (!hwnd) return;
  win32::ShowWindow(hwnd, command);
  // UpdateWindow has a pending paint done at once, so the window has its picture before it is
  // brought forward. Windows may still refuse the foreground request.
  win32::UpdateWindow(hwnd);
  win32::BringWindowToTop(hwnd);
  win32::SetForegroundWindow(hwnd);
}

}  // namespace

void Window::ShowAndActivate() { ShowInFront(hwnd_, win32::SW_SHOW); }

void Window::ShowMaximized() { ShowInFront(hwnd_, win32::SW_MAXIMIZE); }

void Window::ShowInactive() {
  if (!hwnd_) return;
  win32::ShowWindow(hwnd_, win32::SW_SHOWNOACTIVATE);
  win32::UpdateWindow(hwnd_);
}

void Window::Hide() {
  if (hwnd_) win32::ShowWindow(hwnd_, win32::SW_HIDE);
}

bool Window::IsForeground() const { return hwnd_ && hwnd_ == win32::GetForegroundWindow(); }

// False also when there is no native window, so it does not mean the window can be seen. A
// minimized window counts as not hidden.
bool Window::IsHidden() const { return hwnd_ && !win32::IsWindowVisible(hwnd_); }

// Turns screen pixels into 96-DPI client units: client pixel 300 at a scale of 1.5 is 200. Failure
// gives 0, 0, which looks the same as the client origin.
Point Window::ScreenToClient(Point screen) const {
  if (!hwnd_) return {};
  win32::POINT p{RoundPixel(screen.x), RoundPixel(screen.y)};
  if (!win32::ScreenToClient(hwnd_, &p)) return {};
  return {static_cast<float>(p.x) / dpi_scale_, static_cast<float>(p.y) / dpi_scale_};
}

Rect Window::ClientToScreenRect(const Rect& client) const {
  if (!hwnd_) return {};
  // Both corners are rounded and the size is their difference, so neighbouring rectangles share an
  // edge without gap or overlap. At a scale of 1.5, x 1 with width 1 covers pixels 2 to 3, and x 2
  // with width 1 covers 3 to 5. The result stays in screen pixels.
  win32::POINT a{RoundPixel(client.x * dpi_scale_), RoundPixel(client.y * dpi_scale_)};
  win32::POINT b{RoundPixel((client.x + client.width) * dpi_scale_),
                 RoundPixel((client.y + client.height) * dpi_scale_)};
  if (!win32::ClientToScreen(hwnd_, &a) || !win32::ClientToScreen(hwnd_, &b)) return {};
  return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x - a.x),
          static_cast<float>(b.y - a.y)};
}

Rect Window::ElementBoundsToScreen(const Element* element) const {
  // The element is looked up by address first, and its bounds are read only if the tree holds it.
  if (!element || !hwnd_ || !ContainsElement(element)) return {};
  return ClientToScreenRect(element->Bounds());
}

bool Window::IsWindowAtScreenPoint(Point screen) const {
  if (!hwnd_) return false;
  win32::HWND at = win32::WindowFromPoint({RoundPixel(screen.x), RoundPixel(screen.y)});
  // GA_ROOT climbs from a child window to its top-level parent but does not follow ownership, so a
  // point over an owned popup does not count as this window.
  return at && win32::GetAncestor(at, win32::GA_ROOT) == hwnd_;
}

// Answers in 96-DPI units: 1800 pixels at a scale of 1.5 is 1200. Without a readable native window
// the last known placement is used, and failing that a fixed default.
Size Window::OuterSize() const {
  win32::RECT r{};
  if (hwnd_ && win32::GetWindowRect(hwnd_, &r))
    return {static_cast<float>(r.right - r.left) / dpi_scale_, static_cast<float>(r.bottom - r.top) / dpi_scale_};
  if (last_placement_.width > 0 && last_placement_.height > 0 && dpi_scale_ > 0)
    return {static_cast<float>(last_placement_.width) / dpi_scale_,
            static_cast<float>(last_placement_.height) / dpi_scale_};
  return {1400, 900};
}

namespace {

// Compares addresses depth first and never reads through the element pointer, so a pointer to an
// element that is gone does no harm here. The price is a walk over the whole tree when there is no
// match.
bool TreeHolds(const Element& node, const Element* element) {
  if (&node == element) return true;
  for (const auto& child : node.Children())
    if (child && TreeHolds(*child, element)) return true;
  return false;
}

}  // namespace

bool Window::ContainsElement(const Element* element) const {
  if (!element || !root_) return false;
  return TreeHolds(*root_, element);
}

// Climbs the parent links, which is quicker than ContainsElement but reads the element itself, so
// it must still be alive.
bool Window::IsInTree(const Element* element) const {
  for (const Element* e = element; e; e = e->Parent())
    if (e == root_.get()) return true;
  return false;
}

void Window::RefreshDisplayRate() {
  win32::HMONITOR m = hwnd_ ? win32::MonitorFromWindow(hwnd_, win32::MONITOR_DEFAULTTONEAREST) : nullptr;
  if (!m) {
    monitor_ = nullptr;
    display_rate_ = 0;
    return;
  }
  // A known rate is kept while the monitor stays the same. An unknown one is 0, so the next call
  // tries again.
  if (m == monitor_ && display_rate_ > 0) return;
  monitor_ = m;
  display_rate_ = 0;
  win32::MONITORINFOEXW info{};
  // The size of the extended structure tells GetMonitorInfoW to fill in the device name, which the
  // mode query below needs.
  info.cbSize = sizeof info;
  if (!win32::GetMonitorInfoW(m, &info)) return;
  win32::DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!win32::EnumDisplaySettingsW(info.szDevice, win32::ENUM_CURRENT_SETTINGS, &mode)) return;
  // 0 and 1 mean "the hardware's default": the rate stays unknown.
  if (mode.dmDisplayFrequency >= 2 && mode.dmDisplayFrequency <= 999) display_rate_ = mode.dmDisplayFrequency;
}

void Window::OnThemeChanged() {
  // The same rule as in Create; the two must agree, or a theme change would switch the caption
  // wrongly.
  bool painted = !owned_popup_ && !tool_popup_ && (frameless_ || UsesClassicChrome());
  if (painted != painted_caption_) {
    // Set before SetWindowPos, because SWP_FRAMECHANGED has the frame recalculated during that
    // call.
    painted_caption_ = painted;
    if (hwnd_)
      win32::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                          win32::SWP_NOSIZE | win32::SWP_NOMOVE | win32::SWP_NOZORDER | win32::SWP_FRAMECHANGED |
                              win32::SWP_NOOWNERZORDER);
    SyncNativeMenu();
    RebuildHostedRoot();
  }
  ApplyFrameTheme();
  if (root_) {
    root_->Invalidate(kRedoEverything);
    Relayout();
    RequestRedraw(nullptr);
  }
}

void Window::OnLanguageChanged() {
  if (hwnd_ && native_menu_) {
    // The native menu shows translated texts: make it again.
    win32::SetMenu(hwnd_, nullptr);
    // The menu was detached first, so the window never refers to a destroyed one.
    win32::DestroyMenu(native_menu_);
    native_menu_ = nullptr;
    native_specs_.clear();
    SyncNativeMenu();
  }
  if (!root_) return;
  root_->Invalidate(kRedoEverything);
  Relayout();
  RequestRedraw(nullptr);
}

// ---- Element services ----

void Window::ForgetElementReferences(const Element& subtree_root) {
  // The test needs living elements, so this has to run before the subtree is destroyed.
  auto forget = [&subtree_root](Element*& ref) {
    if (ref && subtree_root.IsAncestorOrSelf(ref)) ref = nullptr;
  };
  forget(focused_);
  forget(hovered_);
  forget(remembered_focus_);
  if (captured_ && subtree_root.IsAncestorOrSelf(captured_)) {
    captured_ = nullptr;
    capture_button_ = 0;
  }
  // The subtree is still linked to its parent here, so the drag target is
  // tested against the subtree itself; it is not told anything.
  if (drag_.Target && subtree_root.IsAncestorOrSelf(drag_.Target)) drag_.Target = nullptr;
}

// A null element ends the capture and resets the button to 0. This is the window's own record and
// does not call the system's mouse capture.
void Window::SetCapture(Element* element, std::int32_t button) {
  captured_ = element;
  capture_button_ = element ? button : 0;
}

void Window::RaiseAccessibilityNotification(const std::wstring& text) {
  // Without a notification hook the text is dropped.
  if (auto notification = CurrentAccessibilityHooks().notification) notification(*this, text);
}

// An element's drag starts where the window last saw the pointer: the
// cursor for real input, the injected point for automation.
void Window::BeginElementDrag(DragPayload payload, ChipPainter chip) {
  BeginDrag(std::move(payload), pointer_, std::move(chip));
}

Element* Window::HandleTab(bool backward) {
  Element* next = Element::FindNextFocusable(root_.get(), focused_, backward);
  // Focus cues are turned on before the focus moves, and also when nothing can take it; then the
  // focus stays where it was and null is returned.
  focus_cues_visible_ = true;
  if (next) SetFocusedElement(next);
  return next;
}

}  // namespace vx::ui
