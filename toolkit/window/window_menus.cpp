// The window's menus and its hosted caption: the menu-bar specifications
// with their setters, shown as the painted bar or as a native menu, popup
// and command menus run by the menu session, the hosted root that stacks
// caption, menu bar and content, and the caption's non-client messages.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/win32/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/menus/hosted_window_root.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/chrome/menus/painted_caption.h"
#include "toolkit/element/element.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/menu_session.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

// Counts the terminating null, so the caption shows at most 511 characters of a title and cuts a
// longer one.
constexpr int kTitleBufferLength = 512;

// One walk of the menu setters over a list: the first item with the id ends
// the walk, changed when it did not hold the value yet; an item without the
// id has its submenu walked first, and a change there ends the walk.
enum class Walk { NoChange, Changed };

// Apply returns true when it changed the item. NoChange has two meanings, id not found and value
// already held, and callers cannot tell them apart.
template <typename Apply>
Walk WalkItems(std::vector<MenuItem>& items, std::int32_t id, const Apply& apply) {
  for (MenuItem& item : items) {
    if (item.id == id) return apply(item) ? Walk::Changed : Walk::NoChange;
    // A match in the submenu that already held the value counts as no change, so later siblings
    // are still searched. With id 7 checked inside a submenu and unchecked further down, checking
    // 7 changes the second one.
    if (WalkItems(item.children, id, apply) == Walk::Changed) return Walk::Changed;
  }
  return Walk::NoChange;
}

// Goes through all menus even after a change, so an id used in two menus is updated in both,
// though at most one item changes in each menu.
template <typename Apply>
bool WalkEverySpec(std::vector<MenuSpec>& specs, std::int32_t id, const Apply& apply) {
  bool changed = false;
  // The walk stands left of the || because short-circuiting would otherwise skip the remaining
  // menus after the first change.
  for (MenuSpec& spec : specs) changed = WalkItems(spec.items, id, apply) == Walk::Changed || changed;
  return changed;
}

// Sets a flag of the items with the id (see WalkItems) in every menu.
bool SetMenuFlag(std::vector<MenuSpec>& specs, std::int32_t id, bool MenuItem::*flag, bool value) {
  return WalkEverySpec(specs, id, [flag, value](MenuItem& item) {
    // Reporting no change here lets the setters return before any native call or redraw.
    if (item.*flag == value) return false;
    item.*flag = value;
    return true;
  });
}

bool HasSwatches(const std::vector<MenuItem>& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const MenuItem& item) { return !item.swatches.empty() || HasSwatches(item.children); });
}

std::wstring NativeText(const MenuItem& item) { return item.translate ? Translate(item.text) : item.text; }

