// Keyboard, character and focus routing: key presses and releases become key
// events offered to the focused element, its ancestors, the root and the
// content in turn; characters go to the focused element; Tab moves the focus;
// stale focus, hover and capture references are dropped; keyboard input
// injected through the window's application messages is refused outside test
// mode, and taken as key and character hooks in test mode.
#include <cstdint>

#include "base/keys.h"
#include "platform/win32/input.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/element/element.h"
#include "toolkit/element/key_classes.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/window/window.h"
#include "toolkit/window/accessibility_hooks.h"

namespace vx::ui {

namespace {

// Process-wide: keyboard injections refused so far, and whether the one
// debug line about it has been written.
std::uint64_t g_refused_injections = 0;
bool g_refusal_reported = false;


// Keys that switch the focus cues on: Tab, the page, end, home and arrow
// keys, and F6.
bool IsNavigationKey(std::uint32_t key) { return key == kKeyTab || (key >= 0x21 && key <= 0x28) || key == 0x75; }

// Bit 30 of a key message's lParam: the key was already down.
bool IsRepeat(std::intptr_t lparam) { return (static_cast<std::uint64_t>(lparam) >> 30) & 1u; }

bool IsHeld(int virtual_key) { return win32::GetKeyState(virtual_key) < 0; }

}  // namespace

std::uint32_t Window::CurrentModifiers() const {
  if (injected_pointer_) return injected_modifiers_;
  std::uint32_t bits = 0;
  if (IsHeld(win32::VK_CONTROL)) bits |= kModCtrl;
  if (IsHeld(win32::VK_SHIFT)) bits |= kModShift;
  if (IsHeld(win32::VK_MENU)) bits |= kModAlt;
  return bits;
}

// An element keeps its hover or capture while it is in this window's tree,
// enabled, and has no parent or an effectively enabled one.
bool Window::IsStillValid(const Element* element) const {
  return ContainsElement(element) && element->IsEnabled() &&
         (!element->Parent() || element->Parent()->IsEffectivelyEnabled());
}

void Window::DropStaleElementReferences() {
  if (focused_) {
    if (!ContainsElement(focused_)) {
      focused_ = nullptr;  // gone from the tree: nobody to tell
    } else if (!IsStillValid(focused_) || !focused_->IsEffectivelyVisible()) {
      Element* was = focused_;
      focused_ = nullptr;
      was->SetFocused(false);
    }
  }
  if (hovered_ && !IsStillValid(hovered_)) {
    Element* was = hovered_;
    hovered_ = nullptr;
    if (ContainsElement(was)) was->SetHovered(false);
  }
  if (captured_ && !IsStillValid(captured_)) {
    Element* was = captured_;
    captured_ = nullptr;
    capture_button_ = 0;
    if (ContainsElement(was)) was->OnPointerCancel(PointerEvent{});
    if (hwnd_) win32::ReleaseCapture();
  }
}

void Window::SetFocusedElement(Element* element) {
  DropStaleElementReferences();
  Element* target = element && IsStillValid(element) ? element : nullptr;
  if (target == focused_) return;
  if (focused_) {
    Element* was = focused_;
    focused_ = nullptr;
    was->SetFocused(false);
  }
  if (target && target->IsFocusable()) {
    focused_ = target;
    target->SetFocused(true);
    ScrollViewer::BringIntoView(target);
    if (auto focus_changed = CurrentAccessibilityHooks().focus_changed) focus_changed(*this, target);
  }
  // A keyboard-origin tooltip belongs to the focus that moved away.
  if (tooltip_.keyboard && (tooltip_.visible || tooltip_.armed)) HideTooltip();
}

bool Window::SetFocusCuesOn() {
  if (focus_cues_visible_) return false;
  focus_cues_visible_ = true;
  if (root_) root_->Invalidate(kDirtyPaint);
  return true;
}

bool Window::MoveFocus(TabDirection direction) {
  DropStaleElementReferences();
  if (!root_) return false;
  Element* next = Element::FindNextFocusable(root_.get(), focused_, direction == TabDirection::Backward);
  if (!next) return false;
  SetFocusCuesOn();
  SetFocusedElement(next);
  if (focused_) ShowFocusedHelp();
  return true;
}

bool Window::FocusFirstOrLast(Element* scope, ScopeEnd end) {
  if (!scope) return false;
  std::vector<Element*> list;
  Element::CollectFocusable(scope, list);
  if (list.empty()) return false;
  SetFocusedElement(end == ScopeEnd::Last ? list.back() : list.front());
  return true;
}

bool Window::HandleTabKey(const KeyEvent& event) {
  if (event.virtual_key != kKeyTab) {
    if (event.virtual_key != kKeyEscape || !tooltip_.visible) return false;
    HideTooltip();
    return true;
  }
  if (event.modifiers & kModCtrl) return false;
  return MoveFocus((event.modifiers & kModShift) ? TabDirection::Backward : TabDirection::Forward);
}

namespace {

bool IsFocusedOrAncestor(const Element* candidate, const Element* focused) {
  for (const Element* e = focused; e; e = e->Parent())
    if (e == candidate) return true;
  return false;
}

// Offers an event to the root, then, when nobody took it, to the content
// unless the content is the root or has seen the event already (`seen`).
bool OfferToRoots(std::shared_ptr<Element> root, std::shared_ptr<Element> content, bool seen,
                  bool (Element::*slot)(const KeyEvent&), const KeyEvent& event) {
  if (root && (root.get()->*slot)(event)) return true;
  if (content && content != root && !seen) return (content.get()->*slot)(event);
  return false;
}

}  // namespace

// The handlers may rebuild the tree: the routings hold both elements (by
// value) for the call.

bool Window::RouteKeyDownToRoots(const KeyEvent& event) {
  return OfferToRoots(root_, content_, IsFocusedOrAncestor(content_.get(), focused_), &Element::OnKeyDown, event);
}

// Releases and characters are not offered to the focused element's
// ancestors, so the content has seen them only as the focused element.
bool Window::RouteKeyUpToRoots(const KeyEvent& event) {
  return OfferToRoots(root_, content_, content_.get() == focused_, &Element::OnKeyUp, event);
}

bool Window::RouteCharToRoots(const KeyEvent& event) {
  return OfferToRoots(root_, content_, content_.get() == focused_, &Element::OnChar, event);
}

KeyEvent Window::StartKeyMessage(std::uintptr_t wparam) {
  NoteInput();
  DropStaleElementReferences();
  KeyEvent event;
  event.virtual_key = static_cast<std::uint32_t>(wparam);
  event.modifiers = CurrentModifiers();
  return event;
}

std::intptr_t Window::EndKeyMessage(const KeyEvent& event, bool handled, std::uint32_t msg, std::uintptr_t wparam,
                                    std::intptr_t lparam) {
  if (IsModifierKey(static_cast<int>(event.virtual_key))) {
    OnModifierKeysChanged(event.modifiers);
    UpdateCursor();
  }
  return handled ? 0 : win32::DefWindowProcW(hwnd_, msg, wparam, lparam);
}

std::intptr_t Window::HandleKeyDown(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  KeyEvent event = StartKeyMessage(wparam);
  event.repeat = IsRepeat(lparam) ? 1 : 0;
  bool handled = MenuBarKeyDown(msg, event);
  if (!handled) handled = RouteKeyPress(event, KeySource::Keyboard);
  return EndKeyMessage(event, handled, msg, wparam, lparam);
}

bool Window::RouteKeyPress(const KeyEvent& event, KeySource source) {
  bool handled = false;
  if (event.virtual_key == kKeyEscape) {
    if (drag_.Active) {
      CancelDrag();
      handled = true;
    } else {
      DropStaleElementReferences();
      if (captured_) handled = CancelPointerCapture();
    }
  }
  if (!handled) {
    if (IsNavigationKey(event.virtual_key)) SetFocusCuesOn();
    // A key hides a pointer tooltip; an injected key leaves it alone, and a
    // keyboard tooltip stays for the focus it describes.
    if (source == KeySource::Keyboard && !tooltip_.keyboard && (tooltip_.visible || tooltip_.armed)) HideTooltip();
    Element* focused = focused_;
    // A handler may take the focused element out of the tree: keep it alive
    // for the routing.
    std::shared_ptr<Element> hold = focused ? focused->weak_from_this().lock() : nullptr;
    if (event.virtual_key == kKeySpace && event.modifiers == 0 && !WantsCharacterForKey(focused, event))
      handled = RouteKeyDownToRoots(event);
    bool left_for_character = false;
    if (!handled && focused) {
      handled = focused->OnKeyDown(event);
      // A key the element wants as text becomes a character message.
      if (!handled && WantsCharacterForKey(focused, event)) left_for_character = true;
    }
    if (!handled && !left_for_character) {
      for (Element* e = focused ? focused->Parent() : nullptr; e && e != root_.get() && !handled; e = e->Parent())
        handled = e->OnKeyDown(event);
      if (!handled) handled = RouteKeyDownToRoots(event);
      if (!handled && ((event.virtual_key == kKeyF10 && event.modifiers == kModShift) ||
                       (event.virtual_key == kKeyApplications && event.modifiers == 0)))
        handled = ShowKeyboardContextMenu(focused_);
      if (!handled && unhandled_key_handler_) {
        auto handler = unhandled_key_handler_;
        handled = handler(event, true);
      }
      if (!handled) handled = HandleTabKey(event);
    }
  }
  return handled;
}

bool Window::MenuBarKeysActive() const {
  return menu_bar_ && !fullscreen_ && !UsesNativeMenuBar() && !HasShownModal();
}

// Alt pressed and released alone, or F10, takes the keyboard to the menu
// bar (or gives it back); Alt with a letter opens the title of that
// mnemonic. Without a painted menu bar, or while a dialog is open, none of
// this takes a key.
bool Window::MenuBarKeyDown(std::uint32_t msg, const KeyEvent& event) {
  if (!MenuBarKeysActive()) return false;
  if (event.virtual_key == static_cast<std::uint32_t>(win32::VK_MENU)) {
    if (event.modifiers & kModCtrl)
      alt_tap_pending_ = false;
    else if (!event.repeat)
      alt_tap_pending_ = true;
    return false;
  }
  alt_tap_pending_ = false;
  // The bar may block in a menu session and the tree may change meanwhile.
  std::shared_ptr<MenuBar> bar = menu_bar_;
  if (event.virtual_key == kKeyF10 && !(event.modifiers & kModShift) && !event.repeat) {
    if (RouteKeyDownToRoots(event)) return true;
    if (unhandled_key_handler_) {
      auto handler = unhandled_key_handler_;
      if (handler(event, true)) return true;
    }
    if (focused_ == bar.get())
      bar->EndTracking();
    else
      bar->EnterKeyboardMode();
    return true;
  }
  if (msg == win32::WM_SYSKEYDOWN && (event.modifiers & kModAlt) && !(event.modifiers & kModCtrl) &&
      event.virtual_key != kKeySpace)
    return bar->FindMnemonic(static_cast<wchar_t>(event.virtual_key));
  return false;
}

std::intptr_t Window::HandleKeyUp(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
  KeyEvent event = StartKeyMessage(wparam);
  if (event.virtual_key == static_cast<std::uint32_t>(win32::VK_MENU) && alt_tap_pending_) {
    alt_tap_pending_ = false;
    if (MenuBarKeysActive()) {
      std::shared_ptr<MenuBar> bar = menu_bar_;
      if (focused_ == bar.get())
        bar->EndTracking();
      else
        bar->EnterKeyboardMode();
    }
    OnModifierKeysChanged(event.modifiers);
    UpdateCursor();
    return 0;
  }
  bool handled = RouteKeyRelease(event);
  return EndKeyMessage(event, handled, msg, wparam, lparam);
}

bool Window::RouteKeyRelease(const KeyEvent& event) {
  Element* focused = focused_;
  std::shared_ptr<Element> hold = focused ? focused->weak_from_this().lock() : nullptr;
  bool handled = focused && focused->OnKeyUp(event);
  bool wants_character = WantsCharacterForKey(focused, event);
  if (!handled && !wants_character) handled = RouteKeyUpToRoots(event);
  if (!handled && !wants_character && unhandled_key_handler_) {
    auto handler = unhandled_key_handler_;
    handled = handler(event, false);
  }
  return handled;
}

void Window::HandleChar(std::uintptr_t wparam) {
  NoteInput();
  DropStaleElementReferences();
  KeyEvent event;
  event.character = static_cast<wchar_t>(wparam & 0xFFFF);
  event.modifiers = CurrentModifiers();
  // A printable character typed with Ctrl alone was a shortcut, handled as
  // its key press. Control characters always pass, and so do characters
  // typed with Ctrl and Alt together (AltGr).
  bool control_character = event.character < 0x20 || event.character == 0x7F;
  bool ctrl_alone = (event.modifiers & kModCtrl) && !(event.modifiers & kModAlt);
  if (!control_character && ctrl_alone) return;
  RouteCharacter(event);
}

void Window::RouteCharacter(const KeyEvent& event) {
  Element* focused = focused_;
  std::shared_ptr<Element> hold = focused ? focused->weak_from_this().lock() : nullptr;
  bool handled = focused && focused->OnChar(event);
  if (!handled && !WantsCharacterForKey(focused, event)) RouteCharToRoots(event);
}

std::intptr_t Window::HandleKeyHook(std::uintptr_t wparam, std::intptr_t lparam) {
  NoteInput();
  DropStaleElementReferences();
  KeyEvent event;
  event.virtual_key = static_cast<std::uint32_t>(wparam);
  event.modifiers = static_cast<std::uint32_t>(lparam) & (kModCtrl | kModShift | kModAlt);
  event.repeat = (lparam & kHookKeyRepeat) ? 1 : 0;
  // No menu-bar steps for an injected key; its answer is always 0.
  if (lparam & kHookKeyUp)
    RouteKeyRelease(event);
  else
    RouteKeyPress(event, KeySource::Automation);
  // A modifier updates an active drag but leaves the cursor as it is.
  if (IsModifierKey(static_cast<int>(event.virtual_key))) OnModifierKeysChanged(event.modifiers);
  return 0;
}

std::intptr_t Window::HandleCharacterHook(std::uintptr_t wparam) {
  NoteInput();
  DropStaleElementReferences();
  KeyEvent event;
  event.character = static_cast<wchar_t>(wparam & 0xFFFF);
  RouteCharacter(event);
  return 0;
}

std::intptr_t Window::RefuseInjectedInput() {
  ++g_refused_injections;
  if (!g_refusal_reported) {
    g_refusal_reported = true;
    win32::OutputDebugStringW(
        L"VXI: refused injected keyboard input from another process. Set the application's UI test mode "
        L"environment variable to allow it.\n");
  }
  return -1;
}

std::uint64_t Window::RefusedInjectionCount() { return g_refused_injections; }

bool Window::ShowKeyboardContextMenu(Element* element) {
  if (!element) return false;
  Point point = element->ClickablePoint();
  for (Element* e = element; e; e = e->Parent())
    if (e->OnContextMenu(point)) return true;
  return false;
}

}  // namespace vx::ui