// Builds submenus depth first. A popup appended to a parent menu belongs to it and goes when
// DestroyMenu is called on that parent, so only the top handle needs an owner.
win32::HMENU BuildNativePopup(const std::vector<MenuItem>& items) {
  win32::HMENU popup = win32::CreatePopupMenu();
  if (!popup) return nullptr;
  for (const MenuItem& item : items) {
    // All three tests are needed: an item with id 0 that has text or a submenu is still a real
    // entry.
    if (item.id == 0 && item.text.empty() && item.children.empty()) {
      win32::AppendMenuW(popup, win32::MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring text = NativeText(item);
    const win32::UINT grayed = item.enabled ? 0u : win32::MF_GRAYED;
    if (!item.children.empty()) {
      // For a submenu the id parameter carries the popup handle, so the item's own id is not
      // passed to Windows.
      win32::AppendMenuW(popup, win32::MF_POPUP | grayed,
                         reinterpret_cast<win32::UINT_PTR>(BuildNativePopup(item.children)), text.c_str());
    } else {
      // The step through uint32 stops a negative id from being sign-extended to 64 bits: -2 is
      // passed as 0xFFFFFFFE.
      win32::AppendMenuW(popup, grayed | (item.checked ? win32::MF_CHECKED : 0u),
                         static_cast<win32::UINT_PTR>(static_cast<std::uint32_t>(item.id)), text.c_str());
    }
  }
  return popup;
}

const MenuItem* FindItem(const std::vector<MenuItem>& items, std::int32_t id) {
  for (const MenuItem& item : items) {
    if (item.id == id) return &item;
    if (const MenuItem* found = FindItem(item.children, id)) return found;
  }
  return nullptr;
}

// Relies on the eight border and corner codes being consecutive, from HTLEFT (10) to HTBOTTOMRIGHT
// (17).
bool IsSizingCode(std::intptr_t code) { return code >= win32::HTLEFT && code <= win32::HTBOTTOMRIGHT; }

}  // namespace

// ---- Menu-bar specifications ----

void Window::SetMenuBar(const std::vector<MenuSpec>& menus, std::function<void(int)> on_command) {
  // Without a window handle nothing is stored, not even the specifications or the command
  // callback.
  if (!hwnd_) return;
  menu_command_ = std::move(on_command);
  const bool created = !menu_bar_;
  if (created) menu_bar_ = std::make_shared<MenuBar>();
  // Read before SyncNativeMenu, which may create or destroy the native menu. The specifications
  // must also be stored before the two refreshes, as both read them.
  const bool had_native = native_menu_ != nullptr;
  menu_specs_ = menus;
  RefreshPaintedMenus();
  SyncNativeMenu();
  // The element tree changes only when the bar is new or the menu moved between native and
  // painted. If an update adds the first swatch item, the native menu goes away and the rebuild
  // puts the painted bar in its place.
  if (created || had_native != (native_menu_ != nullptr)) RebuildHostedRoot();
  RequestRedraw(nullptr);
}

// Hands the bar its own copy of the specifications, also while the native menu is the one shown,
// so the painted bar is up to date when a switch comes.
void Window::RefreshPaintedMenus() {
  if (!menu_bar_) return;
  menu_bar_->SetMenus(std::vector<MenuSpec>(menu_specs_), [this](int id) {
    if (menu_command_) {
      // Runs a copy, because a command may call SetMenuBar and so replace menu_command_ while it
      // is running.
      auto callback = menu_command_;
      callback(id);
    }
  });
}

// Answers from the window's current state, not from whether native_menu_ exists. SyncNativeMenu,
// RebuildHostedRoot and MenuBarKeysActive all ask here, which keeps them agreed on which bar is in
// use; after a change to one of these flags the first two must run again.
bool Window::UsesNativeMenuBar() const {
  if (!native_menu_allowed_ || owned_popup_ || fullscreen_ || painted_caption_ || menu_specs_.empty()) return false;
  // A display without native menu bars (X) shows the painted one.
  if (!win32::NativeMenuBarsShown()) return false;
  // One swatch at any depth moves the whole bar to the painted form, since BuildNativePopup passes
  // on only text, enabled and checked state.
  return std::none_of(menu_specs_.begin(), menu_specs_.end(),
                      [](const MenuSpec& spec) { return HasSwatches(spec.items); });
}

// Brings the native menu in line with menu_specs_ and can be called repeatedly: it removes a menu
// no longer wanted, does nothing when the recorded specifications match, and otherwise builds a
// full replacement.
void Window::SyncNativeMenu() {
  if (!hwnd_) return;
  // Position, size, order and activation stay as they are; SWP_FRAMECHANGED alone has an effect,
  // making Windows work out the client area again now that the menu row has come or gone.
  constexpr win32::UINT kFrameFlags = win32::SWP_NOSIZE | win32::SWP_NOMOVE | win32::SWP_NOZORDER |
                                      win32::SWP_NOACTIVATE | win32::SWP_FRAMECHANGED | win32::SWP_NOOWNERZORDER;
  if (!UsesNativeMenuBar()) {
    if (native_menu_) {
      // Detached before it is destroyed, so that the window does not hold a dead menu handle.
      win32::SetMenu(hwnd_, nullptr);
      win32::DestroyMenu(native_menu_);
      native_menu_ = nullptr;
      native_specs_.clear();
      win32::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, kFrameFlags);
    }
    return;
  }
  if (native_menu_ && SameMenuSpecs(native_specs_, menu_specs_)) return;
  win32::HMENU bar = win32::CreateMenu();
  // On failure the old menu stays attached along with its recorded specifications.
  if (!bar) return;
  for (const MenuSpec& spec : menu_specs_) {
    const std::wstring title = Translate(spec.title);
    win32::AppendMenuW(bar, win32::MF_POPUP, reinterpret_cast<win32::UINT_PTR>(BuildNativePopup(spec.items)),
                       title.c_str());
  }
  // SetMenu does not destroy the menu it replaces. The new one is attached first and the old one
  // destroyed after, so the window has a live menu throughout.
  win32::SetMenu(hwnd_, bar);
  const bool had = native_menu_ != nullptr;
  if (native_menu_) win32::DestroyMenu(native_menu_);
  native_menu_ = bar;
  native_specs_ = menu_specs_;
  win32::DrawMenuBar(hwnd_);
  if (!had) win32::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, kFrameFlags);
}

// Changes the specifications first, then patches the native item in place, which avoids rebuilding
// the whole menu. An unknown id or an unchanged state ends at the first line.
void Window::SetMenuChecked(std::int32_t id, bool checked) {
  if (!SetMenuFlag(menu_specs_, id, &MenuItem::checked, checked)) return;
  if (native_menu_)
    win32::CheckMenuItem(native_menu_, static_cast<win32::UINT>(id),
                         win32::MF_BYCOMMAND | (checked ? win32::MF_CHECKED : win32::MF_UNCHECKED));
  MenusChanged();
}

void Window::SetMenuEnabled(std::int32_t id, bool enabled) {
  if (!SetMenuFlag(menu_specs_, id, &MenuItem::enabled, enabled)) return;
  if (native_menu_)
    win32::EnableMenuItem(native_menu_, static_cast<win32::UINT>(id),
                          win32::MF_BYCOMMAND | (enabled ? win32::MF_ENABLED : win32::MF_GRAYED));
  MenusChanged();
}

// Callers must have patched the native menu already. Copying the specifications to native_specs_
// makes SyncNativeMenu see no difference, so a change not yet applied to the native menu would
// never reach it.
void Window::MenusChanged() {
  RefreshPaintedMenus();
  if (native_menu_) native_specs_ = menu_specs_;
  RequestRedraw(nullptr);
}

// Unlike the flag setters, this renames a single item and stops at the first menu where the text
// changed. A menu whose item already has the text does not stop the search, so a later menu with
// the same id can still be renamed.
void Window::SetMenuText(std::int32_t id, std::wstring text) {
  bool changed = false;
  const MenuItem* renamed = nullptr;
  for (MenuSpec& spec : menu_specs_) {
    changed = WalkItems(spec.items, id, [&text, &renamed](MenuItem& item) {
                if (item.text == text) return false;
                item.text = text;
                renamed = &item;
                return true;
              }) == Walk::Changed;
    if (changed) break;
  }
  if (!changed) return;
  if (native_menu_ && renamed) {
    // ModifyMenuW replaces the item's state together with its text, so the grayed and checked
    // states are read first and passed back in.
    const win32::UINT state = win32::GetMenuState(native_menu_, static_cast<win32::UINT>(id), win32::MF_BYCOMMAND);
    win32::UINT flags = win32::MF_BYCOMMAND | win32::MF_STRING;
    // GetMenuState answers -1 when the id is not found; its bits would otherwise read as grayed
    // and checked.
    if (state != static_cast<win32::UINT>(-1)) {
      if (state & (win32::MF_GRAYED | win32::MF_DISABLED)) flags |= win32::MF_GRAYED;
      if (state & win32::MF_CHECKED) flags |= win32::MF_CHECKED;
    }
    // The pointer leads into menu_specs_, so the lists must not be resized between the walk and
    // this use.
    const std::wstring shown = NativeText(*renamed);
    win32::ModifyMenuW(native_menu_, static_cast<win32::UINT>(id), flags,
                       static_cast<win32::UINT_PTR>(static_cast<std::uint32_t>(id)), shown.c_str());
    win32::DrawMenuBar(hwnd_);
  }
  MenusChanged();
}

// Creates the bar when there are no menus yet, so an accessory can be set before SetMenuBar. A bar
// that already exists takes the accessory without a rebuild of the root.
void Window::SetMenuBarAccessory(std::shared_ptr<Element> accessory) {
  const bool created = !menu_bar_;
  if (created) menu_bar_ = std::make_shared<MenuBar>();
  menu_bar_->SetAccessory(std::move(accessory));
  if (created) RebuildHostedRoot();
  RequestRedraw(nullptr);
}

void Window::SetNativeMenuBarEnabled(bool enabled) {
  if (enabled == native_menu_allowed_) return;
  // Must be set before the two calls, which both read it through UsesNativeMenuBar: one adds or
  // removes the native menu, the other does the opposite with the painted bar.
  native_menu_allowed_ = enabled;
  SyncNativeMenu();
  RebuildHostedRoot();
}

// ---- Popup menus ----

void Window::ShowPopupMenu(Point anchor, std::vector<MenuItem> items, std::function<void(int)> callback,
                           std::uint8_t option, const Rect& exclusion) {
  // With no window or no items the callback is not called and no session is counted.
  if (!hwnd_ || items.empty()) return;
  ++menu_session_counter_;
  // In test mode a menu with one plain enabled command is answered at once, without being shown.
  // The session has been counted by then, and the callback runs before this returns.
  if (IsTestMode() && items.size() == 1 && items[0].enabled && items[0].id != 0 && items[0].children.empty()) {
    if (callback) callback(items[0].id);
    return;
  }
  RunPopupMenu(*this, anchor, std::move(items), std::move(callback), option != 0, exclusion);
}

void Window::ShowCommandMenu(Point at, const std::vector<std::pair<std::int32_t, std::wstring>>& commands,
                             std::function<void(int)> on_choice, const std::vector<int>& separators_before) {
  // Holds indexes into commands, not into the finished list. The set drops duplicates, and an
  // index past the end has no effect.
  const std::unordered_set<int> separators(separators_before.begin(), separators_before.end());
  std::vector<MenuItem> items;
  items.reserve(commands.size() + separators.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // With three commands and separators_before {2}, the list becomes first, second, separator,
    // third.
    if (separators.count(static_cast<int>(i))) items.emplace_back();
    items.emplace_back(commands[i].first, commands[i].second);
  }
  ShowPopupMenu(at, std::move(items), std::move(on_choice), 0, Rect{});
}

namespace {

// A hidden element hides its whole subtree, so a modal element inside a hidden parent does not
// count.
bool ShowsModal(const Element& element) {
  if (!element.IsVisible()) return false;
  if (element.IsModal()) return true;
  for (const std::shared_ptr<Element>& child : element.Children())
    if (child && ShowsModal(*child)) return true;
  return false;
}

}  // namespace

bool Window::HasShownModal() const { return root_ && ShowsModal(*root_); }

// While a modal element is shown, a hit on the menu bar or anything inside it, such as its
// accessory, gives no target. Other hits pass unchanged.
Element* Window::PointerTargetAt(Element* root, Point position) const {
  Element* hit = root ? root->HitTest(position) : nullptr;
  if (!hit || !menu_bar_) return hit;
  for (const Element* e = hit; e; e = e->Parent())
    if (e == menu_bar_.get()) return HasShownModal() ? nullptr : hit;
  return hit;
}

// A menu bar's menu never opens over an open dialog, whichever way it is
// asked for (keys, a click, automation).
int Window::RunMenuBarMenu(MenuBar& bar, int index, bool pointer_pressed) {
  // A refused menu returns 0 and leaves the session counter as it was.
  if (!hwnd_ || HasShownModal()) return 0;
  ++menu_session_counter_;
  return vx::ui::RunMenuBarMenu(*this, bar, index, pointer_pressed);
}

void Window::TakePointerCapture() {
  if (hwnd_ && win32::IsWindow(hwnd_)) win32::SetCapture(hwnd_);
}

// ---- The hosted root and the caption ----

PaintedCaption* Window::Caption() const { return dynamic_cast<PaintedCaption*>(caption_.get()); }

// Turns the button codes that CaptionHitTest returns back into parts. The one maximize code stands
// for Restore while the window is maximized; borders and the caption band give None.
CaptionPart Window::CaptionPartForHitTest(std::intptr_t hit, bool maximized) {
  switch (hit) {
    case win32::HTSYSMENU:
      return CaptionPart::WindowMenu;
    case win32::HTMINBUTTON:
      return CaptionPart::Minimize;
    case win32::HTMAXBUTTON:
      return maximized ? CaptionPart::Restore : CaptionPart::Maximize;
    case win32::HTCLOSE:
      return CaptionPart::Close;
    default:
      return CaptionPart::None;
  }
}

// The commands are posted, not sent, so the mouse or caption handler that asked for one finishes
// before the window is minimized, resized or closed.
void Window::PostCaptionCommand(CaptionPart part) {
  if (!hwnd_) return;
  switch (part) {
    case CaptionPart::WindowMenu:
      // SC_KEYMENU with a space opens the window menu, as Alt+Space does.
      win32::PostMessageW(hwnd_, win32::WM_SYSCOMMAND, win32::SC_KEYMENU, L' ');
      return;
    case CaptionPart::Minimize:
      win32::PostMessageW(hwnd_, win32::WM_SYSCOMMAND, win32::SC_MINIMIZE, 0);
      return;
    case CaptionPart::Maximize:
      win32::PostMessageW(hwnd_, win32::WM_SYSCOMMAND, win32::SC_MAXIMIZE, 0);
      return;
    case CaptionPart::Restore:
      win32::PostMessageW(hwnd_, win32::WM_SYSCOMMAND, win32::SC_RESTORE, 0);
      return;
    case CaptionPart::Close:
      win32::PostMessageW(hwnd_, win32::WM_SYSCOMMAND, win32::SC_CLOSE, 0);
      return;
    default:
      return;
  }
}

// Chooses the root from the current flags: the content alone, or a new HostedWindowRoot around
// caption, bar and content. Those three elements are reused; only the wrapper is replaced.
void Window::RebuildHostedRoot() {
  // The lock is held to the end of the method, so everything called from here, layout included,
  // runs with the mutex taken.
  std::unique_lock lock(lifetime_->mutex);
  ++lifetime_->generation;
  // The focused element is told before the references are cleared, and only if it is still in the
  // tree, as the pointer may otherwise be stale.
  if (focused_ && ContainsElement(focused_)) focused_->SetFocused(false);
  ClearElementReferences();
  if (!painted_caption_ || fullscreen_ || owned_popup_ || tool_popup_) {
    caption_.reset();
  } else if (!caption_) {
    PaintedCaption::Callbacks callbacks;
    // These callbacks ask the window each time they are called, so the caption needs no notice of
    // a new title, activation or maximized state.
    callbacks.IsActive = [this] { return hwnd_ && win32::GetActiveWindow() == hwnd_; };
    callbacks.IsMaximized = [this] { return hwnd_ && win32::IsZoomed(hwnd_); };
    callbacks.Title = [this] {
      if (!hwnd_) return std::wstring();
      wchar_t buffer[kTitleBufferLength] = {};
      const int length = win32::GetWindowTextW(hwnd_, buffer, kTitleBufferLength);
      return std::wstring(buffer, static_cast<std::size_t>(std::max(length, 0)));
    };
    callbacks.OnPartActivated = [this](CaptionPart part) { PostCaptionCommand(part); };
    caption_ = std::make_shared<PaintedCaption>(std::move(callbacks));
  }
  std::shared_ptr<Element> bar;
  // The bar joins the tree only when the native menu is not in use, otherwise the menus would show
  // twice.
  if (menu_bar_ && !fullscreen_ && !UsesNativeMenuBar()) bar = menu_bar_;
  // Take the old root apart first, so that its members are free to join
  // the new one (or to be the root themselves).
  if (root_ && root_ != content_) {
    // The local pointer keeps the old wrapper alive until its members have been removed from it.
    // When the content itself is the root there is no wrapper to take apart, and this block is
    // skipped.
    std::shared_ptr<Element> old = std::move(root_);
    old->ForgetWindowReferences();
    old->AttachToWindow(nullptr);
    if (auto* hosted = dynamic_cast<HostedWindowRoot*>(old.get())) {
      for (const std::shared_ptr<Element>* member : {&hosted->Caption(), &hosted->MenuBar(), &hosted->Content()})
        if (*member && (*member)->Parent() == old.get()) old->RemoveChild(member->get());
    }
  }
  if (!caption_ && !bar)
    root_ = content_;
  else
    root_ = std::make_shared<HostedWindowRoot>(caption_, bar, content_);
  // The root is null when there is no content, caption or bar.
  if (root_) {
    root_->AttachToWindow(this);
    drag_.ForgetElement(root_.get());
  }
  Relayout();
  RequestRedraw(nullptr);
}

// Default handling settles the side and bottom borders first. HandleCaptionCalcSize gives the top
// border to the client area, so the top edge and its corners are worked out here, before the
// buttons and the band.
std::intptr_t Window::CaptionHitTest(std::intptr_t lparam) {
  const std::intptr_t r = win32::DefWindowProcW(hwnd_, win32::WM_NCHITTEST, 0, lparam);
  if (IsSizingCode(r)) return r;
  const int x = win32::GET_X_LPARAM(lparam);
  const int y = win32::GET_Y_LPARAM(lparam);
  win32::RECT window{};
  if (!win32::IsZoomed(hwnd_) && win32::GetWindowRect(hwnd_, &window)) {
    const win32::UINT dpi = win32::GetDpiForWindow(hwnd_);
    const int pad = win32::GetSystemMetricsForDpi(win32::SM_CXPADDEDBORDER, dpi);
    const int frame_y = win32::GetSystemMetricsForDpi(win32::SM_CYFRAME, dpi);
    const int frame_x = win32::GetSystemMetricsForDpi(win32::SM_CXFRAME, dpi);
    // With the window at left 50, top 100, right 850 and frame and padding of 4 each, y from 100
    // to 107 is the top edge; there x below 58 is the left corner and x from 842 the right one.
    if (y >= window.top && y < window.top + frame_y + pad) {
      if (x < window.left + frame_x + pad) return win32::HTTOPLEFT;
      if (x >= window.right - (frame_x + pad)) return win32::HTTOPRIGHT;
      return win32::HTTOP;
    }
  }
  const Point point = ScreenToClient({static_cast<float>(x), static_cast<float>(y)});
  CaptionLayout layout;
  if (PaintedCaption* caption = Caption()) {
    layout = caption->ComputeLayout();
  } else {
    // Without a painted caption element the same layout is computed from the theme, with the
    // client size in unscaled units: 1500 pixels at scale 1.5 give a width of 1000.
    const Theme& theme = CurrentTheme();
    const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
    layout = ComputeCaptionLayout({0, 0, static_cast<float>(client_width_) / scale,
                                   static_cast<float>(client_height_) / scale},
                                  theme.CaptionHeight, theme.CaptionButtonWidth,
                                  CurrentChromePainter().CaptionStyleOf());
  }
  const std::pair<const Rect*, std::intptr_t> buttons[] = {{&layout.Close, win32::HTCLOSE},
                                                           {&layout.MaximizeRestore, win32::HTMAXBUTTON},
                                                           {&layout.Minimize, win32::HTMINBUTTON},
                                                           {&layout.WindowMenu, win32::HTSYSMENU}};
  // Buttons are tested before the band, so a point in both counts as the button. A rectangle
  // without width is skipped.
  for (const auto& [rect, code] : buttons)
    if (rect->width > 0 && rect->Contains(point)) return code;
  if (layout.Band.Contains(point)) return win32::HTCAPTION;
  return r;
}

std::intptr_t Window::HandleCaptionCalcSize(std::uintptr_t wparam, std::intptr_t lparam) {
  // Works for both forms of the message: when wparam is true, lparam points to a structure whose
  // first member is this same rectangle.
  auto* rect = reinterpret_cast<win32::RECT*>(lparam);
  if (!rect) return win32::DefWindowProcW(hwnd_, win32::WM_NCCALCSIZE, wparam, lparam);
  // Saved because default handling overwrites the rectangle. Putting the top back extends the
  // client area over the standard title bar, while the sides and bottom keep their default frame.
  const int top = rect->top;
  win32::DefWindowProcW(hwnd_, win32::WM_NCCALCSIZE, wparam, lparam);
  int inset = 0;
  // A maximized window reaches past the screen edge by its frame. With padding 4 and frame 4, a
  // top of -8 becomes 0, so the caption is not cut off.
  if (hwnd_ && win32::IsZoomed(hwnd_)) {
    const win32::UINT dpi = win32::GetDpiForWindow(hwnd_);
    inset = win32::GetSystemMetricsForDpi(win32::SM_CXPADDEDBORDER, dpi) +
            win32::GetSystemMetricsForDpi(win32::SM_CYFRAME, dpi);
  }
  rect->top = top + inset;
  return 0;
}

// Follows a caption press that has already begun and returns true to claim the message; with no
// part pressed it returns false and ordinary pointer handling goes on.
bool Window::TrackCaptionPress(std::uint32_t msg, std::intptr_t lparam) {
  PaintedCaption* caption = painted_caption_ ? Caption() : nullptr;
  if (!caption || caption->GetPressedPart() == CaptionPart::None) return false;
  const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
  // Client pixels become layout units: x 300 at scale 1.5 is 200.
  const Point point{static_cast<float>(win32::GET_X_LPARAM(lparam)) / scale,
                    static_cast<float>(win32::GET_Y_LPARAM(lparam)) / scale};
  const CaptionPart part = caption->PartAt(point);
  caption->SetHotPart(part);
  if (msg == win32::WM_LBUTTONUP) {
    // The press is settled before ReleaseCapture, which sends WM_CAPTURECHANGED at once and so can
    // run window code again. If the result is None, PostCaptionCommand posts nothing.
    const CaptionPart released = caption->ReleasePart(part);
    win32::ReleaseCapture();
    PostCaptionCommand(released);
  }
  return true;
}

}  // namespace vx::ui
